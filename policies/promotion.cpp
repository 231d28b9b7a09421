/*
 * Loads a promotion discount policy from a sheet with columns A to E into
 * POLITICAS_DSCTOS_PROMOCION and its article, group and line detail tables. The promotion
 * description is built once and handed to PolicyLoad, which runs the shared header, purge and
 * detail steps. PromotionLoad supplies the header values from the page options and adds to each
 * checked row the price list named in D. That lookup is prepared in prepareLookups, and its
 * answers are remembered by name for the run.
 */
#include "policies/promotion.h"

#include <stdexcept>

namespace velmora::policies {

// These lines are shown as help; A, C and E are the required letters, which requiredColumns turns
// into indexes of columns().
const LoadTemplate kPromotionTemplate{
    {
        "[A] TIPO (*)",
        "      G = Grupo, L = Linea, A = Artículo",
        "[B] CLAVE ARTICULO ",
        "      (Omitir si es Grupo/Linea)",
        "[C] GRUPO/LINEA/ARTICULO (*)",
        "[D] NOMBRE_PRECIO",
        "      (Vacío o inexistente: Precios del sistema)",
        "[E] DESCUENTO (*)",
    },
    {"A", "C", "E"}, "A",
};

namespace {

// These are indexes into a row and follow the order columns() lists, so E is cell 4.
enum Column { A, B, C, D, E };

const PolicyDescription& promotion() {
    // A function-local static built on the first call, so the reference PolicyLoad keeps stays
    // valid. Purges run on articles, then lines, then groups; only articles log inserts and
    // updates, and articles and groups log the previous discount with tabs, lines with commas.
    static const PolicyDescription description{
        Loader::PromotionPolicy,
        {"POLITICAS_DSCTOS_PROMOCION", "POLITICA_DSCTO_PROMO_ID",
         sqlLines({"SELECT * FROM POLITICAS_DSCTOS_PROMOCION", "WHERE NOMBRE = :NOMBRE"}), "INSERTA ENCABEZADO\t",
         "ACTUALIZANDO ENCABEZADO\t"},
        {sqlLines({"DELETE FROM DSCTOS_PROMO_ARTS ", "WHERE POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID"}),
         sqlLines({"DELETE FROM DSCTOS_PROMO_LINEAS ", "WHERE POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID"}),
         sqlLines({"DELETE FROM DSCTOS_PROMO_GRUPOS ", "WHERE POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID"})},
        {
            {'A', "ARTICULO_ID", "DSCTO_PROMO_ART_ID",
             sqlLines({"SELECT * FROM DSCTOS_PROMO_ARTS ", "WHERE POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID ",
                       "AND ARTICULO_ID = :ARTICULO_ID"}),
             sqlLines({"INSERT INTO DSCTOS_PROMO_ARTS ", "(DSCTO_PROMO_ART_ID, POLITICA_DSCTO_PROMO_ID, ",
                       "CLAVE_ARTICULO, ARTICULO_ID, ", "PRECIO_EMPRESA_ID, DESCUENTO) ",
                       "VALUES (:DSCTO_PROMO_ART_ID, :POLITICA_DSCTO_PROMO_ID, ",
                       ":CLAVE_ARTICULO, :ARTICULO_ID, :PRECIO_EMPRESA_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_PROMO_ARTS SET  ", "PRECIO_EMPRESA_ID = :PRECIO_EMPRESA_ID, DESCUENTO = :DESCUENTO ",
                       "WHERE ARTICULO_ID = :ARTICULO_ID ",
                       "AND POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID;"}),
             false, "INSERTA DETALLE ARTICULO", PreviousLine::Tabs, "ACTUALIZA DETALLE ARTICULO",
             "EL ARTICULO YA EXISTE"},
            {'G', "GRUPO_LINEA_ID", "DSCTO_PROMO_GRUPO_ID",
             sqlLines({"SELECT * FROM DSCTOS_PROMO_GRUPOS ",
                       "WHERE POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID ",
                       "AND GRUPO_LINEA_ID = :GRUPO_LINEA_ID"}),
             sqlLines({"INSERT INTO DSCTOS_PROMO_GRUPOS ", "(DSCTO_PROMO_GRUPO_ID, POLITICA_DSCTO_PROMO_ID, ",
                       "GRUPO_LINEA_ID, PRECIO_EMPRESA_ID, DESCUENTO) ", "VALUES (:DSCTO_PROMO_GRUPO_ID,  ",
                       ":POLITICA_DSCTO_PROMO_ID, :GRUPO_LINEA_ID,  ", ":PRECIO_EMPRESA_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_PROMO_GRUPOS SET  ",
                       "PRECIO_EMPRESA_ID = :PRECIO_EMPRESA_ID, DESCUENTO = :DESCUENTO ",
                       "WHERE GRUPO_LINEA_ID = :GRUPO_LINEA_ID ",
                       "AND POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID;"}),
             false, "", PreviousLine::Tabs, "", "EL GRUPO YA EXISTE"},
            {'L', "LINEA_ARTICULO_ID", "DSCTO_PROMO_LINEA_ID",
             sqlLines({"SELECT * FROM DSCTOS_PROMO_LINEAS ",
                       "WHERE POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID ",
                       "AND LINEA_ARTICULO_ID = :LINEA_ARTICULO_ID"}),
             sqlLines({"INSERT INTO DSCTOS_PROMO_LINEAS ", "(DSCTO_PROMO_LINEA_ID, POLITICA_DSCTO_PROMO_ID, ",
                       "LINEA_ARTICULO_ID, PRECIO_EMPRESA_ID, DESCUENTO) ", "VALUES (:DSCTO_PROMO_LINEA_ID,  ",
                       ":POLITICA_DSCTO_PROMO_ID, :LINEA_ARTICULO_ID,  ", ":PRECIO_EMPRESA_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_PROMO_LINEAS SET  ",
                       "PRECIO_EMPRESA_ID = :PRECIO_EMPRESA_ID, DESCUENTO = :DESCUENTO ",
                       "WHERE LINEA_ARTICULO_ID = :LINEA_ARTICULO_ID ",
                       "AND POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID;"}),
             false, "", PreviousLine::Commas, "", "LA LINEA YA EXISTE"},
        },
        "DESCUENTO",
    };
    return description;
}

class PromotionLoad : public PolicyLoad {
public:
    // options is kept by reference and must outlive the load.
    PromotionLoad(Tdm& dm, const PromotionOptions& options)
        : PolicyLoad(dm, promotion(), options.policy), options_(options) {}

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D", "E"}; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kPromotionTemplate, columns()); }

protected:
    std::vector<HeaderField> headerFields() override {
        // Built first because headerPriceList, like generalDiscount below, may throw and so fail
        // the run before any header is written.
        const Value list = headerPriceList();
        // Without Vigencia, ES_PERMANENTE is S and both dates are null; DESCUENTO is the parsed
        // general discount, unrounded and not range-checked.
        std::vector<HeaderField> fields{
            {"NOMBRE", request().name},
            {"DESCUENTO", generalDiscount(options_.generalDiscount)},
            {"PRECIO_EMPRESA_ID", list},
            {"ES_DSCTO_EXCLUSIVO", flag(options_.exclusive)},
            {"HABILITADA", flag(options_.enabled)},
            {"ES_PERMANENTE", flag(!options_.validity)},
            {"FECHA_INI_VIGENCIA", options_.validity ? Value(options_.firstDay) : Value()},
            {"FECHA_FIN_VIGENCIA", options_.validity ? Value(options_.lastDay) : Value()},
            {"APLICAR_HORARIO", flag(options_.hours)},
        };
        // Without "Horario de vigencia" the times are not written: an update keeps them.
        if (options_.hours) {
            // When left absent, the times are also missing from a new policy's insert column list,
            // rather than bound as null.
            fields.push_back({"HORA_INI", options_.startTime});
            fields.push_back({"HORA_FIN", options_.endTime});
        }
        return fields;
    }

