/*
 * Exercises client loading and client export on test company databases. Each load test builds
 * workbook rows with clientRow from a map of column letters, runs loadClients in Load or Update
 * mode, and then checks the run result, the log lines, what the port showed, and the rows in
 * CLIENTES, DIRS_CLIENTES, CLAVES_CLIENTES and the catalogs a row may create.
 * ClientBareCompanyTest uses the bare company to watch commission policies being created.
 * ClientDownloadTest saves clients to a workbook, reads it back, and checks its rows and how
 * cancelling is handled.
 */
#include "catalogs/partners/clients.h"
#include "data/platform.h"
#include "tests/catalogs/partner_fixture.h"

namespace velmora {
namespace {

using partners::ClientMode;
using test::Cells;
using test::clientRow;
using test::Rows;
using test::Shown;

// The box a completed client load shows last.
const Shown kPartnerFinished{partners::kPartnerFinishedText, "EXPORTACION", Icon::Information};

class ClientLoadTest : public test::DemoCompanyTest {
protected:
    RunResult load(const Rows& rows, ClientMode mode = ClientMode::Load) {
        return partners::loadClients(dm, port, log, {workbook(rows), false}, mode);
    }
    // Returns the seven stored columns of the client with that name, or an empty vector when there
    // is none, so callers can assert the size before indexing.
    std::vector<std::string> clientFlags(const std::string& name) {
        Rows rows = query("SELECT COBRAR_IMPUESTOS, SUJETO_IEPS, RETIENE_IMPUESTOS, GENERAR_INTERESES, EMITIR_EDOCTA, "
                          "DIFERIR_CFDI_COBROS, LIMITE_CREDITO FROM CLIENTES WHERE NOMBRE = '" + name + "'");
        return rows.empty() ? std::vector<std::string>{} : rows[0];
    }
};

// One row names new payment terms, a new type, zone, collector and seller, and a known city.
// Monterrey already exists, so its state and country ids are the ones stored, not anything from
// "Narnia". E is cut from 55 to 50 characters and F to 18, both without a log line.
TEST_F(ClientLoadTest, AClientWithNewCatalogsAndAKnownCity) {
    ASSERT_EQ(load({clientRow({{"B", "ALT-1"}, {"D", "Contacto uno"}, {"E", std::string(55, 'e')},
                               {"H", "CRÉDITO 90 DÍAS"}, {"I", "DISTRIBUIDOR"}, {"J", "SUR"}, {"K", "Cobrador Nuevo"},
                               {"L", "Vendedor Nuevo"}, {"S", "Av. Juárez"}, {"T", "10"}, {"U", "A"}, {"V", "Centro"},
                               {"W", "Monterrey"}, {"X", "Junto al parque"}, {"Y", "Monterrey"}, {"Z", "Nuevo León"},
                               {"AB", "Narnia"}, {"AD", "64000"}, {"AE", "81 1"}, {"AF", "81 2"}, {"AG", "81 3"},
                               {"AH", "uno@correo.mx"}, {"F", "CUNO010101AB12345678"}})}),
              RunResult::Completed);
    // Catalogs are logged in the order terms, type, zone, seller, collector, so the seller in L
    // comes before the collector in K.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVA_CONDICION_PAGO,CRÉDITO 90 DÍAS",
                                                     "NUEVO_TIPO_CLIENTE\tDISTRIBUIDOR", "NUEVA_ZONA_CLIENTE\tSUR",
                                                     "NUEVO_VENDEDOR\tVendedor Nuevo",
                                                     "NUEVO_COBRADORES\tCobrador Nuevo", "TERMINADO"}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{kPartnerFinished}));
    ASSERT_EQ(port.saveDialogs.size(), 1u);
    EXPECT_EQ(port.saveDialogs[0].proposedName, "LOG_CLIENTES.TXT");
    // The transaction used by the client load is closed once the run ends.
    EXPECT_FALSE(dm.fdOtroTrans.active());

    // Column D goes to the client's CONTACTO1 and E to CONTACTO2. 475 and 476 are the commission
    // policies the new seller and collector got.
    EXPECT_EQ(query("SELECT C.CONTACTO1, C.CONTACTO2, C.MONEDA_ID, P.NOMBRE, T.NOMBRE, Z.NOMBRE, V.POLITICA_COMIS_VEN_ID, "
                    "K.POLITICA_COMIS_COB_ID FROM CLIENTES C JOIN CONDICIONES_PAGO P ON P.COND_PAGO_ID = C.COND_PAGO_ID "
                    "JOIN TIPOS_CLIENTES T ON T.TIPO_CLIENTE_ID = C.TIPO_CLIENTE_ID JOIN ZONAS_CLIENTES Z ON "
                    "Z.ZONA_CLIENTE_ID = C.ZONA_CLIENTE_ID JOIN VENDEDORES V ON V.VENDEDOR_ID = C.VENDEDOR_ID JOIN "
                    "COBRADORES K ON K.COBRADOR_ID = C.COBRADOR_ID WHERE C.NOMBRE = 'Cliente Uno'"),
              (Rows{{"Contacto uno", std::string(50, 'e'), "1", "CRÉDITO 90 DÍAS", "DISTRIBUIDOR", "SUR", "475", "476"}}));
    // CALLE is built as street, number, "-", inside number, then colony: "Av. Juárez 10-A Centro".
    // The address's own CONTACTO stays empty.
    EXPECT_EQ(query("SELECT D.NOMBRE_CONSIG, D.CONTACTO, D.ES_DIR_PPAL, D.USAR_PARA_ENVIOS, D.USAR_PARA_FACTURAR, "
                    "D.TIPO_PERSONA, D.CLAVE_REGIMEN_FISCAL, D.RFC_CURP, D.CALLE, D.NOMBRE_CALLE, D.NUM_EXTERIOR, "
                    "D.NUM_INTERIOR, D.COLONIA, D.POBLACION, D.REFERENCIA, D.CIUDAD_ID, D.ESTADO_ID, D.PAIS_ID, "
                    "D.CODIGO_POSTAL, D.TELEFONO1, D.TELEFONO2, D.FAX, D.EMAIL FROM DIRS_CLIENTES D JOIN CLIENTES C ON "
                    "C.CLIENTE_ID = D.CLIENTE_ID WHERE C.NOMBRE = 'Cliente Uno'"),
              (Rows{{"Dirección principal", "", "S", "S", "S", "M", "601", "CUNO010101AB123456", "Av. Juárez 10-A Centro",
                     "Av. Juárez", "10", "A", "Centro", "Monterrey", "Junto al parque", "120", "110", "100", "64000",
                     "81 1", "81 2", "81 3", "uno@correo.mx"}}));
    // Column A is stored as the principal key with role 2 and B as the alternate with role 3.
    EXPECT_EQ(query("SELECT K.CLAVE_CLIENTE, K.ROL_CLAVE_CLI_ID FROM CLAVES_CLIENTES K JOIN CLIENTES C ON "
                    "C.CLIENTE_ID = K.CLIENTE_ID WHERE C.NOMBRE = 'Cliente Uno' ORDER BY 2"),
              (Rows{{"K-1", "2"}, {"ALT-1", "3"}}));
}

