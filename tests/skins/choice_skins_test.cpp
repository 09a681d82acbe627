// Choice, list and picture choice skins: cells, caption limits and positions,
// entry parsing, the tint path against the strip path, pictures over all six
// bitmaps, builders on two threads at once, and cells made on first draw.
#include "skin_test_support.h"

#include "gui/draw.h"
#include "gui/pending_images.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

namespace {

constexpr int kCellBytes(int w, int h) { return w * h * 3; }

// Columns and rows where two cells differ.
struct Span { int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1; };
Span diff(const uint8_t* a, const uint8_t* b, int w, int h) {
    Span s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::memcmp(a + (y * w + x) * 3, b + (y * w + x) * 3, 3))
                s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x), s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
    return s;
}

struct Choice {
    ControlList* list = createControlList(2);
    Choice(int w, int h, int n) {
        addChoiceButton(list, 0, 0, w, h, 0, 7, 0, n, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    }
    ~Choice() {
        freeControlBitmaps(list, 7);
        freeControlList(list);
    }
    Control& c() { return list->items[0]; }
};

const uint8_t* Control::*const kSix[6] = {&Control::normalImage, &Control::hoverImage, &Control::pressedImage,
                                          &Control::onNormalImage, &Control::onHoverImage, &Control::onPressedImage};

bool sameSix(Control& a, Control& b, int bytes) {
    for (auto f : kSix)
        if (std::memcmp(a.*f, b.*f, size_t(bytes))) return false;
    return std::memcmp(a.alphaMask, b.alphaMask, size_t(bytes / 3)) == 0;
}

}  // namespace

TEST(ChoiceSkins, CaptionLimitsAndPositions) {
    loadTestSkin();
    const int w = 222, h = 24;
    std::u16string longEntry(60, u'W');
    std::u16string text = u"Short|" + longEntry;
    Choice bare(w, h, 2), choice(w, h, 2);
    ASSERT_EQ(renderChoiceButtonSkin(bare.list, 7, u"|", 2), 0);
    ASSERT_EQ(renderChoiceButtonSkin(choice.list, 7, text.c_str(), 2), 0);
    measureTextWidth(u"W", uiFonts[0]);
    const int wW = measureTextWidth(u"W", uiFonts[0]);
    const int cell = kCellBytes(w, h);
    // Cell 1, pop-up look: the longest prefix within 208 px from x 10.
    Span popup = diff(bare.c().pressedImage + cell, choice.c().pressedImage + cell, w, h);
    int popupChars = 208 / wW;
    EXPECT_LE(popup.x1, 10 + popupChars * wW);
    EXPECT_GT(popup.x1, 10 + (popupChars - 1) * wW);
    // Closed look: cut further to 175 px from x 43, ending 4 px inside the
    // button's right edge as the pop-up look does.
    Span closed = diff(bare.c().normalImage + cell, choice.c().normalImage + cell, w, h);
    int closedChars = 175 / wW;
    EXPECT_LE(closed.x1, 43 + closedChars * wW);
    EXPECT_GT(closed.x1, 43 + (closedChars - 1) * wW);
    EXPECT_GE(closed.x0, 43);
    EXPECT_LT(closed.x1, w - 4);
    EXPECT_LT(popup.x1, w - 4);
    // Every caption at y 5 in its cell: same rows as "Short" drawn at y 5.
    Span shortPopup = diff(bare.c().onHoverImage, choice.c().onHoverImage, w, h);
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    renderTextToMask(ImageView{mask.data(), w, h, w}, u"Short", uiFonts[0], 10, 5);
    int top = h, left = w;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[y * w + x]) top = std::min(top, y), left = std::min(left, x);
    EXPECT_EQ(shortPopup.y0, top);
    EXPECT_EQ(shortPopup.x0, left);
    // The grey of plain pop-up entries differs from the highlighted look.
    EXPECT_NE(diff(choice.c().onNormalImage, bare.c().onNormalImage, w, h).x0, 1 << 30);
}

