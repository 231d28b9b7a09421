/*
 * Implements the Firebird access layer: attachments, transactions, statements with named
 * parameters, column reading, generators and the batching of queued writes. A Statement turns
 * :NAME markers into positional ones, prepares the text, and lays out an input and an output
 * message buffer from the metadata; set() writes into the input buffer, and execute, open and
 * fetch pass the buffers to the engine. queue() instead encodes the bound row into its statement's
 * Batch and links the statement into the attachment's Queued list. sendQueued later sends the
 * waiting rows as prepared EXECUTE BLOCK statements and resends a refused block row by row to name
 * the row. Calls that reach the database outside the queue send it first, commit sends it before
 * committing, and rollback, disconnect and a transaction's destructor drop it. Every client call
 * goes through guarded, which reuses one status object per thread.
 */
#include "data/fb.h"

#include "data/latin1.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velmora::db {

// The text shown is a sentence for the person, naming the table when it is known, then a carriage
// return and Firebird's own text; both parts are also kept apart for callers that rebuild the
// error with a table.
LockConflict::LockConflict(const std::string& table, const std::string& firebirdText)
    : Error((table.empty() ? std::string("Otro usuario tiene bloqueado un registro; intente de nuevo cuando termine.")
                           : "Otro usuario tiene bloqueado un registro de " + table +
                                 "; intente de nuevo cuando termine.") +
            "\r" + firebirdText),
      table_(table), firebirdText_(firebirdText) {}

// Examples: unset or empty gives the default; "45" gives 45; "40000" and any positive number too
// large for int give 32767; "-5", "45s" or "abc" give the default.
int lockWaitSeconds() {
    const char* value = std::getenv("VELMORA_ESPERA_BLOQUEO");
    if (!value || !*value) return kDefaultLockWaitSeconds;
    std::string_view text(value);
    int seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // A positive value beyond int's range still asks for the longest wait, so it is not treated as
    // unreadable.
    if (ec == std::errc::result_out_of_range && !text.empty() && text.front() != '-') return 32767;
    if (ec != std::errc{} || end != text.data() + text.size() || seconds < 0) return kDefaultLockWaitSeconds;
    return std::min(seconds, 32767);  // the longest wait a transaction takes
}

bool openInAnotherProgram(const std::exception& failure) {
    const std::string_view text = failure.what();
    return text.find("Database already opened with engine instance") != std::string_view::npos ||
           text.find("I/O error during \"lock\" operation") != std::string_view::npos;
}


using Firebird::FbException;
using Firebird::IStatus;
using Firebird::ThrowStatusWrapper;

namespace {

// Character-set ids as the engine reports them in metadata, compared with getCharSet; dialect 3 is
// used for every prepare and execute.
constexpr unsigned kDialect = 3;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;
constexpr unsigned kCharsetLatin1 = 21;
// The length that inputMetadata widens every text parameter to, so any value fits the message and
// the engine checks it against the column.
constexpr unsigned kMaxVarchar = 32765;

// Fetched once through a function-local static, whose initialization runs only on the first call.
Firebird::IMaster* master() {
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

// The dispatcher is asked for once and kept for the whole process.
Firebird::IProvider* provider() {
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

Firebird::IUtil* util() { return master()->getUtilInterface(); }

// Accepted at once when utf8ToLatin1 can convert the text; otherwise the byte structure decides,
// since valid UTF-8 may hold characters that ISO8859_1 lacks.
bool isValidUtf8(std::string_view text) {
    try {
        utf8ToLatin1(text);
        return true;
    } catch (const Error&) {
        // Characters beyond ISO8859_1 still make valid UTF-8.
        for (std::size_t i = 0; i < text.size();) {
            auto c = static_cast<unsigned char>(text[i]);
            // Lead byte to sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx
            // is 4, and any other lead is invalid; 0xE2 >> 4 is 14, so that byte opens a
            // three-byte sequence.
            int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            if (n == 0 || i + n > text.size()) return false;
            // Each continuation byte must have the form 10xxxxxx; a sequence cut off by the end of
            // the text has already failed above.
            for (int k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
            i += n;
        }
        return true;
    }
}

// Firebird's own text for a failed call. Values quoted in it arrive in the
// connection's character set, so a text that is not UTF-8 is read as ISO8859_1.
std::string statusText(IStatus* status) {
    char buffer[8192];
    unsigned length = util()->formatStatus(buffer, sizeof buffer, status);
    // The returned length is clamped to the buffer before copying, and trailing newlines and NULs
    // are dropped so the text ends on its last word.
    std::string text(buffer, std::min<std::size_t>(length, sizeof buffer));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    return isValidUtf8(text) ? text : latin1ToUtf8(text);
}

// The status object of a call into the client library. One per thread is reused
// (cleared before each call): creating one per call costs more than a simple insert.
struct StatusScope {
    // Shared by every StatusScope on the thread; init() in the constructor clears whatever an
    // earlier call left in it.
    IStatus* raw;
    // Throws FbException from any failing call made through it, which guarded catches.
    ThrowStatusWrapper wrapper;
    StatusScope() : raw(threadStatus()), wrapper(raw) { raw->init(); }
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;

    // Created on a thread's first call and disposed when that thread ends, through the destructor
    // of the thread_local Owner.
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
bool isLockConflict(IStatus* status) {
    // Walks the status vector as pairs of kind and value until isc_arg_end, comparing only gds
    // codes.
    const ISC_STATUS* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const ISC_STATUS kind = v[0];
        if (kind == isc_arg_gds && (v[1] == isc_update_conflict || v[1] == isc_lock_conflict ||
                                    v[1] == isc_lock_timeout || v[1] == isc_deadlock))
            return true;
        // A string argument (isc_arg_cstring) carries a length and a pointer, so it takes three
        // slots; every other kind takes two.
        v += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// Runs a call into the client library and turns its failure into Error (LockConflict
// when another transaction held what the call needed).
template <typename F>
auto guarded(F&& call) {
    // The return type follows the call's, so one helper serves calls that return handles, counts
    // or nothing.
    StatusScope status;
    try {
        return call(&status.wrapper);
    } catch (const FbException& e) {
        // The table is left empty here; Transaction::start, Statement::execute and the batch
        // senders rethrow with the table they know.
        if (isLockConflict(e.getStatus())) throw LockConflict("", statusText(e.getStatus()));
        throw Error(statusText(e.getStatus()));
    }
}

// Releases an interface whose closing call failed (or that was never closed) without throwing.
template <typename T, typename Close>
void closeQuietly(T*& object, Close&& close) {
    // A null pointer is skipped. When the closing call fails, the interface is released without
    // closing it; the caller's pointer is nulled in both cases, so a second call does nothing.
    if (!object) return;
    StatusScope status;
    try {
        close(object, &status.wrapper);
    } catch (const FbException&) {
        object->release();
    }
    object = nullptr;
}

// Upper-cases byte by byte with std::toupper; used for names, parameter markers, statement words
// and the user compared with SYSDBA.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Compares byte by byte, ignoring case; strings of different lengths are never equal, so "ID" and
// "ID " differ.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

struct ParsedSql {
    std::string text;                 // with "?" markers
    std::vector<std::string> names;   // upper-cased name of each marker, in order
};

// Letters, digits, '_' and '$': the characters of an unquoted name, as read here for parameter
// markers, statement words and generator names.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Replaces :NAME markers by "?" outside string literals, quoted identifiers and comments;
// with a prefix, by ":" + prefix + the marker's position instead.
ParsedSql parseParameters(std::string_view sql, const std::string& prefix = {}) {
    // Example: "UPDATE T SET A = :a WHERE B = ':B' AND C = :A" gives "UPDATE T SET A = ? WHERE B =
    // ':B' AND C = ?" with names A and A. With prefix "R0_" the markers become ":R0_0" and
    // ":R0_1", numbered by position, not by name.
    ParsedSql out;
    out.text.reserve(sql.size());
    std::size_t i = 0;
    // Copies from i through the end marker, inclusive; an unterminated literal or comment is
    // copied to the end of the text.
    auto copyUntil = [&](std::string_view end) {
        std::size_t stop = sql.find(end, i);
        stop = stop == std::string_view::npos ? sql.size() : stop + end.size();
        out.text.append(sql.substr(i, stop - i));
        i = stop;
    };
    while (i < sql.size()) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            out.text.push_back(c);
            ++i;
            copyUntil(std::string_view(&c, 1));  // a doubled quote just reopens the literal
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            copyUntil("\n");
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            copyUntil("*/");
        } else if (c == ':' && i + 1 < sql.size() && isNameChar(sql[i + 1])) {
            // Takes the whole run of name characters after the colon; names are upper-cased so
            // binding ignores case.
            std::size_t start = ++i;
            while (i < sql.size() && isNameChar(sql[i])) ++i;
            out.names.push_back(upper(sql.substr(start, i - start)));
            out.text += prefix.empty() ? std::string("?") : ":" + prefix + std::to_string(out.names.size() - 1);
        } else {
            // Anything else, including a colon not followed by a name character, is copied as it
            // stands.
            out.text.push_back(c);
            ++i;
        }
    }
    return out;
}

bool isTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }
bool isIntegerType(unsigned type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }

// Multiplies once per unit of the exponent with no overflow check; an exponent of zero or less
// gives 1.
std::int64_t powerOfTen(int exponent) {
    std::int64_t p = 1;
    while (exponent-- > 0) p *= 10;
    return p;
}

// A positive scale multiplies; a negative scale inserts a decimal point. Example: value -5 at
// scale -2 has digits "5", padded to "005"; the point goes before the last two digits, giving
// "0.05", and the sign is put back: "-0.05".
std::string decimalText(std::int64_t value, int scale) {
    if (scale >= 0) return std::to_string(value * powerOfTen(scale));
    bool negative = value < 0;
    // Negating as unsigned keeps the most negative int64 from overflowing.
    std::string digits = std::to_string(negative ? -static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value));
    std::size_t places = static_cast<std::size_t>(-scale);
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, ".");
    return negative ? "-" + digits : digits;
}

// Parses "-123.45" exactly into an integer scaled by 10^-scale.
std::optional<std::int64_t> parseScaled(std::string_view text, int scale) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // Blanks around the text and one leading sign are allowed; anything but digits and one point
    // is refused. Example: "12.345" at scale -2 keeps the digits "1234", and the dropped '5'
    // rounds it to 1235; ".5" at scale 0 becomes 1; "" and "." alone give nullopt.
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    auto allDigits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
    // A scale of zero or more keeps no fraction digits.
    std::size_t places = scale < 0 ? static_cast<std::size_t>(-scale) : 0;
    std::string digits(whole);
    digits += fraction.substr(0, std::min(places, fraction.size()));
    // Fraction digits the text lacks are filled with zeros: "7.5" at scale -3 becomes 7500.
    digits.append(places - std::min(places, fraction.size()), '0');
    long long value = 0;
    if (!digits.empty()) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars fails beyond the int64 range, so too many digits give nullopt rather than a
        // wrapped value.
        if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    }
    // Round half away from zero on the first dropped digit.
    if (fraction.size() > places && fraction[places] >= '5') ++value;
    return negative ? -value : value;
}

