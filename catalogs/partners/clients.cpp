/*
 * Loads clients from a workbook, one client per row, and writes every client back to a workbook.
 * For each row, ClientRows resolves or creates the payment terms, type, zone, seller, collector
 * and place. It then checks keys, person type and regime. Finally it inserts a new client with its
 * principal address and keys, or, in update mode, rewrites the stored client of the same name. New
 * catalog entries, clients, addresses and keys wait in batches whose send order begin() fixes,
 * while writes to stored clients go at once. Names and keys read once per run decide duplicates,
 * and the run adds to them whatever it creates.
 */
#include "catalogs/partners/clients.h"

#include "catalogs/partners/address.h"
#include "frame/lookups.h"
#include "frame/row_checks.h"
#include "sheet/values.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmora::partners {

// The captions are one per column letter, with separator lines between groups. Then come the
// letters a row must fill (requiredIndexes turns them into indexes), the key column C, and the
// names listed for some letters, among them each matching download header (Clave_Principal for A,
// rfc_curp for F).
const LoadTemplate kClientTemplate{
    {
        "[A] CLAVE(*)\t",
        "[B] CLAVE ALTERNA\t",
        "[C] CLIENTE(*)\t",
        "[D] CONTACTO 1\t",
        "[E] CONTACTO 2\t",
        "[F] RFC(*)\t",
        "[G] LIMITE DE CREDITO(*)\t",
        "[H] CONDICIONES DE PAGO(*)\t",
        "[I] TIPO DE CLIENTE\t",
        "[J] ZONA DEL CLIENTE\t",
        "[K] COBRADOR",
        "[L] VENDEDOR",
        "---------- Valores S o N -----------",
        "[M] COBRAR IMPUESTOS\t",
        "[N] SUJETO DE IEPS(*)\t",
        "[O] RETIENE IMPUESTOS(*)",
        "[P] CARGAR MORATORIOS(*)\t",
        "[Q] EMITIR EDO. CUENTA(*)",
        "[R] EMITIR CFDI Recibo de pago",
        "----------------------------------------",
        "[S] CALLE",
        "[T] NO. EXTERIOR\t",
        "[U] NO. INTERIOR",
        "[V] COLONIA",
        "[W] POBLACION",
        "[X] REFERENCIA",
        "[Y] CIUDAD",
        "[Z] ESTADO",
        "[AA] ESTADO ABREVIADO (* SI AGREGA ESTADO)",
        "[AB] PAIS",
        "[AC] PAIS ABREVIADO (* SI AGREGA PAIS)",
        "[AD] CODIGO POSTAL",
        "[AE] TELEFONO 1",
        "[AF] TELEFONO 2",
        "[AG] FAX",
        "[AH] E-MAIL",
        "----------------------------------------",
        "[AI] TIPO DE PERSONA (*) ",
        "      (F - Fisica, M - Morar)",
        "[AJ] CLAVE DEL REGIMEN (*)",
    },
    {"A", "F", "G", "H", "M", "N", "O", "P", "Q", "AI", "AJ"}, "C",
    {
        {"A", {"Clave_Principal", "Código", "Clave del cliente"}},
        {"B", {"Clave_Alterna"}},
        {"C", {"Nombre", "Razón social"}},
        {"F", {"rfc_curp"}},
        {"G", {"limite_credito"}},
        {"H", {"cond_pago", "Condición de pago"}},
        {"I", {"Tipo_cliente"}},
        {"J", {"Zona"}},
        {"M", {"cobrar_impuestos"}},
        {"N", {"sujeto_ieps"}},
        {"O", {"retiene_impuestos"}},
        {"P", {"generar_intereses"}},
        {"Q", {"emitir_edocta"}},
        {"S", {"nombre_calle"}},
        {"T", {"num_exterior"}},
        {"U", {"num_interior"}},
        {"AD", {"codigo_postal", "C.P.", "CP"}},
        {"AH", {"Correo", "Correo electrónico"}},
        {"AI", {"tipo_persona"}},
        {"AJ", {"regimen", "Régimen fiscal"}},
    },
};

// One header per column of kClientDownloadSql, in the same order: 33 of each.
const std::vector<std::string> kClientDownloadHeaders{
    "Clave_Principal", "Clave_Alterna", "Cliente", "contacto1", "contacto2", "rfc_curp", "limite_credito",
    "cond_pago", "Tipo_cliente", "Zona", "Cobrador", "Vendedor", "cobrar_impuestos", "sujeto_ieps",
    "retiene_impuestos", "generar_intereses", "emitir_edocta", "nombre_calle", "num_exterior", "num_interior",
    "colonia", "poblacion", "referencia", "ciudad", "Estado", "Pais", "codigo_postal", "telefono1", "telefono2",
    "fax", "email", "tipo_persona", "regimen",
};

// The text of the final box of a finished run, shown by complete().
const char* const kPartnerFinishedText =
    "TERMINADO\rVaya a Microsip y agregue la información extra para cada uno de los siguientes catálogos:\r"
    "-Días crédito a la Condición de pago.\r-Nombre abreviado al País.\r-Nombre abreviado al Estado.";

namespace {

// Indexes of the 36 row cells. kColumnCount also sizes templateColumns, which yields the letters A
// through AJ in this order.
enum Column : std::size_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    AA, AB, AC, AD, AE, AF, AG, AH, AI, AJ, kColumnCount
};

// The ROL_CLAVE_CLI_ID values: the same 2 and 3 that principalKeyOf, alternateKeyOf and the
// download's joins use.
constexpr int kPrincipalKeyRole = 2;
constexpr int kAlternateKeyRole = 3;
constexpr std::size_t kCatalogName = 50;    // terms, types, zones, sellers
constexpr std::size_t kCollectorName = 100;  // COBRADORES.NOMBRE
// One width both cuts the row's keys and reads keys_, so a cut key compares with the stored ones.
constexpr std::size_t kKeyWidth = 20;
// The same width cuts the row's name and reads names_, so a cut name is found among the stored
// ones.
constexpr std::size_t kClientName = 200;

