// Fonts and text: face resolution, the glyph cache, coverage levels,
// measuring, digit widths, labels, word wrap, text into images, and text near
// every edge of its buffer.
#include "gui/control.h"
#include "gui/font.h"
#include "test_buffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FontFixture : ::testing::Test {
    GuiFont* font = nullptr;
    void SetUp() override {
        ASSERT_TRUE(initFontSystem());
        font = new GuiFont;
        GuiFontSpec spec{-11, 700, 0, u"Tahoma"};
        ASSERT_TRUE(createGuiFont(font, spec));
    }
    void TearDown() override {
        freeGuiFont(font);
        delete font;
    }
};

// Columns of the canvas that hold any ink (byte 0 above the fill).
void inkColumns(RecordingCanvas& rc, int32_t* first, int32_t* last) {
    *first = -1;
    *last = -1;
    for (int32_t x = 0; x < rc.back.width; ++x)
        for (int32_t y = 0; y < rc.back.height; ++y)
            if (rc.px(x, y)[0] != 0) {
                if (*first < 0) *first = x;
                *last = x;
            }
}

TEST(FontFiles, TahomaFromWineAndFallback) {
    char path[1024];
    ASSERT_TRUE(resolveFontFile("Tahoma", 400, 0, path, sizeof(path)));
    EXPECT_NE(std::string(path).find("tahoma.ttf"), std::string::npos) << path;
    ASSERT_TRUE(resolveFontFile("Tahoma", 700, 0, path, sizeof(path)));
    EXPECT_NE(std::string(path).find("tahomabd.ttf"), std::string::npos) << path;
    ASSERT_TRUE(resolveFontFile("No Such Face Anywhere", 400, 0, path, sizeof(path)));
    EXPECT_GT(std::strlen(path), 0u);
    EXPECT_FALSE(resolveFontFile("Tahoma", 400, 0, path, 4));  // does not fit: refused
}

TEST_F(FontFixture, CreatedState) {
    EXPECT_EQ(font->height, 11);
    EXPECT_EQ(font->ascent, 11);
    EXPECT_EQ(font->flags, kGuiFontOutline);
    EXPECT_EQ(getFontColor(font), 0xFFFFFFu);
    for (int32_t i = 0; i < kGuiFontCacheSize; ++i) {
        EXPECT_EQ(font->advance[i], 255);
        EXPECT_EQ(font->glyphBitmap[i], nullptr);
    }
    EXPECT_EQ(setFontColor(font, 0x123456), font);
    EXPECT_EQ(getFontColor(font), 0x123456u);
}

TEST_F(FontFixture, CacheStatesAndMeasuring) {
    const char16_t letter[] = u"j";  // a glyph with a non-zero left bearing in most faces
    int32_t first = measureTextWidth(letter, font);
    EXPECT_NE(font->advance[u'j'], 255);           // metrics known
    EXPECT_EQ(font->glyphBitmap[u'j'], nullptr);   // no bitmap from measuring
    const GlyphMetrics& m = font->glyphMetrics[u'j'];
    // Measured by the pen advance of drawing, the first time and every time after.
    EXPECT_EQ(first, m.cellIncX);
    EXPECT_EQ(measureTextWidth(letter, font), m.cellIncX);
    EXPECT_EQ(measurePrefixWidth(u"jjj", font, 2), 2 * m.cellIncX);
    EXPECT_EQ(measurePrefixWidth(u"j", font, 5), m.cellIncX);  // text ends first

    RecordingCanvas rc(60, 20);
    drawWindowText(rc.canvas, u"Ag", font, 2, 2, 0);
    ASSERT_NE(font->glyphBitmap[u'A'], nullptr);
    EXPECT_EQ(font->glyphBitmapWidth[u'A'] % 4, 0);
    EXPECT_EQ(font->glyphBitmapHeight[u'A'], font->glyphMetrics[u'A'].blackBoxHeight);
    // 65 coverage levels: 0, 4, ... 252 and 255.
    const uint8_t* bits = font->glyphBitmap[u'A'];
    bool sawFull = false;
    for (int32_t i = 0; i < font->glyphBitmapWidth[u'A'] * font->glyphBitmapHeight[u'A']; ++i) {
        EXPECT_TRUE(bits[i] == 255 || bits[i] % 4 == 0) << int(bits[i]);
        sawFull |= bits[i] == 255;
    }
    EXPECT_TRUE(sawFull);
    EXPECT_TRUE(rc.invalidated.empty());  // drawing text does not invalidate
}

