#include "catalogs/articles/sat_keys.h"
#include "frame/column_match.h"

#include "frame/lookups.h"

#include <memory>
#include <unordered_set>

namespace velmora::articles {

const LoadTemplate kSatKeyTemplate{
    {
        "[A] CLAVE ARTICULO\t",
        "[B] ARTICULO (*)\t",
        "[C] CLAVE SAT (*)",
    },
    {"C"}, "B",
    {
        {"A", withCaptions(kArticleKeyCaptions, {"Clave_Principal"})},
        {"B", kArticleNameCaptions},
    },
};

namespace {

enum Column { A, B, C };

// The statements of one run, all on fdArtTrans.
struct SatKeyQueries {
    explicit SatKeyQueries(db::Attachment& c)
        : article(c, "SELECT * FROM ARTICULOS WHERE NOMBRE =:NOMBRE ",
                  "SELECT * FROM claves_articulos where CLAVE_ARTICULO=:CLAVE_ARTICULO"),
          // TIPO_REG is a CHAR(1) compared with the number 2: the ERP keeps digits there.
          existing(c,
                   "SELECT * FROM DATOS_ADICIONALES "
                   "where NOM_TABLA = 'ARTICULOS' "
                   "and ELEM_ID = :ELEM_ID AND TIPO_REG = 2 "),
          insert(c,
                 "INSERT INTO DATOS_ADICIONALES "
                 "(DATOS_ADICIONALES_ID, NOM_TABLA, "
                 "ELEM_ID, TIPO_REG, CLAVE, DATOS) "
                 "VALUES (-1, 'ARTICULOS', :ELEM_ID, "
                 "'2', :C_CLAVE, NULL);"),
          update(c,
                 "UPDATE DATOS_ADICIONALES SET CLAVE = :C_CLAVE "
                 "WHERE NOM_TABLA = 'ARTICULOS' "
                 "AND ELEM_ID = :ELEM_ID "
                 "AND TIPO_REG = '2';") {}

    ArticleFinder article;
    db::Statement existing, insert, update;
};

class SatKeyRows : public RowWork {
public:
    SatKeyRows(Tdm& dm, const SatKeyOptions& options) : dm_(dm), options_(options) {}
    std::vector<std::string> reservedTables() const override { return {"DATOS_ADICIONALES"}; }

    std::vector<std::string> columns() const override { return {"A", "B", "C"}; }
    std::size_t keyColumn() const override { return B; }
    const LoadTemplate* captions() const override { return &kSatKeyTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kSatKeyTemplate, columns()); }

    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        q_ = std::make_unique<SatKeyQueries>(dm_.fdConexion);
        q_->article.readAllOnce();
        inserted_.clear();
    }

    // C is stored as read. Inserts and updates write no log line.
    void row(const Row& r, LoadLog& log) override {
        const std::int64_t article = q_->article.find(*transaction_, r[B], r[A]);
        if (article == 0) return log.ignored(r[B], r.number, "EL ARTICULO NO EXISTE");
        if (!withKey_.mayHold(dm_.fdConexion, *transaction_, article, 0)) {
            q_->insert.set("ELEM_ID", article).set("C_CLAVE", r[C]).queue(*transaction_);
            withKey_.add(article, 0);
            inserted_.insert(article);
            return;
        }
        if (!options_.update) return log.ignored(r[B], r.number, "EL ARTICULO YA TIENE ASIGANDO CLAVE SAT");
        // Every SAT key row of the article takes the new key. A key this run inserted must
        // be stored before it is replaced: the update then goes at once, after what waits.
        q_->update.set("C_CLAVE", r[C]).set("ELEM_ID", article);
        if (inserted_.count(article))
            q_->update.execute(*transaction_);
        else
            q_->update.queue(*transaction_);
    }

private:
    Tdm& dm_;
    const SatKeyOptions options_;
    db::Transaction* transaction_ = nullptr;
    std::unique_ptr<SatKeyQueries> q_;
    // The articles with a SAT key, read once (every row asks); the run adds the ones it inserts.
    StoredPairs withKey_{"SELECT ELEM_ID, 0 FROM DATOS_ADICIONALES WHERE NOM_TABLA = 'ARTICULOS' AND TIPO_REG = 2"};
    std::unordered_set<std::int64_t> inserted_;
};

}  // namespace

RunResult loadSatKeys(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const SatKeyOptions& options) {
    SatKeyRows rows(dm, options);
    return runRowLoader(loaderSettings(Loader::SatKeys), dm, port, log, request, rows);
}

DownloadResult downloadSatKeys(Tdm& dm, UserPort& port) {
    Download d;
    d.headers = {"Clave_Principal", "Articulo", "CLAVE SAT"};
    d.sql = "select l.clave_articulo, l.nombre_articulo, d.clave  "
            "from orsp_lista_articulos ('N','S') l "
            "left join datos_adicionales d  "
            "on d.elem_id = l.articulo_id and d.nom_tabla = 'ARTICULOS' "
            "and d.tipo_reg = 2 "
            "order by l.nombre_articulo";
    // The SAT key is written as text like the principal key, so that a key such as
    // 01010101 keeps its zeros and loads back as it was.
    d.rowTexts = [](const db::Statement& q) {
        return std::vector<std::string>{keyCell(q, "clave_articulo"), cell(q, "nombre_articulo"), keyCell(q, "clave")};
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::articles
