// commands_choice_support.h: the harness with the side panel's value controls
// in the main control list, the panel commands' services as recording fakes
// and the value setters showing into the same list.
//
//   PanelHarness h;
//   h.choice(151, 10);            // a choice button of 10 entries
//   h.pick(151, 2);               // entry 2 picked: the left press that ends the pop-up
//   h.knob(367, 1, 100);          // a knob with its setter as value callback
//   h.turn(367, 40);              // turned to 40 and let go
//   EXPECT_EQ(h.shown[370], u"40%");
#pragma once

#include <map>
#include <string>

#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/controls/main_controls.h"
#include "app/shell_harness.h"
#include "app/shell/shell_internal.h"
#include "editor/panel/objects_tab.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/value_setters.h"
#include "files/settings.h"
#include "platform/edition.h"
#include "project/globe_objects.h"
#include "undo/undo.h"

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] inline const auto& kPanelEdition = currentEdition();

class PanelHarness : public ShellHarness {
public:
    // Texts shown in labels and value fields, by control id.
    std::map<uint32_t, std::u16string> shown;
    // Scripted answers of the panel services.
    int linePoint = -1;                 // nearestRoutePoint
    double lineLongitude = 9.0, lineLatitude = 47.0;
    int keyUnderPointer = -1;           // keyStripHitTest
    bool movableObject = true;          // isMovableObject3D
    KST::Object* loadedObject = nullptr;   // loadPoolObject
    int packages = 0;
    const char16_t* packageNames[4] = {u"Animals", u"Buildings", u"Cars", u"Trees"};
    int cataloguePackage = -1;
    PoolObjectRecord catalogue{};

    PanelHarness() {
        panel() = this;
        keptProject_ = projectServices();
        keptSceneEdit_ = sceneEditServices();
        keptControls_ = mainControlServices();
        keptObjectsTab_ = objectsTabServices();
        editorControlList = mainControls;
        programSettings.suppressedQuestions = 0;
        installFakes();
        clearRegisteredCommands();
        installShellCommands();
    }
    ~PanelHarness() {
        panelCommandServices = PanelCommandServices();
        setUndoServices(UndoServices());
        setGlobeObjectServices(GlobeObjectServices());
        setValueSetterServices(ValueSetterServices());
        setProjectServices(keptProject_);
        setSceneEditServices(keptSceneEdit_);
        setMainControlServices(keptControls_);
        setObjectsTabServices(keptObjectsTab_);
        editorControlList = nullptr;
        clearRegisteredCommands();
        panel() = nullptr;
    }

