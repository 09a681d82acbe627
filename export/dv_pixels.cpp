// dv_pixels.cpp: rendered B,G,R frames to the DV encoder's planes. The gamma
// table and the truncating BT.601 studio-range arithmetic are fixed so that
// the planes can be reproduced to the bit.
#include "export/dv_encoder.h"
#include "export/export.h"

#include <cmath>
#include <cstring>

namespace {

struct GammaTable {
    int32_t v[256];
    GammaTable() {
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            v[i] = x < 0.018 ? int32_t(x * 4.5 * 255) : int32_t(std::pow(x, 1.15) * 255);
        }
    }
};

struct Yuv {
    uint8_t y;
    int32_t cr;   // chroma parts before averaging
    int32_t cb;
};

inline Yuv pixelToYuv(const uint8_t* bgr, const int32_t* gamma) {
    const int32_t r = gamma[bgr[2]], g = gamma[bgr[1]], b = gamma[bgr[0]];
    // Single precision for luma, double for chroma, truncated toward zero.
    const float y = 0.257f * float(r) + 0.504f * float(g) + 0.098f * float(b) + 16.0f;
    Yuv out;
    out.y = uint8_t(int32_t(y));
    out.cr = int32_t(0.439 * r - 0.368 * g - 0.071 * b);
    out.cb = int32_t(-0.148 * r - 0.291 * g + 0.439 * b);
    return out;
}

// Sum of four chroma parts shifted right arithmetically (rounds toward minus infinity).
inline uint8_t averageChroma(int32_t sum) { return uint8_t((sum >> 2) + 128); }

} // namespace

const int32_t* dvGammaTable() {
    static const GammaTable table;
    return table.v;
}

void bgrToYuv420(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
    const int32_t* gamma = dvGammaTable();
    const size_t luma = size_t(width) * size_t(height);
    const int32_t cw = width / 2;
    uint8_t* crPlane = dst + luma;
    uint8_t* cbPlane = crPlane + size_t(cw) * size_t(height / 2);
    for (int32_t i = 0; i < height / 2; ++i) {
        for (int32_t j = 0; j < cw; ++j) {
            int32_t crSum = 0, cbSum = 0;
            for (int32_t dy = 0; dy < 2; ++dy) {
                for (int32_t dx = 0; dx < 2; ++dx) {
                    const int32_t row = 2 * i + dy, col = 2 * j + dx;
                    const Yuv p = pixelToYuv(src + (size_t(row) * size_t(width) + size_t(col)) * 3, gamma);
                    dst[size_t(row) * size_t(width) + size_t(col)] = p.y;
                    crSum += p.cr;
                    cbSum += p.cb;
                }
            }
            crPlane[size_t(i) * size_t(cw) + size_t(j)] = averageChroma(crSum);
            cbPlane[size_t(i) * size_t(cw) + size_t(j)] = averageChroma(cbSum);
        }
    }
}

void bgrToYuv411(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
    const int32_t* gamma = dvGammaTable();
    const size_t luma = size_t(width) * size_t(height);
    const int32_t cw = width / 4;
    uint8_t* crPlane = dst + luma;
    uint8_t* cbPlane = crPlane + size_t(cw) * size_t(height);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t j = 0; j < cw; ++j) {
            int32_t crSum = 0, cbSum = 0;
            for (int32_t dx = 0; dx < 4; ++dx) {
                const int32_t col = 4 * j + dx;
                const Yuv p = pixelToYuv(src + (size_t(row) * size_t(width) + size_t(col)) * 3, gamma);
                dst[size_t(row) * size_t(width) + size_t(col)] = p.y;
                crSum += p.cr;
                cbSum += p.cb;
            }
            crPlane[size_t(row) * size_t(cw) + size_t(j)] = averageChroma(crSum);
            cbPlane[size_t(row) * size_t(cw) + size_t(j)] = averageChroma(cbSum);
        }
    }
}

bool DvPlanes::allocate(int32_t w, int32_t h) {
    if (w != kDvWidth || (h != kDvLinesNtsc && h != kDvLinesPal)) return false;
    width = w;
    lines = h;
    bytes.assign(lumaBytes() + 2 * chromaBytes(), 0);
    return true;
}

bool convertFrameToDvPlanes(const ExportFrameBuffer& frame, DvPlanes& planes) {
    // The encoder addresses the planes with the fixed strides of its size: a
    // frame of any other size would be read or written out of bounds.
    if (planes.width != kDvWidth || (planes.lines != kDvLinesNtsc && planes.lines != kDvLinesPal)) return false;
    if (planes.bytes.size() != planes.lumaBytes() + 2 * planes.chromaBytes()) return false;
    if (frame.width != planes.width || frame.height != planes.lines) return false;
    if (frame.pixels.size() < frame.rowBytes() * size_t(frame.height)) return false;
    if (planes.pal())
        bgrToYuv420(frame.pixels.data(), planes.bytes.data(), planes.width, planes.lines);
    else
        bgrToYuv411(frame.pixels.data(), planes.bytes.data(), planes.width, planes.lines);
    return true;
}
