// The connection profiles the ERP keeps in ProgramData.xml (read only).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct Profile {
    std::string accessKind;  // Tipo_de_acceso
    std::string server;      // Nombre_del_servidor
    std::string protocol;    // Protocolo
    std::string dataFolder;  // Directorio_de_datos
};

// The common application-data folder + "Microsip/ProgramData.xml".
std::filesystem::path profileFile();

struct ProfileList {
    bool fileFound = false;
    bool connectionsFound = false;  // the Conexiones element
    std::vector<std::string> names;
};

// The profile names in document order.
ProfileList listProfiles(const std::filesystem::path& file);

// The four values of one profile; nothing when the file, the Microsip element,
// Conexiones or the profile is missing. A missing value reads as empty text.
std::optional<Profile> readProfile(const std::filesystem::path& file, const std::string& name);

}  // namespace velmora
