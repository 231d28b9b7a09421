/*
 * Builds the two inventory import windows on one base dialog, and a port that sends a window's
 * progress to its own bar while passing messages and file choices on to the desktop port. The base
 * dialog creates its controls in build(). Before a load, passControlsToCore copies the control
 * values into the core window; after a reset or a run, showCore copies the core's values back.
 * Each subclass decides which core calls a concept or warehouse choice makes. A load runs through
 * the host's runExclusive with the chosen columns in scope.
 */
#include "app/documents/inventory_windows.h"

#include "app/tabs/tab_parts.h"
#include "frame/load_extras.h"

#include <QCheckBox>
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

void DocumentWindowPort::message(const std::string& text, const std::string& caption, Icon icon) {
    desktop_.message(text, caption, icon);
}

bool DocumentWindowPort::askYesNo(const std::string& text, const std::string& caption, Icon icon) {
    return desktop_.askYesNo(text, caption, icon);
}

std::optional<std::string> DocumentWindowPort::chooseOpenFile(const FileChoice& choice) {
    return desktop_.chooseOpenFile(choice);
}

std::optional<std::string> DocumentWindowPort::chooseSaveFile(const FileChoice& choice) {
    return desktop_.chooseSaveFile(choice);
}

std::optional<std::string> DocumentWindowPort::chooseFolder(const std::string& title) {
    return desktop_.chooseFolder(title);
}

// A negative maximum is clamped to 0, so -5 gives an empty range rather than an invalid one.
void DocumentWindowPort::setProgressMaximum(int maximum) {
    if (bar_) bar_->setMaximum(std::max(maximum, 0));
}

// No events run during an import: the bar paints itself.
void DocumentWindowPort::setProgressPosition(int position) {
    // bar_ stays null until build() calls setProgressBar, so every progress call before that does
    // nothing.
    if (!bar_) return;
    // The position is capped at the bar's maximum: with maximum 10, a position of 12 shows as 10.
    bar_->setValue(std::min(position, bar_->maximum()));
    bar_->repaint();
}

void DocumentWindowPort::showProgress() {
    if (!bar_) return;
    // Restarts at zero so the position left by an earlier run is not shown.
    bar_->setValue(0);
    bar_->show();
    bar_->repaint();
}

void DocumentWindowPort::hideProgress() {
    if (bar_) bar_->hide();
}

