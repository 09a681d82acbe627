// Track recalculation (haversine positions, stage timing) and frame-rate
// retiming with its field clamps.
#include <gtest/gtest.h>

#include "fakes.h"

#include <cmath>

namespace {

// One degree is 6,378,137 x pi / 180 metres.
constexpr double kDegreeM = 111319.49079327357;   // one degree of a great circle, r = 6,378,137 m

// The log belongs to the fake services and is only pointed to here. It also collects the calls
// made during set-up, so tests that count calls or check their order clear it first.
class Recalc : public ::testing::Test {
protected:
    void SetUp() override {
        log = &installFakeServices();
        resetProjectForTest();
    }
    // Reads the longitude channel unless told otherwise; the first test below checks that all key
    // channels carry the same time.
    double time(int slot, int point, int channel = kChLongitude) {
        return trackSlots[slot].channels[channel].keys[point].time;
    }
    ServiceLog* log;
};

// The time axis runs from 0 to 20000. Without an inner stage end the keys are spread by distance.
// With one, each stage gets the share of its leg in all frames, and distance only places the
// points inside it.
TEST_F(Recalc, KeyTimesFromDistancesAndStageLegs) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        std::vector<int> stageEnds;   // points flagged stageEnd, with their legs below
        std::vector<int> legs;
        std::vector<double> times;    // expected key times of every point
    };
    // Worked values: points at 0, 1 and 3 degrees put the middle at one third of 20000. Legs of 50
    // and 150 put it at 50/200, which is 5000. In the last case the first stage takes half the
    // axis, and its inner point, halfway along, lands at 5000.
    const Case cases[] = {
        {"two points", {{0, 0}, {5, 5}}, {}, {}, {0, 20000}},
        {"one stage: by distance", {{0, 0}, {1, 0}, {3, 0}}, {2}, {250}, {0, 20000.0 / 3, 20000}},
        {"middle ends a stage", {{0, 0}, {1, 0}, {3, 0}}, {1, 2}, {50, 150}, {0, 5000, 20000}},
        {"inner point of a timed stage", {{0, 0}, {1, 0}, {2, 0}, {4, 0}}, {2, 3}, {100, 100},
         {0, 5000, 10000, 20000}},
    };
    for (const Case& c : cases) {
        resetProjectForTest();
        makeRoute(0, c.points);
        for (size_t i = 0; i < c.stageEnds.size(); ++i) {
            // The leg length is read from the point that ends the stage, so flag and duration go
            // on the same record.
            trackRecord(0, c.stageEnds[i])->stageEnd = 1;
            trackRecord(0, c.stageEnds[i])->legDuration = c.legs[i];
        }
        recalculateAllTracks();
        for (size_t i = 0; i < c.times.size(); ++i)
            for (int ch = 0; ch < kKeyChannelCount; ++ch)
                EXPECT_NEAR(time(0, int(i), ch), c.times[i], 1e-6) << c.what << " point " << i << " channel " << ch;
    }
}

TEST_F(Recalc, PositionsAreGreatCircleShares) {
    makeRoute(0, {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {3, 1}});
    recalculateAllTracks();
    // cumulative metres: 0, 1 degree, 2 degrees (along a meridian), +1e-7 for
    // the repeated point, then 2 degrees along the 1-degree parallel
    const double lat1 = 1.0 / 180 * M_PI;
    // Haversine for two points on one parallel: the latitude term vanishes, and what remains is
    // the cosine of the latitude times the sine of half the longitude difference, here half of 2
    // degrees.
    const double alongParallel = 2 * std::asin(std::cos(lat1) * std::sin(1.0 / 180 * M_PI)) * 6378137.0;
    const double d[5] = {0, kDegreeM, 2 * kDegreeM, 2 * kDegreeM + 1e-7, 2 * kDegreeM + 1e-7 + alongParallel};
    // The divisor is a further 1e-7 m longer than the last distance, so the scaled last point
    // would fall just short of the end. It is therefore checked on its own below as exactly 20000.
    const double total = d[4] + 1e-7;
    EXPECT_EQ(pointPositions[0][0], 0);
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(pointPositions[0][j], d[j] * 20000 / total, 1e-9) << j;
    // The repeated point adds no distance of its own; the extra 1e-7 m keeps its position strictly
    // behind the one before.
    EXPECT_GT(pointPositions[0][3], pointPositions[0][2]);   // no stage of zero length
    EXPECT_EQ(pointPositions[0][4], 20000);
}

