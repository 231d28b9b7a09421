// The loader tabs of the "Artículos" folder, driven through the main window on Qt's
// offscreen platform against a copy of the demo company, with the scripted port in place
// of message boxes and file dialogs.
#include "app/tabs/article_tabs.h"
#include "app/tabs/places_tab.h"
#include "app/tabs/tab_parts.h"
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/article_taxes.h"
#include "catalogs/articles/classifier_assignment.h"
#include "catalogs/articles/classifiers.h"
#include "catalogs/articles/kits.h"
#include "catalogs/articles/labels.h"
#include "catalogs/articles/sat_keys.h"
#include "data/platform.h"
#include "tests/app/app_fixture.h"
#include "tests/catalogs/article_load_fixture.h"
#include "tests/support/scripted_port.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace velmora;
namespace fs = std::filesystem;
using test::Rows;

namespace {

// Title under which download() files a target path in the scripted port's saveFiles map, so the
// save dialog with this title gets that path without a window being shown.
const char* kSaveTitle = "Guardar archivo como...";

// Reads every row's text in list order, so comparing the result with a QStringList checks both
// content and order; an empty list gives an empty QStringList.
QStringList itemsOf(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// Converts each template line with fromStdString, which reads UTF-8, so accented template lines
// compare equal to the text the list widgets show.
QStringList linesOf(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& line : lines) list << QString::fromStdString(line);
    return list;
}

// Splits the whole log on '\n' keeping empty parts, so an empty log gives one empty string and a
// trailing newline would add an empty last element; the expected lists therefore match the log
// exactly, line for line.
QStringList logLines(const ArticleLoaderTab* tab) { return tab->logBox->toPlainText().split('\n'); }

// Answers the next modal window once it runs its own event loop.
void whenModalOpens(std::function<void(QDialog&)> answer, int tries = 100) {
    // The zero-delay timer fires on a later pass of the event loop, which for a modal dialog is
    // the dialog's own exec loop; that is why callers arm this before the click that opens the
    // dialog, since the click does not return until the dialog closes.
    QTimer::singleShot(0, [answer, tries] {
        // Only a QDialog counts: any other modal widget, or none, falls through to another try,
        // and the answer callback is what closes the dialog.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) return answer(*dialog);
        // Each try schedules the next with one less; after the default 100 tries the chain stops
        // silently and the dialog is left for whatever closes it.
        if (tries > 0) whenModalOpens(answer, tries - 1);
    });
}

// Picks a warehouse by name in the window "Almácen" and presses "Aceptar"; notes whether
// its group "Existencias Al" was shown.
void chooseWarehouseNamed(const QString& name, bool* stockGroupShown) {
    // The name and the flag pointer are captured by value, so the pointed-to bool must still exist
    // when the dialog opens; the callers keep it as a local that lives across the download click.
    whenModalOpens([name, stockGroupShown](QDialog& dialog) {
        *stockGroupShown = dialog.findChild<QGroupBox*>("gExistencia")->isVisible();
        // The group's visibility is read before "Aceptar" is pressed, while the dialog is still
        // shown, so it reflects which download opened it.
        auto* warehouses = dialog.findChild<QComboBox*>("dbAlmacen");
        // findText matches the whole, case-sensitive text by default and gives -1 for an unknown
        // name, which leaves nothing selected; names must be spelt exactly as the combo lists
        // them.
        warehouses->setCurrentIndex(warehouses->findText(name));
        dialog.findChild<QPushButton*>("btnAceptar")->click();
    });
}

}  // namespace

// Each slot builds its own Window from demoCompany_, so rows written by one slot's loads are not
// what another slot queries; within one slot, loads on several tabs share the same data.
class ArticleTabsTest : public QObject {
    Q_OBJECT

    test::TempFolder templates_;
    // Set once by initTestCase from templates_ and only read afterwards; every Window is built
    // from this path.
    fs::path demoCompany_;

    // The main window on its own copy of the demo company.
    struct Window : test::DemoWindow {
        // The session user is set here for every window; the price test later expects this name in
        // the price list's last-modified-user column.
        explicit Window(const fs::path& demo) : DemoWindow(demo) {
            context.session.user = "SYSDBA";
        }
        // Searches the whole window tree by object name; qFatal ends the entire test run instead
        // of failing one slot, so a renamed tab stops every test after it.
        ArticleLoaderTab* tab(const char* name) {
            auto* found = window.findChild<ArticleLoaderTab*>(name);
            if (!found) qFatal("no tab %s", name);
            return found;
        }
        // The workbook written to the tab's path field.
        void setWorkbook(ArticleLoaderTab* tab, const Rows& rows) {
            // Every call writes the same file, folder / "libro.xlsx", so a later call in the same
            // slot replaces the workbook; the slots therefore click each tab's load button before
            // writing the next workbook.
            tab->pathField->setText(QString::fromStdString(test::writeWorkbook(folder / "libro.xlsx", rows)));
        }
        // Runs a SELECT on the window's own connection and returns every row as strings, which is
        // why the expected numbers carry their stored form, such as "100.000000".
        Rows query(const std::string& sql) {
            // The statement needs a started transaction before open.
            db::Transaction tr(dm.fdConexion);
            tr.start();
            db::Statement q(dm.fdConexion, sql);
            q.open(tr);
            Rows rows;
            while (q.fetch()) {
                rows.emplace_back();
                // Each column goes through asString; the tests expect a null from a LEFT JOIN to
                // come back as an empty string.
                for (std::size_t i = 0; i < q.columnCount(); ++i) rows.back().push_back(q.asString(i));
            }
            return rows;
        }
        // Every run button of the window's tabs.
        std::vector<QPushButton*> runButtons() {
            // Gathers every button that starts a run, so a test can check they are all disabled
            // while a load is busy and enabled again afterwards.
            std::vector<QPushButton*> buttons;
            for (ArticleLoaderTab* t : window.findChildren<ArticleLoaderTab*>()) {
                buttons.push_back(t->loadButton);
                // Download buttons follow the load button of the same tab; tabs with no downloads
                // add only their load button.
                buttons.insert(buttons.end(), t->downloadButtons.begin(), t->downloadButtons.end());
            }
            // From the places tab every push button counts except "btnExaminaPEC" and any whose
            // name starts with "btnColumnas".
            for (QPushButton* b : window.findChild<PlacesTab*>()->findChildren<QPushButton*>())
                if (b->objectName() != "btnExaminaPEC" && !b->objectName().startsWith("btnColumnas")) buttons.push_back(b);
            return buttons;
        }
        // The target path must be filed under kSaveTitle before the click, because the click
        // blocks until the whole download, save dialog included, has finished.
        Rows download(QPushButton* button, const std::string& name) {
            port.saveFiles[kSaveTitle] = (folder / name).string();
            QTest::mouseClick(button, Qt::LeftButton);
            // An absent file gives empty Rows, which is what a cancelled download leaves; callers
            // check for emptiness before indexing.
            return fs::exists(folder / name) ? test::readWorkbook(folder / name) : Rows{};
        }
    };

