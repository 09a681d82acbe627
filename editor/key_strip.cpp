// The camera-key strip: missing pictures rendered off screen, the cells drawn
// clipped to the strip, scrolling and hit tests, and the two button updaters
// of the band around it.
//
// Sections: the saved state, rendering pictures, drawing cells, the strip,
// the button tables.
#include "editor/key_strip.h"

#include "editor/attribute_copy.h"
#include "editor/control_layout.h"
#include "editor/control_registry.h"
#include "editor/control_registry_toolbar.h"
#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"
#include "files/message_boxes.h"
#include "files/settings.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/camera_key_view.h"
#include "project/globe_view.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "undo/undo.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The picture buffer must hold 160 x 90 pixels of 4 bytes, 57600 bytes, because renderKeyThumbnail
// is told to fill that size and drawCell reads it back at the same size.
constexpr int32_t kPictureWidth = 160, kPictureHeight = 90;
// Mode 4 renders without waiting for map paging, so it is quicker but may catch tiles that are not
// loaded yet.
constexpr int kFastRenderMode = 4, kAccurateRenderMode = 0;
constexpr int kProgressTitleText = 505;   // "Preview images will be created ..."
constexpr int32_t kTimeTextWidth = 160, kTimeTextHeight = 20;

// keyStripImages: the stale mark, two spare pictures, the plain and the
// selected frame, then the intro, outro, key and sun icons.
enum KeyStripPiece : int { kStaleMark = 0, kPlainFrame = 3, kSelectedFrame = 4, kIntroIcon = 5, kOutroIcon = 6,
                           kKeyIcon = 7, kSunIcon = 8 };

GuiWindow* mainWindow() { return mainWindowRecord.mainWindow; }
const TimelineArea& area() { return screenLayout.timelineArea; }
int32_t stripX() { return area().x + kKeyStripInsetX; }
int32_t stripY() { return area().y + kKeyStripInsetY; }

// This is a reference into the project header, so every assignment through it changes the open
// project. Code that walks the keys by moving it must put the old value back.
int32_t& currentKeySlot() { return projectHeader.currentPoint[kCameraSlot]; }

// The current key, or -1 when none (also an index from a file beyond the track).
int validCurrentKey() {
    const int c = currentKeySlot();
    return c >= 0 && c < cameraKeyCount() ? c : -1;
}

// Without a control list the strip counts as unscrolled, so cells and hit tests start at key 0.
int scrollPosition() { return editorControlList ? getScrollPosition(editorControlList, kKeyStripScrollBarId) : 0; }

// ---- The saved state -----------------------------------------------------------------------

struct SavedStripState {
    // Holds the raw header value, not the result of validCurrentKey, so an index beyond the track
    // is put back exactly as it was.
    int32_t key;
    CameraEditValues edit;
    int32_t frame;
};

SavedStripState saveStripState() { return {currentKeySlot(), cameraEditValues, currentFrame}; }

// Current key, edit values and frame back; the camera on the saved pose.
void restoreStripState(const SavedStripState& s) {
    // The three globals go back before the camera is posed. The pose array is ordered latitude,
    // longitude, range, azimuth, pitch, horizon. It is built from the saved edit values, so the
    // view returns to where the user had it and not to the last rendered key.
    currentKeySlot() = s.key;
    cameraEditValues = s.edit;
    currentFrame = s.frame;
    const CameraEditValues& c = s.edit;
    const double pose[6] = {c.latitude, c.longitude, c.range, c.azimuth, c.pitch, c.horizon};
    if (auto f = globeViewServices().setCameraViewpoint) f(pose, 1);
}

// ---- Rendering pictures -------------------------------------------------------------------------

KeyThumbnail* allocatePicture() {
    // freeKeyThumbnail releases pictures with std::free, so an installed allocator has to return
    // memory that std::free accepts. The result may be null, and its content is not initialised.
    if (auto f = timelineServices().allocateKeyThumbnail) return f();
    return static_cast<KeyThumbnail*>(std::malloc(sizeof(KeyThumbnail)));
}

