// Faults from outside the program, with velmora-cli and the desktop program run as
// processes: two loads of one catalog at once over a server, another user's lock, a load
// killed with SIGKILL, a server stopped under a load, and the password in no file the
// program wrote. Nothing of a run that did not complete may stay in the database.
#include "data/tdm.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::cli;
using test::readAll;
using test::Result;
using test::Rows;

// A Firebird server on 127.0.0.1: its address and the SYSDBA password.
struct Server {
    std::string address;
    std::string password;
};

// The server ./test.sh started for the TCP/IP tests, if any.
std::optional<Server> sharedServer() {
    const char* address = std::getenv("VELMORA_TEST_FB_SERVER");
    const char* password = std::getenv("VELMORA_TEST_FB_PASSWORD");
    if (!address || !*address) return std::nullopt;
    return Server{address, password ? password : ""};
}

// Whether a process that is not our child still runs (a zombie waiting for its parent does not).
bool alive(pid_t pid) {
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
}

// A server of the test's own (scripts/fbserver.sh), for a test that stops it.
class OwnServer {
public:
    OwnServer() {
        const std::string command = std::string("bash '") + test::paths::source + "/scripts/fbserver.sh' start 2>/dev/null";
        FILE* out = popen(command.c_str(), "r");
        if (!out) return;
        char line[1024] = {};
        const bool read = std::fgets(line, sizeof line, out) != nullptr;
        pclose(out);
        if (!read) return;
        std::istringstream fields(line);
        fields >> server_.address >> server_.password >> pid_ >> root_;
    }
    ~OwnServer() {
        kill();
        if (!root_.empty()) fs::remove_all(root_);
    }
    bool started() const { return pid_ > 0; }
    const Server& server() const { return server_; }

    // Kills the server and waits until it is gone.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        while (alive(pid_)) std::this_thread::sleep_for(20ms);
        pid_ = -1;
    }

private:
    Server server_;
    pid_t pid_ = -1;
    std::string root_;
};

