// The arithmetic of the georeference preview: world pixels of a level, the
// frame's hit parts and drags, zoom and pan, the soft edge, the clipping of
// the placed raster, the frame's pixels, and the preview's buffers (tile
// parts, overlay darkening, the shifted copy, tiles read from the stores).
//
// Sections: world pixels, frame arithmetic, raster drawing, buffers, map names.
#include "dialogs/ownmaps/own_map_import_ui.h"

#include "geo/geo.h"
#include "maps/maps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// Converts between degrees and world pixels, where level 0 is 1024 x 512 pixels, doubled per
// level, with the origin at the north-west corner. setPreviewLevel must have set the world size
// before a conversion. Hit tests and drags work on the frame in world pixels, and subtracting the
// scroll gives the preview pixels used for the raster and the frame outline. Composing reads base
// tiles into previewPixels and darkens them by the overlay, and shiftedPreview copies from that
// result during a pan. The dialog and this arithmetic share the view, importRaster and the
// switches defined here.
GeoreferenceSwitches georeferenceSwitches;

// ---- World pixels ------------------------------------------------------------------------

void setPreviewLevel(GeoreferenceView& view, int32_t level) {
    // Levels outside the range are clamped. Level 3 gives a world of 8192 x 4096.
    view.level = std::clamp(level, 0, kPreviewMaxLevel);
    view.worldWidth = std::ldexp(1024.0, view.level);
    view.worldHeight = std::ldexp(512.0, view.level);
}

// World y grows southwards, hence 90 minus the latitude. At level 0 a west edge of -90 becomes 90
// * 1024 / 360 = 256 and a north edge of 45 becomes 45 * 512 / 180 = 128.
PlacementFrame frameFromPlacement(const GeoreferenceView& view, const MapPlacement& p) {
    return {(p.west + 180.0) * view.worldWidth / 360.0, (90.0 - p.north) * view.worldHeight / 180.0,
            (p.east + 180.0) * view.worldWidth / 360.0, (90.0 - p.south) * view.worldHeight / 180.0};
}

// The inverse of frameFromPlacement. It writes the four edges and leaves the pixel steps alone
// until finishPlacement.
void placementFromFrame(const GeoreferenceView& view, const PlacementFrame& f, MapPlacement& p) {
    p.west = 360.0 * f.westX / view.worldWidth - 180.0;
    p.east = 360.0 * f.eastX / view.worldWidth - 180.0;
    p.north = 90.0 - 180.0 * f.northY / view.worldHeight;
    p.south = 90.0 - 180.0 * f.southY / view.worldHeight;
}

// Centres the raster on 0, 0 with its proportions kept. It is normally 90 degrees high: 2000 x
// 1000 gives 90 west to 90 east. If that would reach beyond 180 east, it is made 180 degrees wide
// instead: 5000 x 1000 gives 225, so the edges become 90 west and east and 18 north and south. An
// empty raster gets a fixed 180 x 90 degrees.
MapPlacement defaultPlacement(int32_t rasterWidth, int32_t rasterHeight) {
    MapPlacement p{};
    if (rasterWidth <= 0 || rasterHeight <= 0) return {-90, 45, 90, -45, 0, 0};
    double east = 45.0 * rasterWidth / rasterHeight;
    if (east > 180.0) {
        double north = 90.0 * rasterHeight / rasterWidth;
        p = {-90.0, north, 90.0, -north, 0, 0};
    } else {
        p = {-east, 45.0, east, -45.0, 0, 0};
    }
    return p;
}

// ---- Frame arithmetic ----------------------------------------------------------------------

namespace {

// A grip of six pixels around an edge: for an edge at 100 it takes 97 up to, but not including,
// 103.
bool near(double v, double edge) { return v >= edge - 3.0 && v < edge + 3.0; }

// kNone must stay 0, because the dialog takes part 0 as a press outside the frame.
enum FramePart : int32_t { kNone, kTopLeft, kBottomLeft, kLeft, kTopRight, kBottomRight, kRight, kTop, kBottom, kWhole };

}  // namespace