// Both ways of opening the box report success as 0. An installed message box service replaces the
// built-in requester; true means that the caller has to call closeProgress later.
bool openProgress() {
    const char16_t* title = uiText(kProgressTitleText);
    if (auto f = messageBoxServices().openProgressBox) return f(title, 0) == 0;
    return openProgressRequester(title, 0, screenLayout.windowWidth, screenLayout.windowHeight) == 0;
}
void updateProgress(float percent) {
    if (auto f = messageBoxServices().updateProgressBox)
        f(percent);
    else
        updateProgressRequester(percent);
}
void closeProgress() {
    if (auto f = messageBoxServices().closeProgressBox)
        f(0);
    else
        closeProgressRequester(0);
}

// A null pointer is what marks a picture as missing. The caller needs the total beforehand, to
// decide on the progress box and to scale its percentage.
int countMissingPictures(int keys) {
    int m = 0;
    for (int k = 0; k < keys; ++k) m += keyThumbnails[k] == nullptr;
    return m;
}

// Fills each empty picture slot by making that key current, taking its frame and rendering it off
// screen. The key, the frame and the camera move on the way, so the caller passes in the state it
// saved before anything was touched.
void renderMissingPictures(int flags, int keys, int missing, const SavedStripState& saved) {
    const bool boxOpen = !(flags & kKeyStripNoProgress) && openProgress();
    // Either the caller's flag or the setting value 1 selects the fast mode.
    const bool fast = (flags & kKeyStripFast) || programSettings.previewCalculation == 1;
    const EditorScene& scene = editorScene();
    if (scene.beginOffscreenRender) scene.beginOffscreenRender(kPictureWidth, kPictureHeight);
    int handled = 0;
    for (int k = 0; k < keys; ++k) {
        if (keyThumbnails[k]) continue;
        // The percentage counts the pictures finished before this one: with 4 missing the box
        // shows 0, 25, 50 and 75. No division by zero can occur, because a missing picture was
        // found and the caller counted it.
        if (boxOpen) updateProgress(float(double(handled) / double(missing) * 100.0));
        ++handled;
        KeyThumbnail* picture = allocatePicture();
        // The slot stays null after a failed allocation, so the key is still counted as missing
        // next time and its cell is drawn without a picture.
        if (!picture) continue;   // tried again at the next refresh
        // Zeroed first, so that the picture has defined content even when no render operation is
        // installed.
        std::memset(picture, 0, sizeof *picture);
        // The key must be made current before its frame is asked for, since currentCameraKeyFrame
        // takes no argument and works on the current key.
        currentKeySlot() = k;
        currentFrame = currentCameraKeyFrame();
        if (scene.renderKeyThumbnail)
            scene.renderKeyThumbnail(currentFrame, &picture->rgba[0][0][0], kPictureWidth, kPictureHeight,
                                     fast ? kFastRenderMode : kAccurateRenderMode);
        keyThumbnails[k] = picture;
    }
    // The editor state is put back while the off-screen render is still open, and the cells are
    // drawn only after this function has returned.
    restoreStripState(saved);
    if (scene.endOffscreenRender) scene.endOffscreenRender();
    if (boxOpen) closeProgress();
}

// ---- Drawing cells --------------------------------------------------------------------------------

struct StripClip {
    int32_t x, y, w, h;
};

void blitClipped(GuiCanvas& canvas, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                 uint32_t format, const StripClip& clip) {
    // Images that were not loaded are null and are skipped, so a missing skin piece leaves a gap
    // and the rest of the cell is still drawn.
    if (image) blitImageClipped(canvas, image, x, y, w, h, format, clip.x, clip.y, clip.w, clip.h);
}

