// The pages of "Políticas de descuento", driven through the main window on Qt's
// offscreen platform against a copy of the demo company: controls, show and enable
// handlers, warnings and one load per page.
#include "app/tabs/policy_tabs.h"
#include "tests/app/app_fixture.h"
#include "tests/support/company_fixture.h"
#include "tests/support/scripted_port.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QtTest>

using namespace velmora;
namespace fs = std::filesystem;
using test::Rows;

namespace {

// The tests reach the discount policy pages through the main window, each test with a fresh Window
// built on the demo company copied once in initTestCase. Window adds a finder for named pages,
// access to the folder's two shared boxes, and a way to write a workbook and point a page at it. A
// typical test fills a page's fields, calls its show handler or clicks its load button, and then
// checks the fields, the scripted port's last message, the log split into lines by logLines, and
// rows read back through the connection.
QStringList logLines(const PolicyPage* page) { return page->logView->toPlainText().split('\n'); }

}  // namespace

class PolicyTabsTest : public QObject {
    Q_OBJECT

    test::TempFolder templates_;
    fs::path demoCompany_;

    // Inherits DemoWindow's constructors and adds the helpers the tests share.
    struct Window : test::DemoWindow {
        using DemoWindow::DemoWindow;

        template <typename Page>
        Page* page(const char* name) {
            auto* found = window.findChild<Page*>(name);
            // Stops the test run with a message rather than returning null for later lines to
            // dereference.
            if (!found) qFatal("no page %s", name);
            return found;
        }
        // The update and purge boxes sit on the main window, shared by the folder's pages, not on
        // any one page.
        QCheckBox* updateBox() { return window.cheActualizaPolitica; }
        QCheckBox* purgeBox() { return window.cheEliminaDetalle; }
        void setWorkbook(PolicyPage* page, const Rows& rows) {
            // Every call writes the same libro.xlsx, replacing the previous book, and puts the
            // returned path in the page's path field.
            page->pathField->setText(QString::fromStdString(test::writeWorkbook(folder / "libro.xlsx", rows)));
        }
        Rows query(const std::string& sql) { return test::queryRows(dm.fdConexion, sql); }
    };

private slots:
    void initTestCase() {
        demoCompany_ = test::makeDemoCompany(templates_);
    }

    void folderHoldsTheFivePagesAndItsTwoBoxes() {
        Window w(demoCompany_);
        auto* pages = w.window.findChild<QTabWidget*>("pagePoliticas");
        QVERIFY(pages);
        QStringList captions;
        for (int i = 0; i < pages->count(); ++i) captions << pages->tabText(i);
        QCOMPARE(captions, (QStringList{"Pol. Dscto. Promo", "Pol.Dscto.Cliente", "Pol.Dscto. Artículos",
                                        "Pol.Dscto.Volumen", "Pol.Dscto.Máximo"}));
        QCOMPARE(w.updateBox()->objectName(), QString("cheActualizaPolitica"));
        QCOMPARE(w.updateBox()->text(), QString("Actualizar Política"));
        QVERIFY(w.updateBox()->isEnabled());
        QCOMPARE(w.purgeBox()->objectName(), QString("cheEliminaDetalle"));
        QCOMPARE(w.purgeBox()->text(), QString("Si actualiza, eliminar detalle"));
        QVERIFY(w.purgeBox()->isEnabled());

        // Object names and captions differ page by page, some captions with an accent and some
        // without, so each is checked exactly as written.
        const struct {
            const char* page;
            const char* button;
            const char* caption;
            const char* log;
        } names[] = {
            {"tabPoliticaPromo", "btnCargaPolPromo", "&Cargar Politica", "mLogPolitica"},
            {"tabPoliticaVolumen", "btnCargarPoliticaVol", "&Cargar Política", "mLogPoliticaVol"},
            {"tabPoliticaCliente", "btnCargarPolCliente", "&Cargar Política", "mLogPolCli"},
            {"tabPoliticaArticulo", "btnGuardarPolArt", "&Cargar Politica", "mLogPoliticaArt"},
            {"tabPoliticaMax", "btnCargaPolPromMax", "&Cargar Politica", "mLogPoliticaMax"},
        };
        // Every page is reached as a PolicyPage, so its load button, log and browse button are
        // read the same way on each.
        for (const auto& n : names) {
            auto* page = w.page<PolicyPage>(n.page);
            QCOMPARE(page->loadButton->objectName(), QString(n.button));
            QCOMPARE(page->loadButton->text(), QString(n.caption));
            QCOMPARE(page->logView->objectName(), QString(n.log));
            QCOMPARE(page->browseButton->text(), QString("&Examinar"));
        }
    }

