// supersample_kernel.h: the area-average kernel shared by the instruction-set
// builds (interpolation 8, factors at most 1), private to imaging/.
//
// Every output is the mean of the source area it covers: whole rows and
// columns count fully, the rows and columns cut by the area's edges with the
// fraction inside. A cell whose area would reach past the region's last row
// or column is averaged over the pixels it has; nothing outside the region is
// read.
//
// The builds differ only in the order of their long float sums (float
// addition is not associative); a build passes that order as a `Sums` policy:
//   static float run(buf, P, c, s, m, G, kind, ssCase, K)
//     adds buffer pixels s .. s + m - 1 of channel c (pixel stride P) to G;
//   static constexpr bool kOneByOneChannels
//     true when the three- and four-channel sums run one by one, which lets
//     the 8-bit kernels convert all channels of a pixel in one register;
//   static __m128 channelLanes(cell, buf, P, K) (optional)
//     those sums in another order, all channels of a cell in one register.
//
// Sections
//   1. Row accumulation (integer sums with SSE2, float sums)
//   2. Vertical pass: whole and weighted rows into the work buffer
//   3. Horizontal pass: cells of columns, run sums, conversion
//   4. The kernel template
#pragma once

#include "imaging/imaging_internal.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace supersample_detail {

constexpr double kTol = 1e-7;

template <typename T>
const T* rowAt(const void* base, int64_t row, int32_t step) {
    return reinterpret_cast<const T*>(static_cast<const uint8_t*>(base) + row * step);
}

// ---- 1. Row accumulation -------------------------------------------------------------------------

// out[i] = sum of `rows` rows of n consecutive bytes (int32, wrapping).
__attribute__((target("sse3"))) inline void sumRowsFlat8u(const uint8_t* src, int32_t srcStep, uint32_t n, int32_t rows,
                                                   int32_t* out) {
    const __m128i z = _mm_setzero_si128();
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i a0 = z, a1 = z, a2 = z, a3 = z;
        const uint8_t* s = src + i;
        for (int32_t r = 0; r < rows; ++r, s += srcStep) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i lo = _mm_unpacklo_epi8(v, z), hi = _mm_unpackhi_epi8(v, z);
            a0 = _mm_add_epi32(a0, _mm_unpacklo_epi16(lo, z));
            a1 = _mm_add_epi32(a1, _mm_unpackhi_epi16(lo, z));
            a2 = _mm_add_epi32(a2, _mm_unpacklo_epi16(hi, z));
            a3 = _mm_add_epi32(a3, _mm_unpackhi_epi16(hi, z));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), a0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), a1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), a2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 12), a3);
    }
    for (; i < n; ++i) {
        uint32_t sum = 0;
        const uint8_t* s = src + i;
        for (int32_t r = 0; r < rows; ++r, s += srcStep) sum += *s;
        out[i] = int32_t(sum);
    }
}

// Generic column sums over `count` pixels of `stride` elements, first C of each.
template <typename T, typename S>
void sumRowsGeneric(const T* src, int32_t srcStep, uint32_t count, int32_t rows, S* out, int32_t stride, int32_t C) {
    using U = typename std::conditional<std::is_same<S, float>::value, float, uint32_t>::type;
    for (uint32_t p = 0; p < count; ++p)
        for (int32_t c = 0; c < C; ++c) {
            U sum = U(0);
            for (int32_t r = 0; r < rows; ++r) sum = sum + U(rowAt<T>(src, r, srcStep)[size_t(p) * stride + c]);
            out[size_t(p) * stride + c] = S(sum);
        }
}

// ---- 2. Vertical pass ------------------------------------------------------------------------------

// Adds one source row of `win` pixels into the float buffer: exact for weight
// 1, otherwise each element times w in double, rounded to float, then added.
template <typename T>
void addRow(const T* row, int32_t win, int32_t P, int32_t C, float* buf, double w, bool whole) {
    for (int32_t p = 0; p < win; ++p)
        for (int32_t c = 0; c < C; ++c) {
            const size_t i = size_t(p) * P + c;
            buf[i] += whole ? float(row[i]) : float(double(row[i]) * w);
        }
}