void drawKeyTime(GuiCanvas& canvas, int key, int32_t x, int32_t y, const StripClip& clip) {
    // Moves the current key to obtain this key's time and does not put it back;
    // refreshCameraKeyStrip restores it once after the last cell.
    currentKeySlot() = key;
    char16_t text[32] = {};
    formatFrameTime(currentCameraKeyFrame(), text);
    if (!uiFonts[0]) return;
    // The text is drawn into a zeroed buffer of 160 x 20 x 4 = 12800 bytes on the stack and then
    // blitted, which lets it be cut at the strip's edges like the other pieces.
    uint8_t rgba[kTimeTextWidth * kTimeTextHeight * 4] = {};
    renderTextToRgba(ImageView{rgba, kTimeTextWidth, kTimeTextHeight, kTimeTextWidth}, text, uiFonts[0], 0, 0);
    blitClipped(canvas, rgba, x, y, kTimeTextWidth, kTimeTextHeight, kImageRgba, clip);
}

// The icon of a key: intro, else outro, else the plain key (with the sun icon when it sets the sun).
void drawKeyIcons(GuiCanvas& canvas, const WaypointRecord* record, int32_t x0, int32_t y, const StripClip& clip) {
    // A key without a record gets both values as 0 and so shows the plain key icon. With both mark
    // bits set (4 + 8 = 12) the intro icon wins, and intro and outro keys show no sun icon.
    const uint8_t mark = record ? record->generatedKeyFlags : 0;   // presetKeyMark
    const uint8_t sun = record ? record->keyCurve : 0;             // sunPositionSet of a camera key
    if (mark & kIntroKeyMark) {
        blitClipped(canvas, keyStripImages[kIntroIcon], x0 + 20, y, 13, 13, kImageRgba, clip);
    } else if (mark & kOutroKeyMark) {
        blitClipped(canvas, keyStripImages[kOutroIcon], x0 + 20, y, 13, 13, kImageRgba, clip);
    } else {
        blitClipped(canvas, keyStripImages[kKeyIcon], x0 + 20, y, 13, 13, kImageRgba, clip);
        if (sun == 1) blitClipped(canvas, keyStripImages[kSunIcon], x0 + 35, y, 13, 13, kImageRgba, clip);
    }
}

void drawCell(GuiCanvas& canvas, int key, int flags, int current, int32_t scroll, const StripClip& clip) {
    const int32_t ty = area().y;
    // Left edge of the cell in window pixels. With area x 0 and a scroll position of 100, key 2
    // starts at 166 * 2 - 100 = 232. Cells scrolled out of view get coordinates outside the strip,
    // and the clip rectangle cuts them off.
    const int32_t x0 = area().x + kKeyCellWidth * key - scroll;
    const KeyThumbnail* picture = keyThumbnails[key];
    if (picture) {
        blitClipped(canvas, &picture->rgba[0][0][0], x0 + 15, ty + 65, kPictureWidth, kPictureHeight, kImageBgrx,
                    clip);
        // The mark sits in the picture's upper right corner: 133 + 42 = 175 is also the picture's
        // right edge, 15 + 160.
        if (keyThumbnailsStaleFlag(projectHeader) == 1)
            blitClipped(canvas, keyStripImages[kStaleMark], x0 + 133, ty + 69, 42, 42, kImageRgba, clip);
    }
    // Several cells can be marked at once, the current key and each selected one.
    // kKeyStripNoCurrent suppresses both kinds of marking.
    const bool marked = !(flags & kKeyStripNoCurrent) && (key == current || cameraKeySelected[key] == 1);
    // Drawn after the picture because it overlaps it: the frame starts one pixel further left and
    // higher, and its 110 rows also take in the time and icon line below the 90 picture rows.
    blitClipped(canvas, keyStripImages[marked ? kSelectedFrame : kPlainFrame], x0 + 14, ty + 64, 162, 110,
                kImageRgba, clip);
    drawKeyTime(canvas, key, x0 + 104, ty + 156, clip);
    drawKeyIcons(canvas, trackRecord(kCameraSlot, key), x0, ty + 156, clip);
}

}  // namespace

