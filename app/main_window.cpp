/*
 * Builds the main window: a tab widget on its east edge with one page per entry of mainFolders(),
 * the shared progress bar and Cancelar button under it, a three-panel status bar, and the login,
 * company, about and load-plan dialogs it owns. A folder's page is built from its sub-page
 * factories, each page wrapped in a scroll area; a folder with no sub-pages gets the grid of
 * document buttons instead. The session starts from the event loop after the first show and opens
 * the login dialog, or the company dialog directly when virtualised. runExclusive lets one run go
 * at a time, with every registered run button disabled until it returns.
 */
#include "app/main_window.h"

#include "app/tab_rows.h"

#include "app/about_box.h"
#include "app/company_window.h"
#include "app/login_window.h"
#include "app/pages.h"
#include "app/plan_window.h"
#include "app/virtual_host.h"
#include "data/platform.h"
#include "policies/page_captions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

// Stands in for a sub-page whose factory is nullptr: a bold caption over the notice, with a
// stretch below that keeps both at the top.
QWidget* pendingPage(const QString& caption, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(caption, page);
    title->setStyleSheet("font-size: 16pt; font-weight: bold");
    layout->addWidget(title);
    layout->addWidget(new QLabel("Disponible próximamente", page));
    layout->addStretch();
    return page;
}

