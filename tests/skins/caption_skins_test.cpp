// Caption skins: the three-slice layout, caption positions, the caption
// font's colour afterwards, re-rendering, unknown ids and the free functions.
#include "skin_test_support.h"

#include <cstring>

namespace {

// Bounding box of the pixels that differ between two RGB images.
struct Box { int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; };
// Corners are inclusive, so a single differing pixel at (3, 5) gives x0 = x1 = 3 and y0 = y1 = 5.
// Equal images leave the starting values, x0 = 1 << 30 and x1 = -1, so an empty box is recognised
// by x1 < x0.
Box diffBox(const uint8_t* a, const uint8_t* b, int w, int h) {
    Box r;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::memcmp(a + (y * w + x) * 3, b + (y * w + x) * 3, 3)) {
                // A pixel counts when one of its three bytes differs, however slightly; the size
                // of the difference plays no part.
                r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y);
                r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
            }
    return r;
}

// Where the caption font inks a text drawn at (x, y) into a w x h mask.
Box textBox(const char16_t* text, int w, int h, int x, int y) {
    std::vector<uint8_t> mask(size_t(w) * h, 0), zero(size_t(w) * h * 3, 0), ink(size_t(w) * h * 3, 0);
    renderTextToMask(ImageView{mask.data(), w, h, w}, text, uiFonts[0], x, y);
    // The mask has one byte per pixel while diffBox steps by three, so each mask byte goes into
    // the first channel of an otherwise black pixel. Against the all-zero image, every non-zero
    // mask byte then counts as ink.
    for (size_t i = 0; i < mask.size(); ++i) ink[i * 3] = mask[i];
    return diffBox(zero.data(), ink.data(), w, h);
}

using CaptionSkin = int32_t (*)(ControlList*, uint32_t, const char16_t*);
// Fixes the fourth argument at 0 so that this skin fits the CaptionSkin signature and can stand in
// the same tables as the others.
int32_t startSkin(ControlList* l, uint32_t id, const char16_t* c) { return renderStartButtonSkin(l, id, c, 0); }

}  // namespace

// The empty caption leaves the bare pieces to compare. Both caps are 16 px wide: at width 32 they
// meet with no middle column, and at width 20 the right cap starts at column 4, leaving only
// columns 0 to 3 to the left cap.
TEST(CaptionSkins, ThreeSliceColumnsOfPushButtons) {
    loadTestSkin();
    struct Case { int w, h; };
    for (Case k : {Case{100, 32}, Case{100, 24}, Case{32, 32}, Case{20, 24}}) {
        OneControl b(k.w, k.h);
        ASSERT_EQ(renderButtonSkin(b.list, 7, u""), 0);
        const Control& c = b.control();
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x) {
                // the right cap wins where the caps overlap
                const uint8_t* want = x >= k.w - 16 ? captionButtonPieces[2] + (y * 16 + x - (k.w - 16)) * 3
                                      : x < 16      ? captionButtonPieces[0] + (y * 16 + x) * 3
                                                    : captionButtonPieces[1] + y * 3;
                // Cap rows are 16 pixels long, but the middle piece is a single column repeated
                // across, hence its offset of y * 3. At width 20, pixel (5, 2) is read from the
                // right cap at (2 * 16 + 5 - 4) * 3 = 99.
                ASSERT_EQ(std::memcmp(c.normalImage + (y * k.w + x) * 3, want, 3), 0) << k.w << "x" << k.h << " " << x << "," << y;
                // The mask pieces follow the same slicing with one byte per pixel, so the offsets
                // lose their factor of 3.
                const uint8_t* wantMask = x >= k.w - 16 ? captionButtonPieces[11] + y * 16 + x - (k.w - 16)
                                          : x < 16      ? captionButtonPieces[9] + y * 16 + x
                                                        : captionButtonPieces[10] + y;
                ASSERT_EQ(c.alphaMask[y * k.w + x], *wantMask);
            }
    }
}

