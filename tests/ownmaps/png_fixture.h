// PNG files for the preview tests, written with zlib: 8 bits per sample, RGB
// or RGBA, each pixel from a function of its position.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>

namespace png_fixture {

inline void put32(std::string& s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s += char((v >> (8 * k)) & 0xFF);
}

inline void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// pixel(x, y) gives 0xAARRGGBB; the alpha byte is written with 4 channels only.
inline std::string makePng(int w, int h, int channels, const std::function<uint32_t(int, int)>& pixel) {
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            raw += char(p >> 16), raw += char(p >> 8), raw += char(p);
            if (channels == 4) raw += char(p >> 24);
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n", head;
    put32(head, uint32_t(w));
    put32(head, uint32_t(h));
    head += char(8), head += char(channels == 4 ? 6 : 2), head += std::string(3, '\0');
    chunk(png, "IHDR", head);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace png_fixture
