// shell_internal.h: what the shell's own files share: calls through the
// service tables, and the project header fields the shell reads under the
// names its handlers use.
#pragma once

#include <utility>

#include "app/shell/shell.h"
#include "editor/layout.h"
#include "project/project.h"

struct ProgressBarStyle;

// Calls a service entry; a null entry does nothing.
template <typename... P, typename... A>
inline void callService(void (*f)(P...), A&&... args) {
    if (f) f(std::forward<A>(args)...);
}
// Calls a service entry with a result; a null entry answers `fallback`.
template <typename R, typename... P, typename... A>
inline R askService(R fallback, R (*f)(P...), A&&... args) {
    return f ? f(std::forward<A>(args)...) : fallback;
}

// ---- Side-panel tabs and pages ---------------------------------------------------
// Index of a tab's page in ProjectHeader::sidePanelPages (the order the undo history keeps).
enum SidePanelPageSlot : int32_t { kPageRoute = 0, kPageObjects = 1, kPageOpticalFx = 2, kPageCamera = 3,
                                   kPageTexts = 4, kPageTools = 5 };

inline int16_t currentTab() { return projectHeader.sidePanelTab; }
inline int16_t objectsPage() { return projectHeader.sidePanelPages[kPageObjects]; }
// The Texts tab's page is the header word at +3710 (0 stopover text, 1 free text, 2 text settings).
inline int16_t textsPage() { return projectHeader.panelOptions3704[3]; }
// 1: the preview shows the camera track's view.
inline int16_t& cameraViewSwitch() { return projectHeader.viewMode; }
// The four display switches: route course, head object, objects, texts (toggles 200, 202, 201, 203).
inline int16_t& displaySwitch(int k) { return projectHeader.viewSwitches2412[k]; }
// The camera bookmarks of F1..F4: latitude, longitude, range, heading, pitch, roll.
inline double* cameraBookmark(int k) { return projectHeader.shellPoses[k]; }
// The size mode of the objects' per-frame sizes (flipped by Ctrl+W).
inline int16_t& sizeModeSwitch() { return projectHeader.option3624; }
// Non-zero: the route lines are drawn progressively (their full line is drawn at time 0).
inline uint8_t routeLineMode() { return projectHeader.option108; }
inline bool flatMapOn() { return projectHeader.flatMapMode == 1; }
inline int32_t currentRoute() { return projectHeader.currentSlot; }
inline int32_t currentRouteWaypoints() { return trackCount(projectHeader.currentSlot); }
inline int32_t& currentWaypoint() { return projectHeader.currentPoint[projectHeader.currentSlot]; }
// The camera modes whose pose the panel edits directly.
inline bool cameraModeEditsPose() {
    const uint8_t m = projectHeader.cameraMode;
    return m == 3 || m == 4 || m == 5;
}
// The size rebuild of the main window (the loop's own, also after dialogs).
void rebuildMainWindow();

// The editor view as a viewpoint (latitude, longitude, range, heading, pitch, roll).
void editorViewpoint(double viewpoint[6]);
void setEditorViewpoint(const double viewpoint[6]);
// The camera panel's pose as a viewpoint, and back.
void cameraEditViewpoint(double viewpoint[6]);
void setCameraEditViewpoint(const double viewpoint[6]);
// The camera read with `read` and set again (reset 1) within the flat map's
// extent and at most its greatest range.
void keepCameraOnFlatMap(bool (*read)(double viewpoint[6]));
// drawAskedFrame with playbackRendering held at 1 during the call.
void refreshPreviewAsPlayback();
// A main-window point in preview coordinates: from the preview's top-left, and y from its bottom.
struct PreviewPoint {
    int32_t x, y;
    int32_t fromBottom;  // top + height - mouse y
};
inline PreviewPoint previewPoint(int32_t x, int32_t y) {
    const LayoutRect& p = screenLayout.previewViewport;
    return {x - p.x, y - p.y, p.y + p.height - y};
}
// Tooltips setting (1 on).
bool tooltipsOn();
// The question texts of the loop and start-up (UI text ids).
constexpr int kTextReallyQuit = 463, kTextSaveBeforeExit = 462, kTextRecoveryOffer = 482;
constexpr int kTextInternetOffer = 499, kTextZoomPercent = 516;
// MessageRequester flag words: Yes/No with the warning title; Yes/No/Cancel.
constexpr int kAskYesNo = 0x5A, kAskYesNoCancel = 0x102;

// ---- Records and shared steps of the shell and its commands ------------------------
// A field of a record at a byte offset (the records keep many fields by offset only).
template <typename T, typename R>
inline T& recordField(R& record, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&record) + offset);
}
template <typename T, typename R>
inline const T& recordField(const R& record, int32_t offset) {
    return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}
// The selected free object or text, null when none is selected (-1, 65535 or beyond the count).
FreeObjectRecord* selectedFreeObject();
FreeTextRecord* selectedFreeText();
// Waypoint attachments: serial at +552 and route at +848 (int16, the record's linkCompanion) of a
// free object, serial at +4 and route at +476 of a free text.
constexpr int32_t kFreeObjectLinkSerial = 552, kFreeObjectLinkRoute = 848;
constexpr int32_t kFreeTextLinkSerial = 4, kFreeTextLinkRoute = 476;
constexpr int32_t kFreeObjectScreenFixed = 546, kFreeTextScreenFixed = 12;
constexpr int32_t kFreeObjectLongitude = 800, kFreeTextLongitude = 16;
constexpr int32_t kFreeObjectPoolRecord = 556;
// computeScreenLayout at the stored window size, the preview viewport, the controls.
void relayoutEditor();
// Undoes the newest edit and brings the view and the side panel in step (button 464: 0; Ctrl+Z: 1).
void undoLastEdit(int fromKeyboard);
