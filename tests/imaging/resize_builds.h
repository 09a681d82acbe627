// resize_builds.h: the instruction-set builds of the resize cores that the
// tests compare with the oracle. A new build adds one row.
#pragma once

#include "imaging/imaging_internal.h"

struct ResizeBuildCase {
    const char* name;
    const ResizeBuild* build;
    int (*supported)();  // whether this processor can run it
};

inline int alwaysSupported() { return 1; }
// AVX code needs the instructions and an OS that saves the 256-bit registers.
inline int avxSupported() { return hasAvxEnabled() && hasSse41(); }

inline const ResizeBuildCase kResizeBuildCases[] = {
    {"Sse3", &kResizeBuildSse3, hasSse3},
    {"Avx", &kResizeBuildAvx, avxSupported},
};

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
