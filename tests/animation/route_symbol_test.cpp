// Route symbol update: the head object in force posed on its route.
#include "posing_fixture.h"

#include <cmath>
#include <limits>
#include <functional>

namespace {

// Route `slot`: three waypoints along the equator (lon 0, 1, 2) at times 0,
// 10000, 20000 with these head-object kinds, objects fake(i), size 10, radius 1.
void headRoute(int slot, std::vector<int16_t> kinds = {1, 0, 0}) {
    setTrack(slot, {{0, 0, 0, 0, 0, kKeyFlat}, {10000, 10000, 1, 0, 0, kKeyFlat}, {20000, 20000, 2, 0, 0, kKeyFlat}});
    projectHeader.defaultKeyCurve = 0;  // positions from the key channels
    setChannelValues(slot, kChHeadSize, {10, 30, 50});
    for (int i = 0; i < 3; ++i) {
        WaypointRecord& r = wp(slot, i);
        r.headObjectKind = kinds[size_t(i)];
        r.headOption904 = 1;
        r.pointKind = 0;
        headObjectNodes[slot * kMaxTrackPoints + i] = fakeObject(slot * 3 + i);
    }
    projectHeader.currentSlot = slot;
    projectHeader.viewSwitches2412[2] = 1;  // show head object
    markRouteInUse(slot);
}

void sequenceFrame(double T) {
    framePose().sequenceRenderActive = 1;
    cameraViewRendering = 1;
    trackTime[projectHeader.currentSlot] = T;
}

}  // namespace

