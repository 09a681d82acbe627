// The map node: a coordinate system node with the WGS84 ellipsoid over the
// terrain engine of a map.
#include "geo/geo.h"

namespace geo {

MapNode::MapNode(Map* map, const MapNodeOptions& options) : map_(map ? map : new Map), options_(options) {
    setFormat("WKT");
    setCoordinateSystem("EPSG:4326");
    setEllipsoidModel(new osg::EllipsoidModel);  // WGS84 radii
    engine_ = new QuadtreeTerrainEngine(map_.get(), options_.getTerrainOptions(), getEllipsoidModel());
    terrain_ = new Terrain(engine_.get());
    addChild(engine_.get());
}

}  // namespace geo
