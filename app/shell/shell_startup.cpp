// Start-up in its documented order, as five stages that each return a
// status: process set-up, staged loading beside the start screen, the
// display checks and the start choice, the main window with its 3D view and
// controls, then the graphics, crash recovery, the chosen project and the
// scene. Only `main` ends the process.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "animation/animation.h"
#include "animation/frame_pose.h"
#include "app/shell/push_services.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/timeline.h"
#include "export/export_run.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "files/project_file.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/skins/skins.h"
#include "platform/clock.h"
#include "platform/global_lock.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "undo/undo.h"

// Runs the program's start as five stage functions that `startUp` calls in order, ending at the
// first status other than Ok. The stages hand work on through globals: the settings, the project
// header, the start screen's handshake, and the local `startChoice`, `openProjectChosen` and
// `recovering`. The choice is taken in the third stage but acted on in the fifth, once the window,
// controls and graphics exist, and a crash recovery takes its place. A project is read in two
// steps, first the header and later the whole file, so that map layers, title and scene look are
// set from the header before the full load.
uint32_t* allocateMainBackground(int32_t w, int32_t h);

namespace {

constexpr char16_t kDataBaseError[] = u"Error, can't read RegOpenKeyEx DataBaseDir!";
constexpr int kTextEmptyLine = 49;
// The window flags from before the start screen opened. `loadInStages` stores them and
// `checkDisplayAndChoose` puts them back after the choice, so changes made in between don't decide
// whether `createMainWindow` shows the window normal or maximised.
int32_t keptWindowFlags = 0;
int32_t startChoice = kStartNoChoice;
// "Open existing project": whether a file was chosen (Cancel starts the default project).
bool openProjectChosen = false;
// True only after `recoverFromBackup` succeeded. It skips the start choice and makes
// `loadChosenProject` read the backup instead of the settings' path.
bool recovering = false;

void fourLineError(int a, int b, int c, int d) {
    errorBox(nullptr, uiText(a), uiText(b), uiText(c), uiText(d));
}

// The data folder of the registry file: present, not empty, naming a folder.
bool dataBaseFolderExists() {
    char16_t folder[1024];
    if (readDataBaseDir(folder, 1024) != RegistryStatus::ok || !folder[0]) return false;
    std::error_code ec;
    // With an error code the check does not throw: a folder that can't be examined gives false and
    // counts as missing.
    return std::filesystem::is_directory(nativePath(folder), ec);
}

// The project file name's folder (up to its last separator) plus `name`.
void replaceFileName(char16_t* path, size_t capacity, const char16_t* name) {
    // `cut` ends up just behind the last separator. For "C:\maps\a.prj" it is 8, so "b.prj" gives
    // "C:\maps\b.prj"; with no separator it stays 0 and the name replaces the whole text. The path
    // must be terminated within `capacity`, which keeps `cut` a valid index.
    size_t cut = 0;
    for (size_t i = 0; i < capacity && path[i]; ++i)
        if (path[i] == u'\\' || path[i] == u'/') cut = i + 1;
    path[cut] = 0;
    appendText16(path, capacity, name);
}

void cutAfterLastSeparator(char16_t* path, size_t capacity) { replaceFileName(path, capacity, u""); }

// The stage rule and visuals after a project or its header was read.
void afterProjectRead() {
    // Runs after a header alone was read and again after the full load, so it must stay harmless
    // to repeat.
    callService(shellServices.applyLensFieldOfView);
    if (projectHeader.easyAssist == 1)
        applyEasyStagesToRoute();
    else
        applyRouteStages();
    rebuildAllRouteLineVisuals();
}

}  // namespace

// Closing the start screen is an ordinary way out and gives 0 like a good start. Every other
// status gives the fatal code, including one added later.
int startUpExitCode(StartUpStatus status) {
    return status == StartUpStatus::Ok || status == StartUpStatus::StartScreenClosed ? 0 : kFatalExitCode;
}

