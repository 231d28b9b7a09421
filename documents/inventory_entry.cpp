/*
 * Builds one inventory entry document from a workbook. After the choices and the folio are
 * checked, the DOCTOS_IN header is inserted and columns A to H are walked, with accepted rows
 * collected as lines. Then the lines, new customs entries and links are queued in that order, the
 * transaction is committed and APLICA_DOCTO_IN applies the document. CustomsData is per-run state:
 * an office is inserted as soon as a row names it, while new customs entries and the line links
 * stay in memory until apply.
 */
#include "documents/inventory_entry.h"

#include <map>

namespace velmora::documents {

const std::vector<std::string> kEntryLabels{
    "Clave, Nombre artículo, Unidades, Costo. (Tipo Seguimiento, Pedimento,Fecha,Aduana).",
    "Notas:",
    "La primer fila con la clave y nombre de artículo  en blanco se considera el fin del archivo.",
    "Las filas con unidades negativa, ceros o artículos con la propiedad No almacenable se ignoran.",
    "Solo se manejan juegos tipos almacenables",
};

namespace {

// These indices follow the order of the column list given to walk, so r[C] is the third column
// read; the two must stay in step.
enum Column { A, B, C, D, E, F, G, H };

const char* const kConceptsSql =
    "select c.concepto_in_id, c.nombre from conceptos_in c\r\nwhere c.naturaleza = 'E'\r\n"
    "and c.concepto_in_id <> 29\r\norder by c.nombre";
const char* const kDuplicateSql =
    "select * from DOCTOS_IN where FOLIO = :c_FOLIO \r\nand CONCEPTO_IN_ID = :n_CONCEPTO_IN_ID";
const char* const kHeaderSql =
    "INSERT INTO DOCTOS_IN (DOCTO_IN_ID, ALMACEN_ID, CONCEPTO_IN_ID, SUCURSAL_ID, FOLIO, NATURALEZA_CONCEPTO, FECHA, "
    "DESCRIPCION, SISTEMA_ORIGEN) VALUES (:DOCTO_IN_ID, :ALMACEN_ID, :CONCEPTO_IN_ID, :SUCURSAL_ID, :FOLIO, 'E', "
    ":FECHA, 'Alta Velmora', 'IN')";

constexpr std::size_t kOfficeNameWidth = 100;   // ADUANAS.NOMBRE
constexpr std::size_t kCustomsNumberWidth = 30;  // PEDIMENTOS.CLAVE

struct CustomsEntry {
    std::int64_t id = 0;
    std::int64_t officeId = 0;
    std::string number;
    sheet::Date date;
};

struct CustomsLink {
    std::int64_t lineId = 0;
    std::int64_t entryId = 0;
};

// The customs data of a run. An office is inserted at once and later rows find it; the
// customs entries and the links wait for the lines. An entry this run created is found
// by later rows of the run too: one customs-entry number, one PEDIMENTOS row.
class CustomsData {
public:
    CustomsData(Tdm& dm, db::Attachment& c)
        : dm_(dm), office_(c, "SELECT ADUANA_ID FROM ADUANAS WHERE NOMBRE = :C_NOMBRE", "C_NOMBRE", kOfficeNameWidth),
          insertOffice_(c, "INSERT INTO ADUANAS (ADUANA_ID, NOMBRE, CIUDAD_ID) "
                           "VALUES (-1, :C_NOMBRE, (SELECT FIRST 1 CIUDAD_ID FROM CIUDADES));"),
          entry_(c, "SELECT PEDIMENTO_ID FROM PEDIMENTOS WHERE CLAVE = :CLAVE", "CLAVE", kCustomsNumberWidth),
          insertEntry_(c, "INSERT INTO PEDIMENTOS (PEDIMENTO_ID, ADUANA_ID, CLAVE, FECHA) "
                          "VALUES (:PEDIMENTO_ID, :ADUANA_ID, :CLAVE, :FECHA)"),
          insertLink_(c, "INSERT INTO DESGLOSE_EN_PEDIMENTOS (DESGLOSE_PEDIMENTO_ID, DOCTO_IN_DET_ID, PEDIMENTO_ID) "
                         "VALUES (-1, :DOCTO_IN_DET_ID, :PEDIMENTO_ID)") {}

