/*
 * Tests the load of articles' particular data. Each row picks an article by key or name and names
 * a field by its column. Its value is checked against the field's type in ATRIBUTOS before it is
 * written to LIBRES_ARTICULOS. SetUp adds one column per type, describes them, and gives COLOR a
 * list. load runs the loader with or without updating, and data reads the stored columns back by
 * article name. The tests cover the value checks, a second row for one article, a database
 * refusal, a download that loads back unchanged, and the quoting of identifiers.
 */
#include "catalogs/articles/particular_data.h"
#include "data/platform.h"
#include "tests/catalogs/demo_company_fixture.h"

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

using test::Rows;
using test::Shown;

// Particular-data fields of every type, described in ATRIBUTOS as the ERP does. "INNER"
// is a reserved word and NOTA "2" carries double quotes: both only work quoted.
class ParticularDataTest : public test::DemoCompanyTest {
protected:
    void SetUp() override {
        DemoCompanyTest::SetUp();
        // Starting empty lets each test compare data() with exactly what it loaded.
        execute("DELETE FROM LIBRES_ARTICULOS");  // the demo's own values; its fields stay
        execute("ALTER TABLE LIBRES_ARTICULOS ADD EDAD INTEGER, ADD PESO_NETO NUMERIC(18,3), ADD COLOR INTEGER, "
                "ADD CADUCIDAD DATE, ADD FRAGIL CHAR(1), ADD NOTA VARCHAR(20), ADD \"INNER\" VARCHAR(10), "
                "ADD \"NOTA \"\"2\"\"\" VARCHAR(10)");
        // Each entry holds the id, column, type letter and scale. EDAD and PESO_NETO share type N
        // but differ in scale, so 1.5 fails for EDAD while 2.5 passes for PESO_NETO.
        const char* fields[][4] = {{"900", "EDAD", "N", "0"},      {"901", "PESO_NETO", "N", "3"},
                                   {"902", "COLOR", "L", "0"},     {"903", "CADUCIDAD", "F", "0"},
                                   {"904", "FRAGIL", "S", "0"},    {"905", "NOTA", "C", "0"},
                                   {"906", "INNER", "C", "0"},     {"907", "NOTA \"2\"", "C", "0"}};
        for (auto& f : fields)
            execute(std::string("INSERT INTO ATRIBUTOS (ATRIBUTO_ID, CLAVE_OBJETO, NOMBRE, NOMBRE_COLUMNA, TIPO, "
                                "ESCALA) VALUES (") +
                    f[0] + ", 'ARTICULOS', 'Campo " + f[0] + "', '" + f[1] + "', '" + f[2] + "', " + f[3] + ")");
        // A field of another object, which article rows must not reach.
        execute("INSERT INTO ATRIBUTOS (ATRIBUTO_ID, CLAVE_OBJETO, NOMBRE, NOMBRE_COLUMNA, TIPO) "
                "VALUES (908, 'CLIENTES', 'De clientes', 'ZONA_ENTREGA', 'C')");
        // COLOR stores the list entry's id, so Azul is kept as 911. The match is case-sensitive,
        // which is why azul is refused.
        execute("INSERT INTO LISTAS_ATRIBUTOS (LISTA_ATRIB_ID, ATRIBUTO_ID, VALOR_DESPLEGADO) VALUES (910, 902, 'Rojo')");
        execute("INSERT INTO LISTAS_ATRIBUTOS (LISTA_ATRIB_ID, ATRIBUTO_ID, VALOR_DESPLEGADO) VALUES (911, 902, 'Azul')");
    }

    // With update true, a row may change an article that already has particular data.
    RunResult load(const Rows& rows, bool update = false, bool header = false) {
        return articles::loadParticularData(dm, port, log, {workbook(rows), header}, {update});
    }
    Rows data(const std::string& columns = "L.*") {
        return query("SELECT A.NOMBRE, " + columns +
                     " FROM LIBRES_ARTICULOS L JOIN ARTICULOS A ON A.ARTICULO_ID = L.ARTICULO_ID ORDER BY 1");
    }
};

