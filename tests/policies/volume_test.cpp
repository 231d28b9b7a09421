// The volume load: tiers by minimum units, the price list always a number, the general
// tier without a target, and the update stamp.
#include "tests/policies/policy_fixture.h"

namespace velmora {
namespace {

using policies::VolumeOptions;
using test::Rows;

// Runs loadVolumePolicy with options that hold only the request, so every header field keeps its
// default. It also reads back the tiers of one detail table.
class VolumeTest : public test::PolicyTest {
protected:
    RunResult load(const Rows& rows, const std::string& name, bool update = false) {
        VolumeOptions o;
        o.policy = request(rows, name, update);
        return policies::loadVolumePolicy(dm, port, log, o);
    }
    // Tiers are listed by units ascending (ORDER BY 1), not in sheet order. The table name and the
    // policy name are placed into the SQL text.
    Rows tiers(const std::string& table, const std::string& policy) {
        return query("SELECT T.UNIDADES, T.PRECIO_EMPRESA_ID, T.DESCUENTO FROM " + table +
                     " T JOIN POLITICAS_DSCTOS_VOLUMEN P ON P.POLITICA_DSCTO_VOLUMEN_ID = T.POLITICA_DSCTO_VOLUMEN_ID "
                     "WHERE P.NOMBRE = '" + policy + "' ORDER BY 1");
    }
};

// Columns are type, key, name, price list, discount and minimum units. A tier is one target plus
// one unit count, so the same article with 50 units is a new tier, while 10 units again is
// refused.
TEST_F(VolumeTest, TiersAreCheckedAndIdentifiedByTheirUnits) {
    const Rows rows{
        {"A", "", "Refresco de cola 2 L", "", "5", "10"},
        {"A", "", "Refresco de cola 2 L", "Mayoreo", "8", "50"},
        {"A", "", "Refresco de cola 2 L", "", "9", "10"},       // the tier of 10 again
        {"A", "", "Refresco de cola 2 L", "", "5", "0"},
        {"A", "", "Refresco de cola 2 L", "", "5", "-5"},
        {"A", "", "Refresco de cola 2 L", "", "5", "1e20"},      // more than UNIDADES holds
        {"A", "", "Refresco de cola 2 L", "", "5", "diez"},
        {"A", "", "Refresco de cola 2 L", "", "cinco", "10"},
        {"A", "", "Refresco de cola 2 L", "", "100", "10"},
        {"L", "", "REFRESCOS", "No existe", "3", "2.5"},       // fractional units; unknown list: 0
        {"l", "", "REFRESCOS", "", "4", "2.5"},                // finds 2.5
        {"D", "", "", "", "5", "100"},                         // C is required even for the general tier
        {"D", "", "cualquier texto", "Distribuidor", "5", "100"},
        {"d", "", "otro", "", "6", "100"},
        {"G", "", "SIN GRUPO", "", "5", "1"},
        {"A", "", "Sin nombre", "Otra lista", "5", "1"},       // the alert comes before the target
        {"Z", "", "BEBIDAS", "", "5", "1"},
    };
    EXPECT_EQ(load(rows, "NIVELES"), RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "INSERTA\t",
                               "IGNORADO\tRefresco de cola 2 L\tLINEA: 3\tEL ARTICULO YA EXISTE",
                               "IGNORADO\tLINEA: 4\tUNIDAD MINIMA INVALIDA",
                               "IGNORADO\tLINEA: 5\tUNIDAD MINIMA INVALIDA",
                               "IGNORADO\tLINEA: 6\tUNIDAD MINIMA INVALIDA",
                               "IGNORADO\tLINEA: 7\tEL VALOR UNIDAD NO ES NUMERICO",
                               "IGNORADO\tLINEA: 8\tEL VALOR DESCUENTO NO ES NUMERICO",
                               "IGNORADO\tLINEA: 9\tDESCUENTO INVALIDO",
                               "ALERTA\tLINEA: 10\tLISTA PRECIOS NO EXISTE SE ASIGNA PRECIOS DE SISTEMA",
                               "IGNORADO\tREFRESCOS\tLINEA: 11\tLA LINEA YA EXISTE",
                               "IGNORADO\tLINEA: 12\tFALTA ALGUN CAMPO OBLIGATORIO",
                               "IGNORADO\totro\tLINEA: 14\tEL DSCTO GENERAL YA EXISTE",
                               "IGNORADO\tSIN GRUPO\tLINEA: 15\tEL GRUPO DE LINEA NO EXISTE",
                               "ALERTA\tLINEA: 16\tLISTA PRECIOS NO EXISTE SE ASIGNA PRECIOS DE SISTEMA",
                               "IGNORADO\tSin nombre\tLINEA: 16\tEL ARTICULO NO EXISTE",
                               "IGNORADO\tLINEA: 17\tTIPO INVALIDO",
                               "TERMINADO",
                           }));
    // An unknown or empty list stores 0 here, not an empty value as in promotions. Mayoreo stores
    // 190.
    EXPECT_EQ(tiers("DSCTOS_VOL_ARTS", "NIVELES"), (Rows{{"10.000000", "0", "5.000000"}, {"50.000000", "190", "8.000000"}}));
    EXPECT_EQ(tiers("DSCTOS_VOL_LINEAS", "NIVELES"), (Rows{{"2.500000", "0", "3.000000"}}));
    EXPECT_EQ(tiers("DSCTOS_VOL_GLOBALES", "NIVELES"), (Rows{{"100.000000", "191", "5.000000"}}));
    // A new header has no modification stamp.
    EXPECT_EQ(value("SELECT FECHA_HORA_ULT_MODIF FROM POLITICAS_DSCTOS_VOLUMEN WHERE NOMBRE = 'NIVELES'"), "");
}

