// Runs velmora-cli as a process for the tests: exit code, stdout and stderr.
#pragma once

#include "data/tdm.h"
#include "tests/support/company_fixture.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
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
inline Result cli(const TempFolder& folder, const std::vector<std::string>& args, const std::string& password = "x") {
    std::string command = "cd " + quoted(folder.path().string()) + " && VELMORA_CLAVE=" + quoted(password) + " " +
                          quoted(VELMORA_CLI);
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " < /dev/null > out.txt 2> err.txt";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(folder / "out.txt"), readAll(folder / "err.txt")};
}

// A folder with the demo company made by velmora-cli in it, for tests that run commands
// on that company and look at its tables afterwards.
class DemoFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Result made = cli(demo, {"demo", "datos"});
        ASSERT_EQ(made.exit, 0) << made.err;
    }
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

}  // namespace velmora::test
