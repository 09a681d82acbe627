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

// ---- 7. Modal overlay and preview window --------------------------------------------
// Levels of program-drawn dialogs over mainWindowRecord.mainWindow; slot 0 unused.
constexpr int32_t kModalOverlaySlots = 10;
// The main window is never rebuilt smaller than this.
constexpr int32_t kMinimumMainWidth = 1024, kMinimumMainHeight = 720;
// What the shell does around the overlay; a null hook is skipped.
struct ModalOverlayHooks {
    void (*drawStillPreview)(GuiWindow* window);    // first level: the 3D view's last frame into the back buffer
    void (*restoreEditor)(GuiWindow* window);       // last level closed: layout, repaint, camera, preview
    // Resized meanwhile: new buffers of width x height, laid out and drawn.
    void (*rebuildAfterResize)(GuiWindow* window, int32_t width, int32_t height);
    void (*setPreviewShown)(bool shown);            // the 3D view's child window
};
extern ModalOverlayHooks modalOverlayHooks;
extern int32_t modalLevel;          // overlays pushed and not yet popped
extern int32_t forceRebuildOnPop;   // 1: the next pop rebuilds as after a resize
extern int32_t dimBehindDialogs;    // 1: each level darkens the screen by half
extern int32_t previewHideCount;    // hidePreviewWindow calls not yet matched
extern int32_t dialogOpen;          // 1 while a program-drawn dialog or the progress box is open
// Per level: the parent's back buffer, then its background (width x height each).
extern uint32_t* savedScreens[kModalOverlaySlots];
// Freezes and dims the screen as the next dialog's background: 0, or -1 when
// ten levels are open (refused; the matching pop then does nothing).
int32_t pushModalOverlay();
// keep 1: only the level falls; else the parent's screen (or the editor) comes back.
void popModalOverlay(int32_t keep);
int32_t hidePreviewWindow();
void showPreviewWindow();

// ---- 8. Progress requester ---------------------------------------------------------
// The skin's part of the progress box; unset pieces and fonts are left out.
struct ProgressRequesterLook {
    GuiFont* largeFont;                    // the title
    GuiFont* smallFont;                    // the percentage and the button caption
    uint8_t dialogColour[3], panelColour[3];
    const uint8_t* dialogPieces[8];        // R, G, B, A frame pieces
    const uint8_t* panelPieces[8];
    const uint8_t* progressGradient;       // one R, G, B pixel per bar row
    const uint8_t* progressFramePieces[8];
    int32_t layoutOriginX;                 // the screen layout's origin
};
extern ProgressRequesterLook progressLook;
// The clock of the 0.1 s redraw limit in seconds; null = the monotonic counter (tests set a fake).
extern double (*progressClockSeconds)();
constexpr uint32_t kProgressCancelButton = 0x1;
constexpr int32_t kProgressTitleUnits = 256;
// Opens the box over mainWindowRecord.mainWindow centred in the area: 0, or -1 (then neither update nor close).
int32_t openProgressRequester(const char16_t* title, uint32_t flags, int32_t areaWidth, int32_t areaHeight);
// percent 0..100; draws at most every 0.1 s and drains the messages: 1 when Cancel was clicked.
int32_t updateProgressRequester(float percent);
// restoreMode goes to popModalOverlay.
void closeProgressRequester(int32_t restoreMode);
// The percentage text last drawn ("12.3%").
const char16_t* progressPercentText();

// ---- 9. Sorted name list -------------------------------------------------------------
// The shared scratch text of "|"-separated list items.
constexpr int32_t kListTextBufferUnits = 32768;
extern char16_t listTextBuffer[kListTextBufferUnits];
// Longer items are cut to this many units before sorting; keys hold their folded form.
constexpr int32_t kNameListItemUnits = 255;
constexpr int32_t kNameSortKeyUnits = 520;
struct NameListEntry {
    NameListEntry* prev;
    NameListEntry* next;
    char16_t* text;   // owned (memAlloc)
    int32_t value;    // the item's index before sorting
};
extern NameListEntry* nameListHead;
// Sorts the first n items of listTextBuffer in place, ignoring case and accents;
// entry k of the result (memAlloc, freed by the caller) = index before sorting of item k.
int32_t* sortListText(int32_t n, int32_t keepFirst);
// Inserts in key order after equal keys; the list owns `text` (memAlloc) from then on.
void insertNameSorted(char16_t* text, int32_t value);
int32_t nameListValueAt(int32_t k);   // -1 past the end
void freeNameList();
// The sort key: German letters folded, A-Z lower-cased, accents and hyphens folded; cut to capacity.
void nameSortKey(const char16_t* text, char16_t* key, int32_t capacity);

// ---- 10. Message box and file chooser ----------------------------------------------------
constexpr int32_t kErrorBoxUnits = 2532;      // the formatted four lines, cut to fit
constexpr int32_t kErrorBoxOk = 1;            // errorBox's result
constexpr int32_t kDialogButtonWidth = 93, kDialogButtonHeight = 24;
constexpr int32_t kUiTextOk = 65, kUiTextCancel = 66, kUiTextYes = 68, kUiTextNo = 69;
constexpr int32_t kUiTextLoad = 157, kUiTextSave = 158;
// Shows the four lines (one per line, empty ones too) under the caption "Request:"
// in a small window of its own and writes them to standard error. Returns kErrorBoxOk.
int32_t errorBox(GuiWindow* window, const char16_t* line1, const char16_t* line2, const char16_t* line3,
                 const char16_t* line4);
// A small window with a wrapped text and buttons: the index of the button
// clicked (Return = 0), -1 for Escape, a close or no display.
int32_t runMessageBox(const char16_t* caption, const char16_t* text, const char16_t* const* buttons,
                      int32_t buttonCount);
// Normal, hover and pressed R, G, B images of a plain button with a centred caption.
void renderCaptionButton(uint8_t* const images[3], int32_t width, int32_t height, const char16_t* caption,
                         GuiFont* font);
// The dialogs' face: Tahoma 11 px bold, white; false (record freed) when no face opens.
bool openDialogFont(GuiFont* font);
// pickFile types.
enum PickFileType : int32_t { kPickFileSave = 0, kPickFileOpen = 1, kPickFileOpenMany = 2, kPickFileFolder = 3 };
constexpr int32_t kFileNameUnits = 2532;
// Program-drawn file chooser in a window of its own. path[kFileNameUnits] in/out:
// in, the initial folder is path cut after its last separator ('/' or '\');
// out, the chosen path. filter: description/pattern pairs, double-terminated.
// Open: nonzero when an existing file was chosen; save: nonzero when a name was
// chosen (an existing file only after the overwrite question); many: the count
// of files (path = folder, names, each terminated, double-terminated; one file:
// its path); folder: 1 when chosen. *filterIndex: 1-based filter in, the
// chosen one out (save). 0 when cancelled.
int32_t pickFile(GuiWindow* window, char16_t* path, const char16_t* filter, int32_t type, int32_t* filterIndex);
// Whether a file name matches a pattern list ("*.prj;*.txt"), case ignored.
bool fileNameMatches(const char16_t* name, const char16_t* patterns);
