// The camera-key strip's pictures rendered off screen through the export run
// over the real globe and the demo base map: each picture shows a scene (not
// one flat colour) and each key's picture differs from the others. The
// fast mode does not wait for map tiles, which keeps the test short.
#include <gtest/gtest.h>

#include "editor/editor_scene.h"
#include "editor/key_strip.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/timeline.h"
#include "export/export_run.h"
#include "export/main_road_scene.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

constexpr int kKeys = 3;

// Distinct colours of a picture (B, G, R of each pixel).
size_t distinctColours(const KeyThumbnail& t) {
    std::set<uint32_t> colours;
    for (const auto& row : t.rgba)
        for (const auto& p : row) colours.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
    return colours.size();
}
// Mean absolute difference of two pictures per byte.
double meanDifference(const KeyThumbnail& a, const KeyThumbnail& b) {
    const uint8_t* p = &a.rgba[0][0][0];
    const uint8_t* q = &b.rgba[0][0][0];
    double sum = 0;
    for (size_t i = 0; i < sizeof(KeyThumbnail); ++i) sum += std::abs(int(p[i]) - int(q[i]));
    return sum / double(sizeof(KeyThumbnail));
}

struct KeyPicturesTest : ::testing::Test {
    main_road::Scene scene;
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
        main_road::makeProject(320, 180, 25);
        ASSERT_TRUE(scene.open(320, 180)) << scene.failure();
        scene.warmUp();
        EditorScene es{};
        es.beginOffscreenRender = beginOffscreenRender;
        es.renderKeyThumbnail = [](int32_t frame, uint8_t* buffer, int32_t w, int32_t h, int32_t mode) {
            renderKeyThumbnail(frame, buffer, w, h, mode);
        };
        es.endOffscreenRender = endOffscreenRender;
        setEditorScene(es);
        programSettings.previewCalculation = 2;
        programSettings.calculationMode = 0;
    }
    void TearDown() override {
        setEditorScene(EditorScene{});
        freeAllKeyThumbnails();
        scene.close();
    }
    // Three keys of the manual camera: the Rhine from far, Europe, and the Pacific.
    void makeKeys() {
        projectHeader.cameraMode = 1;
        while (cameraKeyCount() > 0) deleteCameraKey(0);   // the automatic track of the main road
        struct View {
            double latitude, longitude, range;
            int32_t frame;
        };
        const View views[kKeys] = {{48.0, 8.0, 400000.0, 0}, {45.0, 10.0, 6000000.0, 20}, {0.0, -150.0, 12000000.0, 40}};
        for (int k = 0; k < kKeys; ++k) {
            CameraEditValues& c = cameraEditValues;
            c.latitude = views[k].latitude, c.longitude = views[k].longitude, c.range = views[k].range;
            c.azimuth = 0, c.pitch = -89, c.horizon = 0;
            currentFrame = views[k].frame;
            if (k == 0)
                insertCameraKey(0, 1, 0);
            else
                appendCameraKey(1, 20000);
        }
        selectCameraKey(0);
        currentFrame = 0;
    }
};

}  // namespace

TEST_F(KeyPicturesTest, EachKeyGetsAPictureOfItsOwnView) {
    makeKeys();
    ASSERT_EQ(cameraKeyCount(), kKeys);
    refreshCameraKeyStrip(kKeyStripNoProgress | kKeyStripFast);   // no wait for map tiles
    for (int k = 0; k < kKeys; ++k) {
        ASSERT_NE(keyThumbnails[k], nullptr) << k;
        EXPECT_GT(distinctColours(*keyThumbnails[k]), 50u) << "picture " << k << " is not one flat colour";
        EXPECT_EQ(keyThumbnails[k]->rgba[45][80][3], 255);
    }
    for (int a = 0; a < kKeys; ++a)
        for (int b = a + 1; b < kKeys; ++b)
            EXPECT_GT(meanDifference(*keyThumbnails[a], *keyThumbnails[b]), 4.0) << "pictures " << a << " and " << b;
}
