// The windows of the desktop program on Qt's offscreen platform, with the scripted port
// in place of message boxes and file dialogs.
#include "app/company_window.h"
#include "app/login_window.h"
#include "app/about_box.h"
#include "app/main_window.h"
#include "app/qt_port.h"
#include "app/tab_rows.h"
#include "app/tabs/places_tab.h"
#include "data/platform.h"
#include "erp/demo.h"
#include "tests/support/company_fixture.h"
#include "tests/support/scripted_port.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QStyle>
#include <QLabel>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// Reads the file in binary mode so that the "\r" line ends of a trace file reach the comparison
// unchanged.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Wraps the given profile elements in the nesting that the login window searches,
// ProgramData/LocalMachine/Software/Microsip/Conexiones. A file without the Conexiones element
// gets its own message (see profileListing).
std::string profileXml(const std::string& profiles) {
    return "<?xml version=\"1.0\"?><ProgramData><LocalMachine><Software><Microsip><Conexiones>" + profiles +
           "</Conexiones></Microsip></Software></LocalMachine></ProgramData>";
}

// Builds one profile element named after the profile, with its access kind, server, protocol and
// data folder as children. For example, profile("Demo", "1", "ignorado", "0", F) gives
// <Demo><Tipo_de_acceso>1</Tipo_de_acceso>...<Directorio_de_datos>F</Directorio_de_datos></Demo>.
// The tests pass kind "1" for local profiles and "0" with a server name for the TCP/IP case.
std::string profile(const std::string& name, const std::string& kind, const std::string& server,
                    const std::string& protocol, const std::string& folder) {
    return "<" + name + "><Tipo_de_acceso>" + kind + "</Tipo_de_acceso><Nombre_del_servidor>" + server +
           "</Nombre_del_servidor><Protocolo>" + protocol + "</Protocolo><Directorio_de_datos>" + folder +
           "</Directorio_de_datos></" + name + ">";
}

// Lists the trace files of one step in the writable program folder. rfind(prefix, 0) == 0 is a
// prefix test, and the trailing "_" keeps step "EMPRESA" from also matching "notaEMPRESA2_..."
// files.
std::vector<fs::path> traceFiles(const std::string& step) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(platform::writableProgramFolder()))
        if (entry.path().filename().string().rfind("nota" + step + "_", 0) == 0) found.push_back(entry.path());
    return found;
}

// Deletes every kind of trace file, so the counts the tests check start from zero. It runs before
// the first test and after each one.
void removeTraceFiles() {
    for (const char* step : {"LOGIN", "EMPRESA", "EMPRESA2", "MAIN"})
        for (const fs::path& file : traceFiles(step)) fs::remove(file);
}

// A run host that runs at once.
struct DirectHost : RunHost {
    // The places tab registers its buttons here; this host has nothing to disable, so it drops
    // them.
    void registerRunButton(QAbstractButton*) override {}
    // Runs the job synchronously inside the click, so a test can read the log and messages right
    // after QTest::mouseClick returns.
    void runExclusive(const std::function<void()>& run) override { run(); }
};

}  // namespace

// One test object for the whole run: folder_ and the demo data under it live until the last slot
// has finished, while each slot builds its own Window.
class AppTest : public QObject {
    Q_OBJECT

    test::TempFolder folder_;
    // Folder holding the demo data that initTestCase creates once.
    fs::path demo_;
    std::string dataFolder_;

    // The program state that one window needs. dm and port are declared before context, so they
    // are already constructed when context binds to them.
    struct Window {
        Tdm dm;
        test::ScriptedPort port;
        AppContext context{dm, port};
        // Counts endProgram calls, so a test can see that the program would have ended without
        // ending the test process.
        int ended = 0;
        Window() {
            context.endProgram = [this] { ++ended; };
        }
    };

    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before listProfiles reads it.
    void writeProfiles(const std::string& xml) { std::ofstream(folder_ / "ProgramData.xml") << xml; }

    // Signs in through the login window with the given profile; true when accepted.
    bool signIn(Window& w, TfrmLogin& login, const std::string& user, const std::string& password,
                const std::string& profileName) {
        // The file is listed again on every call, so profiles written since the last call are
        // seen.
        login.profileFilePath = folder_ / "ProgramData.xml";
        login.listProfiles();
        login.edUsuario->setText(QString::fromStdString(user));
        login.cboConexion->setEditText(QString::fromStdString(profileName));
        login.edPass->setText(QString::fromStdString(password));
        // A real mouse click on the accept button, which goes through the same slot a user would
        // trigger.
        QTest::mouseClick(login.btnAceptar, Qt::LeftButton);
        (void)w;
        // False both when the credentials are refused and when the typed profile is not in the
        // list.
        return login.accepted();
    }

private slots:
    // Runs once before all slots: it builds the demo data and clears trace files left by earlier
    // runs.
    void initTestCase() {
        demo_ = folder_ / "datos";
        erp::createDemo(demo_, false);
        // Appending an empty path element adds the trailing separator.
        dataFolder_ = (demo_ / "").string();
        removeTraceFiles();
    }

