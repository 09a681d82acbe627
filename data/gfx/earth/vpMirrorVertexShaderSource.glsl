#version 330 compatibility
// Terrain vertex, model space, in the water's reflection only (the
// reflection camera's own function, after the terrain's and the vertical
// scale): the ground mirrored about the sea's surface under the vertex, so
// that the reflection camera, looking as the main camera does, sees in each
// water pixel what the water mirrors there. The vertex goes down along its
// up direction (vp_Normal, as the vertical scale takes it) by twice its
// height above the ellipsoid as drawn. The mirrored eye-space position goes
// to the fragment stage, and whether the vertex is one of a tile's skirts
// (the tile's vertices from kst_tileSkirtStart on), which hang below the
// ground and must not show below the sea's surface in the mirror.
vec3 vp_Normal;
uniform float oe_vertscale_rex_scale;
uniform int kst_tileSkirtStart;
float oe_terrain_getElevation();
out vec3 kst_mirrorEye;
out float kst_mirrorSkirt;
void mirror_setup(inout vec4 vertex)
{
    float height = oe_terrain_getElevation() * oe_vertscale_rex_scale;
    vertex -= vec4(normalize(vp_Normal) * (2.0 * height) * vertex.w, 0.0);
    kst_mirrorEye = (gl_ModelViewMatrix * vertex).xyz;
    kst_mirrorSkirt = gl_VertexID >= kst_tileSkirtStart ? 1.0 : 0.0;
}
