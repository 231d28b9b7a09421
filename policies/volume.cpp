/*
 * Loads a volume discount policy: a header built from the page's options, and tier rows read from
 * the workbook's columns A to F. volume() describes the tables and SQL for the header and for four
 * tier kinds, each keyed by the type letter in column A. VolumeLoad plugs that description and the
 * per-row checks into PolicyLoad, and loadVolumePolicy hands it to runPolicyLoad. Each row is
 * checked for discount, minimum units, type, price list and target, in that order, and becomes a
 * DetailRow carrying UNIDADES, PRECIO_EMPRESA_ID and DESCUENTO. Price list names go through a
 * Lookup created in prepareLookups and are remembered per name.
 */
#include "policies/volume.h"

#include "sheet/values.h"

namespace velmora::policies {

// The help lines shown for the template, followed by the letters of the columns a row must fill:
// type, target, discount and minimum units.
const LoadTemplate kVolumeTemplate{
    {
        "[A] TIPO (*)",
        "      D = Descuento general ",
        "      G = Grupo ",
        "      L = Linea ",
        "      A = Artículo",
        "[B] CLAVE ARTICULO ",
        "      (Omitir si es General/Grupo/Linea)",
        "[C] GRUPO/LINEA/ARTICULO (*)",
        "      (Cualquier valor si es general)",
        "[D] NOMBRE_PRECIO (*)",
        "[E] DESCUENTO (*)",
        "[F] UNIDADES  MINIMAS (*)",
    },
    {"A", "C", "E", "F"}, "A",
};

namespace {

// Positions of the sheet columns within a row, so that r[E] is the fifth cell, the discount.
enum Column { A, B, C, D, E, F };

constexpr double kLargestUnits = 9223372036854.0;  // NUMERIC(18,6)

// Shared SQL fragments. Every UPDATE ends with kUpdateEnd, so it only touches rows that belong to
// this policy, even where another policy has the same target and units.
const char* kPolicyKey = "WHERE POLITICA_DSCTO_VOLUMEN_ID = :POLITICA_DSCTO_VOLUMEN_ID ";
const char* kUpdateEnd = "AND POLITICA_DSCTO_VOLUMEN_ID = :POLITICA_DSCTO_VOLUMEN_ID;";
const char* kSetValues = "PRECIO_EMPRESA_ID = :PRECIO_EMPRESA_ID, DESCUENTO = :DESCUENTO ";

// Built once, on the first call, as a function-local static, and returned by reference, so every
// VolumeLoad shares the same description. The four DELETE statements each clear one tier table,
// and each is limited to the policy's id.
const PolicyDescription& volume() {
    // Each detail kind's SELECT matches on the policy, the target (if any) and UNIDADES. So one
    // article with minimums of 10 and 50 units gives two separate tiers, while a second row with
    // the same article and 10 units finds the first tier. The 'D' kind has no target column, so
    // general tiers are told apart by units alone.
    static const PolicyDescription description{
        Loader::VolumePolicy,
        {"POLITICAS_DSCTOS_VOLUMEN", "POLITICA_DSCTO_VOLUMEN_ID",
         sqlLines({"SELECT * FROM POLITICAS_DSCTOS_VOLUMEN", "WHERE NOMBRE = :NOMBRE"}), "INSERTA\t", "ACTUALIZANDO\t"},
        {sqlLines({"DELETE FROM DSCTOS_VOL_ARTS ", "WHERE POLITICA_DSCTO_VOLUMEN_ID = :POLITICA_DSCTO_VOLUMEN_ID"}),
         sqlLines({"DELETE FROM DSCTOS_VOL_LINEAS ", "WHERE POLITICA_DSCTO_VOLUMEN_ID = :POLITICA_DSCTO_VOLUMEN_ID"}),
         sqlLines({"DELETE FROM DSCTOS_VOL_GRUPOS ", "WHERE POLITICA_DSCTO_VOLUMEN_ID = :POLITICA_DSCTO_VOLUMEN_ID"}),
         sqlLines({"DELETE FROM DSCTOS_VOL_GLOBALES ", "WHERE POLITICA_DSCTO_VOLUMEN_ID = :POLITICA_DSCTO_VOLUMEN_ID"})},
        {
            {'A', "ARTICULO_ID", "DSCTO_VOL_ART_ID",
             sqlLines({"SELECT * FROM DSCTOS_VOL_ARTS ", kPolicyKey, "AND ARTICULO_ID = :ARTICULO_ID AND UNIDADES = :UNIDADES"}),
             sqlLines({"INSERT INTO DSCTOS_VOL_ARTS ", "(DSCTO_VOL_ART_ID, POLITICA_DSCTO_VOLUMEN_ID, ",
                       "ARTICULO_ID, UNIDADES, PRECIO_EMPRESA_ID, ", "DESCUENTO) ", "VALUES (:DSCTO_VOL_ART_ID, ",
                       ":POLITICA_DSCTO_VOLUMEN_ID, :ARTICULO_ID, ", ":UNIDADES, :PRECIO_EMPRESA_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_VOL_ARTS SET  ", kSetValues,
                       "WHERE ARTICULO_ID = :ARTICULO_ID AND UNIDADES = :UNIDADES", kUpdateEnd}),
             false, "", PreviousLine::Tabs, "", "EL ARTICULO YA EXISTE"},
            {'G', "GRUPO_LINEA_ID", "DSCTO_VOL_GRUPO_ID",
             sqlLines({"SELECT * FROM DSCTOS_VOL_GRUPOS ", kPolicyKey, "AND UNIDADES = :UNIDADES",
                       "AND GRUPO_LINEA_ID = :GRUPO_LINEA_ID"}),
             sqlLines({"INSERT INTO DSCTOS_VOL_GRUPOS ", "(DSCTO_VOL_GRUPO_ID, ",
                       "POLITICA_DSCTO_VOLUMEN_ID, GRUPO_LINEA_ID, ", "UNIDADES, PRECIO_EMPRESA_ID, DESCUENTO) ",
                       "VALUES (:DSCTO_VOL_GRUPO_ID, ", ":POLITICA_DSCTO_VOLUMEN_ID, :GRUPO_LINEA_ID, ",
                       ":UNIDADES, :PRECIO_EMPRESA_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_VOL_GRUPOS SET  ", kSetValues,
                       "WHERE GRUPO_LINEA_ID = :GRUPO_LINEA_ID and UNIDADES = :UNIDADES ", kUpdateEnd}),
             false, "", PreviousLine::Tabs, "", "EL GRUPO YA EXISTE"},
            {'L', "LINEA_ARTICULO_ID", "DSCTO_VOL_LINEA_ID",
             sqlLines({"SELECT * FROM DSCTOS_VOL_LINEAS ", kPolicyKey,
                       "AND LINEA_ARTICULO_ID = :LINEA_ARTICULO_ID AND UNIDADES = :UNIDADES"}),
             sqlLines({"INSERT INTO DSCTOS_VOL_LINEAS ", "(DSCTO_VOL_LINEA_ID, ",
                       "POLITICA_DSCTO_VOLUMEN_ID, LINEA_ARTICULO_ID, ", "UNIDADES, PRECIO_EMPRESA_ID, DESCUENTO) ",
                       "VALUES (:DSCTO_VOL_LINEA_ID, ", ":POLITICA_DSCTO_VOLUMEN_ID, :LINEA_ARTICULO_ID, ",
                       ":UNIDADES, :PRECIO_EMPRESA_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_VOL_LINEAS SET  ", kSetValues,
                       "WHERE LINEA_ARTICULO_ID = :LINEA_ARTICULO_ID AND UNIDADES = :UNIDADES ", kUpdateEnd}),
             false, "", PreviousLine::Tabs, "", "LA LINEA YA EXISTE"},
            {'D', "", "DSCTO_VOL_GLOBAL_ID",
             sqlLines({"SELECT * FROM DSCTOS_VOL_GLOBALES ", kPolicyKey, "AND UNIDADES = :UNIDADES"}),
             sqlLines({"INSERT INTO DSCTOS_VOL_GLOBALES ", "(DSCTO_VOL_GLOBAL_ID, ",
                       "POLITICA_DSCTO_VOLUMEN_ID, UNIDADES, ", "PRECIO_EMPRESA_ID, DESCUENTO) ",
                       "VALUES (:DSCTO_VOL_GLOBAL_ID, ", ":POLITICA_DSCTO_VOLUMEN_ID, :UNIDADES, ",
                       ":PRECIO_EMPRESA_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_VOL_GLOBALES SET  ", kSetValues, "WHERE UNIDADES = :UNIDADES ", kUpdateEnd}),
             false, "", PreviousLine::Tabs, "", "EL DSCTO GENERAL YA EXISTE"},
        },
        "DESCUENTO",
    };
    return description;
}

// Holds a reference to the caller's options. Those options must therefore outlive the load, as
// they do in loadVolumePolicy.
class VolumeLoad : public PolicyLoad {
public:
    VolumeLoad(Tdm& dm, const VolumeOptions& options) : PolicyLoad(dm, volume(), options.policy), options_(options) {}

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D", "E", "F"}; }
    // The required indexes are taken from kVolumeTemplate, not listed here, so that the template
    // shown to the user and the row check use the same list.
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kVolumeTemplate, columns()); }

protected:
    // With no validity the policy is flagged permanent and both dates are written as empty values.
    // With validity, the page's first and last day are written.
    std::vector<HeaderField> headerFields() override {
        return {
            {"NOMBRE", request().name},
            {"ES_DSCTO_EXCLUSIVO", flag(options_.exclusive)},
            {"HABILITADA", flag(options_.enabled)},
            {"ES_PERMANENTE", flag(!options_.validity)},
            {"FECHA_INI_VIGENCIA", options_.validity ? Value(options_.firstDay) : Value()},
            {"FECHA_FIN_VIGENCIA", options_.validity ? Value(options_.lastDay) : Value()},
            {"FECHA_HORA_ULT_MODIF", now(), Written::OnUpdate},
        };
    }

