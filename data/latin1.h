// Conversion between the program's UTF-8 text and the ISO8859_1 text of the database.
#pragma once

#include <string>
#include <string_view>

namespace velmora::db {

// Throws Error naming the first character that ISO8859_1 cannot hold, or saying the
// text is not valid UTF-8. Never substitutes a character.
std::string utf8ToLatin1(std::string_view utf8);
std::string latin1ToUtf8(std::string_view latin1);

}  // namespace velmora::db