// Only the exact capitals "S" and "N" change a flag. Anything else, lower case included, leaves
// the default: S, N, N, S, S for M to Q and false for R.
TEST_F(ClientLoadTest, YesNoColumnsCompareExactlyAndTakeTheirDefaults) {
    struct Case {
        Cells cells;
        std::vector<std::string> stored;  // M, N, O, P, Q, R and the credit limit
    } cases[] = {
        {{{"M", "x"}, {"N", "x"}, {"O", "x"}, {"P", "x"}, {"Q", "x"}, {"R", "x"}}, {"S", "N", "N", "S", "S", "False"}},
        {{{"M", "n"}, {"N", "s"}, {"O", "s"}, {"P", "n"}, {"Q", "n"}, {"R", "s"}}, {"S", "N", "N", "S", "S", "False"}},
        {{{"M", "N"}, {"N", "S"}, {"O", "S"}, {"P", "N"}, {"Q", "N"}, {"R", "S"}}, {"N", "S", "S", "N", "N", "True"}},
        {{{"R", ""}}, {"S", "N", "N", "S", "S", "False"}},
        {{{"R", "N"}, {"G", "abc"}}, {"S", "N", "N", "S", "S", "False"}},
    };
    Rows rows;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Cells cells = cases[i].cells;
        cells["A"] = "K-" + std::to_string(i);
        cells["C"] = "Cliente " + std::to_string(i);
        rows.push_back(clientRow(cells));
    }
    // M is required even though its value is otherwise free, so an empty M refuses the whole row.
    rows.push_back(clientRow({{"A", "K-M"}, {"C", "Sin M"}, {"M", ""}}));
    ASSERT_EQ(load(rows), RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"IGNORADO\tLINEA: 6\tFALTA ALGUN CAMPO OBLIGATORIO", "TERMINADO"}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<std::string> flags = clientFlags("Cliente " + std::to_string(i));
        ASSERT_EQ(flags.size(), 7u) << i;
        EXPECT_EQ(std::vector<std::string>(flags.begin(), flags.begin() + 6), cases[i].stored) << i;
    }
    // Cliente 0 sets no G, so 1500.5 is the credit limit clientRow puts in by default.
    EXPECT_EQ(std::stod(clientFlags("Cliente 0")[6]), 1500.5);
    // A G that is not a number is stored as 0 with no log line.
    EXPECT_EQ(std::stod(clientFlags("Cliente 4")[6]), 0);  // G "abc"
}

