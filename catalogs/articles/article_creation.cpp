/*
 * Creates articles and their related rows (keys, tax, prices, reorder level and an extra key) in
 * the company database from loaded rows, and resolves lines, groups, currencies and taxes by name
 * through per-run caches. The settle and resolve steps check lengths, asking the user through the
 * port whether to cut, and handle duplicate keys and names by adding an x or the key, or by
 * skipping the row; each decision goes to the LoadLog. create draws every id from
 * dm_.nextCatalogId and hands each record to a RecordInsert. That insert either queues the record
 * at once or keeps it until writeKeptRows, depending on the Writing mode fixed at construction.
 * All statements run in the transaction given to the constructor, and writeKeptRows must follow
 * the last row in AfterLastRow mode.
 */
#include "catalogs/articles/article_creation.h"

#include "frame/lookups.h"

#include <algorithm>
#include <stdexcept>

namespace velmora::articles {

// askLength reads these fields: the limit in characters, a log notice, the question, the prefix of
// the accepted line, whether the accepted line also repeats the original value (true only for this
// rule) and the reason logged on a skip.
const LengthRule kPrincipalKeyLength{20,
                                     "CLAVE ES MAYOR A 20 CARACTERES\t",
                                     "La clave es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
                                     "ALERTA\tEL USUARIO ACEPTA CONTINUAR.\t",
                                     true,
                                     "LA CLAVE EXCEDE EL NUM. CARACTERES"};
const LengthRule kAlternateKeyLength{20,
                                     "CLAVE ALTERNA ES MAYOR A 20 CARACTERES,\t",
                                     "La clave alterna es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
                                     "EL USUARIO ACEPTA CONTINUAR,",
                                     false,
                                     "LA CLAVE ALTERNA EXCEDE EL NUM. CARACTERES"};
const LengthRule kArticleNameLength{200,
                                    "EL NOMBRE DEL ARTICULO ES MAYOR A 200 CARACTERES,",
                                    "El nombre es mayor a 200 caracteres ¿Desea recortar a 200 caracteres?",
                                    "EL USUARIO ACEPTA CONTINUAR,",
                                    false,
                                    "EL NOMBRE DEL ARTICULO EXCEDE EL NUM. CARACTERES"};
const LengthRule kSalesUnitLength{20,
                                  "LA UNIDAD DE MEDIDA ES MAYOR A 20 CARACTERES,",
                                  "La unidad de medida es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
                                  "EL USUARIO ACEPTA CONTINUAR,",
                                  false,
                                  "LA UNIDAD DE MEDIDA EXCEDE EL NUM. CARACTERES"};
// The purchase unit is skipped with the sales unit's reason: the ERP's users know the
// line by that text.
const LengthRule kPurchaseUnitLength{20,
                                     "LA UNIDAD DE COMPRA ES MAYOR A 20 CARACTERES,",
                                     "La unidad de compra es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
                                     "EL USUARIO ACEPTA CONTINUAR\t",
                                     false,
                                     "LA UNIDAD DE MEDIDA EXCEDE EL NUM. CARACTERES"};
const LengthRule kKitNameLength{200,
                                "EL NOMBRE DEL ARTICULO ES MAYOR A 200 CARACTERES,",
                                "El nombre es mayor a 200 caracteres ¿Desea recortar a 200 caracteres?",
                                "EL USUARIO ACEPTA CONTINUAR\t",
                                false,
                                "EL NOMBRE DEL ARTICULO EXCEDE EL NUM. CARACTERES"};
const LengthRule kKitUnitLength{20,
                                "LA UNIDAD DE MEDIDA ES MAYOR A 20 CARACTERES,",
                                "La unidad de medida es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?",
                                "EL USUARIO ACEPTA CONTINUAR\t",
                                false,
                                "LA UNIDAD DE MEDIDA EXCEDE EL NUM. CARACTERES"};

// The lines of duplicate key handling; the principal key's suffix line has no blank
// after "LINEA:".
struct KeyDuplicateTexts {
    // This text is logged as the skip reason when the option is Ignore.
    const char* exists;
    // This label sits between the name and the row number in the suffix line only; the prefix line
    // always uses "\tLINEA: ".
    const char* suffixRowLabel;
    const char* suffixAdded;
    const char* prefixAdded;
};

namespace {

const KeyDuplicateTexts kPrincipalKeyTexts{"CLAVE PRINCIPAL EXISTE", "\tLINEA:",
                                           "CLAVE PRINCIPAL EXISTE Y SE AGREGA SUFIJO",
                                           "CLAVE PRINCIPAL EXISTE Y SE AGREGA PREFIJO"};
const KeyDuplicateTexts kAlternateKeyTexts{"CLAVE ALTERNA EXISTE", "\tLINEA: ", "CLAVE ALTERNA EXISTE Y SE AGREGA SUFIJO",
                                           "CLAVE ALTERNA EXISTE Y SE AGREGA PREFIJO"};

// Widths of the columns the lookups compare with.
constexpr std::size_t kCurrencyNameWidth = 50;   // MONEDAS.NOMBRE
constexpr std::size_t kTaxNameWidth = 50;        // IMPUESTOS.NOMBRE
constexpr std::size_t kSecondaryKeyWidth = 20;   // CLAVES_CAT_SEC.CLAVE
constexpr std::size_t kArticleKeyWidth = 20;     // CLAVES_ARTICULOS.CLAVE_ARTICULO
constexpr std::size_t kArticleNameWidth = 200;   // ARTICULOS.NOMBRE

// Line names, group names and locations longer than these limits are cut, with an ALERTA line in
// the log; the row is not refused.
constexpr std::size_t kLineNameLength = 50;
constexpr std::size_t kGroupNameLength = 50;
constexpr std::size_t kLocationLength = 15;

// Lines and groups are matched regardless of case, while currencies and taxes are matched exactly.
const char* kFindLine = "select * from lineas_articulos l where UPPER(l.nombre) = UPPER(:c_nombre)";
const char* kFindGroup = "select * from grupos_lineas g where UPPER(g.nombre) = UPPER(:c_nombre)";
// New groups and lines are created visible, with no sales factor applied and a factor of 0.
const char* kInsertGroup =
    "INSERT INTO GRUPOS_LINEAS (GRUPO_LINEA_ID, NOMBRE, APLICAR_FACTOR_VENTA, FACTOR_VENTA, OCULTO) "
    "VALUES (:GRUPO_LINEA_ID, :NOMBRE, 'N', 0, 'N')";
const char* kInsertLine =
    "INSERT INTO LINEAS_ARTICULOS (LINEA_ARTICULO_ID, NOMBRE, APLICAR_FACTOR_VENTA, OCULTO, FACTOR_VENTA, "
    "GRUPO_LINEA_ID) VALUES (:LINEA_ARTICULO_ID, :NOMBRE, 'N', 'N', 0, :GRUPO_LINEA_ID)";
const char* kFindCurrencyByName = "SELECT * FROM MONEDAS WHERE NOMBRE = :NOMBRE";
const char* kFindCurrencyByKey =
    "SELECT ELEM_ID FROM CLAVES_CAT_SEC WHERE NOMBRE_TABLA ='MONEDAS' AND CLAVE = :C_CLAVE_IMPTO";
// Only rows with tipo_impto_id 44 match. The lookup by name binds its text to the parameter
// N_PCTJE as well.
const char* kFindTaxByRate = "SELECT * FROM IMPUESTOS I WHERE I.pctje_impuesto =:N_PCTJE and I.tipo_impto_id = 44";
const char* kFindTaxByName = "SELECT * FROM IMPUESTOS I WHERE I.nombre =:N_PCTJE and I.tipo_impto_id = 44";
const char* kFindTaxKey =
    "SELECT ELEM_ID FROM CLAVES_CAT_SEC WHERE NOMBRE_TABLA ='IMPUESTOS' AND CLAVE = :C_CLAVE_IMPTO";
const char* kFindTaxById = "SELECT * FROM IMPUESTOS I WHERE I.IMPUESTO_ID =:N_IMPUESTO_ID";
// Stored keys and names, read once per run for the duplicate tests.
const char* kStoredKeys = "SELECT CLAVE_ARTICULO, ARTICULO_ID FROM CLAVES_ARTICULOS";
const char* kStoredNames = "SELECT NOMBRE, ARTICULO_ID FROM ARTICULOS";
// The key is drawn here, as the table's trigger would draw it from ID_CATALOGOS: a row that
// waits in a batch must not take it later than it would row by row.
const char* kInsertSatKey =
    "INSERT INTO DATOS_ADICIONALES (DATOS_ADICIONALES_ID, NOM_TABLA, ELEM_ID, TIPO_REG, CLAVE, DATOS) "
    "VALUES (:DATOS_ADICIONALES_ID, 'ARTICULOS', :ELEM_ID, '2', :C_CLAVE, NULL);";

const char* kInsertArticle =
    "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE, ES_ALMACENABLE, ES_JUEGO, ESTATUS, FECHA_SUSP, CAUSA_SUSP, "
    "LINEA_ARTICULO_ID, UNIDAD_VENTA, UNIDAD_COMPRA, CONTENIDO_UNIDAD_COMPRA, PESO_UNITARIO, ES_PESO_VARIABLE, "
    "SEGUIMIENTO, DIAS_GARANTIA, ES_IMPORTADO, ES_SIEMPRE_IMPORTADO, PCTJE_ARANCEL, ES_PRECIO_VARIABLE, "
    "APLICAR_FACTOR_VENTA, FACTOR_VENTA, RED_PRECIO_CON_IMPTO, FACTOR_RED_PRECIO_CON_IMPTO) "
    "VALUES (:ARTICULO_ID, :NOMBRE, :ES_ALMACENABLE, :ES_JUEGO, :ESTATUS, :FECHA_SUSP, :CAUSA_SUSP, "
    ":LINEA_ARTICULO_ID, :UNIDAD_VENTA, :UNIDAD_COMPRA, :CONTENIDO_UNIDAD_COMPRA, :PESO_UNITARIO, "
    ":ES_PESO_VARIABLE, :SEGUIMIENTO, :DIAS_GARANTIA, :ES_IMPORTADO, :ES_SIEMPRE_IMPORTADO, :PCTJE_ARANCEL, "
    ":ES_PRECIO_VARIABLE, :APLICAR_FACTOR_VENTA, :FACTOR_VENTA, :RED_PRECIO_CON_IMPTO, "
    ":FACTOR_RED_PRECIO_CON_IMPTO)";
// Every key row gets CONTENIDO_EMPAQUE 1; the role parameter tells the principal key from the
// alternate one.
const char* kInsertKey =
    "INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID, "
    "CONTENIDO_EMPAQUE) VALUES (:CLAVE_ARTICULO_ID, :CLAVE_ARTICULO, :ARTICULO_ID, :ROL_CLAVE_ART_ID, 1)";
// Every tax row gets UNIDADES_IMPUESTO 0 and TIPO_SELECCION 'T'.
const char* kInsertTax =
    "INSERT INTO IMPUESTOS_ARTICULOS (IMPUESTO_ART_ID, ARTICULO_ID, IMPUESTO_ID, UNIDADES_IMPUESTO, TIPO_SELECCION) "
    "VALUES (:IMPUESTO_ART_ID, :ARTICULO_ID, :IMPUESTO_ID, 0, 'T')";
const char* kInsertPrice =
    "INSERT INTO PRECIOS_ARTICULOS (PRECIO_ARTICULO_ID, ARTICULO_ID, PRECIO_EMPRESA_ID, PRECIO, MONEDA_ID, MARGEN, "
    "MARKUP) VALUES (:PRECIO_ARTICULO_ID, :ARTICULO_ID, :PRECIO_EMPRESA_ID, :PRECIO, :MONEDA_ID, :MARGEN, :MARKUP)";
const char* kInsertLevel =
    "INSERT INTO NIVELES_ARTICULOS (NIVEL_ART_ID, ARTICULO_ID, ALMACEN_ID, LOCALIZACION, INVENTARIO_MAXIMO, "
    "PUNTO_REORDEN, INVENTARIO_MINIMO) VALUES (:NIVEL_ART_ID, :ARTICULO_ID, :ALMACEN_ID, :LOCALIZACION, "
    ":INVENTARIO_MAXIMO, :PUNTO_REORDEN, :INVENTARIO_MINIMO)";

// Flag columns take 'S' or 'N'.
const char* yesNo(bool yes) { return yes ? "S" : "N"; }

db::Date dateOf(const sheet::Date& date) { return {date.year, date.month, date.day}; }

// Each limit in this file is compared with this count, taken from sheet::ContarCaracteres, not
// with std::string::size().
std::size_t characters(const std::string& text) { return sheet::ContarCaracteres(text); }

std::string cut(const std::string& text, std::size_t length) {
    return sheet::Izquierda(text, static_cast<int>(length));
}

// The first row of a lookup by one text parameter, when the text can match at all.
bool findFirst(db::Statement& lookup, const char* parameter, const std::string& text, std::size_t width,
               db::Transaction& transaction) {
    // A text wider than the column cannot equal any stored value, so the function returns false
    // without querying.
    if (!fitsColumn(text, width)) return false;
    lookup.set(parameter, text);
    return lookup.openFirst(transaction);
}

// Each record holds what its insert binds. The id comes from nextCatalogId and role is
// kPrincipalKeyRole or kAlternateKeyRole.
struct KeyRecord {
    std::int64_t id;
    std::int64_t article;
    std::string key;
    int role;
};

struct TaxRecord {
    std::int64_t id;
    std::int64_t article;
    std::int64_t tax;
};

struct PriceRecord {
    std::int64_t id;
    std::int64_t article;
    // Set to kListPrice or kMinimumPrice by create.
    int list;
    double price;
    std::int64_t currency;
    double margin;
    double markup;
};

struct LevelRecord {
    std::int64_t id;
    std::int64_t article;
    ReorderLevel level;
};

void bindArticle(db::Statement& s, const ArticleRecord& a) {
    const bool suspended = a.suspendedOn.has_value();
    // APLICAR_FACTOR_VENTA is 'S' exactly when a sales factor is present, with 0 bound as
    // FACTOR_VENTA otherwise. When prices include tax, the reduction factor is 0.01; otherwise it
    // is 0.
    s.set("ARTICULO_ID", a.id)
        .set("NOMBRE", a.name)
        .set("ES_ALMACENABLE", yesNo(a.stockable))
        .set("ES_JUEGO", yesNo(a.kit))
        .set("ESTATUS", a.status)
        .set("CAUSA_SUSP", a.suspensionCause)
        .set("LINEA_ARTICULO_ID", a.line)
        .set("UNIDAD_VENTA", a.salesUnit)
        .set("UNIDAD_COMPRA", a.purchaseUnit)
        .set("CONTENIDO_UNIDAD_COMPRA", a.purchaseUnitContent)
        .set("PESO_UNITARIO", a.unitWeight)
        .set("ES_PESO_VARIABLE", yesNo(a.variableWeight))
        .set("SEGUIMIENTO", a.tracking)
        .set("DIAS_GARANTIA", a.warrantyDays)
        .set("ES_IMPORTADO", yesNo(a.imported))
        .set("ES_SIEMPRE_IMPORTADO", yesNo(a.alwaysImported))
        .set("PCTJE_ARANCEL", a.tariff)
        .set("ES_PRECIO_VARIABLE", yesNo(a.variablePrice))
        .set("APLICAR_FACTOR_VENTA", yesNo(a.salesFactor.has_value()))
        .set("FACTOR_VENTA", a.salesFactor.value_or(0.0))
        .set("RED_PRECIO_CON_IMPTO", yesNo(a.pricesIncludeTax))
        .set("FACTOR_RED_PRECIO_CON_IMPTO", a.pricesIncludeTax ? 0.01 : 0.0);
    // With no suspension date, FECHA_SUSP is bound as SQL NULL.
    if (suspended)
        s.set("FECHA_SUSP", dateOf(*a.suspendedOn));
    else
        s.setNull("FECHA_SUSP");
}

void bindKey(db::Statement& s, const KeyRecord& k) {
    s.set("CLAVE_ARTICULO_ID", k.id).set("CLAVE_ARTICULO", k.key).set("ARTICULO_ID", k.article).set("ROL_CLAVE_ART_ID",
                                                                                                     k.role);
}

void bindTax(db::Statement& s, const TaxRecord& t) {
    s.set("IMPUESTO_ART_ID", t.id).set("ARTICULO_ID", t.article).set("IMPUESTO_ID", t.tax);
}

void bindPrice(db::Statement& s, const PriceRecord& p) {
    s.set("PRECIO_ARTICULO_ID", p.id)
        .set("ARTICULO_ID", p.article)
        .set("PRECIO_EMPRESA_ID", p.list)
        .set("PRECIO", p.price)
        .set("MONEDA_ID", p.currency)
        .set("MARGEN", p.margin)
        .set("MARKUP", p.markup);
}

void bindLevel(db::Statement& s, const LevelRecord& l) {
    // Every level goes to kDefaultWarehouse.
    s.set("NIVEL_ART_ID", l.id)
        .set("ARTICULO_ID", l.article)
        .set("ALMACEN_ID", kDefaultWarehouse)
        .set("LOCALIZACION", l.level.location)
        .set("INVENTARIO_MAXIMO", l.level.maximum)
        .set("PUNTO_REORDEN", l.level.reorderPoint)
        .set("INVENTARIO_MINIMO", l.level.minimum);
}

// One kind of record: written at once, or kept and written after the last row by the
// same prepared statement in a loop.
template <typename Record>
class RecordInsert {
public:
    using Bind = void (*)(db::Statement&, const Record&);
    // The statement is prepared once per kind and reused for every record of that kind.
    RecordInsert(db::Attachment& attachment, const char* sql, Bind bind) : statement_(attachment, sql), bind_(bind) {}

