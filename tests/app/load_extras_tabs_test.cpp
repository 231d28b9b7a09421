// The controls every loader tab adds to its own: "Descargar plantilla", "Solo validar (no
// guardar)", "Guardar resultado por fila" and the summary line, driven through the main
// window on Qt's offscreen platform against a copy of the demo company.
#include "app/tabs/article_tabs.h"
#include "app/tabs/places_tab.h"
#include "app/tabs/policy_tabs.h"
#include "app/tabs/tab_parts.h"
#include "tests/app/app_fixture.h"
#include "tests/support/scripted_port.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
namespace fs = std::filesystem;

// Each test opens its own test::DemoWindow from demoCompany_, prepared once in initTestCase.
class LoadExtrasTabsTest : public QObject {
    Q_OBJECT

    test::TempFolder templates_;
    fs::path demoCompany_;

    // The extras of one tab, known by their object names.
    static void checkExtras(QWidget* tab, bool dryRun) {
        // Every failure message names the tab, which is what tells the loops below apart.
        QVERIFY2(tab->findChild<QAbstractButton*>("btnDescargarPlantilla"), qPrintable(tab->objectName()));
        auto* dry = tab->findChild<QAbstractButton*>("cheSoloValidar");
        QVERIFY2(dry, qPrintable(tab->objectName()));
        QCOMPARE(dry->text(), QString("Solo validar (no guardar)"));
        // The dry-run box is enabled exactly when dryRun is true, and it carries a tooltip exactly
        // when it is disabled.
        QCOMPARE(dry->isEnabled(), dryRun);
        QCOMPARE(dry->toolTip().isEmpty(), dryRun);
        auto* outcome = tab->findChild<QAbstractButton*>("cheResultadoFila");
        QVERIFY2(outcome, qPrintable(tab->objectName()));
        QCOMPARE(outcome->text(), QString("Guardar resultado por fila"));
        // The summary label only has to exist; its text is checked after a load.
        QVERIFY(tab->findChild<QLabel*>("lResumenCarga"));
    }

private slots:
    void initTestCase() { demoCompany_ = test::makeDemoCompany(templates_); }

    void everyLoaderTabHasTheExtras() {
        test::DemoWindow w(demoCompany_);
        const auto tabs = w.window.findChildren<ArticleLoaderTab*>();
        // Fifteen loader tabs. Only tabRFCLCO has its dry run disabled.
        QCOMPARE(tabs.size(), 15);
        for (ArticleLoaderTab* tab : tabs) checkExtras(tab, tab->objectName() != "tabRFCLCO");
        const auto pages = w.window.findChildren<PolicyPage*>();
        QCOMPARE(pages.size(), 5);
        // All five policy pages have dry run disabled.
        for (PolicyPage* page : pages) checkExtras(page, false);
        auto* places = w.window.findChild<PlacesTab*>();
        QVERIFY(places);
        // The places tab has a template button and a columns button for each of its three loads:
        // country, state and city.
        for (const char* name : {"btnPlantillaPais", "btnPlantillaEdo", "btnPlantillaCD", "btnColumnasPais",
                                 "btnColumnasEdo", "btnColumnasCD"})
            QVERIFY2(places->findChild<QAbstractButton*>(name), name);
        QVERIFY(places->findChild<QLabel*>("lColumnasPorEncabezado"));
        QVERIFY(places->extras->dryRunBox->isEnabled());
    }

    void aTemplateValidatedWithItsOutcome() {
        test::DemoWindow w(demoCompany_);
        auto* clients = w.window.findChild<ArticleLoaderTab*>("CargarClientes");
        const fs::path file = w.folder / "clientes.xlsx";
        // Answer the template's save dialog with this path, and then load that same template.
        w.port.saveFiles["Guardar plantilla como..."] = file.string();
        clients->extras->templateButton->click();
        QCOMPARE(w.port.messages.back().text, "Plantilla guardada en: " + file.string());

        clients->pathField->setText(QString::fromStdString(file.string()));
        clients->headerBox->setChecked(true);
        // Dry run plus per-row outcome: nothing is stored, but a result workbook is still written.
        clients->extras->dryRunBox->setChecked(true);
        clients->extras->outcomeBox->setChecked(true);
        clients->loadButton->click();
        QCOMPARE(clients->logBox->toPlainText(), QString("VALIDADO SIN GUARDAR"));
        // The template holds only its header row, so no rows are read or ignored.
        QVERIFY2(clients->extras->summary->text().startsWith("Validación: filas leídas 0, ignoradas 0"),
                 qPrintable(clients->extras->summary->text()));
        // The outcome copy is written beside the input with "_RESULTADO" added to its name. Its
        // single row is the header with a final "RESULTADO" column.
        const test::Rows copy = test::readWorkbook(w.folder / "clientes_RESULTADO.xlsx");
        QCOMPARE(copy.size(), std::size_t{1});
        QCOMPARE(copy[0].back(), std::string("RESULTADO"));
    }

