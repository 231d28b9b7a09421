/*
 * Builds the street line of a partner address and turns the city, state and country a row names
 * into catalog ids, adding whatever is missing. CityResolution keeps one Statements set for the
 * run. A city is first tested against cityRows, which is read once, and is then asked of the
 * database at most once per city and state through the remembered answers. A missing state is
 * looked up with its country, and both are created before the city when needed. Every insert waits
 * in a batch, and each new place enters the caches at once, so later rows of the run find it
 * without a query.
 */
#include "catalogs/partners/address.h"

#include "frame/lookups.h"
#include "sheet/values.h"

namespace velmora::partners {

namespace {

// The NOMBRE width of all three place tables. City and state names are cut to it, and a country
// name longer than it is never looked up.
constexpr std::size_t kPlaceNameWidth = 50;          // PAISES, ESTADOS, CIUDADES .NOMBRE
constexpr std::size_t kStateAbbreviationWidth = 10;  // what a new state's abbreviation keeps

const char* kCityMessage = "CIUDAD SE MODIFICO POR EXCEDER NUM CARACTERES";
const char* kStateMessage = "ESTADO SE MODIFICO POR EXCEDER NUM CARACTERES";
const char* kAbbreviationMessage = "ABREVIATURA DE ESTADO SE MODIFICO POR EXCEDER NUM CARACTERES";

}  // namespace

// The letters run A to Z, then A followed by a second letter: a count of 36 gives A..Z and AA..AJ,
// the letters of the Column enum in clients.cpp.
std::vector<std::string> templateColumns(std::size_t count) {
    std::vector<std::string> letters;
    for (std::size_t i = 0; i < count; ++i)
        letters.push_back(i < 26 ? std::string(1, char('A' + i)) : std::string("A") + char('A' + i - 26));
    return letters;
}

std::string CreaCalle(const std::string& NombreCalle, const std::string& Exterio, const std::string& Interior,
                      const std::string& Colonia) {
    // Each separator is added only together with its part. So an inside number without an outside
    // one gives "Reforma-B", and an empty street starts with the next part's separator (" 12").
    std::string line = NombreCalle;
    if (!Exterio.empty()) line += " " + Exterio;
    if (!Interior.empty()) line += "-" + Interior;
    if (!Colonia.empty()) line += " " + Colonia;
    return line;
}

std::string streetLine(const std::string& street, const std::string& outside, const std::string& inside,
                       const std::string& neighbourhood) {
    // The street alone is cut to 100, the NOMBRE_CALLE width bindStreet uses, before the numbers
    // and neighbourhood are joined. The whole line is then cut to kStreetLineWidth, with no log
    // line.
    return sheet::Izquierda(CreaCalle(sheet::Izquierda(street, 100), outside, inside, neighbourhood),
                            static_cast<int>(kStreetLineWidth));
}

std::string cutWithAlert(const std::string& value, std::size_t width, const char* message, LoadLog& log) {
    // Length is counted with ContarCaracteres, and the log line carries the value before the cut,
    // so what was lost can be seen. A value that fits comes back unchanged and logs nothing.
    if (sheet::ContarCaracteres(value) <= width) return value;
    log.add("ALERTA\t" + value + "\t" + message);
    return sheet::Izquierda(value, static_cast<int>(width));
}

struct CityResolution::Statements {
    // The three inserts receive their ids from the caller, so a queued row's id is known before it
    // is sent and the next insert can refer to it.
    explicit Statements(db::Attachment& c)
        : cityInState(c,
                      "select C.*, E.PAIS_ID from CIUDADES C \r\n"
                      "LEFT JOIN ESTADOS E ON E.ESTADO_ID = C.ESTADO_ID\r\n"
                      "where C.nombre = :c_nombre and E.nombre = :c_estado"),
          stateInCountry(c,
                         "select E.* from ESTADOS E \r\n"
                         "INNER JOIN PAISES P ON P.PAIS_ID = E.PAIS_ID \r\n"
                         "WHERE E.nombre = :ESTADO and P.nombre = :PAIS"),
          fdPaises(c, "SELECT * FROM PAISES WHERE NOMBRE = :NOMBRE", "NOMBRE", kPlaceNameWidth),
          insertCountry(c, "INSERT INTO PAISES (PAIS_ID, NOMBRE, NOMBRE_ABREV) VALUES (:PAIS_ID, :NOMBRE, :NOMBRE_ABREV)"),
          insertState(c, "INSERT INTO ESTADOS (ESTADO_ID, NOMBRE, NOMBRE_ABREV, PAIS_ID) "
                         "VALUES (:ESTADO_ID, :NOMBRE, :NOMBRE_ABREV, :PAIS_ID)"),
          insertCity(c, "INSERT INTO CIUDADES (CIUDAD_ID, NOMBRE, ESTADO_ID) VALUES (:CIUDAD_ID, :NOMBRE, :ESTADO_ID)") {}