// The terms are 60 characters and cut to 50. The first collector fits at 100, and the
// 101-character one is cut to those same 100 characters.
TEST_F(ClientLoadTest, LongNamesAreCutAndFoundByTheCutNameOnLaterRows) {
    const std::string terms(60, 't'), collector(100, 'k'), longer(101, 'k');
    ASSERT_EQ(load({clientRow({{"A", "K-1"}, {"C", "Uno"}, {"H", terms}, {"J", "ZONA NUEVA"}, {"K", collector}}),
                    clientRow({{"A", "K-2"}, {"C", "Dos"}, {"H", terms}, {"J", "ZONA NUEVA"}, {"K", longer}})}),
              RunResult::Completed);
    const std::string termsAlert = "ALERTA\t" + terms + "\tCONDICION DE PAGO SE MODIFICO POR EXCEDER NUM CARACTERES";
    // The terms alert repeats on each row, but the terms are created once: the second row finds
    // them by the cut name. Its cut collector matches the first, so no second NUEVO_COBRADORES
    // appears.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{termsAlert, "NUEVA_CONDICION_PAGO," + terms.substr(0, 50),
                                        "NUEVA_ZONA_CLIENTE\tZONA NUEVA", "NUEVO_COBRADORES\t" + collector, termsAlert,
                                        "ALERTA\t" + longer + "\tCOBRADOR SE MODIFICO POR EXCEDER NUM CARACTERES",
                                        "TERMINADO"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONDICIONES_PAGO WHERE NOMBRE = '" + terms.substr(0, 50) + "'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZONAS_CLIENTES WHERE NOMBRE = 'ZONA NUEVA'"), 1);
    // Both clients point at the one collector.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT C.COBRADOR_ID) FROM CLIENTES C WHERE C.NOMBRE IN ('Uno', 'Dos')"), 1);
}

// The person type must be exactly "F" or "M", and the regime must be a code accepted for that
// type. 610 and 622 pass for both types; 605 and 630 only for F; 601, 628 and 624 only for M.
TEST_F(ClientLoadTest, RegimeCodesFollowThePersonType) {
    struct Case {
        const char *person, *regime, *reason;
    } cases[] = {
        {"f", "605", "TIPO DE PERSONA INCORRECTA"},
        {"X", "601", "TIPO DE PERSONA INCORRECTA"},
        {"F", "601", "CLAVE DEL REGIMEN NO VALIDO PARA EL TIPO DE PERSONA FISICA"},
        {"M", "605", "CLAVE DEL REGIMEN NO VALIDO PARA EL TIPO DE PERSONA MORAL"},
        {"M", "6010", "CLAVE DEL REGIMEN NO VALIDA"},
        {"F", "60", "CLAVE DEL REGIMEN NO VALIDO PARA EL TIPO DE PERSONA FISICA"},
        {"M", "610", ""}, {"F", "610", ""}, {"F", "622", ""}, {"M", "622", ""}, {"F", "630", ""}, {"M", "628", ""},
        {"F", "605", ""}, {"M", "624", ""},
    };
    Rows rows;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "Cliente " + std::to_string(i);
        rows.push_back(clientRow({{"A", "K-" + std::to_string(i)}, {"C", name}, {"AI", cases[i].person},
                                  {"AJ", cases[i].regime}}));
        // An empty reason marks a row that is accepted, so it adds no log line.
        if (*cases[i].reason)
            expected.push_back("IGNORADO\t" + name + "\tLINEA: " + std::to_string(i + 1) + "\t" + cases[i].reason);
    }
    expected.push_back("TERMINADO");
    ASSERT_EQ(load(rows), RunResult::Completed);
    EXPECT_EQ(log.lines(), expected);
    // Eight cases have an empty reason, and only those are stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE STARTING WITH 'Cliente '"), 8);
}

