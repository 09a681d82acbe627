// The font chooser: the installed fonts as a list of names with the
// selection in the middle row, a FreeType sample of the selected font below,
// and, in colour mode, the colours of the current waypoint's text style.
//
// Sections
//   1. State and the text style
//   2. The list
//   3. The preview
//   4. The dialog
#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"
#include "dialogs/text_style_colours.h"

#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "maps/maps.h"
#include "platform/keys.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// ---- 1. State and the text style ------------------------------------------------------

namespace {

// Runs a modal font picker whose scroll position is the index of the selected font, so the list,
// the preview and the result are all worked out from that one number. FontChooserDialog fills the
// shared state fc, adds the controls and runs the event loop; a key or click that moves the
// position ends in drawFontList, which draws the rows around the middle one and passes the
// selected file to renderFontPreview. Geometry and font list must be in fc before anything is
// drawn, because the drawing functions read them from there. Colour edits stay in local copies
// until Ok writes them back.
constexpr int32_t kGlyphCapacity = 1024;
// The selected font sits in row 5 of rows 0 to 10, with five rows above and five below. The 10
// added to the font count for the scroll total is those two margins together.
constexpr int32_t kVisibleRows = 11, kMiddleRow = 5;
constexpr uint32_t kOkId = 100, kCancelId = 101, kFontColourId = 102, kBorderToggleId = 103, kBorderColourId = 104,
                   kScrollId = 200, kUpId = 201, kDownId = 202, kListId = 203, kCaptionId = 300, kTitleId = 1000;
constexpr UiTextId kUiTextChooseFont = 278, kUiTextChooseColor = 267, kUiTextOn = 83, kUiTextOff = 84,
                   kUiTextFontColor = 280, kUiTextBorder = 282, kUiTextBorderColor = 284, kUiTextColorSettings = 295;
const char kSample[] = "ABC abc 123";

// Kept at file level because drawFontList is handed to the scroll bar as a callback without
// arguments. originX, originY and listTop are window coordinates; the other sizes are plain pixel
// lengths. The glyph arrays hold live handles only while renderFontPreview runs, since it releases
// them before it returns.
struct FontChooserState {
    int32_t originX, originY;
    int32_t width, height;
    int32_t listWidth, rowHeight, listTop;
    FontListNode* fontList;
    int32_t fontCount;
    int32_t withColour;
    ControlList* controls;
    FT_Glyph glyphs[kGlyphCapacity];
    FT_Vector glyphPositions[kGlyphCapacity];
};
FontChooserState fc{};

// Pixel bounds of the laid-out sample with y growing upwards, as FreeType has it, so yMax is the
// height of the top edge above the baseline.
struct GlyphBox {
    int32_t xMin, yMin, xMax, yMax;
};

GuiWindow* chooserWindow() { return mainWindowRecord.mainWindow; }

// Takes x and y as offsets from the dialog's corner and adds the origin itself, so callers must
// not pass window coordinates.
void fillInset(int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint8_t* f = dialogSkin.insetFill;
    fillWindowRect(chooserWindow(), fc.originX + x, fc.originY + y, w, h, f[0], f[1], f[2]);
}

}  // namespace

// Walks the chain from its head: an index past the end gives null, and a negative one gives the
// first node because the loop does not run.
FontListNode* findFontNode(int32_t index) {
    FontListNode* node = fc.fontList;
    for (int32_t i = 0; node && i < index; ++i) node = node->next;
    return node;
}

// ---- 2. The list -------------------------------------------------------------------------

