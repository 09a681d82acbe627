// control_adders.cpp: the adders that append controls to a list and the
// re-configurers that turn an existing record into another control in place.
#include "gui/control.h"

#include <cstring>

namespace {

// Takes the next record of the list, cleared, hidden, tooltip -1; null when full.
Control* appendControl(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t type,
                       uint32_t flags, uint32_t id) {
    // A null or full list drops the request without any signal beyond the null return, so an adder
    // must test the result before it writes a field.
    if (!list || list->count >= list->capacity) return nullptr;
    // The count goes up at once, so the record is already part of the list while the adder is
    // still filling it.
    Control* c = &list->items[list->count++];
    // Zeroing the slot lets an adder set just the fields its type uses: callbacks, images, fade
    // level and check state all start empty.
    std::memset(c, 0, sizeof(Control));
    c->x = x;
    c->y = y;
    c->width = w;
    c->height = h;
    c->type = type;
    c->flags = flags;
    c->id = id;
    c->tooltip = -1;
    return c;
}

// Clears a found record to the state an adder leaves, keeping `visible` and,
// when keepTooltip, the tooltip.
Control* reconfigure(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t type, uint32_t flags,
                     uint32_t id, bool keepTooltip) {
    // The record is looked up by id and rewritten where it stands, so its index and its place in
    // the drawing order do not change.
    int32_t i = findControl(list, id);
    if (i < 0) return nullptr;
    Control* c = &list->items[i];
    // Both values must be read before the memset wipes them. Everything else in the old record is
    // lost here, so a caller that wants to keep more has to copy it before calling.
    int32_t visible = c->visible;
    int32_t tooltip = c->tooltip;
    std::memset(c, 0, sizeof(Control));
    // A control that is showing stays showing through the change, with its fade level back at 0
    // and therefore its resting image.
    c->visible = visible;
    c->x = x;
    c->y = y;
    c->width = w;
    c->height = h;
    c->type = type;
    c->flags = flags;
    // The id is written back after the clearing so that later lookups still find this record.
    c->id = id;
    c->tooltip = keepTooltip ? tooltip : -1;
    return c;
}

// Stores the pointers without copying pixels, so the images must outlive the control. The slots
// are shared between types: a scroll bar keeps its thumb start, middle and end here and a knob its
// frame strips. For state-blended controls and knobs a null mask means the image is drawn opaque.
void setStateImages(Control* c, const uint8_t* normal, const uint8_t* hover, const uint8_t* pressed,
                    const uint8_t* mask) {
    c->normalImage = normal;
    c->hoverImage = hover;
    c->pressedImage = pressed;
    c->alphaMask = mask;
}

// The second set of slots is drawn in place of the first while `checked` is nonzero. Scroll bars
// use the same three slots for the alpha masks of their thumb pieces.
void setOnImages(Control* c, const uint8_t* onNormal, const uint8_t* onHover, const uint8_t* onPressed) {
    c->onNormalImage = onNormal;
    c->onHoverImage = onHover;
    c->onPressedImage = onPressed;
}

// Copies the eight pointers, so the caller's array may be temporary although the images may not. A
// null array clears all eight pieces.
void setFramePieces(Control* c, const uint8_t* const pieces[8]) {
    for (int i = 0; i < 8; ++i) c->framePieces[i] = pieces ? pieces[i] : nullptr;
}

// Maps a value to a pixel offset along the track in proportion to its place in the range, rounding
// toward zero. With range 10 to 20, track 100 and value 15 this gives 5 * 100 / 10 = 50. Nothing
// is clamped: a value outside the range gives an offset outside the track.
int32_t sliderThumb(int32_t minimum, int32_t maximum, int32_t trackLength, int32_t value) {
    // An empty range would divide by zero below; the thumb rests at the start instead.
    if (maximum == minimum) return 0;
    // The product is formed in 64 bits because a distance of 50000 on a track of 50000 already
    // exceeds 32 bits.
    return static_cast<int32_t>(int64_t(value - minimum) * trackLength / (maximum - minimum));
}

// The record's `value` receives the thumb's pixel offset, not the slider value passed in; drawing
// adds it to x or y as it stands. Axis 0 or 3 moves the thumb horizontally, 1 or 4 vertically, and
// with another axis the slider is not drawn.
void fillSlider(Control* c, int32_t minimum, int32_t maximum, int32_t trackLength, int32_t value, int32_t axis) {
    c->position = minimum;
    c->total = maximum;
    c->extent = static_cast<uint32_t>(trackLength);
    c->value = sliderThumb(minimum, maximum, trackLength, value);
    c->axis = axis;
}

// Packs the scroll state into shared fields: `value` holds the visible amount and `extent` the
// length of a thumb end cap. Drawing reads them back under those meanings, so code that changes
// one must know the control's type.
void fillScrollBar(Control* c, int32_t position, int32_t total, int32_t visible, int32_t thumbCap, int32_t axis,
                   const uint8_t* start, const uint8_t* middle, const uint8_t* end, const uint8_t* startAlpha,
                   const uint8_t* middleAlpha, const uint8_t* endAlpha, ControlChangeCallback callback) {
    c->position = position;
    // An empty range is stored as 1 so that code working out the thumb from the record does not
    // meet a zero total.
    c->total = total == 0 ? 1 : total;
    c->value = visible;
    c->extent = static_cast<uint32_t>(thumbCap);
    c->axis = axis;
    // There is no common mask because each thumb piece has its own, kept in the on-image slots.
    // The thumb is drawn only when all three images and all three masks are present.
    setStateImages(c, start, middle, end, nullptr);
    setOnImages(c, startAlpha, middleAlpha, endAlpha);
    // The offset is worked out from the record itself, so this has to come after the range, sizes
    // and axis have been stored.
    c->thumbOffset = scrollThumbOffset(*c);
    c->callback = toControlCallback(callback);
}

// First entry whose table value equals `value`, 0 when none; the value itself without a table.
int32_t choiceIndexFor(const int32_t* table, int32_t entryCount, int32_t value) {
    if (!table) return value;
    // With duplicate values the lowest index wins: in a table of 10, 20, 20 the value 20 gives 1.
    for (int32_t i = 0; i < entryCount; ++i)
        if (table[i] == value) return i;
    // A value missing from the table selects entry 0, which the caller cannot tell from a real
    // match there.
    return 0;
}

// `extent` holds the number of frames in the strip, and the value is stored as given, without
// clamping to the range. Drawing picks frame n - 1 - |value| % n, so with 64 frames both 10 and
// -10 show frame 53. The pressed strip replaces the normal one while `checked` is nonzero, and a
// frame count of 0 or less draws nothing.
void fillKnob(Control* c, int32_t minimum, int32_t maximum, int32_t value, int32_t frameCount, int32_t axis,
              const uint8_t* strip, const uint8_t* hover, const uint8_t* pressedStrip, const uint8_t* alphaStrip,
              ControlValueCallback callback) {
    c->position = minimum;
    c->total = maximum;
    c->value = value;
    c->extent = static_cast<uint32_t>(frameCount);
    c->axis = axis;
    setStateImages(c, strip, hover, pressedStrip, alphaStrip);
    c->callback = toControlCallback(callback);
}

// An all-ones pointer is the marker for "leave this field alone". It is separate from null, which
// is a real argument that empties the field.
template <typename T>
bool isKeep(T* p) { return reinterpret_cast<uintptr_t>(p) == ~uintptr_t(0); }

// Keeping means leaving whatever the field holds now, so after a reconfigure the old value must be
// put back before this is called.
template <typename T>
void replaceUnlessKeep(T*& field, T* value) {
    if (!isKeep(value)) field = value;
}

}  // namespace

