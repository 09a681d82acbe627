// Tests of the ocean's waves on the processor: the 16-bit floats, the workers,
// the inverse FFT of ten complex planes against a direct DFT, and the five
// layers of a small sea at a time against the animated spectrum's direct DFT.
#include "sky/ocean/ocean_math_waves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;

TEST(OceanHalfFloat, RoundsToNearestEven) {
    const struct { float value; uint16_t half; } cases[] = {
        {0.0f, 0x0000},        {-0.0f, 0x8000},        {1.0f, 0x3c00},          {-2.0f, 0xc000},
        {0.5f, 0x3800},        {65504.0f, 0x7bff},     {65519.0f, 0x7bff},      {65520.0f, 0x7c00},
        {1e6f, 0x7c00},        {-1e6f, 0xfc00},        {6.1035156e-05f, 0x0400},  // smallest normal
        {5.9604645e-08f, 0x0001},                      // smallest subnormal
        {2.9802322e-08f, 0x0000},                      // half of it: ties to even, zero
        {4.4703484e-08f, 0x0001},                      // three quarters of it
        {1.0f + 1.0f / 2048.0f, 0x3c00},               // halfway 1 .. 1 + 2^-10: to even
        {1.0f + 3.0f / 2048.0f, 0x3c02},               // halfway 1 + 2^-10 .. 1 + 2^-9: to even
        {1.0f + 1.5f / 2048.0f, 0x3c01},               // past halfway
        {3.0517578e-05f, 0x0200},                      // a subnormal half exactly
        {std::numeric_limits<float>::infinity(), 0x7c00},
    };
    for (const auto& c : cases) EXPECT_EQ(KST::halfFromFloat(c.value), c.half) << c.value;
    EXPECT_EQ(KST::halfFromFloat(std::numeric_limits<float>::quiet_NaN()) & 0x7c00, 0x7c00);
    EXPECT_NE(KST::halfFromFloat(std::numeric_limits<float>::quiet_NaN()) & 0x03ff, 0);
    // Every half comes back as itself (NaNs aside).
    for (uint32_t h = 0; h < 0x10000; ++h) {
        if ((h & 0x7c00) == 0x7c00 && (h & 0x03ff)) continue;
        ASSERT_EQ(KST::halfFromFloat(KST::floatFromHalf(uint16_t(h))), h) << std::hex << h;
    }
}

TEST(OceanWorkers, EveryPartOnceInEveryJob) {
    for (int threads : {1, 2, 3, 4}) {
        KST::OceanWorkers workers(threads);
        EXPECT_EQ(workers.threads(), threads);
        for (int parts : {0, 1, 2, 7, 16, 100}) {
            for (int job = 0; job < 20; ++job) {
                std::vector<std::atomic<int>> runs(size_t(parts) + 1);
                workers.run(parts, [&](int part) { runs[size_t(part)].fetch_add(1); });
                for (int p = 0; p < parts; ++p)
                    ASSERT_EQ(runs[size_t(p)].load(), 1) << threads << " threads, part " << p << " of " << parts;
                ASSERT_EQ(runs[size_t(parts)].load(), 0);
            }
        }
    }
}

// Ten random complex n x n planes in a texel layout, and their direct inverse DFTs.
struct Planes {
    int n;
    std::vector<Complex> input;  // channel c, (x, y) at (c n + y) n + x
    explicit Planes(int size, unsigned seed) : n(size), input(size_t(KST::kWaveChannels) * size * size) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        for (Complex& v : input) v = {uniform(rng), uniform(rng)};
    }
    Complex dft(int c, int x, int y) const {
        Complex sum;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                sum += input[(size_t(c) * n + j) * n + i] * std::polar(1.0, 2.0 * M_PI * double(i * x + j * y) / n);
        return sum;
    }
};

TEST(OceanFft, TenPlanesEqualTheirDirectInverseDft) {
    for (int passes : {3, 4}) {
        const int n = 1 << passes;
        SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(n));
        const Planes planes(n, 17u + passes);
        std::vector<float> texels(size_t(n) * n * KST::kWaveTexelFloats, 99.0f);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float* re = &texels[(size_t(KST::bitReverse(y, n)) * n + KST::bitReverse(x, n)) * KST::kWaveTexelFloats];
                for (int c = 0; c < KST::kWaveLanes; ++c) {
                    const Complex v = c < KST::kWaveChannels ? planes.input[(size_t(c) * n + y) * n + x] : Complex();
                    re[c] = float(v.real()), re[KST::kWaveLanes + c] = float(v.imag());
                }
            }
        KST::OceanWorkers workers(3);
        KST::OceanFft(n, passes).inverse(texels.data(), workers);
        double worst = 0.0;
        for (int c = 0; c < KST::kWaveChannels; ++c)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const float* re = &texels[(size_t(y) * n + x) * KST::kWaveTexelFloats];
                    const Complex expected = planes.dft(c, x, y);
                    worst = std::max({worst, std::fabs(re[c] - expected.real()),
                                      std::fabs(re[KST::kWaveLanes + c] - expected.imag())});
                }
        // Inputs up to 1, sums of n^2 terms: float rounding only.
        EXPECT_LT(worst, 2e-6 * n * n);
    }
}

