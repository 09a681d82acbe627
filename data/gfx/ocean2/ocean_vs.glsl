// The ocean's projected grid (the set-up puts "#version 130", and "#define
// FLAT" for calm water and for a view that shows no wave patch, in front: the
// waves' displacements, read there smoothed over a grid cell of many metres,
// lie far within a pixel). Each vertex is a point of the screen from
// -1.25 to 1.25; its ray from the camera is cut with the water in the ocean
// frame: z up at the point below the camera, which sits at (0, 0, h). The
// water is the globe's ellipsoid through the point "radius" above the
// globe's centre below the camera, the shape the terrain's tiles have (a
// sphere of that radius when "oceanPolarAxis" is zero; a plane when the radius
// is 0). Rays that miss the water are moved onto the limb (see waterPoint).
// The point is then displaced by the FFT layers of the four wave patches
// ("waveHeight" is a percentage of the waves' natural height) and projected
// with the main camera's matrices.
//
// Water well inside land is turned away before it is shaded: the ground keeps
// its own colour wherever the land mask says land, so that water is never
// shown. A vertex whose place lies farther from the nearest water (the
// mask's inland distances on "inlandSampler") than its cells reach, and
// some, goes to the far plane, where the ocean camera's cleared depth fails
// it: a triangle all of whose corners went there draws no fragment, and one
// that straddles the coast keeps its pixels' places and is drawn. Of such a
// triangle, the pixels where the corners' margins beyond that reach
// ("inlandSlack"), interpolated between them, are above 0 are never shown: a
// point of the triangle lies within its corners' reaches weighed as the
// interpolation weighs the corners, and the distances change by a texel a
// texel at most, so such a pixel lies as deep inside land as a corner turned
// away. The margin, negated, is the vertex's clip distance 0 (the set-up
// enables it): the clipper drops the triangles all of whose corners are well
// inland and cuts those straddling the coast where the interpolated margin
// passes 0, before anything of them is rasterized. A discard in the fragment
// shader, which stays for a renderer without the clip distance, saves no
// shading on a software renderer: it runs the whole program for the pixels a
// discard kills.
//
// Stretched along the polar axis by "oceanPolarStretch" (equatorial over
// polar radius), the ellipsoid is a sphere about the globe's centre: rays stay
// rays, their distances along the unstretched direction keep their
// parameter, and a ray that grazes the sphere grazes the ellipsoid.
uniform mat4 screenToCamera;
uniform mat4 cameraToOcean;
uniform mat4 oceanToCamera;
uniform mat4 cameraToScreen;
uniform vec3 oceanCameraPos;  // (x, y): the camera in the wave field (m); z: height h above the water
uniform vec3 horizon1;
uniform vec3 horizon2;
uniform float flipHorizon;
uniform float radius;
uniform float heightOffset;
uniform vec3 oceanPolarAxis;  // the globe's polar axis in the ocean frame, or zero
uniform float oceanPolarStretch;
uniform vec2 gridSize;        // one grid cell in screen units
uniform vec4 GRID_SIZES;      // side of each wave patch (m)
uniform float waveHeight;     // percent
uniform mat4 oceanToWorld;    // the ocean frame's axes in the world's
uniform sampler2D inlandSampler;  // each place's distance to the nearest water / 255, in texels of its grid
uniform float inlandUsed;         // 1 while those are the land mask's in use
uniform sampler2D fftWavesSampler0;  // heights of the four patches
uniform sampler2D fftWavesSampler3;  // horizontal displacements of patches 1, 2
uniform sampler2D fftWavesSampler4;  // horizontal displacements of patches 3, 4

varying vec2 oceanUv;      // position in the wave field (m)
varying vec3 oceanP;       // the displaced surface point, ocean frame (m)
varying float inlandSlack; // inlandBeyond at the vertex: the pixels where it is above 0 are not shaded
uniform vec3 oceanSunDir;
#ifdef LIGHT_AT_VERTICES
// The sunlight on the water at the vertex and the slopes finer than its
// pixels, for ocean_fs.glsl's pixels to take what lies between.
varying vec3 vertexSunLight;
varying vec2 vertexSlopeVariance;
#endif
#if defined(SKY_AT_VERTICES) && defined(FLAT)
// Over water whose pixels read no slope (calm water's program, or no wave
// patch shown), in the cells away from the limb (the set-up's program for
// those has "#define SKY_AT_VERTICES"): the sky's light on the water at the
// vertex and the sky it mirrors there, for ocean_fs.glsl's pixels to take
// what lies between.
varying vec3 vertexSkyLight;
varying vec3 vertexSkyMirrored;

