// control_draw.cpp: every control type composed into a canvas from its state
// images: fade blends, on-state, disabled look, list cells, knob frames,
// scroll-bar track and thumb, text-field frames; erasing and hover frames.
#include "gui/control.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/pending_images.h"
#include "gui/pixel_ops.h"

using namespace gui_detail;

namespace {

ScrollTrackSkin gScrollTrack{};

// c = (A * (100 - t) + B * t) / 100 for one channel.
inline uint32_t fade(uint32_t a, uint32_t b, uint32_t t) { return (a * (100 - t) + b * t) / 100; }
// The disabled look of one channel: 0 -> 49, 255 -> 125.
inline uint32_t greyed(uint32_t v) { return (30 * v + 4900) / 100; }

// Writes colour (r, g, b) into d through coverage a over `under` (the pixel as it is, or
// the background for tab buttons and controls marked kControlOverBackground); a < 0 stores it.
inline void compose(uint8_t* d, const uint8_t* under, uint32_t r, uint32_t g, uint32_t b, int32_t a) {
    if (a < 0) {
        storeBgr(d, uint8_t(r), uint8_t(g), uint8_t(b));
        return;
    }
    d[0] = blend255(under[0], b, uint32_t(a));
    d[1] = blend255(under[1], g, uint32_t(a));
    d[2] = blend255(under[2], r, uint32_t(a));
}

bool isSliderHorizontal(int32_t axis) { return axis == 0 || axis == 3; }
bool isSliderVertical(int32_t axis) { return axis == 1 || axis == 4; }

// Where a control's image lands: a slider's thumb moves along its axis.
bool imageOrigin(const Control& ctl, int32_t* x, int32_t* y) {
    *x = ctl.x;
    *y = ctl.y;
    if (ctl.type != kControlSlider) return true;
    if (isSliderHorizontal(ctl.axis)) *x += ctl.value;
    else if (isSliderVertical(ctl.axis)) *y += ctl.value;
    else return false;
    return true;
}

struct BlendSources {
    const uint8_t* a;
    const uint8_t* b;
    int32_t t;
};

// The state bitmaps a draw of the control reads (ControlStateBits): the pair
// its fade blends, only the first of them when the fade is at its end or the
// control is greyed; knobs and scroll bars read all theirs.
uint32_t statesDrawn(const Control& ctl) {
    if (ctl.type == kControlKnob || ctl.type == kControlScrollBar) return kAllStates;
    const uint32_t rest = ctl.checked != 0 ? kStateOnNormal : kStateNormal;
    const int32_t f = std::clamp(ctl.fadeLevel, 0, 200);
    const uint32_t first = f <= 100 ? rest : rest << 1;
    const bool blends = f > 0 && (ctl.flags & kControlDisabled) == 0;
    return first | (blends ? first << 1 : 0u) | kStateMask;
}

BlendSources blendPair(const Control& ctl) {
    bool on = ctl.checked != 0;
    const uint8_t* normal = on ? ctl.onNormalImage : ctl.normalImage;
    const uint8_t* hover = on ? ctl.onHoverImage : ctl.hoverImage;
    const uint8_t* pressed = on ? ctl.onPressedImage : ctl.pressedImage;
    int32_t f = std::clamp(ctl.fadeLevel, 0, 200);
    if (f <= 100) return {normal, hover, f};
    return {hover, pressed, f - 100};
}

// Byte offset of the selected cell in a list or choice grid, and the grid's row length in bytes.
void cellLayout(const Control& ctl, int64_t* offset, int64_t* rowBytes) {
    *offset = 0;
    *rowBytes = int64_t(ctl.width) * 3;
    if (ctl.type != kControlListButton && ctl.type != kControlChoiceButton) return;
    int32_t columns = ctl.groupIndex > 0 ? ctl.groupIndex : 1;
    int32_t v = ctl.selectedIndex > 0 ? ctl.selectedIndex : 0;
    *offset = (int64_t(v / columns) * columns * ctl.width * ctl.height + int64_t(v % columns) * ctl.width) * 3;
    *rowBytes = int64_t(columns) * ctl.width * 3;
}

// State blend or, with `disabled`, the greyed image A.
void drawStateBlend(GuiCanvas& c, const Control& ctl, bool disabled) {
    int32_t ox, oy;
    if (!imageOrigin(ctl, &ox, &oy)) return;
    BlendSources s = blendPair(ctl);
    // At the end of its fade only the first image shows: its partner may not be made yet.
    if (!s.b && s.t == 0 && hasPendingImages(ctl)) s.b = s.a;
    if (!s.a || (!disabled && !s.b)) return;
    int64_t offset, rowBytes;
    cellLayout(ctl, &offset, &rowBytes);
    const uint8_t* mask = ctl.alphaMask;
    // A tab button (enabled) and a control marked so are blended over the window background:
    // drawn again, their transparent pixels never take in their own earlier picture.
    const bool overBackground = c.background.pixels && ((ctl.type == kControlTabButton && !disabled) ||
                                                        (ctl.flags & kControlOverBackground) != 0);
    forEachPixel(c.back, ox, oy, ctl.width, ctl.height, [&](uint8_t* d, int32_t i, int32_t j) {
        int64_t p = offset + i * rowBytes + int64_t(j) * 3;
        uint32_t rgb[3];
        for (int k = 0; k < 3; ++k)
            rgb[k] = disabled ? greyed(s.a[p + k]) : fade(s.a[p + k], s.b[p + k], uint32_t(s.t));
        int32_t a = mask ? mask[int64_t(i) * ctl.width + j] : -1;
        const uint8_t* under = d;
        if (overBackground && mask) {
            int32_t gx = ox + j, gy = oy + i;
            if (!inside(c.background, gx, gy)) return;
            under = pixelAt(c.background, gx, gy, 4);
        }
        compose(d, under, rgb[0], rgb[1], rgb[2], a);
    });
    invalidateCanvas(c, ox, oy, ctl.width, ctl.height);
}

void drawKnob(GuiCanvas& c, const Control& ctl, bool disabled) {
    int32_t n = int32_t(ctl.extent);
    if (n <= 0) return;
    const uint8_t* strip = ctl.checked ? ctl.pressedImage : ctl.normalImage;
    if (!strip) return;
    int64_t v = ctl.value < 0 ? -int64_t(ctl.value) : int64_t(ctl.value);
    int32_t k = disabled ? 0 : n - 1 - int32_t(v % n);
    int64_t frame = int64_t(k) * ctl.width * ctl.height;
    const uint8_t* mask = ctl.alphaMask;
    forEachPixel(c.back, ctl.x, ctl.y, ctl.width, ctl.height, [&](uint8_t* d, int32_t i, int32_t j) {
        int64_t p = frame + int64_t(i) * ctl.width + j;
        const uint8_t* s = strip + p * 3;
        uint32_t rgb[3];
        for (int q = 0; q < 3; ++q) rgb[q] = disabled ? greyed(s[q]) : s[q];
        compose(d, d, rgb[0], rgb[1], rgb[2], mask ? mask[p] : -1);
    });
    invalidateCanvas(c, ctl.x, ctl.y, ctl.width, ctl.height);
}

// Thumb of a scroll bar: start cap, repeated middle slice, end cap, each through its mask.
void drawScrollThumb(GuiCanvas& c, const Control& ctl, bool halved) {
    bool horizontal = isSliderHorizontal(ctl.axis);
    int32_t length = scrollBarLength(ctl);
    int32_t g = scrollThumbLength(length, ctl.value, ctl.total, ctl.extent);
    int32_t cap = int32_t(ctl.extent), s = ctl.thumbOffset;
    const uint8_t* img[3] = {ctl.normalImage, ctl.hoverImage, ctl.pressedImage};
    const uint8_t* msk[3] = {ctl.onNormalImage, ctl.onHoverImage, ctl.onPressedImage};
    for (int q = 0; q < 3; ++q)
        if (!img[q] || !msk[q]) return;
    int32_t across = horizontal ? ctl.height : ctl.width;
    for (int32_t t = 0; t < g; ++t) {  // position along the thumb
        int piece = t < cap ? 0 : (t >= g - cap ? 2 : 1);
        int32_t along = piece == 0 ? t : (piece == 2 ? t - (g - cap) : 0);
        for (int32_t r = 0; r < across; ++r) {  // position across the bar
            int32_t px = horizontal ? ctl.x + s + t : ctl.x + r;
            int32_t py = horizontal ? ctl.y + r : ctl.y + s + t;
            if (!inside(c.back, px, py)) continue;
            // Horizontal pieces are cap (or 1) wide and h high; vertical ones w wide.
            int64_t idx = horizontal ? int64_t(r) * (piece == 1 ? 1 : cap) + along
                                     : int64_t(along) * ctl.width + r;
            const uint8_t* src = img[piece] + idx * 3;
            uint32_t div = halved ? 2 : 1;
            uint8_t* d = pixelAt(c.back, px, py, 4);
            compose(d, d, src[0] / div, src[1] / div, src[2] / div, msk[piece][idx]);
        }
    }
    invalidateCanvas(c, ctl.x, ctl.y, ctl.width, ctl.height);
}

void drawScrollBar(GuiCanvas& c, const Control& ctl, bool disabled) {
    if (!isSliderHorizontal(ctl.axis) && !isSliderVertical(ctl.axis)) return;
    if (!disabled && (ctl.axis == 0 || ctl.axis == 1) && gScrollTrack.pieces[0]) {
        const ScrollTrackSkin& t = gScrollTrack;
        if (ctl.axis == 0)
            drawSkinBox(c, ctl.x - 5, ctl.y - 8, ctl.width + 10, ctl.height + 18, 14, t.red, t.green, t.blue, 3,
                        t.pieces);
        else
            drawSkinBox(c, ctl.x - 8, ctl.y - 5, ctl.width + 18, ctl.height + 10, 14, t.red, t.green, t.blue, 3,
                        t.pieces);
    }
    drawScrollThumb(c, ctl, disabled);
}

void drawTextFieldControl(GuiCanvas& c, const Control& ctl) {
    int32_t m = int32_t(ctl.extent);
    uint32_t fill = ctl.fillColor;
    drawSkinBox(c, ctl.x - m, ctl.y - m + 2, ctl.width + m, ctl.height + m, m, uint8_t(fill >> 16),
                uint8_t(fill >> 8), uint8_t(fill), 1, ctl.framePieces);
    drawTextFieldTextOn(c, ctl);
}

}  // namespace

