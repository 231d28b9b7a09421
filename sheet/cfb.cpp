/*
 * Reads and writes Compound File Binary containers, the sector-based format that holds legacy
 * Excel workbooks. parse checks the header, collects the FAT from the header's 109 slots and the
 * DIFAT chain, reads the 128-byte directory entries, and then loads the mini stream and the mini
 * FAT. stream() later finds a stream entry by case-insensitive name and follows its chain through
 * readChain, in the mini stream when its size is under the cutoff. CompoundFileWithWorkbook goes
 * the other way: it builds a file of 512-byte sectors holding one stream named Workbook, its
 * directory, its FAT and any DIFAT sectors it needs.
 */
#include "sheet/cfb.h"

#include <cstdint>
#include <cstring>

namespace velmora::sheet {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};

// Little-endian reads, as the format stores every integer.
uint16_t u16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t u32(std::string_view b, size_t at) { return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16; }

void put16(std::string& out, size_t at, uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& out, size_t at, uint32_t v) {
    put16(out, at, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, at + 2, static_cast<uint16_t>(v >> 16));
}

// Names are compared upper-cased, so lookups ignore ASCII case.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace

std::optional<CompoundFile> CompoundFile::parse(std::string_view bytes) {
    if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
    CompoundFile file;
    file.bytes_ = bytes;
    uint16_t sectorShift = u16(bytes, 0x1E), miniShift = u16(bytes, 0x20);
    // Only 512- or 4096-byte sectors and 64-byte mini sectors are accepted.
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) return std::nullopt;
    file.sectorSize_ = 1u << sectorShift;
    file.miniSectorSize_ = 1u << miniShift;
    file.miniCutoff_ = u32(bytes, 0x38);
    const uint64_t sectorCount = bytes.size() / file.sectorSize_;  // includes the header sector
    const uint32_t perSector = file.sectorSize_ / 4;
    // Sector n starts at (n + 1) sector sizes, because the header fills the first sector-sized
    // slot. Sectors that would run past the end are refused.
    auto sectorOffset = [&](uint32_t sector) -> std::optional<size_t> {
        uint64_t offset = (static_cast<uint64_t>(sector) + 1) * file.sectorSize_;
        if (offset + file.sectorSize_ > bytes.size()) return std::nullopt;
        return offset;
    };

    // Sectors of the FAT: 109 in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatSectors;
    const uint32_t fatCount = u32(bytes, 0x2C);
    // A FAT count larger than the file's sector count is refused. This also bounds the loops
    // below.
    if (fatCount > sectorCount) return std::nullopt;
    for (uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(u32(bytes, 0x4C + i * 4));
    uint32_t difat = u32(bytes, 0x44);
    for (uint64_t steps = 0; fatSectors.size() < fatCount && difat != kEndOfChain && difat != kFreeSector; ++steps) {
        auto at = sectorOffset(difat);
        // The steps limit stops a DIFAT chain that loops.
        if (!at || steps > sectorCount) return std::nullopt;
        // Each DIFAT sector holds perSector - 1 FAT sector numbers, and its last slot links to the
        // next DIFAT sector.
        for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(bytes, *at + i * 4));
        difat = u32(bytes, *at + (perSector - 1) * 4);
    }
    if (fatSectors.size() != fatCount) return std::nullopt;
    for (uint32_t sector : fatSectors) {
        auto at = sectorOffset(sector);
        if (!at) return std::nullopt;
        for (uint32_t i = 0; i < perSector; ++i) file.fat_.push_back(u32(bytes, *at + i * 4));
    }

    auto directory = file.readChain(u32(bytes, 0x30), UINT64_MAX, false);
    if (!directory) return std::nullopt;
    for (size_t at = 0; at + 128 <= directory->size(); at += 128) {
        std::string_view raw(directory->data() + at, 128);
        uint16_t nameBytes = u16(raw, 0x40);
        Entry e;
        // Names are UTF-16, with at most 31 characters read. Characters above 127 become '?', so
        // non-ASCII names can only match by those question marks.
        for (size_t i = 0; i + 1 < nameBytes && i < 62; i += 2) {
            uint16_t ch = u16(raw, i);
            if (ch == 0) break;
            e.name += ch < 128 ? static_cast<char>(ch) : '?';
        }
        e.name = upperAscii(e.name);
        e.type = static_cast<unsigned char>(raw[0x42]);
        e.start = u32(raw, 0x74);
        // Only 4096-byte-sector files use the high 32 bits of the size.
        e.size = sectorShift == 9 ? u32(raw, 0x78) : (u32(raw, 0x78) | static_cast<uint64_t>(u32(raw, 0x7C)) << 32);
        file.entries_.push_back(e);
    }
    // The first entry must be the root, type 5.
    if (file.entries_.empty() || file.entries_[0].type != 5) return std::nullopt;

    // The mini stream lives in the root entry's chain; its FAT in its own chain.
    if (auto mini = file.readChain(file.entries_[0].start, file.entries_[0].size, false)) file.miniStream_ = *mini;
    uint32_t miniFatStart = u32(bytes, 0x3C);
    // The mini stream and mini FAT are optional. If their chains fail to read, they stay empty and
    // only mini streams become unreadable. The mini stream is loaded first, because mini reads
    // bound their steps by its size.
    if (miniFatStart != kEndOfChain) {
        if (auto miniFat = file.readChain(miniFatStart, UINT64_MAX, false))
            for (size_t i = 0; i + 4 <= miniFat->size(); i += 4) file.miniFat_.push_back(u32(*miniFat, i));
    }
    return file;
}

