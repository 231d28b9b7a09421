/*
 * Drives the RFC LCO taxpayer load and download against the demo company. After each run it checks
 * the log lines, what the port recorded (message boxes and save dialogs) and the rows left in
 * RFCS_LCO. The load ends with fdOtroTrans committed and started again, so a test that reads the
 * table after a second load commits first.
 */
#include "catalogs/partners/rfc_lco.h"
#include "tests/catalogs/partner_fixture.h"

namespace velmora {
namespace {

using test::Rows;

class RfcLcoTest : public test::DemoCompanyTest {
protected:
    RunResult load(const Rows& rows, bool header = false) {
        return partners::loadRfcLco(dm, port, log, {workbook(rows), header});
    }
    // Sorted by RFC so a comparison does not depend on the order in which rows were stored.
    Rows list() { return query("SELECT RFC, NOMBRE_FISCAL, DOMICILIO_FISCAL, ESTATUS_VERIFICACION FROM RFCS_LCO ORDER BY RFC"); }
};

TEST_F(RfcLcoTest, LoadAddsAndRefreshesTaxpayers) {
    const std::string rfc18 = "AAAA800101AB1XYZ12", rfc19 = "AAAA800101AB1XYZ123";
    ASSERT_EQ(load({{rfc18, "DIECIOCHO", "64000", "T"},
                    {rfc19, "DIECINUEVE", "64000", "T"},
                    {"SINCP800101AB1", "SIN CODIGO", "", "T"},
                    {"NUE800101AB1", "NUEVO", "'01000", "Z"},
                    {"NUE800101AB1", "NUEVO", "'02000", "C"},
                    {"OTRO800101AB1", "COMERCIALIZADORA DEL NORTE", "64001", "N"},
                    {"", "DESPUES DEL FIN", "1", "T"}}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "NUEVO_RFC," + rfc18,
                               "IGNORADO\tLINEA: 2\tRFC CON MAS DE 18 CARACTERES",
                               "IGNORADO\tLINEA: 3\tFALTA ALGUN CAMPO",
                               "NUEVO_RFC,NUE800101AB1",
                               "ACTUALIZAR_RFC,NUE800101AB1",
                               "ACTUALIZAR_RFC,OTRO800101AB1",
                               "TERMINADO",
                           }));
    EXPECT_TRUE(port.messages.empty());  // no final box
    ASSERT_EQ(port.saveDialogs.size(), 1u);
    EXPECT_EQ(port.saveDialogs[0].proposedName, "LOG_LCO.TXT");
    EXPECT_TRUE(dm.fdOtroTrans.active());  // committed and started again
    EXPECT_EQ(list(), (Rows{{rfc18, "DIECIOCHO", "64000", "T"},
                            // found by its fiscal name: refreshed, its RFC kept
                            {"CNO061015QK8", "COMERCIALIZADORA DEL NORTE", "64001", "N"},
                            {"DJB990301MN4", "DISTRIBUIDORA JALISCIENSE DE BEBIDAS", "44100", "T"},
                            {"NUE800101AB1", "NUEVO", "02000", "C"},
                            {"PEÑL750612HT3", "LAURA PEÑA NÚÑEZ", "58000", "C"}}));
    // The taxpayer added by the load got an ID of 1000 or more.
    EXPECT_GE(count("SELECT MIN(RFC_LCO_ID) FROM RFCS_LCO WHERE RFC = 'NUE800101AB1'"), 1000);
}

TEST_F(RfcLcoTest, TheLoadIgnoresTheCancelButton) {
    // Cancel is raised at every event round, yet the run completes, because this load does not
    // watch the flag.
    port.onEvents = [](int) { cancelFlag().raise(); };
    ASSERT_EQ(load({{"UNO800101AB1", "UNO", "1", "T"}, {"DOS800101AB1", "DOS", "2", "T"}}), RunResult::Completed);
    EXPECT_EQ(log.lines().back(), "TERMINADO");
    // Lowered so the next test does not start with a pending cancel.
    cancelFlag().lower();
}

TEST_F(RfcLcoTest, ADownloadLoadsBackUnchangedKeepingLeadingZeros) {
    execute("INSERT INTO RFCS_LCO (RFC_LCO_ID, RFC, NOMBRE_FISCAL, DOMICILIO_FISCAL, ESTATUS_VERIFICACION) "
            "VALUES (-1, 'CEN800101AB1', 'CENTRO HISTORICO', '01000', 'A')");
    const Rows before = list();
    const auto target = folder / "lco.xlsx";
    port.saveFiles["Guardar archivo como..."] = target.string();
    ASSERT_EQ(partners::downloadRfcLco(dm, port), DownloadResult::Saved);
    const Rows written = test::readWorkbook(target);
    // The header, the three demo taxpayers and the one inserted above.
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[0], (std::vector<std::string>{"RFC", "NOMBRE_FISCAL", "DOMICILIO_FISCAL", "ESTATUS_VERIFICACION"}));
    EXPECT_EQ(written[1], (std::vector<std::string>{"CEN800101AB1", "CENTRO HISTORICO", "01000", "A"}));

    // The header flag is set, so row 1 of the downloaded file is not read as data.
    ASSERT_EQ(partners::loadRfcLco(dm, port, log, {target.string(), true}), RunResult::Completed);
    // One update per taxpayer and then TERMINADO, with no taxpayer added.
    EXPECT_EQ(log.lines().size(), 5u);
    EXPECT_EQ(log.lines()[0], "ACTUALIZAR_RFC,CEN800101AB1");
    // Commits what the reload wrote before the table is read back.
    dm.fdOtroTrans.commit();
    EXPECT_EQ(list(), before);
}

}  // namespace
}  // namespace velmora
