/*
 * Tests the db layer (Attachment, Transaction, Statement, Generator and the connection helpers)
 * against Firebird. Each FbTest creates t.fdb in a temporary folder, builds kSchema with a
 * separate creating attachment, then attaches and starts the transaction tr that every test runs
 * its statements in. A Statement is prepared on the attachment, takes values by placeholder name,
 * and runs or opens within whichever transaction it is given, so one statement can serve several
 * transactions. The Connection tests need no fixture: they check how settings become parameters
 * and connection strings, and connect through a server only when one was started.
 */
#include "data/fb.h"
#include "data/script.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

using db::Attachment;
using db::Error;
using db::Statement;
using db::Transaction;

// SET TERM switches the terminator to ^ so the semicolons inside the trigger and procedure bodies
// stay in one statement. DOBLE returns one row of outputs, and SERIE yields N = 1 to V_HASTA
// through SUSPEND.
const char* kSchema = R"SQL(
CREATE GENERATOR ID_CATALOGOS;
SET GENERATOR ID_CATALOGOS TO 1000;
CREATE TABLE VALORES (
  ID INTEGER NOT NULL PRIMARY KEY,
  CORTO SMALLINT,
  GRANDE BIGINT,
  PRECIO NUMERIC(18,2),
  FACTOR DECIMAL(9,6),
  REAL_ DOUBLE PRECISION,
  FECHA DATE,
  HORA TIME,
  MOMENTO TIMESTAMP,
  CLAVE CHAR(5),
  NOMBRE VARCHAR(10),
  NOTAS BLOB SUB_TYPE TEXT,
  DATOS BLOB SUB_TYPE BINARY
);
CREATE TABLE LINEAS (
  LINEA_ID INTEGER NOT NULL PRIMARY KEY,
  NOMBRE VARCHAR(50) NOT NULL UNIQUE
);
SET TERM ^ ;
/* Rows inserted with key -1 take theirs from the generator. */
CREATE TRIGGER LINEAS_BI FOR LINEAS BEFORE INSERT AS
BEGIN
  IF (NEW.LINEA_ID = -1 OR NEW.LINEA_ID IS NULL) THEN
    NEW.LINEA_ID = GEN_ID(ID_CATALOGOS, 1);
END^
CREATE PROCEDURE DOBLE (V_VALOR INTEGER) RETURNS (RESULTADO INTEGER, TEXTO VARCHAR(20)) AS
BEGIN
  RESULTADO = :V_VALOR * 2;
  TEXTO = 'x' || :V_VALOR;
END^
CREATE PROCEDURE SERIE (V_HASTA INTEGER) RETURNS (N INTEGER) AS
BEGIN
  N = 1;
  WHILE (N <= :V_HASTA) DO
  BEGIN
    SUSPEND;
    N = N + 1;
  END
END^
SET TERM ; ^
COMMIT;
)SQL";

class FbTest : public ::testing::Test {
protected:
    // The creating attachment is disconnected before the fixture attaches, so each test runs on an
    // attachment of its own.
    void SetUp() override {
        Attachment creator;
        creator.create((folder / "t.fdb").string());
        db::runScript(creator, kSchema);
        creator.disconnect();
        attachment.connect(test::localSettings(folder / "t.fdb"));
        tr.start();
    }

    test::TempFolder folder;
    Attachment attachment;
    // Members are built in declaration order, so attachment exists before tr takes a reference to
    // it.
    Transaction tr{attachment};
};

