// ocean_math_waves.h: the ocean's waves at a time, made on the processor,
// without OpenSceneGraph: the four patches' spectra animated with the
// dispersion of gravity-capillary waves, ten complex inverse 2D FFTs (radix 2,
// in place, the butterfly table's passes along x and then along y) and the
// five layers the water's shaders read, as 16-bit floats with their mipmaps.
//
// Sections
//   1. Workers: a few persistent threads that share one job with the caller
//   2. 16-bit floats
//   3. The inverse FFT of ten complex planes at once
//   4. The wave field: five layers at a time t
//
// The five layers, after the transform, hold in their channels x, y, z, w:
//   0: heights of patches 1, 2, 3, 4 (m);
//   1: slopes dh/dx, dh/dy of patch 1, then of patch 2;
//   2: slopes dh/dx, dh/dy of patch 3, then of patch 4;
//   3: horizontal displacements x, y of patch 1, then of patch 2 (m);
//   4: horizontal displacements x, y of patch 3, then of patch 4 (m).
// The displacements are those of choppy waves, pointing away from the crests
// (the ocean's vertex shader subtracts them). Two real results share one
// complex transform (a + i b): h(-k) = conj(h(k)) makes each result real.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sky/ocean/ocean_math.h"

namespace KST {

// ---- 1. Workers ----------------------------------------------------------------
// Threads for the waves: one per two cores, at most four, at least one (the caller).
int oceanWaveThreads();
// `threads` in all, the caller being one of them; the others wait between jobs.
class OceanWorkers {
public:
    explicit OceanWorkers(int threads);
    ~OceanWorkers();
    OceanWorkers(const OceanWorkers&) = delete;
    OceanWorkers& operator=(const OceanWorkers&) = delete;
    int threads() const { return threads_; }
    // work(part) for every part in 0..parts-1, spread over the threads; returns when all are done.
    void run(int parts, const std::function<void(int)>& work);

private:
    struct Shared;
    int threads_;
    std::unique_ptr<Shared> shared_;
};

// ---- 2. 16-bit floats -------------------------------------------------------------
// IEEE half precision, rounded to nearest even; beyond 65504 infinity, NaN stays NaN.
uint16_t halfFromFloat(float value);
float floatFromHalf(uint16_t half);

// ---- 3. Inverse FFT ------------------------------------------------------------------
// Lanes of a texel: ten complex channels and two of padding, so that the
// butterflies' inner loops run over whole vectors. A texel is kWaveLanes
// real parts followed by their kWaveLanes imaginary parts.
constexpr int kWaveChannels = 10;
constexpr int kWaveLanes = 12;
constexpr int kWaveTexelFloats = 2 * kWaveLanes;

class OceanFft {
public:
    // n = 2^passes texels each way; the weights are the butterfly table's.
    OceanFft(int n, int passes);
    int size() const { return n_; }
    // The unnormalised inverse DFT (exp(+2 pi i k x / n)) of one line of n
    // texels `stride` floats apart, in place, whose texel x holds the input of
    // index bitReverse(x): the butterfly table's passes one after the other.
    void inverseLine(float* line, size_t stride) const;
    // The inverse 2D DFT of n x n texels (rows of n, row y at y n texels), in
    // place, whose texel (x, y) holds the input of (bitReverse(x), bitReverse(y)):
    // every row, then every column, over the workers.
    void inverse(float* texels, OceanWorkers& workers) const;

private:
    int n_, passes_;
    std::vector<float> weights_;  // pass p, texel i: re, im at 2 (p n + i)
    mutable std::vector<float> columns_;  // one column of n texels for each part of the columns
};

// ---- 4. Wave field ------------------------------------------------------------------
constexpr int kWaveLayers = 5;
// Texels of one layer with its mipmaps (n^2, then each halved level down to 1 x 1).
size_t waveLayerTexels(int n);
// Texel offset of mipmap level `level` (0 is n x n) in a layer.
size_t waveLevelOffset(int n, int level);

class OceanWaveField {
public:
    // The spectra (fftSize^2 texels of 4 floats each, patches 1-2 and 3-4, as
    // generateWaveSpectrum makes them) stay the caller's and must outlive the field.
    OceanWaveField(const OceanWaveParameters& p, const float* spectrum12, const float* spectrum34, int threads);
    ~OceanWaveField();
    int size() const { return fft_.size(); }
    // The waves at time t (s): each of layers[0..4] receives waveLayerTexels
    // texels of four 16-bit floats, level 0 and then its mipmaps, each texel
    // of a level the mean of its four below.
    void make(double t, uint16_t* const layers[kWaveLayers]);
    // Channel c (0..3) of layer l's texel (x, y) as the last make computed it,
    // in floats; 0 after releaseScratch.
    float value(int layer, int x, int y, int c) const;
    // Lets go the buffers a make works in and the tables of the texels'
    // wavenumbers (11 MB for a sea of 256 x 256 texels): a make writes every
    // value of the buffers before it reads one, and builds the tables again.
    void releaseScratch();
    size_t scratchBytes() const {
        return (texels_.capacity() + levels_.capacity() + inverseWavenumbers_.capacity()) * sizeof(float) +
               frequencies_.capacity() * sizeof(double);
    }

private:
    void makeWavenumberTables();
    void animate(double t, int firstRow, int endRow);
    void writeLevels01(int firstRow, int endRow, uint16_t* const layers[kWaveLayers]);
    OceanWaveParameters p_;
    const float* spectrum12_;
    const float* spectrum34_;
    OceanFft fft_;
    OceanWorkers workers_;
    std::vector<int> reversed_;
    std::vector<double> frequencies_;        // w(k) of each texel's four patches, rad/s
    std::vector<float> inverseWavenumbers_;  // 1 / |k| of the same (0 at k = 0)
    std::vector<float> texels_;  // n^2 texels of kWaveTexelFloats
    std::vector<float> levels_;  // levels 1.. of the five layers in floats, 20 a texel
};

}  // namespace KST
