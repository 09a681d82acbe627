// The georeference preview's arithmetic without a display: default
// placements, hit parts, drags, zoom and pan, Ok's steps, the soft edge, the
// placed raster's clipping, the frame's pixels, the preview buffers and a
// composition from a small store; map names from paths.
#include "dialogs/ownmaps/own_map_import_ui.h"

#include "geo/geo.h"
#include "maps/maps.h"
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(GeoreferenceMath, DefaultPlacementKeepsTheRasterProportions) {
    // The cases follow two rules. Normally the placement is 90 degrees high and 90 x w / h wide,
    // so 2000 x 1000 gives 180 degrees. 5000 x 1000 would need 450, more than the globe, so it
    // becomes 180 wide and 180 x 1000 / 5000 = 36 high.
    struct Case {
        int32_t w, h;
        double west, north, east, south;
    } cases[] = {
        {2000, 1000, -90, 45, 90, -45},
        {5000, 1000, -90, 18, 90, -18},
        {1000, 1000, -45, 45, 45, -45},
        {4000, 1000, -180, 45, 180, -45},  // exactly 180: still the first rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        MapPlacement p = defaultPlacement(c.w, c.h);
        EXPECT_DOUBLE_EQ(p.west, c.west);
        EXPECT_DOUBLE_EQ(p.north, c.north);
        EXPECT_DOUBLE_EQ(p.east, c.east);
        EXPECT_DOUBLE_EQ(p.south, c.south);
    }
}

TEST(GeoreferenceMath, OkWritesOrderedEdgesAndPixelSteps) {
    MapPlacement p = defaultPlacement(2000, 1000);
    finishPlacement(p, 2000, 1000);
    // 180 degrees over 2000 columns is 0.09. The vertical step is negative because rows run from
    // north to south.
    EXPECT_DOUBLE_EQ(p.xStep, 0.09);
    EXPECT_DOUBLE_EQ(p.yStep, -0.09);
    // Typed edges that cross are ordered, so the steps keep their signs.
    MapPlacement crossed{10, -20, -30, 40, 0, 0};
    // West 10 and east -30 change places, giving 40 degrees over 400 columns; north and south do
    // the same, giving -60 degrees over 600 rows.
    finishPlacement(crossed, 400, 600);
    EXPECT_DOUBLE_EQ(crossed.west, -30);
    EXPECT_DOUBLE_EQ(crossed.east, 10);
    EXPECT_DOUBLE_EQ(crossed.north, 40);
    EXPECT_DOUBLE_EQ(crossed.south, -20);
    EXPECT_DOUBLE_EQ(crossed.xStep, 0.1);
    EXPECT_DOUBLE_EQ(crossed.yStep, -0.1);
}

TEST(GeoreferenceMath, WorldPixelsRoundTripAtEveryLevel) {
    for (int32_t level = 0; level <= kPreviewMaxLevel; ++level) {
        GeoreferenceView v;
        setPreviewLevel(v, level);
        EXPECT_EQ(v.worldWidth, 1024.0 * (1 << level));
        EXPECT_EQ(v.worldHeight, 512.0 * (1 << level));
        MapPlacement p{-12.5, 47.25, 30.75, -8.5, 0, 0}, back{};
        // Frame pixels count from the world's top left corner, so y grows southward from 90
        // degrees north. At level 0, longitude -12.5 lies at 167.5 x 1024 / 360, about 476.4. The
        // frame keeps fractions, without which the way back could not agree within 1e-9.
        PlacementFrame f = frameFromPlacement(v, p);
        EXPECT_DOUBLE_EQ(f.westX, (180 - 12.5) * v.worldWidth / 360);
        EXPECT_DOUBLE_EQ(f.northY, (90 - 47.25) * v.worldHeight / 180);
        placementFromFrame(v, f, back);
        EXPECT_NEAR(back.west, p.west, 1e-9);
        EXPECT_NEAR(back.north, p.north, 1e-9);
        EXPECT_NEAR(back.east, p.east, 1e-9);
        EXPECT_NEAR(back.south, p.south, 1e-9);
    }
    GeoreferenceView v;
    setPreviewLevel(v, 8);
    EXPECT_EQ(v.worldWidth, 262144.0);
    EXPECT_EQ(v.worldHeight, 131072.0);
}

