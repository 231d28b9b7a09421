// The eight checks of the purchase and sales windows, one table for both: each failing
// alone, the first failing one winning, and nothing started; the extra discount for each
// kind. Also the combined row discount both windows store.
#include "tests/documents/commercial_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using documents::CommercialWindow;
using documents::DiscountKind;
using documents::PurchaseWindow;
using documents::SalesWindow;
using test::Shown;

// Gives each window its party and last-check messages, its document table, a setup that passes
// every check, and a change that fails only the last check.
template <typename Window>
struct Traits;

template <>
struct Traits<PurchaseWindow> {
    static constexpr const char* kParty = "Seleccione un proveedor.";
    static constexpr const char* kLast = "Escriba un folio de Remisión/Factura.";
    static constexpr const char* kTable = "DOCTOS_CM";
    // The Order type leaves the last purchase check passing; breakLast switches to Receipt and
    // empties the remission/invoice folio so that check fails.
    static void valid(PurchaseWindow& w) {
        w.dbParty = 572;
        w.dbAlmacenes = 19;
        w.dbMoneda = 1;
        w.cboTipoChange(PurchaseWindow::Order);
    }
    static void breakLast(PurchaseWindow& w) {
        w.cboTipoChange(PurchaseWindow::Receipt);
        w.edFolioRemFac.clear();
    }
};

template <>
struct Traits<SalesWindow> {
    static constexpr const char* kParty = "Seleccione un cliente.";
    static constexpr const char* kLast = "Escriba un folio de orden de compra";
    static constexpr const char* kTable = "DOCTOS_VE";
    static void valid(SalesWindow& w) {
        w.dbParty = 502;
        w.dbAlmacenes = 19;
        w.dbMoneda = 1;
        w.cboTipoChange(SalesWindow::Order);
        w.edFolioOC = "OC-1";
    }
    // For sales, the last check is the purchase order folio: it is filled in valid() and emptied
    // here.
    static void breakLast(SalesWindow& w) { w.edFolioOC.clear(); }
};

template <typename Window>
class ChecksTest : public test::CommercialTest<Window> {};

using Windows = ::testing::Types<PurchaseWindow, SalesWindow>;
TYPED_TEST_SUITE(ChecksTest, Windows);

