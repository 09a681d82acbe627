// text_draw.cpp: text in a canvas: glyph blending, labels, word wrap and the
// visible text of text fields.
#include "gui/control.h"
#include "gui/font.h"
#include "gui/pixel_ops.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace gui_detail;

namespace {

// Draws and measures text for a canvas whose pixels are B, G, R, X. The drawing calls end in
// drawTextRun, which walks the UTF-16 units, moves a pen and hands each glyph to blendGlyph or,
// for image fonts, to drawImageGlyph. Label calls first clear the control's area and then place
// the text by its alignment flags. Wrapped drawing takes one line at a time from nextWrappedLine,
// while measureWrappedTextHeight walks the text by itself. The ink comes from the font's own
// colour field, so a caller that wants another colour sets it before drawing.
struct Rect { int32_t x, y, w, h; };

// (back * (256 - a) + colour * a) >> 8 for every inked pixel inside `clip`;
// the colour's bits 0-7 go to byte 0 (blue) of the B, G, R, X buffer.
void blendGlyph(const ImageView& back, const Rect& clip, const uint8_t* bits, int32_t row, const GlyphMetrics& m,
                int32_t gx, int32_t gy, uint32_t color) {
    if (!bits || !back.pixels) return;
    Clip area = clipRect(clip.x, clip.y, clip.w, clip.h, back.width, back.height);
    // The glyph is clipped in coordinates relative to the already clipped area; sx and sy count
    // the glyph columns and rows cut off at the left and top. A glyph 10 wide starting 3 pixels
    // left of the area keeps 7 columns from sx = 3.
    Clip g = clipRect(gx - area.x, gy - area.y, int32_t(m.blackBoxWidth), int32_t(m.blackBoxHeight), area.w, area.h);
    const uint32_t col[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
    for (int32_t i = 0; i < g.h; ++i) {
        const uint8_t* src = bits + int64_t(g.sy + i) * row + g.sx;
        uint8_t* d = pixelAt(back, area.x + g.x, area.y + g.y + i, 4);
        for (int32_t j = 0; j < g.w; ++j, d += 4) {
            uint32_t a = src[j];
            if (a == 0) continue;
            // The weights add up to 256, so the result stays within a byte: back 100, colour 200
            // and a = 128 give 150. The fourth byte is left alone.
            for (int k = 0; k < 3; ++k) d[k] = uint8_t((d[k] * (256 - a) + col[k] * a) >> 8);
        }
    }
}

// Image fonts: one glyph cell drawn at (gx, gy) in the manner of its flags.
void drawImageGlyph(const ImageView& back, const Rect& clip, const GuiFont* font, uint32_t c, int32_t gx, int32_t gy,
                    int32_t width) {
    if (!font->image || !back.pixels) return;
    // Cells start at the space, so 'A' (65) is cell 33. The mask wraps higher units round into the
    // 256 cells; drawTextRun indexes the advance table in the same way, and the two must agree.
    uint32_t g = (c - 32) & 0xFF;
    // Bytes a pixel of the font image follow from the flags; computeImageFontWidths makes the same
    // choice and has to change with this one.
    int32_t bpp = (font->flags & 0x10) ? 4 : ((font->flags & (0x2 | 0x4)) ? 1 : 3);
    Clip area = clipRect(clip.x, clip.y, clip.w, clip.h, back.width, back.height);
    Clip r = clipRect(gx - area.x, gy - area.y, width, font->height, area.w, area.h);
    const uint32_t col[3] = {font->color & 0xFF, (font->color >> 8) & 0xFF, (font->color >> 16) & 0xFF};
    for (int32_t i = 0; i < r.h; ++i) {
        uint8_t* d = pixelAt(back, area.x + r.x, area.y + r.y + i, 4);
        for (int32_t j = 0; j < r.w; ++j, d += 4) {
            // The cells stand side by side in one row, and imageStride counts pixels, not bytes.
            // With stride 2048, cell width 8 and one byte a pixel, row 2, column 3 of cell 33 is
            // at 4096 + 264 + 3 = 4363.
            const uint8_t* s =
                font->image + (int64_t(r.sy + i) * font->imageStride + int64_t(g) * font->cellWidth + r.sx + j) * bpp;
            // The tests run in order of precedence. Four-byte pixels hold alpha, red, green, blue,
            // so s[3 - k] turns them into the canvas order; flag 0x4 is coverage tinted with the
            // font colour; flag 0x2 is a grey value copied as it is. Three-byte pixels have no
            // alpha: one with a zero in any channel counts as transparent.
            if (font->flags & 0x10) {
                if (s[0]) for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], s[3 - k], s[0]);
            } else if (font->flags & 0x4) {
                if (s[0]) for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], col[k], s[0]);
            } else if (font->flags & 0x2) {
                if (s[0]) d[0] = d[1] = d[2] = s[0];
            } else if (s[0] && s[1] && s[2]) {
                storeBgr(d, s[0], s[1], s[2]);
            }
        }
    }
}

