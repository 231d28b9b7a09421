// The window "Documento de compras" (TfrmDoctosCompra): one purchase order, goods
// receipt or purchase from a workbook, its due date and lines, totalled and applied by
// the ERP.
#pragma once

#include "documents/commercial.h"

#include <string>
#include <vector>

namespace velmora::documents {

// The fixed labels the window shows.
extern const std::vector<std::string> kPurchaseLabels;

class PurchaseWindow : public CommercialWindow {
public:
    static constexpr const char* kCaption = "Documento de compras";
    enum Type { Order, Receipt, Purchase };  // cboTipo: "Orden de compra", "Recepcion de mercacia", "Compra"

    PurchaseWindow(Tdm& dm, UserPort& port);

    std::string edFolioRemFac;  // "&Remision/Factura"
    bool dFechaEntregaEnabled = false;
    bool edFolioRemFacEnabled = true;

    // FormShow: lists read again, today's dates, empty boxes, "Orden de compra" chosen
    // without cboTipoChange, the log cleared. Supplier and warehouse keep their choice.
    void FormShow();
    void cboTipoChange(int index);
    // "&Importar": InfoValida, then GeneraOC.
    ImportResult btnImportarClick();

private:
    void reset(bool keepLog) override;
    std::optional<std::string> lastCheck() const override;
    bool GeneraOC(DocumentRun& run);

public:
    struct PurchaseStatements;

private:
    std::int64_t insertHeader(PurchaseStatements& q, db::Transaction& tr, const std::string& folio, const char* type);
};

}  // namespace velmora::documents
