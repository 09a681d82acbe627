// imaging.h: image primitives (resize, copy and fill, 8x8 DCT, scaled multiply).
//
// Quick manual
//   resize8uC3(src, {w, h}, srcStep, &roi, dst, dstStep, {dw, dh}, 0.5, 0.5, 8)
//   reduces the region roi of an 8-bit RGB image to half its size by area
//   averaging; interpolation 1 nearest, 2 linear, 4 cubic, 16 six-tap (Lanczos
//   a = 3). Steps are bytes and may be negative. Every call returns an
//   ImageStatus, checks its arguments in a fixed order first and writes nothing
//   when it fails. Nothing throws.
//   copy8uC4 / set8uC4 copy or fill regions of 4-byte pixels; forwardDct8x8 and
//   mulScaled16s serve the DV encoder.
//   Each dispatched operation exists once per instruction-set level group; the
//   global DispatchLevel (0..5, default 0: the SSE3 build) selects it.
//
// Sections
//   1. Types: status, sizes, kinds, dispatch level
//   2. Dispatched operations
//   3. Resize cores (all element types, planar images)
//   4. Aligned buffers and support kernels
//   5. Processor features and cache size
//   6. Floating-point control
//   7. Row kernels no operation calls (fills, masked, channel, three-of-four)
#pragma once

#include <atomic>
#include <cstdint>

// ---- 1. Types ---------------------------------------------------------------

// Result of every image primitive: 0 success, negative errors, positive warnings.
enum class ImageStatus : int32_t {
    Ok = 0,
    BadArgument = -5,        // DispatchLevel outside 0..5
    SizeError = -6,          // a size or length is not positive, a negative roi origin
    NullPointer = -8,        // a required pointer is null
    NoMemory = -9,           // a work buffer cannot be allocated
    ElementTypeError = -12,  // element type other than 0, 1, 2
    BadInterpolation = -22,  // interpolation kind not supported by the operation
    BadFactor = -23,         // a scale factor is <= 0, not a number or infinite
    RegionTooSmall = -201,   // the scaled region is under half a pixel in one direction
    RoiOutside = 29,         // the roi origin lies outside the source (nothing written)
    NoCpuCacheInfo = 36,     // cache query: not Intel, or highest CPUID leaf below 2
    NoCacheSize = 37,        // cache query: no data-cache size found
};

// Size in pixels; passed by value as one 64-bit value (width low, height high).
struct ImageSize {
    int32_t width;
    int32_t height;
};
static_assert(sizeof(ImageSize) == 8, "ImageSize travels as one 64-bit value");

// Region of interest in source pixels from the source's top-left pixel.
struct ImageRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(ImageRect) == 16, "ImageRect is four int32");

// InterpolationKind values (int32 argument of the resize operations).
enum InterpolationKind : int32_t {
    kInterpolationNearest = 1,
    kInterpolationLinear = 2,
    kInterpolationCubic = 4,
    kInterpolationSupersample = 8,  // only for factors at most 1
    kInterpolationSixTap = 16,      // Lanczos kernel, a = 3
};

// ResizeElementType values: element size 1, 2 or 4 bytes.
enum ResizeElementType : int32_t {
    kElement8u = 0,
    kElement16u = 1,
    kElement32f = 2,
};

// Instruction-set level group of every dispatched operation: 0, 1 SSE3;
// 2, 3 SSSE3; 4 SSE4.1; 5 AVX. Nothing in the program changes it from 0.
extern std::atomic<int32_t> DispatchLevel;
constexpr int32_t kDispatchLevelCount = 6;

// ---- 2. Dispatched operations ----------------------------------------------

// Resizes the region *srcRoi (read once, never written) of an 8-bit image with
// 3, 1 or 4 interleaved channels into dst, at most dstSize pixels.
ImageStatus resize8uC3(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                       uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                       int32_t interpolation);
ImageStatus resize8uC1(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                       uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                       int32_t interpolation);
ImageStatus resize8uC4(const uint8_t* src, ImageSize srcSize, int32_t srcStep, const ImageRect* srcRoi,
                       uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                       int32_t interpolation);
// Copies a region of 4-byte pixels (steps in bytes, may be negative).
ImageStatus copy8uC4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size);
// Fills a region of 4-byte pixels with the 4 bytes at value.
ImageStatus set8uC4(const uint8_t* value, uint8_t* dst, int32_t dstStep, ImageSize size);
// Forward 8x8 DCT-II of 64 row-major int16 samples, in place.
ImageStatus forwardDct8x8(int16_t* block);
// srcDst[i] = sat16(round-half-even(src[i] * srcDst[i] * 2^-scaleFactor)).
ImageStatus mulScaled16s(const int16_t* src, int16_t* srcDst, int32_t len, int32_t scaleFactor);