    void promotionShowResetsThePageAndEnableHandlersFollowTheirBoxes() {
        Window w(demoCompany_);
        auto* p = w.page<PromotionPage>("tabPoliticaPromo");
        p->edNomPromo->setText("X");
        p->edDsctoGral->setText("5");
        p->edRutaPolitica->setText("libro.xlsx");
        p->cheVigencia->setChecked(true);
        p->dFechaIni->setDate(QDate(2020, 1, 1));
        p->cheHorario->setChecked(true);
        p->cheExclusiva->setChecked(true);
        p->cheHabilitada->setChecked(true);
        p->chePromoTodoPre->setChecked(true);
        w.updateBox()->setChecked(true);
        w.purgeBox()->setChecked(true);
        QVERIFY(p->dFechaIni->isEnabled());
        QVERIFY(p->dHoraIni->isEnabled());
        // The price list combo stays disabled while chePromoTodoPre is checked.
        QVERIFY(!p->dbListaPrecio->isEnabled());

        // Show resets the page: text fields and boxes are cleared, the start date goes back to
        // today and the update box is unchecked, while the purge box and chePromoTodoPre end up
        // checked.
        p->tabPoliticaPromoShow();
        QVERIFY(p->edNomPromo->text().isEmpty());
        QVERIFY(p->edDsctoGral->text().isEmpty());
        QVERIFY(p->edRutaPolitica->text().isEmpty());
        QVERIFY(!p->cheVigencia->isChecked());
        QVERIFY(!p->dFechaIni->isEnabled());
        QVERIFY(!p->dFechaFin->isEnabled());
        QCOMPARE(p->dFechaIni->date(), QDate::currentDate());
        QVERIFY(!p->cheHorario->isChecked());
        QVERIFY(!p->dHoraIni->isEnabled());
        QVERIFY(!p->cheExclusiva->isChecked());
        QVERIFY(!p->cheHabilitada->isChecked());
        QVERIFY(!w.updateBox()->isChecked());
        QVERIFY(w.purgeBox()->isChecked());
        QVERIFY(p->chePromoTodoPre->isChecked());
        // Show also opens the policy transaction and fills the price lists.
        QVERIFY(w.dm.fdPoliticasTrans.active());
        QStringList lists;
        for (int i = 0; i < p->dbListaPrecio->count(); ++i) lists << p->dbListaPrecio->itemText(i);
        QVERIFY(lists.contains("Mayoreo"));
        QVERIFY(lists.contains("Precio de lista"));
        p->chePromoTodoPre->setChecked(false);
        QVERIFY(p->dbListaPrecio->isEnabled());
    }

    void promotionWarnsAndLoads() {
        Window w(demoCompany_);
        auto* p = w.page<PromotionPage>("tabPoliticaPromo");
        p->tabPoliticaPromoShow();
        // A marker in the log shows whether a warning touches it.
        p->logView->setPlainText("anterior");
        p->loadButton->click();
        // With no path, the load warns about the file before checking anything else.
        QCOMPARE(w.port.messages.back().text, std::string("Seleccione un archivo antes de continuar."));
        QCOMPARE(w.port.messages.back().caption, std::string("Quorva"));
        w.setWorkbook(p, {{"G", "", "BEBIDAS", "Mayoreo", "12"}});
        p->loadButton->click();
        QCOMPARE(w.port.messages.back().text, std::string("Escriba el nombre de la política."));
        // Warnings leave the previous log untouched.
        QCOMPARE(logLines(p), QStringList{"anterior"});

        p->edNomPromo->setText("PROMO ESCRITORIO");
        p->edDsctoGral->setText("3");
        p->dbListaPrecio->setCurrentIndex(p->dbListaPrecio->findText("Distribuidor"));
        p->loadButton->click();
        // A load replaces the log with its own lines, the last being TERMINADO.
        QCOMPARE(logLines(p), (QStringList{"INSERTA ENCABEZADO\t", "TERMINADO"}));
        // The stored row is matched against the id expected for the chosen list and the typed
        // discount of 3.
        QCOMPARE(w.query("SELECT PRECIO_EMPRESA_ID, DESCUENTO FROM POLITICAS_DSCTOS_PROMOCION WHERE NOMBRE = "
                         "'PROMO ESCRITORIO'"),
                 (Rows{{"191", "3.000000"}}));
    }

