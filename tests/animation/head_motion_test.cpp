// Head-object travel motion: heading of travel, calm movement, flight arcs, bank and pitch.
#include "posing_fixture.h"

#include <cmath>

using namespace pose;

namespace {

// Metres per degree, from 10,000 km over 90 degrees. setPathSamples measures its steps with the
// same figure, so a leg laid out with it comes back with the length that was asked for.
constexpr double kM = 111111.11111111111;

// Route 0 with waypoints at these times (longitudes 0, 1, 2, ...), all head-object kind 0 but the first (1).
void routeAt(const std::vector<double>& times) {
    std::vector<TrackPoint> pts;
    // Position equals time at each waypoint, so a point halfway in time between two waypoints is
    // also halfway in position.
    for (size_t i = 0; i < times.size(); ++i) pts.push_back({times[i], times[i], double(i), 0.0});
    setTrack(0, pts);
    projectHeader.defaultKeyCurve = 0;
    wp(0, 0).headObjectKind = 1;
}

// An eastward leg along the equator of `km` kilometres over the whole track.
void eastwardSamples(double km) {
    // There is one sample for each time step, both ends included. At 3,000 km each step is
    // 3,000,000 / 20,000 = 150 m.
    setPathSamples(0, kTrackLength + 1, [km](double t, double* lon, double* lat) {
        *lon = km * 1000.0 / kM * t / kTrackLength;
        *lat = 0;
    });
}

}  // namespace

