// Fragment shader of the pictures (after the atmosphere part): the picture
// times the material colour (object colour, or the selection tint the
// picture's update puts there), plus "add", then the atmosphere.
uniform sampler2D diffuseTexture;
uniform float alpha;
uniform vec3 mult;
uniform vec3 add;
uniform bool reflection;
uniform float u_imageAtmoStrength;
varying vec2 texCoord;

void main()
{
    vec4 colour = texture2D(diffuseTexture, texCoord) * gl_FrontMaterial.diffuse;
    colour.rgb += add;
    if (reflection) colour.rgb *= 0.85;
    colour.rgb = atmoApply(colour.rgb, u_imageAtmoStrength);
    gl_FragColor = colour;
}
