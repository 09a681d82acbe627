// The side panel on a 1280 x 800 main window with the main window's own
// controls: golden dumps of every Route and Tools page and of the navigation
// layouts, the edge cases of the pages, the painted boxes, and the repairs:
// an empty project under floating-point traps, out-of-range indices, text
// lines that painting must not touch.
#include "panel_fixture.h"

#include "editor/minimap.h"
#include "editor/value_setters.h"
#include "project/globe_view.h"
#include "editor/golden.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A named project state to paint.
struct PaintCase {
    // Written into the dump as the heading of the case, so renaming a case changes the golden
    // text.
    const char* name;
    // Receives the fixture so that a case can use makeTestRoute() and selectPoint(); it runs after
    // the reset and before the layout and the paint.
    std::function<void(PanelWindow&)> setUp;
};

// Writes both fields because the page is stored apart from the tab; the page alone would leave
// whichever tab was current.
void showRoutePage(int16_t page) {
    projectHeader.sidePanelTab = 0;
    routePage(projectHeader) = page;
}

// Builds a stopover, a supporting point and a stopover, then selects index 2, the last one. Index
// 1 of the same route serves the supporting-point cases.
void stopoverRoute(PanelWindow& f) {
    f.makeTestRoute({1, 0, 1});
    f.selectPoint(2);
}

// Easy assist's camera page with two camera keys: the zoom and view rows of a
// generated mode (3 without, 5 with the roll switch), the angles between tenths.
void easyCameraKeys(PanelWindow& f, uint8_t mode) {
    projectHeader.easyAssist = 1;
    stopoverRoute(f);
    // Only the number of keys is raised; no key is filled in. The view values to paint are put
    // into cameraEditValues below.
    trackSlots[kCameraSlot].channels[0].count = 2;
    projectHeader.cameraMode = mode;
    cameraEditValues.range = 25000.0;
    // The angles are chosen so that rounding and cutting differ: 45.06 is 45.1 when rounded to
    // tenths and 45.0 when cut. The golden text therefore fixes which of the two the panel does.
    cameraEditValues.azimuth = -12.35;
    cameraEditValues.pitch = 45.06;
    cameraEditValues.horizon = 3.04;
}

// The order of the entries is the order of the dump, so inserting or moving one changes the golden
// text. The cases that call easyCameraKeys() come last; that helper also writes cameraEditValues,
// which the test loop does not set back itself.
const PaintCase kCases[] = {
    {"route 0, no point", [](PanelWindow&) { showRoutePage(0); }},
    {"route 0, supporting point", [](PanelWindow& f) { showRoutePage(0); f.makeTestRoute({1, 0, 1}); f.selectPoint(1); }},
    {"route 0, stopover point", [](PanelWindow& f) { showRoutePage(0); stopoverRoute(f); }},
    {"route 1, no point", [](PanelWindow&) { showRoutePage(1); }},
    {"route 1, supporting point", [](PanelWindow& f) { showRoutePage(1); f.makeTestRoute({1, 0, 1}); f.selectPoint(1); }},
    {"route 1, stopover, smart mode",
     [](PanelWindow& f) {
         showRoutePage(1);
         stopoverRoute(f);
         // lineOn 1 is smart mode and 0 is expert mode; lineSwitch 1 means that a new line starts
         // at this point.
         trackRecord(0, 2)->lineOn = 1;
         trackRecord(0, 2)->lineSwitch = 1;
     }},
    {"route 1, stopover, expert, as line",
     [](PanelWindow& f) {
         showRoutePage(1);
         stopoverRoute(f);
         trackRecord(0, 2)->lineOn = 0;
         trackRecord(0, 2)->lineSwitch = 1;
     }},
    {"route 1, stopover, expert, two objects",
     [](PanelWindow& f) {
         showRoutePage(1);
         stopoverRoute(f);
         WaypointRecord* w = trackRecord(0, 2);
         w->lineOn = 0;
         w->lineSwitch = 1;
         // Line settings are indexed by the line slot stored in the point, not by the point's own
         // index, so the record is read first.
         projectHeader.lineKind[w->routeLineSlot] = 2;
         projectHeader.editedObjectGroup[w->routeLineSlot] = 1;
     }},
    {"route 2, progression off", [](PanelWindow&) { showRoutePage(2); }},
    {"route 2, progression on", [](PanelWindow&) { showRoutePage(2); progressionFlags(projectHeader) = 1; }},
    {"route 2, course shown", [](PanelWindow&) { showRoutePage(2); progressionFlags(projectHeader) = 3; }},
    {"tools 0", [](PanelWindow&) { projectHeader.sidePanelTab = 5; toolsPage(projectHeader) = 0; }},
    {"tools 1", [](PanelWindow&) { projectHeader.sidePanelTab = 5; toolsPage(projectHeader) = 1; }},
    {"tab 7 paints tools", [](PanelWindow&) { projectHeader.sidePanelTab = 7; toolsPage(projectHeader) = 1; }},
    {"camera tab navigation", [](PanelWindow&) { projectHeader.sidePanelTab = 3; }},
    {"objects page 3 navigation",
     [](PanelWindow&) {
         projectHeader.sidePanelTab = 1;
         objectsPage(projectHeader) = 3;
     }},
    {"easy assist, no point", [](PanelWindow&) { projectHeader.easyAssist = 1; }},
    {"easy assist, points, camera page, no key",
     [](PanelWindow& f) {
         projectHeader.easyAssist = 1;
         stopoverRoute(f);
     }},
    {"easy assist, points, fly page",
     [](PanelWindow& f) {
         projectHeader.easyAssist = 1;
         stopoverRoute(f);
         easyViewPage(projectHeader) = 1;
     }},
    {"easy assist, points, global page",
     [](PanelWindow& f) {
         projectHeader.easyAssist = 1;
         stopoverRoute(f);
         easyViewPage(projectHeader) = 2;
     }},
    {"easy assist, camera keys, simple mode", [](PanelWindow& f) { easyCameraKeys(f, 3); }},
    {"easy assist, camera keys, extended mode", [](PanelWindow& f) { easyCameraKeys(f, 5); }},
};

}  // namespace

