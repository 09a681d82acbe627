// supersample.cpp: area-average reduction (interpolation 8, factors at most 1):
// the SSE3 build's nine kernels and row-accumulation routines, and the core
// that every build shares. The kernel itself is in supersample_kernel.h.
//
// Sections
//   1. The SSE3 members: sums in the SSE3 order
//   2. Row-accumulation routines
//   3. The core
#include "imaging/imaging_internal.h"
#include "imaging/supersample_kernel.h"

#include <cmath>

using namespace supersample_detail;

namespace {

// One-channel sums in the blocked order (the buffer starts on a 32-byte
// boundary), three- and four-channel sums one by one.
struct SupersampleSumsSse3 {
    // Holds because run() asks for the blocked order only when K is 1. With three or four channels
    // the lane path of the 8-bit kernels adds pixels in the same sequence as run(), so both give
    // the same float sums.
    static constexpr bool kOneByOneChannels = true;
    // Cell kind and case are ignored because the order depends on K and the start column alone.
    // With the default alignment of four, a one-channel run from column 5 adds 3 elements singly
    // to reach column 8, then goes in steps of eight; runs too short for one such step stay one by
    // one.
    static float run(const float* buf, int32_t P, int32_t c, int32_t s, int32_t m, float G, CellKind, int32_t,
                     int32_t K) {
        return runSum(buf, P, c, s, m, G, K == 1);
    }
};

}  // namespace

// ---- 1. The SSE3 members -----------------------------------------------------------------------

ImageStatus supersample8uC1(const SupersampleJob& job) { return supersampleKernel<uint8_t, 1, SupersampleSumsSse3>(job); }
ImageStatus supersample8uC3(const SupersampleJob& job) { return supersampleKernel<uint8_t, 3, SupersampleSumsSse3>(job); }
ImageStatus supersample8uC4(const SupersampleJob& job) { return supersampleKernel<uint8_t, 4, SupersampleSumsSse3>(job); }
ImageStatus supersample16uC1(const SupersampleJob& job) { return supersampleKernel<uint16_t, 1, SupersampleSumsSse3>(job); }
ImageStatus supersample16uC3(const SupersampleJob& job) { return supersampleKernel<uint16_t, 3, SupersampleSumsSse3>(job); }
ImageStatus supersample16uC4(const SupersampleJob& job) { return supersampleKernel<uint16_t, 4, SupersampleSumsSse3>(job); }
ImageStatus supersample32fC1(const SupersampleJob& job) { return supersampleKernel<float, 1, SupersampleSumsSse3>(job); }
ImageStatus supersample32fC3(const SupersampleJob& job) { return supersampleKernel<float, 3, SupersampleSumsSse3>(job); }
ImageStatus supersample32fC4(const SupersampleJob& job) { return supersampleKernel<float, 4, SupersampleSumsSse3>(job); }