    // Builds an article row through templateRow with fixed values in columns D, E, F, H, K, O and
    // S plus the caller's cells; the callers name only other columns (A, C, R, T), so no column is
    // given twice.
    static std::vector<std::string> articleRow(const test::Cells& cells) {
        test::Cells base{{"D", "PIEZA"}, {"E", "CAJA"}, {"F", "12"}, {"H", "S"}, {"K", "N"}, {"O", "A"}, {"S", "16"}};
        return test::templateRow(34, base, cells);
    }

private slots:
    // Runs once before any slot; the company lives inside templates_, which holds it for the whole
    // run.
    void initTestCase() {
        demoCompany_ = test::makeDemoCompany(templates_);
    }

    // Checks the alta tab's widget names, captions and starting state: header unticked, both radio
    // groups on their first item, two download buttons in a fixed order.
    void articleMasterControlsAndDefaults() {
        Window w(demoCompany_);
        ArticleLoaderTab* tab = w.tab("tabAltaArticulos");
        QCOMPARE(tab->pathField->objectName(), QString("edRuta"));
        QCOMPARE(tab->browseButton->objectName(), QString("btnExaminar"));
        QCOMPARE(tab->browseButton->text(), QString("Examinar"));
        QCOMPARE(tab->headerBox->objectName(), QString("cheArtEncabezado"));
        QCOMPARE(tab->headerBox->text(), QString("El archivo tiene encabezados"));
        QVERIFY(!tab->headerBox->isChecked());

        // The order of this table must follow the order of tab->groups, since entry g is compared
        // with groups[g].
        const struct {
            const char* name;
            const char* title;
            QStringList items;
        } groups[] = {
            {"rgArticulosDuplicados", "Artículos duplicados",
             {"Ignorar artículos duplicados", "Concatenar clave como sufijo", "Concatenar clave como prefijo"}},
            {"rgArticulosClvDuplicada", "Claves duplicadas",
             {"Ignorar el artículo si la clave existe", "Agregar una \"X\" como sufijo",
              "Agregar una \"X\" como prefijo"}},
        };
        // Proving there are exactly two groups first keeps the fixed two-step loop within range of
        // both vectors.
        QCOMPARE(tab->groups.size(), std::size_t{2});
        for (std::size_t g = 0; g < 2; ++g) {
            RadioGroup* group = tab->groups[g];
            QCOMPARE(group->objectName(), QString(groups[g].name));
            QCOMPARE(group->title(), QString(groups[g].title));
            QStringList items;
            // Captions are collected in item order and compared with the table as a whole list, so
            // a reordered or renamed choice fails.
            for (int i = 0; i < group->count(); ++i) items << group->item(i)->text();
            QCOMPARE(items, groups[g].items);
            QCOMPARE(group->itemIndex(), 0);
        }

        auto* templateList = tab->findChild<QListWidget*>("lPlantilla");
        // This compares against the same constant the tab is built from, so on its own it would
        // pass whatever the constant holds; the checks below pin actual lines.
        QCOMPARE(itemsOf(templateList), linesOf(articles::kArticleTemplate.lines));
        QCOMPARE(templateList->item(0)->text(), QString("------- DATOS GENERALES -------"));
        QVERIFY(itemsOf(templateList).contains("[AH] Días de garantía (* Solo si seguimiento es S)"));
        QVERIFY(itemsOf(templateList).contains("     Valores: N-Normal, L-Lotes, S-Números de series"));
        QVERIFY(itemsOf(templateList).contains("------- PUNTOS DE REORDEN -------"));
        QCOMPARE(tab->findChild<QLabel*>("lObligatorio")->text(),
                 QString("(*) Obligatorio  (**) Solo acepta los valores indicados."));
        QCOMPARE(tab->loadButton->objectName(), QString("btnCargarArticulo"));
        QCOMPARE(tab->loadButton->text(), QString("Cargar Artículos"));
        QCOMPARE(tab->downloadButtons.size(), std::size_t{2});
        QCOMPARE(tab->downloadButtons[0]->text(), QString("Descargar Artículos"));
        // Index 0 downloads articles and index 1 stock; articleDownloadsAskForTheWarehouse depends
        // on this order.
        QCOMPARE(tab->downloadButtons[1]->text(), QString("Descargar Existencia"));
        QCOMPARE(tab->logBox->objectName(), QString("mLog"));
        QVERIFY(tab->logBox->isReadOnly());

        // The header box is unticked each time the tab is shown; the other choices stay.
        RunHost& host = w.window;
        // A second alta tab is built outside the main window and placed in a tab widget with a
        // dummy page, so switching pages hides it and shows it again; pages is declared after w,
        // so it and the tab it owns are destroyed before the window and context the tab was built
        // with.
        QTabWidget pages;
        auto* shown = static_cast<ArticleLoaderTab*>(makeArticleMasterTab(w.context, host, &pages));
        pages.addTab(shown, "Alta de Artículos");
        pages.addTab(new QWidget(&pages), "Otra");
        // The widget must be shown so that the page switches deliver real hide and show events to
        // the tab.
        pages.show();
        shown->headerBox->setChecked(true);
        shown->groups[1]->setItemIndex(2);
        pages.setCurrentIndex(1);
        // Still ticked after being hidden: the reset happens when the tab is shown, not when it is
        // left.
        QVERIFY(shown->headerBox->isChecked());
        pages.setCurrentIndex(0);
        QVERIFY(!shown->headerBox->isChecked());
        // The radio choice set before switching survives the reshow, as the comment above
        // requires.
        QCOMPARE(shown->choice(1), 2);
    }

