// The steps every discount policy load is made of: the policy header step, the detail
// purge, the discount check, the target lookups and the detail write, and the load that
// runs them on fdPoliticasTrans. Each policy (promotion, volume, client, article,
// maximum) is a description of its tables, SQL texts and log texts plus its own row
// checks; the steps here read that description and never branch on the policy.
//
//     class MaximumLoad : public PolicyLoad {
//     public:
//         MaximumLoad(Tdm& dm, const MaximumOptions& o) : PolicyLoad(dm, maximum(), o.policy), options_(o) {}
//         std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
//     protected:
//         std::vector<HeaderField> headerFields() override { return {{"NOMBRE", request().name}, ...}; }
//         std::optional<DetailRow> checkRow(const Row& r, LoadLog& log) override {
//             return discountTargetRow(r, 3, "DESCUENTO_MAXIMO", log);  // discount, type and target
//         }
//     };
//
//     MaximumLoad load(dm, options);
//     runPolicyLoad(dm, port, log, load);
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/lookups.h"
#include "frame/row_loader.h"
#include "sheet/regional.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmora::policies {

// A value for one named parameter; monostate is null.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, db::Date, db::Time, db::Timestamp>;

struct Field {
    std::string name;
    Value value;
};
using Fields = std::vector<Field>;

// Sets on the statement every field whose ":NAME" its SQL holds; the others are left alone.
void bindPresent(db::Statement& statement, const Fields& fields);

// The quoted pieces of a statement joined by line breaks, so that no piece runs into the next.
std::string sqlLines(const std::vector<std::string>& pieces);

// A yes/no column: "S" when the box is ticked, else "N".
Value flag(bool ticked);

// The current date and time, for FECHA_HORA_ULT_MODIF.
db::Timestamp now();

// What the loads have in common on their page and on the folder.
struct PolicyRequest {
    std::string path;          // the page's path field
    std::string name;          // the policy name
    bool updatePolicy = false; // cheActualizaPolitica "Actualizar Política"
    bool purgeDetail = false;  // cheEliminaDetalle "Si actualiza, eliminar detalle"
};

// Header columns written on insert, on update or on both.
enum class Written { Always, OnInsert, OnUpdate };

struct HeaderField {
    std::string column;
    Value value;
    Written written = Written::Always;
};

// The header table of a policy and the lines its header step logs.
struct PolicyHeader {
    std::string table;         // POLITICAS_DSCTOS_PROMOCION
    std::string keyColumn;     // POLITICA_DSCTO_PROMO_ID, also the rows' parameter
    std::string lookupSql;     // by NOMBRE
    std::string insertedLine;  // "INSERTA ENCABEZADO\t"
    std::string updatedLine;   // "ACTUALIZANDO ENCABEZADO\t"
};

// How an updated detail row logs the previous discount.
enum class PreviousLine {
    None,   // nothing
    Tabs,   // "ACTUALIZANDO" ‹tab› name ‹tab› "LINEA: " n ‹tab› "DESCUENTO PREVIO" ‹tab› old
    Commas  // "ACTUALIZANDO," name ",LINEA: " n ",DESCUENTO PREVIO" old
};

// One detail table of a policy, by the row's type.
struct DetailKind {
    char type;                   // 'A', 'G', 'L', 'D', 'C', 'Z', 'T'
    std::string targetColumn;    // ARTICULO_ID; empty for the general volume tier
    std::string keyColumn;       // DSCTO_PROMO_ART_ID
    std::string selectSql;       // the existing test
    std::string insertSql;
    std::string updateSql;
    bool updatesByRowKey = false;  // the update names the existing row by its own key
    std::string insertedLine;      // logged with name and row after an insert; empty: none
    PreviousLine previousLine = PreviousLine::None;
    std::string updatedLine;       // logged with name and row after an update; empty: none
    std::string existsReason;      // "EL ARTICULO YA EXISTE"
};

// Everything the shared steps need to know of one policy.
struct PolicyDescription {
    Loader loader;
    PolicyHeader header;
    std::vector<std::string> purgeSql;  // run in this order with the policy key
    std::vector<DetailKind> details;
    std::string previousColumn;         // DESCUENTO, DESCUENTO_MAXIMO; empty: none
    // The warnings of an empty path and an empty name, and whether the log is cleared
    // before they are checked.
    std::string noPathWarning = "Seleccione un archivo antes de continuar.";
    std::string noNameWarning = "Escriba el nombre de la política.";
    bool clearsLogFirst = false;
};

// The line of an existing policy that is not updated.
inline const char* kPolicyExists = "IGNORADO\t\tLINEA: \tLA POLITICA YA SE ENCUENTA REGISTRADA";

// The longest policy name the header tables hold. A longer one fails the run: a name cut
// to fit could find and update another policy.
constexpr std::size_t kPolicyNameWidth = 50;