// A small sea: spectra of random numbers, the layers at two times against the
// animation and the direct DFT written out here.
class OceanWaveFieldTest : public ::testing::Test {
protected:
    static constexpr int kN = 16;
    void SetUp() override {
        p.fftSize = kN, p.fftPasses = 4;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        s12.resize(size_t(4) * kN * kN), s34.resize(s12.size());
        for (float& v : s12) v = uniform(rng);
        for (float& v : s34) v = uniform(rng);
    }
    // The ten channels at wave-vector texel (x, y) for time t.
    void animated(int x, int y, double t, Complex out[KST::kWaveChannels]) const {
        const int mx = (kN - x) % kN, my = (kN - y) % kN;
        Complex h[4], slope[4], disp[4];
        for (int q = 0; q < 4; ++q) {
            const float* spectrum = (q < 2 ? s12 : s34).data();
            const float* s = spectrum + 4 * (x + y * kN) + 2 * (q % 2);
            const float* c = spectrum + 4 * (mx + my * kN) + 2 * (q % 2);
            const double kx = 2.0 * M_PI * KST::spectrumIndex(x, kN) / p.gridSizes[q];
            const double ky = 2.0 * M_PI * KST::spectrumIndex(y, kN) / p.gridSizes[q];
            const double k = std::hypot(kx, ky);
            const double w = std::sqrt(9.81 * k * (1.0 + (k / 370.0) * (k / 370.0)));
            h[q] = Complex(s[0], s[1]) * std::polar(1.0, w * t) + std::conj(Complex(c[0], c[1])) * std::polar(1.0, -w * t);
            slope[q] = Complex(0, 1) * kx * h[q] - ky * h[q];
            disp[q] = k == 0.0 ? Complex() : slope[q] / k;
        }
        const Complex I(0, 1);
        out[0] = h[0] + I * h[1], out[1] = h[2] + I * h[3];
        for (int q = 0; q < 4; ++q) out[2 + q] = slope[q], out[6 + q] = disp[q];
    }
    // Layer l's level 0 in doubles: channel c of texel (x, y) at 4 ((y n + x)) + c.
    std::vector<double> expectedLayer(int l, double t) const {
        std::vector<Complex> planes(size_t(2) * kN * kN);
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x) {
                Complex channels[KST::kWaveChannels];
                animated(x, y, t, channels);
                planes[size_t(y) * kN + x] = channels[2 * l];
                planes[size_t(kN) * kN + size_t(y) * kN + x] = channels[2 * l + 1];
            }
        std::vector<double> out(size_t(4) * kN * kN);
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x)
                for (int pair = 0; pair < 2; ++pair) {
                    Complex sum;
                    for (int j = 0; j < kN; ++j)
                        for (int i = 0; i < kN; ++i)
                            sum += planes[size_t(pair) * kN * kN + size_t(j) * kN + i] *
                                   std::polar(1.0, 2.0 * M_PI * double(i * x + j * y) / kN);
                    out[4 * (size_t(y) * kN + x) + 2 * pair] = sum.real();
                    out[4 * (size_t(y) * kN + x) + 2 * pair + 1] = sum.imag();
                }
        return out;
    }
    KST::OceanWaveParameters p;
    std::vector<float> s12, s34;
};

TEST_F(OceanWaveFieldTest, LayersAreTheAnimatedSpectrumsInverseDft) {
    const size_t texels = KST::waveLayerTexels(kN);
    ASSERT_EQ(texels, size_t(256 + 64 + 16 + 4 + 1));
    KST::OceanWaveField field(p, s12.data(), s34.data(), 3);
    std::vector<uint16_t> layers[KST::kWaveLayers];
    uint16_t* out[KST::kWaveLayers];
    for (int l = 0; l < KST::kWaveLayers; ++l) layers[l].assign(4 * texels, 0xffff), out[l] = layers[l].data();
    // A time early in a movie, and one an hour in: the phases stay exact.
    for (double t : {12.5, 3600.25}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        field.make(t, out);
        for (int l = 0; l < KST::kWaveLayers; ++l) {
            const std::vector<double> expected = expectedLayer(l, t);
            double largest = 0.0, worst = 0.0, worstHalf = 0.0;
            for (int y = 0; y < kN; ++y)
                for (int x = 0; x < kN; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const double e = expected[4 * (size_t(y) * kN + x) + c];
                        largest = std::max(largest, std::fabs(e));
                        worst = std::max(worst, std::fabs(field.value(l, x, y, c) - e));
                        const float half = KST::floatFromHalf(layers[l][4 * (size_t(y) * kN + x) + c]);
                        const double f = field.value(l, x, y, c);
                        worstHalf = std::max(worstHalf, std::fabs(half - f) / std::max(std::fabs(f), 0x1p-14));
                    }
            EXPECT_GT(largest, 0.1) << "layer " << l;
            EXPECT_LT(worst, 1e-5 * largest) << "layer " << l;
            EXPECT_LE(worstHalf, 0x1p-11) << "layer " << l << ": the halves are the floats rounded";
        }
    }
}

