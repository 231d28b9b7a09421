/*
 * Wraps a prepared Firebird statement with named parameters. The constructor rewrites :NAME
 * markers into positional ones and prepares the Latin-1 text. It describes the input with text
 * widened to long Latin-1 VARCHARs, so the engine converts and checks the values, and every input
 * starts null. The set overloads write into each position that shares a name and hold blob text
 * aside until execute or open creates the blobs in the running transaction. fetch and the as
 * accessors convert the output buffer while hasRow is set, and close clears it.
 */
#include "data/fb_internal.h"

#include "data/latin1.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace velmora::db {

namespace detail {

namespace {

// Where the body of an EXECUTE BLOCK starts: past its parameter list, the only place a
// client's value can enter it. In the body :NAME is the block's own variable. Statements
// of any other kind have no body (npos).
std::size_t blockBody(std::string_view sql) {
    // i points at the first non-blank character; word moves it past each matched keyword.
    std::size_t i = sql.find_first_not_of(" \t\r\n");
    // A keyword matches only when no name character follows it, so "EXECUTEX" is no match; i then
    // moves to the next non-blank.
    auto word = [&](std::string_view expected) {
        if (i == std::string_view::npos || !sameName(sql.substr(i, expected.size()), expected)) return false;
        if (i + expected.size() < sql.size() && isNameChar(sql[i + expected.size()])) return false;
        i = sql.find_first_not_of(" \t\r\n", i + expected.size());
        return true;
    };
    if (!word("EXECUTE") || !word("BLOCK")) return std::string_view::npos;
    // Without a "(" there is no parameter list, so the body starts right after BLOCK and no marker
    // in it is replaced.
    if (i == std::string_view::npos || sql[i] != '(') return i;
    // Counts nesting so "(a INT = :x, b VARCHAR(10) = :y)" ends at its matching ")"; unbalanced
    // parentheses give sql.size(), so every marker stays a parameter.
    for (int depth = 0; i < sql.size(); ++i) {
        if (sql[i] == '(') ++depth;
        if (sql[i] == ')' && --depth == 0) return i + 1;
    }
    return sql.size();
}

}  // namespace

// Replaces :NAME markers by "?" outside string literals, quoted identifiers and comments;
// with a prefix, by ":" + prefix + the marker's position instead.
ParsedSql parseParameters(std::string_view sql, const std::string& prefix) {
    ParsedSql out;
    // For anything but an EXECUTE BLOCK, body is npos, so the i < body test below holds
    // everywhere.
    const std::size_t body = blockBody(sql);
    out.text.reserve(sql.size());
    std::size_t i = 0;
    auto copyUntil = [&](std::string_view end) {
        std::size_t stop = sql.find(end, i);
        // The end mark is copied with the text; an unclosed literal or comment copies the rest of
        // the statement unchanged.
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
        } else if (c == ':' && i < body && i + 1 < sql.size() && isNameChar(sql[i + 1])) {
            std::size_t start = ++i;
            while (i < sql.size() && isNameChar(sql[i])) ++i;
            // Each marker gets its own position even when a name repeats: "a = :x or b = :X"
            // becomes "a = ? or b = ?" with both positions named X, and forEachPosition later sets
            // them together.
            out.names.push_back(upper(sql.substr(start, i - start)));
            // With prefix "P" the same two markers would read ":P0" and ":P1", numbered by
            // position.
            out.text += prefix.empty() ? std::string("?") : ":" + prefix + std::to_string(out.names.size() - 1);
        } else {
            out.text.push_back(c);
            ++i;
        }
    }
    return out;
}

}  // namespace detail

