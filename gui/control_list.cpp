// control_list.cpp: control lists, the id lookup, the accessors by id and the
// scroll-bar geometry.
#include "gui/control.h"
#include "gui/pending_images.h"

#include <cstdlib>
#include <cstring>

// Allocates flat lists of zero-filled control records and reads or changes single records by id or
// by position. An id goes through findControl to a record pointer, which the setters change in
// place and, where they take a window, hand back to the drawing calls as an index. Setters that
// move part of a control follow a fixed order: erase with the old fields, store the new ones,
// draw. Different kinds of control share the same fields, so position, total, value and extent
// mean different things to knobs, sliders and scroll bars. The geometry functions at the end turn
// scroll positions into thumb pixels for the setters above.
void* memAlloc(size_t size) { return std::malloc(size); }
void memFree(void* p) { std::free(p); }

// A capacity of 0 still allocates one record, so items is non-null in a list that was created,
// while capacity itself stays 0. A negative capacity or a failed allocation returns null with
// nothing left allocated.
ControlList* createControlList(int32_t capacity) {
    if (capacity < 0) return nullptr;
    auto* list = static_cast<ControlList*>(memAlloc(sizeof(ControlList)));
    if (!list) return nullptr;
    auto* items = static_cast<Control*>(memAlloc(sizeof(Control) * (capacity > 0 ? capacity : 1)));
    if (!items) {
        memFree(list);
        return nullptr;
    }
    // No constructors run on this raw memory, so the zero fill is what gives the records their
    // initial state, including null table, text and mask pointers.
    std::memset(items, 0, sizeof(Control) * (capacity > 0 ? capacity : 1));
    list->capacity = capacity;
    list->count = 0;
    list->items = items;
    return list;
}

void freeControlList(ControlList* list) {
    if (!list) return;
    // Runs before the block is freed and passes the same record count that createControlList
    // allocated, at least one. Buffers the records point to, such as text, valueTable and
    // alphaMask, are not freed here.
    forgetPendingImagesIn(list->items, list->capacity > 0 ? list->capacity : 1);
    memFree(list->items);
    memFree(list);
}

// Touches only the id of each record: the main list is scanned thousands of
// times while pages are built.
int32_t findControl(const ControlList* list, uint32_t id) {
    if (!list) return -1;
    // The scan stops at count, not capacity, so records beyond count are not found. If two records
    // share an id, the one with the lower index wins.
    for (int32_t i = 0; i < list->count; ++i)
        if (list->items[i].id == id) return i;
    return -1;
}

namespace {

Control* controlById(ControlList* list, uint32_t id) {
    int32_t i = findControl(list, id);
    return i < 0 ? nullptr : &list->items[i];
}

const Control* controlById(const ControlList* list, uint32_t id) {
    int32_t i = findControl(list, id);
    return i < 0 ? nullptr : &list->items[i];
}

// Bounds-checked access by position. It also absorbs the -1 that findControl returns for an
// unknown id, so callers can pass that result straight on.
const Control* controlAt(const ControlList* list, int32_t index) {
    if (!list || index < 0 || index >= list->count) return nullptr;
    return &list->items[index];
}

// The index is recovered by pointer subtraction, so c must point into list->items of this same
// list.
void drawById(GuiWindow* window, ControlList* list, Control* c) {
    drawControl(window, list->items, static_cast<int32_t>(c - list->items));
}

void eraseById(GuiWindow* window, ControlList* list, Control* c) {
    eraseControl(window, list->items, static_cast<int32_t>(c - list->items));
}

// The member pointer selects which int32_t field to read, so one lookup serves the toggle, knob
// and scroll getters. An unknown id gives 0, which callers can't tell from a stored 0.
int32_t fieldById(const ControlList* list, uint32_t id, int32_t Control::*field) {
    const Control* c = controlById(list, id);
    return c ? c->*field : 0;
}

// Erases the control, stores one field and draws it again (setters that move part of a control).
void redrawWithField(GuiWindow* window, ControlList* list, uint32_t id, int32_t Control::*field, int32_t v) {
    Control* c = controlById(list, id);
    if (!c) return;
    // Erasing has to come before the store, while the record still describes what is on screen.
    eraseById(window, list, c);
    c->*field = v;
    drawById(window, list, c);
}

// First member index of the radio group holding `index`, or -1 when the group
// does not lie inside the list.
int32_t radioGroupStart(const ControlList* list, int32_t index, int32_t* size) {
    const Control* c = controlAt(list, index);
    if (!c) return -1;
    // A member stores its own offset in the group, so the start follows by subtraction. With index
    // 7, groupIndex 2 and groupSize 4 the group is records 5 to 8, and the list must hold at least
    // 9 records.
    int32_t start = index - c->groupIndex;
    *size = c->groupSize;
    if (start < 0 || *size < 0 || start + *size > list->count) return -1;
    return start;
}

}  // namespace

