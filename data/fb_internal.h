// What the units of the Firebird layer share and callers never see: the client library's
// entry points, the status of a call turned into Error, message buffers laid out by their
// metadata, value conversions, and the inner state of statements and their queued rows.
//
//     Firebird::IStatement* s = guarded([&](auto* st) { return attachment->prepare(st, ...); });
//     Message input;
//     input.describe(guarded([&](auto* st) { return s->getInputMetadata(st); }));
//     if (isTextType(input.fields[0].type)) ...
#pragma once

#include "data/fb.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace velmora::db {

namespace detail {

using Firebird::FbException;
using Firebird::IStatus;
using Firebird::ThrowStatusWrapper;

inline constexpr unsigned kDialect = 3;
inline constexpr unsigned kCharsetOctets = 1;
inline constexpr unsigned kCharsetUtf8 = 4;
inline constexpr unsigned kCharsetLatin1 = 21;
inline constexpr unsigned kMaxVarchar = 32765;

Firebird::IMaster* master();
Firebird::IProvider* provider();
Firebird::IUtil* util();

// Firebird's own text for a failed call. Values quoted in it arrive in the
// connection's character set, so a text that is not UTF-8 is read as ISO8859_1.
std::string statusText(IStatus* status);

// The status object of a call into the client library. One per thread is reused
// (cleared before each call): creating one per call costs more than a simple insert.
struct StatusScope {
    IStatus* raw;
    ThrowStatusWrapper wrapper;
    StatusScope() : raw(threadStatus()), wrapper(raw) { raw->init(); }
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;

    static IStatus* threadStatus() {
        struct Owner {
            IStatus* status = master()->getStatus();
            ~Owner() { status->dispose(); }
        };
        thread_local Owner owner;
        return owner.status;
    }
};

// Whether a failed call met a row or a table that another transaction holds: an update
// conflict, a lock conflict or a lock wait that ran out.
bool isLockConflict(IStatus* status);

// Runs a call into the client library and turns its failure into Error (LockConflict
// when another transaction held what the call needed).
template <typename F>
auto guarded(F&& call) {
    StatusScope status;
    try {
        return call(&status.wrapper);
    } catch (const FbException& e) {
        if (isLockConflict(e.getStatus())) throw LockConflict("", statusText(e.getStatus()));
        throw Error(statusText(e.getStatus()));
    }
}

// Releases an interface whose closing call failed (or that was never closed) without throwing.
template <typename T, typename Close>
void closeQuietly(T*& object, Close&& close) {
    if (!object) return;
    StatusScope status;
    try {
        close(object, &status.wrapper);
    } catch (const FbException&) {
        object->release();
    }
    object = nullptr;
}

inline std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

inline bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

inline bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

struct ParsedSql {
    std::string text;                 // with "?" markers
    std::vector<std::string> names;   // upper-cased name of each marker, in order
};

// Replaces :NAME markers by "?" outside string literals, quoted identifiers and comments;
// with a prefix, by ":" + prefix + the marker's position instead.
ParsedSql parseParameters(std::string_view sql, const std::string& prefix = {});

inline bool isTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }
inline bool isIntegerType(unsigned type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }

struct Field {
    std::string name;  // upper-cased alias
    unsigned type = 0;
    unsigned subType = 0;
    unsigned charset = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// A message buffer laid out by its metadata.
struct Message {
    Firebird::IMessageMetadata* metadata = nullptr;
    std::vector<Field> fields;
    std::vector<unsigned char> buffer;

    ~Message() {
        if (metadata) metadata->release();
    }

    void describe(Firebird::IMessageMetadata* meta) {
        metadata = meta;
        guarded([&](auto* st) {
            unsigned count = meta->getCount(st);
            fields.resize(count);
            for (unsigned i = 0; i < count; ++i) {
                Field& f = fields[i];
                f.name = upper(meta->getAlias(st, i));
                f.type = meta->getType(st, i);
                f.subType = meta->getSubType(st, i);
                f.charset = meta->getCharSet(st, i);
                f.length = meta->getLength(st, i);
                f.scale = meta->getScale(st, i);
                f.offset = meta->getOffset(st, i);
                f.nullOffset = meta->getNullOffset(st, i);
            }
            buffer.assign(meta->getMessageLength(st), 0);
        });
    }

