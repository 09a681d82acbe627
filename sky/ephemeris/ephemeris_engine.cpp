// Per-frame sky computation: day number, sidereal time, bodies, horizon.
#include "sky/ephemeris/ephemeris.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Turns the date, time and observer's place in the shared block into sky positions for each frame.
// The engine's update first stores the day number and the sidereal time in the block, then updates
// the Sun, the Moon and the planets in that order, because the later bodies read the Sun's state.
// Each body's equatorial position then passes through equatorialToHorizon into its record. Pluto's
// record receives a name but no position here.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegToRad = kPi / 180.0;

// Fractional part, the integer part truncated toward zero.
double frac(double x) { return x - std::trunc(x); }

}  // namespace

// t is in centuries of 36525 days from J1900. The distance comes from Kepler's equation, solved by
// Newton steps to a residual below 0.000001 radian; the five periodic terms together add less than
// 0.00008 AU.
double sunDistance(double d) {
    double t = d / 36525.0;
    double M = 358.47583 - (0.00015 + 0.0000033 * t) * t * t + 360.0 * frac(99.99736042000039 * t);
    double e = 0.016751 - 0.0000418 * t - 0.000000126 * t * t;
    M *= kDegToRad;
    M -= kTwoPi * std::trunc(M / kTwoPi);
    if (M > kPi) M -= kTwoPi;
    if (M < -kPi) M += kTwoPi;
    double E = M;
    for (int i = 0; i < 100 && std::fabs(E - e * std::sin(E) - M) >= 0.000001; ++i)
        E -= (E - e * std::sin(E) - M) / (1.0 - e * std::cos(E));
    double a = (153.23 + 360.0 * frac(62.55209472000015 * t)) * kDegToRad;
    double b = (216.57 + 360.0 * frac(125.1041894 * t)) * kDegToRad;
    double c = (312.69 + 360.0 * frac(91.56766028 * t)) * kDegToRad;
    double g = (350.74 - 0.00144 * t * t + 360.0 * frac(1236.853095 * t)) * kDegToRad;
    double h = (353.4 + 360.0 * frac(183.1353208 * t)) * kDegToRad;
    return 0.00000543 * std::sin(a) + 0.00001575 * std::sin(b) + 0.00001627 * std::sin(c) +
           0.00003076 * std::cos(g) + 0.00000927 * std::sin(h) + 1.0000002 * (1.0 - e * std::cos(E));
}

double localSiderealTime(double d, double longitudeDeg) {
    // A UT day starts at a half in this day count, so T and d0 belong to the preceding 0h UT. For
    // d = 36525.25 and longitude 0, d0 is 36524.5, u is 18 hours, g is 6.6645, and t = 24.714
    // wraps to 0.714 hours.
    double T = (double(int32_t(d - 0.5)) + 0.5 - 36525.0) / 36525.0;
    double d0 = std::floor(d - 0.5) + 0.5;
    double u = (d - d0) * 24.0;
    double g = (24110.54841 + T * (8640184.812866 + T * (0.093104 - 0.0000062 * T))) / 3600.0;
    double t = u * 1.0027379079723622 + g + longitudeDeg / 15.0;
    return t - std::floor(t / 24.0) * 24.0;
}

