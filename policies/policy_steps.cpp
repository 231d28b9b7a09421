/*
 * Runs the shared steps of a discount policy load on the row loader. begin prepares the header
 * lookup, the target lookups and one DetailStatements per detail kind. beforeRows finds the policy
 * by name, inserts or updates its header and may purge its detail. row runs the policy's own
 * check, then selects, queues an insert or updates. The key kept in policyKey_ is bound into every
 * purge and detail statement, so begin and beforeRows must run before any row.
 */
#include "policies/policy_steps.h"

#include "sheet/values.h"

#include <cctype>
#include <cmath>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace velmora::policies {

namespace {

// The cast stops bytes above 127, such as Latin-1 letters, from reaching std::isalnum as negative
// values, which is undefined.
bool identifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// True when the SQL holds ":NAME" as a whole parameter (":DESCUENTO" is not ":DESCUENTO_MAXIMO").
bool takesParameter(const std::string& sql, const std::string& name) {
    const std::string marker = ":" + name;
    // Every occurrence is tried: in "... :DESCUENTO_MAXIMO OR :DESCUENTO" the first match of
    // ":DESCUENTO" is followed by '_' and skipped, and the second ends the text and counts.
    for (std::size_t at = sql.find(marker); at != std::string::npos; at = sql.find(marker, at + 1)) {
        const std::size_t end = at + marker.size();
        if (end == sql.size() || !identifierCharacter(sql[end])) return true;
    }
    return false;
}

void bind(db::Statement& statement, const std::string& name, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                statement.setNull(name);
            else
                statement.set(name, v);
        },
        value);
}

std::string lineText(const std::string& head, const std::string& name, int row) {
    return head + "\t" + name + "\tLINEA: " + std::to_string(row);
}

}  // namespace

// Searches the statement's own SQL text for each field, so fields it does not name are skipped
// without error.
void bindPresent(db::Statement& statement, const Fields& fields) {
    for (const Field& f : fields)
        if (takesParameter(statement.sql(), f.name)) bind(statement, f.name, f.value);
}

std::string sqlLines(const std::vector<std::string>& pieces) {
    std::string sql;
    for (const std::string& piece : pieces) {
        if (!sql.empty()) sql += "\n";
        sql += piece;
    }
    return sql;
}

Value flag(bool ticked) { return std::string(ticked ? "S" : "N"); }

db::Timestamp now() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    // localtime_r converts to local time without std::localtime's shared buffer; tm counts years
    // from 1900 and months from 0.
    localtime_r(&t, &local);
    return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, {local.tm_hour, local.tm_min, local.tm_sec, 0}};
}

Discount judgeDiscount(const std::string& text, const sheet::Regional& regional) {
    std::optional<double> value = sheet::ParseFloat(text, regional);
    if (!value) return {DiscountVerdict::NotNumber};
    // Judged as the column will hold it: 99.9999999 is stored as 100 and 0.0000001 as 0.
    const double stored = std::round(*value * kDiscountScaleFactor) / kDiscountScaleFactor;
    // Both bounds are exclusive, so 0 and 100 fail; because the test is negated, a NaN value also
    // fails.
    if (!(stored > 0 && stored < 100)) return {DiscountVerdict::OutOfRange, stored};
    return {DiscountVerdict::Valid, stored};
}

// Parsed with the current regional settings and returned unrounded, so 0 or 150 pass as given.
double generalDiscount(const std::string& text) {
    std::optional<double> value = sheet::ParseFloat(text, sheet::Regional::current());
    if (!value) throw std::runtime_error("'" + text + "' no es un valor numérico válido");
    return *value;
}

TargetLookups::TargetLookups(db::Attachment& c)
    : article(c, "SELECT * FROM ARTICULOS WHERE NOMBRE =:NOMBRE ",
              sqlLines({"SELECT * FROM claves_articulos ", "where CLAVE_ARTICULO = :CLAVE_ARTICULO"})),
      group(c, "SELECT * FROM GRUPOS_LINEAS WHERE NOMBRE = :NOMBRE", "NOMBRE", kCatalogNameWidth),
      line(c, "SELECT * FROM LINEAS_ARTICULOS where NOMBRE = :NOMBRE", "NOMBRE", kCatalogNameWidth) {
    article.readAllOnce();
}