// `rect` is x, y, width, height and is changed in place. The size is fitted first, even when there
// is no saved position.
void fitWindowRect(int32_t rect[4], int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    // `std::clamp` needs its lower bound not above its upper one. On a screen smaller than the
    // minimum size, the maximum is therefore raised to the minimum and the window gets the
    // minimum.
    const int32_t maxW = std::max(sw, kMinimumMainWidth), maxH = std::max(sh, kMinimumMainHeight);
    rect[2] = std::clamp(rect[2], kMinimumMainWidth, maxW);
    rect[3] = std::clamp(rect[3], kMinimumMainHeight, maxH);
    if (rect[0] == kNoSavedPosition && rect[1] == kNoSavedPosition) return;
    // The window must start on the screen: x within vx .. vx + vw - 1, likewise y.
    if (rect[0] < sx || rect[0] >= sx + sw) rect[0] = sx;
    // On a screen 1080 high that starts at 0, y = 1079 stays and y = 1080 becomes 0. Only the top
    // left corner is tested, not the far edges.
    if (rect[1] < sy || rect[1] >= sy + sh) rect[1] = sy;
}

// ---- Steps 1-13 -------------------------------------------------------------------------

StartUpStatus prepareProcess() {
    // Turns off OpenSceneGraph's use of immutable texture storage. It has to be in the environment
    // before the graphics are prepared; the last argument replaces a value that is already set.
    setenv("OSG_GL_TEXTURE_STORAGE", "OFF", 1);
    callService(shellServices.prepareGraphics);
    initGlobalLock();
    callService(shellServices.openElevationStore);
    projectHeader.easyAssist = 1;
    projectHeader.frameRate = 25.0;
    // The settings come before the fonts and the skin, since both are picked by the colour scheme
    // read here.
    loadProgramSettings();
    createUiFonts(programSettings.colourScheme);
    loadSkin(programSettings.colourScheme);
    callService(shellDialogs.bindSkin);
    callService(projectServices().invalidateAllRouteGeometry);
    startTimeMs = shellMilliseconds();
    startTimeStamp = startTimeMs;
    systemLanguage = userPrimaryLanguage;
    // An empty value, or one naming no folder, counts as a missing key.
    if (!dataBaseFolderExists()) {
        errorBox(nullptr, kDataBaseError, u"", u"", u"");
        return StartUpStatus::NoDataBase;
    }
    return StartUpStatus::Ok;
}

// ---- Steps 14-20 ------------------------------------------------------------------------

StartUpStatus loadInStages() {
    StartScreenHandshake& h = startScreenHandshake;
    keptWindowFlags = windowFlags();
    // The reset must come before the start screen gets the handshake's address. Done later, it
    // could wipe out a choice already made.
    resetStartScreenHandshake(h);
    if (shellDialogs.startStartScreen)
        shellDialogs.startStartScreen(&h);
    else
        h.choice = kStartEndedWithoutChoice;   // no start screen: start with the default project
    // Each posted text is also the check whether the start screen was closed, so a user who leaves
    // waits for the current loading step at most. A new slow step should get its own post before
    // it.
    if (!postStartText(h, uiText(kTextLoadingModels))) return StartUpStatus::StartScreenClosed;
    callService(shellServices.loadObjectPackages);
    cameraFlight.active = 0;
    if (!postStartText(h, uiText(kTextLoadingFonts))) return StartUpStatus::StartScreenClosed;
    // A missing font loader counts as success; only one that runs and answers false ends the
    // start.
    if (shellServices.loadFonts && !shellServices.loadFonts()) return StartUpStatus::NoFreeType;
    if (!postStartText(h, uiText(kTextStartingEngine))) return StartUpStatus::StartScreenClosed;
    callService(shellServices.createEarth);
    clearTrackRecordPointers();
    forgetSceneObjects();
    if (!postStartText(h, uiText(kTextLoadingGps))) return StartUpStatus::StartScreenClosed;
    callService(shellServices.loadPlaceDatabase);
    callService(shellServices.loadParticleTexture);
    return StartUpStatus::Ok;
}

// ---- Steps 21-27 ------------------------------------------------------------------------

