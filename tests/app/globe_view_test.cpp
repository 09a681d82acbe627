// The program's globe view, run as the built program under the virtual
// display at a small size: the still of its last frame shows the globe's
// disc in the middle over the space colour; the command line is checked;
// without a base map the globe is still drawn and one line says why. The
// orbit keeps the ground under the pointer while dragging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <osg/Image>
#include <osgDB/ReadFile>

#include "app/app.h"
#include "support/test_stores.h"

extern char** environ;

namespace {

constexpr int kWidth = 200, kHeight = 150;
constexpr double kEquatorRadiusM = 6378137.0;
const int kSpace[3] = {5, 5, 15};  // the view's clear colour in bytes

struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

std::string readText(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs the built program with the arguments and the registry file, its
// output captured in the folder.
ProgramRun runProgram(const std::vector<std::string>& args, const std::filesystem::path& registry,
               const std::filesystem::path& folder) {
    ProgramRun run;
    const char* bin = std::getenv("KST_BINARY_DIR");
    if (!bin) return run;
    std::string exe = (std::filesystem::path(bin) / "app" / "kst").string();
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("KST_REGISTRY", registry.c_str(), 1);
    std::string outPath = (folder / "stdout.txt").string(), errPath = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = readText(outPath), run.err = readText(errPath);
    return run;
}

// A binary PPM as RGB bytes, rows top down; empty when it does not parse.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

Picture readPpm(const std::filesystem::path& p) {
    Picture pic;
    std::ifstream f(p, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    f >> magic >> pic.width >> pic.height >> maxValue;
    f.get();
    if (!f || magic != "P6" || maxValue != 255 || pic.width <= 0 || pic.height <= 0) return Picture();
    pic.rgb.resize(size_t(pic.width) * pic.height * 3);
    f.read(reinterpret_cast<char*>(pic.rgb.data()), std::streamsize(pic.rgb.size()));
    return f ? pic : Picture();
}

bool isSpace(const uint8_t* p) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - kSpace[c]) > 2) return false;
    return true;
}

// The globe's projected radius in pixels for the start orbit.
double discRadiusPx() {
    GlobeOrbit orbit;
    double angular = std::asin(kEquatorRadiusM / (kEquatorRadiusM + orbit.altitudeM));
    return std::tan(angular) / std::tan(osg::DegreesToRadians(kGlobeViewFovyDeg / 2)) * kHeight / 2;
}

class GlobeViewProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        const char* bin = std::getenv("KST_BINARY_DIR");
        ASSERT_NE(bin, nullptr);
        registry_ = std::filesystem::path(bin) / "registry.ini";
        folder_ = kst_test::makeTempFolder("kst_globe_view");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    std::vector<std::string> stillArgs(const std::string& file) const {
        return {"--frames", "3", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--snapshot",
                (folder_ / file).string()};
    }
    std::filesystem::path registry_, folder_;
};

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
    expectGlobeDisc(readPpm(folder_ / "still.ppm"));
}

TEST_F(GlobeViewProgram, WithoutBaseMapTheGlobeStaysAndOneLineSaysWhy) {
    std::filesystem::path empty = folder_ / "registry.ini";
    std::ofstream(empty) << "[SOFTWARE\\Quillmarch\\Kestrane\\DataBase]\nDATABASEDIR=" << folder_.string() << "/\n";
    ProgramRun run = runProgram(stillArgs("bare.png"), empty, folder_);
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
