// The program's own start-up and loop in this process, on the virtual display
// with this build's registry and a fresh data folder: the subsystems are
// joined (catalogue, fonts, export, posing, routes); a left click on the
// globe in the 3D view (XTest) appends a waypoint to the current route at
// the globe position under the pointer, with its undo step; a drag turns the
// globe and appends nothing. The editor on the globe: a click with no route
// starts one with its route object, a click 5 px beside the route's line
// inserts a waypoint there, a waypoint pressed and dragged moves with one
// undo step. The Undo button takes an inserted, a deleted and a moved
// waypoint back through the editor's one edit path. A click whose command
// opens a message box inside a wait of the loop ends the wait at once, as a
// failure naming the box, instead of holding it until its time is up. A
// colour chosen for a route's line ("Color 1" of the Route tab and of Easy
// Assist) shows on the line in the view.
#include <osgViewer/View>   // before X11's macros

#include "tests/app/shell_program_fixture.h"

#include <gtest/gtest-spi.h>

#include "animation/animation.h"
#include "animation/frame_pose.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "gui/control.h"
#include "editor/minimap.h"
#include "editor/route_edit.h"
#include "editor/route_objects.h"
#include "files/ui_text.h"
#include "gui/shown_box.h"
#include "globe/earth.h"
#include "project/header_fields.h"
#include "editor/scene_edit.h"
#include "editor/scene_edit_services.h"
#include "scene/routes/itinerary.h"
#include "editor/layout.h"
#include "export/export_run.h"
#include "files/project_file.h"
#include "platform/edition.h"
#include "platform/x11/window_system.h"
#include "project/project.h"
#include "catalogue/catalogue.h"
#include "undo/undo.h"
#include "undo/undo_names.h"
#include "x11_test_input.h"
#include "app/wiring/shell_wiring.h"
#include "editor/preview.h"
#include "files/message_boxes.h"
#include "maps/routeline/routeline.h"
#include "tests/app/view_window_picture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using ShellProgramClick = kst_program_test::ShellProgram;

TEST_F(ShellProgramClick, StartedProgramHasItsPartsJoinedAndAClickAppendsAWaypoint) {
    // Start-up loaded the build's object packages and found a fonts folder; the
    // export run renders through the globe; the posing and the animation maths reach it.
    EXPECT_GT(packageCount, 0);
    EXPECT_NE(systemFontFolder[0], u'\0');
    EXPECT_NE(exportRenderTarget(), nullptr);
    EXPECT_NE(sceneObjectServices().setScale, nullptr);
    ASSERT_NE(globeViewServices().geoToWorld, nullptr);
    double w0[3] = {};
    globeViewServices().geoToWorld(0.0, 0.0, 0.0, w0);
    EXPECT_NEAR(w0[0], 6378137.0, 1.0) << "the globe's equator at 0 degrees";
    ASSERT_NE(projectServices().buildItineraryStyle, nullptr) << "the routes are joined to the project model";
    // The lens choice sets the globe's field of view through the lens table.
    cameraFocalLengthIndex(projectHeader) = 3.0f;
    shellServices.applyLensFieldOfView();
    EXPECT_FLOAT_EQ(KST::theEarth->getFieldOfView(), lensIndexToAngle(3.0f));
    EXPECT_NE(lensIndexToAngle(3.0f), lensIndexToAngle(0.0f));

    // The route's first point (the editor starts a route with it).
    projectHeader.currentSlot = 0;
    projectHeader.routeInUse[0] = 1;
    ASSERT_EQ(insertWaypoint(0, 10.0, 50.0, 0), 1);
    settle(300);

    int x = 0, y = 0;
    viewPoint(0.5, 0.5, &x, &y);
    double expectLat = 0, expectLon = 0;
    const LayoutRect& v = screenLayout.previewViewport;
    ASSERT_TRUE(shellServices.pickGlobePosition(x - v.x, v.y + v.height - y, &expectLat, &expectLon))
        << "the middle of the 3D view shows the globe";
    const int32_t depth = undoDepth;
    click(x, y);
    ASSERT_TRUE(turnUntil([] { return trackCount(0) == 2; })) << "no waypoint appended";
    ASSERT_EQ(undoDepth, depth + 1);
    EXPECT_EQ(undoRecords[undoDepth - 1].code, 19);
    const KeyChannel* channels = trackSlots[0].channels;
    EXPECT_NEAR(channels[kChLatitude].keys[1].value, expectLat, 0.5);
    EXPECT_NEAR(channels[kChLongitude].keys[1].value, expectLon, 0.5);
    EXPECT_EQ(projectHeader.currentPoint[0], 1);

    // A drag of the globe moves the camera and appends nothing.
    press(x, y);
    for (int i = 1; i <= 3; ++i) td_.moveTo(xid_, x + 25 * i, y + 10 * i);
    release();
    EXPECT_EQ(trackCount(0), 2);
    EXPECT_EQ(undoDepth, depth + 1);

    // Undo takes the appended point away again.
    undoStep();
    EXPECT_EQ(trackCount(0), 1);
}

