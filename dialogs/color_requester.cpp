// The colour requester: a hue ring with a saturation/value square, six
// slider rows R, G, B, H, S, V, an optional transparency row and a preview
// swatch, all kept in step at every change.
//
// Sections
//   1. Conversions
//   2. Rows and refresh
//   3. Callbacks of the knobs and the wheel
//   4. Ok and Cancel faces
//   5. The dialog
#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"

#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "project/project.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Lets a user pick a colour by ring, square, sliders, step buttons or typed numbers, and writes it
// to the caller's bytes only on Ok. One global state holds the colour as r, g, b and as h, s, v at
// the same time: an edit stores its value there, converts one model into the other and ends in
// refreshColorRequester, which repaints pictures and rows from the state. Callbacks and drawing
// reach the dialog through that state alone, so its flags, origin and control list must be set
// before the first refresh, and one requester at a time can use it.
ColorRequesterState colorRequesterState{};

// ---- 1. Conversions ----------------------------------------------------------------------

void rgbToHsv(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* s, int32_t* v) {
    // Ties go to the earlier channel, because only a strictly greater one takes over. Saturation
    // and hue round to nearest by adding half the divisor first: 200, 100, 50 gives d = 150, s =
    // 76700 / 400 = 191 and h = 6150 / 300 = 20.
    int32_t max = r, dominant = 0;
    if (g > max) max = g, dominant = 1;
    if (b > max) max = b, dominant = 2;
    const int32_t min = std::min({r, g, b});
    const int32_t d = max - min;
    *v = max;
    *s = max == 0 ? 0 : (510 * d + max) / (2 * max);
    // Leaving *h alone means the caller must pass a variable that already holds a usable hue. The
    // test also keeps q from dividing by a zero d.
    if (*s == 0 || d == 0) return;   // a grey keeps the hue it had
    auto q = [d](int32_t n) { return (120 * n + d) / (2 * d); };
    switch (dominant) {
    // Where the channel difference would be negative, d is added and the base starts 60 degrees
    // lower, so q rounds a number that is never below zero: 200, 50, 100 gives 300 + q(100) = 340.
    case 0: *h = g >= b ? q(g - b) : 300 + q(g - b + d); break;
    case 1: *h = b > r ? 120 + q(b - r) : 60 + q(b - r + d); break;
    default: *h = r > g ? 240 + q(r - g) : 180 + q(r - g + d); break;
    }
}

void hsvToRgb(int32_t h, int32_t s, int32_t v, int32_t* r, int32_t* g, int32_t* b) {
    *r = *g = *b = v;
    // Without saturation, or with the hue -1, the result is the grey already stored in all three
    // channels.
    if (s == 0 || h == -1) return;
    // The remainder keeps the sign of a negative hue, hence the second step: -30 becomes 330,
    // while 360 folds to 0.
    h %= 360;
    if (h < 0) h += 360;
    // Sector i decides which channel holds v and which the low value p; f is the position within
    // the sector. The third channel falls through q in odd sectors and rises through t in even
    // ones. 15300 is 255 * 60, and half of each divisor is added for rounding: 20, 191, 200 gives
    // i = 0, f = 20, p = 50, t = 100, which is 200, 100, 50.
    const int32_t f = h % 60, i = h / 60;
    const int32_t p = (2 * v * (255 - s) + 255) / 510;
    if (i & 1) {
        const int32_t q = (2 * v * (15300 - s * f) + 15300) / 30600;
        if (i == 1) *r = q, *g = v, *b = p;
        else if (i == 3) *r = p, *g = q, *b = v;
        else *r = v, *g = p, *b = q;
    } else {
        const int32_t t = (2 * v * (15300 - s * (60 - f)) + 15300) / 30600;
        if (i == 0) *r = v, *g = t, *b = p;
        else if (i == 2) *r = p, *g = v, *b = t;
        else *r = t, *g = p, *b = v;
    }
}

// ---- 2. Rows and refresh -------------------------------------------------------------------