// std::to_chars gives the shortest text that reads back to the same double, so 0.1 becomes "0.1";
// std::to_string serves only as a fallback.
std::string doubleText(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::to_string(value);
}

}  // namespace

// ---------------------------------------------------------------- connection values

std::vector<std::string> connectionParameters(const ConnectionSettings& s) {
    std::vector<std::string> list{"Database=" + s.database, "user_name=" + s.user, "password=" + s.password};
    if (upper(s.user) != "SYSDBA") list.push_back("RoleName=USUARIO_MICROSIP");
    list.push_back("CharacterSet= ISO8859_1");
    list.push_back("SQLDialect= 3");
    if (s.accessKind == "0") {
        if (s.protocol == "0") list.push_back("Protocol=TCPIP");
        if (s.protocol == "1") list.push_back("Protocol=NetBEUI");
        if (s.protocol == "2") list.push_back("Protocol=SPX");
        list.push_back("Server=" + s.server);
    }
    list.push_back("DriverID=FB");
    return list;
}

std::string connectionString(const ConnectionSettings& s) {
    if (s.accessKind != "0") return s.database;
    if (s.protocol == "2")
        throw Error("El protocolo SPX no está disponible en este sistema; use TCP/IP en la conexión.");
    if (s.protocol == "1") return "\\\\" + s.server + "\\" + s.database;
    return s.server + ":" + s.database;
}

// ---------------------------------------------------------------- attachment

struct Attachment::Queued {
    // Raw pointers: a statement removes itself in its destructor, and every sending or dropping
    // path empties the list.
    std::vector<Statement::Impl*> statements;  // in the order of their first queued row
    // Set while sending, so a sendQueued reached again during the send returns at once.
    bool sending = false;
    // Raised and cleared by the next sendQueued that names a transaction, which is what commit
    // does.
    std::string lostRows;  // the failure of rows a statement sent as it was destroyed
};

namespace {
// Defined with the batches, below the statements.
void sendQueued(Attachment::Queued& queued, Transaction* only);
void dropQueued(Attachment::Queued& queued, Transaction& transaction);
void dropAllQueued(Attachment::Queued& queued);
}  // namespace

Attachment::Attachment() : queued_(std::make_unique<Queued>()) {}

// Detaches quietly; queued rows are neither sent nor dropped here, and their list goes away with
// queued_.
Attachment::~Attachment() {
    closeQuietly(handle_, [](auto* a, auto* st) { a->detach(st); });
}

// The moved-from attachment is given a fresh, empty queue, so statements on it still reach a valid
// queue.
Attachment::Attachment(Attachment&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), queued_(std::exchange(other.queued_, std::make_unique<Queued>())) {}

// The handle moves one way, but the queues are swapped, so the moved-from object keeps this
// object's former queue.
Attachment& Attachment::operator=(Attachment&& other) noexcept {
    if (this != &other) {
        closeQuietly(handle_, [](auto* a, auto* st) { a->detach(st); });
        handle_ = std::exchange(other.handle_, nullptr);
        std::swap(queued_, other.queued_);
    }
    return *this;
}

// No transaction is named, so rows lost by a destroyed statement are not reported here; commit
// reports them.
void Attachment::flushQueued() { sendQueued(*queued_, nullptr); }

// Every use of the connection passes through here, so an unconnected attachment throws instead of
// handing null to the client library.
Firebird::IAttachment* Attachment::handle() const {
    if (!handle_) throw Error("No hay conexión con la base de datos.");
    return handle_;
}

// Disconnecting first drops the rows queued on the old connection before the new handle replaces
// it.
void Attachment::adopt(Firebird::IAttachment* handle) {
    disconnect();
    handle_ = handle;
}

namespace {

// Parameter block of an attachment; released on every path.
class ParameterBlock {
public:
    // Built through guarded, so a failed builder becomes Error and no object is left to dispose.
    ParameterBlock() {
        builder_ = guarded([](auto* st) { return util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0); });
    }
    ~ParameterBlock() { builder_->dispose(); }
    ParameterBlock(const ParameterBlock&) = delete;
    ParameterBlock& operator=(const ParameterBlock&) = delete;

    void text(unsigned char tag, const std::string& value) {
        guarded([&](auto* st) { builder_->insertString(st, tag, value.c_str()); });
    }
    void number(unsigned char tag, int value) {
        guarded([&](auto* st) { builder_->insertInt(st, tag, value); });
    }
    unsigned length() { return guarded([&](auto* st) { return builder_->getBufferLength(st); }); }
    const unsigned char* data() { return guarded([&](auto* st) { return builder_->getBuffer(st); }); }

private:
    Firebird::IXpbBuilder* builder_;
};

}  // namespace

// The connection name is built first, so SPX is refused before any client call. User and password
// go in ISO8859_1, the connection's character set, and the role is sent for every user but SYSDBA.
void Attachment::connect(const ConnectionSettings& settings) {
    std::string name = connectionString(settings);
    ParameterBlock dpb;
    dpb.text(isc_dpb_user_name, utf8ToLatin1(settings.user));
    dpb.text(isc_dpb_password, utf8ToLatin1(settings.password));
    if (upper(settings.user) != "SYSDBA") dpb.text(isc_dpb_sql_role_name, "USUARIO_MICROSIP");
    dpb.text(isc_dpb_lc_ctype, "ISO8859_1");
    dpb.number(isc_dpb_sql_dialect, kDialect);
    std::string path = utf8ToLatin1(name);
    adopt(guarded([&](auto* st) { return provider()->attachDatabase(st, path.c_str(), dpb.length(), dpb.data()); }));
}

// Sets ISO8859_1 both for the connection and as the database's default character set, uses
// 8192-byte pages, and turns on forced writes only when asked.
void Attachment::create(const std::string& path, const std::string& user, bool forcedWrites) {
    ParameterBlock dpb;
    dpb.text(isc_dpb_user_name, user);
    dpb.text(isc_dpb_lc_ctype, "ISO8859_1");
    dpb.text(isc_dpb_set_db_charset, "ISO8859_1");
    dpb.number(isc_dpb_sql_dialect, kDialect);
    dpb.number(isc_dpb_page_size, 8192);
    dpb.number(isc_dpb_force_write, forcedWrites ? 1 : 0);
    std::string file = utf8ToLatin1(path);
    adopt(guarded([&](auto* st) { return provider()->createDatabase(st, file.c_str(), dpb.length(), dpb.data()); }));
}

// If detach throws, handle_ is kept, although the queued rows are already gone.
void Attachment::disconnect() {
    if (!handle_) return;
    // Rows still waiting go with the connection, as their transaction does.
    dropAllQueued(*queued_);
    guarded([&](auto* st) { handle_->detach(st); });
    handle_ = nullptr;
}

// ---------------------------------------------------------------- transaction

namespace {

// Read committed, newest versions, and a bounded wait on a row or table another
// transaction holds (none when the wait is 0). Two transactions of this program on one
// attachment never write the same rows, so a wait is always on another program's work;
// the bound keeps a mistake there from hanging the run.
std::vector<unsigned char> transactionParameters(const std::vector<std::string>& reservedTables, int waitSeconds) {
    // Example with a 30-second wait and one table: version3, write, read_committed, rec_version,
    // wait, lock_timeout, 4, then 30, 0, 0, 0, then lock_write, the name's length, its ISO8859_1
    // bytes, and protected.
    std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version};
    if (waitSeconds == 0) {
        tpb.push_back(isc_tpb_nowait);
    } else {
        tpb.insert(tpb.end(), {isc_tpb_wait, isc_tpb_lock_timeout, 4});
        // The four bytes of the wait, low byte first, as announced by the length 4 before them.
        for (int shift = 0; shift < 32; shift += 8) tpb.push_back(static_cast<unsigned char>(waitSeconds >> shift));
    }
    for (const std::string& table : reservedTables) {
        // Names are upper-cased and converted, since the block carries each one as raw bytes after
        // a one-byte length.
        const std::string name = utf8ToLatin1(upper(table));
        // An empty name, or one longer than 252 bytes after conversion, is refused before anything
        // is started.
        if (name.empty() || name.size() > 252) throw Error("Nombre de tabla inválido: " + table);
        tpb.push_back(isc_tpb_lock_write);
        tpb.push_back(static_cast<unsigned char>(name.size()));
        tpb.insert(tpb.end(), name.begin(), name.end());
        tpb.push_back(isc_tpb_protected);
    }
    return tpb;
}