// ---- Adders ---------------------------------------------------------------------

void addButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
               const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
               const uint8_t* alphaMask) {
    // The new record stays hidden, since drawing skips a control until its `visible` is 1; the
    // same holds for the other adders.
    if (Control* c = appendControl(list, x, y, w, h, kControlPushButton, flags, id))
        setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
}

void addSlider(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
               int32_t minimum, int32_t maximum, int32_t trackLength, int32_t value, int32_t axis,
               const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
               const uint8_t* alphaMask, ControlChangeCallback callback) {
    Control* c = appendControl(list, x, y, w, h, kControlSlider, flags, id);
    if (!c) return;
    // The value goes in as a slider value and is turned into a thumb offset here, so range and
    // track length must be final at this point.
    fillSlider(c, minimum, maximum, trackLength, value, axis);
    setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
    c->callback = toControlCallback(callback);
}

void addToggle(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
               int32_t checked, const uint8_t* normalImage, const uint8_t* hoverImage,
               const uint8_t* pressedImage, const uint8_t* onNormalImage, const uint8_t* onHoverImage,
               const uint8_t* onPressedImage, const uint8_t* alphaMask) {
    Control* c = appendControl(list, x, y, w, h, kControlToggle, flags, id);
    if (!c) return;
    // Nonzero makes drawing take the on images from the start.
    c->checked = checked;
    setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
    setOnImages(c, onNormalImage, onHoverImage, onPressedImage);
}

