// The tab "Imagenes" in the main window on Qt's offscreen platform, against a copy of
// the demo company, with the scripted port in place of message boxes and dialogs.
#include "app/tabs/images_tab.h"
#include "tests/app/app_fixture.h"
#include "tests/support/company_fixture.h"
#include "tests/support/scripted_port.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include <fstream>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// A small JPEG written by Qt, as a camera or an editor would leave it in the folder.
QByteArray jpegPicture(QColor colour) {
    // A 24×16 image filled with one colour keeps the JPEG tiny.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy, so tests compare files against these exact bytes rather than against the
    // colour. A download must reproduce the stored bytes unchanged.
    image.save(&buffer, "JPG");
    return bytes;
}

void write(const fs::path& file, const QByteArray& bytes) {
    // Binary mode writes the bytes exactly, with no newline translation.
    std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
}

QByteArray read(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    // If the file is missing, open fails and readAll returns an empty array, so a comparison
    // against a picture fails instead of crashing.
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

}  // namespace

// Each test builds its own Window from demoCompany_, which initTestCase prepares once.
class ImagesTabTest : public QObject {
    Q_OBJECT

    test::TempFolder templates_;
    fs::path demoCompany_;

    // The constructor leaves the tab in the state it has right after being shown, so every test
    // starts from the same defaults.
    struct Window : test::DemoWindow {
        ImagesTab* tab = nullptr;

        explicit Window(const fs::path& demo) : DemoWindow(demo) {
            // The session user is set before the tab is first shown, so that showing already sees
            // it.
            context.session.user = "SYSDBA";
            tab = window.findChild<ImagesTab*>("tabImagenes");
            if (!tab) qFatal("no tab Imagenes");
            // Calls the show handler directly instead of switching tabs in the main window.
            tab->tabImagenesShow();
        }
        // Runs the statement in its own transaction and commits it at once, so the change is
        // persisted before the tab next reads the database.
        void execute(const std::string& sql) {
            db::Transaction tr(dm.fdConexion);
            tr.start();
            db::executeImmediate(tr, sql);
            tr.commit();
        }
    };

private slots:
    void initTestCase() {
        demoCompany_ = test::makeDemoCompany(templates_);
    }

    void controlsAfterShowingTheTab() {
        Window w(demoCompany_);
        ImagesTab* tab = w.tab;
        // Dirty the path and the filter, then show again: the assertions below prove that showing
        // resets them to an empty path and item 0.
        tab->edRutaImagenes->setText("/algo");
        tab->rgListaArticulosImagenes->setItemIndex(2);
        tab->tabImagenesShow();
        QCOMPARE(tab->edRutaImagenes->text(), QString());
        QCOMPARE(tab->btnExaminarImagenes->text(), QString("Examinar"));
        QCOMPARE(tab->rgListaArticulosImagenes->title(), QString("Filtro de arículos"));
        QCOMPARE(tab->rgListaArticulosImagenes->itemIndex(), 0);
        QStringList items;
        for (int i = 0; i < tab->rgListaArticulosImagenes->count(); ++i)
            items << tab->rgListaArticulosImagenes->item(i)->text();
        QCOMPARE(items, (QStringList{"Todos los artículos", "Fecha de creación", "Línea de artículos",
                                     "Clasificador de artículos", "Valor del clasificador"}));
        // Three image roles exist, and "Catálogo impreso" is the one preselected.
        QCOMPARE(tab->dbRolImagen->count(), 3);
        QCOMPARE(tab->dbRolImagen->currentText(), QString("Catálogo impreso"));
        QCOMPARE(tab->dbRolClave->currentText(), QString("Caja"));
        QCOMPARE(tab->dbcLineaArticulo->count(), 8);
        QCOMPARE(tab->dbClasificador->currentText(), QString("Etiquetador de artículos"));
        QCOMPARE(tab->dbcValorClasificador->currentText(), QString("Oferta"));
        QCOMPARE(tab->dhFechaHoraCreacion->displayFormat(), QString("dd/MM/yyyy HH:mm:ss"));
        // Milliseconds are zero, matching the display format, which shows no fraction of a second.
        QCOMPARE(tab->dhFechaHoraCreacion->dateTime().time().msec(), 0);
        for (QWidget* filter : std::initializer_list<QWidget*>{tab->dhFechaHoraCreacion, tab->dbcLineaArticulo,
                                                               tab->dbClasificador, tab->dbcValorClasificador})
            QVERIFY(!filter->isEnabled());
        // Load and download stay disabled until a listing has been shown (see
        // hiddenLinesStillLetTheButtonsWork).
        QVERIFY(!tab->btnCargarImagenes->isEnabled());
        QVERIFY(!tab->btnDescargarImagenes->isEnabled());
        QCOMPARE(tab->btnCargarListado->text(), QString("Mostrar listado"));
        QCOMPARE(tab->btnCargarImagenes->text(), QString("Cargar imagenes"));
        QCOMPARE(tab->btnDescargarImagenes->text(), QString("Descargar imagenes"));
        QCOMPARE(tab->cheIgnorarArticuloImg->text(),
                 QString("Ignorar si el artículo ya contiene imagen en el rol de imagen."));
        QVERIFY(!tab->cheIgnorarArticuloImg->isChecked());
        QVERIFY(tab->mLogImagen->isReadOnly());
        auto* model = tab->wdbArticulos->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("Clave"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("Artículo"));
        QCOMPARE(model->rowCount(), 0);
        // Widths are set in average character widths of the view's font, 20 for the key and 70 for
        // the article, so they scale with the font.
        const int character = tab->wdbArticulos->fontMetrics().averageCharWidth();
        QCOMPARE(tab->wdbArticulos->columnWidth(0), 20 * character);
        QCOMPARE(tab->wdbArticulos->columnWidth(1), 70 * character);
    }

