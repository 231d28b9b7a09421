/*
 * Loads new articles from a workbook with columns A to AH, one article per row. ArticleMasterRows
 * is the RowWork that runRowLoader drives: begin keeps the transaction and builds an
 * ArticleCreation that holds new articles until the last row. row validates the status, import and
 * warranty cells, resolves line, currency and tax, settles keys, lengths and name, then hands a
 * NewArticle to that creation. finish writes the kept rows and commits unless the run is a dry
 * run. The checks may rewrite cells of a copy of the row, so later steps read the settled values.
 */
#include "catalogs/articles/article_master.h"
#include "frame/column_match.h"
#include "frame/load_extras.h"

#include <algorithm>
#include <memory>

namespace velmora::articles {

// Captions shown to the user, then required columns A, C, D, E, F, H, K and S, key column C, and
// the alternative header captions that let a workbook's own headings be matched to a column.
const LoadTemplate kArticleTemplate{
    {
        "------- DATOS GENERALES -------",
        "[A] CLAVE(*)",
        "[B] CLAVE ALTERNA",
        "[C] ARTICULO(*)",
        "[D] UNIDAD DE MEDIDA(*)",
        "[E] UNIDAD DE COMPRA(*)",
        "[F] CONTENIDO(*)",
        "[G] ES JUEGO (**)",
        "     Valores: S, N",
        "[H] ALMACENABLE(*) (**)",
        "     Valores: S, N",
        "[I] PESADO EN BASCULA",
        "     Valores: S, N",
        "[J] PESO UNITARIO",
        "[K] SEGUIMIENTO(*) (**)",
        "     Valores: N-Normal, L-Lotes, S-Números de series",
        "[L] LINEA",
        "[M] GRUPO",
        "[N] CLAVE SAT",
        "[O]ESTATUS (**)",
        "    Valores: A-Activo, V-Susp.Venta, B-Baja,",
        "                  C-Susp.Compra, S-Susp.Com.Ven.",
        "[P]Fecha suspensión (* Solo diferente a Activo)",
        "[Q]Causa de suspensión (* Solo diferente a Activo)",
        "",
        "------- PRECIOS -------",
        "[R] PRECIOS CON IMPUESTOS",
        "   Valores: S, N (Default 'N')",
        "[S] IMPUESTO(*)",
        "      Porcentaje, Nombre ó Clave",
        "[T] PRECIO DE LISTA",
        "[U] PRECIO MINIMO",
        "[V] PRECIO VARIABLE",
        "     Valores: S, N",
        "[W] MONEDA",
        "[X] MARGEN (Precio Lista)",
        "[Y] MARKUP (Precio Lista)",
        "[Z]FACTOR DE VENTA",
        "      Valor cero o en blanco se asume que no se maneja.",
        "",
        "------- PUNTOS DE REORDEN -------",
        "[AA] LOCALIZACION",
        "[AB] MAXIMO",
        "[AC] REORDEN",
        "[AD] MINIMO",
        "",
        "------- SEGUIMIENTO -------",
        "[AE] Pedimento",
        "     Valores: S, N",
        "[AF] Siempre importado (* Solo si pedimento es S)",
        "[AG] Arancel  (* Solo si pedimento es S)",
        "[AH] Días de garantía (* Solo si seguimiento es S)",
    },
    {"A", "C", "D", "E", "F", "H", "K", "S"}, "C",
    {
        {"A", withCaptions(kArticleKeyCaptions, {"Clave_Principal"})},
        {"B", {"Clave_Alterna"}},
        {"C", kArticleNameCaptions},
        {"D", {"Unidad_venta", "Unidad de venta", "Unidad"}},
        {"E", {"Unidad_compra"}},
        {"F", {"Contenido_unidad_compra"}},
        {"H", {"Es_almacenable"}},
        {"I", {"Es_peso_variable"}},
        {"P", {"Fecha Susp"}},
        {"Q", {"Causa"}},
        {"R", {"Precio C/Impto"}},
        {"V", {"Es_precio_variable"}},
        {"Z", {"Factor Venta"}},
    },
};

const std::vector<std::string> kDuplicatesItems{"Ignorar artículos duplicados", "Concatenar clave como sufijo",
                                                "Concatenar clave como prefijo"};
const std::vector<std::string> kDuplicateKeysItems{"Ignorar el artículo si la clave existe",
                                                   "Agregar una \"X\" como sufijo", "Agregar una \"X\" como prefijo"};

namespace {

// Template columns A to AH, by position in the row.
enum Column : std::size_t {
    // Each enumerator is the cell's index in the row, so kColumnCount is 34, one past AH.
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, AA, AB, AC, AD, AE, AF, AG, AH,
    kColumnCount
};

// Letters by index: 0 to 25 give A to Z, and past that an "A" prefix is added, so 26 gives "AA"
// and 33 gives "AH".
std::vector<std::string> columnLetters() {
    std::vector<std::string> letters;
    for (std::size_t i = 0; i < kColumnCount; ++i)
        letters.push_back(i < 26 ? std::string(1, char('A' + i)) : std::string("A") + char('A' + i - 26));
    return letters;
}

// Only these five upper-case codes pass; an empty or lower-case status rejects the row.
bool isKnownStatus(const std::string& status) {
    static const char* known[] = {"A", "V", "B", "C", "S"};
    return std::any_of(std::begin(known), std::end(known), [&](const char* s) { return status == s; });
}

class ArticleMasterRows : public RowWork {
public:
    ArticleMasterRows(Tdm& dm, UserPort& port, const ArticleMasterOptions& options)
        : dm_(dm), port_(port), options_(options) {}
    std::vector<std::string> reservedTables() const override {
        return {"ARTICULOS", "CLAVES_ARTICULOS", "LINEAS_ARTICULOS", "GRUPOS_LINEAS"};
    }

