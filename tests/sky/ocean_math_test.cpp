// Tests of the FFT ocean's maths: spectrum samples and their phases, slope
// variance, the butterfly passes against FFTW, the screen grid, the clock.
// The generator and the clock are process-wide: the first test checks their
// start values before anything else in this program draws from them.
#include "sky/ocean/ocean_math.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using KST::OceanWaveParameters;

// The generator as documented, written out here: a 31-bit LCG, 24-bit output.
struct ReferenceGenerator {
    // Holds 31 bits after each step; a starting value is used as given.
    uint32_t state;
    float next() {
        // The product wraps modulo 2^32, which does no harm because only the low 31 bits are kept.
        // From 1234 the next state is 233191843.
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        // Dropping 7 of 31 bits leaves 24, which a float holds exactly, so the division by 2^24
        // gives a value from 0 up to but not including 1. State 233191843 gives 1821811 /
        // 16777216, about 0.1086.
        return float(state >> 7) / 16777216.0f;
    }
};

// Relies on running first in the process: gtest keeps the order of definition, but shuffling or
// repeating the tests would find the generator and the clock already moved.
TEST(OceanProcessState, GeneratorAndClockStartFresh) {
    EXPECT_EQ(KST::oceanRandomState(), 1234u);
    ReferenceGenerator ref{1234};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(KST::nextOceanRandom(), ref.next()) << n;
    EXPECT_EQ(KST::oceanRandomState(), ref.state);

    // 0.02 first, then sums of 0.02 in double.
    double expected = 0.0;
    // The expected time is summed step by step as well, because n * 0.02 rounds differently from n
    // additions and the comparison is exact.
    for (int n = 0; n < 500; ++n) {
        expected += 0.02;
        ASSERT_EQ(KST::advanceOceanClock(), expected) << n;
    }
}

TEST(OceanSpectrum, DispersionAndSpectrumFormulas) {
    const OceanWaveParameters p;
    // The formula is sqrt(9.81 k (1 + (k / 370)^2)). At k = 370 the bracket is 2 and the result
    // about 85.2, so the second check allows a wider absolute error than the first, whose result
    // is about 3.13.
    EXPECT_NEAR(KST::waveFrequency(p, 1.0f), std::sqrt(9.81 * (1.0 + 1.0 / (370.0 * 370.0))), 1e-6);
    EXPECT_NEAR(KST::waveFrequency(p, 370.0f), std::sqrt(9.81 * 370.0 * 2.0), 1e-3);
    // One-way: nothing against the wind; with the wind, the directional form
    // integrated over angles gives back the omnidirectional one (one-way doubling).
    EXPECT_EQ(KST::waveSpectrum(p, -0.5f, 0.1f, false), 0.0f);
    // Midpoint rule over the half circle with the wind, -90 to 90 degrees. The factor k is the arc
    // length per radian, and the other half is left out because it holds nothing in the one-way
    // form. The ratio to the omnidirectional value should be 1.
    for (float k : {0.15f, 0.3f, 1.0f, 30.0f, 400.0f}) {
        const int steps = 2000;
        double integral = 0.0;
        for (int s = 0; s < steps; ++s) {
            const double phi = -M_PI / 2 + M_PI * (s + 0.5) / steps;
            integral += KST::waveSpectrum(p, float(k * std::cos(phi)), float(k * std::sin(phi)), false) *
                        k * (M_PI / steps);
        }
        EXPECT_NEAR(integral / KST::waveSpectrum(p, k, 0.0f, true), 1.0, 1e-3) << k;
    }
}

