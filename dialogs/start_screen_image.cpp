// Start and promo images: JPEG decoded with libjpeg-turbo straight into four
// bytes per pixel (blue, green, red, alpha), sized from the header before any
// pixel memory is taken, then fitted into the 640 x 480 promo buffer.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "dialogs/start_screen.h"
#include "platform/platform.h"

namespace {

// libjpeg's error exit comes back here by longjmp: no C++ exception crosses it.
struct JpegErrorJump {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
void jpegErrorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrorJump*>(c->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}

bool looksLikeJpeg(const uint8_t* data, size_t size) { return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

// Decodes into a new record; null on any failure. Only locals live across the
// setjmp, and those that change after it are volatile.
RgbaImage* decodeJpeg(const uint8_t* data, size_t size) {
    if (!data || !looksLikeJpeg(data, size) || size > (size_t(1) << 31)) return nullptr;
    jpeg_decompress_struct cinfo;
    JpegErrorJump err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegQuiet;
    RgbaImage* volatile image = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        freeRgbaImage(image);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width == 0 || cinfo.image_height == 0 ||
        cinfo.image_width > unsigned(kLargestImageSide) || cinfo.image_height > unsigned(kLargestImageSide)) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    RgbaImage* made = new (std::nothrow) RgbaImage{nullptr, int32_t(cinfo.output_width), int32_t(cinfo.output_height)};
    image = made;
    const size_t rowBytes = size_t(cinfo.output_width) * 4;
    if (made) made->pixels = static_cast<uint8_t*>(std::malloc(rowBytes * cinfo.output_height));
    if (!made || !made->pixels) {
        jpeg_abort_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        freeRgbaImage(made);
        return nullptr;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = made->pixels + size_t(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return made;
}

bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    // An image file larger than a download may be is not one of ours.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && out.size() <= kPromoDownloadMaxBytes * 4)
        out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return !out.empty() && out.size() <= kPromoDownloadMaxBytes * 4;
}

}  // namespace

RgbaImage* loadImageRgba(const char16_t* path, const uint8_t* data, size_t size) {
    if (data) return decodeJpeg(data, size);
    if (!path || !*path) return nullptr;
    std::vector<uint8_t> file;
    if (!readWholeFile(nativePath(path), file)) return nullptr;
    return decodeJpeg(file.data(), file.size());
}

void freeRgbaImage(RgbaImage* image) {
    if (!image) return;
    std::free(image->pixels);
    delete image;
}

void copyIntoPromoBuffer(const RgbaImage* image, uint8_t* buffer) {
    const size_t rowBytes = size_t(kPromoImageWidth) * 4;
    std::memset(buffer, 0, rowBytes * kPromoImageHeight);
    if (!image || !image->pixels) return;
    const int32_t w = image->width < kPromoImageWidth ? image->width : kPromoImageWidth;
    const int32_t h = image->height < kPromoImageHeight ? image->height : kPromoImageHeight;
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(buffer + size_t(y) * rowBytes, image->pixels + size_t(y) * size_t(image->width) * 4, size_t(w) * 4);
}
