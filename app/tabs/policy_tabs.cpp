/*
 * Builds the five discount-policy pages and turns their controls into option structs for the
 * policies loaders. PolicyPage holds what the pages share: small factories that give each widget
 * its object name, a load section that addLoadControls places under the page's own form, and
 * runLoad, which runs a load through the host and the extras controls. Each page's constructor
 * builds its form, then calls addLoadControls, then copies pathField and connects loadButton,
 * because both exist only after that call. Show handlers reset the controls and, when a company is
 * open, refill the lookup combo boxes; click handlers read every control inside runLoad and pass
 * the options, the port and the page's log to a loader.
 */
#include "app/tabs/policy_tabs.h"

#include "app/tabs/tab_parts.h"
#include "policies/article_policy.h"
#include "policies/client_policy.h"
#include "policies/maximum.h"
#include "policies/page_captions.h"
#include "policies/page_lists.h"
#include "policies/promotion.h"
#include "policies/volume.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace captions = policies::captions;

namespace {

// Only the calendar day is kept; year, month and day go into the database date in that order.
db::Date dateOf(const QDateEdit* picker) {
    const QDate d = picker->date();
    return {d.year(), d.month(), d.day()};
}

db::Time timeOf(const QTimeEdit* picker) {
    const QTime t = picker->time();
    // Hours, minutes and seconds come from the picker, and the fourth field is always 0.
    return {t.hour(), t.minute(), t.second(), 0};
}

// QString::toStdString yields UTF-8, so accented text reaches the loaders as UTF-8 bytes.
std::string textOf(const QLineEdit* field) { return field->text().toStdString(); }

// The key of the entry chosen in a lookup combo box, if any.
std::optional<std::int64_t> chosenId(const QComboBox* combo) {
    // Index -1 means nothing is chosen, as after fill finds no match; otherwise the data is the
    // qlonglong id that fill stored.
    if (combo->currentIndex() < 0) return std::nullopt;
    return combo->currentData().toLongLong();
}

// Fills a lookup combo box with the entries, keeping the entry chosen before when it is still there.
void fill(QComboBox* combo, const std::vector<policies::ListEntry>& entries) {
    // The choice must be read before clear(), which empties the box and drops its current index.
    const std::optional<std::int64_t> chosen = chosenId(combo);
    combo->clear();
    for (const policies::ListEntry& e : entries)
        combo->addItem(QString::fromStdString(e.name), QVariant::fromValue<qlonglong>(e.id));
    // If id 7 was chosen and now sits at index 2, index 2 is chosen again; if 7 is gone, findData
    // gives -1, the box shows no choice, and chosenId then returns nullopt.
    combo->setCurrentIndex(chosen ? combo->findData(QVariant::fromValue<qlonglong>(*chosen)) : -1);
}

// A box that enables its pickers exactly when it is ticked.
void enables(QCheckBox* box, std::initializer_list<QWidget*> pickers) {
    // An initializer_list's elements live only for this call, so the lambda keeps its own vector
    // copy; the box is the context object, so the connection ends with the box.
    QObject::connect(box, &QCheckBox::toggled, box, [pickers = std::vector<QWidget*>(pickers)](bool ticked) {
        for (QWidget* p : pickers) p->setEnabled(ticked);
    });
    // toggled fires only on a change, so the pickers are set once here to match the box's present
    // state.
    for (QWidget* p : pickers) p->setEnabled(box->isChecked());
}

// Two pickers on one row with the label between them ("al", "a").
QWidget* pair(QWidget* first, const QString& between, QWidget* second, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    // An empty label, as on the price-list row and the volume date row, puts the two widgets side
    // by side with nothing between them.
    if (!between.isEmpty()) layout->addWidget(new QLabel(between, row));
    layout->addWidget(second);
    // The stretch keeps the pair at the left of its form row.
    layout->addStretch();
    return row;
}

}  // namespace

// layout_ is built with the page as parent, which makes it the page's layout; subclasses add their
// form to it before the load section.
PolicyPage::PolicyPage(AppContext& context, RunHost& host, const QString& objectName, QWidget* parent)
    : QWidget(parent), context_(context), host_(host), layout_(new QVBoxLayout(this)) {
    setObjectName(objectName);
}

