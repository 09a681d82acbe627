// The atmosphere's shader texts. The head, model and scattering texts are
// shared: the sky program, the terrain's shader functions (inside a
// "#version 330 compatibility" composition), the route shaders ("#version
// 130") and the object shaders (no version line) prepend them, so they carry
// no version line and use only what GLSL 1.10, 1.30 and 3.30 core share
// (texture lookups go through one macro per dimension).
#include "sky/atmosphere/atmosphere_shaders.h"

namespace KST {

// Holds the GLSL texts of the precomputed atmosphere and joins them into programs. The order of
// the texts matters: the head supplies camera, sun, tone mapping and height, the model text adds
// the tables with their coordinate maps, and the scattering text builds radiances from both. The
// terrain's vertex and fragment texts and the sky pass call into those functions.
// skyPassProgramSource concatenates the shared texts with the sky pass, and buildShaderTexts turns
// one source into a text per stage. Camera positions are metres from the centre of the model's
// sphere, once the caller has added its origin.
const char* const atmosphereHeadSource = R"GLSL(
#define SUN_INTENSITY 100.0
#define PLANET_RADIUS 6378137.0
uniform vec3 worldCameraPos;
uniform vec3 worldSunDir;
uniform float hdrExposure;
vec3 getWorldCameraPos() { return worldCameraPos; }
vec3 getWorldSunDir() { return worldSunDir; }
float getHdrExposure() { return hdrExposure; }
// Tone mapping of a radiance: gamma below 1.413 after exposure, saturating above; the branches meet there.
float hdrChannel(float c) { return c < 1.413 ? pow(c * 0.38317, 1.0 / 2.2) : 1.0 - exp(-c); }
vec3 hdr(vec3 L) {
    L = L * hdrExposure;
    return vec3(hdrChannel(L.r), hdrChannel(L.g), hdrChannel(L.b));
}
// Height above the WGS84 ellipsoid of an Earth-centred position (Bowring's
// closed form for the latitude). The height is p cos(lat) + z sin(lat) - a^2/N,
// which holds at every latitude: p / cos(lat) - N divides by nought at the
// poles, where it gave the vertices on the pole heights thousands of
// kilometres off and the ground around them a dark disc of wrong haze.
float getHeightFromXYZ(vec3 position) {
    const float a = 6378137.0;
    const float b = 6356752.3142;
    const float e2 = 0.00669438;
    float ep2 = (a * a - b * b) / (b * b);
    float p = sqrt(position.x * position.x + position.y * position.y);
    float theta = atan(position.z * a, p * b);
    float st = sin(theta);
    float ct = cos(theta);
    float latitude = atan(position.z + ep2 * b * st * st * st, p - e2 * a * ct * ct * ct);
    float sl = sin(latitude);
    float N = a / sqrt(1.0 - e2 * sl * sl);
    return p * cos(latitude) + position.z * sl - a * a / N;
}
)GLSL";

