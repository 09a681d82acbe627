// Icon skins and the colour, icon-caption and toggle skins: the blend of
// frames and icons, frame choice by width and position, toggle bitmaps, the
// swatch, and masks equal to the caption button's.
#include "skin_test_support.h"

#include <cstring>

namespace {

// An icon of one flat colour, four bytes a pixel with red first, so that a bitmap's byte 0 can be
// compared directly with the red passed in.
std::vector<uint8_t> rgba(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (size_t i = 0; i < out.size(); i += 4) out[i] = r, out[i + 1] = g, out[i + 2] = b, out[i + 3] = a;
    return out;
}

}  // namespace

// Two blends in sequence, each truncated to an integer. The state frame goes over the group frame
// by its own alpha: (200 * 127 + 100 * 128) / 255 = 149. The icon then goes over that result:
// alpha 0 leaves 149, alpha 255 gives its own 33, and alpha 128 with red 0 gives 149 * 127 / 255 =
// 74.
TEST(IconSkins, BlendOfGroupFrameStateFrameAndIcon) {
    loadTestSkin();
    // The frames are shared by the tests, so each is guarded over its full size before its first
    // pixel is overwritten.
    PieceGuard g(smallIconGroupFrames[3], 28 * 32 * 4), s(smallIconStateFrames[0], 28 * 32 * 4);
    smallIconGroupFrames[3][0] = 200, smallIconGroupFrames[3][3] = 7;   // the group frame's alpha is not used
    uint8_t state[4] = {100, 100, 100, 128};
    std::memcpy(smallIconStateFrames[0], state, 4);
    struct Case { uint8_t iconAlpha, iconRed; int want; };
    for (Case k : {Case{0, 0, 149}, Case{255, 33, 33}, Case{128, 0, 149 * 127 / 255}}) {
        OneControl b(28, 32);
        std::vector<uint8_t> icon = rgba(28, 32, k.iconRed, 0, 0, k.iconAlpha);
        // Position 8 selects group frame 3, the one altered above; only pixel 0 was altered, so
        // only byte 0 is checked.
        ASSERT_EQ(renderIconButtonSkin(b.list, 7, icon.data(), icon.data(), icon.data(), 8), 0);
        EXPECT_EQ(b.control().normalImage[0], k.want) << int(k.iconAlpha);
    }
}

// A fully transparent icon leaves just the group and state frames in the bitmap, so a wrong choice
// of either shows up as mismatching pixels.
TEST(IconSkins, FrameSetsByWidthAndPosition) {
    loadTestSkin();
    // Sized for the largest case; the 28-wide cases read only a leading part of it, which is
    // harmless because every byte is zero.
    std::vector<uint8_t> clear = rgba(36, 33, 0, 0, 0, 0);
    struct Case { int w, h, position; uint8_t* group; int frameW; bool toolbar; };
    // Positions 1, 2 and 4 select group frames 0, 1 and 2, while 8, 0, 3 and 9 all select frame 3.
    // The 28 x 24 case uses the top 24 rows of the 28 x 32 frames.
    const Case kCases[] = {
        {28, 32, 1, smallIconGroupFrames[0], 28, false}, {28, 32, 2, smallIconGroupFrames[1], 28, false},
        {28, 32, 4, smallIconGroupFrames[2], 28, false}, {28, 32, 8, smallIconGroupFrames[3], 28, false},
        {28, 32, 0, smallIconGroupFrames[3], 28, false}, {28, 24, 3, smallIconGroupFrames[3], 28, false},
        {36, 33, 1, iconGroupFrames[0], 36, false},      {36, 33, 4, iconGroupFrames[2], 36, false},
        {36, 33, 2, toolbarGroupFrames[1], 36, true},    {36, 33, 9, toolbarGroupFrames[3], 36, true},
    };
    for (const Case& k : kCases) {
        OneControl b(k.w, k.h);
        auto skin = k.toolbar ? renderToolbarButtonSkin : renderIconButtonSkin;
        ASSERT_EQ(skin(b.list, 7, clear.data(), clear.data(), clear.data(), k.position), 0);
        // State frames depend on width alone: the toolbar skin has group frames of its own but
        // shares the state frames of the 36-wide icon buttons.
        uint8_t* const* states = k.frameW == 28 ? smallIconStateFrames : iconStateFrames;
        int mismatches = 0;
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x) {
                const uint8_t* G = k.group + (y * k.frameW + x) * 4;
                const uint8_t* S = states[0] + (y * k.frameW + x) * 4;
                // The products are added before the single division. With both colours 1 and alpha
                // 128 this gives 1, where dividing each product separately would give 0.
                for (int c = 0; c < 3; ++c)
                    mismatches += b.control().normalImage[(y * k.w + x) * 3 + c] != (G[c] * (255 - S[3]) + S[c] * S[3]) / 255;
            }
        EXPECT_EQ(mismatches, 0) << k.w << " position " << k.position;
    }
}

