// Prepared statements with :NAME parameters and typed reads.
//
//     db::Statement find(company, "SELECT ARTICULO_ID, NOMBRE FROM ARTICULOS WHERE NOMBRE = :NOMBRE");
//     find.set("NOMBRE", name);
//     for (find.open(tr); find.fetch();) ids.push_back(find.asInt64("ARTICULO_ID"));
//
//     db::Statement insert(company, "INSERT INTO PAISES (PAIS_ID, NOMBRE) VALUES (-1, :NOMBRE)");
//     insert.set("NOMBRE", "México").queue(tr);   // or execute(tr) to run it at once
#pragma once

#include "data/batch.h"
#include "data/transaction.h"
#include "data/values.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::db {

// The table a DML statement writes (INSERT INTO, UPDATE, DELETE FROM, UPDATE OR INSERT
// INTO, MERGE INTO), upper-cased; empty for any other statement.
std::string writtenTable(std::string_view sql);

// A statement prepared once and run any number of times. Parameters are written
// ":NAME" in the SQL text; a name may appear more than once.
class Statement {
public:
    Statement(Attachment& attachment, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters, by name (case-insensitive) or by position from 0.
    Statement& setNull(std::string_view name);
    Statement& set(std::string_view name, std::int64_t value);
    Statement& set(std::string_view name, int value) { return set(name, std::int64_t{value}); }
    Statement& set(std::string_view name, double value);
    Statement& set(std::string_view name, std::string_view text);
    Statement& set(std::string_view name, const char* text) { return set(name, std::string_view(text)); }
    Statement& set(std::string_view name, const std::string& text) { return set(name, std::string_view(text)); }
    Statement& set(std::string_view name, const Date& value);
    Statement& set(std::string_view name, const Time& value);
    Statement& set(std::string_view name, const Timestamp& value);
    template <typename T>
    Statement& set(std::string_view name, const std::optional<T>& value) {
        return value ? set(name, *value) : setNull(name);
    }
    std::size_t parameterCount() const;

    // Runs a statement that returns no rows or one row (EXECUTE PROCEDURE, RETURNING).
    void execute(Transaction& transaction);
    // Like execute() for a statement that returns nothing, but the bound row may wait and
    // go with the next ones of this statement as one EXECUTE BLOCK: one round trip for many
    // rows. Queued rows are sent before any other statement of the attachment runs, before
    // a commit, and when enough wait; a rollback drops them. A refused row ends as RowFailure
    // naming the row that was current (setCurrentRow) when it was queued. Runs at once when
    // batching is off (VELMORA_LOTE=0) or the statement cannot be batched.
    void queue(Transaction& transaction);
    // Queued rows of a run go statement after statement, in the order each statement first
    // queued a row. This takes the statement's place now, as if it had: called for the
    // parent tables first (before any row is queued), a run may queue parents and children
    // in any order and the parents still reach the server first.
    void takeQueuePlace();
    // What this statement reads or writes can change only through rows written into these
    // tables (a catalog looked up and added to by name, say): rows queued for other tables
    // may wait while it runs, instead of being sent first. Should it fail, they are sent
    // first all the same, so a refused earlier row is still the one reported.
    void dependsOnlyOn(std::vector<std::string> tables);
    // Opens a SELECT; read rows with fetch() until it returns false.
    void open(Transaction& transaction);
    bool fetch();
    void close();
    // Opens, fetches the first row and keeps it; false when there is none.
    bool openFirst(Transaction& transaction);

    // Columns of the current row, by name (case-insensitive alias) or index.
    std::size_t columnCount() const;
    std::string columnName(std::size_t index) const;
    std::size_t columnIndex(std::string_view name) const;
    ColumnKind columnKind(std::size_t index) const;
    bool isNull(std::string_view column) const { return isNull(columnIndex(column)); }
    bool isNull(std::size_t index) const;
    // Null reads as 0, 0.0, empty text, a zero date.
    std::int64_t asInt64(std::string_view column) const { return asInt64(columnIndex(column)); }
    std::int64_t asInt64(std::size_t index) const;
    int asInt(std::string_view column) const { return asInt(columnIndex(column)); }
    int asInt(std::size_t index) const;
    double asDouble(std::string_view column) const { return asDouble(columnIndex(column)); }
    double asDouble(std::size_t index) const;
    // Any type as text: exact decimals for numeric columns, ISO dates, blob contents.
    std::string asString(std::string_view column) const { return asString(columnIndex(column)); }
    std::string asString(std::size_t index) const;
    Date asDate(std::string_view column) const { return asDate(columnIndex(column)); }
    Date asDate(std::size_t index) const;
    Time asTime(std::string_view column) const { return asTime(columnIndex(column)); }
    Time asTime(std::size_t index) const;
    Timestamp asTimestamp(std::string_view column) const { return asTimestamp(columnIndex(column)); }
    Timestamp asTimestamp(std::size_t index) const;

    // Rows the last execute() changed. Asked of the server only when wanted: over a network
    // the question is a round trip of its own.
    std::uint64_t affectedRows() const;
    const std::string& sql() const { return sql_; }

    struct Impl;

private:
    friend class Attachment;
    friend class Generator;
    std::unique_ptr<Impl> impl_;
    std::string sql_;
    mutable std::optional<std::uint64_t> affected_ = 0;  // nothing: not asked yet
};

// Runs one statement without parameters or results (DDL, PSQL bodies): no :NAME
// markers are looked for, so procedure variables pass through unchanged.
void executeImmediate(Transaction& transaction, std::string_view sql);

}  // namespace velmora::db