// The statements of one detail table, prepared once per run, and the targets each policy
// has rows for: read once, so that only a target the policy may already hold is asked about
// row by row (a new one goes straight to its insert, which waits in a batch).
struct PolicyLoad::DetailStatements {
    // held reads the policy column and the target column, or a constant 0 when the kind has none,
    // from the table db::writtenTable takes from the insert text.
    DetailStatements(db::Attachment& c, const DetailKind& kind, const std::string& policyColumn)
        : select(c, kind.selectSql), insert(c, kind.insertSql), update(c, kind.updateSql),
          held("SELECT " + policyColumn + ", " + (kind.targetColumn.empty() ? std::string("0") : kind.targetColumn) +
               " FROM " + db::writtenTable(kind.insertSql)) {}
    db::Statement select, insert, update;
    StoredPairs held;  // policy and target (0 for the general volume tier)
};

PolicyLoad::PolicyLoad(Tdm& dm, const PolicyDescription& description, const PolicyRequest& request)
    : dm_(dm), description_(description), request_(request) {}

PolicyLoad::~PolicyLoad() = default;

void PolicyLoad::begin(db::Transaction& transaction) {
    transaction_ = &transaction;
    lookup_ = std::make_unique<db::Statement>(dm_.fdConexion, description_.header.lookupSql);
    targets_ = std::make_unique<TargetLookups>(dm_.fdConexion);
    // Rebuilt in the order of description_.details, because statementsOf finds a kind's statements
    // by its index there.
    details_.clear();
    for (const DetailKind& kind : description_.details)
        details_.push_back(std::make_unique<DetailStatements>(dm_.fdConexion, kind, description_.header.keyColumn));
    prepareLookups(dm_.fdConexion);
}

void PolicyLoad::checkName() const {
    // Counts with ContarCaracteres, not bytes, so a 50-letter name with accents passes and a
    // 51-letter one fails.
    if (sheet::ContarCaracteres(request_.name) > kPolicyNameWidth)
        throw std::runtime_error("El nombre de la política tiene más de " + std::to_string(kPolicyNameWidth) +
                                 " caracteres: " + request_.name);
}

namespace {

std::string insertSql(const PolicyHeader& header, const std::vector<HeaderField>& fields) {
    // With key K and fields NOMBRE (Always) and HORA_INI (OnUpdate) on table T, this gives INSERT
    // INTO T (K, NOMBRE) VALUES (:K, :NOMBRE).
    std::string columns = header.keyColumn, values = ":" + header.keyColumn;
    for (const HeaderField& f : fields) {
        if (f.written == Written::OnUpdate) continue;
        columns += ", " + f.column;
        values += ", :" + f.column;
    }
    return "INSERT INTO " + header.table + " (" + columns + ")\nVALUES (" + values + ")";
}

std::string updateSql(const PolicyHeader& header, const std::vector<HeaderField>& fields) {
    // Fields NOMBRE and DESCUENTO give UPDATE T SET NOMBRE = :NOMBRE, DESCUENTO = :DESCUENTO WHERE
    // K = :K.
    std::string sets;
    for (const HeaderField& f : fields) {
        if (f.written == Written::OnInsert) continue;
        sets += (sets.empty() ? "" : ", ") + f.column + " = :" + f.column;
    }
    return "UPDATE " + header.table + " SET " + sets + "\nWHERE " + header.keyColumn + " = :" + header.keyColumn;
}

Fields asFields(const std::vector<HeaderField>& header) {
    Fields fields;
    for (const HeaderField& f : header) fields.push_back({f.column, f.value});
    return fields;
}

}  // namespace

bool PolicyLoad::beforeRows(LoadLog& log) {
    // headerFields runs first, so a page error such as a missing price list fails the run before
    // the database is asked anything.
    const std::vector<HeaderField> fields = headerFields();
    checkName();
    const PolicyHeader& header = description_.header;
    lookup_->set("NOMBRE", request_.name);
    const bool exists = lookup_->openFirst(*transaction_);
    if (exists) policyKey_ = lookup_->asInt64(header.keyColumn);
    lookup_->close();

    // An existing policy without the update box writes nothing, logs kPolicyExists and returns
    // false.
    if (exists && !request_.updatePolicy) {
        log.add(kPolicyExists);
        return false;
    }
    Fields values = asFields(fields);
    if (!exists) {
        policyKey_ = dm_.nextCatalogId(*transaction_);
        db::Statement insert(dm_.fdConexion, insertSql(header, fields));
        values.push_back({header.keyColumn, policyKey_});
        bindPresent(insert, values);
        insert.execute(*transaction_);
        log.add(header.insertedLine);
    } else {
        db::Statement update(dm_.fdConexion, updateSql(header, fields));
        values.push_back({header.keyColumn, policyKey_});
        bindPresent(update, values);
        update.execute(*transaction_);
        log.add(header.updatedLine);
    }
    // The purge follows the header write and runs for a new policy too, with its fresh key.
    if (request_.purgeDetail) purge();
    return true;
}

