// control_registry_toolbar.h: the control registry's buttons of the bars: the
// bottom toolbar's (each button's id, where it stands on the bar, its place in
// its run of buttons, its icon, height and tooltip), the view area's icon
// buttons and toggles under the 3D preview, and the top bar's tabs and push
// buttons, and the view area's route choice. The creation rows, the placement,
// the tooltips, the buttons shown at start-up, the push-button list and the
// view toggles' stored words are made from these rows; each button's command
// (app/commands) names its id. Only the tables that make them include this header.
//
//   const ToolbarButtonDef& b = toolbarButton(kUndoButton);
//   // 464 at x 290 from the bar's left, on its own, icon 6, 32 px high, tooltip 878
//   const ViewButtonDef& v = viewButton(kRemoveRouteButton);
//   // 152 at (212, 72) below the view's top, on its own, command icon 6, tooltip 798
#pragma once

#include <cstdint>

#include "editor/registry_rows.h"

enum ToolbarButtonId : uint16_t {
    kNewProjectButton = 450, kOpenProjectButton = 451, kSaveProjectButton = 452, kSaveProjectAsButton = 453,
    kProgramInfoButton = 456, kExitButton = 457, kSaveMapButton = 458, kProjectPreviewButton = 460,
    kProgramSettingsButton = 461, kHelpButton = 462, kUndoButton = 464,
};


struct ToolbarButtonDef {
    uint16_t id;
    bool fromRight;      // x back from the bar's right end; else from its left
    int16_t x;
    uint8_t run;         // ButtonRun (editor/registry_rows.h)
    int8_t icon;         // the triple of the toolbar's icon set
    int8_t height;       // px
    int16_t tooltip;     // UI text
};

// In creation order; all are shown at start-up.
inline constexpr ToolbarButtonDef kToolbarButtons[] = {
    {kNewProjectButton, false, 20, kRunFirst, 0, 33, 833},        // "Create new project"
    {kOpenProjectButton, false, 56, kRunMiddle, 1, 33, 834},      // "Load existing project"
    {kSaveProjectButton, false, 92, kRunMiddle, 2, 33, 835},      // "Save current project"
    {kSaveProjectAsButton, false, 128, kRunLast, 3, 33, 836},     // ... with file requester
    {kSaveMapButton, false, 182, kRunMiddle, 4, 33, 842},         // "Save current map"
    {kProjectPreviewButton, false, 236, kRunSingle, 5, 33, 844},  // "Show preview of current project"
    {kUndoButton, false, 290, kRunSingle, 6, 32, 878},            // "Undo: Undo most recent changes"
    {kProgramSettingsButton, true, 211, kRunSingle, 7, 33, 845},  // "Open the main settings"
    {kHelpButton, true, 122, kRunFirst, 8, 33, 847},              // "Open help file"
    {kProgramInfoButton, true, 86, kRunMiddle, 9, 33, 840},       // "Program information"
    {kExitButton, true, 50, kRunLast, 10, 33, 841},               // "Program exit"
};
constexpr int kToolbarButtonCount = int(sizeof kToolbarButtons / sizeof kToolbarButtons[0]);

constexpr int toolbarButtonIndex(uint32_t id) { return rowIndexById(kToolbarButtons, id); }
// The row of a toolbar button (a compile-time error for any other id).
constexpr const ToolbarButtonDef& toolbarButton(ToolbarButtonId id) { return kToolbarButtons[toolbarButtonIndex(id)]; }

