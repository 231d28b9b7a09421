// What every document import window stands on: its own transaction on the company
// connection, the path field with "Examinar", the walk of the workbook's rows, the log
// with its file written without asking, the folio, the warehouse's branch, the ERP's
// procedures and the failure path. What differs between the windows is one table of
// settings; a window adds its controls and its import steps.
//
//     class EntryWindow : public DocumentWindow {
//         bool importSteps(DocumentRun& run) override {
//             run.openWorkbook(edRuta);
//             run.restartTransaction();
//             ...
//             run.walk({"A", "B", "C"}, cheEncabezado, [&](const Row& row) { line(row, run.log()); });
//             run.commit();
//             aplicaDocto.run(run.transaction(), documentId);
//             run.commit();
//             return true;
//         }
//         void reset(bool keepLog) override { ... }  // IniciarControles
//     };
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/user_port.h"
#include "sheet/spreadsheet.h"
#include "sheet/values.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::documents {

enum class DocumentImport { InventoryEntry, InventoryExit, Purchase, Sales, SalesList };

// The fixed settings of one document import window.
struct DocumentSettings {
    DocumentImport import;
    const char* window;        // the window's class
    const char* caption;       // its title
    const char* logName;       // the log file written without asking into the program folder
    bool clearsLog;            // its reset clears the log; else the log grows while the program runs
    bool logsFailure;          // a failure adds "ERROR ‹tab› LINEA: n ‹tab› Error:" + text and saves the log
    const char* headerBox;     // the box that makes row 1 a header row; nullptr: none
    const char* endColumn;     // the column whose first empty cell ends the data; nullptr: every row is read
    const char* finalMessage;  // shown with the information icon; nullptr: none
    bool resetsAfterRun;       // the window resets after a completed run
    bool resetsAfterFailure;   // ... and after a failed one
    const char* finalCaption = "";  // the final message's caption; a captioned one comes after the log file
};

const DocumentSettings& documentSettings(DocumentImport import);

enum class ImportResult {
    Completed,  // the document was created and applied
    Stopped,    // a window message stopped the run before anything was written
    Failed,     // the failure path ran
};

// One run of an import: the workbook, the window's transaction, progress and the log.
class DocumentRun {
public:
    DocumentRun(const DocumentSettings& settings, db::Transaction& transaction, UserPort& port, LoadLog& log);

    // OpenWorkbook with the path field's text; RegionRowCount as the progress maximum.
    void openWorkbook(const std::string& path);
    // Commit when active, then start: how a run begins and how each commit point ends.
    void restartTransaction();
    void commit() { restartTransaction(); }

    // Rows 1 to RegionRowCount, every cell trimmed of its blanks as the row loader's are
    // (a cell of only blanks is empty): row 1 passed over when `header`; a row whose end column
    // is empty ends the data (windows without one read every row); a row with a cell that
    // ISO8859_1 cannot hold is logged and skipped; every other row goes to `line`.
    // Progress follows the row number. A window whose rows depend on each other takes the
    // unstorable rows itself (`unstorable`, with the reason) instead of the plain ignored line.
    void walk(const std::vector<std::string>& columns, bool header, const std::function<void(const Row&)>& line,
              const std::function<void(const Row&, const std::string&)>& unstorable = {});
    // The worksheet row being walked; 0 before the walk and after it.
    int currentRow() const { return row_; }

    db::Transaction& transaction() { return transaction_; }
    LoadLog& log() { return log_; }
    UserPort& port() { return port_; }

    // A window message that stops the run before anything is written (a folio in use).
    void stop(const std::string& text, const std::string& caption, Icon icon);
    // The end of a completed run: the final message, "TERMINADO", the log file, quit.
    void complete();
    // The failure path: the window's ERROR line and log file, the failure box, quit,
    // rollback, progress hidden. Never throws.
    void fail(const std::string& text);

private:
    void quitSpreadsheet();
    void saveLog();
    void lineOf(const Row& row, const std::function<void(const Row&)>& line);

    const DocumentSettings& settings_;
    db::Transaction& transaction_;
    UserPort& port_;
    LoadLog& log_;
    sheet::Spreadsheet workbook_;
    bool opened_ = false;
    int row_ = 0;
};

// A procedure of the ERP run with one integer parameter, prepared once per run.
class Procedure {
public:
    Procedure(db::Attachment& connection, std::string_view name, std::string_view parameter);
    void run(db::Transaction& transaction, std::int64_t value);

private:
    db::Statement call_;
    std::string parameter_;
};

// The branch of a warehouse as the ERP gives it ("GET_SUCURSAL_ALMACEN"); nothing when none.
class WarehouseBranch {
public:
    explicit WarehouseBranch(db::Attachment& connection);
    std::optional<std::int64_t> of(db::Transaction& transaction, std::int64_t warehouseId);

private:
    db::Statement query_;
};

// One entry of a window's lookup combo.
struct ListEntry {
    std::int64_t id = 0;
    std::string name;
};

// The entries of a list query (key column first, name second), read to its end.
std::vector<ListEntry> readList(db::Attachment& connection, db::Transaction& transaction, std::string_view sql);
// The entry of exactly that name, for a choice made by name (velmora-cli).
std::optional<std::int64_t> idOf(const std::vector<ListEntry>& list, const std::string& name);

// A number of a cell under the regional settings; a text that does not convert ends the run.
double numberOf(const std::string& text);

// A failure text naming a choice the window left empty.
std::string missingChoice(const char* label);

// The controls and the run every document import window has.
class DocumentWindow {
public:
    DocumentWindow(const DocumentSettings& settings, Tdm& dm, UserPort& port);
    virtual ~DocumentWindow();
    DocumentWindow(const DocumentWindow&) = delete;
    DocumentWindow& operator=(const DocumentWindow&) = delete;

    const DocumentSettings& settings() const { return settings_; }

    std::string edRuta;                 // "Ruta del archivo de Excel"
    std::string edFolio;                // "Folio", typed in upper case
    sheet::Date dFecha = sheet::Today();
    bool cheEncabezado = false;
    LoadLog mLog;

    // The file chooser of the path field.
    void btnExaminarClick();

protected:
    // The import inside the failure path. `steps` returns false when a window message
    // stopped it; afterwards the window resets as its settings say.
    ImportResult runImport(const std::function<bool(DocumentRun&)>& steps);
    // An empty folio shows "Escribe un Folio" and starts nothing.
    bool folioTyped();
    // The window's own reset (IniciarControles); a failed run keeps its log in the box.
    virtual void reset(bool keepLog) = 0;

    Tdm& dm_;
    UserPort& port_;
    db::Transaction fdTrans;

private:
    const DocumentSettings& settings_;
};

}  // namespace velmora::documents
