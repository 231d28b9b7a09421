// The window "Documento de ventas" (TfrmDoctosVentas): one sales quotation or order from
// a workbook, its lines and their kit components, totalled and applied by the ERP.
//
// The steps of a sales document are written once here for every window that makes one:
// `SalesStatements` stores a header, stores a line and then adds a kit's components,
// asks the ERP's discount policies for a price, and runs the totals and the application.
//
//     SalesStatements sales(dm.fdConexion);
//     sales.insertHeader(tr, header);
//     const PolicyPrice policy = sales.policyPrice(tr, {client, article, date, currentTime(), units, branch});
//     sales.storeLine(tr, line);          // ALTA_COMPONENTES_VE runs once a kit line is stored
//     tr.restart();                       // header and lines together
//     sales.totals(tr, header.id);
//
// Over a network the lines go in groups (LineGroup): the policies' questions of many lines
// in one block (sales.policies(), SalesStatements::question and priceOf), the lines queued.
#pragma once

#include "documents/commercial.h"
#include "documents/line_groups.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::documents {

// A DOCTOS_VE header; the fixed columns are the statement's own.
struct SalesHeader {
    std::int64_t id = 0;
    const char* type = "P";  // TIPO_DOCTO: "C" quotation, "P" order
    std::optional<db::Date> validity;       // FECHA_VIGENCIA_ENTREGA
    std::optional<db::Date> orderDate;      // FECHA_ORDEN_COMPRA
    std::optional<std::string> orderFolio;  // ORDEN_COMPRA
    std::optional<std::int64_t> branch;
    std::string folio;  // justified
    db::Date date;
    db::Time time;
    std::optional<std::string> clientKey;
    std::int64_t clientId = 0;
    std::int64_t addressId = 0;  // DIR_CLI_ID and DIR_CONSIG_ID
    std::int64_t warehouseId = 0;
    std::int64_t currencyId = 0;
    double exchangeRate = 1;
    ExtraDiscount discount;
    std::optional<std::int64_t> terms;
    std::optional<std::int64_t> salesperson;
    std::optional<std::int64_t> shippingMethod;
};

// A DOCTOS_VE_DET line; DSCTO_ART and PRECIO_TOTAL_NETO follow from units, price and discount.
struct SalesLine {
    std::int64_t id = 0;  // from ID_DOCTOS
    std::int64_t documentId = 0;
    std::optional<std::string> key;  // CLAVE_ARTICULO
    std::int64_t articleId = 0;
    double units = 0;
    double price = 0;
    double discount = 0;           // PCTJE_DSCTO, percent
    double clientDiscount = 0;     // PCTJE_DSCTO_CLI
    double volumeDiscount = 0;     // PCTJE_DSCTO_VOL
    double promotionDiscount = 0;  // PCTJE_DSCTO_PROMO
    int position = 0;
    bool kit = false;  // ROL "J", and its components follow
    std::optional<std::string> notes;
};

// What GET_DSCTO_ART is asked.
struct PolicyQuestion {
    std::int64_t clientId = 0;
    std::int64_t articleId = 0;
    db::Date date;
    db::Time time;
    double units = 0;
    std::optional<std::int64_t> branch;
};

// What it answers.
struct PolicyPrice {
    double price = 0;
    double discount = 0;
    double clientDiscount = 0;
    double volumeDiscount = 0;
    double promotionDiscount = 0;
};

// The client's main address and its shipping method.
struct MainAddress {
    std::int64_t id = 0;  // 0 when the client has none
    std::optional<std::int64_t> shippingMethod;
};

// DSCTO_ART: units × price × discount / 100.
double lineDiscountAmount(const SalesLine& line);

// The statements of a sales document, prepared once per run.
class SalesStatements {
public:
    explicit SalesStatements(db::Attachment& connection);

    // `wait`: the insert may wait in a batch with the document's lines.
    void insertHeader(db::Transaction& transaction, const SalesHeader& header, bool wait = false);
    // Stores the line (its insert may wait in a batch); for a kit, ALTA_COMPONENTES_VE then
    // adds its components, which it can only do once the line is in the database.
    void storeLine(db::Transaction& transaction, const SalesLine& line);
    PolicyPrice policyPrice(db::Transaction& transaction, const PolicyQuestion& question) {
        return priceOf(policy_.one(transaction, SalesStatements::question(question)));
    }
    // GET_DSCTO_ART, to be asked about many lines at once.
    ProcedureAnswers& policies() { return policy_; }
    static Question question(const PolicyQuestion& question);
    static PolicyPrice priceOf(const Answers& answers);
    MainAddress mainAddress(db::Transaction& transaction, std::int64_t clientId);
    // CALC_TOTALES_DOCTO_VE with V_SOLO_LECTURA "N" and APLICA_DOCTO_VE.
    void totals(db::Transaction& transaction, std::int64_t documentId) { totals_.run(transaction, documentId); }
    void apply(db::Transaction& transaction, std::int64_t documentId) { apply_.run(transaction, documentId); }

private:
    db::Statement header_;
    db::Statement line_;
    ProcedureAnswers policy_;
    db::Statement address_;
    Procedure components_;
    DocumentTotals totals_;
    Procedure apply_;
};

// The fixed labels the window shows.
extern const std::vector<std::string> kSalesLabels;

class SalesWindow : public CommercialWindow {
public:
    static constexpr const char* kCaption = "Documento de ventas";
    enum Type { Quotation, Order };  // cboTipo: "Cotización", "Pedido"

    SalesWindow(Tdm& dm, UserPort& port);

    std::string edFolioOC;  // "&Orden de compra"
    bool edFolioOCEnabled = true;

    // FormShow: the first client and warehouse, the default currency, "Pedido", today's
    // dates, "0" and empty boxes, the log cleared; the discount kind stays.
    void FormShow();
    void cboTipoChange(int index);
    // "&Importar": InfoValida, then GeneraVE.
    ImportResult btnImportarClick();

private:
    void reset(bool keepLog) override;
    std::optional<std::string> lastCheck() const override;
    bool GeneraVE(DocumentRun& run);

    struct RunStatements;
    // Step 5: the header from the window's choices and the client's data.
    SalesHeader header(RunStatements& q, db::Transaction& tr, const std::string& folio, const char* type);
    // Step 7: one row, stored or logged as skipped; its line may wait in `group`.
    void row(RunStatements& q, db::Transaction& tr, const SalesHeader& header, const Row& r, LineGroup& group);
};

}  // namespace velmora::documents
