/*
 * Tests the building of street lines and the resolution of a city, state and country named in an
 * import row. CreaCalle and streetLine are checked as plain functions. The fixture restarts the
 * spare transaction, builds a CityResolution on it and reads back through that same transaction,
 * so rows the resolution inserts are seen there. Each case passes a CityRequest of city, state,
 * state abbreviation, country and country abbreviation, and checks the returned ids, the log lines
 * and the table counts.
 */
#include "catalogs/partners/address.h"
#include "tests/catalogs/partner_fixture.h"

namespace velmora {
namespace {

using partners::CityRequest;
using partners::CityResolution;
using test::Rows;

TEST(CreaCalle, JoinsOnlyTheFieldsGiven) {
    struct Case {
        const char *street, *outside, *inside, *neighbourhood, *line;
    } cases[] = {
        {"Reforma", "12", "B", "Centro", "Reforma 12-B Centro"},
        {"Reforma", "", "", "Centro", "Reforma Centro"},
        {"Reforma", "", "B", "", "Reforma-B"},
        {"Reforma", "12", "", "", "Reforma 12"},
        {"", "12", "B", "Centro", " 12-B Centro"},
        {"Reforma", "", "", "", "Reforma"},
    };
    // Pieces join as the street, then a space and the outside number, a hyphen and the inside
    // number, and a space and the neighbourhood; "Reforma", "12", "B", "Centro" gives "Reforma
    // 12-B Centro", and an empty street still leaves the leading space.
    for (const Case& c : cases) EXPECT_EQ(partners::CreaCalle(c.street, c.outside, c.inside, c.neighbourhood), c.line);
}

TEST(CreaCalle, TheLineCutsTheStreetAndThenFitsItsColumn) {
    const std::string street(120, 's'), neighbourhood(450, 'c');
    // The 120-character street is cut to 100 before the space and the outside number are added.
    EXPECT_EQ(partners::streetLine(street, "1234567890123", "", ""), std::string(100, 's') + " 1234567890123");
    // With a 450-character neighbourhood the line ends exactly at the column width.
    EXPECT_EQ(partners::streetLine(street, "", "", neighbourhood).size(), partners::kStreetLineWidth);
}

class AddressTest : public test::DemoCompanyTest {
protected:
    void SetUp() override {
        DemoCompanyTest::SetUp();
        // The resolution writes through fdOtroTrans, restarted here for each test.
        dm.fdOtroTrans.restart();
        cities = std::make_unique<CityResolution>(dm, dm.fdOtroTrans);
    }
    CityResolution::Result resolve(const CityRequest& request) { return cities->resolve(request, log); }
    // Rows seen inside the resolution's transaction.
    Rows inRun(const std::string& sql) {
        db::Statement q(dm.fdConexion, sql);
        // Opening on fdOtroTrans reads within the resolution's own transaction.
        q.open(dm.fdOtroTrans);
        Rows rows;
        while (q.fetch()) {
            std::vector<std::string> row;
            for (std::size_t i = 0; i < q.columnCount(); ++i) row.push_back(q.asString(i));
            rows.push_back(row);
        }
        return rows;
    }
    std::unique_ptr<CityResolution> cities;
};

TEST_F(AddressTest, ACityUnderTheNamedStateIsFoundWhateverTheCountrySays) {
    // The country, even an unknown or empty one, does not change the match made through the named
    // state.
    for (const char* country : {"México", "Narnia", ""}) {
        CityResolution::Result r = resolve({"Monterrey", "Nuevo León", "XX", country, "YY"});
        EXPECT_EQ(r.city, 120);
        EXPECT_EQ(r.state, 110);
        EXPECT_EQ(r.country, 100);
        EXPECT_FALSE(r.missingStateOrCountry);
    }
    // Finding an existing city logs nothing.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AddressTest, ANewCityGoesUnderTheStoredStateOfThatCountry) {
    CityResolution::Result r = resolve({"Apodaca", "Nuevo León", "", "México", ""});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVA CIUDAD\tApodaca"}));
    EXPECT_EQ(r.state, 110);
    EXPECT_EQ(r.country, 100);
    // The new city's row is read through the resolution's own transaction.
    EXPECT_EQ(inRun("SELECT ESTADO_ID FROM CIUDADES WHERE NOMBRE = 'Apodaca'"), (Rows{{"110"}}));
}

TEST_F(AddressTest, NewStateAndCountryTakeTheRowsAbbreviations) {
    CityResolution::Result r = resolve({"Villa Azul", "Provincia del Lago", "", "Narnia", "NAR"});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVO PAIS\tNarnia", "NUEVO ESTADO\tProvincia del Lago",
                                                     "NUEVA CIUDAD\tVilla Azul"}));
    EXPECT_EQ(inRun("SELECT NOMBRE_ABREV FROM PAISES WHERE NOMBRE = 'Narnia'"), (Rows{{"NAR"}}));
    // An empty abbreviation takes the first 10 characters of the state.
    EXPECT_EQ(inRun("SELECT NOMBRE_ABREV, PAIS_ID FROM ESTADOS WHERE NOMBRE = 'Provincia del Lago'"),
              (Rows{{"Provincia ", std::to_string(*r.country)}}));

    log.clear();
    // An 11-character state abbreviation is cut to its first 10, "ABREVIATUR", with an alert
    // logged before the new state.
    resolve({"Otra Villa", "Provincia Nueva", "ABREVIATURA", "Narnia", "NAR"});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "ALERTA\tProvincia Nueva\tABREVIATURA DE ESTADO SE MODIFICO POR EXCEDER NUM CARACTERES",
                               "NUEVO ESTADO\tProvincia Nueva", "NUEVA CIUDAD\tOtra Villa"}));
    EXPECT_EQ(inRun("SELECT NOMBRE_ABREV FROM ESTADOS WHERE NOMBRE = 'Provincia Nueva'"), (Rows{{"ABREVIATUR"}}));
}

