// The summary line of a completed load: every row read in exactly one class, so that
// read = ignored + changed + without a line, for every load.
#include "catalogs/articles/labels.h"
#include "catalogs/articles/sat_keys.h"
#include "catalogs/partners/clients.h"
#include "catalogs/partners/rfc_lco.h"
#include "frame/load_extras.h"
#include "policies/promotion.h"
#include "tests/catalogs/partner_fixture.h"

#include <functional>

namespace velmora {
namespace {

using test::Rows;

// Holds the four counts of LoadSummary so a test can compare them in one EXPECT_EQ. plain counts
// the rows that were read and have no line.
struct Counts {
    int read, ignored, changed, plain;
    bool operator==(const Counts&) const = default;
};

// Lets gtest print a failing Counts as its four numbers.
void PrintTo(const Counts& c, std::ostream* out) {
    *out << "{" << c.read << ", " << c.ignored << ", " << c.changed << ", " << c.plain << "}";
}

Counts countsOf(const LoadSummary& s) { return {s.rowsRead, s.ignored, s.changed, s.plain}; }

TEST(SummaryLine, EachRowFallsInOneClassByItsLines) {
    LoadLog log;
    // Each pair gives the row set before its line is added. An IGNORADO or ERROR line makes its
    // row ignored even beside other lines, so rows 2, 3 and 7 are ignored and rows 4, 5, 6 and 9
    // are changed.
    const std::vector<std::pair<int, std::string>> lines{
        {0, "INSERTA ENCABEZADO\t"},                                           // the run's, no row's
        {2, "NUEVA_ZONA_CLIENTE\tNORTE"}, {2, "IGNORADO\tC\tLINEA: 2\tTIPO DE PERSONA INCORRECTA"},
        {3, "ERROR\tLINEA: 3\tERROR:x"},
        {4, "INSERTA DETALLE ARTICULO\tCloro\tLINEA: 4"},
        {5, "NOMBRE DEL CLIENTE SE MODIFICO POR EXCEDER NUM CARACTERES"},
        {6, "ALERTA\tLINEA: 6\tx"}, {6, "ACTUALIZAR_RFC,X"},
        {7, "PEDIMENTO IGNORADO\tCloro\tLINEA: 7\tx"},
        {9, "NUEVO_RFC,X"},
    };
    for (const auto& [row, line] : lines) {
        log.setRow(row);
        log.add(line);
    }
    // Row 1 is the header; rows 8 and 10 have no line; row 11 was never read.
    log.setRow(11);
    log.add("IGNORADO\tLINEA: 11\tx");
    // With these arguments, rows 2 to 10 count as read: 9 = 3 ignored + 4 changed + 2 plain (rows
    // 8 and 10).
    const LoadSummary s = summarize(log, {true, 10, 4}, 0, false);
    EXPECT_EQ(countsOf(s), (Counts{9, 3, 4, 2}));
}

class LoadSummaryTest : public test::DemoCompanyTest {};

TEST_F(LoadSummaryTest, RowsReadAddUpToIgnoredChangedAndWithoutALineInEveryLoad) {
    using namespace partners;
    // Each case loads a small workbook through one loader and gives the counts that loader must
    // produce.
    struct Case {
        std::string label;
        Rows rows;
        std::function<RunResult(Tdm&, UserPort&, LoadLog&, const std::string&)> run;
        Counts counts;
    } cases[] = {
        {"promocion: cinco insertadas, una ignorada",
         {{"A", "", "Refresco de cola 2 L", "", "10"},
          {"A", "", "Agua mineral 600 ml", "", "11"},
          {"A", "", "Jugo de piña 1 L", "", "12"},
          {"A", "", "Cloro 950 ml", "", "13"},
          {"A", "", "Café soluble 200 g", "", "14"},
          {"X", "", "BEBIDAS", "", "15"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // The X row is the one ignored; each of the five A rows counts as changed.
             policies::PromotionOptions o;
             o.policy = {path, "PROMO RESUMEN", false, false};
             o.allLists = true;
             o.generalDiscount = "5";
             return policies::loadPromotionPolicy(dm, port, log, o);
         },
         {6, 1, 5, 0}},
        {"clientes: una zona creada y la fila rechazada",
         {test::clientRow({{"A", "KS-1"}, {"C", "Resumen Uno"}, {"J", "ZONA RESUMEN"}, {"AI", "X"}}),
          test::clientRow({{"A", "KS-2"}, {"C", "Resumen Dos"}, {"AI", ""}}),
          test::clientRow({{"A", "KS-3"}, {"C", "Resumen Tres"}, {"J", "ZONA RESUMEN DOS"}}),
          test::clientRow({{"A", "KS-4"}, {"C", "Resumen Cuatro"}})},
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadClients(dm, port, log, {path, false}, ClientMode::Load);
         },
         {4, 2, 1, 1}},
        {"rfc lco",
         {{"RES010101AA1", "RESUMEN", "01000", "T"},
          {"RES010101AA1", "RESUMEN", "02000", "T"},
          {"RES010101AA2", "", "01000", "T"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadRfcLco(dm, port, log, {path, false});
         },
         {3, 1, 2, 0}},
        {"claves sat: las altas no escriben linea",
         {{"", "Cloro 950 ml", "47131800"}, {"", "No existe", "47131800"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // An inserted key writes no line, so Cloro counts as plain and the missing article as
             // ignored.
             return articles::loadSatKeys(dm, port, log, {path, false}, {true});
         },
         {2, 1, 0, 1}},
        {"etiquetas",
         {{"", "Martillo de uña 16 oz", "Oferta"}, {"", "No existe", "Oferta"}},
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return articles::loadLabels(dm, port, log, {path, false}, {});
         },
         {2, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one log, so it is cleared before each run.
        log.clear();
        ASSERT_EQ(c.run(dm, port, log, workbook(c.rows, "resumen.xlsx")), RunResult::Completed) << log.text();
        ASSERT_TRUE(lastLoadSummary());
        const LoadSummary& s = *lastLoadSummary();
        EXPECT_EQ(countsOf(s), c.counts) << log.text();
        // Every loader must keep this sum.
        EXPECT_EQ(s.rowsRead, s.ignored + s.changed + s.plain);
    }
}

}  // namespace
}  // namespace velmora
