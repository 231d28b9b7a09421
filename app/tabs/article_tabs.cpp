/*
 * Builds the article loader pages, each from one ArticleTabDescription that names its controls,
 * template, options and the work behind its buttons. ArticleLoaderTab lays out a path row, the
 * template column, a fixed-width options column and the log. It registers every run button with
 * the RunHost, so each click runs inside runExclusive. The load button goes through
 * LoadExtrasControls::runLoad with the path text, while download buttons call their work directly.
 * The work lambdas read the page back through request, ticked and choice, whose indices follow the
 * order of boxes and groups in the description.
 */
#include "app/tabs/article_tabs.h"

#include "app/tabs/article_dialogs.h"
#include "app/tabs/tab_parts.h"
#include "catalogs/articles/article_download.h"
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/article_taxes.h"
#include "catalogs/articles/classifier_assignment.h"
#include "catalogs/articles/classifiers.h"
#include "catalogs/articles/kits.h"
#include "catalogs/articles/labels.h"
#include "catalogs/articles/particular_data.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sat_keys.h"
#include "catalogs/articles/sales_factors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The column of options and run buttons beside the template list.
constexpr int kOptionsWidth = 380;

// These templates name their own columns ("[A] ...") and carry hint lines: shown as they are.
QListWidget* listedTemplate(const std::vector<std::string>& lines, const char* objectName, QWidget* parent) {
    // Lines are added verbatim; with no selection and no focus, the list serves as a read-only
    // reference rather than an input.
    auto* list = new QListWidget(parent);
    list->setObjectName(objectName);
    for (const std::string& line : lines) list->addItem(QString::fromStdString(line));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

QCheckBox* checkBox(const NamedControl& control, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(control.caption), parent);
    box->setObjectName(control.objectName);
    return box;
}

// Gives the common header caption to the tabs that use it; elsewhere a nullptr objectName means
// the tab has no header box at all.
NamedControl headerBox(const char* objectName) { return {objectName, "El archivo tiene encabezados"}; }

using WarehouseDownload = DownloadResult (*)(Tdm&, UserPort&, const articles::WarehouseChoice&);

// The downloads that start with the warehouse window ("Almácen"); its group "Existencias Al"
// only for the stock download.
std::function<void(ArticleLoaderTab&)> afterWarehouse(bool showStockGroup, WarehouseDownload download) {
    // The closure copies the flag and the function pointer, so it outlives this call. The cancel
    // flag is lowered before the window opens, and the download then runs with whatever choice the
    // window returns, including the result of closing it without Aceptar.
    return [showStockGroup, download](ArticleLoaderTab& tab) {
        cancelFlag().lower();
        articles::WarehouseChoice choice = chooseWarehouse(tab.context.dm, showStockGroup, tab.window());
        download(tab.context.dm, tab.context.port, choice);
    };
}

}  // namespace

ArticleLoaderTab::ArticleLoaderTab(const ArticleTabDescription& description, AppContext& context, RunHost& host,
                                   QWidget* parent)
    : QWidget(parent), context(context), description_(description), host_(host) {
    setObjectName(description.objectName);
    pathField = new QLineEdit(this);
    pathField->setObjectName(description.pathField);
    browseButton = button(QString::fromUtf8(description.browse.caption), description.browse.objectName, this);
    // Qualified because the member logBox hides the free function of the same name; the box is
    // given the tab's log.
    logBox = velmora::logBox(log, description.logBox, this);
    // extras must exist before templateColumn and optionsColumn run, because they place its
    // template button, dry-run box, outcome box and add-columns button.
    extras = new LoadExtrasControls(context.port, description.templateLines, description.offersDryRun, this);

    auto* path = new QHBoxLayout;
    path->addWidget(pathField, 1);
    path->addWidget(browseButton);
    path->addWidget(extras->templateButton);
    auto* middle = new QHBoxLayout;
    middle->addLayout(templateColumn(), 1);
    middle->addWidget(optionsColumn());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Ruta del archivo de Excel", this));
    layout->addLayout(path);
    // Stretch factors 3 and 2 split spare height 3:2 between the template/options row and the log;
    // the labels and the summary get none.
    layout->addLayout(middle, 3);
    // Only AboveLog notes are added here; notes for the other places are added by templateColumn
    // and optionsColumn.
    for (const TabNote& n : description.notes)
        if (n.place == TabNote::AboveLog) layout->addWidget(note(QString::fromUtf8(n.text), n.objectName, n.warning, this));
    layout->addWidget(new QLabel("Log", this));
    layout->addWidget(logBox, 2);
    layout->addWidget(extras->summary);

    connect(browseButton, &QPushButton::clicked, this, [this] { browseClick(); });
}

