// The mode selection's pictures made by the skin maker: the globe and the
// flat map show the world picture where its places belong, the easy-assist
// and expert pictures are drawn symbols, and without a world picture the
// maker still writes all eight (a plain ocean) instead of failing.
#include "dialogs/settings_dialogs.h"
#include "imaging/imaging.h"
#include "tools/make_skin_atlas_jpeg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int S = kModePictureSize;
constexpr size_t kBytes = size_t(S) * S * 3;
constexpr double kPi = 3.14159265358979323846;

struct Pixel {
    int r, g, b;
};
Pixel pixelOf(const uint8_t* picture, int x, int y) {
    const uint8_t* q = picture + (size_t(y) * S + x) * 3;
    return {q[0], q[1], q[2]};
}

// The pixel of the globe picture showing a place (degrees), seen from above
// 15 E, 20 N with a radius of 48 pixels.
bool globePixel(double lonDeg, double latDeg, int& x, int& y) {
    const double lon = (lonDeg - 15) * kPi / 180, lat = latDeg * kPi / 180, lat0 = 20 * kPi / 180;
    const double px = std::cos(lat) * std::sin(lon);
    const double py = std::cos(lat0) * std::sin(lat) - std::sin(lat0) * std::cos(lat) * std::cos(lon);
    const double front = std::sin(lat0) * std::sin(lat) + std::cos(lat0) * std::cos(lat) * std::cos(lon);
    x = int(S / 2.0 + px * 48), y = int(S / 2.0 - py * 48);
    return front > 0.2;
}

// The pixel of the flat map's sheet (104 x 52 at 6, 32) showing a place.
void sheetPixel(double lonDeg, double latDeg, int& x, int& y) {
    x = 6 + int((lonDeg + 180) / 360 * 104), y = 32 + int((90 - latDeg) / 180 * 52);
}

struct Place {
    const char* name;
    double lon, lat;
    bool sea;
};
const Place kPlaces[] = {
    {"Sahara", 10, 23, false}, {"Arabia", 45, 22, false},  {"Atlantic", -35, 15, true},
    {"Indian Ocean", 70, -20, true}, {"Gulf of Guinea", 0, -2, true},
};

// Runs the maker's modes step; its exit status and what it said.
int runMaker(const std::string& args, std::string& said) {
    const std::string err = "/tmp/mode_pictures_" + std::to_string(getpid()) + ".err";
    const int status = std::system((std::string(KST_SKIN_MAKER) + " modes " + args + " 2>" + err).c_str());
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    said = text.str();
    std::remove(err.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bytes of the string literals of a written source, escapes decoded.
std::vector<uint8_t> literalBytes(const std::string& path) {
    std::ifstream in(path);
    std::vector<uint8_t> bytes;
    for (std::string line; std::getline(in, line);) {
        const size_t open = line.find("        \"");
        if (open != 0) continue;
        for (size_t i = line.find('"') + 1; i + 3 < line.size() && line[i] == '\\'; i += 4)
            bytes.push_back(uint8_t(std::strtol(line.substr(i + 1, 3).c_str(), nullptr, 8)));
    }
    return bytes;
}

}  // namespace

TEST(ModePictures, GlobeAndFlatMapShowTheWorldPicture) {
    std::vector<uint8_t> world;
    int ww = 0, wh = 0;
    if (!readJpegRgb(KST_WORLD_PICTURE, world, ww, wh)) GTEST_SKIP() << "no world picture (xplanet-images)";
    const uint8_t* globe = modePicture(kModeGlobe, false);
    const uint8_t* flat = modePicture(kModeFlatMap, false);
    ASSERT_NE(globe, nullptr);
    ASSERT_NE(flat, nullptr);
    for (const Place& p : kPlaces) {
        int x = 0, y = 0;
        ASSERT_TRUE(globePixel(p.lon, p.lat, x, y)) << p.name;
        Pixel g = pixelOf(globe, x, y);
        if (p.sea) EXPECT_GT(g.b, g.r + 10) << p.name << " on the globe at " << x << "," << y;
        else EXPECT_GT(g.r, g.b + 10) << p.name << " on the globe at " << x << "," << y;
        sheetPixel(p.lon, p.lat, x, y);
        g = pixelOf(flat, x, y);
        if (p.sea) EXPECT_GT(g.b, g.r + 10) << p.name << " on the flat map";
        else EXPECT_GT(g.r, g.b + 10) << p.name << " on the flat map";
    }
    // The sheet is the world picture reduced by area averaging, pixel for pixel.
    std::vector<uint8_t> sheet(104 * 52 * 3);
    const ImageRect roi{0, 0, ww, wh};
    ASSERT_EQ(resize8uC3(world.data(), {ww, wh}, ww * 3, &roi, sheet.data(), 104 * 3, {104, 52}, 104.0 / ww, 52.0 / wh,
                         kInterpolationSupersample),
              ImageStatus::Ok);
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 104; ++x)
            ASSERT_EQ(std::memcmp(flat + ((size_t(32 + y) * S) + 6 + x) * 3, &sheet[(size_t(y) * 104 + x) * 3], 3), 0)
                << x << "," << y;
    // The sphere's limb: its haze beyond the disc, the slate background in the corners.
    const Pixel corner = pixelOf(globe, 4, 4), expertCorner = pixelOf(modePicture(kModeExpert, false), 4, 4);
    EXPECT_EQ(std::memcmp(&corner, &expertCorner, sizeof corner), 0);
    const Pixel haze = pixelOf(globe, 58, 58 - 49);
    EXPECT_GT(haze.b, corner.b);
}

