// Frame composition: the stopover walk field by field (phase, draw position,
// effect fraction), the order of the per-frame updaters, the tracks that take
// part and the time set for each field.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/animation.h"
#include "export_fixture.h"
#include "project/globe_view.h"
#include "undo/undo.h"

namespace {

using namespace export_test;

// What the updaters saw, one entry per updateRouteSymbol call.
struct Seen {
    int track;
    int phase;
    double drawPos;
    double fraction;
    int fadeIn, fadeOut;
    int stay, secondHalf, hidden;
};
std::vector<Seen> seen;
std::vector<std::string> calls;

void recordSymbol() {
    const FramePose& p = trackPositionState.pose;
    const int t = projectHeader.currentSlot;
    seen.push_back({t, p.routeHeadPhase, trackPositionState.routeDrawPos[t], p.fadeProgress, p.fadeInState,
                    p.fadeOutState, p.stayActive, p.staySecondHalf, p.headObjectHidden});
    calls.push_back("symbol " + std::to_string(t));
}

FramePosingServices recordingPosing() {
    FramePosingServices s{};
    s.applyFlyInHold = [](uint8_t d) { calls.push_back("hold " + std::to_string(d)); };
    s.updateRouteSymbol = recordSymbol;
    s.updateWaypointMedia = [] { calls.push_back("media"); };
    s.updateFreeObjectsAndTexts = [] { calls.push_back("free"); };
    s.applyFrameSceneSettings = [] { calls.push_back("scene"); };
    // The line reads where its route stands from the route's track time.
    s.drawFrameRouteLine = [](int route, double) {
        calls.push_back("line " + std::to_string(route) + " " + std::to_string(int(std::lround(trackTime[route]))));
    };
    s.setRouteAltitude = [](int route, double m) { calls.push_back("altitude " + std::to_string(route) + " " + std::to_string(m)); };
    return s;
}

// The globe's camera: its range read again (recorded), a viewpoint 31,250 m away.
GlobeViewServices recordingView() {
    GlobeViewServices v{};
    v.getCameraRange = [](int force) { return calls.push_back("range " + std::to_string(force)), 1000.0; };
    v.getCameraViewpoint = [](double view[6]) {
        view[2] = 31250.0;
        return true;
    };
    return v;
}

class FrameCompositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Route 0: start, a stopover at 10,000 samples, the end; 10 travel frames.
        makeProject(64, 48, 25.0, 10);
        resetRun(25.0);
        trackSlots[0].channels[0].count = 3;
        trackSlots[0].channels[0].keys[1].time = 10000.0;
        trackSlots[0].channels[0].keys[2].time = 20000.0;
        waypointRecords[2] = waypointRecords[1];
        waypointRecords[1] = newWaypointRecord();
        WaypointRecord& stop = *waypointRecords[1];
        stop.pointKind = 1;
        stop.stay = 4;
        stop.arrivalPause = 2, stop.arrivalSwitch = 2;
        stop.departurePause = 2, stop.departureSwitch = 1;
        setFramePosingServices(recordingPosing());
        // The camera put on its track, recorded.
        UndoServices undo{};
        undo.applyCameraTrack = [](int key, int flag) {
            calls.push_back("camera " + std::to_string(key) + " " + std::to_string(flag));
        };
        setUndoServices(undo);
        // One particle system, a free model, whose resets are recorded.
        projectHeader.freeObjectCount = 1;
        freeObjectRecords[0].objectKind = 0;
        FreeObjectSceneNodes[0] = reinterpret_cast<KST::Object*>(&particleModel_);
        savedObjects_ = sceneObjectServices();
        SceneObjectServices objects = savedObjects_;
        objects.resetParticles = [](KST::Object*) { calls.push_back("particles"); };
        setSceneObjectServices(objects);
        setGlobeViewServices(recordingView());
        setExportRenderTarget(&target_);
        seen.clear();
        calls.clear();
    }
    void TearDown() override {
        FreeObjectSceneNodes[0] = nullptr;
        projectHeader.freeObjectCount = 0;
        setSceneObjectServices(savedObjects_);
        setExportRenderTarget(nullptr);
        setGlobeViewServices(GlobeViewServices{});
        setUndoServices(UndoServices{});
    }
    PictureTarget target_{25.0};
    int particleModel_ = 0;   // stands in for the model
    SceneObjectServices savedObjects_{};
};