// ---- Accessors -----------------------------------------------------------

void setControlVisible(ControlList* list, uint32_t id, int32_t visible) {
    // Only the field changes; with no window at hand, drawing is left to the caller.
    if (Control* c = controlById(list, id)) c->visible = visible;
}

void setControlDisabled(GuiWindow* window, ControlList* list, uint32_t id, int32_t on) {
    Control* c = controlById(list, id);
    if (!c) return;
    if (on) c->flags |= kControlDisabled;
    else c->flags &= ~uint32_t(kControlDisabled);
    drawById(window, list, c);
}

void setControlTooltip(ControlList* list, uint32_t id, int32_t textId) {
    if (Control* c = controlById(list, id)) c->tooltip = textId;
}

int32_t getToggleState(const ControlList* list, uint32_t id) { return fieldById(list, id, &Control::checked); }

void setToggleState(GuiWindow* window, ControlList* list, uint32_t id, int32_t state) {
    Control* c = controlById(list, id);
    if (!c) return;
    c->checked = state;
    drawById(window, list, c);
}

// Members are found by position, never by their ids.
void selectRadioButton(GuiWindow* window, ControlList* list, uint32_t id) {
    // An unknown id becomes index -1, which radioGroupStart rejects, so nothing is changed or
    // drawn.
    int32_t index = findControl(list, id);
    int32_t size = 0;
    int32_t start = radioGroupStart(list, index, &size);
    if (start < 0) return;
    // The states are stored for the whole group before the first draw, so each button is drawn
    // from the final selection.
    for (int32_t i = start; i < start + size; ++i) list->items[i].checked = (i == index) ? 1 : 0;
    for (int32_t i = start; i < start + size; ++i) drawControl(window, list->items, i);
}

int32_t getKnobValue(const ControlList* list, uint32_t id) { return fieldById(list, id, &Control::value); }

// A knob keeps its minimum in position and its maximum in total, the fields a scroll bar uses for
// its position and length.
int32_t getKnobMin(const ControlList* list, uint32_t id) { return fieldById(list, id, &Control::position); }

int32_t getKnobMax(const ControlList* list, uint32_t id) { return fieldById(list, id, &Control::total); }

// The value is stored as given; it is not clamped to the knob's minimum and maximum.
void setKnobValue(GuiWindow* window, ControlList* list, uint32_t id, int32_t value) {
    redrawWithField(window, list, id, &Control::value, value);
}

void setKnobMin(GuiWindow* window, ControlList* list, uint32_t id, int32_t min) {
    redrawWithField(window, list, id, &Control::position, min);
}

void setKnobMax(GuiWindow* window, ControlList* list, uint32_t id, int32_t max) {
    redrawWithField(window, list, id, &Control::total, max);
}

int32_t getScrollPosition(const ControlList* list, uint32_t id) { return fieldById(list, id, &Control::position); }

int32_t getScrollTotal(const ControlList* list, uint32_t id) { return fieldById(list, id, &Control::total); }

void setScrollPosition(GuiWindow* window, ControlList* list, uint32_t id, int32_t position) {
    Control* c = controlById(list, id);
    if (!c) return;
    eraseById(window, list, c);
    c->position = position;
    // scrollThumbOffset reads position from the record, so the new position must already be
    // stored.
    c->thumbOffset = scrollThumbOffset(*c);
    drawById(window, list, c);
}

void setScrollTotal(GuiWindow* window, ControlList* list, uint32_t id, int32_t total) {
    redrawWithField(window, list, id, &Control::total, total);
}

