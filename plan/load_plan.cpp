/*
 * Reads a load plan, one load per line, and checks every line before anything runs; it also writes
 * a new plan for a folder of workbooks. parsePlan splits each line into words, takes the optional
 * company line and looks each load up among the kinds the caller passes in. It then resolves the
 * load's path against the plan's folder and runs checkStep, which adds at most one problem per
 * step. Problems are collected rather than thrown, so one pass reports them all. newPlan goes the
 * other way: it matches folder entries to loads by name prefix and writes them in dependencyOrder,
 * with their options as comments.
 */
#include "plan/load_plan.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace velmora::plan {

namespace fs = std::filesystem;

// A linear search; with duplicate names the first kind wins.
const LoadKind* kindNamed(const std::vector<LoadKind>& kinds, const std::string& name) {
    for (const LoadKind& kind : kinds)
        if (kind.name == name) return &kind;
    return nullptr;
}

namespace {

bool hasOption(const PlanStep& step, const std::string& name) {
    for (const std::string& word : step.options)
        if (word == name || word.rfind(name + "=", 0) == 0) return true;
    return false;
}

// "a, b y c"
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " y " : ", ") + words[i];
    return text;
}

void checkStep(Plan& plan, const PlanStep& step, const LoadKind& kind) {
    // With the error_code overloads, a path that cannot be examined reads as missing instead of
    // throwing.
    std::error_code error;
    if (kind.takesFolder ? !fs::is_directory(step.path, error) : !fs::is_regular_file(step.path, error)) {
        plan.problems.push_back({step.line, std::string(kind.takesFolder ? "No existe la carpeta: " : "No existe el archivo: ") +
                                                step.path.string()});
        // Each check returns after its problem, so a step reports only its first: existence, then
        // the needed options, then the kind's own check.
        return;
    }
    std::vector<std::string> missing;
    // All missing options are gathered so that one problem names them together.
    for (const std::string& option : neededOptions(step.load))
        if (!hasOption(step, option)) missing.push_back(option);
    if (!missing.empty()) {
        plan.problems.push_back({step.line, std::string(missing.size() == 1 ? "Falta la opción " : "Faltan las opciones ") +
                                                listed(missing)});
        return;
    }
    // A kind without a check function adds nothing here.
    if (kind.check)
        if (auto problem = kind.check(step)) plan.problems.push_back({step.line, *problem});
}

bool workbookName(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xlsx" || extension == ".xls" || extension == ".csv";
}

}  // namespace

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // An opening quote also sets `inWord`, so "" yields an empty word instead of nothing.
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // A quote may open mid-word: a"b c"d becomes the single word ab cd.
            quoted = inWord = true;
        } else if (c == '#') {
            // Outside quotes "#" ends the line; inside them it is kept as text.
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // Carriage returns count as blanks, so a file with Windows line endings leaves no
            // stray character on the last word.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // A quote still open at the end of the line throws, and parsePlan turns that into a problem
    // for the line.
    if (quoted) throw std::invalid_argument("Falta cerrar las comillas");
    if (inWord) words.push_back(word);
    return words;
}

std::string planWord(const std::string& word) {
    // A word goes unquoted only when it is non-empty and free of blanks, "#" and quotes; an empty
    // word becomes "" so that splitWords still reads it as one word.
    if (!word.empty() && word.find_first_of(" \t#\"") == std::string::npos) return word;
    std::string out;
    for (char c : word)
        if (c != '"') out += c;  // a plan word cannot hold a quote
    return "\"" + out + "\"";
}

Plan parsePlan(const std::string& text, const fs::path& folder, const std::vector<LoadKind>& kinds) {
    Plan plan;
    // A leading UTF-8 byte order mark is dropped so it does not join the first word of the first
    // line.
    std::istringstream lines(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
    std::string line;
    // `number` counts every line of the text, blank and comment lines included, so each problem
    // points at the file's own line.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::vector<std::string> words;
        try {
            words = splitWords(line);
        } catch (const std::invalid_argument& e) {
            plan.problems.push_back({number, e.what()});
            continue;
        }
        if (words.empty()) continue;
        if (words[0] == "empresa") {
            // The company line must hold exactly one name; a second company line is a problem that
            // names the line of the first.
            if (words.size() != 2)
                plan.problems.push_back({number, "La línea de la empresa es: empresa NOMBRE"});
            else if (plan.company)
                plan.problems.push_back({number, "La empresa ya se nombró en la línea " + std::to_string(plan.companyLine)});
            else {
                plan.company = words[1];
                plan.companyLine = number;
            }
            continue;
        }
        const LoadKind* kind = kindNamed(kinds, words[0]);
        if (!kind) {
            plan.problems.push_back({number, "Carga desconocida: " + words[0]});
            continue;
        }
        // A missing file word, or an option where the file should be, rejects the line without
        // making it a step.
        if (words.size() < 2 || words[1].rfind("--", 0) == 0) {
            plan.problems.push_back(
                {number, std::string(kind->takesFolder ? "Falta la CARPETA: " : "Falta el ARCHIVO: ") + kind->name +
                             (kind->takesFolder ? " CARPETA" : " ARCHIVO") + " [opciones]"});
            continue;
        }
        PlanStep step;
        // Steps are numbered among the accepted load lines only, so rejected lines take no number
        // but steps with problems do.
        step.number = static_cast<int>(plan.steps.size()) + 1;
        step.line = number;
        step.load = words[0];
        step.file = words[1];
        // A relative file is joined to the plan's folder; an absolute one is kept as written.
        step.path = fs::path(step.file).is_absolute() ? fs::path(step.file) : folder / step.file;
        step.folder = folder;
        step.options.assign(words.begin() + 2, words.end());
        checkStep(plan, step, *kind);
        // The step is kept even when checkStep added a problem; the problems list, not the steps,
        // decides whether the plan may run.
        plan.steps.push_back(std::move(step));
    }
    if (plan.steps.empty() && plan.problems.empty()) plan.problems.push_back({0, "El plan no tiene ninguna carga"});
    return plan;
}

