#pragma once
// The compound file container of .xls workbooks: enough to find a stream by
// name when reading, and to wrap one "Workbook" stream when writing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::sheet {

class CompoundFile {
public:
    // Empty when the bytes are not a well-formed compound file.
    static std::optional<CompoundFile> parse(std::string_view bytes);

    bool hasStream(std::string_view name) const;
    // Empty when missing or when its sector chain is broken.
    std::optional<std::string> stream(std::string_view name) const;

private:
    struct Entry {
        std::string name;  // ASCII upper case
        int type;
        uint32_t start;
        uint64_t size;
    };
    std::optional<std::string> readChain(uint32_t start, uint64_t size, bool mini) const;
    const Entry* find(std::string_view name) const;

    std::string_view bytes_;
    uint32_t sectorSize_ = 512, miniSectorSize_ = 64, miniCutoff_ = 4096;
    std::vector<uint32_t> fat_, miniFat_;
    std::vector<Entry> entries_;
    std::string miniStream_;
};

// A compound file holding one stream "Workbook" with these bytes.
std::string CompoundFileWithWorkbook(std::string workbookStream);

}  // namespace velmora::sheet
