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
#include "app/wiring/shell_wiring_internal.h"
#include "editor/preview.h"
#include "editor/route_edit.h"
#include "editor/value_setters.h"
#include "files/project_file.h"
#include "globe/earth.h"
#include "gui/control.h"
#include "maps/routeline/routeline.h"
#include "platform/platform.h"
#include "globe/scene.h"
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

KST::Earth* globeOrNone(int onGlobe) { return onGlobe ? KST::theEarth : nullptr; }

KST::Object* createImage(int onGlobe, const char16_t* path) { return KST::createImage(globeOrNone(onGlobe), path); }
KST::Object* createText(int onGlobe) { return KST::createText(globeOrNone(onGlobe)); }
void addObject(KST::Object* object) {
    if (KST::theEarth && object) KST::theEarth->addObject(object);
}
void setText(KST::Object* object, const char16_t* content) {
    if (auto* t = dynamic_cast<KST::Text*>(object)) t->setText(content ? std::u16string(content) : std::u16string());
}
void setCharacterSize(KST::Object* object, float size) {
    if (auto* t = dynamic_cast<KST::Text*>(object)) t->setCharacterSize(size);
}
void setDepthTest(KST::Object* object, bool on) {
    if (object) object->setDepthTest(on);
}
// A catalogue model for the undo history, built from a copy of its record.
KST::Object* loadPoolObjectCopy(const PoolObjectRecord* record, int withoutGlobe) {
    if (!record) return nullptr;
    PoolObjectRecord copy = *record;
    return loadPoolObject(&copy, withoutGlobe);
}
double objectRadius(KST::Object* object) {
    if (!object) return 0.0;
    const osg::BoundingBox box = object->getBoundingBox();
    return box.valid() ? box.radius() : 0.0;
}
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

    UndoServices u = undoServices();
    u.setUndoButtonDisabled = [](int disabled) { setControlDisabled(mainWindow, mainControls, 464, disabled); };
    u.setKnobValue = [](int id, int value) { setKnobValue(mainWindow, mainControls, uint32_t(id), value); };
    u.clearLoadErrorSuppression = [] { suppressObjectLoadErrors = 0; };
    u.loadPoolObject = loadPoolObjectCopy;
    u.objectRadius = objectRadius;
    u.createImage = [](const char16_t* path, int onGlobe) { return createImage(onGlobe, path); };
    u.createText = createText;
    u.addObject = addObject;
    u.setText = setText;
    u.setCharacterSize = [](KST::Object* text, double size) { setCharacterSize(text, float(size)); };
    u.setDepthTest = [](KST::Object* object, int on) { setDepthTest(object, on != 0); };
    u.showCurrentCameraKey = showCurrentCameraKey;
    u.refreshTimeline = redrawTimelineBar;
    u.invalidateAllRouteGeometry = invalidateAllRouteGeometry;
    u.drawCurrentRouteLineFull = drawCurrentRouteLineFull;
    u.setEasyLineSize = [](int value) { setEasyLineSize(value); };
    u.setEasyTextHeight = [](int value) { setEasyTextHeight(value); };
    fillUndoOverlayWiring(u);
    setUndoServices(u);
    // The undo of an added, deleted or moved waypoint goes the editor's one edit path.
    UndoRouteEdits edits{};
    edits.deleteRouteWaypoint = deleteRouteWaypoint;
    edits.insertStoredControlPoint = insertStoredControlPoint;
    edits.moveStoredControlPoint = moveStoredControlPoint;
    setUndoRouteEdits(edits);

    ProjectFileServices f = projectFileServices();
    f.createImage = createImage;
    f.createText = createText;
    f.setText = setText;
    f.setDepthTest = setDepthTest;
    f.setCharacterSize = setCharacterSize;
    f.addObjectToEarth = addObject;
    f.renderFrame = renderPreviewFrame;
    f.setObjectLoadErrorsMuted = [](uint8_t muted) { suppressObjectLoadErrors = muted; };
    f.invalidateAllRouteGeometry = invalidateAllRouteGeometry;
    setProjectFileServices(f);
}

void releaseObjectWiring() {
    setUndoServices(UndoServices{});
    setUndoRouteEdits(UndoRouteEdits{});
}
