// The Camera tab on a 1280 x 800 main window with the main window's own
// controls: golden dumps of every camera mode with its first-box choice, key
// editor page and sun cases; the edge cases of the modes; the boxes where
// they are painted; and the repairs (a degenerate flat-map extent, range 0,
// a globe fly effect on the flat map, a camera mode from a file beyond 5).
#include "panel_fixture.h"

#include "editor/golden.h"
#include "editor/value_setters.h"
#include "files/ui_text.h"
#include "project/globe_view.h"

#include <cfenv>
#include <cstring>
#include <functional>

namespace {

// Answer of the cameraSunSwitch service. The lambda that returns it captures nothing, so the value
// needs static storage; paint() zeroes it before a case may set it.
int16_t gSunSwitch = 0;

// The mode is stored unchecked, which lets the tests plant values beyond 5 such as 7 and 255.
void showCameraMode(uint8_t mode, int16_t page = 0) {
    projectHeader.sidePanelTab = 3;
    cameraPage(projectHeader) = page;
    projectHeader.cameraMode = mode;
}

// The values differ from the project's sun values below, so a drawn field shows which source it
// came from. Minute 615 is 10:15, and easeIn 0 beside easeOut 25 covers both the "Off" and the
// percent display.
void someEditValues() {
    CameraEditValues& v = cameraEditValues;
    v.longitude = 8.5;
    v.latitude = 47.25;
    v.range = 12000;
    v.azimuth = 33.3;
    v.pitch = 45;
    v.horizon = -2.5;
    v.stay = 75;
    v.easeIn = 0;
    v.easeOut = 25;
    v.dayMinute = 615;
    v.dayOfYear = 40;
    v.year = 2019;
}

// Start and arrival get different dates and times: minute 480 is 8:00 and minute 1020 is 17:00.
// Neither equals the 615 of the edit values.
void someProjectSun() {
    ProjectHeader& h = projectHeader;
    h.routeDayMinute = 480;
    h.routeDayOfYear = 100;
    h.routeDateYear = 2020;
    h.cameraDayMinute = 1020;
    h.cameraDayOfYear = 181;
    h.cameraDateYear = 2022;
}

// The name becomes the heading of the case in the golden dump; setUp runs after paint() has put
// the defaults in place, so it only states what differs.
struct PaintCase {
    const char* name;
    std::function<void()> setUp;
};

// Names and order are part of the golden text, so adding, renaming or moving a case changes the
// expected file as well.
const PaintCase kCases[] = {
    {"automatic, settings", [] { showCameraMode(0); projectHeader.cameraZoomCorrection = 1000; }},
    {"automatic, fly, start sun",
     [] {
         showCameraMode(0);
         flyInOutShown(projectHeader) = 1;
         flyOutEffect(projectHeader) = 3;
         flyOutTime(projectHeader) = 2;
     }},
    {"automatic, arrival sun", [] { showCameraMode(0); sunArrivalShown(projectHeader) = 1; }},
    {"manual, position, globe, own sun off", [] { showCameraMode(1); }},
    {"manual, position, globe, own sun on", [] { showCameraMode(1); gSunSwitch = 1; }},
    {"manual, view, one sun", [] { showCameraMode(1); cameraEditPage(projectHeader) = 1; globalSunPosition(projectHeader) = 1; }},
    {"manual, position, flat map",
     [] {
         showCameraMode(1);
         projectHeader.flatMapMode = 1;
         // The order is smallest longitude, smallest latitude, largest longitude, largest
         // latitude. The edit position 30, 15 set below lies inside, so it needs no correction.
         const double extent[4] = {0, 0, 120, 60};
         std::memcpy(projectHeader.flatMapExtent, extent, sizeof extent);
         cameraEditValues.longitude = 30;
         cameraEditValues.latitude = 15;
     }},
    {"static, position", [] { showCameraMode(2); }},
    {"static, view", [] { showCameraMode(2); cameraEditPage(projectHeader) = 1; }},
    {"simple, settings, position", [] { showCameraMode(3); }},
    {"simple, fly, view", [] { showCameraMode(3); flyInOutShown(projectHeader) = 1; cameraEditPage(projectHeader) = 1; }},
    {"drones, settings", [] { showCameraMode(4); rollMovement(projectHeader) = 1; }},
    {"drones, fly", [] { showCameraMode(4); flyInOutShown(projectHeader) = 1; }},
    {"extended, settings, own sun", [] { showCameraMode(5); gSunSwitch = 1; }},
    {"extended, fly, one sun", [] { showCameraMode(5); flyInOutShown(projectHeader) = 1; globalSunPosition(projectHeader) = 1; }},
    {"manual, editor page 2", [] { showCameraMode(1); cameraEditPage(projectHeader) = 2; }},
    {"page 1, GMT", [] { showCameraMode(0, 1); sunTimeBase(projectHeader) = 1; }},
    {"page 2", [] { showCameraMode(0, 2); }},
    {"mode 7 from a file", [] { showCameraMode(7); }},
};

// Fixture for the tab's tests. The base window is built first because the services and the control
// list are used on top of it, and it is torn down last, after this fixture has emptied its own
// services.
struct CameraTab : PanelWindow {
    void SetUp() override {
        PanelWindow::SetUp();
        gSunSwitch = 0;
        PanelServices sv{};
        sv.cameraSunSwitch = [] { return gSunSwitch; };
        setPanelServices(sv);
        setValueSetterServices(ValueSetterServices{});
    }
    void TearDown() override {
        setValueSetterServices(ValueSetterServices{});
        setGlobeViewServices(GlobeViewServices{});
        PanelWindow::TearDown();
    }
    // Paints one case from a known state. The order matters: the defaults come before setUp so
    // that the case can override them, and all controls are hidden first so that whatever is
    // visible afterwards was shown for this case. Layout follows setUp because the case decides
    // the mode and page.
    void paint(const std::function<void()>& setUp) {
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        projectHeader.frameRate = 25;
        currentFrame = 250;
        gSunSwitch = 0;
        someEditValues();
        someProjectSun();
        setAllControlsVisible(list, 0);
        setUp();
        layoutControlsIn(list);
        drawSidePanel();
    }
};

}  // namespace

