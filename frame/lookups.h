// Lookups every loader shares: a row of a catalog by one text, and an article
// by its exact name or else by one of its keys.
#pragma once

#include "data/fb.h"

#include <cstdint>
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

}  // namespace velmora
