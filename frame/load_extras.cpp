/*
 * Keeps the extras of the running load and the summary of the last one in function-local statics,
 * and turns a finished load's log into an outcome copy and a summary. A ScopedLoadExtras swaps its
 * extras in and back out, and the dry-run commit helpers read them while the load runs. Afterwards
 * linesByRow groups the log by worksheet row, and both writeOutcomeCopy and summarize classify
 * each row from those groups: the header, no lines, any IGNORADO or ERROR line, or other lines.
 */
#include "frame/load_extras.h"

#include "data/platform.h"
#include "sheet/cells.h"
#include "sheet/error.h"
#include "sheet/spreadsheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace velmora {

namespace {

// Created on first use and shared by every load of the program; within this file only
// ScopedLoadExtras writes it.
LoadExtras& extras() {
    static LoadExtras current;
    return current;
}

std::optional<LoadSummary>& summary() {
    static std::optional<LoadSummary> last;
    return last;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The first field of a line: what happened to the row.
std::string outcomeWord(const std::string& line) {
    // find gives npos for a missing separator, so the minimum is the first tab or comma, and a
    // line with neither is its own first field: "ERROR\tLINEA: 3" gives "ERROR".
    return line.substr(0, std::min(line.find('\t'), line.find(',')));
}

// A line that says the row was left out: "IGNORADO..." in any of its forms, or "ERROR...".
bool isIgnoredLine(const std::string& line) {
    // IGNORADO may stand anywhere in the first field, so its prefixed forms count too, while ERROR
    // must begin it.
    const std::string word = outcomeWord(line);
    return word.find("IGNORADO") != std::string::npos || startsWith(word, "ERROR");
}

// "LINEA: 12" or "LINEA:12": the field that names the row, left out of the outcome.
bool isRowField(const std::string& field) {
    // Digits must follow the colon after any blanks; "LINEA:" alone or "LINEA: 1a" is kept in the
    // outcome as an ordinary field.
    if (!startsWith(field, "LINEA:")) return false;
    std::size_t i = 6;
    while (i < field.size() && field[i] == ' ') ++i;
    return i < field.size() && std::all_of(field.begin() + static_cast<long>(i), field.end(),
                                           [](char c) { return c >= '0' && c <= '9'; });
}

std::string withoutRowField(const std::string& line) {
    std::string out;
    std::size_t from = 0;
    // The loop runs once past the last tab so the last field is read, even an empty one after a
    // trailing tab.
    while (from <= line.size()) {
        std::size_t tab = line.find('\t', from);
        if (tab == std::string::npos) tab = line.size();
        const std::string field = line.substr(from, tab - from);
        if (!isRowField(field)) out += (out.empty() ? "" : "\t") + field;
        from = tab + 1;
    }
    return out;
}

}  // namespace

// The previous extras are copied first and restored by the destructor, so nested scopes unwind in
// reverse order and a load that throws still leaves the outer extras in place.
ScopedLoadExtras::ScopedLoadExtras(const LoadExtras& next) : previous_(extras()) { extras() = next; }

ScopedLoadExtras::~ScopedLoadExtras() { extras() = previous_; }

const LoadExtras& currentLoadExtras() { return extras(); }

const std::optional<LoadSummary>& lastLoadSummary() { return summary(); }

void setLastLoadSummary(std::optional<LoadSummary> next) { summary() = std::move(next); }

// One decimal of seconds: a dry run of 10 rows (2 ignored, 3 changed, 5 plain) in 1.5 s reads
// "Validación: filas leídas 10, ignoradas 2, con cambios 3, sin observaciones 5, tiempo 1.5 s".
std::string LoadSummary::text() const {
    char seconds_[32];
    std::snprintf(seconds_, sizeof seconds_, "%.1f", seconds);
    return std::string(dryRun ? "Validación: " : "") + "filas leídas " + std::to_string(rowsRead) + ", ignoradas " +
           std::to_string(ignored) + ", con cambios " + std::to_string(changed) + ", sin observaciones " +
           std::to_string(plain) + ", tiempo " + seconds_ + " s";
}

bool offersDryRun(Loader loader) {
    // The six loaders listed answer false; every other value of Loader answers true.
    switch (loader) {
    case Loader::RfcLco:
    case Loader::PromotionPolicy:
    case Loader::VolumePolicy:
    case Loader::ClientPolicy:
    case Loader::ArticlePolicy:
    case Loader::MaximumPolicy:
        return false;
    default:
        return true;
    }
}

// A dry run still sends the rows waiting in a batch, so the database's own refusals show.
void commitUnlessDryRun(db::Transaction& transaction) {
    // Outside a dry run this is a plain commit. In a dry run the transaction stays open for the
    // end steps to roll back, and only an active one has its queued rows sent.
    if (!currentLoadExtras().dryRun) return transaction.commit();
    if (transaction.active()) transaction.attachment().flushQueued();
}

void restartUnlessDryRun(db::Transaction& transaction) {
    // Same rule for a restart: in a dry run the load keeps working in the one open transaction
    // instead of a new one.
    if (!currentLoadExtras().dryRun) return transaction.restart();
    if (transaction.active()) transaction.attachment().flushQueued();
}

std::string rowOutcome(const std::vector<std::string>& lines) {
    std::string out;
    // Lines "IGNORADO\tLINEA: 12\tsin clave" and "ALERTA\tLINEA: 12\tx" give "IGNORADO\tsin clave
    // | ALERTA\tx".
    for (const std::string& line : lines) out += (out.empty() ? "" : " | ") + withoutRowField(line);
    return out;
}

std::vector<std::vector<std::string>> linesByRow(const LoadLog& log, int lastRow) {
    // Indexed by the row number itself, so index 0 stays empty; a negative lastRow gives one empty
    // slot. Lines of row 0 or past lastRow are dropped, and only as many lines as both vectors
    // hold are paired.
    std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(std::max(lastRow, 0)) + 1);
    const auto& lines = log.lines();
    const auto& owners = log.lineRows();
    for (std::size_t i = 0; i < lines.size() && i < owners.size(); ++i)
        if (owners[i] > 0 && owners[i] <= lastRow) rows[static_cast<std::size_t>(owners[i])].push_back(lines[i]);
    return rows;
}

