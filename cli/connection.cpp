/*
 * Builds a Session from the command-line options and the environment, then signs in and opens a
 * company, reporting each failure through the UserPort and returning false. Conflicting options
 * are the only case that is thrown, as UsageError, and this happens before any database work.
 * resolveSession must run first, because signIn and openCompany read the server, folder, user and
 * password it fills in. openCompany calls signIn itself, so a caller needs only one of the two.
 */
#include "cli/connection.h"

#include "data/platform.h"
#include "data/profiles.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace velmora::cli {

namespace fs = std::filesystem;

namespace {

// Shown for any sign-in failure that is neither a database held by another program nor a missing
// client library, with the driver's own text after a carriage return.
const char* kConnectFailed = "No se pudo conectar, el nombre de usuario o contraseña no son correctos, el servidor o "
                             "la conexiónson incorrectos";

std::string askPassword() {
    // With no terminal on standard input, nothing is printed and the password is left empty, so a
    // piped or scheduled run does not stop to wait for input.
    if (!platform::isTerminal(0)) return {};
    // The prompt goes to standard error so that standard output carries only the command's output.
    std::cerr << "Contraseña: " << std::flush;
    std::string password = platform::readHiddenLine();
    std::cerr << std::endl;
    return password;
}

std::string withSeparator(const fs::path& folder) {
    // A relative folder becomes absolute and normalized, and the trailing separator is added only
    // when missing: "demo-data" run from /work gives "/work/demo-data/".
    std::string text = fs::absolute(folder).lexically_normal().string();
    if (text.empty() || text.back() != fs::path::preferred_separator) text += fs::path::preferred_separator;
    return text;
}

}  // namespace

bool resolveSession(const CommandLine& line, UserPort& port, Session& session) {
    auto profileName = line.value("--perfil");
    auto dataFolder = line.value("--datos");
    auto server = line.value("--servidor");
    if (profileName && dataFolder) throw UsageError{"Use --perfil o --datos, no ambos"};
    if (server && !dataFolder) throw UsageError{"--servidor va con --datos"};
    if (profileName) {
        auto profile = readProfile(profileFile(), *profileName);
        if (!profile) {
            port.message("Seleccione una conexión, o la seleccionada es incorrecta.", "", Icon::None);
            return false;
        }
        session.accessKind = profile->accessKind;
        session.server = profile->server;
        session.protocol = profile->protocol;
        session.dataFolder = profile->dataFolder;
    } else {
        fs::path folder = dataFolder.value_or("demo-data");
        // Only the implicit ./demo-data is checked for existence here; a folder given with --datos
        // is passed on as given.
        if (!dataFolder && !fs::exists(folder)) {
            port.message("No existe la carpeta de demostración ./demo-data: créela con \"velmora-cli demo demo-data\" "
                         "o indique --perfil o --datos.",
                         "Quorva", Icon::Error);
            return false;
        }
        // A server run sets both the access kind and the protocol to "0"; a local run sets the
        // access kind to "1" and leaves the protocol empty.
        session.accessKind = server ? "0" : "1";
        session.server = server.value_or("");
        session.protocol = server ? "0" : "";
        // A server's folder is a path on that machine, so it is kept as typed and only gains a '/'
        // when it ends in neither slash: "D:\datos" becomes "D:\datos/".
        session.dataFolder = server ? *dataFolder : withSeparator(folder);
        if (server && !session.dataFolder.empty() && session.dataFolder.back() != '/' &&
            session.dataFolder.back() != '\\')
            session.dataFolder += '/';
    }
    session.user = line.value("--usuario").value_or("SYSDBA");
    auto password = platform::environment("VELMORA_CLAVE");
    // VELMORA_CLAVE wins; the prompt is reached only when the environment lookup returns nothing.
    session.password = password ? *password : askPassword();
    return true;
}

bool signIn(Tdm& dm, UserPort& port, Session& session, std::vector<std::string>& companies) {
    try {
        testCredentials(dm, session);
    } catch (const std::exception& e) {
        if (db::openInAnotherProgram(e))
            port.message(db::kOpenInAnotherProgram, "Quorva", Icon::Error);
        else if (std::string_view(e.what()).starts_with(platform::kFirebirdClientMissing))
            port.message(e.what(), "Quorva", Icon::Error);  // no user or server is at fault
        else
            port.message(std::string(kConnectFailed) + "\r" + e.what(), "Quorva", Icon::Error);
        return false;
    }
    try {
        companies = companiesOf(dm, session.user);
    } catch (const std::exception& e) {
        port.message(std::string("No se pudo conectar a revisar las empresas de la conexión.") + "\r" + e.what(), "",
                     Icon::None);
        return false;
    }
    return true;
}

bool openCompany(const CommandLine& line, Tdm& dm, UserPort& port, Session& session) {
    std::vector<std::string> companies;
    if (!signIn(dm, port, session, companies)) return false;
    auto wanted = line.value("--empresa");
    // Checked before a default is chosen, since front() of an empty list is not allowed.
    if (companies.empty()) {
        port.message("El usuario " + session.user + " no tiene empresas asignadas.", "Quorva", Icon::Error);
        return false;
    }
    std::string company = wanted.value_or(companies.front());
    // Both an explicit --empresa and the default must appear in the user's list, compared as exact
    // strings, case included.
    if (std::find(companies.begin(), companies.end(), company) == companies.end()) {
        port.message("La empresa " + company + " no está entre las empresas del usuario " + session.user + ".",
                     "Quorva", Icon::Error);
        return false;
    }
    try {
        connectCompany(dm, session, company);
        // The version is read through the company connection, so the check runs after
        // connectCompany and inside the same try; a throw there gets the company-specific message.
        if (!versionSupported(databaseVersion(dm))) {
            port.message("Error la versión no es compatible con tu base de datos.", "Quorva", Icon::Error);
            return false;
        }
    } catch (const std::exception& e) {
        port.message("No se pudo conectar a la empresa " + company + ": " +
                         (db::openInAnotherProgram(e) ? std::string(db::kOpenInAnotherProgram) : e.what()),
                     "Quorva", Icon::Error);
        return false;
    }
    return true;
}

}  // namespace velmora::cli
