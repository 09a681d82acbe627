// Julian date and sun position: the low-accuracy solar coordinates, mean
// obliquity and Greenwich mean sidereal time of J. Meeus, Astronomical
// Algorithms (no nutation or aberration; one Julian Day for UT and TT).
#include "animation/animation_internal.h"

#include <cmath>

namespace {

// Computes the Julian day of a UT date and from it the unit direction in which sunlight travels.
// sunLightDirection() goes from the sun's ecliptic longitude to declination and right ascension,
// then to the Greenwich hour angle, and hands the angles to sphericalToCartesian().
// cartesianToSpherical() is the way back and returns radius, latitude and longitude, in radians,
// as x, y and z.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kHoursPerHalfTurnRad = 7.639437268410976;  // 24 / pi

// Truncation keeps the sign: -370 becomes -10.
double reduceDegrees(double a) { return a - 360.0 * std::trunc(a / 360.0); }

}  // namespace

double julianDay(const DateTimeRecord& d) {
    const double f = d.day + d.hour / 24.0 + d.minute / 1440.0 + d.second / 86400.0 + d.millisecond / 86400000.0;
    int32_t m = d.month, y = d.year;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    const int32_t b = 2 - y / 100 + y / 400;
    const int32_t yearDays = (y + 4716) * 1461;
    // Noon on 1 January 2000 gives 2452653 + 428 + 1.5 - 13 - 1524.5 = 2451545.
    return std::floor(yearDays / 4.0) + double((m + 1) * 153 / 5) + f + b - 1524.5;
}

Vec3 sunLightDirection(const DateTimeRecord& date) {
    const double jd = julianDay(date);
    const double t = (jd - 2451545.0) / 36525.0;
    const double meanAnomaly = 357.5291 + 35999.0503 * t - 0.0001559 * t * t - 0.00000048 * t * t * t;
    const double meanLongitude = 280.46645 + 36000.76983 * t + 0.0003032 * t * t;
    const double rm = kDegToRad * meanAnomaly;
    const double centre = (1.9146 - 0.004817 * t - 0.000014 * t * t) * std::sin(rm) +
                          (0.019993 - 0.000101 * t) * std::sin(2 * rm) + 0.00029 * std::sin(3 * rm);
    const double lambda = reduceDegrees(meanLongitude + centre);
    const double eps = 23.43929111111111 - (46.815 * t + 0.00059 * t * t - 0.001813 * t * t * t) / 3600.0;
    const double sinDelta = std::sin(kDegToRad * eps) * std::sin(kDegToRad * lambda);
    const double cosDelta = std::sqrt(1 - sinDelta * sinDelta);
    const double delta = std::atan(sinDelta / cosDelta) * kRadToDeg;
    // The half-angle form of the arctangent finds the right quadrant without atan2; the factor 24
    // / pi doubles the angle and turns it into hours.
    const double alphaHours = kHoursPerHalfTurnRad * std::atan(std::cos(kDegToRad * eps) * std::sin(kDegToRad * lambda) /
                                                               (std::cos(kDegToRad * lambda) + cosDelta));
    const double theta0 = reduceDegrees(280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * t * t -
                                        t * t * t / 38710000.0);
    const double hourAngle = theta0 - 15.0 * alphaHours;
    // Negated declination and 180 degrees minus the hour angle name the point opposite the sun, so
    // the vector points away from it.
    return sphericalToCartesian(-delta * kDegToRad, (180.0 - hourAngle) * kDegToRad, 1.0);
}

Vec3 sphericalToCartesian(double latRad, double lonRad, double radius) {
    return {radius * std::cos(latRad) * std::cos(lonRad), radius * std::cos(latRad) * std::sin(lonRad),
            radius * std::sin(latRad)};
}

Vec3 cartesianToSpherical(double x, double y, double z) {
    const double r = std::sqrt(x * x + y * y + z * z);
    if (r == 0.0) return {0.0, 0.0, 0.0};
    return {r, std::asin(z / r), std::atan2(y, x)};
}
