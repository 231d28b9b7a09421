// The three export windows of "Documentos", created with the main window and driven on
// Qt's offscreen platform against a copy of the demo company: captions, controls, the
// defaults after showing and after an export.
#include "app/documents/export_windows.h"
#include "app/tabs/tab_parts.h"
#include "tests/app/app_fixture.h"
#include "tests/support/company_fixture.h"
#include "tests/support/scripted_port.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace velmora;
namespace fs = std::filesystem;
using test::Shown;

// Qt Test runs the private slots below in declaration order. initTestCase fills demoCompany_ once,
// and each test then builds its own Window from that path.
class ExportWindowsTest : public QObject {
    Q_OBJECT

    test::TempFolder templates_;
    // Set only by initTestCase from test::makeDemoCompany(templates_), then read by every test to
    // open its Window.
    fs::path demoCompany_;

    // Adds to test::DemoWindow, whose constructors it inherits, a typed lookup of the export
    // windows by object name and the path the save dialog will be answered with.
    struct Window : test::DemoWindow {
        using DemoWindow::DemoWindow;

        template <typename T>
        T* child(const char* name) {
            // findChild searches all descendants of the main window, so the export window only has
            // to be created with it, not shown.
            auto* found = window.findChild<T*>(name);
            // qFatal ends the whole test run instead of returning null, so callers can use the
            // pointer without checking it.
            if (!found) qFatal("no window %s", name);
            return found;
        }
        // Lives in the fixture's folder, so tests can check with fs::exists whether an export
        // actually wrote the file.
        fs::path target() const { return folder / "exportado.xlsx"; }
        // The scripted port answers a save dialog asked with this caption with target(). It must
        // be registered before the export button is clicked, or the export gets no path.
        void answerTarget() { port.saveFiles["Guardar archivo como..."] = target().string(); }
    };

    static QStringList items(RadioGroup* group) {
        QStringList texts;
        // Captions in item order 0..count-1, so the comparisons also check the order of the kinds.
        for (int i = 0; i < group->count(); ++i) texts << group->item(i)->text();
        return texts;
    }
    static QStringList labels(QWidget* window) {
        QStringList texts;
        // Containment is all the tests check, so the order findChildren returns does not matter.
        // Text keeps any '&' mnemonic markers, as the expected strings do.
        for (QLabel* l : window->findChildren<QLabel*>()) texts << l->text();
        return texts;
    }
    // Items in column-major order: the first item of the second column sits to the right
    // of the first item.
    static int columnsOf(RadioGroup* group) {
        // Counts the items whose top edge equals item 0's top. In column-major order these are
        // exactly the first items of each column. For six items in two columns, items 0 and 3
        // match and the result is 2. Geometry is only meaningful once the window is shown, which
        // is why each test calls show() first.
        int columns = 0;
        for (int i = 0; i < group->count(); ++i)
            if (group->item(i)->geometry().top() == group->item(0)->geometry().top()) ++columns;
        return columns;
    }

private slots:
    // Runs once before every test, so the demo company is built a single time for the whole class.
    void initTestCase() { demoCompany_ = test::makeDemoCompany(templates_); }