    void filterItemsEnableTheirControls() {
        Window w(demoCompany_);
        ImagesTab* tab = w.tab;
        // One row per filter item; the columns are the creation date, the line, the classifier and
        // the classifier value. Item 3 enables only the classifier, and item 4 enables the
        // classifier and its value.
        const bool expected[5][4] = {
            {false, false, false, false}, {true, false, false, false}, {false, true, false, false},
            {false, false, true, false},  {false, false, true, true},
        };
        for (int item = 0; item < 5; ++item) {
            // click() goes through the radio button's signal, the same path a user's click takes,
            // rather than setting the index directly.
            tab->rgListaArticulosImagenes->item(item)->click();
            QCOMPARE(tab->rgListaArticulosImagenes->itemIndex(), item);
            QCOMPARE(tab->dhFechaHoraCreacion->isEnabled(), expected[item][0]);
            QCOMPARE(tab->dbcLineaArticulo->isEnabled(), expected[item][1]);
            QCOMPARE(tab->dbClasificador->isEnabled(), expected[item][2]);
            QCOMPARE(tab->dbcValorClasificador->isEnabled(), expected[item][3]);
        }
        // Leaving the classifier combo reads its values.
        tab->dbClasificador->setCurrentIndex(tab->dbClasificador->findText("Marca"));
        // Calls the handler directly, as leaving the combo would. It reloads the values of
        // "Marca", whose first value "Sierra Alta" becomes current.
        tab->dbClasificadorExit();
        QCOMPARE(tab->dbcValorClasificador->currentText(), QString("Sierra Alta"));
        tab->dbcValorClasificador->setCurrentIndex(tab->dbcValorClasificador->findText("Don Tomás"));
        // Item 4 is still selected from the loop, so the listing is filtered by "Marca" = "Don
        // Tomás" and returns two articles.
        tab->btnCargarListado->click();
        QCOMPARE(tab->wdbArticulos->model()->rowCount(), 2);
        QCOMPARE(tab->wdbArticulos->model()->index(0, 1).data().toString(), QString("Café de grano Uruapan 1 kg"));
    }

    void hiddenLinesStillLetTheButtonsWork() {
        Window w(demoCompany_);
        // Hides every article line, so the line filter has nothing to offer.
        w.execute("UPDATE LINEAS_ARTICULOS SET OCULTO = 'S'");
        w.tab->tabImagenesShow();
        // Only the line item is disabled; the classifier item stays usable.
        QVERIFY(!w.tab->rgListaArticulosImagenes->item(2)->isEnabled());
        QVERIFY(w.tab->rgListaArticulosImagenes->item(3)->isEnabled());
        QVERIFY(!w.tab->btnCargarImagenes->isEnabled());
        w.tab->btnCargarListado->click();
        QCOMPARE(w.tab->wdbArticulos->model()->rowCount(), 24);
        QVERIFY(w.tab->btnCargarImagenes->isEnabled());
        QVERIFY(w.tab->btnDescargarImagenes->isEnabled());
    }

