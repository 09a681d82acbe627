// Presenting the back buffer: the pending region, MIT-SHM and plain images.
#include "platform/x11/x11_internal.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace {

// True when the window's pixels are 32-bit little-endian with red in bits
// 16-23, green 8-15, blue 0-7: the back buffer's own layout, sent as it is.
bool isBgrxLayout(const NativeWindow* w, const XImage* img) {
    return img->bits_per_pixel == 32 && img->byte_order == LSBFirst &&
           w->visual->red_mask == 0xFF0000 && w->visual->green_mask == 0xFF00 &&
           w->visual->blue_mask == 0xFF;
}

// Position of the lowest set bit and the width of a colour mask.
void maskShift(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    // A zero mask has no set bit to stop the first loop below, so it leaves here with shift 0 and
    // width 0.
    if (!mask) return;
    // For 0xF800 the first loop counts 11 zero bits into shift and the second counts 5 ones into
    // bits.
    while (!(mask & 1)) { mask >>= 1; ++*shift; }
    while (mask & 1) { mask >>= 1; ++*bits; }
}

unsigned long channelToMask(uint32_t value8, int shift, int bits) {
    // Wider channels are padded with zero bits and narrower ones lose their low bits: 0xFF for 5
    // bits at shift 11 becomes 31 << 11 = 0xF800. A width of 0 shifts all eight bits out and gives
    // 0.
    return bits >= 8 ? (unsigned long)(value8 << (bits - 8)) << shift
                     : (unsigned long)(value8 >> (8 - bits)) << shift;
}

// Any other true-colour visual: converts the rectangle pixel by pixel.
void putConvertedRect(NativeWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
    Display* d = w->td->display;
    XImage* img = XCreateImage(d, w->visual, unsigned(w->depth), ZPixmap, 0, nullptr, unsigned(width),
                               unsigned(height), 32, 0);
    if (!img) return;
    // This must come from malloc, because XDestroyImage releases it with free.
    img->data = static_cast<char*>(std::malloc(size_t(img->bytes_per_line) * size_t(height)));
    if (!img->data) {
        XDestroyImage(img);
        return;
    }
    int rs, rb, gs, gb, bs, bb;
    maskShift(w->visual->red_mask, &rs, &rb);
    maskShift(w->visual->green_mask, &gs, &gb);
    maskShift(w->visual->blue_mask, &bs, &bb);
    for (int32_t j = 0; j < height; ++j) {
        // The surface stride counts pixels, not bytes. The image holds just the rectangle, so its
        // pixel (0, 0) is surface pixel (x, y).
        const uint32_t* row = w->pixels + size_t(y + j) * size_t(w->surfaceStride) + x;
        for (int32_t i = 0; i < width; ++i) {
            uint32_t p = row[i];
            XPutPixel(img, i, j, channelToMask((p >> 16) & 0xFF, rs, rb) |
                                 channelToMask((p >> 8) & 0xFF, gs, gb) | channelToMask(p & 0xFF, bs, bb));
        }
    }
    XPutImage(d, w->window, w->gc, img, 0, 0, x, y, unsigned(width), unsigned(height));
    XDestroyImage(img);  // frees data too
}

// The shared-memory image of the surface's size, made on first use.
bool ensureShmImage(NativeWindow* w) {
    // The image is reused while the surface keeps its size; after a resize the next put builds a
    // new one.
    if (w->shmImage && w->shmImage->width == w->surfaceW && w->shmImage->height == w->surfaceH)
        return true;
    // The old segment has to go first, since its details live in the same shmInfo that the new
    // image is about to fill.
    releaseShmImage(w);
    Display* d = w->td->display;
    XImage* img = XShmCreateImage(d, w->visual, unsigned(w->depth), ZPixmap, nullptr, &w->shmInfo,
                                  unsigned(w->surfaceW), unsigned(w->surfaceH));
    if (!img) return false;
    // putSurfaceRect copies rows into this image unchanged, so another layout is refused here and
    // takes the plain path, which converts.
    if (!isBgrxLayout(w, img)) {
        XDestroyImage(img);
        return false;
    }
    size_t bytes = size_t(img->bytes_per_line) * size_t(img->height);
    w->shmInfo.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (w->shmInfo.shmid < 0) {
        XDestroyImage(img);
        return false;
    }
    void* mem = shmat(w->shmInfo.shmid, nullptr, 0);
    if (mem == reinterpret_cast<void*>(-1)) {
        // A System V segment outlives its process unless it is marked for removal, so this exit
        // must do it too.
        shmctl(w->shmInfo.shmid, IPC_RMID, nullptr);
        XDestroyImage(img);
        return false;
    }
    w->shmInfo.shmaddr = img->data = static_cast<char*>(mem);
    w->shmInfo.readOnly = False;
    beginErrorTrap();
    XShmAttach(d, &w->shmInfo);
    // A refused attach arrives as an X error, not as a return value, so the trap's code decides.
    int err = endErrorTrap(d);
    // The segment disappears once both sides have detached.
    shmctl(w->shmInfo.shmid, IPC_RMID, nullptr);
    if (err) {  // e.g. a display on another machine
        shmdt(w->shmInfo.shmaddr);
        // The data is shared memory and already detached; XDestroyImage must not pass it to free.
        img->data = nullptr;
        XDestroyImage(img);
        return false;
    }
    // Set only once both sides are attached, which releaseShmImage relies on when it detaches
    // both.
    w->shmImage = img;
    return true;
}

}  // namespace

