// skin_common.cpp: the helpers every builder shares.
#include "gui/skins/skin_common.h"

#include <algorithm>
#include <cstring>

// Supplies the steps that skin builders are put together from: look up a control, allocate its
// bitmaps, fill them from stretched pieces and draw captions on top. A per-thread set of wanted
// states decides which bitmaps are allocated and handed out, so ensureStateBitmaps has to run
// before wantedBitmap is asked for a pointer. Captions are measured and drawn with uiFonts[0]. The
// helpers don't lock skinMutex themselves; the builder calling them holds it.
bool (*skinScratchMaskFails)() = nullptr;

namespace skin_detail {

// Not recursive: a builder that holds it must not call another one that locks it.
std::mutex& skinMutex() {
    static std::mutex m;
    return m;
}

// Returns the field itself, not a copy, so ensureBitmap can store a new buffer through it. i must
// be 0 to 5; the mask's index 6 has no entry here.
const uint8_t*& stateBitmap(Control& c, int32_t i) {
    const uint8_t** fields[6] = {&c.normalImage, &c.hoverImage, &c.pressedImage,
                                 &c.onNormalImage, &c.onHoverImage, &c.onPressedImage};
    return *fields[i];
}

namespace {
uint32_t& wantedSlot() {
    thread_local uint32_t states = kAllStates;
    return states;
}
}  // namespace

uint32_t wantedStates() { return wantedSlot(); }
// The old set is saved before the new one is written, so nested scopes restore the outer set.
WantedStates::WantedStates(uint32_t states) : saved_(wantedSlot()) { wantedSlot() = states; }
WantedStates::~WantedStates() { wantedSlot() = saved_; }

uint8_t* wantedBitmap(Control& c, int32_t i) { return wanted(i) ? writable(stateBitmap(c, i)) : nullptr; }

bool ensureStateBitmaps(Control& c, int32_t count, size_t bytes, size_t maskBytes) {
    bool ok = maskBytes == 0 || !wanted(kMaskState) || ensureBitmap(c.alphaMask, maskBytes);
    // The allocation stands left of && so that it still runs after an earlier failure.
    for (int32_t i = 0; i < count; ++i)
        if (wanted(i)) ok = ensureBitmap(stateBitmap(c, i), bytes) && ok;
    return ok;
}

Control* controlById(ControlList* list, uint32_t id) {
    if (!list) return nullptr;
    int32_t i = findControl(list, id);
    return i < 0 ? nullptr : &list->items[i];
}

bool ensureBitmap(const uint8_t*& field, size_t bytes) {
    // A buffer already present is kept without a look at its size. Zero bytes are requested as
    // one, as for a choice without entries.
    if (!field) field = static_cast<const uint8_t*>(memAlloc(bytes ? bytes : 1));
    return field != nullptr;
}

// With w 100 and cap 16 the left cap takes columns 0..15, the middle 16..83 and the right cap
// 84..99. In a narrower image the right cap is written last and wins the overlap.
void fillSlices(uint8_t* dst, int32_t w, int32_t h, int32_t bpp, const Slices& s, int32_t cap, int32_t pieceH) {
    const int32_t leftCols = std::min(cap, w), rightStart = std::max(0, w - cap);
    for (int32_t r = 0; r < h; ++r) {
        int32_t pr = std::min(r, pieceH - 1);
        uint8_t* row = dst + size_t(r) * w * bpp;
        std::memcpy(row, s.left + size_t(pr) * cap * bpp, size_t(leftCols) * bpp);
        if (w - cap > cap) {   // the middle column, doubled copy by copy
            std::memcpy(row + cap * bpp, s.middle + size_t(pr) * bpp, size_t(bpp));
            // For 68 middle columns the filled count goes 1, 2, 4, 8, 16, 32, 64, and the last
            // copy adds the 4 left over.
            for (int32_t done = 1, todo = w - 2 * cap; done < todo; done *= 2)
                std::memcpy(row + (cap + done) * bpp, row + cap * bpp, size_t(std::min(done, todo - done)) * bpp);
        }
        // Below one cap's width only the cap's last columns are used: w 10 with cap 16 skips its
        // first 6.
        std::memcpy(row + rightStart * bpp, s.right + (size_t(pr) * cap + rightStart - (w - cap)) * bpp,
                    size_t(w - rightStart) * bpp);
    }
}

void copyPiece(uint8_t* dst, int32_t w, int32_t h, const uint8_t* piece, int32_t pieceBpp, int32_t pieceW,
               int32_t pieceH, int32_t x) {
    // A negative x skips the piece's left columns: x -7 starts at its column 7.
    for (int32_t r = 0; r < std::min(h, pieceH); ++r)
        for (int32_t c = std::max(0, -x); c < pieceW && x + c < w; ++c)
            std::memcpy(dst + (size_t(r) * w + x + c) * 3, piece + (size_t(r) * pieceW + c) * pieceBpp, 3);
}

void blendPiece(uint8_t* dst, int32_t w, int32_t h, const uint8_t* piece, int32_t pieceW, int32_t pieceH, int32_t x) {
    for (int32_t r = 0; r < std::min(h, pieceH); ++r)
        for (int32_t c = std::max(0, -x); c < pieceW && x + c < w; ++c) {
            const uint8_t* s = piece + (size_t(r) * pieceW + c) * 4;
            uint8_t* d = dst + (size_t(r) * w + x + c) * 3;
            uint32_t a = s[3];
            // 100 under 200 at alpha 128 gives 38300 / 255 = 150; alpha 0 keeps the pixel and 255
            // replaces it.
            for (int k = 0; k < 3; ++k) d[k] = uint8_t((d[k] * (255 - a) + s[k] * a) / 255);
        }
}

GuiFont* captionFont() { return uiFonts[0]; }
// Without a font, 11 keeps the callers' vertical placement computable.
int32_t captionFontHeight() { return uiFonts[0] ? uiFonts[0]->height : 11; }

void captionColourBytes(int32_t k, uint8_t rgb[3]) { std::memcpy(rgb, skinCaptionColors + (k == 2 ? 3 : 0), 3); }
uint32_t packRgb(const uint8_t rgb[3]) { return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]; }

