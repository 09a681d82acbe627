#version 120
// Inside a shadow camera: the caster's position in the map and its texture
// coordinates for the colour target.
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
