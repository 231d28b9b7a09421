/*
 * Tests of articles::loadArticles, the load of the article master from a workbook. Each test
 * builds rows from column letters with articleRow, runs one load through the fixture's dm,
 * scripted port and log, then checks the log lines, the messages and questions the port recorded,
 * and what the catalog tables hold afterwards. Skipped rows leave a log line and the run goes on,
 * while a failure or a cancel takes back every write of the run. Tests that loop over cases reset
 * the port's recorded state, or undo their rows, before each run so one case cannot leak into the
 * next.
 */
#include "catalogs/articles/article_master.h"
#include "data/platform.h"
#include "tests/catalogs/article_load_fixture.h"

namespace velmora {
namespace {

using articles::ArticleMasterOptions;
using articles::KeyDuplicates;
using articles::NameDuplicates;
using test::Cells;
using test::Rows;
using test::Shown;

// columnIndex("AH") is 1 * 26 + 8 - 1 = 33, so 34 cells reach column AH; templateRow throws
// through at() for any letter past it.
constexpr std::size_t kWidth = 34;  // A to AH
// Logged once the last row is read, in completed and failed runs alike; a cancelled run never
// reaches it.
const char* kEndMessage = "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE....";
// The message a completed run shows; failures show an error with caption "Quorva" instead, and a
// cancel shows "CANCELADO".
const Shown kFinished{"TERMINADO", "EXPORTACION", Icon::Information};

// A row every check accepts, with 16 % tax and no prices.
std::vector<std::string> articleRow(const std::string& key, const std::string& name, const Cells& changes = {}) {
    // Each base cell is set to pass its check: D must not be empty, O "A" needs no suspension date
    // or cause, K "N" needs no warranty days, and S "16" names a stored tax. T and U stay empty,
    // so no price rows are written.
    Cells base{{"A", key}, {"C", name}, {"D", "PIEZA"}, {"E", "CAJA"}, {"F", "12"},
               {"H", "S"}, {"K", "N"},  {"O", "A"},     {"S", "16"}};
    // Changes are laid over the base, so an empty text such as {"D", ""} clears a base cell rather
    // than leaving it.
    return test::templateRow(kWidth, base, changes);
}

// Replaces every occurrence of mark, e.g. replaced("%n y %n", "%n", "3") gives "3 y 3".
std::string replaced(std::string text, const std::string& mark, const std::string& by) {
    // The next search starts after the inserted text, so a replacement that itself contains mark
    // is not replaced again.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

// Zero or negative times gives an empty text.
std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Adds a load that builds the workbook itself, a read of one stored article by name, and the last
// shown message for failure output.
class ArticleMasterTest : public test::ArticleLoadTest {
protected:
    // Any path already in options is replaced by the workbook built from rows, so callers set only
    // the other options.
    RunResult load(const Rows& rows, ArticleMasterOptions options = {}) {
        options.path = workbook(rows);
        return articles::loadArticles(dm, port, log, options);
    }
    // The stored article of that name, the given columns as texts.
    std::vector<std::string> article(const std::string& name, const std::string& columns) {
        // Only the first matching row is returned, so the tests give every article a distinct
        // name.
        Rows rows = query("SELECT " + columns + " FROM ARTICULOS WHERE NOMBRE = '" + name + "'");
        // A readable placeholder makes the comparison fail with a clear value when the article was
        // never stored, instead of indexing an empty result.
        return rows.empty() ? std::vector<std::string>{"<sin artículo>"} : rows[0];
    }
    // Streamed after an EXPECT on the run result, so a failed run prints the error the load
    // showed; empty when nothing was shown.
    std::string failureText() const {
        return port.messages.empty() ? std::string() : port.messages.back().text;
    }
};

// Each case breaks exactly one check on its own row; every broken row is logged and skipped, and
// one valid row at the end shows that the run still completes and stores it.
TEST_F(ArticleMasterTest, RowsThatFailAStepAreLoggedAndSkipped) {
    // A tax key whose ELEM_ID the "FANTASMA" case expects to match no stored tax, giving the "key
    // exists but tax does not" line.
    execute("INSERT INTO CLAVES_CAT_SEC (CLAVE_CAT_SEC_ID, NOMBRE_TABLA, ELEM_ID, CLAVE) "
            "VALUES (-1, 'IMPUESTOS', 999, 'FANTASMA')");
    struct Case {
        Cells changes;
        std::string line;  // %n: the row number, %c: the row's article name
    };
    // Case i becomes row i + 1, so its position fixes the row number its expected line shows; some
    // lines name the row by number, others by article name, some by both.
    const std::vector<Case> cases{
        {{{"D", ""}}, "IGNORADO\tLINEA: %n\tFALTA ALGUN CAMPO OBLIGATORIO"},
        {{{"A", "   "}}, "IGNORADO\tLINEA: %n\tFALTA ALGUN CAMPO OBLIGATORIO"},  // blanks are trimmed
        {{{"O", ""}}, "IGNORADO\tLINEA: %n\tVALOR DE ESTATUS NO ES VALIDO"},
        {{{"O", "a"}}, "IGNORADO\tLINEA: %n\tVALOR DE ESTATUS NO ES VALIDO"},
        {{{"O", "V"}, {"P", "01/02/2025"}},
         "IGNORADO\tLINEA: %n\tFALTA FECHA Y CAUSA CAMPOS OBLIGATORIO CUANDO ESTATUS ES DISTINTO \"A\""},
        {{{"AE", "S"}}, "IGNORADO\tLINEA: %n\tFALTA ESPECIFICAR EL CAMPO \"SIEMPRE IMPORTADO\""},
        {{{"K", "S"}}, "IGNORADO\tLINEA: %n\tFALTA ESPECIFICAR EL CAMPO \"DIAS DE GARANTIA\""},
        {{{"W", "Yen"}}, "IGNORADO\t%c\tEL NOMBRE O LA CLAVE DE MONEDA INDICADO NO EXISTE."},
        // Texts longer than the key columns they are looked up in are just not found.
        {{{"W", "Moneda de nombre larguísimo"}}, "IGNORADO\t%c\tEL NOMBRE O LA CLAVE DE MONEDA INDICADO NO EXISTE."},
        {{{"W", repeat("Moneda ", 10)}}, "IGNORADO\t%c\tEL NOMBRE O LA CLAVE DE MONEDA INDICADO NO EXISTE."},
        {{{"S", "Impuesto al valor agregado general"}}, "IGNORADO\t%c\tLINEA: %n\tEL VALOR DE IMPUESTO NO EXISTE"},
        {{{"S", repeat("Impuesto ", 8)}}, "IGNORADO\t%c\tLINEA: %n\tEL VALOR DE IMPUESTO NO EXISTE"},
        {{{"S", "IVA 99%"}}, "IGNORADO\t%c\tLINEA: %n\tEL VALOR DE IMPUESTO NO EXISTE"},
        {{{"S", "8"}}, "IGNORADO\t%c\tLINEA: %n\tEL VALOR DE IMPUESTO NO EXISTE"},  // IEPS is not tax type 44
        {{{"S", "FANTASMA"}}, "IGNORADO\t%c\tLINEA: %n\tLA CLAVE IMPUESTO EXISTE PERO EL IMPUESTO NO EXISTE"},
        {{{"A", "BEB-001"}}, "IGNORADO\t%c\tLINEA: %n\tCLAVE PRINCIPAL EXISTE"},
        {{{"B", "CAFSOL200"}}, "IGNORADO\t%c\tLINEA: %n\tCLAVE ALTERNA EXISTE"},
        {{{"C", "Refresco de cola 2 L"}}, "IGNORADO\t%c\tLINEA: %n\tNOMBRE DEL ARTICULO EXISTE"},
    };
    // Row n gets key "F-n" and name "Fila n" unless the case changes A or C.
    Rows rows;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        rows.push_back(articleRow("F-" + n, "Fila " + n, cases[i].changes));
        // A case that changes C is logged under its own name, e.g. the "Refresco de cola 2 L" case
        // expects that name where %c stands.
        const std::string name = cases[i].changes.count("C") ? cases[i].changes.at("C") : "Fila " + n;
        // %n is filled first, then %c; neither placeholder text appears in any article name, so
        // the order does not matter here.
        expected.push_back(replaced(replaced(cases[i].line, "%n", n), "%c", name));
    }
    // Added last so that all the skipped rows precede it in the log.
    rows.push_back(articleRow("F-OK", "Fila aceptada"));
    expected.push_back(kEndMessage);
    expected.push_back("TERMINADO");
    // Counted before the run so that only the single accepted row may add to it.
    const auto before = count("SELECT COUNT(*) FROM ARTICULOS");

    // EXPECT rather than ASSERT, so the log and counts are still compared when the result is
    // wrong.
    EXPECT_EQ(load(rows), RunResult::Completed) << failureText();
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS"), before + 1);
    EXPECT_EQ(article("Fila aceptada", "ESTATUS"), (std::vector<std::string>{"A"}));
}

// All rows here pass, but cells that are not valid are stored as defaults; each case reads back
// only the columns it concerns.
TEST_F(ArticleMasterTest, ArticleColumnsFollowTheirCells) {
    struct Case {
        Cells changes;
        std::string columns;
        std::vector<std::string> stored;
    };
    // Some cells do not follow the lower-case rule: R "s" stores N, K "l" is stored as "l" while K
    // "X" stores N, and Z "0" still sets APLICAR_FACTOR_VENTA while Z "uno" clears it.
    const std::vector<Case> cases{
        // A lower-case s means yes in every flag column; AE in lower case skips the
        // import checks yet marks the article imported.
        {{{"G", "s"}, {"H", "s"}, {"I", "s"}, {"V", "s"}, {"AE", "s"}, {"AF", "s"}, {"AG", "7.5"}},
         "ES_JUEGO, ES_ALMACENABLE, ES_PESO_VARIABLE, ES_PRECIO_VARIABLE, ES_IMPORTADO, ES_SIEMPRE_IMPORTADO, "
         "PCTJE_ARANCEL",
         {"S", "S", "S", "S", "S", "S", "7.500000"}},
        {{{"H", "N"}, {"G", "N"}, {"I", "no"}, {"V", "x"}, {"AE", "N"}, {"AF", "S"}, {"AG", "9"}},
         "ES_JUEGO, ES_ALMACENABLE, ES_PESO_VARIABLE, ES_PRECIO_VARIABLE, ES_IMPORTADO, ES_SIEMPRE_IMPORTADO, "
         "PCTJE_ARANCEL",
         {"N", "N", "N", "N", "N", "N", "0.000000"}},
        {{}, "ESTATUS, FECHA_SUSP, CAUSA_SUSP, LINEA_ARTICULO_ID, DIAS_GARANTIA, SEGUIMIENTO, UNIDAD_VENTA, "
             "UNIDAD_COMPRA, CONTENIDO_UNIDAD_COMPRA, PESO_UNITARIO",
         {"A", "", "", "", "", "N", "PIEZA", "CAJA", "12.000000", "0.000000"}},
        {{{"O", "V"}, {"P", "25/12/2024"}, {"Q", "Descontinuado"}}, "ESTATUS, FECHA_SUSP, CAUSA_SUSP",
         {"V", "2024-12-25", "Descontinuado"}},
        {{{"K", "S"}, {"AH", "abc"}}, "SEGUIMIENTO, DIAS_GARANTIA", {"S", "1"}},
        {{{"K", "S"}, {"AH", "30"}}, "SEGUIMIENTO, DIAS_GARANTIA", {"S", "30"}},
        {{{"K", "S"}, {"AH", "0"}}, "SEGUIMIENTO, DIAS_GARANTIA", {"S", ""}},
        {{{"K", "l"}, {"AH", "30"}}, "SEGUIMIENTO, DIAS_GARANTIA", {"l", ""}},
        {{{"K", "X"}}, "SEGUIMIENTO", {"N"}},
        {{{"Z", "0"}}, "APLICAR_FACTOR_VENTA, FACTOR_VENTA", {"S", "0.000000"}},
        {{{"Z", "1.5"}}, "APLICAR_FACTOR_VENTA, FACTOR_VENTA", {"S", "1.500000"}},
        {{{"Z", "uno"}}, "APLICAR_FACTOR_VENTA, FACTOR_VENTA", {"N", "0.000000"}},
        {{{"R", "S"}}, "RED_PRECIO_CON_IMPTO, FACTOR_RED_PRECIO_CON_IMPTO", {"S", "0.010000"}},
        {{{"R", "s"}}, "RED_PRECIO_CON_IMPTO, FACTOR_RED_PRECIO_CON_IMPTO", {"N", "0.000000"}},
        {{{"AE", "S"}, {"AF", "N"}, {"AG", "abc"}}, "ES_IMPORTADO, ES_SIEMPRE_IMPORTADO, PCTJE_ARANCEL",
         {"S", "N", "0.000000"}},
        {{{"F", "abc"}, {"J", "x"}}, "CONTENIDO_UNIDAD_COMPRA, PESO_UNITARIO", {"1.000000", "0.000000"}},
        {{{"F", "6"}, {"J", "2.25"}}, "CONTENIDO_UNIDAD_COMPRA, PESO_UNITARIO", {"6.000000", "2.250000"}},
    };
    // Row n gets key "V-n" and name "Valor n", matched below by name.
    Rows rows;
    for (std::size_t i = 0; i < cases.size(); ++i)
        rows.push_back(articleRow("V-" + std::to_string(i + 1), "Valor " + std::to_string(i + 1), cases[i].changes));

    // ASSERT, since reading back the stored columns means nothing after a failed run.
    ASSERT_EQ(load(rows), RunResult::Completed) << failureText();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Tags each mismatch with its row number, which is the case position plus one.
        SCOPED_TRACE("fila " + std::to_string(i + 1));
        EXPECT_EQ(article("Valor " + std::to_string(i + 1), cases[i].columns), cases[i].stored);
    }
    // Only rows 5 (AH "abc" with K "S") and 15 (AG "abc" with AE "S") log anything; the other
    // fallback values are stored without a line.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "IGNORADO\tLINEA: 5\tEL VALOR DE DIAS DE GARANTIA NO ES NUMERICO SE MODIFICA A 1",
                               "ALERTA MODIFICADO\tLINEA: 15\tEL VALOR ARANCEL, NO ES NUMERICO SE MODIFICA A CERO.",
                               kEndMessage,
                               "TERMINADO",
                           }));
}

