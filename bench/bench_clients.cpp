// Loading 50,000 clients (every column filled; 500 terms, types, zones, sellers,
// collectors and cities repeating) into an empty reference company through the row
// loader, reading included, against the same lookups and inserts through the data layer
// alone. The peak memory of the process is printed at the end.
#include "catalogs/partners/clients.h"
#include "erp/creator.h"
#include "sheet/spreadsheet.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

constexpr int kClients = 50000;
// kDistinct bounds how many different terms, types, zones, collectors, sellers and cities the rows
// name. kStates folds those 500 further, so each state holds several cities.
constexpr int kDistinct = 500;
constexpr int kStates = 32;

using bench::SilentPort;

// Suffixes the label with i modulo kDistinct, so rows 734 and 1234 both get "Plazo 234" and every
// catalog name repeats every 500 rows.
std::string numbered(const char* what, int i) { return what + std::to_string(i % kDistinct); }

// Columns A to AJ of client i.
std::vector<std::string> clientRow(int i) {
    const std::string n = std::to_string(i);
    // Only the keys, the name and the email carry the full row number, so those stay unique. Cell
    // 24 is the city and cell 25 its state, numbered i % 500 % 32, so row 1234 names "Ciudad 234"
    // in "Estado 10" and a given city always falls in the same state. Cell 27 is the country and
    // cell 28 its abbreviation.
    return {"K" + n, "ALT" + n, "Cliente número " + n, "Contacto uno", "Contacto dos", "XAXX010101000", "15000.5",
            numbered("Plazo ", i), numbered("Tipo ", i), numbered("Zona ", i), numbered("Cobrador ", i),
            numbered("Vendedor ", i), "S", "N", "N", "S", "S", "N", "Avenida Reforma", "120", "B", "Centro",
            "Monterrey", "Junto al parque", numbered("Ciudad ", i), "Estado " + std::to_string(i % kDistinct % kStates),
            "", "Bench", "BN", "64000", "81 8000 0000", "81 8000 0001", "81 8000 0002", "cliente" + n + "@correo.mx", "M",
            "601"};
}

fs::path folder() { return bench::scratchFolder("velmora-bench-clients"); }

// The empty reference company is created only on the first call and kept in a function-local
// static. Each call then hands it to bench::runCopy, so every iteration starts from an untouched
// company without building the schema again.
fs::path freshCompany() {
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
        erp::createCompanyDatabase(file);
        return file;
    }();
    return bench::runCopy(original, folder());
}

// The 36-column workbook (A to AJ) of all 50,000 rows is written on the first call and its path is
// cached. It is requested before the benchmark loop, so writing it is never timed.
const std::string& workbook() {
    static const std::string path = [] {
        sheet::TextTable rows;
        rows.reserve(kClients);
        for (int i = 0; i < kClients; ++i) rows.push_back(clientRow(i));
        return bench::writeWorkbook(folder() / "clientes.xlsx", kClients, 36, std::move(rows));
    }();
    return path;
}

void BM_ClientsThroughRowLoader(benchmark::State& state) {
    const std::string& path = workbook();
    for (auto _ : state) {
        // Connecting to a fresh copy runs with timing paused, so the measured span is loadClients
        // alone, reading of the workbook included.
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        SilentPort port;
        LoadLog log;
        state.ResumeTiming();
        // A load that does not complete marks the benchmark as failed instead of reporting its
        // time as valid.
        if (partners::loadClients(dm, port, log, {path, false}, partners::ClientMode::Load) != RunResult::Completed)
            state.SkipWithError("the load failed");
    }
    // Reporting items processed lets the output show clients per second.
    state.SetItemsProcessed(state.iterations() * kClients);
}

// The lookups and inserts of one client row, written straight on the data layer.
class DirectClients {
public:
    // tr_ binds to the data module's fdOtroTrans. The caller must restart it before the first row
    // and commit it after the last, since row does neither.
    explicit DirectClients(Tdm& dm) : dm_(dm), tr_(dm.fdOtroTrans) {}