// The wait is fixed per call; heldTable passes 0 so that a probe never waits.
Firebird::ITransaction* startTransaction(Firebird::IAttachment* attachment, const std::vector<std::string>& tables,
                                         int waitSeconds) {
    const std::vector<unsigned char> tpb = transactionParameters(tables, waitSeconds);
    return guarded([&](auto* st) {
        return attachment->startTransaction(st, static_cast<unsigned>(tpb.size()), tpb.data());
    });
}

// Which of several reserved tables another transaction holds: each is tried alone,
// without waiting. Empty when none is held any more.
std::string heldTable(Firebird::IAttachment* attachment, const std::vector<std::string>& tables) {
    // Each probe starts with no wait and is rolled back at once. Only a LockConflict marks a
    // table, so any other failure propagates. Example: with tables A and B and only B held, the
    // result is "B".
    for (const std::string& table : tables) {
        try {
            Firebird::ITransaction* probe = startTransaction(attachment, {table}, 0);
            closeQuietly(probe, [](auto* t, auto* st) { t->rollback(st); });
        } catch (const LockConflict&) {
            return upper(table);
        }
    }
    return {};
}

}  // namespace

// This transaction's queued rows are dropped before the quiet rollback, so none are sent later in
// a transaction that no longer exists.
Transaction::~Transaction() {
    if (handle_) dropQueued(*attachment_->queued_, *this);
    closeQuietly(handle_, [](auto* t, auto* st) { t->rollback(st); });
}

Firebird::ITransaction* Transaction::handle() const {
    if (!handle_) throw Error("La transacción no está activa.");
    return handle_;
}

void Transaction::start() { start({}); }

// A running transaction is refused. On a conflict, a single reserved table is named directly and
// several are probed; when none is held any more, the error names no table.
void Transaction::start(const std::vector<std::string>& reservedTables) {
    if (handle_) throw Error("La transacción ya está activa.");
    auto* attachment = attachment_->handle();
    try {
        handle_ = startTransaction(attachment, reservedTables, lockWaitSeconds());
    } catch (const LockConflict& e) {
        const std::string table = reservedTables.size() == 1 ? upper(reservedTables.front())
                                                             : heldTable(attachment, reservedTables);
        throw LockConflict(table, e.firebirdText());
    }
}

// Every waiting row of the attachment is sent first, not only this transaction's, and rows lost by
// a destroyed statement are raised here. handle_ is cleared only after the engine commits, so a
// failure leaves the transaction active for a rollback.
void Transaction::commit() {
    if (!handle_) return;
    sendQueued(*attachment_->queued_, this);
    guarded([&](auto* st) { handle_->commit(st); });
    handle_ = nullptr;
}

// This transaction's rows are dropped first, so a later send cannot put them into another
// transaction.
void Transaction::rollback() {
    if (!handle_) return;
    dropQueued(*attachment_->queued_, *this);
    // A rollback that fails still ends this transaction for us: the handle is released.
    Firebird::ITransaction* handle = std::exchange(handle_, nullptr);
    try {
        guarded([&](auto* st) { handle->rollback(st); });
    } catch (const Error&) {
        handle->release();
        throw;
    }
}

void Transaction::restart() { restart({}); }

// Commits first: if the commit throws, no new transaction is started.
void Transaction::restart(const std::vector<std::string>& reservedTables) {
    commit();
    start(reservedTables);
}

// ---------------------------------------------------------------- statement

namespace {

// Offsets point into the buffer of the Message that owns the field; nullOffset marks its 16-bit
// null flag.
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
    // Owns one reference to its metadata, released when the message is destroyed.
    Firebird::IMessageMetadata* metadata = nullptr;
    std::vector<Field> fields;
    std::vector<unsigned char> buffer;

    ~Message() {
        if (metadata) metadata->release();
    }

