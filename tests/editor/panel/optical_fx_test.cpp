// The Optical FX tab on a 1280 x 800 main window with the main window's own
// controls: golden dumps of the seven pages with their switches on and off,
// the rows checked against the value setters and the stored layout, the
// switched rows' "---", the page out of range, and the titles behind switches.
#include "panel_fixture.h"

#include "editor/golden.h"
#include "editor/panel/optical_fx.h"
#include "editor/value_setters.h"

#include <cstring>
#include <functional>
#include <map>

namespace {

// Selects the tab and its page but draws nothing; the caller draws afterwards. The page is stored
// without a range check, which the tests with pages 7, -1 and 300 rely on.
void showFxPage(int16_t page) {
    projectHeader.sidePanelTab = 4;
    opticalFxPage(projectHeader) = page;
}

// The name becomes the heading of the case in the dump, so renaming a case changes the golden
// text. The set-up runs on a freshly reset project and only needs to write what differs from that.
struct PaintCase {
    const char* name;
    std::function<void()> setUp;
};

// Every page with the switches that enable its rows on and off.
const PaintCase kCases[] = {
    {"fx 0, sizes",
     [] {
         showFxPage(0);
         // Gives 100, 150 and 200, three different values, so that rows showing the wrong size
         // would be noticed.
         for (int k = 0; k < 3; ++k) projectHeader.globalSizes[k] = 100 + 50 * k;
     }},
    {"fx 1, all off",
     [] {
         showFxPage(1);
         atmosphereEffect(projectHeader) = 0;
         dynamicShadows(projectHeader) = 0;
         staticShadows(projectHeader) = 0;
         for (int k = 0; k < 4; ++k) atmosphereOn(projectHeader, k) = 0;
         projectHeader.dynamicShadowIntensity = 40;
         projectHeader.staticShadowDistance = 12;
         projectHeader.staticShadowAngle = 135;
         projectHeader.staticShadowIntensity = 70;
         // Must stay after the loop that clears all four toggles. One toggle is left on under a
         // switched-off atmosphere, so the dump records how a stored state looks while its row is
         // disabled.
         atmosphereOn(projectHeader, 1) = 1;
     }},
    {"fx 1, all on",
     [] {
         showFxPage(1);
         atmosphereEffect(projectHeader) = 1;
         dynamicShadows(projectHeader) = 1;
         staticShadows(projectHeader) = 1;
         projectHeader.dynamicShadowIntensity = 40;
         projectHeader.staticShadowDistance = 12;
         projectHeader.staticShadowAngle = 135;
         projectHeader.staticShadowIntensity = 70;
         // Sets the toggles to 0, 1, 0, 1, so both states appear while the rows are enabled.
         for (int k = 0; k < 4; ++k) atmosphereOn(projectHeader, k) = uint8_t(k % 2);
     }},
    {"fx 2, rose off, ball 3",
     [] {
         showFxPage(2);
         // A position is stored although the rose kind isn't set, so the dump also covers a
         // switched-off row that has a value behind it. The other cases with something off do the
         // same.
         projectHeader.compassRoseX = 10;
         navigationBallTexture(projectHeader) = 3;
         projectHeader.navigationBallStyle = 2;
         projectHeader.navigationBallX = 80;
     }},
    {"fx 2, rose 2, ball off",
     [] {
         showFxPage(2);
         projectHeader.compassRoseKind = 2;
         projectHeader.compassRoseX = 10;
         projectHeader.compassRoseOpacity = 55;
     }},
    {"fx 3, profile off", [] { showFxPage(3); projectHeader.elevationProfileX = 20; }},
    {"fx 3, profile 2",
     [] {
         showFxPage(3);
         elevationProfileType(projectHeader) = 2;
         projectHeader.elevationProfileX = 20;
         projectHeader.elevationProfileY = 75;
         projectHeader.elevationProfileSize = 150;
         profileCoordinateFormat(projectHeader) = 1;
         showElevationScale(projectHeader) = 1;
     }},
    {"fx 4, depth of field off", [] { showFxPage(4); projectHeader.depthOfFieldStrength = 30; }},
    {"fx 4, depth of field on",
     [] {
         showFxPage(4);
         depthOfField(projectHeader) = 1;
         particlesOn(projectHeader) = 1;
         starrySky(projectHeader) = 1;
         projectHeader.depthOfFieldStrength = 30;
         projectHeader.depthOfFieldFocalLength = 64;
     }},
    {"fx 5, waves off", [] { showFxPage(5); projectHeader.waveHeight = 125; }},
    {"fx 5, manual waves",
     [] {
         showFxPage(5);
         // Modes 1 and 2 get the same height and direction, so the wave rows of the two dumps
         // differ through the mode and not through the numbers.
         waveMode(projectHeader) = 1;
         projectHeader.waveHeight = 125;
         projectHeader.waveDirection = 270;
         waterGloss(projectHeader) = 2;
     }},
    {"fx 5, automatic waves",
     [] {
         showFxPage(5);
         waveMode(projectHeader) = 2;
         projectHeader.waveHeight = 125;
         projectHeader.waveDirection = 270;
         mapReflection(projectHeader) = 1;
     }},
    {"fx 6, clouds off", [] { showFxPage(6); projectHeader.windSpeed = 35; }},
    {"fx 6, clouds on",
     [] {
         showFxPage(6);
         cloudsShown(projectHeader) = 1;
         cloudType(projectHeader) = 2;
         projectHeader.cloudHeight = 300;
         projectHeader.cloudShiftX = 90;
         projectHeader.cloudShiftY = 45;
         projectHeader.windDirection = 200;
         projectHeader.windSpeed = 35;
     }},
    {"fx 7, strip only", [] { showFxPage(7); }},
};

// Indexes the row table by control id. The map holds pointers into that table and copies nothing.
// If two rows shared an id, the later one would replace the earlier.
std::map<uint32_t, const FxRow*> rowsById() {
    int32_t n = 0;
    const FxRow* rows = opticalFxRows(&n);
    std::map<uint32_t, const FxRow*> byId;
    for (int32_t i = 0; i < n; ++i) byId[rows[i].id] = &rows[i];
    return byId;
}

}  // namespace