    void salesExportControlsAndDefaults() {
        Window w(demoCompany_);
        // The sales export window carries the object name of its form, "TfrmExportarVentas".
        auto* d = w.child<DocumentExportDialog>("TfrmExportarVentas");
        d->show();
        QCOMPARE(d->windowTitle(), QString("Exportar documento de ventas"));
        // Equal minimum and maximum sizes mean the window cannot be resized; the point-of-sale
        // window checks the opposite.
        QVERIFY(d->minimumSize() == d->maximumSize());
        QCOMPARE(items(d->rDocumento),
                 (QStringList{QString::fromUtf8("Cotización"), "Pedido", "Remisiones", "Factura",
                              QString::fromUtf8("Devolución de remisiones"), QString::fromUtf8("Devoluciónes de ventas")}));
        QCOMPARE(d->rDocumento->title(), QString("Tipo de documento"));
        QCOMPARE(columnsOf(d->rDocumento), 2);
        // Index 3 is "Factura", the kind preselected when the window is shown.
        QCOMPARE(d->rDocumento->itemIndex(), 3);
        QCOMPARE(d->cheInfo->text(), QString("Incluir |Folio|Fecha|Clave Cliente|Cliente|%Dscto Extra|"));
        QCOMPARE(d->cheInfo->toolTip(),
                 QString("Se agregara como fila numero 1 la informacion del encabezado del documento, Fecha, Folio, "
                         "Clave del cliente, Cliente, Dsto."));
        QVERIFY(d->cheComponentes);
        QCOMPARE(d->cheComponentes->text(), QString("Incluir los componentes del juego"));
        QCOMPARE(d->btnImportar->text(), QString("&Exportar"));
        QCOMPARE(d->edFolio->maxLength(), 9);
        const QStringList texts = labels(d);
        // "F&olio del documento" keeps its '&' because QLabel::text returns the raw caption,
        // mnemonic marker included.
        for (const char* t : {"F&olio del documento", "Archivo de exportación:",
                              "|Clave|Artículo|Cantidad|Precio|Dscto 1|Dscto 2|Dscto 3|"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        // The progress bar stays hidden while no export runs.
        QVERIFY(!d->pProgreso->isVisible());

        // An export: the folio and cheInfo reset after it, the kind and the components box kept.
        w.answerTarget();
        QTest::keyClicks(d->edFolio, "a1");
        // Typing "a1" yields "A1": the folio field uppercases keyboard input.
        QCOMPARE(d->edFolio->text(), QString("A1"));
        d->edFolio->setText("1");
        // Index 1 selects "Pedido", which differs from the default, so keeping it after the export
        // is a real check.
        d->rDocumento->setItemIndex(1);
        d->cheInfo->setChecked(true);
        d->cheComponentes->setChecked(true);
        QTest::mouseClick(d->btnImportar, Qt::LeftButton);
        // Exactly one message is recorded: the success notice with the "Quorva" caption and the
        // information icon.
        QCOMPARE(w.port.messages, (std::vector<Shown>{{"Exportado...", "Quorva", Icon::Information}}));
        QVERIFY(fs::exists(w.target()));
        // After an export the folio is cleared and cheInfo unchecked, while cheComponentes and the
        // document kind stay as chosen.
        QVERIFY(d->edFolio->text().isEmpty());
        QVERIFY(!d->cheInfo->isChecked());
        QVERIFY(d->cheComponentes->isChecked());
        QCOMPARE(d->rDocumento->itemIndex(), 1);
        QVERIFY(!d->pProgreso->isVisible());

        // Showing again resets the same controls.
        d->hide();
        // Dirty the two controls while hidden. Their reset after show() proves it is showing, not
        // only exporting, that clears them.
        d->edFolio->setText("9");
        d->cheInfo->setChecked(true);
        d->show();
        QVERIFY(d->edFolio->text().isEmpty());
        QVERIFY(!d->cheInfo->isChecked());
    }

    void pointOfSaleExportControls() {
        Window w(demoCompany_);
        // The same DocumentExportDialog class, created under another object name with its own
        // caption, kinds and layout.
        auto* d = w.child<DocumentExportDialog>("TfrmExportarPVenta");
        d->show();
        QCOMPARE(d->windowTitle(), QString("Exportar Punto de Venta"));
        // Unlike the sales window, this one can be resized.
        QVERIFY(d->minimumSize() != d->maximumSize());
        QCOMPARE(items(d->rDocumento), (QStringList{"Orden de venta", "Venta de mostrador",
                                                    QString::fromUtf8("Devolución de venta")}));
        // All three kinds sit on one row, so every item shares item 0's top and columnsOf gives 3.
        QCOMPARE(columnsOf(d->rDocumento), 3);
        // Index 1, "Venta de mostrador", is preselected here.
        QCOMPARE(d->rDocumento->itemIndex(), 1);
        QCOMPARE(d->cheInfo->text(), QString("Incluir"));
        // Checks both that the member pointer is null and that no child checkbox carries that
        // name, so the window has no components box at all.
        QVERIFY(!d->cheComponentes);
        QVERIFY(!d->findChild<QCheckBox*>("cheComponentes"));
        const QStringList texts = labels(d);
        for (const char* t : {"|Folio|Fecha|Clave Cliente|Cliente|%Dscto Extra|", "Archivo de exportación:",
                              "|Clave|Artículo|Cantidad|Precio|Precio con impuesto|% Dscto|"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);

        // A missing document: the warning and no file.
        w.answerTarget();
        // No document with folio "A2" exists for the preselected kind, so the export must stop
        // before writing anything.
        d->edFolio->setText("A2");
        QTest::mouseClick(d->btnImportar, Qt::LeftButton);
        QCOMPARE(w.port.messages,
                 (std::vector<Shown>{{"No existe registro con el folio y tipo de de documento seleccionado.", "Quorva",
                                      Icon::Warning}}));
        // The target stays absent: a missing folio produces the warning and no workbook.
        QVERIFY(!fs::exists(w.target()));
    }

    void salesListExportControlsAndDefaults() {
        Window w(demoCompany_);
        // A separate window class, which exports pending documents by period instead of by folio.
        auto* d = w.child<TfrmExportarVentasLista>("TfrmExportarVentasLista");
        d->show();
        QCOMPARE(d->windowTitle(), QString("Exportar Ventas Lista"));
        // Unlike the sales window, this group title carries a '&' mnemonic.
        QCOMPARE(d->rDocumento->title(), QString("&Tipo de documento"));
        QCOMPARE(items(d->rDocumento), (QStringList{QString::fromUtf8("Cotización"), "Pedido"}));
        QCOMPARE(columnsOf(d->rDocumento), 2);
        QCOMPARE(d->rDocumento->itemIndex(), 1);
        // Both ends of the period default to today when the window is shown.
        QCOMPARE(d->dFechaInicial->date(), QDate::currentDate());
        QCOMPARE(d->dFechaFinal->date(), QDate::currentDate());
        QCOMPARE(d->btnImportar->text(), QString("E&xportar"));
        const QStringList texts = labels(d);
        for (const char* t : {"&Periodo", "al", "Archivo de exportación:", "*Solo exporta documentos pendientes."})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);

        // The demo's pending order of 15/07/2025; the kind is kept, the dates stay as chosen.
        w.answerTarget();
        // The period 01/07/2025 to 31/07/2025 contains the demo's pending order, and the
        // preselected kind is "Pedido", so the export finds it.
        d->dFechaInicial->setDate(QDate(2025, 7, 1));
        d->dFechaFinal->setDate(QDate(2025, 7, 31));
        QTest::mouseClick(d->btnImportar, Qt::LeftButton);
        QCOMPARE(w.port.messages, (std::vector<Shown>{{"Exportado...", "Quorva", Icon::Information}}));
        QVERIFY(fs::exists(w.target()));
        // The chosen dates survive the export.
        QCOMPARE(d->dFechaInicial->date(), QDate(2025, 7, 1));
        // With "Cotización" selected, no pending quotation exists in July 2025, so the second
        // click warns. back() is used because messages accumulate across clicks.
        d->rDocumento->setItemIndex(0);
        QTest::mouseClick(d->btnImportar, Qt::LeftButton);
        QCOMPARE(w.port.messages.back(), (Shown{"No existe registro del periodo y tipo de documento seleccionado.",
                                                "Quorva", Icon::Warning}));
        d->hide();
        d->show();
        // After hiding and showing, the kind is still 0 but the dates return to today, the reverse
        // of what an export keeps.
        QCOMPARE(d->rDocumento->itemIndex(), 0);
        QCOMPARE(d->dFechaInicial->date(), QDate::currentDate());
    }
};

// QTEST_MAIN provides main(), which creates the application and runs the slots. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ExportWindowsTest)
#include "export_windows_test.moc"
