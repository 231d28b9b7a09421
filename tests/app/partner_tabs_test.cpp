// The tabs "Alta de Clientes", "Alta de Proveedores" and "RFC LCO" of the "Otros" folder,
// driven through the main window on Qt's offscreen platform against a copy of the demo
// company, with the scripted port in place of message boxes and file dialogs.
#include "app/tabs/article_tabs.h"
#include "catalogs/partners/clients.h"
#include "catalogs/partners/rfc_lco.h"
#include "catalogs/partners/suppliers.h"
#include "tests/app/app_fixture.h"
#include "tests/catalogs/partner_fixture.h"
#include "tests/support/scripted_port.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace velmora;
namespace fs = std::filesystem;
using test::Rows;

namespace {

QStringList itemsOf(const QListWidget* list) {
    QStringList items;
    // Item texts in list order, for comparing against a template's lines.
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

QStringList linesOf(const std::vector<std::string>& lines) {
    QStringList list;
    // Converts the template lines so they can be compared with the list's items in a single
    // QCOMPARE.
    for (const std::string& line : lines) list << QString::fromStdString(line);
    return list;
}

}  // namespace

// Each test builds its own Window on demoCompany_, which initTestCase makes once.
class PartnerTabsTest : public QObject {
    Q_OBJECT

    test::TempFolder templates_;
    fs::path demoCompany_;

    struct Window : test::DemoWindow {
        using DemoWindow::DemoWindow;

        ArticleLoaderTab* tab(const char* name) {
            auto* found = window.findChild<ArticleLoaderTab*>(name);
            // A missing tab ends the run, so tests can use the pointer directly.
            if (!found) qFatal("no tab %s", name);
            return found;
        }
        // Returns the rows as strings, so results compare against Rows literals.
        Rows query(const std::string& sql) { return test::queryRows(dm.fdConexion, sql); }
    };

    // Object names and captions of a tab's run buttons, in the order they are shown.
    static QStringList buttonsOf(const ArticleLoaderTab* tab) {
        QStringList names;
        // Download buttons come first in their own order, then the load button, each as
        // "objectName=caption".
        for (const QPushButton* b : tab->downloadButtons) names << b->objectName() + "=" + b->text();
        names << tab->loadButton->objectName() + "=" + tab->loadButton->text();
        return names;
    }

private slots:
    void initTestCase() {
        demoCompany_ = test::makeDemoCompany(templates_);
    }

    void controlsOfTheThreeTabs() {
        Window w(demoCompany_);
        const struct {
            const char *tab, *path, *browse, *list, *header, *log;
            const LoadTemplate* lines;
            QStringList buttons;
        } tabs[] = {
            {"CargarClientes", "edRutaCliente", "btnExaminaCli", "ltClientes", "cheEncabezadoClientes", "mLogClientes",
             &partners::kClientTemplate,
             {"btnDescargaCli=Descargar Cliente", "btnActualizarCliente=Actualizar Cliente",
              "btnCargaCliente=Cargar Clientes"}},
            {"TabSheet1", "edRutaProveedor", "btnExaminaProv", "ListBox14", "cheEncabezadoProveedor", "mLogProveedor",
             &partners::kSupplierTemplate, {"btnProveedor=Cargar Proveedor"}},
            {"tabRFCLCO", "edRutaLCO", "btnExaminarRFCLCO", "ListBox17", "cheEncabezadoLCO", "mLogLCO",
             &partners::kRfcLcoTemplate, {"btnDescargarLCO=Descargar LCO", "btnCargarLCO=Cargar LCO"}},
        };
        for (const auto& t : tabs) {
            ArticleLoaderTab* tab = w.tab(t.tab);
            QCOMPARE(tab->pathField->objectName(), QString(t.path));
            QCOMPARE(tab->browseButton->objectName(), QString(t.browse));
            QCOMPARE(tab->browseButton->text(), QString("Examinar"));
            QCOMPARE(tab->headerBox->objectName(), QString(t.header));
            QCOMPARE(tab->headerBox->text(), QString("El archivo tiene encabezados"));
            // The list shows the template's lines one for one, in the same order.
            QCOMPARE(itemsOf(tab->findChild<QListWidget*>(t.list)), linesOf(t.lines->lines));
            QCOMPARE(tab->logBox->objectName(), QString(t.log));
            QCOMPARE(buttonsOf(tab), t.buttons);
        }
        const QStringList supplierLines = itemsOf(w.tab("TabSheet1")->findChild<QListWidget*>("ListBox14"));
        // The supplier template ends with an empty line, which the list shows as its last item.
        QCOMPARE(supplierLines.last(), QString(""));
        QVERIFY(supplierLines.contains("[AG ]ESTATUS (*)"));
        ArticleLoaderTab* lco = w.tab("tabRFCLCO");
        QCOMPARE(lco->findChild<QLabel*>("lTituloLCO")->text(), QString("Lista de contribuyentes obligados"));
        QCOMPARE(lco->findChild<QLabel*>("lObligatorioLCO")->text(), QString("(*) Obligatorio"));
    }

    void buttonsRunTheirLoads() {
        Window w(demoCompany_);
        ArticleLoaderTab* clients = w.tab("CargarClientes");
        clients->pathField->setText(QString::fromStdString(test::writeWorkbook(
            w.folder / "clientes.xlsx",
            {test::clientRow({{"A", "C0002"}, {"C", "ABARROTES DOÑA LUPITA"}, {"G", "321"}})})));
        QTest::mouseClick(clients->loadButton, Qt::LeftButton);
        QCOMPARE(clients->logBox->toPlainText(),
                 QString("IGNORADO\tABARROTES DOÑA LUPITA\tLINEA: 1\tCLAVE PRINCIPAL EXISTE\nTERMINADO"));
        QTest::mouseClick(clients->downloadButtons[1], Qt::LeftButton);  // "Actualizar Cliente"
        // "Actualizar Cliente" reads the same file and logs only "TERMINADO".
        QCOMPARE(clients->logBox->toPlainText(), QString("TERMINADO"));
        // Client 502 now has limit 321. The CAST to INTEGER makes the text "321" whatever the
        // column's scale.
        QCOMPARE(w.query("SELECT CAST(LIMITE_CREDITO AS INTEGER) FROM CLIENTES WHERE CLIENTE_ID = 502"),
                 (Rows{{"321"}}));
        QCOMPARE(w.port.messages.back().text, std::string(partners::kPartnerFinishedText));

        ArticleLoaderTab* lco = w.tab("tabRFCLCO");
        w.port.saveFiles["Guardar archivo como..."] = (w.folder / "lco.xlsx").string();
        QTest::mouseClick(lco->downloadButtons[0], Qt::LeftButton);
        // The downloaded LCO list has four rows.
        QCOMPARE(test::readWorkbook(w.folder / "lco.xlsx").size(), std::size_t{4});
        lco->pathField->setText(QString::fromStdString((w.folder / "lco.xlsx").string()));
        lco->headerBox->setChecked(true);
        QTest::mouseClick(lco->loadButton, Qt::LeftButton);
        // Loading that download back with its header box checked writes four log lines.
        QCOMPARE(lco->logBox->toPlainText().split('\n').size(), 4);
    }
};

QTEST_MAIN(PartnerTabsTest)
#include "partner_tabs_test.moc"
