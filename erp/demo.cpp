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

// An article row, A to U: key, name, units, stored, normal tracking, line and group,
// active, prices without tax, 16 % tax, list and minimum price.
std::vector<std::string> demoArticle(const char* key, const char* name, const char* unit, const char* line,
                                     const char* group, const char* list, const char* minimum) {
    return {key, "", name, unit, unit, "1", "N", "S", "N", "0", "N", line, group, "", "A", "", "", "N", "16",
            list, minimum};
}

// A client row, A to AJ: keys, name, RFC, credit, terms, the boxes, the main address in
// the places the plan loaded first, a legal person's tax regime.
std::vector<std::string> demoClient(const char* key, const char* name, const char* rfc, const char* street,
                                    const char* city, const char* state) {
    std::vector<std::string> row(36);
    row[0] = key, row[2] = name, row[5] = rfc, row[6] = "20000", row[7] = "CONTADO", row[8] = "MAYOREO";
    row[12] = "S", row[13] = "N", row[14] = "N", row[15] = "N", row[16] = "S";
    row[18] = street, row[24] = city, row[25] = state, row[27] = "México", row[29] = "64000";
    row[34] = "M", row[35] = "601";
    return row;
}

// A supplier row, A to AI.
std::vector<std::string> demoSupplier(const char* name, const char* key, const char* rfc, const char* city,
                                      const char* state) {
    std::vector<std::string> row(35);
    row[0] = name, row[1] = key, row[5] = rfc, row[6] = "50000", row[8] = "Peso mexicano", row[9] = "CONTADO";
    row[12] = "S", row[14] = "N", row[22] = city, row[23] = state, row[25] = "México", row[32] = "N";
    return row;
}

