// swatch_skins.cpp: the swatch-field face (caption-button background, the
// 37-pixel field, an optional icon, the caption at x 43) of colour,
// icon-caption and toggle buttons, and the colour swatch.
#include "gui/skins/skin_common.h"

#include <algorithm>

using namespace skin_detail;

namespace {

// Paints buttons that carry a 37-pixel field at the left: background, field frame, optional icon,
// then caption. The colour and icon-caption builders share renderSwatchButton; the toggle runs the
// same steps over six bitmaps. setColorButtonSwatch paints into bitmaps that exist, so it comes
// after the skin, and again after each rebuild, which paints over the swatch. The entry points
// hold the skin mutex while they paint, and the builders put the shared caption font's colour back
// when done.
constexpr int32_t kFieldWidth = 37;
constexpr int32_t kSwatchHeight = 24;
constexpr int32_t kCaptionX = 43;

}  // namespace

namespace skin_detail {

// The caption-button background of a state (0 normal, 1 hover, 2 pressed),
// the state's swatch frame copied opaque over columns 0..36 and, when given,
// the icon blended over columns 5..32.
void buildSwatchFace(uint8_t* dst, int32_t w, int32_t h, int32_t state, const uint8_t* icon) {
    // state * 3 is the index of the state's left slice: hover gives 1 * 3 = 3, kSliceHover. The
    // background covers the whole bitmap, so it goes first and wipes an earlier icon or caption
    // when a present bitmap is reused.
    fillSlices(dst, w, h, 3, slicesOf(captionButtonPieces, state * 3), 16, 32);
    copyPiece(dst, w, h, swatchFramePieces[state], 4, kFieldWidth, 32, 0);
    if (icon) blendPiece(dst, w, h, icon, 28, 32, 5);
}

void buildCaptionMask(uint8_t* mask, int32_t w, int32_t h) {
    fillSlices(mask, w, h, 1, slicesOf(captionButtonPieces, kSliceMask), 16, 32);
}

}  // namespace skin_detail

namespace {

// Face, mask and caption of a three-bitmap swatch-field button.
int32_t renderSwatchButton(ControlList* list, uint32_t id, const char16_t* caption, const uint8_t* const icons[3]) {
    Control* c = controlById(list, id);
    if (!c) return -1;
    const int32_t w = c->width, h = c->height;
    if (!ensureStateBitmaps(*c, 3, size_t(w) * h * 3, size_t(w) * h)) return -1;
    uint32_t saved = captionFont() ? getFontColor(captionFont()) : 0;
    if (wanted(kMaskState)) buildCaptionMask(writable(c->alphaMask), w, h);
    uint8_t colour[3];
    captionColourBytes(1, colour);
    if (captionFont()) setFontColor(captionFont(), packRgb(colour));
    // A height of 32 and a font height of 13 give (32 - 13 - 5) / 2 + 1 = 8.
    int32_t y = (h - captionFontHeight() - 5) / 2 + 1;
    for (int i = 0; i < 3; ++i) {
        uint8_t* b = wantedBitmap(*c, i);
        // A run may be limited to some states; the others yield no bitmap here and keep what they
        // have.
        if (!b) continue;
        buildSwatchFace(b, w, h, i, icons ? icons[i] : nullptr);
        drawCaption(b, w, h, caption, kCaptionX, y, colour);
    }
    if (captionFont()) setFontColor(captionFont(), saved);
    return 0;
}

}  // namespace

int32_t renderColorButtonSkin(ControlList* list, uint32_t id, const char16_t* caption) {
    SkinLock lock(skinMutex());
    return renderSwatchButton(list, id, caption, nullptr);
}

int32_t renderIconCaptionButtonSkin(ControlList* list, uint32_t id, const char16_t* caption,
                                    const uint8_t* iconNormal, const uint8_t* iconHover,
                                    const uint8_t* iconPressed) {
    SkinLock lock(skinMutex());
    const uint8_t* icons[3] = {iconNormal, iconHover, iconPressed};
    return renderSwatchButton(list, id, caption, icons);
}

