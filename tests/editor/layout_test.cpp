// The main window's rectangles and the placement of the 3D view.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "files/files.h"
#include "golden.h"
#include "project/globe_view.h"
#include "project/project.h"

// Declared outside the unnamed namespace, beside `LayoutRect`, so that GoogleTest finds it when it
// prints a mismatch. The golden dump is written with it too, so a change of format changes the
// golden text.
std::ostream& operator<<(std::ostream& os, const LayoutRect& r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

TEST(VideoPixelAspect, DecimalLiteralsAndSquareOutsideTheTable) {
    // The comparison is exact, so the function has to return these rounded decimals: 16.0 / 15 is
    // not equal to 1.0666667 and would fail. Kinds outside 1 to 5 count as square pixels.
    const struct {
        uint32_t kind;
        double aspect;
    } cases[] = {{0, 1.0},       {1, 1.0666667}, {2, 1.4222222}, {3, 0.8888889}, {4, 1.1851852},
                 {5, 1.3333334}, {6, 1.0},       {7, 1.0},       {0xFFFFFFFFu, 1.0}};
    for (const auto& c : cases) {
        projectHeader.pixelAspect = c.kind;
        EXPECT_EQ(videoPixelAspect(), c.aspect) << "kind " << c.kind;
    }
    // The project header is shared by the whole program, so the default is put back for later
    // tests.
    projectHeader.pixelAspect = 0;
}

// One window size with its inputs and the four results checked: the area reserved for the preview,
// the rectangle the 3D view really gets, the top of the timeline and the end of the catalogue
// strip.
struct LayoutCase {
    const char* name;
    int32_t w, h;
    LayoutInputs in;
    LayoutRect area, viewport;
    int32_t timelineY, stripEnd;
};

TEST(ComputeScreenLayout, PreviewFollowsTabCameraViewAndVideoShape) {
    // The inputs are video width, video height, pixel aspect kind, side panel tab, camera view and
    // preview fill. The variants below change one field each, so a differing result points at its
    // cause.
    const LayoutInputs hd{1920, 1080, 0, 0, 0, 1};
    LayoutInputs camTab = hd;
    camTab.sidePanelTab = kTabCamera;
    LayoutInputs camView = hd;
    camView.cameraView = 1;
    LayoutInputs noFill = hd;
    noFill.editorPreviewFill = 0;
    const LayoutInputs pal{720, 576, 1, kTabCamera, 0, 1};
    const LayoutInputs kind7{1000, 1000, 7, kTabCamera, 0, 1};
    const LayoutInputs zeroWidth{0, 1080, 0, kTabCamera, 1, 1};
    const LayoutInputs negativeHeight{1920, -5, 0, 0, 1, 1};
    // The preview may take 1024 - 370 = 654 by 720 - 320 = 400 pixels. A 16:9 video at full width
    // is 654 * 1080 / 1920 = 367 high and, in camera view, is centred at 42 + 33 / 2 = 58. PAL is
    // 768:576, so 400 high gives 533 wide at x 10 + 121 / 2 = 70. The timeline starts 54 below the
    // area's height: 367 gives 421, 400 gives 454.
    const LayoutCase cases[] = {
        {"Camera tab", 1024, 720, camTab, {10, 42, 654, 367}, {10, 42, 654, 367}, 421, 666},
        {"editor view", 1024, 720, hd, {0, 42, 654, 400}, {10, 42, 654, 400}, 454, 666},
        {"camera view", 1024, 720, camView, {0, 42, 654, 400}, {10, 58, 654, 367}, 454, 666},
        {"preview not filled", 1024, 720, noFill, {10, 42, 654, 367}, {10, 42, 654, 367}, 421, 666},
        {"PAL 4:3", 1024, 720, pal, {70, 42, 533, 400}, {70, 42, 533, 400}, 454, 666},
        {"kind 7 is square", 1024, 720, kind7, {137, 42, 400, 400}, {137, 42, 400, 400}, 454, 666},
        // Tall window: the timeline row lies at y 472 or lower.
        {"tall window", 1024, 900, camTab, {10, 42, 654, 367}, {10, 42, 654, 367}, 421, 666},
        {"tall filled", 1024, 900, hd, {0, 42, 654, 580}, {10, 42, 654, 580}, 634, 1012},
        {"video width 0", 1024, 720, zeroWidth, {10, 42, 654, 400}, {10, 42, 654, 400}, 454, 666},
        {"video height < 0", 1024, 720, negativeHeight, {0, 42, 654, 400}, {10, 42, 654, 400}, 454, 666},
    };
    for (const LayoutCase& c : cases) {
        const ScreenLayout l = layoutForWindow(c.w, c.h, c.in);
        EXPECT_EQ(l.previewArea, c.area) << c.name;
        EXPECT_EQ(l.previewViewport, c.viewport) << c.name;
        EXPECT_EQ(l.timelineArea.y, c.timelineY) << c.name;
        EXPECT_EQ(l.catalogueStripEnd, c.stripEnd) << c.name;
    }
}

TEST(ComputeScreenLayout, FixedBandsOfTheWindow) {
    // Unlike `layoutForWindow`, `computeScreenLayout` takes only the window size and reads the
    // rest from the project and the program settings, so these have to be set first.
    projectHeader.videoWidth = 1920;
    projectHeader.videoHeight = 1080;
    projectHeader.pixelAspect = 0;
    projectHeader.sidePanelTab = kTabCamera;
    projectHeader.viewMode = 0;
    programSettings.maximumEditorView = 1;
    computeScreenLayout(1024, 720);
    // A reference to the global, not a copy: its values change with the later
    // `computeScreenLayout` calls in this test.
    const ScreenLayout& l = screenLayout;
    EXPECT_EQ(l.windowWidth, 1024);
    EXPECT_EQ(l.windowHeight, 720);
    EXPECT_EQ(l.dialogAreaWidth, 1024);
    EXPECT_EQ(l.layoutOriginX, 0);
    EXPECT_EQ(l.layoutOriginY, 0);
    // The bands add up to the window: 674 + 350 = 1024 across, and 2 + 680 = 682 is where the
    // 38-pixel bottom bar starts, which ends at 720.
    EXPECT_EQ(l.mainArea, (LayoutRect{0, 2, 674, 680}));
    EXPECT_EQ(l.sidePanel, (LayoutRect{674, 19, 350, 659}));
    EXPECT_EQ(l.bottomBar, (LayoutRect{0, 682, 1024, 38}));
    EXPECT_EQ(l.timelineArea.x, 0);
    EXPECT_EQ(l.timelineArea.width, 674);
    EXPECT_EQ(l.timelineArea.spaceBelow, 680 - 367 - 38 - 20);
    // Leaving the Camera tab gives the preview the whole space and moves the timeline down.
    projectHeader.sidePanelTab = 0;
    // The tab alone changes nothing on screen; the layout has to be computed again before the
    // timeline's new position can be read.
    computeScreenLayout(1024, 720);
    EXPECT_EQ(screenLayout.timelineArea.y, 454);
    projectHeader.sidePanelTab = kTabCamera;
    computeScreenLayout(1024, 720);
    EXPECT_EQ(screenLayout.timelineArea.y, 421);
}

// Degenerate video sizes and windows never give a negative field.
TEST(ComputeScreenLayout, NoFieldIsNegative) {
    // Zero and negative sizes would make the video's shape a division by zero or a negative
    // factor, and the extreme ratios and the largest int32_t strain the scaling. The windows
    // include ones smaller than the fixed bands.
    const int32_t videos[][2] = {{0, 0}, {-1, 1080}, {1920, 0}, {1, 100000}, {100000, 1}, {2147483647, 1}};
    const int32_t windows[][2] = {{1024, 720}, {0, 0}, {200, 100}, {4000, 3000}};
    for (const auto& v : videos)
        for (const auto& w : windows)
            for (int16_t tab : {int16_t(kTabRoute), int16_t(kTabCamera)})
                for (int16_t view : {int16_t(0), int16_t(1)}) {
                    const ScreenLayout l = layoutForWindow(w[0], w[1], {v[0], v[1], 2, tab, view, 1});
                    // Walks the structure as a row of int32_t starting at its first member. This
                    // holds only while `windowWidth` comes first and every field is an int32_t; a
                    // field of another type would break the loop.
                    const int32_t* fields = &l.windowWidth;
                    for (size_t i = 0; i < sizeof(ScreenLayout) / sizeof(int32_t); ++i)
                        EXPECT_GE(fields[i], 0) << "field " << i << " video " << v[0] << "x" << v[1] << " window "
                                                << w[0] << "x" << w[1];
                    // The lower bound of 0 matters for small windows: a width of 200 leaves 200 -
                    // 370 = -170, so the viewport has to be empty.
                    EXPECT_LE(l.previewViewport.width, std::max(w[0] - 370, 0));
                    EXPECT_LE(l.previewViewport.height, std::max(w[1] - 320, 0));
                }
}

// Every field of the layout over a grid of windows, video formats, tabs, camera view and preview fill.
TEST(ComputeScreenLayout, GoldenGrid) {
    // Five windows, eight videos, two tabs, two views and two fill settings give 320 lines. Their
    // order follows the nesting of the loops, so a new entry or another nesting changes the golden
    // file.
    const int32_t windows[][2] = {{1024, 720}, {1280, 800}, {1920, 1080}, {1024, 1200}, {2560, 1440}};
    const struct {
        int32_t w, h;
        uint32_t kind;
    } videos[] = {{1920, 1080, 0}, {720, 576, 1}, {720, 576, 2}, {720, 480, 3}, {720, 480, 4},
                  {1440, 1080, 5}, {1080, 1920, 0}, {0, 0, 0}};
    std::ostringstream dump;
    // The heading is part of the compared text as well.
    dump << "# window video kind tab cameraView fill: main side bottom area viewport timeline(x y w below) strip\n";
    for (const auto& w : windows)
        for (const auto& v : videos)
            for (int16_t tab : {int16_t(kTabRoute), int16_t(kTabCamera)})
                for (int16_t view = 0; view < 2; ++view)
                    for (int32_t fill = 0; fill < 2; ++fill) {
                        const ScreenLayout l = layoutForWindow(w[0], w[1], {v.w, v.h, v.kind, tab, view, fill});
                        dump << w[0] << "x" << w[1] << " " << v.w << "x" << v.h << " " << v.kind << " " << tab << " "
                             << view << " " << fill << ": " << l.mainArea << " " << l.sidePanel << " "
                             << l.bottomBar << " " << l.previewArea << " " << l.previewViewport << " ("
                             << l.timelineArea.x << " " << l.timelineArea.y << " " << l.timelineArea.width << " "
                             << l.timelineArea.spaceBelow << ") " << l.catalogueStripEnd << "\n";
                    }
    expectMatchesGolden("screen_layout.txt", dump.str());
}

// ---- setPreviewViewport with a recording scene ------------------------------------------

std::vector<std::string> calls;
// Made-up addresses that are compared but never dereferenced; they only need to differ from each
// other and from null.
KST::Object* const kCurrent = reinterpret_cast<KST::Object*>(0x10);
KST::Object* const kHighlighted = reinterpret_cast<KST::Object*>(0x20);

// Only the two hooks that `setPreviewViewport` is expected to call are filled in; the others stay
// value-initialised. The lambdas need no capture because `calls` is at namespace scope.
EditorScene recordingScene() {
    EditorScene s{};
    s.resizeViews = [](int32_t w, int32_t h) {
        calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
    };
    s.setScreenSize = [](int32_t w, int32_t h) {
        calls.push_back("screen " + std::to_string(w) + "x" + std::to_string(h));
    };
    return s;
}

// The getters hand out the two marker pointers and the setters check that the same ones come back.
// A wrong object is recorded with a question mark, which makes the comparison of the call list
// fail.
GlobeViewServices recordingView() {
    GlobeViewServices v{};
    v.currentObject = [] { return kCurrent; };
    v.highlightedObject = [] { return kHighlighted; };
    v.setCurrentObject = [](KST::Object* o) { calls.push_back(o == kCurrent ? "setCurrent" : "setCurrent ?"); };
    v.setHighlightedObject = [](KST::Object* o) {
        calls.push_back(o == kHighlighted ? "setHighlighted" : "setHighlighted ?");
    };
    return v;
}

TEST(SetPreviewViewport, AppliesOnlyChangesButAlwaysRestoresTheSelection) {
    setEditorScene(recordingScene());
    setGlobeViewServices(recordingView());
    // Forgets any rectangle applied by an earlier test; otherwise the first step could find its
    // size already in place and skip the resize.
    resetAppliedViewport();
    // The steps build on each other, so their order matters. Repeating a rectangle drops only the
    // resize, a reset brings it back, and moving y from 42 to 43 resizes although the size is the
    // same. The screen size and both selections are set in every step.
    const struct {
        LayoutRect rect;
        bool reset;
        std::vector<std::string> expected;
    } steps[] = {
        {{10, 42, 654, 367}, false, {"resize 654x367", "screen 654x367", "setCurrent", "setHighlighted"}},
        {{10, 42, 654, 367}, false, {"screen 654x367", "setCurrent", "setHighlighted"}},
        {{10, 42, 654, 367}, true, {"resize 654x367", "screen 654x367", "setCurrent", "setHighlighted"}},
        {{10, 43, 654, 367}, false, {"resize 654x367", "screen 654x367", "setCurrent", "setHighlighted"}},
        {{0, 0, 1920, 1080}, false, {"resize 1920x1080", "screen 1920x1080", "setCurrent", "setHighlighted"}},
    };
    for (const auto& s : steps) {
        calls.clear();
        if (s.reset) resetAppliedViewport();
        setPreviewViewport(s.rect.x, s.rect.y, s.rect.width, s.rect.height);
        EXPECT_EQ(calls, s.expected);
        EXPECT_EQ(appliedViewport, s.rect);
        EXPECT_EQ(renderWidth, s.rect.width);
        EXPECT_EQ(renderHeight, s.rect.height);
    }
    // The recording hooks are removed so that later tests do not write into `calls`. What remains
    // is the case without a scene.
    setEditorScene(EditorScene{});
    setGlobeViewServices(GlobeViewServices{});
    setPreviewViewport(1, 2, 3, 4);   // no scene: nothing but the state
    EXPECT_EQ(appliedViewport, (LayoutRect{1, 2, 3, 4}));
}

}  // namespace