// A small complete company for PRUEBAS, one workbook per load, and the plan that moves it.
std::vector<fs::path> writeDemoPlan(const fs::path& folder) {
    std::vector<fs::path> files;
    auto book = [&](const char* name, sheet::TextTable rows) {
        files.push_back(folder / name);
        writeSampleWorkbook(files.back(), std::move(rows));
    };
    book("paises.xlsx", {{"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"}, {"México", "MEX", "MEX"}});
    book("estados.xlsx", {{"ESTADO", "NOMBRE ABREVIADO", "CLAVE FISCAL", "PAIS"},
                          {"Nuevo León", "NL", "NLE", "México"},
                          {"Jalisco", "JAL", "JAL", "México"}});
    book("ciudades.xlsx", {{"CIUDAD", "CLAVE FISCAL", "ESTADO"},
                           {"Monterrey", "", "Nuevo León"},
                           {"Guadalajara", "", "Jalisco"}});
    book("articulos.xlsx",
         {{"CLAVE", "CLAVE ALTERNA", "ARTICULO", "UNIDAD DE MEDIDA", "UNIDAD DE COMPRA", "CONTENIDO", "ES JUEGO",
           "ALMACENABLE", "PESADO EN BASCULA", "PESO UNITARIO", "SEGUIMIENTO", "LINEA", "GRUPO", "CLAVE SAT",
           "ESTATUS", "FECHA SUSPENSION", "CAUSA SUSPENSION", "PRECIOS CON IMPUESTOS", "IMPUESTO", "PRECIO DE LISTA",
           "PRECIO MINIMO"},
          demoArticle("CAF-250", "Café molido 250 g", "PIEZA", "CAFE", "ABARROTES", "85", "70"),
          demoArticle("CAF-1K", "Café en grano 1 kg", "PIEZA", "CAFE", "ABARROTES", "290", "250"),
          demoArticle("AZU-1K", "Azúcar estándar 1 kg", "PIEZA", "ENDULZANTES", "ABARROTES", "32", "27"),
          demoArticle("TAZ-01", "Taza de cerámica", "PIEZA", "ACCESORIOS", "MENAJE", "60", "45")});
    book("clientes.xlsx",
         {{"CLAVE", "CLAVE ALTERNA", "CLIENTE", "CONTACTO 1", "CONTACTO 2", "RFC", "LIMITE DE CREDITO",
           "CONDICIONES DE PAGO", "TIPO DE CLIENTE", "ZONA DEL CLIENTE", "COBRADOR", "VENDEDOR", "COBRAR IMPUESTOS",
           "SUJETO DE IEPS", "RETIENE IMPUESTOS", "CARGAR MORATORIOS", "EMITIR EDO. CUENTA", "EMITIR CFDI RECIBO DE PAGO",
           "CALLE", "NO. EXTERIOR", "NO. INTERIOR", "COLONIA", "POBLACION", "REFERENCIA", "CIUDAD", "ESTADO",
           "ESTADO ABREVIADO", "PAIS", "PAIS ABREVIADO", "CODIGO POSTAL", "TELEFONO 1", "TELEFONO 2", "FAX", "E-MAIL",
           "TIPO DE PERSONA", "CLAVE DEL REGIMEN"},
          demoClient("C-001", "Cafetería La Esquina", "CLE010101AB1", "Av. Juárez 100", "Monterrey", "Nuevo León"),
          demoClient("C-002", "Abarrotes Don Pepe", "ADP020202CD2", "Calle Hidalgo 25", "Guadalajara", "Jalisco")});
    book("proveedores.xlsx",
         {{"PROVEEDOR", "CLAVE", "CLAVE ALTERNA", "CONTACTO 1", "CONTACTO 2", "RFC", "LIMITE DE CREDITO",
           "ORDEN MINIMA", "MONEDA", "CONDICIONES DE PAGO", "TIPO DE PROVEEDOR", "CONCEPTO BANCARIO", "CARGA IMPUESTOS",
           "SUJETO DE IEPS", "RETENER IMPUESTOS", "PROVEEDOR EXTRANJERO", "CALLE", "NO. EXTERIOR", "NO. INTERIOR",
           "COLONIA", "POBLACION", "REFERENCIA", "CIUDAD", "ESTADO", "ESTADO ABREVIADO", "PAIS", "PAIS ABREVIADO",
           "CODIGO POSTAL", "TELEFONO 1", "TELEFONO 2", "FAX", "E-MAIL", "ESTATUS", "FECHA DE SUSPENSION",
           "CAUSA DE SUSPENSION"},
          demoSupplier("Tostadores del Norte", "P-001", "TNO030303EF3", "Monterrey", "Nuevo León"),
          demoSupplier("Ingenio Azucarero de Occidente", "P-002", "IAO040404GH4", "Guadalajara", "Jalisco")});
    book("politica-articulos.xlsx", {{"L", "", "CAFE", "5"}, {"A", "TAZ-01", "Taza de cerámica", "10"}});
    book("entrada-inventario-inicial.xlsx", {{"CLAVE", "ARTICULO", "UNIDADES", "COSTO"},
                                             {"CAF-250", "Café molido 250 g", "120", "48"},
                                             {"CAF-1K", "Café en grano 1 kg", "40", "170"},
                                             {"AZU-1K", "Azúcar estándar 1 kg", "200", "18"},
                                             {"TAZ-01", "Taza de cerámica", "36", "25"}});
    const fs::path plan = folder / "plan.txt";
    writeFile(plan,
              "# Plan de demostración: una empresa pequeña completa para PRUEBAS, en orden de dependencias.\n"
              "# Desde la carpeta que contiene demo-data:\n"
              "#   velmora-cli plan ejecutar demo-data/Plan/plan.txt\n"
              "# La línea \"empresa\" elige la empresa cuando la línea de comandos no lleva --empresa.\n"
              "empresa PRUEBAS\n"
              "\n"
              "# Lugares, que nombran las direcciones de clientes y proveedores\n"
              "paises paises.xlsx --encabezados\n"
              "estados estados.xlsx --encabezados\n"
              "ciudades ciudades.xlsx --encabezados\n"
              "\n"
              "# Artículos con su línea, grupo, impuesto y precios de lista y mínimo\n"
              "articulos articulos.xlsx --encabezados\n"
              "\n"
              "# Clientes y proveedores; las condiciones de pago y el tipo de cliente que falten se crean\n"
              "clientes clientes.xlsx --encabezados\n"
              "proveedores proveedores.xlsx --encabezados\n"
              "\n"
              "# Política de descuento por artículo (la fila 1 es un dato)\n"
              "politica-articulos politica-articulos.xlsx --nombre \"Descuento de apertura\" --descuento 2\n"
              "\n"
              "# Inventario inicial en el almacén general\n"
              "entrada entrada-inventario-inicial.xlsx --concepto \"Inventario inicial\" --almacen \"Almacén general\" "
              "--folio INI-001 --encabezados\n");
    files.push_back(plan);
    return files;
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
    fs::remove_all(root / "Plan");
    try {
        createConfigDatabase(config, {"demo_config"});
        summary.files.push_back(config);
        createCompanyDatabase(demo, {"demo_company"});
        summary.files.push_back(demo);
        createCompanyDatabase(tests, {"new_company"});
        summary.files.push_back(tests);
        writeFile(profile, demoProfileXml(root));
        summary.files.push_back(profile);
        for (const fs::path& workbook : writeSampleWorkbooks(root / "Libros")) summary.files.push_back(workbook);
        for (const fs::path& file : writeDemoPlan(root / "Plan")) summary.files.push_back(file);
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