TEST(IconSkins, TogglesAndTheSharedCheckBoxes) {
    loadTestSkin();
    OneControl three(28, 32);
    std::vector<uint8_t> icon = rgba(28, 32, 10, 20, 30, 255);
    ASSERT_EQ(renderIconButtonSkin(three.list, 7, icon.data(), icon.data(), icon.data(), 8), 0);
    std::vector<uint8_t> before = bytesOf(three.control().normalImage, 28 * 32 * 3);
    // A colour unlike the first icon's, so that any write by the refused call would change the
    // saved bytes.
    std::vector<uint8_t> other = rgba(28, 32, 99, 99, 99, 255);
    const uint8_t* o = other.data();
    // A control that has only been through the icon button skin is refused, and its picture must
    // stay untouched. A caller allocates the wanted states first, as checkMarkToggle in
    // on_first_use_test.cpp does.
    EXPECT_EQ(renderIconToggleSkin(three.list, 7, o, o, o, o, o, o, 8), -1);
    EXPECT_EQ(bytesOf(three.control().normalImage, 28 * 32 * 3), before);
    EXPECT_EQ(renderIconToggleSkin(three.list, 99, o, o, o, o, o, o, 8), -1);

    OneControl simple(28, 32);
    ASSERT_EQ(renderIconToggleSkinSimple(simple.list, 7, checkMarkIcons[0], checkMarkIcons[1], checkMarkIcons[2], 2), 0);
    const Control& c = simple.control();
    const size_t n = 28 * 32 * 3;
    // The simple form takes three icons for six looks: switched on, the control shows the hover
    // picture at rest and under the pointer, and the pressed one while pressed.
    EXPECT_EQ(bytesOf(c.onNormalImage, n), bytesOf(c.hoverImage, n));
    EXPECT_EQ(bytesOf(c.onHoverImage, n), bytesOf(c.hoverImage, n));
    EXPECT_EQ(bytesOf(c.onPressedImage, n), bytesOf(c.pressedImage, n));

    // Check boxes: 28 x 24 over the six check-box pieces, the check marks' top 24 rows.
    ControlList* list = createControlList(2);
    addSkinCheckBox(list, 5, 6, 0, 100, 1);
    const Control& box = list->items[0];
    EXPECT_EQ(box.width, 28);
    EXPECT_EQ(box.height, 24);
    // These compare addresses, not pixels: the box points at the shared pieces, so its bitmaps are
    // not its own to free or draw into.
    EXPECT_EQ(box.normalImage, checkBoxPieces[0]);
    EXPECT_EQ(box.onPressedImage, checkBoxPieces[5]);
    EXPECT_EQ(box.checked, 1);
    OneControl reference(28, 24);
    ASSERT_EQ(renderIconToggleSkinSimple(reference.list, 7, checkMarkIcons[3], checkMarkIcons[4], checkMarkIcons[5], 8), 0);
    // The reference's hover look stands in for its on-hover look, since the simple toggle makes
    // the two equal.
    EXPECT_EQ(bytesOf(box.onHoverImage, 28 * 24 * 3), bytesOf(reference.control().hoverImage, 28 * 24 * 3));
    freeControlList(list);
}

TEST(SwatchSkins, MasksCaptionsAndFontColour) {
    loadTestSkin();
    // All four have the same size because their masks, one byte a pixel, are compared byte for
    // byte.
    OneControl plain(215, 24), colour(215, 24), iconCaption(215, 24), toggle(215, 24);
    ASSERT_EQ(renderButtonSkin(plain.list, 7, u""), 0);
    // An easily recognised colour: the skins share this font and must leave its colour as they
    // found it.
    setFontColor(uiFonts[0], 0x445566);
    ASSERT_EQ(renderColorButtonSkin(colour.list, 7, u"Line colour"), 0);
    EXPECT_EQ(getFontColor(uiFonts[0]), 0x445566u);
    const uint8_t* i3[3] = {captionIcons28[0], captionIcons28[1], captionIcons28[2]};
    ASSERT_EQ(renderIconCaptionButtonSkin(iconCaption.list, 7, u"Add", i3[0], i3[1], i3[2]), 0);
    ASSERT_EQ(renderToggleButtonSkin(toggle.list, 7, u"Off", u"On", i3[0], i3[1], i3[2], i3[0], i3[1], i3[2]), 0);
    EXPECT_EQ(getFontColor(uiFonts[0]), 0x445566u);
    const size_t n = 215 * 24;
    EXPECT_EQ(bytesOf(colour.control().alphaMask, n), bytesOf(plain.control().alphaMask, n));
    EXPECT_EQ(bytesOf(iconCaption.control().alphaMask, n), bytesOf(plain.control().alphaMask, n));
    EXPECT_EQ(bytesOf(toggle.control().alphaMask, n), bytesOf(plain.control().alphaMask, n));
    // The field is the swatch frame copied opaque; right of it the caption button.
    for (int x : {0, 20, 36})
        EXPECT_EQ(std::memcmp(colour.control().hoverImage + x * 3, swatchFramePieces[1] + x * 4, 3), 0) << x;
    EXPECT_EQ(std::memcmp(colour.control().hoverImage + 200 * 3, plain.control().hoverImage + 200 * 3, 3), 0);
    EXPECT_EQ(renderColorButtonSkin(colour.list, 99, u"x"), -1);
}

