// Atmosphere part of the object fragment shaders. Follows the "#define ATMO"
// prefix and the built-in atmosphere texts (worldCameraPos, worldSunDir);
// the object's own fragment shader calls atmoApply with its lit colour and
// its kind's strength (0 leaves the colour as it is).
varying vec3 atmoWorldPos;

// Aerial perspective: the colour fades toward the sunlit sky colour over the
// air between the point and the camera.
vec3 atmoApply(vec3 colour, float strength)
{
    float distanceToCamera = length(worldCameraPos - atmoWorldPos);
    vec3 up = normalize(atmoWorldPos);
    float sunHeight = max(dot(up, normalize(worldSunDir)), 0.0);
    float extinction = exp(-distanceToCamera / 80000.0);
    vec3 sky = vec3(0.55, 0.7, 1.0) * (0.2 + 0.8 * sunHeight);
    vec3 seen = colour * (0.3 + 0.7 * sunHeight) * extinction + sky * (1.0 - extinction);
    return mix(colour, seen, clamp(strength, 0.0, 1.0));
}
