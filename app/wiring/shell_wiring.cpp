// The shell's service tables filled by their owners: the globe and its camera
// wrappers, the editor's layout and 3D-view placement, the dialogs, the
// files' file chooser. Entries whose owner has not been built stay null and
// do nothing. The 3D view is drawn here on demand: a frame whenever the view
// was invalidated since the last one (the editor's refresh guard).
//
// Sections
//   1. The globe: scene, preview window, graphics, camera, pointer injection
//   2. The 3D view's frames
//   3. Layout and placement
//   4. Dialogs and the file chooser
//   5. Installing
#include "app/wiring/shell_wiring.h"
#include "app/commands/commands.h"
#include "app/wiring/shell_wiring_internal.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include <osg/DisplaySettings>
#include <osgGA/EventQueue>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "animation/animation.h"
#include "app/globe_view/app.h"
#include "app/controls/main_controls.h"
#include "app/shell/shell.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/realtime_preview.h"
#include "dialogs/requesters.h"
#include "dialogs/settings_dialogs.h"
#include "editor/captions.h"
#include "editor/control_layout.h"
#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "editor/panel/side_panel.h"
#include "editor/preview.h"
#include "export/scene/export_scene.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "globe/earth.h"
#include "globe/gl_visual.h"
#include "globe/scene.h"
#include "gui/gui.h"
#include "gui/interaction_loops.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "maps/map_layers.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "scene/object.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/atmosphere/nodes/programs_ahead.h"
#include "sky/clouds/cloud_shells.h"
#include "sky/ocean/nodes/ocean_nodes.h"

namespace {

// ---- 1. The globe ------------------------------------------------------------------------

GlobeScene globe;
KST::PreviewWindow preview;
int32_t stillPreviewSuppressed = 0;

void prepareGraphics() {
    KST::GraphicsSettings::detectAdapter();
    osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    ds->setNumOfDatabaseThreadsHint(std::max(n, 2u));
    ds->setNumOfHttpDatabaseThreadsHint(std::max(n / 2, 1u));
}

// The Earth over the edition's heights (the same scene as kst-globe's); the
// project's map choices bring its image layers (setupMapLayers). Tables
// and pictures the main window's first 3D frame needs are started on worker
// threads here, so they are ready while the start screen waits for a choice:
// the Milky Way's panorama and the first sea's spectra and slope-variance
// table (both read from files the build made), and the water's sky tables; and the
// water's, the Milky Way's and the sky pass's programs are given to the
// driver's loading thread, which compiles them once the driver has loaded.
void createEarth() {
    globe.layersFromProject = true;
    openGlobeScene(globe);
    KST::startMilkyWayRead();
    KST::compileSkyProgramsAhead();
    KST::startOceanTablesAhead();
    KST::startWaterTablesAhead();
    connectGlobeWiring();
    connectCatalogueGlobe();
    connectExportGlobe();
}

// The scene's services, before a scene is built on any context.
void installSceneServices() {
    KST::earthServices.createScene = KST::createSceneService;
    KST::installCameraHooks();
}

// Whether the last project's file is there, as the start screen shows its
// choices (its path changes only once the choice is acted on).
std::atomic<bool> lastProjectThere{false};

void lookForLastProject() {
    std::error_code ec;
    lastProjectThere = programSettings.projectPath[0] &&
                       std::filesystem::is_regular_file(nativePath(programSettings.projectPath), ec);
}

// Whether the main window's first 3D frame may show the new project's map,
// as the start screen's choice stands: before it, and after every choice but
// one that opens a project (the file chooser's, or the last project's when
// its file is there; without one the default project opens). Any thread.
bool newProjectShown() {
    switch (startScreenHandshake.choice.load()) {
    case kStartOpenProject:
    case kStartScreenClosed: return false;
    case kStartLastProject: return !lastProjectThere.load();
    default: return true;
    }
}

using MapLayersAhead = std::vector<osg::ref_ptr<geo::ImageLayer>>;

// The preview's context, made on a worker thread with the sky's tables and
// the Milky Way's panorama uploaded in it, and the new project's root map
// tiles, decoded while the start screen waits for a choice; the preview, its
// first frame and the first map take them. (The cloud image waits for the
// first frame that draws the clouds, which the editor's view never does.)
// The ground's program for the new project's layers is given to the driver's
// threads, which compile it beside the start screen. Then, until the choice comes, the view's scene is built in that context
// and drawn once, unseen, at the settings' quality and with the clouds
// hidden, as the editor's first frame draws it: a software renderer compiles
// each program a frame draws for the states it is drawn in, a first start's
// dearest work (most of a second), and the first frame after the choice
// finds them compiled. A choice made before the scene is built leaves all
// of it to the choice, as before; one made while it is built, the frame.
//
// The ground's program is made first, as the driver's threads wait for it,
// and it is made and drawn only while the choice may still show the new
// project: another project's layers and settings compile their own.
void readProjectAhead() {
    lookForLastProject();
    if (KST::Earth* earth = KST::theEarth) {
        const SceneSettings scene = computeSceneSettings(projectHeader, SceneInputs{});
        const float haze = scene.atmosphereKept ? earth->groundAtmosphereStrength : scene.groundAtmosphereStrength;
        const bool lights = layerLightsAhead();
        KST::compileGroundProgramAhead(*earth, newProjectShown() ? imageLayersAhead() : MapLayersAhead{},
                                       haze > 0.0f, lights, newProjectShown);
    }
    const LayoutRect& v = screenLayout.previewViewport;
    KST::makePreviewContextAhead(v.width, v.height,
                                 KST::theEarth ? KST::skyTexturesAhead(*KST::theEarth)
                                               : std::vector<KST::TextureAhead>{});
    readMapImageryAhead();
    const auto chosen = [] { return startScreenHandshake.choice.load() != kStartNoChoice; };
    if (!KST::theEarth || chosen()) return;
    osg::GraphicsContext* context = KST::contextAheadOnceMade(chosen);
    if (!context) return;
    installSceneServices();
    KST::drawSceneAhead(*KST::theEarth, context, [&] {
        if (const auto apply = exportServices().applyGraphicsQuality) apply(int(programSettings.previewQuality));
        if (shellServices.hideClouds) shellServices.hideClouds();
        return !chosen();
    });
}

bool createPreviewWindow(int x, int y, int w, int h) {
    if (!mainWindow || !mainWindow->hwnd) return false;
    NativeWindow* child = createNativeChildWindow(mainWindow->hwnd, x, y, std::max(w, 1), std::max(h, 1), 0);
    if (!child) return false;
    preview.parent = mainWindow->hwnd;
    preview.window = child;
    previewWindow = child;
    showNativeWindow(child, NativeShow::Normal);
    return true;
}

osgGA::EventQueue* viewEvents() {
    if (!KST::theEarth || !KST::theEarth->mainView) return nullptr;
    return KST::theEarth->mainView->getEventQueue();
}

// The injected pointer: preview pixels, y from the top.
void setEventRange(int w, int h) {
    if (osgGA::EventQueue* q = viewEvents()) {
        q->getCurrentEventState()->setInputRange(0.0f, 0.0f, float(std::max(w, 1)), float(std::max(h, 1)));
        q->getCurrentEventState()->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_DOWNWARDS);
    }
}

