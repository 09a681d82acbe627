// The Objects tab's pages on the main window's own controls: golden control
// dumps of every page and sub-page, the edge cases of the head-object and
// stopover-object pages, and the object preview's pixels.
#include "objects_fixture.h"

#include "editor/golden.h"

#include <cstring>

namespace {

// Builds a three-point route of kinds 1, 0, 1 and selects point 2, the last one. The tests that
// call this then reach for record 2, key 2 or node 2 of slot 0, so the length of the route and the
// selected index have to change together with those uses.
void stopoverPoint(ObjectsWindow& f) {
    f.makeTestRoute({1, 0, 1});
    f.selectPoint(2);
}

// A stopover point with a 3D head object, a picture stopover object and set values.
void filledStopoverPoint(ObjectsWindow& f) {
    // The route has to exist before the record is fetched, since everything below writes into
    // point 2 of slot 0. The kinds and numbers differ from field to field, so that two swapped
    // controls would show up in a dump.
    stopoverPoint(f);
    WaypointRecord& w = *trackRecord(0, 2);
    w.headObjectKind = 1;
    headObjectMotionMode(w) = 1;
    headObjectFlightAltitude(w) = 120;
    w.stopoverObjectKind = 2;
    w.stopoverObjectSize = 150;
    w.objectFadeInKind = 1;
    w.objectFadeIn = 25;
    w.objectStop = 90;
    // Writes 80, 90 and 100 into three neighbouring channels starting at kChHeadSize. Only key 2
    // is touched, the key that belongs to the selected point.
    for (int k = 0; k < 3; ++k) trackSlots[0].channels[kChHeadSize + k].keys[2].value = 80.0 + 10 * k;
}

// Each entry pairs a name with a set-up that receives the fixture. The head entries built on
// filledStopoverPoint leave objectsPage as they find it, while the stopover entries set it to 1
// themselves. The last entry uses a page number above those of the real tabs.
const ObjectsWindow::PaintCase kPages[] = {
    {"head, no point", [](ObjectsWindow&) { objectsPage(projectHeader) = 0; }},
    {"head, supporting point",
     [](ObjectsWindow& f) {
         objectsPage(projectHeader) = 0;
         f.makeTestRoute({1, 0, 1});
         f.selectPoint(1);
     }},
    {"stopover, no point", [](ObjectsWindow&) { objectsPage(projectHeader) = 1; }},
    {"stopover, supporting point",
     [](ObjectsWindow& f) {
         objectsPage(projectHeader) = 1;
         f.makeTestRoute({1, 0, 1});
         f.selectPoint(1);
     }},
    {"head 0 position", [](ObjectsWindow& f) { filledStopoverPoint(f); headObjectPage(projectHeader) = 0; }},
    {"head 1 view", [](ObjectsWindow& f) { filledStopoverPoint(f); headObjectPage(projectHeader) = 1; }},
    {"head 2 fade", [](ObjectsWindow& f) { filledStopoverPoint(f); headObjectPage(projectHeader) = 2; }},
    {"head 3 effects, bounce",
     [](ObjectsWindow& f) {
         filledStopoverPoint(f);
         headObjectPage(projectHeader) = 3;
         // The effect choice is stored apart from the sub-page, so a set-up for the effects page
         // has to write both: sub-page 3, and here effect 3 within it.
         headObjectEffectShown(projectHeader) = 3;
     }},
    {"stopover 0 position",
     [](ObjectsWindow& f) {
         filledStopoverPoint(f);
         objectsPage(projectHeader) = 1;
         stopoverObjectPage(projectHeader) = 0;
     }},
    {"stopover 1 view",
     [](ObjectsWindow& f) {
         filledStopoverPoint(f);
         objectsPage(projectHeader) = 1;
         stopoverObjectPage(projectHeader) = 1;
     }},
    {"stopover 2 fade",
     [](ObjectsWindow& f) {
         filledStopoverPoint(f);
         objectsPage(projectHeader) = 1;
         stopoverObjectPage(projectHeader) = 2;
     }},
    {"stopover 3 effects, scale",
     [](ObjectsWindow& f) {
         filledStopoverPoint(f);
         objectsPage(projectHeader) = 1;
         stopoverObjectPage(projectHeader) = 3;
         stopoverObjectEffectShown(projectHeader) = 4;
     }},
    {"page 4 paints the strip alone", [](ObjectsWindow& f) { stopoverPoint(f); objectsPage(projectHeader) = 4; }},
};

}  // namespace

