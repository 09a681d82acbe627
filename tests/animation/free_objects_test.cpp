// Free objects and texts update.
#include "posing_fixture.h"

#include <cmath>

using pose::kFoFacing;

namespace {

// Free object i: fake(i), a picture of size 10, radius 1, at (lon, lat).
FreeObjectRecord& freeObject(int i, double lon, double lat, int32_t serial = -1) {
    FreeObjectRecord& r = freeObjectRecords[i];
    r.objectKind = 1;
    putField<int16_t>(&r, pose::kFoSize, 10);
    putField<double>(&r, pose::kFoRadius, 1.0);
    putField<double>(&r, pose::kFoLongitude, lon);
    putField<double>(&r, pose::kFoLatitude, lat);
    putField<int32_t>(&r, pose::kFoSerial, serial);
    FreeObjectSceneNodes[i] = fakeObject(i);
    if (projectHeader.freeObjectCount <= i) projectHeader.freeObjectCount = int16_t(i + 1);
    return r;
}

// Free text i: fake(20 + i), one line, at (lon, lat).
FreeTextRecord& freeText(int i, double lon, double lat, int32_t serial = -1) {
    FreeTextRecord& r = freeTextRecords[i];
    putField<int32_t>(&r, pose::kFtSerial, serial);
    putField<double>(&r, pose::kFtLongitude, lon);
    putField<double>(&r, pose::kFtLatitude, lat);
    putField<char16_t>(&r, pose::kFtLines, u'A');
    FreeTextSceneNodes[i] = fakeObject(20 + i);
    if (projectHeader.freeTextCount <= i) projectHeader.freeTextCount = int16_t(i + 1);
    return r;
}

void showAll() {
    projectHeader.viewSwitches2412[1] = 1;
    projectHeader.viewSwitches2412[3] = 1;
    projectHeader.fontStyles[0].fontSize = 20;
}

}  // namespace

