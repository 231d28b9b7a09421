/*
 * Exercises the price load and the download of one price list against the demo company. The load
 * helper writes the rows to a workbook and always sets the user to SUPERVISOR; in these tests the
 * options' first flag lets a missing list be created and the second makes an existing price be
 * replaced. Rows hold key, article name, list, price, margin, markup and currency. Prices are read
 * back through the article and list names.
 */
#include "catalogs/articles/prices.h"
#include "tests/catalogs/demo_company_fixture.h"

namespace velmora {
namespace {

using articles::PriceLoadOptions;
using test::Rows;
using test::Shown;

class PricesTest : public test::DemoCompanyTest {
protected:
    // The user option is overwritten here, so a test cannot set it through this helper.
    RunResult load(const Rows& rows, PriceLoadOptions options = {}, bool header = false) {
        options.user = "SUPERVISOR";
        return articles::loadPrices(dm, port, log, {workbook(rows), header}, options);
    }
    // Returns "none" when the article has no price in that list; names are compared exactly by the
    // SQL.
    std::string price(const std::string& article, const std::string& list) {
        Rows rows = query("SELECT P.PRECIO FROM PRECIOS_ARTICULOS P JOIN ARTICULOS A ON A.ARTICULO_ID = P.ARTICULO_ID "
                          "JOIN PRECIOS_EMPRESA L ON L.PRECIO_EMPRESA_ID = P.PRECIO_EMPRESA_ID "
                          "WHERE A.NOMBRE = '" + article + "' AND L.NOMBRE = '" + list + "'");
        return rows.empty() ? "none" : rows[0][0];
    }
    std::int64_t prices() { return count("SELECT COUNT(*) FROM PRECIOS_ARTICULOS"); }
};

// Checks of the row: each bad value is logged with its reason and nothing is stored.
TEST_F(PricesTest, BadValuesAreLoggedAndSkipped) {
    // A case pairs a row with the log line it must produce; an empty line means the row is stored
    // without being logged.
    struct Case {
        std::vector<std::string> row;
        std::string line;
    } cases[] = {
        {{"ABA-001", "Café soluble 200 g", "Mayoreo", "0"}, "IGNORADO\tLINEA: 1\tPRECIO INVALIDO"},
        {{"ABA-001", "Café soluble 200 g", "Mayoreo", "-5"}, "IGNORADO\tLINEA: 2\tPRECIO INVALIDO"},
        {{"ABA-001", "Café soluble 200 g", "Mayoreo", "diez"}, "IGNORADO\tLINEA: 3\tEL VALOR NO ES NUMERICO"},
        {{"ABA-001", "Café soluble 200 g", "Mayoreo", "80", "0"}, "IGNORADO\tLINEA: 4\tMARGEN INVALIDO"},
        {{"ABA-001", "Café soluble 200 g", "Mayoreo", "80", "x"}, "IGNORADO\tLINEA: 5\tEL VALOR DEL MARGEN NO ES NUMERICO"},
        {{"ABA-001", "Café soluble 200 g", "Mayoreo", "80", "", "-1"}, "IGNORADO\tLINEA: 6\tMARKUP INVALIDO"},
        {{"ABA-001", "Café soluble 200 g", "Mayoreo", "80", "", "y"}, "IGNORADO\tLINEA: 7\tEL VALOR DEL MARKUP NO ES NUMERICO"},
        {{"ABA-001", "Café soluble 200 g", "", "80"}, "IGNORADO\tLINEA: 8\tFALTA ALGUN CAMPO OBLIGATORIO"},
        {{"ABA-001", "Café soluble 200 g", "mayoreo", "80"}, "IGNORADO\tCafé soluble 200 g\tLINEA: 9\tLISTA PRECIOS NO EXISTE"},
        {{"", "café soluble 200 g", "Mayoreo", "80"}, "IGNORADO\tcafé soluble 200 g\tLINEA: 10\tEL ARTICULO NO EXISTE"},
        {{"NO-EXISTE", "Otro", "Mayoreo", "80"}, "IGNORADO\tOtro\tLINEA: 11\tEL ARTICULO NO EXISTE"},
        {{"ABA-001", "Café soluble 200 g", "Mayoreo", "80"},
         "IGNORADO\tCafé soluble 200 g\tLINEA: 12\tEL ARTICULO YA CUENTA CON PRECIO EN ESTA LISTA"},
        {{std::string(25, 'K'), "Café Uruapan", std::string(60, 'L'), "9"},
         "IGNORADO\tCafé Uruapan\tLINEA: 13\tLISTA PRECIOS NO EXISTE"},
        // Found by its key when the name is not an article's, even one longer than any name.
        {{"ABA-002", std::string(250, 'x'), "Mayoreo", "250"}, ""},
    };
    Rows rows;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        rows.push_back(c.row);
        if (!c.line.empty()) expected.push_back(c.line);
    }
    expected.push_back("TERMINADO");
    const std::int64_t before = prices();
    // With no header the first case is row 1. Zero or negative prices, margin 0 and markup -1 are
    // refused. "mayoreo" finds no list and "café soluble 200 g" with no key finds no article, so
    // names match exactly. Row 12 repeats an existing price and is skipped because update is off.
    EXPECT_EQ(load(rows), RunResult::Completed) << port.messages[0].text;
    EXPECT_EQ(log.lines(), expected);
    // Only the last case adds a price: its 250-character name matches no article, so the key
    // ABA-002 finds the Uruapan coffee.
    EXPECT_EQ(prices(), before + 1);
    EXPECT_EQ(price("Café de grano Uruapan 1 kg", "Mayoreo"), "250.000000");
    // The existing 84 is kept, because row 12 was skipped rather than replacing it.
    EXPECT_EQ(price("Café soluble 200 g", "Mayoreo"), "84.000000");
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
}

// "Internet" is created on the first row that names it and reused for the rest, with one log line.
// It takes the position after the highest one, with the user and modification time set. Rows 3 and
// 4 name no article, so their keys find one. The currency cells "USD" and "Dólar estadounidense"
// both store 2, "3" stores 3 and "99" stores 1. Blank margin and markup are stored as 0.
TEST_F(PricesTest, NewListNamedOnTwoRowsIsCreatedOnce) {
    const std::string lastPosition = value("SELECT MAX(POSICION) FROM PRECIOS_EMPRESA");
    EXPECT_EQ(load({{"BEB-001", "Refresco de cola 2 L", "Internet", "31.5", "10", "11.11", "USD"},
                    {"", "Agua mineral 600 ml", "Internet", "11", "", "", "Dólar estadounidense"},
                    {"FER-001", "no existe con este nombre", "Internet", "150", "", "", "3"},
                    {"FER-002", "no existe", "Internet", "60", "", "", "99"}},
                   {true, false, ""}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVA_LISTA_PRECIOS\tInternet", "TERMINADO"}));
    EXPECT_EQ(query("SELECT POSICION, USUARIO_ULT_MODIF, FECHA_HORA_ULT_MODIF IS NOT NULL FROM PRECIOS_EMPRESA "
                    "WHERE NOMBRE = 'Internet'"),
              (Rows{{std::to_string(std::stoi(lastPosition) + 1), "SUPERVISOR", "True"}}));
    EXPECT_EQ(query("SELECT A.NOMBRE, P.PRECIO, P.MONEDA_ID, P.MARGEN, P.MARKUP FROM PRECIOS_ARTICULOS P "
                    "JOIN ARTICULOS A ON A.ARTICULO_ID = P.ARTICULO_ID JOIN PRECIOS_EMPRESA L "
                    "ON L.PRECIO_EMPRESA_ID = P.PRECIO_EMPRESA_ID WHERE L.NOMBRE = 'Internet' ORDER BY 1"),
              (Rows{{"Agua mineral 600 ml", "11.000000", "2", "0.000000", "0.000000"},
                    {"Desarmador de cruz 6 pulgadas", "60.000000", "1", "0.000000", "0.000000"},
                    {"Martillo de uña 16 oz", "150.000000", "3", "0.000000", "0.000000"},
                    {"Refresco de cola 2 L", "31.500000", "2", "10.000000", "11.110000"}}));
    EXPECT_TRUE(dm.fdTrans.active() == false);
}

// With update on, replacing Café soluble's price logs the previous 84, while Cloro's price is
// stored with no log line.
TEST_F(PricesTest, UpdateLogsThePreviousPrice) {
    EXPECT_EQ(load({{"", "Café soluble 200 g", "Mayoreo", "86.5"}, {"", "Cloro 950 ml", "Mayoreo", "21"}},
                   {false, true, ""}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ACTUALIZADO\tCafé soluble 200 g\tLINEA: 1\tPRECIO_ANTERIOR\t84",
                                                     "TERMINADO"}));
    EXPECT_EQ(price("Café soluble 200 g", "Mayoreo"), "86.500000");
    EXPECT_EQ(price("Cloro 950 ml", "Mayoreo"), "21.000000");
}

// A currency text that names no currency fails the whole run rather than skipping the row, so row
// 1's price is rolled back too and the error text quotes the cell.
TEST_F(PricesTest, UnknownCurrencyTextFailsTheRunAndStoresNothing) {
    const std::int64_t before = prices();
    EXPECT_EQ(load({{"", "Cloro 950 ml", "Mayoreo", "21"}, {"", "Cinta métrica 5 m", "Mayoreo", "70", "", "", "Pesos"}}),
              RunResult::Failed);
    EXPECT_EQ(prices(), before);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    EXPECT_NE(port.messages[0].text.find("Pesos"), std::string::npos) << port.messages[0].text;
    EXPECT_FALSE(dm.fdTrans.active());
    EXPECT_FALSE(port.progressShown);
}

// The port passes onEvents a round number; raising the flag on round 1 cancels mid-run, every
// stored price is rolled back and the log holds only the cancel line.
TEST_F(PricesTest, CancelRollsBackTheRun) {
    port.onEvents = [](int round) {
        if (round == 1) cancelFlag().raise();
    };
    const std::int64_t before = prices();
    EXPECT_EQ(load({{"", "Cloro 950 ml", "Mayoreo", "21"}, {"", "Cinta métrica 5 m", "Mayoreo", "70"}}),
              RunResult::Cancelled);
    EXPECT_EQ(prices(), before);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"PROCESO CANCELADO POR EL USAURIO."}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
}

// The dialog starts with no list chosen, sorts lists by name and looks names up exactly. The
// download writes a header and one row per priced article in Mayoreo, prices trimmed of trailing
// zeros. Loading it back with update on leaves every price row and the list count unchanged.
TEST_F(PricesTest, DownloadOfOneListLoadsBackWithoutChanges) {
    articles::PriceListDialog dialog(dm);
    dialog.show();
    EXPECT_EQ(dialog.chosenId(), 0);
    ASSERT_TRUE(dialog.idOf("Mayoreo"));
    EXPECT_FALSE(dialog.idOf("mayoreo"));
    EXPECT_EQ(dialog.lists().front().name, "Distribuidor");  // by name

    port.saveFiles["Guardar archivo como..."] = (folder / "precios.xlsx").string();
    EXPECT_EQ(articles::downloadPrices(dm, port, {*dialog.idOf("Mayoreo")}), DownloadResult::Saved);
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kExported}));
    EXPECT_EQ(test::readWorkbook(folder / "precios.xlsx"),
              (Rows{{"Clave_Principal", "Articulo", "Precio", "Margen", "Markup"},
                    {"ABA-001", "Café soluble 200 g", "84", "0", "0"},
                    {"BEB-001", "Refresco de cola 2 L", "30.1724", "0", "0"}}));

    const Rows before = query("SELECT * FROM PRECIOS_ARTICULOS ORDER BY 1");
    const std::int64_t lists = count("SELECT COUNT(*) FROM PRECIOS_EMPRESA");
    EXPECT_EQ(articles::loadPrices(dm, port, log, {(folder / "precios.xlsx").string(), true}, {false, true, "X"}),
              RunResult::Completed);
    EXPECT_EQ(query("SELECT * FROM PRECIOS_ARTICULOS ORDER BY 1"), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PRECIOS_EMPRESA"), lists);
}

// An empty choice stops with its notice before any save dialog opens.
TEST_F(PricesTest, DownloadWithoutAListStopsBeforeTheTargetDialog) {
    EXPECT_EQ(articles::downloadPrices(dm, port, {}), DownloadResult::Stopped);
    EXPECT_EQ(port.messages,
              (std::vector<Shown>{{"Se cancela el proceso por no seleccionar un precio", "", Icon::Information}}));
    EXPECT_TRUE(port.saveDialogs.empty());
}

}  // namespace
}  // namespace velmora