// SCALE turns the lengths into metres, so the Rg, Rt and RL uniforms must be metres too, and the
// table sizes must match the loaded textures: the inscatter one is 32 x 8 = 256 texels along s.
// texture4D blends two view-sun slices: nu = 0.5 gives 0.75 x 7 = 5.25, slice 5 at weight 0.75 and
// slice 6 at 0.25. Rays that meet the ground use the lower half of the mu axis, the others the
// upper; the halves begin at the centres of texels 63 and 64, so filtering does not mix across the
// horizon. The inverse maps read fragCoord, which main must set first.
const char* const atmosphereModelSource = R"GLSL(
#define OPTIMIZE
#define ATMO_FULL
#define HORIZON_HACK
#define TRANSMITTANCE_NON_LINEAR
#define INSCATTER_NON_LINEAR
#if __VERSION__ >= 130
#define atmoTexture2D texture
#define atmoTexture3D texture
#else
#define atmoTexture2D texture2D
#define atmoTexture3D texture3D
#endif
const float SCALE = 1000.0;
uniform float Rg;
uniform float Rt;
uniform float RL;
const float AVERAGE_GROUND_REFLECTANCE = 0.1;
const float HR = 8.0 * SCALE;
const vec3 betaR = vec3(5.8e-3, 1.35e-2, 3.31e-2) / SCALE;
const float HM = 1.2 * SCALE;
const vec3 betaMSca = vec3(4e-3) / SCALE;
const vec3 betaMEx = betaMSca / 0.9;
const float mieG = 0.8;
const float M_PI = 3.141592657;
const int TRANSMITTANCE_INTEGRAL_SAMPLES = 500;
const int INSCATTER_INTEGRAL_SAMPLES = 50;
const int IRRADIANCE_INTEGRAL_SAMPLES = 32;
const int INSCATTER_SPHERICAL_INTEGRAL_SAMPLES = 16;
const int TRANSMITTANCE_W = 256;
const int TRANSMITTANCE_H = 64;
const int SKY_W = 64;
const int SKY_H = 16;
const int RES_R = 32;
const int RES_MU = 128;
const int RES_MU_S = 32;
const int RES_NU = 8;
uniform sampler2D transmittanceSampler;
uniform sampler2D skyIrradianceSampler;
uniform sampler3D inscatterSampler;
vec4 fragCoord;