// Refused rows still keep the catalogs they named. The first row uses the stored key C0001, yet
// its terms, zone, seller and city stay. The last row names a new city with a country but no
// state, is refused, and creates no city.
TEST_F(ClientLoadTest, RejectedRowsKeepTheCatalogsTheyNamed) {
    const std::int64_t clients = count("SELECT COUNT(*) FROM CLIENTES");
    ASSERT_EQ(load({clientRow({{"A", "C0001"}, {"H", "TERMINOS NUEVOS"}, {"J", "ZONA NUEVA"}, {"L", "Vendedor Nuevo"},
                               {"Y", "Apodaca"}, {"Z", "Nuevo León"}, {"AB", "México"}}),
                    clientRow({{"A", "K-2"}, {"B", "'00123"}, {"C", "Cliente Dos"}}),
                    clientRow({{"A", "K-3"}, {"B", "K-3"}, {"C", "Cliente Tres"}}),
                    clientRow({{"A", "K-4"}, {"C", "PÚBLICO EN GENERAL"}}),
                    clientRow({{"A", "K-5"}, {"C", " PÚBLICO EN GENERAL"}}),
                    clientRow({{"A", "K-6"}, {"C", "PÚBLICO EN GENERAL\n"}}),
                    clientRow({{"A", "K-7"}, {"C", "Cliente Siete"}, {"Y", "Ciudad Nueva"}, {"AB", "México"}})}),
              RunResult::Completed);
    // The leading apostrophe of "'00123" is dropped before the alternate key is looked up. Names
    // are trimmed before the duplicate check, as rows 5 and 6 show.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "NUEVA_CONDICION_PAGO,TERMINOS NUEVOS",
                               "NUEVA_ZONA_CLIENTE\tZONA NUEVA",
                               "NUEVO_VENDEDOR\tVendedor Nuevo",
                               "NUEVA CIUDAD\tApodaca",
                               "IGNORADO\tCliente Uno\tLINEA: 1\tCLAVE PRINCIPAL EXISTE",
                               "IGNORADO\tCliente Dos\tLINEA: 2\tCLAVE ALTERNA EXISTE",
                               "IGNORADO\tPÚBLICO EN GENERAL\tLINEA: 4\tNOMBRE DEL CLIENTE EXISTE",
                               "IGNORADO\tPÚBLICO EN GENERAL\tLINEA: 5\tNOMBRE DEL CLIENTE EXISTE",
                               "IGNORADO\tPÚBLICO EN GENERAL\tLINEA: 6\tNOMBRE DEL CLIENTE EXISTE",
                               "IGNORADO\tCliente Siete\tLINEA: 7\tFALTA ESTADO O PAIS PARA AGREGAR LA CIUDAD",
                               "TERMINADO",
                           }));
    // Of the seven rows only Cliente Tres is stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES"), clients + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE IN ('Apodaca', 'Ciudad Nueva')"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENDEDORES WHERE NOMBRE = 'Vendedor Nuevo'"), 1);
    // B equal to A: the principal key only.
    EXPECT_EQ(query("SELECT K.CLAVE_CLIENTE, K.ROL_CLAVE_CLI_ID FROM CLAVES_CLIENTES K JOIN CLIENTES C ON "
                    "C.CLIENTE_ID = K.CLIENTE_ID WHERE C.NOMBRE = 'Cliente Tres'"),
              (Rows{{"K-3", "2"}}));
}

// Values from one row never carry to the next: Dos gets no type or place from Uno. Tres has no
// street, so its address keeps a null street, contact and postal code, and no place ids, even
// though T, AD and a city were given. Every address without column F gets the RFC XAXX010101000.
TEST_F(ClientLoadTest, EachRowHasOnlyItsOwnPlaceAndCatalogs) {
    ASSERT_EQ(load({clientRow({{"A", "K-1"}, {"C", "Uno"}, {"I", "MAYORISTA"}, {"S", "Calle 1"}, {"Y", "Monterrey"},
                               {"Z", "Nuevo León"}, {"AB", "México"}}),
                    clientRow({{"A", "K-2"}, {"C", "Dos"}, {"S", "Calle 2"}}),
                    clientRow({{"A", "K-3"}, {"C", "Tres"}, {"Y", "Guadalajara"}, {"Z", "Jalisco"}, {"AB", "México"},
                               {"T", "5"}, {"AD", "44100"}})}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"TERMINADO"}));
    EXPECT_EQ(query("SELECT C.NOMBRE, COALESCE(C.TIPO_CLIENTE_ID, -1), COALESCE(D.CONTACTO, '<nulo>'), "
                    "COALESCE(D.CIUDAD_ID, -1), COALESCE(D.ESTADO_ID, -1), COALESCE(D.PAIS_ID, -1), "
                    "COALESCE(D.NOMBRE_CALLE, '<nulo>'), COALESCE(D.CALLE, '<nulo>'), COALESCE(D.CODIGO_POSTAL, '<nulo>'), "
                    "D.RFC_CURP FROM CLIENTES C JOIN DIRS_CLIENTES D ON D.CLIENTE_ID = C.CLIENTE_ID "
                    "WHERE C.NOMBRE IN ('Uno', 'Dos', 'Tres') ORDER BY C.CLIENTE_ID"),
              (Rows{{"Uno", "465", "", "120", "110", "100", "Calle 1", "Calle 1", "", "XAXX010101000"},
                    {"Dos", "-1", "", "-1", "-1", "-1", "Calle 2", "Calle 2", "", "XAXX010101000"},
                    {"Tres", "-1", "<nulo>", "-1", "-1", "-1", "<nulo>", "<nulo>", "<nulo>", "XAXX010101000"}}));
}

