#version 330 compatibility
// Terrain vertex, model space: nothing moves for the water reflection here;
// the reflection camera mirrors the whole scene itself. "reflection" tells
// the fragment stages which pass draws.
uniform bool reflection;
out float kst_reflectionPass;
void reflection_setup(inout vec4 vertex)
{
    kst_reflectionPass = reflection ? 1.0 : 0.0;
}