TEST_F(FbTest, EveryTypeRoundTripsThroughParametersAndColumns) {
    Statement insert(attachment,
                     "INSERT INTO VALORES (ID, CORTO, GRANDE, PRECIO, FACTOR, REAL_, FECHA, HORA, MOMENTO, CLAVE, "
                     "NOMBRE, NOTAS, DATOS) VALUES (:ID, :CORTO, :GRANDE, :PRECIO, :FACTOR, :REAL, :FECHA, :HORA, "
                     ":MOMENTO, :CLAVE, :NOMBRE, :NOTAS, :DATOS)");
    // The length argument keeps the leading NUL byte, which a plain C string would end at.
    std::string binary("\x00\x01\xff\xfe", 4);
    std::string longText(70000, 'a');
    // Each set returns the statement, so calls chain; names follow the placeholders, which is why
    // the REAL_ column is set as "REAL". 116.0 / 1.16 is a double close to 100 that NUMERIC(18,2)
    // stores as 100.00.
    insert.set("ID", 1)
        .set("CORTO", -7)
        .set("GRANDE", std::int64_t{9000000000})
        .set("PRECIO", 116.0 / 1.16)
        .set("FACTOR", "1.2345675")
        .set("REAL", 0.1)
        .set("FECHA", db::Date{2024, 2, 29})
        .set("HORA", db::Time{23, 59, 58, 1234})
        .set("MOMENTO", db::Timestamp{{1999, 12, 31}, {8, 5, 0, 0}})
        .set("CLAVE", "AB")
        .set("NOMBRE", "Señal")
        .set("NOTAS", longText + "ñ")
        .set("DATOS", binary);
    insert.execute(tr);
    EXPECT_EQ(insert.affectedRows(), 1u);

    Statement select(attachment, "SELECT * FROM VALORES WHERE ID = :ID");
    select.set("ID", 1);
    ASSERT_TRUE(select.openFirst(tr));
    // Column names are found regardless of case.
    EXPECT_EQ(select.asInt("corto"), -7);
    EXPECT_EQ(select.asInt64("GRANDE"), 9000000000);
    EXPECT_EQ(select.asString("PRECIO"), "100.00");
    EXPECT_DOUBLE_EQ(select.asDouble("PRECIO"), 100.0);
    // 1.2345675 has 5 in its seventh decimal, so scale 6 gives 1.234568.
    EXPECT_EQ(select.asString("FACTOR"), "1.234568");  // rounded half away from zero
    EXPECT_DOUBLE_EQ(select.asDouble("REAL_"), 0.1);
    EXPECT_EQ(select.asDate("FECHA"), (db::Date{2024, 2, 29}));
    EXPECT_EQ(select.asTime("HORA"), (db::Time{23, 59, 58, 1234}));
    EXPECT_EQ(select.asTimestamp("MOMENTO"), (db::Timestamp{{1999, 12, 31}, {8, 5, 0, 0}}));
    EXPECT_EQ(select.asString("MOMENTO"), "1999-12-31 08:05:00");
    // CHAR(5) holds "AB" with three blanks, which asString removes.
    EXPECT_EQ(select.asString("CLAVE"), "AB");  // CHAR padding is dropped
    EXPECT_EQ(select.asString("NOMBRE"), "Señal");
    EXPECT_EQ(select.asString("NOTAS"), longText + "ñ");
    EXPECT_EQ(select.asString("DATOS"), binary);
}

TEST_F(FbTest, RepeatedNamesAndNulls) {
    Statement insert(attachment, "INSERT INTO VALORES (ID, CORTO, GRANDE, NOMBRE, FECHA, NOTAS) "
                                 "VALUES (:N, :N, :n, :NOMBRE, :FECHA, :NOTAS)");
    // Each placeholder occurrence counts: :N, :N, :n, :NOMBRE, :FECHA and :NOTAS make six.
    EXPECT_EQ(insert.parameterCount(), 6u);
    // One set("N") fills all three occurrences, the lowercase :n included, so CORTO and GRANDE
    // both read 5 below. An empty optional binds NULL like setNull.
    insert.set("N", 5).setNull("NOMBRE").set("FECHA", std::optional<db::Date>{}).setNull("NOTAS");
    insert.execute(tr);

    // The same name in the WHERE clause twice; a literal with a colon is not a parameter.
    Statement select(attachment, "SELECT ID, CORTO, GRANDE, NOMBRE, FECHA, NOTAS, 'a:b' AS LIT, PRECIO "
                                 "FROM VALORES WHERE ID = :N AND CORTO = :N -- :NOTHING\n");
    // The literal 'a:b' and the comment "-- :NOTHING", ended by the "\n", are not taken as
    // parameters, so only the two :N need a value.
    select.set("N", 5);
    ASSERT_TRUE(select.openFirst(tr));
    EXPECT_EQ(select.asInt("CORTO"), 5);
    EXPECT_EQ(select.asInt("GRANDE"), 5);
    EXPECT_TRUE(select.isNull("NOMBRE"));
    // A NULL still reads as "" or 0.0, so isNull is the only way to tell it from an empty value.
    EXPECT_EQ(select.asString("NOMBRE"), "");
    EXPECT_TRUE(select.isNull("FECHA"));
    EXPECT_TRUE(select.isNull("NOTAS"));
    EXPECT_TRUE(select.isNull("PRECIO"));
    EXPECT_EQ(select.asDouble("PRECIO"), 0.0);
    EXPECT_EQ(select.asString("LIT"), "a:b");
    // An unknown column name and an unknown parameter name both throw Error rather than returning
    // a default.
    EXPECT_THROW(select.asString("NO_EXISTE"), Error);
    EXPECT_THROW(insert.set("NO_EXISTE", 1), Error);
}