// Each factory parents the widget to the page and sets its object name, so it can be found by name
// with findChild, as folderBox does for the folder's boxes.
QLineEdit* PolicyPage::field(const char* objectName) {
    auto* f = new QLineEdit(this);
    f->setObjectName(objectName);
    return f;
}

QCheckBox* PolicyPage::box(const char* caption, const char* objectName) {
    auto* b = new QCheckBox(caption, this);
    b->setObjectName(objectName);
    return b;
}

QDateEdit* PolicyPage::datePicker(const char* objectName) {
    // Starts on today's date, with a pop-up calendar and day/month/year display.
    auto* p = new QDateEdit(QDate::currentDate(), this);
    p->setObjectName(objectName);
    p->setCalendarPopup(true);
    p->setDisplayFormat("dd/MM/yyyy");
    return p;
}

QTimeEdit* PolicyPage::timePicker(const char* objectName) {
    // Starts at the current time and shows only hours and minutes, but the seconds stay in the
    // value and are read by timeOf.
    auto* p = new QTimeEdit(QTime::currentTime(), this);
    p->setObjectName(objectName);
    p->setDisplayFormat("HH:mm");
    return p;
}

QComboBox* PolicyPage::lookupBox(const char* objectName) {
    auto* c = new QComboBox(this);
    c->setObjectName(objectName);
    return c;
}

void PolicyPage::addLoadControls(const char* pathName, const char* browseName, const char* listName,
                                 const LoadTemplate& templateLines, const char* loadName,
                                 const char* loadCaption, const char* logName) {
    // Sets the shared members pathField, browseButton, loadButton, logView and extras; a subclass
    // calls this once and may use those members only afterwards.
    pathField = field(pathName);
    browseButton = button(captions::kBrowse, browseName, this);
    auto* pathLabel = new QLabel(captions::kPath, this);
    pathLabel->setBuddy(pathField);
    auto* path = new QHBoxLayout;
    path->addWidget(pathField, 1);
    path->addWidget(browseButton);

    // The template lines are shown for reference only: no selection and no focus.
    auto* list = new QListWidget(this);
    list->setObjectName(listName);
    for (const std::string& line : templateLines.lines) list->addItem(QString::fromStdString(line));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);

    loadButton = button(loadCaption, loadName, this);
    // logBox ties the view to log_, so every line a loader writes to log_ appears here and
    // clearing log_ empties it.
    logView = logBox(log_, logName, this);
    // offersDryRun is false, so the dry-run box is shown disabled and never takes effect on these
    // pages; passing the template makes extras create its download button.
    extras = new LoadExtrasControls(context_.port, &templateLines, false, this);
    path->addWidget(extras->templateButton);

    // Added after the subclass's form, so the path row, template, options, load button, log and
    // summary come below the page's own controls in this order, and the log takes the spare
    // height.
    layout_->addWidget(pathLabel);
    layout_->addLayout(path);
    layout_->addWidget(new QLabel(captions::kTemplate, this));
    layout_->addWidget(list);
    layout_->addWidget(new QLabel(captions::kRequired, this));
    layout_->addWidget(extras->dryRunBox);
    layout_->addWidget(extras->outcomeBox);
    layout_->addWidget(loadButton, 0, Qt::AlignLeft);
    layout_->addWidget(new QLabel(captions::kLog, this));
    layout_->addWidget(logView, 1);
    layout_->addWidget(extras->summary);

    // Only the load button is registered with the host as a run button; the browse and template
    // buttons are left out.
    host_.registerRunButton(loadButton);
    // Browse only fills pathField; nothing is read from the file until a load runs.
    connect(browseButton, &QPushButton::clicked, this, [this] { chooseWorkbook(context_.port, pathField); });
}

void PolicyPage::runLoad(const std::function<void()>& load) {
    // The host runs the lambda exclusively; extras->runLoad gets the path text and no template, so
    // remembered column choices are matched by path alone, and then it calls load.
    host_.runExclusive([this, load] { extras->runLoad(textOf(pathField), load); });
}

QCheckBox* PolicyPage::folderBox(const char* objectName) const {
    // Looks the box up by object name across the whole window; a window without the box gives
    // nullptr.
    return window() ? window()->findChild<QCheckBox*>(objectName) : nullptr;
}

