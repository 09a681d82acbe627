// Test buffers for the drawing routines: images with a guard frame around
// them (a routine that writes outside its view changes the guard) and a canvas
// that records what it invalidates.
#pragma once

#include "gui/draw.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Pixel buffers that show whether a drawing routine stayed inside its view. GuardedImage surrounds
// the image with a 16-pixel frame of a known byte, hands out a view of the inside, and guardIntact
// compares the frame byte by byte afterwards. RecordingCanvas builds a GuiCanvas over two such
// images, and its callback stores the invalidated rectangles in call order.
struct GuardedImage {
    static constexpr int32_t kGuard = 16;
    static constexpr uint8_t kGuardByte = 0xA5;
    // The stride counts pixels, not bytes. It must stay declared before data, whose initializer
    // uses it: a 4 x 2 image has stride 36 and 36 * 34 pixels.
    int32_t width, height, bytesPerPixel, stride;
    std::vector<uint8_t> data;

    GuardedImage(int32_t w, int32_t h, int32_t bpp, uint8_t fill = 0)
        : width(w), height(h), bytesPerPixel(bpp), stride(w + 2 * kGuard),
          data(size_t(stride) * (h + 2 * kGuard) * bpp, kGuardByte) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w * bpp; ++x) at(0, y)[x] = fill;
    }
    // Coordinates down to -16 are valid and land in the guard frame.
    uint8_t* at(int32_t x, int32_t y) {
        return data.data() + ((int64_t(y) + kGuard) * stride + x + kGuard) * bytesPerPixel;
    }
    ImageView view() { return ImageView{at(0, 0), width, height, stride}; }
    // True when nothing outside the view was written.
    bool guardIntact() {
        for (int32_t y = -kGuard; y < height + kGuard; ++y)
            for (int32_t x = -kGuard; x < width + kGuard; ++x) {
                if (x >= 0 && y >= 0 && x < width && y < height) continue;
                const uint8_t* p = at(x, y);
                for (int32_t k = 0; k < bytesPerPixel; ++k)
                    if (p[k] != kGuardByte) return false;
            }
        return true;
    }
};

struct InvalidatedRect { int32_t x, y, w, h; };

struct RecordingCanvas {
    GuardedImage back, background;
    std::vector<InvalidatedRect> invalidated;
    GuiCanvas canvas;

    RecordingCanvas(int32_t w, int32_t h, uint8_t backFill = 0, uint8_t backgroundFill = 0)
        : back(w, h, 4, backFill), background(w, h, 4, backgroundFill) {
        // The canvas is given views into this object and its address, so the object must stay
        // where it is while the canvas is in use.
        canvas = makeCanvas(back.view(), background.view(), &RecordingCanvas::record, this);
    }
    static void record(void* self, int32_t x, int32_t y, int32_t w, int32_t h) {
        static_cast<RecordingCanvas*>(self)->invalidated.push_back({x, y, w, h});
    }
    uint8_t* px(int32_t x, int32_t y) { return back.at(x, y); }
    uint8_t* bg(int32_t x, int32_t y) { return background.at(x, y); }
};
