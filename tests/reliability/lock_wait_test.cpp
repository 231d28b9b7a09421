// Another user's uncommitted work in the way of a load. The load waits up to
// VELMORA_ESPERA_BLOQUEO seconds, then ends through its failure path naming the table in
// the person's words, followed by Firebird's text, with nothing of its run stored; a
// wait that ends because the other user let go goes on with the load.
#include "catalogs/articles/sales_factors.h"
#include "catalogs/partners/places.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::Rows;

// Sets VELMORA_ESPERA_BLOQUEO for the life of the object.
class LockWaitSetting {
public:
    // The constructor overwrites any value already set, and the destructor unsets the variable
    // rather than restoring it. After the object ends, the variable is absent even if it was set
    // before.
    explicit LockWaitSetting(const char* seconds) { setenv("VELMORA_ESPERA_BLOQUEO", seconds, 1); }
    ~LockWaitSetting() { unsetenv("VELMORA_ESPERA_BLOQUEO"); }
};

// Adds a second attachment to the same demo database to stand for another ERP user. Its
// transaction can hold locks that the loads, running on dm's connection, run into.
class LockWaitTest : public test::DemoCompanyTest {
protected:
    void SetUp() override {
        // The base SetUp runs first because it prepares the folder holding DEMO.fdb, which the
        // second attachment then connects to.
        DemoCompanyTest::SetUp();
        other.connect(test::localSettings(folder / "DEMO.fdb"));
    }
    // Rolls back whatever the other user left open, so none of its locks or rows outlive the test.
    void TearDown() override { otherWork.rollback(); }

public:
    // Work of another ERP user, left uncommitted.
    void otherUserDoes(const std::string& sql) {
        // Starts a transaction only when none is active, so every statement of one case joins a
        // single uncommitted transaction. Nothing here ever commits it.
        if (!otherWork.active()) otherWork.start();
        db::executeImmediate(otherWork, sql);
    }

    // Loads one new city, "Ciudad nueva" in Nuevo León. After a completed run, the count query
    // below reads 1; after a failed run, it reads 0.
    RunResult loadCities() {
        return places::loadCities(dm, port, log, {workbook({{"Ciudad nueva", "", "Nuevo León"}}), false});
    }
    // Loads a sales factor of 3 for Cloro 950 ml. After a completed run, FACTOR_VENTA reads
    // 3.000000, as the second test expects.
    RunResult loadFactor() {
        return articles::loadSalesFactors(dm, port, log, {workbook({{"", "Cloro 950 ml", "S", "3"}}), false});
    }

protected:
    // Declared before otherWork, because members initialize in declaration order and otherWork is
    // built on this attachment.
    db::Attachment other;
    db::Transaction otherWork{other};
};

// Takes the state id from ESTADOS by name, so the insert lands in the CIUDADES table that the city
// load reserves and holds it until rolled back.
constexpr const char* kOtherUserAddsACity =
    "INSERT INTO CIUDADES (CIUDAD_ID, NOMBRE, ESTADO_ID) "
    "SELECT -1, 'Ciudad de otro usuario', ESTADO_ID FROM ESTADOS WHERE NOMBRE = 'Nuevo León'";
// Leaves an uncommitted update on the very row the factor load writes, so that load meets a row
// lock rather than a reserved table.
constexpr const char* kOtherUserEditsAnArticle = "UPDATE ARTICULOS SET FACTOR_VENTA = 2 WHERE NOMBRE = 'Cloro 950 ml'";

