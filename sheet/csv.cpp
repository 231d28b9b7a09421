/*
 * Reads a CSV file or byte buffer into a sheet of text cells, and writes a block of texts back out
 * as CSV. Reading strips a UTF-8 BOM, converts from Windows-1252 when the bytes are not valid
 * UTF-8, and picks the separator from the first line. It then runs CsvParser, a single-pass state
 * machine that builds fields, then records, then stored rows, and checks size and count limits as
 * it goes. Writing joins each row with the regional separator and quotes only fields holding the
 * separator, a quote or a line break. It removes the partial file if the final flush fails.
 */
#include "sheet/csv.h"

#include <array>
#include <cstdio>
#include <fstream>

#include "sheet/error.h"
#include "sheet/readers.h"
#include "sheet/utf8.h"

namespace velmora::sheet {

namespace {

// Accepts only shortest-form sequences of one to four bytes, for code points up to U+10FFFF
// outside the surrogate range. Any stray continuation byte, truncated tail or overlong form makes
// the whole input count as Windows-1252. For example, C3 A9 decodes to 0xE9, above the two-byte
// minimum 0x80, and passes; C0 80 decodes to 0 and fails.
bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t least;
        if ((c & 0xE0) == 0xC0) extra = 1, least = 0x80;
        else if ((c & 0xF0) == 0xE0) extra = 2, least = 0x800;
        else if ((c & 0xF8) == 0xF0) extra = 3, least = 0x10000;
        else return false;
        // The last continuation byte sits at i + extra, so that index must be below the size.
        if (i + extra >= s.size()) return false;
        // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuation bytes.
        uint32_t code = c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            code = (code << 6) | (n & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Writes at most three bytes, which suffices because every code point fromWindows1252 passes here
// is below U+10000.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// 0x80..0x9F of Windows-1252; the five bytes it leaves undefined become U+FFFD, which
// the loads refuse as unstorable rather than store a guess.
constexpr std::array<uint16_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// ASCII bytes are copied, 0x80..0x9F go through the table, and 0xA0..0xFF equal their own code
// points, so byte 0xE9 becomes C3 A9.
std::string fromWindows1252(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else if (c < 0xA0) appendUtf8(out, kWindows1252High[c - 0x80]);
        else appendUtf8(out, c);
    }
    return out;
}

// Fields of the first line outside quotes when split at `separator`.
size_t firstLineFields(std::string_view s, char separator) {
    size_t fields = 1;
    bool quoted = false;
    // Any quote flips the state, so a doubled quote flips it twice and leaves it unchanged; a line
    // break inside quotes does not end the first line.
    for (char c : s) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r')) break;
        else if (!quoted && c == separator) ++fields;
    }
    return fields;
}

// Comma wins ties because a candidate needs strictly more fields. With "a;b,c" both give 2 and ','
// is kept; tab replaces ';' only with more fields still.
char detectSeparator(std::string_view s) {
    char best = ',';
    size_t most = firstLineFields(s, ',');
    for (char candidate : {';', '\t'}) {
        const size_t n = firstLineFields(s, candidate);
        if (n > most) most = n, best = candidate;
    }
    return best;
}

std::string lineText(size_t line) { return " (línea " + std::to_string(line) + ")"; }

// Keeps views and references to the text, name and limits, so it must not outlive them; parse()
// moves the collected cells out, so one object serves one pass.
class CsvParser {
public:
    CsvParser(std::string_view text, const std::string& name, const ReadLimits& limits)
        : s_(text), name_(name), limits_(limits), separator_(detectSeparator(text)) {}

    SheetCells parse() {
        for (size_t i = 0; i < s_.size(); ++i) {
            const char c = s_[i];
            // Checked before the quote state, so a null byte fails even inside quotes.
            if (c == '\0') fail("contiene un carácter nulo", line_);
            // The length counts bytes since the last recorded line break, including breaks inside
            // quotes, which newLine also records.
            if (i - lineStart_ >= kMaxCsvLineBytes) fail("tiene una línea de más de 1 MB", line_);
            if (quoted_) {
                if (c == '"') {
                    // A doubled quote inside quotes adds one quote and skips the second. A single
                    // quote closes quoting, but the field stays open, so text after it is
                    // appended: "ab"c gives abc.
                    if (i + 1 < s_.size() && s_[i + 1] == '"') field_ += '"', ++i;
                    else quoted_ = false;
                } else if (c == '\r' && i + 1 < s_.size() && s_[i + 1] == '\n') {
                    // A quoted line break is kept as the single LF a cell holds.
                } else {
                    // An LF inside quotes counts as a new physical line for messages and the
                    // length check, but stays in the field; a lone CR is kept as it is.
                    if (c == '\n') newLine(i);
                    field_ += c;
                }
                continue;
            }
            // A quote opens quoting only as the first character of a field, and only once per
            // field; anywhere else it is literal text. quoteLine_ keeps the line where it opened
            // for the unclosed-quote message.
            if (c == '"' && field_.empty() && !wasQuoted_) {
                quoted_ = wasQuoted_ = true;
                quoteLine_ = line_;
            } else if (c == separator_) {
                endField();
            } else if (c == '\n' || c == '\r') {
                // CR LF is consumed as one break; a lone CR or a lone LF also ends the record.
                if (c == '\r' && i + 1 < s_.size() && s_[i + 1] == '\n') ++i;
                endRecord();
                newLine(i);
            } else {
                field_ += c;
            }
        }
        if (quoted_) fail("tiene comillas sin cerrar", quoteLine_);
        // A last record with no trailing break is flushed here. After a trailing break nothing is
        // pending, so no extra row appears. A lone quoted empty field still counts, through
        // wasQuoted_.
        if (!field_.empty() || wasQuoted_ || !fields_.empty()) endRecord();
        cells_.finish();
        return std::move(cells_);
    }

private:
    [[noreturn]] void fail(const std::string& what, size_t line) const {
        throw SheetError("El archivo CSV " + name_ + " " + what + lineText(line));
    }

