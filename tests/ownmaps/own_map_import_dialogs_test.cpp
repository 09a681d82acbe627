// The own-map import form and the georeference dialog on the virtual display
// with scripted input: the chosen file names the map, an empty field warns, a
// failed import shows the form again, the cache folder gains its separator;
// the raster drawn in its frame, a corner drag moving frame and texts, a right
// drag showing the blue band, Ok returning the placement with its steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

#include <gdal.h>
#include <string>
#include <vector>

// Before the X11 headers of the window fixture, whose "None" is a macro.
#include "dialogs/ownmaps/map_manager.h"
#include "dialogs/ownmaps/own_map_import_ui.h"

#include "dialogs/dialog_window.h"
#include "dialogs/requesters.h"
#include "files/settings.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/project.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPreviewId = 107, kZoomInId = 108, kOkId = 100, kWestField = 103, kSouthField = 106;
constexpr uint32_t kOpacityKnob = 110, kOpacityMinus = 111, kOpacityPlus = 112, kZoomOutId = 109;
// Members of iconButtonIcons28x24: the zoom-out, zoom-in and folder icons.
constexpr int kZoomOutIcon = 15, kZoomInIcon = 18, kFolderIcon = 21;

// True when the nearly opaque pixels (alpha 224 or more) of a 28 x 24 skin
// icon show, within what the frame beneath can add, in the normal image of an
// icon button of that size.
bool showsIcon(const Control* c, const uint8_t* icon) {
    if (!c || !c->normalImage || !icon || c->width != 28 || c->height != 24) return false;
    int inked = 0;
    for (int p = 0; p < 28 * 24; ++p) {
        if (icon[p * 4 + 3] < 224) continue;
        ++inked;
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(c->normalImage[p * 3 + k]) - int(icon[p * 4 + k])) > 32) return false;
    }
    return inked >= 4;
}

struct GeoreferenceDialogTest : DialogWindowFixture {
    std::vector<uint8_t> pixels, mask;
    void SetUp() override {
        DialogWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        setenv("KST_REGISTRY", "/nonexistent/registry.ini", 1);  // no preview stores: a black map
        // A 2000 x 1000 red raster, opaque.
        pixels.assign(size_t(2000) * 1000 * 4, 0);
        for (size_t i = 0; i < pixels.size(); i += 4) pixels[i + 2] = 255, pixels[i + 3] = 255;
        mask.assign(size_t(2000) * 1000, 255);
        importRaster = ImportRaster{2000, 1000, 32, 8000, mask.data(), pixels.data(), 3};
        georeferenceSwitches = GeoreferenceSwitches{};
    }
    void TearDown() override {
        importRaster = ImportRaster{};
        unsetenv("KST_REGISTRY");
        DialogWindowFixture::TearDown();
    }
    static std::u16string fieldText(uint32_t id) {
        const Control* c = control(id);
        return c && c->text ? std::u16string(c->text) : std::u16string(u"?");
    }
};