// The view area's icon buttons under the 3D preview (28 x 24; x from the
// window's left edge or back from its right, y below the view's top): the
// waypoint navigation, the camera's alignment flights, the camera key strip's
// buttons, the navigation's place, the current route's removal and the free
// object's drop page's buttons (in creation order with the page's other controls).
enum ViewButtonId : uint16_t {
    kRouteStartButton = 204, kStageStartButton = 205, kPreviousPointButton = 206, kNextPointButton = 207,
    kStageEndButton = 208, kRouteEndButton = 209,
    kAlignNorthButton = 220, kLookDownButton = 233, kLevelCameraButton = 234, kResetCameraButton = 236,
    kKeyPicturesButton = 391, kCameraToPlaceButton = 390, kSetCameraSettingsButton = 392,
    kCopyCameraSettingsButton = 393, kPasteCameraSettingsButton = 394, kNewCameraKeyButton = 395,
    kDeleteCameraKeyButton = 396,
    kNavigationToPlaceButton = 157, kRemoveRouteButton = 152,
    // the free object's drop page: insert every object of the list, insert one, put the list's object in place of the current one
    kInsertAllObjectsButton = 3706, kInsertObjectButton = 3712, kReplaceFreeObjectButton = 3714,
};
struct ViewButtonDef {
    uint16_t id;
    bool fromRight;      // x back from the window's right edge; else from its left
    int16_t x, y;        // y below the view's top
    uint8_t run;         // ButtonRun (editor/registry_rows.h)
    PageIcons icons;
    int8_t icon;         // the triple of its icon set
    int16_t tooltip;     // UI text
    bool placed;         // the placement pass puts it at (x, y) from the timeline's corner
};
// In creation order.
inline constexpr ViewButtonDef kViewButtons[] = {
    {kRouteStartButton, false, 10, 18, kRunFirst, PageIcons::Icons28, 16, 819, false},
    {kStageStartButton, false, 38, 18, kRunMiddle, PageIcons::Icons28, 18, 823, false},
    {kPreviousPointButton, false, 66, 18, kRunMiddle, PageIcons::Icons28, 14, 821, false},
    {kNextPointButton, false, 94, 18, kRunMiddle, PageIcons::Icons28, 15, 822, false},
    {kStageEndButton, false, 122, 18, kRunMiddle, PageIcons::Icons28, 19, 824, false},
    {kRouteEndButton, false, 150, 18, kRunLast, PageIcons::Icons28, 17, 820, false},
    {kAlignNorthButton, false, 140, 18, kRunFirst, PageIcons::Command28, 14, 799, false},
    {kLookDownButton, false, 168, 18, kRunMiddle, PageIcons::Icons28, 23, 800, false},
    {kLevelCameraButton, false, 196, 18, kRunLast, PageIcons::Command28, 15, 801, false},
    {kResetCameraButton, false, 184, 44, kRunSingle, PageIcons::Command28, 11, 802, false},
    {kKeyPicturesButton, true, 582, 166, kRunSingle, PageIcons::Icons28, 1, 890, false},
    {kCameraToPlaceButton, false, 10, 166, kRunSingle, PageIcons::Icons28, 30, 879, false},
    {kSetCameraSettingsButton, false, 80, 166, kRunSingle, PageIcons::Icons28, 39, 887, false},
    {kCopyCameraSettingsButton, false, 122, 166, kRunFirst, PageIcons::Icons28, 36, 888, false},
    {kPasteCameraSettingsButton, false, 150, 166, kRunLast, PageIcons::Icons28, 37, 889, false},
    {kNewCameraKeyButton, false, 192, 166, kRunFirst, PageIcons::Command28, 0, 791, false},
    {kDeleteCameraKeyButton, false, 220, 166, kRunLast, PageIcons::Command28, 1, 792, false},
    {kNavigationToPlaceButton, false, 277, 24, kRunSingle, PageIcons::Icons28, 30, 879, false},
    {kRemoveRouteButton, false, 212, 72, kRunSingle, PageIcons::Command28, 6, 798, true},
    {kInsertAllObjectsButton, true, 697, 24, kRunFirst, PageIcons::Command28, 2, 900, false},
    {kInsertObjectButton, true, 663, 24, kRunFirst, PageIcons::Icons28, 27, 901, false},
    {kReplaceFreeObjectButton, true, 607, 24, kRunLast, PageIcons::Icons28, 29, 902, false},
};
constexpr int kViewButtonCount = int(sizeof kViewButtons / sizeof kViewButtons[0]);

constexpr int viewButtonIndex(uint32_t id) { return rowIndexById(kViewButtons, id); }
// The row of a view-area button (a compile-time error for any other id).
constexpr const ViewButtonDef& viewButton(ViewButtonId id) { return kViewButtons[viewButtonIndex(id)]; }
// How many view-area buttons the placement pass moves.
constexpr int placedViewButtonCount() {
    return countRows(kViewButtons, [](const ViewButtonDef& d) { return d.placed; });
}

