/*
 * Builds the sales document list import window: a path, a document type, a currency, two fixed
 * lists of header and line fields, notes, an import button, a progress bar and a log. A show made
 * by the program calls core.FormShow and then showCore. Import copies the controls into the core,
 * runs btnImportarClick through the host's runExclusive, and shows the core's values again.
 */
#include "app/documents/sales_list_window.h"

#include "app/tabs/tab_parts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmora {

namespace {

using documents::SalesListWindow;

QListWidget* itemList(const char* name, const std::vector<std::string>& items, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    for (const std::string& item : items) list->addItem(QString::fromStdString(item));
    return list;
}

QComboBox* combo(const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

// A label above its control, the control taking the label's accelerator.
QVBoxLayout* labelled(const char* text, QWidget* control, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setBuddy(control);
    auto* column = new QVBoxLayout;
    column->addWidget(label);
    column->addWidget(control);
    return column;
}

}  // namespace

TfrmDoctosVentasLista::TfrmDoctosVentasLista(AppContext& context, RunHost& host, QWidget* parent)
    : QDialog(parent), host_(host), port_(context.port), core(context.dm, port_) {
    setObjectName("TfrmDoctosVentasLista");
    setWindowTitle(SalesListWindow::kCaption);
    setModal(true);

    edRuta = new QLineEdit(this);
    edRuta->setObjectName("edRuta");
    btnExaminar = button("Examinar", "btnExaminar", this);
    cboTipo = combo("cboTipo", this);
    // core.cboTipo is the combo index, so the order of kTypes fixes what each index means to the
    // core.
    for (const std::string& type : SalesListWindow::kTypes) cboTipo->addItem(QString::fromStdString(type));
    dbMoneda = combo("dbMoneda", this);
    ListBox1 = itemList("ListBox1", SalesListWindow::kHeaderItems, this);
    ListBox2 = itemList("ListBox2", SalesListWindow::kLineItems, this);
    btnImportar = button("&Importar", "btnImportar", this);
    progreso = new QProgressBar(this);
    progreso->setObjectName("progreso");
    progreso->hide();
    mLog = logBox(core.mLog, "mLog", this);
    // Sends the core's progress calls to this window's bar.
    port_.setProgressBar(progreso);

    auto* path = new QHBoxLayout;
    path->addWidget(edRuta, 1);
    path->addWidget(btnExaminar);
    auto* choices = new QHBoxLayout;
    choices->addLayout(labelled("Tipo de documento", cboTipo, this));
    choices->addLayout(labelled(SalesListWindow::kCurrencyLabel, dbMoneda, this));
    auto* templates = new QHBoxLayout;
    templates->addLayout(labelled("Encabezaso del pedido", ListBox1, this));
    templates->addLayout(labelled("Detalle del pedido", ListBox2, this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Ruta del archivo de Excel", this));
    layout->addLayout(path);
    layout->addLayout(choices);
    layout->addLayout(templates);
    // Here the notes are numbered from 1: lNota1, lNota2 and so on.
    for (std::size_t i = 0; i < SalesListWindow::kLabels.size(); ++i)
        layout->addWidget(
            note(QString::fromStdString(SalesListWindow::kLabels[i]), QString("lNota%1").arg(i + 1), false, this));
    layout->addWidget(btnImportar, 0, Qt::AlignRight);
    layout->addWidget(progreso);
    layout->addWidget(mLog, 1);

    // The chosen workbook goes only into the edit; the core sees it at import time through
    // passControlsToCore.
    connect(btnExaminar, &QPushButton::clicked, this, [this] { chooseWorkbook(port_, edRuta); });
    connect(btnImportar, &QPushButton::clicked, this, [this] {
        passControlsToCore();
        host_.runExclusive([this] { core.btnImportarClick(); });
        showCore();
    });
    // resize rather than setFixedSize keeps the window resizable, starting at 640×640 or the size
    // hint if larger.
    resize(sizeHint().expandedTo(QSize(640, 640)));
}

void TfrmDoctosVentasLista::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, do not reload the core.
    if (event->spontaneous()) return;
    try {
        core.FormShow();
    } catch (const std::exception& e) {
        // No company connected, or the currencies cannot be read: said, and the window stays.
        port_.message(e.what(), "Quorva", Icon::Error);
    }
    // Runs even after a failed FormShow, so the controls show the core's current values.
    showCore();
}

void TfrmDoctosVentasLista::passControlsToCore() {
    core.edRuta = edRuta->text().toStdString();
    core.cboTipo = cboTipo->currentIndex();
    // With no currency selected (index -1) the core gets 0.
    core.dbMoneda = dbMoneda->currentIndex() < 0 ? 0 : dbMoneda->currentData().toLongLong();
}

void TfrmDoctosVentasLista::showCore() {
    // Rebuilt on each refresh, so the currencies read by FormShow appear; findData gives -1 when
    // the core's currency is not listed, which leaves the combo blank.
    dbMoneda->clear();
    for (const documents::ListEntry& e : core.currencies())
        dbMoneda->addItem(QString::fromStdString(e.name), QVariant::fromValue<qlonglong>(e.id));
    dbMoneda->setCurrentIndex(dbMoneda->findData(QVariant::fromValue<qlonglong>(core.dbMoneda)));
    cboTipo->setCurrentIndex(core.cboTipo);
    edRuta->setText(QString::fromStdString(core.edRuta));
}

QDialog* makeSalesListWindow(AppContext& context, RunHost& host, QWidget* parent) {
    return new TfrmDoctosVentasLista(context, host, parent);
}

}  // namespace velmora