TEST_F(PosingTest, ScreenFixedObjects) {
    showAll();
    FreeObjectRecord& r = freeObject(0, 50, 50);
    putField<int16_t>(&r, pose::kFoScreenFixed, 1);
    putField<int16_t>(&r, kFoFacing, 1);  // screen-fixed objects take the plain rotation branch
    projectHeader.pixelAspect = 2;
    projectHeader.option2432 = 1;  // static object shadows
    world->distancesKnown = true;
    world->focalDistance = 0;  // a camera on the ground: everything on the globe beyond the horizon
    struct Case {
        const char* name;
        int32_t sequence, cameraRender;
        int32_t width, height;
        double lon, lat, scale;
    };
    const Case cases[] = {
        {"editor: the centre of the view", 0, 0, 1440, 720, 720, 360, 2.0 * 100 / 200},
        {"camera-view export, pixel aspect kind 2", 1, 1, 1440, 720, 720, 50 * 720 / (1.4222222 * 100),
         2.0 * 100 / 200},
        {"the size follows the view width", 0, 0, 720, 720, 360, 360, 1.0 * 100 / 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        framePose().sequenceRenderActive = c.sequence;
        cameraViewRendering = c.cameraRender;
        world->viewWidth = c.width;
        world->viewHeight = c.height;
        updateFreeObjectsAndTexts();
        EXPECT_NEAR(fake(0).lon, c.lon, 1e-9);
        EXPECT_NEAR(fake(0).lat, c.lat, 1e-9);
        EXPECT_EQ(fake(0).alt, -2000.0);
        EXPECT_NEAR(fake(0).scale, c.scale, 1e-12);
        EXPECT_TRUE(fake(0).visible) << "screen-fixed objects are always shown";
        EXPECT_TRUE(fake(0).casts);
        EXPECT_EQ(fake(0).autoRotate, 0);
    }
    projectHeader.globalSizes[1] = 300;  // neither the global size nor the range changes it
    world->range = 5000;
    updateFreeObjectsAndTexts();
    EXPECT_NEAR(fake(0).scale, 1.0 * 100 / 200, 1e-12);
}

TEST_F(PosingTest, LinkedAndUnlinkedFreeElements) {
    showAll();
    setTrack(0, {{0, 0, 0, 0}, {10000, 10000, 1, 0}, {20000, 20000, 2, 0}});
    markRouteInUse(0);
    projectHeader.currentSlot = 0;
    projectHeader.option3672 = 1;  // objects by timeline
    framePose().sequenceRenderActive = 1;
    framePose().trackTimePerField = 1;
    // Linked to waypoint 1 (serial 1), fade-out only: stop 10 frames, smooth fade-out of 10.
    for (FreeObjectRecord* r : {&freeObject(0, 5, 5, 1), &freeObject(1, 6, 6, -1)}) {
        putField<uint16_t>(r, 856, 10);
        putField<uint16_t>(r, 858, 10);
        putField<int16_t>(r, 860, 1);
    }
    FreeTextRecord& t = freeText(0, 5, 5, 1);
    putField<uint16_t>(&t, 484, 10);
    putField<uint16_t>(&t, 486, 10);
    putField<int16_t>(&t, 488, 1);
    struct Case {
        double T;
        bool objectVisible, textVisible;
        double alpha;
    };
    const Case cases[] = {
        {100, true, false, 1},       // the object is shown until its hold, the text waits for it
        {10005, true, true, 1},      // hold
        {10015, true, true, 0.75},   // a quarter through the fade-out
        {10100, false, false, 1},    // after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.T);
        trackTime[0] = c.T;
        updateFreeObjectsAndTexts();
        EXPECT_EQ(fake(0).visible, c.objectVisible);
        EXPECT_EQ(fake(20).visible, c.textVisible);
        if (c.objectVisible) { EXPECT_NEAR(fake(0).alpha, c.alpha, 1e-12); }
        EXPECT_TRUE(fake(1).visible) << "an unlinked object ignores every fade";
        EXPECT_EQ(fake(1).alpha, 1.0);
    }
}

TEST_F(PosingTest, FreeObjectLinkedToAnotherRouteKeepsItsPose) {
    showAll();
    setTrack(1, {{0, 0, 0, 0}, {20000, 20000, 1, 0}});  // serials 100, 101
    setTrack(2, {{0, 0, 0, 0}, {20000, 20000, 1, 0}});
    markRouteInUse(1);
    markRouteInUse(2);
    freeObject(0, 5, 5, 101);
    freeText(0, 5, 5, 101);
    framePose().sequenceRenderActive = 1;
    projectHeader.currentSlot = 2;
    updateFreeObjectsAndTexts();
    EXPECT_EQ(fake(0).calls, 0);
    EXPECT_EQ(fake(20).calls, 0);
    projectHeader.currentSlot = 1;
    updateFreeObjectsAndTexts();
    EXPECT_EQ(fake(0).lon, 5.0);
    EXPECT_GT(fake(20).calls, 0);
    // A serial that no longer exists: skipped in sequence, shown by the show rule in the editor.
    installFakeWorld();
    putField<int32_t>(&freeObjectRecords[0], pose::kFoSerial, 999);
    updateFreeObjectsAndTexts();
    EXPECT_EQ(fake(0).calls, 0);
    framePose().sequenceRenderActive = 0;
    updateFreeObjectsAndTexts();
    EXPECT_EQ(fake(0).lon, 5.0);
}

TEST_F(PosingTest, FreeElementsGuards) {
    showAll();
    // The compass rose and the navigation ball follow the static shadow switch with no free object.
    world->overlay[0] = fakeObject(40);
    world->overlay[2] = fakeObject(41);
    projectHeader.option2432 = 1;
    updateFreeObjectsAndTexts();
    EXPECT_TRUE(fake(40).casts && fake(40).receives && fake(41).casts);

    FreeObjectRecord& r = freeObject(0, 1, 1);
    putField<double>(&r, pose::kFoRadius, std::nan(""));
    FreeTextRecord& t = freeText(0, 1, 1);
    putField<int16_t>(&t, pose::kFtStyle, 77);  // outside the ten styles: style 0
    updateFreeObjectsAndTexts();
    EXPECT_FALSE(fake(0).nonFinite);
    EXPECT_DOUBLE_EQ(fake(0).scale, 10.0 * 10 * 100 * 100 / 1000);
    EXPECT_DOUBLE_EQ(fake(20).scale, 20.0 * 100 * 1000 / 2000);

    for (int16_t count : {int16_t(-5), int16_t(32000)}) {
        installFakeWorld();
        projectHeader.freeObjectCount = projectHeader.freeTextCount = count;
        updateFreeObjectsAndTexts();
        EXPECT_EQ(fake(0).calls > 0, count > 0) << count;
    }
}
