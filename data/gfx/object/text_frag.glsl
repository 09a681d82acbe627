// Fragment shader of the texts (GLSL 1.30, after the atmosphere part): the
// glyph coverage of the text's glyph texture times the vertex colour (text or
// outline colour), then the atmosphere.
uniform sampler2D glyphTexture;
uniform bool reflection;
uniform float u_textAtmoStrength;
varying vec2 texCoord;
varying vec4 vertexColour;

void main()
{
    float coverage = texture2D(glyphTexture, texCoord).a;
    vec4 colour = vec4(vertexColour.rgb, vertexColour.a * coverage);
    if (colour.a <= 0.0) discard;
    if (reflection) colour.rgb *= 0.85;
    colour.rgb = atmoApply(colour.rgb, u_textAtmoStrength);
    gl_FragColor = colour;
}
