/*
 * Checks the chain from a calendar date to the place the sun stands over: first the Julian day
 * against known reference dates, then the light direction for an instant, and finally the
 * conversions between Cartesian and spherical coordinates. The sun test depends on the spherical
 * conversion, which has its own round trip at the end.
 */
#include "anim_fixture.h"

#include <cmath>

namespace {

constexpr double kRadToDeg = 57.29577951308232;

TEST(JulianDay, ReferenceDates) {
    const struct {
        DateTimeRecord date;
        double jd;
    } rows[] = {
        {{2000, 1, 1, 12, 0, 0, 0}, 2451545.0},  {{1987, 1, 27, 0, 0, 0, 0}, 2446822.5},
        {{1987, 6, 19, 12, 0, 0, 0}, 2446966.0}, {{1988, 1, 27, 0, 0, 0, 0}, 2447187.5},
        {{1957, 10, 4, 19, 26, 24, 0}, 2436116.31}, {{1582, 10, 4, 0, 0, 0, 0}, 2299149.5},
    };
    for (const auto& r : rows) EXPECT_NEAR(julianDay(r.date), r.jd, 1e-6) << r.date.year;
}

TEST(SunDirection, KnownInstants) {
    const Vec3 v = sunLightDirection({2000, 1, 1, 12, 0, 0, 0});
    EXPECT_NEAR(v.x, -0.92018, 5e-5);
    EXPECT_NEAR(v.y, -0.01337, 5e-5);
    EXPECT_NEAR(v.z, 0.39126, 5e-5);
    const struct {
        DateTimeRecord date;
        double latDeg, lonDeg;
    } rows[] = {
        {{2000, 1, 1, 12, 0, 0, 0}, -23.033, 0.832},
        {{2013, 6, 21, 12, 0, 0, 0}, 23.437, 0.463},
    };
    for (const auto& r : rows) {
        const Vec3 d = sunLightDirection(r.date);
        // The light travels away from the sun, so the negated vector points to the subsolar place:
        // z 0.39126 gives asin(-0.39126), about -23.033 degrees.
        const Vec3 s = cartesianToSpherical(-d.x, -d.y, -d.z);
        EXPECT_NEAR(s.x, 1.0, 1e-12);
        EXPECT_NEAR(s.y * kRadToDeg, r.latDeg, 2e-3) << r.date.year;
        EXPECT_NEAR(s.z * kRadToDeg, r.lonDeg, 2e-3) << r.date.year;
    }
    const Vec3 equinox = sunLightDirection({2013, 3, 20, 12, 0, 0, 0});
    EXPECT_NEAR(cartesianToSpherical(-equinox.x, -equinox.y, -equinox.z).y * kRadToDeg, 0.018, 2e-3);
}

TEST(Spherical, RoundTrip) {
    const Vec3 c = sphericalToCartesian(0.3, -2.0, 5.0);
    // Arguments go in as latitude, longitude, radius but come back as radius, latitude, longitude.
    const Vec3 s = cartesianToSpherical(c.x, c.y, c.z);
    EXPECT_NEAR(s.x, 5.0, 1e-12);
    EXPECT_NEAR(s.y, 0.3, 1e-12);
    EXPECT_NEAR(s.z, -2.0, 1e-12);
}

}  // namespace