void skyAtTheVertex(vec3 p)
{
    vec3 up = radius > 0.0 ? ellipsoidNormal(p + vec3(0.0, 0.0, radius), oceanPolarAxis, oceanPolarStretch)
                           : vec3(0.0, 0.0, 1.0);
    vec3 V = normalize(vec3(0.0, 0.0, oceanCameraPos.z) - p);
    vec3 N = up;
    if (dot(V, N) < 0.0) N = normalize(N - 2.0 * dot(V, N) * V);  // seen edge-on, as ocean_fs.glsl takes it
    vec3 L = normalize(oceanSunDir);
    float muS = dot(up, L);
    vertexSkyLight = SUN_INTENSITY * irradiance(WATER_R, muS);
    vertexSkyMirrored = skyMirrored(up, reflect(-V, N), L, inscatterUMuS(muS));
}
#endif

const vec2 INLAND_SIZE = vec2(2048.0, 1024.0);  // the distances' plate carree grid
// How far from the nearest water a vertex must lie to be turned away, in the
// grid's texels: a base for the distances' own rounding and the texel a
// mark covers, and a number of its cell's reach on the grid: the square
// root of two for the triangles of its cell (every point of them lies
// within a cell's diagonal of the vertex), and some for the ground's
// filtering of the mask (a coarser level's grey shore, a pixel or two) and
// the waves' shift of the drawn triangles.
const float INLAND_MARGIN = 2.0;
const float INLAND_CELLS = 1.75;

vec3 stretched(vec3 v)
{
    return v + (oceanPolarStretch - 1.0) * dot(v, oceanPolarAxis) * oceanPolarAxis;
}

vec3 unstretched(vec3 v)
{
    return v + (1.0 / oceanPolarStretch - 1.0) * dot(v, oceanPolarAxis) * oceanPolarAxis;
}

// The distance along the unit ray d (ocean frame) from the camera to the
// water; negative when the ray misses it. Stretched, the camera is at
// (h + radius) n from the centre and the water a sphere of radius |radius n|,
// with n the stretched z axis.
float waterDistance(vec3 d)
{
    float h = oceanCameraPos.z;
    if (radius == 0.0) return d.z < 0.0 ? (heightOffset - h) / d.z : -1.0;
    vec3 n = stretched(vec3(0.0, 0.0, 1.0));
    vec3 u = stretched(d);
    float uu = dot(u, u);
    float b = dot(n, u) * (h + radius);
    float c = h * (h + 2.0 * radius) * dot(n, n);
    float disc = b * b - uu * c;
    if (disc < 0.0) return -1.0;
    return (-b - sqrt(disc)) / uu;
}

vec3 rayOf(vec2 screen)
{
    vec4 p = screenToCamera * vec4(screen, 0.0, 1.0);
    vec3 cameraDir = normalize(p.xyz / p.w);
    return normalize((cameraToOcean * vec4(cameraDir, 0.0)).xyz);
}

// The screen row of the horizon at column x.
float horizonRow(float x)
{
    float s = horizon2.x + (horizon2.y + horizon2.z * x) * x;
    return flipHorizon * (horizon1.x + horizon1.y * x - sqrt(max(s, 0.0)));
}

// How far beyond the limb the water reaches, in pixels. The ground is drawn
// multisampled: its last pixels along the limb are drawn when any of their
// samples is covered, and they take the water at their centre, which may lie
// up to half a pixel outside the ground's outline. Beyond the ground the
// water is never shown.
const float LIMB_MARGIN_PX = 1.0;