std::optional<std::string> CompoundFile::readChain(uint32_t start, uint64_t size, bool mini) const {
    const std::vector<uint32_t>& table = mini ? miniFat_ : fat_;
    const uint32_t unit = mini ? miniSectorSize_ : sectorSize_;
    // A chain can hold no more sectors than the file has; more means a loop.
    const size_t maxSteps = (mini ? miniStream_.size() : bytes_.size()) / unit;
    std::string out;
    uint32_t sector = start;
    // With size UINT64_MAX the whole chain is read; otherwise reading stops once size bytes are
    // in.
    for (size_t steps = 0; sector != kEndOfChain && out.size() < size; ++steps) {
        if (sector >= table.size() || steps >= maxSteps) return std::nullopt;
        size_t offset;
        std::string_view source;
        if (mini) {
            // The mini stream has no header, so mini sector n starts at n × 64.
            offset = static_cast<size_t>(sector) * unit;
            source = miniStream_;
        } else {
            offset = (static_cast<size_t>(sector) + 1) * unit;
            source = bytes_;
        }
        if (offset + unit > source.size()) return std::nullopt;
        out.append(source.substr(offset, unit));
        sector = table[sector];
    }
    if (size != UINT64_MAX) {
        // A 100-byte mini stream reads two 64-byte sectors, 128 bytes in all, which are cut back
        // to 100. A chain that ends short of the size is refused.
        if (out.size() < size) return std::nullopt;
        out.resize(size);
    }
    return out;
}

const CompoundFile::Entry* CompoundFile::find(std::string_view name) const {
    std::string wanted = upperAscii(std::string(name));
    for (const Entry& e : entries_)
        if (e.type == 2 && e.name == wanted) return &e;
    return nullptr;
}

bool CompoundFile::hasStream(std::string_view name) const { return find(name) != nullptr; }

std::optional<std::string> CompoundFile::stream(std::string_view name) const {
    const Entry* e = find(name);
    if (!e) return std::nullopt;
    // Streams under the cutoff read from the header live in the mini stream.
    return readChain(e->start, e->size, e->size < miniCutoff_);
}