// A measured line is as wide as the drawn one: its ink ends inside the
// measured width (at most the last glyph's right bearing short of it), whether
// its glyphs were measured, drawn or neither before; and a glyph drawn after a
// prefix stands exactly the prefix's measured width to the right.
TEST_F(FontFixture, MeasuredWidthIsTheDrawnWidth) {
    const char16_t* const lines[] = {
        u"Frames per second (fps)", u"Pixel aspect ratio", u"Starting point", u"Optimize to",
        u"Pick the mode that suits your project: the smart mode guides every step.", u"llllllllllllllllllll",
        u"Images par seconde (ips)", u"Seitenverh\u00e4ltnis der Pixel",
    };
    for (int pass = 0; pass < 2; ++pass)   // pass 1: every glyph cached by pass 0's drawing
        for (const char16_t* text : lines) {
            SCOPED_TRACE(pass);
            const int32_t measured = measureTextWidth(text, font);
            RecordingCanvas rc(measured + 40, 20);
            drawWindowText(rc.canvas, text, font, 0, 2, 0);
            int32_t first, last;
            inkColumns(rc, &first, &last);
            EXPECT_LT(last, measured) << std::u16string(text).size();
            EXPECT_GE(last, measured - 4);
        }
    const int32_t prefix = measureTextWidth(u"fps", font);
    RecordingCanvas both(80, 20), alone(80, 20);
    drawWindowText(both.canvas, u"fps)", font, 0, 2, 0);
    drawWindowText(alone.canvas, u")", font, prefix, 2, 0);
    for (int32_t x = prefix; x < 80; ++x)
        for (int32_t y = 0; y < 20; ++y) ASSERT_EQ(both.px(x, y)[0], alone.px(x, y)[0]) << x << "," << y;
}

TEST_F(FontFixture, UncachedCodeUnitsDrawEveryTime) {
    const char16_t zhe[] = u"\u0416";  // Cyrillic, above the 1024 cached code units
    RecordingCanvas a(30, 20), b(30, 20);
    drawWindowText(a.canvas, zhe, font, 2, 2, 0);
    drawWindowText(b.canvas, zhe, font, 2, 2, 0);
    int32_t first, last;
    inkColumns(a, &first, &last);
    EXPECT_GE(first, 0);
    EXPECT_EQ(a.back.data, b.back.data);
}

TEST_F(FontFixture, EqualDigitWidths) {
    equaliseDigitWidths(font);
    EXPECT_EQ(measureTextWidth(u"1111", font), measureTextWidth(u"8888", font));
    EXPECT_EQ(measureTextWidth(u"1234", font), measureTextWidth(u"9065", font));
}

TEST_F(FontFixture, Labels) {
    std::unique_ptr<ControlList, void (*)(ControlList*)> list(createControlList(3), freeControlList);
    addLabel(list.get(), 0, 0, 60, 20, 0, 1);                  // no alignment
    addLabel(list.get(), 0, 0, 60, 20, kControlAlignRight, 2);
    setAllControlsVisible(list.get(), 1);
    RecordingCanvas rc(60, 20, 0, 0);
    rc.px(5, 5)[0] = 99;
    drawLabelText(rc.canvas, list.get(), 1, u"Hello", font);
    int32_t first, last;
    inkColumns(rc, &first, &last);
    EXPECT_EQ(first, -1);  // only erased
    drawLabelText(rc.canvas, list.get(), 2, u"Hello", font);
    inkColumns(rc, &first, &last);
    EXPECT_GT(first, 20);
    EXPECT_LE(last, 59);
    drawLabelText(rc.canvas, list.get(), 77, u"Hello", font);  // unknown id: nothing
    drawLabelTextOnColor(rc.canvas, list.get(), 1, u"x", font, 1, 2, 3);
    EXPECT_EQ(rc.px(0, 0)[2], 1);
}

