// Catalogue objects in the scene, on the packages the build made
// (tools/make_object_packages): loading with colour presets, style folders
// and the regional fallback, the load error once per batch, the picker's
// preview pose and its thumbnails, rendered off-screen under Xvfb.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "catalogue_fixtures.h"
#include "catalogue_globe.h"
#include "files/message_boxes.h"
#include "platform/platform.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/image.h"
#include "scene/object3d.h"

namespace {

// Runs the tests on the built packages instead of ones written on the spot. The catalogue and the
// picker are global state, so SetUp loads the one afresh and TearDown clears the other; a test
// only sets the picker variables it needs. view_ holds the globe and counts the messages shown.
class CatalogueScene : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("KST_BINARY_DIR");
        const std::filesystem::path data = std::filesystem::path(bin ? bin : ".") / "data";
        // A skip or a failed ASSERT in SetUp keeps the test body from running, but TearDown still
        // runs. Its calls must therefore cope with a picker that was never set up.
        if (!std::filesystem::exists(data / "3dpool/info/kst_buildings.kst")) GTEST_SKIP() << "no packages built";
        setCatalogueDataFolder(data);
        loadCatalogue();
        ASSERT_EQ(packageCount, 3);
        // Left over from an earlier batch, it would hide the messages that the tests count.
        suppressObjectLoadErrors = 0;
    }
    void TearDown() override {
        destroyPickerPreviewModel();
        destroyPickerPlate();
        // The tests point this at a record on their own stack, which is gone once the test body
        // returns.
        pickerRecord = nullptr;
        KST::clearModelCache();
    }
    // A missing row is reported but the record is still returned, because ASSERT cannot be used in
    // a function with a result.
    PoolObjectRecord rowRecord(const char16_t* path, const char16_t* folder) {
        const PoolObjectRecord rec = catalogue_test::catalogueRowRecord(path, folder);
        EXPECT_TRUE(poolHasObject(rec)) << utf16ToUtf8(folder);
        return rec;
    }
    // Has the size of a thumbnail capture. Tests that need rendered pixels ask valid() first and
    // skip without a context.
    CatalogueGlobeView view_{kThumbnailCaptureWidth, kThumbnailCaptureHeight};
};

TEST_F(CatalogueScene, LoadingRecordsWithFallbackAndErrors) {
    struct Case {
        const char16_t *package, *folder;
        bool loads;
        // Loading may change the record it is given: the fallback leaves the name of the package
        // that worked, and a refused package name is emptied.
        const char* packageAfter;
        int messages;
    } cases[] = {
        {u"buildings", u"house_red", true, "buildings", 0},
        {u"buildings", u"tower", true, "buildings", 0},
        {u"europa", u"tower_paris", true, "tqv_europa", 0},   // found again under "tqv_europa"
        {u"oceania", u"tower_paris", false, "oceania", 1},    // not retried
        {u"", u"", false, "", 0},                             // no object: silent
        {u"buildings", u"", false, "buildings", 1},
        {u"../..", u"house_red", false, "", 1},                // refused before any path is built
        {u"buildings", u"../../tower", false, "buildings", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.package) + "/" + utf16ToUtf8(c.folder));
        PoolObjectRecord rec{};
        copyText16(rec.packageName, 32, c.package);
        copyText16(rec.objectFolder, 32, c.folder);
        setPoolFlags(rec, PresetColour);   // the tower has no colour preset: loads uncoloured
        view_.messages = 0;
        KST::Object3D* o = loadPoolObject(&rec, 1);
        EXPECT_EQ(o != nullptr, c.loads);
        EXPECT_EQ(utf16ToUtf8(rec.packageName), c.packageAfter);
        EXPECT_EQ(view_.messages, c.messages);
        // Also reached with null after each failed load.
        destroySceneObject(o);
    }
}

