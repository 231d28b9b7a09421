/*
 * Assigns article labels from a workbook, one label per row: B names the article (A is its key
 * when the name is not found) and C the label, a value of the classifier "Etiquetador de
 * artículos". runRowLoader drives LabelRows: begin() prepares every statement on the run's
 * transaction, row() handles each sheet row in order, and fail() names the failing row. The state
 * shared across rows is the set of articles already cleared, the names seen by row number, and an
 * in-memory list of labelled articles that spares a query for articles with no labels.
 */
#include "catalogs/articles/labels.h"
#include "frame/column_match.h"

#include "catalogs/articles/classifier_queries.h"
#include "frame/lookups.h"
#include "frame/row_checks.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace velmora::articles {

// Only C is listed as required; B, which keyColumn() also returns, is the column the region
// follows, and A and B are matched by any of their accepted captions.
const LoadTemplate kLabelTemplate{
    {
        "[A] CLAVE ARTICULO",
        "[B] ARTICULO (*)",
        "[C] ETIQUETA (*)",
    },
    {"C"}, "B",
    {
        {"A", kArticleKeyCaptions},
        {"B", kArticleNameCaptions},
    },
};

namespace {

// Indexes into columns(), so r[B] is the second listed column, the article name.
enum Column { A, B, C };

const char* kLabelClassifier = "Etiquetador de artículos";
const char* kFindArticle = "SELECT * FROM ARTICULOS WHERE NOMBRE = :NOMBRE";
const char* kFindKey = "SELECT * FROM claves_articulos where CLAVE_ARTICULO = :CLAVE_ARTICULO";
// The label values the article carries under one classifier; these are what deletePrevious
// removes.
const char* kCarriedLabels =
    "SELECT e.valor_clasif_id FROM ELEMENTOS_CAT_CLASIF E \r\nINNER JOIN CLASIFICADORES_CAT_VALORES CV \r\n"
    "ON CV.valor_clasif_id = E.valor_clasif_id \r\nWHERE E.elemento_id = :ARTICULO_ID \r\n"
    "AND CV.clasificador_id = :CLASIFICADOR_ID";
// Matches the value on its own, without the classifier, since a value id already belongs to one
// classifier.
const char* kCarriesLabel =
    "SELECT * FROM ELEMENTOS_CAT_CLASIF E \r\nWHERE E.elemento_id = :ARTICULO_ID \r\n"
    "AND  e.valor_clasif_id = :VALOR_CLASIF_ID";
// Read once into labelled_: every (article, classifier) pair holding some value, used to skip
// kCarriedLabels for articles that cannot have any.
const char* kLabelledArticles =
    "SELECT E.ELEMENTO_ID, CV.CLASIFICADOR_ID FROM ELEMENTOS_CAT_CLASIF E \r\n"
    "INNER JOIN CLASIFICADORES_CAT_VALORES CV ON CV.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID";
const char* kRemoveLabel =
    "DELETE FROM ELEMENTOS_CAT_CLASIF WHERE ELEMENTO_ID = :ELEMENTO_ID AND VALOR_CLASIF_ID = :VALOR_CLASIF_ID";

class LabelRows : public RowWork {
public:
    LabelRows(Tdm& dm, const LabelOptions& options) : dm_(dm), options_(options) {}
    std::vector<std::string> reservedTables() const override {
        return {"CLASIFICADORES_CAT", "CLASIFICADORES_CAT_VALORES", "ELEMENTOS_CAT_CLASIF"};
    }

    std::vector<std::string> columns() const override { return {"A", "B", "C"}; }
    std::size_t keyColumn() const override { return B; }
    const LoadTemplate* captions() const override { return &kLabelTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kLabelTemplate, columns()); }