namespace {

// The fields are passed straight through; an impossible day or month gives an invalid QDate.
QDate qtDate(const sheet::Date& d) { return QDate(d.year, d.month, d.day); }

QLabel* label(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

}  // namespace

InventoryDialog::InventoryDialog(AppContext& context, RunHost& host, QWidget* parent)
    : QDialog(parent), context_(context), host_(host), port_(context.port) {}

void InventoryDialog::build(documents::InventoryWindow& core, const char* caption, const char* conceptLabel,
                            const char* loadButton, const std::vector<std::string>& labels,
                            const LoadTemplate& columnsTemplate) {
    // Kept so the shared handlers below reach the subclass's core window; it must be set before
    // any signal can fire.
    core_ = &core;
    setWindowTitle(QString::fromUtf8(caption));
    setModal(true);

    edRuta = new QLineEdit(this);
    edRuta->setObjectName("edRuta");
    btnExaminar = button("Examinar", "btnExaminar", this);
    dbConcepto = new QComboBox(this);
    dbConcepto->setObjectName("dbConcepto");
    edFolio = new QLineEdit(this);
    edFolio->setObjectName("edFolio");
    dbAlmacen = new QComboBox(this);
    dbAlmacen->setObjectName("dbAlmacen");
    dFecha = new QDateEdit(this);
    dFecha->setObjectName("dFecha");
    dFecha->setCalendarPopup(true);
    dFecha->setDisplayFormat("dd/MM/yyyy");
    btnCargarArticulo = button(QString::fromUtf8(loadButton), "btnCargarArticulo", this);
    pProgreso = new QProgressBar(this);
    pProgreso->setObjectName("pProgreso");
    // Hidden until the core asks the port to show progress.
    pProgreso->hide();
    cheEncabezado = new QCheckBox("Contiene encabezados", this);
    cheEncabezado->setObjectName("cheEncabezado");
    columns = new ColumnsChooser(port_, this);
    // The lambda reads the path and the header box when the columns are asked for, not when the
    // window is built.
    btnColumnas = columns->addButton(columnsTemplate, [this] { return LoadRequest{edRuta->text().toStdString(), cheEncabezado->isChecked()}; },
                                     "btnColumnas", this);
    mLog = logBox(core.mLog, "mLog", this);
    // From here on, the core's progress calls through port_ move this window's bar.
    port_.setProgressBar(pProgreso);

    auto* path = new QHBoxLayout;
    path->addWidget(edRuta, 1);
    path->addWidget(btnExaminar);
    // Kept as a member so the exit window can add its destination rows 4 and 5 under the four
    // shared rows.
    choices_ = new QGridLayout;
    choices_->addWidget(label(conceptLabel, this), 0, 0);
    choices_->addWidget(dbConcepto, 1, 0);
    choices_->addWidget(label("Folio", this), 0, 1);
    choices_->addWidget(edFolio, 1, 1);
    choices_->addWidget(label(documents::kWarehouseLabel, this), 2, 0);
    choices_->addWidget(dbAlmacen, 3, 0);
    choices_->addWidget(label("Fecha", this), 2, 1);
    choices_->addWidget(dFecha, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label("Ruta del archivo de Excel", this));
    layout->addLayout(path);
    layout->addLayout(choices_);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The fixed notes are named lNota0, lNota1 and so on, counting from zero.
        QLabel* fixed = note(QString::fromStdString(labels[i]), QString("lNota%1").arg(i), false, this);
        layout->addWidget(fixed);
    }
    auto* header = new QHBoxLayout;
    header->addWidget(cheEncabezado);
    header->addWidget(btnColumnas);
    header->addStretch();
    layout->addLayout(header);
    layout->addWidget(captionsNote(this));
    layout->addWidget(btnCargarArticulo, 0, Qt::AlignRight);
    layout->addWidget(pProgreso);
    layout->addWidget(label("Log", this));
    layout->addWidget(mLog, 1);

    connect(btnExaminar, &QPushButton::clicked, this, [this] {
        core_->btnExaminarClick();
        // The core may have set its path from a file choice, so the path is copied back into the
        // edit.
        edRuta->setText(QString::fromStdString(core_->edRuta));
    });
    connect(edFolio, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText moves the cursor to the end, so the position is saved and restored. textEdited
        // fires only on user edits, so this setText does not call the handler again.
        const int cursor = edFolio->cursorPosition();
        edFolio->setText(text.toUpper());
        edFolio->setCursorPosition(cursor);
    });
    // activated fires only on a user choice and not on the setCurrentIndex in fill, so refilling
    // the combos does not loop. showCore follows because a concept can change other lists, such as
    // the exit window's destinations.
    connect(dbConcepto, &QComboBox::activated, this, [this](int index) {
        conceptChosen(idAt(dbConcepto, index));
        showCore();
    });
    connect(dbAlmacen, &QComboBox::activated, this, [this](int index) { warehouseChosen(idAt(dbAlmacen, index)); });
    connect(btnCargarArticulo, &QPushButton::clicked, this, [this] {
        // The core reads its own fields during the load, so the current control values must be
        // copied in first.
        passControlsToCore();
        host_.runExclusive([this] {
            LoadExtras extras;
            // The columns are picked for the path the core now holds. The scope object lives until
            // load() returns.
            extras.columns = columns->chosenFor(core_->edRuta);
            ScopedLoadExtras scope(extras);
            load();
        });
        // Shows whatever the run left in the core's fields.
        showCore();
    });
}

void InventoryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimised window;
    // only a show made by the program resets the core.
    if (event->spontaneous()) return;
    try {
        IniciarControles();
    } catch (const std::exception& e) {
        // No company connected, or the lists cannot be read: said, and the window stays.
        port_.message(e.what(), "Quorva", Icon::Error);
    }
    // Runs even when the reset failed, so the controls still match the core.
    showCore();
}

void InventoryDialog::passControlsToCore() {
    core_->edRuta = edRuta->text().toStdString();
    core_->edFolio = edFolio->text().toStdString();
    const QDate date = dFecha->date();
    core_->dFecha = {date.year(), date.month(), date.day()};
    core_->cheEncabezado = cheEncabezado->isChecked();
}

