/*
 * Imports one quotation or order from a workbook into DOCTOS_VE and DOCTOS_VE_DET. SalesStatements
 * holds the statements every sales document needs: header and line inserts, the GET_DSCTO_ART
 * policy as a ProcedureAnswers, the client's main address, kit components, totals and apply.
 * GeneraVE builds the header from the window and the client's data, inserts it, then walks the
 * rows. Each row becomes a SalesLine that waits in a LineGroup, asking the policy for price and
 * discounts when column D is blank. A kit line settles the group at once, and after the walk the
 * run commits around the totals and apply procedures.
 */
#include "documents/sales_document.h"

#include "documents/inventory.h"

namespace velmora::documents {

namespace {

// DIR_CLI_ID is bound once and fills both DIR_CLI_ID and DIR_CONSIG_ID.
const char* const kHeaderSql =
    "INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, FECHA_VIGENCIA_ENTREGA, FECHA_ORDEN_COMPRA, ORDEN_COMPRA, "
    "SUBTIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, HORA, CLAVE_CLIENTE, CLIENTE_ID, DIR_CLI_ID, DIR_CONSIG_ID, ALMACEN_ID, "
    "LUGAR_EXPEDICION_ID, MONEDA_ID, TIPO_CAMBIO, TIPO_DSCTO, DSCTO_PCTJE, DSCTO_IMPORTE, ESTATUS, APLICADO, "
    "DESCRIPCION, IMPORTE_NETO, FLETES, OTROS_CARGOS, TOTAL_IMPUESTOS, TOTAL_RETENCIONES, TOTAL_ANTICIPOS, "
    "PESO_EMBARQUE, FORMA_EMITIDA, CONTABILIZADO, ACREDITAR_CXC, SISTEMA_ORIGEN, COND_PAGO_ID, FECHA_DSCTO_PPAG, "
    "PCTJE_DSCTO_PPAG, VENDEDOR_ID, PCTJE_COMIS, VIA_EMBARQUE_ID, IMPORTE_COBRO, DESCRIPCION_COBRO, "
    "IMPUESTO_SUSTITUIDO_ID, IMPUESTO_SUSTITUTO_ID, MODALIDAD_FACTURACION, FECHA_HORA_ENVIO, EMAIL_ENVIO, USO_CFDI, "
    "ES_CFD, ENVIADO, CFDI_CERTIFICADO, CFD_ENVIO_ESPECIAL, CARGAR_SUN) "
    "VALUES (:DOCTO_VE_ID, :TIPO_DOCTO, :FECHA_VIGENCIA_ENTREGA, :FECHA_ORDEN_COMPRA, :ORDEN_COMPRA, 'N', "
    ":SUCURSAL_ID, :FOLIO, :FECHA, :HORA, :CLAVE_CLIENTE, :CLIENTE_ID, :DIR_CLI_ID, :DIR_CLI_ID, :ALMACEN_ID, NULL, "
    ":MONEDA_ID, :TIPO_CAMBIO, :TIPO_DSCTO, :DSCTO_PCTJE, :DSCTO_IMPORTE, 'P', 'S', 'Creado en Velmor', 0, 0, 0, 0, "
    "0, 0, 0, 'N', 'N', 'N', 'VE', :COND_PAGO_ID, NULL, 0, :VENDEDOR_ID, 0, :VIA_EMBARQUE_ID, 0, NULL, NULL, NULL, "
    "NULL, NULL, NULL, NULL, 'N', 'N', 'N', 'N', 'S')";

const char* const kLineSql =
    "INSERT INTO DOCTOS_VE_DET (DOCTO_VE_DET_ID, DOCTO_VE_ID, CLAVE_ARTICULO, ARTICULO_ID, UNIDADES, "
    "UNIDADES_COMPROM, UNIDADES_SURT_DEV, UNIDADES_A_SURTIR, PRECIO_UNITARIO, PCTJE_DSCTO, PCTJE_DSCTO_CLI, "
    "PCTJE_DSCTO_VOL, PCTJE_DSCTO_PROMO, DSCTO_ART, PRECIO_TOTAL_NETO, POSICION, ROL, DSCTO_EXTRA, PCTJE_COMIS, NOTAS) "
    "VALUES (:DOCTO_VE_DET_ID, :DOCTO_VE_ID, :CLAVE_ARTICULO, :ARTICULO_ID, :UNIDADES, 0, 0, 0, :PRECIO_UNITARIO, "
    ":PCTJE_DSCTO, :PCTJE_DSCTO_CLI, :PCTJE_DSCTO_VOL, :PCTJE_DSCTO_PROMO, :DSCTO_ART, :PRECIO_TOTAL_NETO, :POSICION, "
    ":ROL, 0, 0, :NOTAS)";

// Six inputs, in the order of policy_'s input columns and of the values question() builds.
const char* const kPolicySql =
    "EXECUTE PROCEDURE GET_DSCTO_ART(:V_CLIENTE_ID, :V_ARTICULO_ID, :V_FECHA_VENTA, :V_HORA_VENTA, :V_UNIDADES, "
    ":V_SUCURSAL_ID)";

// Read with openFirst, so when a client has several main addresses only the first row counts.
const char* const kMainAddressSql =
    "SELECT DR.dir_cli_id, DR.via_embarque_id FROM dirs_clientes DR \r\n"
    "WHERE DR.cliente_id = :N_CLIENTE_ID AND DR.es_dir_ppal = 'S' ";

// NULL becomes std::nullopt, so the column is bound with no value rather than 0.
std::optional<std::int64_t> optionalId(const db::Statement& query, const char* column) {
    return query.isNull(column) ? std::nullopt : std::optional<std::int64_t>(query.asInt64(column));
}

}  // namespace

// Worked through: 3 units at 200 with a 10 percent discount give 3 * 200 * 10 / 100 = 60.
double lineDiscountAmount(const SalesLine& line) { return line.units * line.price * line.discount / 100; }

// Three outputs are marked unwanted and are left out of each Answers, so a line's answers are
// PRECIO_UNITARIO, DESCUENTO, DESCUENTO_CLI, DESCUENTO_VOL and DESCUENTO_PROMO, in that order. The
// outputs must keep the procedure's own order, because blocks take them with RETURNING_VALUES by
// position.
SalesStatements::SalesStatements(db::Attachment& c)
    : header_(c, kHeaderSql), line_(c, kLineSql),
      policy_(c, {kPolicySql,
                  {{"V_CLIENTE_ID", "INTEGER"},
                   {"V_ARTICULO_ID", "INTEGER"},
                   {"V_FECHA_VENTA", "DATE"},
                   {"V_HORA_VENTA", "TIME"},
                   {"V_UNIDADES", "DOUBLE PRECISION"},
                   {"V_SUCURSAL_ID", "INTEGER"}},
                  {{"PRECIO_UNITARIO", "NUMERIC(18,6)"},
                   {"NOMBRE_PRECIO", "VARCHAR(50) CHARACTER SET ISO8859_1", false},
                   {"DESCUENTO", "NUMERIC(18,6)"},
                   {"FUE_TOPADO", "CHAR(1) CHARACTER SET ISO8859_1", false},
                   {"DESCUENTO_CLI", "NUMERIC(18,6)"},
                   {"DESCUENTO_VOL", "NUMERIC(18,6)"},
                   {"DESCUENTO_PROMO", "NUMERIC(18,6)"},
                   {"DSCTO_VOL_APL", "NUMERIC(18,6)", false}}}),
      address_(c, kMainAddressSql),
      components_(c, "ALTA_COMPONENTES_VE", "V_DOCTO_VE_DET_ID"),
      totals_(c, "CALC_TOTALES_DOCTO_VE", "V_DOCTO_VE_ID"), apply_(c, "APLICA_DOCTO_VE", "V_DOCTO_VE_ID") {}

// With wait the insert is queued and leaves when the attachment flushes its queue; without it, it
// runs at once.
void SalesStatements::insertHeader(db::Transaction& tr, const SalesHeader& h, bool wait) {
    header_.set("DOCTO_VE_ID", h.id)
        .set("TIPO_DOCTO", h.type)
        .set("FECHA_VIGENCIA_ENTREGA", h.validity)
        .set("FECHA_ORDEN_COMPRA", h.orderDate)
        .set("ORDEN_COMPRA", h.orderFolio)
        .set("SUCURSAL_ID", h.branch)
        .set("FOLIO", h.folio)
        .set("FECHA", h.date)
        .set("HORA", h.time)
        .set("CLAVE_CLIENTE", h.clientKey)
        .set("CLIENTE_ID", h.clientId)
        .set("DIR_CLI_ID", h.addressId)
        .set("ALMACEN_ID", h.warehouseId)
        .set("MONEDA_ID", h.currencyId)
        .set("TIPO_CAMBIO", h.exchangeRate)
        .set("TIPO_DSCTO", h.discount.kind)
        .set("DSCTO_PCTJE", h.discount.percentage)
        .set("DSCTO_IMPORTE", h.discount.amount)
        .set("COND_PAGO_ID", h.terms)
        .set("VENDEDOR_ID", h.salesperson)
        .set("VIA_EMBARQUE_ID", h.shippingMethod);
    wait ? header_.queue(tr) : header_.execute(tr);
}

// The net total subtracts the discount amount: 3 units at 200 with 10 percent give 600 - 60 = 540.
// A kit line also runs ALTA_COMPONENTES_VE with its own line id.
void SalesStatements::storeLine(db::Transaction& tr, const SalesLine& l) {
    const double discount = lineDiscountAmount(l);
    line_.set("DOCTO_VE_DET_ID", l.id)
        .set("DOCTO_VE_ID", l.documentId)
        .set("CLAVE_ARTICULO", l.key)
        .set("ARTICULO_ID", l.articleId)
        .set("UNIDADES", l.units)
        .set("PRECIO_UNITARIO", l.price)
        .set("PCTJE_DSCTO", l.discount)
        .set("PCTJE_DSCTO_CLI", l.clientDiscount)
        .set("PCTJE_DSCTO_VOL", l.volumeDiscount)
        .set("PCTJE_DSCTO_PROMO", l.promotionDiscount)
        .set("DSCTO_ART", discount)
        .set("PRECIO_TOTAL_NETO", l.units * l.price - discount)
        .set("POSICION", l.position)
        .set("ROL", l.kit ? "J" : "N")
        .set("NOTAS", l.notes);
    line_.queue(tr);
    if (l.kit) components_.run(tr, l.id);
}

// A branch without value becomes std::monostate, which bindValue turns into a NULL V_SUCURSAL_ID.
Question SalesStatements::question(const PolicyQuestion& q) {
    return {q.clientId, q.articleId, q.date, q.time, q.units,
            q.branch ? QuestionValue(*q.branch) : QuestionValue(std::monostate())};
}

// A NULL answer reads as 0, as the procedure's own result columns read.
PolicyPrice SalesStatements::priceOf(const Answers& a) {
    // The indexes follow the wanted outputs, and the procedure's unwanted columns are never read.
    return {a[0].value_or(0), a[1].value_or(0), a[2].value_or(0), a[3].value_or(0), a[4].value_or(0)};
}

// When the client has no main address, the returned address keeps its default members.
MainAddress SalesStatements::mainAddress(db::Transaction& tr, std::int64_t clientId) {
    address_.set("N_CLIENTE_ID", clientId);
    MainAddress address;
    if (address_.openFirst(tr)) {
        address.id = address_.asInt64("dir_cli_id");
        address.shippingMethod = optionalId(address_, "via_embarque_id");
    }
    address_.close();
    return address;
}

const std::vector<std::string> kSalesLabels{
    "Archivo de importación:",
    "|Clave|Artículo|Cantidad|Precio|Dscto 1|Dscto 2|Dscto 3|",
    "*Si precio esta en blanco o en cero, se calculo contra politicas de descuento.",
};

namespace {

// Cells in walk's order: A key, B article, C quantity, D price, E to G the client, promotion and
// volume discounts.
enum Column { A, B, C, D, E, F, G };

const CommercialStatements::Sql kSql{
    "SELECT * FROM doctos_ve \r\nWHERE folio = :c_Folio and Tipo_docto = :C_Tipo",
    "select c.articulo_id from claves_articulos c \r\nwhere c.clave_articulo = :c_clave",
    "select a.articulo_id from articulos a \r\nwhere a.nombre = :c_nombre",
};

// Indexed by cboTipo, so it follows the enum: Quotation first, then Order.
const char* const kTypeCodes[] = {"C", "P"};

void ignored(LoadLog& log, int row, const char* reason) {
    log.add("IGNORAR\tLINEA: " + std::to_string(row) + "\t" + reason);
}

}  // namespace

// The window's own statements of one run, beside the ones every sales document has.
struct SalesWindow::RunStatements {
    // common and sales share one attachment; clientKey and clientData are used only while the
    // header is built.
    explicit RunStatements(db::Attachment& c)
        : common(c, kSql), sales(c),
          clientKey(c, "SELECT FIRST 1 CL.clave_cliente  as clv FROM CLAVES_CLIENTES CL \r\n"
                       "WHERE CL.cliente_id  = :V_cliente_id"),
          clientData(c, "SELECT cl.cond_pago_id, CL.VENDEDOR_ID  FROM CLIENTES CL \r\n"
                        "WHERE CL.cliente_id = :V_cliente_id") {}

