// The promotion load: its header columns from the page, its rows' price lists and
// article lookups, its log lines and the transaction of a second load on one visit.
#include "tests/policies/policy_fixture.h"

namespace velmora {
namespace {

using policies::PromotionOptions;
using test::Rows;
using test::Shown;

// Each test builds PromotionOptions from sheet rows through request, runs loadPromotionPolicy on
// the fixture's dm, port and log, and then checks the log lines and the rows stored under the
// policy name.
class PromotionTest : public test::PolicyTest {
protected:
    // Defaults are all price lists and a general discount of "5". Tests that need other header
    // values change the returned copy before load. update is passed to request and selects the
    // update path, whose log opens with ACTUALIZANDO ENCABEZADO instead of INSERTA ENCABEZADO.
    PromotionOptions options(const Rows& rows, const std::string& name, bool update = false) {
        PromotionOptions o;
        o.policy = request(rows, name, update);
        o.allLists = true;
        o.generalDiscount = "5";
        return o;
    }
    RunResult load(const PromotionOptions& o) { return policies::loadPromotionPolicy(dm, port, log, o); }
    // Joins each article detail to ARTICULOS, so the expected name is the stored article's and not
    // the sheet's. Rows are ordered by detail id, so they come in insertion order. The policy name
    // is placed in the SQL as a quoted literal.
    Rows articleRows(const std::string& policy) {
        return query("SELECT A.NOMBRE, D.CLAVE_ARTICULO, D.PRECIO_EMPRESA_ID, D.DESCUENTO FROM DSCTOS_PROMO_ARTS D "
                     "JOIN ARTICULOS A ON A.ARTICULO_ID = D.ARTICULO_ID JOIN POLITICAS_DSCTOS_PROMOCION P ON "
                     "P.POLITICA_DSCTO_PROMO_ID = D.POLITICA_DSCTO_PROMO_ID WHERE P.NOMBRE = '" + policy +
                     "' ORDER BY D.DSCTO_PROMO_ART_ID");
    }
};

TEST_F(PromotionTest, RowsAreCheckedLookedUpAndLogged) {
    // Columns are type, key, name, price list and discount, and the type is matched in any case.
    const Rows rows{
        {"TIPO", "", "GRUPO/LINEA/ARTICULO", "", "DESCUENTO"},        // a title row
        {"g", "", "BEBIDAS", "Mayoreo", "12.5"},                      // a group, any case
        {"X", "", "BEBIDAS", "", "10"},                               // no such type
        {"L", "", "REFRESCOS", "No existe", "10"},                    // unknown list: system prices, no line
        {"A", "BEB-002", "Refresco que no existe", "", "8"},          // found by its key
        {"A", "", "Agua mineral 600 ml", "Distribuidor", "9"},        // found by name, no key
        {"A", "BEB-001", "Jugo de piña 1 L", "", "7"},                // found by name, another article's key
        {"A", "NO-EXISTE", "Sin nombre", "", "7"},
        {"G", "", "SIN GRUPO", "", "7"},
        {"L", "", "SIN LINEA", "", "7"},
        {"A", "", "Cloro 950 ml", "", "100"},
        {"A", "", "", "", "5"},
        {"", "", "Cloro 950 ml", "", "5"},                           // ends the data
        {"A", "", "Cloro 950 ml", "", "5"},
    };
    EXPECT_EQ(load(options(rows, "NUEVA PROMO")), RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "INSERTA ENCABEZADO\t",
                               "IGNORADO\tLINEA: 1\tEL VALOR NO ES NUMERICO",
                               "IGNORADO\tLINEA: 3\tTIPO INVALIDO",
                               "INSERTA DETALLE ARTICULO\tRefresco que no existe\tLINEA: 5",
                               "INSERTA DETALLE ARTICULO\tAgua mineral 600 ml\tLINEA: 6",
                               "INSERTA DETALLE ARTICULO\tJugo de piña 1 L\tLINEA: 7",
                               "IGNORADO\tSin nombre\tLINEA: 8\tEL ARTICULO NO EXISTE",
                               "IGNORADO\tSIN GRUPO\tLINEA: 9\tEL GRUPO DE LINEA NO EXISTE",
                               "IGNORADO\tSIN LINEA\tLINEA: 10\tLA LINEA DE ARTICULO NO EXISTE",
                               "IGNORADO\tLINEA: 11\tDESCUENTO INVALIDO",
                               "IGNORADO\tLINEA: 12\tFALTA ALGUN CAMPO OBLIGATORIO",
                               "TERMINADO",
                           }));
    EXPECT_EQ(articleRows("NUEVA PROMO"), (Rows{{"Refresco de toronja 600 ml", "BEB-002", "", "8.000000"},
                                                {"Agua mineral 600 ml", "", "191", "9.000000"},
                                                {"Jugo de piña 1 L", "BEB-001", "", "7.000000"}}));
    // Only the lowercase g row was stored: its Mayoreo list becomes 190, and 12.5 keeps its
    // fraction.
    EXPECT_EQ(query("SELECT G.GRUPO_LINEA_ID, G.PRECIO_EMPRESA_ID, G.DESCUENTO FROM DSCTOS_PROMO_GRUPOS G JOIN "
                    "POLITICAS_DSCTOS_PROMOCION P ON P.POLITICA_DSCTO_PROMO_ID = G.POLITICA_DSCTO_PROMO_ID "
                    "WHERE P.NOMBRE = 'NUEVA PROMO'"),
              (Rows{{"151", "190", "12.500000"}}));
    // The line with an unknown list is stored with an empty list id, the same as a row with no
    // list.
    EXPECT_EQ(query("SELECT L.LINEA_ARTICULO_ID, L.PRECIO_EMPRESA_ID FROM DSCTOS_PROMO_LINEAS L JOIN "
                    "POLITICAS_DSCTOS_PROMOCION P ON P.POLITICA_DSCTO_PROMO_ID = L.POLITICA_DSCTO_PROMO_ID "
                    "WHERE P.NOMBRE = 'NUEVA PROMO'"),
              (Rows{{"160", ""}}));
}

