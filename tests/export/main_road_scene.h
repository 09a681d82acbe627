// main_road_scene.h: the main road's project and the real globe it is
// exported through, for the end-to-end test and the export benchmark: a
// preview window of the video size, the Earth over the build's demo base map,
// the export run installed on it, and one route of four towns (two
// stopovers with stays and fading pauses) with compass rose, navigation
// ball, elevation profile and an automatic camera track.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <osg/GraphicsContext>
#include <osgViewer/View>

#include "animation/animation.h"
#include "export/frame_composition.h"
#include "export/scene/export_scene.h"
#include "files/files.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "maps/map_layers.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "project/globe_view.h"
#include "scene/routes/itinerary.h"

namespace main_road {

inline std::filesystem::path binaryDir() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return bin ? bin : ".";
}

inline KST::Earth*& earth() {
    static KST::Earth* e = nullptr;
    return e;
}

// The project: stages of `legFrames` frames between the four towns along the
// Rhine, a stay and smooth-fade pauses at the first stopover, a stay at the second.
inline void makeProject(int width, int height, int legFrames) {
    freeAllTrackRecords();
    for (TrackSlot& slot : trackSlots)
        for (KeyChannel& channel : slot.channels) channel.count = 0;
    resetProjectDefaults();
    ProjectHeader& h = projectHeader;
    h.frameRate = 25.0;
    h.videoWidth = width, h.videoHeight = height;
    h.pixelAspect = width == 720 ? 1 : 0;
    h.fieldOrder = 0;
    h.currentSlot = 0;
    h.routeInUse[0] = 1;
    copyText16(h.mapLayers[0].name, 32, u"BlueMarble");
    copyText16(h.mapLayers[0].format, 8, u"jxl");
    h.mapLayers[0].option1156 = 1;
    const double towns[4][2] = {{7.59, 47.56}, {7.85, 48.0}, {8.40, 49.01}, {8.47, 49.49}};
    insertWaypoint(0, towns[0][0], towns[0][1], 0);
    for (int i = 1; i < 4; ++i) insertWaypoint(i, towns[i][0], towns[i][1], i == 3 ? 0 : 1);
    h.stageCount[0] = 3;
    for (int i = 0; i < 4; ++i) h.stageStart[0][i] = int16_t(i);
    for (int i = 0; i < 3; ++i) h.stageDuration[0][i] = int16_t(legFrames);
    applyRouteStages();
    recalculateAllTracks();
    WaypointRecord* first = trackRecord(0, 1);
    first->stay = 1, first->arrivalPause = 1, first->arrivalSwitch = 2, first->departurePause = 1,
    first->departureSwitch = 3;
    trackRecord(0, 2)->stay = 1;
    h.compassRoseKind = 2;
    h.compassRoseX = 85, h.compassRoseY = 80, h.compassRoseSize = 40, h.compassRoseOpacity = 100;
    h.navigationBallKind = 1, h.navigationBallStyle = 1;
    h.navigationBallX = 12, h.navigationBallY = 80, h.navigationBallSize = 40, h.navigationBallOpacity = 100;
    h.profileOption2450 = 1;
    h.profileColours[2] = 0x80393939, h.profileColours[3] = 0xFF393939, h.profileColours[4] = 0xFFFFFF00;
    h.profileColours[5] = 0xFF0186FC, h.profileColours[6] = 0xFFFFFF00;
    h.elevationProfileX = 50, h.elevationProfileY = 15, h.elevationProfileSize = 50;
    h.cameraMode = 0;
    generateCameraTrack();
    setDefaultSettings(programSettings, u"");
    programSettings.deinterlaceAllowed = 0;
    // The editor's quality for the exports too: the terrain is not rebuilt between them.
    programSettings.previewQuality = programSettings.outputQuality = 0;
}

// The head model on the route's first waypoint: the vehicles package's plane
// (written with ClwWriter into the build's data folder), `radius` its base
// scale; and a route line of its own (a fresh slot: a yellow line) from there.
inline void addHeadModelAndLine(double radius) {
    WaypointRecord* first = trackRecord(0, 0);
    if (!first) return;
    const int slot = allocRouteLineSlot();
    first->routeLineSlot = uint16_t(slot < 0 ? 0 : slot);
    first->lineOn = 1;
    first->headObjectKind = 1;
    first->headObject = PoolObjectRecord{};
    copyText16(first->headObject.packageName, 32, u"vehicles");
    copyText16(first->headObject.objectFolder, 32, u"plane");
    first->headOption904 = radius;
}

// The frames of makeProject: travel, two stays, two pauses.
inline int projectFrames(int legFrames) { return 3 * legFrames + 2 + 2; }

