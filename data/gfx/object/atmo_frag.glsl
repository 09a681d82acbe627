// Atmosphere part of the object fragment shaders. Follows the "#define ATMO"
// prefix and the built-in atmosphere texts (worldCameraPos, worldSunDir);
// the object's own fragment shader calls atmoApply with its lit colour and
// its kind's strength (0 leaves the colour as it is).
varying vec3 atmoWorldPos;

#ifdef ATMO_FULL
// With the globe's precomputed tables: the colour seen through the air
// between the camera and the point, attenuated and hazed by the light
// scattered on the way, as the ground is.
uniform vec3 origin;

vec3 atmoApply(vec3 colour, float strength)
{
    vec3 camera = worldCameraPos + origin;
    vec3 point = atmoWorldPos + origin;
    vec3 extinction;
    vec3 inscatter = inScattering(camera, point, normalize(worldSunDir), extinction, 0.0);
    vec3 seen = colour * extinction + hdr(inscatter);
    return mix(colour, seen, clamp(strength, 0.0, 1.0));
}
#else
// Without the tables, aerial perspective by a fixed fade toward the sunlit
// sky colour over the air between the point and the camera.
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
#endif
