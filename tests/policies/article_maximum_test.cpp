// The article and maximum loads: the general value of the page, the comma and tab forms
// of their updated details, and the keys they keep.
#include "tests/policies/policy_fixture.h"

namespace velmora {
namespace {

using test::Rows;
using test::Shown;

// What differs between the two loads for these tests.
struct GeneralKind {
    // Used only in SCOPED_TRACE, to tell the two loads apart in failures.
    std::string label;
    // existing is the demo policy that the update test rewrites; policyKey is the key column the
    // header and detail tables share.
    std::string headerTable, valueColumn, existing, policyKey;
    // The article detail table, checked after the update to show which article row remains.
    std::string articlesTable;
    Rows updateRows;                     // an article, a group and a line of the demo policy
    std::vector<std::string> updateLog;  // what that update logs
    std::string keptKey;                 // CLAVE_ARTICULO of the demo article detail
    // Turns the shared request plus a general value string into the kind's own options and calls
    // its load, so each test loops over both loads with one body.
    std::function<RunResult(Tdm&, UserPort&, LoadLog&, const policies::PolicyRequest&, const std::string&)> run;
};

// In the expected update logs, article and group rows are joined by commas with the previous
// discount appended directly (for example "DESCUENTO PREVIO6"). Line rows are joined by tabs with
// the previous value after a tab. The article row's B cell "OTRA" differs from the stored key, to
// show that the stored key survives.
std::vector<GeneralKind> generalKinds() {
    using namespace policies;
    return {
        {"articulos", "POLITICAS_DSCTOS_ART_CLI", "DESCUENTO", "DESCUENTO MAYORISTAS", "POLITICA_DSCTO_ART_CLI_ID",
         "DSCTOS_ARTCLI_ARTS",
         {{"A", "OTRA", "Café soluble 200 g", "16"}, {"G", "", "FERRETERÍA", "18"}, {"L", "", "REFRESCOS", "15"}},
         {"ACTUALIZA\t\tLINEA: \tSE ACTUALIZA POLITICA", "ACTUALIZANDO,Café soluble 200 g,LINEA: 1,DESCUENTO PREVIO6",
          "ACTUALIZANDO,FERRETERÍA,LINEA: 2,DESCUENTO PREVIO8", "ACTUALIZANDO\tREFRESCOS\tLINEA: 3\tDESCUENTO PREVIO\t5",
          "TERMINADO"},
         "ABA-001",
         [](Tdm& dm, UserPort& port, LoadLog& log, const PolicyRequest& r, const std::string& general) {
             ArticlePolicyOptions o;
             o.policy = r;
             // The general value is passed as typed; parsing and its error box belong to the load.
             o.generalDiscount = general;
             return loadArticlePolicy(dm, port, log, o);
         }},
        {"maximo", "POLITICAS_DSCTOS_MAXIMOS", "DESCUENTO_MAXIMO", "TOPE GENERAL", "POLITICA_DSCTO_MAXIMO_ID",
         "DSCTOS_MAX_ARTS",
         {{"A", "OTRA", "Taladro inalámbrico 12 V", "16"}, {"G", "", "ABARROTES", "18"}, {"L", "", "REFRESCOS", "15"}},
         {"ACTUALIZA\t\tLINEA: \tSE ACTUALIZA POLITICA",
          "ACTUALIZANDO,Taladro inalámbrico 12 V,LINEA: 1,DESCUENTO PREVIO5",
          "ACTUALIZANDO,ABARROTES,LINEA: 2,DESCUENTO PREVIO15", "ACTUALIZANDO\tREFRESCOS\tLINEA: 3\tDESCUENTO PREVIO\t10",
          "TERMINADO"},
         "FER-020",
         [](Tdm& dm, UserPort& port, LoadLog& log, const PolicyRequest& r, const std::string& general) {
             MaximumOptions o;
             o.policy = r;
             // Same as the article load, but through generalMaximum, which is why the two kinds
             // need separate lambdas.
             o.generalMaximum = general;
             return loadMaximumPolicy(dm, port, log, o);
         }},
    };
}

class GeneralPolicyTest : public test::PolicyTest {};

// The previous line added to the log shows that the load clears the log before warning; the run
// stops, and the one warning reads the same for both kinds.
TEST_F(GeneralPolicyTest, AnEmptyGeneralValueWarnsWithTheLogEmpty) {
    for (const GeneralKind& kind : generalKinds()) {
        SCOPED_TRACE(kind.label);
        // Cleared per kind so the expectation sees only this run's box.
        port.messages.clear();
        log.add("linea anterior");
        EXPECT_EQ(kind.run(dm, port, log, request({{"G", "", "BEBIDAS", "5"}}, "SIN GENERAL"), ""), RunResult::Stopped);
        EXPECT_EQ(port.messages, (std::vector<Shown>{test::warning("Agregue el descuento general antes de continuar")}));
        EXPECT_TRUE(log.lines().empty());
    }
}

// Text that is not a number fails with an error box and writes no header. Then "0" and "150" both
// complete and are stored with six decimals, unlike a row discount, where judgeDiscount calls both
// OutOfRange.
TEST_F(GeneralPolicyTest, AGeneralValueInWordsFailsTheRunAndNoneIsRangeChecked) {
    for (const GeneralKind& kind : generalKinds()) {
        SCOPED_TRACE(kind.label);
        port.messages.clear();
        EXPECT_EQ(kind.run(dm, port, log, request({{"G", "", "BEBIDAS", "5"}}, "EN PALABRAS"), "diez"),
                  RunResult::Failed);
        EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: 'diez' no es un valor numérico válido",
                                                      "Quorva", Icon::Error}}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + kind.headerTable + " WHERE NOMBRE = 'EN PALABRAS'"), 0);
        for (std::string general : {"0", "150"}) {
            const std::string name = "GENERAL " + general;
            EXPECT_EQ(kind.run(dm, port, log, request({{"G", "", "BEBIDAS", "5"}}, name), general),
                      RunResult::Completed);
            // The log holds exactly these two lines after earlier runs, so each run starts a fresh
            // log; the BEBIDAS group row itself is inserted without a line.
            EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVA\t\tLINEA: \tSE CREO NUEVA POLITICA", "TERMINADO"}));
            // A new header has no modification time; it appears empty here, while an update sets
            // it, as the update test checks.
            EXPECT_EQ(query("SELECT " + kind.valueColumn + ", FECHA_HORA_ULT_MODIF FROM " + kind.headerTable +
                            " WHERE NOMBRE = '" + name + "'"),
                      (Rows{{general + ".000000", ""}}));
        }
    }
}