int initGraphics() {
    if (!KST::theEarth) return 0;
    installSceneServices();
    KST::awaitGraphicsDriver();
    const int kind = KST::theEarth->initGraphics(&preview, 1);
    previewWindow = preview.window;   // a visual with more samples makes a new child window
    setSceneMade(kind > 0);
    const LayoutRect& v = screenLayout.previewViewport;
    setEventRange(v.width, v.height);
    return kind;
}

// The shell's eye order: latitude, longitude, altitude, pitch, heading, roll.
bool getEye(double e[6]) {
    if (!KST::theEarth) return false;
    KST::getCameraEye(&e[0], &e[1], &e[2], &e[4], &e[3], &e[5]);
    return true;
}
void setEye(const double e[6]) { KST::setCameraEye(e[0], e[1], e[2], e[4], e[3], e[5]); }
void setEyeRotationMode(int on) {
    if (KST::theEarth) KST::theEarth->setEyeRotationMode(on != 0);
}
void startClock() {
    if (KST::theEarth) KST::theEarth->startClock();
}
void stopClock() {
    if (KST::theEarth) KST::theEarth->stopClock();
}

// The sky's stars, moon and sun at the editor's sizes; the marking colours of
// the current and highlighted object and of the route points.
void applySceneLook() {
    if (KST::Earth* earth = KST::theEarth) {
        earth->setStarPointSize(2.0f);
        earth->setMoonScale(5.0f);
        earth->setSunScale(4.0);
    }
    KST::setCurrentObjectColor(0.5f, 0.0f, 0.0f);
    KST::setHighlightedObjectColor(0.5f, 0.5f, 0.0f);
    KST::setControlPointColor(1.0f, 0.5f, 0.5f);
    KST::setSelectedControlPointColor(0.5f, 1.0f, 0.5f);
}