TEST_F(PosingTest, RouteSymbolRestoresTheTrackTimeOnEveryExit) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"no head object in force", [] { wp(0, 0).headObjectKind = 0; }},
        {"no scene object", [] { headObjectNodes[0] = nullptr; }},
        {"not shown", [] { projectHeader.viewSwitches2412[2] = 0; }},
        {"posed in the editor", [] {}},
        {"posed in sequence, standing at a stopover", [] {
             sequenceFrame(7777);
             framePose().stayActive = 1;
             framePose().routeHeadPhase = 0;
         }},
        {"posed in flight mode with calm movement", [] {
             sequenceFrame(7777);
             wp(0, 0).headOption13 = 1;
             wp(0, 0).headOption21[1] = 2;
             setPathSamples(0, 20001, [](double t, double* lon, double* lat) { *lon = t / 10000, *lat = 0; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetPosingProject();
        installFakeWorld();
        headRoute(0);
        c.setUp();
        trackTime[0] = 7777;
        updateRouteSymbol();
        EXPECT_EQ(trackTime[0], 7777);
    }
}

TEST_F(PosingTest, RouteSymbolInTheEditorAndInSequence) {
    headRoute(0, {1, 0, 2});
    trackTime[0] = 5000;
    updateRouteSymbol();  // editor: the head object in force at the route's end
    EXPECT_EQ(headObjectPose.activeWaypoint, 2);
    EXPECT_FALSE(fake(0).visible);
    EXPECT_TRUE(fake(2).visible);
    EXPECT_NEAR(fake(2).lon, 0.5, 1e-9);
    EXPECT_EQ(fake(2).particleSetups, 0) << "a picture has no particles";

    installFakeWorld();
    sequenceFrame(5000);
    updateRouteSymbol();
    EXPECT_EQ(headObjectPose.activeWaypoint, 0);
    EXPECT_TRUE(fake(0).visible);
    EXPECT_FALSE(fake(2).visible);
    EXPECT_NEAR(fake(0).lon, 0.5, 1e-9);
    EXPECT_NEAR(headObjectPose.longitude, 0.5, 1e-9);
    EXPECT_EQ(fake(0).particleSetups, 1);
    EXPECT_EQ(fake(0).animationSpeed, 0.75f);

    // Ground clamp: altitude 0 over 500 m of terrain.
    world->terrain = [](double, double) { return 500.0; };
    updateRouteSymbol();
    EXPECT_EQ(fake(0).alt, 500.0);
    EXPECT_EQ(headObjectPose.altitude, 500.0);

    // The camera track has no head object.
    installFakeWorld();
    projectHeader.currentSlot = kCameraSlot;
    trackTime[kCameraSlot] = 3;
    updateRouteSymbol();
    EXPECT_EQ(world->setterCalls, 0);
    EXPECT_EQ(trackTime[kCameraSlot], 3);
}

TEST_F(PosingTest, RouteSymbolFadesAndHiding) {
    headRoute(0);
    struct Case {
        const char* name;
        int32_t fadeIn, fadeOut, hidden;
        double progress;
        double alpha;
        bool visible;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 1, true},
        {"smooth fade-out half way", 0, 1, 0, 127.5, 0.5, true},
        {"hidden at the stopover", 0, 0, 1, 0, 0, false},
        {"almost faded", 1, 0, 0, 10, 10 / 255.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sequenceFrame(5000);
        framePose().fadeInState = c.fadeIn;
        framePose().fadeOutState = c.fadeOut;
        framePose().fadeProgress = c.progress;
        framePose().headObjectHidden = c.hidden;
        updateRouteSymbol();
        EXPECT_NEAR(fake(0).alpha, c.alpha, 1e-12);
        EXPECT_EQ(fake(0).visible, c.visible);
        EXPECT_EQ(fake(0).pickable, c.visible);
    }
}

TEST_F(PosingTest, RouteSymbolModelAnimationStopsAtStopovers) {
    headRoute(0);
    struct Case {
        uint8_t stopAtStopover;
        int32_t phase;
        bool playingBefore, playingAfter;
    };
    const Case cases[] = {
        {1, 1, false, true},   // travelling: resumes
        {1, 0, true, false},   // staying: stops
        {1, 3, true, false},   // arriving: stops
        {0, 0, false, true},   // "Continue at stopover": plays all the time
    };
    for (const Case& c : cases) {
        sequenceFrame(5000);
        wp(0, 0).headOption21[0] = c.stopAtStopover;
        framePose().routeHeadPhase = c.phase;
        fake(0).playing = c.playingBefore;
        updateRouteSymbol();
        EXPECT_EQ(fake(0).playing, c.playingAfter) << int(c.stopAtStopover) << " phase " << c.phase;
    }
}

TEST_F(PosingTest, RouteZeroPublishesTheFollowHeading) {
    headRoute(0);
    wp(0, 0).headOption912 = 1;  // automatic direction
    setChannelValues(0, kChHeadRotZ, {5, 5, 5});
    setChannelValues(0, kChHeadRotY, {7, 7, 7});
    projectHeader.copyHeadObjectRoll = 1;
    sequenceFrame(5000);
    updateRouteSymbol();
    EXPECT_NEAR(headObjectPose.followHeading, 90 + 5, 1e-6);
    EXPECT_NEAR(headObjectPose.followRoll, 7, 1e-9);
    EXPECT_NEAR(fake(0).rot[2], 95, 1e-6);

    wp(0, 0).headOption892 = 3;  // face to camera: no travel heading added, z less the camera heading
    globe->viewHeading = 30;
    updateRouteSymbol();
    EXPECT_NEAR(fake(0).rot[2], 5 - 30, 1e-9);
    EXPECT_EQ(fake(0).autoRotate, 0);

    headRoute(1);  // another route leaves route 0's follow values alone
    headObjectPose.followHeading = 42;
    sequenceFrame(5000);
    updateRouteSymbol();
    EXPECT_EQ(headObjectPose.followHeading, 42);
}

TEST_F(PosingTest, RouteSymbolMends) {
    // The editor at the current waypoint of frame 300,000 of 600,000: the route
    // time 10000 equals the waypoint's, so the key's own values are used.
    headRoute(0);
    wp(0, 2).legDuration = 600000;
    projectHeader.currentPoint[0] = 1;
    ASSERT_EQ(currentWaypointFrame(), 300000);
    ASSERT_EQ(totalAnimationFrames(), 600000);
    trackTime[0] = 10000;
    updateRouteSymbol();
    EXPECT_NEAR(fake(0).scale, 10.0 * 10 * 100 * 100 / 1000, 1e-9) << "size of key 0, not the evaluated 30";
    EXPECT_EQ(headObjectPose.followHeading, 0.0);

    // Radii that cannot divide: the scale is as for radius 1 and every value is finite.
    for (double radius : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        installFakeWorld();
        wp(0, 0).headOption904 = radius;
        trackTime[0] = 5000;
        updateRouteSymbol();
        EXPECT_FALSE(fake(0).nonFinite) << radius;
        EXPECT_TRUE(std::isfinite(fake(0).scale)) << radius;
        EXPECT_GT(fake(0).scale, 0) << radius;
    }
}
