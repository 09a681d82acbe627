// The pipeline's pure computations: capture rows by mode and field, the
// atmosphere's radii, the drop-shadow shift, flare fades, shader and
// renderer choices.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "globe/scene.h"
#include "globe/scene_internal.h"

namespace {

using KST::FrameCaptureTarget;

// A drawn image whose pixel (x, g) holds (g, x, 200) so each row is known.
std::vector<uint8_t> drawnImage(int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int g = 0; g < height; ++g)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(g) * width + x) * 3];
            p[0] = uint8_t(g), p[1] = uint8_t(x), p[2] = 200;
        }
    return rgb;
}

TEST(FrameCaptureRows, ModesFieldsAndBounds) {
    struct Case {
        int drawnW, drawnH, width, height, mode, field;
        int rowsWritten;
        int firstBufferRow, firstDrawnRow;  // one row to check: buffer row <- drawn row
        int lastBufferRow, lastDrawnRow;
    };
    const Case cases[] = {
        {4, 2, 4, 2, 0, 0, 2, 1, 0, 0, 1},                    // bottom drawn row lands in row 1
        {8, 576, 8, 576, 1, 0, 288, 574, 1, 0, 575},         // odd drawn rows to rows 574 .. 0
        {8, 576, 8, 576, 2, 1, 288, 575, 0, 1, 574},         // even drawn rows to rows 575 .. 1
        {8, 576, 8, 576, 2, 0, 288, 574, 0, 0, 574},
        {8, 576, 8, 576, 1, 1, 288, 575, 1, 1, 575},
        {8, 5, 8, 5, 1, 0, 2, 3, 1, 1, 3},                   // odd height: row -1 is never written
        {8, 5, 8, 5, 1, 1, 2, 4, 1, 2, 3},                   // drawn row 5 does not exist
        {4, 2, 6, 4, 0, 0, 2, 3, 0, 2, 1},                   // larger target: the drawn part only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows, mode " << c.mode << ", field " << c.field);
        const std::vector<uint8_t> rgb = drawnImage(c.drawnW, c.drawnH);
        std::vector<uint8_t> buffer(size_t(c.width) * c.height * 3 + 3, 0xEE);  // + a guard pixel
        FrameCaptureTarget t{buffer.data(), c.width, c.height, c.mode, c.field};
        EXPECT_EQ(KST::copyCapturedRows(rgb.data(), c.drawnW, c.drawnH, t), c.rowsWritten);
        auto expectRow = [&](int row, int drawn) {
            const uint8_t* p = &buffer[size_t(row) * c.width * 3];
            EXPECT_EQ(p[0], 200) << "blue first, row " << row;
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], uint8_t(drawn)) << "red last, row " << row;
            if (c.drawnW > 1) { EXPECT_EQ(p[3 + 1], 1); }
        };
        expectRow(c.firstBufferRow, c.firstDrawnRow);
        expectRow(c.lastBufferRow, c.lastDrawnRow);
        EXPECT_EQ(buffer.back(), 0xEE);
        int untouched = 0;
        for (int row = 0; row < c.height; ++row) untouched += buffer[size_t(row) * c.width * 3] == 0xEE;
        EXPECT_EQ(untouched, c.height - c.rowsWritten);
    }
}

TEST(FrameCaptureRows, TwoOppositeFieldsFillOneFrame) {
    const std::vector<uint8_t> rgb = drawnImage(8, 576);
    std::vector<uint8_t> buffer(8 * 576 * 3, 0xEE);
    KST::copyCapturedRows(rgb.data(), 8, 576, FrameCaptureTarget{buffer.data(), 8, 576, 2, 1});
    KST::copyCapturedRows(rgb.data(), 8, 576, FrameCaptureTarget{buffer.data(), 8, 576, 1, 0});
    for (int row = 0; row < 576; ++row) ASSERT_EQ(buffer[size_t(row) * 24 + 2], uint8_t(575 - row)) << row;
}

TEST(FrameCaptureRows, NothingWithoutBuffer) {
    const std::vector<uint8_t> rgb = drawnImage(4, 2);
    EXPECT_EQ(KST::copyCapturedRows(rgb.data(), 4, 2, FrameCaptureTarget{nullptr, 4, 2, 0, 0}), 0);
    uint8_t b[24];
    EXPECT_EQ(KST::copyCapturedRows(nullptr, 4, 2, FrameCaptureTarget{b, 4, 2, 0, 0}), 0);
}