void mouseButtonPress(int x, int y, int button) {
    if (osgGA::EventQueue* q = viewEvents()) q->mouseButtonPress(float(x), float(y), unsigned(button));
}
void mouseButtonRelease(int x, int y, int button) {
    if (osgGA::EventQueue* q = viewEvents()) q->mouseButtonRelease(float(x), float(y), unsigned(button));
}
void mouseMotion(int x, int y) {
    if (osgGA::EventQueue* q = viewEvents()) q->mouseMotion(float(x), float(y));
}

void releaseGlobe() {
    setSceneMade(false);
    disconnectExportGlobe();
    disconnectCatalogueGlobe();
    disconnectGlobeWiring();
    previewWindow = nullptr;
    closeGlobeScene(globe);
}

// ---- 2. Frames of the 3D view ----------------------------------------------------------------

std::atomic<unsigned long> framesDrawn{0};

bool sceneNeedsFrames();

// Counts a drawn frame; the test delay (read at every frame) follows it, so
// another client sees the count change while the slow frame still runs. The
// log says when the scene already wants the next frame (tiles still read).
void countFrame(bool logged) {
    const unsigned long n = ++framesDrawn;
    if (logged) std::fprintf(stderr, "kst: 3D frame %lu%s\n", n, sceneNeedsFrames() ? ", more to come" : "");
    const char* delay = std::getenv("KST_TEST_FRAME_DELAY_MS");
    if (delay && std::atoi(delay) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
}

// One frame into the 3D view (null buffer, zero sizes) or captured into the
// buffer, through the globe's common frame entry (the camera's corrections first).
int32_t renderFrameWithCamera(uint8_t* buffer, int32_t w, int32_t h, int32_t mode, int32_t field, bool wait) {
    if (!KST::theEarth) return 0;
    if (!buffer) w = renderWidth, h = renderHeight;
    static const bool logged = std::getenv("KST_FRAME_LOG") != nullptr;
    if (logged) std::fputs("kst: drawing a 3D frame\n", stderr);
    const int32_t drawn = KST::renderFrameWithCamera(buffer, w, h, mode, field, wait);
    if (drawn) countFrame(logged);
    else if (logged) std::fputs("kst: no 3D frame drawn\n", stderr);
    return drawn;
}

// The frame an edit or an exposure asked for. The controls drawn meanwhile
// are shown first, so a slow frame does not hold them back.
void drawAskedFrame() {
    if (takeNativeExposure(previewWindow)) invalidatePreview();
    if (previewFrameDrawn != 0) return;
    if (mainWindow && nativePaintPending(mainWindow->hwnd)) redrawWindowNow(mainWindow);
    drawRequestedPreviewFrame();
}

// The editor's guard decides: a frame only when an edit invalidated the view;
// while the loop handles an event the frame is only asked for.
void refreshPreview() {
    if (previewRequestsDeferred == 0) drawAskedFrame();
    else askPreviewFrame();
}
void deferFrameRequests(int deferred) { previewRequestsDeferred = deferred != 0 ? 1 : 0; }
bool sceneNeedsFrames() {
    return KST::theEarth && (KST::cameraRefreshPending != 0 || KST::theEarth->wantsFrames());
}
// A knob or slider turned in the main window: its frame once its moves are taken.
void interactionIdle(GuiWindow* window) {
    if (window && window == mainWindow) drawAskedFrame();
}

// ---- Main controls ---------------------------------------------------------------------------------

void createControls() {
    editorControlList = mainControls;
    createMainControls(mainControls, mainControlOriginsOf(screenLayout));
    layoutControls();
    connectCameraPanel();
}
void releaseControls() {
    disconnectCameraPanel();
    freeCaptionBitmaps();
    freeMainControlImages(mainControls);
    editorControlList = nullptr;
}

// ---- 3. Layout and placement -------------------------------------------------------------------

void computeLayout(int w, int h) { computeScreenLayout(w, h); }

void resizeViews(int32_t w, int32_t h) {
    KST::Earth* earth = KST::theEarth;
    if (!earth || !earth->mainView) return;
    if (osg::GraphicsContext* gc = earth->mainView->getCamera()->getGraphicsContext()) gc->resized(0, 0, w, h);
    earth->resizeViewTargets(w, h);
    invalidatePreview();
}
// Every placement of the 3D view ends here (the editor's setPreviewViewport):
// the globe's screen size and the injected pointer's range follow it.
void setScreenSize(int32_t w, int32_t h) {
    if (KST::theEarth) KST::theEarth->setScreenSize(w, h);
    setEventRange(w, h);
}

// ---- 4. Dialogs and the file chooser -------------------------------------------------------------

int modeSelection(int w, int h) { return ModeSelectionDialog(programSettings, projectHeader, w, h); }
int projectSettings(int mode, int w, int h) { return ProjectSettingsDialog(projectHeader, programSettings, mode, w, h); }

constexpr char16_t kProjectFilter[] = u"Project\0*.prj\0";
int pickProjectFile(char16_t* path, int type) { return pickFile(mainWindow, path, kProjectFilter, type, nullptr); }

// The files' chooser: mode 0 open, 1 save, in the folder of `path`.
bool pickFileForFiles(int mode, int, char16_t* path, size_t capacity) {
    char16_t work[kFileNameUnits];
    copyText16(work, kFileNameUnits, path);
    if (!pickFile(mainWindow, work, kProjectFilter, mode == 0 ? kPickFileOpen : kPickFileSave, nullptr)) return false;
    copyText16(path, capacity, work);
    return true;
}

void bindSkin() {
    bindDialogSkin();
    installSelectionDialog();
}

// A dialog's timer: the frame an edit in it or an exposure asked for, and
// frames while the view changes by itself (tiles arriving, the camera
// moving); nothing while the view stands still.
void renderFrameForDialogs() {
    if (!sceneIsLive()) return;   // nothing of the project to show yet
    if (takeNativeExposure(previewWindow)) invalidatePreview();
    if (previewFrameDrawn == 0)
        drawRequestedPreviewFrame();
    else if (sceneNeedsFrames())
        renderPreviewFrame();
}
// The frames of a busy spell free what they no longer need (tile pictures
// and tables once uploaded, decoder buffers), and the allocator keeps freed
// memory for the next use, up to 8 MB at the top of each thread's heap.
// Once the view has drawn nothing for half a second after frames were drawn,
// the map tiles its last frame drew the children of instead let their
// textures go in the driver, the sea's wave field its working buffers, and
// the whole free pages go back to the system: once a spell, never between
// the frames of a start-up, a camera flight or a drag (the loop is not quiet
// meanwhile), since handing pages back and faulting them in again costs time.
constexpr double kQuietSecondsBeforeReturn = 0.5;
std::atomic<unsigned long> memoryReturns{0};

void returnFreedMemoryOnceQuiet() {
    using Clock = std::chrono::steady_clock;
    static unsigned long framesSeen = 0, framesAtLastReturn = 0;
    static Clock::time_point lastChange = Clock::now();
    const unsigned long frames = framesDrawn.load();
    if (frames != framesSeen) {
        framesSeen = frames;
        lastChange = Clock::now();
        return;
    }
    if (frames == framesAtLastReturn ||
        std::chrono::duration<double>(Clock::now() - lastChange).count() < kQuietSecondsBeforeReturn)
        return;
    framesAtLastReturn = frames;
    if (KST::theEarth) KST::theEarth->releaseCoveredTileTextures();
    releaseStillSkyBuffers();
    malloc_trim(0);
    ++memoryReturns;
}

void setPreviewShown(bool shown) {
    showNativeWindow(previewWindow, shown ? NativeShow::Normal : NativeShow::Hide);
    if (shown) invalidatePreview();   // the view's picture is drawn again
}

}  // namespace