policies::PolicyRequest PolicyPage::request(QLineEdit* nameField) const {
    const QCheckBox* update = folderBox("cheActualizaPolitica");
    const QCheckBox* purge = folderBox("cheEliminaDetalle");
    // A folder box that is not found counts as unticked; the fields are path, name, update and
    // purge, in that order.
    return {textOf(pathField), textOf(nameField), update && update->isChecked(), purge && purge->isChecked()};
}

bool PolicyPage::companyOpen() const { return context_.dm.fdConexion.connected(); }

// ---- "Pol. Dscto. Promo"

PromotionPage::PromotionPage(AppContext& context, RunHost& host, QWidget* parent)
    : PolicyPage(context, host, "tabPoliticaPromo", parent) {
    edNomPromo = field("edNomPromo");
    dbListaPrecio = lookupBox("dbListaPrecio");
    chePromoTodoPre = box(captions::kAllLists, "chePromoTodoPre");
    edDsctoGral = field("edDsctoGral");
    cheVigencia = box(captions::kValidity, "cheVigencia");
    dFechaIni = datePicker("dFechaIni");
    dFechaFin = datePicker("dFechaFin");
    cheHorario = box(captions::kHours, "cheHorario");
    dHoraIni = timePicker("dHoraIni");
    dHoraFin = timePicker("dHoraFin");
    cheExclusiva = box(captions::kExclusive, "cheExclusiva");
    cheHabilitada = box(captions::kEnabled, "cheHabilitada");

    // The check boxes lead their rows as label widgets, so each tick sits beside the pickers it
    // enables; the dates are joined by "al" and the hours by "a".
    auto* form = new QFormLayout;
    form->addRow(captions::kPromotionName, edNomPromo);
    form->addRow(captions::kPriceList, pair(dbListaPrecio, "", chePromoTodoPre, this));
    form->addRow(captions::kGeneralDiscount, edDsctoGral);
    form->addRow(cheVigencia, pair(dFechaIni, "al", dFechaFin, this));
    form->addRow(cheHorario, pair(dHoraIni, "a", dHoraFin, this));
    form->addRow(cheExclusiva);
    form->addRow(cheHabilitada);
    layout_->addLayout(form);
    addLoadControls("edRutaPolitica", "btnExaminarPromo", "ListBox13", policies::kPromotionTemplate,
                    "btnCargaPolPromo", captions::kLoadPolitica, "mLogPolitica");
    // pathField is set only by addLoadControls, so this copy must come after that call.
    edRutaPolitica = pathField;

    // Both boxes start unticked, so the date and time pickers start disabled.
    enables(cheVigencia, {dFechaIni, dFechaFin});  // cheVigenciaClick
    enables(cheHorario, {dHoraIni, dHoraFin});     // cheHorarioClick
    // Ticking "all lists" only disables the single-list combo; its chosen id is still read and
    // sent on load.
    connect(chePromoTodoPre, &QCheckBox::toggled, this, [this](bool all) { dbListaPrecio->setEnabled(!all); });
    // loadButton exists only after addLoadControls, so the connection is made here.
    connect(loadButton, &QPushButton::clicked, this, [this] { btnCargaPolPromoClick(); });
}

void PromotionPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; only shows the program causes, such as switching to this page, reset it.
    if (!event->spontaneous()) tabPoliticaPromoShow();
}

void PromotionPage::tabPoliticaPromoShow() {
    edNomPromo->clear();
    edDsctoGral->clear();
    edRutaPolitica->clear();
    // setChecked(false) emits toggled only when the box was ticked, so the pickers are disabled
    // explicitly for the case it was already unticked.
    cheVigencia->setChecked(false);
    dFechaIni->setEnabled(false);
    dFechaFin->setEnabled(false);
    dFechaIni->setDate(QDate::currentDate());
    dFechaFin->setDate(QDate::currentDate());
    cheHorario->setChecked(false);
    dHoraIni->setEnabled(false);
    dHoraFin->setEnabled(false);
    dHoraIni->setTime(QTime::currentTime());
    dHoraFin->setTime(QTime::currentTime());
    cheExclusiva->setChecked(false);
    cheHabilitada->setChecked(false);
    // Also unticks the folder's "update policy" box when the window has it.
    if (QCheckBox* update = folderBox("cheActualizaPolitica")) update->setChecked(false);
    // Without an open company the combo keeps its earlier entries and nothing is read from the
    // database.
    if (!companyOpen()) return;
    context_.dm.fdPoliticasTrans.restart();
    // fill keeps the earlier price-list choice when its id is still in the list.
    fill(dbListaPrecio, policies::priceLists(context_.dm));
}