TEST_F(ShellProgramClick, EditorOnTheGlobeStartsInsertsAndDragsWaypoints) {
    // An empty project (an earlier test in this process may have left a route).
    freeAllTrackRecords();
    resetTracks();
    projectHeader.currentSlot = 0;
    projectHeader.routeInUse[0] = 0;
    projectHeader.sidePanelTab = 0;
    ASSERT_EQ(trackCount(0), 0);
    ASSERT_EQ(currentRouteObject(), nullptr);
    settle(300);

    // A click on the globe with no route starts it there, with its route object.
    int x = 0, y = 0;
    viewPoint(0.3, 0.5, &x, &y);
    const LayoutRect& v = screenLayout.previewViewport;
    double lat0 = 0, lon0 = 0;
    ASSERT_TRUE(shellServices.pickGlobePosition(x - v.x, v.y + v.height - y, &lat0, &lon0));
    click(x, y);
    ASSERT_TRUE(turnUntil([] { return trackCount(0) == 1; })) << "no route started";
    ASSERT_NE(currentRouteObject(), nullptr) << "the started route has its object on the globe";
    EXPECT_EQ(projectHeader.routeInUse[0], 1);
    EXPECT_NEAR(trackSlots[0].channels[kChLatitude].keys[0].value, lat0, 0.5);
    EXPECT_NEAR(trackSlots[0].channels[kChLongitude].keys[0].value, lon0, 0.5);
    EXPECT_EQ(lastUndoCode(), 16);

    // A second click appends the end of a line running across the view.
    viewPoint(0.7, 0.5, &x, &y);
    click(x, y);
    ASSERT_TRUE(turnUntil([] { return trackCount(0) == 2; })) << "no waypoint appended";
    EXPECT_EQ(lastUndoCode(), 19);
    EXPECT_EQ(currentRouteObject()->getControlPointCount(), 2);
    EXPECT_EQ(currentRouteObject()->getControlPointIcon(0), kIconStart) << "the route's first point keeps its start icon";
    EXPECT_EQ(currentRouteObject()->getControlPointIcon(1), kIconEnd);
    // The time at the route's end: its whole line is drawn.
    currentFrame = totalAnimationFrames();
    projectServices().invalidatePreview();
    ASSERT_TRUE(turnUntil([] { return currentRouteObject()->getCurvePointCount() >= 2; })) << "no line drawn";

    // The line's middle on the screen, and a click 5 px beside it.
    const KeyChannel& lon = trackSlots[0].channels[kChLongitude];
    const int linePoint = int((lon.keys[0].time + lon.keys[1].time) / 2);
    double midLat = 0, midLon = 0;
    const SceneEditServices& scene = sceneEditServices();
    if (!scene.routePathValid()) scene.sampleRoutePath();
    ASSERT_TRUE(scene.routePathSample(linePoint, &midLat, &midLon));
    double sx = 0, sy = 0;
    ASSERT_TRUE(panelCommandServices.geoToScreen(midLat, midLon, animationServices().terrainHeightAt(midLon, midLat),
                                                 &sx, &sy));
    ASSERT_GE(panelCommandServices.nearestRoutePoint(int(sx), int(sy) + 5, 8), 0) << "5 px beside the line is on it";
    EXPECT_EQ(panelCommandServices.nearestRoutePoint(int(sx), int(sy) + 40, 8), -1) << "40 px beside it is not";
    const int32_t depth = undoDepth;
    windowPoint(sx, sy + 5, &x, &y);
    click(x, y);
    ASSERT_TRUE(turnUntil([] { return trackCount(0) == 3; })) << "no waypoint inserted on the line";
    EXPECT_EQ(undoDepth, depth + 1);
    EXPECT_EQ(lastUndoCode(), 19);
    EXPECT_EQ(projectHeader.currentPoint[0], 1) << "inserted between the two waypoints";
    EXPECT_NEAR(lon.keys[1].value, midLon, 0.5);
    EXPECT_NEAR(trackSlots[0].channels[kChLatitude].keys[1].value, midLat, 0.5);
    EXPECT_EQ(currentRouteObject()->getControlPointCount(), 3);

    // The inserted waypoint is selected: a press on its marker and a drag move it, with one
    // undo step (markers made large enough to hit from this far away).
    currentRouteObject()->setScale(10000.0);
    const double movedFrom = trackSlots[0].channels[kChLatitude].keys[1].value;
    double wx = 0, wy = 0;
    ASSERT_TRUE(panelCommandServices.geoToScreen(movedFrom, lon.keys[1].value, 0.0, &wx, &wy));
    ASSERT_TRUE(turnUntil([&] {
        int32_t hit = -1;
        return shellServices.pickRoutePoint(int(wx), int(wy), &hit) == currentRouteObject() && hit == 1;
    })) << "the marker is not under the pointer";
    windowPoint(wx, wy, &x, &y);
    press(x, y);
    EXPECT_EQ(pressState.waypointMoveUndoPending, 1) << "the press took the selected waypoint";
    for (int i = 1; i <= 4; ++i) td_.moveTo(xid_, x, y - 15 * i);
    release();
    EXPECT_EQ(trackCount(0), 3);
    EXPECT_GT(trackSlots[0].channels[kChLatitude].keys[1].value, movedFrom + 0.1) << "dragged up: moved north";
    EXPECT_EQ(lastUndoCode(), 15);
    EXPECT_EQ(undoDepth, depth + 2) << "one undo step for the whole drag";
    EXPECT_EQ(editorDragState.grabbedObject, nullptr);

    // The Undo button takes the drag back, then the inserted waypoint: the one before it is
    // current, selected and the mouse-picked point, so nothing later takes the removed one.
    ASSERT_TRUE(runCommand(kControlPushButton, 464, -1));
    EXPECT_DOUBLE_EQ(trackSlots[0].channels[kChLatitude].keys[1].value, movedFrom);
    ASSERT_TRUE(runCommand(kControlPushButton, 464, -1));
    EXPECT_EQ(trackCount(0), 2);
    EXPECT_EQ(currentRouteObject()->getControlPointCount(), 2);
    EXPECT_EQ(projectHeader.currentPoint[0], 0);
    EXPECT_EQ(pressState.pickedWaypoint, 0);
    EXPECT_EQ(currentRouteObject()->getSelectedControlPoint(), 0);
}

