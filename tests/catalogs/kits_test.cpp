/*
 * Tests loadKits, which reads kit rows from a workbook into the catalog, through the article load
 * fixture. Each test builds rows with kitRow, writes them to a workbook and runs the load in
 * load(). It then compares the log lines, the messages, questions and save dialogs the port
 * recorded, and the stored rows read back with SQL. The fixture's dm, port and log are shared by
 * the helpers and the tests, so port.answers and port.onEvents must be set before load runs. Cases
 * cover new kits, component parsing, stored kits with replace or add, skipped rows, rollback on
 * failure and cancel.
 */
#include "catalogs/articles/kits.h"
#include "data/platform.h"
#include "tests/catalogs/article_load_fixture.h"

namespace velmora {
namespace {

using articles::KitOptions;
using test::Cells;
using test::Rows;
using test::Shown;

// Columns A to AE. Components sit in five key and units pairs, V/W, X/Y, Z/AA, AB/AC and AD/AE,
// numbered 1 to 5 in the log.
constexpr std::size_t kWidth = 31;  // A to AE
const char* kOpening = "ABRIENDO ARCHIVO";

// A new kit every check accepts: 16 % tax, one component (ABA-001, coffee).
std::vector<std::string> kitRow(const std::string& key, const std::string& name, const Cells& changes = {}) {
    // Only A, C, D, E, J, N, V and W are filled; tests pass changes to overwrite these or fill
    // others, for example N empty to drop the tax. With only component 1 given, such a row logs an
    // IGNORADO line for the empty component 2 yet its kit is still stored.
    Cells base{{"A", key}, {"C", name}, {"D", "PAQUETE"}, {"E", "N"}, {"J", "A"},
               {"N", "16"}, {"V", "ABA-001"}, {"W", "1"}};
    return test::templateRow(kWidth, base, changes);
}

class KitsTest : public test::ArticleLoadTest {
protected:
    // The workbook path always replaces any path in options; other options such as
    // replaceComponents pass through.
    RunResult load(const Rows& rows, KitOptions options = {}) {
        options.path = workbook(rows);
        return articles::loadKits(dm, port, log, options);
    }
    // Components of the kit of that name: component key, units.
    Rows components(const std::string& kit) {
        // Rows come back in JUEGO_DET_ID order, which the tests expect to follow the row's
        // component order. The join on both key id and component id returns the key written in the
        // kit row.
        return query("SELECT K.CLAVE_ARTICULO, J.UNIDADES FROM JUEGOS_DET J "
                     "JOIN ARTICULOS A ON A.ARTICULO_ID = J.ARTICULO_ID "
                     "JOIN CLAVES_ARTICULOS K ON K.CLAVE_ARTICULO_ID = J.CLAVE_ARTICULO_ID "
                     "AND K.ARTICULO_ID = J.COMPONENTE_ID WHERE A.NOMBRE = '" + kit + "' ORDER BY J.JUEGO_DET_ID");
    }
    // The last message the port showed, or empty; it is appended to failed asserts to show why a
    // run did not complete.
    std::string failureText() const { return port.messages.empty() ? std::string() : port.messages.back().text; }
};

TEST_F(KitsTest, ANewKitIsAnArticleWithItsComponents) {
    // Every optional column is filled except components 3 to 5. The empty Z/AA slot logs the units
    // line for component 3 and ends the components without stopping the kit.
    ASSERT_EQ(load({kitRow("KIT-NUEVO", "Kit de café", {{"B", "KIT-ALT"}, {"E", "s"}, {"F", "1.5"}, {"G", "Kits"},
                                                        {"I", "53131600"}, {"M", "S"}, {"O", "116"}, {"P", "58"},
                                                        {"Q", "s"}, {"R", "USD"}, {"S", "10"}, {"T", "12"}, {"U", "0"},
                                                        {"X", "BEB-001"}, {"Y", "2.5"}})}),
              RunResult::Completed)
        << failureText();

    // The G line Kits is stored upper-cased as KITS, and both the group and the line are created
    // and logged on row 1.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               kOpening,
                               "NUEVO_GRUPO,\tSIN ASIGNAR\tLINEA:1",
                               "NUEVA_LINEA,\tKITS\tLINEA:1",
                               "IGNORADO\tKit de café\tLINEA: 1\tLA UNIDAD DEL COMPONENTE 3 NO ES NUMERO",
                               "TERMINADO",
                           }));
    EXPECT_EQ(components("Kit de café"), (Rows{{"ABA-001", "1"}, {"BEB-001", "2.5"}}));
    // The lowercase s values in E and Q are stored as S, D fills both the sale and purchase unit,
    // and F 1.5 becomes the unit weight.
    EXPECT_EQ(query("SELECT A.ES_JUEGO, A.ES_ALMACENABLE, A.UNIDAD_VENTA, A.UNIDAD_COMPRA, A.CONTENIDO_UNIDAD_COMPRA, "
                    "A.PESO_UNITARIO, A.SEGUIMIENTO, A.ES_IMPORTADO, A.ES_PRECIO_VARIABLE, A.APLICAR_FACTOR_VENTA, "
                    "A.FACTOR_VENTA, A.RED_PRECIO_CON_IMPTO, A.ESTATUS, A.FECHA_SUSP, L.NOMBRE "
                    "FROM ARTICULOS A JOIN LINEAS_ARTICULOS L ON L.LINEA_ARTICULO_ID = A.LINEA_ARTICULO_ID "
                    "WHERE A.NOMBRE = 'Kit de café'"),
              (Rows{{"S", "S", "PAQUETE", "PAQUETE", "1.000000", "1.500000", "N", "N", "S", "S", "0.000000", "S", "A",
                     "", "KITS"}}));
    // O 116 and P 58 go to lists 42 and 43 as 100 and 50, that is divided by 1.16 for the 16 % tax
    // in N. Margin 10 and markup 12 from S and T land on the first list only, and the currency
    // from R is stored as 2 on both.
    EXPECT_EQ(query("SELECT P.PRECIO_EMPRESA_ID, P.PRECIO, P.MONEDA_ID, P.MARGEN, P.MARKUP FROM PRECIOS_ARTICULOS P "
                    "JOIN ARTICULOS A ON A.ARTICULO_ID = P.ARTICULO_ID WHERE A.NOMBRE = 'Kit de café' ORDER BY 1"),
              (Rows{{"42", "100.000000", "2", "10.000000", "12.000000"}, {"43", "50.000000", "2", "0.000000", "0.000000"}}));
    // A is stored with role 17 and the alternate key in B with role 18.
    EXPECT_EQ(query("SELECT K.CLAVE_ARTICULO, K.ROL_CLAVE_ART_ID FROM CLAVES_ARTICULOS K JOIN ARTICULOS A "
                    "ON A.ARTICULO_ID = K.ARTICULO_ID WHERE A.NOMBRE = 'Kit de café' ORDER BY 2"),
              (Rows{{"KIT-NUEVO", "17"}, {"KIT-ALT", "18"}}));
    EXPECT_EQ(value("SELECT T.IMPUESTO_ID FROM IMPUESTOS_ARTICULOS T JOIN ARTICULOS A ON A.ARTICULO_ID = T.ARTICULO_ID "
                    "WHERE A.NOMBRE = 'Kit de café'"),
              "100");
    EXPECT_EQ(value("SELECT D.CLAVE FROM DATOS_ADICIONALES D JOIN ARTICULOS A ON A.ARTICULO_ID = D.ELEM_ID "
                    "WHERE A.NOMBRE = 'Kit de café' AND D.TIPO_REG = '2'"),
              "53131600");
    // A completed run shows one TERMINADO box and offers the log for saving under
    // LOG_ART_JUEGOS.TXT.
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"TERMINADO", "EXPORTACION", Icon::Information}}));
    ASSERT_EQ(port.saveDialogs.size(), 1u);
    EXPECT_EQ(port.saveDialogs[0].proposedName, "LOG_ART_JUEGOS.TXT");
}