TEST(ChoiceSkins, EntriesEmptyMissingAndOverlong) {
    loadTestSkin();
    const int w = 120, h = 24, cell = kCellBytes(w, h);
    Choice bare(w, h, 4), choice(w, h, 4);
    ASSERT_EQ(renderChoiceButtonSkin(bare.list, 7, u"", 4), 0);
    ASSERT_EQ(renderChoiceButtonSkin(choice.list, 7, u"A||B", 4), 0);   // "||": empty; entry 3 missing
    for (auto f : kSix) {
        EXPECT_EQ(std::memcmp(bare.c().*f + cell, choice.c().*f + cell, size_t(cell)), 0);
        EXPECT_EQ(std::memcmp(bare.c().*f + 3 * cell, choice.c().*f + 3 * cell, size_t(cell)), 0);
    }
    EXPECT_NE(std::memcmp(bare.c().*kSix[3] + 2 * cell, choice.c().*kSix[3] + 2 * cell, size_t(cell)), 0);
    // An entry of 300 units is cut at 255, and the next one still follows it.
    std::u16string text = std::u16string(300, u'i') + u"|B";
    Choice over(w, h, 2), plainB(w, h, 2);
    ASSERT_EQ(renderChoiceButtonSkin(over.list, 7, text.c_str(), 2), 0);
    ASSERT_EQ(renderChoiceButtonSkin(plainB.list, 7, u"x|B", 2), 0);
    for (auto f : kSix) EXPECT_EQ(std::memcmp(over.c().*f + cell, plainB.c().*f + cell, size_t(cell)), 0);
    EXPECT_EQ(renderChoiceButtonSkin(over.list, 99, u"a", 1), -1);
    EXPECT_EQ(renderListButtonSkin(over.list, 99, u"a", 1), -1);
    EXPECT_EQ(renderLeftAlignedChoiceSkin(over.list, 99, u"a", 1), -1);
    EXPECT_EQ(renderPictureChoiceSkin(over.list, 99, nullptr, 1), -1);
    EXPECT_EQ(renderCentredChoiceSkin(nullptr, u"a", 1), -1);
}

TEST(ChoiceSkins, TintPathAndStripPathGiveTheSameBytes) {
    loadTestSkin();
    const int w = 215, h = 24, n = 3;
    const char16_t* text = u"Modern Orange|Classic Blue|Überlänge mit sehr viel Text dahinter";
    Choice tinted(w, h, n), strips(w, h, n);
    ASSERT_EQ(renderChoiceButtonSkin(tinted.list, 7, text, n), 0);
    skinScratchMaskFails = [] { return true; };
    ASSERT_EQ(renderChoiceButtonSkin(strips.list, 7, text, n), 0);
    skinScratchMaskFails = nullptr;
    EXPECT_TRUE(sameSix(tinted.c(), strips.c(), kCellBytes(w, h) * n));
    // Rendering again with the same n reuses every buffer and gives the same bytes.
    const uint8_t* normal = tinted.c().normalImage;
    ASSERT_EQ(renderChoiceButtonSkin(tinted.list, 7, text, n), 0);
    EXPECT_EQ(tinted.c().normalImage, normal);
    EXPECT_TRUE(sameSix(tinted.c(), strips.c(), kCellBytes(w, h) * n));
}

TEST(ChoiceSkins, ListButtonsAndTextVariants) {
    loadTestSkin();
    const int w = 150, h = 24, cell = kCellBytes(w, h);
    Choice list(w, h, 2), compact(w, h, 2), centred(w, h, 2), left(w, h, 2);
    ASSERT_EQ(renderListButtonSkin(list.list, 7, u"One|Two", 2), 0);
    EXPECT_EQ(list.c().onNormalImage, nullptr);   // three bitmaps only
    EXPECT_EQ(std::memcmp(list.c().normalImage + cell + (w - 27) * 3, listArrowPiece, 27 * 3), 0);
    ASSERT_EQ(renderCompactListButtonSkin(compact.list, 7, u"One|Two", 2), 0);
    EXPECT_EQ(std::memcmp(compact.c().alphaMask + cell / 3, compactButtonPieces[kSliceMask], 12), 0);
    ASSERT_EQ(renderCentredChoiceSkin(&centred.c(), u"One|Two", 2), 0);
    ASSERT_EQ(renderLeftAlignedChoiceSkin(left.list, 7, u"One|Two", 2), 0);
    EXPECT_EQ(std::memcmp(centred.c().hoverImage + (w - 27) * 3, listArrowHoverPiece, 27 * 3), 0);
    Choice bareLeft(w, h, 2);
    ASSERT_EQ(renderLeftAlignedChoiceSkin(bareLeft.list, 7, u"|", 2), 0);
    EXPECT_GE(diff(bareLeft.c().normalImage, left.c().normalImage, w, h).x0, 10);
    EXPECT_LT(diff(bareLeft.c().normalImage, left.c().normalImage, w, h).x0, 14);
}