// The template list with the notes above and under it.
QLayout* ArticleLoaderTab::templateColumn() {
    auto* column = new QVBoxLayout;
    // Filters the description's notes by place, so each note appears once, at its own spot; this
    // column takes AboveTemplate and BelowTemplate.
    auto addNotes = [&](TabNote::Place place) {
        for (const TabNote& n : description_.notes)
            if (n.place == place) column->addWidget(note(QString::fromUtf8(n.text), n.objectName, n.warning, this));
    };
    addNotes(TabNote::AboveTemplate);
    column->addWidget(listedTemplate(description_.templateLines->lines, description_.templateList, this), 1);
    // The captions note goes only with tabs that have a header box.
    if (description_.headerBox.objectName) column->addWidget(captionsNote(this));
    addNotes(TabNote::BelowTemplate);
    return column;
}

// Header box, radio groups, the notes and boxes in their order, then the run buttons at the foot.
QWidget* ArticleLoaderTab::optionsColumn() {
    auto* column = new QWidget(this);
    // The fixed width keeps the options from squeezing the template list, which takes the spare
    // width through its stretch of 1.
    column->setFixedWidth(kOptionsWidth);
    auto* options = new QVBoxLayout(column);
    options->setContentsMargins(0, 0, 0, 0);
    // Tabs without a header box skip both the box and the add-columns button; request and
    // showEvent test headerBox before they use it.
    if (description_.headerBox.objectName) {
        headerBox = checkBox(description_.headerBox, column);
        auto* header = new QHBoxLayout;
        header->addWidget(headerBox, 1);
        if (description_.templateLines)
            header->addWidget(extras->addColumnsButton(*description_.templateLines, [this] { return request(); }, column));
        options->addLayout(header);
    }
    for (const OptionGroup& g : description_.groups) {
        // Groups and boxes are pushed in description order, and that order is the index that
        // choice and ticked take.
        groups.push_back(new RadioGroup(QString::fromUtf8(g.control.caption), *g.items, g.itemIndex, column));
        groups.back()->setObjectName(g.control.objectName);
        options->addWidget(groups.back());
    }
    auto addNotes = [&](TabNote::Place place) {
        for (const TabNote& n : description_.notes)
            if (n.place == place) options->addWidget(note(QString::fromUtf8(n.text), n.objectName, n.warning, column));
    };
    addNotes(TabNote::BeforeBoxes);
    for (const OptionBox& b : description_.boxes) {
        boxes.push_back(checkBox(b.control, column));
        boxes.back()->setChecked(b.ticked);
        options->addWidget(boxes.back());
    }
    addNotes(TabNote::AfterBoxes);
    // The dry-run and outcome boxes follow the tab's own boxes; the stretch then pushes the run
    // buttons to the foot.
    options->addWidget(extras->dryRunBox);
    options->addWidget(extras->outcomeBox);
    options->addStretch();
    // Download buttons sit above the load button, which is always last.
    for (const RunButton& d : description_.downloads) downloadButtons.push_back(runButton(d));
    for (QPushButton* b : downloadButtons) options->addWidget(b);
    loadButton = runButton(description_.load, true);
    options->addWidget(loadButton);
    return column;
}

QPushButton* ArticleLoaderTab::runButton(const RunButton& run, bool load) {
    QPushButton* b = button(QString::fromUtf8(run.control.caption), run.control.objectName, this);
    host_.registerRunButton(b);
    // work is copied into the click handler and lives as long as the connection; the inner lambda
    // refers to that copy.
    connect(b, &QPushButton::clicked, this, [this, work = run.run, load] {
        host_.runExclusive([this, &work, load] {
            // Downloads call the work directly; a load hands the current path text to runLoad
            // along with a callback that calls the work.
            if (!load) return work(*this);
            extras->runLoad(pathField->text().toStdString(), [this, &work] { work(*this); });
        });
    });
    return b;
}

