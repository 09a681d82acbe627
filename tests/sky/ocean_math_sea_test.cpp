// Where the sea may be drawn and whether a view can see it: the cells a mask
// marks (widened by one, across the date line, up the pyramid) and views
// above land, above sea, across the horizon and away from the globe.
#include "sky/ocean/ocean_math_sea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using KST::OceanMatrix;
using KST::SeaCells;

constexpr double kPi = 3.14159265358979323846;
constexpr int kBottom = SeaCells::kLevels - 1;

// A plate carree mask of the whole world, one texel per bottom cell, all land.
struct Mask {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(SeaCells::kColumns) * SeaCells::kRows * 4, 255);
    void water(int column, int row, uint8_t red = 0, uint8_t alpha = 255) {
        uint8_t* t = &rgba[(size_t(row) * SeaCells::kColumns + size_t(column)) * 4];
        t[0] = red, t[3] = alpha;
    }
    SeaCells cells() const {
        SeaCells c;
        c.markMaskTexels(rgba.data(), SeaCells::kColumns, SeaCells::kRows, -180.0, -90.0, 180.0, 90.0);
        c.finish();
        return c;
    }
};

TEST(SeaCells, MarksWaterAndUnknownTexelsWidenedByOneAndUpThePyramid) {
    EXPECT_EQ(Mask().cells().markedBottomCells(), 0);
    struct Case {
        const char* name;
        uint8_t red, alpha;
        bool marked;
    };
    const Case cases[] = {
        {"water", 0, 255, true},
        {"grey shore of a coarser level", 200, 255, true},
        {"just below plain land", SeaCells::kLandLevel - 1, 255, true},
        {"plain land", SeaCells::kLandLevel, 255, false},
        {"outside the mask (transparent)", 255, 0, true},
    };
    for (const Case& c : cases) {
        Mask m;
        m.water(100, 50, c.red, c.alpha);
        const SeaCells cells = m.cells();
        EXPECT_EQ(cells.markedBottomCells(), c.marked ? 9 : 0) << c.name;
        EXPECT_EQ(cells.marked(kBottom, 101, 51), c.marked) << c.name;
        EXPECT_EQ(cells.marked(0, 0, 0), c.marked) << c.name;
        EXPECT_FALSE(cells.marked(0, 1, 0)) << c.name;
    }
    // Across the date line, and cut at the poles.
    Mask edge;
    edge.water(0, 0);
    const SeaCells cells = edge.cells();
    EXPECT_EQ(cells.markedBottomCells(), 6);
    EXPECT_TRUE(cells.marked(kBottom, SeaCells::kColumns - 1, 1));
    EXPECT_TRUE(cells.marked(0, 1, 0));
    // A tile that could not be read counts as sea.
    SeaCells unread;
    unread.markArea(0.0, 0.0, 45.0, 45.0);
    unread.finish();
    EXPECT_TRUE(unread.marked(kBottom, SeaCells::kColumns / 2 + 10, SeaCells::kRows / 2 - 10));
    EXPECT_FALSE(unread.marked(kBottom, 10, 10));
}

