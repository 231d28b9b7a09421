/*
 * Imports sales quotations or orders from a workbook laid out as the export writes it: a row with
 * A = "1" opens a document and the "1.1" rows after it are its lines. GeneraVE reloads the
 * currencies, checks the chosen currency and type, and builds a ListImport. The workbook walk
 * feeds that ListImport every row, every unstorable row and its own end. ListImport resolves
 * folio, warehouse, client and salesperson through per-run caches and inserts the header. It
 * queues each line in a LineGroup that asks the discount policy when no price is given. Before the
 * next document opens, it settles the group and runs the totals; the run commits once after the
 * walk.
 */
#include "documents/sales_list_import.h"

#include "documents/commercial.h"
#include "documents/inventory.h"
#include "documents/line_groups.h"
#include "documents/sales_document.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace velmora::documents {

// Same order as kTypeCodes and the Quotation and Order values of cboTipo.
const std::vector<std::string> SalesListWindow::kTypes{"Cotización", "Pedido"};

// Marked (*): invalidDocument requires B, E and N, and handle requires A to be "1".
const std::vector<std::string> SalesListWindow::kHeaderItems{
    "[A] 1 (*)",
    "[B] Folio (*)",
    "[C] Fecha",
    "[D] Clave del cliente",
    "[E] Nombre del cliente (*)",
    "[F] Nombre del vendedor",
    "[G] Descripción",
    "[H] Importe Neto",
    "[I] Total de impuestos",
    "[J] Tipo de dscto. [I = Importe, P = Pctje]",
    "[K] Descuento.",
    "[L] Fecha de entrega",
    "[M] Orden de compra",
    "[N] Nombre del Almacén (*)",
};

// Of the lines marked (*), lineRow requires E and H; A must be "1.1" to reach it.
const std::vector<std::string> SalesListWindow::kLineItems{
    "[A] 1.1 (*)",
    "[B] ",
    "[C] ",
    "[D] Clave del artículo",
    "[E] Nombre del artículo  (*)",
    "[F] ",
    "[G] Nota del artículo",
    "[H] Unidades  (*)",
    "[I] Precio Unitario",
    "[J]",
    "[K] Descuento.",
    "[L] ",
    "[M]",
};

const std::vector<std::string> SalesListWindow::kLabels{
    "(*) Campos obligatorios.",
    "*Si precio esta en blanco o en cero, se calculo contra politicas de descuento.",
};