// Every field is one character over its limit: 100 for street, colony, town and reference, 10 for
// numbers and postal code, 35 for phones and fax, 200 for email. Alerts follow the order of the
// columns.
TEST_F(ClientLoadTest, OverlongAddressFieldsAreCutInTheirOrder) {
    const std::string street(101, 's'), outside = "12345678901", inside = "ABCDEFGHIJK", colony(101, 'c');
    Cells cells{{"S", street}, {"T", outside}, {"U", inside}, {"V", colony}, {"W", std::string(101, 'w')},
                {"X", std::string(101, 'x')}, {"AD", std::string(11, '9')}, {"AE", std::string(36, 'a')},
                {"AF", std::string(36, 'b')}, {"AG", std::string(36, 'f')}, {"AH", std::string(201, 'm')}};
    ASSERT_EQ(load({clientRow(cells)}), RunResult::Completed);
    const std::string at = "\tCliente Uno\tLINEA: 1\t";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "SE MODIFICO CALLE" + at + "EXCEDE DE 100 CARACTERES",
                               "SE MODIFICO NUM_EXTERIOR" + at + "EXCEDE DE 10 CARACTERES",
                               "SE MODIFICO NUM_INTERIOR" + at + "EXCEDE DE 10 CARACTERES",
                               "SE MODIFICO COLONIA" + at + "EXCEDE DE 100 CARACTERES",
                               "SE MODIFICO POBLACION" + at + "EXCEDE DE 100 CARACTERES",
                               "SE MODIFICO REFERENCIA" + at + "EXCEDE DE 100 CARACTERES",
                               "SE MODIFICO CODIGO POSTAL" + at + "EXCEDE DE 10 CARACTERES",
                               "SE MODIFICO TELEFONO1" + at + "EXCEDE DE 35 CARACTERES",
                               "SE MODIFICO TELEFONO2" + at + "EXCEDE DE 35 CARACTERES",
                               "SE MODIFICO FAX" + at + "EXCEDE DE 35 CARACTERES",
                               "SE MODIFICO EMAIL" + at + "EXCEDE DE 200 CARACTERES",
                               "TERMINADO",
                           }));
    // The street line keeps the numbers and the neighbourhood uncut.
    EXPECT_EQ(query("SELECT CALLE, NUM_EXTERIOR, CHAR_LENGTH(EMAIL) FROM DIRS_CLIENTES D JOIN CLIENTES C ON "
                    "C.CLIENTE_ID = D.CLIENTE_ID WHERE C.NOMBRE = 'Cliente Uno'"),
              (Rows{{street.substr(0, 100) + " " + outside + "-" + inside + " " + colony, "1234567890", "200"}}));
}

// " Ana" is stored as "Ana" without a log line, and "Ana\n" then trims to a name already stored.
// Names over 200 characters are cut. The lookup uses the cut name, but the refusal line shows the
// name as written.
TEST_F(ClientLoadTest, NamesAreLookedUpAsTheyAreStored) {
    ASSERT_EQ(load({clientRow({{"A", "K-1"}, {"C", " Ana"}}), clientRow({{"A", "K-2"}, {"C", "Ana\n"}}),
                    clientRow({{"A", "K-3"}, {"C", std::string(205, 'n')}}),
                    clientRow({{"A", "K-4"}, {"C", std::string(200, 'n') + "zz"}})}),
              RunResult::Completed);
    const std::string nameAlert = "\tNOMBRE DEL CLIENTE SE MODIFICO POR EXCEDER NUM CARACTERES";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "IGNORADO\tAna\tLINEA: 2\tNOMBRE DEL CLIENTE EXISTE",
                               "ALERTA\t" + std::string(205, 'n') + nameAlert,
                               "ALERTA\t" + std::string(200, 'n') + "zz" + nameAlert,
                               "IGNORADO\t" + std::string(200, 'n') + "zz\tLINEA: 4\tNOMBRE DEL CLIENTE EXISTE",
                               "TERMINADO",
                           }));
    EXPECT_EQ(query("SELECT NOMBRE FROM CLIENTES WHERE NOMBRE = 'Ana'"), (Rows{{"Ana"}}));
}