// The inland distances: how far each texel of the finer grid lies from water,
// never more than the true distance and not much less, across the date line
// but not across the poles, a coarse mask's texel marking all it covers.
TEST(SeaCells, InlandDistanceToTheNearestWater) {
    constexpr int kColumns = SeaCells::kInlandColumns, kRows = SeaCells::kInlandRows;
    const auto distanceAt = [](const SeaCells& cells, int column, int row) {
        return int(cells.inlandDistance()[size_t(row) * kColumns + size_t(column)]);
    };
    const SeaCells dry = Mask().cells();
    ASSERT_EQ(dry.inlandDistance().size(), size_t(kColumns) * kRows);
    EXPECT_EQ(*std::min_element(dry.inlandDistance().begin(), dry.inlandDistance().end()), 255) << "all land";

    // One water texel of the bottom cells' mask covers 4 x 4 inland texels:
    // mask column 100, row 50 from the north are inland columns 400..403,
    // rows 820..823 from the south; (0, 0) is columns 0..3, rows 1020..1023.
    Mask m;
    m.water(100, 50);
    m.water(0, 0);
    const SeaCells cells = m.cells();
    struct Probe {
        const char* name;
        int column, row;
        double trueDistance;  // to the nearest marked texel's centre
    };
    const Probe probes[] = {
        {"on the water", 401, 821, 0.0},
        {"on the water's corner", 403, 820, 0.0},
        {"seven east", 410, 821, 7.0},
        {"seven north and east", 410, 830, 7.0 * std::sqrt(2.0)},
        {"three west, twelve south", 397, 808, std::hypot(3.0, 12.0)},
        {"far inland", 1400, 300, 255.0},
        {"beside the date line's water, west of it", kColumns - 1, 1022, 1.0},
        {"eight west of the date line's water", kColumns - 8, 1022, 8.0},
        {"twenty south of the pole's water", 2, 1000, 20.0},
    };
    for (const Probe& p : probes) {
        const int d = distanceAt(cells, p.column, p.row);
        EXPECT_LE(d, p.trueDistance) << p.name;
        EXPECT_GE(d, std::min(p.trueDistance / 1.0825 - 1.0, 254.0)) << p.name;
    }

    // A coarse level's texel marks every inland texel under it: a mask of
    // 8 x 4 texels of 45 degrees, water in its north-west texel.
    std::vector<uint8_t> coarse(8 * 4 * 4, 255);
    coarse[0] = 0;
    SeaCells wide;
    wide.markMaskTexels(coarse.data(), 8, 4, -180.0, -90.0, 180.0, 90.0);
    wide.finish();
    for (const auto& [column, row] : {std::pair{0, 768}, {255, 768}, {128, 900}, {255, 1023}, {0, 1023}})
        EXPECT_EQ(distanceAt(wide, column, row), 0) << column << ", " << row;
    EXPECT_GT(distanceAt(wide, 256 + 20, 900), 10);
    EXPECT_GT(distanceAt(wide, 128, 767 - 20), 10);

    // A tile that could not be read counts as water.
    SeaCells unread;
    unread.markArea(0.0, 0.0, 45.0, 45.0);
    unread.finish();
    EXPECT_EQ(distanceAt(unread, kColumns / 2 + 100, kRows / 2 + 100), 0);
    EXPECT_EQ(distanceAt(unread, kColumns / 2 + 256, kRows / 2 + 100), 0);
    EXPECT_EQ(distanceAt(unread, kColumns / 2 - 300, kRows / 2 - 300), 255);
}

struct V3 {
    double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a) {
    const double l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}
// On a sphere of the equatorial radius: close enough for where a camera stands.
V3 place(double latDeg, double lonDeg, double heightM) {
    const double la = latDeg * kPi / 180, lo = lonDeg * kPi / 180, r = 6378137.0 + heightM;
    return {r * std::cos(la) * std::cos(lo), r * std::cos(la) * std::sin(lo), r * std::sin(la)};
}

// The scene graph's look-at and perspective matrices (row vectors).
KST::SeaView view(V3 eye, V3 centre, double fovyDeg = 30.0, double aspect = 16.0 / 9.0) {
    const V3 f = unit(centre - eye);
    const V3 s = unit(cross(f, std::fabs(f.z) > 0.99 ? V3{1, 0, 0} : V3{0, 0, 1}));
    const V3 u = cross(s, f);
    KST::SeaView v;
    v.view = OceanMatrix::identity();
    const V3 axes[3] = {s, u, {-f.x, -f.y, -f.z}};
    for (int k = 0; k < 3; ++k) {
        v.view.m[0][k] = axes[k].x, v.view.m[1][k] = axes[k].y, v.view.m[2][k] = axes[k].z;
        v.view.m[3][k] = -dot(axes[k], eye);
    }
    const double t = std::tan(fovyDeg * kPi / 360.0), n = 1000.0, fa = 1e8;
    v.projection = OceanMatrix{};
    v.projection.m[0][0] = 1.0 / (aspect * t);
    v.projection.m[1][1] = 1.0 / t;
    v.projection.m[2][2] = -(fa + n) / (fa - n);
    v.projection.m[2][3] = -1.0;
    v.projection.m[3][2] = -2.0 * fa * n / (fa - n);
    return v;
}

TEST(SeaInView, ViewsOverLandOverSeaAcrossTheHorizonAndIntoSpace) {
    // Land everywhere but a sea of 10 x 10 degrees at 0..10 N, 0..10 E.
    Mask m;
    for (int row = SeaCells::kRows / 2 - 14; row < SeaCells::kRows / 2; ++row)
        for (int column = SeaCells::kColumns / 2; column < SeaCells::kColumns / 2 + 14; ++column) m.water(column, row);
    const SeaCells cells = m.cells();
    struct Case {
        const char* name;
        KST::SeaView view;
        bool sea;
    };
    const Case cases[] = {
        {"500 km above land far from the sea", view(place(40, 10, 5e5), place(40, 10, 0)), false},
        {"500 km above the sea", view(place(5, 5, 5e5), place(5, 5, 0)), true},
        {"500 km above land, the sea beside the picture", view(place(5, 20, 5e5), place(5, 20, 0)), false},
        {"20,000 km above Europe: the sea on the disc", view(place(45, 10, 2e7), place(0, 0, 0)), true},
        {"20,000 km above the far side", view(place(-5, -175, 2e7), place(0, 0, -6378137.0)), false},
        {"above the sea, looking into space", view(place(5, 5, 5e5), place(5, 5, 5e7)), false},
        {"low over land, the sea past the horizon", view(place(5, 40, 2000), place(5, 0, 0)), false},
        {"high over land, the sea inside the horizon", view(place(5, 25, 1.5e6), place(5, 0, 0)), true},
    };
    for (const Case& c : cases) EXPECT_EQ(KST::seaInView(cells, c.view), c.sea) << c.name;
    // Without any sea nothing is seen; with sea everywhere every view of the ground sees it.
    EXPECT_FALSE(KST::seaInView(Mask().cells(), view(place(5, 5, 5e5), place(5, 5, 0))));
    SeaCells everywhere;
    everywhere.markArea(-180, -90, 180, 90);
    everywhere.finish();
    EXPECT_TRUE(KST::seaInView(everywhere, view(place(40, 10, 5e5), place(40, 10, 0))));
}

