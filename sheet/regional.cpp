/*
 * Builds regional settings from two texts, keeping each default unless the given value passes its
 * check, and caches the process settings.
 */
#include "sheet/regional.h"

#include <cstdlib>

namespace velmora::sheet {

namespace {

// A pattern is usable when it names day, month and year once each.
bool usableDatePattern(const std::string& p) {
    int day = 0, month = 0, year = 0;
    // Walks runs of one repeated character: "dd/MM/yyyy" gives dd, /, MM, /, yyyy, each field
    // once, and passes; "ddd", "yyy" or a second "d" run fail.
    for (size_t i = 0; i < p.size();) {
        char c = p[i];
        size_t run = 1;
        while (i + run < p.size() && p[i + run] == c) ++run;
        if (c == 'd') { if (run > 2) return false; ++day; }
        else if (c == 'M') { if (run > 2) return false; ++month; }
        else if (c == 'y') { if (run != 2 && run != 4) return false; ++year; }
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;
        i += run;
    }
    return day == 1 && month == 1 && year == 1;
}

}  // namespace

Regional Regional::from(const char* decimal, const char* shortDate) {
    Regional r;
    if (decimal && (std::string(decimal) == "," || std::string(decimal) == ".")) r.decimal = decimal[0];
    if (shortDate && usableDatePattern(shortDate)) r.shortDate = shortDate;
    return r;
}

const Regional& Regional::current() {
    // A function-local static: the environment is read on the first call only.
    static const Regional settings = from(std::getenv("VELMORA_DECIMAL"), std::getenv("VELMORA_FECHA"));
    return settings;
}

char Regional::dateSeparator() const {
    for (char c : shortDate)
        if (c != 'd' && c != 'M' && c != 'y') return c;
    // Reached when every character is a field letter, as in "ddMMyyyy".
    return '/';
}

}  // namespace velmora::sheet