    // Checks the kit tab: both option boxes start ticked, the template has 44 lines and the tab
    // has no download buttons.
    void kitControlsAndDefaults() {
        Window w(demoCompany_);
        ArticleLoaderTab* tab = w.tab("CreaJuegos");
        QCOMPARE(tab->pathField->objectName(), QString("edRutaJuegos"));
        QCOMPARE(tab->browseButton->objectName(), QString("btnExaminaJuegos"));
        QCOMPARE(tab->browseButton->text(), QString("Examinar"));
        QCOMPARE(tab->headerBox->objectName(), QString("cheEncabezadoJuego"));
        QCOMPARE(tab->headerBox->text(), QString("El archivo tiene encabezados"));
        QVERIFY(!tab->headerBox->isChecked());
        QCOMPARE(tab->boxes.size(), std::size_t{2});
        QCOMPARE(tab->boxes[0]->objectName(), QString("cheRemplaza"));
        QCOMPARE(tab->boxes[0]->text(), QString("Remplazar los componentes"));
        QCOMPARE(tab->boxes[1]->objectName(), QString("cheAddComponentes"));
        QCOMPARE(tab->boxes[1]->text(), QString("Agregar los componentes, si el artículo juego existe."));
        QVERIFY(tab->boxes[0]->isChecked());
        QVERIFY(tab->boxes[1]->isChecked());
        QCOMPARE(tab->findChild<QLabel*>("Label35")->text(),
                 QString("Actualizar componentes si la Clave Principal y/o Artículo existen con la característica "
                         "de Juego/Kid."));
        QCOMPARE(tab->findChild<QLabel*>("Label60")->text(),
                 QString("*Los componentes previos serán borrados y no podrá revertir el proceso, si no está seguro "
                         "de este proceso haga un respaldo antes de su base de datos."));
        auto* templateList = tab->findChild<QListWidget*>("lstCrearJuegos");
        QCOMPARE(itemsOf(templateList), linesOf(articles::kKitTemplate.lines));
        // Pins the count and the first and last lines, since the compare above is against the
        // tab's own constant; the tab character after "[A] CLAVE(*)" is part of the item text.
        QCOMPARE(templateList->count(), 44);
        QCOMPARE(templateList->item(1)->text(), QString("[A] CLAVE(*)\t"));
        QCOMPARE(templateList->item(43)->text(), QString("[AE] UNIDAD COMPONENTE 5"));
        QCOMPARE(tab->loadButton->objectName(), QString("btnCargaJuegos"));
        QCOMPARE(tab->loadButton->text(), QString("Cargar Juegos"));
        QVERIFY(tab->downloadButtons.empty());
        QCOMPARE(tab->logBox->objectName(), QString("mLogJuegos"));
    }

    // For each listed tab, the header box and every option box start unticked, the boxes have
    // exactly the listed names in that order, and there is exactly one download button;
    // "tabFactoresVenta" has no boxes, so its name list must stay empty.
    void otherArticleTabsStartUnticked() {
        Window w(demoCompany_);
        const struct {
            const char* tab;
            QStringList boxes;
        } tabs[] = {
            {"tabPreciosArticulos", {"cheCreaPrecio", "cheActualizaPre"}},
            {"tabPuntosReorden", {"cheActualizaPR"}},
            {"tabDatosParticulares", {"cheExisteDPA"}},
            {"tabFactoresVenta", {}},
        };
        for (const auto& t : tabs) {
            ArticleLoaderTab* tab = w.tab(t.tab);
            QVERIFY(!tab->headerBox->isChecked());
            QStringList names;
            for (QCheckBox* box : tab->boxes) {
                names << box->objectName();
                QVERIFY(!box->isChecked());
            }
            QCOMPARE(names, t.boxes);
            QCOMPARE(tab->downloadButtons.size(), std::size_t{1});
        }
    }

