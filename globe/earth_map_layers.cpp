// The map layers' hook table filled with the operations of `theEarth`.
#include "globe/earth.h"
#include "globe/earth_internal.h"
#include "maps/map_layers.h"

namespace KST {

void installMapLayerHooks() {
    MapLayerGlobe g{};
    g.addImageLayer = [](geo::ImageLayer* l) { if (theEarth) theEarth->addImageLayer(l); };
    g.addElevationLayer = [](geo::ElevationLayer* l) { if (theEarth) theEarth->addElevationLayer(l); };
    g.removeImageLayer = [](geo::ImageLayer* l) { if (theEarth) theEarth->removeImageLayer(l); };
    g.removeElevationLayer = [](geo::ElevationLayer* l) { if (theEarth) theEarth->removeElevationLayer(l); };
    g.setLandMaskLayer = [](geo::ImageLayer* l, int slot) { if (theEarth) theEarth->setLandMaskLayer(l, slot); };
    g.setBoundariesLayer = [](int i) { if (theEarth) theEarth->setBoundariesLayer(i); };
    g.setCitynamesLayer = [](int i) { if (theEarth) theEarth->setCitynamesLayer(i); };
    g.setCitylightsLayer = [](int i) { if (theEarth) theEarth->setCitylightsLayer(i); };
    g.setWaterShininess = [](float s) { if (theEarth) theEarth->setWaterShininess(s); };
    g.setWaterSpecular = [](float r, float gr, float b) { if (theEarth) theEarth->setWaterSpecular(osg::Vec3f(r, gr, b)); };
    g.setOceanSpecularStrength = [](float s) { if (theEarth) theEarth->setOceanSpecularStrength(s); };
    g.setCitiesBoundariesLightsLayer = [](geo::ImageLayer* l) {
        if (theEarth) theEarth->setCitiesBoundariesLightsLayer(l);
    };
    g.clearPostDrawCallbacks = [] { if (theEarth) theEarth->clearPostDrawCallbacks(); };
    g.createMap = [] { if (theEarth) theEarth->createMap(geo::MapNodeOptions(), false); };
    mapLayerGlobe = g;
}

}  // namespace KST
