// The object catalogue joined to the program: its objects on the globe, the
// picker's view of the globe, its panel in the main window, the start-up
// loading of the packages and the object lists, and the project loader's
// catalogue objects.
//
// Sections
//   1. The globe as the catalogue sees it
//   2. The shell as the catalogue sees it
//   3. Installing
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "dialogs/requesters.h"
#include "editor/control_registry_pages.h"
#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "export/scene/export_scene.h"
#include "files/project_file.h"
#include "files/ui_text_ids.h"
#include "globe/earth.h"
#include "gui/gui.h"
#include "catalogue/catalogue.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/catalogue/catalogue_ui.h"
#include "scene/object.h"


// The catalogue panel paints and reads the registry's catalogue controls by its own names.
static_assert(kCataloguePackageChoice == kCatalogueMainChoice && kCatalogueCategoryChoice == kCatalogueSubChoice &&
                  kCatalogueRealSizeToggle == kCatalogueRealSize && kCataloguePlaceToggle == kCatalogueUsePlace &&
                  catalogueControl(kCataloguePackageChoice).label == kCatalogueMainLabel &&
                  catalogueControl(kCatalogueCategoryChoice).label == kCatalogueSubLabel &&
                  catalogueControl(kCataloguePackageChoice).labelText == kTextMainCategory &&
                  catalogueControl(kCatalogueCategoryChoice).labelText == kTextSubcategory,
              "the catalogue panel's controls");
namespace {

// ---- 1. The globe ---------------------------------------------------------------------------

void addObject(KST::Earth* earth, KST::Object* object) {
    if (earth && object) earth->addObject(object);
}
bool removeObject(KST::Earth* earth, KST::Object* object) { return earth && object && earth->removeObject(object); }
void setSunPosition(KST::Earth* earth, double lat, double lon) {
    if (earth) earth->setSunPosition(lat, lon);
}
int renderFrame(KST::Earth* earth, uint8_t* bgr, int width, int height) {
    return earth ? earth->renderFrame(bgr, width, height, 0, 0, true) : 0;
}
void renderViewFrame() {
    if (auto f = editorScene().renderFrameWithCamera) f(nullptr, 0, 0, 0, 0, false);
}

// ---- 2. The shell ----------------------------------------------------------------------------

// The catalogue panel lies at the left of the view area, up to the end of its strip.
void catalogueArea(int32_t* x, int32_t* y, int32_t* width) {
    *x = 0;
    *y = screenLayout.timelineArea.y;
    *width = screenLayout.catalogueStripEnd;
}
bool mapIsGeoreferenced() {
    if (!flatMapOn()) return true;
    const ProjectHeader& h = projectHeader;
    return h.flatMapWest != h.flatMapEast && h.flatMapSouth != h.flatMapNorth;
}
// The overlays of the 3D view as the project's settings want them, or none (inside the picker).
void setOverlayObjectsShown(bool shown) {
    if (shown)
        updateExportOverlays(kOverlayHiddenByPicker);
    else
        removeExportOverlays(kOverlayHiddenByPicker);
}
void setAtmosphereStrengths(float strength) {
    if (KST::theEarth) KST::theEarth->setGroundAtmosphereStrength(strength);
    KST::setObjectAtmoStrength(strength);
    KST::setParticleAtmoStrength(strength);
    KST::setImageAtmoStrength(strength);
    KST::setTextAtmoStrength(strength);
}
int32_t setSidePanelTab(int32_t tab) {
    const int32_t old = projectHeader.sidePanelTab;
    projectHeader.sidePanelTab = int16_t(tab);
    return old;
}

}  // namespace

// ---- 3. Installing ---------------------------------------------------------------------------

void installCatalogueWiring() {
    CatalogueShell shell{};
    shell.mainControls = [] { return mainControls; };
    shell.catalogueArea = catalogueArea;
    shell.mapIsGeoreferenced = mapIsGeoreferenced;
    shell.setOverlayObjectsShown = setOverlayObjectsShown;
    shell.setAtmosphereStrengths = setAtmosphereStrengths;
    shell.setSidePanelTab = setSidePanelTab;
    setCatalogueShell(shell);
    installCatalogueDragImages();

    ProjectFileServices files = projectFileServices();
    files.relinkPoolObject = relinkPoolObject;
    setProjectFileServices(files);
}

void connectCatalogueGlobe() {
    CatalogueGlobe globe{};
    globe.earth = KST::theEarth;
    globe.addObjectToGlobe = addObject;
    globe.removeObjectFromGlobe = removeObject;
    globe.setGlobeSunPosition = setSunPosition;
    globe.renderViewFrame = renderViewFrame;
    globe.renderGlobeFrame = renderFrame;
    setCatalogueGlobe(globe);
}

void disconnectCatalogueGlobe() { setCatalogueGlobe(CatalogueGlobe{}); }

// Start-up: the packages and their rows, then the favourites and last-used lists.
void loadObjectPackages() {
    loadCatalogue();
    loadObjectLists();
}

void releaseCatalogueWiring() {
    setCatalogueShell(CatalogueShell{});
}
