// What a person may ask of any load beyond its tab's own options: a dry run that
// rolls everything back at the end, a copy of the input with each row's outcome, and
// the one-line summary shown beside the log. None of it changes a load that does not
// ask for it.
//
//     LoadExtras extras;
//     extras.dryRun = true;
//     extras.outcomePath = "clientes_RESULTADO.xlsx";
//     ScopedLoadExtras scope(extras);          // read by the row loader of the next run
//     partners::loadClients(dm, port, log, request, mode);
//     if (auto summary = lastLoadSummary()) show(summary->text());
#pragma once

#include "data/fb.h"
#include "frame/column_match.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"

#include <optional>
#include <string>

namespace velmora {

struct LoadExtras {
    bool dryRun = false;
    std::string outcomePath;  // empty: no outcome copy
    std::vector<ColumnChoice> columns;  // columns chosen by hand; empty: the captions or the letters decide
};

// The extras of the loads run while it lives (one load at a time runs in a program).
class ScopedLoadExtras {
public:
    explicit ScopedLoadExtras(const LoadExtras& extras);
    ~ScopedLoadExtras();
    ScopedLoadExtras(const ScopedLoadExtras&) = delete;
    ScopedLoadExtras& operator=(const ScopedLoadExtras&) = delete;

private:
    LoadExtras previous_;
};

const LoadExtras& currentLoadExtras();

// Every row read falls in exactly one class: rowsRead = ignored + changed + plain.
struct LoadSummary {
    int rowsRead = 0;       // data rows handed to the checks
    int ignored = 0;        // rows with an "IGNORADO..." or "ERROR..." line, whatever else they have
    int changed = 0;        // rows with lines, none of them such (INSERTA..., NUEVO..., ACTUALIZ..., ALERTA...)
    int plain = 0;          // rows without any line
    double seconds = 0;
    bool dryRun = false;
    std::string text() const;
};

// The summary of the last completed load; nothing after a failure, a cancel or a stop.
const std::optional<LoadSummary>& lastLoadSummary();
void setLastLoadSummary(std::optional<LoadSummary> summary);

// False for the loads that commit before their end (the policy loads after their header,
// the RFC LCO list before its end steps): a dry run cannot take them back.
bool offersDryRun(Loader loader);

// The commit of a load that stores its rows before the end steps: held back in a dry
// run, so the end steps roll everything back.
void commitUnlessDryRun(db::Transaction& transaction);
void restartUnlessDryRun(db::Transaction& transaction);

// The texts of a dry run's end.
inline const char* kDryRunFinished = "VALIDADO SIN GUARDAR";
inline const char* kDryRunBox = "VALIDACION TERMINADA, NO SE GUARDO NINGUN CAMBIO";

// The outcome column: its caption and the words of rows without lines and rows after
// the end of the data.
inline const char* kOutcomeCaption = "RESULTADO";
inline const char* kOutcomeStored = "CARGADO";
inline const char* kOutcomeNotRead = "NO LEIDO";

// What the outcome copy needs of a completed walk.
struct WalkRows {
    bool header = false;       // row 1 was the header
    int lastHandled = 0;       // the last row handed to the checks (0: none)
    int outcomeColumn = 0;     // zero-based column of "RESULTADO": after the last template column
};

// One row's outcome: its lines without the row number, joined by " | ".
std::string rowOutcome(const std::vector<std::string>& lines);

// Per row of the load log: the lines of rows 1..lastRow.
std::vector<std::vector<std::string>> linesByRow(const LoadLog& log, int lastRow);

// Writes the copy of `inputPath`'s sheet with the outcome column into `outcomePath`: every
// cell of the sheet at its row and column with its kind (a formula as its cached value),
// "RESULTADO" after the last used column of the whole sheet, "NO LEIDO" on the rows the
// load did not read, nothing on an empty row.
inline constexpr long long kMaxOutcomeCells = 20'000'000;
void writeOutcomeCopy(const std::string& inputPath, const std::string& outcomePath, const LoadLog& log,
                      const WalkRows& walk);

LoadSummary summarize(const LoadLog& log, const WalkRows& walk, double seconds, bool dryRun);

// The outcome copy's file beside the input: "clientes.xlsx" -> "clientes_RESULTADO.xlsx".
std::string outcomePathBeside(const std::string& inputPath);

}  // namespace velmora