// The same for a contiguous row of n bytes, eight at a time: the weighted
// products are formed in double and rounded to float like the scalar form.
__attribute__((target("sse3"))) inline void addRow8u(const uint8_t* row, int32_t n, float* buf, double w, bool whole) {
    const __m128i z = _mm_setzero_si128();
    const __m128d wd = _mm_set1_pd(w);
    auto weigh = [&](__m128i v32) {
        const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(v32), wd));
        const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(v32, 8)), wd));
        return _mm_movelh_ps(lo, hi);
    };
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), z);
        const __m128i lo = _mm_unpacklo_epi16(v16, z), hi = _mm_unpackhi_epi16(v16, z);
        const __m128 a = whole ? _mm_cvtepi32_ps(lo) : weigh(lo);
        const __m128 b = whole ? _mm_cvtepi32_ps(hi) : weigh(hi);
        _mm_storeu_ps(buf + i, _mm_add_ps(_mm_loadu_ps(buf + i), a));
        _mm_storeu_ps(buf + i + 4, _mm_add_ps(_mm_loadu_ps(buf + i + 4), b));
    }
    for (; i < n; ++i) buf[i] += whole ? float(row[i]) : float(double(row[i]) * w);
}

template <typename T>
void addRowAny(const T* row, int32_t win, int32_t P, int32_t C, float* buf, double w, bool whole) {
    if constexpr (std::is_same<T, uint8_t>::value) {
        if (P == C) return addRow8u(row, win * P, buf, w, whole);
    }
    addRow<T>(row, win, P, C, buf, w, whole);
}

struct RowWalk {
    int64_t r = 0;  // next source row
    double carried = 0.0;  // weight the previous output gave the carried row
};

// Vertical pass of output row i; returns the row weight added and sets cut
// when rows past the region were left out.
template <typename T, typename B>
double verticalPass(const SupersampleJob& job, int32_t i, RowWalk& walk, int32_t P, int32_t C, B* buf, bool& cut) {
    cut = false;
    const int32_t sy = int32_t(job.invY);
    const double fy = job.invY - sy;
    const bool yFractional = job.ssCase & 1;
    auto add = [&](double w, bool whole) -> double {
        if (walk.r >= job.srcRows) {  // past the region: the cell keeps what it has
            cut = true;
            return 0.0;
        }
        addRowAny<T>(rowAt<T>(job.src, walk.r, job.srcStep), job.win, P, C, reinterpret_cast<float*>(buf), w, whole);
        return w;
    };
    if (!yFractional) {
        const int32_t rows = int32_t(std::min<int64_t>(sy, std::max<int64_t>(0, job.srcRows - walk.r)));
        const T* first = rowAt<T>(job.src, walk.r, job.srcStep);
        if (rows > 0) {
            if constexpr (std::is_same<B, int32_t>::value) {
                if constexpr (std::is_same<T, uint8_t>::value) {
                    if (P == C) sumRowsFlat8u(first, job.srcStep, uint32_t(job.win) * P, rows, buf);
                    else sumRowsGeneric(first, job.srcStep, uint32_t(job.win), rows, buf, P, C);
                } else {
                    sumRowsGeneric(first, job.srcStep, uint32_t(job.win), rows, buf, P, C);
                }
            } else {
                for (int32_t k = 0; k < rows; ++k)
                    addRowAny<T>(rowAt<T>(job.src, walk.r + k, job.srcStep), job.win, P, C, buf, 1.0, true);
            }
        }
        walk.r += sy;
        cut = rows < sy;
        return rows;
    }
    double total = 0.0;
    if (i == 0) {
        for (int32_t k = 0; k < sy; ++k, ++walk.r) total += add(1.0, true);
        total += add(fy, false);
        walk.carried = fy;
        return total;
    }
    const double K = 1.0 - walk.carried;
    const double R = job.invY - K;
    const int64_t n = int64_t(std::floor(R + kTol));
    walk.carried = R - double(n);
    if (K > kTol) total += add(K, false);
    ++walk.r;
    for (int64_t k = 0; k < n; ++k, ++walk.r) total += add(1.0, true);
    if (walk.carried > kTol) total += add(walk.carried, false);
    return total;
}

// ---- 3. Horizontal pass -------------------------------------------------------------------------------

// The columns of one output: an optional weighted first column, a run of
// whole columns, an optional weighted last column; clipped to the window.
// Which sum of the walks a cell's run is: a group of a whole-x row, the first
// window of the pixel walk, or a later window's run.
enum class CellKind : uint8_t { Group, FirstWindow, Run };

