// The project's map choices as layers of the program's globe: the shell's
// start-up, new project and map manager and the project loader set them up
// and remove them; the loader compares the header's choices with the copy
// kept when they were last applied.
#include "app/shell/shell.h"
#include "app/wiring/shell_wiring_internal.h"
#include "dialogs/ownmaps/map_manager.h"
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
    shellServices.setupMapLayers = setUpLayers;
    shellServices.removeMapLayers = removeLayers;
    mapManagerHost.removeMapLayers = removeLayers;
    ProjectFileServices f = projectFileServices();
    f.setupMapLayers = setUpLayers;
    f.removeMapLayers = removeLayers;
    f.storeMapSettingsCopy = saveMapChoices;
    f.mapSettingsChanged = mapSettingsChanged;
    setProjectFileServices(f);
}
