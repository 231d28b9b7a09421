// The user's guide holds to the program: every picture it shows is there, and every
// velmora-cli line of its bash examples runs as written against a fresh demo folder.
#include "erp/demo.h"
#include "tests/support/testdb.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// Root of the user's guide inside the source tree; both tests below walk it, and image paths are
// compared against its img folder.
const fs::path kGuide = fs::path(test::paths::source) / "docs" / "guia";

// Sorted so pages are visited in a fixed order, since directory iteration order is unspecified;
// failures then read the same on each run.
std::vector<fs::path> guidePages() {
    std::vector<fs::path> pages;
    for (const auto& entry : fs::recursive_directory_iterator(kGuide))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Reads the whole file through rdbuf in binary mode, so the bytes, including line endings, reach
// the regexes as stored.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of a page's ```bash blocks that call velmora-cli, perhaps after variable settings.
std::vector<std::string> terminalExamples(const std::string& page) {
    // Matches a whole line whose command is velmora-cli, optionally after NAME=value settings in
    // capitals and underscores. For example, "X_Y=1 velmora-cli demo" matches and "sudo
    // velmora-cli demo" does not; a bare "velmora-cli" with nothing after it does not match
    // either, because a whitespace character must follow.
    static const std::regex call(R"(^([A-Z_]+=\S*\s+)*velmora-cli\s.*)");
    std::vector<std::string> lines;
    std::istringstream in(page);
    bool inBash = false;
    for (std::string line; std::getline(in, line);) {
        // Only a fence at column 0 counts. Inside a bash block, any fence closes it. Outside, only
        // an exact "```bash" opens one, so a "```text" block and its closing fence both leave
        // inBash false.
        if (line.rfind("```", 0) == 0) {
            inBash = !inBash && line == "```bash";
            continue;
        }
        if (inBash && std::regex_match(line, call)) lines.push_back(line);
    }
    return lines;
}

// status is the shell's exit code, or -1 when popen failed or the shell did not exit normally;
// output holds stdout and stderr together.
struct Outcome {
    int status;
    std::string output;
};

// Runs one example in `folder` through the shell, as a user would type it.
Outcome run(const std::string& line, const fs::path& folder) {
    // The cd lets relative paths in an example resolve in the page's folder. The built CLI is put
    // ahead of PATH, and the data variable points at this folder's copy. Each example is limited
    // to 120 seconds, and stdin comes from /dev/null so a prompt reads end of file instead of
    // waiting.
    const std::string command = "cd '" + folder.string() + "' && PATH='" + test::paths::cliFolder +
                                "':\"$PATH\" VELMORA_CLAVE=masterkey VELMORA_PROGRAMDATA='" +
                                (folder / "demo-data").string() + "' timeout 120 sh -c '" + line +
                                "' </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    Outcome outcome{-1, {}};
    if (!pipe) return outcome;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace

TEST(Guide, EveryPictureItShowsIsThereAndEveryPictureIsShown) {
    // Captures the target of a Markdown image, as in ![alt](img/x.png); only .png targets are
    // collected.
    static const std::regex picture(R"(!\[[^\]]*\]\(([^)]+\.png)\))");
    std::set<fs::path> shown;
    for (const fs::path& page : guidePages()) {
        const std::string text = readText(page);
        for (std::sregex_iterator it(text.begin(), text.end(), picture), end; it != end; ++it) {
            // Resolved against the page's own folder and normalised, so "../img/a.png" from a
            // subfolder and "img/a.png" from the root yield the same set key as the img listing
            // below.
            const fs::path file = (page.parent_path() / (*it)[1].str()).lexically_normal();
            EXPECT_TRUE(fs::is_regular_file(file)) << page.filename() << " shows " << (*it)[1].str();
            shown.insert(file);
        }
    }
    // If the regex stopped matching, nothing would be collected; this floor catches that, even
    // when the img folder is empty too.
    EXPECT_GE(shown.size(), 30u);
    for (const auto& entry : fs::directory_iterator(kGuide / "img"))
        EXPECT_TRUE(shown.count(entry.path().lexically_normal())) << entry.path().filename() << " is shown nowhere";
}

TEST(Guide, ItsTerminalExamplesRunAsWrittenAgainstTheDemo) {
    test::TempFolder folder;
    // The demo is built once into a template; each page copies it so no page sees another page's
    // changes.
    const fs::path demo = folder / "template" / "demo-data";
    erp::createDemo(demo, false);
    int examples = 0;
    for (const fs::path& page : guidePages()) {
        const std::vector<std::string> lines = terminalExamples(readText(page));
        if (lines.empty()) continue;
        // Each page starts from the demo as `velmora-cli demo` writes it, its profile
        // pointing at the page's own copy.
        const fs::path work = folder / page.stem();
        fs::create_directories(work);
        fs::copy(demo, work / "demo-data", fs::copy_options::recursive);
        // Truncating replaces the profile copied from the template with one whose paths name this
        // copy.
        std::ofstream(work / "demo-data" / "Microsip" / "ProgramData.xml", std::ios::trunc)
            << erp::demoProfileXml(work / "demo-data");
        for (const std::string& line : lines) {
            ++examples;
            const Outcome outcome = run(line, work);
            // The failure message carries the page, the example line and its captured output.
            EXPECT_EQ(outcome.status, 0) << page.filename().string() << ": " << line << "\n" << outcome.output;
        }
    }
    // A floor on examples run, so an extractor that finds nothing cannot pass silently.
    EXPECT_GE(examples, 30);
}
