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

struct Fecha {
    int anio = 0, mes = 0, dia = 0;
    bool operator==(const Fecha&) const = default;
};

// True for an existing date of years 1 to 9999.
bool fechaValida(int anio, int mes, int dia);
Fecha Hoy();

// Date parse: day from characters 1-2, month 4-5, year 7-10; today when that fails.
Fecha FechaString(std::string_view texto, const Fecha& hoy);
Fecha FechaString(std::string_view texto);

// Date test: the text converts to a date under the regional short-date order.
std::optional<Fecha> ConvierteFecha(std::string_view texto, const Regional& regional, int anioActual);
bool EsFecha(std::string_view texto, const Regional& regional = Regional::current());

// The date as the regional short date shows it.
std::string FechaCorta(const Fecha& fecha, const Regional& regional = Regional::current());

// Left truncation: the first n characters (not bytes) of the text.
std::string Izquierda(std::string_view texto, int n);
size_t ContarCaracteres(std::string_view texto);

// Cell address: letters followed by the row number ("a" and 12 give "a12").
std::string Celda(std::string_view letras, long fila);

// Integer test: optional sign, decimal digits or "$" hexadecimal, 32-bit range.
std::optional<int32_t> ConvierteEntero(std::string_view texto);
bool EsEntero(std::string_view texto);

// Float test: optional sign, digits with the regional decimal separator,
// optional exponent; no thousands separators.
std::optional<double> ConvierteFlotante(std::string_view texto, const Regional& regional);
bool EsFlotante(std::string_view texto, const Regional& regional = Regional::current());
bool EsNumero(std::string_view texto, const Regional& regional = Regional::current());

// The nine-character folio of the ERP's documents ("FAC5" gives "FAC000005").
std::string JustificarFolio(std::string_view texto);

// Upper case for ASCII and the Latin-1 letters (ñ gives Ñ); other bytes unchanged.
std::string Mayusculas(std::string_view texto);

}  // namespace velmora::sheet