namespace {

ColorRequesterState& st = colorRequesterState;

// kAlphaRow doubles as the number of rows when there is no transparency row, so that row has to
// stay the last one.
constexpr int32_t kRowCount = 7, kAlphaRow = 6, kHueRow = 3;
// Row k of a group has the id base + k. The row groups lie at least ten apart, so seven rows never
// run into the next group, and onClick can recover the row by subtracting the base.
constexpr uint32_t kKnobId = 100, kMinusId = 110, kPlusId = 120, kOkId = 130, kCancelId = 131,
                   kCaptionId = 140, kWheelId = 160, kTitleId = 170, kFieldId = 180;
constexpr int32_t kSwatchWidth = 93, kSwatchHeight = 24, kSquareSize = 64, kMarkerSize = 11, kWheelSize = 141;
constexpr UiTextId kUiTextColorRequester = 50, kUiTextShortOk = 51, kUiTextShortCancel = 52, kUiTextRowR = 53;

// The order here is the order of the rows on screen and must match kRowCallbacks and the row
// captions. The index is not checked: it has to be 0 to 6.
int32_t* rowValue(int32_t row) {
    int32_t* values[kRowCount] = {&st.r, &st.g, &st.b, &st.h, &st.s, &st.v, &st.a};
    return values[row];
}
int32_t rowMaximum(int32_t row) { return row == kHueRow ? 359 : 255; }
int32_t rowTop(int32_t row) { return 47 + 28 * row; }
bool withAlpha() { return (st.flags & 1) != 0; }
GuiWindow* requesterWindow() { return mainWindowRecord.mainWindow; }

void convertFromRgb() { rgbToHsv(st.r, st.g, st.b, &st.h, &st.s, &st.v); }
void convertFromHsv() { hsvToRgb(st.h, st.s, st.v, &st.r, &st.g, &st.b); }
// After a knob of a row: the RGB rows and the transparency row keep r, g, b as they are.
void convertAfterKnob(int32_t row) { (row < 3 || row == kAlphaRow) ? convertFromRgb() : convertFromHsv(); }
// After the buttons and the number fields: the transparency row goes through HSV.
void convertAfterStep(int32_t row) { row < 3 ? convertFromRgb() : convertFromHsv(); }

// Cuts the number off at capacity - 1 characters so that the closing zero fits; capacity must be
// at least 1.
void formatNumber(char16_t* to, int32_t capacity, int32_t value) {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    int32_t k = 0;
    for (; k < n && k < capacity - 1; ++k) to[k] = char16_t(digits[k]);
    to[k] = 0;
}

void drawSwatch(GuiWindow* w) {
    const int32_t x = st.originX + 20, y = st.originY + 223 + st.extraHeight;
    GuiCanvas c = windowCanvas(w);
    if (withAlpha()) {
        // A checkerboard of 6 pixel squares goes into the window background first, and the colour
        // is blended over it with st.a, so a lower alpha lets more of the squares show through.
        for (int32_t i = 0; i < kSwatchHeight; ++i)
            for (int32_t j = 0; j < kSwatchWidth; ++j)
                std::memset(st.checkerImage + (i * kSwatchWidth + j) * 3, ((j / 6 + i / 6) & 1) ? 128 : 0, 3);
        blitImageToBackground(w, st.checkerImage, x, y, kSwatchWidth, kSwatchHeight, kImageRgb, nullptr);
        blendRectOverBackground(c, x, y, kSwatchWidth, kSwatchHeight, uint8_t(st.r), uint8_t(st.g), uint8_t(st.b),
                                uint8_t(st.a));
    } else {
        fillWindowRect(w, x, y, kSwatchWidth, kSwatchHeight, uint8_t(st.r), uint8_t(st.g), uint8_t(st.b));
    }
    const uint8_t* const* track = dialogSkin.sliderTrackPieces;
    if (!track[0] || !track[1] || !track[2]) return;
    auto* frame = static_cast<uint8_t*>(memAlloc(size_t(kSwatchWidth) * kSwatchHeight * 4));
    if (!frame) return;
    for (int32_t i = 0; i < kSwatchHeight; ++i) {
        uint8_t* row = frame + i * kSwatchWidth * 4;
        std::memcpy(row, track[0] + i * 16 * 4, 16 * 4);
        // The frame is 16 + 61 + 16 = 93 pixels wide: the end pieces are copied as they are and
        // the middle piece, a single pixel column, is repeated for columns 16 to 76. Changing
        // kSwatchWidth means changing the 77 here too.
        for (int32_t j = 16; j < 77; ++j) std::memcpy(row + j * 4, track[1] + i * 4, 4);
        std::memcpy(row + 77 * 4, track[2] + i * 16 * 4, 16 * 4);
    }
    blitImage(w, frame, x, y, kSwatchWidth, kSwatchHeight, kImageRgba, nullptr);
    memFree(frame);
}

}  // namespace