StartUpStatus checkDisplayAndChoose() {
    if (!openWindowSystem()) {
        fourLineError(1, 2, kTextEmptyLine, kTextEmptyLine);
        return StartUpStatus::NoWindow;
    }
    // A 16-bit screen is refused here, while 24 and 32 bits pass.
    if (screenColourDepth() < 24) {
        fourLineError(20, kTextEmptyLine, kTextEmptyLine, kTextEmptyLine);
        return StartUpStatus::ColourDepth;
    }
    resetProjectDefaults();
    int32_t sw = 0, sh = 0;
    screenSize(&sw, &sh);
    // The saved rectangle is fitted before its width and height go into the layout below.
    // `createMainWindow` later uses the same fitted values for the background and the window.
    fitWindowRect(programSettings.windowRect, 0, 0, sw, sh);
    quitRequested = 0;
    pressState = ShellPressState();
    const int32_t* r = programSettings.windowRect;
    callService(shellServices.computeScreenLayout, r[2], r[3]);
    // The new project's pictures are decoded while the user chooses.
    startChoice = waitForStartChoice(startScreenHandshake, shellServices.readProjectAhead);
    if (startChoice == kStartScreenClosed) return StartUpStatus::StartScreenClosed;
    // The download is skipped when the internet is switched off. Whether the list arrived is asked
    // at the end of the start, by `startGraphicsAndProject`.
    if (programSettings.internetOff == 0) callService(shellServices.downloadMapList);
    callService(shellServices.scanMapDescriptions);
    windowFlags() = keptWindowFlags;
    return StartUpStatus::Ok;
}

// ---- Steps 28-36 ------------------------------------------------------------------------

namespace {
// Shared way out for failures after the background was allocated. The window goes before the
// background it was created with, and the pointers are cleared so that nothing keeps the destroyed
// window's address. It works without a window too, and passes the status through so a caller can
// return it directly.
StartUpStatus closeMainWindowAfterFailure(StartUpStatus status) {
    if (mainWindow) destroyGuiWindow(mainWindow);
    mainWindow = nullptr;
    mainWindowRecord.mainWindow = nullptr;
    std::free(mainBackground);
    mainBackground = nullptr;
    saveProgramSettings();
    return status;
}
}  // namespace

StartUpStatus createMainWindow() {
    int32_t* rect = programSettings.windowRect;
    // The background has the fitted window's size and belongs to `mainBackground`. It is released
    // with `std::free`, so the allocation has to match that.
    mainBackground = allocateMainBackground(rect[2], rect[3]);
    if (!mainBackground) {
        fourLineError(9, 10, 11, kTextEmptyLine);
        // No window or background exists yet, so saving the settings is the only thing left to do
        // here.
        saveProgramSettings();
        return StartUpStatus::NoMemory;
    }
    dialogOpen = 0;
    mainWindow = createGuiWindow(u"Kestrane 19", mainBackground, rect[2], rect[3], rect[0], rect[1], 0);
    if (!mainWindow) {
        fourLineError(1, 2, kTextEmptyLine, kTextEmptyLine);
        return closeMainWindowAfterFailure(StartUpStatus::NoWindow);
    }
    mainWindow->outerWidth = mainWindow->width + frameExtraWidth;
    mainWindow->outerHeight = mainWindow->height + frameExtraHeight;
    MainWindowRecord& record = mainWindowRecord;
    // For the modal level, flags, rectangle and preview the record gets addresses, not copies.
    // Changes to the globals show through it at once, and those globals must stay where they are.
    record.mainWindow = mainWindow;
    record.modalLevel = &modalLevel;
    record.windowFlags = &programSettings.windowState;
    record.windowRect = programSettings.windowRect;
    record.restoreRect = programSettings.restoreRect;
    record.previewRect = &screenLayout.previewViewport.x;
    // Without a saved position the window is not moved, and the place it was given at creation
    // stands.
    if (rect[0] != kNoSavedPosition && rect[1] != kNoSavedPosition) moveNativeWindow(mainWindow->hwnd, rect[0], rect[1]);
    showNativeWindow(mainWindow->hwnd, (windowFlags() & kWindowWindowed) ? NativeShow::Normal : NativeShow::Maximised);
    const LayoutRect& p = screenLayout.previewViewport;
    if (shellServices.createPreviewWindow && !shellServices.createPreviewWindow(p.x, p.y, p.width, p.height))
        return closeMainWindowAfterFailure(StartUpStatus::NoPreviewWindow);
    // Equal digit widths keep a number from shifting sideways as its digits change. Entries of the
    // font table may be null.
    for (GuiFont* font : uiFonts)
        if (font) equaliseDigitWidths(font);
    // The list must exist before the controls are made, and before `resetSidePanelPages` selects
    // radio buttons in it.
    mainControls = createControlList(kMainControlCapacity);
    if (!mainControls) {
        fourLineError(5, 6, 7, kTextEmptyLine);
        return closeMainWindowAfterFailure(StartUpStatus::NoControls);
    }
    callService(shellServices.createMainControls);
    return StartUpStatus::Ok;
}

