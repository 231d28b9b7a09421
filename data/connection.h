// Connections to a Firebird database: the attachment, its parameters in the ERP's order,
// and the layer's error type.
//
//     db::ConnectionSettings settings{"/datos/EMPRESA.FDB", "SYSDBA", password, "0", "oficina", "0"};
//     db::Attachment company;
//     company.connect(settings);              // "oficina:/datos/EMPRESA.FDB" over TCP/IP
//     ...                                     // transactions and statements on `company`
//     company.disconnect();                   // rows still queued are dropped with it
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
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

// Local (embedded) access opens a database for one program at a time; the lock error
// another program gets says nothing a user can act on, so it gets this text instead.
bool openInAnotherProgram(const std::exception& failure);
inline constexpr const char* kOpenInAnotherProgram =
    "La base de datos está abierta en otro programa: con acceso local solo un programa a la vez puede "
    "abrirla. Cierre el otro programa (u otra ventana de Velmora) e intente de nuevo.";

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

}  // namespace velmora::db