// ---- The strip ---------------------------------------------------------------------------------

int32_t keyStripWidth() { return screenLayout.bottomBar.width - 20; }

// Redraws the whole strip in a fixed order: buttons, state saved, bar cleared, outdated pictures
// dropped, missing ones rendered, cells drawn, state restored. Both the rendering and the drawing
// of times move the current key, so nothing may return early between the save and the final
// restore.
void refreshCameraKeyStrip(int flags) {
    const int keys = cameraKeyCount();
    const int current = validCurrentKey();
    const WaypointRecord* currentRecord = current >= 0 ? trackRecord(kCameraSlot, current) : nullptr;
    const uint8_t mark = currentRecord ? currentRecord->generatedKeyFlags : 0;
    // The editing buttons are blocked without a valid current key, and also on intro and outro
    // keys: a mark of 4 or 8 gives a non-zero result against the mask 12.
    const bool blocked = (flags & kKeyStripNoCurrent) || current < 0 || (mark & (kIntroKeyMark | kOutroKeyMark));
    updateCameraPointButtons(blocked ? 1 : 0);
    const SavedStripState saved = saveStripState();
    GuiWindow* window = mainWindow();
    const StripClip clip{stripX(), stripY(), keyStripWidth(), kKeyStripHeight};
    drawShadedBar(window, clip.x, clip.y, clip.w, clip.h);
    copyRectToBackground(window, clip.x, clip.y, clip.w, clip.h);
    if (keys >= 1) {
        int16_t& stale = keyThumbnailsStaleFlag(projectHeader);
        // With calculation mode 0 outdated pictures are dropped here and then count as missing
        // below. In the other modes they are kept, and drawCell puts the stale mark on them while
        // the flag is 1.
        if (programSettings.calculationMode == 0 && stale == 1) {
            freeAllKeyThumbnails();
            stale = 0;
        }
        const int missing = countMissingPictures(keys);
        // A single picture is rendered without a progress box.
        if (missing <= 1) flags |= kKeyStripNoProgress;
        // A preview calculation setting of 0 turns rendering off; keys without a picture then show
        // only frame, time and icons.
        if (missing > 0 && programSettings.previewCalculation != 0) renderMissingPictures(flags, keys, missing, saved);
        GuiCanvas canvas = windowCanvas(window);
        const int32_t scroll = scrollPosition();
        for (int k = 0; k < keys; ++k) drawCell(canvas, k, flags, current, scroll, clip);
    }
    // Needed even when nothing was rendered, because drawKeyTime has left the last key as the
    // current one.
    restoreStripState(saved);
}

void onKeyStripScrolled() {
    refreshCameraKeyStrip(1);
    presentMainWindowNow();
}

void scrollKeyStripToCurrent() {
    if (!editorControlList) return;
    const int32_t s = scrollPosition();
    const int keys = cameraKeyCount();
    // Without a valid current key the index one past the last key is used, which moves the strip
    // towards its end.
    const int c = currentKeySlot() >= 0 && currentKeySlot() < keys ? currentKeySlot() : keys;
    const int32_t sw = keyStripWidth();
    int32_t target = s;
    // Scrolls no further than needed. A cell cut off on the left is aligned to the left edge: key
    // 1 at position 400 gives 166. One cut off on the right is aligned to the right edge: key 7 at
    // position 0 in a strip 1000 wide gives 166 * 8 - 1000 = 328. A cell in full view leaves the
    // position alone.
    if (kKeyCellWidth * c < s) {
        target = kKeyCellWidth * c;
    } else if (kKeyCellWidth * (c + 1) - s > sw) {
        target = kKeyCellWidth * (c + 1) - sw;
        if (target < 0) target = 0;
    }
    if (target != s) setScrollPosition(mainWindow(), editorControlList, kKeyStripScrollBarId, target);
}