void setColorButtonSwatch(ControlList* list, uint32_t id, uint32_t colour, uint32_t flags) {
    // The swatch is painted over the states: those not made yet are made first.
    if (Control* pending = controlById(list, id)) makePendingImages(*pending);
    // Locked only after the pending images are made, since their builders take the same mutex
    // themselves. The control is then looked up afresh under the lock.
    SkinLock lock(skinMutex());
    Control* c = controlById(list, id);
    if (!c || !c->normalImage || !c->hoverImage || !c->pressedImage) return;
    // Bounds the swatch by the control, so that a button narrower than 37 or lower than 24 pixels
    // is not written past its edge.
    const int32_t w = c->width, fw = std::min(kFieldWidth, w), fh = std::min(kSwatchHeight, c->height);
    const uint32_t a = colour >> 24, rgb[3] = {colour >> 16 & 255, colour >> 8 & 255, colour & 255};
    const uint8_t* out[3] = {c->normalImage, c->hoverImage, c->pressedImage};
    for (int i = 0; i < 3; ++i) {
        uint8_t* b = writable(out[i]);
        for (int32_t y = 0; y < fh; ++y)
            for (int32_t x = 0; x < fw; ++x) {
                uint8_t* p = b + (size_t(y) * w + x) * 3;
                if (flags & 1) {
                    // Squares of 6 x 6 pixels alternate between 0 and 128. A red of 255 at alpha
                    // 128 gives 128 on a dark square and (128 * 127 + 255 * 128) / 255 = 191 on a
                    // light one.
                    uint32_t check = ((x / 6 + y / 6) % 2) ? 128 : 0;
                    for (int k = 0; k < 3; ++k) p[k] = uint8_t((check * (255 - a) + rgb[k] * a) / 255);
                } else {
                    for (int k = 0; k < 3; ++k) p[k] = uint8_t(rgb[k]);
                }
            }
        // The overlays go on after the colour, which overwrites the area outright. For the same
        // reason repeated calls do not pile up overlays.
        blendPiece(b, w, fh, swatchOverlayPieces[i], kFieldWidth, kSwatchHeight, 0);
        blendPiece(b, w, fh, swatchOverlayPieces[3], kFieldWidth, kSwatchHeight, 0);
    }
}

int32_t renderToggleButtonSkin(ControlList* list, uint32_t id, const char16_t* offCaption,
                               const char16_t* onCaption, const uint8_t* offNormal, const uint8_t* offHover,
                               const uint8_t* offPressed, const uint8_t* onNormal, const uint8_t* onHover,
                               const uint8_t* onPressed) {
    SkinLock lock(skinMutex());
    Control* c = controlById(list, id);
    if (!c) return -1;
    const int32_t w = c->width, h = c->height;
    if (!ensureStateBitmaps(*c, 6, size_t(w) * h * 3, size_t(w) * h)) return -1;
    // The pressed bitmaps already show the state the click switches to.
    const struct { int32_t state; const uint8_t* icon; const char16_t* caption; } kLook[6] = {
        {0, offNormal, offCaption}, {1, offHover, offCaption}, {2, onPressed, onCaption},
        {0, onNormal, onCaption},   {1, onHover, onCaption},   {2, offPressed, offCaption},
    };
    uint32_t saved = captionFont() ? getFontColor(captionFont()) : 0;
    if (wanted(kMaskState)) buildCaptionMask(writable(c->alphaMask), w, h);
    uint8_t colour[3];
    captionColourBytes(1, colour);
    if (captionFont()) setFontColor(captionFont(), packRgb(colour));
    int32_t y = (h - captionFontHeight() - 5) / 2 + 1;
    for (int i = 0; i < 6; ++i) {
        uint8_t* b = wantedBitmap(*c, i);
        if (!b) continue;
        // For i = 2, the off-pressed bitmap, kLook gives the pressed frame with onPressed and
        // onCaption; i = 5 gives the same frame with offPressed and offCaption.
        buildSwatchFace(b, w, h, kLook[i].state, kLook[i].icon);
        drawCaption(b, w, h, kLook[i].caption, kCaptionX, y, colour);
    }
    if (captionFont()) setFontColor(captionFont(), saved);
    return 0;
}
