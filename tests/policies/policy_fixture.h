// Policy load tests run on a copy of the demo company: its price lists, groups, lines,
// articles with keys, clients with keys, types and zones, and one policy of each kind
// with detail rows.
#pragma once

#include "policies/article_policy.h"
#include "policies/client_policy.h"
#include "policies/maximum.h"
#include "policies/promotion.h"
#include "policies/volume.h"
#include "tests/catalogs/demo_company_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

// One of the five loads, as the shared tests drive it.
struct PolicyKind {
    std::string label;
    std::string existing;       // a demo policy of this kind
    std::string headerTable;
    std::string keyColumn;
    std::vector<std::string> detailTables;
    std::string insertedLine;   // the header line of a new policy
    std::string updatedLine;    // the header line of an updated one
    Rows validRows;             // two rows that load: an article, then another type
    std::string secondRowTable; // where the second row goes
    // Runs the load with the shared request and the page's other controls set to load.
    std::function<RunResult(Tdm&, UserPort&, LoadLog&, const policies::PolicyRequest&)> run;
};

inline std::vector<PolicyKind> policyKinds() {
    using namespace policies;
    return {
        {"promocion", "PROMOCIÓN DE VERANO", "POLITICAS_DSCTOS_PROMOCION", "POLITICA_DSCTO_PROMO_ID",
         {"DSCTOS_PROMO_ARTS", "DSCTOS_PROMO_GRUPOS", "DSCTOS_PROMO_LINEAS"}, "INSERTA ENCABEZADO\t",
         "ACTUALIZANDO ENCABEZADO\t",
         {{"A", "", "Refresco de cola 2 L", "", "15"}, {"L", "", "REFRESCOS", "Mayoreo", "20"}}, "DSCTOS_PROMO_LINEAS",
         [](Tdm& dm, UserPort& port, LoadLog& log, const PolicyRequest& r) {
             PromotionOptions o;
             o.policy = r;
             o.allLists = true;
             o.generalDiscount = "5";
             return loadPromotionPolicy(dm, port, log, o);
         }},
        {"volumen", "VOLUMEN BEBIDAS", "POLITICAS_DSCTOS_VOLUMEN", "POLITICA_DSCTO_VOLUMEN_ID",
         {"DSCTOS_VOL_ARTS", "DSCTOS_VOL_GRUPOS", "DSCTOS_VOL_LINEAS", "DSCTOS_VOL_GLOBALES"}, "INSERTA\t",
         "ACTUALIZANDO\t", {{"A", "", "Refresco de cola 2 L", "", "15", "10"}, {"D", "", "x", "", "5", "100"}},
         "DSCTOS_VOL_GLOBALES",
         [](Tdm& dm, UserPort& port, LoadLog& log, const PolicyRequest& r) {
             VolumeOptions o;
             o.policy = r;
             return loadVolumePolicy(dm, port, log, o);
         }},
        {"cliente", "PRECIOS MAYORISTAS", "POLITICAS_PRECIOS_CLIENTES", "POLITICA_PRECIOS_CLI_ID",
         {"PRECIOS_CLI_CLI", "PRECIOS_CLI_TIPO", "PRECIOS_CLI_ZONA"}, "INSERTA POLITICA\t", "ACTUALIZANDO POLITICA\t",
         {{"C", "", "ABARROTES DOÑA LUPITA", "Mayoreo", "DESCUENTO MAYORISTAS"},
          {"Z", "", "NORTE", "Distribuidor", "DESCUENTO MAYORISTAS"}},
         "PRECIOS_CLI_ZONA",
         [](Tdm& dm, UserPort& port, LoadLog& log, const PolicyRequest& r) {
             ClientPolicyOptions o;
             o.policy = r;
             o.priceList = 190;
             o.articlePolicy = 600;
             return loadClientPolicy(dm, port, log, o);
         }},
        {"articulos", "DESCUENTO MAYORISTAS", "POLITICAS_DSCTOS_ART_CLI", "POLITICA_DSCTO_ART_CLI_ID",
         {"DSCTOS_ARTCLI_ARTS", "DSCTOS_ARTCLI_GRUPOS", "DSCTOS_ARTCLI_LINEAS"},
         "NUEVA\t\tLINEA: \tSE CREO NUEVA POLITICA", "ACTUALIZA\t\tLINEA: \tSE ACTUALIZA POLITICA",
         {{"A", "", "Refresco de cola 2 L", "15"}, {"G", "", "BEBIDAS", "20"}}, "DSCTOS_ARTCLI_GRUPOS",
         [](Tdm& dm, UserPort& port, LoadLog& log, const PolicyRequest& r) {
             ArticlePolicyOptions o;
             o.policy = r;
             o.generalDiscount = "3";
             return loadArticlePolicy(dm, port, log, o);
         }},
        {"maximo", "TOPE GENERAL", "POLITICAS_DSCTOS_MAXIMOS", "POLITICA_DSCTO_MAXIMO_ID",
         {"DSCTOS_MAX_ARTS", "DSCTOS_MAX_GRUPOS", "DSCTOS_MAX_LINEAS"},
         "NUEVA\t\tLINEA: \tSE CREO NUEVA POLITICA", "ACTUALIZA\t\tLINEA: \tSE ACTUALIZA POLITICA",
         {{"A", "", "Refresco de cola 2 L", "15"}, {"G", "", "BEBIDAS", "20"}}, "DSCTOS_MAX_GRUPOS",
         [](Tdm& dm, UserPort& port, LoadLog& log, const PolicyRequest& r) {
             MaximumOptions o;
             o.policy = r;
             o.generalMaximum = "30";
             return loadMaximumPolicy(dm, port, log, o);
         }},
    };
}

class PolicyTest : public DemoCompanyTest {
protected:
    // The detail rows of the named policy in one table, their policy key left out.
    std::int64_t details(const std::string& table, const std::string& headerTable, const std::string& keyColumn,
                         const std::string& name) {
        return count("SELECT COUNT(*) FROM " + table + " WHERE " + keyColumn + " IN (SELECT " + keyColumn + " FROM " +
                     headerTable + " WHERE NOMBRE = '" + name + "')");
    }
    std::int64_t details(const PolicyKind& kind, const std::string& name) {
        std::int64_t n = 0;
        for (const std::string& table : kind.detailTables) n += details(table, kind.headerTable, kind.keyColumn, name);
        return n;
    }
    std::int64_t policies(const PolicyKind& kind, const std::string& name) {
        return count("SELECT COUNT(*) FROM " + kind.headerTable + " WHERE NOMBRE = '" + name + "'");
    }
    // Every row of every table of a kind, to show that nothing changed.
    Rows snapshot(const PolicyKind& kind) {
        Rows all = query("SELECT * FROM " + kind.headerTable + " ORDER BY 1");
        for (const std::string& table : kind.detailTables) {
            Rows rows = query("SELECT * FROM " + table + " ORDER BY 1");
            all.insert(all.end(), rows.begin(), rows.end());
        }
        return all;
    }
    // A trigger that refuses every insert into the table with the exception E_RECHAZO
    // ("Registro rechazado"), created once per test.
    void refuseInserts(const std::string& table) {
        execute("CREATE TRIGGER T_" + table + " FOR " + table + " BEFORE INSERT AS BEGIN EXCEPTION E_RECHAZO; END");
    }
    policies::PolicyRequest request(const Rows& rows, const std::string& name, bool update = false,
                                    bool purge = false) {
        return {workbook(rows), name, update, purge};
    }
};


inline Shown warning(const std::string& text) { return {text, "Quorva", Icon::Warning}; }

}  // namespace velmora::test