namespace {

// Text parameters are sent as VARCHAR in ISO8859_1, long enough for any value, so
// that Firebird itself converts and checks them against the column.
// `widths` receives, per parameter, the characters the engine expects of a text in
// ISO8859_1 (0 when unknown), so that an over-long value can be reported by name.
Firebird::IMessageMetadata* inputMetadata(Firebird::IStatement* statement, std::vector<unsigned>& widths) {
    return guarded([&](auto* st) {
        Firebird::IMessageMetadata* described = statement->getInputMetadata(st);
        unsigned count = described->getCount(st);
        // getLength gives bytes, and a Latin-1 character is one byte, so each entry is the
        // parameter's width in characters.
        widths.assign(count, 0);
        for (unsigned i = 0; i < count; ++i)
            if (isTextType(described->getType(st, i)) && described->getCharSet(st, i) == kCharsetLatin1)
                widths[i] = described->getLength(st, i);
        Firebird::IMetadataBuilder* builder = described->getBuilder(st);
        try {
            for (unsigned i = 0; i < count; ++i) {
                unsigned type = described->getType(st, i);
                // OCTETS text keeps its described type, so binary bytes are never treated as
                // characters.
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
            // The builder and the described metadata are released on both paths; only the new
            // metadata is handed back.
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

// The engine's own text for an over-long value ("expected length 15, actual 32765")
// names neither the value nor its length. Trailing blanks may be cut; the engine does.
void checkWidth(std::string_view name, const std::string& latin1, unsigned width) {
    // A width of 0 means no declared width, so nothing is checked.
    if (width == 0 || latin1.size() <= width) return;
    // Only blanks may pass the width: with width 5, "ABC" followed by five blanks passes, while
    // "ABCDEFG" throws with 7 and 5 in the message.
    if (latin1.find_first_not_of(' ', width) == std::string::npos) return;
    throw Error("El valor de " + std::string(name) + " tiene " + std::to_string(latin1.size()) +
                " caracteres y la columna admite " + std::to_string(width) + ": \"" +
                latin1ToUtf8(latin1.substr(0, 40)) + (latin1.size() > 40 ? "...\"" : "\""));
}

void writeFloat(const Field& f, unsigned char* data, double value) {
    // SQL_FLOAT holds four bytes; SQL_DOUBLE and SQL_D_FLOAT take the whole double.
    if (f.type == SQL_FLOAT) {
        auto v = static_cast<float>(value);
        std::memcpy(data, &v, sizeof v);
    } else {
        std::memcpy(data, &value, sizeof value);
    }
}

// The words of a statement (names upper-cased, quoted names as written), without its
// literals and marks.
std::vector<std::string> statementWords(std::string_view sql) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        // Double-quoted names are kept as written and single-quoted literals are dropped; an
        // unclosed quote runs to the end, which ends the loop.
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
    // at returns an empty word past the end, so short statements compare without going out of
    // range.
    auto at = [&](std::size_t n) { return k + n < words.size() ? words[k + n] : std::string(); };
    if ((at(0) == "INSERT" || at(0) == "MERGE") && at(1) == "INTO") return at(2);
    if (at(0) == "DELETE" && at(1) == "FROM") return at(2);
    // This rule is checked before the plain UPDATE rule, which would otherwise return "OR".
    if (at(0) == "UPDATE" && at(1) == "OR" && at(2) == "INSERT" && at(3) == "INTO") return at(4);
    if (at(0) == "UPDATE") return at(1);
    return {};
}

}  // namespace

// Calls visit(position) for every position of a named parameter.
template <typename Visit>
void Statement::Impl::forEachPosition(std::string_view name, Visit&& visit) {
    bool found = false;
    for (std::size_t pos = 0; pos < parameterNames.size(); ++pos) {
        if (!sameName(parameterNames[pos], name)) continue;
        found = true;
        visit(pos);
    }
    // An unknown name throws instead of being ignored, so a misspelled name fails at the set call.
    if (!found) throw Error("Parámetro desconocido: " + std::string(name));
}

// Writes a value into every position of a named parameter.
template <typename Write>
void Statement::Impl::assign(std::string_view name, Write&& write) {
    forEachPosition(name, [&](std::size_t pos) {
        const Field& f = input.fields[pos];
        // Clearing the pending blob first lets a plain value replace blob text set earlier for
        // that position.
        blobs[pos].reset();
        write(f, input.at(f), pos);
        // The null flag is cleared only after write returns, so a value that throws leaves the
        // flag as it was.
        input.setNull(f, false);
    });
}


void Statement::Impl::setText(std::string_view name, std::string_view text) {
    assign(name, [&](const Field& f, unsigned char* data, std::size_t pos) {
        if (f.type == SQL_BLOB) {
            // Subtype 1 is text and is converted to Latin-1; other subtypes keep the bytes as
            // given. The blob itself is created by writeBlobs at execute or open.
            blobs[pos] = f.subType == 1 ? utf8ToLatin1(text) : std::string(text);
        } else if (isTextType(f.type)) {
            std::string bytes = f.charset == kCharsetOctets ? std::string(text) : utf8ToLatin1(text);
            // checkWidth runs before the buffer-length test, so an over-long value is reported
            // with the parameter's name and not only with the engine's truncation text.
            checkWidth(name, bytes, widths[pos]);
            if (bytes.size() > f.length)
                throw Error("arithmetic exception, numeric overflow, or string truncation\n-string right "
                            "truncation");
            auto length = static_cast<std::uint16_t>(bytes.size());
            // VARCHAR layout in the buffer: a two-byte length, then the bytes.
            std::memcpy(data, &length, sizeof length);
            std::memcpy(data + 2, bytes.data(), bytes.size());
        } else if (isIntegerType(f.type)) {
            // Integer types also carry NUMERIC and DECIMAL values with a negative scale, so the
            // text is parsed to the field's own scale.
            auto value = parseScaled(text, f.scale);
            if (!value) throw Error("No es un número: \"" + std::string(text) + "\"");
            writeInteger(f, data, *value);
        } else if (f.type == SQL_DOUBLE || f.type == SQL_FLOAT || f.type == SQL_D_FLOAT) {
            // Parsed at scale -9, then divided by 1e9 to get the double back.
            auto value = parseScaled(text, -9);
            if (!value) throw Error("No es un número: \"" + std::string(text) + "\"");
            writeFloat(f, data, static_cast<double>(*value) / 1e9);
        } else {
            throw Error("El parámetro " + std::string(name) + " no acepta texto.");
        }
    });
}


void Statement::Impl::setNumber(std::string_view name, std::int64_t whole, std::optional<double> real) {
    assign(name, [&](const Field& f, unsigned char* data, std::size_t) {
        if (isIntegerType(f.type)) {
            if (real) {
                // The value is scaled, then rounded half away from zero: 1.25 into scale -1 gives
                // 12.5, stored as 13.
                double scaled = std::round(*real * std::pow(10.0, -f.scale));
                // 9.2e18 stays below INT64_MAX, so the cast below cannot overflow; a NaN also
                // fails this test and throws.
                if (!(std::fabs(scaled) < 9.2e18))
                    throw Error("arithmetic exception, numeric overflow, or string truncation");
                writeInteger(f, data, static_cast<std::int64_t>(scaled));
            } else {
                // Scales below -18 would need 10^19, beyond int64; otherwise whole is bounded so
                // the product fits: whole 5 at scale -2 is stored as 500.
                if (f.scale < -18 || std::llabs(whole) > INT64_MAX / powerOfTen(-f.scale))
                    throw Error("arithmetic exception, numeric overflow, or string truncation");
                writeInteger(f, data, whole * powerOfTen(-f.scale));
            }
        } else if (f.type == SQL_DOUBLE || f.type == SQL_FLOAT || f.type == SQL_D_FLOAT) {
            writeFloat(f, data, real ? *real : static_cast<double>(whole));
        } else if (f.type == SQL_BOOLEAN) {
            *data = (real ? *real != 0 : whole != 0) ? 1 : 0;
        } else if (isTextType(f.type)) {
            // Text fields get the number written out, in the same VARCHAR layout that setText
            // uses.
            std::string text = real ? doubleText(*real) : std::to_string(whole);
            auto length = static_cast<std::uint16_t>(text.size());
            std::memcpy(data, &length, sizeof length);
            std::memcpy(data + 2, text.data(), text.size());
        } else {
            throw Error("El parámetro no acepta números.");
        }
    });
}

void Statement::Impl::setMoment(std::string_view name, std::optional<Date> date, std::optional<Time> time) {
    assign(name, [&](const Field& f, unsigned char* data, std::size_t) {
        // A Date fits DATE or TIMESTAMP, a Time fits TIME, and a Timestamp supplies both; a value
        // sent to a column of the other kind reaches the error unless the column is text.
        if (f.type == SQL_TYPE_DATE && date) {
            ISC_DATE v = fromDate(*date);
            std::memcpy(data, &v, sizeof v);
        } else if (f.type == SQL_TYPE_TIME && time) {
            ISC_TIME v = fromTime(*time);
            std::memcpy(data, &v, sizeof v);
        } else if (f.type == SQL_TIMESTAMP && date) {
            // A date alone sent into a TIMESTAMP gets Time{} as its time.
            ISC_TIMESTAMP v{fromDate(*date), fromTime(time.value_or(Time{}))};
            std::memcpy(data, &v, sizeof v);
        } else if (isTextType(f.type)) {
            std::string text = date ? dateText(*date) : "";
            // Text gets "date time", or a single part when the other is missing.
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
void Statement::Impl::writeBlobs(Firebird::ITransaction* transaction) {
    for (std::size_t pos = 0; pos < blobs.size(); ++pos) {
        if (!blobs[pos]) continue;
        const Field& f = input.fields[pos];
        ISC_QUAD id{};
        guarded([&](auto* st) {
            Firebird::IBlob* blob = attachment->handle()->createBlob(st, transaction, &id, 0, nullptr);
            try {
                const std::string& data = *blobs[pos];
                // Segments are at most 65535 bytes, the largest a segment length allows: 140000
                // bytes go as 65535, 65535 and 8930.
                for (std::size_t at = 0; at < data.size(); at += 65535) {
                    auto chunk = static_cast<unsigned>(std::min<std::size_t>(65535, data.size() - at));
                    blob->putSegment(st, chunk, data.data() + at);
                }
                blob->close(st);
            } catch (...) {
                blob->release();
                throw;
            }
        });
        // The new blob id becomes the parameter's value; the blob text is kept, so a later execute
        // creates a fresh blob from it.
        std::memcpy(input.at(f), &id, sizeof id);
    }
}

std::string Statement::Impl::readBlob(const Field& f) const {
    // rowTransaction is set by execute and open and cleared by close, so a blob is read in the
    // transaction that produced its row.
    if (!rowTransaction) throw Error("El blob ya no se puede leer: la consulta está cerrada.");
    ISC_QUAD id;
    std::memcpy(&id, output.at(f), sizeof id);
    std::string data;
    guarded([&](auto* st) {
        Firebird::IBlob* blob = attachment->handle()->openBlob(st, rowTransaction, &id, 0, nullptr);
        try {
            std::vector<char> chunk(65535);
            for (;;) {
                unsigned got = 0;
                int result = blob->getSegment(st, static_cast<unsigned>(chunk.size()), chunk.data(), &got);
                // Reading stops at the first result other than a full or partial segment, which
                // marks the end of the blob.
                if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT)
                    data.append(chunk.data(), got);
                else
                    break;
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    // Text blobs in any other character set come back as UTF-8; binary and UTF-8 blobs are
    // returned as read.
    return f.subType == 1 && f.charset != kCharsetOctets && f.charset != kCharsetUtf8 ? latin1ToUtf8(data) : data;
}

const Field& Statement::Impl::column(std::size_t index) const {
    // Each accessor goes through here, so reading without a current row or past the last column
    // throws.
    if (!hasRow) throw Error("No hay registro actual.");
    if (index >= output.fields.size()) throw Error("Columna fuera de rango: " + std::to_string(index));
    return output.fields[index];
}

Statement::Statement(Attachment& attachment, std::string_view sql) : impl_(std::make_unique<Impl>()), sql_(sql) {
    // Markers are parsed first, and only the rewritten text is converted to Latin-1 for the
    // engine.
    ParsedSql parsed = parseParameters(sql);
    std::string text = utf8ToLatin1(parsed.text);
    impl_->attachment = &attachment;
    impl_->parameterNames = std::move(parsed.names);
    auto* handle = attachment.handle();
    // The engine reads metadata while preparing, which needs a transaction: the attachment's own.
    Firebird::ITransaction* preparing = preparingTransaction(attachment);
    impl_->statement = guarded([&](auto* st) {
        return handle->prepare(st, preparing, static_cast<unsigned>(text.size()), text.c_str(), kDialect,
                               Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    });
    impl_->type = guarded([&](auto* st) { return impl_->statement->getType(st); });
    impl_->input.describe(inputMetadata(impl_->statement, impl_->widths));
    impl_->output.describe(guarded([&](auto* st) { return impl_->statement->getOutputMetadata(st); }));
    // The engine's input count must equal the markers found; a "?" written directly in the SQL,
    // for example, is counted by the engine but has no name.
    if (impl_->input.fields.size() != impl_->parameterNames.size())
        throw Error("Los parámetros de la sentencia no coinciden con sus marcas.");
    impl_->blobs.resize(impl_->input.fields.size());
    // Every input starts null, so a parameter that is never set is sent as NULL.
    for (const Field& f : impl_->input.fields) impl_->input.setNull(f, true);
}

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
    // The statement is taken off the attachment's list, so nothing there points to it after
    // destruction.
    list.erase(std::remove(list.begin(), list.end(), impl_.get()), list.end());
}

Statement& Statement::setNull(std::string_view name) {
    impl_->forEachPosition(name, [&](std::size_t pos) {
        // Dropping the pending blob keeps writeBlobs from creating a blob for a parameter that is
        // now null.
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
    // Infinities and NaN are refused here, before any conversion.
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

std::uint64_t Statement::affectedRows() const {
    // The count is asked of the engine once after each execute and then cached; execute drops the
    // cache.
    if (!affected_) affected_ = guarded([&](auto* st) { return impl_->statement->getAffectedRecords(st); });
    return *affected_;
}

void Statement::execute(Transaction& transaction) {
    if (impl_->type == isc_info_sql_stmt_select || impl_->type == isc_info_sql_stmt_select_for_upd)
        throw Error("Una consulta SELECT se abre, no se ejecuta: " + sql_);
    // sendQueuedBefore runs first; when it returns true, sendQueued runs again if the statement
    // fails, before the error goes on.
    const bool othersWait = sendQueuedBefore(*impl_);
    // Any open cursor is closed first, which also clears hasRow and rowTransaction.
    close();
    auto* tra = transaction.handle();
    impl_->writeBlobs(tra);
    // Only statements with output, such as a procedure call or a RETURNING clause, receive a row
    // into the output buffer.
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
    } catch (const Error&) {
        if (othersWait) sendQueued(*impl_->attachment->queued_, nullptr);
        throw;
    }
    // After success, affectedRows asks the engine again, and hasRow lets the as accessors read any
    // returned values.
    affected_.reset();
    impl_->hasRow = returnsRow;
    impl_->rowTransaction = tra;
}

void Statement::dependsOnlyOn(std::vector<std::string> tables) {
    // Names are upper-cased, the form statementWords gives to unquoted names.
    for (std::string& table : tables) table = upper(table);
    impl_->onlyTables = std::move(tables);
}

void Statement::open(Transaction& transaction) {
    const bool othersWait = sendQueuedBefore(*impl_);
    close();
    auto* tra = transaction.handle();
    impl_->writeBlobs(tra);
    try {
        // hasRow stays false after opening; fetch sets it row by row.
        impl_->cursor = guarded([&](auto* st) {
            return impl_->statement->openCursor(st, tra, impl_->input.metadata, impl_->input.buffer.data(),
                                                impl_->output.metadata, 0);
        });
    } catch (const Error&) {
        if (othersWait) sendQueued(*impl_->attachment->queued_, nullptr);
        throw;
    }
    impl_->rowTransaction = tra;
}

bool Statement::fetch() {
    if (!impl_->cursor) {
        impl_->hasRow = false;
        return false;
    }
    int result = guarded([&](auto* st) { return impl_->cursor->fetchNext(st, impl_->output.buffer.data()); });
    // Any result other than RESULT_OK ends the rows, and the cursor is closed right away.
    impl_->hasRow = result == IStatus::RESULT_OK;
    if (!impl_->hasRow) {
        // Keep rowTransaction cleared only when the cursor is closed.
        guarded([&](auto* st) { impl_->cursor->close(st); });
        impl_->cursor = nullptr;
    }
    return impl_->hasRow;
}

void Statement::close() {
    impl_->hasRow = false;
    impl_->rowTransaction = nullptr;
    if (!impl_->cursor) return;
    // exchange clears the member before close can throw, so a second close never reaches the same
    // cursor.
    Firebird::IResultSet* cursor = std::exchange(impl_->cursor, nullptr);
    try {
        guarded([&](auto* st) { cursor->close(st); });
    } catch (const Error&) {
        // The cursor is released only when close fails, and then the error goes on.
        cursor->release();
        throw;
    }
}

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

std::size_t Statement::columnIndex(std::string_view name) const {
    const auto& fields = impl_->output.fields;
    // When column names repeat, the first match wins.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (sameName(fields[i].name, name)) return i;
    throw Error("Campo desconocido: " + std::string(name));
}

ColumnKind Statement::columnKind(std::size_t index) const {
    if (index >= impl_->output.fields.size()) throw Error("Columna fuera de rango: " + std::to_string(index));
    const Field& f = impl_->output.fields[index];
    switch (f.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // A NUMERIC(9,2) held as SQL_LONG with scale -2 counts as Decimal.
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
        // SQL_TEXT, SQL_VARYING and every type not listed above are read as text.
        return ColumnKind::Text;
    }
}

bool Statement::isNull(std::size_t index) const { return impl_->output.null(impl_->column(index)); }

std::int64_t Statement::asInt64(std::size_t index) const {
    const Field& f = impl_->column(index);
    // A null reads as 0; isNull tells it apart from a stored zero.
    if (impl_->output.null(f)) return 0;
    const unsigned char* data = impl_->output.at(f);
    if (isIntegerType(f.type)) {
        std::int64_t v = readInteger(f, data);
        if (f.scale >= 0) return v * powerOfTen(f.scale);
        std::int64_t p = powerOfTen(-f.scale);
        std::int64_t q = v / p, r = v % p;
        // Rounds half away from zero: -1250 at scale -2 gives q -12 and r -50, and since 100 >=
        // 100 the result is -13.
        if (2 * std::llabs(r) >= p) q += v < 0 ? -1 : 1;
        return q;
    }
    if (f.type == SQL_DOUBLE || f.type == SQL_FLOAT || f.type == SQL_D_FLOAT)
        return static_cast<std::int64_t>(std::llround(readFloat(f, data)));
    if (f.type == SQL_BOOLEAN) return *data ? 1 : 0;
    std::string text = asString(index);
    // Text and other types go through their string form and must parse as a whole number.
    auto value = parseScaled(text, 0);
    if (!value) throw Error("\"" + text + "\" no es un valor entero válido");
    return *value;
}

int Statement::asInt(std::size_t index) const {
    std::int64_t v = asInt64(index);
    if (v < INT32_MIN || v > INT32_MAX) throw Error("Valor entero fuera de rango: " + std::to_string(v));
    return static_cast<int>(v);
}

double Statement::asDouble(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return 0.0;
    const unsigned char* data = impl_->output.at(f);
    // Scaled integers become their decimal value: 1234 at scale -2 gives 12.34.
    if (isIntegerType(f.type)) return static_cast<double>(readInteger(f, data)) * std::pow(10.0, f.scale);
    if (f.type == SQL_DOUBLE || f.type == SQL_FLOAT || f.type == SQL_D_FLOAT) return readFloat(f, data);
    if (f.type == SQL_BOOLEAN) return *data ? 1.0 : 0.0;
    std::string text = asString(index);
    auto value = parseScaled(text, -9);
    if (!value) throw Error("\"" + text + "\" no es un valor numérico válido");
    return static_cast<double>(*value) / 1e9;
}

std::string Statement::asString(std::size_t index) const {
    const Field& f = impl_->column(index);
    // A null gives an empty string, the same as empty text; isNull tells them apart.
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

Date Statement::asDate(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return {};
    // A TIMESTAMP column yields its date part; any other type that is not DATE throws.
    if (f.type == SQL_TIMESTAMP) return asTimestamp(index).date;
    if (f.type != SQL_TYPE_DATE) throw Error("La columna " + f.name + " no es una fecha.");
    ISC_DATE v;
    std::memcpy(&v, impl_->output.at(f), sizeof v);
    return toDate(v);
}

Time Statement::asTime(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return {};
    // A TIMESTAMP column yields its time part; any other type that is not TIME throws.
    if (f.type == SQL_TIMESTAMP) return asTimestamp(index).time;
    if (f.type != SQL_TYPE_TIME) throw Error("La columna " + f.name + " no es una hora.");
    ISC_TIME v;
    std::memcpy(&v, impl_->output.at(f), sizeof v);
    return toTime(v);
}

Timestamp Statement::asTimestamp(std::size_t index) const {
    const Field& f = impl_->column(index);
    if (impl_->output.null(f)) return {};
    // A DATE column yields that date with Time{} as its time.
    if (f.type == SQL_TYPE_DATE) return {asDate(index), {}};
    if (f.type != SQL_TIMESTAMP) throw Error("La columna " + f.name + " no es una fecha y hora.");
    ISC_TIMESTAMP v;
    std::memcpy(&v, impl_->output.at(f), sizeof v);
    return {toDate(v.timestamp_date), toTime(v.timestamp_time)};
}

std::string writtenTable(std::string_view sql) {
    const std::vector<std::string> words = statementWords(sql);
    // Example: "EXECUTE BLOCK AS BEGIN INSERT INTO T ..." gives T, found by scanning from the word
    // after BLOCK.
    if (words.size() > 1 && words[0] == "EXECUTE" && words[1] == "BLOCK") {
        // Batched writes: the table of the block's first write.
        for (std::size_t k = 2; k < words.size(); ++k)
            if (std::string table = tableWrittenAt(words, k); !table.empty()) return table;
        return {};
    }
    // "update \"Mi Tabla\" set ..." gives "Mi Tabla" as written; a select gives an empty name.
    return tableWrittenAt(words, 0);
}

void executeImmediate(Transaction& transaction, std::string_view sql) {
    // Rows queued on the attachment are sent first, so they reach the database before this
    // statement.
    sendQueued(transaction.attachment().queued(), nullptr);
    std::string text = utf8ToLatin1(sql);
    auto* attachment = transaction.attachment().handle();
    auto* tra = transaction.handle();
    guarded([&](auto* st) {
        // No parameters and no output: the text runs as it stands, converted to Latin-1.
        attachment->execute(st, tra, static_cast<unsigned>(text.size()), text.c_str(), kDialect, nullptr, nullptr,
                            nullptr, nullptr);
    });
}

}  // namespace velmora::db