// ---- 2. Row-accumulation routines: column sums of `rows` rows (they overwrite out).
void sumRows8uC1(const uint8_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out) {
    sumRowsFlat8u(src, srcStep, count, rows, out);
}
void sumRows8uC3(const uint8_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out, int32_t stride) {
    // With stride 4 the fourth element of each pixel is neither read nor written, so out keeps its
    // old value there. Any other stride is taken as packed triples.
    if (stride == 4) sumRowsGeneric(src, srcStep, count, rows, out, 4, 3);
    else sumRowsFlat8u(src, srcStep, count * 3, rows, out);
}
void sumRows8uC4(const uint8_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out) {
    sumRowsFlat8u(src, srcStep, count * 4, rows, out);
}
void sumRows16uC1(const uint16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out) {
    sumRowsGeneric(src, srcStep, count, rows, out, 1, 1);
}
void sumRows16uC3(const uint16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out, int32_t stride) {
    sumRowsGeneric(src, srcStep, count, rows, out, stride == 4 ? 4 : 3, 3);
}
void sumRows16uC4(const uint16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out) {
    sumRowsGeneric(src, srcStep, count, rows, out, 4, 4);
}
void sumRows16sC1(const int16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out) {
    // Signed samples are summed as uint32_t and converted back, so negatives come out right
    // through wrap-around: -3 + 5 becomes 4294967293 + 5, which wraps to 2.
    sumRowsGeneric(src, srcStep, count, rows, out, 1, 1);
}
void sumRows16sC3(const int16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out, int32_t stride) {
    sumRowsGeneric(src, srcStep, count, rows, out, stride == 4 ? 4 : 3, 3);
}
void sumRows16sC4(const int16_t* src, int32_t srcStep, uint32_t count, int32_t rows, int32_t* out) {
    sumRowsGeneric(src, srcStep, count, rows, out, 4, 4);
}
void sumRows32fC1(const float* src, int32_t srcStep, uint32_t count, int32_t rows, float* out) {
    // Float columns are added from the top row down, starting at zero; another row order could
    // round differently.
    sumRowsGeneric(src, srcStep, count, rows, out, 1, 1);
}
void sumRows32fC3(const float* src, int32_t srcStep, uint32_t count, int32_t rows, float* out, int32_t stride) {
    sumRowsGeneric(src, srcStep, count, rows, out, stride == 4 ? 4 : 3, 3);
}
void sumRows32fC4(const float* src, int32_t srcStep, uint32_t count, int32_t rows, float* out) {
    sumRowsGeneric(src, srcStep, count, rows, out, 4, 4);
}

// ---- 3. The core --------------------------------------------------------------------------------------

namespace {

// Output count of one direction; false when under half a pixel (-201).
bool supersampleCount(int32_t regionSize, double factor, int32_t dstLimit, int32_t* out) {
    // The tolerance rescues products that land just under a whole number: 100 * 0.29 gives
    // 28.999999999999996, which would otherwise truncate to 28 outputs.
    const double t = regionSize * factor + kTol;
    // Compared as double before the cast, so a huge product never reaches the int32 conversion.
    if (t >= dstLimit) {
        *out = dstLimit;
        return true;
    }
    const int32_t n = int32_t(t);
    if (n >= 1) {
        *out = n;
        return true;
    }
    // Between half a pixel and one, a single output is still made: 3 * 0.2 = 0.6 gives 1, while 2
    // * 0.2 = 0.4 fails.
    if (t < 0.5) return false;
    *out = 1;
    return true;
}

}  // namespace

