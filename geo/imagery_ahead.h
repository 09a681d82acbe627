// The root tiles of the image sources a first map is expected to show,
// decoded before that map exists (the program does it while it waits for
// the start screen's choice), so that building the map's terrain takes them
// instead of decoding them between the click and the first frame.
#pragma once

#include <vector>

#include "geo/geo.h"

namespace geo {

// Decodes the level-0 tiles of each source (the driver configuration of the
// layer that will show it, TerrainLayer::driverConfig) as the terrain
// decodes them for that layer (same picture, mipmaps made); once per
// process. A layer of the same driver configuration takes its source's
// tiles, once each.
void readRootImageryAhead(const std::vector<Config>& sources);
// Lets go of the tiles no layer took (the first map is built); later layers
// decode their own.
void endRootImageryAhead();

struct RootImageryAheadCounts {
    bool read = false;
    unsigned decoded = 0;  // tiles read ahead
    unsigned taken = 0;    // taken by a layer
    unsigned dropped = 0;  // let go untaken
};
RootImageryAheadCounts rootImageryAheadCounts();

}  // namespace geo
