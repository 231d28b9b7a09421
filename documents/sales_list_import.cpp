#include "documents/sales_list_import.h"

#include "documents/commercial.h"
#include "documents/inventory.h"
#include "documents/sales_document.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace velmora::documents {

const std::vector<std::string> SalesListWindow::kTypes{"Cotización", "Pedido"};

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

enum Column { A, B, C, D, E, F, G, H, I, J, K, L, M, N };

constexpr std::size_t kClientNameWidth = 200;  // CLIENTES.NOMBRE
constexpr std::size_t kClientKeyWidth = 20;    // CLAVES_CLIENTES.CLAVE_CLIENTE
constexpr std::size_t kOrderFolioWidth = 9;    // the longest purchase-order folio taken

const char* const kTypeCodes[] = {"C", "P"};

const CommercialStatements::Sql kSql{
    "SELECT * FROM doctos_ve \r\nWHERE folio =:c_Folio and Tipo_docto = :C_Tipo",
    "select c.articulo_id, a.es_juego from claves_articulos c \r\n"
    "inner join articulos a on a.articulo_id = c.articulo_id\r\n"
    "where c.clave_articulo = :c_clave",
    "select a.articulo_id, a.es_juego from articulos a \r\nwhere a.nombre = :c_nombre",
};

const char* const kClientByNameSql =
    "SELECT C.cliente_id, C.cond_pago_id, C.vendedor_id \r\nFROM CLIENTES C \r\nWHERE C.nombre = :C_NOMBRE";
// A key is kept only when it belongs to the client found by name: a document names one client.
const char* const kClientKeySql =
    "SELECT CL.clave_cliente FROM CLAVES_CLIENTES CL \r\n"
    "WHERE CL.clave_cliente  = :C_CLAVE AND CL.cliente_id = :N_CLIENTE_ID";
const char* const kFirstClientKeySql =
    "SELECT FIRST 1 CL.clave_cliente FROM CLAVES_CLIENTES CL \r\nWHERE CL.cliente_id = :N_CLIENTE_ID";
const char* const kClientByKeySql =
    "SELECT C.cliente_id, C.cond_pago_id, C.vendedor_id \r\nFROM CLAVES_CLIENTES CL \r\n"
    "INNER JOIN CLIENTES C ON C.cliente_id = CL.cliente_id \r\nWHERE CL.clave_cliente = :C_CLAVE";
const char* const kWarehouseSql = "SELECT Almacen_id \r\nFROM ALMACENES \r\nWHERE nombre = :C_NOMBRE";
const char* const kSalespersonSql = "SELECT V.vendedor_id FROM VENDEDORES V \r\nWHERE V.nombre = :C_VENDEDOR";

std::optional<std::int64_t> optionalId(const db::Statement& query, const char* column) {
    return query.isNull(column) ? std::nullopt : std::optional<std::int64_t>(query.asInt64(column));
}

struct Client {
    std::int64_t id = 0;
    std::optional<std::int64_t> terms;
    std::optional<std::int64_t> salesperson;
    std::optional<std::string> key;
};

// One run of GeneraVE: its statements, prepared once, and where the walk stands.
class ListImport {
public:
    ListImport(Tdm& dm, DocumentRun& run, const char* type, std::int64_t currency)
        : dm_(dm), log_(run.log()), tr_(run.transaction()), type_(type), currency_(currency),
          common_(dm.fdConexion, kSql), sales_(dm.fdConexion),
          clientByName_(dm.fdConexion, kClientByNameSql, "C_NOMBRE", kClientNameWidth),
          clientKey_(dm.fdConexion, kClientKeySql, "C_CLAVE", kClientKeyWidth),
          firstClientKey_(dm.fdConexion, kFirstClientKeySql),
          clientByKey_(dm.fdConexion, kClientByKeySql, "C_CLAVE", kClientKeyWidth),
          warehouse_(dm.fdConexion, kWarehouseSql, "C_NOMBRE", kCatalogNameWidth),
          salesperson_(dm.fdConexion, kSalespersonSql, "C_VENDEDOR", kCatalogNameWidth) {}