    void cleanup() { removeTraceFiles(); }

    // The login window's profile list: a missing file, a file without Conexiones, and then two
    // profiles.
    void profileListing() {
        Window w;
        TfrmLogin login(w.context);
        login.profileFilePath = folder_ / "no-existe.xml";
        login.listProfiles();
        // Only the message counts; the combo stays empty and nothing ends the program.
        QCOMPARE(w.port.messages.size(), std::size_t{1});
        QCOMPARE(w.port.messages[0].text, "No se encontró el archivo: " + (folder_ / "no-existe.xml").string());
        QCOMPARE(login.cboConexion->count(), 0);

        writeProfiles("<?xml version=\"1.0\"?><ProgramData><LocalMachine><Software><Microsip/></Software>"
                      "</LocalMachine></ProgramData>");
        login.profileFilePath = folder_ / "ProgramData.xml";
        login.listProfiles();
        QCOMPARE(w.port.messages.back().text, std::string("No se encontró el nodo Conexiones"));

        writeProfiles(profileXml(profile("Zeta", "1", "", "", dataFolder_) + profile("Alfa", "1", "", "", "")));
        login.listProfiles();
        QCOMPARE(login.cboConexion->count(), 2);
        // Profiles appear in file order, not sorted ("Zeta" before "Alfa"), and the first one is
        // preselected.
        QCOMPARE(login.cboConexion->itemText(0), QString("Zeta"));  // document order
        QCOMPARE(login.cboConexion->currentText(), QString("Zeta"));

        // A typed profile that the file does not have.
        login.edUsuario->setText("SYSDBA");
        login.cboConexion->setEditText("Omega");
        QTest::mouseClick(login.btnAceptar, Qt::LeftButton);
        // A name typed in the editable combo but missing from the file is refused with a message;
        // the window is neither accepted nor closed.
        QCOMPARE(w.port.messages.back().text, std::string("Seleccione una conexión, o la seleccionada es incorrecta."));
        QVERIFY(!login.accepted());
        QCOMPARE(w.ended, 0);
    }

    // Signing in with a local profile: the onAccepted callback fills the company list, which must
    // then hold the demo's two companies.
    void localProfileSignsInAndReachesTheCompanies() {
        writeProfiles(profileXml(profile("Demo", "1", "ignorado", "0", dataFolder_)));
        Window w;
        TfrmLogin login(w.context);
        TfrmEmpresa companies(w.context);
        bool reached = false;
        login.onAccepted = [&] {
            reached = true;
            companies.fillList();
        };
        QVERIFY(signIn(w, login, "Admin", "cualquiera", "Demo"));
        QVERIFY(reached);
        QCOMPARE(companies.LT->count(), 2);
        // The configuration database path is the profile's data folder plus "System/Config.fdb";
        // the server name "ignorado" plays no part in it.
        QCOMPARE(w.context.session.configPath, dataFolder_ + "System/Config.fdb");
        QVERIFY(w.context.trace.text().find("CONECTO... \r") != std::string::npos);
    }

    // A profile whose data folder does not exist: the credential test fails and writes the whole
    // trace accumulated so far to a LOGIN trace file.
    void failedCredentialTestWritesTheLoginTrace() {
        writeProfiles(profileXml(profile("Perdido", "1", "", "", (folder_ / "no-existe" / "").string())));
        Window w;
        TfrmLogin login(w.context);
        // Trace text from before the attempt, which must appear at the start of the written file.
        w.context.trace.append("Inicia ");
        QVERIFY(!signIn(w, login, "SYSDBA", "x", "Perdido"));
        QCOMPARE(w.port.messages.back().text,
                 std::string("No se pudo conectar, el nombre de usuario o contraseña no son correctos, el servidor o "
                             "la conexiónson incorrectos"));
        QCOMPARE(w.port.messages.back().caption, std::string("Quorva"));
        QCOMPARE(w.port.messages.back().icon, Icon::Error);
        std::vector<fs::path> traces = traceFiles("LOGIN");
        QCOMPARE(traces.size(), std::size_t{1});
        // The file name is notaLOGIN_ followed by 8 digits, "_", 6 digits and ".txt".
        QVERIFY(QRegularExpression("^notaLOGIN_\\d{8}_\\d{6}\\.txt$")
                    .match(QString::fromStdString(traces[0].filename().string()))
                    .hasMatch());
        std::string expected =
            "Inicia \rSe inicia conexion: " + (folder_ / "no-existe" / "").string() + "System/Config.fdb 1\r";
        QCOMPARE(readAll(traces[0]), expected);
        QCOMPARE(w.ended, 0);  // the window stays for another try
    }

