/*
 * Builds the export windows. DocumentExportDialog takes its title, kinds, optional components box,
 * info label, notes and resizability from a documents::DocumentExport description, so the sales
 * and point-of-sale exports share one class. TfrmExportarVentasLista has its own layout for a kind
 * and a date range. Both copy their controls into the core, run btnImportarClick under
 * RunHost::runExclusive, and copy the core back. Each show the program makes resets the core
 * first.
 */
#include "app/documents/export_windows.h"

#include "app/tabs/tab_parts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The captions are held as UTF-8 bytes, so they are decoded as UTF-8.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

QLabel* fixedLabel(const std::string& caption, const QString& name, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(caption), parent);
    label->setObjectName(name);
    return label;
}

QProgressBar* progressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName("pProgreso");
    bar->hide();
    return bar;
}

template <typename Kind>
std::vector<std::string> kindItems(const std::vector<Kind>& kinds) {
    std::vector<std::string> items;
    for (const Kind& k : kinds) items.emplace_back(k.item);
    return items;
}

QDateEdit* datePicker(const char* name, QWidget* parent) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat("dd/MM/yyyy");
    return picker;
}

QDate qtDate(const sheet::Date& d) { return QDate(d.year, d.month, d.day); }
sheet::Date coreDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

DocumentExportDialog::DocumentExportDialog(const documents::DocumentExport& description, AppContext& context,
                                           RunHost& host, QWidget* parent)
    : QDialog(parent), core(description, context.dm, port_), host_(host), port_(context.port) {
    setObjectName(description.window);
    setWindowTitle(text(description.caption));
    setModal(true);

    auto* folioLabel = new QLabel(text(documents::captions::kFolio), this);
    edFolio = new QLineEdit(this);
    edFolio->setObjectName("edFolio");
    edFolio->setMaxLength(documents::kFolioLength);
    folioLabel->setBuddy(edFolio);
    // The description gives the kind that starts selected and the number of radio columns.
    rDocumento = new RadioGroup(text(documents::captions::kKinds), kindItems(description.kinds), description.firstKind,
                                this, description.kindColumns);
    rDocumento->setObjectName("rDocumento");
    cheInfo = new QCheckBox(text(description.infoBox), this);
    cheInfo->setObjectName("cheInfo");
    cheInfo->setToolTip(text(documents::captions::kInfoHint));
    // The components box exists only for descriptions with a component filter, and every later use
    // tests the pointer.
    if (description.componentFilter) {
        cheComponentes = new QCheckBox(text(documents::captions::kComponents), this);
        cheComponentes->setObjectName("cheComponentes");
    }
    btnImportar = button(text(documents::captions::kExport), "btnImportar", this);
    pProgreso = progressBar(this);
    port_.setProgressBar(pProgreso);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folioLabel);
    layout->addWidget(edFolio);
    layout->addWidget(rDocumento);
    auto* info = new QHBoxLayout;
    info->addWidget(cheInfo);
    if (description.infoLabel) info->addWidget(fixedLabel(description.infoLabel, "lInfo", this));
    info->addStretch(1);
    layout->addLayout(info);
    if (cheComponentes) layout->addWidget(cheComponentes);
    for (std::size_t i = 0; i < description.labels.size(); ++i)
        layout->addWidget(fixedLabel(description.labels[i], QString("lNota%1").arg(i), this));
    layout->addWidget(btnImportar, 0, Qt::AlignRight);
    layout->addWidget(pProgreso);
    layout->addStretch(1);

    // textEdited fires only on user edits, so this setText does not fire it again. Restoring the
    // cursor matters because setText moves it to the end; typing "a" in the middle of "AB" gives
    // "AAB" with the cursor after the new letter.
    connect(edFolio, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const int cursor = edFolio->cursorPosition();
        edFolio->setText(typed.toUpper());
        edFolio->setCursorPosition(cursor);
    });
    connect(btnImportar, &QPushButton::clicked, this, [this] {
        passControlsToCore();
        host_.runExclusive([this] { core.btnImportarClick(); });
        showCore();
    });
    // Registering the button lets the host handle it as a run button.
    host.registerRunButton(btnImportar);
    // Resizable windows start at no less than 460x360; the others are fixed at that size or their
    // size hint, whichever is larger.
    if (description.resizable)
        resize(sizeHint().expandedTo(QSize(460, 360)));
    else
        setFixedSize(sizeHint().expandedTo(QSize(460, 360)));
}

void DocumentExportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // IniciarControles resets the core on each show the program makes, and the progress bar is
    // hidden again from any earlier run.
    core.IniciarControles();
    pProgreso->hide();
    showCore();
}

void DocumentExportDialog::passControlsToCore() {
    core.edFolio = edFolio->text().toStdString();
    core.rDocumento = rDocumento->itemIndex();
    core.cheInfo = cheInfo->isChecked();
    // The components value is only passed when the box exists; otherwise the core keeps its own
    // value.
    if (cheComponentes) core.cheComponentes = cheComponentes->isChecked();
}

void DocumentExportDialog::showCore() {
    edFolio->setText(QString::fromStdString(core.edFolio));
    rDocumento->setItemIndex(core.rDocumento);
    cheInfo->setChecked(core.cheInfo);
    if (cheComponentes) cheComponentes->setChecked(core.cheComponentes);
}

TfrmExportarVentasLista::TfrmExportarVentasLista(AppContext& context, RunHost& host, QWidget* parent)
    : QDialog(parent), core(context.dm, port_), host_(host), port_(context.port) {
    using Window = documents::SalesListExportWindow;
    setObjectName("TfrmExportarVentasLista");
    setWindowTitle(text(Window::kCaption));
    setModal(true);

    // Two columns, starting at the core's current kind.
    rDocumento = new RadioGroup(text(Window::kKinds), kindItems(Window::kKindItems), core.rDocumento, this, 2);
    rDocumento->setObjectName("rDocumento");
    dFechaInicial = datePicker("dFechaInicial", this);
    dFechaFinal = datePicker("dFechaFinal", this);
    auto* fromLabel = new QLabel(text(Window::kFrom), this);
    fromLabel->setBuddy(dFechaInicial);
    auto* toLabel = new QLabel(text(Window::kTo), this);
    toLabel->setBuddy(dFechaFinal);
    btnImportar = button(text(Window::kExport), "btnImportar", this);
    pProgreso = progressBar(this);
    port_.setProgressBar(pProgreso);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rDocumento);
    auto* period = new QHBoxLayout;
    period->addWidget(fromLabel);
    period->addWidget(dFechaInicial);
    period->addWidget(toLabel);
    period->addWidget(dFechaFinal);
    period->addStretch(1);
    layout->addLayout(period);
    for (std::size_t i = 0; i < Window::kLabels.size(); ++i)
        layout->addWidget(fixedLabel(Window::kLabels[i], QString("lNota%1").arg(i), this));
    layout->addWidget(btnImportar, 0, Qt::AlignRight);
    layout->addWidget(pProgreso);
    layout->addStretch(1);

    connect(btnImportar, &QPushButton::clicked, this, [this] {
        // Only the kind and the two dates are copied into the core; the other fields stay as
        // FormShow left them.
        core.rDocumento = rDocumento->itemIndex();
        core.dFechaInicial = coreDate(dFechaInicial->date());
        core.dFechaFinal = coreDate(dFechaFinal->date());
        host_.runExclusive([this] { core.btnImportarClick(); });
        showCore();
    });
    host.registerRunButton(btnImportar);
    // The window can be resized and starts at no less than 420x240.
    resize(sizeHint().expandedTo(QSize(420, 240)));
}

void TfrmExportarVentasLista::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // FormShow sets the core's starting kind and dates before showCore copies them into the
    // controls.
    core.FormShow();
    pProgreso->hide();
    showCore();
}

void TfrmExportarVentasLista::showCore() {
    rDocumento->setItemIndex(core.rDocumento);
    dFechaInicial->setDate(qtDate(core.dFechaInicial));
    dFechaFinal->setDate(qtDate(core.dFechaFinal));
}

// Sales and point-of-sale exports differ only in the description passed to the shared dialog.
QDialog* makeSalesExportWindow(AppContext& context, RunHost& host, QWidget* parent) {
    return new DocumentExportDialog(documents::salesDocumentExport(), context, host, parent);
}

QDialog* makeSalesListExportWindow(AppContext& context, RunHost& host, QWidget* parent) {
    return new TfrmExportarVentasLista(context, host, parent);
}

QDialog* makePointOfSaleExportWindow(AppContext& context, RunHost& host, QWidget* parent) {
    return new DocumentExportDialog(documents::pointOfSaleExport(), context, host, parent);
}

}  // namespace velmora