TEST_F(FbTest, SpanishTextRoundTripsAsIso88591) {
    // The source bytes are UTF-8, two bytes per character here; the database holds them as
    // ISO8859_1, one byte each, and they come back converted to the same UTF-8.
    const std::string text = "ñÑáéíóúüÜ¿¡";
    Statement insert(attachment, "INSERT INTO LINEAS (LINEA_ID, NOMBRE) VALUES (-1, :NOMBRE)");
    insert.set("NOMBRE", text).execute(tr);

    // One byte per character on the database side, found by an exact comparison.
    Statement select(attachment, "SELECT NOMBRE, CHAR_LENGTH(NOMBRE) AS CARACTERES, OCTET_LENGTH(NOMBRE) AS BYTES "
                                 "FROM LINEAS WHERE NOMBRE = :NOMBRE");
    select.set("NOMBRE", text);
    ASSERT_TRUE(select.openFirst(tr));
    EXPECT_EQ(select.asString("NOMBRE"), text);
    // Matched by equality on the converted parameter, the row counts 11 characters and 11 bytes.
    EXPECT_EQ(select.asInt("CARACTERES"), 11);
    EXPECT_EQ(select.asInt("BYTES"), 11);
}

TEST_F(FbTest, TextOutsideIso88591FailsNamingTheCharacterAndStoresNothing) {
    Statement insert(attachment, "INSERT INTO LINEAS (LINEA_ID, NOMBRE) VALUES (-1, :NOMBRE)");
    // The error may come from set or from execute; either way its text names ISO8859_1.
    for (const char* bad : {"Precio 5 €", "日本", "emoji 😀"}) {
        try {
            insert.set("NOMBRE", bad);
            insert.execute(tr);
            FAIL() << "accepted " << bad;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("ISO8859_1"), std::string::npos) << e.what();
        }
    }
    try {
        // Set alone refuses the text, naming the character and its code point.
        insert.set("NOMBRE", "Precio 5 €");
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"€\" (U+20AC)"), std::string::npos) << e.what();
    }
    // "\xC3" opens a two-byte UTF-8 sequence that has no second byte.
    EXPECT_THROW(insert.set("NOMBRE", std::string("mal \xC3", 5)), Error);  // broken UTF-8
    Statement count(attachment, "SELECT COUNT(*) FROM LINEAS");
    count.openFirst(tr);
    // None of the refused inserts left a row.
    EXPECT_EQ(count.asInt(std::size_t{0}), 0);
}

