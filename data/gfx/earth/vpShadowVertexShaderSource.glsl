#version 330 compatibility
// Terrain vertex, view space: the eye-space position the shadow lookups of
// the fragment stage start from.
out vec4 kst_shadowEyePosition;
void shadow_setup(inout vec4 vertex)
{
    kst_shadowEyePosition = vertex;
}