    void row(const Row& r) {
        if (skipping_ && r[A] != "1") return;
        skipping_ = false;
        if (r[A] == "1")
            documentRow(r);
        else if (r[A] == "1.1")
            lineRow(r);
    }

    // A row with a cell the database cannot hold: a document row is rejected with its lines.
    void unstorable(const Row& r, const std::string& reason) {
        if (skipping_ && r[A] != "1") return;
        skipping_ = false;
        if (r[A] == "1") {
            closeDocument();
            reject(r.number, reason);
        } else if (r[A] == "1.1") {
            ignoredLine(r.number, reason);
        }
    }

    void closeDocument() {
        if (!open_) return;
        log_.add("Insertado\t" + header_.folio + "\tPedido insertado.");
        sales_.totals(tr_, header_.id);
        open_ = false;
    }

private:
    void documentRow(const Row& r) {
        closeDocument();
        if (auto reason = invalidDocument(r)) return reject(r.number, reason);
        std::string orderFolio = r[M];
        if (sheet::ContarCaracteres(orderFolio) > kOrderFolioWidth) {
            log_.add("Alerta\tLINEA: " + std::to_string(r.number) +
                     "\tEl folio de orden de compra no es valido y se ignora.");
            orderFolio.clear();
        }
        const std::string folio = sheet::JustificarFolio(r[B]);
        if (common_.folioTaken(tr_, folio, type_)) return reject(r.number, "El folio ya esta registrado");
        const std::int64_t warehouse = warehouse_.id(tr_, r[N], "Almacen_id");
        if (warehouse == 0) return reject(r.number, "Almacén no encontrado");
        const std::optional<Client> client = findClient(r[E], r[D]);
        if (!client) return reject(r.number, "Cliente no encontrado");

        SalesHeader h;
        h.type = type_;
        const db::Date delivery = dbDate(sheet::FechaString(r[L]));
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
        if (std::int64_t seller = salesperson_.id(tr_, r[F], "vendedor_id")) h.salesperson = seller;
        h.warehouseId = warehouse;
        h.currencyId = currency_;
        h.exchangeRate = common_.exchangeRate(tr_, currency_);
        h.branch = common_.branch.of(tr_, warehouse);
        const MainAddress address = sales_.mainAddress(tr_, client->id);
        h.addressId = address.id;
        h.shippingMethod = address.shippingMethod;
        const double discount = numberOf(r[K]);
        h.discount = r[J] == "I" ? ExtraDiscount{"I", 0, discount} : ExtraDiscount{"P", discount, 0};
        h.id = dm_.nextDocumentId(tr_);
        sales_.insertHeader(tr_, h);
        header_ = h;
        open_ = true;
    }

    static const char* invalidDocument(const Row& r) {
        if (r[B].empty() || r[E].empty() || r[N].empty()) return "Campo obligatorio faltante";
        if (!r[H].empty() && !sheet::EsNumero(r[H])) return "El importe no es númerico.";
        if (!r[I].empty() && !sheet::EsNumero(r[I])) return "El impuesto no es númerico.";
        if (r[J] != "I" && r[J] != "P") return "El tipo de descuento no es valido.";
        if (!r[K].empty() && !sheet::EsNumero(r[K])) return "El descuento del documento no es númerico.";
        return nullptr;
    }

    // The client by its name, else by its key; its key is the one given when it is its
    // own, else its first one.
    std::optional<Client> findClient(const std::string& name, const std::string& key) {
        Client client;
        if (clientByName_.find(tr_, name)) {
            readClient(clientByName_, client);
            clientKey_.query().set("N_CLIENTE_ID", client.id);
            if (!key.empty() && clientKey_.find(tr_, key)) {
                clientKey_.close();
                client.key = key;
            } else {
                client.key = firstKey(client.id);
            }
            return client;
        }
        if (key.empty() || !clientByKey_.find(tr_, key)) return std::nullopt;
        readClient(clientByKey_, client);
        client.key = key;
        return client;
    }

