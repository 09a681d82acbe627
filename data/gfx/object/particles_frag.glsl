// Fragment shader of the particle systems (after the atmosphere part): the
// atlas tile times the particle colour, then the atmosphere. In the
// reflection pass, particles below the water surface are left out.
uniform sampler2D diffuseTex;
uniform bool reflection;
uniform float surfaceHeight;
uniform float u_particleAtmoStrength;
varying vec2 texCoord;
varying vec4 vertexColour;

void main()
{
    if (reflection && surfaceHeight > 0.0 && length(atmoWorldPos) < surfaceHeight) discard;
    vec4 colour = texture2D(diffuseTex, texCoord) * vertexColour;
    if (colour.a <= 0.0) discard;
    colour.rgb = atmoApply(colour.rgb, u_particleAtmoStrength);
    gl_FragColor = colour;
}
