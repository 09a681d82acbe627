// The ocean's waves as the graphics card holds them under Xvfb: the five
// wave textures, made on the processor for one time and uploaded with their
// mipmaps, read back against FFTW's 2D inverse transform of the same
// animated spectrum (the animation written here from the dispersion); the
// slope-variance table is filled in the first frame only, with the sums of
// its formula; another second gives another sea.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>
#include <string>
#include <utility>

#include <osg/Camera>
#include <osg/Geode>
#include <osg/Geometry>

#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "tests/sky/ocean_gl_support.h"
#include "support/viewer_close.h"

using namespace KST;
using Complex = std::complex<double>;

namespace {

constexpr int kN = 256;

// The five layers the init pass makes for time t, in wave-vector space,
// from the spectra: layer l, complex pair q (0 or 1).
std::vector<Complex> animatedLayers(const float* s12, const float* s34, const float g[4], float t) {
    std::vector<Complex> out(size_t(10) * kN * kN);
    auto at = [&](int layer, int pair, int x, int y) -> Complex& {
        return out[(size_t(layer * 2 + pair) * kN + y) * kN + x];
    };
    for (int y = 0; y < kN; ++y)
        for (int x = 0; x < kN; ++x) {
            const int mx = (kN - x) % kN, my = (kN - y) % kN;
            const double i = x < kN / 2 ? x : x - kN, j = y < kN / 2 ? y : y - kN;
            Complex h[4], slope[4], disp[4];
            for (int p = 0; p < 4; ++p) {
                const float* s = (p < 2 ? s12 : s34) + 4 * (x + y * kN) + 2 * (p % 2);
                const float* c = (p < 2 ? s12 : s34) + 4 * (mx + my * kN) + 2 * (p % 2);
                const double kx = 6.2831853 * i / g[p], ky = 6.2831853 * j / g[p];
                const double k = std::hypot(kx, ky);
                const double w = std::sqrt(9.81 * k * (1.0 + (k / 370.0) * (k / 370.0)));
                const Complex h0(s[0], s[1]);
                const Complex h0c(c[0], c[1]);
                h[p] = h0 * std::polar(1.0, w * t) + std::conj(h0c) * std::polar(1.0, -w * t);
                slope[p] = Complex(0, 1) * kx * h[p] - ky * h[p];
                disp[p] = k == 0.0 ? Complex() : slope[p] / k;
            }
            const Complex I(0, 1);
            at(0, 0, x, y) = h[0] + I * h[1];
            at(0, 1, x, y) = h[2] + I * h[3];
            at(1, 0, x, y) = slope[0], at(1, 1, x, y) = slope[1];
            at(2, 0, x, y) = slope[2], at(2, 1, x, y) = slope[3];
            at(3, 0, x, y) = disp[0], at(3, 1, x, y) = disp[1];
            at(4, 0, x, y) = disp[2], at(4, 1, x, y) = disp[3];
        }
    return out;
}

// FFTW's unnormalised inverse 2D transform of each of the ten N x N planes.
void inverseTransforms(std::vector<Complex>& planes) {
    auto* data = reinterpret_cast<fftw_complex*>(planes.data());
    fftw_plan plan = fftw_plan_dft_2d(kN, kN, data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
    for (int plane = 0; plane < 10; ++plane)
        fftw_execute_dft(plan, data + size_t(plane) * kN * kN, data + size_t(plane) * kN * kN);
    fftw_destroy_plan(plan);
}

// One pipeline and viewer for the whole suite; a quad drawn under the wave
// textures and the table uploads them as the water would.
class OceanFftTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setGfxFolder(programPath(ocean_test::buildGfx()).c_str());
        earth_ = new Earth(geo::MapNodeOptions{});
        ocean_ = new Ocean;
        createFftPipeline(*earth_, *ocean_, results_, slopeTable_);
        osg::ref_ptr<osg::Geode> user = new osg::Geode;
        user->addDrawable(osg::createTexturedQuadGeometry(osg::Vec3(-1, -1, 0), osg::Vec3(2, 0, 0), osg::Vec3(0, 2, 0)));
        osg::StateSet* ss = user->getOrCreateStateSet();
        for (int i = 0; i < 5; ++i) ss->setTextureAttributeAndModes(i, results_[i].get(), osg::StateAttribute::ON);
        ss->setTextureAttributeAndModes(5, slopeTable_.get(), osg::StateAttribute::ON);
        ocean_->addChild(user.get());
        viewer_ = ocean_test::offscreenViewer(ocean_.get(), 32, 32);
        if (!viewer_) return;
        readBack_ = new ocean_test::TextureReadBack;
        for (auto& t : results_) readBack_->textures.push_back(t.get());
        readBack_->textures.push_back(slopeTable_.get());
        viewer_->getCamera()->setFinalDrawCallback(readBack_.get());
    }
    static void TearDownTestSuite() {
        geo::closeViewer(viewer_, "the ocean FFT test");
        readBack_ = nullptr;
        for (auto& t : results_) t = nullptr;
        slopeTable_ = nullptr;
        ocean_ = nullptr;
        delete earth_;
        setGfxFolder(u"");
    }
    void SetUp() override { ASSERT_TRUE(viewer_.valid()) << "no display"; }
    static SlopeVarianceCallback* variance() {
        return dynamic_cast<SlopeVarianceCallback*>(ocean_->getChild(0)->getCullCallback());
    }

