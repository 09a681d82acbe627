// The terrain's shader functions as another pass of the map draws them.
#pragma once

namespace geo {
class VirtualProgram;
}

namespace KST {

// Puts into vp the terrain's functions in the form the water's mirror needs:
// the map's boundaries, city names and city lights left out (the water mixes
// the mirror in only at grazing angles near coasts). Over the map node's own
// functions of the same names, vp's program does not read the lights layer.
// The ground's haze stays: the mirrored ground lies as far through the air as
// the ground the water mirrors, and without it the mirror is darker by up to
// 46 levels near a coast.
void setMirrorTerrainFunctions(geo::VirtualProgram& vp);

}  // namespace KST
