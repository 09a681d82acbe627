// Route path sampling, route-line points and the per-frame route line drawn
// into a recording fake of the route object's curve operations.
#include "maps/routeline/routeline.h"

#include "animation/animation.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "tests/maps/route_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Drives the route line from keys to drawn points and checks each stage. sampleRoutePath fills the
// sampled path, buildRouteLinePoints turns it into the route's point table, and the curve builders
// send points and styles through fake operations into the recorded list. All of this lives in
// globals, so order counts: setRoute clears waypoint records and resets the line settings, hence
// records are attached after it and before build(), and settings for drawing are changed after it.
WaypointRecord records[4];

using kst_test::meridianRoute;
using kst_test::setRoute;

// Storage is indexed by waypoint alone, so w must be below 4 and two routes using the same w would
// share a record. Call it after setRoute, which clears the pointers.
void attachRecord(int r, int w, WaypointRecord rec) {
    records[w] = rec;
    waypointRecords[r * kMaxTrackPoints + w] = &records[w];
}

// The style arrives in a call of its own before the points it applies to, so each point is stored
// with the style in force when it was added.
struct Recorded {
    RouteCurvePoint point;
    osg::Node* style;
};
std::vector<Recorded> recorded;
osg::Node* currentStyle = nullptr;
// Counts curve clears, which tells a draw that never started from one that drew no points.
int clears = 0;
double cameraRange = 700, cameraLat = 0, cameraLon = 10;

void installFakes() {
    // Starts from the services already installed, so that only clearCurve is replaced.
    ProjectServices project = projectServices();
    project.clearCurve = [](KST::Itinerary*) {
        recorded.clear();
        ++clears;
    };
    setProjectServices(project);
    RouteCurveOps ops{};
    ops.setCurrentStyle = [](KST::Itinerary*, osg::Node* n) { currentStyle = n; };
    ops.addCurvePoint = [](KST::Itinerary*, const RouteCurvePoint& p) { recorded.push_back({p, currentStyle}); };
    setRouteCurveOps(ops);
    GlobeViewServices view{};
    view.getCameraViewpointClamped = [](double v[6]) {
        // The viewpoint's range is the editor's measure, never the distance
        // the line's lift and stride take: a far one here shows a mix-up.
        const double at[6] = {cameraLat, cameraLon, 21576525.0, 0, 0, 0};
        std::copy(at, at + 6, v);
        return true;
    };
    view.getCameraRange = [](int) { return cameraRange; };
    setGlobeViewServices(view);
}

// Makes distinct addresses that the tests compare but never follow. Tables are 0x10000 apart and
// entries 16, so ranges do not overlap for indexes below 4095: table 0, index 50 gives 65536 + 800
// + 16 = 66352.
osg::Node* fakeNode(int table, int index) { return reinterpret_cast<osg::Node*>(uintptr_t(0x10000 * (table + 1) + 16 * index + 16)); }

void fillStyleTables() {
    for (int i = 0; i < kStyleTableSize; ++i) {
        // A table position is the variant times kRouteLineSlots plus the slot. Variants from 10 up
        // stay null, so a test can see where the filled ones end.
        const bool filled = i / kRouteLineSlots < 10;
        travelStyles[i] = filled ? fakeNode(0, i) : nullptr;
        travelStyles2[i] = filled ? fakeNode(1, i) : nullptr;
        wholeRouteStyles[i] = filled ? fakeNode(2, i) : nullptr;
        wholeRouteStyles2[i] = filled ? fakeNode(3, i) : nullptr;
    }
    for (int i = 0; i < kRouteCount; ++i) defaultRouteStyles[i] = fakeNode(4, i);
}

// An address used as an identity; the fake operations ignore it.
KST::Itinerary* const kRoute = reinterpret_cast<KST::Itinerary*>(uintptr_t(0x1000));

class RouteLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFakes();
        fillStyleTables();
        recorded.clear();
        cameraRange = 700;
        cameraLat = 0;
        cameraLon = 10;
        // Clears progressPerField among others, since the hold lengths of a later test would
        // otherwise depend on an earlier one.
        routeFrameState = RouteFrameState{};
        // Route 0 alone gets an object. The preview test relies on route 1 having none.
        routeObjects[0] = kRoute;
    }
    void TearDown() override {
        routeObjects[0] = nullptr;
        for (int i = 0; i < kTrackSlotCount * kMaxTrackPoints; ++i) waypointRecords[i] = nullptr;
        setRouteCurveOps(RouteCurveOps{});
        setAnimationServices(AnimationServices{});
        setGlobeViewServices(GlobeViewServices{});
    }
    // Sampling has to come first, because the points are laid along the sampled path.
    static void build() {
        sampleRoutePath();
        buildRouteLinePoints();
    }
    // Follows the current slot, which setRoute switches, so it shows the table of the route set
    // last.
    static const RouteLineTable& table() { return routeLineTables[projectHeader.currentSlot]; }
};

TEST_F(RouteLineTest, StepLengthGivesPointsPerStep) {
    struct Case {
        double step;
        int perStep;
    } cases[] = {{100, 3}, {50, 1}, {57.3, 2}, {10, 1}};
    // The count per step is the step length over kLongestSegmentMetres, rounded to the nearest
    // whole number and at least 1: 100 / 38.147 = 2.62 gives 3, 50 gives 1.31 and so 1, 57.3 gives
    // 1.502 and so 2, and 10 gives 0.26, raised to 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        meridianRoute(2, c.step);
        build();
        ASSERT_EQ(table().count, kTrackLength * c.perStep);
        const RouteLinePoint* p = table().points;
        EXPECT_NEAR(p[1].progress, 1.0 / c.perStep, 1e-12);
        EXPECT_NEAR(p[c.perStep].progress, 1.0, 1e-12);
        EXPECT_NEAR(p[1].distance, c.step / c.perStep, 1e-6);
        // The end of the route is not a point of the table, so the last point lies one segment
        // short of the full length.
        EXPECT_NEAR(p[table().count - 1].distance, c.step * kTrackLength - c.step / c.perStep, 1e-3);
        EXPECT_EQ(p[0].height, kUnsetRouteHeight);
        // Earth-centred point and normal of the equator at 10 degrees east.
        EXPECT_NEAR(p[0].ecef[0], 6378137.0 * std::cos(10 * M_PI / 180), 1e-6);
        EXPECT_NEAR(p[0].normal[2], 0, 1e-12);
        // The sampled path: entries 0 and 1 both hold the start; lengths add up.
        const RouteSampledPath& path = routeSampledPaths[2];
        EXPECT_EQ(path.headPath[0].latitude, 0);
        EXPECT_EQ(path.headPath[1].latitude, 0);
        EXPECT_EQ(path.stepLength[0], 0);
        double sum = 0;
        for (int t = 1; t <= kTrackLength; ++t) sum += path.stepLength[t];
        EXPECT_NEAR(sum, c.step * kTrackLength, 1e-3);
        EXPECT_EQ(routePathSampled[2], 1);
    }
    // Puts the change from one to two points per step at 1.5 x 38.147 = 57.22 m, which is why 57.3
    // is among the cases.
    EXPECT_NEAR(kLongestSegmentMetres, 38.14697265625, 1e-9);
}

TEST_F(RouteLineTest, OneWaypointRouteHasOnePointPerStep) {
    // A single key means no movement: step lengths and headings are 0 and the position never
    // changes, yet each step must still get its point.
    setRoute(1, {{0, 5, 45}});
    build();
    EXPECT_EQ(table().count, kTrackLength);
    const RouteSampledPath& path = routeSampledPaths[1];
    for (int t = 0; t <= kTrackLength; t += 997) {
        EXPECT_EQ(path.stepLength[t], 0);
        EXPECT_EQ(path.heading[t], 0);
        EXPECT_EQ(path.headPath[t].longitude, 5);
    }
}

