// The water's light (the set-up puts "#define FLAT" in front for calm water,
// "#define WAVE_PATCHES n" for a view in which the patches after the first n
// are finer than every pixel: their slopes, faded out there, are not read,
// "#define NO_MIRROR" for a frame whose reflection pass only cleared its
// target: nothing mirrored is read, "#define LIGHT_AT_VERTICES",
// which every program of the water's has: the sunlight on the water is the
// vertices', see main, and "#define SKY_AT_VERTICES" for the grid's cells
// away from the limb: where no slope is read, the sky mirrored and the sky's
// light are the vertices' too). The
// light's tables and functions are ocean_light.glsl's, in front of this text.
//
// The ocean camera's one colour target ("oceanTexture", unit 11 of the main
// camera, linear), cleared to (1, 1, 1, 0) where no water is drawn: the
// water's colour as displayed, 0..1 after the same tone mapping as the sky
// (x < 1.413 ? (0.38317 x)^(1 / 2.2) : 1 - exp(-x)), without the haze between
// the camera and the water (the globe's atmosphere adds it), and alpha 1
// where water is drawn (0 elsewhere): the ground tells the water's pixels by
// that alpha.
//
// Light: the sun's glint over a distribution of slopes (the FFT slopes and,
// for the waves too fine to draw, the slope-variance table on unit 5), the
// sun and sky light of the precomputed atmosphere's tables (irradiance on
// unit 6, transmittance on unit 7, inscatter on unit 8; see ocean_light.glsl), the
// mirrored map on unit 9 where it covers the water, and the light from
// inside the sea.
// "specularStrength" scales the glint, "waveHeight2" (percent) the slopes.
// The glint is tone-mapped apart from the water's own light and added as a
// bounded step towards white (GLINT_SHARE): the sea under it stays blue.
uniform sampler2D fftWavesSampler1;  // slopes of patches 1, 2
uniform sampler2D fftWavesSampler2;  // slopes of patches 3, 4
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
varying float inlandSlack;
#ifdef LIGHT_AT_VERTICES
varying vec3 vertexSunLight;        // as ocean_vs.glsl worked them out at the vertices
varying vec2 vertexSlopeVariance;
#endif

const float GLINT_SHARE = 0.45;      // the brightest glint's step towards white
#ifndef WAVE_PATCHES
#define WAVE_PATCHES 4
#endif
#if defined(SKY_AT_VERTICES) && (defined(FLAT) || WAVE_PATCHES == 0)
// No slope is read: the normal is the ellipsoid's up (see main).
#define NO_SLOPES_READ
varying vec3 vertexSkyLight;        // as ocean_vs.glsl worked them out at the vertices
varying vec3 vertexSkyMirrored;
#endif

// Slope variances (x, y) of the waves finer than this pixel's footprint.
vec2 unresolvedSlopeVariance()
{
#ifdef FLAT
    return slopeVarianceAt(vec3(0.5, 0.5 * (N_SLOPE_VARIANCE - 1.0) + 0.5, 0.5) / N_SLOPE_VARIANCE);
#else
    return unresolvedSlopeVarianceOf(dFdx(oceanUv), dFdy(oceanUv));
#endif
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

void main()
{
    // As deep inside land as a corner the vertex shader turns away: the
    // ground keeps its own colour there (see ocean_vs.glsl).
    if (inlandSlack > 0.0) discard;
    vec3 up = radius > 0.0 ? ellipsoidNormal(oceanP + vec3(0.0, 0.0, radius), oceanPolarAxis, oceanPolarStretch)
                           : vec3(0.0, 0.0, 1.0);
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
    vec3 L = normalize(oceanSunDir);
#ifdef LIGHT_AT_VERTICES
    // The sunlight on the water (it depends on the ellipsoid's up alone, not
    // on the waves' normal) and the slopes finer than the pixel (they depend
    // on its footprint) change slowly across a grid cell: they are the
    // vertices', and the pixel takes what lies between. The sky mirrored,
    // the Fresnel term and the glint, which follow the normal, stay the
    // pixel's own, and so do the sky's light and the sun's height in the
    // inscatter table: a cell across the limb, whose outer corners lie on
    // the limb elsewhere, would bend them by up to 10 levels where the sun
    // stands low or behind the globe.
    vec3 sunLight = vertexSunLight;
#ifdef FLAT
    vec2 sigmaSq = unresolvedSlopeVariance() * max(slopeScale * slopeScale, 0.05);
#else
    vec2 sigmaSq = vertexSlopeVariance * max(slopeScale * slopeScale, 0.05);
#endif
#else
    vec2 sigmaSq = unresolvedSlopeVariance() * max(slopeScale * slopeScale, 0.05);
    vec3 sunLight = sunlightOnTheWater(up, L);
#endif
    float fresnel = fresnelOf(V, N);
#ifdef NO_SLOPES_READ
    // In the cells away from the limb the normal is the ellipsoid's up where
    // no slope is read, and the sky mirrored and the sky's light on the water
    // change as slowly across a cell as the sunlight does: they are the
    // vertices' too. The Fresnel term, which weighs them, and the glint stay
    // the pixel's own (the glint of a low sun spans a few cells).
    vec3 colour = waterColour(vertexSkyMirrored, vertexSkyLight, fresnel);
#else
    float muS = dot(up, L);
    vec3 skyLight = SUN_INTENSITY * irradiance(WATER_R, muS);
    vec3 colour = waterColour(skyMirrored(up, reflect(-V, N), L, inscatterUMuS(muS)), skyLight, fresnel);
#endif
    vec3 glint = specularStrength * sunGlint(L, V, N, Tx, Ty, sigmaSq) * sunLight;
    // The sun's glint is a highlight on the water, not a hole to white: its
    // light brings the colour at most GLINT_SHARE of the way to white, in the
    // sunlight's tint, so that the sea keeps its colour under the glint.
    colour += (1.0 - colour) * GLINT_SHARE * (1.0 - exp(-glint));

#ifndef NO_MIRROR
    // The mirrored map, where the reflection pass drew it.
    vec2 screen = gl_FragCoord.xy * gridSize / 8.0;
    vec4 mirrored = texture2D(reflectionSampler, screen + 0.02 * slopes);
    colour = mix(colour, mirrored.rgb, mirrored.a * fresnel);
#endif

    gl_FragData[0] = vec4(colour, 1.0);
}
