// The sky joined to the program: the precomputed atmosphere, the Milky Way,
// the cloud shells, the shadow technique and the FFT ocean handed to the globe's hooks
// before the shell makes its Earth; the weather's cloud image handed to the
// globe by the shell's start-up and scene commands, the project loader and
// the undo history; the clouds hidden in the editor's view. (The bare globe
// view of kst-globe draws the map node with a viewer of its own, without the
// scene assembly that updates the atmosphere each frame, and stays without.)
#include "app/shell.h"
#include "app/shell_wiring_internal.h"
#include "files/project_file.h"
#include "globe/earth.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/clouds/cloud_shells.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "undo/undo.h"

namespace {

// The editor's view shows the globe without its cloud shells; the preview
// and the export show them as the project asks.
void hideClouds() {
    if (!KST::theEarth) return;
    KST::theEarth->setCloudsVisible(false, 0);
    KST::theEarth->setCloudsBackVisible(false);
}

}  // namespace

void fillSkyWiring() {
    KST::installAtmosphereServices();
    KST::installCloudShadowServices();
    KST::installOceanServices();

    shellServices.applyCloudTexture = KST::applyCloudTexture;
    shellServices.hideClouds = hideClouds;

    UndoServices u = undoServices();
    u.applyCloudTexture = KST::applyCloudTexture;
    setUndoServices(u);

    ProjectFileServices f = projectFileServices();
    f.applyCloudTexture = KST::applyCloudTexture;
    setProjectFileServices(f);
}