// Edges are tested before the inside and corners before plain sides, so the grips win where they
// overlap the area. On a very narrow frame the west edge wins over the east, and north over south.
int32_t framePartAt(const PlacementFrame& f, double x, double y) {
    const bool w = near(x, f.westX), e = near(x, f.eastX), n = near(y, f.northY), s = near(y, f.southY);
    if (w) return n ? kTopLeft : s ? kBottomLeft : kLeft;
    if (e) return n ? kTopRight : s ? kBottomRight : kRight;
    if (n) return kTop;
    if (s) return kBottom;
    if (x >= f.westX && x < f.eastX && y >= f.northY && y < f.southY) return kWhole;
    return kNone;
}

// Takes the frame at the press and the whole distance moved since, and returns the new frame. With
// ctrl a corner follows dx alone and its vertical move is derived from it.
PlacementFrame dragFrame(const PlacementFrame& at, int32_t part, double dx, double dy, bool ctrl, double worldWidth,
                         double worldHeight) {
    PlacementFrame f = at;
    // The added 1 counts both end pixels and keeps the division below from meeting zero.
    const double frameWidth = std::fabs(at.eastX - at.westX) + 1.0, frameHeight = std::fabs(at.southY - at.northY) + 1.0;
    // For a frame of 200 x 100 counted pixels and dx = 20 this is 20 * 100 / 200 = 10.
    const double kept = dx * frameHeight / frameWidth;  // the vertical move that keeps the proportions
    bool westMoved = false, eastMoved = false, northMoved = false, southMoved = false;
    switch (part) {
        case kTopLeft: f.westX += dx, f.northY += ctrl ? kept : dy, westMoved = northMoved = true; break;
        // The sign turns at this corner and its opposite: moving the west side right makes the
        // frame narrower, so the bottom has to go up to make it lower as well.
        case kBottomLeft: f.westX += dx, f.southY += ctrl ? -kept : dy, westMoved = southMoved = true; break;
        // Plain sides also flag an edge of the other axis. It does not move here, but it is the
        // one that gives way below if typed edges had left that axis crossed.
        case kLeft: f.westX += dx, westMoved = northMoved = true; break;
        case kTopRight: f.eastX += dx, f.northY += ctrl ? -kept : dy, eastMoved = northMoved = true; break;
        case kBottomRight: f.eastX += dx, f.southY += ctrl ? kept : dy, eastMoved = southMoved = true; break;
        case kRight: f.eastX += dx, eastMoved = southMoved = true; break;
        case kTop: f.northY += dy, westMoved = northMoved = true; break;
        case kBottom: f.southY += dy, eastMoved = southMoved = true; break;
        case kWhole: {
            // Moving the whole frame keeps its size: at the border it is pushed back instead of
            // cut. A frame from 100 to 300 moved by -150 becomes 0 to 200, not 0 to 150.
            f = {at.westX + dx, at.northY + dy, at.eastX + dx, at.southY + dy};
            const double w = f.eastX - f.westX, h = f.southY - f.northY;
            if (f.westX < 0) f.westX = 0, f.eastX = w;
            else if (f.eastX > worldWidth) f.eastX = worldWidth, f.westX = worldWidth - w;
            if (f.northY < 0) f.northY = 0, f.southY = h;
            else if (f.southY > worldHeight) f.southY = worldHeight, f.northY = worldHeight - h;
            return f;
        }
        default: return f;
    }
    // At least one world pixel wide and high: the moved side stops before the other.
    if (f.westX >= f.eastX) {
        // A west edge dragged to 310 past an east edge at 300 stops at 299.
        if (westMoved) f.westX = f.eastX - 1.0;
        else if (eastMoved) f.eastX = f.westX + 1.0;
    }
    if (f.northY >= f.southY) {
        if (northMoved) f.northY = f.southY - 1.0;
        else if (southMoved) f.southY = f.northY + 1.0;
    }
    // When resizing, edges are clamped one by one, so the frame is cut at the world's border.
    f.westX = std::clamp(f.westX, 0.0, worldWidth);
    f.eastX = std::clamp(f.eastX, 0.0, worldWidth);
    f.northY = std::clamp(f.northY, 0.0, worldHeight);
    f.southY = std::clamp(f.southY, 0.0, worldHeight);
    return f;
}

