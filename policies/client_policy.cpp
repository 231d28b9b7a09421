/*
 * Loads a client price policy: the header (price list, article discount policy, enabled flag,
 * validity dates) comes from the page options, and each workbook row assigns a price list and an
 * article discount policy to one zone, client type or client. readChoices rejects a run that lacks
 * either page choice. prepareLookups builds ClientLookups on the run's connection, and checkRow
 * uses it for every row, so checkRow must not run before prepareLookups. Catalog names are
 * remembered per run and client names and keys are read once, which keeps per-row queries down.
 */
#include "policies/client_policy.h"

#include "sheet/values.h"

#include <stdexcept>

namespace velmora::policies {

// Required cells are A, C, D and E; B, the client key, is only tried for type C rows whose name C
// matches no client.
const LoadTemplate kClientPolicyTemplate{
    {
        "[A] TIPO (*)",
        "      Z = Zona del cliente",
        "      T = Tipo de cliente",
        "      C = Cliente",
        "[B] CLAVE CLIENTE ",
        "      (Omitir si es Zona/Tipo)",
        "[C] ZONA/TIPO/CLIENTE (*)",
        "[D] NOMBRE_PRECIO (*)",
        "[E] NOMBRE POLÍTICA POR ARTÍCULO (*)",
    },
    {"A", "C", "D", "E"}, "A",
};

namespace {

// Zero-based indexes into a Row, matching columns(): A=0 through E=4.
enum Column { A, B, C, D, E };

// Text widths handed to the two StoredTexts that read the client names and keys.
constexpr std::size_t kClientNameWidth = 200;  // CLIENTES.NOMBRE
constexpr std::size_t kClientKeyWidth = 20;    // CLAVES_CLIENTES.CLAVE_CLIENTE

// kSetValues and kSetPolicy make up the SET clause of each detail UPDATE. Unlike the article and
// maximum loads, that UPDATE matches the detail row's own id.
const char* kPolicyKey = "WHERE POLITICA_PRECIOS_CLI_ID = :POLITICA_PRECIOS_CLI_ID ";
const char* kSetValues = "SET PRECIO_EMPRESA_ID = :PRECIO_EMPRESA_ID, ";
const char* kSetPolicy = "POLITICA_DSCTO_ART_CLI_ID = :POLITICA_DSCTO_ART_CLI_ID ";

const PolicyDescription& clientPolicy() {
    // Built once on the first call. Entries C, Z and T each give the target column, the detail id
    // column, and the SELECT, INSERT and UPDATE. The three DELETEs remove the policy's rows from
    // the client, type and zone tables. The closing empty text stands where the article and
    // maximum descriptions name their discount column.
    static const PolicyDescription description{
        Loader::ClientPolicy,
        {"POLITICAS_PRECIOS_CLIENTES", "POLITICA_PRECIOS_CLI_ID",
         sqlLines({"SELECT * FROM POLITICAS_PRECIOS_CLIENTES", "WHERE NOMBRE = :NOMBRE"}), "INSERTA POLITICA\t",
         "ACTUALIZANDO POLITICA\t"},
        {sqlLines({"DELETE FROM PRECIOS_CLI_CLI ", "WHERE POLITICA_PRECIOS_CLI_ID = :POLITICA_PRECIOS_CLI_ID"}),
         sqlLines({"DELETE FROM PRECIOS_CLI_TIPO ", "WHERE POLITICA_PRECIOS_CLI_ID = :POLITICA_PRECIOS_CLI_ID"}),
         sqlLines({"DELETE FROM PRECIOS_CLI_ZONA ", "WHERE POLITICA_PRECIOS_CLI_ID = :POLITICA_PRECIOS_CLI_ID"})},
        {
            {'C', "CLIENTE_ID", "PRECIO_CLI_CLI_ID",
             sqlLines({"SELECT * FROM PRECIOS_CLI_CLI ", kPolicyKey, "AND CLIENTE_ID = :CLIENTE_ID"}),
             sqlLines({"INSERT INTO PRECIOS_CLI_CLI ", "(PRECIO_CLI_CLI_ID, POLITICA_PRECIOS_CLI_ID, ",
                       "CLAVE_CLIENTE, CLIENTE_ID, PRECIO_EMPRESA_ID, ", "POLITICA_DSCTO_ART_CLI_ID) ",
                       "VALUES (:PRECIO_CLI_CLI_ID, ", ":POLITICA_PRECIOS_CLI_ID, :CLAVE_CLIENTE, ",
                       ":CLIENTE_ID, :PRECIO_EMPRESA_ID, ", ":POLITICA_DSCTO_ART_CLI_ID);"}),
             sqlLines({"UPDATE PRECIOS_CLI_CLI ", kSetValues, kSetPolicy, "WHERE (PRECIO_CLI_CLI_ID = :PRECIO_CLI_CLI_ID);"}),
             true, "", PreviousLine::None, "", "EL CLIENTE YA EXISTE"},
            {'Z', "ZONA_CLIENTE_ID", "PRECIO_CLI_ZONA_ID",
             sqlLines({"SELECT * FROM PRECIOS_CLI_ZONA ", kPolicyKey, "AND ZONA_CLIENTE_ID = :ZONA_CLIENTE_ID"}),
             sqlLines({"INSERT INTO PRECIOS_CLI_ZONA ", "(PRECIO_CLI_ZONA_ID, POLITICA_PRECIOS_CLI_ID, ",
                       "ZONA_CLIENTE_ID, PRECIO_EMPRESA_ID, ", "POLITICA_DSCTO_ART_CLI_ID) ",
                       "VALUES (:PRECIO_CLI_ZONA_ID, ", ":POLITICA_PRECIOS_CLI_ID, :ZONA_CLIENTE_ID, ",
                       ":PRECIO_EMPRESA_ID, :POLITICA_DSCTO_ART_CLI_ID);"}),
             sqlLines({"UPDATE PRECIOS_CLI_ZONA ", kSetValues, kSetPolicy,
                       "WHERE (PRECIO_CLI_ZONA_ID = :PRECIO_CLI_ZONA_ID);"}),
             true, "", PreviousLine::None, "", "LA ZONA DE CLIENTE YA EXISTE"},
            {'T', "TIPO_CLIENTE_ID", "PRECIO_CLI_TIPO_ID",
             sqlLines({"SELECT * FROM PRECIOS_CLI_TIPO ", kPolicyKey, "AND TIPO_CLIENTE_ID = :TIPO_CLIENTE_ID"}),
             sqlLines({"INSERT INTO PRECIOS_CLI_TIPO ", "(PRECIO_CLI_TIPO_ID, POLITICA_PRECIOS_CLI_ID, ",
                       "TIPO_CLIENTE_ID, PRECIO_EMPRESA_ID, ", "POLITICA_DSCTO_ART_CLI_ID) ",
                       "VALUES (:PRECIO_CLI_TIPO_ID, :POLITICA_PRECIOS_CLI_ID, ",
                       ":TIPO_CLIENTE_ID, :PRECIO_EMPRESA_ID, ", ":POLITICA_DSCTO_ART_CLI_ID);"}),
             sqlLines({"UPDATE PRECIOS_CLI_TIPO ", kSetValues, kSetPolicy,
                       "WHERE (PRECIO_CLI_TIPO_ID = :PRECIO_CLI_TIPO_ID);"}),
             true, "", PreviousLine::None, "", "EL TIPO DE CLIENTE YA EXISTE"},
        },
        "",
    };
    return description;
}

// The lookups of the client rows, prepared once per run.
struct ClientLookups {
    // The four name queries are built on the connection given to prepareLookups, one for each
    // catalog a row or the header can name.
    explicit ClientLookups(db::Attachment& c)
        : priceList(c, "SELECT * FROM PRECIOS_EMPRESA WHERE NOMBRE = :NOMBRE", "NOMBRE", kCatalogNameWidth),
          articlePolicy(c, "SELECT * FROM POLITICAS_DSCTOS_ART_CLI WHERE NOMBRE = :NOMBRE", "NOMBRE",
                        kPolicyNameWidth),
          zone(c, "SELECT * FROM ZONAS_CLIENTES WHERE NOMBRE = :NOMBRE", "NOMBRE", kCatalogNameWidth),
          type(c, "SELECT * FROM TIPOS_CLIENTES WHERE NOMBRE = :NOMBRE", "NOMBRE", kCatalogNameWidth) {}
    Lookup priceList, articlePolicy, zone, type;
    // Over a network each question is a round trip: each catalog name is asked once per run
    // (the load stores none); the clients' names and keys, compared exactly, are read once.
    RememberedAnswers<std::int64_t> priceLists, articlePolicies, zones, types;  // 0: none
    StoredTexts clientNames{"SELECT NOMBRE, CLIENTE_ID FROM CLIENTES", kClientNameWidth};
    StoredTexts clientKeys{"SELECT CLAVE_CLIENTE, CLIENTE_ID FROM CLAVES_CLIENTES", kClientKeyWidth};
};

// Unlike the article and maximum loads, it overrides neither captions() nor precondition(); its
// only pre-run check is readChoices.
class ClientPolicyLoad : public PolicyLoad {
public:
    ClientPolicyLoad(Tdm& dm, const ClientPolicyOptions& options)
        : PolicyLoad(dm, clientPolicy(), options.policy), options_(options) {}

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D", "E"}; }
    std::vector<std::size_t> requiredColumns() const override {
        return requiredIndexes(kClientPolicyTemplate, columns());
    }

