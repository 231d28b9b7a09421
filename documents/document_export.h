// The windows that write the lines of one document to a new workbook: "Exportar
// documento de ventas" (TfrmExportarVentas, the sales documents) and "Exportar Punto de
// Venta" (TfrmExportarPVenta, the point-of-sale documents). Both are the one export of
// this unit over a small description: the document tables, the kinds, the columns and
// the line filter.
//
//     DocumentExportWindow window(salesDocumentExport(), dm, port);
//     window.IniciarControles();                  // FormShow
//     window.edFolio = "123";                     // searched as 000000123
//     window.rDocumento = window.kindIndex("F");  // "Factura"
//     window.cheInfo = true;                      // the document row first
//     DownloadResult result = window.btnImportarClick();
#pragma once

#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::documents {

// One item of the radio group "Tipo de documento".
struct ExportKind {
    const char* item;    // as the group lists it
    const char* letter;  // the TIPO_DOCTO it selects
    const char* option;  // velmora-cli's word for it (--tipo)
};

// What tells one document export window from the other.
struct DocumentExport {
    const char* window;   // the window's class
    const char* caption;  // its title
    bool resizable;
    std::vector<ExportKind> kinds;
    int kindColumns;       // columns of the radio group
    int firstKind;         // the item chosen when the program starts
    const char* infoBox;   // caption of cheInfo
    const char* infoLabel; // the fixed label beside cheInfo; nullptr: none
    std::vector<std::string> labels;  // the other fixed labels
    const char* documentSql;  // the document row: folio, date, client key, client, extra discount
    const char* linesSql;
    // Appended to the lines query unless cheComponentes is ticked; nullptr: every line is
    // exported and the window has no components box.
    const char* componentFilter;
    int columns;  // of the workbook's block
};

const DocumentExport& salesDocumentExport();  // TfrmExportarVentas
const DocumentExport& pointOfSaleExport();    // TfrmExportarPVenta

namespace captions {
inline constexpr const char* kFolio = "F&olio del documento";
inline constexpr const char* kKinds = "Tipo de documento";
inline constexpr const char* kExport = "&Exportar";
inline constexpr const char* kComponents = "Incluir los componentes del juego";
inline constexpr const char* kInfoHint =
    "Se agregara como fila numero 1 la informacion del encabezado del documento, Fecha, Folio, Clave del cliente, "
    "Cliente, Dsto.";
}  // namespace captions

inline constexpr int kFolioLength = 9;

// The controls and the export of one document export window.
class DocumentExportWindow {
public:
    DocumentExportWindow(const DocumentExport& description, Tdm& dm, UserPort& port);
    DocumentExportWindow(const DocumentExportWindow&) = delete;
    DocumentExportWindow& operator=(const DocumentExportWindow&) = delete;

    const DocumentExport& description() const { return description_; }
    // The radio group's item of a TIPO_DOCTO letter, -1 for none.
    int kindIndex(const std::string& letter) const;

    std::string edFolio;     // typed in upper case, at most nine characters
    int rDocumento;          // the chosen item, -1: none
    bool cheInfo = false;
    bool cheComponentes = false;

    // FormShow and the end of an export that reached its lines: the folio cleared and
    // cheInfo unticked; the kind and cheComponentes keep their state.
    void IniciarControles();
    // "&Exportar". A failure of the database or of the file is thrown on to the caller's
    // general error report, after the export's closing steps.
    DownloadResult btnImportarClick();

private:
    Download download(const std::string& folio, const char* letter);

    const DocumentExport& description_;
    Tdm& dm_;
    UserPort& port_;
    db::Transaction fdTrans;
};

}  // namespace velmora::documents
