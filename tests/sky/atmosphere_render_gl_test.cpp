// The sky drawn by the globe's render pipeline at 1280 x 720 under Xvfb: a
// low sun reddens and brightens the horizon against the sky above, space
// around the globe is black with a blue limb, and with a damaged table the
// frame still renders, plain.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"

using KST::Earth;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

std::filesystem::path buildGfx() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::filesystem::path(bin ? bin : ".") / "data" / "gfx";
}

struct WindowScope {
    WindowScope() {
        if (!openWindowSystem()) return;
        preview.parent = createNativeWindow("kst sky test", NativeWindowKind::BorderlessPopup, 0, 0, kWidth, kHeight);
        if (!preview.parent) return;
        preview.window = createNativeChildWindow(preview.parent, 0, 0, kWidth, kHeight, 0);
        showNativeWindow(preview.parent, NativeShow::Normal);
        if (preview.window) showNativeWindow(preview.window, NativeShow::Normal);
    }
    ~WindowScope() {
        if (preview.window) destroyNativeWindow(preview.window);
        if (preview.parent) destroyNativeWindow(preview.parent);
    }
    KST::PreviewWindow preview;
};

struct Rgb {
    double r = 0, g = 0, b = 0;
};

class SkyRenderTest : public ::testing::Test {
protected:
    void open(const std::filesystem::path& gfx) {
        ASSERT_TRUE(window_.preview.window);
        KST::setGfxFolder(programPath(gfx).c_str());
        KST::installAtmosphereServices();
        KST::earthServices.createScene = KST::createSceneService;
        KST::GraphicsSettings::level = 0;
        geo::MapNodeOptions options;
        options.setTerrainOptions(KST::GraphicsSettings::terrainOptions(false, false));
        earth_ = new Earth(options);
        KST::theEarth = earth_;
        ASSERT_GE(earth_->initGraphics(&window_.preview, 0), 1);
    }
    void TearDown() override {
        KST::theEarth = nullptr;
        delete earth_;
        KST::earthServices = KST::EarthServices{};
        KST::sceneEffectServices = KST::SceneEffectServices{};
        KST::setGfxFolder(u"");
    }
    // Renders a few frames (the first ones compile the programs) and keeps the last.
    void render() {
        buffer_.assign(size_t(kWidth) * kHeight * 3, 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(earth_->renderFrame(buffer_.data(), kWidth, kHeight, 0, 0, false), 1);
    }
    // Mean colour of a band of rows (0 = top) over the middle half of the width.
    Rgb rows(int top, int count) const {
        Rgb sum;
        int n = 0;
        for (int y = top; y < top + count; ++y)
            for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x, ++n) {
                const uint8_t* p = &buffer_[(size_t(y) * kWidth + x) * 3];
                sum.b += p[0], sum.g += p[1], sum.r += p[2];
            }
        return {sum.r / n, sum.g / n, sum.b / n};
    }
    // With KST_SKY_DUMP set, the last frame as a PPM picture under that folder.
    void dump(const char* name) const {
        const char* folder = std::getenv("KST_SKY_DUMP");
        if (!folder) return;
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (size_t i = 0; i < buffer_.size(); i += 3) out << buffer_[i + 2] << buffer_[i + 1] << buffer_[i];
    }
    const uint8_t* pixel(int x, int y) const { return &buffer_[(size_t(y) * kWidth + x) * 3]; }

    WindowScope window_;
    Earth* earth_ = nullptr;
    std::vector<uint8_t> buffer_;
};

// From 100 m up, looking level towards a sun 3 degrees up, the sky just above
// the horizon is brighter and redder than the sky near the zenith.
TEST_F(SkyRenderTest, LowSunReddensTheHorizon) {
    open(buildGfx());
    ASSERT_TRUE(KST::atmosphereTablesLoaded(*earth_));
    earth_->setSunPosition(0.0, 87.0);
    earth_->setEye(0.0, 0.0, 100.0, 90.0, 90.0, 0.0);
    render();
    dump("level");
    const Rgb horizon = rows(kHeight / 2 - 40, 20);
    earth_->setEye(0.0, 0.0, 100.0, 170.0, 90.0, 0.0);
    render();
    dump("up");
    const Rgb zenith = rows(kHeight / 2 - 10, 20);
    EXPECT_GT(zenith.b, 20.0) << "a lit sky above";
    EXPECT_GT(horizon.r + horizon.g + horizon.b, zenith.r + zenith.g + zenith.b);
    EXPECT_GT(horizon.r / std::max(horizon.b, 1.0), zenith.r / std::max(zenith.b, 1.0))
        << "horizon " << horizon.r << " " << horizon.g << " " << horizon.b << ", zenith " << zenith.r << " "
        << zenith.g << " " << zenith.b;
    EXPECT_GT(zenith.b, zenith.r) << "blue above";
}

// From 20,000 km with the sun behind the eye and the Milky Way hidden: black
// space in the corners, a blue limb where the view first meets the air.
TEST_F(SkyRenderTest, BlueLimbInBlackSpace) {
    open(buildGfx());
    earth_->setMilkyWayVisible(false);
    earth_->setSunPosition(0.0, 0.0);
    earth_->setEye(0.0, 0.0, 20000000.0, 0.0, 0.0, 0.0);
    render();
    dump("space");
    for (const auto& corner : {std::pair<int, int>{2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}}) {
        const uint8_t* p = pixel(corner.first, corner.second);
        EXPECT_LT(int(p[0]) + p[1] + p[2], 30) << corner.first << "," << corner.second;
    }
    int x = 0;
    const int y = kHeight / 2;
    while (x < kWidth / 2 && int(pixel(x, y)[0]) + pixel(x, y)[1] + pixel(x, y)[2] < 40) ++x;
    ASSERT_LT(x, kWidth / 2) << "the globe and its air are in view";
    const uint8_t* limb = pixel(x + 1, y);
    EXPECT_GT(limb[0], limb[2]) << "blue over red at the limb: " << int(limb[2]) << " " << int(limb[1]) << " "
                                << int(limb[0]);
}

// A table one byte short: the pass stays off, the frame still renders with the plain clear colour.
TEST_F(SkyRenderTest, DamagedTableRendersAPlainFrame) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kst_sky_gl_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(buildGfx()))
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    std::filesystem::remove(folder / "inscatter.raw");
    { std::ofstream touch(folder / "inscatter.raw"); }
    std::filesystem::resize_file(folder / "inscatter.raw", 16777215);
    testing::internal::CaptureStderr();
    open(folder);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("inscatter.raw"), std::string::npos) << err;
    EXPECT_FALSE(KST::atmosphereTablesLoaded(*earth_));
    earth_->setSunPosition(0.0, 87.0);
    earth_->setEye(0.0, 0.0, 100.0, 170.0, 90.0, 0.0);
    render();
    const Rgb up = rows(kHeight / 2 - 10, 20);
    EXPECT_LT(up.b, 20.0) << "no sky drawn";
    std::filesystem::remove_all(folder);
}

}  // namespace
