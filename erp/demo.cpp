#include "erp/demo.h"

#include "data/fb.h"
#include "erp/creator.h"
#include "sheet/spreadsheet.h"

#include <fstream>

namespace velmora::erp {

namespace fs = std::filesystem;

namespace {

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw db::Error("No se pudo escribir el archivo: " + file.string());
}

// Sample workbooks for the places tab: new rows and a few that the demo already has.
void writeSampleWorkbook(const fs::path& file, sheet::TextTable rows) {
    fs::create_directories(file.parent_path());
    sheet::Spreadsheet book;
    book.NewWorkbook();
    const int count = static_cast<int>(rows.size());
    const int columns = static_cast<int>(rows.front().size());
    book.WriteBlock(count, columns, std::move(rows));
    book.AutoFitColumns();
    book.SaveWorkbookAs(file.string());
    book.QuitSpreadsheet();
}

std::vector<fs::path> writeSampleWorkbooks(const fs::path& folder) {
    const fs::path countries = folder / "paises.xlsx", states = folder / "estados.xlsx",
                   cities = folder / "ciudades.xlsx";
    writeSampleWorkbook(countries, {{"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"},
                                    {"Guatemala", "GUA", "GTM"},
                                    {"Canadá", "CAN", "CAN"},
                                    {"México", "MEX", "MEX"},
                                    {"Belice", "", "BLZ"}});
    writeSampleWorkbook(states, {{"ESTADO", "NOMBRE ABREVIADO", "CLAVE FISCAL", "PAIS"},
                                 {"Petén", "PET", "PE", "Guatemala"},
                                 {"Quebec", "QC", "QC", "Canadá"},
                                 {"Nuevo León", "NL", "NLE", "México"},
                                 {"Ontario", "ON", "ON", "Atlántida"}});
    writeSampleWorkbook(cities, {{"CIUDAD", "CLAVE FISCAL", "ESTADO"},
                                 {"Flores", "", "Petén"},
                                 {"Montreal", "", "Quebec"},
                                 {"Monterrey", "", "Nuevo León"},
                                 {"Toronto", "", "Ontario"}});
    return {countries, states, cities};
}

}  // namespace

std::string demoProfileXml(const fs::path& dataFolder) {
    // The data folder ends in a separator: company paths are folder + name + ".fdb".
    std::string folder = (dataFolder / "").string();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ProgramData>\n"
           "  <LocalMachine>\n"
           "    <Software>\n"
           "      <Microsip>\n"
           "        <Conexiones>\n"
           "          <Demo>\n"
           "            <Tipo_de_acceso>1</Tipo_de_acceso>\n"
           "            <Nombre_del_servidor>localhost</Nombre_del_servidor>\n"
           "            <Protocolo>0</Protocolo>\n"
           "            <Directorio_de_datos>" +
           xmlEscaped(folder) +
           "</Directorio_de_datos>\n"
           "          </Demo>\n"
           "        </Conexiones>\n"
           "      </Microsip>\n"
           "    </Software>\n"
           "  </LocalMachine>\n"
           "</ProgramData>\n";
}

DemoSummary createDemo(const fs::path& folder, bool replace) {
    fs::path root = fs::absolute(folder).lexically_normal();
    if (fs::exists(root) && !replace)
        throw db::Error("La carpeta ya existe: " + root.string() + " (use --reemplazar para crearla de nuevo)");

    const bool existed = fs::exists(root);
    DemoSummary summary{root, {}};
    fs::path config = root / "System" / "Config.fdb";
    fs::path demo = root / "DEMO.fdb";
    fs::path tests = root / "PRUEBAS.fdb";
    fs::path profile = root / "Microsip" / "ProgramData.xml";
    for (const fs::path& file : {config, demo, tests, profile}) fs::remove(file);
    fs::remove_all(root / "Libros");
    try {
        createConfigDatabase(config, {"demo_config"});
        summary.files.push_back(config);
        createCompanyDatabase(demo, {"demo_company"});
        summary.files.push_back(demo);
        createCompanyDatabase(tests);
        summary.files.push_back(tests);
        writeFile(profile, demoProfileXml(root));
        summary.files.push_back(profile);
        for (const fs::path& workbook : writeSampleWorkbooks(root / "Libros")) summary.files.push_back(workbook);
    } catch (...) {
        // Leave no half-made demo behind: a later run would take it for a finished one.
        std::error_code ec;
        if (existed)
            for (const fs::path& file : summary.files) fs::remove(file, ec);
        else
            fs::remove_all(root, ec);
        throw;
    }
    return summary;
}

}  // namespace velmora::erp