TEST(ModePictures, SymbolsAreDrawnAndTheSubjectsDiffer) {
    // Easy assist: the star at the wand's tip is yellow; expert: an orange knob on each slider.
    const Pixel star = pixelOf(modePicture(kModeEasyAssist, false), 82, 30);
    EXPECT_GT(star.r, 200);
    EXPECT_GT(star.g, 180);
    EXPECT_LT(star.b, 180);
    const int knobs[3][2] = {{30, 42}, {58, 80}, {86, 58}};
    for (const auto& k : knobs) {
        const Pixel knob = pixelOf(modePicture(kModeExpert, false), k[0] + 6, k[1] + 3);
        EXPECT_GT(knob.r, 200) << k[0];
        EXPECT_LT(knob.b, 100) << k[0];
    }
    EXPECT_EQ(modePicture(ModePicture(-1), false), nullptr);
    EXPECT_EQ(modePicture(kModePictureCount, true), nullptr);
}

TEST(ModePictures, MakerFallsBackToAPlainOceanWithoutTheWorldPicture) {
    const std::string base = "/tmp/mode_pictures_" + std::to_string(getpid());
    const std::string bad = base + ".jpg";
    {
        std::ofstream out(bad, std::ios::binary);
        out << "\xFF\xD8\xFF\xE0 not a whole JPEG";
    }
    struct Case {
        std::string world;   // argument after the output file
    } cases[] = {{""}, {"/nonexistent/earth.jpg"}, {bad}};
    for (const Case& c : cases) {
        const std::string out = base + ".cpp";
        std::string said;
        ASSERT_EQ(runMaker(out + (c.world.empty() ? "" : " " + c.world), said), 0) << c.world;
        EXPECT_NE(said.find("no world picture"), std::string::npos) << said;
        const std::vector<uint8_t> bytes = literalBytes(out);
        std::remove(out.c_str());
        ASSERT_EQ(bytes.size(), 8 * kBytes) << c.world;
        const uint8_t* globe = bytes.data() + 4 * kBytes;
        const uint8_t* flat = bytes.data() + 6 * kBytes;
        for (const Place& p : kPlaces) {
            int x = 0, y = 0;
            globePixel(p.lon, p.lat, x, y);
            const Pixel g = pixelOf(globe, x, y);
            EXPECT_GT(g.b, g.r + 30) << p.name;   // everything is ocean
            sheetPixel(p.lon, p.lat, x, y);
            const Pixel f = pixelOf(flat, x, y);
            EXPECT_GT(f.b, f.r + 30) << p.name;
        }
        // The lit globe keeps its blue frame.
        const Pixel edge = pixelOf(bytes.data() + 5 * kBytes, 0, 60);
        EXPECT_EQ(edge.r, 25);
        EXPECT_EQ(edge.g, 134);
        EXPECT_EQ(edge.b, 252);
    }
    std::remove(bad.c_str());
    // An output the maker cannot write: a clear message and a failing status.
    std::string said;
    EXPECT_EQ(runMaker("/nonexistent/folder/pictures.cpp", said), 1);
    EXPECT_NE(said.find("cannot write /nonexistent/folder/pictures.cpp"), std::string::npos) << said;
}
