// The camera-key strip against recording fakes: hit tests and scrolling, the
// pictures it renders or keeps (stale marks, automatic renewal, one missing
// picture, no calculation, a failed allocation), the state it puts back, the
// marked frames, and the two button updaters.
#include "timeline_fixture.h"

#include "gui/skins/skins.h"

#include <cstring>

using namespace timeline_test;

namespace {

// Opaque test colours written into the strip's skin pieces (R, G, B).
constexpr uint8_t kPlainRgb[3] = {0, 0, 250}, kSelectedRgb[3] = {250, 0, 0}, kStaleRgb[3] = {0, 250, 0};
// Packs red into bits 16 to 23, green into 8 to 15 and blue into the low byte, the form in which
// the tests compare `pixel()`: {250, 0, 0} becomes 0xFA0000.
constexpr uint32_t pixelOf(const uint8_t rgb[3]) { return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]; }

// Saves a piece and fills it with one opaque colour; puts it back at the end.
struct PaintedPiece {
    // Points into the caller's skin piece and is not owned, so the piece must stay valid until the
    // destructor has written it back.
    uint8_t* piece;
    std::vector<uint8_t> saved;
    // The initialiser list copies the old bytes before the body overwrites them. Nothing checks w
    // and h against the piece, so they must be its real size: 162 x 110 means 71,280 bytes read
    // and written.
    PaintedPiece(uint8_t* p, int32_t w, int32_t h, const uint8_t rgb[3]) : piece(p), saved(p, p + size_t(w) * h * 4) {
        for (int32_t i = 0; i < w * h; ++i) {
            p[4 * i] = rgb[0], p[4 * i + 1] = rgb[1], p[4 * i + 2] = rgb[2], p[4 * i + 3] = 255;
        }
    }
    // Runs also when a failed ASSERT leaves the test early, so painted pieces do not reach the
    // next test.
    ~PaintedPiece() { std::memcpy(piece, saved.data(), saved.size()); }
};

struct KeyStripTest : TimelineFixture {
    // n camera keys, 100 frames apart, in manual mode; key 0 current.
    void makeKeys(int n) {
        // The whole key set is built through the editor's own insert and append calls, then key 0
        // is made current. The slots are expected to be empty beforehand, because the calls add
        // keys and remove none.
        projectHeader.cameraMode = 1;
        for (int k = 0; k < n; ++k) {
            // The frame is moved before each key is made, which puts key k at frame 100 * k. The
            // rendering test relies on this when it expects frames 0, 100 and 200.
            currentFrame = 100 * k;
            if (k == 0)
                insertCameraKey(0, 1, 0);
            else
                appendCameraKey(1, 20000);
        }
        // The loop leaves `currentFrame` at the last key, so both the current key and the frame
        // are brought back to the start.
        selectCameraKey(0);
        currentFrame = 0;
        // The arguments after the id are the visible width, the position and the total width:
        // three keys give a total of 3 * 166 = 498.
        setScrollRange(nullptr, list, kKeyStripScrollBarId, keyStripWidth(), 0, n * kKeyCellWidth);
    }
    // Gives the first n keys a zeroed picture and leaves later ones missing. The pointers are
    // overwritten without freeing, so those slots must be empty before the call.
    void givePictures(int n) {
        for (int k = 0; k < n; ++k)
            keyThumbnails[k] = static_cast<KeyThumbnail*>(std::calloc(1, sizeof(KeyThumbnail)));
    }
    int pictures() const { return countKeyThumbnails(); }
    // The colour of key k's frame at its top-left corner (cell x0 + 14, ty + 64).
    uint32_t frameColour(int k) const {
        // Subtracting the scroll position turns a strip position into a window position: key 1 is
        // sampled at kTx + 180 when unscrolled and at kTx + 80 when scrolled by 100. The sampled
        // pixel must still lie in the visible strip.
        return pixel(kTx + kKeyCellWidth * k - getScrollPosition(list, kKeyStripScrollBarId) + 14, kTy + 64);
    }
};

