/*
 * Loads a maximum discount policy: the header (name, general maximum, enabled flag, validity
 * dates, last-change time) comes from the page options, and each workbook row names a group, line
 * or article with its maximum discount. maximum() describes the tables and SQL once; MaximumLoad
 * supplies the columns, the header values and the row check, and runPolicyLoad drives the run.
 * maximumWarning reads the same description, so the page's warning and the load's precondition()
 * give the same text.
 */
#include "policies/maximum.h"

namespace velmora::policies {

// Same captions and required cells A, C and D as the article policy template; here column D feeds
// DESCUENTO_MAXIMO.
const LoadTemplate kMaximumTemplate{
    {
        "[A] TIPO (*)",
        "      G = Grupo, L = Linea, A = Artículo",
        "[B] CLAVE ARTICULO ",
        "      (Omitir si es Grupo/Linea)",
        "[C] GRUPO/LINEA/ARTICULO (*)",
        "[D] DESCUENTO (*)",
    },
    {"A", "C", "D"}, "A",
};

namespace {

// Zero-based Row indexes matching columns(); D=3 is the maximum cell.
enum Column { A, B, C, D };

// The UPDATEs match the target id AND this policy id, so the same group, line or article under
// another maximum policy is left untouched.
const char* kPolicyKey = "WHERE POLITICA_DSCTO_MAXIMO_ID = :POLITICA_DSCTO_MAXIMO_ID ";
const char* kUpdateEnd = "AND POLITICA_DSCTO_MAXIMO_ID = :POLITICA_DSCTO_MAXIMO_ID;";

const PolicyDescription& maximum() {
    // Built on the first call and shared by the load and maximumWarning. It holds the header
    // table, key and name select with their log texts, and three DELETEs for this policy's
    // article, group and line rows. Then come one entry per type A, G and L, the detail value
    // column DESCUENTO_MAXIMO, and the two page messages.
    static const PolicyDescription description{
        Loader::MaximumPolicy,
        {"POLITICAS_DSCTOS_MAXIMOS", "POLITICA_DSCTO_MAXIMO_ID",
         sqlLines({"SELECT * FROM POLITICAS_DSCTOS_MAXIMOS", "WHERE NOMBRE = :NOMBRE"}),
         "NUEVA\t\tLINEA: \tSE CREO NUEVA POLITICA", "ACTUALIZA\t\tLINEA: \tSE ACTUALIZA POLITICA"},
        {sqlLines({"DELETE FROM DSCTOS_MAX_ARTS ", "WHERE POLITICA_DSCTO_MAXIMO_ID = :POLITICA_DSCTO_MAXIMO_ID"}),
         sqlLines({"DELETE FROM DSCTOS_MAX_GRUPOS ", "WHERE POLITICA_DSCTO_MAXIMO_ID = :POLITICA_DSCTO_MAXIMO_ID"}),
         sqlLines({"DELETE FROM DSCTOS_MAX_LINEAS ", "WHERE POLITICA_DSCTO_MAXIMO_ID = :POLITICA_DSCTO_MAXIMO_ID"})},
        {
            {'A', "ARTICULO_ID", "DSCTO_MAX_ART_ID",
             sqlLines({"SELECT * FROM DSCTOS_MAX_ARTS ", kPolicyKey, "AND ARTICULO_ID = :ARTICULO_ID"}),
             sqlLines({"INSERT INTO DSCTOS_MAX_ARTS ", "(DSCTO_MAX_ART_ID, POLITICA_DSCTO_MAXIMO_ID, ",
                       "CLAVE_ARTICULO, ARTICULO_ID, DESCUENTO_MAXIMO) ", "VALUES (:DSCTO_MAX_ART_ID, ",
                       ":POLITICA_DSCTO_MAXIMO_ID, :CLAVE_ARTICULO, ", ":ARTICULO_ID, :DESCUENTO_MAXIMO);"}),
             sqlLines({"UPDATE DSCTOS_MAX_ARTS SET  ", "DESCUENTO_MAXIMO = :DESCUENTO_MAXIMO ",
                       "WHERE ARTICULO_ID = :ARTICULO_ID ", kUpdateEnd}),
             false, "", PreviousLine::Commas, "", "EL ARTICULO YA EXISTE"},
            {'G', "GRUPO_LINEA_ID", "DSCTO_MAX_GRUPO_ID",
             sqlLines({"SELECT * FROM DSCTOS_MAX_GRUPOS ", kPolicyKey, "AND GRUPO_LINEA_ID = :GRUPO_LINEA_ID"}),
             sqlLines({"INSERT INTO DSCTOS_MAX_GRUPOS ", "(DSCTO_MAX_GRUPO_ID, ", "POLITICA_DSCTO_MAXIMO_ID, ",
                       "GRUPO_LINEA_ID, DESCUENTO_MAXIMO) ", "VALUES (:DSCTO_MAX_GRUPO_ID, ",
                       ":POLITICA_DSCTO_MAXIMO_ID, ", ":GRUPO_LINEA_ID, :DESCUENTO_MAXIMO);"}),
             sqlLines({"UPDATE DSCTOS_MAX_GRUPOS SET  ", "DESCUENTO_MAXIMO = :DESCUENTO_MAXIMO ",
                       "WHERE GRUPO_LINEA_ID = :GRUPO_LINEA_ID ", kUpdateEnd}),
             false, "", PreviousLine::Commas, "", "EL GRUPO YA EXISTE"},
            {'L', "LINEA_ARTICULO_ID", "DSCTO_MAX_LINEA_ID",
             sqlLines({"SELECT * FROM DSCTOS_MAX_LINEAS ", kPolicyKey, "AND LINEA_ARTICULO_ID = :LINEA_ARTICULO_ID"}),
             sqlLines({"INSERT INTO DSCTOS_MAX_LINEAS ", "(DSCTO_MAX_LINEA_ID, ", "POLITICA_DSCTO_MAXIMO_ID, ",
                       "LINEA_ARTICULO_ID, DESCUENTO_MAXIMO) ", "VALUES (:DSCTO_MAX_LINEA_ID, ",
                       ":POLITICA_DSCTO_MAXIMO_ID, ", ":LINEA_ARTICULO_ID, :DESCUENTO_MAXIMO);"}),
             sqlLines({"UPDATE DSCTOS_MAX_LINEAS SET  ", "DESCUENTO_MAXIMO = :DESCUENTO_MAXIMO ",
                       "WHERE LINEA_ARTICULO_ID = :LINEA_ARTICULO_ID ", kUpdateEnd}),
             false, "", PreviousLine::Tabs, "", "LA LINEA YA EXISTE"},
        },
        "DESCUENTO_MAXIMO",
        "Seleccione la ruta del archivo antes de continuar",
        "Agregue el nombre de la politica antes de continuar",
        true,
    };
    return description;
}

class MaximumLoad : public PolicyLoad {
public:
    MaximumLoad(Tdm& dm, const MaximumOptions& options) : PolicyLoad(dm, maximum(), options.policy), options_(options) {}

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    const LoadTemplate* captions() const override { return &kMaximumTemplate; }
    // Turns the template's required letters A, C and D into their positions within columns().
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kMaximumTemplate, columns()); }
    // An empty result lets the load run; otherwise it returns the same text the page shows.
    std::optional<std::string> precondition() const override { return maximumWarning(options_); }

protected:
    // Without validity, ES_PERMANENTE is flag(true) and both dates are empty Values. With
    // validity, the page's first and last day are written. FECHA_HORA_ULT_MODIF is marked
    // Written::OnUpdate.
    std::vector<HeaderField> headerFields() override {
        return {
            {"NOMBRE", request().name},
            {"DESCUENTO_MAXIMO", generalDiscount(options_.generalMaximum)},
            {"HABILITADA", flag(options_.enabled)},
            {"ES_PERMANENTE", flag(!options_.validity)},
            {"FECHA_INI_VIGENCIA", options_.validity ? Value(options_.firstDay) : Value()},
            {"FECHA_FIN_VIGENCIA", options_.validity ? Value(options_.lastDay) : Value()},
            {"FECHA_HORA_ULT_MODIF", now(), Written::OnUpdate},
        };
    }

    std::optional<DetailRow> checkRow(const Row& r, LoadLog& log) override {
        // Column D (index 3) supplies DESCUENTO_MAXIMO for the row's group, line or article.
        return discountTargetRow(r, D, "DESCUENTO_MAXIMO", log);
    }

private:
    // Borrowed by reference: the options must outlive the load. They do, because the load only
    // lives inside loadMaximumPolicy.
    const MaximumOptions& options_;
};

}  // namespace

std::optional<std::string> maximumWarning(const MaximumOptions& options) {
    // Checks the request and the general maximum against this policy's description.
    return generalDiscountWarning(maximum(), options.policy, options.generalMaximum);
}

RunResult loadMaximumPolicy(Tdm& dm, UserPort& port, LoadLog& log, const MaximumOptions& options) {
    // The load is a local that borrows `options`, and runPolicyLoad finishes with it before it is
    // destroyed.
    MaximumLoad load(dm, options);
    return runPolicyLoad(dm, port, log, load);
}

}  // namespace velmora::policies
