// map_layers.h: the project's map choices turned into the globe's layers
// (base map, overlays, flag maps, the lights layer "VADI", land masks and the
// edition's elevation), their removal, and whether a loaded project needs
// them rebuilt.
//
// Sections
//   1. The globe as the map layers see it (hooks filled by the globe)
//   2. State kept between set-up and removal
//   3. Operations
//
// kst_map_layers links neither the globe nor X11; the globe fills the hook
// table when it exists, tests fill it with recording fakes.
#pragma once

#include <cstdint>
#include <vector>

#include <osg/observer_ptr>
#include <osg/ref_ptr>

#include "project/project.h"

namespace geo {
class ElevationLayer;
class ImageLayer;
class RGBColorFilter;
}  // namespace geo

// ---- 1. The globe's layer operations ----------------------------------------------

// A null entry does nothing (a null viewpoint getter gives "no viewpoint").
struct MapLayerGlobe {
    void (*addImageLayer)(geo::ImageLayer* layer);
    void (*addElevationLayer)(geo::ElevationLayer* layer);
    void (*removeImageLayer)(geo::ImageLayer* layer);
    void (*removeElevationLayer)(geo::ElevationLayer* layer);
    void (*setLandMaskLayer)(geo::ImageLayer* layer, int slot);
    void (*setBoundariesLayer)(int index);
    void (*setCitynamesLayer)(int index);
    void (*setCitylightsLayer)(int index);
    void (*setWaterShininess)(float shininess);
    void (*setWaterSpecular)(float red, float green, float blue);
    void (*setOceanSpecularStrength)(float strength);
    void (*setCitiesBoundariesLightsLayer)(geo::ImageLayer* layer);
    void (*clearPostDrawCallbacks)();
    // Rebuilds the map node from its current options.
    void (*createMap)();
};
extern MapLayerGlobe mapLayerGlobe;

// ---- 2. State ----------------------------------------------------------------------

// The darkening filter and the colour filter of a tinted layer. The layers own
// the filters; these only observe them, so a removed layer leaves them null.
struct MapTintFilters {
    osg::observer_ptr<geo::RGBColorFilter> darken;
    osg::observer_ptr<geo::RGBColorFilter> colour;
};
// The base map's pair: the flat-map colour written before every preview frame.
extern MapTintFilters mapTintFilters;
// The lights layer's pair (tinted with the lights colour), kept apart from the base map's.
extern MapTintFilters lightsTintFilters;
extern uint8_t mapLayersActive;  // 1 while the layers are in place

// The layers set up, held until removeMapLayers.
struct MapLayerRefs {
    osg::ref_ptr<geo::ImageLayer> baseLayer;
    osg::ref_ptr<geo::ImageLayer> overlayLayers[3];
    osg::ref_ptr<geo::ImageLayer> lightsLayers[3];
    osg::ref_ptr<geo::ImageLayer> flagLayers[3];
    osg::ref_ptr<geo::ImageLayer> landMaskLayers[3];
    osg::ref_ptr<geo::ElevationLayer> elevationLayer;
};
extern MapLayerRefs mapLayerRefs;

// The map choices of a project as the open-project dialog saves them before
// it loads a header; mapSettingsChanged compares the header with this copy.
struct SavedMapChoices {
    int16_t boundariesMode, lightsLayerMode, cityLights, terrainRelief, heightExaggeration;
    MapLayerSettings baseMapLayer;
    MapLayerSettings overlayMapLayers[3];
    MapLayerSettings extraMapLayers[3];
    MapLayerSettings flagMapLayers[3];
};
extern SavedMapChoices savedMapChoices;

// ---- 3. Operations ---------------------------------------------------------------------

// Builds every layer from projectHeader, writes back the fields it decides
// (indexes, the lights and elevation records, corrected folders) and keeps a
// copy of the choices it applied.
void setupMapLayers();
// Decodes the root tiles of the MBTiles layers projectHeader's choices bring
// (the base map, the lights layer, the land masks), which the first
// setupMapLayers' terrain then takes; the program calls it while it waits
// for the start screen's choice, with the new project's choices.
void readMapImageryAhead();
// The image layers setupMapLayers would give the globe for projectHeader's
// choices, in its order, as the terrain's program sees them (whether each is
// shared, under which names, drawn, with how many colour filters), made
// without touching the project's records or the globe; the base map, the
// overlays and the flags stand in without their sources.
std::vector<osg::ref_ptr<geo::ImageLayer>> imageLayersAhead();
// Whether the ground setupMapLayers gives the globe for projectHeader's
// choices draws the lights layer's boundaries, city names or city lights:
// the layer is installed and the choices turn one of them on.
bool layerLightsAhead();
// Removes every layer setupMapLayers added and drops the references.
void removeMapLayers();
// -1 when the map choices of projectHeader differ from savedMapChoices, else 0.
int mapSettingsChanged();
// Copies the compared choices of projectHeader into savedMapChoices.
void saveMapChoices();
