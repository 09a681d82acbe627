// shell_harness.h: the command harness of the application shell. It runs the
// shell's real handlers on the real project tables and undo history, with
// recording fakes in both service tables, a fake globe (a viewpoint and
// scripted picks), scripted dialog answers and a fake millisecond clock.
//
//   ShellHarness h;                       // project defaults, empty history, mainControls
//   h.character('0');                     // a typed character through the loop
//   EXPECT_EQ(projectHeader.currentSlot, 9);
//   h.key(kVkF1, kModShift);              // a key with modifiers
//   h.pointer(kGuiEventLeftDown, x, y);   // pointer events in main-window pixels
//   h.click(id); h.press(id, value);      // a control clicked, a value control set
//   EXPECT_TRUE(h.called("invalidatePreview"));
//   EXPECT_EQ(h.newestUndoCode(), 19);
//   h.watchRepaint(); ...; EXPECT_TRUE(h.repainted());   // the editor's real repaint
//   EXPECT_EQ(appliedViewport, screenLayout.previewViewport);   // the editor's real placement
//
// The editor's own drawing and placement (repaintEditor, setPreviewViewport)
// are the real ones: a test watches their effect, not a call.
// Every event goes through runEventLoopTurnWith, so the loop's own per-turn
// and idle work run as in the program. The main window is a back buffer in memory.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation.h"
#include "app/shell/shell.h"
#include "app/wiring/shell_wiring_internal.h"
#include "dialogs/realtime_preview.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "project/project.h"
#include "undo/undo.h"

class ShellHarness {
public:
    // The fake globe: the camera's viewpoint (latitude, longitude, range, heading, pitch, roll).
    double view[6] = {50.0, 10.0, 21576525.0, 0.0, 0.0, 0.0};
    int lastViewReset = -1;
    // Scripted picks, taken front first; empty: nothing picked.
    std::deque<KST::Object*> objectPicks;
    std::deque<std::pair<KST::Itinerary*, int32_t>> routePicks;
    double geoLatitude = 45.0, geoLongitude = 7.0;   // what pickGlobePosition answers
    bool geoHit = true;                               // false: the point lies beside the globe
    int elementKind = 0;                              // pickSceneElement's answer
    int attributeKind = 0;                            // 0 none, 1 waypoint, 2 camera key copied
    KST::Itinerary* routeObject = nullptr;            // currentRouteObject's answer
    // Scripted dialog answers, taken front first; empty: -1 (no answer).
    std::deque<int> answers;
    // The fake clock in milliseconds.
    uint32_t clockMs = 100000;
    // Every service and dialog call, in order, by entry name.
    std::vector<std::string> calls;

    ShellHarness() {
        instance() = this;
        freeAllTrackRecords();
        clearTrackRecordPointers();
        resetTracks();
        resetProjectDefaults();
        projectHeader.easyAssist = 0;
        projectHeader.frameRate = 25.0;
        recordUndo(kUndoClearHistory);
        undoDepth = 0;
        projectModified = 0;
        currentFrame = 0;
        altitudeScale = 1.0;
        quitRequested = 0;
        pressState = ShellPressState();
        cameraFlight = CameraFlight();
        KST::cameraRangeStale = false;
        terrainHeightFlags[0] = terrainHeightFlags[1] = 0;
        window.hwnd = nullptr;
        window.width = kWidth, window.height = kHeight, window.stride = kWidth;
        window.outerWidth = kWidth + frameExtraWidth, window.outerHeight = kHeight + frameExtraHeight;
        // malloc'd: the size rebuild frees and replaces it.
        window.backBuffer = static_cast<uint32_t*>(std::calloc(size_t(kWidth) * kHeight, 4));
        window.maskColour[0] = window.maskColour[1] = window.maskColour[2] = 255;
        mainWindow = &window;
        mainControls = createControlList(kMainControlCapacity);
        computeScreenLayout(kWidth, kHeight);
        resetAppliedViewport();
        currentObject = highlightedObject = nullptr;
        installServices();
        fillRealtimePreviewWiring();
    }
    ~ShellHarness() {
        releaseRealtimePreviewWiring();
        shellServices = ShellServices();
        setCameraKeyViewServices(CameraKeyViewServices());
        setGlobeObjectServices(GlobeObjectServices());
        drawSidePanelHook = nullptr;
        setGlobeViewServices(GlobeViewServices());
        shellDialogs = ShellDialogs();
        setMessageBoxServices(MessageBoxServices());
        setAnimationServices(AnimationServices());
        setProjectServices(ProjectServices());
        setSceneEditServices(SceneEditServices());
        freeControlList(mainControls);
        mainControls = nullptr;
        if (mainWindowRecord.mainWindow == &window) mainWindowRecord.mainWindow = nullptr;
        mainWindow = nullptr;
        std::free(window.backBuffer);
        std::free(mainBackground);
        mainBackground = nullptr;
        freeAllTrackRecords();
        clearTrackRecordPointers();
        for (KST::Itinerary*& r : routeObjects) r = nullptr;
        instance() = nullptr;
    }
    ShellHarness(const ShellHarness&) = delete;
    ShellHarness& operator=(const ShellHarness&) = delete;

