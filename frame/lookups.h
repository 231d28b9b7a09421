// Lookups every loader shares: a row of a catalog by one text, and an article
// by its exact name or else by one of its keys.
#pragma once

#include "data/fb.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <string>
#include <string_view>

namespace velmora {

// Widths of the columns the lookups compare with.
constexpr std::size_t kArticleNameWidth = 200;  // ARTICULOS.NOMBRE
constexpr std::size_t kArticleKeyWidth = 20;    // CLAVES_ARTICULOS.CLAVE_ARTICULO
constexpr std::size_t kCatalogNameWidth = 50;   // PRECIOS_EMPRESA, ALMACENES, MONEDAS, LISTAS_ATRIBUTOS
constexpr std::size_t kSecondaryKeyWidth = 20;  // CLAVES_CAT_SEC.CLAVE
constexpr std::size_t kIdentifierWidth = 31;    // ATRIBUTOS.NOMBRE_COLUMNA: a Firebird 3 identifier

// A text longer than the column it is compared with, or holding a character the
// database's ISO8859_1 cannot hold, matches no stored row. Asking the database anyway
// would not say "not found": it refuses the parameter, and one bad cell would end the
// whole run.
bool fitsColumn(const std::string& text, std::size_t width);

// A lookup by one text parameter, prepared once per run.
class Lookup {
public:
    Lookup(db::Attachment& connection, std::string_view sql, std::string_view parameter, std::size_t width);
    // The first row found, left open for reading (close() when done); false when none.
    bool find(db::Transaction& transaction, const std::string& text);
    // A key column of the first row found, or 0.
    std::int64_t id(db::Transaction& transaction, const std::string& text, std::string_view column);
    db::Statement& query() { return query_; }
    void close() { query_.close(); }

private:
    db::Statement query_;
    std::string parameter_;
    std::size_t width_;
};

// The texts of one column (article keys, names ...) with a number each, for a run that asks
// about many rows: read once, then answered from memory together with what the run itself
// adds. Each question over a network would be a round trip. Texts compare as the column's
// own equality does: byte for byte in ISO8859_1, trailing blanks not counting; a text too
// long for the column, or holding a character ISO8859_1 cannot hold, is never found.
// A row another user stores meanwhile is not seen: the database's constraints still are.
class StoredTexts {
public:
    // `sql` selects the text first and its number (an id, or anything) second.
    StoredTexts(std::string sql, std::size_t width) : sql_(std::move(sql)), width_(width) {}
    // The number stored with the text, or nothing; the column is read on the first question.
    std::optional<std::int64_t> find(db::Attachment& connection, db::Transaction& transaction, const std::string& text);
    bool contains(db::Attachment& connection, db::Transaction& transaction, const std::string& text) {
        return find(connection, transaction, text).has_value();
    }
    // A text the run stores; a text already known keeps its first number, as a lookup
    // of the first row found would.
    void add(const std::string& text, std::int64_t number);
    // After a change the run cannot follow (a stored text rewritten): read again on the next question.
    void forget();

private:
    static std::string comparable(const std::string& text);
    std::string sql_;
    std::size_t width_;
    bool read_ = false;
    std::unordered_map<std::string, std::int64_t> texts_;
};

// The pairs of ids a table holds (price list and article, warehouse and article ...), for a
// run that asks row after row whether a pair has a record: read once, kept with the pairs
// the run adds. A pair not held surely has none; only a held one needs its record read.
class StoredPairs {
public:
    // `sql` selects the two ids.
    explicit StoredPairs(std::string sql) : sql_(std::move(sql)) {}
    bool mayHold(db::Attachment& connection, db::Transaction& transaction, std::int64_t first, std::int64_t second);
    void add(std::int64_t first, std::int64_t second) { pairs_.insert(key(first, second)); }

private:
    static std::uint64_t key(std::int64_t first, std::int64_t second) {
        return (static_cast<std::uint64_t>(first) << 32) ^ static_cast<std::uint32_t>(second);
    }
    std::string sql_;
    bool read_ = false;
    std::unordered_set<std::uint64_t> pairs_;
};

// Rows of texts a table holds (a city and its state ...), for duplicate tests whose query
// compares them exactly or through UPPER: read once, kept with the rows the run adds. Texts
// are kept folded (letters of ISO8859_1 to lower case, trailing blanks dropped), so texts the
// database could find equal always fold alike: a row whose fold is not held surely is not
// found, and only one whose fold is held needs the real query. A text the query's column
// could not take is always "maybe": the real query decides, as it did.
class FoldedRows {
public:
    // `sql` selects the texts, in the order mayHold() gets them; a null never matches.
    FoldedRows(std::string sql, std::size_t width) : sql_(std::move(sql)), width_(width) {}
    bool mayHold(db::Attachment& connection, db::Transaction& transaction, const std::vector<std::string>& texts);
    void add(const std::vector<std::string>& texts) { rows_.insert(folded(texts)); }

private:
    static std::string folded(const std::vector<std::string>& texts);
    std::string sql_;
    std::size_t width_;
    bool read_ = false;
    std::unordered_set<std::string> rows_;
};

// An article by its exact name (parameter NOMBRE), else by any of its keys (parameter
// CLAVE_ARTICULO), with the lookup texts of the calling tab.
class ArticleFinder {
public:
    ArticleFinder(db::Attachment& connection, std::string_view byNameSql, std::string_view byKeySql);
    // Its ARTICULO_ID, or 0 when neither the name nor the key (an empty key included) is found.
    std::int64_t find(db::Transaction& transaction, const std::string& name, const std::string& key);