void drawFontList() {
    // Without controls there is no scroll position to read, and an empty list leaves both the list
    // box and the preview as they were.
    if (fc.fontCount <= 0 || !fc.controls) return;
    GuiWindow* w = chooserWindow();
    fillInset(18, 49, 320, 220);
    const int32_t p = getScrollPosition(fc.controls, kScrollId);
    // Near the top the list starts lower down so that the selection still lands in row 5. Position
    // 2 puts font 0 in row 3 and font 2 in row 5; position 8 starts with font 3 in row 0, which
    // puts font 8 in row 5.
    const int32_t firstRow = p <= kMiddleRow ? kMiddleRow - p : 0;
    FontListNode* node = findFontNode(p <= kMiddleRow ? 0 : p - kMiddleRow);
    if (p > kMiddleRow && !findFontNode(p - kMiddleRow)) return;
    GuiFont* font = dialogSkin.fonts[0];
    // The font object is shared with the other dialogs' captions, so its colour is remembered here
    // and put back after the rows are drawn.
    const uint32_t colour = font ? getFontColor(font) : 0;
    for (int32_t row = firstRow; row < kVisibleRows && node; ++row, node = node->next) {
        // The highlight goes down before the name so the text lies on top of it. Its y of 149 is
        // the list's top, 49, plus five rows of 20 pixels.
        if (row == kMiddleRow)
            fillWindowRect(w, fc.originX + 18, fc.originY + 149, 320, 20, 154, 151, 152);
        if (!font) continue;
        setFontColor(font, 0x202020);
        drawWindowText(w, node->displayName, font, fc.originX + 28, fc.originY + 54 + fc.rowHeight * row, 0);
    }
    if (font) setFontColor(font, colour);
    // Each redraw of the list that gets this far also reopens the selected font file and renders
    // its sample, so calling drawFontList has a real cost.
    if (FontListNode* selected = findFontNode(p)) renderFontPreview(selected->fileName);
}

// Turns a click in window coordinates into a new position by its distance from the middle row. At
// position 12, a click 150 pixels below the first row's top hits row 7 and moves to 12 + 7 - 5 =
// 14. Clicks outside the eleven rows are ignored. The caller redraws the list.
void clickFontList(int32_t x, int32_t y, uint32_t scrollBarId) {
    if (!fc.controls) return;
    if (x < fc.originX + 18 || x >= fc.originX + 18 + fc.listWidth || y < fc.listTop + 4 ||
        y >= fc.listTop + 4 + kVisibleRows * fc.rowHeight)
        return;
    const int32_t total = getScrollTotal(fc.controls, scrollBarId);
    int32_t p = getScrollPosition(fc.controls, scrollBarId) + (y - fc.listTop - 4) / fc.rowHeight - kMiddleRow;
    // The last position is total - 11, the index of the last font: 30 fonts give a total of 40 and
    // a last position of 29. Clicks on the blank rows above the first font or below the last one
    // therefore select that font.
    if (p < 0) p = 0;
    else if (p + 10 >= total) p = total - 11;
    setScrollPosition(chooserWindow(), fc.controls, scrollBarId, p);
}

// ---- 3. The preview ----------------------------------------------------------------------------

namespace {

// Takes the count by reference and zeroes it, so a second call with the same variable frees
// nothing twice.
void releaseGlyphs(int32_t& n) {
    for (int32_t k = 0; k < n; ++k) FT_Done_Glyph(fc.glyphs[k]);
    n = 0;
}

// Lays the sample out at the face's current size: the count of glyphs kept.
int32_t layOutSample(FT_Face face) {
    int32_t n = 0, penX = 0;
    FT_UInt previous = 0;
    for (const char* c = kSample; *c && n < kGlyphCapacity; ++c) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(*c)));
        // Glyph index 0 doubles as "no previous glyph", so the first character gets no kerning.
        // Kerning and advances come in 1/64 pixel and are shifted down to whole pixels: an advance
        // of 1344 moves the pen by 21.
        if (FT_HAS_KERNING(face) && previous && index) {
            FT_Vector kerning{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning) == 0) penX += int32_t(kerning.x >> 6);
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        FT_Glyph glyph = nullptr;
        // FT_Get_Glyph makes a copy that the caller owns. The face has a single glyph slot, which
        // the next FT_Load_Glyph overwrites, so the slot itself could not be kept.
        if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
        fc.glyphs[n] = glyph;
        fc.glyphPositions[n] = FT_Vector{penX, 0};
        penX += int32_t(face->glyph->advance.x >> 6);
        previous = index;
        ++n;
    }
    return n;
}

// One glyph's coverage, one byte a pixel: 8-bit grey as it is, 1-bit expanded; false for other modes.
bool coverageOf(const FT_Bitmap& b, std::vector<uint8_t>& out) {
    const int32_t w = int32_t(b.width), h = int32_t(b.rows);
    out.assign(size_t(w) * size_t(h), 0);
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY && b.pixel_mode != FT_PIXEL_MODE_MONO) return false;
    for (int32_t i = 0; i < h; ++i) {
        // Rows are read top to bottom whichever way the bitmap is stored. With a negative pitch
        // the top row is last in memory: for 4 rows and a pitch of -8, row 0 is at offset 24 and
        // row 3 at offset 0. In 1-bit rows the leftmost pixel is the highest bit, so pixel 10 is
        // bit 0x20 of byte 1.
        const uint8_t* row = b.buffer + (b.pitch >= 0 ? i : i - (h - 1)) * b.pitch;
        for (int32_t j = 0; j < w; ++j)
            out[size_t(i) * w + j] = b.pixel_mode == FT_PIXEL_MODE_GRAY ? row[j]
                                     : (row[j >> 3] & (0x80 >> (j & 7)))  ? 255
                                                                          : 0;
    }
    return true;
}