// Keeps the preview inside the world: with a world of 1024 and a preview of 800, a scroll of 300
// becomes 224. A preview larger than the world gives 0.
int32_t clampScroll(int32_t scroll, int32_t previewSize, double worldSize) {
    if (scroll < 0) return 0;
    if (scroll + previewSize > worldSize) scroll = std::max(int32_t(worldSize - previewSize), 0);
    return scroll;
}

// Zooms one level around the centre of the preview and reports whether the level changed. At the
// limits the view is left untouched.
bool zoomView(GeoreferenceView& view, int32_t step, const MapPlacement& placement) {
    if (step > 0 && view.level < kPreviewMaxLevel) {
        setPreviewLevel(view, view.level + 1);
        // With a preview 800 wide and a scroll of 100, the centre is at 500 and moves to 1000 on
        // the next level; 400 + 2 * 100 = 600 puts it back in the middle. Zooming out reverses
        // this: 600 / 2 - 200 = 100.
        view.scrollX = view.previewWidth / 2 + 2 * view.scrollX;
        view.scrollY = view.previewHeight / 2 + 2 * view.scrollY;
    } else if (step < 0 && view.level > 0) {
        setPreviewLevel(view, view.level - 1);
        view.scrollX = view.scrollX / 2 - view.previewWidth / 4;
        view.scrollY = view.scrollY / 2 - view.previewHeight / 4;
    } else {
        return false;
    }
    view.scrollX = clampScroll(view.scrollX, view.previewWidth, view.worldWidth);
    view.scrollY = clampScroll(view.scrollY, view.previewHeight, view.worldHeight);
    // Frame pixels are valid for one level, so they are derived again from the degrees, which
    // zooming does not change.
    view.frame = frameFromPlacement(view, placement);
    return true;
}

// Gives the scroll for a pointer position during a pan. An axis on which the world fits into the
// preview keeps its scroll from the press.
void panScroll(const GeoreferenceView& view, int32_t atPressX, int32_t atPressY, double pressX, double pressY,
               double x, double y, int32_t& scrollX, int32_t& scrollY) {
    scrollX = atPressX, scrollY = atPressY;
    if (view.worldWidth > view.previewWidth)
        scrollX = clampScroll(int32_t(atPressX + (pressX - x)), view.previewWidth, view.worldWidth);
    if (view.worldHeight > view.previewHeight)
        scrollY = clampScroll(int32_t(atPressY + (pressY - y)), view.previewHeight, view.worldHeight);
}

void finishPlacement(MapPlacement& p, int32_t rasterWidth, int32_t rasterHeight) {
    // Typed edges may cross; the raster is always placed west to east and north to south.
    if (p.west > p.east) std::swap(p.west, p.east);
    if (p.south > p.north) std::swap(p.south, p.north);
    // Computed after the swaps, so xStep is not negative and yStep not positive. From 90 west to
    // 90 east over 1800 columns is 0.1 degrees; from 45 north to 45 south over 900 rows is -0.1.
    p.xStep = rasterWidth > 0 ? (p.east - p.west) / rasterWidth : 0;
    p.yStep = rasterHeight > 0 ? (p.south - p.north) / rasterHeight : 0;
}

// ---- Raster drawing ---------------------------------------------------------------------------

int32_t softEdgeBand(int32_t width, int32_t height, int32_t widthPercent) {
    // The percentage refers to half the shorter side, so at 100 the fade reaches the middle. A
    // raster of 400 x 300 at 20 percent gets 300 * 20 / 200 = 30 pixels. The product is formed in
    // 64 bits to avoid an overflow.
    return int32_t(int64_t(std::min(width, height)) * widthPercent / 200);
}

