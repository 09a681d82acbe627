// One preview frame per edit, the scene settings of a frame, through a recording scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "files/files.h"
#include "project/globe_view.h"
#include "project/header_fields.h"
#include "project/project.h"

namespace {

// One log for the scene, the route marks and the globe view, so that a single comparison checks
// the order of calls across all three.
std::vector<std::string> calls;
int pushes = 0;
SceneSettings lastPushed{};
// The two addresses are identities only: the recorders compare them and never read through them.
KST::Object* const kSelected = reinterpret_cast<KST::Object*>(0x100);
KST::Itinerary* const kRoute = reinterpret_cast<KST::Itinerary*>(0x200);
// Starts at 7 because a render is expected to see 1: finding 7 afterwards shows that the refresh
// put the old value back, not just some default.
int32_t sequenceFlag = 7;
int32_t realtimeFrame = -1;

// Any other object is logged as a question mark, so a call with the wrong pointer fails the
// comparison instead of passing as the selected one.
std::string name(KST::Object* o) { return o == kSelected ? "selected" : o ? "?" : "null"; }

EditorScene recordingScene() {
    EditorScene s{};
    s.resizeViews = [](int32_t w, int32_t h) { calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); };
    s.pushSceneSettings = [](const SceneSettings& settings) {
        ++pushes;
        lastPushed = settings;
        calls.push_back("push");
    };
    // A null buffer is logged as a render to the view, together with the sequence flag at that
    // moment. The flag is restored later, so this is the one place where its value during the
    // render can be seen.
    s.renderFrameWithCamera = [](uint8_t* buffer, int32_t, int32_t, int32_t, int32_t, bool) {
        calls.push_back(buffer ? "capture" : "render sequence " + std::to_string(sequenceFlag));
        return int32_t(1);
    };
    // The route is compared as an object because the scale call takes the base pointer type. The
    // percentage is rounded to a whole number to keep the log text stable.
    s.setObjectScale = [](KST::Object* o, double percent) {
        calls.push_back((o == reinterpret_cast<KST::Object*>(kRoute) ? "scale route " : "scale ? ") +
                        std::to_string(int(std::lround(percent))));
    };
    s.renderFrameAt = [](int32_t field, int32_t flag) {
        calls.push_back("renderFrameAt " + std::to_string(field) + " " + std::to_string(flag));
    };
    s.sequenceRenderActive = &sequenceFlag;
    s.realtimePreviewFrame = &realtimeFrame;
    return s;
}

// Puts the global project, layout and service tables into a known state for each test. The tables
// are shared by the whole program, so TearDown empties them again.
class PreviewRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        projectHeader = ProjectHeader{};
        projectHeader.videoWidth = 1920;
        projectHeader.videoHeight = 1080;
        projectHeader.currentSlot = 0;
        editorRouteViewSize(projectHeader) = 100;
        programSettings.maximumEditorView = 1;
        routeObjects[0] = kRoute;
        currentFrame = 12;
        setEditorScene(recordingScene());
        SceneEditServices marks{};
        marks.setRouteMarked = [](KST::Itinerary* r, bool marked) {
            calls.push_back(std::string(r == kRoute ? "route 0" : "route ?") + (marked ? " marked" : " unmarked"));
        };
        setSceneEditServices(marks);
        GlobeViewServices view{};
        // The camera range and the viewpoint's range differ on purpose: 125000 against 40000 tells
        // a test which of the two reached the pushed settings.
        view.getCameraRange = [](int) { return 125000.0; };
        view.getCameraViewpoint = [](double v[6]) {
            v[2] = 40000.0;
            return true;
        };
        view.currentObject = [] { return kSelected; };
        view.highlightedObject = [] { return kSelected; };
        view.setCurrentObject = [](KST::Object* o) { calls.push_back("current " + name(o)); };
        view.setHighlightedObject = [](KST::Object* o) { calls.push_back("highlighted " + name(o)); };
        setGlobeViewServices(view);
        computeScreenLayout(1024, 720);
        // Forgets the last applied rectangle, so the first refresh of a test has to place the
        // viewport again and logs a resize.
        resetAppliedViewport();
        // The guard starts set, meaning that the frame is already drawn; only a test's own
        // invalidatePreview leads to a new one.
        previewFrameDrawn = 1;
        // Cleared last, so that nothing logged during the setup above gets into a test's expected
        // list.
        calls.clear();
        pushes = 0;
        sequenceFlag = 7;
    }
    void TearDown() override {
        setEditorScene(EditorScene{});
        setSceneEditServices(SceneEditServices{});
        setGlobeViewServices(GlobeViewServices{});
        routeObjects[0] = nullptr;
    }
};

