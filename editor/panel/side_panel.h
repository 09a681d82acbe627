// side_panel.h: the painter of the main window's right-hand side panel.
//
// Sections
//   1. Look and services (skin pieces, colours, fonts; what other subsystems own)
//   2. The painter and its tabs
//   3. Control groups (81 show/hide operations over one table)
//   4. Painting conventions (used by every tab painter)
//   5. Control dump (tests and golden files)
//
// drawSidePanel rebuilds the whole panel from the project on every call: it
// hides every group, shows and fills what the current tab and page need and
// draws every shown control. It keeps no state; what persists lives in the
// controls and in the project. UI thread, global lock held by the caller.
// The panel only reads the project, except where a tab's painter says so
// (the Route tab's line-progression page sets fadeOffMode to 0 while the
// course is shown; every painter clamps currentFrame to the animation).
//
//   installSidePanel();          // drawSidePanelHook = drawSidePanel
//   drawSidePanel();             // after any change of tab, page or selection
#pragma once

#include "gui/draw.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

struct ControlList;
struct GuiFont;
struct GuiWindow;
struct PoolObjectRecord;
struct WaypointRecord;
namespace KST {
class Object;
}

// ---- 1. Look and services -------------------------------------------------------------------

// The skin pieces, colours and fonts the panel paints with.
struct PanelLook {
    uint8_t groundColour[3];              // skinGroundColour: panel and timeline ground
    uint8_t boxColour[3];                 // skinBoxColour: tint of every box
    const uint8_t* boxPieces[8];          // skinBoxPieces, corner 24
    const uint8_t* timelineBoxPieces[8];  // timelineBoxStyle, corner 8, colour (37, 37, 37)
    const uint8_t* objectPreviewFrame;    // 102 x 77 RGBA
    const uint8_t* emptyObjectPreview;    // 96 x 71 RGBA
    const uint8_t* emptyStopoverObjectPreview;   // 96 x 71 RGBA
    const uint8_t* navZoomIcon;           // 36 x 33 RGBA row icons of the navigation box
    const uint8_t* navSizeIcon;
    ProgressBarStyle timelineProgressStyle;
    GuiFont* fonts[2];                    // uiFonts 0 (titles) and 1 (row captions)
};
// The look cut from the loaded skin (all null before loadSkin).
PanelLook panelLookFromSkin();
// Installs a look (copied); until one is installed the painter reads the skin's.
void setPanelLook(const PanelLook& look);
const PanelLook& panelLook();

// A picture of a scene object: width x height pixels in `format` (1 RGB, 2 RGBA, 64 luminance).
struct ScenePicture {
    const uint8_t* pixels;
    int32_t width, height;
    int32_t format;
};

// What other subsystems own. A null entry does nothing (and answers 0 / null).
struct PanelServices {
    // The 3D view's current and highlighted object (null clears).
    // The scene picker in identify-only mode: the PickCode of what the object shows.
    int (*identifyPick)(KST::Object* object);
    // The camera-key strip scrolled to the current key and redrawn (flags 33 or 1).
    void (*redrawKeyStrip)(int flags);
    // The 112 x 84 RGBA catalogue preview of a chosen object, null when none.
    const uint8_t* (*poolPreview)(const PoolObjectRecord& record);
    // The picture of an image object's scene object; false when it has none.
    bool (*scenePicture)(KST::Object* object, ScenePicture* out);
    // Observer of every text the panel draws outside controls (label id, or 0 with its position).
    void (*textDrawn)(uint32_t labelId, int32_t x, int32_t y, const char16_t* text);
    // The sun switch of the next camera key (toggle 360): 1 when the key carries its own sun position.
    int16_t (*cameraSunSwitch)();
};
void setPanelServices(const PanelServices& services);   // copied
const PanelServices& panelServices();

// ---- 2. The painter and its tabs ---------------------------------------------------------------

// Repaints the side panel, the frame of the preview, the timeline track box and
// the navigation box for the project's current state (mainWindowRecord's main
// window, editorControlList). Nothing without a list.
void drawSidePanel();
// Sets drawSidePanelHook (editor/preview.h) to drawSidePanel.
void installSidePanel();
// The area under the preview: navigation box, easy-assist view pages, camera-key
// strip frame and the route choice.
void drawNavigationViewPanel();
// The top of that box's zoom row (0) or view-size row (1) for the current
// screen layout, and the row's knob, minus, plus and field moved there in `list`.
int32_t navigationViewRowY(int32_t row, bool easyAssist);
void placeNavigationViewRow(ControlList* list, int32_t row, bool easyAssist);
// The easy-assist stage panel (replaces the six tabs).
void drawEasyStagePanel();
// One painter per tab; called with every group hidden and 398, 399 hidden.
void drawRouteTab();
void drawObjectsTab();
void drawTextsTab();
void drawCameraTab();
void drawOpticalFxTab();
void drawToolsTab();