    // Both page choices are required; a missing one fails the run before the log is cleared.
    void readChoices() override {
        // headerFields dereferences both optionals, so these throws are what keep those
        // dereferences valid.
        if (!options_.priceList) throw std::runtime_error("No se eligió la lista de precios de la política.");
        if (!options_.articlePolicy) throw std::runtime_error("No se eligió la política de descuento por artículo.");
    }

protected:
    // NOMBRE is marked Written::OnInsert. Without validity, ES_PERMANENTE is flag(true) and both
    // dates go out as empty Values. With validity, ES_PERMANENTE is flag(false) and the page's
    // first and last day are written.
    std::vector<HeaderField> headerFields() override {
        return {
            {"NOMBRE", request().name, Written::OnInsert},
            {"PRECIO_EMPRESA_ID", *options_.priceList},
            {"POLITICA_DSCTO_ART_CLI_ID", *options_.articlePolicy},
            {"HABILITADA", flag(options_.enabled)},
            {"ES_PERMANENTE", flag(!options_.validity)},
            {"FECHA_INI_VIGENCIA", options_.validity ? Value(options_.firstDay) : Value()},
            {"FECHA_FIN_VIGENCIA", options_.validity ? Value(options_.lastDay) : Value()},
        };
    }

    // Each call builds fresh lookups and caches, dropping any kept from an earlier call.
    void prepareLookups(db::Attachment& connection) override { lookups_ = std::make_unique<ClientLookups>(connection); }

