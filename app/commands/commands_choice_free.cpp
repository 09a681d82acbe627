// Choice commands of the free elements: the free-object and free-text lists
// (selecting one flies the camera to it), and the object catalogue's package,
// category and style of the selected free object (a style that cannot be
// loaded removes the object).
#include <algorithm>
#include <cstring>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "app/controls/main_controls.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/panel/objects_tab.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "gui/gui.h"
#include "catalogue/catalogue.h"
#include "project/globe_objects.h"
#include "undo/undo.h"
#include "undo/undo_names.h"
#include "project/project.h"

namespace {

int32_t pickedValue(uint32_t id) { return getChoiceValue(mainControls, id); }

// Flies the camera over a free element from the current pose in 1000 ms.
void flyOver(const double* longitudeLatitude) {
    // The pose starts as zeroes, which remain if no view service fills it in. As the reordering
    // below shows, it arrives with latitude first and heading before pitch, while a flight wants
    // longitude first and pitch before heading.
    double v[6] = {};
    askService(false, globeViewServices().getCameraViewpointClamped, v);
    CameraFlight& f = cameraFlight;
    // The flight's values: longitude, latitude, range, pitch, heading, roll, frame.
    const double start[7] = {v[1], v[0], v[2], v[4], v[3], v[5], double(currentFrame)};
    // Only longitude and latitude differ from the start, so the camera glides across at the same
    // range and angles and the frame stays put.
    const double target[7] = {longitudeLatitude[0], longitudeLatitude[1], v[2], v[4], v[3], v[5], double(currentFrame)};
    for (int i = 0; i < 7; ++i) f.start[i] = start[i], f.target[i] = target[i];
    // The flight is only set up here and the call returns at once. The active flag goes up last,
    // when both ends and the start time are in place.
    f.startTime = shellMilliseconds();
    f.active = 1;
}

// With no objects left, both the project's index and the view's current object are cleared.
// Otherwise the picked row becomes the current index first, because the record and the scene node
// are then looked up through it.
void freeObjectList(uint32_t id, int32_t) {
    ProjectHeader& h = projectHeader;
    if (h.freeObjectCount < 1) {
        h.currentFreeObject = -1;
        callService(globeViewServices().setCurrentObject, nullptr);
    } else {
        const int32_t v = pickedValue(id);
        // On page 3 the rows are positions in a list of their own and must be translated to object
        // indexes; on other pages the row is the index itself.
        const int32_t listed = objectsPage() == 3 ? listedFreeObjectAt(v) : v;
        // 65535 from the lists means no object.
        h.currentFreeObject = int16_t(listed == kNoListedFreeObject ? -1 : listed);
        if (FreeObjectRecord* r = selectedFreeObject()) {
            callService(globeViewServices().setCurrentObject, FreeObjectSceneNodes[h.currentFreeObject]);
            // An object fixed to the screen has no place on the globe to fly to, and the flight is
            // also skipped unless the camera view switch is 0.
            if (recordField<int16_t>(*r, kFreeObjectScreenFixed) == 0 && cameraViewSwitch() == 0)
                flyOver(&recordField<double>(*r, kFreeObjectLongitude));
            clearStaleFreeObjectLink();
        }
    }
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

// Works like the object list, except that the picked value is always the text's index, with no
// page-dependent translation.
void freeTextList(uint32_t id, int32_t) {
    ProjectHeader& h = projectHeader;
    if (h.freeTextCount < 1) {
        h.currentFreeText = -1;
        callService(globeViewServices().setCurrentObject, nullptr);
    } else {
        h.currentFreeText = int16_t(pickedValue(id));
        if (FreeTextRecord* t = selectedFreeText()) {
            callService(globeViewServices().setCurrentObject, FreeTextSceneNodes[h.currentFreeText]);
            if (recordField<int16_t>(*t, kFreeTextScreenFixed) == 0 && cameraViewSwitch() == 0)
                flyOver(&recordField<double>(*t, kFreeTextLongitude));
            clearStaleFreeTextLink();
        }
    }
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

// ---- The object catalogue ------------------------------------------------------------------------

void cataloguePackage(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    const int32_t packages = mainControlServices().packageCount();
    callService(panelCommandServices.setCataloguePackage, v);
    // Values past the real packages stand for the two special lists. With 12 packages, value 12
    // asks for list 0 and value 13 for list 1.
    if (v >= packages) {
        // "• Favorite" and "• Last used": their first entry; no categories to choose.
        PoolObjectRecord* selection = askService<PoolObjectRecord*>(nullptr, sceneEditServices().catalogueSelection);
        PoolObjectRecord first{};
        // The selection is overwritten only when the list yields a record, so an empty list leaves
        // the earlier selection standing.
        if (selection && askService(false, panelCommandServices.listedRecord, v - packages, &first)) *selection = first;
        setControlDisabled(mainWindow, mainControls, kCatalogueCategoryChoice, 1);
    } else {
        // A real package opens at its category 0, and the category choice, which a special list
        // may have disabled, is enabled again.
        callService(panelCommandServices.fillCatalogueSelection, v, 0);
        setControlDisabled(mainWindow, mainControls, kCatalogueCategoryChoice, 0);
    }
    callService(objectsTabServices().drawCataloguePanel);
}

void catalogueCategory(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    const PoolObjectRecord* selection = askService<PoolObjectRecord*>(nullptr, sceneEditServices().catalogueSelection);
    // Picking the category already shown changes nothing, so the selected style is not reset by a
    // refill.
    if (selection && v == poolCategory(*selection)) return;
    const int32_t package = mainControlServices().cataloguePackageIndex();
    callService(panelCommandServices.fillCatalogueSelection, package, v);
    callService(objectsTabServices().drawCataloguePanel);
}

// Removes free object i (its scene object already gone); the current object is shown as current.
void removeFreeObject(int32_t i) {
    removeFreeObjectRecord(i);
    const ProjectHeader& h = projectHeader;
    // The index is read after the record is removed, since the removal may change which object is
    // current; a negative index clears the view's current object.
    callService(globeViewServices().setCurrentObject,
                h.currentFreeObject >= 0 ? FreeObjectSceneNodes[h.currentFreeObject] : nullptr);
}

// Changes the model in place: the new style goes into the record, the old scene object is
// destroyed and another is loaded from the record. If loading yields nothing, the whole free
// object is removed.
void freeObjectStyle(uint32_t id, int32_t) {
    FreeObjectRecord* r = selectedFreeObject();
    if (!r) return;
    const int32_t v = pickedValue(id);
    // This refers to the bytes inside the project record, so setting the style below edits the
    // project directly.
    PoolObjectRecord& pool = recordField<PoolObjectRecord>(*r, kFreeObjectPoolRecord);
    if (v == poolStyleIndex(pool)) return;   // the same style
    // The undo step must come before the style is written, or it would capture the new style
    // instead of the old one.
    recordUndo(kUndoObjectModel);
    setPoolStyleIndex(pool, v);
    // A copy taken before the old object is destroyed, so that the record can be restored and the
    // load gets the new style even if the teardown touches the record.
    const PoolObjectRecord kept = pool;
    const int32_t i = projectHeader.currentFreeObject;
    KST::Object*& node = FreeObjectSceneNodes[i];
    if (node) {
        // The press state and the view selection may still point to this object, so both are
        // dropped before it is destroyed.
        pressState.pressedObject = nullptr;
        clearViewSelection();
        callService(globeObjectServices().destroySceneObject, node);
        // The node refers to the slot in the scene array, so clearing it keeps a dead pointer out
        // of the array if the load fails.
        node = nullptr;
    }
    pool = kept;
    KST::Object* loaded = askService<KST::Object*>(nullptr, globeObjectServices().loadPoolObject, &kept,
                                                   int(recordField<int16_t>(*r, kFreeObjectScreenFixed)));
    if (loaded) {
        node = loaded;
        callService(globeObjectServices().addObject, loaded);
        callService(globeViewServices().setCurrentObject, loaded);
    } else {
        // After this the record, pool and node references may no longer belong to this object, so
        // only the panel and preview calls follow.
        removeFreeObject(i);   // the loader has told the user
    }
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

constexpr CommandRow kFreeElementChoices[] = {
    {kFreeObjectListChoice, kFreeObjectListChoice, freeObjectList},
    {kFreeTextListChoice, kFreeTextListChoice, freeTextList},
    {kCataloguePackageChoice, kCataloguePackageChoice, cataloguePackage},
    {kCatalogueCategoryChoice, kCatalogueCategoryChoice, catalogueCategory},
    {kCatalogueStyleChoice, kCatalogueStyleChoice, freeObjectStyle},
};

}  // namespace

void registerFreeElementChoiceCommands() {
    // The general element choices leave out the object list when they register, so its command
    // comes from this table alone.
    registerCommands(kControlChoiceButton, kFreeElementChoices, std::size(kFreeElementChoices));
}
