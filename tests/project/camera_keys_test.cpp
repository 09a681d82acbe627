// Camera-key editing: legs that keep later keys on their frames, the side
// tables that move with the keys, selection and the sun date.
#include <gtest/gtest.h>

#include "fakes.h"

#include <cstdlib>

namespace {

// The editing calls work on global tables, so every test starts from an emptied project with the
// fakes in place. The camera mode is set last because the reset applies the project defaults to
// the header.
class CameraKeys : public ::testing::Test {
protected:
    void SetUp() override {
        installFakeServices();
        resetProjectForTest();
        projectHeader.cameraMode = 1;
    }
    // Places a key at `frame` the way the shell does.
    int keyAt(int index, int frame, int stay = 0) {
        // The frame and the stay are not arguments of the editing calls: they are taken from
        // currentFrame and cameraEditValues, so both must be set first. A negative index appends a
        // key; any other index inserts there.
        currentFrame = frame;
        cameraEditValues.stay = stay;
        return index < 0 ? appendCameraKey(1, 20000) : insertCameraKey(index, 1, 0);
    }
    // Reads the frame by selecting the key first, so each call also moves the current point to
    // `k`.
    int frameOfKey(int k) {
        selectCameraKey(k);
        return currentCameraKeyFrame();
    }
};

TEST_F(CameraKeys, FirstKeyIsInsertedNotAppended) {
    // On an empty track, appending and inserting at -1 are both refused with 0. The count of 1
    // after the insert at index 0 shows that neither left a key behind.
    EXPECT_EQ(appendCameraKey(1, 0), 0);
    EXPECT_EQ(insertCameraKey(-1, 1, 0), 0);
    cameraEditValues.longitude = 8;
    cameraEditValues.latitude = 47;
    cameraEditValues.range = 5000;
    cameraEditValues.pitch = 30;
    cameraEditValues.keyCurve = 2;
    ASSERT_EQ(insertCameraKey(0, 1, 123), 1);
    EXPECT_EQ(cameraKeyCount(), 1);
    const KeyChannel* ch = trackSlots[kCameraSlot].channels;
    // Longitude and latitude are each expected twice, in channels 0 and 1 and again in 2 and 3;
    // range and pitch follow in 4 and 5. Channel 8 gets 100 although the test never sets it, and
    // the range channel alone has kind 3.
    const double expected[kKeyChannelCount] = {8, 47, 8, 47, 5000, 30, 0, 0, 100, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < kKeyChannelCount; ++c) {
        EXPECT_EQ(ch[c].keys[0].value, expected[c]) << c;
        EXPECT_EQ(ch[c].keys[0].time, 123) << c;
        EXPECT_EQ(ch[c].keys[0].kind, c == kChRange ? 3 : 0) << c;
    }
    const WaypointRecord* r = trackRecord(kCameraSlot, 0);
    EXPECT_EQ(r->stageEnd, 1);
    EXPECT_EQ(r->keyCurve, 2);
    EXPECT_EQ(r->pointKind, 1);
    EXPECT_EQ(pointPositions[kCameraSlot][0], 123);
}

TEST_F(CameraKeys, InsertedKeyTakesItsLegFromTheSuccessor) {
    ASSERT_EQ(keyAt(0, 0, 20), 1);      // key 0 at frame 0, stays 20 frames
    ASSERT_EQ(keyAt(-1, 220), 1);       // leg 200
    EXPECT_EQ(trackRecord(kCameraSlot, 1)->legDuration, 200);
    // The old leg of 200 is split: 70 - 20 = 50 for the new key and 200 - 50 = 150 for the one
    // after it. 20 + 50 + 150 is still 220, so the later key keeps its frame.
    ASSERT_EQ(keyAt(1, 70), 1);         // 50 frames after the stay ends
    EXPECT_EQ(trackRecord(kCameraSlot, 1)->legDuration, 50);
    EXPECT_EQ(trackRecord(kCameraSlot, 2)->legDuration, 150);
    EXPECT_EQ(frameOfKey(2), 220);
    // Key 2 is current here because frameOfKey(2) has just selected it.
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 2);
}

TEST_F(CameraKeys, DeleteGivesTheLegToTheSuccessor) {
    keyAt(0, 0);
    keyAt(-1, 100);
    keyAt(-1, 180);
    keyAt(-1, 250);
    // Only key 2 gets a picture, so the test can tell by its address that it moved down to index 1
    // and was not copied or dropped.
    keyThumbnails[2] = static_cast<KeyThumbnail*>(std::calloc(1, sizeof(KeyThumbnail)));
    KeyThumbnail* picture = keyThumbnails[2];
    deleteCameraKey(1);                 // leg 100 before a leg of 80
    // 100 + 80 = 180: the successor takes over the deleted key's leg and stays on frame 180, now
    // as key 1.
    EXPECT_EQ(trackRecord(kCameraSlot, 1)->legDuration, 180);
    EXPECT_EQ(keyThumbnails[1], picture);
    EXPECT_EQ(keyThumbnails[2], nullptr);
    EXPECT_EQ(frameOfKey(1), 180);
    deleteCameraKey(2);                 // the last key: no other leg changes
    EXPECT_EQ(trackRecord(kCameraSlot, 1)->legDuration, 180);
    EXPECT_EQ(trackRecord(kCameraSlot, 0)->legDuration, 0);
    EXPECT_EQ(cameraKeyCount(), 2);
    EXPECT_EQ(trackRecord(kCameraSlot, 2), nullptr);
    EXPECT_EQ(countKeyThumbnails(), 1);
}

TEST_F(CameraKeys, SelectionIsExclusive) {
    for (int i = 0; i < 5; ++i) keyAt(i == 0 ? 0 : -1, i * 10);
    // With all five selected beforehand, a sum of 1 proves that selecting key 3 cleared the other
    // four.
    setAllCameraKeysSelected(1);
    selectCameraKey(3);
    int selected = 0;
    for (int i = 0; i < 5; ++i) selected += cameraKeySelected[i];
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(cameraKeySelected[3], 1);
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 3);
}

TEST_F(CameraKeys, SunDateFollowsNewKeysWhenAsked) {
    cameraEditValues.dayOfYear = 200;
    cameraEditValues.dayMinute = 600;
    cameraEditValues.year = 2021;
    keyAt(0, 0);
    EXPECT_EQ(projectHeader.routeDayOfYear, 181);   // off by default
    projectHeader.sunFollowsCameraKeys = 1;
    keyAt(-1, 50);
    const ProjectHeader& h = projectHeader;
    EXPECT_EQ(h.routeDayOfYear, 200);
    EXPECT_EQ(h.cameraDayOfYear, 200);
    EXPECT_EQ(h.routeDayMinute, 600);
    EXPECT_EQ(h.cameraDayMinute, 600);
    EXPECT_EQ(h.routeDateYear, 2021);
    EXPECT_EQ(h.cameraDateYear, 2021);
}

}  // namespace
