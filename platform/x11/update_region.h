// update_region.h: the pending repaint region of a window, as a short list of
// rectangles (private to the window layer; pure logic, tested without a display).
#pragma once

#include <cstdint>

struct RegionRect {
    int32_t x0, y0, x1, y1;  // half-open: x0 <= x < x1, y0 <= y < y1
};

// Up to kMaxRects disjoint rectangles. When adding would exceed that, the
// region becomes its bounding box (painting a little more is harmless); a
// subtracted rectangle is never covered again by such a simplification.
struct UpdateRegion {
    static constexpr int kMaxRects = 32;
    RegionRect rects[kMaxRects];
    int count = 0;

    bool empty() const { return count == 0; }
    void clear() { count = 0; }
    // Adds a rectangle, clipped to the limits.
    void add(RegionRect r, int32_t limitW, int32_t limitH);
    // Removes a rectangle.
    void subtract(RegionRect r);
    // The bounding box (meaningful when not empty).
    RegionRect bounds() const;
    // Number of pixels covered (the rectangles are disjoint).
    int64_t area() const;
};