// At rest and under the pointer a toggle shows its current state, but pressed it already shows the
// one a release would bring: the off toggle's pressed bitmap carries "On" and the on icon, and the
// reverse when on.
TEST(SwatchSkins, ToggleBitmapsShowTheComingState) {
    loadTestSkin();
    const uint8_t* off[3] = {toggleIcons28[0], toggleIcons28[1], toggleIcons28[2]};
    const uint8_t* on[3] = {toggleIcons28[3], toggleIcons28[4], toggleIcons28[5]};
    OneControl t(215, 24);
    ASSERT_EQ(renderToggleButtonSkin(t.list, 7, u"Off", u"On", off[0], off[1], off[2], on[0], on[1], on[2]), 0);
    // Each toggle bitmap equals an icon-caption button built with its caption and icon.
    struct Case { const uint8_t* got; const char16_t* caption; const uint8_t* icon; int state; };
    const Control& c = t.control();
    const Case kCases[] = {
        {c.normalImage, u"Off", off[0], 0}, {c.hoverImage, u"Off", off[1], 1}, {c.pressedImage, u"On", on[2], 2},
        {c.onNormalImage, u"On", on[0], 0}, {c.onHoverImage, u"On", on[1], 1}, {c.onPressedImage, u"Off", off[2], 2},
    };
    for (const Case& k : kCases) {
        OneControl ref(215, 24);
        // The same icon goes in for all three looks, so the state index alone decides which
        // reference bitmap is compared.
        ASSERT_EQ(renderIconCaptionButtonSkin(ref.list, 7, k.caption, k.icon, k.icon, k.icon), 0);
        const uint8_t* want[3] = {ref.control().normalImage, ref.control().hoverImage, ref.control().pressedImage};
        EXPECT_EQ(bytesOf(k.got, 215 * 24 * 3), bytesOf(want[k.state], 215 * 24 * 3)) << int(&k - kCases);
    }
}

TEST(SwatchSkins, SwatchOpaqueCheckerboardAndOverlays) {
    loadTestSkin();
    OneControl a(215, 24), b(215, 24), checker(215, 24);
    setColorButtonSwatch(a.list, 7, 0xFF00FF00, 0);   // no bitmaps yet: nothing
    EXPECT_EQ(a.control().normalImage, nullptr);
    for (OneControl* o : {&a, &b, &checker}) ASSERT_EQ(renderColorButtonSkin(o->list, 7, u"Colour"), 0);
    // Colours are 0xAARRGGBB. Without flag 1 the alpha 0x80 is ignored and FF4010 is painted
    // solid, which must match the opaque colour set on b.
    setColorButtonSwatch(a.list, 7, 0x80FF4010, 0);   // the alpha does not matter without flag 1
    setColorButtonSwatch(b.list, 7, 0xFFFF4010, 1);   // opaque over the checkerboard: the same
    for (const uint8_t* Control::*f : {&Control::normalImage, &Control::hoverImage, &Control::pressedImage})
        EXPECT_EQ(bytesOf(a.control().*f, 215 * 24 * 3), bytesOf(b.control().*f, 215 * 24 * 3));
    setColorButtonSwatch(checker.list, 7, 0x00FF4010, 1);   // alpha 0: the black and grey squares
    int checked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 37; ++x) {
            // Overlay pixels with any alpha would tint the checkerboard, so only pixels clear in
            // both overlays are compared.
            if (swatchOverlayPieces[0][(y * 37 + x) * 4 + 3] || swatchOverlayPieces[3][(y * 37 + x) * 4 + 3]) continue;
            // Squares are 6 pixels wide and high, counted from the swatch's top left: (0, 0) is 0,
            // (7, 0) is 128, and (7, 7) is 0 again.
            uint8_t want = ((x / 6 + y / 6) % 2) ? 128 : 0;
            const uint8_t* p = checker.control().normalImage + (y * 215 + x) * 3;
            EXPECT_EQ(p[0], want) << x << "," << y;
            EXPECT_EQ(p[2], want);
            ++checked;
        }
    // Guards against an empty pass: overlays covering the whole 37 x 24 field would skip every
    // comparison above.
    EXPECT_GT(checked, 100);
    // Red stays in byte 0 of the bitmap where the overlays are clear.
    const uint8_t* p = a.control().normalImage + (12 * 215 + 18) * 3;
    if (!swatchOverlayPieces[0][(12 * 37 + 18) * 4 + 3] && !swatchOverlayPieces[3][(12 * 37 + 18) * 4 + 3]) {
        EXPECT_EQ(p[0], 0xFF);
        EXPECT_EQ(p[2], 0x10);
    }
}
