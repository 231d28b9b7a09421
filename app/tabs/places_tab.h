// The tab "Paises, Edos, Cds.": one path field and header box for three loads, their
// template lists, load and download buttons, and the shared log mLogPEC.
#pragma once

#include "app/app_context.h"
#include "app/run_host.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

class LoadExtrasControls;

class PlacesTab : public QWidget {
    Q_OBJECT
public:
    PlacesTab(AppContext& context, RunHost& host, QWidget* parent = nullptr);

    void btnExaminaPECClick();
    void btnCargaPaisesClick();
    void btnCargaEdoClick();
    void btnCargaCDClick();
    void btnDescargaPaisClick();
    void btnDescargaEdoClick();
    void btnDescargaCDClick();

    QLineEdit* edRutaPEC;
    QPushButton* btnExaminaPEC;
    QCheckBox* cheEncabezadoPEC;
    QPushButton *btnDescargaPais, *btnCargaPaises;
    QPushButton *btnDescargaEdo, *btnCargaEdo;
    QPushButton *btnDescargaCD, *btnCargaCD;
    QPlainTextEdit* mLogPEC;
    LoadExtrasControls* extras;

private:
    LoadRequest request() const;
    void runLoad(RunResult (*load)(Tdm&, UserPort&, LoadLog&, const LoadRequest&), const LoadTemplate& loadTemplate);

    AppContext& context_;
    RunHost& host_;
    LoadLog log_;
};

QWidget* makePlacesTab(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