void setScrollRange(GuiWindow* window, ControlList* list, uint32_t id, int32_t visible, int32_t position,
                    int32_t total) {
    Control* c = controlById(list, id);
    if (!c) return;
    eraseById(window, list, c);
    int32_t length = scrollBarLength(*c);
    // With 20 of 100 units visible, a bar of 100 pixels and an extent of 5, the thumb is 20 pixels
    // and the last position m is 80. Position 40 puts the thumb at 40 * 80 / 80 = 40; position 90
    // is cut to 80 and the thumb sits at the end, also 80. The branch also keeps m above 0, as it
    // is the divisor.
    if (visible < total) {
        int32_t thumb = scrollThumbLength(length, visible, total, c->extent);
        int32_t m = total - visible;
        if (position > m) {
            c->position = m;
            c->thumbOffset = length - thumb;
        } else {
            c->position = position;
            c->thumbOffset = static_cast<int32_t>(int64_t(position) * (length - thumb) / m);
        }
    } else {
        // Everything fits in view, so there is nothing to scroll and the thumb rests at the start.
        c->position = 0;
        c->thumbOffset = 0;
    }
    c->total = total;
    c->value = visible;
    drawById(window, list, c);
}

int32_t getChoiceValue(const ControlList* list, uint32_t id) {
    const Control* c = controlById(list, id);
    if (!c) return 0;
    // With a table, the selection is translated: for {10, 20, 40} and index 2 the result is 40.
    // Without one, or with an index outside the groupSize entries, the index itself is returned.
    if (c->valueTable && c->selectedIndex >= 0 && c->selectedIndex < c->groupSize)
        return c->valueTable[c->selectedIndex];
    return c->selectedIndex;
}

void setChoiceValue(GuiWindow* window, ControlList* list, uint32_t id, int32_t value) {
    Control* c = controlById(list, id);
    if (!c) return;
    if (c->valueTable) {
        // Reverse lookup in the table; the first match wins. A value the table lacks leaves the
        // selection as it was, though the control is still drawn.
        for (int32_t i = 0; i < c->groupSize; ++i) {
            if (c->valueTable[i] == value) {
                c->selectedIndex = i;
                break;
            }
        }
    } else {
        c->selectedIndex = value;
    }
    drawById(window, list, c);
}

void setTextFieldBuffer(GuiWindow* window, ControlList* list, uint32_t id, char16_t* buffer, int32_t capacity) {
    Control* c = controlById(list, id);
    if (!c) return;
    c->text = buffer;
    // Terminates the buffer at its last unit, so capacity counts char16_t units including the
    // terminator. The record keeps the caller's pointer, which must stay valid while the control
    // uses it.
    if (capacity > 0 && buffer) buffer[capacity - 1] = 0;
    c->textCapacity = capacity;
    drawById(window, list, c);
}

int32_t getSliderValue(const ControlList* list, uint32_t id) {
    const Control* c = controlById(list, id);
    // A slider stores its thumb pixel in value, its minimum in position and its maximum in total;
    // extent is the track length. Thumb 25 on a track of 100 with range 0 to 200 reads as 0 + 200
    // * 25 / 100 = 50. A track of length 0 would divide by zero, so it reads as the minimum.
    if (!c || c->extent == 0) return c ? c->position : 0;
    return c->position + static_cast<int32_t>(int64_t(c->total - c->position) * c->value / int64_t(c->extent));
}

namespace {

// Thumb pixel for a slider value; 0 when the range is empty.
int32_t sliderThumbFor(const Control& c, int32_t v) {
    if (c.total == c.position) return 0;
    return static_cast<int32_t>(int64_t(v - c.position) * int64_t(c.extent) / (c.total - c.position));
}

// Keeps the slider's value when its range changes: the thumb moves to where
// the old value lies in the new range, clamped to the track.
void setSliderRange(GuiWindow* window, ControlList* list, Control* c, int32_t min, int32_t max) {
    // Must be read before the range changes, since the value is derived from the thumb and the old
    // range. A slider at 100 in 0 to 200 on a track of 100 has its thumb at 50; raising the
    // maximum to 400 moves the thumb to 25.
    int32_t old = getSliderValue(list, c->id);
    eraseById(window, list, c);
    c->position = min;
    c->total = max;
    int32_t v = old < min ? min : (old > max ? max : old);
    // An inverted range has no valid clamp, so the minimum is used, which puts the thumb at 0.
    if (min > max) v = min;
    int32_t thumb = sliderThumbFor(*c, v);
    if (thumb < 0) thumb = 0;
    if (thumb > int32_t(c->extent)) thumb = int32_t(c->extent);
    c->value = thumb;
    drawById(window, list, c);
}

}  // namespace

void setSliderValue(GuiWindow* window, ControlList* list, uint32_t id, int32_t v) {
    Control* c = controlById(list, id);
    if (!c) return;
    int32_t thumb = sliderThumbFor(*c, v);
    // Compares pixels, not values: on a track of 100 with range 0 to 1000, both 500 and 505 give
    // pixel 50, so switching between them neither redraws nor changes what getSliderValue returns.
    if (thumb == c->value) return;
    eraseById(window, list, c);
    c->value = thumb;
    drawById(window, list, c);
}

