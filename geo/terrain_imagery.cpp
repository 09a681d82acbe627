// Imagery of the terrain tiles.
#include "geo/terrain_internal.h"

namespace geo {

struct TileImagery {};

void bindImagery(std::shared_ptr<TileImagery>& imagery, QuadtreeTerrainEngine&) {
    imagery = std::make_shared<TileImagery>();
}

void applyTileImagery(const std::shared_ptr<TileImagery>&, const TileKey&, osg::StateSet&) {}

}  // namespace geo
