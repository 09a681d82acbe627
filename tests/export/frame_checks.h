// frame_checks.h: what a finished picture must look like whatever the scene,
// for the render and export tests: no row or column of the frame left black
// (a pass drawn into part of the frame), in R,G,B pictures top row first.
#pragma once

#include <cstdint>
#include <vector>

namespace frame_checks {

// A pixel darker than this in every channel counts as black.
constexpr int kBlackLevel = 4;

inline bool blackPixel(const uint8_t* p) { return p[0] < kBlackLevel && p[1] < kBlackLevel && p[2] < kBlackLevel; }

// The index of the first column whose every pixel is black, -1 when none.
inline int firstBlackColumn(const std::vector<uint8_t>& rgb, int width, int height) {
    for (int x = 0; x < width; ++x) {
        bool black = true;
        for (int y = 0; y < height && black; ++y) black = blackPixel(&rgb[(size_t(y) * width + x) * 3]);
        if (black) return x;
    }
    return -1;
}

// The index of the first row whose every pixel is black, -1 when none.
inline int firstBlackRow(const std::vector<uint8_t>& rgb, int width, int height) {
    for (int y = 0; y < height; ++y) {
        bool black = true;
        for (int x = 0; x < width && black; ++x) black = blackPixel(&rgb[(size_t(y) * width + x) * 3]);
        if (black) return y;
    }
    return -1;
}

}  // namespace frame_checks
