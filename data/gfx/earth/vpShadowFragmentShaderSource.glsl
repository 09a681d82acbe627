#version 330 compatibility
// The ground as a receiver of the shadow technique's two maps (joined into
// "atmo_apply", no entry point of its own): the casters' depth map filtered
// over 3 x 3 texels ("step_w", "step_h") and the clouds' cover from the
// alpha of their colour map. Points outside a map's square are lit (a map
// with nothing to cast sends every point outside it). The shadow technique
// draws the ground with KST_CASTERS_MAP or KST_CLOUDS_MAP only while that
// map holds something; without the define the map's reads are left out
// of the program (a software renderer runs both sides of a branch, so a
// test per pixel would save none of them), and without either every point
// is lit, as the reads of two cleared maps would have it.
#pragma import_defines(KST_CASTERS_MAP, KST_CLOUDS_MAP)
uniform sampler2DShadow osgShadow_shadowTextureD;
uniform sampler2D cloudsShadowTextureC;
uniform vec2 osgShadow_ambientBias;
uniform float step_w;
uniform float step_h;
// The point in each map's homogeneous coordinates, taken at the vertices
// (see vpShadowVertexShaderSource.glsl) and divided here.
in vec4 kst_castersMapPosition;
in vec4 kst_cloudsMapPosition;

bool kst_insideShadowMap(vec3 p)
{
    return all(greaterThanEqual(p.xy, vec2(0.0))) && all(lessThanEqual(p.xy, vec2(1.0)));
}

float kst_castersLight()
{
    vec4 m = kst_castersMapPosition;
    vec3 p = m.xyz / m.w;
    if (!kst_insideShadowMap(p)) return 1.0;
    float sum = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += texture(osgShadow_shadowTextureD, vec3(p.xy + vec2(float(dx) * step_w, float(dy) * step_h), min(p.z, 1.0)));
    return sum / 9.0;
}

float kst_cloudsLight()
{
    vec4 m = kst_cloudsMapPosition;
    vec3 p = m.xyz / m.w;
    if (!kst_insideShadowMap(p)) return 1.0;
    return 1.0 - texture(cloudsShadowTextureC, p.xy).a;
}

// The share of the ground's light that reaches this point. "unshadowed" is
// true in the passes that draw no shadow: inside the shadow cameras and in
// the water's mirror. Outside the shadowed scene the root's fallback holds
// (a 1 x 1 depth texel of 0 that every comparison fails, an ambient bias of
// (0, 0)), which would read as "all in shadow, shade 0" and paint the ground
// black; the technique's bias is never (0, 0) (its second part is 0.5), so a
// zero bias means "no shadow technique here" and the point is lit.
// The bias (a, b) gives a point in full shadow a / (a + b) of the light of a
// lit point: as a + b x light, scaled so that lit ground keeps its light
// whatever the darkness knob says (a alone, the knob's value, would darken
// all of the globe below one half and leave no shadow from one half up).
float kst_terrainShadowFactor(bool unshadowed)
{
#if defined(KST_CASTERS_MAP) || defined(KST_CLOUDS_MAP)
    if (unshadowed || osgShadow_ambientBias == vec2(0.0)) return 1.0;
    float light = 1.0;
#ifdef KST_CASTERS_MAP
    light = kst_castersLight();
#endif
#ifdef KST_CLOUDS_MAP
    light *= kst_cloudsLight();
#endif
    if (light >= 1.0) return 1.0;
    float lit = osgShadow_ambientBias.x + osgShadow_ambientBias.y;
    return lit > 0.0 ? clamp((osgShadow_ambientBias.x + osgShadow_ambientBias.y * light) / lit, 0.0, 1.0) : 1.0;
#else
    return 1.0;
#endif
}
