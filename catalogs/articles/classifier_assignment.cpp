/*
 * Gives existing articles a value of a classifier, one workbook row each: B names the article (A
 * may give its key), C the classifier and D the value. runRowLoader drives AssignmentRows, calling
 * begin once the transaction is open, row for each sheet row, and fail when a statement is
 * refused. Each row finds the article, then finds or creates the classifier and the value through
 * ClassifierQueries. When StoredPairs says the article may already hold a value of that
 * classifier, its current values are read. The row then inserts, skips or updates. names_ keeps
 * each row's article name so that a failure found later still names its row.
 */
#include "catalogs/articles/classifier_assignment.h"
#include "frame/column_match.h"

#include "catalogs/articles/classifier_queries.h"
#include "frame/lookups.h"
#include "frame/row_checks.h"
#include "sheet/values.h"

#include <memory>
#include <optional>
#include <unordered_map>

namespace velmora::articles {

// C and D are the required captions handed to requiredIndexes, B is the key column, and A and B
// may also be matched by any of the article key and name captions.
const LoadTemplate kClassifierAssignmentTemplate{
    {
        "[A] CLAVE ARTICULO\t",
        "[B] ARTICULO (*)\t",
        "[C] CLASIFICADOR (*)\t",
        "[D] VALOR (*)\t",
    },
    {"C", "D"}, "B",
    {
        {"A", kArticleKeyCaptions},
        {"B", kArticleNameCaptions},
    },
};

namespace {

// Indexes into columns(): r[B] is the second cell read, the article name.
enum Column { A, B, C, D };

const char* kFindArticle = "SELECT * FROM ARTICULOS WHERE NOMBRE = :NOMBRE";
const char* kFindKey = "SELECT * FROM claves_articulos \r\nwhere CLAVE_ARTICULO = :CLAVE_ARTICULO";
// Reads the value ids the article already holds for one classifier by joining its assignments to
// that classifier's values.
const char* kCurrentValues =
    "SELECT * FROM ELEMENTOS_CAT_CLASIF E \r\nINNER JOIN CLASIFICADORES_CAT_VALORES CV \r\n"
    "ON CV.valor_clasif_id = E.valor_clasif_id \r\nWHERE E.elemento_id = :ARTICULO_ID \r\n"
    "AND CV.clasificador_id = :CLASIFICADOR_ID";
// Every article-and-classifier pair that holds a value, read once into valued_ so that most rows
// never run kCurrentValues.
const char* kValuedArticles =
    "SELECT E.ELEMENTO_ID, CV.CLASIFICADOR_ID FROM ELEMENTOS_CAT_CLASIF E \r\n"
    "INNER JOIN CLASIFICADORES_CAT_VALORES CV ON CV.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID";
// Swaps one assignment: only the row holding the earlier value pre_id takes the new value, and any
// other value of the classifier stays.
const char* kUpdateValue =
    "update ELEMENTOS_CAT_CLASIF \r\nset valor_clasif_id = :valor_id \r\nwhere elemento_id = :art_id \r\n"
    "and valor_clasif_id = :pre_id;";

class AssignmentRows : public RowWork {
public:
    AssignmentRows(Tdm& dm, const ClassifierAssignmentOptions& options) : dm_(dm), options_(options) {}
    std::vector<std::string> reservedTables() const override {
        return {"CLASIFICADORES_CAT", "CLASIFICADORES_CAT_VALORES", "ELEMENTOS_CAT_CLASIF"};
    }

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    std::size_t keyColumn() const override { return B; }
    const LoadTemplate* captions() const override { return &kClassifierAssignmentTemplate; }
    std::vector<std::size_t> requiredColumns() const override {
        return requiredIndexes(kClassifierAssignmentTemplate, columns());
    }

    // Everything is prepared again for each transaction, since each statement is bound to it, and
    // names_ is emptied so a run never names a row from an earlier run. Classifiers created
    // through q_ are written with ES_ETIQUETADOR false.
    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        idBlocks_.emplace(dm_);
        q_ = std::make_unique<ClassifierQueries>(dm_, transaction, ClassifierInsert::NotLabeler);
        article_ = std::make_unique<ArticleFinder>(dm_.fdConexion, kFindArticle, kFindKey);
        article_->readAllOnce();
        valued_.emplace(kValuedArticles);
        currentValues_ = std::make_unique<db::Statement>(dm_.fdConexion, kCurrentValues);
        updateValue_ = std::make_unique<db::Statement>(dm_.fdConexion, kUpdateValue);
        names_.clear();
    }

