// .xls (BIFF) reader: libfreexl gives the cell values and its date detection;
// a short scan of our own over the record stream finds what freexl does not
// tell: the active sheet, encryption, formula results (freexl skips formula
// cells) and booleans and errors (which it reports as plain integers).
#include <freexl.h>
#include <unistd.h>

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

struct Record {
    uint16_t type;
    std::string_view data;
};

// Walks the records of a substream from `offset` to its EOF record.
template <typename Visit>
void walkRecords(std::string_view stream, size_t offset, Visit&& visit) {
    while (offset + 4 <= stream.size()) {
        uint16_t type = u16(stream, offset), length = u16(stream, offset + 2);
        if (offset + 4 + length > stream.size()) return;
        if (!visit(Record{type, stream.substr(offset + 4, length)})) return;
        if (type == 0x000A) return;  // EOF
        offset += 4 + static_cast<size_t>(length);
    }
}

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

// The cached result of a formula cell, or a boolean or error constant.
struct OwnValue {
    enum class Kind { Number, Date, Text, Bool, Error } kind;
    double number = 0;
    Date date;
    std::string text;
    uint8_t code = 0;
};

struct BiffFacts {
    bool encrypted = false;
    bool date1904 = false;
    std::string activeSheetName;
    std::map<std::pair<uint32_t, uint32_t>, OwnValue> ownValues;  // (row, column), zero-based
};

std::string unicodeText(std::string_view data, size_t at, size_t count, bool wide) {
    std::u16string units;
    for (size_t i = 0; i < count; ++i, at += wide ? 2 : 1) {
        if (at + (wide ? 2 : 1) > data.size()) break;
        units += wide ? static_cast<char16_t>(u16(data, at)) : static_cast<char16_t>(static_cast<unsigned char>(data[at]));
    }
    return Utf16ToUtf8(units);
}

std::string sheetName(std::string_view data) {
    if (data.size() < 8) return {};
    return unicodeText(data, 8, static_cast<unsigned char>(data[6]), (static_cast<unsigned char>(data[7]) & 1) != 0);
}

// Which cell formats show dates: built-in ones by number, custom ones by code.
struct FormatTable {
    std::vector<uint16_t> xfFormat;
    std::map<uint16_t, bool> customIsDate;
    bool isDate(uint16_t xf) const {
        if (xf >= xfFormat.size()) return false;
        auto custom = customIsDate.find(xfFormat[xf]);
        return custom != customIsDate.end() ? custom->second : IsBuiltInDateFormat(xfFormat[xf]);
    }
};

void readFormulaResult(const Record& r, const FormatTable& formats, bool date1904, BiffFacts& facts,
                       std::pair<uint32_t, uint32_t>& pendingString) {
    std::pair<uint32_t, uint32_t> cell{u16(r.data, 0), u16(r.data, 2)};
    OwnValue v{};
    if (u16(r.data, 12) != 0xFFFF) {
        std::memcpy(&v.number, r.data.data() + 6, 8);
        v.kind = OwnValue::Kind::Number;
        if (formats.isDate(u16(r.data, 4))) {
            if (auto date = DateFromSerial(v.number, date1904)) {
                v.kind = OwnValue::Kind::Date;
                v.date = *date;
            }
        }
    } else {
        switch (static_cast<uint8_t>(r.data[6])) {
            case 0: pendingString = cell; return;  // the text follows in a STRING record
            case 1: v.kind = OwnValue::Kind::Bool; v.code = static_cast<uint8_t>(r.data[8]); break;
            case 2: v.kind = OwnValue::Kind::Error; v.code = static_cast<uint8_t>(r.data[8]); break;
            case 3: v.kind = OwnValue::Kind::Text; break;
            default: return;
        }
    }
    facts.ownValues[cell] = v;
}

