/*
 * Implements the load-plan dialog. A plan file is read and checked into plan_; its steps fill a
 * read-only table and its problems go to the log box. Runs go through plan::runPlan with
 * cli::PlanSteps as the step runner. During a run a PlanStepPort replaces the desktop port, so
 * step messages land in the log, questions are asked only when the step's line does not answer
 * them, and the log-save choice is answered from the line's --log value. Step callbacks update the
 * table as each step starts and ends; a report workbook is written afterwards and its path is kept
 * in report_. running_ gates every entry point, and updateButtons derives the buttons from
 * running_, plan_ and run_.
 */
#include "app/plan_window.h"

#include "app/tabs/tab_parts.h"
#include "commands/load_line.h"
#include "commands/plan_steps.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cctype>
#include <ctime>
#include <filesystem>

namespace velmora {

namespace {

// Column indexes of lstPasos. kColumns is the column count passed to the table.
enum Column { kStep, kLoad, kFile, kOutcome, kDetail, kColumns };

// The port of a step run from the window: its progress in the window's bar, its messages
// in the window's log box (a plan of twenty loads must not stop for twenty "Proceso
// terminado" boxes), its questions asked of the user unless the line answers them, and
// its log saved where the line's "--log" says (every step's log also goes into the
// report's folder).
class PlanStepPort : public UserPort {
public:
    PlanStepPort(UserPort& desktop, QProgressBar* bar, QPlainTextEdit* log) : desktop_(desktop), bar_(bar), log_(log) {}

    // Fed each step's command line and load flag through the callback given to cli::PlanSteps.
    // logFile_ is kept only for load steps, so any other step gets no log path.
    void prepare(const cli::CommandLine& line, bool load) {
        answer_ = cli::checks::answerOption(line);
        logFile_ = load ? line.value("--log").value_or("") : "";
    }

    void message(const std::string& text, const std::string& caption, Icon) override {
        // Caption and text are joined as "caption: text", and an empty caption leaves the text
        // alone. The icon is not used.
        log_->appendPlainText(QString::fromStdString(caption.empty() ? text : caption + ": " + text));
    }
    bool askYesNo(const std::string& text, const std::string& caption, Icon icon) override {
        // A line that carries an answer settles every yes/no question of its step without asking.
        // Otherwise the question goes to the desktop port.
        return answer_ ? *answer_ : desktop_.askYesNo(text, caption, icon);
    }
    // Open-file and folder choices are always declined, so no step shows a file dialog.
    std::optional<std::string> chooseOpenFile(const FileChoice&) override { return std::nullopt; }
    std::optional<std::string> chooseSaveFile(const FileChoice& choice) override {
        // Only the log-save dialog, recognised by its title, gets an answer. For example, --log
        // run1 with default extension txt gives the absolute path of run1.txt under the current
        // directory, while run1.csv keeps its own extension.
        if (logFile_.empty() || choice.title != "Guardar log como...") return std::nullopt;
        std::filesystem::path file = logFile_;
        if (!file.has_extension() && !choice.defaultExtension.empty()) file += "." + choice.defaultExtension;
        return std::filesystem::absolute(file).string();
    }
    std::optional<std::string> chooseFolder(const std::string&) override { return std::nullopt; }
    void setProgressMaximum(int maximum) override { bar_->setMaximum(maximum); }
    void setProgressPosition(int position) override { bar_->setValue(position); }
    void showProgress() override { bar_->show(); }
    void hideProgress() override { bar_->hide(); }
    void processEvents() override { QApplication::processEvents(); }

private:
    UserPort& desktop_;
    QProgressBar* bar_;
    QPlainTextEdit* log_;
    std::optional<bool> answer_;
    std::string logFile_;
};

QTableWidgetItem* cell(const std::string& text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    // The cells are not editable, so the texts change only through this class.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

std::string upper(std::string text) {
    // Each char is cast to unsigned char first, since toupper on a negative value is undefined.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TfrmPlanCarga::TfrmPlanCarga(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName("TfrmPlanCarga");
    setWindowTitle("Plan de carga");
    setModal(true);

    edPlan = new QLineEdit(this);
    edPlan->setObjectName("edPlan");
    edPlan->setReadOnly(true);
    btnAbrir = button("Abrir…", "btnAbrir", this);
    lstPasos = new QTableWidget(0, kColumns, this);
    lstPasos->setObjectName("lstPasos");
    lstPasos->setHorizontalHeaderLabels({"Paso", "Carga", "Archivo", "Resultado", "Detalle"});
    lstPasos->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstPasos->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPasos->verticalHeader()->hide();
    lstPasos->horizontalHeader()->setStretchLastSection(true);
    lblPaso = new QLabel(this);
    lblPaso->setObjectName("lblPaso");
    progreso = new QProgressBar(this);
    progreso->setObjectName("progreso");
    progreso->hide();
    mLog = new QPlainTextEdit(this);
    mLog->setObjectName("mLog");
    mLog->setReadOnly(true);
    btnValidar = button("Validar", "btnValidar", this);
    btnEjecutar = button("Ejecutar", "btnEjecutar", this);
    btnContinuar = button("Continuar desde aquí", "btnContinuar", this);
    btnCancelar = button("Cancelar", "btnCancelar", this);

    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel("Plan", this));
    file->addWidget(edPlan, 1);
    file->addWidget(btnAbrir);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnValidar);
    buttons->addWidget(btnEjecutar);
    buttons->addWidget(btnContinuar);
    buttons->addStretch();
    buttons->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addWidget(lstPasos, 3);
    layout->addWidget(lblPaso);
    layout->addWidget(progreso);
    layout->addWidget(mLog, 2);
    layout->addLayout(buttons);
    resize(900, 600);