void renderPreviewFrame() { renderFrameWithCamera(nullptr, 0, 0, 0, 0, false); }
unsigned long previewFramesDrawn() { return framesDrawn.load(); }
unsigned long freedMemoryReturns() { return memoryReturns.load(); }

// The toolkit's boxes, each centred over the main window.
void installMessageBoxes() {
    MessageBoxServices boxes{};
    boxes.openProgressBox = [](const char16_t* title, int withCancel) {
        return openProgressRequester(title, withCancel ? kProgressCancelButton : 0, clientWidth(), clientHeight()) == 0
                   ? 0
                   : -1;
    };
    boxes.updateProgressBox = [](double percent) { return int(updateProgressRequester(float(percent))); };
    boxes.closeProgressBox = [](int restoreMode) { closeProgressRequester(restoreMode); };
    boxes.messageRequester = [](const char16_t* text, int flags) {
        return MessageRequester(text, flags, clientWidth(), clientHeight());
    };
    boxes.errorBox = [](const char16_t* a, const char16_t* b, const char16_t* c, const char16_t* d) {
        errorBox(mainWindow, a, b, c, d);
    };
    boxes.colorRequester = ColorRequester;
    setMessageBoxServices(boxes);
}

// ---- 5. Installing -------------------------------------------------------------------------