TEST(CaptionSkins, CaptionPositions) {
    loadTestSkin();
    const char16_t* kText = u"Cancel";
    measureTextWidth(kText, uiFonts[0]);   // the first measure of a glyph may differ
    const int tw = measureTextWidth(kText, uiFonts[0]), fh = uiFonts[0]->height;
    // The y values in the table are plain numbers that hold for this font height, so another font
    // must stop the test here.
    ASSERT_EQ(fh, 11);
    struct Case { const char* name; CaptionSkin skin; int w, h, x, y; };
    // Both halves are rounded down separately: for width 75 the caption starts at 37 - tw / 2,
    // which can differ by a pixel from (75 - tw) / 2.
    const Case kCases[] = {
        {"button 100x32", renderButtonSkin, 100, 32, 50 - tw / 2, 8},
        {"button 75x25", renderButtonSkin, 75, 25, 37 - tw / 2, 4},
        {"top bar", renderTopBarButtonSkin, 90, 32, 45 - tw / 2, 8},
        {"start", startSkin, 120, 24, 60 - tw / 2, 4},
        {"compact", renderCompactButtonSkin, 80, 24, 40 - tw / 2, 6},
        {"tab", renderTabButtonSkin, 90, 24, 45 - tw / 2, 4},
        {"small radio", renderSmallRadioSkin, 73, 26, 36 - tw / 2, 7},
        {"radio", renderRadioButtonSkin, 90, 24, 45 - tw / 2, 4},
    };
    for (const Case& k : kCases) {
        // The same skin is drawn with and without the caption, so the background cancels out and
        // only caption ink is left in the difference.
        OneControl plain(k.w, k.h), text(k.w, k.h);
        ASSERT_EQ(k.skin(plain.list, 7, u""), 0);
        ASSERT_EQ(k.skin(text.list, 7, kText), 0);
        Box got = diffBox(plain.control().normalImage, text.control().normalImage, k.w, k.h);
        Box want = textBox(kText, k.w, k.h, k.x, k.y);
        EXPECT_EQ(got.x0, want.x0) << k.name;
        EXPECT_EQ(got.y0, want.y0) << k.name;
        EXPECT_EQ(got.x1, want.x1) << k.name;
        EXPECT_EQ(got.y1, want.y1) << k.name;
    }
}

TEST(CaptionSkins, FontColourAfterwardsAndDenserRepeats) {
    loadTestSkin();
    // An arbitrary marker colour: the tab skin has to leave it in the shared font, while the
    // button skin leaves its own caption colour behind. The tab must therefore be drawn first.
    setFontColor(uiFonts[0], 0x123456);
    OneControl tab(90, 24);
    ASSERT_EQ(renderTabButtonSkin(tab.list, 7, u"Route"), 0);
    EXPECT_EQ(getFontColor(uiFonts[0]), 0x123456u);
    OneControl button(90, 24);
    ASSERT_EQ(renderButtonSkin(button.list, 7, u"Ok"), 0);
    EXPECT_EQ(getFontColor(uiFonts[0]), skinCaptionColor1());

    // The pressed bitmap (three blends) lies nearer the caption colour than
    // the normal one (one blend) where both start from the same pressed piece.
    OneControl toggle(90, 24);
    ASSERT_EQ(renderCaptionToggleSkin(toggle.list, 7, u"Route"), 0);
    OneControl bare(90, 24);
    ASSERT_EQ(renderCaptionToggleSkin(bare.list, 7, u""), 0);
    const Control& t = toggle.control();
    // Sums of the byte distances from the captionless toggle. Each further blend covers part of
    // what remains: at half coverage one blend goes 50% of the way to the caption colour, three go
    // 87.5%.
    long once = 0, thrice = 0;
    for (int i = 0; i < 90 * 24 * 3; ++i) {
        once += std::abs(t.onNormalImage[i] - bare.control().onNormalImage[i]);
        thrice += std::abs(t.onPressedImage[i] - bare.control().onPressedImage[i]);
    }
    EXPECT_GT(thrice, once);
}