// ---- 3. Control groups -------------------------------------------------------------------------

// The 81 show/hide operations, in table order.
enum class PanelGroup : uint8_t {
    EasyStage, TravelSection, StopoverTiming, RouteLine, LineArt, LineBody, LineProgression,
    HeadObject, HeadObjectPosition, HeadObjectRotation, HeadObjectFade,
    StopoverObject, StopoverObjectPosition, StopoverObjectRotation, StopoverObjectFade,
    FreeObject, FreeObjectDrop, FreeObjectPosition, FreeObjectRotation, FreeObjectFade,
    StopoverText, StopoverTextPosition, StopoverTextRotation, StopoverTextFade,
    FreeText, FreeTextPosition, FreeTextRotation, FreeTextFade, FontFile,
    HeadObjectEffect, HeadObjectRotateX, HeadObjectRotateY, HeadObjectRotateZ, HeadObjectBounce,
    HeadObjectScale, HeadObjectMoveAround,
    StopoverObjectEffect, StopoverObjectRotateX, StopoverObjectRotateY, StopoverObjectRotateZ,
    StopoverObjectBounce, StopoverObjectScale, StopoverObjectMoveAround,
    FreeObjectEffect, FreeObjectRotateX, FreeObjectRotateY, FreeObjectRotateZ, FreeObjectBounce,
    FreeObjectScale, FreeObjectMoveAround,
    StopoverTextEffect, StopoverTextRotateX, StopoverTextRotateY, StopoverTextRotateZ, StopoverTextBounce,
    StopoverTextScale, StopoverTextMoveAround,
    FreeTextEffect, FreeTextRotateX, FreeTextRotateY, FreeTextRotateZ, FreeTextBounce, FreeTextScale,
    FreeTextMoveAround,
    CameraEditPage, CameraPosition, CameraOrientation, AlignCamera, CameraTiming, CameraEasing, SunTime,
    TimeZone,
    GlobalObjectSize, LightShadow, OrientationGuide, ElevationProfile, DepthOfField, Ocean, Cloud,
    InvertRoute, CopyRoute,
    Count
};
constexpr int kPanelGroupCount = int(PanelGroup::Count);

// An inclusive run of control ids.
struct IdRun {
    uint16_t first, last;
};
// One group: its operation's name and its runs of ids.
struct PanelGroupRow {
    const char* name;
    const IdRun* runs;
    int32_t runCount;
};
// The table, indexed by PanelGroup.
const PanelGroupRow& panelGroupRow(PanelGroup group);
// Calls setControlVisible on the list for every id of the group.
void setPanelGroupVisible(ControlList* list, PanelGroup group, int visible);
// Step 7 of the painter: every group hidden, except the three camera groups of
// the navigation panel in easy-assist mode.
void hideAllPanelGroups(ControlList* list, bool easyAssist);

