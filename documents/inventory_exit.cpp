/*
 * Builds one inventory exit document from a workbook; with the concept kTransferConcept it becomes
 * a transfer into a destination warehouse. The close-up handlers keep dbConcepto, dbAlmacen,
 * dbDestino and the destination list in step, and warn when origin and destination match.
 * Inventarios inserts the header, then queues each accepted row's line during the walk and
 * commits. For a transfer it runs CUADRA_TRASPASO_IN and commits, then runs APLICA_DOCTO_IN and
 * commits again.
 */
#include "documents/inventory_exit.h"

#include <stdexcept>

namespace velmora::documents {

const std::vector<std::string> kExitLabels{
    "Clave, Nombre artículo, Unidades, Costo.",
    "Notas:",
    "La primer fila con la clave y nombre de artículo  en blanco se considera el fin del archivo.",
    "Las filas con unidades negativa, ceros o artículos con la propiedad No almacenable se ignoran.",
};

namespace {

enum Column { A, B, C, D };

const char* const kConceptsSql =
    "select c.concepto_in_id, c.nombre from conceptos_in c\r\nwhere c.naturaleza = 'S'\r\n"
    "and c.concepto_in_id <> 40\r\norder by c.nombre";
const char* const kWarehousesSql = "select ALMACEN_ID, NOMBRE from ALMACENES\r\norder by NOMBRE";
const char* const kDuplicateSql =
    "SELECT * FROM DOCTOS_IN \r\nWHERE FOLIO = :c_FOLIO \r\nAND CONCEPTO_IN_ID = :n_CONCEPTO_IN_ID";
const char* const kHeaderSql =
    "INSERT INTO DOCTOS_IN (DOCTO_IN_ID, ALMACEN_ID, SUCURSAL_ID, CONCEPTO_IN_ID, FOLIO, NATURALEZA_CONCEPTO, FECHA, "
    "ALMACEN_DESTINO_ID, CANCELADO, APLICADO, DESCRIPCION, SISTEMA_ORIGEN) VALUES (:DOCTO_IN_ID, :ALMACEN_ID, "
    ":SUCURSAL_ID, :CONCEPTO_IN_ID, :FOLIO, 'S', :FECHA, :ALMACEN_DESTINO_ID, 'N', 'S', 'Alta Velmora', 'IN')";

}  // namespace

InventoryExitWindow::InventoryExitWindow(Tdm& dm, UserPort& port)
    : InventoryWindow(documentSettings(DocumentImport::InventoryExit), dm, port, kConceptsSql, kConceptLabel) {}

// The window's opening reset clears the log, unlike the reset after a failed run, which keeps it.
void InventoryExitWindow::IniciarControles() { reset(false); }

void InventoryExitWindow::reset(bool keepLog) {
    port_.hideProgress();
    dFecha = sheet::Today();
    // The folio is cleared on every reset, so each new run needs a folio typed again.
    edFolio.clear();
    if (!keepLog) mLog.clear();
    readLists();
}

void InventoryExitWindow::dbConceptoCloseUp(std::int64_t conceptId) {
    dbConcepto = conceptId;
    // The destination list is read only for the transfer concept; any other concept empties it.
    // dbDestino keeps its value.
    destinoEnabled_ = transfer();
    if (!fdTrans.active()) fdTrans.start();
    destinations_ = destinoEnabled_ ? readList(dm_.fdConexion, fdTrans, kWarehousesSql) : std::vector<ListEntry>{};
}

void InventoryExitWindow::dbAlmacenCloseUp(std::int64_t warehouseId) {
    dbAlmacen = warehouseId;
    // The check runs only for a transfer with both warehouses chosen. For example, origin 4 with
    // destination 4 gives the warning and moves the focus to dbDestino.
    if (transfer() && dbDestino > 0 && dbDestino == dbAlmacen) {
        port_.message("Escoja un almacén distinto al destino.", "Quorva", Icon::Warning);
        moveFocus("dbDestino");
    }
}

void InventoryExitWindow::dbDestinoCloseUp(std::int64_t warehouseId) {
    dbDestino = warehouseId;
    if (transfer() && dbAlmacen > 0 && dbAlmacen == dbDestino) {
        port_.message("Escoja un almacén distinto al Origen.", "Quorva", Icon::Warning);
        moveFocus("dbAlmacen");
    }
}

ImportResult InventoryExitWindow::btnCargarArticuloClick() {
    if (!folioTyped()) return ImportResult::Stopped;
    return runImport([this](DocumentRun& run) { return Inventarios(run); });
}

bool InventoryExitWindow::Inventarios(DocumentRun& run) {
    run.openWorkbook(edRuta);
    run.restartTransaction();
    // The concept and warehouse are checked before the destination, so a run missing several
    // choices names the first of them.
    requireChoices();
    // A transfer without a destination would be stored and then refused by the ERP.
    if (transfer() && dbDestino <= 0) throw std::runtime_error(missingChoice(kDestinationLabel));
    db::Transaction& tr = run.transaction();
    InventoryStatements q(dm_.fdConexion, kDuplicateSql, kHeaderSql);
    // Prepared on every run, though it runs only for a transfer.
    Procedure cuadraTraspaso(dm_.fdConexion, "CUADRA_TRASPASO_IN", "V_DOCTO_IN_ID");

    const std::string folio = sheet::JustificarFolio(edFolio);
    if (q.folioTaken(tr, folio, dbConcepto)) {
        run.stop("El folio ya se encuentra registrado.", "Quorva", Icon::Warning);
        return false;
    }
    const std::optional<std::int64_t> branch = q.branch.of(tr, dbAlmacen);
    IdBlocks ids(dm_);  // a key per line: one round trip per block of keys
    const std::int64_t documentId = dm_.nextDocumentId(tr);
    q.header.set("DOCTO_IN_ID", documentId)
        .set("ALMACEN_ID", dbAlmacen)
        .set("SUCURSAL_ID", branch)
        .set("CONCEPTO_IN_ID", dbConcepto)
        .set("FOLIO", folio)
        .set("FECHA", dbDate(dFecha));
    // Only a transfer has a destination, whatever the disabled combo still holds.
    if (transfer())
        q.header.set("ALMACEN_DESTINO_ID", dbDestino);
    else
        q.header.setNull("ALMACEN_DESTINO_ID");
    q.header.execute(tr);

    LoadLog& log = run.log();
    // Unlike the entry window, each line is queued as soon as its row is accepted. Column D goes
    // to numberOf exactly as written.
    run.walk({"A", "B", "C", "D"}, cheEncabezado, [&](const Row& r) {
        const std::optional<double> units = lineUnits(r, r[C], log);
        if (!units) return;
        const std::int64_t article = q.article(tr, r, r[B], r[A], log);
        if (article == 0) return;
        insertLine(q.line, tr,
                   {dm_.nextDocumentId(tr), documentId, dbAlmacen, dbConcepto, r[A], article, "S", *units,
                    numberOf(r[D]), dFecha});
    });

    // The header and lines are committed before any procedure runs.
    run.commit();
    if (transfer()) {
        // The balancing and its commit come before APLICA_DOCTO_IN. Each log line is added only
        // after its procedure returned.
        cuadraTraspaso.run(tr, documentId);
        log.add("SE CUADRA EL TRASPASO.");
        run.commit();
    }
    q.aplicaDocto.run(tr, documentId);
    log.add("SE APLICA EL DOCUMENTO.");
    // The third commit ends a transfer run; a plain exit commits twice.
    run.commit();
    return true;
}

}  // namespace velmora::documents
