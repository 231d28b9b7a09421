// The steps that create an article of the ERP from one workbook row, shared by the
// article master load ("Alta de Artículos") and the kit load ("Crear Juegos"): line,
// currency and tax resolution, the length questions, duplicate keys and names, and the
// records of the article (keys, tax, prices, reorder levels, SAT key).
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/lookups.h"
#include "frame/user_port.h"
#include "sheet/values.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::articles {

// Fixed identifiers of the ERP, used unchanged.
constexpr int kPrincipalKeyRole = 17;
constexpr int kAlternateKeyRole = 18;
constexpr int kListPrice = 42;
constexpr int kMinimumPrice = 43;
constexpr int kDefaultWarehouse = 19;
constexpr int kValueAddedTaxType = 44;
constexpr int kDefaultCurrency = 1;

struct KeyDuplicateTexts;

// What to do with a row whose article name is already stored (rgArticulosDuplicados).
enum class NameDuplicates { Ignore = 0, Suffix = 1, Prefix = 2 };
// What to do with a row whose key is already stored (rgArticulosClvDuplicada).
enum class KeyDuplicates { Ignore = 0, Suffix = 1, Prefix = 2 };

// The row being handled, as the log lines name it: its worksheet row number and the
// article name as it stands at that step.
struct RowName {
    int row = 0;
    const std::string& name;
};

// A value longer than its column: the question to the person and the lines around it.
struct LengthRule {
    std::size_t limit;
    const char* notice;          // logged, followed by the value, before asking
    const char* question;        // Yes/No box, warning icon, caption "Quorva"
    const char* acceptedPrefix;  // logged after a Yes, followed by the cut value
    bool acceptedNamesOriginal;  // the Yes line shows the original value, a tab, then the cut one
    const char* skipReason;      // the row is skipped after a No
};

extern const LengthRule kPrincipalKeyLength;   // A
extern const LengthRule kAlternateKeyLength;   // B
extern const LengthRule kArticleNameLength;    // C of the article master
extern const LengthRule kSalesUnitLength;      // D of the article master
extern const LengthRule kPurchaseUnitLength;   // E of the article master
extern const LengthRule kKitNameLength;        // C of the kit load
extern const LengthRule kKitUnitLength;        // D of the kit load

struct Tax {
    std::int64_t id = 0;
    double rate = 0;  // percentage
};

// The ARTICULOS row of a new article.
struct ArticleRecord {
    std::int64_t id = 0;
    std::string name;
    bool stockable = true;
    bool kit = false;
    std::string status;
    std::optional<sheet::Date> suspendedOn;    // only when the status is not "A"
    std::optional<std::string> suspensionCause;
    std::optional<std::int64_t> line;
    std::string salesUnit;
    std::string purchaseUnit;
    double purchaseUnitContent = 1;
    double unitWeight = 0;
    bool variableWeight = false;
    std::string tracking = "N";
    std::optional<int> warrantyDays;
    bool imported = false;
    bool alwaysImported = false;
    double tariff = 0;
    bool variablePrice = false;
    std::optional<double> salesFactor;  // present: the factor is applied
    bool pricesIncludeTax = false;
};

struct ArticlePrices {
    std::optional<double> list;     // list price (42) as written, tax included or not
    std::optional<double> minimum;  // minimum price (43)
    double margin = 0;              // of the list price
    double markup = 0;              // of the list price
    std::int64_t currency = kDefaultCurrency;
};

struct ReorderLevel {
    std::string location;
    double maximum = 0;
    double reorderPoint = 0;
    double minimum = 0;
};

// Everything the creation steps write for one new article.
struct NewArticle {
    ArticleRecord article;
    std::string principalKey;
    std::string alternateKey;  // may be empty
    Tax tax;
    ArticlePrices prices;
    std::optional<ReorderLevel> reorder;  // present when any of its cells is filled
    std::string satKey;                   // may be empty
    // Set by create(): the CLAVE_ARTICULO_ID of each key row written (0: none).
    std::int64_t principalKeyId = 0, alternateKeyId = 0;
};

// How the article, key, tax, price and level rows reach the database: at once (kits)
// or kept until the last row and then written together (article master).
enum class Writing { AtOnce, AfterLastRow };

// First letter S or s: the workbook's way of saying yes.
bool saysYes(const std::string& cell);

// A cell the row needs as a number. Anything else ends the run through its failure
// path, as a refused statement does.
double requiredNumber(const std::string& cell, const char* column, int row);
// A cell that is a number or else counts as the fallback.
double numberOr(const std::string& cell, double fallback);

class ArticleCreation {
public:
    // Prepares every statement of the steps once, for the run's transaction.
    ArticleCreation(Tdm& dm, UserPort& port, db::Transaction& transaction, Writing writing);
    ~ArticleCreation();
    ArticleCreation(const ArticleCreation&) = delete;
    ArticleCreation& operator=(const ArticleCreation&) = delete;

    // Line resolution: the line id, creating line (and group) when missing; nothing when
    // the line cell is empty. Never skips the row.
    std::optional<std::int64_t> resolveLine(const std::string& line, const std::string& group, int row, LoadLog& log);
    // Currency resolution by name or key; nothing (and the row logged) when neither exists.
    std::optional<std::int64_t> resolveCurrency(const std::string& currency, const RowName& at, LoadLog& log);
    // Tax resolution by percentage, name or key; nothing (and the row logged) when none fits.
    std::optional<Tax> resolveTax(const std::string& tax, const RowName& at, LoadLog& log);

    // Length question: false when the person keeps the value and the row is skipped;
    // otherwise `value` fits (cut when the person said Yes).
    bool askLength(std::string& value, const LengthRule& rule, const RowName& at, LoadLog& log);
    // Principal key: its length question and duplicate handling.
    bool settlePrincipalKey(std::string& key, KeyDuplicates option, const RowName& at, LoadLog& log);
    // Alternate key (may be empty): its length question and duplicate handling.
    bool settleAlternateKey(std::string& key, KeyDuplicates option, const RowName& at, LoadLog& log);
    // Name duplicate handling; `name` may get the key as suffix or prefix.
    bool settleName(std::string& name, const std::string& key, NameDuplicates option, int row, LoadLog& log);

    // The article record with its key, tax, price, reorder and SAT key records. Returns
    // the new article id.
    std::int64_t create(NewArticle& article, LoadLog& log);

    // Writes what waits for the last row: articles, keys, prices, taxes, reorder levels.
    void writeKeptRows();

private:
    struct Statements;
    struct Records;
    std::int64_t findOrCreateGroup(const std::string& group, int row, LoadLog& log);
    bool keyExists(const std::string& key);
    bool settleKeyDuplicate(std::string& key, const KeyDuplicateTexts& texts,
                            KeyDuplicates option, const RowName& at, LoadLog& log);
    void addReorderLevel(std::int64_t article, ReorderLevel level, LoadLog& log);
    struct TaxAnswer {
        std::optional<Tax> tax;
        const char* missing = nullptr;  // the reason logged when there is none
    };
    TaxAnswer findTax(const std::string& tax);

    Tdm& dm_;
    UserPort& port_;
    db::Transaction& transaction_;
    std::unique_ptr<Statements> sql_;
    std::unique_ptr<Records> records_;
    // Row after row asks the same few lines, groups, currencies and taxes: each text once.
    RememberedAnswers<std::int64_t> lines_, groups_;  // 0: no such line or group
    RememberedAnswers<std::optional<std::int64_t>> currencies_;
    RememberedAnswers<TaxAnswer> taxes_;
    StoredTexts storedKeys_;
    StoredTexts storedNames_;
};

}  // namespace velmora::articles