void PromotionPage::btnCargaPolPromoClick() {
    // Everything runs inside runLoad, so the controls are read when the host starts the run, with
    // the load extras already in place.
    runLoad([this] {
        policies::PromotionOptions o;
        o.policy = request(edNomPromo);
        // The list of price lists is read again; the choice stays.
        if (!o.policy.path.empty() && !o.policy.name.empty() && companyOpen())
            fill(dbListaPrecio, policies::priceLists(context_.dm));
        // Read after the refill, so a price list that has left the database gives nullopt.
        o.priceList = chosenId(dbListaPrecio);
        // allLists is sent alongside priceList; the loader receives both even when the box is
        // ticked.
        o.allLists = chePromoTodoPre->isChecked();
        o.generalDiscount = textOf(edDsctoGral);
        o.validity = cheVigencia->isChecked();
        // Dates and times are read whether or not validity and hours are ticked; the two flags
        // tell the loader whether they apply.
        o.firstDay = dateOf(dFechaIni);
        o.lastDay = dateOf(dFechaFin);
        o.hours = cheHorario->isChecked();
        o.startTime = timeOf(dHoraIni);
        o.endTime = timeOf(dHoraFin);
        o.exclusive = cheExclusiva->isChecked();
        o.enabled = cheHabilitada->isChecked();
        // The page's own log_ is passed, so the loader's messages appear in logView.
        policies::loadPromotionPolicy(context_.dm, context_.port, log_, o);
    });
}

// ---- "Pol.Dscto.Volumen"

VolumePage::VolumePage(AppContext& context, RunHost& host, QWidget* parent)
    : PolicyPage(context, host, "tabPoliticaVolumen", parent) {
    edPoliticaVol = field("edPoliticaVol");
    cheVigenciaVol = box(captions::kValidity, "cheVigenciaVol");
    dFechaIniVol = datePicker("dFechaIniVol");
    dFechaFinVol = datePicker("dFechaFinVol");
    cheHabilitadaVol = box(captions::kEnabled, "cheHabilitadaVol");
    cheExclusivaVol = box(captions::kExclusive, "cheExclusivaVol");

    auto* form = new QFormLayout;
    form->addRow(captions::kPolicyName, edPoliticaVol);
    // Unlike the other pages, the validity dates have no word between them.
    form->addRow(cheVigenciaVol, pair(dFechaIniVol, "", dFechaFinVol, this));
    form->addRow(cheHabilitadaVol);
    form->addRow(cheExclusivaVol);
    layout_->addLayout(form);
    addLoadControls("edRutaVol", "btnPoliticaVol", "lsItemPolVol", policies::kVolumeTemplate, "btnCargarPoliticaVol",
                    captions::kLoadPolitica2, "mLogPoliticaVol");
    edRutaVol = pathField;

    enables(cheVigenciaVol, {dFechaIniVol, dFechaFinVol});  // cheVigenciaVolClick
    connect(loadButton, &QPushButton::clicked, this, [this] { btnCargarPoliticaVolClick(); });
}

void VolumePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) tabPoliticaVolumenShow();
}

// Resets only the two dates to today; the name, path and boxes keep their values between visits.
void VolumePage::tabPoliticaVolumenShow() {
    dFechaIniVol->setDate(QDate::currentDate());
    dFechaFinVol->setDate(QDate::currentDate());
}

void VolumePage::btnCargarPoliticaVolClick() {
    runLoad([this] {
        policies::VolumeOptions o;
        o.policy = request(edPoliticaVol);
        o.validity = cheVigenciaVol->isChecked();
        o.firstDay = dateOf(dFechaIniVol);
        o.lastDay = dateOf(dFechaFinVol);
        o.enabled = cheHabilitadaVol->isChecked();
        o.exclusive = cheExclusivaVol->isChecked();
        policies::loadVolumePolicy(context_.dm, context_.port, log_, o);
    });
}

// ---- "Pol.Dscto.Cliente"

