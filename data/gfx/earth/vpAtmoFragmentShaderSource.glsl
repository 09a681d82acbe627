#version 330 compatibility
// Terrain fragment, lighting stage: the precomputed atmosphere's ground
// colour when its built-in texts are joined in front (they define
// PLANET_RADIUS), then the terrain shadow. With neither the colour stays.
void atmo_apply(inout vec4 color)
{
#ifdef PLANET_RADIUS
    skyShaderFragment(color);
#endif
    color.rgb *= kst_terrainShadowFactor();
}
