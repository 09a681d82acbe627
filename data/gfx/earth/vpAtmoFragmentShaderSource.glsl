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

// The mask is read at its tile's own texels (level 0), the finest the tile
// has. They are rarely much smaller than a pixel: the terrain refines a tile
// once a texel of its imagery covers more than one, and where the tiles stop
// refining at the whole globe two or three of them fall to a pixel; where
// they are larger, level 0 is what any filter reads. Thresholded at the
// pixel's point they give the sea's edge as closely as the mask's deepest
// level, more closely than the level of the pixel's shorter side on the mask
// worked out from its derivatives, and no pixel works out derivatives. The
// filter's own choice near the limb, the level of the pixel's longer side,
// read texels several pixels wide along the coast: the edge ran in blocks.
bool kst_isLand()
{
    if (landMaskUsed.x > 0.5) {
        vec4 mask = textureLod(landMaskTexture0, kst_landMaskUv, 0.0);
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
