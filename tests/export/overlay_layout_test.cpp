// Overlay arithmetic: placement with the export's pixel aspects, model sizes,
// the compass rose's turn, the elevation profile's scale rows and samples,
// and the safe-area mask.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "export/overlay_layout.h"

namespace {

TEST(OverlayLayout, PlacementAndExportDivisors) {
    // x is 25% of 1280, and y counts from the bottom: 75% up leaves 25% of 720, or 180. With the
    // export flag false, pixel aspect 2 changes nothing.
    const OverlayPlacement editor = overlayPosition(25, 75, 1280, 720, false, 2);
    EXPECT_DOUBLE_EQ(editor.x, 320.0);
    EXPECT_DOUBLE_EQ(editor.y, 180.0);
    struct Case {
        int pixelAspect;
        double divisor;
    };
    // On export only y is divided: aspect 2 moves 180 to 126.5625 and aspect 3 to 202.5, while 0
    // and 9 leave it alone.
    for (const Case& c : {Case{2, 1.4222222}, Case{3, 0.8888889}, Case{0, 1.0}, Case{9, 1.0}}) {
        const OverlayPlacement exported = overlayPosition(25, 75, 1280, 720, true, c.pixelAspect);
        EXPECT_NEAR(editor.y / exported.y, c.divisor, 1e-6) << c.pixelAspect;
        EXPECT_DOUBLE_EQ(exported.x, editor.x);
    }
    // Doubling the size makes a model four times as large; a zero radius gives 1.
    const OverlayPlacement small = modelPlacement(50, 50, 10, 3.0, 1440, 1080, false, 0);
    EXPECT_DOUBLE_EQ(small.scale, 2.0 * 20 * 20 / (200 * 3.0));
    EXPECT_DOUBLE_EQ(modelPlacement(50, 50, 20, 3.0, 1440, 1080, false, 0).scale, 4 * small.scale);
    EXPECT_DOUBLE_EQ(modelPlacement(50, 50, 20, 0.0, 1440, 1080, false, 0).scale, 1.0);
    EXPECT_DOUBLE_EQ(profilePlacement(0, 0, 150, 1920, 540, false, 0).scale, 0.75);
}

TEST(OverlayLayout, CompassRoseFollowsTheCamera) {
    const RoseOrientation north = compassRoseOrientation(0.0, 45.0);
    EXPECT_EQ(north.z, 0.0);
    EXPECT_NEAR(north.x, -45.0 * 0.6666, 1e-9);
    EXPECT_NEAR(north.y, 0.0, 1e-12);
    // A quarter turn moves the whole tilt from x to y. The hypot check fixes its length, 29.997,
    // and leaves the sign open.
    const RoseOrientation east = compassRoseOrientation(90.0, 45.0);
    EXPECT_EQ(east.z, 90.0);
    EXPECT_NEAR(std::hypot(east.x, east.y), 45.0 * 0.6666, 1e-9);
    EXPECT_NEAR(east.x, 0.0, 1e-9) << "the tilt turns with the heading";
}

TEST(OverlayLayout, ProfileScaleRows) {
    struct Case {
        double minimum, maximum;
        int base, range, step;
    };
    // Rows give the route's lowest and highest point, then the expected scale. The step is a
    // quarter of the range, and base to base + range covers the route: 950..1250 gets 800..1800 in
    // steps of 250.
    const Case cases[] = {
        {0, 0, 0, 20, 5},                // a route at sea level
        {950, 1250, 800, 1000, 250},
        {13, 20, 10, 20, 5},
        {100, 126, 95, 40, 10},          // 26 + 10 < 40
        {100, 160, 90, 100, 25},
        {1000, 1150, 980, 200, 50},
        {1000, 1290, 950, 400, 100},
        {1000, 2500, 800, 2000, 500},
        {0, 3500, 0, 4000, 1000},
        {200, 5000, 0, 6000, 1500},
        {0, 8848, 0, 10000, 2500},
        {3, 4, 0, 20, 5},                // the offset never goes below 0
    };
    for (const Case& c : cases) {
        const ProfileScale s = profileScaleFor(c.minimum, c.maximum);
        EXPECT_EQ(s.base, c.base) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(s.range, c.range) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(s.step, c.step) << c.minimum << ".." << c.maximum;
    }
    // Heights beyond the scale stop at its ends, 199 and 0; 10 of 20 gives half, 99.5.
    EXPECT_DOUBLE_EQ(profileFillHeight(5000, {0, 20, 5}), 199.0);
    EXPECT_DOUBLE_EQ(profileFillHeight(-5, {0, 20, 5}), 0.0);
    EXPECT_DOUBLE_EQ(profileFillHeight(10, {0, 20, 5}), 99.5);
}

TEST(OverlayLayout, ProfileSamplesStayInsideThePath) {
    EXPECT_EQ(profileSampleOfColumn(819, 20001), 19975);
    EXPECT_EQ(profileSampleOfColumn(1, 20001), 24);
    EXPECT_EQ(profileSampleOfColumn(819, 100), 99) << "a shorter path";
    // An empty path still gives index 0, so a caller must check for samples before reading one.
    EXPECT_EQ(profileSampleOfColumn(5, 0), 0);
    EXPECT_EQ(profileColumnAt(20000.0), 819) << "the marker's column at the end";
    EXPECT_EQ(profileColumnAt(-1.0), 0);
    // A column spans about 24.39 samples (19975 / 819), so 48.8 is just over two of them.
    EXPECT_EQ(profileColumnAt(48.8), 2);
    // The second argument works as a percentage of exaggeration: 300 at 300% is truly 100, and 0
    // leaves the height as given.
    EXPECT_DOUBLE_EQ(trueTerrainHeight(300.0, 300), 100.0);
    EXPECT_DOUBLE_EQ(trueTerrainHeight(120.0, 0), 120.0);
}

TEST(OverlayLayout, SafeAreaMasks) {
    struct Case {
        int w, h, percent;
        int bandRows, bandColumns;
    };
    // Bands are a percentage of each side, rounded down and held to half the side: 80% of 40 x 20
    // gives 20 columns and 10 rows, which shades everything. 50% of 7 x 3 gives 3 and 1, which
    // leaves one clear pixel in the middle.
    const Case cases[] = {{100, 50, 10, 5, 10}, {64, 36, 0, 0, 0}, {40, 20, 25, 5, 10}, {40, 20, 80, 10, 20},
                          {7, 3, 50, 1, 3}};
    for (const Case& c : cases) {
        // The nonzero fill shows whether the mask writes the clear pixels as well as the band.
        std::vector<uint8_t> rgba(size_t(c.w) * c.h * 4, 0x55);
        drawSafeAreaMask(rgba.data(), c.w, c.h, c.percent);
        int shaded = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * c.w + x) * 4];
                const bool band = y < c.bandRows || y >= c.h - c.bandRows || x < c.bandColumns ||
                                  x >= c.w - c.bandColumns;
                EXPECT_EQ(p[3], band ? 128 : 0) << c.percent << ": " << x << "," << y;
                EXPECT_EQ(p[0] | p[1] | p[2], 0);
                shaded += band;
            }
        if (c.percent == 0) { EXPECT_EQ(shaded, 0) << "completely transparent"; }
    }
}

}  // namespace