// Validates, clips the region, describes the job once and runs the build's kernel on it, once for
// interleaved data or once per plane. The caller's srcRoi is overwritten with the clipped region,
// even when a later step returns an error.
ImageStatus resizeSupersampleCoreWith(const ResizeBuild& build, const void* src, ImageSize srcSize,
                                      int32_t srcStep, ImageRect* srcRoi, void* dst, int32_t dstStep,
                                      ImageSize dstSize, double xFactor, double yFactor, int32_t channels,
                                      int32_t layout, int32_t elementType, int32_t planar) {
    if (!src || !dst || !srcRoi) return ImageStatus::NullPointer;
    if (srcSize.width <= 0 || srcSize.height <= 0) return ImageStatus::SizeError;
    ImageRect& roi = *srcRoi;
    if (roi.x < 0 || roi.y < 0 || roi.width <= 0 || roi.height <= 0) return ImageStatus::SizeError;
    if (roi.x >= srcSize.width || roi.y >= srcSize.height) return ImageStatus::RoiOutside;
    if (dstSize.width <= 0 || dstSize.height <= 0) return ImageStatus::SizeError;
    // Written as !(f > 0.0) so that NaN is rejected along with zero and negatives.
    if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
        return ImageStatus::BadFactor;
    // Area averaging only reduces: the kernels need one source pixel or more per output.
    if (xFactor > 1.0 || yFactor > 1.0) return ImageStatus::BadInterpolation;
    // elementType indexes the kernel table below, so it must be in range before that lookup.
    if (elementType < kElement8u || elementType > kElement32f) return ImageStatus::ElementTypeError;

    // The sum is 64-bit because x + width may pass INT32_MAX. The origin was checked to lie inside
    // the image, so at least one column remains.
    if (roi.x + int64_t{roi.width} > srcSize.width) roi.width = srcSize.width - roi.x;
    if (roi.y + int64_t{roi.height} > srcSize.height) roi.height = srcSize.height - roi.y;
    int32_t outW = 0, outH = 0;
    if (!supersampleCount(roi.width, xFactor, dstSize.width, &outW)) return ImageStatus::RegionTooSmall;
    if (!supersampleCount(roi.height, yFactor, dstSize.height, &outH)) return ImageStatus::RegionTooSmall;

    SupersampleJob job{};
    job.srcStep = srcStep;
    job.dstStep = dstStep;
    job.outW = outW;
    job.outH = outH;
    // The vertical pass stops reading at this row count and averages a cut cell over the rows it
    // got.
    job.srcRows = roi.height;
    // The kernels truncate the cell sizes to int32: a cell of 2^31 columns or
    // rows already covers any region, so larger ones change nothing.
    job.invX = std::min(1.0 / xFactor, double(INT32_MAX));
    job.invY = std::min(1.0 / yFactor, double(INT32_MAX));
    job.xFactor = xFactor;
    job.yFactor = yFactor;
    // Turns a full cell's sum into its mean: factors 0.5 and 0.25 give 1/8 for a cell of 2 x 4
    // pixels.
    job.areaScale = xFactor * yFactor;
    // Columns accumulated per row, with room for one output more than needed: outW = 4 and invX =
    // 2.5 give floor(12.5) + 1 = 13, though the cells end at column 10. It is then limited to the
    // region width.
    const double win = std::floor(double(float(outW + 1)) * job.invX) + 1.0;
    job.win = win > roi.width ? roi.width : int32_t(win);
    double fx = job.invX - std::trunc(job.invX);
    if (fx < kTol) fx = 0.0;
    const double fy = job.invY - std::trunc(job.invY);
    // Bit 1 means fractional cell widths, bit 0 fractional heights: 2.5 by 3 gives case 2. Case 0
    // lets 8- and 16-bit kernels accumulate in integers.
    job.ssCase = 2 * (fx != 0.0) + (fy >= kTol);
    // Only the three-channel kernels read this, as their pixel stride; the others use their own
    // channel count.
    job.channels = channels;

    const int32_t elemSize = elementType == kElement16u ? 2 : elementType == kElement32f ? 4 : 1;
    // Planar data takes the one-channel kernel whatever the layout, since each plane is a separate
    // one-channel image.
    const int layoutIndex = planar || layout == 1 ? 0 : layout == 4 ? 2 : 1;
    const SupersampleKernelFn kernel = build.supersample[elementType][layoutIndex];
    if (!planar) {
        // Steps are in bytes, and the offset is formed in 64 bits so large images do not overflow
        // it. Only the source moves to the region; output starts at dst itself.
        job.src = static_cast<const uint8_t*>(src) + int64_t{roi.y} * srcStep +
                  int64_t{roi.x} * channels * elemSize;
        job.dst = dst;
        return kernel(job);
    }
    const int64_t offset = int64_t{roi.y} * srcStep + int64_t{roi.x} * elemSize;
    ImageStatus status = ImageStatus::Ok;
    // Here src and dst are arrays of plane pointers, four for layout 4 and three otherwise. The
    // planes share one step and offset, so only the two pointers in the job change between calls.
    for (int k = 0; k < (layout == 4 ? 4 : 3); ++k) {
        job.src = static_cast<const uint8_t* const*>(src)[k] + offset;
        job.dst = static_cast<void* const*>(dst)[k];
        status = kernel(job);
    }
    return status;
}

ImageStatus resizeSupersampleCore(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect* srcRoi,
                                  void* dst, int32_t dstStep, ImageSize dstSize, double xFactor,
                                  double yFactor, int32_t channels, int32_t layout, int32_t elementType,
                                  int32_t planar) {
    return resizeSupersampleCoreWith(kResizeBuildSse3, src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize,
                                     xFactor, yFactor, channels, layout, elementType, planar);
}