// The images are grids of cells, each width by height, and the selected cell is cut out when
// drawing. With cells of 20 by 10, 4 columns and index 6, the cell is in row 1, column 2, at byte
// (800 + 40) * 3 = 2520. The mask covers one cell and serves them all.
void addListButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                   int32_t selectedIndex, int32_t rows, int32_t columns, const uint8_t* normalImage,
                   const uint8_t* hoverImage, const uint8_t* pressedImage, const uint8_t* alphaMask) {
    Control* c = appendControl(list, x, y, w, h, kControlListButton, flags, id);
    if (!c) return;
    c->selectedIndex = selectedIndex;
    // The group fields carry the grid shape for this type: rows in `groupSize`, columns in
    // `groupIndex`. Drawing takes a column count of 0 or less as 1.
    c->groupSize = rows;
    c->groupIndex = columns;
    setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
}

namespace {

// Shared body of radio and tab buttons, which differ here in type alone. For them the group fields
// keep their plain meaning, unlike in list and choice buttons, where they describe a grid.
void addGroupButton(ControlList* list, uint32_t type, int32_t x, int32_t y, int32_t w, int32_t h,
                    uint32_t flags, uint32_t id, int32_t checked, int32_t groupIndex, int32_t groupSize,
                    const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                    const uint8_t* onNormalImage, const uint8_t* onHoverImage, const uint8_t* onPressedImage,
                    const uint8_t* alphaMask) {
    Control* c = appendControl(list, x, y, w, h, type, flags, id);
    if (!c) return;
    c->checked = checked;
    c->groupIndex = groupIndex;
    c->groupSize = groupSize;
    setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
    setOnImages(c, onNormalImage, onHoverImage, onPressedImage);
}

}  // namespace

void addRadioButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                    int32_t checked, int32_t groupIndex, int32_t groupSize, const uint8_t* normalImage,
                    const uint8_t* hoverImage, const uint8_t* pressedImage, const uint8_t* onNormalImage,
                    const uint8_t* onHoverImage, const uint8_t* onPressedImage, const uint8_t* alphaMask) {
    addGroupButton(list, kControlRadioButton, x, y, w, h, flags, id, checked, groupIndex, groupSize, normalImage,
                   hoverImage, pressedImage, onNormalImage, onHoverImage, onPressedImage, alphaMask);
}

void addTabButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                  int32_t checked, int32_t groupIndex, int32_t groupSize, const uint8_t* normalImage,
                  const uint8_t* hoverImage, const uint8_t* pressedImage, const uint8_t* onNormalImage,
                  const uint8_t* onHoverImage, const uint8_t* onPressedImage, const uint8_t* alphaMask) {
    // The type matters when drawing: an enabled tab button with a mask is blended over the window
    // background instead of over what is already on the canvas, so repeated draws do not build up
    // at its soft edges.
    addGroupButton(list, kControlTabButton, x, y, w, h, flags, id, checked, groupIndex, groupSize, normalImage,
                   hoverImage, pressedImage, onNormalImage, onHoverImage, onPressedImage, alphaMask);
}

void addImageArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                  ControlCallback callback) {
    // This callback already has the common type and needs no conversion. The control itself paints
    // nothing; it only marks a rectangle.
    if (Control* c = appendControl(list, x, y, w, h, kControlImageArea, flags, id)) c->callback = callback;
}

void addDragArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                 ControlAreaCallback moveCallback, ControlAreaCallback pressCallback,
                 ControlAreaCallback releaseCallback) {
    Control* c = appendControl(list, x, y, w, h, kControlDragArea, flags, id);
    if (!c) return;
    // The three callbacks are stored under one common type, so the control's type is what tells
    // which signature they really have. The move callback takes the main slot.
    c->callback = toControlCallback(moveCallback);
    c->pressCallback = toControlCallback(pressCallback);
    c->releaseCallback = toControlCallback(releaseCallback);
}

void addDragSourceArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
                       uint32_t id, int32_t dragOpacity, ControlDropCallback dropCallback) {
    // Unlike a drag source, this type takes no press callback, and that slot stays null from the
    // clearing.
    Control* c = appendControl(list, x, y, w, h, kControlDragSourceArea, flags, id);
    if (!c) return;
    c->dragOpacity = dragOpacity;
    c->callback = toControlCallback(dropCallback);
}

void addDragSource(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                   int32_t dragOpacity, ControlDropCallback dropCallback, ControlDragPressCallback pressCallback) {
    Control* c = appendControl(list, x, y, w, h, kControlDragSource, flags, id);
    if (!c) return;
    c->dragOpacity = dragOpacity;
    c->callback = toControlCallback(dropCallback);
    c->pressCallback = toControlCallback(pressCallback);
}

void addLabel(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id) {
    // Text, font and colours are left empty, and drawing a label control paints nothing by itself.
    appendControl(list, x, y, w, h, kControlLabel, flags, id);
}

void addScrollBar(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                  int32_t position, int32_t total, int32_t visible, int32_t thumbCap, int32_t axis,
                  const uint8_t* thumbStart, const uint8_t* thumbMiddle, const uint8_t* thumbEnd,
                  const uint8_t* thumbStartAlpha, const uint8_t* thumbMiddleAlpha, const uint8_t* thumbEndAlpha,
                  ControlChangeCallback callback) {
    // The position is stored as given; the clamping to the range is done in resetScrollBar.
    if (Control* c = appendControl(list, x, y, w, h, kControlScrollBar, flags, id))
        fillScrollBar(c, position, total, visible, thumbCap, axis, thumbStart, thumbMiddle, thumbEnd,
                      thumbStartAlpha, thumbMiddleAlpha, thumbEndAlpha, callback);
}

void addChoiceButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                     int32_t value, int32_t entryCount, int32_t columns, const uint8_t* normalImage,
                     const uint8_t* hoverImage, const uint8_t* pressedImage, const uint8_t* alphaMask,
                     const uint8_t* const framePieces[8], int32_t margin, int32_t* valueTable) {
    Control* c = appendControl(list, x, y, w, h, kControlChoiceButton, flags, id);
    if (!c) return;
    // For this type `groupSize` is the number of entries, `groupIndex` the columns of the image
    // grid and `extent` the frame margin.
    c->groupSize = entryCount;
    c->groupIndex = columns;
    c->extent = static_cast<uint32_t>(margin);
    setFramePieces(c, framePieces);
    // The control takes over the table: resetChoiceButton passes it to memFree when another one
    // replaces it, so it must come from the matching allocator and not be a static array.
    c->valueTable = valueTable;
    // The caller gives a value, the record keeps an index. With a table of 8, 10, 12 the value 12
    // is stored as 2; without a table the value is the index already.
    c->selectedIndex = choiceIndexFor(valueTable, entryCount, value);
    setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
}

void addKnob(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
             int32_t minimum, int32_t maximum, int32_t value, int32_t frameCount, int32_t axis,
             const uint8_t* frameStrip, const uint8_t* hoverImage, const uint8_t* pressedFrameStrip,
             const uint8_t* alphaStrip, ControlValueCallback callback) {
    if (Control* c = appendControl(list, x, y, w, h, kControlKnob, flags, id))
        fillKnob(c, minimum, maximum, value, frameCount, axis, frameStrip, hoverImage, pressedFrameStrip,
                 alphaStrip, callback);
}