// Scales the mask value m by the distance to the edge within a band c wide: with c = 10 and m =
// 200, column 3 gets 3 * 200 / 10 = 60. Inside the bands, or without one, the mask value stays.
uint8_t softEdgeAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, uint8_t m) {
    if (c <= 0) return m;
    const bool inX = x >= c && x < w - c, inY = y >= c && y < h - c;
    if (inX && inY) return m;
    const int64_t fromX = x < c ? x : w - x;          // the right band counts from W
    const int64_t fromY = y < c ? y : h - 1 - y;      // the bottom band from H - 1
    // In a corner both bands apply and the nearer edge decides.
    int64_t d = inX ? fromY : inY ? fromX : std::min(fromX, fromY);
    return uint8_t(std::clamp<int64_t>(d * m / c, 0, 255));
}

// Writes the alpha channel of a 32-bit raster from the separate mask, not from the alpha already
// there, so repeated calls with changing widths do not fade it further.
void applySoftEdge(bool on, int32_t widthPercent) {
    ImportRaster& r = importRaster;
    if (!r.pixels || !r.alphaMask || r.bitsPerPixel != 32) return;
    // A band of 0 writes the plain mask back, which is how switching the fade off restores the
    // raster.
    const int32_t c = on ? softEdgeBand(r.width, r.height, widthPercent) : 0;
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* row = r.pixels + size_t(y) * size_t(r.rowStep);
        const uint8_t* mask = r.alphaMask + size_t(y) * size_t(r.width);
        for (int32_t x = 0; x < r.width; ++x) row[size_t(x) * 4 + 3] = softEdgeAlpha(x, y, r.width, r.height, c, mask[x]);
    }
}

// Finds which part of the raster shows in the preview and where. The result stays invisible when
// nothing is left to draw.
PlacedRasterClip placedRasterClip(const GeoreferenceView& view, int32_t rasterWidth, int32_t rasterHeight) {
    PlacedRasterClip k{};
    const PlacementFrame& f = view.frame;
    // Sizes are rounded up so that a fraction of a pixel still counts. The test below is written
    // as a negation so that NaN is turned away too.
    const double fullW = std::ceil(std::fabs(f.eastX - f.westX)), fullH = std::ceil(std::fabs(f.southY - f.northY));
    // A frame of no width or height, or an empty raster, draws nothing.
    if (!(fullW >= 1 && fullH >= 1 && fullW < 1e9 && fullH < 1e9) || rasterWidth <= 0 || rasterHeight <= 0) return k;
    int64_t dx = int64_t(f.westX) - view.scrollX, dy = int64_t(f.northY) - view.scrollY;
    int64_t width = int64_t(fullW), height = int64_t(fullH), srcX = 0, srcY = 0;
    // What sticks out on the left is cut from the width and turned into raster pixels: at -100
    // with a full width of 400 and a raster 1000 wide, 300 pixels remain and start at raster
    // column 250.
    if (dx < 0) width += dx, srcX = -dx * rasterWidth / int64_t(fullW), dx = 0;
    // Cutting on the right needs no source offset, just a smaller width.
    if (dx + width > view.previewWidth) width = view.previewWidth - dx;
    if (dy < 0) height += dy, srcY = -dy * rasterHeight / int64_t(fullH), dy = 0;
    if (dy + height > view.previewHeight) height = view.previewHeight - dy;
    if (width <= 0 || height <= 0 || srcX >= rasterWidth || srcY >= rasterHeight) return k;
    // The unclipped size is passed along because the caller derives its scale from it.
    k = {true, int32_t(dx), int32_t(dy), int32_t(width), int32_t(height), int32_t(srcX), int32_t(srcY),
         int32_t(fullW), int32_t(fullH)};
    return k;
}

