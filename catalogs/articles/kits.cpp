/*
 * Creates kit articles from a workbook and gives each up to five components: columns A to U hold
 * the kit's own data and prices, and V to AE hold five pairs of component key and units.
 * runRowLoader calls start, then begin inside the transaction, then row for each row, and fail on
 * an error. A row resolves its line, currency and tax, settles the keys and checks lengths, and
 * then storedKit decides whether the name is new, a stored kit or a skip. New kits are written
 * through ArticleCreation, and their name and keys join the preloaded sets so later rows can use a
 * kit as a component. addComponents then writes the JUEGOS_DET rows.
 */
#include "catalogs/articles/kits.h"
#include "frame/column_match.h"

#include "catalogs/articles/article_creation.h"

#include <memory>

namespace velmora::articles {

// The captions include section titles, value hints and blank lines, so they do not match the
// columns one to one. A, C, D, E, N, V and W are required, and C is the key column.
const LoadTemplate kKitTemplate{
    {
        "------- DATOS GENERALES -------",
        "[A] CLAVE(*)\t",
        "[B] CLAVE ALTERNA\t",
        "[C] ARTICULO(*)\t",
        "[D] UNIDAD DE MEDIDA(*)\t",
        "[E] ALMACENABLE(*) (**) ",
        "     Valores: S, N\t",
        "[F] PESO UNITARIO\t",
        "[G] LINEA\t",
        "[H] GRUPO\t",
        "[I] CLAVE SAT",
        "[J]ESTATUS (**)",
        "    Valores: A-Activo, V-Susp.Venta, B-Baja,",
        "                  C-Susp.Compra, S-Susp.Com.Ven.",
        "[K]Fecha suspensión (* Solo diferente a Activo) ",
        "[L]Causa de suspensión (* Solo diferente a Activo) ",
        "",
        "",
        "------- PRECIOS -------",
        "[M] PRECIOS CON IMPUESTOS",
        "   Valores: S, N (Default 'N')",
        "[N] IMPUESTO(*)                   ",
        "      Porcentaje, Nombre ó Clave",
        "[O] PRECIO DE LISTA\t",
        "[P] PRECIO MINIMO\t",
        "[Q] PRECIO VARIABLE",
        "     Valores: S, N\t",
        "[R] MONEDA\t",
        "[S] MARGEN (Precio Lista)",
        "[T] MARKUP (Precio Lista)",
        "[U]FACTOR DE VENTA",
        "      Valor cero o en blanco se asume que no se maneja.",
        "",
        "------- COMPONENTES -------",
        "[V] CLAVE COMPONENTE 1 (*)",
        "[W] UNIDAD COMPONENTE 1 (*)",
        "[X] CLAVE COMPONENTE 2",
        "[Y] UNIDAD COMPONENTE 2",
        "[Z] CLAVE COMPONENTE 3",
        "[AA] UNIDAD COMPONENTE 3",
        "[AB] CLAVE COMPONENTE 4",
        "[AC] UNIDAD COMPONENTE 4",
        "[AD] CLAVE COMPONENTE 5",
        "[AE] UNIDAD COMPONENTE 5",
    },
    {"A", "C", "D", "E", "N", "V", "W"}, "C",
    {
        {"A", kArticleKeyCaptions},
        {"C", kArticleNameCaptions},
        {"D", {"Unidad de venta", "Unidad"}},
    },
};

namespace {

// Template columns A to AE, by position in the row.
enum Column : std::size_t {
    // The order matches columnLetters, so each name indexes the same cell; kColumnCount is 31.
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, AA, AB, AC, AD, AE,
    kColumnCount
};

constexpr int kComponents = 5;
constexpr std::size_t kComponentKeyLength = 20;

// Reads the whole article so that ES_JUEGO can be checked.
const char* kFindKit = "SELECT * FROM ARTICULOS WHERE NOMBRE = :NOMBRE";
// Clears every component of one kit before the row's components are written again.
const char* kDeleteComponents = "DELETE FROM JUEGOS_DET WHERE ARTICULO_ID = :ARTICULO_ID;";
// The key comes from ID_CATALOGOS, as the table's trigger would draw it: drawn here, it is
// the same whether the row waits in a batch or not.
const char* kInsertComponent =
    "INSERT INTO JUEGOS_DET (JUEGO_DET_ID, ARTICULO_ID, COMPONENTE_ID, CLAVE_ARTICULO_ID, UNIDADES) "
    "VALUES (:JUEGO_DET_ID, :ARTICULO_ID, :COMPONENTE_ID, :CLAVE_ARTICULO_ID, :UNIDADES)";

// Indexes 0 to 25 give A to Z, and the rest give "A" plus a letter: 26 gives AA and 30 gives AE.
std::vector<std::string> columnLetters() {
    std::vector<std::string> letters;
    for (std::size_t i = 0; i < kColumnCount; ++i)
        letters.push_back(i < 26 ? std::string(1, char('A' + i)) : std::string("A") + char('A' + i - 26));
    return letters;
}

// For example, ("CLAVE COMPONENTE ", 3, " NO EXISTE") gives CLAVE COMPONENTE 3 NO EXISTE.
std::string componentReason(const char* before, int k, const char* after) {
    return before + std::to_string(k) + after;
}

class KitRows : public RowWork {
public:
    KitRows(Tdm& dm, UserPort& port, const KitOptions& options) : dm_(dm), port_(port), options_(options) {}
    std::vector<std::string> reservedTables() const override {
        return {"ARTICULOS", "CLAVES_ARTICULOS", "LINEAS_ARTICULOS", "GRUPOS_LINEAS", "JUEGOS_DET"};
    }

