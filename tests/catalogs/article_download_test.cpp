/*
 * Exercises the article and stock spreadsheet downloads and the warehouse dialog on a copy of the
 * demo company. The download helper answers the save dialog with a path in the test folder, runs
 * one download function and reads the saved workbook back as rows of text. inventoryDocument
 * writes an inventory document and its lines without applying them. Only after apply runs the
 * database procedure on that document do its movements show in the stock download, so tests call
 * the two in that order.
 */
#include "catalogs/articles/article_download.h"
#include "tests/catalogs/demo_company_fixture.h"

namespace velmora {
namespace {

using articles::WarehouseChoice;
using test::Rows;
using test::Shown;

// The first row the article download must write: these 29 titles in this order, one per column
// that the tests below check by index.
const std::vector<std::string> kArticleHeaders{
    "Clave_Principal", "Clave_Alterna",    "Articulo",          "Unidad_venta",       "Unidad_compra",
    "Contenido_unidad_compra", "Es_Juego", "Es_almacenable",    "Es_peso_variable",   "Peso_unitario",
    "Seguimiento",     "Linea",            "Grupo",             "Clave SAT",          "Estatus",
    "Fecha Susp",      "Causa",            "Precio C/Impto",    "Impuesto",           "Precio_Lista",
    "Precio_minimo",   "Es_precio_variable", "Moneda",          "Margen",             "Markup",
    "Factor Venta",    "Localizacion",     "Inventario_minimo", "Costo_ultima_compra",
};

class ArticleDownloadTest : public test::DemoCompanyTest {
protected:
    // Maps the save dialog's title to descarga.xlsx so the fake port answers it, expects the run
    // to report Saved, and returns the workbook read back with its header row.
    Rows download(DownloadResult (*run)(Tdm&, UserPort&, const WarehouseChoice&), const WarehouseChoice& choice) {
        port.saveFiles["Guardar archivo como..."] = (folder / "descarga.xlsx").string();
        EXPECT_EQ(run(dm, port, choice), DownloadResult::Saved);
        return test::readWorkbook(folder / "descarga.xlsx");
    }
    // Returns the first row whose given column equals the text, or an empty vector when no row
    // matches.
    static std::vector<std::string> rowOf(const Rows& rows, const std::string& article, std::size_t column) {
        for (const auto& row : rows)
            if (row.at(column) == article) return row;
        return {};
    }
    // An inventory document of one warehouse with lines (article, 'E' or 'S', units, unit cost).
    std::int64_t inventoryDocument(int warehouse, const std::vector<std::tuple<int, char, int, int>>& lines) {
        // One generator value serves as the document id, as the folio suffix after 'T' and as the
        // return value, so the detail lines and the later apply all refer to the same document.
        const std::string id = value("SELECT GEN_ID(ID_DOCTOS, 1) FROM RDB$DATABASE");
        execute("INSERT INTO DOCTOS_IN (DOCTO_IN_ID, ALMACEN_ID, CONCEPTO_IN_ID, SUCURSAL_ID, FOLIO, FECHA) VALUES (" +
                id + ", " + std::to_string(warehouse) + ", 27, 1, 'T" + id + "', CURRENT_DATE)");
        // Each tuple becomes one detail line whose total cost is units times unit cost; for
        // example (212, 'E', 5, 10) gives a total of 50.
        for (auto [article, kind, units, cost] : lines)
            execute("INSERT INTO DOCTOS_IN_DET (DOCTO_IN_DET_ID, DOCTO_IN_ID, ALMACEN_ID, ARTICULO_ID, TIPO_MOVTO, "
                    "UNIDADES, COSTO_UNITARIO, COSTO_TOTAL, FECHA) VALUES (-1, " + id + ", " +
                    std::to_string(warehouse) + ", " + std::to_string(article) + ", '" + kind + "', " +
                    std::to_string(units) + ", " + std::to_string(cost) + ", " + std::to_string(units * cost) +
                    ", CURRENT_DATE)");
        return std::stoll(id);
    }
    void apply(std::int64_t document) {
        // Runs the apply procedure on a document written by inventoryDocument; until this runs,
        // its lines do not count as stock.
        execute("EXECUTE PROCEDURE APLICA_DOCTO_IN(" + std::to_string(document) + ")");
    }
};

TEST_F(ArticleDownloadTest, WarehouseDialogPreparesListsAndAccepts) {
    articles::WarehouseDialog dialog(dm);
    dialog.prepare(true);
    dialog.show();
    EXPECT_TRUE(dialog.showsStockGroup());
    // show resets the choice: no warehouse (0), today's date, and the last-cost flag off, which
    // reads as "N".
    EXPECT_EQ(dialog.choice().warehouseId, 0);
    EXPECT_EQ(dialog.choice().date, sheet::Today());
    EXPECT_EQ(dialog.choice().lastCostFlag(), "N");
    ASSERT_EQ(dialog.warehouses().size(), 4u);
    EXPECT_EQ(dialog.warehouses()[0].name, "Almacén Guadalajara");  // by name, as the database sorts
    dialog.accept(20, {2026, 1, 31}, true);
    EXPECT_EQ(dialog.choice().warehouseId, 20);
    EXPECT_EQ(dialog.choice().lastCostFlag(), "S");
    dialog.show();  // shown again: nothing chosen
    EXPECT_EQ(dialog.choice().warehouseId, 0);
}

TEST_F(ArticleDownloadTest, ArticlesHaveTheTwentyNineColumnsAndEmptyCellsForWhatIsMissing) {
    // An article with only an id and a name, so every joined value (keys, line, group, prices,
    // location) comes back as an empty cell.
    execute("INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE) VALUES (-1, 'Artículo sin clave ni línea')");
    const Rows rows = download(articles::downloadArticles, {19});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], kArticleHeaders);
    EXPECT_EQ(rowOf(rows, "Martillo de uña 16 oz", 2),
              (std::vector<std::string>{"FER-001", "MART16", "Martillo de uña 16 oz", "PIEZA", "PIEZA", "1", "N", "S",
                                        "N", "0.6", "N", "HERRAMIENTAS", "FERRETERÍA",
                                        "27111602", "Activo", "", "", "N", "16", "158.6207", "137.931", "N",
                                        "Peso mexicano", "35", "53.85", "0", "RACK F-2", "5", "0"}));
    std::vector<std::string> bare = rowOf(rows, "Artículo sin clave ni línea", 2);
    ASSERT_EQ(bare.size(), 29u);
    // The keys, line, group, SAT code, list and minimum price, currency, margin, markup, location
    // and minimum inventory are empty, while the status still reads Activo.
    for (int column : {0, 1, 11, 12, 13, 19, 20, 22, 23, 24, 26, 27}) EXPECT_EQ(bare[column], "") << column;
    EXPECT_EQ(bare[14], "Activo");
    // One row per join combination: the cola has two taxes.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r[2] == "Refresco de cola 2 L"; }), 2);
    EXPECT_EQ(rowOf(rows, "Refresco de naranja 355 ml (descontinuado)", 2)[14], "Susp.Venta");
    // The suspension date is written as day/month/year.
    EXPECT_EQ(rowOf(rows, "Refresco de naranja 355 ml (descontinuado)", 2)[15], "31/03/2025");
}

