/*
 * Exercises runRowLoader, the shared driver that reads a workbook row by row and hands each row to
 * a RowWork. CountryWork inserts columns A and B into PAISES. The driver gives it a transaction in
 * begin() and then calls row() for each data row, after it has trimmed the cells, checked the
 * required column and checked that the text fits the database character set. The driver runs event
 * rounds through the port, which is where a raised cancel flag is noticed. At the end it logs a
 * closing line, saves or offers the log and shows a box. CheckedWork adds the hooks that run
 * before any row. The tests check the log, the port records and how many 'P-' countries were left.
 */
#include "data/platform.h"
#include "frame/lookups.h"
#include "frame/row_checks.h"
#include "frame/row_loader.h"
#include "tests/support/company_fixture.h"

#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sstream>

namespace velmora {
namespace {

using test::Shown;

// A loader that adds countries from columns A and B.
class CountryWork : public RowWork {
public:
    explicit CountryWork(Tdm& dm) : dm_(dm) {}
    // Column A is the key: a row whose A is empty ends the data.
    std::vector<std::string> columns() const override { return {"A", "B"}; }
    // Index 1 is column B. A row with B empty is logged as missing a required field and is not
    // handed to row().
    std::vector<std::size_t> requiredColumns() const override { return {1}; }
    // row() uses tr_ and insert_, so the driver must call begin first. The statement is prepared
    // once and reused for every row.
    void begin(db::Transaction& tr) override {
        tr_ = &tr;
        insert_ = std::make_unique<db::Statement>(dm_.fdConexion,
                                                  "INSERT INTO PAISES (PAIS_ID, NOMBRE, NOMBRE_ABREV) VALUES (-1, :N, :A)");
    }
    void row(const Row& row, LoadLog& log) override {
        // The cells arrive already trimmed, so the stored names carry no surrounding blanks.
        insert_->set("N", row[0]).set("A", row[1]).execute(*tr_);
        log.add("NUEVO\t" + row[0]);
    }

private:
    // A reference, so the Tdm must outlive the work object.
    Tdm& dm_;
    // Null until begin; it points at the driver's transaction, which the work does not own.
    db::Transaction* tr_ = nullptr;
    std::unique_ptr<db::Statement> insert_;
};

class RowLoaderTest : public test::CompanyTest {
protected:
    RunResult run(Loader loader, const test::Rows& rows, bool header = false) {
        // Each call overwrites the same libro.xlsx in the test folder.
        const auto path = test::writeWorkbook(folder / "libro.xlsx", rows);
        CountryWork work(dm);
        return runRowLoader(loaderSettings(loader), dm, port, log, {path, header}, work);
    }
    // Every test row's name starts with 'P-', so this counts only what the runs stored.
    std::int64_t added() { return count("SELECT COUNT(*) FROM PAISES WHERE NOMBRE STARTING WITH 'P-'"); }
};

TEST_F(RowLoaderTest, HeaderRowIsCountedButNeverRead) {
    EXPECT_EQ(run(Loader::Prices, {{"", "sin nombre en la cabecera"}, {"  P-1  ", " A "}, {"P-2", ""}}, true),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVO\tP-1", "IGNORADO\tLINEA: 3\tFALTA ALGUN CAMPO OBLIGATORIO",
                                                     "TERMINADO"}));
    // Three event rounds for these three worksheet rows, the header among them.
    EXPECT_EQ(port.eventRounds, 3);
    EXPECT_EQ(query("SELECT NOMBRE_ABREV FROM PAISES WHERE NOMBRE = 'P-1'"), (test::Rows{{"A"}}));
}

TEST_F(RowLoaderTest, AnEmptyFirstKeyEndsAtOnce) {
    // The empty key in the first row ends the data before any row is stored, and the run still
    // finishes with the TERMINADO box.
    EXPECT_EQ(run(Loader::Prices, {{"", "x"}, {"P-1", "A"}}), RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"TERMINADO"}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"TERMINADO", "EXPORTACION", Icon::Information}}));
    EXPECT_EQ(added(), 0);
}

