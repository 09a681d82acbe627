// choice_skins.cpp: choice buttons (one cell per entry in every state bitmap:
// the closed look in normal and hover, the pop-up look in pressed and the on
// set), the two list-button skins and the picture, centred and left-aligned
// choice skins. Built on first draw, a choice makes its closed look when it is
// first drawn and its pop-up sheets when it first pops up.
#include "gui/skins/skin_common.h"
#include "gui/skins/skins_on_first_use.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace skin_detail;

namespace {

constexpr int32_t kPopupCaptionX = 10;
constexpr int32_t kClosedCaptionX = 43;
const uint8_t kPopupGrey[3] = {32, 32, 32};

// The six bitmaps and the mask of a control with `cells` cells. A bitmap this
// build does not make (gui/skins/skins_on_first_use.h) is null, and so are its cells.
struct Cells {
    Control* c = nullptr;
    uint8_t* b[6] = {};   // normal, hover, pressed, on normal, on hover, on pressed
    uint8_t* mask = nullptr;
    int32_t w = 0, h = 0;
    uint8_t* cell(int k, int32_t i) const { return b[k] ? b[k] + size_t(i) * w * h * 3 : nullptr; }
    uint8_t* maskCell(int32_t i) const { return mask ? mask + size_t(i) * w * h : nullptr; }
    // Slices of a three-slice set into cell i of bitmap k, when this build makes it.
    void fill(int k, int32_t i, uint8_t* const* set, int32_t slice) const {
        if (uint8_t* d = cell(k, i)) fillSlices(d, w, h, 3, slicesOf(set, slice), 16, 32);
    }
    void caption(int k, int32_t i, const char16_t* text, int32_t x, int32_t y, const uint8_t rgb[3]) const {
        if (uint8_t* d = cell(k, i)) drawCaption(d, w, h, text, x, y, rgb);
    }
    void swatchFace(int k, int32_t i) const {
        if (uint8_t* d = cell(k, i)) buildSwatchFace(d, w, h, k, choiceArrowIcons[k]);
    }
};

// Allocates what is absent of what this build makes: the six bitmaps (or the
// first three) and the mask.
bool allocateCells(Control* c, int32_t cells, int32_t bitmaps, Cells& out) {
    if (!c || cells < 0) return false;
    out.c = c;
    out.w = c->width;
    out.h = c->height;
    size_t maskBytes = size_t(out.w) * out.h * size_t(cells);
    if (!ensureStateBitmaps(*c, bitmaps, maskBytes * 3, maskBytes)) return false;
    for (int i = 0; i < bitmaps; ++i) out.b[i] = wantedBitmap(*c, i);
    out.mask = wanted(kMaskState) ? writable(c->alphaMask) : nullptr;
    return true;
}

// The pop-up cells' backgrounds and the mask of cell i.
void buildPopupCells(const Cells& k, int32_t i) {
    k.fill(2, i, captionButtonPieces, kSlicePressed);
    k.fill(3, i, popupCellPieces, kSliceNormal);
    k.fill(4, i, popupCellPieces, kSliceHover);
    k.fill(5, i, popupCellPieces, kSliceSelected);
    if (uint8_t* mask = k.maskCell(i)) buildCaptionMask(mask, k.w, k.h);
}

// The closed look with the list piece at the right end (centred and left-aligned variants).
void buildListEndCells(const Cells& k, int32_t i) {
    const uint8_t* arrows[2] = {listArrowPiece, listArrowHoverPiece};
    for (int b : {0, 1}) {
        k.fill(b, i, captionButtonPieces, b == 0 ? kSliceNormal : kSliceHover);
        if (uint8_t* d = k.cell(b, i)) copyPiece(d, k.w, k.h, arrows[b], 3, 27, 32, k.w - 27);
    }
    buildPopupCells(k, i);
}

// Pop-up caption into the pressed and on cells: caption colour 1, grey on the plain entries.
void drawPopupCaption(const Cells& k, int32_t i, const char16_t* text, int32_t x, int32_t y) {
    uint8_t colour[3];
    captionColourBytes(1, colour);
    for (int b : {2, 4, 5}) k.caption(b, i, text, x, y, colour);
    k.caption(3, i, text, x, y, kPopupGrey);
}

void drawClosedCaption(const Cells& k, int32_t i, const char16_t* text, int32_t x, int32_t y) {
    uint8_t colour[3];
    captionColourBytes(1, colour);
    for (int b : {0, 1}) k.caption(b, i, text, x, y, colour);
}

// A build of every state replaces a maker kept for the control; a build of
// some states is run by that maker (or beside it).
void forgetMakerOfWholeBuild(Control* c) {
    if (c && wantedStates() == kAllStates) forgetPendingImages(*c);
}

int32_t limitFor(int32_t w, int32_t slack) { return w - slack < 20 ? w : w - slack; }

// Shared frame of the text variants: saved font colour, cells, entries.
using CellPainter = void (*)(const Cells& k, int32_t i, char16_t* entry);

int32_t renderTextCells(Control* c, const char16_t* entries, int32_t n, void (*background)(const Cells&, int32_t),
                        CellPainter paint) {
    Cells k;
    forgetMakerOfWholeBuild(c);
    if (!c || !allocateCells(c, n, 6, k)) return -1;
    uint32_t saved = captionFont() ? getFontColor(captionFont()) : 0;
    const char16_t* at = entries;
    char16_t entry[256];
    for (int32_t i = 0; i < n; ++i) {
        background(k, i);
        at = nextEntry(at, entry);
        paint(k, i, entry);
    }
    if (captionFont()) setFontColor(captionFont(), saved);
    return 0;
}

void choiceBackground(const Cells& k, int32_t i) {
    k.swatchFace(0, i);
    k.swatchFace(1, i);
    buildPopupCells(k, i);
}

// The closed caption starts at x 43, beside the field: cut to w - 47 it ends
// 4 pixels inside the right cap, as the pop-up's w - 14 from x 10 does (a cut
// to w - 40 ran 3 pixels past the button's edge).
constexpr int32_t kClosedSlack = kClosedCaptionX + 4;

void choiceCaptions(const Cells& k, int32_t i, char16_t* entry) {
    int32_t y = (k.h - captionFontHeight() - 5) / 2 + 1;
    shortenCaption(entry, limitFor(k.w, 14));
    drawPopupCaption(k, i, entry, kPopupCaptionX, y);
    shortenCaption(entry, limitFor(k.w, kClosedSlack));
    drawClosedCaption(k, i, entry, kClosedCaptionX, y);
}

void centredCaptions(const Cells& k, int32_t i, char16_t* entry) {
    int32_t y = (k.h - captionFontHeight() - 5) / 2;
    shortenCaption(entry, limitFor(k.w, 14));
    drawPopupCaption(k, i, entry, k.w / 2 - captionWidth(entry) / 2, y);
    shortenCaption(entry, limitFor(k.w, 40));
    drawClosedCaption(k, i, entry, (k.w - 26) / 2 - captionWidth(entry) / 2, y);
}

void leftAlignedCaptions(const Cells& k, int32_t i, char16_t* entry) {
    int32_t y = (k.h - captionFontHeight() - 5) / 2;
    drawPopupCaption(k, i, entry, kPopupCaptionX, y);
    drawClosedCaption(k, i, entry, kPopupCaptionX, y);
}

// List buttons: three bitmaps of n cells, captions centred and unshortened.
int32_t renderListCells(ControlList* list, uint32_t id, const char16_t* entries, int32_t n, bool compact) {
    Cells k;
    if (!allocateCells(controlById(list, id), n, 3, k)) return -1;
    uint8_t* const* set = compact ? compactButtonPieces : captionButtonPieces;
    const int32_t cap = compact ? 12 : 16, rows = compact ? 24 : 32;
    uint8_t colour[3];
    captionColourBytes(1, colour);
    if (captionFont()) setFontColor(captionFont(), packRgb(colour));
    const char16_t* at = entries;
    char16_t entry[256];
    for (int32_t i = 0; i < n; ++i) {
        fillSlices(k.cell(0, i), k.w, k.h, 3, slicesOf(set, kSliceNormal), cap, rows);
        fillSlices(k.cell(1, i), k.w, k.h, 3, slicesOf(set, kSliceHover), cap, rows);
        fillSlices(k.cell(2, i), k.w, k.h, 3, slicesOf(set, compact ? kSlicePressed : kSliceNormal), cap, rows);
        if (!compact) copyPiece(k.cell(0, i), k.w, k.h, listArrowPiece, 3, 27, 32, k.w - 27);
        fillSlices(k.maskCell(i), k.w, k.h, 1, slicesOf(set, kSliceMask), cap, rows);
        at = nextEntry(at, entry);
        int32_t x = k.w / 2 - captionWidth(entry) / 2, y = (k.h - captionFontHeight() - 1) / 2;
        for (int b = 0; b < 3; ++b) drawCaption(k.cell(b, i), k.w, k.h, entry, x, y, colour);
    }
    return 0;
}

}  // namespace