// velmora-cli running in the background with a line-buffered stdout, so the test sees each
// log line as it is written.
class Cli {
public:
    Cli(const fs::path& folder, const std::vector<std::string>& args, const std::string& password,
        const std::string& name, const std::vector<std::pair<std::string, std::string>>& environment = {})
        : out_(folder / (name + ".out")), err_(folder / (name + ".err")) {
        std::vector<std::string> argv{"/usr/bin/stdbuf", "-oL", test::paths::cli};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            setenv("VELMORA_CLAVE", password.c_str(), 1);
            for (const auto& [variable, value] : environment) setenv(variable.c_str(), value.c_str(), 1);
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            std::vector<char*> raw;
            for (std::string& arg : argv) raw.push_back(arg.data());
            raw.push_back(nullptr);
            execv(raw[0], raw.data());
            _exit(127);
        }
    }
    ~Cli() {
        if (!ended()) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until stdout holds `text`; false when the process ended or `limit` passed first.
    bool waitForOutput(const std::string& text, std::chrono::seconds limit = 120s) {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(5ms)) {
            if (readAll(out_).find(text) != std::string::npos) return true;
            if (ended()) return false;
        }
        return false;
    }
    // The exit code, 128 + the signal that ended it, or -1 when still running after `limit`.
    int exitCode(std::chrono::seconds limit = 300s) {
        for (auto end = std::chrono::steady_clock::now() + limit; !ended() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(20ms);
        if (!status_) return -1;
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
    }
    void kill(int signal) const { ::kill(pid_, signal); }
    bool ended() {
        int status = 0;
        if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }
    std::string out() const { return readAll(out_); }
    std::string err() const { return readAll(err_); }

private:
    fs::path out_, err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class FaultTest : public test::DemoFolderTest {
protected:
    fs::path company() const { return demo / "datos" / "DEMO.fdb"; }

    // The velmora-cli options that reach the demo company: embedded, or through `server`.
    std::vector<std::string> connection(const std::optional<Server>& server) const {
        std::vector<std::string> args{"--datos", (demo / "datos").string()};
        if (server) args.insert(args.end(), {"--servidor", server->address});
        return args;
    }
    std::vector<std::string> command(const std::optional<Server>& server, std::vector<std::string> words) const {
        std::vector<std::string> args = connection(server);
        args.insert(args.end(), words.begin(), words.end());
        return args;
    }

    // The first column of a query's first row, read embedded or through `server`.
    std::string value(const std::optional<Server>& server, const std::string& sql) const {
        db::ConnectionSettings settings = test::localSettings(company());
        if (server) settings = {company().string(), "SYSDBA", server->password, "0", server->address, "0"};
        db::Attachment attachment;
        attachment.connect(settings);
        Rows rows = test::queryRows(attachment, sql);
        return rows.empty() ? "<sin filas>" : rows[0][0];
    }

    // Cities of a state that does not exist every other row, so the log grows from the
    // first rows on; the others are new.
    void writeCityWorkbook(const std::string& name, int rows, const std::string& prefix, bool everyOtherBad) {
        Rows cities;
        for (int i = 0; i < rows; ++i)
            cities.push_back({prefix + std::to_string(i), "", everyOtherBad && i % 2 ? "Estado inexistente" : "Nuevo León"});
        test::writeWorkbook(demo / name, cities);
    }
};

// A to S of an article, 16 % tax.
std::vector<std::string> article(const std::string& key, const std::string& name) {
    return {key, "", name, "PIEZA", "CAJA", "1", "N", "S", "N", "0", "N", "", "", "", "A", "", "", "N", "16"};
}

TEST_F(FaultTest, TwoLoadsOfOneWorkbookAtOnceThroughAServerStoreEachCityOnce) {
    const auto server = sharedServer();
    if (!server) GTEST_SKIP() << "no Firebird server was started for this run (VELMORA_TEST_FB_SERVER)";
    const int rows = 2000;
    writeCityWorkbook("ciudades.xlsx", rows, "Ciudad concurrente ", false);
    // Whichever starts its transaction second waits for the first to end and then finds
    // every city stored.
    const std::vector<std::pair<std::string, std::string>> longWait{{"VELMORA_ESPERA_BLOQUEO", "600"}};
    Cli first(demo.path(), command(server, {"cargar", "ciudades", "ciudades.xlsx"}), server->password, "primera", longWait);
    Cli second(demo.path(), command(server, {"cargar", "ciudades", "ciudades.xlsx"}), server->password, "segunda",
               longWait);
    EXPECT_EQ(first.exitCode(), 0) << first.err();
    EXPECT_EQ(second.exitCode(), 0) << second.err();
    EXPECT_EQ(value(server, "SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE STARTING WITH 'Ciudad concurrente '"),
              std::to_string(rows));
    EXPECT_EQ(occurrences(first.out() + second.out(), "LA CIUDAD YA EXISTE"), static_cast<std::size_t>(rows));
}

TEST_F(FaultTest, ALoadMeetingAnotherUsersLockThroughAServerFailsNamingTheTable) {
    const auto server = sharedServer();
    if (!server) GTEST_SKIP() << "no Firebird server was started for this run (VELMORA_TEST_FB_SERVER)";
    writeCityWorkbook("ciudades.xlsx", 3, "Ciudad bloqueada ", false);
    db::Attachment otherUser;
    otherUser.connect({company().string(), "SYSDBA", server->password, "0", server->address, "0"});
    db::Transaction unfinished(otherUser);
    unfinished.start();
    db::executeImmediate(unfinished, "INSERT INTO CIUDADES (CIUDAD_ID, NOMBRE, ESTADO_ID) SELECT -1, 'Otra', ESTADO_ID "
                                     "FROM ESTADOS WHERE NOMBRE = 'Nuevo León'");
    Cli load(demo.path(), command(server, {"cargar", "ciudades", "ciudades.xlsx"}), server->password, "carga",
             {{"VELMORA_ESPERA_BLOQUEO", "1"}});
    EXPECT_EQ(load.exitCode(), 1);
    unfinished.rollback();
    EXPECT_NE(load.err().find("Quorva: Ocurrio un error"), std::string::npos) << load.err();
    EXPECT_NE(load.err().find("Otro usuario tiene bloqueado un registro de CIUDADES; intente de nuevo cuando termine."),
              std::string::npos)
        << load.err();
    EXPECT_EQ(value(server, "SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE STARTING WITH 'Ciudad bloqueada '"), "0");
}

TEST_F(FaultTest, AnArticleLoadKilledInTheRowWalkOrInTheFinalWriteLeavesNothing) {
    // Every other row of the first ones repeats a stored key, so the log shows the walk
    // from its start; the others are new articles, written together after the last row
    // (for long enough that the kill lands in that write).
    Rows rows;
    for (int i = 0; i < 8000; ++i)
        rows.push_back(i < 20 && i % 2 ? article("BEB-001", "Repetido " + std::to_string(i))
                                       : article("REL-" + std::to_string(i), "Artículo de prueba " + std::to_string(i)));
    test::writeWorkbook(demo / "articulos.xlsx", rows);
    const std::string stored = "SELECT COUNT(*) FROM ARTICULOS WHERE NOMBRE STARTING WITH 'Artículo de prueba '";
    struct Case {
        const char* what;
        bool throughServer;
        const char* killedAt;  // the log line after which the kill comes
    } cases[] = {
        {"embedded, row walk", false, "CLAVE PRINCIPAL EXISTE"},
        {"embedded, final write", false, "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE...."},
        {"server, row walk", true, "CLAVE PRINCIPAL EXISTE"},
        {"server, final write", true, "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto server = c.throughServer ? sharedServer() : std::nullopt;
        if (c.throughServer && !server) continue;  // no server for this run
        Cli load(demo.path(), command(server, {"cargar", "articulos", "articulos.xlsx"}),
                 server ? server->password : "x", "articulos");
        ASSERT_TRUE(load.waitForOutput(c.killedAt)) << load.err();
        load.kill(SIGKILL);
        EXPECT_EQ(load.exitCode(), 128 + SIGKILL);
        EXPECT_EQ(load.out().find("TERMINADO"), std::string::npos) << "the run ended before the kill";
        EXPECT_EQ(value(server, stored), "0");
        EXPECT_EQ(value(server, "SELECT COUNT(*) FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO STARTING WITH 'REL-'"),
                  "0");
    }
}

TEST_F(FaultTest, AServerStoppedUnderALoadEndsItWithExitCode1AndNothingStored) {
    OwnServer own;
    if (!own.started()) GTEST_SKIP() << "no Firebird server could be started (scripts/fbserver.sh)";
    writeCityWorkbook("ciudades.xlsx", 20000, "Ciudad perdida ", true);
    Cli load(demo.path(), command(own.server(), {"cargar", "ciudades", "ciudades.xlsx"}), own.server().password,
             "ciudades");
    ASSERT_TRUE(load.waitForOutput("EL ESTADO NO EXISTE")) << load.err();
    own.kill();  // the server ends as a crash or a power cut ends it: no goodbye to its clients
    EXPECT_EQ(load.exitCode(60s), 1) << load.err();
    const std::string err = load.err();
    EXPECT_NE(err.find("Quorva: Ocurrio un error"), std::string::npos) << err;
    // Which side of the socket notices first depends on where the load was: either text says
    // the connection is gone.
    EXPECT_TRUE(err.find("Error reading data from the connection.") != std::string::npos ||
                err.find("Error writing data to the connection.") != std::string::npos)
        << err;
    // With the server gone, the file is read directly: what a server would serve again.
    EXPECT_EQ(value(std::nullopt, "SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE STARTING WITH 'Ciudad perdida '"), "0");
}

// Every file under `folder` whose bytes, or whose cells for a workbook, hold `secret`.
std::vector<std::string> filesHolding(const fs::path& folder, const std::string& secret) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const fs::path& file = entry.path();
        bool holds = readAll(file).find(secret) != std::string::npos;
        if (!holds && (file.extension() == ".xlsx" || file.extension() == ".xls"))
            for (const auto& row : test::readWorkbook(file))
                for (const auto& cell : row) holds = holds || cell.find(secret) != std::string::npos;
        if (holds) found.push_back(file.string());
    }
    return found;
}

