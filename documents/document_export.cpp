/*
 * Describes the two document export windows as data and carries out their export.
 * salesDocumentExport and pointOfSaleExport each build one static DocumentExport on first call,
 * and DocumentExportWindow keeps a reference to it. btnImportarClick checks the folio and the
 * kind. download then builds a Download whose firstRow looks up the document and may fill the
 * first row, whose rowTexts shapes each line, and whose closing resets the controls. runDownload
 * carries that Download out.
 */
#include "documents/document_export.h"

#include "sheet/values.h"

namespace velmora::documents {

const DocumentExport& salesDocumentExport() {
    // The fields follow DocumentExport's order. firstKind 3 selects "Factura". Letters differ by
    // case, so "r" and "R" are different TIPO_DOCTO values. The seven columns match the seven the
    // lines query selects.
    static const DocumentExport description{
        "TfrmExportarVentas",
        "Exportar documento de ventas",
        false,
        {{"Cotización", "C", "cotizacion"},
         {"Pedido", "P", "pedido"},
         {"Remisiones", "R", "remisiones"},
         {"Factura", "F", "factura"},
         {"Devolución de remisiones", "r", "devolucion-remisiones"},
         {"Devoluciónes de ventas", "D", "devolucion-ventas"}},
        2,
        3,
        "Incluir |Folio|Fecha|Clave Cliente|Cliente|%Dscto Extra|",
        nullptr,
        {"Archivo de exportación:", "|Clave|Artículo|Cantidad|Precio|Dscto 1|Dscto 2|Dscto 3|"},
        "select v.folio, v.fecha, v.clave_cliente, c.nombre cliente, \n"
        "v.dscto_pctje from doctos_ve v \n"
        "left join doctos_ve_det vd on vd.docto_ve_id = v.docto_ve_id \n"
        "left join clientes c on c.cliente_id = v.cliente_id \n"
        "where v.folio = :c_Folio and v.tipo_docto = :c_tipo",
        "select vd.clave_articulo, a.nombre articulo, vd.unidades, \n"
        "vd.precio_unitario, vd.pctje_dscto_cli, vd.pctje_dscto_vol, \n"
        "vd.pctje_dscto_promo from doctos_ve v \n"
        "left join doctos_ve_det vd on vd.docto_ve_id = v.docto_ve_id \n"
        "left join articulos a on a.articulo_id = vd.articulo_id \n"
        "where v.folio = :c_Folio and v.tipo_docto = :c_tipo",
        "\nand vd.rol <>'C' ",
        7,
    };
    return description;
}

const DocumentExport& pointOfSaleExport() {
    // Three kinds are laid out in three columns, and firstKind 1 selects "Venta de mostrador".
    // With no component filter, every line is exported; the six columns match the lines query.
    static const DocumentExport description{
        "TfrmExportarPVenta",
        "Exportar Punto de Venta",
        true,
        {{"Orden de venta", "O", "orden-venta"},
         {"Venta de mostrador", "V", "venta-mostrador"},
         {"Devolución de venta", "D", "devolucion-venta"}},
        3,
        1,
        "Incluir",
        "|Folio|Fecha|Clave Cliente|Cliente|%Dscto Extra|",
        {"Archivo de exportación:", "|Clave|Artículo|Cantidad|Precio|Precio con impuesto|% Dscto|"},
        "select v.folio, v.fecha, v.clave_cliente, c.nombre cliente, \n"
        "v.dscto_pctje from doctos_pv v \n"
        "left join doctos_pv_det vd on vd.docto_pv_id = v.docto_pv_id \n"
        "left join clientes c on c.cliente_id = v.cliente_id \n"
        "where v.folio = :c_Folio and v.tipo_docto = :c_tipo",
        "select vd.clave_articulo, a.nombre articulo, vd.unidades, \n"
        "vd.precio_unitario, vd.precio_unitario_impto, vd.pctje_dscto \n"
        "from doctos_pv v \n"
        "left join doctos_pv_det vd on vd.docto_pv_id = v.docto_pv_id \n"
        "left join articulos a on a.articulo_id = vd.articulo_id \n"
        "where v.folio = :c_Folio and v.tipo_docto = :c_tipo",
        nullptr,
        6,
    };
    return description;
}

// The kind starts at the description's firstKind. fdTrans is the window's own transaction on the
// shared connection.
DocumentExportWindow::DocumentExportWindow(const DocumentExport& description, Tdm& dm, UserPort& port)
    : rDocumento(description.firstKind), description_(description), dm_(dm), port_(port), fdTrans(dm.fdConexion) {}

int DocumentExportWindow::kindIndex(const std::string& letter) const {
    // Letters are compared exactly, so "r" finds "Devolución de remisiones" and not "Remisiones".
    // The first match wins.
    for (std::size_t i = 0; i < description_.kinds.size(); ++i)
        if (letter == description_.kinds[i].letter) return static_cast<int>(i);
    return -1;
}

void DocumentExportWindow::IniciarControles() {
    cheInfo = false;
    edFolio.clear();
}

DownloadResult DocumentExportWindow::btnImportarClick() {
    if (edFolio.empty()) {
        port_.message("Se cancela el proceso por no escribir un folio", "", Icon::Information);
        return DownloadResult::Stopped;
    }
    // The folio is justified before the kind is checked; an unchosen kind (-1) is refused here.
    const std::string folio = sheet::JustificarFolio(edFolio);
    if (rDocumento < 0 || rDocumento >= static_cast<int>(description_.kinds.size())) {
        port_.message("Se cancela el proceso por no seleccionar una tipo de documento.", "", Icon::Information);
        return DownloadResult::Stopped;
    }
    // The letter points into the static description, so the lambdas that capture it stay valid.
    return runDownload(dm_, port_, download(folio, description_.kinds[rDocumento].letter));
}

Download DocumentExportWindow::download(const std::string& folio, const char* letter) {
    Download d;
    d.transaction = &fdTrans;
    d.lowersCancelFlag = false;
    // headers holds one empty text for each column of the block.
    d.headers.assign(static_cast<std::size_t>(description_.columns), std::string());
    d.sql = description_.linesSql;
    // Only the sales export has a filter. Its "vd.rol <>'C'" drops component lines unless
    // cheComponentes is ticked.
    if (description_.componentFilter && !cheComponentes) d.sql += description_.componentFilter;
    d.bind = [folio, letter](db::Statement& query) { query.set("c_Folio", folio).set("c_tipo", letter); };
    // The document is looked for whether or not its row is written: a folio and kind that
    // match no document write nothing, rather than an empty workbook reported as exported.
    const bool withDocumentRow = cheInfo;
    // cheInfo is copied when the Download is built, so a later change to the box does not alter
    // this run.
    d.firstRow = [this, folio, letter, withDocumentRow](db::Transaction& transaction, std::vector<std::string>& row) {
        db::Statement document(dm_.fdConexion, description_.documentSql);
        document.set("c_Folio", folio).set("c_tipo", letter);
        // A folio and kind that match no document show the warning and return false.
        if (!document.openFirst(transaction)) {
            port_.message("No existe registro con el folio y tipo de de documento seleccionado.", "Quorva",
                          Icon::Warning);
            return false;
        }
        if (withDocumentRow) {
            // The document's columns fill the first cells of the first row; the remaining cells
            // keep what they held.
            const std::vector<std::string> values = recordTexts(document);
            std::copy(values.begin(), values.end(), row.begin());
        }
        document.close();
        return true;
    };
    // The key keeps its leading zeros as a text of the workbook.
    d.rowTexts = [](const db::Statement& line) {
        // Index 0 is clave_articulo, the first column that both lines queries select.
        std::vector<std::string> texts = recordTexts(line);
        texts[0] = textCell(fieldText(line, 0));
        return texts;
    };
    // Captures this, so the window must outlive the Download; closing clears the folio and
    // cheInfo.
    d.closing = [this] { IniciarControles(); };
    return d;
}

}  // namespace velmora::documents
