// Value helpers: dates, numbers, cuts, addresses and folios, with the rules
// the loaders rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sheet/number_format.h"
#include "sheet/values.h"

using namespace velmora::sheet;

namespace {

// FechaString returns this fallback date for any text it rejects, and every rejected case below
// expects exactly this value.
const Date kToday{2025, 6, 15};
const Regional kPoint = Regional::from(".", "dd/MM/yyyy");
const Regional kComma = Regional::from(",", "dd/MM/yyyy");

// Fields are read by position: day from characters 0–1, month from 3–4, and the year from 6
// onward. Anything after the date, such as a time, is ignored, and a one-digit day shifts every
// field, so "5/3/2024" fails.
TEST(FechaString, TakesDayMonthYearByPosition) {
    struct Case { const char* text; Date expected; };
    const Case cases[] = {
        {"25/12/2024", {2024, 12, 25}},
        {"25-12-2024", {2024, 12, 25}},
        {"25.12.2024", {2024, 12, 25}},
        {"25x12x2024", {2024, 12, 25}},  // characters 3 and 6 are skipped, whatever they are
        {"25122024", kToday},              // no separators: the month would be "22"
        {"25/12/24", {24, 12, 25}},       // the year is taken as written
        {"01/01/0001", {1, 1, 1}},
        {"29/02/2024", {2024, 2, 29}},
        {"25/12/2024 10:30", {2024, 12, 25}},
        {"5/3/2024", kToday},               // "5/" is not a number
        {"", kToday},
        {"31/02/2024", kToday},
        {"29/02/2023", kToday},
        {"ab/cd/efgh", kToday},
        {"00/12/2024", kToday},
        {"25/13/2024", kToday},
        {"25/12", kToday},                  // no year field
    };
    for (const auto& c : cases) EXPECT_EQ(FechaString(c.text, kToday), c.expected) << c.text;
}

// Unlike FechaString, EsFecha splits on the separator taken from the regional short-date pattern
// and follows that pattern's field order. It accepts one-digit fields, surrounding blanks,
// two-digit years and a missing year, and rejects a fourth field or a five-digit year.
TEST(EsFecha, FollowsTheRegionalShortDate) {
    struct Case { const char* text; const Regional& regional; bool expected; };
    const Regional mdy = Regional::from(".", "MM/dd/yyyy");
    const Regional dashes = Regional::from(".", "dd-MM-yyyy");
    const Case cases[] = {
        {"25/12/2024", kPoint, true},
        {"5/3/2024", kPoint, true},
        {" 25/12/2024 ", kPoint, true},
        {"25/12/24", kPoint, true},
        {"25/12", kPoint, true},          // this year
        {"31/02/2024", kPoint, false},
        {"25-12-2024", kPoint, false},    // not the regional separator
        {"25-12-2024", dashes, true},
        {"12/25/2024", mdy, true},
        {"25/12/2024", mdy, false},
        {"", kPoint, false},
        {"hoy", kPoint, false},
        {"25/12/2024/1", kPoint, false},
        {"2024", kPoint, false},
        {"25/12/20245", kPoint, false},
    };
    for (const auto& c : cases) EXPECT_EQ(EsFecha(c.text, c.regional), c.expected) << c.text;
}

// With 2025 as the reference year, "24" gives 2024, "76" gives 1976 and "74" gives 2074. A missing
// year takes the reference year itself.
TEST(ParseRegionalDate, TwoDigitYearsUseAFiftyYearWindow) {
    EXPECT_EQ(ParseRegionalDate("1/2/24", kPoint, 2025), (Date{2024, 2, 1}));
    EXPECT_EQ(ParseRegionalDate("1/2/76", kPoint, 2025), (Date{1976, 2, 1}));
    EXPECT_EQ(ParseRegionalDate("1/2/74", kPoint, 2025), (Date{2074, 2, 1}));
    EXPECT_EQ(ParseRegionalDate("1/2", kPoint, 2025), (Date{2025, 2, 1}));
}

// Lengths count UTF-8 characters rather than bytes: "ñandú" is 5 characters although ñ and ú take
// two bytes each, so cutting at 4 keeps the whole ñ.
TEST(Izquierda, CutsCharactersNotBytes) {
    struct Case { const char* text; int n; const char* expected; };
    const Case cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"ab", 3, "ab"},
        {"", 3, ""},
        {"abc", 0, ""},
        {"ñandú", 4, "ñand"},
        {"ñandú", 5, "ñandú"},
        {"camión azul", 6, "camión"},
    };
    for (const auto& c : cases) EXPECT_EQ(Izquierda(c.text, c.n), c.expected) << c.text;
    EXPECT_EQ(ContarCaracteres("ñandú"), 5u);
}

