// A frame's scene settings pushed into the globe and the route objects, in the
// order the editor lists them, and the flags the editor reads of the shell,
// the frame state and the map layers.
//
// Sections
//   1. The push
//   2. Installing
#include "app/shell/shell.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/editor_scene.h"
#include "editor/preview.h"
#include "export/frame_composition.h"
#include "geo/geo.h"
#include "globe/earth.h"
#include "maps/map_layers.h"
#include "project/project.h"
#include "scene/object.h"
#include "scene/routes/itinerary.h"

namespace {

// 1 while the globe's scene can render into the 3D view: once it is made and
// the project's map layers are in place. Before them (at start-up, until the
// first dialogs are answered) it is a bare ellipsoid seen from the camera's
// home, not the project's view: the still under a dialog is then black.
uint8_t sceneLive = 0;
bool sceneMade = false;

// ---- 1. The push --------------------------------------------------------------------------------

void pushRouteSettings(const SceneSettings& s) {
    for (KST::Itinerary* route : routeObjects) {
        if (!route) continue;
        route->setCameraRange(s.routeCameraRange);
        route->setCastsShadow(s.routeShadows);
        route->setReceivesShadow(s.routeShadows);
        route->setLineWidth(s.routeLineWidth);
        route->setWidthByRange(0.0, 1.0, 1.0, 1.0, false);
    }
}

void setFilterOffset(const osg::observer_ptr<geo::RGBColorFilter>& filter, const SceneColour& c) {
    osg::ref_ptr<geo::RGBColorFilter> f;
    if (filter.lock(f)) f->setRGBOffset(c.r, c.g, c.b);
}

void pushSceneSettings(const SceneSettings& s) {
    KST::Earth* e = KST::theEarth;
    if (!e) return;
    if (s.stereo >= 0) e->setStereo(s.stereo == 1);
    if (s.stereoMode >= 0) e->setStereoMode(s.stereoMode);
    e->setEyeSeparation(s.eyeSeparation);
    e->setFusionDistance(s.fusionDistance);
    pushRouteSettings(s);
    e->setCloudsVisible(s.cloudsVisible, 0);
    e->setCloudsBackVisible(s.cloudsVisible);
    e->setCloudsRotation(s.cloudsRotation[0], s.cloudsRotation[1], s.cloudsRotation[2]);
    e->setCloudsScale(s.cloudsScale);
    e->setVerticalScale(s.verticalScale);
    e->setOceanWaveHeight(float(s.oceanWaveHeight), s.oceanWaveAutomatic);
    e->setOceanWaveDirection(s.oceanWaveDirection);
    e->setMapReflection(s.mapReflection);
    e->setAmbientLight(s.ambientLight.r, s.ambientLight.g, s.ambientLight.b, 1.0f);
    e->setDiffuseLight(s.diffuseLight.r, s.diffuseLight.g, s.diffuseLight.b, 1.0f);
    if (!s.atmosphereKept) {
        e->setGroundAtmosphereStrength(s.groundAtmosphereStrength);
        KST::setObjectAtmoStrength(s.objectAtmoStrength);
        KST::setParticleAtmoStrength(s.particleAtmoStrength);
        KST::setImageAtmoStrength(s.imageAtmoStrength);
        KST::setTextAtmoStrength(s.textAtmoStrength);
        KST::setItineraryAtmoStrength(s.itineraryAtmoStrength);
    }
    e->setShadowAmbient(s.shadowAmbient);
    e->setStaticShadowAlpha(s.staticShadowAlpha);
    e->setStaticLightDirection(s.staticLightDirection);
    e->setStaticShadowOffset(s.staticShadowOffset);
    e->setDofEnabled(s.dofEnabled ? 1 : 0);
    e->setDofStrength(int16_t(s.dofStrength));
    e->setDofFocus(int16_t(s.dofFocus));
    e->setLighting(s.lighting);
    e->setEphemerisVisible(s.ephemerisVisible);
    e->setMilkyWayVisible(s.milkyWayVisible);
    e->setLensFlaresEnabled(s.lensFlaresEnabled);
    e->setOceanEnabled(s.oceanEnabled);
    e->setOceanWavesEnabled(s.oceanWavesEnabled);
    if (s.flatMapFilters) {
        setFilterOffset(mapTintFilters.darken, s.flatMapFilterOffsets[0]);
        setFilterOffset(mapTintFilters.colour, s.flatMapFilterOffsets[1]);
    }
    e->setBoundariesStyle(s.boundariesColour.r, s.boundariesColour.g, s.boundariesColour.b, s.boundariesColour.a,
                          s.boundariesMode);
    e->setCitynamesColor(s.citynamesColour.r, s.citynamesColour.g, s.citynamesColour.b, s.citynamesColour.a);
    for (const LayerOpacitySetting& fade : s.layerFades)
        if (fade.layerIndex >= 0) e->setLayerOpacity(fade.layerIndex, fade.opacity);
}

bool flatMapFiltersExist() {
    osg::ref_ptr<geo::RGBColorFilter> a, b;
    return mapTintFilters.darken.lock(a) && mapTintFilters.colour.lock(b);
}

}  // namespace

// ---- 2. Installing ---------------------------------------------------------------------------------

void fillEditorSettingsWiring(EditorScene& scene) {
    scene.pushSceneSettings = pushSceneSettings;
    scene.sceneLive = &sceneLive;
    scene.routeProgress = trackPositionState.routeClockPos;
    scene.routeProgressStep = &trackPositionState.pose.trackTimePerField;
    scene.flatMapFiltersExist = flatMapFiltersExist;
}

// A scene just made has none of the project's layers yet: it goes live when
// they are set up on it.
void setSceneMade(bool made) {
    sceneMade = made;
    sceneLive = 0;
}
void followMapLayers() { sceneLive = sceneMade && mapLayersActive == 1 ? 1 : 0; }
bool sceneIsLive() { return sceneLive != 0; }
