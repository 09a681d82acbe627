// The water's light (the set-up puts "#define FLAT" in front for calm water,
// "#define WAVE_PATCHES n" for a view in which the patches after the first n
// are finer than every pixel: their slopes, faded out there, are not read,
// and "#define NO_MIRROR" for a frame whose reflection pass only cleared its
// target: nothing mirrored is read).
//
// Targets of the ocean camera, cleared to (1, 1, 1) where no water is drawn:
//   colour target 0 ("oceanTexture", unit 11 of the main camera, linear):
//     the water's colour as displayed, 0..1 after the same tone mapping as the
//     sky (x < 1.413 ? (0.38317 x)^(1 / 2.2) : 1 - exp(-x)), without the haze
//     between the camera and the water (the globe's atmosphere adds it);
//   colour target 1 ("oceanDispTexture", unit 12, nearest):
//     x 0 where water is drawn (1 elsewhere), y the water's window depth
//     (gl_FragCoord.z of the main camera's projection), z the waves' height
//     at that point above the undisturbed water (m).
//
// Light: the sun's glint over a distribution of slopes (the FFT slopes and,
// for the waves too fine to draw, the slope-variance table on unit 5), the
// sun and sky light of the precomputed atmosphere's tables (irradiance on
// unit 6, transmittance on unit 7, inscatter on unit 8), the mirrored map on
// unit 9 where it covers the water, and the light from inside the sea.
// "specularStrength" scales the glint, "waveHeight2" (percent) the slopes.
// The glint is tone-mapped apart from the water's own light and added as a
// bounded step towards white (GLINT_SHARE): the sea under it stays blue.
uniform sampler2D fftWavesSampler1;  // slopes of patches 1, 2
uniform sampler2D fftWavesSampler2;  // slopes of patches 3, 4
uniform sampler3D slopeVarianceSampler;
uniform sampler2D skyIrradianceSampler;
uniform sampler2D transmittanceSampler;
uniform sampler3D inscatterSampler;
uniform sampler2D reflectionSampler;
uniform vec3 oceanCameraPos;
uniform vec3 oceanSunDir;
uniform float radius;
uniform vec3 oceanPolarAxis;        // the water's ellipsoid, as in ocean_vs.glsl
uniform float oceanPolarStretch;
uniform vec2 gridSize;              // 8 / viewport size
uniform vec4 GRID_SIZES;
uniform float specularStrength;
uniform float waveHeight2;

varying vec2 oceanUv;
varying vec3 oceanP;
varying float waveLift;
varying float inlandSlack;

const float M_PI = 3.141592657;
const float Rg = 6360.0;             // km, as the tables were made
const float Rt = 6420.0;
const float RES_R = 32.0;
const float RES_MU = 128.0;
const float RES_MU_S = 32.0;
const float RES_NU = 8.0;
const float SUN_INTENSITY = 100.0;
const float N_SLOPE_VARIANCE = 10.0;
const float SLOPE_SCALE = 10.0;      // as the table was drawn
const vec3 SEA_COLOUR = vec3(10.0, 40.0, 120.0) / 255.0 * 0.1;
const float GLINT_SHARE = 0.45;      // the brightest glint's step towards white
#ifndef WAVE_PATCHES
#define WAVE_PATCHES 4
#endif

vec3 transmittance(float r, float mu)
{
    float ur = sqrt(max((r - Rg) / (Rt - Rg), 0.0));
    float umu = atan((mu + 0.15) / (1.0 + 0.15) * tan(1.5)) / 1.5;
    return texture2D(transmittanceSampler, vec2(umu, ur)).rgb;
}

vec3 irradiance(float r, float muS)
{
    return texture2D(skyIrradianceSampler, vec2((muS + 0.2) / 1.2, (r - Rg) / (Rt - Rg))).rgb;
}