// Components are read in order until the first that fails. Its reason is logged once for the row,
// the components before it stay stored, and the kit article is kept even with none. Row 5 fills
// all five pairs and logs nothing; row 6 fails at component 1 and keeps no components.
TEST_F(KitsTest, TheFirstFailingComponentEndsTheRowsComponents) {
    struct Case {
        Cells changes;
        std::string reason;
        Rows stored;
    };
    // Twenty-one characters long, which the load rejects as too long.
    const std::string key21 = "COMPONENTE-DE-21-CHAR";
    const std::vector<Case> cases{
        {{{"X", "NO-EXISTE"}, {"Y", "1"}, {"Z", "BEB-001"}, {"AA", "1"}}, "CLAVE COMPONENTE 2 NO EXISTE",
         {{"ABA-001", "1"}}},
        {{{"X", "BEB-001"}, {"Y", "2"}, {"Z", key21}, {"AA", "1"}}, "LA CLAVE COMPONENTE 3 EXCEDE EL NUM. CARACTERES",
         {{"ABA-001", "1"}, {"BEB-001", "2"}}},
        {{{"X", "BEB-001"}, {"Y", "1"}, {"Z", "BEB-002"}, {"AA", "1"}, {"AC", "3"}},
         "CLAVE COMPONENTE 4 OBLIGATORIA",
         {{"ABA-001", "1"}, {"BEB-001", "1"}, {"BEB-002", "1"}}},
        {{{"X", "BEB-001"}, {"Y", "dos"}}, "LA UNIDAD DEL COMPONENTE 2 NO ES NUMERO", {{"ABA-001", "1"}}},
        {{{"X", "BEB-001"}, {"Y", "1"}, {"Z", "BEB-002"}, {"AA", "1"}, {"AB", "BEB-010"}, {"AC", "1"},
          {"AD", "BEB-011"}, {"AE", "0.25"}},
         "",
         {{"ABA-001", "1"}, {"BEB-001", "1"}, {"BEB-002", "1"}, {"BEB-010", "1"}, {"BEB-011", "0.25"}}},
        {{{"W", "uno"}}, "LA UNIDAD DEL COMPONENTE 1 NO ES NUMERO", {}},
    };
    Rows rows;
    std::vector<std::string> expected{kOpening};
    // Row n gets key KC-n and name Kit n, and its IGNORADO line carries LINEA: n, so the expected
    // log lines follow the case order.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        rows.push_back(kitRow("KC-" + n, "Kit " + n, cases[i].changes));
        if (!cases[i].reason.empty()) expected.push_back("IGNORADO\tKit " + n + "\tLINEA: " + n + "\t" + cases[i].reason);
    }
    expected.push_back("TERMINADO");
    ASSERT_EQ(load(rows), RunResult::Completed) << failureText();
    EXPECT_EQ(log.lines(), expected);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("fila " + std::to_string(i + 1));
        EXPECT_EQ(components("Kit " + std::to_string(i + 1)), cases[i].stored);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE ES_JUEGO = 'S' AND NOMBRE = 'Kit " + std::to_string(i + 1) +
                        "'"),
                  1);  // the kit stays even when its components stop early
    }
}