void installShellServices() {
    setGlobeViewServices(KST::globeViewOfEarth());
    installMessageBoxes();

    ShellServices shell{};
    shell.prepareGraphics = prepareGraphics;
    shell.createEarth = createEarth;
    shell.readProjectAhead = readProjectAhead;
    shell.createPreviewWindow = createPreviewWindow;
    shell.initGraphics = initGraphics;
    shell.setEyeRotationMode = setEyeRotationMode;
    shell.getEye = getEye;
    shell.setEye = setEye;
    shell.startClock = startClock;
    shell.stopClock = stopClock;
    shell.applySceneLook = applySceneLook;
    shell.createMainControls = createControls;
    shell.freeCaptionBitmaps = releaseControls;
    shell.layoutControls = layoutControls;
    shell.releaseGlobe = releaseGlobe;
    shell.mouseButtonPress = mouseButtonPress;
    shell.mouseButtonRelease = mouseButtonRelease;
    shell.mouseMotion = mouseMotion;
    shell.computeScreenLayout = computeLayout;
    shell.drawAskedFrame = refreshPreview;
    shell.deferFrameRequests = deferFrameRequests;
    shell.sceneNeedsFrames = sceneNeedsFrames;
    shell.loopWentQuiet = returnFreedMemoryOnceQuiet;
    interactionIdleWork = interactionIdle;
    fillViewWiring(shell);
    fillSceneWiring(shell);
    fillLoaderWiring(shell);
    fillEditorGlobeWiring(shell);
    fillTimelineWiring(shell);
    shell.loadObjectPackages = loadObjectPackages;
    shell.removeOverlays = removeAllExportOverlays;
    shellServices = shell;
    // The routes join the project model before its services are installed.
    installProjectWiring();
    installAnimationWiring();

    ShellDialogs dialogs{};
    dialogs.modeSelection = modeSelection;
    dialogs.projectSettings = projectSettings;
    dialogs.pickProjectFile = pickProjectFile;
    dialogs.bindSkin = bindSkin;
    dialogs.startStartScreen = startStartScreen;
    dialogs.realtimePreview = RealtimePreviewDialog;
    fillDialogWiring(shellServices, dialogs);
    shellDialogs = dialogs;

    EditorScene scene = editorScene();
    scene.resizeViews = resizeViews;
    scene.setScreenSize = setScreenSize;
    scene.renderFrameWithCamera = renderFrameWithCamera;
    fillEditorViewWiring(scene);
    fillEditorSceneWiring(scene);
    fillEditorExportWiring(scene);
    fillEditorSettingsWiring(scene);
    setEditorScene(scene);
    installStillPreviewHook();
    installSidePanel();

    MainControlServices controls = mainControlServices();
    controls.setControlCaptions = setControlCaptionsIn;
    setMainControlServices(controls);
    fillControlWiring();
    fillModelWiring();

    ProjectFileServices files = projectFileServices();
    files.pickFile = pickFileForFiles;
    setProjectFileServices(files);
    installCatalogueWiring();
    installObjectWiring();
    installEditorGlobeWiring();
    installTimelineWiring();
    fillSkyWiring();
    fillMapLayerWiring();

    dialogHost.renderDueFrame = renderFrameForDialogs;
    dialogHost.layoutLeftOrigin = &screenLayout.layoutOriginX;
    dialogHost.stillPreviewSuppressed = &stillPreviewSuppressed;
    dialogHost.setPreviewViewport = setPreviewViewport;
    modalOverlayHooks.setPreviewShown = setPreviewShown;
    knobModeSetting = &programSettings.knobMode;
    fillPanelCommandWiring();
    fillPushWiring();
    fillSidePanelWiring();
    fillRealtimePreviewWiring();
    installSettingsMemoryWiring();
    fillProjectOpenWiring();
    installShellCommands();
    installModalOverlayShellHooks();
    fillSidePanelTabsWiring();
}

void releaseShellServices() {
    awaitPlaceDatabase();
    if (KST::theEarth) releaseGlobe();
    shellServices = ShellServices();
    setGlobeViewServices(GlobeViewServices());
    shellDialogs = ShellDialogs();
    setMessageBoxServices(MessageBoxServices());
    interactionIdleWork = nullptr;
    previewRequestsDeferred = 0;
    setProjectServices(ProjectServices());
    setAnimationServices(AnimationServices());
    releasePanelCommandWiring();
    releasePushWiring();
    releaseDialogWiring();
    releaseRealtimePreviewWiring();
    releaseSidePanelWiring();
    releaseTimelineWiring();
    releaseEditorGlobeWiring();
    releaseObjectWiring();
    releaseCatalogueWiring();
    releaseControlWiring();
}
