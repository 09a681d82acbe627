// Drag areas and drag and drop: the press/move/release loop of drag areas,
// the pointer tracking of drag source lists, the drag of a source with its
// translucent drag image and the drop-notification protocol, and the fade
// step that runs while a drag is under way.
//
// Sections
//   1. Drag image
//   2. Drop targets, highlights and the fade step
//   3. Drag areas and source pointer tracking
//   4. Dragging from a source
#include "gui/interaction_loops.h"

#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "platform/global_lock.h"

#include <algorithm>

// Runs the modal message loops for pressed drag areas and drag sources, and paints what the user
// sees while dragging. trackDragSource gets an image through dragImageSource and passes messages
// to a SourceDrag, which finds the target under the pointer, asks the source's callback whether it
// accepts and moves the image. The image is painted straight into the back buffer, so the pixels
// beneath are saved when drawing and must be put back before anything else is drawn there.
// Application callbacks run under the global lock, which is not held while waiting for messages.
DragImageSource dragImageSource = {nullptr, nullptr};

// ---- 1. Drag image ---------------------------------------------------------------

namespace {

// Visits the pixels of an image centred at (x, y) that lie inside the back buffer.
template <typename F>
void forEachCentredPixel(GuiWindow* window, int32_t width, int32_t height, int32_t x, int32_t y, F&& f) {
    // Halves are rounded down: an image 5 pixels wide centred at x = 10 covers columns 8 to 12.
    const int32_t left = x - width / 2, top = y - height / 2;
    for (int32_t j = 0; j < height; ++j) {
        const int32_t py = top + j;
        if (py < 0 || py >= window->height) continue;
        for (int32_t i = 0; i < width; ++i) {
            const int32_t px = left + i;
            if (px < 0 || px >= window->width) continue;
            // The second argument indexes the unclipped image, so image and saved pixels stay
            // aligned when part of it hangs over an edge. The stride counts pixels, not bytes.
            f(window->backBuffer + size_t(py) * window->stride + size_t(px), size_t(j) * size_t(width) + size_t(i));
        }
    }
    invalidateRect(window, left, top, width, height);
}

}  // namespace

void drawDragImage(GuiWindow* window, const DragImage* image, DragImage* under, int32_t x, int32_t y,
                   int32_t opacity) {
    if (!window || !window->backBuffer || !image || !image->pixels || !under || !under->pixels) return;
    // Both buffers are addressed with the same pixel index, so they must have equal dimensions.
    if (under->width != image->width || under->height != image->height) return;
    forEachCentredPixel(window, image->width, image->height, x, y, [&](uint32_t* back, size_t k) {
        // The save has to come before the write, or eraseDragImage would restore the drag image
        // itself.
        under->pixels[k] = *back;
        const uint32_t src = image->pixels[k];
        // Opacity 0 is a special case: the source pixel replaces the old one entirely, top byte
        // included.
        if (opacity == 0) {
            *back = src;
            return;
        }
        // The blend keeps the back buffer's top byte and mixes the three lower ones by percentage.
        // At opacity 25, a back value of 200 and a source value of 100 give (200 * 75 + 100 * 25)
        // / 100 = 175.
        uint32_t out = *back & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t b = (*back >> shift) & 0xFF, s = (src >> shift) & 0xFF;
            out |= ((b * uint32_t(100 - opacity) + s * uint32_t(opacity)) / 100) << shift;
        }
        *back = out;
    });
}

// Needs the same centre as the matching drawDragImage call. The clipping is then identical, so
// entries of under that were not filled are not read.
void eraseDragImage(GuiWindow* window, const DragImage* under, int32_t x, int32_t y) {
    if (!window || !window->backBuffer || !under || !under->pixels) return;
    forEachCentredPixel(window, under->width, under->height, x, y,
                        [&](uint32_t* back, size_t k) { *back = under->pixels[k]; });
}

// ---- 2. Drop targets, highlights and the fade step ------------------------------------------

int32_t hitTestDropTarget(const Control* items, int32_t count, int32_t x, int32_t y) {
    int32_t hit = -1;
    for (int32_t k = 0; items && k < count; ++k) {
        const Control& c = items[k];
        if (c.visible != 1 || (c.flags & kControlDisabled) || !(c.flags & kControlDropTarget)) continue;
        // The scan doesn't stop at a hit, so the highest index wins where targets overlap. Right
        // and bottom edges are exclusive, and -1 means no target.
        if (x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height) hit = k;
    }
    return hit;
}

void setHighlightColor(GuiWindow* window, uint8_t r, uint8_t g, uint8_t b) {
    // Red goes in the lowest byte: r = 0x12, g = 0x34, b = 0x56 gives 0x563412.
    if (window) window->hoverFrameColour = (uint32_t(b) << 16) | (uint32_t(g) << 8) | r;
}