    // Table-driven check of the three classifier and label tabs; a null header entry means the tab
    // has no header box at all.
    void classifierTabsControlsAndDefaults() {
        Window w(demoCompany_);
        const struct {
            const char* tab;
            const char* path;
            const char* browse;
            const char* list;
            const LoadTemplate* lines;
            const char* header;  // nullptr: none
            QStringList boxes, captions;
            // at() is bounds-checked, so a tab with more boxes than the table lists throws here
            // instead of reading past the vector.
            std::vector<bool> ticked;
            const char* load;
            const char* caption;
            const char* log;
        } tabs[] = {
            {"Clasificadores", "edRutaArchivoClasificador", "btnClasificador", "ListBox10", &articles::kClassifierTemplate,
             nullptr, {"cheAgregaValoresClas", "cheEliminaValoresPrev"},
             {"Agregar valores si el clasificador existe. (Nombre o Abreviatura)",
              "Eliminar valores previos, si existe el clasificador. (Nombre o Abreviatura)"},
             {true, false}, "btnCargaClasificador", "Cargar Clasificadores", "mLogClasificador"},
            {"AsignaClasificador", "edAsignaClaArt", "btnExAsigClaArt", "ListBox11",
             &articles::kClassifierAssignmentTemplate, "cheEncabezadoAsigClasif",
             {"cheActualizaClasArt", "cheCreaClasifValor"},
             {"Actualiza valor si ya contiene uno con el mismo clasificador.",
              "Crear el clasificador y/o valor si no existe."},
             {true, true}, "btnCargaClaArt", "Asignar Clasificadores", "mLogClasArt"},
            {"tabEtiquetasMicro", "edRutaEtiqueta", "btnExaminarEtiqueta", "lstCamposEtiqueta", &articles::kLabelTemplate,
             "cheEncabezadoEtiqueta", {"cheBorraEtiquetas", "cheCreaEtiqueta"},
             {"Borrar etiquetas prevías del artículo", "Crear etiqueta si no existe."}, {true, true},
             "btnAsignarEtiqueta", "Asignar Etiquetas", "mLogEtiqueta"},
        };
        for (const auto& t : tabs) {
            ArticleLoaderTab* tab = w.tab(t.tab);
            QCOMPARE(tab->pathField->objectName(), QString(t.path));
            QCOMPARE(tab->browseButton->objectName(), QString(t.browse));
            QCOMPARE(tab->browseButton->text(), QString("Examinar"));
            // The template list is looked up by its own object name and compared against the
            // template constant the table points to.
            QCOMPARE(itemsOf(tab->findChild<QListWidget*>(t.list)), linesOf(t.lines->lines));
            if (t.header) {
                QCOMPARE(tab->headerBox->objectName(), QString(t.header));
                QCOMPARE(tab->headerBox->text(), QString("El archivo tiene encabezados"));
                QVERIFY(!tab->headerBox->isChecked());
            } else {
                // With no header box the tab must hold exactly two checkboxes in total, so no
                // hidden header box can be counted among them.
                QVERIFY(!tab->headerBox);
                QVERIFY(tab->findChildren<QCheckBox*>().size() == 2);
            }
            QStringList names, captions;
            for (std::size_t i = 0; i < tab->boxes.size(); ++i) {
                names << tab->boxes[i]->objectName();
                captions << tab->boxes[i]->text();
                QCOMPARE(tab->boxes[i]->isChecked(), bool(t.ticked.at(i)));
            }
            QCOMPARE(names, t.boxes);
            QCOMPARE(captions, t.captions);
            QCOMPARE(tab->loadButton->objectName(), QString(t.load));
            QCOMPARE(tab->loadButton->text(), QString::fromUtf8(t.caption));
            QVERIFY(tab->downloadButtons.empty());
            QCOMPARE(tab->logBox->objectName(), QString(t.log));
        }
        // The actual template lines, trailing spaces and tabs included, are pinned here because
        // the loop only compared against the constants.
        QCOMPARE(itemsOf(w.tab("Clasificadores")->findChild<QListWidget*>("ListBox10")),
                 (QStringList{"[A] NOMBRE CLASIFICADOR (*) ", "[B] NOMBRE ABREVIADO(*)\t", "[C] DESCRIPCION",
                              "[D] VALOR (*) "}));
        QCOMPARE(itemsOf(w.tab("AsignaClasificador")->findChild<QListWidget*>("ListBox11")),
                 (QStringList{"[A] CLAVE ARTICULO\t", "[B] ARTICULO (*)\t", "[C] CLASIFICADOR (*)\t", "[D] VALOR (*)\t"}));
        ArticleLoaderTab* labels = w.tab("tabEtiquetasMicro");
        QCOMPARE(itemsOf(labels->findChild<QListWidget*>("lstCamposEtiqueta")),
                 (QStringList{"[A] CLAVE ARTICULO", "[B] ARTICULO (*)", "[C] ETIQUETA (*)"}));
        QCOMPARE(labels->findChild<QLabel*>("lPlantillaEtiqueta")->text(), QString("Plantilla"));
        QCOMPARE(labels->findChild<QLabel*>("lObligatorioEtiqueta")->text(), QString("(*) Obligatorio"));
    }

    // Three tabs are run in turn on one window, so each later tab sees what the earlier ones
    // wrote; the final query depends on the classifier tab having deleted stored values.
    void classifierTabsLoad() {
        Window w(demoCompany_);
        ArticleLoaderTab* classifiers = w.tab("Clasificadores");
        w.setWorkbook(classifiers, {{"Marca", "Marca", "", "Acme"}, {"Color", "Col", "Color del empaque", "Rojo"}});
        classifiers->boxes[0]->setChecked(false);  // no values for stored classifiers
        classifiers->boxes[1]->setChecked(true);   // their old values deleted
        QTest::mouseClick(classifiers->loadButton, Qt::LeftButton);
        QCOMPARE(logLines(classifiers), (QStringList{"IGNORADO\tLINEA: 1\tEL CLASIFICADOR O ABREVIATURA YA EXISTE.",
                                                     "NUEVO CLASIFICADOR\tColor", "TERMINADO"}));
        // With box 1 ticked, the values stored for this classifier id are expected to be gone
        // after the run.
        QCOMPARE(w.query("SELECT COUNT(*) FROM CLASIFICADORES_CAT_VALORES WHERE CLASIFICADOR_ID = 441"), (Rows{{"0"}}));

        ArticleLoaderTab* assignment = w.tab("AsignaClasificador");
        w.setWorkbook(assignment, {{"CLAVE", "ARTICULO", "CLASIFICADOR", "VALOR"},
                                   {"", "Cloro 950 ml", "Color", "Rojo"},
                                   {"", "Refresco de cola 2 L", "Present.", "Individual"}});
        assignment->headerBox->setChecked(true);
        assignment->boxes[0]->setChecked(false);  // a current value stays
        QTest::mouseClick(assignment->loadButton, Qt::LeftButton);
        QCOMPARE(logLines(assignment),
                 (QStringList{"NUEVO VALOR ASIGNADO\tCloro 950 ml\tLINEA: 2",
                              "IGNORADO\tRefresco de cola 2 L\tLINEA: 3\tEL ARTICULO YA TIENE VALOR ASIGNADO PARA "
                              "ESTE CLASIFICADOR",
                              "TERMINADO"}));

        ArticleLoaderTab* labels = w.tab("tabEtiquetasMicro");
        w.setWorkbook(labels, {{"", "Taladro inalámbrico 12 V", "Oferta"}, {"", "Taladro inalámbrico 12 V", "Liquidación"}});
        labels->boxes[1]->setChecked(false);  // no new labels
        QTest::mouseClick(labels->loadButton, Qt::LeftButton);
        QCOMPARE(logLines(labels),
                 (QStringList{"ELIMINAR\tTaladro inalámbrico 12 V\tLINEA: 1\tETIQUETAS PREVIAS DEL ARTICULO",
                              "NUEVA ETIQUETA ASIGNADA\tTaladro inalámbrico 12 V\tLINEA: 1",
                              "IGNORADO\tTaladro inalámbrico 12 V\tLINEA: 2\tLA ETIQUETA NO EXISTE", "TERMINADO"}));
        // Only "Oferta" is expected for the element afterwards.
        QCOMPARE(w.query("SELECT V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
                         "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID WHERE E.ELEMENTO_ID = 219 ORDER BY 1"),
                 (Rows{{"Oferta"}}));  // its "Marca" went with the values the first tab deleted
    }