void ArticleLoaderTab::showEvent(QShowEvent* event) {
    // The base handler runs first; after that, only tabs flagged untickHeaderOnShow clear the
    // header box, so a tick from an earlier visit does not carry into the next load.
    QWidget::showEvent(event);
    // Shown as the current page, not a window coming back from the task bar.
    if (headerBox && description_.untickHeaderOnShow && !event->spontaneous()) headerBox->setChecked(false);
}

LoadRequest ArticleLoaderTab::request() const {
    // The path is the field's text at call time; header is false whenever the tab has no header
    // box.
    return {pathField->text().toStdString(), headerBox && headerBox->isChecked()};
}

// at throws std::out_of_range for an index beyond the description's boxes instead of reading past
// the vector.
bool ArticleLoaderTab::ticked(std::size_t box) const { return boxes.at(box)->isChecked(); }

// Returns the selected item index of the group at that position; an index out of range throws as
// in ticked.
int ArticleLoaderTab::choice(std::size_t group) const { return groups.at(group)->itemIndex(); }

void ArticleLoaderTab::browseClick() { chooseWorkbook(context.port, pathField); }

QWidget* makeArticleMasterTab(AppContext& context, RunHost& host, QWidget* parent) {
    using namespace articles;
    // Only this tab unticks its header on show and has two radio groups. Both of its downloads
    // open the warehouse window, and only Descargar Existencia shows that window's stock group.
    return new ArticleLoaderTab(
        {.objectName = "tabAltaArticulos",
         .pathField = "edRuta",
         .browse = {"btnExaminar", kBrowseButton},
         .templateList = "lPlantilla",
         .templateLines = &kArticleTemplate,
         .headerBox = {"cheArtEncabezado", kArticleHeaderBox},
         .untickHeaderOnShow = true,
         .groups = {{{"rgArticulosDuplicados", kDuplicatesGroup}, &kDuplicatesItems},
                    {{"rgArticulosClvDuplicada", kDuplicateKeysGroup}, &kDuplicateKeysItems}},
         .notes = {{"lObligatorio", kArticleLegend, TabNote::AboveLog}},
         .load = {{"btnCargarArticulo", kArticleLoadButton},
                  [](ArticleLoaderTab& tab) {
                      // Each group's index is cast straight to NameDuplicates and KeyDuplicates,
                      // so the item order in kDuplicatesItems and kDuplicateKeysItems decides the
                      // enum value passed on.
                      const LoadRequest r = tab.request();
                      loadArticles(tab.context.dm, tab.context.port, tab.log,
                                   {r.path, r.header, NameDuplicates(tab.choice(0)), KeyDuplicates(tab.choice(1))});
                  }},
         .downloads = {{{"btnDescargaArticulos", "Descargar Artículos"}, afterWarehouse(false, downloadArticles)},
                       {{"btnDescargaExistencia", "Descargar Existencia"}, afterWarehouse(true, downloadStock)}},
         .logBox = "mLog"},
        context, host, parent);
}

QWidget* makePricesTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new ArticleLoaderTab(
        {.objectName = "tabPreciosArticulos",
         .pathField = "edRutaPrecios",
         .browse = {"btnExaminarPA", "Examinar"},
         .templateList = "ListBox2",
         .templateLines = &articles::kPriceTemplate,
         .headerBox = headerBox("cheEncabezadosPrecio"),
         .boxes = {{{"cheCreaPrecio", "Crear Lista de precio."}}, {{"cheActualizaPre", "Actualizar si el precio existe"}}},
         .load = {{"btnCargarPrecios", "Cargar Precios"},
                  [](ArticleLoaderTab& tab) {
                      // The box order fixes the meaning: ticked(0) is cheCreaPrecio and ticked(1)
                      // is cheActualizaPre; the session user goes into the same options.
                      articles::PriceLoadOptions options{tab.ticked(0), tab.ticked(1), tab.context.session.user};
                      articles::loadPrices(tab.context.dm, tab.context.port, tab.log, tab.request(), options);
                  }},
         .downloads = {{{"btnDescargarPrecio", "Descargar Precios"},
                        [](ArticleLoaderTab& tab) {
                            // The cancel flag is lowered before the price-list window opens, and
                            // downloadPrices receives the window's result even when the window was
                            // closed without Aceptar.
                            cancelFlag().lower();
                            articles::PriceDownloadOptions choice = choosePriceList(tab.context.dm, tab.window());
                            articles::downloadPrices(tab.context.dm, tab.context.port, choice);
                        }}},
         .logBox = "mLogPrecios"},
        context, host, parent);
}