// Collects all cases into one text and compares once at the end, so a single failure can cover
// changes in several pages; the headings tell them apart.
TEST_F(PanelWindow, ControlDumpsMatchTheReviewedGolden) {
    std::string dump;
    for (const PaintCase& c : kCases) {
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        // The controls outlive the project reset, so they are hidden here; otherwise a control
        // left over from the previous case could enter this dump.
        setAllControlsVisible(list, 0);
        c.setUp(*this);
        // The layout follows the case's set-up, so that both layout and paint see the finished
        // project state.
        computeScreenLayout(kPanelWindowW, kPanelWindowH);
        layoutControlsIn(list);
        drawSidePanel();
        dump += std::string("== ") + c.name + "\n" + dumpShownControls(list);
    }
    expectMatchesGolden("../panel/golden/panel_dumps.txt", dump);
}

// ---- Edge cases of the pages ---------------------------------------------------------------------

TEST_F(PanelWindow, StartPointKeepsItsKindAndARouteNotInUseDisablesTheSwitches) {
    showRoutePage(0);
    makeTestRoute({1, 0, 1});
    struct Case {
        int32_t point;
        int16_t inUse;
        bool startDisabled, othersDisabled;
    };
    // The start switch 216 is disabled for point 0 and for a route not in use; the other three
    // depend only on the route. With {0, 1}, 216 alone is disabled; with {2, 0}, all four are.
    const Case kCases[] = {{0, 1, true, false}, {2, 1, false, false}, {2, 0, true, true}, {0, 0, true, true}};
    for (const Case& c : kCases) {
        selectPoint(c.point);
        projectHeader.routeInUse[0] = c.inUse;
        drawSidePanel();
        // Disabled switches must still be visible, so this holds for all four cases.
        for (uint32_t id : {216u, 214u, 225u, 227u}) EXPECT_TRUE(shown(id)) << id;
        EXPECT_EQ(disabled(216), c.startDisabled) << c.point << " " << c.inUse;
        for (uint32_t id : {214u, 225u, 227u}) EXPECT_EQ(disabled(id), c.othersDisabled) << id;
    }
}