HorizonPosition equatorialToHorizon(double alpha, double delta, double phi, double s, double height,
                                    double R) {
    alpha -= std::floor(alpha / kTwoPi) * kTwoPi;
    double H = s * 15.0 * kPi / 180.0 - alpha;
    double rho = height / 6378160.0;
    // The observer on a flattened Earth: pc and ps are the distances from the axis and from the
    // equator plane in equatorial radii, with the height added through rho.
    double u = std::atan(0.996647 * std::sin(phi) / std::cos(phi));
    double pc = std::cos(u) + rho * std::cos(phi);
    double ps = 0.996647 * std::sin(u) + rho * std::sin(phi);
    // p grows with R, so the observer's offset counts for less the farther the body is. R must not
    // be 0.
    double p = 1.0 / std::sin(0.00008736986301369863 / R);
    double Hp = H + std::atan(std::sin(H) * pc / (std::cos(delta) * p - std::cos(H) * pc));
    double dp = std::atan((std::sin(delta) * p - ps) * std::cos(Hp) / (std::cos(delta) * p * std::cos(H) - pc));
    Hp -= std::floor(Hp / kTwoPi) * kTwoPi;
    double elevation = std::asin(std::cos(dp) * std::cos(phi) * std::cos(Hp) + std::sin(dp) * std::sin(phi));
    // k goes to 0 at the poles and for a body at the zenith; the floor of 1e-20 keeps its sign and
    // avoids dividing by zero. The clamp on x then keeps acos in its domain.
    double k = std::cos(elevation) * std::cos(phi);
    if (k > -1e-20 && k < 1e-20) k = k < 0 ? -1e-20 : 1e-20;
    double x = (std::sin(dp) - std::sin(elevation) * std::sin(phi)) / k;
    double azimuth = x >= 1 ? 0.0 : x <= -1 ? kPi : std::acos(x);
    // acos covers just the eastern half, 0 to pi. A positive sine of the hour angle means the body
    // is past the meridian, so 100 degrees becomes 260.
    if (std::sin(Hp) > 0) azimuth = kTwoPi - azimuth;
    return {azimuth, elevation};
}

namespace osgEphemeris {

// The list follows the Planet enum because planet() and update() index planets_ by it. A null
// block is accepted and gets no names.
EphemerisEngine::EphemerisEngine(EphemerisData* block)
    : planets_{PlanetBody(Planet::Mercury), PlanetBody(Planet::Venus), PlanetBody(Planet::Mars),
               PlanetBody(Planet::Jupiter), PlanetBody(Planet::Saturn), PlanetBody(Planet::Uranus),
               PlanetBody(Planet::Neptune)} {
    if (!block) return;
    struct Named { CelestialBodyData* record; const char* name; };
    const Named names[] = {
        {&block->sun, "Sun"}, {&block->moon, "Moon"}, {&block->mercury, "Mercury"},
        {&block->venus, "Venus"}, {&block->mars, "Mars"}, {&block->jupiter, "Jupiter"},
        {&block->saturn, "Saturn"}, {&block->uranus, "Uranus"}, {&block->neptune, "Neptune"},
        {&block->pluto, "Pluto"},
    };
    // Only the name and its terminator are written; the bytes after stay.
    for (const auto& n : names) std::memcpy(n.record->name, n.name, std::strlen(n.name) + 1);
}

// Needs block->localSiderealTime of the current frame. R is the Sun's distance for each body, the
// Moon too, whose own parallax is already in its coordinates.
void EphemerisEngine::updateBodyData(const EphemerisData* block, const CelestialBody& body, double R,
                                     CelestialBodyData& record) {
    record.rightAscension = body.rightAscension;
    record.declination = body.declination;
    record.magnitude = body.magnitude;
    HorizonPosition h = equatorialToHorizon(body.rightAscension, body.declination,
                                            block->latitude * kDegToRad, block->localSiderealTime,
                                            block->altitude, R);
    record.azimuth = h.azimuth;
    record.elevation = h.elevation;
}

void EphemerisEngine::update(EphemerisData* block) {
    if (!block) return;
    double d = block->dateTime.daysSinceJ1900();
    block->daysSinceJ1900 = d;
    double R = sunDistance(d);
    block->localSiderealTime = localSiderealTime(d, block->longitude);
    sun_.update(d);
    updateBodyData(block, sun_, R, block->sun);
    moon_.update(d, block->localSiderealTime, block->latitude * kDegToRad, sun_);
    updateBodyData(block, moon_, R, block->moon);
    // Same order as the Planet enum, so that index p picks matching body and record.
    CelestialBodyData* records[int(Planet::Count)] = {&block->mercury, &block->venus, &block->mars,
                                                      &block->jupiter, &block->saturn, &block->uranus,
                                                      &block->neptune};
    for (int p = 0; p < int(Planet::Count); ++p) {
        planets_[p].update(d, sun_);
        updateBodyData(block, planets_[p], R, *records[p]);
    }
}

}  // namespace osgEphemeris
