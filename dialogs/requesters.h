// requesters.h: the program's own message box and the small requesters, all
// drawn into the main window on the modal frame (dialogs/dialog_frame.h).
//
// Sections
//   1. Message requester
//   2. Colour requester and the colour conversions
//   3. Font chooser
//   4. Text input
//   5. Selection list
//
// Every dialog takes, as its last two arguments, the size of the area it is
// centred in (callers pass the main window's client size).
#pragma once

#include <cstdint>

struct Control;
struct ControlList;
struct FontListNode;
struct GuiWindow;

// ---- 1. Message requester -------------------------------------------------------

// Bits of a MessageRequester flag word.
enum MessageFlags : int32_t {
    kMessageInformation = 0x1,   // title "Information" and its icon
    kMessageWarning = 0x2,       // without 0x1: "Warning"; neither: "Error message"
    kMessageOk = 0x8,            // one button: "Ok" instead of "Retry"
    kMessageTwoButtons = 0x10,
    kMessageYesNo = 0x40,        // two buttons: "Yes"/"No" instead of "Ok"/"Cancel"
    kMessageDontAskAgain = 0x80, // the "Do not show again" tick
    kMessageThreeButtons = 0x100,// "Yes", "No", "Cancel"
    kMessageKeepScreen = 0x1000, // the screen keeps the requester's picture on close
};
// 1, 2 or 4 for the first, second or third button, plus 8 for a ticked
// "Do not show again" with the first; -1 on quit or when it cannot be built.
int32_t MessageRequester(const char16_t* text, int32_t flags, int32_t areaWidth, int32_t areaHeight);

// ---- 2. Colour requester --------------------------------------------------------

// The requester's state, kept from one opening to the next for the whole run.
struct ColorRequesterState {
    int32_t originX, originY;
    int32_t height;        // 262, or 288 with the transparency row
    int32_t extraHeight;   // 0, or 28
    int32_t flags;
    ControlList* controls;
    int32_t r, g, b;       // 0..255
    int32_t h;             // degrees 0..359 (360 can occur)
    int32_t s, v, a;       // 0..255
    int32_t inSquare;      // 1 while a wheel drag edits the saturation/value square
    char16_t numberText[7][20];
    char16_t scratchText[20];
    uint8_t squareImage[64 * 64 * 3];
    uint8_t checkerImage[93 * 24 * 3];
    uint8_t okBitmaps[3][93 * 24 * 3];
    uint8_t cancelBitmaps[3][93 * 24 * 3];
    uint8_t markerImage[11 * 11 * 3];
};
extern ColorRequesterState colorRequesterState;
// The 11 x 11 coverage ring both wheel markers are drawn through.
extern const uint8_t kWheelMarkerMask[11 * 11];

// colour: four bytes B, G, R, A (0xAARRGGBB in memory). flags bit 0: the
// transparency row, byte 3 written too. 0 after Ok (bytes written), 1 Cancel, -1.
int32_t ColorRequester(uint8_t* colour, int32_t flags, int32_t areaWidth, int32_t areaHeight);
// Integer conversions; rgbToHsv leaves h alone for a grey (saturation 0).
void rgbToHsv(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* s, int32_t* v);
void hsvToRgb(int32_t h, int32_t s, int32_t v, int32_t* r, int32_t* g, int32_t* b);
// Repaints the wheel, swatch, square, markers, knobs and number fields.
void refreshColorRequester();
// The 93 x 24 faces of Ok and Cancel into the control's three existing bitmaps.
void renderShortButtonSkin(ControlList* list, uint32_t id, const char16_t* caption);
// Knob value callbacks of rows 0..6.
void setRequesterRed(Control* items, int32_t id, int32_t value);
void setRequesterGreen(Control* items, int32_t id, int32_t value);
void setRequesterBlue(Control* items, int32_t id, int32_t value);
void setRequesterHue(Control* items, int32_t id, int32_t value);
void setRequesterSaturation(Control* items, int32_t id, int32_t value);
void setRequesterValue(Control* items, int32_t id, int32_t value);
void setRequesterAlpha(Control* items, int32_t id, int32_t value);
// Wheel callbacks (drag-area signature).
void pressColorWheel(Control* items, int32_t index, int32_t code, int32_t x, int32_t y, int32_t controlX,
                     int32_t controlY, int32_t button);
void dragColorWheel(Control* items, int32_t index, int32_t code, int32_t x, int32_t y, int32_t controlX,
                    int32_t controlY, int32_t button);

// ---- 3. Font chooser --------------------------------------------------------------

// The entry chosen with Ok or Return; null after Cancel, Escape, a quit, a
// failed build or with an empty list. withColour 1 also edits the colours of
// the current waypoint's text style (written on Ok).
FontListNode* FontChooserDialog(FontListNode* fontList, int32_t fontCount, const char16_t* currentFileName,
                                int32_t withColour, int32_t areaWidth, int32_t areaHeight);
// The entry at an index (0 or less: the head), null past the end.
FontListNode* findFontNode(int32_t index);
// Draws the eleven rows around the selection and the preview; also the scroll bar's callback.
void drawFontList();
// Selects the row under a click in the list by moving the scroll position.
void clickFontList(int32_t x, int32_t y, uint32_t scrollBarId);
// Renders "ABC abc 123" in a font file into the chooser's preview box.
void renderFontPreview(const char16_t* fileName);

// ---- 4. Text input ----------------------------------------------------------------

constexpr int32_t kTextInputFields = 5;
constexpr int32_t kTextInputWorkUnits = 48;   // each working buffer, terminator included
// Edits four lines and one further text. texts[k] has capacities[k] units
// (terminator included); on Ok each text is handed back cut to its buffer.
// 0 Ok, 1 Cancel, -1. Only 0 changes the buffers.
int32_t TextInputDialog(char16_t* const texts[kTextInputFields], const int32_t capacities[kTextInputFields],
                        int32_t areaWidth, int32_t areaHeight);

// ---- 5. Selection list --------------------------------------------------------------

// The scrolling list of a choice button too tall for its pop-up: the chosen
// entry, or -1 (Cancel, Escape, quit, no entries, not buildable).
int32_t SelectionDialog(Control* choiceControl, int32_t areaWidth, int32_t areaHeight);
// Repaints the eleven rows from the scroll position; also the scroll bar's callback.
void drawSelectionRows();
// Moves the scroll position to the entry under a click in the rows area.
void selectClickedRow(int32_t x, int32_t y, uint32_t scrollBarId);
// Makes SelectionDialog the toolkit's selection list.
void installSelectionDialog();
