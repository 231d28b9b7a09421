/*
 * Loads article prices into price lists from workbook rows, and writes the prices of one chosen
 * list back to a workbook. runRowLoader drives PriceRows through its steps. begin takes the run's
 * transaction and builds PriceQueries. Each row is then checked for its numbers, resolved to a
 * list (which may be created), an article and a currency, and handed to storePrice, which either
 * updates the stored price or queues an insert. Lists and currencies are remembered by their cell
 * text for the whole run. priced_ holds the list/article pairs that may already have a price.
 * PriceListDialog reads the lists that downloadPrices chooses from.
 */
#include "catalogs/articles/prices.h"
#include "frame/column_match.h"

#include "frame/load_extras.h"
#include "frame/lookups.h"
#include "frame/row_checks.h"

#include <memory>
#include <optional>

namespace velmora::articles {

// Holds the seven captions, the required columns B, C and D, key column B, other header captions
// accepted for A to D, and the same five headers that downloadPrices writes.
const LoadTemplate kPriceTemplate{
    {
        "[A] CLAVE ARTICULO", "[B] ARTICULO (*)", "[C] NOMBRE_PRECIO (*)", "[D] PRECIO (*)",
        "[E] MARGEN",         "[F] MARKUP",       "[G] MONEDA (Clv. Nombre o ID)",
    },
    {"B", "C", "D"}, "B",
    {
        {"A", withCaptions(kArticleKeyCaptions, {"Clave_Principal"})},
        {"B", kArticleNameCaptions},
        {"C", {"Lista de precios", "Lista"}},
        {"D", {"Price"}},
    },
    {"Clave_Principal", "Articulo", "Precio", "Margen", "Markup"},
};

namespace {

// Indexes into a Row in the order columns() lists the letters, so r[D] is the cell of column D.
enum Column { A, B, C, D, E, F, G };

// The false flag rejects a price of 0 as well as a negative one.
const NumberRule kPrice{"EL VALOR NO ES NUMERICO", "PRECIO INVALIDO", false};
// Margin and markup also reject 0, but only when the cell is written. An empty cell stores 0,
// while a written 0 ignores the row.
const NumberRule kMargin{"EL VALOR DEL MARGEN NO ES NUMERICO", "MARGEN INVALIDO", false};
const NumberRule kMarkup{"EL VALOR DEL MARKUP NO ES NUMERICO", "MARKUP INVALIDO", false};

// The checked numbers of one row.
struct PriceValues {
    double price = 0;
    double margin = 0;  // 0 when the cell is empty
    double markup = 0;
};

// The statements of one run, all on fdTrans.
struct PriceQueries {
    // Every statement is prepared once per run on fdConexion. The Lookup members take the
    // parameter name and kCatalogNameWidth or kSecondaryKeyWidth. The article finder gets one
    // query by name and one by key.
    explicit PriceQueries(db::Attachment& c)
        : priceList(c, "select * from PRECIOS_EMPRESA P where P.nombre = :c_nombre", "c_nombre",
                    kCatalogNameWidth),
          lastPosition(c, "select MAX(POSICION) NID from PRECIOS_EMPRESA"),
          insertList(c,
                     "INSERT INTO PRECIOS_EMPRESA (PRECIO_EMPRESA_ID, NOMBRE, POSICION, USUARIO_ULT_MODIF, "
                     "FECHA_HORA_ULT_MODIF) VALUES (-1, :NOMBRE, :POSICION, :USUARIO_ULT_MODIF, 'now');"),
          article(c, "SELECT * FROM ARTICULOS WHERE NOMBRE =:NOMBRE ",
                  "SELECT * FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO=:CLAVE_ARTICULO"),
          currencyByKey(c,
                        "SELECT CS.elem_id MONEDA_ID  FROM CLAVES_CAT_SEC CS WHERE CS.nombre_tabla = 'MONEDAS' "
                        "AND CS.clave = :C_CLAVE",
                        "C_CLAVE", kSecondaryKeyWidth),
          currencyByName(c, "SELECT MONEDA_ID FROM MONEDAS where NOMBRE = :C_NOMBRE", "C_NOMBRE", kCatalogNameWidth),
          currencyById(c, "SELECT MONEDA_ID FROM MONEDAS where MONEDA_ID = :N_MONEDA_ID"),
          existingPrice(c, "SELECT * FROM PRECIOS_ARTICULOS where PRECIO_EMPRESA_ID=:PRECIO_EMPRESA_ID "
                           "and ARTICULO_ID = :ARTICULO_ID "),
          updatePrice(c, "UPDATE PRECIOS_ARTICULOS SET PRECIO = :PRECIO, MONEDA_ID = :MONEDA_ID, MARGEN = :MARGEN, "
                         "MARKUP = :MARKUP WHERE PRECIO_ARTICULO_ID = :PRECIO_ARTICULO_ID"),
          insertPrice(c, "INSERT INTO PRECIOS_ARTICULOS (PRECIO_ARTICULO_ID, ARTICULO_ID, PRECIO_EMPRESA_ID, "
                         "PRECIO, MONEDA_ID, MARGEN, MARKUP) VALUES (:PRECIO_ARTICULO_ID, :ARTICULO_ID, "
                         ":PRECIO_EMPRESA_ID, :PRECIO, :MONEDA_ID, :MARGEN, :MARKUP)") {}