void PolicyLoad::purge() {
    for (const std::string& sql : description_.purgeSql) {
        db::Statement remove(dm_.fdConexion, sql);
        remove.set(description_.header.keyColumn, policyKey_);
        remove.execute(*transaction_);
    }
}

void PolicyLoad::row(const Row& row, LoadLog& log) {
    std::optional<DetailRow> detail = checkRow(row, log);
    if (detail) writeDetail(*detail, row[2], row.number, log);
}

std::optional<double> PolicyLoad::checkedDiscount(const std::string& text, const char* notNumber, int row,
                                                  LoadLog& log) const {
    // The caller names the not-a-number reason, while out of range is always DESCUENTO INVALIDO;
    // the value returned is the rounded one.
    Discount d = judgeDiscount(text);
    if (d.verdict == DiscountVerdict::NotNumber) {
        log.ignored(row, notNumber);
        return std::nullopt;
    }
    if (d.verdict == DiscountVerdict::OutOfRange) {
        log.ignored(row, "DESCUENTO INVALIDO");
        return std::nullopt;
    }
    return d.value;
}

const DetailKind* PolicyLoad::checkedType(const std::string& a, const char* reason, int row, LoadLog& log) const {
    // Only a one-character cell can match after upper-casing, so "a" finds kind 'A' while "AA" or
    // an empty cell logs the reason.
    const std::string type = sheet::UpperLatin1(a);
    if (type.size() == 1)
        for (const DetailKind& kind : description_.details)
            if (kind.type == type[0]) return &kind;
    log.ignored(row, reason);
    return nullptr;
}

std::int64_t PolicyLoad::findTarget(char type, const std::string& name, const std::string& key, int row,
                                    LoadLog& log) {
    std::int64_t id = 0;
    const char* reason = "";
    switch (type) {
    case 'A':
        id = targets_->article.find(*transaction_, name, key);
        reason = "EL ARTICULO NO EXISTE";
        break;
    case 'G':
        // Group and line answers are remembered by name, so each name, found or not, costs one
        // query per run.
        id = targets_->groups.get(name, [&] { return targets_->group.id(*transaction_, name, "GRUPO_LINEA_ID"); });
        reason = "EL GRUPO DE LINEA NO EXISTE";
        break;
    case 'L':
        id = targets_->lines.get(name,
                                 [&] { return targets_->line.id(*transaction_, name, "LINEA_ARTICULO_ID"); });
        reason = "LA LINEA DE ARTICULO NO EXISTE";
        break;
    default:
        // Only A, G and L have lookups here, so a row check must not pass any other type.
        throw std::logic_error("a target type without lookup");
    }
    if (id == 0) log.ignored(name, row, reason);
    return id;
}

std::optional<DetailRow> PolicyLoad::discountTargetRow(const Row& r, std::size_t discountColumn,
                                                       const std::string& discountParameter, LoadLog& log) {
    // The checks run discount, then type, then target, so a row with both a bad discount and a bad
    // type logs only the discount reason.
    auto discount = checkedDiscount(r[discountColumn], "EL VALOR NO ES NUMERICO", r.number, log);
    if (!discount) return std::nullopt;
    const DetailKind* kind = checkedType(r[0], "TIPO INVALIDO", r.number, log);
    if (!kind) return std::nullopt;
    std::int64_t target = findTarget(kind->type, r[2], r[1], r.number, log);
    if (target == 0) return std::nullopt;
    // CLAVE_ARTICULO carries cell B for groups and lines too; their statements do not name it, so
    // bindPresent skips it.
    return DetailRow{kind, target, {{discountParameter, *discount}, {"CLAVE_ARTICULO", r[1]}}};
}

