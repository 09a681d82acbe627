// dispatch.cpp: DispatchLevel, the per-level tables of the dispatched
// operations, the entry stubs and the resize wrappers of the SSE3 build.
//
// The table is filled like a plain C struct of function pointers: every level
// starts with the SSE3 members, then each level's own build overrides the
// members it has (the copy members of every level, the AVX DCT, the
// one-channel resize of levels 2 and 3). The SSE2 resize build belongs to no
// level: only the cores reach it.
#include "imaging/imaging_internal.h"

#include <cmath>

std::atomic<int32_t> DispatchLevel{0};

namespace {

using ResizeFn = ImageStatus (*)(const uint8_t*, ImageSize, int32_t, const ImageRect*, uint8_t*, int32_t,
                                 ImageSize, double, double, int32_t);
using CopyFn = ImageStatus (*)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize);
using SetFn = ImageStatus (*)(const uint8_t*, uint8_t*, int32_t, ImageSize);
using DctFn = ImageStatus (*)(int16_t*);
using MulScaledFn = ImageStatus (*)(const int16_t*, int16_t*, int32_t, int32_t);

// One level's members, in the operation order of the dispatch table.
struct DispatchOps {
    ResizeFn resize8uC3;
    ResizeFn resize8uC1;
    ResizeFn resize8uC4;
    CopyFn copy8uC4;
    SetFn set8uC4;
    DctFn forwardDct8x8;
};
static_assert(sizeof(DispatchOps) == 6 * sizeof(void*), "six operations per level");

// Resize wrapper: copies the region, then supersampling for interpolation 8
// with both factors at most 1 (a NaN factor fails the test), else the general core.
template <int C>
ImageStatus resizeWrapper(const ResizeBuild& build, const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                          const ImageRect* srcRoi, uint8_t* dst, int32_t dstStep, ImageSize dstSize,
                          double xFactor, double yFactor, int32_t interpolation) {
    if (!srcRoi) return ImageStatus::NullPointer;
    ImageRect roi = *srcRoi;
    if (interpolation == kInterpolationSupersample && 1.0 >= xFactor && 1.0 >= yFactor)
        return resizeSupersampleCoreWith(build, src, srcSize, srcStep, &roi, dst, dstStep, dstSize, xFactor,
                                         yFactor, C, C, kElement8u, 0);
    return resizeCoreWith(build, src, srcSize.width, srcSize.height, srcStep, &roi, dst, dstStep, dstSize,
                          xFactor, yFactor, 0.0, 0.0, C, C, kElement8u, 0, interpolation, 1);
}

template <int C>
ImageStatus resize8uSse3(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                         uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                         int32_t interpolation) {
    return resizeWrapper<C>(kResizeBuildSse3, src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                            yFactor, interpolation);
}

// Levels 2 and 3, one channel: the SSSE3 single-channel build (SSE3 without SSSE3).
ImageStatus resize8uSsse3C1(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                           uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                           int32_t interpolation) {
    return resizeWrapper<1>(resizeBuildSsse3C1OrFallback(), src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize,
                            xFactor, yFactor, interpolation);
}

// Level 5: the AVX build, or the SSE3 build on a processor that cannot run AVX code.
template <int C>
ImageStatus resize8uAvx(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                        uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                        int32_t interpolation) {
    return resizeWrapper<C>(resizeBuildAvxOrFallback(), src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                            yFactor, interpolation);
}

// Levels 2 and 3, three and four channels: the SSSE3 build.
template <int C>
ImageStatus resize8uSsse3(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                          uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                          int32_t interpolation) {
    return resizeWrapper<C>(kResizeBuildSsse3, src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                            yFactor, interpolation);
}

// Level 4: the SSE4.1 build, or the SSE3 build on a processor without SSE4.1.
template <int C>
ImageStatus resize8uSse41(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                          uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                          int32_t interpolation) {
    return resizeWrapper<C>(resizeBuildSse41OrFallback(), src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize,
                            xFactor, yFactor, interpolation);
}

struct DispatchTables {
    DispatchOps ops[kDispatchLevelCount];
    MulScaledFn mulScaled[kDispatchLevelCount];
};