TEST_F(GeoreferenceDialogTest, DragsZoomPanAndOk) {
    MapPlacement placement{};
    // Area 1280 x 800: the box covers it, the preview 1244 x 580 at (16, 47).
    // Level 0, default placement -90..90, 45..-45: frame (256, 128)-(768, 384).
    std::u16string westBefore, southBefore;
    auto checkPan = [&] {
        // Level 1 (2048 x 1024): scroll (622, 290), the raster down to preview
        // row 578. A right drag of 100 pixels to the right shows the map
        // shifted over a blue band until the release.
        ScriptedInput::rightDown(16 + 600, 47 + 500);
        ScriptedInput::move(16 + 700, 47 + 500);
        then([&] {
            EXPECT_EQ(pixel(16 + 50, 47 + 579), 0x4040FFu);
            EXPECT_EQ(pixel(16 + 99, 47 + 579), 0x4040FFu);
            EXPECT_EQ(pixel(16 + 101, 47 + 579), 0u);
            ScriptedInput::rightUp(16 + 700, 47 + 500);
            then([&] {
                EXPECT_EQ(pixel(16 + 50, 47 + 579), 0u);  // composed again at the release
                clickControl(kOkId);
            });
        });
    };
    auto checkDrag = [&] {
        EXPECT_NEAR(placement.east, 360.0 * 868 / 1024 - 180, 1e-9);
        EXPECT_NEAR(placement.south, 90 - 180.0 * 434 / 512, 1e-9);
        EXPECT_DOUBLE_EQ(placement.west, -90);
        EXPECT_EQ(fieldText(kWestField), westBefore);
        EXPECT_NE(fieldText(kSouthField), southBefore);
        EXPECT_NEAR(int(pixel(16 + 850, 47 + 420) >> 16), 127, 2);  // the raster reaches the new corner
        EXPECT_EQ(pixel(16 + 868, 47 + 300), 0xFFFFFFu);            // the right edge moved along
        clickControl(kZoomInId);
        then(checkPan);
    };
    then([&] {
        const Control* preview = control(kPreviewId);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->x, 16);
        EXPECT_EQ(preview->y, 47);
        EXPECT_EQ(preview->width, 1244);
        EXPECT_EQ(preview->height, 580);
        EXPECT_DOUBLE_EQ(placement.west, -90);
        EXPECT_DOUBLE_EQ(placement.south, -45);
        westBefore = fieldText(kWestField);
        southBefore = fieldText(kSouthField);
        // The raster at half opacity over the black map; the map around it black.
        const uint32_t inside = pixel(16 + 512, 47 + 256);
        EXPECT_NEAR(int(inside >> 16), 127, 2);
        EXPECT_EQ(inside & 0xFFFF, 0u);
        EXPECT_EQ(pixel(16 + 100, 47 + 100), 0u);
        EXPECT_EQ(pixel(16 + 256, 47 + 300), inside ^ 0xFFFFFFu);  // the left edge, inverted over the raster
        EXPECT_EQ(pixel(16 + 768, 47 + 300), 0xFFFFFFu);           // the right edge, inverted over the map
        // The bottom-right corner dragged by (100, 50).
        ScriptedInput::leftDown(16 + 768, 47 + 384);
        ScriptedInput::move(16 + 818, 47 + 409);
        ScriptedInput::move(16 + 868, 47 + 434);
        ScriptedInput::leftUp(16 + 868, 47 + 434);
        then(checkDrag);
    });
    EXPECT_EQ(GeoreferenceDialog(placement, 1280, 800, 0), 0);
    EXPECT_NEAR(placement.xStep, (placement.east - placement.west) / 2000, 1e-12);
    EXPECT_NEAR(placement.yStep, (placement.south - placement.north) / 1000, 1e-12);
    EXPECT_GT(placement.xStep, 0);
    EXPECT_LT(placement.yStep, 0);
    EXPECT_TRUE(steps.empty());
}

TEST_F(GeoreferenceDialogTest, CancelKeepsTheFrameInTheRecord) {
    MapPlacement placement{10, 20, 30, 5, 0, 0};
    then([&] {
        ScriptedInput::key(kVkReturn);
        ScriptedInput::key(kVkEscape);
        then([&] {
            EXPECT_NE(openDialogOfKind("georeference"), nullptr);  // keys do not end it
            clickControl(101);
        });
    });
    EXPECT_EQ(GeoreferenceDialog(placement, 1280, 800, 1), 1);
    EXPECT_DOUBLE_EQ(placement.west, 10);
    EXPECT_DOUBLE_EQ(placement.south, 5);
}

