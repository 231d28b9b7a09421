/*
 * Creates a new database file and fills it from scripts built into the program: the base script
 * first, then each extra script in the order given. Company and configuration databases differ
 * only in the base script's name, and any failure deletes the file before the error goes on.
 */
#include "erp/creator.h"

#include "data/fb.h"
#include "data/script.h"
#include "erp/scripts.h"

namespace velmora::erp {

namespace fs = std::filesystem;

std::string_view script(std::string_view name) {
    // Exact-name search over the embedded scripts; an unknown name throws instead of giving empty
    // text.
    for (const auto& [scriptName, text] : embeddedScripts())
        if (scriptName == name) return text;
    throw db::Error("El programa no incluye el script de base de datos \"" + std::string(name) + "\".");
}

namespace {

void createDatabase(const fs::path& file, std::string_view schema, const std::vector<std::string_view>& extras) {
    if (fs::exists(file)) throw db::Error("La base de datos ya existe: " + file.string());
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    try {
        db::Attachment attachment;
        attachment.create(file.string());
        db::runScript(attachment, script(schema));
        for (std::string_view extra : extras) db::runScript(attachment, script(extra));
        attachment.disconnect();
    } catch (...) {
        // A half-built database is of no use to anyone.
        std::error_code ec;
        // Removal errors land in ec so that the original exception is the one the caller sees.
        fs::remove(file, ec);
        throw;
    }
}

}  // namespace

void createCompanyDatabase(const fs::path& file, const std::vector<std::string_view>& extraScripts) {
    createDatabase(file, "company", extraScripts);
}

void createConfigDatabase(const fs::path& file, const std::vector<std::string_view>& extraScripts) {
    createDatabase(file, "config", extraScripts);
}

}  // namespace velmora::erp
