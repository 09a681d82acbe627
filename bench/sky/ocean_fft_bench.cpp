// bench_ocean_fft: one frame of the ocean's wave animation on the graphics
// card (the init pass and the 16 butterfly passes of 256 x 256 texels into
// five float targets, timed to glFinish, under Xvfb) beside FFTW doing the
// same ten complex 256 x 256 inverse 2D transforms on the processor with a
// measured plan, in one run.
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <complex>
#include <memory>
#include <vector>

#include "geo/viewer_close.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "tests/sky/ocean_gl_support.h"

namespace {

constexpr int kN = 256;

class FinishDrawing : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo&) const override { glFinish(); }
};

void BM_OceanFftGpu(benchmark::State& state) {
    KST::setGfxFolder(programPath(KST_GFX_FOLDER).c_str());
    auto earth = std::make_unique<KST::Earth>(geo::MapNodeOptions{});
    osg::ref_ptr<KST::Ocean> ocean = new KST::Ocean;
    osg::ref_ptr<osg::Texture2D> setA[5];
    osg::ref_ptr<osg::Texture3D> slopeVariance;
    KST::createFftPipeline(*earth, *ocean, setA, slopeVariance);
    osg::ref_ptr<osgViewer::Viewer> viewer = ocean_test::offscreenViewer(ocean.get(), 32, 32);
    if (!viewer) {
        state.SkipWithError("no display");
        return;
    }
    viewer->getCamera()->setFinalDrawCallback(new FinishDrawing);
    for (int i = 0; i < 3; ++i) viewer->frame();  // programs compiled, slope-variance table made
    double t = 1.0;
    for (auto _ : state) {
        earth->setSimulationTime(t += 0.04);
        viewer->frame();
    }
    geo::closeViewer(viewer, "the ocean FFT benchmark");
    KST::setGfxFolder(u"");
}
BENCHMARK(BM_OceanFftGpu)->Unit(benchmark::kMillisecond)->UseRealTime();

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