// The discount check: the float test, then 0 < d < 100 on the value rounded to the
// 6 decimals the discount columns keep (NUMERIC(18,6)); the value given is the rounded one.
constexpr double kDiscountScaleFactor = 1e6;
enum class DiscountVerdict { Valid, NotNumber, OutOfRange };
struct Discount {
    DiscountVerdict verdict;
    double value = 0;
};
Discount judgeDiscount(const std::string& text, const sheet::Regional& regional = sheet::Regional::current());

// The warnings of the pages with a general discount, in the order they are checked:
// the path, the name (the description's texts), then the general discount.
std::optional<std::string> generalDiscountWarning(const PolicyDescription& description, const PolicyRequest& request,
                                                  const std::string& generalDiscount);

// A general discount of the page: the float test, no range check; anything else fails the run.
double generalDiscount(const std::string& text);

// The detail one row writes.
struct DetailRow {
    const DetailKind* kind = nullptr;
    std::int64_t target = 0;  // 0 for the general volume tier
    Fields values;            // the row's own parameters (DESCUENTO, PRECIO_EMPRESA_ID ...)
};

// The lookups of the rows' targets by type: articles by name then key, groups and lines by
// name. Over a network each question is a round trip: the articles' names and keys are read
// once, and each group or line name is asked once per run (the loads store none).
struct TargetLookups {
    explicit TargetLookups(db::Attachment& connection);
    ArticleFinder article;
    Lookup group;
    Lookup line;
    RememberedAnswers<std::int64_t> groups, lines;  // 0: none of that name
};

// A policy load: the row loader's work for one policy description. The load adds its
// columns, its header values and its row checks.
class PolicyLoad : public RowWork {
public:
    PolicyLoad(Tdm& dm, const PolicyDescription& description, const PolicyRequest& request);
    ~PolicyLoad() override;

    std::size_t keyColumn() const override { return 0; }
    std::optional<std::string> precondition() const override;
    bool clearsLogBeforeChecks() const override { return description_.clearsLogFirst; }
    std::vector<std::string> reservedTables() const override { return {description_.header.table}; }
    void begin(db::Transaction& transaction) override;
    // The policy header step and the detail purge.
    bool beforeRows(LoadLog& log) override;
    void row(const Row& row, LoadLog& log) override;

    const PolicyDescription& description() const { return description_; }
    const PolicyRequest& request() const { return request_; }

protected:
    // The header columns of this run, from the page. May fail the run (no price list
    // chosen, a general discount that is no number).
    virtual std::vector<HeaderField> headerFields() = 0;
    // The load's own statements, prepared once per run.
    virtual void prepareLookups(db::Attachment& connection) { (void)connection; }
    // The row's checks and lookups: the detail to write, or nothing after logging why not.
    virtual std::optional<DetailRow> checkRow(const Row& row, LoadLog& log) = 0;

    // Shared row steps the loads use in their checks.
    // The discount check on a cell: its value, or nothing after logging the reason.
    std::optional<double> checkedDiscount(const std::string& text, const char* notNumber, int row, LoadLog& log) const;
    // The detail table of the type in cell A (any case), or nullptr after logging reason.
    const DetailKind* checkedType(const std::string& a, const char* reason, int row, LoadLog& log) const;
    // The target of an article, group or line row (name C, key B), or 0 after logging why.
    std::int64_t findTarget(char type, const std::string& name, const std::string& key, int row, LoadLog& log);
    // The row steps of the article, maximum and promotion loads: type in A, key in B,
    // name in C, the discount in column `discountColumn` (logged "EL VALOR NO ES
    // NUMERICO"), stored as `discountParameter` with CLAVE_ARTICULO = B.
    std::optional<DetailRow> discountTargetRow(const Row& row, std::size_t discountColumn,
                                               const std::string& discountParameter, LoadLog& log);

    Tdm& dm_;
    const PolicyDescription& description_;
    const PolicyRequest& request_;
    db::Transaction* transaction_ = nullptr;

private:
    struct DetailStatements;
    void checkName() const;
    void purge();
    void writeDetail(const DetailRow& detail, const std::string& name, int row, LoadLog& log);
    void logPrevious(const DetailKind& kind, const std::string& name, int row, const std::string& old, LoadLog& log);
    DetailStatements& statementsOf(const DetailKind& kind);

    std::int64_t policyKey_ = 0;
    std::unique_ptr<db::Statement> lookup_;
    std::unique_ptr<TargetLookups> targets_;
    std::vector<std::unique_ptr<DetailStatements>> details_;  // in the order of description_.details
    std::optional<IdBlocks> idBlocks_;  // the detail rows' keys, from the first detail row on
};

// Runs a policy load on the row loader with the settings of its tab.
RunResult runPolicyLoad(Tdm& dm, UserPort& port, LoadLog& log, PolicyLoad& load);

// The lookup of a price list by name of the promotion and volume rows.
inline const char* kPriceListByName = "select * from PRECIOS_EMPRESA P \nwhere P.nombre = :c_nombre";

}  // namespace velmora::policies
