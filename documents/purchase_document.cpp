/*
 * Imports one purchase order, goods receipt or purchase from a workbook. GeneraOC checks the
 * folio, inserts the header and its due date at once, then walks columns A to G. Each valid row
 * becomes a PurchaseLine whose insert waits in a LineGroup, which asks GET_ULTCOM_ART for a cost
 * only when column D gives none. PurchaseStatements holds every statement of one run and the
 * purchase units, read on the first line. After the walk the run commits, then runs the totals and
 * apply procedures with a commit after each.
 */
#include "documents/purchase_document.h"

#include "documents/inventory.h"
#include "documents/line_groups.h"

#include <set>
#include <unordered_map>

namespace velmora::documents {

const std::vector<std::string> kPurchaseLabels{
    "Archivo de importación:",
    "|Clave|Artículo|Cantidad|Costo|Dscto 1|Dscto 2|Dscto 3|",
    "*Si costo esta en blanco o en cero, se toma el ultímo costo, en caso de no existir ultimo costo se toma como "
    "0.01",
};

namespace {

// Indexes a row's cells in the order passed to run.walk: A key, B article, C quantity, D cost, E
// to G the three discounts.
enum Column { A, B, C, D, E, F, G };

// Indexed by cboTipo, so its order must follow the Type enum (Order, Receipt, Purchase); the
// chosen code goes to TIPO_DOCTO and to the folio check.
const char* const kTypeCodes[] = {"O", "R", "C"};

// The folio lookup, the article by its key and the article by its name, with its kit and storable
// flags, for CommercialStatements.
const CommercialStatements::Sql kSql{
    "SELECT * FROM doctos_cm \r\nWHERE folio =:c_Folio and Tipo_docto = :C_Tipo",
    "select c.articulo_id from claves_articulos c \r\nwhere c.clave_articulo = :c_clave",
    "select a.articulo_id, a.ES_JUEGO, a.ES_ALMACENABLE \r\nfrom articulos a \r\nwhere a.nombre = :c_nombre",
};

// Only the named parameters are bound by insertHeader; every other column is fixed in the text.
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

// One due-date row per document, with PCTJE_VEN fixed at 100 in the text.
const char* const kDueDateSql =
    "INSERT INTO VENCIMIENTOS_CARGOS_CM \r\n(DOCTO_CM_ID, FECHA_VENCIMIENTO, PCTJE_VEN) \r\n"
    "VALUES (:DOCTO_CM_ID, :FECHA_VENCIMIENTO, 100);";

// Queued by insertLine rather than executed, so the group sends the inserts together when it
// settles.
const char* const kLineSql =
    "INSERT INTO DOCTOS_CM_DET (DOCTO_CM_DET_ID, DOCTO_CM_ID, CLAVE_ARTICULO, ARTICULO_ID, UNIDADES, "
    "UNIDADES_REC_DEV, UNIDADES_A_REC, UMED, CONTENIDO_UMED, PRECIO_UNITARIO, PCTJE_DSCTO, PCTJE_DSCTO_PRO, "
    "PCTJE_DSCTO_PROMO, PCTJE_DSCTO_VOL, DSCTO_ART, DSCTO_EXTRA, PRECIO_TOTAL_NETO, POSICION, PCTJE_ARANCEL) "
    "VALUES (:DOCTO_CM_DET_ID, :DOCTO_CM_ID, :CLAVE_ARTICULO, :ARTICULO_ID, :UNIDADES, 0, 0, :UMED, "
    ":CONTENIDO_UMED, :PRECIO_UNITARIO, :PCTJE_DSCTO, :PCTJE_DSCTO_PRO, :PCTJE_DSCTO_PROMO, :PCTJE_DSCTO_VOL, 0, 0, "
    ":PRECIO_TOTAL_NETO, :POSICION, 0)";

// An empty cell gives std::nullopt instead of an empty string.
std::optional<std::string> optionalText(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

// The statements of one run of the window, prepared once.
struct PurchaseWindow::PurchaseStatements {
    // Every statement of the run is prepared once on the same attachment. lastCost is given a
    // SELECT, so many() builds FOR SELECT blocks with one INTEGER input and one NUMERIC(18,6)
    // output per line.
    explicit PurchaseStatements(db::Attachment& c)
        : common(c, kSql),
          supplierKey(c, "SELECT FIRST 1 CP.clave_prov as clv FROM claves_proveedores CP \r\n"
                         "WHERE CP.proveedor_id =:V_PROVEEDOR_ID"),
          supplierTerms(c, "SELECT P.cond_pago_id FROM PROVEEDORES P \r\nWHERE P.proveedor_id =:V_PROVEEDOR_ID"),
          header(c, kHeaderSql), dueDate(c, kDueDateSql),
          lastCost(c, {"select uc.costo_ultima_compra \r\nfrom GET_ULTCOM_ART(:articulo_id) uc",
                       {{"articulo_id", "INTEGER"}},
                       {{"costo_ultima_compra", "NUMERIC(18,6)"}}}),
          line(c, kLineSql), totals(c, "CALC_TOTALES_DOCTO_CM", "V_DOCTO_CM_ID"),
          apply(c, "APLICA_DOCTO_CM", "V_DOCTO_CM_ID"), connection(c) {}

    // Either member stays empty when its column is NULL or the article is absent from ARTICULOS.
    struct PurchaseUnit {
        std::optional<std::string> unit;
        std::optional<double> content;
    };
    // The purchase unit of every article, read once when the first line asks: a question
    // per line would be a round trip per line over a network.
    const PurchaseUnit& purchaseUnit(db::Transaction& tr, std::int64_t article) {
        // unitsRead is set only after the whole table is fetched, so a fetch that throws leaves it
        // false and the next call reads the table again, overwriting any entries already filled.
        if (!unitsRead) {
            db::Statement all(connection,
                              "SELECT ARTICULO_ID, UNIDAD_COMPRA, CONTENIDO_UNIDAD_COMPRA FROM ARTICULOS");
            for (all.open(tr); all.fetch();) {
                PurchaseUnit& u = units[all.asInt64("ARTICULO_ID")];
                if (!all.isNull("UNIDAD_COMPRA")) u.unit = all.asString("UNIDAD_COMPRA");
                if (!all.isNull("CONTENIDO_UNIDAD_COMPRA")) u.content = all.asDouble("CONTENIDO_UNIDAD_COMPRA");
            }
            unitsRead = true;
        }
        // Articles missing from the map get this shared empty unit, so UMED and CONTENIDO_UMED are
        // bound with no value.
        static const PurchaseUnit none;
        auto found = units.find(article);
        return found == units.end() ? none : found->second;
    }

    CommercialStatements common;
    db::Statement supplierKey, supplierTerms, header, dueDate;
    ProcedureAnswers lastCost;  // GET_ULTCOM_ART
    db::Statement line;
    DocumentTotals totals;
    Procedure apply;
    db::Attachment& connection;
    // False until the first purchaseUnit call, so a run that stores no line never reads ARTICULOS.
    bool unitsRead = false;
    std::unordered_map<std::int64_t, PurchaseUnit> units;
};

namespace {

using PurchaseStatements = PurchaseWindow::PurchaseStatements;

// Writes "IGNORADO", the row number and the reason, tab-separated; callers pass group.log(), so
// the line is held with its row.
void ignored(LoadLog& log, int row, const char* reason) {
    log.add("IGNORADO\tLINEA:" + std::to_string(row) + "\t" + reason);
}

// The article of a row, or 0 after its IGNORADO line.
std::int64_t rowArticle(PurchaseStatements& q, db::Transaction& tr, const Row& r, LoadLog& log) {
    // An id of 0 means neither the key in A nor the name in B matched a stored article.
    const std::int64_t id = q.common.storedArticle(tr, r[A], r[B]);
    if (id == 0) {
        ignored(log, r.number, "ARTICULO NO REGISTRADO");
        return 0;
    }
    // A kit that unstorableKit flags is refused like an unknown article, and the caller skips the
    // row when it sees 0.
    if (!q.common.unstorableKit(tr, id)) return id;
    ignored(log, r.number, "ARTICULO TIPO JUEGO NO ALMACENABLE");
    return 0;
}

// A line of the document, its cost known or still to be asked.
struct PurchaseLine {
    // id is drawn from nextDocumentId while the row is handled, before the line waits in the
    // group.
    std::int64_t id = 0;
    std::int64_t article = 0;
    std::optional<std::string> key;
    // first, second and third come from E, F and G, and combinedDiscount folds them into
    // PCTJE_DSCTO.
    double units = 0, cost = 0, first = 0, second = 0, third = 0;
    int position = 0;
};

// Runs only from a line's store callback, after its cost is known. PRECIO_TOTAL_NETO is cost times
// units, before any discount: a cost of 12.5 for 4 units gives 50.
void insertLine(PurchaseStatements& q, db::Transaction& tr, std::int64_t documentId, const PurchaseLine& l) {
    const PurchaseStatements::PurchaseUnit& unit = q.purchaseUnit(tr, l.article);
    q.line.set("DOCTO_CM_DET_ID", l.id)
        .set("DOCTO_CM_ID", documentId)
        .set("CLAVE_ARTICULO", l.key)
        .set("ARTICULO_ID", l.article)
        .set("UNIDADES", l.units)
        .set("UMED", unit.unit)
        .set("CONTENIDO_UMED", unit.content)
        .set("PRECIO_UNITARIO", l.cost)
        .set("PCTJE_DSCTO", combinedDiscount(l.first, l.second, l.third))
        .set("PCTJE_DSCTO_PRO", l.first)
        .set("PCTJE_DSCTO_PROMO", l.second)
        .set("PCTJE_DSCTO_VOL", l.third)
        .set("PRECIO_TOTAL_NETO", l.cost * l.units)
        .set("POSICION", l.position);
    q.line.queue(tr);
}

}  // namespace

// The supplier list, its id column, the warehouse list, the prompt when no supplier is chosen, and
// the three type captions, in the order of Type.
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

// Choosing Order enables the delivery date and resets it to today; other types leave its enabled
// state as it was. The supplier folio box can be edited only for Receipt and Purchase, the two
// types lastCheck requires it for.
void PurchaseWindow::cboTipoChange(int index) {
    cboTipo = index;
    if (index == Order) {
        dFechaEntregaEnabled = true;
        dFechaEntrega = sheet::Today();
    }
    edFolioRemFacEnabled = index != Order;
}

// Runs after the checks of CommercialWindow's InfoValida, so only the supplier folio is checked
// here.
std::optional<std::string> PurchaseWindow::lastCheck() const {
    if ((cboTipo == Receipt || cboTipo == Purchase) && edFolioRemFac.empty())
        return "Escriba un folio de Remisión/Factura.";
    return std::nullopt;
}

ImportResult PurchaseWindow::btnImportarClick() {
    if (!InfoValida()) return ImportResult::Stopped;
    return runImport([this](DocumentRun& run) { return GeneraOC(run); });
}

// The order matters: the folio check comes before any insert, and the header before the due date
// and lines that name its id. Lines reach the database only when the group settles, and the final
// settle runs as walk's last callback, before the first commit.
bool PurchaseWindow::GeneraOC(DocumentRun& run) {
    run.openWorkbook(edRuta);
    run.log().clear();
    const std::string folio = documentFolio();
    readLists();
    db::Transaction& tr = run.transaction();
    PurchaseStatements q(dm_.fdConexion);

    // Read once here, so the type stays fixed for the whole run.
    const char* type = kTypeCodes[cboTipo];
    if (q.common.folioTaken(tr, folio, type)) {
        run.stop("El folio ya existe.", "Quorva", Icon::Information);
        return false;
    }
    const std::int64_t documentId = insertHeader(q, tr, folio, type);
    q.dueDate.set("DOCTO_CM_ID", documentId).set("FECHA_VENCIMIENTO", dbDate(dFecha)).execute(tr);

    IdBlocks ids(dm_);  // a key per line: one round trip per block of keys
    // Log lines written through the group are held and reach run.log() only once the rows before
    // them are stored.
    LineGroup group(run.log(), tr, &q.lastCost);
    // The last cost of an article follows the lines of this document too (it is applied as
    // it is written): a line that asks for it waits for no earlier line of its article.
    std::set<std::int64_t> waiting;
    LoadLog& log = group.log();
    auto line = [&](const Row& r) {
        // Each return logs the reason and adds no line, so the row takes no id and asks nothing.
        if (r[B].empty()) return ignored(log, r.number, "ARTICULO EN BLANCO");
        if (r[C].empty()) return ignored(log, r.number, "CANTIDAD EN BLANCO");
        const std::int64_t article = rowArticle(q, tr, r, log);
        if (article == 0) return;
        PurchaseLine l;
        // D when given and not zero, else the article's last purchase cost (0 when there is none).
        std::optional<Question> lastCost;
        // A blank D leaves cost at 0; D of "0" does too, so both ask for the last cost with the
        // question {article}.
        if (!r[D].empty()) l.cost = numberOf(r[D]);
        if (l.cost == 0) lastCost = Question{article};
        l.units = numberOf(r[C]);
        l.first = discountOf(r[E]);
        l.second = discountOf(r[F]);
        l.third = discountOf(r[G]);
        l.id = dm_.nextDocumentId(tr);
        l.article = article;
        l.key = optionalText(r[A]);
        l.position = r.number;
        // Rows 5 and 7 with article 42, row 5 with a cost and row 7 without: at row 7 the set
        // holds 42, so the group settles and row 5 is inserted before GET_ULTCOM_ART is asked
        // about row 7. Had row 7 a cost, it would ask nothing and wait.
        if (lastCost && waiting.count(article)) {
            group.settle();
            waiting.clear();
        }
        // Added even for lines that ask nothing, because their insert changes the last cost a
        // later line of the same article reads.
        waiting.insert(article);
        // l is copied into the callback, so the answer overwrites only that copy. The single
        // wanted output is the last cost, and a NULL or missing row gives 0.
        group.add(r.number, std::move(lastCost), [&q, &tr, documentId, l](const Answers* answers) mutable {
            if (answers) l.cost = (*answers)[0].value_or(0);
            insertLine(q, tr, documentId, l);
        });
        // An empty group after add means it settled by itself (full, or batching off), so no
        // earlier line is waiting any longer.
        if (group.empty()) waiting.clear();
    };
    // The last callback settles the lines still waiting after the final row; unstorableRows logs
    // rows with a cell the database cannot hold, in their turn.
    run.walk(
        {"A", "B", "C", "D", "E", "F", "G"}, false, [&](const Row& r) { group.row(r.number, [&] { line(r); }); },
        group.unstorableRows(), [&] { group.settle(); });

    // Lines are committed before CALC_TOTALES_DOCTO_CM reads them, and the totals before
    // APLICA_DOCTO_CM runs.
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
    // The supplier key is the first row's clave_prov, or empty when the supplier has none; a
    // missing supplier row or a NULL cond_pago_id leaves terms empty.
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
    // Drawn from the same generator as the line ids, after the supplier and branch lookups.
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
    // Executed, not queued, so the header row exists before the due date that refers to it.
    q.header.execute(tr);
    return documentId;
}

}  // namespace velmora::documents