    connect(btnAbrir, &QPushButton::clicked, this, [this] {
        // The filter is in the "name|pattern" form that the port converts for its file dialog.
        const FileChoice choice{"Abrir plan de carga", "Plan de carga|*.txt", "txt", ""};
        if (auto chosen = context_.port.chooseOpenFile(choice)) openPlan(QString::fromStdString(*chosen));
    });
    connect(btnValidar, &QPushButton::clicked, this, [this] { runFrom(1, true); });
    connect(btnEjecutar, &QPushButton::clicked, this, [this] { runFrom(1, false); });
    connect(btnContinuar, &QPushButton::clicked, this, [this] {
        const int row = lstPasos->currentRow();
        // Continues from the selected step's number, not its row index. Without a valid selection
        // nothing happens.
        if (plan_ && row >= 0 && row < static_cast<int>(plan_->steps.size())) runFrom(plan_->steps[row].number, false);
    });
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        // While running, the button only raises the cancel flag; otherwise it closes the dialog,
        // matching the Cancelar/Cerrar text that updateButtons sets.
        if (running_) cancelFlag().raise();
        else reject();
    });
    connect(lstPasos, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    updateButtons();
}

void TfrmPlanCarga::openPlan(const QString& file) {
    // Ignored during a run. The previous run and report are dropped before reading, so Continuar
    // stays off until the new plan has run.
    if (running_) return;
    edPlan->setText(file);
    mLog->clear();
    lblPaso->clear();
    run_.reset();
    report_.reset();
    plan_ = plan::readPlan(file.toStdString(), cli::planKinds());
    // The steps fill the table even when the plan has problems; those problems only block running
    // it.
    lstPasos->setRowCount(static_cast<int>(plan_->steps.size()));
    for (std::size_t i = 0; i < plan_->steps.size(); ++i) {
        const plan::PlanStep& step = plan_->steps[i];
        const int row = static_cast<int>(i);
        lstPasos->setItem(row, kStep, cell(std::to_string(step.number)));
        lstPasos->setItem(row, kLoad, cell(step.load));
        lstPasos->setItem(row, kFile, cell(step.file));
        lstPasos->setItem(row, kOutcome, cell(""));
        lstPasos->setItem(row, kDetail, cell(""));
    }
    lstPasos->resizeColumnsToContents();
    for (const plan::PlanProblem& problem : plan_->problems)
        mLog->appendPlainText(QString::fromStdString(
            (problem.line ? "Línea " + std::to_string(problem.line) + ": " : std::string()) + problem.text));
    if (!plan_->problems.empty())
        mLog->appendPlainText(QString::fromStdString("El plan tiene " + std::to_string(plan_->problems.size()) +
                                                     (plan_->problems.size() == 1 ? " problema" : " problemas") +
                                                     ": no se puede ejecutar."));
    updateButtons();
}

// The open company is the one the plan's "empresa" line names, when it names one.
bool TfrmPlanCarga::companyMatches() {
    const std::string& open = context_.session.companyName;
    // Names are compared case-insensitively. A plan that names no company, or a session with no
    // company open, passes. A mismatch warns and blocks the run.
    if (!plan_->company || open.empty() || upper(*plan_->company) == upper(open)) return true;
    context_.port.message("El plan es para la empresa " + *plan_->company + " y la empresa abierta es " + open +
                              ". Abra esa empresa para ejecutarlo.",
                          "Plan de carga", Icon::Warning);
    return false;
}