// The operations on editorControlList; visible 1 shows, 0 hides.
void showEasyStageGroup(int visible);
void showTravelSectionGroup(int visible);
void showStopoverTimingGroup(int visible);
void showRouteLineGroup(int visible);
void showLineArtGroup(int visible);
void showLineBodyGroup(int visible);
void showLineProgressionGroup(int visible);
void showHeadObjectGroup(int visible);
void showHeadObjectPositionGroup(int visible);
void showHeadObjectRotationGroup(int visible);
void showHeadObjectFadeGroup(int visible);
void showStopoverObjectGroup(int visible);
void showStopoverObjectPositionGroup(int visible);
void showStopoverObjectRotationGroup(int visible);
void showStopoverObjectFadeGroup(int visible);
void showFreeObjectGroup(int visible);
void showFreeObjectDropGroup(int visible);
void showFreeObjectPositionGroup(int visible);
void showFreeObjectRotationGroup(int visible);
void showFreeObjectFadeGroup(int visible);
void showStopoverTextGroup(int visible);
void showStopoverTextPositionGroup(int visible);
void showStopoverTextRotationGroup(int visible);
void showStopoverTextFadeGroup(int visible);
void showFreeTextGroup(int visible);
void showFreeTextPositionGroup(int visible);
void showFreeTextRotationGroup(int visible);
void showFreeTextFadeGroup(int visible);
void showFontFileGroup(int visible);
void showHeadObjectEffectGroup(int visible);
void showHeadObjectRotateXGroup(int visible);
void showHeadObjectRotateYGroup(int visible);
void showHeadObjectRotateZGroup(int visible);
void showHeadObjectBounceGroup(int visible);
void showHeadObjectScaleGroup(int visible);
void showHeadObjectMoveAroundGroup(int visible);
void showStopoverObjectEffectGroup(int visible);
void showStopoverObjectRotateXGroup(int visible);
void showStopoverObjectRotateYGroup(int visible);
void showStopoverObjectRotateZGroup(int visible);
void showStopoverObjectBounceGroup(int visible);
void showStopoverObjectScaleGroup(int visible);
void showStopoverObjectMoveAroundGroup(int visible);
void showFreeObjectEffectGroup(int visible);
void showFreeObjectRotateXGroup(int visible);
void showFreeObjectRotateYGroup(int visible);
void showFreeObjectRotateZGroup(int visible);
void showFreeObjectBounceGroup(int visible);
void showFreeObjectScaleGroup(int visible);
void showFreeObjectMoveAroundGroup(int visible);
void showStopoverTextEffectGroup(int visible);
void showStopoverTextRotateXGroup(int visible);
void showStopoverTextRotateYGroup(int visible);
void showStopoverTextRotateZGroup(int visible);
void showStopoverTextBounceGroup(int visible);
void showStopoverTextScaleGroup(int visible);
void showStopoverTextMoveAroundGroup(int visible);
void showFreeTextEffectGroup(int visible);
void showFreeTextRotateXGroup(int visible);
void showFreeTextRotateYGroup(int visible);
void showFreeTextRotateZGroup(int visible);
void showFreeTextBounceGroup(int visible);
void showFreeTextScaleGroup(int visible);
void showFreeTextMoveAroundGroup(int visible);
void showCameraEditPageGroup(int visible);
void showCameraPositionGroup(int visible);
void showCameraOrientationGroup(int visible);
void showAlignCameraGroup(int visible);
void showCameraTimingGroup(int visible);
void showCameraEasingGroup(int visible);
void showSunTimeGroup(int visible);
void showTimeZoneGroup(int visible);
void showGlobalObjectSizeGroup(int visible);
void showLightShadowGroup(int visible);
void showOrientationGuideGroup(int visible);
void showElevationProfileGroup(int visible);
void showDepthOfFieldGroup(int visible);
void showOceanGroup(int visible);
void showCloudGroup(int visible);
void showInvertRouteGroup(int visible);
void showCopyRouteGroup(int visible);

// ---- 4. Painting conventions -------------------------------------------------------------------
// Positions are relative to the side panel's origin (x, y) where a function
// takes "panel" coordinates; the others take window pixels. Each draws into
// mainWindowRecord's main window and works on editorControlList.

// The shared buffer every value is formatted into before it is copied into a control.
constexpr int32_t kLabelTextUnits = 256;
extern char16_t LabelTextBuffer[kLabelTextUnits];

