// TfrmDoctosCompra ("Documento de compras") and TfrmDoctosVentas ("Documento de
// ventas"): modal windows over the core windows of documents/, created once with the main
// window, each with its own progress bar. The sales window can be resized; its log grows.
#pragma once

#include "app/app_context.h"
#include "app/documents/inventory_windows.h"
#include "app/run_host.h"
#include "documents/purchase_document.h"
#include "documents/sales_document.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace velmora {

// The controls both windows have, kept in step with their core window.
class CommercialDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* edRuta;
    QPushButton* btnExaminar;
    QComboBox* dbParty;  // dbProveedores or dbClientes
    QComboBox* dbAlmacenes;
    QDateEdit* dFecha;
    QLineEdit* edFolio;
    QComboBox* cboTipo;
    QDateEdit* dFechaEntrega;
    QLineEdit* edFolioBox;  // edFolioRemFac or edFolioOC
    QComboBox* dbMoneda;
    QLineEdit* edDscto;
    QComboBox* cobTipoDscto;
    QProgressBar* progreso;
    QPushButton* btnImportar;
    QPlainTextEdit* mLog;

protected:
    struct Labels {
        const char* caption;
        const char* objectName;
        const char* party;
        const char* partyName;
        const char* delivery;
        const char* folioBox;
        const char* folioBoxName;
        const std::vector<std::string>* fixed;
    };

    CommercialDialog(AppContext& context, RunHost& host, QWidget* parent);
    void build(documents::CommercialWindow& core, const Labels& labels);
    void showEvent(QShowEvent* event) override;
    // The core's values shown in the controls; choosing the type here runs no change handling.
    virtual void showCore();
    virtual void passControlsToCore();
    virtual void FormShow() = 0;
    virtual void cboTipoChange(int index) = 0;
    virtual documents::ImportResult btnImportarClick() = 0;

    AppContext& context_;
    RunHost& host_;
    DocumentWindowPort port_;

private:
    documents::CommercialWindow* core_ = nullptr;
};

class TfrmDoctosCompra : public CommercialDialog {
    Q_OBJECT
public:
    TfrmDoctosCompra(AppContext& context, RunHost& host, QWidget* parent);
    documents::PurchaseWindow core;
    QComboBox* dbProveedores;
    QLineEdit* edFolioRemFac;

protected:
    void showCore() override;
    void passControlsToCore() override;
    void FormShow() override { core.FormShow(); }
    void cboTipoChange(int index) override { core.cboTipoChange(index); }
    documents::ImportResult btnImportarClick() override { return core.btnImportarClick(); }
};

class TfrmDoctosVentas : public CommercialDialog {
    Q_OBJECT
public:
    TfrmDoctosVentas(AppContext& context, RunHost& host, QWidget* parent);
    documents::SalesWindow core;
    QComboBox* dbClientes;
    QLineEdit* edFolioOC;

protected:
    void showCore() override;
    void passControlsToCore() override;
    void FormShow() override { core.FormShow(); }
    void cboTipoChange(int index) override { core.cboTipoChange(index); }
    documents::ImportResult btnImportarClick() override { return core.btnImportarClick(); }
};

// The openers of "Importar documento de compras" and "Importar documento de ventas".
QDialog* makePurchaseWindow(AppContext& context, RunHost& host, QWidget* parent);
QDialog* makeSalesWindow(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
