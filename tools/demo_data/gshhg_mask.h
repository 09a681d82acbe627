// gshhg_mask.h: the shoreline level of every cell of a plate carree raster,
// read from a binned GSHHG shoreline file (GMT's netCDF layout, as Debian's
// gmt-gshhg packages install it: /usr/share/gmt-gshhg/binned_GSHHS_<res>.nc).
//
// The binned layout cuts the world into square bins (north row first, columns
// from 0 degrees east). Each bin stores the level of its four corners and the
// shoreline pieces that cross it, each piece with its level (1 sea/land,
// 2 land/lake, 3 lake/island, 4 island/pond; 5 and 6 are the two Antarctic
// lines). A cell's level is its bin's south-west corner level carried along
// the straight path to the cell centre: crossing a level-L line, in order along
// the path, moves between L - 1 and L. Antarctica takes its ice-front line;
// its grounding line (6) is left out, as the corner levels are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gshhg {

// Levels of width x height cells (rows from 90 N, columns from 180 W), each
// 0 sea, 1 land, 2 lake, 3 island in a lake, 4 pond. False with a reason in
// `error` when the file cannot be read or does not hold the binned layout.
bool rasterizeLevels(const std::string& file, int width, int height, std::vector<uint8_t>& levels,
                     std::string& error);

// The share of land in each of width x height cells (rows from 90 N,
// columns from 180 W), 0 all water .. 255 all land: the levels of
// samples x samples points spread evenly over the cell. Sampled so, the
// coast lies where a linear mix of neighbouring cells crosses one half, to
// a fraction of a cell, not along the cells' edges. False with a reason as
// rasterizeLevels.
bool rasterizeLandCover(const std::string& file, int width, int height, int samples, std::vector<uint8_t>& cover,
                        std::string& error);

// Land is an odd level; seas, lakes and ponds are water.
inline bool isLandLevel(uint8_t level) { return (level & 1u) != 0; }

}  // namespace gshhg