TEST(PictureChoiceSkin, NumbersPicturesAndMask) {
    loadTestSkin();
    const int w = 215, h = 24, n = 36, cell = kCellBytes(w, h);
    std::vector<uint8_t> clear(size_t(w) * h * n * 4, 0), strip(clear);
    Choice plain(w, h, n), pictured(w, h, n), twice(w, h, n);
    ASSERT_EQ(renderPictureChoiceSkin(plain.list, 7, clear.data(), n), 0);
    // Numbers end at column 30 in the on states, none in the closed ones.
    Choice frame(w, h, n);
    ASSERT_EQ(renderChoiceButtonSkin(frame.list, 7, u"", n), 0);
    EXPECT_EQ(std::memcmp(plain.c().pressedImage, frame.c().pressedImage, size_t(cell) * n), 0);
    EXPECT_EQ(std::memcmp(plain.c().normalImage, frame.c().normalImage, size_t(cell) * n), 0);
    // Each label's advance ends at column 30: its ink lies where the label
    // drawn at 30 - width, row 5, inks a mask.
    for (int i : {0, 35}) {
        const char16_t* label = i == 0 ? u"1." : u"36.";
        measureTextWidth(label, uiFonts[0]);
        int x = 30 - measureTextWidth(label, uiFonts[0]);
        std::vector<uint8_t> mask(size_t(w) * h, 0);
        renderTextToMask(ImageView{mask.data(), w, h, w}, label, uiFonts[0], x, 5);
        Span want;
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < w; ++c)
                if (mask[y * w + c])
                    want.x0 = std::min(want.x0, c), want.x1 = std::max(want.x1, c), want.y0 = std::min(want.y0, y),
                    want.y1 = std::max(want.y1, y);
        Span s = diff(frame.c().onHoverImage + i * cell, plain.c().onHoverImage + i * cell, w, h);
        EXPECT_EQ(s.x0, want.x0) << i;
        EXPECT_EQ(s.x1, want.x1) << i;
        EXPECT_EQ(s.y0, want.y0) << i;
    }
    // Pictures: alpha 128 with source 0 over b gives b * 127 / 255; alpha 255 replaces; the mask stays.
    struct Px { int i, x, y; uint8_t r, a; };
    const Px kPx[] = {{0, 100, 10, 0, 128}, {5, 200, 3, 77, 255}, {35, 120, 20, 0, 0}};
    for (const Px& p : kPx) {
        uint8_t* s = strip.data() + ((size_t(p.i) * h + p.y) * w + p.x) * 4;
        s[0] = p.r, s[3] = p.a;
    }
    ASSERT_EQ(renderPictureChoiceSkin(pictured.list, 7, strip.data(), n), 0);
    ASSERT_EQ(renderPictureChoiceSkin(twice.list, 7, strip.data(), n), 0);
    ASSERT_EQ(renderPictureChoiceSkin(twice.list, 7, strip.data(), n), 0);
    EXPECT_TRUE(sameSix(pictured.c(), twice.c(), cell * n));
    EXPECT_EQ(std::memcmp(pictured.c().alphaMask, plain.c().alphaMask, size_t(w) * h * n), 0);
    for (const Px& p : kPx)
        for (auto f : kSix) {
            size_t at = (size_t(p.i) * h + p.y) * w * 3 + size_t(p.x) * 3;
            uint8_t before = (plain.c().*f)[at];
            EXPECT_EQ((pictured.c().*f)[at], (before * (255 - p.a) + p.r * p.a) / 255) << p.i;
        }
}