TEST_F(FaultTest, TheTcpIpPasswordIsInNoFileTheProgramWrote) {
    const auto server = sharedServer();
    if (!server) GTEST_SKIP() << "no Firebird server was started for this run (VELMORA_TEST_FB_SERVER)";
    ASSERT_GE(server->password.size(), 8u);
    test::TempFolder work;
    writeCityWorkbook("ciudades.xlsx", 4, "Ciudad secreta ", true);
    fs::copy_file(demo / "ciudades.xlsx", work / "ciudades.xlsx");
    // A load with its log saved, a download, and a client load that fails and saves its
    // log without asking into the program folder.
    const auto start = fs::file_time_type::clock::now();
    const std::vector<std::vector<std::string>> runs{
        {"cargar", "ciudades", "ciudades.xlsx", "--log", "log-ciudades.txt"},
        {"descargar", "ciudades", "ciudades-descargadas.xlsx"},
        {"cargar", "clientes", "no-existe.xlsx"},
    };
    for (const auto& words : runs) {
        Result r = cli(work, command(server, words), server->password);
        EXPECT_NE(r.exit, 2) << r.err;
        EXPECT_EQ(r.out.find(server->password), std::string::npos);
        EXPECT_EQ(r.err.find(server->password), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(work / "log-ciudades.txt"));
    EXPECT_TRUE(fs::exists(work / "ciudades-descargadas.xlsx"));
    EXPECT_EQ(filesHolding(work.path(), server->password), std::vector<std::string>{});
    // What the runs left in the program folder.
    for (const auto& entry : fs::directory_iterator(fs::path(test::paths::cli).parent_path()))
        if (entry.is_regular_file() && entry.last_write_time() >= start)
            EXPECT_EQ(readAll(entry.path()).find(server->password), std::string::npos) << entry.path();
}

TEST_F(FaultTest, TheVirtualisedPasswordIsInNoTraceFile) {
    const std::string secret = "Clave-Virtual-8843";
    test::TempFolder host;
    // The host's data folder holds no configuration database: the company window's
    // connection fails and writes its trace file into the host's folder.
    pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VELMORA_VIRTUAL_USUARIO", "SYSDBA", 1);
        setenv("VELMORA_VIRTUAL_CLAVE", secret.c_str(), 1);
        setenv("VELMORA_VIRTUAL_DATOS", (host.path() / "sin-datos/").c_str(), 1);
        setenv("VELMORA_VIRTUAL_TEMP", host.path().c_str(), 1);
        dup2(open("/dev/null", O_WRONLY), 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        execl(test::paths::app, test::paths::app, static_cast<char*>(nullptr));
        _exit(127);
    }
    auto traceWritten = [&] {
        for (const auto& entry : fs::directory_iterator(host.path()))
            if (entry.path().filename().string().rfind("nota", 0) == 0) return true;
        return false;
    };
    bool written = false;
    for (auto end = std::chrono::steady_clock::now() + 60s; !written && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms))
        written = traceWritten();
    kill(pid, SIGTERM);
    for (auto end = std::chrono::steady_clock::now() + 10s;
         waitpid(pid, nullptr, WNOHANG) != pid && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(20ms);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(written) << "no trace file was written";
    EXPECT_EQ(filesHolding(host.path(), secret), std::vector<std::string>{});
}

// SIGTERM to the desktop program with a company open and nothing running: the windows
// close, the embedded engine lets go of the company, and the process ends within 5 s;
// the company's database then validates clean.
TEST_F(FaultTest, TheDesktopWithACompanyOpenEndsOnSigtermAndLeavesItsDatabaseValid) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string data = (demo / "datos").string() + "/";
    pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VELMORA_VIRTUAL_USUARIO", "SYSDBA", 1);
        setenv("VELMORA_VIRTUAL_CLAVE", "x", 1);
        setenv("VELMORA_VIRTUAL_DATOS", data.c_str(), 1);
        setenv("VELMORA_VIRTUAL_TEMP", demo.path().c_str(), 1);
        dup2(out[1], 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        execl(test::paths::desktopDriver, test::paths::desktopDriver, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string said;
    char buffer[256];
    for (auto end = std::chrono::steady_clock::now() + 120s;
         said.find("EMPRESA ABIERTA") == std::string::npos && std::chrono::steady_clock::now() < end;) {
        pollfd ready{out[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    const bool opened = said.find("EMPRESA ABIERTA") != std::string::npos;
    std::this_thread::sleep_for(500ms);  // the main window idle, as a user would leave it

    kill(pid, SIGTERM);
    bool ended = false;
    int status = 0;
    for (auto end = std::chrono::steady_clock::now() + 5s; !ended && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms))
        ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(opened) << "the company did not open";
    EXPECT_TRUE(ended) << "still running 5 s after SIGTERM";
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string validate = "gfix -v -full -user SYSDBA '" + company().string() + "' > '" +
                                 (demo / "gfix.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(validate.c_str()), 0) << readAll(demo / "gfix.txt");
    EXPECT_EQ(readAll(demo / "gfix.txt"), "");
}

}  // namespace
}  // namespace velmora
