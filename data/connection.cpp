/*
 * Opens, creates and closes Firebird attachments and turns Firebird's failures into readable text.
 * The client library's master and dispatcher interfaces are fetched on first use and kept.
 * statusText and isLockConflict read the status of a failed call, and the connection values become
 * both a parameter list and the name the client library opens. An Attachment owns its handle and
 * its queue of waiting rows: connect and create go through adopt, which disconnects first, and
 * disconnect drops the queue before detaching, so rows do not outlive the connection they were
 * queued on.
 */
#include "data/fb_internal.h"

#include "data/latin1.h"
#include "data/platform.h"

#include <utility>

namespace velmora::db {

// Matched on the failure's text alone, so any exception whose what() holds either engine phrase
// counts, whatever its type.
bool openInAnotherProgram(const std::exception& failure) {
    const std::string_view text = failure.what();
    return text.find("Database already opened with engine instance") != std::string_view::npos ||
           text.find("I/O error during \"lock\" operation") != std::string_view::npos;
}

namespace detail {

// Fetched once, on the first call, through a function-local static; every later call returns the
// same interface.
Firebird::IMaster* master() {
    static Firebird::IMaster* m = platform::firebirdMaster();
    return m;
}

// The dispatcher routes attach and create calls; it is cached like master().
Firebird::IProvider* provider() {
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

// Asked of the master on each call rather than cached.
Firebird::IUtil* util() { return master()->getUtilInterface(); }

namespace {

// Valid at once when utf8ToLatin1 accepts the text; when it refuses, the text may still be UTF-8
// holding characters it cannot map, so the byte structure is checked by hand.
bool isValidUtf8(std::string_view text) {
    try {
        utf8ToLatin1(text);
        return true;
    } catch (const Error&) {
        // Characters beyond ISO8859_1 still make valid UTF-8.
        for (std::size_t i = 0; i < text.size();) {
            auto c = static_cast<unsigned char>(text[i]);
            // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is
            // 3, 11110xxx is 4, and any other lead is invalid. For example 0xC3 >> 5 is 6, so that
            // byte starts a two-byte sequence.
            int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            // A sequence cut off by the end of the text also makes the text invalid.
            if (n == 0 || i + n > text.size()) return false;
            // Each following byte must be a continuation byte of the form 10xxxxxx.
            for (int k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
            i += n;
        }
        return true;
    }
}

}  // namespace

// Firebird's own text for a failed call. Values quoted in it arrive in the
// connection's character set, so a text that is not UTF-8 is read as ISO8859_1.
std::string statusText(IStatus* status) {
    char buffer[8192];
    unsigned length = util()->formatStatus(buffer, sizeof buffer, status);
    // The returned length is clamped so it never reads past the buffer, and the trim below drops
    // trailing newlines and NULs so the text ends on its last word.
    std::string text(buffer, std::min<std::size_t>(length, sizeof buffer));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
    // Example: a quoted value holding a byte above 0x7F followed by plain ASCII is not UTF-8, so
    // the whole text is converted from ISO8859_1.
    return isValidUtf8(text) ? text : latin1ToUtf8(text);
}

// Whether a failed call met a row or a table that another transaction holds: an update
// conflict, a lock conflict or a lock wait that ran out.
bool isLockConflict(IStatus* status) {
    // Walks the status vector as pairs of kind and value until isc_arg_end, comparing only gds
    // codes; a string argument (isc_arg_cstring) carries a length and a pointer, so it takes three
    // slots instead of two.
    const ISC_STATUS* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const ISC_STATUS kind = v[0];
        if (kind == isc_arg_gds && (v[1] == isc_update_conflict || v[1] == isc_lock_conflict ||
                                    v[1] == isc_lock_timeout || v[1] == isc_deadlock))
            return true;
        v += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

}  // namespace detail

// ---------------------------------------------------------------- connection values

std::vector<std::string> connectionParameters(const ConnectionSettings& s) {
    // The order is fixed: database, user and password come first, then role, character set and
    // dialect, then protocol and server for server access, and DriverID last.
    std::vector<std::string> list{"Database=" + s.database, "user_name=" + s.user, "password=" + s.password};
    // The role is named for every user except SYSDBA, compared without regard to case.
    if (upper(s.user) != "SYSDBA") list.push_back("RoleName=USUARIO_MICROSIP");
    list.push_back("CharacterSet= ISO8859_1");
    list.push_back("SQLDialect= 3");
    // Only accessKind "0" adds a protocol and a server; an unknown protocol code adds the server
    // alone.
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
    // Local access opens the path as given. Example: server "oficina" and database
    // "/datos/EMPRESA.FDB" give "oficina:/datos/EMPRESA.FDB" over TCP/IP and
    // "\\oficina\/datos/EMPRESA.FDB" over NetBEUI; SPX is refused before anything is opened.
    if (s.accessKind != "0") return s.database;
    if (s.protocol == "2")
        throw Error("El protocolo SPX no está disponible en este sistema; use TCP/IP en la conexión.");
    if (s.protocol == "1") return "\\\\" + s.server + "\\" + s.database;
    return s.server + ":" + s.database;
}

// ---------------------------------------------------------------- attachment

Attachment::Attachment() : queued_(std::make_unique<Queued>()) {}

// A live handle first ends the preparing transaction, then is detached without throwing; rows
// still queued are not sent.
Attachment::~Attachment() {
    if (handle_) endPreparingTransaction(*this);
    closeQuietly(handle_, [](auto* a, auto* st) { a->detach(st); });
}

// The moved-from attachment gets an empty queue of its own, so it stays usable and the two never
// share waiting rows.
Attachment::Attachment(Attachment&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), queued_(std::exchange(other.queued_, std::make_unique<Queued>())) {}

// The old handle is ended and detached quietly; the queues are swapped, so the moved-from object
// ends with this object's former queue.
Attachment& Attachment::operator=(Attachment&& other) noexcept {
    if (this != &other) {
        if (handle_) endPreparingTransaction(*this);
        closeQuietly(handle_, [](auto* a, auto* st) { a->detach(st); });
        handle_ = std::exchange(other.handle_, nullptr);
        std::swap(queued_, other.queued_);
    }
    return *this;
}

void Attachment::flushQueued() { sendQueued(*queued_, nullptr); }

// Every use of the connection passes through here, so an unconnected attachment throws instead of
// handing null to the client library.
Firebird::IAttachment* Attachment::handle() const {
    if (!handle_) throw Error("No hay conexión con la base de datos.");
    return handle_;
}

// Disconnecting first means that connecting an attachment that is already connected drops its
// queued rows and detaches it before the new handle is kept.
void Attachment::adopt(Firebird::IAttachment* handle) {
    disconnect();
    handle_ = handle;
}

namespace {

// Parameter block of an attachment; released on every path.
class ParameterBlock {
public:
    // The builder is created through guarded, so a failure becomes Error before any member is set.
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

// The name is built first, so SPX is refused before any client call. User and password are
// converted to ISO8859_1, the connection's character set, before they go in the block.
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

// If detach throws, handle_ stays set, although the queue has already been dropped and the
// preparing transaction ended.
void Attachment::disconnect() {
    if (!handle_) return;
    // Rows still waiting go with the connection, as their transaction does.
    dropAllQueued(*queued_);
    endPreparingTransaction(*this);
    guarded([&](auto* st) { handle_->detach(st); });
    handle_ = nullptr;
}

}  // namespace velmora::db
