// Fragment shader of the route line (both kinds of style). Follows the
// "#version 130", the "#define ATMO" prefix and the atmosphere part when the
// globe has an atmosphere.
//
// Diffuse texture times the point's colour, lit by the sun (a head light
// without atmosphere) with the style's material: "u_ambient" + "u_diffuse" x
// the facing of the normal (bent by the normal map), the specular map times
// "u_specular" with "u_shininess", plus "u_emission". Faceted pieces
// ("u_flat") and flat bands are lit on both faces. On the night side the line
// keeps "nightVisibility" x 0.35 of its colour. Then the haze with the
// routes' strength and "u_alpha".
uniform sampler2D u_diffTexture;
uniform sampler2D u_specTexture;
uniform sampler2D u_normTexture;
uniform vec3 u_diffuse;
uniform vec3 u_ambient;
uniform vec3 u_specular;
uniform vec3 u_emission;
uniform float u_shininess;
uniform float u_alpha;
uniform bool u_flat;
uniform float nightVisibility;
uniform float u_itineraryAtmoStrength;

varying vec2 routeTexCoord;
varying vec4 routeColour;
varying vec3 routeEyeNormal;
varying vec3 routeEyeTangent;
varying vec3 routeEyePosition;
varying vec3 routeEyeLight;

void main()
{
    vec4 base = texture2D(u_diffTexture, routeTexCoord) * routeColour;
    vec3 n = normalize(routeEyeNormal);
    vec3 view = normalize(-routeEyePosition);
    if (dot(n, view) < 0.0) n = -n;  // the face turned to the camera
    vec3 t = routeEyeTangent - n * dot(routeEyeTangent, n);
    t = length(t) > 1e-6 ? normalize(t) : vec3(1.0, 0.0, 0.0);
    vec3 b = cross(n, t);
    vec3 bump = texture2D(u_normTexture, routeTexCoord).xyz * 2.0 - 1.0;
    n = normalize(t * bump.x + b * bump.y + n * max(bump.z, 0.0));
    vec3 l = normalize(routeEyeLight);
    float facing = dot(n, l);
    if (u_flat) facing = abs(facing);
    facing = max(facing, 0.0);
    vec3 lit = max(u_ambient + u_diffuse * facing, vec3(0.35 * clamp(nightVisibility, 0.0, 1.0)));
    float shine = facing > 0.0 ? pow(max(dot(reflect(-l, n), view), 0.0), max(u_shininess, 1.0)) : 0.0;
    vec3 specular = u_specular * texture2D(u_specTexture, routeTexCoord).r * shine;
    vec3 colour = base.rgb * lit + specular + u_emission;
#ifdef ATMO
    colour = atmoApply(colour, u_itineraryAtmoStrength);
#endif
    gl_FragColor = vec4(colour, base.a * u_alpha);
}