    void volumeShowSetsOnlyItsDatesAndLoadsWithTheFolderBoxes() {
        Window w(demoCompany_);
        auto* p = w.page<VolumePage>("tabPoliticaVolumen");
        p->edPoliticaVol->setText("VOLUMEN BEBIDAS");
        p->dFechaIniVol->setDate(QDate(2020, 1, 1));
        // The date edits follow cheVigenciaVol.
        QVERIFY(!p->dFechaIniVol->isEnabled());
        p->cheVigenciaVol->setChecked(true);
        QVERIFY(p->dFechaIniVol->isEnabled());
        // Unlike the promotion page, show here resets only the start date; the name and the box
        // stay.
        p->tabPoliticaVolumenShow();
        QCOMPARE(p->dFechaIniVol->date(), QDate::currentDate());
        QCOMPARE(p->edPoliticaVol->text(), QString("VOLUMEN BEBIDAS"));
        QVERIFY(p->cheVigenciaVol->isChecked());

        w.setWorkbook(p, {{"D", "", "general", "", "2", "1000"}});
        w.updateBox()->setChecked(true);
        w.purgeBox()->setChecked(true);
        p->loadButton->click();
        // With the update box checked, the log reports an update rather than an insert, and with
        // purge checked no group rows remain under the id queried.
        QCOMPARE(logLines(p), (QStringList{"ACTUALIZANDO\t", "TERMINADO"}));
        QCOMPARE(w.query("SELECT COUNT(*) FROM DSCTOS_VOL_GRUPOS WHERE POLITICA_DSCTO_VOLUMEN_ID = 630"),
                 (Rows{{"0"}}));
    }

    void clientShowReloadsBothListsAndTheLoadNeedsBothChoices() {
        Window w(demoCompany_);
        auto* p = w.page<ClientPolicyPage>("tabPoliticaCliente");
        p->edPolCliente->setText("X");
        p->cheHabilitadaCli->setChecked(true);
        // Show clears the name and the enabled box, and fills both combos with entries from the
        // company.
        p->tabPoliticaClienteShow();
        QVERIFY(p->edPolCliente->text().isEmpty());
        QVERIFY(!p->cheHabilitadaCli->isChecked());
        QVERIFY(!p->dFechaIniCli->isEnabled());
        QVERIFY(p->dbPolArticulos->findText("DESCUENTO MAYORISTAS") >= 0);
        QVERIFY(p->dbPrecioCliente->findText("Mayoreo") >= 0);

        p->edPolCliente->setText("CLIENTES ESCRITORIO");
        w.setWorkbook(p, {{"T", "", "MINORISTA", "Mayoreo", "DESCUENTO MAYORISTAS"}});
        // Index -1 leaves both combos without a choice.
        p->dbPrecioCliente->setCurrentIndex(-1);
        p->dbPolArticulos->setCurrentIndex(-1);
        p->loadButton->click();
        // Without both choices the load ends in an error message and inserts no policy.
        QCOMPARE(w.port.messages.back().icon, Icon::Error);
        QCOMPARE(w.query("SELECT COUNT(*) FROM POLITICAS_PRECIOS_CLIENTES WHERE NOMBRE = 'CLIENTES ESCRITORIO'"),
                 (Rows{{"0"}}));

        p->dbPrecioCliente->setCurrentIndex(p->dbPrecioCliente->findText("Mayoreo"));
        p->dbPolArticulos->setCurrentIndex(p->dbPolArticulos->findText("DESCUENTO MAYORISTAS"));
        p->loadButton->click();
        QCOMPARE(logLines(p), (QStringList{"INSERTA POLITICA\t", "TERMINADO"}));
        // The load keeps the chosen price list selected.
        QCOMPARE(p->dbPrecioCliente->currentText(), QString("Mayoreo"));
    }

