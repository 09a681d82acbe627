// window_bridge.cpp: the window-taking drawing entry points of the toolkit.
// They build a GuiCanvas over the window's back buffer and background and
// hand over to the canvas routines; a null window draws nothing.
#include "gui/gui.h"

#include "gui/gui_window.h"

#include <cstring>

namespace {

// Matches the callback signature that makeCanvas takes, so the window travels as an untyped
// pointer. The cast is valid only because windowCanvas passes the same GuiWindow as owner when it
// registers this function.
void invalidateWindow(void* owner, int32_t x, int32_t y, int32_t w, int32_t h) {
    invalidateRect(static_cast<GuiWindow*>(owner), x, y, w, h);
}

}  // namespace

// Returns a canvas by value whose views point straight into the window's buffers, with no pixels
// copied. It must therefore not outlive the window or a reallocation of those buffers; the
// wrappers below build a new one per call and drop it on return.
GuiCanvas windowCanvas(GuiWindow* window) {
    if (window && window->backBuffer) {
        // The back buffer steps from row to row by its own stride, while the background below uses
        // the width as its step, so its rows must be packed without padding.
        ImageView back{reinterpret_cast<uint8_t*>(window->backBuffer), window->width, window->height,
                       int32_t(window->stride)};
        ImageView background{reinterpret_cast<uint8_t*>(window->background), window->width, window->height,
                             window->width};
        // A window may lack a background: the view built above then holds a null pointer and is
        // replaced by an empty one.
        GuiCanvas c = makeCanvas(back, window->background ? background : ImageView{}, invalidateWindow, window);
        // Copied byte for byte, so the canvas keeps the window's blue, green, red order.
        std::memcpy(c.maskColour, window->maskColour, 3);
        c.hoverFrameColour = window->hoverFrameColour;
        return c;
    }
    // Reached for a null window and also for one without a back buffer; no owner or callback is
    // handed over here.
    return makeCanvas(ImageView{});
}

// Stores the colour blue first: r=255, g=128, b=0 becomes {0, 128, 255}. Nothing is redrawn or
// invalidated; canvases built afterwards pick up the new colour.
void setTintColor(GuiWindow* window, uint8_t r, uint8_t g, uint8_t b) {
    if (!window) return;
    window->maskColour[0] = b;
    window->maskColour[1] = g;
    window->maskColour[2] = r;
}

// Undoes the blue-first storage order. With a null window the outputs stay unwritten, so callers
// should initialise them; the three pointers themselves are not checked.
void getTintColor(const GuiWindow* window, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (!window) return;
    *b = window->maskColour[0];
    *g = window->maskColour[1];
    *r = window->maskColour[2];
}

// A null window returns before items is touched, but a window without a back buffer still reaches
// drawControlOn, with an empty canvas.
void drawControl(GuiWindow* window, Control* items, int32_t index) {
    if (!window) return;
    GuiCanvas c = windowCanvas(window);
    drawControlOn(c, items, index);
}

void eraseControl(GuiWindow* window, Control* items, int32_t index) {
    if (!window) return;
    GuiCanvas c = windowCanvas(window);
    eraseControlOn(c, items, index);
}

void drawHoverFrame(GuiWindow* window, Control* items, int32_t index) {
    if (!window) return;
    GuiCanvas c = windowCanvas(window);
    drawHoverFrameOn(c, items, index);
}

// Has no null test of its own: windowCanvas turns a null window into an empty canvas, and
// drawControlListOn still runs and receives the list.
void drawControlList(GuiWindow* window, ControlList* list) {
    GuiCanvas c = windowCanvas(window);
    drawControlListOn(c, list);
}

void blitControlImage(GuiWindow* window, ControlList* list, uint32_t id) {
    GuiCanvas c = windowCanvas(window);
    blitControlImageOn(c, list, id);
}

void blitImage(GuiWindow* window, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
               const uint8_t* mask) {
    GuiCanvas c = windowCanvas(window);
    // The GuiCanvas first argument selects the canvas overload of the same name, so this is no
    // recursion; the wrappers below rely on the same overloading.
    blitImage(c, image, x, y, w, h, flags, mask);
}

void blitImageToBackground(GuiWindow* window, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                           uint32_t flags, const uint8_t* mask) {
    GuiCanvas c = windowCanvas(window);
    blitImageToBackground(c, image, x, y, w, h, flags, mask);
}

void copyRectToBackground(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h) {
    GuiCanvas c = windowCanvas(window);
    copyRectToBackground(c, x, y, w, h);
}

void drawShadedBar(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h) {
    GuiCanvas c = windowCanvas(window);
    drawShadedBar(c, x, y, w, h);
}

// The 8 in pieces documents the expected count only: the parameter is a plain pointer, and the
// compiler does not enforce the array's length.
void drawSkinBox(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r, uint8_t g,
                 uint8_t b, int32_t flags, const uint8_t* const pieces[8]) {
    GuiCanvas c = windowCanvas(window);
    drawSkinBox(c, x, y, w, h, corner, r, g, b, flags, pieces);
}

void drawTranslucentBox(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r,
                        uint8_t g, uint8_t b, uint8_t alpha, int32_t flags, const uint8_t* const pieces[8]) {
    GuiCanvas c = windowCanvas(window);
    drawTranslucentBox(c, x, y, w, h, corner, r, g, b, alpha, flags, pieces);
}

void fillWindowRect(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    GuiCanvas c = windowCanvas(window);
    fillWindowRect(c, x, y, w, h, r, g, b);
}

void blendWindowRect(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t alpha) {
    GuiCanvas c = windowCanvas(window);
    blendWindowRect(c, x, y, w, h, r, g, b, alpha);
}

void drawWindowText(GuiWindow* window, const char16_t* text, GuiFont* font, int32_t x, int32_t y,
                    int32_t measureOnly) {
    GuiCanvas c = windowCanvas(window);
    drawWindowText(c, text, font, x, y, measureOnly);
}

void drawLabelText(GuiWindow* window, ControlList* list, uint32_t id, const char16_t* text, GuiFont* font) {
    GuiCanvas c = windowCanvas(window);
    drawLabelText(c, list, id, text, font);
}

void drawLabelTextOnColor(GuiWindow* window, ControlList* list, uint32_t id, const char16_t* text, GuiFont* font,
                          uint8_t r, uint8_t g, uint8_t b) {
    GuiCanvas c = windowCanvas(window);
    drawLabelTextOnColor(c, list, id, text, font, r, g, b);
}

// The result comes from the canvas overload even for a null window, which is laid out against an
// empty canvas instead of returning a fixed value here.
int32_t drawWrappedWindowText(GuiWindow* window, const char16_t* text, GuiFont* font, int32_t x, int32_t y,
                              int32_t width, int32_t maxHeight, int32_t breakWords) {
    GuiCanvas c = windowCanvas(window);
    return drawWrappedWindowText(c, text, font, x, y, width, maxHeight, breakWords);
}
