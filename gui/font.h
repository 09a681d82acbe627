// font.h: GuiFont and text: the glyph cache of the first 1024 UTF-16 code
// units over FreeType (faces resolved by fontconfig), text drawn into a canvas,
// measuring, labels, word wrap, and text rendered into free images.
//
// Sections
//   1. Types: GlyphMetrics, GuiFontSpec, GuiFont
//   2. Fonts: creation, colour, cache
//   3. Window text: drawing, measuring, labels, word wrap, text fields
//   4. Text into images (RGB, RGBA, masks, outlines)
//
// Coverage is one byte a pixel in 65 levels (0, 4, 8, ... 252, 255). Text is
// UTF-16, one code unit at a time. Every routine clips to the image it writes.
#pragma once

#include <cstdint>

#include "gui/draw.h"

struct Control;
struct ControlList;

// ---- 1. Types ---------------------------------------------------------------

// What the glyph query reports for one code unit (pixels; origin y upward from the baseline).
struct GlyphMetrics {
    uint32_t blackBoxWidth;
    uint32_t blackBoxHeight;
    int32_t originX;
    int32_t originY;
    int16_t cellIncX;
    int16_t cellIncY;
};

// The font a GuiFont is created from: `height` < 0 is the character height in
// pixels, > 0 the cell height; weight 400 normal, 700 bold.
struct GuiFontSpec {
    int32_t height;
    int32_t weight;
    int32_t italic;
    char16_t faceName[32];
};

constexpr int32_t kGuiFontCacheSize = 1024;
constexpr uint32_t kGuiFontOutline = 0x40;  // flags: rendered from a font face

struct GuiFont {
    const uint8_t* image;         // image-font mode: glyph image; null for face fonts
    int32_t cellWidth;            // image-font mode: glyph cell width
    int32_t height;               // text height in pixels
    int32_t imageStride;          // image-font mode: row length of `image` in pixels
    int32_t ascent;               // top of line to baseline for the image functions
    uint32_t flags;               // 0x40 face font; image fonts 0x1, 0x2, 0x4, 0x10
    uint32_t color;               // 0xRRGGBB
    int32_t spacing;              // image-font mode: extra pixels after each glyph
    void* fontHandle;             // the FreeType face
    uint8_t advance[kGuiFontCacheSize];          // pen advance (cell increment); 255 = not measured
    uint8_t* glyphBitmap[kGuiFontCacheSize];     // cached coverage, null = not cached
    uint8_t glyphBitmapWidth[kGuiFontCacheSize]; // row length (black-box width rounded up to 4)
    uint8_t glyphBitmapHeight[kGuiFontCacheSize];
    GlyphMetrics glyphMetrics[kGuiFontCacheSize];
};

// ---- 2. Fonts ------------------------------------------------------------------
bool initFontSystem();                                        // FreeType and fontconfig; false on failure
// Path of the font file fontconfig picks for a face (Tahoma from Wine's folder,
// DejaVu for faces it lacks); empty when none.
bool resolveFontFile(const char* family, int32_t weight, int32_t italic, char* path, int32_t capacity);
// Clears the record and opens the face; false (record usable, no glyphs) when none opens.
bool createGuiFont(GuiFont* font, const GuiFontSpec& spec);
void freeGuiFont(GuiFont* font);                              // cached bitmaps and the face
GuiFont* setFontColor(GuiFont* font, uint32_t color);
uint32_t getFontColor(const GuiFont* font);
// Text drawn with `font` in another ink for the life of the scope (a label's
// dark ink on a light box); the font's own colour comes back at its end. A
// null font is left alone.
class FontInk {
public:
    FontInk(GuiFont* font, uint32_t color) : font_(font), saved_(font ? font->color : 0) {
        if (font) font->color = color;
    }
    ~FontInk() {
        if (font_) font_->color = saved_;
    }
    FontInk(const FontInk&) = delete;
    FontInk& operator=(const FontInk&) = delete;

private:
    GuiFont* font_;
    uint32_t saved_;
};
// Gives the ten digits the largest advance among them (drawn and measured).
void equaliseDigitWidths(GuiFont* font);
// The glyph of a code unit: cached below 1024, else rendered into `scratch`
// (freed by the caller with memFree). false when the face has none.
bool queryGlyph(GuiFont* font, uint32_t c, const uint8_t** bitmap, int32_t* rowLength, GlyphMetrics* metrics,
                uint8_t** scratch);