// All cases go into one text and are compared once, so a difference in one case fails the whole
// dump; the "== name" headings tell which one it was.
TEST_F(CameraTab, DumpsMatchTheReviewedGolden) {
    std::string dump;
    for (const PaintCase& c : kCases) {
        paint(c.setUp);
        dump += std::string("== ") + c.name + "\n" + dumpShownControls(list);
    }
    expectMatchesGolden("../panel/golden/camera_tab_dumps.txt", dump);
}

TEST_F(CameraTab, FlyRowsReplaceTheCameraSettings) {
    paint([] {
        showCameraMode(0);
        flyInOutShown(projectHeader) = 1;
        flyInEffect(projectHeader) = 0;
        flyOutEffect(projectHeader) = 3;
    });
    for (uint32_t id : {380u, 381u, 382u, 383u}) EXPECT_TRUE(shown(id)) << id;
    // Control 381 belongs to the fly-in effect, which is 0 here, so it is locked; 383 belongs to
    // the fly-out effect 3 and stays usable.
    EXPECT_TRUE(disabled(381));
    EXPECT_FALSE(disabled(383));
    for (uint32_t id : {760u, 751u, 752u, 753u, 754u, 755u, 756u, 319u, 320u}) EXPECT_FALSE(shown(id)) << id;
    EXPECT_EQ(control(379)->checked, 1);
    EXPECT_EQ(control(378)->checked, 0);

    // The second paint starts from a reset project with the fly page off, so the rows must swap
    // back. The zoom correction counts tenths of a percent: 1000 reads "100.0%".
    paint([] {
        showCameraMode(0);
        projectHeader.cameraZoomCorrection = 1000;
    });
    EXPECT_EQ(fieldText(756), "100.0%");
    EXPECT_EQ(control(753)->value, 1000);
    for (uint32_t id : {380u, 381u, 382u, 383u}) EXPECT_FALSE(shown(id)) << id;
}