// An update: BEBIDAS at 24 units, the article at 48 and the general tier at 500 already exist.
// BEBIDAS at 12 does not.
TEST_F(VolumeTest, AnUpdateLogsEveryPreviousDiscountWithTabsAndStampsTheHeader) {
    const Rows rows{{"G", "", "BEBIDAS", "", "3", "24"},
                    {"A", "", "Refresco de cola 2 L", "Mayoreo", "6", "48"},
                    {"D", "", "general", "", "1.5", "500"},
                    {"G", "", "BEBIDAS", "", "7", "12"}};
    VolumeOptions o;
    o.policy = request(rows, "VOLUMEN BEBIDAS", true);
    o.validity = true;
    o.firstDay = {2026, 5, 1};
    o.lastDay = {2026, 5, 31};
    o.enabled = true;
    o.exclusive = true;
    EXPECT_EQ(policies::loadVolumePolicy(dm, port, log, o), RunResult::Completed);
    // Each updated tier logs its previous discount tab-separated. The new 12-unit tier logs
    // nothing.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "ACTUALIZANDO\t",
                               "ACTUALIZANDO\tBEBIDAS\tLINEA: 1\tDESCUENTO PREVIO\t2",
                               "ACTUALIZANDO\tRefresco de cola 2 L\tLINEA: 2\tDESCUENTO PREVIO\t5",
                               "ACTUALIZANDO\tgeneral\tLINEA: 3\tDESCUENTO PREVIO\t1",
                               "TERMINADO",
                           }));
    // The 96-unit tier is not in the sheet and stays as it was.
    EXPECT_EQ(tiers("DSCTOS_VOL_GRUPOS", "VOLUMEN BEBIDAS"), (Rows{{"12.000000", "0", "7.000000"},
                                                                   {"24.000000", "0", "3.000000"},
                                                                   {"96.000000", "0", "4.000000"}}));
    EXPECT_EQ(tiers("DSCTOS_VOL_ARTS", "VOLUMEN BEBIDAS"), (Rows{{"48.000000", "190", "6.000000"}}));
    // The general tier takes 1.5, and its list is 0 because its row names no list.
    EXPECT_EQ(tiers("DSCTOS_VOL_GLOBALES", "VOLUMEN BEBIDAS"), (Rows{{"500.000000", "0", "1.500000"}}));
    // The exclusive, enabled and validity dates come from the options. ES_PERMANENTE is N because
    // validity is on, and the update sets the modification stamp.
    EXPECT_EQ(query("SELECT ES_DSCTO_EXCLUSIVO, HABILITADA, ES_PERMANENTE, FECHA_INI_VIGENCIA, FECHA_FIN_VIGENCIA, "
                    "FECHA_HORA_ULT_MODIF IS NOT NULL FROM POLITICAS_DSCTOS_VOLUMEN WHERE NOMBRE = 'VOLUMEN BEBIDAS'"),
              (Rows{{"S", "S", "N", "2026-05-01", "2026-05-31", "True"}}));
}

}  // namespace
}  // namespace velmora