vec2 getTransmittanceUV(float r, float mu) {
#ifdef TRANSMITTANCE_NON_LINEAR
    float uR = sqrt(max((r - Rg) / (Rt - Rg), 0.0));
    float uMu = atan((mu + 0.15) / (1.0 + 0.15) * tan(1.5)) / 1.5;
#else
    float uR = (r - Rg) / (Rt - Rg);
    float uMu = (mu + 0.15) / (1.0 + 0.15);
#endif
    return vec2(uMu, uR);
}
void getTransmittanceRMu(out float r, out float muS) {
    r = fragCoord.y / float(TRANSMITTANCE_H);
    muS = fragCoord.x / float(TRANSMITTANCE_W);
#ifdef TRANSMITTANCE_NON_LINEAR
    r = Rg + (r * r) * (Rt - Rg);
    muS = -0.15 + tan(1.5 * muS) / tan(1.5) * (1.0 + 0.15);
#else
    r = Rg + r * (Rt - Rg);
    muS = -0.15 + muS * (1.0 + 0.15);
#endif
}
vec2 getIrradianceUV(float r, float muS) {
    return vec2((muS + 0.2) / (1.0 + 0.2), (r - Rg) / (Rt - Rg));
}
void getIrradianceRMuS(out float r, out float muS) {
    r = Rg + (fragCoord.y - 0.5) / (float(SKY_H) - 1.0) * (Rt - Rg);
    muS = -0.2 + (fragCoord.x - 0.5) / (float(SKY_W) - 1.0) * (1.0 + 0.2);
}
// The four-dimensional inscatter table folded into 3D: view-sun slices of sun-zenith texels along s.
vec4 texture4D(sampler3D table, float r, float mu, float muS, float nu) {
    float H = sqrt(Rt * Rt - Rg * Rg);
    float rho = sqrt(max(r * r - Rg * Rg, 0.0));
#ifdef INSCATTER_NON_LINEAR
    float rmu = r * mu;
    float delta = rmu * rmu - r * r + Rg * Rg;
    vec4 cst = rmu < 0.0 && delta > 0.0 ? vec4(1.0, 0.0, 0.0, 0.5 - 0.5 / float(RES_MU))
                                        : vec4(-1.0, H * H, H, 0.5 + 0.5 / float(RES_MU));
    float uR = 0.5 / float(RES_R) + rho / H * (1.0 - 1.0 / float(RES_R));
    float uMu = cst.w + (rmu * cst.x + sqrt(max(delta + cst.y, 0.0))) / max(rho + cst.z, 1e-3)
                          * (0.5 - 1.0 / float(RES_MU));
    float uMuS = 0.5 / float(RES_MU_S)
        + (atan(max(muS, -0.1975) * tan(1.26 * 1.1)) / 1.1 + 0.74) * 0.5 * (1.0 - 1.0 / float(RES_MU_S));
#else
    float uR = 0.5 / float(RES_R) + rho / H * (1.0 - 1.0 / float(RES_R));
    float uMu = 0.5 / float(RES_MU) + (mu + 1.0) / 2.0 * (1.0 - 1.0 / float(RES_MU));
    float uMuS = 0.5 / float(RES_MU_S) + max(muS + 0.2, 0.0) / 1.2 * (1.0 - 1.0 / float(RES_MU_S));
#endif
    float lerp = (nu + 1.0) / 2.0 * (float(RES_NU) - 1.0);
    float uNu = floor(lerp);
    lerp = lerp - uNu;
    return atmoTexture3D(table, vec3((uNu + uMuS) / float(RES_NU), uMu, uR)) * (1.0 - lerp)
         + atmoTexture3D(table, vec3((uNu + uMuS + 1.0) / float(RES_NU), uMu, uR)) * lerp;
}
// The inverse of texture4D at fragCoord for one radius layer (dhdH as the precomputation sets it).
void getMuMuSNu(float r, vec4 dhdH, out float mu, out float muS, out float nu) {
    float x = fragCoord.x - 0.5;
    float y = fragCoord.y - 0.5;
#ifdef INSCATTER_NON_LINEAR
    if (y < float(RES_MU) / 2.0) {
        float d = 1.0 - y / (float(RES_MU) / 2.0 - 1.0);
        d = min(max(dhdH.z, d * dhdH.w), dhdH.w * 0.999);
        mu = (Rg * Rg - r * r - d * d) / (2.0 * r * d);
        mu = min(mu, -sqrt(1.0 - (Rg / r) * (Rg / r)) - 0.001);
    } else {
        float d = (y - float(RES_MU) / 2.0) / (float(RES_MU) / 2.0 - 1.0);
        d = min(max(dhdH.x, d * dhdH.y), dhdH.y * 0.999);
        mu = (Rt * Rt - r * r - d * d) / (2.0 * r * d);
    }
    muS = mod(x, float(RES_MU_S)) / (float(RES_MU_S) - 1.0);
    muS = tan((2.0 * muS - 1.0 + 0.26) * 1.1) / tan(1.26 * 1.1);
    nu = -1.0 + floor(x / float(RES_MU_S)) / (float(RES_NU) - 1.0) * 2.0;
#else
    mu = -1.0 + 2.0 * y / (float(RES_MU) - 1.0);
    muS = mod(x, float(RES_MU_S)) / (float(RES_MU_S) - 1.0);
    muS = -0.2 + muS * 1.2;
    nu = -1.0 + floor(x / float(RES_MU_S)) / (float(RES_NU) - 1.0) * 2.0;
#endif
}
// Distance to the nearest intersection with the ground or the RL sphere.
float limit(float r, float mu) {
    float dout = -r * mu + sqrt(max(r * r * (mu * mu - 1.0) + RL * RL, 0.0));
    float delta2 = r * r * (mu * mu - 1.0) + Rg * Rg;
    if (delta2 >= 0.0) {
        float din = -r * mu - sqrt(delta2);
        if (din >= 0.0) dout = min(dout, din);
    }
    return dout;
}
// Optical depth of a ray of length d by the analytic approximation (ground ignored).
float opticalDepth(float H, float r, float mu, float d) {
    float a = sqrt((0.5 / H) * r);
    vec2 a01 = a * vec2(mu, mu + d / r);
    vec2 a01s = sign(a01);
    vec2 a01sq = a01 * a01;
    float x = a01s.y > a01s.x ? exp(a01sq.x) : 0.0;
    vec2 y = a01s / (2.3193 * abs(a01) + sqrt(1.52 * a01sq + 4.0)) * vec2(1.0, exp(-d / H * (d / (2.0 * r) + mu)));
    return sqrt((6.2831 * H) * r) * exp((Rg - r) / H) * (x + dot(y, vec2(1.0, -1.0)));
}
vec3 transmittance(float r, float mu) {
    return atmoTexture2D(transmittanceSampler, getTransmittanceUV(r, mu)).rgb;
}
vec3 analyticTransmittance(float r, float mu, float d) {
    return exp(-betaR * opticalDepth(HR, r, mu, d) - betaMEx * opticalDepth(HM, r, mu, d));
}
// The sun's transmittance, 0 below the horizon.
vec3 transmittanceWithShadow(float r, float mu) {
    return mu < -sqrt(1.0 - (Rg / r) * (Rg / r)) ? vec3(0.0) : transmittance(r, mu);
}
// Transmittance between the point at r (view cosine mu) and the point at r1
// (cosine mu1) on the same ray: upwards the ratio of the two ends'
// transmittances to the top, downwards the same seen from the far end. The
// ends and signs are chosen first, so the table is read twice whichever way
// the ray runs (a software rasterizer runs both sides of a branch its pixels
// disagree on).
vec3 transmittanceBetween(float r, float mu, float r1, float mu1) {
    bool up = mu > 0.0;
    return min(transmittance(up ? r : r1, up ? mu : -mu1) / transmittance(up ? r1 : r, up ? mu1 : -mu), 1.0);
}
// Transmittance between the point at r (view cosine mu, direction v) and the point x0.
vec3 transmittance(float r, float mu, vec3 v, vec3 x0) {
    float r1 = length(x0);
    return transmittanceBetween(r, mu, r1, dot(x0, v) / r1);
}
)GLSL";

