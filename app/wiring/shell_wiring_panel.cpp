// What the side panel's commands and the left press ask of the globe, the
// routes and the object catalogue (PanelCommandServices), and what the value
// fields ask of the catalogue and the editor view (ValueEntryServices).
//
// Sections
//   1. The routes and the globe under the pointer
//   2. Installing
#include <cstddef>

#include "app/commands/commands_choice.h"
#include "app/commands/commands_fields.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/picker_view.h"
#include "editor/scene_edit.h"
#include "globe/earth.h"
#include "globe/view_adapter.h"
#include "gui/gui.h"
#include "maps/maps.h"
#include "project/project.h"
#include "scene/catalogue/catalogue_ui.h"

namespace {

// ---- 1. The routes and the globe ------------------------------------------------------------

// View pixels (y up from the bottom) of a position above the globe.
bool geoToScreen(double latitude, double longitude, double height, double* x, double* y) {
    KST::Earth* earth = KST::theEarth;
    KST::EarthViewAdapter* adapter = earth ? earth->getViewAdapter() : nullptr;
    if (!adapter) return false;
    osg::Vec3d world;
    earth->geoToWorld(latitude, longitude, height, world.x(), world.y(), world.z());
    int sx = 0, sy = 0;
    adapter->worldToScreen(world, sx, sy);
    *x = sx, *y = sy;
    return true;
}

}  // namespace

// ---- 2. Installing -----------------------------------------------------------------------------

void fillPanelCommandWiring() {
    panelCommandServices.nearestRoutePoint = [](int x, int y, int tolerance) {
        return nearestRoutePoint(x, y, double(tolerance));
    };
    panelCommandServices.geoToScreen = geoToScreen;

    ValueEntryServices valueEntry = valueEntryServices();
    valueEntry.objectPicker = ObjectPickerDialog;
    valueEntry.suspendEditorView = suspendEditorView;
    valueEntry.resumeEditorView = resumeEditorView;
    valueEntry.catalogueRealSize = &catalogueRealSize;
    // One field is edited at a time: the text it held when its editing began.
    valueEntry.editStartText = [](uint32_t) -> const char16_t* { return editTextBackup; };
    setValueEntryServices(valueEntry);
}

void releasePanelCommandWiring() {
    panelCommandServices = PanelCommandServices{};
    setValueEntryServices(ValueEntryServices{});
}
