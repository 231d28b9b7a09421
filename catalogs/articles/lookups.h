// Lookups shared by the article tabs: a row of a catalog by one text, and an article
// by its exact name or else by one of its keys.
#pragma once

#include "data/fb.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::articles {

// A lookup by one text parameter, prepared once per run.
class Lookup {
public:
    Lookup(db::Attachment& connection, std::string_view sql, std::string_view parameter);
    // The first row found, left open for reading (close() when done); false when none.
    bool find(db::Transaction& transaction, const std::string& text);
    // A key column of the first row found, or 0.
    std::int64_t id(db::Transaction& transaction, const std::string& text, std::string_view column);
    db::Statement& query() { return query_; }
    void close() { query_.close(); }

private:
    db::Statement query_;
    std::string parameter_;
};

// An article by its exact name (parameter NOMBRE), else by any of its keys (parameter
// CLAVE_ARTICULO), with the lookup texts of the calling tab.
class ArticleFinder {
public:
    ArticleFinder(db::Attachment& connection, std::string_view byNameSql, std::string_view byKeySql);
    // Its ARTICULO_ID, or 0 when neither the name nor the key (an empty key included) is found.
    std::int64_t find(db::Transaction& transaction, const std::string& name, const std::string& key);

private:
    Lookup byName_;
    Lookup byKey_;
};

// The principal key column of the downloads: an apostrophe before the key keeps it as
// text in the workbook (00123 keeps its zeros); no key gives a lone apostrophe, an
// empty cell.
std::string keyCell(const db::Statement& query, std::string_view column);

// A field of the current record as the download tables hold it.
std::string cell(const db::Statement& query, std::string_view column);

}  // namespace velmora::articles
