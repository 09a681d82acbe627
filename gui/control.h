// control.h: control records, control lists, adders, re-configurers and the
// accessors by id.
//
// Sections
//   1. Types: ControlType, ControlFlags, callbacks, Control, ControlList
//   2. Lists and lookup, toolkit allocation
//   3. Adders (every control starts hidden, tooltip -1)
//   4. Re-configurers (in place, visibility kept; unknown id: nothing)
//   5. Accessors by id (the drawing ones draw into the window's back buffer)
//   6. Scroll-bar geometry
//
// A list owns one fixed array of records; images, masks, frame pieces, fonts
// and text buffers are the caller's and are never copied or freed here (a
// choice button's value table passes to the control and is freed with memFree
// when replaced).
#pragma once

#include <cstddef>
#include <cstdint>

struct GuiWindow;
struct GuiFont;

// ---- 1. Types ---------------------------------------------------------------

// Value of Control::type.
enum ControlType : uint32_t {
    kControlPushButton = 0,
    kControlSlider = 1,
    kControlToggle = 2,
    kControlListButton = 3,
    kControlClickArea = 4,
    kControlRadioButton = 5,
    kControlImageArea = 6,
    kControlDragArea = 7,
    kControlDragSourceArea = 8,
    kControlLabel = 9,
    kControlScrollBar = 10,
    kControlChoiceButton = 11,
    kControlKnob = 12,
    kControlHoverArea = 13,
    kControlDragSource = 14,
    kControlTextField = 15,
    kControlMotionArea = 16,
    kControlTabButton = 17,
};

// Bits of Control::flags.
enum ControlFlags : uint32_t {
    kControlSmoothFade = 0x1,
    kControlDisabled = 0x4,
    kControlDropTarget = 0x8,
    kControlAreaHighlight = 0x10,
    kControlNoHover = 0x20,
    kControlAreaMenu = 0x40,
    // Composed over the window background, as a tab button is, never over its own earlier
    // picture: for a masked button on ground the window keeps as its background (the main
    // window's bars), whose fade steps and state changes draw it again and again.
    kControlOverBackground = 0x80,
    kControlAlignLeft = 0x400,
    kControlAlignCentre = 0x800,
    kControlAlignRight = 0x1000,
    kControlFilterInteger = 0x10000,
    kControlFilterDecimal = 0x20000,
    kControlFilterTime = 0x40000,
    kControlFilterCoordinate = 0x80000,
};

struct Control;

// Stored callback; called through the signature of its kind (below).
using ControlCallback = void (*)();
using ControlValueCallback = void (*)(Control* items, int32_t id, int32_t value);
using ControlChangeCallback = void (*)();
using ControlMotionCallback = void (*)(Control* items, int32_t id, int32_t dx, int32_t dy);
using ControlAreaCallback = void (*)(Control* items, int32_t index, int32_t code, int32_t x, int32_t y,
                                     int32_t controlX, int32_t controlY, int32_t button);
using ControlDragPressCallback = int32_t (*)(Control* items, int32_t index, int32_t code, int32_t x, int32_t y);
using ControlDropCallback = int32_t (*)(Control* items, int32_t sourceIndex, int32_t targetIndex, int32_t code);

// Casts any callback kind to the stored type.
template <typename F>
inline ControlCallback toControlCallback(F f) { return reinterpret_cast<ControlCallback>(f); }

