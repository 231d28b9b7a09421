// Our own BIFF8 writer: the records a spreadsheet needs to open one sheet of
// numbers, dates and shared strings, wrapped in a compound file.
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>

#include "sheet/cfb.h"
#include "sheet/error.h"
#include "sheet/readers.h"
#include "sheet/writers.h"
#include "sheet/number_format.h"
#include "sheet/cells.h"
#include "sheet/utf8.h"
#include "sheet/values.h"

namespace velmora::sheet {

namespace {

// The most data one record may carry; the shared-string table is split into CONTINUE records at
// this size.
constexpr size_t kMaxRecordData = 8224;
// The first format index free for custom codes; the FORMAT record below defines the date code
// under it, and XF 16 points at it.
constexpr uint16_t kFirstCustomFormat = 164;
// XF records are numbered in the order written: fifteen style XFs take 0 to 14, so the general
// cell XF is the sixteenth record, index 15.
constexpr uint16_t kGeneralCellXf = 15;
constexpr uint16_t kDateCellXf = 16;

class RecordWriter {
public:
    std::string bytes;

    // The length field is 16 bits, so data must stay under 65536 bytes; callers keep records at or
    // below kMaxRecordData.
    void record(uint16_t type, const std::string& data) {
        put16(type);
        put16(static_cast<uint16_t>(data.size()));
        bytes += data;
    }
    // Little-endian, low byte first: 0x0809 goes out as 09 08.
    void put16(uint16_t v) { bytes += static_cast<char>(v & 0xFF); bytes += static_cast<char>(v >> 8); }
};

struct Data {
    std::string s;
    Data& u8(uint8_t v) { s += static_cast<char>(v); return *this; }
    Data& u16(uint16_t v) { u8(static_cast<uint8_t>(v & 0xFF)); return u8(static_cast<uint8_t>(v >> 8)); }
    Data& u32(uint32_t v) { u16(static_cast<uint16_t>(v & 0xFFFF)); return u16(static_cast<uint16_t>(v >> 16)); }
    Data& f64(double v) { char b[8]; std::memcpy(b, &v, 8); s.append(b, 8); return *this; }
    Data& raw(const std::string& bytes) { s += bytes; return *this; }
};

bool fitsLatin1(const std::u16string& text) {
    for (char16_t c : text)
        if (c > 0xFF) return false;
    return true;
}

// Characters of a string: one byte each when all fit Latin-1, else two.
std::string characterBytes(const std::u16string& text, bool wide) {
    std::string out;
    for (char16_t c : text) {
        // The low byte always goes; a narrow string keeps only that byte, which holds the whole
        // character when every character fits Latin-1.
        out += static_cast<char>(c & 0xFF);
        if (wide) out += static_cast<char>(c >> 8);
    }
    return out;
}

// The length counts UTF-16 units, not bytes: "Arial" with a short length gives 05 00 followed by
// five bytes, seven in all.
Data unicodeString(const std::string& utf8, bool shortLength) {
    std::u16string text = Utf8ToUtf16(utf8);
    bool wide = !fitsLatin1(text);
    Data d;
    if (shortLength) d.u8(static_cast<uint8_t>(text.size()));
    else d.u16(static_cast<uint16_t>(text.size()));
    return d.u8(wide ? 1 : 0).raw(characterBytes(text, wide));
}

// The shared-string table, split into CONTINUE records; a string cut across
// records repeats its one-byte width flag at the start of the next one.
void writeSharedStrings(RecordWriter& out, const std::vector<std::u16string>& strings, uint32_t totalUses) {
    // The first record opens with eight bytes: total text-cell uses, then the count of distinct
    // strings.
    std::vector<std::string> records(1);
    Data head;
    head.u32(totalUses).u32(static_cast<uint32_t>(strings.size()));
    records.back() = head.s;
    for (const std::u16string& text : strings) {
        bool wide = !fitsLatin1(text);
        size_t charSize = wide ? 2 : 1;
        // A string's three-byte header starts a new record unless one character can follow it, so
        // a header is never cut from its first character.
        if (records.back().size() + 3 + charSize > kMaxRecordData) records.emplace_back();
        Data header;
        header.u16(static_cast<uint16_t>(text.size())).u8(wide ? 1 : 0);
        records.back() += header.s;
        std::string chars = characterBytes(text, wide);
        size_t done = 0;
        while (done < chars.size()) {
            // Rounded down to whole characters so a wide character never splits: with 8223 bytes
            // used and wide text, room is (8224-8223)/2*2 = 0 and a new record begins.
            size_t room = (kMaxRecordData - records.back().size()) / charSize * charSize;
            if (room == 0) {
                records.emplace_back(1, static_cast<char>(wide ? 1 : 0));
                continue;
            }
            size_t take = std::min(room, chars.size() - done);
            records.back().append(chars, done, take);
            done += take;
        }
    }
    // The first record is the SST; any further ones are CONTINUE records.
    out.record(0x00FC, records[0]);
    for (size_t i = 1; i < records.size(); ++i) out.record(0x003C, records[i]);
}

std::string bof(uint16_t kind) {
    // Version 0x0600 marks BIFF8; `kind` is 0x0005 for the workbook globals and 0x0010 for a
    // worksheet.
    return Data().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06).s;
}

// `style` chooses a style XF or a cell XF; only a cell XF can mark its number format as applied,
// which the date XF needs.
std::string xf(uint16_t font, uint16_t format, bool style, bool numberFormatApplied) {
    return Data()
        .u16(font)
        .u16(format)
        .u16(style ? 0xFFF5 : 0x0001)
        .u8(0x20)
        .u8(0)
        .u8(0)
        .u8(style ? 0 : (numberFormatApplied ? 0x04 : 0))
        .u32(0)
        .u32(0)
        .u16(0x20C0)
        .s;
}

}  // namespace

