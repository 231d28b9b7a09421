// The classifier statements the tabs "Clasificadores", "Asigna Clasificador al Artículo"
// and "Etiquetas de artículos" share: a classifier by name or short name, a value of a
// classifier, and an article given a value. Prepared once per run.
//
//     ClassifierQueries q(dm, transaction, ClassifierInsert::None);
//     std::int64_t labels = q.findClassifier("Etiquetador de artículos", "Etiquetador de artículos");
//     std::int64_t value = labels ? q.findValue(labels, "Oferta") : 0;
//     if (value) q.assign(article, value);
#pragma once

#include "data/tdm.h"
#include "frame/lookups.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora::articles {

// Widths of the classifier columns.
constexpr std::size_t kClassifierNameWidth = 50;       // CLASIFICADORES_CAT.NOMBRE
constexpr std::size_t kClassifierShortNameWidth = 30;  // CLASIFICADORES_CAT.NOMBRE_ABREV
constexpr std::size_t kClassifierValueWidth = 50;      // CLASIFICADORES_CAT_VALORES.VALOR

// How a load creates classifiers: the classifier load leaves ES_ETIQUETADOR to the
// column's default, the assignment load writes it false.
enum class ClassifierInsert { None, WithoutLabelerFlag, NotLabeler };

class ClassifierQueries {
public:
    ClassifierQueries(Tdm& dm, db::Transaction& transaction, ClassifierInsert insert);
    ~ClassifierQueries();

    // fdClasificador: the CLASIFICADOR_ID of the first classifier named `name` or
    // short-named `shortName`, or 0.
    std::int64_t findClassifier(const std::string& name, const std::string& shortName);
    // A classifier of articles (TIPO_OBJETO "A") keyed from ID_CATALOGOS; its id.
    std::int64_t createClassifier(const std::string& name, const std::string& shortName,
                                  const std::string& description);

    // fdClasificadorValor: the VALOR_CLASIF_ID of that value of the classifier, or 0.
    std::int64_t findValue(std::int64_t classifier, const std::string& value);
    // A value keyed from ID_DOCTOS, at POSICION -1; its id. The row may wait and go in a
    // batch, always ahead of the articles given the value.
    std::int64_t createValue(std::int64_t classifier, const std::string& value);

    // fdElemento: the article given the value; the row may wait and go in a batch.
    void assign(std::int64_t article, std::int64_t value);
    // The run deleted values: the answers kept for them are dropped.
    void valuesDeleted() { valueIds_ = {}; }

private:
    Tdm& dm_;
    db::Transaction& transaction_;
    db::Statement fdClasificador_, fdClasificadorValor_, insertValue_, assign_;
    std::unique_ptr<db::Statement> insertClassifier_;
    // Rows ask the same few classifiers: each name and short name once.
    RememberedAnswers<std::int64_t> classifiers_;
    // Every value with its classifier, read once: only a value that may be stored needs the
    // query (a classifier's values deleted meanwhile are still held, and the query says so).
    FoldedRows values_{"SELECT CAST(CLASIFICADOR_ID AS VARCHAR(20)), VALOR FROM CLASIFICADORES_CAT_VALORES",
                       kClassifierValueWidth};
    // And each value the query was asked for, once: rows give the same few values.
    RememberedAnswers<std::int64_t> valueIds_;  // 0: none
};

}  // namespace velmora::articles