ClientPolicyPage::ClientPolicyPage(AppContext& context, RunHost& host, QWidget* parent)
    : PolicyPage(context, host, "tabPoliticaCliente", parent) {
    edPolCliente = field("edPolCliente");
    dbPrecioCliente = lookupBox("dbPrecioCliente");
    dbPolArticulos = lookupBox("dbPolArticulos");
    cheVigenciaCli = box(captions::kValidity, "cheVigenciaCli");
    dFechaIniCli = datePicker("dFechaIniCli");
    dFechaFinCli = datePicker("dFechaFinCli");
    cheHabilitadaCli = box(captions::kEnabled, "cheHabilitadaCli");

    auto* form = new QFormLayout;
    form->addRow(captions::kPolicyName, edPolCliente);
    form->addRow(captions::kPriceList, dbPrecioCliente);
    form->addRow(captions::kArticlePolicy, dbPolArticulos);
    form->addRow(cheVigenciaCli, pair(dFechaIniCli, "al", dFechaFinCli, this));
    form->addRow(cheHabilitadaCli);
    layout_->addLayout(form);
    addLoadControls("edRutaPolCliente", "btnRutaPolCliente", "ListBox15", policies::kClientPolicyTemplate,
                    "btnCargarPolCliente", captions::kLoadPolitica2, "mLogPolCli");
    edRutaPolCliente = pathField;

    enables(cheVigenciaCli, {dFechaIniCli, dFechaFinCli});  // cheVigenciaCliClick
    connect(loadButton, &QPushButton::clicked, this, [this] { btnCargarPolClienteClick(); });
}

void ClientPolicyPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) tabPoliticaClienteShow();
}

// Resets like the promotion page but leaves the folder's update box alone, then refills both
// lookups when a company is open.
void ClientPolicyPage::tabPoliticaClienteShow() {
    edPolCliente->clear();
    edRutaPolCliente->clear();
    dFechaIniCli->setDate(QDate::currentDate());
    dFechaFinCli->setDate(QDate::currentDate());
    cheVigenciaCli->setChecked(false);
    dFechaIniCli->setEnabled(false);
    dFechaFinCli->setEnabled(false);
    cheHabilitadaCli->setChecked(false);
    if (!companyOpen()) return;
    context_.dm.fdPoliticasTrans.restart();
    fill(dbPrecioCliente, policies::priceLists(context_.dm));
    // Each fill keeps its own earlier choice when that id is still present.
    fill(dbPolArticulos, policies::articlePolicies(context_.dm));
}

void ClientPolicyPage::btnCargarPolClienteClick() {
    runLoad([this] {
        policies::ClientPolicyOptions o;
        o.policy = request(edPolCliente);
        // The two lists are read again; the choices stay.
        if (!o.policy.path.empty() && !o.policy.name.empty() && companyOpen()) {
            fill(dbPrecioCliente, policies::priceLists(context_.dm));
            fill(dbPolArticulos, policies::articlePolicies(context_.dm));
        }
        // Both ids are read after the refill; either is nullopt when its combo shows no choice.
        o.priceList = chosenId(dbPrecioCliente);
        o.articlePolicy = chosenId(dbPolArticulos);
        o.validity = cheVigenciaCli->isChecked();
        o.firstDay = dateOf(dFechaIniCli);
        o.lastDay = dateOf(dFechaFinCli);
        o.enabled = cheHabilitadaCli->isChecked();
        policies::loadClientPolicy(context_.dm, context_.port, log_, o);
    });
}

// ---- "Pol.Dscto. Artículos"

ArticlePolicyPage::ArticlePolicyPage(AppContext& context, RunHost& host, QWidget* parent)
    : PolicyPage(context, host, "tabPoliticaArticulo", parent) {
    edPoliticaArticulo = field("edPoliticaArticulo");
    edDsctoGralArt = field("edDsctoGralArt");
    cheExclusivaArt = box(captions::kExclusive, "cheExclusivaArt");

    auto* form = new QFormLayout;
    form->addRow(captions::kPolicyName, edPoliticaArticulo);
    form->addRow(captions::kGeneralDiscount, edDsctoGralArt);
    form->addRow(cheExclusivaArt);
    layout_->addLayout(form);
    addLoadControls("edRutaPolArt", "btnExaminarPolArt", "ListBox16", policies::kArticlePolicyTemplate,
                    "btnGuardarPolArt", captions::kLoadPolitica, "mLogPoliticaArt");
    edRutaPolArt = pathField;
    // This page has no show handler, so its fields keep their values between visits.
    connect(loadButton, &QPushButton::clicked, this, [this] { btnGuardarPolArtClick(); });
}

