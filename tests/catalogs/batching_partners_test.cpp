// The partner and catalog loads (clients in both modes, suppliers, RFC LCO, kits,
// classifiers, their assignment, labels, SAT keys, article taxes) write with batching on
// exactly what they write row by row: the same logs and messages, the same rows in every
// table. The rows mix new records with stored ones, repeats within the run and rejects,
// and are many enough to fill several batches.
#include "catalogs/articles/article_taxes.h"
#include "catalogs/articles/classifier_assignment.h"
#include "catalogs/articles/classifiers.h"
#include "catalogs/articles/kits.h"
#include "catalogs/articles/labels.h"
#include "catalogs/articles/sat_keys.h"
#include "catalogs/partners/clients.h"
#include "catalogs/partners/rfc_lco.h"
#include "catalogs/partners/suppliers.h"
#include "tests/catalogs/batching_fixture.h"
#include "tests/catalogs/partner_fixture.h"
#include "tests/support/latency_proxy.h"

namespace velmora {
namespace {

using test::Cells;
using test::Rows;

// A short helper for building the many numbered keys and names below.
std::string n(int i) { return std::to_string(i); }

// Stored article keys of the demo company.
const char* const kStoredKeys[] = {"BEB-001", "BEB-002", "ABA-001", "ABA-002", "LIM-001", "FER-001", "DES-001"};

// 150 client rows, keyed "CB-i", except row 9, which uses "C0001". Column B is blank on every
// seventh row and repeats the row's own key on each eleventh that isn't also a seventh. For
// example, row 22 gets "CB-22" in both columns.
Rows clientRows() {
    Rows rows;
    for (int i = 0; i < 150; ++i) {
        // Rows 39, 79 and 119 reuse row 1's name "Cliente lote 1". Payment terms, types,
        // collectors and sellers cycle through a few names, so most rows find a record that an
        // earlier row of the same run created.
        Cells c{{"A", i == 9 ? "C0001" : "CB-" + n(i)},
                {"B", i % 7 == 0    ? ""
                      : i % 11 == 0 ? "CB-" + n(i)
                                    : "CBA-" + n(i)},
                {"C", i % 40 == 39 ? "Cliente lote 1" : "Cliente lote " + n(i)},
                {"H", i % 3 == 0 ? "CONTADO" : "Plazo lote " + n(i % 3)},
                {"I", i % 4 ? "Tipo lote " + n(i % 2) : ""},
                {"J", i % 5 ? "Zona lote" : ""},
                {"K", i % 6 ? "Cobrador lote " + n(i % 2) : ""},
                {"L", i % 5 ? "Vendedor lote " + n(i % 3) : ""},
                {"S", i % 2 ? "Calle " + n(i) : ""},
                {"T", "12"}};
        // Addresses come in three shapes. Every fourth row uses a city and state. Rows with i % 4
        // == 1 use one of nine cities with state and country. Rows 3, 11, 19 and so on give a city
        // with no state.
        if (i % 4 == 0) c.insert({{"Y", "Zapopan"}, {"Z", "Jalisco"}});
        if (i % 4 == 1) c.insert({{"Y", "Ciudad lote " + n(i % 9)}, {"Z", "Estado lote"}, {"AB", "País lote"}});
        if (i % 4 == 3 && i % 8 == 3) c.insert({{"Y", "Ciudad sin estado"}});
        rows.push_back(test::clientRow(c));
    }
    return rows;
}

// Rows for update mode. They change clients from `clientRows`, clash on keys, and add 30 clients
// that did not exist.
Rows clientUpdateRows() {
    Rows rows{test::clientRow({{"A", "CB-2"}, {"B", "CBX-2"}, {"C", "Cliente lote 2"}, {"S", "Otra calle"}}),
              test::clientRow({{"A", "CB-3"}, {"C", "Cliente lote 3"}, {"H", "Plazo nuevo"}}),
              test::clientRow({{"A", "CB-6"}, {"C", "Cliente lote 4"}}),  // another client's key
              test::clientRow({{"A", "CBA-2"}, {"C", "Cliente otro"}})};  // a key the first row replaced
    for (int i = 0; i < 30; ++i)
        rows.push_back(test::clientRow(
            {{"A", "CN-" + n(i)}, {"B", "CNA-" + n(i)}, {"C", "Cliente al actualizar " + n(i)}, {"S", "Calle"}}));
    // Repeats CN-1 from the loop above in the same run, with column G set.
    rows.push_back(test::clientRow({{"A", "CN-1"}, {"C", "Cliente al actualizar 1"}, {"G", "99"}}));
    return rows;
}

// 90 supplier rows. Rows 29, 59 and 89 reuse row 2's name. Column B is blank when i % 6 == 0.
// Column C is blank on multiples of 5, except row 10, which takes "PB-7", the key row 7 put in
// column B.
Rows supplierRows() {
    Rows rows;
    for (int i = 0; i < 90; ++i) {
        // The currency is Yen on rows 4, 13, 22 and so on, MXN on other odd rows, and the dollar
        // on the rest.
        Cells c{{"A", i % 30 == 29 ? "Proveedor lote 2" : "Proveedor lote " + n(i)},
                {"B", i % 6 ? "PB-" + n(i) : ""},
                {"C", i % 5     ? "PBA-" + n(i)
                      : i == 10 ? "PB-7"
                                : ""},
                {"I", i % 9 == 4 ? "Yen"
                      : i % 2    ? "MXN"
                                 : "Dólar estadounidense"},
                {"J", i % 3 ? "CONTADO" : "Plazo proveedor " + n(i % 2)},
                {"K", i % 4 ? "NACIONAL" : "Tipo proveedor lote"},
                {"Q", "Calle " + n(i)}};
        // Every third row carries a city among four, with state and country.
        if (i % 3 == 0) c.insert({{"W", "Ciudad proveedor " + n(i % 4)}, {"X", "Jalisco"}, {"Z", "México"}});
        rows.push_back(test::supplierRow(c));
    }
    return rows;
}

Rows rfcRows() {
    Rows rows;
    for (int i = 0; i < 70; ++i)
        rows.push_back({"LOT" + n(100000 + i) + "AB", "CONTRIBUYENTE LOTE " + n(i), "44100", "T"});
    rows.push_back({"CNO061015QK8", "COMERCIALIZADORA DEL NORTE SA", "64010", "A"});    // stored: refreshed
    rows.push_back({"LOT100003AB", "CONTRIBUYENTE LOTE TRES", "44200", "C"});           // added above, refreshed
    rows.push_back({"NUE010101AB", "DISTRIBUIDORA JALISCIENSE DE BEBIDAS", "1", "N"});  // a stored name
    rows.push_back({"NUE020202AB", "CONTRIBUYENTE LOTE TRES", "2", "N"});               // a name the run wrote
    rows.push_back({"NUE030303AB", "CONTRIBUYENTE LOTE 3", "3", "N"});                  // a name the run replaced
    return rows;
}

// Builds a kit row with `test::templateRow` from 31, the fixed cells in `base` and the per-row
// `changes`.
std::vector<std::string> kitRow(const std::string& key, const std::string& name, const Cells& changes) {
    Cells base{{"A", key}, {"C", name}, {"D", "PAQUETE"}, {"E", "N"},
               {"J", "A"}, {"N", "16"}, {"V", "ABA-001"}, {"W", "1"}};
    return test::templateRow(31, base, changes);
}

// 60 kits, "KB-0" to "KB-59". Column B is blank on every third row. Column O gives each row a
// different number.
Rows kitRows() {
    Rows rows;
    for (int i = 0; i < 60; ++i) {
        Cells c{{"B", i % 3 ? "KBA-" + n(i) : ""},
                {"G", "Línea lote"},
                {"I", i % 2 ? "50202306" : ""},
                {"O", n(100 + i)},
                {"X", kStoredKeys[i % 7]},
                {"Y", "2"},
                {"Z", i > 20 ? "KB-" + n(i % 20) : "BEB-002"},  // later kits hold earlier ones
                {"AA", i % 10 == 7 ? "x" : "1"}};
        // Rows 8, 17, 26 and so on add a component key that no article has.
        if (i % 9 == 8) c.insert({{"AB", "NO-EXISTE"}, {"AC", "1"}});
        rows.push_back(kitRow("KB-" + n(i), "Kit lote " + n(i), c));
        // After row 30 comes a kit whose V column names "KB-1", a kit this same run created.
        if (i == 30) rows.push_back(kitRow("KB-X", "Despensa básica familiar", {{"V", "KB-1"}, {"W", "3"}}));
    }
    return rows;
}

// The article of a stored or new key, under a name no article has.
std::vector<std::string> byKey(const std::string& key, std::vector<std::string> rest) {
    // The key goes first and the name second, ahead of the load-specific cells. The name matches
    // no article, so the load can only find the article through its key.
    rest.insert(rest.begin(), {key, "Artículo por clave " + key});
    return rest;
}

// When i is a multiple of 3, the key is a kit from `kitRows`; otherwise it is a stored key. For
// example, i = 3 gives "KB-3" and i = 4 gives "LIM-001".
std::string articleKey(int i) { return i % 3 ? kStoredKeys[i % 7] : "KB-" + n(i % 60); }

// 80 rows over four classifier names plus "Marca" on rows 9, 19 and so on. The values repeat from
// row 50, because "Valor" takes i % 50.
Rows classifierRows() {
    Rows rows;
    for (int i = 0; i < 80; ++i)
        rows.push_back({i % 10 == 9 ? "Marca" : "Clas lote " + n(i % 4), "CLL " + n(i % 4), "", "Valor " + n(i % 50)});
    return rows;
}

class PartnerBatchingTest : public test::BatchingTest {
protected:
    // Every load, in turn, into the company open in `dm`; the logs and messages they left.
    std::vector<std::string> loadEveryKind() {
        // The loads run in this order, so the later article loads can find the kits and
        // classifiers that earlier loads created.
        std::vector<std::string> outcome;
        // Appends each run's result, log and messages to `outcome`, and empties the log and
        // messages between loads.
        auto keep = [&](RunResult result) { test::BatchingTest::keep(outcome, result); };
        auto book = [&](const Rows& rows, const std::string& name) { return workbook(rows, name); };
        keep(partners::loadClients(dm, port, log, {book(clientRows(), "clientes.xlsx"), false},
                                   partners::ClientMode::Load));
        keep(partners::loadClients(dm, port, log, {book(clientUpdateRows(), "clientes2.xlsx"), false},
                                   partners::ClientMode::Update));
        keep(partners::loadSuppliers(dm, port, log, {book(supplierRows(), "proveedores.xlsx"), false}));
        keep(partners::loadRfcLco(dm, port, log, {book(rfcRows(), "lco.xlsx"), false}));
        articles::KitOptions kits;
        kits.path = book(kitRows(), "juegos.xlsx");
        keep(articles::loadKits(dm, port, log, kits));
        keep(articles::loadClassifiers(dm, port, log, {book(classifierRows(), "clasificadores.xlsx"), false}, {}));

        Rows assignments, labels, satKeys, taxes;
        // 90 rows per article load, each built by `byKey` on `articleKey(i)`. Labels cycle through
        // five names and SAT keys are all different.
        for (int i = 0; i < 90; ++i) {
            assignments.push_back(
                byKey(articleKey(i), {i % 2 ? "Marca" : "Clas lote " + n(i % 3), "Valor " + n(i % 7)}));
            labels.push_back(byKey(articleKey(i), {"Etiqueta " + n(i % 5)}));
            satKeys.push_back(byKey(articleKey(i), {"4311" + n(1000 + i)}));
            // The rows alternate between two taxes with blank units, so the same article can
            // appear with each of them across the run.
            taxes.push_back(byKey(articleKey(i), {i % 2 ? "IEPS 8%" : "IVA 0%", ""}));
        }
        keep(articles::loadClassifierAssignments(dm, port, log, {book(assignments, "asigna.xlsx"), false}, {}));
        keep(articles::loadLabels(dm, port, log, {book(labels, "etiquetas.xlsx"), false}, {}));
        keep(articles::loadSatKeys(dm, port, log, {book(satKeys, "sat.xlsx"), false}, {true}));
        articles::ArticleTaxOptions replace;
        replace.replace = true;
        // The tax load runs in replace mode, so each article's stored taxes are deleted before its
        // first row is added.
        keep(articles::loadArticleTaxes(dm, port, log, {book(taxes, "impuestos.xlsx"), false}, replace));
        return outcome;
    }
};

TEST_F(PartnerBatchingTest, BatchedPartnerAndCatalogLoadsWriteWhatRowByRowLoadsWrite) {
    // Runs `loadEveryKind` row by row and then, on an untouched copy of the company, in batches.
    // It compares the outcomes and each listed table.
    expectBatchesWriteAsRowByRow([&] { return loadEveryKind(); },
                                 {
                                     "SELECT * FROM CLIENTES ORDER BY CLIENTE_ID",
                                     "SELECT * FROM DIRS_CLIENTES ORDER BY DIR_CLI_ID",
                                     "SELECT * FROM CLAVES_CLIENTES ORDER BY CLAVE_CLIENTE_ID",
                                     "SELECT * FROM CONDICIONES_PAGO ORDER BY COND_PAGO_ID",
                                     "SELECT * FROM TIPOS_CLIENTES ORDER BY TIPO_CLIENTE_ID",
                                     "SELECT * FROM ZONAS_CLIENTES ORDER BY ZONA_CLIENTE_ID",
                                     "SELECT * FROM VENDEDORES ORDER BY VENDEDOR_ID",
                                     "SELECT * FROM COBRADORES ORDER BY COBRADOR_ID",
                                     "SELECT * FROM POLITICAS_COMISIONES_VENDEDORES ORDER BY POLITICA_COMIS_VEN_ID",
                                     "SELECT * FROM POLITICAS_COMISIONES_COBRADORES ORDER BY POLITICA_COMIS_COB_ID",
                                     "SELECT * FROM PAISES ORDER BY PAIS_ID",
                                     "SELECT * FROM ESTADOS ORDER BY ESTADO_ID",
                                     "SELECT * FROM CIUDADES ORDER BY CIUDAD_ID",
                                     "SELECT * FROM PROVEEDORES ORDER BY PROVEEDOR_ID",
                                     "SELECT * FROM CLAVES_PROVEEDORES ORDER BY CLAVE_PROV_ID",
                                     "SELECT * FROM CONDICIONES_PAGO_CP ORDER BY COND_PAGO_ID",
                                     "SELECT * FROM TIPOS_PROV ORDER BY TIPO_PROV_ID",
                                     "SELECT * FROM RFCS_LCO ORDER BY RFC_LCO_ID",
                                     "SELECT * FROM ARTICULOS ORDER BY ARTICULO_ID",
                                     "SELECT * FROM CLAVES_ARTICULOS ORDER BY CLAVE_ARTICULO_ID",
                                     "SELECT * FROM JUEGOS_DET ORDER BY JUEGO_DET_ID",
                                     "SELECT * FROM PRECIOS_ARTICULOS ORDER BY PRECIO_ARTICULO_ID",
                                     "SELECT * FROM IMPUESTOS_ARTICULOS ORDER BY IMPUESTO_ART_ID",
                                     "SELECT * FROM DATOS_ADICIONALES ORDER BY DATOS_ADICIONALES_ID",
                                     "SELECT * FROM LINEAS_ARTICULOS ORDER BY LINEA_ARTICULO_ID",
                                     "SELECT * FROM CLASIFICADORES_CAT ORDER BY CLASIFICADOR_ID",
                                     "SELECT * FROM CLASIFICADORES_CAT_VALORES ORDER BY VALOR_CLASIF_ID",
                                     "SELECT * FROM ELEMENTOS_CAT_CLASIF ORDER BY ELEMENTO_ID, VALOR_CLASIF_ID",
                                 });
    // The loads did their work.
    EXPECT_GT(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE STARTING WITH 'Cliente lote'"), 100);
    // Kits from this run appear as components of later kits, because column Z of rows above 20
    // names earlier kits.
    EXPECT_GT(count("SELECT COUNT(*) FROM JUEGOS_DET J JOIN ARTICULOS A ON A.ARTICULO_ID = J.COMPONENTE_ID "
                    "WHERE A.NOMBRE STARTING WITH 'Kit lote'"),
              10);
}

// Through the private server, each of these loads asks few questions per row, counted by
// the latency proxy (skipped when ./test.sh started no server).
TEST_F(PartnerBatchingTest, PartnerAndCatalogRowsTakeFewRoundTripsThroughAServer) {
    // Reconnects through the proxy so its round-trip count covers every query the loads send.
    const std::unique_ptr<test::LatencyProxy> through = reopenThroughProxy();
    if (!through) GTEST_SKIP() << "no Firebird server was started for this run (VELMORA_TEST_FB_SERVER)";
    test::LatencyProxy& proxy = *through;

    struct Case {
        const char* load;
        std::function<RunResult(const std::string&)> run;
        std::function<std::vector<std::string>(int)> row;
    };
    // The four loads run in this order. The labels case keys its rows on the "KR-" kits that the
    // kit case creates just before it.
    const Case cases[] = {
        {"clientes",
         [&](const std::string& b) {
             return partners::loadClients(dm, port, log, {b, false}, partners::ClientMode::Load);
         },
         [](int i) {
             return test::clientRow({{"A", "CR-" + n(i)},
                                     {"B", "CRA-" + n(i)},
                                     {"C", "Cliente de red " + n(i)},
                                     {"H", "Plazo " + n(i % 5)},
                                     {"L", "Vendedor " + n(i % 5)},
                                     {"S", "Calle"},
                                     {"Y", "Ciudad " + n(i % 10)},
                                     {"Z", "Jalisco"},
                                     {"AB", "México"}});
         }},
        {"proveedores",
         [&](const std::string& b) {
             return partners::loadSuppliers(dm, port, log, {b, false});
         },
         [](int i) {
             return test::supplierRow({{"A", "Proveedor de red " + n(i)},
                                       {"B", "PR-" + n(i)},
                                       {"C", "PRA-" + n(i)},
                                       {"W", "Ciudad " + n(i % 10)},
                                       {"X", "Jalisco"},
                                       {"Z", "México"}});
         }},
        {"juegos",
         [&](const std::string& b) {
             articles::KitOptions options;
             options.path = b;
             return articles::loadKits(dm, port, log, options);
         },
         [](int i) {
             return kitRow("KR-" + n(i), "Kit de red " + n(i), {{"X", "BEB-001"}, {"Y", "2"}});
         }},
        {"etiquetas",
         [&](const std::string& b) {
             return articles::loadLabels(dm, port, log, {b, false}, {});
         },
         [](int i) { return byKey("KR-" + n(i), {"Etiqueta " + n(i % 5)}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        Rows rows;
        // 600 rows per load, enough to fill several batches.
        for (int i = 0; i < 600; ++i) rows.push_back(c.row(i));
        const std::string book = workbook(rows, std::string(c.load) + ".xlsx");
        // Takes a reading before the run so that only this load's round trips are counted.
        const std::uint64_t before = proxy.roundTrips();
        ASSERT_EQ(c.run(book), RunResult::Completed);
        const double perRow = double(proxy.roundTrips() - before) / rows.size();
        // With 600 rows, fewer than 300 round trips pass this check.
        EXPECT_LT(perRow, 0.5);
        // Makes sure the load's queries actually went through the proxy.
        EXPECT_GT(proxy.roundTrips(), before);
    }
    // Closes the connection while the proxy it runs through still exists; the proxy is destroyed
    // when `through` leaves scope.
    dm.disconnectCompany();
}

}  // namespace
}  // namespace velmora
