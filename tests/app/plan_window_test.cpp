// "Archivo → Plan de carga…" driven on Qt's offscreen platform against a copy of the demo
// company: a plan with problems cannot run, a run stops at a failing step with the later
// steps not run, "Continuar desde aquí" finishes it, "Validar" leaves the company as it was,
// and the report goes beside the plan.
#include "app/main_window.h"
#include "app/plan_window.h"
#include "tests/app/app_fixture.h"
#include "tests/support/company_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <fstream>

using namespace velmora;
namespace fs = std::filesystem;

// Each test builds its own DemoWindow from the demo company copied once in initTestCase, so
// changes made by one test do not reach the next. The plan dialog is not created here but found as
// a child of the main window. It is given a plan text written into the window's folder, and the
// workbooks the plan names are written there too. Results are read from the step table (column 1
// the table, column 3 the state, column 4 the message), from the log, from which buttons are
// enabled and from COUNT queries on the window's connection.
class PlanWindowTest : public QObject {
    Q_OBJECT

    test::TempFolder templates_;
    fs::path demoCompany_;

    // Binary mode writes the text byte for byte, so the plan's "\n" line ends reach the file
    // unchanged.
    static void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    // Assumes every row has an item in that column; an empty cell would give a null item and crash
    // here.
    static QStringList column(QTableWidget* table, int column) {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row) texts << table->item(row, column)->text();
        return texts;
    }

    static std::string count(test::DemoWindow& w, const std::string& sql) {
        // Takes the first cell of the first row; the COUNT queries used here return exactly one
        // row, so at() does not throw.
        return test::queryRows(w.dm.fdConexion, sql).at(0).at(0);
    }

