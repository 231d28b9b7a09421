// Conversion between the program's UTF-8 text and the ISO8859_1 text of the database.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::db {

// Throws Error naming the first character that ISO8859_1 cannot hold, or saying the
// text is not valid UTF-8. Never substitutes a character.
std::string utf8ToLatin1(std::string_view utf8);
std::string latin1ToUtf8(std::string_view latin1);

// The first character of the text that ISO8859_1 cannot hold, as it is written in the
// text (a byte of broken UTF-8 counts as such a character); nothing when all fit.
std::optional<std::string> firstUnstorableCharacter(std::string_view utf8);

}  // namespace velmora::db