// The waypoints' stored positions of route 0: (latitude, longitude) by waypoint.
using StoredRoute = std::vector<std::pair<double, double>>;
StoredRoute storedRoute() {
    StoredRoute keys;
    const KeyChannel* ch = trackSlots[0].channels;
    for (int i = 0; i < trackCount(0); ++i)
        keys.emplace_back(ch[kChLatitude].keys[i].value, ch[kChLongitude].keys[i].value);
    return keys;
}

// Keys, the route object's control points and the program's sampled route tell
// one route, the one expected: each control point is its waypoint's keys, and
// the route sampled now passes every waypoint.
void expectOneRoute(const StoredRoute& expected) {
    const StoredRoute keys = storedRoute();
    EXPECT_EQ(keys, expected) << "the keys";
    KST::Itinerary* object = currentRouteObject();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->getControlPointCount(), int(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        double lat = 0, lon = 0;
        ASSERT_TRUE(object->getControlPoint(uint32_t(i), &lat, &lon));
        EXPECT_EQ(std::make_pair(lat, lon), keys[i]) << "control point " << i;
    }
    const SceneEditServices& scene = sceneEditServices();
    if (!scene.routePathValid()) scene.sampleRoutePath();
    std::vector<double> nearest(keys.size(), 1e9);
    double lat = 0, lon = 0;
    for (int s = 0; scene.routePathSample(s, &lat, &lon); ++s)
        for (size_t i = 0; i < keys.size(); ++i)
            nearest[i] = std::min(nearest[i], std::hypot(lat - keys[i].first, lon - keys[i].second));
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_LT(nearest[i], 0.01) << "the sampled route misses waypoint " << i;
}