// With replace set, the row's components take the place of the stored ones whatever add says. Add
// alone appends them after the stored four, keeping ABA-001 twice. With neither, the row is
// ignored. In every case the new key, the 999 price and the article count stay untouched.
TEST_F(KitsTest, AStoredKitHasItsComponentsReplacedOrExtended) {
    struct Case {
        bool replace, add;
        std::string line;  // %n: the row number
        Rows stored;
    };
    const Rows demo{{"ABA-001", "1"}, {"ABA-010", "4"}, {"ABA-012", "2"}, {"LIM-001", "1"}};
    const Rows row{{"ABA-001", "3"}, {"BEB-001", "6"}};
    Rows extended = demo;
    extended.insert(extended.end(), row.begin(), row.end());
    const std::vector<Case> cases{
        {true, true, "ACTUALIZADO\tDespensa básica familiar\tLINEA: 1\tNOMBRE DEL ARTICULO EXISTE Y SE ACTUALIZAN COMPONENTES",
         row},
        {true, false, "ACTUALIZADO\tDespensa básica familiar\tLINEA: 1\tNOMBRE DEL ARTICULO EXISTE Y SE ACTUALIZAN COMPONENTES",
         row},
        {false, true, "ACTUALIZADO\tDespensa básica familiar\tLINEA: 1\tSE AGREGAN COMPONENTES", extended},
        {false, false, "IGNORADO\tDespensa básica familiar\tLINEA: 1\tNOMBRE DEL ARTICULO EXISTE", demo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("remplazar ") + (c.replace ? "sí" : "no") + ", agregar " + (c.add ? "sí" : "no"));
        // The stored kit, article 222, is reset to the same four components before each case, so
        // every case starts from the same list.
        execute("DELETE FROM JUEGOS_DET WHERE ARTICULO_ID = 222");
        execute("INSERT INTO JUEGOS_DET (JUEGO_DET_ID, ARTICULO_ID, COMPONENTE_ID, CLAVE_ARTICULO_ID, UNIDADES) "
                "SELECT -1, 222, K.ARTICULO_ID, K.CLAVE_ARTICULO_ID, CASE K.CLAVE_ARTICULO WHEN 'ABA-010' THEN 4 "
                "WHEN 'ABA-012' THEN 2 ELSE 1 END FROM CLAVES_ARTICULOS K "
                "WHERE K.CLAVE_ARTICULO IN ('ABA-001', 'ABA-010', 'ABA-012', 'LIM-001') ORDER BY K.CLAVE_ARTICULO");
        const auto articles = count("SELECT COUNT(*) FROM ARTICULOS");
        KitOptions options;
        options.replaceComponents = c.replace;
        options.addComponents = c.add;
        // W 3 sets component 1 to three units of ABA-001, and X/Y add six of BEB-001, giving the
        // row list above.
        ASSERT_EQ(load({kitRow("NUEVA-CLAVE", "Despensa básica familiar",
                               {{"W", "3"}, {"X", "BEB-001"}, {"Y", "6"}, {"O", "999"}})},
                       options),
                  RunResult::Completed)
            << failureText();
        std::vector<std::string> expected{kOpening, c.line};
        // Only when components are loaded does the empty third slot log its units line.
        if (c.replace || c.add)
            expected.push_back("IGNORADO\tDespensa básica familiar\tLINEA: 1\tLA UNIDAD DEL COMPONENTE 3 NO ES NUMERO");
        expected.push_back("TERMINADO");
        EXPECT_EQ(log.lines(), expected);
        EXPECT_EQ(components("Despensa básica familiar"), c.stored);
        // The kit itself, its keys and prices stay as they were.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS"), articles);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO = 'NUEVA-CLAVE'"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM PRECIOS_ARTICULOS WHERE PRECIO = 999"), 0);
    }
}