// Lists the outline and handles in preview coordinates, without duplicates, for drawing by
// inversion.
std::vector<PreviewPixel> placementFramePixels(const GeoreferenceView& view) {
    const PlacementFrame& f = view.frame;
    // Both end pixels belong to the frame, so edges at 10 and 20 make it 11 wide.
    const int64_t width = int64_t(std::fabs(f.eastX - f.westX) + 1), height = int64_t(std::fabs(f.southY - f.northY) + 1);
    const int64_t left = int64_t(f.westX) - view.scrollX, top = int64_t(f.northY) - view.scrollY;
    const int64_t right = left + width - 1, bottom = top + height - 1;
    const int64_t pw = view.previewWidth, ph = view.previewHeight;
    std::vector<PreviewPixel> out;
    // Edges are already clipped when they get here, but the handles are not and rely on this test.
    auto put = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < pw && y < ph) out.push_back({int32_t(x), int32_t(y)});
    };
    // Edges, clipped to the preview before walking them.
    auto column = [&](int64_t x, int64_t y0, int64_t y1) {
        if (x < 0 || x >= pw) return;
        for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min(y1, ph - 1); ++y) put(x, y);
    };
    auto row = [&](int64_t y, int64_t x0, int64_t x1) {
        if (y < 0 || y >= ph) return;
        for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min(x1, pw - 1); ++x) put(x, y);
    };
    // The four runs share out the corners: the left column has both of its own, the top row takes
    // the upper right one and the right column the lower right one.
    column(left, top, bottom);
    row(top, left + 1, right);
    column(right, top + 1, bottom);
    row(bottom, left + 1, right - 1);
    // Eight handles of 3 x 3 at the corners and the edge midpoints.
    const int64_t midX = left + width / 2, midY = top + height / 2;
    // Clockwise from the upper left corner; hx and hy are read in pairs.
    const int64_t hx[8] = {left, midX, right, right, right, midX, left, left};
    const int64_t hy[8] = {top, top, top, midY, bottom, bottom, bottom, midY};
    for (int k = 0; k < 8; ++k)
        for (int64_t y = hy[k] - 1; y <= hy[k] + 1; ++y)
            for (int64_t x = hx[k] - 1; x <= hx[k] + 1; ++x) put(x, y);
    // Every pixel once, however edges and handles overlap.
    std::sort(out.begin(), out.end(), [](PreviewPixel a, PreviewPixel b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // std::unique drops only neighbours, hence the sort. A pixel listed twice would be inverted
    // back and leave a gap where edge and handle meet.
    out.erase(std::unique(out.begin(), out.end(), [](PreviewPixel a, PreviewPixel b) { return a.x == b.x && a.y == b.y; }),
              out.end());
    return out;
}

// ---- Buffers ------------------------------------------------------------------------------------

namespace {

// Calls fn(source pixel, preview pixel) for every pixel of the rectangle
// that lies inside both the tile and the preview.
template <typename Fn>
void forTilePart(GeoreferenceView& view, const uint8_t* tile, int32_t srcX, int32_t srcY, int32_t srcStride,
                 int32_t dstX, int32_t dstY, int32_t width, int32_t height, Fn fn) {
    // Without a tile or a buffer of the full preview size nothing is touched. Pixels outside
    // either are skipped one by one, so callers may pass rectangles that stick out.
    if (!tile || view.previewPixels.size() < size_t(view.previewWidth) * size_t(view.previewHeight) * 4) return;
    for (int32_t j = 0; j < height; ++j) {
        const int32_t sy = srcY + j, dy = dstY + j;
        if (sy < 0 || sy >= kPreviewTileEdge || dy < 0 || dy >= view.previewHeight) continue;
        for (int32_t i = 0; i < width; ++i) {
            const int32_t sx = srcX + i, dx = dstX + i;
            if (sx < 0 || sx >= srcStride || dx < 0 || dx >= view.previewWidth) continue;
            fn(tile + (size_t(sy) * size_t(srcStride) + size_t(sx)) * 4,
               view.previewPixels.data() + (size_t(dy) * size_t(view.previewWidth) + size_t(dx)) * 4);
        }
    }
}

}  // namespace

void copyTilePart(GeoreferenceView& view, const uint8_t* tile, int32_t srcX, int32_t srcY, int32_t srcStride,
                  int32_t dstX, int32_t dstY, int32_t width, int32_t height) {
    forTilePart(view, tile, srcX, srcY, srcStride, dstX, dstY, width, height,
                [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 4); });
}

