// The client policy load: the page's two choices, the rows' own list and article
// policy, clients by name then key, zones and types, and no lines for its writes.
#include "tests/policies/policy_fixture.h"

namespace velmora {
namespace {

using policies::ClientPolicyOptions;
using test::Rows;
using test::Shown;

class ClientPolicyTest : public test::PolicyTest {
protected:
    // The page's two choices: 42 is the price list written to the header, and 600 is the article
    // policy named "DESCUENTO MAYORISTAS", as the stored rows below show.
    ClientPolicyOptions options(const Rows& rows, const std::string& name, bool update = false) {
        ClientPolicyOptions o;
        o.policy = request(rows, name, update);
        o.priceList = 42;
        o.articlePolicy = 600;
        return o;
    }
    RunResult load(const ClientPolicyOptions& o) { return policies::loadClientPolicy(dm, port, log, o); }
};

TEST_F(ClientPolicyTest, RowsAreCheckedAndLookedUpExactly) {
    // A second article policy, so that rows can name one other than the page's 600.
    execute("INSERT INTO POLITICAS_DSCTOS_ART_CLI (POLITICA_DSCTO_ART_CLI_ID, NOMBRE, DESCUENTO) "
            "VALUES (700, 'OTRA POLITICA', 1)");
    const Rows rows{
        {"C", "", "ABARROTES DOÑA LUPITA", "Mayoreo", "DESCUENTO MAYORISTAS"},       // by name, B empty
        {"c", "C0001", "TIENDA MICHOACANA SAN JOSÉ", "Distribuidor", "OTRA POLITICA"},  // by name, B another's key
        {"C", "CNORTE", "No es un nombre", "Mayoreo", "OTRA POLITICA"},                // by key
        {"C", "", "Nadie", "Mayoreo", "OTRA POLITICA"},
        {"C", "ZZZ", "Nadie", "Mayoreo", "OTRA POLITICA"},
        {"z", "", "NORTE", "Mayoreo", "DESCUENTO MAYORISTAS"},
        {"Z", "", "SUR", "Mayoreo", "DESCUENTO MAYORISTAS"},
        {"T", "", "MINORISTA", "Distribuidor", "OTRA POLITICA"},
        {"T", "", "OTRO TIPO", "Mayoreo", "DESCUENTO MAYORISTAS"},
        {"x", "", "NORTE", "Mayoreo", "DESCUENTO MAYORISTAS"},
        {"Z", "", "NORTE", "mayoreo", "DESCUENTO MAYORISTAS"},   // no fallback to system prices
        {"Z", "", "NORTE", "Mayoreo", "descuento mayoristas"},
        {"Z", "", "CENTRO", "", "DESCUENTO MAYORISTAS"},
        {"T", "", "MAYORISTA", "Mayoreo", ""},
        {"Z", "", "NORTE", "Mayoreo", "DESCUENTO MAYORISTAS"},
    };
    // Row cells are type letter, B key, name, price list name and article policy name. Type
    // letters are taken in either case ("c", "z"), but list and policy names must match exactly:
    // lowercase "mayoreo" and "descuento mayoristas" are refused. Only header, ignored and
    // finished lines are logged; successful writes log nothing.
    EXPECT_EQ(load(options(rows, "NUEVA CLIENTES")), RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "INSERTA POLITICA\t",
                               "IGNORADO\tNadie\tLINEA: 4\tEL CLIENTE NO EXISTE Y NO CONTIENE CLAVE",
                               "IGNORADO\tNadie\tLINEA: 5\tEL CLIENTE NO EXISTE",
                               "IGNORADO\tSUR\tLINEA: 7\tLA ZONA DE CLIENTE NO EXISTE",
                               "IGNORADO\tOTRO TIPO\tLINEA: 9\tLA TIPO DE CLIENTE NO EXISTE",
                               "IGNORADO\tLINEA: 10\tVALOR DE TIPO INVALIDO, DEBE SER Z,T ó C",
                               "IGNORADO\tLINEA: 11\tLISTA PRECIOS NO EXISTE",
                               "IGNORADO\tLINEA: 12\tPOLITICA DE ARTICULOS NO EXISTE",
                               "IGNORADO\tLINEA: 13\tFALTA ALGUN CAMPO OBLIGATORIO",
                               "IGNORADO\tLINEA: 14\tFALTA ALGUN CAMPO OBLIGATORIO",
                               "IGNORADO\tNORTE\tLINEA: 15\tLA ZONA DE CLIENTE YA EXISTE",
                               "TERMINADO",
                           }));
    const std::string policy = "(SELECT POLITICA_PRECIOS_CLI_ID FROM POLITICAS_PRECIOS_CLIENTES WHERE NOMBRE = "
                               "'NUEVA CLIENTES')";
    // Rows come back in sheet order. Row 1 is found by name with an empty key, row 2 by name keeps
    // the B key "C0001" as read, and row 3 is found by its key CNORTE. Mayoreo maps to 190,
    // Distribuidor to 191, and the two article policies to 600 and 700.
    EXPECT_EQ(query("SELECT CLIENTE_ID, CLAVE_CLIENTE, PRECIO_EMPRESA_ID, POLITICA_DSCTO_ART_CLI_ID FROM "
                    "PRECIOS_CLI_CLI WHERE POLITICA_PRECIOS_CLI_ID = " + policy + " ORDER BY PRECIO_CLI_CLI_ID"),
              (Rows{{"502", "", "190", "600"}, {"507", "C0001", "191", "700"}, {"501", "CNORTE", "190", "700"}}));
    // Only the first NORTE row is stored; the repeat on the last row is logged as existing.
    EXPECT_EQ(query("SELECT ZONA_CLIENTE_ID, PRECIO_EMPRESA_ID FROM PRECIOS_CLI_ZONA WHERE POLITICA_PRECIOS_CLI_ID = " +
                    policy),
              (Rows{{"470", "190"}}));
    EXPECT_EQ(query("SELECT TIPO_CLIENTE_ID, PRECIO_EMPRESA_ID, POLITICA_DSCTO_ART_CLI_ID FROM PRECIOS_CLI_TIPO "
                    "WHERE POLITICA_PRECIOS_CLI_ID = " + policy),
              (Rows{{"466", "191", "700"}}));
    // A new policy takes the page's list and article policy, is not enabled and is permanent when
    // no validity is given.
    EXPECT_EQ(query("SELECT PRECIO_EMPRESA_ID, POLITICA_DSCTO_ART_CLI_ID, HABILITADA, ES_PERMANENTE FROM "
                    "POLITICAS_PRECIOS_CLIENTES WHERE NOMBRE = 'NUEVA CLIENTES'"),
              (Rows{{"42", "600", "N", "S"}}));
}