const char* const atmosphereScatteringSource = R"GLSL(
// Transmittance over the distance d along (r, mu).
vec3 transmittance(float r, float mu, float d) {
    float r1 = sqrt(r * r + d * d + 2.0 * r * mu * d);
    return transmittanceBetween(r, mu, r1, (r * mu + d) / r1);
}
vec3 irradiance(sampler2D table, float r, float muS) {
    return atmoTexture2D(table, getIrradianceUV(r, muS)).rgb;
}
float phaseFunctionR(float mu) { return (3.0 / (16.0 * M_PI)) * (1.0 + mu * mu); }
float phaseFunctionM(float mu) {
    return 1.5 * 1.0 / (4.0 * M_PI) * (1.0 - mieG * mieG) * pow(1.0 + (mieG * mieG) - 2.0 * mieG * mu, -3.0 / 2.0)
         * (1.0 + mu * mu) / (2.0 + mieG * mieG);
}
// The Mie colour from the red Mie value kept in alpha.
vec3 getMie(vec4 rayMie) {
    return rayMie.rgb * rayMie.w / max(rayMie.r, 1e-4) * (betaR.r / betaR);
}
#ifdef OPTIMIZE
#define SQRT(x, y) sqrt(x)
#else
#define SQRT(x, y) sqrt(max(x, y))
#endif
vec3 sunRadiance(float r, float muS) { return transmittanceWithShadow(r, muS) * SUN_INTENSITY; }
vec3 skyIrradiance(float r, float muS) { return irradiance(skyIrradianceSampler, r, muS) * SUN_INTENSITY; }
// Light of the sky along a view ray; extinction is the transmittance to the top (1 when the ray misses).
vec3 skyRadiance(vec3 camera, vec3 viewdir, vec3 sundir, out vec3 extinction, float shaftWidth) {
    extinction = vec3(1.0);
    camera += viewdir * max(shaftWidth, 0.0);
    float r = length(camera);
    float rMu = dot(camera, viewdir);
    float mu = rMu / r;
    float r0 = r;
    float mu0 = mu;
    float delta2 = rMu * rMu - r * r + Rt * Rt;
    if (r > Rt && (delta2 < 0.0 || rMu > 0.0)) return vec3(0.0);
    float din = max(-rMu - SQRT(max(delta2, 0.0), 1e30), 0.0);
    if (din > 0.0) {
        camera += din * viewdir;
        rMu += din;
        mu = rMu / Rt;
        r = Rt;
    }
    float nu = dot(viewdir, sundir);
    float muS = dot(camera, sundir) / r;
    vec4 inScatter = texture4D(inscatterSampler, r, rMu / r, muS, nu);
    if (shaftWidth > 0.0) {
        if (mu > 0.0) inScatter *= min(transmittance(r0, mu0) / transmittance(r, mu), 1.0).rgbr;
        else inScatter *= min(transmittance(r, -mu) / transmittance(r0, -mu0), 1.0).rgbr;
    }
    extinction = transmittance(r, mu);
    vec3 inScatterM = getMie(inScatter);
    return (inScatter.rgb * phaseFunctionR(nu) + inScatterM * phaseFunctionM(nu)) * SUN_INTENSITY;
}
// Aerial perspective: the light scattered into the ray between the camera and a point, and its extinction.
vec3 inScattering(vec3 camera, vec3 point, vec3 sundir, out vec3 extinction, float shaftWidth) {
    vec3 result = vec3(0.0);
    extinction = vec3(1.0);
    if (length(camera) < 0.9 * Rg) {
        camera.z += Rg;
        point.z += Rg;
    }
    vec3 viewdir = point - camera;
    float d = length(viewdir);
    if (d <= 0.0) return result;
    viewdir = viewdir / d;
    float r = length(camera);
    float rMu = dot(camera, viewdir);
    float mu = rMu / r;
    point -= viewdir * clamp(shaftWidth, 0.0, d);
    float deltaSq = SQRT(max(rMu * rMu - r * r + Rt * Rt, 0.0), 0.000001);
    float din = max(-rMu - deltaSq, 0.0);
    if (din > 0.0 && din < d) {
        camera += din * viewdir;
        rMu += din;
        mu = rMu / Rt;
        r = Rt;
        d -= din;
    }
    if (r > Rt) return result;
    float nu = dot(viewdir, sundir);
    float muS = dot(camera, sundir) / r;
    if (r < Rg + 600.0) {
        // Near the ground the table's precision runs out: lift the ray a little.
        float f = (Rg + 600.0) / r;
        r = r * f;
        rMu = rMu * f;
        point = point * f;
    }
    float r1 = length(point);
    float rMu1 = dot(point, viewdir);
    float mu1 = rMu1 / r1;
    float muS1 = dot(point, sundir) / r1;
#ifdef ATMO_FULL
    extinction = transmittanceBetween(r, mu, r1, mu1);
#else
    extinction = analyticTransmittance(r, mu, d);
#endif
    // The light scattered in between the two ends: the table's value at the
    // camera less the point's, seen through the air between them.
#ifdef HORIZON_HACK
    // Within EPS of the horizon's cosine the table is too coarse: the value
    // there is interpolated between the rays EPS below and EPS above it. The
    // ray below (or, away from the horizon, the ray itself) is always read;
    // the one above only in the band. A software rasterizer runs both sides
    // of a branch whatever its pixels say, so the common read stays outside,
    // and a draw none of whose rays comes into the band is made with
    // KST_NO_HORIZON_BAND (see horizon_band.h), which leaves out the read
    // above and nothing else: the rest keeps its form, so that the compiler
    // makes the same arithmetic of it and the pixels stay the same to the bit.
    const float EPS = 0.004;
    float lim = -sqrt(1.0 - (Rg / r) * (Rg / r));
    bool band = abs(mu - lim) < EPS;
    float a = ((mu - lim) + EPS) / (2.0 * EPS);
    if (band) {
        mu = lim - EPS;
        r1 = sqrt(r * r + d * d + 2.0 * r * d * mu);
        mu1 = (r * mu + d) / r1;
    }
#endif
    vec4 inScatter = max(texture4D(inscatterSampler, r, mu, muS, nu)
                         - texture4D(inscatterSampler, r1, mu1, muS1, nu) * extinction.rgbr, 0.0);
#if defined(HORIZON_HACK) && !defined(KST_NO_HORIZON_BAND)
    if (band) {
        mu = lim + EPS;
        r1 = sqrt(r * r + d * d + 2.0 * r * d * mu);
        mu1 = (r * mu + d) / r1;
        vec4 inScatterB = max(texture4D(inscatterSampler, r, mu, muS, nu)
                              - texture4D(inscatterSampler, r1, mu1, muS1, nu) * extinction.rgbr, 0.0);
        inScatter = mix(inScatter, inScatterB, a);
    }
#endif
    // The Mie part is unreliable with the sun below the horizon.
    inScatter.w *= smoothstep(0.00, 0.02, muS);
    vec3 inScatterM = getMie(inScatter);
    result = inScatter.rgb * phaseFunctionR(nu) + inScatterM * phaseFunctionM(nu);
    return result * SUN_INTENSITY;
}
// Radius of the ground in the model's sphere: the terrain's "origin" moves
// the camera so that the ground below it lies there.
const float ATMO_GROUND_RADIUS = 6370000.0;
// The aerial perspective of the terrain's ground at a point, from its world
// position and its height above the ellipsoid, for the camera in the model's
// sphere. The point goes onto the model's sphere by that height: moved with
// the camera's offset alone, a ground point far from the camera (the high
// latitudes, where the ellipsoid lies 21 km inside the equator's radius)
// would fall below the sphere's ground, where the tables hold nothing.
// Without lighting the haze is that of a sun straight above the point.
vec3 groundInScattering(vec3 camera, vec3 worldPos, float height, bool lit, out vec3 extinction) {
    vec3 point = normalize(worldPos) * (ATMO_GROUND_RADIUS + height);
    vec3 sun = lit ? getWorldSunDir() : normalize(point);
    return inScattering(camera, point, sun, extinction, 0.0);
}
)GLSL";

