#include "catalogs/articles/article_taxes.h"

#include "frame/lookups.h"
#include "sheet/values.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace velmora::articles {

const LoadTemplate kArticleTaxTemplate{
    {
        "[A] CLAVE ARTICULO\t",
        "[B] ARTICULO (*)\t",
        "[C] NOMBRE IMPUESTO(*)",
        "[D] UNIDADES IMPTO (*SOLO EN CUOTA POR UNIDAD)",
    },
    {"C"}, "B",
};

namespace {

enum Column { A, B, C, D };

constexpr std::size_t kTaxNameWidth = 50;  // IMPUESTOS.NOMBRE

// The statements of one run, all on fdArtTrans.
struct TaxQueries {
    explicit TaxQueries(db::Attachment& c)
        : tax(c,
              "SELECT * FROM IMPUESTOS I "
              "WHERE I.nombre = :C_IMPUESTO",
              "C_IMPUESTO", kTaxNameWidth),
          article(c, "SELECT * FROM ARTICULOS WHERE NOMBRE =:NOMBRE ",
                  "SELECT * FROM claves_articulos "
                  "WHERE CLAVE_ARTICULO = :CLAVE_ARTICULO"),
          deleteTaxes(c,
                      "DELETE FROM IMPUESTOS_ARTICULOS "
                      "where ARTICULO_ID = :ARTICULO_ID;"),
          existing(c,
                   "SELECT * FROM IMPUESTOS_ARTICULOS "
                   "where IMPUESTO_ID = :IMPUESTO_ID "
                   "and ARTICULO_ID = :ARTICULO_ID "),
          insert(c,
                 "INSERT INTO IMPUESTOS_ARTICULOS "
                 "(IMPUESTO_ART_ID, ARTICULO_ID, IMPUESTO_ID, UNIDADES_IMPUESTO) "
                 "VALUES (-1, :ARTICULO_ID, :IMPUESTO_ID, :UNIDADES_IMPUESTO);") {}

    Lookup tax;
    ArticleFinder article;
    db::Statement deleteTaxes, existing, insert;
};

// A tax of the catalogue as this load sees it.
struct CatalogTax {
    std::int64_t id = 0;  // 0: no tax has that name
    bool perUnit = false;
};

class ArticleTaxRows : public RowWork {
public:
    ArticleTaxRows(Tdm& dm, const ArticleTaxOptions& options) : dm_(dm), options_(options) {}
    std::vector<std::string> reservedTables() const override { return {"IMPUESTOS_ARTICULOS"}; }

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    std::size_t keyColumn() const override { return B; }
    const LoadTemplate* captions() const override { return &kArticleTaxTemplate; }
    std::vector<std::size_t> requiredColumns() const override {
        return requiredIndexes(kArticleTaxTemplate, columns());
    }

    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        q_ = std::make_unique<TaxQueries>(dm_.fdConexion);
        q_->article.readAllOnce();
    }

    void row(const Row& r, LoadLog& log) override {
        const CatalogTax tax = taxNamed(r[C]);
        if (tax.id == 0) return log.ignored(r[B], r.number, "NOMBRE DE IMPUESTO NO EXISTE");
        if (tax.perUnit && !sheet::EsEntero(r[D]))
            return log.ignored(r[B], r.number, "LAS UNIDADES DE IMPTO NO ESTAN DECLARADAS EN EL ARCHIVO.");
        // As text: the database converts it, and refuses one that is not a number.
        const std::string units = r[D].empty() ? "0" : r[D];

        const std::int64_t article = q_->article.find(*transaction_, r[B], r[A]);
        if (article == 0) return log.ignored(r[B], r.number, "EL ARTICULO NO EXISTE");
        // The taxes the article had before the run go once; its later rows add theirs.
        if (options_.replace && cleared_.insert(article).second)
            q_->deleteTaxes.set("ARTICULO_ID", article).execute(*transaction_);

        bool given = false;
        if (given_.mayHold(dm_.fdConexion, *transaction_, tax.id, article)) {
            q_->existing.set("IMPUESTO_ID", tax.id).set("ARTICULO_ID", article);
            given = q_->existing.openFirst(*transaction_);
            q_->existing.close();
        }
        if (given) return log.ignored(r[B], r.number, "EL ARTICULO YA TIENE ASIGANDO ESTE IMPUESTO");
        q_->insert.set("ARTICULO_ID", article)
            .set("IMPUESTO_ID", tax.id)
            .set("UNIDADES_IMPUESTO", units)
            .queue(*transaction_);
        given_.add(tax.id, article);
    }

private:
    // The tax of exactly that name, asked of the database once per name and run (the
    // load never changes the catalogue). Per-unit: TIPO_CALC "I" and UNIDAD_IMPTO above
    // 0; an "I" tax whose UNIDAD_IMPTO is no number ends the run.
    CatalogTax taxNamed(const std::string& name) {
        auto known = taxes_.find(name);
        if (known != taxes_.end()) return known->second;
        CatalogTax tax;
        if (q_->tax.find(*transaction_, name)) {
            const db::Statement& found = q_->tax.query();
            tax.id = found.asInt64("IMPUESTO_ID");
            if (found.asString("TIPO_CALC") == "I") {
                const std::string unit = found.asString("UNIDAD_IMPTO");
                const std::optional<double> value = sheet::ParseFloat(unit, sheet::Regional::current());
                if (!value) {
                    q_->tax.close();
                    throw std::runtime_error("El impuesto \"" + name + "\" es de cuota por unidad y su UNIDAD_IMPTO (\"" +
                                             unit + "\") no es un número.");
                }
                tax.perUnit = *value > 0;
            }
            q_->tax.close();
        }
        taxes_.emplace(name, tax);
        return tax;
    }

    Tdm& dm_;
    const ArticleTaxOptions options_;
    db::Transaction* transaction_ = nullptr;
    std::unique_ptr<TaxQueries> q_;
    std::map<std::string, CatalogTax> taxes_;     // by the name as written
    std::set<std::int64_t> cleared_;       // articles whose earlier taxes this run deleted
    // The pairs of tax and article stored, read once: only a held pair needs its record read
    // (a deleted one still is held, and its query says it is gone).
    StoredPairs given_{"SELECT IMPUESTO_ID, ARTICULO_ID FROM IMPUESTOS_ARTICULOS"};
};

}  // namespace

RunResult loadArticleTaxes(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                           const ArticleTaxOptions& options) {
    ArticleTaxRows rows(dm, options);
    return runRowLoader(loaderSettings(Loader::ArticleTaxes), dm, port, log, request, rows);
}

}  // namespace velmora::articles
