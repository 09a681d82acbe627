// The program's globe view, run as the built program under the virtual
// display at a small size: the still of its last frame shows the globe's
// disc in the middle over the space colour, with the base map's sand and
// ocean where they lie for the start view; the command line is checked;
// without a base map the globe is still drawn and one line says why. The
// orbit keeps the ground under the pointer while dragging.
#include "globe_view_support.h"

#include <algorithm>

#include <osg/Image>
#include <osgDB/ReadFile>

namespace {

using namespace kst_test;

// The disc is centred, round to within a pixel or two, and space around it.
void expectGlobeDisc(const Picture& pic) {
    ASSERT_EQ(pic.width, kWidth);
    ASSERT_EQ(pic.height, kHeight);
    const double r = discRadiusPx(), cx = kWidth / 2.0, cy = kHeight / 2.0;
    struct Probe {
        double dx, dy;  // in disc radii from the centre
        bool globe;
    };
    const Probe probes[] = {
        {0, 0, true},      {0.9, 0, true},   {-0.9, 0, true},  {0, 0.9, true},  {0, -0.9, true},
        {1.12, 0, false},  {-1.12, 0, false}, {0, 1.12, false}, {0, -1.12, false},
        {0.85, 0.85, false}, {-0.85, -0.85, false},
    };
    for (const Probe& p : probes) {
        int x = int(cx + p.dx * r), y = int(cy + p.dy * r);
        EXPECT_EQ(!isSpace(pic.at(x, y)), p.globe) << "at " << x << "," << y;
    }
    for (int corner : {0, 1, 2, 3})
        EXPECT_TRUE(isSpace(pic.at(corner & 1 ? kWidth - 1 : 0, corner & 2 ? kHeight - 1 : 0)));
}

TEST_F(GlobeViewProgram, StillShowsTheGlobeDiscOverSpace) {
    ProgramRun run = runProgram(stillArgs("still.ppm"), registry_, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Kestrane 19 Corvane\n", 0), 0u) << run.out;
    Picture pic = readPpm(folder_ / "still.ppm");
    expectGlobeDisc(pic);
    if (demoBaseMap().empty()) GTEST_SKIP() << "no demo base map in this build (xplanet-images missing)";
    // The start view looks down on the Sahara; the Atlantic lies to the west.
    struct Place {
        const char* name;
        double lonDeg, latDeg;
        bool ocean;
    };
    const Place places[] = {{"Sahara", 15, 20, false},  {"Libyan desert", 22, 25, false}, {"Atlantic", -30, 20, true},
                            {"Gulf of Guinea", 0, -2, true}};
    for (const Place& place : places) {
        int x = 0, y = 0;
        startViewPixel(place.lonDeg, place.latDeg, &x, &y);
        const uint8_t* px = pic.at(x, y);
        EXPECT_TRUE(place.ocean ? isOcean(px) : isLand(px))
            << place.name << " at " << x << "," << y << ": " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
    }
}

TEST_F(GlobeViewProgram, WithoutBaseMapTheGlobeStaysAndOneLineSaysWhy) {
    // Not registered at all, and registered where no store is.
    const std::string registries[] = {
        "[SOFTWARE\\Quillmarch\\Kestrane\\DataBase]\nDATABASEDIR=" + folder_.string() + "/\n",
        "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\BlueMarble]\nMapDir=" + folder_.string() + "/BlueMarble/\n",
    };
    for (const std::string& text : registries) {
        std::filesystem::path registry = folder_ / "registry.ini";
        std::ofstream(registry) << text;
        ProgramRun run = runProgram(stillArgs("bare.png"), registry, folder_);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("\"BlueMarble\""), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The PNG holds the same kind of still (OpenSceneGraph reads rows bottom up).
        osg::ref_ptr<osg::Image> png = osgDB::readRefImageFile((folder_ / "bare.png").string());
        ASSERT_TRUE(png.valid());
        ASSERT_EQ(png->getPixelFormat(), GLenum(GL_RGB));
        Picture pic;
        pic.width = png->s(), pic.height = png->t();
        for (int y = pic.height - 1; y >= 0; --y)
            pic.rgb.insert(pic.rgb.end(), png->data(0, y), png->data(0, y) + size_t(pic.width) * 3);
        expectGlobeDisc(pic);
    }
}

// A still that cannot be written is an error, not a quiet success.
TEST_F(GlobeViewProgram, UnwritableStillFails) {
    std::vector<std::string> args = stillArgs("no/such/folder/still.ppm");
    args[1] = "1";
    ProgramRun run = runProgram(args, registry_, folder_);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("snapshot"), std::string::npos) << run.err;
}

TEST_F(GlobeViewProgram, RefusesBadArgumentsBeforeOpeningAWindow) {
    const std::vector<std::string> cases[] = {
        {"--frames", "0"}, {"--frames", "x"}, {"--frames"}, {"--snapshot"}, {"--size", "200"},
        {"--size", "0x10"}, {"--bogus"},
    };
    for (const auto& args : cases) {
        ProgramRun run = runProgram(args, registry_, folder_);
        EXPECT_EQ(run.exitCode, 2) << args[0];
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << args[0];
    }
}

// The ground point under the pointer stays under it while dragging (small
// steps anywhere on the disc), and the wheel stays within the altitude limits.
TEST(GlobeOrbit, DragKeepsTheGroundUnderThePointer) {
    const int w = 800, h = 600;
    struct Case {
        double lonDeg, latDeg, altitudeM;
        int dx, dy;
    };
    const Case cases[] = {
        {15, 20, 2.4e7, 20, 0}, {15, 20, 2.4e7, -20, 0}, {15, 20, 2.4e7, 0, 15}, {-170, -40, 5e6, 10, -10},
        {179, 0, 1e5, 30, 0},
    };
    for (const Case& c : cases) {
        GlobeOrbit orbit{c.lonDeg, c.latDeg, c.altitudeM};
        double x0 = 0, y0 = 0;
        ASSERT_TRUE(globeScreenPoint(orbit, w, h, c.lonDeg, c.latDeg, &x0, &y0));
        EXPECT_NEAR(x0, w / 2.0, 1e-6);
        EXPECT_NEAR(y0, h / 2.0, 1e-6);
        dragGlobeOrbit(orbit, c.dx, c.dy, h);
        double x1 = 0, y1 = 0;
        ASSERT_TRUE(globeScreenPoint(orbit, w, h, c.lonDeg, c.latDeg, &x1, &y1));
        EXPECT_NEAR(x1 - x0, c.dx, std::abs(c.dx) * 0.1 + 0.5) << c.lonDeg << " " << c.latDeg;
        EXPECT_NEAR(y1 - y0, c.dy, std::abs(c.dy) * 0.1 + 0.5) << c.lonDeg << " " << c.latDeg;
        EXPECT_GE(orbit.lonDeg, -180.0);
        EXPECT_LE(orbit.lonDeg, 180.0);
    }
    GlobeOrbit orbit;
    for (int i = 0; i < 200; ++i) zoomGlobeOrbit(orbit, 120);
    EXPECT_DOUBLE_EQ(orbit.altitudeM, kGlobeMinAltitudeM);
    for (int i = 0; i < 200; ++i) zoomGlobeOrbit(orbit, -120);
    EXPECT_DOUBLE_EQ(orbit.altitudeM, kGlobeMaxAltitudeM);
    GlobeOrbit pole{0, 80, 1e7};
    dragGlobeOrbit(pole, 0, 100000, h);
    EXPECT_DOUBLE_EQ(pole.latDeg, kGlobeMaxLatDeg);
}

}  // namespace