    CommercialStatements common;
    SalesStatements sales;
    db::Statement clientKey, clientData;
};

SalesWindow::SalesWindow(Tdm& dm, UserPort& port)
    : CommercialWindow(documentSettings(DocumentImport::Sales), dm, port,
                       {"SELECT C.cliente_id, C.nombre  FROM CLIENTES C\r\nWHERE C.estatus ='A'\r\nORDER BY C.NOMBRE",
                        "CLIENTE_ID", "select ALMACEN_ID, NOMBRE from ALMACENES\r\norder by nombre",
                        "Seleccione un cliente.", {"Cotización", "Pedido"}}) {}

// Unlike the purchase window, the first client and the first warehouse are chosen each time the
// form is shown.
void SalesWindow::FormShow() {
    readLists();
    dbParty = parties().empty() ? 0 : parties().front().id;
    dbAlmacenes = warehouses().empty() ? 0 : warehouses().front().id;
    dbMoneda = defaultCurrency();
    mLog.clear();
    dFecha = sheet::Today();
    dFechaEntrega = sheet::Today();
    cboTipo = Order;
    edDscto = "0";
    edRuta.clear();
    edFolio.clear();
    edFolioOC.clear();
}

void SalesWindow::reset(bool) { FormShow(); }

// Each change clears the purchase order folio and resets the date; the folio is editable only for
// Order, the only type lastCheck requires it for.
void SalesWindow::cboTipoChange(int index) {
    cboTipo = index;
    dFechaEntrega = sheet::Today();
    edFolioOC.clear();
    edFolioOCEnabled = index != Quotation;
}

std::optional<std::string> SalesWindow::lastCheck() const {
    if (cboTipo == Order && edFolioOC.empty()) return "Escriba un folio de orden de compra";
    return std::nullopt;
}

ImportResult SalesWindow::btnImportarClick() {
    if (!InfoValida()) return ImportResult::Stopped;
    return runImport([this](DocumentRun& run) { return GeneraVE(run); });
}

// The header goes in before any line, and its log line is written to run.log() directly, so it is
// kept whatever a later row does. Lines wait in the group, and the walk's last callback settles
// them before the first commit.
bool SalesWindow::GeneraVE(DocumentRun& run) {
    run.openWorkbook(edRuta);
    run.log().clear();
    const std::string folio = documentFolio();
    readLists();
    db::Transaction& tr = run.transaction();
    RunStatements q(dm_.fdConexion);

    const char* type = kTypeCodes[cboTipo];
    if (q.common.folioTaken(tr, folio, type)) {
        run.stop("El folio ya existe.", "Quorva", Icon::Information);
        return false;
    }
    IdBlocks ids(dm_);  // a key per line: one round trip per block of keys
    const SalesHeader document = header(q, tr, folio, type);
    q.sales.insertHeader(tr, document);
    LoadLog& log = run.log();
    log.add("INSERTADO\tLINEA: 0\tENCABEZADO");
    // The group's questions go to GET_DSCTO_ART through the policy's ProcedureAnswers.
    LineGroup group(log, tr, &q.sales.policies());
    run.walk(
        {"A", "B", "C", "D", "E", "F", "G"}, false,
        [&](const Row& r) { group.row(r.number, [&] { row(q, tr, document, r, group); }); },
        group.unstorableRows(), [&] { group.settle(); });

    // Lines are committed before the totals procedure reads them, and the totals before the
    // document is applied.
    run.commit();
    q.sales.totals(tr, document.id);
    run.commit();
    q.sales.apply(tr, document.id);
    run.commit();
    return true;
}

// dFechaEntrega serves as the validity date for a quotation and as the order date for an order,
// where the purchase order folio goes with it. Client key, terms and salesperson stay empty when
// their rows are missing or NULL.
SalesHeader SalesWindow::header(RunStatements& q, db::Transaction& tr, const std::string& folio, const char* type) {
    SalesHeader h;
    h.id = dm_.nextDocumentId(tr);
    h.type = type;
    if (cboTipo == Quotation) {
        h.validity = dbDate(dFechaEntrega);
    } else {
        h.orderDate = dbDate(dFechaEntrega);
        h.orderFolio = edFolioOC;
    }
    h.exchangeRate = q.common.exchangeRate(tr, dbMoneda);
    q.clientKey.set("V_cliente_id", dbParty);
    h.clientKey = q.clientKey.openFirst(tr) ? q.clientKey.asString("clv") : std::string();
    q.clientKey.close();
    q.clientData.set("V_cliente_id", dbParty);
    if (q.clientData.openFirst(tr)) {
        h.terms = optionalId(q.clientData, "cond_pago_id");
        h.salesperson = optionalId(q.clientData, "VENDEDOR_ID");
    }
    q.clientData.close();
    h.branch = q.common.branch.of(tr, dbAlmacenes);
    const MainAddress address = q.sales.mainAddress(tr, dbParty);
    h.addressId = address.id;
    h.shippingMethod = address.shippingMethod;
    h.folio = folio;
    h.date = dbDate(dFecha);
    h.time = currentTime();
    h.clientId = dbParty;
    h.warehouseId = dbAlmacenes;
    h.currencyId = dbMoneda;
    h.discount = extraDiscount();
    return h;
}

// Rows are checked in turn: blank article, blank quantity, unknown article, each logged and
// skipped. A row with no price asks the policy with the run's date, the current time and the row's
// units. A row with a price takes its discounts from E to G.
void SalesWindow::row(RunStatements& q, db::Transaction& tr, const SalesHeader& header, const Row& r,
                      LineGroup& group) {
    LoadLog& log = group.log();
    if (r[B].empty()) return ignored(log, r.number, "ARTICULO EN BLANCO");
    if (r[C].empty()) return ignored(log, r.number, "CANTIDAD EN BLANCO");
    const std::int64_t article = q.common.storedArticle(tr, r[A], r[B]);
    if (article == 0) return ignored(log, r.number, "ARTICULO NO REGISTRADO");
    SalesLine line;
    line.kit = q.common.kit(tr, article);
    line.units = numberOf(r[C]);
    std::optional<Question> policy;
    if (r[D].empty()) {
        // Without a price the policies give price and discounts; E to G are not read.
        policy = SalesStatements::question({dbParty, article, header.date, currentTime(), line.units, header.branch});
    } else {
        line.price = numberOf(r[D]);
        line.clientDiscount = discountOf(r[E]);
        line.promotionDiscount = discountOf(r[F]);
        line.volumeDiscount = discountOf(r[G]);
        line.discount = combinedDiscount(line.clientDiscount, line.promotionDiscount, line.volumeDiscount);
    }
    // Drawn before the line waits, so ids follow row order even when the group stores later.
    line.id = dm_.nextDocumentId(tr);
    line.documentId = header.id;
    if (!r[A].empty()) line.key = r[A];
    line.articleId = article;
    line.position = r.number;
    // line is copied, so each callback fills and stores its own line with the policy's price and
    // discounts.
    group.add(r.number, std::move(policy), [&q, &tr, line](const Answers* answers) mutable {
        if (answers) {
            const PolicyPrice price = SalesStatements::priceOf(*answers);
            line.price = price.price;
            line.discount = price.discount;
            line.clientDiscount = price.clientDiscount;
            line.volumeDiscount = price.volumeDiscount;
            line.promotionDiscount = price.promotionDiscount;
        }
        q.sales.storeLine(tr, line);
    });
    // Written when the line is added; the group holds it and releases it only once that row is
    // stored, or drops it when an earlier row fails.
    log.add("INSERTADO DETALLE\tLINEA: " + std::to_string(r.number) + "\t" + r[B]);
    // The components take their keys from the generator: they go before the next line's key
    // is drawn, as they always did.
    if (line.kit) group.settle();
}

}  // namespace velmora::documents
