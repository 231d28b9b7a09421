// Queued inserts (Statement::queue) and keys drawn in blocks: what reaches the database
// is what row-by-row statements leave, whatever the types, nulls and texts.
#include "data/script.h"
#include "data/tdm.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VELMORA_LOTE");
        db::Attachment creator;
        creator.create(company().string());
        const char* columns = "(N INTEGER NOT NULL, B BIGINT, S SMALLINT, P NUMERIC(18,6), M NUMERIC(9,2), "
                              "D DOUBLE PRECISION, F DATE, H TIME, T TIMESTAMP, V VARCHAR(20), C CHAR(5), "
                              "L BOOLEAN, CHECK (N < 1000))";
        db::runScript(creator, std::string("CREATE GENERATOR ID_CATALOGOS; SET GENERATOR ID_CATALOGOS TO 5000;"
                                           "CREATE GENERATOR ID_DOCTOS; SET GENERATOR ID_DOCTOS TO 900;"
                                           "CREATE TABLE UNO ") + columns + "; CREATE TABLE OTRO " + columns +
                                   "; COMMIT;");
        dm.connectCompany(test::localSettings(company()));
        dm.fdArtTrans.start();
    }
    std::filesystem::path company() const { return folder / "EMPRESA.fdb"; }

    std::vector<std::vector<std::string>> rows(const std::string& table) {
        db::Statement all(dm.fdConexion, "SELECT * FROM " + table + " ORDER BY N");
        all.open(dm.fdArtTrans);
        std::vector<std::vector<std::string>> out;
        while (all.fetch()) {
            out.emplace_back();
            for (std::size_t i = 0; i < all.columnCount(); ++i)
                out.back().push_back(all.isNull(i) ? "<null>" : all.asString(i));
        }
        return out;
    }

    // Row i, with a different mix of values and nulls each time.
    static void bind(db::Statement& s, int i) {
        s.set("N", i);
        i % 4 ? s.set("B", std::int64_t{9000000000} + i) : s.setNull("B");
        s.set("S", i % 300 - 150);
        s.set("P", i * 1.125 + 0.000001);
        i % 5 ? s.set("M", "12345.67") : s.setNull("M");
        s.set("D", i / 3.0);
        i % 3 ? s.set("F", db::Date{2025, 1 + i % 12, 1 + i % 28}) : s.setNull("F");
        s.set("H", db::Time{i % 24, i % 60, 0, 0});
        s.set("T", db::Timestamp{{2024, 2, 29}, {23, 59, 59, 1234}});
        // Longer texts only from row 400 on, after blocks were sent with the short ones.
        const char* texts[] = {"", "Ü", "ab ", "año ñandú", "abc       ", "12345678901234567890", "x   \t"};
        i % 7 == 6 ? s.setNull("V") : s.set("V", texts[i < 400 ? i % 3 : i % 7]);
        s.set("C", i % 2 ? "é" : "abcde");
        s.set("L", i % 2);
    }

    test::TempFolder folder;
    Tdm dm;
};

const char* kInsert = "INSERT INTO %T (N, B, S, P, M, D, F, H, T, V, C, L) "
                      "VALUES (:N, :B, :S, :P, :M, :D, :F, :H, :T, :V, :C, :L);";

std::string insertInto(const std::string& table) {
    std::string sql = kInsert;
    return sql.replace(sql.find("%T"), 2, table);
}

TEST_F(BatchTest, QueuedRowsAreStoredAsExecutedOnes) {
    db::Statement executed(dm.fdConexion, insertInto("UNO"));
    db::Statement queued(dm.fdConexion, insertInto("OTRO"));
    for (int i = 0; i < 700; ++i) {
        bind(executed, i);
        executed.execute(dm.fdArtTrans);
        bind(queued, i);
        queued.queue(dm.fdArtTrans);
    }
    // A read sends what waits first, in the same transaction.
    const auto expected = rows("UNO");
    EXPECT_EQ(rows("OTRO"), expected);
    ASSERT_EQ(expected.size(), 700u);
    dm.fdArtTrans.commit();
    dm.fdArtTrans.start();
    EXPECT_EQ(rows("OTRO"), expected);
}