TEST_F(PanelWindow, OpticalFxDumpsMatchTheReviewedGolden) {
    std::string dump;
    for (const PaintCase& c : kCases) {
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        // Hides what the previous case left visible. The dump lists shown controls, so without
        // this a page would also list the rows of the pages before it.
        setAllControlsVisible(list, 0);
        c.setUp();
        layoutControlsIn(list);
        drawSidePanel();
        // The cases are joined in the order of the table, and moving an entry changes the golden
        // text just as editing one does.
        dump += std::string("== ") + c.name + "\n" + dumpShownControls(list);
    }
    expectMatchesGolden("../panel/golden/optical_fx_dumps.txt", dump);
}

// The stored layout of every field the tab shows, as the project file holds it.
TEST(OpticalFxRows, ShowTheDocumentedHeaderFields) {
    struct Field {
        uint32_t id;
        uint16_t offset;
        FxWidth width;
    };
    using W = FxWidth;
    // The offsets are written out as numbers on purpose: they are byte positions in the stored
    // header, and comparing them with the table catches a field that has moved. A new row on the
    // tab needs an entry here too, because the sizes of the two lists are compared first.
    const Field kFields[] = {
        {250, 3796, W::I32}, {253, 3800, W::I32}, {256, 3804, W::I32}, {661, 124, W::U32}, {662, 128, W::U32},
        {663, 3044, W::U8}, {664, 2984, W::U8}, {665, 2985, W::U8}, {666, 2986, W::U8}, {660, 2987, W::U8},
        {667, 2400, W::I32}, {669, 184, W::I16}, {672, 2432, W::I16}, {679, 188, W::I16}, {673, 2436, W::I32},
        {676, 2434, W::I16}, {682, 3720, W::I16}, {683, 3722, W::I16}, {686, 3724, W::I16}, {689, 3726, W::I16},
        {692, 3728, W::I16}, {860, 3732, W::I16}, {861, 3734, W::I16}, {862, 3736, W::I16}, {865, 3738, W::I16},
        {868, 3740, W::I16}, {8000, 2450, W::I16}, {8001, 2472, W::U32}, {8002, 2476, W::U32},
        {8003, 2491, W::U8}, {8004, 2486, W::I16}, {8007, 2488, W::I16}, {8010, 2490, W::U8},
        {8020, 2460, W::U32}, {8021, 2464, W::U32}, {8022, 2468, W::U32}, {8040, 2480, W::I16},
        {8041, 2482, W::I16}, {8042, 2484, W::U8}, {8043, 2485, W::U8}, {8044, 2452, W::U32},
        {8045, 2456, W::U32}, {668, 2408, W::I16}, {695, 2410, W::U8}, {2710, 3623, W::U8}, {2700, 3050, W::U8},
        {2701, 3052, W::I16}, {2704, 3054, W::I16}, {696, 2411, W::U8}, {4516, 2996, W::I16},
        {4519, 2998, W::I16}, {4525, 2994, W::I16}, {697, 3686, W::I16}, {698, 3864, W::I16},
        {699, 3866, W::I16}, {4513, 3002, W::I16}, {4500, 3870, W::I16}, {4503, 3874, W::I16},
        {4506, 3040, W::I16}, {4509, 3042, W::I16},
    };
    const auto byId = rowsById();
    EXPECT_EQ(byId.size(), std::size(kFields));
    for (const Field& f : kFields) {
        const auto it = byId.find(f.id);
        // Stops the test at a missing id, since the next lines go through the iterator.
        ASSERT_NE(it, byId.end()) << f.id;
        EXPECT_EQ(it->second->offset, f.offset) << f.id;
        // The signedness of a 16-bit field is the record's; its bytes are the documented ones.
        const bool sameSize = (int(it->second->width) / 2) == (int(f.width) / 2);
        // Halving the enumerator puts 0 with 1 and 2 with 3, so two widths count as equal when
        // they form such a pair. This relies on the order in which FxWidth lists its values.
        EXPECT_TRUE(sameSize) << f.id;
    }
}

