/*
 * Switches the sales factor of existing articles on or off and sets its value from workbook rows,
 * and writes every article's flag and factor to a workbook. begin builds an article finder and one
 * update statement on the run's attachment. Each row derives its factor with factorOf, finds the
 * article by name or key, and queues the update. complete commits and restarts the transaction
 * before saving the log directly. fail shows the failure box and offers the log before rolling
 * back.
 */
#include "catalogs/articles/sales_factors.h"
#include "frame/column_match.h"

#include "frame/lookups.h"
#include "sheet/values.h"

#include <memory>

namespace velmora::articles {

// No column is required and B is the key. The lines beginning with "**" and spaces are hints
// within the captions, not columns.
const LoadTemplate kSalesFactorTemplate{
    {
        "[A] CLAVE ARTICULO",
        "[B] ARTICULO (*)",
        "[C] MANEJAR FACTOR (**)",
        "** Valores S para SI",
        "     Cualquier otro se considera que NO",
        "[D] Factor (**)",
        "** Valor por default es 1.",
    },
    {}, "B",
    {
        {"A", withCaptions(kArticleKeyCaptions, {"Clave_Principal"})},
        {"B", kArticleNameCaptions},
        {"C", {"Aplicar Factor"}},
    },
};

namespace {

enum Column { A, B, C, D };

struct Factor {
    // The flag is written as read, so "s" is stored lowercase.
    std::string flag;  // "N", or C as written ("S" or "s")
    double value = 1;
};

class FactorRows : public RowWork {
public:
    explicit FactorRows(Tdm& dm) : dm_(dm) {}

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    std::size_t keyColumn() const override { return B; }
    const LoadTemplate* captions() const override { return &kSalesFactorTemplate; }
    std::vector<std::size_t> requiredColumns() const override {
        return requiredIndexes(kSalesFactorTemplate, columns());
    }

    // Must run before any row, because row dereferences transaction_, article_ and update_.
    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        article_ = std::make_unique<ArticleFinder>(dm_.fdConexion, "SELECT * FROM ARTICULOS WHERE NOMBRE =:NOMBRE ",
                                                   "SELECT * FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO=:CLAVE_ARTICULO");
        article_->readAllOnce();
        update_ = std::make_unique<db::Statement>(
            dm_.fdConexion, "UPDATE ARTICULOS SET APLICAR_FACTOR_VENTA = :APLICAR_FACTOR_VENTA, "
                            "FACTOR_VENTA = :FACTOR_VENTA WHERE ARTICULO_ID = :ARTICULO_ID");
    }

    void row(const Row& r, LoadLog& log) override {
        // The factor is derived before the article lookup. So the default-factor line is logged
        // even for a row whose article is then ignored.
        const Factor factor = factorOf(r, log);
        std::int64_t article = article_->find(*transaction_, r[B], r[A]);
        if (article == 0) return log.ignored(r[B], r.number, "EL ARTICULO NO EXISTE");
        update_->set("APLICAR_FACTOR_VENTA", factor.flag).set("FACTOR_VENTA", factor.value).set("ARTICULO_ID", article);
        update_->queue(*transaction_);
    }

    // The tab's own end: stored and fdTrans started again, then the log saved without
    // asking (no save-log dialog) before the final box.
    void complete(RunSteps& steps) override {
        steps.commitIfActive();
        // The transaction is started again right after the commit, before the log is saved.
        transaction_->start();
        steps.addFinished();
        steps.saveLogDirectly();
        steps.showFinalBox();
        steps.quitSpreadsheet();
        steps.hideProgress();
    }

    // Nothing of a failed run is stored, so neither the log nor a box may say
    // "TERMINADO": the failure box, then the log is offered as it stands.
    void fail(RunSteps& steps, const std::string& text) override {
        steps.showFailureBox(text);
        steps.quitSpreadsheet();
        steps.offerLogSave();
        steps.rollback();
        steps.hideProgress();
    }

private:
    // C switches the factor on only with S or s (kept as written); D, when not a number, gives 1.
    static Factor factorOf(const Row& r, LoadLog& log) {
        // Example: C "si" gives {"N", 1}, since only the single letter matches. C "s" with D "2"
        // gives {"s", 2}. C "S" with D "x" logs VALO DEFAULT and gives {"S", 1}.
        if (sheet::UpperLatin1(r[C]) != "S") return {"N", 1};
        if (auto value = sheet::ParseFloat(r[D], sheet::Regional::current())) return {r[C], *value};
        log.add("VALO DEFAULT\tLINEA: " + std::to_string(r.number) + "\tSE ASIGNA FACTOR DEFAULT");
        return {r[C], 1};
    }

    Tdm& dm_;
    db::Transaction* transaction_ = nullptr;
    std::unique_ptr<ArticleFinder> article_;
    std::unique_ptr<db::Statement> update_;
};

}  // namespace

RunResult loadSalesFactors(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request) {
    FactorRows rows(dm);
    return runRowLoader(loaderSettings(Loader::SalesFactors), dm, port, log, request, rows);
}

DownloadResult downloadSalesFactors(Tdm& dm, UserPort& port) {
    // There is no choice step or bound parameter. Every article is listed, including those whose
    // factor was never set.
    Download d;
    d.headers = {"Clave_Principal", "Articulo", "Aplicar Factor", "Factor"};
    d.sql = "select (select first 1 clave_articulo from claves_articulos where articulo_id = a.articulo_id) Clave, "
            "a.nombre, A.APLICAR_FACTOR_VENTA, A.FACTOR_VENTA from articulos a order by a.nombre";
    d.rowTexts = [](const db::Statement& q) {
        return std::vector<std::string>{keyCell(q, "Clave"), cell(q, "nombre"), cell(q, "APLICAR_FACTOR_VENTA"),
                                        cell(q, "FACTOR_VENTA")};
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::articles
