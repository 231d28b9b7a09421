/*
 * Drives the supplier load. supplierRow builds a worksheet row from a map of column letters to
 * values, and each row becomes one PROVEEDORES row with its keys. Invalid rows are logged with
 * their line and reason and are not stored. Over-long texts are cut and logged. Payment terms and
 * supplier types that do not exist yet are added and logged once. Each test then queries what was
 * stored. A run that fails or is cancelled must leave partnerCounts unchanged.
 */
#include "catalogs/partners/clients.h"
#include "catalogs/partners/suppliers.h"
#include "data/platform.h"
#include "tests/catalogs/partner_fixture.h"

namespace velmora {
namespace {

using test::Cells;
using test::Rows;
using test::Shown;
using test::supplierRow;

class SupplierLoadTest : public test::DemoCompanyTest {
protected:
    // The header flag is false, so row 1 is data and log line numbers equal worksheet rows.
    RunResult load(const Rows& rows) { return partners::loadSuppliers(dm, port, log, {workbook(rows), false}); }
    // Builds the SELECT from raw text; the names used by these tests contain no quotes.
    Rows supplier(const std::string& columns, const std::string& name) {
        return query("SELECT " + columns + " FROM PROVEEDORES WHERE NOMBRE = '" + name + "'");
    }
};

TEST_F(SupplierLoadTest, StatusAndSuspensionData) {
    struct Case {
        Cells cells;
        std::string reason;  // empty: loaded
        std::string stored;  // ESTATUS, FECHA_SUSP, CAUSA_SUSP
    } cases[] = {
        {{{"AG", "N"}, {"AH", "01/02/2025"}, {"AI", "no se guarda"}}, "", "N||"},
        {{{"AG", "R"}, {"AH", "15/03/2025"}, {"AI", "Pagos"}}, "", "R|2025-03-15|Pagos"},
        {{{"AG", "D"}}, "", "D||"},
        {{{"AG", "S"}, {"AH", "01/01/2025"}, {"AI", "Compras"}}, "", "S|2025-01-01|Compras"},
        {{{"AG", "B"}, {"AH", "31/12/2024"}, {"AI", "Baja"}}, "", "B|2024-12-31|Baja"},
        {{{"AG", "r"}, {"AH", "15/03/2025"}, {"AI", "Pagos"}}, "EL VALOR DE ESTATUS NO ES VALIDO", ""},
        {{{"AG", "X"}}, "EL VALOR DE ESTATUS NO ES VALIDO", ""},
        {{{"AG", "S"}, {"AH", "01/01/2025"}}, "FALTA FECHA O CAUDAS DE SUSPENCION", ""},
        {{{"AG", "B"}, {"AI", "Baja"}}, "FALTA FECHA O CAUDAS DE SUSPENCION", ""},
        {{{"AG", ""}}, "FALTA ALGUN CAMPO OBLIGATORIO", ""},
    };
    Rows rows;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Cells cells = cases[i].cells;
        // Each case gets its own name, both to find its row afterwards and to keep the names
        // distinct.
        cells["A"] = "Proveedor " + std::to_string(i);
        rows.push_back(supplierRow(cells));
        if (!cases[i].reason.empty())
            expected.push_back("IGNORADO\tLINEA: " + std::to_string(i + 1) + "\t" + cases[i].reason);
    }
    expected.push_back("TERMINADO");
    ASSERT_EQ(load(rows), RunResult::Completed);
    EXPECT_EQ(log.lines(), expected);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The three fields are joined with '|' and NULLs become empty, so one string holds the
        // whole expected state.
        Rows stored = supplier("ESTATUS || '|' || COALESCE(CAST(FECHA_SUSP AS VARCHAR(10)), '') || '|' || "
                               "COALESCE(CAUSA_SUSP, '')",
                               "Proveedor " + std::to_string(i));
        EXPECT_EQ(stored, cases[i].stored.empty() ? Rows{} : Rows{{cases[i].stored}}) << i;
    }
    // After a completed run the finish box shows kPartnerFinishedText, and the log is offered
    // through one save dialog.
    EXPECT_EQ(port.messages, (std::vector<Shown>{{partners::kPartnerFinishedText, "EXPORTACION", Icon::Information}}));
    ASSERT_EQ(port.saveDialogs.size(), 1u);
    EXPECT_EQ(port.saveDialogs[0].proposedName, "LOG_PROVEEDORES.TXT");
}