// Blanks as other programs write them: spaces, tabs, line breaks, no-break spaces
// (U+00A0) and other control characters, alone or mixed.
TEST_F(RowLoaderTest, ACellOfOnlyBlanksIsEmptyAndTextsAreReadWithoutTheirBlanks) {
    const std::string nbsp = "\xC2\xA0";
    struct Case {
        std::string label, blanks;
    } cases[] = {{"espacios", "   "},           {"tabulador", "\t"},    {"salto de línea", "\n"},
                 {"CR LF", "\r\n"},            {"no separable", nbsp}, {"mezcla", " " + nbsp + "\t\r\n" + nbsp},
                 {"control C1 (U+0085)", "\xC2\x85"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        // The name comes from the case index (P-0, P-1 and so on), so the rows of earlier cases,
        // which are already stored, do not match this case's query.
        const std::string name = "P-" + std::to_string(&c - cases);
        // Row 1 has its key and B padded with blanks. Row 2 has a B made only of blanks, so it is
        // skipped. Row 3 has a key of blanks, so row 4 is never read.
        const test::Rows rows{{c.blanks + name + c.blanks, c.blanks + "A" + c.blanks},
                              {name + "x", c.blanks},  // required B of blanks
                              {c.blanks, "B"},         // a key of blanks ends the data
                              {name + "y", "C"}};
        const auto path = test::writeWorkbook(folder / "libro.xlsx", rows);
        // Confirms the workbook writer kept the blanks, so the test really exercises the trimming.
        ASSERT_EQ(test::readWorkbook(path).at(2).at(0), c.blanks);  // the workbook keeps them
        CountryWork work(dm);
        EXPECT_EQ(runRowLoader(loaderSettings(Loader::Prices), dm, port, log, {path, false}, work),
                  RunResult::Completed);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVO\t" + name,
                                                         "IGNORADO\tLINEA: 2\tFALTA ALGUN CAMPO OBLIGATORIO",
                                                         "TERMINADO"}));
        // A single row with abbreviation A shows that only the trimmed row 1 was stored.
        EXPECT_EQ(query("SELECT NOMBRE_ABREV FROM PAISES WHERE NOMBRE STARTING WITH '" + name + "'"),
                  (test::Rows{{"A"}}));
    }
    // Blanks inside a text stay; a no-break space's lead byte alone is not a blank.
    EXPECT_EQ(trimmed(" a \xC2\xA0 b\t"), "a \xC2\xA0 b");
    // This character shares its second byte with the no-break space, so trimming must work on
    // whole characters.
    EXPECT_EQ(trimmed("\xC3\xA0"), "\xC3\xA0");  // à
}

TEST_F(RowLoaderTest, CancelRollsBackAndLogsTheCancelLine) {
    cancelFlag().raise();  // a press before the run does not count: the run lowers the flag
    // The flag is raised in round 2, after the first two rows were handled. Both NUEVO lines stay
    // in the log even though the rollback leaves nothing stored.
    port.onEvents = [](int round) {
        if (round == 2) cancelFlag().raise();
    };
    EXPECT_EQ(run(Loader::Prices, {{"P-1", "A"}, {"P-2", "B"}, {"P-3", "C"}}), RunResult::Cancelled);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVO\tP-1", "NUEVO\tP-2", "PROCESO CANCELADO POR EL USAURIO."}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    // A cancelled run offers no save dialog and hides the progress display.
    EXPECT_TRUE(port.saveDialogs.empty());
    EXPECT_EQ(added(), 0);
    EXPECT_FALSE(cancelFlag().raised());
    EXPECT_FALSE(port.progressShown);
}

