// PNG and JPEG tiles decoded by libpng and libjpeg-turbo straight into RGBA
// rows, top row first. Every allocation is released on every path, damaged
// input included, and a tile's size is checked before its pixels are allocated.
#include "geo/tile_source_drivers.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>   // after <cstdio> and <cstddef>, which it needs

namespace geo {

namespace {

// libjpeg's errors jump back here instead of ending the process.
struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf back;
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->back, 1); }
void jpegQuiet(j_common_ptr) {}

// A progressive stream of very many scans costs time out of all proportion to its size.
constexpr int kMaxJpegScans = 500;
struct JpegProgress {
    jpeg_progress_mgr base;
    j_decompress_ptr cinfo;
};
void jpegCountScans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxJpegScans) jpegFail(cinfo);
}

bool tileSideFits(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= uint64_t(kMaxTileSide) && height <= uint64_t(kMaxTileSide);
}

}  // namespace

bool decodePngTile(const uint8_t* bytes, size_t size, TileImage& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // The simplified API frees its own state when it reports an error.
    if (!png_image_begin_read_from_memory(&image, bytes, size)) return false;
    if (!tileSideFits(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    TileImage decoded;
    decoded.width = int(image.width);
    decoded.height = int(image.height);
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    out = std::move(decoded);
    return true;
}

bool decodeJpegTile(const uint8_t* bytes, size_t size, TileImage& out) {
    // Everything the jump back may find changed lives outside this frame's registers.
    struct State {
        jpeg_decompress_struct cinfo;
        JpegError error;
        JpegProgress progress;
        TileImage decoded;
    };
    auto state = std::make_unique<State>();
    jpeg_decompress_struct& cinfo = state->cinfo;
    cinfo.err = jpeg_std_error(&state->error.base);
    state->error.base.error_exit = jpegFail;
    state->error.base.output_message = jpegQuiet;
    if (setjmp(state->error.back)) {
        jpeg_destroy_decompress(&state->cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    state->progress.base.progress_monitor = jpegCountScans;
    cinfo.progress = &state->progress.base;
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !tileSideFits(cinfo.image_width, cinfo.image_height) ||
        (cinfo.jpeg_color_space != JCS_GRAYSCALE && cinfo.jpeg_color_space != JCS_YCbCr &&
         cinfo.jpeg_color_space != JCS_RGB)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    TileImage& decoded = state->decoded;
    decoded.width = int(cinfo.output_width);
    decoded.height = int(cinfo.output_height);
    decoded.rgba.resize(size_t(decoded.width) * size_t(decoded.height) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &decoded.rgba[size_t(cinfo.output_scanline) * size_t(decoded.width) * 4];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out = std::move(decoded);
    return true;
}

}  // namespace geo
