#version 330 compatibility
// Shadow helpers of the terrain's atmosphere stage (joined into "atmo_apply",
// no entry point of its own). Without a shadow technique bound every point
// is fully lit.
in vec4 kst_shadowEyePosition;
float kst_terrainShadowFactor()
{
    return 1.0;
}