TEST_F(KeyStripTest, HitTestFindsTheCellUnderX) {
    // With the timeline at x 0 the x values in the table count directly from the strip's side of
    // the window.
    screenLayout.timelineArea.x = 0;
    makeKeys(3);
    struct Case {
        int32_t scroll;
        int x;
        int key;
    };
    // The key is (x + scroll - 15) / 166. Unscrolled, x 180 gives 165 / 166 = 0 and x 181 gives 1;
    // scrolled by 200, x 200 gives 385 / 166 = 2. Positions left of x 15 on an unscrolled strip,
    // or past the third cell at 513, give -1.
    const Case cases[] = {{0, 15, 0},   {0, 180, 0},  {0, 181, 1},   {0, 14, -1}, {0, 15 + 3 * 166, -1},
                          {0, -500, -1}, {166, 15, 1}, {166, 14, 0}, {200, 200, 2}};
    for (const Case& c : cases) {
        setScrollPosition(nullptr, list, kKeyStripScrollBarId, c.scroll);
        EXPECT_EQ(keyStripHitTest(c.x, 123), c.key) << "scroll " << c.scroll << ", x " << c.x;
    }
}

TEST_F(KeyStripTest, ScrollingBringsTheCurrentCellIntoView) {
    makeKeys(8);
    // The expected positions below are worked out for a width of 600, so the test stops here if
    // the layout changes it.
    ASSERT_EQ(keyStripWidth(), 600);
    struct Case {
        int32_t current, scroll, expected;
    };
    // A cell cut on the right is moved until its right edge meets the view's: key 3 ends at 664,
    // so the position becomes 664 - 600 = 64. Key 2 covers 332 to 498, inside the view from 64 to
    // 664, so nothing moves. A negative index ends up in the same place as one beyond the track.
    const Case cases[] = {
        {3, 0, 64},       // 166 x 4 - 0 = 664 > 600
        {0, 300, 0},      // left of the view: its left edge at the strip's left edge
        {2, 64, 64},      // already visible
        {1, 0, 0},
        {99, 0, 894},     // an index beyond the track counts as the count (166 x 9 - 600)
        {-4, 0, 894},
    };
    for (const Case& c : cases) {
        // The range is set anew for each row because the previous row moved it. Its total of 2000
        // leaves room for the view to end at 1494, which lies beyond the 1328 pixels of eight
        // cells.
        setScrollRange(nullptr, list, kKeyStripScrollBarId, 600, c.scroll, 2000);
        // Written directly rather than through `selectCameraKey`, so that indices outside the
        // track can be tried.
        projectHeader.currentPoint[kCameraSlot] = c.current;
        scrollKeyStripToCurrent();
        EXPECT_EQ(getScrollPosition(list, kKeyStripScrollBarId), c.expected) << "current " << c.current;
    }
}

