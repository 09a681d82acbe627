// Mouse editing on the real globe in a real window: a three-waypoint route's
// control point pressed, dragged and released with XTest (one undo step, the
// stored position under the release pixel), the view scrolled at the edge
// unless Shift is held, a free object picked and Ctrl-dragged down to size 1,
// and turned a full turn by a right drag across the view, and a click 5 px
// beside the drawn line inserting a waypoint there (40 px beside it nothing).
// The test's event pump plays the shell's part: presses pick (or insert on
// the line), moves drag, releases end.
#include <X11/keysym.h>

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Shape>
#include <osg/ShapeDrawable>

#include "editor/layout.h"
#include "maps/routeline/routeline.h"
#include "editor/route_objects.h"
#include "editor/scene_edit.h"
#include "app/wiring/scene_edit_globe.h"
#include "project/globe_objects.h"
#include "project/altitude.h"
#include "project/globe_view.h"
#include "globe/view_adapter.h"
#include "project/project.h"
#include "globe/routes/routes_program.h"
#include "tests/globe/globe_view_fixture.h"
#include "undo/undo.h"
#include "x11_test_input.h"

#include <cstring>

namespace kst_test {
namespace {

using namespace KST;

uint32_t heldModifiers = 0;

// A pickable ball standing for a free object.
struct Ball : Object {
    Ball(Earth* earth, double lat, double lon, double radiusM) : Object(earth) {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), float(radiusM))));
        osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
        t->addChild(geode.get());
        osg::Vec3d p;
        earth->geoToWorld(lat, lon, 0.0, p.x(), p.y(), p.z());
        t->setMatrix(osg::Matrixd::translate(p));
        node = t;
        setLatitude(lat);
        setLongitude(lon);
        buildNode();
        setPickable(true);
    }
    void update() override {}
    void setLongitude(double v) override { lastLongitude = v, Object::setLongitude(v); }
    void setScale(double v) override { lastScale = v; }
    void setRotationZ(double v) override { lastRotationZ = v; }
    double lastLongitude = 0, lastScale = 0, lastRotationZ = 0;
};

class SceneEditGlTest : public GlobeViewTest {
protected:
    void SetUp() override {
        GlobeViewTest::SetUp();
        // Away from the screen's corner, so that drags can leave the view on every side.
        if (display_.d) {
            XMoveWindow(display_.d, Window(nativeWindowId(window_.preview.parent)), 400, 300);
            XSync(display_.d, False);
        }
        ProjectServices ps{};
        installRoutes(ps);
        setProjectServices(ps);
        SceneEditServices s{};
        fillSceneEditGlobe(s);
        GlobeObjectServices objects{};
        fillGlobeObjects(objects);
        setGlobeObjectServices(objects);
        setGlobeViewServices(globeViewOfEarth());
        s.inputModifiers = [] { return heldModifiers; };
        setSceneEditServices(s);
        freeAllTrackRecords();
        projectHeader.frameRate = 25.0;
        resetProjectDefaults();
        screenLayout.previewViewport = LayoutRect{0, 0, kWidth, kHeight};
        editorDragState = EditorDragState{};
        undoDepth = 0;
        setCameraViewpoint(20.0, 10.0, sceneToEditorRange(5e6), 0.0, 0.0, 0.0, true);
        projectHeader.currentSlot = 0;
        createRouteObject(5.0, 20.0, 0);
        const double points[2][2] = {{10.0, 21.0}, {15.0, 19.0}};
        for (const auto& p : points) {
            appendWaypoint(p[0], p[1], 0, 0, 0);
            routeObjects[0]->appendControlPoint(p[1], p[0], kIconEnd);
        }
        recalculateAllTracks();
        // Markers large enough to hit at this range, as the editor scales them by the camera's range.
        routeObjects[0]->setScale(10000.0);
        adapter().resize(kWidth, kHeight);
        renderSettled();
    }
    void TearDown() override {
        deleteAllRouteObjects();
        for (Object*& o : FreeObjectSceneNodes) o = nullptr;
        setSceneEditServices(SceneEditServices{});
        setGlobeObjectServices(GlobeObjectServices{});
        setGlobeViewServices(GlobeViewServices{});
        setProjectServices(ProjectServices{});
        GlobeViewTest::TearDown();
    }
    EarthViewAdapter& adapter() { return *earth_->getViewAdapter(); }

