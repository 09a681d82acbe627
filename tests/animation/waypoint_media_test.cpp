// Waypoint media update: stopover objects and texts.
#include "posing_fixture.h"

#include <cmath>
#include <limits>
#include <cstring>

namespace {

// Route 0: waypoints at (0, 0) time 0 and (1, 0) time 20000. Waypoint `i`
// carries a 3D model fake(2i) of size 10, radius 1, and a one-line text fake(2i+1).
void mediaRoute() {
    setTrack(0, {{0, 0, 0, 0}, {20000, 20000, 1, 0}});
    for (int i = 0; i < 2; ++i) {
        WaypointRecord& r = wp(0, i);
        r.stopoverObjectKind = 1;
        r.stopoverObjectSize = 10;
        r.stopoverValue352 = 1;
        r.hasText = 1;
        r.textLines[0][0] = u'A';
        stopoverObjectNodes[i] = fakeObject(2 * i);
        textNodes[i] = fakeObject(2 * i + 1);
    }
    projectHeader.fontStyles[0].fontSize = 20;
    projectHeader.viewSwitches2412[1] = 1;  // show objects
    projectHeader.viewSwitches2412[3] = 1;  // show texts
    projectHeader.currentSlot = 0;
}

// Sequence rendering at route time T with one field per track time unit.
void sequenceAt(double T) {
    framePose().sequenceRenderActive = 1;
    framePose().trackTimePerField = 1;
    projectHeader.option3672 = 1;  // objects by timeline
    trackTime[0] = T;
}

}  // namespace

TEST_F(PosingTest, StopoverMediaShowRules) {
    mediaRoute();
    wp(0, 1).stopoverObjectKind = 0;  // off: never touched, even with a scene object
    struct Case {
        const char* name;
        int16_t showObjects, showTexts, tab;
        bool objectShown, textShown;
    };
    const Case cases[] = {
        {"both shown", 1, 1, 0, true, true},
        {"objects off in the editor", 0, 1, 0, false, true},
        {"texts off", 1, 0, 0, true, false},
        {"the Camera tab shows them all", 0, 0, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        projectHeader.viewSwitches2412[1] = c.showObjects;
        projectHeader.viewSwitches2412[3] = c.showTexts;
        projectHeader.sidePanelTab = c.tab;
        updateWaypointMedia();
        EXPECT_EQ(fake(0).visible, c.objectShown);
        EXPECT_EQ(fake(0).pickable, c.objectShown);
        EXPECT_EQ(fake(1).visible, c.textShown);
        EXPECT_EQ(fake(0).particlesRun, false) << "no particle flag: frozen";
    }
    EXPECT_EQ(fake(2).calls, 0);
    projectHeader.currentSlot = kCameraSlot;
    installFakeWorld();
    updateWaypointMedia();
    EXPECT_EQ(world->setterCalls, 0);
}

TEST_F(PosingTest, StopoverObjectPlacement) {
    mediaRoute();
    // Distance 10 at bearing 90: 1000 m east of the waypoint.
    wp(0, 0).stopoverPlacement[0] = 90;
    wp(0, 0).stopoverPlacement[1] = 10;
    world->terrain = [](double, double) { return 800.0; };
    updateWaypointMedia();
    EXPECT_NEAR(haversineMetres(0, 0, fake(0).lat, fake(0).lon), 1000, 1e-6);
    EXPECT_NEAR(fake(0).lat, 0, 1e-12);
    EXPECT_EQ(fake(0).alt, 800.0) << "altitude 0 over a mountain sits on the terrain";
    EXPECT_DOUBLE_EQ(fake(0).scale, 10.0 * 10 * 100 * 100 / 1000);
    EXPECT_EQ(fake(2).lon, 1.0) << "distance 0: on the waypoint";

    // Submerge half way through the fade-in of waypoint 1: below the terrain by half its depth.
    WaypointRecord& r = wp(0, 1);
    r.objectFadeIn = 10;
    r.objectFadeInKind = 3;
    sequenceAt(19990);
    updateWaypointMedia();
    const double depth = 10.0 * 10 * 100 * 100 / 500;
    EXPECT_NEAR(fake(2).alt, 800 - 0.5 * (0 + depth), 1e-9);

    // Radii that cannot divide never reach the setter.
    for (double radius : {0.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        installFakeWorld();
        r.stopoverValue352 = radius;
        updateWaypointMedia();
        EXPECT_FALSE(fake(2).nonFinite) << radius;
        EXPECT_GT(fake(2).scale, 0) << radius;
    }
}

TEST_F(PosingTest, StopoverTexts) {
    mediaRoute();
    projectHeader.fontStyles[0].textColour = 0x00FF8000;
    projectHeader.fontStyles[0].outlineColour = 0x80000000;
    projectHeader.fontStyles[0].outlineOn = 1;
    fake(1).alignment = 99;
    wp(0, 0).textOption2146 = 3;  // not an alignment: the previous one stays
    updateWaypointMedia();
    EXPECT_EQ(fake(1).alignment, 99);
    EXPECT_DOUBLE_EQ(fake(1).color[0], 1.0);
    EXPECT_DOUBLE_EQ(fake(1).color[1], 128 / 255.0);
    EXPECT_FLOAT_EQ(fake(1).backdrop[3], float(128 / 255.0));
    EXPECT_TRUE(fake(1).outline);
    EXPECT_DOUBLE_EQ(fake(1).scale, 20.0 * 100 * 1000 / 2000);
    wp(0, 0).textOption2146 = 1;
    updateWaypointMedia();
    EXPECT_EQ(fake(1).alignment, kTextCenterBottom);

    // A font style index outside the ten reads style 0.
    for (uint8_t index : {uint8_t(10), uint8_t(200)}) {
        wp(0, 0).textFontStyle = index;
        fake(1).scale = 0;
        updateWaypointMedia();
        EXPECT_DOUBLE_EQ(fake(1).scale, 20.0 * 100 * 1000 / 2000) << int(index);
    }

    // A text without lines: no lift, and the submerge lowers it by dive x its altitude only.
    WaypointRecord& r = wp(0, 1);
    std::memset(r.textLines, 0, sizeof r.textLines);
    r.textPlacement[2] = 20;  // 2000 m
    r.textFadeIn = 10;
    struct Case {
        int16_t code;
        double altitude;
    };
    for (const Case& c : {Case{3, 2000 - 0.5 * 2000}, Case{6, 2000}}) {
        r.textFadeInKind = c.code;
        sequenceAt(19990);
        updateWaypointMedia();
        EXPECT_NEAR(fake(3).alt, c.altitude, 1e-9) << c.code;
    }
}

TEST_F(PosingTest, EasyAssistBounceIsNotStored) {
    mediaRoute();
    projectHeader.easyAssist = 1;
    WaypointRecord& r = wp(0, 0);
    r.effects[kFxTextBounceOn] = 1;
    r.effects[kFxTextBounceSpeed] = 36;
    r.effects[kFxTextBounceHeight] = 5;
    world->range = 1000000;
    globe->nowMs = 1500;  // effect clock 1000: sin(90 degrees)
    WaypointRecord before;
    std::memcpy(&before, &r, sizeof before);
    updateWaypointMedia();
    EXPECT_EQ(std::memcmp(&before, &r, sizeof before), 0) << "the record is left as it was";
    EXPECT_NEAR(fake(1).alt, 1000.0 * 100, 1e-6) << "height (int) sqrt(range) for this frame";
    projectHeader.easyAssist = 0;
    updateWaypointMedia();
    EXPECT_NEAR(fake(1).alt, 5.0 * 100, 1e-6);
}