TEST_F(FbTest, TwoTransactionsOnOneAttachmentAreIsolated) {
    Transaction other(attachment);
    other.start();
    Statement insert(attachment, "INSERT INTO LINEAS (LINEA_ID, NOMBRE) VALUES (-1, :NOMBRE)");
    // Both rows get keys from the trigger; each insert is visible only inside its own transaction
    // until that one commits.
    insert.set("NOMBRE", "Primera").execute(tr);
    insert.set("NOMBRE", "Segunda").execute(other);

    Statement count(attachment, "SELECT COUNT(*) AS N FROM LINEAS");
    auto rows = [&](Transaction& t) {
        count.openFirst(t);
        return count.asInt("N");
    };
    // Counting in tr sees only tr's own row.
    EXPECT_EQ(rows(tr), 1);  // the other's row is not committed yet
    other.rollback();
    EXPECT_FALSE(other.active());
    tr.commit();
    tr.start();
    // The other's row was rolled back, so only Primera is there after the commit.
    EXPECT_EQ(rows(tr), 1);
    count.openFirst(tr);

    // restart: commit when active, then start.
    insert.set("NOMBRE", "Tercera").execute(tr);
    // restart commits Tercera, so other, started afterwards, counts Primera and Tercera.
    tr.restart();
    EXPECT_TRUE(tr.active());
    other.start();
    EXPECT_EQ(rows(other), 2);
}

TEST_F(FbTest, GeneratorAndTriggerKeys) {
    db::Generator generator(attachment, "ID_CATALOGOS");
    std::int64_t first = generator.next(tr);
    // The generator was set to 1000, and each next adds one.
    EXPECT_GT(first, 1000);
    EXPECT_EQ(generator.next(tr), first + 1);

    Statement insert(attachment, "INSERT INTO LINEAS (LINEA_ID, NOMBRE) VALUES (-1, :NOMBRE) RETURNING LINEA_ID");
    insert.set("NOMBRE", "Abarrotes").execute(tr);
    // Key -1 makes the trigger draw first + 2; RETURNING gives it back in the statement's output,
    // read straight after execute.
    EXPECT_EQ(insert.asInt64("LINEA_ID"), first + 2);

    // A key drawn beforehand is kept.
    std::int64_t drawn = generator.next(tr);
    // The trigger replaces only -1 or NULL, so a key drawn with next stays as given.
    Statement explicitKey(attachment, "INSERT INTO LINEAS (LINEA_ID, NOMBRE) VALUES (:ID, :NOMBRE)");
    explicitKey.set("ID", drawn).set("NOMBRE", "Bebidas").execute(tr);
    Statement select(attachment, "SELECT LINEA_ID FROM LINEAS WHERE NOMBRE = 'Bebidas'");
    select.openFirst(tr);
    EXPECT_EQ(select.asInt64("LINEA_ID"), drawn);

    // A generator name carrying SQL text is refused with Error.
    EXPECT_THROW(db::Generator(attachment, "ID_CATALOGOS, 1) FROM RDB$DATABASE; --"), Error);
}

TEST_F(FbTest, ExecutableAndSelectableProcedures) {
    Statement doble(attachment, "EXECUTE PROCEDURE DOBLE(:V)");
    doble.set("V", 21).execute(tr);
    // An executable procedure's outputs are read from the statement right after execute, with no
    // fetch.
    EXPECT_EQ(doble.asInt("RESULTADO"), 42);
    EXPECT_EQ(doble.asString("TEXTO"), "x21");

    Statement serie(attachment, "SELECT N FROM SERIE(:HASTA)");
    serie.set("HASTA", 4);
    serie.open(tr);
    int sum = 0, rows = 0;
    while (serie.fetch()) {
        sum += serie.asInt("N");
        ++rows;
    }
    // SERIE(4) yields 1, 2, 3 and 4: four rows summing to 10.
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(sum, 10);
    // Once fetch returns false there is no current row to read, and a selectable statement cannot
    // be run with execute.
    EXPECT_THROW(serie.asInt("N"), Error);  // no current row after the end
    EXPECT_THROW(serie.execute(tr), Error);
}