TEST_F(PromotionTest, ANewPolicyTakesThePagesValues) {
    PromotionOptions o = options({{"G", "", "BEBIDAS", "", "10"}}, "CON HORARIO");
    o.allLists = false;
    o.priceList = 43;
    o.generalDiscount = "150";
    o.validity = true;
    o.firstDay = {2026, 1, 2};
    o.lastDay = {2026, 3, 4};
    o.hours = true;
    o.startTime = {8, 30, 0};
    o.endTime = {12, 15, 0};
    o.exclusive = true;
    EXPECT_EQ(load(o), RunResult::Completed);
    // The general discount 150 is stored even though a detail discount of 100 is refused.
    // priceList 43 is used because allLists is false. HABILITADA stays N because enabled is not
    // set, and ES_PERMANENTE is N because validity is on. A new header has no modification stamp.
    EXPECT_EQ(query("SELECT DESCUENTO, PRECIO_EMPRESA_ID, ES_DSCTO_EXCLUSIVO, HABILITADA, ES_PERMANENTE, "
                    "FECHA_INI_VIGENCIA, FECHA_FIN_VIGENCIA, APLICAR_HORARIO, HORA_INI, HORA_FIN, "
                    "FECHA_HORA_ULT_MODIF FROM POLITICAS_DSCTOS_PROMOCION WHERE NOMBRE = 'CON HORARIO'"),
              (Rows{{"150.000000", "43", "S", "N", "N", "2026-01-02", "2026-03-04", "S", "08:30:00",
                     "12:15:00", ""}}));
}