TEST_F(ObjectsWindow, ControlDumpsMatchTheReviewedGolden) {
    // All the cases are compared in one go with one stored text, so adding, removing or changing
    // an entry of kPages calls for a new golden file as well.
    expectMatchesGolden("../panel/golden/objects_dumps.txt", dumpCases(kPages));
}

// ---- Tab head and the current waypoint test ----------------------------------------------------------

TEST_F(ObjectsWindow, PagesWithoutAStopoverPointShowOnlyTheirInformationBox) {
    // Without a route the pages offer button 398, and with a supporting point selected they offer
    // 399. Both the head page (0) and the stopover page (1) are put through the two situations.
    struct Case {
        int16_t page;
        std::vector<int16_t> kinds;   // empty: no route
        uint32_t button;
        const char* title;
    };
    const Case kCases[] = {
        {0, {}, 398, "Information for route creation"},
        {1, {}, 398, "Information for route creation"},
        {0, {1, 0, 1}, 399, "Information on supporting point"},
        {1, {1, 0, 1}, 399, "Information on supporting point"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        // Each case starts from an empty project, so the cases don't depend on their order. Hiding
        // all controls afterwards means that whatever counts as shown was made visible by this
        // case's own paint.
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        setAllControlsVisible(list, 0);
        if (!c.kinds.empty()) {
            makeTestRoute(c.kinds);
            selectPoint(1);
        }
        paintObjects(c.page);
        EXPECT_TRUE(shown(c.button));
        // Checks the other button of the pair: a case that expects 398 must not show 399, and the
        // reverse.
        EXPECT_FALSE(shown(c.button == 398 ? 399 : 398));
        EXPECT_TRUE(drew(c.title));
        // Compares the whole set of visible group controls with the empty set, so a single control
        // left over from any group fails the test.
        EXPECT_EQ(shownAmong(allGroupIds()), std::set<uint32_t>{});
        const Control* b = control(c.button);
        EXPECT_EQ(b->x, panelX() + 14);
        EXPECT_EQ(b->y, panelY() + 141);
        // The tab buttons follow the page number: page 0 checks 422, page 1 checks 423, and the
        // free objects page below checks 424.
        EXPECT_EQ(control(422 + c.page)->checked, 1);
    }
    // The free objects page never shows either button.
    paintObjects(2);
    // Nothing was hidden since the last case, which left 399 visible, so this passes only if
    // painting page 2 takes the button away again.
    EXPECT_FALSE(shown(398));
    EXPECT_FALSE(shown(399));
    EXPECT_EQ(control(424)->checked, 1);
}

// The sub-pages run from 0 to 3. With 7 stored, the head group is still painted, but no sub-page
// group follows and none of the four sub-page buttons is checked. With sub-page 3 and effect 6,
// the effect group joins in, but no group for a single effect does.
TEST_F(ObjectsWindow, OutOfRangeSubPagesAndEffectsShowTheHeadAlone) {
    stopoverPoint(*this);
    trackRecord(0, 2)->headObjectKind = 1;
    headObjectPage(projectHeader) = 7;
    paintObjects(0);
    EXPECT_EQ(shownAmong(allGroupIds()), groupIds({PanelGroup::HeadObject}));
    for (uint32_t id : {639u, 640u, 641u, 588u}) EXPECT_EQ(control(id)->checked, 0) << id;
    headObjectPage(projectHeader) = 3;
    headObjectEffectShown(projectHeader) = 6;
    paintObjects(0);
    EXPECT_EQ(shownAmong(allGroupIds()), groupIds({PanelGroup::HeadObject, PanelGroup::HeadObjectEffect}));
    EXPECT_EQ(headObjectEffectShown(projectHeader), 6);   // not corrected
}

// ---- Head object page ----------------------------------------------------------------------------------

TEST_F(ObjectsWindow, HeadObjectKindDecidesWhatIsEnabled) {
    // One route serves all the cases: only the kind and the motion mode change between paints, so
    // each paint must also undo the disabled states that the previous kind left behind.
    stopoverPoint(*this);
    WaypointRecord& w = *trackRecord(0, 2);
    // Each flag stands for a set of controls that are enabled or disabled together. The text of
    // the flight field is listed separately because it doesn't follow from the flag: kind 0 has
    // the field disabled and still shows "120%", while kind 2 has it disabled and shows "0%".
    struct Case {
        int16_t kind;
        uint8_t motion;
        bool selection, flight, size, rows, effects;
        const char* flightField;
    };
    const Case kCases[] = {
        {0, 1, false, false, false, false, false, "120%"},  // Current: only the choice
        {1, 1, true, true, true, true, true, "120%"},
        {1, 2, true, false, true, true, true, "0%"},       // motorcycle: no flight altitude
        {2, 0, true, false, true, true, true, "0%"},
        {3, 1, false, false, true, true, false, "120%"},  // change adjustments: size, position, view
        {4, 1, false, false, false, false, false, "120%"},
    };
    // Stored once, outside the loop. Kind 3 comes after two cases that show "0%" and expects
    // "120%" again, so the zero may exist only in the display: a paint that wrote it back to the
    // record would fail there.
    headObjectFlightAltitude(w) = 120;
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " motion " << int(c.motion));
        w.headObjectKind = c.kind;
        headObjectMotionMode(w) = c.motion;
        // The controls of the head are checked on all four sub-pages, because they stay visible
        // whichever one is open. Rows of a sub-page are checked only while that sub-page is
        // painted. Sub-page 2 has no check of its own here; the fade test below covers it.
        for (int16_t sub = 0; sub < 4; ++sub) {
            headObjectPage(projectHeader) = sub;
            paintObjects(0);
            // The kind choice itself has to stay enabled for every kind, or the user could not get
            // back from a kind that disables the rest.
            EXPECT_FALSE(disabled(615));
            for (uint32_t id : {616u, 638u, 645u, 648u, 647u, 644u}) EXPECT_EQ(disabled(id), !c.selection) << id;
            for (uint32_t id : {649u, 650u, 651u, 652u}) EXPECT_EQ(disabled(id), !c.flight) << id;
            for (uint32_t id : {617u, 618u, 619u, 653u}) EXPECT_EQ(disabled(id), !c.size) << id;
            EXPECT_EQ(fieldText(652), c.flightField);
            if (sub == 0) {
                for (uint32_t id : {620u, 623u, 626u, 654u}) EXPECT_EQ(disabled(id), !c.rows) << id;
            }
            if (sub == 1) {
                for (uint32_t id : {643u, 629u, 632u, 602u}) EXPECT_EQ(disabled(id), !c.rows) << id;
            }
            if (sub == 3) {
                for (uint32_t id : {3400u, 3401u, 3402u, 3413u}) EXPECT_EQ(disabled(id), !c.effects) << id;
            }
        }
    }
}