TEST_F(RouteLineTest, RebuildKeepsHeightsOfUnmovedPoints) {
    setRoute(3, {{0, 10, 0}, {10000, 10, 0.5}, {kTrackLength, 10, 1.0}});
    build();
    const int count = table().count;
    // Marks every point with a height that a build does not set itself, so kept and reset points
    // can be told apart afterwards.
    for (int i = 0; i < count; ++i) table().points[i].height = 7;
    build();
    for (int i = 0; i < count; i += 101) ASSERT_EQ(table().points[i].height, 7) << i;
    // Move the last key: the first half stays, the second half moves.
    trackSlots[3].channels[kChLatitude].keys[2].value = 1.2;
    build();
    const RouteLinePoint* p = table().points;
    int kept = 0, unset = 0;
    // The point at exactly 10000 belongs to neither half and is left out of both checks.
    for (int i = 0; i < table().count; ++i) {
        if (p[i].progress < 10000) {
            EXPECT_EQ(p[i].height, 7) << i;
            ++kept;
        } else if (p[i].progress > 10000) {
            EXPECT_EQ(p[i].height, kUnsetRouteHeight) << i;
            ++unset;
        }
    }
    // Both counters must be above zero, or the checks in the loop could pass without having looked
    // at anything.
    EXPECT_GT(kept, 0);
    EXPECT_GT(unset, 0);
}

TEST_F(RouteLineTest, StepAcrossTheDateLineStaysNearIt) {
    // The first step covers 0.0002 degrees, about 22 m, and so needs one segment. Taken the long
    // way round it would need about a million.
    setRoute(4, {{0, 179.9999, 0}, {1, -179.9999, 0}, {kTrackLength, -179.0, 0}});
    build();
    const RouteLinePoint* p = table().points;
    // One short step across +-180, not a line round the globe.
    EXPECT_LT(table().count, 3 * kTrackLength);
    for (int i = 0; i < table().count; ++i) ASSERT_GT(std::fabs(p[i].longitude), 178.9) << i;
    EXPECT_NEAR(p[1].distance, 0.0002 * kMetresPerDegree, 1e-3);
}

TEST_F(RouteLineTest, WaypointsSetLineStyleAndHolds) {
    setRoute(5, {{0, 10, 0}, {5000, 10, 0.1}, {10000, 10, 0.2}, {kTrackLength, 10, 0.3}});
    // Set before build(), because the hold lengths are turned into progress while the points are
    // made.
    routeFrameState.progressPerField = 1.5;
    WaypointRecord a{}, b{}, last{};
    a.pointKind = 1;
    a.lineSwitch = 1;
    a.routeLineSlot = 7;
    a.stay = 10;
    a.departureSwitch = 1;
    a.departurePause = 4;
    a.arrivalPause = 100;  // off: not counted
    b.pointKind = 1;
    b.lineSwitch = 2;
    last.pointKind = 1;
    last.lineSwitch = 1;
    last.routeLineSlot = 9;  // the last waypoint is never taken
    attachRecord(5, 1, a);
    attachRecord(5, 2, b);
    attachRecord(5, 3, last);
    build();
    const RouteLinePoint* p = table().points;
    for (int i = 0; i < table().count; i += 37) {
        const double t = p[i].progress;
        // Before the first record the line has style 0, from 5000 slot 7, and from 10000 the value
        // 255 of a hidden line, set by line switch 2.
        const int style = t < 5000 ? 0 : t < 10000 ? 7 : 255;
        ASSERT_EQ(p[i].lineStyle, style) << t;
        // The hold is (10 + 4) * 1.5 * 2 = 42 steps. It stays at 42 past the second record, which
        // adds no hold of its own.
        ASSERT_EQ(p[i].pauseProgress, t < 5000 ? 0 : (10 + 4) * 1.5 * 2) << t;
    }
    // All display bits off: no points.
    routeLineSettings.routeLineDisplay = 0;
    build();
    EXPECT_EQ(table().count, 0);
}