struct Cell {
    CellKind kind = CellKind::Group;
    int32_t firstCol = -1;
    double firstW = 0.0;
    int32_t runStart = 0, runLen = 0;
    int32_t lastCol = -1;
    double lastW = 0.0;
    double weight = 0.0;  // total weight actually inside the window
    bool cut = false;     // part of the area lies past the window
};

struct ColumnWalk {
    int32_t u = 0;
    double J = 0.0;
};

inline Cell nextCell(const SupersampleJob& job, int32_t j, ColumnWalk& walk) {
    const int32_t sx = int32_t(job.invX);
    Cell cell;
    // Starts in 64 bits: near a 2^31-column region the next start may pass INT32_MAX.
    auto clipRun = [&](int64_t start, int64_t len) {
        cell.runStart = int32_t(std::min<int64_t>(start, job.win));
        cell.runLen = int32_t(std::max<int64_t>(0, std::min<int64_t>(len, int64_t(job.win) - start)));
        cell.weight += cell.runLen;
        if (cell.runLen < len) cell.cut = true;
    };
    if (!(job.ssCase & 2)) {
        clipRun(int64_t(j) * sx, sx);
        return cell;
    }
    const double fx = job.invX - sx;
    cell.kind = j == 0 ? CellKind::FirstWindow : CellKind::Run;
    if (j == 0) {
        clipRun(0, sx);
        if (sx < job.win) cell.lastCol = sx, cell.lastW = fx, cell.weight += fx;
        else cell.cut = true;
        walk.u = sx;
        walk.J = fx;
        return cell;
    }
    const double K = 1.0 - walk.J;
    const double R = job.invX - K;
    const int64_t n = int64_t(std::floor(R + kTol));
    walk.J = R - double(n);
    if (K > kTol && walk.u < job.win) cell.firstCol = walk.u, cell.firstW = K, cell.weight += K;
    else if (K > kTol) cell.cut = true;
    clipRun(int64_t(walk.u) + 1, n);
    walk.u = int32_t(std::min<int64_t>(int64_t(walk.u) + n + 1, INT32_MAX));
    if (walk.J > kTol && walk.u < job.win) cell.lastCol = walk.u, cell.lastW = walk.J, cell.weight += walk.J;
    else if (walk.J > kTol) cell.cut = true;
    return cell;
}

// Adds buffer pixels s .. s + m - 1 of one channel to G. The one-channel
// kernels use a blocked order tied to the buffer's alignment: one by one up
// to a multiple of `align` elements, then two four-lane sums of eight per step.
inline float runSum(const float* buf, int32_t P, int32_t c, int32_t s, int32_t m, float G, bool blocked,
                    int32_t align = 4) {
    const int32_t a = (align - s % align) % align;
    if (!blocked || m < a + 8) {
        for (int32_t k = 0; k < m; ++k) G += buf[size_t(s + k) * P + c];
        return G;
    }
    for (int32_t k = 0; k < a; ++k) G += buf[s + k];
    float A[4] = {G, 0.0f, 0.0f, 0.0f}, B[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t end = m - (m - a) % 8;
    int32_t k = a;
    for (; k < end; k += 8)
        for (int l = 0; l < 4; ++l) {
            A[l] += buf[s + k + l];
            B[l] += buf[s + k + 4 + l];
        }
    float Cs[4];
    for (int l = 0; l < 4; ++l) Cs[l] = A[l] + B[l];
    G = (Cs[0] + Cs[1]) + (Cs[2] + Cs[3]);
    for (; k < m; ++k) G += buf[s + k];
    return G;
}

template <typename Sums>
float cellSumFloat(const Cell& cell, const float* buf, int32_t P, int32_t c, int32_t ssCase, int32_t K) {
    float G = cell.firstCol >= 0 ? float(cell.firstW * buf[size_t(cell.firstCol) * P + c]) : 0.0f;
    G = Sums::run(buf, P, c, cell.runStart, cell.runLen, G, cell.kind, ssCase, K);
    if (cell.lastCol >= 0) G += float(double(buf[size_t(cell.lastCol) * P + c]) * cell.lastW);
    return G;
}

// 64-bit: a 16-bit window of more than 65537 pixels would pass 2^32.
inline uint64_t cellSumInt(const Cell& cell, const int32_t* buf, int32_t P, int32_t c) {
    uint64_t sum = 0;
    for (int32_t k = 0; k < cell.runLen; ++k) sum += uint32_t(buf[size_t(cell.runStart + k) * P + c]);
    return sum;
}

// Three or four channels of one output at once, one lane per channel, each
// lane in the order of the scalar sum; converted and stored as bytes.
__attribute__((target("sse3"))) inline __m128 weighLanes(__m128 v, double w) {
    const __m128d wd = _mm_set1_pd(w);
    const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(v), wd));
    const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), wd));
    return _mm_movelh_ps(lo, hi);
}