void setScrollTrackSkin(const ScrollTrackSkin& skin) { gScrollTrack = skin; }

void drawControlOn(GuiCanvas& c, Control* items, int32_t index) {
    if (!items || index < 0) return;
    const Control& ctl = items[index];
    if (ctl.visible != 1) return;
    makePendingStates(items[index], statesDrawn(ctl));
    switch (ctl.type) {
    case kControlTextField:
        drawTextFieldControl(c, ctl);
        return;
    case kControlImageArea:
    case kControlDragArea:
    case kControlDragSourceArea:
    case kControlLabel:
    case kControlDragSource:
        return;
    default:
        break;
    }
    bool disabled = (ctl.flags & kControlDisabled) != 0;
    if (ctl.type == kControlScrollBar) drawScrollBar(c, ctl, disabled);
    else if (ctl.type == kControlKnob) drawKnob(c, ctl, disabled);
    else drawStateBlend(c, ctl, disabled);
}

void drawControlListOn(GuiCanvas& c, ControlList* list) {
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) drawControlOn(c, list->items, i);
}

void eraseControlOn(GuiCanvas& c, Control* items, int32_t index) {
    if (!items || index < 0) return;
    const Control& ctl = items[index];
    if (ctl.visible != 1) return;
    int32_t ox, oy;
    if (!imageOrigin(ctl, &ox, &oy)) {
        ox = ctl.x;
        oy = ctl.y;
    }
    restoreBackgroundRect(c, ox, oy, ctl.width, ctl.height);
}

