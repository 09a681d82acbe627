/*
 * Checks the conversions between geodetic coordinates, in radians, and earth-centred x, y, z on
 * the WGS 84 ellipsoid, along with surface normals and axis rotations, whose angles are in
 * degrees. Known points come first, then a grid converted there and back, then the axes, where a
 * plain division would fail.
 */
#include "anim_fixture.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Geodesy, EcefOfReferencePoints) {
    double x, y, z;
    geodeticToEcef(0, 0, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 6378137.0);
    EXPECT_DOUBLE_EQ(y, 0.0);
    EXPECT_DOUBLE_EQ(z, 0.0);
    geodeticToEcef(kPi / 2, 0, &x, &y, &z);
    EXPECT_NEAR(x, 0.0, 1e-6);
    EXPECT_NEAR(z, 6356752.3142, 1e-3);
}

TEST(Geodesy, BowringRoundTripBelowNanoradian) {
    double worst = 0;
    for (double latDeg = -89.5; latDeg <= 89.5; latDeg += 0.5) {
        for (double lonDeg = -180; lonDeg < 180; lonDeg += 7.5) {
            const double lat = latDeg * kPi / 180, lon = lonDeg * kPi / 180;
            double x, y, z, lat2, lon2;
            geodeticToEcef(lat, lon, &x, &y, &z);
            ecefToGeodetic(x, y, z, &lat2, &lon2);
            worst = std::max(worst, std::fabs(lat2 - lat));
            // remainder folds the difference into half a turn either way, so -180 coming back as
            // 180 counts as equal.
            EXPECT_NEAR(std::remainder(lon2 - lon, 2 * kPi), 0.0, 1e-12);
        }
    }
    EXPECT_LT(worst, 1e-9);
}

TEST(Geodesy, AxisAndPoleCases) {
    double lat, lon;
    const struct {
        double x, y, z, lat, lon;
    } rows[] = {
        {0, 0, 6e6, kPi / 2, 0}, {0, 0, -6e6, -kPi / 2, 0}, {0, 0, 0, kPi / 2, 0},
        {0, 5e6, 0, 0, kPi / 2}, {0, -5e6, 0, 0, -kPi / 2},
    };
    for (const auto& r : rows) {
        ecefToGeodetic(r.x, r.y, r.z, &lat, &lon);
        EXPECT_NEAR(lat, r.lat, 1e-12);
        EXPECT_NEAR(lon, r.lon, 1e-12);
    }
    const struct {
        double x, y, z;
        Vec3 n;
    } normals[] = {
        {0, 6378137, 0, {0, 1, 0}}, {0, 0, 6356752.3142, {0, 0, 1}}, {0, 0, -100, {0, 0, -1}},
    };
    for (const auto& r : normals) {
        Vec3 n;
        ellipsoidNormalAt(&n, r.x, r.y, r.z);
        EXPECT_NEAR(n.x, r.n.x, 1e-12);
        EXPECT_NEAR(n.y, r.n.y, 1e-12);
        EXPECT_NEAR(n.z, r.n.z, 1e-12);
    }
}

TEST(Geodesy, Rotations) {
    // Positive angles turn x to y, y to z and z to x; the coordinate on the axis stays exact.
    Vec3 v{1, 0, 5};
    rotateAboutZ(&v, 90);
    EXPECT_NEAR(v.x, 0, 1e-15);
    EXPECT_NEAR(v.y, 1, 1e-15);
    EXPECT_EQ(v.z, 5);
    Vec3 w{7, 1, 0};
    rotateAboutX(&w, 90);
    EXPECT_EQ(w.x, 7);
    EXPECT_NEAR(w.y, 0, 1e-15);
    EXPECT_NEAR(w.z, 1, 1e-15);
    Vec3 u{0, 3, 1};
    rotateAboutY(&u, 90);
    EXPECT_NEAR(u.x, 1, 1e-15);
    EXPECT_EQ(u.y, 3);
    EXPECT_NEAR(u.z, 0, 1e-15);
}

}  // namespace