// ---- Steps 37-46 ------------------------------------------------------------------------

bool recoverFromBackup() {
    char16_t backup[kDataFolderCapacity];
    if (!projectBackupPath(backup, kDataFolderCapacity)) return false;
    // Only the header is read at this point. `loadChosenProject` later reads the whole project
    // from the same backup path.
    loadProjectHeader(backup);
    // The recovered work is saved under "LastSavePoint.prj" in the last project
    // folder, never under the backup's own name (a save deletes the backup).
    replaceFileName(programSettings.projectPath, kSettingsPathCapacity, kBackupSavePointName);
    afterProjectRead();
    return true;
}

void resetSidePanelPages() {
    previousRouteIndex = 0;
    for (int16_t& page : projectHeader.sidePanelPages) page = 0;
    // The table has one entry for each radio button, so just those for page 0 are selected. This
    // keeps the buttons shown in step with the page numbers cleared above.
    for (const PageStripRadioDef& d : kPageStripRadios)
        if (d.page == 0) selectRadioButton(mainWindow, mainControls, d.id);
    projectHeader.sidePanelTab = kTabRoute;
    selectRadioButton(mainWindow, mainControls, kRouteTab);
}

void applyDefaultCamera() {
    // The six values run latitude, longitude, range, azimuth, pitch, horizon, as in
    // `cameraEditViewpoint`. Each branch also sets `altitudeScale`, so a change between globe and
    // flat map leaves no scale behind from the previous project.
    double v[6];
    if (!flatMapOn()) {
        altitudeScale = 1.0;
        editorViewpoint(v);
    } else {
        altitudeScale = kFlatMapAltitudeScale;
        const double* e = projectHeader.flatMapExtent;
        const double flat[6] = {(e[3] - e[1]) / 2, (e[2] - e[0]) / 2, 294243.9305902387, 0, 0, 0};
        std::copy(flat, flat + 6, v);
    }
    callService(globeViewServices().setCameraViewpoint, v, 1);
}