TEST(OceanSpectrum, SamplesHaveTheSpectrumsMagnitudeAndTheGeneratorsPhases) {
    const OceanWaveParameters p;
    const int n = p.fftSize;
    // Filled with -1 so that a sample the generator skipped without writing its zero shows up.
    std::vector<float> s12(size_t(4) * n * n, -1.0f), s34(size_t(4) * n * n, -1.0f);
    // Copied before the call below moves the real generator; from here the reference draws the
    // same sequence alongside it.
    ReferenceGenerator ref{KST::oceanRandomState()};
    KST::generateWaveSpectrum(p, s12.data(), s34.data());

    const double pi = 3.14159265;
    // For 256 samples over a length L, pi * 256 / L is the highest wave number they can hold. Each
    // later patch thus starts where a grid of the length named in its entry ends, at about 0.147,
    // 2.05 and 28.7, and no wave is counted in two patches.
    const double kMin[4] = {pi / 5488, pi * 256 / 5488, pi * 256 / 392, pi * 256 / 28};
    // A texel has four floats and holds two complex samples, one patch in the first two and the
    // next patch in the last two; hence the offset of 2 and the stride of 4.
    float* pairs[4] = {s12.data(), s12.data() + 2, s34.data(), s34.data() + 2};
    int drawn = 0, firstDrawX = -1, firstDrawY = -1, firstDrawPatch = -1;
    // The nesting, rows, then columns, then patches, is part of the check: phases are handed out
    // in this order, and any other would pair samples with the wrong draws.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            for (int patch = 0; patch < 4; ++patch) {
                const float* pair = pairs[patch] + 4 * (x + y * n);
                // The upper half of each axis stands for negative frequencies, as in FFT order:
                // with n = 256, x = 127 stays 127, 128 becomes -128 and 255 becomes -1.
                const int i = x < n / 2 ? x : x - n, j = y < n / 2 ? y : y - n;
                const double dk = 6.2831853 / p.gridSizes[patch];
                const double kx = i * dk, ky = j * dk;
                // Both components must lie under the limit, so the part left out is a square, not
                // a disc. It is skipped before ref.next(), since these samples use up no draw.
                if (std::fabs(kx) < float(kMin[patch]) && std::fabs(ky) < float(kMin[patch])) {
                    ASSERT_EQ(pair[0], 0.0f);
                    ASSERT_EQ(pair[1], 0.0f);
                    continue;
                }
                // Drawn ahead of the tests below, because samples against the wind use up a phase
                // too, though their amplitude is zero.
                const double phi = ref.next() * 2.0 * pi;
                if (drawn++ == 0) firstDrawX = x, firstDrawY = y, firstDrawPatch = patch;
                const double s = KST::waveSpectrum(p, float(kx), float(ky), false);
                // The squared amplitude of a sample is half the spectrum times the area dk * dk of
                // its cell.
                const double expected = s / 2.0 * dk * dk;
                const double got = double(pair[0]) * pair[0] + double(pair[1]) * pair[1];
                // The tolerance is relative, with a tiny constant added so that an expected value
                // of zero still leaves a usable bound.
                ASSERT_NEAR(got, expected, 1e-5 * expected + 1e-30) << x << "," << y << " patch " << patch;
                if (i < 0) {
                    ASSERT_EQ(got, 0.0) << "against the wind";
                } else if (expected > 1e-20) {
                    // atan2 gives an angle from -pi to pi while phi runs from 0 to 2 pi, so the
                    // difference is folded to the nearest turn: 6.0 against -0.2832 differs by one
                    // full turn and counts as equal. Where the amplitude vanishes there is no
                    // angle to compare, hence the threshold.
                    const double gotPhase = std::atan2(pair[1], pair[0]);
                    const double diff = std::remainder(gotPhase - phi, 2.0 * M_PI);
                    ASSERT_NEAR(diff, 0.0, 1e-4) << x << "," << y << " patch " << patch;
                }
            }
        }
    }
    // Texel (0, 0) and the kMin squares draw nothing: the first draw is (1, 0) of patch 1.
    EXPECT_EQ(firstDrawX, 1);
    EXPECT_EQ(firstDrawY, 0);
    EXPECT_EQ(firstDrawPatch, 0);
    EXPECT_EQ(KST::oceanRandomState(), ref.state) << "one draw per sample outside the kMin squares";

    // The generator is never reset: a second set-up gives new phases, same magnitudes.
    std::vector<float> again12(s12.size()), again34(s34.size());
    KST::generateWaveSpectrum(p, again12.data(), again34.data());
    // A strong sample is needed because one of zero amplitude would be the same in both runs
    // whatever its phase.
    size_t strongest = 0;  // the texel of patch 1 with the largest amplitude
    for (size_t t = 0; t < s12.size(); t += 4)
        if (std::hypot(s12[t], s12[t + 1]) > std::hypot(s12[strongest], s12[strongest + 1])) strongest = t;
    const float* a = &s12[strongest];
    const float* b = &again12[strongest];
    EXPECT_NE(a[0], b[0]);
    EXPECT_NEAR(a[0] * a[0] + a[1] * a[1], b[0] * b[0] + b[1] * b[1], 1e-6 * (a[0] * a[0] + a[1] * a[1]));

    // Slope variance: the theoretical figure lies within 20 % of the Cox-Munk
    // clean-surface fit, and the table adds exactly what the patches miss.
    const double coxMunk = 0.003 + 0.00512 * p.windSpeed;
    const float theoretical = KST::theoreticalSlopeVariance(p);
    EXPECT_NEAR(theoretical / coxMunk, 1.0, 0.2) << theoretical;
    const float delta = KST::computeSlopeVarianceDelta(p, s12.data(), s34.data());
    double held = 0.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (int patch = 0; patch < 4; ++patch) {
                const float* pair = pairs[patch] + 4 * (x + y * n);
                const double a2 = 6.2831853 * (x < n / 2 ? x : x - n) / p.gridSizes[patch];
                const double b2 = 6.2831853 * (y < n / 2 ? y : y - n) / p.gridSizes[patch];
                // Slope variance is the sum of k^2 * S * dk^2. The squared amplitude carries only
                // half of S * dk^2, so the factor 2 restores it.
                held += 2.0 * (a2 * a2 + b2 * b2) * (double(pair[0]) * pair[0] + double(pair[1]) * pair[1]);
            }
    EXPECT_NEAR(delta, theoretical - held, 1e-6);
    EXPECT_GT(delta, 0.0f);
    EXPECT_LT(delta, theoretical);
}