// The vertex must arrive in view space with w = 1, and cameraToWorld must lead to Earth-centred
// metres with z along the polar axis, because getHeightFromXYZ measures against the ellipsoid. At
// a pole p is 0 and the sine of the latitude 1, so a²/N comes to the polar radius and a point at z
// = 6357752 gets a height of about 1000 m. OpenSceneGraph passes a state set's defines only to
// shaders that list them in import_defines. Both stages must see the same
// KST_GROUND_HAZE_AT_VERTICES, since the fragment text reads the two haze outputs that exist here
// only under it.
const char* const atmosphereVertexSource = R"GLSL(
#pragma import_defines(KST_NO_HORIZON_BAND, KST_GROUND_HAZE_AT_VERTICES)
uniform mat4 cameraToWorld;
#if __VERSION__ >= 130
out vec3 atmoGroundWorldPos;
out float atmoGroundHeight;
#else
varying vec3 atmoGroundWorldPos;
varying float atmoGroundHeight;
#endif
#ifdef KST_GROUND_HAZE_AT_VERTICES
uniform bool lighting;
uniform vec3 origin;
out vec3 atmoGroundInScatter;
out vec3 atmoGroundExtinction;
#endif
// Terrain vertex in view space: its world position and its height above the
// ellipsoid for the ground's aerial perspective. The height is taken at the
// vertex, which lies on the ground: a point between vertices lies on the
// triangle's chord, up to hundreds of metres below the ground, and its own
// height would draw the mesh into the haze. A tile drawn with
// KST_GROUND_HAZE_AT_VERTICES works its haze out here, once per vertex, and
// its pixels mix in what lies between (see kGroundHazeAtVerticesDefine).
void skyShaderVertex(inout vec4 vertex) {
    atmoGroundWorldPos = (cameraToWorld * vertex).xyz;
    atmoGroundHeight = getHeightFromXYZ(atmoGroundWorldPos);
#ifdef KST_GROUND_HAZE_AT_VERTICES
    atmoGroundInScatter = groundInScattering(getWorldCameraPos() + origin, atmoGroundWorldPos, atmoGroundHeight,
                                             lighting, atmoGroundExtinction);
#endif
}
)GLSL";

