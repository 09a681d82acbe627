/*
 * Checks the curve through a track's path points, from its parts up to whole positions. Points are
 * held as quaternions whose last three components are earth-centred metres. The lower tests write
 * the shared pathPoints table directly and compare the control points that pathPointControl
 * derives from neighbours, spacing, tension and continuity. The upper tests go through setTrack,
 * then the prepare call that fills that table, then trackTime and the interpolation, and read
 * longitude and latitude back.
 */
#include "anim_fixture.h"

#include <cmath>

namespace {

// Earth-centred points near the surface, given as offsets from one of them.
Quat pt(double x, double y, double z) { return Quat{{0, 6e6 + x, 1e6 + y, 2e6 + z}}; }

void expectQuat(const Quat& a, const Quat& b, double tol, const char* what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.q[k], b.q[k], tol) << what << " component " << k;
}

// Writes path points of track 0 directly: positions and points.
void setPathPoints(const std::vector<double>& times, const std::vector<Quat>& points, float tension = 0,
                   float continuity = 0) {
    // The count and the points are written together, because the control points at the ends depend
    // on which point is the last.
    pathPointCount[0] = int32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        PathPoint& p = pathPoints[0][i];
        p.time = times[i];
        p.tension = tension;
        p.continuity = continuity;
        p.bias = 0;
        for (int k = 0; k < 4; ++k) p.point[k] = points[i].q[k];
    }
}

TEST(Slerp, SineWeightsOnlyForCloseUnitValues) {
    // At 0.6 rad the halfway value stays on the unit circle. At 0.4 rad plain weights are used and
    // the result is not brought back to unit length: its length is cos(0.2), about 0.98.
    const Quat a{{1, 0, 0, 0}};
    const Quat b6{{std::cos(0.6), std::sin(0.6), 0, 0}};
    expectQuat(slerpQuaternion(a, b6, 0.5), Quat{{std::cos(0.3), std::sin(0.3), 0, 0}}, 1e-12, "0.6 rad");
    const Quat b4{{std::cos(0.4), std::sin(0.4), 0, 0}};
    expectQuat(slerpQuaternion(a, b4, 0.5), Quat{{0.5 * (1 + std::cos(0.4)), 0.5 * std::sin(0.4), 0, 0}}, 1e-12,
               "0.4 rad");
    // Points in metres: plain weights, extrapolating outside 0..1.
    const Quat p{{0, 6e6, 0, 0}}, q{{0, 3e6, 5e6, 0}};
    // The weights are 4/3 and -1/3, so the first component in metres is 8e6 - 1e6 = 7e6.
    expectQuat(slerpQuaternion(p, q, -1.0 / 3), Quat{{0, 7e6, -5e6 / 3, 0}}, 1e-6, "metres");
}

TEST(PathControls, KochanekBartelsCases) {
    const Quat p0 = pt(0, 0, 0), p1 = pt(300, 30, 0), p2 = pt(600, 0, 90);
    setPathPoints({0, 20000}, {p0, p1});
    expectQuat(pathPointControl(0, 1, 0), pt(100, 10, 0), 1e-6, "two points: outgoing at one third");
    expectQuat(pathPointControl(0, 0, 1), pt(200, 20, 0), 1e-6, "two points: incoming at two thirds");
    setPathPoints({0, 10000, 20000}, {p0, p1, p2});
    // The tangent at the middle point is half of p2 - p0, (300, 0, 45), and a control point lies a
    // third of it away: (100, 0, 15).
    expectQuat(pathPointControl(0, 1, 1), pt(300 + 100, 30, 15), 1e-6, "Catmull-Rom outgoing");
    expectQuat(pathPointControl(0, 0, 1), pt(300 - 100, 30, -15), 1e-6, "Catmull-Rom incoming");
    expectQuat(pathPointControl(0, 2, 1), p1, 0, "the point itself");
    setPathPoints({0, 10000, 20000}, {p0, p1, p2}, 0, -1);
    expectQuat(pathPointControl(0, 1, 1), pt(300 + 100, 30 - 10, 30), 1e-6, "corner: outgoing along the chord");
    expectQuat(pathPointControl(0, 0, 1), pt(300 - 100, 30 - 10, 0), 1e-6, "corner: incoming along the chord");
    setPathPoints({0, 10000, 20000}, {p0, p1, p2}, 1, 0);
    expectQuat(pathPointControl(0, 0, 1), p1, 1e-6, "tension 1 incoming");
    expectQuat(pathPointControl(0, 1, 1), p1, 1e-6, "tension 1 outgoing");
    // Uneven spacing scales the tangent by 2o / (h + o).
    setPathPoints({0, 5000, 20000}, {p0, p1, p2});
    // Here h is 5000 and o is 15000, so the factor is 30000 / 20000 = 1.5 and the offset grows
    // from (100, 0, 15) to (150, 0, 22.5).
    expectQuat(pathPointControl(0, 1, 1), pt(300 + 150, 30, 22.5), 1e-6, "uneven outgoing");
}

using PathPositionTest = AnimationTest;

TEST_F(PathPositionTest, CurveEndsAndOneKey) {
    setTrack(0, {{0, 0, 10, 20}});
    prepareRoutePathPoints();
    double lon, lat, h;
    trackTime[0] = 7000;
    interpolateRoutePosition(&lon, &lat, &h);
    EXPECT_NEAR(lon, 10, 1e-9);
    EXPECT_NEAR(lat, 20, 1e-9);
    setTrack(0, {{0, 0, 10, 20, 1, 3}, {8000, 8000, 11, 21}, {20000, 20000, 13, 25}});
    prepareRoutePathPoints();
    // The first key has kind 3, which the prepare step turns into a corner; the other keys keep
    // continuity 0.
    EXPECT_EQ(pathPoints[0][0].continuity, -1.0f);
    EXPECT_EQ(pathPoints[0][1].continuity, 0.0f);
    // The curve must pass through each key, and 25000, past the last key, holds the last point.
    const double times[] = {0, 8000, 20000, 25000};
    const double lons[] = {10, 11, 13, 13};
    for (int i = 0; i < 4; ++i) {
        trackTime[0] = times[i];
        interpolateRoutePosition(&lon, &lat, &h);
        EXPECT_NEAR(lon, lons[i], 1e-9) << times[i];
    }
}

TEST_F(PathPositionTest, CrossesTheDateLineTheShortWay) {
    setTrack(kCameraSlot, {{0, 0, 170, 0}, {20000, 20000, -170, 0}});
    prepareCameraPathPoints();
    double prev = 170, lon, lat, h;
    for (double t = 500; t < 20000; t += 500) {
        trackTime[kCameraSlot] = t;
        interpolateCameraPosition(&lon, &lat, &h);
        // Shifting negative longitudes by 360 makes the short way run from 170 to 190, so a path
        // round the other side would fail the rising check.
        const double unwrapped = lon < 0 ? lon + 360 : lon;
        EXPECT_GT(unwrapped, prev) << t;
        EXPECT_LT(unwrapped, 190.0 + 1e-9) << t;
        prev = unwrapped;
    }
    trackTime[kCameraSlot] = 10000;
    interpolateCameraPosition(&lon, &lat, &h);
    // The middle lies on the date line itself, where 180 and -180 are the same place.
    EXPECT_NEAR(std::fabs(lon), 180.0, 1e-9);
}

}  // namespace
