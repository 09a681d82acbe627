// ocean_math_waves.cpp: the ocean's waves on the processor (see the header).
#include "sky/ocean/ocean_math_waves.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace KST {

// ---- 1. Workers ------------------------------------------------------------------------

int oceanWaveThreads() { return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4); }

// A job is its parts, taken one by one off `next` by whoever is free. A
// worker joins a job under the lock (busy + 1) and leaves it under the lock;
// a job starts only once no worker is left in the one before, so no part
// counter is ever shared by two jobs.
struct OceanWorkers::Shared {
    std::mutex mutex;
    std::condition_variable wake, idle;
    const std::function<void(int)>* work = nullptr;
    int parts = 0;
    std::atomic<int> next{0};
    int busy = 0;
    unsigned job = 0;
    bool quit = false;
    std::vector<std::thread> threads;

    void take(const std::function<void(int)>& w, int count) {
        for (int part = next.fetch_add(1); part < count; part = next.fetch_add(1)) w(part);
    }
    void serve() {
        unsigned seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return quit || job != seen; });
            if (quit) return;
            seen = job;
            const std::function<void(int)>* w = work;
            const int count = parts;
            ++busy;
            lock.unlock();
            take(*w, count);
            lock.lock();
            if (--busy == 0) idle.notify_all();
        }
    }
};

OceanWorkers::OceanWorkers(int threads) : threads_(std::max(1, threads)), shared_(new Shared) {
    for (int i = 1; i < threads_; ++i) shared_->threads.emplace_back([s = shared_.get()] { s->serve(); });
}

OceanWorkers::~OceanWorkers() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->quit = true;
    }
    shared_->wake.notify_all();
    for (std::thread& t : shared_->threads) t.join();
}

void OceanWorkers::run(int parts, const std::function<void(int)>& work) {
    Shared& s = *shared_;
    if (s.threads.empty() || parts <= 1) {
        for (int part = 0; part < parts; ++part) work(part);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.idle.wait(lock, [&] { return s.busy == 0; });
        s.work = &work;
        s.parts = parts;
        s.next.store(0);
        ++s.job;
    }
    s.wake.notify_all();
    s.take(work, parts);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.idle.wait(lock, [&] { return s.busy == 0; });
}

// ---- 2. 16-bit floats -----------------------------------------------------------------

