// pixel_ops.h (private to gui/): the blend laws and the clipping shared by the
// drawing routines.
#pragma once

#include "gui/draw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gui_detail {

// (d * (255 - a) + s * a) / 255, truncated.
inline uint8_t blend255(uint32_t d, uint32_t s, uint32_t a) {
    return static_cast<uint8_t>((d * (255 - a) + s * a) / 255);
}

// Blends colour (r, g, b) at coverage a into the B, G, R bytes of a 32-bit
// pixel, each byte (d (255 - a) + s a) / 255 exactly, the fourth byte kept:
// two channels per 32-bit lane pair, v / 255 = (v + 1 + (v >> 8)) >> 8 for
// v up to 255 * 255.
inline void blendBgr(uint8_t* pixel, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    uint32_t p;
    std::memcpy(&p, pixel, 4);
    uint32_t keep = 255 - a;
    uint32_t br = (p & 0x00FF00FFu) * keep + (r << 16 | b) * a;
    uint32_t gg = ((p >> 8) & 0xFFu) * keep + g * a;
    br = ((br + 0x00010001u + ((br >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    gg = ((gg + 1 + (gg >> 8)) >> 8) & 0xFFu;
    p = (p & 0xFF000000u) | br | (gg << 8);
    std::memcpy(pixel, &p, 4);
}

// x / 255 for x in 0 .. 255 * 255, by shifts.
inline uint32_t div255(uint32_t x) { return (x + (x >> 8) + 1) >> 8; }

// A rectangle clipped to a w x h area, with the offset of its first pixel in
// the unclipped rectangle (sx, sy).
struct Clip {
    int32_t x, y, w, h, sx, sy;
    bool empty() const { return w <= 0 || h <= 0; }
};

inline Clip clipRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t areaW, int32_t areaH) {
    Clip c{x, y, w, h, 0, 0};
    if (w <= 0 || h <= 0 || areaW <= 0 || areaH <= 0) return Clip{0, 0, 0, 0, 0, 0};
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    int64_t x1 = std::min<int64_t>(int64_t(x) + w, areaW), y1 = std::min<int64_t>(int64_t(y) + h, areaH);
    if (x1 <= x0 || y1 <= y0) return Clip{0, 0, 0, 0, 0, 0};
    c.sx = static_cast<int32_t>(x0 - x);
    c.sy = static_cast<int32_t>(y0 - y);
    c.x = static_cast<int32_t>(x0);
    c.y = static_cast<int32_t>(y0);
    c.w = static_cast<int32_t>(x1 - x0);
    c.h = static_cast<int32_t>(y1 - y0);
    return c;
}

inline Clip clipTo(const ImageView& v, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!v.pixels) return Clip{0, 0, 0, 0, 0, 0};
    return clipRect(x, y, w, h, v.width, v.height);
}

inline uint8_t* pixelAt(const ImageView& v, int32_t x, int32_t y, int32_t bytesPerPixel) {
    return v.pixels + (int64_t(y) * v.stride + x) * bytesPerPixel;
}

// Calls f(dst, i, j) for every pixel of the rectangle (x, y, w, h) that lies in
// the 4-byte image v, i and j being the row and column inside the rectangle.
template <typename F>
inline void forEachPixel(const ImageView& v, int32_t x, int32_t y, int32_t w, int32_t h, F f) {
    Clip c = clipTo(v, x, y, w, h);
    for (int32_t i = 0; i < c.h; ++i) {
        uint8_t* d = pixelAt(v, c.x, c.y + i, 4);
        for (int32_t j = 0; j < c.w; ++j, d += 4) f(d, c.sy + i, c.sx + j);
    }
}

// Whether the point lies in the image.
inline bool inside(const ImageView& v, int32_t x, int32_t y) {
    return v.pixels && x >= 0 && y >= 0 && x < v.width && y < v.height;
}

inline void storeBgr(uint8_t* d, uint8_t r, uint8_t g, uint8_t b) {
    d[0] = b;
    d[1] = g;
    d[2] = r;
}

}  // namespace gui_detail
