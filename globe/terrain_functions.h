// The terrain's shader functions as another pass of the map draws them.
#pragma once

namespace geo {
class VirtualProgram;
}

namespace KST {

class Earth;

// The defines the ground's lighting stage ("atmo_apply") is made with in the
// two passes that treat the sea apart: the main camera's composites the
// water's colour over the sea's ground, while the ocean has its targets and
// in the frames that draw the water; the water's mirror draws the sea's
// ground clear and no shadow. Without either the land mask is not read.
constexpr const char* kOceanCompositeDefine = "KST_OCEAN_COMPOSITE";
constexpr const char* kMirrorPassDefine = "KST_MIRROR_PASS";

// Puts into vp the map node's functions that the ground's haze and its layer
// lights (the lights layer's boundaries, city names or city lights) change,
// made with each on or off: over a copy of the map node's program, the
// ground's functions under a project of that haze and those lights.
void setTerrainVariantFunctions(geo::VirtualProgram& vp, bool haze, bool layerLights);

// Puts into vp the terrain's functions in the form the water's mirror needs:
// the map's boundaries, city names and city lights left out (the water mixes
// the mirror in only at grazing angles near coasts). Over the map node's own
// functions of the same names, vp's program does not read the lights layer.
// The ground's haze stays: the mirrored ground lies as far through the air as
// the ground the water mirrors, and without it the mirror is darker by up to
// 46 levels near a coast.
void setMirrorTerrainFunctions(geo::VirtualProgram& vp);

// Puts into vp the fragment functions of the mirror's first pass, which lays
// down the mirror's depth and its clear sea: the ground's haze left out (the
// second pass draws the land in front with it). The vertex stage stays the
// mirror's, so that both passes put every fragment at the same depth.
void setMirrorDepthPassFunctions(geo::VirtualProgram& vp);

// Whether one of the ground's shader functions, as the graphics folder holds
// them, samples the clouds' shadow map (names "cloudsShadowTextureC" or
// "clouds_shadow_transform"). The ground is the only receiver of the shadow
// technique with programs of its own; while none of them reads the map,
// drawing it changes no pixel.
bool groundSamplesCloudShadow();

}  // namespace KST