// A label drawn in another ink: the glyphs take the ink, the font's own colour
// comes back after the scope, nested inks unwind in order, a null font is left alone.
TEST_F(FontFixture, LabelInAnotherInk) {
    std::unique_ptr<ControlList, void (*)(ControlList*)> list(createControlList(1), freeControlList);
    addLabel(list.get(), 0, 0, 60, 20, kControlAlignLeft, 1);
    setAllControlsVisible(list.get(), 1);
    setFontColor(font, 0xFFFFFF);
    RecordingCanvas rc(60, 20, 0, 0);
    {
        const FontInk dark(font, 0x0000FF);
        EXPECT_EQ(getFontColor(font), 0x0000FFu);
        {
            const FontInk inner(font, 0x00FF00);
            EXPECT_EQ(getFontColor(font), 0x00FF00u);
        }
        EXPECT_EQ(getFontColor(font), 0x0000FFu);
        drawLabelText(rc.canvas, list.get(), 1, u"Hello", font);
    }
    EXPECT_EQ(getFontColor(font), 0xFFFFFFu);
    int32_t blue = 0, other = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const uint8_t* p = rc.px(x, y);
            blue += p[0] != 0;   // stored B, G, R
            other += p[1] != 0 || p[2] != 0;
        }
    EXPECT_GT(blue, 10);
    EXPECT_EQ(other, 0) << "no glyph pixel in the font's own white";
    const FontInk none(nullptr, 0x123456);   // nothing to colour
}

TEST_F(FontFixture, WrapCases) {
    int32_t lineHeight = wrapLineHeight(font);
    EXPECT_EQ(lineHeight, 11 + 2);
    const char16_t* text = u"abc def";
    measureTextWidth(text, font);  // widths settle once every code unit was measured
    int32_t five = measurePrefixWidth(text, font, 5), six = measurePrefixWidth(text, font, 6);
    ASSERT_LT(five, six);
    int32_t width = six;  // five stay below, six reach it
    EXPECT_EQ(measureWrappedTextHeight(text, font, width), 2 * lineHeight);
    RecordingCanvas rc(100, 60);
    EXPECT_EQ(drawWrappedWindowText(rc.canvas, text, font, 0, 0, width, 1000, 0), 2 * lineHeight);
    // The second line starts at x = 0 with "def": ink in both line bands.
    bool line2 = false;
    for (int32_t y = lineHeight; y < 2 * lineHeight; ++y) line2 |= rc.px(1, y)[0] != 0 || rc.px(2, y)[0] != 0;
    EXPECT_TRUE(line2);

    struct Case { const char16_t* text; int32_t lines; };
    const Case cases[] = {
        {u"one", 1}, {u"a\nb", 2}, {u"a\n\nb", 3}, {u"", 1},
    };
    for (const Case& c : cases) {
        RecordingCanvas r(200, 100);
        EXPECT_EQ(measureWrappedTextHeight(c.text, font, 500), c.lines * lineHeight);
        EXPECT_EQ(drawWrappedWindowText(r.canvas, c.text, font, 0, 0, 500, 1000, 0), c.lines * lineHeight);
    }
    RecordingCanvas small(100, 60);
    drawWrappedWindowText(small.canvas, u"abc def", font, 0, 0, width, 3, 0);  // maxHeight under a line
    int32_t first, last;
    inkColumns(small, &first, &last);
    EXPECT_GE(first, 0);
    // A word wider than the line is cut at the width (with and without breakWords).
    RecordingCanvas cut(100, 200);
    int32_t h = drawWrappedWindowText(cut.canvas, u"abcdefghijkl", font, 0, 0, measurePrefixWidth(u"abcd", font, 4),
                                      1000, 0);
    EXPECT_GE(h, 3 * lineHeight);
    // Wrapped at any width, the ink of every line stays inside the box.
    const char16_t* paragraph = u"Pick the smart mode: it guides you step by step through routes, objects and the "
                                u"camera, well-known from earlier versions; or work freely in the expert mode.";
    for (int32_t w = 60; w <= 346; w += 13) {
        RecordingCanvas box(400, 400);
        drawWrappedWindowText(box.canvas, paragraph, font, 0, 0, w, 1000, 0);
        inkColumns(box, &first, &last);
        EXPECT_LT(last, w) << "width " << w;
    }
}

