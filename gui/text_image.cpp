// text_image.cpp: text rendered into free images: 24-bit captions, RGBA with
// outlines, colour-plus-coverage textures and coverage masks. The baseline is
// at the font's ascent below y. The font colour is written as bytes R, G, B,
// the order of the control images that captions are drawn into.
#include "gui/control.h"
#include "gui/font.h"
#include "gui/pixel_ops.h"
#include "platform/platform.h"

using namespace gui_detail;

namespace {

// Runs f(bits, row, metrics, gx, gy) for every inked glyph of a face font placed from
// (x, y) with the image baseline; extraAdvance is added after each glyph.
template <typename F>
void forEachGlyph(const char16_t* text, GuiFont* font, int32_t x, int32_t y, int32_t extraAdvance, F f) {
    if (!text || !font || !(font->flags & kGuiFontOutline)) return;
    int32_t pen = 0;
    for (const char16_t* p = text; *p; ++p) {
        const uint8_t* bits = nullptr;
        int32_t row = 0;
        GlyphMetrics m{};
        uint8_t* scratch = nullptr;
        if (!queryGlyph(font, *p, &bits, &row, &m, &scratch)) continue;
        if (bits) f(bits, row, m, x + pen + m.originX, y + font->ascent - m.originY);
        memFree(scratch);
        pen += extraAdvance + penAdvance(font, *p, m);
    }
}

// Runs f(pixel, coverage) for every pixel of every glyph box that lies in the
// image (bpp bytes a pixel), ink or not.
template <typename F>
void forEachGlyphPixel(ImageView image, int32_t bpp, const char16_t* text, GuiFont* font, int32_t x, int32_t y, F f) {
    if (!image.pixels) return;
    forEachGlyph(text, font, x, y, 0, [&](const uint8_t* bits, int32_t row, const GlyphMetrics& m, int32_t gx,
                                          int32_t gy) {
        Clip r = clipRect(gx, gy, int32_t(m.blackBoxWidth), int32_t(m.blackBoxHeight), image.width, image.height);
        for (int32_t i = 0; i < r.h; ++i) {
            uint8_t* p = pixelAt(image, r.x, r.y + i, bpp);
            const uint8_t* b = bits + int64_t(r.sy + i) * row + r.sx;
            for (int32_t j = 0; j < r.w; ++j, p += bpp) f(p, b[j]);
        }
    });
}

// The over-blend of coverage h with colour c into one RGBA pixel.
inline void blendCoveragePixel(uint8_t* p, const uint8_t c[3], uint32_t h) {
    if (h == 0) return;
    if (p[3] == 0) {
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = uint8_t(h);
        return;
    }
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(div255(p[k] * (255 - h) + c[k] * h));
    p[3] = uint8_t(h + div255(p[3] * (255 - h)));
}

void blendCoverageRows(const ImageView& image, const uint8_t* mask, int32_t row, int32_t w, int32_t h, int32_t x,
                       int32_t y, const uint8_t c[3]) {
    if (!mask || !image.pixels) return;
    Clip r = clipRect(x, y, w, h, image.width, image.height);
    for (int32_t i = 0; i < r.h; ++i) {
        uint8_t* p = pixelAt(image, r.x, r.y + i, 4);
        const uint8_t* m = mask + int64_t(r.sy + i) * row + r.sx;
        for (int32_t j = 0; j < r.w; ++j, p += 4) blendCoveragePixel(p, c, m[j]);
    }
}

inline void fontColourRgb(const GuiFont* font, uint8_t c[3]) {
    c[0] = uint8_t(font->color >> 16);
    c[1] = uint8_t(font->color >> 8);
    c[2] = uint8_t(font->color);
}

}  // namespace

