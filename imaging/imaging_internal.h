// imaging_internal.h: row functions, kernel tables and helpers private to imaging/.
//
// Sections
//   1. Row-function signatures and ResizeRowTable (72 slots)
//   2. Resize builds: what a resize core needs of one instruction-set build
//   3. Supersampling kernels and row accumulation
//   4. Copy, fill and DCT kernels, cache lookups
//   5. Shared tables
#pragma once

#include "imaging/imaging.h"

#include <cstddef>
#include <cstdint>

// ---- 1. Row functions ----------------------------------------------------------
// Steps and indexes are in elements; tables and buffers come from the core.

using NearestRowsFn = int (*)(const void* src, void* dst, int32_t dstStepE, int32_t outW, int32_t outH,
                              const int32_t* yIndex, const int32_t* xIndex, int32_t channels);
// Linear rows (fixed-point and float weights): two intermediate rows.
using LinearRowsFn = void (*)(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW,
                              int32_t outH, const int32_t* yIndex, const int32_t* xIndex, const void* yWeights,
                              const void* xWeights, void* rowBuf0, void* rowBuf1, int32_t channels,
                              int32_t layout);
// Cubic rows (one fraction per position) and four-tap rows (four weights per position).
using QuadRowsFn = void (*)(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW,
                            int32_t outH, const int32_t* yIndex, const int32_t* xIndex, const void* yTable,
                            const void* xTable, void* const rowBufs[4], int32_t channels, int32_t layout);
// Six-tap rows with edge clamping: roiX, roiY and the columns/rows to the image's edges.
using SixTapRowsFn = void (*)(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW,
                              int32_t outH, const int32_t* yIndex, const int32_t* xIndex, const float* yCoeffs,
                              const float* xCoeffs, void* const rowBufs[6], int32_t roiX, int32_t roiY,
                              int32_t widthToEdge, int32_t heightToEdge, int32_t rowAdvance, int32_t channels,
                              int32_t layout);
// Six-tap rows without clamping (double weights for the 64-bit members).
using SixTapInnerRowsFn = void (*)(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE,
                                   int32_t outW, int32_t outH, const int32_t* yIndex, const int32_t* xIndex,
                                   const void* yCoeffs, const void* xCoeffs, void* const rowBufs[6],
                                   int32_t channels, int32_t layout);

// First slot of each family; empty slots: 15, 34-35, 46-47, 70-71.
constexpr int kSlotNearest = 0;
constexpr int kSlotLinear = 16;
constexpr int kSlotFourTap = 36;
constexpr int kSlotSixTapInner = 48;
constexpr int kSlotCubic = 58;
constexpr int kSlotSixTap = 64;
constexpr int kResizeRowSlots = 72;

struct ResizeRowTable {
    NearestRowsFn nearest[15];          // 0-2,3 C3; 4-6,7 C1; 8-10,11 C4; 12-14 64-bit C1, C3, C4
    LinearRowsFn linear[18];            // 16-23 fixed point; 24-33 float weights
    QuadRowsFn fourTap[10];             // 36-39,45 interleaved; 40-44 one channel
    SixTapInnerRowsFn sixTapInner[10];  // 48-51,57 interleaved; 52-56 one channel
    QuadRowsFn cubic[6];                // 58-60 interleaved; 61-63 one channel
    SixTapRowsFn sixTap[6];             // 64-66 interleaved; 67-69 one channel
};

// The SSE3 build's members of each family, in slot order.
extern NearestRowsFn const kNearestRows[15];
extern LinearRowsFn const kLinearRows[18];
extern QuadRowsFn const kFourTapRows[10];
extern SixTapInnerRowsFn const kSixTapInnerRows[10];
extern QuadRowsFn const kCubicRows[6];
extern SixTapRowsFn const kSixTapRows[6];

// The running build's row table.
extern const ResizeRowTable kResizeRowTableSse3;
// The SSE3 members gathered into a table (usable during static initialisation,
// unlike kResizeRowTableSse3, whose initialisation order is unspecified).
ResizeRowTable buildRowTableSse3();

// ---- 2. Resize builds ------------------------------------------------------------------

struct SupersampleJob;
using SupersampleKernelFn = ImageStatus (*)(const SupersampleJob& job);

// How the general core turns a position step into the positions of a table:
// start + i x step, adding the step one by one, or four lanes advancing by
// 4 x step (a last count mod 4 restart at L x step + start).
enum class PositionMode : uint8_t { Multiply, Sequential, Lanes };