TEST_F(ParticularDataTest, ValuesAreCheckedByTheirFieldType) {
    // An empty reason means the row is stored and writes no line. "-" stands for the
    // article-not-found line, which also names the article.
    struct Case {
        std::vector<std::string> row;
        std::string reason;  // empty: stored
    } cases[] = {
        {{"", "Refresco de cola 2 L", "EDAD", "12"}, ""},
        {{"", "Cloro 950 ml", "EDAD", "1.5"}, "EL VALOR NO ES NUMERICO O VALOR ENTERO"},
        {{"", "Cloro 950 ml", "EDAD", "0"}, "VALOR INVALIDO"},
        {{"", "Agua mineral 600 ml", "PESO_NETO", "2.5"}, ""},
        {{"", "Cloro 950 ml", "PESO_NETO", "abc"}, "EL VALOR NO ES NUMERICO"},
        {{"", "Cloro 950 ml", "PESO_NETO", "-1"}, "VALOR INVALIDO"},
        {{"", "Jugo de piña 1 L", "COLOR", "Azul"}, ""},
        {{"", "Cloro 950 ml", "COLOR", "azul"}, "EL VALOR NOSE ENCUENTRA EN LA LISTA DEL CAMPO"},
        {{"", "Cloro 950 ml", "COLOR", std::string(80, 'a')}, "EL VALOR NOSE ENCUENTRA EN LA LISTA DEL CAMPO"},
        {{"", "Café soluble 200 g", "CADUCIDAD", "31/12/2026"}, ""},
        {{"", "Cloro 950 ml", "CADUCIDAD", "31/02/2026"}, "EL VALOR NO ES FECHA"},
        {{"", "Atún en agua 140 g", "FRAGIL", "S"}, ""},
        {{"", "Cloro 950 ml", "FRAGIL", "s"}, "EL VALOR NO ES LOGICO, DEBE SER UN VALOR DE 'S' O 'N'"},
        {{"", "Cinta métrica 5 m", "NOTA", "cualquier texto"}, ""},
        {{"", "Martillo de uña 16 oz", "INNER", "dentro"}, ""},
        {{"", "Cloro 950 ml", "NOTA = 'x', EDAD", "1"}, "EL CAMPO NO EXISTE"},
        {{"", "Cloro 950 ml", "NOTA\" = 'x' WHERE 1 = 1; DELETE FROM ARTICULOS; --", "1"}, "EL CAMPO NO EXISTE"},
        {{"", "Cloro 950 ml", "nota", "1"}, "EL CAMPO NO EXISTE"},
        {{"", "Cloro 950 ml", "ZONA_ENTREGA", "1"}, "EL CAMPO NO EXISTE"},  // another object's field
        {{"FER-002", "Desarmador", "NOTA \"2\"", "comillas"}, ""},          // found by its key
        {{"", "No existe", "NOTA", "x"}, "-"},
        {{"LIM-003", "", "", ""}, "FALTA ALGUN CAMPO OBLIGATORIO"},
        {{"", "Frijoles refritos 430 g", "EDAD", "7"}, ""},  // no end of data at an empty name
    };
    Rows rows;
    std::vector<std::string> expected;
    // There is no header, so log rows are numbered from 1.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        rows.push_back(cases[i].row);
        const std::string n = std::to_string(i + 1);
        if (cases[i].reason == "-")
            expected.push_back("IGNORADO\tNo existe\tLINEA: " + n + "\tEL ARTICULO NO EXISTE");
        else if (!cases[i].reason.empty())
            expected.push_back("IGNORADO\tLINEA: " + n + "\t" + cases[i].reason);
    }
    expected.push_back("TERMINADO");
    // Field names carrying SQL text must only fail the name lookup and leave ARTICULOS untouched.
    const std::int64_t articles = count("SELECT COUNT(*) FROM ARTICULOS");
    EXPECT_EQ(load(rows), RunResult::Completed) << port.messages[0].text;
    EXPECT_EQ(log.lines(), expected);
    // Only rows with an empty reason appear. Desarmador is stored under its full name because
    // FER-002 found it, and dates read back in ISO form.
    EXPECT_EQ(data("L.EDAD, L.PESO_NETO, L.COLOR, L.CADUCIDAD, L.FRAGIL, L.NOTA, L.\"INNER\", L.\"NOTA \"\"2\"\"\""),
              (Rows{{"Agua mineral 600 ml", "", "2.500", "", "", "", "", "", ""},
                    {"Atún en agua 140 g", "", "", "", "", "S", "", "", ""},
                    {"Café soluble 200 g", "", "", "", "2026-12-31", "", "", "", ""},
                    {"Cinta métrica 5 m", "", "", "", "", "", "cualquier texto", "", ""},
                    {"Desarmador de cruz 6 pulgadas", "", "", "", "", "", "", "", "comillas"},
                    {"Frijoles refritos 430 g", "7", "", "", "", "", "", "", ""},
                    {"Jugo de piña 1 L", "", "", "911", "", "", "", "", ""},
                    {"Martillo de uña 16 oz", "", "", "", "", "", "", "dentro", ""},
                    {"Refresco de cola 2 L", "12", "", "", "", "", "", "", ""}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS"), articles);
}

TEST_F(ParticularDataTest, ASecondRowForTheSameArticleIsUpdatedOrIgnored) {
    const Rows rows{{"", "Cloro 950 ml", "EDAD", "3"}, {"", "Cloro 950 ml", "NOTA", "segunda"}};
    // Without update, the first row creates the article's record and the second is refused, even
    // though it names another field.
    EXPECT_EQ(load(rows), RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "IGNORADO\tCloro 950 ml\tLINEA: 2\tEL ARTICULO YA CUENTA CON DATOS PARTICULARES. ",
                               "TERMINADO"}));
    EXPECT_EQ(data("L.EDAD, L.NOTA"), (Rows{{"Cloro 950 ml", "3", ""}}));

    // With update, row 1 logs ACTUALIZADO as well, because the record exists from the previous
    // run.
    EXPECT_EQ(load(rows, true), RunResult::Completed);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"ACTUALIZADO\tCloro 950 ml\tLINEA: 1\tDATO PARTICULAR ACTUALIZADO",
                                        "ACTUALIZADO\tCloro 950 ml\tLINEA: 2\tDATO PARTICULAR ACTUALIZADO", "TERMINADO"}));
    EXPECT_EQ(data("L.EDAD, L.NOTA"), (Rows{{"Cloro 950 ml", "3", "segunda"}}));
}