TEST_F(FrameCompositionTest, StopoverWalkFieldByField) {
    // 10 travel frames: 1,000 samples a field; arrival 4 fields, stay 8, departure 4.
    struct Row {
        int field;
        int phase;
        double drawPos, fraction;
        int fadeIn, fadeOut, stay, secondHalf, hidden;
    };
    const Row rows[] = {
        {0, 1, 0, 0, 0, 0, 0, 0, 0},            // the start has no departure pause to publish
        {9, 1, 9000, 0, 0, 0, 0, 0, 0},
        {10, 3, 10000, 1.0, 0, 2, 0, 0, 0},       // at the stop: the arrival pause begins
        {11, 3, 10000, 0.75, 0, 2, 0, 0, 0},      // 1 - 1000 / 4000
        {14, 3, 10000, 0.0, 0, 2, 0, 0, 0},
        {15, 0, 10000, 0.0, 0, 0, 1, 0, 1},       // stay; a departure pause hides the media
        {18, 0, 10000, 0.0, 0, 0, 1, 1, 1},       // second half from 4,000 + 4,000 samples
        {23, 1 * 2, 10000, 255 * 0.25, 1, 0, 0, 0, 0},  // departure, kind 1 counts 0..255
        {26, 2, 10000, 255.0, 1, 0, 0, 0, 0},
        {27, 1, 11000, 0.0, 0, 0, 0, 0, 0},       // travelling on, position less the stop
        {36, 1, 20000, 0.0, 0, 0, 0, 0, 0},       // the end (2 x 18 frames)
        {99, 1, 20000, 0.0, 0, 0, 0, 0, 0},       // a short route stays at its end
    };
    for (const Row& r : rows) {
        seen.clear();
        renderFrameAt(r.field, 0);
        ASSERT_FALSE(seen.empty()) << r.field;
        const Seen& s = seen.back();
        EXPECT_EQ(s.track, 0);
        EXPECT_EQ(s.phase, r.phase) << "field " << r.field;
        EXPECT_DOUBLE_EQ(s.drawPos, r.drawPos) << "field " << r.field;
        if (r.phase == 3 || r.phase == 2) { EXPECT_NEAR(s.fraction, r.fraction, 1e-9) << "field " << r.field; }
        EXPECT_EQ(s.fadeIn, r.fadeIn) << "field " << r.field;
        EXPECT_EQ(s.fadeOut, r.fadeOut) << "field " << r.field;
        EXPECT_EQ(s.stay, r.stay) << "field " << r.field;
        EXPECT_EQ(s.secondHalf, r.secondHalf) << "field " << r.field;
        EXPECT_EQ(s.hidden, r.hidden) << "field " << r.field;
        EXPECT_EQ(trackPositionState.pose.headObjectHidden, 0) << "set only around the updaters";
    }
    EXPECT_DOUBLE_EQ(trackPositionState.pose.trackTimePerField, 1000.0);
    EXPECT_DOUBLE_EQ(trackPositionState.routeClockPos[0], 20000.0 * 36 / 20.0) << "min(field, end) x samples per field";
}

TEST_F(FrameCompositionTest, ZeroKindPausesTakeNoTimeAndShortStaysPass) {
    waypointRecords[1]->arrivalSwitch = 0;
    waypointRecords[1]->departureSwitch = 0;
    waypointRecords[1]->stay = 0;
    for (int field : {10, 11}) {
        seen.clear();
        renderFrameAt(field, 0);
        EXPECT_EQ(seen.back().phase, 1) << field;
        EXPECT_DOUBLE_EQ(seen.back().drawPos, field * 1000.0);
    }
    // With no arrival effect and no departure pause, the stay's media show only
    // while an earlier head-object change (not "off") keeps the stay open.
    waypointRecords[1]->stay = 4;
    struct Case {
        int16_t earlierKind;
        int hidden;
    };
    for (const Case& c : {Case{1, 0}, Case{4, 1}, Case{0, 1}, Case{3, 1}}) {
        waypointRecords[0]->headObjectKind = c.earlierKind;
        renderFrameAt(12, 0);
        EXPECT_EQ(seen.back().phase, 0);
        EXPECT_EQ(seen.back().hidden, c.hidden) << c.earlierKind;
    }
}

TEST_F(FrameCompositionTest, OrderOfCallsAndTimes) {
    renderFrameAt(0, 1);
    // The camera track has no keys: its free elements, its camera, then its end at once.
    const std::vector<std::string> expected = {
        "particles", "particles", "hold 0",
        "free", "camera -1 1", "scene", "camera -1 1", "altitude 0 2.500000", "scene", "range 1",
        "line 0 0", "symbol 0", "media", "free",  // route 0
        "hold 1"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(target_.fieldNow(), 0);
    calls.clear();
    renderFrameAt(7, 0);
    EXPECT_EQ(target_.fieldNow(), 7) << "i / (2 x frame rate)";
    EXPECT_EQ(calls[0], "hold 0");
    EXPECT_DOUBLE_EQ(trackPositionState.pose.animationMilliseconds[0], 7 * 1000.0 / 50);
    EXPECT_EQ(projectHeader.currentSlot, 0) << "the current track is restored";
}

TEST_F(FrameCompositionTest, TracksThatTakePart) {
    // Route 3 is shown and has a route object; route 5 is shown without one.
    static int standIn;
    trackSlots[3].channels[0].count = 2;
    trackSlots[3].channels[0].keys[1].time = 20000.0;
    waypointRecords[3 * kMaxTrackPoints] = newWaypointRecord();
    waypointRecords[3 * kMaxTrackPoints + 1] = newWaypointRecord();
    waypointRecords[3 * kMaxTrackPoints + 1]->legDuration = 5;
    projectHeader.routeInUse[3] = 1;
    routeObjects[3] = reinterpret_cast<KST::Itinerary*>(&standIn);
    projectHeader.routeInUse[5] = 1;
    projectHeader.currentSlot = 7;
    renderFrameAt(2, 0);
    std::vector<int> tracks;
    for (const Seen& s : seen) tracks.push_back(s.track);
    EXPECT_EQ(tracks, (std::vector<int>{3, 0}));
    EXPECT_EQ(projectHeader.currentSlot, 7);
    // The camera near the ground sinks every route line: 5 x 31,250 / 62,500.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "altitude 3 2.500000"), calls.end());
    routeObjects[3] = nullptr;
    projectHeader.routeInUse[3] = projectHeader.routeInUse[5] = 0;
    freeTrackRecords(3);
    trackSlots[3].channels[0].count = 0;
}

TEST_F(FrameCompositionTest, StaysWithoutTravelStandAtTheEnd) {
    waypointRecords[2]->legDuration = 0;
    for (int field : {0, 5, 50}) {
        seen.clear();
        renderFrameAt(field, 0);
        ASSERT_FALSE(seen.empty());
        EXPECT_DOUBLE_EQ(seen.back().drawPos, 20000.0) << field;
        EXPECT_TRUE(std::isfinite(trackPositionState.routeSamplePos[0]));
    }
}

}  // namespace