TEST_F(ObjectsWindow, HeadObjectValuesComeFromTheKeyChannelsAtThePoint) {
    stopoverPoint(*this);
    WaypointRecord& w = *trackRecord(0, 2);
    w.headObjectKind = 1;
    const double kChannels[] = {87.9, 45.6, 2345, 1250, -12.5, 300.2, 1799};   // channels 8-14
    // The values are picked to show how they are turned into text. Fractions are cut towards zero:
    // 87.9 becomes 87 and -12.5 becomes -12, not -13. The two offsets are stored in hundredths of
    // a percent, so 2345 reads "23.45%" and 1250 reads "12.50%".
    for (int k = 0; k < 7; ++k) trackSlots[0].channels[kChHeadSize + k].keys[2].value = kChannels[k];
    headObjectStopsAtStopover(w) = 1;
    headObjectPage(projectHeader) = 0;
    paintObjects(0);
    EXPECT_EQ(control(617)->value, 87);
    EXPECT_EQ(fieldText(653), "87%");
    EXPECT_EQ(control(647)->checked, 0);   // shows 1 minus the stored value
    EXPECT_EQ(control(620)->value, 45);
    EXPECT_EQ(fieldText(654), "45°");
    EXPECT_EQ(fieldText(655), "23.45%");
    EXPECT_EQ(fieldText(656), "12.50%");
    // The view sub-page shows the later channels, so it needs a second paint: -12.5, 300.2 and
    // 1799 are entries 4 to 6 of the array above.
    headObjectPage(projectHeader) = 1;
    paintObjects(0);
    EXPECT_EQ(fieldText(600), "-12°");
    EXPECT_EQ(fieldText(601), "300°");
    EXPECT_EQ(control(635)->value, 1799);
}