    // Links the line to the customs entry of F, G and H; false when they are incomplete.
    bool link(db::Transaction& tr, const Row& r, std::int64_t lineId) {
        // A customs line needs a date in G and non-empty H and F; any gap returns false and the
        // caller logs the row. The office is resolved first so that a new entry carries its id.
        if (r[G].empty() || !sheet::EsFecha(r[G]) || r[H].empty() || r[F].empty()) return false;
        const std::int64_t office = officeId(tr, r[H]);
        links_.push_back({lineId, entryId(tr, r[F], office, r[G])});
        return true;
    }

    // Step 7 after the lines: the new customs entries, then the links.
    void apply(db::Transaction& tr) {
        // Entries are queued before links because each link refers to a PEDIMENTO_ID that may be
        // new in this run.
        for (const CustomsEntry& e : entries_) {
            insertEntry_.set("PEDIMENTO_ID", e.id).set("ADUANA_ID", e.officeId).set("CLAVE", e.number);
            insertEntry_.set("FECHA", dbDate(e.date)).queue(tr);
        }
        for (const CustomsLink& l : links_)
            insertLink_.set("DOCTO_IN_DET_ID", l.lineId).set("PEDIMENTO_ID", l.entryId).queue(tr);
    }

private:
    std::int64_t officeId(db::Transaction& tr, const std::string& name) {
        // A nonzero remembered or queried id is used as is. Otherwise the office is inserted and
        // its id is read back by name and remembered, so later rows with that name find it without
        // inserting again.
        if (std::int64_t id = offices_.get(name, [&] { return office_.id(tr, name, "ADUANA_ID"); })) return id;
        insertOffice_.set("C_NOMBRE", name).execute(tr);
        const std::int64_t id = office_.id(tr, name, "ADUANA_ID");
        offices_.stored(name, id);
        return id;
    }

    std::int64_t entryId(db::Transaction& tr, const std::string& number, std::int64_t office,
                         const std::string& date) {
        // An id is looked for in three places: the table, through the remembered answer; then the
        // entries created this run; and only then is a new one made. For example, two rows with an
        // unknown number X give one queued PEDIMENTOS row and two links to the same id.
        if (std::int64_t id = storedEntries_.get(number, [&] { return entry_.id(tr, number, "PEDIMENTO_ID"); }))
            return id;
        if (auto created = created_.find(number); created != created_.end()) return created->second;
        const std::int64_t id = dm_.nextCatalogId(tr);
        // The text is parsed under the current regional settings, taking this year when none is
        // written; a text that still fails to parse becomes today.
        const sheet::Date parsed =
            sheet::ParseRegionalDate(date, sheet::Regional::current(), sheet::Today().year).value_or(sheet::Today());
        entries_.push_back({id, office, number, parsed});
        created_.emplace(number, id);
        return id;
    }

