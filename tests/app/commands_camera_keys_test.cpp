// Camera-key push buttons and the realtime preview panel's buttons.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/commands/commands_camera_keys.h"
#include "commands_push_fakes.h"
#include "platform/edition.h"
#include "platform/global_lock.h"

namespace {

// Nothing else here names the edition, so this reference is what makes the linker take it from its
// static library.
const auto kEditionLink = &currentEdition;

// Returns a reference, so the tests both select a key through it and read which key a command left
// current.
int32_t& currentKey() { return projectHeader.currentPoint[kCameraSlot]; }

TEST(CameraKeys, TrackTimeIsComputedIn64BitsAndZeroWithoutFrames) {
    // 120000 * 20000 is 2.4e9, more than a signed 32-bit integer holds, so the product has to be
    // formed in a wider type before the division by 150000.
    EXPECT_DOUBLE_EQ(cameraKeyTrackTime(120000, 150000), 16000.0);
    EXPECT_DOUBLE_EQ(cameraKeyTrackTime(150000, 150000), 20000.0);
    EXPECT_DOUBLE_EQ(cameraKeyTrackTime(25, 100), 5000.0);
    EXPECT_DOUBLE_EQ(cameraKeyTrackTime(5, 0), 0.0);
}

// One press of the set-point button: the frame it happens at, the message expected, and the number
// of keys left afterwards.
struct SetPointCase {
    const char* name;
    int32_t frame;
    int message;       // 0: a key is set
    int keysAfter;
};

TEST(CameraKeys, SetNewCameraPoint) {
    // Keys at frames 0, 50 (stay 20: until 70) and 100.
    const SetPointCase cases[] = {
        {"at an existing key", 50, 43, 3},
        {"inside the stay", 60, 42, 3},
        {"at the stay's end", 70, 42, 3},
        {"between keys", 85, 0, 4},
        {"after the last key", 130, 0, 4},
    };
    for (const SetPointCase& c : cases) {
        SCOPED_TRACE(c.name);
        PushHarness h;
        // Durations count from the end of the previous stay: key 1 stands at 50 and stays 20
        // frames, and 30 more put key 2 at 100.
        makeCameraKeys({0, 50, 30}, {0, 20, 0});
        projectHeader.sidePanelTab = 3;
        currentFrame = c.frame;
        h.push(395);
        EXPECT_EQ(cameraKeyCount(), c.keysAfter);
        if (c.message == 42) {
            // The refusal names the first free frame. The stay includes its last frame 70, so the
            // time shown is that of frame 71, whichever frame of the stay was asked for.
            char16_t time[32] = {};
            formatFrameTime(71, time);
            std::u16string expected = uiText(42);
            expected.replace(expected.find(u"%s"), 2, time);
            ASSERT_EQ(h.messages.size(), 1u);
            EXPECT_EQ(h.messages[0], expected);
        } else if (c.message) {
            EXPECT_TRUE(h.shown(c.message));
        } else {
            EXPECT_TRUE(h.messages.empty());
            EXPECT_EQ(h.newestUndoCode(), 12);
            // The new key becomes the current one, and the frame shown has to agree with it.
            EXPECT_EQ(currentFrame, currentCameraKeyFrame());
        }
    }
}

TEST(CameraKeys, DeleteSelectedKeysNeverKeyZero) {
    PushHarness h;
    makeCameraKeys({0, 10, 10, 10, 10});
    for (int k = 0; k < 5; ++k) trackRecord(kCameraSlot, k)->serial = 100 + k;
    // Key 0 is selected as well but must survive. Only keys 2 and 4 go, which leaves the serials
    // 100, 101 and 103.
    cameraKeySelected[0] = cameraKeySelected[2] = cameraKeySelected[4] = 1;
    currentKey() = 2;
    h.push(396);
    ASSERT_EQ(cameraKeyCount(), 3);
    EXPECT_EQ(trackRecord(kCameraSlot, 0)->serial, 100);
    EXPECT_EQ(trackRecord(kCameraSlot, 1)->serial, 101);
    EXPECT_EQ(trackRecord(kCameraSlot, 2)->serial, 103);
    // The current key 2 was deleted itself, so the selection falls back to the key before it.
    EXPECT_EQ(currentKey(), 1);
    EXPECT_EQ(undoDepth, 0);
}

TEST(CameraKeys, DeleteOneKeyAndTheStartPointRefusal) {
    PushHarness h;
    makeCameraKeys({0, 10, 10});
    currentKey() = 0;
    h.push(396);
    // With key 0 current the command only shows its message, and the track keeps its three keys.
    EXPECT_TRUE(h.shown(461));
    EXPECT_EQ(cameraKeyCount(), 3);
    currentKey() = 2;
    h.push(396);
    EXPECT_EQ(cameraKeyCount(), 2);
    EXPECT_EQ(currentKey(), 1);
    EXPECT_EQ(h.newestUndoCode(), 11);
    // Deleting the last key selects key 1, and the current frame follows to that key's frame 10.
    EXPECT_EQ(currentFrame, 10);
}

TEST(CameraKeys, SetCameraSettingsOnKeyZeroResetsTheFrame) {
    PushHarness h;
    makeCameraKeys({0, 40});
    currentKey() = 0;
    currentFrame = 25;
    cameraEditValues.range = 12345.0;
    h.push(392);
    EXPECT_TRUE(h.shown(41));
    EXPECT_EQ(currentFrame, 0);
    EXPECT_EQ(h.newestUndoCode(), 10);
    EXPECT_DOUBLE_EQ(trackSlots[kCameraSlot].channels[kChRange].keys[0].value, 12345.0);
}

TEST(CameraKeys, ManualModeMovesTheKeyToTheFrame) {
    PushHarness h;
    makeCameraKeys({0, 40, 40});
    projectHeader.sidePanelTab = 3;
    for (int k = 0; k < 3; ++k) trackRecord(kCameraSlot, k)->serial = 100 + k;
    currentKey() = 1;
    currentFrame = 60;
    // A step recorded beforehand is a marker: if the command recorded one of its own, the newest
    // code would no longer be 4.
    recordUndo(4);
    h.push(392);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(cameraKeyCount(), 3);
    EXPECT_EQ(h.newestUndoCode(), 4);   // no step of its own
    // The key moves from frame 40 to 60 in place, so the number of keys stays the same.
    EXPECT_EQ(currentCameraKeyFrame(), 60);
}

TEST(CameraKeys, StaticModeWritesThePoseAndDates) {
    PushHarness h;
    makeCameraKeys({0, 40});
    projectHeader.cameraMode = 2;
    // Six different values in the order of generatorPose, so that two swapped fields would show in
    // the loop below.
    cameraEditValues.latitude = 1, cameraEditValues.longitude = 2, cameraEditValues.range = 3;
    cameraEditValues.azimuth = 4, cameraEditValues.pitch = 5, cameraEditValues.horizon = 6;
    cameraEditValues.dayOfYear = 77;
    h.push(392);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(projectHeader.generatorPose[i], i + 1.0);
    // The day has to reach the route date, the camera date and key 0 alike.
    EXPECT_EQ(projectHeader.routeDayOfYear, 77);
    EXPECT_EQ(projectHeader.cameraDayOfYear, 77);
    EXPECT_EQ(trackRecord(kCameraSlot, 0)->dayOfYear, 77);
    EXPECT_EQ(h.newestUndoCode(), 7);
    EXPECT_EQ(keyThumbnailsStale, 1);
}

TEST(CameraKeys, SetTimeMovesBothDatesWhenEqual) {
    PushHarness h;
    projectHeader.routeDayOfYear = projectHeader.cameraDayOfYear = 10;
    projectHeader.routeDayMinute = projectHeader.cameraDayMinute = 600;
    projectHeader.routeDateYear = projectHeader.cameraDateYear = 2020;
    cameraEditValues.dayOfYear = 20;
    h.push(377);
    EXPECT_EQ(projectHeader.routeDayOfYear, 20);
    EXPECT_EQ(projectHeader.cameraDayOfYear, 20);
    cameraEditValues.dayOfYear = 30;
    // The camera date follows the route date only while the two are equal before the press. Here
    // 25 differs from 20, so it keeps its 25 while the route goes to 30.
    projectHeader.cameraDayOfYear = 25;
    h.push(377);
    EXPECT_EQ(projectHeader.routeDayOfYear, 30);
    EXPECT_EQ(projectHeader.cameraDayOfYear, 25);
    EXPECT_EQ(h.newestUndoCode(), 6);
}

TEST(CameraKeys, FlyToAPlaceArmsTheFlight) {
    PushHarness h;
    h.places = {PushHarness::place(46.0f, 8.0f)};
    h.push(390);
    EXPECT_EQ(cameraFlight.active, 1);
    // The target holds longitude before latitude, the reverse of the order in which the place is
    // given. Its third value is kept from the present view.
    EXPECT_DOUBLE_EQ(cameraFlight.target[0], 8.0);
    EXPECT_DOUBLE_EQ(cameraFlight.target[1], 46.0);
    EXPECT_DOUBLE_EQ(cameraFlight.target[2], h.view[2]);
    EXPECT_DOUBLE_EQ(cameraEditValues.latitude, 46.0);
}

// ---- Realtime panel ------------------------------------------------------------------------

std::atomic<int> framesRendered{0};
// The render service is a lambda without captures and its probe runs on a second thread, so the
// counters are atomic and live outside the test.
std::atomic<int> framesWithoutLock{0};

struct PanelCase {
    uint32_t id;
    int32_t current;
    int32_t expectFrame;   // -1: nothing rendered
};

TEST(RealtimePanel, StepsRenderUnderTheGlobalLock) {
    initGlobalLock();
    const int total = 100;
    // With 100 frames the last one is 99. Steps of ten stop at the ends (5 goes to 0, 95 to 99),
    // while a single step that cannot move, back from 0 or on from 99, renders nothing.
    const PanelCase cases[] = {
        {122, 50, 0}, {123, 50, 40}, {123, 5, 0}, {124, 50, 49}, {124, 0, -1}, {126, 50, 51},
        {126, 99, -1}, {127, 95, 99}, {127, 50, 60}, {128, 10, 99},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.id);
        PushHarness h;
        makeCameraKeys({0, total});
        ASSERT_EQ(totalAnimationFrames(), total);
        h.panel.currentFrame = c.current;
        framesRendered = 0, framesWithoutLock = 0;
        pushServices.renderRealtimePreviewFrame = [](int frame, int) {
            // Another thread cannot take the lock while the frame renders.
            std::thread probe([] {
                if (tryGlobalLock()) {
                    ++framesWithoutLock;
                    // The probe gives back a lock it did get, so a failure is counted and does not
                    // block what follows.
                    globalUnlock();
                }
            });
            // Joined before the fake returns, so the attempt falls within the rendering and its
            // count is complete when the test reads it.
            probe.join();
            // The fake records the requested frame in the panel, which is where the expectations
            // look for it.
            PushHarness::self()->panel.currentFrame = frame;
            ++framesRendered;
        };
        h.push(c.id);
        EXPECT_EQ(framesWithoutLock, 0);
        if (c.expectFrame < 0) {
            EXPECT_EQ(framesRendered, 0);
            EXPECT_EQ(h.panel.currentFrame, c.current);
        } else {
            EXPECT_EQ(framesRendered, 1);
            EXPECT_EQ(h.panel.currentFrame, c.expectFrame);
            EXPECT_TRUE(h.called("generateCameraTrack"));
        }
    }
}