// Whether a Sums policy sums the three or four channels of a cell in one
// register itself: static __m128 channelLanes(cell, buf, P, K).
template <typename S, typename = void>
struct HasChannelLanes : std::false_type {};
template <typename S>
struct HasChannelLanes<S, std::enable_if_t<(sizeof(S::channelLanes(std::declval<const Cell&>(), nullptr, 0, 0)) > 0)>>
    : std::true_type {};

// The channel sums of a cell, one lane per channel, each lane one by one.
__attribute__((target("sse3"))) inline __m128 cellLanesOneByOne(const Cell& cell, const float* buf, int32_t P) {
    __m128 G = cell.firstCol >= 0 ? weighLanes(_mm_loadu_ps(buf + size_t(cell.firstCol) * P), cell.firstW)
                                  : _mm_setzero_ps();
    for (int32_t k = 0; k < cell.runLen; ++k) G = _mm_add_ps(G, _mm_loadu_ps(buf + size_t(cell.runStart + k) * P));
    if (cell.lastCol >= 0) G = _mm_add_ps(G, weighLanes(_mm_loadu_ps(buf + size_t(cell.lastCol) * P), cell.lastW));
    return G;
}

// The first K lanes of G times scale, + 0.5, truncated, saturated to bytes.
__attribute__((target("sse3"))) inline void lanesToBytes(__m128 G, double scale, uint8_t* out, int32_t K) {
    const __m128d sc = _mm_set1_pd(scale), half = _mm_set1_pd(0.5);
    const __m128i lo = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(G), sc), half));
    const __m128i hi = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(G, G)), sc), half));
    const __m128i i32 = _mm_unpacklo_epi64(lo, hi);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(i32, i32), i32);
    const uint32_t v = uint32_t(_mm_cvtsi128_si32(bytes));
    if (K == 4) std::memcpy(out, &v, 4);
    else out[0] = uint8_t(v), out[1] = uint8_t(v >> 8), out[2] = uint8_t(v >> 16);
}

template <typename Sums>
void cellToBytes(const Cell& cell, const float* buf, int32_t P, double scale, uint8_t* out, int32_t K) {
    if constexpr (HasChannelLanes<Sums>::value) lanesToBytes(Sums::channelLanes(cell, buf, P, K), scale, out, K);
    else lanesToBytes(cellLanesOneByOne(cell, buf, P), scale, out, K);
}

// One-channel rows: the finished sums of four outputs converted at once.
__attribute__((target("sse3"))) inline void sumsToBytes(const float* sums, const double* scale, int32_t n, uint8_t* out) {
    const __m128d half = _mm_set1_pd(0.5);
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128 G = _mm_loadu_ps(sums + j);
        const __m128i lo = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(G), _mm_loadu_pd(scale + j)), half));
        const __m128i hi = _mm_cvttpd_epi32(
            _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(G, G)), _mm_loadu_pd(scale + j + 2)), half));
        const __m128i i32 = _mm_unpacklo_epi64(lo, hi);
        const uint32_t v = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(i32, i32), i32)));
        std::memcpy(out + j, &v, 4);
    }
    for (; j < n; ++j) {
        const double d = double(sums[j]) * scale[j] + 0.5;
        out[j] = uint8_t(d >= 255.0 ? 255 : d > 0.0 ? int32_t(d) : 0);
    }
}

// d = v x scale (+ 0.5 for integers), truncated and clamped to the element range.
template <typename T>
T convertOut(double v, double scale) {
    if constexpr (std::is_same<T, float>::value) {
        return float(v * scale);
    } else {
        constexpr double hi = std::is_same<T, uint8_t>::value ? 255.0 : 65535.0;
        const double d = v * scale + 0.5;
        if (!(d >= 0.0)) return 0;
        return d >= hi ? T(hi) : T(int32_t(d));
    }
}

