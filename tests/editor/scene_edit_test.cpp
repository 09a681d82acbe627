// Picking and mouse editing against the recording globe: longitude
// continuity of a dragged waypoint, one undo step per drag, edge scrolling,
// Ctrl-resizing within 1..1000, static and flat-map positions, turning by
// the preview's width, picks of every table, the nearest route point.
#include "editor/scene_edit.h"

#include "editor/layout.h"
#include "gui/gui_event.h"
#include "editor/route_objects.h"
#include "project/project.h"
#include "scene_edit_fakes.h"
#include "tests/project/fakes.h"
#include "undo/undo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace scene_edit_test;

namespace {

// Drives the picking, dragging, turning and nearest-point functions directly against fake services
// and a fake globe, with no window or mouse. Tests build a route or grab a fake object, set the
// shared globals (projectHeader, editorDragState, the fake globe's modifiers) and call one editing
// function with view pixels. They then read the result back from the track keys or raw record
// bytes, the fake scene object and the globe's log of calls and knobs. Those globals outlive a
// test, so the fixture resets them, and table-driven tests reset or clear again what a case
// depends on.
constexpr int kWidth = 400, kHeight = 300;

class SceneEditTest : public ::testing::Test {
protected:
    // The project is reset before the fake globe is installed, and tests that reset per case keep
    // that order. The viewport starts at (10, 20), not at the origin, while the pixels passed to
    // the editing functions count from the view's own corner. Drag state and undo depth are
    // globals, so both are cleared here.
    void SetUp() override {
        installFakeServices();
        resetProjectForTest(25.0);
        installFakeGlobe();
        screenLayout.previewViewport = LayoutRect{10, 20, kWidth, kHeight};
        editorDragState = EditorDragState{};
        undoDepth = 0;
    }
    // Route objects go first, while the fake services are still installed. The services are then
    // replaced by empty sets so that nothing leaks into the next test.
    void TearDown() override {
        deleteAllRouteObjects();
        setSceneEditServices(SceneEditServices{});
        setGlobeViewServices(GlobeViewServices{});
    }
    // The fake view shows (latitude, longitude) at pixel (x, y) = (100, 100).
    static void pointAt(double lat, double lon) {
        // The fake globe maps one pixel to 0.1 degrees, so pixel 100 lies 10 degrees from the
        // origin. For a longitude of 20 the origin becomes 10, and 10 + 100 * 0.1 gives 20 again.
        globe().latOrigin = lat - 10.0;
        globe().lonOrigin = lon - 10.0;
    }
};

TEST_F(SceneEditTest, ADraggedWaypointKeepsItsLongitudeContinuous) {
    // The stored longitude is the target shifted by whole turns until it lies next to the previous
    // one. From 179 to -179 this gives -179 + 360 = 181. From 541 it gives -179 + 720 = 541, so
    // more than one turn can be added, and from -179 to 179 it gives 179 - 360 = -181.
    struct Case {
        int point;
        double previous, target, stored;
    } const cases[] = {
        {1, 179.0, -179.0, 181.0},
        {1, 541.0, -179.0, 541.0},
        {1, -179.0, 179.0, -181.0},
        {1, 10.0, 20.0, 20.0},
        {0, 179.0, -179.0, -179.0},   // the first waypoint is never adjusted
    };
    for (const Case& c : cases) {
        resetProjectForTest(25.0);
        installFakeGlobe();
        // Both waypoints start at the previous longitude, so the neighbour and the dragged point's
        // old value agree on which turn to stay on.
        startRoute(0, {{c.previous, 5.0}, {c.previous, 6.0}});
        trackSlots[0].channels[kChLongitude].keys[0].value = c.previous;
        projectHeader.currentPoint[0] = c.point;
        pointAt(7.0, c.target);
        dragSelectedElement(100, 100, 3, 0);
        EXPECT_DOUBLE_EQ(trackSlots[0].channels[kChLongitude].keys[c.point].value, c.stored) << c.previous;
        EXPECT_DOUBLE_EQ(trackSlots[0].channels[kChLatitude].keys[c.point].value, 7.0);
        EXPECT_DOUBLE_EQ(fakeOf(0)->points[size_t(c.point)].lon, c.stored) << "the icon is a copy of the stored key";
        deleteAllRouteObjects();
    }
}

TEST_F(SceneEditTest, OneDragRecordsOneUndoStepAndAPressAloneNone) {
    startRoute(0, {{1, 1}, {2, 2}, {3, 3}});
    projectHeader.currentPoint[0] = 1;
    // A press sets this flag. The first move uses it up by recording the undo step, which is why
    // three moves leave a depth of 1.
    editorDragState.waypointDragUndoPending = 1;
    editorDragState.pickedControlPoint = 1;
    for (int step = 0; step < 3; ++step) dragSelectedElement(100 + step, 100, 1, 0);
    ASSERT_EQ(undoDepth, 1);
    EXPECT_EQ(undoRecords[0].code, 15);
    EXPECT_EQ(undoRecords[0].pointIndex, 1);
    // Releasing clears the flag, so the drag that follows runs without a pending undo step.
    releaseEditorDrag();
    EXPECT_EQ(editorDragState.waypointDragUndoPending, 0);
    dragSelectedElement(120, 100, 1, 0);
    EXPECT_EQ(undoDepth, 1) << "a later drag without a press records nothing";
}

TEST_F(SceneEditTest, EdgeScrollingFollowsShiftAndTheCameraTab) {
    // Shift suppresses the scrolling but still lets the waypoint move. On the camera tab neither
    // happens, and the current camera key is shown instead.
    struct Case {
        const char* name;
        int tab;
        uint32_t modifiers;
        int x, y;
        bool scrolls, moves;
    } const cases[] = {
        {"outside on the left", 0, 0, -40, 100, true, true},
        {"outside below", 0, 0, 100, -5, true, true},
        {"with Shift", 0, kModShift, -40, 100, false, true},
        {"inside", 0, 0, 50, 50, false, true},
        {"camera tab", 3, 0, -40, 100, false, false},
    };
    for (const Case& c : cases) {
        resetProjectForTest(25.0);
        installFakeGlobe();
        startRoute(0, {{1, 1}, {2, 2}});
        projectHeader.currentPoint[0] = 1;
        projectHeader.sidePanelTab = int16_t(c.tab);
        globe().modifiers = c.modifiers;
        dragSelectedElement(c.x, c.y, 1, 0);
        EXPECT_EQ(globe().count("setViewpoint"), c.scrolls ? 1 : 0) << c.name;
        if (c.scrolls) {
            // Moved by the distance between the border pixel and the pointer.
            const int cx = c.x < 0 ? 0 : c.x, cy = c.y < 0 ? 0 : c.y;
            EXPECT_NEAR(globe().viewpoint[1], 20.0 + (c.x - cx) * 0.1, 1e-9) << c.name;
            EXPECT_NEAR(globe().viewpoint[0], 10.0 + (c.y - cy) * 0.1, 1e-9) << c.name;
            EXPECT_EQ(globe().viewpoint[2], 1e6);
        }
        const double lon = trackSlots[0].channels[kChLongitude].keys[1].value;
        EXPECT_EQ(lon != 2.0, c.moves) << c.name;
        EXPECT_EQ(globe().count("showCurrentCameraKey"), c.tab == 3 ? 1 : 0);
        deleteAllRouteObjects();
    }
}

// A free object (kind 4) or text (kind 8) grabbed in its tab.
KST::Object* grab(int kind, int index) {
    // An element counts as grabbed when its scene table entry, the current index, the side panel
    // tab and the drag state all agree, so all four are set together. Changing one afterwards, as
    // the turning test does with the tab, makes the edit do nothing.
    KST::Object* o = newFakeObject();
    if (kind == kPickFreeObject) {
        FreeObjectSceneNodes[index] = o;
        projectHeader.currentFreeObject = int16_t(index);
        projectHeader.sidePanelTab = 1;
    } else {
        FreeTextSceneNodes[index] = o;
        projectHeader.currentFreeText = int16_t(index);
        projectHeader.sidePanelTab = 2;
    }
    editorDragState.grabbedObject = o;
    editorDragState.grabbedKind = kind;
    return o;
}
template <typename T, typename R>
T at(const R& record, int offset) {
    // Records are read and written through byte offsets. Copying with memcpy avoids alignment and
    // aliasing trouble, and the caller must name the exact field type because its size decides how
    // many bytes are copied.
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof v);
    return v;
}
template <typename T, typename R>
void put(R& record, int offset, T v) {
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &v, sizeof v);
}

