#version 330 compatibility
// Terrain vertex, view space: the vertex in the homogeneous coordinates of
// the shadow technique's two maps ("shadow_transform",
// "clouds_shadow_transform", from the eye), which the fragment stage divides
// and reads the maps at. Both transforms are linear in the eye-space
// position, so the coordinates interpolated between the vertices are those of
// the pixel's own point, as its eye-space position transformed at each pixel
// gave them (two matrix products a pixel, the same to the rounding).
uniform mat4 shadow_transform;
uniform mat4 clouds_shadow_transform;
out vec4 kst_castersMapPosition;
out vec4 kst_cloudsMapPosition;
void shadow_setup(inout vec4 vertex)
{
    kst_castersMapPosition = shadow_transform * vertex;
    kst_cloudsMapPosition = clouds_shadow_transform * vertex;
}
