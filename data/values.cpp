/*
 * Converts between the bytes of Firebird field buffers and program values: integers of each width,
 * floats, text with its character set, dates and times through the client's util() encoders, and
 * scaled decimals to and from exact text. Readers take a Field giving type, length and charset
 * plus a pointer to the data; the integer, date and time writers check the range first.
 */
#include "data/fb_internal.h"

#include "data/latin1.h"

#include <charconv>
#include <cstdint>

namespace velmora::db::detail {

namespace {
// Pads 0 to 9 with a leading zero: 7 gives "07", while 12 stays "12".
std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

// Multiplies by 10 exponent times, so a zero or negative exponent gives 1; powerOfTen(3) is 1000.
std::int64_t powerOfTen(int exponent) {
    std::int64_t p = 1;
    while (exponent-- > 0) p *= 10;
    return p;
}

std::string decimalText(std::int64_t value, int scale) {
    if (scale >= 0) return std::to_string(value * powerOfTen(scale));
    bool negative = value < 0;
    std::string digits = std::to_string(negative ? -static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value));
    std::size_t places = static_cast<std::size_t>(-scale);
    // Leading zeros ensure a digit before the point: -5 at scale -2 becomes "5", then "005", then
    // "0.05", and is returned as "-0.05"; 12345 at scale -2 gives "123.45".
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, ".");
    return negative ? "-" + digits : digits;
}

std::optional<std::int64_t> parseScaled(std::string_view text, int scale) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    auto allDigits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
    // Only as many fraction digits as the scale has places are kept, padded with zeros: "12.3" at
    // scale -2 gives "1230". At scale 0 or above no fraction digit is kept.
    std::size_t places = scale < 0 ? static_cast<std::size_t>(-scale) : 0;
    std::string digits(whole);
    digits += fraction.substr(0, std::min(places, fraction.size()));
    digits.append(places - std::min(places, fraction.size()), '0');
    long long value = 0;
    // Text such as ".5" at scale 0 leaves digits empty, so it reads as 0 before rounding; digits
    // too long for long long yield nothing.
    if (!digits.empty()) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    }
    // Round half away from zero on the first dropped digit.
    if (fraction.size() > places && fraction[places] >= '5') ++value;
    // Rounding works on the magnitude before the sign is applied: "12.345" at scale -2 keeps 1234
    // and rounds to 1235, and "-1.5" at scale 0 gives -2.
    return negative ? -value : value;
}

std::string doubleText(double value) {
    char buffer[32];
    // to_chars with no format gives the shortest text that reads back as the same double, such as
    // "0.1"; to_string is used only if it fails.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::to_string(value);
}

std::string readText(const Field& f, const unsigned char* data) {
    std::string raw;
    if (f.type == SQL_VARYING) {
        std::uint16_t length;
        std::memcpy(&length, data, sizeof length);
        raw.assign(reinterpret_cast<const char*>(data + 2), length);
    } else {
        // Fixed text takes the full field length; when it is all blanks, find_last_not_of gives
        // npos, npos + 1 wraps to 0 and the text ends empty.
        raw.assign(reinterpret_cast<const char*>(data), f.length);
        // CHAR columns come padded with blanks.
        if (f.charset != kCharsetOctets) raw.erase(raw.find_last_not_of(' ') + 1);
    }
    // Octets and UTF-8 pass through unchanged; every other charset is converted from Latin-1 to
    // UTF-8.
    if (f.charset == kCharsetOctets || f.charset == kCharsetUtf8) return raw;
    return latin1ToUtf8(raw);
}

std::int64_t readInteger(const Field& f, const unsigned char* data) {
    // The width follows the type: 2 bytes for SQL_SHORT, 4 for SQL_LONG, otherwise 8.
    switch (f.type) {
    case SQL_SHORT: {
        std::int16_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_LONG: {
        std::int32_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    default: {
        std::int64_t v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    }
}

void writeInteger(const Field& f, unsigned char* data, std::int64_t value) {
    auto outOfRange = [&] {
        return Error("arithmetic exception, numeric overflow, or string truncation\n-numeric value is out of range");
    };
    switch (f.type) {
    case SQL_SHORT: {
        if (value < INT16_MIN || value > INT16_MAX) throw outOfRange();
        auto v = static_cast<std::int16_t>(value);
        std::memcpy(data, &v, sizeof v);
        break;
    }
    case SQL_LONG: {
        if (value < INT32_MIN || value > INT32_MAX) throw outOfRange();
        auto v = static_cast<std::int32_t>(value);
        std::memcpy(data, &v, sizeof v);
        break;
    }
    default:
        std::memcpy(data, &value, sizeof value);
    }
}

double readFloat(const Field& f, const unsigned char* data) {
    if (f.type == SQL_FLOAT) {
        float v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    double v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

Date toDate(ISC_DATE value) {
    unsigned y, m, d;
    util()->decodeDate(value, &y, &m, &d);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

Time toTime(ISC_TIME value) {
    unsigned h, mi, s, fr;
    util()->decodeTime(value, &h, &mi, &s, &fr);
    return {static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s), static_cast<int>(fr)};
}

ISC_DATE fromDate(const Date& d) {
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.year < 1 || d.year > 9999)
        throw Error("Fecha inválida: " + std::to_string(d.day) + "/" + std::to_string(d.month) + "/" +
                    std::to_string(d.year));
    return util()->encodeDate(d.year, d.month, d.day);
}

ISC_TIME fromTime(const Time& t) {
    // The fraction counts ten-thousandths of a second, Firebird's time unit, hence the upper bound
    // of 9999.
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
        t.fraction < 0 || t.fraction > 9999)
        throw Error("Hora inválida.");
    return util()->encodeTime(t.hour, t.minute, t.second, t.fraction);
}

std::string dateText(const Date& d) {
    // The year is printed without padding, while month and day always take two digits.
    return std::to_string(d.year) + "-" + twoDigits(d.month) + "-" + twoDigits(d.day);
}

std::string timeText(const Time& t) {
    return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

}  // namespace velmora::db::detail