// Painting the fade page changes the project here: an effect that can't apply at the selected
// point is set to 0 in the record itself, and its controls are disabled. The fade times are left
// as they are.
TEST_F(ObjectsWindow, HeadObjectFadeIsResetAtTheFirstAndLastPoint) {
    struct Case {
        std::vector<int16_t> kinds;
        int32_t point;
        bool inReset, outReset;
    };
    const Case kCases[] = {
        {{1, 0, 1}, 2, true, false},   // last point: nothing to fade into
        {{1, 0, 1}, 0, false, true},   // first point: nothing to fade out of
        {{1}, 0, true, true},          // a single point: both
        {{1, 1, 1}, 1, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.point);
        resetProjectForTest();
        projectHeader.currentSlot = 0;
        makeTestRoute(c.kinds);
        selectPoint(c.point);
        // Fetched anew for each case, after the reset and the new route, because the record
        // belongs to the route just built.
        WaypointRecord& w = *trackRecord(0, c.point);
        // Both effects start out non-zero and different, as do the times. A reset is therefore
        // visible, and fade-in and fade-out can't be mistaken for each other.
        headObjectFadeInEffect(w) = 2;
        headObjectFadeOutEffect(w) = 3;
        headObjectFadeInTime(w) = 40;
        headObjectFadeOutTime(w) = 60;
        headObjectPage(projectHeader) = 2;
        paintObjects(0);
        EXPECT_EQ(headObjectFadeInEffect(w), c.inReset ? 0 : 2);
        EXPECT_EQ(headObjectFadeOutEffect(w), c.outReset ? 0 : 3);
        EXPECT_EQ(disabled(850), c.inReset);
        EXPECT_EQ(disabled(854), c.outReset);
        for (uint32_t id : {851u, 852u, 853u, 603u}) EXPECT_EQ(disabled(id), c.inReset) << id;
        for (uint32_t id : {855u, 856u, 857u, 604u}) EXPECT_EQ(disabled(id), c.outReset) << id;
        EXPECT_EQ(fieldText(603), frameText(40));   // the stored times, whatever the effects
        EXPECT_EQ(fieldText(604), frameText(60));
    }
}

TEST_F(ObjectsWindow, HeadObjectPreviewIsTheOneInForceWithTheFlagHeld) {
    // The service functions below are lambdas without captures, so what they read and record has
    // to live in static variables. Each value is set again before the paint that depends on it.
    static int32_t flag = 0;
    static int32_t flagSeen = 0;
    static double timeAsked = -1;
    static int32_t answer = -1;
    ObjectsTabServices s{};
    s.sequenceRenderActive = &flag;
    s.activeModelWaypointAt = [](double time) {
        flagSeen = flag;
        timeAsked = time;
        return answer;
    };
    setObjectsTabServices(s);
    static int previews = 0;
    // Starts from the services already installed and replaces one entry, which keeps the others
    // working during the paint.
    PanelServices p = panelServices();
    p.poolPreview = [](const PoolObjectRecord&) -> const uint8_t* {
        ++previews;
        return nullptr;
    };
    setPanelServices(p);
    stopoverPoint(*this);
    // The time handed to the query must be the time of the selected point's key, so key 2 gets a
    // value that is easy to recognise.
    trackSlots[0].channels[kChLongitude].keys[2].time = 12.5;
    // The address only serves as a non-null mark and must not be dereferenced. Only node 0 is set,
    // so an answer of 1 finds a valid point without a scene object.
    KST::Object* node = reinterpret_cast<KST::Object*>(uintptr_t(0x1000));
    headObjectNodes[0] = node;
    trackRecord(0, 0)->headObjectKind = 1;
    struct Case {
        int32_t answer;
        int previews;
    };
    // Point 0 is in force and has a scene object; 1 has none; 5000 and -1 are no point.
    const Case kCases[] = {{0, 1}, {1, 0}, {5000, 0}, {-1, 0}};
    for (const Case& c : kCases) {
        answer = c.answer;
        previews = 0;
        flag = 0;
        paintObjects(0);
        // The query has to run while the flag is 1, and the flag has to be back at 0 once the
        // paint returns.
        EXPECT_EQ(flagSeen, 1);
        EXPECT_EQ(flag, 0);   // restored
        EXPECT_EQ(timeAsked, 12.5);
        EXPECT_EQ(previews, c.previews) << c.answer;
    }
    // The node table outlives this test, so the made-up address is taken out before another test
    // can come across it.
    headObjectNodes[0] = nullptr;
}