    static ShellHarness*& instance() {
        static ShellHarness* h = nullptr;
        return h;
    }

    // ---- Route objects ---------------------------------------------------------------
    // The control points of the route objects as the fakes hold them: before
    // every input each route object holds its route's keys, as the program's do
    // between two events.
    std::map<const KST::Itinerary*, std::vector<std::pair<double, double>>> controlPoints;
    void holdRouteKeys() {
        controlPoints.clear();
        for (int r = 0; r < kRouteCount; ++r) {
            if (!routeObjects[r]) continue;
            auto& points = controlPoints[routeObjects[r]];
            const KeyChannel* ch = trackSlots[r].channels;
            for (int i = 0; i < trackCount(r); ++i)
                points.push_back({ch[kChLatitude].keys[i].value, ch[kChLongitude].keys[i].value});
        }
    }
    static void insertHeldPoint(KST::Itinerary* route, int index, double lat, double lon) {
        auto& points = h().controlPoints[route];
        points.insert(points.begin() + std::clamp<size_t>(size_t(std::max(index, 0)), 0, points.size()), {lat, lon});
    }

    // ---- Input ---------------------------------------------------------------------
    void event(int32_t code, int32_t key = -1, int32_t x = 0, int32_t y = 0, int32_t control = -1) {
        holdRouteKeys();
        GuiEvent e{code, control, key, -1, 0, x, y};
        runEventLoopTurnWith(e);
    }
    // A key-down event with InputModifiers held.
    void key(int32_t virtualKey, uint32_t modifiers = 0) {
        holdRouteKeys();
        window.modifiers = modifiers;
        runEventLoopTurnWith(GuiEvent{kGuiEventKeyDown, -1, virtualKey, -1, 0, 0, 0});
        window.modifiers = 0;
    }
    void character(char16_t ch) { event(kGuiEventChar, int32_t(ch)); }
    void pointer(int32_t code, int32_t x, int32_t y, int32_t key = -1) { event(code, key, x, y); }
    void wheel(int32_t delta, int32_t x, int32_t y) { event(kGuiEventWheel, delta, x, y); }
    void timer(int32_t x = 0, int32_t y = 0) { event(kGuiEventTimer, -1, x, y); }
    // A click on control `id` of mainControls (left button up on it).
    void click(uint32_t id) {
        const int32_t k = findControl(mainControls, id);
        const Control* c = k >= 0 ? &mainControls->items[k] : nullptr;
        event(kGuiEventLeftUp, -1, c ? c->x + c->width / 2 : -1, c ? c->y + c->height / 2 : -1, k);
    }
    // A value control set to `value` and its value callback run, then the click of its release.
    void press(uint32_t id, int32_t value) {
        const int32_t k = findControl(mainControls, id);
        if (k < 0) return;
        holdRouteKeys();
        Control& c = mainControls->items[k];
        if (c.type == kControlKnob) c.value = value;
        if (c.type == kControlChoiceButton || c.type == kControlListButton) c.selectedIndex = value;
        if (c.type == kControlKnob && c.callback)
            reinterpret_cast<ControlValueCallback>(c.callback)(mainControls->items, int32_t(id), value);
        event(kGuiEventLeftDown, -1, c.x + c.width / 2, c.y + c.height / 2, k);
    }
    // A point of the 3D view at (fx, fy) of its size.
    std::pair<int32_t, int32_t> inPreview(double fx = 0.5, double fy = 0.5) const {
        const LayoutRect& p = screenLayout.previewViewport;
        return {p.x + int32_t(p.width * fx), p.y + int32_t(p.height * fy)};
    }