TEST_F(KeyStripTest, MissingPicturesAreRenderedAsTheSettingsAllow) {
    // `present` counts the leading keys that already have a picture, and `failAllocations` how
    // many allocations the fake refuses. `renderMode` is compared with the mode of each rendered
    // frame, so it means nothing in rows that render none.
    struct Case {
        const char* what;
        int keys, present;
        int16_t calculation, mode, stale;
        int flags;
        int failAllocations;
        std::vector<int32_t> renderedFrames;
        int32_t renderMode;
        bool progressBox;
        int picturesAfter;
        int16_t staleAfter;
    };
    // Two or more missing pictures open the progress box unless flag 0x08 is set. Calculation 0
    // renders none; calculation 1 or flag 0x04 renders with mode 4. The stale mark discards
    // existing pictures only in automatic mode (0), which also clears it; in manual mode (1) both
    // pictures and mark stay.
    const Case cases[] = {
        {"plain redraw, all present", 3, 3, 2, 0, 0, 1, 0, {}, 0, false, 3, 0},
        {"one missing: no progress box", 3, 2, 2, 0, 0, 1, 0, {200}, 0, false, 3, 0},
        {"two missing: progress box", 3, 1, 2, 0, 0, 1, 0, {100, 200}, 0, true, 3, 0},
        {"no calculation", 3, 0, 0, 0, 0, 1, 0, {}, 0, false, 0, 0},
        {"fast setting", 2, 0, 1, 0, 0, 1, 0, {0, 100}, 4, true, 2, 0},
        {"fast flag", 2, 0, 2, 0, 0, 4, 0, {0, 100}, 4, true, 2, 0},
        {"flag 0x08: no box", 2, 0, 2, 0, 0, 0x0C, 0, {0, 100}, 4, false, 2, 0},
        {"automatic, stale: all renewed", 3, 3, 2, 0, 1, 1, 0, {0, 100, 200}, 0, true, 3, 0},
        {"manual, stale: kept and marked", 3, 3, 2, 1, 1, 1, 0, {}, 0, false, 3, 1},
        {"allocation fails: key skipped", 3, 0, 2, 0, 0, 1, 1, {100, 200}, 0, true, 2, 0},
        {"no key: nothing", 0, 0, 2, 0, 0, 1, 0, {}, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset `makeKeys` would add its keys to those of the previous row.
        resetProjectForTest();
        makeKeys(c.keys);
        givePictures(c.present);
        programSettings.previewCalculation = c.calculation;
        programSettings.calculationMode = c.mode;
        projectHeader.panelOptions3704[2] = c.stale;   // keyThumbnailsStale
        // Cleared after the set-up, so that only calls made by the redraw are counted.
        // `failAllocations` lives in the same log and therefore has to be set after this line.
        tlog() = TimelineLog{};
        tlog().failAllocations = c.failAllocations;
        refreshCameraKeyStrip(c.flags);
        EXPECT_EQ(tlog().thumbnailFrames, c.renderedFrames);
        for (int32_t m : tlog().thumbnailModes) EXPECT_EQ(m, c.renderMode);
        // The 160 x 90 offscreen target is opened and closed once around the whole batch, not once
        // per picture, and not at all when there is nothing to render.
        const bool rendered = !c.renderedFrames.empty() || c.failAllocations > 0;
        EXPECT_EQ(tlog().count("beginOffscreen 160x90"), rendered ? 1 : 0);
        EXPECT_EQ(tlog().count("endOffscreen"), rendered ? 1 : 0);
        EXPECT_EQ(tlog().count("openProgress"), c.progressBox ? 1 : 0);
        EXPECT_EQ(tlog().count("closeProgress"), c.progressBox ? 1 : 0);
        EXPECT_EQ(pictures(), c.picturesAfter);
        EXPECT_EQ(projectHeader.panelOptions3704[2], c.staleAfter);
    }
}

TEST_F(KeyStripTest, ProgressCountsTheMissingPicturesHandled) {
    // Frames are 100 apart and the fake export writes a value that depends on the frame, so the
    // last check can tell the keys' pictures apart: key 3 holds uint8_t(300) = 44.
    makeKeys(4);
    givePictures(1);   // keys 1, 2 and 3 missing
    refreshCameraKeyStrip(1);
    // Progress is reported as handled / missing * 100 before each picture, hence 0, 33.3 and 66.7
    // and no report of 100. The size is asserted because the next lines index the vector.
    ASSERT_EQ(tlog().progress.size(), 3u);
    EXPECT_FLOAT_EQ(tlog().progress[0], 0.0f);
    EXPECT_FLOAT_EQ(tlog().progress[1], 100.0f / 3);
    EXPECT_FLOAT_EQ(tlog().progress[2], 200.0f / 3);
    // Each picture holds what the export rendered at its key's frame.
    for (int k = 1; k < 4; ++k) EXPECT_EQ(keyThumbnails[k]->rgba[45][80][0], uint8_t(100 * k)) << k;
}

// Rendering a missing picture moves the current key, the frame and the view to that key. The test
// gives each of them a value that no key has or that differs from the first key's, so a forgotten
// restore shows.
TEST_F(KeyStripTest, EverythingMovedWhileDrawingIsPutBack) {
    makeKeys(3);
    projectHeader.currentPoint[kCameraSlot] = 1;
    cameraKeySelected[0] = 1, cameraKeySelected[1] = 1, cameraKeySelected[2] = 0;
    // Frame 137 lies between the keys at 100 and 200, so no rendered key could leave this value
    // behind.
    currentFrame = 137;
    cameraEditValues.latitude = 12.5, cameraEditValues.longitude = -33.25, cameraEditValues.range = 8000;
    cameraEditValues.azimuth = 45, cameraEditValues.pitch = -60, cameraEditValues.horizon = 3;
    cameraEditValues.dayMinute = 600;
    // The later `memcmp` covers the whole structure, including `dayMinute`, which the recorded
    // poses do not contain.
    const CameraEditValues before = cameraEditValues;
    for (int flags : {1, 0x21}) {
        // The pictures are freed in each round because only missing ones are rendered; with them
        // kept, the second round would move nothing and prove nothing.
        for (int k = 0; k < 3; ++k) freeKeyThumbnail(k);
        // Emptied so that `back()` below belongs to this redraw. The last pose sent to the view
        // has to be the edited one, otherwise the 3D view would stay at the last rendered key.
        tlog().poses.clear();
        refreshCameraKeyStrip(flags);
        EXPECT_EQ(pictures(), 3);
        EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 1);
        EXPECT_EQ(currentFrame, 137);
        EXPECT_EQ(std::memcmp(&cameraEditValues, &before, sizeof before), 0);
        EXPECT_EQ(std::vector<uint8_t>(cameraKeySelected, cameraKeySelected + 3), (std::vector<uint8_t>{1, 1, 0}));
        ASSERT_FALSE(tlog().poses.empty());
        EXPECT_EQ(tlog().poses.back(), (std::vector<double>{12.5, -33.25, 8000, 45, -60, 3}));
    }
}

