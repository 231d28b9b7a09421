/*
 * Loads suppliers from a workbook into PROVEEDORES, one row per supplier, through the RowWork
 * calls that runRowLoader makes: begin once per run, row for each workbook row, and complete at
 * the end. begin builds the statements, fixes the order in which queued batches are written, and
 * reads the existing keys and names once. Each row is checked for status and suspension data. It
 * then resolves or creates its payment terms, supplier type and place, and is rejected on a
 * duplicate key or name or an unknown currency. Otherwise it queues one supplier insert and up to
 * two key inserts. The StoredTexts caches take every key, name and catalog entry the run adds, so
 * a later row sees what earlier rows queued before anything is written.
 */
#include "catalogs/partners/suppliers.h"

#include "catalogs/partners/address.h"
#include "catalogs/partners/clients.h"
#include "frame/lookups.h"
#include "frame/row_checks.h"
#include "sheet/values.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velmora::partners {

// Template of the tab: the caption lines, including the separator and explanation lines, then the
// required columns, which requiredIndexes turns into positions of columns(), then the column "A"
// and the other header captions accepted for some columns.
const LoadTemplate kSupplierTemplate{
    {
        "[A] PROVEEDOR(*)\t",
        "[B] CLAVE ",
        "[C] CLAVE ALTERNA\t",
        "[D] CONTACTO 1\t",
        "[E] CONTACTO 2\t",
        "[F] RFC(*)\t",
        "[G] LIMITE DE CREDITO(*)",
        "[H] ORDEN MINIMA\t",
        "[I] MONEDA (*)",
        "[J] CONDICIONES DE PAGO(*)\t",
        "[K] TIPO DE PROVEEDOR\t",
        "[L] CONCEPTO BANCARIO\t",
        "---------- Valores S o N -----------",
        "[M] CARGA IMPUESTOS(*)\t",
        "[N] SUJETO DE IEPS\t",
        "[O] RETENER IMPUESTOS(*)",
        "[P] PROVEEDOR EXTRANJERO\t",
        "----------------------------------------",
        "[Q] CALLE",
        "[R] NO. EXTERIOR\t",
        "[S] NO. INTERIOR",
        "[T] COLONIA",
        "[U] POBLACION",
        "[V] REFERENCIA",
        "[W] CIUDAD",
        "[X] ESTADO",
        "[Y] ESTADO ABREVIADO (* SI AGREGA ESTADO)",
        "[Z] PAIS",
        "[AA] PAIS ABREVIADO (* SI AGREGA PAIS)",
        "[AB] CODIGO POSTAL",
        "[AC] TELEFONO 1",
        "[AD] TELEFONO 2",
        "[AE] FAX",
        "[AF] E-MAIL",
        "----------------------------------------",
        "[AG ]ESTATUS (*)",
        "Valores:",
        "   N= Activo. ",
        "   R = Suspendido Pago.",
        "   D = Siempre tomar dscto.",
        "   S = Suspendido de compra.",
        "   B = Baja.",
        "[AH] FECHA DE SUSPENCION ",
        "   (*  Si Estatus es R,S,B)",
        "[AI] CAUSA DE SUSPENCION",
        "   (*  Si Estatus es R,S,B)",
        "",
    },
    {"F", "G", "I", "J", "M", "O", "AG"}, "A",
    {
        {"A", {"Nombre", "Razón social"}},
        {"B", {"Código", "Clave del proveedor"}},
        {"J", {"Condición de pago"}},
        {"AB", {"C.P.", "CP"}},
        {"AF", {"Correo", "Correo electrónico"}},
    },
};

namespace {

// Positions of the cells in a Row: A is 0, Z is 25, AA is 26 and AI is 34, so kColumnCount is 35,
// the number of letters templateColumns produces.
enum Column : std::size_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    AA, AB, AC, AD, AE, AF, AG, AH, AI, kColumnCount
};

