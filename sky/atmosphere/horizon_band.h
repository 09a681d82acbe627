// horizon_band.h: which ground the aerial perspective's horizon band can
// reach. inScattering interpolates the inscatter table between two rays where
// a ray's view cosine lies within kHorizonBandEps of the horizon's cosine
// (four more table lookups per pixel); a ground program built without that
// part draws the same pixels wherever no ray of its draw comes into the band.
#pragma once

#include <osg/Vec3d>

#include "geo/tile_cull_state.h"

namespace KST {

// The define of a ground program without the band.
constexpr const char* kNoHorizonBandDefine = "KST_NO_HORIZON_BAND";
// The define of a ground program that works its haze out at the vertices and
// mixes in what lies between at each pixel. The ground clear of the band is
// drawn with it: away from the limb and the horizon the haze varies slowly
// across a triangle, while within the band's reach a grazing ray's path
// through the air changes fast and the mesh would show in the haze.
constexpr const char* kGroundHazeAtVerticesDefine = "KST_GROUND_HAZE_AT_VERTICES";
// The band's half width in view cosine (EPS of inScattering).
constexpr double kHorizonBandEps = 0.004;
// The radius of the model's sphere the ground is put on (ATMO_GROUND_RADIUS).
constexpr double kAtmosphereGroundRadiusM = 6370000.0;

struct HorizonBandAir {
    osg::Vec3d camera;  // worldCameraPos + origin, as the shader takes it
    double rg = 0.0, rt = 0.0;
    // The ellipsoid the heights are measured on (WGS84).
    double equatorM = 6378137.0, polarM = 6356752.3142;
};

// A piece of ground as the terrain's cull meets a tile: a box of geodetic
// longitudes and latitudes (degrees), drawn as triangles between vertices
// along its edges, and the farthest of its points from the planet's centre
// (metres), in the frame of the air's camera (Earth-centred, z to the north
// pole).
using GroundBox = geo::TileCullInfo;

// True only when no point of the box, put onto the model's sphere as the
// ground's haze puts it, is seen along a ray whose view cosine, where
// inScattering takes it, lies within the band or near it; false whenever it
// cannot tell (the camera below the ground's top, a box holding the point
// opposite the camera).
bool groundClearOfHorizonBand(const HorizonBandAir& air, const GroundBox& ground);

}  // namespace KST
