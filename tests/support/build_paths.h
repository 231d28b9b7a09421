// Where this build's programs and the tree's files are, for the tests that run them or read
// the tree. The folders are named only in build_paths.cpp, not on every test's compile
// line: objects that do not hold the clone's folder are the same from every clone, and
// the compiler cache serves them all.
//
//     std::system((std::string(test::paths::cli) + " --help").c_str());
//     std::ifstream in(std::string(test::paths::fixtures) + "/sample.xlsx");
#pragma once

namespace velmora::test::paths {

extern const char* const source;          // the tree
extern const char* const fixtures;        // tests/fixtures
extern const char* const cli;             // velmora-cli
extern const char* const cliFolder;       // the folder velmora-cli is in
extern const char* const app;             // the desktop program ("" without it)
extern const char* const desktopDriver;   // the desktop program that opens a company by itself ("" without it)
extern const char* const testTemplates;   // databases the test programs share (see testdb.h)

}  // namespace velmora::test::paths
