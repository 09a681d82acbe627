// draw.h: pixels of the program-drawn toolkit: canvases over a window's back
// buffer and background, image blitting, RGBA compositing and lines, fills,
// gradients, nine-slice boxes, bars, YUVA conversion and control drawing.
//
// Sections
//   1. Types: ImageView, GuiCanvas, ImageFormatFlags, ProgressBarStyle
//   2. Image blitting into a canvas
//   3. Compositing and lines in free images (RGBA, RGB, BGRX)
//   4. Window primitives: pixels, lines, fills, gradients, boxes
//   5. Boxes, frames and bars
//   6. Pixel conversion
//   7. Control drawing
//
// Pixel formats: back buffers and backgrounds are 32-bit B, G, R, X, top-down;
// control images and skin pieces 24-bit R, G, B; translucent pieces R, G, B, A;
// masks one byte a pixel. Every routine clips to the buffers it writes and
// reads: no coordinate, size or image can reach outside them. A canvas's
// invalidation hook receives the touched rectangle, clipped to the back buffer.
#pragma once

#include <cstdint>

struct Control;
struct ControlList;

// ---- 1. Types -----------------------------------------------------------------

// A caller's image: `stride` is the row length in pixels; bytes per pixel are
// given by the routine that reads or writes it.
struct ImageView {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
};

using GuiInvalidateHook = void (*)(void* owner, int32_t x, int32_t y, int32_t w, int32_t h);

// What the drawing routines need of a window: its back buffer, its background
// image (pixels may be null: nothing is read or written there), the colours
// of coverage images and hover frames, and where to report drawn rectangles.
struct GuiCanvas {
    ImageView back;
    ImageView background;
    uint8_t maskColour[3];       // destination bytes B, G, R for format 0x80; white by default
    uint32_t hoverFrameColour;   // bits 16-23 blue, 8-15 green, 0-7 red
    GuiInvalidateHook invalidate;
    void* owner;
};

// A canvas over one back buffer and optional background, white mask colour.
GuiCanvas makeCanvas(ImageView back, ImageView background = {}, GuiInvalidateHook hook = nullptr,
                     void* owner = nullptr);
// Reports a rectangle, clipped to the back buffer, to the canvas's hook.
void invalidateCanvas(GuiCanvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h);

// Value of the `flags` argument of the blits.
enum ImageFormatFlags : uint32_t {
    kImageRgb = 0x1,          // 3 bytes R, G, B
    kImageArgbWhole = 0x2,    // 4 bytes A, R, G, B copied whole; with a mask R, G, B, X
    kImageBgr = 0x4,          // 3 bytes B, G, R
    kImageBgrx = 0x8,         // 4 bytes B, G, R, X copied whole
    kImageFromYuvaArgb = 0x10,  // modifier: convert in place with yuvaToArgb
    kImageFromYuvaBgra = 0x20,  // modifier: convert in place with yuvaToBgra
    kImageGrey = 0x40,        // 1 byte grey
    kImageCoverage = 0x80,    // 1 byte coverage of the mask colour
    kImageNoInvalidate = 0x100,
    kImageArgb = 0x200,       // 4 bytes A, R, G, B blended by A
    kImageRgba = 0x400,       // 4 bytes R, G, B, A blended by A
};

// Colour column and colour of a progress bar.
struct ProgressBarStyle {
    int32_t kind;
    const uint8_t* gradient;     // 24-bit R, G, B, one pixel per bar row
    int32_t cornerSize;
    int32_t red, green, blue;    // the unfilled part
    int32_t boxFlags;
    const uint8_t* boxPieces[8];
};

// ---- 2. Image blitting ----------------------------------------------------------
// Images are packed w x h. The YUVA modifiers convert the caller's image in place.
void blitImage(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
               const uint8_t* mask);
void blitImageWithOpacity(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                          uint32_t flags, int32_t opacity);
void blitImageFlippedWithOpacity(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                                 uint32_t flags, int32_t opacity);
// The part of a 32-bit image inside the clip rectangle.
void blitImageClipped(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint32_t flags, int32_t clipX, int32_t clipY, int32_t clipW, int32_t clipH);
bool rectsOverlap(int32_t x, int32_t y, int32_t w, int32_t h, int32_t clipX, int32_t clipY, int32_t clipW,
                  int32_t clipH);
