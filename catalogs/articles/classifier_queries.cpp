/*
 * Prepares the classifier, value and assignment statements once inside one transaction and answers
 * lookups from memory where it can. Classifier ids found or created are kept in classifiers_ and
 * value ids in valueIds_. The preloaded values_ set lets findValue return 0 without a query for a
 * pair that was never stored. createClassifier and createValue record their new ids in those same
 * stores, so a later row finds what an earlier row created even while its insert waits in a queue.
 * After a run deletes values, valuesDeleted must be called before the next findValue.
 */
#include "catalogs/articles/classifier_queries.h"

#include <stdexcept>

namespace velmora::articles {

namespace {

// The OR lets either the name or the short name hit any classifier; when several match, firstId
// takes whichever comes first.
const char* kFindClassifier =
    "SELECT * FROM CLASIFICADORES_CAT \r\nWHERE NOMBRE = :NOMBRE\r\nOR NOMBRE_ABREV = :NOMBRE_ABREV";
const char* kFindValue =
    "SELECT * FROM CLASIFICADORES_CAT_VALORES\r\nWHERE CLASIFICADOR_ID = :CLASIFICADOR_ID\r\nAND VALOR = :VALOR";
const char* kInsertClassifier =
    "INSERT INTO CLASIFICADORES_CAT (CLASIFICADOR_ID, NOMBRE, NOMBRE_ABREV, TIPO_OBJETO, DESCRIPCION) "
    "VALUES (:CLASIFICADOR_ID, :NOMBRE, :NOMBRE_ABREV, 'A', :DESCRIPCION)";
// The same insert, except that ES_ETIQUETADOR is written FALSE instead of being left to the
// column.
const char* kInsertNotLabeler =
    "INSERT INTO CLASIFICADORES_CAT (CLASIFICADOR_ID, NOMBRE, NOMBRE_ABREV, TIPO_OBJETO, DESCRIPCION, "
    "ES_ETIQUETADOR) VALUES (:CLASIFICADOR_ID, :NOMBRE, :NOMBRE_ABREV, 'A', :DESCRIPCION, FALSE)";
const char* kInsertValue =
    "INSERT INTO CLASIFICADORES_CAT_VALORES (VALOR_CLASIF_ID, CLASIFICADOR_ID, VALOR, POSICION) "
    "VALUES (:VALOR_CLASIF_ID, :CLASIFICADOR_ID, :VALOR, -1)";
const char* kAssign =
    "INSERT INTO ELEMENTOS_CAT_CLASIF (ELEMENTO_ID, VALOR_CLASIF_ID) VALUES (:ELEMENTO_ID, :VALOR_CLASIF_ID)";

// The first row's id column, or 0.
std::int64_t firstId(db::Statement& query, db::Transaction& transaction, const char* column) {
    // The statement is always closed, so the next call can bind new parameters and open it again.
    const std::int64_t id = query.openFirst(transaction) ? query.asInt64(column) : 0;
    query.close();
    return id;
}

}  // namespace

ClassifierQueries::ClassifierQueries(Tdm& dm, db::Transaction& transaction, ClassifierInsert insert)
    : dm_(dm), transaction_(transaction), fdClasificador_(dm.fdConexion, kFindClassifier),
      fdClasificadorValor_(dm.fdConexion, kFindValue), insertValue_(dm.fdConexion, kInsertValue),
      assign_(dm.fdConexion, kAssign) {
    // With ClassifierInsert::None no insert is prepared, and createClassifier throws logic_error.
    if (insert != ClassifierInsert::None)
        insertClassifier_ = std::make_unique<db::Statement>(
            dm.fdConexion, insert == ClassifierInsert::NotLabeler ? kInsertNotLabeler : kInsertClassifier);
    // Classifiers and values are asked once per name; rows waiting for other tables (the
    // articles' values) cannot change the answers. New values wait in the queue ahead of
    // every article given one.
    fdClasificador_.dependsOnlyOn({"CLASIFICADORES_CAT"});
    if (insertClassifier_) insertClassifier_->dependsOnlyOn({"CLASIFICADORES_CAT"});
    fdClasificadorValor_.dependsOnlyOn({"CLASIFICADORES_CAT_VALORES"});
    insertValue_.takeQueuePlace();
    assign_.takeQueuePlace();
}

ClassifierQueries::~ClassifierQueries() = default;

std::int64_t ClassifierQueries::findClassifier(const std::string& name, const std::string& shortName) {
    // The NUL keeps the two parts apart: "ab" with "c" and "a" with "bc" give different keys.
    return classifiers_.get(name + '\0' + shortName, [&] {  // no cell holds a NUL
        fdClasificador_.set("NOMBRE", name).set("NOMBRE_ABREV", shortName);
        return firstId(fdClasificador_, transaction_, "CLASIFICADOR_ID");
    });
}

std::int64_t ClassifierQueries::createClassifier(const std::string& name, const std::string& shortName,
                                                 const std::string& description) {
    if (!insertClassifier_) throw std::logic_error("this load creates no classifiers");
    const std::int64_t id = dm_.nextCatalogId(transaction_);
    // The classifier row is executed at once, not queued.
    insertClassifier_->set("CLASIFICADOR_ID", id)
        .set("NOMBRE", name)
        .set("NOMBRE_ABREV", shortName)
        .set("DESCRIPCION", description)
        .execute(transaction_);
    // Recorded under the search key, so findClassifier with the same name and short name returns
    // this id without a query.
    classifiers_.stored(name + '\0' + shortName, id);
    return id;
}

std::int64_t ClassifierQueries::findValue(std::int64_t classifier, const std::string& value) {
    // The classifier id is compared as text, matching the CAST in the values_ query.
    if (!values_.mayHold(dm_.fdConexion, transaction_, {std::to_string(classifier), value})) return 0;
    return valueIds_.get(std::to_string(classifier) + '\0' + value, [&] {
        fdClasificadorValor_.set("CLASIFICADOR_ID", classifier).set("VALOR", value);
        return firstId(fdClasificadorValor_, transaction_, "VALOR_CLASIF_ID");
    });
}

std::int64_t ClassifierQueries::createValue(std::int64_t classifier, const std::string& value) {
    // The id comes from the document sequence, not the catalog sequence that classifiers use.
    const std::int64_t id = dm_.nextDocumentId(transaction_);
    insertValue_.set("VALOR_CLASIF_ID", id).set("CLASIFICADOR_ID", classifier).set("VALOR", value);
    insertValue_.queue(transaction_);
    // Both stores learn the value before its queued row is sent, so a later findValue returns this
    // id instead of 0.
    values_.add({std::to_string(classifier), value});
    valueIds_.stored(std::to_string(classifier) + '\0' + value, id);
    return id;
}

void ClassifierQueries::assign(std::int64_t article, std::int64_t value) {
    assign_.set("ELEMENTO_ID", article).set("VALOR_CLASIF_ID", value).queue(transaction_);
}

}  // namespace velmora::articles
