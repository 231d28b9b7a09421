// The export windows of the folder "Documentos": TfrmExportarVentas ("Exportar documento
// de ventas", fixed size), TfrmExportarPVenta ("Exportar Punto de Venta", resizable) and
// TfrmExportarVentasLista ("Exportar Ventas Lista"), modal windows over the core windows
// of documents/, created once with the main window. Each shows its own progress bar.
#pragma once

#include "app/app_context.h"
#include "app/documents/inventory_windows.h"
#include "app/run_host.h"
#include "documents/document_export.h"
#include "documents/sales_list_export.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace velmora {

class RadioGroup;

// TfrmExportarVentas and TfrmExportarPVenta: one window over a document export's description.
class DocumentExportDialog : public QDialog {
    Q_OBJECT
public:
    DocumentExportDialog(const documents::DocumentExport& description, AppContext& context, RunHost& host,
                         QWidget* parent);
    documents::DocumentExportWindow core;

    QLineEdit* edFolio;
    RadioGroup* rDocumento;
    QCheckBox* cheInfo;
    QCheckBox* cheComponentes = nullptr;  // only where components can be exported
    QPushButton* btnImportar;
    QProgressBar* pProgreso;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showCore();
    void passControlsToCore();

    RunHost& host_;
    DocumentWindowPort port_;
};

class TfrmExportarVentasLista : public QDialog {
    Q_OBJECT
public:
    TfrmExportarVentasLista(AppContext& context, RunHost& host, QWidget* parent);
    documents::SalesListExportWindow core;

    RadioGroup* rDocumento;
    QDateEdit* dFechaInicial;
    QDateEdit* dFechaFinal;
    QPushButton* btnImportar;
    QProgressBar* pProgreso;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showCore();

    RunHost& host_;
    DocumentWindowPort port_;
};

// The openers of the picture buttons "Exportar documento Ventas", "Exportar lista  de
// documentos de ventas" and "Exportar Punto de venta".
QDialog* makeSalesExportWindow(AppContext& context, RunHost& host, QWidget* parent);
QDialog* makeSalesListExportWindow(AppContext& context, RunHost& host, QWidget* parent);
QDialog* makePointOfSaleExportWindow(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