// Raising to 2.2 brings the colour to linear light and 1 / 2.2 takes the sum back. The max with 0
// is needed because pow is undefined for a negative base. On a black ground an inscattered
// radiance of 10 becomes 10 x pi / 100 = 0.314, which shows as about 0.59. The strength then mixes
// the original and hazed colours as displayed, not in linear light: at 0.5 that black ground shows
// about 0.295, and values above 1 count as 1. Alpha is left as it came. Both uniforms of the
// per-pixel path are declared only where the vertex stage has not done the work.
const char* const atmosphereFragmentSource = R"GLSL(
#pragma import_defines(KST_NO_HORIZON_BAND, KST_GROUND_HAZE_AT_VERTICES)
uniform float u_groundAtmoStrength;
#if __VERSION__ >= 130
in vec3 atmoGroundWorldPos;
in float atmoGroundHeight;
#else
varying vec3 atmoGroundWorldPos;
varying float atmoGroundHeight;
#endif
#ifdef KST_GROUND_HAZE_AT_VERTICES
in vec3 atmoGroundInScatter;
in vec3 atmoGroundExtinction;
#else
uniform bool lighting;
uniform vec3 origin;
#endif
// The ground seen through the air: attenuated and hazed by the light
// scattered on the way, worked out at the pixel's point (the vertices'
// positions and heights, interpolated) or taken between its vertices' own.
// The colour is mixed in linear light: the base map's colour is the ground as
// it looks in full daylight, a radiance in units of a white ground under the
// overhead sun (SUN_INTENSITY / pi), the unit the scattered light is put into.
// Without haze (the strength 0) nothing is worked out.
void skyShaderFragment(inout vec4 color) {
    if (u_groundAtmoStrength <= 0.0) return;
#ifdef KST_GROUND_HAZE_AT_VERTICES
    vec3 extinction = atmoGroundExtinction;
    vec3 inscatter = atmoGroundInScatter;
#else
    vec3 extinction;
    vec3 inscatter = groundInScattering(getWorldCameraPos() + origin, atmoGroundWorldPos, atmoGroundHeight, lighting,
                                        extinction);
#endif
    vec3 ground = pow(max(color.rgb, vec3(0.0)), vec3(2.2));
    vec3 hazed = pow(ground * extinction + inscatter * (M_PI / SUN_INTENSITY), vec3(1.0 / 2.2));
    color.rgb = mix(color.rgb, hazed, clamp(u_groundAtmoStrength, 0.0, 1.0));
}
)GLSL";

