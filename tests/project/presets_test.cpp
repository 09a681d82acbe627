// Stopover effect and fade presets of the current waypoint, compass-rose and
// navigation-ball presets of the project.
#include <gtest/gtest.h>

#include "fakes.h"

namespace {

// SetUp runs before each test, so every case starts from a freshly reset project. The preset
// functions take no record argument; they work on the project's current state, and r is the test's
// direct view of the record they write.
class Presets : public ::testing::Test {
protected:
    void SetUp() override {
        installFakeServices();
        resetProjectForTest();
        makeRoute(0, {{0, 0}, {1, 1}});
        // The presets act on the current point, so this index must name the same point as the
        // record taken below; otherwise the tests would read a record the preset never wrote.
        projectHeader.currentPoint[0] = 1;
        r = trackRecord(0, 1);
    }
    WaypointRecord* r;
};

TEST_F(Presets, FadesAreWholeRoundedSeconds) {
    // Fade times are whole seconds times the rounded frame rate. Preset 2 is two seconds: at 29.97
    // the rate rounds to 30 and gives 60, where truncating 2 x 29.97 would give 59. Presets 7 and
    // 12 fade in only, so their fade-out kind and time are 0.
    struct Case { double fps; int preset; int16_t inKind, inTime, outKind, outTime; };
    const Case cases[] = {
        {29.97, 2, 1, 60, 1, 60}, {25, 2, 1, 50, 1, 50}, {23.976, 1, 1, 24, 1, 24}, {23.976, 2, 1, 48, 1, 48},
        {25, 3, 2, 25, 2, 25}, {25, 6, 3, 50, 3, 50}, {25, 7, 1, 25, 0, 0}, {25, 12, 3, 50, 0, 0}, {25, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        projectHeader.frameRate = c.fps;
        applyPictureFadePreset(c.preset);
        EXPECT_EQ(r->objectFadeInKind, c.inKind) << c.fps << " " << c.preset;
        EXPECT_EQ(r->objectFadeIn, c.inTime) << c.fps << " " << c.preset;
        EXPECT_EQ(r->objectFadeOutKind, c.outKind) << c.fps << " " << c.preset;
        EXPECT_EQ(r->objectFadeOut, c.outTime) << c.fps << " " << c.preset;
        applyTextFadePreset(c.preset);
        EXPECT_EQ(r->textFadeInKind, c.inKind);
        EXPECT_EQ(r->textFadeIn, c.inTime);
        EXPECT_EQ(r->textFadeOutKind, c.outKind);
        EXPECT_EQ(r->textFadeOut, c.outTime);
    }
    // A known state is needed first: preset 2 at 25 fps leaves 50 frames and kind 1, which the
    // out-of-range entry must not disturb.
    projectHeader.frameRate = 25;
    applyPictureFadePreset(2);
    applyPictureFadePreset(13);   // beyond the list: unchanged
    EXPECT_EQ(r->objectFadeIn, 50);
    EXPECT_EQ(r->objectFadeOutKind, 1);
}

TEST_F(Presets, MovementPresetsClearEveryEffectFirst) {
    // Preset 4 uses neither of these effects, so a leftover value here would show that the preset
    // only added to the old settings.
    r->effects[kFxObjBounceOn] = 1;   // set by hand
    r->effects[kFxObjMoveDistance] = 9;
    applyPictureMovementPreset(4);
    EXPECT_EQ(r->effects[kFxObjRotZOn], 1);
    EXPECT_EQ(r->effects[kFxObjRotZSpeed], 150);
    EXPECT_EQ(r->effects[kFxObjScaleOn], 1);
    EXPECT_EQ(r->effects[kFxObjScaleSpeed], 150);
    EXPECT_EQ(r->effects[kFxObjScaleRange], 50);
    EXPECT_EQ(r->effects[kFxObjBounceOn], 0);
    applyPictureMovementPreset(0);
    for (int w = 0; w < kFxCount; ++w) EXPECT_EQ(r->effects[w], 0) << w;
    applyPictureMovementPreset(2);
    EXPECT_EQ(r->effects[kFxObjRotZSpeed], -150);
    // The text preset clears the text effects alone. The object's -150 from the preset before is
    // still set and is checked again below.
    r->effects[kFxTextRotXOn] = 1;
    applyTextMovementPreset(3);
    EXPECT_EQ(r->effects[kFxTextRotXOn], 0);
    EXPECT_EQ(r->effects[kFxTextScaleOn], 1);
    EXPECT_EQ(r->effects[kFxTextBounceHeight], 5000);
    EXPECT_EQ(r->effects[kFxObjRotZSpeed], -150);   // the object's effects stay
    // the effect words sit at their record offsets
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&r->effects[kFxTextBounceHeight]) - reinterpret_cast<uint8_t*>(r), 2278);
    // Offsets are counted in bytes from the start of the record, so a field inserted ahead of the
    // effects or a reordered effect index fails here.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&r->effects[kFxObjScaleRange]) - reinterpret_cast<uint8_t*>(r), 2264);
}

