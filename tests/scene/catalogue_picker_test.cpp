// The object picker and the catalogue panel on the virtual display, with
// scripted input, on the packages the build made: strip clicks, the turning
// preview, "Ok", "Import all", favourites with their thumbnails, "Cancel",
// and the panel's strip on a small list of the main window's controls.

#include <gtest/gtest.h>

#include <cstring>

#include "catalogue_fixtures.h"
#include "catalogue_globe.h"
#include "dialogs/dialog_window.h"
#include "platform/platform.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/catalogue/catalogue_ui.h"
#include "scene/object3d.h"
#include "support/test_stores.h"

namespace {

// Runs the object picker and the catalogue panel on built packages, with queued input and the
// off-screen globe view. SetUp loads the catalogue and gives each test an empty folder for its
// lists, or skips when packages or an OpenGL context are not there. The picker call returns only
// when the dialog closes, so a test queues its steps with then beforehand, and a nested step waits
// for the input queued before it. Results, the record and the list files are checked after the
// dialog has returned.
struct CataloguePicker : DialogWindowFixture {
    std::unique_ptr<CatalogueGlobeView> view;
    std::filesystem::path lists;

    void SetUp() override {
        DialogWindowFixture::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here.
        if (HasFatalFailure() || IsSkipped()) return;
        const char* bin = std::getenv("KST_BINARY_DIR");
        const std::filesystem::path data = std::filesystem::path(bin ? bin : ".") / "data";
        if (!std::filesystem::exists(data / "3dpool/info/kst_buildings.kst")) GTEST_SKIP() << "no packages built";
        // Made in the capture size because the view's render refuses any other.
        view = std::make_unique<CatalogueGlobeView>(kThumbnailCaptureWidth, kThumbnailCaptureHeight);
        if (!view->valid()) GTEST_SKIP() << "no OpenGL context";
        setCatalogueDataFolder(data);
        lists = kst_test::makeTempFolder("kst_catalogue_picker");
        setObjectListFolder(lists);
        loadCatalogue();
        ASSERT_EQ(packageCount, 3);
        CatalogueShell shell{};
        shell.mapIsGeoreferenced = [] { return true; };
        setCatalogueShell(shell);
        // These globals keep their value between tests, and a leftover switch would change the
        // result flags.
        pickerImportAll = pickerRealSize = 0;
    }
    void TearDown() override {
        setCatalogueShell(CatalogueShell{});
        // The model goes while the view and its hooks still exist; view.reset() replaces the hooks
        // with empty ones. TearDown also runs after a skip, when view may be null.
        destroyPickerPreviewModel();
        view.reset();
        DialogWindowFixture::TearDown();
    }
    PoolObjectRecord rowRecord(const char16_t* path, const char16_t* folder) {
        const PoolObjectRecord rec = catalogue_test::catalogueRowRecord(path, folder);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. A
        // missing row gives an empty record and a failed check.
        EXPECT_TRUE(poolHasObject(rec)) << utf16ToUtf8(folder);
        return rec;
    }
    // Queues a click on strip item n.
    static void clickStripItem(int n) {
        const Control* strip = control(206);
        ASSERT_NE(strip, nullptr);
        // The point lies 56 across and 40 down inside the item, so item 2 is clicked at two
        // pitches plus 56 from the strip's left edge.
        ScriptedInput::click(strip->x + n * kStripPitch + 56, strip->y + 40);
    }
    // Pixels of the preview frame that are neither the clear colour nor the plate's grey.
    int modelPixels(std::vector<uint8_t>& frame) {
        frame.assign(size_t(kThumbnailCaptureWidth) * kThumbnailCaptureHeight * 3, 0);
        if (!view->render(frame.data(), kThumbnailCaptureWidth, kThumbnailCaptureHeight)) return 0;
        int n = 0;
        for (size_t i = 0; i < frame.size(); i += 3)
            if (std::abs(int(frame[i + 2]) - int(frame[i])) > 40) ++n;   // red or warm, not blue or grey
        return n;
    }
};

TEST_F(CataloguePicker, ThirdStripItemTurnsInThePreviewAndOkAcceptsIt) {
    PoolObjectRecord rec{};   // no object: the last accepted category, row and style of package 0
    currentPackage = packageIndexOf(u"buildings");
    int before = 0, shown = 0, framesBefore = 0;
    bool turned = false;
    std::vector<uint8_t> a, b;
    // Queued before the dialog opens. The steps capture the locals above by reference, which holds
    // because those outlive the dialog call.
    then([&] {
        ASSERT_NE(openDialogOfKind("picker"), nullptr);
        clickStripItem(2);
        then([&] {
            before = pickerTurn;
            framesBefore = view->viewFrames;
            shown = modelPixels(a);
            ScriptedInput::timer();
            ScriptedInput::timer();
            // A further step, so both timer events have been handled before the second frame is
            // taken.
            then([&] {
                modelPixels(b);
                // All three must hold: the picture differs, the turn value moved and the view was
                // asked for a new frame.
                turned = a != b && pickerTurn != before && view->viewFrames > framesBefore;
                clickControl(100);
            });
        });
    });
    const int32_t result = ObjectPickerDialog(&rec, 0, kWidth, kHeight, 10.0, 40.0);
    EXPECT_EQ(result, PickerAccepted | PickerObjectChanged);
    EXPECT_EQ(utf16ToUtf8(rec.objectFolder), "house_blue");
    // Items count from 0, so the third item is row 2.
    EXPECT_EQ(poolRowIndex(rec), 2);
    EXPECT_GT(shown, 50);
    EXPECT_TRUE(turned);
    EXPECT_EQ(lastUsedCount, 1u);
    EXPECT_EQ(lastPickerRow, 2);
    // An exact size, so a change to the stored layout that alters the file's length shows up here.
    EXPECT_EQ(std::filesystem::file_size(lists / "LastUsedList.bin"), 569284u);
    // ASSERT, because the next line dereferences the model.
    ASSERT_NE(pickerPreviewModel, nullptr);
    EXPECT_FALSE(pickerPreviewModel->isVisible());   // stays in the scene, hidden
}

TEST_F(CataloguePicker, ImportAllAcceptsInRealSize) {
    PoolObjectRecord rec = rowRecord(u"tqv_europa", u"tower_paris");
    then([&] {
        clickControl(209);
        then([&] { clickControl(100); });
    });
    const int32_t result = ObjectPickerDialog(&rec, 1, kWidth, kHeight, 2.0, 48.0);
    // PickerObjectChanged is absent, as the record kept its object. Real size is reported although
    // only 209 was clicked before Ok, so import all brings it along.
    EXPECT_EQ(result, PickerAccepted | PickerImportAll | PickerRealSize);
    EXPECT_TRUE(poolFlags(rec) & RealSizeOn);
}

TEST_F(CataloguePicker, FavouriteKeepsAThumbnailOfTheModel) {
    PoolObjectRecord rec = rowRecord(u"buildings", u"house_red");
    rec.colour = 0xFFFF0000;   // a red roof
    then([&] {
        // The favourite is added while the dialog is still open; the click on 100 then closes it.
        clickControl(211);
        then([&] { clickControl(100); });
    });
    ObjectPickerDialog(&rec, 0, kWidth, kHeight, 10.0, 40.0);
    loadObjectLists();
    ASSERT_EQ(favouritesCount, 1u);
    EXPECT_EQ(std::filesystem::file_size(lists / "FavoritesList.bin"), 1423204u);
    int grey = 0, model = 0;
    const uint8_t* t = favouritesList[0].thumbnail;
    for (size_t i = 0; i < kThumbnailBytes; i += 3) {
        // Counts ground pixels, where all three bytes are exactly 58.
        if (t[i] == 58 && t[i + 1] == 58 && t[i + 2] == 58) ++grey;
        // The difference of the outer bytes is the same for either byte order, and it is 0 for a
        // pure grey.
        if (std::abs(int(t[i]) - int(t[i + 2])) > 30) ++model;
    }
    // Lower bounds and not exact counts, because edge pixels can differ between OpenGL drivers.
    EXPECT_GT(grey, 1000);
    EXPECT_GT(model, 20);
}

TEST_F(CataloguePicker, CancelRestoresTheRecord) {
    PoolObjectRecord rec = rowRecord(u"buildings", u"house_row");
    // An unusual colour, so a record rebuilt from its row would not pass as the original.
    rec.colour = 0x12345678;
    const PoolObjectRecord original = rec;
    then([&] {
        clickStripItem(0);
        then([&] { clickControl(101); });
    });
    EXPECT_EQ(ObjectPickerDialog(&rec, 0, kWidth, kHeight, 10.0, 40.0), 0);
    // Comparing bytes covers the whole record without naming its fields.
    EXPECT_EQ(std::memcmp(&rec, &original, sizeof rec), 0);
}

// The panel on a small list holding the main window's catalogue controls.
TEST_F(CataloguePicker, PanelStripDrawsItemNAtItsPitch) {
    ControlList* list = createControlList(16);
    ASSERT_NE(list, nullptr);
    // The offsets from the first id set the rows: 3700 lies at y 60 and 3701 at 88.
    for (uint32_t id : {3700u, 3701u})
        addChoiceButton(list, 300, 60 + int32_t(id - 3700) * 28, 215, 24, 1, id, 0, 1, 1, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 9, nullptr);
    addScrollBar(list, 0, 0, 10, 10, 1, 3702, 0, 100, 200, 12, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr);
    // Its place and size here are of no account, since drawing the panel moves it to the area
    // given by the shell.
    addDragSource(list, 0, 0, 10, 10, 1, 3704, 75, nullptr, nullptr);
    for (uint32_t id : {3706u, 3707u, 3710u})
        addToggle(list, 20, 300 + int32_t(id - 3706) * 30, 28, 24, 1, id, 0, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
    for (uint32_t id : {3720u, 3721u}) addLabel(list, 20, 60 + int32_t(id - 3720) * 28, 150, 24, 0, id);
    // Static, so the lambda below can use it without capturing.
    static ControlList* fixture = list;
    // Starts from the shell that SetUp installed, which keeps its mapIsGeoreferenced answer.
    CatalogueShell shell = catalogueShell();
    shell.mainControls = [] { return fixture; };
    shell.catalogueArea = [](int32_t* x, int32_t* y, int32_t* w) { *x = 100, *y = 50, *w = 600; };
    setCatalogueShell(shell);
    PoolObjectRecord rec = rowRecord(u"buildings", u"house_red");
    catalogueSelection = &rec;
    currentPackage = packageIndexOf(u"buildings");
    drawCataloguePanel();
    EXPECT_EQ(getControlValueAt(list, findControl(list, 3701)), 0);
    const Control& strip = list->items[findControl(list, 3704)];
    // The strip starts 8 inside the area, at 100 + 8, and its width is 600 - 8.
    EXPECT_EQ(strip.x, 108);
    EXPECT_EQ(strip.width, 592);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const uint8_t* preview = rowPreview(currentPackage, n);
        ASSERT_NE(preview, nullptr);
        int compared = 0;
        // Both loops test the count, so the search ends at the thirtieth compared pixel and not
        // merely at the end of a row.
        for (int y = 20; y < 70 && compared < 30; ++y)
            for (int x = 20; x < 92 && compared < 30; ++x) {
                const uint8_t* p = preview + (size_t(y) * kPreviewWidth + x) * 4;
                const uint8_t* f = catalogueImages[0] ? catalogueImages[0] + (size_t(y) * 116 + x) * 4 : nullptr;
                // Skips background pixels and those covered by the frame image, whose alpha is not
                // 0 there; the others must show the stored colour unchanged.
                if (isPreviewBackground(p[0], p[1], p[2]) || (f && f[3] != 0)) continue;
                // Turns the stored B, G, R into 0xRRGGBB: 10, 20, 200 becomes 0xC8140A.
                const uint32_t expected = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                // The first pixel tried for item 0, at 20, 20 in the preview, is 128, 163 on the
                // screen.
                EXPECT_EQ(pixel(100 + 8 + n * kStripPitch + x, 50 + 93 + y), expected) << x << "," << y;
                ++compared;
            }
        // Makes sure that pixels were really compared and not all skipped.
        EXPECT_EQ(compared, 30);
    }
    // The switches: no import-all offer for a house, no place list.
    EXPECT_TRUE(list->items[findControl(list, 3706)].flags & kControlDisabled);
    EXPECT_TRUE(list->items[findControl(list, 3710)].flags & kControlDisabled);
    // Cleared before rec, to which it points, goes out of scope.
    catalogueSelection = nullptr;
    // The bitmaps are looked up by id in the list, so they are freed before the list itself.
    for (uint32_t id : {3700u, 3701u}) freeControlBitmaps(list, id);
    freeControlList(list);
}

}  // namespace
