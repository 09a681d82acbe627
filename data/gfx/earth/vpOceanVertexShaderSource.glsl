#version 330 compatibility
// Terrain vertex, model space: with the ocean on, the sea is drawn by the
// ocean's own camera and composited by the lighting stage ("atmo_apply"),
// which tells sea from land by the first land mask (its tile's texture on
// "landMaskTexture0", placed by "landMaskMatrix0" from the tile coordinates)
// or, without one, by the ground's height above sea level (metres, before
// the vertical scale). The terrain keeps its vertices.
uniform bool oceanEnabled;
uniform mat4 landMaskMatrix0;
out float kst_oceanOn;
out float kst_groundHeight;
out vec2 kst_landMaskUv;
float oe_terrain_getElevation();
void ocean_setup(inout vec4 vertex)
{
    kst_oceanOn = oceanEnabled ? 1.0 : 0.0;
    kst_groundHeight = oe_terrain_getElevation();
    kst_landMaskUv = (landMaskMatrix0 * vec4(gl_MultiTexCoord0.xy, 0.0, 1.0)).xy;
}