TEST_F(KeyStripTest, FramesMarkTheCurrentAndSelectedKeysUnlessNoKeyIsCurrent) {
    // Piece 3 is the plain frame and piece 4 the marked one. Painting them in flat colours lets a
    // single pixel per cell tell which was drawn.
    PaintedPiece plain(keyStripImages[3], 162, 110, kPlainRgb), selected(keyStripImages[4], 162, 110, kSelectedRgb);
    makeKeys(3);
    givePictures(3);
    struct Case {
        int flags;
        int32_t current;
        std::vector<uint8_t> selection;
        std::vector<bool> marked;
    };
    // A frame is marked when its key is current or selected: in the first row key 0 is current and
    // key 2 selected, so both are marked and key 1 is not. Bit 0x20 suppresses both kinds of mark.
    const Case cases[] = {
        {1, 0, {0, 0, 1}, {true, false, true}},
        {0x21, 0, {0, 0, 1}, {false, false, false}},   // no frame marked, the current key neither
        {1, 2, {0, 0, 0}, {false, false, true}},
        {1, 7, {0, 0, 0}, {false, false, false}},      // an index from a file beyond the track: no current key
    };
    for (const Case& c : cases) {
        projectHeader.currentPoint[kCameraSlot] = c.current;
        std::copy(c.selection.begin(), c.selection.end(), cameraKeySelected);
        refreshCameraKeyStrip(c.flags);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(frameColour(k), pixelOf(c.marked[k] ? kSelectedRgb : kPlainRgb))
                << "flags " << c.flags << ", current " << c.current << ", key " << k;
    }
}

// Compares the window before and after a redraw pixel by pixel, so that drawing outside the
// strip's rectangle is found wherever it lands.
TEST_F(KeyStripTest, CellsStayInsideTheStrip) {
    PaintedPiece plain(keyStripImages[3], 162, 110, kPlainRgb), selected(keyStripImages[4], 162, 110, kSelectedRgb);
    makeKeys(6);
    givePictures(6);
    // At 100 the strip cuts a frame at both ends. Measured from kTx, key 0's frame runs from -86
    // to 76 and is cut at 10, and key 4's runs from 578 to 740 and is cut at 610.
    setScrollPosition(nullptr, list, kKeyStripScrollBarId, 100);
    const std::vector<uint32_t> before = back;
    refreshCameraKeyStrip(1);
    const int32_t left = kTx + 10, top = kTy + 61, right = left + 600, bottom = top + 114;
    int changedInside = 0;
    for (int32_t y = 0; y < kWindowH; ++y)
        for (int32_t x = 0; x < kWindowW; ++x) {
            const size_t i = size_t(y) * kWindowW + x;
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            // ASSERT ends the test at the first stray pixel; EXPECT could report thousands of
            // them.
            if (!inside)
                ASSERT_EQ(back[i], before[i]) << x << ", " << y;
            else
                changedInside += back[i] != before[i];
        }
    // Without this a redraw that draws nothing would pass the comparison above.
    EXPECT_GT(changedInside, 0);
    // This pixel lies 96 columns into key 0's frame, which shows that the cell is cut and not
    // shifted. Key 0 is current, hence the marked colour.
    EXPECT_EQ(pixel(left, top + 3), pixelOf(kSelectedRgb));   // key 0's frame cut at the strip's left edge
    EXPECT_EQ(pixel(kTx + kKeyCellWidth - 100 + 14, top + 3), pixelOf(kPlainRgb));
}