// Direction is transformed with w = 0, so the camera's position does not enter it; it varies
// linearly over the screen and is normalised per pixel. The ocean's samples are averaged here, and
// the max with 1 keeps a count of 0 from dividing by zero. Mixing towards normalize(colour) by its
// length equals ocean x (1 - alpha) + colour: (0.3, 0.4, 0) has alpha 0.5 and is added to half the
// ocean. A nearly black sky skips this, since a zero vector has no direction. For hdr, an exposed
// value of 1.413 gives about 0.757 from either branch.
const char* const skyPassSource = R"GLSL(
uniform mat4 cameraToWorld;
uniform mat4 screenToCamera;
vec3 getWorldCameraPos();
vec3 getWorldSunDir();
vec3 hdr(vec3 L);
#ifdef _VERTEX_
out vec3 dir;
out vec3 relativeDir;
// Triangles over the screen on the far plane, their corners given in
// normalized device coordinates (the vertex position).
layout(location = 0) in vec4 skyCorner;
void main() {
    vec2 vertex = skyCorner.xy;
    gl_Position = vec4(vertex, 1.0, 1.0);
    dir = (cameraToWorld * vec4((screenToCamera * vec4(vertex, 1.0, 1.0)).xyz, 0.0)).xyz;
    vec3 sun = getWorldSunDir();
    float theta = acos(clamp(sun.z, -1.0, 1.0));
    float phi = atan(sun.y, sun.x);
    mat3 rz = mat3(cos(phi), -sin(phi), 0.0, sin(phi), cos(phi), 0.0, 0.0, 0.0, 1.0);
    mat3 ry = mat3(cos(theta), 0.0, sin(theta), 0.0, 1.0, 0.0, -sin(theta), 0.0, cos(theta));
    relativeDir = ry * (rz * dir);
}
#endif
#ifdef _FRAGMENT_
#ifndef SKY_WITHOUT_GLARE
uniform sampler2D glareSampler;
#endif
uniform sampler2DMS oceanSampler;
uniform int oceanSampleCount;
uniform vec3 origin;
in vec3 dir;
in vec3 relativeDir;
out vec4 skyColor;
void main() {
    fragCoord = gl_FragCoord;
    vec3 d = normalize(dir);
#ifdef SKY_WITHOUT_GLARE
    const vec3 sunColor = vec3(0.0);
#else
    vec3 rd = normalize(relativeDir);
    vec3 sunColor = rd.z > 0.0 ? texture(glareSampler, vec2(0.5) + rd.xy * 4.0).rgb : vec3(0.0);
    sunColor = pow(sunColor, vec3(2.2)) * SUN_INTENSITY;
#endif
    vec3 extinction;
    vec3 inscatter = skyRadiance(getWorldCameraPos() + origin, d, getWorldSunDir(), extinction, 0.0);
    vec4 ocean = vec4(0.0);
    ivec2 texel = min(ivec2(gl_FragCoord.xy), textureSize(oceanSampler) - 1);
    for (int i = 0; i < oceanSampleCount; ++i) ocean += texelFetch(oceanSampler, texel, i);
    ocean /= float(max(oceanSampleCount, 1));
    vec3 colour = hdr(sunColor * extinction + inscatter);
    float alpha = length(colour);
    skyColor = alpha > 1e-6 ? vec4(mix(ocean.rgb, normalize(colour), alpha), alpha) : vec4(ocean.rgb, 0.0);
}
#endif
)GLSL";

