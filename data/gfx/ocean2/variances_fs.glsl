#version 130
// One layer (c) of the ocean's slope-variance table, drawn once. A pixel of
// the water covers an ellipse of the surface given by the quadratic form
// (A, B, C) of its footprint (m^2 per pixel^2); the table holds, for such a
// footprint, the slope variances along x and y of the waves too fine to be
// seen at it: the waves the drawn surface lacks altogether (slopeVarianceDelta,
// split evenly between the two axes) plus the share of the four FFT patches
// that the footprint filters out, weighted by 1 - exp(-k.M.k / 2).
// Texel (a, b, c) of an n^3 table: A = (a / (n - 1))^4 SCALE,
// C = (c / (n - 1))^4 SCALE, B = (2 b / (n - 1) - 1) sqrt(A C); the ocean's
// fragment shader inverts these maps. Output: (var x, var x, var y, var y).
uniform sampler2D spectrum_1_2_Sampler;
uniform sampler2D spectrum_3_4_Sampler;
uniform float FFT_SIZE;
uniform float N_SLOPE_VARIANCE;
uniform vec4 GRID_SIZES;
uniform float slopeVarianceDelta;
uniform float c;

in vec2 uv;

const float kScale = 10.0;
const float kTwoPi = 6.2831853;

vec2 filteredSlopeVariance(vec2 k, float A, float B, float C, vec2 h)
{
    float w = 1.0 - exp(-0.5 * (A * k.x * k.x + 2.0 * B * k.x * k.y + C * k.y * k.y));
    vec2 kw = k * w;
    return kw * kw * dot(h, h) * 2.0;
}

void main()
{
    float last = N_SLOPE_VARIANCE - 1.0;
    float a = floor(gl_FragCoord.x);
    float b = floor(gl_FragCoord.y);
    float A = pow(a / last, 4.0) * kScale;
    float C = pow(c / last, 4.0) * kScale;
    float B = (2.0 * b / last - 1.0) * sqrt(A * C);

    vec2 variance = vec2(0.5 * slopeVarianceDelta);
    int n = int(FFT_SIZE);
    for (int y = 0; y < n; ++y) {
        float j = float(y < n / 2 ? y : y - n);
        for (int x = 0; x < n; ++x) {
            vec4 s12 = texelFetch(spectrum_1_2_Sampler, ivec2(x, y), 0);
            vec4 s34 = texelFetch(spectrum_3_4_Sampler, ivec2(x, y), 0);
            if (s12 == vec4(0.0) && s34 == vec4(0.0)) continue;
            vec2 k = kTwoPi * vec2(float(x < n / 2 ? x : x - n), j);
            variance += filteredSlopeVariance(k / GRID_SIZES.x, A, B, C, s12.xy);
            variance += filteredSlopeVariance(k / GRID_SIZES.y, A, B, C, s12.zw);
            variance += filteredSlopeVariance(k / GRID_SIZES.z, A, B, C, s34.xy);
            variance += filteredSlopeVariance(k / GRID_SIZES.w, A, B, C, s34.zw);
        }
    }
    gl_FragColor = variance.xxyy;
}
