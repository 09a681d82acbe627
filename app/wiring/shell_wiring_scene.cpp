// The globe's scene objects and the animation engine joined to the program:
// the posing's operations on scene objects, what the animation maths asks of
// the globe, the terrain, the routes and the editor, the camera panel, and
// the scene-object entries of the shell's and the editor's tables.
//
// Sections
//   1. Scene objects
//   2. The animation engine's services
//   3. The camera panel
//   4. Installing
#include <algorithm>

#include "animation/animation.h"
#include "animation/frame_pose.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "globe/camera_panel.h"
#include "globe/earth.h"
#include "maps/maps.h"
#include "maps/routeline/routeline.h"
#include "platform/clock.h"
#include "scene/object3d.h"
#include "scene/scene_object_services.h"

namespace {

// ---- 1. Scene objects ------------------------------------------------------------------------

// A 3D model that moves with the globe (screen-fixed models do not).
bool isMovableObject3D(KST::Object* object) {
    return object && !object->isStatic() && dynamic_cast<KST::Object3D*>(object) != nullptr;
}
void setObjectScale(KST::Object* object, double scale) {
    if (object) object->setScale(scale);
}

// ---- 2. The animation engine's services -------------------------------------------------------

void worldToGeo(double x, double y, double z, double* lat, double* lon, double* height) {
    if (KST::theEarth) KST::theEarth->worldToGeo(x, y, z, *lat, *lon, *height);
}
bool setEphemerisDateTime(int year, int month, int day, int hour, int minute, int second) {
    return KST::theEarth && KST::theEarth->setEphemerisDateTime(year, month, day, hour, minute, second);
}
void setSunPosition(double lat, double lon) {
    if (KST::theEarth) KST::theEarth->setSunPosition(lat, lon);
}
bool distanceFromCamera(double lat, double lon, double alt, double* distance, double* cosine) {
    if (!KST::theEarth) return false;
    KST::theEarth->distanceFromCamera(lat, lon, alt, *distance, *cosine);
    return true;
}
// The route's sampled path while it is current.
bool routePathSamples(int route, RoutePathSamples* out) {
    if (route < 0 || route >= kRouteCount || !routePathSampled[route]) return false;
    const RouteSampledPath& p = routeSampledPaths[route];
    const size_t n = std::min({p.headPath.size(), p.heading.size(), p.stepLength.size()});
    if (n == 0) return false;
    static_assert(sizeof(RouteHeadSample) == 3 * sizeof(double), "samples are three doubles");
    out->position = &p.headPath[0].longitude;
    out->heading = p.heading.data();
    out->stepLength = p.stepLength.data();
    out->count = int32_t(n);
    return true;
}
void viewportSize(int32_t* width, int32_t* height) {
    *width = renderWidth;
    *height = renderHeight;
}

}  // namespace

// ---- 3. The camera panel ----------------------------------------------------------------------

// The panel's page follows the Camera tab's page before every refresh.
void refreshCameraPanelOfPage() {
    KST::cameraPanelState.cameraPage = projectHeader.sidePanelPages[kPageCamera];
    KST::refreshCameraPanel();
}

// ---- 4. Installing -----------------------------------------------------------------------------

void fillSceneWiring(ShellServices& s) {
    s.isMovableObject3D = isMovableObject3D;
}

void fillEditorSceneWiring(EditorScene& scene) { scene.setObjectScale = setObjectScale; }

void installAnimationWiring() {
    AnimationServices animation = animationServices();
    animation.worldToGeo = worldToGeo;
    animation.setEphemerisDateTime = setEphemerisDateTime;
    animation.setSunPosition = setSunPosition;
    animation.requestTerrainHeights = [] { terrainHeightFlags[0] = terrainHeightFlags[1] = 1; };
    animation.videoPixelAspect = videoPixelAspect;
    animation.milliseconds = millisecondsNow;
    animation.distanceFromCamera = distanceFromCamera;
    animation.terrainHeightAt = terrainHeightAt;
    animation.routePathSamples = routePathSamples;
    animation.viewportSize = viewportSize;
    setAnimationServices(animation);
}

void connectGlobeWiring() {
    SceneObjectServices objects{};
    KST::fillSceneObjectServices(objects, KST::theEarth);
    setSceneObjectServices(objects);
}

void disconnectGlobeWiring() { setSceneObjectServices(SceneObjectServices{}); }

void connectCameraPanel() { KST::setCameraPanelControls(mainWindow, mainControls); }
void disconnectCameraPanel() { KST::setCameraPanelControls(nullptr, nullptr); }