// Texel (a, b) of layer c as its formula states it, summed wave by wave.
std::pair<double, double> slopeVarianceTexel(const std::vector<KST::FilteredWave>& waves, double delta, int n, int a,
                                             int b, int c) {
    // Grid index to form coefficient, rising with the fourth power from 0 to 10: with n = 10,
    // index 3 gives 10 / 81, about 0.123, and index 9 gives 10. n must be at least 2.
    auto scale = [n](int i) { return std::pow(i / double(n - 1), 4.0) * 10.0; };
    // b runs the cross term from -sqrt(AC) to +sqrt(AC). Within these limits the quadratic form
    // cannot fall below zero, so w further down stays between 0 and 1.
    const double A = scale(a), C = scale(c), B = (2.0 * b / (n - 1) - 1.0) * std::sqrt(A * C);
    // Half of delta goes to each axis, so the two variances together gain exactly delta.
    double vx = 0.5 * delta, vy = 0.5 * delta;
    for (const KST::FilteredWave& k : waves) {
        // kxy2 already contains the 2 of the cross term, 2 kx ky, so B is not doubled here.
        const double q = 0.5 * (A * k.kxx + B * k.kxy2 + C * k.kyy);
        const double w = 1.0 - std::exp(-q);
        vx += w * w * k.weightX;
        vy += w * w * k.weightY;
    }
    return {vx, vy};
}

// Every texel of the table against its formula: waves of all directions and
// lengths, with ones whose filtered share runs from nothing to everything
// along a row (the form's cross term against its square terms), at either end.
TEST(OceanSlopeVariance, LayersHoldTheFormulasSums) {
    // A fixed seed makes a failure repeatable. The exponents from -3 to 3 spread the wave numbers
    // from 0.001 to 1000.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-M_PI, M_PI), logK(-3.0, 3.0), height(0.0, 1e-4);
    std::vector<KST::FilteredWave> waves;
    for (int i = 0; i < 400; ++i) {
        const double k = std::pow(10.0, logK(random)), phi = angle(random), h = height(random);
        const double kx = k * std::cos(phi), ky = k * std::sin(phi);
        waves.push_back({kx * kx, 2.0 * kx * ky, ky * ky, h * kx * kx, h * ky * ky});
    }
    // Worked through for kx = ky = 3 at A = C = 10: with B = -10, q = 0.5 * (90 - 180 + 90) = 0
    // and nothing is filtered; with B = 10, q = 180 and practically everything is. The other sign
    // swaps the ends.
    for (double sign : {-1.0, 1.0})   // kx = +-ky: the form is 0 at one end of the last layer's rows
        for (double k : {3.0, 30.0, 300.0}) waves.push_back({k * k, sign * 2.0 * k * k, k * k, 1e-6, 2e-6});
    const int n = 10;
    const float delta = 0.0125f;
    std::vector<float> layer(size_t(4) * n * n);
    for (int c = 0; c < n; ++c) {
        KST::slopeVarianceLayer(n, waves, delta, c, layer.data());
        for (int b = 0; b < n; ++b)
            for (int a = 0; a < n; ++a) {
                const auto [vx, vy] = slopeVarianceTexel(waves, delta, n, a, b, c);
                const float* texel = &layer[size_t(4) * (a + n * b)];
                const std::string where = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
                // The x variance fills the first two channels and the y variance the last two.
                // FLOAT_EQ allows 4 units in the last place, which leaves room for a different
                // order of summing.
                ASSERT_FLOAT_EQ(texel[0], float(vx)) << where;
                ASSERT_FLOAT_EQ(texel[1], float(vx)) << where;
                ASSERT_FLOAT_EQ(texel[2], float(vy)) << where;
                ASSERT_FLOAT_EQ(texel[3], float(vy)) << where;
            }
    }
}