// Multiplies the map's colours by the inverse of an overlay byte and leaves the fourth byte alone.
// An overlay value of 55 keeps 200 of 255, so a colour of 100 becomes 78; 255 gives black. With
// both bits set the two passes darken one after the other.
void darkenByOverlay(GeoreferenceView& view, const uint8_t* tile, int32_t srcX, int32_t srcY, int32_t srcStride,
                     int32_t dstX, int32_t dstY, int32_t width, int32_t height, int32_t channels) {
    for (int32_t pass = 0; pass < 2; ++pass) {
        if (!(channels & (1 << pass))) continue;
        const int32_t byte = pass == 0 ? 1 : 3;  // boundaries, then city names
        forTilePart(view, tile, srcX, srcY, srcStride, dstX, dstY, width, height, [byte](const uint8_t* s, uint8_t* d) {
            const int32_t keep = 255 - s[byte];
            for (int32_t k = 0; k < 3; ++k) d[k] = uint8_t(keep * d[k] / 255);
        });
    }
}

// A positive shift means the scroll has grown, so the picture moves left or up. With a preview 800
// wide and a shift of 30, columns 30 to 799 land on 0 to 769 and the last 30 show the fill colour.
void shiftedPreview(const GeoreferenceView& view, int32_t shiftX, int32_t shiftY, std::vector<uint8_t>& out) {
    const int32_t pw = view.previewWidth, ph = view.previewHeight;
    out.assign(size_t(std::max(pw, 0)) * size_t(std::max(ph, 0)) * 4, 0);
    for (size_t i = 0; i < out.size(); i += 4) out[i] = 255, out[i + 1] = out[i + 2] = out[i + 3] = 64;
    const int32_t w = pw - std::abs(shiftX), h = ph - std::abs(shiftY);
    // A shift beyond the preview or a missing composition leaves just the fill.
    if (w <= 0 || h <= 0 || view.previewPixels.size() < out.size()) return;
    const int32_t sx = std::max(shiftX, 0), sy = std::max(shiftY, 0), dx = std::max(-shiftX, 0), dy = std::max(-shiftY, 0);
    for (int32_t j = 0; j < h; ++j)
        std::memcpy(out.data() + (size_t(dy + j) * size_t(pw) + size_t(dx)) * 4,
                    view.previewPixels.data() + (size_t(sy + j) * size_t(pw) + size_t(sx)) * 4, size_t(w) * 4);
}

// Reads and decodes one tile into BGRA bytes. Returns 0 on success and -1 otherwise; the tile
// buffer is written only on success.
int32_t readPreviewTile(MBTilesStore* store, uint8_t* tile, int32_t level, int32_t column, int32_t row) {
    // The upper limit keeps 1 << level within 32 bits.
    if (!store || !tile || level < 0 || level > 30) return -1;
    std::vector<uint8_t> blob;
    // MBTiles counts rows from the south and the preview from the north, so at level 2 row 0 is
    // stored as row 3.
    if (!store->readTile(level, column, (1 << level) - 1 - row, blob) || blob.empty()) return -1;
    float* samples = nullptr;
    uint64_t w = 0, h = 0;
    JxlBasicInfo info{};
    const bool decoded = geo::decodeJxlImage(blob.data(), blob.size(), &samples, &w, &h, &info);
    const int32_t channels = int32_t(info.num_color_channels + info.num_extra_channels);
    int32_t result = -1;
    if (decoded && w == kPreviewTileEdge && h == kPreviewTileEdge && info.bits_per_sample <= 8 &&
        (channels == 3 || channels == 4)) {
        std::vector<uint8_t> converted(size_t(kPreviewTileEdge) * kPreviewTileEdge * size_t(channels));
        if (geo::convertJxlPixels(samples, &info, converted.data(), false) == 0) {
            const size_t n = size_t(kPreviewTileEdge) * kPreviewTileEdge;
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* s = converted.data() + i * size_t(channels);
                uint8_t* d = tile + i * 4;
                // Swaps red and blue for the BGR order of the preview. A tile with three channels
                // gets 255 as its fourth byte.
                d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = channels == 4 ? s[3] : 255;
            }
            result = 0;
        }
    }
    // Reached on success and on failure alike after decoding; freeing a null pointer does nothing.
    std::free(samples);
    return result;
}