    Lookup priceList;
    db::Statement lastPosition, insertList;
    ArticleFinder article;
    Lookup currencyByKey, currencyByName;
    db::Statement currencyById, existingPrice, updatePrice, insertPrice;
};

class PriceRows : public RowWork {
public:
    PriceRows(Tdm& dm, const PriceLoadOptions& options) : dm_(dm), options_(options) {}
    std::vector<std::string> reservedTables() const override { return {"PRECIOS_ARTICULOS", "PRECIOS_EMPRESA"}; }

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D", "E", "F", "G"}; }
    std::size_t keyColumn() const override { return B; }
    const LoadTemplate* captions() const override { return &kPriceTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kPriceTemplate, columns()); }

    // Must run before any row, because the row helpers dereference transaction_ and q_. The
    // article finder's readAllOnce is called here, before the first find.
    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        idBlocks_.emplace(dm_);
        q_ = std::make_unique<PriceQueries>(dm_.fdConexion);
        q_->article.readAllOnce();
    }

    // Numbers are checked before any lookup, so a row with a bad number creates nothing. The list
    // comes before the article, so a row whose article is missing can still create a new list.
    void row(const Row& r, LoadLog& log) override {
        std::optional<PriceValues> values = checkedValues(r, log);
        if (!values) return;
        std::int64_t list = priceList(r, log);
        if (list == 0) return log.ignored(r[B], r.number, "LISTA PRECIOS NO EXISTE");
        std::int64_t article = q_->article.find(*transaction_, r[B], r[A]);
        if (article == 0) return log.ignored(r[B], r.number, "EL ARTICULO NO EXISTE");
        storePrice(r, log, list, article, currency(r[G]), *values);
    }

    // The rows are stored before the save-log dialog; fdTrans stays active to the end steps.
    void finish(LoadLog&) override { restartUnlessDryRun(*transaction_); }

private:
    // D is always checked. E and F are checked only when written. Example: D "12.5", E "", F "0"
    // logs MARKUP INVALIDO and ignores the row. With F "3" instead, E stays 0.
    std::optional<PriceValues> checkedValues(const Row& r, LoadLog& log) const {
        PriceValues v;
        auto price = checkedNumber(r[D], kPrice, r.number, log);
        if (!price) return std::nullopt;
        v.price = *price;
        if (!r[E].empty()) {
            auto margin = checkedNumber(r[E], kMargin, r.number, log);
            if (!margin) return std::nullopt;
            v.margin = *margin;
        }
        if (!r[F].empty()) {
            auto markup = checkedNumber(r[F], kMarkup, r.number, log);
            if (!markup) return std::nullopt;
            v.markup = *markup;
        }
        return v;
    }

