#include "data/fb_internal.h"

#include "data/latin1.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

namespace velmora::db {

namespace {

thread_local int rowNow = 0;
std::atomic<std::uint64_t> queueRanks{0};
thread_local std::function<std::size_t()> queueMarks;

// Firebird 3 takes a message of up to 64 KB (the estimate below counts every field at its
// widest alignment, so 60 KB of it stays under); through the object API a statement's text
// may be far longer than the old API's 64 KB; a block has at most 256 table contexts, one
// per insert and two per update or delete. A block size the engine still refuses to prepare
// is halved for the rest of the run.
constexpr std::size_t kBlockMessageLimit = 60 * 1024;
constexpr std::size_t kBlockTextLimit = 512 * 1024;
constexpr std::size_t kBlockParameterLimit = 20000;
constexpr std::size_t kBlockContextLimit = 256;

// A text parameter travels as wide as the longest value the run has sent in it, rounded up,
// rather than as wide as its column: a message's declared size bounds a block, and most
// columns hold far shorter texts than they could. Widths only grow, so blocks are prepared
// again a few times a run at most.
constexpr unsigned kFirstTextWidth = 8;

std::string sqlType(const Batch::Parameter& p) {
    auto numeric = [&](const char* whole, int digits) {
        return p.scale == 0 ? std::string(whole)
                            : "NUMERIC(" + std::to_string(digits) + ", " + std::to_string(-p.scale) + ")";
    };
    switch (p.type) {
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
        const char* name = p.charset == kCharsetLatin1 ? "ISO8859_1" : p.charset == kCharsetOctets ? "OCTETS"
                           : p.charset == 0            ? "NONE"
                                                       : nullptr;
        if (!name || p.length == 0) return {};
        return "VARCHAR(" + std::to_string(p.width) + ") CHARACTER SET " + name;
    }
    default: return {};  // blobs, untyped parameters: row by row
    }
}

// How many rows a block takes with the parameters' present widths.
void sizeBlocks(Batch& b) {
    std::size_t rowMessage = 0, rowText = b.sql.size() + 4;
    for (const Batch::Parameter& p : b.parameters) {
        const unsigned length = isTextType(p.type) ? p.width : p.length;
        rowMessage += (length + 2 + 2 + 7) / 8 * 8;
        rowText += sqlType(p).size() + 20;
    }
    rowMessage += 8;  // the row's flag
    rowText += 60;
    std::size_t rows = std::min({kBlockContextLimit / b.contexts, kBlockMessageLimit / std::max<std::size_t>(rowMessage, 1),
                                 kBlockParameterLimit / (b.parameters.size() + 1), kBlockTextLimit / rowText});
    if (b.ceiling) rows = std::min(rows, b.ceiling / 2);
    b.largest = std::max<std::size_t>(rows, 1);
}

// Whether the statement can go in blocks, and how many rows one block takes.
std::unique_ptr<Batch> describeBatch(Statement::Impl& impl, std::string_view sql) {
    auto batch = std::make_unique<Batch>();
    const bool writes = impl.type == isc_info_sql_stmt_insert || impl.type == isc_info_sql_stmt_update ||
                        impl.type == isc_info_sql_stmt_delete;
    if (!writes || !impl.output.fields.empty() || impl.input.fields.empty()) return batch;
    batch->contexts = impl.type == isc_info_sql_stmt_insert ? 1 : 2;
    guarded([&](auto* st) {
        Firebird::IMessageMetadata* described = impl.statement->getInputMetadata(st);
        unsigned count = described->getCount(st);
        for (unsigned i = 0; i < count; ++i) {
            Batch::Parameter p;
            p.type = described->getType(st, i);
            p.length = described->getLength(st, i);
            p.scale = described->getScale(st, i);
            p.charset = described->getCharSet(st, i);
            p.width = std::min(p.length, kFirstTextWidth);
            batch->parameters.push_back(p);
        }
        described->release();
    });
    for (const Batch::Parameter& p : batch->parameters)
        if (sqlType(p).empty()) return batch;
    batch->sql = std::string(sql);
    while (!batch->sql.empty() && (batch->sql.back() == ';' || std::isspace(static_cast<unsigned char>(batch->sql.back()))))
        batch->sql.pop_back();
    batch->table = writtenTable(batch->sql);
    sizeBlocks(*batch);
    batch->usable = batch->largest >= 2;
    return batch;
}

// Widens the texts the queued rows need wider; the blocks prepared for the old widths go.
void fitWidths(Batch& b) {
    bool grown = false;
    for (Batch::Parameter& p : b.parameters) {
        if (!isTextType(p.type) || p.longest <= p.width) continue;
        while (p.width < p.longest) p.width *= 2;
        p.width = std::min(p.width, p.length);
        grown = true;
    }
    if (!grown) return;
    b.blocks.clear();
    sizeBlocks(b);
}

// The values of the bound row, compactly: a statement's text parameters are 32 KB wide.
// Notes the longest text of each parameter on the way.
std::string encodeRow(const Message& input, Batch& b) {
    std::string out;
    for (std::size_t i = 0; i < input.fields.size(); ++i) {
        const Field& f = input.fields[i];
        if (input.null(f)) {
            out.push_back('\0');
            continue;
        }
        out.push_back('\1');
        const unsigned char* data = input.at(f);
        if (!isTextType(f.type)) {
            out.append(reinterpret_cast<const char*>(data), f.length);
            continue;
        }
        std::uint16_t length = static_cast<std::uint16_t>(f.length);
        if (f.type == SQL_VARYING) {
            std::memcpy(&length, data, sizeof length);
            data += sizeof length;
        }
        out.append(reinterpret_cast<const char*>(&length), sizeof length);
        out.append(reinterpret_cast<const char*>(data), length);
        Batch::Parameter& p = b.parameters[i];
        p.longest = std::max(p.longest, std::min<unsigned>(length, p.length));
    }
    return out;
}

// Writes one parameter of an encoded row into a message field; `in` moves past it.
void placeValue(std::string_view& in, const Field& f, Message& message) {
    const bool present = in.front() != '\0';
    in.remove_prefix(1);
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

void placeRow(const QueuedRow& row, Message& message, std::size_t firstField, std::size_t fields) {
    std::string_view in = row.values;
    for (std::size_t i = 0; i < fields; ++i) placeValue(in, message.fields[firstField + i], message);
}

void runPlain(Transaction& transaction, const char* sql) {
    auto* attachment = transaction.attachment().handle();
    auto* tra = transaction.handle();
    guarded([&](auto* st) {
        attachment->execute(st, tra, static_cast<unsigned>(std::strlen(sql)), sql, kDialect, nullptr, nullptr,
                            nullptr, nullptr);
    });
}

// The block of `rows` rows, prepared once; nullptr when the engine refuses one that big.
// Each row has a flag after its parameters: a row whose flag is null is skipped, so a block
// also carries fewer rows than it holds and a run prepares few sizes.
Block* blockOf(Statement::Impl& impl, std::size_t rows) {
    Batch& b = *impl.batch;
    for (auto& [size, block] : b.blocks)
        if (size == rows) return block.get();
    std::string text = "EXECUTE BLOCK (";
    const std::size_t parameters = b.parameters.size();
    std::vector<std::string> declarations;
    for (const Batch::Parameter& p : b.parameters) declarations.push_back(sqlType(p));
    for (std::size_t r = 0; r < rows; ++r) {
        const std::string row = "R" + std::to_string(r) + "_";
        for (std::size_t i = 0; i < parameters; ++i)
            text += (r || i ? ", " : "") + row + std::to_string(i) + " " + declarations[i] + " = ?";
        text += ", " + row + "SEND SMALLINT = ?";
    }
    text += ") AS BEGIN\n";
    for (std::size_t r = 0; r < rows; ++r) {
        const std::string row = "R" + std::to_string(r) + "_";
        text += "IF (:" + row + "SEND IS NOT NULL) THEN " + parseParameters(b.sql, row).text + ";\n";
    }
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
        if (rows == 1) throw;
        return nullptr;
    }
    // Numbers and dates travel as they are: the block must take them with the statement's layout.
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t i = 0; i < parameters; ++i) {
            const Field& mine = impl.input.fields[i];
            const Field& theirs = block->input.fields[r * (parameters + 1) + i];
            if (!isTextType(mine.type) && (mine.type != theirs.type || mine.length != theirs.length)) return nullptr;
        }
    return b.blocks.emplace_back(rows, std::move(block)).second.get();
}