void resetToNewProject(bool newProjectCommand) {
    // A full copy, because `resetProjectDefaults` overwrites the header that holds what the user
    // has just picked in the dialogs. The picture format, frame rate, map mode, easy assist and
    // version are put back from it below; a new dialog setting has to be added there or it is
    // lost.
    const ProjectHeader chosen = projectHeader;
    projectModified = 1;
    // The backup and the undo steps belong to the project being left, so both go before its data
    // does.
    deleteProjectBackup();
    recordUndo(kUndoClearHistory);
    callService(projectServices().invalidateAllRouteGeometry);
    // Objects and records are released before the calls that clear the pointers to them. In the
    // other order, the release would have nothing left to work from.
    removeAllSceneObjects();
    freeAllTrackRecords();
    if (projectFileServices().deleteAllRouteObjects) projectFileServices().deleteAllRouteObjects();
    freeAllKeyThumbnails();
    clearTrackRecordPointers();
    forgetSceneObjects();
    resetTracks();
    resetProjectDefaults();
    rebuildAllRouteLineVisuals();
    resetSidePanelPages();
    ProjectHeader& h = projectHeader;
    h.pixelAspect = chosen.pixelAspect, h.frameRate = chosen.frameRate, h.fieldOrder = chosen.fieldOrder;
    h.videoWidth = chosen.videoWidth, h.videoHeight = chosen.videoHeight;
    h.flatMapMode = chosen.flatMapMode, h.easyAssist = chosen.easyAssist, h.version = chosen.version;
    // The reset can shorten the animation. Frame 500 with a new total of 100 becomes 100, while a
    // frame within the total stays.
    currentFrame = std::min(currentFrame, totalAnimationFrames());
    drawTimeLabel();
    if (flatMapOn()) callService(shellServices.runMapManager, 0, clientWidth(), clientHeight());
    if (mainWindow) invalidateRect(mainWindow, 0, 0, mainWindow->width, mainWindow->height);
    // Keeps the folder but drops the file name, so the new project does not stand under the old
    // one's file.
    cutAfterLastSeparator(programSettings.projectPath, kSettingsPathCapacity);
    updateWindowTitle();
    if (flatMapOn()) h.terrainEnabled = 0;
    callService(projectFileServices().removeMapLayers);
    // `startGraphicsAndProject` sets up the layers itself after the start choice, so this call is
    // tied to the new-project command.
    if (newProjectCommand) callService(projectFileServices().setupMapLayers);
    placeEditorView();
    callService(shellServices.layoutControls);
    if (newProjectCommand) {
        if (h.easyAssist == 1) h.globalSizes[0] = 150;   // 3D objects (percent)
        if (flatMapOn()) atmosphereEffect(h) = 0;         // "Earth's atmosphere" (toggle 663)
    }
    callService(shellServices.applyLensFieldOfView);   // the new project's lens, as a read one's
    applyDefaultCamera();
    if (newProjectCommand && flatMapOn()) {
        h.layerSelection3752[1][0] = 0;   // the first overlay layer: "Always visible"
        h.cameraZoomCorrection = 500;
        h.globalSizes[1] = 10;            // image objects
        h.globalSizes[2] = 100;           // text objects
    }
    callService(shellServices.updateSunForTime, 1, 0.0);
    if (newProjectCommand) callService(exportServices().applyGraphicsQuality, int(programSettings.previewQuality));
    repaintEditor();
    if (mainWindow) invalidateRect(mainWindow, 0, 0, mainWindow->width, mainWindow->height);
}

namespace {

void actOnStartChoice() {
    const int32_t w = clientWidth(), h = clientHeight();
    if (startChoice == kStartNewProject) {
        // The two dialogs signal success differently: mode selection by 1, project settings by 0.
        // Any other answer leaves the default project made in `checkDisplayAndChoose`.
        if (askService(-1, shellDialogs.modeSelection, w, h) == 1 &&
            askService(-1, shellDialogs.projectSettings, 1, w, h) == 0)
            resetToNewProject();
    } else if (startChoice == kStartOpenProject) {
        rebuildAllRouteLineVisuals();
        // The dialog works on a copy. The settings' path changes only after the header was read,
        // so Cancel leaves it as it was.
        char16_t path[kFileNameUnits];
        copyText16(path, kFileNameUnits, programSettings.projectPath);
        openProjectChosen = askService(0, shellDialogs.pickProjectFile, path, int(kPickFileOpen)) != 0;
        if (openProjectChosen) {
            if (loadProjectHeader(path) == 0) {
                copyText16(programSettings.projectPath, kSettingsPathCapacity, path);
                afterProjectRead();
            } else {
                // The empty path is the signal to `loadChosenProject` that the header failed, and
                // it then shows the default project.
                programSettings.projectPath[0] = 0;
            }
        }
    } else if (startChoice == kStartLastProject) {
        if (loadProjectHeader(programSettings.projectPath) == 0)
            afterProjectRead();
        else
            programSettings.projectPath[0] = 0;
    }
}

void loadChosenProject() {
    const bool load =
        startChoice == kStartLastProject || (startChoice == kStartOpenProject && openProjectChosen) || recovering;
    // Two different cases end here. Cancel in the file dialog leaves `load` false although a last
    // path may still be set; a header that failed leaves `load` true with an empty path. A
    // recovery passes without the path test because it reads from the backup.
    if (!load || (!recovering && !programSettings.projectPath[0])) {
        rebuildAllRouteLineVisuals();
        callService(shellServices.applyLensFieldOfView);   // the default project's lens
        applyDefaultCamera();
        return;
    }
    char16_t backup[kDataFolderCapacity];
    const char16_t* path = programSettings.projectPath;
    // Just the reading is redirected. `projectPath` keeps the name set by `recoverFromBackup`,
    // under which the work is saved next.
    if (recovering && projectBackupPath(backup, kDataFolderCapacity)) path = backup;
    if (loadProject(path, recovering ? 1 : 0) != 0) {
        rebuildAllRouteLineVisuals();
        callService(shellServices.applyLensFieldOfView);   // the default project's lens
        applyDefaultCamera();
        return;
    }
    if (mainWindow) invalidateRect(mainWindow, 0, 0, mainWindow->width, mainWindow->height);
    resetSidePanelPages();
    // The layout comes first, since the viewport set further down is read from its result.
    callService(shellServices.computeScreenLayout, clientWidth(), clientHeight());
    callService(shellServices.layoutControls);
    recalculateAllTracks();
    repaintEditor();
    drawTimeLabel();
    rebuildAllRouteLineVisuals();
    const LayoutRect& p = screenLayout.previewViewport;
    setPreviewViewport(p.x, p.y, p.width, p.height);
    redrawWindowNow(mainWindow);
    redrawOtherRouteLines();
    restoreViewCamera();
    afterProjectRead();
    const uint8_t mode = projectHeader.cameraMode;
    // The pending flags matter only while the camera's view is in use: its tab is open or the view
    // switch is 1. In mode 4 with the tab closed and the switch at 0, neither flag is raised.
    if ((mode == 0 || cameraModeEditsPose()) && (cameraTabOpen() || cameraViewSwitch() == 1)) {
        if (projectHeader.cameraFollows == 0) KST::cameraRefreshPending = 1;
        if (mode == 4) KST::droneCameraPending = 1;
    }
    // Both flags are up just for the one frame asked for below and are lowered again after it.
    terrainHeightFlags[0] = terrainHeightFlags[1] = 1;
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
    cameraSettleCount = kCameraSettleTurns;
    terrainHeightFlags[0] = terrainHeightFlags[1] = 0;
}

}  // namespace

