/*
 * Reads the price lists and the article discount policies as id and name pairs, and finds an id by
 * its name. Both reads share one helper that starts fdPoliticasTrans when it is inactive and sets
 * NOMBRE to null, so the OR branch matches every row.
 */
#include "policies/page_lists.h"

#include "policies/policy_steps.h"

namespace velmora::policies {

namespace {

std::vector<ListEntry> readList(Tdm& dm, const std::string& sql, const char* keyColumn) {
    if (!dm.fdPoliticasTrans.active()) dm.fdPoliticasTrans.start();
    db::Statement query(dm.fdConexion, sql);
    query.setNull("NOMBRE");
    query.open(dm.fdPoliticasTrans);
    std::vector<ListEntry> entries;
    while (query.fetch()) entries.push_back({query.asInt64(keyColumn), query.asString("NOMBRE")});
    query.close();
    return entries;
}

}  // namespace

std::vector<ListEntry> priceLists(Tdm& dm) {
    return readList(dm, sqlLines({"SELECT * FROM PRECIOS_EMPRESA", "WHERE NOMBRE = :NOMBRE", "OR :NOMBRE IS NULL"}),
                    "PRECIO_EMPRESA_ID");
}

std::vector<ListEntry> articlePolicies(Tdm& dm) {
    return readList(dm,
                    sqlLines({"SELECT * FROM POLITICAS_DSCTOS_ART_CLI", "WHERE NOMBRE = :NOMBRE", "OR :NOMBRE IS NULL"}),
                    "politica_dscto_art_cli_id");
}

// The comparison is exact, so a name typed with another case or with extra spaces gives nullopt.
std::optional<std::int64_t> idOf(const std::vector<ListEntry>& entries, const std::string& name) {
    for (const ListEntry& e : entries)
        if (e.name == name) return e.id;
    return std::nullopt;
}

}  // namespace velmora::policies
