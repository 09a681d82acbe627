// The per-frame posing on real scene objects under Xvfb: a route whose head
// model travels along its line, a stopover picture and a free text, posed
// through the scene's own operations and drawn on the globe of geo/.
#include "tests/scene/object_render_fixture.h"
#include "tests/support/pager_settle.h"

#include "animation/animation.h"
#include "project/globe_view.h"
#include "scene/scene_object_services.h"

#include <algorithm>
#include <cstring>

#include <osgDB/WriteFile>

namespace {

using namespace kst_test;

constexpr double kHeadTop = 5000;  // the cube stands 2 units tall at scale 2500

class PosingRender : public ObjectRender {
protected:
    void SetUp() override {
        ObjectRender::SetUp();
        if (IsSkipped()) return;
        // The ground's tiles all loaded first: a tile refined between two
        // pictures moves the ground under the objects' edges.
        settlePager(viewer_);
        SceneObjectServices services{};
        KST::fillSceneObjectServices(services, earth());
        setSceneObjectServices(services);
        GlobeViewServices globe{};
        globe.getCameraViewpointClamped = [](double v[6]) {
            const double at[6] = {kCentreLatDeg, kCentreLonDeg, kEyeAltitudeM, 0, 0, 0};
            std::copy(at, at + 6, v);
            return true;
        };
        globe.getCameraRange = [](int) { return kEyeAltitudeM; };
        setGlobeViewServices(globe);
        setAnimationServices(AnimationServices{});
        freeAllTrackRecords();
        std::memset(trackSlots, 0, sizeof trackSlots);
        resetProjectDefaults();
        projectHeader.frameRate = 25;
        projectHeader.defaultKeyCurve = 0;
        projectHeader.option3624 = 0;
        projectHeader.option3672 = 1;  // objects by timeline
        for (int g = 0; g < 3; ++g) projectHeader.globalSizes[g] = 100;
        framePose() = FramePose{};
        framePose().sequenceRenderActive = 1;
        framePose().trackTimePerField = kTrackLength / (2.0 * 100);  // 100 frames of travel
        cameraViewRendering = 1;
        projectHeader.currentSlot = 0;
    }
    void TearDown() override {
        std::memset(headObjectNodes, 0, sizeof headObjectNodes);
        std::memset(stopoverObjectNodes, 0, sizeof stopoverObjectNodes);
        std::memset(FreeTextSceneNodes, 0, sizeof FreeTextSceneNodes);
        projectHeader.freeTextCount = 0;
        routeObjects[0] = nullptr;
        freeAllTrackRecords();
        cameraViewRendering = 0;
        framePose() = FramePose{};
        setSceneObjectServices(SceneObjectServices{});
        setAnimationServices(AnimationServices{});
        setGlobeViewServices(GlobeViewServices{});
        ObjectRender::TearDown();
    }
    // Poses the route at track time T and draws.
    void poseAt(double T) {
        trackTime[0] = T;
        framePose().fadeInState = framePose().fadeOutState = 0;
        updateRouteSymbol();
        updateWaypointMedia();
        updateFreeObjectsAndTexts();
        frames(3);
    }
    std::vector<uint8_t> picture() const {
        return std::vector<uint8_t>(shot_->data(), shot_->data() + shot_->getTotalSizeInBytes());
    }
};

TEST_F(PosingRender, HeadModelTravelsAndTextsKeepTheirWindows) {
    const std::filesystem::path cubePath = folder_.path / "cube.clw";
    ASSERT_TRUE(boxWriter(0, 0, 1, 1, 1, 1, 255, 0, 0).writeFile(cubePath));
    const std::filesystem::path picturePath = folder_.path / "green.png";
    ASSERT_TRUE(writeGreenPicture(picturePath));

    // Route 0 from (9.8 E, 45 N) to (10.2 E, 45 N); the head model starts at waypoint 0.
    for (int c = 0; c < kKeyChannelCount; ++c) {
        KeyChannel& ch = trackSlots[0].channels[c];
        ch.count = 2;
        ch.keys[0] = {0, 0, kKeyFlat, {}};
        ch.keys[1] = {double(kTrackLength), 0, kKeyFlat, {}};
    }
    pointPositions[0][0] = 0;
    pointPositions[0][1] = kTrackLength;
    trackSlots[0].channels[kChLongitude].keys[0].value = 9.8;
    trackSlots[0].channels[kChLongitude].keys[1].value = 10.2;
    trackSlots[0].channels[kChLatitude].keys[0].value = trackSlots[0].channels[kChLatitude].keys[1].value = 45;
    trackSlots[0].channels[kChHeadSize].keys[0].value = trackSlots[0].channels[kChHeadSize].keys[1].value =
        std::sqrt(250.0);  // scale 250 x 100^2 / 1000 = 2500
    for (int i = 0; i < 2; ++i) {
        WaypointRecord* r = newWaypointRecord();
        ASSERT_NE(r, nullptr);
        r->serial = 70 + i;
        waypointRecords[i] = r;
    }
    routeObjects[0] = reinterpret_cast<KST::Itinerary*>(this);
    projectHeader.routeInUse[0] = 1;
    projectHeader.viewSwitches2412[1] = projectHeader.viewSwitches2412[2] = projectHeader.viewSwitches2412[3] = 1;
    WaypointRecord& start = *waypointRecords[0];
    start.headObjectKind = 1;
    start.headOption904 = 1;
    KST::Object* head = add(KST::createObject3DWithOptions(earth(), utf8ToUtf16(cubePath.string()).c_str(), false, true));
    ASSERT_NE(head, nullptr);
    headObjectNodes[0] = head;
    // A stopover picture 20 km south of waypoint 1.
    WaypointRecord& end = *waypointRecords[1];
    end.stopoverObjectKind = 2;
    end.stopoverObjectSize = 14;  // scale 14^2 x 100^2 / 1000 = 1960
    end.stopoverValue352 = 1;
    end.stopoverPlacement[0] = 180;
    end.stopoverPlacement[1] = 200;
    KST::Object* photo = add(KST::createImage(earth(), utf8ToUtf16(picturePath.string()).c_str()));
    ASSERT_NE(photo, nullptr);
    stopoverObjectNodes[1] = photo;
    // A blue free text linked to waypoint 1 with a smooth fade-in: hidden until shortly before it.
    FontStyle& style = projectHeader.fontStyles[0];
    style.fontSize = 2;  // scale 2 x 100 x 1000 / 2000 = 100
    style.textColour = 0x0000FF;
    style.outlineOn = 0;
    FreeTextRecord& t = freeTextRecords[0];
    std::memset(&t, 0, sizeof t);
    const int32_t serial = 71;
    const int16_t fadeInCode = 1;
    const double lon = 10.0, lat = 44.8;
    std::memcpy(reinterpret_cast<uint8_t*>(&t) + 4, &serial, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&t) + 16, &lon, 8);
    std::memcpy(reinterpret_cast<uint8_t*>(&t) + 24, &lat, 8);
    std::memcpy(reinterpret_cast<uint8_t*>(&t) + 482, &fadeInCode, 2);
    const int16_t centreBottom = 1;
    std::memcpy(reinterpret_cast<uint8_t*>(&t) + 10, &centreBottom, 2);
    t.fadeIn = 10;
    KST::Object* textObject = add(KST::createText(earth()));
    ASSERT_NE(textObject, nullptr);
    auto* text = dynamic_cast<KST::Text*>(textObject);
    text->setText(u"\u2588\u2588");
    text->setCharacterSize(100);
    FreeTextSceneNodes[0] = textObject;
    projectHeader.freeTextCount = 1;