// On an update, existing detail rows keep their keys and are rewritten in place. The type row 611
// gets 191 and 700, and the client row 612 keeps its stored key "C0004" instead of the sheet's
// "OTRA-CLAVE" while its list and policy change. Only the header line and TERMINADO are logged.
TEST_F(ClientPolicyTest, AnUpdateKeepsNameAndKeysAndLogsOnlyItsHeader) {
    execute("INSERT INTO POLITICAS_DSCTOS_ART_CLI (POLITICA_DSCTO_ART_CLI_ID, NOMBRE, DESCUENTO) "
            "VALUES (700, 'OTRA POLITICA', 1)");
    const Rows rows{{"T", "", "MAYORISTA", "Distribuidor", "OTRA POLITICA"},
                    {"C", "OTRA-CLAVE", "FERRETERÍA EL TORNILLO FELIZ", "Mayoreo", "OTRA POLITICA"},
                    {"Z", "", "BAJÍO", "Mayoreo", "OTRA POLITICA"}};
    ClientPolicyOptions o = options(rows, "PRECIOS MAYORISTAS", true);
    o.validity = true;
    o.firstDay = {2026, 2, 1};
    o.lastDay = {2026, 2, 28};
    o.enabled = true;
    EXPECT_EQ(load(o), RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ACTUALIZANDO POLITICA\t", "TERMINADO"}));
    EXPECT_EQ(query("SELECT PRECIO_CLI_TIPO_ID, PRECIO_EMPRESA_ID, POLITICA_DSCTO_ART_CLI_ID FROM PRECIOS_CLI_TIPO "
                    "WHERE POLITICA_PRECIOS_CLI_ID = 610"),
              (Rows{{"611", "191", "700"}}));
    EXPECT_EQ(query("SELECT PRECIO_CLI_CLI_ID, CLAVE_CLIENTE, PRECIO_EMPRESA_ID, POLITICA_DSCTO_ART_CLI_ID FROM "
                    "PRECIOS_CLI_CLI WHERE POLITICA_PRECIOS_CLI_ID = 610"),
              (Rows{{"612", "C0004", "190", "700"}}));
    // The zone row appears exactly once, so the update does not duplicate it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PRECIOS_CLI_ZONA WHERE POLITICA_PRECIOS_CLI_ID = 610"), 1);
    // Key 610 and the name are kept; enabled and validity turn into HABILITADA S and ES_PERMANENTE
    // N, and the first day becomes FECHA_INI_VIGENCIA.
    EXPECT_EQ(query("SELECT POLITICA_PRECIOS_CLI_ID, NOMBRE, PRECIO_EMPRESA_ID, HABILITADA, ES_PERMANENTE, "
                    "FECHA_INI_VIGENCIA FROM POLITICAS_PRECIOS_CLIENTES WHERE NOMBRE = 'PRECIOS MAYORISTAS'"),
              (Rows{{"610", "PRECIOS MAYORISTAS", "42", "S", "N", "2026-02-01"}}));
}

TEST_F(ClientPolicyTest, AMissingPageChoiceFailsBeforeTheLogIsClearedAndWritesNothing) {
    for (int missing = 0; missing < 2; ++missing) {
        SCOPED_TRACE(missing);
        port.messages.clear();
        log.clear();
        log.add("linea anterior");
        ClientPolicyOptions o = options({{"Z", "", "NORTE", "Mayoreo", "DESCUENTO MAYORISTAS"}}, "SIN ELECCION");
        (missing == 0 ? o.priceList : o.articlePolicy).reset();
        EXPECT_EQ(load(o), RunResult::Failed);
        ASSERT_EQ(port.messages.size(), 1u);
        EXPECT_EQ(port.messages[0].icon, Icon::Error);
        // The log still holds its previous line, so this check runs before the log is cleared,
        // unlike the general value check in the article and maximum loads.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"linea anterior"}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM POLITICAS_PRECIOS_CLIENTES WHERE NOMBRE = 'SIN ELECCION'"), 0);
    }
}

// B is stored as read on a client found by name; longer than the column it is refused.
TEST_F(ClientPolicyTest, AKeyLongerThanItsColumnOnAClientFoundByNameFailsTheRun) {
    // The header count of 0 shows that the failure also rolls back the header the run had
    // inserted.
    const Rows rows{{"C", std::string(25, 'K'), "ABARROTES DOÑA LUPITA", "Mayoreo", "DESCUENTO MAYORISTAS"}};
    EXPECT_EQ(load(options(rows, "CLAVE LARGA")), RunResult::Failed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM POLITICAS_PRECIOS_CLIENTES WHERE NOMBRE = 'CLAVE LARGA'"), 0);
}

}  // namespace
}  // namespace velmora