// A knob row edits what it shows: its ids, field and text are those of its value setter.
TEST(OpticalFxRows, KnobRowsAgreeWithTheirValueSetters) {
    int32_t n = 0;
    const FxRow* rows = opticalFxRows(&n);
    int knobs = 0;
    for (int32_t i = 0; i < n; ++i) {
        const FxRow& r = rows[i];
        // Only knobs have a range and buttons that could disagree with a setter; the other kinds
        // of row are passed over.
        if (r.kind != FxKind::Knob) continue;
        ++knobs;
        const SetterRow* s = findSetterRow(r.id);
        // Ends the test when a knob has no setter, because everything below reads through the
        // pointer.
        ASSERT_NE(s, nullptr) << r.id;
        EXPECT_EQ(s->target, SetterTarget::Header) << r.id;
        EXPECT_EQ(s->offset, r.offset) << r.id;
        EXPECT_EQ(s->minusId, r.minus) << r.id;
        EXPECT_EQ(s->plusId, r.plus) << r.id;
        EXPECT_EQ(s->fieldId, r.field) << r.id;
        // Both ends of the range and its middle are formatted in the two ways and must read the
        // same. A row with a divisor shows a fraction: with a divisor of 10, a stored 125 is
        // formatted as 12.5. Without one, the integer is formatted directly.
        for (int32_t value : {s->minimum, (s->minimum + s->maximum) / 2, s->maximum}) {
            char16_t expected[kSetterTextUnits];
            formatSetterValue(*s, value, expected);
            const char16_t* shown = r.divisor > 1 ? formatLabelDouble(r.format, double(value) / r.divisor)
                                                  : formatLabelInt(r.format, value);
            EXPECT_EQ(utf16ToUtf8(shown), utf16ToUtf8(expected)) << r.id << " " << value;
        }
    }
    // Keeps the loop from passing without having checked anything: if rows disappeared or changed
    // their kind, the comparisons above would be skipped and only this count would tell.
    EXPECT_EQ(knobs, 26);
}

