// bench_ocean_fft: one frame of the ocean's wave animation: the waves made on
// the processor for a new time and uploaded with their mipmaps (a frame of a
// viewer drawing a quad under the five wave textures, timed to glFinish,
// under Xvfb; "cpu_ms" is the processor time of all the process's threads);
// the processor's part alone, on the ocean's threads and on one; the same
// five layers uploaded without mipmaps, the driver making them; and FFTW
// doing the same ten complex 256 x 256 inverse 2D transforms with a measured
// plan, in one run.
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <osg/Geode>
#include <osg/Geometry>

#include <ctime>
#include <complex>
#include <memory>
#include <vector>

#include "geo/viewer_close.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/ocean_math_waves.h"
#include "tests/sky/ocean_gl_support.h"

namespace {

constexpr int kN = 256;

class FinishDrawing : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo&) const override { glFinish(); }
};

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A quad drawn under the textures, so that each frame uploads what changed.
osg::ref_ptr<osg::Geode> quadUnder(osg::ref_ptr<osg::Texture2D> textures[5]) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(osg::createTexturedQuadGeometry(osg::Vec3(-1, -1, 0), osg::Vec3(2, 0, 0), osg::Vec3(0, 2, 0)));
    for (int i = 0; i < 5; ++i)
        geode->getOrCreateStateSet()->setTextureAttributeAndModes(i, textures[i].get(), osg::StateAttribute::ON);
    return geode;
}

void BM_OceanWavesFrame(benchmark::State& state) {
    KST::setGfxFolder(programPath(KST_GFX_FOLDER).c_str());
    auto earth = std::make_unique<KST::Earth>(geo::MapNodeOptions{});
    osg::ref_ptr<KST::Ocean> ocean = new KST::Ocean;
    osg::ref_ptr<osg::Texture2D> results[5];
    osg::ref_ptr<osg::Texture3D> slopeVariance;
    KST::createFftPipeline(*earth, *ocean, results, slopeVariance);
    ocean->addChild(quadUnder(results).get());
    osg::ref_ptr<osgViewer::Viewer> viewer = ocean_test::offscreenViewer(ocean.get(), 32, 32);
    if (!viewer) {
        state.SkipWithError("no display");
        return;
    }
    viewer->getCamera()->setFinalDrawCallback(new FinishDrawing);
    for (int i = 0; i < 3; ++i) viewer->frame();  // tables in, textures made
    double t = 1.0, cpu = 0.0;
    for (auto _ : state) {
        earth->setSimulationTime(t += 0.04);
        const double cpu0 = processCpuMs();
        viewer->frame();
        cpu += processCpuMs() - cpu0;
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    geo::closeViewer(viewer, "the ocean FFT benchmark");
    KST::setGfxFolder(u"");
}
BENCHMARK(BM_OceanWavesFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Spectra of the default sea's size, of plain numbers: the work does not depend on them.
struct Spectra {
    std::vector<float> s12, s34;
    Spectra() : s12(size_t(4) * kN * kN), s34(s12.size()) {
        for (size_t i = 0; i < s12.size(); ++i) s12[i] = float(i % 7) * 0.01f, s34[i] = float(i % 5) * 0.002f;
    }
};

void BM_OceanWaveField(benchmark::State& state) {
    const Spectra spectra;
    const int threads = state.range(0) ? int(state.range(0)) : KST::oceanWaveThreads();
    KST::OceanWaveField field(KST::OceanWaveParameters{}, spectra.s12.data(), spectra.s34.data(), threads);
    std::vector<uint16_t> layers[5];
    uint16_t* out[5];
    for (int i = 0; i < 5; ++i) layers[i].resize(4 * KST::waveLayerTexels(kN)), out[i] = layers[i].data();
    double t = 1.0, cpu = 0.0;
    for (auto _ : state) {
        const double cpu0 = processCpuMs();
        field.make(t += 0.04, out);
        cpu += processCpuMs() - cpu0;
        benchmark::DoNotOptimize(layers[0].data());
    }
    state.counters["threads"] = threads;
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_OceanWaveField)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The five layers' level 0 as 16-bit floats uploaded every frame to trilinear
// textures without mipmaps in their images: the driver makes the mipmaps.
void BM_WaveUploadDriverMipmaps(benchmark::State& state) {
    osg::ref_ptr<osg::Texture2D> textures[5];
    for (auto& texture : textures) {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(kN, kN, 1, GL_RGBA, 0x140B /* GL_HALF_FLOAT */);
        image->setInternalTextureFormat(0x881A /* GL_RGBA16F_ARB */);
        auto* halves = reinterpret_cast<uint16_t*>(image->data());
        for (size_t i = 0; i < size_t(4) * kN * kN; ++i) halves[i] = KST::halfFromFloat(float(i % 11) * 0.1f);
        texture = new osg::Texture2D(image.get());
        texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
        texture->setResizeNonPowerOfTwoHint(false);
    }
    osg::ref_ptr<osgViewer::Viewer> viewer = ocean_test::offscreenViewer(quadUnder(textures).get(), 32, 32);
    if (!viewer) {
        state.SkipWithError("no display");
        return;
    }
    viewer->getCamera()->setFinalDrawCallback(new FinishDrawing);
    for (int i = 0; i < 3; ++i) viewer->frame();
    double cpu = 0.0;
    for (auto _ : state) {
        for (auto& texture : textures) texture->getImage()->dirty();
        const double cpu0 = processCpuMs();
        viewer->frame();
        cpu += processCpuMs() - cpu0;
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    geo::closeViewer(viewer, "the ocean FFT benchmark");
}
BENCHMARK(BM_WaveUploadDriverMipmaps)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OceanFftFftw(benchmark::State& state) {
    std::vector<std::complex<double>> planes(size_t(10) * kN * kN, {0.25, -0.5});
    auto* data = reinterpret_cast<fftw_complex*>(planes.data());
    fftw_plan plan = fftw_plan_dft_2d(kN, kN, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = {double(i % 7) - 3.0, double(i % 5) - 2.0};
    for (auto _ : state) {
        for (int p = 0; p < 10; ++p) fftw_execute_dft(plan, data + size_t(p) * kN * kN, data + size_t(p) * kN * kN);
        benchmark::DoNotOptimize(planes.data());
    }
    fftw_destroy_plan(plan);
}
BENCHMARK(BM_OceanFftFftw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