TEST_F(SupplierLoadTest, FlagsNumbersCurrenciesAndKeys) {
    // Traced in order. Tres names a currency that is not found. Cuatro's principal key P001 and
    // Cinco's alternate key EMBAJIO already exist. Seis has a 19-character RFC, cut to 18 after
    // its new supplier type is logged. Siete reuses that type, so it is not logged again, and it
    // adds the payment term PLAZO NUEVO.
    ASSERT_EQ(load({supplierRow({{"A", "Uno"}, {"M", "x"}, {"H", "abc"}, {"I", "Euro"}, {"C", "ALT-UNO"}}),
                    supplierRow({{"A", "Dos"}, {"M", "n"}, {"N", "s"}, {"O", "x"}, {"P", "N"}, {"I", "USD"},
                                 {"B", "DOS-1"}, {"C", "DOS-1"}, {"H", "12.5"}}),
                    supplierRow({{"A", "Tres"}, {"I", "Yen"}}),
                    supplierRow({{"A", "Cuatro"}, {"B", "P001"}}),
                    supplierRow({{"A", "Cinco"}, {"C", "EMBAJIO"}}),
                    supplierRow({{"A", "Seis"}, {"F", "ABCDEFGHIJKLMNOPQRS"}, {"K", "NUEVO TIPO"}}),
                    supplierRow({{"A", "Siete"}, {"J", "PLAZO NUEVO"}, {"K", "NUEVO TIPO"}})}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "IGNORADO\tTres\tLINEA: 3\tMONEDA NO EXISTE",
                               "IGNORADO\tCuatro\tLINEA: 4\tCLAVE PRINCIPAL EXISTE",
                               "IGNORADO\tCinco\tLINEA: 5\tCLAVE ALTERNA EXISTE",
                               "NUEVO_TIPO_PROVEEDOR\tNUEVO TIPO",
                               "SE MODIFICO RFC\tSeis\tLINEA: 6\tEXCEDE DE 18 CARACTERES",
                               "NUEVA_CONDICION_PAGO\tPLAZO NUEVO",
                               "TERMINADO",
                           }));
    // M, N, O, P; empty N and P take N and S; the currency by name or by key.
    EXPECT_EQ(supplier("CARGA_IMPUESTOS, SUJETO_IEPS, RETENER_IMPUESTOS, EXTRANJERO, MONEDA_ID, ACTIVIDAD_PRINCIPAL, "
                       "COALESCE(TIPO_PROV_ID, -1)",
                       "Uno"),
              (Rows{{"S", "N", "N", "S", "3", "85", "-1"}}));
    EXPECT_EQ(supplier("CARGA_IMPUESTOS, SUJETO_IEPS, RETENER_IMPUESTOS, EXTRANJERO, MONEDA_ID", "Dos"),
              (Rows{{"n", "s", "N", "N", "2"}}));
    // A minimum order of "abc" is stored as 0.
    EXPECT_EQ(std::stod(supplier("ORDEN_MINIMA", "Uno").at(0).at(0)), 0);
    EXPECT_EQ(std::stod(supplier("ORDEN_MINIMA", "Dos").at(0).at(0)), 12.5);
    EXPECT_EQ(supplier("RFC_CURP", "Seis"), (Rows{{"ABCDEFGHIJKLMNOPQR"}}));
    // C without B: the alternate key alone; C equal to B: the principal key only.
    EXPECT_EQ(query("SELECT K.CLAVE_PROV, K.ROL_CLAVE_PROV_ID FROM CLAVES_PROVEEDORES K JOIN PROVEEDORES P ON "
                    "P.PROVEEDOR_ID = K.PROVEEDOR_ID WHERE P.NOMBRE IN ('Uno', 'Dos') ORDER BY 1"),
              (Rows{{"ALT-UNO", "50"}, {"DOS-1", "49"}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIPOS_PROV WHERE NOMBRE = 'NUEVO TIPO'"), 1);
    // The payment term added from the worksheet gets 0 days and is not hidden.
    EXPECT_EQ(query("SELECT DIAS_PPAG, OCULTO FROM CONDICIONES_PAGO_CP WHERE NOMBRE = 'PLAZO NUEVO'"), (Rows{{"0", "N"}}));
}

TEST_F(SupplierLoadTest, NameAddressAndCutLines) {
    // Three leading blanks and 250 letters: the name is trimmed and then cut to 200, and every log
    // line of the row shows the cut name.
    const std::string name = std::string(3, ' ') + std::string(250, 'p');
    ASSERT_EQ(load({supplierRow({{"A", name}, {"Q", std::string(101, 'q')}, {"R", "12345678901"}, {"S", "B"},
                                 {"T", "Centro"}, {"W", "Guadalajara"}, {"X", "Jalisco"}, {"Z", "México"},
                                 {"AF", std::string(201, 'm')}, {"F", std::string(19, 'F')}}),
                    supplierRow({{"A", "Sin ciudad"}, {"W", "Pueblo"}, {"X", "Jalisco"}})}),
              RunResult::Completed);
    const std::string cut(200, 'p');
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "NOMBRE_PROVEEDOR_MODIFICADO\t" + cut + "\tLINEA: 1\tEXCEDE DE 200 CARACTERES",
                               "SE MODIFICO CALLE\t" + cut + "\tLINEA: 1\tEXCEDE DE 100 CARACTERES",
                               "SE MODIFICO NUM_EXTERIOR\t" + cut + "\tLINEA: 1\tEXCEDE DE 10 CARACTERES",
                               "SE MODIFICO EMAIL\t" + cut + "\tLINEA: 1\tEXCEDE DE 200 CARACTERES",
                               "SE MODIFICO RFC\t" + cut + "\tLINEA: 1\tEXCEDE DE 18 CARACTERES",
                               "IGNORADO\tSin ciudad\tLINEA: 2\tFALTA ESTADO O PAIS PARA AGREGAR LA CIUDAD",
                               "TERMINADO",
                           }));
    // Q is cut to 100 for NOMBRE_CALLE and R to 10 for NUM_EXTERIOR. CALLE is built from the cut
    // street, the eleven digits of R, S and T. The city, state and country are found by name.
    EXPECT_EQ(supplier("CALLE, NOMBRE_CALLE, NUM_EXTERIOR, CIUDAD_ID, ESTADO_ID, PAIS_ID", cut),
              (Rows{{std::string(100, 'q') + " 12345678901-B Centro", std::string(100, 'q'), "1234567890", "122", "111",
                     "100"}}));
    // The second row names a city and a state but no country, so the row is skipped and the city
    // is not created.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE = 'Pueblo'"), 0);
}