    unsigned char* at(const Field& f) { return buffer.data() + f.offset; }
    const unsigned char* at(const Field& f) const { return buffer.data() + f.offset; }
    bool null(const Field& f) const {
        std::int16_t flag;
        std::memcpy(&flag, buffer.data() + f.nullOffset, sizeof flag);
        return flag != 0;
    }
    void setNull(const Field& f, bool isNull) {
        std::int16_t flag = isNull ? -1 : 0;
        std::memcpy(buffer.data() + f.nullOffset, &flag, sizeof flag);
    }
};

// Conversions between message buffers, texts and the layer's values.
std::int64_t powerOfTen(int exponent);
std::string decimalText(std::int64_t value, int scale);
// Parses "-123.45" exactly into an integer scaled by 10^-scale.
std::optional<std::int64_t> parseScaled(std::string_view text, int scale);
std::string doubleText(double value);
std::string readText(const Field& f, const unsigned char* data);
std::int64_t readInteger(const Field& f, const unsigned char* data);
void writeInteger(const Field& f, unsigned char* data, std::int64_t value);
double readFloat(const Field& f, const unsigned char* data);
Date toDate(ISC_DATE value);
Time toTime(ISC_TIME value);
ISC_DATE fromDate(const Date& d);
ISC_TIME fromTime(const Time& t);
std::string dateText(const Date& d);
std::string timeText(const Time& t);

struct QueuedRow {
    std::string values;  // per parameter: a null flag, then its bytes (texts with their length)
    int row = 0;
    std::size_t mark = 0;
};

// A prepared EXECUTE BLOCK of a number of rows of one statement.
struct Block {
    Firebird::IStatement* statement = nullptr;
    Message input;
    ~Block() {
        closeQuietly(statement, [](auto* s, auto* st) { s->free(st); });
    }
};

// The rows of one statement waiting to be sent, and its blocks.
struct Batch {
    struct Parameter {
        unsigned type = 0, length = 0, charset = 0;
        int scale = 0;
        unsigned width = 0;    // a text's width in the blocks: grows with the longest value sent
        unsigned longest = 0;  // the longest text queued so far, at most `length`
    };
    bool usable = false;
    std::vector<Parameter> parameters;  // as the engine describes the statement's
    std::string sql;                    // the statement, without a closing semicolon
    std::string table;                  // the table it writes
    std::vector<QueuedRow> rows;
    Transaction* transaction = nullptr;
    std::size_t largest = 1;  // rows of a full block
    std::size_t contexts = 1;  // the engine's table contexts a row takes in a block
    std::size_t ceiling = 0;  // rows of the smallest block the engine refused to prepare (0: none): blocks stay at half
    std::vector<std::pair<std::size_t, std::unique_ptr<Block>>> blocks;
    std::uint64_t rank = 0;   // when the statement first queued a row; 0: never
};

}  // namespace detail

using namespace detail;

struct Attachment::Queued {
    // In the order of each statement's first queued row ever: a send of full blocks in the
    // middle of a row does not put the next rows' children before their parents.
    std::vector<Statement::Impl*> statements;
    bool sending = false;
    std::string lostRows;  // the failure of rows a statement sent as it was destroyed
    // The read-only transaction statements are prepared in, started by the first and kept
    // until a transaction of the attachment ends: a transaction of their own would cost
    // each prepare two more round trips.
    Firebird::ITransaction* preparing = nullptr;
};

// The attachment's transaction for preparing statements; ended when another of its
// transactions ends, and before it disconnects.
Firebird::ITransaction* preparingTransaction(Attachment& attachment);
void endPreparingTransaction(Attachment& attachment);

// Queued rows of an attachment: sent before anything else runs on it (`only` also reports
// rows lost by a destroyed statement, before that transaction commits), or dropped with
// their transaction or connection.
void sendQueued(Attachment::Queued& queued, Transaction* only);
// What a statement about to run needs sent first: nothing, or every queued row; true when
// rows wait that it let wait.
bool sendQueuedBefore(Statement::Impl& impl);
void dropQueued(Attachment::Queued& queued, Transaction& transaction);
void dropAllQueued(Attachment::Queued& queued);

struct Statement::Impl {
    Attachment* attachment = nullptr;
    Firebird::IStatement* statement = nullptr;
    Firebird::IResultSet* cursor = nullptr;
    Firebird::ITransaction* rowTransaction = nullptr;  // where the current row's blobs live
    unsigned type = 0;
    Message input;
    Message output;
    std::vector<std::string> parameterNames;
    std::vector<unsigned> widths;                    // declared text width per parameter, or 0
    std::vector<std::optional<std::string>> blobs;  // pending blob contents per parameter
    bool hasRow = false;
    bool readsNoTable = false;  // generator draws: queued rows need not go first
    std::vector<std::string> onlyTables;  // dependsOnlyOn(): queued rows of other tables may wait
    std::unique_ptr<Batch> batch;  // made by the first queue()

    ~Impl() {
        closeQuietly(cursor, [](auto* c, auto* st) { c->close(st); });
        closeQuietly(statement, [](auto* s, auto* st) { s->free(st); });
    }

    // Calls visit(position) for every position of a named parameter.
    template <typename Visit>
    void forEachPosition(std::string_view name, Visit&& visit);
    // Writes a value into every position of a named parameter.
    template <typename Write>
    void assign(std::string_view name, Write&& write);

    void setText(std::string_view name, std::string_view text);
    void setNumber(std::string_view name, std::int64_t whole, std::optional<double> real);
    void setMoment(std::string_view name, std::optional<Date> date, std::optional<Time> time);
    // Blob parameters are created in the transaction that runs the statement.
    void writeBlobs(Firebird::ITransaction* transaction);
    std::string readBlob(const Field& f) const;
    const Field& column(std::size_t index) const;
};

}  // namespace velmora::db