TEST_F(KeyStripTest, StaleMarkOnEveryPictureInManualMode) {
    // Piece 0 is the 42 x 42 stale mark, drawn at (133, 69) in the cell; the checks sample it 20
    // pixels in, near its middle.
    PaintedPiece stale(keyStripImages[0], 42, 42, kStaleRgb);
    makeKeys(2);
    givePictures(1);   // key 1 has no picture: no mark
    // Calculation 0 keeps key 1 without a picture. Any rendering setting would fill it during the
    // redraw and the second check would lose its subject.
    programSettings.previewCalculation = 0;
    programSettings.calculationMode = 1;
    projectHeader.panelOptions3704[2] = 1;
    refreshCameraKeyStrip(1);
    EXPECT_EQ(pixel(kTx + 133 + 20, kTy + 69 + 20), pixelOf(kStaleRgb));
    EXPECT_NE(pixel(kTx + kKeyCellWidth + 133 + 20, kTy + 69 + 20), pixelOf(kStaleRgb));
}

TEST_F(KeyStripTest, SelectionCountAndFreeingOnePicture) {
    makeKeys(4);
    givePictures(4);
    setAllCameraKeysSelected(1);
    cameraKeySelected[2] = 0;
    // Would raise the count to 4 if the loop ran over the whole table rather than over the four
    // keys.
    cameraKeySelected[10] = 1;   // beyond the track: not counted
    EXPECT_EQ(countSelectedCameraKeys(), 3);
    freeKeyThumbnail(1);
    // Indices below the table and at its capacity must be ignored. The final count of 3 shows that
    // only key 1 lost its picture.
    freeKeyThumbnail(-1);
    freeKeyThumbnail(kMaxTrackPoints);
    EXPECT_EQ(keyThumbnails[1], nullptr);
    EXPECT_EQ(pictures(), 3);
}

// Buttons 390, 392, 393, 394, 395, 396: E enabled, D disabled.
TEST_F(KeyStripTest, CameraPointButtonsFollowTheModeTable) {
    // Each state string has one letter per button, in the order of `ids`, and is chosen by the
    // blocked flag and by whether the copy buffer holds a camera key.
    struct Case {
        uint8_t mode;
        const char* states[4];   // blocked 0 / copy 0, blocked 0 / copy 1, blocked 1 / copy 0, blocked 1 / copy 1
    };
    // In mode 1 blocking disables 392, 394 and 396, and 394 also needs a copied key: EEEDEE
    // becomes EEEEEE once there is one. In mode 2 neither input changes anything.
    const Case cases[] = {
        {0, {"DDDDDD", "DDDDDD", "DDDDDD", "DDDDDD"}},
        {1, {"EEEDEE", "EEEEEE", "EDEDED", "EDEDED"}},
        {2, {"EEDDDD", "EEDDDD", "EEDDDD", "EEDDDD"}},
        {3, {"DEDDDD", "DEDDDD", "DDDDDD", "DDDDDD"}},
        {4, {"DEDDDD", "DEDDDD", "DDDDDD", "DDDDDD"}},
        {5, {"DEEDDD", "DEEEDD", "DDEDDD", "DDEDDD"}},
        {9, {"DEEDDD", "DEEEDD", "DDEDDD", "DDEDDD"}},   // any other value: as extended
    };
    const uint32_t ids[] = {390, 392, 393, 394, 395, 396};
    for (const Case& c : cases) {
        projectHeader.cameraMode = c.mode;
        // Bit 0 of v is the copy state and bit 1 the blocked state, so v = 2 means blocked without
        // a copied key, matching the order of `states`.
        for (int v = 0; v < 4; ++v) {
            tlog().copyHoldsCameraKey = v & 1;
            updateCameraPointButtons(v >> 1);
            std::string got;
            for (uint32_t id : ids) got += controlDisabled(list, id) ? 'D' : 'E';
            EXPECT_EQ(got, c.states[v]) << "mode " << int(c.mode) << ", blocked " << (v >> 1) << ", copy " << (v & 1);
        }
    }
}