    // First resolves every catalog reference by name, inserting it when absent. It then skips the
    // row if either key or the client name already exists, so a skipped row can still leave new
    // terms, types, zones, people, states or cities behind. Otherwise it inserts the client, its
    // address and its two keys, all taking ids from nextCatalogId.
    void row(const std::vector<std::string>& r) {
        const std::int64_t terms = named(terms_, addTerms_, "COND_PAGO_ID", r[7]);
        const std::int64_t type = named(type_, addType_, "TIPO_CLIENTE_ID", r[8]);
        const std::int64_t zone = named(zone_, addZone_, "ZONA_CLIENTE_ID", r[9]);
        const std::int64_t seller = person(seller_, addSeller_, sellerPolicy_, "VENDEDOR_ID", r[11]);
        const std::int64_t collector =
            person(collector_, addCollector_, collectorPolicy_, "COBRADOR_ID", r[10], "c_nombre");
        std::int64_t city = 0, stateId = 0, country = 0;
        place(r[24], r[25], r[27], r[28], city, stateId, country);
        if (exists(key_, "CLAVE_CLIENTE", r[0]) || exists(key_, "CLAVE_CLIENTE", r[1])) return;
        // The local currency is read once per instance and cached, so of 50,000 rows only the
        // first pays for this query.
        if (!currency_) {
            currencyQuery_.openFirst(tr_);
            currency_ = currencyQuery_.asInt64("MONEDA_ID");
            currencyQuery_.close();
        }
        if (exists(client_, "NOMBRE", r[2])) return;
        const std::int64_t client = dm_.nextCatalogId(tr_);
        insertClient_.set("CLIENTE_ID", client).set("NOMBRE", r[2]).set("CONTACTO1", r[3]).set("CONTACTO2", r[4])
            .set("DIFERIR_CFDI_COBROS", 0).set("COBRAR_IMPUESTOS", r[12]).set("RETIENE_IMPUESTOS", r[14])
            .set("SUJETO_IEPS", r[13]).set("GENERAR_INTERESES", r[15]).set("EMITIR_EDOCTA", r[16])
            .set("LIMITE_CREDITO", 15000.5).set("MONEDA_ID", *currency_).set("COND_PAGO_ID", terms)
            .set("TIPO_CLIENTE_ID", type).set("ZONA_CLIENTE_ID", zone).set("COBRADOR_ID", collector)
            .set("VENDEDOR_ID", seller).execute(tr_);
        insertAddress_.set("DIR_CLI_ID", dm_.nextCatalogId(tr_)).set("CLIENTE_ID", client)
            .set("NOMBRE_CONSIG", "Dirección principal").set("CONTACTO", "").set("TIPO_PERSONA", r[34])
            .set("CLAVE_REGIMEN_FISCAL", r[35]).set("RFC_CURP", r[5]).set("NOMBRE_CALLE", r[18])
            .set("NUM_EXTERIOR", r[19]).set("NUM_INTERIOR", r[20]).set("COLONIA", r[21]).set("POBLACION", r[22])
            .set("REFERENCIA", r[23]).set("CALLE", r[18] + " " + r[19] + "-" + r[20] + " " + r[21])
            .set("CODIGO_POSTAL", r[29]).set("TELEFONO1", r[30]).set("TELEFONO2", r[31]).set("FAX", r[32])
            .set("EMAIL", r[33]).set("CIUDAD_ID", city).set("ESTADO_ID", stateId).set("PAIS_ID", country).execute(tr_);
        // Role 2 stores the key from column A and role 3 the alternate key from column B, each as
        // its own CLAVES_CLIENTES row.
        for (int role : {2, 3})
            insertKey_.set("CLAVE_CLIENTE_ID", dm_.nextCatalogId(tr_)).set("CLAVE_CLIENTE", r[role == 2 ? 0 : 1])
                .set("CLIENTE_ID", client).set("ROL_CLAVE_CLI_ID", role).execute(tr_);
    }

private:
    // Every statement is prepared on the data module's connection when the object is built, and
    // executed later against tr_.
    db::Statement prepare(const char* sql) { return db::Statement(dm_.fdConexion, sql); }

    // Returns the id in column, or 0 when no row matches, so callers treat 0 as absent. The
    // statement is closed before returning so the next row can reopen it.
    std::int64_t found(db::Statement& q, const std::string& name, const char* column, const char* parameter = "NOMBRE") {
        q.set(parameter, name);
        std::int64_t id = q.openFirst(tr_) ? q.asInt64(column) : 0;
        q.close();
        return id;
    }
    bool exists(db::Statement& q, const char* parameter, const std::string& text) {
        q.set(parameter, text);
        const bool any = q.openFirst(tr_);
        q.close();
        return any;
    }

