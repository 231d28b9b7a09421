// The window "frmDoctosVentasLista" (TfrmDoctosVentasLista): many sales quotations or
// orders from one workbook in the layout the sales list export writes. A document row
// (A "1") names its client, warehouse and salesperson; its line rows (A "1.1") follow.
// Every accepted document gets its header, its lines (a kit's components added once the
// line is stored) and its totals, all on the window's transaction and committed together
// after the last row; nothing is applied.
//
//     SalesListWindow window(dm, port);
//     window.FormShow();                       // the local currency, "Pedido"
//     window.edRuta = "pedidos.xlsx";
//     window.cboTipo = SalesListWindow::Quotation;
//     ImportResult result = window.btnImportarClick();   // log in window.mLog and LOG_DOCTO_LST_VENTA.TXT
#pragma once

#include "documents/document_frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::documents {

class SalesListWindow : public DocumentWindow {
public:
    static constexpr const char* kCaption = "frmDoctosVentasLista";
    static constexpr const char* kCurrencyLabel = "&Moneda";
    enum Type { Quotation, Order };                      // cboTipo
    static const std::vector<std::string> kTypes;        // "Cotización", "Pedido"
    static const std::vector<std::string> kHeaderItems;  // ListBox1, "Encabezaso del pedido"
    static const std::vector<std::string> kLineItems;    // ListBox2, "Detalle del pedido"
    static const std::vector<std::string> kLabels;       // the fixed labels

    SalesListWindow(Tdm& dm, UserPort& port);

    const std::vector<ListEntry>& currencies() const { return currencies_; }  // fdMoneda, by name
    // The currency whose ES_MONEDA_LOCAL is "S", else the first; 0 when there is none.
    std::int64_t localCurrency() const;

    std::int64_t dbMoneda = 0;  // 0: none
    int cboTipo = Order;        // index in kTypes; -1: none

    // FormShow: the window's transaction restarted, the local currency, "Pedido", no path.
    void FormShow();
    // "&Importar": GeneraVE without any check before it, then the reset whatever happened.
    ImportResult btnImportarClick();

private:
    void reset(bool keepLog) override;
    void readCurrencies();
    bool GeneraVE(DocumentRun& run);

    std::vector<ListEntry> currencies_;
    std::int64_t localCurrency_ = 0;
};

}  // namespace velmora::documents