BiffFacts scanBiff(std::string_view stream) {
    BiffFacts facts;
    FormatTable formats;
    uint16_t activeTab = 0;
    std::vector<std::pair<uint32_t, std::string>> sheets;  // substream offset, name
    std::vector<bool> isWorksheet;
    walkRecords(stream, 0, [&](const Record& r) {
        if (r.type == 0x002F) facts.encrypted = true;                                   // FILEPASS
        if (r.type == 0x0022 && r.data.size() >= 2) facts.date1904 = u16(r.data, 0) == 1;  // DATEMODE
        if (r.type == 0x003D && r.data.size() >= 12) activeTab = u16(r.data, 10);        // WINDOW1
        if (r.type == 0x00E0 && r.data.size() >= 4) formats.xfFormat.push_back(u16(r.data, 2));  // XF
        if (r.type == 0x041E && r.data.size() >= 5)                                      // FORMAT
            formats.customIsDate[u16(r.data, 0)] =
                IsDateFormatCode(unicodeText(r.data, 5, u16(r.data, 2), (static_cast<unsigned char>(r.data[4]) & 1) != 0));
        if (r.type == 0x0085 && r.data.size() >= 8) {                                    // BOUNDSHEET
            sheets.push_back({u32(r.data, 0), sheetName(r.data)});
            isWorksheet.push_back(static_cast<unsigned char>(r.data[5]) == 0);
        }
        return true;
    });
    if (sheets.empty()) return facts;
    size_t active = activeTab < sheets.size() && isWorksheet[activeTab] ? activeTab : 0;
    facts.activeSheetName = sheets[active].second;
    std::pair<uint32_t, uint32_t> pendingString{UINT32_MAX, UINT32_MAX};
    walkRecords(stream, sheets[active].first, [&](const Record& r) {
        if (r.type == 0x0205 && r.data.size() >= 8) {  // BOOLERR
            OwnValue v{};
            v.kind = r.data[7] != 0 ? OwnValue::Kind::Error : OwnValue::Kind::Bool;
            v.code = static_cast<uint8_t>(r.data[6]);
            facts.ownValues[{u16(r.data, 0), u16(r.data, 2)}] = v;
        } else if (r.type == 0x0006 && r.data.size() >= 14) {  // FORMULA
            readFormulaResult(r, formats, facts.date1904, facts, pendingString);
        } else if (r.type == 0x0207 && r.data.size() >= 3 && pendingString.first != UINT32_MAX) {  // STRING
            OwnValue v{};
            v.kind = OwnValue::Kind::Text;
            v.text = unicodeText(r.data, 3, u16(r.data, 0), (static_cast<unsigned char>(r.data[2]) & 1) != 0);
            facts.ownValues[pendingString] = v;
            pendingString = {UINT32_MAX, UINT32_MAX};
        }
        return true;
    });
    return facts;
}

// freexl trusts the lengths inside records (a FORMAT record claiming more
// characters than it holds makes it read past its buffer), so every record it
// reads is checked first. Returns the first problem found, empty when sound.
class RecordCheck {
public:
    RecordCheck(std::string_view stream, uint64_t maxCells) : stream_(stream), maxCells_(maxCells) {}

    std::string run() {
        if (stream_.size() < 8 || u16(stream_, 0) != 0x0809 || u16(stream_, 2) < 4 || u16(stream_, 4) != 0x0600)
            return "sólo se admiten libros de Excel 97 o posterior (BIFF8)";
        size_t at = 0;
        while (at + 4 <= stream_.size()) {
            uint16_t type = u16(stream_, at), length = u16(stream_, at + 2);
            if (length > kMaxRecord) return "registro demasiado largo";
            if (at + 4 + length > stream_.size()) return "registro cortado al final del libro";
            std::string_view data = stream_.substr(at + 4, length);
            if (type == 0x00FC) {
                std::string why = checkSharedStrings(at);
                if (!why.empty()) return why;
            } else if (!recordIsSound(type, data)) {
                return "registro 0x" + hex(type) + " no válido";
            }
            if (std::string why = checkCellPlace(type, data); !why.empty()) return why;
            at += 4 + static_cast<size_t>(length);
        }
        return {};
    }

private:
    static constexpr uint16_t kMaxRecord = 8224;

