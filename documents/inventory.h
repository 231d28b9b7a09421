// What the inventory entry and exit windows share: their warehouse and concept lists,
// the checks of a line's units, the article of a line (a kit that is not storable is
// refused) and the statements of the header and the lines of DOCTOS_IN.
#pragma once

#include "documents/document_frame.h"
#include "frame/lookups.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::documents {

inline constexpr const char* kWarehouseLabel = "Seleccione almácen.";
constexpr std::size_t kFolioWidth = 9;  // DOCTOS_IN.FOLIO

// The window of an inventory document: concept and warehouse chosen from their lists.
class InventoryWindow : public DocumentWindow {
public:
    InventoryWindow(const DocumentSettings& settings, Tdm& dm, UserPort& port, const char* conceptsSql,
                    const char* conceptLabel);

    const std::vector<ListEntry>& concepts() const { return concepts_; }    // fdConcepto
    const std::vector<ListEntry>& warehouses() const { return warehouses_; }  // fdAlmacen
    std::int64_t dbConcepto = 0;  // the chosen concept's CONCEPTO_IN_ID, 0: none
    std::int64_t dbAlmacen = 0;   // the chosen warehouse's ALMACEN_ID, 0: none
    const char* conceptLabel() const { return conceptLabel_; }

protected:
    // fdAlmacen and fdConcepto read to their ends in the window's transaction.
    void readLists();
    // A missing concept or warehouse ends the run before anything is written.
    void requireChoices() const;

private:
    const char* conceptsSql_;
    const char* conceptLabel_;
    std::vector<ListEntry> concepts_;
    std::vector<ListEntry> warehouses_;
};

// The statements of an inventory document, prepared once per run.
class InventoryStatements {
public:
    InventoryStatements(db::Attachment& connection, const char* duplicateSql, const char* headerSql);

    // The justified folio is already used with this concept.
    bool folioTaken(db::Transaction& transaction, const std::string& folio, std::int64_t conceptId);
    // ARTICULO_ID of the line's article; 0 after logging why the row is ignored.
    std::int64_t article(db::Transaction& transaction, const Row& row, const std::string& name,
                         const std::string& key, LoadLog& log);

    db::Statement header;  // the window's own INSERT INTO DOCTOS_IN
    db::Statement line;    // INSERT INTO DOCTOS_IN_DET
    WarehouseBranch branch;
    Procedure aplicaDocto;

private:
    Lookup duplicate_;
    // Over a network each question is a round trip: the articles' names, keys and the kits
    // that are not storable are read once, when the first line asks. The window's lookups
    // compare exactly, as these do.
    StoredTexts names_{"SELECT NOMBRE, ARTICULO_ID FROM ARTICULOS", kArticleNameWidth};
    StoredTexts keys_{"SELECT CLAVE_ARTICULO, ARTICULO_ID FROM CLAVES_ARTICULOS", kArticleKeyWidth};
    // A kit ("S") that is not storable ("N") is never stored as a line; the article, twice.
    StoredPairs unstorableKits_{
        "SELECT ARTICULO_ID, ARTICULO_ID FROM ARTICULOS WHERE ES_JUEGO = 'S' AND ES_ALMACENABLE = 'N'"};
    db::Attachment& connection_;
};

// The units of a line (column C): nothing after logging "FALTA ALGUN CAMPO OBLIGATORIO"
// (empty) or "EXISTENCIA NEGATIVA O CERO" (zero or less). A text that is no number ends the run.
std::optional<double> lineUnits(const Row& row, const std::string& units, LoadLog& log);

// One line of DOCTOS_IN_DET.
struct InventoryLine {
    std::int64_t id = 0;  // DOCTO_IN_DET_ID
    std::int64_t documentId = 0;
    std::int64_t warehouseId = 0;
    std::int64_t conceptId = 0;
    std::string key;  // CLAVE_ARTICULO, column A as written
    std::int64_t articleId = 0;
    const char* movement = "E";  // TIPO_MOVTO
    double units = 0;
    double cost = 0;
    sheet::Date date;
};

// The line's insert waits in a batch (db::Statement::queue).
void insertLine(db::Statement& insert, db::Transaction& transaction, const InventoryLine& line);

db::Date dbDate(const sheet::Date& date);

}  // namespace velmora::documents
