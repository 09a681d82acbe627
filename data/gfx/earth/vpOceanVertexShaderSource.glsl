#version 330 compatibility
// Terrain vertex, model space: with the ocean on, the sea floor is drawn by
// the ocean's own geode; the terrain keeps its vertices.
uniform bool oceanEnabled;
out float kst_oceanOn;
void ocean_setup(inout vec4 vertex)
{
    kst_oceanOn = oceanEnabled ? 1.0 : 0.0;
}