void refreshColorRequester() {
    GuiWindow* w = requesterWindow();
    ControlList* list = st.controls;
    // st.controls is null except while the dialog runs, so a refresh at any other time does
    // nothing.
    if (!w || !list) return;
    const int32_t x = st.originX, y = st.originY;
    if (dialogSkin.colourWheelImage)
        blitImage(w, dialogSkin.colourWheelImage, x + 15, y + 41, kWheelSize, kWheelSize, kImageRgb, nullptr);
    drawSwatch(w);
    for (int32_t i = 0; i < kSquareSize; ++i)
        for (int32_t j = 0; j < kSquareSize; ++j) {
            int32_t r, g, b;
            // Saturation falls by 4 per column to the right and value by 4 per row downwards, so
            // the 64 steps run from 255 to 3. dragColorWheel uses the same mapping backwards; the
            // two must change together.
            hsvToRgb(st.h, 255 - 4 * j, 255 - 4 * i, &r, &g, &b);
            uint8_t* p = st.squareImage + (i * kSquareSize + j) * 3;
            p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
        }
    blitImage(w, st.squareImage, x + 53, y + 79, kSquareSize, kSquareSize, kImageRgb, nullptr);
    std::memset(st.markerImage, 0, sizeof st.markerImage);
    // The marker is 11 pixels wide, so it starts 5 before the square's corner at 53, 79 to centre
    // on the chosen pixel: s = 191 gives column 16, drawn from x + 64 with its middle at x + 69.
    blitImage(w, st.markerImage, x + 48 + (255 - st.s) / 4, y + 74 + (255 - st.v) / 4, kMarkerSize, kMarkerSize,
              kImageRgb, kWheelMarkerMask);
    // Hue 0 sits at the top and grows clockwise, because y runs downwards. Hue 90 gives the angle
    // 0, so the marker lands 55 pixels right of the wheel's centre, within the ring.
    const float angle = float(st.h - 90) * 6.2831855f / 360.0f;
    blitImage(w, st.markerImage, x + 10 + int32_t(70.5f + 55.0f * std::cos(angle)),
              y + 36 + int32_t(70.5f + 55.0f * std::sin(angle)), kMarkerSize, kMarkerSize, kImageRgb,
              kWheelMarkerMask);
    const int32_t rows = withAlpha() ? kRowCount : kAlphaRow;
    if (dialogSkin.fonts[0]) setFontColor(dialogSkin.fonts[0], dialogSkin.captionColour1);
    for (int32_t k = 0; k < rows; ++k) {
        // Knobs, number texts and fields are all rewritten, not just the edited row, since one
        // edit usually changes several values of the other model.
        setKnobValue(w, list, kKnobId + k, *rowValue(k));
        formatNumber(st.numberText[k], 20, *rowValue(k));
        const int32_t field = findControl(list, kFieldId + k);
        if (field >= 0) drawControl(w, list->items, field);
    }
}

// ---- 3. Callbacks ----------------------------------------------------------------------------

namespace {

void setRowFromKnob(int32_t row, int32_t value) {
    *rowValue(row) = value;
    convertAfterKnob(row);
    refreshColorRequester();
}

}  // namespace