    std::vector<std::string> columns() const override { return columnLetters(); }
    std::size_t keyColumn() const override { return C; }
    const LoadTemplate* captions() const override { return &kKitTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kKitTemplate, columns()); }

    void start(LoadLog& log) override { log.add("ABRIENDO ARCHIVO"); }

    // Three preloaded sets are built: names_ maps a name to ARTICULO_ID, keyArticles_ maps a key
    // to ARTICULO_ID, and keyIds_ maps a key to CLAVE_ARTICULO_ID, because a component row needs
    // both ids.
    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        idBlocks_.emplace(dm_);
        creation_ = std::make_unique<ArticleCreation>(dm_, port_, transaction, Writing::AtOnce);
        names_.emplace("SELECT NOMBRE, ARTICULO_ID FROM ARTICULOS", kArticleNameWidth);
        keyArticles_.emplace("SELECT CLAVE_ARTICULO, ARTICULO_ID FROM CLAVES_ARTICULOS", kArticleKeyWidth);
        keyIds_.emplace("SELECT CLAVE_ARTICULO, CLAVE_ARTICULO_ID FROM CLAVES_ARTICULOS", kArticleKeyWidth);
        findKit_ = std::make_unique<db::Statement>(dm_.fdConexion, kFindKit);
        deleteComponents_ = std::make_unique<db::Statement>(dm_.fdConexion, kDeleteComponents);
        insertComponent_ = std::make_unique<db::Statement>(dm_.fdConexion, kInsertComponent);
    }

    void row(const Row& r, LoadLog& log) override {
        const int n = r.number;
        std::string name = r[C];
        const RowName at{n, name};
        // The line's result is not checked, so a row goes on without one, while an unresolved
        // currency or tax ends the row.
        const std::optional<std::int64_t> line = creation_->resolveLine(r[G], r[H], n, log);
        const std::optional<std::int64_t> currency = creation_->resolveCurrency(r[R], at, log);
        if (!currency) return;
        const std::optional<Tax> tax = creation_->resolveTax(r[N], at, log);
        if (!tax) return;

        // The kit load has no suffix or prefix for keys: a stored key skips the row.
        std::string key = r[A], alternate = r[B], unit = r[D];
        // The checks run in this order and stop at the first failure, so a row with a stored key
        // is never measured for name or unit length.
        if (!creation_->settlePrincipalKey(key, KeyDuplicates::Ignore, at, log) ||
            !creation_->settleAlternateKey(alternate, KeyDuplicates::Ignore, at, log) ||
            !creation_->askLength(name, kKitNameLength, at, log) || !creation_->askLength(unit, kKitUnitLength, at, log))
            return;

        std::int64_t kit = 0;
        // kit is filled by storedKit for a stored kit and by createKit for a new one; a skipped
        // row adds no components.
        const KitName found = storedKit(at, log, kit);
        switch (found) {
        case KitName::Skipped: return;
        case KitName::New: kit = createKit(r, name, key, alternate, unit, line, *tax, *currency, log); break;
        case KitName::StoredKit: break;
        }
        addComponents(kit, found == KitName::New, r, at, log);
    }