void writeOutcomeCopy(const std::string& inputPath, const std::string& outcomePath, const LoadLog& log,
                      const WalkRows& walk) {
    sheet::Spreadsheet input;
    input.OpenWorkbook(inputPath);
    // The whole sheet, not only the region the load read: notes beyond an empty column
    // and rows beyond an empty row are the user's too.
    const int rows = input.UsedRowCount();
    // The outcome goes at index columns, so taking the larger value keeps it at or after
    // outcomeColumn even when the used area ends earlier.
    const int columns = std::max(input.UsedColumnCount(), walk.outcomeColumn);
    // A stray cell far off would make the copy a rectangle of empty cells.
    if (static_cast<long long>(rows) * (columns + 1) > kMaxOutcomeCells)
        throw sheet::SheetError("la hoja ocupa " + std::to_string(rows) + " filas por " + std::to_string(columns) +
                                " columnas, más de lo que la copia admite");
    const auto byRow = linesByRow(log, walk.lastHandled);
    std::vector<std::string> letters;
    // Letters are worked out once per column rather than once per cell.
    for (int c = 0; c < columns; ++c) letters.push_back(sheet::ColumnLetters(static_cast<uint32_t>(c)));

    sheet::TextTable table(static_cast<std::size_t>(rows));
    for (int r = 1; r <= rows; ++r) {
        std::vector<std::string>& cells = table[static_cast<std::size_t>(r - 1)];
        cells.reserve(static_cast<std::size_t>(columns) + 1);
        bool blank = true;
        for (int c = 0; c < columns; ++c) {
            cells.push_back(input.CellTypedText(letters[static_cast<std::size_t>(c)], r));
            blank = blank && cells.back().empty();
        }
        std::string outcome;
        // Order matters: the caption wins on row 1, an empty row stays empty even past the data,
        // and only then does lastHandled decide; byRow is indexed only for rows up to lastHandled.
        if (walk.header && r == 1) outcome = kOutcomeCaption;
        else if (blank) outcome.clear();
        else if (r > walk.lastHandled) outcome = kOutcomeNotRead;
        else if (byRow[static_cast<std::size_t>(r)].empty()) outcome = kOutcomeStored;
        else outcome = rowOutcome(byRow[static_cast<std::size_t>(r)]);
        // The leading apostrophe makes the outcome a text cell, so a reason that looks like a
        // number or date is never read as one.
        cells.push_back(outcome.empty() ? std::string() : "'" + outcome);
    }
    // The input workbook is closed before the copy is created, so the two are never open together.
    input.QuitSpreadsheet();

    sheet::Spreadsheet copy;
    copy.NewWorkbook();
    copy.WriteBlock(rows, columns + 1, std::move(table));
    copy.AutoFitColumns();
    copy.SaveWorkbookAs(outcomePath);
}

LoadSummary summarize(const LoadLog& log, const WalkRows& walk, double seconds, bool dryRun) {
    LoadSummary s;
    s.seconds = seconds;
    s.dryRun = dryRun;
    const auto byRow = linesByRow(log, walk.lastHandled);
    // Counting starts after the header, so rowsRead counts data rows only, and rows past
    // lastHandled are not counted.
    for (int r = walk.header ? 2 : 1; r <= walk.lastHandled; ++r) {
        const auto& lines = byRow[static_cast<std::size_t>(r)];
        // Each row in exactly one class: a row left out counts as ignored whatever it
        // created or announced before (a zone added, then the row refused).
        ++s.rowsRead;
        if (lines.empty()) ++s.plain;
        else if (std::any_of(lines.begin(), lines.end(), isIgnoredLine)) ++s.ignored;
        else ++s.changed;
    }
    return s;
}

// The new name stays in the input's folder; a name without an extension only gets the suffix:
// "datos" becomes "datos_RESULTADO".
std::string outcomePathBeside(const std::string& inputPath) {
    const std::filesystem::path input = platform::pathFromUtf8(inputPath);
    std::filesystem::path name = input.stem();
    name += "_RESULTADO";
    name += input.extension();
    std::filesystem::path out = input;
    out.replace_filename(name);
    return platform::utf8Text(out);
}

}  // namespace velmora
