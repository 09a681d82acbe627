// caption_skins.cpp: the caption button family (push, top-bar, start, compact,
// two-caption toggle, tab, caption toggle, small radio, radio), the list
// arrow stamp and the free functions.
#include "gui/skins/skin_common.h"

#include <algorithm>
#include <cstring>

using namespace skin_detail;

namespace {

// Draws caption buttons into bitmaps that belong to the control, one per state. The public
// renderers take the skin lock, choose the piece sets and pass them to renderPush for three states
// or renderSix for an off and an on triple; the two-caption toggle runs its own loop. The
// background is filled from slices first and the centred caption goes on top, with the font's
// colour set to match. Renderers return -1 if the control is not found or its bitmaps cannot be
// provided. The list arrow is stamped onto an image that already exists, and the free functions
// release the bitmaps and clear the pointers.
constexpr int32_t kCaptionCap = 16;
constexpr int32_t kCaptionPieceRows = 32;

// How a three-bitmap caption skin is made.
struct PushLook {
    Slices normal, hover, pressed;
    const Slices* mask;   // null: no mask
    // Both values go to fillSlices and must fit the chosen piece set: 16 and 32 for the caption
    // pieces, 12 and 24 for the compact ones.
    int32_t cap, pieceRows;
    int32_t topSlack;     // caption top = (h - font height - topSlack) / 2
};

// Shared by the push, top-bar, start and compact buttons. It takes no lock, so the caller must
// hold the skin lock. The font keeps the colour set here, unlike in renderSix, which restores it.
int32_t renderPush(ControlList* list, uint32_t id, const char16_t* caption, const PushLook& look) {
    Control* c = controlById(list, id);
    if (!c) return -1;
    const int32_t w = c->width, h = c->height;
    // Three bytes per pixel for the images and one for the mask: a 100 x 32 button needs 9600 and
    // 3200 bytes. The size_t cast comes first so the product is not computed in 32-bit integers.
    if (!ensureStateBitmaps(*c, 3, size_t(w) * h * 3, look.mask ? size_t(w) * h : 0)) return -1;
    if (look.mask && wanted(kMaskState))
        fillSlices(writable(c->alphaMask), w, h, 1, *look.mask, look.cap, look.pieceRows);
    uint8_t colour[3];
    captionColourBytes(1, colour);
    if (captionFont()) setFontColor(captionFont(), packRgb(colour));
    // A caption wider than the button gets a negative x and overhangs both sides: w = 40 and
    // caption width 60 give 20 - 30 = -10. For h = 32, font height 15 and slack 5, y is (32 - 15 -
    // 5) / 2 = 6.
    int32_t x = w / 2 - captionWidth(caption) / 2, y = (h - captionFontHeight() - look.topSlack) / 2;
    const Slices* looks[3] = {&look.normal, &look.hover, &look.pressed};
    for (int i = 0; i < 3; ++i) {
        uint8_t* b = wantedBitmap(*c, i);
        // A null bitmap means this state is not to be drawn in this call; the other states still
        // are.
        if (!b) continue;
        // Refilling the background wipes the previous caption, so rendering again with new text
        // does not draw over the old one.
        fillSlices(b, w, h, 3, *looks[i], look.cap, look.pieceRows);
        drawCaption(b, w, h, caption, x, y, colour);
    }
    return 0;
}

// How a six-bitmap caption skin fills bitmap i (0..5).
using SixFill = void (*)(const Control& c, uint8_t* bitmap, int32_t i);

// Bitmaps 0 to 2 are the off states and 3 to 5 the on states. The fill callback supplies the
// background, while layout, colours and caption are common to the tab, toggle and radio skins. The
// caller holds the skin lock.
int32_t renderSix(ControlList* list, uint32_t id, const char16_t* caption, SixFill fill, int32_t topSlack) {
    Control* c = controlById(list, id);
    if (!c) return -1;
    const int32_t w = c->width, h = c->height;
    if (!ensureStateBitmaps(*c, 6, size_t(w) * h * 3, 0)) return -1;
    // The caption colour differs between off and on, so the font's colour changes during the loop
    // and is put back at the end.
    uint32_t saved = captionFont() ? getFontColor(captionFont()) : 0;
    int32_t x = w / 2 - captionWidth(caption) / 2, y = (h - captionFontHeight() - topSlack) / 2;
    uint8_t colour[3];
    for (int i = 0; i < 6; ++i) {
        uint8_t* b = wantedBitmap(*c, i);
        if (!b) continue;
        fill(*c, b, i);
        captionColourBytes(i < 3 ? 1 : 2, colour);
        if (captionFont()) setFontColor(captionFont(), packRgb(colour));
        // i % 3 + 1 gives 1, 2, 3 for normal, hover and pressed in both triples: bitmap 4, on
        // hover, passes 2.
        drawCaption(b, w, h, caption, x, y, colour, i % 3 + 1);
    }
    if (captionFont()) setFontColor(captionFont(), saved);
    return 0;
}

// Off normal, off hover, then the pressed look for off pressed and all three on bitmaps.
constexpr int32_t kSixLooks[6] = {kSliceNormal, kSliceHover, kSlicePressed, kSlicePressed, kSlicePressed, kSlicePressed};
constexpr int32_t kSmallRadioImages[6] = {0, 1, 2, 2, 2, 2};

void fillTab(const Control& c, uint8_t* b, int32_t i) {
    fillSlices(b, c.width, c.height, 3, slicesOf(topBarButtonPieces, kSixLooks[i]), kCaptionCap, 32);
}
void fillCaptionToggle(const Control& c, uint8_t* b, int32_t i) {
    fillSlices(b, c.width, c.height, 3, slicesOf(captionButtonPieces, kSixLooks[i]), kCaptionCap, kCaptionPieceRows);
}

// The first w pixels of each row of a 73 x 26 image (the last row and column repeat beyond).
void copySmallRadio(uint8_t* dst, int32_t w, int32_t h, const uint8_t* image) {
    // Source rows are 73 pixels apart whatever w is, so row 1, column 2 is read from byte (73 + 2)
    // * 3 = 225. Clamping to row 25 and column 72 keeps reads inside the image for larger
    // controls.
    for (int32_t r = 0; r < h; ++r)
        for (int32_t col = 0; col < w; ++col)
            std::memcpy(dst + (size_t(r) * w + col) * 3, image + (size_t(std::min(r, 25)) * 73 + std::min(col, 72)) * 3, 3);
}
void fillSmallRadio(const Control& c, uint8_t* b, int32_t i) {
    copySmallRadio(b, c.width, c.height, smallRadioImages[kSmallRadioImages[i]]);
}
void fillRadio(const Control& c, uint8_t* b, int32_t i) {
    fillSlices(b, c.width, c.height, 3, slicesOf(radioSlices, kSixLooks[i]), 1, 24);
}

}  // namespace