namespace {

// Row cell indexes A = 0 to N = 13, matching the column letters GeneraVE gives the walk.
enum Column { A, B, C, D, E, F, G, H, I, J, K, L, M, N };

constexpr std::size_t kClientNameWidth = 200;  // CLIENTES.NOMBRE
constexpr std::size_t kClientKeyWidth = 20;    // CLAVES_CLIENTES.CLAVE_CLIENTE
// A longer purchase-order folio is logged as an alert and dropped; the document is still imported.
constexpr std::size_t kOrderFolioWidth = 9;    // the longest purchase-order folio taken

// Indexed by cboTipo: Quotation (0) gives "C" and Order (1) gives "P".
const char* const kTypeCodes[] = {"C", "P"};

// In order: a document by folio and type, an article and its kit flag by key, and an article and
// its kit flag by exact name.
const CommercialStatements::Sql kSql{
    "SELECT * FROM doctos_ve \r\nWHERE folio =:c_Folio and Tipo_docto = :C_Tipo",
    "select c.articulo_id, a.es_juego from claves_articulos c \r\n"
    "inner join articulos a on a.articulo_id = c.articulo_id\r\n"
    "where c.clave_articulo = :c_clave",
    "select a.articulo_id, a.es_juego from articulos a \r\nwhere a.nombre = :c_nombre",
};

// With the client come its first key and its main address (and that address's shipping
// method): over a network each question is a round trip, and every document asks all three.
const std::string kClientColumns =
    "C.cliente_id, C.cond_pago_id, C.vendedor_id, \r\n"
    "(SELECT FIRST 1 K.clave_cliente FROM CLAVES_CLIENTES K WHERE K.cliente_id = C.cliente_id) AS primera_clave, "
    "\r\n(SELECT FIRST 1 DR.dir_cli_id FROM dirs_clientes DR \r\n"
    " WHERE DR.cliente_id = C.cliente_id AND DR.es_dir_ppal = 'S') AS dir_ppal_id, \r\n"
    "(SELECT V.via_embarque_id FROM dirs_clientes V WHERE V.dir_cli_id = \r\n"
    " (SELECT FIRST 1 DR.dir_cli_id FROM dirs_clientes DR \r\n"
    "  WHERE DR.cliente_id = C.cliente_id AND DR.es_dir_ppal = 'S')) AS via_ppal_id \r\n";
// An exact match on CLIENTES.NOMBRE.
const std::string kClientByNameSql = "SELECT " + kClientColumns + "FROM CLIENTES C \r\nWHERE C.nombre = :C_NOMBRE";
// A key is kept only when it belongs to the client found by name: a document names one client.
const char* const kClientKeySql =
    "SELECT CL.clave_cliente FROM CLAVES_CLIENTES CL \r\n"
    "WHERE CL.clave_cliente  = :C_CLAVE AND CL.cliente_id = :N_CLIENTE_ID";
// The client that owns the given key, with the same columns as the search by name.
const std::string kClientByKeySql = "SELECT " + kClientColumns +
                                    "FROM CLAVES_CLIENTES CL \r\n"
                                    "INNER JOIN CLIENTES C ON C.cliente_id = CL.cliente_id \r\n"
                                    "WHERE CL.clave_cliente = :C_CLAVE";
const char* const kWarehouseSql = "SELECT Almacen_id \r\nFROM ALMACENES \r\nWHERE nombre = :C_NOMBRE";
const char* const kSalespersonSql = "SELECT V.vendedor_id FROM VENDEDORES V \r\nWHERE V.nombre = :C_VENDEDOR";

// NULL becomes nullopt, so an absent terms, salesperson or shipping method stays unset in the
// header.
std::optional<std::int64_t> optionalId(const db::Statement& query, const char* column) {
    return query.isNull(column) ? std::nullopt : std::optional<std::int64_t>(query.asInt64(column));
}

// key is the key written to the header; firstKey is the fallback when the sheet gives none of the
// client's own.
struct Client {
    std::int64_t id = 0;
    std::optional<std::int64_t> terms;
    std::optional<std::int64_t> salesperson;
    std::optional<std::string> key;
    std::optional<std::string> firstKey;
    MainAddress mainAddress;  // id 0: none
};

// One run of GeneraVE: its statements, prepared once, and where the walk stands.
//
// Over a network each question is a round trip: the folios of the document type are read
// once, each warehouse, client, key and salesperson is asked once per run, the lines wait in
// a group (the policies asked for many lines at once) and a header waits with its lines.
class ListImport {
public:
    // group_ receives a pointer to sales_'s policy statement. Members are built in declaration
    // order, where sales_ comes before group_, so that pointer is valid. The folio query embeds
    // type, which is always "C" or "P" from kTypeCodes.
    ListImport(Tdm& dm, DocumentRun& run, const char* type, std::int64_t currency)
        : dm_(dm), log_(run.log()), tr_(run.transaction()), type_(type), currency_(currency),
          common_(dm.fdConexion, kSql), sales_(dm.fdConexion), group_(run.log(), tr_, &sales_.policies()),
          folios_(std::string("SELECT FOLIO, DOCTO_VE_ID FROM DOCTOS_VE WHERE TIPO_DOCTO = '") + type + "'",
                  kDocumentFolioWidth),
          clientByName_(dm.fdConexion, kClientByNameSql, "C_NOMBRE", kClientNameWidth),
          clientKey_(dm.fdConexion, kClientKeySql, "C_CLAVE", kClientKeyWidth),
          clientByKey_(dm.fdConexion, kClientByKeySql, "C_CLAVE", kClientKeyWidth),
          warehouse_(dm.fdConexion, kWarehouseSql, "C_NOMBRE", kCatalogNameWidth),
          salesperson_(dm.fdConexion, kSalespersonSql, "C_VENDEDOR", kCatalogNameWidth), ids_(dm) {}

    // Every row's work runs inside group_.row under the row's sheet number.
    void row(const Row& r) {
        group_.row(r.number, [&] { handle(r); });
    }

    // A row with a cell the database cannot hold: a document row is rejected with its lines.
    void unstorable(const Row& r, const std::string& reason) {
        group_.row(r.number, [&] { unstorableRow(r, reason); });
    }

    // The lines still waiting go, then the document's totals.
    void closeDocument() {
        // The queued lines must be stored before the totals are computed. The group is settled
        // even when no document is open.
        group_.settle();
        if (!open_) return;
        log_.add("Insertado\t" + header_.folio + "\tPedido insertado.");
        sales_.totals(tr_, header_.id);
        open_ = false;
    }

private:
    void handle(const Row& r) {
        // After a rejected document, its lines are dropped silently until the next "1" row clears
        // skipping_. A row whose A is neither "1" nor "1.1" is ignored without a log entry.
        if (skipping_ && r[A] != "1") return;
        skipping_ = false;
        if (r[A] == "1")
            documentRow(r);
        else if (r[A] == "1.1")
            lineRow(r);
    }

