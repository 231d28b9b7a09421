#pragma once
// The user's regional settings as the workbook code sees them: the decimal
// separator and the short-date pattern. Windows takes these from the control
// panel; here they come from VELMORA_DECIMAL and VELMORA_FECHA, read once.
#include <string>

namespace velmora::sheet {

struct Regional {
    char decimal = '.';                     // "." or ","
    std::string shortDate = "dd/MM/yyyy";   // d, dd, M, MM, yy, yyyy and literal separators

    // The settings of this process (environment read on first use).
    static const Regional& current();
    // Settings from explicit values; an unusable value falls back to the default.
    static Regional from(const char* decimal, const char* shortDate);

    // The character between the fields of the short date ('/' for dd/MM/yyyy).
    char dateSeparator() const;
};

}  // namespace velmora::sheet