// Covers the rows written next to the article: prices from T and U, the tax from S, principal and
// alternate keys, the stock level from AA to AD, and the SAT key from N.
TEST_F(ArticleMasterTest, PricesTaxesKeysLevelsAndSatKeys) {
    const Rows rows{
        articleRow("P-1", "Precio con impuesto", {{"R", "S"}, {"T", "116"}, {"U", "58"}}),
        articleRow("P-2", "Precio sin impuesto", {{"T", "116"}, {"U", "58"}, {"X", "20"}, {"Y", "25"}}),
        articleRow("P-3", "Precio en dólares", {{"T", "10"}, {"X", "x"}, {"W", "USD"}}),
        articleRow("P-4", "Solo mínimo en euros", {{"U", "5"}, {"W", "Euro"}}),
        articleRow("P-5", "Tasa cero por nombre", {{"S", "IVA 0%"}, {"R", "S"}, {"T", "116"}}),
        articleRow("P-6", "Impuesto por clave", {{"S", "IEPSL"}, {"B", "ALT-6"}, {"N", "50202306"}}),
        articleRow("P-7", "Alterna igual a la principal", {{"B", "P-7"}}),
        articleRow("P-8", "Con niveles", {{"AA", "Pasillo 3, anaquel 12"}, {"AB", "100"}, {"AC", "20"}, {"AD", "10"}}),
        articleRow("P-9", "Solo máximo", {{"AB", "5"}}),
    };
    ASSERT_EQ(load(rows), RunResult::Completed) << failureText();

    // Ordered by PRECIO_EMPRESA_ID; the cases show T stored under 42 and U under 43, e.g. P-3 with
    // only T has just 42 and P-4 with only U has just 43.
    auto prices = [&](const std::string& name) {
        return query("SELECT P.PRECIO_EMPRESA_ID, P.PRECIO, P.MONEDA_ID, P.MARGEN, P.MARKUP FROM PRECIOS_ARTICULOS P "
                     "JOIN ARTICULOS A ON A.ARTICULO_ID = P.ARTICULO_ID WHERE A.NOMBRE = '" + name + "' ORDER BY 1");
    };
    // With R "S" the prices are taken as including the 16 % tax: 116 / 1.16 gives 100 and 58 /
    // 1.16 gives 50, and the tax row reads 100 below.
    EXPECT_EQ(prices("Precio con impuesto"),
              (Rows{{"42", "100.000000", "1", "0.000000", "0.000000"}, {"43", "50.000000", "1", "0.000000", "0.000000"}}));
    // Without R the prices stay as given; X and Y, margin and markup, only go on the T price.
    EXPECT_EQ(prices("Precio sin impuesto"), (Rows{{"42", "116.000000", "1", "20.000000", "25.000000"},
                                                   {"43", "58.000000", "1", "0.000000", "0.000000"}}));
    // W names the currency by key ("USD") or by name ("Euro"); X "x" stores a zero margin without
    // a log line.
    EXPECT_EQ(prices("Precio en dólares"), (Rows{{"42", "10.000000", "2", "0.000000", "0.000000"}}));
    EXPECT_EQ(prices("Solo mínimo en euros"), (Rows{{"43", "5.000000", "3", "0.000000", "0.000000"}}));
    // With "IVA 0%" and R "S", dividing by 1.00 leaves 116 unchanged.
    EXPECT_EQ(prices("Tasa cero por nombre"), (Rows{{"42", "116.000000", "1", "0.000000", "0.000000"}}));
    // No T or U cell means no price row at all.
    EXPECT_TRUE(prices("Impuesto por clave").empty());

    auto taxes = [&](const std::string& name) {
        return query("SELECT T.IMPUESTO_ID, T.UNIDADES_IMPUESTO, T.TIPO_SELECCION FROM IMPUESTOS_ARTICULOS T "
                     "JOIN ARTICULOS A ON A.ARTICULO_ID = T.ARTICULO_ID WHERE A.NOMBRE = '" + name + "'");
    };
    EXPECT_EQ(taxes("Precio con impuesto"), (Rows{{"100", "0.000000", "T"}}));
    EXPECT_EQ(taxes("Tasa cero por nombre"), (Rows{{"101", "0.000000", "T"}}));
    // S may hold a tax key; the FANTASMA case shows a key is still checked for its stored tax.
    EXPECT_EQ(taxes("Impuesto por clave"), (Rows{{"103", "0.000000", "T"}}));  // keys name any tax type

    auto keys = [&](const std::string& name) {
        return query("SELECT K.CLAVE_ARTICULO, K.ROL_CLAVE_ART_ID, K.CONTENIDO_EMPAQUE FROM CLAVES_ARTICULOS K "
                     "JOIN ARTICULOS A ON A.ARTICULO_ID = K.ARTICULO_ID WHERE A.NOMBRE = '" + name + "' ORDER BY 2");
    };
    // ORDER BY 2 puts the principal key, role 17, before the alternate, role 18.
    EXPECT_EQ(keys("Impuesto por clave"), (Rows{{"P-6", "17", "1"}, {"ALT-6", "18", "1"}}));
    // An alternate equal to the principal adds no second key row.
    EXPECT_EQ(keys("Alterna igual a la principal"), (Rows{{"P-7", "17", "1"}}));

    auto levels = [&](const std::string& name) {
        return query("SELECT N.ALMACEN_ID, N.LOCALIZACION, N.INVENTARIO_MAXIMO, N.PUNTO_REORDEN, N.INVENTARIO_MINIMO "
                     "FROM NIVELES_ARTICULOS N JOIN ARTICULOS A ON A.ARTICULO_ID = N.ARTICULO_ID "
                     "WHERE A.NOMBRE = '" + name + "'");
    };
    // The location is cut to 15 characters: "Pasillo 3, anaquel 12" becomes "Pasillo 3, anaq",
    // with the alert below.
    EXPECT_EQ(levels("Con niveles"), (Rows{{"19", "Pasillo 3, anaq", "100.000000", "20.000000", "10.000000"}}));
    // Any one level cell writes the level row; missing values become zero and the location stays
    // empty.
    EXPECT_EQ(levels("Solo máximo"), (Rows{{"19", "", "5.000000", "0.000000", "0.000000"}}));
    // No level cells, no level row.
    EXPECT_TRUE(levels("Precio con impuesto").empty());

    EXPECT_EQ(query("SELECT D.NOM_TABLA, D.TIPO_REG, D.CLAVE FROM DATOS_ADICIONALES D JOIN ARTICULOS A "
                    "ON A.ARTICULO_ID = D.ELEM_ID WHERE A.NOMBRE = 'Impuesto por clave'"),
              (Rows{{"ARTICULOS", "2", "50202306"}}));

    // Every new row took its key from ID_CATALOGOS, which starts above the fixed rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS A JOIN CLAVES_ARTICULOS K ON K.ARTICULO_ID = A.ARTICULO_ID "
                    "JOIN IMPUESTOS_ARTICULOS T ON T.ARTICULO_ID = A.ARTICULO_ID "
                    "WHERE A.NOMBRE STARTING WITH 'Precio con' AND A.ARTICULO_ID > 1000 "
                    "AND K.CLAVE_ARTICULO_ID > 1000 AND T.IMPUESTO_ART_ID > 1000"),
              1);
    // The cut location is the only alert; the N and W cases log nothing.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ALERTA\tPasillo 3, anaquel 12\tLA LOCALIZACION ES MAYOR A 15 CARACTERES",
                                                     kEndMessage, "TERMINADO"}));
}