// Fills six Lanczos weights per fraction (taps -2..+3), normalised to sum 1.
using SixTapWeightsFn = void (*)(const float* fractions, uint32_t count, float* out, const float* table);

// The general core's rules that differ between builds.
struct ResizeCoreRules {
    PositionMode nearest;        // row and column tables of the nearest kind
    PositionMode sixTapRows;     // six-tap row fractions
    PositionMode sixTapColumns;  // six-tap column fractions
    SixTapWeightsFn sixTapWeights;
};
extern const ResizeCoreRules kResizeCoreRulesSse3;

// What the two resize cores take from one instruction-set build.
struct ResizeBuild {
    const ResizeRowTable* rows;
    SupersampleKernelFn supersample[3][3];  // [element type][0 one channel, 1 three, 2 four]
    const ResizeCoreRules* core = nullptr;  // null: the SSE3 build's rules
};
extern const ResizeBuild kResizeBuildSse3;

ImageStatus resizeCoreWith(const ResizeBuild& build, const void* src, int32_t srcWidth, int32_t srcHeight,
                           int32_t srcStep, ImageRect* srcRoi, void* dst, int32_t dstStep, ImageSize dstSize,
                           double xFactor, double yFactor, double xShift, double yShift, int32_t channels,
                           int32_t layout, int32_t elementType, int32_t planar, int32_t interpolation,
                           int32_t mappingMode);
ImageStatus resizeSupersampleCoreWith(const ResizeBuild& build, const void* src, ImageSize srcSize,
                                      int32_t srcStep, ImageRect* srcRoi, void* dst, int32_t dstStep,
                                      ImageSize dstSize, double xFactor, double yFactor, int32_t channels,
                                      int32_t layout, int32_t elementType, int32_t planar);

// Fills six Lanczos weights per fraction (taps -2..+3), normalised to sum 1.
void buildSixTapCoefficients(const float* fractions, uint32_t count, float* out, const float* table);
// The six unnormalised table weights of one fraction, taps -2..+3.
void lanczosTaps(float fraction, const float* table, float taps[6]);

// ---- 3. Supersampling --------------------------------------------------------------------

// Everything a supersampling kernel needs; srcRows is the region height, the
// kernels never read below it (a cut cell is averaged over what it has).
struct SupersampleJob {
    const void* src;  // region's top-left element
    void* dst;
    int32_t srcStep;  // bytes
    int32_t dstStep;  // bytes
    int32_t win;      // source columns read per row (<= region width)
    int32_t outW;
    int32_t outH;
    int32_t srcRows;  // region height
    double invX, invY, xFactor, yFactor, areaScale;
    int32_t ssCase;    // SupersampleCase: 2 * (x fractional) + (y fractional)
    int32_t channels;  // pixel stride of the three-channel kernels
};

ImageStatus supersample8uC1(const SupersampleJob& job);
ImageStatus supersample8uC3(const SupersampleJob& job);
ImageStatus supersample8uC4(const SupersampleJob& job);
ImageStatus supersample16uC1(const SupersampleJob& job);
ImageStatus supersample16uC3(const SupersampleJob& job);
ImageStatus supersample16uC4(const SupersampleJob& job);
ImageStatus supersample32fC1(const SupersampleJob& job);
ImageStatus supersample32fC3(const SupersampleJob& job);
ImageStatus supersample32fC4(const SupersampleJob& job);

// Column sums of `rows` rows (overwrite out); srcStep in bytes; stride 4 or 3.
void sumRows8uC1(const uint8_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out);
void sumRows8uC3(const uint8_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out, int32_t stride);
void sumRows8uC4(const uint8_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out);
void sumRows16uC1(const uint16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out);
void sumRows16uC3(const uint16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out,
                  int32_t stride);
void sumRows16uC4(const uint16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out);
void sumRows16sC1(const int16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out);
void sumRows16sC3(const int16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out,
                  int32_t stride);
void sumRows16sC4(const int16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out);
void sumRows32fC1(const float* src, int32_t srcStep, uint32_t count, int32_t rows, float* out);
void sumRows32fC3(const float* src, int32_t srcStep, uint32_t count, int32_t rows, float* out, int32_t stride);
void sumRows32fC4(const float* src, int32_t srcStep, uint32_t count, int32_t rows, float* out);

// ---- 4. Copy, fill, DCT, cache lookups ------------------------------------------------------

// Copies byteCount bytes; nonTemporal streams the 64-byte blocks and fences.
void copyBytes(const uint8_t* src, uint8_t* dst, uint64_t byteCount, int32_t nonTemporal);
// Kernels behind zeroBytesSse3 and copyFloatsSse3.
void* zeroFillSse3(void* p, int64_t n);
void* copyBytesSse3(const void* src, void* dst, int64_t n);
// Size of the largest leaf-2 cache of 512 KiB and more on Intel processors, or -1.
int32_t streamingCacheSize();