// A long caption drawn across every edge stays inside the buffer.
TEST_F(FontFixture, LongCaptionNearEveryEdge) {
    std::u16string caption;
    for (int i = 0; i < 20; ++i) caption += u"Wjgy Qp|\u0416\u00C9 ";
    const int32_t positions[][2] = {{-40, -6}, {-200, 10}, {50, -8}, {55, 25}, {58, 12}, {0, 29}, {-3, -3}};
    for (const auto& p : positions) {
        RecordingCanvas rc(60, 30);
        drawWindowText(rc.canvas, caption.c_str(), font, p[0], p[1], 0);
        drawWrappedWindowText(rc.canvas, caption.c_str(), font, p[0], p[1], 30, 1000, 1);
        EXPECT_TRUE(rc.back.guardIntact()) << p[0] << "," << p[1];
        GuardedImage rgb(60, 30, 3), rgba(60, 30, 4), mask(60, 30, 1);
        drawTextIntoRgb(rgb.view(), caption.c_str(), font, p[0], p[1]);
        drawTextIntoRgba(rgba.view(), caption.c_str(), font, p[0], p[1], 1, 2, 3, 4, 5, 6, 1, 3, kControlAlignCentre);
        renderTextToRgba(rgba.view(), caption.c_str(), font, p[0], p[1]);
        renderTextToMask(mask.view(), caption.c_str(), font, p[0], p[1]);
        EXPECT_TRUE(rgb.guardIntact());
        EXPECT_TRUE(rgba.guardIntact());
        EXPECT_TRUE(mask.guardIntact());
    }
    std::unique_ptr<ControlList, void (*)(ControlList*)> list(createControlList(1), freeControlList);
    std::u16string buffer = caption;
    addTextField(list.get(), 50, 25, 40, 12, kControlAlignRight, 1, buffer.data(), int32_t(buffer.size() + 1), font,
                 0xFFFFFF, 0x101010, nullptr, 8);
    setControlVisible(list.get(), 1, 1);
    RecordingCanvas rc(60, 30);
    drawControlOn(rc.canvas, list->items, 0);
    EXPECT_TRUE(rc.back.guardIntact());
}

TEST_F(FontFixture, RgbImagesTakeTheFontColourAsRgb) {
    setFontColor(font, 0xFF0000);  // red
    GuardedImage rgb(40, 20, 3);
    drawTextIntoRgb(rgb.view(), u"H", font, 2, 2);
    bool ink = false;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint8_t* p = rgb.at(x, y);
            if (p[0] || p[1] || p[2]) {
                ink = true;
                EXPECT_GT(p[0], 0);   // red in byte 0, like the control images
                EXPECT_EQ(p[2], 0);
            }
        }
    EXPECT_TRUE(ink);
    GuardedImage rgba(40, 20, 4);
    renderTextToRgba(rgba.view(), u"H", font, 2, 2);
    EXPECT_EQ(rgba.at(20, 19)[0], 0);
    bool red = false;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) red |= rgba.at(x, y)[3] == 255 && rgba.at(x, y)[0] == 255;
    EXPECT_TRUE(red);
}

