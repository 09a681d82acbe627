// The side panel's Objects and Camera tabs joined to the program: the head
// object in force at a point as a sequence shows it past that point, the
// catalogue area of the drag-and-drop page, and the camera panel's sun switch
// of the next camera key.
#include "animation/frame_pose.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/panel/objects_tab.h"
#include "editor/panel/side_panel.h"
#include "export/export_run.h"
#include "globe/camera_panel.h"
#include "scene/catalogue/catalogue_ui.h"

void fillSidePanelTabsWiring() {
    ObjectsTabServices objects{};
    objects.activeModelWaypointAt = headObjectWaypointAt;
    objects.sequenceRenderActive = &sequenceRenderActive();
    objects.drawCataloguePanel = drawCataloguePanel;
    setObjectsTabServices(objects);

    PanelServices panel = panelServices();
    panel.cameraSunSwitch = [] { return KST::cameraPanelState.sunTimeSwitch; };
    setPanelServices(panel);
}