// Draws a glyph's coverage in the sample colour, clipped to the preview box's inside.
void drawGlyphClipped(GuiWindow* w, const std::vector<uint8_t>& coverage, int32_t gw, int32_t gh, int32_t x, int32_t y) {
    // The preview's inset box less a 4-pixel border on each side, the same rectangle that
    // renderFontPreview clears. Painting outside it would leave marks that the next preview does
    // not erase.
    const int32_t boxX = fc.originX + 18, boxY = fc.originY + 283, boxW = 348, boxH = 72;
    const int32_t x0 = std::max(x, boxX), y0 = std::max(y, boxY);
    const int32_t x1 = std::min(x + gw, boxX + boxW), y1 = std::min(y + gh, boxY + boxH);
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t cw = x1 - x0, ch = y1 - y0;
    // The image is one flat grey, 32 in each channel like the list's 0x202020 text; the glyph's
    // shape comes entirely from the mask. A glyph starting 3 pixels left of the box has its mask
    // read from column 3 of the coverage.
    std::vector<uint8_t> image(size_t(cw) * ch * 3, 32), mask(size_t(cw) * ch);
    for (int32_t i = 0; i < ch; ++i)
        for (int32_t j = 0; j < cw; ++j) mask[size_t(i) * cw + j] = coverage[size_t(y0 - y + i) * gw + (x0 - x + j)];
    blitImage(w, image.data(), x0, y0, cw, ch, kImageRgb, mask.data());
}

}  // namespace

static GlyphBox measureGlyphStringBox(int32_t n) {
    // Starts inside out so that the first glyph sets all four edges. With no glyphs it stays
    // inverted, which the test after the loop turns into an empty box at zero.
    GlyphBox box{32000, 32000, -32000, -32000};
    for (int32_t k = 0; k < n; ++k) {
        FT_BBox b{};
        FT_Glyph_Get_CBox(fc.glyphs[k], FT_GLYPH_BBOX_PIXELS, &b);
        box.xMin = std::min(box.xMin, int32_t(b.xMin + fc.glyphPositions[k].x));
        box.yMin = std::min(box.yMin, int32_t(b.yMin + fc.glyphPositions[k].y));
        box.xMax = std::max(box.xMax, int32_t(b.xMax + fc.glyphPositions[k].x));
        box.yMax = std::max(box.yMax, int32_t(b.yMax + fc.glyphPositions[k].y));
    }
    if (box.xMin > box.xMax) box = GlyphBox{0, 0, 0, 0};
    return box;
}

// Clears the box before anything can fail, so a font that cannot be found or opened shows an empty
// preview and not the previous font's sample. Drawing goes to the window's back buffer; presenting
// it is left to others.
void renderFontPreview(const char16_t* fileName) {
    GuiWindow* w = chooserWindow();
    fillInset(18, 283, 348, 72);
    std::string path;
    if (!findFontFilePath(fileName, &path)) return;
    // The library handle is global and created on first use; it is not released here, so later
    // previews reuse it.
    if (!freeTypeLibrary && FT_Init_FreeType(&freeTypeLibrary) != 0) return;
    FT_Face face = nullptr;
    if (FT_New_Face(freeTypeLibrary, path.c_str(), 0, &face) != 0) return;
    int32_t n = 0;
    GlyphBox box{};
    // Shrinks until the sample fits; stops at one pixel, or when the face
    // cannot take a size (a bitmap font), with the last layout it took.
    for (int32_t size = 36; size >= 1; size = size * 2 / 3) {
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel. The sizes tried are 36, 24,
        // 16, 10, 6, 4, 2 and 1. The old glyphs are released only after the face accepts the new
        // size, which is what keeps the last good layout when it refuses.
        if (FT_Set_Char_Size(face, size * 64, size * 64, 72, 72) != 0) break;
        releaseGlyphs(n);
        n = layOutSample(face);
        box = measureGlyphStringBox(n);
        if ((box.xMax - box.xMin < 340 && box.yMax - box.yMin < 64) || size == 1) break;
    }
    const int32_t textWidth = box.xMax - box.xMin, textHeight = box.yMax - box.yMin;
    std::vector<uint8_t> coverage;
    for (int32_t k = 0; k < n; ++k) {
        FT_Glyph bitmapGlyph = fc.glyphs[k];
        // The final 0 tells FreeType to keep the source glyph, which stays in fc.glyphs for
        // releaseGlyphs. A glyph that is already a bitmap comes back as the same pointer, hence
        // the comparison before FT_Done_Glyph below; without it that glyph would be freed twice.
        if (FT_Glyph_To_Bitmap(&bitmapGlyph, FT_RENDER_MODE_NORMAL, nullptr, 0) != 0) continue;
        const auto* bg = reinterpret_cast<FT_BitmapGlyph>(bitmapGlyph);
        if (coverageOf(bg->bitmap, coverage) && !coverage.empty())
            drawGlyphClipped(w, coverage, int32_t(bg->bitmap.width), int32_t(bg->bitmap.rows),
                             fc.originX + 14 + (356 - textWidth) / 2 + int32_t(fc.glyphPositions[k].x) + bg->left,
                             fc.originY + 279 + (80 - textHeight) / 2 + box.yMax - bg->top);
        if (bitmapGlyph != fc.glyphs[k]) FT_Done_Glyph(bitmapGlyph);
    }
    releaseGlyphs(n);
    FT_Done_Face(face);
}