    // ---- Checks ----------------------------------------------------------------------
    bool called(const std::string& name) const { return count(name) > 0; }
    int count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
    // The position of the first call of `name` at or after `from`, -1 none.
    int indexOf(const std::string& name, int from = 0) const {
        for (size_t i = size_t(std::max(0, from)); i < calls.size(); ++i)
            if (calls[i] == name) return int(i);
        return -1;
    }
    int newestUndoCode() const { return undoDepth > 0 ? undoRecords[undoDepth - 1].code : 0; }
    int answer() {
        if (answers.empty()) return -1;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void log(const char* name) {
        noteRepaint();
        calls.emplace_back(name);
    }

    // The editor's repaint draws into the main window it finds in
    // mainWindowRecord: this makes it the harness's window, filled with
    // kUnpainted, so that repainted() sees whether the editor has painted
    // it since (the top bar's corner is never left that colour). The repaint
    // stands in the log as "repaintEditor" where it was first seen: before
    // the next call logged after it, or at noteRepaint().
    static constexpr uint32_t kUnpainted = 0x00ABCDEFu;
    void watchRepaint() {
        mainWindowRecord.mainWindow = &window;
        std::fill(window.backBuffer, window.backBuffer + size_t(kWidth) * kHeight, kUnpainted);
        repaintWatched = true;
    }
    bool repainted() const { return (window.backBuffer[10 * window.stride + 10] & 0xFFFFFF) != kUnpainted; }
    void noteRepaint() {
        if (!repaintWatched || !repainted()) return;
        repaintWatched = false;
        calls.emplace_back("repaintEditor");
    }
    // Whether the 3D view stands where the layout puts it (the editor's setPreviewViewport).
    static bool viewPlaced() { return appliedViewport == screenLayout.previewViewport; }
    // The view's current and highlighted object; setting the one it has logs nothing.
    static inline KST::Object* currentObject = nullptr;
    static inline KST::Object* highlightedObject = nullptr;

    static constexpr int32_t kWidth = 1280, kHeight = 800;
    // The main window: a back buffer in memory, no native window.
    GuiWindow window{};

private:
    bool repaintWatched = false;
    static ShellHarness& h() { return *instance(); }

    void installServices() {
        GlobeViewServices g{};
        g.getCameraViewpoint = [](double v[6]) { return copyView(v, "getCameraViewpoint"); };
        g.getCameraViewpointClamped = [](double v[6]) { return copyView(v, "getCameraViewpointClamped"); };
        g.setCameraViewpoint = [](const double v[6], int reset) { storeView(v, reset, "setCameraViewpoint"); };
        g.setViewpointClamped = [](const double v[6], int reset) { storeView(v, reset, "setViewpointClamped"); };
        g.getCameraRange = [](int) { return h().view[2]; };
        g.currentObject = [] { return currentObject; };
        g.highlightedObject = [] { return highlightedObject; };
        g.setHighlightedObject = [](KST::Object* o) {
            if (o != highlightedObject) h().log("setHighlighted");
            highlightedObject = o;
        };
        g.setCurrentObject = [](KST::Object* o) {
            if (o != currentObject) h().log("setCurrent");
            currentObject = o;
        };
        setGlobeViewServices(g);

        ShellServices s{};
        s.setEyeRotationMode = [](int) { h().log("setEyeRotationMode"); };
        s.getEye = [](double e[6]) { return copyView(e, "getEye"); };
        s.setEye = [](const double*) { h().log("setEye"); };
        s.applyLensFieldOfView = [] { h().log("applyLensFieldOfView"); };
        s.startClock = [] { h().log("startClock"); };
        s.pickObject = [](int, int) {
            h().log("pickObject");
            if (h().objectPicks.empty()) return static_cast<KST::Object*>(nullptr);
            KST::Object* o = h().objectPicks.front();
            h().objectPicks.pop_front();
            return o;
        };
        s.pickRoutePoint = [](int, int, int32_t* waypoint) {
            h().log("pickRoutePoint");
            *waypoint = -1;
            if (h().routePicks.empty()) return static_cast<KST::Itinerary*>(nullptr);
            auto pick = h().routePicks.front();
            h().routePicks.pop_front();
            *waypoint = pick.second;
            return pick.first;
        };
        s.pickGlobePosition = [](int, int, double* lat, double* lon) {
            h().log("pickGlobePosition");
            *lat = h().geoLatitude, *lon = h().geoLongitude;
            return h().geoHit;
        };
        s.mouseButtonPress = [](int, int, int) { h().log("mouseButtonPress"); };
        s.mouseButtonRelease = [](int, int, int) { h().log("mouseButtonRelease"); };
        s.mouseMotion = [](int, int) { h().log("mouseMotion"); };

        s.drawAskedFrame = [] { h().log("drawAskedFrame"); };
        s.highlightRoute = [](int) { h().log("highlightRoute"); };
        s.highlightRouteObject = [](KST::Itinerary*) { h().log("highlightRouteObject"); };
        s.currentRouteObject = [] { return h().routeObject; };
        s.pickSceneElement = [](KST::Object*, int) { return h().elementKind; };
        s.dragSelectedElement = [](int, int, int, int) { h().log("dragSelectedElement"); };
        s.rotateSelectedByMouse = [](int, int) { h().log("rotateSelectedByMouse"); };
        s.startRouteAt = [](double lon, double lat) {
            h().log("startRouteAt");
            insertWaypoint(0, lon, lat, 0);
        };
        s.copyCurrentWaypoint = [] { h().log("copyCurrentWaypoint"); };
        s.copyCurrentCameraKey = [] { h().log("copyCurrentCameraKey"); };
        s.pasteCopiedAttributes = [] { h().log("pasteCopiedAttributes"); };
        s.attributeCopyKind = [] { return h().attributeKind; };
        s.countSelectedCameraKeys = [] { return 0; };
        shellServices = s;
        CameraKeyViewServices keys{};
        keys.showCurrentCameraKey = [] { h().log("showCurrentCameraKey"); };
        keys.refreshCameraKeyStrip = [](int) { h().log("refreshCameraKeyStrip"); };
        keys.scrollKeyStripToCurrent = [] { h().log("scrollKeyStripToCurrent"); };
        setCameraKeyViewServices(keys);
        // The side panel's painter, the editor's hook (the program's is drawSidePanel).
        drawSidePanelHook = [] { h().log("drawSidePanel"); };

        MessageBoxServices boxes{};
        boxes.messageRequester = [](const char16_t*, int) {
            h().log("messageRequester");
            return h().answer();
        };
        setMessageBoxServices(boxes);

        ShellDialogs d{};
        d.copyPaste = [](int, int) {
            h().log("copyPaste");
            return h().answer();
        };
        d.realtimePreview = [](int, int, int) {
            h().log("realtimePreview");
            // As the dialog closes the program's wiring gives the editor its view back.
            if (realtimePreviewHooks.editorViewBack) realtimePreviewHooks.editorViewBack();
            return h().answer();
        };
        shellDialogs = d;

        AnimationServices a{};
        a.milliseconds = [] { return h().clockMs; };
        setAnimationServices(a);

        ProjectServices p{};
        p.recordUndo = [](int code) { recordUndo(code); };
        p.invalidatePreview = [] { h().log("invalidatePreview"); };
        p.selectControlPoint = [](KST::Itinerary*, int) { h().log("selectControlPoint"); };
        p.removeControlPoint = [](KST::Itinerary* r, int i) {
            auto& points = h().controlPoints[r];
            if (i < 0 || size_t(i) >= points.size()) return false;
            points.erase(points.begin() + i);
            return true;
        };
        p.setControlPointIcon = [](KST::Itinerary*, int, int) { h().log("setControlPointIcon"); };
        p.regenerateCameraTrack = [] { h().log("generateCameraTrack"); };
        setProjectServices(p);

        SceneEditServices e{};
        e.appendControlPoint = [](KST::Itinerary* r, double lat, double lon, int) {
            h().log("appendControlPoint");
            h().controlPoints[r].push_back({lat, lon});
        };
        e.insertControlPoint = [](KST::Itinerary* r, int i, double lat, double lon, int) { insertHeldPoint(r, i, lat, lon); };
        e.moveControlPoint = [](KST::Itinerary* r, int i, double lat, double lon) {
            h().log("moveControlPoint");
            auto& points = h().controlPoints[r];
            if (i >= 0 && size_t(i) < points.size()) points[size_t(i)] = {lat, lon};
        };
        e.controlPointCount = [](KST::Itinerary* r) { return int(h().controlPoints[r].size()); };
        e.readControlPoint = [](KST::Itinerary* r, int i, double* lat, double* lon, int* icon) {
            const auto& points = h().controlPoints[r];
            if (i < 0 || size_t(i) >= points.size()) return false;
            *lat = points[size_t(i)].first, *lon = points[size_t(i)].second, *icon = 0;
            return true;
        };
        e.drawRouteLine = [](int, double) { h().log("drawRouteLine"); };
        setSceneEditServices(e);
    }

    static bool copyView(double v[6], const char* name) {
        h().log(name);
        std::copy(h().view, h().view + 6, v);
        return true;
    }
    static void storeView(const double v[6], int reset, const char* name) {
        h().log(name);
        std::copy(v, v + 6, h().view);
        h().lastViewReset = reset;
    }
};
