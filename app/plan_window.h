// "Plan de carga": a load plan opened from its file, checked line by line, and run or
// validated step by step on the open company through the same steps as velmora-cli's
// "plan ejecutar"; each step's outcome shows as it ends, a failed step can be continued
// from, and the report goes beside the plan.
#pragma once

#include "app/app_context.h"
#include "plan/plan_run.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace velmora {

class TfrmPlanCarga : public QDialog {
    Q_OBJECT
public:
    TfrmPlanCarga(AppContext& context, QWidget* parent = nullptr);

    // Reads and checks the plan; its steps fill the list, its problems the log box.
    void openPlan(const QString& file);
    // The steps from `from` on, each rolled back at its end when `validate`.
    void runFrom(int from, bool validate);

    QLineEdit* edPlan;
    QPushButton* btnAbrir;
    QTableWidget* lstPasos;  // Paso, Carga, Archivo, Resultado, Detalle
    QPushButton* btnValidar;
    QPushButton* btnEjecutar;
    QPushButton* btnContinuar;  // "Continuar desde aquí", on a failed or cancelled step
    QPushButton* btnCancelar;
    QProgressBar* progreso;
    QLabel* lblPaso;       // the step running now
    QPlainTextEdit* mLog;  // the plan's problems, then the log of the step running

    // The last run's report workbook, once written.
    std::optional<std::string> lastReport() const { return report_; }

private:
    void showStep(int row, const plan::StepResult& result);
    void updateButtons();
    bool companyMatches();

    AppContext& context_;
    std::optional<plan::Plan> plan_;
    std::optional<plan::PlanRun> run_;
    std::optional<std::string> report_;
    bool running_ = false;
};

}  // namespace velmora