    // freexl sizes a sheet's cell table from its DIMENSIONS record and then
    // stores cells into it: one DIMENSIONS per sheet, before its cells, and
    // every cell inside it.
    std::string checkCellPlace(uint16_t type, std::string_view d) {
        if (type == 0x0809) {
            dimensionsSeen_ = false;
            rows_ = columns_ = 0;
            return {};
        }
        if (type == 0x0200) {
            uint32_t firstRow = u32(d, 0), endRow = u32(d, 4);
            uint16_t firstColumn = u16(d, 8), endColumn = u16(d, 10);
            if (dimensionsSeen_ || firstRow > endRow || endRow > 65536 || firstColumn > endColumn || endColumn > 256)
                return "registro DIMENSIONS no válido";
            // freexl allocates the whole rectangle from row 1 and column A.
            if (static_cast<uint64_t>(endRow) * endColumn > maxCells_) return "la hoja tiene demasiadas celdas";
            dimensionsSeen_ = true;
            rows_ = endRow;
            columns_ = endColumn;
            return {};
        }
        uint32_t row = 0, firstColumn = 0, lastColumn = 0;
        switch (type) {
            case 0x0203: case 0x027E: case 0x00FD: case 0x0204: case 0x00D6: case 0x0205: case 0x0006: case 0x0201:
                row = u16(d, 0);
                firstColumn = lastColumn = u16(d, 2);
                break;
            case 0x00BD: case 0x00BE:  // MULRK, MULBLANK: row, first column, ..., last column
                if (d.size() < 6) return "registro 0x" + hex(type) + " no válido";
                row = u16(d, 0);
                firstColumn = u16(d, 2);
                lastColumn = u16(d, d.size() - 2);
                if (lastColumn < firstColumn ||
                    (type == 0x00BD && (d.size() - 6) / 6 != lastColumn - firstColumn + 1))
                    return "registro 0x" + hex(type) + " no válido";
                break;
            default: return {};
        }
        if (!dimensionsSeen_ || row >= rows_ || lastColumn >= columns_)
            return "celda fuera de las dimensiones de la hoja";
        return {};
    }

    static std::string hex(uint16_t v) {
        char b[8];
        std::snprintf(b, sizeof b, "%04X", v);
        return b;
    }

    // A string of `count` characters whose flags byte is at `flagsAt` fits in `data`.
    static bool stringFits(std::string_view data, size_t flagsAt, size_t count) {
        if (flagsAt >= data.size()) return count == 0 && flagsAt <= data.size();
        size_t width = (static_cast<unsigned char>(data[flagsAt]) & 1) ? 2 : 1;
        return flagsAt + 1 + count * width <= data.size();
    }

    static bool recordIsSound(uint16_t type, std::string_view d) {
        switch (type) {
            case 0x0809: return d.size() >= 8;                                              // BOF
            case 0x0042: case 0x0022: return d.size() >= 2;                                 // CODEPAGE, DATEMODE
            case 0x00E0: return d.size() >= 20;                                             // XF
            case 0x041E: return d.size() >= 5 && stringFits(d, 4, u16(d, 2));              // FORMAT
            case 0x0085: return d.size() >= 8 && stringFits(d, 7, static_cast<unsigned char>(d[6]));  // BOUNDSHEET
            case 0x0200: return d.size() >= 14;                                             // DIMENSIONS
            case 0x0203: return d.size() >= 14;                                             // NUMBER
            case 0x027E: return d.size() >= 10;                                             // RK
            case 0x00BD: return d.size() >= 6 && (d.size() - 6) % 6 == 0;                   // MULRK
            case 0x00FD: return d.size() >= 10;                                             // LABELSST
            case 0x0205: return d.size() >= 8;                                              // BOOLERR
            case 0x0204: case 0x00D6: return d.size() >= 9 && stringFits(d, 8, u16(d, 6));  // LABEL, RSTRING
            case 0x0006: return d.size() >= 20;                                             // FORMULA
            case 0x0207: return d.size() >= 3 && stringFits(d, 2, u16(d, 0));               // STRING
            case 0x0201: return d.size() >= 6;                                              // BLANK
            case 0x00BE: return d.size() >= 6;                                              // MULBLANK
            default: return true;
        }
    }

