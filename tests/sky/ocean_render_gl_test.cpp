// The ocean in the globe's render pipeline under Xvfb: from a camera 2 km up
// looking level, the ocean camera's targets hold water below the horizon row
// and none above it, the water is lit by the sun (and dark by night), another
// second moves the waves, the reflection texture follows a resize, and with a
// table missing the frame renders without water after one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "tests/sky/ocean_gl_support.h"

using namespace KST;

namespace {

constexpr int kWidth = 320, kHeight = 240;

struct WindowScope {
    WindowScope() {
        if (!openWindowSystem()) return;
        preview.parent = createNativeWindow("kst ocean test", NativeWindowKind::BorderlessPopup, 0, 0, kWidth, kHeight);
        if (!preview.parent) return;
        preview.window = createNativeChildWindow(preview.parent, 0, 0, kWidth, kHeight, 0);
        showNativeWindow(preview.parent, NativeShow::Normal);
        if (preview.window) showNativeWindow(preview.window, NativeShow::Normal);
    }
    ~WindowScope() {
        if (preview.window) destroyNativeWindow(preview.window);
        if (preview.parent) destroyNativeWindow(preview.parent);
    }
    PreviewWindow preview;
};

class OceanRenderTest : public ::testing::Test {
protected:
    void open(const std::filesystem::path& gfx) {
        ASSERT_TRUE(window_.preview.window);
        setGfxFolder(programPath(gfx).c_str());
        installAtmosphereServices();
        installOceanServices();
        earthServices.createScene = createSceneService;
        GraphicsSettings::level = 0;
        geo::MapNodeOptions options;
        options.setTerrainOptions(GraphicsSettings::terrainOptions(false, false));
        earth_ = new Earth(options);
        theEarth = earth_;
        ASSERT_GE(earth_->initGraphics(&window_.preview, 0), 1);
        ocean_ = dynamic_cast<Ocean*>(earth_->ocean.get());
        ASSERT_NE(ocean_, nullptr);
        readBack_ = new ocean_test::TextureReadBack;
        if (ocean_->oceanColorTexture) {
            readBack_->textures = {ocean_->oceanColorTexture.get(), ocean_->oceanDisplacementTexture.get()};
            earth_->mainView->getCamera()->setFinalDrawCallback(readBack_.get());
        }
    }
    void TearDown() override {
        theEarth = nullptr;
        delete earth_;
        earthServices = EarthServices{};
        sceneEffectServices = SceneEffectServices{};
        setGfxFolder(u"");
    }
    void render(int frames = 2) {
        std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 3);
        for (int i = 0; i < frames; ++i) ASSERT_EQ(earth_->renderFrame(buffer.data(), kWidth, kHeight, 0, 0, false), 1);
    }
    // Texel (x, y) of target 0 or 1 (row 0 at the bottom of the screen).
    const float* texel(int target, int x, int y) const {
        return &readBack_->data[target][4 * (size_t(y) * kWidth + x)];
    }
    // With KST_SKY_DUMP set, colour target 0 as a PPM picture under that folder.
    void dump(const char* name) const {
        const char* folder = std::getenv("KST_SKY_DUMP");
        if (!folder) return;
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (int y = kHeight - 1; y >= 0; --y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) out << char(std::clamp(texel(0, x, y)[c], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    // Mean brightness of target 0 over rows [from, to).
    double meanColour(int from, int to) const {
        double sum = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < kWidth; ++x) sum += texel(0, x, y)[0] + texel(0, x, y)[1] + texel(0, x, y)[2];
        return sum / (3.0 * kWidth * (to - from));
    }

    WindowScope window_;
    Earth* earth_ = nullptr;
    Ocean* ocean_ = nullptr;
    osg::ref_ptr<ocean_test::TextureReadBack> readBack_;
};

}  // namespace

// The horizon from 2 km lies about 1.4 degrees below the level view: some
// twelve rows under the middle of a 240-row, 30-degree picture.
TEST_F(OceanRenderTest, WaterBelowTheHorizonLitBySunAndMoving) {
    open(ocean_test::buildGfx());
    ASSERT_EQ(readBack_->textures.size(), 2u);
    earth_->setSunPosition(10.0, 20.0);
    earth_->setEye(0.0, 0.0, 2000.0, 90.0, 90.0, 0.0);
    earth_->setSimulationTime(1.0);
    render();
    ASSERT_EQ(readBack_->data[1].size(), size_t(4) * kWidth * kHeight);
    dump("ocean_day");
    int water = 0, dry = 0;
    for (int x = 0; x < kWidth; x += 4) {
        for (int y = 0; y < kHeight / 2 - 24; ++y) water += texel(1, x, y)[0] == 0.0f;
        for (int y = kHeight / 2 + 4; y < kHeight; ++y) dry += texel(1, x, y)[0] == 1.0f;
    }
    EXPECT_EQ(water, (kWidth / 4) * (kHeight / 2 - 24)) << "water everywhere below the horizon";
    EXPECT_EQ(dry, (kWidth / 4) * (kHeight / 2 - 4)) << "none above it";

    const double day = meanColour(0, kHeight / 2 - 24);
    EXPECT_GT(day, 0.05) << "lit water";
    EXPECT_LT(day, 0.95) << "not the empty clear colour";
    const std::vector<float> first = readBack_->data[0];

    earth_->setSimulationTime(2.0);
    render();
    double change = 0.0;
    for (size_t i = 0; i < first.size(); ++i) change += std::fabs(first[i] - readBack_->data[0][i]);
    EXPECT_GT(change / first.size(), 1e-4) << "the waves move in a second";

    earth_->setSunPosition(-10.0, 180.0);  // night over the camera
    render();
    EXPECT_LT(meanColour(0, kHeight / 2 - 24), 0.5 * day) << "dark by night";

    // The reflection texture and both targets follow a resize.
    ASSERT_TRUE(ocean_->reflectionTexture.valid());
    EXPECT_EQ(ocean_->reflectionTexture->getTextureWidth(), kWidth);
    resizeOcean(*ocean_, 200, 150);
    EXPECT_EQ(ocean_->reflectionTexture->getTextureWidth(), 200);
    EXPECT_EQ(ocean_->reflectionTexture->getTextureHeight(), 150);
    EXPECT_EQ(ocean_->oceanColorTexture->getTextureHeight(), 150);
}

TEST_F(OceanRenderTest, MissingTableRendersWithoutWater) {
    const auto folder = std::filesystem::temp_directory_path() / ("kst_ocean_gl_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(ocean_test::buildGfx()))
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    std::filesystem::remove(folder / "ocean2");
    std::filesystem::create_directories(folder / "ocean2");
    for (const auto& entry : std::filesystem::directory_iterator(ocean_test::buildGfx() / "ocean2"))
        if (entry.path().filename() != "inscatter.raw")
            std::filesystem::create_symlink(entry.path(), folder / "ocean2" / entry.path().filename());
    testing::internal::CaptureStderr();
    open(folder);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Ocean left out: cannot read"), std::string::npos) << err;
    EXPECT_NE(err.find("ocean2/inscatter.raw"), std::string::npos) << err;
    EXPECT_EQ(ocean_->getNumChildren(), 0u);
    EXPECT_FALSE(ocean_->oceanColorTexture.valid());
    earth_->setEye(0.0, 0.0, 2000.0, 90.0, 90.0, 0.0);
    render();
    std::filesystem::remove_all(folder);
}