// Codes a natural person (F) may use. 610 and 622 are also in the legal list, so either person
// type accepts them.
const std::vector<std::string> kNaturalPersonRegimes{"605", "606", "608", "610", "611", "612", "614",
                                                     "615", "616", "621", "622", "625", "629", "630"};
const std::vector<std::string> kLegalPersonRegimes{"601", "603", "607", "609", "610",
                                                   "620", "622", "623", "624", "628"};

// "S" or "N" as written, compared exactly; anything else takes the column's default.
std::string yesNo(const std::string& cell, const char* otherwise) {
    return cell == "S" || cell == "N" ? cell : otherwise;
}

bool listed(const std::vector<std::string>& codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A catalog found by its name (compared exactly, as NOMBRE = :NOMBRE does) or added with
// the next catalog key. The names are read once per run, with those the run adds.
struct NamedCatalog {
    NamedCatalog(db::Attachment& c, const char* names, std::size_t width, const char* insert)
        : names(names, width), add(c, insert) {}
    StoredTexts names;  // the name, then its key
    db::Statement add;  // :ID and :NOMBRE
};

// The commission policy of new sellers or collectors: the first one stored, or a
// "SIN COMISION" policy added once when there is none.
struct CommissionPolicy {
    CommissionPolicy(db::Attachment& c, const char* first, const char* insert, const char* newLine)
        : first(c, first), insert(c, insert), newLine(newLine) {}
    db::Statement first, insert;
    const char* newLine;
    std::optional<std::int64_t> known;

    // The id is asked only when a new seller or collector is created, and at most once per run. A
    // run that adds none never adds a policy.
    std::int64_t id(db::Transaction& tr, LoadLog& log) {
        if (known) return *known;
        // With no policy stored, one is inserted and executed at once rather than queued, because
        // the select just after must find it. The id kept is the one that select returns, not the
        // -1 sent.
        if (!first.openFirst(tr)) {
            first.close();
            insert.set("POLITICA_ID", -1).set("NOMBRE", "SIN COMISION").execute(tr);
            log.add(newLine);
            first.openFirst(tr);
        }
        // asInt64(0) reads the first column, the only one the FIRST 1 query selects.
        known = first.asInt64(0);
        first.close();
        return *known;
    }
};

struct ClientStatements {
    explicit ClientStatements(db::Attachment& c)
        : terms(c, "SELECT NOMBRE, COND_PAGO_ID FROM CONDICIONES_PAGO", kCatalogName,
                "INSERT INTO CONDICIONES_PAGO (COND_PAGO_ID, NOMBRE, PCTJE_DSCTO_PPAG, OCULTO) "
                "VALUES (:ID, :NOMBRE, 0, 'N')"),
          type(c, "SELECT NOMBRE, TIPO_CLIENTE_ID FROM TIPOS_CLIENTES", kCatalogName,
               "INSERT INTO TIPOS_CLIENTES (TIPO_CLIENTE_ID, NOMBRE, OCULTO) VALUES (:ID, :NOMBRE, 'N')"),
          zone(c, "SELECT NOMBRE, ZONA_CLIENTE_ID FROM ZONAS_CLIENTES", kCatalogName,
               "INSERT INTO ZONAS_CLIENTES (ZONA_CLIENTE_ID, NOMBRE, OCULTO) VALUES (:ID, :NOMBRE, 'N')"),
          sellerPolicy(c,
                       "select FIRST 1 POLITICA_COMIS_VEN_ID \r\nfrom POLITICAS_COMISIONES_VENDEDORES",
                       "INSERT INTO POLITICAS_COMISIONES_VENDEDORES \r\n"
                       "(POLITICA_COMIS_VEN_ID, NOMBRE, TIPO_CALCULO, COMISION, OCULTO) \r\n"
                       "VALUES (:POLITICA_ID, :NOMBRE, 'A', 0, 'N');",
                       "NUEVA_POL_COMISION_VEND\tSIN COMISION"),
          seller("SELECT NOMBRE, VENDEDOR_ID FROM VENDEDORES", kCatalogName),
          addSeller(c, "INSERT INTO VENDEDORES (VENDEDOR_ID, POLITICA_COMIS_VEN_ID, NOMBRE, OCULTO) "
                       "VALUES (:ID, :POLITICA, :NOMBRE, 'N')"),
          collectorPolicy(c,
                          "select FIRST 1 POLITICA_COMIS_COB_ID \r\nfrom POLITICAS_COMISIONES_COBRADORES",
                          "INSERT INTO POLITICAS_COMISIONES_COBRADORES \r\n"
                          "(POLITICA_COMIS_COB_ID, NOMBRE, TIPO_CALCULO, \r\n"
                          "PCTJE_EN_SALDO_XVEN, PCTJE_EN_SALDO_VENCIDO, OCULTO) \r\n"
                          "VALUES (:POLITICA_ID, :NOMBRE, 'G', 0, 0, 'N');",
                          "NUEVA_POL_COMISION_COB\tSIN COMISION"),
          collector("SELECT NOMBRE, COBRADOR_ID FROM COBRADORES", kCollectorName),
          addCollector(c, "INSERT INTO COBRADORES (COBRADOR_ID, POLITICA_COMIS_COB_ID, NOMBRE, OCULTO) "
                          "VALUES (:ID, :POLITICA, :NOMBRE, 'N')"),
          localCurrency(c, "SELECT FIRST 1 * FROM MONEDAS \r\nWHERE ES_MONEDA_LOCAL = 'S'"),
          anyCurrency(c, "SELECT FIRST 1 * FROM MONEDAS"),
          insertClient(c, "INSERT INTO CLIENTES (CLIENTE_ID, NOMBRE, CONTACTO1, CONTACTO2, DIFERIR_CFDI_COBROS, "
                          "COBRAR_IMPUESTOS, RETIENE_IMPUESTOS, SUJETO_IEPS, GENERAR_INTERESES, EMITIR_EDOCTA, "
                          "LIMITE_CREDITO, MONEDA_ID, COND_PAGO_ID, TIPO_CLIENTE_ID, ZONA_CLIENTE_ID, COBRADOR_ID, "
                          "VENDEDOR_ID) VALUES (:CLIENTE_ID, :NOMBRE, :CONTACTO1, :CONTACTO2, :DIFERIR_CFDI_COBROS, "
                          ":COBRAR_IMPUESTOS, :RETIENE_IMPUESTOS, :SUJETO_IEPS, :GENERAR_INTERESES, :EMITIR_EDOCTA, "
                          ":LIMITE_CREDITO, :MONEDA_ID, :COND_PAGO_ID, :TIPO_CLIENTE_ID, :ZONA_CLIENTE_ID, "
                          ":COBRADOR_ID, :VENDEDOR_ID)"),
          updateClient(c, "UPDATE CLIENTES SET NOMBRE = :NOMBRE, CONTACTO1 = :CONTACTO1, CONTACTO2 = :CONTACTO2, "
                          "DIFERIR_CFDI_COBROS = :DIFERIR_CFDI_COBROS, COBRAR_IMPUESTOS = :COBRAR_IMPUESTOS, "
                          "RETIENE_IMPUESTOS = :RETIENE_IMPUESTOS, SUJETO_IEPS = :SUJETO_IEPS, "
                          "GENERAR_INTERESES = :GENERAR_INTERESES, EMITIR_EDOCTA = :EMITIR_EDOCTA, "
                          "LIMITE_CREDITO = :LIMITE_CREDITO, MONEDA_ID = :MONEDA_ID, COND_PAGO_ID = :COND_PAGO_ID, "
                          "TIPO_CLIENTE_ID = :TIPO_CLIENTE_ID, ZONA_CLIENTE_ID = :ZONA_CLIENTE_ID, "
                          "COBRADOR_ID = :COBRADOR_ID, VENDEDOR_ID = :VENDEDOR_ID WHERE CLIENTE_ID = :CLIENTE_ID"),
          principalAddress(c, "SELECT * FROM DIRS_CLIENTES \r\nWHERE CLIENTE_ID = :CLIENTE_ID \r\nAND ES_DIR_PPAL = 'S' "),
          insertAddress(c, "INSERT INTO DIRS_CLIENTES (DIR_CLI_ID, CLIENTE_ID, NOMBRE_CONSIG, CONTACTO, ES_DIR_PPAL, "
                           "USAR_PARA_ENVIOS, USAR_PARA_FACTURAR, TIPO_PERSONA, CLAVE_REGIMEN_FISCAL, RFC_CURP, "
                           "NOMBRE_CALLE, NUM_EXTERIOR, NUM_INTERIOR, COLONIA, POBLACION, REFERENCIA, CALLE, "
                           "CODIGO_POSTAL, TELEFONO1, TELEFONO2, FAX, EMAIL, CIUDAD_ID, ESTADO_ID, PAIS_ID) VALUES "
                           "(:DIR_CLI_ID, :CLIENTE_ID, :NOMBRE_CONSIG, :CONTACTO, 'S', 'S', 'S', :TIPO_PERSONA, "
                           ":CLAVE_REGIMEN_FISCAL, :RFC_CURP, :NOMBRE_CALLE, :NUM_EXTERIOR, :NUM_INTERIOR, :COLONIA, "
                           ":POBLACION, :REFERENCIA, :CALLE, :CODIGO_POSTAL, :TELEFONO1, :TELEFONO2, :FAX, :EMAIL, "
                           ":CIUDAD_ID, :ESTADO_ID, :PAIS_ID)"),
          updateFiscalAddress(c, "UPDATE DIRS_CLIENTES SET CLIENTE_ID = :CLIENTE_ID, NOMBRE_CONSIG = :NOMBRE_CONSIG, "
                                 "CONTACTO = :CONTACTO, ES_DIR_PPAL = 'S', USAR_PARA_ENVIOS = 'S', "
                                 "USAR_PARA_FACTURAR = 'S', TIPO_PERSONA = :TIPO_PERSONA, "
                                 "CLAVE_REGIMEN_FISCAL = :CLAVE_REGIMEN_FISCAL, RFC_CURP = :RFC_CURP "
                                 "WHERE DIR_CLI_ID = :DIR_CLI_ID"),
          updateAddress(c, "UPDATE DIRS_CLIENTES SET CLIENTE_ID = :CLIENTE_ID, NOMBRE_CONSIG = :NOMBRE_CONSIG, "
                           "CONTACTO = :CONTACTO, ES_DIR_PPAL = 'S', USAR_PARA_ENVIOS = 'S', USAR_PARA_FACTURAR = 'S', "
                           "TIPO_PERSONA = :TIPO_PERSONA, CLAVE_REGIMEN_FISCAL = :CLAVE_REGIMEN_FISCAL, "
                           "RFC_CURP = :RFC_CURP, NOMBRE_CALLE = :NOMBRE_CALLE, NUM_EXTERIOR = :NUM_EXTERIOR, "
                           "NUM_INTERIOR = :NUM_INTERIOR, COLONIA = :COLONIA, POBLACION = :POBLACION, "
                           "REFERENCIA = :REFERENCIA, CALLE = :CALLE, CODIGO_POSTAL = :CODIGO_POSTAL, "
                           "TELEFONO1 = :TELEFONO1, TELEFONO2 = :TELEFONO2, FAX = :FAX, EMAIL = :EMAIL, "
                           "CIUDAD_ID = :CIUDAD_ID, ESTADO_ID = :ESTADO_ID, PAIS_ID = :PAIS_ID "
                           "WHERE DIR_CLI_ID = :DIR_CLI_ID"),
          principalKeyOf(c, "SELECT * FROM CLAVES_CLIENTES \r\nWHERE CLIENTE_ID = :CLIENTE_ID \r\n"
                            "AND ROL_CLAVE_CLI_ID = 2"),
          alternateKeyOf(c, "SELECT * FROM CLAVES_CLIENTES \r\nWHERE CLIENTE_ID = :CLIENTE_ID \r\n"
                            "AND ROL_CLAVE_CLI_ID = 3"),
          insertKey(c, "INSERT INTO CLAVES_CLIENTES (CLAVE_CLIENTE_ID, CLAVE_CLIENTE, CLIENTE_ID, ROL_CLAVE_CLI_ID) "
                       "VALUES (:CLAVE_CLIENTE_ID, :CLAVE_CLIENTE, :CLIENTE_ID, :ROL_CLAVE_CLI_ID)"),
          updateKey(c, "UPDATE CLAVES_CLIENTES SET CLAVE_CLIENTE = :CLAVE_CLIENTE "
                       "WHERE CLAVE_CLIENTE_ID = :CLAVE_CLIENTE_ID") {}

    NamedCatalog terms, type, zone;
    CommissionPolicy sellerPolicy;
    StoredTexts seller;  // names and keys, read once
    db::Statement addSeller;
    CommissionPolicy collectorPolicy;
    StoredTexts collector;  // names and keys, read once
    db::Statement addCollector;
    db::Statement localCurrency, anyCurrency;
    db::Statement insertClient, updateClient;
    db::Statement principalAddress, insertAddress, updateFiscalAddress, updateAddress;
    db::Statement principalKeyOf, alternateKeyOf, insertKey, updateKey;
};

// The ids resolved for one row; they belong to that row only.
struct RowIds {
    // terms is always set, since H is required. The optional ids stay empty when their cell is
    // empty.
    std::int64_t terms = 0;
    std::optional<std::int64_t> type, zone, seller, collector;
    // Stays default, with every id empty, when the city cell Y is empty.
    CityResolution::Result place;
};

// The keys of the row (cut to their column) and, in update mode, the clients that own them.
struct RowKeys {
    std::string principal, alternate;
    // Set only when the key is already stored. Load mode rejects such a row in rowKeys, so only
    // update mode reaches mayWrite with an owner.
    std::optional<std::int64_t> principalOwner, alternateOwner;
};

class ClientRows : public RowWork {
public:
    ClientRows(Tdm& dm, UserPort& port, ClientMode mode) : dm_(dm), port_(port), mode_(mode) {}
    std::vector<std::string> reservedTables() const override {
        return {"CLIENTES", "CLAVES_CLIENTES", "ZONAS_CLIENTES", "TIPOS_CLIENTES", "VENDEDORES", "COBRADORES",
                "CONDICIONES_PAGO", "PAISES", "ESTADOS", "CIUDADES"};
    }

    std::vector<std::string> columns() const override { return templateColumns(kColumnCount); }
    // Log lines name the row by the client name in C.
    std::size_t keyColumn() const override { return C; }
    const LoadTemplate* captions() const override { return &kClientTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kClientTemplate, columns()); }

    // Every per-run member is rebuilt or reset here: statements, caches, the currency, and the
    // names and keys.
    void begin(db::Transaction& transaction) override {
        tr_ = &transaction;
        idBlocks_.emplace(dm_);
        // Made before q_, so its place inserts take the earliest places in the send order.
        cities_ = std::make_unique<CityResolution>(dm_, transaction);
        q_ = std::make_unique<ClientStatements>(dm_.fdConexion);
        // Places (above) and catalogs before the clients that name them, clients before their
        // addresses and keys: whatever a row creates may then wait in a batch.
        for (db::Statement* parent : {&q_->terms.add, &q_->type.add, &q_->zone.add, &q_->sellerPolicy.insert,
                                      &q_->addSeller, &q_->collectorPolicy.insert, &q_->addCollector})
            parent->takeQueuePlace();
        for (db::Statement* row : {&q_->insertClient, &q_->insertAddress, &q_->insertKey}) row->takeQueuePlace();
        // The currency is read again on the first row that needs it.
        currency_.reset();
        names_.emplace("SELECT NOMBRE, CLIENTE_ID FROM CLIENTES", kClientName);
        keys_.emplace("SELECT CLAVE_CLIENTE, CLIENTE_ID FROM CLAVES_CLIENTES", kKeyWidth);
    }

    // Catalogs and places are resolved, and created when missing, before any check that can reject
    // the row. A row ignored later still leaves what it created in the run.
    void row(const Row& r, LoadLog& log) override {
        RowIds ids;
        // Terms are always resolved; type, zone, seller, collector and place only when their cell
        // is filled. An example log line is "NUEVA_CONDICION_PAGO,Contado".
        ids.terms = catalogId(q_->terms, r[H], "CONDICION DE PAGO SE MODIFICO POR EXCEDER NUM CARACTERES",
                              "NUEVA_CONDICION_PAGO,", log);
        if (!r[I].empty())
            ids.type = catalogId(q_->type, r[I], "TIPO DE CLIENTE SE MODIFICO POR EXCEDER NUM CARACTERES",
                                 "NUEVO_TIPO_CLIENTE\t", log);
        if (!r[J].empty())
            ids.zone = catalogId(q_->zone, r[J], "ZONA DE CLIENTE SE MODIFICO POR EXCEDER NUM CARACTERES",
                                 "NUEVA_ZONA_CLIENTE\t", log);
        if (!r[L].empty()) ids.seller = sellerId(r[L], log);
        if (!r[K].empty()) ids.collector = collectorId(r[K], log);
        if (!r[Y].empty()) {
            ids.place = cities_->resolve({r[Y], r[Z], r[AA], r[AB], r[AC]}, log);
            // An unknown city without a state or country rejects the row before its keys are
            // looked at.
            if (ids.place.missingStateOrCountry) return reject(r, log, kMissingStateOrCountry);
        }

        std::optional<RowKeys> keys = rowKeys(r, log);
        // Both checks log their own rejection line.
        if (!keys || !validFiscalData(r, log)) return;
        const std::int64_t currency = currencyId();
        // Looked up by the name that is stored: cut, then trimmed.
        const std::string name =
            trimmed(cutWithAlert(r[C], kClientName, "NOMBRE DEL CLIENTE SE MODIFICO POR EXCEDER NUM CARACTERES", log));
        const std::optional<std::int64_t> named = clientNamed(name);
        // In update mode the name decides which client the row rewrites; the keys only have to
        // agree with it.
        if (!mayWrite(r, named, *keys, log)) return;

        // A stored client is updated at once. A new one gets a fresh id and its insert waits; its
        // name joins names_, so a later row with the same name finds it.
        const std::int64_t client = named ? *named : dm_.nextCatalogId(*tr_);
        if (named) {
            bindClient(q_->updateClient, r, name, ids, currency).set("CLIENTE_ID", client).execute(*tr_);
        } else {
            bindClient(q_->insertClient, r, name, ids, currency).set("CLIENTE_ID", client).queue(*tr_);
            names_->add(name, client);
        }
        // A client new to the run has no address or keys yet (the tables' triggers only give keys).
        const bool stored = named.has_value();
        // The address and principal key are always written. stored tells them whether to look for
        // existing rows and whether to execute or queue.
        writeAddress(client, stored, r, ids, log);
        writeKey(client, stored, q_->principalKeyOf, keys->principal, kPrincipalKeyRole);
        // The alternate key is skipped when it is empty or equal to the principal, so one key text
        // never takes both roles.
        if (!keys->alternate.empty() && keys->alternate != keys->principal)
            writeKey(client, stored, q_->alternateKeyOf, keys->alternate, kAlternateKeyRole);
    }

    // The commit is the last database step of a good run, after the log save is offered, the final
    // box is shown and the spreadsheet is closed.
    void complete(RunSteps& steps) override {
        steps.addFinished();
        steps.offerLogSave();
        steps.showFinalBox(kPartnerFinishedText);
        steps.quitSpreadsheet();
        steps.commitIfActive();
        steps.hideProgress();
    }

    // The error line names the row being read when the failure came. The log is saved without
    // asking and before the rollback.
    void fail(RunSteps& steps, const std::string& text) override {
        steps.showFailureBox(text);
        steps.log().add("ERROR\tLINEA: " + std::to_string(steps.currentRow()) + "\tERROR:" + text);
        steps.saveLogDirectly();
        steps.quitSpreadsheet();
        steps.rollback();
        steps.hideProgress();
    }

private:
    // "IGNORADO ‹tab› C ‹tab› LINEA: n ‹tab› reason", C as the row gives it.
    static void reject(const Row& r, LoadLog& log, const std::string& reason) { log.ignored(r[C], r.number, reason); }

    bool updating() const { return mode_ == ClientMode::Update; }

    // A terms, type or zone id: found by the cut name, or added with a creation line.
    std::int64_t catalogId(NamedCatalog& catalog, const std::string& cell, const char* alert, const char* newLine,
                           LoadLog& log) {
        // The cut name is both looked up and stored, so a long name cut once is found again by
        // later rows. A missing one gets the next catalog id, a queued insert and a creation line.
        const std::string name = cutWithAlert(cell, kCatalogName, alert, log);
        if (auto id = catalog.names.find(dm_.fdConexion, *tr_, name)) return *id;
        const std::int64_t id = dm_.nextCatalogId(*tr_);
        catalog.add.set("ID", id).set("NOMBRE", name).queue(*tr_);
        catalog.names.add(name, id);
        log.add(newLine + name);
        return id;
    }

    // Works like catalogId, but a new seller also needs a commission policy, which is fetched or
    // created only at this point. Sellers are cut to 50; collectors below are cut to 100.
    std::int64_t sellerId(const std::string& cell, LoadLog& log) {
        const std::string name = cutWithAlert(cell, kCatalogName, "VENDEDOR SE MODIFICO POR EXCEDER NUM CARACTERES", log);
        if (auto id = q_->seller.find(dm_.fdConexion, *tr_, name)) return *id;
        const std::int64_t policy = q_->sellerPolicy.id(*tr_, log);
        const std::int64_t id = dm_.nextCatalogId(*tr_);
        q_->addSeller.set("ID", id).set("POLITICA", policy).set("NOMBRE", name).queue(*tr_);
        q_->seller.add(name, id);
        log.add("NUEVO_VENDEDOR\t" + name);
        return id;
    }

    std::int64_t collectorId(const std::string& cell, LoadLog& log) {
        const std::string name =
            cutWithAlert(cell, kCollectorName, "COBRADOR SE MODIFICO POR EXCEDER NUM CARACTERES", log);
        if (auto id = q_->collector.find(dm_.fdConexion, *tr_, name)) return *id;
        const std::int64_t policy = q_->collectorPolicy.id(*tr_, log);
        const std::int64_t id = dm_.nextCatalogId(*tr_);
        q_->addCollector.set("ID", id).set("POLITICA", policy).set("NOMBRE", name).queue(*tr_);
        q_->collector.add(name, id);
        log.add("NUEVO_COBRADORES\t" + name);
        return id;
    }

    std::optional<std::int64_t> keyOwner(const std::string& key) { return keys_->find(dm_.fdConexion, *tr_, key); }

    // The row's keys; load mode rejects a key already stored. Nothing when rejected.
    std::optional<RowKeys> rowKeys(const Row& r, LoadLog& log) {
        RowKeys keys;
        keys.principal = cutWithAlert(r[A], kKeyWidth, "CLAVE DEL CLIENTE SE MODIFICO POR EXCEDER NUM CARACTERES", log);
        // The owner is kept for mayWrite, which in update mode compares it with the client of the
        // row's name.
        keys.principalOwner = keyOwner(keys.principal);
        // In load mode a stored principal key rejects the row at once, before the alternate key is
        // looked at.
        if (keys.principalOwner && !updating()) return reject(r, log, "CLAVE PRINCIPAL EXISTE"), std::nullopt;
        // An empty B leaves alternate empty and its owner unset.
        if (!r[B].empty()) {
            keys.alternate =
                cutWithAlert(r[B], kKeyWidth, "CLAVE ALTERNA DEL CLIENTE SE MODIFICO POR EXCEDER NUM CARACTERES", log);
            keys.alternateOwner = keyOwner(keys.alternate);
            if (keys.alternateOwner && !updating()) return reject(r, log, "CLAVE ALTERNA EXISTE"), std::nullopt;
        }
        return keys;
    }

    static bool validFiscalData(const Row& r, LoadLog& log) {
        const std::string& person = r[AI];
        const std::string& regime = r[AJ];
        // Person type must be exactly "F" or "M"; "f" is rejected.
        if (person != "F" && person != "M") return reject(r, log, "TIPO DE PERSONA INCORRECTA"), false;
        // A regime longer than 3 characters has its own message. A shorter one not in the list
        // gets the message of its person type: M with 605 is refused, while 610 passes for both F
        // and M.
        if (sheet::ContarCaracteres(regime) > 3) return reject(r, log, "CLAVE DEL REGIMEN NO VALIDA"), false;
        if (person == "F" && !listed(kNaturalPersonRegimes, regime))
            return reject(r, log, "CLAVE DEL REGIMEN NO VALIDO PARA EL TIPO DE PERSONA FISICA"), false;
        if (person == "M" && !listed(kLegalPersonRegimes, regime))
            return reject(r, log, "CLAVE DEL REGIMEN NO VALIDO PARA EL TIPO DE PERSONA MORAL"), false;
        return true;
    }

    // The local currency, else the first one; the same for every row of the run.
    std::int64_t currencyId() {
        // Cached on the first row that gets this far; begin() clears it.
        if (currency_) return *currency_;
        // With no local currency stored, the first currency is read instead, after the local
        // statement is closed.
        db::Statement& found = q_->localCurrency.openFirst(*tr_) ? q_->localCurrency : q_->anyCurrency;
        if (&found == &q_->anyCurrency) {
            q_->localCurrency.close();
            found.openFirst(*tr_);
        }
        currency_ = found.asInt64("MONEDA_ID");
        found.close();
        return *currency_;
    }

    std::optional<std::int64_t> clientNamed(const std::string& name) { return names_->find(dm_.fdConexion, *tr_, name); }

    // Whether the row may be written for the client of that name (or a new one).
    bool mayWrite(const Row& r, std::optional<std::int64_t> named, const RowKeys& keys, LoadLog& log) const {
        // Load mode: the name must be new. Stored keys were already rejected in rowKeys.
        if (!updating()) {
            if (named) return reject(r, log, "NOMBRE DEL CLIENTE EXISTE"), false;
            return true;
        }
        // Update mode with a stored client: a key that nobody owns, or that this client owns,
        // passes; a key owned by another client rejects the row.
        if (named) {
            if (keys.principalOwner && *keys.principalOwner != *named)
                return reject(r, log, "LA CLAVE PRINCIPAL ESTA ASIGNADA A OTRO CLIENTE"), false;
            if (keys.alternateOwner && *keys.alternateOwner != *named)
                return reject(r, log, "LA CLAVE ALTERNA ESTA ASIGNADA A OTRO CLIENTE"), false;
            return true;
        }
        // A new client in update mode passes the same key checks as in load mode: a key
        // another client owns is not given to a second one.
        if (keys.principalOwner) return reject(r, log, "CLAVE PRINCIPAL EXISTE"), false;
        if (keys.alternateOwner) return reject(r, log, "CLAVE ALTERNA EXISTE"), false;
        return true;
    }

    db::Statement& bindClient(db::Statement& s, const Row& r, const std::string& name, const RowIds& ids,
                              std::int64_t currency) {
        // Empty optional ids are passed as they are, so an empty I, J, K or L gives no type, zone,
        // collector or seller. For yes/no, M, P and Q default to S, N and O default to N, and R
        // gives 1 only for exactly "S". A credit limit that does not parse under the current
        // regional settings becomes 0.
        return s.set("NOMBRE", name)
            .set("CONTACTO1", sheet::Izquierda(r[D], 50))
            .set("CONTACTO2", sheet::Izquierda(r[E], 50))
            .set("DIFERIR_CFDI_COBROS", r[R] == "S" ? 1 : 0)
            .set("COBRAR_IMPUESTOS", yesNo(r[M], "S"))
            .set("RETIENE_IMPUESTOS", yesNo(r[O], "N"))
            .set("SUJETO_IEPS", yesNo(r[N], "N"))
            .set("GENERAR_INTERESES", yesNo(r[P], "S"))
            .set("EMITIR_EDOCTA", yesNo(r[Q], "S"))
            .set("LIMITE_CREDITO", sheet::ParseFloat(r[G], sheet::Regional::current()).value_or(0))
            .set("MONEDA_ID", currency)
            .set("COND_PAGO_ID", ids.terms)
            .set("TIPO_CLIENTE_ID", ids.type)
            .set("ZONA_CLIENTE_ID", ids.zone)
            .set("COBRADOR_ID", ids.collector)
            .set("VENDEDOR_ID", ids.seller);
    }

    // A field cut to its column with "SE MODIFICO ... ‹tab› C ‹tab› LINEA: n ‹tab› limit".
    static std::string cutField(const Row& r, Column column, std::size_t width, const char* field, const char* limit,
                                LoadLog& log) {
        if (sheet::ContarCaracteres(r[column]) <= width) return r[column];
        // Unlike cutWithAlert, the line names the client (C, as read) and the row number, and ends
        // with the limit text instead of the value.
        log.add(field + r[C] + "\tLINEA: " + std::to_string(r.number) + "\t" + limit);
        return sheet::Izquierda(r[column], static_cast<int>(width));
    }

    // DIR_CLI_ID of the principal address of a stored client (update mode only).
    std::optional<std::int64_t> storedAddress(std::int64_t client, bool storedClient) {
        // In load mode, or for a new client, there is nothing to find, so the address is always
        // inserted.
        if (!updating() || !storedClient) return std::nullopt;
        q_->principalAddress.set("CLIENTE_ID", client);
        std::optional<std::int64_t> id;
        // Only the first principal address found is taken.
        if (q_->principalAddress.openFirst(*tr_)) id = q_->principalAddress.asInt64("DIR_CLI_ID");
        q_->principalAddress.close();
        return id;
    }

    void writeAddress(std::int64_t client, bool storedClient, const Row& r, const RowIds& ids, LoadLog& log) {
        const std::optional<std::int64_t> stored = storedAddress(client, storedClient);
        const bool street = !r[S].empty();
        // No stored address means an insert. A stored address with S filled gets a full update. A
        // stored address with S empty gets only the fiscal fields, so its street, phones and
        // places stay as stored.
        db::Statement& s = !stored ? q_->insertAddress : street ? q_->updateAddress : q_->updateFiscalAddress;
        // A new address gets a fresh id. RFC_CURP is cut to 18 without a log line.
        s.set("DIR_CLI_ID", stored ? *stored : dm_.nextCatalogId(*tr_))
            .set("CLIENTE_ID", client)
            .set("NOMBRE_CONSIG", "Dirección principal")
            .set("TIPO_PERSONA", r[AI])
            .set("CLAVE_REGIMEN_FISCAL", r[AJ])
            .set("RFC_CURP", sheet::Izquierda(r[F], 18));
        if (street) {
            // CONTACTO is an empty text when there is a street and NULL when there is none.
            s.set("CONTACTO", "");
            bindStreet(s, r, ids, log);
        } else {
            s.setNull("CONTACTO");
            // Only the fiscal fields: a new address leaves the rest empty, a stored one keeps it.
            if (!stored) bindNoStreet(s);
        }
        send(s, storedClient);
    }

    // The rows of a new client wait and go in batches, after the client (their places in the
    // send order were taken in begin()). A stored client's go at once.
    void send(db::Statement& s, bool storedClient) {
        if (storedClient)
            s.execute(*tr_);
        else
            s.queue(*tr_);
    }

    static void bindStreet(db::Statement& s, const Row& r, const RowIds& ids, LoadLog& log) {
        const char* k100 = "EXCEDE DE 100 CARACTERES";
        const char* k10 = "EXCEDE DE 10 CARACTERES";
        const char* k35 = "EXCEDE DE 35 CARACTERES";
        // Widths are 100 for street, neighbourhood, town and reference, 10 for the numbers and
        // postal code, 35 for phones and fax, and 200 for e-mail. CALLE is built by streetLine
        // from the cells as read.
        s.set("NOMBRE_CALLE", cutField(r, S, 100, "SE MODIFICO CALLE\t", k100, log))
            .set("NUM_EXTERIOR", cutField(r, T, 10, "SE MODIFICO NUM_EXTERIOR\t", k10, log))
            .set("NUM_INTERIOR", cutField(r, U, 10, "SE MODIFICO NUM_INTERIOR\t", k10, log))
            .set("COLONIA", cutField(r, V, 100, "SE MODIFICO COLONIA\t", k100, log))
            .set("POBLACION", cutField(r, W, 100, "SE MODIFICO POBLACION\t", k100, log))
            .set("REFERENCIA", cutField(r, X, 100, "SE MODIFICO REFERENCIA\t", k100, log))
            .set("CALLE", streetLine(r[S], r[T], r[U], r[V]))
            .set("CODIGO_POSTAL", cutField(r, AD, 10, "SE MODIFICO CODIGO POSTAL\t", k10, log))
            .set("TELEFONO1", cutField(r, AE, 35, "SE MODIFICO TELEFONO1\t", k35, log))
            .set("TELEFONO2", cutField(r, AF, 35, "SE MODIFICO TELEFONO2\t", k35, log))
            .set("FAX", cutField(r, AG, 35, "SE MODIFICO FAX\t", k35, log))
            .set("EMAIL", cutField(r, AH, 200, "SE MODIFICO EMAIL\t", "EXCEDE DE 200 CARACTERES", log))
            .set("CIUDAD_ID", ids.place.city)
            .set("ESTADO_ID", ids.place.state)
            .set("PAIS_ID", ids.place.country);
    }

    static void bindNoStreet(db::Statement& s) {
        // The same 15 columns bindStreet sets are set NULL for a new address that has no street.
        for (const char* column : {"NOMBRE_CALLE", "NUM_EXTERIOR", "NUM_INTERIOR", "COLONIA", "POBLACION", "REFERENCIA",
                                   "CALLE", "CODIGO_POSTAL", "TELEFONO1", "TELEFONO2", "FAX", "EMAIL", "CIUDAD_ID",
                                   "ESTADO_ID", "PAIS_ID"})
            s.setNull(column);
    }

    // A key in its role: in update mode the client's stored key of that role changes,
    // otherwise a key row is added.
    void writeKey(std::int64_t client, bool storedClient, db::Statement& storedInRole, const std::string& key,
                  int role) {
        std::optional<std::int64_t> stored;
        std::string before;
        // Only a stored client in update mode can already have a key of this role; the first one
        // found is the one rewritten.
        if (updating() && storedClient) {
            storedInRole.set("CLIENTE_ID", client);
            if (storedInRole.openFirst(*tr_)) {
                stored = storedInRole.asInt64("CLAVE_CLIENTE_ID");
                before = storedInRole.asString("CLAVE_CLIENTE");
            }
            storedInRole.close();
        }
        if (stored) {
            // The update goes at once, because the key row already exists.
            q_->updateKey.set("CLAVE_CLIENTE", key).set("CLAVE_CLIENTE_ID", *stored).execute(*tr_);
            // A key rewritten to another text: the keys in memory no longer say who owns what.
            if (before != key) keys_->forget();
            return;
        }
        // A new key row is queued for a new client, whose insert it must follow, and executed for
        // a stored client with no key in this role. keys_ learns it, so a later row with the same
        // key sees it as owned.
        q_->insertKey.set("CLAVE_CLIENTE_ID", dm_.nextCatalogId(*tr_))
            .set("CLAVE_CLIENTE", key)
            .set("CLIENTE_ID", client)
            .set("ROL_CLAVE_CLI_ID", role);
        send(q_->insertKey, storedClient);
        keys_->add(key, client);
    }

    Tdm& dm_;
    UserPort& port_;
    const ClientMode mode_;
    db::Transaction* tr_ = nullptr;
    std::unique_ptr<ClientStatements> q_;
    std::unique_ptr<CityResolution> cities_;
    std::optional<std::int64_t> currency_;
    std::optional<IdBlocks> idBlocks_;
    // The names and keys the duplicate tests compare with, read once per run.
    std::optional<StoredTexts> names_, keys_;
};