TEST_F(SceneEditTest, CtrlDragResizesAFreeObjectWithinOneToAThousand) {
    // The new size is the old one plus dx, limited to 1..1000: 100 - 30 = 70, and 100 - 300 = -200
    // becomes 1. The sum 32000 + 1000 does not fit in 16 bits, so it has to be limited before it
    // is narrowed. Wrapped, it would be negative and end at 1 instead of 1000.
    struct Case {
        int16_t size;
        int dx;
        int16_t result;
    } const cases[] = {{100, -30, 70}, {100, -300, 1}, {5, -5, 1}, {990, 400, 1000}, {32000, 1000, 1000},
                       {-20, 3, 1}};
    for (const Case& c : cases) {
        KST::Object* o = grab(kPickFreeObject, 12);
        put<int16_t>(freeObjectRecords[12], 544, c.size);
        globe().modifiers = kModCtrl;
        // The fake globe is not reinstalled between these cases, so its knob log must be emptied
        // for the size check below to count one case.
        globe().knobs.clear();
        dragSelectedElement(100, 100, c.dx, 0);
        EXPECT_EQ(at<int16_t>(freeObjectRecords[12], 544), c.result) << c.size << " " << c.dx;
        EXPECT_EQ(fakeObj(o)->values[int(ObjectValue::Scale)], c.result);
        ASSERT_EQ(globe().knobs.size(), 1u);
        EXPECT_EQ(std::get<0>(globe().knobs[0]), 904);
        EXPECT_EQ(std::get<1>(globe().knobs[0]), c.result);
        EXPECT_EQ(std::get<2>(globe().knobs[0]), 3050);
        EXPECT_EQ(at<double>(freeObjectRecords[12], 800), 0.0) << "nothing moves";
    }
    // The call log runs over all cases, hence the lower bound. Resizing also stores the object's
    // settings, under caller number 0.
    EXPECT_GE(globe().count("remember(0)"), 1);
}