TEST(AtmosphereCallback, BlendAndRadii) {
    struct Case {
        double altitude, pitch, f;
    };
    const Case cases[] = {{10000, 90, 1.0},  {2260000, 90, 0.5}, {100, 45, 0.0},
                          {10000, 70, 0.5},  {4500000, 90, 0.0}, {20000, 80, 1.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(KST::atmosphereBlendFactor(c.altitude, c.pitch), c.f) << c.altitude;
    struct Radii {
        double f;
        float rt, rl, rg;
    };
    const Radii radii[] = {{1.0, 6430000.0f, 6431000.0f, 6368000.0f},
                           {0.5, 6580000.0f, 6583500.0f, 6364000.0f},
                           {0.0, 6730000.0f, 6736000.0f, 6360000.0f}};
    for (const Radii& r : radii) {
        const KST::AtmosphereRadii a = KST::atmosphereRadii(r.f);
        EXPECT_EQ(a.rt, r.rt);
        EXPECT_EQ(a.rl, r.rl);
        EXPECT_EQ(a.rg, r.rg);
    }
}

TEST(DropShadow, ShiftByDirection) {
    struct Case {
        double offset, direction, x, y;
    };
    const Case cases[] = {{5, 135, 3.5355339, -3.5355339}, {5, 0, 0, 5}, {5, 90, 5, 0}, {2, 180, 0, -2}};
    for (const Case& c : cases) {
        const osg::Vec3d s = KST::staticShadowShift(c.offset, c.direction);
        EXPECT_NEAR(s.x(), c.x, 1e-7);
        EXPECT_NEAR(s.y(), c.y, 1e-7);
        EXPECT_EQ(s.z(), 0.0);
    }
}

TEST(LensFlare, EdgeAndLimbFades) {
    struct Case {
        double sx, sy, intensity;
    };
    // 100 x 80 viewport, sun radius 10 px.
    const Case cases[] = {{50, 40, 1.0}, {0, 40, 0.5}, {-10, 40, 0.0}, {10, 40, 1.0}, {95, 40, 0.75}, {50, -30, 0.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(KST::flareEdgeIntensity(c.sx, c.sy, 100, 80, 10), c.intensity);
    // A sun behind the eye: the cull gives it a negative radius and a window
    // place mirrored through the centre, on the picture or well off it.
    const Case behind[] = {{50, 40, 0.0}, {-60, 40, 0.0}, {-119, 596, 0.0}, {200, -90, 0.0}, {30, 20, 0.0}};
    for (const Case& c : behind)
        EXPECT_DOUBLE_EQ(KST::flareEdgeIntensity(c.sx, c.sy, 100, 80, -10), c.intensity) << c.sx << ", " << c.sy;

    // From 4 globe radii on the x axis, a sun exactly on the limb (in the
    // equatorial plane) is faded to half.
    const double r = 6378137.0, d = 4 * r;
    const osg::Vec3d eye(d, 0, 0);
    const double limb = std::asin(r / d);
    const osg::Vec3d toCentre(-1, 0, 0);
    const osg::Vec3d dir(-std::cos(limb), std::sin(limb), 0);
    EXPECT_NEAR(KST::flareLimbFactor(eye, eye + dir * 1.46e11, 696342000.0 * 1.5), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(KST::flareLimbFactor(eye, eye - toCentre * 1.46e11, 1.0e9), 1.0);  // sun behind the eye
    EXPECT_DOUBLE_EQ(KST::flareLimbFactor(osg::Vec3d(1000, 0, 0), osg::Vec3d(1.46e11, 0, 0), 1e9), 1.0);  // inside
}

// The resolve's sample count goes after the version line, which must stay
// first; a text without one gets it at the top.
TEST(ScenePipeline, ResolveSamplesFollowTheVersionLine) {
    struct Case {
        const char* source;
        int samples;
        const char* expected;
    };
    const Case cases[] = {
        {"#version 150 compatibility\nuniform int a;\n", 4,
         "#version 150 compatibility\n#define RESOLVE_SAMPLES 4\nuniform int a;\n"},
        {"\n  #version 150\r\nvoid main() {}\n", 2, "\n  #version 150\r\n#define RESOLVE_SAMPLES 2\nvoid main() {}\n"},
        {"#version 120", 8, "#version 120\n#define RESOLVE_SAMPLES 8\n"},
        {"void main() {}\n", 4, "#define RESOLVE_SAMPLES 4\nvoid main() {}\n"},
        {"#version 150\n", 0, "#version 150\n#define RESOLVE_SAMPLES 1\n"},
        {"", 4, "#define RESOLVE_SAMPLES 4\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(KST::withResolveSamples(c.source, c.samples), c.expected) << c.source;
}

TEST(ScenePipeline, RendererClassesAndShaderChoice) {
    struct Case {
        const char* name;
        int rendererClass;
    };
    const Case cases[] = {{"amd radeon rx 6600", 2}, {"mesa intel(r) uhd graphics", 3}, {"llvmpipe", 1}, {"", 1},
                          {"radeon with intel inside", 2}};
    for (const Case& c : cases) EXPECT_EQ(KST::sceneRendererClass(c.name), c.rendererClass) << c.name;

    EXPECT_STREQ(KST::resolveShaderFile(false), "postprocessing/regular_fs.glsl");
    EXPECT_STREQ(KST::resolveShaderFile(true), "postprocessing/multisample_fs.glsl");
    EXPECT_STREQ(KST::blurFragmentShaderFile(false, false), "postprocessing/blur_fs.glsl");
    EXPECT_STREQ(KST::blurFragmentShaderFile(false, true), "postprocessing/blur_fs_ms.glsl");
    EXPECT_STREQ(KST::blurFragmentShaderFile(true, false), "postprocessing/blur_fs_radeon.glsl");
    EXPECT_STREQ(KST::blurFragmentShaderFile(true, true), "postprocessing/blur_fs_ms_radeon.glsl");
    EXPECT_STREQ(KST::blurVertexShaderFile(true), "postprocessing/blur_vs_radeon.glsl");
    EXPECT_STREQ(KST::blurVertexShaderFile(false), "");
    EXPECT_EQ(KST::shadowTextureSize(1), 4096);
    EXPECT_EQ(KST::shadowTextureSize(0), 1024);
}

}  // namespace
