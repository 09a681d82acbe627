// The 3D view's picks and selection for the shell and the editor (the globe's
// view adapter), and the project model's services on the globe: the routes,
// their control points and lines, messages, undo and the preview.
//
// Sections
//   1. The view adapter
//   2. The project model's services
#include <cmath>
#include <limits>
#include <string>

#include "app/shell/shell.h"
#include "animation/animation.h"
#include "app/wiring/shell_wiring_internal.h"
#include "dialogs/requesters.h"
#include "editor/editor_scene.h"
#include "editor/preview.h"
#include "files/ui_text.h"
#include "globe/earth.h"
#include "globe/view_adapter.h"
#include "maps/routeline/routeline.h"
#include "project/project.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/routes/itinerary.h"
#include "scene/text.h"
#include "globe/routes/routes_program.h"
#include "undo/undo.h"

namespace {

// ---- 1. The view adapter ----------------------------------------------------------------
// Window coordinates of the 3D view, origin lower left; nothing before the scene exists.

KST::EarthViewAdapter* adapter() { return KST::theEarth ? KST::theEarth->getViewAdapter() : nullptr; }

KST::Object* pickObject(int x, int y) {
    KST::EarthViewAdapter* a = adapter();
    return a ? a->pickObject(x, y) : nullptr;
}

KST::Itinerary* pickRoutePoint(int x, int y, int32_t* waypoint) {
    KST::EarthViewAdapter* a = adapter();
    int hit = -1;
    KST::Itinerary* route = a ? a->pickRoutePoint(x, y, hit) : nullptr;
    if (waypoint) *waypoint = route ? hit : -1;
    return route;
}

// False for a pixel beside the globe: a click there places nothing.
bool pickGlobePosition(int x, int y, double* latitude, double* longitude) {
    KST::EarthViewAdapter* a = adapter();
    if (!a || !KST::theEarth->mapNode || !a->hitsGlobe(x, y)) return false;
    double lat = std::numeric_limits<double>::quiet_NaN(), lon = lat;
    a->screenToGeo(x, y, lat, lon);
    if (std::isnan(lat) || std::isnan(lon)) return false;
    *latitude = lat, *longitude = lon;
    return true;
}


// ---- 2. The project model's services ------------------------------------------------------------

const char* gfxFolder() {
    static std::string folder;
    folder = KST::getGfxFolder();
    return folder.c_str();
}

int showMessage(int textId, int flags) {
    return MessageRequester(uiText(UiTextId(textId)), flags, clientWidth(), clientHeight());
}

}  // namespace

void installProjectWiring() {
    ProjectServices project{};
    KST::installRoutes(project);
    project.gfxFolder = gfxFolder;
    project.showMessage = showMessage;
    project.recordUndo = recordUndo;
    project.uiText = [](int id) { return uiText(UiTextId(id)); };
    project.invalidatePreview = invalidatePreview;
    project.refreshPreviewFrame = refreshPreviewFrame;
    project.regenerateCameraTrack = generateCameraTrack;
    setProjectServices(project);
}

void fillViewWiring(ShellServices& s) {
    s.pickObject = pickObject;
    s.pickRoutePoint = pickRoutePoint;
    s.pickGlobePosition = pickGlobePosition;
    s.updateSunForTime = updateSunForTime;
}

void fillEditorViewWiring(EditorScene& scene) {
}