    void row(const Row& r, LoadLog& log) override {
        const int n = r.number;
        const std::string line = "\tLINEA: " + std::to_string(n);
        // name_ is set before any lookup so that a failure raised within this row names it; names_
        // keeps it for failures that surface when a later batch is sent.
        name_ = cutToWidth(r[B], kArticleNameWidth, "CAMPO ARTICULO EXCEDE LOS CARACTERES, SE RECORTO A 200.", n, log);
        const std::string name = name_;
        names_[n] = name_;
        const std::string classifierName = cutToWidth(
            r[C], kClassifierNameWidth, "CAMPO CLASIFICADOR EXCEDE LOS CARACTERES, SE RECORTO A 50.", n, log);
        const std::string value =
            cutToWidth(r[D], kClassifierValueWidth, "CAMPO VALOR EXCEDE LOS CARACTERES, SE RECORTO A 50.", n, log);

        // 0 means neither the name nor the key in A matched; the row is logged as ignored and
        // nothing is written.
        const std::int64_t article = article_->find(*transaction_, name, r[A]);
        if (article == 0) return log.ignored(name, n, "EL ARTICULO NO EXISTE");

        // The short name is the classifier name cut to the 30-character short-name width, so a
        // classifier is found by its full name or by that cut name.
        const std::string shortName = sheet::Izquierda(classifierName, static_cast<int>(kClassifierShortNameWidth));
        std::int64_t classifier = q_->findClassifier(classifierName, shortName);
        if (classifier == 0) {
            if (!options_.createMissing) return log.ignored(name, n, "EL CLASIFICADOR NO EXISTE");
            // The new classifier has an empty description and the same shortName used in the
            // search, so later rows with this classifier find it without a query.
            classifier = q_->createClassifier(classifierName, shortName, "");
            log.add("NUEVO CLASIFICADOR CREADO\t" + classifierName + line);
        }

        std::int64_t valueId = q_->findValue(classifier, value);
        if (valueId == 0) {
            if (!options_.createMissing) return log.ignored(name, n, "EL VALOR NO EXISTE PARA ESTE CLASIFICADOR");
            valueId = q_->createValue(classifier, value);
            log.add("NUEVO VALOR CREADO\t" + value + line);
        }

        // current ends as the first value id fetched, and alreadyGiven tells whether any fetched
        // id is the wanted one; when valued_ rules the pair out, both stay unset and no query
        // runs.
        std::int64_t current = 0;
        bool alreadyGiven = false;
        if (valued_->mayHold(dm_.fdConexion, *transaction_, article, classifier)) {
            currentValues_->set("ARTICULO_ID", article).set("CLASIFICADOR_ID", classifier);
            currentValues_->open(*transaction_);
            while (currentValues_->fetch()) {
                const std::int64_t id = currentValues_->asInt64("VALOR_CLASIF_ID");
                if (current == 0) current = id;
                alreadyGiven = alreadyGiven || id == valueId;
            }
            currentValues_->close();
        }

        // With no current value the assignment is queued and the pair is added to valued_, so a
        // later row for the same article and classifier goes through kCurrentValues.
        if (current == 0) {
            q_->assign(article, valueId);
            valued_->add(article, classifier);
            return log.add("NUEVO VALOR ASIGNADO\t" + name + line);
        }
        if (!options_.updateValue)
            return log.ignored(name, n, "EL ARTICULO YA TIENE VALOR ASIGNADO PARA ESTE CLASIFICADOR");
        // The article already holds the wanted value: nothing is written and nothing is logged.
        if (alreadyGiven) return;
        // Only current is replaced: an article holding values 7 and 9 of the classifier, given 12,
        // ends with 12 and 9.
        updateValue_->set("valor_id", valueId).set("art_id", article).set("pre_id", current).execute(*transaction_);
        log.add("ACTUALIZADO\t" + name + line + "\tEL VALOR SE ACTUALIZO.");
    }

    // A refused row may be found rows later, when its batch is sent: the line names that row.
    void fail(RunSteps& steps, const std::string& text) override {
        auto named = names_.find(steps.currentRow());
        // When the frame's current row was never handled here, the name of the last row handled is
        // used.
        namedRowFailure(steps, named != names_.end() ? named->second : name_, text);
    }

private:
    Tdm& dm_;
    const ClassifierAssignmentOptions options_;
    db::Transaction* transaction_ = nullptr;
    std::optional<IdBlocks> idBlocks_;
    std::unique_ptr<ClassifierQueries> q_;
    std::unique_ptr<ArticleFinder> article_;
    std::unique_ptr<db::Statement> currentValues_, updateValue_;
    // The articles with a value of a classifier, read once: only those need their values read.
    std::optional<StoredPairs> valued_;
    std::string name_;  // B of the row being handled, for the failure line
    std::unordered_map<int, std::string> names_;  // B of each row handled, by row
};

}  // namespace

RunResult loadClassifierAssignments(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                                    const ClassifierAssignmentOptions& options) {
    AssignmentRows rows(dm, options);
    // The request is passed as given, so its header setting holds, unlike in the classifier load.
    return runRowLoader(loaderSettings(Loader::ClassifierAssignment), dm, port, log, request, rows);
}

}  // namespace velmora::articles
