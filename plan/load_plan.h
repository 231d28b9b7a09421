// A load plan: the loads that move a whole company, one per line of a UTF-8 text file,
//
//     # comments start with "#"; a word with blanks goes in double quotes
//     empresa PRUEBAS
//     paises paises.xlsx --encabezados
//     politica-articulos politica.xlsx --nombre "Mayoreo 2024" --descuento 5
//
// read and checked here before anything runs. What each load is (its options, its checks)
// belongs to the face that runs it and comes in as a `LoadKind`; the dependency order of
// the loads, the options a plan line cannot do without and the text of a new plan are the
// plan's own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::plan {

// One line of a plan that names a load.
struct PlanStep {
    int number = 0;                    // 1, 2, ... in the plan's order: what "--desde" takes
    int line = 0;                      // its line in the file
    std::string load;                  // "clientes"
    std::string file;                  // as written
    std::filesystem::path path;        // against the plan's folder when relative
    std::filesystem::path folder;      // the plan's folder, for the files its options name
    std::vector<std::string> options;  // the words after the file, as written
};

struct PlanProblem {
    int line = 0;
    std::string text;
};

struct OptionNote {
    std::string name;  // "--almacen"
    bool takesValue = false;
    std::string text;  // the load's help for it
};

// What a plan needs to know of a load the face offers.
struct LoadKind {
    std::string name;
    bool takesFolder = false;   // CARPETA instead of ARCHIVO (pictures)
    bool validates = true;      // a dry run takes it back: "--validar" runs it
    std::vector<OptionNote> options;
    // The checks the load's command makes before anything opens (known options, their
    // values, the tab's own warnings): the first problem, or nothing.
    std::function<std::optional<std::string>(const PlanStep&)> check;
};

struct Plan {
    std::filesystem::path file;
    std::optional<std::string> company;  // "empresa NOMBRE"
    int companyLine = 0;
    std::vector<PlanStep> steps;
    std::vector<PlanProblem> problems;  // every line that keeps the plan from running
};

// A plan file read and every line checked: the load exists, its file (or folder) exists,
// the options a plan line needs are there and the load's own checks pass. A plan with
// problems must not run any step.
// The kind of that name, or nullptr.
const LoadKind* kindNamed(const std::vector<LoadKind>& kinds, const std::string& name);

Plan readPlan(const std::filesystem::path& file, const std::vector<LoadKind>& kinds);
// The same for a plan's text, relative paths taken against `folder`.
Plan parsePlan(const std::string& text, const std::filesystem::path& folder, const std::vector<LoadKind>& kinds);

// The words of one line; "#" outside quotes ends it. Throws std::invalid_argument with the
// text of an unclosed quote.
std::vector<std::string> splitWords(const std::string& line);
// A word as a plan line writes it: quoted when it holds a blank, a quote or "#".
std::string planWord(const std::string& word);

// The loads in the order a company is moved: places; articles before everything that
// hangs off an article; clients and suppliers; the policies; the documents last.
const std::vector<std::string>& dependencyOrder();
// The options a plan line of that load cannot do without (its run would only stop with
// the window's warning).
std::vector<std::string> neededOptions(const std::string& load);

// The load a workbook's file name begins with (the longest such name); nothing otherwise.
std::optional<std::string> loadOfFile(const std::string& fileName, const std::vector<LoadKind>& kinds);

struct NewPlan {
    std::string text;                  // the plan file
    int steps = 0;
    std::vector<std::string> skipped;  // workbooks of the folder no load is named by
};

// A plan for the workbooks (.xlsx, .xls, .csv) and picture folders of `folder` whose
// names begin with a load's name, in dependency order, each line with the options it
// needs and may take shown as comments.
NewPlan newPlan(const std::filesystem::path& folder, const std::vector<LoadKind>& kinds);

}  // namespace velmora::plan
