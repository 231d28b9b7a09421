/*
 * Shared code of the inventory entry and exit windows: reading their warehouse and concept lists,
 * checking the choices, and statements prepared once per run. During a run, InventoryStatements
 * first tests the folio with the chosen concept. For each row it then resolves the article by name
 * and then by key, refusing unstorable kits, and insertLine queues the DOCTOS_IN_DET line.
 * lineUnits and article log why a row is turned away and return nothing or 0, so a row handler
 * only has to return.
 */
#include "documents/inventory.h"

#include <stdexcept>

namespace velmora::documents {

InventoryWindow::InventoryWindow(const DocumentSettings& settings, Tdm& dm, UserPort& port, const char* conceptsSql,
                                 const char* conceptLabel)
    : DocumentWindow(settings, dm, port), conceptsSql_(conceptsSql), conceptLabel_(conceptLabel) {}

void InventoryWindow::readLists() {
    // readLists can be called while the window's transaction is already running, so it is started
    // only when inactive.
    if (!fdTrans.active()) fdTrans.start();
    warehouses_ = readList(dm_.fdConexion, fdTrans, "select ALMACEN_ID, NOMBRE from ALMACENES\r\norder by NOMBRE");
    concepts_ = readList(dm_.fdConexion, fdTrans, conceptsSql_);
}

void InventoryWindow::requireChoices() const {
    // The concept is checked before the warehouse, so when both are 0 the failure names the
    // concept.
    if (dbConcepto <= 0) throw std::runtime_error(missingChoice(conceptLabel_));
    if (dbAlmacen <= 0) throw std::runtime_error(missingChoice(kWarehouseLabel));
}

namespace {

// METODO_COSTEO, CANCELADO, APLICADO, COSTEO_PEND and ROL are fixed in the SQL text; insertLine
// binds every other column.
const char* const kLineSql =
    "INSERT INTO DOCTOS_IN_DET (DOCTO_IN_DET_ID, DOCTO_IN_ID, ALMACEN_ID, CONCEPTO_IN_ID, CLAVE_ARTICULO, "
    "TIPO_MOVTO, METODO_COSTEO, CANCELADO, APLICADO, COSTEO_PEND, ROL, ARTICULO_ID, UNIDADES, COSTO_UNITARIO, "
    "COSTO_TOTAL, FECHA) VALUES (:DOCTO_IN_DET_ID, :DOCTO_IN_ID, :ALMACEN_ID, :CONCEPTO_IN_ID, :CLAVE_ARTICULO, "
    ":TIPO_MOVTO, 'C', 'N', 'N', 'N', 'N', :ARTICULO_ID, :UNIDADES, :COSTO_UNITARIO, :COSTO_TOTAL, :FECHA)";

const char* const kNotFound = "EL ARTICULO NO EXISTE";
const char* const kUnstorableKit = "ARTICULO TIPO JUEGO NO ALMACENABLE";

}  // namespace

InventoryStatements::InventoryStatements(db::Attachment& connection, const char* duplicateSql,
                                         const char* headerSql)
    : header(connection, headerSql), line(connection, kLineSql), branch(connection),
      aplicaDocto(connection, "APLICA_DOCTO_IN", "V_DOCTO_IN_ID"),
      duplicate_(connection, duplicateSql, "c_FOLIO", kFolioWidth), connection_(connection) {}

bool InventoryStatements::folioTaken(db::Transaction& transaction, const std::string& folio, std::int64_t conceptId) {
    // The concept parameter has to be set before find, which binds the folio itself; the same
    // folio under another concept is not a duplicate.
    duplicate_.query().set("n_CONCEPTO_IN_ID", conceptId);
    const bool found = duplicate_.find(transaction, folio);
    // Only a successful find leaves the query open, so only then is it closed.
    if (found) duplicate_.close();
    return found;
}

std::int64_t InventoryStatements::article(db::Transaction& transaction, const Row& row, const std::string& name,
                                          const std::string& key, LoadLog& log) {
    // The name is tried first. The key from column A is asked only when the name finds nothing and
    // the key is not empty.
    std::int64_t id = names_.find(connection_, transaction, name).value_or(0);
    if (id == 0 && !key.empty()) id = keys_.find(connection_, transaction, key).value_or(0);
    if (id == 0) {
        log.ignored(name, row.number, kNotFound);
        return 0;
    }
    // The kit query returns each article's id twice, so the pair (id, id) is present exactly when
    // the article is an unstorable kit.
    if (!unstorableKits_.mayHold(connection_, transaction, id, id)) return id;
    // Unlike the not-found line, this one is logged without the article's name.
    log.ignored(row.number, kUnstorableKit);
    return 0;
}

std::optional<double> lineUnits(const Row& row, const std::string& units, LoadLog& log) {
    if (units.empty()) {
        log.ignored(row.number, kMissingField);
        return std::nullopt;
    }
    const double value = numberOf(units);
    // Only strictly positive units pass; for example "0" and "-2" are both logged as EXISTENCIA
    // NEGATIVA O CERO.
    if (value > 0) return value;
    log.ignored(row.number, "EXISTENCIA NEGATIVA O CERO");
    return std::nullopt;
}

db::Date dbDate(const sheet::Date& date) { return {date.year, date.month, date.day}; }

void insertLine(db::Statement& insert, db::Transaction& transaction, const InventoryLine& line) {
    // One statement serves every line, and every parameter is set again before each queue, so
    // nothing carries over from the previous line. COSTO_TOTAL is derived here: 3 units at 12.5
    // give 37.5.
    insert.set("DOCTO_IN_DET_ID", line.id)
        .set("DOCTO_IN_ID", line.documentId)
        .set("ALMACEN_ID", line.warehouseId)
        .set("CONCEPTO_IN_ID", line.conceptId)
        .set("CLAVE_ARTICULO", line.key)
        .set("TIPO_MOVTO", line.movement)
        .set("ARTICULO_ID", line.articleId)
        .set("UNIDADES", line.units)
        .set("COSTO_UNITARIO", line.cost)
        .set("COSTO_TOTAL", line.units * line.cost)
        .set("FECHA", dbDate(line.date));
    insert.queue(transaction);
}

}  // namespace velmora::documents