namespace {

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float floatOf(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// The conversion in the loops: one predictable branch for the usual normal
// number. A subnormal half comes out of a float addition that leaves its ten
// bits at the bottom, rounded to nearest even by the addition itself.
inline uint16_t toHalf(float value) {
    uint32_t x = bitsOf(value);
    const uint32_t sign = x & 0x80000000u;
    x ^= sign;
    uint32_t h;
    if (x >= 0x47800000u) {  // 65536 and beyond: infinity, NaN stays NaN
        h = x > 0x7f800000u ? 0x7e00u : 0x7c00u;
    } else if (x < 0x38800000u) {  // below 2^-14: a subnormal half or zero
        constexpr uint32_t kMagic = 126u << 23;
        h = bitsOf(floatOf(x) + floatOf(kMagic)) - kMagic;
    } else {  // 65520 up to 65536 round up into infinity here
        const uint32_t odd = (x >> 13) & 1u;
        h = (x + (uint32_t(15 - 127) << 23) + 0xfffu + odd) >> 13;
    }
    return uint16_t((sign >> 16) | h);
}

}  // namespace

uint16_t halfFromFloat(float value) { return toHalf(value); }

float floatFromHalf(uint16_t half) {
    const uint32_t sign = uint32_t(half & 0x8000u) << 16, exponent = (half >> 10) & 0x1fu, mantissa = half & 0x3ffu;
    uint32_t f;
    if (exponent == 0x1fu) {
        f = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) {
        f = sign | ((exponent + 127u - 15u) << 23) | (mantissa << 13);
    } else {
        const float subnormal = std::ldexp(float(mantissa), -24);
        return sign ? -subnormal : subnormal;
    }
    float out;
    std::memcpy(&out, &f, sizeof out);
    return out;
}

// ---- 3. Inverse FFT ----------------------------------------------------------------------

namespace {

// a, c = a + w c, a - w c, for every lane.
inline void butterfly(float* __restrict a, float* __restrict c, float wr, float wi) {
    for (int l = 0; l < kWaveLanes; ++l) {
        const float cr = c[l], ci = c[kWaveLanes + l];
        const float br = cr * wr - ci * wi, bi = cr * wi + ci * wr;
        const float ar = a[l], ai = a[kWaveLanes + l];
        a[l] = ar + br;
        a[kWaveLanes + l] = ai + bi;
        c[l] = ar - br;
        c[kWaveLanes + l] = ai - bi;
    }
}

// Parts of n lines: 16 lines a part for 256, at least one line.
int linesPerPart(int n) { return std::max(1, n / 16); }

}  // namespace

OceanFft::OceanFft(int n, int passes) : n_(n), passes_(passes), weights_(size_t(2) * n * passes) {
    // The table's weight of the first of each pair; the second's is its negation.
    const std::vector<float> table = makeButterflyTable(n, passes);
    for (size_t e = 0; e < size_t(n) * passes; ++e) {
        weights_[2 * e] = table[4 * e + 2];
        weights_[2 * e + 1] = table[4 * e + 3];
    }
    columns_.resize(size_t((n + linesPerPart(n) - 1) / linesPerPart(n)) * n * kWaveTexelFloats);
}

void OceanFft::inverseLine(float* line, size_t stride) const {
    for (int p = 0; p < passes_; ++p) {
        const int inputs = 1 << p;
        const float* w = &weights_[size_t(2) * p * n_];
        for (int block = 0; block < n_; block += 2 * inputs)
            for (int i = block; i < block + inputs; ++i)
                butterfly(line + i * stride, line + (i + inputs) * stride, w[2 * i], w[2 * i + 1]);
    }
}

void OceanFft::inverse(float* texels, OceanWorkers& workers) const {
    const int n = n_, lines = linesPerPart(n), parts = (n + lines - 1) / lines;
    const size_t row = size_t(n) * kWaveTexelFloats;
    workers.run(parts, [&](int part) {
        for (int y = part * lines; y < std::min(n, (part + 1) * lines); ++y)
            inverseLine(texels + y * row, kWaveTexelFloats);
    });
    // A column is gathered into the part's own line first: its texels lie a
    // row apart, a multiple of 4 KiB, and would all fall into the same few
    // cache sets.
    workers.run(parts, [&](int part) {
        float* column = columns_.data() + size_t(part) * row;
        for (int x = part * lines; x < std::min(n, (part + 1) * lines); ++x) {
            for (int y = 0; y < n; ++y)
                std::copy_n(texels + y * row + size_t(x) * kWaveTexelFloats, kWaveTexelFloats,
                            column + size_t(y) * kWaveTexelFloats);
            inverseLine(column, kWaveTexelFloats);
            for (int y = 0; y < n; ++y)
                std::copy_n(column + size_t(y) * kWaveTexelFloats, kWaveTexelFloats,
                            texels + y * row + size_t(x) * kWaveTexelFloats);
        }
    });
}

// ---- 4. Wave field ---------------------------------------------------------------------

size_t waveLevelOffset(int n, int level) {
    size_t offset = 0;
    for (int l = 0, side = n; l < level && side > 0; ++l, side /= 2) offset += size_t(side) * side;
    return offset;
}

size_t waveLayerTexels(int n) {
    size_t texels = 0;
    for (int side = n; side > 0; side /= 2) texels += size_t(side) * side;
    return texels;
}

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kGravity = 9.81;  // m/s^2, as the spectrum's dispersion
constexpr int kLevelFloats = 4 * kWaveLayers;  // a texel of every layer, in floats
}  // namespace

OceanWaveField::OceanWaveField(const OceanWaveParameters& p, const float* spectrum12, const float* spectrum34,
                               int threads)
    : p_(p),
      spectrum12_(spectrum12),
      spectrum34_(spectrum34),
      fft_(p.fftSize, p.fftPasses),
      workers_(threads),
      reversed_(size_t(p.fftSize)),
      texels_(size_t(p.fftSize) * p.fftSize * kWaveTexelFloats, 0.0f),
      levels_((waveLayerTexels(p.fftSize) - size_t(p.fftSize) * p.fftSize) * kLevelFloats, 0.0f) {
    for (int i = 0; i < p.fftSize; ++i) reversed_[size_t(i)] = bitReverse(i, p.fftSize);
    makeWavenumberTables();
}