TEST_F(PanelWindow, StageChoiceJoinsTheNamesWithBars) {
    showRoutePage(0);
    stopoverRoute(*this);
    struct Case {
        int16_t count;
        const char16_t* expected;
    };
    // The sizes are bytes and include the terminator: "Alpha" is 6 units of 2 bytes, 12 in all,
    // and "Beta" is 5 units, 10 bytes.
    std::memcpy(projectHeader.stageName[0][0], u"Alpha", 12);
    std::memcpy(projectHeader.stageName[0][1], u"Beta", 10);
    const Case kCases[] = {{1, u"Alpha"}, {2, u"Alpha|Beta"}};
    for (const Case& c : kCases) {
        // With a count of 1 the second name is still stored, so the list has to stop at the count
        // and not at the first empty name.
        projectHeader.stageCount[0] = c.count;
        projectHeader.currentStage[0] = 0;
        drawSidePanel();
        EXPECT_EQ(std::u16string(listTextBuffer), std::u16string(c.expected));
        EXPECT_EQ(control(7000)->groupSize, c.count);
        EXPECT_EQ(fieldText(7001), "Alpha");
    }
}

TEST_F(PanelWindow, StageNameOfThirtyTwoUnitsIsCutToTheNameField) {
    showRoutePage(0);
    stopoverRoute(*this);
    // Fills all 32 units, the letters starting again at 'a' after 'z', so whoever reads the name
    // has to stop at its length.
    for (int k = 0; k < 32; ++k) projectHeader.stageName[0][0][k] = char16_t(u'a' + k % 26);   // no terminator
    drawSidePanel();
    // One unit of the field is kept for the terminator. The letters are ASCII, so the UTF-8 size
    // equals the number of units.
    EXPECT_EQ(fieldText(7001).size(), size_t(control(7001)->textCapacity - 1));
}

TEST_F(PanelWindow, SmartModeWithoutANewLineDisablesTheLineRows) {
    showRoutePage(1);
    stopoverRoute(*this);
    WaypointRecord* w = trackRecord(0, 2);
    w->lineOn = 1;
    // The value 1 comes last on purpose: the first two paints disable the rows, and the third has
    // to enable them again.
    for (int16_t change : {0, 2, 1}) {
        w->lineSwitch = change;
        drawSidePanel();
        const bool off = change != 1;
        for (uint32_t id : {2502u, 2510u, 2511u, 2512u, 2513u, 2514u}) EXPECT_EQ(disabled(id), off) << id;
        if (off) {
            EXPECT_EQ(fieldText(2514), "---");
        }
        // lineOn stays 1 throughout, so this control stays checked whatever lineSwitch says.
        EXPECT_EQ(control(2508)->checked, 1);
    }
}

TEST_F(PanelWindow, DrawnThroughLineDisablesTheSecondColourAndTheDistance) {
    showRoutePage(1);
    stopoverRoute(*this);
    WaypointRecord* w = trackRecord(0, 2);
    w->lineOn = 0;
    w->lineSwitch = 1;
    projectHeader.lineKind[w->routeLineSlot] = 0;
    // Pattern 0 disables the four controls and pattern 1, painted next, must enable them again.
    for (int16_t style : {0, 1}) {
        projectHeader.stripePattern[w->routeLineSlot] = style;
        drawSidePanel();
        for (uint32_t id : {2503u, 2505u, 2506u, 2507u}) EXPECT_EQ(disabled(id), style == 0) << id << " " << style;
        // The first colour and 2504 stay usable with either pattern.
        EXPECT_FALSE(disabled(2502));
        EXPECT_FALSE(disabled(2504));
    }
}

TEST_F(PanelWindow, CourseShownSetsFadeOffToZero) {
    showRoutePage(2);
    // 3 is the value 1 for progression on plus 2 for the course shown.
    progressionFlags(projectHeader) = 3;
    fadeOffMode(projectHeader) = 1;
    drawSidePanel();
    // Painting writes to the project here: with the course shown, the stored fade-off of 1 becomes
    // 0, and the choice and its disabled rows follow. Code that calls drawSidePanel() cannot
    // assume that it only reads.
    EXPECT_EQ(fadeOffMode(projectHeader), 0);
    EXPECT_EQ(control(366)->selectedIndex, 0);
    for (uint32_t id = 366; id <= 370; ++id) EXPECT_TRUE(disabled(id)) << id;
    EXPECT_FALSE(disabled(365));
}