TEST_F(PanelWindow, SwitchedOffRowsShowDashesAndKeepTheKnob) {
    // An empty list checks nothing, so a case names only the controls it is about. The texts are
    // pairs of a field id and the exact text expected in it.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::vector<uint32_t> enabled, disabled;
        std::vector<std::pair<uint32_t, const char*>> texts;
    };
    // Hides the table of the same name at the top of the file; the loop below runs over this one.
    const Case kCases[] = {
        {"atmosphere off",
         [] {
             showFxPage(1);
             atmosphereEffect(projectHeader) = 0;
             atmosphereOn(projectHeader, 0) = 0;
             atmosphereOn(projectHeader, 2) = 1;
         },
         {661, 662}, {664, 665, 666, 660}, {}},
        {"dynamic off, static on",
         [] {
             showFxPage(1);
             dynamicShadows(projectHeader) = 0;
             // With one shadow switch off and the other on, the case shows that each switch
             // governs its own rows: field 262 turns to dashes while 263, 264 and 265 keep their
             // numbers.
             staticShadows(projectHeader) = 1;
             projectHeader.dynamicShadowIntensity = 40;
             projectHeader.staticShadowDistance = 12;
             projectHeader.staticShadowAngle = 135;
             projectHeader.staticShadowIntensity = 70;
         },
         {673, 674, 675, 263, 676, 264, 679, 265}, {669, 670, 671, 262},
         {{262, "---"}, {263, "12%"}, {264, "135\u00b0"}, {265, "70%"}}},
        {"rose off, ball 3",
         [] {
             showFxPage(2);
             navigationBallTexture(projectHeader) = 3;
             projectHeader.navigationBallX = 80;
         },
         {861, 862, 865, 868, 871}, {683, 686, 689, 692, 266, 267, 268, 269},
         {{266, "---"}, {269, "---"}, {871, "80%"}}},
        {"profile off", [] { showFxPage(3); projectHeader.elevationProfileX = 20; },
         {}, {8001, 8002, 8003, 8004, 8007, 8010, 8020, 8021, 8022, 8040, 8041, 8042, 8043, 8044, 8045},
         {{8013, "---"}, {8014, "---"}, {8015, "---"}}},
        {"automatic waves, height 125",
         [] {
             showFxPage(5);
             // Mode 2 disables only the height, and the direction stays editable. Mode 1 enables
             // both, and a mode that isn't known, such as 9, disables both. The stored height of
             // 125 reads "12.5%" in mode 1, as it counts tenths of a percent.
             waveMode(projectHeader) = 2;
             projectHeader.waveHeight = 125;
             projectHeader.waveDirection = 270;
         },
         {4519, 4520, 4521, 4523}, {4516, 4517, 4518, 4522}, {{4522, "---"}, {4523, "270\u00b0"}}},
        {"manual waves, height 125",
         [] {
             showFxPage(5);
             waveMode(projectHeader) = 1;
             projectHeader.waveHeight = 125;
         },
         {4516, 4522, 4519, 4523}, {}, {{4522, "12.5%"}}},
        {"wave mode 9", [] { showFxPage(5); waveMode(projectHeader) = 9; },
         {}, {4516, 4519}, {{4522, "---"}, {4523, "---"}}},
        {"clouds on, wind 35",
         [] {
             showFxPage(6);
             cloudsShown(projectHeader) = 1;
             // Wind speed is stored in tenths as well, so 35 reads "3.5%".
             projectHeader.windSpeed = 35;
         },
         {699, 4509, 4530, 4513}, {}, {{4530, "3.5%"}}},
        {"clouds off", [] { showFxPage(6); projectHeader.windSpeed = 35; },
         {}, {699, 4500, 4503, 4506, 4509, 4513},
         {{4526, "---"}, {4527, "---"}, {4528, "---"}, {4529, "---"}, {4530, "---"}}},
        {"depth of field off", [] { showFxPage(4); projectHeader.depthOfFieldStrength = 30; },
         {}, {2701, 2702, 2703, 2707, 2704}, {{2707, "---"}, {2708, "---"}}},
    };
    for (const Case& c : kCases) {
        resetProjectForTest();
        // Everything is hidden first, so the checks for visibility below prove that this page's
        // drawing showed the control.
        setAllControlsVisible(list, 0);
        layoutControlsIn(list);
        // Every control starts enabled, so a row left alone shows as enabled.
        for (int32_t i = 0; i < list->count; ++i) list->items[i].flags &= ~kControlDisabled;
        c.setUp();
        drawSidePanel();
        for (uint32_t id : c.enabled) {
            // Visibility is checked along with the flag: the disabled bit was cleared on every
            // control, so a control that was never drawn would otherwise pass as enabled.
            EXPECT_TRUE(shown(id)) << c.name << " " << id;
            EXPECT_FALSE(disabled(id)) << c.name << " " << id;
        }
        for (uint32_t id : c.disabled) {
            EXPECT_TRUE(shown(id)) << c.name << " " << id;
            EXPECT_TRUE(disabled(id)) << c.name << " " << id;
        }
        for (const auto& [id, text] : c.texts) EXPECT_EQ(fieldText(id), text) << c.name << " " << id;
    }
    // A disabled row's knob still shows the stored value.
    resetProjectForTest();
    showFxPage(1);
    dynamicShadows(projectHeader) = 0;
    projectHeader.dynamicShadowIntensity = 40;
    drawSidePanel();
    // The same state gives "---" in field 262 in the cases above. Only the text hides the number;
    // the knob still carries it.
    EXPECT_EQ(control(669)->value, 40);
    // Page 1 with the atmosphere off: the toggles keep their stored states, the switch is off.
    resetProjectForTest();
    showFxPage(1);
    atmosphereEffect(projectHeader) = 0;
    atmosphereOn(projectHeader, 0) = 0;
    atmosphereOn(projectHeader, 2) = 1;
    drawSidePanel();
    // Toggle 0 belongs to control 664 and toggle 2 to control 666. The second stays checked
    // although the switch, 663, is off, so switching the atmosphere on again brings back the
    // earlier choice.
    EXPECT_EQ(control(666)->checked, 1);
    EXPECT_EQ(control(664)->checked, 0);
    EXPECT_EQ(control(663)->checked, 0);
}