    // Besides the frame's standard handling, the error text goes into the log, which is then saved
    // directly.
    void fail(RunSteps& steps, const std::string& text) override {
        standardFailure(steps, text);
        steps.log().add("Error: " + text);
        steps.saveLogDirectly();
    }

private:
    enum class KitName { New, StoredKit, Skipped };

    // Looks the kit up by name. A stored kit gets its components cleared or kept as the
    // options say; a stored article that is not a kit, or a kit the options leave alone,
    // skips the row.
    KitName storedKit(const RowName& at, LoadLog& log, std::int64_t& kit) {
        // Names are read once: only a name already stored needs its article read.
        if (!names_->contains(dm_.fdConexion, *transaction_, at.name)) return KitName::New;
        findKit_->set("NOMBRE", at.name);
        if (!findKit_->openFirst(*transaction_)) return KitName::New;
        kit = findKit_->asInt64("ARTICULO_ID");
        // Any ES_JUEGO other than S, including empty, marks the name as a plain article, and the
        // row is skipped.
        if (findKit_->asString("ES_JUEGO") != "S") {
            log.ignored(at.name, at.row, "NOMBRE DEL ARTICULO EXISTE Y NO ES JUEGO");
            return KitName::Skipped;
        }
        const std::string row = std::to_string(at.row);
        // Replacing is checked before adding: with both options on, the stored components are
        // deleted first.
        if (options_.replaceComponents) {
            log.add("ACTUALIZADO\t" + at.name + "\tLINEA: " + row +
                    "\tNOMBRE DEL ARTICULO EXISTE Y SE ACTUALIZAN COMPONENTES");
            // The delete runs at once, ahead of this row's components, which for a stored kit are
            // also written at once.
            deleteComponents_->set("ARTICULO_ID", kit).execute(*transaction_);
            return KitName::StoredKit;
        }
        if (!options_.addComponents) {
            log.ignored(at.name, at.row, "NOMBRE DEL ARTICULO EXISTE");
            return KitName::Skipped;
        }
        log.add("ACTUALIZADO\t" + at.name + "\tLINEA: " + row + "\tSE AGREGAN COMPONENTES");
        return KitName::StoredKit;
    }

    std::int64_t createKit(const Row& r, const std::string& name, const std::string& key, const std::string& alternate,
                           const std::string& unit, std::optional<std::int64_t> line, const Tax& tax,
                           std::int64_t currency, LoadLog& log) {
        NewArticle kit;
        ArticleRecord& a = kit.article;
        a.name = name;
        a.stockable = saysYes(r[E]);
        a.kit = true;
        a.status = r[J];  // as read: the ERP decides what an unusual status means
        // Any status other than exactly A, including empty, reads the suspension date from K and
        // the cause from L; A leaves both unset.
        if (r[J] != "A") {
            a.suspendedOn = sheet::FechaString(r[K]);
            a.suspensionCause = r[L];
        }
        a.line = line;
        a.salesUnit = unit;
        a.purchaseUnit = unit;
        a.unitWeight = numberOr(r[F], 0);
        a.variablePrice = saysYes(r[Q]);
        a.salesFactor = sheet::ParseFloat(r[U], sheet::Regional::current());
        // Only S means the prices include tax; N, empty or anything else means they do not.
        a.pricesIncludeTax = r[M] == "S";

        kit.principalKey = key;
        kit.alternateKey = alternate;
        kit.tax = tax;
        // An empty cell leaves the price unset, and a filled cell goes through requiredNumber with
        // its column letter and row.
        if (!r[O].empty()) kit.prices.list = requiredNumber(r[O], "O", r.number);
        if (!r[P].empty()) kit.prices.minimum = requiredNumber(r[P], "P", r.number);
        kit.prices.margin = numberOr(r[S], 0);
        kit.prices.markup = numberOr(r[T], 0);
        kit.prices.currency = currency;
        kit.satKey = r[I];
        const std::int64_t id = creation_->create(kit, log);
        // The new name and keys join the sets, so a later row finds this kit by name or uses its
        // key as a component.
        names_->add(name, id);
        keyArticles_->add(key, id);
        keyIds_->add(key, kit.principalKeyId);
        // The alternate key is added only when a key row was written for it.
        if (kit.alternateKeyId != 0) {
            keyArticles_->add(alternate, id);
            keyIds_->add(alternate, kit.alternateKeyId);
        }
        return id;
    }