// Each mipmap texel is the mean of its four below, down to the one texel of the
// last level, whose value is the layer's mean (the transform's input at k = 0).
TEST_F(OceanWaveFieldTest, MipmapsAreMeansOfTheirFourTexels) {
    KST::OceanWaveField field(p, s12.data(), s34.data(), 2);
    std::vector<uint16_t> layers[KST::kWaveLayers];
    uint16_t* out[KST::kWaveLayers];
    const size_t texels = KST::waveLayerTexels(kN);
    for (int l = 0; l < KST::kWaveLayers; ++l) layers[l].assign(4 * texels, 0xffff), out[l] = layers[l].data();
    field.make(7.0, out);
    for (int l = 0; l < KST::kWaveLayers; ++l)
        for (int c = 0; c < 4; ++c) {
            double mean = 0.0;
            for (int y = 0; y < kN; ++y)
                for (int x = 0; x < kN; ++x) mean += field.value(l, x, y, c) / (kN * kN);
            for (int level = 1, side = kN / 2; side > 0; ++level, side /= 2) {
                const size_t here = KST::waveLevelOffset(kN, level), above = KST::waveLevelOffset(kN, level - 1);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        double sum = 0.0, scale = 0.0;
                        for (int corner = 0; corner < 4; ++corner) {
                            const size_t at = above + size_t(2 * y + corner / 2) * 2 * side + 2 * x + corner % 2;
                            const double v = level == 1 ? field.value(l, 2 * x + corner % 2, 2 * y + corner / 2, c)
                                                        : KST::floatFromHalf(layers[l][4 * at + c]);
                            sum += v, scale = std::max(scale, std::fabs(v));
                        }
                        const float got = KST::floatFromHalf(layers[l][4 * (here + size_t(y) * side + x) + c]);
                        ASSERT_NEAR(got, sum / 4, 2e-3 * scale + 1e-6)
                            << "layer " << l << " channel " << c << " level " << level << " texel " << x << ", " << y;
                    }
            }
            const float last = KST::floatFromHalf(layers[l][4 * KST::waveLevelOffset(kN, 4) + c]);
            EXPECT_NEAR(last, mean, 2e-3 * std::fabs(mean) + 1e-4) << "layer " << l << " channel " << c;
        }
}

// A field whose working buffers were let go makes, once it takes them again,
// the waves to the bit of a field that kept them: at the first make, between
// makes and twice in a row, for two times.
TEST_F(OceanWaveFieldTest, ReleasedBuffersMakeTheSameWaves) {
    const size_t texels = KST::waveLayerTexels(kN);
    const auto make = [&](KST::OceanWaveField& field, double t) {
        std::vector<std::vector<uint16_t>> layers(KST::kWaveLayers, std::vector<uint16_t>(4 * texels, 0));
        uint16_t* out[KST::kWaveLayers];
        for (int l = 0; l < KST::kWaveLayers; ++l) out[l] = layers[size_t(l)].data();
        field.make(t, out);
        return layers;
    };
    const struct {
        const char* when;
        std::vector<int> releasesBefore;  // before the make at each of the times
    } kCases[] = {{"before the first make", {1, 0}}, {"between the makes", {0, 1}}, {"twice before each", {2, 2}}};
    const double kTimes[] = {12.5, 3600.0};
    for (const auto& c : kCases) {
        KST::OceanWaveField kept(p, s12.data(), s34.data(), 2), released(p, s12.data(), s34.data(), 2);
        for (int k = 0; k < 2; ++k) {
            for (int r = 0; r < c.releasesBefore[size_t(k)]; ++r) released.releaseScratch();
            if (c.releasesBefore[size_t(k)]) EXPECT_EQ(released.scratchBytes(), 0u) << c.when;
            EXPECT_EQ(make(released, kTimes[k]), make(kept, kTimes[k])) << c.when << ", t = " << kTimes[k];
            EXPECT_GT(released.scratchBytes(), 0u) << c.when;
            EXPECT_EQ(released.value(1, 3, 5, 2), kept.value(1, 3, 5, 2)) << c.when;
        }
    }
}

// One thread or four: the same numbers to the bit.
TEST_F(OceanWaveFieldTest, ThreadsMakeTheSameWaves) {
    const size_t texels = KST::waveLayerTexels(kN);
    std::vector<uint16_t> results[2][KST::kWaveLayers];
    int run = 0;
    for (int threads : {1, 4}) {
        KST::OceanWaveField field(p, s12.data(), s34.data(), threads);
        uint16_t* out[KST::kWaveLayers];
        for (int l = 0; l < KST::kWaveLayers; ++l) results[run][l].assign(4 * texels, 0), out[l] = results[run][l].data();
        field.make(42.0, out);
        ++run;
    }
    for (int l = 0; l < KST::kWaveLayers; ++l) EXPECT_EQ(results[0][l], results[1][l]) << "layer " << l;
}

}  // namespace