TEST_F(KitsTest, RowsThatAreNotNewKitsOrStoredKitsAreSkipped) {
    // Answers to the two trim questions in turn: No for row 3, Yes for row 4.
    port.answers = {false, true};
    // Twenty-one characters; trimming keeps the first twenty, KIT-DE-VEINTIUNO-CHA.
    const std::string key21 = "KIT-DE-VEINTIUNO-CHAR";
    ASSERT_EQ(load({
                  kitRow("LIM-003", "Despensa básica familiar"),        // stored key: checked before the name
                  kitRow("KIT-2", "Cloro 950 ml"),                     // a stored article that is not a kit
                  kitRow(key21, "Kit de clave larga"),                  // answered No
                  kitRow(key21, "Kit de clave recortada"),              // answered Yes
                  kitRow("KIT-5", "Kit sin impuesto", {{"N", ""}}),      // the tax is required: nothing is made
                  kitRow("KIT-6", "Kit sin moneda", {{"R", "Yen"}}),
                  kitRow("KIT-7", "Kit con alterna usada", {{"B", "MART16"}}),
                  kitRow("KIT-8", "", {}),                              // an empty C ends the data
                  kitRow("KIT-9", "Nunca leído"),
              }),
              RunResult::Completed)
        << failureText();
    // Most skips log the name, row and reason, but the missing-tax line has no name and the
    // unknown-currency line has no row number. Each long key logs its own line before the answer,
    // and the accepted one also logs an ALERTA with the trimmed key. The empty C in row 8 ends the
    // data, so row 9 is never read.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               kOpening,
                               "IGNORADO\tDespensa básica familiar\tLINEA: 1\tCLAVE PRINCIPAL EXISTE",
                               "IGNORADO\tCloro 950 ml\tLINEA: 2\tNOMBRE DEL ARTICULO EXISTE Y NO ES JUEGO",
                               "CLAVE ES MAYOR A 20 CARACTERES\t" + key21,
                               "IGNORADO\tKit de clave larga\tLINEA: 3\tLA CLAVE EXCEDE EL NUM. CARACTERES",
                               "CLAVE ES MAYOR A 20 CARACTERES\t" + key21,
                               "ALERTA\tEL USUARIO ACEPTA CONTINUAR.\t" + key21 + "\tKIT-DE-VEINTIUNO-CHA",
                               "IGNORADO\tKit de clave recortada\tLINEA: 4\tLA UNIDAD DEL COMPONENTE 2 NO ES NUMERO",
                               "IGNORADO\tLINEA: 5\tFALTA ALGUN CAMPO OBLIGATORIO",
                               "IGNORADO\tKit sin moneda\tEL NOMBRE O LA CLAVE DE MONEDA INDICADO NO EXISTE.",
                               "IGNORADO\tKit con alterna usada\tLINEA: 7\tCLAVE ALTERNA EXISTE",
                               "TERMINADO",
                           }));
    EXPECT_EQ(port.questions,
              (std::vector<Shown>(2, {"La clave es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?", "Quorva",
                                      Icon::Warning})));
    EXPECT_EQ(components("Cloro 950 ml"), Rows{});
    EXPECT_EQ(value("SELECT ES_JUEGO FROM ARTICULOS WHERE NOMBRE = 'Cloro 950 ml'"), "N");
    // The trimmed kit is created with its one good component, and its key is stored once under the
    // trimmed form.
    EXPECT_EQ(components("Kit de clave recortada"), (Rows{{"ABA-001", "1"}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO = 'KIT-DE-VEINTIUNO-CHA'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE NOMBRE IN ('Kit de clave larga', 'Nunca leído')"), 0);
}

// Every insert is applied at once: a later row sees the kit, key and line of an earlier one.
TEST_F(KitsTest, LaterRowsSeeEarlierKits) {
    // Row 1 creates Kit creciente under KIT-A with J empty. Row 2 has the same name, so with
    // default options the stored kit's components are replaced by row 2's KIT-A, the kit's own
    // key. Row 3 reuses KIT-A and is skipped.
    ASSERT_EQ(load({kitRow("KIT-A", "Kit creciente", {{"J", ""}, {"K", "15/06/2025"}, {"L", "Sin estatus"}}),
                    kitRow("KIT-B", "Kit creciente", {{"V", "KIT-A"}, {"W", "2"}}),
                    kitRow("KIT-A", "Otro kit")}),
              RunResult::Completed)
        << failureText();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               kOpening,
                               "IGNORADO\tKit creciente\tLINEA: 1\tLA UNIDAD DEL COMPONENTE 2 NO ES NUMERO",
                               "ACTUALIZADO\tKit creciente\tLINEA: 2\tNOMBRE DEL ARTICULO EXISTE Y SE ACTUALIZAN "
                               "COMPONENTES",
                               "IGNORADO\tKit creciente\tLINEA: 2\tLA UNIDAD DEL COMPONENTE 2 NO ES NUMERO",
                               "IGNORADO\tOtro kit\tLINEA: 3\tCLAVE PRINCIPAL EXISTE",
                               "TERMINADO",
                           }));
    // Replacing left only row 2's component, two units of KIT-A.
    EXPECT_EQ(components("Kit creciente"), (Rows{{"KIT-A", "2"}}));
    // A status left empty is stored empty, with the suspension data of K and L.
    EXPECT_EQ(query("SELECT ESTATUS, FECHA_SUSP, CAUSA_SUSP FROM ARTICULOS WHERE NOMBRE = 'Kit creciente'"),
              (Rows{{"", "2025-06-15", "Sin estatus"}}));
}

