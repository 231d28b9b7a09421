// The pages of the folder "Políticas de descuento" (page control pagePoliticas): "Pol.
// Dscto. Promo", "Pol.Dscto.Cliente", "Pol.Dscto. Artículos", "Pol.Dscto.Volumen" and
// "Pol.Dscto.Máximo". Each holds its header controls, a path field with "&Examinar",
// its template, its load button and its log; the folder's boxes "Actualizar Política"
// and "Si actualiza, eliminar detalle" are read from the main window when a load starts.
#pragma once

#include "app/app_context.h"
#include "app/run_host.h"
#include "frame/load_log.h"
#include "frame/template_workbook.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;

namespace velmora {

namespace policies {
struct PolicyRequest;
}

class LoadExtrasControls;

// What the five pages share: the path row, the template, the load button and the log.
class PolicyPage : public QWidget {
    Q_OBJECT
public:
    PolicyPage(AppContext& context, RunHost& host, const QString& objectName, QWidget* parent);

    QLineEdit* pathField;
    QPushButton* browseButton;
    QPushButton* loadButton;
    QPlainTextEdit* logView;
    LoadExtrasControls* extras = nullptr;

protected:
    // Runs the page's load with the extras' choices (outcome copy, summary).
    void runLoad(const std::function<void()>& load);
    // The path row, the template and the load button under the page's own controls.
    void addLoadControls(const char* pathName, const char* browseName, const char* listName,
                         const LoadTemplate& templateLines, const char* loadName,
                         const char* loadCaption, const char* logName);
    // The shared request: path, name and the folder's two boxes.
    policies::PolicyRequest request(QLineEdit* nameField) const;
    // A check box of the folder, found in the main window (nullptr outside it).
    QCheckBox* folderBox(const char* objectName) const;
    // True when a company is open: the show handlers read the database only then.
    bool companyOpen() const;

    QLineEdit* field(const char* objectName);
    QCheckBox* box(const char* caption, const char* objectName);
    QDateEdit* datePicker(const char* objectName);
    QTimeEdit* timePicker(const char* objectName);
    QComboBox* lookupBox(const char* objectName);

    AppContext& context_;
    RunHost& host_;
    LoadLog log_;
    QVBoxLayout* layout_;
};

class PromotionPage : public PolicyPage {
    Q_OBJECT
public:
    PromotionPage(AppContext& context, RunHost& host, QWidget* parent);
    void tabPoliticaPromoShow();
    void btnCargaPolPromoClick();

    QLineEdit *edRutaPolitica, *edNomPromo, *edDsctoGral;
    QComboBox* dbListaPrecio;
    QCheckBox *chePromoTodoPre, *cheVigencia, *cheHorario, *cheExclusiva, *cheHabilitada;
    QDateEdit *dFechaIni, *dFechaFin;
    QTimeEdit *dHoraIni, *dHoraFin;

protected:
    void showEvent(QShowEvent* event) override;
};

class VolumePage : public PolicyPage {
    Q_OBJECT
public:
    VolumePage(AppContext& context, RunHost& host, QWidget* parent);
    void tabPoliticaVolumenShow();
    void btnCargarPoliticaVolClick();

    QLineEdit *edPoliticaVol, *edRutaVol;
    QCheckBox *cheVigenciaVol, *cheHabilitadaVol, *cheExclusivaVol;
    QDateEdit *dFechaIniVol, *dFechaFinVol;

protected:
    void showEvent(QShowEvent* event) override;
};

class ClientPolicyPage : public PolicyPage {
    Q_OBJECT
public:
    ClientPolicyPage(AppContext& context, RunHost& host, QWidget* parent);
    void tabPoliticaClienteShow();
    void btnCargarPolClienteClick();

    QLineEdit *edPolCliente, *edRutaPolCliente;
    QComboBox *dbPrecioCliente, *dbPolArticulos;
    QCheckBox *cheVigenciaCli, *cheHabilitadaCli;
    QDateEdit *dFechaIniCli, *dFechaFinCli;

protected:
    void showEvent(QShowEvent* event) override;
};

class ArticlePolicyPage : public PolicyPage {
    Q_OBJECT
public:
    ArticlePolicyPage(AppContext& context, RunHost& host, QWidget* parent);
    void btnGuardarPolArtClick();

    QLineEdit *edPoliticaArticulo, *edDsctoGralArt, *edRutaPolArt;
    QCheckBox* cheExclusivaArt;
};

class MaximumPage : public PolicyPage {
    Q_OBJECT
public:
    MaximumPage(AppContext& context, RunHost& host, QWidget* parent);
    void tabPoliticaMaxShow();
    void btnCargaPolPromMaxClick();

    QLineEdit *edPoliticaMax, *edDsctoGralMax, *edRutaPoliticaMax;
    QCheckBox *cheVigenciaMax, *cheHabilitadaMax;
    QDateEdit *dFechaIniMax, *dFechaFinMax;

protected:
    void showEvent(QShowEvent* event) override;
};

QWidget* makePromotionPage(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeVolumePage(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeClientPolicyPage(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeArticlePolicyPage(AppContext& context, RunHost& host, QWidget* parent);
QWidget* makeMaximumPage(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