TEST_F(ParticularDataTest, AValueTheColumnRefusesFailsTheRunAndSavesTheLog) {
    const std::filesystem::path saved = platform::writableProgramFolder() / "LOG_DatosParticulares.TXT";
    std::filesystem::remove(saved);
    // NOTA is VARCHAR(20), so 30 characters pass the type check and fail only at the database,
    // which fails the run.
    EXPECT_EQ(load({{"", "Cloro 950 ml", "EDAD", "3"}, {"", "Cinta métrica 5 m", "NOTA", std::string(30, 'n')}}),
              RunResult::Failed);
    // The refusal also rolls back the EDAD that row 1 stored.
    EXPECT_TRUE(data().empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("ERROR\tLINEA: 2\tError:", 0), 0u) << log.lines()[0];
    // The log is saved in the writable program folder under this name.
    EXPECT_TRUE(std::filesystem::exists(saved));
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    EXPECT_FALSE(dm.fdArtTrans.active());
    std::filesystem::remove(saved);
}

TEST_F(ParticularDataTest, DownloadHasOneColumnPerFieldAndLoadsBackWithoutChanges) {
    ASSERT_EQ(load({{"", "Refresco de cola 2 L", "EDAD", "12"},
                    {"", "Jugo de piña 1 L", "COLOR", "Rojo"},
                    {"", "Jugo de piña 1 L", "CADUCIDAD", "01/03/2027"},
                    {"", "Jugo de piña 1 L", "NOTA \"2\"", "x"}},
                   true),
              RunResult::Completed);
    port.saveFiles["Guardar archivo como..."] = (folder / "datos.xlsx").string();
    EXPECT_EQ(articles::downloadParticularData(dm, port), DownloadResult::Saved);
    // Key and name come first, then one column per ARTICULOS field with the demo's fields ahead.
    // COLOR comes out as the list id 910 and CADUCIDAD as dd/mm/yyyy.
    EXPECT_EQ(test::readWorkbook(folder / "datos.xlsx"),
              (Rows{{"Clave_Principal", "Articulo", "MARCA_EMPAQUE", "VIDA_UTIL_DIAS", "PRESENTACION", "REFRIGERAR",
                     "FECHA_REVISION", "EDAD", "PESO_NETO", "COLOR", "CADUCIDAD", "FRAGIL", "NOTA", "INNER", "NOTA \"2\""},
                    {"BEB-011", "Jugo de piña 1 L", "", "", "", "", "", "", "", "910", "01/03/2027", "", "", "", "x"},
                    {"BEB-001", "Refresco de cola 2 L", "", "", "", "", "", "12", "", "", "", "", "", "", ""}}));

    const Rows before = data();
    // Reloading the download with its header skipped and update on must leave every stored value
    // as it was.
    EXPECT_EQ(articles::loadParticularData(dm, port, log, {(folder / "datos.xlsx").string(), true}, {true}),
              RunResult::Completed);
    EXPECT_EQ(data(), before);
}

// Wrapping the name in double quotes and doubling each inner quote keeps the text as a single
// identifier, as the third case shows.
TEST(QuotedIdentifier, DoublesQuotesAndKeepsTheName) {
    EXPECT_EQ(articles::quotedIdentifier("INNER"), "\"INNER\"");
    EXPECT_EQ(articles::quotedIdentifier("NOTA \"2\""), "\"NOTA \"\"2\"\"\"");
    EXPECT_EQ(articles::quotedIdentifier("X\" = 1 --"), "\"X\"\" = 1 --\"");
}

}  // namespace
}  // namespace velmora
