// Skins made on first use: every builder wrapped makes nothing at once and
// each state when asked, byte for byte the builder's own at-once bitmaps; a
// draw makes only the states it shows; a rebuild renders what is held.
#include "gui/control.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/pending_images.h"
#include "gui/skins/skins.h"
#include "gui/skins/skins_on_first_use.h"
#include "gui/test_buffers.h"
#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The check-mark toggle of the main window: it allocates the states it makes itself.
int32_t checkMarkToggle(ControlList* l, uint32_t id) {
    Control& c = l->items[findControl(l, id)];
    const size_t bytes = size_t(c.width) * c.height * 3;
    const uint8_t** fields[6] = {&c.normalImage, &c.hoverImage, &c.pressedImage,
                                 &c.onNormalImage, &c.onHoverImage, &c.onPressedImage};
    for (int k = 0; k < 6; ++k)
        if (!*fields[k] && skinStateWanted(k)) *fields[k] = static_cast<uint8_t*>(memAlloc(bytes));
    return renderIconToggleSkin(l, id, checkMarkIcons[0], checkMarkIcons[1], checkMarkIcons[2], checkMarkIcons[3],
                                checkMarkIcons[4], checkMarkIcons[5], 8);
}

struct BuilderCase {
    const char* name;
    int32_t w, h;
    SkinBuild build;
};

std::vector<BuilderCase> builderCases() {
    const uint8_t* const* icon = iconButtonIcons28;
    return {
        {"push", 120, 32, [](ControlList* l, uint32_t id) { return renderButtonSkin(l, id, u"Project"); }},
        {"top bar", 96, 27, [](ControlList* l, uint32_t id) { return renderTopBarButtonSkin(l, id, u"Maps"); }},
        {"start", 200, 24, [](ControlList* l, uint32_t id) { return renderStartButtonSkin(l, id, u"Open", 1); }},
        {"compact", 80, 24, [](ControlList* l, uint32_t id) { return renderCompactButtonSkin(l, id, u"Add"); }},
        {"two captions", 140, 32,
         [](ControlList* l, uint32_t id) { return renderTwoCaptionToggleSkin(l, id, u"Off", u"On", 0); }},
        {"tab", 110, 24, [](ControlList* l, uint32_t id) { return renderTabButtonSkin(l, id, u"Route"); }},
        {"caption toggle", 120, 32,
         [](ControlList* l, uint32_t id) { return renderCaptionToggleSkin(l, id, u"Lights"); }},
        {"small radio", 73, 26, [](ControlList* l, uint32_t id) { return renderSmallRadioSkin(l, id, u"2D"); }},
        {"radio", 100, 24, [](ControlList* l, uint32_t id) { return renderRadioButtonSkin(l, id, u"Linear"); }},
        {"icon", 28, 32,
         [icon](ControlList* l, uint32_t id) { return renderIconButtonSkin(l, id, icon[0], icon[1], icon[2], 2); }},
        {"toolbar", 36, 33,
         [](ControlList* l, uint32_t id) {
             return renderToolbarButtonSkin(l, id, toolbarIcons[3], toolbarIcons[4], toolbarIcons[5], 1);
         }},
        {"icon toggle", 28, 32,
         [icon](ControlList* l, uint32_t id) {
             return renderIconToggleSkinSimple(l, id, icon[3], icon[4], icon[5], 4);
         }},
        {"icon radio", 28, 32,
         [icon](ControlList* l, uint32_t id) { return renderIconRadioSkin(l, id, icon[6], icon[7], icon[8], 8); }},
        {"check marks", 28, 32, checkMarkToggle},
        {"colour", 160, 32, [](ControlList* l, uint32_t id) { return renderColorButtonSkin(l, id, u"Route line"); }},
        {"icon caption", 160, 32,
         [icon](ControlList* l, uint32_t id) {
             return renderIconCaptionButtonSkin(l, id, u"Import", icon[0], icon[1], icon[2]);
         }},
        {"swatch toggle", 160, 32,
         [](ControlList* l, uint32_t id) {
             return renderToggleButtonSkin(l, id, u"Shadow off", u"Shadow on", checkMarkIcons[0], checkMarkIcons[1],
                                           checkMarkIcons[2], checkMarkIcons[3], checkMarkIcons[4],
                                           checkMarkIcons[5]);
         }},
    };
}

