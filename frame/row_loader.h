// The row loader shared by every catalog and policy load: open the workbook, walk its
// rows with progress and cancel inside the loader's transaction, log one line per
// outcome, and close through the end steps, the cancel path or the failure path.
//
// A loader gives the columns it reads, prepares its statements once and handles a row:
//
//     class CountryRows : public RowWork {
//     public:
//         explicit CountryRows(Tdm& dm) : dm_(dm) {}
//         std::vector<std::string> columns() const override { return {"A", "B"}; }
//         void begin(db::Transaction& tr) override {
//             tr_ = &tr;
//             insert_.emplace(dm_.fdConexion, "INSERT INTO PAISES (PAIS_ID, NOMBRE, NOMBRE_ABREV) "
//                                             "VALUES (-1, :NOMBRE, :NOMBRE_ABREV)");
//         }
//         void row(const Row& r, LoadLog& log) override {
//             if (r[1].empty()) return log.ignored(r.number, kMissingField);
//             insert_->set("NOMBRE", r[0]).set("NOMBRE_ABREV", r[1]).execute(*tr_);
//         }
//     private:
//         Tdm& dm_;
//         db::Transaction* tr_ = nullptr;
//         std::optional<db::Statement> insert_;
//     };
//
//     CountryRows work(dm);
//     runRowLoader(loaderSettings(Loader::Countries), dm, port, log, {"paises.xlsx", true}, work);
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

enum class Loader {
    Articles, Prices, ReorderPoints, ParticularData, SalesFactors, ArticleKeys, SatKeys, ArticleTaxes, Classifiers,
    ClassifierAssignment, Kits, Labels, Clients, Suppliers, Countries, States, Cities, RfcLco,
    PromotionPolicy, VolumePolicy, ClientPolicy, ArticlePolicy, MaximumPolicy,
};

// The fixed settings of one loader.
struct LoaderSettings {
    Loader loader;
    const char* tab;
    const char* button;
    const char* logBox;
    const char* logName;
    db::Transaction Tdm::*transaction;
    const char* headerBox;  // nullptr when the tab has none
    bool watchesCancel;
    bool directSave;        // cancel saves the log into the program folder without asking
};

const LoaderSettings& loaderSettings(Loader loader);

// Stopped: a check of the tab's own ended the run with its warning before anything was opened.
enum class RunResult { Completed, Cancelled, Failed, Stopped };

// One row of the template, as read: every cell without leading and trailing blanks
// (trimmed() of frame/row_checks.h), so a cell of only blanks is empty.
struct Row {
    int number = 0;
    std::vector<std::string> cells;  // in the order of RowWork::columns(), wherever the workbook holds them
    const std::string& operator[](std::size_t i) const { return cells.at(i); }
};

// The single steps a run closes with. A loader whose tab orders its end or its failure
// its own way composes them; the others keep the frame's order.
class RunSteps {
public:
    virtual ~RunSteps() = default;
    virtual LoadLog& log() = 0;
    // The worksheet row being handled when the run ended; 0 before the first row.
    virtual int currentRow() const = 0;
    virtual void addFinished() = 0;                            // "TERMINADO" in the load log
    virtual void offerLogSave() = 0;                           // save-log dialog, loader's log name
    virtual void saveLogDirectly() = 0;                        // program folder + log name, no question
    // `text` captioned "EXPORTACION"; a dry run's box says instead that nothing was stored.
    virtual void showFinalBox(const std::string& text) = 0;
    void showFinalBox() { showFinalBox("TERMINADO"); }
    virtual void showFailureBox(const std::string& text) = 0;  // "Ocurrio un error..."
    virtual void quitSpreadsheet() = 0;
    virtual void commitIfActive() = 0;
    virtual void rollback() = 0;                               // never throws: the handle goes either way
    virtual void hideProgress() = 0;
};

