// objects_tab.h: the Objects tab of the side panel: what its four pages (head
// object, stopover object, free objects, drag and drop) share: the current
// waypoint test, the object preview, the sub-page row and the View and Fade
// families of setting groups, and the services the tab reaches.
//
// Sections
//   1. Services (null entries do nothing)
//   2. Shared pieces of the pages
//   3. View and Fade families
//   4. The pages
#pragma once

#include "editor/panel/object_effects.h"
#include "editor/panel/side_panel.h"

#include <cstdint>

struct FreeObjectRecord;
struct PoolObjectRecord;
struct WaypointRecord;

// ---- 1. Services ----------------------------------------------------------------------------------

struct ObjectsTabServices {
    // The point of the current route whose head object is in force at `time`
    // (-1 none); asked while *sequenceRenderActive is held at 1.
    int32_t (*activeModelWaypointAt)(double time);
    int32_t* sequenceRenderActive;
    // Paints the catalogue area below the timeline (drag-and-drop page).
    void (*drawCataloguePanel)();
};
void setObjectsTabServices(const ObjectsTabServices& services);   // copied
const ObjectsTabServices& objectsTabServices();

// ---- 2. Shared pieces ------------------------------------------------------------------------------

// The current waypoint of pages 0 and 1 when it is a stopover point; otherwise
// the route-creation or supporting-point box with its button is painted and
// null returned.
WaypointRecord* objectsStopoverPoint();

// What an object preview shows.
struct ObjectPreview {
    enum Kind : uint8_t { Empty, Picture, Catalogue } kind = Empty;
    KST::Object* node = nullptr;                 // Picture: the scene object (null: the bar alone)
    const PoolObjectRecord* record = nullptr;    // Catalogue: the chosen catalogue entry
};
// The preview box with its top t in panel coordinates (143, 199 or 87).
void drawObjectPreviewBox(int32_t top, const ObjectPreview& preview);

// The engraved separator line from (x + 9, y + top), 332 long.
void drawPanelSeparator(int32_t top);

// A control's place in panel coordinates; every one moved there.
struct PanelPlace {
    uint32_t id;
    int16_t dx, dy;
};
template <size_t N>
void placeOnPanel(const PanelPlace (&places)[N]) {
    for (const PanelPlace& p : places) movePanelControl(p.id, p.dx, p.dy);
}
// A page's titled boxes (top, height, title text) and the separator line at y + separatorTop.
struct SectionBox {
    int16_t top, height;
    int32_t title;
};
template <size_t N>
void drawSectionBoxes(const SectionBox (&boxes)[N], int32_t separatorTop) {
    for (const SectionBox& b : boxes) drawSectionBox(b.top, b.height, b.title);
    drawPanelSeparator(separatorTop);
}

enum class ElementKind : uint8_t;   // editor/control_registry.h
// The kind's four sub-page radios (Position, View, Fade, Effects); `page` 0-3 selects one.
void selectSubPageRadio(ElementKind kind, int32_t page);

// A double shown as a whole number: truncated toward zero, 0 when it is no number or too large.
int32_t truncatedValue(double value);

// ---- 3. Position, View and Fade families -----------------------------------------------------------

// The texts share the families: the stopover text's and the free text's sub-pages.
enum class ObjectOwner : uint8_t { StopoverObject, HeadObject, FreeObject, StopoverText, FreeText };

// The Position group of the head and stopover objects: rotation around the
// point, distance and altitude rows.
struct PlacementFamilyRow {
    const char* name;
    PanelGroup group;
    uint32_t captions[3];
    uint32_t knobs[3][3];       // knob, minus, plus
    uint32_t fields[3];
};
const PlacementFamilyRow& placementFamilyRow(ObjectOwner owner);   // stopover object, head object or stopover text
// Knobs the values truncated; fields the rotation "%d°", distance and altitude / 100 "%.2f%%".
void paintPlacementGroup(ObjectOwner owner, const double values[3], bool disabled);

