/*
 * Builds the countries, states and cities tab: one workbook path and one header box feed three
 * blocks. Each block has download, load, template and columns buttons. LoadExtrasControls supplies
 * the dry-run and outcome boxes, the summary and each block's template and columns buttons. A load
 * runs inside host_.runExclusive, through extras->runLoad, with the block's core function and its
 * template. The downloads call the core directly, with no log.
 */
#include "app/tabs/places_tab.h"

#include "app/tabs/tab_parts.h"
#include "catalogs/partners/places.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Rows every block's template list shows, so the three blocks keep their buttons on one line.
constexpr int kTemplateRows = 4;

// One of the blocks "País", "Estados", "Ciudades": the template, its two buttons, its
// template button and its "Columnas…" (each load has its own columns in the one workbook).
QGroupBox* block(const QString& title, const LoadTemplate& columns, QPushButton* download,
                 QPushButton* load, QToolButton* templateButton, QPushButton* columnsButton, QWidget* parent) {
    // Each block owns its template list, but the buttons are made by the caller and only placed
    // here.
    auto* box = new QGroupBox(title, parent);
    // Two rows, so that the three blocks fit side by side in the window.
    auto* buttons = new QGridLayout;
    buttons->addWidget(download, 0, 0);
    buttons->addWidget(load, 0, 1);
    buttons->addWidget(templateButton, 1, 0);
    buttons->addWidget(columnsButton, 1, 1);
    // The template button keeps a fixed height so it lines up with the columns button beside it.
    templateButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* list = templateList(columns.lines, box);
    // Height covers four rows, both frame edges and 4 px. For example, a 16 px row and a 1 px
    // frame give 64 + 2 + 4 = 70 px.
    list->setFixedHeight(list->sizeHintForRow(0) * kTemplateRows + 2 * list->frameWidth() + 4);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(list);
    layout->addLayout(buttons);
    return box;
}

}  // namespace

PlacesTab::PlacesTab(AppContext& context, RunHost& host, QWidget* parent)
    : QWidget(parent), context_(context), host_(host) {
    setObjectName("tabPaisesEdosCds");
    edRutaPEC = new QLineEdit(this);
    edRutaPEC->setObjectName("edRutaPEC");
    btnExaminaPEC = button("Examinar", "btnExaminaPEC", this);
    cheEncabezadoPEC = new QCheckBox("El archivo contiene encabezados.", this);
    cheEncabezadoPEC->setObjectName("cheEncabezadoPEC");
    btnDescargaPais = button("Descargar", "btnDescargaPais", this);
    btnCargaPaises = button("Cargar", "btnCargaPaises", this);
    btnDescargaEdo = button("Descargar", "btnDescargaEdo", this);
    btnCargaEdo = button("Cargar", "btnCargaEdo", this);
    btnDescargaCD = button("Descargar", "btnDescargaCD", this);
    btnCargaCD = button("Cargar", "btnCargaCD", this);
    mLogPEC = logBox(log_, "mLogPEC", this);
    // The extras are made first, because the three blocks take their template and columns buttons
    // from them.
    extras = new LoadExtrasControls(context.port, nullptr, true, this);

    auto* path = new QHBoxLayout;
    path->addWidget(edRutaPEC, 1);
    path->addWidget(btnExaminaPEC);
    auto* blocks = new QHBoxLayout;
    auto templateButton = [this](const LoadTemplate& lines, const char* name) {
        return extras->addTemplateButton(lines, name, this);
    };
    auto columnsButton = [this](const LoadTemplate& lines, const char* name) {
        // The columns button gets a callback, so request() is read when it is clicked, with the
        // path and header box as they are then.
        return extras->addColumnsButton(lines, [this] { return request(); }, this, name);
    };
    // Each template's columns are passed twice: once for the block's list and once for its two
    // extra buttons.
    blocks->addWidget(block("País", places::kCountryTemplate, btnDescargaPais, btnCargaPaises,
                            templateButton(places::kCountryTemplate, "btnPlantillaPais"),
                            columnsButton(places::kCountryTemplate, "btnColumnasPais"), this));
    blocks->addWidget(block("Estados", places::kStateTemplate, btnDescargaEdo, btnCargaEdo,
                            templateButton(places::kStateTemplate, "btnPlantillaEdo"),
                            columnsButton(places::kStateTemplate, "btnColumnasEdo"), this));
    blocks->addWidget(block("Ciudades", places::kCityTemplate, btnDescargaCD, btnCargaCD,
                            templateButton(places::kCityTemplate, "btnPlantillaCD"),
                            columnsButton(places::kCityTemplate, "btnColumnasCD"), this));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(cheEncabezadoPEC);
    boxes->addWidget(extras->dryRunBox);
    boxes->addWidget(extras->outcomeBox);
    boxes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Ruta del archivo de Excel", this));
    layout->addLayout(path);
    layout->addLayout(boxes);
    layout->addLayout(blocks);
    layout->addWidget(captionsNote(this));
    layout->addWidget(new QLabel("Log", this));
    layout->addWidget(mLogPEC, 1);
    layout->addWidget(extras->summary);

    // Only the six download and load buttons are registered with the host; "Examinar" and the
    // extras' buttons are not.
    for (QPushButton* b : {btnDescargaPais, btnCargaPaises, btnDescargaEdo, btnCargaEdo, btnDescargaCD, btnCargaCD})
        host_.registerRunButton(b);
    connect(btnExaminaPEC, &QPushButton::clicked, this, [this] { btnExaminaPECClick(); });
    connect(btnCargaPaises, &QPushButton::clicked, this, [this] { btnCargaPaisesClick(); });
    connect(btnCargaEdo, &QPushButton::clicked, this, [this] { btnCargaEdoClick(); });
    connect(btnCargaCD, &QPushButton::clicked, this, [this] { btnCargaCDClick(); });
    connect(btnDescargaPais, &QPushButton::clicked, this, [this] { btnDescargaPaisClick(); });
    connect(btnDescargaEdo, &QPushButton::clicked, this, [this] { btnDescargaEdoClick(); });
    connect(btnDescargaCD, &QPushButton::clicked, this, [this] { btnDescargaCDClick(); });
}

