/*
 * Exports the pending quotations or orders of a date range to a workbook. Before each export the
 * script in kExportaPedido is run to create or replace the procedure QUORVA_EXP_PEDIDO. A Download
 * is then built whose query reads that procedure with the chosen dates and type letter, and whose
 * rows listRow turns into cells. Each document comes out as a row with A = "1", followed by its
 * lines as rows with A = "1.1". btnImportarClick checks the kind choice and hands the Download to
 * runDownload.
 */
#include "documents/sales_list_export.h"

#include "data/latin1.h"
#include "data/script.h"

#include <algorithm>
#include <cctype>

namespace velmora::documents {

const char* const kExportaPedido = R"sql(SET TERM ^ ;

create or alter procedure QUORVA_EXP_PEDIDO (
    V_FECHA_INICIAL date,
    V_FECHA_FINAL date,
    V_TIPO char(1))
returns (
    A varchar(3),
    B varchar(9),
    C date,
    D varchar(21),
    E varchar(200),
    F varchar(50),
    G blob sub_type 0 segment size 80,
    H numeric(18,6),
    I numeric(18,6),
    J varchar(1),
    K numeric(18,6),
    L date,
    M varchar(20),
    N varchar(50))
as
declare variable V_DOCTO_VE_ID integer;
begin
  for select v.docto_ve_id, v.folio, v.fecha, v.clave_cliente, c.nombre, ve.nombre, v.descripcion,
             v.importe_neto, v.total_impuestos, v.tipo_dscto,
             case  V.tipo_dscto WHEN 'P' THEN V.dscto_pctje ELSE V.dscto_importe END AS DSCT,
             v.fecha_vigencia_entrega, v.orden_compra, al.nombre
      from doctos_ve v
      left join clientes c on c.cliente_id = v.cliente_id
      left join vendedores ve on ve.vendedor_id = v.vendedor_id
      left join almacenes al on al.almacen_id = v.almacen_id
      where v.tipo_docto = :V_TIPO
      and v.estatus = 'P'
      and v.fecha between :V_FECHA_INICIAL and :V_FECHA_FINAL
      ORDER BY V.fecha, V.folio
      into :V_DOCTO_VE_ID, :B, :C, :D, :E, :F, :G, :H, :I, :J, :K, :L, :M, :N
  do
  begin
    A = '1';
    suspend;

