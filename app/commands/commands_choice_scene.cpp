// Choice commands that style the current waypoint's route line and set the
// project's scene options: water waves and reflections, clouds, compass rose,
// orientation guide, elevation profile, coordinate format and the easy-assist
// corner presets.
#include <algorithm>
#include <cstring>

#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/preview.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "undo/undo.h"
#include "undo/undo_names.h"
#include "project/project.h"

namespace {

int32_t pickedValue(uint32_t id) { return getChoiceValue(mainControls, id); }

// ---- Route line ------------------------------------------------------------------------------

// The current waypoint's route-line slot, -1 when there is no waypoint or the index is outside.
int32_t currentSlot() {
    const WaypointRecord* w = currentWaypointRecord();
    if (!w || w->routeLineSlot >= kRouteLineSlotCount) return -1;
    return w->routeLineSlot;
}

// The style group the panel edits: the line as a line, else the first or second object.
StyleGroup& editedGroup(int32_t slot) {
    ProjectHeader& h = projectHeader;
    if (h.lineKind[slot] == 0) return h.bodyGroup[slot];
    return h.editedObjectGroup[slot] ? h.objectGroup2[slot] : h.objectGroup1[slot];
}

void routeGeometryChanged() {
    if (projectServices().invalidateRouteGeometry) projectServices().invalidateRouteGeometry();
}

constexpr int16_t kLineContinues = 1;

void lineStatus(uint32_t id, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    const int32_t v = pickedValue(id);
    recordUndo(kUndoLineBreak);
    const int16_t old = w->lineSwitch;
    w->lineSwitch = int16_t(v);
    if (old == kLineContinues && (v == 0 || v == 2)) freeRouteLineSlot(w->routeLineSlot);
    if (old != kLineContinues && v == kLineContinues) {
        const int slot = allocRouteLineSlot();
        if (slot == -1) {
            // All 50 slots in use: back to the old status, silently.
            setChoiceValue(mainWindow, mainControls, id, old);
            w->lineSwitch = old;
            w->routeLineSlot = 0;
        } else {
            w->routeLineSlot = uint16_t(slot);
        }
    }
    if (w->lineOn == 1)
        applyWaypointTransport();
    else
        rebuildRouteLineVisuals(w->routeLineSlot);
    routeGeometryChanged();
    refreshRouteLine();
}

// A slot field set from the picked value; `geometry` when the route's path is sampled again.
struct SlotChoice {
    uint32_t id;
    int16_t undo;            // 0: none
    void (*store)(int32_t slot, int32_t v);
    bool geometry;
};

const SlotChoice kSlotChoices[] = {
    {2504, 27, [](int32_t s, int32_t v) { projectHeader.stripePattern[s] = int16_t(v); }, false},   // dash style
    {2603, 0,
     [](int32_t s, int32_t v) {
         // "As line" spaces its pieces at 930, objects at 100; one object edits the first again.
         projectHeader.lineKind[s] = int16_t(v);
         projectHeader.lineArtDistance[s] = uint16_t(v == 0 ? 930 : 100);
         if (v != 2) projectHeader.editedObjectGroup[s] = 0;
     },
     true},
    {2606, 0, [](int32_t s, int32_t v) { projectHeader.bodyGroup[s].form = int16_t(v); }, true},   // body profile
    {2607, 0,
     [](int32_t s, int32_t v) {
         StyleGroup& g = projectHeader.editedObjectGroup[s] ? projectHeader.objectGroup2[s] : projectHeader.objectGroup1[s];
         g.form = int16_t(v);   // line object
     },
     false},
    {2608, 0, [](int32_t s, int32_t v) { editedGroup(s).texture = int16_t(v); }, false},
    {2609, 0, [](int32_t s, int32_t v) { editedGroup(s).surface = int16_t(v); }, false},   // "Shininess"
};

void slotChoice(uint32_t id, int32_t) {
    const int32_t slot = currentSlot();
    if (slot < 0) return;
    for (const SlotChoice& c : kSlotChoices) {
        if (c.id != id) continue;
        if (c.undo) recordUndo(c.undo);
        c.store(slot, pickedValue(id));
        rebuildRouteLineVisuals(slot);
        if (c.geometry) routeGeometryChanged();
        refreshRouteLine();
        return;
    }
}

void lineTransport(uint32_t id, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    const int32_t slot = currentSlot();
    if (!w || slot < 0) return;
    w->transportCategory = pickedValue(id);
    applyWaypointTransport();
    rebuildRouteLineVisuals(slot);
    refreshRouteLine();
}

// ---- Scene options -------------------------------------------------------------------------------

void waterWaves(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    recordUndo(kUndoWaterWaves);
    projectHeader.option2411 = uint8_t(v);
    // Controls 4516-4521 are the wave knobs and buttons; 4522 shows the height, 4523 the direction.
    const bool manual = v == 1, automatic = v == 2;
    for (uint32_t c = 4516; c <= 4523; ++c) {
        const bool heightControl = c <= 4518 || c == 4522;
        const bool on = manual || (automatic && !heightControl);
        setControlDisabled(mainWindow, mainControls, c, on ? 0 : 1);
    }
    if (manual)
        showPanelFormatted(4522, uiText(kTextOnePlaceFormat), projectHeader.waveHeight / 10.0);
    else
        showPanelText(4522, uiText(kTextNoValue));
    if (manual || automatic)
        showPanelFormatted(4523, uiText(kTextDegreesFormat), int(projectHeader.waveDirection));
    else
        showPanelText(4523, uiText(kTextNoValue));
    callService(shellServices.invalidatePreview);
}

struct WaterLook {
    float shininess, specular, strength;
};
constexpr WaterLook kWaterLooks[] = {{100, 0, 0}, {100, 1, 0.5f}, {50, 1, 1.0f}};   // "Off", "Middle", "High"

void waterReflections(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    int16_t& stored = projectHeader.displayOptions3682[2];
    if (v != stored && v >= 0 && v <= 2) {
        recordUndo(kUndoWaterReflections);
        stored = int16_t(v);
        freeAllKeyThumbnails();
        // A flat map shows water only with its water switch.
        const bool noWater = flatMapOn() && projectHeader.waterOption2994 == 0;
        const WaterLook& look = kWaterLooks[noWater ? 0 : v];
        callService(undoServices().setWater, look.shininess, look.specular, look.strength);
        projectModified = 1;
    }
    callService(drawSidePanelHook);
    callService(shellServices.invalidatePreview);
}

void cloudType(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    int16_t& stored = projectHeader.cloudOptions3860[3];
    if (v != stored) {
        recordUndo(kUndoCloudType);
        stored = int16_t(v);
        callService(shellServices.applyCloudTexture);
        freeAllKeyThumbnails();
        projectModified = 1;
    }
    callService(drawSidePanelHook);
    callService(shellServices.invalidatePreview);
}

void compassRose(uint32_t id, int32_t) {
    recordUndo(kUndoCompassRose);
    projectHeader.compassRoseKind = int16_t(pickedValue(id));
    callService(drawSidePanelHook);
    callService(shellServices.invalidatePreview);
}

// The orientation guide's map and mark: the step is recorded also when nothing changes.
void orientationGuide(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    int16_t& stored = id == 860 ? projectHeader.navigationBallKind : projectHeader.navigationBallStyle;
    recordUndo(id == 860 ? kUndoNavigationBallEarth : kUndoNavigationBallMark);
    if (v == stored) return;
    callService(undoServices().removeNavigationBall);
    stored = int16_t(v);
    callService(drawSidePanelHook);
    callService(shellServices.invalidatePreview);
}

void elevationProfile(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    if (id == 8000) {
        recordUndo(kUndoElevationProfile);
        projectHeader.profileOption2450 = int16_t(v);
    } else {
        recordUndo(kUndoGpsFormat);
        recordField<uint8_t>(projectHeader, 2485) = uint8_t(v);   // coordinate format
    }
    callService(undoServices().updateElevationProfileOverlay);
    callService(drawSidePanelHook);
    callService(shellServices.invalidatePreview);
}

void easyCornerPreset(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    if (id == kEasyCompassRoseChoice) {
        recordUndo(kUndoCompassRosePreset);
        projectHeader.compassRosePreset = uint8_t(v);
        applyCompassRosePreset();
    } else {
        recordUndo(kUndoViewpointPreset);
        projectHeader.navigationBallPreset = uint8_t(v);
        applyNavigationBallPreset();
    }
    callService(shellServices.invalidatePreview);
}

constexpr CommandRow kSceneChoices[] = {
    {2500, 2500, lineStatus},
    {2504, 2504, slotChoice},
    {2510, 2510, lineTransport},
    {2603, 2603, slotChoice},
    {2606, 2609, slotChoice},
    {696, 696, waterWaves},
    {697, 697, waterReflections},
    {699, 699, cloudType},
    {682, 682, compassRose},
    {860, 861, orientationGuide},
    {8000, 8000, elevationProfile},
    {8043, 8043, elevationProfile},
    {kEasyCompassRoseChoice, kEasyViewpointChoice, easyCornerPreset},
};

}  // namespace

void registerSceneChoiceCommands() {
    registerCommands(kControlChoiceButton, kSceneChoices, std::size(kSceneChoices));
}