TEST(CaptionSkins, RerenderShowsOnlyTheNewCaptionAndReusesBuffers) {
    loadTestSkin();
    OneControl twice(100, 24), once(100, 24);
    // The longer caption comes first, so any ink left over from it would show beside "Ok" in the
    // byte comparison below.
    ASSERT_EQ(renderButtonSkin(twice.list, 7, u"Something long"), 0);
    const uint8_t* first = twice.control().normalImage;
    ASSERT_EQ(renderButtonSkin(twice.list, 7, u"Ok"), 0);
    // Compares addresses, not contents: the second render has to write into the buffer the first
    // one allocated.
    EXPECT_EQ(twice.control().normalImage, first);
    ASSERT_EQ(renderButtonSkin(once.list, 7, u"Ok"), 0);
    EXPECT_EQ(bytesOf(twice.control().normalImage, 100 * 24 * 3), bytesOf(once.control().normalImage, 100 * 24 * 3));
}

TEST(CaptionSkins, UnknownIdTouchesNothingAndWideCaptionsStayInside) {
    loadTestSkin();
    OneControl b(40, 24);
    const CaptionSkin kSkins[] = {renderButtonSkin, renderTopBarButtonSkin, startSkin, renderCompactButtonSkin,
                                  renderTabButtonSkin, renderCaptionToggleSkin, renderSmallRadioSkin,
                                  renderRadioButtonSkin};
    for (CaptionSkin skin : kSkins) {
        EXPECT_EQ(skin(b.list, 99, u"x"), -1);
        EXPECT_EQ(b.control().normalImage, nullptr);
    }
    EXPECT_EQ(renderTwoCaptionToggleSkin(b.list, 99, u"a", u"b", 0), -1);
    // Has to run before any skin succeeds on id 7, since the stamp needs an existing bitmap to
    // draw into.
    EXPECT_EQ(stampListArrow(b.list, 7), -1);   // no normal bitmap yet
    freeButtonBitmaps(b.list, 99);

    // A caption far wider than the control: AddressSanitizer watches the bitmaps.
    std::u16string wide(300, u'W');
    for (CaptionSkin skin : kSkins) {
        ASSERT_EQ(skin(b.list, 7, wide.c_str()), 0);
        // Freeing between skins makes each one start without bitmaps, so each allocates its own
        // rather than drawing into those of the skin before.
        freeToggleBitmaps(b.list, 7);
        EXPECT_EQ(b.control().normalImage, nullptr);
        EXPECT_EQ(b.control().alphaMask, nullptr);
    }
    ASSERT_EQ(renderTwoCaptionToggleSkin(b.list, 7, wide.c_str(), u"On", 1), 0);
}

TEST(CaptionSkins, ListArrowStampAndTwoCaptionToggle) {
    loadTestSkin();
    OneControl b(60, 24);
    ASSERT_EQ(renderButtonSkin(b.list, 7, u""), 0);
    ASSERT_EQ(stampListArrow(b.list, 7), 0);
    // The arrow is 27 px wide and sits flush right: 60 - 27 = 33 is its first column, and its rows
    // are 27 * 3 bytes apart.
    for (int y = 0; y < 24; ++y)
        EXPECT_EQ(std::memcmp(b.control().normalImage + (y * 60 + 33) * 3, listArrowPiece + y * 27 * 3, 27 * 3), 0);

    OneControl t(90, 24);
    ASSERT_EQ(renderTwoCaptionToggleSkin(t.list, 7, u"Off", u"On", 1), 0);
    OneControl plain(90, 24);
    ASSERT_EQ(renderTwoCaptionToggleSkin(plain.list, 7, u"", u"", 1), 0);
    // flag set: the on set comes from the accent pieces (hover, pressed, pressed)
    EXPECT_EQ(std::memcmp(plain.control().onNormalImage, accentButtonPieces[kSliceHover], 3), 0);
    // Three bytes are the top left pixel alone, enough to tell which piece the look was built
    // from.
    EXPECT_EQ(std::memcmp(plain.control().normalImage, captionButtonPieces[kSliceHover], 3), 0);
    // Each state is compared with the same state of the captionless toggle, as the off and on
    // looks have different backgrounds.
    Box off = diffBox(plain.control().normalImage, t.control().normalImage, 90, 24);
    Box on = diffBox(plain.control().onNormalImage, t.control().onNormalImage, 90, 24);
    EXPECT_GT(off.x1 - off.x0, on.x1 - on.x0);   // "Off" is wider than "On"
}