// Several calls in one statement: the values enter through the block's parameter list, its
// body names its own variables with a colon, and the answers come back in one row.
TEST_F(FbTest, ExecuteBlockTakesParametersOnlyInItsParameterList) {
    // Only :A and :B in the parameter list are parameters; :DOS_A, :T, :X and the second :B belong
    // to the block's body, and ':A ' inside the quotes is text.
    Statement block(attachment,
                    "EXECUTE BLOCK (A INTEGER = :A, B INTEGER = :B) RETURNS (DOS_A INTEGER, DOS_B INTEGER, T VARCHAR(20)) "
                    "AS DECLARE X INTEGER; BEGIN "
                    "EXECUTE PROCEDURE DOBLE(:A) RETURNING_VALUES :DOS_A, :T; "
                    "FOR SELECT N FROM SERIE(:B) INTO :X DO DOS_B = COALESCE(DOS_B, 0) + :X; "
                    "T = ':A ' || :T; SUSPEND; END");
    EXPECT_EQ(block.parameterCount(), 2u);
    ASSERT_TRUE(block.set("A", 21).set("B", 4).openFirst(tr));
    EXPECT_EQ(block.asInt("DOS_A"), 42);
    // DOS_B starts NULL, so COALESCE makes the first sum 0 + 1; the loop gives 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(block.asInt("DOS_B"), 10);
    EXPECT_EQ(block.asString("T"), ":A x21");
    // The body suspends once, so one row comes back.
    EXPECT_FALSE(block.fetch());
    Statement plain(attachment, "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN N = 7; SUSPEND; END");
    ASSERT_TRUE(plain.openFirst(tr));
    EXPECT_EQ(plain.asInt("N"), 7);
}

TEST_F(FbTest, RefusedStatementsFailWithFirebirdsText) {
    Statement insert(attachment, "INSERT INTO LINEAS (LINEA_ID, NOMBRE) VALUES (:ID, :NOMBRE)");
    insert.set("ID", 1).set("NOMBRE", "Ñandú").execute(tr);
    try {
        // ID 2 repeats the name Ñandú that set kept from the first insert, which breaks NOMBRE's
        // UNIQUE constraint.
        insert.set("ID", 2).execute(tr);
        FAIL();
    } catch (const Error& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("violation of PRIMARY or UNIQUE KEY constraint"), std::string::npos) << text;
        EXPECT_NE(text.find("Ñandú"), std::string::npos) << text;  // the value, readable
    }
    // An over-long text names the parameter, its length and the column's width; trailing
    // blanks past the width are cut by the engine, as before.
    try {
        // 51 characters against VARCHAR(50) fail with this Spanish message, which names the
        // parameter, both lengths and the start of the value.
        insert.set("ID", 3).set("NOMBRE", std::string(51, 'x')).execute(tr);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("El valor de NOMBRE tiene 51 caracteres y la columna admite 50: \"xxxx", 0),
                  0u)
            << e.what();
    }
    // 53 characters, but the three past the width are blanks, so the engine cuts them and the
    // insert succeeds.
    insert.set("ID", 5).set("NOMBRE", std::string(50, 'y') + "   ").execute(tr);
    try {
        // The constructor prepares the SQL, so an unknown table throws there, before any
        // execution.
        Statement bad(attachment, "SELECT NADA FROM NO_EXISTE");
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Table unknown"), std::string::npos) << e.what();
    }
    // The transaction is still usable after failures.
    insert.set("ID", 4).set("NOMBRE", "Otra").execute(tr);
    tr.commit();
}

TEST(Connection, ParametersInTheErpsOrder) {
    struct Case {
        db::ConnectionSettings settings;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"C:\\d\\DEMO.fdb", "sysdba", "k", "1", "srv", "0"},
         {"Database=C:\\d\\DEMO.fdb", "user_name=sysdba", "password=k", "CharacterSet= ISO8859_1",
          "SQLDialect= 3", "DriverID=FB"}},
        {{"/d/DEMO.fdb", "pedro", "k", "0", "srv", "0"},
         {"Database=/d/DEMO.fdb", "user_name=pedro", "password=k", "RoleName=USUARIO_MICROSIP",
          "CharacterSet= ISO8859_1", "SQLDialect= 3", "Protocol=TCPIP", "Server=srv", "DriverID=FB"}},
        {{"x", "PEDRO", "k", "0", "srv", "1"},
         {"Database=x", "user_name=PEDRO", "password=k", "RoleName=USUARIO_MICROSIP", "CharacterSet= ISO8859_1",
          "SQLDialect= 3", "Protocol=NetBEUI", "Server=srv", "DriverID=FB"}},
        {{"x", "SysDba", "k", "0", "srv", "7"},
         {"Database=x", "user_name=SysDba", "password=k", "CharacterSet= ISO8859_1", "SQLDialect= 3",
          "Server=srv", "DriverID=FB"}},
    };
    for (const Case& c : cases) EXPECT_EQ(db::connectionParameters(c.settings), c.expected);

    // A fourth field of "1" gives the bare path; "0" puts the server first, as "srv:" for protocol
    // "0" or as a "\\srv\" prefix for "1".
    EXPECT_EQ(db::connectionString({"/d/DEMO.fdb", "u", "p", "1", "srv", "0"}), "/d/DEMO.fdb");
    EXPECT_EQ(db::connectionString({"/d/DEMO.fdb", "u", "p", "0", "srv", "0"}), "srv:/d/DEMO.fdb");
    EXPECT_EQ(db::connectionString({"C:\\d\\D.fdb", "u", "p", "0", "srv", "1"}), "\\\\srv\\C:\\d\\D.fdb");
    try {
        // Protocol "2" is refused with an error that mentions SPX.
        db::connectionString({"x", "u", "p", "0", "srv", "2"});
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("SPX"), std::string::npos);
    }
}

