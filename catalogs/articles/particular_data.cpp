/*
 * Loads and downloads particular data: per-article values of the fields described in ATRIBUTOS,
 * each stored as a column of LIBRES_ARTICULOS. A row gives the article (B, else key A), the
 * field's column name (C) and the value (D). ParticularRows checks D against the field's type,
 * finds the article and then updates or queues an insert, using statements held in
 * ParticularQueries. Field descriptions and list entries are cached for the run, and withData_
 * marks the articles that may already have a row. The download builds its headers from the columns
 * of its own query, so every field appears without being named in the code.
 */
#include "catalogs/articles/particular_data.h"
#include "frame/column_match.h"

#include "frame/lookups.h"
#include "sheet/values.h"

#include <map>
#include <memory>
#include <variant>

namespace velmora::articles {

// A also accepts "Clave_Principal", the header the download writes, so a downloaded sheet can be
// loaded back.
const LoadTemplate kParticularDataTemplate{
    {
        "[A] CLAVE ARTICULO",
        "[B] ARTICULO (*)",
        "[C] NOMBRE DEL CAMPO (*)",
        "[D] VALOR (*)",
        "EN CAMPO FECHA ",
        "DD/MM/YYYY",
        "EN CAMPO LOGICO",
        "S ó N",
        "EN LISTA DEBE ESTAR LOS VALORES ",
        "REGISTRADOS PREVIAMENTE.",
    },
    {"B", "C", "D"}, "",  // every row of the region is read
    {
        {"A", withCaptions(kArticleKeyCaptions, {"Clave_Principal"})},
        {"B", kArticleNameCaptions},
        {"C", {"Campo"}},
    },
};

// Doubles every embedded double quote and wraps the result: ab"c becomes "ab""c", so a column name
// cannot end the identifier early.
std::string quotedIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

enum Column { A, B, C, D };

// A field as ATRIBUTOS describes it.
struct Field {
    // Trailing spaces are trimmed first. S takes only S or N; a type not listed here is stored as
    // the cell text.
    std::string type;  // N, L, F, S or any other
    int scale = 0;
    std::int64_t attributeId = 0;
};

// The value of a cell as its field stores it.
using Value = std::variant<std::int64_t, double, db::Date, std::string>;

// The statements of one run, all on fdArtTrans. The update and insert of a field are
// prepared the first time a row names it and reused for every later row.
struct ParticularQueries {
    explicit ParticularQueries(db::Attachment& c)
        : connection(c),
          field(c,
                "SELECT A.tipo, A.longitud, A.escala, A.ATRIBUTO_ID FROM ATRIBUTOS A WHERE A.CLAVE_OBJETO = "
                "'ARTICULOS' AND A.nombre_columna = :C_CAMPO",
                "C_CAMPO", kIdentifierWidth),
          listValue(c, "SELECT * FROM LISTAS_ATRIBUTOS WHERE VALOR_DESPLEGADO =:VALOR AND ATRIBUTO_ID = :ATRIBUTO_ID"),
          article(c, "SELECT * FROM ARTICULOS WHERE NOMBRE =:NOMBRE ",
                  "SELECT * FROM claves_articulos where CLAVE_ARTICULO=:CLAVE_ARTICULO"),
          existing(c, "SELECT * FROM LIBRES_ARTICULOS where ARTICULO_ID = :ARTICULO_ID") {}

    // The column name is used only once ATRIBUTOS knows it, and only as a quoted identifier.
    db::Statement& update(const std::string& column) {
        // Prepared once per column name and then reused from the cache.
        return prepared(updates, column,
                        "UPDATE LIBRES_ARTICULOS SET " + quotedIdentifier(column) +
                            " = :VALOR WHERE (ARTICULO_ID = :ARTICULO_ID);");
    }
    db::Statement& insert(const std::string& column) {
        return prepared(inserts, column,
                        "INSERT INTO LIBRES_ARTICULOS (ARTICULO_ID, " + quotedIdentifier(column) +
                            " ) VALUES (:ARTICULO_ID, :VALOR);");
    }

    db::Attachment& connection;
    Lookup field;
    db::Statement listValue;
    ArticleFinder article;
    db::Statement existing;
    std::map<std::string, std::unique_ptr<db::Statement>> updates, inserts;

private:
    // operator[] inserts a null pointer for a new column, which is then filled. Map nodes never
    // move, so the returned reference stays valid for the run.
    db::Statement& prepared(std::map<std::string, std::unique_ptr<db::Statement>>& cache, const std::string& column,
                            const std::string& sql) {
        auto& statement = cache[column];
        if (!statement) statement = std::make_unique<db::Statement>(connection, sql);
        return *statement;
    }
};

class ParticularRows : public RowWork {
public:
    ParticularRows(Tdm& dm, const ParticularDataOptions& options) : dm_(dm), options_(options) {}
    std::vector<std::string> reservedTables() const override { return {"LIBRES_ARTICULOS"}; }

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    // Every row of the region is handled: an empty row is a row missing its fields.
    bool endsAtEmptyKey() const override { return false; }
    const LoadTemplate* captions() const override { return &kParticularDataTemplate; }
    std::vector<std::size_t> requiredColumns() const override {
        return requiredIndexes(kParticularDataTemplate, columns());
    }