// The opacity steps stop at the knob's ends: minus at 0 and plus at 100
// leave the knob, its label and the preview as they were.
TEST_F(GeoreferenceDialogTest, OpacityStepsStopAtZeroAndAHundred) {
    MapPlacement placement{};
    // Level 0, default placement: the raster's middle at preview (512, 256).
    const int32_t insideX = 16 + 512, insideY = 47 + 256;
    struct End {
        uint32_t button;
        int32_t clicks;      // from the value before
        int32_t value;       // the knob's end
        uint32_t inside;     // the red raster over the black map at that opacity
    };
    const End ends[] = {{kOpacityMinus, 50, 0, 0x000000u}, {kOpacityPlus, 100, 100, 0xFF0000u}};
    std::vector<uint32_t> atEnd;
    size_t next = 0;
    std::function<void()> stepToEnd = [&] {
        if (next == std::size(ends)) {
            clickControl(kOkId);
            return;
        }
        const End& e = ends[next];
        for (int32_t k = 0; k < e.clicks; ++k) clickControl(e.button);
        then([&, e] {
            ASSERT_NE(control(kOpacityKnob), nullptr);
            EXPECT_EQ(control(kOpacityKnob)->value, e.value);
            EXPECT_EQ(pixel(insideX, insideY), e.inside);
            atEnd = backBuffer();
            clickControl(e.button);  // one step past the end
            then([&, e] {
                EXPECT_EQ(control(kOpacityKnob)->value, e.value);
                EXPECT_TRUE(backBuffer() == atEnd) << "a step past " << e.value << " redrew the dialog";
                ++next;
                stepToEnd();
            });
        });
    };
    then([&] {
        EXPECT_EQ(control(kOpacityKnob)->value, 50);
        EXPECT_TRUE(showsIcon(control(kZoomOutId), iconButtonIcons28x24[kZoomOutIcon]));
        EXPECT_TRUE(showsIcon(control(kZoomInId), iconButtonIcons28x24[kZoomInIcon]));
        EXPECT_FALSE(showsIcon(control(kZoomInId), iconButtonIcons28x24[kZoomOutIcon]));
        stepToEnd();
    });
    EXPECT_EQ(GeoreferenceDialog(placement, 1280, 800, 0), 0);
    EXPECT_EQ(next, std::size(ends));
    EXPECT_TRUE(steps.empty());
}

// ---- The form ----------------------------------------------------------------------------

struct ImportFormTest : DialogWindowFixture {
    static ImportFormTest* self;
    std::vector<std::u16string> pickedFrom;
    std::vector<std::u16string> importedCaches, importedNames;
    std::vector<int32_t> importResults;
    void SetUp() override {
        DialogWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        self = this;
        copyText16(programSettings.mapsFolder, kSettingsPathCapacity, u"/srv/maps/old.tif");
        copyText16(programSettings.mapCacheFolder, kSettingsPathCapacity, u"/srv/cache");
        ownMapFormServices.pickFileOverForm = [](GuiWindow*, char16_t* path, const char16_t*, int32_t type, int32_t*) {
            self->pickedFrom.push_back(path);
            if (type != kPickFileOpen) return 0;
            copyText16(path, kFileNameUnits, u"/srv/maps/Alps.2024.tif");
            return 1;
        };
        ownMapFormServices.importMap = [](const char16_t*, const char16_t* cache, const char16_t* name, int32_t,
                                          int32_t, uint8_t) {
            self->importedCaches.push_back(cache);
            self->importedNames.push_back(name);
            const int32_t result = self->importResults.empty() ? -1 : self->importResults.front();
            if (!self->importResults.empty()) self->importResults.erase(self->importResults.begin());
            return result;
        };
    }
    void TearDown() override {
        ownMapFormServices = {pickFile, OwnMapImporter};
        DialogWindowFixture::TearDown();
    }
};
ImportFormTest* ImportFormTest::self = nullptr;

TEST_F(ImportFormTest, ChosenFileNamesTheMapEmptyFieldsWarnFailedImportsShowAgain) {
    importResults = {-1, 0};
    then([&] {
        EXPECT_EQ(std::u16string(importedMapName), u"Alps");
        EXPECT_EQ(std::u16string(control(107)->text), u"Alps");
        EXPECT_EQ(std::u16string(control(103)->text), u"/srv/maps/Alps.2024.tif");
        // An empty name: the warning, then the form again.
        importedMapName[0] = 0;
        clickControl(100);
        then([&] {
            ASSERT_NE(openDialogOfKind("message"), nullptr);
            clickControl(100);
            then([&] {
                EXPECT_EQ(openDialogOfKind("message"), nullptr);
                EXPECT_TRUE(importedCaches.empty());
                copyText16(importedMapName, kImportedMapNameCapacity, u"Alps");
                clickControl(100);  // the import fails: the form again
                then([&] {
                    ASSERT_NE(openDialogOfKind("own map import"), nullptr);
                    clickControl(100);  // now it succeeds
                });
            });
        });
    });
    EXPECT_EQ(OwnMapImportForm(0, 1280, 800), 0);
    ASSERT_EQ(pickedFrom.size(), 1u);
    EXPECT_EQ(pickedFrom[0], u"/srv/maps/");
    ASSERT_EQ(importedCaches.size(), 2u);
    EXPECT_EQ(importedCaches[0], u"/srv/cache\\");
    EXPECT_EQ(std::u16string(programSettings.mapCacheFolder), u"/srv/cache\\");
    EXPECT_EQ(importedNames[1], u"Alps");
    EXPECT_EQ(std::u16string(importedMapName), u"Alps");
    EXPECT_TRUE(steps.empty());
}

