// Atmosphere part of the object vertex shaders. Follows the "#define ATMO"
// prefix and the common atmosphere text (worldCameraPos, worldSunDir);
// the object's own vertex shader calls atmoComputeWorld with the eye-space
// position of its vertex.
uniform mat4 cameraToWorld;
varying vec3 atmoWorldPos;

void atmoComputeWorld(vec4 eyePosition)
{
    atmoWorldPos = (cameraToWorld * eyePosition).xyz;
}
