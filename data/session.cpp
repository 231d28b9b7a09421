#include "data/session.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

db::ConnectionSettings settingsFor(const Session& s, const std::string& database) {
    return {database, s.user, s.password, s.accessKind, s.server, s.protocol};
}

}  // namespace

std::string configurationPath(const std::string& dataFolder) {
    std::string last = dataFolder.empty() ? "" : dataFolder.substr(dataFolder.size() - 1);
    return dataFolder + "System" + last + "Config.fdb";
}

db::ConnectionSettings configSettings(const Session& session) { return settingsFor(session, session.configPath); }

db::ConnectionSettings companySettings(const Session& session) { return settingsFor(session, session.databasePath); }

void testCredentials(Tdm& dm, Session& session) {
    session.configPath = configurationPath(session.dataFolder);
    dm.connectConfig(configSettings(session));
}

std::vector<std::string> companiesOf(Tdm& dm, const std::string& user) {
    dm.fdTransConfig.restart();
    db::Statement access(dm.fdConexionConfig,
                         "select ACCESO_EMPRESAS,USUARIO_ID from USUARIOS where upper(nombre) = upper(:C_Usuario)");
    access.set("C_Usuario", user);
    std::string kind;
    std::int64_t userId = 0;
    if (access.openFirst(dm.fdTransConfig)) {
        kind = access.asString("ACCESO_EMPRESAS");
        userId = access.asInt64("USUARIO_ID");
    }
    access.close();

    std::vector<std::string> names;
    bool all = kind == "T" || upper(user) == "SYSDBA";
    db::Statement list(dm.fdConexionConfig,
                       all ? "select nombre_corto from empresas"
                           : "select e.nombre_corto from empresas_usuarios eu left join empresas e "
                             "on(e.empresa_id =eu.empresa_id) where eu.usuario_id = :N_UsuarioID");
    if (!all) list.set("N_UsuarioID", userId);
    list.open(dm.fdTransConfig);
    while (list.fetch()) names.push_back(list.asString(std::size_t{0}));
    std::sort(names.begin(), names.end());
    return names;
}

void connectCompany(Tdm& dm, Session& session, const std::string& companyName) {
    session.user = upper(session.user);
    session.companyName = companyName;
    session.databasePath = session.dataFolder + companyName + ".fdb";
    dm.connectCompany(companySettings(session));
    dm.fdTrans.start();
}

int databaseVersion(Tdm& dm) {
    dm.fdTransOnLine.restart();
    db::Statement fdQryOnLine(dm.fdConexion, "Select max(VERSION_DB) verBD\r\nFrom VERSIONES_DB");
    fdQryOnLine.openFirst(dm.fdTransOnLine);
    return fdQryOnLine.asInt("verBD");
}

bool versionSupported(int version) { return version >= 1222 && version <= 1265; }

}  // namespace velmora
