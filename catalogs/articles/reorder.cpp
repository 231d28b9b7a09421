/*
 * Loads the maximum, reorder point, minimum and location of articles per warehouse from workbook
 * rows, and writes one warehouse's levels to a workbook. runRowLoader drives ReorderRows. begin
 * builds ReorderQueries on the run's transaction. Each row checks its three numbers and their
 * order, resolves the warehouse and the article, and store either updates the existing level or
 * queues an insert. Warehouses are remembered by name for the run, and levels_ holds the
 * warehouse/article pairs that may already have a level. complete and fail replace the loader's
 * end steps with this tab's own order.
 */
#include "catalogs/articles/reorder.h"
#include "frame/column_match.h"

#include "frame/lookups.h"
#include "frame/row_checks.h"

#include <memory>
#include <optional>

namespace velmora::articles {

// Requires columns B, C, E, F and G, with B as the key. The last list equals the headers
// downloadReorderPoints writes.
const LoadTemplate kReorderTemplate{
    {
        "[A] CLAVE ARTICULO", "[B] ARTICULO (*)", "[C] NOMBRE DEL ALMACEN (*)", "[D] LOCALIZACION",
        "[E] MAXIMO (*)",     "[F] REORDEN (*)",  "[G] MINIMO (*)",
    },
    {"B", "C", "E", "F", "G"}, "B",
    {
        {"A", withCaptions(kArticleKeyCaptions, {"Clave_Principal"})},
        {"B", kArticleNameCaptions},
        {"C", {"Almacén"}},
    },
    {"Clave_Principal", "Articulo", "Localizacion", "Maximo", "Reorden", "Minimo"},
};

namespace {

enum Column { A, B, C, D, E, F, G };

// The true flag accepts 0 for each level. Only non-numbers and negatives are rejected.
const NumberRule kMaximum{"EL VALOR MAXIMO NO ES NUMERICO", "VALOR MAXIMO INVALIDO", true};
const NumberRule kReorder{"EL VALOR REORDEN NO ES NUMERICO", "VALOR REORDEN INVALIDO", true};
const NumberRule kMinimum{"EL VALOR MINIMO NO ES NUMERICO", "VALOR MINIMO INVALIDO", true};

// Once checked, maximum >= reorder >= minimum >= 0.
struct Levels {
    double maximum = 0, reorder = 0, minimum = 0;
};

// The statements of one run, all on fdArtTrans.
struct ReorderQueries {
    // Each statement is prepared once per run on fdConexion. The update sets every column,
    // including the two it matches on.
    explicit ReorderQueries(db::Attachment& c)
        : warehouse(c, "select * from ALMACENES A where A.nombre = :c_nombre", "c_nombre", kCatalogNameWidth),
          article(c, "SELECT * FROM ARTICULOS WHERE NOMBRE = :NOMBRE ",
                  "SELECT * FROM claves_articulos where CLAVE_ARTICULO = :CLAVE_ARTICULO"),
          existing(c, "SELECT * FROM NIVELES_ARTICULOS where ALMACEN_ID = :ALMACEN_ID "
                      "and ARTICULO_ID = :ARTICULO_ID "),
          update(c, "UPDATE NIVELES_ARTICULOS SET ARTICULO_ID = :ARTICULO_ID, ALMACEN_ID = :ALMACEN_ID, "
                    "INVENTARIO_MAXIMO = :INVENTARIO_MAXIMO, PUNTO_REORDEN = :PUNTO_REORDEN, "
                    "INVENTARIO_MINIMO = :INVENTARIO_MINIMO, LOCALIZACION = :LOCALIZACION "
                    "WHERE NIVEL_ART_ID = :NIVEL_ART_ID"),
          insert(c, "INSERT INTO NIVELES_ARTICULOS (NIVEL_ART_ID, ARTICULO_ID, ALMACEN_ID, INVENTARIO_MAXIMO, "
                    "PUNTO_REORDEN, INVENTARIO_MINIMO, LOCALIZACION) VALUES (:NIVEL_ART_ID, :ARTICULO_ID, "
                    ":ALMACEN_ID, :INVENTARIO_MAXIMO, :PUNTO_REORDEN, :INVENTARIO_MINIMO, :LOCALIZACION)") {}