// The flat map offers 19 effects and the globe 24. Flat is painted first, so the second pass also
// proves that a shortened list grows back.
TEST_F(CameraTab, FlyListsFollowTheMapKind) {
    for (int16_t flat : {1, 0}) {
        paint([flat] {
            showCameraMode(3);
            flyInOutShown(projectHeader) = 1;
            projectHeader.flatMapMode = flat;
        });
        EXPECT_EQ(control(380)->groupSize, flat ? 19 : 24);
        EXPECT_EQ(control(382)->groupSize, flat ? 19 : 24);
    }
    const std::string flatIn = utf16ToUtf8(uiText(452)), flatOut = utf16ToUtf8(uiText(453));
    // The entries of a list are joined by '|', so the text after the last one is the final entry.
    // Without any '|', rfind gives npos, adding 1 wraps to 0 and the whole text would be compared.
    EXPECT_EQ(flatIn.substr(flatIn.rfind('|') + 1), "Fly In from bottom");
    EXPECT_EQ(flatOut.substr(flatOut.rfind('|') + 1), "Fly Out to bottom");
}

// Modes 3 to 5 lock the position controls and modes 1 and 2 leave them free. The test draws
// directly instead of through paint(), because it has to set the disabled flags itself just before
// drawing.
TEST_F(CameraTab, GeneratedModesLockTheEditPositionButNotTheZoom) {
    struct Case {
        uint8_t mode;
        bool locked;
    };
    const Case kCases[] = {{1, false}, {2, false}, {3, true}, {4, true}, {5, true}};
    for (const Case& c : kCases) {
        resetProjectForTest();
        setAllControlsVisible(list, 0);
        // Flags stay in the list from one case to the next, so a lock left by an earlier mode is
        // removed before this one is drawn.
        for (int32_t i = 0; i < list->count; ++i) list->items[i].flags &= ~kControlDisabled;
        setDisabled(327, 1);   // the zoom row keeps whatever state it had
        showCameraMode(c.mode);
        drawSidePanel();
        for (uint32_t id : {321u, 322u, 323u, 324u, 325u, 326u, 385u, 386u}) {
            EXPECT_TRUE(shown(id)) << int(c.mode) << " " << id;
            EXPECT_EQ(disabled(id), c.locked) << int(c.mode) << " " << id;
        }
        // Still disabled in modes 1 and 2, where the position controls are free, so drawing does
        // not touch this flag in either direction.
        EXPECT_TRUE(disabled(327)) << int(c.mode);
        EXPECT_EQ(control(319)->checked, 1);
    }
}

TEST_F(CameraTab, ManualModeShowsOffForNoEasingAndKeepsZeroPercentToType) {
    paint([] { showCameraMode(1); });
    EXPECT_EQ(fieldText(858), "25%");
    // The field was drawn with "Off" and keeps "0%" in its buffer for typing.
    EXPECT_EQ(fieldText(859), "0%");
    EXPECT_FALSE(disabled(859));
    // The knobs carry the plain numbers: easeIn 0, easeOut 25, the current frame 250 set by
    // paint() and the stay of 75.
    EXPECT_EQ(control(348)->value, 0);
    EXPECT_EQ(control(351)->value, 25);
    EXPECT_EQ(control(354)->value, 250);
    EXPECT_EQ(control(357)->value, 75);
}

