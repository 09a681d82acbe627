// The export run joined to the program: its render target and overlays on
// the globe, the editor's viewport and preview window around a run, the
// frame state it shares with the editor's posing, the key thumbnails and
// frame posing the editor reaches, and the camera flight the frame entry reads.
//
// Sections
//   1. The editor around a run
//   2. Installing
#include "animation/animation.h"
#include "animation/frame_pose.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "dialogs/settings_dialogs.h"
#include "editor/preview.h"
#include "export/export.h"
#include "export/export_run.h"
#include "export/frame_composition.h"
#include "export/scene/export_scene.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "maps/maps.h"
#include "maps/routeline/routeline.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "undo/undo.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---- 1. The editor around a run --------------------------------------------------------------

void showPreviewWindow(int shown) { showNativeWindow(previewWindow, shown ? NativeShow::Normal : NativeShow::Hide); }
void renderViewportSize(int* width, int* height) {
    *width = renderWidth;
    *height = renderHeight;
}

// The installation data folder with a trailing separator (read once).
const char16_t* dataFolder() {
    static const std::u16string folder = [] {
        char16_t dir[1024];
        if (readDataBaseDir(dir, 1024) != RegistryStatus::ok || !dir[0]) return std::u16string();
        std::u16string f(dir);
        if (f.back() != u'/' && f.back() != u'\\') f += u'/';
        return f;
    }();
    return folder.c_str();
}

// The editor's frame: the route lines drawn by the project's display choices,
// the route chosen in the editor with the rest of its way ahead.
void renderEditorFrameAt(int fieldIndex, int keyPoseFlag) {
    loadRouteLineSettings();
    routeLineSettings.savedCurrentRoute = projectHeader.currentSlot;
    renderFrameAt(fieldIndex, keyPoseFlag);
}

// The age of a running camera flight on the shell's clock.
bool cameraFlightElapsed(uint32_t* elapsedMs) {
    if (cameraFlight.active != 1) return false;
    *elapsedMs = shellMilliseconds() - cameraFlight.startTime;
    return true;
}

// ---- The AVI movie's codec -------------------------------------------------------------------

// Quality percent of the chooser's six steps ("Very low" .. "Highest quality").
constexpr int32_t kCodecQualityPercent[kCodecQualitySteps] = {10, 30, 50, 70, 85, 100};

// The encoders FFmpeg's AVI muxer carries, offered in the program's own
// chooser; the last choice is offered again (MPEG-4 Part 2 the first time:
// compact and read everywhere). false after Cancel.
bool chooseAviCodec(void*, AviCompressOptions* options) {
    static const std::vector<std::string> names = listAviEncoders();
    if (names.empty()) return true;   // nothing to choose: uncompressed frames
    static int32_t chosen = -1, qualityStep = 3;
    if (chosen < 0) {
        const auto mpeg4 = std::find(names.begin(), names.end(), "mpeg4");
        chosen = mpeg4 == names.end() ? 0 : int32_t(mpeg4 - names.begin());
    }
    std::string entries;
    for (const std::string& n : names) entries += (entries.empty() ? "" : "|") + n;
    const std::u16string entries16 = utf8ToUtf16(entries);
    if (CodecChooserDialog(entries16.c_str(), int32_t(names.size()), &chosen, &qualityStep, clientWidth(),
                           clientHeight()) != 0)
        return false;
    std::snprintf(options->encoderName, sizeof options->encoderName, "%s", names[size_t(chosen)].c_str());
    options->quality = kCodecQualityPercent[qualityStep];
    return true;
}

}  // namespace

// ---- 2. Installing ----------------------------------------------------------------------------

void fillUndoOverlayWiring(UndoServices& u) {
    u.removeNavigationBall = removeNavigationBall;
    u.updateElevationProfileOverlay = [] {
        elevationProfileDirty = 1;
        updateElevationProfileOverlay();
    };
}

void fillEditorExportWiring(EditorScene& scene) {
    setAviCodecChooser(chooseAviCodec);
    scene.renderFrameAt = renderEditorFrameAt;
    scene.beginOffscreenRender = beginOffscreenRender;
    scene.renderKeyThumbnail = renderKeyThumbnail;
    scene.endOffscreenRender = endOffscreenRender;
    scene.sequenceRenderActive = &sequenceRenderActive();
}

void connectExportGlobe() {
    // The editor's posing and the export run keep one frame state.
    useFramePose(&trackPositionState.pose);
    installExportScene(KST::theEarth);
    ExportServices exporting = exportServices();
    exporting.showPreviewWindow = showPreviewWindow;
    exporting.mainWindow = []() -> void* { return mainWindow; };
    exporting.renderViewportSize = renderViewportSize;
    exporting.realtimePreviewOpen = realtimePreviewIsOpen;
    setExportServices(exporting);

    FramePosingServices framePosing = framePosingServices();
    framePosing.applyFrameSceneSettings = applyFrameSceneSettings;
    setFramePosingServices(framePosing);

    OverlayServices overlays{};
    overlays.dataFolder = dataFolder;
    overlays.mapPreviewPath = installedMapPreviewPath;
    overlays.trueTerrainHeightAt = trueTerrainHeightAt;   // the profile's heights whatever the exaggeration
    setOverlayServices(overlays);
    KST::frameCameraServices.cameraFlightElapsed = cameraFlightElapsed;
}

void disconnectExportGlobe() {
    removeAllExportOverlays();
    KST::frameCameraServices = KST::FrameCameraServices{};
    setOverlayServices(OverlayServices{});
    setExportServices(ExportServices{});
    installExportScene(nullptr);
    useFramePose(nullptr);
}
