// font.cpp: GuiFont over FreeType: faces resolved through fontconfig, the
// glyph query with its cache of the first 1024 code units, 65-level coverage,
// measuring and the digit widths.
#include "gui/font.h"

#include "gui/control.h"
#include "platform/font_lookup.h"
#include "platform/platform.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace {

const char kFallbackFamily[] = "DejaVu Sans";

FT_Library gFreeType = nullptr;
bool gFontSystemReady = false;
std::once_flag gFontSystemOnce;

void startFontSystem() {
    if (FT_Init_FreeType(&gFreeType) != 0) {
        gFreeType = nullptr;
        return;
    }
    gFontSystemReady = true;
}

FT_Face faceOf(const GuiFont* font) { return static_cast<FT_Face>(font->fontHandle); }

// 0..255 FreeType coverage to the 65 levels of the toolkit: level 64 is 255,
// every other level v is 4 v.
inline uint8_t coverage65(uint8_t v) {
    uint32_t level = (uint32_t(v) * 64 + 127) / 255;
    return level >= 64 ? 255 : uint8_t(level * 4);
}

// Loads a code unit; with render, the glyph slot holds an 8-bit bitmap.
bool loadGlyph(GuiFont* font, uint32_t c, bool render, GlyphMetrics* m) {
    FT_Face face = faceOf(font);
    if (!face) return false;
    if (c < 0x20) return false;  // control characters have no glyph and no advance
    FT_UInt index = FT_Get_Char_Index(face, c);  // 0: the face's missing-glyph box
    // A face with a bitmap strike of this size (Tahoma's small sizes) spaces its
    // glyphs by the strike's advances, the widths the face was made to set at
    // that size; its hinted outlines are wider (11 px bold: "Mirroring of water"
    // 108 px against the strike's 102).
    int32_t strikeAdvance = -1;
    if (FT_HAS_FIXED_SIZES(face) && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_BITMAP)
        strikeAdvance = int32_t((face->glyph->advance.x + 32) >> 6);
    // Outlines hinted as for bi-level output in both directions, then rendered
    // with grey levels: the crisp stems of small UI text. Embedded bitmap
    // strikes (1-bit in some faces) are left aside.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (render && slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    m->cellIncX = int16_t(strikeAdvance >= 0 ? strikeAdvance : (slot->advance.x + 32) >> 6);
    m->cellIncY = 0;
    if (render) {
        m->blackBoxWidth = slot->bitmap.width;
        m->blackBoxHeight = slot->bitmap.rows;
        m->originX = slot->bitmap_left;
        m->originY = slot->bitmap_top;
    } else {
        m->blackBoxWidth = uint32_t((slot->metrics.width + 63) >> 6);
        m->blackBoxHeight = uint32_t((slot->metrics.height + 63) >> 6);
        m->originX = int32_t(slot->metrics.horiBearingX >> 6);
        m->originY = int32_t((slot->metrics.horiBearingY + 63) >> 6);
    }
    return true;
}

// One pixel of a rendered bitmap as 0..255 coverage, for 8-bit and 1-bit bitmaps.
uint8_t bitmapCoverage(const FT_Bitmap& bm, uint32_t x, uint32_t y) {
    const uint8_t* row = bm.buffer + int64_t(y) * bm.pitch;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) return row[x];
    return 0;
}

// The cached width of a code unit: the pen advance of drawing (the cell
// increment), so that a measured line is exactly as wide as the drawn one.
uint8_t advanceEntry(const GlyphMetrics& m) {
    int32_t a = m.cellIncX;
    return uint8_t(a < 0 ? 0 : (a > 254 ? 254 : a));
}

}  // namespace

bool initFontSystem() {
    std::call_once(gFontSystemOnce, startFontSystem);
    return gFontSystemReady;
}

bool resolveFontFile(const char* family, int32_t weight, int32_t italic, char* path, int32_t capacity) {
    if (!path || capacity <= 0) return false;
    path[0] = 0;
    if (!initFontSystem()) return false;
    std::string file = matchFontFile(family && *family ? family : kFallbackFamily, weight >= 600, italic != 0);
    if (file.empty()) file = matchFontFile(kFallbackFamily, weight >= 600, italic != 0);
    if (file.empty() || int32_t(file.size()) >= capacity) return false;
    std::memcpy(path, file.c_str(), file.size() + 1);
    return true;
}

bool createGuiFont(GuiFont* font, const GuiFontSpec& spec) {
    std::memset(font, 0, sizeof(GuiFont));
    int32_t h = spec.height < 0 ? -spec.height : spec.height;
    font->height = h;
    font->ascent = h;
    font->flags = kGuiFontOutline;
    font->color = 0xFFFFFF;
    std::memset(font->advance, 255, sizeof(font->advance));
    char16_t face16[33] = {};
    copyText16(face16, 33, std::u16string_view(spec.faceName, textLength16(spec.faceName, 32)));
    std::string family = utf16ToUtf8(face16);
    char path[1024];
    if (!resolveFontFile(family.c_str(), spec.weight, spec.italic, path, sizeof(path))) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(gFreeType, path, 0, &face) != 0) return false;
    FT_Size_RequestRec request{};
    request.type = spec.height < 0 ? FT_SIZE_REQUEST_TYPE_NOMINAL : FT_SIZE_REQUEST_TYPE_CELL;
    request.height = FT_Long(h > 0 ? h : 12) << 6;
    if (FT_Request_Size(face, &request) != 0) {
        FT_Done_Face(face);
        return false;
    }
    font->fontHandle = face;
    return true;
}