// One control; the meaning of the type-specific fields depends on `type`.
struct Control {
    int32_t visible;                 // 1 shown, 0 hidden (adders create hidden)
    int32_t x, y;                    // top-left in client pixels
    int32_t width, height;
    uint32_t type;                   // ControlType
    uint32_t flags;                  // ControlFlags
    uint32_t id;                     // CommandId, found by findControl
    int32_t checked;                 // on-state; knobs: 1 while turned
    int32_t fadeLevel;               // 0 normal, 100 hover, 200 pressed
    int32_t underMouse;
    const uint8_t* normalImage;      // 24-bit R,G,B state images (see per type)
    const uint8_t* hoverImage;
    const uint8_t* pressedImage;
    const uint8_t* onNormalImage;
    const uint8_t* onHoverImage;
    const uint8_t* onPressedImage;
    const uint8_t* alphaMask;        // one byte per pixel, null = opaque
    int32_t position;                // scroll: first entry; knob/slider: min; field: scroll offset
    int32_t total;                   // scroll: entries; knob/slider: max; field: caret
    uint32_t extent;                 // scroll: cap px; slider: track px; knob: frames; margin
    int32_t value;                   // knob value; slider thumb px; scroll: visible entries
    int32_t thumbOffset;             // scroll bar thumb offset in px
    int32_t axis;                    // 0, 3 horizontal; 1, 4 vertical
    int32_t groupIndex;              // radio/tab: index in group; list/choice: columns
    int32_t groupSize;               // radio/tab: group size; list/choice: rows
    int32_t dragOpacity;             // drag sources: percent
    int32_t selectedIndex;           // list/choice: entry; drag sources: drop target
    ControlCallback callback;
    ControlCallback pressCallback;
    ControlCallback releaseCallback;
    int32_t* valueTable;             // choice buttons: entry -> value, or null
    int32_t pressX, pressY;
    char16_t* text;                  // text fields: caller's buffer
    int32_t textCapacity;            // code units, terminator included
    GuiFont* font;
    uint32_t textColor;              // 0xRRGGBB
    uint32_t fillColor;              // 0xRRGGBB
    const uint8_t* framePieces[8];   // TL, T, TR, R, BR, B, BL, L
    int32_t tooltip;                 // UiTextId, -1 none
};

static_assert(sizeof(Control) == 288, "Control record is 288 bytes");
static_assert(offsetof(Control, type) == 20, "ControlType at offset 20");
static_assert(offsetof(Control, id) == 28, "CommandId at offset 28");
static_assert(offsetof(Control, normalImage) == 48, "images follow the int fields");
static_assert(offsetof(Control, position) == 104, "type-specific fields after the images");
static_assert(offsetof(Control, callback) == 144, "callbacks");
static_assert(offsetof(Control, text) == 184, "text-field fields");
static_assert(offsetof(Control, framePieces) == 216, "frame pieces");
static_assert(offsetof(Control, tooltip) == 280, "tooltip last");

// The controls of one window or dialog, in drawing order.
struct ControlList {
    int32_t capacity;
    int32_t count;
    Control* items;
};

// Pointer value meaning "keep the old one" in the re-configurers.
inline const uint8_t* keepImage() { return reinterpret_cast<const uint8_t*>(~uintptr_t(0)); }
template <typename T>
inline T keepPointer() { return reinterpret_cast<T>(~uintptr_t(0)); }

// ---- 2. Lists and lookup ---------------------------------------------------
void* memAlloc(size_t size);                                  // malloc; null when unavailable
void memFree(void* p);                                        // free; null is fine
ControlList* createControlList(int32_t capacity);             // null on failure
void freeControlList(ControlList* list);                      // the array and the list
int32_t findControl(const ControlList* list, uint32_t id);    // lowest index, -1 none

// ---- 3. Adders ---------------------------------------------------------------
void addButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
               const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
               const uint8_t* alphaMask);
void addSlider(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
               int32_t minimum, int32_t maximum, int32_t trackLength, int32_t value, int32_t axis,
               const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
               const uint8_t* alphaMask, ControlChangeCallback callback);
void addToggle(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
               int32_t checked, const uint8_t* normalImage, const uint8_t* hoverImage,
               const uint8_t* pressedImage, const uint8_t* onNormalImage, const uint8_t* onHoverImage,
               const uint8_t* onPressedImage, const uint8_t* alphaMask);
void addListButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                   int32_t selectedIndex, int32_t rows, int32_t columns, const uint8_t* normalImage,
                   const uint8_t* hoverImage, const uint8_t* pressedImage, const uint8_t* alphaMask);
void addRadioButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                    int32_t checked, int32_t groupIndex, int32_t groupSize, const uint8_t* normalImage,
                    const uint8_t* hoverImage, const uint8_t* pressedImage, const uint8_t* onNormalImage,
                    const uint8_t* onHoverImage, const uint8_t* onPressedImage, const uint8_t* alphaMask);
void addTabButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                  int32_t checked, int32_t groupIndex, int32_t groupSize, const uint8_t* normalImage,
                  const uint8_t* hoverImage, const uint8_t* pressedImage, const uint8_t* onNormalImage,
                  const uint8_t* onHoverImage, const uint8_t* onPressedImage, const uint8_t* alphaMask);
void addImageArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                  ControlCallback callback);
void addDragArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                 ControlAreaCallback moveCallback, ControlAreaCallback pressCallback,
                 ControlAreaCallback releaseCallback);
void addDragSourceArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
                       uint32_t id, int32_t dragOpacity, ControlDropCallback dropCallback);
void addDragSource(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                   int32_t dragOpacity, ControlDropCallback dropCallback, ControlDragPressCallback pressCallback);
void addLabel(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id);
// thumb pieces: start, middle, end and their three masks.
void addScrollBar(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                  int32_t position, int32_t total, int32_t visible, int32_t thumbCap, int32_t axis,
                  const uint8_t* thumbStart, const uint8_t* thumbMiddle, const uint8_t* thumbEnd,
                  const uint8_t* thumbStartAlpha, const uint8_t* thumbMiddleAlpha, const uint8_t* thumbEndAlpha,
                  ControlChangeCallback callback);
void addChoiceButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                     int32_t value, int32_t entryCount, int32_t columns, const uint8_t* normalImage,
                     const uint8_t* hoverImage, const uint8_t* pressedImage, const uint8_t* alphaMask,
                     const uint8_t* const framePieces[8], int32_t margin, int32_t* valueTable);
void addKnob(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
             int32_t minimum, int32_t maximum, int32_t value, int32_t frameCount, int32_t axis,
             const uint8_t* frameStrip, const uint8_t* hoverImage, const uint8_t* pressedFrameStrip,
             const uint8_t* alphaStrip, ControlValueCallback callback);
void addTextField(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                  char16_t* textBuffer, int32_t capacity, GuiFont* font, uint32_t textColor, uint32_t fillColor,
                  const uint8_t* const framePieces[8], int32_t margin);
void addMotionArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                   const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                   const uint8_t* alphaMask, ControlMotionCallback callback);

// ---- 4. Re-configurers -------------------------------------------------------
// Pointer arguments equal to keepImage()/keepPointer<T>() and int arguments of
// -1 keep the old field where the operation says so.
void moveControl(ControlList* list, int32_t x, int32_t y, uint32_t id);
void setControlRect(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t id);
void resetButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                 const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                 const uint8_t* alphaMask);
void resetToggle(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                 int32_t checked, const uint8_t* normalImage, const uint8_t* hoverImage,
                 const uint8_t* pressedImage, const uint8_t* onNormalImage, const uint8_t* onHoverImage,
                 const uint8_t* onPressedImage, const uint8_t* alphaMask);
void resetSlider(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                 int32_t minimum, int32_t maximum, int32_t trackLength, int32_t value, int32_t axis,
                 const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                 const uint8_t* alphaMask, ControlChangeCallback callback);
void resetScrollBar(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                    int32_t position, int32_t total, int32_t visible, int32_t thumbCap, int32_t axis,
                    const uint8_t* thumbStart, const uint8_t* thumbMiddle, const uint8_t* thumbEnd,
                    const uint8_t* thumbStartAlpha, const uint8_t* thumbMiddleAlpha,
                    const uint8_t* thumbEndAlpha, ControlChangeCallback callback);
void resetChoiceButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
                       uint32_t id, int32_t value, int32_t entryCount, int32_t columns,
                       const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                       const uint8_t* alphaMask, const uint8_t* const framePieces[8], int32_t margin,
                       int32_t* valueTable);
void resetLabel(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id);
void resetKnob(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
               int32_t minimum, int32_t maximum, int32_t value, int32_t frameCount, int32_t axis,
               const uint8_t* frameStrip, const uint8_t* hoverImage, const uint8_t* pressedFrameStrip,
               const uint8_t* alphaStrip, ControlValueCallback callback);
void resetMotionArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                     const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                     const uint8_t* alphaMask, ControlMotionCallback callback);
void resetRadioButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id);
void resetImageArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                    ControlCallback callback);
void resetDragSourceArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
                         uint32_t id, int32_t dragOpacity, ControlDropCallback dropCallback);
