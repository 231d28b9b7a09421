// Runs velmora-cli as a process for the tests: exit code, stdout and stderr.
#pragma once

#include "data/tdm.h"
#include "tests/support/company_fixture.h"
#include "tests/support/testdb.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velmora::test {

struct Result {
    int exit = -1;
    std::string out, err;
};

inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs velmora-cli in `folder` with the password in VELMORA_CLAVE and no terminal.
inline Result cli(const std::filesystem::path& folder, const std::vector<std::string>& args,
                  const std::string& password = "x") {
    std::string command = "cd " + quoted(folder.string()) + " && VELMORA_CLAVE=" + quoted(password) + " " +
                          quoted(test::paths::cli);
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " < /dev/null > out.txt 2> err.txt";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(folder / "out.txt"), readAll(folder / "err.txt")};
}

inline Result cli(const TempFolder& folder, const std::vector<std::string>& args, const std::string& password = "x") {
    return cli(folder.path(), args, password);
}

// Puts in `folder` a copy of the "datos" folder `velmora-cli demo datos` writes there,
// made once per build of velmora-cli; its connection file names the copy's folder.
inline void copyDemo(const std::filesystem::path& folder) {
    const std::filesystem::path made = sharedTemplate(
        "cli-demo",
        [](const std::filesystem::path& at) {
            std::filesystem::create_directories(at);
            Result result = cli(at, {"demo", "datos"});
            if (result.exit != 0) throw std::runtime_error("velmora-cli demo: " + result.err);
        },
        test::paths::cli);
    std::filesystem::copy(made / "datos", folder / "datos", std::filesystem::copy_options::recursive);
    const std::filesystem::path connections = folder / "datos" / "Microsip" / "ProgramData.xml";
    std::string text = readAll(connections);
    const std::string open = "<Directorio_de_datos>", close = "</Directorio_de_datos>";
    const std::size_t from = text.find(open), to = text.find(close);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << text;
    text.replace(from + open.size(), to - from - open.size(), (folder / "datos").string() + "/");
    std::ofstream(connections, std::ios::binary | std::ios::trunc) << text;
}

// A folder with the demo company made by velmora-cli in it, for tests that run commands
// on that company and look at its tables afterwards.
class DemoFolderTest : public ::testing::Test {
protected:
    void SetUp() override { copyDemo(demo.path()); }
    // Runs velmora-cli on the demo company's data folder.
    Result run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--datos", (demo / "datos").string()});
        return cli(demo, args);
    }
    Rows query(const std::string& sql) {
        Tdm dm;
        dm.connectCompany(localSettings(demo / "datos" / "DEMO.fdb"));
        return queryRows(dm.fdConexion, sql);
    }

    TempFolder demo;
};

// Runs velmora-cli on a terminal from `folder` and presses Ctrl-C (SIGINT) once what it
// has written so far satisfies `pressWhen`. Everything written to the terminal comes back
// as `out`; `pressed` tells whether the moment came.
inline Result runInterrupted(const std::filesystem::path& folder, std::vector<std::string> args,
                             const std::function<bool(const std::string& screen)>& pressWhen, bool& pressed) {
    args.insert(args.begin(), test::paths::cli);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("VELMORA_CLAVE", "x", 1);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(test::paths::cli, argv.data());
        _exit(127);
    }
    std::string screen;
    pressed = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // the terminal closes with the program
        screen.append(buffer, static_cast<std::size_t>(n));
        if (!pressed && pressWhen(screen)) {
            kill(child, SIGINT);
            pressed = true;
        }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, screen, ""};
}

}  // namespace velmora::test