// New lines and groups are written as soon as a row names them, before the row's other checks, so
// a later skip of that row leaves them stored.
TEST_F(ArticleMasterTest, LinesAndGroupsAreCreatedOnceAndStayWhenTheRowIsSkipped) {
    // "línea larga " is 12 characters, five of them 60, and "!" makes 61.
    const std::string longLine = repeat("línea larga ", 5) + "!";  // 61 characters
    const Rows rows{
        articleRow("L-1", "Moneda desconocida", {{"L", "Línea nueva"}, {"M", "Grupo nuevo"}, {"W", "Yen"}}),
        articleRow("L-2", "Misma línea", {{"L", "LÍNEA NUEVA"}, {"M", "Otro grupo"}}),
        articleRow("L-3", "Sin grupo", {{"L", "Otra línea"}}),
        articleRow("L-4", "Línea existente", {{"L", "refrescos"}}),
        articleRow("L-5", "Línea muy larga", {{"L", longLine}, {"M", "sin asignar"}}),
    };
    // ASSERT, since the created lines and groups are read back below.
    ASSERT_EQ(load(rows), RunResult::Completed) << failureText();

    // The line name is uppercased and cut to 50 characters: four "LÍNEA LARGA " are 48, plus "LÍ".
    const std::string cutLine = "LÍNEA LARGA LÍNEA LARGA LÍNEA LARGA LÍNEA LARGA LÍ";
    // Row 2 matches row 1's new line case-insensitively, so its M is never used; row 3 without M
    // gets group SIN ASIGNAR, which row 5 then reuses without a new NUEVO_GRUPO line.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "NUEVO_GRUPO,\tGRUPO NUEVO\tLINEA:1",
                               "NUEVA_LINEA,\tLÍNEA NUEVA\tLINEA:1",
                               "IGNORADO\tMoneda desconocida\tEL NOMBRE O LA CLAVE DE MONEDA INDICADO NO EXISTE.",
                               "NUEVO_GRUPO,\tSIN ASIGNAR\tLINEA:3",
                               "NUEVA_LINEA,\tOTRA LÍNEA\tLINEA:3",
                               "ALERTA\t" + sheet::UpperLatin1(longLine) +
                                   "\tNOMBRE ORIGINAL DE LINEA SE MODIFICO POR EXCEDER NUM CARACTERES",
                               "NUEVA_LINEA,\t" + cutLine + "\tLINEA:5",
                               kEndMessage,
                               "TERMINADO",
                           }));
    // The new rows sit at ids from 1000, so the demo's fixed lines and groups do not show.
    EXPECT_EQ(query("SELECT L.NOMBRE, G.NOMBRE, L.APLICAR_FACTOR_VENTA, L.OCULTO, G.APLICAR_FACTOR_VENTA, G.OCULTO "
                    "FROM LINEAS_ARTICULOS L JOIN GRUPOS_LINEAS G ON G.GRUPO_LINEA_ID = L.GRUPO_LINEA_ID "
                    "WHERE L.LINEA_ARTICULO_ID >= 1000 ORDER BY L.LINEA_ARTICULO_ID"),
              (Rows{{"LÍNEA NUEVA", "GRUPO NUEVO", "N", "N", "N", "N"},
                    {"OTRA LÍNEA", "SIN ASIGNAR", "N", "N", "N", "N"},
                    {cutLine, "SIN ASIGNAR", "N", "N", "N", "N"}}));
    EXPECT_EQ(value("SELECT L.NOMBRE FROM ARTICULOS A JOIN LINEAS_ARTICULOS L ON L.LINEA_ARTICULO_ID = "
                    "A.LINEA_ARTICULO_ID WHERE A.NOMBRE = 'Misma línea'"),
              "LÍNEA NUEVA");
    EXPECT_EQ(value("SELECT LINEA_ARTICULO_ID FROM ARTICULOS WHERE NOMBRE = 'Línea existente'"), "160");
    // Row 1 was skipped for its currency, yet its line and group appear above.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE NOMBRE = 'Moneda desconocida'"), 0);
}