int keyStripHitTest(int x, int) {
    // Inverts drawCell's placement, where the picture starts 15 pixels into the cell. With area x
    // 0 and scroll position 100, x = 300 gives 385, and 385 / 166 is key 2. The gap after a
    // picture belongs to the key on its left.
    const int64_t offset = int64_t(x) - area().x - 15 + scrollPosition();
    // Tested before dividing, since integer division rounds towards zero and an offset of -10
    // would otherwise come out as key 0.
    if (offset < 0) return -1;
    const int64_t key = offset / kKeyCellWidth;
    return key < cameraKeyCount() ? int(key) : -1;
}

// ---- Selection and pictures ------------------------------------------------------------------------

int countSelectedCameraKeys() {
    const int keys = cameraKeyCount();
    int n = 0;
    for (int k = 0; k < keys; ++k) n += cameraKeySelected[k] != 0;
    return n;
}

void freeKeyThumbnail(int key) {
    // The limit is the size of the track, not the number of keys, so a picture left beyond the
    // last key can be freed too.
    if (key < 0 || key >= kMaxTrackPoints) return;
    std::free(keyThumbnails[key]);
    keyThumbnails[key] = nullptr;
}

// ---- The button tables ---------------------------------------------------------------------------------

namespace {

// D disabled, E enabled, B disabled while blocked, C like B while the copy
// buffer holds a camera key, else disabled.
enum class PointButton : uint8_t { D, E, B, C };
// The order here is the column order of kCameraPointStates; both have to be changed together.
constexpr uint32_t kCameraPointButtons[6] = {kCameraToPlaceButton,      kSetCameraSettingsButton, kCopyCameraSettingsButton,
                                             kPasteCameraSettingsButton, kNewCameraKeyButton,      kDeleteCameraKeyButton};
using PB = PointButton;
// Rows: camera modes 0 automatic, 1 manual, 2 static, 3 simple, 4 drones, 5 extended (and any other).
constexpr PointButton kCameraPointStates[6][6] = {
    {PB::D, PB::D, PB::D, PB::D, PB::D, PB::D},
    {PB::E, PB::B, PB::E, PB::C, PB::E, PB::B},
    {PB::E, PB::E, PB::D, PB::D, PB::D, PB::D},
    {PB::D, PB::B, PB::D, PB::D, PB::D, PB::D},
    {PB::D, PB::B, PB::D, PB::D, PB::D, PB::D},
    {PB::D, PB::B, PB::E, PB::C, PB::D, PB::D},
};

// Does nothing until the control list exists, so the updaters may run before the window's controls
// are made.
void setDisabled(uint32_t id, bool disabled) {
    if (editorControlList) setControlDisabled(mainWindow(), editorControlList, id, disabled ? 1 : 0);
}
// Both ends are included, and the ids between them must belong to the same group of controls,
// since each one is switched.
void setDisabledRun(uint32_t first, uint32_t last, bool disabled) {
    for (uint32_t id = first; id <= last; ++id) setDisabled(id, disabled);
}

struct TooltipRow {
    uint32_t id;
    int32_t text;
};
// Outside the Camera tab: the route's points and stages.
constexpr TooltipRow routeTooltip(ViewButtonId id) { return {id, viewButton(id).tooltip}; }
// Takes the texts from the view button table, so that leaving the Camera tab puts back the
// tooltips which kCameraTooltips replaced on four of these six buttons.
constexpr TooltipRow kRouteTooltips[] = {routeTooltip(kRouteStartButton), routeTooltip(kStageStartButton),
                                         routeTooltip(kPreviousPointButton), routeTooltip(kNextPointButton),
                                         routeTooltip(kStageEndButton), routeTooltip(kRouteEndButton)};
// In the Camera tab: the camera points.
constexpr TooltipRow kCameraTooltips[] = {
    {kRouteStartButton, kTextFirstCameraPointTip},
    {kPreviousPointButton, kTextPreviousCameraPointTip},
    {kNextPointButton, kTextNextCameraPointTip},
    {kRouteEndButton, kTextLastCameraPointTip}};
// Enabled with a route in use: the view rows (and the angular alignment outside the Camera tab).
constexpr const PanelKnobDef& kRouteSize = panelKnob(PanelKnob::RouteViewSize);
constexpr const PanelKnobDef& kViewZoom = panelKnob(PanelKnob::EasyViewZoom);
constexpr uint32_t kViewRowButtons[] = {kAlignNorthButton, kRouteSize.knob, kRouteSize.minus, kRouteSize.plus,
                                        kViewZoom.knob,    kViewZoom.minus, kViewZoom.plus};
// The two stage buttons are left out, as they have no camera point counterpart in kCameraTooltips.
constexpr uint32_t kCameraPointNavigation[] = {kRouteStartButton, kPreviousPointButton, kNextPointButton,
                                               kRouteEndButton};

}  // namespace