    // The list named in C, created when missing and the box asks for it; 0 when there is none.
    std::int64_t priceList(const Row& r, LoadLog& log) {
        // Remembered by text, so each list name is read once per run. After a creation, stored
        // replaces the remembered 0, so later rows naming the same list reuse the new id instead
        // of inserting it again.
        const std::int64_t stored =
            lists_.get(r[C], [&] { return q_->priceList.id(*transaction_, r[C], "PRECIO_EMPRESA_ID"); });
        if (stored) return stored;
        if (!options_.createList) return 0;
        // The new list goes after the highest POSICION. On an empty table last is 0, so the first
        // list gets position 1.
        q_->lastPosition.openFirst(*transaction_);
        std::int64_t last = q_->lastPosition.asInt64("NID");  // null on an empty table: 0
        q_->lastPosition.close();
        q_->insertList.set("NOMBRE", r[C]).set("POSICION", last + 1).set("USUARIO_ULT_MODIF", options_.user);
        q_->insertList.execute(*transaction_);
        log.add("NUEVA_LISTA_PRECIOS\t" + r[C]);
        // The new id is read back by name after the insert, rather than taken from the insert
        // itself.
        const std::int64_t created = q_->priceList.id(*transaction_, r[C], "PRECIO_EMPRESA_ID");
        lists_.stored(r[C], created);
        return created;
    }

    // G by secondary key, then by name, then by id; none of them gives the local currency 1.
    // A text that is no number fails the id lookup, and the run with it.
    std::int64_t currency(const std::string& g) {
        // Example: G "" gives 1 without any query. G "DOL" is tried as a secondary key, then as a
        // name, then passed as text to the id query. The answer is remembered, so each text is
        // resolved once per run.
        if (g.empty()) return 1;
        return currencies_.get(g, [&] { return storedCurrency(g); });
    }

    std::int64_t storedCurrency(const std::string& g) {
        if (std::int64_t id = q_->currencyByKey.id(*transaction_, g, "MONEDA_ID")) return id;
        if (std::int64_t id = q_->currencyByName.id(*transaction_, g, "MONEDA_ID")) return id;
        q_->currencyById.set("N_MONEDA_ID", g);
        // An id that matches no currency also gives 1.
        std::int64_t id = q_->currencyById.openFirst(*transaction_) ? q_->currencyById.asInt64("MONEDA_ID") : 1;
        q_->currencyById.close();
        return id;
    }

    void storePrice(const Row& r, LoadLog& log, std::int64_t list, std::int64_t article, std::int64_t currency,
                    const PriceValues& v) {
        db::Statement& existing = q_->existingPrice;
        // When priced_ rules the pair out, no read is made and a new price is queued.
        if (!mayHavePrice(list, article)) return insertPrice(list, article, currency, v);
        existing.set("PRECIO_EMPRESA_ID", list).set("ARTICULO_ID", article);
        if (!existing.openFirst(*transaction_)) {
            existing.close();
            return insertPrice(list, article, currency, v);
        }
        // The id and the old price are taken before close. The old price ends the ACTUALIZADO log
        // line.
        const std::int64_t id = existing.asInt64("PRECIO_ARTICULO_ID");
        const std::string previous = cell(existing, "PRECIO");
        existing.close();
        // Without the update option, an existing price is left unchanged and the row is logged as
        // ignored.
        if (!options_.updateExisting)
            return log.ignored(r[B], r.number, "EL ARTICULO YA CUENTA CON PRECIO EN ESTA LISTA");
        q_->updatePrice.set("PRECIO", v.price)
            .set("MONEDA_ID", currency)
            .set("MARGEN", v.margin)
            .set("MARKUP", v.markup)
            .set("PRECIO_ARTICULO_ID", id);
        q_->updatePrice.execute(*transaction_);
        // If no row was affected, the row is logged as ignored rather than as updated.
        if (q_->updatePrice.affectedRows() == 0)
            return log.ignored(r[B], r.number, "EL PRECIO NO FUE ENCONTRADO EN EL ARTICULO.");
        log.add("ACTUALIZADO\t" + r[B] + "\tLINEA: " + std::to_string(r.number) + "\tPRECIO_ANTERIOR\t" + previous);
    }

    // Only a price the article may have in the list is read from the database.
    bool mayHavePrice(std::int64_t list, std::int64_t article) {
        return priced_.mayHold(dm_.fdConexion, *transaction_, list, article);
    }