void setRequesterRed(Control*, int32_t, int32_t value) { setRowFromKnob(0, value); }
void setRequesterGreen(Control*, int32_t, int32_t value) { setRowFromKnob(1, value); }
void setRequesterBlue(Control*, int32_t, int32_t value) { setRowFromKnob(2, value); }
void setRequesterHue(Control*, int32_t, int32_t value) { setRowFromKnob(3, value); }
void setRequesterSaturation(Control*, int32_t, int32_t value) { setRowFromKnob(4, value); }
void setRequesterValue(Control*, int32_t, int32_t value) { setRowFromKnob(5, value); }
void setRequesterAlpha(Control*, int32_t, int32_t value) { setRowFromKnob(6, value); }

void pressColorWheel(Control* items, int32_t index, int32_t code, int32_t x, int32_t y, int32_t controlX,
                     int32_t controlY, int32_t button) {
    const int32_t ox = x - controlX, oy = y - controlY;
    // The choice made at the press holds for the whole drag, so a drag begun on the ring never
    // changes saturation or value while it crosses the square. 38 is the square's offset inside
    // the wheel, 53 - 15 and 79 - 41.
    st.inSquare = ox >= 38 && ox <= 101 && oy >= 38 && oy <= 101 ? 1 : 0;
    dragColorWheel(items, index, code, x, y, controlX, controlY, button);
}

void dragColorWheel(Control*, int32_t, int32_t, int32_t x, int32_t y, int32_t controlX, int32_t controlY, int32_t) {
    const int32_t ox = x - controlX, oy = y - controlY;
    if (st.inSquare == 1) {
        // A drag that began in the square acts only inside it.
        if (ox < 38 || ox > 101 || oy < 38 || oy > 101) return;
        st.s = 255 - 4 * (ox - 38);
        st.v = 255 - 4 * (oy - 38);
    } else {
        const float dx = float(ox) - 70.5f, dy = float(oy) - 70.5f;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Only the ring from 48 up to 64 pixels around the centre answers; the pointer may leave
        // it and come back during a drag. It also rules out a zero distance before the division
        // below.
        if (!(distance >= 48.0f && distance < 64.0f)) return;
        // asin covers only -90 to 90 degrees, so the signs of e and dy choose the quadrant. Just
        // left of the top, dx = -0.5 and dy = -55.5 give e of about -0.5 and the hue 359; the same
        // dx below the centre gives 180.
        const float e = std::asin(dx / distance) * 360.0f / 6.2831855f;
        float hue;
        if (e >= 0 && dy >= 0) hue = 180 - e;
        else if (e < 0 && dy <= 0) hue = 360 + e;
        else if (e < 0) hue = 180 - e;
        else hue = e;
        st.h = int32_t(hue);
    }
    convertFromHsv();
    refreshColorRequester();
    redrawWindowNow(requesterWindow());
}

// ---- 4. Ok and Cancel faces --------------------------------------------------------------------

void renderShortButtonSkin(ControlList* list, uint32_t id, const char16_t* caption) {
    const int32_t k = findControl(list, id);
    if (k < 0) return;
    const Control& c = list->items[k];
    // The faces are painted straight into the bitmaps the button already points at, so these must
    // be writable and hold 93 * 24 * 3 bytes each. Nothing is allocated, and so nothing is adopted
    // by the frame.
    uint8_t* images[3] = {const_cast<uint8_t*>(c.normalImage), const_cast<uint8_t*>(c.hoverImage),
                          const_cast<uint8_t*>(c.pressedImage)};
    constexpr int32_t w = kSwatchWidth, h = kSwatchHeight, stride = w * 3;
    for (int32_t s = 0; s < 3; ++s) {
        if (!images[s]) continue;
        const uint8_t* const* pieces = dialogSkin.captionButtonPieces[s];
        if (!pieces[0] || !pieces[1] || !pieces[2]) {
            // With a piece missing, this one state gets a plain face without text; the caption is
            // added below for skinned and plain faces alike.
            uint8_t* one[3] = {images[s], nullptr, nullptr};
            renderCaptionButton(one, w, h, nullptr, nullptr);
            continue;
        }
        for (int32_t i = 0; i < h; ++i) {
            uint8_t* row = images[s] + i * stride;
            std::memcpy(row, pieces[0] + i * 16 * 3, 16 * 3);
            for (int32_t j = 16; j < 77; ++j) std::memcpy(row + j * 3, pieces[1] + i * 3, 3);
            std::memcpy(row + 77 * 3, pieces[2] + i * 16 * 3, 16 * 3);
        }
    }
    GuiFont* font = dialogSkin.fonts[0];
    if (!font || !caption) return;
    setFontColor(font, dialogSkin.captionColour1);
    // 46 is the middle of the 93 pixel face; the text is centred on it.
    const int32_t x = 46 - measureTextWidth(caption, font) / 2, y = (h - font->height - 1) / 2;
    for (uint8_t* image : images)
        if (image) drawTextIntoRgb(ImageView{image, w, h, w}, caption, font, x, y);
}