    void unstorableRow(const Row& r, const std::string& reason) {
        if (skipping_ && r[A] != "1") return;
        skipping_ = false;
        // An unstorable document row still closes the previous document first. It then rejects
        // itself, so its own lines are skipped.
        if (r[A] == "1") {
            closeDocument();
            reject(r.number, reason);
        } else if (r[A] == "1.1") {
            ignoredLine(r.number, reason);
        }
    }

    void documentRow(const Row& r) {
        // The previous document is finished before this row is checked, so even a rejected row
        // completes its predecessor.
        closeDocument();
        if (auto reason = invalidDocument(r)) return reject(r.number, reason);
        std::string orderFolio = r[M];
        // Counts characters rather than bytes. For example, "OC-2025-0001" has 12 characters,
        // exceeds 9, and is cleared.
        if (sheet::ContarCaracteres(orderFolio) > kOrderFolioWidth) {
            group_.log().add("Alerta\tLINEA: " + std::to_string(r.number) +
                     "\tEl folio de orden de compra no es valido y se ignora.");
            orderFolio.clear();
        }
        // The justified folio is the form that is checked, stored in the header and added to
        // folios_.
        const std::string folio = sheet::JustificarFolio(r[B]);
        // folios_ holds the type's folios read at start plus those added in this run, so a folio
        // repeated within the sheet is also rejected.
        if (folios_.contains(dm_.fdConexion, tr_, folio)) return reject(r.number, "El folio ya esta registrado");
        // A name is asked once per run; an id of 0 means the warehouse was not found.
        const std::int64_t warehouse = warehouses_.get(r[N], [&] { return warehouse_.id(tr_, r[N], "Almacen_id"); });
        if (warehouse == 0) return reject(r.number, "Almacén no encontrado");
        const std::optional<Client> client = findClient(r[E], r[D]);
        if (!client) return reject(r.number, "Cliente no encontrado");

        SalesHeader h;
        h.type = type_;
        const db::Date delivery = dbDate(sheet::FechaString(r[L]));
        // For a quotation, L is the validity date. For an order, L is the purchase-order date and
        // M is the purchase-order folio.
        if (*type_ == 'C') {
            h.validity = delivery;
        } else {
            h.orderDate = delivery;
            if (!orderFolio.empty()) h.orderFolio = orderFolio;
        }
        h.folio = folio;
        h.date = dbDate(sheet::FechaString(r[C]));
        h.time = currentTime();
        h.clientKey = client->key;
        h.clientId = client->id;
        h.terms = client->terms;
        h.salesperson = client->salesperson;
        // The client's own salesperson stays unless F names a salesperson with a nonzero id.
        if (std::int64_t seller = salespeople_.get(r[F], [&] { return salesperson_.id(tr_, r[F], "vendedor_id"); }))
            h.salesperson = seller;
        h.warehouseId = warehouse;
        h.currencyId = currency_;
        // The rate of today: asked again only when the day changes during the run.
        const sheet::Date today = sheet::Today();
        // rate_ is empty for the first document, so the first document always asks.
        if (!rate_ || !(rateDay_ == today)) {
            rate_ = common_.exchangeRate(tr_, currency_);
            rateDay_ = today;
        }
        h.exchangeRate = *rate_;
        // The branch is cached per warehouse, keyed by the warehouse id as text.
        h.branch = branches_.get(std::to_string(warehouse), [&] { return common_.branch.of(tr_, warehouse); });
        const MainAddress address = client->mainAddress;
        h.addressId = address.id;
        h.shippingMethod = address.shippingMethod;
        const double discount = numberOf(r[K]);
        // J was already checked to be "I" or "P". For example, J "I" with K "150" gives {"I", 0,
        // 150}, and J "P" with K "5" gives {"P", 5, 0}.
        h.discount = r[J] == "I" ? ExtraDiscount{"I", 0, discount} : ExtraDiscount{"P", discount, 0};
        // The header is given its id first so that lines can point to it while its insert waits in
        // the batch.
        h.id = dm_.nextDocumentId(tr_);
        sales_.insertHeader(tr_, h, true);
        folios_.add(folio, h.id);
        // Lines take the client, date, branch and document id from header_.
        header_ = h;
        open_ = true;
    }