    std::vector<std::string> columns() const override { return columnLetters(); }
    std::size_t keyColumn() const override { return C; }
    const LoadTemplate* captions() const override { return &kArticleTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kArticleTemplate, columns()); }

    // The IdBlocks built from dm_ stays alive for the whole run, beside the creation.
    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        idBlocks_.emplace(dm_);
        creation_ = std::make_unique<ArticleCreation>(dm_, port_, transaction, Writing::AfterLastRow);
    }

    void row(const Row& r, LoadLog& log) override {
        Row cells = r;  // the checks below may settle some values
        const int n = r.number;
        // The checks run in this order and the first failure logs and ends the row, so a bad
        // status hides any import or warranty problem in the same row.
        if (!statusAccepted(cells, log) || !importDataAccepted(cells, log) || !warrantyAccepted(cells, log)) return;

        // An unresolved line does not end the row; the article is then stored with no line.
        const std::optional<std::int64_t> line = creation_->resolveLine(cells[L], cells[M], n, log);
        std::string name = cells[C];
        const RowName at{n, name};
        const std::optional<std::int64_t> currency = creation_->resolveCurrency(cells[W], at, log);
        if (!currency) return;
        const std::optional<Tax> tax = creation_->resolveTax(cells[S], at, log);
        if (!tax) return;

        // Copies, because the settle and length calls below are given these values and the article
        // stores them as those calls leave them.
        std::string key = cells[A], alternate = cells[B], salesUnit = cells[D], purchaseUnit = cells[E];
        // Short-circuit order: the principal key is settled before the alternate, and the name is
        // settled last, with the key as it stands after settling.
        if (!creation_->settlePrincipalKey(key, options_.duplicateKeys, at, log) ||
            !creation_->settleAlternateKey(alternate, options_.duplicateKeys, at, log) ||
            !creation_->askLength(name, kArticleNameLength, at, log) ||
            !creation_->askLength(salesUnit, kSalesUnitLength, at, log) ||
            !creation_->askLength(purchaseUnit, kPurchaseUnitLength, at, log) ||
            !creation_->settleName(name, key, options_.duplicates, n, log))
            return;

        NewArticle article;
        article.article = record(cells, name, line, salesUnit, purchaseUnit);
        article.principalKey = key;
        article.alternateKey = alternate;
        article.tax = *tax;
        article.prices = prices(cells, *currency);
        article.reorder = reorderLevel(cells);
        article.satKey = cells[N];
        creation_->create(article, log);
    }

    // The message is logged and the port gets a turn to process events before the kept rows are
    // written, which can take a while; the commit is skipped on a dry run.
    void finish(LoadLog& log) override {
        log.add(kWritingKeptRows);
        port_.processEvents();
        creation_->writeKeptRows();
        commitUnlessDryRun(*transaction_);
    }

private:
    static bool statusAccepted(const Row& r, LoadLog& log) {
        if (!isKnownStatus(r[O])) {
            log.ignored(r.number, "VALOR DE ESTATUS NO ES VALIDO");
            return false;
        }
        // Any status other than A needs both a suspension date in P and a cause in Q.
        if (r[O] != "A" && (r[P].empty() || r[Q].empty())) {
            log.ignored(r.number, "FALTA FECHA Y CAUSA CAMPOS OBLIGATORIO CUANDO ESTATUS ES DISTINTO \"A\"");
            return false;
        }
        return true;
    }

    // Only an upper-case S asks for the import data; a lower-case one still marks the
    // article imported when it is stored.
    static bool importDataAccepted(Row& r, LoadLog& log) {
        if (r[AE] != "S") return true;
        if (r[AF].empty()) {
            log.ignored(r.number, "FALTA ESPECIFICAR EL CAMPO \"SIEMPRE IMPORTADO\"");
            return false;
        }
        // A non-numeric tariff does not reject the row: it becomes "0" and an alert line is
        // logged.
        if (!sheet::EsFlotante(r[AG])) {
            log.add("ALERTA MODIFICADO\tLINEA: " + std::to_string(r.number) +
                    "\tEL VALOR ARANCEL, NO ES NUMERICO SE MODIFICA A CERO.");
            r.cells[AG] = "0";
        }
        return true;
    }