TEST_F(ArticleDownloadTest, ArticleLevelsAreThoseOfTheChosenWarehouse) {
    // Warehouse 20 is chosen here, so location column 26 holds that warehouse's value: the cola
    // has one and the hammer has none.
    const Rows rows = download(articles::downloadArticles, {20});
    EXPECT_EQ(rowOf(rows, "Refresco de cola 2 L", 2)[26], "ANDÉN 2");
    EXPECT_EQ(rowOf(rows, "Martillo de uña 16 oz", 2)[26], "");
}

TEST_F(ArticleDownloadTest, StockListsOnlyArticlesWithStockAfterAnAppliedMovement) {
    // Guadalajara has no movements in the demo.
    EXPECT_EQ(download(articles::downloadStock, {20}), (Rows{{"Clave_Principal", "Articulo", "Unidad", "Costo"}}));

    // Cloro (212) comes in as 5 at 10 and 5 at 16, ending with 10 units. Article 218 goes in and
    // out by 3 and nets zero, so it is not listed. The hammer (213) only goes out, ending at -2.
    const std::int64_t entry = inventoryDocument(20, {{212, 'E', 5, 10}, {212, 'E', 5, 16}, {218, 'E', 3, 70}});
    const std::int64_t exit = inventoryDocument(20, {{218, 'S', 3, 70}, {213, 'S', 2, 98}});
    EXPECT_EQ(download(articles::downloadStock, {20}).size(), 1u);  // nothing applied yet
    apply(entry);
    apply(exit);
    // Without the last-cost flag Cloro's cost is 13, which matches the average (5*10 + 5*16) / 10;
    // the hammer, which has no entry, shows cost 0.
    EXPECT_EQ(download(articles::downloadStock, {20}),
              (Rows{{"Clave_Principal", "Articulo", "Unidad", "Costo"},
                    {"LIM-003", "Cloro 950 ml", "10", "13"},
                    {"FER-001", "Martillo de uña 16 oz", "-2", "0"}}));
    // The last-cost flag and the date go to the stock procedure.
    EXPECT_EQ(download(articles::downloadStock, {20, sheet::Today(), true})[1],
              (std::vector<std::string>{"LIM-003", "Cloro 950 ml", "10", "16"}));
    // A date before the documents leaves only the header, so the chosen date limits which
    // movements count.
    EXPECT_EQ(download(articles::downloadStock, {20, {2020, 1, 1}, false}).size(), 1u);
}

TEST_F(ArticleDownloadTest, DownloadsWithoutAWarehouseStopBeforeTheTargetDialog) {
    for (auto run : {articles::downloadArticles, articles::downloadStock}) {
        port.messages.clear();
        // An empty choice has warehouse 0, so each download stops with the notice.
        EXPECT_EQ(run(dm, port, {}), DownloadResult::Stopped);
        EXPECT_EQ(port.messages,
                  (std::vector<Shown>{{"Se cancela el proceso por no seleccionar un almácen", "", Icon::Information}}));
    }
    // No save dialog was opened, which shows the warehouse check comes before the target is asked
    // for.
    EXPECT_TRUE(port.saveDialogs.empty());
}

}  // namespace
}  // namespace velmora