    // Lookup-or-insert for the plain catalogs. With 500 names repeating over 50,000 rows, each of
    // the three catalogs gets 500 inserts and 49,500 hits.
    std::int64_t named(db::Statement& q, db::Statement& add, const char* column, const std::string& name) {
        if (std::int64_t id = found(q, name, column)) return id;
        const std::int64_t id = dm_.nextCatalogId(tr_);
        add.set("ID", id).set("NOMBRE", name).execute(tr_);
        return id;
    }

    // Works like named, except that a new seller or collector needs a commission policy. The
    // policy statement upserts the row with id 1 and returns that id, which then fills POLITICA.
    // The upsert runs only when a person is inserted, so 500 times per catalog here.
    std::int64_t person(db::Statement& q, db::Statement& add, db::Statement& policy, const char* column,
                        const std::string& name, const char* parameter = "NOMBRE") {
        if (std::int64_t id = found(q, name, column, parameter)) return id;
        policy.execute(tr_);
        const std::int64_t id = dm_.nextCatalogId(tr_);
        add.set("ID", id).set("POLITICA", policy.asInt64(0)).set("NOMBRE", name).execute(tr_);
        return id;
    }

    // Resolves the address in tiers. A city already known in that state yields all three ids at
    // once. Otherwise the state is looked up within the country, and only when that fails is the
    // country found or inserted and the state inserted under it. Whenever the first tier misses, a
    // new city is inserted.
    void place(const std::string& city, const std::string& state, const std::string& country,
               const std::string& abbreviation, std::int64_t& cityId, std::int64_t& stateId, std::int64_t& countryId) {
        cityInState_.set("c_nombre", city).set("c_estado", state);
        if (cityInState_.openFirst(tr_)) {
            cityId = cityInState_.asInt64("CIUDAD_ID");
            stateId = cityInState_.asInt64("ESTADO_ID");
            countryId = cityInState_.asInt64("PAIS_ID");
            cityInState_.close();
            return;
        }
        // Closed on both branches, so it can be reopened with the next row's parameters.
        cityInState_.close();
        stateInCountry_.set("ESTADO", state).set("PAIS", country);
        if (stateInCountry_.openFirst(tr_)) {
            stateId = stateInCountry_.asInt64("ESTADO_ID");
            countryId = stateInCountry_.asInt64("PAIS_ID");
            stateInCountry_.close();
        } else {
            stateInCountry_.close();
            countryId = found(countries_, country, "PAIS_ID");
            if (countryId == 0) {
                countryId = dm_.nextCatalogId(tr_);
                insertCountry_.set("PAIS_ID", countryId).set("NOMBRE", country).set("NOMBRE_ABREV", abbreviation)
                    .execute(tr_);
            }
            stateId = dm_.nextCatalogId(tr_);
            // The state abbreviation is the first 10 characters of its name; "Estado 10" is 9
            // characters long and is kept whole.
            insertState_.set("ESTADO_ID", stateId).set("NOMBRE", state).set("NOMBRE_ABREV", state.substr(0, 10))
                .set("PAIS_ID", countryId).execute(tr_);
        }
        cityId = dm_.nextCatalogId(tr_);
        insertCity_.set("CIUDAD_ID", cityId).set("NOMBRE", city).set("ESTADO_ID", stateId).execute(tr_);
    }