TEST_F(SceneEditTest, DraggedFreeElementsTakeTheirPlacementsPositions) {
    // Static elements store percentages of the view, with the latitude counted from the top: x =
    // 200 of 400 gives 50, and y = 0, the bottom row, gives 100. Their knob holds hundredths of a
    // percent, so 50 becomes 5000. On the flat map the label is the share of the extent, 3.0 / 6.0
    // = 50.00%, and an extent of 0 reads 0.00%. The knob is the same with either extent.
    struct Case {
        const char* name;
        int kind;
        int16_t placement, flatMap;
        double extentX;
        int x, y;
        double lon, lat;
        std::u16string lonLabel;
        int lonKnob;
    } const cases[] = {
        {"static object at the bottom-left pixel", 4, 1, 0, 0, 0, 0, 0.0, 100.0, u"0.00%", 0},
        {"static text in the middle", 8, 1, 0, 0, 200, 150, 50.0, 50.0, u"50.00%", 5000},
        {"flat map without extent", 4, 0, 1, 0.0, 100, 100, 3.0, 4.0, u"0.00%", 10800},
        {"flat map with extent", 4, 0, 1, 6.0, 100, 100, 3.0, 4.0, u"50.00%", 10800},
        {"globe", 8, 0, 0, 0, 100, 100, 3.0, 4.0, u"", 180},
    };
    for (const Case& c : cases) {
        resetProjectForTest(25.0);
        installFakeGlobe();
        globe().knobs.clear();
        pointAt(4.0, 3.0);
        projectHeader.flatMapMode = c.flatMap;
        projectHeader.flatMapExtent[2] = c.extentX;
        KST::Object* o = grab(c.kind, 3);
        // Free objects and free texts keep placement, longitude and latitude at different offsets,
        // so the raw record pointer and these three offsets have to be chosen by the same kind.
        const int placementOffset = c.kind == 4 ? 546 : 12, lonOffset = c.kind == 4 ? 800 : 16,
                  latOffset = c.kind == 4 ? 808 : 24;
        uint8_t* record = c.kind == 4 ? reinterpret_cast<uint8_t*>(&freeObjectRecords[3])
                                      : reinterpret_cast<uint8_t*>(&freeTextRecords[3]);
        std::memcpy(record + placementOffset, &c.placement, 2);
        dragSelectedElement(c.x, c.y, 0, 0);
        double lon, lat;
        std::memcpy(&lon, record + lonOffset, 8);
        std::memcpy(&lat, record + latOffset, 8);
        EXPECT_DOUBLE_EQ(lon, c.lon) << c.name;
        EXPECT_DOUBLE_EQ(lat, c.lat) << c.name;
        ASSERT_EQ(globe().knobs.size(), 2u) << c.name;
        EXPECT_EQ(std::get<0>(globe().knobs[0]), c.kind == 4 ? 907 : 961);
        EXPECT_EQ(std::get<1>(globe().knobs[0]), c.lonKnob) << c.name;
        if (!c.lonLabel.empty()) {
            EXPECT_EQ(std::get<3>(globe().knobs[0]), c.lonLabel) << c.name;
        }
        // The scene object gets pixels when static, degrees otherwise.
        EXPECT_EQ(fakeObj(o)->values[int(ObjectValue::Longitude)], c.placement ? c.x : c.lon) << c.name;
    }
}