    // In AfterLastRow mode the record is only moved into kept_, and nothing reaches the database
    // before writeKept. In any other mode it is bound and queued at once.
    void add(Record record, Writing writing, db::Transaction& transaction) {
        if (writing == Writing::AfterLastRow)
            kept_.push_back(std::move(record));
        else
            write(record, transaction);
    }

    // Records are written in the order they were added. Swapping with an empty vector then
    // releases the memory, which clear() would keep.
    void writeKept(db::Transaction& transaction) {
        for (const Record& record : kept_) write(record, transaction);
        std::vector<Record>().swap(kept_);
    }

private:
    void write(const Record& record, db::Transaction& transaction) {
        bind_(statement_, record);
        statement_.queue(transaction);
    }

    db::Statement statement_;
    Bind bind_;
    std::vector<Record> kept_;
};

}  // namespace

// Lookups and inserts for lines, groups, currencies and taxes, plus the extra-key insert, are each
// prepared once per ArticleCreation on the company attachment.
struct ArticleCreation::Statements {
    explicit Statements(db::Attachment& a)
        : findLine(a, kFindLine), findGroup(a, kFindGroup), insertGroup(a, kInsertGroup), insertLine(a, kInsertLine),
          findCurrencyByName(a, kFindCurrencyByName), findCurrencyByKey(a, kFindCurrencyByKey),
          findTaxByRate(a, kFindTaxByRate), findTaxByName(a, kFindTaxByName), findTaxKey(a, kFindTaxKey),
          findTaxById(a, kFindTaxById),
          insertSatKey(a, kInsertSatKey) {
        // Lines, groups, currencies and taxes are asked and added once per name; the rows of
        // articles waiting to be sent cannot change their answers.
        for (db::Statement* s : {&findLine, &insertLine}) s->dependsOnlyOn({"LINEAS_ARTICULOS"});
        for (db::Statement* s : {&findGroup, &insertGroup}) s->dependsOnlyOn({"GRUPOS_LINEAS"});
        findCurrencyByName.dependsOnlyOn({"MONEDAS"});
        for (db::Statement* s : {&findCurrencyByKey, &findTaxKey}) s->dependsOnlyOn({"CLAVES_CAT_SEC"});
        for (db::Statement* s : {&findTaxByRate, &findTaxByName, &findTaxById}) s->dependsOnlyOn({"IMPUESTOS"});
    }
    db::Statement findLine, findGroup, insertGroup, insertLine;
    db::Statement findCurrencyByName, findCurrencyByKey;
    db::Statement findTaxByRate, findTaxByName, findTaxKey, findTaxById;
    db::Statement insertSatKey;
};

// fdArticulos, fdArtClaves, fdArtImpto, fdArtPrecios and fdArtNiveles of the data module.
struct ArticleCreation::Records {
    // There is one insert per table, and all of them share the writing mode chosen when the object
    // is built.
    Records(db::Attachment& a, Writing writing)
        : writing(writing), articles(a, kInsertArticle, bindArticle), keys(a, kInsertKey, bindKey),
          taxes(a, kInsertTax, bindTax), prices(a, kInsertPrice, bindPrice), levels(a, kInsertLevel, bindLevel) {}
    Writing writing;
    RecordInsert<ArticleRecord> articles;
    RecordInsert<KeyRecord> keys;
    RecordInsert<TaxRecord> taxes;
    RecordInsert<PriceRecord> prices;
    RecordInsert<LevelRecord> levels;
};

// Only the first character counts: "Sí", "s" and "SI" mean yes, while an empty cell or any other
// first letter means no.
bool saysYes(const std::string& cell) { return !cell.empty() && (cell[0] == 'S' || cell[0] == 's'); }

// The cell is parsed with the current regional settings. A value that does not parse throws, and
// the message names the value and its cell.
double requiredNumber(const std::string& cell, const char* column, int row) {
    auto number = sheet::ParseFloat(cell, sheet::Regional::current());
    if (!number)
        throw std::runtime_error("El valor \"" + cell + "\" de la celda " + sheet::Celda(column, row) +
                                 " no es un número.");
    return *number;
}

// Unlike requiredNumber, a value that does not parse quietly becomes the fallback.
double numberOr(const std::string& cell, double fallback) {
    return sheet::ParseFloat(cell, sheet::Regional::current()).value_or(fallback);
}

// The stored key and name sets are given their queries and column widths here. They receive the
// attachment and transaction only when contains is called.
ArticleCreation::ArticleCreation(Tdm& dm, UserPort& port, db::Transaction& transaction, Writing writing)
    : dm_(dm), port_(port), transaction_(transaction), sql_(std::make_unique<Statements>(dm.fdConexion)),
      records_(std::make_unique<Records>(dm.fdConexion, writing)), storedKeys_(kStoredKeys, kArticleKeyWidth),
      storedNames_(kStoredNames, kArticleNameWidth) {}

ArticleCreation::~ArticleCreation() = default;

std::optional<std::int64_t> ArticleCreation::resolveLine(const std::string& line, const std::string& group, int row,
                                                         LoadLog& log) {
    // An empty line name yields no line, so no group is looked up or created either.
    if (line.empty()) return std::nullopt;
    // Names are upper-cased before they are cut and cached, so "tornillos" and "TORNILLOS" share
    // one cache entry and one row.
    std::string name = sheet::UpperLatin1(line);
    if (characters(name) > kLineNameLength) {
        log.add("ALERTA\t" + name + "\tNOMBRE ORIGINAL DE LINEA SE MODIFICO POR EXCEDER NUM CARACTERES");
        name = cut(name, kLineNameLength);
    }
    // The lambda returns 0 when nothing matches, and 0 is treated as no line. After an insert,
    // lines_.stored records the new id under the name.
    const std::int64_t stored = lines_.get(name, [&]() -> std::int64_t {
        sql_->findLine.set("c_nombre", name);
        return sql_->findLine.openFirst(transaction_) ? sql_->findLine.asInt64("LINEA_ARTICULO_ID") : 0;
    });
    if (stored) return stored;

    // A group is resolved only when a new line has to be made, so an existing line keeps its group
    // whatever the row says.
    const std::int64_t groupId = findOrCreateGroup(group, row, log);
    const std::int64_t lineId = dm_.nextCatalogId(transaction_);
    sql_->insertLine.set("LINEA_ARTICULO_ID", lineId).set("NOMBRE", name);
    // A group id below 1 is bound as NULL.
    if (groupId >= 1)
        sql_->insertLine.set("GRUPO_LINEA_ID", groupId);
    else
        sql_->insertLine.setNull("GRUPO_LINEA_ID");
    log.add("NUEVA_LINEA,\t" + name + "\tLINEA:" + std::to_string(row));
    // The line is executed at once rather than queued, so it exists in the transaction before
    // later rows look it up.
    sql_->insertLine.execute(transaction_);
    lines_.stored(name, lineId);
    return lineId;
}

std::int64_t ArticleCreation::findOrCreateGroup(const std::string& group, int row, LoadLog& log) {
    // An empty group becomes "SIN ASIGNAR", so lines given no group all share that single group.
    std::string name = sheet::UpperLatin1(group.empty() ? std::string("SIN ASIGNAR") : group);
    if (characters(name) > kGroupNameLength) {
        log.add("ALERTA\t" + name + "\tNOMBRE ORIGINAL DEL GRUPO SE MODIFICO POR EXCEDER NUM CARACTERES");
        name = cut(name, kGroupNameLength);
    }
    const std::int64_t stored = groups_.get(name, [&]() -> std::int64_t {
        sql_->findGroup.set("c_nombre", name);
        return sql_->findGroup.openFirst(transaction_) ? sql_->findGroup.asInt64("GRUPO_LINEA_ID") : 0;
    });
    if (stored) return stored;

    const std::int64_t groupId = dm_.nextCatalogId(transaction_);
    sql_->insertGroup.set("GRUPO_LINEA_ID", groupId).set("NOMBRE", name).execute(transaction_);
    groups_.stored(name, groupId);
    log.add("NUEVO_GRUPO,\t" + name + "\tLINEA:" + std::to_string(row));
    return groupId;
}

std::optional<std::int64_t> ArticleCreation::resolveCurrency(const std::string& currency, const RowName& at,
                                                             LoadLog& log) {
    // An empty cell takes kDefaultCurrency without any lookup. Otherwise the name is tried first,
    // then a MONEDAS key in CLAVES_CAT_SEC, each only if the text fits the column (50 and 20
    // characters).
    if (currency.empty()) return kDefaultCurrency;
    const std::optional<std::int64_t> id = currencies_.get(currency, [&]() -> std::optional<std::int64_t> {
        if (findFirst(sql_->findCurrencyByName, "NOMBRE", currency, kCurrencyNameWidth, transaction_))
            return sql_->findCurrencyByName.asInt64("MONEDA_ID");
        if (findFirst(sql_->findCurrencyByKey, "C_CLAVE_IMPTO", currency, kSecondaryKeyWidth, transaction_))
            return sql_->findCurrencyByKey.asInt64("ELEM_ID");
        return std::nullopt;
    });
    // When nothing matches, the row is logged as ignored and nullopt tells the caller to skip it.
    if (id) return id;
    log.add("IGNORADO\t" + at.name + "\tEL NOMBRE O LA CLAVE DE MONEDA INDICADO NO EXISTE.");
    return std::nullopt;
}

std::optional<Tax> ArticleCreation::resolveTax(const std::string& tax, const RowName& at, LoadLog& log) {
    // When there is no tax, the reason that findTax gave is logged as the row's skip reason.
    const TaxAnswer answer = taxes_.get(tax, [&] { return findTax(tax); });
    if (!answer.tax) log.ignored(at.name, at.row, answer.missing);
    return answer.tax;
}

// Taxes are never stored by a load: the answer for a text holds for the whole run.
ArticleCreation::TaxAnswer ArticleCreation::findTax(const std::string& tax) {
    auto found = [](db::Statement& query) {
        return Tax{query.asInt64("IMPUESTO_ID"), query.asDouble("PCTJE_IMPUESTO")};
    };
    // Only a number can be compared with the rate column; names and keys go on below.
    if (auto rate = sheet::ParseFloat(tax, sheet::Regional::current())) {
        sql_->findTaxByRate.set("N_PCTJE", *rate);
        if (sql_->findTaxByRate.openFirst(transaction_)) return {found(sql_->findTaxByRate), nullptr};
    }
    if (findFirst(sql_->findTaxByName, "N_PCTJE", tax, kTaxNameWidth, transaction_))
        return {found(sql_->findTaxByName), nullptr};

    // Only the key path can fail in two ways: the key is missing, or the key is found but its tax
    // row is not.
    if (!findFirst(sql_->findTaxKey, "C_CLAVE_IMPTO", tax, kSecondaryKeyWidth, transaction_))
        return {std::nullopt, "EL VALOR DE IMPUESTO NO EXISTE"};
    sql_->findTaxById.set("N_IMPUESTO_ID", sql_->findTaxKey.asInt64("ELEM_ID"));
    if (!sql_->findTaxById.openFirst(transaction_))
        return {std::nullopt, "LA CLAVE IMPUESTO EXISTE PERO EL IMPUESTO NO EXISTE"};
    return {found(sql_->findTaxById), nullptr};
}

bool ArticleCreation::askLength(std::string& value, const LengthRule& rule, const RowName& at, LoadLog& log) {
    // Within the limit the value is untouched and nothing is logged.
    if (characters(value) <= rule.limit) return true;
    log.add(rule.notice + value);
    // If the user declines, the row is skipped and logged with the rule's reason; the value is
    // left uncut.
    if (!port_.askYesNo(rule.question, "Quorva", Icon::Warning)) {
        log.ignored(at.name, at.row, rule.skipReason);
        return false;
    }
    std::string fitted = cut(value, rule.limit);
    // Take a principal key of 25 characters that the user accepts. The log line holds the accepted
    // prefix, the original key, a tab and the first 20 characters. The other rules log only the
    // prefix and the cut value.
    log.add(rule.acceptedPrefix + (rule.acceptedNamesOriginal ? value + "\t" : std::string()) + fitted);
    value = std::move(fitted);
    return true;
}

// Principal and alternate keys are both looked for among every article key: the stored
// ones read once, then those this run writes at once (kept rows are not stored yet).
bool ArticleCreation::keyExists(const std::string& key) {
    return storedKeys_.contains(dm_.fdConexion, transaction_, key);
}

bool ArticleCreation::settleKeyDuplicate(std::string& key, const KeyDuplicateTexts& texts,
                                         KeyDuplicates option, const RowName& at, LoadLog& log) {
    const std::string row = std::to_string(at.row);
    // Each x makes the key longer than any stored one sooner or later, so this ends. A key
    // that outgrows its column is left to the database, which refuses it when it is written.
    while (keyExists(key)) {
        // Ignore stops at the first clash, while Suffix and Prefix retry. With "A1" and "A1x" both
        // stored, Suffix gives "A1xx" and logs two ALERTA lines.
        switch (option) {
        case KeyDuplicates::Ignore:
            log.ignored(at.name, at.row, texts.exists);
            return false;
        case KeyDuplicates::Suffix:
            key += "x";
            log.add("ALERTA\t" + at.name + texts.suffixRowLabel + row + "\t" + texts.suffixAdded);
            break;
        case KeyDuplicates::Prefix:
            key = "x" + key;
            log.add("ALERTA\t" + at.name + "\tLINEA: " + row + "\t" + texts.prefixAdded);
            break;
        }
    }
    return true;
}

bool ArticleCreation::settlePrincipalKey(std::string& key, KeyDuplicates option, const RowName& at, LoadLog& log) {
    // The length is checked first, so the duplicate test sees the key already cut to 20
    // characters.
    return askLength(key, kPrincipalKeyLength, at, log) &&
           settleKeyDuplicate(key, kPrincipalKeyTexts, option, at, log);
}

bool ArticleCreation::settleAlternateKey(std::string& key, KeyDuplicates option, const RowName& at, LoadLog& log) {
    if (!askLength(key, kAlternateKeyLength, at, log)) return false;
    // An empty alternate key passes without a duplicate test.
    return key.empty() || settleKeyDuplicate(key, kAlternateKeyTexts, option, at, log);
}

bool ArticleCreation::settleName(std::string& name, const std::string& key, NameDuplicates option, int row,
                                 LoadLog& log) {
    const bool suffix = option == NameDuplicates::Suffix;
    const std::string line = "\tLINEA: " + std::to_string(row) + "\t";
    const char* added = suffix ? "SE AGREGO COMO SUFIJO LA CLAVE" : "SE AGREGO COMO PREFIJO LA CLAVE";
    auto join = [&](const std::string& base) { return suffix ? base + " " + key : key + " " + base; };
    // Each pass tests the current name against the stored names. With Suffix, "TORNILLO" and key
    // "T1" become "TORNILLO T1", which is then tested again.
    while (true) {
        if (!storedNames_.contains(dm_.fdConexion, transaction_, name)) return true;
        if (option == NameDuplicates::Ignore) {
            log.ignored(name, row, "NOMBRE DEL ARTICULO EXISTE");
            return false;
        }
        const std::size_t keyLength = characters(key);
        // Example: a name of 190 characters and a key of 9 give 190 + 9 + 1 = 200, which still
        // fits, so the whole name is kept.
        if (characters(name) + keyLength + 1 <= kArticleNameWidth) {
            name = join(name);
            log.add("ALERTA\t" + name + line + added);
            continue;
        }
        // The key no longer fits beside the whole name: cut the name so that both make
        // exactly the column's width, and take it as it is.
        const std::size_t room = kArticleNameWidth - 1 > keyLength ? kArticleNameWidth - 1 - keyLength : 0;
        name = join(cut(name, room));
        log.add("ALERTA\t" + name + line + added + " Y SE RECORTO NOMBRE POR EXCEDER 200 CARACTERES");
        return true;
    }
}

std::int64_t ArticleCreation::create(NewArticle& a, LoadLog& log) {
    Records& r = *records_;
    // The article id is drawn first because every related row refers to it.
    const std::int64_t article = dm_.nextCatalogId(transaction_);
    a.article.id = article;
    r.articles.add(a.article, r.writing, transaction_);
    // Only AtOnce mode adds the new name and keys to the in-memory sets, so later rows of the same
    // run see them as duplicates.
    if (r.writing == Writing::AtOnce) {
        storedNames_.add(a.article.name, article);
        storedKeys_.add(a.principalKey, article);
        if (!a.alternateKey.empty()) storedKeys_.add(a.alternateKey, article);
    }

    a.principalKeyId = dm_.nextCatalogId(transaction_);
    r.keys.add({a.principalKeyId, article, a.principalKey, kPrincipalKeyRole}, r.writing, transaction_);
    // An alternate key equal to the principal key gets no second key row, and alternateKeyId is
    // left as it was.
    if (!a.alternateKey.empty() && a.alternateKey != a.principalKey) {
        a.alternateKeyId = dm_.nextCatalogId(transaction_);
        r.keys.add({a.alternateKeyId, article, a.alternateKey, kAlternateKeyRole}, r.writing, transaction_);
    }

    // Each article gets exactly one tax row.
    r.taxes.add({dm_.nextCatalogId(transaction_), article, a.tax.id}, r.writing, transaction_);

    // Prices written with the tax included are kept without it.
    const double divisor = a.article.pricesIncludeTax ? 1 + a.tax.rate / 100 : 1;
    const ArticlePrices& p = a.prices;
    // A missing price writes no row. The minimum price always gets a margin and markup of 0.
    if (p.list)
        r.prices.add({dm_.nextCatalogId(transaction_), article, kListPrice, *p.list / divisor, p.currency, p.margin,
                      p.markup},
                     r.writing, transaction_);
    if (p.minimum)
        r.prices.add({dm_.nextCatalogId(transaction_), article, kMinimumPrice, *p.minimum / divisor, p.currency, 0, 0},
                     r.writing, transaction_);

    if (a.reorder) addReorderLevel(article, std::move(*a.reorder), log);

    // The extra key is queued directly rather than through a RecordInsert, so it is never held
    // back for writeKeptRows, even in AfterLastRow mode.
    if (!a.satKey.empty())
        sql_->insertSatKey.set("DATOS_ADICIONALES_ID", dm_.nextCatalogId(transaction_))
            .set("ELEM_ID", article)
            .set("C_CLAVE", a.satKey)
            .queue(transaction_);
    return article;
}

void ArticleCreation::addReorderLevel(std::int64_t article, ReorderLevel level, LoadLog& log) {
    // A location longer than 15 characters is cut to 15 and logged; the level is still written.
    if (characters(level.location) > kLocationLength) {
        log.add("ALERTA\t" + level.location + "\tLA LOCALIZACION ES MAYOR A 15 CARACTERES");
        level.location = cut(level.location, kLocationLength);
    }
    Records& r = *records_;
    r.levels.add({dm_.nextCatalogId(transaction_), article, std::move(level)}, r.writing, transaction_);
}

// Articles are written first, then the keys, prices, taxes and levels that refer to them.
void ArticleCreation::writeKeptRows() {
    Records& r = *records_;
    r.articles.writeKept(transaction_);
    r.keys.writeKept(transaction_);
    r.prices.writeKept(transaction_);
    r.taxes.writeKept(transaction_);
    r.levels.writeKept(transaction_);
}

}  // namespace velmora::articles
