// SIGTERM in the middle of a load: the run takes its cancel path, nothing of it stays,
// and velmora-cli ends within seconds with exit code 3; embedded and through a server.
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::cli;
using test::Result;

class TerminationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        demo = new test::TempFolder;
        test::copyDemo(demo->path());
        // Every other row names a state that does not exist, so the log on stdout grows
        // from the first rows on; the others are new cities.
        test::Rows rows;
        for (int i = 0; i < 200000; ++i)
            rows.push_back({"Ciudad de prueba " + std::to_string(i), "", i % 2 ? "Nuevo León" : "Estado inexistente"});
        test::writeWorkbook(*demo / "ciudades.xlsx", rows);
    }
    static void TearDownTestSuite() { delete demo; }

    // velmora-cli started in the background, its output in out.txt and err.txt; its pid.
    pid_t start(const std::vector<std::string>& connection, const std::string& password) {
        std::vector<std::string> args{test::paths::cli};
        args.insert(args.end(), connection.begin(), connection.end());
        args.insert(args.end(), {"cargar", "ciudades", "ciudades.xlsx"});
        fs::remove(*demo / "out.txt");
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(demo->path().c_str()) != 0) _exit(127);
            setenv("VELMORA_CLAVE", password.c_str(), 1);
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Waits until the load has written log lines, i.e. rows are being handled.
    static bool loadRunning() {
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms)) {
            std::error_code error;
            const auto size = fs::file_size(*demo / "out.txt", error);
            if (!error && size > 0) return true;
        }
        return false;
    }

    // The exit status once the process is gone, or -1 when it is still there after `limit`.
    static int exitWithin(pid_t pid, std::chrono::seconds limit) {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms)) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    void expectTerminatedWithNothingStored(const std::vector<std::string>& connection, const std::string& password,
                                           int signal) {
        pid_t pid = start(connection, password);
        ASSERT_TRUE(loadRunning()) << test::readAll(*demo / "err.txt");
        kill(pid, signal);
        EXPECT_EQ(exitWithin(pid, 5s), 3) << test::readAll(*demo / "err.txt");
        EXPECT_NE(test::readAll(*demo / "out.txt").find("PROCESO CANCELADO POR EL USAURIO."), std::string::npos);
        // The cities download through the same connection lists no city of the run.
        std::vector<std::string> download = connection;
        download.insert(download.end(), {"descargar", "ciudades", "ciudades-despues.xlsx"});
        Result after = cli(*demo, download, password);
        ASSERT_EQ(after.exit, 0) << after.err;
        for (const auto& row : test::readWorkbook(*demo / "ciudades-despues.xlsx"))
            EXPECT_NE(row[0].rfind("Ciudad de prueba", 0), 0u) << row[0];
    }

    static test::TempFolder* demo;
};

test::TempFolder* TerminationTest::demo = nullptr;

TEST_F(TerminationTest, SigtermAndSighupCancelAnEmbeddedLoad) {
    expectTerminatedWithNothingStored({"--datos", "datos"}, "x", SIGTERM);
    expectTerminatedWithNothingStored({"--datos", "datos"}, "x", SIGHUP);
}

TEST_F(TerminationTest, SigtermCancelsALoadThroughAServer) {
    const char* server = std::getenv("VELMORA_TEST_FB_SERVER");
    const char* password = std::getenv("VELMORA_TEST_FB_PASSWORD");
    if (!server || !*server) GTEST_SKIP() << "no Firebird server was started for this run (VELMORA_TEST_FB_SERVER)";
    expectTerminatedWithNothingStored({"--datos", (demo->path() / "datos").string(), "--servidor", server},
                                      password ? password : "", SIGTERM);
}

// The desktop program waiting in its sign-in window ends on SIGTERM too.
TEST_F(TerminationTest, TheDesktopProgramEndsOnSigterm) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VELMORA_PROGRAMDATA", (demo->path() / "datos").c_str(), 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        execl(test::paths::app, test::paths::app, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(2s);
    kill(pid, SIGTERM);
    EXPECT_EQ(exitWithin(pid, 5s), 0);
}

}  // namespace
}  // namespace velmora
