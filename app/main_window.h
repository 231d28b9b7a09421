// TfrmVelmor: the main window with its four folders, the status bar, the shared progress
// panel and "Cancelar", and the start of the session (login or virtualised start).
#pragma once

#include "app/app_context.h"
#include "app/run_host.h"

#include <QMainWindow>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace velmora {

class TfrmLogin;
class TfrmEmpresa;
class TfrmAyudaInfo;
class TfrmPlanCarga;

class TfrmVelmor : public QMainWindow, public RunHost {
    Q_OBJECT
public:
    explicit TfrmVelmor(AppContext& context, QWidget* parent = nullptr);

    // The sequence of the first show: run trace, virtualisation check, login or company window.
    void startSession();
    void showDatabasePath(const std::string& path);

    void registerRunButton(QAbstractButton* button) override;
    void runExclusive(const std::function<void()>& run) override;

    QTabWidget* pagePrincipal;
    QLabel* estBarraPanels[3];
    QWidget* pPieProgreso;
    QProgressBar* pProgreso;
    QPushButton* btnCancelar;
    QCheckBox* cheActualizaPolitica;  // "Actualizar Política", folder "Políticas de descuento"
    QCheckBox* cheEliminaDetalle;     // "Si actualiza, eliminar detalle"
    TfrmLogin* frmLogin;
    TfrmEmpresa* frmEmpresa;
    TfrmAyudaInfo* frmAyudaInfo;
    TfrmPlanCarga* frmPlanCarga;  // "Archivo → Plan de carga…"

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* folderPage(const struct Folder& folder);
    QWidget* documentsPage();
    void buildMenu();

    AppContext& context_;
    std::vector<QAbstractButton*> runButtons_;
    bool running_ = false;
    bool started_ = false;
};

// A sub-page that is not built yet: its caption and "Disponible próximamente".
QWidget* pendingPage(const QString& caption, QWidget* parent);

}  // namespace velmora