    // The shared-string table and its CONTINUE records, walked string by
    // string: every claimed string must be there, and nothing may overrun.
    std::string checkSharedStrings(size_t sstAt) {
        std::vector<std::string_view> pieces;
        for (size_t at = sstAt; at + 4 <= stream_.size();) {
            uint16_t type = u16(stream_, at), length = u16(stream_, at + 2);
            if ((at != sstAt && type != 0x003C) || length > kMaxRecord || at + 4 + length > stream_.size()) break;
            pieces.push_back(stream_.substr(at + 4, length));
            at += 4 + static_cast<size_t>(length);
        }
        size_t piece = 0, pos = 8;
        if (pieces[0].size() < 8) return "tabla de textos dañada";
        const uint32_t unique = u32(pieces[0], 4);
        auto take = [&](size_t n) -> bool {  // skips n bytes of non-character data
            while (n > 0) {
                if (piece >= pieces.size()) return false;
                size_t room = pieces[piece].size() - pos;
                size_t step = std::min(room, n);
                pos += step;
                n -= step;
                if (pos == pieces[piece].size() && n > 0) { ++piece; pos = 0; }
            }
            return true;
        };
        auto nextByte = [&](uint8_t& out) -> bool {
            while (piece < pieces.size() && pos >= pieces[piece].size()) { ++piece; pos = 0; }
            if (piece >= pieces.size()) return false;
            out = static_cast<uint8_t>(pieces[piece][pos++]);
            return true;
        };
        for (uint32_t i = 0; i < unique; ++i) {
            uint8_t lo, hi, flags;
            if (!nextByte(lo) || !nextByte(hi) || !nextByte(flags)) return "tabla de textos dañada";
            size_t chars = lo | static_cast<size_t>(hi) << 8;
            size_t runs = 0, ext = 0;
            if (flags & 0x08) {
                uint8_t a, b;
                if (!nextByte(a) || !nextByte(b)) return "tabla de textos dañada";
                runs = a | static_cast<size_t>(b) << 8;
            }
            if (flags & 0x04) {
                uint8_t b[4];
                for (uint8_t& x : b)
                    if (!nextByte(x)) return "tabla de textos dañada";
                ext = b[0] | static_cast<size_t>(b[1]) << 8 | static_cast<size_t>(b[2]) << 16 | static_cast<size_t>(b[3]) << 24;
            }
            // Characters may continue in the next record after a new flags byte.
            size_t width = (flags & 1) ? 2 : 1;
            while (chars > 0) {
                if (piece >= pieces.size()) return "tabla de textos dañada";
                if (pos >= pieces[piece].size()) {
                    if (++piece >= pieces.size()) return "tabla de textos dañada";
                    pos = 0;
                    width = (static_cast<uint8_t>(pieces[piece][pos++]) & 1) ? 2 : 1;
                    continue;
                }
                size_t fit = std::min(chars, (pieces[piece].size() - pos) / width);
                if (fit == 0) return "tabla de textos dañada";
                pos += fit * width;
                chars -= fit;
            }
            if (!take(runs * 4) || !take(ext)) return "tabla de textos dañada";
        }
        return {};
    }

    std::string_view stream_;
    uint64_t maxCells_;
    bool dimensionsSeen_ = false;
    uint32_t rows_ = 0, columns_ = 0;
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

std::optional<Date> dateFromFreexl(const char* text) {
    std::string_view s = text ? text : "";
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
        int y = std::atoi(std::string(s.substr(0, 4)).c_str());
        int m = std::atoi(std::string(s.substr(5, 2)).c_str());
        int d = std::atoi(std::string(s.substr(8, 2)).c_str());
        if (isValidDate(y, m, d)) return Date{y, m, d};
    }
    return std::nullopt;
}

// A private temporary file, removed when it goes out of scope.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/velmora-xls-XXXXXX";
        int fd = mkstemp(path_.data());
        if (fd < 0) throw SheetError("No se puede crear un archivo temporal para leer el libro");
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SheetError("No se puede abrir el archivo " + path);
    in.seekg(0, std::ios::end);
    auto size = static_cast<uint64_t>(in.tellg());
    if (size > maxBytes) throw SheetError("El archivo " + path + " excede el tamaño admitido");
    in.seekg(0);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

}  // namespace