// Runs an update of an existing policy: the FERRETERÍA group detail already exists with discount
// 12, while the article is new to it.
TEST_F(PromotionTest, AnUpdateWithoutValidityOrHoursClearsTheDatesAndKeepsTheTimes) {
    const Rows rows{{"G", "", "FERRETERÍA", "", "20"}, {"A", "", "Refresco de cola 2 L", "Mayoreo", "30"}};
    EXPECT_EQ(load(options(rows, "HORA FELIZ FERRETERÍA", true)), RunResult::Completed);
    // The updated group logs only its ACTUALIZANDO line with the previous discount, tab-separated.
    // The new article logs its insert.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "ACTUALIZANDO ENCABEZADO\t",
                               "ACTUALIZANDO\tFERRETERÍA\tLINEA: 1\tDESCUENTO PREVIO\t12",
                               "INSERTA DETALLE ARTICULO\tRefresco de cola 2 L\tLINEA: 2",
                               "TERMINADO",
                           }));
    // With allLists the list id is empty. Without validity ES_PERMANENTE is S and the start date
    // is cleared. Without hours APLICAR_HORARIO is N, but the stored HORA_INI and HORA_FIN stay.
    EXPECT_EQ(query("SELECT DESCUENTO, PRECIO_EMPRESA_ID, ES_PERMANENTE, FECHA_INI_VIGENCIA, APLICAR_HORARIO, "
                    "HORA_INI, HORA_FIN FROM POLITICAS_DSCTOS_PROMOCION WHERE NOMBRE = 'HORA FELIZ FERRETERÍA'"),
              (Rows{{"5.000000", "", "S", "", "N", "17:00:00", "19:00:00"}}));
    // The existing group detail took the sheet's discount of 20.
    EXPECT_EQ(value("SELECT DESCUENTO FROM DSCTOS_PROMO_GRUPOS WHERE DSCTO_PROMO_GRUPO_ID = 624"), "20.000000");
}

TEST_F(PromotionTest, UpdatedDetailsLogThePreviousDiscountInTheirOwnForm) {
    const Rows rows{{"A", "", "Refresco de cola 2 L", "Mayoreo", "11"}, {"L", "", "AGUAS Y JUGOS", "", "12,5"},
                    {"L", "", "AGUAS Y JUGOS", "", "13"}};
    EXPECT_EQ(load(options(rows, "PROMOCIÓN DE VERANO", true)), RunResult::Completed);
    // An updated article logs its previous discount 7.5 tab-separated, followed by an ACTUALIZA
    // DETALLE line. An updated line logs comma-separated, with the previous value 10 joined
    // directly to DESCUENTO PREVIO. A decimal comma, as in 12,5, is not numeric.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "ACTUALIZANDO ENCABEZADO\t",
                               "ACTUALIZANDO\tRefresco de cola 2 L\tLINEA: 1\tDESCUENTO PREVIO\t7.5",
                               "ACTUALIZA DETALLE ARTICULO\tRefresco de cola 2 L\tLINEA: 1",
                               "IGNORADO\tLINEA: 2\tEL VALOR NO ES NUMERICO",
                               "ACTUALIZANDO,AGUAS Y JUGOS,LINEA: 3,DESCUENTO PREVIO10",
                               "TERMINADO",
                           }));
    // The updated article keeps key BEB-001 although the sheet gave none, and it takes list 190
    // and discount 11.
    EXPECT_EQ(articleRows("PROMOCIÓN DE VERANO"), (Rows{{"Refresco de cola 2 L", "BEB-001", "190", "11.000000"}}));
    EXPECT_EQ(value("SELECT DESCUENTO FROM DSCTOS_PROMO_LINEAS WHERE DSCTO_PROMO_LINEA_ID = 621"), "13.000000");
}

// In a new policy a detail exists only when the sheet names its target twice.
TEST_F(PromotionTest, ATargetNamedTwiceInANewPolicyIsSkippedTheSecondTime) {
    // Each target appears twice; the second time it has a lowercase type and another discount.
    const Rows rows{{"A", "", "Cloro 950 ml", "", "5"}, {"G", "", "LIMPIEZA", "", "5"}, {"L", "", "ENLATADOS", "", "5"},
                    {"a", "", "Cloro 950 ml", "", "6"}, {"g", "", "LIMPIEZA", "", "6"}, {"l", "", "ENLATADOS", "", "6"}};
    EXPECT_EQ(load(options(rows, "DOS VECES")), RunResult::Completed);
    // In a new policy the first group and line inserts log nothing, and only the article insert
    // does. Each second occurrence is refused with a message naming its kind.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "INSERTA ENCABEZADO\t",
                               "INSERTA DETALLE ARTICULO\tCloro 950 ml\tLINEA: 1",
                               "IGNORADO\tCloro 950 ml\tLINEA: 4\tEL ARTICULO YA EXISTE",
                               "IGNORADO\tLIMPIEZA\tLINEA: 5\tEL GRUPO YA EXISTE",
                               "IGNORADO\tENLATADOS\tLINEA: 6\tLA LINEA YA EXISTE",
                               "TERMINADO",
                           }));
}

