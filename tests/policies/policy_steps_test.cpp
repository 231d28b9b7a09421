// The steps the five policy loads share, driven across all five: the header step for a
// new, an updated and an existing policy that is not updated, the purge, one target
// twice, the failure path, the checks before anything opens and the discount check.
#include "tests/policies/policy_fixture.h"

#include "sheet/regional.h"

namespace velmora {
namespace {

using policies::DiscountVerdict;
using test::PolicyKind;
using test::Rows;
using test::Shown;

class PolicyStepsTest : public test::PolicyTest {
protected:
    std::vector<std::string> withFinished(std::vector<std::string> lines) {
        lines.push_back("TERMINADO");
        return lines;
    }
};

// A new policy logs the kind's header line first and TERMINADO last. It stores one header and both
// valid rows, shows only the finished box, and leaves dm.fdPoliticasTrans inactive.
TEST_F(PolicyStepsTest, ANewPolicyLogsItsHeaderLineAndStoresTheSheetsRows) {
    for (const PolicyKind& kind : test::policyKinds()) {
        SCOPED_TRACE(kind.label);
        port.messages.clear();
        const std::string name = "NUEVA " + kind.label;
        EXPECT_EQ(kind.run(dm, port, log, request(kind.validRows, name)), RunResult::Completed);
        EXPECT_EQ(log.lines().front(), kind.insertedLine);
        EXPECT_EQ(log.lines().back(), "TERMINADO");
        EXPECT_EQ(policies(kind, name), 1);
        EXPECT_EQ(details(kind, name), 2);
        EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
        EXPECT_FALSE(dm.fdPoliticasTrans.active());
    }
}

// The purge box is set but update is not, so the purge must not run: every table of the kind
// matches its earlier snapshot.
TEST_F(PolicyStepsTest, AnExistingPolicyNotUpdatedIsLeftAloneEvenWithThePurgeBox) {
    for (const PolicyKind& kind : test::policyKinds()) {
        SCOPED_TRACE(kind.label);
        const Rows before = snapshot(kind);
        EXPECT_EQ(kind.run(dm, port, log, request(kind.validRows, kind.existing, false, true)), RunResult::Completed);
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string>{"IGNORADO\t\tLINEA: \tLA POLITICA YA SE ENCUENTA REGISTRADA", "TERMINADO"}));
        EXPECT_EQ(snapshot(kind), before);
    }
}

// The header key must survive the update. Exactly two detail rows remain, one of them in the
// second row's table, so the demo's old detail was purged and the bad row was skipped without
// failing the run.
TEST_F(PolicyStepsTest, AnUpdateWithThePurgeEndsWithExactlyTheSheetsValidRowsUnderTheSameKey) {
    for (const PolicyKind& kind : test::policyKinds()) {
        SCOPED_TRACE(kind.label);
        const std::string key =
            value("SELECT " + kind.keyColumn + " FROM " + kind.headerTable + " WHERE NOMBRE = '" + kind.existing + "'");
        ASSERT_GT(details(kind, kind.existing), 0);
        Rows rows = kind.validRows;
        // A row as wide as the valid ones, with every cell "X", is inserted between them as a row
        // that must be skipped.
        rows.insert(rows.begin() + 1, std::vector<std::string>(rows[0].size(), "X"));  // a bad row between
        EXPECT_EQ(kind.run(dm, port, log, request(rows, kind.existing, true, true)), RunResult::Completed);
        EXPECT_EQ(log.lines().front(), kind.updatedLine);
        EXPECT_EQ(log.lines().back(), "TERMINADO");
        EXPECT_EQ(value("SELECT " + kind.keyColumn + " FROM " + kind.headerTable + " WHERE NOMBRE = '" +
                        kind.existing + "'"),
                  key);
        EXPECT_EQ(details(kind, kind.existing), 2);
        EXPECT_EQ(details(kind.secondRowTable, kind.headerTable, kind.keyColumn, kind.existing), 1);
    }
}