// The frame's own end steps: "TERMINADO", the save-log dialog, the final box, quit,
// commit, hide the progress bar.
void standardCompletion(RunSteps& steps);
// The frame's own failure path: the failure box, quit, rollback, hide the progress bar.
void standardFailure(RunSteps& steps, const std::string& text);
// The failure of the loads that name the row's article: "ERROR ‹tab› name ‹tab› LINEA: n
// ‹tab› ERROR:" + text in the load log (name empty and n 0 before the first row), the log
// saved without asking into the program folder, then the frame's failure path.
void namedRowFailure(RunSteps& steps, const std::string& name, const std::string& text);

// What a loader adds to the frame.
class RowWork {
public:
    virtual ~RowWork() = default;
    // Template columns read for each row ("A", "B", ...).
    virtual std::vector<std::string> columns() const = 0;
    // Index (into columns()) of the column whose empty cell ends the data.
    virtual std::size_t keyColumn() const { return 0; }
    // False for loaders that handle every row of the region, empty key or not.
    virtual bool endsAtEmptyKey() const { return true; }
    // Columns that must be filled; a row missing one is logged
    // "IGNORADO ‹tab› LINEA: n ‹tab› " + missingFieldReason() and skipped.
    virtual std::vector<std::size_t> requiredColumns() const { return {}; }
    virtual const char* missingFieldReason() const;
    // The template whose captions (and synonyms) find the columns when row 1 holds
    // captions (frame/column_match.h); nullptr: the letters always decide.
    virtual const LoadTemplate* captions() const { return nullptr; }
    // The tab's checks before anything is opened: the warning of the first that fails,
    // shown in a box captioned "Quorva", stops the run (RunResult::Stopped).
    virtual std::optional<std::string> precondition() const { return std::nullopt; }
    // True: the load log is cleared before those checks, so a stop leaves it empty;
    // false: a stop keeps the previous run's lines.
    virtual bool clearsLogBeforeChecks() const { return false; }
    // Inside the failure path, before the load log is cleared: reads of the tab's
    // choices whose failure leaves the log as it was.
    virtual void readChoices() {}
    // Right after the load log is cleared, before the workbook is opened: lines the
    // tab shows while the file opens.
    virtual void start(LoadLog&) {}
    // The tables whose duplicates the loader tests. The run's transaction starts with them
    // reserved for its writes, so a second load of the same catalog (another user, another
    // window) waits for this one to end and then finds its rows; everyone keeps reading.
    virtual std::vector<std::string> reservedTables() const { return {}; }
    // Once the transaction is started: prepare the run's statements.
    virtual void begin(db::Transaction& transaction) = 0;
    // After begin, before the first row: a step that may end the run there. False goes
    // straight to finish and the end steps without reading a row.
    virtual bool beforeRows(LoadLog&) { return true; }
    virtual void row(const Row& row, LoadLog& log) = 0;
    // After the last row, before "TERMINADO".
    virtual void finish(LoadLog&) {}
    // The end of a completed run and the failure path (see RunSteps).
    virtual void complete(RunSteps& steps) { standardCompletion(steps); }
    virtual void fail(RunSteps& steps, const std::string& text) { standardFailure(steps, text); }
};

struct LoadRequest {
    std::string path;     // the tab's path field
    bool header = false;  // the header box
};

// Runs a load to its end. Every message goes through the port; failures never escape.
RunResult runRowLoader(const LoaderSettings& settings, Tdm& dm, UserPort& port, LoadLog& log,
                       const LoadRequest& request, RowWork& work);

// The save-log dialog: asks for a file and writes the log there (UTF-8, BOM, CR LF).
void offerLogSave(UserPort& port, const LoadLog& log, const std::string& logName);

// The direct save: the log, without asking, into the program folder in the system
// code page. Returns the file written.
std::string saveLogDirectly(const LoadLog& log, const std::string& logName);
// The same, a file that cannot be written shown as a warning instead of a failure.
bool saveLogDirectly(UserPort& port, const LoadLog& log, const std::string& logName);

// The failure box of every run.
void showFailure(UserPort& port, const std::string& text);

inline const char* kMissingField = "FALTA ALGUN CAMPO OBLIGATORIO";

}  // namespace velmora
