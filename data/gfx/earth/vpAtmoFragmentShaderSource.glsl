#version 330 compatibility
// Terrain fragment, lighting stage: first the sea, then the terrain shadow
// (it shades the ground's own light, not the air in front of it), then the
// precomputed atmosphere's ground colour when its built-in texts are joined
// in front (they define PLANET_RADIUS). With none of them the colour stays.
//
// The sea: the ocean camera has drawn the water into one screen-sized
// target bound on the main camera (unit 11, see ocean2/ocean_fs.glsl).
// Where its alpha says water at this pixel (half of its samples or more)
// and the ground is sea, its colour takes the ground's place, before the
// haze, which the water's colour leaves to the atmosphere. Sea is where the
// first land mask is dark (white is land); without a mask, or before its
// tile is in (the empty texture is transparent), where the ground lies
// below sea level.
// KST_OCEAN_COMPOSITE is defined only on the main camera while the ocean has
// its targets; the reflection and shadow passes, a hidden ocean and a globe
// without one keep the ground as it is.
// KST_MIRROR_PASS is defined only on the reflection camera: the water mirrors
// what stands above it (land, objects), not the sea's own ground, so the
// sea's fragments are drawn into the mirrored map as clear (alpha 0: the
// water keeps its own light; at grazing angles, where the mirror weighs most,
// the map's sea would take the water's place). They still take their depth:
// what lies behind the sea's ground (the sky pass, tile skirts, ground beyond)
// must not show through it into the water. The mirror draws no shadow.
// Both are defines rather than uniform switches: a software rasterizer runs
// the body of a branch whatever its uniform condition says, so the main
// camera's ground read the mirror's test and the mirror's ground the water's
// targets and both shadow maps for nothing. Each pass reads the mask once.
#pragma import_defines(KST_OCEAN_COMPOSITE, KST_MIRROR_PASS)
uniform int shadow_pass;
uniform sampler2D oceanTexture;
uniform vec3 landMaskUsed;
uniform sampler2D landMaskTexture0;
in float kst_oceanOn;
in float kst_groundHeight;
in vec2 kst_landMaskUv;

// The mask's level of detail: that of the pixel's shorter side on the mask.
// Seen at a grazing angle (near the limb, towards the horizon) the pixel
// covers a long strip of the mask across the view and a short one along it;
// the filter's own choice, the level of the longer side, read texels several
// pixels wide along the coast there, so the sea's edge ran in blocks.
// Worked out before any branch on the pixel's own values (derivatives).
float kst_landMaskLod = 0.0;
void kst_chooseLandMaskLod()
{
    vec2 size = vec2(textureSize(landMaskTexture0, 0));
    vec2 dx = dFdx(kst_landMaskUv) * size, dy = dFdy(kst_landMaskUv) * size;
    float longer = max(length(dx), length(dy));
    float shorter = abs(dx.x * dy.y - dx.y * dy.x) / max(longer, 1e-6);
    kst_landMaskLod = log2(max(shorter, 1e-6));
}

bool kst_isLand()
{
    if (landMaskUsed.x > 0.5) {
        vec4 mask = textureLod(landMaskTexture0, kst_landMaskUv, kst_landMaskLod);
        if (mask.a > 0.5)
            return mask.r > 0.5;
    }
    return kst_groundHeight >= 0.0;
}

void kst_oceanComposite(inout vec4 color, bool land)
{
    if (kst_oceanOn < 0.5 || shadow_pass < 0 || land)
        return;
    ivec2 texel = min(ivec2(gl_FragCoord.xy), textureSize(oceanTexture, 0) - 1);
    vec4 water = texelFetch(oceanTexture, texel, 0);
    if (water.a < 0.5)
        return;
    color.rgb = water.rgb;
}

void atmo_apply(inout vec4 color)
{
#if defined(KST_MIRROR_PASS) || defined(KST_OCEAN_COMPOSITE)
    if (landMaskUsed.x > 0.5)
        kst_chooseLandMaskLod();
    bool land = kst_isLand();
#endif
#ifdef KST_MIRROR_PASS
    if (!land) {
        color = vec4(0.0);
        return;
    }
#else
#ifdef KST_OCEAN_COMPOSITE
    kst_oceanComposite(color, land);
#endif
    color.rgb *= kst_terrainShadowFactor(shadow_pass < 0);
#endif
#ifdef PLANET_RADIUS
    skyShaderFragment(color);
#endif
}