    static const char* invalidDocument(const Row& r) {
        if (r[B].empty() || r[E].empty() || r[N].empty()) return "Campo obligatorio faltante";
        if (!r[H].empty() && !sheet::EsNumero(r[H])) return "El importe no es númerico.";
        if (!r[I].empty() && !sheet::EsNumero(r[I])) return "El impuesto no es númerico.";
        // An empty J is rejected too: only "I" or "P" pass.
        if (r[J] != "I" && r[J] != "P") return "El tipo de descuento no es valido.";
        if (!r[K].empty() && !sheet::EsNumero(r[K])) return "El descuento del documento no es númerico.";
        return nullptr;
    }

    // The client by its name, else by its key; its key is the one given when it is its
    // own, else its first one.
    std::optional<Client> findClient(const std::string& name, const std::string& key) {
        std::optional<Client> byName = clientsByName_.get(name, [&] {
            std::optional<Client> found;
            if (clientByName_.find(tr_, name)) readClient(clientByName_, found.emplace());
            return found;
        });
        if (byName) {
            Client client = *byName;
            const std::string id = std::to_string(client.id);
            // Cached per client id and key joined by a tab. For example, if a client is found by
            // name but sheet key "K1" belongs to another client, the header takes the client's
            // first key.
            const bool own = !key.empty() && ownKeys_.get(id + "\t" + key, [&] {
                // The client id is bound before find binds C_CLAVE; the statement is closed only
                // after a hit.
                clientKey_.query().set("N_CLIENTE_ID", client.id);
                const bool found = clientKey_.find(tr_, key);
                if (found) clientKey_.close();
                return found;
            });
            client.key = own ? std::optional<std::string>(key) : client.firstKey;
            return client;
        }
        // With no name match, the key is the only other way to find the client.
        if (key.empty()) return std::nullopt;
        return clientsByKey_.get(key, [&] {
            std::optional<Client> found;
            if (clientByKey_.find(tr_, key)) {
                readClient(clientByKey_, found.emplace());
                // Found by key, the given key is itself the client's key.
                found->key = key;
            }
            return found;
        });
    }

    static void readClient(Lookup& lookup, Client& client) {
        const db::Statement& q = lookup.query();
        client.id = q.asInt64("cliente_id");
        client.terms = optionalId(q, "cond_pago_id");
        client.salesperson = optionalId(q, "vendedor_id");
        if (!q.isNull("primera_clave")) client.firstKey = q.asString("primera_clave");
        client.mainAddress = {q.asInt64("dir_ppal_id"), optionalId(q, "via_ppal_id")};
        // Closed after reading so the same lookup can be asked again.
        lookup.close();
    }

    void reject(int row, const std::string& reason) {
        group_.log().add("Ignorado\tLINEA: " + std::to_string(row) + "\t" + reason);
        // Unlike ignoredLine, this logs with "LINEA:" and sets skipping_, which silences the
        // rejected document's lines.
        skipping_ = true;
    }

    void ignoredLine(int row, const std::string& reason) {
        group_.log().add("Ignorado\t" + std::to_string(row) + "\t" + reason);
    }

    void lineRow(const Row& r) {
        // Reached only for lines before the first accepted document, because a rejected document's
        // lines are dropped earlier by skipping_.
        if (!open_) return ignoredLine(r.number, "El detalle requiere previamente un encabezado del documento.");
        if (r[E].empty() || r[H].empty()) return ignoredLine(r.number, "Campo obligatorio faltante");
        SalesLine line;
        // Resolves the article from its name E together with key D; 0 means neither matched.
        line.articleId = common_.storedArticleByName(tr_, r[E], r[D]);
        if (line.articleId == 0) return ignoredLine(r.number, "Artículo no encontrado.");
        line.kit = common_.kit(tr_, line.articleId);
        line.units = numberOf(r[H]);
        std::optional<Question> policy;
        // With no price, the policy is asked using the header's client, date and branch and the
        // current time. Otherwise the sheet's price and discount K are taken as they are.
        if (r[I].empty()) {
            policy = SalesStatements::question(
                {header_.clientId, line.articleId, header_.date, currentTime(), line.units, header_.branch});
        } else {
            line.price = numberOf(r[I]);
            line.discount = numberOf(r[K]);
        }
        line.clientDiscount = line.discount;
        line.id = dm_.nextDocumentId(tr_);
        line.documentId = header_.id;
        if (!r[D].empty()) line.key = r[D];
        line.position = -1;
        if (!r[G].empty()) line.notes = r[G];
        // The line is captured by copy and mutated only inside the callback. answers is null when
        // no question was queued, and then the sheet's price stands.
        group_.add(r.number, std::move(policy), [this, line](const Answers* answers) mutable {
            if (answers) {
                const PolicyPrice policy = SalesStatements::priceOf(*answers);
                line.price = policy.price;
                line.discount = policy.discount;
                line.clientDiscount = line.discount;
            }
            sales_.storeLine(tr_, line);
        });
        // The components take their keys from the generator: they go before the next line's
        // key is drawn, as they always did.
        if (line.kit) group_.settle();
    }