    // ---- Controls ----------------------------------------------------------------------
    // Side-panel controls sit right of the 3D view, one row each.
    int32_t nextY = 40;
    int32_t column() const { return kWidth - 120; }
    void choice(uint32_t id, int32_t entries, int32_t value = 0) {
        addChoiceButton(mainControls, column(), nextY, 100, 20, 0, id, value, entries, 1, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 0, nullptr);
        nextY += 22;
    }
    void knob(uint32_t id, int32_t minimum, int32_t maximum, int32_t value = 0) {
        addKnob(mainControls, column(), nextY, 20, 20, 0, id, minimum, maximum, value, 1, 0, nullptr, nullptr,
                nullptr, nullptr, setterFor(int32_t(id)));
        nextY += 22;
    }
    void label(uint32_t id) {
        addLabel(mainControls, column(), nextY, 100, 20, 0, id);
        nextY += 22;
    }
    void radio(uint32_t id, int32_t index, int32_t size) {
        addRadioButton(mainControls, column(), nextY, 20, 20, 0, id, 0, index, size, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr);
        nextY += 22;
    }
    void tab(uint32_t id, int32_t index) {
        addTabButton(mainControls, column(), nextY, 20, 20, 0, id, index == 0, index, 6, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
        nextY += 22;
    }
    void imageArea(uint32_t id) {
        addImageArea(mainControls, column(), nextY, 100, 20, 0, id, nullptr);
        nextY += 22;
    }
    // The entry picked from a choice button's pop-up (adds the button when missing).
    void pick(uint32_t id, int32_t value) {
        if (findControl(mainControls, id) < 0) choice(id, std::max(value + 1, 64));
        press(id, value);
    }
    // A knob turned to `value` and let go (adds the knob when missing).
    void turn(uint32_t id, int32_t value, int32_t minimum = -100000, int32_t maximum = 100000) {
        if (findControl(mainControls, id) < 0) knob(id, minimum, maximum);
        press(id, value);
    }
    std::u16string text(uint32_t id) const {
        auto it = shown.find(id);
        return it == shown.end() ? std::u16string() : it->second;
    }

    static PanelHarness*& panel() {
        static PanelHarness* p = nullptr;
        return p;
    }

private:
    static PanelHarness& p() { return *panel(); }
    // The tables the fakes go into, as they were before (their fakes end with the harness).
    ProjectServices keptProject_{};
    SceneEditServices keptSceneEdit_{};
    MainControlServices keptControls_{};
    ObjectsTabServices keptObjectsTab_{};

    void installFakes() {
        PanelCommandServices s{};
        s.shiftRouteStartsByFlyIn = [](uint8_t d) { p().log(d ? "shiftRouteStartsByFlyIn(1)" : "shiftRouteStartsByFlyIn(0)"); };
        s.shiftCurrentFrameByFlyIn = [](uint8_t) { p().log("shiftCurrentFrameByFlyIn"); };
        s.keyStripHitTest = [](int, int) { return p().keyUnderPointer; };
        s.applyEasyStageTransport = [](int) { p().log("applyEasyStageTransport"); };
        s.nearestRoutePoint = [](int, int, int) { return p().linePoint; };
        s.geoToScreen = [](double, double, double, double* x, double* y) {
            *x = 100, *y = 100;
            return true;
        };
        s.packageName = [](int i) { return p().packageNames[i & 3]; };
        s.setCataloguePackage = [](int i) { p().cataloguePackage = i; };
        s.listedRecord = [](int, PoolObjectRecord* out) {
            *out = PoolObjectRecord{};
            out->shorts[1] = 7;
            return true;
        };
        s.fillCatalogueSelection = [](int, int category) {
            p().log("fillCatalogueSelection");
            p().catalogue.shorts[1] = int16_t(category);
        };
        s.loadObjectLists = [] { p().log("loadObjectLists"); };
        s.rebuildPackageChoice = [] { p().log("rebuildPackageChoice"); };
        s.labelShown = [](uint32_t id, const char16_t* t) { p().shown[id] = t; };
        panelCommandServices = s;

        // The scene calls the commands share with the undo history and the project model.
        UndoServices u = undoServices();
        u.applyCameraTrack = [](int, int) { p().log("applyCameraTrack"); };
        u.removeNavigationBall = [] { p().log("removeNavigationBall"); };
        u.updateElevationProfileOverlay = [] { p().log("updateElevationProfileOverlay"); };
        u.setWater = [](float, float, float) { p().log("setWater"); };
        setUndoServices(u);
        CameraKeyViewServices keys = cameraKeyViewServices();
        keys.updatePointNavigationButtons = [] { p().log("updatePointNavigationButtons"); };
        setCameraKeyViewServices(keys);
        GlobeObjectServices objects = globeObjectServices();
        objects.loadPoolObject = [](const PoolObjectRecord*, int) {
            p().log("loadPoolObject");
            return p().loadedObject;
        };
        objects.addObject = [](KST::Object*) { p().log("addObject"); };
        objects.destroySceneObject = [](KST::Object*) { p().log("destroySceneObject"); };
        objects.setTextFont = [](KST::Object*, const char*) { p().log("setTextFont"); };
        setGlobeObjectServices(objects);
        ProjectServices ps = projectServices();
        ps.invalidateAllRouteGeometry = [] { p().log("invalidateAllRouteGeometry"); };
        ps.applyCloudTexture = [] { p().log("applyCloudTexture"); };
        ps.redrawTimelineBar = [] { p().log("redrawTimelineBar"); };
        setProjectServices(ps);

        // The current route's line: every sampled position is the scripted one.
        SceneEditServices e = sceneEditServices();
        e.catalogueSelection = [] { return &p().catalogue; };
        e.routePathSample = [](int, double* lat, double* lon) {
            *lat = p().lineLatitude, *lon = p().lineLongitude;
            return true;
        };
        e.insertControlPoint = [](KST::Itinerary* r, int i, double lat, double lon, int) {
            p().log("insertControlPoint");
            insertHeldPoint(r, i, lat, lon);
        };
        setSceneEditServices(e);
        MainControlServices controls = mainControlServices();
        controls.packageCount = [] { return int32_t(p().packages); };
        setMainControlServices(controls);
        ObjectsTabServices objectsTab = objectsTabServices();
        objectsTab.drawCataloguePanel = [] { p().log("drawCataloguePanel"); };
        setObjectsTabServices(objectsTab);

        shellServices.isMovableObject3D = [](KST::Object*) { return p().movableObject; };
        shellServices.computeScreenLayout = [](int, int) { p().log("computeScreenLayout"); };
        shellServices.layoutControls = [] { p().log("layoutControls"); };

        ValueSetterServices v{};
        v.valueShown = [](int32_t id, const char16_t* t) { p().shown[uint32_t(id)] = t; };
        // The program's setters set knobs back on the main window; here the list has no window.
        v.knobSetBack = [](int32_t id, int32_t value) { setKnobValue(nullptr, mainControls, uint32_t(id), value); };
        v.refresh = [] {
            p().log("invalidatePreview");
            p().log("drawAskedFrame");
        };
        v.remember[int(RememberOp::Waypoint)] = [] { p().log("rememberWaypointSettings"); };
        v.remember[int(RememberOp::StopoverObject)] = [] { p().log("rememberStopoverObjectSettings"); };
        v.remember[int(RememberOp::StopoverText)] = [] { p().log("rememberStopoverTextSettings"); };
        v.remember[int(RememberOp::FreeObject)] = [] { p().log("rememberFreeObjectSettings"); };
        v.remember[int(RememberOp::FreeText)] = [] { p().log("rememberFreeTextSettings"); };
        setValueSetterServices(v);
    }
};

// Waypoints on the current route (the first one starts the route).
inline void addWaypoints(int n, double lon = 7.0, double lat = 45.0) {
    for (int i = 0; i < n; ++i) {
        if (trackCount(projectHeader.currentSlot) == 0)
            insertWaypoint(0, lon + i, lat + i, 0);
        else
            appendWaypoint(lon + i, lat + i, 0, 0, 0);
    }
    recalculateAllTracks();
}

// Camera keys with leg durations of `frames` each (the first at frame 0), key 0 current.
inline void cameraKeys(int n, int frames = 50) {
    for (int i = 0; i < n; ++i) {
        if (i == 0)
            insertCameraKey(0, 0, 0.0);
        else
            appendCameraKey(0, 20000.0 * i / std::max(1, n - 1));
        trackRecord(kCameraSlot, i)->legDuration = i == 0 ? 0 : frames;
    }
    selectCameraKey(0);
}

// Scene objects are only compared by address here.
inline KST::Itinerary* fakeRoute(int k) { return reinterpret_cast<KST::Itinerary*>(uintptr_t(0x1000 + 16 * k)); }
inline KST::Object* fakeObject(int k) { return reinterpret_cast<KST::Object*>(uintptr_t(0x2000 + 16 * k)); }