TEST_F(FontFixture, OutlinesAndAlignment) {
    measureTextWidth(u"ib", font);  // widths settle once every code unit was measured
    EXPECT_EQ(measureOutlinedTextWidth(u"ib", font, 1, 2), measureTextWidth(u"ib", font) + 2);
    EXPECT_EQ(measureOutlinedTextWidth(u"i", font, 1, 2), measureTextWidth(u"i", font));
    auto rightmost = [](GuardedImage& img) {
        int32_t last = -1;
        for (int32_t x = 0; x < img.width; ++x)
            for (int32_t y = 0; y < img.height; ++y)
                if (img.at(x, y)[3]) last = x;
        return last;
    };
    GuardedImage plain(60, 20, 4), outlined(60, 20, 4);
    drawTextIntoRgba(plain.view(), u"ib", font, 5, 2, 255, 255, 255, 0, 0, 0, 0, 2, 0);
    drawTextIntoRgba(outlined.view(), u"ib", font, 5, 2, 255, 255, 255, 0, 0, 0, 1, 2, 0);
    // "b" moves 2 px right and its outline reaches 2 px beyond it.
    EXPECT_EQ(rightmost(outlined), rightmost(plain) + 4);

    GuardedImage right(60, 20, 4), left(60, 20, 4);
    drawTextIntoRgba(right.view(), u"Wide", font, 5, 2, 255, 255, 255, 0, 0, 0, 0, 0, kControlAlignRight);
    drawTextIntoRgba(left.view(), u"Wide", font, 0, 2, 255, 255, 255, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(right.data, left.data);  // x below 0 becomes 0
}

TEST_F(FontFixture, MaskAndCoverageBlend) {
    GuardedImage mask(40, 20, 1, 77);
    renderTextToMask(mask.view(), u"M", font, 2, 2);
    const GlyphMetrics& m = font->glyphMetrics[u'M'];
    int32_t gx = 2 + m.originX, gy = 2 + font->ascent - m.originY;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            bool inBox = x >= gx && x < gx + int32_t(m.blackBoxWidth) && y >= gy && y < gy + int32_t(m.blackBoxHeight);
            EXPECT_EQ(mask.at(x, y)[0] == 77, !inBox) << x << "," << y;  // 77 is no coverage level
        }
    GuardedImage img(2, 1, 4);
    const uint8_t cov[2] = {255, 0};
    blendCoverageIntoRgba(img.view(), cov, 0, 0, 10, 20, 30, 2, 1);
    EXPECT_EQ(img.at(0, 0)[0], 10);
    EXPECT_EQ(img.at(0, 0)[2], 30);
    EXPECT_EQ(img.at(0, 0)[3], 255);
    EXPECT_EQ(img.at(1, 0)[3], 0);
}

// Image fonts: widths from the glyph image, drawing in the font colour by coverage.
TEST(ImageFont, WidthsAndCoverageDrawing) {
    const int32_t cell = 6, cells = 3, height = 2;
    std::vector<uint8_t> image(size_t(cell) * cells * height, 0);
    image[1 * cell + 2] = 255;               // glyph 1 ('!') inked up to column 2
    image[cells * cell + 2 * cell + 5] = 9;  // glyph 2: only its last column, which is ignored
    image[2 * cell + 4] = 255;               // glyph 2 inked at column 4
    GuiFont font{};
    font.image = image.data();
    font.cellWidth = cell;
    font.height = height;
    font.imageStride = cell * cells;
    font.flags = 0x1 | 0x4;
    font.color = 0x0000FF;
    computeImageFontWidths(&font, cell * cells);
    EXPECT_EQ(font.advance[0], 4);
    EXPECT_EQ(font.advance[1], 4);  // column 2 + 1, + 1 below the cell width
    EXPECT_EQ(font.advance[2], 6);  // column 4 + 1 = 5, + 1
    EXPECT_EQ(measureTextWidth(u"!\"", &font), 10);
    RecordingCanvas rc(12, 2);
    drawWindowText(rc.canvas, u"!", &font, 0, 0, 0);
    EXPECT_EQ(rc.px(2, 0)[0], 255);  // blue from bits 0-7 of the colour
    EXPECT_EQ(rc.px(2, 0)[2], 0);
    EXPECT_EQ(rc.px(1, 0)[0], 0);
    GuardedImage rgb(12, 2, 3);
    drawTextIntoRgb(rgb.view(), u"!", &font, 0, 0);
    EXPECT_EQ(rgb.at(2, 0)[2], 255);  // blue is byte 2 of an R, G, B image
    EXPECT_EQ(rgb.at(2, 0)[0], 0);
    drawTextIntoRgb(rgb.view(), u"!!!!", &font, 9, 1);  // runs off the image
    EXPECT_TRUE(rgb.guardIntact());
}

}  // namespace
