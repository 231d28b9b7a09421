/*
 * Loads classifiers of articles and their values, one value per row: A is the name, B the short
 * name, C the description and D the value. Each row finds its classifier by name or short name and
 * creates it when neither matches. As the options say, a classifier stored before the run may have
 * its values deleted once and may refuse new ones. The value is then added unless the classifier
 * already has it. created_ and reset_ carry this state across the rows of one run.
 */
#include "catalogs/articles/classifiers.h"

#include "catalogs/articles/classifier_queries.h"
#include "frame/row_checks.h"

#include <memory>
#include <unordered_set>

namespace velmora::articles {

// No key column is named, and A, B and D are required, while C may be empty.
const LoadTemplate kClassifierTemplate{
    {
        "[A] NOMBRE CLASIFICADOR (*) ",
        "[B] NOMBRE ABREVIADO(*)\t",
        "[C] DESCRIPCION",
        "[D] VALOR (*) ",
    },
    {"A", "B", "D"}, "",  // every row of the region is read
};

namespace {

enum Column { A, B, C, D };

const char* kDeleteValues = "DELETE FROM CLASIFICADORES_CAT_VALORES \r\nWHERE CLASIFICADOR_ID = :CLASIFICADOR_ID";

class ClassifierRows : public RowWork {
public:
    ClassifierRows(Tdm& dm, const ClassifierLoadOptions& options) : dm_(dm), options_(options) {}
    std::vector<std::string> reservedTables() const override {
        return {"CLASIFICADORES_CAT", "CLASIFICADORES_CAT_VALORES"};
    }

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    // Every row of the region is read.
    bool endsAtEmptyKey() const override { return false; }
    const LoadTemplate* captions() const override { return &kClassifierTemplate; }
    std::vector<std::size_t> requiredColumns() const override {
        return requiredIndexes(kClassifierTemplate, columns());
    }
    const char* missingFieldReason() const override { return "CAMPO OBLIGATORIO NO ENCONTRADO."; }

    // Both sets are emptied here, so each run starts with no classifier counted as created or
    // reset.
    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        idBlocks_.emplace(dm_);
        q_ = std::make_unique<ClassifierQueries>(dm_, transaction, ClassifierInsert::WithoutLabelerFlag);
        deleteValues_ = std::make_unique<db::Statement>(dm_.fdConexion, kDeleteValues);
        created_.clear();
        reset_.clear();
    }

    void row(const Row& r, LoadLog& log) override {
        const int n = r.number;
        const std::string name =
            cutToWidth(r[A], kClassifierNameWidth, "CAMPO NOMBRE EXCEDE LOS CARACTERES, SE RECORTO A 50.", n, log);
        const std::string shortName = cutToWidth(r[B], kClassifierShortNameWidth,
                                                 "CAMPO ABREVIADO EXCEDE LOS CARACTERES, SE RECORTO A 30.", n, log);
        const std::string value =
            cutToWidth(r[D], kClassifierValueWidth, "CAMPO VALOR EXCEDE LOS CARACTERES, SE RECORTO A 50.", n, log);

        // A short name alone can match: a row naming a new classifier with an existing
        // abbreviation lands on the stored classifier.
        std::int64_t classifier = q_->findClassifier(name, shortName);
        if (classifier == 0) {
            // The description is written as read, with no width cut.
            classifier = q_->createClassifier(name, shortName, r[C]);
            log.add("NUEVO CLASIFICADOR\t" + name);
            // Later rows of this classifier skip the branch below, so the add option never refuses
            // them and their values are never deleted.
            created_.insert(classifier);
        } else if (!created_.count(classifier)) {
            // A classifier stored before the run: its old values go at most once, and
            // the add box decides whether it takes new ones.
            if (options_.deleteValues && reset_.insert(classifier).second) {
                // This runs before the row's value is added, and reset_ keeps it from running
                // again and deleting values added by earlier rows of the run.
                deleteValues_->set("CLASIFICADOR_ID", classifier).execute(*transaction_);
                // Drops the remembered value ids, so the deleted values are looked up again
                // instead of being reported as present.
                q_->valuesDeleted();
            }
            // Deletion comes first: with delete on and add off, a stored classifier loses its
            // values and each of its rows is still ignored.
            if (!options_.addValues) return log.ignored(n, "EL CLASIFICADOR O ABREVIATURA YA EXISTE.");
        }

        // A value that is already stored, or was added by an earlier row of this run, is ignored.
        if (q_->findValue(classifier, value) != 0) return log.ignored(n, "EL VALOR YA EXISTE EN ESTE CLASIFICADOR.");
        q_->createValue(classifier, value);
    }

private:
    Tdm& dm_;
    const ClassifierLoadOptions options_;
    db::Transaction* transaction_ = nullptr;
    std::optional<IdBlocks> idBlocks_;
    std::unique_ptr<ClassifierQueries> q_;
    std::unique_ptr<db::Statement> deleteValues_;
    std::unordered_set<std::int64_t> created_;  // classifiers this run created: they take every value
    std::unordered_set<std::int64_t> reset_;    // stored classifiers whose values this run deleted
};

}  // namespace

RunResult loadClassifiers(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                          const ClassifierLoadOptions& options) {
    ClassifierRows rows(dm, options);
    // The header setting is forced false, so row 1 of the sheet is read as data.
    return runRowLoader(loaderSettings(Loader::Classifiers), dm, port, log, {request.path, false}, rows);
}

}  // namespace velmora::articles
