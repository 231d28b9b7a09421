/*
 * Loads countries, states and cities from workbook rows into PAISES, ESTADOS and CIUDADES, and
 * writes each table back out to a workbook. Each load builds a RowWork class that also inherits
 * PlaceQueries. Its begin stores the transaction and prepares the statements that row relies on. A
 * row is logged as ignored when its name, or its name with its parent's name, is already stored,
 * or when its parent is not found. Otherwise it takes a fresh key from nextCatalogId, queues an
 * insert and records the name for later rows.
 */
#include "catalogs/partners/places.h"

#include "frame/lookups.h"

#include <memory>

namespace velmora::places {

// Captions for columns A to C; requiredColumns derives the indexes of required columns from this
// template and columns().
const LoadTemplate kCountryTemplate{
    {"PAIS (*)", "NOMBRE ABREVIADO (*)", "CLAVE FISCAL"}, {"B"}, "A", {{"A", {"Nombre"}}, {"B", {"Abreviatura"}}}};
const LoadTemplate kStateTemplate{{"ESTADO (*)", "NOMBRE ABREVIADO (*)", "CLAVE FISCAL", "PAIS (*)"},
                                  {"B", "D"},
                                  "A",
                                  {{"A", {"Nombre"}}, {"B", {"Abreviatura"}}}};
const LoadTemplate kCityTemplate{{"CIUDAD (*)", "CLAVE FISCAL", "ESTADO (*)"}, {"C"}, "A", {{"A", {"Nombre"}}}};

namespace {

// Queries of the data module used by the three loads, prepared once per run.
struct PlaceQueries {
    explicit PlaceQueries(Tdm& dm) : dm(dm) {}
    Tdm& dm;
    // Null until begin runs, and firstKey and anyRow dereference it, so neither may be called
    // before begin.
    db::Transaction* transaction = nullptr;
    std::optional<IdBlocks> idBlocks;

    std::unique_ptr<db::Statement> prepare(const char* sql) { return std::make_unique<db::Statement>(dm.fdConexion, sql); }

    // The key of the first row found by an exact name, or 0.
    std::int64_t firstKey(db::Statement& query, const std::string& name, const char* keyColumn) {
        query.set("NOMBRE", name);
        if (!query.openFirst(*transaction)) return 0;
        std::int64_t key = query.asInt64(keyColumn);
        query.close();
        return key;
    }

    // Reports whether the query had at least one row and closes it in both cases, so the next set
    // and open start clean.
    bool anyRow(db::Statement& query) {
        bool found = query.openFirst(*transaction);
        query.close();
        return found;
    }
};

class CountryRows : public RowWork, PlaceQueries {
public:
    using PlaceQueries::PlaceQueries;
    std::vector<std::string> reservedTables() const override { return {"PAISES"}; }
    std::vector<std::string> columns() const override { return {"A", "B", "C"}; }
    const LoadTemplate* captions() const override { return &kCountryTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kCountryTemplate, columns()); }

    void begin(db::Transaction& tr) override {
        transaction = &tr;
        idBlocks.emplace(dm);
        fdPaises_ = prepare("SELECT * FROM PAISES WHERE NOMBRE = :NOMBRE");
        insert_ = prepare("INSERT INTO PAISES (PAIS_ID, NOMBRE, NOMBRE_ABREV, CLAVE_FISCAL) "
                          "VALUES (:PAIS_ID, :NOMBRE, :NOMBRE_ABREV, :CLAVE_FISCAL)");
    }

    void row(const Row& r, LoadLog& log) override {
        // The country name alone decides duplicates, through names_, without a query per row.
        if (names_.contains(dm.fdConexion, *transaction, r[0])) return log.ignored(r[0], r.number, "EL PAISE YA EXISTE");
        // The key is taken before the insert is bound, so every queued row carries its own new
        // PAIS_ID.
        const std::int64_t id = dm.nextCatalogId(*transaction);
        insert_->set("PAIS_ID", id).set("NOMBRE", r[0]).set("NOMBRE_ABREV", r[1]).set("CLAVE_FISCAL", r[2]);
        insert_->queue(*transaction);
        // Recording the name here makes a country that repeats later in the same workbook an
        // ignored row.
        names_.add(r[0], id);
    }

private:
    std::unique_ptr<db::Statement> fdPaises_, insert_;
    StoredTexts names_{"SELECT NOMBRE, PAIS_ID FROM PAISES", 50};  // PAISES.NOMBRE
};

class StateRows : public RowWork, PlaceQueries {
public:
    using PlaceQueries::PlaceQueries;
    std::vector<std::string> reservedTables() const override { return {"ESTADOS"}; }
    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    const LoadTemplate* captions() const override { return &kStateTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kStateTemplate, columns()); }