    // Takes ownership of meta even when reading it fails; the buffer is sized to the message
    // length and zero-filled.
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
    // Any nonzero flag means null; setNull writes -1 for null and 0 for a value.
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

// Text parameters are sent as VARCHAR in ISO8859_1, long enough for any value, so
// that Firebird itself converts and checks them against the column.
// `widths` receives, per parameter, the characters the engine expects of a text in
// ISO8859_1 (0 when unknown), so that an over-long value can be reported by name.
Firebird::IMessageMetadata* inputMetadata(Firebird::IStatement* statement, std::vector<unsigned>& widths) {
    // Example: a VARCHAR(15) ISO8859_1 column records width 15 and is sent as VARCHAR(32765)
    // ISO8859_1. An OCTETS text keeps its described type, and a text in another character set is
    // widened but records width 0.
    return guarded([&](auto* st) {
        Firebird::IMessageMetadata* described = statement->getInputMetadata(st);
        unsigned count = described->getCount(st);
        widths.assign(count, 0);
        for (unsigned i = 0; i < count; ++i)
            if (isTextType(described->getType(st, i)) && described->getCharSet(st, i) == kCharsetLatin1)
                widths[i] = described->getLength(st, i);
        // The builder and the described metadata are released on every path; only the built
        // metadata is returned, owned by the caller.
        Firebird::IMetadataBuilder* builder = described->getBuilder(st);
        try {
            for (unsigned i = 0; i < count; ++i) {
                unsigned type = described->getType(st, i);
                if (isTextType(type) && described->getCharSet(st, i) != kCharsetOctets) {
                    builder->setType(st, i, SQL_VARYING);
                    builder->setCharSet(st, i, kCharsetLatin1);
                    builder->setLength(st, i, kMaxVarchar);
                } else if (type == SQL_NULL) {
                    // "? IS NULL" and the like: send text, the engine converts.
                    builder->setType(st, i, SQL_VARYING);
                    builder->setCharSet(st, i, kCharsetLatin1);
                    builder->setLength(st, i, kMaxVarchar);
                }
            }
            Firebird::IMessageMetadata* result = builder->getMetadata(st);
            builder->release();
            described->release();
            return result;
        } catch (...) {
            builder->release();
            described->release();
            throw;
        }
    });
}

// VARYING values start with a 2-byte length, while CHAR values fill the declared length. OCTETS
// and UTF8 bytes are returned as they are; everything else is read as ISO8859_1 and converted.
std::string readText(const Field& f, const unsigned char* data) {
    std::string raw;
    if (f.type == SQL_VARYING) {
        std::uint16_t length;
        std::memcpy(&length, data, sizeof length);
        raw.assign(reinterpret_cast<const char*>(data + 2), length);
    } else {
        // An all-blank CHAR value becomes empty: find_last_not_of returns npos, and npos + 1 is 0.
        raw.assign(reinterpret_cast<const char*>(data), f.length);
        // CHAR columns come padded with blanks.
        if (f.charset != kCharsetOctets) raw.erase(raw.find_last_not_of(' ') + 1);
    }
    if (f.charset == kCharsetOctets || f.charset == kCharsetUtf8) return raw;
    return latin1ToUtf8(raw);
}

// The default case reads the 8 bytes of SQL_INT64; callers pass only integer types.
std::int64_t readInteger(const Field& f, const unsigned char* data) {
    switch (f.type) {
    case SQL_SHORT: {
        std::int16_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_LONG: {
        std::int32_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    default: {
        std::int64_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    }
}

// A value that does not fit the column's integer width is refused with the engine's own words for
// an overflow; 64-bit columns take any value.
void writeInteger(const Field& f, unsigned char* data, std::int64_t value) {
    auto outOfRange = [&] {
        return Error("arithmetic exception, numeric overflow, or string truncation\n-numeric value is out of range");
    };
    switch (f.type) {
    case SQL_SHORT: {
        if (value < INT16_MIN || value > INT16_MAX) throw outOfRange();
        auto v = static_cast<std::int16_t>(value);
        std::memcpy(data, &v, sizeof v);
        break;
    }
    case SQL_LONG: {
        if (value < INT32_MIN || value > INT32_MAX) throw outOfRange();
        auto v = static_cast<std::int32_t>(value);
        std::memcpy(data, &v, sizeof v);
        break;
    }
    default:
        std::memcpy(data, &value, sizeof value);
    }
}

// SQL_FLOAT is read as 4 bytes; every other float type as an 8-byte double.
double readFloat(const Field& f, const unsigned char* data) {
    if (f.type == SQL_FLOAT) {
        float v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    double v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

Date toDate(ISC_DATE value) {
    unsigned y, m, d;
    util()->decodeDate(value, &y, &m, &d);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

Time toTime(ISC_TIME value) {
    unsigned h, mi, s, fr;
    util()->decodeTime(value, &h, &mi, &s, &fr);
    return {static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s), static_cast<int>(fr)};
}

// Ranges are checked before encoding, so month 13 or year 0 fail with a readable text; the day is
// only checked against 1 to 31.
ISC_DATE fromDate(const Date& d) {
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.year < 1 || d.year > 9999)
        throw Error("Fecha inválida: " + std::to_string(d.day) + "/" + std::to_string(d.month) + "/" +
                    std::to_string(d.year));
    return util()->encodeDate(d.year, d.month, d.day);
}

// The fraction counts ten-thousandths of a second, hence the range 0 to 9999.
ISC_TIME fromTime(const Time& t) {
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
        t.fraction < 0 || t.fraction > 9999)
        throw Error("Hora inválida.");
    return util()->encodeTime(t.hour, t.minute, t.second, t.fraction);
}

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Year first, with month and day padded to two digits; timeText likewise pads each part and leaves
// out the fraction.
std::string dateText(const Date& d) {
    return std::to_string(d.year) + "-" + twoDigits(d.month) + "-" + twoDigits(d.day);
}

std::string timeText(const Time& t) {
    return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

}  // namespace

namespace {

// Each thread keeps its own current row, so setCurrentRow on one thread does not change the rows
// queued by another.
thread_local int currentRow = 0;

// Firebird 3 takes a message of up to 64 KB; through the object API a statement's text may
// be far longer than the old API's 64 KB. A block stays well under both, and a block size
// the engine still refuses to prepare is halved for the rest of the run.
constexpr std::size_t kBlockMessageLimit = 48 * 1024;
constexpr std::size_t kBlockTextLimit = 512 * 1024;
constexpr std::size_t kBlockParameterLimit = 4000;
// A block holds at most 256 rows and 4000 parameters; describeBatch takes the smallest of the four
// limits.
constexpr std::size_t kBlockRowLimit = 256;

// values is written by encodeRow and read back by placeRow; row is the worksheet row from
// setCurrentRow, reported by RowFailure.
struct QueuedRow {
    std::string values;  // per parameter: a null flag, then its bytes (texts with their length)
    int row = 0;
};

// A prepared EXECUTE BLOCK of a number of rows of one statement.
struct Block {
    // Its statement is freed quietly on destruction, and Message releases the input metadata.
    Firebird::IStatement* statement = nullptr;
    Message input;
    ~Block() {
        closeQuietly(statement, [](auto* s, auto* st) { s->free(st); });
    }
};

// The EXECUTE BLOCK declaration of one parameter, or empty when it has none, which keeps the
// statement out of batching. Example: SQL_LONG at scale -2 gives "NUMERIC(9, 2)"; SQL_VARYING of
// length 15 in ISO8859_1 gives "VARCHAR(15) CHARACTER SET ISO8859_1".
std::string sqlType(unsigned type, unsigned length, int scale, unsigned charset) {
    auto numeric = [&](const char* whole, int digits) {
        return scale == 0 ? std::string(whole)
                          : "NUMERIC(" + std::to_string(digits) + ", " + std::to_string(-scale) + ")";
    };
    switch (type) {
    case SQL_SHORT: return numeric("SMALLINT", 4);
    case SQL_LONG: return numeric("INTEGER", 9);
    case SQL_INT64: return numeric("BIGINT", 18);
    case SQL_DOUBLE: return "DOUBLE PRECISION";
    case SQL_FLOAT: return "FLOAT";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_BOOLEAN: return "BOOLEAN";
    case SQL_TEXT:
    case SQL_VARYING: {
        // Only ISO8859_1, OCTETS and character set 0 (NONE) get a declaration; any other character
        // set, or a length of zero, makes the type empty.
        const char* name = charset == kCharsetLatin1 ? "ISO8859_1" : charset == kCharsetOctets ? "OCTETS"
                           : charset == 0            ? "NONE"
                                                     : nullptr;
        if (!name || length == 0) return {};
        return "VARCHAR(" + std::to_string(length) + ") CHARACTER SET " + name;
    }
    default: return {};  // blobs, untyped parameters: row by row
    }
}

}  // namespace

// The rows of one statement waiting to be sent, and its blocks.
struct Batch {
    // A Batch is made by a statement's first queue(), and its rows belong to one transaction at a
    // time. usable is false when the statement cannot go in blocks; queue() then executes each row
    // at once.
    bool usable = false;
    std::vector<std::string> declarations;  // per parameter, in EXECUTE BLOCK's words
    std::string sql;                        // the statement, without a closing semicolon
    std::vector<QueuedRow> rows;
    // Set by each queue(); blocks are prepared and rows are sent in this transaction, and
    // dropQueued matches on it.
    Transaction* transaction = nullptr;
    // Example: when the limits allow 100 rows, largest becomes 64; it is halved whenever the
    // engine refuses a block of that size.
    std::size_t largest = 1;  // rows of a full block, a power of two
    // Prepared blocks, kept by their row count and reused by later sends.
    std::vector<std::pair<std::size_t, std::unique_ptr<Block>>> blocks;
};


// A statement's state, shared with the batch code: the attachment's queue lists Impl pointers, not
// Statement ones.
struct Statement::Impl {
    Attachment* attachment = nullptr;
    Firebird::IStatement* statement = nullptr;
    Firebird::IResultSet* cursor = nullptr;
    // Set by execute and open and cleared by close; readBlob needs it to open the blobs of the
    // current row.
    Firebird::ITransaction* rowTransaction = nullptr;  // where the current row's blobs live
    unsigned type = 0;
    Message input;
    Message output;
    std::vector<std::string> parameterNames;
    // Filled by inputMetadata from the columns' declared lengths, taken before the parameters are
    // widened.
    std::vector<unsigned> widths;                    // declared text width per parameter, or 0
    // Contents set by setText for blob parameters and written by writeBlobs just before each
    // execute or open.
    std::vector<std::optional<std::string>> blobs;  // pending blob contents per parameter
    bool hasRow = false;
    // Set by Generator for its GEN_ID queries, which read no table, so drawing a value does not
    // send the queued rows.
    bool readsNoTable = false;  // generator draws: queued rows need not go first
    std::unique_ptr<Batch> batch;  // made by the first queue()

    ~Impl() {
        closeQuietly(cursor, [](auto* c, auto* st) { c->close(st); });
        closeQuietly(statement, [](auto* s, auto* st) { s->free(st); });
    }

    // Calls visit(position) for every position of a named parameter.
    template <typename Visit>
    void forEachPosition(std::string_view name, Visit&& visit) {
        // A name may appear several times in one statement, and each of its positions is visited.
        // Matching ignores case, and a name with no position throws.
        bool found = false;
        for (std::size_t pos = 0; pos < parameterNames.size(); ++pos) {
            if (!sameName(parameterNames[pos], name)) continue;
            found = true;
            visit(pos);
        }
        if (!found) throw Error("Parámetro desconocido: " + std::string(name));
    }

    // Writes a value into every position of a named parameter.
    template <typename Write>
    void assign(std::string_view name, Write&& write) {
        // Any pending blob at the position is dropped before the new value is written, and the
        // field is marked not null after it.
        forEachPosition(name, [&](std::size_t pos) {
            const Field& f = input.fields[pos];
            blobs[pos].reset();
            write(f, input.at(f), pos);
            input.setNull(f, false);
        });
    }

    // The engine's own text for an over-long value ("expected length 15, actual 32765")
    // names neither the value nor its length. Trailing blanks may be cut; the engine does.
    static void checkWidth(std::string_view name, const std::string& latin1, unsigned width) {
        // Example: with width 15, a 17-character value whose last two characters are blanks
        // passes; with any other character past 15 it fails, and the message quotes the first 40
        // characters.
        if (width == 0 || latin1.size() <= width) return;
        if (latin1.find_first_not_of(' ', width) == std::string::npos) return;
        throw Error("El valor de " + std::string(name) + " tiene " + std::to_string(latin1.size()) +
                    " caracteres y la columna admite " + std::to_string(width) + ": \"" +
                    latin1ToUtf8(latin1.substr(0, 40)) + (latin1.size() > 40 ? "...\"" : "\""));
    }

    // Blob text (subtype 1) goes in ISO8859_1, and other blobs as raw bytes. Text parameters are
    // checked against the column's width first, then against the widened message length. Numbers
    // are parsed exactly at the column's scale, so "12.345" into NUMERIC(9, 2) is stored as 1235.
    void setText(std::string_view name, std::string_view text) {
        assign(name, [&](const Field& f, unsigned char* data, std::size_t pos) {
            if (f.type == SQL_BLOB) {
                blobs[pos] = f.subType == 1 ? utf8ToLatin1(text) : std::string(text);
            } else if (isTextType(f.type)) {
                std::string bytes = f.charset == kCharsetOctets ? std::string(text) : utf8ToLatin1(text);
                checkWidth(name, bytes, widths[pos]);
                if (bytes.size() > f.length)
                    throw Error("arithmetic exception, numeric overflow, or string truncation\n-string right "
                                "truncation");
                auto length = static_cast<std::uint16_t>(bytes.size());
                std::memcpy(data, &length, sizeof length);
                std::memcpy(data + 2, bytes.data(), bytes.size());
            } else if (isIntegerType(f.type)) {
                auto value = parseScaled(text, f.scale);
                if (!value) throw Error("No es un número: \"" + std::string(text) + "\"");
                writeInteger(f, data, *value);
            } else if (f.type == SQL_DOUBLE || f.type == SQL_FLOAT || f.type == SQL_D_FLOAT) {
                // Float columns read the text with nine decimal places and then divide: "2.5"
                // becomes 2500000000, then 2.5.
                auto value = parseScaled(text, -9);
                if (!value) throw Error("No es un número: \"" + std::string(text) + "\"");
                writeFloat(f, data, static_cast<double>(*value) / 1e9);
            } else {
                throw Error("El parámetro " + std::string(name) + " no acepta texto.");
            }
        });
    }

    // SQL_FLOAT is narrowed to 4 bytes; other float types are written as 8-byte doubles.
    static void writeFloat(const Field& f, unsigned char* data, double value) {
        if (f.type == SQL_FLOAT) {
            auto v = static_cast<float>(value);
            std::memcpy(data, &v, sizeof v);
        } else {
            std::memcpy(data, &value, sizeof value);
        }
    }

    // Integer columns store the value scaled by the column's scale: whole 7 into NUMERIC(9, 2)
    // becomes 700, and real 1.5 becomes round(150.0) = 150. Float columns take the value as a
    // double, booleans take 1 for any nonzero value, and text columns take its decimal text.
    void setNumber(std::string_view name, std::int64_t whole, std::optional<double> real) {
        assign(name, [&](const Field& f, unsigned char* data, std::size_t) {
            if (isIntegerType(f.type)) {
                if (real) {
                    double scaled = std::round(*real * std::pow(10.0, -f.scale));
                    // The bound keeps the rounded value inside the int64 range before the cast.
                    if (!(std::fabs(scaled) < 9.2e18))
                        throw Error("arithmetic exception, numeric overflow, or string truncation");
                    writeInteger(f, data, static_cast<std::int64_t>(scaled));
                } else {
                    // Scales below -18 have no int64 power of ten; otherwise whole is refused when
                    // scaling it would pass INT64_MAX.
                    if (f.scale < -18 || std::llabs(whole) > INT64_MAX / powerOfTen(-f.scale))
                        throw Error("arithmetic exception, numeric overflow, or string truncation");
                    writeInteger(f, data, whole * powerOfTen(-f.scale));
                }
            } else if (f.type == SQL_DOUBLE || f.type == SQL_FLOAT || f.type == SQL_D_FLOAT) {
                writeFloat(f, data, real ? *real : static_cast<double>(whole));
            } else if (f.type == SQL_BOOLEAN) {
                *data = (real ? *real != 0 : whole != 0) ? 1 : 0;
            } else if (isTextType(f.type)) {
                // Text columns get the shortest decimal text, so 0.5 becomes "0.5", far below the
                // widened message length.
                std::string text = real ? doubleText(*real) : std::to_string(whole);
                auto length = static_cast<std::uint16_t>(text.size());
                std::memcpy(data, &length, sizeof length);
                std::memcpy(data + 2, text.data(), text.size());
            } else {
                throw Error("El parámetro no acepta números.");
            }
        });
    }

    // A date fills a DATE column, a time fills a TIME column, and a date with or without a time
    // fills a TIMESTAMP column, using a default Time when none is given. Text columns get "date
    // time" with two-digit parts; any other pairing, such as a Time into a DATE column, throws.
    void setMoment(std::string_view name, std::optional<Date> date, std::optional<Time> time) {
        assign(name, [&](const Field& f, unsigned char* data, std::size_t) {
            if (f.type == SQL_TYPE_DATE && date) {
                ISC_DATE v = fromDate(*date);
                std::memcpy(data, &v, sizeof v);
            } else if (f.type == SQL_TYPE_TIME && time) {
                ISC_TIME v = fromTime(*time);
                std::memcpy(data, &v, sizeof v);
            } else if (f.type == SQL_TIMESTAMP && date) {
                ISC_TIMESTAMP v{fromDate(*date), fromTime(time.value_or(Time{}))};
                std::memcpy(data, &v, sizeof v);
            } else if (isTextType(f.type)) {
                std::string text = date ? dateText(*date) : "";
                if (time) text += (text.empty() ? "" : " ") + timeText(*time);
                auto length = static_cast<std::uint16_t>(text.size());
                std::memcpy(data, &length, sizeof length);
                std::memcpy(data + 2, text.data(), text.size());
            } else {
                throw Error("El parámetro " + std::string(name) + " no acepta fechas u horas.");
            }
        });
    }

    // Blob parameters are created in the transaction that runs the statement.
    void writeBlobs(Firebird::ITransaction* transaction) {
        // Each pending blob is created in the given transaction and written in segments of 32768
        // bytes, and its id goes into the input buffer. Pending contents are kept, so every
        // execute writes a new blob.
        for (std::size_t pos = 0; pos < blobs.size(); ++pos) {
            if (!blobs[pos]) continue;
            const Field& f = input.fields[pos];
            ISC_QUAD id{};
            guarded([&](auto* st) {
                Firebird::IBlob* blob = attachment->handle()->createBlob(st, transaction, &id, 0, nullptr);
                try {
                    const std::string& data = *blobs[pos];
                    for (std::size_t at = 0; at < data.size(); at += 32768) {
                        auto chunk = static_cast<unsigned>(std::min<std::size_t>(32768, data.size() - at));
                        blob->putSegment(st, chunk, data.data() + at);
                    }
                    blob->close(st);
                } catch (...) {
                    blob->release();
                    throw;
                }
            });
            std::memcpy(input.at(f), &id, sizeof id);
        }
    }

    // Segments are read until getSegment returns neither RESULT_OK nor RESULT_SEGMENT. Text blobs
    // (subtype 1) that are not in OCTETS or UTF8 are converted from ISO8859_1.
    std::string readBlob(const Field& f) const {
        if (!rowTransaction) throw Error("El blob ya no se puede leer: la consulta está cerrada.");
        ISC_QUAD id;
        std::memcpy(&id, output.at(f), sizeof id);
        std::string data;
        guarded([&](auto* st) {
            Firebird::IBlob* blob = attachment->handle()->openBlob(st, rowTransaction, &id, 0, nullptr);
            try {
                char chunk[32768];
                for (;;) {
                    unsigned got = 0;
                    int result = blob->getSegment(st, sizeof chunk, chunk, &got);
                    if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT)
                        data.append(chunk, got);
                    else
                        break;
                }
                blob->close(st);
            } catch (...) {
                blob->release();
                throw;
            }
        });
        return f.subType == 1 && f.charset != kCharsetOctets && f.charset != kCharsetUtf8 ? latin1ToUtf8(data) : data;
    }

    // Column reads need a current row, which comes from an execute with output, a successful fetch
    // or openFirst.
    const Field& column(std::size_t index) const {
        if (!hasRow) throw Error("No hay registro actual.");
        if (index >= output.fields.size()) throw Error("Columna fuera de rango: " + std::to_string(index));
        return output.fields[index];
    }
};

// Markers are parsed and the text is converted to ISO8859_1 before preparing, and the prepare runs
// in its own short transaction, committed at once. The marker count must match the engine's
// parameter count, so a statement written with plain "?" markers is refused. Every parameter
// starts null.
Statement::Statement(Attachment& attachment, std::string_view sql) : impl_(std::make_unique<Impl>()), sql_(sql) {
    ParsedSql parsed = parseParameters(sql);
    std::string text = utf8ToLatin1(parsed.text);
    impl_->attachment = &attachment;
    impl_->parameterNames = std::move(parsed.names);
    auto* handle = attachment.handle();
    // The engine reads metadata while preparing, which needs a transaction of its own.
    Transaction preparing(attachment);
    preparing.start();
    impl_->statement = guarded([&](auto* st) {
        return handle->prepare(st, preparing.handle(), static_cast<unsigned>(text.size()), text.c_str(), kDialect,
                               Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    });
    preparing.commit();
    impl_->type = guarded([&](auto* st) { return impl_->statement->getType(st); });
    impl_->input.describe(inputMetadata(impl_->statement, impl_->widths));
    impl_->output.describe(guarded([&](auto* st) { return impl_->statement->getOutputMetadata(st); }));
    if (impl_->input.fields.size() != impl_->parameterNames.size())
        throw Error("Los parámetros de la sentencia no coinciden con sus marcas.");
    impl_->blobs.resize(impl_->input.fields.size());
    for (const Field& f : impl_->input.fields) impl_->input.setNull(f, true);
}

// If this statement has queued rows, the attachment's whole queue is sent, and any failure is kept
// in lostRows for the next commit. The statement is then taken out of the list so that no dangling
// pointer stays there.
Statement::~Statement() {
    // Rows still queued go now; a refusal cannot be thrown from here, so the next commit
    // of the attachment reports it.
    if (!impl_->batch) return;
    if (!impl_->batch->rows.empty()) {
        try {
            sendQueued(impl_->attachment->queued(), nullptr);
        } catch (const std::exception& e) {
            impl_->attachment->queued().lostRows = e.what();
        }
    }
    auto& list = impl_->attachment->queued().statements;
    list.erase(std::remove(list.begin(), list.end(), impl_.get()), list.end());
}

// Clears any pending blob at every position of the name, as well as its value.
Statement& Statement::setNull(std::string_view name) {
    impl_->forEachPosition(name, [&](std::size_t pos) {
        impl_->blobs[pos].reset();
        impl_->input.setNull(impl_->input.fields[pos], true);
    });
    return *this;
}

Statement& Statement::set(std::string_view name, std::int64_t value) {
    impl_->setNumber(name, value, std::nullopt);
    return *this;
}

Statement& Statement::set(std::string_view name, double value) {
    // NaN and infinities are refused before any field is touched.
    if (!std::isfinite(value)) throw Error("Valor numérico inválido para " + std::string(name));
    impl_->setNumber(name, 0, value);
    return *this;
}

Statement& Statement::set(std::string_view name, std::string_view text) {
    impl_->setText(name, text);
    return *this;
}

Statement& Statement::set(std::string_view name, const Date& value) {
    impl_->setMoment(name, value, std::nullopt);
    return *this;
}

Statement& Statement::set(std::string_view name, const Time& value) {
    impl_->setMoment(name, std::nullopt, value);
    return *this;
}

Statement& Statement::set(std::string_view name, const Timestamp& value) {
    impl_->setMoment(name, value.date, value.time);
    return *this;
}

std::size_t Statement::parameterCount() const { return impl_->input.fields.size(); }

// Asked of the engine once after each execute and then cached; queue() sets 1 for a queued row.
std::uint64_t Statement::affectedRows() const {
    if (!affected_) affected_ = guarded([&](auto* st) { return impl_->statement->getAffectedRecords(st); });
    return *affected_;
}

// Queued rows go first, so the statement sees them, unless the statement reads no table. A
// statement with output columns gets its single row into the output buffer, which can be read at
// once. On a lock conflict, the table is taken from the statement's own text.
void Statement::execute(Transaction& transaction) {
    if (impl_->type == isc_info_sql_stmt_select || impl_->type == isc_info_sql_stmt_select_for_upd)
        throw Error("Una consulta SELECT se abre, no se ejecuta: " + sql_);
    if (!impl_->readsNoTable) sendQueued(*impl_->attachment->queued_, nullptr);
    close();
    auto* tra = transaction.handle();
    impl_->writeBlobs(tra);
    bool returnsRow = !impl_->output.fields.empty();
    try {
        guarded([&](auto* st) {
            impl_->statement->execute(st, tra, impl_->input.metadata, impl_->input.buffer.data(),
                                      returnsRow ? impl_->output.metadata : nullptr,
                                      returnsRow ? impl_->output.buffer.data() : nullptr);
        });
    } catch (const LockConflict& e) {
        // Firebird's text does not say which table; the statement that waited does.
        throw LockConflict(writtenTable(sql_), e.firebirdText());
    }
    // Reset so that affectedRows asks the engine about this execution.
    affected_.reset();
    impl_->hasRow = returnsRow;
    impl_->rowTransaction = tra;
}

// As in execute, queued rows are sent first and an earlier cursor is closed; fetch then reads the
// rows one by one.
void Statement::open(Transaction& transaction) {
    if (!impl_->readsNoTable) sendQueued(*impl_->attachment->queued_, nullptr);
    close();
    auto* tra = transaction.handle();
    impl_->writeBlobs(tra);
    impl_->cursor = guarded([&](auto* st) {
        return impl_->statement->openCursor(st, tra, impl_->input.metadata, impl_->input.buffer.data(),
                                            impl_->output.metadata, 0);
    });
    impl_->rowTransaction = tra;
}

// Returns false when there is no cursor. When the rows run out, the cursor is closed and
// forgotten, while rowTransaction stays set.
bool Statement::fetch() {
    if (!impl_->cursor) {
        impl_->hasRow = false;
        return false;
    }
    int result = guarded([&](auto* st) { return impl_->cursor->fetchNext(st, impl_->output.buffer.data()); });
    impl_->hasRow = result == IStatus::RESULT_OK;
    if (!impl_->hasRow) {
        // Keep rowTransaction cleared only when the cursor is closed.
        guarded([&](auto* st) { impl_->cursor->close(st); });
        impl_->cursor = nullptr;
    }
    return impl_->hasRow;
}

// The row state is cleared before closing, so it is gone even when closing throws; a failed close
// releases the cursor.
void Statement::close() {
    impl_->hasRow = false;
    impl_->rowTransaction = nullptr;
    if (!impl_->cursor) return;
    Firebird::IResultSet* cursor = std::exchange(impl_->cursor, nullptr);
    try {
        guarded([&](auto* st) { cursor->close(st); });
    } catch (const Error&) {
        cursor->release();
        throw;
    }
}

// The first row stays in the output buffer and rowTransaction stays set, so its columns and blobs
// can still be read after the cursor is closed.
bool Statement::openFirst(Transaction& transaction) {
    open(transaction);
    if (!fetch()) return false;
    // Keep the first row; the cursor is not needed any more.
    Firebird::IResultSet* cursor = std::exchange(impl_->cursor, nullptr);
    closeQuietly(cursor, [](auto* c, auto* st) { c->close(st); });
    return true;
}

std::size_t Statement::columnCount() const { return impl_->output.fields.size(); }

std::string Statement::columnName(std::size_t index) const {
    if (index >= impl_->output.fields.size()) throw Error("Columna fuera de rango: " + std::to_string(index));
    return impl_->output.fields[index].name;
}

// Returns the first column whose alias matches, ignoring case.
std::size_t Statement::columnIndex(std::string_view name) const {
    const auto& fields = impl_->output.fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (sameName(fields[i].name, name)) return i;
    throw Error("Campo desconocido: " + std::string(name));
}

// Integer types with a negative scale hold exact decimals and are reported as Decimal; any type
// not listed counts as Text.
ColumnKind Statement::columnKind(std::size_t index) const {
    if (index >= impl_->output.fields.size()) throw Error("Columna fuera de rango: " + std::to_string(index));
    const Field& f = impl_->output.fields[index];
    switch (f.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return f.scale < 0 ? ColumnKind::Decimal : ColumnKind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ColumnKind::Float;
    case SQL_TYPE_DATE:
        return ColumnKind::Date;
    case SQL_TYPE_TIME:
        return ColumnKind::Time;
    case SQL_TIMESTAMP:
        return ColumnKind::Timestamp;
    case SQL_BLOB:
        return ColumnKind::Blob;
    case SQL_BOOLEAN:
        return ColumnKind::Boolean;
    default:
        return ColumnKind::Text;
    }
}

bool Statement::isNull(std::size_t index) const { return impl_->output.null(impl_->column(index)); }

// Null reads as 0. Scaled integers round half away from zero: -125 at scale -2 gives q -1 and r
// -25, and 2*25 < 100 keeps -1; -150 gives r -50, and 100 >= 100 makes -2. Text is parsed at scale
// 0, so "2.5" gives 3.
std::int64_t Statement::asInt64(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return 0;
    const unsigned char* data = impl_->output.at(f);
    if (isIntegerType(f.type)) {
        std::int64_t v = readInteger(f, data);
        if (f.scale >= 0) return v * powerOfTen(f.scale);
        std::int64_t p = powerOfTen(-f.scale);
        std::int64_t q = v / p, r = v % p;
        if (2 * std::llabs(r) >= p) q += v < 0 ? -1 : 1;
        return q;
    }
    if (f.type == SQL_DOUBLE || f.type == SQL_FLOAT || f.type == SQL_D_FLOAT)
        return static_cast<std::int64_t>(std::llround(readFloat(f, data)));
    if (f.type == SQL_BOOLEAN) return *data ? 1 : 0;
    std::string text = asString(index);
    auto value = parseScaled(text, 0);
    if (!value) throw Error("\"" + text + "\" no es un valor entero válido");
    return *value;
}

// Checked after asInt64 has rounded, so any value outside int's range throws.
int Statement::asInt(std::size_t index) const {
    std::int64_t v = asInt64(index);
    if (v < INT32_MIN || v > INT32_MAX) throw Error("Valor entero fuera de rango: " + std::to_string(v));
    return static_cast<int>(v);
}

// Null reads as 0.0. Integers are multiplied by 10 to the power of their scale, so 1235 at scale
// -2 gives 12.35; text is parsed with nine decimal places.
double Statement::asDouble(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return 0.0;
    const unsigned char* data = impl_->output.at(f);
    if (isIntegerType(f.type)) return static_cast<double>(readInteger(f, data)) * std::pow(10.0, f.scale);
    if (f.type == SQL_DOUBLE || f.type == SQL_FLOAT || f.type == SQL_D_FLOAT) return readFloat(f, data);
    if (f.type == SQL_BOOLEAN) return *data ? 1.0 : 0.0;
    std::string text = asString(index);
    auto value = parseScaled(text, -9);
    if (!value) throw Error("\"" + text + "\" no es un valor numérico válido");
    return static_cast<double>(*value) / 1e9;
}

// Null reads as an empty string, just as an empty text does. Scaled integers keep their decimal
// places, dates and times use dateText and timeText, booleans read "True" or "False", and blobs
// are read in full.
std::string Statement::asString(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return {};
    const unsigned char* data = impl_->output.at(f);
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return readText(f, data);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return decimalText(readInteger(f, data), f.scale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return doubleText(readFloat(f, data));
    case SQL_TYPE_DATE:
        return dateText(asDate(index));
    case SQL_TYPE_TIME:
        return timeText(asTime(index));
    case SQL_TIMESTAMP: {
        Timestamp t = asTimestamp(index);
        return dateText(t.date) + " " + timeText(t.time);
    }
    case SQL_BOOLEAN:
        return *data ? "True" : "False";
    case SQL_BLOB:
        return impl_->readBlob(f);
    default:
        throw Error("Tipo de columna no soportado: " + std::to_string(f.type));
    }
}

// A TIMESTAMP column yields its date part; null gives a default Date, and any other type throws.
Date Statement::asDate(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return {};
    if (f.type == SQL_TIMESTAMP) return asTimestamp(index).date;
    if (f.type != SQL_TYPE_DATE) throw Error("La columna " + f.name + " no es una fecha.");
    ISC_DATE v;
    std::memcpy(&v, impl_->output.at(f), sizeof v);
    return toDate(v);
}

Time Statement::asTime(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return {};
    if (f.type == SQL_TIMESTAMP) return asTimestamp(index).time;
    if (f.type != SQL_TYPE_TIME) throw Error("La columna " + f.name + " no es una hora.");
    ISC_TIME v;
    std::memcpy(&v, impl_->output.at(f), sizeof v);
    return toTime(v);
}

// A DATE column yields a timestamp with a default Time; null gives a default Timestamp.
Timestamp Statement::asTimestamp(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return {};
    if (f.type == SQL_TYPE_DATE) return {asDate(index), {}};
    if (f.type != SQL_TIMESTAMP) throw Error("La columna " + f.name + " no es una fecha y hora.");
    ISC_TIMESTAMP v;
    std::memcpy(&v, impl_->output.at(f), sizeof v);
    return {toDate(v.timestamp_date), toTime(v.timestamp_time)};
}

namespace {

// The words of a statement (names upper-cased, quoted names as written), without its
// literals and marks.
std::vector<std::string> statementWords(std::string_view sql) {
    // String literals are skipped whole, and quoted identifiers are kept without quotes or
    // upper-casing. Every run of name characters makes one word; punctuation and a marker's colon
    // separate words, so ":A" yields "A".
    std::vector<std::string> words;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '"' || c == '\'') {
            std::size_t close = sql.find(c, i + 1);
            close = close == std::string_view::npos ? sql.size() : close;
            if (c == '"') words.emplace_back(sql.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (isNameChar(c)) {
            std::size_t start = i;
            while (i < sql.size() && isNameChar(sql[i])) ++i;
            words.push_back(upper(sql.substr(start, i - start)));
        } else {
            ++i;
        }
    }
    return words;
}

// The table written by the DML statement starting at word k, or empty.
std::string tableWrittenAt(const std::vector<std::string>& words, std::size_t k) {
    // Example: "UPDATE OR INSERT INTO T" gives T. That form is matched before plain UPDATE, which
    // would otherwise give "OR".
    auto at = [&](std::size_t n) { return k + n < words.size() ? words[k + n] : std::string(); };
    if ((at(0) == "INSERT" || at(0) == "MERGE") && at(1) == "INTO") return at(2);
    if (at(0) == "DELETE" && at(1) == "FROM") return at(2);
    if (at(0) == "UPDATE" && at(1) == "OR" && at(2) == "INSERT" && at(3) == "INTO") return at(4);
    if (at(0) == "UPDATE") return at(1);
    return {};
}

}  // namespace

// For an EXECUTE BLOCK built by blockOf, the first write found after the declarations gives the
// table, which is the write of row R0.
std::string writtenTable(std::string_view sql) {
    const std::vector<std::string> words = statementWords(sql);
    if (words.size() > 1 && words[0] == "EXECUTE" && words[1] == "BLOCK") {
        // Batched writes: the table of the block's first write.
        for (std::size_t k = 2; k < words.size(); ++k)
            if (std::string table = tableWrittenAt(words, k); !table.empty()) return table;
        return {};
    }
    return tableWrittenAt(words, 0);
}

// Queued rows are sent first; the text then runs once, unprepared and without parameters or
// output.
void executeImmediate(Transaction& transaction, std::string_view sql) {
    sendQueued(transaction.attachment().queued(), nullptr);
    std::string text = utf8ToLatin1(sql);
    auto* attachment = transaction.attachment().handle();
    auto* tra = transaction.handle();
    guarded([&](auto* st) {
        attachment->execute(st, tra, static_cast<unsigned>(text.size()), text.c_str(), kDialect, nullptr, nullptr,
                            nullptr, nullptr);
    });
}

// ---------------------------------------------------------------- batches

namespace {

// Whether the statement can go in blocks, and how many rows one block takes.
std::unique_ptr<Batch> describeBatch(Statement::Impl& impl, std::string_view sql) {
    // Only INSERT, UPDATE and DELETE with parameters and no output qualify, and every parameter
    // needs a declaration from sqlType. The rows per block are the smallest of the four limits,
    // after dividing them by a row's estimated message bytes, its parameter count or its block
    // text; fewer than two rows leaves the batch unusable.
    auto batch = std::make_unique<Batch>();
    const bool writes = impl.type == isc_info_sql_stmt_insert || impl.type == isc_info_sql_stmt_update ||
                        impl.type == isc_info_sql_stmt_delete;
    if (!writes || !impl.output.fields.empty() || impl.input.fields.empty()) return batch;
    std::size_t rowMessage = 0;
    guarded([&](auto* st) {
        // Declarations come from the statement's own description, so text parameters keep the
        // column's length rather than the widened one.
        Firebird::IMessageMetadata* described = impl.statement->getInputMetadata(st);
        unsigned count = described->getCount(st);
        for (unsigned i = 0; i < count; ++i) {
            unsigned type = described->getType(st, i), length = described->getLength(st, i);
            batch->declarations.push_back(
                sqlType(type, length, described->getScale(st, i), described->getCharSet(st, i)));
            // Each parameter's estimate is its length plus a 2-byte length and a 2-byte null flag,
            // rounded up to 8: lengths 4 and 32 give 8 and 40.
            rowMessage += (length + 2 + 2 + 7) / 8 * 8;
        }
        described->release();
    });
    for (const std::string& declaration : batch->declarations)
        if (declaration.empty()) return batch;
    batch->sql = std::string(sql);
    // Trailing semicolons and blanks are cut because blockOf ends each row's copy of the statement
    // with its own ';'.
    while (!batch->sql.empty() && (batch->sql.back() == ';' || std::isspace(static_cast<unsigned char>(batch->sql.back()))))
        batch->sql.pop_back();
    const std::size_t parameters = batch->declarations.size();
    // Estimated text per row: the statement and its separators, plus each declaration with room
    // for its name and marker.
    std::size_t rowText = batch->sql.size() + 4;
    for (const std::string& declaration : batch->declarations) rowText += declaration.size() + 20;
    std::size_t rows = std::min({kBlockRowLimit, kBlockMessageLimit / std::max<std::size_t>(rowMessage, 1),
                                 kBlockParameterLimit / parameters, kBlockTextLimit / rowText});
    if (rows < 2) return batch;
    while (batch->largest * 2 <= rows) batch->largest *= 2;
    batch->usable = true;
    return batch;
}

// The values of the bound row, compactly: a statement's text parameters are 32 KB wide.
std::string encodeRow(const Message& input) {
    // Per field: one byte, 0 for null or 1 for a value; then, for texts, a 2-byte length in
    // machine order and the bytes actually used, and for other types their fixed bytes. Example:
    // VARYING "ABC" takes 1 + 2 + 3 = 6 bytes instead of the widened field's full width.
    std::string out;
    for (const Field& f : input.fields) {
        if (input.null(f)) {
            out.push_back('\0');
            continue;
        }
        out.push_back('\1');
        const unsigned char* data = input.at(f);
        if (f.type == SQL_VARYING) {
            std::uint16_t length;
            std::memcpy(&length, data, sizeof length);
            out.append(reinterpret_cast<const char*>(data), 2 + length);
        } else if (f.type == SQL_TEXT) {
            auto length = static_cast<std::uint16_t>(f.length);
            out.append(reinterpret_cast<const char*>(&length), 2);
            out.append(reinterpret_cast<const char*>(data), f.length);
        } else {
            out.append(reinterpret_cast<const char*>(data), f.length);
        }
    }
    return out;
}

// Writes one parameter of an encoded row into a message field; `in` moves past it.
void placeValue(std::string_view& in, const Field& f, Message& message) {
    // Reads back one value written by encodeRow. Texts are fitted to the block's field: blanks
    // past its length are dropped, a CHAR field is padded with blanks, and a text that is still
    // too long throws the engine's truncation words. Other types are copied at the target's
    // length, which blockOf checked against the statement's.
    const bool present = in.front() != '\0';
    in.remove_prefix(1);
    // A null is the flag alone: no bytes follow it in the encoding.
    if (!present) return message.setNull(f, true);
    unsigned char* data = message.at(f);
    if (isTextType(f.type)) {
        std::uint16_t length;
        std::memcpy(&length, in.data(), sizeof length);
        std::string_view bytes = in.substr(2, length);
        in.remove_prefix(2 + length);
        // The statement accepted blanks past the column's width; the engine drops them.
        while (bytes.size() > f.length && bytes.back() == ' ') bytes.remove_suffix(1);
        if (bytes.size() > f.length)
            throw Error("arithmetic exception, numeric overflow, or string truncation\n-string right truncation");
        if (f.type == SQL_VARYING) {
            auto size = static_cast<std::uint16_t>(bytes.size());
            std::memcpy(data, &size, sizeof size);
            std::memcpy(data + 2, bytes.data(), bytes.size());
        } else {
            std::memset(data, ' ', f.length);
            std::memcpy(data, bytes.data(), bytes.size());
        }
    } else {
        std::memcpy(data, in.data(), f.length);
        in.remove_prefix(f.length);
    }
    message.setNull(f, false);
}

// Fields start at firstField, so row r of a block fills positions from r * parameters onward; the
// statement's own message starts at 0.
void placeRow(const QueuedRow& row, Message& message, std::size_t firstField, std::size_t fields) {
    std::string_view in = row.values;
    for (std::size_t i = 0; i < fields; ++i) placeValue(in, message.fields[firstField + i], message);
}

// For the savepoint statements, which take no parameters and return nothing.
void runPlain(Transaction& transaction, const char* sql) {
    auto* attachment = transaction.attachment().handle();
    auto* tra = transaction.handle();
    guarded([&](auto* st) {
        attachment->execute(st, tra, static_cast<unsigned>(std::strlen(sql)), sql, kDialect, nullptr, nullptr,
                            nullptr, nullptr);
    });
}

// The block of `rows` rows, prepared once; nullptr when the engine refuses one that big.
Block* blockOf(Statement::Impl& impl, std::size_t rows) {
    // Example for 2 rows of 2 parameters: "EXECUTE BLOCK (R0_0 INTEGER = ?, R0_1 ... = ?, R1_0 ...
    // = ?, R1_1 ... = ?) AS BEGIN", then the statement once per row with its markers renamed to
    // :R0_0, :R0_1 and :R1_0, :R1_1, then "END". Each size is prepared once, in the batch's
    // transaction.
    Batch& b = *impl.batch;
    for (auto& [size, block] : b.blocks)
        if (size == rows) return block.get();
    std::string text = "EXECUTE BLOCK (";
    const std::size_t parameters = b.declarations.size();
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t i = 0; i < parameters; ++i)
            text += (r || i ? ", R" : "R") + std::to_string(r) + "_" + std::to_string(i) + " " + b.declarations[i] +
                    " = ?";
    text += ") AS BEGIN\n";
    for (std::size_t r = 0; r < rows; ++r) text += parseParameters(b.sql, "R" + std::to_string(r) + "_").text + ";\n";
    text += "END";
    const std::string latin1 = utf8ToLatin1(text);
    auto block = std::make_unique<Block>();
    try {
        block->statement = guarded([&](auto* st) {
            return impl.attachment->handle()->prepare(st, b.transaction->handle(), static_cast<unsigned>(latin1.size()),
                                                      latin1.c_str(), kDialect, 0);
        });
        block->input.describe(guarded([&](auto* st) { return block->statement->getInputMetadata(st); }));
    } catch (const Error&) {
        // A refused one-row block is an error of the statement itself, so it propagates; for
        // larger sizes the caller just gets nullptr.
        if (rows == 1) throw;
        return nullptr;
    }
    // Numbers and dates travel as they are: the block must take them with the statement's layout.
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t i = 0; i < parameters; ++i) {
            const Field& mine = impl.input.fields[i];
            const Field& theirs = block->input.fields[r * parameters + i];
            // placeValue copies non-text values byte for byte, so a block whose field differs in
            // type or length is not used, and it is not cached either.
            if (!isTextType(mine.type) && (mine.type != theirs.type || mine.length != theirs.length)) return nullptr;
        }
    return b.blocks.emplace_back(rows, std::move(block)).second.get();
}

// A block the engine refused: its rows again one by one, under a savepoint, to name the row.
void sendRowByRow(Statement::Impl& impl, std::size_t first, std::size_t count) {
    // The statement's own input buffer is borrowed for each row and restored on every exit, so
    // values the caller has already set for its next row survive. When a row is refused, the
    // savepoint undoes the rows sent here, and RowFailure names that row's worksheet row.
    Batch& b = *impl.batch;
    Transaction& transaction = *b.transaction;
    const std::vector<unsigned char> bound = impl.input.buffer;  // the caller's next row, maybe
    runPlain(transaction, "SAVEPOINT VELMORA_LOTE");
    for (std::size_t r = first; r < first + count; ++r) {
        try {
            placeRow(b.rows[r], impl.input, 0, impl.input.fields.size());
            guarded([&](auto* st) {
                impl.statement->execute(st, transaction.handle(), impl.input.metadata, impl.input.buffer.data(),
                                        nullptr, nullptr);
            });
        } catch (const LockConflict& e) {
            impl.input.buffer = bound;
            throw LockConflict(writtenTable(b.sql), e.firebirdText());
        } catch (const Error& e) {
            impl.input.buffer = bound;
            try {
                runPlain(transaction, "ROLLBACK TO SAVEPOINT VELMORA_LOTE");
            } catch (const Error&) {
                // The refusal is what the person needs to see; the run ends rolled back.
            }
            throw RowFailure(e.what(), b.rows[r].row);
        }
    }
    impl.input.buffer = bound;
    runPlain(transaction, "RELEASE SAVEPOINT VELMORA_LOTE ONLY");
}

// Rows go in the largest power-of-two block that fits what is left: 100 rows with largest 64 go as
// 64, 32 and 4. When the engine refuses a block size, largest is halved for the rest of the run
// and the same rows are tried again in smaller blocks; at size 1, sendRowByRow sends the row
// alone.
void sendBatch(Statement::Impl& impl) {
    Batch& b = *impl.batch;
    const std::size_t parameters = b.declarations.size();
    std::size_t at = 0;
    while (at < b.rows.size()) {
        std::size_t size = b.largest;
        while (size > b.rows.size() - at) size /= 2;
        Block* block = blockOf(impl, size);
        if (!block) {
            b.largest = std::max<std::size_t>(1, size / 2);
            if (size == 1) {
                sendRowByRow(impl, at, 1);
                ++at;
            }
            continue;
        }
        for (std::size_t r = 0; r < size; ++r) placeRow(b.rows[at + r], block->input, r * parameters, parameters);
        try {
            guarded([&](auto* st) {
                block->statement->execute(st, b.transaction->handle(), block->input.metadata,
                                          block->input.buffer.data(), nullptr, nullptr);
            });
        } catch (const LockConflict& e) {
            // Another user's lock is no row's fault: going row by row would only wait again.
            throw LockConflict(writtenTable(b.sql), e.firebirdText());
        } catch (const Error&) {
            // Any other refusal sends the same rows again one at a time, so the failing row gets
            // named or, if all of them pass, the loop goes on.
            sendRowByRow(impl, at, size);
        }
        at += size;
    }
    // Rows are cleared only after every block has gone; when a send throws, sendQueued does the
    // clearing.
    b.rows.clear();
}

// Statements are sent in the order of their first queued row. Any failure drops the waiting rows
// of every statement, not only those of the failing one, and empties the list before rethrowing,
// so nothing half-sent is sent again.
void sendQueued(Attachment::Queued& queued, Transaction* only) {
    if (queued.sending) return;
    // Only a commit, which names a transaction, raises rows lost by a destroyed statement, and it
    // does so before anything else is sent.
    if (only && !queued.lostRows.empty()) throw Error(std::exchange(queued.lostRows, {}));
    if (queued.statements.empty()) return;
    queued.sending = true;
    try {
        for (Statement::Impl* impl : queued.statements) sendBatch(*impl);
    } catch (...) {
        for (Statement::Impl* impl : queued.statements) impl->batch->rows.clear();
        queued.statements.clear();
        queued.sending = false;
        throw;
    }
    queued.statements.clear();
    queued.sending = false;
}

// Used by disconnect: the rows of every transaction are forgotten unsent.
void dropAllQueued(Attachment::Queued& queued) {
    for (Statement::Impl* impl : queued.statements) impl->batch->rows.clear();
    queued.statements.clear();
}

// Only statements whose rows belong to this transaction lose them and leave the list; the others
// keep waiting.
void dropQueued(Attachment::Queued& queued, Transaction& transaction) {
    auto& list = queued.statements;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](Statement::Impl* impl) {
                                  if (impl->batch->transaction != &transaction) return false;
                                  impl->batch->rows.clear();
                                  return true;
                              }),
               list.end());
}

}  // namespace