    // priceList_ is optional because it needs a live connection. It is created here, so this must
    // run before any row names a list that is not yet remembered.
    void prepareLookups(db::Attachment& connection) override {
        priceList_.emplace(connection, kPriceListByName, "c_nombre", kCatalogNameWidth);
    }

    // The checks run in a fixed order and stop at the first failure, so a row with a bad discount
    // and a bad type logs only the discount message. The price list never rejects a row. Example:
    // the cells L, empty, X, empty, 5 and 10 give discount 5, 10 units and kind L, then findTarget
    // looks up X; a 0 from findTarget drops the row.
    std::optional<DetailRow> checkRow(const Row& r, LoadLog& log) override {
        auto discount = checkedDiscount(r[E], "EL VALOR DESCUENTO NO ES NUMERICO", r.number, log);
        if (!discount) return std::nullopt;
        auto units = checkedUnits(r[F], r.number, log);
        if (!units) return std::nullopt;
        const DetailKind* kind = checkedType(r[A], "TIPO INVALIDO", r.number, log);
        if (!kind) return std::nullopt;
        const std::int64_t list = priceList(r[D], r.number, log);
        std::int64_t target = 0;
        // For kind 'D' the target column is empty, so no lookup is made and target stays 0.
        if (!kind->targetColumn.empty() && (target = findTarget(kind->type, r[C], r[B], r.number, log)) == 0)
            return std::nullopt;
        return DetailRow{kind, target, {{"UNIDADES", *units}, {"PRECIO_EMPRESA_ID", list}, {"DESCUENTO", *discount}}};
    }

private:
    // The minimum units: a number above 0, fractions allowed.
    static std::optional<double> checkedUnits(const std::string& text, int row, LoadLog& log) {
        // The text is parsed with the current regional settings, so on a system with a comma
        // decimal separator "0,5" reads as 0.5 and is accepted.
        std::optional<double> units = sheet::ParseFloat(text, sheet::Regional::current());
        if (!units) {
            log.ignored(row, "EL VALOR UNIDAD NO ES NUMERICO");
            return std::nullopt;
        }
        // Above what UNIDADES (NUMERIC(18,6)) holds the insert would be refused and the
        // whole run lost for one cell: such a row is skipped as an invalid minimum.
        if (*units <= 0 || *units > kLargestUnits) {
            log.ignored(row, "UNIDAD MINIMA INVALIDA");
            return std::nullopt;
        }
        return units;
    }

