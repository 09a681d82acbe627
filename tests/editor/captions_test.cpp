// Captions of the main window's controls: built per language, freed once each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/captions.h"
#include "editor/control_registry.h"
#include "editor_fixture.h"
#include "editor/preview.h"
#include "files/files.h"
#include "gui/control.h"
#include "gui/font.h"
#include "gui/pending_images.h"
#include "gui/skins/skins.h"
#include "project/project.h"

namespace {

std::string skinPath() {
    const char* dir = std::getenv("KST_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/app/gfx/" + skinImageFileName(0);
}

void loadSkinOnce() {
    static const bool loaded = [] {
        createUiFonts(0);
        return loadSkinFile(skinPath().c_str()) == 0;
    }();
    ASSERT_TRUE(loaded) << skinPath();
}

const Control& control(const ControlList* list, uint32_t id) { return list->items[findControl(list, id)]; }

// The six state bitmaps as the control shows them: a choice's are made here, as its first draw makes them.
std::vector<uint8_t> stateBytes(ControlList* list, uint32_t id) {
    Control& c = list->items[findControl(list, id)];
    makePendingImages(c);
    const size_t n = size_t(c.width) * c.height * 3;
    std::vector<uint8_t> bytes;
    for (const uint8_t* image : {c.normalImage, c.hoverImage, c.pressedImage, c.onNormalImage, c.onHoverImage,
                                 c.onPressedImage}) {
        if (image) bytes.insert(bytes.end(), image, image + n);
    }
    return bytes;
}

bool noBitmaps(const Control& c) {
    return !c.normalImage && !c.hoverImage && !c.pressedImage && !c.onNormalImage && !c.onHoverImage &&
           !c.onPressedImage && !c.alphaMask && !c.valueTable && !hasPendingImages(c);
}

class Captions : public ::testing::Test {
protected:
    void SetUp() override {
        loadSkinOnce();
        projectHeader = ProjectHeader{};
        projectHeader.easyStageCount = 7;
        uiLanguage = 2;   // English
    }
    void TearDown() override { uiLanguage = 2; }
};

// An icon set is three pieces side by side, and the atlas has every piece the
// table names (a set it lacked would leave its button without an icon).
TEST_F(Captions, IconSetsAreWholeSkinPieceTriples) {
    for (size_t i = 0; i < kCaptionRowCount; ++i) {
        const CaptionRow& r = kCaptionRows[i];
        const int sets = r.skin == CaptionSkin::Toggle ? 2 : r.skin == CaptionSkin::IconCaption ? 1 : 0;
        for (int s = 0; s < sets; ++s)
            for (int k = 0; k < 3; ++k)
                EXPECT_NE(skinIconAt(r.icons[s].x + 29 * k, r.icons[s].y), nullptr)
                    << "control " << r.id << " set " << s << " piece " << k;
    }
    for (SkinIconSet look : {kToggleOffLook, kToggleOnLook})
        for (int k = 0; k < 3; ++k) EXPECT_NE(skinIconAt(look.x + 29 * k, look.y), nullptr);
    EXPECT_EQ(skinIconAt(1, 1), nullptr);
}

// English, German, English: each rebuild leaves nothing of the old language,
// every bitmap is freed once (the sanitizers see double frees and leaks), and
// the choices' on-state bitmaps are freed with the rest.
TEST_F(Captions, LanguageChangeRebuildsAndFreesEveryBitmapOnce) {
    ControlList* list = newCaptionedControls();
    setControlCaptionsIn(list);
    // The choices hold no cells until they are first drawn, only what makes them.
    EXPECT_EQ(control(list, 2500).normalImage, nullptr);
    EXPECT_TRUE(hasPendingImages(control(list, 2500)));
    const std::vector<uint8_t> english410 = stateBytes(list, 410);
    const std::vector<uint8_t> english2500 = stateBytes(list, 2500);
    ASSERT_FALSE(english410.empty());
    ASSERT_NE(control(list, 2500).onNormalImage, nullptr);
    EXPECT_EQ(control(list, kEasyStageChoice).groupSize, 7);   // the project's easy-assist stages
    EXPECT_EQ(control(list, kRouteStageChoice).groupSize, 1);

    const std::vector<uint8_t> english411 = stateBytes(list, 411);
    freeCaptionBitmapsIn(list);
    for (size_t i = 0; i < kCaptionRowCount; ++i)
        EXPECT_TRUE(noBitmaps(control(list, kCaptionRows[i].id))) << "control " << kCaptionRows[i].id;
    uiLanguage = 1;   // German
    setControlCaptionsIn(list);
    // A fresh German build of the tab button alone (the other rows find no control).
    ControlList* fresh = createControlList(1);
    addTabButton(fresh, 0, 0, 110, 27, 0, 410, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr);
    setControlCaptionsIn(fresh);
    EXPECT_EQ(stateBytes(list, 410), stateBytes(fresh, 410));
    freeCaptionBitmapsIn(fresh);
    freeControlList(fresh);
    EXPECT_NE(stateBytes(list, 411), english411);     // "Objekte"
    EXPECT_NE(stateBytes(list, 2500), english2500);   // "Keine Änderungen|..."

    freeCaptionBitmapsIn(list);
    uiLanguage = 2;
    projectHeader.easyStageCount = 900;   // more than the table holds
    setControlCaptionsIn(list);
    EXPECT_EQ(stateBytes(list, 410), english410);
    EXPECT_EQ(stateBytes(list, 411), english411);
    EXPECT_EQ(stateBytes(list, 2500), english2500);
    EXPECT_EQ(control(list, kEasyStageChoice).groupSize, kMaxEasyStages);   // never more entries than built
    freeCaptionBitmapsIn(list);
    freeCaptionBitmapsIn(list);   // a second free finds nothing to free
    freeControlList(list);
}

TEST_F(Captions, MissingControlsAndNoListAreIgnored) {
    ControlList* empty = createControlList(4);
    setControlCaptionsIn(empty);
    freeCaptionBitmapsIn(empty);
    freeControlList(empty);
    editorControlList = nullptr;
    setControlCaptions();
    freeCaptionBitmaps();
}

}  // namespace