// The run fails on cell O2 of row 2 after row 1 was processed. Everything must roll back, while
// the log, including row 1's lines and the error, is written to the program folder. The file is
// removed first so its bytes prove this run wrote it.
TEST_F(KitsTest, AFailureRollsBackAndSavesTheLogInTheProgramFolder) {
    const auto file = platform::writableProgramFolder() / "LOG_ART_JUEGOS.TXT";
    std::filesystem::remove(file);
    const auto before = catalogCounts();
    EXPECT_EQ(load({kitRow("KIT-1", "Kit guardado", {{"G", "Línea de kits"}, {"I", "01010101"}}),
                    kitRow("KIT-2", "Kit con precio malo", {{"O", "caro"}})}),
              RunResult::Failed);
    const std::string text = "El valor \"caro\" de la celda O2 no es un número. (fila 2)";
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: " + text, "Quorva", Icon::Error}}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{kOpening, "NUEVO_GRUPO,\tSIN ASIGNAR\tLINEA:1",
                                                     "NUEVA_LINEA,\tLÍNEA DE KITS\tLINEA:1",
                                                     "IGNORADO\tKit guardado\tLINEA: 1\tLA UNIDAD DEL COMPONENTE 2 NO ES NUMERO",
                                                     "Error: " + text}));
    // The file holds the log lines with CRLF endings and the accented letters as single bytes.
    EXPECT_EQ(test::fileBytes(file), "ABRIENDO ARCHIVO\r\nNUEVO_GRUPO,\tSIN ASIGNAR\tLINEA:1\r\nNUEVA_LINEA,\tL\xCD"
                                     "NEA DE KITS\tLINEA:1\r\nIGNORADO\tKit guardado\tLINEA: 1\tLA UNIDAD DEL COMPONENTE 2 NO ES "
                                     "NUMERO\r\nError: El valor \"caro\" de la celda O2 no es un n\xFA"
                                     "mero. (fila 2)\r\n");
    std::filesystem::remove(file);
    // The counts match the start and the article transaction is closed, so row 1's kit, group and
    // line were rolled back.
    EXPECT_EQ(catalogCounts(), before);
    EXPECT_FALSE(dm.fdArtTrans.active());

    // A workbook that cannot be opened takes the same path.
    port.messages.clear();
    // Only a path is given. The unopenable file fails before any row, with the opening line, one
    // Error line, and the log file written again.
    EXPECT_EQ(articles::loadKits(dm, port, log, {(folder / "no-existe.xlsx").string()}), RunResult::Failed);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], kOpening);
    EXPECT_EQ(log.lines()[1].rfind("Error: ", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

TEST_F(KitsTest, CancelRollsBackWithTheCommonCancelLine) {
    const auto before = catalogCounts();
    // Raising the cancel flag when the port reaches event round 1 lets row 1 be logged and stops
    // the run before row 2.
    port.onEvents = [](int round) {
        if (round == 1) cancelFlag().raise();
    };
    EXPECT_EQ(load({kitRow("KIT-1", "Kit cancelado 1"), kitRow("KIT-2", "Kit cancelado 2")}), RunResult::Cancelled);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{kOpening,
                                                     "IGNORADO\tKit cancelado 1\tLINEA: 1\tLA UNIDAD DEL COMPONENTE 2 NO "
                                                     "ES NUMERO",
                                                     "PROCESO CANCELADO POR EL USAURIO."}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    // Cancel rolls back like a failure: the catalog counts are unchanged.
    EXPECT_EQ(catalogCounts(), before);
}

}  // namespace
}  // namespace velmora