void drawAreaHighlight(GuiWindow* window, Control* items, int32_t index) { drawHoverFrame(window, items, index); }

// Selects the types that fadeControls shows by a highlight frame instead of a full redraw, and
// whose hover marks SourceDrag clears on a drop.
static bool isDragAreaType(uint32_t type) {
    return type == kControlImageArea || type == kControlDragArea || type == kControlDragSourceArea ||
           type == kControlDragSource;
}

void fadeControls(GuiWindow* window, Control* items, int32_t count) {
    for (int32_t k = 0; items && k < count; ++k) {
        Control& c = items[k];
        const bool smooth = (c.flags & kControlSmoothFade) != 0;
        const int32_t f = c.fadeLevel;
        if (isDragAreaType(c.type)) {
            if (c.flags & kControlNoHover) continue;
            // Drag areas light up only if they are drop targets, and stop at 100. The smooth flag
            // gives steps of 10 per call; without it the level jumps to its end value. Areas whose
            // level doesn't change are not redrawn.
            if (c.underMouse && f < 100 && (c.flags & kControlDropTarget)) c.fadeLevel = smooth ? f + 10 : 100;
            else if (!c.underMouse && f > 0) c.fadeLevel = smooth ? f - 10 : 0;
            else continue;
            drawAreaHighlight(window, items, k);
            continue;
        }
        if (c.underMouse) {
            // A pressed control is held at 200. Once it is released with the pointer still on it,
            // the level falls by 10 per call, so it takes ten calls to return to the hover level
            // of 100.
            if (k == window->pressedControl) c.fadeLevel = 200;
            else if (f > 100) c.fadeLevel = f - 10;
            else if (f < 100) c.fadeLevel = smooth ? f + 10 : 100;
        } else if (f > 0) {
            // Fading out goes in steps of 10 whether or not the smooth flag is set; it affects
            // only the rise.
            c.fadeLevel = std::max(f - 10, 0);
        }
        if (c.fadeLevel != f) drawControl(window, items, k);
    }
}

// ---- 3. Drag areas and source pointer tracking ------------------------------------------------

void trackDragArea(GuiWindow* window, Control* items, int32_t index, int32_t button) {
    if (!window || !items) return;
    const Control& c = items[index];
    // Starting at -1 lets the first move inside the window through; after that, move messages that
    // repeat the last position are dropped.
    int32_t lastX = -1, lastY = -1;
    auto call = [&](ControlCallback f) {
        if (!f) return;
        globalLock();
        reinterpret_cast<ControlAreaCallback>(f)(items, index, 0, window->mouseX, window->mouseY, c.x, c.y, button);
        globalUnlock();
    };
    // If the message loop ends before a button is released, the release callback isn't called, but
    // pressedControl is still reset below.
    while (nextLoopMessage(window)) {
        const int32_t code = window->eventCode;
        if (code == kGuiEventMouseMove && (window->mouseX != lastX || window->mouseY != lastY)) {
            call(c.callback);
        } else if (code == kGuiEventLeftUp || code == kGuiEventRightUp) {
            call(c.releaseCallback);
            break;
        }
        lastX = window->mouseX;
        lastY = window->mouseY;
    }
    window->pressedControl = -1;
}

static void callDragPress(Control* items, int32_t index, int32_t code, int32_t x, int32_t y) {
    auto f = reinterpret_cast<ControlDragPressCallback>(items[index].pressCallback);
    if (!f) return;
    globalLock();
    f(items, index, code, x, y);
    globalUnlock();
}

// Like trackDragArea, but reports through pressCallback with a code for moved or released, and
// only the left button's release ends it.
void trackDragSourcePress(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return;
    int32_t lastX = -1, lastY = -1;
    while (nextLoopMessage(window)) {
        const int32_t code = window->eventCode;
        if (code == kGuiEventMouseMove && (window->mouseX != lastX || window->mouseY != lastY)) {
            callDragPress(items, index, kDragPressMoved, window->mouseX, window->mouseY);
        } else if (code == kGuiEventLeftUp) {
            callDragPress(items, index, kDragPressReleased, window->mouseX, window->mouseY);
            break;
        }
        lastX = window->mouseX;
        lastY = window->mouseY;
    }
    window->pressedControl = -1;
}

// ---- 4. Dragging from a source ----------------------------------------------------------------

namespace {

// State of one drag, carried from message to message. The pixel buffers of image and under belong
// to trackDragSource, which releases them after the loop.
struct SourceDrag {
    GuiWindow* window;
    Control* items;
    int32_t source;
    DragImage image;
    DragImage under{};
    // While a target accepts, no image is drawn. imageErased then records that the last one is
    // already gone, so outdated saved pixels aren't written back a second time.
    bool started = false, accepted = false, imageDrawn = false, imageErased = false;
    int32_t acceptedTarget = -1;
    bool haveAccepted = false;
    int32_t imageX = 0, imageY = 0;