// Role ids written to ROL_CLAVE_PROV_ID: the first for the key from column B, the second for the
// alternate key from column C.
constexpr int kPrincipalKeyRole = 49;
constexpr int kAlternateKeyRole = 50;
// Character limits: catalog names are cut to 50, keys to 20 and supplier names to 200, and each
// cache reads its texts with the same width it compares.
constexpr std::size_t kCatalogName = 50;
constexpr std::size_t kKeyWidth = 20;
constexpr std::size_t kSupplierName = 200;

// S or N compared in upper case and kept as written; anything else takes the default.
std::string yesNo(const std::string& cell, const char* otherwise) {
    // For example "s" passes and is stored as "s", while "" or "X" stores the given default.
    const std::string upper = sheet::UpperLatin1(cell);
    return upper == "S" || upper == "N" ? cell : otherwise;
}

// Only these three statuses need a suspension date and cause; N and D store both as null.
bool suspended(const std::string& status) { return status == "R" || status == "S" || status == "B"; }

// Statements and catalog caches of one run, built in begin on the company connection.
struct SupplierStatements {
    explicit SupplierStatements(db::Attachment& c)
        : terms("SELECT NOMBRE, COND_PAGO_ID FROM CONDICIONES_PAGO_CP", kCatalogName),
          addTerms(c, "INSERT INTO CONDICIONES_PAGO_CP (COND_PAGO_ID, NOMBRE, PCTJE_DSCTO_PPAG, DIAS_PPAG, OCULTO) "
                      "VALUES (:ID, :NOMBRE, 0, 0, 'N')"),
          type("SELECT NOMBRE, TIPO_PROV_ID FROM TIPOS_PROV", kCatalogName),
          addType(c, "INSERT INTO TIPOS_PROV (TIPO_PROV_ID, NOMBRE, OCULTO) VALUES (:ID, :NOMBRE, 'N')"),
          currencyByName(c, "SELECT * FROM MONEDAS WHERE NOMBRE = :NOMBRE", "NOMBRE", kCatalogNameWidth),
          currencyByKey(c,
                        "SELECT ELEM_ID FROM CLAVES_CAT_SEC \r\nWHERE NOMBRE_TABLA ='MONEDAS' \r\n"
                        "AND CLAVE = :C_CLAVE_IMPTO",
                        "C_CLAVE_IMPTO", kSecondaryKeyWidth),
          insertSupplier(c,
                         "INSERT INTO PROVEEDORES (PROVEEDOR_ID, NOMBRE, CONTACTO1, CONTACTO2, CARGA_IMPUESTOS, "
                         "RETENER_IMPUESTOS, SUJETO_IEPS, EXTRANJERO, LIMITE_CREDITO, ORDEN_MINIMA, MONEDA_ID, "
                         "COND_PAGO_ID, ACTIVIDAD_PRINCIPAL, TIPO_PROV_ID, ESTATUS, FECHA_SUSP, CAUSA_SUSP, CALLE, "
                         "NOMBRE_CALLE, NUM_EXTERIOR, NUM_INTERIOR, COLONIA, POBLACION, REFERENCIA, CIUDAD_ID, "
                         "ESTADO_ID, PAIS_ID, CODIGO_POSTAL, TELEFONO1, TELEFONO2, FAX, EMAIL, RFC_CURP) VALUES "
                         "(:PROVEEDOR_ID, :NOMBRE, :CONTACTO1, :CONTACTO2, :CARGA_IMPUESTOS, :RETENER_IMPUESTOS, "
                         ":SUJETO_IEPS, :EXTRANJERO, :LIMITE_CREDITO, :ORDEN_MINIMA, :MONEDA_ID, :COND_PAGO_ID, '85', "
                         ":TIPO_PROV_ID, :ESTATUS, :FECHA_SUSP, :CAUSA_SUSP, :CALLE, :NOMBRE_CALLE, :NUM_EXTERIOR, "
                         ":NUM_INTERIOR, :COLONIA, :POBLACION, :REFERENCIA, :CIUDAD_ID, :ESTADO_ID, :PAIS_ID, "
                         ":CODIGO_POSTAL, :TELEFONO1, :TELEFONO2, :FAX, :EMAIL, :RFC_CURP)"),
          insertKey(c, "INSERT INTO CLAVES_PROVEEDORES (CLAVE_PROV_ID, CLAVE_PROV, PROVEEDOR_ID, ROL_CLAVE_PROV_ID) "
                       "VALUES (:CLAVE_PROV_ID, :CLAVE_PROV, :PROVEEDOR_ID, :ROL_CLAVE_PROV_ID)") {}