    // "Columnas…" beside the header box shows where the captions put each column, names the
    // one they could not find, and the columns chosen there go with the load of that workbook.
    void columnsChosenBesideTheHeaderBoxGoWithTheLoad() {
        test::DemoWindow w(demoCompany_);
        for (ArticleLoaderTab* tab : w.window.findChildren<ArticleLoaderTab*>())
            QCOMPARE(tab->findChild<QPushButton*>("btnColumnas") != nullptr, tab->headerBox != nullptr);
        auto* lco = w.window.findChild<ArticleLoaderTab*>("tabRFCLCO");
        QVERIFY(lco);
        const fs::path file = w.folder / "lco.xlsx";
        // Columns A to E: "Notas" has no field, and "Situación" is not recognised as ESTATUS, so
        // the dialog should leave that field unmatched.
        test::writeWorkbook(file, {{"Notas", "Razón social", "RFC", "Situación", "C.P."},
                                   {"n", "FISCAL COLUMNAS", "COL010101AA1", "T", "64000"}});
        lco->pathField->setText(QString::fromStdString(file.string()));
        lco->headerBox->setChecked(true);
        std::vector<QString> found;
        QString state;
        // The hook replaces showing the dialog. It records the column letter guessed for each
        // field in field order plus the state line, sets field 3 by hand, and returns true to
        // accept.
        lco->extras->columns->showColumns = [&](ColumnsDialog& d) {
            for (std::size_t i = 0; i < d.columnCount(); ++i) found.push_back(d.list(i)->currentData().toString());
            state = d.state->text();
            d.list(3)->setCurrentIndex(d.list(3)->findData("D"));  // ESTATUS: "Situación"
            return true;
        };
        lco->findChild<QPushButton*>("btnColumnas")->click();
        // RFC, NOMBRE FISCAL, CODIGO POSTAL, ESTATUS
        QCOMPARE(found, (std::vector<QString>{"C", "B", "E", ""}));
        QVERIFY2(state.startsWith("Falta la columna ESTATUS"), qPrintable(state));
        lco->loadButton->click();
        // The first log line lists the accepted choice, ESTATUS=D included, so the load used it.
        QCOMPARE(lco->log.lines().front(), std::string("COLUMNAS: RFC=C, NOMBRE FISCAL=B, CODIGO POSTAL=E, ESTATUS=D"));
        const test::Rows stored = test::queryRows(
            w.dm.fdConexion, "SELECT RFC, NOMBRE_FISCAL, DOMICILIO_FISCAL, ESTATUS_VERIFICACION "
                             "FROM RFCS_LCO WHERE RFC = 'COL010101AA1'");
        // The postal code from column E lands in DOMICILIO_FISCAL. On failure the message shows
        // the log and the two stored columns that depend on the choice.
        QVERIFY2(stored == (test::Rows{{"COL010101AA1", "FISCAL COLUMNAS", "64000", "T"}}),
                 qPrintable(lco->logBox->toPlainText() + " | " +
                            QString::fromStdString(stored.empty() ? "" : stored[0][2] + "/" + stored[0][3])));
    }

    // The places tab reads three loads from one workbook: columns chosen for one go with
    // that load only.
    void placesColumnsGoWithTheLoadTheyWereChosenFor() {
        test::DemoWindow w(demoCompany_);
        auto* places = w.window.findChild<PlacesTab*>();
        QVERIFY(places);
        const fs::path file = w.folder / "lugares.xlsx";
        // Columns A to C: abbreviation, notes, country name.
        test::writeWorkbook(file, {{"Abrev", "Notas", "Nombre del país"}, {"CLM", "x", "PAIS COLUMNAS"}});
        places->edRutaPEC->setText(QString::fromStdString(file.string()));
        places->cheEncabezadoPEC->setChecked(true);
        places->extras->columns->showColumns = [](ColumnsDialog& d) {
            d.list(0)->setCurrentIndex(d.list(0)->findData("C"));  // PAIS
            d.list(1)->setCurrentIndex(d.list(1)->findData("A"));  // NOMBRE ABREVIADO
            // Index 0 is "(sin columna)", so the fiscal key is read from no column and stored as
            // NULL.
            d.list(2)->setCurrentIndex(0);                         // CLAVE FISCAL: "(sin columna)"
            return true;
        };
        places->findChild<QPushButton*>("btnColumnasPais")->click();
        places->btnCargaPaises->click();
        // The log lists the chosen columns, then names the column left unused together with its
        // letter.
        QVERIFY2(places->mLogPEC->toPlainText().startsWith("COLUMNAS: PAIS=C, NOMBRE ABREVIADO=A\nCOLUMNA SIN USAR: Notas (B)\n"),
                 qPrintable(places->mLogPEC->toPlainText()));
        // COALESCE turns the NULL fiscal key into '', which shows that column B was not read into
        // it.
        QCOMPARE(test::queryRows(w.dm.fdConexion, "SELECT NOMBRE_ABREV, COALESCE(CLAVE_FISCAL, '') FROM PAISES "
                                                  "WHERE NOMBRE = 'PAIS COLUMNAS'"),
                 (test::Rows{{"CLM", ""}}));
        places->btnCargaEdo->click();
        // The state load from the same workbook logs no column choice, so the choice made for
        // countries was not carried over.
        QVERIFY2(!places->mLogPEC->toPlainText().contains("COLUMNAS"), qPrintable(places->mLogPEC->toPlainText()));
    }
};

QTEST_MAIN(LoadExtrasTabsTest)
#include "load_extras_tabs_test.moc"
