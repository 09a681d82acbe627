// gui.h: the GUI toolkit: controls, drawing, fonts and text on the program's
// windows.
//
// Sections
//   1. The parts: control records and lists (control.h), pixels and canvases
//      (draw.h), fonts and text (font.h)
//   2. A window's canvas
//   3. Drawing into a window (each builds the window's canvas and draws there)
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