    // Four rows are loaded with the header box ticked: the header row, an existing key, an
    // existing name, and a 21-character key, each meeting a different rule.
    void articleMasterLoadsFromItsTab() {
        Window w(demoCompany_);
        ArticleLoaderTab* tab = w.tab("tabAltaArticulos");
        w.setWorkbook(tab, {articleRow({{"A", "[A] CLAVE(*)"}, {"C", "[C] ARTICULO(*)"}}),
                            articleRow({{"A", "BEB-001"}, {"C", "Refresco de cola 3 L"}, {"R", "S"}, {"T", "116"}}),
                            articleRow({{"A", "CAF-050"}, {"C", "Café soluble 200 g"}}),
                            articleRow({{"A", "TOR-0123456789ABCDEFG"}, {"C", "Tornillo largo"}})});
        // One scripted answer for the one question the run asks; "TOR-0123456789ABCDEFG" has 4 +
        // 10 + 7 = 21 characters, and answering yes keeps the first 20, "TOR-0123456789ABCDEF".
        w.port.answers = {true};  // cut the 21-character key to 20
        tab->headerBox->setChecked(true);
        tab->groups[0]->setItemIndex(2);  // name taken: the key as a prefix
        tab->groups[1]->setItemIndex(1);  // key taken: an x as a suffix

        std::vector<QPushButton*> buttons = w.runButtons();
        // twelve loads and eight downloads here, six of places, six of clients, suppliers and RFC LCO
        QCOMPARE(buttons.size(), std::size_t{12 + 8 + 6 + 6});
        bool allDisabled = true;
        // The port calls this on each round of event processing during the run; the flag is
        // AND-accumulated, so a single enabled button in any round makes it false.
        w.port.onEvents = [&](int) {
            for (QPushButton* b : buttons) allDisabled = allDisabled && !b->isEnabled();
        };
        QTest::mouseClick(tab->loadButton, Qt::LeftButton);
        // At least one round is needed, otherwise allDisabled would stay true without ever having
        // been checked.
        QVERIFY(w.port.eventRounds > 0);
        QVERIFY(allDisabled);
        for (QPushButton* b : buttons) QVERIFY(b->isEnabled());

        // The log text is pinned exactly, including "LINEA:2" without a space in the first alert
        // and "LINEA: 3" with one in the second.
        QCOMPARE(logLines(tab),
                 (QStringList{"ALERTA\tRefresco de cola 3 L\tLINEA:2\tCLAVE PRINCIPAL EXISTE Y SE AGREGA SUFIJO",
                              "ALERTA\tCAF-050 Café soluble 200 g\tLINEA: 3\tSE AGREGO COMO PREFIJO LA CLAVE",
                              "CLAVE ES MAYOR A 20 CARACTERES\tTOR-0123456789ABCDEFG",
                              "ALERTA\tEL USUARIO ACEPTA CONTINUAR.\tTOR-0123456789ABCDEFG\tTOR-0123456789ABCDEF",
                              "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE....", "TERMINADO"}));
        QCOMPARE(w.port.messages.back().text, std::string("TERMINADO"));
        // Exactly one question is expected, with that text, that title and a warning icon.
        QCOMPARE(w.port.questions,
                 (std::vector<test::Shown>{{"La clave es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
                                            "Quorva", Icon::Warning}}));
        // The existing key gets a lowercase "x" ("BEB-001x"), the taken name gets the key in
        // front, and the long key is stored trimmed to 20 characters.
        QCOMPARE(w.query("SELECT A.NOMBRE, P.PRECIO FROM ARTICULOS A JOIN CLAVES_ARTICULOS K "
                         "ON K.ARTICULO_ID = A.ARTICULO_ID LEFT JOIN PRECIOS_ARTICULOS P "
                         "ON P.ARTICULO_ID = A.ARTICULO_ID AND P.PRECIO_EMPRESA_ID = 42 "
                         "WHERE K.CLAVE_ARTICULO IN ('BEB-001x', 'CAF-050', 'TOR-0123456789ABCDEF') ORDER BY 1"),
                 (Rows{{"CAF-050 Café soluble 200 g", ""}, {"Refresco de cola 3 L", "100.000000"},
                       {"Tornillo largo", ""}}));
    }

    // Both article downloads first ask for a warehouse in a modal window; the two exports differ
    // in whether that window shows its stock group.
    void articleDownloadsAskForTheWarehouse() {
        Window w(demoCompany_);
        ArticleLoaderTab* tab = w.tab("tabAltaArticulos");
        // Starts true, so seeing false afterwards proves the dialog callback really ran for the
        // articles download.
        bool stockGroupShown = true;

        chooseWarehouseNamed("Almacén Guadalajara", &stockGroupShown);
        Rows articles = w.download(tab->downloadButtons[0], "articulos.xlsx");
        QVERIFY(!stockGroupShown);
        QCOMPARE(w.port.messages.back().text, std::string("Exportado..."));
        QVERIFY(!articles.empty());
        // The article export has 29 columns; column 26 holds the location in the chosen warehouse.
        QCOMPARE(articles[0].size(), std::size_t{29});
        QCOMPARE(articles[0][0], std::string("Clave_Principal"));
        auto cola = std::find_if(articles.begin(), articles.end(), [](const auto& r) { return r[2] == "Refresco de cola 2 L"; });
        QVERIFY(cola != articles.end());
        QCOMPARE((*cola)[26], std::string("ANDÉN 2"));  // its location in that warehouse

        chooseWarehouseNamed("Almacén general", &stockGroupShown);
        Rows stock = w.download(tab->downloadButtons[1], "existencias.xlsx");
        QVERIFY(stockGroupShown);
        // The stock export has a four-column header, and its numbers come back as text, such as
        // "480" and "11.2".
        QCOMPARE(stock.at(0), (std::vector<std::string>{"Clave_Principal", "Articulo", "Unidad", "Costo"}));
        QVERIFY(std::find(stock.begin(), stock.end(),
                          std::vector<std::string>{"BEB-002", "Refresco de toronja 600 ml", "480", "11.2"}) !=
                stock.end());

        // Closed without "Aceptar": no target dialog.
        const std::size_t targets = w.port.saveDialogs.size();
        // A new answer is armed on every pass, because each armed callback answers only one
        // dialog.
        for (QPushButton* button : tab->downloadButtons) {
            whenModalOpens([](QDialog& dialog) { dialog.reject(); });
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(w.port.messages.back().text, std::string("Se cancela el proceso por no seleccionar un almácen"));
        }
        // Rejecting the warehouse window must end the download before any save dialog, so the
        // count of save dialogs stays the same.
        QCOMPARE(w.port.saveDialogs.size(), targets);
    }

