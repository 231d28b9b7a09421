/*
 * Reads the ERP's ProgramData.xml with expat in a single pass. Parser keeps the stack of open
 * element names and follows only the first element at each level of
 * ProgramData/LocalMachine/Software/Microsip/Conexiones. The children of that Conexiones are
 * profiles, and their children are values whose text is kept. listProfiles and readProfile each
 * parse the file anew and take what they need from the result.
 */
#include "data/profiles.h"

#include "data/platform.h"

#include <expat.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace velmora {

namespace fs = std::filesystem;

fs::path profileFile() { return platform::commonAppDataFolder() / "Microsip" / "ProgramData.xml"; }

namespace {

const char* const kPath[] = {"ProgramData", "LocalMachine", "Software", "Microsip", "Conexiones"};
constexpr std::size_t kConnectionsDepth = 5;

// What the file holds along ProgramData/LocalMachine/Software/Microsip/Conexiones.
struct Parsed {
    bool microsip = false;
    bool connections = false;
    std::vector<std::string> names;
    std::map<std::string, std::map<std::string, std::string>> values;  // first profile of each name wins
};

struct Parser {
    Parsed result;
    std::vector<std::string> stack;
    bool onPath = true;  // every open element so far follows kPath (the first of each)
    // Counts, for each level 1 to 5, the elements met that match the path prefix; a count above 1
    // marks a second such element.
    std::vector<int> seenOnPath = std::vector<int>(kConnectionsDepth, 0);
    std::string text;

    bool followsPath() const {
        for (std::size_t i = 0; i < stack.size() && i < kConnectionsDepth; ++i)
            if (stack[i] != kPath[i]) return false;
        return true;
    }

    void start(const char* name) {
        stack.emplace_back(name);
        // text is cleared at every start and end tag, so at an end tag it holds only the data
        // after the last tag. For a leaf element, that is its whole content.
        text.clear();
        std::size_t depth = stack.size();
        if (!followsPath()) return;
        // Once any level has seen a second element, firstOfPath stays false, so nothing after it
        // is collected.
        if (depth <= kConnectionsDepth && ++seenOnPath[depth - 1] > 1) return;  // only the first of each
        // Depth 4 is Microsip, depth 5 Conexiones, depth 6 a profile and depth 7 one of its
        // values.
        if (depth == 4) result.microsip = true;
        if (depth == kConnectionsDepth) result.connections = true;
        if (depth == kConnectionsDepth + 1 && firstOfPath()) {
            // A repeated profile name is listed again but keeps a single entry in values.
            result.names.push_back(stack.back());
            result.values.try_emplace(stack.back());
        }
    }

    bool firstOfPath() const {
        for (std::size_t i = 0; i < kConnectionsDepth; ++i)
            if (seenOnPath[i] != 1) return false;
        return true;
    }

    void end() {
        if (stack.size() == kConnectionsDepth + 2 && followsPath() && firstOfPath()) {
            auto& profile = result.values[stack[kConnectionsDepth]];
            // try_emplace keeps the first value element of each name within a profile.
            profile.try_emplace(stack.back(), text);
        }
        stack.pop_back();
        text.clear();
    }
};

Parsed parse(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("No se pudo leer el archivo: " + file.string());
    std::stringstream content;
    // The file is read whole and in binary, so expat gets its bytes unchanged.
    content << in.rdbuf();
    std::string xml = content.str();

    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
    Parser state;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(
        parser.get(), [](void* data, const XML_Char* name, const XML_Char**) { static_cast<Parser*>(data)->start(name); },
        [](void* data, const XML_Char*) { static_cast<Parser*>(data)->end(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* s, int length) {
        static_cast<Parser*>(data)->text.append(s, static_cast<std::size_t>(length));
    });
    // One call with isFinal true parses the whole text.
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_ERROR)
        throw std::runtime_error("El archivo " + file.string() + " no es un XML válido: " +
                                 XML_ErrorString(XML_GetErrorCode(parser.get())) + " (línea " +
                                 std::to_string(XML_GetCurrentLineNumber(parser.get())) + ")");
    return state.result;
}

}  // namespace

ProfileList listProfiles(const fs::path& file) {
    ProfileList list;
    // A missing file is not an error: the list comes back empty with fileFound false. A malformed
    // file throws from parse.
    if (!fs::exists(file)) return list;
    list.fileFound = true;
    Parsed parsed = parse(file);
    list.connectionsFound = parsed.connections;
    list.names = parsed.names;
    return list;
}

std::optional<Profile> readProfile(const fs::path& file, const std::string& name) {
    if (!fs::exists(file)) return std::nullopt;
    Parsed parsed = parse(file);
    auto found = parsed.values.find(name);
    // All three must be present: the Microsip element, the Conexiones element and the named
    // profile.
    if (!parsed.microsip || !parsed.connections || found == parsed.values.end()) return std::nullopt;
    auto value = [&](const char* element) {
        auto v = found->second.find(element);
        return v == found->second.end() ? std::string() : v->second;
    };
    return Profile{value("Tipo_de_acceso"), value("Nombre_del_servidor"), value("Protocolo"),
                   value("Directorio_de_datos")};
}

}  // namespace velmora