    // Three times of the sequence: the head's pixels stand where its route position is, and move.
    osg::Vec2d seenBefore;
    for (double T : {4000.0, 10000.0, 16000.0}) {
        SCOPED_TRACE(T);
        poseAt(T);
        EXPECT_EQ(headObjectPose.activeWaypoint, 0);
        const osg::Vec2d expected = screen(world(headObjectPose.longitude, headObjectPose.latitude, kHeadTop));
        osg::Vec2d seen;
        int count = 0;
        ASSERT_TRUE(blobCentre(int(expected.x()), int(expected.y()), 8, isRed, seen, count));
        EXPECT_LT((seen - expected).length(), 2.0) << "seen " << seen.x() << "," << seen.y();
        if (T > 4000.0) {
            EXPECT_GT((seen - seenBefore).length(), 10.0) << "the head moved on";
        }
        seenBefore = seen;
        const osg::Vec2d photoPx = screen(world(photo->getLongitude(), photo->getLatitude(), 0));
        EXPECT_TRUE(blobCentre(int(photoPx.x()), int(photoPx.y()), 3, isGreen, seen, count)) << "the stopover picture";
    }
    // The text is outside its window: the frame equals one without it.
    EXPECT_FALSE(textObject->isVisible());
    const std::vector<uint8_t> withHiddenText = picture();
    objects_->removeChild(textObject->node.get());
    frames(3);
    const std::vector<uint8_t> withoutText = picture();
    int differing = 0;
    for (size_t i = 0; i < withoutText.size(); i += 4)
        differing += !std::equal(&withoutText[i], &withoutText[i] + 4, &withHiddenText[i]);
    EXPECT_EQ(differing, 0) << "pixels that differ";
    objects_->addChild(textObject->node.get());
    // At its waypoint the text is shown in its colour.
    poseAt(kTrackLength);
    EXPECT_TRUE(textObject->isVisible());
    const osg::Vec2d textPx = screen(world(lon, lat, 0));
    osg::Vec2d seen;
    int count = 0;
    EXPECT_TRUE(blobCentre(int(textPx.x()), int(textPx.y()), 4, isBlue, seen, count));
    if (std::getenv("KST_SAVE_SHOTS")) osgDB::writeImageFile(*shot_, "posing_render.png");
}

}  // namespace
