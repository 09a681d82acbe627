// File, top-bar and font-style push buttons: open, save, save as, leave the
// program, the view as an image, the movie export, expert mode, the project,
// map and program settings, help, about, minimise, and the font styles.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/commands/commands.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_toolbar.h"
#include "editor/control_registry_pages.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"
#include "export/export_run.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "files/project_file.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/edition.h"
#include "platform/platform.h"
#include "project/camera_key_view.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

// Handles the push buttons for files, settings dialogs, exports and fonts: each handler ignores
// its two arguments and is reached through the row table at the end, which is registered for push
// buttons in one call. A handler typically asks a question or opens a dialog, stops on a refusal,
// and otherwise changes the shared project header or program settings. Dialogs, the globe and the
// exporter are reached through service pointers, so the handlers mainly fix the order of the
// calls. After a change the preview is invalidated first and a new frame asked for afterwards.
// Edits that undo cannot cross, such as loading a project, clear the undo history.
extern char** environ;

namespace {

// Each value is a single bit that names its question to confirmUnlessSuppressed, which gets it
// together with the number of the question's text.
constexpr int32_t kAskLoadProject = 0x1, kAskExpertMode = 0x8000;
constexpr int kTextLoadProject = 457, kTextExportNeedsKeys = 474, kTextExpertMode = 1050, kTextAbout = 519;
constexpr int kTextGuideMissing = 60;   // "The user guide is missing: %s"

// The file chooser over the main window.
int chooseFile(char16_t* path, const std::u16string& filter, int type, int* filterIndex) {
    // The installed chooser has precedence; pickFile is the fallback with the main window as
    // owner. Callers take 0 as cancelled and then leave path unused.
    if (pushServices.pickFileOverMain) return pushServices.pickFileOverMain(path, filter.c_str(), type, filterIndex);
    return pickFile(mainWindow, path, filter.c_str(), type, filterIndex);
}

// Adds one entry as two zero-terminated strings, for example BMP, zero, *.bmp, zero. The string
// keeps these inner zeros, and the terminator that c_str() supplies follows the last one, so a
// finished list ends in two zeros.
void appendFilter(std::u16string& filter, const char16_t* description, const char16_t* patterns) {
    filter += description;
    filter += u'\0';
    filter += patterns;
    filter += u'\0';
}

// ---- Projects -------------------------------------------------------------------------------

void saveCurrentProject(uint32_t, int32_t) {
    saveProject();
    updateWindowTitle();
}

void saveCurrentProjectAs(uint32_t, int32_t) {
    saveProjectAs();
    updateWindowTitle();
}

void openProject(uint32_t, int32_t) {
    if (!confirmUnlessSuppressed(kAskLoadProject, kTextLoadProject)) return;
    // An answer of 0 means a project was opened. Only then does the title change and the undo
    // history go, since its steps belong to the former project.
    if (openProjectDialog() == 0) {
        updateWindowTitle();
        recordUndo(kUndoClearHistory);
    }
    // From here on the steps run whatever the dialog answered, after a cancelled one too.
    callService(shellServices.applyLensFieldOfView);
    applyStages();
    rebuildAllRouteLineVisuals();
    callService(exportServices().applyGraphicsQuality, programSettings.previewQuality);
}

// The same questions as closing the window: only a written file or "No" quits.
void leaveProgram(uint32_t, int32_t) { handleClose(GuiEvent{}); }

// ---- Images and movies ---------------------------------------------------------------------

using EnsureExtension = bool (*)(char16_t*, size_t);
// One entry of the image chooser, with the function that gives a path the matching extension.
struct ImageFilterRow {
    const char16_t* description;
    const char16_t* patterns;
    EnsureExtension ensure;
};
// The position of a row is also the type number given to saveMapImage, and the chooser's index
// counts from 1 in the same order. PNG is the third entry, so index 3 becomes type 2; a row
// inserted in the middle would shift the types behind it.
const ImageFilterRow kImageFilters[] = {   // by ImageFileType
    {u"BMP", u"*.bmp", ensureBmpExtension},   {u"JPEG", u"*.jpg;*.jpeg", ensureJpgExtension},
    {u"PNG", u"*.png", ensurePngExtension},   {u"PPM", u"*.ppm", ensurePpmExtension},
    {u"TGA", u"*.tga", ensureTgaExtension},   {u"TIFF (GeoTiff)", u"*.tif", ensureTifExtension},
    {u"WEBP", u"*.webp", ensureWebpExtension},
};
constexpr int kImageFilterCount = int(sizeof kImageFilters / sizeof kImageFilters[0]);

// The place the file chooser covered shows the editor again, its controls and
// the 3D view's picture drawn now: a render that follows holds the loop for
// seconds, and the closed chooser's picture would stay on the screen meanwhile.
void presentEditorBeforeRender() {
    if (!mainWindow) return;
    drawStillPreview(mainWindow);
    invalidateRect(mainWindow, 0, 0, mainWindow->width, mainWindow->height);
    redrawWindowNow(mainWindow);
}

void saveViewAsImage(uint32_t, int32_t) {
    std::u16string filter;
    for (const ImageFilterRow& f : kImageFilters) appendFilter(filter, f.description, f.patterns);
    char16_t path[kFileNameUnits];
    copyText16(path, kFileNameUnits, programSettings.imagesFolder);
    // The first entry is preselected, and it remains the choice if the chooser leaves the index
    // alone.
    int filterIndex = 1;
    if (chooseFile(path, filter, kPickFileSave, &filterIndex) == 0) return;
    // Turns the chooser's count from 1 into a table index and holds it inside the table: 0 gives
    // row 0, and 9 gives the last row, 6.
    const int type = std::clamp(filterIndex - 1, 0, kImageFilterCount - 1);
    kImageFilters[type].ensure(path, kFileNameUnits);
    // The extension is already in place, so the setting remembers the full path of the image, file
    // name included, as the start for the next chooser.
    copyText16(programSettings.imagesFolder, kSettingsPathCapacity, path);
    presentEditorBeforeRender();
    if (pushServices.saveMapImage) pushServices.saveMapImage(path, type);
}

void restoreViewAfterExport() {
    // With the camera tab open the view belongs to the current camera key; otherwise it belongs to
    // the editor's own viewpoint, which is set again from editorViewpoint.
    if (cameraTabOpen()) {
        callService(cameraKeyViewServices().showCurrentCameraKey);
        callService(projectServices().invalidatePreview);
        refreshPreviewAsPlayback();
    } else {
        double view[6];
        editorViewpoint(view);
        callService(globeViewServices().setCameraViewpoint, view, 1);
        // The run's frames and the editor drawn under its boxes were posed as the
        // camera sees them, with the camera track's date for the sun: the editor's
        // own frame poses the scene again, its sun following the editor's camera.
        callService(projectServices().invalidatePreview);
        callService(shellServices.drawAskedFrame);
    }
    callService(drawSidePanelHook);
}

void exportTheMovie(uint32_t, int32_t) {
    // Runs before any check, so the tracks are recalculated even when the export then stops for
    // lack of camera keys.
    recalculateAllTracks();
    if (cameraKeyCount() == 0) {
        askUser(kTextExportNeedsKeys, kInfoOk);
        return;
    }
    // Only an answer of 0 leads on to the file chooser. Any other answer, like a cancelled
    // chooser, goes straight to restoring the view.
    if (askService(-1, pushServices.videoOutput, 0, clientWidth(), clientHeight()) == 0) {
        std::u16string filter;
        appendFilter(filter, uiText(kTextVideoFilter), u"*.avi;*.dv;*.wmv;*.mov;*.mp4");
        char16_t path[kFileNameUnits];
        copyText16(path, kFileNameUnits, programSettings.videosFolder);
        if (chooseFile(path, filter, kPickFileSave, nullptr) != 0) {
            const MovieFormat* format = chosenMovieFormat();
            // The extension follows the chosen movie format, not the filter, which lists all the
            // patterns in one entry. A format without an extension leaves the typed name alone.
            if (format && format->extension) ensureExtension(path, kFileNameUnits, format->extension);
            copyText16(programSettings.videosFolder, kSettingsPathCapacity, path);
            presentEditorBeforeRender();
            // The clock stands still for the whole export. The start below must be reached on
            // every way out of this block, so an early return between the two would leave it
            // stopped.
            callService(shellServices.stopClock);
            if (format && pushServices.exportMovie) pushServices.exportMovie(path);
            callService(shellServices.startClock);
        }
    }
    restoreViewAfterExport();
}

// ---- Top bar ----------------------------------------------------------------------------------

void switchToExpertMode(uint32_t, int32_t) {
    if (!confirmUnlessSuppressed(kAskExpertMode, kTextExpertMode)) return;
    ProjectHeader& h = projectHeader;
    // The easy stages go into the route and the camera track is regenerated while easyAssist is
    // still set; the flag is cleared only after both.
    applyEasyStagesToRoute();
    callService(projectServices().regenerateCameraTrack);
    h.easyAssist = 0;
    // The count comes from the project header, so it is clamped before it bounds the copying loop
    // and serves as an index behind it.
    const int16_t count = std::clamp<int16_t>(h.easyStageCount, 0, kMaxEasyStages);
    h.stageCount[0] = count;
    h.currentStage[0] = h.currentEasyStage;
    const std::u16string stageText = uiText(kTextStageFormat);
    for (int i = 0; i < count; ++i) {
        h.stageDuration[0][i] = h.easyStageDuration[i];
        h.stageStart[0][i] = h.easyStageStart[i];
        std::u16string name = stageText;
        const size_t at = name.find(u"%d");
        // Stage numbers shown to the user start at 1: a format such as "Stage %d" gives "Stage 1"
        // for i = 0. A format without %d is used unchanged for each stage.
        if (at != std::u16string::npos) name.replace(at, 2, utf8ToUtf16(std::to_string(i + 1)));
        copyText16(h.stageName[0][i], 32, name);
    }
    // Unused stages all start at the entry behind the last used one: with a count of 2, entries 2
    // and up take easyStageStart[2]. The bound is inclusive, so the array needs kMaxStages + 1
    // entries.
    for (int i = count; i <= kMaxStages; ++i) h.stageStart[0][i] = h.easyStageStart[count];
    const int32_t route = currentRoute();
    for (int32_t p = 0; p < trackCount(route); ++p) {
        WaypointRecord* w = trackRecord(route, p);
        // A waypoint with a stopover object or a text gets pointKind 1; the others keep the kind
        // they have.
        if (w && (w->stopoverObjectKind != 0 || w->hasText == 1)) w->pointKind = 1;
    }
    applyRouteStages();
    recordUndo(kUndoClearHistory);
    callService(shellServices.layoutControls);
    repaintEditor();
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

// The dialog edits the open header; Cancel puts every value back as it was.
ProjectHeader keptHeader;

void editProjectSettings(uint32_t, int32_t) {
    ProjectHeader& h = projectHeader;
    // The copy serves twice: it is written back when the dialog answers anything but 0, and after
    // an accepted dialog it shows which values have changed.
    keptHeader = h;
    const float oldLens = cameraFocalLengthIndex(h);
    if (askService(-1, shellDialogs.projectSettings, 0, clientWidth(), clientHeight()) != 0) {
        h = keptHeader;
        return;
    }
    projectModified = 1;
    callService(projectServices().invalidateAllRouteGeometry);
    callService(projectServices().redrawTimelineBar);
    drawTimeLabel();
    recalculateAllTracks();
    // Window layout is redone only when the width, height or pixel aspect of the video differs
    // from the kept copy; other settings leave the controls in place.
    if (h.videoWidth != keptHeader.videoWidth || h.videoHeight != keptHeader.videoHeight ||
        h.pixelAspect != keptHeader.pixelAspect) {
        // The 3D view's frame box takes the video's new shape, the controls under it their places.
        placeEditorView();
        callService(shellServices.layoutControls);
        repaintEditor();
    }
    const float newLens = cameraFocalLengthIndex(h);
    if (newLens != oldLens && pushServices.lensIndexToAngle) {
        const double before = pushServices.lensIndexToAngle(int(oldLens)),
                     after = pushServices.lensIndexToAngle(int(newLens));
        callService(pushServices.setFieldOfView, after);
        double view[6];
        // The check on the new angle keeps the division below from dividing by zero. If the
        // viewpoint cannot be read, the new field of view stays but the camera is not moved.
        if (after > 0 && askService(false, globeViewServices().getCameraViewpoint, view)) {
            // The range grows as the angle narrows: going from 40 to 20 degrees turns a range of
            // 1000 into 2000.
            view[2] = view[2] * before / after;   // the same framing through the new lens
            callService(globeViewServices().setCameraViewpoint, view, 0);
        }
    }
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

void openMapManager(uint32_t, int32_t) {
    ProjectHeader& h = projectHeader;
    // Remembered before the dialog can change it, so that the code below can tell relief just
    // switched on from relief that was on already.
    const uint8_t reliefBefore = h.terrainEnabled;
    const int result = askService(0, pushServices.mapManager, 0, clientWidth(), clientHeight());
    double view[6] = {};
    // The view is read before the map layers are removed and set again once they are rebuilt, so
    // the camera returns to where it stood. On a flat map the view set further down replaces it.
    askService(false, globeViewServices().getCameraViewpointClamped, view);
    callService(projectFileServices().removeMapLayers);
    callService(projectFileServices().setupMapLayers);
    callService(globeViewServices().setCameraViewpoint, view, 1);
    // The answer is a set of bits. 0x4 discards the key thumbnails and the object positions and
    // marks the project as modified; 0x2 only marks it.
    if (result & 0x4) {
        freeAllKeyThumbnails();
        callService(pushServices.invalidateObjectPositions);
        projectModified = 1;
    }
    if (h.flatMapMode == 0) {
        altitudeScale = 1.0;
        if (h.terrainEnabled == 1 && reliefBefore != 1) {
            for (int s = 0; s < kRouteLineSlotCount; ++s) {
                // Slots that are free, of another line kind or already given a body form are
                // passed over, so a form chosen earlier survives switching the relief on.
                if (h.lineSlotInUse[s] == 0 || h.lineKind[s] != 0 || h.bodyGroup[s].form != 0) continue;
                h.bodyGroup[s].form = 2;   // the body form a new slot gets while the relief is on
                rebuildRouteLineVisuals(s);
            }
        }
    } else {
        altitudeScale = kFlatMapAltitudeScale;
        const double* e = h.flatMapExtent;
        // The first two values are half the extent along each axis, latitude before longitude: an
        // extent of 0, 0, 2, 1 gives 0.5 and 1.
        const double flat[6] = {(e[3] - e[1]) / 2, (e[2] - e[0]) / 2, 294243.9305902387, 0, 0, 0};
        callService(globeViewServices().setCameraViewpoint, flat, 1);
    }
    if (result & 0x2) projectModified = 1;
    callService(drawSidePanelHook);
}

void openProgramSettings(uint32_t, int32_t) {
    const int32_t quality = programSettings.previewQuality;
    const int result = askService(1, pushServices.programSettings, clientWidth(), clientHeight());
    callService(sceneEditServices().removeSafeAreaOverlay);
    // Graphics quality is applied only after an answer of 0 and only when the value really
    // changed. The overlay above is removed after every answer.
    if (result == 0 && programSettings.previewQuality != quality)
        callService(exportServices().applyGraphicsQuality, programSettings.previewQuality);
    if (result == 2) {
        // The language must be switched before the title and captions are made again, because they
        // are built from texts in the current language.
        uiLanguage = programSettings.language;
        updateWindowTitle();
        callService(shellServices.freeCaptionBitmaps);
        callService(pushServices.setMainControlCaptions);
        repaintEditor();
    }
}

}  // namespace

// ---- Help ---------------------------------------------------------------------------------------

const char* helpDocumentSuffix(int language, int primaryLanguage) {
    // Entry 0 is a filler that the range check below never returns. A language from 1 to 4 decides
    // alone, so 3 gives "_FR"; any other value follows the primary language, and one that is not
    // German, French or Italian ends at "_EN".
    static const char* const kByLanguage[5] = {nullptr, "_GE", "_EN", "_FR", "_IT"};
    if (language >= 1 && language <= 4) return kByLanguage[language];
    if (primaryLanguage == kPrimaryLanguageGerman) return "_GE";
    if (primaryLanguage == kPrimaryLanguageFrench) return "_FR";
    if (primaryLanguage == kPrimaryLanguageItalian) return "_IT";
    return "_EN";
}

namespace {

// xdg-open with an argument vector, never through a shell; not waited for.
void openWithDesktop(const char* path) {
    pid_t pid = 0;
    char program[] = "xdg-open";
    // The argument vector needs writable strings, hence the local copies. The path travels as one
    // argument, so spaces in it need no quoting.
    std::string argument = path;
    char* argv[] = {program, argument.data(), nullptr};
    // A result other than 0 means no process was started, so there is nothing to wait for and the
    // function returns quietly.
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0) {
        // xdg-open hands the document over and ends at once; wait for it so no zombie stays.
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

// The guide of the UI language; the English one (the guide the build makes)
// when that language has none; said in one line when neither is there.
void openHelpDocument(uint32_t, int32_t) {
    const auto guide = [](const char* suffix) { return programFolder() / (std::string("Kestrane 19") + suffix + ".pdf"); };
    std::filesystem::path path = guide(helpDocumentSuffix(programSettings.language, userPrimaryLanguage));
    // With an error code, is_regular_file reports a failed lookup as false instead of throwing.
    std::error_code error;
    // The path changes only when the English guide exists. If both are missing it still names the
    // guide of the chosen language, and the message below shows that name.
    if (!std::filesystem::is_regular_file(path, error) && std::filesystem::is_regular_file(guide("_EN"), error))
        path = guide("_EN");
    if (!std::filesystem::is_regular_file(path, error)) {
        std::u16string line = uiText(kTextGuideMissing);
        const size_t at = line.find(u"%s");
        if (at != std::u16string::npos) line.replace(at, 2, programPath(path));
        std::fprintf(stderr, "%s\n", utf16ToUtf8(line.c_str()).c_str());
        askService(-1, messageBoxServices().messageRequester, line.c_str(), kWarnOk);
        return;
    }
    if (pushServices.openDocument)
        pushServices.openDocument(path.c_str());
    else
        openWithDesktop(path.c_str());
}

void showAbout(uint32_t, int32_t) {
    std::u16string text = u"Kestrane 19 ";
    text += currentEdition().name;
    text += u" V19.01";
    const std::u16string credits = uiText(kTextAbout);
    if (!credits.empty()) text += u"\n" + credits;
    askService(-1, messageBoxServices().messageRequester, text.c_str(), kInfoOk);
}

void minimiseWindow(uint32_t, int32_t) { callService(pushServices.minimiseMainWindow); }

// ---- Font styles --------------------------------------------------------------------------------

// The style of the current waypoint's text (kind 0) or of the current free text (1).
int currentTextStyle(int kind) {
    if (kind == 1) {
        const int16_t t = projectHeader.currentFreeText;
        // An index outside the list of free texts, such as a negative one, gives style 0 instead
        // of reading beyond the records.
        return t >= 0 && t < projectHeader.freeTextCount ? freeTextRecords[t].fontStyle : 0;
    }
    // A negative waypoint index is read as waypoint 0; a route without that record gives style 0.
    const WaypointRecord* w = trackRecord(currentRoute(), std::max(0, currentWaypoint()));
    return w ? w->textFontStyle : 0;
}

void chooseStyleFont(int kind, int withColour) {
    // Recorded before the font name is overwritten, so that the step can bring the former style
    // back.
    recordUndo(kUndoWholeFontStyle);
    const int style = std::clamp(currentTextStyle(kind), 0, kFontStyleCount - 1);
    FontStyle& f = projectHeader.fontStyles[style];
    char16_t chosen[80] = {};
    // Only an answer of 1 takes the font over. The name goes into the shared style, not into the
    // selected text, so applyFontStyleToTexts has to follow for the texts that use it.
    if (askService(0, pushServices.fontChooser, f.fontFile, withColour, clientWidth(), clientHeight(), chosen) == 1) {
        copyText16(f.fontFile, 80, chosen);
        applyFontStyleToTexts(style);
    }
    callService(projectServices().invalidatePreview);
}

void chooseWaypointFont(uint32_t, int32_t) { chooseStyleFont(0, 0); }
// The easy-assist button is the one that passes 1 for withColour; the other two pass 0.
void chooseEasyWaypointFont(uint32_t, int32_t) { chooseStyleFont(0, 1); }
void chooseFreeTextFont(uint32_t, int32_t) { chooseStyleFont(1, 0); }

void loadFontStyle(uint32_t, int32_t) {
    recordUndo(kUndoWholeFontStyle);
    // An answer of 0 means a style was loaded. It is applied for the header's current font style,
    // whereas the font buttons work on the style of the selected text.
    if (loadFontStyleFile() == 0) {
        applyFontStyleToTexts(projectHeader.currentFontStyle);
        callService(projectServices().invalidatePreview);
        callService(drawSidePanelHook);
    }
}

void saveFontStyle(uint32_t, int32_t) { saveFontStyleFile(); }

// Each row gives a button's id twice and then its handler. The handlers are local to this
// namespace, so one without a row cannot be reached by its button.
const CommandRow kFileRows[] = {
    {kMinimiseButton, kMinimiseButton, minimiseWindow},
    {kProjectSettingsButton, kProjectSettingsButton, editProjectSettings},
    {kMapManagerButton, kMapManagerButton, openMapManager},
    {kExportButton, kExportButton, exportTheMovie},
    {kExpertModeButton, kExpertModeButton, switchToExpertMode},
    {kOpenProjectButton, kOpenProjectButton, openProject},
    {kSaveProjectButton, kSaveProjectButton, saveCurrentProject},
    {kSaveProjectAsButton, kSaveProjectAsButton, saveCurrentProjectAs},
    {kProgramInfoButton, kProgramInfoButton, showAbout},
    {kExitButton, kExitButton, leaveProgram},
    {kSaveMapButton, kSaveMapButton, saveViewAsImage},
    {kProgramSettingsButton, kProgramSettingsButton, openProgramSettings},
    {kHelpButton, kHelpButton, openHelpDocument},
    {kLoadFontStyleButton, kLoadFontStyleButton, loadFontStyle},
    {kSaveFontStyleButton, kSaveFontStyleButton, saveFontStyle},
    {textBlock(TextBlockPage::FreeText).id(kTextFontButton), textBlock(TextBlockPage::FreeText).id(kTextFontButton),
     chooseFreeTextFont},
    {textBlock(TextBlockPage::StopoverText).id(kTextFontButton), textBlock(TextBlockPage::StopoverText).id(kTextFontButton),
     chooseWaypointFont},
    {kEasyTextFontButton, kEasyTextFontButton, chooseEasyWaypointFont},
};

}  // namespace

// The row count is taken from the array itself, so a new row needs no further change here.
void registerFileCommands() { registerCommands(kControlPushButton, kFileRows, sizeof kFileRows / sizeof kFileRows[0]); }