// Each case is a one-row run answering one scripted question: yes cuts the value and stores the
// article, no skips the row.
TEST_F(ArticleMasterTest, LengthQuestionsCutOrSkip) {
    const std::string key21 = repeat("Ñ", 21);  // characters, not bytes, count
    const std::string name201 = repeat("n", 201);
    const std::string alternate21 = repeat("ç", 21);
    // One case per over-long cell and answer; the alert texts differ in separators from column to
    // column, so each expected line is written out.
    struct Case {
        Cells changes;
        bool answer;
        std::string question;
        std::vector<std::string> lines;  // %c: the row's name
        std::string storedCheck;         // a query giving 1 when the cut value is stored
    };
    const std::vector<Case> cases{
        {{{"A", key21}}, true, "La clave es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
         {"CLAVE ES MAYOR A 20 CARACTERES\t" + key21,
          "ALERTA\tEL USUARIO ACEPTA CONTINUAR.\t" + key21 + "\t" + repeat("Ñ", 20)},
         "SELECT COUNT(*) FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO = '" + repeat("Ñ", 20) + "'"},
        {{{"A", key21}}, false, "La clave es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
         {"CLAVE ES MAYOR A 20 CARACTERES\t" + key21, "IGNORADO\t%c\tLINEA: 1\tLA CLAVE EXCEDE EL NUM. CARACTERES"}, ""},
        {{{"B", alternate21}}, true, "La clave alterna es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
         {"CLAVE ALTERNA ES MAYOR A 20 CARACTERES,\t" + alternate21, "EL USUARIO ACEPTA CONTINUAR," + repeat("ç", 20)},
         "SELECT COUNT(*) FROM CLAVES_ARTICULOS WHERE ROL_CLAVE_ART_ID = 18 AND CLAVE_ARTICULO = '" +
             repeat("ç", 20) + "'"},
        {{{"B", alternate21}}, false, "La clave alterna es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
         {"CLAVE ALTERNA ES MAYOR A 20 CARACTERES,\t" + alternate21,
          "IGNORADO\t%c\tLINEA: 1\tLA CLAVE ALTERNA EXCEDE EL NUM. CARACTERES"},
         ""},
        {{{"C", name201}}, true, "El nombre es mayor a 200 caracteres ¿Desea recortar a 200 caracteres?",
         {"EL NOMBRE DEL ARTICULO ES MAYOR A 200 CARACTERES," + name201,
          "EL USUARIO ACEPTA CONTINUAR," + repeat("n", 200)},
         "SELECT COUNT(*) FROM ARTICULOS WHERE NOMBRE = '" + repeat("n", 200) + "'"},
        {{{"C", name201}}, false, "El nombre es mayor a 200 caracteres ¿Desea recortar a 200 caracteres?",
         {"EL NOMBRE DEL ARTICULO ES MAYOR A 200 CARACTERES," + name201,
          "IGNORADO\t" + name201 + "\tLINEA: 1\tEL NOMBRE DEL ARTICULO EXCEDE EL NUM. CARACTERES"},
         ""},
        {{{"D", key21}}, true, "La unidad de medida es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
         {"LA UNIDAD DE MEDIDA ES MAYOR A 20 CARACTERES," + key21, "EL USUARIO ACEPTA CONTINUAR," + repeat("Ñ", 20)},
         "SELECT COUNT(*) FROM ARTICULOS WHERE UNIDAD_VENTA = '" + repeat("Ñ", 20) + "'"},
        {{{"D", key21}}, false, "La unidad de medida es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
         {"LA UNIDAD DE MEDIDA ES MAYOR A 20 CARACTERES," + key21,
          "IGNORADO\t%c\tLINEA: 1\tLA UNIDAD DE MEDIDA EXCEDE EL NUM. CARACTERES"},
         ""},
        {{{"E", key21}}, true, "La unidad de compra es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
         {"LA UNIDAD DE COMPRA ES MAYOR A 20 CARACTERES," + key21, "EL USUARIO ACEPTA CONTINUAR\t" + repeat("Ñ", 20)},
         "SELECT COUNT(*) FROM ARTICULOS WHERE UNIDAD_COMPRA = '" + repeat("Ñ", 20) + "'"},
        {{{"E", key21}}, false, "La unidad de compra es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
         {"LA UNIDAD DE COMPRA ES MAYOR A 20 CARACTERES," + key21,
          "IGNORADO\t%c\tLINEA: 1\tLA UNIDAD DE MEDIDA EXCEDE EL NUM. CARACTERES"},
         ""},
    };
    // Each case runs its own load with a new key and name, so earlier accepted rows cannot collide
    // with it.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("caso " + std::to_string(i));
        const std::string name = "Largo " + std::to_string(i);
        // Questions from the last case are cleared; one answer is enough, since each run asks
        // exactly one question.
        port.questions.clear();
        port.answers = {c.answer};
        const auto before = count("SELECT COUNT(*) FROM ARTICULOS");
        ASSERT_EQ(load({articleRow("LQ-" + std::to_string(i), name, c.changes)}), RunResult::Completed) << failureText();

        // The question carries the caption "Quorva" and a warning icon.
        EXPECT_EQ(port.questions, (std::vector<Shown>{{c.question, "Quorva", Icon::Warning}}));
        std::vector<std::string> expected;
        for (const std::string& line : c.lines) expected.push_back(replaced(line, "%c", name));
        expected.push_back(kEndMessage);
        expected.push_back("TERMINADO");
        EXPECT_EQ(log.lines(), expected);
        // Only a yes adds an article.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS"), before + (c.answer ? 1 : 0));
        // Skipped rows have no storedCheck, as nothing was stored for them.
        if (!c.storedCheck.empty()) {
            EXPECT_EQ(count(c.storedCheck), 1);
        }
    }
}