void addTextField(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                  char16_t* textBuffer, int32_t capacity, GuiFont* font, uint32_t textColor, uint32_t fillColor,
                  const uint8_t* const framePieces[8], int32_t margin) {
    Control* c = appendControl(list, x, y, w, h, kControlTextField, flags, id);
    if (!c) return;
    // The buffer stays the caller's and is not copied, so it must live as long as the control and
    // hold the capacity given.
    c->text = textBuffer;
    c->textCapacity = capacity;
    c->font = font;
    // In the fill colour, red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, as the
    // frame drawing unpacks it.
    c->textColor = textColor;
    c->fillColor = fillColor;
    setFramePieces(c, framePieces);
    // The margin is how far the frame reaches out to the left of the rectangle when the field is
    // drawn.
    c->extent = static_cast<uint32_t>(margin);
}

void addMotionArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                   const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                   const uint8_t* alphaMask, ControlMotionCallback callback) {
    Control* c = appendControl(list, x, y, w, h, kControlMotionArea, flags, id);
    if (!c) return;
    setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
    c->callback = toControlCallback(callback);
}

// ---- Re-configurers -----------------------------------------------------------

void moveControl(ControlList* list, int32_t x, int32_t y, uint32_t id) {
    // Only the record changes and nothing is repainted. Erasing works from the current position,
    // so a visible control has to be erased before it is moved or its old picture stays behind.
    int32_t i = findControl(list, id);
    if (i < 0) return;
    list->items[i].x = x;
    list->items[i].y = y;
}

// Images are not scaled to the new size. Drawing uses the width as the row length of the bitmaps,
// so a new width or height needs images of that size.
void setControlRect(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t id) {
    int32_t i = findControl(list, id);
    if (i < 0) return;
    Control& c = list->items[i];
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
}

void resetButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                 const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                 const uint8_t* alphaMask) {
    int32_t i = findControl(list, id);
    if (i < 0) return;
    // A full copy is needed because reconfigure clears the record in place, and a pointer or
    // reference would then see only the cleared fields.
    Control old = list->items[i];
    // The result needs no null test, as the same id was found in the same list just above.
    Control* c = reconfigure(list, x, y, w, h, kControlPushButton, flags, id, true);
    // The old images go back first so that a keep argument below has something to keep; a null
    // argument still clears its slot.
    setStateImages(c, old.normalImage, old.hoverImage, old.pressedImage, old.alphaMask);
    replaceUnlessKeep(c->normalImage, normalImage);
    replaceUnlessKeep(c->hoverImage, hoverImage);
    replaceUnlessKeep(c->pressedImage, pressedImage);
    replaceUnlessKeep(c->alphaMask, alphaMask);
}

void resetToggle(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                 int32_t checked, const uint8_t* normalImage, const uint8_t* hoverImage,
                 const uint8_t* pressedImage, const uint8_t* onNormalImage, const uint8_t* onHoverImage,
                 const uint8_t* onPressedImage, const uint8_t* alphaMask) {
    // The keep marker is not understood here: every image passed is stored as it is, so the caller
    // must supply the full set.
    Control* c = reconfigure(list, x, y, w, h, kControlToggle, flags, id, true);
    if (!c) return;
    c->checked = checked;
    setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
    setOnImages(c, onNormalImage, onHoverImage, onPressedImage);
}

void resetSlider(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                 int32_t minimum, int32_t maximum, int32_t trackLength, int32_t value, int32_t axis,
                 const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                 const uint8_t* alphaMask, ControlChangeCallback callback) {
    int32_t i = findControl(list, id);
    if (i < 0) return;
    // Saved before the clearing, and already in the common type, so it can be put back without
    // conversion.
    ControlCallback oldCallback = list->items[i].callback;
    Control* c = reconfigure(list, x, y, w, h, kControlSlider, flags, id, true);
    fillSlider(c, minimum, maximum, trackLength, value, axis);
    setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
    // The marker is tested on the function pointer seen as a data pointer; a null callback is not
    // the marker and replaces the old one.
    c->callback = isKeep(reinterpret_cast<void*>(callback)) ? oldCallback : toControlCallback(callback);
}