void TfrmPlanCarga::runFrom(int from, bool validate) {
    // Every guard returns silently except the company check, which shows a warning.
    if (running_ || !plan_ || !plan_->problems.empty() || plan_->steps.empty() || !companyMatches()) return;
    running_ = true;
    // Lowered first, so a cancel left over from an earlier run does not stop this one at once.
    cancelFlag().lower();
    updateButtons();
    mLog->clear();
    for (int row = 0; row < lstPasos->rowCount(); ++row)
        if (plan_->steps[row].number >= from) {
            lstPasos->item(row, kOutcome)->setText("");
            lstPasos->item(row, kDetail)->setText("");
        }
    if (validate)
        mLog->appendPlainText("Validación: cada paso se deshace al terminar. Los pasos siguientes se revisan contra la "
                              "empresa tal como está, sin las filas de los pasos anteriores.");

    const std::size_t total = plan_->steps.size();
    PlanStepPort port(context_.port, progreso, mLog);
    // Steps run on context_.dm but report through the local port, and each step's line reaches
    // port.prepare through this callback.
    cli::PlanSteps steps(context_.dm, port, [&port](const cli::CommandLine& line, bool load) { port.prepare(line, load); });
    plan::RunOptions options;
    options.from = from;
    options.validate = validate;
    options.onStepStart = [this, total](const plan::PlanStep& step) {
        lblPaso->setText(QString::fromStdString("Paso " + std::to_string(step.number) + "/" + std::to_string(total) +
                                                ": " + step.load + " " + step.file));
        // Rows are reached as step.number - 1, so the steps are taken as numbered from 1 in table
        // order.
        lstPasos->item(step.number - 1, kOutcome)->setText("EN CURSO");
        lstPasos->selectRow(step.number - 1);
        // Processing events here lets the table repaint and lets a Cancelar click reach the flag
        // while steps run.
        QApplication::processEvents();
    };
    options.onStepEnd = [this](const plan::PlanStep& step, const plan::StepResult& result) {
        // Hidden at each step's end, since the step may have left the bar showing.
        progreso->hide();
        showStep(step.number - 1, result);
        QApplication::processEvents();
    };
    auto runner = [this, &steps](const plan::PlanStep& step, bool dryRun, LoadLog& log) {
        // Each line the step's log produces is copied into the log box through the log's onLine
        // hook.
        log.onLine([this](const std::string& line) { mLog->appendPlainText(QString::fromStdString(line)); });
        return steps(step, dryRun, log);
    };
    try {
        run_ = plan::runPlan(*plan_, cli::planKinds(), options, runner);
        // The steps before "from" keep what the run that reached them showed.
        for (int row = 0; row < lstPasos->rowCount(); ++row)
            if (plan_->steps[row].number >= from) showStep(row, run_->results[row]);
        // The report paths are derived from the plan file, the .xlsx extension and the current
        // time.
        const plan::ReportFiles files = plan::reportFiles(plan_->file, ".xlsx", std::time(nullptr));
        plan::writeReport(*plan_, *run_, files);
        report_ = files.workbook.string();
        lblPaso->setText(QString::fromStdString(plan::totalLine(*run_)));
        // The row to resume from is selected so that the updateButtons call after the run enables
        // Continuar on it; during the run running_ keeps it off.
        if (run_->resumeFrom) lstPasos->selectRow(*run_->resumeFrom - 1);
        // The "\r" becomes a line break when the desktop port shows the message.
        context_.port.message(plan::totalLine(*run_) + "\rInforme del plan: " + files.workbook.string(),
                              "Plan de carga", Icon::Information);
    } catch (const std::exception& e) {
        // A failure in reading, running or reporting shows one error box, and running_ is cleared
        // after it either way.
        progreso->hide();
        context_.port.message(e.what(), "", Icon::Error);
    }
    running_ = false;
    updateButtons();
}

void TfrmPlanCarga::showStep(int row, const plan::StepResult& result) {
    lstPasos->item(row, kOutcome)->setText(plan::outcomeWord(result.outcome));
    std::string detail = result.detail;
    // The summary's text comes first, and any detail follows after " | ". With no summary the
    // detail shows alone.
    if (result.summary) detail = result.summary->text() + (detail.empty() ? "" : " | " + detail);
    lstPasos->item(row, kDetail)->setText(QString::fromStdString(detail));
}

void TfrmPlanCarga::updateButtons() {
    // Running needs no run going, a plan read, no problems and at least one step.
    const bool runnable = !running_ && plan_ && plan_->problems.empty() && !plan_->steps.empty();
    btnAbrir->setEnabled(!running_);
    btnValidar->setEnabled(runnable);
    btnEjecutar->setEnabled(runnable);
    bool resumable = false;
    const int row = lstPasos->currentRow();
    if (runnable && run_ && row >= 0 && row < static_cast<int>(run_->results.size())) {
        const plan::StepOutcome outcome = run_->results[row].outcome;
        // Continuar is offered on a failed or cancelled step, or on the step the last run names to
        // resume from. Results are indexed by row, like the table.
        resumable = outcome == plan::StepOutcome::Failed || outcome == plan::StepOutcome::Cancelled ||
                    (run_->resumeFrom && plan_->steps[row].number == *run_->resumeFrom);
    }
    btnContinuar->setEnabled(resumable);
    btnCancelar->setText(running_ ? "Cancelar" : "Cerrar");
}

}  // namespace velmora