// In the manual and extended modes the toggle appears only while the global sun is off, and the
// switch then decides whether the rows are usable. With one global sun the toggle goes and the
// rows are usable whatever the switch says. The automatic and simple modes read the project's
// start or arrival sun, the others the edit values.
TEST_F(CameraTab, SunRowsFollowTheModeAndTheSunSwitch) {
    struct Drawn {
        int32_t x, y;
    };
    // The drawing hook captures nothing, so it reaches the local vector through this static
    // pointer, which is aimed at the vector before the first paint.
    static std::vector<Drawn>* titles = nullptr;
    std::vector<Drawn> seen;
    titles = &seen;
    struct Case {
        const char* name;
        uint8_t mode;
        int16_t globalSun, sunSwitch, arrivalShown;
        bool toggle, enabled;
        int32_t titleX, titleY;   // 0: no sun title outside a box
        int32_t knobMinute;
        const char* clock;
        int32_t marked;           // 361, 362 or 0
    };
    const Case kCases[] = {
        {"manual, own sun off", 1, 0, 0, 0, true, false, 41, 404, 615, "10:15 o'clock", 0},
        {"manual, own sun on", 1, 0, 1, 0, true, true, 41, 404, 615, "10:15 o'clock", 0},
        {"manual, one sun", 1, 1, 0, 0, false, true, 20, 348, 615, "10:15 o'clock", 0},
        {"extended, own sun off", 5, 0, 0, 0, true, false, 41, 320, 615, "10:15 o'clock", 0},
        {"extended, one sun", 5, 1, 1, 0, false, true, 20, 292, 615, "10:15 o'clock", 0},
        {"static", 2, 0, 0, 0, false, true, 0, 0, 615, "10:15 o'clock", 0},
        {"automatic, start", 0, 0, 0, 0, false, true, 0, 0, 480, " 8:00 o'clock", 361},
        {"automatic, arrival", 0, 0, 0, 1, false, true, 0, 0, 1020, "17:00 o'clock", 362},
        {"simple, arrival", 3, 0, 0, 1, false, true, 0, 0, 1020, "17:00 o'clock", 362},
    };
    for (const Case& c : kCases) {
        // Starts from the services already installed, so the sun switch from SetUp keeps working
        // beside the new hook.
        PanelServices sv = panelServices();
        sv.textDrawn = [](uint32_t label, int32_t x, int32_t y, const char16_t* t) {
            if (label == 0 && utf16ToUtf8(t) == "Settings for sun positioning") titles->push_back({x, y});
        };
        setPanelServices(sv);
        // Titles of the case before would otherwise satisfy the search below.
        seen.clear();
        paint([&c] {
            showCameraMode(c.mode);
            globalSunPosition(projectHeader) = c.globalSun;
            sunArrivalShown(projectHeader) = uint8_t(c.arrivalShown);
            gSunSwitch = c.sunSwitch;
        });
        EXPECT_EQ(shown(360), c.toggle) << c.name;
        if (c.toggle) {
            EXPECT_EQ(control(360)->checked, c.sunSwitch) << c.name;
        }
        // The rows are expected in every case, also where they cannot be used: a sun that is
        // switched off locks them but does not hide them.
        for (uint32_t id : {339u, 340u, 341u, 342u, 343u, 344u, 345u, 346u, 347u, 877u, 878u, 879u}) {
            EXPECT_TRUE(shown(id)) << c.name << " " << id;
            EXPECT_EQ(disabled(id), !c.enabled) << c.name << " " << id;
        }
        const int32_t x = panelX(), y = panelY();
        // A titleX of 0 leaves the title unchecked for that case. Otherwise one drawing at the
        // expected place, counted from the panel's corner, is enough.
        if (c.titleX) {
            bool found = false;
            for (const Drawn& d : seen) found |= d.x == x + c.titleX && d.y == y + c.titleY;
            EXPECT_TRUE(found) << c.name;
        }
        EXPECT_EQ(control(339)->value, c.knobMinute) << c.name;
        EXPECT_EQ(fieldText(877), c.clock) << c.name;
        // Only the arrival cases reach minute 1020, so day and year must come from the same
        // arrival date, 181 and 2022, and not from the edit values 40 and 2019.
        if (c.knobMinute == 1020) {
            EXPECT_EQ(control(342)->value, 181) << c.name;
            EXPECT_EQ(control(345)->value, 2022) << c.name;
            EXPECT_EQ(fieldText(879), "2022") << c.name;
            EXPECT_EQ(fieldText(878), utf16ToUtf8(formatDayMonth(181))) << c.name;
        }
        // The start and arrival marks appear only in the modes that have both suns, and exactly
        // one of the two is checked.
        EXPECT_EQ(shown(361), c.marked != 0) << c.name;
        if (c.marked) {
            EXPECT_EQ(control(c.marked)->checked, 1) << c.name;
            EXPECT_EQ(control(c.marked == 361 ? 362 : 361)->checked, 0) << c.name;
        }
    }
}