TEST_F(PosingTest, HeadingOfTravel) {
    routeAt({0});
    framePose().routeHeadPhase = 1;
    trackTime[0] = 0;
    // With equal points the vector between the probes is (0, 0), and atan2 of two zeros gives a
    // defined result instead of a NaN.
    EXPECT_EQ(headingOfTravel(0, 0).heading, 0.0) << "one waypoint: both probes give the same point";

    // -atan2(E, N) of the vector from the later to the earlier point: east 90, west -90, north 180.
    struct Case {
        const char* name;
        int32_t pathKind;
        double lon1, lat1;
        double expected;
    };
    const Case cases[] = {
        {"east on the key channels", 0, 10, 0, 90},     {"west on the key channels", 0, -10, 0, -90},
        {"north on the key channels", 0, 0, 10, 180},   {"east on the path curve", 1, 10, 0, 90},
        {"north on the path curve", 1, 0, 10, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projectHeader.defaultKeyCurve = c.pathKind;
        // Both keys are flat, so the ease between them is symmetric and time 10000 falls on half
        // of lon1 and lat1.
        setTrack(0, {{0, 0, 0, 0, 0, kKeyFlat}, {20000, 20000, c.lon1, c.lat1, 0, kKeyFlat}});
        wp(0, 0).headObjectKind = 1;
        // The path curve runs on points prepared from the track, so they have to be rebuilt after
        // setTrack has replaced the waypoints.
        if (c.pathKind == 1) prepareRoutePathPoints();
        trackTime[0] = 1234;
        const PositionHeading p = headingOfTravel(10000, 1);
        // Due north, atan2 sits on its seam: a tiny east part, or just the sign of a zero, decides
        // between 180 and -180. The size is therefore compared for each case, and the sign only
        // where the expected heading is not 180.
        EXPECT_NEAR(std::fabs(p.heading), std::fabs(c.expected), 1e-6);
        if (c.expected != 180) { EXPECT_NEAR(p.heading, c.expected, 1e-6); }
        EXPECT_NEAR(p.lon, c.lon1 / 2, 1e-6);
        EXPECT_NEAR(p.lat, c.lat1 / 2, 0.1) << "midway (the path curve follows the great circle)";
        EXPECT_EQ(trackTime[0], 1234) << "the probes put the route's time back";
    }
}

TEST_F(PosingTest, FlightArcsClimbAQuarterUpToTheirCap) {
    routeAt({0, 20000});
    projectHeader.globalSizes[0] = 100;
    // This comes to 1.5 * 10 = 15, so the factor 2 + 2500 * c in the peak is 37502.
    const double c = 1.5 * std::sqrt(1.0 * 100);  // size 1
    struct Case {
        const char* name;
        double km;
        int16_t flat;
        double cap;
    };
    for (const Case& k : {Case{"3,000 km", 3000, 0, 1e6}, Case{"6,000 km", 6000, 0, 1e6}, Case{"flat map", 3000, 1, 15000}}) {
        SCOPED_TRACE(k.name);
        projectHeader.flatMapMode = k.flat;
        eastwardSamples(k.km);
        const RoutePathSamples s = currentPathSamples(0);
        const double Lg = k.km * 1000.0 * 19999 / 20000;  // the last step counts with weight 0
        // The climb takes a quarter of the leg unless the cap is lower. The 3,000 km leg gives
        // 2,999,850 / 4 = 749,962.5 m, the 6,000 km leg would give 1,499,925 m and is cut to
        // 1,000,000 m, and the flat map is cut to 15,000 m.
        const double climb = std::min(Lg / 4, k.cap);
        const double peak = (2 + 2500 * c) * 100.0 / 100 * climb / (k.flat ? 225000.0 : 1e6);
        if (k.km == 6000 && !k.flat) { EXPECT_EQ(climb, 1e6) << "climbs over 1,000 km"; }
        if (k.km == 3000 && !k.flat) { EXPECT_NEAR(climb, Lg / 4, 1e-6) << "climbs over a quarter"; }
        // Half way up the climb, at the top, in the middle, half way down.
        const double perStep = k.km * 1000.0 / 20000;
        // The extra 1 makes up for step 0, which has no length. For 3,000 km this is 749,962.5 / 2
        // / 150 + 1 = 2500.875; on the flat map it is 51.
        const double tHalfClimb = climb / 2 / perStep + 1, tMid = 10000;
        const MotionValues up = motionMode(s, tHalfClimb, 0, 1, 1.0, 100);
        EXPECT_NEAR(up.arc, peak / 2, peak * 1e-9);  // z = (T - 1) steps: step 0 has no length
        EXPECT_LT(up.pitch, 0) << "climbing pitches the nose up (negative)";
        EXPECT_LT(std::fabs(up.pitch), std::sqrt(180.0));
        const MotionValues mid = motionMode(s, tMid, 0, 1, 1.0, 100);
        EXPECT_NEAR(mid.arc, peak, peak * 1e-12);
        EXPECT_EQ(mid.pitch, 0.0) << "cruising";
        // This is the mirror point of the climb. For 3,000 km T is 17500.125, which leaves 19999 -
        // 17499.125 = 2499.875 steps of 150 m to the end, again half of the climb distance.
        const MotionValues down = motionMode(s, 20000 - tHalfClimb + 1, 0, 1, 1.0, 100);
        EXPECT_NEAR(down.arc, peak / 2, peak * 1e-3);
        EXPECT_GT(down.pitch, 0);
        EXPECT_EQ(motionMode(s, tMid, 0, 2, 1.0, 100).pitch, 0.0) << "motorcycle mode does not pitch";
        EXPECT_EQ(up.bank, 0.0) << "a straight leg does not bank";
    }
}

TEST_F(PosingTest, BankStaysWithinFortyFiveDegrees) {
    routeAt({0, 10000, 20000});
    // 10 km east, then straight back west.
    setPathSamples(0, kTrackLength + 1, [](double t, double* lon, double* lat) {
        // Each leg is 10 km over 10,000 steps, so a step is 1 m. The way back lies 1e-7 degrees,
        // about 1 cm, further north, so the reversal is not exactly 180 degrees.
        const double span = 10000.0 / kM;
        *lon = t <= 10000 ? span * t / 10000 : span * (20000 - t) / 10000;
        *lat = t <= 10000 ? 0 : 1e-7;
    });
    const RoutePathSamples s = currentPathSamples(0);
    // Two of the times lie close to the reversal, one on either side, where the bank must sit
    // exactly on its limit. Time 5000 is on the straight and only has to stay within it.
    for (double T : {9990.0, 10005.0, 5000.0}) {
        const MotionValues m = motionMode(s, T, 0, 2, 1.0, 100);
        EXPECT_LE(std::fabs(m.bank), 45.0) << T;
        if (T != 5000.0) { EXPECT_EQ(std::fabs(m.bank), 45.0) << T; }
    }
}

TEST_F(PosingTest, MotionWithoutALegOrWithShortSamples) {
    struct Case {
        const char* name;
        std::vector<double> times;
        int16_t offKind;  // waypoint 2 kind
        double T;
        int samples;
        bool coincident;
    };
    const Case cases[] = {
        {"one waypoint", {0}, 0, 0, 20001, false},
        {"coincident waypoints: leg of length 0", {0, 20000}, 0, 5000, 20001, true},
        {"two equal key times", {0, 5000, 20000, 5000, 5000}, 4, 10000, 20001, false},
        {"short samples are not read past their end", {0, 20000}, 0, 15000, 100, false},
        {"no samples", {0, 20000}, 0, 15000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routeAt(c.times);
        if (c.times.size() > 2) wp(0, 2).headObjectKind = c.offKind;
        // The samples of the case before would otherwise remain in the fake world. An empty
        // heading list is enough to make the sample service report that it has none.
        if (c.samples)
            setPathSamples(0, c.samples, [&c](double t, double* lon, double* lat) {
                *lon = c.coincident ? 5.0 : t * 1e-3;
                *lat = 0;
            });
        else
            world->sampleHeadings[0].clear();
        const RoutePathSamples s = currentPathSamples(0);
        const MotionValues m = motionMode(s, c.T, 0, 1, 10.0, 100);
        EXPECT_TRUE(std::isfinite(m.bank) && std::isfinite(m.pitch) && std::isfinite(m.arc));
        // Full samples without a usable leg must give exact zeros, although a leg length or a key
        // interval of 0 invites a division by zero. Short or absent samples only have to give
        // finite values.
        if (c.samples == 20001) {
            EXPECT_EQ(m.bank, 0.0);
            EXPECT_EQ(m.pitch, 0.0);
            EXPECT_EQ(m.arc, 0.0);
        }
        if (c.samples) {
            const PositionHeading p = calmMovement(s, c.T, 2000, 3);
            EXPECT_TRUE(std::isfinite(p.lon) && std::isfinite(p.heading));
        }
    }
}

TEST_F(PosingTest, CalmMovementHighLeavesTheLineInATightCurve) {
    routeAt({0, 10000, 20000});
    wp(0, 0).headOption21[1] = 3;  // calm movement on at the head object's waypoint
    // East for 10,000 steps, then north: a right-angle corner at 10,000.
    setPathSamples(0, kTrackLength + 1, [](double t, double* lon, double* lat) {
        *lon = std::min(t, 10000.0) * 1e-4;
        *lat = std::max(t - 10000.0, 0.0) * 1e-4;
    });
    const RoutePathSamples s = currentPathSamples(0);
    struct Case {
        int level;
        bool onLine;
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        const PositionHeading p = calmMovement(s, 10000, 2000, c.level);
        // The first leg lies on latitude 0 and the second on longitude 1, so a point on either leg
        // makes one of the two terms exactly 0. The limit of 0.01 degrees used below equals 100
        // steps.
        const double offLine = std::min(std::fabs(p.lat), std::fabs(p.lon - 1.0));  // distance to the two legs
        if (c.onLine) { EXPECT_EQ(offLine, 0.0) << c.level; }
        else EXPECT_GT(offLine, 0.01) << c.level;
        EXPECT_GT(p.heading, 90.0) << "between east (90) and north (180): smoothed across the corner";
        EXPECT_LT(p.heading, 180.0);
    }
    // Away from the corner the averaged heading is the leg's own.
    EXPECT_NEAR(calmMovement(s, 4000, 2000, 3).heading, 90.0, 1e-6);
}