TEST_F(SceneEditTest, TurningByTheWholePreviewWidthAddsAFullTurn) {
    // Without modifiers the drag turns about Z and with Shift about X. For free objects Ctrl
    // selects Y and wins when Shift is held too.
    struct Case {
        int kind;
        uint32_t modifiers;
        int axis;   // 0 X, 1 Y, 2 Z
    } const cases[] = {{4, 0, 2}, {4, kModCtrl, 1}, {4, kModCtrl | kModShift, 1}, {4, kModShift, 0},
                       {8, 0, 2}, {8, kModShift, 0}};
    for (const Case& c : cases) {
        resetProjectForTest(25.0);
        installFakeGlobe();
        KST::Object* o = grab(c.kind, 2);
        projectHeader.sidePanelPages[c.kind == 4 ? 6 : 7] = 1;   // the View page
        uint8_t* record = c.kind == 4 ? reinterpret_cast<uint8_t*>(&freeObjectRecords[2])
                                      : reinterpret_cast<uint8_t*>(&freeTextRecords[2]);
        // The three angles are consecutive doubles starting at X, so Z of a free object lies at
        // 824 + 16 = 840. The ObjectValue rotation entries are indexed the same way below.
        const int first = c.kind == 4 ? 824 : 40;
        const double start = 10.7;
        std::memcpy(record + first + 8 * c.axis, &start, 8);
        globe().modifiers = c.modifiers;
        // The whole width of 400 pixels is worth 360 degrees, so 10.7 becomes 370.7. The angle is
        // not wrapped back into one turn.
        rotateSelectedByMouse(kWidth, 0);
        double angle;
        std::memcpy(&angle, record + first + 8 * c.axis, 8);
        EXPECT_DOUBLE_EQ(angle, 370.7);
        EXPECT_DOUBLE_EQ(fakeObj(o)->values[int(ObjectValue::RotationX) + c.axis], 370.7);
        ASSERT_EQ(globe().knobs.size(), 3u);
        EXPECT_EQ(std::get<1>(globe().knobs[size_t(c.axis)]), 370) << "the truncated sum, beyond the knob's range";
        EXPECT_EQ(std::get<3>(globe().knobs[size_t(c.axis)]), u"370°");
    }
    // The wrong tab for the kind turns nothing.
    KST::Object* o = grab(kPickFreeObject, 2);
    projectHeader.sidePanelTab = 2;
    rotateSelectedByMouse(kWidth, 0);
    EXPECT_EQ(fakeObj(o)->values[int(ObjectValue::RotationZ)], 0.0);
}

