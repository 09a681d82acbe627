// The project's map choices as layers of the program's globe, set up and
// removed through ProjectFileServices, the one table that hands them out: the
// shell's start-up, new project and map manager and the project loader call
// them there; the loader compares the header's choices with the copy kept
// when they were last applied.
#include "app/wiring/shell_wiring_internal.h"
#include "files/project_file.h"
#include "globe/earth.h"
#include "maps/map_layers.h"

namespace {

// The scene is live on screen while the layers are in place.
void setUpLayers() {
    setupMapLayers();
    followMapLayers();
}
void removeLayers() {
    removeMapLayers();
    followMapLayers();
}

}  // namespace

void fillMapLayerWiring() {
    KST::installMapLayerHooks();
    ProjectFileServices projectFile = projectFileServices();
    projectFile.setupMapLayers = setUpLayers;
    projectFile.removeMapLayers = removeLayers;
    projectFile.storeMapSettingsCopy = saveMapChoices;
    projectFile.mapSettingsChanged = mapSettingsChanged;
    setProjectFileServices(projectFile);
}