void updateCameraPointButtons(int blocked) {
    // Modes above 5 use the last row, which keeps the index inside the table.
    const int mode = projectHeader.cameraMode <= 5 ? projectHeader.cameraMode : 5;
    const bool copyHolds = timelineServices().attributeCopyHoldsCameraKey
                               ? timelineServices().attributeCopyHoldsCameraKey()
                               : attributeCopyHoldsCameraKey();
    // Example: manual mode 1 with blocked 1 leaves place, copy and new key enabled and disables
    // set, paste and delete. With blocked 0, paste still needs a camera key in the copy buffer.
    for (int i = 0; i < 6; ++i) {
        bool disabled = true;
        switch (kCameraPointStates[mode][i]) {
        case PB::D: disabled = true; break;
        case PB::E: disabled = false; break;
        case PB::B: disabled = blocked == 1; break;
        case PB::C: disabled = !copyHolds || blocked == 1; break;
        }
        setDisabled(kCameraPointButtons[i], disabled);
    }
}

void updatePointNavigationButtons() {
    const ProjectHeader& h = projectHeader;
    // Comes before the early return below, so the undo button follows the undo depth even without
    // a route.
    setDisabled(kUndoButton, undoDepth == 0);
    const bool cameraTab = h.sidePanelTab == kTabCamera;
    if (editorControlList) {
        if (cameraTab) {
            for (const TooltipRow& r : kCameraTooltips) setControlTooltip(editorControlList, r.id, r.text);
            layoutControls();
        } else {
            for (const TooltipRow& r : kRouteTooltips) setControlTooltip(editorControlList, r.id, r.text);
        }
    }
    const int route = h.currentSlot;
    // The range test has to come first, because the slot is used as an index into routeInUse.
    const bool inUse = route >= 0 && route < kRouteCount && h.routeInUse[route] == 1;
    // Without a route in use the whole navigation band and the route size knob are disabled in
    // either tab, while aligning to north stays available.
    if (!inUse) {
        setDisabledRun(kShowRouteCourseToggle, kRouteEndButton, true);
        setDisabled(kAlignNorthButton, false);
        setDisabledRun(kRouteSize.knob, kRouteSize.plus, true);
        return;
    }
    if (cameraTab) {
        setDisabledRun(kShowRouteCourseToggle, kShowTextsToggle, true);
        // Camera mode 2 is the static camera; there the four navigation buttons are disabled, in
        // other modes they step through the camera points.
        for (uint32_t id : kCameraPointNavigation) setDisabled(id, h.cameraMode == 2);
    } else {
        setDisabledRun(kShowRouteCourseToggle, kRouteEndButton, false);
        setDisabled(kAngularAlignmentToggle, false);
    }
    for (uint32_t id : kViewRowButtons) setDisabled(id, false);
}

// Writes just these three entries; whatever else the table holds is kept.
void fillKeyStripView(CameraKeyViewServices& services) {
    services.scrollKeyStripToCurrent = scrollKeyStripToCurrent;
    services.refreshCameraKeyStrip = refreshCameraKeyStrip;
    services.updatePointNavigationButtons = updatePointNavigationButtons;
}