// Each texel's dispersion w(k) = sqrt(9.81 k (1 + (k / km)^2)) and 1 / k, for
// each patch. The frequency in doubles: w t runs to some hundred thousand
// radians an hour, where a float's step is a hundredth.
void OceanWaveField::makeWavenumberTables() {
    const int n = p_.fftSize;
    frequencies_.resize(size_t(4) * n * n);
    inverseWavenumbers_.resize(frequencies_.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (int q = 0; q < 4; ++q) {
                const double scale = kTwoPi / p_.gridSizes[q];
                const double kx = spectrumIndex(x, n) * scale, ky = spectrumIndex(y, n) * scale;
                const double k = std::sqrt(kx * kx + ky * ky), ratio = k / p_.capillaryWavenumber;
                const size_t at = 4 * (size_t(x) + size_t(y) * n) + q;
                frequencies_[at] = std::sqrt(kGravity * k * (1.0 + ratio * ratio));
                inverseWavenumbers_[at] = k == 0.0 ? 0.0f : float(1.0 / k);
            }
}

OceanWaveField::~OceanWaveField() = default;

// h(k, t) = h0(k) e^(i w t) + conj(h0(-k)) e^(-i w t) for each patch, which
// makes h(-k) = conj(h(k)); the ten channels of each texel written where the
// transform takes its input, at the texel's bit-reversed place.
void OceanWaveField::animate(double t, int firstRow, int endRow) {
    const int n = size();
    float scale[4];
    for (int p = 0; p < 4; ++p) scale[p] = float(kTwoPi / p_.gridSizes[p]);
    for (int y = firstRow; y < endRow; ++y) {
        const int my = (n - y) % n;
        const float iy = float(spectrumIndex(y, n));
        float* row = texels_.data() + size_t(reversed_[size_t(y)]) * n * kWaveTexelFloats;
        for (int x = 0; x < n; ++x) {
            const int mx = (n - x) % n;
            const float ix = float(spectrumIndex(x, n));
            const size_t texel = size_t(x) + size_t(y) * n;
            float hr[4], hi[4], sr[4], si[4];
            for (int p = 0; p < 4; ++p) {
                const float* spectrum = p < 2 ? spectrum12_ : spectrum34_;
                const float* s = spectrum + 4 * texel + 2 * (p % 2);
                const float* c = spectrum + 4 * (size_t(mx) + size_t(my) * n) + 2 * (p % 2);
                const double phase = frequencies_[4 * texel + p] * t;
                const float turn = float(phase - kTwoPi * std::floor(phase * (1.0 / kTwoPi)));
                const float cw = std::cos(turn), sw = std::sin(turn);
                hr[p] = (s[0] + c[0]) * cw - (s[1] + c[1]) * sw;
                hi[p] = (s[0] - c[0]) * sw + (s[1] - c[1]) * cw;
                // i kx h + i (i ky h): the x slope in the real part, the y slope in the imaginary part.
                const float kx = ix * scale[p], ky = iy * scale[p];
                sr[p] = -kx * hi[p] - ky * hr[p];
                si[p] = kx * hr[p] - ky * hi[p];
            }
            const float* inverseK = &inverseWavenumbers_[4 * texel];
            float* re = row + size_t(reversed_[size_t(x)]) * kWaveTexelFloats;
            float* im = re + kWaveLanes;
            re[0] = hr[0] - hi[1], im[0] = hi[0] + hr[1];  // h1 + i h2
            re[1] = hr[2] - hi[3], im[1] = hi[2] + hr[3];  // h3 + i h4
            for (int p = 0; p < 4; ++p) {
                re[2 + p] = sr[p], im[2 + p] = si[p];
                re[6 + p] = sr[p] * inverseK[p], im[6 + p] = si[p] * inverseK[p];
            }
            for (int l = kWaveChannels; l < kWaveLanes; ++l) re[l] = im[l] = 0.0f;
        }
    }
}

// Level 0 of rows firstRow..endRow (an even band) in halves, and the level-1
// texels of those rows as the mean of their four, in floats and in halves.
void OceanWaveField::writeLevels01(int firstRow, int endRow, uint16_t* const layers[kWaveLayers]) {
    const int n = size(), half = std::max(1, n / 2);
    for (int y = firstRow; y < endRow; ++y)
        for (int x = 0; x < n; ++x) {
            const float* re = texels_.data() + (size_t(y) * n + x) * kWaveTexelFloats;
            const float* im = re + kWaveLanes;
            for (int l = 0; l < kWaveLayers; ++l) {
                uint16_t* out = layers[l] + 4 * (size_t(y) * n + x);
                out[0] = toHalf(re[2 * l]), out[1] = toHalf(im[2 * l]);
                out[2] = toHalf(re[2 * l + 1]), out[3] = toHalf(im[2 * l + 1]);
            }
        }
    if (n < 2) return;
    for (int y = firstRow / 2; y < endRow / 2; ++y)
        for (int x = 0; x < half; ++x) {
            float* mean = levels_.data() + (size_t(y) * half + x) * kLevelFloats;
            std::fill_n(mean, kLevelFloats, 0.0f);
            for (int corner = 0; corner < 4; ++corner) {
                const float* re =
                    texels_.data() + (size_t(2 * y + corner / 2) * n + 2 * x + corner % 2) * kWaveTexelFloats;
                const float* im = re + kWaveLanes;
                for (int l = 0; l < kWaveLayers; ++l) {
                    mean[4 * l] += re[2 * l], mean[4 * l + 1] += im[2 * l];
                    mean[4 * l + 2] += re[2 * l + 1], mean[4 * l + 3] += im[2 * l + 1];
                }
            }
            for (int c = 0; c < kLevelFloats; ++c) mean[c] *= 0.25f;
            const size_t at = waveLevelOffset(n, 1) + size_t(y) * half + x;
            for (int l = 0; l < kWaveLayers; ++l)
                for (int c = 0; c < 4; ++c) layers[l][4 * at + c] = toHalf(mean[4 * l + c]);
        }
}

void OceanWaveField::releaseScratch() {
    std::vector<float>().swap(texels_);
    std::vector<float>().swap(levels_);
    std::vector<double>().swap(frequencies_);
    std::vector<float>().swap(inverseWavenumbers_);
}

void OceanWaveField::make(double t, uint16_t* const layers[kWaveLayers]) {
    const int n = size(), lines = std::max(2, n / 16), parts = (n + lines - 1) / lines;
    texels_.resize(size_t(n) * n * kWaveTexelFloats);
    levels_.resize((waveLayerTexels(n) - size_t(n) * n) * kLevelFloats);
    if (frequencies_.empty()) makeWavenumberTables();
    workers_.run(parts, [&](int part) { animate(t, part * lines, std::min(n, (part + 1) * lines)); });
    fft_.inverse(texels_.data(), workers_);
    workers_.run(parts, [&](int part) { writeLevels01(part * lines, std::min(n, (part + 1) * lines), layers); });
    // The small levels from the one above, on this thread.
    const size_t levelOne = waveLevelOffset(n, 1);
    for (int level = 2, side = n / 4; side > 0; ++level, side /= 2) {
        const float* above = levels_.data() + (waveLevelOffset(n, level - 1) - levelOne) * kLevelFloats;
        float* here = levels_.data() + (waveLevelOffset(n, level) - levelOne) * kLevelFloats;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                float* mean = here + (size_t(y) * side + x) * kLevelFloats;
                for (int c = 0; c < kLevelFloats; ++c) {
                    float sum = 0.0f;
                    for (int corner = 0; corner < 4; ++corner)
                        sum += above[(size_t(2 * y + corner / 2) * 2 * side + 2 * x + corner % 2) * kLevelFloats + c];
                    mean[c] = 0.25f * sum;
                }
                const size_t at = waveLevelOffset(n, level) + size_t(y) * side + x;
                for (int l = 0; l < kWaveLayers; ++l)
                    for (int c = 0; c < 4; ++c) layers[l][4 * at + c] = toHalf(mean[4 * l + c]);
            }
    }
}

float OceanWaveField::value(int layer, int x, int y, int c) const {
    if (texels_.empty()) return 0.0f;
    const float* re = texels_.data() + (size_t(y) * size() + x) * kWaveTexelFloats;
    const int channel = 2 * layer + c / 2;
    return c % 2 == 0 ? re[channel] : re[kWaveLanes + channel];
}

}  // namespace KST