TEST_F(BatchTest, CommitSendsAndRollbackDropsWhatWaits) {
    db::Statement queued(dm.fdConexion, insertInto("OTRO"));
    for (int i = 0; i < 3; ++i) bind(queued, i), queued.queue(dm.fdArtTrans);
    dm.fdArtTrans.commit();
    dm.fdArtTrans.start();
    for (int i = 3; i < 6; ++i) bind(queued, i), queued.queue(dm.fdArtTrans);
    dm.fdArtTrans.rollback();
    dm.fdArtTrans.start();
    EXPECT_EQ(rows("OTRO").size(), 3u);

    // Switched off, every row goes at once.
    setenv("VELMORA_LOTE", "0", 1);
    bind(queued, 10);
    queued.queue(dm.fdArtTrans);
    unsetenv("VELMORA_LOTE");
    EXPECT_EQ(queued.affectedRows(), 1u);
    EXPECT_EQ(rows("OTRO").size(), 4u);
}

// A refused row in a batch is named by the row that was current when it was queued, and
// nothing of its batch stays.
TEST_F(BatchTest, ARefusedRowIsNamed) {
    db::Statement queued(dm.fdConexion, insertInto("OTRO"));
    for (int i = 995; i < 1005; ++i) {
        db::setCurrentRow(i - 990);
        bind(queued, i);
        queued.queue(dm.fdArtTrans);
    }
    db::setCurrentRow(0);
    try {
        dm.fdArtTrans.commit();
        FAIL() << "the commit sent a refused row";
    } catch (const db::RowFailure& e) {
        EXPECT_EQ(e.row(), 10);  // N = 1000
        EXPECT_NE(std::string(e.what()).find("CHECK"), std::string::npos) << e.what();
    }
    EXPECT_EQ(rows("OTRO").size(), 0u);
    dm.fdArtTrans.rollback();
}

// A statement that depends only on some tables lets rows queued for others wait; when it
// fails, they go first all the same, so an earlier refused row is the one reported.
TEST_F(BatchTest, RowsOfOtherTablesWaitForAStatementThatDependsOnlyOnItsOwn) {
    db::Statement queued(dm.fdConexion, insertInto("OTRO"));
    auto countOtro = [&](std::vector<std::string> dependsOn) {
        db::Statement count(dm.fdConexion, "SELECT COUNT(*) FROM OTRO");
        if (!dependsOn.empty()) count.dependsOnlyOn(std::move(dependsOn));
        count.openFirst(dm.fdArtTrans);
        return count.asInt64(std::size_t{0});
    };
    for (int i = 0; i < 3; ++i) bind(queued, i), queued.queue(dm.fdArtTrans);
    EXPECT_EQ(countOtro({"uno"}), 0);  // still waiting
    EXPECT_EQ(countOtro({"UNO", "otro"}), 3);

    db::Statement other(dm.fdConexion, insertInto("UNO"));
    other.dependsOnlyOn({"UNO"});
    bind(other, 5);
    other.execute(dm.fdArtTrans);  // did not wait for the queue
    db::setCurrentRow(7);
    bind(queued, 1000);  // refused by the table's CHECK
    queued.queue(dm.fdArtTrans);
    db::setCurrentRow(0);
    bind(other, 2000);
    try {
        other.execute(dm.fdArtTrans);
        FAIL() << "a refused row was stored";
    } catch (const db::RowFailure& e) {
        EXPECT_EQ(e.row(), 7);
    }
    dm.fdArtTrans.rollback();
}

TEST_F(BatchTest, KeysInBlocksFollowEachOtherAndLeaveGapsOnly) {
    auto current = [&] {
        db::Statement g(dm.fdConexion, "SELECT GEN_ID(ID_CATALOGOS, 0) FROM RDB$DATABASE");
        g.openFirst(dm.fdArtTrans);
        return g.asInt64(std::size_t{0});
    };
    {
        IdBlocks blocks(dm);
        for (int i = 1; i <= 100; ++i) ASSERT_EQ(dm.nextCatalogId(dm.fdArtTrans), 5000 + i);
        EXPECT_GE(current(), 5100);  // reserved ahead
        EXPECT_EQ(dm.nextDocumentId(dm.fdArtTrans), 901);
    }
    // One by one again: the next value is fresh, never one of the block left unused.
    const std::int64_t reserved = current();
    EXPECT_EQ(dm.nextCatalogId(dm.fdArtTrans), reserved + 1);
    EXPECT_EQ(current(), reserved + 1);
}

}  // namespace
}  // namespace velmora
