#include "app/tabs/article_tabs.h"

#include "app/tabs/article_dialogs.h"
#include "app/tabs/tab_parts.h"
#include "catalogs/articles/particular_data.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sales_factors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// These templates name their own columns ("[A] ...") and carry hint lines: shown as they are.
QListWidget* listedTemplate(const std::vector<std::string>& lines, const char* objectName, QWidget* parent) {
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

const NamedControl kHeaderBox{"", "El archivo tiene encabezados"};

NamedControl headerBox(const char* objectName) { return {objectName, kHeaderBox.caption}; }

}  // namespace

ArticleLoaderTab::ArticleLoaderTab(const ArticleTabDescription& description, AppContext& context, RunHost& host,
                                   QWidget* parent)
    : QWidget(parent), context(context), description_(description), host_(host) {
    setObjectName(description.objectName);
    pathField = new QLineEdit(this);
    pathField->setObjectName(description.pathField);
    browseButton = button(description.browse.caption, description.browse.objectName, this);
    headerBox = checkBox(description.headerBox, this);
    for (const NamedControl& box : description.boxes) boxes.push_back(checkBox(box, this));
    loadButton = button(QString::fromUtf8(description.load.caption), description.load.objectName, this);
    downloadButton = button(QString::fromUtf8(description.download.caption), description.download.objectName, this);
    logBox = velmora::logBox(log, description.logBox, this);

    auto* path = new QHBoxLayout;
    path->addWidget(pathField, 1);
    path->addWidget(browseButton);
    auto* options = new QVBoxLayout;
    options->addWidget(headerBox);
    for (QCheckBox* box : boxes) options->addWidget(box);
    options->addStretch();
    options->addWidget(downloadButton);
    options->addWidget(loadButton);
    auto* middle = new QHBoxLayout;
    middle->addWidget(listedTemplate(*description.templateLines, description.templateList, this), 1);
    middle->addLayout(options);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Ruta del archivo de Excel", this));
    layout->addLayout(path);
    layout->addLayout(middle);
    layout->addWidget(new QLabel("Log", this));
    layout->addWidget(logBox, 1);

    host_.registerRunButton(loadButton);
    host_.registerRunButton(downloadButton);
    connect(browseButton, &QPushButton::clicked, this, [this] { browseClick(); });
    connect(loadButton, &QPushButton::clicked, this, [this] { loadClick(); });
    connect(downloadButton, &QPushButton::clicked, this, [this] { downloadClick(); });
}

LoadRequest ArticleLoaderTab::request() const { return {pathField->text().toStdString(), headerBox->isChecked()}; }

bool ArticleLoaderTab::ticked(std::size_t box) const { return boxes.at(box)->isChecked(); }

void ArticleLoaderTab::browseClick() { chooseWorkbook(context.port, pathField); }

void ArticleLoaderTab::loadClick() {
    host_.runExclusive([this] { description_.runLoad(*this); });
}

void ArticleLoaderTab::downloadClick() {
    host_.runExclusive([this] { description_.runDownload(*this); });
}

QWidget* makePricesTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new ArticleLoaderTab(
        {"tabPreciosArticulos", "edRutaPrecios", {"btnExaminarPA", "Examinar"}, "ListBox2", &articles::kPriceTemplate,
         headerBox("cheEncabezadosPrecio"),
         {{"cheCreaPrecio", "Crear Lista de precio."}, {"cheActualizaPre", "Actualizar si el precio existe"}},
         {"btnCargarPrecios", "Cargar Precios"}, {"btnDescargarPrecio", "Descargar Precios"}, "mLogPrecios",
         [](ArticleLoaderTab& tab) {
             articles::PriceLoadOptions options{tab.ticked(0), tab.ticked(1), tab.context.session.user};
             articles::loadPrices(tab.context.dm, tab.context.port, tab.log, tab.request(), options);
         },
         [](ArticleLoaderTab& tab) {
             cancelFlag().lower();
             articles::PriceDownloadOptions choice = choosePriceList(tab.context.dm, tab.window());
             articles::downloadPrices(tab.context.dm, tab.context.port, choice);
         }},
        context, host, parent);
}

QWidget* makeReorderTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new ArticleLoaderTab(
        {"tabPuntosReorden", "edRutaPuntoReorden", {"btnExaminaPuntoReorden", "Examinar"}, "ListBox1",
         &articles::kReorderTemplate, headerBox("cheEncabezadosPReorden"), {{"cheActualizaPR", "Actualizar si existe"}},
         {"btnCargarPR", "Cargar Información"}, {"btnDescargaPR", "Descargar Info."}, "mLogPR",
         [](ArticleLoaderTab& tab) {
             articles::loadReorderPoints(tab.context.dm, tab.context.port, tab.log, tab.request(), {tab.ticked(0)});
         },
         [](ArticleLoaderTab& tab) {
             cancelFlag().lower();
             articles::WarehouseChoice choice = chooseWarehouse(tab.context.dm, false, tab.window());
             articles::downloadReorderPoints(tab.context.dm, tab.context.port, choice);
         }},
        context, host, parent);
}

QWidget* makeParticularDataTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new ArticleLoaderTab(
        {"tabDatosParticulares", "edRutaDPA", {"btnExaminaDPA", "Examinar"}, "ListBox3",
         &articles::kParticularDataTemplate, headerBox("cheEncabezadoDPar"), {{"cheExisteDPA", "Actualizar si existe"}},
         {"btnCargarDPA", "Cargar Información"}, {"btnDescargaDPA", "Descargar Info."}, "mLogDPA",
         [](ArticleLoaderTab& tab) {
             articles::loadParticularData(tab.context.dm, tab.context.port, tab.log, tab.request(), {tab.ticked(0)});
         },
         [](ArticleLoaderTab& tab) { articles::downloadParticularData(tab.context.dm, tab.context.port); }},
        context, host, parent);
}

QWidget* makeSalesFactorsTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new ArticleLoaderTab(
        {"tabFactoresVenta", "edFactorRuta", {"btnExaminaFactor", "Examinar"}, "lstFactorVenta",
         &articles::kSalesFactorTemplate, headerBox("cheEncabezadoFactor"), {}, {"btnCargaFactores", "Cargar Factores"},
         {"btnDescargaFactores", "Descargar Factores"}, "mLogFactor",
         [](ArticleLoaderTab& tab) {
             articles::loadSalesFactors(tab.context.dm, tab.context.port, tab.log, tab.request());
         },
         [](ArticleLoaderTab& tab) { articles::downloadSalesFactors(tab.context.dm, tab.context.port); }},
        context, host, parent);
}

}  // namespace velmora