void drawHoverFrameOn(GuiCanvas& c, Control* items, int32_t index) {
    if (!items || index < 0) return;
    const Control& ctl = items[index];
    uint32_t p = uint32_t(std::clamp(ctl.fadeLevel, 0, 100));
    uint32_t k[3] = {(c.hoverFrameColour >> 16) & 0xFF, (c.hoverFrameColour >> 8) & 0xFF,
                     c.hoverFrameColour & 0xFF};
    int32_t x0 = ctl.x - 1, x1 = ctl.x + ctl.width, y0 = ctl.y - 1, y1 = ctl.y + ctl.height;
    auto put = [&](int32_t px, int32_t py) {
        if (!inside(c.back, px, py) || !inside(c.background, px, py)) return;
        uint8_t* d = pixelAt(c.back, px, py, 4);
        const uint8_t* g = pixelAt(c.background, px, py, 4);
        for (int q = 0; q < 3; ++q) d[q] = uint8_t((g[q] * (100 - p) + k[q] * p) / 100);
    };
    for (int32_t py = y0; py <= y1; ++py) {
        if (py == y0 || py == y1) {
            for (int32_t px = x0; px <= x1; ++px) put(px, py);
        } else {
            put(x0, py);
            put(x1, py);
        }
    }
    invalidateCanvas(c, x0, y0, ctl.width + 2, ctl.height + 2);
}

void blitControlImageOn(GuiCanvas& c, ControlList* list, uint32_t id) {
    int32_t i = findControl(list, id);
    if (i < 0) return;
    const Control& ctl = list->items[i];
    blitImage(c, ctl.normalImage, ctl.x, ctl.y, ctl.width, ctl.height, kImageRgb, nullptr);
}

void blitImageToControlOn(GuiCanvas& c, ControlList* list, uint32_t id, const uint8_t* image, const uint8_t* mask,
                          uint32_t flags) {
    int32_t i = findControl(list, id);
    if (i < 0) return;
    const Control& ctl = list->items[i];
    blitImage(c, image, ctl.x, ctl.y, ctl.width, ctl.height, flags, mask);
}