void freeGuiFont(GuiFont* font) {
    if (!font) return;
    for (int32_t i = 0; i < kGuiFontCacheSize; ++i) {
        memFree(font->glyphBitmap[i]);
        font->glyphBitmap[i] = nullptr;
    }
    if (font->fontHandle) FT_Done_Face(faceOf(font));
    font->fontHandle = nullptr;
}

GuiFont* setFontColor(GuiFont* font, uint32_t color) {
    if (font) font->color = color;
    return font;
}

uint32_t getFontColor(const GuiFont* font) { return font ? font->color : 0; }

bool queryGlyph(GuiFont* font, uint32_t c, const uint8_t** bitmap, int32_t* rowLength, GlyphMetrics* metrics,
                uint8_t** scratch) {
    *scratch = nullptr;
    if (c < uint32_t(kGuiFontCacheSize) && font->glyphBitmap[c]) {
        *bitmap = font->glyphBitmap[c];
        *rowLength = font->glyphBitmapWidth[c];
        *metrics = font->glyphMetrics[c];
        return true;
    }
    GlyphMetrics m{};
    if (!loadGlyph(font, c, true, &m)) return false;
    // Cached rows must fit the 8-bit width and height fields of the cache.
    if (m.blackBoxWidth > 252 || m.blackBoxHeight > 255) {
        m.blackBoxWidth = std::min<uint32_t>(m.blackBoxWidth, 252);
        m.blackBoxHeight = std::min<uint32_t>(m.blackBoxHeight, 255);
    }
    int32_t row = int32_t((m.blackBoxWidth + 3) & ~3u);
    size_t bytes = size_t(row) * m.blackBoxHeight;
    auto* bits = static_cast<uint8_t*>(memAlloc(bytes > 0 ? bytes : 1));
    if (bits) {
        std::memset(bits, 0, bytes > 0 ? bytes : 1);
        const FT_Bitmap& bm = faceOf(font)->glyph->bitmap;
        for (uint32_t y = 0; y < m.blackBoxHeight && y < bm.rows; ++y)
            for (uint32_t x = 0; x < m.blackBoxWidth && x < bm.width; ++x)
                bits[y * row + x] = coverage65(bitmapCoverage(bm, x, y));
    }
    if (c < uint32_t(kGuiFontCacheSize)) {
        font->advance[c] = advanceEntry(m);
        font->glyphMetrics[c] = m;
        if (bits) {
            font->glyphBitmap[c] = bits;
            font->glyphBitmapWidth[c] = uint8_t(row);
            font->glyphBitmapHeight[c] = uint8_t(m.blackBoxHeight);
        }
    } else {
        *scratch = bits;
    }
    *bitmap = bits;  // null: drawn without ink, the pen still advances
    *rowLength = row;
    *metrics = m;
    return true;
}

namespace {

// Width of one code unit for measuring: the cached advance once known, else the
// cell increment of a metrics query (which then fills the advance entry); the
// same width the pen of drawing moves by (penAdvance).
int32_t measureUnit(GuiFont* font, uint32_t c) {
    if (c < uint32_t(kGuiFontCacheSize) && font->advance[c] != 255) return font->advance[c];
    GlyphMetrics m{};
    if (!loadGlyph(font, c, false, &m)) return 0;
    if (c < uint32_t(kGuiFontCacheSize)) {
        font->advance[c] = advanceEntry(m);
        if (!font->glyphBitmap[c]) font->glyphMetrics[c] = m;
    }
    return m.cellIncX;
}

// Image fonts: glyph g = (c - 32) mod 256, proportional widths with flag 0x1.
int32_t imageGlyphWidth(const GuiFont* font, uint32_t c) {
    uint32_t g = (c - 32) & 0xFF;
    return (font->flags & 0x1) ? font->advance[g] : font->cellWidth;
}

}  // namespace

int32_t penAdvance(const GuiFont* font, uint32_t c, const GlyphMetrics& m) {
    if (c < uint32_t(kGuiFontCacheSize) && font->advance[c] != 255) return font->advance[c];
    return m.cellIncX;
}

int32_t measurePrefixWidth(const char16_t* text, GuiFont* font, int32_t n) {
    if (!text || !font) return 0;
    int32_t width = 0;
    for (int32_t i = 0; i < n && text[i]; ++i) {
        if (font->flags & kGuiFontOutline) width += measureUnit(font, text[i]);
        else width += imageGlyphWidth(font, text[i]) + font->spacing;
    }
    return width;
}

int32_t measureTextWidth(const char16_t* text, GuiFont* font) {
    return measurePrefixWidth(text, font, INT32_MAX);
}

void equaliseDigitWidths(GuiFont* font) {
    if (!font || !(font->flags & kGuiFontOutline)) return;
    GuiCanvas none = makeCanvas(ImageView{});
    drawWindowText(none, u"0123456789", font, 0, 0, 1);
    uint8_t widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        if (font->advance[d] != 255 && font->advance[d] > widest) widest = font->advance[d];
    for (char16_t d = u'0'; d <= u'9'; ++d) font->advance[d] = widest;
}
