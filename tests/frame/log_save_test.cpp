// Saving a load log: through the save dialog (UTF-8 with a byte-order mark) and directly
// into the program's folder (Windows-1252), under names with characters beyond ASCII, over
// a log another program still holds open, and into a folder that is not there. Needs no
// database: it runs under Wine too.
#include "data/platform.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "tests/support/scripted_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;

const char* kDialog = "Guardar log como...";

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LogSave : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of each test's own: ctest runs them side by side.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = fs::temp_directory_path() / platform::pathFromUtf8("velmora-logs-año-" + test);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        log_.add("IGNORADO\tLINEA: 2\tClave ñandú repetida");
        log_.add("Artículos cargados: 1");
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string inFolder(const std::string& name) const { return platform::utf8Text(folder_) + "/" + name; }

    fs::path folder_;
    LoadLog log_;
    test::ScriptedPort port_;
};

const std::string kUtf8Log =
    "\xEF\xBB\xBFIGNORADO\tLINEA: 2\tClave \xC3\xB1" "and\xC3\xBA repetida\r\nArt\xC3\xAD" "culos cargados: 1\r\n";

TEST_F(LogSave, TheDialogsNameIsUtf8AndTheLogIsWrittenAsUtf8) {
    for (const std::string name : {"plain.txt", "Bitácora de carga ñ.txt", "Журнал.txt"}) {
        SCOPED_TRACE(name);
        port_.messages.clear();
        port_.saveFiles[kDialog] = inFolder(name);
        offerLogSave(port_, log_, "ARTICULOS.TXT");
        EXPECT_EQ(contents(folder_ / platform::pathFromUtf8(name)), kUtf8Log);
        ASSERT_EQ(port_.messages.size(), 1u);
        EXPECT_EQ(port_.messages[0].text, "Archivo guardado en: " + inFolder(name));
    }
    // Nothing is left beside the logs.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3);
}

TEST_F(LogSave, ALogAnotherProgramStillHoldsIsReplacedOnceItLetsGo) {
    const std::string name = "Bitácora.txt";
    const fs::path file = folder_ / platform::pathFromUtf8(name);
    std::ofstream(file, std::ios::binary) << "el log anterior";
    // On Windows an open file cannot be replaced: the reader closes it a moment later
    // and the save goes through then; elsewhere it goes through at once.
    auto reader = std::make_unique<std::ifstream>(file, std::ios::binary);
    ASSERT_TRUE(*reader);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reader.reset();
    });
    port_.saveFiles[kDialog] = inFolder(name);
    offerLogSave(port_, log_, "ARTICULOS.TXT");
    release.join();
    EXPECT_EQ(contents(file), kUtf8Log);
    ASSERT_EQ(port_.messages.size(), 1u);
    EXPECT_EQ(port_.messages[0].text, "Archivo guardado en: " + inFolder(name));
}

TEST_F(LogSave, AFolderThatIsNotThereIsSaidAndNothingIsWritten) {
    port_.saveFiles[kDialog] = inFolder("no-existe/log.txt");
    offerLogSave(port_, log_, "ARTICULOS.TXT");
    ASSERT_EQ(port_.messages.size(), 1u);
    EXPECT_TRUE(port_.messages[0].text.starts_with("No se pudo guardar el log: "));
    EXPECT_EQ(port_.messages[0].icon, Icon::Warning);
    EXPECT_FALSE(fs::exists(folder_ / "no-existe"));
}

TEST_F(LogSave, TheDirectSaveGoesToTheProgramsFolderInWindows1252) {
    const std::string name = "VELMORA-PRUEBA-CAMIÓN.TXT";
    const std::string written = saveLogDirectly(log_, name);
    const fs::path file = platform::pathFromUtf8(written);
    EXPECT_EQ(file.parent_path(), platform::writableProgramFolder());
    EXPECT_EQ(platform::utf8Text(file.filename()), name);
    EXPECT_EQ(contents(file), "IGNORADO\tLINEA: 2\tClave \xF1" "and\xFA repetida\r\nArt\xED" "culos cargados: 1\r\n");
    fs::remove(file);
}

}  // namespace
}  // namespace velmora