    static void readClient(Lookup& lookup, Client& client) {
        const db::Statement& q = lookup.query();
        client.id = q.asInt64("cliente_id");
        client.terms = optionalId(q, "cond_pago_id");
        client.salesperson = optionalId(q, "vendedor_id");
        lookup.close();
    }

    std::optional<std::string> firstKey(std::int64_t clientId) {
        firstClientKey_.set("N_CLIENTE_ID", clientId);
        std::optional<std::string> key;
        if (firstClientKey_.openFirst(tr_)) key = firstClientKey_.asString("clave_cliente");
        firstClientKey_.close();
        return key;
    }

    void reject(int row, const std::string& reason) {
        log_.add("Ignorado\tLINEA: " + std::to_string(row) + "\t" + reason);
        skipping_ = true;
    }

    void ignoredLine(int row, const std::string& reason) {
        log_.add("Ignorado\t" + std::to_string(row) + "\t" + reason);
    }

    void lineRow(const Row& r) {
        if (!open_) return ignoredLine(r.number, "El detalle requiere previamente un encabezado del documento.");
        if (r[E].empty() || r[H].empty()) return ignoredLine(r.number, "Campo obligatorio faltante");
        SalesLine line;
        if (!findArticle(r[E], r[D], line)) return ignoredLine(r.number, "Artículo no encontrado.");
        line.units = numberOf(r[H]);
        if (r[I].empty()) {
            const PolicyPrice policy = sales_.policyPrice(
                tr_, {header_.clientId, line.articleId, header_.date, currentTime(), line.units, header_.branch});
            line.price = policy.price;
            line.discount = policy.discount;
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
        sales_.storeLine(tr_, line);
    }

    bool findArticle(const std::string& name, const std::string& key, SalesLine& line) {
        db::Statement* found = nullptr;
        if (common_.findByName(tr_, name))
            found = &common_.byName();
        else if (!key.empty() && common_.findByKey(tr_, key))
            found = &common_.byKey();
        if (!found) return false;
        line.articleId = found->asInt64("articulo_id");
        line.kit = found->asString("es_juego") == "S";
        found->close();
        return true;
    }

    Tdm& dm_;
    LoadLog& log_;
    db::Transaction& tr_;
    const char* type_;
    std::int64_t currency_;
    CommercialStatements common_;
    SalesStatements sales_;
    Lookup clientByName_, clientKey_;
    db::Statement firstClientKey_;
    Lookup clientByKey_, warehouse_, salesperson_;
    SalesHeader header_;
    bool open_ = false;
    bool skipping_ = false;  // a rejected document's lines pass silently
};

}  // namespace

SalesListWindow::SalesListWindow(Tdm& dm, UserPort& port)
    : DocumentWindow(documentSettings(DocumentImport::SalesList), dm, port) {}

std::int64_t SalesListWindow::localCurrency() const {
    if (localCurrency_ != 0) return localCurrency_;
    return currencies_.empty() ? 0 : currencies_.front().id;
}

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
    const std::int64_t chosen = dbMoneda;
    readCurrencies();
    dbMoneda = std::any_of(currencies_.begin(), currencies_.end(), [&](const ListEntry& e) { return e.id == chosen; })
                   ? chosen
                   : 0;
    if (dbMoneda == 0) throw std::runtime_error(missingChoice("Moneda"));
    if (cboTipo != Quotation && cboTipo != Order) throw std::runtime_error(missingChoice("Tipo de documento"));

    ListImport import(dm_, run, kTypeCodes[cboTipo], dbMoneda);
    run.walk({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"}, false,
             [&](const Row& r) { import.row(r); },
             [&](const Row& r, const std::string& reason) { import.unstorable(r, reason); });
    import.closeDocument();
    run.commit();
    return true;
}

}  // namespace velmora::documents