void setSliderMin(GuiWindow* window, ControlList* list, uint32_t id, int32_t min) {
    if (Control* c = controlById(list, id)) setSliderRange(window, list, c, min, c->total);
}

void setSliderMax(GuiWindow* window, ControlList* list, uint32_t id, int32_t max) {
    if (Control* c = controlById(list, id)) setSliderRange(window, list, c, c->position, max);
}

void getControlRect(const ControlList* list, uint32_t id, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    const Control* c = controlById(list, id);
    // The four outputs stay untouched when the id is unknown, so callers should set them
    // beforehand.
    if (!c) return;
    *x = c->x;
    *y = c->y;
    *w = c->width;
    *h = c->height;
}

int32_t setAllControlsVisible(ControlList* list, int32_t visible) {
    if (!list) return 0;
    for (int32_t i = 0; i < list->count; ++i) list->items[i].visible = visible;
    return list->count;
}

void setControlAlphaMask(ControlList* list, uint32_t id, const uint8_t* mask) {
    if (Control* c = controlById(list, id)) c->alphaMask = mask;
}

void pointerInControl(const ControlList* list, int32_t index, int32_t pointerX, int32_t pointerY, int32_t* dx,
                      int32_t* dy) {
    const Control* c = controlAt(list, index);
    *dx = c ? pointerX - c->x : 0;
    *dy = c ? pointerY - c->y : 0;
}

int32_t getControlValueAt(const ControlList* list, int32_t index) {
    const Control* c = controlAt(list, index);
    return c ? c->value : 0;
}

int32_t getSelectedIndexAt(const ControlList* list, int32_t index) {
    const Control* c = controlAt(list, index);
    return c ? c->selectedIndex : 0;
}

// Takes the index of any member, not an id. Returns -1 when no member is checked or the group
// doesn't fit the list; if several are checked, the last one is returned.
int32_t getCheckedRadioId(const ControlList* list, int32_t memberIndex) {
    int32_t size = 0;
    int32_t start = radioGroupStart(list, memberIndex, &size);
    if (start < 0) return -1;
    int32_t id = -1;
    for (int32_t i = start; i < start + size; ++i)
        if (list->items[i].checked) id = static_cast<int32_t>(list->items[i].id);
    return id;
}

int32_t setRadioGroupDisabled(GuiWindow* window, ControlList* list, int32_t memberIndex, int32_t on) {
    int32_t size = 0;
    int32_t start = radioGroupStart(list, memberIndex, &size);
    if (start < 0) return 0;
    for (int32_t i = start; i < start + size; ++i) {
        // Only the value 1 disables; any other value enables the group. setControlDisabled, by
        // contrast, takes any non-zero value as on.
        if (on == 1) list->items[i].flags |= kControlDisabled;
        else list->items[i].flags &= ~uint32_t(kControlDisabled);
        drawControl(window, list->items, i);
    }
    return size;
}

// ---- Scroll-bar geometry ------------------------------------------------------

int32_t scrollBarLength(const Control& c) {
    return (c.axis == 1 || c.axis == 4) ? c.height : c.width;
}

// A total of 0 or less gives a thumb as long as the bar instead of dividing by it.
int32_t scrollThumbLength(int32_t barLength, int32_t visible, int32_t total, uint32_t cap) {
    if (total <= 0) return barLength;
    // The product is taken in 64 bits so that large totals can't overflow it. The result is raised
    // to at least 2 * cap + 1: 1 of 100 visible on a bar of 200 gives 2 pixels, which a cap of 10
    // raises to 21.
    int64_t t = int64_t(visible) * barLength / total;
    int64_t least = 2 * int64_t(cap) + 1;
    if (t < least) t = least;
    else if (t > barLength) t = barLength;
    return static_cast<int32_t>(t);
}

int32_t scrollThumbOffset(const Control& c) {
    int32_t length = scrollBarLength(c);
    int32_t thumb = scrollThumbLength(length, c.value, c.total, c.extent);
    // Having value below total keeps the divisor positive; when everything is visible the offset
    // is 0.
    if (c.value < c.total && c.position <= c.total - c.value)
        return static_cast<int32_t>(int64_t(c.position) * (length - thumb) / (c.total - c.value));
    return 0;
}