TEST(PictureChoiceSkin, HalfTransparentBlackOver200Gives99) {
    loadTestSkin();
    // A pop-up cell background of 200 under a picture pixel of black at alpha 128.
    PieceGuard middle(popupCellPieces[kSliceNormal + kSliceMiddle], 32 * 3);
    std::fill_n(popupCellPieces[kSliceNormal + kSliceMiddle], 32 * 3, uint8_t(200));
    const int w = 100, h = 24;
    std::vector<uint8_t> strip(size_t(w) * h * 4, 0);
    strip[(10 * w + 60) * 4 + 3] = 128;
    Choice c(w, h, 1);
    ASSERT_EQ(renderPictureChoiceSkin(c.list, 7, strip.data(), 1), 0);
    const uint8_t* p = c.c().onNormalImage + (10 * w + 60) * 3;
    EXPECT_EQ(p[0], 99);
    EXPECT_EQ(p[1], 99);
    EXPECT_EQ(p[2], 99);
    EXPECT_EQ(c.c().onNormalImage[(10 * w + 61) * 3], 200);
}

TEST(ChoiceSkins, StartButtonsOnASecondThreadBesideChoiceSkins) {
    loadTestSkin();
    std::thread start([] {
        for (int i = 0; i < 20; ++i) {
            OneControl b(120, 24, 100);
            EXPECT_EQ(renderStartButtonSkin(b.list, 100, u"Start", 0), 0);
        }
    });
    for (int i = 0; i < 20; ++i) {
        Choice c(215, 24, 5);
        EXPECT_EQ(renderChoiceButtonSkin(c.list, 7, u"a|b|c|d|e", 5), 0);
    }
    start.join();
}