    // The shell's part: presses pick, moves drag, releases end the drag.
    void pump() {
        NativeEvent ev{};
        while (nextNativeEvent(window_.preview.parent, &ev, false) && ev.kind != NativeEventKind::NoEvent) {
            heldModifiers = ev.modifierState & (kNativeShift | kNativeCtrl);
            const int vx = ev.x, vy = kHeight - 1 - ev.y;
            const bool right = ev.button == int(NativeButton::Right);
            if (ev.kind == NativeEventKind::ButtonDown) press(vx, vy, right);
            if (ev.kind == NativeEventKind::MouseMove && (leftHeld_ || rightHeld_)) {
                const int dx = ev.x - lastX_, dy = ev.y - lastY_;
                if (rightHeld_) rotateSelectedByMouse(dx, dy);
                if (leftHeld_ && (editorDragState.grabbedObject || editorDragState.pickedControlPoint >= 0))
                    dragSelectedElement(vx, vy, dx, dy);
            }
            if (ev.kind == NativeEventKind::ButtonUp) {
                releaseEditorDrag();
                editorDragState.pickedControlPoint = -1;
                leftHeld_ = rightHeld_ = false;
            }
            if (ev.kind == NativeEventKind::MouseMove || ev.kind == NativeEventKind::ButtonDown ||
                ev.kind == NativeEventKind::ButtonUp)
                lastX_ = ev.x, lastY_ = ev.y;
        }
        earth_->renderFrame(nullptr, 0, 0, 0, 0, false);
    }
    void press(int vx, int vy, bool right) {
        (right ? rightHeld_ : leftHeld_) = true;
        if (Object* o = adapter().pickObject(vx, vy); o && pickSceneElement(o, 1) == kPickFreeObject) {
            editorDragState.grabbedObject = o;
            editorDragState.grabbedKind = kPickFreeObject;
            return;
        }
        int hit = -1;
        if (!right && adapter().pickRoutePoint(vx, vy, hit) == currentRouteObject() && hit >= 0) {
            projectHeader.currentPoint[0] = hit;
            editorDragState.pickedControlPoint = hit;
            editorDragState.waypointDragUndoPending = 1;
            routeObjects[0]->selectControlPoint(hit);
            return;
        }
        if (!right && insertOnLine_) insertBesideLine(vx, vy);
    }
    // The shell's part of a press on the line: the nearest path sample within
    // 8 px becomes a waypoint between the two around it, with its undo step.
    void insertBesideLine(int vx, int vy) {
        const int sample = nearestRoutePoint(vx, vy, 8.0);
        if (sample < 0) return;
        const KeyChannel& keys = trackSlots[0].channels[kChLongitude];
        int k = -1;
        for (int i = 0; i < keys.count && k < 0; ++i)
            if (keys.keys[i].time > double(sample)) k = i;
        const auto& at = routeSampledPaths[0].headPath[size_t(sample)];
        if (k < 0 || insertWaypoint(k, at.longitude, at.latitude, 0) != 1) return;
        routeObjects[0]->insertControlPoint(uint32_t(k), at.latitude, at.longitude, kIconEnd);
        recalculateAllTracks();
        recordUndo(19);
    }
    // The whole line of route 0 drawn into its object (the route's time at its end).
    void drawWholeLine() {
        rebuildRouteLineStyle(0);
        trackTime[0] = kTrackLength;
        sampleRoutePath();
        buildRouteLinePoints();
        buildRouteCurve(routeObjects[0], 0, kTrackLength, 0);
        renderSettled();
    }
    // XTest click at view pixel (x, y).
    void clickAt(int x, int y) {
        const Window child = Window(nativeWindowId(window_.preview.window));
        display_.moveTo(child, x, kHeight - 1 - y);
        for (int i = 0; i < 2; ++i) pump();
        display_.button(1, true);
        for (int i = 0; i < 2; ++i) pump();
        display_.button(1, false);
        for (int i = 0; i < 2; ++i) pump();
    }
    // A drag with XTest from view pixel (x, y) by (dx, 0) in steps of `step` pixels.
    void dragBy(int x, int y, int dx, unsigned button, int step = 5) {
        const Window child = Window(nativeWindowId(window_.preview.window));
        display_.moveTo(child, x, kHeight - 1 - y);
        for (int i = 0; i < 2; ++i) pump();
        display_.button(button, true);
        for (int i = 0; i < 2; ++i) pump();
        const int steps = std::abs(dx) / step;
        for (int i = 1; i <= steps; ++i) {
            display_.moveTo(child, x + (dx > 0 ? step : -step) * i, kHeight - 1 - y);
            pump();
        }
        display_.button(button, false);
        for (int i = 0; i < 2; ++i) pump();
    }
    void markerPixel(int point, int* x, int* y) {
        const KeyChannel* ch = trackSlots[0].channels;
        adapter().geoToScreen(ch[kChLatitude].keys[point].value, ch[kChLongitude].keys[point].value, 0.0, *x, *y);
    }