    // Always a number: the list named in D, or 0 (the system prices) for an empty or unknown name.
    std::int64_t priceList(const std::string& name, int row, LoadLog& log) {
        // An empty name means the system prices and skips the query.
        if (name.empty()) return 0;
        // lists_ remembers the answer for each name, so each distinct name is queried once per
        // load. A name found unknown is remembered as 0.
        if (std::int64_t id =
                lists_.get(name, [&] { return priceList_->id(*transaction_, name, "PRECIO_EMPRESA_ID"); }))
            return id;
        // The alert comes after the remembered lookup, so every row naming an unknown list logs
        // it, not just the first row.
        log.add("ALERTA\tLINEA: " + std::to_string(row) + "\tLISTA PRECIOS NO EXISTE SE ASIGNA PRECIOS DE SISTEMA");
        return 0;
    }

    const VolumeOptions& options_;
    std::optional<Lookup> priceList_;
    RememberedAnswers<std::int64_t> lists_;  // by name; 0: none. The load stores none.
};

}  // namespace

// The load lives on this frame and borrows options, and runPolicyLoad drives all of its steps
// before returning.
RunResult loadVolumePolicy(Tdm& dm, UserPort& port, LoadLog& log, const VolumeOptions& options) {
    VolumeLoad load(dm, options);
    return runPolicyLoad(dm, port, log, load);
}

}  // namespace velmora::policies