private slots:
    void initTestCase() { demoCompany_ = test::makeDemoCompany(templates_); }

    void theFileMenuOpensThePlanWindow() {
        test::DemoWindow w(demoCompany_);
        QAction* action = w.window.findChild<QAction*>("actPlanCarga");
        QVERIFY(action);
        QCOMPARE(action->text(), QString::fromUtf8("Plan de carga…"));
        auto* d = w.window.findChild<TfrmPlanCarga*>("TfrmPlanCarga");
        QVERIFY(d);
        // The zero-delay timer fires only once an event loop runs, so a dialog that the trigger
        // runs in its own loop is rejected and the trigger returns; the checks below then read the
        // dialog's state after it closed.
        QTimer::singleShot(0, d, [d] { d->reject(); });
        action->trigger();
        QCOMPARE(d->windowTitle(), QString("Plan de carga"));
        QVERIFY(!d->btnEjecutar->isEnabled());
        QVERIFY(!d->btnValidar->isEnabled());
    }

    void aPlanWithProblemsListsThemAndCannotRun() {
        test::DemoWindow w(demoCompany_);
        auto* d = w.window.findChild<TfrmPlanCarga*>("TfrmPlanCarga");
        test::writeWorkbook(w.folder / "paises.xlsx", {{"Islandia", "ISL", "ISL"}});
        // Only paises.xlsx exists, so the second and third plan lines name missing files, and each
        // is reported under its own plan line.
        writeText(w.folder / "plan.txt", "paises paises.xlsx\nmonedas monedas.xlsx\nestados falta.xlsx\n");
        d->openPlan(QString::fromStdString((w.folder / "plan.txt").string()));
        const QString log = d->mLog->toPlainText();
        QVERIFY2(log.contains(QString::fromUtf8("Línea 2: ")), qPrintable(log));
        QVERIFY2(log.contains(QString::fromUtf8("Línea 3: ")), qPrintable(log));
        QVERIFY(log.contains("no se puede ejecutar"));
        QVERIFY(!d->btnEjecutar->isEnabled());
        // Calling the run directly, around the disabled button, must still insert nothing.
        d->runFrom(1, false);
        QCOMPARE(count(w, "SELECT COUNT(*) FROM PAISES WHERE NOMBRE = 'Islandia'"), std::string("0"));
    }

    void aFailedStepStopsThePlanAndContinuingFromItFinishesIt() {
        test::DemoWindow w(demoCompany_);
        auto* d = w.window.findChild<TfrmPlanCarga*>("TfrmPlanCarga");
        test::writeWorkbook(w.folder / "paises.xlsx", {{"Islandia", "ISL", "ISL"}});
        // Plain text under a workbook name makes the second step fail when it is read.
        writeText(w.folder / "estados.xlsx", "no es un libro");
        test::writeWorkbook(w.folder / "ciudades.xlsx", {{"Hafnarfjordur", "", "Reikiavik"}});
        // The "# islas" line is not a step: the table below lists only three.
        writeText(w.folder / "plan.txt", "# islas\npaises paises.xlsx\nestados estados.xlsx\nciudades ciudades.xlsx\n");
        d->openPlan(QString::fromStdString((w.folder / "plan.txt").string()));
        QCOMPARE(column(d->lstPasos, 1), (QStringList{"paises", "estados", "ciudades"}));
        QVERIFY(d->btnEjecutar->isEnabled());

        d->btnEjecutar->click();
        QCOMPARE(column(d->lstPasos, 3), (QStringList{"TERMINADO", "FALLA", "NO EJECUTADO"}));
        QVERIFY(!d->lstPasos->item(1, 4)->text().isEmpty());
        QCOMPARE(d->lstPasos->currentRow(), 1);
        QVERIFY(d->btnContinuar->isEnabled());
        // The report is written even when the run stops, beside plan.txt, and it reads back as
        // four rows for the three steps.
        QVERIFY(d->lastReport());
        QVERIFY(fs::exists(*d->lastReport()));
        QCOMPARE(fs::path(*d->lastReport()).parent_path(), w.folder.path());
        QCOMPARE(test::readWorkbook(*d->lastReport()).size(), std::size_t{4});
        // The first step's row stays in the company after the second step fails.
        QCOMPARE(count(w, "SELECT COUNT(*) FROM PAISES WHERE NOMBRE = 'Islandia'"), std::string("1"));
        QCOMPARE(w.port.messages.back().caption, std::string("Plan de carga"));

        // With the failing file replaced, continuing from the selected row reruns the second step,
        // and the third then finds the state it needs.
        test::writeWorkbook(w.folder / "estados.xlsx", {{"Reikiavik", "REY", "REY", "Islandia"}});
        d->btnContinuar->click();
        QCOMPARE(column(d->lstPasos, 3), (QStringList{"TERMINADO", "TERMINADO", "TERMINADO"}));
        QCOMPARE(count(w, "SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE = 'Hafnarfjordur'"), std::string("1"));
        QVERIFY(!d->btnContinuar->isEnabled());
    }

    void validarLeavesTheCompanyAsItWas() {
        test::DemoWindow w(demoCompany_);
        auto* d = w.window.findChild<TfrmPlanCarga*>("TfrmPlanCarga");
        test::writeWorkbook(w.folder / "paises.xlsx", {{"Islandia", "ISL", "ISL"}, {"Groenlandia", "GRL", "GRL"}});
        writeText(w.folder / "plan.txt", "paises paises.xlsx\n");
        d->openPlan(QString::fromStdString((w.folder / "plan.txt").string()));
        // Counted after the plan is opened, so only Validar can change it.
        const std::string before = count(w, "SELECT COUNT(*) FROM PAISES");
        d->btnValidar->click();
        QCOMPARE(column(d->lstPasos, 3), (QStringList{"TERMINADO"}));
        QVERIFY(d->lstPasos->item(0, 4)->text().contains(QString::fromUtf8("filas leídas 2")));
        QVERIFY(d->mLog->toPlainText().contains(QString::fromUtf8("Validación: cada paso se deshace")));
        // Two rows were read, yet the table is unchanged.
        QCOMPARE(count(w, "SELECT COUNT(*) FROM PAISES"), before);
    }
};

QTEST_MAIN(PlanWindowTest)
#include "plan_window_test.moc"