TEST_F(SupplierLoadTest, ASuspensionDateThatIsNoDateFailsTheRun) {
    const auto before = test::partnerCounts(dm.fdConexion);
    // Row 1 adds a payment term and row 2 a supplier type before its date "abc" fails the run.
    EXPECT_EQ(load({supplierRow({{"A", "Uno"}, {"J", "PLAZO NUEVO"}}),
                    supplierRow({{"A", "Dos"}, {"AG", "S"}, {"AH", "abc"}, {"AI", "Causa"}, {"K", "TIPO NUEVO"}})}),
              RunResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text, "Ocurrio un error\r\rError: 'abc' no es una fecha válida (fila 2)");
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    // The log keeps the lines written before the failure, while the rollback removes what those
    // lines announced, as the counts show.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVA_CONDICION_PAGO\tPLAZO NUEVO", "NUEVO_TIPO_PROVEEDOR\tTIPO NUEVO"}));
    EXPECT_EQ(test::partnerCounts(dm.fdConexion), before);
    EXPECT_FALSE(dm.fdOtroTrans.active());
}

TEST_F(SupplierLoadTest, CancelSavesTheLogDirectly) {
    const auto file = platform::writableProgramFolder() / "LOG_PROVEEDORES.TXT";
    std::filesystem::remove(file);
    const auto before = test::partnerCounts(dm.fdConexion);
    // Raised in round 1, after the first row, so the second row is never handled.
    port.onEvents = [](int round) {
        if (round == 1) cancelFlag().raise();
    };
    EXPECT_EQ(load({supplierRow({{"A", "Uno"}, {"J", "PLAZO NUEVO"}}), supplierRow({{"A", "Dos"}})}),
              RunResult::Cancelled);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVA_CONDICION_PAGO\tPLAZO NUEVO", "SE CANCELO EL PROCESO...."}));
    // The cancelled run writes its log to the program folder without a dialog, in CR LF lines, and
    // stores nothing.
    EXPECT_EQ(test::fileBytes(file), "NUEVA_CONDICION_PAGO\tPLAZO NUEVO\r\nSE CANCELO EL PROCESO....\r\n");
    std::filesystem::remove(file);
    EXPECT_EQ(test::partnerCounts(dm.fdConexion), before);
}

}  // namespace
}  // namespace velmora