// All legs are zero, so a share of the total frames would be a division by zero. The finite check
// comes first for that reason, and the times then fall back to distance: one third of 20000 for
// the middle point.
TEST_F(Recalc, ZeroTravelFramesSpreadTheTrackByDistance) {
    makeRoute(0, {{0, 0}, {1, 0}, {3, 0}});
    for (int i = 0; i < 3; ++i) trackRecord(0, i)->legDuration = 0;
    trackRecord(0, 1)->stageEnd = 1;
    recalculateAllTracks();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(std::isfinite(time(0, i))) << i;
    EXPECT_NEAR(time(0, 1), 20000.0 / 3, 1e-6);
}

TEST_F(Recalc, CameraTrackIsTimedOnlyInManualMode) {
    projectHeader.cameraMode = 1;
    currentFrame = 0;
    insertCameraKey(0, 1, 0);
    // Camera legs come from the current frame at the moment a key is added, so the frame has to be
    // set before each call: 0, 100 and 400 give legs of 100 and 300.
    currentFrame = 100;
    appendCameraKey(1, 20000);
    currentFrame = 400;
    appendCameraKey(1, 20000);
    trackSlots[kCameraSlot].channels[kChViewLongitude].keys[1].value = 1;
    trackSlots[kCameraSlot].channels[kChViewLongitude].keys[2].value = 2;
    recalculateAllTracks();
    EXPECT_NEAR(time(kCameraSlot, 1), 5000, 1e-6);   // legs 100 and 300 of 400
    projectHeader.cameraMode = 0;
    // A value no calculation would give here, so finding it again shows that the camera track was
    // left alone.
    trackSlots[kCameraSlot].channels[0].keys[1].time = 77;
    recalculateAllTracks();
    EXPECT_EQ(time(kCameraSlot, 1), 77);
}

// The route has 250 frames in all, so frame 1000 is pulled back to 250. The recalculation may
// change the current slot while it works but must put it back to 4.
TEST_F(Recalc, RecalculationClampsTheFrameAndRestoresTheSlot) {
    makeRoute(0, {{0, 0}, {1, 0}});
    trackRecord(0, 1)->legDuration = 250;
    projectHeader.currentSlot = 4;
    currentFrame = 1000;
    // Cleared so that the first entry below is the first call of the recalculation and not one
    // from set-up.
    log->calls.clear();
    recalculateAllTracks();
    EXPECT_EQ(currentFrame, 250);
    EXPECT_EQ(projectHeader.currentSlot, 4);
    ASSERT_GE(log->calls.size(), 3u);
    EXPECT_EQ(log->calls[0], "clearGroundHeightRequests");
    EXPECT_EQ(log->count("regenerateCameraTrack"), 2);   // automatic mode: before and after
    projectHeader.cameraMode = 1;
    log->calls.clear();
    recalculateAllTracks();
    EXPECT_EQ(log->count("regenerateCameraTrack"), 1);
}

