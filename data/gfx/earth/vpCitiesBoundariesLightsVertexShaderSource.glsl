#version 330 compatibility
// Terrain vertex, view space: the eye-space depth of the vertex, with which
// the fragment stage fades city names and boundaries towards the horizon, and
// its place in the world ("cameraToWorld", the main camera's inverse view),
// whose direction from the earth's centre is the ground's up for the sun's
// elevation that switches the city lights on at night.
uniform mat4 cameraToWorld;
out float kst_cblEyeDepth;
out vec3 kst_cblWorldPos;
void CitiesBoundariesLights_setup(inout vec4 vertex)
{
    kst_cblEyeDepth = -vertex.z;
    kst_cblWorldPos = (cameraToWorld * vertex).xyz;
}
