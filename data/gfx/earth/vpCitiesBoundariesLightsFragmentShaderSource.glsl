#version 330 compatibility
// Terrain fragment, lighting stage: boundaries, city names and city lights
// from the shared lights layer. Its red channel holds the boundaries, green
// the city names and blue the city lights. A layer index outside 0..15
// (-1 none, 16 unset) switches a part off, so the default uniforms leave the
// colour untouched. The city lights shine on the night side only: none while
// the sun stands above the ground's horizon, fading in linearly as it sinks
// to kst_lightsFullBelowDeg below it (the twilight in which the stars come
// out), in full from there on.
in vec4 oe_layer_tilec;
in float kst_cblEyeDepth;
in vec3 kst_cblWorldPos;
uniform vec3 worldSunDir;
uniform int Boundaries_layer;
uniform int Citynames_layer;
uniform int Citylights_layer;
uniform int Boundaries_land;
uniform int Boundaries_meer;
uniform vec4 Boundaries_color;
uniform vec4 Citynames_color;
uniform vec4 Citylights_color;
uniform sampler2D textureCitiesBoundariesLightsLayer;
uniform mat4 vadiMat;

bool kst_layerOn(int index) { return index >= 0 && index < 16; }

const float kst_lightsFullBelowDeg = 10.0;

// 0 by day, 1 by night: the sun's elevation over the ground's horizon here.
float kst_nightShare()
{
    float sinElevation = dot(normalize(kst_cblWorldPos), normalize(worldSunDir));
    float elevationDeg = degrees(asin(clamp(sinElevation, -1.0, 1.0)));
    return clamp(-elevationDeg / kst_lightsFullBelowDeg, 0.0, 1.0);
}

void CitiesBoundariesLights_apply(inout vec4 color)
{
    bool boundaries = kst_layerOn(Boundaries_layer) && (Boundaries_land != 0 || Boundaries_meer != 0);
    bool names = kst_layerOn(Citynames_layer);
    bool lights = kst_layerOn(Citylights_layer);
    if (!boundaries && !names && !lights)
        return;
    vec4 t = texture(textureCitiesBoundariesLightsLayer, (vadiMat * oe_layer_tilec).xy);
    if (boundaries)
        color.rgb = mix(color.rgb, Boundaries_color.rgb, clamp(t.r * Boundaries_color.a, 0.0, 1.0));
    if (names)
        color.rgb = mix(color.rgb, Citynames_color.rgb, clamp(t.g * Citynames_color.a, 0.0, 1.0));
    if (lights)
        color.rgb = clamp(color.rgb + kst_nightShare() * t.b * Citylights_color.rgb * Citylights_color.a, 0.0, 1.0);
}
