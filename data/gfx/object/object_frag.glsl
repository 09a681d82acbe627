// Fragment shader of the 3D models (after the atmosphere part): diffuse
// texture times polygon colour, head-light shading with the specular map,
// then "mult" and "add" (the selection tint), "alpha" and the atmosphere.
uniform sampler2D diffuseTexture;
uniform sampler2D normalTexture;
uniform sampler2D specTexture;
uniform float alpha;
uniform vec3 mult;
uniform vec3 add;
uniform bool reflection;
uniform float u_objectAtmoStrength;
varying vec2 texCoord;
varying vec3 eyeNormal;
varying vec4 vertexColour;

void main()
{
    vec4 base = texture2D(diffuseTexture, texCoord) * vertexColour;
    vec3 n = normalize(eyeNormal);
    float facing = abs(n.z);
    float specular = texture2D(specTexture, texCoord).r * pow(facing, 32.0);
    vec3 colour = base.rgb * (0.4 + 0.6 * facing) + vec3(specular * 0.25);
    colour = colour * mult + add;
    if (reflection) colour *= 0.85;
    colour = atmoApply(colour, u_objectAtmoStrength);
    gl_FragColor = vec4(colour, base.a * alpha);
}