    Lookup warehouse;
    ArticleFinder article;
    db::Statement existing, update, insert;
};

class ReorderRows : public RowWork {
public:
    ReorderRows(Tdm& dm, const ReorderLoadOptions& options) : dm_(dm), options_(options) {}
    std::vector<std::string> reservedTables() const override { return {"NIVELES_ARTICULOS"}; }

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D", "E", "F", "G"}; }
    std::size_t keyColumn() const override { return B; }
    const LoadTemplate* captions() const override { return &kReorderTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kReorderTemplate, columns()); }

    // Must run before any row, because row and store dereference transaction_ and q_. The article
    // finder reads its data once here.
    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        idBlocks_.emplace(dm_);
        q_ = std::make_unique<ReorderQueries>(dm_.fdConexion);
        q_->article.readAllOnce();
    }

    // The levels are checked first, so a row with bad numbers makes no lookup at all.
    void row(const Row& r, LoadLog& log) override {
        std::optional<Levels> levels = checkedLevels(r, log);
        if (!levels) return;
        const std::int64_t warehouse =
            warehouses_.get(r[C], [&] { return q_->warehouse.id(*transaction_, r[C], "ALMACEN_ID"); });
        if (warehouse == 0) return log.ignored(r[B], r.number, "ALMACEN NO EXISTE");
        std::int64_t article = q_->article.find(*transaction_, r[B], r[A]);
        if (article == 0) return log.ignored(r[B], r.number, "EL ARTICULO NO EXISTE");
        store(r, log, warehouse, article, *levels);
    }

    // The tab's own end order: the rows are stored before the log is offered.
    void complete(RunSteps& steps) override {
        steps.quitSpreadsheet();
        steps.commitIfActive();
        steps.hideProgress();
        steps.addFinished();
        steps.offerLogSave();
        steps.showFinalBox();
    }

    // A failure is logged with its row and the log saved without asking before the
    // frame's failure path.
    void fail(RunSteps& steps, const std::string& text) override {
        // The error carries the row being processed when the failure happened. The log is then
        // saved without a dialog.
        steps.log().error(steps.currentRow(), "ERROR:" + text);
        steps.saveLogDirectly();
        standardFailure(steps, text);
    }

private:
    // Example: E 10, F 12, G 2 fails the first order check. E 10, F 5, G 5 passes, because equal
    // values are allowed. A number error stops at the first bad column, in E, F, G order.
    static std::optional<Levels> checkedLevels(const Row& r, LoadLog& log) {
        auto maximum = checkedNumber(r[E], kMaximum, r.number, log);
        if (!maximum) return std::nullopt;
        auto reorder = checkedNumber(r[F], kReorder, r.number, log);
        if (!reorder) return std::nullopt;
        auto minimum = checkedNumber(r[G], kMinimum, r.number, log);
        if (!minimum) return std::nullopt;
        if (*reorder > *maximum) {
            // This ignore names only the row number, not the article.
            log.ignored(r.number, "VALOR MAXIMO DEBE SER MAYOR O IGUAL AL REORDEN.");
            return std::nullopt;
        }
        if (*minimum > *reorder) {
            log.ignored(r.number, "VALOR REORDEN DEBE SER MAYOR O IGUAL AL MINIMO.");
            return std::nullopt;
        }
        return Levels{*maximum, *reorder, *minimum};
    }