void ArticlePolicyPage::btnGuardarPolArtClick() {
    runLoad([this] {
        // Aggregate order: the shared request, the general discount text, then the exclusive flag.
        policies::ArticlePolicyOptions o{request(edPoliticaArticulo), textOf(edDsctoGralArt),
                                         cheExclusivaArt->isChecked()};
        policies::loadArticlePolicy(context_.dm, context_.port, log_, o);
    });
}

// ---- "Pol.Dscto.Máximo"

MaximumPage::MaximumPage(AppContext& context, RunHost& host, QWidget* parent)
    : PolicyPage(context, host, "tabPoliticaMax", parent) {
    edPoliticaMax = field("edPoliticaMax");
    edDsctoGralMax = field("edDsctoGralMax");
    cheVigenciaMax = box(captions::kValidity, "cheVigenciaMax");
    dFechaIniMax = datePicker("dFechaIniMax");
    dFechaFinMax = datePicker("dFechaFinMax");
    cheHabilitadaMax = box(captions::kEnabled, "cheHabilitadaMax");

    auto* form = new QFormLayout;
    form->addRow(captions::kPolicyName, edPoliticaMax);
    form->addRow(captions::kGeneralDiscount, edDsctoGralMax);
    form->addRow(cheVigenciaMax, pair(dFechaIniMax, "al", dFechaFinMax, this));
    form->addRow(cheHabilitadaMax);
    layout_->addLayout(form);
    addLoadControls("edRutaPoliticaMax", "btnExaminarPromoMax", "ListBox12", policies::kMaximumTemplate,
                    "btnCargaPolPromMax", captions::kLoadPolitica, "mLogPoliticaMax");
    edRutaPoliticaMax = pathField;

    enables(cheVigenciaMax, {dFechaIniMax, dFechaFinMax});  // cheVigenciaMaxClick
    connect(loadButton, &QPushButton::clicked, this, [this] { btnCargaPolPromMaxClick(); });
}

void MaximumPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) tabPoliticaMaxShow();
}

void MaximumPage::tabPoliticaMaxShow() {
    edPoliticaMax->clear();
    edDsctoGralMax->clear();
    edRutaPoliticaMax->clear();
    cheVigenciaMax->setChecked(false);
    dFechaIniMax->setEnabled(false);
    dFechaFinMax->setEnabled(false);
    dFechaIniMax->setDate(QDate::currentDate());
    dFechaFinMax->setDate(QDate::currentDate());
    cheHabilitadaMax->setChecked(false);
    // Clearing log_ also clears logView through the callback logBox registered, so the previous
    // run's lines disappear; no other page clears its log on show.
    log_.clear();
}

void MaximumPage::btnCargaPolPromMaxClick() {
    runLoad([this] {
        policies::MaximumOptions o;
        o.policy = request(edPoliticaMax);
        // The general maximum is sent as entered, as text.
        o.generalMaximum = textOf(edDsctoGralMax);
        o.validity = cheVigenciaMax->isChecked();
        o.firstDay = dateOf(dFechaIniMax);
        o.lastDay = dateOf(dFechaFinMax);
        o.enabled = cheHabilitadaMax->isChecked();
        policies::loadMaximumPolicy(context_.dm, context_.port, log_, o);
    });
}

// Each factory returns the page as a plain QWidget owned by the given parent.
QWidget* makePromotionPage(AppContext& c, RunHost& h, QWidget* p) { return new PromotionPage(c, h, p); }
QWidget* makeVolumePage(AppContext& c, RunHost& h, QWidget* p) { return new VolumePage(c, h, p); }
QWidget* makeClientPolicyPage(AppContext& c, RunHost& h, QWidget* p) { return new ClientPolicyPage(c, h, p); }
QWidget* makeArticlePolicyPage(AppContext& c, RunHost& h, QWidget* p) { return new ArticlePolicyPage(c, h, p); }
QWidget* makeMaximumPage(AppContext& c, RunHost& h, QWidget* p) { return new MaximumPage(c, h, p); }

}  // namespace velmora