namespace {

// Image fonts into a 24-bit image: the glyph width is the advance entry when
// any flag is set, else the cell width; colours are written R, G, B.
void drawImageFontIntoRgb(ImageView image, const char16_t* text, const GuiFont* font, int32_t x, int32_t y) {
    if (!font->image || !image.pixels) return;
    int32_t bpp = (font->flags & 0x10) ? 4 : ((font->flags & (0x2 | 0x4)) ? 1 : 3);
    uint8_t col[3];
    fontColourRgb(font, col);
    int32_t pen = 0;
    for (const char16_t* t = text; *t; ++t) {
        uint32_t g = (uint32_t(*t) - 32) & 0xFF;
        int32_t w = font->flags ? font->advance[g] : font->cellWidth;
        Clip r = clipRect(x + pen, y, w, font->height, image.width, image.height);
        for (int32_t i = 0; i < r.h; ++i) {
            uint8_t* p = pixelAt(image, r.x, r.y + i, 3);
            for (int32_t j = 0; j < r.w; ++j, p += 3) {
                const uint8_t* s = font->image + (int64_t(r.sy + i) * font->imageStride + int64_t(g) * font->cellWidth +
                                                  r.sx + j) * bpp;
                if (font->flags & 0x10) {  // coverage, then R, G, B
                    if (s[0]) for (int k = 0; k < 3; ++k) p[k] = blend255(p[k], s[1 + k], s[0]);
                } else if (font->flags & 0x4) {
                    if (s[0]) for (int k = 0; k < 3; ++k) p[k] = blend255(p[k], col[k], s[0]);
                } else if (font->flags & 0x2) {
                    if (s[0]) p[0] = p[1] = p[2] = s[0];
                } else if (s[0] && s[1] && s[2]) {
                    p[0] = s[0];
                    p[1] = s[1];
                    p[2] = s[2];
                }
            }
        }
        pen += w + font->spacing;
    }
}

}  // namespace

void drawTextIntoRgb(ImageView image, const char16_t* text, GuiFont* font, int32_t x, int32_t y) {
    if (!font || !text) return;
    if (!(font->flags & kGuiFontOutline)) {
        drawImageFontIntoRgb(image, text, font, x, y);
        return;
    }
    uint8_t col[3];
    fontColourRgb(font, col);
    forEachGlyphPixel(image, 3, text, font, x, y, [&](uint8_t* p, uint32_t a) {
        if (a == 0) return;
        for (int k = 0; k < 3; ++k) p[k] = uint8_t((p[k] * (256 - a) + col[k] * a) >> 8);
    });
}

int32_t measureOutlinedTextWidth(const char16_t* text, GuiFont* font, int32_t outline, int32_t outlineWidth) {
    int32_t width = measureTextWidth(text, font);
    if (!text) return width;
    int32_t length = int32_t(textLength16(text));
    if (outline && length > 1) width += outlineWidth * (length - 1);
    return width;
}

void drawTextIntoRgba(ImageView image, const char16_t* text, GuiFont* font, int32_t x, int32_t y, uint8_t c0,
                      uint8_t c1, uint8_t c2, uint8_t o0, uint8_t o1, uint8_t o2, int32_t outline,
                      int32_t outlineWidth, uint32_t flags) {
    if (!font || !(font->flags & kGuiFontOutline)) return;
    if (flags & (kControlAlignCentre | kControlAlignRight)) {
        int32_t w = measureOutlinedTextWidth(text, font, outline, outlineWidth);
        x -= (flags & kControlAlignCentre) ? w / 2 : w;
        if (x < 0) x = 0;
    }
    const uint8_t colour[3] = {c0, c1, c2};
    const uint8_t outlineColour[3] = {o0, o1, o2};
    int32_t ow = outline ? outlineWidth : 0;
    forEachGlyph(text, font, x, y, ow, [&](const uint8_t* bits, int32_t row, const GlyphMetrics& m, int32_t gx,
                                           int32_t gy) {
        int32_t w = int32_t(m.blackBoxWidth), h = int32_t(m.blackBoxHeight);
        if (outline) {
            static const int32_t kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
            for (const auto& d : kAround)
                blendCoverageRows(image, bits, row, w, h, gx + d[0] * ow, gy + d[1] * ow, outlineColour);
        }
        blendCoverageRows(image, bits, row, w, h, gx, gy, colour);
    });
}

void renderTextToRgba(ImageView image, const char16_t* text, GuiFont* font, int32_t x, int32_t y) {
    if (!font) return;
    uint8_t col[3];
    fontColourRgb(font, col);
    forEachGlyphPixel(image, 4, text, font, x, y, [&](uint8_t* p, uint8_t a) {
        p[0] = col[0];
        p[1] = col[1];
        p[2] = col[2];
        p[3] = a;
    });
}

void renderTextToMask(ImageView mask, const char16_t* text, GuiFont* font, int32_t x, int32_t y) {
    forEachGlyphPixel(mask, 1, text, font, x, y, [](uint8_t* p, uint8_t a) { *p = a; });
}

void blendCoverageIntoRgba(ImageView image, const uint8_t* mask, int32_t x, int32_t y, uint8_t c0, uint8_t c1,
                           uint8_t c2, int32_t maskWidth, int32_t maskHeight) {
    const uint8_t c[3] = {c0, c1, c2};
    blendCoverageRows(image, mask, maskWidth, maskWidth, maskHeight, x, y, c);
}