SheetCells ReadXls(const std::string& path, const ReadLimits& limits) {
    std::string bytes = readWholeFile(path, limits.maxPartBytes);
    auto compound = CompoundFile::parse(bytes);
    if (!compound) throw SheetError("El archivo .xls está dañado: estructura de archivo compuesto no válida");
    if (compound->hasStream("EncryptedPackage"))
        throw SheetError("El libro está protegido con contraseña; guárdelo sin contraseña");
    auto stream = compound->stream("Workbook");
    if (!stream) stream = compound->stream("Book");
    if (!stream) throw SheetError("El archivo .xls está dañado: no contiene un libro de Excel");
    BiffFacts facts = scanBiff(*stream);
    if (facts.encrypted) throw SheetError("El libro está protegido con contraseña; guárdelo sin contraseña");
    if (std::string why = RecordCheck(*stream, limits.maxCells).run(); !why.empty()) throw SheetError("El archivo .xls está dañado: " + why);
    if (facts.encrypted) throw SheetError("El libro está protegido con contraseña; guárdelo sin contraseña");
    bytes.clear();
    bytes.shrink_to_fit();

    // freexl reads the container itself, and its container code trusts the
    // file's sector tables. It gets a clean container of our own making that
    // holds only the workbook stream we already extracted and checked.
    TempFile clean(CompoundFileWithWorkbook(std::move(*stream)));
    const void* handle = nullptr;
    int rc = freexl_open(clean.path().c_str(), &handle);
    std::unique_ptr<const void, int (*)(const void*)> guard(handle, freexl_close);
    if (rc != FREEXL_OK) throw SheetError("El archivo .xls está dañado: " + freexlError(rc));

    unsigned int sheetCount = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0)
        throw SheetError("El libro no tiene hojas");
    unsigned short active = 0;
    for (unsigned short i = 0; i < sheetCount && i < 0xFFFF; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, i, &name) == FREEXL_OK && name && facts.activeSheetName == name) {
            active = i;
            break;
        }
    }
    if ((rc = freexl_select_active_worksheet(handle, active)) != FREEXL_OK)
        throw SheetError("El archivo .xls está dañado: " + freexlError(rc));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if ((rc = freexl_worksheet_dimensions(handle, &rows, &columns)) != FREEXL_OK)
        throw SheetError("El archivo .xls está dañado: " + freexlError(rc));

    SheetCells sheet;
    auto addOwn = [&](uint32_t r, uint32_t c, const OwnValue& v) {
        switch (v.kind) {
            case OwnValue::Kind::Number: sheet.addNumber(r + 1, c, v.number); break;
            case OwnValue::Kind::Date: sheet.addDate(r + 1, c, v.date); break;
            case OwnValue::Kind::Text: sheet.addText(r + 1, c, sheet.texts.add(v.text)); break;
            case OwnValue::Kind::Bool: sheet.addBoolean(r + 1, c, v.code != 0); break;
            case OwnValue::Kind::Error: sheet.addError(r + 1, c, sheet.texts.add(errorText(v.code))); break;
        }
    };
    for (unsigned int r = 0; r < rows && r < kMaxRows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK || value.type == FREEXL_CELL_NULL) continue;
            if (sheet.cellCount() >= limits.maxCells) throw SheetError("La hoja tiene demasiadas celdas");
            if (facts.ownValues.count({r, c})) continue;  // added below
            switch (value.type) {
                case FREEXL_CELL_INT: sheet.addNumber(r + 1, c, value.value.int_value); break;
                case FREEXL_CELL_DOUBLE: sheet.addNumber(r + 1, c, value.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: {
                    std::string_view text = value.value.text_value ? value.value.text_value : "";
                    if (sheet.texts.bytes() + text.size() > limits.maxTextBytes)
                        throw SheetError("Los textos del libro exceden el tamaño admitido");
                    sheet.addText(r + 1, c, sheet.texts.add(text));
                    break;
                }
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    if (auto date = dateFromFreexl(value.value.text_value)) sheet.addDate(r + 1, c, *date);
                    break;
                case FREEXL_CELL_TIME: sheet.addDate(r + 1, c, {1899, 12, 30}); break;  // a time alone: day zero
                default: break;
            }
        }
    }
    // Formula results and boolean or error constants, which freexl leaves out.
    for (const auto& [cell, v] : facts.ownValues) {
        if (cell.first >= kMaxRows || cell.second >= 256) continue;
        if (sheet.cellCount() >= limits.maxCells) throw SheetError("La hoja tiene demasiadas celdas");
        addOwn(cell.first, cell.second, v);
    }
    sheet.finish();
    return sheet;
}

WorkbookFormat DetectFormat(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SheetError("No se puede abrir el archivo: " + path);
    char head[8] = {};
    in.read(head, sizeof head);
    std::string_view h(head, static_cast<size_t>(in.gcount()));
    if (h.size() >= 4 && h.substr(0, 2) == "PK" && (h.substr(2, 2) == "\x03\x04" || h.substr(2, 2) == "\x05\x06"))
        return WorkbookFormat::Xlsx;
    if (h == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return WorkbookFormat::Xls;
    return WorkbookFormat::Unknown;
}

SheetCells ReadWorkbook(const std::string& path, const ReadLimits& limits) {
    switch (DetectFormat(path)) {
        case WorkbookFormat::Xlsx: return ReadXlsx(path, limits);
        case WorkbookFormat::Xls: return ReadXls(path, limits);
        default: break;
    }
    throw SheetError("El archivo no es un libro de Excel (.xls o .xlsx): " + path);
}

}  // namespace velmora::sheet
