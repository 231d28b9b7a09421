/*
 * Parses and formats cell texts: dates by a fixed character layout or by the regional short-date
 * pattern, 32-bit integers, regional floats, character counts and cuts over UTF-8, and document
 * folios. Character positions go through byteOffsetOfCharacter, which every cutting helper shares.
 * Dates are written from a pattern cut into runs by patternOf and cached per thread, using a
 * prebuilt digit template when every field has a fixed width. Apart from that cache and the clock
 * read by Today, the functions keep no state.
 */
#include "sheet/values.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <vector>

namespace velmora::sheet {

namespace {

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Byte offset where character number `count` (from 0) starts.
size_t byteOffsetOfCharacter(std::string_view text, size_t count) {
    // Only lead and ASCII bytes count as characters. When the text has fewer characters than
    // count, the result is its size, so a cut past the end takes the whole text.
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(static_cast<unsigned char>(text[i]))) continue;
        if (seen == count) return i;
        ++seen;
    }
    return text.size();
}

// Characters from..from+length-1 (0-based, counted in characters).
std::string_view characters(std::string_view text, size_t from, size_t length) {
    // Both ends clamp to the text's size, so a range past the end gives a shorter or empty view.
    size_t begin = byteOffsetOfCharacter(text, from);
    size_t end = byteOffsetOfCharacter(text, from + length);
    return text.substr(begin, end - begin);
}

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Two-digit years follow the usual fifty-year window around the current year.
int expandTwoDigitYear(int year, int currentYear) {
    // Example with currentYear 2024: the threshold is 1974. "30" gives 1930, which is below it, so
    // it becomes 2030; "80" gives 1980.
    int threshold = currentYear - 50;
    int candidate = (threshold / 100) * 100 + year;
    if (candidate < threshold) candidate += 100;
    return candidate;
}

// Field order of the short-date pattern: a string such as "DMY".
std::string fieldOrder(const std::string& pattern) {
    std::string order;
    for (char c : pattern) {
        // Repeated letters collapse, so "dd/MM/yyyy" gives "DMY". A pattern that does not yield
        // exactly three fields falls back to "DMY".
        char field = c == 'd' ? 'D' : c == 'M' ? 'M' : c == 'y' ? 'Y' : 0;
        if (field && (order.empty() || order.back() != field)) order += field;
    }
    return order.size() == 3 ? order : "DMY";
}

// A run of one pattern character: "dd", "/", "yyyy".
struct PatternRun {
    char c;
    size_t length;
};

// A short-date pattern cut into its runs and, when every field has a fixed width (dd, MM,
// yy, yyyy), its text with zeros for the digits and where each field's digits go.
struct DatePattern {
    std::string text;
    std::vector<PatternRun> runs;
    bool fixed = true;
    std::string zeros;
    struct Field {
        char c;
        size_t at, width;
    };
    std::vector<Field> fields;
};

// Every date cell of a sheet is written with the same pattern: it is worked out once per
// pattern and thread.
const DatePattern& patternOf(const std::string& text) {
    // One pattern is cached per thread, and a different pattern text rebuilds it. The returned
    // reference holds until the next call with another pattern on that thread.
    thread_local DatePattern cached;
    thread_local bool ready = false;
    if (ready && cached.text == text) return cached;
    cached = DatePattern{text, {}, true, {}, {}};
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        size_t run = 1;
        while (i + run < text.size() && text[i + run] == c) ++run;
        cached.runs.push_back({c, run});
        if (c == 'd' || c == 'M' || c == 'y') {
            // Example: "dd/MM/yyyy" gives runs d2 /1 M2 /1 y4, zeros "00/00/0000", and fields at
            // offsets 0, 3 and 6. A single "d" or a "yyy" marks the pattern as not fixed.
            cached.fixed = cached.fixed && (run == 2 || (c == 'y' && run == 4));
            cached.fields.push_back({c, cached.zeros.size(), run});
            cached.zeros.append(run, '0');
        } else {
            cached.zeros.append(run, c);
        }
        i += run;
    }
    ready = true;
    return cached;
}

}  // namespace

