/*
 * Holds the sign-in steps on a Tdm for one Session. testCredentials sets the configuration path
 * and connects to that database. companiesOf reads the user's access through fdConexionConfig and
 * lists company names. connectCompany builds the company database path, connects, and starts
 * fdTrans, and databaseVersion reads the highest VERSION_DB through fdConexion. configSettings and
 * companySettings read the Session's paths, so each path must be set before its connection is
 * made.
 */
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
    // Both settings carry the same credentials and server values and differ only in the database
    // path.
    return {database, s.user, s.password, s.accessKind, s.server, s.protocol};
}

}  // namespace

std::string configurationPath(const std::string& dataFolder) {
    // The folder's last character is reused as separator: "C:\Datos\" gives
    // "C:\Datos\System\Config.fdb", and an empty folder gives "SystemConfig.fdb".
    std::string last = dataFolder.empty() ? "" : dataFolder.substr(dataFolder.size() - 1);
    return dataFolder + "System" + last + "Config.fdb";
}

db::ConnectionSettings configSettings(const Session& session) { return settingsFor(session, session.configPath); }

db::ConnectionSettings companySettings(const Session& session) { return settingsFor(session, session.databasePath); }

void testCredentials(Tdm& dm, Session& session) {
    // configPath is stored first because configSettings reads it from the session.
    session.configPath = configurationPath(session.dataFolder);
    dm.connectConfig(configSettings(session));
}

std::vector<std::string> companiesOf(Tdm& dm, const std::string& user, const TraceLine& trace) {
    auto note = [&](const std::string& line) {
        if (trace) trace(line);
    };
    dm.fdTransConfig.restart();
    db::Statement access(dm.fdConexionConfig,
                         "select ACCESO_EMPRESAS,USUARIO_ID from USUARIOS where upper(nombre) = upper(:C_Usuario)");
    access.set("C_Usuario", user);
    std::string kind;
    std::int64_t userId = 0;
    // With no matching user, kind stays empty and userId stays 0, so unless the name is SYSDBA the
    // assigned-companies query runs for id 0.
    if (access.openFirst(dm.fdTransConfig)) {
        kind = access.asString("ACCESO_EMPRESAS");
        userId = access.asInt64("USUARIO_ID");
    }
    access.close();
    note("se cargan las empresas...");

    std::vector<std::string> names;
    if (kind == "T" || upper(user) == "SYSDBA") {
        note("Todas las empresas y/o es SYSDBA");
        db::Statement all(dm.fdConexionConfig, "select nombre_corto from empresas");
        all.open(dm.fdTransConfig);
        while (all.fetch()) names.push_back(all.asString(std::size_t{0}));
    } else {
        note("Empresas asignadas al usuario " + user);
        db::Statement assigned(dm.fdConexionConfig,
                               "select e.nombre_corto from empresas_usuarios eu left join empresas e "
                               "on(e.empresa_id =eu.empresa_id) where eu.usuario_id = :N_UsuarioID");
        assigned.set("N_UsuarioID", userId);
        assigned.open(dm.fdTransConfig);
        note("MUESTRA LAS EMPRESAS");
        while (assigned.fetch()) {
            names.push_back(assigned.asString(std::size_t{0}));
            note("Empresa: " + names.back());
        }
    }
    // std::sort compares byte by byte, so upper-case names come before lower-case ones.
    std::sort(names.begin(), names.end());
    return names;
}

void connectCompany(Tdm& dm, Session& session, const std::string& companyName, const TraceLine& trace) {
    session.user = upper(session.user);
    session.companyName = companyName;
    // Example: folder "C:\Datos\" and company "ACME" give "C:\Datos\ACME.fdb".
    session.databasePath = session.dataFolder + companyName + ".fdb";
    if (trace) trace("Se inicia conexion a empresa: " + session.databasePath);
    dm.connectCompany(companySettings(session));
    if (trace) trace("Se conecto a la base.\t" + session.databasePath);
    dm.fdTrans.start();
}

int databaseVersion(Tdm& dm) {
    dm.fdTransOnLine.restart();
    db::Statement fdQryOnLine(dm.fdConexion, "Select max(VERSION_DB) verBD\r\nFrom VERSIONES_DB");
    fdQryOnLine.openFirst(dm.fdTransOnLine);
    // max over an empty table still returns one row holding null, which asInt reads as 0.
    return fdQryOnLine.asInt("verBD");
}

// Both limits are inclusive: 1222 and 1265 are accepted, 1221 and 1266 are not.
bool versionSupported(int version) { return version >= 1222 && version <= 1265; }

}  // namespace velmora