TEST_F(GeneralPolicyTest, AnUpdateLogsArticlesAndGroupsWithCommasAndLinesWithTabs) {
    for (const GeneralKind& kind : generalKinds()) {
        SCOPED_TRACE(kind.label);
        // Read before the runs so the test can show the update kept the header's key rather than
        // creating a new header.
        const std::string key = value("SELECT " + kind.policyKey + " FROM " + kind.headerTable + " WHERE NOMBRE = '" +
                                      kind.existing + "'");
        // The failed run must write nothing; otherwise the second run's logged previous discounts
        // would not be the demo's values.
        EXPECT_EQ(kind.run(dm, port, log, request(kind.updateRows, kind.existing, true), "12,5"), RunResult::Failed)
            << "the separator of these tests is the point";
        EXPECT_EQ(kind.run(dm, port, log, request(kind.updateRows, kind.existing, true), "12.5"), RunResult::Completed);
        EXPECT_EQ(log.lines(), kind.updateLog);
        EXPECT_EQ(query("SELECT " + kind.policyKey + ", " + kind.valueColumn + ", FECHA_HORA_ULT_MODIF IS NOT NULL FROM " +
                        kind.headerTable + " WHERE NOMBRE = '" + kind.existing + "'"),
                  (Rows{{key, "12.500000", "True"}}));
        // Exactly one article row is left under the key. It keeps the demo's CLAVE_ARTICULO rather
        // than the sheet's "OTRA", and its discount becomes the sheet's 16.
        EXPECT_EQ(query("SELECT CLAVE_ARTICULO, " + kind.valueColumn + " FROM " + kind.articlesTable + " WHERE " +
                        kind.policyKey + " = " + key),
                  (Rows{{kind.keptKey, "16.000000"}}));
    }
}

}  // namespace
}  // namespace velmora
