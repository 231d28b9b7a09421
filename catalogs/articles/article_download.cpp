/*
 * Builds the warehouse dialog's state and the two warehouse-bound downloads of the article tab.
 * show() reads the warehouse list in the dialog's own transaction and clears the choice, and
 * accept() stores the choice that downloadArticles and downloadStock take. Each download fills a
 * Download: a first check from requireWarehouse, the headers, the SQL, a bind step and a step that
 * turns a row into texts. It then hands that to runDownload. The lambdas hold port and choice by
 * reference, so both must stay alive for as long as they can be called.
 */
#include "catalogs/articles/article_download.h"

#include "frame/lookups.h"

#include <iterator>

namespace velmora::articles {

// transaction_ runs on fdConexion but is its own transaction, so reading the list does not touch
// the others on that connection.
WarehouseDialog::WarehouseDialog(Tdm& dm) : dm_(dm), transaction_(dm.fdConexion) {}

void WarehouseDialog::show() {
    // The restart makes each showing read current data. Resetting choice_ puts warehouseId back to
    // 0 and the date back to today, so an earlier acceptance cannot carry over.
    transaction_.restart();
    choice_ = WarehouseChoice{};
    warehouses_.clear();
    db::Statement query(dm_.fdConexion, "select almacen_id, nombre from almacenes order by nombre");
    query.open(transaction_);
    while (query.fetch()) warehouses_.push_back({query.asInt64("almacen_id"), query.asString("nombre")});
}

// Stores the values as given and does not check them against warehouses_. An id of 0 or below is
// still refused later by requireWarehouse.
void WarehouseDialog::accept(std::int64_t warehouseId, const sheet::Date& date, bool lastCost) {
    choice_ = {warehouseId, date, lastCost};
}

// Exact, case-sensitive match by linear search. With two warehouses of the same name the first in
// the list wins; with none it returns nullopt.
std::optional<std::int64_t> WarehouseDialog::idOf(const std::string& name) const {
    for (const Warehouse& w : warehouses_)
        if (w.name == name) return w.id;
    return std::nullopt;
}

std::function<bool()> requireWarehouse(UserPort& port, const WarehouseChoice& choice) {
    // The choice is read when the lambda runs, not when it is built, so a choice accepted after
    // this call still counts.
    return [&port, &choice] {
        // Any id above zero counts as chosen. The default 0 cancels with the message.
        if (choice.warehouseId > 0) return true;
        port.message("Se cancela el proceso por no seleccionar un almácen", "", Icon::Information);
        return false;
    };
}

namespace {

// Left joins keep every article even when a key, price, level or tax row is missing; those columns
// then come back null. A joined table with several matching rows for one article gives that
// article one row per match. :n_almacen_id is the only parameter and limits the levels to one
// warehouse.
const char* const kArticlesSql =
    "select c.clave_articulo cPrincipal, "
    "cl.clave_articulo cAlterna, "
    "a.nombre Articulo, "
    "a.unidad_venta, "
    "a.unidad_compra, "
    "a.contenido_unidad_compra, "
    "a.es_juego, "
    "a.es_almacenable, "
    "a.es_peso_variable, "
    "a.peso_unitario, "
    "a.seguimiento, "
    "l.nombre Linea, "
    "g.nombre Grupo, "
    "da.clave ClaveSAT, "
    "case a.estatus when 'A' then 'Activo' "
    "when 'B' then 'Baja' "
    "when 'V' then 'Susp.Venta' "
    "when 'S' then 'Susp.Comp.Vnta.' "
    "when 'C' then 'Susp.Comp.' end EstatusN, "
    "A.fecha_susp, "
    "A.causa_susp, "
    "A.red_precio_con_impto, "
    "im.pctje_impuesto, "
    "p1.precio PL, "
    "pM.precio PM, "
    "a.es_precio_variable, "
    "m.nombre moneda, "
    "p1.margen, "
    "p1.markup, "
    "a.factor_venta, "
    "n.localizacion, "
    "n.inventario_maximo, "
    "n.punto_reorden, "
    "n.inventario_minimo, "
    "uc.costo_ultima_compra "
    "from articulos a "
    "left join claves_articulos c "
    "on c.articulo_id = a.articulo_id "
    "and c.rol_clave_art_id = 17 "
    "left join claves_articulos cL "
    "on cL.articulo_id = a.articulo_id "
    "and cL.rol_clave_art_id = 18 "
    "left join lineas_articulos l "
    "on l.linea_articulo_id = a.linea_articulo_id "
    "left join grupos_lineas g "
    "on g.grupo_linea_id = l.grupo_linea_id "
    "left join precios_articulos p1 "
    "on p1.articulo_id = a.articulo_id "
    "and p1.precio_empresa_id = 42 "
    "left join precios_articulos pM "
    "on pM.articulo_id = a.articulo_id "
    "and pM.precio_empresa_id = 43 "
    "left join impuestos_articulos i "
    "on i.articulo_id =a.articulo_id "
    "left join impuestos im on im.impuesto_id = i.impuesto_id "
    "left join GET_ULTCOM_ART(a.articulo_id) uc "
    "on uc.articulo_id = a.articulo_id "
    "left join niveles_articulos n "
    "on n.articulo_id = a.articulo_id "
    "and n.almacen_id = :n_almacen_id "
    "left join datos_adicionales da "
    "on da.elem_id = a.articulo_id "
    "and da.nom_tabla = 'ARTICULOS' and da.tipo_reg = 2 "
    "left join monedas m on m.moneda_id = p1.moneda_id ";

// Header title and field of each of the 29 columns; the maximum and the reorder point
// are selected but not written.
struct ArticleColumn {
    // Text of the heading row.
    const char* header;
    // The column alias read from each row; it must match an alias in kArticlesSql.
    const char* field;
    bool key;  // written as text with a leading apostrophe
};

// Both loops in downloadArticles walk this array, so the headers and each row's texts keep the
// same order.
const ArticleColumn kArticleColumns[] = {
    {"Clave_Principal", "cPrincipal", true},
    {"Clave_Alterna", "cAlterna", true},
    {"Articulo", "Articulo", false},
    {"Unidad_venta", "unidad_venta", false},
    {"Unidad_compra", "unidad_compra", false},
    {"Contenido_unidad_compra", "contenido_unidad_compra", false},
    {"Es_Juego", "es_juego", false},
    {"Es_almacenable", "es_almacenable", false},
    {"Es_peso_variable", "es_peso_variable", false},
    {"Peso_unitario", "peso_unitario", false},
    {"Seguimiento", "seguimiento", false},
    {"Linea", "Linea", false},
    {"Grupo", "Grupo", false},
    {"Clave SAT", "ClaveSAT", false},
    {"Estatus", "EstatusN", false},
    {"Fecha Susp", "fecha_susp", false},
    {"Causa", "causa_susp", false},
    {"Precio C/Impto", "red_precio_con_impto", false},
    {"Impuesto", "pctje_impuesto", false},
    {"Precio_Lista", "PL", false},
    {"Precio_minimo", "PM", false},
    {"Es_precio_variable", "es_precio_variable", false},
    {"Moneda", "moneda", false},
    {"Margen", "margen", false},
    {"Markup", "markup", false},
    {"Factor Venta", "factor_venta", false},
    {"Localizacion", "localizacion", false},
    {"Inventario_minimo", "inventario_minimo", false},
    {"Costo_ultima_compra", "costo_ultima_compra", false},
};

}  // namespace

DownloadResult downloadArticles(Tdm& dm, UserPort& port, const WarehouseChoice& choice) {
    Download d;
    d.choicesFirst = requireWarehouse(port, choice);
    // Headers come from the same array as the row texts, so they cannot drift apart.
    for (const ArticleColumn& c : kArticleColumns) d.headers.push_back(c.header);
    d.sql = kArticlesSql;
    // Captures choice by reference and reads warehouseId when the statement is bound.
    d.bind = [&](db::Statement& q) { q.set("n_almacen_id", choice.warehouseId); };
    d.rowTexts = [](const db::Statement& q) {
        std::vector<std::string> texts;
        // Reserves one slot per column, 29 in all.
        texts.reserve(std::size(kArticleColumns));
        // Key columns go through keyCell and all the others through cell.
        for (const ArticleColumn& c : kArticleColumns) texts.push_back(c.key ? keyCell(q, c.field) : cell(q, c.field));
        return texts;
    };
    return runDownload(dm, port, d);
}

DownloadResult downloadStock(Tdm& dm, UserPort& port, const WarehouseChoice& choice) {
    Download d;
    d.choicesFirst = requireWarehouse(port, choice);
    d.headers = {"Clave_Principal", "Articulo", "Unidad", "Costo"};
    // "first 1" with no order takes whichever key row the database returns first, whatever its
    // role. Articles for which exival_art gives no row have a null existencia, and "<> 0" drops
    // them along with zero stock.
    d.sql = "select (select first 1 clave_articulo from claves_articulos where articulo_id = a.articulo_id) Clave, "
            "a.nombre, e.existencia,e.valor_unitario   from articulos a "
            "left join exival_art (a.articulo_id, :n_almacen_id, :f_fecha,:c_ultimoCosto) e "
            "on e.articulo_id = a.articulo_id where e.existencia <>0 order by a.nombre";
    // The sheet date is copied field by field into a db::Date, and the last-cost box is sent as
    // "S" or "N" through lastCostFlag().
    d.bind = [&](db::Statement& q) {
        q.set("n_almacen_id", choice.warehouseId)
            .set("f_fecha", db::Date{choice.date.year, choice.date.month, choice.date.day})
            .set("c_ultimoCosto", choice.lastCostFlag());
    };
    d.rowTexts = [](const db::Statement& q) {
        // Four texts in header order; only the key goes through keyCell.
        return std::vector<std::string>{keyCell(q, "Clave"), cell(q, "nombre"), cell(q, "existencia"),
                                        cell(q, "valor_unitario")};
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::articles