    // For the tabs whose lookups are the plain ones (ARTICULOS by NOMBRE, CLAVES_ARTICULOS
    // by CLAVE_ARTICULO, nothing more): names and keys are read once and found in memory.
    void readAllOnce() { inMemory_ = true; }
    // A key the run stores for an article, found from then on as the database would.
    void addKey(const std::string& key, std::int64_t article);
    // A key the run rewrote: the keys are read again.
    void forgetKeys();

private:
    db::Attachment& connection_;
    Lookup byName_;
    Lookup byKey_;
    bool inMemory_ = false;
    StoredTexts names_{"SELECT NOMBRE, ARTICULO_ID FROM ARTICULOS", kArticleNameWidth};
    StoredTexts keys_{"SELECT CLAVE_ARTICULO, ARTICULO_ID FROM CLAVES_ARTICULOS", kArticleKeyWidth};
};

// Answers of a lookup by text kept for the run: each distinct text is asked of the
// database once, and the database itself compares (UPPER, collation, blanks, width).
// A run that stores a row of the catalog calls stored(): a text not found before might
// find the new row.
template <typename Answer>
class RememberedAnswers {
public:
    // The kept answer for `text`, or the one `ask` gives (then kept).
    template <typename Ask>
    Answer get(const std::string& text, Ask&& ask) {
        auto known = answers_.find(text);
        if (known != answers_.end()) return known->second;
        return answers_.emplace(text, ask()).first->second;
    }
    // The run stored a row that `text` finds: misses are asked again.
    void stored(const std::string& text, Answer answer) {
        std::erase_if(answers_, [](const auto& entry) { return !entry.second; });
        answers_[text] = std::move(answer);
    }

private:
    std::unordered_map<std::string, Answer> answers_;
};

// The principal key column of the downloads: an apostrophe before the key keeps it as
// text in the workbook (00123 keeps its zeros); no key gives a lone apostrophe, an
// empty cell.
std::string keyCell(const db::Statement& query, std::string_view column);

// A field of the current record as the download tables hold it: a text cell for a text
// column, a number or a date for the others (fieldCell).
std::string cell(const db::Statement& query, std::string_view column);

}  // namespace velmora