    // Components 1 to 5 in order; the first that fails ends the row's components, and
    // those already written stay.
    // A new kit's components wait in batches after the kit's own rows; a stored kit's go at
    // once, so that no component is ever queued before the first new kit.
    void addComponents(std::int64_t kit, bool newKit, const Row& r, const RowName& at, LoadLog& log) {
        for (int k = 1; k <= kComponents; ++k) {
            // Component k takes the pair starting at V plus twice k-1, so k 3 reads Z and AA.
            const std::string& key = r[V + 2 * (k - 1)];
            const std::string& units = r[W + 2 * (k - 1)];
            // The units are checked first, then the key's length, presence and existence; the
            // first failure logs k and ends the loop.
            const std::optional<double> amount = sheet::ParseFloat(units, sheet::Regional::current());
            if (!amount) return log.ignored(at.name, at.row, componentReason("LA UNIDAD DEL COMPONENTE ", k, " NO ES NUMERO"));
            if (sheet::ContarCaracteres(key) > kComponentKeyLength)
                return log.ignored(at.name, at.row, componentReason("LA CLAVE COMPONENTE ", k, " EXCEDE EL NUM. CARACTERES"));
            if (key.empty()) return log.ignored(at.name, at.row, componentReason("CLAVE COMPONENTE ", k, " OBLIGATORIA"));
            const std::optional<std::int64_t> component = keyArticles_->find(dm_.fdConexion, *transaction_, key);
            if (!component) return log.ignored(at.name, at.row, componentReason("CLAVE COMPONENTE ", k, " NO EXISTE"));
            // Each component draws its own id from nextCatalogId before it is queued or executed.
            insertComponent_->set("JUEGO_DET_ID", dm_.nextCatalogId(*transaction_))
                .set("ARTICULO_ID", kit)
                .set("COMPONENTE_ID", *component)
                .set("CLAVE_ARTICULO_ID", *keyIds_->find(dm_.fdConexion, *transaction_, key))
                .set("UNIDADES", *amount);
            if (newKit)
                insertComponent_->queue(*transaction_);
            else
                insertComponent_->execute(*transaction_);
        }
    }

    Tdm& dm_;
    UserPort& port_;
    const KitOptions options_;
    db::Transaction* transaction_ = nullptr;
    std::unique_ptr<ArticleCreation> creation_;
    std::unique_ptr<db::Statement> findKit_, deleteComponents_, insertComponent_;
    std::optional<IdBlocks> idBlocks_;
    // Article names and keys, read once per run with what the run adds: each row asks.
    std::optional<StoredTexts> names_, keyArticles_, keyIds_;
};

}  // namespace

RunResult loadKits(Tdm& dm, UserPort& port, LoadLog& log, const KitOptions& options) {
    KitRows rows(dm, port, options);
    // The path and header come from the options rather than from a LoadRequest.
    return runRowLoader(loaderSettings(Loader::Kits), dm, port, log, {options.path, options.header}, rows);
}

}  // namespace velmora::articles