    for select '''' || VD.clave_articulo, A.nombre, VD.notas, VD.unidades, VD.precio_unitario, VD.pctje_dscto
        from DOCTOS_VE_DET VD
        left join ARTICULOS A on A.articulo_id = VD.articulo_id
        WHERE VD.rol <> 'C'
        and VD.docto_ve_id = :V_DOCTO_VE_ID
        into :D, :E, :G, :H, :I, :K
    do
    begin
      A = '1.1';
      B = null;
      C = null;
      F = null;
      J = null;
      L = null;
      M = null;
      N = null;
      suspend;
    end
  end
end^

SET TERM ; ^

/* Las siguientes sentencias GRANT se han asignado automáticamente */

GRANT SELECT ON DOCTOS_VE TO PROCEDURE QUORVA_EXP_PEDIDO;
GRANT SELECT ON CLIENTES TO PROCEDURE QUORVA_EXP_PEDIDO;
GRANT SELECT ON VENDEDORES TO PROCEDURE QUORVA_EXP_PEDIDO;
GRANT SELECT ON ALMACENES TO PROCEDURE QUORVA_EXP_PEDIDO;
GRANT SELECT ON DOCTOS_VE_DET TO PROCEDURE QUORVA_EXP_PEDIDO;
GRANT SELECT ON ARTICULOS TO PROCEDURE QUORVA_EXP_PEDIDO;

/* Privilegios asignados a este procedimiento */

GRANT EXECUTE ON PROCEDURE QUORVA_EXP_PEDIDO TO SYSDBA;
GRANT EXECUTE ON PROCEDURE QUORVA_EXP_PEDIDO TO USUARIO_MICROSIP;
)sql";

// Indexed by rDocumento: 0 gives "C" (quotation) and 1 gives "P" (order), which is the default.
const std::vector<ListKind> SalesListExportWindow::kKindItems{{"Cotización", "C", "cotizacion"},
                                                              {"Pedido", "P", "pedido"}};

const std::vector<std::string> SalesListExportWindow::kLabels{"Archivo de exportación:",
                                                              "*Solo exporta documentos pendientes."};

namespace {

// One cell per output column of the procedure, A to N.
constexpr int kColumns = 14;
constexpr std::size_t kKeyColumn = 3;          // D
constexpr std::size_t kDescriptionColumn = 6;  // G: the ERP's text in a binary blob

// Compares byte by byte through toupper on unsigned char. A text shorter than the prefix is false
// before any comparison, so std::equal never reads past its end.
bool startsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

db::Date dbDate(const sheet::Date& d) { return {d.year, d.month, d.day}; }

// The fourteen values as cells by their columns' types; G holds ISO8859_1 bytes, which
// become the program's text. A line row's article key comes from the procedure already
// behind the apostrophe that marks it as a text, which is no part of the key.
std::vector<std::string> listRow(const db::Statement& row) {
    std::vector<std::string> texts;
    texts.reserve(kColumns);
    // A null A counts as a document row, so only rows marked exactly "1.1" take their D column
    // through fieldText.
    const bool lineRow = !row.isNull(0) && row.asString(0) == "1.1";
    // Loops over the statement's own column count; kColumns only sizes the reservation.
    for (std::size_t i = 0; i < row.columnCount(); ++i) {
        // A null G becomes an empty cell; otherwise its Latin-1 bytes are converted to UTF-8
        // before textCell.
        if (i == kDescriptionColumn)
            texts.push_back(row.isNull(i) ? std::string() : textCell(db::latin1ToUtf8(row.asString(i))));
        else if (i == kKeyColumn && lineRow)
            texts.push_back(fieldText(row, i));
        else
            texts.push_back(fieldCell(row, i));
    }
    return texts;
}

}  // namespace

SalesListExportWindow::SalesListExportWindow(Tdm& dm, UserPort& port) : dm_(dm), port_(port), fdTrans(dm.fdConexion) {}

void SalesListExportWindow::FormShow() { dFechaInicial = dFechaFinal = sheet::Today(); }

void SalesListExportWindow::installProcedure() {
    // Only user relations are searched, since system relations have flag 1.
    db::Statement relations(dm_.fdConexion,
                            "SELECT RDB$RELATION_NAME AS TABLA FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0");
    relations.open(fdTrans);
    bool found = false;
    while (!found && relations.fetch()) found = startsWithIgnoringCase(relations.asString("TABLA"), "QUORVA_EXP_PEDIDO");
    relations.close();
    if (found) return;
    // The shared transaction, if open, is committed before the script runs through the connection.
    if (dm_.fdTrans.active()) dm_.fdTrans.commit();
    db::runScript(dm_.fdConexion, kExportaPedido);
}

DownloadResult SalesListExportWindow::btnImportarClick() {
    fdTrans.restart();
    // Runs before the kind is checked, so the script is applied even when the export then stops.
    installProcedure();
    // A kind of -1 (none) or one past the list stops the export with a message and returns
    // Stopped.
    if (rDocumento < 0 || rDocumento >= static_cast<int>(kKindItems.size())) {
        port_.message("Se cancela el proceso por no seleccionar una tipo de documento.", "", Icon::Information);
        return DownloadResult::Stopped;
    }
    return runDownload(dm_, port_, download(kKindItems[rDocumento].letter));
}

Download SalesListExportWindow::download(const char* letter) {
    Download d;
    d.transaction = &fdTrans;
    d.lowersCancelFlag = false;
    // Fourteen empty headers keep row 1 blank, as the import expects.
    d.headers.assign(kColumns, std::string());  // row 1 stays empty
    d.sql = "SELECT * FROM QUORVA_EXP_PEDIDO(:F_INICIAL, :F_FINAL, :C_TIPO) ";
    // The dates are converted when the Download is built, so later edits to the date fields do not
    // reach this query. The letter points into the static kKindItems and outlives the Download.
    d.bind = [from = dbDate(dFechaInicial), to = dbDate(dFechaFinal), letter](db::Statement& query) {
        query.set("F_INICIAL", from).set("F_FINAL", to).set("C_TIPO", letter);
    };
    d.whenEmpty = "No existe registro del periodo y tipo de documento seleccionado.";
    d.rowTexts = listRow;
    return d;
}

}  // namespace velmora::documents