TEST_F(PanelWindow, FlyChoicesHaveNineteenEntriesOnTheFlatMapAndTwentyFourOnTheGlobe) {
    projectHeader.easyAssist = 1;
    easyViewPage(projectHeader) = 1;
    // The flat map comes first, so the second paint has to lengthen lists that already hold 19
    // entries.
    for (int16_t flat : {1, 0}) {
        projectHeader.flatMapMode = flat;
        drawSidePanel();
        EXPECT_EQ(control(380)->groupSize, flat ? 19 : 24);
        EXPECT_EQ(control(382)->groupSize, flat ? 19 : 24);
        EXPECT_TRUE(disabled(380));   // no point yet
    }
}

TEST_F(PanelWindow, ChoiceValueWithoutAnEntryShowsTheFirstAndLeavesTheRecord) {
    showRoutePage(1);
    stopoverRoute(*this);
    WaypointRecord* w = trackRecord(0, 2);
    w->lineOn = 1;
    // Neither 9 nor the category 1000 below has an entry in its choice, as could happen with a
    // stored project.
    w->lineSwitch = 9;
    w->transportCategory = 1000;
    drawSidePanel();
    EXPECT_EQ(control(2500)->selectedIndex, 0);
    EXPECT_EQ(control(2510)->selectedIndex, 0);
    // The fallback to entry 0 is for display only. Writing it back would change the user's data
    // merely by painting it.
    EXPECT_EQ(w->lineSwitch, 9);
    EXPECT_EQ(w->transportCategory, 1000);
}

// Uses plain TEST, so it runs without the window fixture and without a display.
TEST(PanelListText, AppenderNeverWritesPastTheBuffer) {
    char16_t name[21];
    for (int k = 0; k < 20; ++k) name[k] = u'n';
    name[20] = 0;
    beginListText();
    int32_t appended = 0;
    for (int k = 0; k < 5000; ++k) appended += appendListEntry(name, 20) ? 1 : 0;
    // Each entry takes 20 units and each later one a bar before it, so n entries need 21n - 1
    // units plus the terminator, 21n in all. The - 1 stands for the terminator and the + 1 for the
    // bar the first entry lacks. A buffer of 63 units, for example, would hold three.
    EXPECT_EQ(appended, (kListTextBufferUnits - 1 + 1) / 21);
    size_t n = 0;
    while (n < size_t(kListTextBufferUnits) && listTextBuffer[n]) ++n;
    // The terminator has to lie inside the buffer; the loop above stops at the end if there is
    // none.
    EXPECT_LT(n, size_t(kListTextBufferUnits));
    // The text ends with a letter of a name, so a refused entry leaves no trailing bar behind.
    EXPECT_EQ(listTextBuffer[n - 1], u'n');
}

// ---- Pixels --------------------------------------------------------------------------------------

TEST_F(PanelWindow, BoxesSitWhereThePagesPutThem) {
    showRoutePage(0);
    stopoverRoute(*this);
    drawSidePanel();
    const int32_t x = panelX(), y = panelY();
    // The engraved line of each section box: black, then grey 87, from the box's x + 1.
    for (int32_t top : {61, 201, 257, 341, 425}) {
        // Samples one column 38 px from the panel's left edge; for the box at 61 the two rows are
        // 82 and 83 below the panel's top.
        EXPECT_EQ(pixel(x + 8 + 30, y + top + 21), 0x000000u) << top;
        EXPECT_EQ(pixel(x + 8 + 30, y + top + 22), 0x575757u) << top;
    }
    // The page strip: tinted with the box colour at alpha 255 between the page buttons,
    // and nothing of it above its top.
    const PanelLook& look = panelLook();
    // Packs the three bytes as 0xRRGGBB, the form that pixel() returns.
    const uint32_t box = uint32_t(look.boxColour[0]) << 16 | uint32_t(look.boxColour[1]) << 8 | look.boxColour[2];
    const uint32_t ground =
        uint32_t(look.groundColour[0]) << 16 | uint32_t(look.groundColour[1]) << 8 | look.groundColour[2];
    // If the two colours were equal, the checks below could not tell the strip from the ground, so
    // the test stops here.
    ASSERT_NE(box, ground);
    for (int32_t dx : {90, 95, 100}) {
        EXPECT_EQ(pixel(x + dx, y + 36), box) << dx;
        EXPECT_EQ(pixel(x + dx, y + 14), ground) << dx;
    }
}

