// gui.h: the GUI toolkit: controls, drawing, fonts and text on the program's
// windows.
//
// Sections
//   1. The parts: control records and lists (control.h), pixels and canvases
//      (draw.h), fonts and text (font.h)
//   2. A window's canvas
//   3. Drawing into a window (each builds the window's canvas and draws there)
//   4. Text fields: filters, scrolling, the text before the edit
//   5. Pop-up choosers: the area menu's record, placement, the selection list
//   6. Drag and drop: drag images, drop targets, notification codes
//   7. Modal overlay and preview window
//   8. Progress requester
//   9. Sorted name list
//  10. Message box and file chooser
//
// The interaction loops themselves (gui/interaction_loops.h) are started by
// waitEvent on a press.
//
// Everything drawn goes to the window's back buffer (32-bit B, G, R, X) and is
// marked with invalidateRect; the window's background image is what erasing
// restores. A null window draws nothing.
#pragma once

#include "gui/control.h"
#include "gui/draw.h"
#include "gui/font.h"

// ---- 2. A window's canvas -----------------------------------------------------
// Back buffer, background, mask and hover-frame colours of the window; drawn
// rectangles go to invalidateRect. An empty canvas for null.
GuiCanvas windowCanvas(GuiWindow* window);

// The colour of coverage images (format 0x80), kept in the window as bytes B, G, R.
void setTintColor(GuiWindow* window, uint8_t r, uint8_t g, uint8_t b);
void getTintColor(const GuiWindow* window, uint8_t* r, uint8_t* g, uint8_t* b);

// ---- 3. Drawing into a window ------------------------------------------------------
void drawControlList(GuiWindow* window, ControlList* list);
void blitControlImage(GuiWindow* window, ControlList* list, uint32_t id);
void blitImage(GuiWindow* window, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
               const uint8_t* mask);
void blitImageToBackground(GuiWindow* window, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                           uint32_t flags, const uint8_t* mask);
void copyRectToBackground(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h);
void drawShadedBar(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h);
void drawSkinBox(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r, uint8_t g,
                 uint8_t b, int32_t flags, const uint8_t* const pieces[8]);
void drawTranslucentBox(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r,
                        uint8_t g, uint8_t b, uint8_t alpha, int32_t flags, const uint8_t* const pieces[8]);
void fillWindowRect(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b);
void blendWindowRect(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t alpha);
void drawWindowText(GuiWindow* window, const char16_t* text, GuiFont* font, int32_t x, int32_t y,
                    int32_t measureOnly);
void drawLabelText(GuiWindow* window, ControlList* list, uint32_t id, const char16_t* text, GuiFont* font);
void drawLabelTextOnColor(GuiWindow* window, ControlList* list, uint32_t id, const char16_t* text, GuiFont* font,
                          uint8_t r, uint8_t g, uint8_t b);
int32_t drawWrappedWindowText(GuiWindow* window, const char16_t* text, GuiFont* font, int32_t x, int32_t y,
                              int32_t width, int32_t maxHeight, int32_t breakWords);

// ---- 4. Text fields ------------------------------------------------------------------
// The text of the field being edited as it was when editing began (Escape restores it).
constexpr int32_t kEditTextBackupUnits = 2532;
extern char16_t editTextBackup[kEditTextBackupUnits];
// Whether a typed character passes the field's filter bits (no filter: every character).
bool textFieldAccepts(uint32_t flags, char16_t ch);
// width - 2 * margin.
int32_t textFieldInnerWidth(const Control& field);
// Moves the scroll offset (position) so that the caret (total) is visible;
// returns the count of visible characters from there.
int32_t scrollTextFieldToCaret(Control& field);

// ---- 5. Pop-up choosers ------------------------------------------------------------------
// What a drag area's callback fills (cleared first) to describe its right-button menu.
struct PopupMenuSpec {
    const uint8_t* normalSheet;   // 24-bit R, G, B sheet of all entries
    const uint8_t* hoverSheet;    // the same, highlighted
    int32_t x, y;                 // where the selected entry's cell should appear
    int32_t cellWidth, cellHeight;
    int32_t columns, rows;
    int32_t margin;               // frame width, corner of the frame
    int32_t selectedIndex;        // in: entry placed at (x, y); out: the choice (unchanged: none)
    const uint8_t* framePieces[8];
};
// The area callback's signature when it describes or closes a menu (code 64, button 7).
using PopupMenuCallback = void (*)(Control* items, int32_t index, int32_t code, PopupMenuSpec* spec, int32_t,
                                   int32_t, int32_t, int32_t button);
// Moves a grid (and its margin) inside the client area: raised to at least
// the margin, then pulled up and left so that the frame ends at the edge.
void placePopupGrid(int32_t* gx, int32_t* gy, int32_t gridWidth, int32_t gridHeight, int32_t margin,
                    int32_t clientWidth, int32_t clientHeight);
// The list of a choice button too tall for the window: the chosen entry, -1 none.
using SelectionDialogFunction = int32_t (*)(GuiWindow* window, Control* items, int32_t index, int32_t areaWidth,
                                            int32_t areaHeight);
// The dialogs may put their own selection dialog here; null uses the toolkit's selection list.
extern SelectionDialogFunction selectionDialogHook;
int32_t selectionDialog(GuiWindow* window, Control* items, int32_t index, int32_t areaWidth, int32_t areaHeight);

// ---- 6. Drag and drop --------------------------------------------------------------------
// width x height 32-bit pixels (the back buffer's layout).
struct DragImage {
    int32_t width, height;
    uint32_t* pixels;
};
// Where a drag source's image comes from (the object catalogue) and goes back to.
struct DragImageSource {
    DragImage (*copy)(Control* items, int32_t index);   // no pixels: the press is a click
    void (*release)(DragImage* image);
};
extern DragImageSource dragImageSource;
// Drop-notification codes (the fourth argument of the drop callback).
enum DropNotification : int32_t { kDropQuery = 1, kDropLeft = 2, kDropDropped = 4, kDropStarted = 8 };
// Press-callback codes of a drag source list.
enum DragPressCode : int32_t {
    kDragPressTracking = 8, kDragPressMoved = 16, kDragPressReleased = 32, kDragPressProbe = 64,
};
// Centred on (x, y); the covered pixels go to `under` (same size); opacity in percent, 0 = opaque copy.
void drawDragImage(GuiWindow* window, const DragImage* image, DragImage* under, int32_t x, int32_t y,
                   int32_t opacity);
void eraseDragImage(GuiWindow* window, const DragImage* under, int32_t x, int32_t y);
// The last shown, enabled control with flag 0x8 containing (x, y); -1 none.
int32_t hitTestDropTarget(const Control* items, int32_t count, int32_t x, int32_t y);
// One hover-fade step while a drag runs.
void fadeControls(GuiWindow* window, Control* items, int32_t count);
// The highlight frame of an area control at its fade level, and its colour.
void drawAreaHighlight(GuiWindow* window, Control* items, int32_t index);
void setHighlightColor(GuiWindow* window, uint8_t r, uint8_t g, uint8_t b);