TEST_F(Presets, CompassRoseCorners) {
    // Entries 1 to 4 and 5 to 8 go through the same four corners in the same order; only the kind
    // differs, 1 for the first group and 2 for the second.
    struct Case { uint8_t entry; int16_t kind, x, y; };
    const Case cases[] = {{1, 1, 15, 77}, {2, 1, 15, 23}, {3, 1, 85, 23}, {4, 1, 85, 77},
                          {5, 2, 15, 77}, {6, 2, 15, 23}, {7, 2, 85, 23}, {8, 2, 85, 77}};
    ProjectHeader& h = projectHeader;
    for (const Case& c : cases) {
        // Size and opacity are spoiled before each entry, so 75 and 100 must be written anew each
        // time.
        h.compassRoseSize = h.compassRoseOpacity = 1;
        h.compassRosePreset = c.entry;
        applyCompassRosePreset();
        EXPECT_EQ(h.compassRoseKind, c.kind);
        EXPECT_EQ(h.compassRoseX, c.x);
        EXPECT_EQ(h.compassRoseY, c.y);
        EXPECT_EQ(h.compassRoseSize, 75);
        EXPECT_EQ(h.compassRoseOpacity, 100);
    }
    h.compassRosePreset = 0;
    applyCompassRosePreset();
    EXPECT_EQ(h.compassRoseKind, 0);
    EXPECT_EQ(h.compassRoseX, 85);   // only the kind changes
    // Kind 2 is set by hand because the previous step left 0; this way an entry that is ignored
    // can be told from one that switches the rose off.
    h.compassRosePreset = 9;
    h.compassRoseKind = 2;
    applyCompassRosePreset();
    EXPECT_EQ(h.compassRoseKind, 2);
}

TEST_F(Presets, NavigationBallCorners) {
    ProjectHeader& h = projectHeader;
    const int16_t corners[4][2] = {{15, 77}, {15, 23}, {85, 23}, {85, 77}};
    // Entries count from 1 and the corner table from 0, hence e - 1 below.
    for (uint8_t e = 1; e <= 4; ++e) {
        h.navigationBallPreset = e;
        applyNavigationBallPreset();
        EXPECT_EQ(h.navigationBallKind, 1);
        EXPECT_EQ(h.navigationBallStyle, 1);
        EXPECT_EQ(h.navigationBallX, corners[e - 1][0]);
        EXPECT_EQ(h.navigationBallY, corners[e - 1][1]);
        EXPECT_EQ(h.navigationBallSize, 75);
        EXPECT_EQ(h.navigationBallOpacity, 100);
    }
    h.navigationBallPreset = 0;
    applyNavigationBallPreset();
    EXPECT_EQ(h.navigationBallKind, 0);
    EXPECT_EQ(h.navigationBallStyle, 1);
    // Entry 5 lies past the four corners. The kind is still 0 from the step before, so a 1 here
    // would mean that the entry had been applied.
    h.navigationBallPreset = 5;
    applyNavigationBallPreset();
    EXPECT_EQ(h.navigationBallKind, 0);
}

}  // namespace