TEST_F(CameraTab, PageOneShowsTheTimeBase) {
    paint([] {
        showCameraMode(2, 1);
        sunTimeBase(projectHeader) = 1;
    });
    EXPECT_TRUE(shown(659));
    EXPECT_EQ(control(659)->selectedIndex, 1);
    EXPECT_EQ(control(443)->checked, 1);
    // Sun rows and fly rows belong to page 0 and must be gone here, although the mode itself would
    // use the sun rows.
    EXPECT_FALSE(shown(339));
    EXPECT_FALSE(shown(380));
}

// The edit position 150, 2.5 lies outside the map on both axes. Longitude is pulled back to the
// maximum 120 and latitude up to the minimum 10, and the view is then moved there once.
TEST_F(CameraTab, FlatMapHoldsTheEditPositionInsideTheMapAndMovesTheView) {
    static double pose[6];
    static int resets = 0, moves = 0;
    // The counters are static for the captureless hook, so a repeated run would otherwise start
    // with the old count.
    moves = 0;
    GlobeViewServices view{};
    view.setCameraViewpoint = [](const double p[6], int reset) {
        std::memcpy(pose, p, sizeof pose);
        resets = reset;
        ++moves;
    };
    setGlobeViewServices(view);
    paint([] {
        showCameraMode(1);
        projectHeader.flatMapMode = 1;
        const double extent[4] = {-20, 10, 120, 60};
        std::memcpy(projectHeader.flatMapExtent, extent, sizeof extent);
        cameraEditValues.longitude = 150;
        cameraEditValues.latitude = 2.5;
    });
    EXPECT_EQ(cameraEditValues.longitude, 120);
    EXPECT_EQ(cameraEditValues.latitude, 10);
    ASSERT_EQ(moves, 1);
    EXPECT_EQ(resets, 1);
    // The pose starts with latitude, then longitude, then range, while the extent puts longitude
    // first.
    EXPECT_EQ(pose[0], 10);
    EXPECT_EQ(pose[1], 120);
    EXPECT_EQ(pose[2], 12000);
    // The knobs count 3600 steps per degree, so 120 degrees are 432000.
    EXPECT_EQ(control(321)->value, 120 * 3600);
    EXPECT_EQ(control(324)->value, 10 * 3600);
    // The percentages refer to the maximum of each axis: 120 of 120 is 100.00% and 10 of 60 is
    // 16.67%.
    EXPECT_EQ(fieldText(385), "100.00%");
    EXPECT_EQ(fieldText(386), "16.67%");
}

// ---- Pixels ---------------------------------------------------------------------------------------