// In Update mode a row is matched by its name. Row 1 edits the client that owns C0001. Rows 2 and
// 3 name a different client, so the keys they carry belong to someone else and are refused. Row
// 4's unowned key goes to the client found by trimmed name. Rows 5 to 7 match no name and are
// handled as new clients, with the same key checks as Load mode.
TEST_F(ClientLoadTest, UpdateModeEditsTheClientOfThatName) {
    const std::int64_t clients = count("SELECT COUNT(*) FROM CLIENTES");
    const std::string norte = "COMERCIALIZADORA DEL NORTE, S.A. DE C.V.";
    ASSERT_EQ(load({clientRow({{"A", "C0001"}, {"B", "CNORTE-2"}, {"C", norte}, {"G", "999"}, {"S", "Calle Nueva"},
                               {"T", "1"}}),
                    clientRow({{"A", "C0001"}, {"C", "ABARROTES DOÑA LUPITA"}}),
                    clientRow({{"A", "C0002"}, {"B", "'00123"}, {"C", "ABARROTES DOÑA LUPITA"}}),
                    clientRow({{"A", "LUPITA-1"}, {"C", " ABARROTES DOÑA LUPITA\n"}}),
                    clientRow({{"A", "NUEVO-1"}, {"C", "Cliente Nuevo"}}),
                    clientRow({{"A", "C0003"}, {"C", "Cliente Otro"}}),
                    clientRow({{"A", "NUEVO-2"}, {"B", "'00123"}, {"C", "Cliente Otro 2"}}),
                    clientRow({{"A", "C0004"}, {"C", "FERRETERÍA EL TORNILLO FELIZ"}})},
                   ClientMode::Update),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "IGNORADO\tABARROTES DOÑA LUPITA\tLINEA: 2\tLA CLAVE PRINCIPAL ESTA ASIGNADA A OTRO CLIENTE",
                               "IGNORADO\tABARROTES DOÑA LUPITA\tLINEA: 3\tLA CLAVE ALTERNA ESTA ASIGNADA A OTRO CLIENTE",
                               "IGNORADO\tCliente Otro\tLINEA: 6\tCLAVE PRINCIPAL EXISTE",
                               "IGNORADO\tCliente Otro 2\tLINEA: 7\tCLAVE ALTERNA EXISTE",
                               "TERMINADO",
                           }));
    EXPECT_EQ(port.messages, (std::vector<Shown>{kPartnerFinished}));
    // Only row 5 inserts a client.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES"), clients + 1);  // "Cliente Nuevo" only
    // Own keys and address edited in place.
    EXPECT_EQ(query("SELECT CLAVE_CLIENTE_ID, CLAVE_CLIENTE FROM CLAVES_CLIENTES WHERE CLIENTE_ID = 501 ORDER BY 1"),
              (Rows{{"521", "C0001"}, {"531", "CNORTE-2"}}));
    EXPECT_EQ(query("SELECT DIR_CLI_ID, NOMBRE_CALLE, CALLE FROM DIRS_CLIENTES WHERE CLIENTE_ID = 501"),
              (Rows{{"541", "Calle Nueva", "Calle Nueva 1"}}));
    EXPECT_EQ(std::stod(value("SELECT LIMITE_CREDITO FROM CLIENTES WHERE CLIENTE_ID = 501")), 999);
    // An unowned key replaces the principal key of the client found by its trimmed name.
    EXPECT_EQ(query("SELECT CLAVE_CLIENTE_ID, CLAVE_CLIENTE FROM CLAVES_CLIENTES WHERE CLIENTE_ID = 502"),
              (Rows{{"522", "LUPITA-1"}}));
    // Replacing the key adds no second address.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DIRS_CLIENTES WHERE CLIENTE_ID = 502"), 1);
    // A row without street changes only the fiscal fields of the stored address; no type stores null.
    EXPECT_EQ(query("SELECT COALESCE(D.CONTACTO, '<nulo>'), D.NOMBRE_CALLE, D.TIPO_PERSONA, D.CLAVE_REGIMEN_FISCAL, "
                    "COALESCE(C.TIPO_CLIENTE_ID, -1) FROM DIRS_CLIENTES D JOIN CLIENTES C ON C.CLIENTE_ID = "
                    "D.CLIENTE_ID WHERE D.CLIENTE_ID = 504"),
              (Rows{{"<nulo>", "Calle Independencia", "M", "601", "-1"}}));
    // A new client in Update mode gets its principal key like in Load mode.
    EXPECT_EQ(query("SELECT K.CLAVE_CLIENTE FROM CLAVES_CLIENTES K JOIN CLIENTES C ON C.CLIENTE_ID = K.CLIENTE_ID "
                    "WHERE C.NOMBRE = 'Cliente Nuevo'"),
              (Rows{{"NUEVO-1"}}));
}

// A stored client without an address gets a new principal address, plus keys with roles 2 and 3.
TEST_F(ClientLoadTest, UpdateModeGivesAClientWithoutAddressOne) {
    execute("INSERT INTO CLIENTES (CLIENTE_ID, NOMBRE, MONEDA_ID) VALUES (900, 'SIN DIRECCION', 1)");
    ASSERT_EQ(load({clientRow({{"A", "SD-1"}, {"B", "SD-2"}, {"C", "SIN DIRECCION"}, {"S", "Calle"}})}, ClientMode::Update),
              RunResult::Completed);
    EXPECT_EQ(query("SELECT NOMBRE_CALLE, ES_DIR_PPAL FROM DIRS_CLIENTES WHERE CLIENTE_ID = 900"), (Rows{{"Calle", "S"}}));
    EXPECT_EQ(query("SELECT CLAVE_CLIENTE, ROL_CLAVE_CLI_ID FROM CLAVES_CLIENTES WHERE CLIENTE_ID = 900 ORDER BY 2"),
              (Rows{{"SD-1", "2"}, {"SD-2", "3"}}));
}