    void store(const Row& r, LoadLog& log, std::int64_t warehouse, std::int64_t article, const Levels& levels) {
        db::Statement& existing = q_->existing;
        // present stays false when levels_ rules the pair out, so no read is made and an insert
        // follows.
        bool present = false;
        std::int64_t levelId = 0;
        if (levels_.mayHold(dm_.fdConexion, *transaction_, warehouse, article)) {
            existing.set("ALMACEN_ID", warehouse).set("ARTICULO_ID", article);
            present = existing.openFirst(*transaction_);
            levelId = present ? existing.asInt64("NIVEL_ART_ID") : 0;
            existing.close();
        }
        const std::string line = r[B] + "\tLINEA: " + std::to_string(r.number);
        // An existing level without the update option is left as it is and the row is ignored.
        if (present && !options_.updateExisting)
            return log.ignored(r[B], r.number, "EL ARTICULO YA CUENTA CON PUNTO DE REORDEN EN ESTA LISTA");
        // One chain serves both statements. NIVEL_ART_ID is the existing id for the update's
        // WHERE, or a new catalog id for the insert.
        db::Statement& write = present ? q_->update : q_->insert;
        write.set("NIVEL_ART_ID", present ? levelId : dm_.nextCatalogId(*transaction_))
            .set("ARTICULO_ID", article)
            .set("ALMACEN_ID", warehouse)
            .set("INVENTARIO_MAXIMO", levels.maximum)
            .set("PUNTO_REORDEN", levels.reorder)
            .set("INVENTARIO_MINIMO", levels.minimum);
        // The location is stored exactly as read; empty stores null.
        if (r[D].empty())
            write.setNull("LOCALIZACION");
        else
            write.set("LOCALIZACION", r[D]);
        // Updates run at once. Inserts are queued, and their pair is added to levels_ so later
        // rows see it as possibly present.
        if (present) {
            write.execute(*transaction_);
        } else {
            write.queue(*transaction_);
            levels_.add(warehouse, article);
        }
        log.add(present ? "ACTUALIZADO\t" + line + "\tPUNTO DE REORDEN ACTUALIZADO"
                        : "INSERTADO\t" + line + "\tPUNTO DE REORDEN INSERTADO");
    }

    Tdm& dm_;
    const ReorderLoadOptions& options_;
    db::Transaction* transaction_ = nullptr;
    std::optional<IdBlocks> idBlocks_;
    std::unique_ptr<ReorderQueries> q_;
    RememberedAnswers<std::int64_t> warehouses_;  // by name; 0: none. The load stores none.
    StoredPairs levels_{"SELECT ALMACEN_ID, ARTICULO_ID FROM NIVELES_ARTICULOS"};
};

}  // namespace

RunResult loadReorderPoints(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                            const ReorderLoadOptions& options) {
    ReorderRows rows(dm, options);
    return runRowLoader(loaderSettings(Loader::ReorderPoints), dm, port, log, request, rows);
}

DownloadResult downloadReorderPoints(Tdm& dm, UserPort& port, const WarehouseChoice& choice) {
    Download d;
    // The warehouse check runs before the download. Its id is bound as n_id below.
    d.choicesFirst = requireWarehouse(port, choice);
    d.headers = {"Clave_Principal", "Articulo", "Localizacion", "Maximo", "Reorden", "Minimo"};
    // The condition on n.NIVEL_ART_ID drops articles without a level, so only articles with levels
    // in the chosen warehouse are listed.
    d.sql = "select (select first 1 clave_articulo from claves_articulos where articulo_id = a.articulo_id) Clave, "
            "a.nombre, n.LOCALIZACION, n.INVENTARIO_MAXIMO, n.PUNTO_REORDEN, n.INVENTARIO_MINIMO from articulos a "
            "left join NIVELES_ARTICULOS n on n.articulo_id = a.articulo_id where not n.NIVEL_ART_ID is null "
            "and n.ALMACEN_ID = :n_id order by a.nombre";
    d.bind = [&](db::Statement& q) { q.set("n_id", choice.warehouseId); };
    d.rowTexts = [](const db::Statement& q) {
        return std::vector<std::string>{keyCell(q, "Clave"),          cell(q, "nombre"),
                                        cell(q, "LOCALIZACION"),      cell(q, "INVENTARIO_MAXIMO"),
                                        cell(q, "PUNTO_REORDEN"),     cell(q, "INVENTARIO_MINIMO")};
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::articles