int32_t renderChoiceButtonSkin(ControlList* list, uint32_t id, const char16_t* entries, int32_t n) {
    SkinLock lock(skinMutex());
    return renderTextCells(controlById(list, id), entries, n, choiceBackground, choiceCaptions);
}

int32_t renderCentredChoiceSkin(Control* control, const char16_t* entries, int32_t count) {
    SkinLock lock(skinMutex());
    return renderTextCells(control, entries, count, buildListEndCells, centredCaptions);
}

int32_t renderLeftAlignedChoiceSkin(ControlList* list, uint32_t id, const char16_t* entries, int32_t count) {
    SkinLock lock(skinMutex());
    return renderTextCells(controlById(list, id), entries, count, buildListEndCells, leftAlignedCaptions);
}

int32_t renderListButtonSkin(ControlList* list, uint32_t id, const char16_t* entries, int32_t n) {
    SkinLock lock(skinMutex());
    return renderListCells(list, id, entries, n, false);
}

int32_t renderCompactListButtonSkin(ControlList* list, uint32_t id, const char16_t* entries, int32_t n) {
    SkinLock lock(skinMutex());
    return renderListCells(list, id, entries, n, true);
}

namespace {

int32_t renderPictureCells(Control* control, const uint8_t* pictureStrip, int32_t count) {
    Cells k;
    forgetMakerOfWholeBuild(control);
    if (!allocateCells(control, count, 6, k)) return -1;
    uint32_t saved = captionFont() ? getFontColor(captionFont()) : 0;
    uint8_t colour[3];
    captionColourBytes(1, colour);
    const uint8_t kNumberGrey[3] = {0x20, 0x20, 0x20};
    for (int32_t i = 0; i < count; ++i) {
        choiceBackground(k, i);
        char number[16];
        char16_t label[16];
        int len = std::snprintf(number, sizeof number, "%d.", i + 1);
        for (int j = 0; j <= len; ++j) label[j] = char16_t(number[j]);
        int32_t x = 30 - captionWidth(label), y = (k.h - captionFontHeight() - 5) / 2 + 1;
        for (int b : {4, 5}) k.caption(b, i, label, x, y, colour);
        k.caption(3, i, label, x, y, kNumberGrey);
    }
    // Pictures over all six; the mask keeps the frame's shape.
    const size_t pixels = size_t(k.w) * k.h * size_t(count);
    if (pictureStrip)
        for (int b = 0; b < 6; ++b)
            for (size_t p = 0; p < pixels && k.b[b]; ++p) {
                const uint8_t* s = pictureStrip + p * 4;
                uint8_t* d = k.b[b] + p * 3;
                uint32_t a = s[3];
                for (int c = 0; c < 3; ++c) d[c] = uint8_t((d[c] * (255 - a) + s[c] * a) / 255);
            }
    if (captionFont()) setFontColor(captionFont(), saved);
    return 0;
}

}  // namespace

int32_t renderPictureChoiceSkin(ControlList* list, uint32_t id, const uint8_t* pictureStrip, int32_t count) {
    SkinLock lock(skinMutex());
    return renderPictureCells(controlById(list, id), pictureStrip, count);
}

// The states a choice holds are built again at once (a rebuild of the same
// size reuses them); each other state is made when a draw or the pop-up first
// reads it: the closed look at rest by the first draw, the hover look under
// the pointer, the four pop-up sheets by the first pop-up.
int32_t renderChoiceButtonSkinOnFirstDraw(ControlList* list, uint32_t id, const char16_t* entries, int32_t n) {
    std::u16string copy = entries ? entries : u"";
    return renderSkinOnFirstUse(list, id, [copy, n](ControlList* l, uint32_t i) {
        return renderChoiceButtonSkin(l, i, copy.c_str(), n);
    });
}

int32_t renderPictureChoiceSkinOnFirstDraw(ControlList* list, uint32_t id, const uint8_t* pictureStrip,
                                           int32_t count) {
    return renderSkinOnFirstUse(list, id, [pictureStrip, count](ControlList* l, uint32_t i) {
        return renderPictureChoiceSkin(l, i, pictureStrip, count);
    });
}