Plan readPlan(const fs::path& file, const std::vector<LoadKind>& kinds) {
    std::error_code error;
    Plan plan;
    if (!fs::is_regular_file(file, error)) {
        plan.file = file;
        plan.problems.push_back({0, "No existe el plan: " + file.string()});
        return plan;
    }
    // The file is read in binary so its bytes reach parsePlan unchanged; getline there does the
    // splitting.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Reaching the end of the file is expected; only a failure short of it counts as a read
    // problem.
    if (!in && !in.eof()) {
        plan.file = file;
        plan.problems.push_back({0, "No se puede leer el plan: " + file.string()});
        return plan;
    }
    // A bare file name takes its relative paths from the current folder.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    plan = parsePlan(text.str(), folder, kinds);
    // plan.file is set after parsing because parsePlan returns a fresh Plan.
    plan.file = file;
    return plan;
}

const std::vector<std::string>& dependencyOrder() {
    static const std::vector<std::string> order{
        // places, which the clients' and suppliers' addresses name
        "paises", "estados", "ciudades",
        // articles, then everything that hangs off an article
        "articulos", "juegos", "claves", "claves-sat", "impuestos", "clasificadores", "asignar-clasificadores",
        "etiquetas", "imagenes", "precios", "reorden", "datos-particulares", "factores",
        // partners
        "clientes", "actualizar-clientes", "proveedores", "rfc-lco",
        // policies; a client policy names an article policy
        "politica-promo", "politica-volumen", "politica-articulos", "politica-maximo", "politica-cliente",
        // documents, once every catalog they name is there
        "entrada", "salida", "compra", "venta", "lista-ventas"};
    return order;
}

std::vector<std::string> neededOptions(const std::string& load) {
    // Every policy load needs a name, whatever follows "politica-".
    if (load.rfind("politica-", 0) == 0) return {"--nombre"};
    if (load == "entrada" || load == "salida") return {"--concepto", "--almacen", "--folio"};
    if (load == "compra") return {"--proveedor", "--almacen", "--folio"};
    if (load == "venta") return {"--folio"};
    return {};
}

std::optional<std::string> loadOfFile(const std::string& fileName, const std::vector<LoadKind>& kinds) {
    std::optional<std::string> best;
    for (const LoadKind& kind : kinds)
        if (fileName.rfind(kind.name, 0) == 0 && (!best || kind.name.size() > best->size())) best = kind.name;
    return best;
}

NewPlan newPlan(const fs::path& folder, const std::vector<LoadKind>& kinds) {
    std::map<std::string, std::vector<std::string>> byLoad;  // file names, sorted
    NewPlan result;
    // This directory_iterator throws when the folder cannot be read; sorting by name puts each
    // load's files in name order.
    std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), fs::directory_iterator{});
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const auto load = loadOfFile(name, kinds);
        const LoadKind* kind = load ? kindNamed(kinds, *load) : nullptr;
        // A folder load takes only directories and any other load only workbook files. A workbook
        // that no load fits, or whose load takes a folder, is listed as skipped; other entries are
        // ignored.
        const bool fits = kind && (kind->takesFolder ? entry.is_directory() : entry.is_regular_file() && workbookName(entry.path()));
        if (fits)
            byLoad[*load].push_back(name);
        else if (entry.is_regular_file() && workbookName(entry.path()))
            result.skipped.push_back(name);
    }

    std::ostringstream text;
    text << "# Plan de carga: una carga por línea, en este orden (velmora-cli plan ejecutar plan.txt).\n"
            "# CARGA ARCHIVO [opciones como en velmora-cli cargar o importar]; las rutas relativas parten de\n"
            "# la carpeta del plan. Las opciones que faltan se escriben en la línea de la carga.\n"
            "# empresa NOMBRE\n";
    // The order table first; a load the table does not know (none today) goes last.
    std::vector<std::string> order = dependencyOrder();
    // Kinds missing from the order table are appended in the order they were passed.
    for (const LoadKind& kind : kinds)
        if (std::find(order.begin(), order.end(), kind.name) == order.end()) order.push_back(kind.name);
    for (const std::string& load : order) {
        auto files = byLoad.find(load);
        if (files == byLoad.end()) continue;
        // The dereference holds because byLoad only has names taken from the kinds.
        const LoadKind& kind = *kindNamed(kinds, load);
        const std::vector<std::string> needed = neededOptions(load);
        for (const std::string& file : files->second) {
            text << "\n";
            // Each file gets its own comment block, and the options neededOptions lists are
            // starred.
            if (!kind.options.empty())
                text << (needed.empty() ? "# Opciones:\n" : "# Opciones (* falta escribirla en la línea):\n");
            for (const OptionNote& option : kind.options) {
                const bool need = std::find(needed.begin(), needed.end(), option.name) != needed.end();
                text << (need ? "# * " : "#   ") << option.name << (option.takesValue ? " VALOR" : "") << "  "
                     << option.text << "\n";
            }
            // The file is written through planWord so a name with blanks parses back as one word.
            text << load << " " << planWord(file) << "\n";
            ++result.steps;
        }
    }
    result.text = text.str();
    return result;
}

}  // namespace velmora::plan
