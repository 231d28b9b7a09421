// The inventory entry and exit windows and the purchase and sales document windows, created with the main window and driven on Qt's
// offscreen platform against a copy of the demo company, with the scripted port in place
// of message boxes.
#include "app/documents/commercial_windows.h"
#include "app/documents/inventory_windows.h"
#include "app/tabs/tab_parts.h"
#include "tests/app/app_fixture.h"
#include "tests/support/company_fixture.h"
#include "tests/support/scripted_port.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
namespace fs = std::filesystem;
using test::Rows;
using test::Shown;

// Runs each private slot as one Qt test case against the shared demo company, opening a fresh main
// window per test so the document windows start from their initial state.
class DocumentWindowsTest : public QObject {
    Q_OBJECT

    test::TempFolder templates_;
    // Set once in initTestCase, before any test slot runs; every test builds its own Window from
    // this path.
    fs::path demoCompany_;

    // Adds three lookups to the demo window fixture: a named child widget, a single database
    // value, and a scratch workbook in the fixture's folder.
    struct Window : test::DemoWindow {
        using DemoWindow::DemoWindow;

        // qFatal stops the whole test run rather than failing one check, because every later step
        // would otherwise dereference a null widget.
        template <typename T>
        T* child(const char* name) {
            auto* found = window.findChild<T*>(name);
            if (!found) qFatal("no window %s", name);
            return found;
        }
        // Returns the first column of the first row, or "<sin filas>" when the query finds
        // nothing, so a missing document shows up as an unequal string in QCOMPARE instead of an
        // out-of-range exception from at().
        std::string value(const std::string& sql) {
            Rows rows = test::queryRows(dm.fdConexion, sql);
            return rows.empty() ? "<sin filas>" : rows.at(0).at(0);
        }
        // Every call writes to the same "libro.xlsx", so each new workbook replaces the previous
        // one; the returned string is the path that goes into the window's path box.
        std::string workbook(const Rows& rows) { return test::writeWorkbook(folder / "libro.xlsx", rows); }
    };

    // Selecting by visible text fails the check when the text is absent; QVERIFY returns only from
    // this helper, so the calling test keeps running.
    static void choose(QComboBox* combo, const QString& name) {
        const int index = combo->findText(name);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which normally comes only from user
        // interaction, so it is emitted by hand to run the window's handlers as a real choice
        // would.
        emit combo->activated(index);
    }

private slots:
    void initTestCase() {
        // Built once into the temporary templates folder; the windows then run against it.
        demoCompany_ = test::makeDemoCompany(templates_);
    }

