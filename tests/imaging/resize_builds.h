// resize_builds.h: the instruction-set builds of the resize cores that the
// tests compare with the oracle. A new build adds one row.
#pragma once

#include "imaging/imaging_internal.h"

struct ResizeBuildCase {
    const char* name;
    const ResizeBuild* build;
    int (*supported)();  // whether this processor can run it
    // Where the build's rounding differs from the oracle's (cubic, six-tap,
    // fractional supersampling): integer elements may differ by this much.
    int32_t roundingSlack = 0;
    // Float elements (every kind but nearest): within this many units in the
    // last place of the larger magnitude (at least that of the sample range).
    int32_t floatUlps = 0;
};

inline int alwaysSupported() { return 1; }

// Sets DispatchLevel for a scope (or only restores it) and puts level 0 back.
struct LevelGuard {
    LevelGuard() = default;
    explicit LevelGuard(int32_t level) { DispatchLevel = level; }
    ~LevelGuard() { DispatchLevel = 0; }
};
// AVX code needs the instructions and an OS that saves the 256-bit registers.
inline int avxSupported() { return hasAvxEnabled() && hasSse41(); }

inline const ResizeBuildCase kResizeBuildCases[] = {
    {"Sse3", &kResizeBuildSse3, hasSse3},
    {"Avx", &kResizeBuildAvx, avxSupported, 1, 4},
    {"Ssse3", &kResizeBuildSsse3, hasSsse3, 1, 4},
    {"Sse2", &kResizeBuildSse2, alwaysSupported, 1, 4},
    {"Ssse3C1", &kResizeBuildSsse3C1, hasSsse3, 1, 4},
    {"Sse41", &kResizeBuildSse41, hasSse41, 1, 4},
};

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Two whole test buffers (guards included) element by element: equal bytes,
// or integer elements within `slack`, or float elements within `ulps` units
// of 2^-23 x max(|a|, |b|, 512).
inline testing::AssertionResult sameElements(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                             int32_t elementType, int32_t slack, int32_t ulps) {
    if (a.size() != b.size()) return testing::AssertionFailure() << "sizes differ";
    const size_t es = elementType == 1 ? 2 : elementType == 2 ? 4 : 1;
    for (size_t i = 0; i + es <= a.size(); i += es) {
        if (std::memcmp(&a[i], &b[i], es) == 0) continue;
        bool near = false;
        if (elementType == 2) {
            float x, y;
            std::memcpy(&x, &a[i], 4);
            std::memcpy(&y, &b[i], 4);
            const double scale = std::max({std::fabs(double(x)), std::fabs(double(y)), 512.0});
            near = std::fabs(double(x) - double(y)) <= ulps * std::ldexp(scale, -23);
        } else {
            const int32_t x = es == 2 ? int32_t(a[i] | a[i + 1] << 8) : a[i];
            const int32_t y = es == 2 ? int32_t(b[i] | b[i + 1] << 8) : b[i];
            near = std::abs(x - y) <= slack;
        }
        if (!near)
            return testing::AssertionFailure() << "element at byte " << i << " differs beyond the allowance ("
                                               << int(a[i]) << " vs " << int(b[i]) << ")";
    }
    return testing::AssertionSuccess();
}

// Random test images: a buffer with a guard margin around rows of `step` bytes.
#include <cstring>
#include <random>
#include <vector>

struct TestImage {
    std::vector<uint8_t> bytes;
    int32_t step = 0;      // bytes, may be negative
    size_t firstRow = 0;   // offset of row 0 in bytes
    uint8_t* row0() { return bytes.data() + firstRow; }
    const uint8_t* row0() const { return bytes.data() + firstRow; }
};

// width x height pixels of `pixelBytes`, padded rows, bottom-up when flipped.
inline TestImage makeTestImage(std::mt19937& rng, int32_t width, int32_t height, int32_t pixelBytes, int32_t pad,
                               bool flipped, int32_t elemType) {
    TestImage img;
    const int32_t rowBytes = width * pixelBytes + pad;
    img.bytes.resize(size_t(rowBytes) * height + 64);
    for (auto& b : img.bytes) b = uint8_t(rng());
    if (elemType == 2) {  // finite floats with exact small values and fractions
        std::uniform_real_distribution<float> d(-50.0f, 300.0f);
        for (size_t i = 0; i + 4 <= img.bytes.size(); i += 4) {
            const float f = d(rng);
            std::memcpy(&img.bytes[i], &f, 4);
        }
    }
    img.step = flipped ? -rowBytes : rowBytes;
    img.firstRow = flipped ? size_t(rowBytes) * (height - 1) + 32 : 32;
    return img;
}
