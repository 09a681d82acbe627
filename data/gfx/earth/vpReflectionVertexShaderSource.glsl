#version 330 compatibility
// Terrain vertex, model space: "reflection" tells the fragment stages which
// pass draws. The mirroring itself is the reflection camera's own pair of
// functions (vpMirrorVertexShaderSource.glsl, vpMirrorFragmentShaderSource.glsl),
// which the terrain takes only in that camera while "reflection" is on, so
// that no other pass works it out for every vertex.
uniform bool reflection;
out float kst_reflectionPass;
void reflection_setup(inout vec4 vertex)
{
    kst_reflectionPass = reflection ? 1.0 : 0.0;
}