    void articlePageKeepsItsFieldsAndWarnsWithItsOwnTexts() {
        Window w(demoCompany_);
        auto* p = w.page<ArticlePolicyPage>("tabPoliticaArticulo");
        p->logView->setPlainText("anterior");
        p->edPoliticaArticulo->setText("ARTICULOS ESCRITORIO");
        w.setWorkbook(p, {{"L", "", "REFRESCOS", "7"}});
        // With no general discount the load warns with this page's own text.
        p->loadButton->click();
        QCOMPARE(w.port.messages.back().text, std::string("Agregue el descuento general antes de continuar"));
        // Unlike on the promotion page, the log is empty after this warning instead of left as it
        // was.
        QVERIFY(p->logView->toPlainText().isEmpty());
        // A discount of 150 is accepted by the load.
        p->edDsctoGralArt->setText("150");
        p->loadButton->click();
        QCOMPARE(logLines(p), (QStringList{"NUEVA\t\tLINEA: \tSE CREO NUEVA POLITICA", "TERMINADO"}));
        // The load leaves the name as typed.
        QCOMPARE(p->edPoliticaArticulo->text(), QString("ARTICULOS ESCRITORIO"));
    }

    void maximumShowClearsItsFieldsAndLog() {
        Window w(demoCompany_);
        auto* p = w.page<MaximumPage>("tabPoliticaMax");
        p->edPoliticaMax->setText("TOPE ESCRITORIO");
        p->edDsctoGralMax->setText("30");
        w.setWorkbook(p, {{"A", "", "Cloro 950 ml", "20"}});
        p->loadButton->click();
        QCOMPARE(logLines(p), (QStringList{"NUEVA\t\tLINEA: \tSE CREO NUEVA POLITICA", "TERMINADO"}));
        p->cheVigenciaMax->setChecked(true);
        QVERIFY(p->dFechaIniMax->isEnabled());
        // Show clears the fields, the path, the validity box and the log left by the load.
        p->tabPoliticaMaxShow();
        QVERIFY(p->edPoliticaMax->text().isEmpty());
        QVERIFY(p->edDsctoGralMax->text().isEmpty());
        QVERIFY(p->edRutaPoliticaMax->text().isEmpty());
        QVERIFY(!p->cheVigenciaMax->isChecked());
        QVERIFY(!p->dFechaIniMax->isEnabled());
        QVERIFY(p->logView->toPlainText().isEmpty());
    }

    // The show handlers run each time a page is shown, here in a page control of its own.
    void showHandlersRunWhenAPageIsShown() {
        Window w(demoCompany_);
        RunHost& host = w.window;
        QTabWidget pages;
        // The factories build the pages into this page control; static_cast relies on them
        // returning these page types.
        auto* promo = static_cast<PromotionPage*>(makePromotionPage(w.context, host, &pages));
        auto* maximum = static_cast<MaximumPage*>(makeMaximumPage(w.context, host, &pages));
        pages.addTab(promo, "Pol. Dscto. Promo");
        pages.addTab(maximum, "Pol.Dscto.Máximo");
        pages.show();
        // Processing events lets the first tab's show handler run before the checks.
        QCoreApplication::processEvents();
        QVERIFY(promo->dbListaPrecio->count() >= 4);
        QVERIFY(w.dm.fdPoliticasTrans.active());
        promo->edNomPromo->setText("X");
        // Leaving a page and returning to it reruns its show handler, which clears what was typed.
        pages.setCurrentIndex(1);
        maximum->edPoliticaMax->setText("Y");
        pages.setCurrentIndex(0);
        QVERIFY(promo->edNomPromo->text().isEmpty());
        pages.setCurrentIndex(1);
        QVERIFY(maximum->edPoliticaMax->text().isEmpty());
    }
};

QTEST_MAIN(PolicyTabsTest)
#include "policy_tabs_test.moc"
