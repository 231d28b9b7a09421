// The session values of one run and the sign-in steps shared by the windows and
// velmora-cli: credential test, the user's companies, the company connection and the
// version check.
#pragma once

#include "data/tdm.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora {

struct Session {
    std::string user;
    std::string password;
    std::string accessKind;  // "0": through a server
    std::string server;
    std::string protocol;    // "0" TCP/IP, "1" NetBEUI, "2" SPX
    std::string dataFolder;  // ends in a path separator
    std::string configPath;
    std::string companyName;
    std::string databasePath;
};

// data folder + "System" + the folder's last character + "Config.fdb".
std::string configurationPath(const std::string& dataFolder);

db::ConnectionSettings configSettings(const Session& session);
db::ConnectionSettings companySettings(const Session& session);

// Connects the configuration database with the session's credentials; a failure
// means wrong credentials, server, protocol or data folder.
void testCredentials(Tdm& dm, Session& session);

// Receives the run-trace lines of the steps below (the windows keep them; the
// command line does not).
using TraceLine = std::function<void(const std::string& line)>;

// The short names of the companies the user may open ("T" access or SYSDBA: all of
// them; otherwise those assigned), sorted as the company list shows them.
std::vector<std::string> companiesOf(Tdm& dm, const std::string& user, const TraceLine& trace = {});

// Upper-cases the user, builds the database path, connects the company and starts fdTrans.
void connectCompany(Tdm& dm, Session& session, const std::string& companyName, const TraceLine& trace = {});

// Highest VERSION_DB of the company database, read in fdTransOnLine.
int databaseVersion(Tdm& dm);
bool versionSupported(int version);

}  // namespace velmora