TEST_F(PolicyStepsTest, OneTargetTwiceFindsTheRowTheFirstWrote) {
    for (const PolicyKind& kind : test::policyKinds()) {
        SCOPED_TRACE(kind.label);
        const std::string name = "DOBLE " + kind.label;
        const Rows rows{kind.validRows[0], kind.validRows[0]};
        EXPECT_EQ(kind.run(dm, port, log, request(rows, name)), RunResult::Completed);
        const std::string exists = kind.label == "cliente" ? "EL CLIENTE YA EXISTE" : "EL ARTICULO YA EXISTE";
        // The promotion logs the article it inserts; the others insert silently.
        EXPECT_EQ(log.lines()[log.lines().size() - 2], "IGNORADO\t" + rows[0][2] + "\tLINEA: 2\t" + exists);
        EXPECT_EQ(details(kind, name), 1);
    }
}

TEST_F(PolicyStepsTest, ARefusedStatementMidSheetLeavesNothingOfTheRun) {
    // Triggers are made for every kind before the loop. Each kind refuses inserts only into its
    // own second row table, so each run fails on its second row after the header and first row
    // were written.
    execute("CREATE EXCEPTION E_RECHAZO 'Registro rechazado'");
    for (const PolicyKind& kind : test::policyKinds()) refuseInserts(kind.secondRowTable);
    for (const PolicyKind& kind : test::policyKinds()) {
        SCOPED_TRACE(kind.label);
        port.messages.clear();
        const Rows before = snapshot(kind);
        EXPECT_EQ(kind.run(dm, port, log, request(kind.validRows, "FALLIDA")), RunResult::Failed);
        EXPECT_EQ(log.lines().front(), kind.insertedLine);
        EXPECT_NE(log.lines().back(), "TERMINADO");
        ASSERT_EQ(port.messages.size(), 1u);
        EXPECT_EQ(port.messages[0].caption, "Quorva");
        // The box starts with the error prefix and carries the exception's own text; the snapshot
        // check after it shows that the header and first row were rolled back.
        EXPECT_EQ(port.messages[0].text.rfind("Ocurrio un error\r\rError: ", 0), 0u);
        EXPECT_NE(port.messages[0].text.find("Registro rechazado"), std::string::npos) << port.messages[0].text;
        EXPECT_EQ(snapshot(kind), before);
        EXPECT_FALSE(dm.fdPoliticasTrans.active());
        // A failed run offers no save dialog.
        EXPECT_TRUE(port.saveDialogs.empty());
    }
}

TEST_F(PolicyStepsTest, ACellTheDatabaseCannotHoldSkipsItsRowAndANameItCannotHoldFailsTheRun) {
    for (const PolicyKind& kind : test::policyKinds()) {
        SCOPED_TRACE(kind.label);
        port.messages.clear();
        Rows rows = kind.validRows;
        // Column C holds a character the database cannot store; that row alone is skipped, logged
        // right after the header line, and the other row is stored.
        rows[0][2] = "Refresco \xE2\x82\xAC";  // the euro sign
        EXPECT_EQ(kind.run(dm, port, log, request(rows, "LATIN " + kind.label)), RunResult::Completed);
        EXPECT_EQ(log.lines()[1], "IGNORADO\tLINEA: 1\tLA COLUMNA C TIENE UN CARACTER QUE LA BASE NO ADMITE: \xE2\x82\xAC");
        EXPECT_EQ(details(kind, "LATIN " + kind.label), 1);

        const Rows before = snapshot(kind);
        port.messages.clear();
        // The same character in the policy name fails the run. The log is left empty, so the
        // header line is never written, and no table changes.
        EXPECT_EQ(kind.run(dm, port, log, request(kind.validRows, "Pol\xE2\x82\xAC")), RunResult::Failed);
        EXPECT_TRUE(log.lines().empty());
        ASSERT_EQ(port.messages.size(), 1u);
        EXPECT_EQ(port.messages[0].icon, Icon::Error);
        EXPECT_EQ(snapshot(kind), before);
    }
}

