/*
 * Tests the script splitter and runner. splitScript turns script text into statements: it drops
 * comments, keeps terminators that sit inside quoted literals (including doubled quotes), and
 * follows SET TERM changes. runScript executes a script on an attachment and throws db::Error when
 * a statement fails, naming that statement. A failed script leaves none of its rows behind.
 */
#include "data/script.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SplitScript, TerminatorsCommentsAndLiterals) {
    struct Case {
        const char* script;
        std::vector<std::string> statements;
    };
    // Expected statements carry no terminator and no surrounding blanks, and SET TERM lines yield
    // no statement of their own. A script holding only blanks and a comment yields an empty list.
    const Case cases[] = {
        {"CREATE TABLE A (X INTEGER);\nCOMMIT;", {"CREATE TABLE A (X INTEGER)", "COMMIT"}},
        {"-- a comment; with a semicolon\nINSERT INTO A VALUES (1);", {"INSERT INTO A VALUES (1)"}},
        {"/* block; comment */ INSERT INTO A VALUES (2);  /* trailing */", {"INSERT INTO A VALUES (2)"}},
        {"INSERT INTO T VALUES ('a;b', 'it''s;');", {"INSERT INTO T VALUES ('a;b', 'it''s;')"}},
        {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; Y = 2; END^\nSET TERM ; ^\nCOMMIT;",
         {"CREATE PROCEDURE P AS BEGIN X = 1; Y = 2; END", "COMMIT"}},
        {"set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nset term ; !!\nSELECT 1 FROM RDB$DATABASE",
         {"EXECUTE BLOCK AS BEGIN END", "SELECT 1 FROM RDB$DATABASE"}},
        {"  \n-- only a comment\n", {}},
    };
    // The script text goes into the failure message, so a failing case is named.
    for (const Case& c : cases) EXPECT_EQ(db::splitScript(c.script), c.statements) << c.script;
}

TEST(RunScript, RunsProceduresAndUndoesTheFailedBlock) {
    test::TempFolder folder;
    db::Attachment attachment;
    attachment.create((folder / "s.fdb").string());
    // A colon-prefixed PSQL variable, a semicolon inside the procedure body under SET TERM ^, and
    // a lowercase "commit work" must all run.
    const char* good = R"SQL(
        CREATE TABLE CUENTA (N INTEGER);
        SET TERM ^ ;
        CREATE PROCEDURE SUMA (A INTEGER, B INTEGER) RETURNS (C INTEGER) AS
        BEGIN
          C = :A + :B; -- a PSQL variable is not a parameter
          SUSPEND;
        END^
        SET TERM ; ^
        COMMIT;
        INSERT INTO CUENTA VALUES (1);
        commit work;
    )SQL";
    db::runScript(attachment, good);

    // The first insert succeeds and the second fails; the total checked below is 1 rather than 3,
    // so the first insert was not kept.
    const char* bad = "INSERT INTO CUENTA VALUES (2);\nINSERT INTO NO_EXISTE VALUES (3);";
    try {
        db::runScript(attachment, bad);
        FAIL();
    } catch (const db::Error& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("Table unknown"), std::string::npos) << text;
        // The message holds the server's error text and the failing statement after "Sentencia: ".
        EXPECT_NE(text.find("Sentencia: INSERT INTO NO_EXISTE"), std::string::npos) << text;
    }

    db::Transaction tr(attachment);
    tr.start();
    // One row combines the table's sum with the procedure's output, 2 + 3 = 5.
    db::Statement sum(attachment, "SELECT (SELECT SUM(N) FROM CUENTA) AS TOTAL, C FROM SUMA(2, 3)");
    ASSERT_TRUE(sum.openFirst(tr));
    EXPECT_EQ(sum.asInt("TOTAL"), 1);  // the failed script left nothing
    EXPECT_EQ(sum.asInt("C"), 5);
}

}  // namespace
}  // namespace velmora