// The view area's toggles: the display switches and the view's own over the
// preview (icon toggles 28 x 24, the camera view's a caption toggle), and the
// route editing switches back from the window's right edge (caption toggles);
// x from the window's left edge or back from its right, y below the view's
// top. A toggle with a header word stores its state there (or its inverse);
// the others' commands do their own work.
enum ViewToggleId : uint16_t {
    kShowRouteCourseToggle = 200, kShowObjectsToggle = 201, kShowHeadObjectsToggle = 202, kShowTextsToggle = 203,
    kCameraViewToggle = 232,             // the editor's view or the camera's
    kObjectsByTimelineToggle = 235,      // objects shown as the timeline stands, or all
    kSupportingPointToggle = 216,        // the current waypoint a stopover or a supporting point
    kAngularAlignmentToggle = 214,
    kNextAsBasePointToggle = 227,        // the next waypoint made a base point
    kAngularLayoutToggle = 225,          // the next waypoint laid out at an angle
};
struct ViewToggleDef {
    uint16_t id;
    bool fromRight;      // x back from the window's right edge; else from its left
    int16_t x, y;        // y below the view's top
    int16_t w;           // a caption toggle's width; 0: an icon toggle
    uint8_t run;         // ButtonRun (editor/registry_rows.h) of an icon toggle
    PageIcons icons;
    int8_t icon;         // the triple of its icon set
    int16_t tooltip;     // UI text
    int16_t offset;      // ProjectHeader: the int16 word it stores; -1: its command does its own work
    bool inverse;        // stores 1 when off
    // The route editing switches, which the Route tab moves onto the side panel
    // at x 120: their caption label (at x 0), its UI text and the side-panel row
    // below the switches' first, where the label is also created. 0: none.
    uint16_t label;
    int16_t caption;
    int8_t panelRow;
};
// In creation order: the four display switches, the camera view and the
// timeline's objects (before the key strip), the route editing switches (after
// the camera key buttons).
inline constexpr ViewToggleDef kViewToggles[] = {
    {kShowRouteCourseToggle, false, 10, 18, 0, kRunFirst, PageIcons::Icons28, 33, 807, 2412, false, 0, 0, 0},
    {kShowHeadObjectsToggle, false, 38, 18, 0, kRunMiddle, PageIcons::Command28, 10, 809, 2416, false, 0, 0, 0},
    {kShowObjectsToggle, false, 66, 18, 0, kRunMiddle, PageIcons::Icons28, 5, 808, 2414, false, 0, 0, 0},
    {kShowTextsToggle, false, 94, 18, 0, kRunLast, PageIcons::Icons28, 31, 810, 2418, false, 0, 0, 0},
    {kCameraViewToggle, false, 10, 90, 198, kRunNone, PageIcons::None, 0, 891, -1, false, 0, 0, 0},
    {kObjectsByTimelineToggle, false, 184, 90, 0, kRunSingle, PageIcons::Icons28, 7, 892, 3672, false, 0, 0, 0},
    {kSupportingPointToggle, true, 557, 44, 215, kRunNone, PageIcons::None, 0, 874, -1, false, 3510, 125, 0},
    {kAngularAlignmentToggle, true, 557, 72, 215, kRunNone, PageIcons::None, 0, 876, -1, false, 3511, 130, 1},
    {kNextAsBasePointToggle, true, 557, 128, 215, kRunNone, PageIcons::None, 0, 805, 3860, false, 3512, 125, 3},
    {kAngularLayoutToggle, true, 557, 156, 215, kRunNone, PageIcons::None, 0, 803, 3858, true, 3513, 130, 4},
};
constexpr int kViewToggleCount = int(sizeof kViewToggles / sizeof kViewToggles[0]);

constexpr int viewToggleIndex(uint32_t id) { return rowIndexById(kViewToggles, id); }
// The row of a view-area toggle (a compile-time error for any other id).
constexpr const ViewToggleDef& viewToggle(ViewToggleId id) { return kViewToggles[viewToggleIndex(id)]; }

// The timeline row's time label, the time of the current frame: created back
// from the window's right edge below the view's top, moved back from the
// timeline area's right end (its y from the area's top).
enum TimelineLabelId : uint16_t { kTimeLabel = 1400 };
struct TimelineLabelDef {
    uint16_t id;
    int16_t x, y;            // created
    int16_t placeX, placeY;  // moved
    int16_t w, h;
    uint32_t flags;          // the label's alignment
};
inline constexpr TimelineLabelDef kTimeLabelRow = {kTimeLabel, 419, -4, 69, -4, 50, 16, 0x400};

