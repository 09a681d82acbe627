// The map layers' hook table filled with the operations of `theEarth`.
#include "globe/earth.h"
#include "globe/earth_internal.h"
#include "maps/map_layers.h"

namespace KST {

// Fills a local table with small forwarding functions and then copies it over the shared
// `mapLayerGlobe`, through which map code reaches the globe. Nothing is captured: each function
// reads `theEarth` when it is called, so the table can be installed before an Earth exists and
// follows a later change of that pointer.
void installMapLayerHooks() {
    MapLayerGlobe layers{};
    // With no Earth the call does nothing: the layer is neither kept for later nor deleted here,
    // so a layer added too early must be added again.
    layers.addImageLayer = [](geo::ImageLayer* l) { if (theEarth) theEarth->addImageLayer(l); };
    layers.addElevationLayer = [](geo::ElevationLayer* l) { if (theEarth) theEarth->addElevationLayer(l); };
    layers.removeImageLayer = [](geo::ImageLayer* l) { if (theEarth) theEarth->removeImageLayer(l); };
    layers.removeElevationLayer = [](geo::ElevationLayer* l) { if (theEarth) theEarth->removeElevationLayer(l); };
    layers.setLandMaskLayer = [](geo::ImageLayer* l, int slot) { if (theEarth) theEarth->setLandMaskLayer(l, slot); };
    layers.setBoundariesLayer = [](int i) { if (theEarth) theEarth->setBoundariesLayer(i); };
    layers.setCitynamesLayer = [](int i) { if (theEarth) theEarth->setCitynamesLayer(i); };
    layers.setCitylightsLayer = [](int i) { if (theEarth) theEarth->setCitylightsLayer(i); };
    layers.setWaterShininess = [](float s) { if (theEarth) theEarth->setWaterShininess(s); };
    layers.setWaterSpecular = [](float r, float gr, float b) { if (theEarth) theEarth->setWaterSpecular(osg::Vec3f(r, gr, b)); };
    layers.setOceanSpecularStrength = [](float s) { if (theEarth) theEarth->setOceanSpecularStrength(s); };
    layers.setCitiesBoundariesLightsLayer = [](geo::ImageLayer* l) {
        if (theEarth) theEarth->setCitiesBoundariesLightsLayer(l);
    };
    layers.clearPostDrawCallbacks = [] { if (theEarth) theEarth->clearPostDrawCallbacks(); };
    layers.createMap = [] { if (theEarth) theEarth->createMap(geo::MapNodeOptions(), false); };
    // Assigned whole, so hooks set earlier in the shared table are replaced too, not merged.
    mapLayerGlobe = layers;
}

}  // namespace KST