// How far the pen moves after the glyph of c (metrics from queryGlyph): the
// width measuring uses for it.
int32_t penAdvance(const GuiFont* font, uint32_t c, const GlyphMetrics& m);

// Image fonts with flag 0x1: glyph widths from the glyph image (imageWidth
// pixels wide): rightmost inked column + 1, one more when below the cell width;
// the space gets 4.
void computeImageFontWidths(GuiFont* font, int32_t imageWidth);

// ---- 3. Window text ------------------------------------------------------------
// Draws text with its line top at y (baseline at y + height * 3 / 4); measureOnly fills the cache.
void drawWindowText(GuiCanvas& c, const char16_t* text, GuiFont* font, int32_t x, int32_t y, int32_t measureOnly);
// Measured widths are the drawn ones: both move by the `advance` entry of a
// code unit once known, else by its cell increment.
int32_t measureTextWidth(const char16_t* text, GuiFont* font);
int32_t measurePrefixWidth(const char16_t* text, GuiFont* font, int32_t n);
// Label text by control id, aligned by the control's flags (no alignment: only erased).
void drawLabelText(GuiCanvas& c, ControlList* list, uint32_t id, const char16_t* text, GuiFont* font);
void drawLabelTextOnColor(GuiCanvas& c, ControlList* list, uint32_t id, const char16_t* text, GuiFont* font,
                          uint8_t r, uint8_t g, uint8_t b);
void drawLabelNumber(GuiCanvas& c, ControlList* list, uint32_t id, const char* format, int32_t value, GuiFont* font);
// Word wrap; returns the used height. breakWords cuts words wider than the line.
int32_t drawWrappedWindowText(GuiCanvas& c, const char16_t* text, GuiFont* font, int32_t x, int32_t y, int32_t width,
                              int32_t maxHeight, int32_t breakWords);
int32_t measureWrappedTextHeight(const char16_t* text, GuiFont* font, int32_t width);
int32_t wrapLineHeight(const GuiFont* font);
// A text field's inner area and its visible text (from the scroll offset), clipped to the field.
void drawTextFieldTextOn(GuiCanvas& c, const Control& field);

// ---- 4. Text into images ------------------------------------------------------------
// Font colour written as bytes R, G, B into every image kind (the control images' order).
void drawTextIntoRgb(ImageView image, const char16_t* text, GuiFont* font, int32_t x, int32_t y);
// flags 0x800 centre on x, 0x1000 right-align at x; outline of outlineWidth px in (o0, o1, o2).
void drawTextIntoRgba(ImageView image, const char16_t* text, GuiFont* font, int32_t x, int32_t y, uint8_t c0,
                      uint8_t c1, uint8_t c2, uint8_t o0, uint8_t o1, uint8_t o2, int32_t outline,
                      int32_t outlineWidth, uint32_t flags);
void renderTextToRgba(ImageView image, const char16_t* text, GuiFont* font, int32_t x, int32_t y);
void renderTextToMask(ImageView mask, const char16_t* text, GuiFont* font, int32_t x, int32_t y);
int32_t measureOutlinedTextWidth(const char16_t* text, GuiFont* font, int32_t outline, int32_t outlineWidth);
void blendCoverageIntoRgba(ImageView image, const uint8_t* mask, int32_t x, int32_t y, uint8_t c0, uint8_t c1,
                           uint8_t c2, int32_t maskWidth, int32_t maskHeight);