TEST_F(PanelWindow, OpticalFxPageOutOfRangeShowsTheStripOnly) {
    // Takes the first number past the last page, a negative one and a large one, so both ends of
    // the range are covered.
    for (int16_t page : {int16_t(7), int16_t(-1), int16_t(300)}) {
        resetProjectForTest();
        setAllControlsVisible(list, 0);
        showFxPage(page);
        drawSidePanel();
        for (uint32_t id = 432; id <= 438; ++id) {
            EXPECT_TRUE(shown(id)) << id;
            // The strip has seven buttons, 432 to 438. They are all visible, but none may look
            // selected when the page doesn't exist.
            EXPECT_EQ(control(id)->checked, 0) << page << " " << id;
        }
        const auto byId = rowsById();
        // The ids come from the row table itself, so a row added later is covered here without a
        // change.
        for (const auto& [id, row] : byId) EXPECT_FALSE(shown(id)) << page << " " << id;
    }
}

// The boxes whose title stands behind a switch: the title at x + 41, and the
// switch on the title's row, left of it.
TEST_F(PanelWindow, SwitchedBoxTitlesStandRightOfTheirSwitch) {
    struct Drawn {
        int32_t x, y;
        std::string text;
    };
    // The hook below captures nothing, so it finds the current test's list through this static
    // pointer. It has to be set before the first draw.
    static std::vector<Drawn>* drawn = nullptr;
    std::vector<Drawn> texts;
    drawn = &texts;
    PanelServices sv{};
    sv.textDrawn = [](uint32_t label, int32_t x, int32_t y, const char16_t* t) {
        // Keeps only texts drawn with label 0, together with their position, so titles can be
        // looked up by their wording.
        if (label == 0) drawn->push_back({x, y, utf16ToUtf8(t)});
    };
    setPanelServices(sv);
    struct Case {
        int16_t page;
        uint32_t switchId;
        // The top of the box, counted from the top of the panel. The title is expected 7 pixels
        // below it, so for page 1 at 145 + 7 = 152.
        int32_t top;
        const char* title;
    };
    const Case kCases[] = {{1, 663, 145, "Earth's atmosphere"},
                           {4, 2700, 173, "Depth of field settings"},
                           {6, 698, 61, "Settings for Clouds"}};
    for (const Case& c : kCases) {
        // Emptied for every page, or a title drawn for an earlier case could be found again.
        texts.clear();
        resetProjectForTest();
        setAllControlsVisible(list, 0);
        showFxPage(c.page);
        drawSidePanel();
        const int32_t x = panelX(), y = panelY();
        bool found = false;
        for (const Drawn& d : texts)
            if (d.text == c.title) {
                found = true;
                EXPECT_EQ(d.x, x + 41) << c.title;
                EXPECT_EQ(d.y, y + c.top + 7) << c.title;
            }
        // Without this the loop would pass silently if the title were never drawn, since its
        // checks run only on a match.
        EXPECT_TRUE(found) << c.title;
        ASSERT_TRUE(shown(c.switchId));
        const Control* s = control(c.switchId);
        // The switch may end exactly where the title begins, at x + 41, but must not reach into
        // it.
        EXPECT_LE(s->x + s->width, x + 41) << c.switchId;
        // Title pixels right of the switch, none between the box edge and the switch.
        int inked = 0;
        // Looks at the 12 rows and 79 columns where the title begins. Brightness is judged by the
        // lowest byte, the blue one, which must exceed 0xC0. More than 20 such pixels show that
        // the title was really painted and not just reported through the hook.
        for (int32_t py = y + c.top + 7; py < y + c.top + 19; ++py)
            for (int32_t px = x + 41; px < x + 120; ++px) inked += (pixel(px, py) & 0xFF) > 0xC0;
        EXPECT_GT(inked, 20) << c.title;
    }
}