// The request is the path text and the header box state, read fresh on every call.
LoadRequest PlacesTab::request() const { return {edRutaPEC->text().toStdString(), cheEncabezadoPEC->isChecked()}; }

void PlacesTab::btnExaminaPECClick() { chooseWorkbook(context_.port, edRutaPEC); }

void PlacesTab::runLoad(RunResult (*load)(Tdm&, UserPort&, LoadLog&, const LoadRequest&),
                        const LoadTemplate& loadTemplate) {
    // extras->runLoad gets the path, a callback that runs the core load with the current request,
    // and the block's template. The core's RunResult is discarded.
    host_.runExclusive([this, load, &loadTemplate] {
        extras->runLoad(edRutaPEC->text().toStdString(), [&] { load(context_.dm, context_.port, log_, request()); },
                        &loadTemplate);
    });
}

// Each load button pairs its core function with its own template, so the extras check the matching
// columns.
void PlacesTab::btnCargaPaisesClick() { runLoad(places::loadCountries, places::kCountryTemplate); }

void PlacesTab::btnCargaEdoClick() { runLoad(places::loadStates, places::kStateTemplate); }

void PlacesTab::btnCargaCDClick() { runLoad(places::loadCities, places::kCityTemplate); }

// Downloads go straight to the core, with no dry run, outcome box or log.
void PlacesTab::btnDescargaPaisClick() {
    host_.runExclusive([this] { places::downloadCountries(context_.dm, context_.port); });
}

void PlacesTab::btnDescargaEdoClick() {
    host_.runExclusive([this] { places::downloadStates(context_.dm, context_.port); });
}

void PlacesTab::btnDescargaCDClick() {
    host_.runExclusive([this] { places::downloadCities(context_.dm, context_.port); });
}

// The caller decides where the tab goes; the parent given here owns it.
QWidget* makePlacesTab(AppContext& context, RunHost& host, QWidget* parent) {
    return new PlacesTab(context, host, parent);
}

}  // namespace velmora
