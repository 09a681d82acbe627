#version 120
// Resolve of a plain main image: the colour as it was drawn.
uniform sampler2D colorTex;

void main()
{
    gl_FragColor = texture2D(colorTex, gl_TexCoord[0].xy);
}