// The folded four-dimensional inscatter table.
vec3 inscatter(float r, float mu, float muS, float nu)
{
    float H = sqrt(Rt * Rt - Rg * Rg);
    float rho = sqrt(max(r * r - Rg * Rg, 0.0));
    float rmu = r * mu;
    float delta = rmu * rmu - r * r + Rg * Rg;
    vec4 cst = rmu < 0.0 && delta > 0.0 ? vec4(1.0, 0.0, 0.0, 0.5 - 0.5 / RES_MU)
                                        : vec4(-1.0, H * H, H, 0.5 + 0.5 / RES_MU);
    float uR = 0.5 / RES_R + rho / H * (1.0 - 1.0 / RES_R);
    float ratio = rho + cst.z > 0.0 ? (rmu * cst.x + sqrt(max(delta + cst.y, 0.0))) / (rho + cst.z) : 0.0;
    float uMu = cst.w + ratio * (0.5 - 1.0 / RES_MU);
    float uMuS = 0.5 / RES_MU_S +
                 (atan(max(muS, -0.1975) * tan(1.26 * 1.1)) / 1.1 + 0.74) * 0.5 * (1.0 - 1.0 / RES_MU_S);
    float lerp = (nu + 1.0) / 2.0 * (RES_NU - 1.0);
    float uNu = floor(lerp);
    lerp = lerp - uNu;
    return texture3D(inscatterSampler, vec3((uNu + uMuS) / RES_NU, uMu, uR)).rgb * (1.0 - lerp) +
           texture3D(inscatterSampler, vec3((uNu + uMuS + 1.0) / RES_NU, uMu, uR)).rgb * lerp;
}

float phaseRayleigh(float nu) { return 3.0 / (16.0 * M_PI) * (1.0 + nu * nu); }

float hdr(float x) { return x < 1.413 ? pow(x * 0.38317, 1.0 / 2.2) : 1.0 - exp(-x); }

// Slope variances (x, y) of the waves finer than this pixel's footprint.
vec2 unresolvedSlopeVariance()
{
#ifdef FLAT
    vec3 coord = vec3(0.5, 0.5 * (N_SLOPE_VARIANCE - 1.0) + 0.5, 0.5) / N_SLOPE_VARIANCE;
#else
    float jxx = dFdx(oceanUv.x), jxy = dFdy(oceanUv.x), jyx = dFdx(oceanUv.y), jyy = dFdy(oceanUv.y);
    float A = jxx * jxx + jyx * jyx;
    float B = jxx * jxy + jyx * jyy;
    float C = jxy * jxy + jyy * jyy;
    float last = N_SLOPE_VARIANCE - 1.0;
    vec3 u = vec3(pow(A / SLOPE_SCALE, 0.25), 0.5 + 0.5 * B / sqrt(max(A * C, 1e-20)), pow(C / SLOPE_SCALE, 0.25));
    vec3 coord = (clamp(u, 0.0, 1.0) * last + 0.5) / N_SLOPE_VARIANCE;
#endif
    vec4 v = texture3D(slopeVarianceSampler, coord);
    return max(v.xz, 2e-5);
}

// The share of the sun's light a slope distribution sends towards the eye.
float sunGlint(vec3 L, vec3 V, vec3 N, vec3 Tx, vec3 Ty, vec2 sigmaSq)
{
    vec3 H = normalize(L + V);
    float zH = max(dot(H, N), 0.01);
    float zetaX = dot(H, Tx) / zH;
    float zetaY = dot(H, Ty) / zH;
    float p = exp(-0.5 * (zetaX * zetaX / sigmaSq.x + zetaY * zetaY / sigmaSq.y)) /
              (2.0 * M_PI * sqrt(sigmaSq.x * sigmaSq.y));
    float fresnel = 0.02 + 0.98 * pow(1.0 - max(dot(V, H), 0.0), 5.0);
    float zV = max(dot(V, N), 0.01);
    if (dot(L, N) <= 0.0) return 0.0;
    return fresnel * p / (4.0 * zV * zH * zH * zH * zH);
}

// The ellipsoid's normal at a point p from the globe's centre: p stretched
// twice along the polar axis (the gradient of its stretched length).
vec3 ellipsoidNormal(vec3 p)
{
    float s2 = oceanPolarStretch * oceanPolarStretch;
    return normalize(p + (s2 - 1.0) * dot(p, oceanPolarAxis) * oceanPolarAxis);
}