// ---- Stopover object page ----------------------------------------------------------------------------------

TEST_F(ObjectsWindow, StopoverObjectKindDecidesWhatIsEnabled) {
    stopoverPoint(*this);
    WaypointRecord& w = *trackRecord(0, 2);
    // Fade-in has a stored time of 50 but effect 0, while fade-out has both an effect and a time.
    // The two sides thus show a switched-off and a working effect on the same page.
    w.objectFadeInKind = 0;
    w.objectFadeIn = 50;
    w.objectFadeOutKind = 2;
    w.objectFadeOut = 30;
    w.objectStop = 70;
    stopoverObjectPlacement(w)[0] = 45.9;
    stopoverObjectPlacement(w)[1] = 2345;
    struct Case {
        uint8_t kind;
        bool head, animation;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(int(c.kind));
        w.stopoverObjectKind = c.kind;
        for (int16_t sub = 0; sub < 4; ++sub) {
            stopoverObjectPage(projectHeader) = sub;
            paintObjects(1);
            EXPECT_FALSE(disabled(520));
            for (uint32_t id : {521u, 522u, 523u, 524u, 470u, 549u}) EXPECT_EQ(disabled(id), !c.head) << id;
            // Only kind 1 enables this control. Kind 2 enables the rest of the head but not this
            // one.
            EXPECT_EQ(disabled(518), !c.animation);
            if (sub == 0) {
                for (uint32_t id : {526u, 529u, 532u, 471u}) EXPECT_EQ(disabled(id), !c.head) << id;
                EXPECT_EQ(control(526)->value, 45);
                EXPECT_EQ(fieldText(471), "45°");
                EXPECT_EQ(fieldText(472), "23.45%");
            }
            if (sub == 2) {
                EXPECT_EQ(disabled(800), !c.head);
                EXPECT_EQ(disabled(808), !c.head);
                // Stays disabled for every kind, because the fade-in effect is 0. The knob keeps
                // the stored 50 while its field shows zero frames. The fade-out and stop fields
                // show 30 and 70 frames for kinds 1 and 2, and zero frames for kind 0.
                EXPECT_TRUE(disabled(801));   // fade-in effect off
                EXPECT_EQ(disabled(805), !c.head);
                EXPECT_EQ(control(801)->value, 50);
                EXPECT_EQ(fieldText(811), frameText(0));
                EXPECT_EQ(fieldText(812), frameText(c.head ? 30 : 0));
                EXPECT_EQ(fieldText(813), frameText(c.head ? 70 : 0));
            }
            if (sub == 3) {
                for (uint32_t id : {3200u, 3201u, 3202u, 3213u}) EXPECT_EQ(disabled(id), !c.head) << id;
            }
        }
    }
}

// ---- The preview -------------------------------------------------------------------------------------------