// The view area's choice of the current route, beside the navigation's place
// and the route's removal: created and placed at x from the window's left edge
// and y below the view's top; its entries ("Route 1" ... "Route 10") are the
// project's routes.
enum RouteChoiceId : uint16_t { kCurrentRouteChoice = 151 };
struct RouteChoiceDef {
    uint16_t id;
    int16_t x, y, w;
    int16_t text, entries;   // UI text of the entries, and how many
};
inline constexpr RouteChoiceDef kRouteChoiceRow = {kCurrentRouteChoice, 10, 72, 198, 89, 10};

// The push buttons with no main-window control: the window frame's minimise
// button, and the realtime preview panel's ten, made when the panel opens (left
// to right below its picture). Their commands name them; the push-button list
// takes them from here.
enum OutsideButtonId : uint16_t {
    kMinimiseButton = 110,
    kPanelFirstFrameButton = 122, kPanelBackTenButton = 123, kPanelBackOneButton = 124, kPanelPlayButton = 125,
    kPanelForwardOneButton = 126, kPanelForwardTenButton = 127, kPanelLastFrameButton = 128,
    kPanelRangeStartButton = 129, kPanelPlayRangeButton = 130, kPanelRangeEndButton = 131,
};
inline constexpr uint16_t kOutsideButtons[] = {
    kMinimiseButton,        kPanelFirstFrameButton, kPanelBackTenButton,    kPanelBackOneButton,
    kPanelPlayButton,       kPanelForwardOneButton, kPanelForwardTenButton, kPanelLastFrameButton,
    kPanelRangeStartButton, kPanelPlayRangeButton,  kPanelRangeEndButton,
};
constexpr int kOutsideButtonCount = int(sizeof kOutsideButtons / sizeof kOutsideButtons[0]);

// The top bar's tabs (110 x 24 tab buttons): the six side-panel tabs of Expert
// mode, a group of six from x 220 of the normal top bar, and Easy Assist's own
// tab, a group of one from x 220 of Easy Assist's top bar; each keeps its place
// in either mode.
enum TopBarTabId : uint16_t {
    kRouteTab = 410, kObjectsTab = 411, kTextsTab = 412, kCameraTab = 413, kOpticalFxTab = 414, kToolsTab = 415,
    kEasyAssistTab = 409,
};
struct TopBarTabDef {
    uint16_t id;
    bool easy;          // on Easy Assist's top bar; else on the normal one
    int16_t x;          // from the bar's start
    int8_t index;       // in its group
    int16_t caption;    // UI text
};
inline constexpr TopBarTabDef kTopBarTabs[] = {
    {kRouteTab, false, 220, 0, 522},     {kObjectsTab, false, 330, 1, 523},   {kTextsTab, false, 440, 2, 524},
    {kCameraTab, false, 550, 3, 525},    {kOpticalFxTab, false, 660, 4, 526}, {kToolsTab, false, 770, 5, 527},
    {kEasyAssistTab, true, 220, 0, 529},
};
constexpr int kTopBarTabCount = int(sizeof kTopBarTabs / sizeof kTopBarTabs[0]);
constexpr int kSidePanelTabCount = 6;   // the normal top bar's group

// The top bar's push buttons (its tabs are radios): where each stands, its caption.
enum TopBarButtonId : uint16_t {
    kProjectSettingsButton = 407, kMapManagerButton = 408, kExportButton = 416, kExpertModeButton = 417,
};
enum class TopBarPlace : uint8_t {
    Project,   // from x 407 of the top bar's buttons: after the tabs, or after Easy Assist's tab in Easy Assist
    Export,    // from the export button's x: Project + 880, or + 330 in Easy Assist
    Right,     // back from the window's right edge
};
struct TopBarButtonDef {
    uint16_t id;
    TopBarPlace place;
    int16_t x;          // from its place
    int16_t caption;    // UI text
};
inline constexpr TopBarButtonDef kTopBarButtons[] = {
    {kProjectSettingsButton, TopBarPlace::Project, 0, 520},   // "Project"
    {kMapManagerButton, TopBarPlace::Project, 110, 521},      // "Maps"
    {kExportButton, TopBarPlace::Export, 0, 528},             // "Export"
    {kExpertModeButton, TopBarPlace::Right, 120, 530},        // "Expert mode"
};
constexpr int kTopBarButtonCount = int(sizeof kTopBarButtons / sizeof kTopBarButtons[0]);