// The information box of the Route tab's pages and the Texts tab's stopover text
// page without a route ("Information for route creation" and its two lines,
// "Create starting point") and at a supporting point ("Information on
// supporting point", "Convert supporting point to stopover point"): the title
// 7 px below the box's top at x + 20, the lines 35 and 63 px below it, the
// button 80 px below it at x + 14, the other button hidden.
TEST_F(PanelWindow, InformationBoxesOfTheRouteAndTextsTabs) {
    struct Case {
        const char* name;
        int16_t tab, page;
        bool supporting;
        int32_t top;
        const char* lines[3];
        uint32_t button;
    };
    const char* const kRouteCreation[3] = {"Information for route creation", "In order to create a route, you",
                                           "must first set a starting point!"};
    const char* const kSupporting[3] = {"Information on supporting point", "Here, further settings can only be",
                                        "adjusted at a stopover point!"};
    const Case kCases[] = {
        {"route 0, no point", 0, 0, false, 201, {kRouteCreation[0], kRouteCreation[1], kRouteCreation[2]}, 398},
        {"route 0, supporting point", 0, 0, true, 201, {kSupporting[0], kSupporting[1], kSupporting[2]}, 399},
        {"route 1, no point", 0, 1, false, 61, {kRouteCreation[0], kRouteCreation[1], kRouteCreation[2]}, 398},
        {"route 1, supporting point", 0, 1, true, 61, {kSupporting[0], kSupporting[1], kSupporting[2]}, 399},
        {"texts 0, no point", 2, 0, false, 61, {kRouteCreation[0], kRouteCreation[1], kRouteCreation[2]}, 398},
        {"texts 0, supporting point", 2, 0, true, 61, {kSupporting[0], kSupporting[1], kSupporting[2]}, 399},
    };
    // Static so that the callback can reach it without capturing anything. It keeps its content
    // between cases and is therefore cleared before each paint.
    static std::vector<std::tuple<int32_t, int32_t, std::string>> drawn;
    PanelServices services{};
    services.textDrawn = [](uint32_t label, int32_t x, int32_t y, const char16_t* text) {
        // Keeps only text reported with label 0, so captions that belong to a control do not enter
        // the search.
        if (label == 0) drawn.emplace_back(x, y, utf16ToUtf8(text));
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        // The reset does not touch the controls, so a button shown by the previous case would
        // otherwise still be visible for the check that it is hidden.
        setAllControlsVisible(list, 0);
        projectHeader.sidePanelTab = c.tab;
        if (c.tab == 0) routePage(projectHeader) = c.page;
        else textsPage(projectHeader) = c.page;
        if (c.supporting) {
            makeTestRoute({1, 0, 1});
            selectPoint(1);
        }
        drawn.clear();
        // The callback is installed just for this one paint and taken out straight after it.
        setPanelServices(services);
        drawSidePanel();
        setPanelServices(PanelServices{});
        const int32_t x = panelX(), y = panelY();
        for (int i = 0; i < 3; ++i) {
            // Position and text are compared together, so the right words in the wrong place fail.
            // With a top of 201 the three lines are expected at 208, 236 and 264 below the panel's
            // top.
            const auto at = std::make_tuple(x + 20, y + c.top + (i == 0 ? 7 : i == 1 ? 35 : 63), std::string(c.lines[i]));
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), at), drawn.end()) << c.lines[i];
        }
        EXPECT_TRUE(shown(c.button));
        // 398 and 399 exclude each other: one creates a starting point, the other converts a
        // supporting point.
        EXPECT_FALSE(shown(c.button == 398 ? 399 : 398));
        EXPECT_EQ(std::vector<int32_t>({control(c.button)->x, control(c.button)->y}),
                  std::vector<int32_t>({x + 14, y + c.top + 80}));
    }
}