void main()
{
    // As deep inside land as a corner the vertex shader turns away: the
    // ground keeps its own colour there (see ocean_vs.glsl).
    if (inlandSlack > 0.0) discard;
    vec3 up = radius > 0.0 ? ellipsoidNormal(oceanP + vec3(0.0, 0.0, radius)) : vec3(0.0, 0.0, 1.0);
    vec3 V = normalize(vec3(0.0, 0.0, oceanCameraPos.z) - oceanP);

    float slopeScale = waveHeight2 / 100.0;
    vec2 slopes = vec2(0.0);
#if !defined(FLAT) && WAVE_PATCHES > 0
    // A patch whose texels are finer than the pixel fades out (its waves then
    // count only through the slope variance) instead of flickering.
    vec4 g = GRID_SIZES;
    float footprint = max(length(dFdx(oceanUv)), length(dFdy(oceanUv)));
    vec4 fade = clamp(1.5 - 0.5 * footprint * 256.0 / g, 0.0, 1.0);
    slopes += fade.x * texture2D(fftWavesSampler1, oceanUv / g.x).xy;
#if WAVE_PATCHES > 1
    slopes += fade.y * texture2D(fftWavesSampler1, oceanUv / g.y).zw;
#endif
#if WAVE_PATCHES > 2
    slopes += fade.z * texture2D(fftWavesSampler2, oceanUv / g.z).xy;
#endif
#if WAVE_PATCHES > 3
    slopes += fade.w * texture2D(fftWavesSampler2, oceanUv / g.w).zw;
#endif
    slopes *= slopeScale;
#endif
    vec3 Tx0 = normalize(vec3(1.0, 0.0, 0.0) - up * up.x);
    vec3 Ty0 = cross(up, Tx0);
    vec3 N = normalize(up - slopes.x * Tx0 - slopes.y * Ty0);
    if (dot(V, N) < 0.0) N = normalize(N - 2.0 * dot(V, N) * V);  // a slope facing away: seen edge-on
    vec3 Ty = normalize(cross(N, Tx0));
    vec3 Tx = cross(Ty, N);
    vec2 sigmaSq = unresolvedSlopeVariance() * max(slopeScale * slopeScale, 0.05);

    vec3 L = normalize(oceanSunDir);
    float r = Rg + 0.001;
    float muS = dot(up, L);
    vec3 sunLight = SUN_INTENSITY * transmittance(r, muS) * smoothstep(-0.02, 0.02, muS);
    vec3 skyLight = SUN_INTENSITY * irradiance(r, muS);

    vec3 R = reflect(-V, N);
    float fresnel = 0.02 + 0.98 * pow(1.0 - max(dot(V, N), 0.0), 5.0);
    float nu = dot(R, L);
    vec3 skyRadiance = SUN_INTENSITY * inscatter(r, max(dot(up, R), 0.0), muS, nu) * phaseRayleigh(nu);

    vec3 light = fresnel * skyRadiance + (1.0 - fresnel) * SEA_COLOUR * skyLight / M_PI;
    vec3 colour = vec3(hdr(light.r), hdr(light.g), hdr(light.b));
    // The sun's glint is a highlight on the water, not a hole to white: its
    // light brings the colour at most GLINT_SHARE of the way to white, in the
    // sunlight's tint, so that the sea keeps its colour under the glint.
    vec3 glint = specularStrength * sunGlint(L, V, N, Tx, Ty, sigmaSq) * sunLight;
    colour += (1.0 - colour) * GLINT_SHARE * (1.0 - exp(-glint));

#ifndef NO_MIRROR
    // The mirrored map, where the reflection pass drew it.
    vec2 screen = gl_FragCoord.xy * gridSize / 8.0;
    vec4 mirrored = texture2D(reflectionSampler, screen + 0.02 * slopes);
    colour = mix(colour, mirrored.rgb, mirrored.a * fresnel);
#endif

    gl_FragData[0] = vec4(colour, 1.0);
    gl_FragData[1] = vec4(0.0, gl_FragCoord.z, waveLift, 1.0);
}
