// Shader texts of the moon and the stars, and the sky model's fixed values.
#include "sky/ephemeris/sky_parts.h"

#include <cmath>

namespace osgEphemeris {

// The moon: the vertex is scaled by moonScale; the light comes from light
// source 0, carried back into the moon's own axes; the fragment is lit by
// L . n over the normal map's component sum.
const char* const moonVertexShaderSource =
    "attribute vec3 Tangent; uniform vec3 light; uniform float moonScale; varying vec2 uv; "
    "varying vec3 lightVec; varying vec3 halfVec; varying vec3 eyeVec; "
    "void main() { vec4 p = vec4(gl_Vertex.xyz * moonScale, 1.0); gl_ClipVertex = gl_ModelViewMatrix * p; "
    "gl_Position = gl_ModelViewProjectionMatrix * p; gl_FrontColor = vec4(1.0); uv = gl_MultiTexCoord0.xy; "
    "vec3 l = normalize((gl_ModelViewMatrixInverse * gl_LightSource[0].position).xyz); "
    "vec3 n = normalize(gl_Normal); vec3 t = normalize(Tangent); vec3 b = normalize(cross(n, t)); "
    "lightVec = vec3(dot(l, t), dot(l, b), dot(l, n)); }";

const char* const moonFragmentShaderSource =
    "uniform sampler2D baseMap; uniform sampler2D normalMap; varying vec2 uv; varying vec3 lightVec; "
    "const float diffuseCoeff = 2.5; "
    "void main() { vec3 normal = normalize(2.0 * (texture2D(normalMap, uv).rgb - 0.5)); "
    "float l = lightVec.z; float diffuse = max(dot(vec3(l, l, l), normal), 0.0) * diffuseCoeff; "
    "gl_FragColor = vec4(diffuse * texture2D(baseMap, uv).rgb, 1.0); }";

const char* const starVertexShaderSource =
    "uniform float starAlpha; uniform float pointSize; varying vec4 starColor; "
    "void main() { starColor = gl_Color - 0.85 + starAlpha; gl_PointSize = pointSize; "
    "gl_ClipVertex = gl_ModelViewMatrix * gl_Vertex; gl_Position = ftransform(); }";

const char* const starFragmentShaderSource = "varying vec4 starColor; void main() { gl_FragColor = starColor; }";

const double starFieldRadius = 384403000.0 * 1.1;
const char* const ephemerisSharedMemoryPath = "/tmp/EphemerisData.shm";

// ---- Sun disc ------------------------------------------------------------------------------
namespace {

// Alpha at distances from the disc's centre, in texels: opaque to 43, clear from 63.
struct AlphaKnot { double distance; double alpha; };
const AlphaKnot kSunDiscProfile[] = {{43, 255}, {45, 229}, {48, 137}, {52, 65}, {56, 23}, {60, 5}, {63, 0}};

}  // namespace

uint8_t sunDiscAlpha(double r) {
    const int n = int(sizeof kSunDiscProfile / sizeof kSunDiscProfile[0]);
    if (r <= kSunDiscProfile[0].distance) return 255;
    for (int i = 1; i < n; ++i) {
        const AlphaKnot &a = kSunDiscProfile[i - 1], &b = kSunDiscProfile[i];
        if (r <= b.distance) return uint8_t(a.alpha + (b.alpha - a.alpha) * (r - a.distance) / (b.distance - a.distance) + 0.5);
    }
    return 0;
}

const uint8_t* sunDiscImage() {
    static const struct Disc {
        uint8_t pixels[kSunDiscSize * kSunDiscSize * 4];
        Disc() {
            for (int y = 0; y < kSunDiscSize; ++y)
                for (int x = 0; x < kSunDiscSize; ++x) {
                    const double dx = x + 0.5 - kSunDiscSize / 2.0, dy = y + 0.5 - kSunDiscSize / 2.0;
                    uint8_t a = sunDiscAlpha(std::sqrt(dx * dx + dy * dy));
                    uint8_t* p = pixels + (y * kSunDiscSize + x) * 4;
                    const uint8_t c = a > 0 ? 255 : 0;  // white wherever it shows, black where clear
                    p[0] = p[1] = p[2] = c, p[3] = a;
                }
        }
    } disc;
    return disc.pixels;
}

}  // namespace osgEphemeris