    void browseWarnsWhenVirtualised() {
        Window w(demoCompany_);
        // Preset answer for the folder dialog. The virtualised branch must never consume it.
        w.port.folder = (w.folder / "fotos").string();
        w.context.virtualised = true;
        w.tab->btnExaminarImagenes->click();
        QCOMPARE(w.port.messages.size(), std::size_t{1});
        QCOMPARE(w.port.messages[0],
                 (test::Shown{"La importación de imagenes debe ser cargada desde una ejecucion de escritorio.",
                              "Quorva", Icon::Warning}));
        // No folder dialog was asked for and the path is left empty: the warning alone ends the
        // click.
        QVERIFY(w.port.folderDialogs.empty());
        QCOMPARE(w.tab->edRutaImagenes->text(), QString());

        w.context.virtualised = false;
        w.tab->btnExaminarImagenes->click();
        QCOMPARE(w.port.folderDialogs, std::vector<std::string>{"Selecciona una carpeta"});
        // port.folder is optional; here it holds the answer, which becomes the path.
        QCOMPARE(w.tab->edRutaImagenes->text(), QString::fromStdString(*w.port.folder));
    }

    void loadShowsTheCurrentRowsPictureAndDownloadWritesIt() {
        Window w(demoCompany_);
        ImagesTab* tab = w.tab;
        fs::create_directories(w.folder / "fotos");
        const QByteArray picture = jpegPicture(Qt::darkGreen);
        // The file is named after the key of the first article in the listing.
        write(w.folder / "fotos" / "BEB-010.jpg", picture);  // Agua mineral, the first row
        // The role pair is picked again after each reset, because showing and loading return the
        // combos to their defaults.
        tab->dbRolImagen->setCurrentIndex(tab->dbRolImagen->findText("Imagen principal"));
        tab->dbRolClave->setCurrentIndex(tab->dbRolClave->findText("Clave principal"));
        tab->btnCargarListado->click();
        // The listed article has no picture until the load runs.
        QVERIFY(tab->dbImagenArticulo->pixmap().isNull());
        tab->edRutaImagenes->setText(QString::fromStdString((w.folder / "fotos").string()));
        // A true answer accepts the confirmation the load asks before starting. The download at
        // the end needs its own answer.
        w.port.answers.push_back(true);
        tab->btnCargarImagenes->click();
        // The log has one line per inserted article, each a status and the key joined by a tab,
        // then "Terminado".
        QCOMPARE(tab->mLogImagen->toPlainText(), QString("Insertado\tBEB-010\nTerminado"));
        QCOMPARE(w.port.messages.back(), (test::Shown{"Importación terminada.", "", Icon::Information}));
        // The load resets the tab as showing it does.
        QCOMPARE(tab->edRutaImagenes->text(), QString());
        QVERIFY(!tab->btnCargarImagenes->isEnabled());
        // The load leaves no listing, so the buttons are disabled again.
        QCOMPARE(tab->wdbArticulos->model()->rowCount(), 0);

        tab->dbRolImagen->setCurrentIndex(tab->dbRolImagen->findText("Imagen principal"));
        tab->dbRolClave->setCurrentIndex(tab->dbRolClave->findText("Clave principal"));
        tab->btnCargarListado->click();
        // A fresh listing makes row 0 current, and the picture loaded for that article appears.
        QCOMPARE(tab->wdbArticulos->currentIndex().row(), 0);
        QVERIFY(!tab->dbImagenArticulo->pixmap().isNull());
        tab->wdbArticulos->setCurrentIndex(tab->wdbArticulos->model()->index(1, 0));
        // Row 1 has no picture, so moving the current row clears the image.
        QVERIFY(tab->dbImagenArticulo->pixmap().isNull());

        fs::create_directories(w.folder / "salida");
        tab->edRutaImagenes->setText(QString::fromStdString((w.folder / "salida").string()));
        w.port.answers.push_back(true);
        tab->btnDescargarImagenes->click();
        QCOMPARE(w.port.messages.back(), (test::Shown{"EXPORTACION TERMINADA", "", Icon::Information}));
        // The written file is byte for byte the JPEG that was loaded, so download stores the
        // database bytes unchanged.
        QCOMPARE(read(w.folder / "salida" / "BEB-010.jpg"), picture);
    }
};

QTEST_MAIN(ImagesTabTest)
#include "images_tab_test.moc"