// A wait of "1" takes Firebird's bounded-wait path and "0" its no-wait path, and they report
// different texts. For the edited row, both paths report the same update conflict.
TEST_F(LockWaitTest, AWaitThatRunsOutFailsNamingTheTableAndStoresNothing) {
    struct Case {
        const char* what;
        const char* otherUserSql;
        const char* waitSeconds;
        std::function<RunResult(LockWaitTest&)> load;
        const char* table;
        const char* firebirdText;
        const char* storedQuery;
        const char* storedBefore;
    } cases[] = {
        // The city load reserves CIUDADES when its transaction starts: another user's
        // unfinished insert there keeps it from starting.
        {"reserved table, bounded wait", kOtherUserAddsACity, "1", &LockWaitTest::loadCities, "CIUDADES",
         "lock time-out on wait transaction", "SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE = 'Ciudad nueva'", "0"},
        {"reserved table, no wait", kOtherUserAddsACity, "0", &LockWaitTest::loadCities, "CIUDADES",
         "lock conflict on no wait transaction", "SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE = 'Ciudad nueva'", "0"},
        // The factor load updates a row of ARTICULOS the other user is editing.
        {"edited row, bounded wait", kOtherUserEditsAnArticle, "1", &LockWaitTest::loadFactor, "ARTICULOS",
         "update conflicts with concurrent update", "SELECT FACTOR_VENTA FROM ARTICULOS WHERE NOMBRE = 'Cloro 950 ml'",
         "0.000000"},
        {"edited row, no wait", kOtherUserEditsAnArticle, "0", &LockWaitTest::loadFactor, "ARTICULOS",
         "update conflicts with concurrent update", "SELECT FACTOR_VENTA FROM ARTICULOS WHERE NOMBRE = 'Cloro 950 ml'",
         "0.000000"},
    };
    // Messages are cleared for each case, so front() is the message of this case's run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port.messages.clear();
        otherUserDoes(c.otherUserSql);
        {
            // Scoped so the setting is gone before the rollback and the checks that follow.
            LockWaitSetting wait(c.waitSeconds);
            EXPECT_EQ(c.load(*this), RunResult::Failed);
        }
        // Releases the other user's lock, and drops its row, before the next case calls
        // otherUserDoes again.
        otherWork.rollback();
        ASSERT_FALSE(port.messages.empty());
        const std::string& shown = port.messages.front().text;
        // Lines are separated by \r. The message must start with this sentence naming the table;
        // Firebird's own text comes later and is found by search rather than by position.
        const std::string expected = std::string("Ocurrio un error\r\rError: Otro usuario tiene bloqueado un registro de ") +
                                     c.table + "; intente de nuevo cuando termine.\r";
        EXPECT_EQ(shown.substr(0, expected.size()), expected) << shown;
        EXPECT_NE(shown.find(c.firebirdText), std::string::npos) << shown;
        EXPECT_EQ(port.messages.front().caption, "Quorva");
        // The stored value must equal the value before the run: count 0 for the city, factor
        // 0.000000 for the article.
        EXPECT_EQ(query(c.storedQuery), (Rows{{c.storedBefore}}));
    }
}

TEST_F(LockWaitTest, TheLoadGoesOnWhenTheOtherUserLetsGoWithinTheWait) {
    struct Case {
        const char* what;
        const char* otherUserSql;
        std::function<RunResult(LockWaitTest&)> load;
        const char* storedQuery;
        const char* storedAfter;
    } cases[] = {
        {"reserved table", kOtherUserAddsACity, &LockWaitTest::loadCities,
         "SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE = 'Ciudad nueva'", "1"},
        {"edited row", kOtherUserEditsAnArticle, &LockWaitTest::loadFactor,
         "SELECT FACTOR_VENTA FROM ARTICULOS WHERE NOMBRE = 'Cloro 950 ml'", "3.000000"},
    };
    // 120 seconds is far longer than the 300 ms after which the other user lets go, so the load
    // can only end by the lock being released.
    LockWaitSetting wait("120");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port.messages.clear();
        otherUserDoes(c.otherUserSql);
        // The other user gives up a moment later, most likely while the load waits; either
        // way the load must end completed.
        std::thread otherUser([this] {
            // Runs on a second thread while the main thread sits inside c.load. It rolls back the
            // other user's work, which releases the table reservation or the row lock.
            std::this_thread::sleep_for(300ms);
            otherWork.rollback();
        });
        const RunResult result = c.load(*this);
        // Joined before the checks, so the rollback has finished. A thread destroyed while still
        // joinable would end the program.
        otherUser.join();
        // On failure, prints the first shown message to tell why the load did not complete.
        EXPECT_EQ(result, RunResult::Completed) << (port.messages.empty() ? "" : port.messages.front().text);
        EXPECT_EQ(query(c.storedQuery), (Rows{{c.storedAfter}}));
    }
}

TEST_F(LockWaitTest, AReservedTableStaysReadableAndOthersWritesWaitForIt) {
    LockWaitSetting noWait("0");
    // A transaction on the loaders' own connection. Starting it with a table list reserves
    // CIUDADES until it ends.
    db::Transaction run(dm.fdConexion);
    run.start({"CIUDADES"});
    // Another user keeps reading the table the run reserved...
    otherWork.start();
    db::Statement read(other, "SELECT COUNT(*) FROM CIUDADES");
    // Reading a reserved table succeeds for the other user even with no wait.
    EXPECT_TRUE(read.openFirst(otherWork));
    read.close();
    // ...and cannot write it until the run ends.
    try {
        // With a wait of 0, this write fails at once with LockConflict instead of blocking.
        db::executeImmediate(otherWork, kOtherUserAddsACity);
        ADD_FAILURE() << "another user wrote a reserved table";
    } catch (const db::LockConflict&) {
    }
    // Once the run commits, the reservation is gone and the same insert succeeds. TearDown rolls
    // it back.
    run.commit();
    db::executeImmediate(otherWork, kOtherUserAddsACity);
}

