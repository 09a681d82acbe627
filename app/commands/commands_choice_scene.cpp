// Choice commands that style the current waypoint's route line and set the
// project's scene options: water waves and reflections, clouds, compass rose,
// orientation guide, elevation profile, coordinate format and the easy-assist
// corner presets.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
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

void lineStatus(const SceneChoiceDef& c, int32_t v) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    recordUndo(c.undo);
    const int16_t old = w->lineSwitch;
    w->lineSwitch = int16_t(v);
    if (old == kLineContinues && (v == 0 || v == 2)) freeRouteLineSlot(w->routeLineSlot);
    if (old != kLineContinues && v == kLineContinues) {
        const int slot = allocRouteLineSlot();
        if (slot == -1) {
            // All 50 slots in use: back to the old status, silently.
            setChoiceValue(mainWindow, mainControls, c.id, old);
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
    SceneChoiceId id;
    void (*store)(int32_t slot, int32_t v);
    bool geometry;
};

const SlotChoice kSlotChoices[] = {
    {kLineStyleChoice, [](int32_t s, int32_t v) { projectHeader.stripePattern[s] = int16_t(v); }, false},
    {kLineKindChoice,
     [](int32_t s, int32_t v) {
         // "As line" spaces its pieces at 930, objects at 100; one object edits the first again.
         projectHeader.lineKind[s] = int16_t(v);
         projectHeader.lineArtDistance[s] = uint16_t(v == 0 ? 930 : 100);
         if (v != 2) projectHeader.editedObjectGroup[s] = 0;
     },
     true},
    {kLineBodyProfileChoice, [](int32_t s, int32_t v) { projectHeader.bodyGroup[s].form = int16_t(v); }, true},
    {kLineObjectChoice,
     [](int32_t s, int32_t v) {
         StyleGroup& g = projectHeader.editedObjectGroup[s] ? projectHeader.objectGroup2[s] : projectHeader.objectGroup1[s];
         g.form = int16_t(v);
     },
     false},
    {kLineTextureChoice, [](int32_t s, int32_t v) { editedGroup(s).texture = int16_t(v); }, false},
    {kLineShininessChoice, [](int32_t s, int32_t v) { editedGroup(s).surface = int16_t(v); }, false},
};

void slotChoice(const SceneChoiceDef& c, int32_t v) {
    const int32_t slot = currentSlot();
    if (slot < 0) return;
    for (const SlotChoice& sc : kSlotChoices) {
        if (sc.id != c.id) continue;
        if (c.undo) recordUndo(c.undo);   // the line style's code keeps no step
        sc.store(slot, v);
        rebuildRouteLineVisuals(slot);
        if (sc.geometry) routeGeometryChanged();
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

// The entry a scene choice stores in the project header: a byte, or a signed 16-bit word.
int32_t storedEntry(const SceneChoiceDef& c) {
    return c.bytes == 1 ? int32_t(recordField<uint8_t>(projectHeader, c.offset)) : recordField<int16_t>(projectHeader, c.offset);
}
void storeEntry(const SceneChoiceDef& c, int32_t v) {
    if (c.bytes == 1)
        recordField<uint8_t>(projectHeader, c.offset) = uint8_t(v);
    else
        recordField<int16_t>(projectHeader, c.offset) = int16_t(v);
}

void waveMode(const SceneChoiceDef& c, int32_t v) {
    recordUndo(c.undo);
    storeEntry(c, v);
    // The height row is set by hand only; the direction row by hand or by the automatic mode.
    const FxKnobDef& height = fxKnob(FxKnob::WaveHeight);
    const FxKnobDef& direction = fxKnob(FxKnob::WaveDirection);
    const bool manual = v == 1, automatic = v == 2;
    for (const FxKnobDef* row : {&height, &direction}) {
        const bool on = manual || (automatic && row == &direction);
        for (uint32_t id : {row->knob, row->minus, row->plus, row->field})
            setControlDisabled(mainWindow, mainControls, id, on ? 0 : 1);
    }
    if (manual)
        showPanelFormatted(height.field, uiText(kTextOnePlaceFormat), projectHeader.waveHeight / 10.0);
    else
        showPanelText(height.field, uiText(kTextNoValue));
    if (manual || automatic)
        showPanelFormatted(direction.field, uiText(kTextDegreesFormat), int(projectHeader.waveDirection));
    else
        showPanelText(direction.field, uiText(kTextNoValue));
    callService(projectServices().invalidatePreview);
}

struct WaterLook {
    float shininess, specular, strength;
};
constexpr WaterLook kWaterLooks[] = {{100, 0, 0}, {100, 1, 0.5f}, {50, 1, 1.0f}};   // "Off", "Middle", "High"

void waterGloss(const SceneChoiceDef& c, int32_t v) {
    if (v != storedEntry(c) && v >= 0 && v <= 2) {
        recordUndo(c.undo);
        storeEntry(c, v);
        freeAllKeyThumbnails();
        // A flat map shows water only with its water switch.
        const bool noWater = flatMapOn() && projectHeader.waterOption2994 == 0;
        const WaterLook& look = kWaterLooks[noWater ? 0 : v];
        callService(undoServices().setWater, look.shininess, look.specular, look.strength);
        projectModified = 1;
    }
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

void cloudType(const SceneChoiceDef& c, int32_t v) {
    if (v != storedEntry(c)) {
        recordUndo(c.undo);
        storeEntry(c, v);
        callService(projectServices().applyCloudTexture);
        freeAllKeyThumbnails();
        projectModified = 1;
    }
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

void compassRose(const SceneChoiceDef& c, int32_t v) {
    recordUndo(c.undo);
    storeEntry(c, v);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

// The orientation guide's map and mark: the step is recorded also when nothing changes.
void orientationGuide(const SceneChoiceDef& c, int32_t v) {
    recordUndo(c.undo);
    if (v == storedEntry(c)) return;
    callService(undoServices().removeNavigationBall);
    storeEntry(c, v);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

void elevationProfile(const SceneChoiceDef& c, int32_t v) {
    recordUndo(c.undo);
    storeEntry(c, v);
    callService(undoServices().updateElevationProfileOverlay);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

// The registered scene choices' commands by what they do (the stage and camera
// mode choices: commands_choice.cpp).
void (*const kSceneChoiceRuns[])(const SceneChoiceDef&, int32_t) = {
    nullptr, nullptr, lineStatus, slotChoice, waveMode, waterGloss, cloudType, compassRose, orientationGuide,
    elevationProfile,
};
static_assert(std::size(kSceneChoiceRuns) == size_t(SceneChoiceCommand::ElevationProfile) + 1, "one per command");

void sceneChoice(uint32_t id, int32_t) {
    const int i = sceneChoiceIndex(id);
    if (i < 0) return;
    const SceneChoiceDef& c = kSceneChoices[i];
    if (auto run = kSceneChoiceRuns[int(c.command)]) run(c, pickedValue(id));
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
    callService(projectServices().invalidatePreview);
}

constexpr CommandRow kSceneChoiceCommands[] = {
    {kLineTransportChoice, kLineTransportChoice, lineTransport},
    {kEasyCompassRoseChoice, kEasyViewpointChoice, easyCornerPreset},
};

}  // namespace

void registerSceneChoiceCommands() {
    registerCommands(kControlChoiceButton, kSceneChoiceCommands, std::size(kSceneChoiceCommands));
    static const std::vector<CommandRow> registered = [] {
        std::vector<CommandRow> out;
        for (const SceneChoiceDef& c : kSceneChoices)
            if (kSceneChoiceRuns[int(c.command)]) out.push_back({c.id, c.id, sceneChoice});
        return out;
    }();
    registerCommands(kControlChoiceButton, registered.data(), registered.size());
}
