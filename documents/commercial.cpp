/*
 * Gathers what the purchase and sales windows share: the party, warehouse and currency lists read
 * through the window's transaction, the run's checks ending in the window's own lastCheck, and the
 * folio and extra discount in the form the header stores them. CommercialStatements prepares the
 * header and row statements once per run: the folio duplicate test, the exchange rate, the article
 * lookups by key and then by name, and the article and kit tables kept in its StoredTexts and
 * StoredPairs members. DocumentTotals runs the ERP's totals procedure for a finished document.
 */
#include "documents/commercial.h"
#include "documents/inventory.h"

#include <chrono>
#include <ctime>

namespace velmora::documents {

double combinedDiscount(double first, double second, double third) {
    const double remaining = (1 - first / 100) * (1 - second / 100) * (1 - third / 100);
    return 100 * (1 - remaining);
}

// Any non-empty text goes to numberOf, which throws on a text it cannot parse.
double discountOf(const std::string& cell) { return cell.empty() ? 0 : numberOf(cell); }

db::Time currentTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // Only whole seconds are kept, so the ten-thousandths fraction is always 0.
    return {local.tm_hour, local.tm_min, local.tm_sec, 0};
}

namespace {

// A list read by its column names (the windows' lists select every column).
std::vector<ListEntry> readNamedList(db::Attachment& connection, db::Transaction& transaction, const char* sql,
                                     const char* key) {
    db::Statement query(connection, sql);
    query.open(transaction);
    std::vector<ListEntry> entries;
    while (query.fetch()) entries.push_back({query.asInt64(key), query.asString("NOMBRE")});
    return entries;
}

// The extra discount box as a number: the number test also takes integers the float
// parse does not ("$1A").
double extraValue(const std::string& text) {
    if (auto value = sheet::ParseFloat(text, sheet::Regional::current())) return *value;
    if (auto value = sheet::ParseInteger(text)) return *value;
    // extraDiscount reads the box without the EsNumero test, so a text that neither parse accepts
    // counts as no discount.
    return 0;
}

}  // namespace

CommercialWindow::CommercialWindow(const DocumentSettings& settings, Tdm& dm, UserPort& port, Texts texts)
    : DocumentWindow(settings, dm, port), texts_(std::move(texts)) {}

void CommercialWindow::readLists() {
    // Restarting first means each reading of the three lists runs in a new transaction of the
    // window.
    fdTrans.restart();
    parties_ = readNamedList(dm_.fdConexion, fdTrans, texts_.partiesSql, texts_.partyKey);
    warehouses_ = readNamedList(dm_.fdConexion, fdTrans, texts_.warehousesSql, "ALMACEN_ID");
    db::Statement query(dm_.fdConexion, "select * from monedas\r\norder by nombre");
    query.open(fdTrans);
    currencies_.clear();
    // Cleared before the read so that, when no currency is marked "S", the result is 0 and not the
    // id left by an earlier read.
    defaultCurrency_ = 0;
    while (query.fetch()) {
        currencies_.push_back({query.asInt64("MONEDA_ID"), query.asString("NOMBRE")});
        // The list is ordered by name, so when several currencies are marked "S" the first by name
        // wins.
        if (defaultCurrency_ == 0 && query.asString("ES_PREDET") == "S") defaultCurrency_ = currencies_.back().id;
    }
}

// Returns false so that each check in InfoValida can refuse and return in one statement.
bool CommercialWindow::refuse(const std::string& text) {
    port_.message(text, "Quorva", Icon::Warning);
    return false;
}

bool CommercialWindow::InfoValida() {
    if (edFolio.empty()) return refuse("Escriba un folio para el documento.");
    // -1 means nothing is chosen, and any index past texts_.types is refused the same way.
    if (cboTipo < 0 || cboTipo >= static_cast<int>(texts_.types.size()))
        return refuse("Seleccione tipo de documento.");
    if (dbParty <= 0) return refuse(texts_.partyMessage);
    if (dbAlmacenes <= 0) return refuse("Seleccione un almacén.");
    if (dbMoneda <= 0) return refuse("Seleccione una moneda.");
    if (!sheet::EsNumero(edDscto)) return refuse("El descuento extra debe ser numérico.");
    const double value = extraValue(edDscto);
    // Only a percentage is bounded, to 0 through 99: 99.5 or -1 are refused, while an amount may
    // be any number.
    if (cobTipoDscto == DiscountKind::Percentage && (value > 99 || value < 0))
        return refuse("El descuento extra es inválido.");
    // The window's own check runs only after the seven shared checks have passed.
    if (auto message = lastCheck()) return refuse(*message);
    return true;
}