namespace {

// The size the main window opens at, and what a window manager's title bar takes above it.
constexpr int kOpeningWidth = 1100, kOpeningHeight = 660, kTitleBarAllowance = 40;

// A page inside a frameless scroll area that gives it all the room there is and scrolls
// only where the page is taller (or wider) than that: a page's own minimum then never
// pushes the window, and its bottom bar, past a small screen.
QScrollArea* scrolled(QWidget* page, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // With widgetResizable the page is stretched to the viewport, and scroll bars appear only once
    // the page's minimum size exceeds the viewport.
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

}  // namespace

TfrmVelmor::TfrmVelmor(AppContext& context, QWidget* parent) : QMainWindow(parent), context_(context) {
    setObjectName("TfrmVelmor");
    setWindowTitle("Velmora 3.0");
    buildMenu();

    pagePrincipal = new QTabWidget(this);
    pagePrincipal->setObjectName("pagePrincipal");
    pagePrincipal->setTabPosition(QTabWidget::East);
    // Tabs follow the order of mainFolders(). A folder with an empty pages list gets the
    // document-button page, and in the shown table that is only "Documentos".
    for (const Folder& folder : mainFolders())
        pagePrincipal->addTab(folder.pages.empty() ? documentsPage() : folderPage(folder), folder.caption);

    pPieProgreso = new QWidget(this);
    pPieProgreso->setObjectName("pPieProgreso");
    pProgreso = new QProgressBar(pPieProgreso);
    pProgreso->setObjectName("pProgreso");
    // Hidden until a run shows it, while the Cancelar button next to it stays visible.
    pProgreso->hide();
    btnCancelar = new QPushButton("Cancelar", pPieProgreso);
    btnCancelar->setObjectName("btnCancelar");
    // The click raises the shared cancel flag and stops nothing by itself: the running code has to
    // read the flag.
    connect(btnCancelar, &QPushButton::clicked, this, [] { cancelFlag().raise(); });
    auto* progress = new QHBoxLayout(pPieProgreso);
    progress->setContentsMargins(4, 2, 4, 2);
    progress->addWidget(pProgreso, 1);
    btnCancelar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    progress->addWidget(btnCancelar, 0, Qt::AlignRight);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(pagePrincipal, 1);
    layout->addWidget(pPieProgreso);
    setCentralWidget(central);

    statusBar()->setObjectName("estBarra");
    // The first label has stretch 3 and receives the database path from showDatabasePath. The
    // other two share the rest of the width at stretch 1 each.
    for (int i = 0; i < 3; ++i) {
        estBarraPanels[i] = new QLabel(this);
        statusBar()->addWidget(estBarraPanels[i], i == 0 ? 3 : 1);
    }

    frmAyudaInfo = new TfrmAyudaInfo(this);
    frmPlanCarga = new TfrmPlanCarga(context_, this);
    frmEmpresa = new TfrmEmpresa(context_, this);
    // The company dialog reports the chosen database path through this callback, and the path
    // lands in status panel 0.
    frmEmpresa->showDatabasePath = [this](const std::string& path) { showDatabasePath(path); };
    frmLogin = new TfrmLogin(context_, this);
    // Once login is accepted, the company dialog follows, modally.
    frmLogin->onAccepted = [this] { frmEmpresa->exec(); };

    // The whole window, title bar included, fits a 1280 x 720 work area (a 1366 x 768
    // laptop screen less its taskbar), or the screen's own when that is smaller.
    QSize size(kOpeningWidth, kOpeningHeight);
    if (QScreen* screen = QApplication::primaryScreen()) {
        // Bounded by the work area less the title-bar allowance: on a 1024 x 600 work area the
        // window opens at 1024 x 560 instead of 1100 x 660.
        size = size.boundedTo(screen->availableSize() - QSize(0, kTitleBarAllowance));
        resize(size);
        // Centres the window on the work area. Without a primary screen the window only gets its
        // size and keeps its default position.
        move(screen->availableGeometry().center() - rect().center());
    } else {
        resize(size);
    }
}

void TfrmVelmor::buildMenu() {
    QMenu* file = menuBar()->addMenu("Archivo");
    QAction* plan = file->addAction("Plan de carga…", this, [this] {
        // Each dialog is created once, so it is re-centred on the main window before every exec.
        frmPlanCarga->move(geometry().center() - frmPlanCarga->rect().center());
        frmPlanCarga->exec();
    });
    plan->setObjectName("actPlanCarga");
    file->addAction("Salir", this, &QWidget::close);
    QMenu* info = menuBar()->addMenu("Información");
    info->addAction("Acerca de", this, [this] {
        // adjustSize comes first so that rect() has the box's real size before the box is centred.
        frmAyudaInfo->adjustSize();
        frmAyudaInfo->move(geometry().center() - frmAyudaInfo->rect().center());
        frmAyudaInfo->exec();
    });
}

QWidget* TfrmVelmor::folderPage(const Folder& folder) {
    auto* page = new QWidget(this);
    auto* tabs = new QTabWidget(page);
    for (const SubPage& sub : folder.pages) {
        // A null factory yields the placeholder page. Otherwise the factory receives this window
        // as its RunHost and the inner tab widget as parent.
        QWidget* content = sub.factory ? sub.factory(context_, *this, tabs) : pendingPage(sub.caption, tabs);
        int index = tabs->addTab(scrolled(content, tabs), sub.caption);
        // Matching is by exact caption text. If no caption equals firstShown, the first tab added
        // stays current.
        if (QString(sub.caption) == folder.firstShown) tabs->setCurrentIndex(index);
    }
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new TabRows(tabs, page));
    layout->addWidget(tabs, 1);
    // Matched by caption text: renaming this folder in mainFolders() without changing the string
    // here drops both check boxes.
    if (QString(folder.caption) == "Políticas de descuento") {
        // Shared by the five policy pages, which read them when a load starts.
        tabs->setObjectName("pagePoliticas");
        cheActualizaPolitica = new QCheckBox(policies::captions::kUpdatePolicy, page);
        cheActualizaPolitica->setObjectName("cheActualizaPolitica");
        cheEliminaDetalle = new QCheckBox(policies::captions::kPurgeDetail, page);
        cheEliminaDetalle->setObjectName("cheEliminaDetalle");
        layout->addWidget(cheActualizaPolitica);
        layout->addWidget(cheEliminaDetalle);
    }
    return page;
}