TEST_F(SceneEditTest, PicksFindTheirTablesAndNullPicksNothing) {
    startRoute(4, {{1, 1}, {2, 2}, {3, 3}});
    startRoute(1, {{1, 1}, {2, 2}});
    projectHeader.currentSlot = 4;
    KST::Object* stopover = newFakeObject();
    KST::Object* text = newFakeObject();
    KST::Object* otherRoute = newFakeObject();
    KST::Object* freeObject = newFakeObject();
    KST::Object* freeText = newFakeObject();
    // The node tables are flat, with kMaxTrackPoints entries per slot. Slot 4 is current, so the
    // text node of slot 1 below must not be found and gives code 0.
    stopoverObjectNodes[4 * kMaxTrackPoints + 2] = stopover;
    textNodes[4 * kMaxTrackPoints + 1] = text;
    textNodes[1 * kMaxTrackPoints + 1] = otherRoute;
    FreeObjectSceneNodes[4321] = freeObject;
    FreeTextSceneNodes[2499] = freeText;
    struct Case {
        KST::Object* object;
        int code;
    } const cases[] = {{nullptr, 0}, {stopover, 1}, {text, 2}, {otherRoute, 0}, {freeObject, 4}, {freeText, 8}};
    for (const Case& c : cases) {
        auto before = std::make_unique<ProjectHeader>(projectHeader);
        EXPECT_EQ(pickSceneElement(c.object, 0), c.code);
        EXPECT_EQ(std::memcmp(before.get(), &projectHeader, sizeof projectHeader), 0) << "query mode";
        EXPECT_EQ(pickSceneElement(c.object, 1), c.code);
    }
    // The stopover pick first selects point 2 and the later text pick selects point 1. The pick on
    // the other route leaves the selection alone.
    EXPECT_EQ(projectHeader.currentPoint[4], 1);
    EXPECT_EQ(projectHeader.currentFreeObject, 4321);
    EXPECT_EQ(projectHeader.currentFreeText, 2499);
}

TEST_F(SceneEditTest, TheNearestRoutePointIsTheFirstSampleWithinTheDistance) {
    startRoute(0, {{0, 0}, {5, 0}});
    // The head reaches the end point (pixel 50, 0) at frame 500 and stays there.
    auto samplesTo = [](double endLat) {
        globe().samples.clear();
        // From frame 500 on, all samples lie on the end point and are equally near. The expected
        // 500 shows that a tie goes to the earliest sample.
        for (int i = 0; i <= 20000; ++i) {
            const double t = i < 500 ? i / 500.0 : 1.0;
            globe().samples.push_back({endLat * t, 5.0 * t});
        }
    };
    struct Case {
        double endLatPixels;   // the end point's screen y
        int x, y;
        double maxPixels;
        int result;
    } const cases[] = {
        {0.0, 50, 0, 8, 500},
        {0.0, 50, 8, 8, 500},
        {-0.01, 50, 8, 8, -1},   // 8.01 pixels
        {0.0, 50, 9, 8, -1},
        {0.0, 25, 0, 8, 250},
    };
    for (const Case& c : cases) {
        samplesTo(c.endLatPixels * 0.1);
        EXPECT_EQ(nearestRoutePoint(c.x, c.y, c.maxPixels), c.result) << c.x << "," << c.y;
    }
    // Invalid samples must be computed again before the search. A count of 1 also proves that the
    // calls above used the existing samples.
    globe().samplesValid = false;
    nearestRoutePoint(50, 0, 8);
    EXPECT_EQ(globe().sampled, 1);
    projectHeader.currentSlot = 6;
    EXPECT_EQ(nearestRoutePoint(50, 0, 8), -1) << "no route object";
}

}  // namespace
