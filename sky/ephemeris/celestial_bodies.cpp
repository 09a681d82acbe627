// Sun, Moon and planets from low-precision mean orbital elements.
#include "sky/ephemeris/ephemeris.h"

#include <cmath>

namespace osgEphemeris {

namespace {

// Computes the places of the Sun, the Moon and the planets from mean orbital elements that drift
// linearly with time. Each update moves the elements to the wanted day, solves Kepler's equation,
// turns the place in the orbit into ecliptic and then equatorial coordinates, and leaves the
// results in the body's public fields. The Sun has to be updated first for the same day: the
// planets add its ecliptic position to theirs, and the Moon reads its mean anomaly and perihelion
// argument.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kEpochDay = 36523.5;  // 1999-12-31 0:00 UT as days since J1900

// Node, its rate; inclination, rate; argument of perihelion, rate; mean
// distance, rate; eccentricity, rate; mean anomaly, rate. Degrees and degrees
// per day, AU (the Moon: Earth radii), at 1999-12-31 0:00 UT.
constexpr double kSunElements[12] = {0, 0, 0, 0, 282.9404, 4.70935e-05, 1.0, 0, 0.016709, -1.151e-09, 356.047, 0.9856002585};
constexpr double kMoonElements[12] = {125.1228, -0.0529538083, 5.1454, 0, 318.0634, 0.1643573223, 60.2666, 0, 0.0549, 0, 115.3654, 13.0649929509};
// Row n belongs to the Planet enumerator of value n, here and in kMagnitudeLaws; reordering the
// enum means reordering both tables.
constexpr double kPlanetElements[int(Planet::Count)][12] = {
    {48.3313, 3.24587e-05, 7.0047, 5e-08, 29.1241, 1.01444e-05, 0.387098, 0, 0.205635, 5.59e-10, 168.6562, 4.0923344368},
    {76.6799, 2.4659e-05, 3.3946, 2.75e-08, 54.891, 1.38374e-05, 0.72333, 0, 0.006773, -1.302e-09, 48.0052, 1.6021302244},
    {49.5574, 2.11081e-05, 1.8497, -1.78e-08, 286.5016, 2.92961e-05, 1.523688, 0, 0.093405, 2.516e-09, 18.6021, 0.5240207766},
    {100.4542, 2.76854e-05, 1.303, -1.557e-07, 273.8777, 1.64505e-05, 5.20256, 0, 0.048498, 4.469e-09, 19.895, 0.0830853001},
    {113.6634, 2.3898e-05, 2.4886, -1.081e-07, 339.3939, 2.97661e-05, 9.55475, 0, 0.055546, -9.499e-09, 316.967, 0.0334442282},
    {74.0005, 1.3978e-05, 0.7733, 1.9e-08, 96.6612, 3.0565e-05, 19.18171, -1.55e-08, 0.047318, 7.45e-09, 142.5905, 0.011725806},
    {131.7806, 3.0173e-05, 1.77, -2.55e-07, 272.8461, -6.027e-06, 30.05826, 3.313e-08, 0.008606, 2.15e-09, 260.2471, 0.005995147},
};

// Visual magnitude terms added to 5 log10(r R): constant, per degree of phase
// angle, and a higher power of the phase angle.
struct MagnitudeLaw { double base, linear, highCoeff; int highPower; };
// A highPower of 0 switches the last term off. Mercury at 100 degrees of phase gets 2.7 from the
// linear term and 2.2e-13 * 100^6 = 0.22 from the high one.
constexpr MagnitudeLaw kMagnitudeLaws[int(Planet::Count)] = {
    {-0.36, 0.027, 2.2e-13, 6},  // Mercury
    {-4.34, 0.013, 4.2e-07, 3},  // Venus
    {-1.51, 0.016, 0, 0},        // Mars
    {-9.25, 0.014, 0, 0},        // Jupiter
    {-9.0, 0.044, 0, 0},         // Saturn (plus the ring term)
    {-7.15, 0.001, 0, 0},        // Uranus
    {-6.90, 0.001, 0, 0},        // Neptune
};
static_assert(sizeof(kPlanetElements) / sizeof(kPlanetElements[0]) == int(Planet::Count), "one row a planet");
static_assert(sizeof(kMagnitudeLaws) / sizeof(kMagnitudeLaws[0]) == int(Planet::Count), "one row a planet");

double obliquity(double d) { return (23.4393 - 3.563e-07 * d) * kDegToRad; }

}  // namespace

CelestialBody::CelestialBody(const double e[12])
    : ascendingNode(e[0]), ascendingNodeRate(e[1]), inclination(e[2]), inclinationRate(e[3]),
      perihelionArgument(e[4]), perihelionArgumentRate(e[5]), meanDistance(e[6]), meanDistanceRate(e[7]),
      eccentricity(e[8]), eccentricityRate(e[9]), meanAnomaly(e[10]), meanAnomalyRate(e[11]) {}

// Moves each element linearly to day x; x = 36525 gives d = 1.5, and d is negative before the
// epoch.
void CelestialBody::updateOrbitalElements(double x) {
    double d = x - kEpochDay;
    currentNode = (ascendingNode + ascendingNodeRate * d) * kDegToRad;
    currentInclination = (inclination + inclinationRate * d) * kDegToRad;
    currentPerihelionArgument = (perihelionArgument + perihelionArgumentRate * d) * kDegToRad;
    currentMeanDistance = meanDistance + meanDistanceRate * d;
    currentEccentricity = eccentricity + eccentricityRate * d;
    currentMeanAnomaly = (meanAnomaly + meanAnomalyRate * d) * kDegToRad;
}

double CelestialBody::solveKepler(double M, double e) {
    double E = M + e * std::sin(M) * (1.0 + e * std::cos(M));
    // For nearly circular orbits the first estimate is good enough. With the epoch values this
    // covers the Sun, Venus, Jupiter (0.0485), Uranus and Neptune, while Mercury, Mars, Saturn
    // (0.0555) and the Moon (0.0549) go on to the loop.
    if (e <= 0.05) return E;
    // Newton steps until the change is at most 0.001 degree; the elements keep
    // e far below 1, so this converges in a few steps.
    for (int i = 0; i < 100; ++i) {
        double next = E - (E - e * std::sin(E) - M) / (1.0 - e * std::cos(E));
        if (std::fabs(E - next) <= 1.7453292519943296e-05) return next;
        E = next;
    }
    return E;
}

// Goes from the orbit plane to heliocentric ecliptic, then geocentric ecliptic, then equatorial
// coordinates. The sun argument must already hold the values for the same x.
void CelestialBody::updatePosition(double x, const Sun& sun) {
    updateOrbitalElements(x);
    double d = x - kEpochDay;
    double eps = obliquity(d);
    double a = currentMeanDistance, e = currentEccentricity;
    double E = solveKepler(currentMeanAnomaly, e);
    double xv = a * (std::cos(E) - e);
    double yv = a * std::sqrt(1.0 - e * e) * std::sin(E);
    double r = std::sqrt(xv * xv + yv * yv);
    heliocentricDistance = r;
    // Angle from the ascending node: true anomaly plus argument of perihelion.
    double u = std::atan2(yv, xv) + currentPerihelionArgument;
    double N = currentNode, i = currentInclination;
    double xh = r * (std::cos(N) * std::cos(u) - std::sin(N) * std::sin(u) * std::cos(i));
    double yh = r * (std::sin(N) * std::cos(u) + std::cos(N) * std::sin(u) * std::cos(i));
    double zh = r * std::sin(u) * std::sin(i);
    eclipticLongitude = std::atan2(yh, xh);
    eclipticLatitude = std::atan2(zh, std::sqrt(xh * xh + yh * yh));
    // Adding the Sun as seen from the Earth moves the origin from the Sun to the Earth. zg gets no
    // term because the Sun's ecliptic latitude is 0 in this model.
    double xg = xh + sun.eclipticX, yg = yh + sun.eclipticY, zg = zh;
    double ye = yg * std::cos(eps) - zg * std::sin(eps);
    double ze = yg * std::sin(eps) + zg * std::cos(eps);
    rightAscension = std::atan2(ye, xg);
    declination = std::atan2(ze, std::sqrt(xg * xg + ye * ye));
    double R = std::sqrt(xg * xg + yg * yg + zg * zg);
    geocentricDistance = R;
    double s = sun.earthDistance;
    sunEarthDistance = s;
    // Law of cosines in the triangle Sun, planet, Earth, for the angle at the planet. Rounding can
    // push q just past 1 when the three are nearly in line, and acos would then return NaN, hence
    // the clamp.
    double q = (R * R + r * r - s * s) / (2.0 * r * R);
    q = q < -1.0 ? -1.0 : q > 1.0 ? 1.0 : q;
    phaseAngle = std::acos(q) * 180.0 / kPi;
}

Sun::Sun() : CelestialBody(kSunElements) {}

// Follows updatePosition with a mean distance of 1 AU and no node or inclination. The result is
// the Sun seen from the Earth, so there is no vector to add.
void Sun::update(double x) {
    updateOrbitalElements(x);
    double eps = obliquity(x - kEpochDay);
    double e = currentEccentricity;
    double E = solveKepler(currentMeanAnomaly, e);
    double xv = std::cos(E) - e;
    double yv = std::sqrt(1.0 - e * e) * std::sin(E);
    earthDistance = std::sqrt(xv * xv + yv * yv);
    eclipticLongitude = std::atan2(yv, xv) + currentPerihelionArgument;
    eclipticLatitude = 0.0;
    eclipticX = earthDistance * std::cos(eclipticLongitude);
    eclipticY = earthDistance * std::sin(eclipticLongitude);
    double ye = eclipticY * std::cos(eps);
    double ze = eclipticY * std::sin(eps);
    rightAscension = std::atan2(ye, eclipticX);
    declination = std::atan2(ze, std::sqrt(eclipticX * eclipticX + ye * ye));
}

Moon::Moon() : CelestialBody(kMoonElements) {}

// Finds the geocentric Moon from its orbit, adds the perturbations, then shifts it to the
// observer's place. rightAscension and declination are therefore topocentric, unlike those of the
// other bodies.
void Moon::update(double x, double lst, double phi, const Sun& sun) {
    updateOrbitalElements(x);
    double d = x - kEpochDay;
    double eps = 0.4090929593627069 - 6.218608124855795e-09 * d;
    double a = currentMeanDistance, e = currentEccentricity;
    double E = solveKepler(currentMeanAnomaly, e);
    double xv = a * (std::cos(E) - e);
    double yv = a * std::sqrt(1.0 - e * e) * std::sin(E);
    double r = std::sqrt(xv * xv + yv * yv);
    double u = std::atan2(yv, xv) + currentPerihelionArgument;
    double N = currentNode, i = currentInclination;
    double xh = r * (std::cos(N) * std::cos(u) - std::sin(N) * std::sin(u) * std::cos(i));
    double yh = r * (std::sin(N) * std::cos(u) + std::cos(N) * std::sin(u) * std::cos(i));
    double zh = r * std::sin(u) * std::sin(i);
    double lambda = std::atan2(yh, xh);
    double beta = std::atan2(zh, std::sqrt(xh * xh + yh * yh));

    // The main lunar perturbations (degrees; distance in Earth radii).
    double Mm = currentMeanAnomaly;
    double Ms = sun.currentMeanAnomaly;
    // Ls and Lm are the mean longitudes of the Sun and the Moon, D their difference (the mean
    // elongation), F the Moon's mean angle from its node. The series below takes these mean
    // angles, not the solved position.
    double Ls = Ms + sun.currentPerihelionArgument;
    double Lm = currentNode + currentPerihelionArgument + Mm;
    double D = Lm - Ls;
    double F = Lm - currentNode;
    double dLon = 0.658 * std::sin(2 * D) - 1.274 * std::sin(Mm - 2 * D) - 0.186 * std::sin(Ms) -
                  0.059 * std::sin(2 * Mm - 2 * D) - 0.057 * std::sin(Mm - 2 * D + Ms) +
                  0.053 * std::sin(Mm + 2 * D) + 0.046 * std::sin(2 * D - Ms) + 0.041 * std::sin(Mm - Ms) -
                  0.035 * std::sin(D) - 0.031 * std::sin(Mm + Ms) - 0.015 * std::sin(2 * F - 2 * D) +
                  0.011 * std::sin(Mm - 4 * D);
    double dLat = 0.033 * std::sin(F + 2 * D) - 0.055 * std::sin(Mm - F - 2 * D) - 0.173 * std::sin(F - 2 * D) -
                  0.046 * std::sin(Mm + F - 2 * D) + 0.017 * std::sin(2 * Mm + F);
    lambda += dLon * kDegToRad;
    beta += dLat * kDegToRad;
    eclipticLongitude = lambda;
    eclipticLatitude = beta;
    r -= 0.46 * std::cos(2 * D) + 0.58 * std::cos(Mm - 2 * D);

    // Rebuilt from the corrected longitude, latitude and distance, since xh, yh and zh lack the
    // perturbations.
    double xg = r * std::cos(lambda) * std::cos(beta);
    double yg = r * std::sin(lambda) * std::cos(beta);
    double zg = r * std::sin(beta);
    double ye = yg * std::cos(eps) - zg * std::sin(eps);
    double ze = yg * std::sin(eps) + zg * std::cos(eps);
    double alpha = std::atan2(ye, xg);
    double delta = std::atan2(ze, std::sqrt(xg * xg + ye * ye));

    // Topocentric correction: the Moon is close enough for the observer's
    // place on the Earth to matter (parallax up to about a degree).
    double mpar = std::asin(1.0 / r);
    // Geocentric latitude and distance from the centre of a flattened Earth: at 45 degrees gclat
    // is about 0.19 degree less than phi, and rho is 0.99883.
    double gclat = phi - 0.003358 * std::sin(2 * phi);
    double rho = 0.99883 + 0.00167 * std::cos(2 * phi);
    if (alpha < 0) alpha += 2 * kPi;
    // 3.8197186 is 12 / pi, the hours in a radian: H is the hour angle in hours, Hr the same in
    // radians.
    double H = lst - alpha * 3.8197186;
    double Hr = H / 3.8197186;
    double g = std::atan(std::tan(gclat) / std::cos(Hr));
    rightAscension = alpha - mpar * rho * std::cos(gclat) * std::sin(Hr) / std::cos(delta);
    // At latitude 0 both gclat and g are 0 and the quotient would be 0 / 0, so the geocentric
    // declination is kept.
    if (std::fabs(phi) > 0)
        declination = delta - mpar * rho * std::sin(gclat) * std::sin(g - delta) / std::sin(g);
    else
        declination = delta;
}

PlanetBody::PlanetBody(Planet which) : CelestialBody(kPlanetElements[int(which)]), which_(which) {}

// updatePosition has to come first, as the magnitude uses its two distances and the phase angle in
// degrees. Jupiter at r = 5.2, R = 4.2 and phase 0 gets 5 log10(21.84) - 9.25 = -2.55.
void PlanetBody::update(double x, const Sun& sun) {
    updatePosition(x, sun);
    const MagnitudeLaw& law = kMagnitudeLaws[int(which_)];
    double P = phaseAngle;
    magnitude = 5.0 * std::log10(heliocentricDistance * geocentricDistance) + law.base + law.linear * P;
    if (law.highPower) magnitude += law.highCoeff * std::pow(P, law.highPower);
    if (which_ == Planet::Saturn) {
        double d = x - kEpochDay;
        const double ir = 0.4897394;
        double Nr = 2.9585076 + 6.6672e-07 * d;
        double B = std::asin(std::sin(declination) * std::cos(ir) -
                             std::cos(declination) * std::sin(ir) * std::sin(rightAscension - Nr));
        magnitude += 1.2 * std::sin(B) * std::sin(B) - 2.6 * std::sin(std::fabs(B));
    }
}

}  // namespace osgEphemeris