TYPED_TEST(ChecksTest, EachCheckAloneAndTheFirstFailingOneWins) {
    using T = Traits<TypeParam>;
    using Change = std::function<void(TypeParam&)>;
    struct Case {
        const char* name;
        Change change;
        std::string message;  // empty: the run starts
    };
    // Single cases follow the check order: folio, type, party, warehouse, currency, extra
    // discount, last. Combined cases expect the earliest failing message, so "folio and party"
    // reports the folio. An empty discount counts as non-numeric, not as zero.
    const Case cases[] = {
        {"no folio", [](TypeParam& w) { w.edFolio.clear(); }, "Escriba un folio para el documento."},
        {"no type", [](TypeParam& w) { w.cboTipo = -1; }, "Seleccione tipo de documento."},
        {"no party", [](TypeParam& w) { w.dbParty = 0; }, T::kParty},
        {"no warehouse", [](TypeParam& w) { w.dbAlmacenes = 0; }, "Seleccione un almacén."},
        {"no currency", [](TypeParam& w) { w.dbMoneda = 0; }, "Seleccione una moneda."},
        {"abc", [](TypeParam& w) { w.edDscto = "abc"; }, "El descuento extra debe ser numérico."},
        {"empty", [](TypeParam& w) { w.edDscto.clear(); }, "El descuento extra debe ser numérico."},
        {"abc as amount",
         [](TypeParam& w) {
             w.edDscto = "abc";
             w.cobTipoDscto = DiscountKind::Amount;
         },
         "El descuento extra debe ser numérico."},
        {"-1 %", [](TypeParam& w) { w.edDscto = "-1"; }, "El descuento extra es inválido."},
        {"100 %", [](TypeParam& w) { w.edDscto = "100"; }, "El descuento extra es inválido."},
        {"last", [](TypeParam& w) { T::breakLast(w); }, T::kLast},
        {"folio and party",
         [](TypeParam& w) {
             w.edFolio.clear();
             w.dbParty = 0;
             w.dbMoneda = 0;
         },
         "Escriba un folio para el documento."},
        {"currency and discount",
         [](TypeParam& w) {
             w.dbMoneda = 0;
             w.edDscto = "x";
             T::breakLast(w);
         },
         "Seleccione una moneda."},
        {"discount and last",
         [](TypeParam& w) {
             w.edDscto = "120";
             T::breakLast(w);
         },
         "El descuento extra es inválido."},
        {"99 %", [](TypeParam& w) { w.edDscto = "99"; }, ""},
        {"100 as amount",
         [](TypeParam& w) {
             w.edDscto = "100";
             w.cobTipoDscto = DiscountKind::Amount;
         },
         ""},
        {"-1 as amount",
         [](TypeParam& w) {
             w.edDscto = "-1";
             w.cobTipoDscto = DiscountKind::Amount;
         },
         ""},
    };
    // Counting the demo's documents first lets documents count only those the cases created.
    const std::string documentsSql = std::string("SELECT COUNT(*) FROM ") + T::kTable;
    const auto demo = this->count(documentsSql);
    int started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam& w = this->window;
        T::valid(w);
        // Each passing case needs an unused folio; started + 1 gives k1, k2 and k3 for the three
        // passing cases, and a failing case leaves its folio for the next one.
        w.edFolio = "k" + std::to_string(started + 1);
        w.edDscto = "0";
        w.cobTipoDscto = DiscountKind::Percentage;
        c.change(w);
        this->port.messages.clear();
        this->port.progressShown = false;
        // With the log file removed, a failing case that wrote one would be caught below.
        std::filesystem::remove(this->logFile());
        const auto result = this->import({{"", "Cloro 950 ml", "1", "10"}});
        const auto documents = this->count(documentsSql) - demo;
        if (c.message.empty()) {
            EXPECT_EQ(result, documents::ImportResult::Completed);
            EXPECT_EQ(documents, ++started);
            continue;
        }
        EXPECT_EQ(result, documents::ImportResult::Stopped);
        // A failed check shows exactly one warning, creates no document, shows no progress and
        // leaves no log file.
        EXPECT_EQ(this->port.messages, (std::vector<Shown>{{c.message, "Quorva", Icon::Warning}}));
        EXPECT_EQ(documents, started);
        EXPECT_FALSE(this->port.progressShown);
        EXPECT_FALSE(std::filesystem::exists(this->logFile()));
    }
    // The amount kind stores the amount, the percentage kind the percentage.
    EXPECT_EQ(this->query(std::string("SELECT TIPO_DSCTO, CAST(DSCTO_PCTJE AS INTEGER), CAST(DSCTO_IMPORTE AS INTEGER) "
                                      "FROM ") +
                          T::kTable + " WHERE FOLIO STARTING WITH 'K' ORDER BY FOLIO"),
              (test::Rows{{"P", "99", "0"}, {"I", "0", "100"}, {"I", "0", "-1"}}));
}

TEST(CombinedDiscount, AppliesTheThreeOneAfterAnother) {
    struct Case {
        double first, second, third, combined;
    } cases[] = {{0, 0, 0, 0}, {10, 0, 0, 10}, {10, 10, 0, 19}, {10, 10, 10, 27.1}, {100, 5, 0, 100}, {50, 50, 50, 87.5}};
    for (const Case& c : cases)
        EXPECT_NEAR(documents::combinedDiscount(c.first, c.second, c.third), c.combined, 1e-9)
            << c.first << " " << c.second << " " << c.third;
}

}  // namespace
}  // namespace velmora