    db::Statement cityInState, stateInCountry;
    Lookup fdPaises;
    db::Statement insertCountry, insertState, insertCity;
    // Rows repeat the same few places: each city and state, and each country, asked once.
    RememberedAnswers<std::optional<Result>> cities;
    RememberedAnswers<std::optional<std::pair<std::int64_t, std::int64_t>>> states;  // state and country ids
    RememberedAnswers<std::int64_t> countries;  // 0: none
    // Every city with its state's name, read once: a city not held surely is not stored, and
    // a new city costs no question.
    FoldedRows cityRows{"SELECT C.NOMBRE, E.NOMBRE FROM CIUDADES C JOIN ESTADOS E ON E.ESTADO_ID = C.ESTADO_ID",
                        kPlaceNameWidth};
};

CityResolution::CityResolution(Tdm& dm, db::Transaction& transaction)
    : dm_(dm), transaction_(transaction), q_(std::make_unique<Statements>(dm.fdConexion)) {
    // The order of this list is the send order of the waiting batches. A state row refers to its
    // country's PAIS_ID and a city row to its state's ESTADO_ID, so each parent goes before its
    // children.
    for (db::Statement* insert : {&q_->insertCountry, &q_->insertState, &q_->insertCity}) insert->takeQueuePlace();
}

CityResolution::~CityResolution() = default;

std::optional<CityResolution::Result> CityResolution::storedCity(const std::string& city, const std::string& state) {
    // A pair absent from cityRows costs no query. A present one goes to readCity only the first
    // time its key is asked; later calls take the remembered answer.
    if (!q_->cityRows.mayHold(dm_.fdConexion, transaction_, {city, state})) return std::nullopt;
    return q_->cities.get(placeKey(city, state), [&] { return readCity(city, state); });
}

// The separator keeps ("ab", "c") and ("a", "bc") apart.
std::string CityResolution::placeKey(const std::string& place, const std::string& within) {
    return place + '\0' + within;  // no cell holds a NUL
}

std::optional<CityResolution::Result> CityResolution::readCity(const std::string& city, const std::string& state) {
    q_->cityInState.set("c_nombre", city).set("c_estado", state);
    std::optional<Result> found;
    if (q_->cityInState.openFirst(transaction_)) {
        // City and state ids are set whenever a row is found; country stays empty when PAIS_ID is
        // null.
        found = Result{q_->cityInState.asInt64("CIUDAD_ID"), q_->cityInState.asInt64("ESTADO_ID"),
                       q_->cityInState.isNull("PAIS_ID") ? std::nullopt
                                                         : std::optional(q_->cityInState.asInt64("PAIS_ID"))};
    }
    q_->cityInState.close();
    return found;
}

std::optional<std::int64_t> CityResolution::storedState(const std::string& state, const std::string& country,
                                                        std::int64_t& countryId) {
    // A country name longer than its column names no stored country.
    if (!fitsColumn(country, kPlaceNameWidth)) return std::nullopt;
    // The state is searched together with its country name, so the same state name under two
    // countries makes two entries. countryId is written only when a state is found; otherwise it
    // keeps the caller's value.
    const auto found = q_->states.get(placeKey(state, country), [&] {
        q_->stateInCountry.set("ESTADO", state).set("PAIS", country);
        std::optional<std::pair<std::int64_t, std::int64_t>> ids;
        if (q_->stateInCountry.openFirst(transaction_))
            ids.emplace(q_->stateInCountry.asInt64("ESTADO_ID"), q_->stateInCountry.asInt64("PAIS_ID"));
        q_->stateInCountry.close();
        return ids;
    });
    if (!found) return std::nullopt;
    countryId = found->second;
    return found->first;
}

// The country by its name, or a new one. A name or abbreviation longer than its column is
// refused by the database and ends the run.
std::int64_t CityResolution::countryFor(const std::string& country, const std::string& abbreviation, LoadLog& log) {
    // An answer of 0 means no stored country and falls through to the creation below. stored()
    // then records the new id under the name, so the next row does not create the country again.
    if (std::int64_t id =
            q_->countries.get(country, [&] { return q_->fdPaises.id(transaction_, country, "PAIS_ID"); }))
        return id;
    // The id is taken before the insert is queued, so this row's state insert can use it while
    // both still wait.
    const std::int64_t id = dm_.nextCatalogId(transaction_);
    q_->insertCountry.set("PAIS_ID", id).set("NOMBRE", country).set("NOMBRE_ABREV", abbreviation).queue(transaction_);
    q_->countries.stored(country, id);
    log.add("NUEVO PAIS\t" + country);
    return id;
}

CityResolution::Result CityResolution::resolve(const CityRequest& request, LoadLog& log) {
    const std::string city = cutWithAlert(request.city, kPlaceNameWidth, kCityMessage, log);
    // The state is cut before the lookup: a city created under the cut state is found
    // again by the next row that names the same long state.
    const std::string state = cutWithAlert(request.state, kPlaceNameWidth, kStateMessage, log);
    if (auto found = storedCity(city, state)) return *found;
    // Reached only for a city that is not stored. Without a state and a country nothing is
    // created, and all three ids stay empty.
    if (state.empty() || request.country.empty()) return Result{{}, {}, {}, true};

    // Without an abbreviation cell, the state's first 10 characters are used: "Baja California
    // Sur" gives "Baja Calif". A given abbreviation longer than 10 is cut, and its alert line
    // shows the state, not the abbreviation.
    std::string abbreviation =
        request.stateAbbreviation.empty() ? sheet::Izquierda(state, 10) : request.stateAbbreviation;
    if (sheet::ContarCaracteres(abbreviation) > kStateAbbreviationWidth) {
        log.add("ALERTA\t" + state + "\t" + kAbbreviationMessage);
        abbreviation = sheet::Izquierda(abbreviation, static_cast<int>(kStateAbbreviationWidth));
    }

    std::int64_t countryId = 0;
    // A stored state brings its own PAIS_ID. The row's country name then only serves the lookup,
    // and no country is created.
    std::optional<std::int64_t> stateId = storedState(state, request.country, countryId);
    if (!stateId) {
        // The country name here is the uncut one. A name longer than kPlaceNameWidth skipped every
        // lookup and reaches countryFor's insert.
        countryId = countryFor(request.country, request.countryAbbreviation, log);
        stateId = dm_.nextCatalogId(transaction_);
        q_->insertState.set("ESTADO_ID", *stateId)
            .set("NOMBRE", state)
            .set("NOMBRE_ABREV", abbreviation)
            .set("PAIS_ID", countryId)
            .queue(transaction_);
        // Keyed by the uncut country, the same key storedState looks up.
        q_->states.stored(placeKey(state, request.country), std::pair(*stateId, countryId));
        log.add("NUEVO ESTADO\t" + state);
    }
    const std::int64_t cityId = dm_.nextCatalogId(transaction_);
    q_->insertCity.set("CIUDAD_ID", cityId).set("NOMBRE", city).set("ESTADO_ID", *stateId).queue(transaction_);
    log.add("NUEVA CIUDAD\t" + city);
    const Result created{cityId, *stateId, countryId};
    // Both caches learn the new city. A later row naming the same city and state then passes
    // mayHold and gets this result without a query.
    q_->cities.stored(placeKey(city, state), created);
    q_->cityRows.add({city, state});
    return created;
}

}  // namespace velmora::partners