TEST_F(RouteLineTest, LiftStacksRoutesAndRisesAlongTheRoute) {
    meridianRoute(0, 10);
    build();
    // With this at 0 the points are not thinned out by distance, so recorded indexes match table
    // indexes.
    routeLineSettings.lineLodMaxLevel = 0;
    buildRouteCurve(kRoute, 0, kTrackLength, 0);
    ASSERT_GT(recorded.size(), 1000u);
    // The lift scales with the camera range less 500: (700 - 500) / 62500 = 0.0032, and 5 m times
    // that is 0.016.
    EXPECT_NEAR(recorded[0].point.altitude, 5 * 200 / 62500.0, 1e-12);
    EXPECT_NEAR(recorded[0].point.altitude, 0.016, 1e-12);
    const int count = table().count;
    const Recorded& last = recorded.back();
    // Along the route the lift grows from 5 towards 35 m before scaling. The last point is at
    // (count - 1) / count, just short of the full rise.
    EXPECT_NEAR(last.point.altitude, (5 + 30.0 * (count - 1) / count) * 200 / 62500, 1e-9);
    // Untinted solid line: white, alpha 1, texture distance along the route.
    EXPECT_EQ(recorded[5].point.red, 1.0f);
    EXPECT_EQ(recorded[5].point.alpha, 1.0f);
    EXPECT_NEAR(recorded[5].point.textureDistance, 50, 1e-6);
    EXPECT_EQ(recorded[5].style, travelStyles[0]);
    // Route 2 sits 70 m (at 62,500 m range) above route 0.
    cameraRange = 62500 + 500;
    meridianRoute(2, 10);
    build();
    // Needed again because setting the new route put all line settings back to their defaults.
    routeLineSettings.lineLodMaxLevel = 0;
    buildRouteCurve(kRoute, 0, kTrackLength, 0);
    EXPECT_NEAR(recorded[0].point.altitude, 75.0, 1e-9);
}

TEST_F(RouteLineTest, LineObjectsAlternateEveryObjectDistance) {
    meridianRoute(0, 10);
    WaypointRecord a{};
    a.pointKind = 1;
    a.lineSwitch = 1;
    a.routeLineSlot = 3;
    attachRecord(0, 0, a);
    build();
    routeLineSettings.slots[3].objectKind = 2;
    routeLineSettings.slots[3].objectSpacing = 2;  // 1000 m
    // The colours are read as alpha, red, green, blue: the first is opaque green, the second blue
    // with alpha 128 / 255.
    routeLineSettings.slots[3].colour1 = 0xFF00FF00;
    routeLineSettings.slots[3].colour2 = 0x800000FF;
    buildRouteCurve(kRoute, 0, kTrackLength, 0);
    ASSERT_GE(recorded.size(), 3u);
    // The first object stands half a spacing in, at 500 m, and the others follow every 1000 m.
    const double expected[] = {500, 1500, 2500, 3500};
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(recorded[j].point.textureDistance, 0, 0);
        // The object stands at the first point at or past the distance.
        const double at = std::hypot(0.0, (recorded[j].point.latitude) * kMetresPerDegree);
        EXPECT_GE(at, expected[j] - 1e-6);
        // Objects stand on table points, which are 10 m apart here, so one may overshoot its
        // distance by less than 10 m.
        EXPECT_LT(at, expected[j] + 10);
        // Odd objects take the second style table and the second colour, even ones the first of
        // both.
        const bool second = j % 2 == 1;
        EXPECT_EQ(recorded[j].style, second ? travelStyles2[3] : travelStyles[3]);
        EXPECT_EQ(recorded[j].point.green, second ? 0.0f : 1.0f);
        EXPECT_EQ(recorded[j].point.blue, second ? 1.0f : 0.0f);
        EXPECT_NEAR(recorded[j].point.alpha, second ? 128 / 255.0 : 1.0, 1e-6);
    }
    // 20000 steps of 10 m make 200 km, so about 200 objects are expected.
    EXPECT_NEAR(double(recorded.size()), kTrackLength * 10 / 1000.0, 1);
}