// The cancel comes on the second event round, after the first row has created its terms, zone,
// country, state and city. Country, state and city are logged in that order. The log is still
// written to the program folder as single-byte text with CRLF line ends.
TEST_F(ClientLoadTest, CancelLeavesNothingAndSavesTheLogInTheProgramFolder) {
    const auto file = platform::writableProgramFolder() / "LOG_CLIENTES.TXT";
    std::filesystem::remove(file);
    const auto before = test::partnerCounts(dm.fdConexion);
    port.onEvents = [](int round) {
        if (round == 2) cancelFlag().raise();
    };
    EXPECT_EQ(load({clientRow({{"H", "AÑO"}, {"J", "ZONA"}, {"Y", "Villa"}, {"Z", "Estado"}, {"AB", "País"}}),
                    clientRow({{"A", "K-2"}, {"C", "Dos"}}), clientRow({{"A", "K-3"}, {"C", "Tres"}})}),
              RunResult::Cancelled);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVA_CONDICION_PAGO,AÑO", "NUEVA_ZONA_CLIENTE\tZONA",
                                                     "NUEVO PAIS\tPaís", "NUEVO ESTADO\tEstado", "NUEVA CIUDAD\tVilla",
                                                     "SE CANCELO EL PROCESO...."}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    // Ñ and í each take one byte in the saved file.
    EXPECT_EQ(test::fileBytes(file), "NUEVA_CONDICION_PAGO,A\xD1O\r\nNUEVA_ZONA_CLIENTE\tZONA\r\nNUEVO PAIS\tPa\xEDs\r\n"
                                     "NUEVO ESTADO\tEstado\r\nNUEVA CIUDAD\tVilla\r\nSE CANCELO EL PROCESO....\r\n");
    std::filesystem::remove(file);
    // The catalog rows made before the cancel are gone, and the progress display is closed.
    EXPECT_EQ(test::partnerCounts(dm.fdConexion), before);
    EXPECT_FALSE(port.progressShown);
}

// A 51-character country name is refused by the database while row 2 is handled, and everything
// written so far, the first row's terms included, is rolled back.
TEST_F(ClientLoadTest, ARefusedStatementEndsTheRunWithItsRow) {
    const auto file = platform::writableProgramFolder() / "LOG_CLIENTES.TXT";
    std::filesystem::remove(file);
    const auto before = test::partnerCounts(dm.fdConexion);
    EXPECT_EQ(load({clientRow({{"H", "TERMINOS NUEVOS"}}),
                    clientRow({{"A", "K-2"}, {"C", "Dos"}, {"Y", "Villa"}, {"Z", "Estado"}, {"AB", std::string(51, 'p')}})}),
              RunResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text.rfind("Ocurrio un error\r\rError: ", 0), 0u) << port.messages[0].text;
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "NUEVA_CONDICION_PAGO,TERMINOS NUEVOS");
    // The box prefix "Ocurrio un error\r\rError: " is 25 characters, so the log line carries the
    // same error text that follows it in the box.
    const std::string error = "ERROR\tLINEA: 2\tERROR:" + port.messages[0].text.substr(25);
    EXPECT_EQ(log.lines()[1], error);
    // The log file is written on failure as well.
    EXPECT_EQ(test::fileBytes(file), "NUEVA_CONDICION_PAGO,TERMINOS NUEVOS\r\n" + error + "\r\n");
    std::filesystem::remove(file);
    EXPECT_EQ(test::partnerCounts(dm.fdConexion), before);
    EXPECT_FALSE(dm.fdOtroTrans.active());
    EXPECT_FALSE(port.progressShown);

    // Before the first row: the row is 0.
    log.clear();
    port.messages.clear();
    // A workbook that cannot be opened fails before any row is read.
    EXPECT_EQ(partners::loadClients(dm, port, log, {(folder / "no-existe.xlsx").string(), false}, ClientMode::Load),
              RunResult::Failed);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("ERROR\tLINEA: 0\tERROR:", 0), 0u) << log.lines()[0];
    std::filesystem::remove(file);
}

// The commission policies of the bare company are empty: one "SIN COMISION" each, once.
class ClientBareCompanyTest : public test::CompanyTest {};

// The first new seller and the first new collector each create a "SIN COMISION" policy; later ones
// reuse it. Empty payment terms become "CONTADO", logged as new on this company.
TEST_F(ClientBareCompanyTest, NewSellersAndCollectorsShareOneNewPolicy) {
    const std::string path = test::writeWorkbook(
        folder / "clientes.xlsx", {clientRow({{"A", "K-1"}, {"C", "Uno"}, {"K", "Cobrador 1"}, {"L", "Vendedor 1"}}),
                                   clientRow({{"A", "K-2"}, {"C", "Dos"}, {"K", "Cobrador 2"}, {"L", "Vendedor 2"}})});
    ASSERT_EQ(partners::loadClients(dm, port, log, {path, false}, ClientMode::Load), RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "NUEVA_CONDICION_PAGO,CONTADO", "NUEVA_POL_COMISION_VEND\tSIN COMISION",
                               "NUEVO_VENDEDOR\tVendedor 1", "NUEVA_POL_COMISION_COB\tSIN COMISION",
                               "NUEVO_COBRADORES\tCobrador 1", "NUEVO_VENDEDOR\tVendedor 2",
                               "NUEVO_COBRADORES\tCobrador 2", "TERMINADO"}));
    EXPECT_EQ(query("SELECT NOMBRE, TIPO_CALCULO, OCULTO FROM POLITICAS_COMISIONES_VENDEDORES"),
              (Rows{{"SIN COMISION", "A", "N"}}));
    // The seller policy uses calculation type A and the collector policy type G.
    EXPECT_EQ(query("SELECT NOMBRE, TIPO_CALCULO FROM POLITICAS_COMISIONES_COBRADORES"), (Rows{{"SIN COMISION", "G"}}));
    EXPECT_EQ(count("SELECT COUNT(DISTINCT POLITICA_COMIS_VEN_ID) FROM VENDEDORES"), 1);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT POLITICA_COMIS_COB_ID) FROM COBRADORES"), 1);
    // Clients get currency 1.
    EXPECT_EQ(query("SELECT MONEDA_ID FROM CLIENTES"), (Rows{{"1"}, {"1"}}));
}