class Scene {
public:
    // The window and the Earth at width x height with the export run installed;
    // false (see failure) when something is missing.
    bool open(int width, int height) {
        width_ = width, height_ = height;
        setenv("KST_REGISTRY", (binaryDir() / "registry.ini").c_str(), 1);
        KST::setGfxFolder(programPath(binaryDir() / "data" / "gfx").c_str());
        if (!std::filesystem::exists(binaryDir() / "data" / "maps" / "BlueMarble"))
            return fail("no demo base map in the build's data folder");
        if (!openWindowSystem()) return fail("no display");
        parent_ = createNativeWindow("kst export", NativeWindowKind::BorderlessPopup, 0, 0, width, height);
        child_ = parent_ ? createNativeChildWindow(parent_, 0, 0, width, height, 0) : nullptr;
        if (!child_) return fail("no preview window");
        showNativeWindow(parent_, NativeShow::Normal);
        showNativeWindow(child_, NativeShow::Normal);
        KST::GraphicsSettings::level = 1;
        geo::MapNodeOptions options;
        options.setTerrainOptions(KST::GraphicsSettings::terrainOptions(false, false));
        earth() = new KST::Earth(options);
        KST::theEarth = earth();
        KST::earthServices.createScene = KST::createSceneService;
        KST::PreviewWindow preview{parent_, child_};
        // KST_EXPORT_ANTIALIAS=1 draws with the program's own choice, four
        // samples where the display offers them, as the program's export does.
        const char* antialias = std::getenv("KST_EXPORT_ANTIALIAS");
        if (earth()->initGraphics(&preview, antialias ? std::atoi(antialias) : 0) < 1)
            return fail("no graphics context");
        child_ = preview.window;
        KST::installMapLayerHooks();
        setupMapLayers();
        earth()->pagingWaitMaxSeconds = 3.0;
        route_ = new KST::Itinerary(earth());
        routeObjects[0] = route_;
        installExportScene(earth());
        ExportServices s = exportServices();
        s.renderViewportSize = [](int* w, int* h) {
            const osg::GraphicsContext* gc = earth()->mainView->getCamera()->getGraphicsContext();
            *w = gc ? gc->getTraits()->width : 0;
            *h = gc ? gc->getTraits()->height : 0;
        };
        setExportServices(s);
        OverlayServices o{};
        o.dataFolder = [] {
            static const std::u16string folder = programPath(binaryDir() / "data") + u"/";
            return folder.c_str();
        };
        setOverlayServices(o);
        // The camera track moves the globe's camera in the program's conventions.
        GlobeViewServices view = globeViewServices();
        view.setCameraViewpoint = [](const double v[6], int reset) {
            KST::setCameraViewpoint(v[0], v[1], v[2], v[3], v[4], v[5], reset != 0);
        };
        view.getCameraViewpointClamped = [](double v[6]) {
            KST::getCameraViewpointClamped(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
            return true;
        };
        setGlobeViewServices(view);
        return true;
    }
    // Poses field 0 and renders it a few times, so that its map tiles are loaded.
    void warmUp() {
        std::vector<uint8_t> frame(size_t(width_) * height_ * 3);
        sequenceRenderActive() = 1;
        cameraViewRendering = 1;
        for (int i = 0; i < 2; ++i) {
            renderFrameAt(0, 0);
            earth()->renderFrame(frame.data(), width_, height_, 0, 0, true);
        }
        cameraViewRendering = 0;
        sequenceRenderActive() = 0;
    }
    void close() {
        removeElevationProfileOverlay();
        removeCompassRose();
        removeNavigationBall();
        routeObjects[0] = nullptr;
        delete route_;
        route_ = nullptr;
        installExportScene(nullptr);
        setExportServices(ExportServices{});
        setAnimationServices(AnimationServices{});
        setGlobeViewServices(GlobeViewServices{});
        if (earth()) removeMapLayers();
        KST::earthServices.createScene = nullptr;
        KST::theEarth = nullptr;
        delete earth();
        earth() = nullptr;
        if (child_) destroyNativeWindow(child_);
        if (parent_) destroyNativeWindow(parent_);
        child_ = parent_ = nullptr;
    }
    const std::string& failure() const { return failure_; }

private:
    bool fail(const char* why) {
        failure_ = why;
        return false;
    }
    int width_ = 0, height_ = 0;
    NativeWindow* parent_ = nullptr;
    NativeWindow* child_ = nullptr;
    KST::Itinerary* route_ = nullptr;
    std::string failure_;
};

}  // namespace main_road