TEST_F(CameraTab, StripAndManualBoxesSitWhereThePagePutsThem) {
    paint([] { showCameraMode(1); });
    const int32_t x = panelX(), y = panelY();
    const PanelLook& look = panelLook();
    // Packed as red, green, blue from the high byte down, the form in which pixel() values are
    // compared.
    const uint32_t box = uint32_t(look.boxColour[0]) << 16 | uint32_t(look.boxColour[1]) << 8 | look.boxColour[2];
    const uint32_t ground =
        uint32_t(look.groundColour[0]) << 16 | uint32_t(look.groundColour[1]) << 8 | look.groundColour[2];
    // With equal colours the checks below could not tell a box from the ground.
    ASSERT_NE(box, ground);
    // Right and bottom edges are exclusive, and hidden controls do not count because they cover
    // nothing.
    const auto onShownControl = [&](int32_t px, int32_t py) {
        for (int32_t i = 0; i < list->count; ++i) {
            const Control& c = list->items[i];
            if (c.visible && px >= c.x && px < c.x + c.width && py >= c.y && py < c.y + c.height) return true;
        }
        return false;
    };
    // Each section box starts at its top: the box's tint on its first rows where no
    // control covers it (the Position and View radios cover the top of the third), and on
    // its last rows; the ground above.
    const int32_t kBoxes[][2] = {{61, 80}, {145, 80}, {229, 108}, {341, 52}, {397, 108}};
    // The boxes lie 4 pixels apart: the first ends at 61 + 80 = 141 and the next begins at 145.
    // The row 2 above a top is therefore always in a gap. For the first box the sampled rows are
    // 63 and 137.
    for (const auto& [top, height] : kBoxes) {
        int open = 0, tinted = 0;
        for (int32_t row : {top + 2, top + height - 4})
            for (int32_t dx = 30; dx < 310; ++dx) {
                if (onShownControl(x + 8 + dx, y + row)) continue;
                ++open;
                tinted += pixel(x + 8 + dx, y + row) == box;
            }
        // Without at least one uncovered pixel the next check would pass as 0 equal to 0.
        EXPECT_GT(open, 0) << top;
        EXPECT_EQ(tinted, open) << top;
        EXPECT_EQ(pixel(x + 8 + 150, y + top - 2), ground) << top;
    }
    // The mode box: 244 x 42 from (x + 98, y + 15) behind choice 750; the ground just outside it.
    const Control* choice = control(750);
    ASSERT_TRUE(choice && choice->visible);
    // The scan stays 2 rows away from the top and bottom and 30 columns away from the sides, so
    // the edges of the box do not count. Pixels under the choice are skipped because its own
    // drawing covers the tint.
    int inside = 0, tinted = 0;
    for (int32_t py = y + 15 + 2; py < y + 15 + 40; ++py)
        for (int32_t px = x + 98 + 30; px < x + 98 + 244 - 30; ++px) {
            const bool onChoice = px >= choice->x && px < choice->x + choice->width && py >= choice->y &&
                                  py < choice->y + choice->height;
            if (onChoice) continue;
            ++inside;
            tinted += pixel(px, py) == box;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(tinted, inside);
    // The box fills rows 15 to 56, so 14 and 57 are the first rows outside it.
    for (int32_t dx : {30, 120, 200}) {
        EXPECT_EQ(pixel(x + 98 + dx, y + 14), ground) << dx;
        EXPECT_EQ(pixel(x + 98 + dx, y + 15 + 42), ground) << dx;
    }
    EXPECT_EQ(pixel(x + 98 + 244 + 1, y + 36), ground);
    // Between the two boxes the ground shows.
    EXPECT_EQ(pixel(x + 95, y + 36), ground);
}

// ---- Repairs ----------------------------------------------------------------------------------------

TEST_F(CameraTab, DegenerateExtentsRangeZeroAndForeignValuesPaintCleanly) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const Case kCases[] = {
        {"zero extent",
         [] {
             showCameraMode(1);
             projectHeader.flatMapMode = 1;
             std::memset(projectHeader.flatMapExtent, 0, sizeof projectHeader.flatMapExtent);
         }},
        {"empty extent, maxima not 0",
         [] {
             // Minimum and maximum are equal but not 0, so a guard that only looks for a zero
             // maximum would miss this extent.
             showCameraMode(2);
             projectHeader.flatMapMode = 1;
             const double extent[4] = {40, 40, 40, 40};
             std::memcpy(projectHeader.flatMapExtent, extent, sizeof extent);
         }},
        {"range 0, globe", [] { showCameraMode(1); cameraEditValues.range = 0; }},
        {"range 0, flat map",
         [] {
             // The range is negative here, not just 0, and the altitude scale is far from 1; the
             // knob and the percentage must still match those of the globe case.
             showCameraMode(1);
             projectHeader.flatMapMode = 1;
             altitudeScale = 60.7405775641;
             std::memset(projectHeader.flatMapExtent, 0, sizeof projectHeader.flatMapExtent);
             cameraEditValues.range = -50;
         }},
        {"fly effect 22 on the flat map",
         [] {
             // Effects 22 and 23 fit the globe's 24 entries but not the flat map's 19.
             showCameraMode(0);
             flyInOutShown(projectHeader) = 1;
             projectHeader.flatMapMode = 1;
             flyInEffect(projectHeader) = 22;
             flyOutEffect(projectHeader) = 23;
         }},
        {"mode 7", [] { showCameraMode(7); }},
        {"mode 255", [] { showCameraMode(255); }},
    };
    for (const Case& c : kCases) {
        resetProjectForTest();
        // A case may change this global, so each one starts again from 1.
        altitudeScale = 1.0;
        someEditValues();
        setAllControlsVisible(list, 0);
        c.setUp();
        CameraEditValues before;
        // Copied as raw bytes, padding included, because memcmp below compares padding too and a
        // plain assignment need not carry it over.
        std::memcpy(&before, &cameraEditValues, sizeof before);
        ProjectHeader header;
        std::memcpy(&header, &projectHeader, sizeof header);
        // From here a division by zero, an overflow or an invalid operation raises a signal
        // instead of quietly giving infinity or NaN. The traps enclose only the drawing and are
        // switched off before the checks.
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        drawSidePanel();
        fedisableexcept(FE_ALL_EXCEPT);
        // Drawing has to cope with the bad values without writing to the project or the edit
        // values. This differs from a flat map with a real extent, where the edit position is
        // moved.
        EXPECT_EQ(std::memcmp(&header, &projectHeader, sizeof header), 0) << c.name;
        EXPECT_EQ(std::memcmp(&before, &cameraEditValues, sizeof before), 0) << c.name;
        const std::string name = c.name;
        // The name of a case selects its extra checks, so renaming one can drop them without a
        // failure. "range 0, flat map" also has a zero extent, but its name brings only the range
        // checks.
        if (name.find("extent") != std::string::npos) {
            EXPECT_EQ(fieldText(385), "---") << c.name;
            EXPECT_EQ(fieldText(386), "---") << c.name;
        }
        if (name.find("range 0") != std::string::npos) {
            EXPECT_EQ(control(327)->value, 4645) << c.name;
            EXPECT_EQ(fieldText(387), "100.00%") << c.name;
        }
        if (name.find("fly effect") != std::string::npos) {
            EXPECT_EQ(control(380)->groupSize, 19);
            // Both lists fall back to their first entry on screen, while the header comparison
            // above shows that the stored 22 and 23 are kept.
            EXPECT_EQ(control(380)->selectedIndex, 0);
            EXPECT_EQ(control(382)->selectedIndex, 0);
        }
        // The position has to be 0, so only names that begin with "mode " match. For such modes
        // the page radios and the mode choice stay, which leaves a way to pick a known mode, and
        // the sections of the tab are hidden.
        if (name.find("mode ") == 0) {
            for (uint32_t id : {442u, 443u, 750u}) EXPECT_TRUE(shown(id)) << c.name << " " << id;
            for (uint32_t id : {380u, 319u, 321u, 339u, 354u, 361u, 378u, 760u})
                EXPECT_FALSE(shown(id)) << c.name << " " << id;
        }
    }
    // The scale is a global that later tests share, so it leaves here as 1.
    altitudeScale = 1.0;
}