TEST_F(RouteLineTest, FadeByDistanceBehindTheHead) {
    meridianRoute(0, 10);
    build();
    routeLineSettings.lineLodMaxLevel = 0;
    routeLineSettings.lineProgressionMode = 1;
    routeLineSettings.lineFadeLength = 10;  // 1000 steps
    trackTime[0] = 10000;
    buildRouteCurve(kRoute, 0, 10000, 0);
    ASSERT_FALSE(recorded.empty());
    bool sawHalf = false;
    // Leaves out the last entry, which is the head and is checked separately below.
    for (size_t j = 0; j + 1 < recorded.size(); ++j) {
        // The texture distance is in metres and a step is 10 m, so dividing by 10 gives the
        // progress.
        const double progress = recorded[j].point.textureDistance / 10;
        ASSERT_GT(progress, 9000 - 1e-6);
        ASSERT_LE(progress, 10000 + 1e-6);
        // Alpha falls evenly from 1 at the head to 0 at 1000 steps behind it: at 9500 it is (1000
        // - 500) / 1000 = 0.5.
        EXPECT_NEAR(recorded[j].point.alpha, (1000 - (10000 - progress)) / 1000, 1e-5);
        if (std::fabs(progress - 9500) < 1e-4) {
            EXPECT_NEAR(recorded[j].point.alpha, 0.5, 1e-6);
            sawHalf = true;
        }
    }
    // Makes sure the point at 9500 was really among those drawn.
    EXPECT_TRUE(sawHalf);
    // The head ends the line at the head's exact position.
    EXPECT_NEAR(recorded.back().point.latitude, 10000 * 10 / kMetresPerDegree, 1e-9);
    // Fade length 0 draws no trail and divides by nothing.
    routeLineSettings.lineFadeLength = 0;
    buildRouteCurve(kRoute, 0, 10000, 0);
    // At most the head itself may remain.
    EXPECT_TRUE(recorded.size() <= 1u);
    // A fade length that overflows 32 bits keeps every point of the trail.
    routeLineSettings.lineFadeLength = 2000000000;
    buildRouteCurve(kRoute, 0, 10000, 0);
    // With one point per step, the trail from the start to 10000 holds at least this many points.
    EXPECT_GE(recorded.size(), 10000u);
}

TEST_F(RouteLineTest, DisplayBitsAndHiddenStyles) {
    meridianRoute(0, 10);
    build();
    struct Case {
        uint8_t bits;
        double to;
        bool empty, ahead;
    } cases[] = {{1, 0, true, false}, {3, 0, false, true}, {0, 5000, true, false}, {2, 5000, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bits));
        // The table was built with the default bits and stays filled, so these cases test that
        // drawing itself obeys the setting.
        routeLineSettings.routeLineDisplay = c.bits;
        routeLineSettings.lineLodMaxLevel = 0;
        buildRouteCurve(kRoute, 0, c.to, 0);
        EXPECT_EQ(recorded.empty(), c.empty);
        if (c.ahead) {
            EXPECT_EQ(recorded.size(), size_t(table().count));
            EXPECT_EQ(recorded[0].style, wholeRouteStyles[0]);
        }
    }
    // Both bits at mid-route: travelled line, head, then the route ahead from the head.
    routeLineSettings.routeLineDisplay = 3;
    trackTime[0] = 5000;
    buildRouteCurve(kRoute, 0, 5000, 0);
    size_t travelled = 0;
    while (travelled < recorded.size() && recorded[travelled].style == travelStyles[0]) ++travelled;
    EXPECT_EQ(travelled, 5001u + 1);  // points 0..5000 and the head
    // The points from 5001 to 19999 remain for the route ahead, so no point is drawn in both
    // parts.
    EXPECT_EQ(recorded.size() - travelled, size_t(table().count) - 5001);
    // A route whose every point is hidden draws nothing.
    WaypointRecord hidden{};
    hidden.pointKind = 1;
    hidden.lineSwitch = 2;
    attachRecord(0, 0, hidden);
    // The line style is stored in the points, so a new record shows only after another build.
    build();
    buildRouteCurve(kRoute, 0, 20000, 0);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(RouteLineTest, StyleVariantsSwitchEvery16000PointsAndStayInTheTable) {
    // 1000 / 38.147 is 26.2, hence 26 points per step.
    meridianRoute(0, 1000);  // 26 points per step: 520,000 points
    build();
    ASSERT_EQ(table().count, 26 * kTrackLength);
    // The table had to grow past its first size to hold these points.
    EXPECT_GT(routeLinePointCapacity(0), kInitialLinePoints);
    routeLineSettings.lineLodMaxLevel = 0;
    routeLineSettings.routeLineDisplay = 1;
    buildRouteCurve(kRoute, 0, kTrackLength, 0);
    ASSERT_EQ(recorded.size(), size_t(table().count) + 0u);
    const size_t checks[] = {0, 15999, 16000, 32000, 159999};
    // The variant is the point index over 16000: 15999 is still in variant 0, 16000 starts variant
    // 1, and 159999 ends variant 9 at table position 450.
    for (size_t j : checks) EXPECT_EQ(recorded[j].style, travelStyles[50 * (j / 16000)]) << j;
    // Variants 10..19 are empty and points past 20 x 16000 get no table entry.
    EXPECT_EQ(recorded[160000].style, nullptr);
    // Points 320000 and 500000 would ask for variants 20 and 31, both past the end of the table,
    // and so must get no style.
    EXPECT_EQ(recorded[320000].style, nullptr);
    EXPECT_EQ(recorded[500000].style, nullptr);
}