    // Needs a running Firebird server named in the environment; without one the test is skipped.
    void wrongPasswordOverTcpIpIsRefused() {
        const char* server = std::getenv("VELMORA_TEST_FB_SERVER");
        if (!server || !*server) QSKIP("no Firebird server was started for this run (VELMORA_TEST_FB_SERVER)");
        writeProfiles(profileXml(profile("Servidor", "0", server, "0", dataFolder_)));
        Window w;
        TfrmLogin login(w.context);
        QVERIFY(!signIn(w, login, "SYSDBA", "clave-equivocada", "Servidor"));
        QCOMPARE(w.port.messages.back().caption, std::string("Quorva"));
        // The refused attempt writes exactly one LOGIN trace file.
        QCOMPARE(traceFiles("LOGIN").size(), std::size_t{1});

        const char* password = std::getenv("VELMORA_TEST_FB_PASSWORD");
        // The same login window accepts the right password after a refusal. An unset password
        // variable is tried as an empty string.
        QVERIFY(signIn(w, login, "SYSDBA", password ? password : "", "Servidor"));
    }

    // Which companies each user sees, after testCredentials has been run for that user's session.
    void companyListRules() {
        struct Case {
            std::string user;
            QStringList expected;
        };
        const Case cases[] = {
            {"ADMIN", {"DEMO", "PRUEBAS"}},      // "T": every company
            {"sysdba", {"DEMO", "PRUEBAS"}},     // SYSDBA in any case
            {"capturista", {"DEMO"}},            // assigned only
            {"NADIE", {}},                       // unknown user
        };
        for (const Case& c : cases) {
            Window w;
            w.context.session = {c.user, "x", "1", "", "", dataFolder_, "", "", ""};
            testCredentials(w.dm, w.context.session);
            TfrmEmpresa companies(w.context);
            companies.fillList();
            QStringList shown;
            for (int i = 0; i < companies.LT->count(); ++i) shown << companies.LT->item(i)->text();
            QCOMPARE(shown, c.expected);
            if (shown.isEmpty()) {
                // With an empty list, accepting must not open a company connection.
                companies.btnAceptarClick();  // only a beep
                QVERIFY(!w.dm.fdConexion.connected());
            }
        }
    }

    // Company database versions at the edges: 1221 and 1266 are refused while 1222 and 1265 are
    // accepted, so the accepted range is 1222 to 1265 inclusive.
    void versionBounds() {
        const std::pair<int, bool> cases[] = {{1221, false}, {1222, true}, {1265, true}, {1266, false}};
        for (auto [version, accepted] : cases) {
            test::TempFolder data;
            fs::path company = test::freshCompany(data, "EMPRESA.fdb");
            {
                db::Attachment a;
                a.connect(test::localSettings(company));
                db::Transaction tr(a);
                tr.start();
                // Leaves exactly one row in VERSIONES_DB, the version under test.
                db::executeImmediate(tr, "DELETE FROM VERSIONES_DB");
                db::Statement insert(a, "INSERT INTO VERSIONES_DB (VERSION_DB) VALUES (:V)");
                insert.set("V", version).execute(tr);
                tr.commit();
            }
            Window w;
            w.context.session = {"SYSDBA", "x", "1", "", "", (data.path() / "").string(), "", "", ""};
            TfrmEmpresa companies(w.context);
            std::string shownPath;
            // Captures the path the window would show, so the test can check that list item
            // "EMPRESA" maps to EMPRESA.fdb in the data folder.
            companies.showDatabasePath = [&](const std::string& path) { shownPath = path; };
            companies.LT->addItem("EMPRESA");
            companies.LT->setCurrentRow(0);
            companies.btnAceptarClick();
            QCOMPARE(w.context.companyConnected, accepted);
            QCOMPARE(shownPath, company.string());
            // A refused version ends the program once; an accepted one leaves it running with an
            // active transaction and no message.
            QCOMPARE(w.ended, accepted ? 0 : 1);
            if (!accepted) {
                QCOMPARE(w.port.messages.back().text,
                         std::string("Error la versión no es compatible con tu base de datos."));
                QVERIFY(w.context.trace.text().find("Error, la base de datos no es compatible con esta version.") !=
                        std::string::npos);
            } else {
                QVERIFY(w.dm.fdTrans.active());
                QVERIFY(w.port.messages.empty());
            }
        }
    }