void resetScrollBar(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                    int32_t position, int32_t total, int32_t visible, int32_t thumbCap, int32_t axis,
                    const uint8_t* thumbStart, const uint8_t* thumbMiddle, const uint8_t* thumbEnd,
                    const uint8_t* thumbStartAlpha, const uint8_t* thumbMiddleAlpha,
                    const uint8_t* thumbEndAlpha, ControlChangeCallback callback) {
    Control* c = reconfigure(list, x, y, w, h, kControlScrollBar, flags, id, true);
    if (!c) return;
    // Done before the clamping so that the position is checked against the same total that will be
    // stored.
    if (total == 0) total = 1;
    // Keeps the last page inside the range. With total 100 and visible 30, position 90 would end
    // at 120 and is pulled back to 70; with total 20 and visible 30 everything fits and the
    // position becomes 0.
    if (total < visible) position = 0;
    else if (total < position + visible) position = total - visible;
    fillScrollBar(c, position, total, visible, thumbCap, axis, thumbStart, thumbMiddle, thumbEnd, thumbStartAlpha,
                  thumbMiddleAlpha, thumbEndAlpha, callback);
}

// Every argument of -1 (all-ones for pointers) keeps the old field.
void resetChoiceButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
                       uint32_t id, int32_t value, int32_t entryCount, int32_t columns,
                       const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                       const uint8_t* alphaMask, const uint8_t* const framePieces[8], int32_t margin,
                       int32_t* valueTable) {
    int32_t i = findControl(list, id);
    if (i < 0) return;
    const Control old = list->items[i];
    // Because -1 means keep, a control cannot be placed at coordinate -1 through this call, nor
    // given flags with every bit set.
    Control* c = reconfigure(list, x == -1 ? old.x : x, y == -1 ? old.y : y, w == -1 ? old.width : w,
                             h == -1 ? old.height : h, kControlChoiceButton, flags == ~0u ? old.flags : flags, id,
                             true);
    // Text-field fields are not named by the operation: they stay.
    c->text = old.text;
    c->textCapacity = old.textCapacity;
    c->font = old.font;
    c->textColor = old.textColor;
    c->fillColor = old.fillColor;
    // The entry count must be settled before the value lookup at the end, which searches that many
    // entries of the new table.
    c->groupSize = entryCount == -1 ? old.groupSize : entryCount;
    c->groupIndex = columns == -1 ? old.groupIndex : columns;
    c->extent = margin == -1 ? old.extent : static_cast<uint32_t>(margin);
    setStateImages(c, old.normalImage, old.hoverImage, old.pressedImage, old.alphaMask);
    // The on images are not among the arguments, so they are simply carried over.
    setOnImages(c, old.onNormalImage, old.onHoverImage, old.onPressedImage);
    replaceUnlessKeep(c->normalImage, normalImage);
    replaceUnlessKeep(c->hoverImage, hoverImage);
    replaceUnlessKeep(c->pressedImage, pressedImage);
    replaceUnlessKeep(c->alphaMask, alphaMask);
    for (int k = 0; k < 8; ++k) c->framePieces[k] = old.framePieces[k];
    // A null array is not the marker, so it clears all eight pieces just restored.
    if (!isKeep(framePieces)) setFramePieces(c, framePieces);
    c->valueTable = old.valueTable;
    c->selectedIndex = old.selectedIndex;
    // A null table also counts as new: it removes the old one, and values are then plain indexes.
    bool newTable = !isKeep(valueTable);
    if (newTable) {
        // Passing the current table again must not free it, or the record would point at released
        // memory. Any other pointer ends the life of the old table, so nobody else may still be
        // using it.
        if (old.valueTable != valueTable) memFree(old.valueTable);
        c->valueTable = valueTable;
    }
    // A value is looked up only in a table supplied by this call. With a new table of 5, 10, 20
    // the value 20 becomes index 2, but when the old table is kept the argument is taken as the
    // index itself. With -1 the old index stays, even against a new table.
    if (value != -1)
        c->selectedIndex = (newTable && valueTable) ? choiceIndexFor(valueTable, c->groupSize, value) : value;
}

