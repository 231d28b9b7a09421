/*
 * Tests Tdm's company connection. After connectCompany, the named transactions run on fdConexion,
 * and nextCatalogId and nextDocumentId take keys from the generators created in SetUp. restart
 * starts a transaction that is not active and commits one that is. Reconnecting leaves open
 * transactions inactive and their uncommitted work gone, while the keys keep going. Without a
 * connection, starting a transaction or preparing a statement throws db::Error.
 */
#include "data/script.h"
#include "data/tdm.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class TdmTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::Attachment creator;
        creator.create(company().string());
        // Generators set to 5000 and 900 make the first keys 5001 and 901.
        db::runScript(creator,
                      "CREATE GENERATOR ID_CATALOGOS; SET GENERATOR ID_CATALOGOS TO 5000;"
                      "CREATE GENERATOR ID_DOCTOS; SET GENERATOR ID_DOCTOS TO 900;"
                      "CREATE TABLE T (N INTEGER); COMMIT;");
    }
    std::filesystem::path company() const { return folder / "EMPRESA.fdb"; }

    test::TempFolder folder;
    Tdm dm;
};

TEST_F(TdmTest, SharedTransactionsAndKeysOnTheCompanyConnection) {
    dm.connectCompany(test::localSettings(company()));
    dm.fdArtTrans.restart();  // not active: just starts
    dm.fdOtroTrans.restart();
    // Keys rise across transactions: 5001 from one, then 5002 from the other.
    EXPECT_EQ(dm.nextCatalogId(dm.fdArtTrans), 5001);
    EXPECT_EQ(dm.nextCatalogId(dm.fdOtroTrans), 5002);
    EXPECT_EQ(dm.nextDocumentId(dm.fdArtTrans), 901);

    db::Statement insert(dm.fdConexion, "INSERT INTO T VALUES (1)");
    insert.execute(dm.fdArtTrans);
    dm.fdArtTrans.restart();  // commits the insert
    db::Statement count(dm.fdConexion, "SELECT COUNT(*) AS N FROM T");
    count.openFirst(dm.fdOtroTrans);
    EXPECT_EQ(count.asInt("N"), 1);

    // Reconnecting rolls back what was open and the keys keep working.
    insert.execute(dm.fdArtTrans);
    // The insert just above was never committed, so the count after reconnecting stays 1.
    dm.connectCompany(test::localSettings(company()));
    EXPECT_FALSE(dm.fdArtTrans.active());
    dm.fdTrans.start();
    // Reconnecting does not reset the generator; the next catalog key is 5003.
    EXPECT_EQ(dm.nextCatalogId(dm.fdTrans), 5003);
    db::Statement again(dm.fdConexion, "SELECT COUNT(*) AS N FROM T");
    again.openFirst(dm.fdTrans);
    EXPECT_EQ(again.asInt("N"), 1);
}

TEST_F(TdmTest, WorkWithoutAConnectionFailsClearly) {
    EXPECT_THROW(dm.fdTrans.start(), db::Error);
    EXPECT_THROW(db::Statement(dm.fdConexion, "SELECT 1 FROM RDB$DATABASE"), db::Error);
}

}  // namespace
}  // namespace velmora