void releaseShmImage(NativeWindow* w) {
    if (!w->shmImage) return;
    XShmDetach(w->td->display, &w->shmInfo);
    // Makes the server finish earlier puts and the detach before the memory is unmapped here.
    XSync(w->td->display, False);
    shmdt(w->shmInfo.shmaddr);
    w->shmImage->data = nullptr;
    XDestroyImage(w->shmImage);
    w->shmImage = nullptr;
}

void putSurfaceRect(NativeWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!w->pixels) return;
    // The right and bottom edges are taken before x and y are raised to 0. With x = -5 and width
    // 20, x1 is 15 and the visible width becomes 15, not 20.
    int32_t x1 = std::min({x + width, w->surfaceW, w->width});
    int32_t y1 = std::min({y + height, w->surfaceH, w->height});
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= x1 || y >= y1) return;
    width = x1 - x;
    height = y1 - y;
    Display* d = w->td->display;
    if (w->useShm && ensureShmImage(w)) {
        XImage* img = w->shmImage;
        for (int32_t j = y; j < y1; ++j) {
            // Image rows step in bytes and surface rows in pixels, hence the different offsets.
            std::memcpy(img->data + size_t(j) * size_t(img->bytes_per_line) + size_t(x) * 4,
                        w->pixels + size_t(j) * size_t(w->surfaceStride) + x, size_t(width) * 4);
        }
        XShmPutImage(d, w->window, w->gc, img, x, y, x, y, unsigned(width), unsigned(height), False);
        return;
    }
    // Plain request straight from the caller's pixels, no copy.
    XImage* img = XCreateImage(d, w->visual, unsigned(w->depth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<uint32_t*>(w->pixels)),
                               unsigned(w->surfaceStride), unsigned(w->surfaceH), 32,
                               w->surfaceStride * 4);
    if (!img) return;
    if (isBgrxLayout(w, img)) {
        XPutImage(d, w->window, w->gc, img, x, y, x, y, unsigned(width), unsigned(height));
    } else {
        putConvertedRect(w, x, y, width, height);
    }
    // XDestroyImage would otherwise free them.
    img->data = nullptr;  // the pixels stay the caller's
    XDestroyImage(img);
}

void setNativeSurface(NativeWindow* w, const uint32_t* pixels, int32_t width, int32_t height,
                      int32_t stride) {
    if (!w) return;
    // Only the pointer is kept: the buffer must stay valid until another is set, and null makes
    // putSurfaceRect draw nothing.
    w->pixels = pixels;
    w->surfaceW = std::max(width, 0);
    w->surfaceH = std::max(height, 0);
    // A stride below the width, such as 0, means tightly packed rows.
    w->surfaceStride = std::max(stride, width);
}

void invalidateNativeRect(NativeWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!w || width <= 0 || height <= 0) return;
    // Rectangles are stored as edges with the far one excluded: x = 10 and width 5 cover 10 to 15.
    w->pending.add({x, y, x + width, y + height}, w->width, w->height);
}

void validateNativeRect(NativeWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!w || width <= 0 || height <= 0) return;
    w->pending.subtract({x, y, x + width, y + height});
}

bool nativePaintPending(NativeWindow* w) { return w && !w->pending.empty(); }

void paintNativeWindowNow(NativeWindow* w) {
    if (!w || w->pending.empty()) return;
    for (int k = 0; k < w->pending.count; ++k) {
        const RegionRect& r = w->pending.rects[k];
        putSurfaceRect(w, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    }
    w->pending.clear();
    // The shared image is rewritten by the next paint: wait until the server
    // has read it (and a caller that must see the result gets it on screen).
    XSync(w->td->display, False);
}

// Leaves the pending region alone, so an area waiting there is still painted later.
void presentNativeRect(NativeWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!w) return;
    putSurfaceRect(w, x, y, width, height);
    XSync(w->td->display, False);
}

bool setNativeSharedMemory(NativeWindow* w, bool enable) {
    if (!w) return false;
    w->useShm = enable && w->td->shmAvailable;
    if (!w->useShm) releaseShmImage(w);
    // True means shared memory will be tried; if the image cannot be made, putSurfaceRect still
    // falls back to plain requests.
    return w->useShm;
}
