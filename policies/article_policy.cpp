/*
 * Loads an article discount policy: the header (name, general discount, exclusive flag,
 * last-change time) comes from the page options, and each workbook row names a group, line or
 * article with its discount. articlePolicy() describes the tables and SQL once; ArticlePolicyLoad
 * supplies the columns, the header values and the per-row check, and runPolicyLoad drives the run
 * with them. articlePolicyWarning reads the same description, so the page's warning and the load's
 * precondition() give the same text.
 */
#include "policies/article_policy.h"

namespace velmora::policies {

// Caption lines shown as the template, then the letters whose cells are required: A, C and D. B
// may stay empty for groups and lines, as its caption says.
const LoadTemplate kArticlePolicyTemplate{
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

// Zero-based positions of the sheet columns, matching columns(): A=0 through D=3, so checkRow
// passes 3 as the discount cell.
enum Column { A, B, C, D };

// kPolicyKey scopes each detail SELECT to the policy being loaded. kUpdateEnd does the same for
// the UPDATEs, which match a target id AND this policy id, so the same article, group or line
// under another policy is left untouched.
const char* kPolicyKey = "WHERE POLITICA_DSCTO_ART_CLI_ID = :POLITICA_DSCTO_ART_CLI_ID ";
const char* kUpdateEnd = "AND POLITICA_DSCTO_ART_CLI_ID = :POLITICA_DSCTO_ART_CLI_ID;";

const PolicyDescription& articlePolicy() {
    // Built on the first call and shared by the load and articlePolicyWarning; a function-local
    // static is initialized only once. It holds the header table, key and name select with their
    // log texts, and three DELETEs for the policy's article, group and line rows. Then come one
    // entry per type letter A, G and L, the detail value column DESCUENTO, and the two page
    // messages.
    static const PolicyDescription description{
        Loader::ArticlePolicy,
        {"POLITICAS_DSCTOS_ART_CLI", "POLITICA_DSCTO_ART_CLI_ID",
         sqlLines({"SELECT * FROM POLITICAS_DSCTOS_ART_CLI", "WHERE NOMBRE = :NOMBRE", "OR :NOMBRE IS NULL"}),
         "NUEVA\t\tLINEA: \tSE CREO NUEVA POLITICA", "ACTUALIZA\t\tLINEA: \tSE ACTUALIZA POLITICA"},
        {sqlLines({"DELETE FROM DSCTOS_ARTCLI_ARTS ", "WHERE POLITICA_DSCTO_ART_CLI_ID = :POLITICA_DSCTO_ART_CLI_ID"}),
         sqlLines({"DELETE FROM DSCTOS_ARTCLI_GRUPOS ", "WHERE POLITICA_DSCTO_ART_CLI_ID = :POLITICA_DSCTO_ART_CLI_ID"}),
         sqlLines({"DELETE FROM DSCTOS_ARTCLI_LINEAS ", "WHERE POLITICA_DSCTO_ART_CLI_ID = :POLITICA_DSCTO_ART_CLI_ID"})},
        {
            {'A', "ARTICULO_ID", "DSCTO_ARTCLI_ART_ID",
             sqlLines({"SELECT * FROM DSCTOS_ARTCLI_ARTS ", kPolicyKey, "AND ARTICULO_ID = :ARTICULO_ID"}),
             sqlLines({"INSERT INTO DSCTOS_ARTCLI_ARTS ", "(DSCTO_ARTCLI_ART_ID, POLITICA_DSCTO_ART_CLI_ID, ",
                       "CLAVE_ARTICULO, ARTICULO_ID, DESCUENTO) ", "VALUES (:DSCTO_ARTCLI_ART_ID, ",
                       ":POLITICA_DSCTO_ART_CLI_ID, :CLAVE_ARTICULO, ", ":ARTICULO_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_ARTCLI_ARTS SET  ", "DESCUENTO = :DESCUENTO ", "WHERE ARTICULO_ID = :ARTICULO_ID ",
                       kUpdateEnd}),
             false, "", PreviousLine::Commas, "", "EL ARTICULO YA EXISTE"},
            {'G', "GRUPO_LINEA_ID", "DSCTO_ARTCLI_GRUPO_ID",
             sqlLines({"SELECT * FROM DSCTOS_ARTCLI_GRUPOS ", kPolicyKey, "AND GRUPO_LINEA_ID = :GRUPO_LINEA_ID"}),
             sqlLines({"INSERT INTO DSCTOS_ARTCLI_GRUPOS ", "(DSCTO_ARTCLI_GRUPO_ID, ", "POLITICA_DSCTO_ART_CLI_ID, ",
                       "GRUPO_LINEA_ID, DESCUENTO) ", "VALUES (:DSCTO_ARTCLI_GRUPO_ID, ",
                       ":POLITICA_DSCTO_ART_CLI_ID, ", ":GRUPO_LINEA_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_ARTCLI_GRUPOS SET  ", "DESCUENTO = :DESCUENTO ",
                       "WHERE GRUPO_LINEA_ID = :GRUPO_LINEA_ID ", kUpdateEnd}),
             false, "", PreviousLine::Commas, "", "EL GRUPO YA EXISTE"},
            {'L', "LINEA_ARTICULO_ID", "DSCTO_ARTCLI_LINEA_ID",
             sqlLines({"SELECT * FROM DSCTOS_ARTCLI_LINEAS ", kPolicyKey, "AND LINEA_ARTICULO_ID = :LINEA_ARTICULO_ID"}),
             sqlLines({"INSERT INTO DSCTOS_ARTCLI_LINEAS ", "(DSCTO_ARTCLI_LINEA_ID, ", "POLITICA_DSCTO_ART_CLI_ID, ",
                       "LINEA_ARTICULO_ID, DESCUENTO) ", "VALUES (:DSCTO_ARTCLI_LINEA_ID, ",
                       ":POLITICA_DSCTO_ART_CLI_ID, ", ":LINEA_ARTICULO_ID, :DESCUENTO);"}),
             sqlLines({"UPDATE DSCTOS_ARTCLI_LINEAS SET  ", "DESCUENTO = :DESCUENTO ",
                       "WHERE LINEA_ARTICULO_ID = :LINEA_ARTICULO_ID ", kUpdateEnd}),
             false, "", PreviousLine::Tabs, "", "LA LINEA YA EXISTE"},
        },
        "DESCUENTO",
        "Seleccione la ruta del archivo antes de continuar",
        "Agregue el nombre de la politica antes de continuar",
        true,
    };
    return description;
}

class ArticlePolicyLoad : public PolicyLoad {
public:
    ArticlePolicyLoad(Tdm& dm, const ArticlePolicyOptions& options)
        : PolicyLoad(dm, articlePolicy(), options.policy), options_(options) {}

    // Letters of the sheet columns read, in the order the Column enum indexes them.
    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    const LoadTemplate* captions() const override { return &kArticlePolicyTemplate; }
    std::vector<std::size_t> requiredColumns() const override {
        // Turns the template's required letters A, C and D into their positions within columns().
        return requiredIndexes(kArticlePolicyTemplate, columns());
    }
    // Same check as the page's warning; an empty optional lets the load run.
    std::optional<std::string> precondition() const override { return articlePolicyWarning(options_); }

protected:
    // FECHA_HORA_ULT_MODIF is marked Written::OnUpdate; the other fields carry no marker.
    std::vector<HeaderField> headerFields() override {
        return {
            {"NOMBRE", request().name},
            {"DESCUENTO", generalDiscount(options_.generalDiscount)},
            {"ES_DSCTO_EXCLUSIVO", flag(options_.exclusive)},
            {"FECHA_HORA_ULT_MODIF", now(), Written::OnUpdate},
        };
    }

    std::optional<DetailRow> checkRow(const Row& r, LoadLog& log) override {
        // Column D (index 3) holds the discount, stored into DESCUENTO; discountTargetRow also
        // gets the log for its messages.
        return discountTargetRow(r, D, "DESCUENTO", log);
    }

private:
    // Borrowed by reference: the options must outlive the load. They do, because the load only
    // lives inside loadArticlePolicy.
    const ArticlePolicyOptions& options_;
};

}  // namespace

std::optional<std::string> articlePolicyWarning(const ArticlePolicyOptions& options) {
    return generalDiscountWarning(articlePolicy(), options.policy, options.generalDiscount);
}

RunResult loadArticlePolicy(Tdm& dm, UserPort& port, LoadLog& log, const ArticlePolicyOptions& options) {
    // The load is a local that borrows `options`, and runPolicyLoad finishes with it before it is
    // destroyed.
    ArticlePolicyLoad load(dm, options);
    return runPolicyLoad(dm, port, log, load);
}

}  // namespace velmora::policies