// A longer name is never cut: cut, it could find and update another policy.
TEST_F(PolicyStepsTest, ANameLongerThanTheColumnFailsTheRun) {
    for (const PolicyKind& kind : test::policyKinds()) {
        SCOPED_TRACE(kind.label);
        port.messages.clear();
        const Rows before = snapshot(kind);
        // Sixty extra characters exceed the 50-character limit whatever the demo name's length.
        // Update and purge are both on, so a cut name that matched the demo policy would purge it;
        // the unchanged snapshot shows it was not.
        const std::string name = kind.existing + std::string(60, 'x');
        EXPECT_EQ(kind.run(dm, port, log, request(kind.validRows, name, true, true)), RunResult::Failed);
        ASSERT_EQ(port.messages.size(), 1u);
        EXPECT_EQ(port.messages[0],
                  (Shown{"Ocurrio un error\r\rError: El nombre de la política tiene más de 50 caracteres: " + name,
                         "Quorva", Icon::Error}));
        EXPECT_EQ(snapshot(kind), before);
    }
}

// The path is checked before the name: with both empty, the path warning wins. Articles and
// maximum clear the log before warning, while the other three leave the previous line; no load
// shows progress or leaves dm.fdPoliticasTrans active.
TEST_F(PolicyStepsTest, AMissingPathOrNameWarnsBeforeAnythingOpens) {
    struct Case {
        std::string label;
        std::string pathWarning, nameWarning;
        bool logCleared;
    };
    const std::vector<Case> cases{
        {"promocion", "Seleccione un archivo antes de continuar.", "Escriba el nombre de la política.", false},
        {"volumen", "Seleccione un archivo antes de continuar.", "Escriba el nombre de la política.", false},
        {"cliente", "Seleccione un archivo antes de continuar.", "Escriba el nombre de la política.", false},
        {"articulos", "Seleccione la ruta del archivo antes de continuar",
         "Agregue el nombre de la politica antes de continuar", true},
        {"maximo", "Seleccione la ruta del archivo antes de continuar",
         "Agregue el nombre de la politica antes de continuar", true},
    };
    const std::vector<PolicyKind> kinds = test::policyKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].label);
        // The cases are matched to policyKinds by position, so this guards against either list
        // being reordered.
        ASSERT_EQ(kinds[i].label, cases[i].label);
        for (auto [path, name, text] : {std::tuple{std::string(), std::string("X"), cases[i].pathWarning},
                                        std::tuple{std::string(), std::string(), cases[i].pathWarning},
                                        std::tuple{workbook(kinds[i].validRows), std::string(), cases[i].nameWarning}}) {
            port.messages.clear();
            log.clear();
            log.add("linea anterior");
            EXPECT_EQ(kinds[i].run(dm, port, log, {path, name, true, true}), RunResult::Stopped);
            EXPECT_EQ(port.messages, (std::vector<Shown>{test::warning(text)}));
            EXPECT_EQ(log.lines().empty(), cases[i].logCleared);
            EXPECT_FALSE(port.progressShown);
            EXPECT_FALSE(dm.fdPoliticasTrans.active());
        }
    }
}

// Zero and a hundred are both refused, so the range is open at both ends. An exponent is accepted,
// while a percent sign, words, inf, nan and empty text are not numbers. The decimal separator
// comes from Regional, so "1,5" is valid only with a comma. "1e999" overflows and counts as not a
// number rather than out of range.
TEST(DiscountCheck, AcceptsOnlyNumbersStrictlyBetweenZeroAndAHundred) {
    const sheet::Regional point = sheet::Regional::from(".", nullptr);
    const sheet::Regional comma = sheet::Regional::from(",", nullptr);
    struct Case {
        std::string text;
        const sheet::Regional& regional;
        DiscountVerdict verdict;
    } cases[] = {
        {"0", point, DiscountVerdict::OutOfRange},    {"100", point, DiscountVerdict::OutOfRange},
        {"150", point, DiscountVerdict::OutOfRange},  {"-5", point, DiscountVerdict::OutOfRange},
        {"0.5", point, DiscountVerdict::Valid},       {"99.99", point, DiscountVerdict::Valid},
        {"1e1", point, DiscountVerdict::Valid},       {"10%", point, DiscountVerdict::NotNumber},
        {"diez", point, DiscountVerdict::NotNumber},  {"inf", point, DiscountVerdict::NotNumber},
        {"nan", point, DiscountVerdict::NotNumber},   {"", point, DiscountVerdict::NotNumber},
        {"1,5", point, DiscountVerdict::NotNumber},   {"1,5", comma, DiscountVerdict::Valid},
        {"1.5", comma, DiscountVerdict::NotNumber},   {"1e999", point, DiscountVerdict::NotNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.regional.decimal == ',' ? " (coma)" : " (punto)"));
        EXPECT_EQ(policies::judgeDiscount(c.text, c.regional).verdict, c.verdict);
    }
    EXPECT_EQ(policies::judgeDiscount("1,5", comma).value, 1.5);
}