// The Undo button after each edit of a waypoint puts the route back as it was,
// in its keys, its control points and its sampled line (the edited route
// sampled before the Undo).
TEST_F(ShellProgramClick, UndoPutsInsertedDeletedAndMovedWaypointsBackOnTheOneRoute) {
    freeAllTrackRecords();
    resetTracks();
    projectHeader.currentSlot = 0;
    projectHeader.routeInUse[0] = 0;
    projectHeader.sidePanelTab = 0;
    ASSERT_NE(createRouteObject(10.0, 45.0, 0), nullptr);
    for (const auto& [lon, lat] : {std::pair{11.0, 45.6}, std::pair{12.0, 45.2}, std::pair{13.0, 45.8}})
        ASSERT_GE(appendRouteWaypoint(lon, lat, 0), 1);
    applyRouteStages();
    recalculateAllTracks();
    settle(200);
    const StoredRoute route = storedRoute();
    ASSERT_EQ(route.size(), 4u);
    {
        SCOPED_TRACE("as made");
        expectOneRoute(route);
    }
    const KeyChannel& lon = trackSlots[0].channels[kChLongitude];
    struct Edit {
        const char* what;
        int undoCode;
        std::function<void()> make;
        size_t waypointsAfter;
    };
    const Edit edits[] = {
        {"a waypoint deleted", kUndoWaypointDeleted,
         [] {
             projectHeader.currentPoint[0] = 2;
             deleteWaypointChecked();
         },
         3},
        {"a waypoint inserted on the line", kUndoInsertPoint,
         [&lon] { insertWaypointOnLine(int((lon.keys[1].time + lon.keys[2].time) / 2), 0); }, 5},
        {"a waypoint moved", kUndoWaypointMove,
         [] {
             recordUndo(kUndoWaypointMove);
             moveRouteWaypoint(0, 1, 46.1, 11.4);
         },
         4},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.make();
        ASSERT_EQ(lastUndoCode(), e.undoCode);
        EXPECT_EQ(storedRoute().size(), e.waypointsAfter);
        EXPECT_NE(storedRoute(), route);
        // The edited route sampled: the Undo must leave no sampled route of the edit standing.
        if (!sceneEditServices().routePathValid()) sceneEditServices().sampleRoutePath();
        ASSERT_TRUE(runCommand(kControlPushButton, 464, -1));
        expectOneRoute(route);
    }
}

// The toolbar's "New project" clicked: the program asks first whether a new
// project should replace this one, in a message box opened inside the turn
// that takes the click. The box's loop runs inside that turn; the wait ends
// with it at once, failing with the box's text; the box is gone unanswered
// and the project stays.
TEST_F(ShellProgramClick, AWaitThatMeetsAMessageBoxFailsNamingIt) {
    constexpr uint32_t kNewProjectButton = 450;
    constexpr UiTextId kTextNewProject = 458;
    const int32_t k = findControl(mainControls, kNewProjectButton);
    ASSERT_GE(k, 0);
    const Control& c = mainControls->items[k];
    ASSERT_EQ(c.visible, 1) << "the button is on the screen";
    const int32_t points = trackCount(0);
    td_.focus(xid_);
    td_.moveTo(xid_, c.x + c.width / 2, c.y + c.height / 2);
    ASSERT_TRUE(turnUntil([] { return eventLoopIdle(); }));
    td_.button(1, true);
    td_.button(1, false);
    constexpr int kLimitMs = 180000;
    const auto start = std::chrono::steady_clock::now();
    bool met = true;
    EXPECT_NONFATAL_FAILURE(met = turnUntil([] { return false; }, kLimitMs),
                            "\"" + utf16ToUtf8(uiText(kTextNewProject)) + "\"");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_FALSE(met);
    EXPECT_LT(waited.count(), kLimitMs / 2) << "the wait ended with the box, not with its time";
    EXPECT_EQ(shownBoxText(), nullptr) << "the box closed";
    EXPECT_EQ(trackCount(0), points) << "the project stays";
    // The loop goes on as before: a wait without a box is met.
    EXPECT_TRUE(turnUntil([] { return eventLoopIdle(); }));
}

// ---- Line colours -----------------------------------------------------------------------------