// The w x h region at (sourceX, sourceY) of a 32-bit image with rows sourceRowWidth long
// and sourceHeight rows.
void blitImageRegion(GuiCanvas& c, const uint8_t* image, int32_t sourceX, int32_t sourceY, int32_t sourceRowWidth,
                     int32_t sourceHeight, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
void blitImageToBackground(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                           uint32_t flags, const uint8_t* mask);
// Scaled to fit the box, aspect kept, centred.
void blitImageFit(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t sourceW, int32_t sourceH,
                  int32_t boxW, int32_t boxH, uint32_t flags, const uint8_t* mask);
void blitImageFitFlipped(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t sourceW,
                         int32_t sourceH, int32_t boxW, int32_t boxH, uint32_t flags, const uint8_t* mask);
void blitImageScaled(GuiCanvas& c, const uint8_t* image, int32_t sourceW, int32_t sourceH, int32_t x, int32_t y,
                     int32_t boxW, int32_t boxH, uint32_t flags, const uint8_t* mask, int32_t flipped);
// Fitted size and offsets of a source in a box (also used by the tests).
struct FitGeometry { int32_t w, h, offsetX, offsetY; bool supersample; };
FitGeometry fitGeometry(int32_t sourceW, int32_t sourceH, int32_t boxW, int32_t boxH);
// Whole 32-bit pixels between a window rectangle and a caller's image; which:
// bit 1 the back buffer (invalidated), bit 2 the background.
void copyWindowRectToImage(GuiCanvas& c, ImageView image, int32_t imageX, int32_t imageY, int32_t x, int32_t y,
                           int32_t w, int32_t h, int32_t which);
void copyImageToWindowRect(GuiCanvas& c, ImageView image, int32_t imageX, int32_t imageY, int32_t x, int32_t y,
                           int32_t w, int32_t h, int32_t which);
void swapImageWithWindowRect(GuiCanvas& c, ImageView image, int32_t imageX, int32_t imageY, int32_t x, int32_t y,
                             int32_t w, int32_t h);
void swapImageWithBackgroundRect(GuiCanvas& c, ImageView image, int32_t imageX, int32_t imageY, int32_t x,
                                 int32_t y, int32_t w, int32_t h);
// Back buffer rectangle into the background (invalidated), and the reverse.
void copyRectToBackground(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h);
void restoreBackgroundRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h);

// ---- 3. Compositing and lines in free images --------------------------------------
// RGBA images: 4 bytes, alpha in byte 3, straight colour; c0..c2 go to bytes 0..2.
void compositeTintedMaskRgba(const uint8_t* source, ImageView dest, int32_t x, int32_t y, int32_t w, int32_t h,
                             uint8_t c0, uint8_t c1, uint8_t c2, uint8_t opacity, int32_t shift);
// Source and destination addressed with the destination's stride and coordinates.
void compositeRgbaOver(const uint8_t* source, ImageView dest, int32_t x, int32_t y, int32_t w, int32_t h);
void fillRectRgba(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t c0, uint8_t c1, uint8_t c2,
                  uint8_t alpha);
void drawLineRgba(ImageView image, int32_t x, int32_t y, int32_t length, int32_t height, uint8_t c0, uint8_t c1,
                  uint8_t c2, uint8_t alpha);
void drawFractionalLineRgba(ImageView image, int32_t x, int32_t y, float width, float height, uint8_t c0,
                            uint8_t c1, uint8_t c2, uint8_t alpha);
// 24-bit image: p = (p * (255 - m) + c * m) / 255 with the packed w x h mask.
void tintMaskIntoRgb(const uint8_t* mask, ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t c0,
                     uint8_t c1, uint8_t c2);
// 32-bit B, G, R, X images: opaque writes; byte 3 is kept except by fillRectBgra.
void setPixelBgrx(ImageView image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
void drawLineBgrx(ImageView image, int32_t x, int32_t y, int32_t length, int32_t height, uint8_t r, uint8_t g,
                  uint8_t b);
void fillRectBgrx(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b);
void fillRectBgra(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                  uint8_t a);
// 24-bit images: the whole image in 0xRRGGBB; a rectangle with three bytes.
void fillRgbImage(ImageView image, uint32_t rgb);
void fillRectRgb(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t b0, uint8_t b1, uint8_t b2);

// ---- 4. Window primitives ------------------------------------------------------
void invertPixel(GuiCanvas& c, int32_t x, int32_t y);
void invertPixelInBox(GuiCanvas& c, int32_t boxX, int32_t boxY, int32_t boxW, int32_t boxH, int32_t dx, int32_t dy);
// count 1: vertical run of `length` pixels; else horizontal run of `count`.
void invertLine(GuiCanvas& c, int32_t x, int32_t y, int32_t count, int32_t length);
void invertLineInBox(GuiCanvas& c, int32_t boxX, int32_t boxY, int32_t boxW, int32_t boxH, int32_t dx, int32_t dy,
                     int32_t count, int32_t length);
void setPixel(GuiCanvas& c, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
// Out-parameters untouched outside the back buffer.
void getPixel(const GuiCanvas& c, int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b);
void blendWindowPixel(GuiCanvas& c, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha);
void drawLine(GuiCanvas& c, int32_t x, int32_t y, int32_t count, int32_t length, uint8_t r, uint8_t g, uint8_t b);
void drawBevelRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t light[3],
                   const uint8_t fill[3], const uint8_t dark[3]);
void drawBevelRectIntoImage(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t light[3],
                            const uint8_t fill[3], const uint8_t dark[3]);
void fillWindowRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b);
void fillHorizontalGradient(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t from[3],
                            const uint8_t to[3]);