// Celda joins the column letters and the row number as given, so lowercase letters stay lowercase
// and large rows are not limited.
TEST(Celda, KeepsLettersAndCase) {
    EXPECT_EQ(Celda("a", 12), "a12");
    EXPECT_EQ(Celda("AJ", 1), "AJ1");
    EXPECT_EQ(Celda("B", 100000), "B100000");
}

// Decimal texts must fit a signed 32-bit int: 2147483647 passes and 2147483648 fails. A "$" prefix
// takes up to eight hex digits, and "$FFFFFFFF" parses to -1, so hex is read as 32 unsigned bits
// taken as signed.
TEST(EsEntero, ThirtyTwoBitDecimalAndDollarHex) {
    struct Case { const char* text; bool expected; };
    const Case cases[] = {
        {"0", true}, {"123", true}, {"-123", true}, {"+7", true}, {"007", true},
        {"2147483647", true}, {"-2147483648", true}, {"2147483648", false}, {"-2147483649", false},
        {"$FF", true}, {"$ff", true}, {"$FFFFFFFF", true}, {"$100000000", false}, {"$", false}, {"$G", false},
        {"", false}, {"-", false}, {"1.5", false}, {"1e3", false}, {"12a", false}, {"12 ", false},
        {" 12", true},   // leading blanks are skipped, trailing ones are not
    };
    for (const auto& c : cases) EXPECT_EQ(EsEntero(c.text), c.expected) << c.text;
    EXPECT_EQ(ParseInteger("$FF"), 255);
    EXPECT_EQ(ParseInteger("$FFFFFFFF"), -1);
}

// The same table checks EsNumero under point settings and EsFlotante under comma settings.
// Exponents pass in both, while thousands grouping, inf, nan and 0x forms fail in both.
TEST(EsNumero, FollowsTheRegionalDecimalSeparator) {
    struct Case { const char* text; bool point; bool comma; };
    const Case cases[] = {
        {"12", true, true}, {"1.5", true, false}, {"1,5", false, true}, {"-0.25", true, false},
        {"1e3", true, true}, {"1E-3", true, true}, {"+4", true, true}, {".5", true, false}, {"5.", true, false},
        {"1,000.5", false, false}, {"", false, false}, {"-", false, false}, {"e3", false, false},
        {"1e", false, false}, {"abc", false, false}, {"inf", false, false}, {"nan", false, false},
        {"0x10", false, false}, {" 7 ", true, true}, {"1.2.3", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EsNumero(c.text, kPoint), c.point) << c.text;
        EXPECT_EQ(EsFlotante(c.text, kComma), c.comma) << c.text;
    }
    EXPECT_DOUBLE_EQ(*ParseFloat("1,5", kComma), 1.5);
}

// The output is nine characters: up to three leading non-digit characters, uppercased, then zeros,
// then the rest. For example, "FAC5" keeps prefix "FAC" and pads "5" to "000005". Texts of nine or
// more characters are only uppercased.
TEST(JustificarFolio, PadsAfterTheSeriesPrefix) {
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"123", "000000123"},
        {"a12", "A00000012"},
        {"FAC5", "FAC000005"},
        {"ABCD1", "ABC0000D1"},
        {"123456789", "123456789"},
        {"abcdefghij", "ABCDEFGHIJ"},
        {"A1234567", "A01234567"},      // eight characters: one zero after the prefix
        {"", "000000000"},
        {"ab", "AB0000000"},
        {"ñ1", "Ñ00000001"},            // ñ is one character
        {"F-3", "F-0000003"},
    };
    for (const auto& c : cases) EXPECT_EQ(JustificarFolio(c.text), c.expected) << c.text;
}

// Null inputs give '.' and "dd/MM/yyyy". With a ";" separator and a pattern without a year, both
// fields come back as those defaults. dateSeparator takes '-' from "d-M-yy".
TEST(Regional, DefaultsAndEnvironmentValues) {
    Regional d = Regional::from(nullptr, nullptr);
    EXPECT_EQ(d.decimal, '.');
    EXPECT_EQ(d.shortDate, "dd/MM/yyyy");
    Regional set = Regional::from(",", "d-M-yy");
    EXPECT_EQ(set.decimal, ',');
    EXPECT_EQ(set.shortDate, "d-M-yy");
    EXPECT_EQ(set.dateSeparator(), '-');
    Regional bad = Regional::from(";", "dd/MM");
    EXPECT_EQ(bad.decimal, '.');
    EXPECT_EQ(bad.shortDate, "dd/MM/yyyy");
}