    // The checks run in order and stop at the first failure: the type in A, the price list named
    // in D, the article policy named in E, then the target in C. For example, a type C row with an
    // unknown list is ignored as LISTA PRECIOS NO EXISTE without asking for the article policy or
    // the client.
    std::optional<DetailRow> checkRow(const Row& r, LoadLog& log) override {
        const DetailKind* kind = checkedType(r[A], "VALOR DE TIPO INVALIDO, DEBE SER Z,T ó C", r.number, log);
        if (!kind) return std::nullopt;
        // The lambda runs only for a name not yet asked this run. A later row naming the same list
        // reuses the remembered id, including 0.
        const std::int64_t list = lookups_->priceLists.get(
            r[D], [&] { return lookups_->priceList.id(*transaction_, r[D], "PRECIO_EMPRESA_ID"); });
        if (list == 0) return ignored(r.number, "LISTA PRECIOS NO EXISTE", log);
        const std::int64_t policy = lookups_->articlePolicies.get(
            r[E], [&] { return lookups_->articlePolicy.id(*transaction_, r[E], "POLITICA_DSCTO_ART_CLI_ID"); });
        if (policy == 0) return ignored(r.number, "POLITICA DE ARTICULOS NO EXISTE", log);
        const std::int64_t target = findClientTarget(kind->type, r, log);
        // findClientTarget logs the reason on each path that returns 0, so nothing more is logged
        // here.
        if (target == 0) return std::nullopt;
        // CLAVE_CLIENTE is copied from B for every type, so it is empty when a zone or type row
        // omits it.
        return DetailRow{kind, target,
                         {{"CLAVE_CLIENTE", r[B]}, {"PRECIO_EMPRESA_ID", list}, {"POLITICA_DSCTO_ART_CLI_ID", policy}}};
    }

private:
    // Logs the row as ignored and returns nullopt, so a check can log and leave in one return
    // statement.
    static std::optional<DetailRow> ignored(int row, const char* reason, LoadLog& log) {
        log.ignored(row, reason);
        return std::nullopt;
    }

    // A client by name C, else by key B; a zone or a type by name C. 0 after logging why.
    std::int64_t findClientTarget(char type, const Row& r, LoadLog& log) {
        const std::string& name = r[C];
        if (type == 'Z') {
            const std::int64_t id = lookups_->zones.get(
                name, [&] { return lookups_->zone.id(*transaction_, name, "ZONA_CLIENTE_ID"); });
            if (id == 0) log.ignored(name, r.number, "LA ZONA DE CLIENTE NO EXISTE");
            return id;
        }
        if (type == 'T') {
            const std::int64_t id = lookups_->types.get(
                name, [&] { return lookups_->type.id(*transaction_, name, "TIPO_CLIENTE_ID"); });
            if (id == 0) log.ignored(name, r.number, "LA TIPO DE CLIENTE NO EXISTE");
            return id;
        }
        // Tries the name first: only a present, nonzero id is accepted. An absent name or an id of
        // 0 falls through to the key in B.
        if (auto id = lookups_->clientNames.find(dm_.fdConexion, *transaction_, name); id && *id) return *id;
        // With no key there is nothing left to try, so the row is dropped here.
        if (r[B].empty()) {
            log.ignored(name, r.number, "EL CLIENTE NO EXISTE Y NO CONTIENE CLAVE");
            return 0;
        }
        // An absent key and a stored id of 0 both end up as 0.
        const std::int64_t id = lookups_->clientKeys.find(dm_.fdConexion, *transaction_, r[B]).value_or(0);
        if (id == 0) log.ignored(name, r.number, "EL CLIENTE NO EXISTE");
        return id;
    }

    const ClientPolicyOptions& options_;
    // Null until prepareLookups runs; every lookup in checkRow and findClientTarget goes through
    // it.
    std::unique_ptr<ClientLookups> lookups_;
};

}  // namespace

RunResult loadClientPolicy(Tdm& dm, UserPort& port, LoadLog& log, const ClientPolicyOptions& options) {
    ClientPolicyLoad load(dm, options);
    return runPolicyLoad(dm, port, log, load);
}

}  // namespace velmora::policies