// ---- 5. The dialog ---------------------------------------------------------------------------------

namespace {

const ControlValueCallback kRowCallbacks[kRowCount] = {setRequesterRed, setRequesterGreen, setRequesterBlue,
                                                       setRequesterHue, setRequesterSaturation, setRequesterValue,
                                                       setRequesterAlpha};

void addRows(DialogFrame& frame, int32_t rows) {
    ControlList* list = frame.controls();
    const uint8_t* const* step = dialogSkin.stepImages;
    const uint8_t* fill = dialogSkin.insetFill;
    const uint32_t fillColour = uint32_t(fill[0]) << 16 | uint32_t(fill[1]) << 8 | fill[2];
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t y = rowTop(k);
        // addKnob and addTextField take window coordinates, hence frame.x() and frame.y(), while
        // frame.addButton adds the dialog's corner itself. The knob starts at 0 and gets its real
        // value in the first refresh.
        addKnob(list, frame.x() + 195, frame.y() + y, 80, 24, 0, kKnobId + k, 0, rowMaximum(k), 0, 8, 0,
                dialogSkin.knobStrip, dialogSkin.knobStrip, dialogSkin.knobPressedStrip, dialogSkin.knobMaskStrip,
                kRowCallbacks[k]);
        frame.addButton(177, y, 18, 24, kMinusId + k, step[0], step[1], step[2]);
        frame.addButton(275, y, 18, 24, kPlusId + k, step[3], step[4], step[5]);
        if (!step[0]) {  // no step pictures in the skin: plain "-" and "+" faces
            // These faces are allocated, so the frame must adopt them to free them at closing.
            if (renderPlainButtonFace(list, kMinusId + k, u"-")) frame.adoptBitmaps(kMinusId + k);
            if (renderPlainButtonFace(list, kPlusId + k, u"+")) frame.adoptBitmaps(kPlusId + k);
        }
        addTextField(list, frame.x() + 301, frame.y() + y + 6, 40, 16, kControlFilterInteger | kControlAlignRight,
                     kFieldId + k, st.numberText[k], 16, dialogSkin.fonts[0], 0x202020, fillColour,
                     dialogSkin.insetFramePieces, 8);
        frame.showControls({kKnobId + k, kMinusId + k, kPlusId + k, kFieldId + k});
    }
}

// A click (code 3) on one of the requester's controls.
void onClick(DialogFrame& frame, const Control& c, uint8_t* colour) {
    const uint32_t id = c.id;
    const int32_t rows = withAlpha() ? kRowCount : kAlphaRow;
    // The caller's bytes are in the order blue, green, red, alpha, and the fourth is written only
    // with the transparency row shown. Cancel and a quit leave them all as they were.
    if (id == kOkId) {
        if (withAlpha()) colour[3] = uint8_t(st.a);
        colour[2] = uint8_t(st.r), colour[1] = uint8_t(st.g), colour[0] = uint8_t(st.b);
        frame.finish(0);
        return;
    }
    if (id == kCancelId) {
        frame.finish(1);
        return;
    }
    // Counting only the rows present keeps the transparency ids out when that row is absent.
    const auto inRows = [&](uint32_t first) { return id >= first && id < first + uint32_t(rows); };
    if (c.type == kControlPushButton && inRows(kMinusId)) {
        const int32_t row = int32_t(id - kMinusId);
        // Steps stop at the ends instead of wrapping: hue 0 does not go on to 359.
        if (*rowValue(row) <= 0) return;
        --*rowValue(row);
        convertAfterStep(row);
    } else if (c.type == kControlPushButton && inRows(kPlusId)) {
        const int32_t row = int32_t(id - kPlusId);
        if (*rowValue(row) >= rowMaximum(row)) return;
        ++*rowValue(row);
        convertAfterStep(row);
    } else if (c.type == kControlKnob && inRows(kKnobId)) {
        const int32_t row = int32_t(id - kKnobId);
        *rowValue(row) = getKnobValue(frame.controls(), id);
        convertAfterKnob(row);
    } else if (c.type == kControlTextField && inRows(kFieldId)) {
        // Typed numbers are clamped to the row, and the refresh writes the result back into the
        // field: 300 typed for red becomes 255.
        const int32_t row = int32_t(id - kFieldId);
        *rowValue(row) = parseIntClamped(st.numberText[row], 0, rowMaximum(row));
        convertAfterStep(row);
    } else {
        return;
    }
    refreshColorRequester();
}

}  // namespace