    void newLine(size_t at) {
        ++line_;
        lineStart_ = at + 1;
    }

    void endField() {
        // The length is measured in UTF-16 units against kMaxTextChars.
        if (Utf16Length(field_) > kMaxTextChars) fail("tiene un campo de más de 32767 caracteres", line_);
        fields_.push_back(std::move(field_));
        field_.clear();
        wasQuoted_ = false;
    }

    // An empty line is an empty row: it holds no cell, so the region ends there as it
    // does at a workbook's empty row, and the rows after it stay at their places (the
    // outcome copy keeps them).
    void endRecord() {
        endField();
        bool empty = true;
        // A record made only of empty fields, including a quoted empty field, counts as empty.
        for (const std::string& f : fields_) empty = empty && f.empty();
        if (empty) ++row_;
        else store();
        fields_.clear();
    }

    void store() {
        // Rows are numbered from 1, so the first stored record is row 1.
        ++row_;
        if (row_ > kMaxRows) fail("pasa de 1048576 filas", line_);
        if (fields_.size() > kMaxColumns) fail("pasa de 16384 columnas", line_);
        for (size_t column = 0; column < fields_.size(); ++column) {
            // An empty first field still holds its place, so the row joins the region.
            if (fields_[column].empty() && column != 0) continue;
            // The text goes into the pool and the cell holds its index; the column is the 0-based
            // field position.
            cells_.addText(row_, static_cast<uint32_t>(column), cells_.texts.add(fields_[column]));
        }
        // Limits are checked after each stored row, so a failure comes at most one row past the
        // limit.
        if (cells_.cellCount() > limits_.maxCells || cells_.memoryBytes() > limits_.maxMemoryBytes)
            throw SheetError(MemoryLimitText(limits_));
    }

    std::string_view s_;
    // References: the name and the limits must live until parse() returns.
    const std::string& name_;
    const ReadLimits& limits_;
    const char separator_;
    SheetCells cells_;
    std::vector<std::string> fields_;
    std::string field_;
    // wasQuoted_ marks that the current field has already opened a quote.
    bool quoted_ = false, wasQuoted_ = false;
    // line_ is the 1-based physical line used in messages; lineStart_ is the byte offset where
    // that line began.
    size_t line_ = 1, quoteLine_ = 1, lineStart_ = 0;
    // The row of the last record, whether stored or empty.
    uint32_t row_ = 0;
};

// Reads the whole file into memory after refusing anything larger than maxBytes; the size comes
// from seeking to the end.
std::string readFile(const std::string& path, uint64_t maxBytes) {
    RequireRegularFile(path);
    std::ifstream in(FilePath(path), std::ios::binary);
    if (!in) throw SheetError("No se puede abrir el archivo " + path);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<uint64_t>(in.tellg());
    if (size > maxBytes) throw SheetError("El archivo " + path + " excede el tamaño admitido");
    in.seekg(0);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

bool needsQuotes(std::string_view text, char separator) {
    return text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
}

}  // namespace

bool HasCsvExtension(std::string_view path) { return HasExtension(path, ".csv"); }

SheetCells ReadCsvBytes(std::string_view bytes, const std::string& name, const ReadLimits& limits) {
    std::string converted;
    // The BOM is removed before validation, so it never reaches the parser.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // converted owns the translated text while bytes views it, so it must stay in scope until
    // parse() returns.
    if (!isValidUtf8(bytes)) {
        converted = fromWindows1252(bytes);
        bytes = converted;
    }
    // The parser is a temporary; the references it keeps to name and limits live for this whole
    // expression.
    return CsvParser(bytes, name, limits).parse();
}

SheetCells ReadCsv(const std::string& path, const ReadLimits& limits) {
    const std::string bytes = readFile(path, limits.maxPartBytes);
    return ReadCsvBytes(bytes, path, limits);
}

// A ',' decimal separator would clash with ',' between fields, so ';' is used then.
char CsvSeparator(const Regional& regional) { return regional.decimal == ',' ? ';' : ','; }

void WriteCsv(const std::string& path, const WrittenBlock& block, const Regional& regional) {
    const char separator = CsvSeparator(regional);
    std::string out = "\xEF\xBB\xBF";
    for (int r = 0; r < block.rows; ++r) {
        for (int c = 0; c < block.columns; ++c) {
            if (c) out += separator;
            std::string_view text = block.at(r, c);
            // The apostrophe that keeps a typed text literal is no part of the text.
            if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
            // Quoting is needed only for the separator, a quote or a line break. Then each quote
            // is doubled, so a"b is written as "a""b".
            if (!needsQuotes(text, separator)) {
                out += text;
                continue;
            }
            out += '"';
            for (char ch : text) {
                if (ch == '"') out += '"';
                out += ch;
            }
            out += '"';
        }
        // Every row, the last included, ends with CR LF.
        out += "\r\n";
    }
    std::ofstream file(FilePath(path), std::ios::binary | std::ios::trunc);
    if (!file) throw SheetError("No se puede crear el archivo " + path);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Write errors show up at the flush; the partial file is closed and removed before the failure
    // is reported.
    if (!file.flush()) {
        file.close();
        std::remove(path.c_str());
        throw SheetError("No se puede escribir el archivo " + path);
    }
}

}  // namespace velmora::sheet