    void kitsLoadFromTheirTab() {
        Window w(demoCompany_);
        ArticleLoaderTab* tab = w.tab("CreaJuegos");
        // Kit rows are built with templateRow and fixed cells D, E, J and N; the components go in
        // pairs of key and units starting at V and W.
        auto kitRow = [](const test::Cells& cells) {
            return test::templateRow(31, {{"D", "PAQUETE"}, {"E", "N"}, {"J", "A"}, {"N", "16"}}, cells);
        };
        w.setWorkbook(tab, {kitRow({{"A", "DES-002"}, {"C", "Despensa básica familiar"}, {"V", "BEB-001"}, {"W", "2"}}),
                            kitRow({{"A", "KIT-LIM"}, {"C", "Kit de limpieza"}, {"V", "LIM-001"}, {"W", "1"},
                                    {"X", "LIM-002"}, {"Y", "2"}})});
        // Box 1 keeps its default tick, so with replacement off, components are appended to a
        // stored kit.
        tab->boxes[0]->setChecked(false);  // add to a stored kit's components
        QTest::mouseClick(tab->loadButton, Qt::LeftButton);
        // Each row stops at its first component whose units column is empty: "DES-002" gives only
        // component 1, so component 2 is reported, and "KIT-LIM" gives two, so component 3 is; the
        // components before that point are still stored.
        QCOMPARE(logLines(tab),
                 (QStringList{"ABRIENDO ARCHIVO",
                              "ACTUALIZADO\tDespensa básica familiar\tLINEA: 1\tSE AGREGAN COMPONENTES",
                              "IGNORADO\tDespensa básica familiar\tLINEA: 1\tLA UNIDAD DEL COMPONENTE 2 NO ES NUMERO",
                              "IGNORADO\tKit de limpieza\tLINEA: 2\tLA UNIDAD DEL COMPONENTE 3 NO ES NUMERO",
                              "TERMINADO"}));
        const std::string components = "SELECT K.CLAVE_ARTICULO, J.UNIDADES FROM JUEGOS_DET J JOIN ARTICULOS A "
                                       "ON A.ARTICULO_ID = J.ARTICULO_ID JOIN CLAVES_ARTICULOS K "
                                       "ON K.CLAVE_ARTICULO_ID = J.CLAVE_ARTICULO_ID WHERE A.NOMBRE = ";
        // The stored kit keeps its earlier components in front, and "BEB-001" with 2 units is
        // appended after them.
        QCOMPARE(w.query(components + "'Despensa básica familiar' ORDER BY J.JUEGO_DET_ID"),
                 (Rows{{"ABA-001", "1"}, {"ABA-010", "4"}, {"ABA-012", "2"}, {"LIM-001", "1"}, {"BEB-001", "2"}}));
        QCOMPARE(w.query(components + "'Kit de limpieza' ORDER BY J.JUEGO_DET_ID"),
                 (Rows{{"LIM-001", "1"}, {"LIM-002", "2"}}));
        // The new kit is expected to be marked as a kit in the articles table.
        QCOMPARE(w.query("SELECT ES_JUEGO FROM ARTICULOS WHERE NOMBRE = 'Kit de limpieza'"), (Rows{{"S"}}));
    }

    // Loads two price rows with list creation ticked, so the missing "Internet" list is created
    // and logged, while the existing "Mayoreo" list gets no log line.
    void pricesLoadFromTheirTab() {
        Window w(demoCompany_);
        ArticleLoaderTab* tab = w.tab("tabPreciosArticulos");
        w.setWorkbook(tab, {{"ABA-003", "Té de manzanilla 25 sobres", "Mayoreo", "30.5"},
                            {"", "Café soluble 200 g", "Internet", "95"}});
        tab->boxes[0]->setChecked(true);  // "Crear Lista de precio."
        QTest::mouseClick(tab->loadButton, Qt::LeftButton);
        QCOMPARE(logLines(tab), (QStringList{"NUEVA_LISTA_PRECIOS\tInternet", "TERMINADO"}));
        // Prices come back with six decimals; two "Mayoreo" rows are expected across the two
        // articles queried.
        QCOMPARE(w.query("SELECT L.NOMBRE, P.PRECIO FROM PRECIOS_ARTICULOS P JOIN PRECIOS_EMPRESA L "
                         "ON L.PRECIO_EMPRESA_ID = P.PRECIO_EMPRESA_ID WHERE P.ARTICULO_ID IN (204, 206) "
                         "AND L.NOMBRE IN ('Mayoreo', 'Internet') ORDER BY 1"),
                 (Rows{{"Internet", "95.000000"}, {"Mayoreo", "84.000000"}, {"Mayoreo", "30.500000"}}));
        QCOMPARE(w.query("SELECT USUARIO_ULT_MODIF FROM PRECIOS_EMPRESA WHERE NOMBRE = 'Internet'"), (Rows{{"SYSDBA"}}));
    }

    // One row without a header; the three quantities are stored as the maximum, reorder point and
    // minimum for the named warehouse, and the location comes from column D.
    void reorderPointsLoadFromTheirTab() {
        Window w(demoCompany_);
        ArticleLoaderTab* tab = w.tab("tabPuntosReorden");
        w.setWorkbook(tab, {{"", "Cloro 950 ml", "Almacén general", "P-9", "10", "10", "10"}});
        QTest::mouseClick(tab->loadButton, Qt::LeftButton);
        QCOMPARE(logLines(tab),
                 (QStringList{"INSERTADO\tCloro 950 ml\tLINEA: 1\tPUNTO DE REORDEN INSERTADO", "TERMINADO"}));
        QCOMPARE(w.query("SELECT LOCALIZACION, INVENTARIO_MAXIMO, PUNTO_REORDEN, INVENTARIO_MINIMO "
                         "FROM NIVELES_ARTICULOS WHERE ARTICULO_ID = 212 AND ALMACEN_ID = 19"),
                 (Rows{{"P-9", "10.000000", "10.000000", "10.000000"}}));
    }