// ---- 4. The dialog -------------------------------------------------------------------------------

namespace {

// The colours the dialog edits (copies), written to the style only on Ok.
using ColourCopies = TextStyleColours;

// Changes the button's stored pictures and not the screen, so the caller has to draw the control
// afterwards. The fallback needs those pictures to exist already, and it ignores both the flags
// and the alpha byte.
void paintSwatch(ControlList* list, uint32_t id, uint32_t argb, int32_t flags) {
    if (dialogSkin.setColorButtonSwatch) {
        dialogSkin.setColorButtonSwatch(list, id, argb, flags);
        return;
    }
    // The plain face: a square of the colour at the right end of each state picture.
    const int32_t k = findControl(list, id);
    if (k < 0) return;
    const Control& c = list->items[k];
    for (const uint8_t* image : {c.normalImage, c.hoverImage, c.pressedImage})
        if (image)
            fillRectRgb(ImageView{const_cast<uint8_t*>(image), c.width, c.height, c.width}, c.width - 30, 4, 24,
                        c.height - 8, uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
}

// Draws everything except the dialog box itself, which the caller paints once beforehand. Panels
// and inset boxes come first because controls, texts and the font list lie on top of them. It is
// used again after a colour has been picked.
void drawFontChooserFrame(DialogFrame& frame, int32_t withColour) {
    GuiWindow* w = frame.window();
    ControlList* list = frame.controls();
    frame.drawPanel(10, 41, 366, 324);
    frame.drawPanel(177, fc.height - 45, 199, 32);
    frame.drawInsetBox(14, 45, 328, 228);
    frame.drawInsetBox(14, 279, 356, 80);
    if (withColour == 1) {
        frame.drawPanel(10, 369, 366, 108, true);
        if (GuiFont* grey = dialogSkin.fonts[1]) {
            const UiTextId captions[3] = {kUiTextFontColor, kUiTextBorder, kUiTextBorderColor};
            for (uint32_t k = 0; k < 3; ++k) drawLabelText(w, list, kCaptionId + k, uiText(captions[k]), grey);
        }
        if (dialogSkin.fonts[0])
            drawWindowText(w, uiText(kUiTextColorSettings), dialogSkin.fonts[0], fc.originX + 20, fc.originY + 376, 0);
    }
    frame.drawTitle(kTitleId, uiText(kUiTextChooseFont));
    for (uint32_t id : {kOkId, kCancelId, kUpId, kDownId}) blitControlImage(w, list, id);
    // Keeps the still preview from being copied over the dialog; DialogFrame::open() has saved the
    // earlier value.
    if (dialogHost.stillPreviewSuppressed) *dialogHost.stillPreviewSuppressed = 1;
    drawControlList(w, list);
    drawFontList();
}

void addColourControls(DialogFrame& frame, const ColourCopies& copies) {
    ControlList* list = frame.controls();
    frame.addButton(155, 393, 215, 24, kFontColourId);
    // addToggle takes window coordinates, so the origin is added by hand, unlike the frame's own
    // adders. The three control rows are 28 pixels apart, at 393, 421 and 449, and the caption
    // labels follow the same step from 395.
    addToggle(list, fc.originX + 155, fc.originY + 421, 215, 24, kControlSmoothFade, kBorderToggleId, copies.borderOn,
              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    frame.addButton(155, 449, 215, 24, kBorderColourId);
    for (uint32_t k = 0; k < 3; ++k) frame.addLabel(0, 395 + 28 * int32_t(k), 150, 23, kControlAlignRight, kCaptionId + k);
    frame.renderToggle(kBorderToggleId, uiText(kUiTextOff), uiText(kUiTextOn), dialogSkin.checkMarkIcons,
                       dialogSkin.checkMarkIcons + 3);
    frame.renderColourButton(kFontColourId, uiText(kUiTextChooseColor));
    frame.renderColourButton(kBorderColourId, uiText(kUiTextChooseColor));
    // The swatches come after the button faces, because the fallback in paintSwatch paints into
    // pictures those calls create.
    paintSwatch(list, kFontColourId, copies.fontColour, 0);
    paintSwatch(list, kBorderColourId, copies.borderColour, 1);
    frame.showControls({kBorderToggleId, kFontColourId, kBorderColourId});
    if (copies.borderOn != 1) setControlDisabled(nullptr, list, kBorderColourId, 1);
}

}  // namespace

// Returns a node of the caller's own list, or null on cancel, when the loop ends without an
// answer, or when the control list cannot be built. withColour must be exactly 1 for the colour
// section to appear.
FontListNode* FontChooserDialog(FontListNode* fontList, int32_t fontCount, const char16_t* currentFileName,
                                int32_t withColour, int32_t areaWidth, int32_t areaHeight) {
    DialogFrameOptions options;
    options.clampPlacement = true;
    options.answerKeys = true;
    options.presentOnTimer = false;
    DialogFrame frame("font", options);
    frame.open();
    // The previous state is put back on both ways out, so a chooser opened while another is up
    // does not leave the outer one with wrong coordinates or a wrong list.
    const FontChooserState saved = fc;
    fc.width = 388;
    // The colour section adds 112 pixels, its 108-pixel panel plus a gap of 4. The Ok and Cancel
    // row is placed from the bottom edge and moves down with it.
    fc.height = withColour == 1 ? 526 : 414;
    fc.listWidth = 328;
    fc.rowHeight = 20;
    fc.fontList = fontList;
    fc.fontCount = fontList ? fontCount : 0;
    fc.withColour = withColour;
    frame.place(fc.width, fc.height, areaWidth, areaHeight);
    fc.originX = frame.x(), fc.originY = frame.y();
    fc.listTop = fc.originY + 45;
    // The code below makes 13 add calls at most: seven for the plain chooser and six more in
    // colour mode. Raise the capacity when adding controls beyond it.
    if (!frame.build(20)) {
        fc = saved;
        frame.close(0);
        return nullptr;
    }
    ControlList* list = fc.controls = frame.controls();

    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleId);
    frame.addButton(183, fc.height - 41, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(277, fc.height - 41, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    int32_t selection = 0;
    {
        FontListNode* node = fc.fontList;
        // File names are compared exactly, including case. When none matches, or no current name
        // is given, the first font stays selected.
        for (int32_t i = 0; node && i < fc.fontCount; ++i, node = node->next)
            if (currentFileName && std::u16string(node->fileName) == currentFileName) {
                selection = i;
                break;
            }
    }
    const uint8_t* const* bar = dialogSkin.listScrollBarPieces;
    const uint8_t* const* arrows = dialogSkin.listScrollButtonImages;
    // With the total at the font count plus 10 and eleven rows visible, the positions run from 0
    // to the last font's index, so the position needs no conversion.
    addScrollBar(list, fc.originX + 350, fc.originY + 68, 10, 182, 0, kScrollId, selection, fc.fontCount + 10,
                 kVisibleRows, 12, 1, bar[0], bar[1], bar[2], bar[3], bar[4], bar[5], drawFontList);
    frame.addButton(342, 45, 28, 18, kUpId, arrows[kScrollUpNormal], arrows[kScrollUpHover], arrows[kScrollUpPressed]);
    frame.addButton(342, 255, 28, 18, kDownId, arrows[kScrollDownNormal], arrows[kScrollDownHover],
                    arrows[kScrollDownPressed]);
    // Only faces made here are handed to the frame for freeing; the arrow pictures from the skin
    // are shared and must not be.
    if (!arrows[kScrollUpNormal] && renderPlainButtonFace(list, kUpId, u"^")) frame.adoptBitmaps(kUpId);
    if (!arrows[kScrollDownNormal] && renderPlainButtonFace(list, kDownId, u"v")) frame.adoptBitmaps(kDownId);
    addImageArea(list, fc.originX + 18, fc.originY + 49, 328, 220, 0, kListId, nullptr);
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));
    ColourCopies copies{0xFFFFFFFF, 0xFF000000, 0};
    // When no style can be read, the dialog still shows the default copies, but haveStyle stays
    // false and Ok writes nothing back.
    const bool haveStyle = withColour == 1 && readCurrentTextStyleColours(&copies);
    if (withColour == 1) addColourControls(frame, copies);
    frame.showControls({kOkId, kCancelId, kScrollId, kUpId, kDownId, kListId});

    frame.drawDialogBox();
    drawFontChooserFrame(frame, withColour);
    redrawWindowNow(frame.window());

    const int32_t total = fc.fontCount + 10;
    auto setPosition = [&](int32_t p) { setScrollPosition(frame.window(), list, kScrollId, p); };
    auto up = [&] {
        const int32_t p = getScrollPosition(list, kScrollId);
        if (p > 0) setPosition(p - 1);
    };
    auto down = [&] {
        const int32_t p = getScrollPosition(list, kScrollId) + 1;
        // With 30 fonts the total is 40: a step to 29 passes as 39 < 40, and a step to 30 is
        // refused.
        if (p + 10 < total) setPosition(p);
    };
    auto ok = [&] {
        if (haveStyle) writeCurrentTextStyleColours(copies);
        frame.finish(0);
    };
    // The colour is edited through a four-byte copy and stored in the local copies, so cancelling
    // the chooser still discards it. The full redraw puts the new swatch on screen, and it
    // includes the font list.
    auto pickColour = [&](uint32_t id, uint32_t* colour, int32_t flags) {
        uint8_t bytes[4];
        std::memcpy(bytes, colour, 4);
        ColorRequester(bytes, flags, frame.window()->width, frame.window()->height);
        std::memcpy(colour, bytes, 4);
        paintSwatch(list, id, *colour, flags);
        drawFontChooserFrame(frame, withColour);
    };
    // Cases that move the selection break out to the drawFontList call at the end; the others
    // return, either because the loop is ending or because the list has not changed.
    frame.run([&](const GuiEvent& e) {
        if (e.code == kGuiEventKeyDown) {
            // Return and Escape answer once per press: the repeats of a key held down (the
            // one that opened the chooser or closed what came before) answer nothing.
            if ((e.key == kVkReturn || e.key == kVkEscape) && heldKeyRepeats(frame.window())) return;
            switch (e.key) {
            case kVkReturn: return ok();
            case kVkEscape: return frame.finish(1);
            case kVkEnd: if (total - 1 < total) setPosition(total - 11); break;
            case kVkHome: if (10 < total) setPosition(0); break;
            case kVkUp: up(); break;
            case kVkDown: down(); break;
            default: return;
            }
        } else {
            // The event carries an index into the control list, negative when no control is meant,
            // so it has to be checked before it is used as a subscript.
            if (e.control < 0) return;
            switch (list->items[e.control].id) {
            case kOkId: return ok();
            case kCancelId: return frame.finish(1);
            case kFontColourId: return pickColour(kFontColourId, &copies.fontColour, 0);
            case kBorderColourId: return pickColour(kBorderColourId, &copies.borderColour, 1);
            case kBorderToggleId:
                copies.borderOn = uint8_t(getToggleState(list, kBorderToggleId));
                setControlDisabled(frame.window(), list, kBorderColourId, copies.borderOn == 1 ? 0 : 1);
                return;
            case kUpId: up(); break;
            case kDownId: down(); break;
            case kListId: clickFontList(e.x, e.y, kScrollId); break;
            default: return;
            }
        }
        drawFontList();
    });
    // The position is read before close() frees the control list, and the node is looked up before
    // fc is restored, since findFontNode walks fc.fontList.
    const int32_t p = getScrollPosition(list, kScrollId);
    const bool chosen = frame.result() == 0;
    frame.close(0);
    FontListNode* result = chosen ? findFontNode(p) : nullptr;
    fc = saved;
    return result;
}