// ---- 3. Resize cores ---------------------------------------------------------

// General core: nearest, linear, cubic and six-tap over 8u/16u/32f elements,
// interleaved or planar (src and dst then point to arrays of plane pointers).
// Clips *srcRoi in place. mappingMode 0: factors are source steps; else scales.
ImageStatus resizeCore(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, ImageRect* srcRoi,
                       void* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                       double xShift, double yShift, int32_t channels, int32_t layout, int32_t elementType,
                       int32_t planar, int32_t interpolation, int32_t mappingMode);
// Supersampling (area average) core for factors at most 1; clips *srcRoi in place.
ImageStatus resizeSupersampleCore(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect* srcRoi,
                                  void* dst, int32_t dstStep, ImageSize dstSize, double xFactor,
                                  double yFactor, int32_t channels, int32_t layout, int32_t elementType,
                                  int32_t planar);

// ---- 4. Aligned buffers and support kernels ------------------------------------

// 32-byte aligned block of bytes (null when bytes <= 0 or the heap refuses).
void* alignedMalloc(int64_t bytes);
// Releases a block of alignedMalloc; null is ignored.
void alignedFree(void* p);
// Allocation wrappers of the SSE3 build: n elements, null when n <= 0.
uint8_t* allocBytesSse3(int32_t n);
int32_t* allocInt32Sse3(int32_t n);
int16_t* allocInt16Sse3(int32_t n);
float* allocFloatSse3(int32_t n);
// Releases a block of the four allocators above; null is ignored.
void freeBufferSse3(void* p);
// Clears n bytes (non-temporal for large blocks on Intel processors).
ImageStatus zeroBytesSse3(void* p, int32_t n);
// Copies n floats (4 x n bytes) from src to dst; the two must not overlap.
ImageStatus copyFloatsSse3(const void* src, void* dst, int32_t n);

// ---- 5. Processor features and cache size ----------------------------------------

// Executes CPUID(leaf, subleaf) into regs = {EAX, EBX, ECX, EDX}.
using CpuidQuery = void (*)(int32_t regs[4], int32_t leaf, int32_t subleaf);
// Replaces the CPUID source (tests give any processor); null restores the real one.
void setCpuidQuery(CpuidQuery query);
// Forgets the remembered answer of largestCacheSize (tests only).
void resetLargestCacheSize();
// Runs the current CPUID source.
void cpuidQuery(int32_t regs[4], int32_t leaf, int32_t subleaf);
// 1: the 64-bit target always has CPUID.
int cpuidAvailable();
// EAX of CPUID leaf 0.
int maxBasicCpuidLeaf();
// 1 when the vendor identification is GenuineIntel.
int isGenuineIntel();
// {descriptor byte, size in bytes} rows of CPUID leaf-2 caches, ended by descriptor 0.
struct CacheDescriptor {
    uint32_t descriptor;
    uint32_t sizeBytes;
};
extern const CacheDescriptor CacheDescriptorTable[56];
// Size of the first table entry found among the leaf-2 descriptor bytes, or -1.
int32_t leaf2CacheSize(const CacheDescriptor* table);
// Size in bytes of the largest data or unified cache; remembered after the first query.
ImageStatus largestCacheSize(int32_t* size);
// Feature queries (0 or 1), executed on every call.
int hasTsc();
int hasMmx();
int hasSse();
int hasSse2();
int hasMultipleLogicalProcessors();
int hasSse3();
int hasIntel64();
int hasSsse3();
int hasSse41();
int hasSse42();
int hasMovbe();
int hasAvxEnabled();
// (EAX of leaf 4 subleaf 0 >> 26) + 1 when leaf 4 exists, else 1.
int coresPerPackage();
struct ProcessorInfo {
    int32_t family, stepping, model, processorType, featureFlags, leaf2Eax, leaf2Edx, mmx;
    int32_t reserved;  // left as it was by readProcessorInfo
    int32_t sse, sse2, multipleLogicalProcessors, sse3, intel64, ssse3, cores, sse41, sse42;
    int32_t extendedFamily, extendedModel, movbe, avx, osXsave;
};
static_assert(sizeof(ProcessorInfo) == 23 * 4, "ProcessorInfo is 23 int32 fields");
// Fills the record from CPUID leaves 0, 1, 2, 4, 0x80000000, 0x80000001.
void readProcessorInfo(ProcessorInfo* info);
// The 64-bit time-stamp counter.
uint64_t readTimeStampCounter();

// ---- 6. Floating-point control (calling thread's state) -----------------------------