void resetDragSource(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                     int32_t dragOpacity, ControlDropCallback dropCallback, ControlDragPressCallback pressCallback);
void resetDragArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                   ControlAreaCallback moveCallback, ControlAreaCallback pressCallback,
                   ControlAreaCallback releaseCallback);

// ---- 5. Accessors by id ------------------------------------------------------
// A null window skips the drawing. Getters expect an id that is present; for
// an unknown id they return 0 (-1 for getCheckedRadioId) and setters do nothing.
void setControlVisible(ControlList* list, uint32_t id, int32_t visible);
void setControlDisabled(GuiWindow* window, ControlList* list, uint32_t id, int32_t on);
void setControlTooltip(ControlList* list, uint32_t id, int32_t textId);
int32_t getToggleState(const ControlList* list, uint32_t id);
void setToggleState(GuiWindow* window, ControlList* list, uint32_t id, int32_t state);
void selectRadioButton(GuiWindow* window, ControlList* list, uint32_t id);
int32_t getKnobValue(const ControlList* list, uint32_t id);
void setKnobValue(GuiWindow* window, ControlList* list, uint32_t id, int32_t value);
void setKnobMin(GuiWindow* window, ControlList* list, uint32_t id, int32_t min);
void setKnobMax(GuiWindow* window, ControlList* list, uint32_t id, int32_t max);
int32_t getKnobMin(const ControlList* list, uint32_t id);
int32_t getKnobMax(const ControlList* list, uint32_t id);
int32_t getScrollPosition(const ControlList* list, uint32_t id);
int32_t getScrollTotal(const ControlList* list, uint32_t id);
void setScrollPosition(GuiWindow* window, ControlList* list, uint32_t id, int32_t position);
void setScrollTotal(GuiWindow* window, ControlList* list, uint32_t id, int32_t total);
void setScrollRange(GuiWindow* window, ControlList* list, uint32_t id, int32_t visible, int32_t position,
                    int32_t total);
int32_t getChoiceValue(const ControlList* list, uint32_t id);
void setChoiceValue(GuiWindow* window, ControlList* list, uint32_t id, int32_t value);
void setTextFieldBuffer(GuiWindow* window, ControlList* list, uint32_t id, char16_t* buffer, int32_t capacity);
int32_t getSliderValue(const ControlList* list, uint32_t id);
void setSliderValue(GuiWindow* window, ControlList* list, uint32_t id, int32_t v);
void setSliderMin(GuiWindow* window, ControlList* list, uint32_t id, int32_t min);
void setSliderMax(GuiWindow* window, ControlList* list, uint32_t id, int32_t max);
// Rectangle by id into the four out-parameters; nothing when absent.
void getControlRect(const ControlList* list, uint32_t id, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
int32_t setAllControlsVisible(ControlList* list, int32_t visible);   // returns the count
void setControlAlphaMask(ControlList* list, uint32_t id, const uint8_t* mask);
// Pointer position relative to control `index` (the window's pointer x, y given).
void pointerInControl(const ControlList* list, int32_t index, int32_t pointerX, int32_t pointerY, int32_t* dx,
                      int32_t* dy);
int32_t getControlValueAt(const ControlList* list, int32_t index);
int32_t getSelectedIndexAt(const ControlList* list, int32_t index);
int32_t getCheckedRadioId(const ControlList* list, int32_t memberIndex);   // -1 none checked
// Sets (on == 1) or clears the disabled flag of every member; returns the group size.
int32_t setRadioGroupDisabled(GuiWindow* window, ControlList* list, int32_t memberIndex, int32_t on);

// ---- 6. Scroll-bar geometry --------------------------------------------------
int32_t scrollBarLength(const Control& c);                            // width or height by axis
int32_t scrollThumbLength(int32_t barLength, int32_t visible, int32_t total, uint32_t cap);
// Thumb offset as addScrollBar / setScrollPosition place it (0 when out of range).
int32_t scrollThumbOffset(const Control& c);
// Draws and erases one control of a window (control drawing); declared here for the setters.
void drawControl(GuiWindow* window, Control* items, int32_t index);
void eraseControl(GuiWindow* window, Control* items, int32_t index);
// The 1-px highlight frame of an area control at its fade level (the fade step).
void drawHoverFrame(GuiWindow* window, Control* items, int32_t index);
