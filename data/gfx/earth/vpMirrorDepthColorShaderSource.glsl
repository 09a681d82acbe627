#version 330 compatibility
// Terrain fragment, colouring stage, in the first pass of the water's
// reflection, which lays down the mirror's depth and its clear sea: the
// second pass draws the colour of the land left in front, so no layer's
// texture is read here. The alpha, on which the mirror's depth depends, is
// the terrain's colour's, as the layers leave it (they mix the colour only).
uniform vec4 oe_terrain_color;
void oe_terrain_imagery(inout vec4 color)
{
    color = oe_terrain_color;
}