// The side panel's origin.
int32_t panelX();
int32_t panelY();
// A translucent box (corner 24, box colour, alpha 255) at window pixels; flags 1
// the back buffer, 2 also the window background (3, the panel's boxes).
void drawPanelBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags = 3);
// A box with the engraved line 21 px below its top (window pixels).
void drawPanelTitledBox(int32_t x, int32_t y, int32_t w, int32_t h);
// Convention 1: the tab's page strip (editor/control_registry_pages.h) in its
// box at (x + 8, y + 15), 42 high; the page button of `page` selected (none
// when out of range), the tab's own buttons shown and every other tab's page
// button hidden, and the Camera tab's controls no group holds hidden.
enum class PageStrip : uint8_t;
void drawPageStrip(PageStrip strip, int32_t page);
// Hides every tab's page buttons and 750-756, 760, 761, 361, 362, 377-383.
void hideForeignPageControls();
// Convention 2: a titled section box at (x + 8, y + top), 334 wide, with its title in font 0.
void drawSectionBox(int32_t top, int32_t height, int32_t titleTextId);
// The information box at `top` (108 high) with its two lines and its button: no
// waypoint yet ("Create starting point") or a supporting point ("Convert
// supporting point to stopover point", when `supportingPoint`).
void drawPointHint(int32_t top, bool supportingPoint);
// Text in font 0 or 1 at window pixels; a UI text id in the variant.
void drawPanelText(const char16_t* text, int font, int32_t x, int32_t y);
void drawPanelUiText(int32_t textId, int font, int32_t x, int32_t y);
// Convention 3: a label's caption (font 1) from a UI text.
void drawCaption(uint32_t labelId, int32_t textId);
// The captions of registered choices and toggles, each on its label.
void drawSwitchCaptions(std::initializer_list<uint32_t> switchIds);
// The captions of registered timing and percent rows (by their knobs) and element toggles, each on its label.
void drawRegisteredCaptions(std::initializer_list<uint32_t> ids);
void drawCaptionText(uint32_t labelId, const char16_t* text);
// Moves a control to panel coordinates.
void movePanelControl(uint32_t id, int32_t dx, int32_t dy);
// Convention 4: a knob set to `value`, its value field showing the text
// formatted as the knob's setter row formats it (value_setters.h).
void setValueRow(uint32_t knobId, int32_t value);
// The knob alone, and a field or label given a text (drawn at once).
void setKnob(uint32_t knobId, int32_t value);
void setFieldText(uint32_t fieldId, const char16_t* text);
// A UI-text printf format with one int or one double into LabelTextBuffer (returned).
const char16_t* formatLabelInt(int32_t formatTextId, int32_t value);
const char16_t* formatLabelDouble(int32_t formatTextId, double value);
// The same, then into the field.
void setFieldInt(uint32_t fieldId, int32_t formatTextId, int32_t value);
void setFieldDouble(uint32_t fieldId, int32_t formatTextId, double value);
// Convention 5: a choice set to `value`. A value with no entry selects entry 0
// (the project record is left as it is).
void setPanelChoice(uint32_t id, int32_t value);
// A choice rebuilt from `count` "|"-joined entries: bitmaps freed, entry count set, rendered.
void rebuildChoice(uint32_t id, const char16_t* entries, int32_t count);
// "|"-joined lists in listTextBuffer: cleared, then appended within its
// capacity; false once an entry did not fit (the text ends with the last whole entry).
void beginListText();
bool appendListEntry(const char16_t* entry, int32_t maxUnits);
// Convention 6: switches.
void setToggle(uint32_t id, int32_t on);
void selectRadio(uint32_t id);
// flags 1: the colour over a checkerboard by its alpha, 0: opaque.
void setSwatch(uint32_t id, uint32_t colour, uint32_t flags = 1);
// Convention 7: shown but disabled (1), or enabled (0); runs of ids.
void setDisabled(uint32_t id, int32_t disabled);
void setRunDisabled(uint32_t first, uint32_t last, int32_t disabled);
// Convention 8: the control's normal image as ground over a box.
void paintGround(uint32_t id);
void paintGroundRun(uint32_t first, uint32_t last);
// Shows (1) or hides (0) one control / a run.
void showControl(uint32_t id, int32_t visible);
void showRun(uint32_t first, uint32_t last, int32_t visible);
// Convention 9: a preview box at window pixels: shaded bar 98 x 73 at (x - 1,
// y - 1), the image fitted into 96 x 71 (flipped for bottom-up rows).
void drawPreviewBar(int32_t x, int32_t y);
void drawPreviewImage(int32_t x, int32_t y, const uint8_t* pixels, int32_t w, int32_t h, uint32_t format,
                      bool flipped);
// The 102 x 77 frame piece at window pixels.
void drawPreviewFrame(int32_t x, int32_t y);

// Checked reads of the project's current elements (null or -1 when out of range).
int32_t panelCurrentRoute();                  // 0-9, -1 when the index is out of range
int32_t panelRoutePointCount();               // points of the current route, 0 without one
int32_t panelCurrentWaypointIndex();          // -1 when none or out of range
WaypointRecord* panelCurrentWaypoint();
int32_t panelCurrentLineSlot();               // 0-49 of the current waypoint, -1 otherwise

// ---- 5. Control dump ------------------------------------------------------------------------------
// One line per shown control in list order: id, kind, disabled flag, rectangle,
// value (knob value, on state, choice entry and count), text field text (UTF-8).
std::string dumpShownControls(const ControlList* list);
