// Thin RAII layer over Firebird's object API: attachments, transactions, prepared
// statements with :NAME parameters, typed reads with nulls, blobs and procedures.
// Text is UTF-8 in this program and ISO8859_1 on the connection; the layer converts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace velmora::db {

// A failure of the database or of the layer; what() is the text shown to the person
// (Firebird's own error text for database failures).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Another transaction held a row or a table this one needed, longer than the lock wait
// (or at once, with no wait). what() says so in the person's words, naming the table
// when it is known, followed by Firebird's own text.
class LockConflict : public Error {
public:
    LockConflict(const std::string& table, const std::string& firebirdText);
    const std::string& table() const { return table_; }
    const std::string& firebirdText() const { return firebirdText_; }

private:
    std::string table_;
    std::string firebirdText_;
};

// Seconds a transaction waits for a row or table another transaction holds before it
// fails: VELMORA_ESPERA_BLOQUEO when it is a whole number (0: fail at once), else 10.
int lockWaitSeconds();
inline constexpr int kDefaultLockWaitSeconds = 10;

// The table a DML statement writes (INSERT INTO, UPDATE, DELETE FROM, UPDATE OR INSERT
// INTO, MERGE INTO), upper-cased; empty for any other statement.
std::string writtenTable(std::string_view sql);

// Local (embedded) access opens a database for one program at a time; the lock error
// another program gets says nothing a user can act on, so it gets this text instead.
bool openInAnotherProgram(const std::exception& failure);
inline constexpr const char* kOpenInAnotherProgram =
    "La base de datos está abierta en otro programa: con acceso local solo un programa a la vez puede "
    "abrirla. Cierre el otro programa (u otra ventana de Velmora) e intente de nuevo.";

struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
};

struct Time {
    int hour = 0, minute = 0, second = 0;
    int fraction = 0;  // ten-thousandths of a second
    bool operator==(const Time&) const = default;
};

struct Timestamp {
    Date date;
    Time time;
    bool operator==(const Timestamp&) const = default;
};

// What a result column holds, for code that turns values into texts.
enum class ColumnKind { Integer, Decimal, Float, Date, Time, Timestamp, Text, Blob, Boolean };

// Connection values of one database, as the session holds them.
struct ConnectionSettings {
    std::string database;    // file path on the machine that holds it
    std::string user;
    std::string password;
    std::string accessKind;  // "0": through a server; anything else: local
    std::string server;
    std::string protocol;    // "0" TCP/IP, "1" NetBEUI, "2" SPX
};

// The connection parameters in the ERP's order ("Database=...", "user_name=...", ...).
std::vector<std::string> connectionParameters(const ConnectionSettings& settings);

// The name the client library opens: local path, "server:path" or "\\server\path".
std::string connectionString(const ConnectionSettings& settings);

class Transaction;

class Attachment {
public:
    Attachment();
    ~Attachment();
    Attachment(Attachment&& other) noexcept;
    Attachment& operator=(Attachment&& other) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    void connect(const ConnectionSettings& settings);
    // Creates a new database file with default character set ISO8859_1, dialect 3.
    void create(const std::string& path, const std::string& user = "SYSDBA", bool forcedWrites = false);
    void disconnect();
    bool connected() const { return handle_ != nullptr; }

    Firebird::IAttachment* handle() const;

    // Sends every row queued on this attachment (Statement::queue), in the order they were queued.
    void flushQueued();

    struct Queued;  // the statements with rows waiting, in the order of their first row

private:
    friend class Statement;
    friend class Transaction;
    void adopt(Firebird::IAttachment* handle);
    Firebird::IAttachment* handle_ = nullptr;

public:
    // The rows waiting to be sent on this attachment (used by the statements and transactions).
    Queued& queued() { return *queued_; }

private:
    std::unique_ptr<Queued> queued_;
};

class Transaction {
public:
    explicit Transaction(Attachment& attachment) : attachment_(&attachment) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();
    // Starts with these tables reserved for writing: until this transaction ends no other
    // may write them (a transaction that already did keeps this one waiting), while
    // every other transaction keeps reading them.
    void start(const std::vector<std::string>& reservedTables);
    void commit();
    void rollback();
    // Commit when active, then start again: how every run begins.
    void restart();
    void restart(const std::vector<std::string>& reservedTables);
    bool active() const { return handle_ != nullptr; }

    Attachment& attachment() const { return *attachment_; }
    Firebird::ITransaction* handle() const;

private:
    Attachment* attachment_;
    Firebird::ITransaction* handle_ = nullptr;
};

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

// A queued row the database refused when its batch was sent: what() is the database's
// text, row() the worksheet row it came from (0 when none was set).
class RowFailure : public Error {
public:
    RowFailure(const std::string& text, int row) : Error(text), row_(row) {}
    int row() const { return row_; }

private:
    int row_;
};

// The worksheet row being handled, kept with each row queued from now on (0: none).
void setCurrentRow(int row);

// Whether inserts are queued and sent in batches: on unless VELMORA_LOTE is "0".
bool batchingEnabled();

// Runs one statement without parameters or results (DDL, PSQL bodies): no :NAME
// markers are looked for, so procedure variables pass through unchanged.
void executeImmediate(Transaction& transaction, std::string_view sql);

// Draws keys from a generator (ID_CATALOGOS, ID_DOCTOS ...); prepared once.
//
// Over a network each draw is a round trip. A load that creates many rows reserves values
// in blocks instead: GEN_ID(name, n) takes n fresh values at once and they are handed out
// one by one. Values of a block left unused are a gap in the keys, as after any rollback.
class Generator {
public:
    Generator(Attachment& attachment, std::string_view name);
    ~Generator();
    std::int64_t next(Transaction& transaction);

    // True: values come from blocks, growing from 16 to 128 and 1024 values as the run draws more.
    // False: one value per draw again; what is left of the current block is dropped.
    void reserveInBlocks(bool on);

private:
    std::int64_t draw(Transaction& transaction, int count);

    Attachment* attachment_;
    std::string name_;
    std::unique_ptr<Statement> query_;
    std::vector<std::pair<int, std::unique_ptr<Statement>>> blockQueries_;
    bool inBlocks_ = false;
    int blockSize_ = 0;
    std::int64_t nextValue_ = 0, lastValue_ = -1;  // the current block, empty when next > last
};

}  // namespace velmora::db