void InventoryDialog::showCore() {
    fill(dbConcepto, core_->concepts(), core_->dbConcepto);
    fill(dbAlmacen, core_->warehouses(), core_->dbAlmacen);
    edRuta->setText(QString::fromStdString(core_->edRuta));
    edFolio->setText(QString::fromStdString(core_->edFolio));
    dFecha->setDate(qtDate(core_->dFecha));
}

void InventoryDialog::fill(QComboBox* combo, const std::vector<documents::ListEntry>& entries, std::int64_t chosen) {
    combo->clear();
    for (const documents::ListEntry& e : entries)
        combo->addItem(QString::fromStdString(e.name), QVariant::fromValue<qlonglong>(e.id));
    // findData gives -1 when the chosen id is not in the list, which leaves the combo with no
    // selection.
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(chosen)));
}

std::int64_t InventoryDialog::idAt(QComboBox* combo, int index) {
    // No selection (index -1) is reported as id 0.
    return index < 0 ? 0 : combo->itemData(index).toLongLong();
}

TfrmDoctosEntradaInv::TfrmDoctosEntradaInv(AppContext& context, RunHost& host, QWidget* parent)
    : InventoryDialog(context, host, parent), core(context.dm, port_) {
    setObjectName("TfrmDoctosEntradaInv");
    build(core, documents::InventoryEntryWindow::kCaption, documents::InventoryEntryWindow::kConceptLabel,
          documents::InventoryEntryWindow::kLoadButton, documents::kEntryLabels, documents::kEntryColumns);
    // At least 620×560, or larger if the layout needs more, and then fixed.
    setFixedSize(sizeHint().expandedTo(QSize(620, 560)));
}

TfrmDoctosSalidaInv::TfrmDoctosSalidaInv(AppContext& context, RunHost& host, QWidget* parent)
    : InventoryDialog(context, host, parent), core(context.dm, port_) {
    setObjectName("TfrmDoctosSalidaInv");
    build(core, documents::InventoryExitWindow::kCaption, documents::InventoryExitWindow::kConceptLabel,
          documents::InventoryExitWindow::kLoadButton, documents::kExitLabels, documents::kExitColumns);
    dbDestino = new QComboBox(this);
    dbDestino->setObjectName("dbDestino");
    // Kept disabled until the core allows it; showCore sets the state after each refresh.
    dbDestino->setEnabled(false);
    choices_->addWidget(new QLabel(QString::fromUtf8(documents::InventoryExitWindow::kDestinationLabel), this), 4, 0);
    choices_->addWidget(dbDestino, 5, 0);
    connect(dbDestino, &QComboBox::activated, this, [this](int index) { core.dbDestinoCloseUp(idAt(dbDestino, index)); });
    // The core names a control by its object name. If no combo has that name, nothing takes the
    // focus.
    core.moveFocus = [this](const char* control) {
        if (auto* combo = findChild<QComboBox*>(control)) combo->setFocus();
    };
    setFixedSize(sizeHint().expandedTo(QSize(620, 560)));
}

// Unlike the entry window, which only stores the id, the exit window passes the concept to the
// core's close-up handler.
void TfrmDoctosSalidaInv::conceptChosen(std::int64_t id) { core.dbConceptoCloseUp(id); }

void TfrmDoctosSalidaInv::showCore() {
    InventoryDialog::showCore();
    // The base fills the shared combos first; the destinations come after, because they depend on
    // the core's current choices.
    fill(dbDestino, core.destinations(), core.dbDestino);
    dbDestino->setEnabled(core.destinoEnabled());
}

namespace {

// Centred on the main window each time it is shown.
template <typename Window>
QDialog* makeWindow(AppContext& context, RunHost& host, QWidget* parent) {
    return new Window(context, host, parent);
}

}  // namespace

QDialog* makeEntryWindow(AppContext& context, RunHost& host, QWidget* parent) {
    return makeWindow<TfrmDoctosEntradaInv>(context, host, parent);
}

QDialog* makeExitWindow(AppContext& context, RunHost& host, QWidget* parent) {
    return makeWindow<TfrmDoctosSalidaInv>(context, host, parent);
}

}  // namespace velmora