    // Must run before any row(): every statement and lookup uses the stored transaction. cleared_
    // and names_ are emptied so deletePrevious again acts once per article in this run.
    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        idBlocks_.emplace(dm_);
        q_ = std::make_unique<ClassifierQueries>(dm_, transaction, ClassifierInsert::None);
        article_ = std::make_unique<ArticleFinder>(dm_.fdConexion, kFindArticle, kFindKey);
        article_->readAllOnce();
        labelled_.emplace(kLabelledArticles);
        carriedLabels_ = std::make_unique<db::Statement>(dm_.fdConexion, kCarriedLabels);
        carriesLabel_ = std::make_unique<db::Statement>(dm_.fdConexion, kCarriesLabel);
        removeLabel_ = std::make_unique<db::Statement>(dm_.fdConexion, kRemoveLabel);
        cleared_.clear();
        names_.clear();
    }

    void row(const Row& r, LoadLog& log) override {
        const int n = r.number;
        const std::string line = "\tLINEA: " + std::to_string(n);
        // name_ is set before any lookup so that a failure raised later in this row can still name
        // it.
        name_ = cutToWidth(r[B], kArticleNameWidth, "CAMPO ARTICULO EXCEDE LOS CARACTERES, SE RECORTO A 200.", n, log);
        const std::string name = name_;
        // Kept by row number because a queued write may fail only when a later row sends its
        // batch.
        names_[n] = name_;
        const std::string label =
            cutToWidth(r[C], kClassifierValueWidth, "CAMPO ETIQUETA EXCEDE LOS CARACTERES, SE RECORTO A 50.", n, log);

        const std::int64_t article = article_->find(*transaction_, name, r[A]);
        if (article == 0) return log.ignored(name, n, "EL ARTICULO NO EXISTE");

        const std::int64_t classifier = q_->findClassifier(kLabelClassifier, kLabelClassifier);
        if (classifier == 0)
            return log.ignored(name, n, std::string("EL CLASIFICADOR \"") + kLabelClassifier + "\" NO EXISTE");

        std::int64_t labelId = q_->findValue(classifier, label);
        if (labelId == 0) {
            if (!options_.createLabel) return log.ignored(name, n, "LA ETIQUETA NO EXISTE");
            labelId = q_->createValue(classifier, label);
            log.add("Nueva Etiqueta Creada\t" + label + line);
        }

        // The article's labels are deleted on its first row only: later rows add theirs.
        const bool firstRowOfArticle = cleared_.insert(article).second;
        const std::vector<std::int64_t> carried = carriedLabelIds(article, classifier);
        if (!carried.empty()) {
            if (options_.deletePrevious && firstRowOfArticle) {
                log.add("ELIMINAR\t" + name + line + "\tETIQUETAS PREVIAS DEL ARTICULO");
                for (std::int64_t id : carried)
                    removeLabel_->set("ELEMENTO_ID", article).set("VALOR_CLASIF_ID", id).execute(*transaction_);
            } else if (carries(article, labelId)) {
                return;
            }
        }
        q_->assign(article, labelId);
        // Records the new pair so that later rows for this article pass mayHold() and read the
        // labels assigned in this run.
        labelled_->add(article, classifier);
        log.add("NUEVA ETIQUETA ASIGNADA\t" + name + line);
    }

    // A refused row may be found rows later, when its batch is sent: the line names that row.
    void fail(RunSteps& steps, const std::string& text) override {
        // Falls back to the current name_ when the failing row was never recorded.
        auto named = names_.find(steps.currentRow());
        namedRowFailure(steps, named != names_.end() ? named->second : name_, text);
    }

private:
    std::vector<std::int64_t> carriedLabelIds(std::int64_t article, std::int64_t classifier) {
        std::vector<std::int64_t> ids;
        // When the pair is neither in the startup list nor added in this run, the article holds no
        // label and the query is not run.
        if (!labelled_->mayHold(dm_.fdConexion, *transaction_, article, classifier)) return ids;
        carriedLabels_->set("ARTICULO_ID", article).set("CLASIFICADOR_ID", classifier);
        carriedLabels_->open(*transaction_);
        while (carriedLabels_->fetch()) ids.push_back(carriedLabels_->asInt64(0));
        carriedLabels_->close();
        return ids;
    }

    bool carries(std::int64_t article, std::int64_t label) {
        carriesLabel_->set("ARTICULO_ID", article).set("VALOR_CLASIF_ID", label);
        const bool found = carriesLabel_->openFirst(*transaction_);
        carriesLabel_->close();
        return found;
    }

    Tdm& dm_;
    const LabelOptions options_;
    db::Transaction* transaction_ = nullptr;
    std::optional<IdBlocks> idBlocks_;
    std::unique_ptr<ClassifierQueries> q_;
    std::unique_ptr<ArticleFinder> article_;
    std::unique_ptr<db::Statement> carriedLabels_, carriesLabel_, removeLabel_;
    // The articles with a value of a classifier, read once: only those need their labels read.
    std::optional<StoredPairs> labelled_;
    std::unordered_set<std::int64_t> cleared_;  // articles whose first row has passed
    std::string name_;                          // B of the row being handled, for the failure line
    std::unordered_map<int, std::string> names_;  // B of each row handled, by row
};

}  // namespace

// A new LabelRows per call, so no cleared article or remembered name carries over from an earlier
// run.
RunResult loadLabels(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const LabelOptions& options) {
    LabelRows rows(dm, options);
    return runRowLoader(loaderSettings(Loader::Labels), dm, port, log, request, rows);
}

}  // namespace velmora::articles
