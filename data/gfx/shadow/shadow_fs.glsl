#version 120
// Inside a shadow camera: the colour target keeps the caster's colour and
// cover (alpha); the depth target is written by the pass itself.
uniform sampler2D osgShadow_baseTexture0;

void main()
{
    gl_FragColor = gl_Color * texture2D(osgShadow_baseTexture0, gl_TexCoord[0].xy);
}
