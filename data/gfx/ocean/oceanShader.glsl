// Wave ocean on a screen grid: the grid's vertices are placed from their
// index, each screen point's view ray meets the sea sphere, the sea surface
// there is lifted by a sum of the wave table's sines, and the fragment mixes
// the sea colour with the sky's light reflected off it. Follows the
// atmosphere texts; the program header adds the _VERTEX_ or _FRAGMENT_ switch.
uniform mat4 cameraToWorld;
uniform mat4 screenToCamera;
uniform sampler1D wavesSampler;
uniform float nbWaves;
uniform float heightMax;
uniform float time;
uniform float radius;
uniform float heightOffset;
uniform vec3 seaColor;
uniform vec3 origin;

#ifdef _VERTEX_
out vec3 seaPoint;
out vec3 seaNormal;
void main() {
    int columns = 700 / 8 * 2 + 4;
    int row = gl_VertexID / columns;
    int i = gl_VertexID - row * columns;
    vec2 uv = vec2(float(i / 2) * 8.0 / 700.0, float(row + (i - (i / 2) * 2)) * 8.0 / 400.0);
    vec2 ndc = uv * 2.0 - 1.0;
    gl_Position = vec4(ndc, 0.0, 1.0);
    vec3 camera = getWorldCameraPos() + origin;
    vec3 dir = normalize((cameraToWorld * vec4((screenToCamera * vec4(ndc, 1.0, 1.0)).xyz, 0.0)).xyz);
    float b = dot(camera, dir);
    float c = dot(camera, camera) - radius * radius;
    float t = max(-b - sqrt(max(b * b - c, 0.0)), 0.0);
    vec3 p = camera + dir * t;
    vec3 up = normalize(p);
    vec3 east = normalize(cross(vec3(0.0, 0.0, 1.0), up) + vec3(1e-6, 0.0, 0.0));
    vec3 north = cross(up, east);
    vec2 flat2 = vec2(dot(p, east), dot(p, north));
    float h = heightOffset;
    vec2 slope = vec2(0.0);
    for (int w = 0; w < int(nbWaves); ++w) {
        vec4 wave = texelFetch(wavesSampler, w, 0);
        float k = 6.2831853 / max(wave.y, 1e-3);
        vec2 d = normalize(vec2(wave.z, wave.w) + vec2(1e-4));
        float phase = k * dot(d, flat2) - sqrt(9.81 * k) * time;
        h += wave.x * heightMax * sin(phase);
        slope += wave.x * heightMax * k * cos(phase) * d;
    }
    seaPoint = p + up * h;
    seaNormal = normalize(up - east * slope.x - north * slope.y);
}
#endif

#ifdef _FRAGMENT_
in vec3 seaPoint;
in vec3 seaNormal;
out vec4 oceanColor;
void main() {
    fragCoord = gl_FragCoord;
    vec3 camera = getWorldCameraPos() + origin;
    vec3 view = normalize(seaPoint - camera);
    vec3 sun = getWorldSunDir();
    vec3 reflected = reflect(view, seaNormal);
    vec3 skyExtinction;
    vec3 sky = skyRadiance(seaPoint, reflected, sun, skyExtinction, 0.0);
    float fresnel = 0.02 + 0.98 * pow(1.0 - max(dot(-view, seaNormal), 0.0), 5.0);
    vec3 sunLight = sunRadiance(length(seaPoint), dot(normalize(seaPoint), sun));
    vec3 colour = mix(seaColor * sunLight * max(dot(seaNormal, sun), 0.0) / 3.14159, sky, fresnel);
    vec3 extinction;
    vec3 haze = inScattering(camera, seaPoint, sun, extinction, 0.0);
    oceanColor = vec4(hdr(colour * extinction + haze), 1.0);
}
#endif
