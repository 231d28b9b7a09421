/*
 * Tests the article tax load. Each sheet row gives an article key, an article name, a tax name and
 * units. `load` writes the rows to a workbook and runs `articles::loadArticleTaxes`. The checks
 * read IMPUESTOS_ARTICULOS back through `taxes` and `allTaxes`, and compare the log lines and
 * message boxes the run left. The cases cover row-by-row refusals, replace mode, units that fail
 * the whole run, and cancellation rolling back deleted taxes.
 */
#include "catalogs/articles/article_taxes.h"
#include "tests/catalogs/demo_company_fixture.h"

namespace velmora {
namespace {

using test::Rows;
using test::Shown;

using Lines = std::vector<std::string>;

class ArticleTaxesTest : public test::DemoCompanyTest {
protected:
    // Replace defaults to false, so a run adds to an article's stored taxes unless a test asks for
    // replacement.
    RunResult load(const Rows& rows, bool replace = false) {
        return articles::loadArticleTaxes(dm, port, log, {workbook(rows), true}, {replace});
    }
    // The article's taxes by name, with their units.
    Rows taxes(int article) {
        // Ordering by tax name keeps comparisons stable. The units come back as text with six
        // decimals, so an empty unit cell stored as zero reads "0.000000".
        return query("SELECT I.NOMBRE, T.UNIDADES_IMPUESTO FROM IMPUESTOS_ARTICULOS T JOIN IMPUESTOS I "
                     "ON I.IMPUESTO_ID = T.IMPUESTO_ID WHERE T.ARTICULO_ID = " + std::to_string(article) +
                     " ORDER BY 1");
    }
    // Counts over every article, so a test can prove how many rows a run added in total.
    std::int64_t allTaxes() { return count("SELECT COUNT(*) FROM IMPUESTOS_ARTICULOS"); }
};

// Article ids in the demo company that `taxes` is queried with.
const int kCola = 200, kToronja = 201, kAgua = 202, kJabon = 211, kCloro = 212;

TEST_F(ArticleTaxesTest, RowOneIsDataAndEachRowIsLoggedOrStored) {
    // Traced through the rows: the header row, the 2.5 and blank units for the per-litre tax, the
    // lower-case name and the missing tax are logged. The row with the key LIM-002 is stored. "
    // IEPS 8%" and the Cloro IVA 16% row are refused as repeats. The "No existe" pair fails on the
    // tax name before the article is looked up. The log names neither row 13 nor row 14, and Agua
    // gets nothing, so the row with blank key and name ends the reading.
    const std::int64_t before = allTaxes();
    EXPECT_EQ(load({{"CLAVE", "ARTICULO", "IMPUESTO", "UNIDADES"},
                    {"", "Cloro 950 ml", "IEPS cuota por litro", "2.5"},
                    {"", "Cloro 950 ml", "IEPS cuota por litro", ""},
                    {"", "Cloro 950 ml", "IEPS cuota por litro", "3"},
                    {"", "Cloro 950 ml", "IEPS 8%", ""},
                    {"", "Cloro 950 ml", "ieps 8%", ""},
                    {"", "Cloro 950 ml", " IEPS 8%", ""},  // read without its blank: row 5's tax
                    {"", "Cloro 950 ml", "", "1"},
                    {"", "No existe", "IEPS 8%", ""},
                    {"LIM-002", "Jabón", "IEPS 8%", "1.25"},
                    {"", "Cloro 950 ml", "IVA 16%", ""},
                    {"", "No existe", "No existe", "x"},
                    {"", "", "IVA 0%", ""},
                    {"", "Agua mineral 600 ml", "IVA 0%", ""}}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{
                               "IGNORADO\tARTICULO\tLINEA: 1\tNOMBRE DE IMPUESTO NO EXISTE",
                               "IGNORADO\tCloro 950 ml\tLINEA: 2\tLAS UNIDADES DE IMPTO NO ESTAN DECLARADAS EN EL ARCHIVO.",
                               "IGNORADO\tCloro 950 ml\tLINEA: 3\tLAS UNIDADES DE IMPTO NO ESTAN DECLARADAS EN EL ARCHIVO.",
                               "IGNORADO\tCloro 950 ml\tLINEA: 6\tNOMBRE DE IMPUESTO NO EXISTE",
                               "IGNORADO\tCloro 950 ml\tLINEA: 7\tEL ARTICULO YA TIENE ASIGANDO ESTE IMPUESTO",
                               "IGNORADO\tLINEA: 8\tFALTA ALGUN CAMPO OBLIGATORIO",
                               "IGNORADO\tNo existe\tLINEA: 9\tEL ARTICULO NO EXISTE",
                               "IGNORADO\tCloro 950 ml\tLINEA: 11\tEL ARTICULO YA TIENE ASIGANDO ESTE IMPUESTO",
                               "IGNORADO\tNo existe\tLINEA: 12\tNOMBRE DE IMPUESTO NO EXISTE",
                               "TERMINADO",
                           }));
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
    // IVA 16% was stored before the run, which is why row 11 was refused. The three rows stored
    // are the per-litre tax with 3, IEPS 8% here, and IEPS 8% on Jabón.
    EXPECT_EQ(taxes(kCloro), (Rows{{"IEPS 8%", "0.000000"}, {"IEPS cuota por litro", "3.000000"},
                                   {"IVA 16%", "0.000000"}}));
    EXPECT_EQ(taxes(kJabon), (Rows{{"IEPS 8%", "1.250000"}, {"IVA 16%", "0.000000"}}));  // found through A
    EXPECT_EQ(taxes(kAgua), (Rows{{"IVA 16%", "0.000000"}}));
    EXPECT_EQ(allTaxes(), before + 3);
}

// An article's earlier taxes are deleted on its first row only: every row of the run
// adds its tax, and a repeated pair is still refused.
TEST_F(ArticleTaxesTest, ReplaceDeletesAnArticlesEarlierTaxesOnce) {
    // Traced through the rows: row 1 deletes Cola's stored taxes and adds IVA 0%, and row 3 adds
    // the per-litre tax without deleting again. Row 2 replaces Toronja's taxes with IVA 16%, row 4
    // repeats that pair and is logged, and row 5 names no article.
    EXPECT_EQ(load({{"", "Refresco de cola 2 L", "IVA 0%", ""},
                    {"", "Refresco de toronja 600 ml", "IVA 16%", ""},
                    {"", "Refresco de cola 2 L", "IEPS cuota por litro", "4"},
                    {"", "Refresco de toronja 600 ml", "IVA 16%", ""},
                    {"", "No existe", "IVA 16%", ""}},
                   true),
              RunResult::Completed);
    EXPECT_EQ(log.lines(),
              (Lines{"IGNORADO\tRefresco de toronja 600 ml\tLINEA: 4\tEL ARTICULO YA TIENE ASIGANDO ESTE IMPUESTO",
                     "IGNORADO\tNo existe\tLINEA: 5\tEL ARTICULO NO EXISTE", "TERMINADO"}));
    EXPECT_EQ(taxes(kCola), (Rows{{"IEPS cuota por litro", "4.000000"}, {"IVA 0%", "0.000000"}}));
    EXPECT_EQ(taxes(kToronja), (Rows{{"IVA 16%", "0.000000"}}));
}

// Tax 110 has a unit text and tax 111 has a NULL unit. With units "2", both join "abc" as units
// the run cannot take.
TEST_F(ArticleTaxesTest, UnitsThatAreNoNumberFailTheRunAndStoreNothing) {
    execute("INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, TIPO_IMPTO_ID, TIPO_CALC, UNIDAD_IMPTO, CUOTA_IMPTO) "
            "VALUES (110, 'IEPS por cajetilla', 45, 'I', 'cajetilla', 1)");
    execute("INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, TIPO_IMPTO_ID, TIPO_CALC, UNIDAD_IMPTO, CUOTA_IMPTO) "
            "VALUES (111, 'IEPS sin unidad', 45, 'I', NULL, 1)");
    const Rows before = query("SELECT * FROM IMPUESTOS_ARTICULOS ORDER BY 1");
    struct Case {
        std::vector<std::string> row;
        std::string named;  // a text the failure names
    } cases[] = {
        {{"", "Cloro 950 ml", "IVA 0%", "abc"}, "abc"},
        {{"", "Cloro 950 ml", "IEPS por cajetilla", "2"}, "IEPS por cajetilla"},
        {{"", "Cloro 950 ml", "IEPS sin unidad", "2"}, "IEPS sin unidad"},
    };
    for (const Case& c : cases) {
        port.messages.clear();
        // The first row in replace mode deletes Cola's stored taxes before the failing row is
        // read.
        EXPECT_EQ(load({{"", "Refresco de cola 2 L", "IVA 0%", ""}, c.row}, true), RunResult::Failed) << c.named;
        ASSERT_EQ(port.messages.size(), 1u);
        EXPECT_EQ(port.messages[0].caption, "Quorva");
        EXPECT_NE(port.messages[0].text.find(c.named), std::string::npos) << port.messages[0].text;
        // The table matches its state before the run, so the deletion from the first row was
        // undone along with everything else.
        EXPECT_EQ(query("SELECT * FROM IMPUESTOS_ARTICULOS ORDER BY 1"), before) << c.named;
        // A failed run must leave the transaction closed, or the next case would run inside it.
        EXPECT_FALSE(dm.fdArtTrans.active());
    }
}

TEST_F(ArticleTaxesTest, CancelRollsBackTheDeletedTaxes) {
    // Raises the cancel flag on the first round of event processing, after the run has started.
    port.onEvents = [](int round) {
        if (round == 1) cancelFlag().raise();
    };
    const Rows before = taxes(kCola);
    EXPECT_EQ(load({{"", "Refresco de cola 2 L", "IVA 0%", ""}, {"", "Cloro 950 ml", "IVA 0%", ""}}, true),
              RunResult::Cancelled);
    EXPECT_EQ(log.lines(), (Lines{"PROCESO CANCELADO POR EL USAURIO."}));
    // Cola still has its earlier taxes, so the replace deletion was rolled back rather than
    // committed.
    EXPECT_EQ(taxes(kCola), before);
}

}  // namespace
}  // namespace velmora