    // Inserts are queued rather than executed at once. The pair is then added to priced_, so later
    // rows of the run treat it as possibly priced.
    void insertPrice(std::int64_t list, std::int64_t article, std::int64_t currency, const PriceValues& v) {
        q_->insertPrice.set("PRECIO_ARTICULO_ID", dm_.nextCatalogId(*transaction_))
            .set("ARTICULO_ID", article)
            .set("PRECIO_EMPRESA_ID", list)
            .set("PRECIO", v.price)
            .set("MONEDA_ID", currency)
            .set("MARGEN", v.margin)
            .set("MARKUP", v.markup);
        q_->insertPrice.queue(*transaction_);
        priced_.add(list, article);
    }

    Tdm& dm_;
    // A reference: the options passed to loadPrices are used for the whole run.
    const PriceLoadOptions& options_;
    db::Transaction* transaction_ = nullptr;
    std::optional<IdBlocks> idBlocks_;
    std::unique_ptr<PriceQueries> q_;
    // Answers are kept by the cell's exact text, so "Lista" and "lista " are looked up separately.
    RememberedAnswers<std::int64_t> lists_, currencies_;  // by the cell's text; 0: no such list
    // The query that loads the list/article pairs which already have a price.
    StoredPairs priced_{"SELECT PRECIO_EMPRESA_ID, ARTICULO_ID FROM PRECIOS_ARTICULOS"};
};

}  // namespace

// rows lives only for this call and is driven by the shared loader with the Prices settings.
RunResult loadPrices(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                     const PriceLoadOptions& options) {
    PriceRows rows(dm, options);
    return runRowLoader(loaderSettings(Loader::Prices), dm, port, log, request, rows);
}

// The dialog owns a transaction of its own on fdConexion, apart from any load's transaction.
PriceListDialog::PriceListDialog(Tdm& dm) : dm_(dm), transaction_(dm.fdConexion) {}

void PriceListDialog::show() {
    // Each show restarts the transaction and clears the previous choice and lists, then refills
    // lists_ in NOMBRE order.
    transaction_.restart();
    chosen_ = 0;
    lists_.clear();
    db::Statement query(dm_.fdConexion, "select PRECIO_EMPRESA_ID, NOMBRE from  PRECIOS_EMPRESA\r\norder by NOMBRE");
    query.open(transaction_);
    while (query.fetch()) lists_.push_back({query.asInt64("PRECIO_EMPRESA_ID"), query.asString("NOMBRE")});
}

// Linear, case-sensitive exact match. With duplicate names the first in name order wins. Gives
// nullopt before show or when no list matches.
std::optional<std::int64_t> PriceListDialog::idOf(const std::string& name) const {
    for (const PriceList& list : lists_)
        if (list.name == name) return list.id;
    return std::nullopt;
}

DownloadResult downloadPrices(Tdm& dm, UserPort& port, const PriceDownloadOptions& options) {
    Download d;
    // Refuses a run whose list id is 0 or less, with an information box, before any query.
    d.choicesFirst = [&] {
        if (options.priceListId > 0) return true;
        port.message("Se cancela el proceso por no seleccionar un precio", "", Icon::Information);
        return false;
    };
    d.headers = {"Clave_Principal", "Articulo", "Precio", "Margen", "Markup"};
    // The conditions on p.precio and p.precio_empresa_id keep only articles priced in the chosen
    // list. "first 1" gives each article a single key cell.
    d.sql = "select (select first 1 clave_articulo from claves_articulos where articulo_id = a.articulo_id) Clave, "
            "a.nombre, p.precio, p.MARGEN, p.MARKUP  from articulos a left join precios_articulos p "
            "on p.articulo_id = a.articulo_id where not p.precio is null and p.precio_empresa_id=:n_id "
            "order by a.nombre";
    d.bind = [&](db::Statement& q) { q.set("n_id", options.priceListId); };
    d.rowTexts = [](const db::Statement& q) {
        return std::vector<std::string>{keyCell(q, "Clave"), cell(q, "nombre"), cell(q, "precio"), cell(q, "MARGEN"),
                                        cell(q, "MARKUP")};
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::articles