// Both runs use key BEB-001 and alternate CAFSOL200, already stored in the demo, under the chosen
// KeyDuplicates option.
TEST_F(ArticleMasterTest, StoredKeysGetAnXUntilTheyAreFree) {
    // With "BEB-001x" and "xBEB-001" taken too, one x is not enough: the suffix run stores
    // "BEB-001xx" and the prefix run "xxBEB-001", logging one alert per x added.
    execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
            "VALUES (-1, 'BEB-001x', 200, 170)");
    execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
            "VALUES (-1, 'xBEB-001', 200, 170)");
    struct Case {
        KeyDuplicates option;
        std::string principal, alternate;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {KeyDuplicates::Suffix, "BEB-001xx", "CAFSOL200x",
         {"ALERTA\tSufijo\tLINEA:1\tCLAVE PRINCIPAL EXISTE Y SE AGREGA SUFIJO",
          "ALERTA\tSufijo\tLINEA:1\tCLAVE PRINCIPAL EXISTE Y SE AGREGA SUFIJO",
          "ALERTA\tSufijo\tLINEA: 1\tCLAVE ALTERNA EXISTE Y SE AGREGA SUFIJO", kEndMessage, "TERMINADO"}},
        {KeyDuplicates::Prefix, "xxBEB-001", "xCAFSOL200",
         {"ALERTA\tPrefijo\tLINEA: 1\tCLAVE PRINCIPAL EXISTE Y SE AGREGA PREFIJO",
          "ALERTA\tPrefijo\tLINEA: 1\tCLAVE PRINCIPAL EXISTE Y SE AGREGA PREFIJO",
          "ALERTA\tPrefijo\tLINEA: 1\tCLAVE ALTERNA EXISTE Y SE AGREGA PREFIJO", kEndMessage, "TERMINADO"}},
    };
    // The first run's stored keys carry x's, so they leave the second run's candidates free.
    for (const Case& c : cases) {
        // The article name doubles as the label in the expected alert lines.
        const std::string name = c.option == KeyDuplicates::Suffix ? "Sufijo" : "Prefijo";
        SCOPED_TRACE(name);
        ArticleMasterOptions options;
        options.duplicateKeys = c.option;
        ASSERT_EQ(load({articleRow("BEB-001", name, {{"B", "CAFSOL200"}})}, options), RunResult::Completed)
            << failureText();
        EXPECT_EQ(log.lines(), c.lines);
        // Ordered by role, so the principal key comes before the alternate.
        EXPECT_EQ(query("SELECT K.CLAVE_ARTICULO FROM CLAVES_ARTICULOS K JOIN ARTICULOS A ON A.ARTICULO_ID = "
                        "K.ARTICULO_ID WHERE A.NOMBRE = '" + name + "' ORDER BY K.ROL_CLAVE_ART_ID"),
                  (Rows{{c.principal}, {c.alternate}}));
    }
}