TEST(RealtimePanel, RangeStartAndEnd) {
    struct RangeCase {
        uint32_t id;
        int32_t current, start, end, total;
        int32_t expectStart, expectEnd;
    };
    // The end is exclusive: an end set at frame 70 becomes 71. A start set at or past the end
    // pulls the end to one frame after it, as 60 gives [60, 61], so the range never becomes empty.
    const RangeCase cases[] = {
        {129, 99, 0, 100, 100, 99, 100},   // the last frame: [total - 1, total]
        {129, 30, 0, 100, 100, 30, 100},
        {129, 60, 10, 50, 100, 60, 61},
        {131, 20, 40, 80, 100, 21, 22},    // the end before the start moves the start after it
        {131, 70, 10, 50, 100, 10, 71},
        {131, 99, 10, 50, 100, 10, 100},
    };
    for (const RangeCase& c : cases) {
        RealtimePanelState p;
        p.currentFrame = c.current, p.rangeStart = c.start, p.rangeEnd = c.end;
        if (c.id == 129)
            setRealtimeRangeStart(p, c.total);
        else
            setRealtimeRangeEnd(p, c.total);
        EXPECT_EQ(p.rangeStart, c.expectStart) << c.id << " at " << c.current;
        EXPECT_EQ(p.rangeEnd, c.expectEnd) << c.id << " at " << c.current;
    }
    RealtimePanelState p;
    p.left = 100, p.top = 50, p.pictureWidth = 404, p.pictureHeight = 300, p.rangeStart = 25, p.rangeEnd = 50;
    RealtimeMarkerPlace m = realtimeRangeMarkers(p, 100);
    // The strip is 4 pixels narrower than the picture: 25 of 100 frames on 400 pixels is 100,
    // added to the left edge 100 and the marker's offset 12. Using the full 404 would give 101.
    EXPECT_EQ(m.startX, 100 + 100 + 12);
    EXPECT_EQ(m.endX, 100 + 200 + 18);
    EXPECT_EQ(m.markerY, 50 + 300 + 66);
    EXPECT_EQ(m.stripY, 50 + 300 + 65);
    m = realtimeRangeMarkers(p, 0);   // no frames: no division
    EXPECT_EQ(m.startX, 112);
    EXPECT_EQ(m.endX, 118);
    // Through the button: the markers are drawn.
    PushHarness h;
    makeCameraKeys({0, 100});
    h.panel.currentFrame = 99;
    pushServices.drawRangeMarkers = [](int, int, int, int, int, int, int) { PushHarness::self()->log("drawRangeMarkers"); };
    h.push(129);
    EXPECT_EQ(h.panel.rangeStart, 99);
    EXPECT_EQ(h.panel.rangeEnd, 100);
    EXPECT_TRUE(h.called("drawRangeMarkers"));
}

}  // namespace
