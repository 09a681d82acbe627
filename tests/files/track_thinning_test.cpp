// Track thinning: the worked examples, and the ordered-set removal checked
// against the plain scan of the live table on random tracks.
#include "files/gps_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Lonlat { double lon, lat; int segmentStart; };

// Replaces the global table that thinTrack works on. The segment count is taken as given, not
// counted from the flags, so a test can set the two apart.
void makeTable(const std::vector<Lonlat>& points, int segments)
{
    freeGpsPoints();
    // calloc leaves every field not set below at zero, the angles among them.
    gpsPoints = static_cast<GpsPoint*>(std::calloc(points.size() + 2, sizeof(GpsPoint)));
    for (size_t i = 0; i < points.size(); ++i) {
        gpsPoints[i].longitude = points[i].lon;
        gpsPoints[i].latitude = points[i].lat;
        gpsPoints[i].segmentStart = int16_t(points[i].segmentStart);
        gpsPoints[i].day = int16_t(i);  // identifies the point
    }
    gpsPointCount = int(points.size());
    gpsSegmentCount = segments;
}

// Thinning moves points to new indices, so the ids are read from day, which travels with each
// point.
std::vector<int> survivors()
{
    std::vector<int> ids;
    for (int i = 0; i < gpsPointCount; ++i) ids.push_back(gpsPoints[i].day);
    return ids;
}

// The round-by-round scan of the live table, as the removal rule states it.
std::vector<int> thinByScan(std::vector<GpsPoint> t, int n)
{
    // Both points are taken as directions from 0,0; the value is not the bend of the track at a
    // point.
    auto angle = [](const GpsPoint& a, const GpsPoint& b) {
        double va[3] = {a.longitude, a.latitude, 0}, vb[3] = {b.longitude, b.latitude, 0};
        return planarAngle(va, vb);
    };
    const int count = int(t.size());
    for (int i = 1; i + 1 < count; ++i) {
        t[i].angleToPrevious = angle(t[i], t[i - 1]);
        t[i].angleToNext = angle(t[i], t[i + 1]);
    }
    for (int r = 0; r < count - n; ++r) {
        // Entries from live onwards are zeroed filler from earlier rounds. The first and last live
        // points are not candidates.
        int live = count - r, e = -1;
        double best = M_PI;
        for (int j = 1; j <= live - 2; ++j) {
            if (t[j].segmentStart) continue;
            // The larger angle counts. With a NaN in angleToPrevious the comparison is false and
            // angleToNext is used; a NaN in angleToNext becomes v, fails the test below and keeps
            // the point for this round.
            double v = t[j].angleToPrevious > t[j].angleToNext ? t[j].angleToPrevious : t[j].angleToNext;
            if (v <= best) best = v, e = j;
        }
        // The round counts even without a removal; reading just n ids at the end then drops a
        // point from the tail.
        if (e < 0) continue;
        t.erase(t.begin() + e);
        t.push_back(GpsPoint{});
        // Only the two angles across the gap change. Since e is at most live - 2, t[e] is now the
        // live point that followed the removed one.
        t[e].angleToPrevious = angle(t[e], t[e - 1]);
        t[e - 1].angleToNext = angle(t[e - 1], t[e]);
    }
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) ids.push_back(t[i].day);
    return ids;
}

TEST(TrackThinning, WorkedExamples)
{
    makeTable({{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 5, 0}}, 1);
    ASSERT_EQ(thinTrack(3), 0);
    EXPECT_EQ(survivors(), (std::vector<int>{0, 2, 3}));

    makeTable({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}}, 1);
    ASSERT_EQ(thinTrack(4), 0);
    EXPECT_EQ(survivors(), (std::vector<int>{0, 1, 2, 4}));  // equal values: the later goes

    makeTable({{1, 0, 0}, {5, 5, 0}, {100, 0, 0}, {2, 0, 0}}, 1);  // on a line through 0,0: value 0
    ASSERT_EQ(thinTrack(3), 0);
    EXPECT_EQ(survivors(), (std::vector<int>{0, 1, 3}));

    makeTable({{1, 1, 0}, {2, 3, 0}, {4, 1, 0}, {5, 7, 0}}, 1);
    // Three rounds: two remove the inside points, the third finds none, and the cut to one point
    // drops the last.
    ASSERT_EQ(thinTrack(1), 0);
    EXPECT_EQ(survivors(), (std::vector<int>{0}));
}