QWidget* makeReorderTab(AppContext& context, RunHost& host, QWidget* parent) {
    // The download opens the warehouse window without its stock group.
    return new ArticleLoaderTab(
        {.objectName = "tabPuntosReorden",
         .pathField = "edRutaPuntoReorden",
         .browse = {"btnExaminaPuntoReorden", "Examinar"},
         .templateList = "ListBox1",
         .templateLines = &articles::kReorderTemplate,
         .headerBox = headerBox("cheEncabezadosPReorden"),
         .boxes = {{{"cheActualizaPR", "Actualizar si existe"}}},
         .load = {{"btnCargarPR", "Cargar Información"},
                  [](ArticleLoaderTab& tab) {
                      // ticked(0) is cheActualizaPR, the tab's only option box.
                      articles::loadReorderPoints(tab.context.dm, tab.context.port, tab.log, tab.request(),
                                                  {tab.ticked(0)});
                  }},
         .downloads = {{{"btnDescargaPR", "Descargar Info."}, afterWarehouse(false, articles::downloadReorderPoints)}},
         .logBox = "mLogPR"},
        context, host, parent);
}

QWidget* makeParticularDataTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new ArticleLoaderTab(
        {.objectName = "tabDatosParticulares",
         .pathField = "edRutaDPA",
         .browse = {"btnExaminaDPA", "Examinar"},
         .templateList = "ListBox3",
         .templateLines = &articles::kParticularDataTemplate,
         .headerBox = headerBox("cheEncabezadoDPar"),
         .boxes = {{{"cheExisteDPA", "Actualizar si existe"}}},
         .load = {{"btnCargarDPA", "Cargar Información"},
                  [](ArticleLoaderTab& tab) {
                      articles::loadParticularData(tab.context.dm, tab.context.port, tab.log, tab.request(),
                                                   {tab.ticked(0)});
                  }},
         .downloads = {{{"btnDescargaDPA", "Descargar Info."},
                        [](ArticleLoaderTab& tab) {
                            // This download opens no choice window and calls the core directly.
                            articles::downloadParticularData(tab.context.dm, tab.context.port);
                        }}},
         .logBox = "mLogDPA"},
        context, host, parent);
}

QWidget* makeKitsTab(AppContext& context, RunHost& host, QWidget* parent) {
    using namespace articles;
    // Both kit boxes start ticked; the Label35 note sits above them and the Label60 warning below
    // them.
    return new ArticleLoaderTab(
        {.objectName = "CreaJuegos",
         .pathField = "edRutaJuegos",
         .browse = {"btnExaminaJuegos", kKitBrowseButton},
         .templateList = "lstCrearJuegos",
         .templateLines = &kKitTemplate,
         .headerBox = {"cheEncabezadoJuego", kKitHeaderBox},
         .boxes = {{{"cheRemplaza", kKitReplaceBox}, true}, {{"cheAddComponentes", kKitAddBox}, true}},
         .notes = {{"Label35", kKitUpdateLabel, TabNote::BeforeBoxes},
                   {"Label60", kKitWarningLabel, TabNote::AfterBoxes, true}},
         .load = {{"btnCargaJuegos", kKitLoadButton},
                  [](ArticleLoaderTab& tab) {
                      // ticked(0) is cheRemplaza and ticked(1) is cheAddComponentes, in
                      // description order.
                      const LoadRequest r = tab.request();
                      loadKits(tab.context.dm, tab.context.port, tab.log, {r.path, r.header, tab.ticked(0), tab.ticked(1)});
                  }},
         .logBox = "mLogJuegos"},
        context, host, parent);
}