// Draws at most n code units of text with its line top at y, clipped to `clip`.
void drawTextRun(GuiCanvas& c, const Rect& clip, const char16_t* text, int32_t n, GuiFont* font, int32_t x,
                 int32_t y, bool measureOnly) {
    if (!text || !font) return;
    int32_t pen = 0;
    bool faceFont = (font->flags & kGuiFontOutline) != 0;
    // The baseline lies three quarters down the line: height 16 puts it at y + 12, and a glyph
    // with originY 11 then starts at y + 1.
    int32_t baseline = y + font->height * 3 / 4;
    for (int32_t i = 0; i < n && text[i]; ++i) {
        uint32_t u = text[i];
        if (!faceFont) {
            int32_t w = (font->flags & 0x1) ? font->advance[(u - 32) & 0xFF] : font->cellWidth;
            if (!measureOnly) drawImageGlyph(c.back, clip, font, u, x + pen, y, w);
            pen += w + font->spacing;
            continue;
        }
        const uint8_t* bits = nullptr;
        int32_t row = 0;
        GlyphMetrics m{};
        uint8_t* scratch = nullptr;
        // A unit whose glyph cannot be had is skipped without moving the pen.
        if (!queryGlyph(font, u, &bits, &row, &m, &scratch)) continue;
        if (!measureOnly) blendGlyph(c.back, clip, bits, row, m, x + pen + m.originX, baseline - m.originY, font->color);
        // The scratch buffer belongs to this loop and is released only after the blend, which may
        // still be reading from it.
        memFree(scratch);
        pen += penAdvance(font, u, m);
    }
}

// Half of INT32_MIN as the origin keeps x + w inside 32 bits: -1073741824 + 2147483647 =
// 1073741823.
const Rect kNoClip{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX};

// Label x by the alignment flags; false when the control has none.
bool alignedX(const Control& ctl, int32_t textWidth, int32_t* x) {
    // Left wins over centre, and centre over right, when several flags are set. Text wider than
    // the control starts left of it when centred: width 50 and text 80 give ctl.x + 25 - 40, and
    // labels are not clipped to the control.
    if (ctl.flags & kControlAlignLeft) *x = ctl.x;
    else if (ctl.flags & kControlAlignCentre) *x = ctl.x + ctl.width / 2 - textWidth / 2;
    else if (ctl.flags & kControlAlignRight) *x = ctl.x + ctl.width - textWidth;
    else return false;
    return true;
}

void drawLabelAligned(GuiCanvas& c, const Control& ctl, const char16_t* text, GuiFont* font) {
    if (!text || !font) return;
    int32_t x = 0;
    if (!alignedX(ctl, measureTextWidth(text, font), &x)) return;
    drawTextRun(c, kNoClip, text, INT32_MAX, font, x, ctl.y + (ctl.height - font->height) / 2, false);
}

inline bool isBreak(char16_t ch) { return ch == 0 || ch == u'\n' || ch == u' ' || ch == u'-'; }

}  // namespace

void drawWindowText(GuiCanvas& c, const char16_t* text, GuiFont* font, int32_t x, int32_t y, int32_t measureOnly) {
    drawTextRun(c, kNoClip, text, INT32_MAX, font, x, y, measureOnly != 0);
}