// One row per client. Keys of roles 2 and 3 and the principal address are left joins, so a client
// without them still appears with empty cells. State and country come through CIUDADES and
// ESTADOS, not from the address's own ESTADO_ID and PAIS_ID.
const char* kClientDownloadSql =
    "select clP.clave_cliente ClvP, clA.clave_cliente ClvA, c.nombre Cliente, \r\n"
    "c.contacto1, c.contacto2,d.rfc_curp, c.limite_credito, \r\n"
    "p.nombre cond_pago, t.nombre Tipo_cliente, z.nombre zona, \r\n"
    "co.nombre Cobrador, v.nombre Vendedor, c.cobrar_impuestos, \r\n"
    "c.sujeto_ieps, c.retiene_impuestos, c.generar_intereses, \r\n"
    "c.emitir_edocta, d.nombre_calle, d.num_exterior, d.num_interior, \r\n"
    "d.colonia, d.poblacion, d.referencia, ci.nombre Ciudad, \r\n"
    "e.nombre Estado, pa.nombre Pais, d.codigo_postal, \r\n"
    "d.telefono1, d.telefono2, d.fax, d.email, d.TIPO_PERSONA, d.CLAVE_REGIMEN_FISCAL  from clientes c \r\n"
    "left join claves_clientes clP \r\n"
    "on clP.cliente_id = c.cliente_id and clP.rol_clave_cli_id = 2 \r\n"
    "left join claves_clientes clA \r\n"
    "on clA.cliente_id = c.cliente_id and clA.rol_clave_cli_id = 3 \r\n"
    "left join dirs_clientes d on d.cliente_id = c.cliente_id \r\n"
    "and d.es_dir_ppal = 'S' \r\n"
    "left join vendedores v on v.vendedor_id = c.vendedor_id \r\n"
    "left join cobradores co on co.cobrador_id = c.cobrador_id \r\n"
    "left join condiciones_pago p on p.cond_pago_id = c.cond_pago_id \r\n"
    "left join tipos_clientes t on t.tipo_cliente_id = c.tipo_cliente_id \r\n"
    "left join zonas_clientes z on z.zona_cliente_id = c.zona_cliente_id \r\n"
    "left join ciudades ci on ci.ciudad_id = d.ciudad_id \r\n"
    "left join estados e on e.estado_id =ci.estado_id \r\n"
    "left join paises pa on pa.pais_id = e.pais_id \r\n"
    "order by c.nombre";

}  // namespace

// The mode chooses between load, which takes new clients only, and update, where rows with stored
// names rewrite those clients.
RunResult loadClients(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, ClientMode mode) {
    ClientRows rows(dm, port, mode);
    return runRowLoader(loaderSettings(Loader::Clients), dm, port, log, request, rows);
}

DownloadResult downloadClients(Tdm& dm, UserPort& port) {
    Download d;
    d.headers = kClientDownloadHeaders;
    d.sql = kClientDownloadSql;
    // The keys as text (00123 keeps its zeros; no key, an empty cell), the rest by its column's type.
    d.rowTexts = [](const db::Statement& q) {
        // Columns 0 and 1 are the keys. From index 2 on, every column goes through fieldCell, so
        // the vector holds one text per header.
        std::vector<std::string> texts{keyCell(q, "ClvP"), keyCell(q, "ClvA")};
        texts.reserve(q.columnCount());
        for (std::size_t i = 2; i < q.columnCount(); ++i) texts.push_back(fieldCell(q, i));
        return texts;
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::partners
