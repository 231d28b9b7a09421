#include "sheet/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace velmora::sheet {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

Date civilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

const long kDays1899_12_30 = daysFromCivil(1899, 12, 30);
const long kDays1899_12_31 = daysFromCivil(1899, 12, 31);
const long kDays1904_01_01 = daysFromCivil(1904, 1, 1);
const long kDays9999_12_31 = daysFromCivil(9999, 12, 31);

}  // namespace

namespace {

// Significant digits and decimal exponent of a finite, non-zero value written
// by to_chars in scientific form ("-1.25e+03"); trailing zeros dropped.
size_t takeScientific(const char* s, const char* end, char* digits, int& exponent) {
    if (*s == '-') ++s;
    size_t count = 0;
    for (; s < end && *s != 'e'; ++s)
        if (*s != '.') digits[count++] = *s;
    while (count > 1 && digits[count - 1] == '0') --count;
    const bool negative = s + 1 < end && s[1] == '-';
    int value = 0;
    for (s += 2; s < end; ++s) value = value * 10 + (*s - '0');
    exponent = negative ? -value : value;
    return count;
}

}  // namespace

std::string GeneralNumberText(double value, const Regional& regional) {
    if (!std::isfinite(value)) return "#NUM!";
    if (value == 0) return "0";
    char buffer[64];
    // Whole numbers below 1E+15 print as they are; most cells are such.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        auto done = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        return std::string(buffer, done.ptr);
    }
    // Most other cells hold a few decimals: when some M / 10^k (M below 1E+15, so M and
    // 10^k are exact and the division rounds correctly) reads back as the value, M's
    // digits are a decimal of at most 15 digits that rounds to it, and so (see below)
    // they are its 15-digit rounding. From 1E-05 on, such a text is written without an
    // exponent: the digits of M with k decimals, trailing zeros dropped.
    if (const double magnitude = std::fabs(value); magnitude >= 1e-5 && magnitude < 1e15) {
        static constexpr double kPowers[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        for (int k = 1; k <= 15; ++k) {
            const double scaled = magnitude * kPowers[k - 1];
            if (scaled >= 1e15) break;
            const double whole = std::nearbyint(scaled);
            if (whole / kPowers[k - 1] != magnitude) continue;
            char* w = buffer;
            if (value < 0) *w++ = '-';
            long long significant = static_cast<long long>(whole);
            size_t decimals = static_cast<size_t>(k);
            for (; significant % 10 == 0; significant /= 10) --decimals;  // never to 0: the value is not whole
            char digits[24];
            const auto done = std::to_chars(digits, digits + sizeof digits, significant);
            const size_t count = static_cast<size_t>(done.ptr - digits);
            if (count > decimals) {
                std::memcpy(w, digits, count - decimals);
                w += count - decimals;
            } else {
                *w++ = '0';
            }
            *w++ = regional.decimal;
            if (count < decimals) {
                std::memset(w, '0', decimals - count);
                w += decimals - count;
            }
            const size_t fractionDigits = std::min(count, decimals);
            std::memcpy(w, digits + count - fractionDigits, fractionDigits);
            w += fractionDigits;
            return std::string(buffer, w);
        }
    }
    // 15 significant digits, correctly rounded. When the shortest digits that
    // read back as the value are 15 or fewer they are that rounding already: a
    // normal double lies within 1.2E-16 of them (relative), far inside half a
    // unit of the 15th digit. Only longer ones (and subnormals, coarser than
    // that) need the costlier fixed-precision conversion.
    char digits[24];
    int exponent = 0;
    size_t count = 0;
    if (std::fabs(value) >= std::numeric_limits<double>::min()) {
        auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        count = takeScientific(buffer, shortest.ptr, digits, exponent);
    }
    if (count == 0 || count > 15) {
        auto rounded = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
        count = takeScientific(buffer, rounded.ptr, digits, exponent);
    }

    char out[64];
    char* w = out;
    if (value < 0) *w++ = '-';
    auto copy = [&w](const char* from, size_t n) {
        std::memcpy(w, from, n);
        w += n;
    };
    auto zeros = [&w](size_t n) {
        std::memset(w, '0', n);
        w += n;
    };
    const char separator = regional.decimal;
    if (exponent >= 15 || exponent < -5) {
        *w++ = digits[0];
        if (count > 1) {
            *w++ = separator;
            copy(digits + 1, count - 1);
        }
        *w++ = 'E';
        *w++ = exponent < 0 ? '-' : '+';
        const int power = std::abs(exponent);
        if (power < 10) *w++ = '0';
        w = std::to_chars(w, out + sizeof out, power).ptr;
    } else if (exponent >= 0) {
        const size_t integerDigits = static_cast<size_t>(exponent) + 1;
        if (count <= integerDigits) {
            copy(digits, count);
            zeros(integerDigits - count);
        } else {
            copy(digits, integerDigits);
            *w++ = separator;
            copy(digits + integerDigits, count - integerDigits);
        }
    } else {
        *w++ = '0';
        *w++ = separator;
        zeros(static_cast<size_t>(-exponent - 1));
        copy(digits, count);
    }
    return std::string(out, w);
}

std::optional<Date> DateFromSerial(double serial, bool system1904) {
    if (!std::isfinite(serial) || serial < 0) return std::nullopt;
    double whole = std::floor(serial);
    if (system1904) {
        if (whole > static_cast<double>(kDays9999_12_31 - kDays1904_01_01)) return std::nullopt;
        return civilFromDays(kDays1904_01_01 + static_cast<long>(whole));
    }
    if (whole > static_cast<double>(kDays9999_12_31 - kDays1899_12_30)) return std::nullopt;
    long days = static_cast<long>(whole);
    if (days == 0) return Date{1899, 12, 30};  // a time of day alone: the day-zero date
    if (days == 60) return Date{1900, 2, 29 - 1};  // the phantom 29 February 1900
    if (days < 60) return civilFromDays(kDays1899_12_31 + days);
    return civilFromDays(kDays1899_12_30 + days);
}

double SerialFromDate(const Date& date) {
    long days = daysFromCivil(date.year, static_cast<unsigned>(date.month), static_cast<unsigned>(date.day));
    if (days < daysFromCivil(1900, 3, 1)) return static_cast<double>(days - kDays1899_12_31);
    return static_cast<double>(days - kDays1899_12_30);
}

bool IsBuiltInDateFormat(int numFmtId) {
    // 14-17 dates, 18-21 and 45, 47 times, 22 date and time; 46 is "[h]:mm:ss",
    // an elapsed time, which keeps its number.
    return (numFmtId >= 14 && numFmtId <= 22) || numFmtId == 45 || numFmtId == 47;
}

bool IsDateFormatCode(std::string_view code) {
    bool dateOrTime = false;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '[') {
            size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            // "[h]", "[mm]", "[ss]": hours, minutes or seconds counted past a
            // day, a duration rather than a moment. Other brackets are colours,
            // locales and conditions.
            std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is a literal, a padding or a fill
        } else {
            switch (c | 0x20) {
                case 'd': case 'm': case 'y': case 'h': case 's': dateOrTime = true; break;
                default: break;
            }
        }
    }
    return dateOrTime;
}

std::string DateFormatCode(const Regional& regional) {
    std::string code;
    for (char c : regional.shortDate) {
        if (c == 'M') code += 'm';
        else if (c == 'd' || c == 'y') code += c;
        else { code += '\\'; code += c; }
    }
    return code;
}

}  // namespace velmora::sheet
