/*
 * Builds the Qt windows for purchase and sales documents over their core windows.
 * CommercialDialog::build creates the shared controls from a Labels set, and each subclass passes
 * its own captions and names, then keeps dbParty and edFolioBox under its own field names. Values
 * move one way at a time: passControlsToCore copies the controls into the core, the handler runs
 * in the core, and showCore copies the core's state back and refills the lists. Imports run
 * through RunHost::runExclusive.
 */
#include "app/documents/commercial_windows.h"

#include "app/tabs/tab_parts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmora {

namespace {

QDate qtDate(const sheet::Date& d) { return QDate(d.year, d.month, d.day); }
sheet::Date coreDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

// A maxLength of 0 leaves the edit without a length limit.
QLineEdit* box(const char* name, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
}

QComboBox* list(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    return combo;
}

QDateEdit* datePicker(const char* name, QWidget* parent) {
    auto* date = new QDateEdit(parent);
    date->setObjectName(name);
    date->setCalendarPopup(true);
    date->setDisplayFormat("dd/MM/yyyy");
    return date;
}

// Each entry's id is stored as item data. If chosen matches no id, findData returns -1 and the
// combo shows no current item.
void fill(QComboBox* combo, const std::vector<documents::ListEntry>& entries, std::int64_t chosen) {
    combo->clear();
    for (const documents::ListEntry& e : entries)
        combo->addItem(QString::fromStdString(e.name), QVariant::fromValue<qlonglong>(e.id));
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(chosen)));
}

std::int64_t chosenId(QComboBox* combo) {
    // No current item gives id 0; for example, an empty warehouse list sends 0 to the core.
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toLongLong();
}

// This limit is shared by the folio, the folio box and the discount edits.
constexpr int kBoxWidth = static_cast<int>(documents::kDocumentFolioWidth);

}  // namespace

CommercialDialog::CommercialDialog(AppContext& context, RunHost& host, QWidget* parent)
    : QDialog(parent), context_(context), host_(host), port_(context.port) {}

void CommercialDialog::build(documents::CommercialWindow& core, const Labels& labels) {
    // build must run before any show, because showCore and passControlsToCore dereference core_.
    core_ = &core;
    setObjectName(labels.objectName);
    setWindowTitle(QString::fromUtf8(labels.caption));
    setModal(true);

    edRuta = box("edRuta", 0, this);
    btnExaminar = button("Examinar", "btnExaminar", this);
    dbParty = list(labels.partyName, this);
    dbAlmacenes = list("dbAlmacenes", this);
    dFecha = datePicker("dFecha", this);
    edFolio = box("edFolio", kBoxWidth, this);
    cboTipo = list("cboTipo", this);
    // The type names are copied once; after that only the index moves between the combo and the
    // core.
    for (const std::string& type : core.types()) cboTipo->addItem(QString::fromStdString(type));
    dFechaEntrega = datePicker("dFechaEntrega", this);
    edFolioBox = box(labels.folioBoxName, kBoxWidth, this);
    dbMoneda = list("dbMoneda", this);
    edDscto = box("edDscto", kBoxWidth, this);
    cobTipoDscto = list("cobTipoDscto", this);
    for (const std::string& kind : documents::kDiscountKinds) cobTipoDscto->addItem(QString::fromStdString(kind));
    progreso = new QProgressBar(this);
    progreso->setObjectName("progreso");
    progreso->hide();
    btnImportar = button("&Importar", "btnImportar", this);
    mLog = logBox(core.mLog, "mLog", this);
    // This bar is the one the document port drives during an import.
    port_.setProgressBar(progreso);

    auto* grid = new QGridLayout;
    // Each caption goes in the given row and its control in the row below, so rows step by two.
    // For example, "&Almacen" at (0,1) puts its combo at (1,1), and the buddy makes the mnemonic
    // focus that combo.
    const auto add = [&](const char* text, QWidget* control, int row, int column) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setBuddy(control);
        grid->addWidget(label, row, column);
        grid->addWidget(control, row + 1, column);
    };
    add(labels.party, dbParty, 0, 0);
    add("&Almacen", dbAlmacenes, 0, 1);
    add("&Fecha del documento", dFecha, 2, 0);
    add("F&olio del documento", edFolio, 2, 1);
    add("Tipo de documento", cboTipo, 4, 0);
    add(labels.delivery, dFechaEntrega, 4, 1);
    add(labels.folioBox, edFolioBox, 6, 0);
    add("&Moneda", dbMoneda, 6, 1);
    add("Dscto Extra", edDscto, 8, 0);
    add("Tipo de dscto.", cobTipoDscto, 8, 1);

    auto* path = new QHBoxLayout;
    path->addWidget(edRuta, 1);
    path->addWidget(btnExaminar);
    auto* layout = new QVBoxLayout(this);
    // Entry 0 is the heading above the path, and at() throws if the list is empty. Later entries
    // become notes.
    const std::vector<std::string>& fixed = *labels.fixed;
    layout->addWidget(new QLabel(QString::fromUtf8(fixed.at(0).c_str()), this));
    layout->addWidget(new QLabel("Ruta del archivo de Excel", this));
    layout->addLayout(path);
    layout->addLayout(grid);
    for (std::size_t i = 1; i < fixed.size(); ++i)
        layout->addWidget(note(QString::fromStdString(fixed[i]), QString("lNota%1").arg(i), false, this));
    layout->addWidget(btnImportar, 0, Qt::AlignRight);
    layout->addWidget(progreso);
    layout->addWidget(mLog, 1);

    connect(btnExaminar, &QPushButton::clicked, this, [this] { chooseWorkbook(port_, edRuta); });
    // activated fires only on a user choice, so the core handles a type change only when the user
    // makes one.
    connect(cboTipo, &QComboBox::activated, this, [this](int index) {
        passControlsToCore();
        cboTipoChange(index);
        showCore();
    });
    connect(btnImportar, &QPushButton::clicked, this, [this] {
        passControlsToCore();
        host_.runExclusive([this] { btnImportarClick(); });
        // showCore runs after the exclusive run, so fields the import changed are shown again.
        showCore();
    });
}

void CommercialDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows from the window system, such as restoring after a minimise, skip FormShow; it runs
    // only when the program shows the window.
    if (event->spontaneous()) return;
    try {
        FormShow();
    } catch (const std::exception& e) {
        // No company connected, or the lists cannot be read: said, and the window stays.
        port_.message(e.what(), "Quorva", Icon::Error);
    }
    // The controls reflect the core even when FormShow threw.
    showCore();
}

void CommercialDialog::passControlsToCore() {
    core_->edRuta = edRuta->text().toStdString();
    core_->edFolio = edFolio->text().toStdString();
    core_->dbParty = chosenId(dbParty);
    core_->dbAlmacenes = chosenId(dbAlmacenes);
    core_->dbMoneda = chosenId(dbMoneda);
    core_->dFecha = coreDate(dFecha->date());
    core_->dFechaEntrega = coreDate(dFechaEntrega->date());
    core_->cboTipo = cboTipo->currentIndex();
    core_->edDscto = edDscto->text().toStdString();
    // With no selection the index is -1; max maps that to the first discount kind.
    core_->cobTipoDscto = static_cast<documents::DiscountKind>(std::max(cobTipoDscto->currentIndex(), 0));
}

void CommercialDialog::showCore() {
    // The lists are refilled first so the stored ids can be matched to items.
    fill(dbParty, core_->parties(), core_->dbParty);
    fill(dbAlmacenes, core_->warehouses(), core_->dbAlmacenes);
    fill(dbMoneda, core_->currencies(), core_->dbMoneda);
    edRuta->setText(QString::fromStdString(core_->edRuta));
    edFolio->setText(QString::fromStdString(core_->edFolio));
    dFecha->setDate(qtDate(core_->dFecha));
    dFechaEntrega->setDate(qtDate(core_->dFechaEntrega));
    cboTipo->setCurrentIndex(core_->cboTipo);  // setting the index emits no activated()
    edDscto->setText(QString::fromStdString(core_->edDscto));
    cobTipoDscto->setCurrentIndex(static_cast<int>(core_->cobTipoDscto));
}

TfrmDoctosCompra::TfrmDoctosCompra(AppContext& context, RunHost& host, QWidget* parent)
    : CommercialDialog(context, host, parent), core(context.dm, port_) {
    build(core, {documents::PurchaseWindow::kCaption, "TfrmDoctosCompra", "&Proveedor", "dbProveedores",
                 "&Fecha de Entrega", "&Remision/Factura", "edFolioRemFac", &documents::kPurchaseLabels});
    dbProveedores = dbParty;
    edFolioRemFac = edFolioBox;
    // The purchase window has a fixed size of at least 620x600, while the sales window only starts
    // at that size.
    setFixedSize(sizeHint().expandedTo(QSize(620, 600)));
}

void TfrmDoctosCompra::passControlsToCore() {
    CommercialDialog::passControlsToCore();
    core.edFolioRemFac = edFolioRemFac->text().toStdString();
}

void TfrmDoctosCompra::showCore() {
    CommercialDialog::showCore();
    edFolioRemFac->setText(QString::fromStdString(core.edFolioRemFac));
    // These enabled states are refreshed after every handler, following the core's flags.
    dFechaEntrega->setEnabled(core.dFechaEntregaEnabled);
    edFolioRemFac->setEnabled(core.edFolioRemFacEnabled);
}

TfrmDoctosVentas::TfrmDoctosVentas(AppContext& context, RunHost& host, QWidget* parent)
    : CommercialDialog(context, host, parent), core(context.dm, port_) {
    build(core, {documents::SalesWindow::kCaption, "TfrmDoctosVentas", "&Clientes", "dbClientes",
                 "&Fecha OC/Vigencia", "&Orden de compra", "edFolioOC", &documents::kSalesLabels});
    dbClientes = dbParty;
    edFolioOC = edFolioBox;
    resize(sizeHint().expandedTo(QSize(620, 600)));
}

void TfrmDoctosVentas::passControlsToCore() {
    CommercialDialog::passControlsToCore();
    core.edFolioOC = edFolioOC->text().toStdString();
}

void TfrmDoctosVentas::showCore() {
    CommercialDialog::showCore();
    edFolioOC->setText(QString::fromStdString(core.edFolioOC));
    edFolioOC->setEnabled(core.edFolioOCEnabled);
}

// The parent owns the returned window.
QDialog* makePurchaseWindow(AppContext& context, RunHost& host, QWidget* parent) {
    return new TfrmDoctosCompra(context, host, parent);
}

QDialog* makeSalesWindow(AppContext& context, RunHost& host, QWidget* parent) {
    return new TfrmDoctosVentas(context, host, parent);
}

}  // namespace velmora
