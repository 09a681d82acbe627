// Scene objects as the undo history and the project loader make and change
// them: catalogue models, pictures and texts on the globe, the route objects'
// control points, the knobs and the Undo button the restoring steps touch;
// the globe's registry of them (the drop shadow of screen-fixed objects, the
// caches emptied when the globe goes).
//
// Sections
//   1. Scene objects on the globe
//   2. Installing
#include <string>

#include "animation/animation.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/scene_edit_globe.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "editor/route_edit.h"
#include "editor/value_setters.h"
#include "files/project_file.h"
#include "globe/earth.h"
#include "gui/control.h"
#include "maps/routeline/routeline.h"
#include "platform/platform.h"
#include "globe/scene.h"
#include "project/globe_objects.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/clw/clw.h"
#include "scene/image.h"
#include "scene/object.h"
#include "scene/object3d.h"
#include "scene/routes/itinerary.h"
#include "scene/text.h"
#include "undo/undo.h"

namespace {

// ---- 1. Scene objects on the globe -------------------------------------------------------------

void drawCurrentRouteLineFull() {
    const int32_t r = projectHeader.currentSlot;
    drawProjectRouteLine(r, kTrackLength);
}

}  // namespace

// ---- 2. Installing ------------------------------------------------------------------------------

void installObjectWiring() {
    // The shadow copy of a screen-fixed object follows the static light's direction and offset.
    KST::earthServices.newStaticObjectOffsetCallback = [](KST::Earth& earth) -> osg::Callback* {
        return new KST::StaticObjectOffsetCallback(&earth);
    };
    // The models and the route markers' program go with the globe, before its context closes.
    KST::earthServices.clearModelCache = [] {
        KST::clearModelCache();
        KST::releaseControlPointMarkerProgram();
    };
    KST::earthServices.clearImageTextureCache = KST::clearImageTextureCache;
    KST::earthServices.clearModelTextureCache = clearModelTextureCache;

    GlobeObjectServices objects{};
    fillGlobeObjects(objects);
    setGlobeObjectServices(objects);

    UndoServices undo = undoServices();
    undo.setUndoButtonDisabled = [](int disabled) { setControlDisabled(mainWindow, mainControls, kUndoButton, disabled); };
    undo.setKnobValue = [](int id, int value) { setKnobValue(mainWindow, mainControls, uint32_t(id), value); };
    undo.drawCurrentRouteLineFull = drawCurrentRouteLineFull;
    undo.setEasyLineSize = [](int value) { setEasyLineSize(value); };
    undo.setEasyTextHeight = [](int value) { setEasyTextHeight(value); };
    fillUndoOverlayWiring(undo);
    setUndoServices(undo);
    // The undo of an added, deleted or moved waypoint goes the editor's one edit path.
    UndoRouteEdits edits{};
    edits.deleteRouteWaypoint = deleteRouteWaypoint;
    edits.insertStoredControlPoint = insertStoredControlPoint;
    edits.moveStoredControlPoint = moveStoredControlPoint;
    setUndoRouteEdits(edits);

    ProjectFileServices projectFile = projectFileServices();
    projectFile.renderFrame = renderPreviewFrame;
    projectFile.setObjectLoadErrorsMuted = [](uint8_t muted) { suppressObjectLoadErrors = muted; };
    setProjectFileServices(projectFile);
}

void releaseObjectWiring() {
    setGlobeObjectServices(GlobeObjectServices{});
    setUndoServices(UndoServices{});
    setUndoRouteEdits(UndoRouteEdits{});
}