StartUpStatus startGraphicsAndProject() {
    // Cleared a second time, because the start choice and the making of the window lie between the
    // first time and here.
    quitRequested = 0;
    // The working directory stays as it is: every file is opened by its full path.
    rendererKind = askService(0, shellServices.initGraphics);
    // The globe was made at the high level; the settings' choice replaces it.
    callService(exportServices().applyGraphicsQuality, int(programSettings.previewQuality));
    const LayoutRect& p = screenLayout.previewViewport;
    setPreviewViewport(p.x, p.y, p.width, p.height);
    repaintEditor();
    redrawWindowNow(mainWindow);
    recovering = false;
    openProjectChosen = false;
    if (projectBackupExists() == 1 &&
        askService(-1, messageBoxServices().messageRequester, uiText(kTextRecoveryOffer), kAskYesNo) == 1)
        recovering = recoverFromBackup();
    // Also reached when the user declined the recovery or the backup's path could not be had; the
    // start choice then counts as usual.
    if (!recovering) actOnStartChoice();
    callService(projectFileServices().setupMapLayers);
    updateWindowTitle();
    callService(shellServices.applySceneLook);
    loadChosenProject();
    // The editor's view hides the clouds before the weather's picture is
    // given: hidden shells decode it only for a frame that draws them.
    callService(shellServices.hideClouds);
    callService(projectServices().applyCloudTexture);
    if (!askService(true, shellServices.mapListReceived) && programSettings.internetOff == 0 &&
        askService(-1, messageBoxServices().messageRequester, uiText(kTextInternetOffer), kAskYesNo) == 1)
        programSettings.internetOff = 1;
    // Set last, so the main loop is marked as running only once all of the start has gone through.
    mainLoopRunning() = 1;
    return StartUpStatus::Ok;
}

StartUpStatus startUp() {
    using Stage = StartUpStatus (*)();
    static constexpr Stage kStages[] = {prepareProcess, loadInStages, checkDisplayAndChoose, createMainWindow,
                                        startGraphicsAndProject};
    for (Stage stage : kStages) {
        // Nothing is undone here. A stage that fails must clean up first, as `createMainWindow`
        // does.
        const StartUpStatus status = stage();
        if (status != StartUpStatus::Ok) return status;
    }
    return StartUpStatus::Ok;
}