void WriteXls(const std::string& path, const WrittenBlock& block, const Regional& regional) {
    // The row and column limits of a BIFF8 sheet.
    if (block.rows > 65536 || block.columns > 256)
        throw SheetError("El libro .xls admite como máximo 65536 filas y 256 columnas");
    std::vector<double> widths;
    if (block.fitColumns) widths = FittedWidths(block, regional);

    // First pass: the shared strings and the cell records of the sheet.
    const int year = Today().year;
    std::vector<std::u16string> strings;
    std::unordered_map<std::string_view, uint32_t> stringIndex;
    uint32_t stringUses = 0;
    RecordWriter cells;
    for (int r = 0; r < block.rows; ++r) {
        for (int c = 0; c < block.columns; ++c) {
            WrittenValue v = ClassifyText(block.at(r, c), regional, year);
            Data d;
            // Every cell record begins with row and column; an empty cell drops this Data unused.
            d.u16(static_cast<uint16_t>(r)).u16(static_cast<uint16_t>(c));
            switch (v.kind) {
                case WrittenKind::Empty: continue;
                case WrittenKind::Number: cells.record(0x0203, d.u16(kGeneralCellXf).f64(v.number).s); break;
                // A date is a NUMBER record like any other; only XF 16, with its date format,
                // makes it show as a date.
                case WrittenKind::Date: cells.record(0x0203, d.u16(kDateCellXf).f64(v.number).s); break;
                case WrittenKind::Text: {
                    auto [it, added] = stringIndex.try_emplace(v.text, static_cast<uint32_t>(strings.size()));
                    if (added) {
                        strings.push_back(Utf8ToUtf16(v.text));
                        if (strings.back().size() > kMaxCellCharacters)
                            throw SheetError("La celda " + Celda(ColumnLetters(static_cast<uint32_t>(c)), r + 1) +
                                             " excede 32767 caracteres");
                    }
                    // Counts every text cell, repeats included, while `strings` grows only for new
                    // texts; both totals go into the SST header.
                    ++stringUses;
                    // LABELSST: the cell holds the string's index in the shared-string table.
                    cells.record(0x00FD, d.u16(kGeneralCellXf).u32(it->second).s);
                    break;
                }
            }
        }
    }

    RecordWriter globals;
    globals.record(0x0809, bof(0x0005));
    globals.record(0x0042, Data().u16(1200).s);                                               // CODEPAGE: UTF-16
    globals.record(0x003D, Data().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258).s);
    globals.record(0x0022, Data().u16(0).s);                                                  // DATEMODE: 1900
    for (int i = 0; i < 4; ++i)
        globals.record(0x0031, Data().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0)
                                   .raw(unicodeString("Arial", true).s).s);
    globals.record(0x041E, Data().u16(kFirstCustomFormat).raw(unicodeString(DateFormatCode(regional), false).s).s);
    // These fifteen fill indexes 0 to 14, so the next two land at 15 and 16 as kGeneralCellXf and
    // kDateCellXf expect; adding an XF before them shifts both.
    for (int i = 0; i < 15; ++i) globals.record(0x00E0, xf(0, 0, true, false));
    globals.record(0x00E0, xf(0, 0, false, false));                    // 15: general cells
    globals.record(0x00E0, xf(0, kFirstCustomFormat, false, true));    // 16: date cells
    globals.record(0x0293, Data().u16(0x8000).u8(0).u8(0xFF).s);        // STYLE: Normal
    // The +4 skips the record header: the first four data bytes of BOUNDSHEET hold the sheet's
    // stream offset, known only once the SST and EOF are written.
    const size_t boundSheetAt = globals.bytes.size() + 4;              // where lbPlyPos goes
    globals.record(0x0085, Data().u32(0).u8(0).u8(0).raw(unicodeString("Hoja1", true).s).s);
    writeSharedStrings(globals, strings, stringUses);
    globals.record(0x000A, "");

    const auto sheetOffset = static_cast<uint32_t>(globals.bytes.size());
    // The sheet's BOF follows the globals directly; the offset is patched in little-endian, so
    // 5000 bytes of globals give 88 13 00 00.
    for (int i = 0; i < 4; ++i) globals.bytes[boundSheetAt + static_cast<size_t>(i)] = static_cast<char>(sheetOffset >> (8 * i));

    RecordWriter sheet;
    sheet.record(0x0809, bof(0x0010));
    // Rows are stored as a 32-bit count and columns as 16 bits; each last value is one past the
    // final used row or column.
    sheet.record(0x0200, Data().u32(0).u32(static_cast<uint32_t>(block.rows)).u16(0)
                             .u16(static_cast<uint16_t>(block.columns)).u16(0).s);  // DIMENSIONS
    for (size_t c = 0; c < widths.size(); ++c) {
        if (widths[c] <= 0) continue;
        auto col = static_cast<uint16_t>(c);
        // Widths are in 1/256 of a character, truncated: 12.5 becomes 3200.
        sheet.record(0x007D, Data().u16(col).u16(col).u16(static_cast<uint16_t>(widths[c] * 256))
                                 .u16(kGeneralCellXf).u16(0).u16(0).s);  // COLINFO
    }
    // Cell records must come after DIMENSIONS and COLINFO and before WINDOW2.
    sheet.bytes += cells.bytes;
    sheet.record(0x023E, Data().u16(0x06B6).u16(0).u16(0).u32(0x40).u16(0).u16(0).u32(0).s);  // WINDOW2
    sheet.record(0x000A, "");

    std::string file = CompoundFileWithWorkbook(globals.bytes + sheet.bytes);
    std::ofstream out(FilePath(path), std::ios::binary | std::ios::trunc);
    if (!out) throw SheetError("No se puede guardar el libro " + path);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    // Closing flushes the stream, so the check after it also catches a failed write.
    out.close();
    if (!out) throw SheetError("No se puede guardar el libro " + path);
}

}  // namespace velmora::sheet