    // A fresh ParticularQueries per run, so statements cached for one run's columns are not reused
    // by the next.
    void begin(db::Transaction& transaction) override {
        transaction_ = &transaction;
        q_ = std::make_unique<ParticularQueries>(dm_.fdConexion);
        q_->article.readAllOnce();
    }

    // The field and the value are checked before the article is looked up, so a bad field or value
    // is reported even when the article is also missing.
    void row(const Row& r, LoadLog& log) override {
        std::optional<Field> field = fieldNamed(r[C]);
        if (!field) return log.ignored(r.number, "EL CAMPO NO EXISTE");
        std::optional<Value> value = checkedValue(*field, r[D], r.number, log);
        if (!value) return;
        std::int64_t article = q_->article.find(*transaction_, r[B], r[A]);
        if (article == 0) return log.ignored(r[B], r.number, "EL ARTICULO NO EXISTE");
        store(r, log, article, *value);
    }

    // The row's error is written and the log saved before the standard failure handling runs.
    void fail(RunSteps& steps, const std::string& text) override {
        steps.log().error(steps.currentRow(), "Error:" + text);
        steps.saveLogDirectly();
        standardFailure(steps, text);
    }

private:
    // The fields are the company's own and no load adds one: each name is asked once.
    std::optional<Field> fieldNamed(const std::string& column) {
        // A missing field is cached as nullopt too, so ATRIBUTOS is asked once per distinct name,
        // found or not.
        return fields_.get(column, [&] { return storedField(column); });
    }

    std::optional<Field> storedField(const std::string& column) {
        if (!q_->field.find(*transaction_, column)) return std::nullopt;
        const db::Statement& q = q_->field.query();
        Field field{trimmedType(q.asString("tipo")), q.asInt("escala"), q.asInt64("ATRIBUTO_ID")};
        q_->field.close();
        return field;
    }

    static std::string trimmedType(std::string type) {
        while (!type.empty() && type.back() == ' ') type.pop_back();
        return type;
    }

    // The value of D as the field's type stores it, or nothing after logging why not.
    std::optional<Value> checkedValue(const Field& field, const std::string& d, int n, LoadLog& log) {
        if (field.type == "N") return checkedNumber(field, d, n, log);
        if (field.type == "L") return listEntry(field, d, n, log);
        if (field.type == "S" && d != "S" && d != "N") {
            log.ignored(n, "EL VALOR NO ES LOGICO, DEBE SER UN VALOR DE 'S' O 'N'");
            return std::nullopt;
        }
        if (field.type == "F") {
            // The date is read in the current regional format; the current year is passed to the
            // parser.
            auto date = sheet::ParseRegionalDate(d, sheet::Regional::current(), sheet::Today().year);
            if (!date) {
                log.ignored(n, "EL VALOR NO ES FECHA");
                return std::nullopt;
            }
            return db::Date{date->year, date->month, date->day};
        }
        return d;
    }

    // Scale below 1 requires an integer and binds it as int64; otherwise the text is parsed in the
    // regional format and bound as double. Either way the number must be above zero, so "0" and
    // "-5" are refused as invalid.
    static std::optional<Value> checkedNumber(const Field& field, const std::string& d, int n, LoadLog& log) {
        double number = 0;
        Value value;
        if (field.scale < 1) {
            auto integer = sheet::ParseInteger(d);
            // The comma operator logs the reason and then returns nothing.
            if (!integer) return log.ignored(n, "EL VALOR NO ES NUMERICO O VALOR ENTERO"), std::nullopt;
            number = *integer;
            value = std::int64_t{*integer};
        } else {
            auto real = sheet::ParseFloat(d, sheet::Regional::current());
            if (!real) return log.ignored(n, "EL VALOR NO ES NUMERICO"), std::nullopt;
            number = *real;
            value = *real;
        }
        if (number <= 0) return log.ignored(n, "VALOR INVALIDO"), std::nullopt;
        return value;
    }