int32_t captionWidth(const char16_t* text) { return captionFont() ? measureTextWidth(text, captionFont()) : 0; }

namespace {

bool rowInked(const uint8_t* row, int32_t w) {
    for (int32_t i = 0; i < w; ++i)
        if (row[i]) return true;
    return false;
}

// The strip path: one row of up to kStrip columns at a time on the stack.
constexpr int32_t kStrip = 512;

void drawCaptionByStrips(uint8_t* image, int32_t w, int32_t h, const char16_t* text, int32_t x, int32_t y,
                         const uint8_t rgb[3]) {
    uint8_t strip[kStrip];
    ImageView target{image, w, h, w};
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c0 = 0; c0 < w; c0 += kStrip) {
            int32_t cw = std::min(kStrip, w - c0);
            std::memset(strip, 0, size_t(cw));
            // Shifting the origin by the strip's column and row brings that part of the text onto
            // the strip's single row. A width of 1200 takes strips of 512, 512 and 176 columns.
            renderTextToMask(ImageView{strip, cw, 1, cw}, text, captionFont(), x - c0, y - r);
            tintMaskIntoRgb(strip, target, c0, r, cw, 1, rgb[0], rgb[1], rgb[2]);
        }
}

}  // namespace

void drawCaption(uint8_t* image, int32_t w, int32_t h, const char16_t* text, int32_t x, int32_t y,
                 const uint8_t rgb[3], int32_t times) {
    if (!image || !text || !*text || !captionFont() || w <= 0 || h <= 0) return;
    bool scratchFails = skinScratchMaskFails && skinScratchMaskFails();
    uint8_t* mask = scratchFails ? nullptr : static_cast<uint8_t*>(memAlloc(size_t(w) * h));
    int32_t first = 0, last = h;
    for (int32_t t = 0; t < times; ++t) {
        if (!mask) {
            drawCaptionByStrips(image, w, h, text, x, y, rgb);
            continue;
        }
        // The text is rendered on the first pass only; later passes tint the same mask in again. A
        // mask without ink ends with first == last == h and tints nothing.
        if (t == 0) {
            std::memset(mask, 0, size_t(w) * h);
            renderTextToMask(ImageView{mask, w, h, w}, text, captionFont(), x, y);
            while (first < h && !rowInked(mask + size_t(first) * w, w)) ++first;
            while (last > first && !rowInked(mask + size_t(last - 1) * w, w)) --last;
        }
        // Rows without ink would stay as they are: only the inked band is tinted.
        if (last > first)
            tintMaskIntoRgb(mask + size_t(first) * w, ImageView{image, w, h, w}, 0, first, w, last - first, rgb[0],
                            rgb[1], rgb[2]);
    }
    memFree(mask);
}

// "A|B" yields "A", then "B", then empty entries, as the position stays on the terminator. Units
// past 255 are skipped, so the next entry still starts after its separator.
const char16_t* nextEntry(const char16_t* text, char16_t buf[256]) {
    int32_t n = 0;
    if (!text) {
        buf[0] = 0;
        return text;
    }
    while (*text && *text != u'|') {
        if (n < 255) buf[n++] = *text;
        ++text;
    }
    buf[n] = 0;
    return *text ? text + 1 : text;
}

// Cuts in place and measures again after each unit, so a second call with a smaller limit goes on
// from the shortened text. If nothing fits, the text ends up empty.
void shortenCaption(char16_t* buf, int32_t limit) {
    int32_t n = 0;
    while (buf[n]) ++n;
    while (n > 0 && captionWidth(buf) > limit) buf[--n] = 0;
}

}  // namespace skin_detail
