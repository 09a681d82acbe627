#version 330 compatibility
// Terrain vertex, view space: hands the vertex to the precomputed
// atmosphere's vertex function when its built-in texts are joined in front
// (they define PLANET_RADIUS); without them nothing changes.
void atmo_setup(inout vec4 vertex)
{
#ifdef PLANET_RADIUS
    skyShaderVertex(vertex);
#endif
}
