// The pending repaint region: disjoint rectangles, collapsed to their bounding
// box when there are too many.
#include "platform/x11/update_region.h"

#include <algorithm>

static bool isEmptyRect(const RegionRect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

// Writes the parts of a not covered by b (at most 4) to out; returns how many.
static int subtractRect(const RegionRect& a, const RegionRect& b, RegionRect* out) {
    RegionRect i{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (isEmptyRect(i)) {
        out[0] = a;
        return 1;
    }
    int n = 0;
    if (a.y0 < i.y0) out[n++] = {a.x0, a.y0, a.x1, i.y0};  // band above
    if (i.y1 < a.y1) out[n++] = {a.x0, i.y1, a.x1, a.y1};  // band below
    if (a.x0 < i.x0) out[n++] = {a.x0, i.y0, i.x0, i.y1};  // left of b
    if (i.x1 < a.x1) out[n++] = {i.x1, i.y0, a.x1, i.y1};  // right of b
    return n;
}

RegionRect UpdateRegion::bounds() const {
    RegionRect b = count ? rects[0] : RegionRect{0, 0, 0, 0};
    for (int k = 1; k < count; ++k) {
        b.x0 = std::min(b.x0, rects[k].x0);
        b.y0 = std::min(b.y0, rects[k].y0);
        b.x1 = std::max(b.x1, rects[k].x1);
        b.y1 = std::max(b.y1, rects[k].y1);
    }
    return b;
}

int64_t UpdateRegion::area() const {
    int64_t a = 0;
    for (int k = 0; k < count; ++k)
        a += int64_t(rects[k].x1 - rects[k].x0) * (rects[k].y1 - rects[k].y0);
    return a;
}

static RegionRect unionRect(const RegionRect& a, const RegionRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void UpdateRegion::add(RegionRect r, int32_t limitW, int32_t limitH) {
    r = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, limitW), std::min(r.y1, limitH)};
    if (isEmptyRect(r)) return;
    // Keep the list disjoint: add only the parts of r that are not covered yet.
    constexpr int kCap = kMaxRects * 4;
    RegionRect pieces[kCap];
    RegionRect next[kCap];
    int n = 1;
    pieces[0] = r;
    bool collapse = false;
    for (int k = 0; k < count && n > 0 && !collapse; ++k) {
        int m = 0;
        for (int p = 0; p < n; ++p) {
            if (m + 4 > kCap) {
                collapse = true;
                break;
            }
            m += subtractRect(pieces[p], rects[k], next + m);
        }
        std::copy(next, next + m, pieces);
        n = m;
    }
    if (collapse || count + n > kMaxRects) {
        rects[0] = count ? unionRect(bounds(), r) : r;
        count = 1;
        return;
    }
    for (int p = 0; p < n; ++p) rects[count++] = pieces[p];
}

void UpdateRegion::subtract(RegionRect r) {
    if (isEmptyRect(r)) return;
    RegionRect out[kMaxRects * 4];
    int m = 0;
    for (int k = 0; k < count; ++k) m += subtractRect(rects[k], r, out + m);
    if (m > kMaxRects) {
        // Too many pieces: their bounding box minus r (at most 4 rectangles).
        RegionRect b = out[0];
        for (int k = 1; k < m; ++k) b = unionRect(b, out[k]);
        m = subtractRect(b, r, out);
    }
    std::copy(out, out + m, rects);
    count = m;
}