// Each case breaks one header input. The run fails before the log opens and before the header is
// written.
TEST_F(PromotionTest, AMissingListOrABadGeneralDiscountFailsTheRunWithNothingStored) {
    struct Case {
        std::string label;
        // Applied to default options, so each case differs from a valid load by one field only.
        std::function<void(PromotionOptions&)> change;
        std::string text;
    } cases[] = {
        {"sin lista", [](PromotionOptions& o) { o.allLists = false; },
         "No se eligió una lista de precios para la política."},
        {"descuento vacío", [](PromotionOptions& o) { o.generalDiscount = ""; }, "'' no es un valor numérico válido"},
        {"descuento en palabras", [](PromotionOptions& o) { o.generalDiscount = "cinco"; },
         "'cinco' no es un valor numérico válido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // port.messages accumulates across loads, so it is cleared for each case and the check
        // sees only that case's message.
        port.messages.clear();
        PromotionOptions o = options({{"G", "", "BEBIDAS", "", "10"}}, "FALLIDA");
        c.change(o);
        EXPECT_EQ(load(o), RunResult::Failed);
        // Exactly one message, with the case's text after "Error: ", caption Quorva and the error
        // icon.
        EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: " + c.text, "Quorva", Icon::Error}}));
        // Nothing is logged, not even the header line.
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(count("SELECT COUNT(*) FROM POLITICAS_DSCTOS_PROMOCION WHERE NOMBRE = 'FALLIDA'"), 0);
    }
}

// The page starts the policy transaction when it is shown; each load starts it again
// after opening the workbook, so a second load on the same visit can still be undone.
TEST_F(PromotionTest, ASecondLoadOnOneVisitThatFailsLeavesNothing) {
    dm.fdPoliticasTrans.restart();  // the page is shown
    EXPECT_EQ(load(options({{"G", "", "BEBIDAS", "", "10"}}, "PRIMERA")), RunResult::Completed);
    // The completed load committed, which leaves the transaction inactive, so the second load has
    // to start it again.
    EXPECT_FALSE(dm.fdPoliticasTrans.active());

    execute("CREATE EXCEPTION E_RECHAZO 'Registro rechazado'");
    // Inserts into DSCTOS_PROMO_LINEAS now fail. The third row of the next load therefore ends the
    // run after the header, the article and the group were written.
    refuseInserts("DSCTOS_PROMO_LINEAS");
    const Rows rows{{"A", "", "Cloro 950 ml", "", "5"}, {"G", "", "LIMPIEZA", "", "5"}, {"L", "", "ENLATADOS", "", "5"}};
    EXPECT_EQ(load(options(rows, "SEGUNDA")), RunResult::Failed);
    // The log keeps what was written before the failure. The group insert logs no line, as in any
    // new policy.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INSERTA ENCABEZADO\t",
                                                     "INSERTA DETALLE ARTICULO\tCloro 950 ml\tLINEA: 1"}));
    // The second load's header and its earlier details were rolled back together.
    EXPECT_EQ(count("SELECT COUNT(*) FROM POLITICAS_DSCTOS_PROMOCION WHERE NOMBRE = 'SEGUNDA'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DSCTOS_PROMO_ARTS WHERE ARTICULO_ID = 212"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DSCTOS_PROMO_GRUPOS WHERE GRUPO_LINEA_ID = 152"), 0);
    // The first load's policy stays, because it was committed before the second load began.
    EXPECT_EQ(count("SELECT COUNT(*) FROM POLITICAS_DSCTOS_PROMOCION WHERE NOMBRE = 'PRIMERA'"), 1);
}

}  // namespace
}  // namespace velmora
