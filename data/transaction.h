// Transactions on an attachment: read committed, a bounded wait on what another program
// holds, optional tables reserved for writing, and the text a lock conflict shows.
//
//     db::Transaction tr(company);
//     tr.start({"ARTICULOS"});   // nobody else writes ARTICULOS until it ends
//     ...                        // statements executed or queued on `tr`
//     tr.commit();               // sends queued rows first; rollback() drops them
#pragma once

#include "data/connection.h"

namespace velmora::db {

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

}  // namespace velmora::db