void setCurrentRow(int row) { currentRow = row; }

// Read on every call; only an exact "0" turns batching off, so "00" or "no" leave it on.
bool batchingEnabled() {
    const char* setting = std::getenv("VELMORA_LOTE");
    return !(setting && std::string_view(setting) == "0");
}

// When batching is off or the statement cannot be batched, the row is executed at once. Otherwise
// the bound row is encoded and waits, and affectedRows reports 1 for it. Rows of another
// transaction are sent first, so the queue holds one transaction's rows at a time, and filling a
// block sends the whole queue.
void Statement::queue(Transaction& transaction) {
    Impl& impl = *impl_;
    if (!batchingEnabled()) return execute(transaction);
    if (!impl.batch) impl.batch = describeBatch(impl, sql_);
    if (!impl.batch->usable) return execute(transaction);
    Attachment::Queued& queued = *impl.attachment->queued_;
    // One transaction's rows at a time, in the order they were queued.
    for (Impl* other : queued.statements)
        if (other->batch->transaction != &transaction) {
            sendQueued(queued, nullptr);
            break;
        }
    // Ends any open cursor and current row, as execute would.
    close();
    transaction.handle();  // an inactive transaction fails here, as execute() would
    Batch& b = *impl.batch;
    b.transaction = &transaction;
    // A statement joins the list with its first waiting row, which fixes its place in the sending
    // order.
    if (b.rows.empty()) queued.statements.push_back(&impl);
    b.rows.push_back({encodeRow(impl.input), currentRow});
    affected_ = 1;
    if (b.rows.size() >= b.largest) sendQueued(queued, nullptr);
}