    static inline Earth* earth_ = nullptr;
    static inline osg::ref_ptr<Ocean> ocean_;
    static inline osg::ref_ptr<osg::Texture2D> results_[5];
    static inline osg::ref_ptr<osg::Texture3D> slopeTable_;
    static inline osg::ref_ptr<osgViewer::Viewer> viewer_;
    static inline osg::ref_ptr<ocean_test::TextureReadBack> readBack_;
};

}  // namespace

TEST_F(OceanFftTest, WavesMatchFftwForOneTime) {
    ASSERT_EQ(ocean_->getNumChildren(), 3u);  // slope variance group, waves, the quad
    OceanWaveMaker* maker = oceanWaveMaker(*ocean_);
    ASSERT_NE(maker, nullptr);
    const float t = 12.5f;
    earth_->setSimulationTime(t);
    viewer_->frame();
    ASSERT_EQ(readBack_->data.size(), 6u);
    ASSERT_NE(variance()->tables(), nullptr);
    const OceanTables& tables = *variance()->tables();
    ASSERT_EQ(tables.spectrum12.size(), size_t(4) * kN * kN);

    std::vector<Complex> expected = animatedLayers(tables.spectrum12.data(), tables.spectrum34.data(), ocean_->gridSizes, t);
    inverseTransforms(expected);
    for (int layer = 0; layer < 5; ++layer) {
        const std::vector<float>& gpu = readBack_->data[layer];
        ASSERT_EQ(gpu.size(), size_t(4) * kN * kN);
        double largest = 0.0, worst = 0.0;
        for (int pair = 0; pair < 2; ++pair)
            for (size_t texel = 0; texel < size_t(kN) * kN; ++texel) {
                const Complex e = expected[size_t(layer * 2 + pair) * kN * kN + texel];
                const Complex g(gpu[4 * texel + 2 * pair], gpu[4 * texel + 2 * pair + 1]);
                largest = std::max({largest, std::fabs(e.real()), std::fabs(e.imag())});
                worst = std::max({worst, std::fabs(e.real() - g.real()), std::fabs(e.imag() - g.imag())});
            }
        EXPECT_GT(largest, 0.0) << "layer " << layer;
        // The numbers rounded to 16-bit floats once, on their way to the card.
        EXPECT_LE(worst, 6e-4 * largest) << "layer " << layer << ": largest " << largest << ", error " << worst;
    }
    // Heights are real: patch 1's heights run in metres for a 5 m/s wind.
    double largestHeight = 0.0;
    for (size_t texel = 0; texel < size_t(kN) * kN; ++texel)
        largestHeight = std::max(largestHeight, double(std::fabs(readBack_->data[0][4 * texel])));
    EXPECT_GT(largestHeight, 0.05);
    EXPECT_LT(largestHeight, 5.0);
}

// The water samples the waves at every distance: the five textures are
// trilinear, and the card holds their mipmaps as uploaded with the waves of
// this time, each texel of level 1 the mean of its four.
TEST_F(OceanFftTest, TheWavesReachTheCardWithTheirMipmaps) {
    for (const auto& t : results_) {
        EXPECT_EQ(t->getFilter(osg::Texture::MIN_FILTER), osg::Texture::LINEAR_MIPMAP_LINEAR);
        ASSERT_TRUE(t->getImage()->isMipmap());
        EXPECT_EQ(t->getImage()->getNumMipmapLevels(), 9u);
    }
    earth_->setSimulationTime(21.0);
    viewer_->frame();
    const std::vector<std::vector<float>> level0 = readBack_->data;
    readBack_->level = 1;
    viewer_->frame();
    readBack_->level = 0;
    for (int layer = 0; layer < 5; ++layer) {
        const std::vector<float>& level1 = readBack_->data[layer];
        ASSERT_EQ(level1.size(), size_t(4) * kN * kN / 4) << "layer " << layer;
        double largest = 0.0, worst = 0.0;
        for (int y = 0; y < kN / 2; ++y)
            for (int x = 0; x < kN / 2; ++x)
                for (int c = 0; c < 4; ++c) {
                    double mean = 0.0;
                    for (int corner = 0; corner < 4; ++corner)
                        mean += 0.25 * level0[layer][4 * (size_t(2 * y + corner / 2) * kN + 2 * x + corner % 2) + c];
                    largest = std::max(largest, std::fabs(mean));
                    worst = std::max(worst, std::fabs(mean - level1[4 * (size_t(y) * kN / 2 + x) + c]));
                }
        EXPECT_GT(largest, 0.0) << "layer " << layer;
        EXPECT_LE(worst, 2e-3 * largest) << "layer " << layer;
    }
}