// The x's go on without a length check: a key that outgrows its column is refused by the
// database at the final write, and the whole run goes back.
TEST_F(ArticleMasterTest, AKeyThatOutgrowsItsColumnFailsTheRun) {
    // Exactly 20 characters; the suffix x makes 21.
    const std::string key20 = "ABCDEFGHIJKLMNOPQRST";
    execute("INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID) "
            "VALUES (-1, '" + key20 + "', 200, 170)");
    // Counted after the insert above, so only the load's own writes would change them.
    const auto before = catalogCounts();
    ArticleMasterOptions options;
    options.duplicateKeys = KeyDuplicates::Suffix;
    // Row 1 is valid and creates a line, a group and a SAT key, so the rollback of all of them can
    // be checked.
    EXPECT_EQ(load({articleRow("OK-1", "Primero", {{"L", "Línea del fallo"}, {"N", "01010101"}}),
                    articleRow(key20, "Clave larga")},
                   options),
              RunResult::Failed);
    // The end message is logged, so the failure comes from the final write and no TERMINADO
    // follows.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVO_GRUPO,\tSIN ASIGNAR\tLINEA:1",
                                                     "NUEVA_LINEA,\tLÍNEA DEL FALLO\tLINEA:1",
                                                     "ALERTA\tClave larga\tLINEA:2\tCLAVE PRINCIPAL EXISTE Y SE AGREGA SUFIJO",
                                                     kEndMessage}));
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    EXPECT_EQ(port.messages[0].icon, Icon::Error);
    // rfind from position 0 returns 0 only when the text begins with that prefix.
    EXPECT_EQ(port.messages[0].text.rfind("Ocurrio un error\r\rError: ", 0), 0u);
    EXPECT_NE(port.messages[0].text.find("tiene 21 caracteres y la columna admite 20"), std::string::npos)
        << port.messages[0].text;
    // Nothing of row 1 remains, not even its new line, group or SAT key.
    EXPECT_EQ(catalogCounts(), before);
    // The load's transaction is not left open after the failure.
    EXPECT_FALSE(dm.fdArtTrans.active());
    EXPECT_FALSE(port.progressShown);
}