namespace {
// The name is spliced into the text, so only name characters are accepted. Example: "FOLIOS" with
// 16 gives "SELECT GEN_ID(FOLIOS, 16) FROM RDB$DATABASE".
std::string generatorQuery(std::string_view generator, int count) {
    bool plainName = !generator.empty() && std::all_of(generator.begin(), generator.end(), isNameChar);
    if (!plainName) throw Error("Nombre de generador inválido: " + std::string(generator));
    return "SELECT GEN_ID(" + std::string(generator) + ", " + std::to_string(count) + ") FROM RDB$DATABASE";
}

// Block sizes grow 16, 128, 1024 and then stay at 1024.
constexpr int kFirstBlock = 16;
constexpr int kLargestBlock = 1024;
}  // namespace

// readsNoTable is set so that drawing a value leaves the queued rows waiting.
Generator::Generator(Attachment& attachment, std::string_view name)
    : attachment_(&attachment), name_(name), query_(std::make_unique<Statement>(attachment, generatorQuery(name, 1))) {
    query_->impl_->readsNoTable = true;
}

Generator::~Generator() = default;

// Resets the reserved range, so the next call to next() draws afresh; values still unused in a
// reserved block are skipped for good.
void Generator::reserveInBlocks(bool on) {
    inBlocks_ = on;
    blockSize_ = 0;
    nextValue_ = 0;
    lastValue_ = -1;
}