class ClientDownloadTest : public test::DemoCompanyTest {};

// The extra principal key on client 501 gives it a second row. The client with no address or key
// still gets one row.
TEST_F(ClientDownloadTest, OneRowPerClientKeyAndAddressCombination) {
    execute("INSERT INTO CLIENTES (CLIENTE_ID, NOMBRE, MONEDA_ID) VALUES (900, 'AAA SIN DIRECCION', 1)");
    execute("INSERT INTO CLAVES_CLIENTES (CLAVE_CLIENTE_ID, CLAVE_CLIENTE, CLIENTE_ID, ROL_CLAVE_CLI_ID) "
            "VALUES (901, 'C0001-B', 501, 2)");
    const auto target = folder / "clientes.xlsx";
    // saveFiles maps a dialog caption to the path the port returns for it.
    port.saveFiles["Guardar archivo como..."] = target.string();
    ASSERT_EQ(partners::downloadClients(dm, port), DownloadResult::Saved);
    EXPECT_EQ(port.messages.back(), (Shown{"Exportado...", "Quorva", Icon::Information}));
    const Rows rows = test::readWorkbook(target);
    // Twelve clients give 12 rows, plus the header and one extra row for the second key.
    ASSERT_EQ(rows.size(), 14u);  // header, 12 clients, a second principal key
    EXPECT_EQ(rows[0], partners::kClientDownloadHeaders);
    EXPECT_EQ(rows[0].size(), 33u);
    auto rowsOf = [&](const std::string& name) {
        Rows found;
        for (const auto& row : rows)
            if (row.at(2) == name) found.push_back(row);
        return found;
    };
    const Rows bare = rowsOf("AAA SIN DIRECCION");
    ASSERT_EQ(bare.size(), 1u);
    // With nothing stored, the credit limit is "0" and the five yes/no columns show S, N, N, S, S,
    // while R is left empty.
    EXPECT_EQ(bare[0], (std::vector<std::string>{"", "", "AAA SIN DIRECCION", "", "", "", "0", "", "", "", "", "", "S",
                                                 "N", "N", "S", "S", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                                 "", "", ""}));
    const Rows bebidas = rowsOf("DISTRIBUIDORA JALISCIENSE DE BEBIDAS, S.A. DE C.V.");
    ASSERT_EQ(bebidas.size(), 1u);
    EXPECT_EQ(bebidas[0][0], "C0003");
    // The alternate key comes back as "00123" with its zeros, without the apostrophe the load
    // accepts.
    EXPECT_EQ(bebidas[0][1], "00123");  // kept as text
    EXPECT_EQ(bebidas[0][6], "400000");
    // From index 23 the row holds city, state, country, postal code, phones, fax, email, person
    // type and regime.
    EXPECT_EQ(std::vector<std::string>(bebidas[0].begin() + 23, bebidas[0].end()),
              (std::vector<std::string>{"Zapopan", "Jalisco", "México", "45040", "33 3647 9000", "", "33 3647 9001",
                                        "facturas@djbebidas.com.mx", "M", "601"}));
    EXPECT_EQ(rowsOf("PÚBLICO EN GENERAL").at(0)[1], "");  // no alternate key
    const Rows norte = rowsOf("COMERCIALIZADORA DEL NORTE, S.A. DE C.V.");
    ASSERT_EQ(norte.size(), 2u);
    EXPECT_NE(norte[0][0], norte[1][0]);
    EXPECT_EQ(norte[0][1], "CNORTE");
    // The two rows differ in principal key and share the alternate key.
    EXPECT_EQ(norte[1][1], "CNORTE");
}

// A cancel after the first record writes no file. The flag is lowered again when the run returns.
TEST_F(ClientDownloadTest, CancelAfterARecordWritesNothing) {
    const auto target = folder / "clientes.xlsx";
    port.saveFiles["Guardar archivo como..."] = target.string();
    port.onEvents = [](int round) {
        if (round == 2) cancelFlag().raise();
    };
    EXPECT_EQ(partners::downloadClients(dm, port), DownloadResult::Cancelled);
    EXPECT_EQ(port.eventRounds, 2);
    // The progress maximum is the number of clients, 12.
    EXPECT_EQ(port.maximum, 12);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(cancelFlag().raised());
}

}  // namespace
}  // namespace velmora