    // Checks that the main window creates the four document windows, with their titles, captions
    // and labels, and leaves every import and export button enabled.
    void documentButtonsOpenTheInventoryWindows() {
        Window w(demoCompany_);
        QStringList enabled, disabled;
        for (QToolButton* b : w.window.findChildren<QToolButton*>())
            if (b->text().startsWith("Importar") || b->text().startsWith("Exportar"))
                (b->isEnabled() ? enabled : disabled) << b->text();
        // Sorting makes the comparison independent of the order in which the buttons were created.
        enabled.sort();
        QCOMPARE(enabled, (QStringList{"Exportar Punto de venta", "Exportar documento Ventas",
                                       "Exportar lista  de documentos de ventas", "Importar Entrada",
                                       "Importar Salida", "Importar documento de compras",
                                       "Importar documento de ventas", "Importar lista de documento de ventas"}));
        QCOMPARE(disabled.size(), 0);
        auto* entry = w.child<TfrmDoctosEntradaInv>("TfrmDoctosEntradaInv");
        auto* exit = w.child<TfrmDoctosSalidaInv>("TfrmDoctosSalidaInv");
        QCOMPARE(entry->windowTitle(), QString("Entrada de inventario"));
        QCOMPARE(w.child<TfrmDoctosCompra>("TfrmDoctosCompra")->windowTitle(), QString("Documento de compras"));
        QCOMPARE(w.child<TfrmDoctosVentas>("TfrmDoctosVentas")->windowTitle(), QString("Documento de ventas"));
        QCOMPARE(exit->windowTitle(), QString("Salida de inventario"));
        QCOMPARE(entry->btnCargarArticulo->text(), QString("Cargar "));
        QCOMPARE(exit->btnCargarArticulo->text(), QString("Cargar"));
        QCOMPARE(entry->cheEncabezado->text(), QString("Contiene encabezados"));
        QCOMPARE(entry->btnExaminar->text(), QString("Examinar"));
        // Equal minimum and maximum sizes mean the entry window cannot be resized.
        QVERIFY(entry->minimumSize() == entry->maximumSize());
        QStringList texts;
        for (QLabel* l : entry->findChildren<QLabel*>()) texts << l->text();
        for (const char* t : {"Ruta del archivo de Excel", "Conceptos de Entrada.", "Folio", "Seleccione almácen.",
                              "Fecha", "Log", "Notas:", "Solo se manejan juegos tipos almacenables"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        texts.clear();
        for (QLabel* l : exit->findChildren<QLabel*>()) texts << l->text();
        QVERIFY(texts.contains("Conceptos de Salida."));
        QVERIFY(texts.contains(QString::fromUtf8("Almacén Destino")));
        // This note belongs to the entry window; the exit window must not show it.
        QVERIFY(!texts.contains("Solo se manejan juegos tipos almacenables"));
    }

    // "Columnas…" beside the header box shows where the captions put each column; what is
    // chosen there goes with the window's import of that workbook.
    void entryTakesTheColumnsChosenBesideTheHeaderBox() {
        Window w(demoCompany_);
        auto* entry = w.child<TfrmDoctosEntradaInv>("TfrmDoctosEntradaInv");
        entry->show();
        choose(entry->dbConcepto, "Compra");
        choose(entry->dbAlmacen, QString::fromUtf8("Almacén Guadalajara"));
        entry->edFolio->setText("COL1");
        entry->edRuta->setText(QString::fromStdString(
            w.workbook({{"Cantidad", "Nombre corto", "Notas", "Costo", "Aduana"}, {"4", "Cloro 950 ml", "x", "3", "no"}})));
        entry->cheEncabezado->setChecked(true);
        // The label beside the header box must exist before its button is used.
        QVERIFY(entry->findChild<QLabel*>("lColumnasPorEncabezado"));
        std::vector<QString> found;
        // Stands in for the dialog: it records each column list's initial choice, then moves
        // ARTICULO to column B and clears ADUANA, returning true as if accepted.
        entry->columns->showColumns = [&](ColumnsDialog& d) {
            for (std::size_t i = 0; i < d.columnCount(); ++i) found.push_back(d.list(i)->currentData().toString());
            d.list(1)->setCurrentIndex(d.list(1)->findData("B"));  // ARTICULO: "Nombre corto"
            d.list(7)->setCurrentIndex(0);                         // ADUANA: "(sin columna)"
            return true;
        };
        entry->btnColumnas->click();
        // CLAVE, ARTICULO, UNIDADES, COSTO, TIPO SEGUIMIENTO, PEDIMENTO, FECHA, ADUANA
        QCOMPARE(found, (std::vector<QString>{"", "", "A", "D", "", "", "", "E"}));
        QTest::mouseClick(entry->btnCargarArticulo, Qt::LeftButton);
        // After the dialog, C ("Notas") and E ("Aduana") are unmapped, so each is logged as
        // unused. The header row is skipped, which leaves one item line.
        QCOMPARE(entry->mLog->toPlainText(),
                 QString("COLUMNAS: ARTICULO=B, UNIDADES=A, COSTO=D\nCOLUMNA SIN USAR: Notas (C)\n"
                         "COLUMNA SIN USAR: Aduana (E)\nTERMINADO"));
        // The saved folio is zero-padded after its prefix, so it is matched by prefix; the 4 units
        // come from the single data row.
        QCOMPARE(w.value("SELECT CAST(SUM(d.UNIDADES) AS INTEGER) FROM DOCTOS_IN_DET d "
                         "JOIN DOCTOS_IN i ON i.DOCTO_IN_ID = d.DOCTO_IN_ID WHERE i.FOLIO STARTING WITH 'COL'"),
                 std::string("4"));
    }

    void entryRunsFromItsControlsAndKeepsItsLog() {
        Window w(demoCompany_);
        auto* entry = w.child<TfrmDoctosEntradaInv>("TfrmDoctosEntradaInv");
        entry->show();
        // The progress bar stays hidden until a run starts.
        QVERIFY(!entry->pProgreso->isVisible());
        QCOMPARE(entry->dbConcepto->count(), 4);
        // Four concepts are loaded, but none is preselected.
        QCOMPARE(entry->dbConcepto->currentIndex(), -1);
        QCOMPARE(entry->dFecha->date(), QDate::currentDate());

        // "Escribe un Folio" for an empty folio.
        QTest::mouseClick(entry->btnCargarArticulo, Qt::LeftButton);
        // Each Shown holds the text, title and icon that the scripted port recorded instead of a
        // message box.
        QCOMPARE(w.port.messages, (std::vector<Shown>{{"Escribe un Folio", "Quorva", Icon::Information}}));

        choose(entry->dbConcepto, "Compra");
        choose(entry->dbAlmacen, QString::fromUtf8("Almacén Guadalajara"));
        // Typed as lowercase "fac5"; the box turns it into "FAC5".
        QTest::keyClicks(entry->edFolio, "fac5");
        QCOMPARE(entry->edFolio->text(), QString("FAC5"));
        // No header row, so line numbers start at 1: row 1 loads 2 units at cost 3, and row 2,
        // "Nada", is skipped because no such item exists.
        entry->edRuta->setText(QString::fromStdString(w.workbook({{"", "Cloro 950 ml", "2", "3"}, {"", "Nada", "1"}})));
        entry->dFecha->setDate(QDate(2025, 3, 15));
        // Clearing the port makes the next comparison see only this run's messages.
        w.port.messages.clear();
        QTest::mouseClick(entry->btnCargarArticulo, Qt::LeftButton);
        QCOMPARE(w.port.messages, (std::vector<Shown>{{"Generado correctamente", "", Icon::Information}}));
        // The folio "FAC5" is saved as "FAC000005": prefix plus zero-padded number, nine
        // characters in all. The row holds the chosen warehouse and concept IDs and the date set
        // above.
        QCOMPARE(w.value("SELECT ALMACEN_ID || ' ' || CONCEPTO_IN_ID || ' ' || FECHA FROM DOCTOS_IN "
                         "WHERE FOLIO = 'FAC000005'"),
                 std::string("20 25 2025-03-15"));
        // The reset: date today, progress hidden; folio, choices and log kept.
        QCOMPARE(entry->dFecha->date(), QDate::currentDate());
        QVERIFY(!entry->pProgreso->isVisible());
        QCOMPARE(entry->edFolio->text(), QString("FAC5"));
        QCOMPARE(entry->dbConcepto->currentText(), QString("Compra"));
        QCOMPARE(entry->mLog->toPlainText(), QString("IGNORADO\tNada\tLINEA: 2\tEL ARTICULO NO EXISTE\nTERMINADO"));
    }

    void exitDestinationFollowsTheConceptAndTheCloseUpsWarn() {
        Window w(demoCompany_);
        auto* exit = w.child<TfrmDoctosSalidaInv>("TfrmDoctosSalidaInv");
        exit->show();
        // The destination stays disabled until a transfer concept is chosen.
        QVERIFY(!exit->dbDestino->isEnabled());
        choose(exit->dbConcepto, "Traspaso entre almacenes");
        QVERIFY(exit->dbDestino->isEnabled());
        // The destination list offers the same warehouses as the origin list.
        QCOMPARE(exit->dbDestino->count(), exit->dbAlmacen->count());
        choose(exit->dbAlmacen, QString::fromUtf8("Almacén general"));
        choose(exit->dbDestino, QString::fromUtf8("Almacén general"));
        choose(exit->dbAlmacen, QString::fromUtf8("Almacén general"));
        // Picking a destination equal to the origin gives the first warning. Picking the origin
        // again, now equal to the destination, gives the second.
        QCOMPARE(w.port.messages,
                 (std::vector<Shown>{{"Escoja un almacén distinto al Origen.", "Quorva", Icon::Warning},
                                     {"Escoja un almacén distinto al destino.", "Quorva", Icon::Warning}}));
        // Any concept other than the transfer disables the destination again.
        choose(exit->dbConcepto, "Merma");
        QVERIFY(!exit->dbDestino->isEnabled());

        // A run that fails keeps its lines and adds its ERROR line; the folio is cleared.
        choose(exit->dbConcepto, "Traspaso entre almacenes");
        choose(exit->dbDestino, QString::fromUtf8("Almacén Guadalajara"));
        exit->edFolio->setText("T1");
        exit->edRuta->setText(QString::fromStdString(
            w.workbook({{"", "Nada", "1", "1"}, {"", "Refresco de cola 2 L", "1", "x"}})));
        w.port.messages.clear();
        QTest::mouseClick(exit->btnCargarArticulo, Qt::LeftButton);
        // Only the error box is shown; its text is not compared.
        QCOMPARE(w.port.messages.size(), std::size_t{1});
        QCOMPARE(exit->mLog->toPlainText(),
                 QString("IGNORADO\tNada\tLINEA: 1\tEL ARTICULO NO EXISTE\nERROR\tLINEA: 2\tError:\"x\" no es un "
                         "valor numérico válido"));
        // Unlike the purchase window, the exit window clears its folio even after a failure.
        QVERIFY(exit->edFolio->text().isEmpty());

        // A completed run clears the log.
        exit->edFolio->setText("T1");
        exit->edRuta->setText(QString::fromStdString(w.workbook({{"", "Refresco de cola 2 L", "1", "3"}})));
        QTest::mouseClick(exit->btnCargarArticulo, Qt::LeftButton);
        // "T1" becomes "T00000001", and the transfer row keeps the chosen destination's ID.
        QCOMPARE(w.value("SELECT ALMACEN_DESTINO_ID FROM DOCTOS_IN WHERE FOLIO = 'T00000001'"), std::string("20"));
        QVERIFY(exit->mLog->toPlainText().isEmpty());
        QVERIFY(exit->edFolio->text().isEmpty());
    }

    // Right after showing, the delivery date is disabled and the delivery-note box enabled
    // ("Orden de compra" is chosen without the change handling); choosing a type sets them.
    void purchaseWindowFollowsItsTypeAndResetsOnlyAfterSuccess() {
        Window w(demoCompany_);
        auto* p = w.child<TfrmDoctosCompra>("TfrmDoctosCompra");
        p->show();
        // Modal with a fixed size, unlike the sales window.
        QVERIFY(p->isModal());
        QVERIFY(p->minimumSize() == p->maximumSize());
        QCOMPARE(p->cboTipo->currentText(), QString("Orden de compra"));
        QVERIFY(!p->dFechaEntrega->isEnabled());
        QVERIFY(p->edFolioRemFac->isEnabled());
        QVERIFY(p->btnImportar->isEnabled());
        QVERIFY(p->btnExaminar->isEnabled());
        QVERIFY(!p->progreso->isVisible());
        QCOMPARE(p->cobTipoDscto->currentText(), QString("Porcentaje"));
        QCOMPARE(p->edDscto->text(), QString("0"));
        QCOMPARE(p->dbMoneda->currentText(), QString("Peso mexicano"));
        // No supplier is preselected, though five are loaded.
        QCOMPARE(p->dbProveedores->currentIndex(), -1);
        QCOMPARE(p->dbProveedores->count(), 5);
        // Nine characters is also the length of a saved folio, such as "C00000005".
        for (QLineEdit* box : {p->edFolio, p->edFolioRemFac, p->edDscto}) QCOMPARE(box->maxLength(), 9);
        QStringList texts;
        for (QLabel* l : p->findChildren<QLabel*>()) texts << l->text();
        for (const char* t : {"&Proveedor", "&Almacen", "&Fecha del documento", "F&olio del documento",
                              "Tipo de documento", "&Fecha de Entrega", "&Remision/Factura", "&Moneda", "Dscto Extra",
                              "Tipo de dscto.", "Archivo de importación:",
                              "|Clave|Artículo|Cantidad|Costo|Dscto 1|Dscto 2|Dscto 3|"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);

        // "Recepcion de mercacia" leaves both boxes as they were right after showing.
        choose(p->cboTipo, "Recepcion de mercacia");
        QVERIFY(!p->dFechaEntrega->isEnabled());
        QVERIFY(p->edFolioRemFac->isEnabled());
        // Through its change handling, "Orden de compra" enables the delivery date and disables
        // the delivery-note box, the reverse of the state right after showing.
        choose(p->cboTipo, "Orden de compra");
        QVERIFY(p->dFechaEntrega->isEnabled());
        QVERIFY(!p->edFolioRemFac->isEnabled());
        choose(p->cboTipo, "Compra");
        QVERIFY(p->edFolioRemFac->isEnabled());

        // The failing run below depends on these choices being kept after the reset.
        choose(p->dbProveedores, QString::fromUtf8("QUÍMICOS Y LIMPIEZA REGIOMONTANA, S.A. DE C.V."));
        choose(p->dbAlmacenes, QString::fromUtf8("Almacén Guadalajara"));
        p->edFolio->setText("c5");
        p->edFolioRemFac->setText("F-5");
        p->edRuta->setText(QString::fromStdString(w.workbook({{"", "Cloro 950 ml", "2", "10"}, {"", "Nada", "1"}})));
        // Row 2, "Nada", does not exist; it is skipped and the import still completes.
        QTest::mouseClick(p->btnImportar, Qt::LeftButton);
        // A successful purchase import shows no message box, unlike the entry and sales windows.
        QVERIFY(w.port.messages.empty());
        // Document type "C" is stored for "Compra", with the delivery-note folio "F-5" and the
        // warehouse ID.
        QCOMPARE(w.value("SELECT TIPO_DOCTO || ' ' || FOLIO_PROV || ' ' || ALMACEN_ID FROM DOCTOS_CM "
                         "WHERE FOLIO = 'C00000005'"),
                 std::string("C F-5 20"));
        // The reset: boxes cleared, "Orden de compra" without its change handling, supplier
        // and warehouse kept, the log cleared.
        QVERIFY(p->edFolio->text().isEmpty());
        QVERIFY(p->edFolioRemFac->text().isEmpty());
        QVERIFY(p->edRuta->text().isEmpty());
        QCOMPARE(p->cboTipo->currentText(), QString("Orden de compra"));
        QVERIFY(p->edFolioRemFac->isEnabled());
        QCOMPARE(p->dbAlmacenes->currentText(), QString::fromUtf8("Almacén Guadalajara"));
        QCOMPARE(p->dbProveedores->currentText(), QString::fromUtf8("QUÍMICOS Y LIMPIEZA REGIOMONTANA, S.A. DE C.V."));
        QVERIFY(p->mLog->toPlainText().isEmpty());
        QVERIFY(!p->progreso->isVisible());

        // A failure keeps the window as it was, with its ERROR line.
        p->edFolio->setText("c6");
        p->edRuta->setText(QString::fromStdString(w.workbook({{"", "Cloro 950 ml", "x"}})));
        QTest::mouseClick(p->btnImportar, Qt::LeftButton);
        QCOMPARE(w.port.messages.size(), std::size_t{1});
        // The folio is kept exactly as typed: the purchase box does not uppercase it, and a
        // failure does not reset it.
        QCOMPARE(p->edFolio->text(), QString("c6"));
        QCOMPARE(p->mLog->toPlainText(), QString::fromUtf8("ERROR\tLINEA: 1\tError:\"x\" no es un valor numérico válido"));
    }

    void salesWindowFollowsItsTypeAndResetsAfterSuccess() {
        Window w(demoCompany_);
        auto* v = w.child<TfrmDoctosVentas>("TfrmDoctosVentas");
        v->show();
        QVERIFY(v->isModal());
        // Unlike the purchase window, the sales window can be resized.
        QVERIFY(v->minimumSize() != v->maximumSize());
        // The first of the ten customers is preselected.
        QCOMPARE(v->dbClientes->currentText(), QString::fromUtf8("ABARROTES DOÑA LUPITA"));
        QCOMPARE(v->dbClientes->count(), 10);
        QCOMPARE(v->cboTipo->currentText(), QString("Pedido"));
        QCOMPARE(v->cobTipoDscto->currentText(), QString("Porcentaje"));
        QVERIFY(v->edFolioOC->isEnabled());
        QVERIFY(v->btnImportar->isEnabled());
        for (QLineEdit* box : {v->edFolio, v->edFolioOC, v->edDscto}) QCOMPARE(box->maxLength(), 9);

        v->edFolioOC->setText("OC-1");
        v->dFechaEntrega->setDate(QDate(2025, 1, 1));
        // Choosing "Cotización" disables the order box, clears the "OC-1" typed there and moves
        // the delivery date back to today.
        choose(v->cboTipo, QString::fromUtf8("Cotización"));
        QVERIFY(!v->edFolioOC->isEnabled());
        QVERIFY(v->edFolioOC->text().isEmpty());
        QCOMPARE(v->dFechaEntrega->date(), QDate::currentDate());
        choose(v->cboTipo, "Pedido");
        QVERIFY(v->edFolioOC->isEnabled());

        v->edFolio->setText("v5");
        v->edFolioOC->setText("OC-5");
        v->edDscto->setText("5");
        // Index 1 is "Importe", which is stored as TIPO_DSCTO "I" with the amount 5.
        v->cobTipoDscto->setCurrentIndex(1);
        v->edRuta->setText(QString::fromStdString(w.workbook({{"", "Cloro 950 ml", "2", "10"}})));
        QTest::mouseClick(v->btnImportar, Qt::LeftButton);
        QCOMPARE(w.port.messages, (std::vector<Shown>{{"Terminado", "Quorva", Icon::Information}}));
        QCOMPARE(w.value("SELECT ORDEN_COMPRA || ' ' || TIPO_DSCTO || ' ' || CAST(DSCTO_IMPORTE AS INTEGER) FROM "
                         "DOCTOS_VE WHERE FOLIO = 'V00000005'"),
                 std::string("OC-5 I 5"));
        QVERIFY(v->edFolio->text().isEmpty());
        QVERIFY(v->edFolioOC->text().isEmpty());
        // After success the discount box goes back to "0" and the folio boxes are cleared, but the
        // discount type is kept.
        QCOMPARE(v->edDscto->text(), QString("0"));
        QCOMPARE(v->cobTipoDscto->currentText(), QString("Importe"));  // kept
        QVERIFY(v->mLog->toPlainText().isEmpty());
    }
};

// QTEST_MAIN creates the application object and runs each private slot in order; the .moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DocumentWindowsTest)
#include "document_windows_test.moc"
