// Fragment shader of the control-point markers. Follows the "#define ATMO"
// prefix and the atmosphere part when the globe has an atmosphere.
//
// The icon ("diffuseTexture") times the material's diffuse colour (the
// control-point or selected colour), lit by a head light over the material's
// ambient, plus its emission; then "mult" and "add" and the haze with the
// routes' strength. The opacity is the icon's times the material's alpha,
// which follows the control point's alpha ("alpha" is the alpha the marker
// was made with).
uniform sampler2D diffuseTexture;
uniform float alpha;
uniform vec3 mult;
uniform vec3 add;
uniform float u_itineraryAtmoStrength;
varying vec2 markerTexCoord;
varying vec3 markerEyeNormal;

void main()
{
    vec4 icon = texture2D(diffuseTexture, markerTexCoord);
    float facing = abs(normalize(markerEyeNormal).z);
    vec3 lit = gl_FrontMaterial.ambient.rgb + gl_FrontMaterial.diffuse.rgb * facing;
    vec3 colour = icon.rgb * lit + gl_FrontMaterial.emission.rgb;
    colour = colour * mult + add;
#ifdef ATMO
    colour = atmoApply(colour, u_itineraryAtmoStrength);
#endif
    gl_FragColor = vec4(colour, icon.a * gl_FrontMaterial.diffuse.a);
}