TEST_F(CatalogueScene, DoNotShowAgainSilencesTheBatch) {
    // Starts from the services in force and replaces one of them, so the others keep working.
    MessageBoxServices boxes = messageBoxServices();
    // Static, because the lambda has no captures and could not reach ordinary locals.
    static int asked = 0;
    static int answer = 0;
    boxes.messageRequester = [](const char16_t*, int flags) {
        EXPECT_EQ(flags, 0x8a);
        ++asked;
        return answer;
    };
    setMessageBoxServices(boxes);
    struct Case {
        int answer;
        // Three failing loads per case. Answer 1 with bit 8 asks once and then stays silent;
        // answer 2 with bit 8, or 1 without it, asks all three times. Both parts are needed.
        int askedAfterThree;
    } cases[] = {{1 | 8, 1}, {2 | 8, 3}, {1, 3}};
    for (const Case& c : cases) {
        suppressObjectLoadErrors = 0;
        asked = 0;
        answer = c.answer;
        for (int k = 0; k < 3; ++k) {
            PoolObjectRecord rec{};
            copyText16(rec.packageName, 32, u"buildings");
            copyText16(rec.objectFolder, 32, u"missing");
            EXPECT_EQ(loadPoolObject(&rec, 1), nullptr);
        }
        EXPECT_EQ(asked, c.askedAfterThree) << c.answer;
    }
}

TEST(CataloguePreviewMaths, HeightFactor) {
    struct Case {
        // The results fit height / radius - 0.05, not below 0: 10 / 10 gives 0.95 and 0.01 / 1
        // gives 0. Swapped limits count by their distance, and radius 0 gives 0 instead of a
        // division.
        double zMin, zMax, r, c;
    } cases[] = {{0, 10, 10, 0.95}, {0, 1.05, 1, 1.0}, {0, 0.01, 1, 0}, {5, 0, 5, 0.95}, {0, 1, 0, 0}};
    for (const Case& c : cases) EXPECT_NEAR(previewHeightFactor(c.zMin, c.zMax, c.r), c.c, 1e-12);
    // c = 1: latitude - 3.5, pitch 49.5.
    const double c = previewHeightFactor(0, 1.05, 1);
    EXPECT_NEAR(45 - 3.5 * c, 41.5, 1e-12);
    EXPECT_NEAR(45 + 4.5 * c, 49.5, 1e-12);
    EXPECT_NEAR(pickerPreviewRange(), 16829076, 1);
}

TEST_F(CatalogueScene, PreviewTurnsPosesAndCapturesThumbnails) {
    if (!view_.valid()) GTEST_SKIP() << "no OpenGL context";
    PoolObjectRecord rec = rowRecord(u"buildings", u"house_red");
    pickerRecord = &rec;
    currentPackage = packageIndexOf(u"buildings");
    setPickerPreviewPlace(10.0, 45.0);
    createPickerPlate();
    ASSERT_NE(pickerPlate, nullptr);
    EXPECT_TRUE(view_.holds(pickerPlate));
    ASSERT_EQ(loadPickerPreviewModel(0, 10.0, 45.0), 0);
    ASSERT_NE(pickerPreviewModel, nullptr);
    // Loading the preview model also fills in the record's colour.
    EXPECT_EQ(rec.colour, 0xFFFF0000u);   // no "color.prf": red
    // The turn advances before the model is posed, so the frame started at 10 is drawn at 11
    // degrees.
    pickerTurn = 10;
    renderPickerPreview(0);
    EXPECT_EQ(pickerTurn, 11);
    EXPECT_EQ(view_.viewFrames, 1);
    EXPECT_DOUBLE_EQ(pickerPreviewModel->getRotationZ(), 11.0);
    double x0, x1, y0, y1, z0, z1;
    pickerPreviewModel->getModelBounds(x0, x1, y0, y1, z0, z1);
    // Worked out again from the loaded model's own bounds, so the expected camera follows the
    // model if its shape changes.
    const double c = previewHeightFactor(z0, z1, pickerPreviewModel->getRadius());
    EXPECT_NEAR(view_.lastView.lat, 45.0 - 3.5 * c, 1e-9);
    EXPECT_NEAR(view_.lastView.pitch, 45.0 + 4.5 * c, 1e-9);
    EXPECT_EQ(view_.lastView.heading, 180.0);
    EXPECT_EQ(view_.sun.lat, 85.0);
    EXPECT_NEAR(pickerPlate->getLatitude(), 45.0 - 4 * c, 1e-9);

    uint8_t thumb[kThumbnailBytes];
    std::memset(thumb, 0, sizeof thumb);
    // The capture uses a pose of its own: 135 degrees whatever the turn was, with the sun moved
    // from latitude 85 to 118.5.
    captureListThumbnail(thumb);
    EXPECT_DOUBLE_EQ(pickerPreviewModel->getRotationZ(), 135.0);
    EXPECT_EQ(view_.sun.lat, 118.5);
    int grey = 0, model = 0;
    for (size_t i = 0; i < kThumbnailBytes; i += 3) {
        if (thumb[i] == 58 && thumb[i + 1] == 58 && thumb[i + 2] == 58) ++grey;
        // Compares the outer two of the three channels. They are equal in the grey background, so
        // only coloured pixels count.
        if (std::abs(thumb[i] - thumb[i + 2]) > 30) ++model;   // the red roof and the warm walls
    }
    EXPECT_GT(grey, int(kThumbnailBytes / 3 / 2));   // the sky around is keyed to grey 58
    EXPECT_GT(model, 20);
}