// The value is rounded to six decimals before the range check. For example, 99.9999995 becomes
// 100.000000 and is refused, 99.9999994 becomes 99.999999 and passes, 0.0000001 becomes 0 and is
// refused, and 12.3456789 is stored as 12.345679. The finite 1e300 is out of range, not a
// non-number.
TEST(DiscountCheck, JudgesTheValueAsTheSixDecimalColumnWillHoldIt) {
    const sheet::Regional point = sheet::Regional::from(".", nullptr);
    struct Case {
        std::string text;
        DiscountVerdict verdict;
        double value;
    } cases[] = {
        {"99.9999999", DiscountVerdict::OutOfRange, 100},   {"99.9999995", DiscountVerdict::OutOfRange, 100},
        {"99.9999994", DiscountVerdict::Valid, 99.999999},  {"0.0000001", DiscountVerdict::OutOfRange, 0},
        {"0.0000006", DiscountVerdict::Valid, 0.000001},    {"12.3456789", DiscountVerdict::Valid, 12.345679},
        {"1e300", DiscountVerdict::OutOfRange, 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const policies::Discount d = policies::judgeDiscount(c.text, point);
        EXPECT_EQ(d.verdict, c.verdict);
        EXPECT_DOUBLE_EQ(d.value, c.value);
    }
}

TEST_F(PolicyStepsTest, ARowDiscountThatRoundsToAHundredIsRefusedAndOneBelowIsStoredAsRounded) {
    // The client kind has no discount cell, so it is absent here and skipped by the label match
    // below.
    struct WithDiscount {
        std::string label;
        std::size_t column;      // the discount's cell in the kind's first valid row
        std::string stored;      // the detail column that holds it
    } kinds[] = {{"promocion", 4, "DESCUENTO"}, {"volumen", 4, "DESCUENTO"},
                 {"articulos", 3, "DESCUENTO"}, {"maximo", 3, "DESCUENTO_MAXIMO"}};
    for (const PolicyKind& kind : test::policyKinds()) {
        for (const WithDiscount& w : kinds) {
            if (w.label != kind.label) continue;
            SCOPED_TRACE(kind.label);
            Rows rows{kind.validRows.front(), kind.validRows.front()};
            // Row 1 rounds to 100 and is logged as an invalid discount; row 2 is stored in the
            // first detail table as 99.999999.
            rows[0][w.column] = "99.9999999";
            rows[1][w.column] = "99.9999994";
            const std::string name = "REDONDEO " + kind.label;
            EXPECT_EQ(kind.run(dm, port, log, request(rows, name)), RunResult::Completed);
            EXPECT_EQ(log.lines().at(1), "IGNORADO\tLINEA: 1\tDESCUENTO INVALIDO");
            const std::string table = kind.detailTables.front();
            EXPECT_EQ(query("SELECT " + w.stored + " FROM " + table + " WHERE " + kind.keyColumn + " IN (SELECT " +
                            kind.keyColumn + " FROM " + kind.headerTable + " WHERE NOMBRE = '" + name + "')"),
                      (Rows{{"99.999999"}}));
        }
    }
}

}  // namespace
}  // namespace velmora