int32_t renderButtonSkin(ControlList* list, uint32_t id, const char16_t* caption) {
    // Held until return, because the slices are picked here but read inside renderPush.
    SkinLock lock(skinMutex());
    Slices mask = slicesOf(captionButtonPieces, kSliceMask);
    PushLook look{slicesOf(captionButtonPieces, kSliceNormal), slicesOf(captionButtonPieces, kSliceHover),
                  slicesOf(captionButtonPieces, kSlicePressed), &mask, kCaptionCap, kCaptionPieceRows, 5};
    return renderPush(list, id, caption, look);
}

int32_t renderTopBarButtonSkin(ControlList* list, uint32_t id, const char16_t* caption) {
    SkinLock lock(skinMutex());
    // The top-bar look has its own colour pieces but borrows the caption button's mask, so both
    // sets need the same outline.
    Slices mask = slicesOf(captionButtonPieces, kSliceMask);
    PushLook look{slicesOf(topBarButtonPieces, kSliceNormal), slicesOf(topBarButtonPieces, kSliceHover),
                  slicesOf(topBarButtonPieces, kSlicePressed), &mask, kCaptionCap, kCaptionPieceRows, 5};
    return renderPush(list, id, caption, look);
}

int32_t renderStartButtonSkin(ControlList* list, uint32_t id, const char16_t* caption, int32_t flag) {
    SkinLock lock(skinMutex());
    uint8_t* const* set = flag ? accentButtonPieces : captionButtonPieces;
    Slices mask = slicesOf(captionButtonPieces, kSliceMask);
    // The looks are moved up one step: the normal bitmap gets the hover pieces, and hover and
    // pressed both get the pressed ones. flag changes the piece set, not the mask.
    PushLook look{slicesOf(set, kSliceHover), slicesOf(set, kSlicePressed), slicesOf(set, kSlicePressed), &mask,
                  kCaptionCap, kCaptionPieceRows, 5};
    return renderPush(list, id, caption, look);
}

int32_t renderCompactButtonSkin(ControlList* list, uint32_t id, const char16_t* caption) {
    SkinLock lock(skinMutex());
    // No mask is passed, so renderPush requests a mask size of 0 and skips the mask fill.
    PushLook look{slicesOf(compactButtonPieces, kSliceNormal), slicesOf(compactButtonPieces, kSliceHover),
                  slicesOf(compactButtonPieces, kSlicePressed), nullptr, 12, 24, 1};
    return renderPush(list, id, caption, look);
}

