// .xls (BIFF5 and BIFF8) reader. A walk of our own over the record stream
// reads the workbook globals (date system, number formats, sheets, the
// shared-string table) and the active sheet's cells: numbers and dates by
// their cell format, shared strings, booleans, errors and formula results.
// The inline texts (LABEL, RSTRING and formula text results), held in the
// workbook's code page in Excel 95 files, are turned into UTF-8 by libfreexl:
// it gets a small clean workbook of our own making that holds only those
// texts, packed into a compact block of cells, and nothing else it could
// stumble on (charts, drawings, odd DIMENSIONS records). The few code pages
// libfreexl gets wrong are converted here with iconv.
#include <freexl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/cfb.h"
#include "sheet/error.h"
#include "sheet/number_format.h"
#include "sheet/readers.h"
#include "sheet/utf8.h"

namespace velmora::sheet {

namespace {

uint16_t u16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t u32(std::string_view b, size_t at) { return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16; }

const char* kDamaged = "El archivo .xls está dañado: ";

[[noreturn]] void damaged(const std::string& why) { throw SheetError(kDamaged + why); }

std::string hex(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

enum class Biff { V5, V8 };

// How the texts of an Excel 95 workbook in each code page Excel writes are
// turned into UTF-8. libfreexl converts most pages; these it does not, so they
// are converted here: the Mac ones (it asks iconv for "MacRoman", a name glibc
// does not know), Hebrew and Vietnamese (glibc holds back a letter that an
// accent may follow, and libfreexl never asks for it, so a text ends short) and
// UTF-16. 0x8000 is Excel's own number for Mac Roman and 0x8001 for
// Windows-1252; a workbook with no CODEPAGE record is in Windows-1252.
struct TextPage {
    uint16_t libfreexlPage;     // the page libfreexl is given, or 0
    const char* iconvName;      // the converter used here when libfreexl is given none
};

std::optional<TextPage> textPage(uint16_t codePage) {
    switch (codePage) {
        case 0: case 0x8001: return TextPage{1252, nullptr};
        case 10000: case 0x8000: return TextPage{0, "MACINTOSH"};
        case 1200: return TextPage{0, "UTF-16LE"};
        case 1255: return TextPage{0, "CP1255"};
        case 1258: return TextPage{0, "CP1258"};
        case 437: case 850: case 852: case 874: case 932: case 936: case 949: case 950:
        case 1250: case 1251: case 1252: case 1253: case 1254: case 1256: case 1257:
            return TextPage{codePage, nullptr};
        default: return std::nullopt;
    }
}

// Texts in the code page iconv knows as `page`, as UTF-8; a byte sequence the
// page does not hold becomes U+FFFD. One converter serves every text of a sheet.
class PageConverter {
public:
    explicit PageConverter(const char* page) : cd_(iconv_open("UTF-8", page)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw SheetError(std::string("No se pueden convertir los textos de la página de códigos ") + page);
    }
    ~PageConverter() { iconv_close(cd_); }
    PageConverter(const PageConverter&) = delete;
    PageConverter& operator=(const PageConverter&) = delete;

    std::string operator()(std::string_view bytes) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh start for each text
        std::string out, in(bytes);
        char* inAt = in.data();
        size_t inLeft = in.size();
        char buffer[1024];
        for (bool flushing = false;;) {
            char* outAt = buffer;
            size_t outLeft = sizeof buffer;
            size_t rc = flushing ? iconv(cd_, nullptr, nullptr, &outAt, &outLeft)
                                 : iconv(cd_, &inAt, &inLeft, &outAt, &outLeft);
            out.append(buffer, static_cast<size_t>(outAt - buffer));
            if (rc != static_cast<size_t>(-1)) {
                if (flushing) break;
                flushing = true;  // a page that holds back a letter for its accent gives it now
            } else if (errno != E2BIG) {  // EILSEQ, or EINVAL for a sequence cut at the end
                out += "\xEF\xBF\xBD";
                if (inLeft == 0) break;
                ++inAt;
                --inLeft;
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

// BOF record types of Excel 2.1, 3.0 and 4.0 worksheets, which start the file
// itself (no compound file around them).
bool isOldBof(uint16_t type) { return type == 0x0009 || type == 0x0209 || type == 0x0409; }

const char* kPasswordProtected = "El libro está protegido con contraseña; guárdelo sin contraseña";

const char* kOldExcel = "El archivo es de Excel 4.0 o anterior; ábralo y guárdelo como .xlsx";

struct Record {
    uint16_t type;
    std::string_view data;
    size_t at;  // offset of its header in the stream
};

// The records of the stream from `offset`, each checked to lie inside it.
class Records {
public:
    Records(std::string_view stream, size_t offset) : stream_(stream), at_(offset) {}
    bool next(Record& r) {
        if (at_ + 4 > stream_.size()) return false;
        uint16_t type = u16(stream_, at_), length = u16(stream_, at_ + 2);
        if (length > kMaxRecord) damaged("registro demasiado largo");
        if (at_ + 4 + length > stream_.size()) damaged("registro cortado al final del libro");
        r = Record{type, stream_.substr(at_ + 4, length), at_};
        at_ += 4 + static_cast<size_t>(length);
        return true;
    }
    static constexpr uint16_t kMaxRecord = 8224;

private:
    std::string_view stream_;
    size_t at_;
};

const char* errorText(uint8_t code) {
    switch (code) {
        case 0x00: return "#NULL!";
        case 0x07: return "#DIV/0!";
        case 0x0F: return "#VALUE!";
        case 0x17: return "#REF!";
        case 0x1D: return "#NAME?";
        case 0x24: return "#NUM!";
        case 0x2A: return "#N/A";
        default: return "#N/A";
    }
}

std::string unicodeText(std::string_view data, size_t at, size_t count, bool wide) {
    std::u16string units;
    for (size_t i = 0; i < count; ++i, at += wide ? 2 : 1) {
        if (at + (wide ? 2 : 1) > data.size()) break;
        units += wide ? static_cast<char16_t>(u16(data, at)) : static_cast<char16_t>(static_cast<unsigned char>(data[at]));
    }
    return Utf16ToUtf8(units);
}

// Which cell formats show moments: built-in ones by number, custom ones by code.
struct FormatTable {
    std::vector<uint16_t> xfFormat;
    std::map<uint16_t, bool> customIsDate;
    bool isDate(uint16_t xf) const {
        if (xf >= xfFormat.size()) return false;
        auto custom = customIsDate.find(xfFormat[xf]);
        return custom != customIsDate.end() ? custom->second : IsBuiltInDateFormat(xfFormat[xf]);
    }
};

// Texts in the workbook's code page, compared only by their ASCII date and
// time codes: every byte above 0x7F is taken as a letter that is no code.
std::string latinText(std::string_view bytes) {
    std::u16string units;
    for (char c : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(c));
    return Utf16ToUtf8(units);
}

struct Globals {
    Biff biff = Biff::V8;
    bool date1904 = false;
    uint16_t codePage = 0;
    TextPage textPage{1252, nullptr};  // of the inline texts of an Excel 95 workbook
    FormatTable formats;
    size_t sharedStrings = 0;  // texts of the table, first in the sheet's text pool
    std::vector<uint32_t> sheetOffsets;
    std::vector<bool> isWorksheet;
    uint16_t activeTab = 0;
};

// The shared-string table and its CONTINUE records, read string by string
// into the pool. A table that holds fewer strings than its header claims (a
// known writer fault that Excel forgives) gives the strings it holds.
class SharedStringReader {
public:
    SharedStringReader(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}

    void readInto(SheetCells& sheet, const ReadLimits& limits) {
        if (pieces_.empty() || pieces_[0].size() < 8) return;
        const uint32_t claimed = u32(pieces_[0], 4);
        pos_ = 8;
        for (uint32_t i = 0; i < claimed; ++i) {
            std::u16string text;
            if (!readString(text)) return;
            if (text.size() > kMaxTextChars) throw SheetError(kTextTooLong);
            if (sheet.texts.size() >= limits.maxTexts) throw SheetError("La tabla de textos compartidos es demasiado grande");
            sheet.texts.add(Utf16ToUtf8(text));
            if (sheet.texts.bytes() > limits.maxTextBytes) throw SheetError("Los textos del libro exceden el tamaño admitido");
            if (sheet.memoryBytes() > limits.maxMemoryBytes) throw SheetError(MemoryLimitText(limits));
        }
    }

private:
    bool nextByte(uint8_t& out) {
        while (piece_ < pieces_.size() && pos_ >= pieces_[piece_].size()) { ++piece_; pos_ = 0; }
        if (piece_ >= pieces_.size()) return false;
        out = static_cast<uint8_t>(pieces_[piece_][pos_++]);
        return true;
    }
    bool skip(size_t n) {
        uint8_t ignored;
        while (n > 0) {
            if (piece_ < pieces_.size() && pos_ < pieces_[piece_].size()) {
                size_t step = std::min(n, pieces_[piece_].size() - pos_);
                pos_ += step;
                n -= step;
            } else if (!nextByte(ignored)) {
                return false;
            } else {
                --n;
            }
        }
        return true;
    }
    // False when the table ends before the string does.
    bool readString(std::u16string& text) {
        uint8_t lo, hi, flags;
        if (!nextByte(lo) || !nextByte(hi) || !nextByte(flags)) return false;
        size_t chars = lo | static_cast<size_t>(hi) << 8;
        size_t runs = 0, ext = 0;
        if (flags & 0x08) {
            uint8_t a, b;
            if (!nextByte(a) || !nextByte(b)) return false;
            runs = a | static_cast<size_t>(b) << 8;
        }
        if (flags & 0x04) {
            uint8_t b[4];
            for (uint8_t& x : b)
                if (!nextByte(x)) return false;
            ext = b[0] | static_cast<size_t>(b[1]) << 8 | static_cast<size_t>(b[2]) << 16 | static_cast<size_t>(b[3]) << 24;
        }
        // Characters may go on in the next record, after a flags byte of their own.
        bool wide = flags & 1;
        text.reserve(std::min<size_t>(chars, kMaxTextChars + 1));
        while (chars > 0) {
            if (piece_ >= pieces_.size()) return false;
            std::string_view data = pieces_[piece_];
            if (pos_ >= data.size()) {
                if (++piece_ >= pieces_.size() || pieces_[piece_].empty()) return false;
                pos_ = 0;
                wide = static_cast<uint8_t>(pieces_[piece_][pos_++]) & 1;
                continue;
            }
            size_t width = wide ? 2 : 1;
            size_t fit = std::min(chars, (data.size() - pos_) / width);
            if (fit == 0) return false;  // half a character at a record's end
            for (size_t i = 0; i < fit; ++i, pos_ += width)
                text += wide ? static_cast<char16_t>(u16(data, pos_)) : static_cast<char16_t>(static_cast<unsigned char>(data[pos_]));
            chars -= fit;
            if (text.size() > kMaxTextChars) throw SheetError(kTextTooLong);
        }
        return skip(runs * 4) && skip(ext);
    }

    std::vector<std::string_view> pieces_;
    size_t piece_ = 0, pos_ = 0;
};

// A record's fields must lie inside it before they are read.
void requireSize(const Record& r, size_t size) {
    if (r.data.size() < size) damaged("registro 0x" + hex(r.type) + " no válido");
}

// A string of `count` characters whose flags byte is at `flagsAt` fits in `data`.
bool unicodeFits(std::string_view data, size_t flagsAt, size_t count) {
    if (flagsAt >= data.size()) return count == 0 && flagsAt <= data.size();
    size_t width = (static_cast<unsigned char>(data[flagsAt]) & 1) ? 2 : 1;
    return flagsAt + 1 + count * width <= data.size();
}

Globals readGlobals(std::string_view stream, SheetCells& sheet, const ReadLimits& limits) {
    Globals g;
    Records records(stream, 0);
    Record r{};
    if (!records.next(r) || r.type != 0x0809 || r.data.size() < 4) {
        if (r.data.data() && isOldBof(r.type)) throw SheetError(kOldExcel);
        damaged("no empieza con un registro BOF");
    }
    uint16_t version = u16(r.data, 0);
    if (version == 0x0500) g.biff = Biff::V5;
    else if (version == 0x0600) g.biff = Biff::V8;
    else if (version < 0x0500) throw SheetError(kOldExcel);
    else damaged("versión de BIFF desconocida (0x" + hex(version) + ")");
    const bool v8 = g.biff == Biff::V8;

    std::vector<std::string_view> sst;
    bool inSst = false;
    while (records.next(r)) {
        // Every record after FILEPASS holds ciphertext (XOR or RC4, whatever the BIFF
        // version), so it is recognised before any field of any record is checked.
        if (r.type == 0x002F) throw SheetError(kPasswordProtected);
        if (r.type == 0x000A) break;  // EOF of the globals
        if (inSst && r.type == 0x003C) {
            sst.push_back(r.data);
            continue;
        }
        inSst = false;
        switch (r.type) {
            case 0x0022: requireSize(r, 2); g.date1904 = u16(r.data, 0) == 1; break;  // DATEMODE
            case 0x0042: requireSize(r, 2); g.codePage = u16(r.data, 0); break;       // CODEPAGE
            case 0x003D: if (r.data.size() >= 12) g.activeTab = u16(r.data, 10); break;  // WINDOW1
            case 0x00E0: requireSize(r, 4); g.formats.xfFormat.push_back(u16(r.data, 2)); break;  // XF
            case 0x041E: {  // FORMAT
                if (v8) {
                    requireSize(r, 5);
                    if (!unicodeFits(r.data, 4, u16(r.data, 2))) damaged("registro 0x041E no válido");
                    g.formats.customIsDate[u16(r.data, 0)] =
                        IsDateFormatCode(unicodeText(r.data, 5, u16(r.data, 2), (static_cast<unsigned char>(r.data[4]) & 1) != 0));
                } else {
                    requireSize(r, 3);
                    size_t length = static_cast<unsigned char>(r.data[2]);
                    if (3 + length > r.data.size()) damaged("registro 0x041E no válido");
                    g.formats.customIsDate[u16(r.data, 0)] = IsDateFormatCode(latinText(r.data.substr(3, length)));
                }
                break;
            }
            case 0x0085:  // BOUNDSHEET
                requireSize(r, 6);
                g.sheetOffsets.push_back(u32(r.data, 0));
                g.isWorksheet.push_back(static_cast<unsigned char>(r.data[5]) == 0);
                break;
            case 0x00FC:  // SST, BIFF8 only
                if (v8) {
                    sst.assign(1, r.data);
                    inSst = true;
                }
                break;
            default: break;
        }
    }
    SharedStringReader(std::move(sst)).readInto(sheet, limits);
    g.sharedStrings = sheet.texts.size();
    return g;
}

double rkValue(uint32_t rk) {
    double value;
    if (rk & 2) {
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

// An inline text of the active sheet, kept as the string part of the LABEL
// record libfreexl will read: the character count, then (BIFF8) the flags
// byte and the characters.
struct InlineText {
    uint32_t row;
    uint16_t column;
    std::string label;
};

// The cells of the active sheet. Numbers, dates, shared strings, booleans and
// errors go into the sheet; inline texts are gathered for libfreexl.
class SheetReader {
public:
    SheetReader(const Globals& g, SheetCells& sheet, const ReadLimits& limits) : g_(g), sheet_(sheet), limits_(limits) {
        if (g.biff == Biff::V5 && g.textPage.iconvName) converter_.emplace(g.textPage.iconvName);
    }

    std::vector<InlineText> read(std::string_view stream, size_t offset) {
        Records records(stream, offset);
        Record r{};
        if (!records.next(r) || r.type != 0x0809) damaged("la hoja activa no empieza con un registro BOF");
        int nested = 0;  // charts and other substreams inside the sheet carry no cell
        while (records.next(r)) {
            if (r.type == 0x0809) ++nested;
            else if (r.type == 0x000A && nested-- == 0) break;
            else if (nested == 0) cell(r);
        }
        return std::move(texts_);
    }

private:
    bool v8() const { return g_.biff == Biff::V8; }

    void cell(const Record& r) {
        switch (r.type) {
            case 0x0203:  // NUMBER
                requireSize(r, 14);
                number(r, u16(r.data, 4), readDouble(r.data, 6));
                break;
            case 0x027E:  // RK
                requireSize(r, 10);
                number(r, u16(r.data, 4), rkValue(u32(r.data, 6)));
                break;
            case 0x00BD: {  // MULRK: row, first column, (format, RK) each, last column
                requireSize(r, 6);
                if ((r.data.size() - 6) % 6 != 0) damaged("registro 0x00BD no válido");
                const uint16_t row = u16(r.data, 0), first = u16(r.data, 2);
                for (size_t i = 0, at = 4; at + 6 <= r.data.size() - 2; ++i, at += 6)
                    numberAt(row, static_cast<uint32_t>(first + i), u16(r.data, at), rkValue(u32(r.data, at + 2)));
                break;
            }
            case 0x00FD: {  // LABELSST
                requireSize(r, 10);
                uint32_t index = u32(r.data, 6);
                if (index >= g_.sharedStrings) damaged("índice de texto compartido no válido: " + std::to_string(index));
                place(r);
                sheet_.addText(row_, column_, index);
                break;
            }
            case 0x0204:  // LABEL
            case 0x00D6:  // RSTRING: a LABEL followed by formatting runs
                requireSize(r, 8);
                place(r);
                inlineText(r.data.substr(6), r.type);
                break;
            case 0x0205:  // BOOLERR
                requireSize(r, 8);
                place(r);
                if (r.data[7] != 0) error(static_cast<uint8_t>(r.data[6]));
                else sheet_.addBoolean(row_, column_, r.data[6] != 0);
                break;
            case 0x0006:  // FORMULA: its cached result
                requireSize(r, 20);
                formula(r);
                break;
            case 0x0207:  // STRING: the text result of the formula before it
                if (pendingString_) {
                    pendingString_ = false;
                    row_ = pendingRow_;
                    column_ = pendingColumn_;
                    inlineText(r.data, r.type);
                }
                break;
            default: break;
        }
    }

    static double readDouble(std::string_view data, size_t at) {
        double v;
        std::memcpy(&v, data.data() + at, sizeof v);
        return v;
    }

    void place(const Record& r) {
        row_ = u16(r.data, 0) + 1u;
        column_ = u16(r.data, 2);
        if (column_ >= kMaxColumns) damaged("celda fuera del límite de la hoja");
        countCell();
    }

    void countCell() {
        if (sheet_.cellCount() + texts_.size() >= limits_.maxCells) throw SheetError("La hoja tiene demasiadas celdas");
        if (sheet_.memoryBytes() + textBytes_ > limits_.maxMemoryBytes) throw SheetError(MemoryLimitText(limits_));
    }

    void number(const Record& r, uint16_t xf, double value) { numberAt(u16(r.data, 0), u16(r.data, 2), xf, value); }

    void numberAt(uint16_t row, uint32_t column, uint16_t xf, double value) {
        row_ = row + 1u;
        column_ = column;
        if (column_ >= kMaxColumns) damaged("celda fuera del límite de la hoja");
        countCell();
        if (g_.formats.isDate(xf)) {
            if (auto date = DateFromSerial(value, g_.date1904)) return sheet_.addDate(row_, column_, *date);
        }
        sheet_.addNumber(row_, column_, value);
    }

    void error(uint8_t code) { sheet_.addError(row_, column_, sheet_.texts.add(errorText(code))); }

    void formula(const Record& r) {
        pendingString_ = false;
        if (u16(r.data, 12) != 0xFFFF) return number(r, u16(r.data, 4), readDouble(r.data, 6));
        place(r);
        switch (static_cast<uint8_t>(r.data[6])) {
            case 0:  // the text follows in a STRING record
                pendingString_ = true;
                pendingRow_ = row_;
                pendingColumn_ = column_;
                break;
            case 1: sheet_.addBoolean(row_, column_, r.data[8] != 0); break;
            case 2: error(static_cast<uint8_t>(r.data[8])); break;
            case 3: sheet_.addText(row_, column_, sheet_.texts.add("")); break;  // an empty text
            default: break;
        }
    }

    // `data` starts with the character count; an empty text needs no
    // conversion, and a text too long for one LABEL record is read here.
    void inlineText(std::string_view data, uint16_t type) {
        if (data.size() < 2) damaged("registro 0x" + hex(type) + " no válido");
        const size_t count = u16(data, 0);
        size_t bytes;
        if (v8()) {
            if (!unicodeFits(data, 2, count)) damaged("registro 0x" + hex(type) + " no válido");
            bytes = count == 0 ? 2 : 3 + count * ((static_cast<unsigned char>(data[2]) & 1) ? 2 : 1);
        } else {
            if (2 + count > data.size()) damaged("registro 0x" + hex(type) + " no válido");
            bytes = 2 + count;
        }
        if (count > kMaxTextChars) throw SheetError(kTextTooLong);
        if (count == 0) return sheet_.addText(row_, column_, sheet_.texts.add(""));
        if (converter_) {
            std::string text = (*converter_)(data.substr(2, count));
            if (sheet_.texts.bytes() + text.size() > limits_.maxTextBytes)
                throw SheetError("Los textos del libro exceden el tamaño admitido");
            if (sheet_.memoryBytes() + text.size() > limits_.maxMemoryBytes) throw SheetError(MemoryLimitText(limits_));
            return sheet_.addText(row_, column_, sheet_.texts.add(text));
        }
        if (bytes > kMaxLabelText) {
            if (!v8()) damaged("registro 0x" + hex(type) + " no válido");
            return sheet_.addText(row_, column_, sheet_.texts.add(unicodeText(data, 3, count, data[2] & 1)));
        }
        std::string label(data.substr(0, bytes));
        if (v8()) label[2] = static_cast<char>(label[2] & 1);  // only the width of the characters
        textBytes_ += label.size() + sizeof(InlineText);
        texts_.push_back({row_, static_cast<uint16_t>(column_), std::move(label)});
    }

public:
    // libfreexl reads records of up to 8192 bytes; a LABEL spends 6 on the cell.
    static constexpr size_t kMaxLabelText = 8192 - 6;

private:
    const Globals& g_;
    SheetCells& sheet_;
    const ReadLimits& limits_;
    std::optional<PageConverter> converter_;  // Excel 95 texts in a page libfreexl does not convert
    std::vector<InlineText> texts_;
    uint64_t textBytes_ = 0;
    uint32_t row_ = 0, column_ = 0;
    bool pendingString_ = false;
    uint32_t pendingRow_ = 0, pendingColumn_ = 0;
};

std::string freexlError(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND: return "no se puede leer el archivo";
        case FREEXL_INSUFFICIENT_MEMORY: return "memoria insuficiente";
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
        case FREEXL_CFBF_INVALID_SECTOR_SIZE: return "encabezado de archivo compuesto no válido";
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "no contiene un libro de Excel";
        case FREEXL_BIFF_INVALID_SST: return "tabla de textos dañada";
        case FREEXL_CRAFTED_FILE: return "estructura dañada o manipulada";
        default: return "estructura dañada (código " + std::to_string(code) + ")";
    }
}

std::string temporaryFolder() {
    for (const char* name : {"TMPDIR", "TEMP"})
        if (const char* dir = std::getenv(name); dir && *dir) return dir;
    return "/tmp";
}

// A private temporary file, removed when it goes out of scope. mkstemp creates it
// exclusively, readable by its owner only (mingw-w64 has it too). Its folder is taken from
// the environment in its narrow form, which is the form libfreexl's fopen opens by on
// Windows (TEMP there; TMPDIR or /tmp elsewhere).
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        path_ = temporaryFolder() + "/velmora-xls-XXXXXX";
        int fd = mkstemp(path_.data());
        if (fd < 0) throw SheetError("No se puede crear un archivo temporal para leer el libro");
        size_t done = 0;
        while (done < bytes.size()) {
            // Windows' write takes an unsigned count: the bytes go in pieces of at most 1 GiB.
            size_t piece = std::min<size_t>(bytes.size() - done, size_t{1} << 30);
            auto n = ::write(fd, bytes.data() + done, static_cast<unsigned>(piece));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        if (done != bytes.size()) {
            std::remove(path_.c_str());
            throw SheetError("No se puede escribir un archivo temporal para leer el libro");
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string readWholeFile(const std::string& path, uint64_t maxBytes) {
    RequireRegularFile(path);
    std::ifstream in(FilePath(path), std::ios::binary);
    if (!in) throw SheetError("No se puede abrir el archivo " + path);
    in.seekg(0, std::ios::end);
    auto size = static_cast<uint64_t>(in.tellg());
    if (size > maxBytes) throw SheetError("El archivo " + path + " excede el tamaño admitido");
    in.seekg(0);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

class Stream {
public:
    void record(uint16_t type, std::string_view data) {
        put16(type);
        put16(static_cast<uint16_t>(data.size()));
        bytes.append(data);
    }
    void put16(uint16_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    static std::string le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
    static std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v & 0xFFFF)) + le16(static_cast<uint16_t>(v >> 16)); }
    std::string bytes;
};

// The workbook libfreexl reads: one worksheet holding the inline texts, the
// i-th text at row i / 256, column i % 256, and a DIMENSIONS record that
// covers exactly that block.
std::string cleanWorkbook(Biff biff, uint16_t codePage, const std::vector<InlineText>& texts) {
    const bool v8 = biff == Biff::V8;
    const std::string version = Stream::le16(v8 ? 0x0600 : 0x0500);
    Stream s;
    s.record(0x0809, version + Stream::le16(0x0005) + std::string(v8 ? 12 : 4, '\0'));
    // BIFF8 texts are UTF-16 whatever the record says; Excel 95 ones are in
    // the workbook's code page.
    s.record(0x0042, Stream::le16(v8 ? 1200 : codePage));
    const size_t boundSheet = s.bytes.size();
    const std::string name = "Hoja1";
    s.record(0x0085, Stream::le32(0) + std::string("\0\0", 2) + static_cast<char>(name.size()) +
                         (v8 ? std::string(1, '\0') : std::string()) + name);
    s.record(0x000A, "");
    const uint32_t sheetAt = static_cast<uint32_t>(s.bytes.size());
    std::string offset = Stream::le32(sheetAt);
    s.bytes.replace(boundSheet + 4, 4, offset);

    const uint32_t rows = static_cast<uint32_t>(texts.empty() ? 1 : (texts.size() + 255) / 256);
    const uint16_t columns = static_cast<uint16_t>(texts.size() >= 256 ? 256 : std::max<size_t>(texts.size(), 1));
    s.record(0x0809, version + Stream::le16(0x0010) + std::string(v8 ? 12 : 4, '\0'));
    if (v8) s.record(0x0200, Stream::le32(0) + Stream::le32(rows) + Stream::le16(0) + Stream::le16(columns) + Stream::le16(0));
    else s.record(0x0200, Stream::le16(0) + Stream::le16(static_cast<uint16_t>(rows)) + Stream::le16(0) + Stream::le16(columns) + Stream::le16(0));
    for (size_t i = 0; i < texts.size(); ++i)
        s.record(0x0204, Stream::le16(static_cast<uint16_t>(i / 256)) + Stream::le16(static_cast<uint16_t>(i % 256)) +
                             Stream::le16(0) + texts[i].label);
    s.record(0x000A, "");
    return s.bytes;
}

// The inline texts into UTF-8 through libfreexl, added to the sheet.
void convertInlineTexts(Biff biff, uint16_t codePage, const std::vector<InlineText>& texts, SheetCells& sheet,
                        const ReadLimits& limits) {
    if (texts.empty()) return;
    // The block has room for as many texts as an .xls sheet has cells; more
    // can only come from records repeating one address.
    if (texts.size() > 65536u * 256u) throw SheetError("La hoja tiene demasiadas celdas");
    TempFile clean(CompoundFileWithWorkbook(cleanWorkbook(biff, codePage, texts)));
    const void* handle = nullptr;
    int rc = freexl_open(clean.path().c_str(), &handle);
    std::unique_ptr<const void, int (*)(const void*)> guard(handle, [](const void* h) { return h ? freexl_close(h) : 0; });
    if (rc != FREEXL_OK) damaged(freexlError(rc));
    // libfreexl may give up on a record and still report success, without a handle.
    if (!handle) damaged("no se pudieron convertir los textos de la hoja (¿página de códigos no admitida?)");
    if ((rc = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK) damaged(freexlError(rc));
    for (size_t i = 0; i < texts.size(); ++i) {
        FreeXL_CellValue value;
        rc = freexl_get_cell_value(handle, static_cast<unsigned int>(i / 256), static_cast<unsigned short>(i % 256), &value);
        if (rc != FREEXL_OK) damaged(freexlError(rc));
        if (value.type != FREEXL_CELL_TEXT && value.type != FREEXL_CELL_SST_TEXT) damaged("texto de celda no válido");
        std::string_view text = value.value.text_value ? value.value.text_value : "";
        if (sheet.texts.bytes() + text.size() > limits.maxTextBytes)
            throw SheetError("Los textos del libro exceden el tamaño admitido");
        if (sheet.memoryBytes() + text.size() > limits.maxMemoryBytes) throw SheetError(MemoryLimitText(limits));
        sheet.addText(texts[i].row, texts[i].column, sheet.texts.add(text));
    }
}

}  // namespace

SheetCells ReadXls(const std::string& path, const ReadLimits& limits) {
    std::string bytes = readWholeFile(path, limits.maxPartBytes);
    if (bytes.size() >= 2 && isOldBof(u16(bytes, 0))) throw SheetError(kOldExcel);
    auto compound = CompoundFile::parse(bytes);
    if (!compound) throw SheetError("El archivo .xls está dañado: estructura de archivo compuesto no válida");
    if (compound->hasStream("EncryptedPackage")) throw SheetError(kPasswordProtected);
    auto stream = compound->stream("Workbook");
    if (!stream) stream = compound->stream("Book");
    if (!stream) throw SheetError("El archivo .xls está dañado: no contiene un libro de Excel");
    compound.reset();
    bytes.clear();
    bytes.shrink_to_fit();

    SheetCells sheet;
    Globals globals = readGlobals(*stream, sheet, limits);
    if (globals.biff == Biff::V5) {
        auto page = textPage(globals.codePage);
        if (!page)
            throw SheetError("El libro usa la página de códigos " + std::to_string(globals.codePage) +
                             ", que no se admite; ábralo y guárdelo como .xlsx");
        globals.textPage = *page;
    }
    // The active tab when it is a worksheet, else the first worksheet (a chart
    // sheet or a macro sheet holds no cells to load).
    size_t active = globals.activeTab;
    if (active >= globals.sheetOffsets.size() || !globals.isWorksheet[active]) {
        auto first = std::find(globals.isWorksheet.begin(), globals.isWorksheet.end(), true);
        if (first == globals.isWorksheet.end()) throw SheetError("El libro no tiene hojas");
        active = static_cast<size_t>(first - globals.isWorksheet.begin());
    }
    const uint32_t offset = globals.sheetOffsets[active];
    if (offset >= stream->size()) damaged("la hoja activa está fuera del libro");
    std::vector<InlineText> texts = SheetReader(globals, sheet, limits).read(*stream, offset);
    stream.reset();
    convertInlineTexts(globals.biff, globals.textPage.libfreexlPage, texts, sheet, limits);
    sheet.finish();
    return sheet;
}

}  // namespace velmora::sheet