bool isValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This is the Gregorian leap rule: 2000-02-29 is valid and 1900-02-29 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = days[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

Date Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form, and the date it gives is local, not UTC.
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

Date FechaString(std::string_view text, const Date& today) {
    // ParseInteger skips leading spaces but not trailing ones, so "5 /03/2024" fails and gives
    // today. Characters after the tenth are ignored.
    auto day = ParseInteger(characters(text, 0, 2));
    auto month = ParseInteger(characters(text, 3, 2));
    auto year = ParseInteger(characters(text, 6, 4));
    if (!day || !month || !year || !isValidDate(*year, *month, *day)) return today;
    return {*year, *month, *day};
}

Date FechaString(std::string_view text) { return FechaString(text, Today()); }

std::optional<Date> ParseRegionalDate(std::string_view text, const Regional& regional, int currentYear) {
    std::string_view rest = trimSpaces(text);
    const char separator = regional.dateSeparator();
    std::vector<std::pair<int, int>> numbers;  // value, digit count
    while (true) {
        rest = trimSpaces(rest);
        size_t digits = 0;
        int value = 0;
        while (digits < rest.size() && isDigit(rest[digits])) {
            // Each number has one to four digits. A fifth digit rejects the text, as do a missing
            // number, a wrong separator or a fourth number.
            if (digits == 4) return std::nullopt;
            value = value * 10 + (rest[digits] - '0');
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        numbers.push_back({value, static_cast<int>(digits)});
        rest = trimSpaces(rest.substr(digits));
        if (rest.empty()) break;
        if (rest.front() != separator || numbers.size() == 3) return std::nullopt;
        rest.remove_prefix(1);
    }
    if (numbers.size() < 2) return std::nullopt;

    std::string order = fieldOrder(regional.shortDate);
    // Two numbers are read as day and month in pattern order, with the year left at currentYear.
    // Under "DMY", "5/3" gives 5 March of that year.
    if (numbers.size() == 2) order.erase(order.find('Y'), 1);  // day and month of this year
    Date f{currentYear, 0, 0};
    for (size_t i = 0; i < numbers.size(); ++i) {
        auto [value, digits] = numbers[i];
        if (order[i] == 'D') f.day = value;
        else if (order[i] == 'M') f.month = value;
        else f.year = digits <= 2 ? expandTwoDigitYear(value, currentYear) : value;
    }
    if (!isValidDate(f.year, f.month, f.day)) return std::nullopt;
    return f;
}

bool EsFecha(std::string_view text, const Regional& regional) {
    return ParseRegionalDate(text, regional, Today().year).has_value();
}

std::string ShortDateText(const Date& date, const Regional& regional) {
    const std::string& p = regional.shortDate;
    const DatePattern& pattern = patternOf(p);
    // The fast path needs a fixed pattern and fields that fit two digits (four for the year). That
    // lets each field be copied straight into the zero template.
    if (pattern.fixed && date.day >= 0 && date.day < 100 && date.month >= 0 && date.month < 100 && date.year >= 0 &&
        date.year < 10000) {
        // The usual patterns and dates: the digits written into the pattern's text.
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        std::string out = pattern.zeros;
        for (const auto& field : pattern.fields) {
            const unsigned value = static_cast<unsigned>(field.c == 'd' ? date.day : field.c == 'M' ? date.month : date.year);
            char* w = out.data() + field.at;
            if (field.width == 4) {
                // A four-digit field writes the hundreds pair and then the last pair, so 2024
                // copies the pairs for 20 and 24.
                std::memcpy(w, kPairs + value / 100 * 2, 2);
                w += 2;
            }
            std::memcpy(w, kPairs + value % 100 * 2, 2);
        }
        return out;
    }
    // Every date cell a sheet is read with comes here: the text is put together in a stack
    // buffer and becomes a string once. A run of the pattern writes at most max(run, 11)
    // characters (an int in full), so 11 per pattern character always fit.
    char local[128];
    std::string heap;
    char* out = local;
    // A pattern longer than eleven characters (128 / 11) writes into a heap buffer instead.
    if (p.size() * 11 > sizeof local) {
        heap.resize(p.size() * 11);
        out = heap.data();
    }
    char* w = out;
    auto pad = [&w](int value, size_t width) {
        // Every real date's fields, digit by digit.
        if (value >= 0 && value < 100 && width <= 2) {
            // A width of 1 with a value under 10 gets no leading zero: day 5 under "d" gives "5",
            // and under "dd" gives "05".
            if (width == 2 || value >= 10) *w++ = static_cast<char>('0' + value / 10);
            *w++ = static_cast<char>('0' + value % 10);
            return;
        }
        if (value >= 0 && value < 10000 && width == 4) {
            w[0] = static_cast<char>('0' + value / 1000);
            w[1] = static_cast<char>('0' + value / 100 % 10);
            w[2] = static_cast<char>('0' + value / 10 % 10);
            w[3] = static_cast<char>('0' + value % 10);
            w += 4;
            return;
        }
        // Any other value or width goes through to_chars and is left-padded with zeros to the
        // run's width, so day 5 under "ddd" gives "005".
        char digits[16];
        auto done = std::to_chars(digits, digits + sizeof digits, value);
        const size_t length = static_cast<size_t>(done.ptr - digits);
        if (length < width) {
            std::memset(w, '0', width - length);
            w += width - length;
        }
        std::memcpy(w, digits, length);
        w += length;
    };
    for (const auto [c, run] : pattern.runs) {
        if (c == 'd') pad(date.day, run);
        else if (c == 'M') pad(date.month, run);
        else if (c == 'y') run == 2 ? pad(date.year % 100, 2) : pad(date.year, 4);
        else {
            for (size_t k = 0; k < run; ++k) *w++ = c;
        }
    }
    return std::string(out, w);
}

size_t ContarCaracteres(std::string_view text) {
    size_t count = 0;
    // Counts code points, not UTF-16 units as Utf16Length does, so an emoji is 1 here and 2 there.
    for (unsigned char c : text)
        if (!isContinuationByte(c)) ++count;
    return count;
}

std::string Izquierda(std::string_view text, int n) {
    // Zero or negative n gives an empty string, and n beyond the length returns the whole text.
    if (n <= 0) return {};
    return std::string(text.substr(0, byteOffsetOfCharacter(text, static_cast<size_t>(n))));
}

std::string Celda(std::string_view letters, long row) { return std::string(letters) + std::to_string(row); }

std::optional<int32_t> ParseInteger(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    if (s.front() == '$') {
        // Hexadecimal keeps the 32-bit pattern: $FFFFFFFF is -1.
        s.remove_prefix(1);
        // Up to eight hex digits may follow "$". The sign negates the 32-bit pattern modulo 2^32,
        // so "-$1" gives -1 and "$80000000" gives INT32_MIN.
        if (s.empty() || s.size() > 8) return std::nullopt;
        uint32_t value = 0;
        for (char c : s) {
            int h = hexValue(c);
            if (h < 0) return std::nullopt;
            value = value * 16 + static_cast<uint32_t>(h);
        }
        int32_t result = static_cast<int32_t>(value);
        return negative ? static_cast<int32_t>(0u - value) : result;
    }
    int64_t value = 0;
    for (char c : s) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        // Stopping past 2147483648 keeps the int64 from overflowing. That magnitude survives only
        // as "-2147483648"; the positive value is rejected below.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int32_t>(value);
}

bool EsEntero(std::string_view text) { return ParseInteger(text).has_value(); }

std::optional<double> ParseFloat(std::string_view text, const Regional& regional) {
    std::string_view s = trimSpaces(text);
    std::string normal;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        // A '+' is dropped and the regional decimal separator becomes '.', the form from_chars
        // reads. With ',' as the decimal separator, "-1,5e3" becomes "-1.5e3", that is -1500.
        if (s[i] == '-') normal += '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i])) { normal += s[i++]; ++mantissaDigits; }
    if (i < s.size() && s[i] == regional.decimal) {
        normal += '.';
        ++i;
        while (i < s.size() && isDigit(s[i])) { normal += s[i++]; ++mantissaDigits; }
    }
    // At least one digit is required before or after the separator, so "e5" or a lone separator
    // fail.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) normal += s[i++];
        size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i])) { normal += s[i++]; ++exponentDigits; }
        // An 'e' must be followed by digits, so "1e" fails.
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // An out-of-range text such as "1e999" makes from_chars report an error, so it is rejected
    // rather than returned.
    if (error != std::errc() || end != normal.data() + normal.size()) return std::nullopt;
    return value;
}