TEST_F(PanelWindow, MiniMapBoxOnlyOutsideEasyAssistCameraAndDragAndDrop) {
    struct Case {
        const char* name;
        uint8_t easy;
        int16_t tab, objectsPage;
        bool box;
    };
    const Case kCases[] = {{"route", 0, 0, 0, true},   {"objects 2", 0, 1, 2, true}, {"easy", 1, 0, 0, false},
                           {"camera", 0, 3, 0, false}, {"objects 3", 0, 1, 3, false}};
    const TimelineArea& t = screenLayout.timelineArea;
    // The map picture starts at the left edge of the box, 338 px in from the right end of the
    // timeline area, and 50 px below the area's top.
    const int32_t mapX = t.x + t.width - 338, mapY = t.y + 50;
    auto picture = [&] {
        std::vector<uint32_t> out;
        for (int32_t y = mapY; y < mapY + kMiniMapImageHeight; ++y)
            for (int32_t x = mapX; x < mapX + kMiniMapImageWidth; ++x) out.push_back(pixel(x, y));
        return out;
    };
    // What picture() returns if nothing was drawn over the white fill below.
    const std::vector<uint32_t> blank(size_t(kMiniMapImageWidth) * kMiniMapImageHeight, 0x00FFFFFF);
    for (const Case& c : kCases) {
        // There is no reset between cases; each one writes all three fields that decide about the
        // box.
        projectHeader.easyAssist = c.easy;
        projectHeader.sidePanelTab = c.tab;
        objectsPage(projectHeader) = c.objectsPage;
        // Wiping the whole buffer to white keeps the box of an earlier case from being taken for a
        // new one.
        std::fill(window->backBuffer, window->backBuffer + size_t(window->stride) * window->height, 0x00FFFFFF);
        drawSidePanel();
        int32_t black = 0;
        // Counts black pixels along 100 columns of one row, 47 px below the area's top. All 100
        // must be black where the box is expected; fewer count as no box.
        for (int32_t dx = 150; dx < 250; ++dx) black += pixel(t.x + t.width - 338 + dx, t.y + 20 + 27) == 0 ? 1 : 0;
        EXPECT_EQ(black == 100, c.box) << c.name;
        EXPECT_EQ(shown(880), c.box) << c.name;
        if (!c.box) continue;
        // The box holds the map the mini-map draws by itself.
        const std::vector<uint32_t> drawn = picture();
        // Without this, the comparison below would also pass if neither call drew a map.
        EXPECT_NE(drawn, blank) << c.name;
        for (int32_t y = mapY; y < mapY + kMiniMapImageHeight; ++y)
            std::fill(window->backBuffer + size_t(y) * window->stride + mapX,
                      window->backBuffer + size_t(y) * window->stride + mapX + kMiniMapImageWidth, 0x00FFFFFF);
        // Only the map's rectangle was wiped, so the mini-map drawn alone has to reproduce the
        // panel's picture pixel for pixel.
        drawMiniMap();
        EXPECT_EQ(picture(), drawn) << c.name;
    }
}

TEST_F(PanelWindow, TwoCallsInARowPaintAlike) {
    const std::function<void()> kStates[] = {
        [] { showRoutePage(0); },
        [this] {
            showRoutePage(0);
            stopoverRoute(*this);
        },
        [this] {
            projectHeader.easyAssist = 1;
            stopoverRoute(*this);
        },
        [] { projectHeader.sidePanelTab = 5; },
    };
    const size_t pixels = size_t(window->stride) * window->height;
    for (const auto& state : kStates) {
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        state();
        // The first paint also fills the fonts' advance caches (the toolkit measures a
        // glyph seen for the first time a few pixels differently); the two that follow compare.
        drawSidePanel();
        drawSidePanel();
        // Copied because the next paint writes into the same back buffer.
        const std::vector<uint32_t> first(window->backBuffer, window->backBuffer + pixels);
        drawSidePanel();
        EXPECT_TRUE(std::equal(first.begin(), first.end(), window->backBuffer));
    }
}

// ---- Repairs ---------------------------------------------------------------------------------------

TEST_F(PanelWindow, EmptyProjectPaintsUnderFloatingPointTraps) {
    const std::function<void()> kStates[] = {
        [] { projectHeader.easyAssist = 1; },
        [] {
            projectHeader.easyAssist = 1;
            easyViewPage(projectHeader) = 2;
        },
        [] { showRoutePage(0); },
        [] { projectHeader.sidePanelTab = 3; },
    };
    for (const auto& state : kStates) {
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        state();
        currentFrame = 0;
        // With these traps on, an invalid operation, a division by zero or an overflow ends the
        // program with a signal instead of quietly giving NaN or infinity, so such a fault shows
        // up as a crash and not as a failed expectation.
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        drawSidePanel();
        // The traps cover the paint alone; the test framework and the next state's set-up run
        // without them.
        fedisableexcept(FE_ALL_EXCEPT);
        // The project is empty, and painting must not move the current frame.
        EXPECT_EQ(currentFrame, 0);
    }
}