DispatchTables buildDispatchTables() {
    DispatchTables t{};
    const DispatchOps sse3{resize8uSse3<3>, resize8uSse3<1>, resize8uSse3<4>,
                           copy8uC4Sse3,    set8uC4Sse3,     forwardDct8x8Sse3};
    for (int level = 0; level < kDispatchLevelCount; ++level) {
        t.ops[level] = sse3;
        t.mulScaled[level] = mulScaled16sSse3;  // one member serves every level
    }
    t.ops[2].copy8uC4 = t.ops[3].copy8uC4 = copy8uC4Ssse3;
    t.ops[2].resize8uC1 = t.ops[3].resize8uC1 = resize8uSsse3C1;
    t.ops[2].resize8uC3 = t.ops[3].resize8uC3 = resize8uSsse3<3>;
    t.ops[2].resize8uC4 = t.ops[3].resize8uC4 = resize8uSsse3<4>;
    t.ops[4].copy8uC4 = copy8uC4Sse41;
    t.ops[4].resize8uC3 = resize8uSse41<3>;
    t.ops[4].resize8uC1 = resize8uSse41<1>;
    t.ops[4].resize8uC4 = resize8uSse41<4>;
    t.ops[5].copy8uC4 = copy8uC4Avx;
    t.ops[5].resize8uC3 = resize8uAvx<3>;
    t.ops[5].resize8uC1 = resize8uAvx<1>;
    t.ops[5].resize8uC4 = resize8uAvx<4>;
    t.ops[5].forwardDct8x8 = forwardDct8x8Avx;
    return t;
}

const DispatchTables& dispatchTables() {
    static const DispatchTables tables = buildDispatchTables();
    return tables;
}

// The level's members, or null for a level outside 0..5.
const DispatchOps* currentOps() {
    const int32_t level = DispatchLevel.load(std::memory_order_relaxed);
    if (level < 0 || level >= kDispatchLevelCount) return nullptr;
    return &dispatchTables().ops[level];
}

}  // namespace

namespace {
// Entry stub of one resize operation: the member of the current level, or
// BadArgument for a level outside the table.
template <ResizeFn DispatchOps::*Member>
ImageStatus resizeStub(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi, uint8_t* dst,
                       int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor, int32_t interpolation) {
    const DispatchOps* ops = currentOps();
    return ops ? (ops->*Member)(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor, interpolation)
               : ImageStatus::BadArgument;
}
}  // namespace

ImageStatus resize8uC3(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                       uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                       int32_t interpolation) {
    return resizeStub<&DispatchOps::resize8uC3>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                                yFactor, interpolation);
}

ImageStatus resize8uC1(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                       uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                       int32_t interpolation) {
    return resizeStub<&DispatchOps::resize8uC1>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                                yFactor, interpolation);
}

ImageStatus resize8uC4(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                       uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                       int32_t interpolation) {
    return resizeStub<&DispatchOps::resize8uC4>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                                yFactor, interpolation);
}

ImageStatus copy8uC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    const DispatchOps* ops = currentOps();
    return ops ? ops->copy8uC4(src, srcStep, dst, dstStep, size) : ImageStatus::BadArgument;
}

ImageStatus set8uC4(const uint8_t* value, uint8_t* dst, int32_t dstStep, ImageSize size) {
    const DispatchOps* ops = currentOps();
    return ops ? ops->set8uC4(value, dst, dstStep, size) : ImageStatus::BadArgument;
}

ImageStatus forwardDct8x8(int16_t* block) {
    const DispatchOps* ops = currentOps();
    return ops ? ops->forwardDct8x8(block) : ImageStatus::BadArgument;
}

ImageStatus mulScaled16s(const int16_t* src, int16_t* srcDst, int32_t len, int32_t scaleFactor) {
    const int32_t level = DispatchLevel.load(std::memory_order_relaxed);
    if (level < 0 || level >= kDispatchLevelCount) return ImageStatus::BadArgument;
    return dispatchTables().mulScaled[level](src, srcDst, len, scaleFactor);
}
