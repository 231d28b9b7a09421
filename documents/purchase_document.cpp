#include "documents/purchase_document.h"

#include "documents/inventory.h"

namespace velmora::documents {

const std::vector<std::string> kPurchaseLabels{
    "Archivo de importación:",
    "|Clave|Artículo|Cantidad|Costo|Dscto 1|Dscto 2|Dscto 3|",
    "*Si costo esta en blanco o en cero, se toma el ultímo costo, en caso de no existir ultimo costo se toma como "
    "0.01",
};

namespace {

enum Column { A, B, C, D, E, F, G };

const char* const kTypeCodes[] = {"O", "R", "C"};

const CommercialStatements::Sql kSql{
    "SELECT * FROM doctos_cm \r\nWHERE folio =:c_Folio and Tipo_docto = :C_Tipo",
    "select c.articulo_id from claves_articulos c \r\nwhere c.clave_articulo = :c_clave",
    "select a.articulo_id, a.ES_JUEGO, a.ES_ALMACENABLE \r\nfrom articulos a \r\nwhere a.nombre = :c_nombre",
};

const char* const kHeaderSql =
    "INSERT INTO DOCTOS_CM (DOCTO_CM_ID, TIPO_DOCTO, FOLIO_PROV, SUBTIPO_DOCTO, FOLIO, FECHA, CLAVE_PROV, "
    "PROVEEDOR_ID, FACTURA_DEV, CONSIG_CM_ID, PEDIMENTO_ID, ALMACEN_ID, TIPO_CAMBIO, MONEDA_ID, TIPO_DSCTO, "
    "DSCTO_PCTJE, DSCTO_IMPORTE, ESTATUS, APLICADO, FECHA_ENTREGA, DESCRIPCION, IMPORTE_NETO, FLETES, OTROS_CARGOS, "
    "TOTAL_IMPUESTOS, TOTAL_RETENCIONES, GASTOS_ADUANALES, OTROS_GASTOS, FORMA_EMITIDA, CONTABILIZADO, ACREDITAR_CXP, "
    "SISTEMA_ORIGEN, FECHA_DSCTO_PPAG, PCTJE_DSCTO_PPAG, VIA_EMBARQUE_ID, CARGAR_SUN, ENVIADO, FECHA_HORA_ENVIO, "
    "EMAIL_ENVIO, TIENE_CFD, SUCURSAL_ID, COND_PAGO_ID) "
    "VALUES (:DOCTO_CM_ID, :TIPO_DOCTO, :FOLIO_PROV, 'N', :FOLIO, :FECHA, :CLAVE_PROV, :PROVEEDOR_ID, NULL, NULL, "
    "NULL, :ALMACEN_ID, :TIPO_CAMBIO, :MONEDA_ID, :TIPO_DSCTO, :DSCTO_PCTJE, :DSCTO_IMPORTE, 'N', 'S', "
    ":FECHA_ENTREGA, 'Alta con Velmora', 0, 0, 0, 0, 0, 0, 0, 'N', 'N', 'N', 'CM', NULL, 0, NULL, 'S', 'N', NULL, "
    "NULL, 'N', :SUCURSAL_ID, :COND_PAGO_ID)";

const char* const kDueDateSql =
    "INSERT INTO VENCIMIENTOS_CARGOS_CM \r\n(DOCTO_CM_ID, FECHA_VENCIMIENTO, PCTJE_VEN) \r\n"
    "VALUES (:DOCTO_CM_ID, :FECHA_VENCIMIENTO, 100);";

const char* const kLineSql =
    "INSERT INTO DOCTOS_CM_DET (DOCTO_CM_DET_ID, DOCTO_CM_ID, CLAVE_ARTICULO, ARTICULO_ID, UNIDADES, "
    "UNIDADES_REC_DEV, UNIDADES_A_REC, UMED, CONTENIDO_UMED, PRECIO_UNITARIO, PCTJE_DSCTO, PCTJE_DSCTO_PRO, "
    "PCTJE_DSCTO_PROMO, PCTJE_DSCTO_VOL, DSCTO_ART, DSCTO_EXTRA, PRECIO_TOTAL_NETO, POSICION, PCTJE_ARANCEL) "
    "VALUES (:DOCTO_CM_DET_ID, :DOCTO_CM_ID, :CLAVE_ARTICULO, :ARTICULO_ID, :UNIDADES, 0, 0, :UMED, "
    ":CONTENIDO_UMED, :PRECIO_UNITARIO, :PCTJE_DSCTO, :PCTJE_DSCTO_PRO, :PCTJE_DSCTO_PROMO, :PCTJE_DSCTO_VOL, 0, 0, "
    ":PRECIO_TOTAL_NETO, :POSICION, 0)";

std::optional<std::string> optionalText(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

// The statements of one run of the window, prepared once.
struct PurchaseWindow::PurchaseStatements {
    explicit PurchaseStatements(db::Attachment& c)
        : common(c, kSql),
          supplierKey(c, "SELECT FIRST 1 CP.clave_prov as clv FROM claves_proveedores CP \r\n"
                         "WHERE CP.proveedor_id =:V_PROVEEDOR_ID"),
          supplierTerms(c, "SELECT P.cond_pago_id FROM PROVEEDORES P \r\nWHERE P.proveedor_id =:V_PROVEEDOR_ID"),
          header(c, kHeaderSql), dueDate(c, kDueDateSql), kitFlags(c, "select a.ES_JUEGO, a.ES_ALMACENABLE from "
                                                                       "articulos a \r\nwhere a.articulo_id = "
                                                                       ":n_articulo_id"),
          lastCost(c, "select uc.costo_ultima_compra \r\nfrom GET_ULTCOM_ART(:articulo_id) uc"),
          purchaseUnit(c, "SELECT * FROM ARTICULOS WHERE ARTICULO_ID = :ARTICULO_ID"), line(c, kLineSql),
          totals(c, "CALC_TOTALES_DOCTO_CM", "V_DOCTO_CM_ID"), apply(c, "APLICA_DOCTO_CM", "V_DOCTO_CM_ID") {}

    CommercialStatements common;
    db::Statement supplierKey, supplierTerms, header, dueDate, kitFlags, lastCost, purchaseUnit, line;
    DocumentTotals totals;
    Procedure apply;
};

namespace {

using PurchaseStatements = PurchaseWindow::PurchaseStatements;

bool unstorableKit(const db::Statement& flags) {
    return flags.asString("ES_JUEGO") == "S" && flags.asString("ES_ALMACENABLE") == "N";
}

void ignored(LoadLog& log, int row, const char* reason) {
    log.add("IGNORADO\tLINEA:" + std::to_string(row) + "\t" + reason);
}

// The article of a row, or 0 after its IGNORADO line.
std::int64_t rowArticle(PurchaseStatements& q, db::Transaction& tr, const Row& r, LoadLog& log) {
    bool byName = false;
    const std::int64_t id = q.common.article(tr, r[A], r[B], byName);
    if (id == 0) {
        ignored(log, r.number, "ARTICULO NO REGISTRADO");
        return 0;
    }
    bool kit = false;
    if (byName) {
        kit = unstorableKit(q.common.byName());
        q.common.closeByName();
    } else {
        q.kitFlags.set("n_articulo_id", id);
        if (q.kitFlags.openFirst(tr)) kit = unstorableKit(q.kitFlags);
        q.kitFlags.close();
    }
    if (!kit) return id;
    ignored(log, r.number, "ARTICULO TIPO JUEGO NO ALMACENABLE");
    return 0;
}

// D when given and not zero, else the article's last purchase cost (0 when there is none).
double rowCost(PurchaseStatements& q, db::Transaction& tr, const std::string& cell, std::int64_t article) {
    if (!cell.empty())
        if (const double cost = numberOf(cell); cost != 0) return cost;
    q.lastCost.set("articulo_id", article);
    double cost = 0;
    if (q.lastCost.openFirst(tr) && !q.lastCost.isNull("costo_ultima_compra"))
        cost = q.lastCost.asDouble("costo_ultima_compra");
    q.lastCost.close();
    return cost;
}

void insertLine(PurchaseStatements& q, db::Transaction& tr, Tdm& dm, std::int64_t documentId, const Row& r,
                std::int64_t article, double cost) {
    const double units = numberOf(r[C]);
    const double first = discountOf(r[E]), second = discountOf(r[F]), third = discountOf(r[G]);
    q.purchaseUnit.set("ARTICULO_ID", article);
    std::optional<std::string> unit;
    std::optional<double> content;
    if (q.purchaseUnit.openFirst(tr)) {
        if (!q.purchaseUnit.isNull("UNIDAD_COMPRA")) unit = q.purchaseUnit.asString("UNIDAD_COMPRA");
        if (!q.purchaseUnit.isNull("CONTENIDO_UNIDAD_COMPRA"))
            content = q.purchaseUnit.asDouble("CONTENIDO_UNIDAD_COMPRA");
    }
    q.purchaseUnit.close();
    q.line.set("DOCTO_CM_DET_ID", dm.nextDocumentId(tr))
        .set("DOCTO_CM_ID", documentId)
        .set("CLAVE_ARTICULO", optionalText(r[A]))
        .set("ARTICULO_ID", article)
        .set("UNIDADES", units)
        .set("UMED", unit)
        .set("CONTENIDO_UMED", content)
        .set("PRECIO_UNITARIO", cost)
        .set("PCTJE_DSCTO", combinedDiscount(first, second, third))
        .set("PCTJE_DSCTO_PRO", first)
        .set("PCTJE_DSCTO_PROMO", second)
        .set("PCTJE_DSCTO_VOL", third)
        .set("PRECIO_TOTAL_NETO", cost * units)
        .set("POSICION", r.number);
    q.line.execute(tr);
}

}  // namespace

PurchaseWindow::PurchaseWindow(Tdm& dm, UserPort& port)
    : CommercialWindow(documentSettings(DocumentImport::Purchase), dm, port,
                       {"select proveedor_id, nombre from proveedores \r\nwhere estatus='N'\r\norder by nombre",
                        "PROVEEDOR_ID", "select * from ALMACENES\r\norder by nombre", "Seleccione un proveedor.",
                        {"Orden de compra", "Recepcion de mercacia", "Compra"}}) {}

void PurchaseWindow::FormShow() {
    readLists();
    dbMoneda = defaultCurrency();
    dFecha = sheet::Today();
    dFechaEntrega = sheet::Today();
    edRuta.clear();
    edFolio.clear();
    edFolioRemFac.clear();
    edDscto = "0";
    cboTipo = Order;
    mLog.clear();
}

void PurchaseWindow::reset(bool) { FormShow(); }

void PurchaseWindow::cboTipoChange(int index) {
    cboTipo = index;
    if (index == Order) {
        dFechaEntregaEnabled = true;
        dFechaEntrega = sheet::Today();
    }
    edFolioRemFacEnabled = index != Order;
}

std::optional<std::string> PurchaseWindow::lastCheck() const {
    if ((cboTipo == Receipt || cboTipo == Purchase) && edFolioRemFac.empty())
        return "Escriba un folio de Remisión/Factura.";
    return std::nullopt;
}

ImportResult PurchaseWindow::btnImportarClick() {
    if (!InfoValida()) return ImportResult::Stopped;
    return runImport([this](DocumentRun& run) { return GeneraOC(run); });
}

bool PurchaseWindow::GeneraOC(DocumentRun& run) {
    run.openWorkbook(edRuta);
    run.log().clear();
    const std::string folio = documentFolio();
    readLists();
    db::Transaction& tr = run.transaction();
    PurchaseStatements q(dm_.fdConexion);

    const char* type = kTypeCodes[cboTipo];
    if (q.common.folioTaken(tr, folio, type)) {
        run.stop("El folio ya existe.", "Quorva", Icon::Information);
        return false;
    }
    const std::int64_t documentId = insertHeader(q, tr, folio, type);
    q.dueDate.set("DOCTO_CM_ID", documentId).set("FECHA_VENCIMIENTO", dbDate(dFecha)).execute(tr);

    LoadLog& log = run.log();
    run.walk({"A", "B", "C", "D", "E", "F", "G"}, false, [&](const Row& r) {
        if (r[B].empty()) return ignored(log, r.number, "ARTICULO EN BLANCO");
        if (r[C].empty()) return ignored(log, r.number, "CANTIDAD EN BLANCO");
        const std::int64_t article = rowArticle(q, tr, r, log);
        if (article == 0) return;
        insertLine(q, tr, dm_, documentId, r, article, rowCost(q, tr, r[D], article));
    });

    run.commit();
    q.totals.run(tr, documentId);
    run.commit();
    q.apply.run(tr, documentId);
    run.commit();
    return true;
}

// Step 5 and the header: the window's choices and the supplier's data.
std::int64_t PurchaseWindow::insertHeader(PurchaseStatements& q, db::Transaction& tr, const std::string& folio,
                                          const char* type) {
    const double rate = q.common.exchangeRate(tr, dbMoneda);
    q.supplierKey.set("V_PROVEEDOR_ID", dbParty);
    std::string supplierKey;
    if (q.supplierKey.openFirst(tr)) supplierKey = q.supplierKey.asString("clv");
    q.supplierKey.close();
    q.supplierTerms.set("V_PROVEEDOR_ID", dbParty);
    std::optional<std::int64_t> terms;
    if (q.supplierTerms.openFirst(tr) && !q.supplierTerms.isNull("cond_pago_id"))
        terms = q.supplierTerms.asInt64("cond_pago_id");
    q.supplierTerms.close();
    const std::optional<std::int64_t> branch = q.common.branch.of(tr, dbAlmacenes);

    const ExtraDiscount extra = extraDiscount();
    const std::int64_t documentId = dm_.nextDocumentId(tr);
    q.header.set("DOCTO_CM_ID", documentId)
        .set("TIPO_DOCTO", type)
        .set("FOLIO_PROV", cboTipo == Order ? std::string("NULL") : edFolioRemFac)
        .set("FOLIO", folio)
        .set("FECHA", dbDate(dFecha))
        .set("CLAVE_PROV", supplierKey)
        .set("PROVEEDOR_ID", dbParty)
        .set("ALMACEN_ID", dbAlmacenes)
        .set("TIPO_CAMBIO", rate)
        .set("MONEDA_ID", dbMoneda)
        .set("TIPO_DSCTO", extra.kind)
        .set("DSCTO_PCTJE", extra.percentage)
        .set("DSCTO_IMPORTE", extra.amount)
        .set("FECHA_ENTREGA", dbDate(dFechaEntrega))
        .set("SUCURSAL_ID", branch)
        .set("COND_PAGO_ID", terms);
    q.header.execute(tr);
    return documentId;
}

}  // namespace velmora::documents