// Numbers show with at most 15 significant digits, so 0.1 + 0.2 shows as 0.3. Exponent form is
// used from 1e15 upward and below 1e-5, always with two exponent digits.
TEST(GeneralNumberText, ShowsNumbersAsTheGeneralFormat) {
    struct Case { double value; const char* point; const char* comma; };
    const Case cases[] = {
        {12, "12", "12"},
        {0.1 + 0.2, "0.3", "0,3"},
        {-1.5, "-1.5", "-1,5"},
        {0, "0", "0"},
        {1234567.891, "1234567.891", "1234567,891"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E+15", "1E+15"},
        {1.5e20, "1.5E+20", "1,5E+20"},
        {0.00001, "0.00001", "0,00001"},
        {0.000001, "1E-06", "1E-06"},
        {-0.000001, "-1E-06", "-1E-06"},
        {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
        {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
        {100, "100", "100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeneralNumberText(c.value, kPoint), c.point) << c.value;
        EXPECT_EQ(GeneralNumberText(c.value, kComma), c.comma) << c.value;
    }
}

// Each run of a letter is zero-padded to the run's length, so "ddd" gives 009. "yy" gives the last
// two digits of 2024, but a year of -5 prints whole, and a year wider than its field (12345) is
// not cut.
TEST(ShortDateText, FollowsThePatternRunByRun) {
    struct Case { const char* pattern; Date date; const char* expected; };
    const Case cases[] = {
        {"dd/MM/yyyy", {2024, 3, 5}, "05/03/2024"},
        {"d-M-yy", {2024, 3, 5}, "5-3-24"},
        {"M/d/yyyy", {1999, 12, 25}, "12/25/1999"},
        {"yyyy.MM.dd", {987, 1, 31}, "0987.01.31"},
        {"ddd|MMMM|yy", {2005, 7, 9}, "009|0007|05"},
        {"dd  /  MM  /  yyyy  .", {2024, 3, 5}, "05  /  03  /  2024  ."},  // longer than the stack buffer
        {"dd/MM/yyyy", {12345, 1, 2}, "02/01/12345"},  // beyond the fields' widths
        {"dd/MM/yy", {-5, 3, 4}, "04/03/-5"},
        {"dd/MM/yy", {2024, 3, 4}, "04/03/24"},
    };
    for (const auto& c : cases) {
        Regional regional;
        regional.shortDate = c.pattern;
        EXPECT_EQ(ShortDateText(c.date, regional), c.expected) << c.pattern;
    }
}

// The General format built the plain way, from printf's correctly rounded
// 15 significant digits: what GeneralNumberText must give for every double.
std::string GeneralTextByPrintf(double value, char separator) {
    // The test value==0 also holds for -0.0, so both zeros give "0" with no sign.
    if (value == 0) return "0";
    char buffer[64];
    // "%.14e" gives one digit before the point and fourteen after, which is 15 correctly rounded
    // significant digits. For example, 1.0/3.0 gives "3.33333333333333e-01".
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    std::string s = buffer;
    std::string sign = s[0] == '-' ? "-" : "";
    if (!sign.empty()) s.erase(0, 1);
    const size_t e = s.find('e');
    const int exponent = std::stoi(s.substr(e + 1));
    // Keeps the first character and those between the point and the 'e', dropping the point.
    // Trailing zeros are then trimmed, but at least one digit stays.
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // The exponent form matches the cases above: 1e15 gives "1E+15" and 0.000001 gives exponent
    // -6, written "1E-06".
    if (exponent >= 15 || exponent < -5) {
        std::string power = std::to_string(std::abs(exponent));
        if (power.size() < 2) power = "0" + power;
        return sign + digits.substr(0, 1) + (digits.size() > 1 ? separator + digits.substr(1) : "") +
               (exponent < 0 ? "E-" : "E+") + power;
    }
    // For 0.00001, digits is "1" and exponent is -5, giving "0.", then four zeros, then "1".
    if (exponent < 0) return sign + "0" + separator + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    const size_t integerDigits = static_cast<size_t>(exponent) + 1;
    // For 100, digits is "1" and exponent is 2, so integerDigits is 3 and two zeros are appended.
    if (digits.size() <= integerDigits) return sign + digits + std::string(integerDigits - digits.size(), '0');
    // For 4.35, digits is "435" and exponent is 0, so one integer digit is split off: "4.35".
    return sign + digits.substr(0, integerDigits) + separator + digits.substr(integerDigits);
}

// Fixed cases cover subnormals, the largest double and values on either side of a 15-digit carry,
// such as 999999999999999.4 and .5.
TEST(GeneralNumberText, SameDigitsAsFifteenDigitRoundingForAnyDouble) {
    std::vector<double> values = {
        0.1, 1.0 / 3.0, 5e-324, -2.2250738585072014e-308, 2.2250738585072009e-308, 1.7976931348623157e308,
        999999999999999.4, 999999999999999.5, 9.999999999999995e14, 0.99999999999999994, 9.9999999999999995e-6,
        1e-5, 123456789012345.67, 1234567890123456.0, 0.30000000000000004, 1e21, 1e-7, 2.5e-310, 4.35,
    };
    // A fixed seed makes every run draw the same values, so a failure reproduces.
    std::mt19937_64 random(20240607);
    for (int i = 0; i < 20000; ++i) {
        double bits;
        // Raw 64-bit patterns reach every exponent, subnormals included. NaN and infinity are
        // skipped because the reference has no text for them.
        uint64_t word = random();
        std::memcpy(&bits, &word, sizeof bits);
        if (std::isfinite(bits)) values.push_back(bits);
        // Short decimals, as cells hold them, at every scale.
        const double decimal = static_cast<double>(random() % 100000000) / std::pow(10.0, static_cast<int>(random() % 12));
        values.push_back(decimal * std::pow(10.0, static_cast<int>(random() % 40) - 20));
    }
    for (double v : values) {
        // The check stops at the first mismatch, and hexfloat prints the exact value. The second
        // line checks the negated value with the comma separator.
        ASSERT_EQ(GeneralNumberText(v, kPoint), GeneralTextByPrintf(v, '.')) << std::hexfloat << v;
        ASSERT_EQ(GeneralNumberText(-v, kComma), GeneralTextByPrintf(-v, ',')) << std::hexfloat << v;
    }
}

// In the 1900 system, serial 1 is 1900-01-01, 59 is 28 Feb and 61 is 1 Mar. Fractions are dropped,
// so 0.5 gives 1899-12-30. Valid serials end at 2958465 (9999-12-31). 1904 serials run 1462 days
// behind: 45651 − 44189.
TEST(DateFromSerial, BothDateSystems) {
    struct Case { double serial; bool s1904; Date expected; };
    const Case cases[] = {
        {45651, false, {2024, 12, 25}},
        {45651.75, false, {2024, 12, 25}},   // the time of day is dropped
        {1, false, {1900, 1, 1}},
        {59, false, {1900, 2, 28}},
        {61, false, {1900, 3, 1}},
        {0.5, false, {1899, 12, 30}},
        {2958465, false, {9999, 12, 31}},
        {0, true, {1904, 1, 1}},
        {44189, true, {2024, 12, 25}},
    };
    for (const auto& c : cases) EXPECT_EQ(DateFromSerial(c.serial, c.s1904), c.expected) << c.serial;
    EXPECT_FALSE(DateFromSerial(-1, false));
    EXPECT_FALSE(DateFromSerial(2958466, false));
    EXPECT_DOUBLE_EQ(SerialFromDate({2024, 12, 25}), 45651);
    EXPECT_DOUBLE_EQ(SerialFromDate({1900, 1, 1}), 1);
    EXPECT_DOUBLE_EQ(SerialFromDate({1900, 3, 1}), 61);
}

// A code counts as a date when it has date or time letters outside quotes, brackets and backslash
// escapes. A leading [$-...] locale still counts, while an elapsed [h], [mm] or [ss] makes it a
// duration.
TEST(IsDateFormatCode, DateAndTimeCodesOutsideQuotesAndBrackets) {
    struct Case { const char* code; bool expected; };
    const Case cases[] = {
        {"dd/mm/yyyy", true}, {"DD/MM/YYYY", true}, {"mmm-yy", true}, {"d", true}, {"mmmm", true},
        {"dd/mm/yyyy hh:mm", true}, {"[$-80A]dddd, d \"de\" mmmm \"de\" yyyy", true},
        {"General", false}, {"0.00", false}, {"#,##0.00 \"dias\"", false}, {"\"day\" 0", false},
        {"[Red]0.00", false}, {"0.00E+00", false}, {"\\d0", false}, {"@", false},
        // Times of day are moments too; elapsed times in brackets are durations.
        {"h:mm", true}, {"mm:ss", true}, {"mm:ss.0", true}, {"h:mm AM/PM", true}, {"[$-409]h:mm:ss AM/PM", true},
        {"[h]:mm:ss", false}, {"[mm]:ss", false}, {"[ss]", false}, {"[HH]:MM", false}, {"[Blue][h]:mm", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDateFormatCode(c.code), c.expected) << c.code;
    for (int id : {14, 18, 20, 21, 22, 45, 47}) EXPECT_TRUE(IsBuiltInDateFormat(id)) << id;
    for (int id : {0, 2, 46, 49}) EXPECT_FALSE(IsBuiltInDateFormat(id)) << id;
}

}  // namespace
