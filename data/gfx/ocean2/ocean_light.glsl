// The water's light from the precomputed atmosphere's tables, shared by the
// water's fragment and vertex shaders (each program puts it after its
// prefixes, in front of the stage's own text). With "#define
// LIGHT_AT_VERTICES", which the set-up puts in front of every program of the
// water's, the vertex shader works out the sunlight on the water and the
// slopes finer than a pixel, and the pixels take what lies between (see
// ocean_fs.glsl); without it the fragment shader works all out per pixel.
uniform sampler3D slopeVarianceSampler;
uniform sampler2D skyIrradianceSampler;
uniform sampler2D transmittanceSampler;
uniform sampler3D inscatterSampler;
#ifdef SEA_LEVEL_INSCATTER
// The inscatter table at the water's radius, WATER_R (see inscatterAt).
uniform sampler2D seaLevelInscatterSampler;
#endif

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

// The inscatter table's coordinate of the sun's cosine muS.
float inscatterUMuS(float muS)
{
    return 0.5 / RES_MU_S + (atan(max(muS, -0.1975) * tan(1.26 * 1.1)) / 1.1 + 0.74) * 0.5 * (1.0 - 1.0 / RES_MU_S);
}

// The folded four-dimensional inscatter table, the sun's cosine as its
// coordinate uMuS. With "#define SEA_LEVEL_INSCATTER" (every program of the
// water's has it), r is the water's radius, WATER_R, and the table read is
// the set-up's of two dimensions at that radius, whose texels are the 3-D
// table's first two layers mixed as its filter mixes them there.
vec3 inscatterAt(float r, float mu, float uMuS, float nu)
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
    float lerp = (nu + 1.0) / 2.0 * (RES_NU - 1.0);
    float uNu = floor(lerp);
    lerp = lerp - uNu;
#ifdef SEA_LEVEL_INSCATTER
    return texture2D(seaLevelInscatterSampler, vec2((uNu + uMuS) / RES_NU, uMu)).rgb * (1.0 - lerp) +
           texture2D(seaLevelInscatterSampler, vec2((uNu + uMuS + 1.0) / RES_NU, uMu)).rgb * lerp;
#else
    return texture3D(inscatterSampler, vec3((uNu + uMuS) / RES_NU, uMu, uR)).rgb * (1.0 - lerp) +
           texture3D(inscatterSampler, vec3((uNu + uMuS + 1.0) / RES_NU, uMu, uR)).rgb * lerp;
#endif
}

float phaseRayleigh(float nu) { return 3.0 / (16.0 * M_PI) * (1.0 + nu * nu); }

float hdr(float x) { return x < 1.413 ? pow(x * 0.38317, 1.0 / 2.2) : 1.0 - exp(-x); }

// The slope variances (x, y) of the table at a point of it.
vec2 slopeVarianceAt(vec3 coord)
{
    vec4 v = texture3D(slopeVarianceSampler, coord);
    return max(v.xz, 2e-5);
}

// The slope variances of the waves finer than a pixel whose footprint on the
// wave field is the Jacobian (jx, jy): the wave-field position's change a
// pixel along the screen's x and y.
vec2 unresolvedSlopeVarianceOf(vec2 jx, vec2 jy)
{
    float A = jx.x * jx.x + jx.y * jx.y;
    float B = jx.x * jy.x + jx.y * jy.y;
    float C = jy.x * jy.x + jy.y * jy.y;
    float last = N_SLOPE_VARIANCE - 1.0;
    vec3 u = vec3(pow(A / SLOPE_SCALE, 0.25), 0.5 + 0.5 * B / sqrt(max(A * C, 1e-20)), pow(C / SLOPE_SCALE, 0.25));
    return slopeVarianceAt((clamp(u, 0.0, 1.0) * last + 0.5) / N_SLOPE_VARIANCE);
}

// The ellipsoid's normal at a point p from the globe's centre: p stretched
// twice along the polar axis (the gradient of its stretched length).
vec3 ellipsoidNormal(vec3 p, vec3 polarAxis, float polarStretch)
{
    float s2 = polarStretch * polarStretch;
    return normalize(p + (s2 - 1.0) * dot(p, polarAxis) * polarAxis);
}

// The water's radius in the tables: just above their ground.
const float WATER_R = Rg + 0.001;

// The sun's light through the air on the water at a point whose
// ellipsoid's up is `up`, the sun along L.
vec3 sunlightOnTheWater(vec3 up, vec3 L)
{
    float muS = dot(up, L);
    return SUN_INTENSITY * transmittance(WATER_R, muS) * smoothstep(-0.02, 0.02, muS);
}

// The sky the water mirrors along the reflected ray R (the inscatter along
// it), at a point whose ellipsoid's up is `up`.
vec3 skyMirrored(vec3 up, vec3 R, vec3 L, float uMuS)
{
    float nu = dot(R, L);
    return SUN_INTENSITY * inscatterAt(WATER_R, max(dot(up, R), 0.0), uMuS, nu) * phaseRayleigh(nu);
}

float fresnelOf(vec3 V, vec3 N) { return 0.02 + 0.98 * pow(1.0 - max(dot(V, N), 0.0), 5.0); }

// The water's colour as displayed, tone-mapped as the sky is: the sky
// mirrored and the sky's light from inside the sea, weighed by the Fresnel
// term.
vec3 waterColour(vec3 skyRadiance, vec3 skyLight, float fresnel)
{
    vec3 light = fresnel * skyRadiance + (1.0 - fresnel) * SEA_COLOUR * skyLight / M_PI;
    return vec3(hdr(light.r), hdr(light.g), hdr(light.b));
}