    // Column C names a column of LIBRES_ARTICULOS and column D is its value; the header row is
    // skipped because the header box is ticked.
    void particularDataLoadFromTheirTab() {
        Window w(demoCompany_);
        ArticleLoaderTab* tab = w.tab("tabDatosParticulares");
        w.setWorkbook(tab, {{"ARTICULO", "ARTICULO", "CAMPO", "VALOR"},
                            {"", "Cloro 950 ml", "VIDA_UTIL_DIAS", "365"},
                            {"", "Cloro 950 ml", "MARCA_EMPAQUE", "Blanqueador"}});
        tab->headerBox->setChecked(true);
        tab->boxes[0]->setChecked(true);  // "Actualizar si existe"
        QTest::mouseClick(tab->loadButton, Qt::LeftButton);
        // Only the last log line is checked here; the stored values are checked by the query
        // below.
        QCOMPARE(logLines(tab).back(), QString("TERMINADO"));
        QCOMPARE(w.query("SELECT VIDA_UTIL_DIAS, MARCA_EMPAQUE FROM LIBRES_ARTICULOS WHERE ARTICULO_ID = 212"),
                 (Rows{{"365", "Blanqueador"}}));
    }

    // Table-driven check of the keys, SAT and tax tabs, including download buttons, which differ
    // per tab: one, one and none.
    void keyTabsControlsAndDefaults() {
        Window w(demoCompany_);
        const struct {
            const char* tab;
            const char* path;
            const char* browse;
            const char* list;
            QStringList templateLines;
            const char* header;  // nullptr: no header box
            QStringList boxes, captions;
            QList<bool> ticked;
            const char* load;
            const char* loadCaption;
            QStringList downloads;
            const char* log;
        } tabs[] = {
            {"tabClavesArticulos", "edRutaClaves", "btnExaminaClavesArt", "ListBox9",
             {"[A] CLAVE ARTICULO\t", "[B] ARTICULO (*)\t", "[C] NOMBRE_ROL_CLAVE (*)\t",
              "[D] NUEVA CLAVE DEL ARTICULO (*)\t", "[E] ES CLAVE DE EMPAQUE (S o N)",
              "[F] CANTIDAD DEL EMPAQUE  (Solo si ES CLAVE DE EMPAQUE = S)"},
             "cheEncabezadoClaves", {"cheRolClaveAgrega", "cheConcatenaX"},
             {"Crear Rol Clave si no existe", "Agregar sufijo X si la clave ya existe."}, {false, true},
             "btnCargaClaves", "Cargar claves", {"Descargar claves"}, "mLogClaves"},
            {"ClavesSAT", "edClaveSAT", "btnExaminaClavesSAT", "ListBox8",
             {"[A] CLAVE ARTICULO\t", "[B] ARTICULO (*)\t", "[C] CLAVE SAT (*)"}, nullptr, {"cheRemplazarSAT"},
             {"Actualizar clave SAT en caso de que exista."}, {false}, "btnClaveSAT", "Cargar claves SAT",
             {"Descargar SAT"}, "mLogSAT"},
            {"ImpuestosArt", "edImptos", "btnExaminaImpto", "ListBox7",
             {"[A] CLAVE ARTICULO\t", "[B] ARTICULO (*)\t", "[C] NOMBRE IMPUESTO(*)",
              "[D] UNIDADES IMPTO (*SOLO EN CUOTA POR UNIDAD)"},
             nullptr, {"cheRemplazaImptos"}, {"Remplazar los impuestos previos del artículo"}, {false},
             "btnCargaImpuestos", "Cargar Impuestos", {}, "mLogImpto"},
        };
        for (const auto& t : tabs) {
            ArticleLoaderTab* tab = w.tab(t.tab);
            QCOMPARE(tab->pathField->objectName(), QString(t.path));
            QCOMPARE(tab->browseButton->objectName(), QString(t.browse));
            QCOMPARE(tab->browseButton->text(), QString("Examinar"));
            QCOMPARE(itemsOf(tab->findChild<QListWidget*>(t.list)), t.templateLines);
            if (t.header) {
                QCOMPARE(tab->headerBox->objectName(), QString(t.header));
                QCOMPARE(tab->headerBox->text(), QString("El archivo tiene encabezados"));
                QVERIFY(!tab->headerBox->isChecked());
            } else {
                QVERIFY(tab->headerBox == nullptr);
                QVERIFY(tab->findChildren<QCheckBox*>().size() == tab->boxes.size());
                // With no header box, the request built from the tab's controls reports no header.
                QVERIFY(!tab->request().header);
            }
            QStringList names, captions;
            QList<bool> ticked;
            for (QCheckBox* box : tab->boxes) {
                names << box->objectName();
                captions << box->text();
                ticked << box->isChecked();
            }
            QCOMPARE(names, t.boxes);
            QCOMPARE(captions, t.captions);
            // Compared as whole lists, so a missing box or one ticked by default fails as well.
            QCOMPARE(ticked, t.ticked);
            QCOMPARE(tab->loadButton->objectName(), QString(t.load));
            QCOMPARE(tab->loadButton->text(), QString(t.loadCaption));
            QStringList downloads;
            for (QPushButton* b : tab->downloadButtons) downloads << b->text();
            QCOMPARE(downloads, t.downloads);
            QCOMPARE(tab->logBox->objectName(), QString(t.log));
        }
        ArticleLoaderTab* keys = w.tab("tabClavesArticulos");
        QCOMPARE(keys->groups.size(), std::size_t{1});
        QCOMPARE(keys->groups[0]->objectName(), QString("rClaveMismoArticulo"));
        QCOMPARE(keys->groups[0]->title(), QString("Claves en el mismo artículo"));
        QStringList items;
        for (int i = 0; i < keys->groups[0]->count(); ++i) items << keys->groups[0]->item(i)->text();
        QCOMPARE(items, (QStringList{"Ignorar si el artículo ya cuenta con clave en el mismo rol",
                                     "Remplazar la clave actual asignada a este Rol.",
                                     "Agregar como clave adiciónal aún cuando sea del mismo Rol (no aplica en Clave "
                                     "Principal)."}));
        // The keys tab's single radio group starts on "ignore".
        QCOMPARE(keys->choice(0), 0);
        QCOMPARE(keys->downloadButtons[0]->objectName(), QString("btnDescargaClaves"));
        QCOMPARE(w.tab("ClavesSAT")->downloadButtons[0]->objectName(), QString("btnDescargarSAT"));
    }