// Example in blocks: the first call draws 16, so a generator standing at 100 returns 116 as the
// last value, and next() hands out 101 to 116 locally; the next draw reserves 128.
std::int64_t Generator::next(Transaction& transaction) {
    if (!inBlocks_) return draw(transaction, 1);
    if (nextValue_ > lastValue_) {
        blockSize_ = blockSize_ == 0 ? kFirstBlock : std::min(blockSize_ * 8, kLargestBlock);
        lastValue_ = draw(transaction, blockSize_);
        nextValue_ = lastValue_ - blockSize_ + 1;
    }
    return nextValue_++;
}

// The last of `count` fresh values.
std::int64_t Generator::draw(Transaction& transaction, int count) {
    // One prepared query per count is kept and reused; GEN_ID returns the generator's value after
    // adding count, which is the last of the values reserved.
    Statement* query = query_.get();
    if (count != 1) {
        auto known = std::find_if(blockQueries_.begin(), blockQueries_.end(),
                                  [&](const auto& entry) { return entry.first == count; });
        if (known == blockQueries_.end())
            known = blockQueries_.insert(blockQueries_.end(),
                                         {count, std::make_unique<Statement>(*attachment_, generatorQuery(name_, count))});
        known->second->impl_->readsNoTable = true;
        query = known->second.get();
    }
    // openFirst keeps the single row, and close then clears it so the statement holds no row
    // between draws.
    query->openFirst(transaction);
    std::int64_t value = query->asInt64(std::size_t{0});
    query->close();
    return value;
}

}  // namespace velmora::db