    void prepareLookups(db::Attachment& connection) override {
        // Prepared per run with the other statements; a second run replaces the first run's
        // lookup.
        priceList_.emplace(connection, kPriceListByName, "c_nombre", kCatalogNameWidth);
    }

    std::optional<DetailRow> checkRow(const Row& r, LoadLog& log) override {
        // The discount is read from E and bound as DESCUENTO in the detail statements.
        std::optional<DetailRow> detail = discountTargetRow(r, E, "DESCUENTO", log);
        // The list is looked up only for a row that passed the discount, type and target checks.
        if (detail) detail->values.push_back({"PRECIO_EMPRESA_ID", rowPriceList(r[D])});
        return detail;
    }

private:
    // Null for every list with "Todas las listas"; otherwise a chosen list is required.
    Value headerPriceList() const {
        if (options_.allLists) return {};
        if (!options_.priceList) throw std::runtime_error("No se eligió una lista de precios para la política.");
        return *options_.priceList;
    }

    // The list named in D; an empty or unknown name gives the system prices (null), with no line.
    Value rowPriceList(const std::string& name) {
        // An empty D gives null at once, without a query.
        if (name.empty()) return {};
        const std::int64_t id =
            lists_.get(name, [&] { return priceList_->id(*transaction_, name, "PRECIO_EMPRESA_ID"); });
        // 0 means there is no such list, which the row stores as null, meaning the system prices.
        return id ? Value(id) : Value();
    }

    const PromotionOptions& options_;
    std::optional<Lookup> priceList_;
    RememberedAnswers<std::int64_t> lists_;  // by name; 0: none. The load stores none.
};

}  // namespace

RunResult loadPromotionPolicy(Tdm& dm, UserPort& port, LoadLog& log, const PromotionOptions& options) {
    // The load lives on the stack for the whole run, and options must outlive it.
    PromotionLoad load(dm, options);
    return runPolicyLoad(dm, port, log, load);
}

}  // namespace velmora::policies
