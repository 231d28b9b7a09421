// The address rules the client and supplier loads share: the street line that joins
// street, numbers and neighbourhood, and the city resolution that finds the city a row
// names with its state and country, creating whatever is missing in the place catalogs.
// Both run inside the caller's transaction and write into the caller's load log.
//
//     CityResolution cities(dm, transaction);                 // once per run, in begin()
//     CityResolution::Result place = cities.resolve({"Monterrey", "Nuevo León", "", "México", ""}, log);
//     if (place.missingStateOrCountry) log.ignored(name, n, kMissingStateOrCountry);
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::partners {

// The columns A, B, ... of a template with `count` columns, as the row loader reads them.
std::vector<std::string> templateColumns(std::size_t count);

// CreaCalle: the street, then " " and the outside number, "-" and the inside number,
// " " and the neighbourhood, each only when given ("Reforma 12-B Centro").
std::string CreaCalle(const std::string& NombreCalle, const std::string& Exterio, const std::string& Interior,
                      const std::string& Colonia);

// The street line as the address tables hold it (CALLE, 500 characters): longer only when
// fields were already cut and logged, so it is cut again without a line of its own.
constexpr std::size_t kStreetLineWidth = 500;
std::string streetLine(const std::string& street, const std::string& outside, const std::string& inside,
                       const std::string& neighbourhood);

// A value cut to its column: "ALERTA ‹tab› value as read ‹tab› message" when it was longer.
std::string cutWithAlert(const std::string& value, std::size_t width, const char* message, LoadLog& log);

// The reason of a row whose city is unknown and whose state or country is empty: creating
// the city there would create places without names.
inline const char* kMissingStateOrCountry = "FALTA ESTADO O PAIS PARA AGREGAR LA CIUDAD";

struct CityRequest {
    std::string city, state, stateAbbreviation, country, countryAbbreviation;
};

class CityResolution {
public:
    // Prepares the place statements once for the run. New countries, states and cities wait
    // in batches (db::Statement::queue), in that order: made before the statements of the
    // rows that name them, it takes their places in the send order first.
    CityResolution(Tdm& dm, db::Transaction& transaction);
    ~CityResolution();

    struct Result {
        std::optional<std::int64_t> city, state, country;
        bool missingStateOrCountry = false;  // nothing found, nothing created: the caller rejects the row
    };

    Result resolve(const CityRequest& request, LoadLog& log);

private:
    std::optional<Result> storedCity(const std::string& city, const std::string& state);
    std::optional<Result> readCity(const std::string& city, const std::string& state);
    static std::string placeKey(const std::string& place, const std::string& within);
    std::optional<std::int64_t> storedState(const std::string& state, const std::string& country,
                                            std::int64_t& countryId);
    std::int64_t countryFor(const std::string& country, const std::string& abbreviation, LoadLog& log);

    struct Statements;
    Tdm& dm_;
    db::Transaction& transaction_;
    std::unique_ptr<Statements> q_;
};

}  // namespace velmora::partners