TEST_F(CatalogueScene, FixedPreviewDoesNotTurn) {
    PoolObjectRecord rec = rowRecord(u"vehicles", u"plane");
    pickerRecord = &rec;
    currentPackage = packageIndexOf(u"vehicles");
    ASSERT_EQ(loadPickerPreviewModel(0, 0, 0), 0);
    EXPECT_TRUE(poolFlags(rec) & ParticlesOn);   // offered particles run in the preview
    // Starts away from 0, so the check shows that the turn is reset and not merely left alone; the
    // second frame shows that it stays there.
    pickerTurn = 50;
    renderPickerPreview(0);
    renderPickerPreview(0);
    EXPECT_EQ(pickerTurn, 0);
    EXPECT_DOUBLE_EQ(pickerPreviewModel->getRotationZ(), 0.0);
}

TEST_F(CatalogueScene, LoadedObjectAppearsAtItsPlace) {
    if (!view_.valid()) GTEST_SKIP() << "no OpenGL context";
    PoolObjectRecord rec = rowRecord(u"buildings", u"house_red");
    rec.colour = 0xFF00C000;   // the roof recoloured green
    KST::Object3D* o = loadPoolObject(&rec, 0);
    ASSERT_NE(o, nullptr);
    o->setLongitude(7.0);
    o->setLatitude(46.0);
    o->setAltitude(0.0);
    view_.add(o);
    view_.look(46.0, 7.1, 40000.0, 0.0, 0.0);   // straight down, the house left of the centre
    // Projected after look(), since the pixel depends on the camera just set.
    const osg::Vec2d at = view_.screenOf(46.0, 7.0, 10.0);
    // Enlarged so that the house covers the small square probed below, even from 40000 up.
    o->setScale(300.0);
    std::vector<uint8_t> bgr(size_t(kThumbnailCaptureWidth) * kThumbnailCaptureHeight * 3);
    ASSERT_EQ(view_.render(bgr.data(), kThumbnailCaptureWidth, kThumbnailCaptureHeight), 1);
    const int x = int(at.x()), y = int(at.y());
    // The loops read two pixels to each side; this margin keeps them inside the buffer.
    ASSERT_TRUE(x >= 2 && y >= 2 && x < kThumbnailCaptureWidth - 2 && y < kThumbnailCaptureHeight - 2);
    int green = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const uint8_t* p = &bgr[(size_t(y + dy) * kThumbnailCaptureWidth + x + dx) * 3];
            // Bytes are in the order B, G, R. Green must lead both others by more than 20, which
            // no grey pixel does, and 11 of the 25 pixels are enough.
            if (p[1] > p[2] + 20 && p[1] > p[0] + 20) ++green;
        }
    EXPECT_GT(green, 10) << "roof pixel at " << x << "," << y;
    const uint8_t* far = &bgr[(size_t(10) * kThumbnailCaptureWidth + kThumbnailCaptureWidth - 10) * 3];
    EXPECT_EQ(far[0], 102);   // the clear colour away from it
    // Taken out of the view before it is destroyed, so the view does not keep a dead object.
    view_.remove(o);
    destroySceneObject(o);
}

}  // namespace
