#version 130
// The wave field of the four patches at time t, in wave-vector space, ready
// for the inverse FFT. Texel (x, y) stands for the wave-vector index
// (i, j) = (x, y), less fftSize for the upper half, so k = (i, j) 2 pi / G.
//
// Each patch's spectrum h0(k) is animated with the dispersion of
// gravity-capillary waves, w(k) = sqrt(9.81 k (1 + (k / 370)^2)):
//     h(k, t) = h0(k) e^(i w t) + conj(h0(-k)) e^(-i w t),
// which makes h(-k) = conj(h(k)), so every transform below has a real result.
// Two such real results share one complex transform (a + i b), so the five
// layers carry, after the inverse FFT, in their channels x, y, z, w:
//   0: heights of patches 1, 2, 3, 4 (m);
//   1: slopes dh/dx, dh/dy of patch 1, then of patch 2;
//   2: slopes dh/dx, dh/dy of patch 3, then of patch 4;
//   3: horizontal displacements x, y of patch 1, then of patch 2 (m);
//   4: horizontal displacements x, y of patch 3, then of patch 4 (m).
// The displacements are those of choppy waves, pointing away from the crests
// (the ocean's vertex shader subtracts them).
uniform sampler2D spectrum_1_2_Sampler;
uniform sampler2D spectrum_3_4_Sampler;
uniform float FFT_SIZE;
uniform vec4 INVERSE_GRID_SIZES;  // 2 pi fftSize / G for the four patches
uniform float t;                  // seconds

in vec2 uv;

const float kCapillaryWavenumber = 370.0;

// h(k, t) from h0(k) (s) and h0(-k) (c).
vec2 animate(float k, vec2 s, vec2 c)
{
    float w = sqrt(9.81 * k * (1.0 + (k / kCapillaryWavenumber) * (k / kCapillaryWavenumber)));
    float cw = cos(w * t);
    float sw = sin(w * t);
    return vec2((s.x + c.x) * cw - (s.y + c.y) * sw, (s.x - c.x) * sw + (s.y - c.y) * cw);
}

// i z
vec2 timesI(vec2 z) { return vec2(-z.y, z.x); }

// i kx h + i (i ky h): the x slope in the real part, the y slope in the imaginary part.
vec2 slopes(vec2 k, vec2 h) { return timesI(k.x * h) - k.y * h; }

void main()
{
    int n = int(FFT_SIZE);
    ivec2 texel = ivec2(gl_FragCoord.xy);
    ivec2 mirrored = ivec2((n - texel.x) % n, (n - texel.y) % n);
    vec2 index = vec2(texel.x < n / 2 ? texel.x : texel.x - n, texel.y < n / 2 ? texel.y : texel.y - n) / FFT_SIZE;

    vec4 s12 = texelFetch(spectrum_1_2_Sampler, texel, 0);
    vec4 s34 = texelFetch(spectrum_3_4_Sampler, texel, 0);
    vec4 c12 = texelFetch(spectrum_1_2_Sampler, mirrored, 0);
    vec4 c34 = texelFetch(spectrum_3_4_Sampler, mirrored, 0);

    vec2 k1 = index * INVERSE_GRID_SIZES.x;
    vec2 k2 = index * INVERSE_GRID_SIZES.y;
    vec2 k3 = index * INVERSE_GRID_SIZES.z;
    vec2 k4 = index * INVERSE_GRID_SIZES.w;
    float K1 = length(k1), K2 = length(k2), K3 = length(k3), K4 = length(k4);
    float iK1 = K1 == 0.0 ? 0.0 : 1.0 / K1;
    float iK2 = K2 == 0.0 ? 0.0 : 1.0 / K2;
    float iK3 = K3 == 0.0 ? 0.0 : 1.0 / K3;
    float iK4 = K4 == 0.0 ? 0.0 : 1.0 / K4;

    vec2 h1 = animate(K1, s12.xy, c12.xy);
    vec2 h2 = animate(K2, s12.zw, c12.zw);
    vec2 h3 = animate(K3, s34.xy, c34.xy);
    vec2 h4 = animate(K4, s34.zw, c34.zw);

    vec4 slopes12 = vec4(slopes(k1, h1), slopes(k2, h2));
    vec4 slopes34 = vec4(slopes(k3, h3), slopes(k4, h4));
    gl_FragData[0] = vec4(h1 + timesI(h2), h3 + timesI(h4));
    gl_FragData[1] = slopes12;
    gl_FragData[2] = slopes34;
    gl_FragData[3] = slopes12 * vec4(iK1, iK1, iK2, iK2);
    gl_FragData[4] = slopes34 * vec4(iK3, iK3, iK4, iK4);
}