QWidget* makeClassifiersTab(AppContext& context, RunHost& host, QWidget* parent) {
    using namespace articles;
    // With no header box, request reports header false, and neither the captions note nor the
    // add-columns button is built.
    return new ArticleLoaderTab(
        {.objectName = "Clasificadores",
         .pathField = "edRutaArchivoClasificador",
         .browse = {"btnClasificador", "Examinar"},
         .templateList = "ListBox10",
         .templateLines = &kClassifierTemplate,
         .headerBox = {nullptr, nullptr},  // no header box: row 1 is data
         .boxes = {{{"cheAgregaValoresClas", kClassifierAddBox}, true},
                   {{"cheEliminaValoresPrev", kClassifierDeleteBox}, false}},
         .load = {{"btnCargaClasificador", "Cargar Clasificadores"},
                  [](ArticleLoaderTab& tab) {
                      // ticked(0) is cheAgregaValoresClas, which starts ticked, and ticked(1) is
                      // cheEliminaValoresPrev, which starts unticked.
                      loadClassifiers(tab.context.dm, tab.context.port, tab.log, tab.request(),
                                      {tab.ticked(0), tab.ticked(1)});
                  }},
         .logBox = "mLogClasificador"},
        context, host, parent);
}

QWidget* makeClassifierAssignmentTab(AppContext& context, RunHost& host, QWidget* parent) {
    using namespace articles;
    return new ArticleLoaderTab(
        {.objectName = "AsignaClasificador",
         .pathField = "edAsignaClaArt",
         .browse = {"btnExAsigClaArt", "Examinar"},
         .templateList = "ListBox11",
         .templateLines = &kClassifierAssignmentTemplate,
         .headerBox = headerBox("cheEncabezadoAsigClasif"),
         .boxes = {{{"cheActualizaClasArt", kAssignmentUpdateBox}, true},
                   {{"cheCreaClasifValor", kAssignmentCreateBox}, true}},
         .load = {{"btnCargaClaArt", "Asignar Clasificadores"},
                  [](ArticleLoaderTab& tab) {
                      // ticked(0) is cheActualizaClasArt and ticked(1) is cheCreaClasifValor; both
                      // start ticked.
                      loadClassifierAssignments(tab.context.dm, tab.context.port, tab.log, tab.request(),
                                                {tab.ticked(0), tab.ticked(1)});
                  }},
         .logBox = "mLogClasArt"},
        context, host, parent);
}

QWidget* makeLabelsTab(AppContext& context, RunHost& host, QWidget* parent) {
    using namespace articles;
    // This tab's notes go above and below the template list rather than into the options column.
    return new ArticleLoaderTab(
        {.objectName = "tabEtiquetasMicro",
         .pathField = "edRutaEtiqueta",
         .browse = {"btnExaminarEtiqueta", "Examinar"},
         .templateList = "lstCamposEtiqueta",
         .templateLines = &kLabelTemplate,
         .headerBox = headerBox("cheEncabezadoEtiqueta"),
         .boxes = {{{"cheBorraEtiquetas", kLabelDeleteBox}, true}, {{"cheCreaEtiqueta", kLabelCreateBox}, true}},
         .notes = {{"lPlantillaEtiqueta", "Plantilla", TabNote::AboveTemplate},
                   {"lObligatorioEtiqueta", "(*) Obligatorio", TabNote::BelowTemplate}},
         .load = {{"btnAsignarEtiqueta", "Asignar Etiquetas"},
                  [](ArticleLoaderTab& tab) {
                      // ticked(0) is cheBorraEtiquetas and ticked(1) is cheCreaEtiqueta; both
                      // start ticked.
                      loadLabels(tab.context.dm, tab.context.port, tab.log, tab.request(),
                                 {tab.ticked(0), tab.ticked(1)});
                  }},
         .logBox = "mLogEtiqueta"},
        context, host, parent);
}

QWidget* makeSalesFactorsTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new ArticleLoaderTab(
        {.objectName = "tabFactoresVenta",
         .pathField = "edFactorRuta",
         .browse = {"btnExaminaFactor", "Examinar"},
         .templateList = "lstFactorVenta",
         .templateLines = &articles::kSalesFactorTemplate,
         .headerBox = headerBox("cheEncabezadoFactor"),
         .load = {{"btnCargaFactores", "Cargar Factores"},
                  [](ArticleLoaderTab& tab) {
                      // This loader takes no option boxes, only the path and the header state.
                      articles::loadSalesFactors(tab.context.dm, tab.context.port, tab.log, tab.request());
                  }},
         .downloads = {{{"btnDescargaFactores", "Descargar Factores"},
                        [](ArticleLoaderTab& tab) { articles::downloadSalesFactors(tab.context.dm, tab.context.port); }}},
         .logBox = "mLogFactor"},
        context, host, parent);
}

