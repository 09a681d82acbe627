#version 330 compatibility
// Terrain fragment, lighting stage: boundaries, city names and city lights
// from the shared lights layer. Its red channel holds the boundaries, green
// the city names and blue the city lights. A layer index outside 0..15
// (-1 none, 16 unset) switches a part off, so the default uniforms leave the
// colour untouched.
in vec4 oe_layer_tilec;
in float kst_cblEyeDepth;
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
        color.rgb = clamp(color.rgb + t.b * Citylights_color.rgb * Citylights_color.a, 0.0, 1.0);
}