PolicyLoad::DetailStatements& PolicyLoad::statementsOf(const DetailKind& kind) {
    // The index is the kind's place in description_.details, so kind must be an element of that
    // vector, as checkedType returns.
    return *details_.at(static_cast<std::size_t>(&kind - description_.details.data()));
}

void PolicyLoad::writeDetail(const DetailRow& detail, const std::string& name, int row, LoadLog& log) {
    const DetailKind& kind = *detail.kind;
    DetailStatements& s = statementsOf(kind);
    Fields values = detail.values;
    values.push_back({description_.header.keyColumn, policyKey_});
    if (!kind.targetColumn.empty()) values.push_back({kind.targetColumn, detail.target});

    bool found = false;
    // held answers from the pairs it has read, so a pair it rules out goes to the insert without a
    // select.
    if (s.held.mayHold(dm_.fdConexion, *transaction_, policyKey_, detail.target)) {
        bindPresent(s.select, values);
        found = s.select.openFirst(*transaction_);
        // A select that found nothing is closed here so that the next row can open it; a found row
        // stays open to be read below.
        if (!found) s.select.close();
    }
    if (!found) {
        // The key is drawn here, not by the table's trigger: a batch sends one table's rows
        // together, and a trigger would then number two tables' rows in another order than
        // sending each row by itself does.
        if (!idBlocks_) idBlocks_.emplace(dm_);
        values.push_back({kind.keyColumn, dm_.nextCatalogId(*transaction_)});
        bindPresent(s.insert, values);
        // queue puts the insert into the batch instead of sending it now; add records the pair so
        // that a later row for the same target goes to the select.
        s.insert.queue(*transaction_);
        s.held.add(policyKey_, detail.target);
        if (!kind.insertedLine.empty()) log.add(lineText(kind.insertedLine, name, row));
        return;
    }
    const std::int64_t rowKey = s.select.asInt64(kind.keyColumn);
    const std::string old = description_.previousColumn.empty() ? "" : cell(s.select, description_.previousColumn);
    s.select.close();
    // Without the update box, an existing detail row is left unchanged and logged with the kind's
    // existsReason.
    if (!request_.updatePolicy) return log.ignored(name, row, kind.existsReason);

    logPrevious(kind, name, row, old, log);
    if (kind.updatesByRowKey) values.push_back({kind.keyColumn, rowKey});
    bindPresent(s.update, values);
    s.update.execute(*transaction_);
    if (!kind.updatedLine.empty()) log.add(lineText(kind.updatedLine, name, row));
}

void PolicyLoad::logPrevious(const DetailKind& kind, const std::string& name, int row, const std::string& old,
                             LoadLog& log) {
    // With Tabs, name X, row 4 and old value 10, the line is ACTUALIZANDO‹tab›X‹tab›LINEA:
    // 4‹tab›DESCUENTO PREVIO‹tab›10.
    const std::string n = std::to_string(row);
    switch (kind.previousLine) {
    case PreviousLine::None:
        break;
    case PreviousLine::Tabs:
        log.add("ACTUALIZANDO\t" + name + "\tLINEA: " + n + "\tDESCUENTO PREVIO\t" + old);
        break;
    case PreviousLine::Commas:
        log.add("ACTUALIZANDO," + name + ",LINEA: " + n + ",DESCUENTO PREVIO" + old);
        break;
    }
}

std::optional<std::string> PolicyLoad::precondition() const {
    if (request_.path.empty()) return description_.noPathWarning;
    if (request_.name.empty()) return description_.noNameWarning;
    return std::nullopt;
}

std::optional<std::string> generalDiscountWarning(const PolicyDescription& description, const PolicyRequest& request,
                                                  const std::string& generalDiscount) {
    if (request.path.empty()) return description.noPathWarning;
    if (request.name.empty()) return description.noNameWarning;
    // Only emptiness is tested here; whether the text is a number is left to generalDiscount when
    // the header fields are built.
    if (generalDiscount.empty()) return std::string("Agregue el descuento general antes de continuar");
    return std::nullopt;
}

RunResult runPolicyLoad(Tdm& dm, UserPort& port, LoadLog& log, PolicyLoad& load) {
    return runRowLoader(loaderSettings(load.description().loader), dm, port, log, {load.request().path, false},
                        load);
}

}  // namespace velmora::policies