TEST_F(LockWaitTest, OfSeveralReservedTablesTheOneAnotherUserHoldsIsNamed) {
    LockWaitSetting noWait("0");
    // Holds one uncommitted row of ESTADOS, the middle one of the three tables reserved below. The
    // error must therefore name the held table, not the first or the last in the list.
    otherUserDoes("UPDATE ESTADOS SET NOMBRE_ABREV = 'NL' WHERE NOMBRE = 'Nuevo León'");
    db::Transaction run(dm.fdConexion);
    try {
        run.start({"PAISES", "ESTADOS", "CIUDADES"});
        ADD_FAILURE() << "the reservation did not wait for the other user";
    } catch (const db::LockConflict& e) {
        EXPECT_EQ(e.table(), "ESTADOS");
        // rfind with position 0 tests that what() starts with the sentence naming ESTADOS.
        EXPECT_EQ(std::string(e.what()).rfind("Otro usuario tiene bloqueado un registro de ESTADOS; intente de nuevo "
                                              "cuando termine.\r",
                                              0),
                  0u)
            << e.what();
    }
    // A start that threw leaves the transaction inactive.
    EXPECT_FALSE(run.active());
}

// Only plain digits are read as whole seconds, and the result is capped at 32767. For example,
// "25" gives 25 and "99999" gives 32767. Unset, empty, negative, leading-space, decimal or
// non-numeric text gives the default of 10.
TEST(LockWaitSettingTest, TheSettingIsAWholeNumberOfSecondsElseTheDefault) {
    struct Case {
        const char* value;  // nullptr: not set
        int seconds;
    } cases[] = {
        {nullptr, 10}, {"", 10}, {"0", 0}, {"1", 1}, {"25", 25}, {"-3", 10}, {"abc", 10}, {"2.5", 10}, {" 5", 10},
        {"99999", 32767}, {"99999999999999999999", 32767},
    };
    for (const Case& c : cases) {
        if (c.value)
            setenv("VELMORA_ESPERA_BLOQUEO", c.value, 1);
        else
            unsetenv("VELMORA_ESPERA_BLOQUEO");
        EXPECT_EQ(db::lockWaitSeconds(), c.seconds) << (c.value ? c.value : "(not set)");
    }
    // Unset at the end, so tests run afterwards see the default.
    unsetenv("VELMORA_ESPERA_BLOQUEO");
}

// Unquoted names come back uppercased, and quoted names come back as written. Inside EXECUTE
// BLOCK, the table of the write found in the body is named. A statement with no INSERT, UPDATE,
// DELETE, MERGE or UPDATE OR INSERT target gives an empty name, and so does a single-quoted
// target. An unclosed double quote gives the rest of the text.
TEST(WrittenTableTest, TheTableAStatementWritesIsNamedInTheLockText) {
    struct Case {
        const char* sql;
        const char* table;
    } cases[] = {
        {"INSERT INTO CIUDADES (CIUDAD_ID, NOMBRE) VALUES (:ID, :NOMBRE)", "CIUDADES"},
        {"insert into precios_articulos(precio_articulo_id) values (-1)", "PRECIOS_ARTICULOS"},
        {"UPDATE ARTICULOS SET FACTOR_VENTA = :F WHERE ARTICULO_ID = :ID", "ARTICULOS"},
        {"  update\r\nNIVELES_ARTICULOS set MINIMO = 1", "NIVELES_ARTICULOS"},
        {"DELETE FROM DSCTOS_PROMO_ARTS WHERE POLITICA_DSCTO_PROMO_ID = :ID", "DSCTOS_PROMO_ARTS"},
        {"UPDATE OR INSERT INTO LIBRES_ARTICULOS (ARTICULO_ID) VALUES (1) MATCHING (ARTICULO_ID)", "LIBRES_ARTICULOS"},
        {"MERGE INTO RFCS_LCO L USING RDB$DATABASE ON 1 = 0 WHEN NOT MATCHED THEN INSERT (RFC) VALUES ('X')",
         "RFCS_LCO"},
        {"UPDATE \"Tabla Rara\" SET X = 1", "Tabla Rara"},
        {"EXECUTE BLOCK (P0 VARCHAR(50) = :P0) AS BEGIN\n  INSERT INTO CIUDADES (NOMBRE) VALUES (:P0);\nEND",
         "CIUDADES"},
        {"execute block as declare x int; begin update articulos set factor_venta = 1; end", "ARTICULOS"},
        {"EXECUTE BLOCK AS BEGIN END", ""},
        {"INSERT INTO 'CIUDADES'", ""},
        {"UPDATE \"sin cierre", "sin cierre"},
        {"EXECUTE PROCEDURE APLICA_DOCTO_IN(:ID)", ""},
        {"SELECT * FROM ARTICULOS", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(db::writtenTable(c.sql), c.table) << c.sql;
}

}  // namespace
}  // namespace velmora
