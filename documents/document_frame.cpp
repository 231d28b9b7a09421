#include "documents/document_frame.h"

#include "frame/row_checks.h"

#include <algorithm>
#include <stdexcept>

namespace velmora::documents {

const DocumentSettings& documentSettings(DocumentImport import) {
    // window, caption, log file, reset clears the log, failure logged and saved, header box,
    // end column, final message, reset after a completed run, after a failed one, final caption
    static const DocumentSettings table[] = {
        {DocumentImport::InventoryEntry, "TfrmDoctosEntradaInv", "Entrada de inventario", "LOG_INVENTARIO.TXT",
         false, false, "cheEncabezado", "B", "Generado correctamente", true, true},
        {DocumentImport::InventoryExit, "TfrmDoctosSalidaInv", "Salida de inventario", "LOG_SALIDA.TXT", true, true,
         "cheEncabezado", "B", "Generado correctamente", true, true},
        {DocumentImport::Purchase, "TfrmDoctosCompra", "Documento de compras", "LOG_DOCTO_COMPRA.TXT", true, true,
         nullptr, nullptr, nullptr, true, false},
        {DocumentImport::Sales, "TfrmDoctosVentas", "Documento de ventas", "LOG_DOCTO_VENTA.TXT", true, true, nullptr,
         nullptr, "Terminado", true, false, "Quorva"},
        {DocumentImport::SalesList, "TfrmDoctosVentasLista", "frmDoctosVentasLista", "LOG_DOCTO_LST_VENTA.TXT", false,
         true, nullptr, nullptr, nullptr, true, true},
    };
    for (const DocumentSettings& s : table)
        if (s.import == import) return s;
    throw std::logic_error("document import without settings");
}

DocumentRun::DocumentRun(const DocumentSettings& settings, db::Transaction& transaction, UserPort& port, LoadLog& log)
    : settings_(settings), transaction_(transaction), port_(port), log_(log) {}

void DocumentRun::openWorkbook(const std::string& path) {
    workbook_.OpenWorkbook(path);
    opened_ = true;
    port_.setProgressMaximum(workbook_.RegionRowCount());
    port_.showProgress();
}

void DocumentRun::restartTransaction() {
    db::setCurrentRow(0);
    transaction_.restart();
}

void DocumentRun::walk(const std::vector<std::string>& columns, bool header,
                       const std::function<void(const Row&)>& line,
                       const std::function<void(const Row&, const std::string&)>& unstorable) {
    // Without an end column `end` is past the columns: every row is read.
    const auto end = static_cast<std::size_t>(
        (settings_.endColumn ? std::find(columns.begin(), columns.end(), settings_.endColumn) : columns.end()) -
        columns.begin());
    const int rows = workbook_.RegionRowCount();
    for (int n = 1; n <= rows; ++n) {
        row_ = n;
        if (!(header && n == 1)) {
            Row row{n, {}};
            row.cells.reserve(columns.size());
            for (const std::string& column : columns) row.cells.push_back(trimmed(workbook_.CellText(column, n)));
            if (end < columns.size() && row.cells[end].empty()) break;
            if (auto bad = unstorableCell(columns, row.cells))
                unstorable ? unstorable(row, *bad) : log_.ignored(n, *bad);
            else
                lineOf(row, line);
        }
        port_.setProgressPosition(n);
    }
    // The lines still waiting in a batch go now, so that a refusal names its row.
    try {
        transaction_.attachment().flushQueued();
    } catch (const db::RowFailure& e) {
        row_ = e.row();
        throw;
    }
    db::setCurrentRow(0);
    row_ = 0;
}

// A line's inserts may wait in a batch: a refusal met later names the row it came from,
// as if it had been refused at once.
void DocumentRun::lineOf(const Row& row, const std::function<void(const Row&)>& line) {
    db::setCurrentRow(row.number);
    try {
        line(row);
    } catch (const db::RowFailure& e) {
        row_ = e.row();
        throw;
    }
}

void DocumentRun::stop(const std::string& text, const std::string& caption, Icon icon) {
    port_.message(text, caption, icon);
    quitSpreadsheet();
    port_.hideProgress();
}

void DocumentRun::complete() {
    const bool captioned = *settings_.finalCaption != '\0';
    if (settings_.finalMessage && !captioned) port_.message(settings_.finalMessage, "", Icon::Information);
    log_.add("TERMINADO");
    saveLog();
    quitSpreadsheet();
    port_.hideProgress();
    if (settings_.finalMessage && captioned)
        port_.message(settings_.finalMessage, settings_.finalCaption, Icon::Information);
}

void DocumentRun::fail(const std::string& text) {
    // The run's own lines stay before the ERROR line, in the box and in the file.
    if (settings_.logsFailure) {
        log_.add("ERROR\tLINEA: " + std::to_string(row_) + "\tError:" + text);
        saveLog();
    }
    showFailure(port_, text);
    quitSpreadsheet();
    try {
        transaction_.rollback();
    } catch (const std::exception&) {
        // The handle is gone either way; the first failure is the one to report.
    }
    port_.hideProgress();
}

void DocumentRun::quitSpreadsheet() {
    if (opened_) workbook_.QuitSpreadsheet();
    opened_ = false;
}

// A log file that cannot be written is a warning: the document is what the database got.
void DocumentRun::saveLog() { saveLogDirectly(port_, log_, settings_.logName); }

Procedure::Procedure(db::Attachment& connection, std::string_view name, std::string_view parameter)
    : call_(connection, "EXECUTE PROCEDURE " + std::string(name) + "(:" + std::string(parameter) + ")"),
      parameter_(parameter) {}

void Procedure::run(db::Transaction& transaction, std::int64_t value) {
    call_.set(parameter_, value);
    call_.execute(transaction);
}

WarehouseBranch::WarehouseBranch(db::Attachment& connection)
    : query_(connection, "Select sucursal_id from GET_SUCURSAL_ALMACEN(:n_almacen_id)") {}

std::optional<std::int64_t> WarehouseBranch::of(db::Transaction& transaction, std::int64_t warehouseId) {
    query_.set("n_almacen_id", warehouseId);
    std::optional<std::int64_t> branch;
    if (query_.openFirst(transaction) && !query_.isNull("sucursal_id")) branch = query_.asInt64("sucursal_id");
    query_.close();
    return branch;
}

std::vector<ListEntry> readList(db::Attachment& connection, db::Transaction& transaction, std::string_view sql) {
    db::Statement query(connection, sql);
    query.open(transaction);
    std::vector<ListEntry> entries;
    while (query.fetch()) entries.push_back({query.asInt64(std::size_t{0}), query.asString(std::size_t{1})});
    return entries;
}

std::optional<std::int64_t> idOf(const std::vector<ListEntry>& list, const std::string& name) {
    for (const ListEntry& entry : list)
        if (entry.name == name) return entry.id;
    return std::nullopt;
}

double numberOf(const std::string& text) {
    std::optional<double> value = sheet::ParseFloat(text, sheet::Regional::current());
    if (!value) throw std::runtime_error("\"" + text + "\" no es un valor numérico válido");
    return *value;
}

std::string missingChoice(const char* label) { return std::string("No se ha elegido: ") + label; }

DocumentWindow::DocumentWindow(const DocumentSettings& settings, Tdm& dm, UserPort& port)
    : dm_(dm), port_(port), fdTrans(dm.fdConexion), settings_(settings) {}

DocumentWindow::~DocumentWindow() = default;

void DocumentWindow::btnExaminarClick() {
    auto file = port_.chooseOpenFile({"Selecciona un archivo de texto",
                                      "Excel|*.xls|Excel XLSX|*.xlsx|Todos los archivos (*.*)|*.*", "", ""});
    if (file) edRuta = *file;
}

bool DocumentWindow::folioTyped() {
    if (!edFolio.empty()) return true;
    port_.message("Escribe un Folio", "Quorva", Icon::Information);
    return false;
}

ImportResult DocumentWindow::runImport(const std::function<bool(DocumentRun&)>& steps) {
    DocumentRun run(settings_, fdTrans, port_, mLog);
    ImportResult result = ImportResult::Completed;
    try {
        if (steps(run))
            run.complete();
        else
            result = ImportResult::Stopped;
    } catch (const std::exception& e) {
        run.fail(e.what());
        result = ImportResult::Failed;
    }
    if (result == ImportResult::Stopped) return result;
    if (!(result == ImportResult::Failed ? settings_.resetsAfterFailure : settings_.resetsAfterRun)) return result;
    try {
        reset(result == ImportResult::Failed);
    } catch (const std::exception& e) {
        // The lists could not be read again (the connection is gone): said once, the run's
        // own outcome stands.
        showFailure(port_, e.what());
    }
    return result;
}

}  // namespace velmora::documents