// Cells made on first use: nothing is allocated until the button is drawn;
// its first draw makes its look at rest (the closed cells and the mask), and
// its first pop-up (which asks for every state, as the selection list does)
// the hover look and the four pop-up sheets: every bitmap, made early or
// late, is byte for byte what the builder makes at once, from the entries as
// they were given (the caller's buffer may change after), for the text and
// the picture choices; each is made once. A button that holds some cells is
// built again at once into them, and its other cells are made later from the
// new entries; freeing the bitmaps or the list forgets a maker that has not run.
TEST(ChoiceSkins, CellsMadeOnFirstDrawAreTheCellsBuiltAtOnce) {
    loadTestSkin();
    const int w = 215, h = 24, n = 3, bytes = kCellBytes(w, h) * n;
    const int32_t before = pendingImageCount();
    std::vector<uint8_t> screen(size_t(400) * 100 * 4, 0);
    GuiCanvas canvas = makeCanvas(ImageView{screen.data(), 400, 100, 400 * 4});
    const auto draw = [&](Choice& c) {
        c.c().visible = 1;
        drawControlOn(canvas, c.list->items, 0);
    };
    char16_t buffer[64];
    std::u16string entries = u"Modern Orange|Classic Blue|Ocean";
    std::vector<uint8_t> strip(size_t(w) * h * n * 4);
    for (size_t p = 0; p < strip.size(); ++p) strip[p] = uint8_t(p * 7 / 5);

    using Build = std::function<int32_t(ControlList*, const char16_t*)>;
    const struct {
        const char* name;
        Build atOnce, onFirstDraw;
    } builders[] = {
        {"text", [&](ControlList* l, const char16_t* e) { return renderChoiceButtonSkin(l, 7, e, n); },
         [&](ControlList* l, const char16_t* e) { return renderChoiceButtonSkinOnFirstDraw(l, 7, e, n); }},
        {"picture", [&](ControlList* l, const char16_t*) { return renderPictureChoiceSkin(l, 7, strip.data(), n); },
         [&](ControlList* l, const char16_t*) {
             return renderPictureChoiceSkinOnFirstDraw(l, 7, strip.data(), n);
         }},
    };
    for (const auto& b : builders) {
        SCOPED_TRACE(b.name);
        std::copy(entries.begin(), entries.end() + 1, buffer);
        Choice atOnce(w, h, n), onDraw(w, h, n);
        ASSERT_EQ(b.atOnce(atOnce.list, entries.c_str()), 0);
        ASSERT_EQ(b.onFirstDraw(onDraw.list, buffer), 0);
        buffer[0] = u'X';   // the caller's buffer is its own again
        EXPECT_EQ(heldStates(onDraw.c()), 0u);
        EXPECT_TRUE(hasPendingImages(onDraw.c()));
        EXPECT_EQ(pendingImageCount(), before + 1);
        draw(onDraw);
        EXPECT_EQ(heldStates(onDraw.c()), uint32_t(kStateNormal | kStateMask)) << "the first draw makes the look at rest";
        ASSERT_NE(onDraw.c().normalImage, nullptr);
        EXPECT_EQ(std::memcmp(onDraw.c().normalImage, atOnce.c().normalImage, size_t(bytes)), 0);
        EXPECT_EQ(std::memcmp(onDraw.c().alphaMask, atOnce.c().alphaMask, size_t(bytes / 3)), 0);
        EXPECT_TRUE(hasPendingImages(onDraw.c())) << "the pop-up sheets wait for the first pop-up";
        EXPECT_TRUE(makePendingImages(onDraw.c()));
        EXPECT_EQ(heldStates(onDraw.c()), uint32_t(kAllStates));
        EXPECT_FALSE(hasPendingImages(onDraw.c()));
        EXPECT_TRUE(sameSix(onDraw.c(), atOnce.c(), bytes));
        EXPECT_FALSE(makePendingImages(onDraw.c())) << "made once";
    }

    // Built again while it holds every cell: at once, into the same buffers.
    Choice newAtOnce(w, h, n), whole(w, h, n), rest(w, h, n);
    ASSERT_EQ(renderChoiceButtonSkin(newAtOnce.list, 7, u"A|B|C", n), 0);
    ASSERT_EQ(renderChoiceButtonSkinOnFirstDraw(whole.list, 7, entries.c_str(), n), 0);
    draw(whole);
    makePendingImages(whole.c());
    const uint8_t* pressed = whole.c().pressedImage;
    ASSERT_EQ(renderChoiceButtonSkinOnFirstDraw(whole.list, 7, u"A|B|C", n), 0);
    EXPECT_FALSE(hasPendingImages(whole.c()));
    EXPECT_EQ(whole.c().pressedImage, pressed);
    EXPECT_TRUE(sameSix(whole.c(), newAtOnce.c(), bytes));
    // Built again while it holds its look at rest: that at once into its
    // buffers, the pop-up sheets later from the new entries.
    ASSERT_EQ(renderChoiceButtonSkinOnFirstDraw(rest.list, 7, entries.c_str(), n), 0);
    draw(rest);
    const uint8_t* normal = rest.c().normalImage;
    ASSERT_EQ(renderChoiceButtonSkinOnFirstDraw(rest.list, 7, u"A|B|C", n), 0);
    EXPECT_EQ(rest.c().normalImage, normal);
    EXPECT_EQ(heldStates(rest.c()), uint32_t(kStateNormal | kStateMask));
    EXPECT_EQ(std::memcmp(rest.c().normalImage, newAtOnce.c().normalImage, size_t(bytes)), 0);
    EXPECT_TRUE(makePendingImages(rest.c()));
    EXPECT_TRUE(sameSix(rest.c(), newAtOnce.c(), bytes));

    // Forgotten unmade: with its bitmaps freed, and with its list.
    Choice freed(w, h, n);
    ASSERT_EQ(renderChoiceButtonSkinOnFirstDraw(freed.list, 7, entries.c_str(), n), 0);
    freeControlBitmaps(freed.list, 7);
    EXPECT_FALSE(makePendingImages(freed.c()));
    EXPECT_EQ(freed.c().normalImage, nullptr);
    ControlList* gone = createControlList(2);
    addChoiceButton(gone, 0, 0, w, h, 0, 7, 0, n, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(renderPictureChoiceSkinOnFirstDraw(gone, 7, nullptr, n), 0);
    EXPECT_EQ(pendingImageCount(), before + 1);
    freeControlList(gone);
    EXPECT_EQ(pendingImageCount(), before);
    EXPECT_EQ(renderChoiceButtonSkinOnFirstDraw(freed.list, 99, u"a", 1), -1);
}