int32_t ColorRequester(uint8_t* colour, int32_t flags, int32_t areaWidth, int32_t areaHeight) {
    if (!colour) return -1;
    DialogFrame frame("colour");
    frame.open();
    // The flags come first, because withAlpha reads them for every size below.
    st.flags = flags;
    st.height = withAlpha() ? 288 : 262;
    st.extraHeight = withAlpha() ? 28 : 0;
    frame.place(360, st.height, areaWidth, areaHeight);
    st.originX = frame.x(), st.originY = frame.y();
    // All four bytes are read even without the transparency flag, so the buffer must hold four.
    st.b = colour[0], st.g = colour[1], st.r = colour[2], st.a = colour[3];
    if (!frame.build(100)) return frame.close(0);
    ControlList* list = st.controls = frame.controls();
    const int32_t rows = withAlpha() ? kRowCount : kAlphaRow;
    const int32_t t = st.extraHeight;

    frame.addLabel(20, 8, 320, 26, kControlAlignLeft, kTitleId);
    addRows(frame, rows);
    frame.addButton(154, 223 + t, 93, 24, kOkId, st.okBitmaps[0], st.okBitmaps[1], st.okBitmaps[2]);
    frame.addButton(248, 223 + t, 93, 24, kCancelId, st.cancelBitmaps[0], st.cancelBitmaps[1], st.cancelBitmaps[2]);
    for (int32_t k = 0; k < rows; ++k) frame.addLabel(153, rowTop(k), 18, 23, kControlAlignRight, kCaptionId + k);
    addDragArea(list, frame.x() + 15, frame.y() + 41, kWheelSize, kWheelSize, 0, kWheelId, dragColorWheel,
                pressColorWheel, dragColorWheel);
    frame.showControls({kOkId, kCancelId, kWheelId});

    // Box and panels have to be painted before the refresh, or they would cover the wheel, square
    // and swatch.
    frame.drawDialogBox();
    frame.drawPanel(10, 41, 338, withAlpha() ? 200 : 172);
    frame.drawPanel(10, 217 + t, 338, 32);
    // A grey start colour sets no hue, so the one left in the global state by an earlier use
    // stays.
    convertFromRgb();
    refreshColorRequester();
    renderShortButtonSkin(list, kOkId, uiText(kUiTextShortOk));
    renderShortButtonSkin(list, kCancelId, uiText(kUiTextShortCancel));
    if (GuiFont* caption = dialogSkin.fonts[0]) {
        setFontColor(caption, dialogSkin.captionColour1);
        for (int32_t k = 0; k < rows; ++k)
            drawLabelText(frame.window(), list, kCaptionId + k, uiText(kUiTextRowR + k), caption);
    }
    frame.drawTitle(kTitleId, uiText(kUiTextColorRequester));
    frame.show({});

    frame.run([&](const GuiEvent& e) {
        if (e.control >= 0) onClick(frame, frame.controls()->items[e.control], colour);
    });
    // Cleared before close frees the list, so that no late refresh can reach freed controls.
    st.controls = nullptr;
    return frame.close(0);
}
