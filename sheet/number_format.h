#pragma once
// How cell values become texts: numbers as the General format shows them,
// date serials of both date systems, and which number formats are dates.
#include <optional>
#include <string>
#include <string_view>

#include "sheet/regional.h"
#include "sheet/values.h"

namespace velmora::sheet {

// Up to 15 significant digits, no thousands separator, the regional decimal
// separator; exponent form ("1,5E+20") below 1E-5 and from 1E+15 on.
std::string GeneralNumberText(double value, const Regional& regional);

// Serial day numbers of the 1900 system (with its phantom 29 February 1900)
// and of the 1904 system. Empty for values no date can show.
std::optional<Date> DateFromSerial(double serial, bool system1904);
double SerialFromDate(const Date& date);  // 1900 system; years 1900 to 9999

// Formats that show a moment (a date, a time of day or both): built-in 14-22,
// 45 and 47, and custom codes holding day, month, year, hour or second codes
// outside quotes and brackets. Elapsed times ("[h]:mm:ss") are not moments.
bool IsBuiltInDateFormat(int numFmtId);
bool IsDateFormatCode(std::string_view formatCode);

// The short-date pattern as a spreadsheet number-format code ("dd/MM/yyyy" gives "dd/mm/yyyy").
std::string DateFormatCode(const Regional& regional);

}  // namespace velmora::sheet