// A list with one toggle of that size and no bitmaps: a toggle takes every builder.
struct Lone {
    ControlList* list = createControlList(2);
    Lone(int32_t w, int32_t h) {
        addToggle(list, 0, 0, w, h, 0, 9, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    ~Lone() {
        freeControlBitmaps(list, 9);
        freeControlList(list);
    }
    Control& c() { return list->items[0]; }
};

const uint8_t* Control::*const kFields[7] = {&Control::normalImage,   &Control::hoverImage,
                                             &Control::pressedImage,  &Control::onNormalImage,
                                             &Control::onHoverImage,  &Control::onPressedImage,
                                             &Control::alphaMask};

size_t fieldBytes(const Control& c, int i) { return size_t(c.width) * c.height * (i == 6 ? 1 : 3); }

// The states the wrapped control holds equal the at-once control's there and are
// absent where `made` (bits) says nothing was asked.
void expectSameWhereMade(const Control& once, const Control& lazy, uint32_t made) {
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE("state " + std::to_string(i));
        const uint8_t* a = once.*kFields[i];
        const uint8_t* b = lazy.*kFields[i];
        if (!(made >> i & 1u)) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (a) EXPECT_EQ(std::memcmp(a, b, fieldBytes(once, i)), 0);
    }
}

// Asked in an order that never starts with the normal look: each state asked for is made
// then (the mask with the first), the others stay absent, and the caption font's colour
// is left as it was.
TEST(SkinsOnFirstUse, EveryStateAskedIsTheBuildersOwnAndNoOtherIsMade) {
    loadTestSkin();
    const uint32_t kOrder[6] = {kStateHover, kStateOnPressed, kStateNormal, kStatePressed, kStateOnNormal,
                                kStateOnHover};
    for (const BuilderCase& b : builderCases()) {
        SCOPED_TRACE(b.name);
        Lone once(b.w, b.h), lazy(b.w, b.h);
        ASSERT_EQ(b.build(once.list, 9), 0);
        ASSERT_EQ(renderSkinOnFirstUse(lazy.list, 9, b.build), 0);
        EXPECT_EQ(heldStates(lazy.c()), 0u) << "nothing is made before it is asked for";
        EXPECT_TRUE(hasPendingImages(lazy.c()));
        setFontColor(uiFonts[0], 0x123456);
        uint32_t made = 0;
        for (uint32_t state : kOrder) {
            makePendingStates(lazy.c(), state);
            made |= state | kStateMask;
            expectSameWhereMade(once.c(), lazy.c(), made);
            EXPECT_EQ(getFontColor(uiFonts[0]), 0x123456u);
        }
        EXPECT_FALSE(hasPendingImages(lazy.c())) << "every state made: the maker is gone";
        EXPECT_EQ(heldStates(lazy.c()), heldStates(once.c()));
    }
}

// A rebuild (a new caption) renders at once the states held and leaves the rest to
// their first use, which then shows the new caption; freeing forgets the maker.
TEST(SkinsOnFirstUse, ARebuildRendersWhatIsHeldAndLeavesTheRest) {
    loadTestSkin();
    const auto caption = [](const char16_t* text) {
        return [t = std::u16string(text)](ControlList* l, uint32_t id) { return renderTabButtonSkin(l, id, t.c_str()); };
    };
    Lone once(110, 24), lazy(110, 24);
    ASSERT_EQ(renderTabButtonSkin(once.list, 9, u"Objekte"), 0);
    renderSkinOnFirstUse(lazy.list, 9, caption(u"Objects"));
    makePendingStates(lazy.c(), kStateNormal | kStateHover);
    const uint8_t* normal = lazy.c().normalImage;
    renderSkinOnFirstUse(lazy.list, 9, caption(u"Objekte"));
    EXPECT_EQ(lazy.c().normalImage, normal) << "the held bitmaps are reused";
    expectSameWhereMade(once.c(), lazy.c(), kStateNormal | kStateHover);
    makePendingImages(lazy.c());
    expectSameWhereMade(once.c(), lazy.c(), kAllStates);

    Lone freed(110, 24);
    const int32_t before = pendingImageCount();
    renderSkinOnFirstUse(freed.list, 9, caption(u"Route"));
    EXPECT_EQ(pendingImageCount(), before + 1);
    freeToggleBitmaps(freed.list, 9);
    EXPECT_EQ(pendingImageCount(), before);
    EXPECT_FALSE(makePendingImages(freed.c()));
}

// A draw makes only what it shows: at rest the look of the control's state, the fade's
// pair while it fades in or out, the first image alone when greyed. Its pixels are those
// of the control built at once.
TEST(SkinsOnFirstUse, ADrawMakesOnlyTheStatesItShows) {
    loadTestSkin();
    const struct {
        int32_t checked, fade;
        bool disabled;
        uint32_t made;
    } kCases[] = {
        {0, 0, false, kStateNormal},
        {0, 40, false, kStateNormal | kStateHover},
        {0, 100, false, kStateNormal | kStateHover},
        {0, 150, false, kStateHover | kStatePressed},
        {0, 200, false, kStateHover | kStatePressed},
        {1, 0, false, kStateOnNormal},
        {1, 60, false, kStateOnNormal | kStateOnHover},
        {1, 170, false, kStateOnHover | kStateOnPressed},
        {0, 60, true, kStateNormal},
        {1, 150, true, kStateOnHover},
    };
    const SkinBuild build = [](ControlList* l, uint32_t id) { return renderCaptionToggleSkin(l, id, u"Lights"); };
    for (const auto& k : kCases) {
        SCOPED_TRACE("checked " + std::to_string(k.checked) + " fade " + std::to_string(k.fade) +
                     (k.disabled ? " greyed" : ""));
        Lone once(120, 32), lazy(120, 32);
        ASSERT_EQ(build(once.list, 9), 0);
        renderSkinOnFirstUse(lazy.list, 9, build);
        RecordingCanvas seen(124, 36, 90, 90), expected(124, 36, 90, 90);
        for (Lone* l : {&once, &lazy}) {
            Control& c = l->c();
            c.visible = 1;
            c.x = c.y = 2;
            c.checked = k.checked;
            c.fadeLevel = k.fade;
            if (k.disabled) c.flags |= kControlDisabled;
            drawControlOn(l == &once ? expected.canvas : seen.canvas, l->list->items, 0);
        }
        expectSameWhereMade(once.c(), lazy.c(), k.made | kStateMask);
        EXPECT_EQ(std::memcmp(seen.px(0, 0), expected.px(0, 0), size_t(124) * 36 * 4), 0) << "the drawn pixels";
    }
}

}  // namespace