TEST_F(ObjectsWindow, PreviewFitsPicturesAndSkipsUnknownFormats) {
    // A 112 x 84 catalogue preview: blue left half, red right half (B, G, R, A bytes in memory order of RGBA).
    static std::vector<uint8_t> pool(112 * 84 * 4);
    for (int y = 0; y < 84; ++y)
        for (int x = 0; x < 112; ++x) {
            uint8_t* p = &pool[(size_t(y) * 112 + x) * 4];
            // Byte 0 is red and byte 2 is blue. Column 55 gets 0, 0, 255 and paints as 0x0000FF;
            // column 56 gets 255, 0, 0 and paints as 0xFF0000.
            p[0] = x < 56 ? 0 : 255, p[1] = 0, p[2] = x < 56 ? 255 : 0, p[3] = 255;
        }
    // A 4 x 4 bottom-up RGB picture: its first row (the bottom) green, the rest white.
    static std::vector<uint8_t> picture(4 * 4 * 3, 255);
    static int32_t pictureFormat = 1;
    // The picture starts out white. Clearing bytes 0 and 2 of the first four pixels leaves only
    // the middle byte at 255, which is green.
    for (int x = 0; x < 4; ++x) picture[size_t(x) * 3] = 0, picture[size_t(x) * 3 + 2] = 0;
    PanelServices s = panelServices();
    s.poolPreview = [](const PoolObjectRecord&) -> const uint8_t* { return pool.data(); };
    s.scenePicture = [](KST::Object*, ScenePicture* out) {
        *out = {picture.data(), 4, 4, pictureFormat};
        return pictureFormat != 0;
    };
    setPanelServices(s);
    // A frame with a 3-pixel grey border and a clear inside (the skin's own piece may hide what it frames).
    static std::vector<uint8_t> frame(102 * 77 * 4, 0);
    // The border takes columns 0 to 2 and 99 to 101 and rows 0 to 2 and 74 to 76. What remains
    // clear is 96 x 71, the size of the picture box.
    for (int fy = 0; fy < 77; ++fy)
        for (int fx = 0; fx < 102; ++fx)
            if (fx < 3 || fy < 3 || fx >= 99 || fy >= 74)
                for (int k = 0; k < 4; ++k) frame[(size_t(fy) * 102 + fx) * 4 + k] = k == 3 ? 255 : 0x80;
    PanelLook look = panelLookFromSkin();
    look.objectPreviewFrame = frame.data();
    setPanelLook(look);
    stopoverPoint(*this);
    WaypointRecord& w = *trackRecord(0, 2);
    stopoverObjectNodes[2] = reinterpret_cast<KST::Object*>(uintptr_t(0x1000));
    const int32_t x = panelX(), y = panelY() + 143;

    w.stopoverObjectKind = 1;
    paintObjects(1);
    // Samples lie 10 and 85 pixels into the 96-pixel box, half-way down, well clear of the seam
    // between the colours at 48.
    const uint32_t left = pixel(x + 17 + 10, y + 1 + 35), right = pixel(x + 17 + 85, y + 1 + 35);
    EXPECT_EQ(left & 0xFF, 0xFFu) << std::hex << left;     // blue in 0xRRGGBB
    EXPECT_EQ(right >> 16, 0xFFu) << std::hex << right;    // red
    // Fitted into the 96 x 71 box at (x + 17, y + 144): blue or red inside, nothing of it outside.
    const auto pictureAt = [&](int32_t px, int32_t py) {
        const uint32_t c = pixel(px, py);
        return c == 0x0000FFu || c == 0xFF0000u;
    };
    int inside = 0, outside = 0;
    for (int32_t py = y - 4; py < y + 1 + 71 + 4; ++py)
        for (int32_t px = x + 17 - 4; px < x + 17 + 96 + 4; ++px) {
            const bool box = px >= x + 17 && px < x + 17 + 96 && py >= y + 1 && py < y + 1 + 71;
            (box ? inside : outside) += pictureAt(px, py) ? 1 : 0;
        }
    // The box holds 96 * 71 = 6816 pixels and 6674 are required. The 142 left over, two columns'
    // worth, allow for mixed colours where blue meets red.
    EXPECT_GE(inside, 94 * 71);
    EXPECT_EQ(outside, 0);

    w.stopoverObjectKind = 2;
    paintObjects(1);
    EXPECT_EQ(pixel(x + 17 + 48, y + 1), 0xFFFFFFu);       // top row: white (the picture's last row)
    EXPECT_EQ(pixel(x + 17 + 48, y + 1 + 70), 0x00FF00u);  // bottom row: green (its first row)

    // A picture in no format the blitter takes paints as no picture: the bar and the frame only.
    const auto box = [&] {
        std::vector<uint32_t> pixels;
        // Covers the 102 x 77 pixels of the frame, from (x + 14, y - 2), so a difference in the
        // border counts too.
        for (int32_t py = y - 2; py < y + 75; ++py)
            for (int32_t px = x + 14; px < x + 116; ++px) pixels.push_back(pixel(px, py));
        return pixels;
    };
    // Format 0 makes the service report failure, which gives the reference image. Format 7 reports
    // success with a picture that can't be drawn, and has to end in the same pixels.
    pictureFormat = 0;   // no picture at all
    paintObjects(1);
    const std::vector<uint32_t> barOnly = box();
    pictureFormat = 7;
    paintObjects(1);
    EXPECT_TRUE(box() == barOnly);
    EXPECT_EQ(pixel(x + 14, y - 2), 0x808080u);   // the frame's corner
    pictureFormat = 1;
    // The node table and the look are shared by all tests, so the made-up address and the test's
    // own frame are removed here.
    stopoverObjectNodes[2] = nullptr;
    setPanelLook(panelLookFromSkin());
}