int32_t renderTwoCaptionToggleSkin(ControlList* list, uint32_t id, const char16_t* offCaption,
                                   const char16_t* onCaption, int32_t flag) {
    SkinLock lock(skinMutex());
    Control* c = controlById(list, id);
    if (!c) return -1;
    const int32_t w = c->width, h = c->height;
    if (!ensureStateBitmaps(*c, 6, size_t(w) * h * 3, size_t(w) * h)) return -1;
    // The row is chosen by flag and used for both triples, not just the off one. With flag set,
    // bitmap 4 takes the pressed look from the accent pieces; with flag 0, bitmap 3 takes the
    // normal caption pieces, so off and on differ only in their text.
    const int32_t offStates[2][3] = {{kSliceNormal, kSliceHover, kSlicePressed}, {kSliceHover, kSlicePressed, kSlicePressed}};
    uint8_t* const* onSet = flag ? accentButtonPieces : captionButtonPieces;
    if (wanted(kMaskState))
        fillSlices(writable(c->alphaMask), w, h, 1, slicesOf(captionButtonPieces, kSliceMask), kCaptionCap,
                   kCaptionPieceRows);
    uint8_t colour[3];
    captionColourBytes(1, colour);
    if (captionFont()) setFontColor(captionFont(), packRgb(colour));
    int32_t y = (h - captionFontHeight() - 5) / 2;
    for (int i = 0; i < 6; ++i) {
        uint8_t* b = wantedBitmap(*c, i);
        if (!b) continue;
        uint8_t* const* set = i < 3 ? captionButtonPieces : onSet;
        fillSlices(b, w, h, 3, slicesOf(set, offStates[flag ? 1 : 0][i % 3]), kCaptionCap, kCaptionPieceRows);
        const char16_t* text = i < 3 ? offCaption : onCaption;
        // x is worked out per bitmap because the two captions can differ in width; y depends only
        // on the font and is shared.
        drawCaption(b, w, h, text, w / 2 - captionWidth(text) / 2, y, colour);
    }
    return 0;
}

int32_t renderTabButtonSkin(ControlList* list, uint32_t id, const char16_t* caption) {
    SkinLock lock(skinMutex());
    return renderSix(list, id, caption, fillTab, 5);
}

int32_t renderCaptionToggleSkin(ControlList* list, uint32_t id, const char16_t* caption) {
    SkinLock lock(skinMutex());
    return renderSix(list, id, caption, fillCaptionToggle, 5);
}

int32_t renderSmallRadioSkin(ControlList* list, uint32_t id, const char16_t* caption) {
    SkinLock lock(skinMutex());
    return renderSix(list, id, caption, fillSmallRadio, 1);
}

int32_t renderRadioButtonSkin(ControlList* list, uint32_t id, const char16_t* caption) {
    SkinLock lock(skinMutex());
    return renderSix(list, id, caption, fillRadio, 5);
}

// Changes only the normal image and needs it to exist, so call it after the image is made; a later
// fill of that image removes the arrow.
int32_t stampListArrow(ControlList* list, uint32_t id) {
    SkinLock lock(skinMutex());
    Control* c = controlById(list, id);
    if (!c || !c->normalImage) return -1;
    const int32_t w = c->width, h = c->height, cells = std::max(1, c->groupSize);
    uint8_t* b = writable(c->normalImage);
    // Cell images follow one another in one buffer: for 100 x 32 cells, cell 2 starts at byte
    // 19200. The 27-wide arrow is placed flush right, here at column 73.
    for (int32_t cell = 0; cell < cells; ++cell)
        copyPiece(b + size_t(cell) * w * h * 3, w, h, listArrowPiece, 3, 27, 32, w - 27);
    return 0;
}

namespace {
// Frees through memFree, so it is only for controls whose bitmaps came from the matching
// allocator, not for images kept in a caller's own arrays, as the progress box's Cancel button
// has.
void releaseBitmaps(Control* c, bool six, bool table) {
    // Done first, while the image pointers are still valid and not yet cleared.
    forgetPendingImages(*c);
    // The order matters: the first four entries are what a three-state button uses, mask included,
    // and the last three are the on states that only the six variant frees.
    const uint8_t** fields[7] = {&c->normalImage, &c->hoverImage, &c->pressedImage, &c->alphaMask,
                                 &c->onNormalImage, &c->onHoverImage, &c->onPressedImage};
    for (int i = 0; i < (six ? 7 : 4); ++i) {
        memFree(writable(*fields[i]));
        *fields[i] = nullptr;
    }
    if (table) {
        memFree(c->valueTable);
        c->valueTable = nullptr;
    }
}
}  // namespace

// For three-state buttons. The on-state images are left alone, so a toggle needs freeToggleBitmaps
// instead. An unknown id is ignored.
void freeButtonBitmaps(ControlList* list, uint32_t id) {
    if (Control* c = controlById(list, id)) releaseBitmaps(c, false, false);
}
void freeToggleBitmaps(ControlList* list, uint32_t id) {
    if (Control* c = controlById(list, id)) releaseBitmaps(c, true, false);
}
// The widest release: all seven bitmaps and the control's value table.
void freeControlBitmaps(ControlList* list, uint32_t id) {
    if (Control* c = controlById(list, id)) releaseBitmaps(c, true, true);
}
