// skin_common.h (private to gui/skins/): what every builder shares: the skin
// mutex, the control lookup, bitmap allocation, three-slice filling, icon
// blending and captions drawn through a coverage mask.
#pragma once

#include "gui/control.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/pending_images.h"
#include "gui/skins/skins.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace skin_detail {

// Held by every public builder: the caption font's colour is shared.
std::mutex& skinMutex();
using SkinLock = std::lock_guard<std::mutex>;

// The control with that id, or null.
Control* controlById(ControlList* list, uint32_t id);
// Writable view of a control's bitmap field.
inline uint8_t* writable(const uint8_t* p) { return const_cast<uint8_t*>(p); }
// Allocates the field when it is null; true when it is present afterwards.
bool ensureBitmap(const uint8_t*& field, size_t bytes);
// State bitmap i of a control: normal, hover, pressed, on normal, on hover, on pressed.
const uint8_t*& stateBitmap(Control& c, int32_t i);
// The states a builder makes in this run (ControlStateBits): all of them,
// but in a run that makes a control's states on first use (skins_on_first_use.h).
uint32_t wantedStates();
inline bool wanted(int32_t state) { return (wantedStates() >> state & 1u) != 0; }
constexpr int32_t kMaskState = 6;   // the mask's bit in wantedStates()
// Sets the states the builders of this thread make while it lives.
class WantedStates {
public:
    explicit WantedStates(uint32_t states);
    ~WantedStates();
    WantedStates(const WantedStates&) = delete;
    WantedStates& operator=(const WantedStates&) = delete;

private:
    uint32_t saved_;
};
// State bitmap i to write when this run makes it, else null.
uint8_t* wantedBitmap(Control& c, int32_t i);
// Allocates the absent wanted ones of the first `count` state bitmaps (bytes
// each) and, when maskBytes is not 0 and the mask is wanted, the mask; all are
// attempted. True when every one asked for is present.
bool ensureStateBitmaps(Control& c, int32_t count, size_t bytes, size_t maskBytes);

// Three consecutive pieces of a set: left cap, middle column, right cap.
struct Slices {
    const uint8_t* left;
    const uint8_t* middle;
    const uint8_t* right;
};
inline Slices slicesOf(uint8_t* const* set, int32_t state) { return {set[state], set[state + 1], set[state + 2]}; }

// Fills a w x h image (bpp 3 or 1) from a three-slice set with caps of `cap`
// columns and pieces of pieceH rows (rows below repeat the last one).
void fillSlices(uint8_t* dst, int32_t w, int32_t h, int32_t bpp, const Slices& s, int32_t cap, int32_t pieceH);
// Copies a w0 x h0 RGB piece over columns x..x+w0-1 of a w x h bitmap (opaque,
// alpha of 4-byte pieces ignored when pieceBpp is 4), clipped to the bitmap.
void copyPiece(uint8_t* dst, int32_t w, int32_t h, const uint8_t* piece, int32_t pieceBpp, int32_t pieceW,
               int32_t pieceH, int32_t x);
// Blends a 4-byte R, G, B, A image of pieceW columns over columns x.. of the
// bitmap by its alpha: (c (255 - a) + s a) / 255.
void blendPiece(uint8_t* dst, int32_t w, int32_t h, const uint8_t* piece, int32_t pieceW, int32_t pieceH, int32_t x);

// The swatch-field face of a state (0 normal, 1 hover, 2 pressed): the
// caption-button background, the swatch frame copied opaque over columns
// 0..36, the icon (28 columns, may be null) blended over columns 5..32.
void buildSwatchFace(uint8_t* dst, int32_t w, int32_t h, int32_t state, const uint8_t* icon);
// The caption button's mask, 16-pixel caps.
void buildCaptionMask(uint8_t* mask, int32_t w, int32_t h);

// The caption font (uiFonts[0]) and its height field; null before createUiFonts.
GuiFont* captionFont();
int32_t captionFontHeight();
// Caption colour k (1 or 2) as its three bytes R, G, B.
void captionColourBytes(int32_t k, uint8_t rgb[3]);
uint32_t packRgb(const uint8_t rgb[3]);

// Draws text into the w x h image at (x, y) (top of the font's cell, as the
// toolkit's text routines take it) in colour rgb: the glyph coverage goes
// through a scratch mask and is tinted in; without the scratch mask, one row
// strip at a time with the same bytes. Nothing outside the image is touched.
void drawCaption(uint8_t* image, int32_t w, int32_t h, const char16_t* text, int32_t x, int32_t y,
                 const uint8_t rgb[3], int32_t times = 1);
int32_t captionWidth(const char16_t* text);

// Entry i of a '|'-separated text: copied into buf (256 units, cut at 255);
// returns the position after the entry's separator (stays at the end).
const char16_t* nextEntry(const char16_t* text, char16_t buf[256]);
// Drops code units from the end while the text is wider than limit.
void shortenCaption(char16_t* buf, int32_t limit);

}  // namespace skin_detail