    // Names compared exactly (as NOMBRE = :NOMBRE does), read once per run with those it adds.
    StoredTexts terms;
    // New payment terms get zero prompt-payment discount and days and are not hidden.
    db::Statement addTerms;
    StoredTexts type;
    db::Statement addType;
    // A currency is looked up in MONEDAS by exact name, then by its key in CLAVES_CAT_SEC for the
    // MONEDAS table.
    Lookup currencyByName, currencyByKey;
    db::Statement insertSupplier, insertKey;
};

// Row work of the supplier load; it only inserts, and a supplier whose key or name already exists
// is rejected rather than updated.
class SupplierRows : public RowWork {
public:
    SupplierRows(Tdm& dm, UserPort& port) : dm_(dm), port_(port) {}
    // The tables this load writes, including the place tables that CityResolution may add to.
    std::vector<std::string> reservedTables() const override {
        return {"PROVEEDORES", "CLAVES_PROVEEDORES", "TIPOS_PROV", "CONDICIONES_PAGO_CP", "PAISES", "ESTADOS",
                "CIUDADES"};
    }

    // The 35 column letters A to AI, in Column order, so r[X] reads the cell of column X.
    std::vector<std::string> columns() const override { return templateColumns(kColumnCount); }
    // Column A, the supplier name, is the key column of the row.
    std::size_t keyColumn() const override { return A; }
    const LoadTemplate* captions() const override { return &kSupplierTemplate; }
    // The indexes of F, G, I, J, M, O and AG within columns().
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kSupplierTemplate, columns()); }

    // Everything here is rebuilt on each run, so nothing cached from an earlier run survives into
    // the next one.
    void begin(db::Transaction& transaction) override {
        tr_ = &transaction;
        idBlocks_.emplace(dm_);
        cities_ = std::make_unique<CityResolution>(dm_, transaction);
        q_ = std::make_unique<SupplierStatements>(dm_.fdConexion);
        // Places (above) and catalogs before the suppliers that name them, suppliers before
        // their keys: whatever a row creates may then wait in a batch.
        q_->addTerms.takeQueuePlace();
        // The order of these calls after CityResolution is the order in which batches are written:
        // terms, types, suppliers, keys.
        q_->addType.takeQueuePlace();
        q_->insertSupplier.takeQueuePlace();
        q_->insertKey.takeQueuePlace();
        // Currency answers are cleared so a currency added between runs is found.
        currencies_ = {};
        // Keys of every role are read into one cache, so a principal key also clashes with an
        // existing alternate key and the other way round.
        keys_.emplace("SELECT CLAVE_PROV, PROVEEDOR_ID FROM CLAVES_PROVEEDORES", kKeyWidth);
        names_.emplace("SELECT NOMBRE, PROVEEDOR_ID FROM PROVEEDORES", kSupplierName);
    }

    // Checks run in this order: status, suspension data, terms and type, which are created here,
    // then place, keys, currency and name. A row rejected by a later check still leaves any new
    // terms or type it queued.
    void row(const Row& r, LoadLog& log) override {
        const std::string& status = r[AG];
        // The status must be one of N, R, D, S or B exactly as written; lower case "n" is ignored
        // with the row number only.
        if (status != "N" && status != "R" && status != "D" && status != "S" && status != "B")
            return log.ignored(r.number, "EL VALOR DE ESTATUS NO ES VALIDO");
        if (suspended(status) && (r[AH].empty() || r[AI].empty()))
            return log.ignored(r.number, "FALTA FECHA O CAUDAS DE SUSPENCION");

        // Terms are a required column, so every accepted row binds a terms id, found or newly
        // created.
        const std::int64_t terms = catalogId(q_->terms, q_->addTerms, r[J],
                                             "CONDICION DE PAGO SE MODIFICO POR EXCEDER NUM CARACTERES",
                                             "NUEVA_CONDICION_PAGO\t", log);
        // An empty column K leaves the type empty, and that empty optional is what gets bound to
        // TIPO_PROV_ID.
        std::optional<std::int64_t> type;
        if (!r[K].empty())
            type = catalogId(q_->type, q_->addType, r[K],
                             "TIPO DE PROVEEDOR SE MODIFICO POR EXCEDER NUM CARACTERES", "NUEVO_TIPO_PROVEEDOR\t", log);
        // Without a city in W the default Result is bound, and no place is resolved or created.
        CityResolution::Result place;
        if (!r[W].empty()) {
            place = cities_->resolve({r[W], r[X], r[Y], r[Z], r[AA]}, log);
            if (place.missingStateOrCountry) return reject(r, log, kMissingStateOrCountry);
        }
        // Both keys are cut to 20 characters before the duplicate test, so two long keys that
        // agree in their first 20 characters clash.
        std::string key, alternate;
        if (!r[B].empty()) {
            key = cutWithAlert(r[B], kKeyWidth, "CLAVE DEL PROVEEDOR SE MODIFICO POR EXCEDER NUM CARACTERES", log);
            if (keys_->contains(dm_.fdConexion, *tr_, key)) return reject(r, log, "CLAVE PRINCIPAL EXISTE");
        }
        if (!r[C].empty()) {
            alternate = cutWithAlert(r[C], kKeyWidth, "CLAVE DEL PROVEEDOR SE MODIFICO POR EXCEDER NUM CARACTERES", log);
            if (keys_->contains(dm_.fdConexion, *tr_, alternate)) return reject(r, log, "CLAVE ALTERNA EXISTE");
        }
        // Answers are remembered per cell text, so each distinct currency text is queried at most
        // once per run.
        const std::optional<std::int64_t> currency = currencyId(r[I]);
        if (!currency) return reject(r, log, "MONEDA NO EXISTE");

        // For example, a 250-character name is stored as its first 200 characters and logged, and
        // that cut name is what the duplicate test and the insert use.
        std::string name = r[A];
        if (sheet::ContarCaracteres(name) > kSupplierName) {
            name = sheet::Izquierda(name, static_cast<int>(kSupplierName));
            log.add("NOMBRE_PROVEEDOR_MODIFICADO\t" + name + "\tLINEA: " + std::to_string(r.number) +
                    "\tEXCEDE DE 200 CARACTERES");
        }
        if (names_->contains(dm_.fdConexion, *tr_, name)) return reject(r, log, "NOMBRE DEL PROVEEDOR EXISTE");

        // Supplier ids come from the same generator as the catalog and key ids, through
        // dm_.nextCatalogId.
        const std::int64_t supplier = dm_.nextCatalogId(*tr_);
        db::Statement& s = q_->insertSupplier;
        // Contacts are cut to 50 characters without a log line. Tax charge and foreign default to
        // S, while retention and IEPS default to N.
        s.set("PROVEEDOR_ID", supplier)
            .set("NOMBRE", name)
            .set("CONTACTO1", sheet::Izquierda(r[D], 50))
            .set("CONTACTO2", sheet::Izquierda(r[E], 50))
            .set("CARGA_IMPUESTOS", yesNo(r[M], "S"))
            .set("RETENER_IMPUESTOS", yesNo(r[O], "N"))
            .set("SUJETO_IEPS", yesNo(r[N], "N"))
            .set("EXTRANJERO", yesNo(r[P], "S"))
            .set("LIMITE_CREDITO", number(r[G]))
            .set("ORDEN_MINIMA", number(r[H]))
            .set("MONEDA_ID", *currency)
            .set("COND_PAGO_ID", terms)
            .set("TIPO_PROV_ID", type)
            .set("ESTATUS", status);
        // Date and cause are read only for R, S or B; for N or D they are stored as null even when
        // AH and AI hold text.
        if (suspended(status))
            s.set("FECHA_SUSP", suspensionDate(r[AH])).set("CAUSA_SUSP", r[AI]);
        else
            s.setNull("FECHA_SUSP").setNull("CAUSA_SUSP");
        bindAddress(s, r, name, place, log);
        // The insert waits in its batch; its name is added right after, so a later row with the
        // same name is rejected.
        s.queue(*tr_);
        names_->add(name, supplier);

        // Keys follow the supplier, and their batch was placed after the suppliers' batch in
        // begin.
        if (!key.empty()) insertKey(supplier, key, kPrincipalKeyRole);
        if (!alternate.empty() && alternate != key) insertKey(supplier, alternate, kAlternateKeyRole);
    }

    // The final box is shown before the spreadsheet is quit and the transaction committed, and the
    // progress is hidden last.
    void complete(RunSteps& steps) override {
        steps.addFinished();
        steps.offerLogSave();
        steps.showFinalBox(kPartnerFinishedText);
        steps.quitSpreadsheet();
        steps.commitIfActive();
        steps.hideProgress();
    }