    void begin(db::Transaction& tr) override {
        transaction = &tr;
        idBlocks.emplace(dm);
        fdPaises_ = prepare("SELECT * FROM PAISES WHERE NOMBRE = :NOMBRE");
        fdOtroQry_ = prepare("SELECT E.* FROM ESTADOS E \r\nLEFT JOIN PAISES P \r\nON P.pais_id = E.pais_id \r\n"
                             "WHERE E.nombre = :ESTADO \r\nAND P.nombre = :PAIS");
        insert_ = prepare("INSERT INTO ESTADOS (ESTADO_ID, NOMBRE, NOMBRE_ABREV, CLAVE_FISCAL, PAIS_ID) "
                          "VALUES (:ESTADO_ID, :NOMBRE, :NOMBRE_ABREV, :CLAVE_FISCAL, :PAIS_ID)");
    }

    void row(const Row& r, LoadLog& log) override {
        // stored_ screens out pairs that cannot exist, so the exact query below runs only for a
        // possible duplicate.
        if (stored_.mayHold(dm.fdConexion, *transaction, {r[0], r[3]})) {
            // This query compares the state and country names exactly, with no change of case,
            // unlike the city check.
            fdOtroQry_->set("ESTADO", r[0]).set("PAIS", r[3]);
            if (anyRow(*fdOtroQry_))
                return log.ignored(r.number, "EL ESTADO YA SE ENCUENTRA REGISTRADO CON EL MISMO PAIS");
        }
        // The country's key comes from countries_, which falls back to firstKey on PAISES by exact
        // name. A 0 ends the row with a log entry.
        std::int64_t country = countries_.get(r[3], [&] { return firstKey(*fdPaises_, r[3], "PAIS_ID"); });
        if (country == 0) return log.ignored(r.number, "EL PAIS NO SE ENCUENTRA REGISTRADO");
        insert_->set("ESTADO_ID", dm.nextCatalogId(*transaction))
            .set("NOMBRE", r[0])
            .set("NOMBRE_ABREV", r[1])
            .set("CLAVE_FISCAL", r[2])
            .set("PAIS_ID", country);
        insert_->queue(*transaction);
        // The pair is keyed by the country's name, matching how stored_ is queried at the top of
        // row.
        stored_.add({r[0], r[3]});
    }

private:
    std::unique_ptr<db::Statement> fdPaises_, fdOtroQry_, insert_;
    RememberedAnswers<std::int64_t> countries_;  // by name; the load stores none
    // Each state with its country's name: only a possible duplicate runs the query above.
    FoldedRows stored_{"SELECT E.NOMBRE, P.NOMBRE FROM ESTADOS E JOIN PAISES P ON P.PAIS_ID = E.PAIS_ID", 50};
};

class CityRows : public RowWork, PlaceQueries {
public:
    using PlaceQueries::PlaceQueries;
    std::vector<std::string> reservedTables() const override { return {"CIUDADES"}; }
    std::vector<std::string> columns() const override { return {"A", "B", "C"}; }
    const LoadTemplate* captions() const override { return &kCityTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kCityTemplate, columns()); }

    void begin(db::Transaction& tr) override {
        transaction = &tr;
        idBlocks.emplace(dm);
        fdEstados_ = prepare("SELECT * FROM ESTADOS WHERE NOMBRE = :NOMBRE");
        // Upper on both sides makes the duplicate test case-insensitive, so "Leon" in a state
        // "JALISCO" matches an existing "LEON" in "Jalisco".
        fdOtroQry_ = prepare("SELECT C.* FROM CIUDADES C \r\nLEFT JOIN ESTADOS E \r\nON E.ESTADO_ID = C.ESTADO_ID \r\n"
                             "WHERE Upper(C.nombre) = Upper(:CIUDAD) \r\nAND Upper(E.nombre) = Upper(:ESTADO)");
        insert_ = prepare("INSERT INTO CIUDADES (CIUDAD_ID, NOMBRE, CLAVE_FISCAL, ESTADO_ID) "
                          "VALUES (:CIUDAD_ID, :NOMBRE, :CLAVE_FISCAL, :ESTADO_ID)");
    }

    void row(const Row& r, LoadLog& log) override {
        // The state is resolved before the duplicate test, so a row with an unknown state is
        // logged as "EL ESTADO NO EXISTE" even when the same pair appears elsewhere.
        std::int64_t state = states_.get(r[2], [&] { return firstKey(*fdEstados_, r[2], "ESTADO_ID"); });
        if (state == 0) return log.ignored(r[2], r.number, "EL ESTADO NO EXISTE");
        // Same screening as for states: only a pair that stored_ may hold costs a query.
        if (stored_.mayHold(dm.fdConexion, *transaction, {r[0], r[2]})) {
            fdOtroQry_->set("ESTADO", r[2]).set("CIUDAD", r[0]);
            if (anyRow(*fdOtroQry_)) return log.ignored(r[0], r.number, "LA CIUDAD YA EXISTE");
        }
        insert_->set("CIUDAD_ID", dm.nextCatalogId(*transaction))
            .set("NOMBRE", r[0])
            .set("CLAVE_FISCAL", r[1])
            .set("ESTADO_ID", state);
        insert_->queue(*transaction);
        // Recording the pair lets a city repeated in the same workbook reach the duplicate query.
        stored_.add({r[0], r[2]});
    }