TEST(TrackThinning, RefusesAndKeepsSegmentStarts)
{
    makeTable({{1, 1, 1}, {2, 2, 0}, {3, 3, 0}}, 1);
    GpsPoint before[3];
    // A byte copy, so that even a changed angle field shows after a refused call.
    std::memcpy(before, gpsPoints, sizeof before);
    EXPECT_EQ(thinTrack(3), -1);
    EXPECT_EQ(thinTrack(7), -1);
    EXPECT_EQ(gpsPointCount, 3);
    EXPECT_EQ(std::memcmp(before, gpsPoints, sizeof before), 0);

    // Three segments asked down to 2: n is raised to 3; segment starts stay.
    makeTable({{1, 1, 1}, {2, 2, 0}, {3, 4, 1}, {4, 4, 0}, {5, 5, 1}, {6, 7, 0}}, 3);
    // Points 1 and 3 go first. Then only the segment starts 2 and 4 lie inside, so the cut to 3
    // drops point 5.
    ASSERT_EQ(thinTrack(2), 0);
    EXPECT_EQ(survivors(), (std::vector<int>{0, 2, 4}));

    // Only segment starts inside: nothing removable, the count is cut.
    makeTable({{1, 1, 1}, {2, 2, 1}, {3, 4, 1}, {4, 4, 0}}, 1);
    ASSERT_EQ(thinTrack(2), 0);
    EXPECT_EQ(survivors(), (std::vector<int>{0, 1}));
}

TEST(TrackThinning, SameRemovalsAsTheScanOnRandomTracks)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(-3, 3);
    for (int trial = 0; trial < 60; ++trial) {
        int count = 3 + int(rng() % 300);
        std::vector<Lonlat> points;
        for (int i = 0; i < count; ++i) {
            // Some repeated and collinear points give equal and NaN values.
            double lon = trial % 3 == 0 ? std::round(coord(rng)) : coord(rng);
            double lat = trial % 5 == 0 ? 0.0 : coord(rng);
            points.push_back({lon, lat, rng() % 17 == 0 ? 1 : 0});
        }
        makeTable(points, 1);
        // Copied before thinTrack changes the table, so both methods start from the same points.
        std::vector<GpsPoint> copy(gpsPoints, gpsPoints + count);
        // n runs from 1 to count - 1, which thinTrack does not refuse.
        int n = 1 + int(rng() % (count - 1));
        ASSERT_EQ(thinTrack(n), 0);
        EXPECT_EQ(survivors(), thinByScan(copy, n)) << "trial " << trial;
    }
    freeGpsPoints();
}

TEST(TrackThinning, ProgressIsOpenedUpdatedAndClosed)
{
    struct Seen { int opened = 0, closed = 0; float last = -1; } seen;
    GpsThinProgress progress{&seen, [](void* u) { return ++static_cast<Seen*>(u)->opened > 0; },
                             [](void* u, float p) { static_cast<Seen*>(u)->last = p; },
                             [](void* u) { ++static_cast<Seen*>(u)->closed; }};
    std::vector<Lonlat> points;
    for (int i = 0; i < 100; ++i) points.push_back({std::cos(i * 0.1), std::sin(i * 0.1) + 2, 0});
    makeTable(points, 1);
    ASSERT_EQ(thinTrack(10, &progress), 0);
    EXPECT_EQ(seen.opened, 1);
    EXPECT_EQ(seen.closed, 1);
    // Values are percentages; without any update last would still be -1.
    EXPECT_GT(seen.last, 90.0f);
    EXPECT_LT(seen.last, 100.0f);
    freeGpsPoints();
}

}  // namespace