    std::optional<Value> listEntry(const Field& field, const std::string& d, int n, LoadLog& log) {
        // The key joins the field id and the text, so "Rojo" for field 12 and for field 15 are
        // cached apart.
        const std::string asked = std::to_string(field.attributeId) + '\n' + d;
        const std::optional<std::int64_t> id = listValues_.get(asked, [&]() -> std::optional<std::int64_t> {
            db::Statement& q = q_->listValue;
            std::optional<std::int64_t> found;
            // Text wider than the list column is not queried and counts as absent; the statement
            // is closed in both cases. The stored value is the entry's LISTA_ATRIB_ID, not its
            // text.
            if (fitsColumn(d, kCatalogNameWidth) &&
                q.set("VALOR", d).set("ATRIBUTO_ID", field.attributeId).openFirst(*transaction_))
                found = q.asInt64("LISTA_ATRIB_ID");
            q.close();
            return found;
        });
        if (!id) log.ignored(n, "EL VALOR NOSE ENCUENTRA EN LA LISTA DEL CAMPO");
        return id ? std::optional<Value>(*id) : std::nullopt;
    }

    void store(const Row& r, LoadLog& log, std::int64_t article, const Value& value) {
        db::Statement& existing = q_->existing;
        bool present = false;
        // Only articles that had a row at startup, or were given one in this run, reach the
        // existence query.
        if (withData_.mayHold(dm_.fdConexion, *transaction_, article, article)) {
            existing.set("ARTICULO_ID", article);
            present = existing.openFirst(*transaction_);
            existing.close();
        }
        if (present && !options_.updateExisting)
            return log.ignored(r[B], r.number, "EL ARTICULO YA CUENTA CON DATOS PARTICULARES. ");
        // The statement for this row's column is prepared the first time that column is written in
        // this mode.
        db::Statement& write = present ? q_->update(r[C]) : q_->insert(r[C]);
        write.set("ARTICULO_ID", article);
        std::visit([&](const auto& v) { write.set("VALOR", v); }, value);
        // Updates run at once, while inserts are queued, and the article is recorded so that its
        // later rows reach the existence query.
        if (present) {
            write.execute(*transaction_);
        } else {
            write.queue(*transaction_);
            withData_.add(article, article);
        }
        if (present)
            log.add("ACTUALIZADO\t" + r[B] + "\tLINEA: " + std::to_string(r.number) + "\tDATO PARTICULAR ACTUALIZADO");
    }

    Tdm& dm_;
    // A reference to the caller's options, which outlive rows because rows lives only inside
    // loadParticularData.
    const ParticularDataOptions& options_;
    db::Transaction* transaction_ = nullptr;
    std::unique_ptr<ParticularQueries> q_;
    RememberedAnswers<std::optional<Field>> fields_;                 // by column name
    RememberedAnswers<std::optional<std::int64_t>> listValues_;      // by field id and text
    // StoredPairs holds pairs, so the article id fills both halves.
    StoredPairs withData_{"SELECT ARTICULO_ID, ARTICULO_ID FROM LIBRES_ARTICULOS"};  // the article, twice
};

// The null test keeps only articles that have a particular-data row. Clave is one of the article's
// keys and l.* brings every field column.
const char* const kDownloadSql =
    "select (select first 1 clave_articulo from claves_articulos where articulo_id = a.articulo_id) Clave, "
    "a.nombre, l.* from articulos a left join libres_articulos l on l.articulo_id = a.articulo_id "
    "where not l.articulo_id is null order by a.nombre";

// Positions of the particular-data fields in the download's query: every column after
// the key and the name except the article id of the particular-data row.
std::vector<std::size_t> fieldColumns(const db::Statement& query) {
    std::vector<std::size_t> columns;
    bool articleIdSkipped = false;
    for (std::size_t i = 2; i < query.columnCount(); ++i) {
        if (!articleIdSkipped && query.columnName(i) == "ARTICULO_ID") {
            articleIdSkipped = true;
            continue;
        }
        columns.push_back(i);
    }
    return columns;
}

}  // namespace

RunResult loadParticularData(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                             const ParticularDataOptions& options) {
    ParticularRows rows(dm, options);
    return runRowLoader(loaderSettings(Loader::ParticularData), dm, port, log, request, rows);
}

DownloadResult downloadParticularData(Tdm& dm, UserPort& port) {
    // The fields are the company's own: the headers come from the prepared query.
    db::Statement described(dm.fdConexion, kDownloadSql);
    // The query is prepared only to read its columns. runDownload runs the same SQL, so the
    // positions captured below match its rows.
    const std::vector<std::size_t> fields = fieldColumns(described);
    Download d;
    d.headers = {"Clave_Principal", "Articulo"};
    for (std::size_t i : fields) d.headers.push_back(described.columnName(i));
    d.sql = kDownloadSql;
    d.rowTexts = [fields](const db::Statement& q) {
        // keyCell puts an apostrophe before the key so the workbook keeps it as text.
        std::vector<std::string> texts{keyCell(q, "Clave"), cell(q, "nombre")};
        for (std::size_t i : fields) texts.push_back(fieldCell(q, i));
        return texts;
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::articles