    // Sends each protocol code to the source control's callback, with target -1 when the pointer
    // is over none. Without a callback the result is 0, so a query counts as refused.
    int32_t notify(int32_t target, int32_t code) {
        auto f = reinterpret_cast<ControlDropCallback>(items[source].callback);
        if (!f) return 0;
        globalLock();
        const int32_t r = f(items, source, target, code);
        globalUnlock();
        return r;
    }

    void clearAreaMarks(int32_t target) {
        if (target < 0 || !isDragAreaType(items[target].type)) return;
        items[target].underMouse = 0;
        items[target].fadeLevel = 0;
    }

    // One message after the pointer moved or the drag started; true ends the drag.
    bool step(bool release) {
        Control& src = items[source];
        const int32_t count = window->controlCount;
        src.pressX = window->mouseX;
        src.pressY = window->mouseY;
        // The target accepted in the previous step is told the pointer left before the new target
        // is queried, even if both are the same control.
        if (accepted && haveAccepted) notify(acceptedTarget, kDropLeft);
        const int32_t target = hitTestDropTarget(items, count, window->mouseX, window->mouseY);
        // The old image must go before fadeControls draws, or its saved pixels would later
        // overwrite freshly drawn controls.
        if (imageDrawn && (!accepted || !imageErased)) {
            eraseDragImage(window, &under, imageX, imageY);
            imageErased = true;
        }
        if (!started) notify(target, kDropStarted);
        started = true;
        accepted = notify(target, kDropQuery) != 0;
        if (!accepted) {
            imageErased = false;
            // Marks and fades come before the image, so the pixels saved beneath it already
            // include this step's highlights.
            markControlUnderMouse(items, count, target);
            fadeControls(window, items, count);
            drawDragImage(window, &image, &under, window->mouseX, window->mouseY, src.dragOpacity);
            imageDrawn = true;
        } else {
            acceptedTarget = target;
            haveAccepted = true;
        }
        if (release) {
            // The image was drawn at the current pointer in this same step, and imageX and imageY
            // still hold the previous place, so the pointer position is used.
            if (!accepted) eraseDragImage(window, &under, window->mouseX, window->mouseY);
            else if (haveAccepted) notify(acceptedTarget, kDropLeft);
            if (haveAccepted) notify(acceptedTarget, kDropDropped);
            // Leaves the drop target's index in the source record, or -1 when released over none.
            src.selectedIndex = target;
            if (target >= 0 && isDragAreaType(items[target].type)) {
                clearAreaMarks(target);
                if (!haveAccepted) drawAreaHighlight(window, items, target);
            }
            return true;
        }
        // Remembered as the centre the next step must erase at; skipped on acceptance, since
        // nothing was drawn.
        if (!accepted) imageX = window->mouseX, imageY = window->mouseY;
        return false;
    }
};

}  // namespace

// Returns 1 when the press ended as a click and 0 once a drag had started.
int32_t trackDragSource(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return 1;
    DragImage image{0, 0, nullptr};
    if (dragImageSource.copy) image = dragImageSource.copy(items, index);
    SourceDrag drag{window, items, index, image};
    if (image.pixels && image.width > 0 && image.height > 0) {
        drag.under = DragImage{image.width, image.height,
                               static_cast<uint32_t*>(memAlloc(size_t(image.width) * size_t(image.height) * 4))};
    }
    if (drag.under.pixels) {
        for (;;) {
            redrawWindowNow(window);
            // Taken before waiting, so the comparison below shows whether this one message moved
            // the pointer.
            const int32_t beforeX = window->mouseX, beforeY = window->mouseY;
            if (!nextLoopMessage(window)) break;
            const bool release = window->eventCode == kGuiEventLeftUp;
            const bool moved = window->mouseX != beforeX || window->mouseY != beforeY;
            // Until the first movement, messages other than the release are ignored, and a release
            // there records the target without any notification. Once started, each message runs a
            // step even if the pointer rests, which keeps the fades advancing.
            if (!moved && !drag.started) {
                if (!release) continue;
                const int32_t target = hitTestDropTarget(items, window->controlCount, window->mouseX, window->mouseY);
                items[index].selectedIndex = target;
                drag.clearAreaMarks(target);
                break;
            }
            if (drag.step(release)) break;
        }
        memFree(drag.under.pixels);
    }  // without an image or memory for the under-image the press is a click at once
    // Done outside the block above, so the image is also handed back when the under-image could
    // not be allocated.
    if (image.pixels && dragImageSource.release) dragImageSource.release(&image);
    window->pressedControl = -1;
    return drag.started ? 0 : 1;
}