TEST_F(RowLoaderTest, DirectSaveCancelWritesTheLogInTheProgramFolder) {
    // The Clients loader writes its log straight to this file instead of asking. Removing the file
    // first makes sure the check below reads this run's output.
    const auto file = platform::writableProgramFolder() / "LOG_CLIENTES.TXT";
    std::filesystem::remove(file);
    port.onEvents = [](int) { cancelFlag().raise(); };
    EXPECT_EQ(run(Loader::Clients, {{"P-Ñandú", "A"}, {"P-2", "B"}}), RunResult::Cancelled);
    EXPECT_EQ(log.lines().back(), "SE CANCELO EL PROCESO....");
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // One row was handled before the cancel. The file holds each line in Windows-1252, ended by CR
    // LF.
    EXPECT_EQ(bytes.str(), "NUEVO\tP-\xD1" "and\xFA\r\nSE CANCELO EL PROCESO....\r\n");  // Windows-1252
    std::filesystem::remove(file);
    EXPECT_EQ(added(), 0);
}

// Texts pasted from a word processor: ISO8859_1 cannot hold them, so a lookup finds
// nothing (instead of the statement being refused) and a row holding one is skipped.
TEST_F(RowLoaderTest, CharactersTheDatabaseCannotHoldAreNotFoundAndSkipTheirRow) {
    db::Transaction tr(dm.fdConexion);
    tr.start();
    // Looks up PAISES by NOMBRE, with the parameter limited to kCatalogNameWidth.
    Lookup countries(dm.fdConexion, "SELECT PAIS_ID FROM PAISES WHERE NOMBRE = :NOMBRE", "NOMBRE", kCatalogNameWidth);
    // A text that ISO8859_1 cannot hold yields ID 0 instead of the statement failing.
    for (const char* text : {"“natural”", "10–20", "México 🇲🇽"}) EXPECT_EQ(countries.id(tr, text, "PAIS_ID"), 0) << text;
    tr.commit();

    // Rows 2 to 4 each hold a character outside the database set, in A or in B, and are skipped.
    // The log names the column and the character. Only P-1 and P-5 are stored.
    EXPECT_EQ(run(Loader::Prices, {{"P-1", "A"}, {"P-“2”", "B"}, {"P-3", "10–20"}, {"P-4 🙂", "D"}, {"P-5", "E"}}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "NUEVO\tP-1",
                               "IGNORADO\tLINEA: 2\tLA COLUMNA A TIENE UN CARACTER QUE LA BASE NO ADMITE: “",
                               "IGNORADO\tLINEA: 3\tLA COLUMNA B TIENE UN CARACTER QUE LA BASE NO ADMITE: –",
                               "IGNORADO\tLINEA: 4\tLA COLUMNA A TIENE UN CARACTER QUE LA BASE NO ADMITE: 🙂",
                               "NUEVO\tP-5",
                               "TERMINADO",
                           }));
    EXPECT_EQ(added(), 2);
}

// The rows are what the database got: a log that cannot be written is a warning, and the
// end steps go on.
TEST_F(RowLoaderTest, ALogThatCannotBeWrittenIsAWarning) {
    // The save dialog answers with a path inside a folder that does not exist, so writing the log
    // fails.
    port.saveFiles["Guardar log como..."] = (folder / "no-existe" / "log.txt").string();
    EXPECT_EQ(run(Loader::Prices, {{"P-1", "A"}}), RunResult::Completed);
    ASSERT_EQ(port.messages.size(), 2u);
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    EXPECT_EQ(port.messages[0].icon, Icon::Warning);
    // Only the start of the text is fixed, because the rest depends on the file error.
    EXPECT_EQ(port.messages[0].text.rfind("No se pudo guardar el log: ", 0), 0u) << port.messages[0].text;
    EXPECT_EQ(port.messages[1], (Shown{"TERMINADO", "EXPORTACION", Icon::Information}));
    EXPECT_EQ(added(), 1);
}

