// libavi_writer.cpp: the AVI library: uncompressed 24-bit AVI through our RIFF
// writer (OpenDML indexes beyond the first gigabyte). Frames are stored as
// bottom-up DIB rows, each padded to a multiple of 4 bytes.
#include <cstring>
#include <memory>

#include "export/movie_internal.h"
#include "platform/platform.h"

// Turns top-down 24-bit pictures into an uncompressed AVI. Opening fixes picture size and rate and
// allocates one DIB buffer, which each added frame refills and writes as one chunk. The first
// error sticks in `failed`, so later frames are refused and closing reports -1. Closing is needed
// in every case, as it frees the handle.
struct LibAviFile {
    RiffAviFile file;
    int32_t width = 0;
    int32_t height = 0;
    size_t dibStride = 0;
    std::vector<uint8_t> dib;
    bool failed = false;
};

LibAviFile* LibAVIOpen(const char16_t* path, int32_t width, int32_t height, float framesPerSecond) {
    const MovieRate rate = movieRateFromFps(framesPerSecond);
    if (!path || !path[0] || width <= 0 || height <= 0 || !rate.valid()) return nullptr;
    // Rounds up to a multiple of 4: width 5 gives 15 bytes, stored as 16.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // A frame stays under 512 MiB, so its size also fits the 32-bit casts below.
    if (stride * size_t(height) >= RiffAviFile::kDefaultPartLimit / 2) return nullptr;
    std::unique_ptr<LibAviFile> f(new (std::nothrow) LibAviFile);
    if (!f) return nullptr;
    f->width = width;
    f->height = height;
    f->dibStride = stride;
    try {
        f->dib.assign(stride * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    RiffStreamInfo video;
    video.type = fourCC("vids");
    video.chunkId = fourCC("00db");
    video.scale = uint32_t(rate.den);
    video.rate = uint32_t(rate.num);
    video.frameWidth = int16_t(std::min(width, 32767));
    video.frameHeight = int16_t(std::min(height, 32767));
    video.format = bitmapInfoHeader(width, height, 24, 0, uint32_t(f->dib.size()));
    // Adding half the divisor rounds to nearest: 30000/1001 gives 33367 microseconds.
    const uint32_t usPerFrame = uint32_t((int64_t(1000000) * rate.den + rate.num / 2) / rate.num);
    if (!f->file.create(nativePath(path), {video}, usPerFrame, width, height)) return nullptr;
    return f.release();
}

int LibAVIAddFrame(LibAviFile* f, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!f || f->failed) return -1;
    if (!pixels || width != f->width || height != f->height) {
        f->failed = true;
        f->file.abandon();
        return -1;
    }
    const size_t rowBytes = size_t(width) * 3;
    // Only picture bytes are copied; the row padding keeps the zeros set at opening.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(f->dib.data() + size_t(height - 1 - y) * f->dibStride, pixels + size_t(y) * rowBytes, rowBytes);
    if (!f->file.writeChunk(0, f->dib.data(), uint32_t(f->dib.size()), 1)) {
        f->failed = true;
        return -1;
    }
    return 0;
}

int LibAVIClose(LibAviFile* f) {
    if (!f) return -1;
    // After a failure `finish` is skipped, and the deletion abandons the unfinished file.
    const bool ok = !f->failed && f->file.finish();
    delete f;
    return ok ? 0 : -1;
}
