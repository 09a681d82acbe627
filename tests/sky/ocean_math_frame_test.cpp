// Tests of the ocean frame: the water's radius, the accepted terrain
// elevation, the frame's x axis across frames and resets, the horizon
// coefficients against the tangent geometry of a sphere, the least
// footprint of a pixel on the water against the places the pixels of a view
// show, and the screen grid's cells that can draw water.
#include "sky/ocean/ocean_math_frame.h"

#include "sky/ocean/ocean_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

using KST::OceanMatrix;

struct V {
    double x, y, z;
};
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(V a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
V unit(V a) { return {a.x / norm(a), a.y / norm(a), a.z / norm(a)}; }
V scaled(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V sum(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Camera at distance `distance` from the centre along `up`, looking towards
// the local east pitched down by `pitch` radians (scene-graph row layout).
OceanMatrix cameraLookingEast(V upDir, double distance, double pitch) {
    const V up = unit(upDir);
    const V east = unit(cross({0, 0, 1}, up));
    const V forward = sum(scaled(east, std::cos(pitch)), scaled(up, -std::sin(pitch)));
    const V camUp = sum(scaled(east, std::sin(pitch)), scaled(up, std::cos(pitch)));
    const V right = cross(forward, camUp);
    const V rows[4] = {right, camUp, scaled(forward, -1.0), scaled(up, distance)};
    OceanMatrix m = OceanMatrix::identity();
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    return m;
}

OceanMatrix perspective(double fovyDeg, double aspect, double zNear, double zFar) {
    const double f = 1.0 / std::tan(fovyDeg * M_PI / 360.0);
    OceanMatrix p{};
    p.m[0][0] = f / aspect;
    p.m[1][1] = f;
    p.m[2][2] = (zFar + zNear) / (zNear - zFar);
    p.m[2][3] = -1.0;
    p.m[3][2] = 2.0 * zFar * zNear / (zNear - zFar);
    return p;
}

// The frame's input for a camera heightM above a sphere of `radius` along
// `up`, looking east pitched down by pitchDeg, through a perspective of
// fovyDeg at `aspect` from 1 m to zFarM.
KST::OceanFrameInput viewLookingEast(double radius, double heightM, double pitchDeg, double fovyDeg, double aspect,
                                     double zFarM, V up = {0.3, -0.5, 0.8}) {
    KST::OceanFrameInput in;
    in.radius = float(radius);
    in.projection = perspective(fovyDeg, aspect, 1.0, zFarM);
    in.cameraToWorld = cameraLookingEast(up, radius + heightM, pitchDeg * M_PI / 180.0);
    return in;
}

V xAxis(const OceanMatrix& worldToOcean) {
    return {worldToOcean.m[0][0], worldToOcean.m[1][0], worldToOcean.m[2][0]};
}
V yAxis(const OceanMatrix& worldToOcean) {
    return {worldToOcean.m[0][1], worldToOcean.m[1][1], worldToOcean.m[2][1]};
}
void expectSame(V a, V b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

TEST(OceanFrame, RadiusAndAcceptedElevation) {
    EXPECT_EQ(KST::oceanSurfaceRadius(6371000.0, 6371050.0), 6370950.0f);  // 50 m up: 100 m under the eye
    EXPECT_EQ(KST::oceanSurfaceRadius(6371000.0, 6381000.0), 6371000.0f);
    const struct { double answer, altitude; float accepted; } cases[] = {
        {3000.0, 2500.0, 1500.0f}, {-20.0, 2500.0, 0.0f}, {800.0, 2500.0, 800.0f}, {300.0, 500.0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KST::acceptOceanGroundElevation(c.answer, c.altitude), c.accepted) << c.answer;
}

TEST(OceanFrame, NoViewYetChangesNothing) {
    KST::OceanFrameState state;
    state.horizon1[0] = 7.0f;
    KST::OceanFrameInput in;
    in.cameraToWorld = OceanMatrix::identity();
    in.projection = perspective(60, 1.5, 1, 1e7);
    in.radius = 6360000.0f;
    KST::OceanFrameUniforms out{};
    out.radius = -3.0f;
    EXPECT_FALSE(KST::computeOceanFrame(in, state, out));
    EXPECT_TRUE(state.localToOcean.isIdentity());
    EXPECT_EQ(out.radius, -3.0f);
    EXPECT_EQ(state.horizon1[0], 7.0f);
}

TEST(OceanFrame, WaveDirectionSetsTheFirstFrameAndEachReset) {
    const double radius = 6360000.0, theta = 30.0 * M_PI / 180.0;
    const V a{-std::sin(theta), 0.0, std::cos(theta)};
    const V n1 = unit({1, 2, 3}), n2 = unit({1, 2, 3.5});
    KST::OceanFrameState state;
    KST::resetOceanFrame(state, 30.0);
    KST::OceanFrameInput in;
    in.projection = perspective(60, 1.5, 1, 1e7);
    in.radius = float(radius);
    KST::OceanFrameUniforms out{};

    in.cameraToWorld = cameraLookingEast(n1, radius + 2000.0, 0.2);
    ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
    expectSame(xAxis(state.localToOcean), unit(cross(a, n1)), "first frame from the direction");
    EXPECT_EQ(state.oceanOffset[0], 0.0);
    const V y1 = yAxis(state.localToOcean);

    in.cameraToWorld = cameraLookingEast(n2, radius + 2000.0, 0.2);
    ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
    const V carried = unit(cross(y1, n2));
    expectSame(xAxis(state.localToOcean), carried, "later frames carry the y axis over");
    EXPECT_NE(state.oceanOffset[0], 0.0);
    EXPECT_EQ(out.oceanCameraPos[0], float(-state.oceanOffset[0]));

    KST::resetOceanFrame(state, 30.0);  // the same angle still rebuilds
    ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
    const V rebuilt = unit(cross(a, n2));
    expectSame(xAxis(state.localToOcean), rebuilt, "rebuilt from the direction");
    EXPECT_GT(norm(sum(rebuilt, scaled(carried, -1.0))), 1e-3) << "the test's frames must differ";
}

// For a camera h above a sphere of radius R, the horizon lies acos(R / (R + h))
// below the local horizontal; on the screen's centre column its row is
// tan(pitch - dip) / tan(fovy / 2) in normalised coordinates.
TEST(OceanFrame, HorizonCoefficientsMeetTheTangentGeometry) {
    const struct { double heightM, pitchDeg, fovyDeg; } cases[] = {
        {2000.0, 0.0, 60.0}, {2000.0, 10.0, 60.0}, {50000.0, -5.0, 45.0}, {300.0, 20.0, 70.0},
    };
    const double radius = 6360000.0;
    for (const auto& c : cases) {
        KST::OceanFrameState state;
        const KST::OceanFrameInput in = viewLookingEast(radius, c.heightM, c.pitchDeg, c.fovyDeg, 16.0 / 9.0, 1e7);
        KST::OceanFrameUniforms out{};
        ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
        EXPECT_NEAR(out.oceanCameraPos[2], c.heightM, 0.5);
        EXPECT_EQ(out.radius, float(radius));
        const double dip = std::acos(radius / (radius + c.heightM));
        const double expected = std::tan(c.pitchDeg * M_PI / 180.0 - dip) / std::tan(c.fovyDeg * M_PI / 360.0);
        const double row = out.flipHorizon * (out.horizon1[0] - std::sqrt(double(out.horizon2[0])));
        EXPECT_NEAR(row, expected, 1e-3) << c.heightM << " m, pitch " << c.pitchDeg;
    }
}

// The water takes the ellipsoid's shape: the shaders get the globe's polar
// axis (world z) in the ocean frame and the equatorial over polar radius;
// a sphere (stretch 1) and a flat sea get no axis and no stretch.
TEST(OceanFrame, PolarAxisInTheOceanFrame) {
    const double wgs84 = 6378137.0 / 6356752.3142;
    const struct { V up; double stretch; float radius; bool axis; } cases[] = {
        {{0.3, -0.5, 0.8}, wgs84, 6360000.0f, true}, {{1.0, 0.0, 0.0}, wgs84, 6378000.0f, true},
        {{0.0, 0.1, -1.0}, wgs84, 6357000.0f, true}, {{0.3, -0.5, 0.8}, 1.0, 6360000.0f, false},
        {{0.3, -0.5, 0.8}, wgs84, 0.0f, false},
    };
    for (const auto& c : cases) {
        KST::OceanFrameState state;
        KST::OceanFrameInput in;
        in.radius = c.radius;
        in.polarStretch = c.stretch;
        in.projection = perspective(60, 1.5, 1, 1e7);
        in.cameraToWorld = cameraLookingEast(c.up, 6378137.0 + 1.0e6, 0.3);
        KST::OceanFrameUniforms out{};
        ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
        const V axis{out.polarAxis[0], out.polarAxis[1], out.polarAxis[2]};
        if (!c.axis) {
            EXPECT_EQ(norm(axis), 0.0) << c.stretch << ", " << c.radius;
            EXPECT_EQ(out.polarStretch, 1.0f);
            continue;
        }
        EXPECT_EQ(out.polarStretch, float(c.stretch));
        // Back in world coordinates (the frame's axes are the columns of worldToOcean): the z axis.
        const OceanMatrix& w = state.localToOcean;
        const V world{w.m[0][0] * axis.x + w.m[0][1] * axis.y + w.m[0][2] * axis.z,
                      w.m[1][0] * axis.x + w.m[1][1] * axis.y + w.m[1][2] * axis.z,
                      w.m[2][0] * axis.x + w.m[2][1] * axis.y + w.m[2][2] * axis.z};
        EXPECT_NEAR(world.x, 0.0, 1e-6);
        EXPECT_NEAR(world.y, 0.0, 1e-6);
        EXPECT_NEAR(world.z, 1.0, 1e-6);
        EXPECT_NEAR(axis.z, unit(c.up).z, 1e-6) << "its height in the frame: the sine of the latitude below the camera";
    }
}

// A flat sea seen straight down has no horizon row: the last one stays.
TEST(OceanFrame, UndefinedHorizonKeepsThePreviousValues) {
    KST::OceanFrameState state;
    state.flipHorizon = -1.0f;
    const float h1[3] = {0.25f, -0.5f, 0.0f}, h2[3] = {1.0f, 2.0f, 3.0f};
    std::copy(h1, h1 + 3, state.horizon1);
    std::copy(h2, h2 + 3, state.horizon2);
    KST::OceanFrameInput in;
    in.radius = 0.0f;
    in.projection = perspective(60, 1.5, 1, 1e5);
    in.cameraToWorld = OceanMatrix::identity();
    in.cameraToWorld.m[3][2] = 1000.0;  // 1 km up, looking down the z axis
    KST::OceanFrameUniforms out{};
    ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.horizon1[i], h1[i]);
        EXPECT_EQ(out.horizon2[i], h2[i]);
        EXPECT_TRUE(std::isfinite(out.horizon1[i]));
    }
    EXPECT_EQ(out.flipHorizon, -1.0f);
    EXPECT_EQ(out.oceanCameraPos[2], 1000.0f);
}

// The least footprint of a pixel on the water, against the wave-field
// places of neighbouring pixels' rays where they meet the sphere (every
// pixel of the view whose neighbours show water too): below every pixel's
// footprint (the longer of its steps across and down), and not so far below
// the least one that it gives nothing away (within a factor of 10: the
// square of the cosine at a wide view's corner, the square root of two and
// the bound's slack).
TEST(OceanFrame, LeastFootprintIsBelowEveryPixelsStepOnTheWater) {
    const double radius = 6371000.0;
    const struct {
        const char* name;
        double heightM, pitchDeg, fovyDeg;
        int width, height;
        double shift;  // the frustum moved sideways (an export's tile), in half widths
    } cases[] = {
        {"whole globe", 2.0e7, 90.0, 30.0, 1280, 720, 0.0},
        {"whole globe, small frame", 2.0e7, 90.0, 30.0, 480, 270, 0.0},
        {"coast from 2,000 km", 2.0e6, 90.0, 30.0, 1280, 720, 0.0},
        {"2,000 km, pitched", 2.0e6, 50.0, 45.0, 1920, 1080, 0.0},
        {"300 km at the horizon", 3.0e5, 8.0, 60.0, 1280, 720, 0.0},
        {"30 km, a tall view", 3.0e4, 30.0, 40.0, 540, 960, 0.0},
        {"200 km, a tile", 2.0e5, 70.0, 30.0, 1280, 720, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KST::OceanFrameState state;
        KST::OceanFrameInput in = viewLookingEast(radius, c.heightM, c.pitchDeg, c.fovyDeg, double(c.width) / c.height,
                                                  1e8, unit({0.3, -0.5, 0.8}));
        in.projection.m[2][0] = c.shift;
        KST::OceanFrameUniforms out{};
        ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
        const double bound = KST::leastWaterFootprintM(out, in.projection, c.width, c.height);
        ASSERT_GT(bound, 0.0);

        const OceanMatrix& cam = in.cameraToWorld;
        const V eye{cam.m[3][0], cam.m[3][1], cam.m[3][2]};
        const V ux = xAxis(state.localToOcean), uy = yAxis(state.localToOcean);
        const auto& p = in.projection.m;
        // The wave-field place a pixel's centre shows, false where its ray misses the water.
        const auto place = [&](double px, double py, double& x, double& y) {
            const double tx = ((2.0 * (px + 0.5) / c.width - 1.0) + p[2][0]) / p[0][0];
            const double ty = ((1.0 - 2.0 * (py + 0.5) / c.height) + p[2][1]) / p[1][1];
            V d{0, 0, 0};
            const double local[3] = {tx, ty, -1.0};
            for (int r = 0; r < 3; ++r) d = sum(d, scaled({cam.m[r][0], cam.m[r][1], cam.m[r][2]}, local[r]));
            d = unit(d);
            const double b = d.x * eye.x + d.y * eye.y + d.z * eye.z;
            const double disc = b * b - (norm(eye) * norm(eye) - radius * radius);
            if (disc < 0.0) return false;
            const V hit = sum(eye, scaled(d, -b - std::sqrt(disc)));
            x = hit.x * ux.x + hit.y * ux.y + hit.z * ux.z;
            y = hit.x * uy.x + hit.y * uy.y + hit.z * uy.z;
            return true;
        };
        double least = 1e30;
        size_t pixels = 0, under = 0;
        int leastX = -1, leastY = -1;
        for (int py = 0; py < c.height; ++py)
            for (int px = 0; px < c.width; ++px) {
                double x0, y0, x1, y1, x2, y2;
                if (!place(px, py, x0, y0) || !place(px + 1, py, x1, y1) || !place(px, py + 1, x2, y2)) continue;
                const double step = std::max(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0));
                if (step < least) least = step, leastX = px, leastY = py;
                ++pixels;
                under += step < bound;
            }
        ASSERT_GT(pixels, size_t(1000)) << "the view shows water";
        EXPECT_EQ(under, 0u) << "pixels whose step is under the bound; the least at " << leastX << ", " << leastY;
        std::printf("%s: least footprint %.1f m, bound %.1f m\n", c.name, least, bound);
        EXPECT_GT(bound, least / 10.0) << "the bound gives away more than it needs";
    }
}

// Where nothing bounds the footprint the bound is 0: a flat sea, a camera on
// or under the water, an orthographic view, no view.
TEST(OceanFrame, NoFootprintBoundWithoutAGlobesWaterInPerspective) {
    KST::OceanFrameUniforms frame{};
    frame.radius = 6371000.0f;
    frame.oceanCameraPos[2] = 1.0e6f;
    frame.polarStretch = 1.0f;
    const OceanMatrix persp = perspective(30.0, 16.0 / 9.0, 1.0, 1e8);
    ASSERT_GT(KST::leastWaterFootprintM(frame, persp, 1280, 720), 0.0);
    OceanMatrix ortho = OceanMatrix::identity();
    ortho.m[0][0] = ortho.m[1][1] = 1e-6;
    const struct {
        const char* name;
        float radius, height;
        bool orthographic;
        int width, height_px;
    } cases[] = {
        {"flat sea", 0.0f, 1.0e6f, false, 1280, 720},    {"camera on the water", 6371000.0f, 0.0f, false, 1280, 720},
        {"camera under it", 6371000.0f, -50.0f, false, 1280, 720}, {"within the waves' reach", 6371000.0f, 900.0f, false, 1280, 720},
        {"orthographic", 6371000.0f, 1.0e6f, true, 1280, 720}, {"no view", 6371000.0f, 1.0e6f, false, 0, 0},
    };
    for (const auto& c : cases) {
        KST::OceanFrameUniforms f = frame;
        f.radius = c.radius;
        f.oceanCameraPos[2] = c.height;
        EXPECT_EQ(KST::leastWaterFootprintM(f, c.orthographic ? ortho : persp, c.width, c.height_px), 0.0) << c.name;
    }
}

// The patches after the count are faded out by the shader wherever the
// footprint is at least this one (three of their texels a pixel).
TEST(OceanFrame, WavePatchesShownFromTheirTexelsAgainstTheFootprint) {
    const float sides[4] = {5488.0f, 392.0f, 28.0f, 2.0f};
    const struct { double footprintM; int shown; } cases[] = {
        {0.0, 4}, {0.02, 4}, {3.0 * 2.0 / 256.0, 4}, {0.024, 3}, {0.3, 3}, {0.33, 2},
        {3.0 * 392.0 / 256.0, 2}, {4.7, 1}, {64.0, 1}, {64.4, 0}, {20000.0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(KST::wavePatchesShown(c.footprintM, sides, 256), c.shown) << c.footprintM;
    const float unsorted[4] = {2.0f, 5488.0f, 28.0f, 392.0f};
    EXPECT_EQ(KST::wavePatchesShown(4.7, unsorted, 256), 2) << "the coarse second patch still shows";
    EXPECT_EQ(KST::wavePatchesShown(64.4, unsorted, 256), 0);
}

}  // namespace

namespace {

// Where the ray through a point of the screen (normalised, a projection
// without skew) meets a sphere of `radius` about the world's centre; false
// where it misses.
bool screenRayMeetsSphere(const OceanMatrix& cam, const OceanMatrix& projection, double x, double y, double radius,
                          V& hit) {
    const auto& p = projection.m;
    const double local[3] = {(x + p[2][0]) / p[0][0], (y + p[2][1]) / p[1][1], -1.0};
    V d{0, 0, 0};
    for (int r = 0; r < 3; ++r) d = sum(d, scaled({cam.m[r][0], cam.m[r][1], cam.m[r][2]}, local[r]));
    d = unit(d);
    const V eye{cam.m[3][0], cam.m[3][1], cam.m[3][2]};
    const double b = d.x * eye.x + d.y * eye.y + d.z * eye.z;
    const double disc = b * b - (norm(eye) * norm(eye) - radius * radius);
    if (b >= 0.0 || disc < 0.0) return false;
    hit = sum(eye, scaled(d, -b - std::sqrt(disc)));
    return true;
}

// The cells of a grid, each by its first index, with its six indices as the
// whole grid lays them.
std::set<uint32_t> cellsOf(const std::vector<uint32_t>& indices, const KST::ScreenGridMesh& grid) {
    std::set<uint32_t> cells;
    for (size_t i = 0; i + 5 < indices.size(); i += 6) {
        const uint32_t v = indices[i], w = uint32_t(grid.nx);
        const uint32_t cell[6] = {v, v + 1, v + w, v + w, v + 1, v + w + 1};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(indices[i + size_t(k)], cell[k]) << "a cell's triangles";
        cells.insert(v);
    }
    return cells;
}

}  // namespace

// The grid keeps every cell with a corner whose ray meets the globe (a
// sphere, met in the world from the camera's own matrices) and leaves out
// every cell farther than one cell from those: the sky around a whole globe
// and above the horizon of a low view. The cells kept lie within the
// screen's share the globe covers, with a border.
TEST(OceanScreenGridOnWater, KeepsTheCellsOverTheWaterAndLeavesTheSkyOut) {
    const double radius = 6371000.0;
    const struct {
        const char* name;
        double heightM, pitchDeg, fovyDeg;
        int width, height;
        double mostShare;  // of the grid's cells kept
    } cases[] = {
        {"whole globe", 2.0e7, 90.0, 30.0, 1280, 720, 0.30},
        {"whole globe, small frame", 2.0e7, 90.0, 30.0, 640, 360, 0.32},
        {"whole globe off the middle", 2.0e7, 75.0, 30.0, 1280, 720, 0.22},
        {"2,000 km, pitched", 2.0e6, 50.0, 45.0, 1920, 1080, 0.62},
        {"300 km at the horizon", 3.0e5, 8.0, 60.0, 1280, 720, 0.40},
        {"30 km, a tall view", 3.0e4, 10.0, 40.0, 540, 960, 0.65},
        {"straight down from 2,000 km", 2.0e6, 90.0, 30.0, 1280, 720, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KST::OceanFrameState state;
        const KST::OceanFrameInput in =
            viewLookingEast(radius, c.heightM, c.pitchDeg, c.fovyDeg, double(c.width) / c.height, 1e8);
        KST::OceanFrameUniforms out{};
        ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
        KST::ScreenGridMesh grid;
        ASSERT_TRUE(KST::buildScreenGrid(c.width, c.height, grid));
        std::vector<uint32_t> kept;
        KST::waterGridCells(out, grid.vertices.data(), grid.nx, grid.ny, kept);
        const std::set<uint32_t> cells = cellsOf(kept, grid);

        const auto meets = [&](uint32_t vertex) {
            V hit;
            return screenRayMeetsSphere(in.cameraToWorld, in.projection, grid.vertices[3 * vertex],
                                        grid.vertices[3 * vertex + 1], radius, hit);
        };
        const int cx = grid.nx - 1, cy = grid.ny - 1;
        std::vector<bool> wet(size_t(cx) * cy, false);
        size_t wetCells = 0;
        for (int row = 0; row < cy; ++row)
            for (int col = 0; col < cx; ++col) {
                const uint32_t v = uint32_t(col + grid.nx * row), w = uint32_t(grid.nx);
                const bool any = meets(v) || meets(v + 1) || meets(v + w) || meets(v + w + 1);
                wet[size_t(row) * cx + col] = any;
                wetCells += any;
                if (any) EXPECT_EQ(cells.count(v), 1u) << "a cell over the water left out at " << col << ", " << row;
            }
        ASSERT_GT(wetCells, 0u);
        size_t farOff = 0;
        for (uint32_t v : cells) {
            const int col = int(v % uint32_t(grid.nx)), row = int(v / uint32_t(grid.nx));
            bool near = false;
            for (int j = std::max(row - 1, 0); j <= std::min(row + 1, cy - 1); ++j)
                for (int i = std::max(col - 1, 0); i <= std::min(col + 1, cx - 1); ++i)
                    near = near || wet[size_t(j) * cx + i];
            farOff += !near;
        }
        EXPECT_EQ(farOff, 0u) << "cells kept farther than a cell from the water";
        const double share = double(cells.size()) / double(cx * cy);
        std::printf("%s: %zu of %d cells kept (%.3f), %zu over the water\n", c.name, cells.size(), cx * cy, share,
                    wetCells);
        EXPECT_LE(share, c.mostShare);
    }
}

// The grid's points move onto the renderer's 4 x 4 pixel blocks but those of
// the cells along the limb: a point with a neighbour of the grid (one cell
// on, diagonals too) whose ray misses the globe (a sphere, met in the world
// from the camera's own matrices) stays where the grid has it, and one all
// of whose points two cells around meet it lies on a multiple of 4 pixels.
TEST(OceanScreenGridOnWater, PointsMoveOntoPixelBlocksButAlongTheLimb) {
    const double radius = 6371000.0;
    const struct {
        const char* name;
        double heightM, pitchDeg, fovyDeg;
        int width, height;
    } cases[] = {
        {"whole globe", 2.0e7, 90.0, 30.0, 1280, 720},
        {"whole globe off the middle, small frame", 2.0e7, 75.0, 30.0, 480, 270},
        {"300 km at the horizon", 3.0e5, 8.0, 60.0, 1280, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KST::OceanFrameState state;
        const KST::OceanFrameInput in =
            viewLookingEast(radius, c.heightM, c.pitchDeg, c.fovyDeg, double(c.width) / c.height, 1e8);
        KST::OceanFrameUniforms out{};
        ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
        KST::ScreenGridMesh grid;
        ASSERT_TRUE(KST::buildScreenGrid(c.width, c.height, grid));
        float cell[2];
        ASSERT_TRUE(KST::screenGridSize(c.width, c.height, cell));
        std::vector<float> moved;
        KST::waterGridOnPixelBlocks(out, grid.vertices.data(), grid.vertices.size() / 3, cell, moved);
        ASSERT_EQ(moved.size(), grid.vertices.size());
        const auto meets = [&](int col, int row) {
            V hit;
            const size_t v = size_t(row) * grid.nx + col;
            return screenRayMeetsSphere(in.cameraToWorld, in.projection, grid.vertices[3 * v],
                                        grid.vertices[3 * v + 1], radius, hit);
        };
        const auto allMeet = [&](int col, int row, int reach) {
            for (int j = std::max(row - reach, 0); j <= std::min(row + reach, grid.ny - 1); ++j)
                for (int i = std::max(col - reach, 0); i <= std::min(col + reach, grid.nx - 1); ++i)
                    if (!meets(i, j)) return false;
            return true;
        };
        size_t onBlocks = 0, kept = 0;
        for (int row = 1; row + 1 < grid.ny; ++row)
            for (int col = 1; col + 1 < grid.nx; ++col) {
                const size_t v = 3 * (size_t(row) * grid.nx + col);
                if (!allMeet(col, row, 1)) {
                    EXPECT_EQ(moved[v], grid.vertices[v]) << col << ", " << row << ": a point along the limb moved";
                    EXPECT_EQ(moved[v + 1], grid.vertices[v + 1]) << col << ", " << row;
                    ++kept;
                } else if (allMeet(col, row, 2)) {
                    const double x = (moved[v] * 0.5 + 0.5) * c.width, y = (moved[v + 1] * 0.5 + 0.5) * c.height;
                    EXPECT_NEAR(x, 4.0 * std::round(x / 4.0), 1e-3) << col << ", " << row;
                    EXPECT_NEAR(y, 4.0 * std::round(y / 4.0), 1e-3) << col << ", " << row;
                    ++onBlocks;
                }
            }
        std::printf("%s: %zu points on the blocks, %zu along the limb kept\n", c.name, onBlocks, kept);
        EXPECT_GT(onBlocks, 0u);
        EXPECT_GT(kept, 0u);
    }
}

// A point of the grid lies away from the limb when every point of the grid
// within two cells of it meets the globe (a sphere, met in the world from the
// camera's own matrices), and near it when a point of the grid within one
// cell misses; over the plane (no radius) no point lies away.
TEST(OceanScreenGridOnWater, PointsAwayFromTheLimb) {
    const double radius = 6371000.0;
    const struct {
        const char* name;
        double heightM, pitchDeg, fovyDeg;
        int width, height;
        bool plane;
    } cases[] = {
        {"whole globe", 2.0e7, 90.0, 30.0, 1280, 720, false},
        {"whole globe off the middle, small frame", 2.0e7, 75.0, 30.0, 480, 270, false},
        {"300 km at the horizon", 3.0e5, 8.0, 60.0, 1280, 720, false},
        {"whole globe over the plane", 2.0e7, 90.0, 30.0, 1280, 720, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KST::OceanFrameState state;
        const KST::OceanFrameInput in =
            viewLookingEast(radius, c.heightM, c.pitchDeg, c.fovyDeg, double(c.width) / c.height, 1e8);
        KST::OceanFrameUniforms out{};
        ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
        if (c.plane) out.radius = 0.0f;
        KST::ScreenGridMesh grid;
        ASSERT_TRUE(KST::buildScreenGrid(c.width, c.height, grid));
        float cell[2];
        ASSERT_TRUE(KST::screenGridSize(c.width, c.height, cell));
        std::vector<uint8_t> away;
        KST::waterGridAwayFromTheLimb(out, grid.vertices.data(), grid.vertices.size() / 3, cell, away);
        ASSERT_EQ(away.size(), grid.vertices.size() / 3);
        const auto meets = [&](int col, int row) {
            V hit;
            const size_t v = size_t(row) * grid.nx + col;
            return screenRayMeetsSphere(in.cameraToWorld, in.projection, grid.vertices[3 * v],
                                        grid.vertices[3 * v + 1], radius, hit);
        };
        const auto allMeet = [&](int col, int row, int reach) {
            for (int j = std::max(row - reach, 0); j <= std::min(row + reach, grid.ny - 1); ++j)
                for (int i = std::max(col - reach, 0); i <= std::min(col + reach, grid.nx - 1); ++i)
                    if (!meets(i, j)) return false;
            return true;
        };
        size_t awayCount = 0, nearCount = 0;
        for (int row = 2; row + 2 < grid.ny; ++row)
            for (int col = 2; col + 2 < grid.nx; ++col) {
                const size_t v = size_t(row) * grid.nx + col;
                if (c.plane) {
                    EXPECT_FALSE(away[v]) << col << ", " << row << ": away from a limb over the plane";
                } else if (!allMeet(col, row, 1)) {
                    EXPECT_FALSE(away[v]) << col << ", " << row << ": a point along the limb taken away from it";
                    ++nearCount;
                } else if (allMeet(col, row, 2)) {
                    EXPECT_TRUE(away[v]) << col << ", " << row << ": a point two cells from the limb taken near it";
                    ++awayCount;
                }
            }
        std::printf("%s: %zu points away from the limb, %zu near it or off the globe\n", c.name, awayCount, nearCount);
        if (!c.plane) {
            EXPECT_GT(awayCount, 0u);
        }
    }
}

// Where a ray off the water still draws, or nothing is known, every cell
// stays: a flat sea (its rays that miss go to the horizon row), a camera on
// or under the water, and a globe too small to meet a corner of the grid.
TEST(OceanScreenGridOnWater, KeepsEveryCellWhereNoneCanBeLeftOut) {
    const double radius = 6371000.0;
    const struct {
        const char* name;
        float radius;
        double heightM;
    } cases[] = {
        {"flat sea", 0.0f, 2.0e6},
        {"camera on the water", float(radius), 0.0},
        {"camera under it", float(radius), -50.0},
        {"a globe under a cell", float(radius), 2.0e10},
    };
    KST::ScreenGridMesh grid;
    ASSERT_TRUE(KST::buildScreenGrid(1280, 720, grid));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KST::OceanFrameState state;
        KST::OceanFrameInput in;
        in.radius = c.radius;
        in.projection = perspective(30.0, 1280.0 / 720.0, 1.0, 1e12);
        in.cameraToWorld = cameraLookingEast({0.3, -0.5, 0.8}, radius + std::max(c.heightM, 1.0), M_PI / 2.0);
        KST::OceanFrameUniforms out{};
        ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
        out.oceanCameraPos[2] = c.heightM > 0.0 ? out.oceanCameraPos[2] : float(c.heightM);
        std::vector<uint32_t> kept = {7};
        KST::waterGridCells(out, grid.vertices.data(), grid.nx, grid.ny, kept);
        EXPECT_EQ(kept, grid.indices);
    }
}

// With the land mask's distances the grid leaves out the cells well inside
// land too, whose triangles the clipper would drop whole, and never a cell
// with a corner on the sea or near the coast. The land is a continent of
// 120 by 100 degrees seen whole from above its middle; its distances to the
// sea are those to the nearest of its edges, in texels.
TEST(OceanScreenGridOnWater, LeavesOutTheCellsWellInlandAndNoneNearTheCoast) {
    const double radius = 6371000.0;
    constexpr int kColumns = 2048, kRows = 1024;
    constexpr double kWest = -60.0, kEast = 60.0, kSouth = -50.0, kNorth = 50.0;
    const auto texelsToSea = [&](double lonDeg, double latDeg) {
        const double x = (lonDeg / 360.0 + 0.5) * kColumns, y = (latDeg / 180.0 + 0.5) * kRows;
        const double west = (kWest / 360.0 + 0.5) * kColumns, east = (kEast / 360.0 + 0.5) * kColumns;
        const double south = (kSouth / 180.0 + 0.5) * kRows, north = (kNorth / 180.0 + 0.5) * kRows;
        return std::min(std::min(x - west, east - x), std::min(y - south, north - y));  // below 0 at sea
    };
    std::vector<uint8_t> distances(size_t(kColumns) * kRows);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            const double d = texelsToSea((col + 0.5) / kColumns * 360.0 - 180.0, (row + 0.5) / kRows * 180.0 - 90.0);
            distances[size_t(row) * kColumns + col] = uint8_t(std::clamp(std::floor(d), 0.0, 255.0));
        }
    const struct {
        const char* name;
        double heightM, pitchDeg;
        double leastDropped;    // share of the cells kept without the distances
        double leastDeepShare;  // of the cells deep inland left out (a pitched view's far cells reach farther)
    } cases[] = {
        {"whole globe", 2.0e7, 90.0, 0.6, 1.0},
        {"from 8,000 km", 8.0e6, 90.0, 0.6, 0.99},
        {"pitched from 2,000 km", 2.0e6, 40.0, 0.6, 0.95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KST::OceanFrameState state;
        // Above the continent's middle (0, 0): world x.
        const KST::OceanFrameInput in =
            viewLookingEast(radius, c.heightM, c.pitchDeg, 30.0, 1280.0 / 720.0, 1e8, {1.0, 0.0, 0.0});
        KST::OceanFrameUniforms out{};
        ASSERT_TRUE(KST::computeOceanFrame(in, state, out));
        KST::ScreenGridMesh grid;
        ASSERT_TRUE(KST::buildScreenGrid(1280, 720, grid));
        KST::WaterInland inland;
        inland.distances = distances.data();
        inland.columns = kColumns;
        inland.rows = kRows;
        OceanMatrix oceanToCamera;
        for (int i = 0; i < 16; ++i) oceanToCamera.m[i / 4][i % 4] = out.oceanToCamera[i];
        OceanMatrix axes = KST::oceanMatrixProduct(oceanToCamera, in.cameraToWorld);
        axes.m[3][0] = axes.m[3][1] = axes.m[3][2] = 0.0;
        for (int i = 0; i < 16; ++i) inland.oceanToWorld[i] = float(axes.m[i / 4][i % 4]);
        inland.gridSize[0] = 8.0f / 1280.0f;
        inland.gridSize[1] = 8.0f / 720.0f;
        std::vector<uint32_t> withoutLand, withLand;
        KST::waterGridCells(out, grid.vertices.data(), grid.nx, grid.ny, withoutLand);
        KST::waterGridCells(out, grid.vertices.data(), grid.nx, grid.ny, withLand, &inland);
        const std::set<uint32_t> all = cellsOf(withoutLand, grid), kept = cellsOf(withLand, grid);

        // Where each corner's ray meets the globe: its distance to the sea (none: off the globe).
        const auto inlandOf = [&](uint32_t vertex, double& toSea) {
            V hit;
            if (!screenRayMeetsSphere(in.cameraToWorld, in.projection, grid.vertices[3 * vertex],
                                      grid.vertices[3 * vertex + 1], radius, hit))
                return false;
            toSea = texelsToSea(std::atan2(hit.y, hit.x) * 180.0 / M_PI,
                                std::atan2(hit.z, std::hypot(hit.x, hit.y)) * 180.0 / M_PI);
            return true;
        };
        size_t nearTheCoast = 0, deepInland = 0, deepDropped = 0;
        for (uint32_t v : all) {
            const uint32_t w = uint32_t(grid.nx);
            double least = 1e9;
            bool onGlobe = true;
            for (uint32_t corner : {v, v + 1, v + w, v + w + 1}) {
                double toSea = 0.0;
                onGlobe = onGlobe && inlandOf(corner, toSea);
                least = std::min(least, toSea);
            }
            if (!onGlobe || least < 3.0) {
                ++nearTheCoast;
                EXPECT_EQ(kept.count(v), 1u) << "a cell at sea or by the coast left out";
            } else if (least > 40.0) {
                ++deepInland;
                deepDropped += kept.count(v) == 0;
            }
        }
        for (uint32_t v : kept) EXPECT_EQ(all.count(v), 1u) << "a cell kept off the globe";
        const double dropped = 1.0 - double(kept.size()) / double(all.size());
        std::printf("%s: %zu of %zu cells kept; %zu at sea or by the coast, %zu of %zu deep inland left out\n",
                    c.name, kept.size(), all.size(), nearTheCoast, deepDropped, deepInland);
        EXPECT_GT(deepInland, 0u);
        EXPECT_GE(double(deepDropped), c.leastDeepShare * double(deepInland)) << "cells deep inland kept";
        EXPECT_GE(dropped, c.leastDropped);
    }
}
