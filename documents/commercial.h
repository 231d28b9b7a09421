// What the purchase and sales document windows share: a party, a warehouse and a
// currency chosen from lists, the document type, the delivery or validity date, the extra
// discount of the document and its kind, the eight checks before a run, the header data
// the ERP gives (exchange rate, branch), the article of a row by its key and else by its
// name, the three row discounts and the totals procedure.
#pragma once

#include "documents/document_frame.h"
#include "frame/lookups.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::documents {

constexpr std::size_t kDocumentFolioWidth = 9;  // DOCTOS_CM.FOLIO, DOCTOS_VE.FOLIO and the window's boxes

enum class DiscountKind { Percentage, Amount };  // cobTipoDscto: "Porcentaje", "Importe"

inline const std::vector<std::string> kDiscountKinds{"Porcentaje", "Importe"};

// The document's extra discount as the header columns hold it.
struct ExtraDiscount {
    const char* kind = "P";  // TIPO_DSCTO
    double percentage = 0;   // DSCTO_PCTJE
    double amount = 0;       // DSCTO_IMPORTE
};

// The three row discounts applied one after another, in percent (10, 10, 10 give 27.1).
double combinedDiscount(double first, double second, double third);

// A row discount cell: empty is 0; a text that is no number ends the run.
double discountOf(const std::string& cell);

// The current time of day, as the ERP's documents record it.
db::Time currentTime();

// The window of a purchase or sales document.
class CommercialWindow : public DocumentWindow {
public:
    struct Texts {
        const char* partiesSql;     // the party list: key column and NOMBRE
        const char* partyKey;       // its key column
        const char* warehousesSql;  // the warehouse list
        const char* partyMessage;   // check 3
        std::vector<std::string> types;  // cboTipo's items
    };

    CommercialWindow(const DocumentSettings& settings, Tdm& dm, UserPort& port, Texts texts);

    const std::vector<ListEntry>& parties() const { return parties_; }
    const std::vector<ListEntry>& warehouses() const { return warehouses_; }  // fdAlmacenes
    const std::vector<ListEntry>& currencies() const { return currencies_; }  // fdMoneda
    const std::vector<std::string>& types() const { return texts_.types; }

    std::int64_t dbParty = 0;      // dbProveedores or dbClientes; 0: none
    std::int64_t dbAlmacenes = 0;  // 0: none
    std::int64_t dbMoneda = 0;     // 0: none
    int cboTipo = -1;              // index in types(); -1: none
    sheet::Date dFechaEntrega = sheet::Today();
    std::string edDscto = "0";
    DiscountKind cobTipoDscto = DiscountKind::Percentage;

    // The eight checks in order; the first failing one shows its message and starts nothing.
    bool InfoValida();
    // The currency whose ES_PREDET is "S"; 0 when none is.
    std::int64_t defaultCurrency() const { return defaultCurrency_; }

protected:
    // Commit the window's transaction when active and start it; read the three lists.
    void readLists();
    // The window's own eighth check: its message, or nothing when it passes.
    virtual std::optional<std::string> lastCheck() const = 0;
    // The folio as the header stores it: upper case, justified.
    std::string documentFolio() const;
    ExtraDiscount extraDiscount() const;

private:
    bool refuse(const std::string& text);

    Texts texts_;
    std::vector<ListEntry> parties_;
    std::vector<ListEntry> warehouses_;
    std::vector<ListEntry> currencies_;
    std::int64_t defaultCurrency_ = 0;
};

// The statements both windows run for the header and the rows, prepared once per run.
class CommercialStatements {
public:
    // The window's texts of its duplicate test and article lookups.
    struct Sql {
        const char* duplicate;  // :c_Folio, :C_Tipo
        const char* byKey;      // :c_clave, gives ARTICULO_ID
        const char* byName;     // :c_nombre, gives ARTICULO_ID
    };

    CommercialStatements(db::Attachment& connection, const Sql& sql);

    // The justified folio is already used with this document type.
    bool folioTaken(db::Transaction& transaction, const std::string& folio, const char* type);
    // GET_TIPO_CAMBIO_S for the currency on today's date (F_FECHA unset).
    double exchangeRate(db::Transaction& transaction, std::int64_t currencyId);
    // The article of a row: its key in A when registered, else its name in B; 0 when
    // neither. The row found stays open in byName() when the name decided.
    std::int64_t article(db::Transaction& transaction, const std::string& key, const std::string& name,
                         bool& byName);
    db::Statement& byName() { return byName_.query(); }
    void closeByName() { byName_.close(); }
    // The two article lookups one at a time, for a window that asks by name first; the
    // row found stays open in byName() or byKey().
    bool findByName(db::Transaction& transaction, const std::string& name) { return byName_.find(transaction, name); }
    bool findByKey(db::Transaction& transaction, const std::string& key) { return byKey_.find(transaction, key); }
    db::Statement& byKey() { return byKey_.query(); }

    // The article of a line without a question of its own: over a network each lookup is a
    // round trip, so the articles' keys and names and the kits are read once, when the first
    // line asks, and compared exactly, as the lookups above do. 0: not found.
    std::int64_t storedArticle(db::Transaction& transaction, const std::string& key, const std::string& name);
    std::int64_t storedArticleByName(db::Transaction& transaction, const std::string& name, const std::string& key);
    bool kit(db::Transaction& transaction, std::int64_t article);            // ES_JUEGO "S"
    bool unstorableKit(db::Transaction& transaction, std::int64_t article);  // ... and ES_ALMACENABLE "N"

    WarehouseBranch branch;

private:
    db::Attachment& connection_;
    Lookup duplicate_;
    db::Statement exchangeRate_;
    Lookup byKey_;
    Lookup byName_;
    StoredTexts names_{"SELECT NOMBRE, ARTICULO_ID FROM ARTICULOS", kArticleNameWidth};
    StoredTexts keys_{"SELECT CLAVE_ARTICULO, ARTICULO_ID FROM CLAVES_ARTICULOS", kArticleKeyWidth};
    StoredPairs kits_{"SELECT ARTICULO_ID, ARTICULO_ID FROM ARTICULOS WHERE ES_JUEGO = 'S'"};
    StoredPairs unstorableKits_{
        "SELECT ARTICULO_ID, ARTICULO_ID FROM ARTICULOS WHERE ES_JUEGO = 'S' AND ES_ALMACENABLE = 'N'"};
};

// A totals procedure of the ERP that writes the totals into the document (V_SOLO_LECTURA "N").
class DocumentTotals {
public:
    DocumentTotals(db::Attachment& connection, const char* procedure, const char* parameter);
    void run(db::Transaction& transaction, std::int64_t documentId);

private:
    db::Statement call_;
    std::string parameter_;
};

}  // namespace velmora::documents