    // dm_ and tr_ must stay declared before the statements, because members initialize in
    // declaration order and prepare reads dm_.
    Tdm& dm_;
    db::Transaction& tr_;
    // Empty until the first row that gets past the key check reaches the currency query.
    std::optional<std::int64_t> currency_;
    db::Statement terms_ = prepare("SELECT * FROM CONDICIONES_PAGO WHERE NOMBRE = :NOMBRE");
    db::Statement addTerms_ = prepare("INSERT INTO CONDICIONES_PAGO (COND_PAGO_ID, NOMBRE, PCTJE_DSCTO_PPAG, OCULTO) "
                                      "VALUES (:ID, :NOMBRE, 0, 'N')");
    db::Statement type_ = prepare("SELECT * FROM TIPOS_CLIENTES WHERE NOMBRE = :NOMBRE");
    db::Statement addType_ = prepare("INSERT INTO TIPOS_CLIENTES (TIPO_CLIENTE_ID, NOMBRE, OCULTO) VALUES (:ID, :NOMBRE, 'N')");
    db::Statement zone_ = prepare("SELECT * FROM ZONAS_CLIENTES WHERE NOMBRE = :NOMBRE");
    db::Statement addZone_ = prepare("INSERT INTO ZONAS_CLIENTES (ZONA_CLIENTE_ID, NOMBRE, OCULTO) VALUES (:ID, :NOMBRE, 'N')");
    db::Statement seller_ = prepare("SELECT * FROM VENDEDORES WHERE NOMBRE = :NOMBRE");
    db::Statement sellerPolicy_ = prepare(
        "UPDATE OR INSERT INTO POLITICAS_COMISIONES_VENDEDORES (POLITICA_COMIS_VEN_ID, NOMBRE) VALUES (1, 'SIN COMISION') "
        "MATCHING (POLITICA_COMIS_VEN_ID) RETURNING POLITICA_COMIS_VEN_ID");
    db::Statement addSeller_ = prepare("INSERT INTO VENDEDORES (VENDEDOR_ID, POLITICA_COMIS_VEN_ID, NOMBRE, OCULTO) "
                                       "VALUES (:ID, :POLITICA, :NOMBRE, 'N')");
    // This lookup binds c_nombre instead of NOMBRE, which is why row passes that parameter name to
    // person.
    db::Statement collector_ = prepare("select * from COBRADORES where nombre = :c_nombre");
    db::Statement collectorPolicy_ = prepare(
        "UPDATE OR INSERT INTO POLITICAS_COMISIONES_COBRADORES (POLITICA_COMIS_COB_ID, NOMBRE) VALUES (1, 'SIN COMISION') "
        "MATCHING (POLITICA_COMIS_COB_ID) RETURNING POLITICA_COMIS_COB_ID");
    db::Statement addCollector_ = prepare("INSERT INTO COBRADORES (COBRADOR_ID, POLITICA_COMIS_COB_ID, NOMBRE, OCULTO) "
                                          "VALUES (:ID, :POLITICA, :NOMBRE, 'N')");
    db::Statement cityInState_ = prepare("select C.*, E.PAIS_ID from CIUDADES C LEFT JOIN ESTADOS E ON E.ESTADO_ID = "
                                         "C.ESTADO_ID where C.nombre = :c_nombre and E.nombre = :c_estado");
    db::Statement stateInCountry_ = prepare("select E.* from ESTADOS E INNER JOIN PAISES P ON P.PAIS_ID = E.PAIS_ID "
                                            "WHERE E.nombre = :ESTADO and P.nombre = :PAIS");
    db::Statement countries_ = prepare("SELECT * FROM PAISES WHERE NOMBRE = :NOMBRE");
    db::Statement insertCountry_ = prepare("INSERT INTO PAISES (PAIS_ID, NOMBRE, NOMBRE_ABREV) VALUES (:PAIS_ID, :NOMBRE, "
                                           ":NOMBRE_ABREV)");
    db::Statement insertState_ = prepare("INSERT INTO ESTADOS (ESTADO_ID, NOMBRE, NOMBRE_ABREV, PAIS_ID) VALUES "
                                         "(:ESTADO_ID, :NOMBRE, :NOMBRE_ABREV, :PAIS_ID)");
    db::Statement insertCity_ = prepare("INSERT INTO CIUDADES (CIUDAD_ID, NOMBRE, ESTADO_ID) VALUES (:CIUDAD_ID, :NOMBRE, "
                                        ":ESTADO_ID)");
    db::Statement key_ = prepare("SELECT * FROM CLAVES_CLIENTES WHERE CLAVE_CLIENTE = :CLAVE_CLIENTE");
    db::Statement currencyQuery_ = prepare("SELECT FIRST 1 * FROM MONEDAS WHERE ES_MONEDA_LOCAL = 'S'");
    db::Statement client_ = prepare("SELECT * FROM CLIENTES WHERE NOMBRE = :NOMBRE");
    db::Statement insertClient_ = prepare(
        "INSERT INTO CLIENTES (CLIENTE_ID, NOMBRE, CONTACTO1, CONTACTO2, DIFERIR_CFDI_COBROS, COBRAR_IMPUESTOS, "
        "RETIENE_IMPUESTOS, SUJETO_IEPS, GENERAR_INTERESES, EMITIR_EDOCTA, LIMITE_CREDITO, MONEDA_ID, COND_PAGO_ID, "
        "TIPO_CLIENTE_ID, ZONA_CLIENTE_ID, COBRADOR_ID, VENDEDOR_ID) VALUES (:CLIENTE_ID, :NOMBRE, :CONTACTO1, "
        ":CONTACTO2, :DIFERIR_CFDI_COBROS, :COBRAR_IMPUESTOS, :RETIENE_IMPUESTOS, :SUJETO_IEPS, :GENERAR_INTERESES, "
        ":EMITIR_EDOCTA, :LIMITE_CREDITO, :MONEDA_ID, :COND_PAGO_ID, :TIPO_CLIENTE_ID, :ZONA_CLIENTE_ID, :COBRADOR_ID, "
        ":VENDEDOR_ID)");
    db::Statement insertAddress_ = prepare(
        "INSERT INTO DIRS_CLIENTES (DIR_CLI_ID, CLIENTE_ID, NOMBRE_CONSIG, CONTACTO, ES_DIR_PPAL, USAR_PARA_ENVIOS, "
        "USAR_PARA_FACTURAR, TIPO_PERSONA, CLAVE_REGIMEN_FISCAL, RFC_CURP, NOMBRE_CALLE, NUM_EXTERIOR, NUM_INTERIOR, "
        "COLONIA, POBLACION, REFERENCIA, CALLE, CODIGO_POSTAL, TELEFONO1, TELEFONO2, FAX, EMAIL, CIUDAD_ID, ESTADO_ID, "
        "PAIS_ID) VALUES (:DIR_CLI_ID, :CLIENTE_ID, :NOMBRE_CONSIG, :CONTACTO, 'S', 'S', 'S', :TIPO_PERSONA, "
        ":CLAVE_REGIMEN_FISCAL, :RFC_CURP, :NOMBRE_CALLE, :NUM_EXTERIOR, :NUM_INTERIOR, :COLONIA, :POBLACION, "
        ":REFERENCIA, :CALLE, :CODIGO_POSTAL, :TELEFONO1, :TELEFONO2, :FAX, :EMAIL, :CIUDAD_ID, :ESTADO_ID, :PAIS_ID)");
    db::Statement insertKey_ = prepare(
        "INSERT INTO CLAVES_CLIENTES (CLAVE_CLIENTE_ID, CLAVE_CLIENTE, CLIENTE_ID, ROL_CLAVE_CLI_ID) VALUES "
        "(:CLAVE_CLIENTE_ID, :CLAVE_CLIENTE, :CLIENTE_ID, :ROL_CLAVE_CLI_ID)");
};

// The rows are built before the loop, so the timed span leaves out string creation, unlike the row
// loader, which reads them from the workbook.
void BM_ClientsThroughDataLayer(benchmark::State& state) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(kClients);
    for (int i = 0; i < kClients; ++i) rows.push_back(clientRow(i));
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        state.ResumeTiming();
        // All 50,000 rows go through one transaction, restarted before the first and committed
        // once after the last. The restart and the commit both fall inside the timed span.
        dm.fdOtroTrans.restart();
        DirectClients direct(dm);
        for (const auto& row : rows) direct.row(row);
        dm.fdOtroTrans.commit();
    }
    state.SetItemsProcessed(state.iterations() * kClients);
}

// Each benchmark runs exactly one iteration, reported in milliseconds. The data layer runs first
// because it is registered first.
BENCHMARK(BM_ClientsThroughDataLayer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientsThroughRowLoader)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // ru_maxrss is the peak resident size of the whole process, covering both benchmarks. On Linux
    // it is in kilobytes, so dividing by 1024 prints MiB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld MiB\n", usage.ru_maxrss / 1024);
    return 0;
}
