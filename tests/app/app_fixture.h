// The main window on its own copy of the demo company, for the tests that drive it on
// Qt's offscreen platform with the scripted port in place of message boxes and dialogs.
#pragma once

#include "app/main_window.h"
#include "data/tdm.h"
#include "erp/creator.h"
#include "tests/support/company_fixture.h"
#include "tests/support/scripted_port.h"

#include <filesystem>

namespace velmora::test {

// Creates the demo company once per test program; each window works on a copy so that
// one test's loads never show up in another's.
inline std::filesystem::path makeDemoCompany(const TempFolder& templates) {
    const std::filesystem::path file = templates / "DEMO.fdb";
    std::filesystem::copy_file(demoCompanyTemplate(), file);
    return file;
}

struct DemoWindow {
    TempFolder folder;
    Tdm dm;
    ScriptedPort port;
    AppContext context{dm, port};
    TfrmVelmor window{context};

    explicit DemoWindow(const std::filesystem::path& demo) {
        std::filesystem::copy_file(demo, folder / "DEMO.fdb");
        dm.connectCompany(localSettings(folder / "DEMO.fdb"));
    }
};

}  // namespace velmora::test