private:
    std::unique_ptr<db::Statement> fdEstados_, fdOtroQry_, insert_;
    RememberedAnswers<std::int64_t> states_;  // by name; the load stores none
    // Each city with its state's name (compared through UPPER): only a possible duplicate
    // runs the query above.
    FoldedRows stored_{"SELECT C.NOMBRE, E.NOMBRE FROM CIUDADES C JOIN ESTADOS E ON E.ESTADO_ID = C.ESTADO_ID", 50};
};

// Builds the row class for one run on dm and hands it to runRowLoader with the settings chosen by
// loader.
template <typename Rows>
RunResult load(Loader loader, Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request) {
    Rows rows(dm);
    return runRowLoader(loaderSettings(loader), dm, port, log, request, rows);
}

}  // namespace

RunResult loadCountries(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request) {
    return load<CountryRows>(Loader::Countries, dm, port, log, request);
}

RunResult loadStates(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request) {
    return load<StateRows>(Loader::States, dm, port, log, request);
}

RunResult loadCities(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request) {
    return load<CityRows>(Loader::Cities, dm, port, log, request);
}

// The query selects every column, so rowTexts picks NOMBRE, NOMBRE_ABREV and CLAVE_FISCAL by name
// to match the three headers.
DownloadResult downloadCountries(Tdm& dm, UserPort& port) {
    Download d;
    d.headers = {"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"};
    d.sql = "SELECT * FROM PAISES P \r\norder by P.nombre";
    d.rowTexts = [](const db::Statement& q) {
        return std::vector<std::string>{fieldCell(q, q.columnIndex("NOMBRE")), fieldCell(q, q.columnIndex("NOMBRE_ABREV")),
                                        fieldCell(q, q.columnIndex("CLAVE_FISCAL"))};
    };
    return runDownload(dm, port, d);
}

DownloadResult downloadStates(Tdm& dm, UserPort& port) {
    Download d;
    d.headers = {"ESTADO", "NOMBRE ABREVIADO", "CLAVE FISCAL", "PAIS"};
    // The selected columns already follow the header order, so no rowTexts is set. The LEFT JOIN
    // still lists a state whose country is missing.
    d.sql = "SELECT E.NOMBRE, E.NOMBRE_ABREV, E.CLAVE_FISCAL, P.NOMBRE AS PAIS \r\n"
            "FROM ESTADOS E LEFT JOIN PAISES P ON P.PAIS_ID = E.PAIS_ID \r\nORDER BY E.nombre";
    return runDownload(dm, port, d);
}

DownloadResult downloadCities(Tdm& dm, UserPort& port) {
    Download d;
    d.headers = {"CIUDAD", "CLAVE FISCAL", "ESTADO"};
    // Cities are sorted by state name, then by city name. The LEFT JOIN keeps cities whose state
    // is missing.
    d.sql = "SELECT C.NOMBRE, C.CLAVE_FISCAL, E.NOMBRE AS ESTADO \r\n"
            "FROM CIUDADES C LEFT JOIN ESTADOS E ON E.ESTADO_ID = C.ESTADO_ID \r\nORDER by E.nombre, C.NOMBRE";
    return runDownload(dm, port, d);
}

}  // namespace velmora::places