    Tdm& dm_;
    Lookup office_;
    db::Statement insertOffice_;
    Lookup entry_;
    db::Statement insertEntry_, insertLink_;
    std::vector<CustomsEntry> entries_;
    // The numbers of the entries this run created, with their new ids; these are not yet in
    // PEDIMENTOS, so the lookup cannot find them.
    std::map<std::string, std::int64_t> created_;
    // Each office name and customs-entry number is asked once per run: over a network each
    // question is a round trip. 0: none stored.
    RememberedAnswers<std::int64_t> offices_, storedEntries_;
    std::vector<CustomsLink> links_;
};

}  // namespace

InventoryEntryWindow::InventoryEntryWindow(Tdm& dm, UserPort& port)
    : InventoryWindow(documentSettings(DocumentImport::InventoryEntry), dm, port, kConceptsSql, kConceptLabel) {}

void InventoryEntryWindow::IniciarControles() {
    dFecha = sheet::Today();
    port_.hideProgress();
    // Cargar
    fdTrans.restart();
    // The lists are read in the freshly restarted transaction.
    readLists();
}

// keepLog makes no difference: IniciarControles never touches mLog, so the log is always kept.
void InventoryEntryWindow::reset(bool) { IniciarControles(); }

ImportResult InventoryEntryWindow::btnCargarArticuloClick() {
    if (!folioTyped()) return ImportResult::Stopped;
    return runImport([this](DocumentRun& run) { return Inventarios(run); });
}

bool InventoryEntryWindow::Inventarios(DocumentRun& run) {
    run.openWorkbook(edRuta);
    // The transaction restarts only after the workbook opened, so an unreadable file fails before
    // anything begins.
    run.restartTransaction();
    // A missing choice throws, and runImport's failure path handles it.
    requireChoices();
    db::Transaction& tr = run.transaction();
    InventoryStatements q(dm_.fdConexion, kDuplicateSql, kHeaderSql);
    CustomsData customs(dm_, dm_.fdConexion);

    const std::string folio = sheet::JustificarFolio(edFolio);
    // A taken folio stops the run before the header is inserted, so nothing is written.
    if (q.folioTaken(tr, folio, dbConcepto)) {
        run.stop("El folio ya se encuentra registrado.", "Quorva", Icon::Warning);
        return false;
    }
    const std::optional<std::int64_t> branch = q.branch.of(tr, dbAlmacen);
    IdBlocks ids(dm_);  // a key per line: one round trip per block of keys
    const std::int64_t documentId = dm_.nextDocumentId(tr);
    q.header.set("DOCTO_IN_ID", documentId)
        .set("ALMACEN_ID", dbAlmacen)
        .set("CONCEPTO_IN_ID", dbConcepto)
        .set("SUCURSAL_ID", branch)
        .set("FOLIO", folio)
        .set("FECHA", dbDate(dFecha));
    // The header is executed at once; the lines are only collected during the walk and queued
    // after it.
    q.header.execute(tr);

    std::vector<InventoryLine> lines;
    LoadLog& log = run.log();
    run.walk({"A", "B", "C", "D", "E", "F", "G", "H"}, cheEncabezado, [&](const Row& r) {
        const std::optional<double> units = lineUnits(r, r[C], log);
        if (!units) return;
        // An empty cost becomes "0", so such a line is stored with cost 0 instead of reaching
        // numberOf empty.
        const std::string cost = r[D].empty() ? "0" : r[D];
        const std::int64_t article = q.article(tr, r, r[B], r[A], log);
        if (article == 0) return;
        // Each line's id comes from the same document sequence as the header; its movement is "E".
        lines.push_back({dm_.nextDocumentId(tr), documentId, dbAlmacen, dbConcepto, r[A], article, "E", *units,
                         numberOf(cost), dFecha});
        // Only rows marked "P" in E try a customs link. An incomplete one is logged, but the line
        // stays in lines without a customs entry.
        if (r[E] == "P" && !customs.link(tr, r, lines.back().id))
            log.add("PEDIMENTO IGNORADO\t" + r[B] + "\tLINEA: " + std::to_string(r.number) +
                    "\tLA INFORMACION DEL PEDIMENTO NO ESTA COMPLETA");
    });

    // The lines are queued before customs.apply, because the links refer to their DOCTO_IN_DET_ID.
    for (const InventoryLine& line : lines) insertLine(q.line, tr, line);
    customs.apply(tr);
    // The lines and customs data are committed before the ERP applies the document, and the
    // procedure's work is committed separately.
    run.commit();
    q.aplicaDocto.run(tr, documentId);
    run.commit();
    return true;
}

}  // namespace velmora::documents