// Each run loads three names that are already stored and checks how NameDuplicates makes them
// unique.
TEST_F(ArticleMasterTest, StoredNamesGetTheKeyAsSuffixOrPrefix) {
    // With "Agua mineral 600 ml K-9" and "K-9 Agua mineral 600 ml" also stored, the key must be
    // added twice in either mode, logging one alert per step.
    const std::string name195 = repeat("N", 195);
    for (const char* name : {"Agua mineral 600 ml K-9", "K-9 Agua mineral 600 ml", name195.c_str()})
        execute(std::string("INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE) VALUES (-1, '") + name + "')");
    struct Case {
        NameDuplicates option;
        std::vector<std::string> names;  // as stored, row by row
        std::vector<std::string> lines;
    };
    // The key is joined with a space: 195 N's plus " K-1234" would be 202 characters, so the name
    // keeps 193 N's and ends at exactly 200.
    const std::string suffix = "SE AGREGO COMO SUFIJO LA CLAVE", prefix = "SE AGREGO COMO PREFIJO LA CLAVE";
    const std::string cut = " Y SE RECORTO NOMBRE POR EXCEDER 200 CARACTERES";
    const std::string name193 = repeat("N", 193);
    const std::vector<Case> cases{
        {NameDuplicates::Suffix,
         {"Refresco de cola 2 L S-1", "Agua mineral 600 ml K-9 K-9", name193 + " K-1234"},
         {"ALERTA\tRefresco de cola 2 L S-1\tLINEA: 1\t" + suffix,
          "ALERTA\tAgua mineral 600 ml K-9\tLINEA: 2\t" + suffix,
          "ALERTA\tAgua mineral 600 ml K-9 K-9\tLINEA: 2\t" + suffix,
          "ALERTA\t" + name193 + " K-1234\tLINEA: 3\t" + suffix + cut, kEndMessage, "TERMINADO"}},
        {NameDuplicates::Prefix,
         {"S-1 Refresco de cola 2 L", "K-9 K-9 Agua mineral 600 ml", "K-1234 " + name193},
         {"ALERTA\tS-1 Refresco de cola 2 L\tLINEA: 1\t" + prefix,
          "ALERTA\tK-9 Agua mineral 600 ml\tLINEA: 2\t" + prefix,
          "ALERTA\tK-9 K-9 Agua mineral 600 ml\tLINEA: 2\t" + prefix,
          "ALERTA\tK-1234 " + name193 + "\tLINEA: 3\t" + prefix + cut, kEndMessage, "TERMINADO"}},
    };
    // Both options run against the same three stored names, which the cleanup below restores.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option));
        ArticleMasterOptions options;
        options.duplicates = c.option;
        ASSERT_EQ(load({articleRow("S-1", "Refresco de cola 2 L"), articleRow("K-9", "Agua mineral 600 ml"),
                        articleRow("K-1234", name195)},
                       options),
                  RunResult::Completed)
            << failureText();
        EXPECT_EQ(log.lines(), c.lines);
        for (const std::string& name : c.names) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE NOMBRE = '" + name + "'"), 1) << name;
            // Every stored name, cut or not, stays within 200 characters.
            EXPECT_LE(sheet::ContarCaracteres(name), 200u);
        }
        // The next case starts again from the same stored names.
        execute("DELETE FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO IN ('S-1', 'K-9', 'K-1234')");
        execute("DELETE FROM IMPUESTOS_ARTICULOS WHERE ARTICULO_ID >= 1000");
        for (const std::string& name : c.names) execute("DELETE FROM ARTICULOS WHERE NOMBRE = '" + name + "'");
    }
}

// Lookups see stored rows only, not the kept rows of earlier rows of the workbook.
TEST_F(ArticleMasterTest, TheSameKeyOrNameTwiceInOneWorkbookFailsAtTheFinalWrite) {
    // The first workbook repeats a key, the second a name; row 1 of each also creates a line, SAT
    // key and price so their rollback can be seen.
    const std::vector<Rows> workbooks{
        {articleRow("DOBLE-1", "Primero", {{"L", "Línea del fallo"}, {"N", "01010101"}, {"T", "10"}}),
         articleRow("DOBLE-1", "Segundo")},
        {articleRow("UNO-1", "Nombre doble", {{"L", "Línea del fallo"}, {"N", "01010101"}, {"T", "10"}}),
         articleRow("DOS-2", "Nombre doble")},
    };
    // One baseline for both workbooks, since each failed run must leave the tables as they were.
    const auto before = catalogCounts();
    for (const Rows& rows : workbooks) {
        // Cleared so the single failure message of this workbook can be counted.
        port.messages.clear();
        EXPECT_EQ(load(rows), RunResult::Failed);
        // The end message is last: both rows passed their lookups and the clash comes only at the
        // final write.
        EXPECT_EQ(log.lines().back(), kEndMessage);
        ASSERT_EQ(port.messages.size(), 1u);
        // The database's unique-key error is shown as it comes.
        EXPECT_NE(port.messages[0].text.find("violation of PRIMARY or UNIQUE KEY"), std::string::npos)
            << port.messages[0].text;
        // A failed run offers no dialog to save the log.
        EXPECT_TRUE(port.saveDialogs.empty());
        EXPECT_EQ(catalogCounts(), before);  // lines and SAT keys written at once went back too
    }
}