// From the camera to the point where a ray grazes the water, lifted by the
// margin, in the vertical plane of d (the plane through the camera, the
// globe's centre and d, taken stretched): the limb seen in d's direction from
// the point below the camera.
vec3 limbOffset(vec3 d)
{
    float h = max(oceanCameraPos.z, 0.0);
    float pixel = gridSize.y / (4.0 * cameraToScreen[1][1]);     // a pixel's angle, radians
    float lift = min(LIMB_MARGIN_PX * pixel * sqrt(h * (h + 2.0 * radius)), 0.5 * h);
    float below = h - lift, lifted = radius + lift;               // the camera over the lifted water
    float cosNadir = sqrt(below * (below + 2.0 * lifted)) / (h + radius);  // precise for a low camera too
    float sinNadir = lifted / (h + radius);
    vec3 n = stretched(vec3(0.0, 0.0, 1.0));
    float reach = length(n) * sqrt(below * (below + 2.0 * lifted));  // from the camera to the limb, stretched
    n = normalize(n);
    vec3 u = stretched(d);
    vec3 across = u - dot(u, n) * n;
    across = length(across) > 1e-9 * length(u) ? normalize(across) : normalize(vec3(1.0, 0.0, 0.0) - n.x * n);
    return unstretched(reach * (across * sinNadir - n * cosNadir));
}

// Where the ray through a screen point meets the water, as a wave-field
// position; t the distance, d the ray. On the globe a ray that misses is
// taken to the limb in its own vertical plane, so the cells around the limb
// reach it from every side (the horizon row follows one side of the limb
// only: a globe seen whole would lose the cells on its other sides).
// On the plane a ray that misses is taken along the horizon row; t stays
// negative when even that misses.
vec2 waterPoint(vec2 screen, out float t, out vec3 d)
{
    d = rayOf(screen);
    t = waterDistance(d);
    if (t < 0.0) {
        if (radius == 0.0) {
            d = rayOf(vec2(screen.x, horizonRow(screen.x)));
            t = waterDistance(d);
        } else {
            vec3 limb = limbOffset(d);
            t = length(limb);
            d = limb / t;
        }
    }
    return oceanCameraPos.xy + t * d.xy;
}

// A point of the water (ocean frame, from the point below the camera) on the
// distances' grid, in texels: its longitude and the ellipsoid's latitude.
vec2 inlandTexel(vec3 p)
{
    vec3 g = mat3(oceanToWorld) * (p + vec3(0.0, 0.0, radius));
    float s2 = oceanPolarStretch * oceanPolarStretch;
    vec2 place = vec2(atan(g.y, g.x), atan(g.z * s2, length(g.xy)));
    return (place / vec2(2.0 * M_PI, M_PI) + 0.5) * INLAND_SIZE;
}

// How far the vertex at p, with its neighbours one cell on at px and py,
// lies inside land beyond what makes it well inside (above 0: well inland;
// in texels of the distances' grid). Across the date line the reach is the
// grid's width: never.
float inlandBeyond(vec3 p, vec3 px, vec3 py)
{
    if (inlandUsed < 0.5 || radius <= 0.0) return -1.0;
    vec2 texel = inlandTexel(p);
    float reach = max(length(inlandTexel(px) - texel), length(inlandTexel(py) - texel));
    float toWater = 255.0 * textureLod(inlandSampler, texel / INLAND_SIZE, 0.0).r;
    return toWater - INLAND_MARGIN - INLAND_CELLS * reach;
}

#ifdef GRID_ON_PIXEL_BLOCKS
// The grid's point moved to the nearest corner of the software renderer's
// blocks of 4 x 4 pixels ("gridSize" is 8 pixels over the viewport's size in
// screen units, so the viewport is 8 / gridSize pixels wide and high). The
// renderer shades a whole block for every triangle that touches one of its
// pixels: the grid's cells, a little over 8 pixels apart, ran across the
// blocks and had most of the water's pixels shaded two or three times, where
// a cell on the blocks' corners covers four blocks, and only the two its
// diagonal crosses are shaded twice. A point moves by 2 pixels at most, the
// cells stay 8 pixels wide but for a row or column of 4 or 12 now and then,
// and the grid still reaches beyond the screen on every side.
//
// The points of the cells along the limb stay where the grid has them: there
// the cells' outer corners are taken onto the limb (see waterPoint) and the
// water's look across such a cell follows its corners closely, by tens of
// levels where they move a pixel or two. A point is moved only when the
// rays through the four points one and a half cells (three "gridSize") away
// along the diagonals all meet the water: the water seen is convex (a disc,
// or the sea below the horizon), so then every corner of every cell of the
// point's, moved or not, meets it too. waterGridOnPixelBlocks moves the
// grid's points as this does for the processor's cut of the grid to the
// water.
vec2 onPixelBlocks(vec2 screen)
{
    for (int k = 0; k < 4; ++k) {
        vec2 away = 3.0 * gridSize * vec2(k < 2 ? -1.0 : 1.0, k == 0 || k == 2 ? -1.0 : 1.0);
        if (waterDistance(rayOf(screen + away)) < 0.0) return screen;
    }
    vec2 pixels = (screen * 0.5 + 0.5) * (8.0 / gridSize);
    pixels = 4.0 * floor(pixels / 4.0 + 0.5);
    return pixels * gridSize / 4.0 - 1.0;
}
#endif

