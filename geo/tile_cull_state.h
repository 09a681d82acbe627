// tile_cull_state.h: a state chosen per terrain tile as the frame is culled.
#pragma once

#include <functional>

namespace osg {
class StateSet;
}
namespace osgUtil {
class CullVisitor;
}

namespace geo {

class QuadtreeTerrainEngine;

// A tile, or a patch of one, as the cull visitor meets it: its geodetic box
// (degrees), the distance from the Earth's centre of the farthest of its
// vertices, skirts left out (they hang below), the spacing of its vertices
// (degrees, the longer of the two), and where the origin of its vertices'
// frame lies in the world (metres): the cull visitor's model-view matrix
// already holds that translation.
struct TileCullInfo {
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;
    double maxRadiusM = 0.0;
    double vertexStepDeg = 0.0;
    double frameOriginM[3] = {0.0, 0.0, 0.0};
};

// Called for every tile whose own geometry the cull visitor is about to take
// and, where it returns null for a tile large in the view, for each of the
// tile's patches; the geometry is culled under the returned state set, or as
// before for null.
// A software renderer runs every branch of a shader for every pixel, so a
// program variant chosen per tile (a define in that state) is how a tile
// leaves out what none of its pixels needs.
using TileCullState = std::function<osg::StateSet*(osgUtil::CullVisitor& cv, const TileCullInfo& tile)>;

// Sets (or, with an empty function, removes) the engine's chooser.
void setTileCullState(QuadtreeTerrainEngine& engine, TileCullState choose);
// The engine's chooser (empty without one).
TileCullState tileCullState(QuadtreeTerrainEngine& engine);
// Whether a tile the chooser keeps no state for is culled in patches, each
// under the state chosen for it (on unless turned off).
void setTilePatchesChosenApart(QuadtreeTerrainEngine& engine, bool on);

}  // namespace geo