    TestDisplay display_;
    bool insertOnLine_ = false;
    bool leftHeld_ = false, rightHeld_ = false;
    int lastX_ = 0, lastY_ = 0;
};

TEST_F(SceneEditGlTest, AControlPointDraggedWithTheMouseMovesWithOneUndoStep) {
    ASSERT_NE(display_.d, nullptr);
    int x = 0, y = 0;
    markerPixel(1, &x, &y);
    int hit = -1;
    ASSERT_EQ(adapter().pickRoutePoint(x, y, hit), routeObjects[0]) << "the marker under its pixel";
    ASSERT_EQ(hit, 1);
    // A press and release without movement records nothing.
    dragBy(x, y, 0, 1);
    EXPECT_EQ(undoDepth, 0);
    const double before = trackSlots[0].channels[kChLongitude].keys[1].value;
    EXPECT_EQ(before, 10.0);
    dragBy(x, y, 40, 1);
    double lat = 0, lon = 0;
    adapter().screenToGeo(x + 40, y, lat, lon);
    EXPECT_NEAR(trackSlots[0].channels[kChLongitude].keys[1].value, lon, 1e-9);
    EXPECT_NEAR(trackSlots[0].channels[kChLatitude].keys[1].value, lat, 1e-9);
    EXPECT_GT(lon, before + 1.0);
    double cpLat = 0, cpLon = 0;
    ASSERT_TRUE(routeObjects[0]->getControlPoint(1, &cpLat, &cpLon));
    EXPECT_NEAR(cpLon, lon, 1e-9);
    ASSERT_EQ(undoDepth, 1);
    EXPECT_EQ(undoRecords[0].code, 15);
}

TEST_F(SceneEditGlTest, DraggingOverTheEdgeScrollsUnlessShiftIsHeld) {
    ASSERT_NE(display_.d, nullptr);
    struct Case {
        bool shift;
        int point;
        bool scrolls;
    } const cases[] = {{true, 2, false}, {false, 1, true}};
    for (const Case& c : cases) {
        int x = 0, y = 0;
        markerPixel(c.point, &x, &y);
        double v0[6];
        earth_->getViewpoint(v0[0], v0[1], v0[2], v0[3], v0[4], v0[5]);
        if (c.shift) display_.key(XK_Shift_L, true);
        dragBy(x, y, kWidth - x + 20, 1, 10);   // out over the right edge
        if (c.shift) display_.key(XK_Shift_L, false);
        double v1[6];
        earth_->getViewpoint(v1[0], v1[1], v1[2], v1[3], v1[4], v1[5]);
        EXPECT_EQ(std::abs(v1[1] - v0[1]) > 0.01, c.scrolls) << "shift " << c.shift;
    }
}