TEST_F(ImportFormTest, CancelledFileDialogStillOpensTheFormAndCancelReturnsOne) {
    ownMapFormServices.pickFileOverForm = [](GuiWindow*, char16_t* path, const char16_t*, int32_t, int32_t*) {
        self->pickedFrom.push_back(path);
        return 0;
    };
    then([&] {
        EXPECT_EQ(std::u16string(control(103)->text), u"/srv/maps/");
        EXPECT_EQ(std::u16string(importedMapName), u"");
        for (uint32_t pick : {104u, 106u}) EXPECT_TRUE(showsIcon(control(pick), iconButtonIcons28x24[kFolderIcon])) << pick;
        clickControl(101);
    });
    EXPECT_EQ(OwnMapImportForm(1, 1280, 800), 1);
    EXPECT_TRUE(importedCaches.empty());
    EXPECT_TRUE(steps.empty());
}

// The importer with the program's own progress boxes, from the flat-map
// selection: no question, no dialog; the project's flat-map fields set, the
// store beside the data folder's tms.xml.
struct ProgramImporterTest : DialogWindowFixture {
    fs::path root;
    void SetUp() override {
        DialogWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        root = fs::temp_directory_path() / ("kst_import_program_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        std::ofstream(root / "data" / "tms.xml") << "<tilemap/>\n";
        std::ofstream(root / "registry.ini") << "[SOFTWARE\\Quillmarch\\Kestrane\\DataBase]\nDATABASEDIR="
                                             << (root / "data").string() << "/\n";
        setenv("KST_REGISTRY", (root / "registry.ini").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KST_REGISTRY");
        unsetenv("XDG_DATA_HOME");
        importAsFlatMap = 0;
        fs::remove_all(root);
        DialogWindowFixture::TearDown();
    }
};

TEST_F(ProgramImporterTest, FlatMapImportSetsTheProjectsExtent) {
    GDALAllRegister();
    const fs::path tif = root / "plain.tif";
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), tif.c_str(), 1024, 512, 3, GDT_Byte, nullptr);
    ASSERT_NE(ds, nullptr);
    GDALClose(ds);
    std::memset(&projectHeader, 0, sizeof projectHeader);
    importAsFlatMap = 1;
    const std::u16string cache = programPath(root / "cache") + u"/";
    EXPECT_EQ(OwnMapImporter(programPath(tif).c_str(), cache.c_str(), u"Plain", 1280, 800, 0), 0);
    EXPECT_EQ(projectHeader.flatMapExtent[2], 1.0);
    EXPECT_EQ(projectHeader.flatMapExtent[3], 0.5);  // no georeference: height / width
    EXPECT_EQ(projectHeader.flatMapScale, 80.0);
    EXPECT_EQ(projectHeader.flatMapMercator, 0);
    EXPECT_TRUE(fs::exists(root / "cache" / "Plain" / "Plain.mbtiles"));
    EXPECT_TRUE(fs::exists(root / "cache" / "Plain" / "tms.xml"));
    EXPECT_TRUE(fs::exists(root / "xdg" / "Quillmarch" / "EarthMaps" / "OwnMaps" / "Plain.qmf"));
    EXPECT_EQ(modalLevel, 0);  // every progress box closed
}

}  // namespace
