#pragma once
// Small pure helpers on cell texts shared by loaders, downloads and document
// windows: dates, numbers, column cuts, cell addresses and document folios.
// None of them keeps state and none throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/regional.h"

namespace velmora::sheet {

struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
};

// True for an existing date of years 1 to 9999.
bool isValidDate(int year, int month, int day);
Date Today();

// Date parse: day from characters 1-2, month 4-5, year 7-10; today when that fails.
Date FechaString(std::string_view text, const Date& today);
Date FechaString(std::string_view text);

// Date test: the text converts to a date under the regional short-date order.
std::optional<Date> ParseRegionalDate(std::string_view text, const Regional& regional, int currentYear);
bool EsFecha(std::string_view text, const Regional& regional = Regional::current());

// The date as the regional short date shows it.
std::string ShortDateText(const Date& date, const Regional& regional = Regional::current());

// Left truncation: the first n characters (not bytes) of the text.
std::string Izquierda(std::string_view text, int n);
size_t ContarCaracteres(std::string_view text);

// Cell address: letters followed by the row number ("a" and 12 give "a12").
std::string Celda(std::string_view letters, long row);

// Integer test: optional sign, decimal digits or "$" hexadecimal, 32-bit range.
std::optional<int32_t> ParseInteger(std::string_view text);
bool EsEntero(std::string_view text);

// Float test: optional sign, digits with the regional decimal separator,
// optional exponent; no thousands separators.
std::optional<double> ParseFloat(std::string_view text, const Regional& regional);
bool EsFlotante(std::string_view text, const Regional& regional = Regional::current());
bool EsNumero(std::string_view text, const Regional& regional = Regional::current());

// The nine-character folio of the ERP's documents ("FAC5" gives "FAC000005").
std::string JustificarFolio(std::string_view text);

// Upper case for ASCII and the Latin-1 letters (ñ gives Ñ); other bytes unchanged.
std::string UpperLatin1(std::string_view text);

}  // namespace velmora::sheet