void drawLabelText(GuiCanvas& c, ControlList* list, uint32_t id, const char16_t* text, GuiFont* font) {
    int32_t i = findControl(list, id);
    if (i < 0) return;
    // Erased before the text is looked at, so a null text or a control without an alignment flag
    // leaves an empty label.
    eraseControlOn(c, list->items, i);
    drawLabelAligned(c, list->items[i], text, font);
}

void drawLabelTextOnColor(GuiCanvas& c, ControlList* list, uint32_t id, const char16_t* text, GuiFont* font,
                          uint8_t r, uint8_t g, uint8_t b) {
    int32_t i = findControl(list, id);
    if (i < 0) return;
    const Control& ctl = list->items[i];
    fillWindowRect(c, ctl.x, ctl.y, ctl.width, ctl.height, r, g, b);
    drawLabelAligned(c, ctl, text, font);
}

void drawLabelNumber(GuiCanvas& c, ControlList* list, uint32_t id, const char* format, int32_t value, GuiFont* font) {
    char narrow[128];
    // The format must take exactly one int. Longer output is cut at 127 characters.
    std::snprintf(narrow, sizeof(narrow), format ? format : "%d", value);
    char16_t text[128];
    utf8ToUtf16(narrow, text, 128);
    drawLabelText(c, list, id, text, font);
}

void computeImageFontWidths(GuiFont* font, int32_t imageWidth) {
    if (!font || !font->image || !(font->flags & 0x1) || font->cellWidth <= 0) return;
    int32_t bpp = (font->flags & 0x10) ? 4 : ((font->flags & (0x2 | 0x4)) ? 1 : 3);
    // The advance table is indexed by a byte, hence at most 256 cells.
    int32_t cells = std::min(imageWidth / font->cellWidth, 256);
    for (int32_t g = 0; g < cells; ++g) {
        int32_t rightmost = -1;
        for (int32_t j = 0; j < font->cellWidth - 1; ++j)  // the cell's last column is not looked at
            for (int32_t i = 0; i < font->height; ++i) {
                const uint8_t* p =
                    font->image + (int64_t(i) * font->imageStride + int64_t(g) * font->cellWidth + j) * bpp;
                bool inked = false;
                for (int32_t k = 0; k < bpp; ++k) inked |= p[k] != 0;
                if (inked) rightmost = j;
            }
        // One column of gap follows the last inked one: ink up to column 4 of an 8-pixel cell
        // gives 5 + 1 = 6. A cell without ink gets 1.
        int32_t width = rightmost + 1;
        if (width < font->cellWidth) ++width;
        font->advance[g] = uint8_t(std::min(width, 254));
    }
    // Cell 0 is the space, which has no ink to measure and would otherwise be 1 wide.
    font->advance[0] = 4;
}

int32_t wrapLineHeight(const GuiFont* font) { return font ? font->height + font->height / 5 : 0; }

// Lays out one line from `text`: its length, and where the next line starts.
// Returns false at the end of the text (the rest is the last line).
static bool nextWrappedLine(const char16_t* text, GuiFont* font, int32_t width, bool breakWords, int32_t* length,
                            int32_t* next) {
    // Grows the prefix by one unit until it reaches the width. When the result is true, *next is
    // at least 1, even in a box narrower than one character, so the caller's loop moves on.
    for (int32_t n = 1;; ++n) {
        char16_t ch = text[n - 1];
        if (ch == 0) {
            *length = n - 1;
            *next = n - 1;
            return false;
        }
        if (ch == u'\n') {
            *length = n - 1;
            *next = n;
            return true;
        }
        const int32_t w = measurePrefixWidth(text, font, n);
        if (w < width) continue;
        // The line fits exactly and a word ends here: the spaces after it are swallowed so that
        // the next line does not start with them.
        if (w == width && isBreak(text[n])) {
            *length = n;
            int32_t s = n;
            while (text[s] == u' ') ++s;
            if (text[s] == u'\n' && s == n) ++s;  // the break itself: no empty line after it
            *next = s;
            return true;
        }
        // The n-th character reaches past the width (or ends a word at it):
        // the line ends at the last break before the characters that do not fit,
        // so that no drawn line is wider than the box.
        int32_t m = w > width ? n - 1 : n;
        // With 10-pixel characters and width 55, "one two" overflows at n = 6, so m starts at 5
        // and walks back to the space at 3: the line is "one" and the next starts at 4.
        if (!breakWords) {
            while (m > 0 && !isBreak(text[m])) --m;
            if (m > 0) {
                const bool hyphen = text[m] == u'-' && measurePrefixWidth(text, font, m + 1) <= width;
                *length = hyphen ? m + 1 : m;  // a hyphen that fits ends its line
                *next = m + 1;
                return true;
            }
        }
        // No break before the width (or words may break): cut at the width.
        *length = n - 1 > 0 ? n - 1 : 1;
        *next = *length;
        return true;
    }
}