TEST_F(AddressTest, LongCityAndStateNamesAreCutBeforeTheLookup) {
    const std::string city(55, 'c'), state(60, 'e');
    resolve({city, "Nuevo León", "", "México", ""});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ALERTA\t" + city + "\tCIUDAD SE MODIFICO POR EXCEDER NUM CARACTERES",
                                                     "NUEVA CIUDAD\t" + city.substr(0, 50)}));
    log.clear();
    // The 60-character state is cut to 50 before the lookup, so the second resolve finds the state
    // and city made by the first; only the alert is logged again.
    const CityResolution::Result first = resolve({"Pueblo Largo", state, "", "México", ""});
    const CityResolution::Result second = resolve({"Pueblo Largo", state, "", "México", ""});
    const std::string alert = "ALERTA\t" + state + "\tESTADO SE MODIFICO POR EXCEDER NUM CARACTERES";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{alert, "NUEVO ESTADO\t" + state.substr(0, 50),
                                                     "NUEVA CIUDAD\tPueblo Largo", alert}));
    EXPECT_EQ(second.city, first.city);
    EXPECT_EQ(inRun("SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE = 'Pueblo Largo'"), (Rows{{"1"}}));
}

TEST_F(AddressTest, AnUnknownCityWithoutStateOrCountryCreatesNothing) {
    const Rows before = inRun("SELECT (SELECT COUNT(*) FROM PAISES), (SELECT COUNT(*) FROM ESTADOS), "
                              "(SELECT COUNT(*) FROM CIUDADES) FROM RDB$DATABASE");
    // An unknown city with its state or country absent returns no ids, logs nothing and adds no
    // rows.
    for (const CityRequest& request : {CityRequest{"Nueva", "", "", "México", ""},
                                       CityRequest{"Nueva", "Estado Nuevo", "", "", ""},
                                       CityRequest{"Nueva", "", "", "", ""}}) {
        CityResolution::Result r = resolve(request);
        EXPECT_TRUE(r.missingStateOrCountry);
        EXPECT_FALSE(r.city);
    }
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(inRun("SELECT (SELECT COUNT(*) FROM PAISES), (SELECT COUNT(*) FROM ESTADOS), "
                    "(SELECT COUNT(*) FROM CIUDADES) FROM RDB$DATABASE"),
              before);
}

TEST_F(AddressTest, ACountryLongerThanItsColumnIsRefused) {
    // A country over 50 characters or a country abbreviation over 20 is not cut like a city or
    // state name; either one ends in db::Error.
    EXPECT_THROW(resolve({"Nueva", "Estado Nuevo", "", std::string(51, 'p'), ""}), db::Error);
    EXPECT_THROW(resolve({"Nueva", "Estado Nuevo", "", "País corto", std::string(21, 'a')}), db::Error);
}

}  // namespace
}  // namespace velmora