// ---- 4. Kernel template ---------------------------------------------------------------------------------

// K: 1, 3 or 4 channels processed; P: elements per pixel (channels for K = 3).
template <typename T, int K, typename Sums>
ImageStatus supersampleKernel(const SupersampleJob& job) {
    if (job.ssCase < 0 || job.ssCase > 3) return ImageStatus::Ok;
    const int32_t P = K == 3 ? job.channels : K;
    const bool intBuf = job.ssCase == 0 && !std::is_same<T, float>::value;
    // Four spare elements: the lane loads of a three-value pixel read one further.
    const int64_t elements = int64_t(job.win) * P + 4;
    if (job.win <= 0 || elements > INT32_MAX / 4 || job.outW <= 0) return ImageStatus::NoMemory;
    void* buf = intBuf ? static_cast<void*>(allocBytesSse3(int32_t(elements * 4)))
                       : static_cast<void*>(allocFloatSse3(int32_t(elements)));
    // The columns of every output are the same in every row: walked once.
    // With them, per output: its scale when the row is whole, and its float sum.
    const int64_t cellBytes = int64_t(job.outW) * int64_t(sizeof(Cell) + sizeof(double) + sizeof(float));
    auto* cells = static_cast<Cell*>(alignedMalloc(cellBytes));
    if (!buf || !cells) {
        freeBufferSse3(buf);
        alignedFree(cells);
        return ImageStatus::NoMemory;
    }
    auto* colScale = reinterpret_cast<double*>(cells + job.outW);
    auto* sums = reinterpret_cast<float*>(colScale + job.outW);
    ColumnWalk cols;
    for (int32_t j = 0; j < job.outW; ++j) {
        cells[j] = nextCell(job, j, cols);
        const Cell& c = cells[j];
        colScale[j] = c.cut ? (c.weight > 0 ? 1.0 / c.weight : 0.0) * job.yFactor : job.areaScale;
    }
    const bool laneSums = (Sums::kOneByOneChannels || HasChannelLanes<Sums>::value) && std::is_same<T, uint8_t>::value &&
                          K != 1 && !intBuf;
    auto* dstRow = static_cast<uint8_t*>(job.dst);
    RowWalk rows;
    for (int32_t i = 0; i < job.outH; ++i, dstRow += job.dstStep) {
        zeroBytesSse3(buf, int32_t(elements * 4));
        bool yCut = false;
        const double wy = intBuf ? verticalPass<T>(job, i, rows, P, K, static_cast<int32_t*>(buf), yCut)
                                 : verticalPass<T>(job, i, rows, P, K, static_cast<float*>(buf), yCut);
        // A cut cell is averaged over the weights it has instead of the full area.
        const double yScale = yCut ? (wy > 0 ? 1.0 / wy : 0.0) : job.yFactor;
        T* out = reinterpret_cast<T*>(dstRow);
        if constexpr (std::is_same<T, uint8_t>::value && K == 1) {
            if (!intBuf && !yCut) {
                for (int32_t j = 0; j < job.outW; ++j) sums[j] = cellSumFloat<Sums>(cells[j], static_cast<const float*>(buf), 1, 0, job.ssCase, 1);
                sumsToBytes(sums, colScale, job.outW, out);
                continue;
            }
        }
        for (int32_t j = 0; j < job.outW; ++j) {
            const Cell& cell = cells[j];
            const double xScale = cell.cut ? (cell.weight > 0 ? 1.0 / cell.weight : 0.0) : job.xFactor;
            const double scale = cell.cut || yCut ? xScale * yScale : job.areaScale;
            if constexpr (std::is_same<T, uint8_t>::value) {
                if (laneSums) {
                    cellToBytes<Sums>(cell, static_cast<const float*>(buf), P, scale, out + size_t(j) * P, K);
                    continue;
                }
            }
            for (int c = 0; c < K; ++c) {
                const double v = intBuf ? double(cellSumInt(cell, static_cast<const int32_t*>(buf), P, c))
                                        : double(cellSumFloat<Sums>(cell, static_cast<const float*>(buf), P, c, job.ssCase, K));
                out[size_t(j) * P + c] = convertOut<T>(v, scale);
            }
        }
    }
    alignedFree(cells);
    freeBufferSse3(buf);
    return ImageStatus::Ok;
}

}  // namespace supersample_detail