TEST(Connection, MissingDatabaseFailsWithFirebirdsText) {
    test::TempFolder folder;
    Attachment attachment;
    try {
        attachment.connect(test::localSettings(folder / "no-existe.fdb"));
        FAIL();
    } catch (const Error& e) {
        // The error text names the missing file, and the attachment stays unconnected.
        EXPECT_NE(std::string(e.what()).find("no-existe.fdb"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(attachment.connected());
}

// Over TCP/IP, to the server that ./test.sh starts on 127.0.0.1.
TEST(Connection, ThroughAServerOverTcpIp) {
    const char* server = std::getenv("VELMORA_TEST_FB_SERVER");
    const char* password = std::getenv("VELMORA_TEST_FB_PASSWORD");
    // Without the variable the test is skipped rather than failed.
    if (!server || !*server) GTEST_SKIP() << "no Firebird server was started for this run (VELMORA_TEST_FB_SERVER)";
    test::TempFolder folder;
    std::filesystem::path file = folder / "remota.fdb";
    Attachment().create(file.string());
    // The server runs as its own user: it must be able to open the file.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    std::filesystem::permissions(file, std::filesystem::perms::all);
    // A fourth field of "0" with protocol "0" makes the connection go through the server over
    // TCP/IP.
    db::ConnectionSettings settings{file.string(), "SYSDBA", password ? password : "", "0", server, "0"};
    Attachment attachment;
    attachment.connect(settings);
    Transaction tr(attachment);
    tr.start();
    Statement query(attachment, "SELECT MON$REMOTE_PROTOCOL AS PROTOCOLO FROM MON$ATTACHMENTS "
                                "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    ASSERT_TRUE(query.openFirst(tr));
    // The monitoring table confirms the attachment really came in over TCP/IP v4.
    EXPECT_EQ(query.asString("PROTOCOLO"), "TCPv4");
    tr.commit();

    // A blob of several segments, every byte value, arrives whole over the wire.
    db::runScript(attachment, "CREATE TABLE FOTOS (DATOS BLOB SUB_TYPE 0); COMMIT;");
    std::string picture;
    // 7 is odd, so i * 7 runs through all 256 byte values in each 256 rows, and i / 256 shifts the
    // pattern from block to block.
    for (int i = 0; i < 150000; ++i) picture.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    tr.start();
    Statement store(attachment, "INSERT INTO FOTOS (DATOS) VALUES (:DATOS)");
    store.set("DATOS", picture).execute(tr);
    Statement read(attachment, "SELECT DATOS FROM FOTOS");
    ASSERT_TRUE(read.openFirst(tr));
    EXPECT_EQ(read.asString("DATOS"), picture);
    // The cursor is closed before the transaction commits.
    read.close();
    tr.commit();

    settings.password = "clave-equivocada";
    Attachment refused;
    // The same settings with a wrong password are refused with Error.
    EXPECT_THROW(refused.connect(settings), Error);
}

}  // namespace
}  // namespace velmora
