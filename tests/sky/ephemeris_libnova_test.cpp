// Our low-precision bodies against libnova's full theories (VSOP87, ELP
// 2000-82), 2000 to 2030. libnova gives J2000 positions; they are precessed
// to the equinox of date, which our mean elements use.
#include <gtest/gtest.h>
#include <libnova/libnova.h>

#include <algorithm>
#include <cmath>

#include "sky/ephemeris/ephemeris.h"

using namespace osgEphemeris;

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

double separationDeg(double ra1, double dec1, double ra2, double dec2) {
    double dra = std::fmod(ra1 - ra2 + 540.0, 360.0) - 180.0;
    return std::max(std::fabs(dra) * std::cos(dec1 / kRadToDeg), std::fabs(dec1 - dec2));
}

ln_equ_posn ofDate(void (*get)(double, ln_equ_posn*), double jd) {
    ln_equ_posn j2000, date;
    get(jd, &j2000);
    ln_get_equ_prec(&j2000, jd, &date);
    return date;
}

}  // namespace

TEST(EphemerisAgreement, SunMoonAndPlanetsFrom2000To2030) {
    struct PlanetCase { Planet planet; void (*get)(double, ln_equ_posn*); double toleranceDeg; };
    // Saturn's mean elements leave out the great Jupiter-Saturn inequality,
    // worth up to about a quarter of a degree; the others stay within 0.1.
    const PlanetCase planets[] = {
        {Planet::Mercury, ln_get_mercury_equ_coords, 0.1}, {Planet::Venus, ln_get_venus_equ_coords, 0.1},
        {Planet::Mars, ln_get_mars_equ_coords, 0.1},       {Planet::Jupiter, ln_get_jupiter_equ_coords, 0.1},
        {Planet::Saturn, ln_get_saturn_equ_coords, 0.25},  {Planet::Uranus, ln_get_uranus_equ_coords, 0.1},
        {Planet::Neptune, ln_get_neptune_equ_coords, 0.1},
    };
    Sun sun;
    Moon moon;
    for (double x = 36525.0; x < 36525.0 + 30 * 365.25; x += 29.3) {
        double jd = x + 2415020.0;
        sun.update(x);
        ln_equ_posn s = ofDate(ln_get_solar_equ_coords, jd);
        EXPECT_LT(separationDeg(sun.rightAscension * kRadToDeg, sun.declination * kRadToDeg, s.ra, s.dec), 0.02)
            << "Sun, day " << x;

        // The Moon compared geocentrically, in ecliptic coordinates of date.
        moon.update(x, 0.0, 0.0, sun);
        ln_equ_posn m = ofDate(ln_get_lunar_equ_coords, jd);
        ln_lnlat_posn ecl;
        ln_get_ecl_from_equ(&m, jd, &ecl);
        double dLon = std::fmod(moon.eclipticLongitude * kRadToDeg - ecl.lng + 720.0 + 180.0, 360.0) - 180.0;
        EXPECT_LT(std::fabs(dLon), 0.3) << "Moon longitude, day " << x;
        EXPECT_LT(std::fabs(moon.eclipticLatitude * kRadToDeg - ecl.lat), 0.3) << "Moon latitude, day " << x;

        for (const auto& c : planets) {
            PlanetBody body(c.planet);
            body.update(x, sun);
            ln_equ_posn p = ofDate(c.get, jd);
            EXPECT_LT(separationDeg(body.rightAscension * kRadToDeg, body.declination * kRadToDeg, p.ra, p.dec),
                      c.toleranceDeg)
                << "planet " << int(c.planet) << ", day " << x;
        }
    }
}