TEST_F(SceneEditGlTest, AFreeObjectIsPickedResizedAndTurned) {
    ASSERT_NE(display_.d, nullptr);
    auto* ball = new Ball(earth_, 17.0, 10.0, 250000.0);
    earth_->addObject(ball);
    FreeObjectSceneNodes[0] = ball;
    projectHeader.freeObjectCount = 1;
    projectHeader.sidePanelTab = 1;
    int16_t size = 100;
    std::memcpy(reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 544, &size, 2);
    renderSettled();
    int x = 0, y = 0;
    adapter().geoToScreen(17.0, 10.0, 0.0, x, y);
    ASSERT_EQ(adapter().pickObject(x, y), ball);
    EXPECT_EQ(pickSceneElement(ball, 0), kPickFreeObject);
    // Shift keeps the view where it is while the pointer leaves it.
    display_.key(XK_Shift_L, true);
    display_.key(XK_Control_L, true);
    dragBy(x, y, -300, 1, 20);
    display_.key(XK_Control_L, false);
    display_.key(XK_Shift_L, false);
    std::memcpy(&size, reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 544, 2);
    EXPECT_EQ(size, 1) << "never below 1";
    EXPECT_EQ(ball->lastScale, 1.0);
    // A right drag across the whole view turns it once about Z.
    ASSERT_EQ(adapter().pickObject(x, y), ball);
    dragBy(x, y, kWidth, 3, 20);
    double z = 0;
    std::memcpy(&z, reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 840, 8);
    EXPECT_NEAR(z, 360.0, 1e-9);
    EXPECT_NEAR(ball->lastRotationZ, 360.0, 1e-9);
    FreeObjectSceneNodes[0] = nullptr;
    earth_->removeObject(ball);
    delete ball;
}

TEST_F(SceneEditGlTest, AClickFivePixelsBesideTheLineInsertsAWaypoint) {
    ASSERT_NE(display_.d, nullptr);
    insertOnLine_ = true;
    drawWholeLine();
    ASSERT_GE(int(routeObjects[0]->getCurvePointCount()), 2) << "the line is drawn";
    // The middle of the first leg on the screen.
    const KeyChannel& lon = trackSlots[0].channels[kChLongitude];
    const int middle = int((lon.keys[0].time + lon.keys[1].time) / 2);
    const auto& at = routeSampledPaths[0].headPath[size_t(middle)];
    int x = 0, y = 0;
    adapter().geoToScreen(at.latitude, at.longitude, 0.0, x, y);
    ASSERT_TRUE(x > 0 && x < kWidth && y > 0 && y + 40 < kHeight) << "the line's middle in the view";
    // 40 px beside it is not on the line: nothing is inserted.
    clickAt(x, y + 40);
    EXPECT_EQ(trackCount(0), 3);
    EXPECT_EQ(undoDepth, 0);
    clickAt(x, y + 5);
    ASSERT_EQ(trackCount(0), 4) << "no waypoint inserted on the line";
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(undoRecords[0].code, 19);
    EXPECT_NEAR(lon.keys[1].value, at.longitude, 0.5);
    EXPECT_NEAR(trackSlots[0].channels[kChLatitude].keys[1].value, at.latitude, 0.5);
    EXPECT_EQ(lon.keys[2].value, 10.0) << "the old second waypoint follows it";
    EXPECT_EQ(int(routeObjects[0]->getControlPointCount()), 4);
}

}  // namespace
}  // namespace kst_test