TEST_F(PreviewRefresh, ManyInvalidationsInOneEventGiveOneFrame) {
    invalidatePreview();        // a setter
    invalidatePreview();        // another setter in the same event
    refreshPreviewFrame();      // the shell's end of the event
    refreshPreviewFrame();      // nothing new: nothing drawn
    // The whole log for two invalidations and two refreshes. A second frame would append its calls
    // and break the equality. The flag reads 1 inside the render, and the route is scaled and
    // marked before it.
    const std::vector<std::string> expected = {
        "resize 654x400", "current selected", "highlighted selected",   // setPreviewViewport
        "renderFrameAt 24 0", "push", "scale route 200", "route 0 marked", "render sequence 1",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(realtimeFrame, 12);
    EXPECT_EQ(sequenceFlag, 7);   // restored
    EXPECT_EQ(previewFrameDrawn, 1);
}

// A changed layout alone draws nothing: the applied rectangle stays at the old one until
// invalidatePreview clears the guard, and the refresh after that picks up the new one.
TEST_F(PreviewRefresh, GuardedRefreshMovesNothingUntilTheNextInvalidation) {
    invalidatePreview();
    refreshPreviewFrame();
    projectHeader.sidePanelTab = kTabCamera;   // the viewport changes ...
    computeScreenLayout(1024, 720);
    calls.clear();
    refreshPreviewFrame();                      // ... but the guard is set
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(appliedViewport, (LayoutRect{10, 42, 654, 400}));
    invalidatePreview();
    refreshPreviewFrame();
    // The new height agrees with the 1920 x 1080 video size from SetUp: 654 x 1080 / 1920 =
    // 367.875, cut to 367.
    EXPECT_EQ(appliedViewport, (LayoutRect{10, 42, 654, 367}));
}

// The order around the render is what counts. With the Camera tab or the camera view the route is
// unmarked before the render, then scaled and marked again after it; in the editor view the
// scaling and marking come first, so they show in the picture. Only the Camera tab also sets the
// current and highlighted objects to null, and only there is no push expected.
TEST_F(PreviewRefresh, CameraPictureIsRenderedWithoutEditorMarks) {
    const struct {
        const char* name;
        int16_t tab;
        int16_t cameraView;
        std::vector<std::string> expected;
    } cases[] = {
        {"Camera tab", kTabCamera, 0,
         {"renderFrameAt 24 0", "route 0 unmarked", "current null", "highlighted null", "render sequence 1",
          "scale route 200", "route 0 marked"}},
        {"camera view", 0, 1,
         {"renderFrameAt 24 0", "push", "route 0 unmarked", "render sequence 1", "scale route 200",
          "route 0 marked"}},
        {"editor view", 0, 0,
         {"renderFrameAt 24 0", "push", "scale route 200", "route 0 marked", "render sequence 1"}},
    };
    for (const auto& c : cases) {
        projectHeader.sidePanelTab = c.tab;
        cameraView(projectHeader) = c.cameraView;
        computeScreenLayout(1024, 720);
        previewFrameDrawn = 1;
        invalidatePreview();
        // Cleared after the invalidation, so the log holds the refresh alone.
        calls.clear();
        refreshPreviewFrame();
        // Leave out what setPreviewViewport does (tested with the layout).
        std::vector<std::string> frame;
        // Keeps everything from the first renderFrameAt on. The viewport step logs current and
        // highlighted objects too, so filtering by the text of a call could not tell its entries
        // from those of the frame.
        bool started = false;
        for (const std::string& call : calls) {
            started = started || call.rfind("renderFrameAt", 0) == 0;
            if (started) frame.push_back(call);
        }
        EXPECT_EQ(frame, c.expected) << c.name;
    }
}

// The current route without its object: the others are still shown as not edited, nothing is scaled.
TEST_F(PreviewRefresh, RouteWithoutObjectIsHighlightedUnscaled) {
    // Slot 0 is the current slot, so the edited route has no object while slot 1 holds a different
    // one, which the recorder logs as "route ?".
    routeObjects[0] = nullptr;
    routeObjects[1] = reinterpret_cast<KST::Itinerary*>(0x300);
    invalidatePreview();
    refreshPreviewFrame();
    // Reset before the checks, because TearDown clears slot 0 only and the made-up pointer must
    // not reach a later test.
    routeObjects[1] = nullptr;
    EXPECT_EQ(calls.back(), "render sequence 1");
    EXPECT_EQ(calls[calls.size() - 2], "route ? unmarked");
    // rfind with position 0 matches only at the start of the text, so npos means that the call is
    // not a scale call.
    for (const std::string& call : calls) EXPECT_EQ(call.rfind("scale", 0), std::string::npos) << call;
}

// Easy assist overrides two settings in different ways: depth of field is switched off in the
// project header itself, whereas the haze is checked in the pushed settings, where its strengths
// must be 0 although all four switches were on.
TEST_F(PreviewRefresh, EasyAssistStoresDepthOfFieldOffAndClearsHaze) {
    projectHeader.easyAssist = 1;
    depthOfField(projectHeader) = 1;
    atmosphereEffect(projectHeader) = 1;
    for (int i = 0; i < 4; ++i) atmosphereOn(projectHeader, i) = 1;
    invalidatePreview();
    refreshPreviewFrame();
    EXPECT_EQ(depthOfField(projectHeader), 0);
    // Stops here without a push, since lastPushed would then still hold the settings of an earlier
    // test.
    ASSERT_EQ(pushes, 1);
    EXPECT_FALSE(lastPushed.dofEnabled);
    EXPECT_FALSE(lastPushed.atmosphereKept);
    EXPECT_EQ(lastPushed.groundAtmosphereStrength, 0);
    EXPECT_EQ(lastPushed.objectAtmoStrength + lastPushed.particleAtmoStrength + lastPushed.imageAtmoStrength +
                  lastPushed.textAtmoStrength + lastPushed.itineraryAtmoStrength,
              0);
    EXPECT_EQ(lastPushed.routeCameraRange, 40000.0);   // V from the viewpoint
}

// ---- computeSceneSettings -------------------------------------------------------------------------

SceneInputs inputsAt(double cameraRange) {
    // Both ranges get the same value, so a test need not know which of them a setting is computed
    // from. The width of 1440 enters the static shadow offset checked further down.
    SceneInputs in{};
    in.cameraRange = cameraRange;
    in.viewpointRange = cameraRange;
    in.renderWidth = 1440;
    return in;
}

TEST(ComputeSceneSettings, AutomaticWavesFollowTheCameraRange) {
    ProjectHeader h{};
    waveMode(h) = 2;
    const struct {
        double range, height;
    } cases[] = {{500, 0.1}, {59058.5, 50.05}, {118117, 100}, {200000, 100}, {300, 0.1}};
    for (const auto& c : cases) {
        const SceneSettings s = computeSceneSettings(h, inputsAt(c.range));
        EXPECT_NEAR(s.oceanWaveHeight, c.height, 1e-9) << c.range;
        EXPECT_TRUE(s.oceanWaveAutomatic);
    }
    waveMode(h) = 1;
    // Stored in tenths: 735 gives 73.5. The range is the one that gave 50.05 in automatic mode, so
    // the result also shows that mode 1 ignores it.
    h.waveHeight = 735;
    const SceneSettings manual = computeSceneSettings(h, inputsAt(59058.5));
    EXPECT_DOUBLE_EQ(manual.oceanWaveHeight, 73.5);
    EXPECT_FALSE(manual.oceanWaveAutomatic);
}

TEST(ComputeSceneSettings, CloudScaleMeetsAtHeight100) {
    ProjectHeader h{};
    // Equal bounds ask for one value within 1e-12. The cases at 100 and 600 fit 1 + height /
    // 10000, which gives 1.01 and 1.06; below 100 another curve applies, starting at 1.0018.
    const struct {
        int16_t height;
        double low, high;
    } cases[] = {{0, 1.0018, 1.0018}, {99, 1.0097, 1.00999}, {100, 1.01, 1.01}, {600, 1.06, 1.06}};
    for (const auto& c : cases) {
        h.cloudHeight = c.height;
        const double scale = computeSceneSettings(h, inputsAt(1e6)).cloudsScale;
        EXPECT_GE(scale, c.low - 1e-12) << c.height;
        EXPECT_LE(scale, c.high + 1e-12) << c.height;
    }
    // Just under the meeting point the scale must still be smaller than at 100, so raising the
    // clouds from 99 to 100 never lowers them.
    h.cloudHeight = 99;
    EXPECT_LT(computeSceneSettings(h, inputsAt(1e6)).cloudsScale, 1.01);
}

TEST(ComputeSceneSettings, CloudDriftByWindAndFrameTime) {
    ProjectHeader h{};
    h.windDirection = 90;
    h.windSpeed = 200;   // q = 4
    h.cloudShiftX = 180;
    SceneInputs in = inputsAt(1e6);
    in.frameTimeS = 10;
    const SceneSettings s = computeSceneSettings(h, in);
    // A wind direction of 90 degrees makes the cosine 0, so this axis hardly moves. The other one
    // starts at the stored shift of 180 degrees, pi, and gains 0.0025 x 4 x 10 = 0.1.
    EXPECT_NEAR(s.cloudsRotation[1], 0.0025 * std::cos(M_PI / 2) * 4 * 10, 1e-6);
    EXPECT_NEAR(s.cloudsRotation[2], M_PI + 0.0025 * 4 * 10, 1e-6);
    // 200 of progress at 10 per frame is 20 frames, and 20 frames at 25 per second are 0.8 s.
    EXPECT_EQ(frameTimeOfRouteProgress(200, 10, 25), 0.8);
    EXPECT_EQ(frameTimeOfRouteProgress(200, 0, 25), 0.0);   // no step yet: no drift, no infinity
    EXPECT_EQ(frameTimeOfRouteProgress(200, 10, 0), 0.0);
}

// Reflection and waves are requested in every case, so an expected false comes from the map or
// easy assist. A flat map needs the land mask, and easy assist needs a gloss other than 0.
TEST(ComputeSceneSettings, WaterNeedsGlobeOrLandMask) {
    const struct {
        const char* name;
        int16_t flatMap;
        bool landMask;
        uint8_t easy;
        int16_t gloss;
        bool reflection, waves;
    } cases[] = {
        {"globe", 0, false, 0, 0, true, true},
        {"flat map without land mask", 1, false, 0, 0, false, false},
        {"flat map with land mask", 1, true, 0, 0, true, true},
        {"easy assist without gloss", 0, false, 1, 0, false, false},
        {"easy assist with gloss", 0, false, 1, 2, true, true},
    };
    for (const auto& c : cases) {
        ProjectHeader h{};
        h.flatMapMode = c.flatMap;
        h.easyAssist = c.easy;
        waterGloss(h) = c.gloss;
        mapReflection(h) = 1;
        waveMode(h) = 1;
        // A character in this table entry is all that sets the land mask case apart from the flat
        // map without one.
        if (c.landMask) h.mapOptionTables[4] = 'L';
        const SceneSettings s = computeSceneSettings(h, inputsAt(1e6));
        EXPECT_EQ(s.mapReflection, c.reflection) << c.name;
        EXPECT_EQ(s.oceanWavesEnabled, c.waves) << c.name;
        // The ocean itself stays enabled in all cases, even where its reflection and waves are
        // off.
        EXPECT_TRUE(s.oceanEnabled);
    }
}

// Outside an output render the mode has no effect: modes 1 and 4 both give stereo 0 and stereo
// mode 4. In an output render mode 0 gives the same pair, modes 1 to 4 switch stereo on, and the
// unknown mode 9 gives -1 for both.
TEST(ComputeSceneSettings, StereoOnlyInOutputRenders) {
    const struct {
        bool output;
        int16_t mode;
        int8_t stereo, stereoMode;
    } cases[] = {
        {false, 1, 0, 4}, {false, 4, 0, 4}, {true, 0, 0, 4},   {true, 1, 1, -1},
        {true, 2, 1, -1}, {true, 3, 1, 4},  {true, 4, 1, 5},   {true, 9, -1, -1},
    };
    ProjectHeader h{};
    for (const auto& c : cases) {
        SceneInputs in = inputsAt(1e6);
        in.outputRender = c.output;
        in.stereoMode = c.mode;
        in.stereoEyeSeparation = 650;
        const SceneSettings s = computeSceneSettings(h, in);
        EXPECT_EQ(s.stereo, c.stereo) << c.output << " " << c.mode;
        EXPECT_EQ(s.stereoMode, c.stereoMode) << c.output << " " << c.mode;
        // 650 is divided by 10000. The separation and the fusion distance are filled in even when
        // stereo is off.
        EXPECT_FLOAT_EQ(s.eyeSeparation, 0.065f);
        EXPECT_FLOAT_EQ(s.fusionDistance, 0.02f);
    }
}

TEST(ComputeSceneSettings, LayerFadesOverTheCameraSlider) {
    // Slider position P = 4645 at 500 m, 0 at 21,576,525 m; stored start/end are 4645 - P.
    const struct {
        // Stored 4645 and 0 stand for slider positions 0 and 4645, so those fades span the whole
        // slider. Stored 2000 for both ends is a step at position 2645: at 500 m the position 4645
        // is past it, at the far end 0 is before it.
        int32_t kind, start, end;
        double range, factor;
    } cases[] = {
        {0, 4645, 0, 1e6, 1.0},
        {1, 4645, 0, 21576525, 0.0},     // fade in over the whole slider, farthest
        {1, 4645, 0, 500, 1.0},          // nearest
        {2, 4645, 0, 500, 0.0},
        {2, 4645, 0, 21576525, 1.0},
        {1, 2000, 2000, 500, 1.0},       // start = end: a step without transition
        {1, 2000, 2000, 21576525, 0.0},
        {2, 2000, 2000, 500, 0.0},
        {3, 4645, 0, 500, 0.0},          // any other kind fades out
    };
    for (const auto& c : cases)
        EXPECT_NEAR(layerFadeFactor(c.kind, c.start, c.end, c.range), c.factor, 1e-6)
            << c.kind << " " << c.start << " " << c.end << " " << c.range;
    ProjectHeader h{};
    // The first index picks the value (layer, kind, start, end) and the second the slot. Slot 0 is
    // at the nearest range with its fade in finished, so its opacity is the plain 80 percent.
    h.layerSelection3752[0][0] = 2;    // layer index
    h.layerSelection3752[1][0] = 1;    // fade in
    h.layerSelection3752[2][0] = 4645;
    h.layerSelection3752[3][0] = 0;
    h.layerOptions158924[0] = 80;      // opacity
    // A layer index of -1 marks an unused slot: it is passed on as -1 with opacity 0.
    h.layerSelection3752[0][1] = -1;
    // Slot 2 of the second table arrives at layerFades[5], three places further on. Its kind is 0,
    // no fade, so 40 gives 0.4.
    h.layerSelection158896[0][2] = 5;
    h.layerSelection158896[1][2] = 0;
    h.layerOptions2444[2] = 40;
    const SceneSettings s = computeSceneSettings(h, inputsAt(500));
    EXPECT_EQ(s.layerFades[0].layerIndex, 2);
    EXPECT_FLOAT_EQ(s.layerFades[0].opacity, 0.8f);
    EXPECT_EQ(s.layerFades[1].layerIndex, -1);
    EXPECT_EQ(s.layerFades[1].opacity, 0.0f);
    EXPECT_EQ(s.layerFades[5].layerIndex, 5);
    EXPECT_FLOAT_EQ(s.layerFades[5].opacity, 0.4f);
}

TEST(ComputeSceneSettings, LayerOpacityFollowsTheVisibilitySettings) {
    EXPECT_NEAR(cameraZoomPosition(500), 4645.0, 1e-6);
    EXPECT_NEAR(cameraZoomPosition(21576525), 0.0, 1e-6);
    EXPECT_NEAR(cameraZoomPosition(1e9), 0.0, 1e-6);   // read clamped to the slider's ends
    EXPECT_NEAR(cameraZoomPosition(0), 4645.0, 1e-6);
    // The range whose zoom position is 2000 (bisection: the position falls with the range).
    double nearR = 500, farR = 21576525;
    // Keeps a position above 2000 at nearR and one of at most 2000 at farR. 200 halvings are more
    // than enough to shrink the interval to the precision of a double.
    for (int k = 0; k < 200; ++k) {
        const double mid = (nearR + farR) / 2;
        (cameraZoomPosition(mid) > 2000 ? nearR : farR) = mid;
    }
    const double at2000 = nearR;
    // The cases below assume position 2000 exactly in the middle of a fade from 1000 to 3000, so
    // the test ends here if the search missed it.
    ASSERT_NEAR(cameraZoomPosition(at2000), 2000.0, 1e-6);
    // One map slot per case; start and end are stored as 4645 minus the zoom position.
    const struct {
        // Opacity is the fade factor times the maximum in percent. A fade out from 1000 to 3000 is
        // half done at 2000, and with maximum 60 gives 0.5 x 0.6 = 0.3. Steps at 1999 and 2001 lie
        // on either side of the position. Stored 9000 and -9000 become -4355 and 13645, clamped to
        // 0 and 4645.
        int16_t mode, start, end, maximum;
        double range;
        float opacity;
    } cases[] = {
        {0, 3484, 1161, 100, at2000, 1.0f},
        {0, 3484, 1161, 35, at2000, 0.35f},
        {1, 4645 - 1000, 4645 - 3000, 100, at2000, 0.5f},    // half way through the fade in
        {2, 4645 - 1000, 4645 - 3000, 60, at2000, 0.3f},     // half way through the fade out
        {1, 4645 - 2500, 4645 - 3000, 100, at2000, 0.0f},    // not yet begun
        {1, 4645 - 1000, 4645 - 1500, 100, at2000, 1.0f},    // done
        {1, 4645 - 1999, 4645 - 1999, 100, at2000, 1.0f},    // start equal to end: a step there
        {1, 4645 - 2001, 4645 - 2001, 100, at2000, 0.0f},
        {2, 4645 - 1999, 4645 - 1999, 100, at2000, 0.0f},
        {5, 4645 - 1000, 4645 - 3000, 100, at2000, 0.5f},    // any other kind fades out
        {0, 3484, 1161, 0, at2000, 0.01f},                   // maximum read clamped to 1 .. 100
        {0, 3484, 1161, 250, at2000, 1.0f},
        {1, 9000, -9000, 100, 500, 1.0f},                    // positions read clamped to 0 .. 4645
        {1, 9000, -9000, 100, 21576525, 0.0f},
    };
    for (const auto& c : cases) {
        ProjectHeader h{};
        h.layerSelection3752[0][1] = 3;   // slot 1 holds layer 3
        h.layerSelection3752[1][1] = c.mode;
        h.layerSelection3752[2][1] = c.start;
        h.layerSelection3752[3][1] = c.end;
        h.layerOptions158924[1] = c.maximum;
        const SceneSettings s = computeSceneSettings(h, inputsAt(c.range));
        EXPECT_EQ(s.layerFades[1].layerIndex, 3);
        EXPECT_NEAR(s.layerFades[1].opacity, c.opacity, 1e-5)
            << "mode " << c.mode << " " << c.start << ".." << c.end << " max " << c.maximum << " at " << c.range;
    }
}

TEST(ComputeSceneSettings, ColoursLightsShadowsAndFlatMapFilters) {
    ProjectHeader h{};
    // The top byte is 0, yet the ambient alpha is expected to be 1, so that byte is not used here.
    // The boundaries colour below does use it: 0x80 gives 128 / 255.
    h.ambientColour = 0x00102030;   // B 0x30, G 0x20, R 0x10
    boundariesColour(h) = 0x80FF0000;
    h.dynamicShadowIntensity = 50;
    h.staticShadowIntensity = 25;
    h.staticShadowDistance = 10;
    h.flatMapMode = 1;
    flatMapTint(h) = 0x00336699;
    routeWidthFollowsRange(h) = 1;
    // With the range 625000 the route width is 20000 x 625000 / 6250000 = 2000.
    SceneInputs in = inputsAt(625000);
    // The filters must exist as well as the flat map being on: the second computation clears this
    // flag alone, and the filters go off.
    in.flatMapFiltersExist = true;
    SceneSettings s = computeSceneSettings(h, in);
    EXPECT_FLOAT_EQ(s.ambientLight.r, 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(s.ambientLight.b, 0x30 / 255.0f);
    EXPECT_EQ(s.ambientLight.a, 1.0f);
    EXPECT_FLOAT_EQ(s.boundariesColour.r, 1.0f);
    EXPECT_FLOAT_EQ(s.boundariesColour.a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(s.shadowAmbient, 1.0f);          // atmosphere off: intensity / 50
    EXPECT_FLOAT_EQ(s.staticShadowAlpha, 0.25f);
    EXPECT_DOUBLE_EQ(s.staticShadowOffset, 5.0);     // 1440 / 2880 x 10
    EXPECT_DOUBLE_EQ(s.routeLineWidth, 2000.0);      // 20000 x C / 6250000
    EXPECT_TRUE(s.flatMapFilters);
    EXPECT_EQ(s.flatMapFilterOffsets[0].r, -1.0f);
    EXPECT_FLOAT_EQ(s.flatMapFilterOffsets[1].r, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(s.flatMapFilterOffsets[1].b, 0x99 / 255.0f);
    atmosphereEffect(h) = 1;
    in.flatMapFiltersExist = false;
    s = computeSceneSettings(h, in);
    // With the atmosphere on, the same intensity of 50 counts against 100 instead of 50, giving
    // 0.5 instead of 1.
    EXPECT_FLOAT_EQ(s.shadowAmbient, 0.5f);
    EXPECT_FALSE(s.flatMapFilters);
    // Effect 7 is reported as kept, unlike the effect 1 under easy assist in the refresh test
    // above.
    atmosphereEffect(h) = 7;
    EXPECT_TRUE(computeSceneSettings(h, in).atmosphereKept);
}

}  // namespace