    static bool warrantyAccepted(Row& r, LoadLog& log) {
        // Only an upper-case S in K asks for warranty days; otherwise AH is forced to "0", which
        // record then leaves unset.
        if (r[K] != "S") {
            r.cells[AH] = "0";
            return true;
        }
        if (r[AH].empty()) {
            log.ignored(r.number, "FALTA ESPECIFICAR EL CAMPO \"DIAS DE GARANTIA\"");
            return false;
        }
        if (!sheet::EsEntero(r[AH])) {
            // Logged as ignored, yet the row goes on with one day.
            log.ignored(r.number, "EL VALOR DE DIAS DE GARANTIA NO ES NUMERICO SE MODIFICA A 1");
            r.cells[AH] = "1";
        }
        return true;
    }

    static ArticleRecord record(const Row& r, const std::string& name, std::optional<std::int64_t> line,
                                const std::string& salesUnit, const std::string& purchaseUnit) {
        ArticleRecord a;
        a.name = name;
        a.stockable = saysYes(r[H]);
        a.kit = saysYes(r[G]);
        a.status = r[O];
        if (r[O] != "A") {
            a.suspendedOn = sheet::FechaString(r[P]);
            a.suspensionCause = r[Q];
        }
        a.line = line;
        a.salesUnit = salesUnit;
        a.purchaseUnit = purchaseUnit;
        a.purchaseUnitContent = numberOr(r[F], 1);
        a.unitWeight = numberOr(r[J], 0);
        a.variableWeight = saysYes(r[I]);
        const std::string tracking = sheet::UpperLatin1(r[K]);
        // L or S in either case is kept as written; anything else, empty included, becomes "N".
        // Example: "l" passes the upper-case test and is stored as "l".
        a.tracking = tracking == "L" || tracking == "S" ? r[K] : "N";
        // A warranty that does not parse, or is below 1, leaves warrantyDays unset.
        const int warranty = sheet::ParseInteger(r[AH]).value_or(0);
        if (warranty >= 1) a.warrantyDays = warranty;
        a.imported = saysYes(r[AE]);
        if (a.imported) {
            a.alwaysImported = saysYes(r[AF]);
            a.tariff = requiredNumber(r[AG], "AG", r.number);
        }
        a.variablePrice = saysYes(r[V]);
        a.salesFactor = sheet::ParseFloat(r[Z], sheet::Regional::current());
        // Only an exact "S" means the prices include tax; empty or anything else means they do
        // not.
        a.pricesIncludeTax = r[R] == "S";
        return a;
    }

    static ArticlePrices prices(const Row& r, std::int64_t currency) {
        ArticlePrices p;
        // An empty list or minimum price leaves that price unset; a filled one goes through
        // requiredNumber with its column letter and row number.
        if (!r[T].empty()) p.list = requiredNumber(r[T], "T", r.number);
        if (!r[U].empty()) p.minimum = requiredNumber(r[U], "U", r.number);
        p.margin = numberOr(r[X], 0);
        p.markup = numberOr(r[Y], 0);
        p.currency = currency;
        return p;
    }

    // No reorder record when AA to AD are all empty; otherwise each empty amount counts as 0.
    // Example: AA "ALM1", AB "10", AC and AD empty gives {ALM1, 10, 0, 0}.
    static std::optional<ReorderLevel> reorderLevel(const Row& r) {
        if (r[AA].empty() && r[AB].empty() && r[AC].empty() && r[AD].empty()) return std::nullopt;
        auto amount = [&](Column column, const char* letters) {
            return r[column].empty() ? 0.0 : requiredNumber(r[column], letters, r.number);
        };
        return ReorderLevel{r[AA], amount(AB, "AB"), amount(AC, "AC"), amount(AD, "AD")};
    }

    Tdm& dm_;
    UserPort& port_;
    const ArticleMasterOptions options_;
    // Set by begin; finish dereferences it, so begin must run first.
    db::Transaction* transaction_ = nullptr;
    std::optional<IdBlocks> idBlocks_;
    // Holds each created article until finish writes them all together.
    std::unique_ptr<ArticleCreation> creation_;
};

}  // namespace

// Builds the row work for one run and passes the path and header flag from the options as the load
// request.
RunResult loadArticles(Tdm& dm, UserPort& port, LoadLog& log, const ArticleMasterOptions& options) {
    ArticleMasterRows rows(dm, port, options);
    return runRowLoader(loaderSettings(Loader::Articles), dm, port, log, {options.path, options.header}, rows);
}

}  // namespace velmora::articles
