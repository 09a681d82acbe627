#version 330 compatibility
// Terrain vertex, view space: the eye-space depth of the vertex, with which
// the fragment stage fades city names and boundaries towards the horizon.
out float kst_cblEyeDepth;
void CitiesBoundariesLights_setup(inout vec4 vertex)
{
    kst_cblEyeDepth = -vertex.z;
}
