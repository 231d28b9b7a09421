// TfrmDoctosVentasLista ("frmDoctosVentasLista"): the modal window over the core's sales
// document list import, created once with the main window, with its own progress bar. It
// can be resized; the log grows with it.
#pragma once

#include "app/app_context.h"
#include "app/documents/inventory_windows.h"
#include "app/run_host.h"
#include "documents/sales_list_import.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace velmora {

class TfrmDoctosVentasLista : public QDialog {
    Q_OBJECT
public:
    TfrmDoctosVentasLista(AppContext& context, RunHost& host, QWidget* parent);

    QLineEdit* edRuta;
    QPushButton* btnExaminar;
    QComboBox* cboTipo;
    QComboBox* dbMoneda;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QPushButton* btnImportar;
    QProgressBar* progreso;
    QPlainTextEdit* mLog;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showCore();
    void passControlsToCore();

    RunHost& host_;
    DocumentWindowPort port_;

public:
    documents::SalesListWindow core;
};

// The opener of "Importar lista de documento de ventas".
QDialog* makeSalesListWindow(AppContext& context, RunHost& host, QWidget* parent);

}  // namespace velmora
