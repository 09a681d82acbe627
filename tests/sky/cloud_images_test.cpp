// The cloud images: the three of the build (gfx/clouds/, 4096 x 2048 grey
// JPEGs) and a small run of the tool: the share of cloudy texels by weather,
// the seam at +-180 degrees, and the thicker tropics and storm tracks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kCloudyLevel = 51;  // the tool's cut: a fifth of full brightness
// Ordered from least to most cloud and paired by index with kCover; checkImages relies on this
// order when it expects each image to be brighter than the last.
const char* const kFiles[3] = {"clouds_fair.jpg", "clouds_normal.jpg", "clouds_storm.jpg"};
const double kCover[3] = {0.20, 0.45, 0.75};

struct Grey {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels;
    int at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The libjpeg manager must stay the first member: errorExit gets a pointer to it and casts that
// back to the whole struct.
struct ErrorJump {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
// libjpeg's default handler ends the process and a replacement must not return, so this one jumps
// back into readGrey, which cleans up and returns false.
void errorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorJump*>(c->err)->jump, 1); }

bool readGrey(const std::filesystem::path& path, Grey& g) {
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
    // Taken from the file's header before grey output is requested; otherwise a colour JPEG would
    // be converted and pass as grey.
    g.components = d.num_components;
    // Has to come after the header is read, which sets the default, and before decompression
    // starts.
    d.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&d);
    g.width = int(d.output_width);
    g.height = int(d.output_height);
    g.pixels.resize(size_t(g.width) * g.height);
    // The library advances output_scanline with each row read, so it serves both as loop counter
    // and as row index.
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &g.pixels[size_t(d.output_scanline) * g.width];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return true;
}

// The limits apply to the absolute latitude, so a band such as 20 to 30 takes in both hemispheres.
// Texels count equally, with no weight for the smaller area near the poles.
double cloudyShare(const Grey& g, double latFrom = -90, double latTo = 90) {
    size_t cloudy = 0, all = 0;
    for (int y = 0; y < g.height; ++y) {
        // Latitude of the row's centre: with 256 rows, row 0 lies at 90 - 0.5 x 180 / 256 = 89.65
        // degrees.
        const double lat = 90.0 - (y + 0.5) * 180.0 / g.height;
        if (std::fabs(lat) < latFrom || std::fabs(lat) > latTo) continue;
        for (int x = 0; x < g.width; ++x, ++all) cloudy += g.at(x, y) >= kCloudyLevel;
    }
    return all ? double(cloudy) / double(all) : 0.0;
}

double meanBrightness(const Grey& g) {
    double sum = 0;
    for (uint8_t p : g.pixels) sum += p;
    return sum / double(g.pixels.size());
}

// Mean step between two columns over all rows.
double columnStep(const Grey& g, int a, int b) {
    double sum = 0;
    for (int y = 0; y < g.height; ++y) sum += std::abs(g.at(a, y) - g.at(b, y));
    return sum / g.height;
}

std::filesystem::path buildClouds() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::filesystem::path(bin ? bin : ".") / "data" / "gfx" / "clouds";
}

void checkImages(const std::filesystem::path& folder, int width, int height, double tolerance) {
    // Below any possible mean, so the first image passes the brightness comparison.
    double lastMean = -1;
    for (int w = 0; w < 3; ++w) {
        SCOPED_TRACE(kFiles[w]);
        Grey g;
        ASSERT_TRUE(readGrey(folder / kFiles[w], g));
        EXPECT_EQ(g.width, width);
        EXPECT_EQ(g.height, height);
        EXPECT_EQ(g.components, 1) << "grey, no alpha";
        EXPECT_NEAR(cloudyShare(g), kCover[w], tolerance);
        const double mean = meanBrightness(g);
        EXPECT_GT(mean, lastMean) << "more weather, brighter globe";
        lastMean = mean;
        // The seam at +-180 degrees is no harder than any step between two columns.
        double inner = 0;
        for (int x = 1; x < g.width; x += std::max(1, g.width / 64)) inner += columnStep(g, x - 1, x);
        // Divides by the number of columns sampled: for a width of 512 the stride is 8 and x runs
        // 1, 9, ... 505, which is 510 / 8 + 1 = 64 steps.
        inner /= double((g.width - 2) / std::max(1, g.width / 64) + 1);
        // The last column and column 0 are neighbours on the globe. With an inner mean step of 2,
        // the seam may reach 6 grey levels.
        EXPECT_LT(columnStep(g, g.width - 1, 0), 2.5 * inner + 1.0);
        // Thicker along the tropical convergence and in the storm tracks than in the subtropics.
        const double subtropics = cloudyShare(g, 20, 30);
        EXPECT_GT(cloudyShare(g, 0, 8), subtropics);
        EXPECT_GT(cloudyShare(g, 45, 60), subtropics);
    }
}

}  // namespace

TEST(CloudImages, TheBuildsThreeImages) { checkImages(buildClouds(), 4096, 2048, 0.01); }

TEST(CloudImages, ASmallRunOfTheTool) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kst_cloud_images_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string command = std::string(KST_CLOUD_TOOL) + " " + folder.string() + " --size 512 256";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The small images get twice the tolerance: 0.43 to 0.47 for the normal weather, against 0.44
    // to 0.46 at full size.
    checkImages(folder, 512, 256, 0.02);
    // A zero width, a size without its height, and no arguments at all: for the empty string even
    // the folder is left out of the command.
    for (const char* bad : {" --size 0 256", " --size 512", ""}) {
        const std::string refused = std::string(KST_CLOUD_TOOL) + (*bad ? " " + folder.string() + bad : "") +
                                    " 2>/dev/null";
        EXPECT_NE(std::system(refused.c_str()), 0) << bad;
    }
    std::filesystem::remove_all(folder);
}