QWidget* makeArticleKeysTab(AppContext& context, RunHost& host, QWidget* parent) {
    using namespace articles;
    return new ArticleLoaderTab(
        {.objectName = "tabClavesArticulos",
         .pathField = "edRutaClaves",
         .browse = {"btnExaminaClavesArt", "Examinar"},
         .templateList = "ListBox9",
         .templateLines = &kArticleKeyTemplate,
         .headerBox = headerBox("cheEncabezadoClaves"),
         .groups = {{{"rClaveMismoArticulo", kSameArticleGroup}, &kSameArticleItems}},
         .boxes = {{{"cheRolClaveAgrega", kCreateRoleBox}}, {{"cheConcatenaX", kSuffixXBox}, true}},
         .notes = {},
         .load = {{"btnCargaClaves", "Cargar claves"},
                  [](ArticleLoaderTab& tab) {
                      // ticked(0) is cheRolClaveAgrega and ticked(1) is cheConcatenaX, which
                      // starts ticked. The rClaveMismoArticulo index is cast to SameRoleKey, so
                      // the item order in kSameArticleItems decides the value passed on.
                      loadArticleKeys(tab.context.dm, tab.context.port, tab.log, tab.request(),
                                      {tab.ticked(0), tab.ticked(1), SameRoleKey(tab.choice(0))});
                  }},
         .downloads = {{{"btnDescargaClaves", "Descargar claves"},
                        [](ArticleLoaderTab& tab) { downloadArticleKeys(tab.context.dm, tab.context.port); }}},
         .logBox = "mLogClaves"},
        context, host, parent);
}

QWidget* makeSatKeysTab(AppContext& context, RunHost& host, QWidget* parent) {
    using namespace articles;
    return new ArticleLoaderTab(
        {.objectName = "ClavesSAT",
         .pathField = "edClaveSAT",
         .browse = {"btnExaminaClavesSAT", "Examinar"},
         .templateList = "ListBox8",
         .templateLines = &kSatKeyTemplate,
         .headerBox = {nullptr, nullptr},
         .groups = {},
         .boxes = {{{"cheRemplazarSAT", kUpdateSatBox}}},
         .notes = {},
         .load = {{"btnClaveSAT", "Cargar claves SAT"},
                  [](ArticleLoaderTab& tab) {
                      // There is no header box, so the request's header is false; ticked(0) is
                      // cheRemplazarSAT.
                      loadSatKeys(tab.context.dm, tab.context.port, tab.log, tab.request(), {tab.ticked(0)});
                  }},
         .downloads = {{{"btnDescargarSAT", "Descargar SAT"},
                        [](ArticleLoaderTab& tab) { downloadSatKeys(tab.context.dm, tab.context.port); }}},
         .logBox = "mLogSAT"},
        context, host, parent);
}

QWidget* makeArticleTaxesTab(AppContext& context, RunHost& host, QWidget* parent) {
    using namespace articles;
    // No downloads and no header box: the load button is the tab's only registered run button, and
    // request reports header false.
    return new ArticleLoaderTab(
        {.objectName = "ImpuestosArt",
         .pathField = "edImptos",
         .browse = {"btnExaminaImpto", "Examinar"},
         .templateList = "ListBox7",
         .templateLines = &kArticleTaxTemplate,
         .headerBox = {nullptr, nullptr},
         .groups = {},
         .boxes = {{{"cheRemplazaImptos", kReplaceTaxesBox}}},
         .notes = {},
         .load = {{"btnCargaImpuestos", "Cargar Impuestos"},
                  [](ArticleLoaderTab& tab) {
                      // ticked(0) is cheRemplazaImptos, the tab's only option box.
                      loadArticleTaxes(tab.context.dm, tab.context.port, tab.log, tab.request(), {tab.ticked(0)});
                  }},
         .downloads = {},
         .logBox = "mLogImpto"},
        context, host, parent);
}

}  // namespace velmora
