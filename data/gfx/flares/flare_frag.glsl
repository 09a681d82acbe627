#version 120
// A flare element, added to the image: colour x texture x "intensity"; the
// element's alpha scales its strength (the blending adds without alpha).
uniform sampler2D flareTexture;
uniform float intensity;

void main()
{
    vec4 c = gl_Color * texture2D(flareTexture, gl_TexCoord[0].xy) * intensity;
    gl_FragColor = vec4(c.rgb * c.a, c.a);
}