// Ok on cyan in the colour requester.
constexpr uint32_t kCyan = 0xFF00FFFF;   // 0xAARRGGBB
int answerCyan(uint8_t* colour, int, int, int) {
    std::memcpy(colour, &kCyan, sizeof kCyan);
    return 1;
}

// A window pixel (B, G, R, X) as red, green, blue.
struct Rgb {
    int r, g, b;
};
Rgb rgbOf(uint32_t pixel) { return {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)}; }
bool yellowish(Rgb c) { return c.r > 150 && c.g > 150 && c.b + 25 < std::min(c.r, c.g); }

// The loop asleep with the frame asked for drawn, after at least one frame
// more than `before`.
bool drawnAndStill(unsigned long before) {
    return previewFramesDrawn() > before && eventLoopIdle() && previewFrameDrawn == 1 &&
           !shellServices.sceneNeedsFrames();
}

struct LineColourCase {
    const char* name;
    uint8_t easyAssist;
    uint32_t button;   // its "Color 1"
};
void PrintTo(const LineColourCase& c, std::ostream* out) { *out << c.name; }
class ShellProgramLineColour : public kst_program_test::ShellProgram,
                               public ::testing::WithParamInterface<LineColourCase> {};

// A new route's line shows its slot's first colour, yellow; "Color 1" of the
// Route tab or of Easy Assist's stage, Ok on cyan in the requester: the line on
// the globe turns cyan (the pixels that change lose their red and gain blue).
TEST_P(ShellProgramLineColour, ChosenColourShowsOnTheRouteLine) {
    const LineColourCase& c = GetParam();
    MessageBoxServices boxes = messageBoxServices();
    boxes.colorRequester = answerCyan;
    setMessageBoxServices(boxes);
    freeAllTrackRecords();
    resetTracks();
    projectHeader.currentSlot = 0;
    projectHeader.routeInUse[0] = 0;
    projectHeader.sidePanelTab = 0;
    projectHeader.easyAssist = c.easyAssist;
    sceneEditServices().relayoutEditor();
    settle(300);
    for (const double fx : {0.3, 0.7}) {
        int x = 0, y = 0;
        viewPoint(fx, 0.5, &x, &y);
        const int points = trackCount(0);
        click(x, y);
        ASSERT_TRUE(turnUntil([&] { return trackCount(0) == points + 1; })) << "no waypoint";
    }
    currentFrame = totalAnimationFrames();
    projectHeader.currentPoint[0] = 0;   // the line runs from the first waypoint
    unsigned long frames = previewFramesDrawn();
    projectServices().invalidatePreview();
    ASSERT_TRUE(turnUntil([&] { return drawnAndStill(frames); })) << "the line is not drawn";
    const kst_program_test::WindowPicture before = kst_program_test::viewWindowPicture(td_.d);

    frames = previewFramesDrawn();
    dispatchCommand(c.button);
    ASSERT_TRUE(turnUntil([&] { return drawnAndStill(frames); })) << "no frame after the colour";
    const kst_program_test::WindowPicture after = kst_program_test::viewWindowPicture(td_.d);
    ASSERT_EQ(after.px.size(), before.px.size());
    size_t changed = 0, wasYellow = 0, recoloured = 0;
    for (size_t i = 0; i < before.px.size(); ++i) {
        const Rgb was = rgbOf(before.px[i]), is = rgbOf(after.px[i]);
        if (std::abs(was.r - is.r) + std::abs(was.g - is.g) + std::abs(was.b - is.b) <= 60) continue;
        ++changed;
        wasYellow += yellowish(was);
        recoloured += was.r - is.r > 40 && is.b - was.b > 10;   // in the light and haze of its place
    }
    std::printf("after the colour %zu pixels changed, %zu of them yellow before, %zu lost red and gained blue\n",
                changed, wasYellow, recoloured);
    EXPECT_GE(changed, 300u) << "the line did not take the chosen colour";
    EXPECT_GE(wasYellow * 2, changed) << "the line did not show its slot's yellow before";
    EXPECT_GE(recoloured * 10, changed * 9) << "what changed did not turn cyan";
}

INSTANTIATE_TEST_SUITE_P(ColourButtons, ShellProgramLineColour,
                         ::testing::Values(LineColourCase{"RouteTab", 0, 2502}, LineColourCase{"EasyAssist", 1, 5102}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