void resetLabel(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id) {
    int32_t i = findControl(list, id);
    if (i < 0) return;
    const Control old = list->items[i];
    Control* c = reconfigure(list, x, y, w, h, kControlLabel, flags, id, true);
    // The text setup and frame survive the change to a label, while state images and callbacks are
    // dropped with the rest of the record.
    c->text = old.text;
    c->textCapacity = old.textCapacity;
    c->font = old.font;
    c->textColor = old.textColor;
    c->fillColor = old.fillColor;
    for (int k = 0; k < 8; ++k) c->framePieces[k] = old.framePieces[k];
}

void resetKnob(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
               int32_t minimum, int32_t maximum, int32_t value, int32_t frameCount, int32_t axis,
               const uint8_t* frameStrip, const uint8_t* hoverImage, const uint8_t* pressedFrameStrip,
               const uint8_t* alphaStrip, ControlValueCallback callback) {
    // The clearing also resets `checked`, so the knob comes back showing its normal strip.
    if (Control* c = reconfigure(list, x, y, w, h, kControlKnob, flags, id, true))
        fillKnob(c, minimum, maximum, value, frameCount, axis, frameStrip, hoverImage, pressedFrameStrip,
                 alphaStrip, callback);
}

void resetMotionArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                     const uint8_t* normalImage, const uint8_t* hoverImage, const uint8_t* pressedImage,
                     const uint8_t* alphaMask, ControlMotionCallback callback) {
    Control* c = reconfigure(list, x, y, w, h, kControlMotionArea, flags, id, true);
    if (!c) return;
    setStateImages(c, normalImage, hoverImage, pressedImage, alphaMask);
    c->callback = toControlCallback(callback);
}

// Rectangle, flags and id only: the group fields and images stay.
void resetRadioButton(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id) {
    // The record is edited without reconfigure, so the check state, fade level, callbacks and
    // tooltip survive as well. The id serves only to find it.
    int32_t i = findControl(list, id);
    if (i < 0) return;
    Control& c = list->items[i];
    c.type = kControlRadioButton;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.flags = flags;
}

void resetImageArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                    ControlCallback callback) {
    // Passing false drops the tooltip, as the drag re-configurers below also do, whereas the
    // button-like ones keep it.
    if (Control* c = reconfigure(list, x, y, w, h, kControlImageArea, flags, id, false)) c->callback = callback;
}

void resetDragSourceArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
                         uint32_t id, int32_t dragOpacity, ControlDropCallback dropCallback) {
    Control* c = reconfigure(list, x, y, w, h, kControlDragSourceArea, flags, id, false);
    if (!c) return;
    c->dragOpacity = dragOpacity;
    c->callback = toControlCallback(dropCallback);
}

void resetDragSource(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                     int32_t dragOpacity, ControlDropCallback dropCallback, ControlDragPressCallback pressCallback) {
    // An unknown id leaves the list untouched; no control is added in its place.
    Control* c = reconfigure(list, x, y, w, h, kControlDragSource, flags, id, false);
    if (!c) return;
    c->dragOpacity = dragOpacity;
    c->callback = toControlCallback(dropCallback);
    c->pressCallback = toControlCallback(pressCallback);
}

void resetDragArea(ControlList* list, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t id,
                   ControlAreaCallback moveCallback, ControlAreaCallback pressCallback,
                   ControlAreaCallback releaseCallback) {
    Control* c = reconfigure(list, x, y, w, h, kControlDragArea, flags, id, false);
    if (!c) return;
    // The clearing removed all three old callbacks, so a null argument here leaves that event
    // without a handler.
    c->callback = toControlCallback(moveCallback);
    c->pressCallback = toControlCallback(pressCallback);
    c->releaseCallback = toControlCallback(releaseCallback);
}