// Going from 25 to 50 doubles every frame count that is in use. A count is in use if the point
// ends a stage, the stage lies within the stage count, or the free object has a scene node; the
// others keep their value.
TEST_F(Recalc, RetimingScalesEveryFrameCount) {
    makeRoute(0, {{0, 0}, {1, 0}, {2, 0}});
    WaypointRecord* r = trackRecord(0, 1);
    r->stageEnd = 1;
    r->legDuration = 100;
    r->stay = 31;
    r->arrivalPause = 10;
    r->departurePause = 12;
    r->objectFadeIn = 25;
    r->textFadeOut = 7;
    trackRecord(0, 2)->legDuration = 60;   // not a stage end: stays
    projectHeader.stageCount[0] = 2;
    projectHeader.stageDuration[0][1] = 300;
    projectHeader.stageDuration[0][2] = 999;   // beyond the count: stays
    freeObjectRecords[0].fadeIn = 40;
    // The scene node decides whether a free object is retimed, so a fake one is enough.
    FreeObjectSceneNodes[0] = fakeObject(0);
    freeObjectRecords[1].fadeIn = 40;          // no scene object: stays
    currentFrame = 100;
    retimeForFrameRate(25, 50);
    EXPECT_EQ(r->legDuration, 200);
    EXPECT_EQ(r->stay, 62);
    EXPECT_EQ(r->arrivalPause, 20);
    EXPECT_EQ(r->departurePause, 24);
    EXPECT_EQ(r->objectFadeIn, 50);
    EXPECT_EQ(r->textFadeOut, 14);
    EXPECT_EQ(trackRecord(0, 2)->legDuration, 60);
    EXPECT_EQ(projectHeader.stageDuration[0][0], 500);
    EXPECT_EQ(projectHeader.stageDuration[0][1], 600);
    EXPECT_EQ(projectHeader.stageDuration[0][2], 999);
    EXPECT_EQ(freeObjectRecords[0].fadeIn, 80);
    EXPECT_EQ(freeObjectRecords[1].fadeIn, 40);
    EXPECT_EQ(currentFrame, 200);   // within the total of 260 frames
    // The fake node is taken out before the next retiming, and it must not stay in this global
    // array for later tests.
    FreeObjectSceneNodes[0] = nullptr;
    r->stay = 31;
    // 31 x 25 / 30 is 25.83, which is cut to 25 and not rounded to 26.
    retimeForFrameRate(30, 25);
    EXPECT_EQ(r->stay, 25);   // truncated
}

// The factor is 2.5 and each result is limited to its own field's range. 40000 becomes 100000 and
// stops at 65535, 20000 becomes 50000 and stops at 32767, and 30000 stops there too. A leg of
// 2,000,000,000 stops at the largest 32-bit value. The pause of -20000 reaches -50000 in full
// because its field is wider than 16 bits.
TEST_F(Recalc, RetimingClampsToTheFieldRange) {
    makeRoute(0, {{0, 0}, {1, 0}});
    WaypointRecord* r = trackRecord(0, 1);
    r->stay = 40000;             // uint16
    r->objectFadeIn = 20000;     // int16
    r->arrivalPause = -20000;
    r->stageEnd = 1;
    r->legDuration = 2000000000;
    projectHeader.stageDuration[0][0] = 30000;
    retimeForFrameRate(24, 60);
    EXPECT_EQ(r->stay, 65535);
    EXPECT_EQ(r->objectFadeIn, 32767);
    EXPECT_EQ(r->arrivalPause, -50000);
    EXPECT_EQ(r->legDuration, 2147483647);
    EXPECT_EQ(projectHeader.stageDuration[0][0], 32767);
    // An old rate of 0 would mean dividing by zero, so the call must return without touching any
    // field.
    retimeForFrameRate(0, 25);   // no rate to scale from: nothing changes
    EXPECT_EQ(r->stay, 65535);
}

// In easy mode the easy stage list holds the durations, so it is scaled up to its count of 2,
// while the leg on the record, the expert stage table, route 1 and the free objects keep their
// values.
TEST_F(Recalc, EasyModeRetimesOnlyEasyStagesAndRouteZero) {
    resetProjectForTest(25, 1);
    makeRoute(0, {{0, 0}, {1, 0}});
    makeRoute(1, {{0, 0}, {1, 0}});
    trackRecord(0, 1)->stageEnd = 1;
    trackRecord(0, 1)->legDuration = 100;
    trackRecord(0, 1)->stay = 10;
    trackRecord(1, 1)->stay = 10;
    projectHeader.easyStageCount = 2;
    // With a scene node this object would be scaled to 80 in expert mode, so the unchanged 40 is
    // due to the mode.
    FreeObjectSceneNodes[0] = fakeObject(0);
    freeObjectRecords[0].fadeIn = 40;
    retimeForFrameRate(25, 50);
    EXPECT_EQ(projectHeader.easyStageDuration[0], 500);
    EXPECT_EQ(projectHeader.easyStageDuration[1], 500);
    EXPECT_EQ(projectHeader.easyStageDuration[2], 250);
    EXPECT_EQ(trackRecord(0, 1)->stay, 20);
    EXPECT_EQ(trackRecord(0, 1)->legDuration, 100);
    EXPECT_EQ(trackRecord(1, 1)->stay, 10);
    EXPECT_EQ(freeObjectRecords[0].fadeIn, 40);
    EXPECT_EQ(projectHeader.stageDuration[0][0], 250);
}

}  // namespace