void main()
{
    float t, tx, ty;
    vec3 d, dx, dy;
#ifdef GRID_ON_PIXEL_BLOCKS
    vec2 screen = onPixelBlocks(gl_Vertex.xy);
#else
    vec2 screen = gl_Vertex.xy;
#endif
    vec2 u = waterPoint(screen, t, d);
    vec2 ux = waterPoint(screen + vec2(gridSize.x, 0.0), tx, dx);
    vec2 uy = waterPoint(screen + vec2(0.0, gridSize.y), ty, dy);
    if (t < 0.0) {
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);  // beyond the far plane: not drawn
        oceanUv = vec2(0.0);
        oceanP = vec3(0.0);
        inlandSlack = -1.0;
#ifdef LIGHT_AT_VERTICES
        vertexSunLight = vec3(0.0);
        vertexSlopeVariance = vec2(1.0);
#endif
#if defined(SKY_AT_VERTICES) && defined(FLAT)
        vertexSkyLight = vec3(0.0);
        vertexSkyMirrored = vec3(0.0);
#endif
        gl_ClipDistance[0] = 1.0;
        return;
    }
    vec2 dux = abs(ux - u) * 2.0;
    vec2 duy = abs(uy - u) * 2.0;

    vec3 dP = vec3(0.0);
#ifndef FLAT
    float scale = waveHeight / 100.0;
    vec4 g = GRID_SIZES;
    vec4 heights = vec4(textureGrad(fftWavesSampler0, u / g.x, dux / g.x, duy / g.x).x,
                        textureGrad(fftWavesSampler0, u / g.y, dux / g.y, duy / g.y).y,
                        textureGrad(fftWavesSampler0, u / g.z, dux / g.z, duy / g.z).z,
                        textureGrad(fftWavesSampler0, u / g.w, dux / g.w, duy / g.w).w);
    dP.z = scale * (heights.x + heights.y + heights.z + heights.w);
    dP.xy -= scale * textureGrad(fftWavesSampler3, u / g.x, dux / g.x, duy / g.x).xy;
    dP.xy -= scale * textureGrad(fftWavesSampler3, u / g.y, dux / g.y, duy / g.y).zw;
    dP.xy -= scale * textureGrad(fftWavesSampler4, u / g.z, dux / g.z, duy / g.z).xy;
#endif
    oceanUv = u;
    oceanP = vec3(0.0, 0.0, oceanCameraPos.z) + t * d + dP;
    vec3 cameraPoint = (oceanToCamera * vec4(t * d + vec3(0.0, 0.0, oceanCameraPos.z), 1.0)).xyz +
                       (oceanToCamera * vec4(dP, 0.0)).xyz;
    gl_Position = cameraToScreen * vec4(cameraPoint, 1.0);
    // Water beyond the far plane is still drawn, at the far plane.
    gl_Position.z = min(gl_Position.z, 0.999999 * gl_Position.w);
    vec3 foot = vec3(0.0, 0.0, oceanCameraPos.z);
    inlandSlack = inlandBeyond(foot + t * d, foot + tx * dx, foot + ty * dy);
    if (inlandSlack > 0.0) gl_Position.z = gl_Position.w;
#ifdef LIGHT_AT_VERTICES
    vec3 up = radius > 0.0 ? ellipsoidNormal(oceanP + vec3(0.0, 0.0, radius), oceanPolarAxis, oceanPolarStretch)
                           : vec3(0.0, 0.0, 1.0);
    vertexSunLight = sunlightOnTheWater(up, normalize(oceanSunDir));
    // The neighbours lie gridSize, half a cell (4 pixels), away on the screen.
    vertexSlopeVariance = unresolvedSlopeVarianceOf((ux - u) / 4.0, (uy - u) / 4.0);
#endif
#if defined(SKY_AT_VERTICES) && defined(FLAT)
    skyAtTheVertex(oceanP);
#endif
    gl_ClipDistance[0] = -inlandSlack;  // cut where the pixels are never shown
}
