// The computed Milky Way panorama of the build (data/gfx/): its size, and
// its brightest region in the direction of the galactic centre on the
// mirrored equirectangular grid, and dim there.
#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
// The brightest region's mean level: a faint glow beside the sunlit globe
// (17.7 measured); the glow ten times brighter reached 47.9 there and lay
// as a grey haze over space in the movie.
constexpr double kBrightestGlow = 24.0;

struct Picture {
    int fullWidth = 0, fullHeight = 0, w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

struct ErrorJump {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
void errorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorJump*>(c->err)->jump, 1); }

// Decoded at an eighth of its size.
bool readEighth(const std::filesystem::path& path, Picture& p) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct d;
    ErrorJump err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = errorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    p.fullWidth = int(d.image_width);
    p.fullHeight = int(d.image_height);
    d.scale_num = 1;
    d.scale_denom = 8;
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    p.w = int(d.output_width);
    p.h = int(d.output_height);
    p.rgb.resize(size_t(p.w) * p.h * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &p.rgb[size_t(d.output_scanline) * p.w * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return true;
}

}  // namespace

TEST(MilkyWayImage, SizeAndBrightestRegionTowardsTheGalacticCentre) {
    const char* bin = std::getenv("KST_BINARY_DIR");
    const std::filesystem::path path =
        std::filesystem::path(bin ? bin : ".") / "data" / "gfx" / "MilkyWayPanorama8KFlip.jpg";
    Picture p;
    ASSERT_TRUE(readEighth(path, p)) << path;
    EXPECT_EQ(p.fullWidth, 8192);
    EXPECT_EQ(p.fullHeight, 4096);
    // Brightest 16 x 16 block of the eighth-size picture.
    const int block = 16;
    double best = -1;
    int bestX = 0, bestY = 0;
    for (int by = 0; by + block <= p.h; by += block / 2)
        for (int bx = 0; bx + block <= p.w; bx += block / 2) {
            double sum = 0;
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x)
                    for (int c = 0; c < 3; ++c) sum += p.rgb[(size_t(y) * p.w + x) * 3 + c];
            if (sum > best) best = sum, bestX = bx + block / 2, bestY = by + block / 2;
        }
    // Mirrored in right ascension: column x is RA 360 (1 - x / w).
    const double ra = 360.0 * (1.0 - double(bestX) / p.w), dec = 90.0 - 180.0 * double(bestY) / p.h;
    const double centreRa = 266.40499, centreDec = -28.93617;
    const double cosAngle = std::sin(dec * kDeg) * std::sin(centreDec * kDeg) +
                            std::cos(dec * kDeg) * std::cos(centreDec * kDeg) * std::cos((ra - centreRa) * kDeg);
    EXPECT_LT(std::acos(std::min(1.0, cosAngle)) / kDeg, 8.0) << "brightest at RA " << ra << ", Dec " << dec;
    // A faint glow, not a beam of light or a haze: even its brightest region stays dim.
    std::printf("brightest block %.2f\n", best / (block * block * 3));
    EXPECT_LT(best / (block * block * 3), kBrightestGlow);
    // Space away from the band is dark: the galactic poles' neighbourhood.
    const int poleX = int((1.0 - 192.85948 / 360.0) * p.w), poleY = int((90.0 - 27.12825) / 180.0 * p.h);
    double poleSum = 0;
    for (int y = poleY - 4; y < poleY + 4; ++y)
        for (int x = poleX - 4; x < poleX + 4; ++x) poleSum += p.rgb[(size_t(y) * p.w + x) * 3 + 1];
    EXPECT_LT(poleSum / 64.0, 20.0);
}