bool EsFlotante(std::string_view text, const Regional& regional) {
    return ParseFloat(text, regional).has_value();
}

// Any float text counts as a number, plain integers included, but "$" hexadecimal does not.
bool EsNumero(std::string_view text, const Regional& regional) { return EsFlotante(text, regional); }

std::string UpperLatin1(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00E0..U+00FE (except U+00F7) map to U+00C0..U+00DE.
            unsigned char next = static_cast<unsigned char>(out[i + 1]);
            // Only two-byte sequences led by 0xC3 change: a second byte from 0xA0 to 0xBE, other
            // than 0xB7, moves down 0x20, so ñ (C3 B1) becomes Ñ (C3 91). The second byte is then
            // skipped so it is never taken as a lead.
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) out[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return out;
}

std::string JustificarFolio(std::string_view text) {
    const size_t length = ContarCaracteres(text);
    // Nine or more characters are only upper-cased, never cut.
    if (length >= 9) return UpperLatin1(text);
    auto isDigitAt = [&](size_t position) {
        std::string_view c = characters(text, position, 1);
        return c.size() == 1 && isDigit(c[0]);
    };
    // The prefix ends at the first digit among the first three characters, or is three characters
    // long when none of them is a digit. "FAC5" keeps "FAC", "A1" keeps "A", and "12" has no
    // prefix.
    size_t prefix = isDigitAt(0) ? 0 : isDigitAt(1) ? 1 : isDigitAt(2) ? 2 : 3;
    // Zeros bring the text up to nine characters and go between prefix and rest. "A1" gives "A",
    // seven zeros and "1"; "12" gives seven zeros and "12".
    std::string zeros(9 - length, '0');
    std::string result;
    if (prefix > 0) {
        result = std::string(characters(text, 0, prefix)) + zeros +
                 std::string(text.substr(byteOffsetOfCharacter(text, prefix)));
    } else {
        result = zeros + std::string(text);
    }
    return UpperLatin1(result);
}

}  // namespace velmora::sheet