// "As a number" cells: anything else ends the run through the failure path.
TEST_F(ArticleMasterTest, CellsThatMustBeNumbersFailTheWholeRun) {
    // Each case makes one cell of row 2 fail a number read; the shown error names the cell by
    // letter and sheet row.
    struct Case {
        Cells changes;
        std::string text;
    };
    const std::vector<Case> cases{
        {{{"AE", "s"}}, "El valor \"\" de la celda AG2 no es un número."},  // lower-case s skips the AG check
        {{{"T", "cien"}}, "El valor \"cien\" de la celda T2 no es un número."},
        {{{"U", "1,5"}}, "El valor \"1,5\" de la celda U2 no es un número."},
        {{{"AB", "mucho"}}, "El valor \"mucho\" de la celda AB2 no es un número."},
        {{{"AC", "?"}}, "El valor \"?\" de la celda AC2 no es un número."},
        {{{"AD", "-"}}, "El valor \"-\" de la celda AD2 no es un número."},
    };
    const auto before = catalogCounts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        port.messages.clear();
        // Row 1 is valid and creates a line and a SAT key, so the check below shows they go back
        // with the failure.
        EXPECT_EQ(load({articleRow("N-1", "Bueno", {{"L", "Línea del fallo"}, {"N", "01010101"}}),
                        articleRow("N-2", "Malo", c.changes)}),
                  RunResult::Failed);
        // The message is exactly the prefix, the cell's error, " (fila 2)", and the error icon,
        // with no other message shown.
        EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: " + c.text + " (fila 2)", "Quorva", Icon::Error}}));
        EXPECT_EQ(catalogCounts(), before);
    }
}

// Cancelling takes back every write of the run and writes the log file to the program folder
// without asking where.
TEST_F(ArticleMasterTest, CancelRollsBackAndSavesTheLogInTheProgramFolder) {
    // Removed first so the bytes read below come only from this run.
    const auto file = platform::writableProgramFolder() / "LOG_ARTICULOS.TXT";
    std::filesystem::remove(file);
    const auto before = catalogCounts();
    // The expected log shows rows 1 and 2 handled and row 3 never reached when the cancel raised
    // in round 2 is seen.
    port.onEvents = [](int round) {
        if (round == 2) cancelFlag().raise();
    };
    EXPECT_EQ(load({articleRow("C-1", "Cancelado 1", {{"L", "Línea cancelada"}, {"N", "01010101"}}),
                    articleRow("C-2", "Cancelado 2", {{"W", "Yen"}}), articleRow("C-3", "Cancelado 3")}),
              RunResult::Cancelled);
    // No end message and no TERMINADO; the cancel line ends the log.
    const std::vector<std::string> expected{
        "NUEVO_GRUPO,\tSIN ASIGNAR\tLINEA:1", "NUEVA_LINEA,\tLÍNEA CANCELADA\tLINEA:1",
        "IGNORADO\tCancelado 2\tEL NOMBRE O LA CLAVE DE MONEDA INDICADO NO EXISTE.", "SE CANCELO EL PROCESO...."};
    EXPECT_EQ(log.lines(), expected);
    // A cancel shows only this message, with the information icon.
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    // The file has CRLF line endings and the Í of the line name as a single byte, unlike the log
    // lines compared above.
    EXPECT_EQ(test::fileBytes(file), "NUEVO_GRUPO,\tSIN ASIGNAR\tLINEA:1\r\nNUEVA_LINEA,\tL\xCD"
                                     "NEA CANCELADA\tLINEA:1\r\nIGNORADO\tCancelado 2\tEL NOMBRE O LA CLAVE DE MONEDA "
                                     "INDICADO NO EXISTE.\r\nSE CANCELO EL PROCESO....\r\n");
    // Removed again so other runs start without it.
    std::filesystem::remove(file);
    EXPECT_EQ(catalogCounts(), before);
    // The run lowers the cancel flag it saw, so later loads are not cancelled at once.
    EXPECT_FALSE(cancelFlag().raised());
    EXPECT_FALSE(port.progressShown);
}

// Records what the database holds when the save-log dialog opens.
class ProbingPort : public test::ScriptedPort {
public:
    // Called first in chooseSaveFile, so it sees the database exactly when the save dialog opens.
    std::function<void()> onSaveDialog;
    // Otherwise defers to the scripted port, so the dialog is still recorded in saveDialogs.
    std::optional<std::string> chooseSaveFile(const FileChoice& choice) override {
        if (onSaveDialog) onSaveDialog();
        return ScriptedPort::chooseSaveFile(choice);
    }
};

// Shows that the articles are committed before the finished message and the save dialog of the
// log.
TEST_F(ArticleMasterTest, ACompletedRunCommitsBeforeTheEndSteps) {
    const auto before = count("SELECT COUNT(*) FROM ARTICULOS");
    ProbingPort probe;
    std::int64_t storedAtDialog = -1;
    // Counted when the dialog opens, and stays -1 if no dialog is offered.
    probe.onSaveDialog = [&] { storedAtDialog = count("SELECT COUNT(*) FROM ARTICULOS"); };
    ArticleMasterOptions options;
    // With header set, the first row is not read as an article.
    options.header = true;
    // The count grows by one and nothing is logged, so only H-1 is stored: the empty row ends the
    // rows read and H-3 is never loaded.
    options.path = workbook({{"CLAVE", "", "ARTICULO"}, articleRow("H-1", "Después del encabezado"), articleRow("", ""),
                             articleRow("H-3", "Tras la fila vacía")});
    // Calls loadArticles directly, since the fixture's load always passes port, not the probe.
    ASSERT_EQ(articles::loadArticles(dm, probe, log, options), RunResult::Completed);

    EXPECT_EQ(storedAtDialog, before + 1);  // another transaction already sees the new article
    EXPECT_EQ(log.lines(), (std::vector<std::string>{kEndMessage, "TERMINADO"}));
    EXPECT_EQ(probe.messages, (std::vector<Shown>{kFinished}));
    ASSERT_EQ(probe.saveDialogs.size(), 1u);
    // The dialog proposes the same file name the cancel test writes.
    EXPECT_EQ(probe.saveDialogs[0].proposedName, "LOG_ARTICULOS.TXT");
    EXPECT_FALSE(probe.progressShown);
    // No transaction is left open once the run completes.
    EXPECT_FALSE(dm.fdArtTrans.active());
}

}  // namespace
}  // namespace velmora