// Where a point lands in a picture of the given size (x, y in pixels), or false behind the eye.
bool project(const KST::SeaView& v, V3 p, int w, int h, double& x, double& y) {
    const double in[4] = {p.x, p.y, p.z, 1.0};
    double eye[4], clip[4];
    KST::oceanTransform(v.view, in, eye);
    KST::oceanTransform(v.projection, eye, clip);
    if (clip[3] <= 0.0) return false;
    x = (clip[0] / clip[3] * 0.5 + 0.5) * w, y = (clip[1] / clip[3] * 0.5 + 0.5) * h;
    return std::fabs(clip[0] / clip[3]) <= 1.0 && std::fabs(clip[1] / clip[3]) <= 1.0;
}

// The bound holds for every point of the ground in the picture: a point at
// the relief's height and its mirror twice that lower land no farther apart
// than mirrorShiftPixels says, from far and near, straight down and towards
// the horizon; it grows with the picture's rows and the relief, and a view
// without perspective or from within the relief gets no bound.
TEST(MirrorShift, BoundsHowFarTheMirrorMovesTheGroundInThePicture) {
    constexpr int kW = 1280, kH = 720;
    constexpr double kRelief = 6000.0;
    struct Case {
        const char* name;
        KST::SeaView view;
        double atLeast, atMost;  // the bound, pixels
    };
    const Case cases[] = {
        {"the whole globe from 14,000 km", view(place(0, 45, 1.4e7), place(0, 45, 0)), 0.5, 1.5},
        {"the whole globe from 20,000 km", view(place(30, -20, 2e7), place(30, -20, 0)), 0.3, 1.0},
        {"1,500 km up looking down", view(place(-23, -70, 1.5e6), place(-23, -70, 0)), 5.0, 30.0},
        {"300 km up towards the horizon", view(place(-23, -72, 3e5), place(-23, -66, 0)), 20.0, 200.0},
        {"20 km up over a coast", view(place(44, -1.3, 2e4), place(44, -1.0, 0)), 200.0, 1e5},
    };
    for (Case c : cases) {
        c.view.reliefM = kRelief;
        const double bound = KST::mirrorShiftPixels(c.view, kH);
        EXPECT_GE(bound, c.atLeast) << c.name;
        EXPECT_LE(bound, c.atMost) << c.name;
        double most = 0.0;
        for (double lat = -89.0; lat <= 89.0; lat += 0.5)
            for (double lon = -180.0; lon < 180.0; lon += 0.5) {
                double x0, y0, x1, y1;
                if (!project(c.view, place(lat, lon, kRelief), kW, kH, x0, y0) ||
                    !project(c.view, place(lat, lon, -kRelief), kW, kH, x1, y1))
                    continue;
                most = std::max(most, std::hypot(x1 - x0, y1 - y0));
            }
        EXPECT_LE(most, bound) << c.name;
        EXPECT_GT(most, 0.0) << c.name << ": no ground in the picture";
        EXPECT_NEAR(KST::mirrorShiftPixels(c.view, 2 * kH), 2.0 * bound, 1e-9 * bound) << c.name;
        KST::SeaView higher = c.view;
        higher.reliefM = 2.0 * kRelief;
        EXPECT_GT(KST::mirrorShiftPixels(higher, kH), 2.0 * bound) << c.name;
    }
    KST::SeaView flat = view(place(0, 45, 1.4e7), place(0, 45, 0));
    flat.projection = OceanMatrix::identity();
    EXPECT_TRUE(std::isinf(KST::mirrorShiftPixels(flat, kH))) << "no perspective";
    KST::SeaView low = view(place(0, 45, 1000.0), place(0, 46, 0));
    low.reliefM = kRelief;
    EXPECT_TRUE(std::isinf(KST::mirrorShiftPixels(low, kH))) << "the eye within the relief";
}

}  // namespace