// The waves are made on the processor: none of the ocean's groups draws a
// pass or carries a program of its own for them (the driver links and
// translates none).
TEST_F(OceanFftTest, TheWavesNeedNoPassesNorPrograms) {
    for (unsigned c = 0; c + 1 < ocean_->getNumChildren(); ++c) {
        osg::Node* child = ocean_->getChild(c);
        EXPECT_EQ(child->asCamera(), nullptr) << "child " << c;
        ASSERT_NE(child->asGroup(), nullptr) << "child " << c;
        EXPECT_EQ(child->asGroup()->getNumChildren(), 0u) << "child " << c;
        const osg::StateSet* ss = child->getStateSet();
        EXPECT_TRUE(!ss || !ss->getAttribute(osg::StateAttribute::PROGRAM)) << "child " << c;
    }
}

// Texel (a, b, c) of the slope-variance table summed straight from its
// formula over the spectrum images: var x and var y.
std::pair<double, double> slopeVarianceTexel(const float* s12, const float* s34, const float g[4], double delta,
                                             int a, int b, int c) {
    auto scale = [](int i) { return std::pow(i / 9.0, 4.0) * 10.0; };
    const double A = scale(a), C = scale(c), B = (2.0 * b / 9.0 - 1.0) * std::sqrt(A * C);
    double vx = 0.5 * delta, vy = 0.5 * delta;
    for (int y = 0; y < kN; ++y)
        for (int x = 0; x < kN; ++x)
            for (int p = 0; p < 4; ++p) {
                const float* h = (p < 2 ? s12 : s34) + 4 * (x + y * kN) + 2 * (p % 2);
                const double kx = 6.2831853 * (x < kN / 2 ? x : x - kN) / g[p];
                const double ky = 6.2831853 * (y < kN / 2 ? y : y - kN) / g[p];
                const double w = 1.0 - std::exp(-0.5 * (A * kx * kx + 2.0 * B * kx * ky + C * ky * ky));
                const double h2 = double(h[0]) * h[0] + double(h[1]) * h[1];
                vx += kx * kx * w * w * h2 * 2.0;
                vy += ky * ky * w * w * h2 * 2.0;
            }
    return {vx, vy};
}

TEST_F(OceanFftTest, SlopeVarianceMadeInTheFirstFrameOnly) {
    SlopeVarianceCallback* made = variance();
    ASSERT_NE(made, nullptr);
    viewer_->frame();
    EXPECT_TRUE(made->done);
    const unsigned uploads = slopeTable_->getImage()->getModifiedCount();
    for (int frame = 0; frame < 2; ++frame) viewer_->frame();
    EXPECT_EQ(slopeTable_->getImage()->getModifiedCount(), uploads);

    // Texel (0, 0, 0) filters nothing out: half the missing variance each way.
    const float missing = made->delta;
    const std::vector<float>& table = readBack_->data[5];
    ASSERT_EQ(table.size(), size_t(4) * 1000);
    EXPECT_GT(missing, 0.0f);
    EXPECT_NEAR(table[0], 0.5f * missing, 0.002f * missing);
    EXPECT_NEAR(table[2], 0.5f * missing, 0.002f * missing);
    // Wider footprints filter out more of the patches' waves, along both axes.
    auto at = [&](int a, int b, int c, int channel) { return table[4 * (a + 10 * (b + 10 * c)) + channel]; };
    for (int a = 1; a < 10; ++a) {
        EXPECT_GT(at(a, 5, 0, 0), at(a - 1, 5, 0, 0)) << a;
        EXPECT_GT(at(0, 5, a, 2), at(0, 5, a - 1, 2)) << a;
    }
    for (float v : table) ASSERT_TRUE(std::isfinite(v));

    // Texels across the table as the GPU holds them (16-bit floats) against the formula's sums.
    ASSERT_NE(made->tables(), nullptr);
    const float* s12 = made->tables()->spectrum12.data();
    const float* s34 = made->tables()->spectrum34.data();
    const int texels[][3] = {{0, 0, 0}, {9, 9, 9}, {3, 7, 5}, {9, 0, 2}, {0, 5, 9}, {5, 4, 1}, {1, 9, 8}};
    for (const auto& t : texels) {
        const auto [vx, vy] = slopeVarianceTexel(s12, s34, ocean_->gridSizes, missing, t[0], t[1], t[2]);
        const std::string where = std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]);
        EXPECT_NEAR(at(t[0], t[1], t[2], 0), vx, 1e-3 * vx) << where;
        EXPECT_NEAR(at(t[0], t[1], t[2], 1), vx, 1e-3 * vx) << where;
        EXPECT_NEAR(at(t[0], t[1], t[2], 2), vy, 1e-3 * vy) << where;
        EXPECT_NEAR(at(t[0], t[1], t[2], 3), vy, 1e-3 * vy) << where;
    }
}

TEST_F(OceanFftTest, AnotherSecondAnotherSea) {
    earth_->setSimulationTime(3.0);
    viewer_->frame();
    const std::vector<float> first = readBack_->data[0];
    earth_->setSimulationTime(4.0);
    viewer_->frame();
    double change = 0.0;
    for (size_t i = 0; i < first.size(); ++i) change = std::max(change, double(std::fabs(first[i] - readBack_->data[0][i])));
    EXPECT_GT(change, 0.01);
}