// Nothing gives the pass a glare image (its unit holds a black one, the
// sun's disc is a node of its own): the program is made without its read,
// whose texture lookup and powers cost about a fifth of the pass, and its
// sun term is the zero the black image gave.
std::string skyPassProgramSource() {
    // Each text uses names declared by those before it, so the order is fixed: the scattering
    // functions need the model's tables and the head's SUN_INTENSITY, and the sky pass needs
    // fragCoord and skyRadiance. The define has to stand before skyPassSource, whose #ifndef tests
    // it. Wrapping the first operand in std::string makes the rest string concatenation, as two
    // plain character pointers cannot be added. The result has no #version and no stage define;
    // buildShaderTexts can supply both, and the pass needs GLSL 3.30 for its vertex input's layout
    // location.
    return std::string(atmosphereHeadSource) + atmosphereModelSource + atmosphereScatteringSource +
           "#define SKY_WITHOUT_GLARE\n" + skyPassSource;
}

// Both stages receive the whole source, and only the define in front tells them apart, so
// stage-specific code must sit inside #ifdef _VERTEX_ or #ifdef _FRAGMENT_; a main outside both
// would be compiled into each. The prefix comes before the header. GLSL allows only comments and
// white space ahead of #version, so a prefix holding defines or code goes with noHeader, where it
// can carry the caller's own version line first. A prefix also needs to end with a newline, or the
// next directive would run on from its last line.
ShaderTexts buildShaderTexts(const std::string& source, bool noHeader, const std::string& prefix) {
    // Version 330 makes the shared texts take their newer branches: __VERSION__ >= 130 maps both
    // lookup macros to texture and picks in and out over varying. With noHeader the header is
    // empty, and unless the prefix names a version GLSL falls back to 1.10, where the same tests
    // choose texture2D, texture3D and varying.
    const std::string header = noHeader ? std::string() : std::string("#version 330\n// kst atmosphere\n");
    // The stage define follows the header because #version must come first, and precedes the
    // source because its #ifdef tests are resolved from top to bottom. With an empty prefix and
    // the header on, the vertex text starts with the version line, a comment line and #define
    // _VERTEX_, then the source. The vertex text is the first member of the result and the
    // fragment text the second.
    return {prefix + header + "#define _VERTEX_\n" + source, prefix + header + "#define _FRAGMENT_\n" + source};
}

}  // namespace KST