TEST_F(PanelWindow, ViewRangeBelowTheMinimumGivesTheLastKnobPosition) {
    projectHeader.easyAssist = 1;
    stopoverRoute(*this);
    insertCameraKey(0, 0, 0.0);
    projectHeader.cameraMode = 3;
    // A stored range of 0 lies below the smallest range the knob covers, so its position has to be
    // limited and not computed from 0.
    editorViewRange(projectHeader) = 0;
    cameraEditValues = CameraEditValues{};
    // Traps invalid operations, such as turning an infinity into an integer; division by zero
    // stays untrapped in this test.
    feenableexcept(FE_INVALID);
    drawSidePanel();
    fedisableexcept(FE_ALL_EXCEPT);
    // Two controls show the same range, so both must end at the last position, 4645.
    EXPECT_EQ(control(229)->value, 4645);
    EXPECT_EQ(control(327)->value, 4645);
    EXPECT_TRUE(shown(327));
    EXPECT_EQ(fieldText(814), "100.0%");
}

TEST_F(PanelWindow, TextLinesComeThroughPaintingByteForByte) {
    projectHeader.easyAssist = 1;
    stopoverRoute(*this);
    WaypointRecord* w = trackRecord(0, 2);
    // Fills all 40 units of each line without a terminator. Each line starts one letter later,
    // 'A', 'B' and so on, so lines that were mixed up or run together would differ.
    for (int line = 0; line < 5; ++line)
        for (int k = 0; k < 40; ++k) w->textLines[line][k] = char16_t(u'A' + (line + k) % 26);
    for (int16_t shown : {0, 1}) {
        w->hasText = shown;
        WaypointRecord before;
        // Copies the raw bytes, so the comparison afterwards covers the whole record and not just
        // the text.
        std::memcpy(&before, w, sizeof before);
        drawSidePanel();
        EXPECT_EQ(std::memcmp(&before, w, sizeof before), 0) << shown;
        EXPECT_EQ(fieldText(5304).size(), 40u);
        // 41 is the 40 units of a full line and one for the terminator, so a full line is shown
        // uncut.
        EXPECT_EQ(control(5304)->textCapacity, 41);
    }
}

TEST_F(PanelWindow, OutOfRangeIndicesPaintAsNothingSelected) {
    // Each entry damages one index or count, or one pair where the index counts only beside a
    // total. Every entry is painted in all seven views, 77 paints in all.
    const std::function<void()> kBreakages[] = {
        [] { projectHeader.currentSlot = 12; },
        [] { projectHeader.currentSlot = -3; },
        [] { projectHeader.currentPoint[0] = 99999; },
        [] { projectHeader.currentPoint[0] = -7; },
        [] { trackRecord(0, 2)->routeLineSlot = 77; },
        [] { projectHeader.stageCount[0] = 500; },
        [] { projectHeader.currentStage[0] = -3; },
        [] { projectHeader.easyStageCount = 0; },
        [] { projectHeader.currentEasyStage = 80; },
        [] {
            projectHeader.freeObjectCount = 3;
            projectHeader.currentFreeObject = 9999;
        },
        [] {
            projectHeader.freeTextCount = 3;
            projectHeader.currentFreeText = 30000;
        },
    };
    int clears = 0;
    // The callback captures nothing and reaches the local count through this static pointer. The
    // pointer is of no use once the test returns, so the services are replaced at the end.
    static int* counter = nullptr;
    counter = &clears;
    setPanelServices(PanelServices{});
    GlobeViewServices view{};
    // Counts only calls that pass null, which is how the panel reports that no object is selected.
    view.setCurrentObject = [](KST::Object* o) { *counter += o == nullptr; };
    setGlobeViewServices(view);
    struct View {
        uint8_t easy;
        int16_t tab, page;
    };
    const View kViews[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 2}, {0, 2, 1}, {1, 0, 0}, {1, 0, 2}};
    for (const auto& breakage : kBreakages) {
        for (const View& v : kViews) {
            resetProjectForTest();
            stopoverRoute(*this);
            projectHeader.easyAssist = v.easy;
            projectHeader.sidePanelTab = v.tab;
            // The same page number goes to every tab's field; only the field of the tab in use
            // matters for the view.
            routePage(projectHeader) = v.page;
            objectsPage(projectHeader) = v.page;
            textsPage(projectHeader) = v.page;
            easyViewPage(projectHeader) = uint8_t(v.page);
            // The damage comes last, since stopoverRoute() writes the slot and the point and would
            // undo it.
            breakage();
            const int32_t slot = projectHeader.currentSlot, point = projectHeader.currentPoint[0];
            drawSidePanel();
            // Painting has to treat a bad index as no selection without correcting it in the
            // project.
            EXPECT_EQ(projectHeader.currentSlot, slot);
            EXPECT_EQ(projectHeader.currentPoint[0], point);
        }
    }
    // A total over all the paints; it asks for at least one clearing, not for one in each case.
    EXPECT_GT(clears, 0);
    setGlobeViewServices(GlobeViewServices{});
}

