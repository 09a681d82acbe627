#version 330 compatibility
// Terrain vertex, model space: with the ocean on, the sea is drawn by the
// ocean's own camera and composited by the lighting stage ("atmo_apply"),
// which needs the ground's height above sea level (metres, before the
// vertical scale) to tell sea from land. The terrain keeps its vertices.
uniform bool oceanEnabled;
out float kst_oceanOn;
out float kst_groundHeight;
float oe_terrain_getElevation();
void ocean_setup(inout vec4 vertex)
{
    kst_oceanOn = oceanEnabled ? 1.0 : 0.0;
    kst_groundHeight = oe_terrain_getElevation();
}