// A failure while a row is handled names the worksheet row.
TEST_F(RowLoaderTest, AFailureInARowNamesTheRow) {
    // Thirty characters in A's abbreviation column are more than the column admits, so the insert
    // fails. The run rolls back P-1 too.
    EXPECT_EQ(run(Loader::Prices, {{"P-1", "A"}, {"P-2", std::string(30, 'b')}}), RunResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    const std::string& text = port.messages[0].text;
    EXPECT_NE(text.find("El valor de A tiene 30 caracteres y la columna admite"), std::string::npos) << text;
    // The nine characters " (fila 2)" close the message and name the worksheet row.
    EXPECT_EQ(text.substr(text.size() - 9), " (fila 2)") << text;
    EXPECT_EQ(added(), 0);
}

// A loader whose tab checks things before opening, reads choices inside the failure path
// and has a head step that may end the run before any row.
class CheckedWork : public CountryWork {
public:
    using CountryWork::CountryWork;
    // Returned by precondition(); a value stops the run with a warning box.
    std::optional<std::string> warning;
    // When true, the driver clears the log before the checks.
    bool clearsFirst = false;
    // When true, readChoices() throws and the run fails.
    bool choiceMissing = false;
    // The value beforeRows() returns; false ends the run before the first row.
    bool rows = true;
    std::optional<std::string> precondition() const override { return warning; }
    bool clearsLogBeforeChecks() const override { return clearsFirst; }
    void readChoices() override {
        if (choiceMissing) throw std::runtime_error("sin elegir");
    }
    // Logs CABECERA first, so each case shows whether this head step ran.
    bool beforeRows(LoadLog& log) override {
        log.add("CABECERA");
        return rows;
    }
};

TEST_F(RowLoaderTest, TheTabsOwnChecksStopOrEndTheRunBeforeItsRows) {
    const auto path = test::writeWorkbook(folder / "libro.xlsx", {{"P-1", "A"}});
    struct Case {
        std::string label;
        std::function<void(CheckedWork&)> set;
        RunResult result;
        std::vector<std::string> lines;
        std::vector<Shown> messages;
    } cases[] = {
        {"aviso, el log queda", [](CheckedWork& w) { w.warning = "Falta algo."; }, RunResult::Stopped, {"anterior"},
         {{"Falta algo.", "Quorva", Icon::Warning}}},
        {"aviso, el log se vacía antes",
         [](CheckedWork& w) {
             w.warning = "Falta algo.";
             w.clearsFirst = true;
         },
         RunResult::Stopped, {}, {{"Falta algo.", "Quorva", Icon::Warning}}},
        {"elección faltante", [](CheckedWork& w) { w.choiceMissing = true; }, RunResult::Failed, {"anterior"},
         {{"Ocurrio un error\r\rError: sin elegir", "Quorva", Icon::Error}}},
        {"cabecera que termina", [](CheckedWork& w) { w.rows = false; }, RunResult::Completed,
         {"CABECERA", "TERMINADO"}, {{"TERMINADO", "EXPORTACION", Icon::Information}}},
        {"cabecera y filas", [](CheckedWork&) {}, RunResult::Completed, {"CABECERA", "NUEVO\tP-1", "TERMINADO"},
         {{"TERMINADO", "EXPORTACION", Icon::Information}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        port.messages.clear();
        log.clear();
        log.add("anterior");
        CheckedWork work(dm);
        c.set(work);
        EXPECT_EQ(runRowLoader(loaderSettings(Loader::Countries), dm, port, log, {path, false}, work), c.result);
        EXPECT_EQ(log.lines(), c.lines);
        EXPECT_EQ(port.messages, c.messages);
        EXPECT_FALSE(port.progressShown);
        // No case leaves fdOtroTrans open.
        EXPECT_FALSE(dm.fdOtroTrans.active());
    }
    // Only the last case reaches a row, so the five runs add one country.
    EXPECT_EQ(added(), 1);
}

}  // namespace
}  // namespace velmora
