// The window "frmDoctosVentasLista" of "Documentos", created with the main window and
// driven on Qt's offscreen platform against a copy of the demo company: caption, controls,
// the defaults after showing and after a run.
#include "app/documents/sales_list_window.h"
#include "tests/app/app_fixture.h"
#include "tests/support/company_fixture.h"
#include "tests/support/scripted_port.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace velmora;
namespace fs = std::filesystem;

// One test builds a DemoWindow from the demo company copied once in initTestCase, finds the sales
// list window as its child and shows it. It checks the captions, combos, list boxes and labels,
// runs one import from a workbook written into the window's folder, and reads the result from the
// log, the port's messages and DOCTOS_VE. The two items overloads turn a combo's or a list's
// entries into text lists, so whole contents compare in one check.
class SalesListWindowTest : public QObject {
    Q_OBJECT

    test::TempFolder templates_;
    fs::path demoCompany_;

    static QStringList items(QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        return texts;
    }
    static QStringList items(QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }

private slots:
    void initTestCase() { demoCompany_ = test::makeDemoCompany(templates_); }

    void controlsAndDefaultsAfterShowingAndAfterARun() {
        test::DemoWindow w(demoCompany_);
        auto* d = w.window.findChild<TfrmDoctosVentasLista*>("TfrmDoctosVentasLista");
        QVERIFY(d);
        d->show();
        QCOMPARE(d->windowTitle(), QString("frmDoctosVentasLista"));
        // Differing minimum and maximum sizes mean the window can be resized.
        QVERIFY(d->minimumSize() != d->maximumSize());
        QCOMPARE(items(d->cboTipo), (QStringList{QString::fromUtf8("Cotización"), "Pedido"}));
        QCOMPARE(d->cboTipo->currentText(), QString("Pedido"));
        QCOMPARE(items(d->dbMoneda),
                 (QStringList{QString::fromUtf8("Dólar estadounidense"), "Euro", "Peso mexicano"}));
        QCOMPARE(d->dbMoneda->currentText(), QString("Peso mexicano"));
        QVERIFY(d->edRuta->text().isEmpty());
        // ListBox1 holds fourteen entries, from [A] to [N]; ListBox2 holds thirteen, and its
        // second entry is [B] with no text.
        QCOMPARE(d->ListBox1->count(), 14);
        QCOMPARE(d->ListBox1->item(0)->text(), QString("[A] 1 (*)"));
        QCOMPARE(d->ListBox1->item(13)->text(), QString::fromUtf8("[N] Nombre del Almacén (*)"));
        QCOMPARE(items(d->ListBox2).size(), 13);
        QCOMPARE(d->ListBox2->item(1)->text(), QString("[B] "));
        QCOMPARE(d->btnImportar->text(), QString("&Importar"));
        QCOMPARE(d->btnExaminar->text(), QString("Examinar"));
        QStringList texts;
        // Labels are collected from all children, so each expected text is found wherever it is
        // placed.
        for (QLabel* l : d->findChildren<QLabel*>()) texts << l->text();
        for (const char* t : {"Ruta del archivo de Excel", "Tipo de documento", "&Moneda", "Encabezaso del pedido",
                              "Detalle del pedido", "(*) Campos obligatorios.",
                              "*Si precio esta en blanco o en cero, se calculo contra politicas de descuento."})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        // The progress bar is hidden before the run and again after it.
        QVERIFY(!d->progreso->isVisible());

        // A run as quotations in euros: the log shows it, then the first currency by name,
        // "Pedido" and no path.
        const std::string book = test::writeWorkbook(
            w.folder / "lista.xlsx",
            {{"1", "L1", "05/08/2025", "", "ABARROTES DOÑA LUPITA", "", "", "", "", "P", "0", "", "", "Almacén general"},
             {"1.1", "", "", "", "Cloro 950 ml", "", "", "2", "20", "", "0", "", "", ""}});
        // The row numbered 1 is the header and the row numbered 1.1 is its detail line.
        d->edRuta->setText(QString::fromStdString(book));
        // Index 0 picks Cotización and index 1 picks Euro.
        d->cboTipo->setCurrentIndex(0);
        d->dbMoneda->setCurrentIndex(1);
        QTest::mouseClick(d->btnImportar, Qt::LeftButton);
        // The run raised no message box.
        QVERIFY(w.port.messages.empty());
        QCOMPARE(d->mLog->toPlainText(), QString("Insertado\tL00000001\tPedido insertado.\nTERMINADO"));
        // Stored as quotation "C" with the currency id expected for the choice.
        QCOMPARE(test::queryRows(w.dm.fdConexion, "SELECT TIPO_DOCTO, MONEDA_ID FROM DOCTOS_VE WHERE FOLIO = 'L00000001'"),
                 (test::Rows{{"C", "3"}}));
        // After a run the currency falls back to the first in the list, not to the local one; the
        // type returns to Pedido and the path is emptied.
        QCOMPARE(d->dbMoneda->currentText(), QString::fromUtf8("Dólar estadounidense"));
        QCOMPARE(d->cboTipo->currentText(), QString("Pedido"));
        QVERIFY(d->edRuta->text().isEmpty());
        QVERIFY(!d->progreso->isVisible());

        // Showing again: the local currency.
        d->hide();
        d->show();
        // Showing again restores the local currency but keeps the previous log.
        QCOMPARE(d->dbMoneda->currentText(), QString("Peso mexicano"));
        QCOMPARE(d->mLog->toPlainText(), QString("Insertado\tL00000001\tPedido insertado.\nTERMINADO"));
    }
};

QTEST_MAIN(SalesListWindowTest)
#include "sales_list_window_test.moc"