// Shows that the strip's redraw passes the blocked state on to the buttons by itself: in mode 1
// button 392 depends on that state alone.
TEST_F(KeyStripTest, NoKeyOrAnIntroKeyBlocksTheKeyButtons) {
    projectHeader.cameraMode = 1;
    refreshCameraKeyStrip(1);
    EXPECT_TRUE(controlDisabled(list, 392));   // no key
    makeKeys(2);
    givePictures(2);
    refreshCameraKeyStrip(1);
    EXPECT_FALSE(controlDisabled(list, 392));
    // Key 0 is the current key after `makeKeys`. Marking it as an intro key blocks the button
    // although the track has keys.
    trackRecord(kCameraSlot, 0)->generatedKeyFlags = kIntroKeyMark;
    refreshCameraKeyStrip(1);
    EXPECT_TRUE(controlDisabled(list, 392));
}

// Per id: E enabled, D disabled, U untouched.
TEST_F(KeyStripTest, NavigationBandByTabRouteAndUndoDepth) {
    // The state strings below follow this order letter by letter, so the sixth letter is control
    // 205 and the eleventh is 214. Adding an id means adding a letter to each string.
    const uint32_t ids[] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 214, 220, 222, 223, 224, 229, 230, 231};
    struct Case {
        int16_t tab;
        int16_t inUse;
        uint8_t mode;
        const char* states;
    };
    const Case cases[] = {
        {0, 1, 1, "EEEEEEEEEEEEEEEEEE"},
        {kTabCamera, 1, 1, "DDDDEUEEUEUEEEEEEE"},
        {kTabCamera, 1, 2, "DDDDDUDDUDUEEEEEEE"},
        {0, 0, 1, "DDDDDDDDDDUEDDDUUU"},
        {kTabCamera, 0, 2, "DDDDDDDDDDUEDDDUUU"},
    };
    for (const Case& c : cases) {
        // Each row runs twice, with the controls first enabled and then disabled. A control counts
        // as untouched only if it keeps both starting states; a single run could not tell it from
        // one that was set to the same value.
        for (int before : {0, 1}) {
            for (uint32_t id : ids) setControlDisabled(nullptr, list, id, before);
            projectHeader.sidePanelTab = c.tab;
            projectHeader.currentSlot = 0;
            projectHeader.routeInUse[0] = c.inUse;
            projectHeader.cameraMode = c.mode;
            updatePointNavigationButtons();
            std::string want = c.states, got;
            // The reference lets the loop replace each U by the state set before the call, so that
            // one string comparison covers all ids.
            for (char& s : want)
                if (s == 'U') s = before ? 'D' : 'E';
            for (uint32_t id : ids) got += controlDisabled(list, id) ? 'D' : 'E';
            EXPECT_EQ(got, want) << "tab " << c.tab << ", in use " << c.inUse << ", mode " << int(c.mode);
        }
    }
}

TEST_F(KeyStripTest, TooltipsAndUndoButton) {
    struct Case {
        int16_t tab;
        int32_t undo;
        int32_t tips[6];   // 204-209; -2: as set before (untouched)
    };
    // The tooltip 7 is put on all six controls before the call, so a 7 in the second row means
    // that 205 and 208 were left alone on the Camera tab.
    const Case cases[] = {
        {0, 0, {819, 823, 821, 822, 824, 820}},
        {kTabCamera, 3, {811, 7, 816, 817, 7, 818}},
    };
    for (const Case& c : cases) {
        for (uint32_t id = 204; id <= 209; ++id) setControlTooltip(list, id, 7);
        projectHeader.sidePanelTab = c.tab;
        undoDepth = c.undo;
        updatePointNavigationButtons();
        // Control 464 depends on the undo depth alone and is disabled exactly at 0.
        EXPECT_EQ(controlDisabled(list, 464), c.undo == 0);
        for (uint32_t id = 204; id <= 209; ++id) EXPECT_EQ(controlTooltip(list, id), c.tips[id - 204]) << id;
    }
    // The depth is a global and the last row leaves it at 3, so it is put back for the tests that
    // follow.
    undoDepth = 0;
}