uint16_t getX87ControlWord();
void setX87ControlWord(uint16_t value);
// Loads (old & ~mask) | (value & mask); returns the old word.
uint16_t setX87ControlBits(uint16_t value, uint16_t mask);
// Loads (old & ~mask) | value only when (old & mask) != value; returns the old word.
uint16_t updateX87ControlBits(uint16_t value, uint16_t mask);
uint16_t getX87StatusWord();
// Status word, then the x87 exception flags are cleared.
uint16_t takeX87StatusWord();
// Control word through the portable encoding: (current & ~mask) | (value & mask); returns it.
uint32_t setX87ControlPortable(uint32_t value, uint32_t mask);
// The six exception flags in the portable encoding.
uint32_t getX87StatusPortable();
// As getX87StatusPortable, then the flags are cleared.
uint32_t takeX87StatusPortable();
uint32_t getMxcsr();
void setMxcsr(uint32_t value);
// MXCSR = (old & ~mask) | (value & mask); returns the old MXCSR.
uint32_t setMxcsrBits(uint32_t value, uint32_t mask);
// Sets the rounding field (0, 0x2000, 0x4000, 0x6000) when it differs; returns the old MXCSR.
uint32_t setMxcsrRounding(uint32_t mode);
// Loads 0x1F80; returns the old MXCSR.
uint32_t resetMxcsr();
// 1 when the FXSAVE MXCSR mask has the denormals-are-zero bit.
int hasDenormalsAreZero();
int isNanDouble(double x);
int isFiniteDouble(double x);

// ---- 7. Row kernels no operation calls ------------------------------------------------

// Fills byteCount bytes (a multiple of the element size) with the element
// repeated in pattern (32 bytes for 1..16, 64 bytes for 3, 6, 12).
void fillPattern1(const uint8_t* pattern, uint8_t* dst, uint32_t byteCount, int32_t nonTemporal);
void fillPattern2(const uint8_t* pattern, uint8_t* dst, uint32_t byteCount, int32_t nonTemporal);
void fillPattern3(const uint8_t* pattern, uint8_t* dst, uint32_t byteCount, int32_t nonTemporal);
void fillPattern4(const uint8_t* pattern, uint8_t* dst, uint32_t byteCount, int32_t nonTemporal);
void fillPattern6(const uint8_t* pattern, uint8_t* dst, uint32_t byteCount, int32_t nonTemporal);
void fillPattern8(const uint8_t* pattern, uint8_t* dst, uint32_t byteCount, int32_t nonTemporal);
void fillPattern12(const uint8_t* pattern, uint8_t* dst, uint32_t byteCount, int32_t nonTemporal);
void fillPattern16(const uint8_t* pattern, uint8_t* dst, uint32_t byteCount, int32_t nonTemporal);
// Writes element i of dst (size N bytes) where mask[i] != 0: the value, or element i of src.
void setMasked1(const uint8_t* value, uint8_t* dst, uint32_t count, const uint8_t* mask);
void setMasked2(const uint8_t* value, uint8_t* dst, uint32_t count, const uint8_t* mask);
void setMasked3(const uint8_t* value, uint8_t* dst, uint32_t count, const uint8_t* mask);
void setMasked4(const uint8_t* value, uint8_t* dst, uint32_t count, const uint8_t* mask);
void setMasked6(const uint8_t* value, uint8_t* dst, uint32_t count, const uint8_t* mask);
void setMasked12(const uint8_t* value, uint8_t* dst, uint32_t count, const uint8_t* mask);
void copyMasked1(const uint8_t* src, uint8_t* dst, uint32_t count, const uint8_t* mask);
void copyMasked2(const uint8_t* src, uint8_t* dst, uint32_t count, const uint8_t* mask);
void copyMasked3(const uint8_t* src, uint8_t* dst, uint32_t count, const uint8_t* mask);
void copyMasked4(const uint8_t* src, uint8_t* dst, uint32_t count, const uint8_t* mask);
void copyMasked6(const uint8_t* src, uint8_t* dst, uint32_t count, const uint8_t* mask);
void copyMasked12(const uint8_t* src, uint8_t* dst, uint32_t count, const uint8_t* mask);
// dst[4 i] = src[i] / dst[i] = src[4 i] for i < count.
void insertChannel8u(const uint8_t* src, uint8_t* dst, uint32_t count);
void extractChannel8u(const uint8_t* src, uint8_t* dst, uint32_t count);
// Copies elements 0..2 of every 4-element pixel; element 3 of dst is kept. count in elements.
void copyThreeOfFour8u(const uint8_t* src, uint8_t* dst, uint32_t count);
void copyThreeOfFour16u(const uint16_t* src, uint16_t* dst, uint32_t count);
