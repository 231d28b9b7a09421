#include "data/fb_internal.h"

#include "data/latin1.h"

#include <charconv>
#include <cstdlib>
#include <utility>

namespace velmora::db {

LockConflict::LockConflict(const std::string& table, const std::string& firebirdText)
    : Error((table.empty() ? std::string("Otro usuario tiene bloqueado un registro; intente de nuevo cuando termine.")
                           : "Otro usuario tiene bloqueado un registro de " + table +
                                 "; intente de nuevo cuando termine.") +
            "\r" + firebirdText),
      table_(table), firebirdText_(firebirdText) {}

int lockWaitSeconds() {
    const char* value = std::getenv("VELMORA_ESPERA_BLOQUEO");
    if (!value || !*value) return kDefaultLockWaitSeconds;
    std::string_view text(value);
    int seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec == std::errc::result_out_of_range && !text.empty() && text.front() != '-') return 32767;
    if (ec != std::errc{} || end != text.data() + text.size() || seconds < 0) return kDefaultLockWaitSeconds;
    return std::min(seconds, 32767);  // the longest wait a transaction takes
}

namespace {

// Read committed, newest versions, and a bounded wait on a row or table another
// transaction holds (none when the wait is 0). Two transactions of this program on one
// attachment never write the same rows, so a wait is always on another program's work;
// the bound keeps a mistake there from hanging the run.
std::vector<unsigned char> transactionParameters(const std::vector<std::string>& reservedTables, int waitSeconds) {
    std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version};
    if (waitSeconds == 0) {
        tpb.push_back(isc_tpb_nowait);
    } else {
        tpb.insert(tpb.end(), {isc_tpb_wait, isc_tpb_lock_timeout, 4});
        for (int shift = 0; shift < 32; shift += 8) tpb.push_back(static_cast<unsigned char>(waitSeconds >> shift));
    }
    for (const std::string& table : reservedTables) {
        const std::string name = utf8ToLatin1(upper(table));
        if (name.empty() || name.size() > 252) throw Error("Nombre de tabla inválido: " + table);
        tpb.push_back(isc_tpb_lock_write);
        tpb.push_back(static_cast<unsigned char>(name.size()));
        tpb.insert(tpb.end(), name.begin(), name.end());
        tpb.push_back(isc_tpb_protected);
    }
    return tpb;
}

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

// Kept from the first prepare until a transaction of the attachment ends (a run's commit,
// say), so a connection left open between runs holds no transaction of ours.
Firebird::ITransaction* preparingTransaction(Attachment& attachment) {
    Firebird::ITransaction*& preparing = attachment.queued().preparing;
    if (!preparing) {
        // Read-only and read committed: it holds back no garbage collection while it lasts.
        static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                            isc_tpb_rec_version, isc_tpb_nowait};
        preparing = guarded([&](auto* st) {
            return attachment.handle()->startTransaction(st, static_cast<unsigned>(sizeof tpb), tpb);
        });
    }
    return preparing;
}

void endPreparingTransaction(Attachment& attachment) {
    closeQuietly(attachment.queued().preparing, [](auto* t, auto* st) { t->commit(st); });
}

Transaction::~Transaction() {
    if (handle_) dropQueued(*attachment_->queued_, *this);
    closeQuietly(handle_, [](auto* t, auto* st) { t->rollback(st); });
}

Firebird::ITransaction* Transaction::handle() const {
    if (!handle_) throw Error("La transacción no está activa.");
    return handle_;
}

void Transaction::start() { start({}); }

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

void Transaction::commit() {
    if (!handle_) return;
    sendQueued(*attachment_->queued_, this);
    guarded([&](auto* st) { handle_->commit(st); });
    handle_ = nullptr;
    endPreparingTransaction(*attachment_);
}

void Transaction::rollback() {
    if (!handle_) return;
    dropQueued(*attachment_->queued_, *this);
    endPreparingTransaction(*attachment_);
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

void Transaction::restart(const std::vector<std::string>& reservedTables) {
    commit();
    start(reservedTables);
}

}  // namespace velmora::db