    // A company whose file does not exist: no message box, a MAIN trace file, and no connection
    // left open.
    void failedCompanyConnectionWritesTheMainTrace() {
        Window w;
        w.context.session = {"SYSDBA", "x", "1", "", "", (folder_ / "vacio" / "").string(), "", "", ""};
        TfrmEmpresa companies(w.context);
        companies.LT->addItem("NO_EXISTE");
        companies.LT->setCurrentRow(0);
        companies.btnAceptarClick();
        QVERIFY(!w.context.companyConnected);
        QVERIFY(w.port.messages.empty());  // no message: the main window opens without a company
        QCOMPARE(traceFiles("MAIN").size(), std::size_t{1});
        QVERIFY(!w.dm.fdConexion.connected());
    }

    // The main window's folders: tabs on the east side, four folders in this order, the first
    // sub-page current in each, and 13 article sub-pages ending with "Imagenes" at index 12.
    void mainWindowFoldersAndPages() {
        Window w;
        TfrmVelmor window(w.context);
        QCOMPARE(window.windowTitle(), QString("Velmora 3.0"));
        QCOMPARE(window.pagePrincipal->tabPosition(), QTabWidget::East);
        QStringList folders;
        for (int i = 0; i < window.pagePrincipal->count(); ++i) folders << window.pagePrincipal->tabText(i);
        QCOMPARE(folders, (QStringList{"Artículos", "Otros", "Políticas de descuento", "Documentos"}));
        auto current = [&](int folder) {
            auto* tabs = window.pagePrincipal->widget(folder)->findChild<QTabWidget*>();
            return tabs->tabText(tabs->currentIndex());
        };
        QCOMPARE(current(0), QString("Alta de Artículos"));
        QCOMPARE(current(1), QString("Alta de Clientes"));
        QCOMPARE(current(2), QString("Pol. Dscto. Promo"));
        QCOMPARE(current(3), QString("Exportar"));
        auto* articles = window.pagePrincipal->widget(0)->findChild<QTabWidget*>();
        QCOMPARE(articles->count(), 13);
        QCOMPARE(articles->tabText(12), QString("Imagenes"));
        QVERIFY(window.findChild<PlacesTab*>() != nullptr);
    }

    // Every window the program makes at its start, at the size it opens at with its layout
    // in force, fits a 1366 x 768 laptop screen less its taskbar; the main window stays
    // resizable, and its pages scroll where their content is taller than the room.
    void everyWindowFitsASmallLaptopScreen() {
        // Checks every top-level window the main window owns against 1366 x 728, which is 768 less
        // 40 pixels of taskbar.
        Window w;
        TfrmVelmor window(w.context);
        const QRect room(0, 0, 1366, 728);
        QList<QWidget*> windows{&window};
        for (QWidget* child : window.findChildren<QWidget*>())
            if (child->isWindow()) windows << child;
        QVERIFY(windows.size() > 5);
        for (QWidget* each : windows) {
            // Activating the layout first makes the sizes reflect the layout rather than the
            // default geometry.
            if (each->layout()) each->layout()->activate();
            // A window can never be smaller than its minimum size, so the larger of the two is the
            // size checked.
            const QSize size = each->frameGeometry().size().expandedTo(each->minimumSize());
            QVERIFY2(room.contains(QRect(QPoint(0, 0), size)),
                     qPrintable(each->objectName() + " " + each->windowTitle() + QString(" %1 x %2")
                                                                               .arg(size.width())
                                                                               .arg(size.height())));
        }
        // A maximum size beyond the screen shows that the main window can still be resized past
        // it.
        QVERIFY(window.maximumSize().width() > room.width() && window.maximumSize().height() > room.height());
    }