TEST_F(PanelWindow, EasyStagePanelEnablesByTheStageAndThePoint) {
    struct Case {
        const char* name;
        bool points;
        int8_t lineOn, transport, transportOn;
        uint8_t motion;
        bool colour2, flightRow;
        const char* flightText;
    };
    // The second colour needs a route, the line switched on and an odd preset: 3 enables it, 2
    // does not. The flight row needs a route, transport on and motion mode 1.
    const Case kCases[] = {
        {"empty route", false, 1, 1, 1, 1, false, false, "0%"},
        {"even preset", true, 1, 2, 1, 1, false, true, "100%"},
        {"odd preset", true, 1, 3, 1, 1, true, true, "100%"},
        {"line off", true, 0, 3, 1, 1, false, true, "100%"},
        {"motorcycle", true, 1, 3, 1, 2, true, false, "0%"},
        {"transport off", true, 1, 3, 0, 1, true, false, "0%"},
    };
    for (const Case& c : kCases) {
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        projectHeader.easyAssist = 1;
        if (c.points) stopoverRoute(*this);
        projectHeader.easyLineShown[0] = c.lineOn;
        projectHeader.easyTransport[0] = c.transport;
        projectHeader.easyMotionMode[0] = c.transportOn;
        // The empty route has no point record to write to, so these values are set only when a
        // route was made.
        if (c.points) {
            // Written to point 0 although point 2 is selected: the stage's flight values are
            // expected from the route's first point.
            headObjectMotionMode(*trackRecord(0, 0)) = c.motion;
            trackRecord(0, 0)->flightAltitude = 100;
        }
        drawSidePanel();
        EXPECT_EQ(disabled(5002), !c.points) << c.name;
        EXPECT_EQ(disabled(5103), !c.colour2) << c.name;
        EXPECT_EQ(disabled(5205), !c.flightRow) << c.name;
        // The altitude stays 100 in the record even when the row is off; the field must show "0%"
        // then, as in the motorcycle case.
        EXPECT_EQ(fieldText(5208), c.flightText) << c.name;
        // Starting a route stays possible.
        EXPECT_FALSE(disabled(5007)) << c.name;
        EXPECT_FALSE(disabled(5011)) << c.name;
        EXPECT_FALSE(disabled(5000)) << c.name;
    }
}

TEST_F(PanelWindow, GlobalPageChecksTheFacingRadioOfTheTextOrientation) {
    // The orientation each radio stores (the radio command's values), and one no radio stores.
    struct Case {
        int8_t orientation;
        uint32_t checkedRadio;
    };
    // The radios do not follow the stored numbers: after 0 at 5606 come 3, 2 and 1. The value 7
    // belongs to no radio and falls back to the first.
    const Case kCases[] = {{0, 5606}, {3, 5607}, {2, 5608}, {1, 5609}, {7, 5606}};
    for (const Case& c : kCases) {
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        setAllControlsVisible(list, 0);
        projectHeader.easyAssist = 1;
        stopoverRoute(*this);
        easyViewPage(projectHeader) = 2;
        projectHeader.easyTextOrientation = c.orientation;
        computeScreenLayout(kPanelWindowW, kPanelWindowH);
        layoutControlsIn(list);
        drawSidePanel();
        for (uint32_t radio : {5606u, 5607u, 5608u, 5609u}) {
            // Stops the test before the next line would read through a null pointer.
            ASSERT_NE(control(radio), nullptr) << radio;
            // Checks all four radios each time, so a second one left checked fails as well as a
            // missing one.
            EXPECT_EQ(control(radio)->checked, radio == c.checkedRadio ? 1 : 0)
                << "orientation " << int(c.orientation) << ", radio " << radio;
        }
    }
}