    // Loads two key rows with role creation ticked and "replace the key in the role" chosen, then
    // downloads all keys.
    void keysLoadAndDownloadFromTheirTab() {
        Window w(demoCompany_);
        ArticleLoaderTab* tab = w.tab("tabClavesArticulos");
        w.setWorkbook(tab, {{"CLAVE", "ARTICULO", "ROL", "CLAVE NUEVA"},
                            {"", "Cloro 950 ml", "Tarima", "TAR-LIM", "S", "80"},
                            {"", "Refresco de cola 2 L", "Código de barras", "'7509999999999"}});
        tab->headerBox->setChecked(true);
        tab->boxes[0]->setChecked(true);  // "Crear Rol Clave si no existe"
        tab->groups[0]->setItemIndex(1);  // replace the key in the role
        QTest::mouseClick(tab->loadButton, Qt::LeftButton);
        QCOMPARE(logLines(tab),
                 (QStringList{"NUEVO_ROL_CLAVE\tTarima",
                              "ACTUALIZADO\tRefresco de cola 2 L\tLINEA: 3\tCLAVE_ACTUALIZADA\t7509999999999",
                              "TERMINADO"}));
        QCOMPARE(w.query("SELECT CLAVE_ARTICULO FROM CLAVES_ARTICULOS WHERE ARTICULO_ID = 200 AND ROL_CLAVE_ART_ID = 170"),
                 (Rows{{"7509999999999"}}));

        Rows keys = w.download(tab->downloadButtons[0], "claves.xlsx");
        QCOMPARE(w.port.messages.back().text, std::string("Exportado..."));
        // 25 rows, header included; the header lists the key roles, "Tarima" among them, so the
        // download sees the role the load just created.
        QCOMPARE(keys.size(), std::size_t{25});
        QCOMPARE(keys[0], (std::vector<std::string>{"Articulo", "Caja", "Clave alterna", "Clave del proveedor",
                                                    "Clave principal", "Código de barras", "Tarima"}));
    }

    void satKeysAndTaxesLoadFromTheirTabs() {
        Window w(demoCompany_);
        ArticleLoaderTab* sat = w.tab("ClavesSAT");
        // The apostrophe before "01010101" is stripped on load, so both keys are stored as plain
        // digits.
        w.setWorkbook(sat, {{"", "Refresco de cola 2 L", "'01010101"}, {"", "Cloro 950 ml", "47131800"}});
        sat->boxes[0]->setChecked(true);  // "Actualizar clave SAT en caso de que exista."
        QTest::mouseClick(sat->loadButton, Qt::LeftButton);
        QCOMPARE(logLines(sat), (QStringList{"TERMINADO"}));
        QCOMPARE(w.query("SELECT ELEM_ID, CLAVE FROM DATOS_ADICIONALES WHERE ELEM_ID IN (200, 212) ORDER BY 1"),
                 (Rows{{"200", "01010101"}, {"212", "47131800"}}));
        // The SAT download is read after the load, so the new key appears in its third column.
        Rows keys = w.download(sat->downloadButtons[0], "sat.xlsx");
        auto cola = std::find_if(keys.begin(), keys.end(), [](const auto& r) { return r[1] == "Refresco de cola 2 L"; });
        QVERIFY(cola != keys.end());
        QCOMPARE((*cola)[2], std::string("01010101"));

        ArticleLoaderTab* taxes = w.tab("ImpuestosArt");
        // With replacement ticked, the article is expected to end up with exactly the two taxes
        // named in the workbook.
        w.setWorkbook(taxes, {{"", "Refresco de cola 2 L", "IVA 0%"}, {"", "Refresco de cola 2 L", "IEPS 8%"}});
        taxes->boxes[0]->setChecked(true);  // "Remplazar los impuestos previos del artículo"
        QTest::mouseClick(taxes->loadButton, Qt::LeftButton);
        QCOMPARE(logLines(taxes), (QStringList{"TERMINADO"}));
        QCOMPARE(w.query("SELECT IMPUESTO_ID FROM IMPUESTOS_ARTICULOS WHERE ARTICULO_ID = 200 ORDER BY 1"),
                 (Rows{{"101"}, {"102"}}));
    }

    void salesFactorsLoadFromTheirTab() {
        Window w(demoCompany_);
        // The log file is removed first, so its existence afterwards comes from this run only; it
        // is removed again at the end.
        const fs::path savedLog = platform::writableProgramFolder() / "LOG_FACTORES.TXT";
        fs::remove(savedLog);
        ArticleLoaderTab* tab = w.tab("tabFactoresVenta");
        w.setWorkbook(tab, {{"", "Cloro 950 ml", "S", "1.5"}, {"", "No existe", "S", "2"}});
        QTest::mouseClick(tab->loadButton, Qt::LeftButton);
        // A row naming an unknown article is skipped and logged; the other row sets the factor and
        // turns it on.
        QCOMPARE(logLines(tab), (QStringList{"IGNORADO\tNo existe\tLINEA: 2\tEL ARTICULO NO EXISTE", "TERMINADO"}));
        QCOMPARE(w.query("SELECT APLICAR_FACTOR_VENTA, FACTOR_VENTA FROM ARTICULOS WHERE ARTICULO_ID = 212"),
                 (Rows{{"S", "1.500000"}}));
        QVERIFY(fs::exists(savedLog));
        // The log is written to the program folder without asking for a path, so no save dialog is
        // opened.
        QVERIFY(w.port.saveDialogs.empty());
        fs::remove(savedLog);
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots in declaration order, with
// initTestCase first.
QTEST_MAIN(ArticleTabsTest)
#include "article_tabs_test.moc"