QWidget* TfrmVelmor::documentsPage() {
    auto* page = new QWidget(this);
    auto* tabs = new QTabWidget(page);
    for (const DocumentPage& doc : documentPages()) {
        // Each document window is created here, once, parented to the main window, and shown
        // modally from its button. A button without a factory stays disabled.
        auto* grid = new QWidget(tabs);
        auto* layout = new QGridLayout(grid);
        for (std::size_t i = 0; i < doc.buttons.size(); ++i) {
            const DocumentButton& d = doc.buttons[i];
            auto* b = new QToolButton(grid);
            b->setText(d.caption);
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
            b->setIconSize(QSize(64, 64));
            b->setMinimumSize(220, 130);
            b->setEnabled(d.create != nullptr);
            if (d.create) {
                QDialog* window = d.create(context_, *this, this);
                connect(b, &QToolButton::clicked, this, [this, window] {
                    window->move(geometry().center() - window->rect().center());
                    window->exec();
                });
            }
            // Buttons fill three columns row by row: the fifth button (i = 4) goes to row 1,
            // column 1.
            layout->addWidget(b, static_cast<int>(i / 3), static_cast<int>(i % 3));
        }
        // Stretch in row 2 and column 3, past the buttons of the shown tables, keeps the grid
        // packed at the top left.
        layout->setRowStretch(2, 1);
        layout->setColumnStretch(3, 1);
        int index = tabs->addTab(scrolled(grid, tabs), doc.caption);
        // The tab to open on comes from the last folder's firstShown, which in mainFolders() is
        // the "Documentos" entry.
        if (QString(doc.caption) == mainFolders().back().firstShown) tabs->setCurrentIndex(index);
    }
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(tabs);
    return page;
}

void TfrmVelmor::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // started_ keeps later shows, for example after a minimise and restore, from starting the
    // session again.
    if (started_) return;
    started_ = true;
    // A zero-delay timer runs startSession from the event loop after the window is shown, rather
    // than inside the show event, before the modal dialogs block.
    QTimer::singleShot(0, this, [this] { startSession(); });
}

void TfrmVelmor::startSession() {
    context_.trace.start();
    context_.trace.append("Inicia ");
    // Init and Shutdown bracket the whole session start. The virtualised path takes the user and
    // password from the host instead of asking for them, and clears server and protocol.
    host::MSP_VirtualUI_Init();
    if (host::MSP_VirtualUI_VirtualizadoActivo()) {
        context_.trace.append("Se esta virtualizando");
        context_.virtualised = true;
        Session& s = context_.session;
        s.user = host::MSP_VirtualUI_UsuarioVirtual();
        s.password = host::MSP_VirtualUI_ClaveVirtual();
        context_.trace.append("Usuario: " + s.user);
        // Never the password itself: trace files are plain text.
        context_.trace.append("Pass: ********");
        s.accessKind = std::string(1, '1');  // (a plain "1" trips a false -Wrestrict in GCC 12)
        s.server.clear();
        s.protocol.clear();
        // The data folder comes from VELMORA_VIRTUAL_DATOS when that variable is set, and from a
        // fixed default otherwise.
        s.dataFolder = platform::environment("VELMORA_VIRTUAL_DATOS").value_or("C:\\Microsip datos\\");
        frmEmpresa->exec();
    } else {
        context_.virtualised = false;
        frmLogin->exec();
    }
    // Reached only after the modal dialog returns, since exec blocks until the dialog closes.
    host::MSP_VirtualUI_Shutdown();
}

void TfrmVelmor::showDatabasePath(const std::string& path) { estBarraPanels[0]->setText(QString::fromStdString(path)); }

void TfrmVelmor::registerRunButton(QAbstractButton* button) { runButtons_.push_back(button); }

void TfrmVelmor::runExclusive(const std::function<void()>& run) {
    // A call while a run is going returns without running. That covers a second click delivered by
    // event processing inside run().
    if (running_) return;
    running_ = true;
    for (QAbstractButton* b : runButtons_) b->setEnabled(false);
    try {
        run();
    } catch (const std::exception& e) {
        // The general error report of the program.
        pProgreso->hide();
        context_.port.message(e.what(), "", Icon::Error);
    }
    for (QAbstractButton* b : runButtons_) b->setEnabled(true);
    running_ = false;
}

}  // namespace velmora