// Fills a block with `count` rows from `first` and leaves its other rows out.
void placeRows(const Batch& b, std::size_t first, std::size_t count, std::size_t rows, Message& message) {
    const std::size_t parameters = b.parameters.size();
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t at = r * (parameters + 1);
        const Field& send = message.fields[at + parameters];
        if (r < count) {
            placeRow(b.rows[first + r], message, at, parameters);
            writeInteger(send, message.at(send), 1);
            message.setNull(send, false);
        } else {
            for (std::size_t i = 0; i <= parameters; ++i) message.setNull(message.fields[at + i], true);
        }
    }
}

// The block for `count` rows: the smallest already prepared that holds them, or else the
// smallest power of two that does, up to a full block.
std::size_t blockSize(const Batch& b, std::size_t count) {
    std::size_t best = 0;
    for (const auto& [size, block] : b.blocks)
        if (size >= count && size <= b.largest && (!best || size < best)) best = size;
    if (best) return best;
    std::size_t size = 1;
    while (size < count) size *= 2;
    return std::min(size, b.largest);
}

// A block the engine refused: its rows again one by one, under a savepoint, to name the row.
void sendRowByRow(Statement::Impl& impl, std::size_t first, std::size_t count) {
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
            throw RowFailure(e.what(), b.rows[r].row, b.rows[r].mark);
        }
    }
    impl.input.buffer = bound;
    runPlain(transaction, "RELEASE SAVEPOINT VELMORA_LOTE ONLY");
}