    // What a user sees of the windows: the password as "*", every sub-page caption at
    // once (rows of tabs at 1280 x 800), the about box white with its two pictures, the
    // places blocks' buttons on one line, the save-log dialog's filter shown once.
    void windowDetails() {
        Window w;
        TfrmLogin login(w.context);
        auto* password = login.findChild<QLineEdit*>("edPass");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), int('*'));

        // Shown, the main window would start the sign-in: each folder's page is shown alone,
        // at the width the folder has in a 1280 x 800 window.
        TfrmVelmor window(w.context);
        // Runs over every folder but the last.
        for (int folder = 0; folder + 1 < window.pagePrincipal->count(); ++folder) {
            QWidget* page = window.pagePrincipal->widget(folder);
            // Without a parent the page becomes a top-level window and can be shown without
            // showing the main window.
            page->setParent(nullptr);
            page->resize(1180, 700);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page));
            auto* rows = page->findChild<TabRows*>();
            QVERIFY(rows != nullptr);
            auto* tabs = page->findChild<QTabWidget*>();
            QCOMPARE(int(rows->buttons().size()), tabs->count());
            for (QToolButton* b : rows->buttons()) {
                QVERIFY2(b->isVisible(), qPrintable(b->text()));
                QVERIFY2(rows->rect().contains(b->geometry()), qPrintable(b->text()));
                // A button narrower than its size hint would cut its caption.
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
            }
            // Clicking the last button of the rows must select the last sub-page.
            rows->buttons().back()->click();
            QCOMPARE(tabs->currentIndex(), tabs->count() - 1);
            page->hide();
            // Gives the page back a parent, so it is destroyed with the window.
            page->setParent(window.pagePrincipal);
        }

        auto* about = window.findChild<TfrmAyudaInfo*>();
        QCOMPARE(about->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(about->findChild<QLabel*>("logo") && !about->findChild<QLabel*>("logo")->pixmap().isNull());
        QVERIFY(about->findChild<QLabel*>("supportPicture") &&
                !about->findChild<QLabel*>("supportPicture")->pixmap().isNull());

        // The main window serves as the RunHost here.
        PlacesTab places(w.context, *static_cast<RunHost*>(&window));
        places.resize(1280, 700);
        places.show();
        QVERIFY(QTest::qWaitForWindowExposed(&places));
        // All five buttons must share the top edge of btnCargaPaises, which puts them on one line.
        const int y = places.btnCargaPaises->mapTo(&places, QPoint(0, 0)).y();
        for (QPushButton* b : {places.btnDescargaPais, places.btnDescargaEdo, places.btnCargaEdo, places.btnDescargaCD,
                               places.btnCargaCD})
            QCOMPARE(b->mapTo(&places, QPoint(0, 0)).y(), y);

        // Turns "description|pattern" pairs into Qt filters. A description that already shows its
        // pattern is kept as it is; otherwise the pattern is added in parentheses, and pairs are
        // joined with ";;".
        QCOMPARE(qtFilter("Archivo de texto (*.txt)|*.txt"), QString("Archivo de texto (*.txt)"));
        QCOMPARE(qtFilter("Excel|*.xls|Excel XLSX|*.xlsx"), QString("Excel (*.xls);;Excel XLSX (*.xlsx)"));
    }

    // Loading countries from a workbook into the demo company and downloading them again, with
    // jobs run at once by DirectHost.
    void placesTabLoadsAndDownloads() {
        Window w;
        w.context.session = {"SYSDBA", "x", "1", "", "", dataFolder_, "", "", ""};
        connectCompany(w.dm, w.context.session, "DEMO");
        DirectHost host;
        PlacesTab tab(w.context, host);
        test::writeWorkbook(folder_ / "paises.xlsx", {{"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"},
                                                      {"Uruguay", "URY", "UY"},
                                                      {"Uruguay", "URY", "UY"}});
        // Clears any scripted save answer left over from earlier in the run.
        w.port.saveFiles.clear();
        tab.edRutaPEC->setText(QString::fromStdString((folder_ / "paises.xlsx").string()));
        tab.cheEncabezadoPEC->setChecked(true);
        QTest::mouseClick(tab.btnCargaPaises, Qt::LeftButton);
        QCOMPARE(tab.mLogPEC->toPlainText(), QString("IGNORADO\tUruguay\tLINEA: 3\tEL PAISE YA EXISTE\nTERMINADO"));
        QCOMPARE(w.port.messages.back().text, std::string("TERMINADO"));

        // The scripted answer for the save dialog with this caption, so no real dialog opens.
        w.port.saveFiles["Guardar archivo como..."] = (folder_ / "descarga.xlsx").string();
        QTest::mouseClick(tab.btnDescargaPais, Qt::LeftButton);
        QCOMPARE(w.port.messages.back().text, std::string("Exportado..."));
        test::Rows rows = test::readWorkbook(folder_ / "descarga.xlsx");
        QVERIFY(std::find(rows.begin(), rows.end(), std::vector<std::string>{"Uruguay", "URY", "UY"}) != rows.end());
    }
};

// Creates the application object and runs every private slot of AppTest in order.
QTEST_MAIN(AppTest)
#include "app_test.moc"