std::string CommercialWindow::documentFolio() const { return sheet::JustificarFolio(sheet::UpperLatin1(edFolio)); }

ExtraDiscount CommercialWindow::extraDiscount() const {
    const double value = extraValue(edDscto);
    // A percentage fills DSCTO_PCTJE with kind "P" and leaves the amount at 0; an amount fills
    // DSCTO_IMPORTE with kind "I" and leaves the percentage at 0.
    if (cobTipoDscto == DiscountKind::Percentage) return {"P", value, 0};
    return {"I", 0, value};
}

CommercialStatements::CommercialStatements(db::Attachment& connection, const Sql& sql)
    : branch(connection), connection_(connection), duplicate_(connection, sql.duplicate, "c_Folio", kDocumentFolioWidth),
      exchangeRate_(connection, "SELECT TIPO_CAMBIO FROM GET_TIPO_CAMBIO_S(:N_MONEDA_ID,:F_FECHA) H "),
      byKey_(connection, sql.byKey, "c_clave", kArticleKeyWidth),
      byName_(connection, sql.byName, "c_nombre", kArticleNameWidth) {}

bool CommercialStatements::folioTaken(db::Transaction& transaction, const std::string& folio, const char* type) {
    // The type is bound on the lookup's statement before find binds the folio.
    duplicate_.query().set("C_Tipo", type);
    const bool found = duplicate_.find(transaction, folio);
    if (found) duplicate_.close();
    return found;
}

double CommercialStatements::exchangeRate(db::Transaction& transaction, std::int64_t currencyId) {
    // A null F_FECHA lets the procedure take the current date.
    exchangeRate_.set("N_MONEDA_ID", currencyId).setNull("F_FECHA");
    // A missing row or a null TIPO_CAMBIO leaves the rate at 1.
    double rate = 1;
    if (exchangeRate_.openFirst(transaction) && !exchangeRate_.isNull("TIPO_CAMBIO"))
        rate = exchangeRate_.asDouble("TIPO_CAMBIO");
    // Closed on every path so the next call can open the statement again.
    exchangeRate_.close();
    return rate;
}

std::int64_t CommercialStatements::article(db::Transaction& transaction, const std::string& key,
                                           const std::string& name, bool& byName) {
    // Reset first, so a hit by key reports false.
    byName = false;
    // An empty key skips the key lookup, and a key lookup that gives 0 falls through to the name
    // lookup.
    if (!key.empty())
        if (std::int64_t id = byKey_.id(transaction, key, "ARTICULO_ID")) return id;
    // The row found by name stays open for byName(); the caller closes it with closeByName.
    if (!byName_.find(transaction, name)) return 0;
    byName = true;
    return byName_.query().asInt64("ARTICULO_ID");
}

std::int64_t CommercialStatements::storedArticle(db::Transaction& transaction, const std::string& key,
                                                 const std::string& name) {
    // Key first, then name; storedArticleByName uses the reverse order. An empty key is never
    // looked up.
    if (!key.empty())
        if (auto id = keys_.find(connection_, transaction, key)) return *id;
    return names_.find(connection_, transaction, name).value_or(0);
}

std::int64_t CommercialStatements::storedArticleByName(db::Transaction& transaction, const std::string& name,
                                                       const std::string& key) {
    if (auto id = names_.find(connection_, transaction, name)) return *id;
    return key.empty() ? 0 : keys_.find(connection_, transaction, key).value_or(0);
}

bool CommercialStatements::kit(db::Transaction& transaction, std::int64_t article) {
    // The article is passed as both halves of the pair, because the kit queries select ARTICULO_ID
    // twice.
    return kits_.mayHold(connection_, transaction, article, article);
}

bool CommercialStatements::unstorableKit(db::Transaction& transaction, std::int64_t article) {
    return unstorableKits_.mayHold(connection_, transaction, article, article);
}

// For procedure X and parameter P, the text is "EXECUTE PROCEDURE X(:P, :V_SOLO_LECTURA)".
DocumentTotals::DocumentTotals(db::Attachment& connection, const char* procedure, const char* parameter)
    : call_(connection,
            "EXECUTE PROCEDURE " + std::string(procedure) + "(:" + parameter + ", :V_SOLO_LECTURA)"),
      parameter_(parameter) {}

void DocumentTotals::run(db::Transaction& transaction, std::int64_t documentId) {
    call_.set(parameter_, documentId).set("V_SOLO_LECTURA", "N");
    call_.execute(transaction);
}

}  // namespace velmora::documents
