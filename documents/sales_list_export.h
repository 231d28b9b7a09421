// The window "Exportar Ventas Lista" (TfrmExportarVentasLista): every pending quotation or
// order of a period with its lines, in the layout the sales list import reads (an empty
// row 1, then each document row "1" followed by its line rows "1.1", columns A to N).
// The rows come from the program's own procedure QUORVA_EXP_PEDIDO, created or replaced
// by the script fdExportaPedido before every export.
//
//     SalesListExportWindow window(dm, port);
//     window.FormShow();                         // both dates today
//     window.dFechaInicial = {2025, 7, 1};
//     DownloadResult result = window.btnImportarClick();
#pragma once

#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/user_port.h"
#include "sheet/values.h"

#include <string>
#include <vector>

namespace velmora::documents {

// The script that creates (or replaces) QUORVA_EXP_PEDIDO and grants it its rights.
extern const char* const kExportaPedido;

struct ListKind {
    const char* item;    // as the radio group lists it
    const char* letter;  // V_TIPO
    const char* option;  // velmora-cli's word for it (--tipo)
};

class SalesListExportWindow {
public:
    static constexpr const char* kCaption = "Exportar Ventas Lista";
    static constexpr const char* kKinds = "&Tipo de documento";
    static constexpr const char* kFrom = "&Periodo";
    static constexpr const char* kTo = "al";
    static constexpr const char* kExport = "E&xportar";
    static const std::vector<ListKind> kKindItems;  // "Cotización", "Pedido"
    static const std::vector<std::string> kLabels;  // the fixed labels

    SalesListExportWindow(Tdm& dm, UserPort& port);
    SalesListExportWindow(const SalesListExportWindow&) = delete;
    SalesListExportWindow& operator=(const SalesListExportWindow&) = delete;

    int rDocumento = 1;  // "Pedido" at first, then the last choice; -1: none
    sheet::Date dFechaInicial = sheet::Today();
    sheet::Date dFechaFinal = sheet::Today();

    // Both dates today; the kind keeps its last choice.
    void FormShow();
    // "E&xportar". A failure (the script refused, the query, the file) is thrown on to
    // the caller's general error report, after the export's closing steps.
    DownloadResult btnImportarClick();

private:
    // Looks for the procedure among the database's relations, where it never is, and
    // so runs the script before every export.
    void installProcedure();
    Download download(const char* letter);

    Tdm& dm_;
    UserPort& port_;
    db::Transaction fdTrans;
};

}  // namespace velmora::documents