void blendRectOverBackground(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g,
                             uint8_t b, uint8_t alpha);
void blendWindowRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t alpha);
void fillBackgroundRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b);
void blendBackgroundRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                         uint8_t alpha);
// A rectangle of a 32-bit image: flag 1 into the back buffer (invalidated), 2 into the background.
void copyImageToWindow(GuiCanvas& c, ImageView image, int32_t sourceX, int32_t sourceY, int32_t x, int32_t y,
                       int32_t w, int32_t h, int32_t flags);
void drawProgressBar(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t skipDraw,
                     const ProgressBarStyle& style, float percent);
// Colours 0xRRGGBB; a free 32-bit image of width x height, packed.
void fillFourCornerGradient(ImageView image, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                            uint32_t bottomRight);
void fillWindowGradient(GuiCanvas& c, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                        uint32_t bottomRight);
// Only columns bandX .. bandX + bandW - 1, the gradient computed over the whole buffer.
void fillWindowGradientBand(GuiCanvas& c, int32_t bandX, int32_t bandW, uint32_t topLeft, uint32_t topRight,
                            uint32_t bottomLeft, uint32_t bottomRight);
// Nine-slice boxes; pieces TL, T, TR, R, BR, B, BL, L; flags 1 back buffer, 2 background.
void drawSkinBox(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r, uint8_t g,
                 uint8_t b, int32_t flags, const uint8_t* const pieces[8]);
void drawTranslucentBox(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r,
                        uint8_t g, uint8_t b, uint8_t alpha, int32_t flags, const uint8_t* const pieces[8]);

// ---- 5. Boxes, frames and bars -----------------------------------------------------
// Pieces of the progress frame: 9x1 R,G,B,A left and right edges, 2x1 R,G,B,A colours A and B.
struct ProgressFramePieces { const uint8_t* leftEdge; const uint8_t* rightEdge; const uint8_t* colours; };
void drawProgressFrame(GuiCanvas& c, const ProgressFramePieces& p, int32_t x, int32_t y, int32_t w, int32_t h);
void drawProgressFill(GuiCanvas& c, const ProgressFramePieces& p, int32_t x, int32_t y, int32_t w, int32_t h);
void drawSkinPixelRow(GuiCanvas& c, const uint8_t* skinPixel, int32_t x, int32_t y, int32_t count, int32_t h);
void drawTitledBox(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r, uint8_t g,
                   uint8_t b, uint8_t alpha, int32_t flags, const uint8_t* const pieces[8]);
void drawTitledBoxTall(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r,
                       uint8_t g, uint8_t b, uint8_t alpha, int32_t flags, const uint8_t* const pieces[8]);
void drawSeparatorLine(GuiCanvas& c, int32_t x, int32_t y, int32_t length);
// Grey 118 top row, upper half 79 -> 45, lower half 31 -> 24; nothing unless w >= 1 and h >= 3.
void drawShadedBar(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h);
void drawSkinBoxIntoBgrxImage(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner,
                              uint8_t r, uint8_t g, uint8_t b, const uint8_t* const pieces[8]);
void drawSkinBoxIntoBgraImage(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner,
                              uint8_t r, uint8_t g, uint8_t b, uint8_t alpha, const uint8_t* const pieces[8]);

// ---- 6. Pixel conversion -----------------------------------------------------------
// Full-range BT.601 Y, Cb, Cr, A to B, G, R, A or A, R, G, B; source may equal dest.
void yuvaToBgra(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height);
void yuvaToArgb(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height);

// ---- 7. Control drawing ------------------------------------------------------------
// Track look of scroll bars with axis 0 and 1 (skin pieces of the scroll track).
struct ScrollTrackSkin { uint8_t red, green, blue; const uint8_t* pieces[8]; };
void setScrollTrackSkin(const ScrollTrackSkin& skin);
void drawControlOn(GuiCanvas& c, Control* items, int32_t index);
void drawControlListOn(GuiCanvas& c, ControlList* list);
void eraseControlOn(GuiCanvas& c, Control* items, int32_t index);
void drawHoverFrameOn(GuiCanvas& c, Control* items, int32_t index);
void blitControlImageOn(GuiCanvas& c, ControlList* list, uint32_t id);
void blitImageToControlOn(GuiCanvas& c, ControlList* list, uint32_t id, const uint8_t* image, const uint8_t* mask,
                          uint32_t flags);
