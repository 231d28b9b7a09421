/*
 * Answers whether texts and id pairs exist in the database, either with one prepared query per
 * question or from a table read once into memory and extended with what the run adds. fitsColumn
 * screens each text first, so a value the column could not take is settled before any query or
 * read. ArticleFinder chooses between the two ways, and the last two functions shape a record's
 * fields as download cells.
 */
#include "frame/lookups.h"

#include "data/latin1.h"
#include "frame/download_frame.h"
#include "sheet/values.h"

namespace velmora {

bool fitsColumn(const std::string& text, std::size_t width) {
    return sheet::ContarCaracteres(text) <= width && !db::firstUnstorableCharacter(text);
}

Lookup::Lookup(db::Attachment& connection, std::string_view sql, std::string_view parameter, std::size_t width)
    : query_(connection, sql), parameter_(parameter), width_(width) {}

bool Lookup::find(db::Transaction& transaction, const std::string& text) {
    if (!fitsColumn(text, width_)) return false;
    query_.set(parameter_, text);
    // On a hit the statement stays open for the caller to read; a miss closes it so the next set()
    // starts clean.
    if (query_.openFirst(transaction)) return true;
    query_.close();
    return false;
}

std::int64_t Lookup::id(db::Transaction& transaction, const std::string& text, std::string_view column) {
    // Any miss, a text too wide included, gives 0; a hit's column is read before the statement is
    // closed.
    if (!find(transaction, text)) return 0;
    std::int64_t value = query_.asInt64(column);
    query_.close();
    return value;
}

std::string StoredTexts::comparable(const std::string& text) {
    // Only trailing blanks go: "ABC  " becomes "ABC", and a text of blanks only becomes empty.
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::optional<std::int64_t> StoredTexts::find(db::Attachment& connection, db::Transaction& transaction,
                                              const std::string& text) {
    // The width test comes before the read, so a text that cannot match never loads the column.
    if (!fitsColumn(text, width_)) return std::nullopt;
    if (!read_) {
        db::Statement all(connection, sql_);
        all.open(transaction);
        while (all.fetch()) texts_.try_emplace(comparable(all.asString(std::size_t{0})), all.asInt64(std::size_t{1}));
        read_ = true;
    }
    auto known = texts_.find(comparable(text));
    if (known == texts_.end()) return std::nullopt;
    return known->second;
}

void StoredTexts::add(const std::string& text, std::int64_t number) {
    // Before the first read nothing is kept; the map is filled only by that read.
    if (read_) texts_.try_emplace(comparable(text), number);
}

void StoredTexts::forget() {
    texts_.clear();
    read_ = false;
}

bool StoredPairs::mayHold(db::Attachment& connection, db::Transaction& transaction, std::int64_t first,
                          std::int64_t second) {
    // Read on the first question only; from then on pairs added through add() are answered from
    // memory with the rest.
    if (!read_) {
        db::Statement all(connection, sql_);
        all.open(transaction);
        while (all.fetch()) add(all.asInt64(std::size_t{0}), all.asInt64(std::size_t{1}));
        read_ = true;
    }
    return pairs_.contains(key(first, second));
}

std::string FoldedRows::folded(const std::vector<std::string>& texts) {
    std::string key;
    for (const std::string& text : texts) {
        std::string fold = text;
        for (std::size_t i = 0; i < fold.size(); ++i) {
            auto c = static_cast<unsigned char>(fold[i]);
            if (c >= 'A' && c <= 'Z') fold[i] = static_cast<char>(c + 32);
            // À to Þ (UTF-8 C3 80 to C3 9E) but ×: their lower case is 0x20 further on.
            if (c == 0xC3 && i + 1 < fold.size()) {
                auto next = static_cast<unsigned char>(fold[i + 1]);
                if (next >= 0x80 && next <= 0x9E && next != 0x97) fold[i + 1] = static_cast<char>(next + 0x20);
                ++i;
            }
        }
        // An all-blank text is erased whole: find_last_not_of gives npos, and npos + 1 is 0.
        fold.erase(fold.find_last_not_of(' ') + 1);
        key += fold;
        // The separator keeps {"ab","c"} apart from {"a","bc"}; {"Ávila ", "MX"} folds to "ávila"
        // and "mx", each followed by it.
        key += '\x01';
    }
    return key;
}

bool FoldedRows::mayHold(db::Attachment& connection, db::Transaction& transaction,
                         const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        if (!fitsColumn(text, width_)) return true;
    if (!read_) {
        db::Statement all(connection, sql_);
        all.open(transaction);
        std::vector<std::string> row(texts.size());
        while (all.fetch()) {
            bool complete = true;
            for (std::size_t i = 0; i < row.size(); ++i) {
                // Once a null is met, the rest of the row is left empty and the row is not kept,
                // since a null never matches.
                complete = complete && !all.isNull(i);
                row[i] = complete ? all.asString(i) : std::string();
            }
            if (complete) add(row);
        }
        read_ = true;
    }
    return rows_.contains(folded(texts));
}

ArticleFinder::ArticleFinder(db::Attachment& connection, std::string_view byNameSql, std::string_view byKeySql)
    : connection_(connection), byName_(connection, byNameSql, "NOMBRE", kArticleNameWidth),
      byKey_(connection, byKeySql, "CLAVE_ARTICULO", kArticleKeyWidth) {}

std::int64_t ArticleFinder::find(db::Transaction& transaction, const std::string& name, const std::string& key) {
    // In memory the name is tried first, then the key; an empty key reaches neither the map nor
    // the query.
    if (inMemory_) {
        if (auto id = names_.find(connection_, transaction, name)) return *id;
        if (key.empty()) return 0;
        return keys_.find(connection_, transaction, key).value_or(0);
    }
    if (std::int64_t id = byName_.id(transaction, name, "ARTICULO_ID")) return id;
    if (key.empty()) return 0;
    return byKey_.id(transaction, key, "ARTICULO_ID");
}

void ArticleFinder::addKey(const std::string& key, std::int64_t article) { keys_.add(key, article); }

void ArticleFinder::forgetKeys() { keys_.forget(); }

std::string keyCell(const db::Statement& query, std::string_view column) {
    // Always a text cell whatever the column's type; a null gives empty text and so a lone
    // apostrophe.
    return textCell(fieldText(query, query.columnIndex(column)));
}

std::string cell(const db::Statement& query, std::string_view column) {
    return fieldCell(query, query.columnIndex(column));
}

}  // namespace velmora