TEST_F(RouteLineTest, TimedTrailKeepsFadingWhileTheHeadHolds) {
    // The middle key gives the hold a waypoint to sit on, while both legs keep the step length at
    // 10 m.
    setRoute(0, {{0, 10, 0}, {10000, 10, 10000 * 10 / kMetresPerDegree}, {kTrackLength, 10, 20000 * 10 / kMetresPerDegree}});
    routeFrameState.progressPerField = 1;
    WaypointRecord hold{};
    hold.pointKind = 1;
    hold.stay = 50;  // 100 progress steps
    attachRecord(0, 1, hold);
    build();
    routeLineSettings.lineLodMaxLevel = 0;
    routeLineSettings.lineProgressionMode = 2;
    routeLineSettings.lineFadeLength = 10;
    // Returns -1 for a point that was not drawn, so a missing point cannot pass as a faded one.
    auto alphaAt = [](double progress) {
        for (const Recorded& r : recorded)
            if (std::fabs(r.point.textureDistance / 10 - progress) < 1e-4) return double(r.point.alpha);
        return -1.0;
    };
    buildRouteCurveTimed(kRoute, 0, 10000);
    const double before = alphaAt(9500);
    // The clock is 50 steps into the hold of 100: the head still stands at 10000, but the trail
    // ages on.
    buildRouteCurveTimed(kRoute, 0, 10050);
    const double during = alphaAt(9500);
    EXPECT_NEAR(before, 0.5, 1e-6);
    // By the clock the point at 9500 is now 550 steps old, so its alpha is (1000 - 550) / 1000 =
    // 0.45.
    EXPECT_NEAR(during, 0.45, 1e-6);
    // Points past the hold have a time after the clock: not drawn.
    for (const Recorded& r : recorded) EXPECT_LE(r.point.textureDistance / 10, 10000 + 1e-6);
    EXPECT_EQ(lastDrawnPointIndex, 9999);  // point 10000 lies after the hold
}

TEST_F(RouteLineTest, PreviewStartsOnItsOwnRouteAndStaysInBounds) {
    meridianRoute(0, 10);
    build();
    routeLineSettings.lineLodMaxLevel = 0;
    routeLineSettings.showRouteWhileEditing = 1;
    routeLineSettings.savedCurrentRoute = 0;
    struct Case {
        uint8_t bits;
        int32_t foreignIndex;
        double firstProgress;
    } cases[] = {{0, 10000000, 0}, {0, -5, 0}, {1, 10000000, 0}};
    // The index left by the last draw may belong to another route and lie outside this table on
    // either side. The preview must start from this route's own first point regardless, with and
    // without the travelled line switched on.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bits));
        routeLineSettings.routeLineDisplay = c.bits;
        lastDrawnPointIndex = c.foreignIndex;
        trackTime[0] = 0;
        drawRouteLine(0, 0);
        ASSERT_FALSE(recorded.empty());
        EXPECT_NEAR(recorded[0].point.textureDistance / 10, c.firstProgress, 1e-6);
        // The preview uses the route's default style and not one from the style tables.
        EXPECT_EQ(recorded[0].style, defaultRouteStyles[0]);
        EXPECT_EQ(recorded.size(), size_t(table().count - 1));
    }
    // A preview started at the end draws nothing.
    recorded.clear();
    // The start index lies far past the table, so there is nothing left to walk.
    buildRemainingRoutePreview(kRoute, 0, 1 << 30);
    EXPECT_TRUE(recorded.empty());
    // A route out of range or without its object: nothing happens, and the
    // current route stays.
    const int before = clears;
    // The first two lie just outside the valid range; route 1 is inside it but has no object.
    for (const int route : {-1, kRouteCount, 1}) {
        SCOPED_TRACE(route);
        drawRouteLine(route, 0);
        // An unchanged count shows that the draw stopped before it cleared the existing curve.
        EXPECT_EQ(clears, before);
        EXPECT_EQ(projectHeader.currentSlot, 0);
    }
}

}  // namespace