TEST(OceanButterfly, BitReversal) {
    // n sets how many bits are reversed: 100 is 01100100 in eight bits and turns into 00100110,
    // which is 38, while 1 of 8 has three bits and turns from 001 into 100, which is 4.
    const struct { int i, n, reversed; } cases[] = {
        {0, 256, 0}, {1, 256, 128}, {2, 256, 64}, {3, 256, 192}, {255, 256, 255}, {100, 256, 38}, {1, 8, 4}, {6, 8, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(KST::bitReverse(c.i, c.n), c.reversed) << c.i << "/" << c.n;
}

TEST(OceanButterfly, TableLayout) {
    // One row of n texels per pass, and n must be 2 to the power of passes.
    const int n = 256, passes = 8;
    const std::vector<float> table = KST::makeButterflyTable(n, passes);
    ASSERT_EQ(table.size(), size_t(4) * n * passes);
    for (int p = 0; p < passes; ++p) {
        // The distance between the two inputs, which is also half the length of a block in this
        // pass.
        const int inputs = 1 << p;
        for (int i = 0; i < n; ++i) {
            const float* t = &table[size_t(4) * (i + p * n)];
            const KST::ButterflyEntry e = KST::butterflyEntry(i, p, n, passes);
            ASSERT_EQ(t[0], float(e.input1));
            ASSERT_EQ(t[3], float(e.weightIm));
            // i1 is the block's start plus the place within its half, and i2 its partner. In pass
            // 2, i = 13 has inputs = 4, so i1 = 8 + 1 = 9 and i2 = 13; texels 9 and 13 read the
            // same pair.
            const int i1 = (i / (2 * inputs)) * 2 * inputs + i % inputs, i2 = i1 + inputs;
            // Only the first pass reads in bit-reversed order; the later ones take the results in
            // place.
            const int j1 = p == 0 ? KST::bitReverse(i1, n) : i1, j2 = p == 0 ? KST::bitReverse(i2, n) : i2;
            // Stored as texture coordinates of texel centres: index 128 of 256 becomes 128.5 /
            // 256.
            ASSERT_EQ(t[0], float((j1 + 0.5) / n)) << i << " pass " << p;
            ASSERT_EQ(t[1], float((j2 + 0.5) / n)) << i << " pass " << p;
            if (i == i2) {  // the partner holds the negated weight
                const float* first = &table[size_t(4) * (i1 + p * n)];
                ASSERT_EQ(t[2], -first[2]);
                ASSERT_EQ(t[3], -first[3]);
            }
        }
    }
    // Pass 0, texel 1: inputs 128 and 0 reversed... (i1 = 0, i2 = 1 -> j 0 and 128), weight -1.
    EXPECT_EQ(table[4 * 1 + 0], float(0.5 / n));
    EXPECT_EQ(table[4 * 1 + 1], float(128.5 / n));
    EXPECT_EQ(table[4 * 1 + 2], -1.0f);
}

// The eight passes on the CPU in double give FFTW's unnormalised inverse DFT.
TEST(OceanButterfly, PassesEqualFftwInverse) {
    const int n = 256, passes = 8;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<std::complex<double>> data(n);
    for (auto& v : data) v = {uniform(rng), uniform(rng)};

    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* out = fftw_alloc_complex(n);
    // Planned before the input is filled, because planning with some of FFTW's flags overwrites
    // the arrays. FFTW_BACKWARD is the transform with the positive exponent.
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_BACKWARD, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) in[i][0] = data[i].real(), in[i][1] = data[i].imag();
    fftw_execute(plan);

    for (int p = 0; p < passes; ++p) {
        // Results go to a separate array, since each value read in a pass serves two outputs and
        // must not be overwritten in between.
        std::vector<std::complex<double>> next(n);
        for (int i = 0; i < n; ++i) {
            const KST::ButterflyEntry e = KST::butterflyEntry(i, p, n, passes);
            // Undoes the texel-centre coordinate: 128.5 / 256 * 256 - 0.5 = 128. lround absorbs
            // rounding, where a plain cast could fall to the index below.
            const int j1 = int(std::lround(e.input1 * n - 0.5)), j2 = int(std::lround(e.input2 * n - 0.5));
            next[i] = data[j1] + std::complex<double>(e.weightRe, e.weightIm) * data[j2];
        }
        data.swap(next);
    }
    double largest = 0.0, worst = 0.0;
    for (int i = 0; i < n; ++i) {
        const std::complex<double> ref(out[i][0], out[i][1]);
        // The error is measured against the largest output, as a small output that comes from
        // cancelling terms would make a relative error of its own meaningless.
        largest = std::max(largest, std::abs(ref));
        worst = std::max(worst, std::abs(ref - data[i]));
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    EXPECT_LE(worst, 1e-7 * largest) << worst << " of " << largest;
}

TEST(OceanScreenGrid, SizesAndLayout) {
    // The figures fit points = floor(1.25 * size / 8) and cell = 8 / size: 600 rows give 93.75, so
    // 93 points, and a cell of 0.01333. 13 pixels give 2.03, so 2 points, enough for a single
    // cell.
    const struct { int w, h, nx, ny; float gridX, gridY; } cases[] = {
        {800, 600, 125, 93, 0.01f, 0.0133333f},
        {1280, 720, 200, 112, 0.00625f, 0.0111111f},
        {13, 13, 2, 2, 8.0f / 13, 8.0f / 13},
    };
    for (const auto& c : cases) {
        KST::ScreenGridMesh mesh;
        ASSERT_TRUE(KST::buildScreenGrid(c.w, c.h, mesh)) << c.w;
        EXPECT_EQ(mesh.nx, c.nx);
        EXPECT_EQ(mesh.ny, c.ny);
        ASSERT_EQ(mesh.vertices.size(), size_t(3) * c.nx * c.ny);
        ASSERT_EQ(mesh.indices.size(), size_t(6) * (c.nx - 1) * (c.ny - 1));
        // The grid reaches from -1.25 to 1.25 in each direction, a quarter beyond the screen's -1
        // to 1.
        EXPECT_FLOAT_EQ(mesh.vertices[0], -1.25f);
        EXPECT_FLOAT_EQ(mesh.vertices[1], -1.25f);
        EXPECT_FLOAT_EQ(mesh.vertices[3 * (c.nx * c.ny - 1)], 1.25f);
        EXPECT_FLOAT_EQ(mesh.vertices[3 * (c.nx * c.ny - 1) + 1], 1.25f);
        const uint32_t nx = uint32_t(c.nx);
        // Two triangles per cell, sharing the diagonal from vertex 1 to vertex nx; vertex nx
        // starts the second row.
        const uint32_t firstCell[6] = {0, 1, nx, nx, 1, nx + 1};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(mesh.indices[size_t(k)], firstCell[k]);
        EXPECT_EQ(mesh.indices.back(), nx * uint32_t(c.ny) - 1);
        float grid[2] = {0, 0};
        ASSERT_TRUE(KST::screenGridSize(c.w, c.h, grid));
        EXPECT_NEAR(grid[0], c.gridX, 1e-6f);
        EXPECT_NEAR(grid[1], c.gridY, 1e-6f);
    }
    const KST::ScreenGridMesh mesh800 = [] {
        KST::ScreenGridMesh m;
        KST::buildScreenGrid(800, 600, m);
        return m;
    }();
    EXPECT_EQ(mesh800.vertices.size() / 3, 11625u);
    EXPECT_EQ(mesh800.indices.size() / 3, size_t(124 * 92 * 2));
}

// The grid's points moved onto the corners of the renderer's 4 x 4 pixel
// blocks: each on a multiple of 4 pixels, at most 2 pixels from its place,
// in order along its row and column, and the outermost still at or beyond
// the screen's edges (the smallest grid reaches them exactly).
TEST(OceanScreenGrid, PointsOnPixelBlocksStayNearTheirPlacesAndCoverTheScreen) {
    // 1921 x 1081 and 13 x 15 are not multiples of 4, so there the screen's far edge falls inside
    // a block.
    const struct { int w, h; } cases[] = {{800, 600}, {1280, 720}, {480, 270}, {1921, 1081}, {13, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        KST::ScreenGridMesh mesh;
        float cell[2];
        ASSERT_TRUE(KST::buildScreenGrid(c.w, c.h, mesh));
        ASSERT_TRUE(KST::screenGridSize(c.w, c.h, cell));
        std::vector<float> moved;
        KST::screenGridOnPixelBlocks(mesh.vertices.data(), mesh.vertices.size() / 3, cell, moved);
        ASSERT_EQ(moved.size(), mesh.vertices.size());
        const int size[2] = {c.w, c.h}, count[2] = {mesh.nx, mesh.ny};
        for (int axis = 0; axis < 2; ++axis) {
            // Turns a coordinate from -1..1 into pixels, reading only the first row for x and the
            // first column for y. On 800 pixels the ends -1.25 and 1.25 land at -100 and 900.
            const auto pixels = [&](const std::vector<float>& v, int i) {
                const int col = axis == 0 ? i : 0, row = axis == 0 ? 0 : i;
                return (v[3 * (size_t(row) * mesh.nx + col) + size_t(axis)] * 0.5 + 0.5) * size[axis];
            };
            double before = -1e9;
            for (int i = 0; i < count[axis]; ++i) {
                const double at = pixels(moved, i);
                EXPECT_NEAR(at, 4.0 * std::round(at / 4.0), 1e-3) << "axis " << axis << ", point " << i;
                EXPECT_LE(std::abs(at - pixels(mesh.vertices, i)), 2.0 + 1e-3) << "axis " << axis << ", point " << i;
                // Neighbours may meet on the same block corner, but must not swap, which would
                // fold the triangles over.
                EXPECT_GE(at, before) << "axis " << axis << ", point " << i;
                before = at;
            }
            EXPECT_LE(pixels(moved, 0), 1e-3) << "axis " << axis;
            EXPECT_GE(pixels(moved, count[axis] - 1), size[axis] - 1e-3) << "axis " << axis;
        }
        // The third component of each vertex passes through unchanged.
        for (size_t k = 2; k < moved.size(); k += 3) EXPECT_EQ(moved[k], mesh.vertices[k]);
    }
}

TEST(OceanScreenGrid, UnusableViewportKeepsThePreviousGrid) {
    // 12 pixels are just too few: 1.25 * 12 / 8 = 1.875 leaves one point along that axis and so no
    // cell. Zero and negative sizes are refused likewise.
    const struct { int w, h; } cases[] = {{0, 0}, {12, 600}, {800, 12}, {-5, 600}};
    for (const auto& c : cases) {
        KST::ScreenGridMesh mesh;
        // A good grid goes in first, so that the refusal can be seen to leave all of it in place.
        ASSERT_TRUE(KST::buildScreenGrid(800, 600, mesh));
        EXPECT_FALSE(KST::buildScreenGrid(c.w, c.h, mesh)) << c.w << "x" << c.h;
        EXPECT_EQ(mesh.nx, 125);
        EXPECT_EQ(mesh.vertices.size(), size_t(3) * 11625);
        // These values must come back unchanged too, as a refused size writes nothing.
        float grid[2] = {0.01f, 0.02f};
        EXPECT_FALSE(KST::screenGridSize(c.w, c.h, grid));
        EXPECT_EQ(grid[0], 0.01f);
        EXPECT_EQ(grid[1], 0.02f);
    }
}

}  // namespace
