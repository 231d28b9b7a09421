#pragma once
// UTF-8 <-> UTF-16 for the BIFF records, which hold their texts as UTF-16
// (or Latin-1 when every character fits). Broken sequences become U+FFFD.
#include <string>
#include <string_view>

namespace velmora::sheet {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Characters as a spreadsheet counts them (UTF-16 units) in UTF-8 text.
size_t Utf16Length(std::string_view text);

}  // namespace velmora::sheet