TEST_F(KeyStripTest, CurrentKeyBeyondTheTrackFromAFile) {
    makeKeys(2);
    givePictures(2);
    projectHeader.currentPoint[kCameraSlot] = 2500;   // past every table
    refreshCameraKeyStrip(1);
    EXPECT_TRUE(controlDisabled(list, 392));
    EXPECT_TRUE(controlDisabled(list, 396));
    // The redraw treats the index as "no current key" but does not correct the project's own
    // value.
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 2500);
    projectHeader.currentPoint[kCameraSlot] = -3;
    refreshCameraKeyStrip(1);
    EXPECT_TRUE(controlDisabled(list, 392));
}

}  // namespace

namespace {

// The four icons painted in colours of their own, each told by one pixel.
TEST_F(KeyStripTest, IntroKeyShowsTheIntroIconAndNoSunIcon) {
    // Four distinct colours, because the icons share one row in the cell and the test must tell
    // both which icon was drawn and which was not.
    const uint8_t intro[3] = {224, 16, 16}, outro[3] = {16, 224, 16}, key[3] = {16, 16, 224}, sun[3] = {224, 224, 16};
    PaintedPiece introIcon(keyStripImages[5], 13, 13, intro), outroIcon(keyStripImages[6], 13, 13, outro),
        keyIcon(keyStripImages[7], 13, 13, key), sunIcon(keyStripImages[8], 13, 13, sun);
    makeKeys(3);
    givePictures(3);
    trackRecord(kCameraSlot, 0)->generatedKeyFlags = kIntroKeyMark;   // presetKeyMark
    trackRecord(kCameraSlot, 0)->keyCurve = 1;                        // sunPositionSet
    trackRecord(kCameraSlot, 1)->keyCurve = 1;
    // Both marks are set on one key to fix their precedence: the intro icon wins.
    trackRecord(kCameraSlot, 2)->generatedKeyFlags = kOutroKeyMark | kIntroKeyMark;
    // The picture stores blue, green, red: 77, 88 and 99 are 0x4D, 0x58 and 0x63 and reappear as
    // 0x63584D. Row 40 and column 60 of the picture land 40 down and 60 across from its corner at
    // (15, 65) in the cell.
    keyThumbnails[1]->rgba[40][60][0] = 77, keyThumbnails[1]->rgba[40][60][1] = 88, keyThumbnails[1]->rgba[40][60][2] = 99;
    refreshCameraKeyStrip(1);
    // The icons start at y 156 and are 13 pixels high, so an offset of 6 samples their middle.
    const int32_t y = kTy + 156 + 6;
    EXPECT_EQ(pixel(kTx + 20 + 6, y), pixelOf(intro)) << "key 0: the intro icon";
    // Key 0 does have `keyCurve` set, so only its intro mark can keep the sun icon away.
    EXPECT_NE(pixel(kTx + 35 + 6, y), pixelOf(sun)) << "no sun icon on an intro key";
    EXPECT_EQ(pixel(kTx + 166 + 20 + 6, y), pixelOf(key)) << "key 1: the key icon";
    EXPECT_EQ(pixel(kTx + 166 + 35 + 6, y), pixelOf(sun)) << "key 1 sets its sun";
    EXPECT_EQ(pixel(kTx + 332 + 20 + 6, y), pixelOf(intro)) << "key 2: intro before outro";
    // The cell shows its key's picture (B, G, R).
    EXPECT_EQ(pixel(kTx + 166 + 15 + 60, kTy + 65 + 40), 0x63584Du);
}

}  // namespace