std::string CompoundFileWithWorkbook(std::string stream) {
    // Streams under 4096 bytes would belong in the mini stream; padding the
    // workbook stream to that size keeps the file to plain sectors.
    if (stream.size() < 4096) stream.resize(4096, '\0');
    const uint32_t streamSectors = static_cast<uint32_t>((stream.size() + 511) / 512);
    uint32_t fatSectors = 1, difatSectors = 0;
    // The FAT must also cover its own sectors and the DIFAT sectors, so the counts are recomputed
    // until they stop changing. Each FAT sector holds 128 entries, the header holds 109 FAT sector
    // numbers, and each DIFAT sector holds 127 plus a link. Example: a 1 MiB stream is 2048
    // sectors; 2050 sectors need 17 FAT sectors, and 2066 sectors still need 17.
    while (true) {
        uint32_t total = streamSectors + 1 + fatSectors + difatSectors;
        uint32_t neededFat = (total + 127) / 128;
        uint32_t neededDifat = neededFat > 109 ? (neededFat - 109 + 126) / 127 : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors) break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    // Layout: the stream sectors first, then the one directory sector, then the FAT, then the
    // DIFAT.
    const uint32_t directorySector = streamSectors;
    const uint32_t firstFat = directorySector + 1;
    const uint32_t firstDifat = firstFat + fatSectors;
    const uint32_t totalSectors = firstDifat + difatSectors;

    std::vector<uint32_t> fat(static_cast<size_t>(fatSectors) * 128, kFreeSector);
    // The stream's chain runs through consecutive sectors and ends at its last one.
    for (uint32_t s = 0; s < streamSectors; ++s) fat[s] = s + 1 < streamSectors ? s + 1 : kEndOfChain;
    fat[directorySector] = kEndOfChain;
    for (uint32_t s = 0; s < fatSectors; ++s) fat[firstFat + s] = kFatSector;
    for (uint32_t s = 0; s < difatSectors; ++s) fat[firstDifat + s] = kDifatSector;

    std::string out(512 + static_cast<size_t>(totalSectors) * 512, '\0');
    std::memcpy(out.data(), kSignature, 8);
    put16(out, 0x18, 0x003E);
    put16(out, 0x1A, 0x0003);
    put16(out, 0x1C, 0xFFFE);
    put16(out, 0x1E, 9);
    put16(out, 0x20, 6);
    put32(out, 0x2C, fatSectors);
    put32(out, 0x30, directorySector);
    put32(out, 0x38, 4096);
    put32(out, 0x3C, kEndOfChain);
    put32(out, 0x44, difatSectors ? firstDifat : kEndOfChain);
    put32(out, 0x48, difatSectors);
    // FAT sectors past the first 109 are listed only in the DIFAT.
    for (uint32_t i = 0; i < 109; ++i) put32(out, 0x4C + i * 4, i < fatSectors ? firstFat + i : kFreeSector);

    std::memcpy(out.data() + 512, stream.data(), stream.size());

    // Directory: the root entry and the workbook stream as its only child.
    size_t dir = 512 + static_cast<size_t>(directorySector) * 512;
    auto writeEntry = [&](size_t at, const char* name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        size_t length = std::strlen(name);
        for (size_t i = 0; i < length; ++i) put16(out, at + i * 2, static_cast<uint8_t>(name[i]));
        put16(out, at + 0x40, static_cast<uint16_t>((length + 1) * 2));
        out[at + 0x42] = static_cast<char>(type);
        out[at + 0x43] = 1;  // black
        put32(out, at + 0x44, kNoStream);
        put32(out, at + 0x48, kNoStream);
        put32(out, at + 0x4C, child);
        put32(out, at + 0x74, start);
        put32(out, at + 0x78, size);
    };
    // The root has no mini stream (chain end, size 0), and its child is entry 1, the Workbook
    // stream.
    writeEntry(dir, "Root Entry", 5, 1, kEndOfChain, 0);
    writeEntry(dir + 128, "Workbook", 2, kNoStream, 0, static_cast<uint32_t>(stream.size()));
    // The two remaining entries in the sector are left unused, with their sibling and child links
    // set to none.
    for (size_t e = 2; e < 4; ++e) {
        put32(out, dir + e * 128 + 0x44, kNoStream);
        put32(out, dir + e * 128 + 0x48, kNoStream);
        put32(out, dir + e * 128 + 0x4C, kNoStream);
    }

    // The FAT sectors are consecutive, so the whole table is written as one run starting at the
    // first of them.
    for (uint32_t i = 0; i < fat.size(); ++i) put32(out, 512 + static_cast<size_t>(firstFat) * 512 + i * 4, fat[i]);
    for (uint32_t d = 0; d < difatSectors; ++d) {
        size_t at = 512 + static_cast<size_t>(firstDifat + d) * 512;
        for (uint32_t i = 0; i < 127; ++i) {
            // DIFAT sector d lists FAT sectors 109 + d × 127 onward, and its last slot links to
            // the next DIFAT sector or ends the chain.
            uint32_t index = 109 + d * 127 + i;
            put32(out, at + i * 4, index < fatSectors ? firstFat + index : kFreeSector);
        }
        put32(out, at + 127 * 4, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    }
    return out;
}

}  // namespace velmora::sheet
