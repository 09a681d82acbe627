// The current free object replaced by another catalogue object or picture,
// recoloured, or removed. A replacement is built before the old scene object
// goes: when it cannot be built, the record and its old object stay as they were.
#include <algorithm>
#include <cstring>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_fields.h"
#include "app/commands/commands_push.h"
#include "app/commands/commands_push_objects_internal.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry_colours.h"
#include "editor/preview.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "files/message_boxes.h"
#include "gui/gui.h"
#include "catalogue/catalogue.h"
#include "project/globe_objects.h"
#include "scene/catalogue/catalogue_ui.h"
#include "undo/undo.h"
#include "undo/undo_names.h"
#include "project/project.h"

namespace {

// Handlers here act on the object at projectHeader.currentFreeObject, an index into both
// freeObjectRecords and FreeObjectSceneNodes. A change loads the new scene object from a local
// copy of the choice, records the undo step while the record still holds the old state, then
// writes the record and swaps the scene pointer. A removal closes the gap in both tables and then
// picks a new current object. References to the old scene object are dropped before it is
// destroyed.
constexpr int32_t kAskRemoveObject = 0x40;
constexpr int kTextRemoveObject = 464;
constexpr uint32_t kObjectListChoice = 900;

void refreshPanelAndPreview() {
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

// Nothing is pressed, current or highlighted while an object is changed.
void releaseSelection() {
    // The pressed object is a raw pointer and would dangle once its scene object is destroyed, so
    // this has to run before any replacement or removal.
    pressState.pressedObject = nullptr;
    clearViewSelection();
}

// The built object takes the old one's place in the scene and becomes current.
void replaceSceneObject(int32_t i, KST::Object* built) {
    // A reference to the table entry, so the old object is destroyed and the new one stored in the
    // same slot. An empty slot is allowed and only skips the destruction.
    KST::Object*& node = FreeObjectSceneNodes[i];
    if (node) callService(globeObjectServices().destroySceneObject, node);
    node = built;
    callService(globeObjectServices().addObject, built);
    callService(globeViewServices().setCurrentObject, built);
}

// After a change that could not be built, the old object is current again.
void keepSceneObject(int32_t i) { callService(globeViewServices().setCurrentObject, FreeObjectSceneNodes[i]); }

// ---- New current object after a removal ----------------------------------------------------------

void chooseNearest() {
    const ProjectHeader& h = projectHeader;
    // After a removal the same index names the entry that moved up, or the new last one if the
    // last was removed. An empty table has no current object, so null is passed.
    if (h.freeObjectCount <= 0 || h.currentFreeObject < 0)
        callService(globeViewServices().setCurrentObject, nullptr);
    else
        callService(globeViewServices().setCurrentObject, FreeObjectSceneNodes[h.currentFreeObject]);
}

// The object the list shows now becomes current and the camera flies over it (the timeline stays).
void chooseFromList() {
    ProjectHeader& h = projectHeader;
    // The choice counts from 1, so entry 3 asks for list position 2. A value below 1 means nothing
    // is chosen and falls back to the first listed object.
    const int32_t n = getChoiceValue(mainControls, kObjectListChoice);
    const int32_t listed = n >= 1 ? listedFreeObjectAt(n - 1) : firstListedFreeObject();
    // An empty list or an index beyond the count becomes -1, which selectedFreeObject is then
    // expected to answer with null.
    h.currentFreeObject = int16_t(listed == kNoListedFreeObject || listed >= h.freeObjectCount ? -1 : listed);
    const FreeObjectRecord* r = selectedFreeObject();
    if (!r) {
        callService(globeViewServices().setCurrentObject, nullptr);
        return;
    }
    callService(globeViewServices().setCurrentObject, FreeObjectSceneNodes[h.currentFreeObject]);
    double v[6] = {};
    askService(false, globeViewServices().getCameraViewpointClamped, v);
    const double* place = &recordField<double>(*r, kFreeObjectLongitude);
    CameraFlight& f = cameraFlight;
    // The flight wants longitude before latitude, and also has the fourth and fifth viewpoint
    // values swapped. Start and target differ only in the first two entries, so the camera moves
    // sideways and keeps its other values.
    const double start[7] = {v[1], v[0], v[2], v[4], v[3], v[5], 0.0};
    const double target[7] = {place[0], place[1], v[2], v[4], v[3], v[5], 0.0};
    std::copy(start, start + 7, f.start);
    std::copy(target, target + 7, f.target);
    f.startTime = shellMilliseconds();
    // Set last, when both end points and the start time are in place.
    f.active = 1;
}

// ---- 903, 3714, 3711 -------------------------------------------------------------------------------

void changeCatalogueObject(int32_t i) {
    FreeObjectRecord& r = freeObjectRecords[i];
    // The picker works on this copy; the record is written only after the new model has loaded.
    PoolObjectRecord chosen = recordField<PoolObjectRecord>(r, kFreeObjectPoolRecord);
    callService(valueEntryServices().suspendEditorView);
    const double* place = &recordField<double>(r, kFreeObjectLongitude);
    // Opens at the object's own position, not at the camera's viewpoint as when adding.
    const int result = runObjectPicker(&chosen, (newFreeObjectKind & 0x2) ? 0 : 1, place[0], place[1]);
    if (result & PickerAccepted) {
        const int16_t screenFixed = recordField<int16_t>(r, kFreeObjectScreenFixed);
        if (KST::Object* built = loadCatalogueObject(chosen, screenFixed)) {
            recordUndo(kUndoObjectModel);
            recordField<PoolObjectRecord>(r, kFreeObjectPoolRecord) = chosen;
            replaceSceneObject(i, built);
            recordField<double>(r, kFreeObjectScaleBase) =
                objectScaleBase(chosen, built, (result & PickerRealSize) != 0, false);
        } else {
            keepSceneObject(i);
        }
    } else {
        keepSceneObject(i);
    }
    // Reached on all three outcomes: replaced, failed to load, and cancelled.
    callService(valueEntryServices().resumeEditorView);
}

// A cancelled dialog and an unreadable picture both leave built null, so one branch handles them.
// The screen-fixed flag is kept from the old picture and decides how the new one is created.
void changePicture(int32_t i) {
    FreeObjectRecord& r = freeObjectRecords[i];
    char16_t path[kPicturePathUnits];
    KST::Object* built = nullptr;
    const int16_t screenFixed = recordField<int16_t>(r, kFreeObjectScreenFixed);
    if (pickPictureFile(path, lastPicturePath))
        built = askService<KST::Object*>(nullptr, globeObjectServices().createImage, path, screenFixed ? 0 : 1);
    if (!built) {
        keepSceneObject(i);   // cancelled or not readable: the picture stays as it is
        return;
    }
    recordUndo(kUndoObjectModel);
    // The steps of replaceSceneObject are written out here, because the path and position go into
    // the record between storing the node and adding it to the scene.
    KST::Object*& node = FreeObjectSceneNodes[i];
    if (node) callService(globeObjectServices().destroySceneObject, node);
    node = built;
    setPictureOfRecord(r, path);
    // A picture on the globe is placed anew, at the viewpoint or at the photo's own position; a
    // screen-fixed one keeps its place.
    if (!screenFixed) placePictureOnGlobe(r, path);
    callService(globeObjectServices().addObject, built);
    callService(globeViewServices().setCurrentObject, built);
}

void changeObject(uint32_t, int32_t) {
    FreeObjectRecord* r = selectedFreeObject();
    if (!r) return;
    releaseSelection();
    const int32_t i = projectHeader.currentFreeObject;
    // Kind 0 is a catalogue object and kind 1 a picture. With another kind nothing is exchanged,
    // and only the selection is released and the panel redrawn.
    if (r->objectKind == 0)
        changeCatalogueObject(i);
    else if (r->objectKind == 1)
        changePicture(i);
    refreshPanelAndPreview();
}

void replaceByCatalogueObject(uint32_t, int32_t) {
    FreeObjectRecord* r = selectedFreeObject();
    if (!r) return;
    releaseSelection();
    const int32_t i = projectHeader.currentFreeObject;
    const PoolObjectRecord* selection = cataloguePanelRecord();
    // No selection in the panel is handled like a failed load: the old object becomes current
    // again.
    KST::Object* built = selection ? loadCatalogueObject(*selection, 0) : nullptr;
    if (built) {
        const PoolObjectRecord reference = *selection;
        recordUndo(kUndoObjectModel);
        recordField<PoolObjectRecord>(*r, kFreeObjectPoolRecord) = reference;
        // The model was loaded with 0 for screen-fixed, so the record must say the same, even if
        // the old object was fixed to the screen.
        recordField<int16_t>(*r, kFreeObjectScreenFixed) = 0;
        r->objectKind = 0;   // a picture replaced by a catalogue object is one now
        replaceSceneObject(i, built);
        recordField<double>(*r, kFreeObjectScaleBase) = objectScaleBase(reference, built, catalogueRealSizeOn(), true);
    } else {
        keepSceneObject(i);
    }
    refreshPanelAndPreview();
}

int runColourRequester(uint8_t* colour) {
    // The default of 1 makes a missing requester look like a cancelled one, since only 0 means
    // that a colour was chosen.
    return askService(1, messageBoxServices().colorRequester, colour, 0, clientWidth(), clientHeight());
}

void chooseObjectColour(uint32_t, int32_t) {
    FreeObjectRecord* r = selectedFreeObject();
    if (!r || !FreeObjectSceneNodes[projectHeader.currentFreeObject]) return;
    const int32_t i = projectHeader.currentFreeObject;
    // The requester writes the colour straight into this copy, so cancelling leaves the record
    // alone.
    PoolObjectRecord recoloured = recordField<PoolObjectRecord>(*r, kFreeObjectPoolRecord);
    if (runColourRequester(reinterpret_cast<uint8_t*>(&recoloured.colour)) != 0) return;   // cancelled
    // The colour is part of the record given to the loader, so a new one needs a newly loaded
    // object. The scale base is left as it is, because the model itself stays the same.
    KST::Object* built = loadCatalogueObject(recoloured, recordField<int16_t>(*r, kFreeObjectScreenFixed));
    if (!built) return;   // the object keeps its colour and its scene object
    recordUndo(kUndoObjectModel);
    recordField<PoolObjectRecord>(*r, kFreeObjectPoolRecord) = recoloured;
    releaseSelection();
    replaceSceneObject(i, built);
}

// ---- Deleting a free object ---------------------------------------------------------------------------------------

void deleteObject(uint32_t id, int32_t) {
    if (!selectedFreeObject()) return;
    if (!confirmUnlessSuppressed(kAskRemoveObject, kTextRemoveObject)) {
        // Declining the question changes no data; the panel is only drawn again.
        refreshPanelAndPreview();
        return;
    }
    const bool fromList = id == kDeleteListedObjectButton;
    // Recorded only when the object goes: undoing a step of an object that stayed would double it.
    if (!fromList) recordUndo(kUndoObjectRemoved);
    removeFreeObjectRecord(projectHeader.currentFreeObject);
    // The list button continues with the object the list now shows and flies to it; the other
    // button takes the neighbour in the table without moving the camera.
    if (fromList)
        chooseFromList();
    else
        chooseNearest();
    refreshPanelAndPreview();
}

constexpr CommandRow kFreeObjectChangeCommands[] = {
    {kDeleteFreeObjectButton, kDeleteFreeObjectButton, deleteObject},
    {kChangeFreeObjectButton, kChangeFreeObjectButton, changeObject},
    {kDropObjectColourButton, kDropObjectColourButton, chooseObjectColour},
    {kDeleteListedObjectButton, kDeleteListedObjectButton, deleteObject},
    {kReplaceFreeObjectButton, kReplaceFreeObjectButton, replaceByCatalogueObject},
};

}  // namespace

void removeFreeObjectRecord(int32_t i) {
    ProjectHeader& h = projectHeader;
    // The upper bound is the smaller of the count and the table size, so a count that is too large
    // cannot lead outside the arrays.
    if (i < 0 || i >= std::min<int32_t>(h.freeObjectCount, kMaxFreeObjects)) return;
    if (KST::Object*& node = FreeObjectSceneNodes[i]) {
        releaseSelection();
        callService(globeObjectServices().destroySceneObject, node);
        node = nullptr;
    }
    // With five objects, removing index 1 while it is current moves entries 2 to 4 down and leaves
    // 1 current, now the former 2. Removing the last, index 4, makes 3 current; removing the only
    // object gives -1.
    eraseDenseEntry(freeObjectRecords, FreeObjectSceneNodes, h.freeObjectCount, h.currentFreeObject, i);
}

void registerFreeObjectChangeCommands() {
    registerCommands(kControlPushButton, kFreeObjectChangeCommands, std::size(kFreeObjectChangeCommands));
}
