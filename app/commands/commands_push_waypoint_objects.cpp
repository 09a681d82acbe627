// The "Select object" buttons of a waypoint's stopover object and head object
// (expert and easy-assist panels): a catalogue object from the picker or a
// picture file. A cancelled picker or file chooser builds the object again from
// the unchanged reference, so that the waypoint shows it as before.
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_fields.h"
#include "app/commands/commands_push.h"
#include "app/commands/commands_push_objects_internal.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/preview.h"
#include "editor/control_registry_pages.h"
#include "gui/gui.h"
#include "catalogue/catalogue.h"
#include "project/globe_objects.h"
#include "scene/catalogue/catalogue_ui.h"
#include "undo/undo.h"
#include "undo/undo_names.h"
#include "project/project.h"

namespace {

// Both end up in the waypoint's scale field (stopoverValue352 or headOption904): 500000 is divided
// by a catalogue object's own size, 100 is stored as it is for a picture.
constexpr double kRealSizeScale = 500000.0, kPictureScale = 100.0;
// With any kind other than 1 or 2, the two expert commands destroy the old object and build
// nothing.
enum WaypointObjectKind : int { kNoObject = 0, kCatalogueObject = 1, kPictureObject = 2 };

// Each route owns kMaxTrackPoints consecutive slots, so waypoint 3 of route 2 is slot 2 *
// kMaxTrackPoints + 3. The result follows the current waypoint, which must be set before the call.
int32_t nodeIndex() { return currentRoute() * kMaxTrackPoints + currentWaypoint(); }

// A point without a key in the channel reads as 0.0, so callers cannot tell a missing key from a
// stored zero.
double channelAt(int channel, int32_t point) {
    const KeyChannel& ch = trackSlots[currentRoute()].channels[channel];
    return point >= 0 && point < ch.count ? ch.keys[point].value : 0.0;
}

// Takes the slot by reference and clears it, so a load that fails afterwards leaves null there and
// not a pointer to the destroyed object.
void destroyNode(KST::Object*& node) {
    if (node) callService(globeObjectServices().destroySceneObject, node);
    node = nullptr;
}

// The picker at the waypoint's position; its result bits (0 cancelled).
int pickAtWaypoint(PoolObjectRecord* reference) {
    const int32_t p = currentWaypoint();
    return runObjectPicker(reference, 0, channelAt(kChLongitude, p), channelAt(kChLatitude, p));
}

// Waypoint objects take 500000 / real size with "real size" (regional packages too), else the radius.
double waypointScaleBase(const PoolObjectRecord& reference, KST::Object* object, int result) {
    // The flag is tested as a bit because the result can carry others. An own size of 250 gives
    // 500000 / 250 = 2000; a size of zero or below counts as 1 and gives 500000.
    if (!(result & PickerRealSize)) return askService(0.0, globeObjectServices().boundingRadius, object);
    const double own = reference.floats[6];
    return kRealSizeScale / (own > 0 ? own : 1.0);
}

KST::Object* createPicture(const char16_t* path) {
    // An empty path yields null, which the callers take as "no object" and leave the slot empty.
    if (!path[0]) return nullptr;
    return askService<KST::Object*>(nullptr, globeObjectServices().createImage, path, 1);
}

// A new picture for `stored` (kept when cancelled); the object, and whether one was chosen.
KST::Object* choosePicture(char16_t (&stored)[kPicturePathUnits], bool* chosen) {
    char16_t path[kPicturePathUnits];
    *chosen = pickPictureFile(path, stored[0] ? stored : lastPicturePath);
    // The stored path changes only on a choice, and the next line builds from it either way.
    if (*chosen) copyText16(stored, kPicturePathUnits, path);
    return createPicture(stored);
}

void refreshPanelAndPreview() {
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

void addToGlobe(KST::Object*& node, KST::Object* object) {
    node = object;
    callService(globeObjectServices().addObject, object);
}

// ---- 521, 616 --------------------------------------------------------------------------------------

void selectStopoverObject(uint32_t, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    // Recorded before the first change, so the step holds the old reference, settings and scale; a
    // cancelled picker has recorded it too.
    recordUndo(kUndoStopoverObjectModel);
    KST::Object*& node = stopoverObjectNodes[nodeIndex()];
    // The old object goes before the picker opens, so the code below has to rebuild even after a
    // cancel.
    destroyNode(node);
    if (w->stopoverObjectKind == kCatalogueObject) {
        // Paired with resumeEditorView below; a return added between the two would leave the view
        // suspended.
        callService(valueEntryServices().suspendEditorView);
        const int result = pickAtWaypoint(&w->stopoverObject);
        if (KST::Object* o = loadCatalogueObject(w->stopoverObject, 0)) {
            node = o;
            if (result) callService(pushServices.recallStopoverObjectSettings);
            addToGlobe(node, o);
            // Set after the settings are recalled, so this scale stands even if the recall wrote
            // the same field. A cancel (0) keeps the old scale.
            if (result) w->stopoverValue352 = waypointScaleBase(w->stopoverObject, o, result);
        }
        callService(valueEntryServices().resumeEditorView);
    } else if (w->stopoverObjectKind == kPictureObject) {
        bool chosen = false;
        if (KST::Object* o = choosePicture(w->stopoverPicture, &chosen)) {
            node = o;
            if (chosen) callService(pushServices.recallStopoverObjectSettings);
            addToGlobe(node, o);
            if (chosen) w->stopoverValue352 = kPictureScale;
        }
    }
    refreshPanelAndPreview();
}

void selectHeadObject(uint32_t, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    recordUndo(kUndoHeadObjectModel);
    KST::Object*& node = headObjectNodes[nodeIndex()];
    destroyNode(node);
    if (w->headObjectKind == kCatalogueObject) {
        callService(valueEntryServices().suspendEditorView);
        const int result = pickAtWaypoint(&w->headObject);
        if (KST::Object* o = loadCatalogueObject(w->headObject, 0)) {
            node = o;
            // Narrower than for the stopover object: a result without the changed bit keeps the
            // present settings, though the next line still renews the scale.
            if (result & PickerObjectChanged) callService(pushServices.recallWaypointSettings);
            if (result) w->headOption904 = waypointScaleBase(w->headObject, o, result);
            addToGlobe(node, o);
        }
        callService(valueEntryServices().resumeEditorView);
    } else if (w->headObjectKind == kPictureObject) {
        bool chosen = false;
        if (KST::Object* o = choosePicture(w->headPicture, &chosen)) {
            node = o;
            // The remembered settings come in only while the head size here is 0 or has no key; a
            // size already set keeps the waypoint's own settings.
            if (chosen && channelAt(kChHeadSize, currentWaypoint()) == 0)
                callService(pushServices.recallWaypointSettings);
            addToGlobe(node, o);
            if (chosen) w->headOption904 = kPictureScale;
        }
    }
    refreshPanelAndPreview();
}

// ---- 5401, 5201 (easy assist) ------------------------------------------------------------------------

void selectEasyStopoverObject(uint32_t, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    recordUndo(kUndoEasyStopoverObject);
    KST::Object*& node = stopoverObjectNodes[nodeIndex()];
    destroyNode(node);
    if (w->stopoverObjectKind == kCatalogueObject) {
        callService(valueEntryServices().suspendEditorView);
        // An empty reference offers the last easy-assist stopover object.
        if (!poolHasObject(w->stopoverObject)) w->stopoverObject = undoEditorChoices.lastStopoverObjectChoice;
        // The result is not used: after a cancel too, the reference is loaded, its scale becomes
        // the bounding radius and it is remembered as the last choice.
        pickAtWaypoint(&w->stopoverObject);
        if (KST::Object* o = loadCatalogueObject(w->stopoverObject, 0)) {
            addToGlobe(node, o);
            w->stopoverValue352 = askService(0.0, globeObjectServices().boundingRadius, o);
            undoEditorChoices.lastStopoverObjectChoice = w->stopoverObject;
        }
        callService(valueEntryServices().resumeEditorView);
    }
    refreshPanelAndPreview();
}

void selectEasyHeadObject(uint32_t, int32_t) {
    if (!currentWaypointRecord()) return;
    recordUndo(kUndoEasyTransportObject);
    // The head object of the point where the current easy stage starts.
    const int32_t kept = currentWaypoint();
    // nodeIndex, currentWaypointRecord and pickAtWaypoint all read the current waypoint, so moving
    // it redirects them to the stage's start. Every path must reach the line that restores it.
    currentWaypoint() = currentEasyStageStart();
    if (WaypointRecord* w = currentWaypointRecord()) {
        KST::Object*& node = headObjectNodes[nodeIndex()];
        destroyNode(node);
        // Easy assist offers catalogue objects only, so a head object that was a picture changes
        // kind here.
        w->headObjectKind = kCatalogueObject;
        callService(valueEntryServices().suspendEditorView);
        if (!poolHasObject(w->headObject)) w->headObject = undoEditorChoices.lastHeadObjectChoice;
        const int result = pickAtWaypoint(&w->headObject);
        if (KST::Object* o = loadCatalogueObject(w->headObject, 0)) {
            if (result & PickerObjectChanged) {
                // Another object starts upright, at its place and at normal size.
                const int32_t p = currentWaypoint();
                TrackSlot& t = trackSlots[currentRoute()];
                // Relies on the head rotation channels having consecutive numbers. A channel
                // without a key at this point is left alone; no key is added.
                for (int c = kChHeadRotation; c <= kChHeadRotZ; ++c)
                    if (p < t.channels[c].count) t.channels[c].keys[p].value = 0.0;
                if (p < t.channels[kChHeadSize].count) t.channels[kChHeadSize].keys[p].value = 100.0;
            }
            // Runs after a cancel as well: 0 lacks the real-size bit, so the scale becomes the
            // bounding radius.
            w->headOption904 = waypointScaleBase(w->headObject, o, result);
            addToGlobe(node, o);
        }
        callService(valueEntryServices().resumeEditorView);
    }
    currentWaypoint() = kept;
    refreshPanelAndPreview();
}

// A row gives the first and last id it answers to; the same id twice means a single button.
constexpr CommandRow kWaypointObjectCommands[] = {
    {kStopoverObjectButton, kStopoverObjectButton, selectStopoverObject},
    {kHeadObjectButton, kHeadObjectButton, selectHeadObject},
    {kEasyHeadObjectButton, kEasyHeadObjectButton, selectEasyHeadObject},
    {kEasyStopoverObjectButton, kEasyStopoverObjectButton, selectEasyStopoverObject},
};

}  // namespace

void registerWaypointObjectCommands() {
    registerCommands(kControlPushButton, kWaypointObjectCommands, std::size(kWaypointObjectCommands));
}