    Tdm& dm_;
    LoadLog& log_;
    db::Transaction& tr_;
    const char* type_;
    std::int64_t currency_;
    CommercialStatements common_;
    SalesStatements sales_;
    Lookup clientByName_, clientKey_;
    Lookup clientByKey_, warehouse_, salesperson_;
    LineGroup group_;
    StoredTexts folios_;
    RememberedAnswers<std::int64_t> warehouses_, salespeople_;
    RememberedAnswers<std::optional<Client>> clientsByName_, clientsByKey_;
    RememberedAnswers<bool> ownKeys_;
    RememberedAnswers<std::optional<std::int64_t>> branches_;
    std::optional<double> rate_;
    sheet::Date rateDay_;
    IdBlocks ids_;  // a key per line: one round trip per block of keys
    SalesHeader header_;
    bool open_ = false;
    bool skipping_ = false;  // a rejected document's lines pass silently
};

}  // namespace

SalesListWindow::SalesListWindow(Tdm& dm, UserPort& port)
    : DocumentWindow(documentSettings(DocumentImport::SalesList), dm, port) {}

// The currency flagged as local, else the first one by name, else 0 when there are no currencies.
std::int64_t SalesListWindow::localCurrency() const {
    if (localCurrency_ != 0) return localCurrency_;
    return currencies_.empty() ? 0 : currencies_.front().id;
}

// Currencies are ordered by name; the first row with ES_MONEDA_LOCAL "S" becomes the local
// currency.
void SalesListWindow::readCurrencies() {
    fdTrans.restart();
    db::Statement query(dm_.fdConexion, "select * from monedas\r\norder by nombre");
    query.open(fdTrans);
    currencies_.clear();
    localCurrency_ = 0;
    while (query.fetch()) {
        currencies_.push_back({query.asInt64("MONEDA_ID"), query.asString("NOMBRE")});
        if (localCurrency_ == 0 && query.asString("ES_MONEDA_LOCAL") == "S") localCurrency_ = currencies_.back().id;
    }
}

void SalesListWindow::FormShow() {
    readCurrencies();
    dbMoneda = localCurrency();
    cboTipo = Order;
    edRuta.clear();
}

void SalesListWindow::reset(bool) {
    readCurrencies();
    // Unlike FormShow, which takes the local currency, this takes the first currency by name.
    dbMoneda = currencies_.empty() ? 0 : currencies_.front().id;
    cboTipo = Order;
    edRuta.clear();
}

ImportResult SalesListWindow::btnImportarClick() {
    return runImport([this](DocumentRun& run) { return GeneraVE(run); });
}

bool SalesListWindow::GeneraVE(DocumentRun& run) {
    run.openWorkbook(edRuta);
    run.log().clear();
    // The choice is kept across the reload. If that currency no longer exists, dbMoneda becomes 0
    // and the run stops with an error.
    const std::int64_t chosen = dbMoneda;
    readCurrencies();
    dbMoneda = std::any_of(currencies_.begin(), currencies_.end(), [&](const ListEntry& e) { return e.id == chosen; })
                   ? chosen
                   : 0;
    if (dbMoneda == 0) throw std::runtime_error(missingChoice("Moneda"));
    // Checked before cboTipo indexes kTypeCodes.
    if (cboTipo != Quotation && cboTipo != Order) throw std::runtime_error(missingChoice("Tipo de documento"));

    ListImport import(dm_, run, kTypeCodes[cboTipo], dbMoneda);
    // The three callbacks handle each row, each row with a cell the database cannot hold, and the
    // end of the sheet, which closes the last document.
    run.walk({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"}, false,
             [&](const Row& r) { import.row(r); },
             [&](const Row& r, const std::string& reason) { import.unstorable(r, reason); },
             [&] { import.closeDocument(); });
    // A single commit after the walk covers every document of the run.
    run.commit();
    return true;
}

}  // namespace velmora::documents