// Level members of the copy and fill operations.
ImageStatus copy8uC4Sse3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size);
ImageStatus copy8uC4Ssse3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size);
ImageStatus copy8uC4Sse41(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size);
ImageStatus copy8uC4Avx(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size);
ImageStatus set8uC4Sse3(const uint8_t* value, uint8_t* dst, int32_t dstStep, ImageSize size);

// DCT kernels: src and dst may be the same block, any alignment.
void forwardDctKernelSse3(const int16_t* src, int16_t* dst);
void forwardDctKernelAvx(const int16_t* src, int16_t* dst);
ImageStatus forwardDct8x8Sse3(int16_t* block);
ImageStatus forwardDct8x8Avx(int16_t* block);

ImageStatus mulScaled16sSse3(const int16_t* src, int16_t* srcDst, int32_t len, int32_t scaleFactor);

// ---- 5. Shared tables -------------------------------------------------------------------------

// Lanczos kernel a = 3 at x = i / 100 (entries 300..304 are 0).
extern const float lanczos3Table[305];
// {descriptor, size code}: bytes = (code >> 4) << ((code & 15) + 18); ends with descriptor 0.
extern const uint8_t PackedCacheDescriptorTable[44][2];
// Horizontal DCT coefficient groups A..D, rows P0..P3.
extern const int16_t kDctRowCoefficients[4][4][8];

// ---- AVX build (DispatchLevel 5) --------------------------------------------------------------

// Six-tap weights with the AVX build's sum orders (pairs of positions, a last odd one alone).
void sixTapCoefficientsAvx(const float* fractions, uint32_t count, float* out, const float* table);
// The AVX build's own members: six-tap slots 64-69 and 48-57, linear slots 24-33,
// four-tap slot 44, area-average kernels.
extern const SixTapRowsFn* const kSixTapRowsAvx;
extern const SixTapInnerRowsFn* const kSixTapInnerRowsAvx;
extern LinearRowsFn const kLinearFloatRowsAvx[10];
extern const QuadRowsFn kFourTapRows64fC1Avx;
extern const SupersampleKernelFn kSupersampleKernelsAvx[3][3];
extern const ResizeCoreRules kResizeCoreRulesAvx;
extern const ResizeRowTable kResizeRowTableAvx;
extern const ResizeBuild kResizeBuildAvx;
// kResizeBuildAvx when the processor runs AVX code, else kResizeBuildSse3.
const ResizeBuild& resizeBuildAvxOrFallback();

// ---- SSE2 build (unreached by any level; tested through the cores) ----------------------------------

extern const ResizeRowTable kResizeRowTableSse2;
extern const ResizeBuild kResizeBuildSse2;

// ---- SSSE3 single-channel build (the 1-channel resize of levels 2 and 3) -------------------------------

extern const ResizeRowTable kResizeRowTableSsse3C1;
extern const ResizeBuild kResizeBuildSsse3C1;
// kResizeBuildSsse3C1 when the processor has SSSE3, else kResizeBuildSse3.
const ResizeBuild& resizeBuildSsse3C1OrFallback();

// ---- SSSE3 build (the 3- and 4-channel resize of levels 2 and 3) -------------------------------

// Puts the SSSE3 build's own members into a table (build_ssse3_rows.cpp):
// six-tap rows with even/odd one-channel columns, sums from +0.0 and signed
// halves away from zero; paired one-channel 64-bit four-tap columns; packed
// 8-bit linear rows gathered by byte shuffles.
void addSsse3Rows(ResizeRowTable& table);
// Six weights per fraction, the sums in the SSSE3 build's pair order.
void buildSixTapCoefficientsSsse3(const float* fractions, uint32_t count, float* out, const float* table);

extern const ResizeCoreRules kResizeCoreRulesSsse3;
extern const ResizeRowTable kResizeRowTableSsse3;
extern const ResizeBuild kResizeBuildSsse3;

// ---- SSE4.1 build (level 4) ------------------------------------------------------------------

// Puts the SSE4.1 members that differ from the SSE3 ones into a copy of the SSE3 table.
void overrideRowsSse41(ResizeRowTable& table);
extern const ResizeBuild kResizeBuildSse41;
// kResizeBuildSse41 when the processor has SSE4.1, else kResizeBuildSse3.
const ResizeBuild& resizeBuildSse41OrFallback();