private:
    // "IGNORADO ‹tab› A ‹tab› LINEA: n ‹tab› reason", A as the row gives it.
    static void reject(const Row& r, LoadLog& log, const std::string& reason) { log.ignored(r[A], r.number, reason); }

    // Parsed under the current regional settings; an empty or non-numeric cell stores 0.
    static double number(const std::string& cell) {
        return sheet::ParseFloat(cell, sheet::Regional::current()).value_or(0);
    }

    // The suspension date under the regional date settings; a text that is no date fails the run.
    static db::Date suspensionDate(const std::string& cell) {
        const sheet::Regional& regional = sheet::Regional::current();
        // The current year is passed to the regional parser along with the text.
        std::optional<sheet::Date> date = sheet::ParseRegionalDate(cell, regional, sheet::Today().year);
        if (!date) throw std::runtime_error("'" + cell + "' no es una fecha válida");
        return {date->year, date->month, date->day};
    }

    // Cuts the cell to 50 characters (logging alert when it cuts), returns the id of an equal name
    // already stored or added by the run, and otherwise draws a new id, queues the insert,
    // remembers the name and logs newLine followed by the name.
    std::int64_t catalogId(StoredTexts& names, db::Statement& add, const std::string& cell, const char* alert,
                           const char* newLine, LoadLog& log) {
        // The cut name is both the one compared and the one stored, so "ABC…" past 50 characters
        // matches an entry whose name is its first 50.
        const std::string name = cutWithAlert(cell, kCatalogName, alert, log);
        if (auto id = names.find(dm_.fdConexion, *tr_, name)) return *id;
        const std::int64_t id = dm_.nextCatalogId(*tr_);
        add.set("ID", id).set("NOMBRE", name).queue(*tr_);
        names.add(name, id);
        log.add(newLine + name);
        return id;
    }

    // The currency by its name, else by its key in CLAVES_CAT_SEC; asked once per text.
    std::optional<std::int64_t> currencyId(const std::string& cell) {
        return currencies_.get(cell, [&]() -> std::optional<std::int64_t> {
            if (std::int64_t id = q_->currencyByName.id(*tr_, cell, "MONEDA_ID")) return id;
            if (std::int64_t id = q_->currencyByKey.id(*tr_, cell, "ELEM_ID")) return id;
            return std::nullopt;
        });
    }

    // "SE MODIFICO ... ‹tab› A ‹tab› LINEA: n ‹tab› limit" for a field cut to its column.
    static std::string cutField(const Row& r, Column column, std::size_t width, const std::string& name,
                                const char* field, const char* limit, LoadLog& log) {
        if (sheet::ContarCaracteres(r[column]) <= width) return r[column];
        log.add(field + name + "\tLINEA: " + std::to_string(r.number) + "\t" + limit);
        return sheet::Izquierda(r[column], static_cast<int>(width));
    }

    // Binds the address fields, the RFC and the place ids. The name in the log lines is the
    // supplier name as stored, which may already be cut to 200.
    static void bindAddress(db::Statement& s, const Row& r, const std::string& name,
                            const CityResolution::Result& place, LoadLog& log) {
        const char* k100 = "EXCEDE DE 100 CARACTERES";
        const char* k10 = "EXCEDE DE 10 CARACTERES";
        const char* k35 = "EXCEDE DE 35 CARACTERES";
        // Streets, colonies, towns and references are limited to 100 characters, numbers and
        // postal codes to 10, phones and fax to 35, and e-mail to 200.
        s.set("NOMBRE_CALLE", cutField(r, Q, 100, name, "SE MODIFICO CALLE\t", k100, log))
            .set("NUM_EXTERIOR", cutField(r, R, 10, name, "SE MODIFICO NUM_EXTERIOR\t", k10, log))
            .set("NUM_INTERIOR", cutField(r, S, 10, name, "SE MODIFICO NUM_INTERIOR\t", k10, log))
            .set("COLONIA", cutField(r, T, 100, name, "SE MODIFICO COLONIA\t", k100, log))
            .set("POBLACION", cutField(r, U, 100, name, "SE MODIFICO POBLACION\t", k100, log))
            .set("REFERENCIA", cutField(r, V, 100, name, "SE MODIFICO REFERENCIA\t", k100, log))
            .set("CODIGO_POSTAL", cutField(r, AB, 10, name, "SE MODIFICO CODIGO POSTAL\t", k10, log))
            .set("TELEFONO1", cutField(r, AC, 35, name, "SE MODIFICO TELEFONO1\t", k35, log))
            .set("TELEFONO2", cutField(r, AD, 35, name, "SE MODIFICO TELEFONO2\t", k35, log))
            .set("FAX", cutField(r, AE, 35, name, "SE MODIFICO FAX\t", k35, log))
            .set("EMAIL", cutField(r, AF, 200, name, "SE MODIFICO EMAIL\t", "EXCEDE DE 200 CARACTERES", log))
            .set("RFC_CURP", cutField(r, F, 18, name, "SE MODIFICO RFC\t", "EXCEDE DE 18 CARACTERES", log))
            .set("CALLE", streetLine(r[Q], r[R], r[S], r[T]))
            .set("CIUDAD_ID", place.city)
            .set("ESTADO_ID", place.state)
            .set("PAIS_ID", place.country);
    }

    // Each key gets its own id and waits in the keys' batch. It is added to keys_ so a later row
    // with the same key, in either role, is rejected.
    void insertKey(std::int64_t supplier, const std::string& key, int role) {
        q_->insertKey.set("CLAVE_PROV_ID", dm_.nextCatalogId(*tr_))
            .set("CLAVE_PROV", key)
            .set("PROVEEDOR_ID", supplier)
            .set("ROL_CLAVE_PROV_ID", role)
            .queue(*tr_);
        keys_->add(key, supplier);
    }

    // tr_ is set in begin and used by every lookup and queue; q_, cities_, idBlocks_ and the
    // caches are replaced on each begin.
    Tdm& dm_;
    UserPort& port_;
    db::Transaction* tr_ = nullptr;
    std::unique_ptr<SupplierStatements> q_;
    std::unique_ptr<CityResolution> cities_;
    std::optional<IdBlocks> idBlocks_;
    // The currency answers are keyed by the exact cell text and hold nullopt for texts that name
    // no currency.
    RememberedAnswers<std::optional<std::int64_t>> currencies_;  // by the cell; the load stores none
    // The keys and names the duplicate tests compare with, read once per run.
    std::optional<StoredTexts> keys_, names_;
};

}  // namespace

// The loader drives rows with the Suppliers settings; the result is whatever runRowLoader returns.
RunResult loadSuppliers(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request) {
    SupplierRows rows(dm, port);
    return runRowLoader(loaderSettings(Loader::Suppliers), dm, port, log, request, rows);
}

}  // namespace velmora::partners