int32_t drawWrappedWindowText(GuiCanvas& c, const char16_t* text, GuiFont* font, int32_t x, int32_t y, int32_t width,
                              int32_t maxHeight, int32_t breakWords) {
    if (!text || !font) return 0;
    int32_t lineHeight = wrapLineHeight(font);
    // The first line is counted and drawn even if it is higher than maxHeight, and an empty text
    // still returns one line height.
    int32_t used = lineHeight;
    const char16_t* s = text;
    while (*s) {
        int32_t length = 0, next = 0;
        bool more = nextWrappedLine(s, font, width, breakWords != 0, &length, &next);
        drawTextRun(c, kNoClip, s, length, font, x, y, false);
        if (!more) break;
        s += next;
        if (!*s) break;
        y += lineHeight;
        used += lineHeight;
        // The next line would not fit, so its height is taken back. A line height of 19 and
        // maxHeight 50 give two lines and 38.
        if (used > maxHeight) {
            used -= lineHeight;
            break;
        }
    }
    return used;
}

int32_t measureWrappedTextHeight(const char16_t* text, GuiFont* font, int32_t width) {
    if (!text || !font) return 0;
    int32_t lineHeight = wrapLineHeight(font);
    int32_t height = lineHeight;
    const char16_t* s = text;
    for (;;) {
        int32_t n = 1;
        for (;; ++n) {
            char16_t ch = s[n - 1];
            // The rest fits on the current line, which height already includes.
            if (ch == 0) return height;
            if (ch == u'\n') break;
            if (measurePrefixWidth(s, font, n) >= width) break;
        }
        if (s[n - 1] == u'\n') {
            s += n;
        } else {
            char16_t after = s[n];
            if (after == 0) return height;
            if (after == u'\n' || after == u' ') {
                s += n;  // the next line starts with that character
            } else {
                // Goes back to the last space and resumes behind it; without one the text is cut
                // before the n-th unit, but moves on by at least one so that the loop ends.
                int32_t m = n;
                while (m > 0 && s[m] != u' ') --m;
                s += m > 0 ? m + 1 : (n - 1 > 0 ? n - 1 : 1);
            }
        }
        height += lineHeight;
    }
}

void drawTextFieldTextOn(GuiCanvas& c, const Control& field) {
    uint32_t fill = field.fillColor;
    fillWindowRect(c, field.x, field.y, field.width, field.height, uint8_t(fill >> 16), uint8_t(fill >> 8),
                   uint8_t(fill));
    GuiFont* font = field.font;
    if (!field.text || !font || field.textCapacity <= 0) return;
    int32_t length = int32_t(textLength16(field.text, size_t(field.textCapacity)));
    // position is the first visible unit; one outside the text falls back to 0. With length 10,
    // position 4 shows the last 6 units, and position 10 shows all of them.
    int32_t first = field.position > 0 && field.position < length ? field.position : 0;
    const char16_t* visible = field.text + first;
    int32_t count = length - first;
    int32_t width = measurePrefixWidth(visible, font, count);
    int32_t x = field.x;
    if (field.flags & kControlAlignCentre) x = field.x + field.width / 2 - width / 2;
    else if (field.flags & kControlAlignRight) x = field.x + field.width - width;
    // drawTextRun reads the colour from the font, so ink has to stay in scope until the text is
    // drawn.
    const FontInk ink(font, field.textColor);
    // Unlike a label, a field cuts its text at its own edges: right-aligned text of 80 pixels in a
    // field of 50 starts 30 to the left and shows its end.
    Rect clip{field.x, field.y, field.width, field.height};
    drawTextRun(c, clip, visible, count, font, x, field.y + (field.height - font->height) / 2, false);
}