void sendBatch(Statement::Impl& impl) {
    Batch& b = *impl.batch;
    fitWidths(b);
    std::size_t at = 0;
    while (at < b.rows.size()) {
        const std::size_t size = blockSize(b, b.rows.size() - at);
        Block* block = blockOf(impl, size);
        if (!block) {
            b.ceiling = size;
            b.largest = std::max<std::size_t>(1, size / 2);
            if (size == 1) {
                sendRowByRow(impl, at, 1);
                ++at;
            }
            continue;
        }
        const std::size_t count = std::min(size, b.rows.size() - at);
        placeRows(b, at, count, size, block->input);
        try {
            guarded([&](auto* st) {
                block->statement->execute(st, b.transaction->handle(), block->input.metadata,
                                          block->input.buffer.data(), nullptr, nullptr);
            });
        } catch (const LockConflict& e) {
            // Another user's lock is no row's fault: going row by row would only wait again.
            throw LockConflict(writtenTable(b.sql), e.firebirdText());
        } catch (const Error&) {
            sendRowByRow(impl, at, count);
        }
        at += count;
    }
    b.rows.clear();
}

}  // namespace

void sendQueued(Attachment::Queued& queued, Transaction* only) {
    if (queued.sending) return;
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

bool sendQueuedBefore(Statement::Impl& impl) {
    Attachment::Queued& queued = impl.attachment->queued();
    if (queued.statements.empty()) return false;
    if (impl.readsNoTable) return true;
    const auto& only = impl.onlyTables;
    const bool related = only.empty() || std::any_of(queued.statements.begin(), queued.statements.end(),
                                                     [&](const Statement::Impl* other) {
                                                         return std::find(only.begin(), only.end(),
                                                                          other->batch->table) != only.end();
                                                     });
    if (!related) return true;
    sendQueued(queued, nullptr);
    return false;
}

void dropAllQueued(Attachment::Queued& queued) {
    for (Statement::Impl* impl : queued.statements) impl->batch->rows.clear();
    queued.statements.clear();
}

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

void setCurrentRow(int row) { rowNow = row; }

int currentRow() { return rowNow; }

void setQueueMarks(std::function<std::size_t()> source) { queueMarks = std::move(source); }

bool batchingEnabled() {
    const char* setting = std::getenv("VELMORA_LOTE");
    return !(setting && std::string_view(setting) == "0");
}

void Statement::takeQueuePlace() {
    Impl& impl = *impl_;
    if (!batchingEnabled()) return;
    if (!impl.batch) impl.batch = describeBatch(impl, sql_);
    if (impl.batch->usable && impl.batch->rank == 0) impl.batch->rank = ++queueRanks;
}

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
    close();
    transaction.handle();  // an inactive transaction fails here, as execute() would
    Batch& b = *impl.batch;
    b.transaction = &transaction;
    if (b.rank == 0) b.rank = ++queueRanks;
    if (b.rows.empty())
        queued.statements.insert(std::upper_bound(queued.statements.begin(), queued.statements.end(), b.rank,
                                                  [](std::uint64_t rank, const Impl* other) {
                                                      return rank < other->batch->rank;
                                                  }),
                                 &impl);
    b.rows.push_back({encodeRow(impl.input, b), rowNow, queueMarks ? queueMarks() : RowFailure::kNoMark});
    affected_ = 1;
    if (b.rows.size() >= b.largest) sendQueued(queued, nullptr);
}

}  // namespace velmora::db