// The View group: face-to-camera choice and three rotation rows.
struct ViewFamilyRow {
    const char* name;
    PanelGroup group;
    uint32_t captions[4];       // face, X, Y, Z
    uint32_t choice;
    uint32_t knobs[3][3];       // knob, minus, plus
    uint32_t fields[3];
    bool choiceGrounded;
};
const ViewFamilyRow& viewFamilyRow(ObjectOwner owner);
// Shows the group with the given values (truncated to whole degrees, "%d°"),
// every control disabled when `disabled`.
void paintViewGroup(ObjectOwner owner, int32_t faceCamera, const double rotation[3], bool disabled);

// The Fade group: effect and time of fade in, of fade out, and a stop time.
struct FadeFamilyRow {
    const char* name;
    PanelGroup group;
    uint32_t captions[5];       // in effect, in time, out effect, out time, stop time (0: none)
    uint32_t inChoice, inKnob[3], inField;
    uint32_t outChoice, outKnob[3], outField;
    uint32_t stopKnob[3], stopField;   // 0: none
};
const FadeFamilyRow& fadeFamilyRow(ObjectOwner owner);
// The values of a Fade group, and which rows are enabled and what the time fields show.
struct FadeValues {
    int32_t inEffect, inTime, outEffect, outTime, stopTime;
    bool inChoiceOn, inRowOn, outChoiceOn, outRowOn, stopRowOn;
    int32_t inShown, outShown, stopShown;   // frames shown in the time fields
};
void paintFadeGroup(ObjectOwner owner, const FadeValues& values);
// A free object's or free text's fade: every row off and zero when none is selected; the time
// rows on while their effect is, their fields showing the stored times either way.
FadeValues freeElementFade(bool selected, int32_t inEffect, int32_t inTime, int32_t outEffect, int32_t outTime,
                           int32_t stopTime);

// The Position group of a free object or free text: longitude, latitude and
// altitude on the globe, horizontal and vertical on the flat map or (static)
// on the screen in percent.
struct FreePositionFamilyRow {
    const char* name;
    PanelGroup group;
    uint32_t captions[3];
    uint32_t knobs[3][3];       // knob, minus, plus
    uint32_t fields[3];
};
const FreePositionFamilyRow& freePositionFamilyRow(ObjectOwner owner);   // free object or free text
// `position` longitude, latitude, altitude (null: nothing selected, every row
// disabled at 0). On the flat map the position is clamped into the map's
// extent and written back; an extent without room writes nothing and shows "---".
// On the globe the latitude knob turns within the poles.
void paintFreePositionGroup(ObjectOwner owner, double* position, bool isStatic);

// ---- 4. The pages -------------------------------------------------------------------------------------

void drawHeadObjectPage();
void drawStopoverObjectPage();
void drawFreeObjectsPage();
void drawFreeObjectDropPage();

// The free-object pages' shared rows (page 2 Y = 477, page 3 Y = 393).
// freeObjectCount within 0 .. 5000.
int32_t panelFreeObjectCount();
// The selected free object, or null (checked against the count and the table).
FreeObjectRecord* panelSelectedFreeObject();
// A list choice rebuilt from the first `entries` names in listTextBuffer,
// sorted, with the table from entry to value; no entry gives the single "---".
void fillListChoice(uint32_t id, int32_t entries, int32_t selected);
// Name field, animation and size-static toggles, size row of the selected object (or none).
void paintFreeObjectHead(FreeObjectRecord* object);
// The preview of a free object: its picture's scene object or its catalogue entry.
ObjectPreview freeObjectPreview(FreeObjectRecord* object);
// Moves the setting groups onto the row grid whose first row is at y + Y.
void placeFreeObjectGroups(int32_t Y);
// A dangling stopover link is cleared; 925 and 927 are disabled while unlinked.
void paintFreeObjectLink(FreeObjectRecord* object);
// The sub-page of the selected free object (Position, View, Fade, Effects).
void paintFreeObjectSubPage(FreeObjectRecord* object);