TEST(GeoreferenceMath, HitPartsInTheirOrder) {
    const PlacementFrame f{100, 100, 300, 200};
    // The parts are 1 top left, 2 bottom left, 3 left, 4 top right, 5 bottom right, 6 right, 7
    // top, 8 bottom, 9 inside and 0 nothing. A line is hit from 3 pixels before it up to, but not
    // including, 3 after it: 97 hits the left side at 100, while 96.9 and 103 do not. Corners lie
    // on two lines, so they have to be tested before the sides.
    struct Case {
        double x, y;
        int32_t part;
    } cases[] = {
        {100, 100, 1}, {97, 97, 1}, {102.9, 102.9, 1}, {100, 200, 2}, {100, 150, 3}, {300, 100, 4},
        {300, 200, 5}, {302, 150, 6}, {200, 100, 7}, {50, 100, 7},   // the top edge's line, x anywhere
        {200, 199, 8}, {200, 150, 9}, {103, 150, 9},                  // westX + 3 is no longer the left side
        {96.9, 150, 0}, {200, 250, 0}, {400, 150, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framePartAt(f, c.x, c.y), c.part) << c.x << ", " << c.y;
}

TEST(GeoreferenceMath, DragsKeepAPixelAndStayInTheWorld) {
    const double W = 1024, H = 512;
    // Offsets are measured from the frame at the press, not from the last mouse move. A dragged
    // edge stops one pixel short of the opposite one, and a moved frame keeps its size at the
    // world's border: 250 left from x = 100 stops at 0, still 200 wide. With Ctrl the horizontal
    // offset decides and dy is ignored. The ratio counts both border pixels, so 100 to 500 is 401
    // wide, and 100 pixels right add 100 x 201 / 401 to the height.
    struct Case {
        const char* name;
        PlacementFrame atPress;
        int32_t part;
        double dx, dy;
        bool ctrl;
        PlacementFrame want;
    } cases[] = {
        {"top-left past bottom-right", {100, 100, 300, 200}, 1, 500, 300, false, {299, 199, 300, 200}},
        {"bottom-right past top-left", {100, 100, 300, 200}, 5, -500, -300, false, {100, 100, 101, 101}},
        {"left edge past the right", {100, 100, 300, 200}, 3, 400, 0, false, {299, 100, 300, 200}},
        {"bottom edge above the top", {100, 100, 300, 200}, 8, 0, -400, false, {100, 100, 300, 101}},
        {"Ctrl bottom-right keeps proportions", {100, 100, 500, 300}, 5, 100, 7, true,
         {100, 100, 600, 300 + 100.0 * 201 / 401}},
        {"Ctrl top-left", {100, 100, 500, 300}, 1, -40, 0, true, {60, 100 - 40.0 * 201 / 401, 500, 300}},
        {"Ctrl top-right", {100, 100, 500, 300}, 4, 40, 0, true, {100, 100 - 40.0 * 201 / 401, 540, 300}},
        {"Ctrl bottom-left", {100, 100, 500, 300}, 2, -40, 0, true, {60, 100, 500, 300 + 40.0 * 201 / 401}},
        {"corner clamped to the world", {100, 100, 300, 200}, 4, 2000, -1000, false, {100, 0, W, 200}},
        {"whole frame against the left edge", {100, 100, 300, 200}, 9, -250, 0, false, {0, 100, 200, 200}},
        {"whole frame against the bottom-right", {100, 100, 300, 200}, 9, 5000, 5000, false, {W - 200, H - 100, W, H}},
        {"nothing hit", {100, 100, 300, 200}, 0, 50, 50, false, {100, 100, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacementFrame f = dragFrame(c.atPress, c.part, c.dx, c.dy, c.ctrl, W, H);
        EXPECT_NEAR(f.westX, c.want.westX, 1e-9);
        EXPECT_NEAR(f.northY, c.want.northY, 1e-9);
        EXPECT_NEAR(f.eastX, c.want.eastX, 1e-9);
        EXPECT_NEAR(f.southY, c.want.southY, 1e-9);
    }
    // The Ctrl example: 100 pixels right on 401 x 201 moves the bottom about 50.1 down.
    PlacementFrame f = dragFrame({0, 0, 400, 200}, 5, 100, 0, true, 4096, 2048);
    EXPECT_NEAR(f.southY - 200, 50.1, 0.05);
}

TEST(GeoreferenceMath, ZoomKeepsTheCentreAndStopsAtTheEnds) {
    GeoreferenceView v;
    v.previewWidth = 1164;
    v.previewHeight = 500;
    setPreviewLevel(v, 1);
    MapPlacement p{-90, 45, 90, -45, 0, 0};
    // The view's middle is at x = 582 and y = 250. Doubling the level's size moves it to 1164 and
    // 500, and taking off half the preview gives the scrolls 582 and 250.
    ASSERT_TRUE(zoomView(v, +1, p));
    EXPECT_EQ(v.level, 2);
    EXPECT_EQ(v.worldWidth, 4096);
    EXPECT_EQ(v.scrollX, 582);
    EXPECT_EQ(v.scrollY, 250);
    // The frame was never set on this view, so zoomView works it out from the degrees in p: (180 -
    // 90) x 4096 / 360 = 1024.
    EXPECT_DOUBLE_EQ(v.frame.westX, 1024);
    EXPECT_DOUBLE_EQ(v.frame.southY, 1536);
    ASSERT_TRUE(zoomView(v, -1, p));
    EXPECT_EQ(v.level, 1);
    EXPECT_EQ(v.scrollX, 0);  // 291 - 291
    EXPECT_EQ(v.scrollY, 0);  // 125 - 125
    ASSERT_TRUE(zoomView(v, -1, p));
    // At either end zoomView returns false and the level stays as it was.
    EXPECT_FALSE(zoomView(v, -1, p));
    EXPECT_EQ(v.level, 0);
    setPreviewLevel(v, 8);
    EXPECT_FALSE(zoomView(v, +1, p));
    EXPECT_EQ(v.level, 8);
    // Scrolls past the world's end are pulled back.
    EXPECT_EQ(clampScroll(-5, 500, 2048), 0);
    // The furthest scroll is the world less the preview: 2048 - 500 = 1548.
    EXPECT_EQ(clampScroll(1800, 500, 2048), 1548);
    EXPECT_EQ(clampScroll(100, 500, 2048), 100);
}

TEST(GeoreferenceMath, PanMovesOnlyAlongAxesTheWorldExceeds) {
    GeoreferenceView v;
    v.previewWidth = 1200;
    v.previewHeight = 400;
    setPreviewLevel(v, 0);
    int32_t sx = 0, sy = 0;
    // After the view come the scroll at the press, the press point and the current point. The
    // scroll runs against the pointer so that the map follows it: 20 up turns 50 into 70.
    panScroll(v, 0, 50, 500, 200, 300, 180, sx, sy);  // 200 left, 20 up
    EXPECT_EQ(sx, 0);   // 1024 wide world in a 1200 wide preview: no horizontal pan
    EXPECT_EQ(sy, 70);
    setPreviewLevel(v, 2);
    panScroll(v, 1000, 100, 500, 200, 600, 500, sx, sy);  // 100 right, 300 down
    EXPECT_EQ(sx, 900);
    // 300 down from a scroll of 100 would give -200, so it stops at 0.
    EXPECT_EQ(sy, 0);
    panScroll(v, 4000, 100, 500, 200, 100, 200, sx, sy);
    // 400 left from 4000 would give 4400, past the last full view at 2896.
    EXPECT_EQ(sx, 4096 - 1200);
}

TEST(GeoreferenceMath, SoftEdgeBandsFadeTowardTheBorder) {
    // The band is the given percentage of half the shorter side: 20 percent of 500 is 100.
    const int32_t W = 2000, H = 1000, c = softEdgeBand(W, H, 20);
    ASSERT_EQ(c, 100);
    const uint8_t m = 200;
    // Inside the band alpha is m x distance / band, so x = 50 gives 200 x 50 / 100 = 100. The
    // distance is W - x on the right but H - 1 - y at the bottom, which is why column 1999 gives 2
    // and row 999 gives 0. At (1950, 980) the distances are 50 and 19, and the smaller gives 38.
    struct Case {
        int32_t x, y, alpha;
    } cases[] = {
        {0, 500, 0}, {1999, 500, 2}, {50, 500, 100}, {1000, 500, 200}, {100, 500, 200}, {1900, 500, 200},
        {1000, 0, 0}, {1000, 999, 0}, {1000, 50, 100}, {1000, 949, 100},
        {10, 30, 20}, {1990, 5, 10}, {30, 995, 8}, {1950, 980, 38},  // corners: the smaller distance
    };
    for (const Case& k : cases)
        EXPECT_EQ(softEdgeAlpha(k.x, k.y, W, H, c, m), k.alpha) << k.x << ", " << k.y;
    // A band of 0 means no fading, and the corner keeps full alpha; dividing by the band has to be
    // avoided here.
    EXPECT_EQ(softEdgeAlpha(0, 0, W, H, 0, m), m);
    EXPECT_EQ(softEdgeBand(W, H, 0), 0);

    // The rewrite of the raster's alpha from its mask.
    std::vector<uint8_t> pixels(size_t(40) * 20 * 4, 0), mask(size_t(40) * 20, 255);
    // The global raster borrows the memory of the two local vectors, so they must outlive its use;
    // it is reset at the end of the test.
    importRaster = ImportRaster{40, 20, 32, 160, mask.data(), pixels.data(), 4};
    applySoftEdge(true, 100);  // c = 10
    EXPECT_EQ(pixels[(size_t(10) * 40 + 0) * 4 + 3], 0);
    // 255 x 5 / 10 is 127.5, and the fraction is dropped.
    EXPECT_EQ(pixels[(size_t(10) * 40 + 5) * 4 + 3], 127);
    EXPECT_EQ(pixels[(size_t(10) * 40 + 20) * 4 + 3], 229);  // the bottom band: 9 x 255 / 10
    EXPECT_EQ(pixels[(size_t(9) * 40 + 20) * 4 + 3], 229);  // the top band: 9 x 255 / 10
    // Switching the edge off brings back 255 because alpha is computed from the mask and not from
    // the already faded pixels.
    applySoftEdge(false, 100);
    EXPECT_EQ(pixels[(size_t(10) * 40 + 0) * 4 + 3], 255);
    importRaster = ImportRaster{};
}

TEST(GeoreferenceMath, PlacedRasterClipping) {
    // The source offset is in raster pixels, while the full size is that of the whole raster as
    // scaled on screen. In the second case 50 screen pixels are cut off on the left, and 50 x 400
    // / 200 = 100 raster columns are skipped. At level 8 the product 200000 x 60000 is 12 billion,
    // beyond 32 bits, and divided by 262144 gives 45776.
    struct Case {
        const char* name;
        int32_t level, scrollX, scrollY;
        PlacementFrame frame;
        int32_t rasterW, rasterH;
        PlacedRasterClip want;
    } cases[] = {
        {"inside", 0, 0, 0, {100, 50, 300, 150}, 400, 200, {true, 100, 50, 200, 100, 0, 0, 200, 100}},
        {"cut on the left and top", 0, 150, 100, {100, 50, 300, 150}, 400, 200, {true, 0, 0, 150, 50, 100, 100, 200, 100}},
        {"cut on the right", 0, 0, 0, {700, 50, 900, 150}, 400, 200, {true, 700, 50, 100, 100, 0, 0, 200, 100}},
        {"outside", 0, 0, 0, {900, 50, 1000, 150}, 400, 200, {}},
        {"no width", 0, 0, 0, {100, 50, 100, 150}, 400, 200, {}},
        {"no height", 0, 0, 0, {100, 50, 300, 50}, 400, 200, {}},
        // Level 8, a wide raster far left of the view: 64-bit products.
        {"level 8", 8, 200000, 0, {0, 0, 262144, 131072}, 60000, 30000,
         {true, 0, 0, 800, 400, 45776, 0, 262144, 131072}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeoreferenceView v;
        v.previewWidth = 800;
        v.previewHeight = 400;
        setPreviewLevel(v, c.level);
        v.scrollX = c.scrollX, v.scrollY = c.scrollY, v.frame = c.frame;
        PlacedRasterClip k = placedRasterClip(v, c.rasterW, c.rasterH);
        EXPECT_EQ(k.visible, c.want.visible);
        // The rectangles mean nothing for a raster that is not visible.
        if (!c.want.visible) continue;
        EXPECT_EQ(k.dx, c.want.dx);
        EXPECT_EQ(k.dy, c.want.dy);
        EXPECT_EQ(k.width, c.want.width);
        EXPECT_EQ(k.height, c.want.height);
        EXPECT_EQ(k.srcX, c.want.srcX);
        EXPECT_EQ(k.srcY, c.want.srcY);
        EXPECT_EQ(k.fullWidth, c.want.fullWidth);
        EXPECT_EQ(k.fullHeight, c.want.fullHeight);
    }
}

TEST(GeoreferenceMath, FramePixelsAreEachInvertedOnceInsideThePreview) {
    GeoreferenceView v;
    v.previewWidth = 200;
    v.previewHeight = 100;
    v.frame = {20, 10, 120, 60};  // 101 x 51 pixels from (20, 10)
    std::vector<PreviewPixel> px = placementFramePixels(v);
    // Inverting a pixel twice would restore it and leave a gap in the frame, so no point may occur
    // twice where handles and outline overlap.
    std::set<std::pair<int, int>> unique;
    for (PreviewPixel p : px) unique.insert({p.x, p.y});
    EXPECT_EQ(unique.size(), px.size());
    // The outline (2 x 101 + 2 x 49) and the handles' pixels outside it (8 x 9 - 8 x 3).
    EXPECT_EQ(px.size(), size_t(2 * 101 + 2 * 49 + 8 * 6));
    // These points lie one pixel outside the outline, at corners and at the middles of the sides,
    // so they can only come from handles.
    for (auto corner : {std::pair{19, 9}, {121, 61}, {70, 9}, {19, 35}, {121, 35}, {70, 61}})
        EXPECT_EQ(unique.count(corner), 1u) << corner.first << ", " << corner.second;
    EXPECT_EQ(unique.count({70, 35}), 0u);
    // A frame outside the preview draws nothing; one across its edge only inside.
    v.frame = {500, 500, 600, 600};
    EXPECT_TRUE(placementFramePixels(v).empty());
    v.frame = {-50, -50, 100, 50};
    for (PreviewPixel p : placementFramePixels(v)) {
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
    }
}

TEST(GeoreferenceMath, PreviewBuffers) {
    GeoreferenceView v;
    v.previewWidth = 300;
    v.previewHeight = 200;
    v.previewPixels.assign(size_t(300) * 200 * 4, 0);
    for (size_t i = 0; i < v.previewPixels.size(); i += 4)
        v.previewPixels[i] = 100, v.previewPixels[i + 1] = 150, v.previewPixels[i + 2] = 200, v.previewPixels[i + 3] = 7;
    std::vector<uint8_t> tile(size_t(kPreviewTileEdge) * kPreviewTileEdge * 4, 0);
    for (int32_t x = 0; x < kPreviewTileEdge; ++x) {
        tile[size_t(x) * 4 + 1] = 255;  // row 0: a boundary of full strength
        tile[(size_t(kPreviewTileEdge) + size_t(x)) * 4 + 3] = 51;  // row 1: a faint city name
    }
    // The tile's second channel holds boundaries and its fourth holds names. Its value s scales
    // the colours by (255 - s) / 255, so 255 gives black and 0, as in row 2, leaves the pixel
    // alone.
    darkenByOverlay(v, tile.data(), 0, 0, kPreviewTileEdge, 10, 20, 50, 3, 1 | 2);
    const uint8_t* boundary = &v.previewPixels[(size_t(20) * 300 + 10) * 4];
    EXPECT_EQ(boundary[0], 0);
    EXPECT_EQ(boundary[2], 0);
    EXPECT_EQ(boundary[3], 7);  // alpha unchanged
    const uint8_t* name = &v.previewPixels[(size_t(21) * 300 + 10) * 4];
    EXPECT_EQ(name[0], 80);    // (255 - 51) x 100 / 255
    EXPECT_EQ(name[2], 160);
    const uint8_t* untouched = &v.previewPixels[(size_t(22) * 300 + 10) * 4];
    EXPECT_EQ(untouched[0], 100);

    // Tile parts outside either buffer are skipped.
    std::fill(tile.begin(), tile.end(), uint8_t(9));
    // 40 x 40 pixels are asked for at (290, 190), but only 10 columns and 10 rows lie inside the
    // 300 x 200 preview.
    copyTilePart(v, tile.data(), 500, 0, kPreviewTileEdge, 290, 190, 40, 40);
    EXPECT_EQ(v.previewPixels[(size_t(190) * 300 + 290) * 4], 9);    // source column 500 fits
    EXPECT_EQ(v.previewPixels[(size_t(190) * 300 + 299) * 4], 9);
    EXPECT_EQ(v.previewPixels[(size_t(189) * 300 + 299) * 4], 100);

    // A right drag of 100 pixels: the scroll moves 100 back, a blue band on the left.
    std::vector<uint8_t> shifted;
    shiftedPreview(v, -100, 0, shifted);
    ASSERT_EQ(shifted.size(), v.previewPixels.size());
    for (int32_t x : {0, 99}) {
        const uint8_t* p = &shifted[(size_t(50) * 300 + size_t(x)) * 4];
        EXPECT_EQ(p[0], 255) << x;
        EXPECT_EQ(p[1], 64) << x;
    }
    // Column 100 now shows what was in column 0. The result goes to a separate buffer, so the
    // preview itself is not changed by the shift.
    EXPECT_EQ(shifted[(size_t(50) * 300 + 100) * 4], 100);
    // 300 exceeds the height of 200, so no old row remains to copy.
    shiftedPreview(v, 0, 300, shifted);  // shifted past the whole preview: all blue
    EXPECT_EQ(shifted[(size_t(199) * 300 + 299) * 4], 255);
}

// Level 0 in a preview wider than the world: both tiles from x = 0, black
// right of them, the scroll forced to 0; a missing store leaves black.
TEST(GeoreferenceMath, CompositionFromAStore) {
    char pattern[] = "/tmp/kst-georef-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path root = pattern;
    std::u16string path = programPath(root / "BlueMarble.mbtiles");
    {
        // The writing store is closed and destroyed before the same path is opened again below, so
        // the reader finds a finished file.
        MBTilesStore out(path.c_str(), u"BlueMarble", 1, 0, -180, -90, 180, 90);
        ASSERT_EQ(out.status(), StoreStatus::Ok);
        const uint8_t colours[2][3] = {{200, 40, 40}, {40, 200, 40}};
        for (int c = 0; c < 2; ++c) {
            std::vector<uint8_t> rgb(size_t(kPreviewTileEdge) * kPreviewTileEdge * 3);
            for (size_t i = 0; i < rgb.size(); i += 3) std::copy(colours[c], colours[c] + 3, rgb.begin() + long(i));
            uint8_t* jxl = nullptr;
            int32_t size = geo::encodeJxlImage(rgb.data(), int32_t(rgb.size()), kPreviewTileEdge, kPreviewTileEdge, &jxl,
                                               false, 90);
            ASSERT_GT(size, 0);
            ASSERT_TRUE(out.putTile(jxl, size, 0, c, 0));
            // The encoder allocates the buffer and the caller frees it, here after putTile is done
            // with it.
            std::free(jxl);
        }
        ASSERT_TRUE(out.close());
    }
    MBTilesStore store(path.c_str(), u"BlueMarble", 0, 0, 0, 0, 0, 0);
    GeoreferenceView v;
    v.previewWidth = 1200;
    v.previewHeight = 300;
    v.scrollX = 40;
    v.scrollY = 10;
    setPreviewLevel(v, 0);
    v.baseStore = &store;
    composePreviewPixels(v);
    // The world is 1024 wide, less than the preview's 1200, so there is nothing to scroll
    // sideways. Its height of 512 exceeds 300, so a vertical scroll of 10 is valid and stays.
    EXPECT_EQ(v.scrollX, 0);
    EXPECT_EQ(v.scrollY, 10);
    // The buffer is looked up again on each call, so the lambda stays right if composing
    // reallocates it.
    auto pixel = [&](int x, int y) { return &v.previewPixels[(size_t(y) * 1200 + size_t(x)) * 4]; };
    // The colours have been through JPEG XL encoding, hence the margin of 6.
    EXPECT_NEAR(pixel(10, 5)[2], 200, 6);   // red tile: B, G, R
    EXPECT_NEAR(pixel(10, 5)[1], 40, 6);
    EXPECT_NEAR(pixel(600, 5)[1], 200, 6);  // green tile
    EXPECT_EQ(pixel(1100, 5)[0] + pixel(1100, 5)[1] + pixel(1100, 5)[2], 0);
    v.baseStore = nullptr;
    composePreviewPixels(v);
    // The red of the first composition must be gone: pixels without a tile are cleared, not left
    // over.
    EXPECT_EQ(pixel(10, 5)[2], 0);
    fs::remove_all(root);
}

TEST(GeoreferenceMath, MapNamesFromPaths) {
    // The name starts after the last slash of either kind and ends at the first dot, so
    // "Alps.2024.tif" gives "Alps". It is cut to 29 characters, and a path ending in a separator
    // gives an empty name.
    struct Case {
        std::u16string path, name;
    } cases[] = {
        {u"C:\\Maps\\Alps.2024.tif", u"Alps"},
        {u"/home/me/maps/Alps.tif", u"Alps"},
        {u"Alps", u"Alps"},
        {u"D:\\x/y\\Reef", u"Reef"},
        {u"C:\\Maps\\" + std::u16string(40, u'n') + u".tif", std::u16string(29, u'n')},
        {u"C:\\Maps\\", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        char16_t name[kImportedMapNameCapacity];
        mapNameFromPath(name, c.path.c_str());
        EXPECT_EQ(std::u16string(name), c.name);
    }
}

}  // namespace
