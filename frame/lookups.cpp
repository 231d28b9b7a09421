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
    if (query_.openFirst(transaction)) return true;
    query_.close();
    return false;
}

std::int64_t Lookup::id(db::Transaction& transaction, const std::string& text, std::string_view column) {
    if (!find(transaction, text)) return 0;
    std::int64_t value = query_.asInt64(column);
    query_.close();
    return value;
}

ArticleFinder::ArticleFinder(db::Attachment& connection, std::string_view byNameSql, std::string_view byKeySql)
    : byName_(connection, byNameSql, "NOMBRE", kArticleNameWidth),
      byKey_(connection, byKeySql, "CLAVE_ARTICULO", kArticleKeyWidth) {}

std::int64_t ArticleFinder::find(db::Transaction& transaction, const std::string& name, const std::string& key) {
    if (std::int64_t id = byName_.id(transaction, name, "ARTICULO_ID")) return id;
    if (key.empty()) return 0;
    return byKey_.id(transaction, key, "ARTICULO_ID");
}

std::string keyCell(const db::Statement& query, std::string_view column) { return "'" + cell(query, column); }

std::string cell(const db::Statement& query, std::string_view column) {
    return fieldText(query, query.columnIndex(column));
}

}  // namespace velmora