// Rebuilds previewPixels for the current level and scroll. Tiles that cannot be read leave their
// area at zero, which shows as black.
void composePreviewPixels(GeoreferenceView& view) {
    // An axis on which the whole world fits does not scroll.
    if (view.previewWidth >= view.worldWidth) view.scrollX = 0;
    if (view.previewHeight >= view.worldHeight) view.scrollY = 0;
    const int32_t firstColumn = view.scrollX / kPreviewTileEdge;
    // Rounded up and exclusive, so a tile that is just partly visible at the right or bottom is
    // still read.
    const int32_t endColumn = (view.scrollX + view.previewWidth + kPreviewTileEdge - 1) / kPreviewTileEdge;
    const int32_t firstRow = view.scrollY / kPreviewTileEdge;
    const int32_t endRow = (view.scrollY + view.previewHeight + kPreviewTileEdge - 1) / kPreviewTileEdge;
    std::vector<uint8_t> tile;
    try {
        tile.assign(size_t(kPreviewTileEdge) * kPreviewTileEdge * 4, 0);
        view.previewPixels.assign(size_t(view.previewWidth) * size_t(view.previewHeight) * 4, 0);
    } catch (const std::bad_alloc&) {
        return;  // the last composition stays
    }
    // Bit 1 stands for boundaries and bit 2 for city names, as darkenByOverlay expects. With
    // neither set the overlay tiles are not read at all.
    const int32_t channels = (georeferenceSwitches.showBoundaries ? 1 : 0) | (georeferenceSwitches.showCityNames ? 2 : 0);
    for (int32_t r = firstRow; r < endRow; ++r)
        for (int32_t c = firstColumn; c < endColumn; ++c) {
            const int32_t tileX = kPreviewTileEdge * c - view.scrollX, tileY = kPreviewTileEdge * r - view.scrollY;
            // A tile that starts left of or above the preview is entered further in: at tileX =
            // -100 copying begins at source column 100 and preview column 0.
            const int32_t srcX = std::max(0, -tileX), srcY = std::max(0, -tileY);
            const int32_t dstX = std::max(0, tileX), dstY = std::max(0, tileY);
            const int32_t w = std::min(kPreviewTileEdge - srcX, view.previewWidth - dstX);
            const int32_t h = std::min(kPreviewTileEdge - srcY, view.previewHeight - dstY);
            // The base goes first because the overlay darkens what is already there. One buffer
            // serves both, since the base is copied out before the overlay is read.
            if (readPreviewTile(view.baseStore, tile.data(), view.level, c, r) == 0)
                copyTilePart(view, tile.data(), srcX, srcY, kPreviewTileEdge, dstX, dstY, w, h);
            if (channels && readPreviewTile(view.overlayStore, tile.data(), view.level, c, r) == 0)
                darkenByOverlay(view, tile.data(), srcX, srcY, kPreviewTileEdge, dstX, dstY, w, h, channels);
        }
}

// ---- Map names ------------------------------------------------------------------------------------

void mapNameFromPath(char16_t* name, const char16_t* path) {
    // Takes the part after the last slash or backslash up to its first dot, so
    // C:\maps\old.town.tif gives old. A null path gives an empty name. The buffer must hold
    // kImportedMapNameCapacity units; longer names are cut to leave room for the closing zero.
    if (!name) return;
    size_t n = 0;
    if (path) {
        const char16_t* start = path;
        for (const char16_t* p = path; *p; ++p)
            if (*p == u'\\' || *p == u'/') start = p + 1;
        while (start[n] && start[n] != u'.' && n < kImportedMapNameCapacity - 1) {
            name[n] = start[n];
            ++n;
        }
    }
    name[n] = 0;
}
