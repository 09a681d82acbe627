// PNG and JPEG tiles decoded by libpng and libjpeg-turbo straight into RGBA
// rows, top row first. Every allocation is released on every path, damaged
// input included, and a tile's size is checked before its pixels are allocated.
#include "geo/tile_source_drivers.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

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

// libpng's errors jump back through its own buffer, without a message.
[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngQuiet(png_structp, png_const_charp) {}

bool tileSideFits(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= uint64_t(kMaxTileSide) && height <= uint64_t(kMaxTileSide);
}

}  // namespace

bool decodePngTile(const uint8_t* bytes, size_t size, TileImage& out) {
    // Everything the jump back may find changed lives outside this frame's registers.
    struct State {
        png_structp png = nullptr;
        png_infop info = nullptr;
        const uint8_t* bytes;
        size_t size, at = 0;
        TileImage decoded;
        std::vector<png_bytep> rows;
    };
    auto state = std::make_unique<State>();
    state->bytes = bytes;
    state->size = size;
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (!state->png) return false;
    state->info = png_create_info_struct(state->png);
    if (!state->info || setjmp(png_jmpbuf(state->png))) {
        png_destroy_read_struct(&state->png, &state->info, nullptr);
        return false;
    }
    png_set_read_fn(state->png, state.get(), [](png_structp png, png_bytep to, size_t n) {
        auto* s = static_cast<State*>(png_get_io_ptr(png));
        if (n > s->size - s->at) png_error(png, "short");
        std::memcpy(to, s->bytes + s->at, n);
        s->at += n;
    });
    // Text, profiles and unknown chunks are not wanted, and no chunk may
    // inflate to more than a tile's worth of memory.
    png_set_user_limits(state->png, kMaxTileSide, kMaxTileSide);
    png_set_chunk_malloc_max(state->png, size_t(1) << 20);
    png_set_keep_unknown_chunks(state->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    for (const char* chunk : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf"}) {
        const png_byte name[5] = {png_byte(chunk[0]), png_byte(chunk[1]), png_byte(chunk[2]), png_byte(chunk[3]), 0};
        png_set_keep_unknown_chunks(state->png, PNG_HANDLE_CHUNK_NEVER, name, 1);
    }
    png_read_info(state->png, state->info);
    const png_uint_32 width = png_get_image_width(state->png, state->info);
    const png_uint_32 height = png_get_image_height(state->png, state->info);
    if (!tileSideFits(width, height)) {
        png_destroy_read_struct(&state->png, &state->info, nullptr);
        return false;
    }
    // Any kind of PNG to 8-bit R, G, B, A (no gamma change: the samples as stored).
    png_set_expand(state->png);
    png_set_strip_16(state->png);
    png_set_gray_to_rgb(state->png);
    png_set_add_alpha(state->png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(state->png);
    png_read_update_info(state->png, state->info);
    if (png_get_rowbytes(state->png, state->info) != size_t(width) * 4) {
        png_destroy_read_struct(&state->png, &state->info, nullptr);
        return false;
    }
    TileImage& decoded = state->decoded;
    decoded.width = int(width);
    decoded.height = int(height);
    decoded.rgba.resize(size_t(width) * height * 4);
    state->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = &decoded.rgba[size_t(y) * width * 4];
    png_read_image(state->png, state->rows.data());
    png_destroy_read_struct(&state->png, &state->info, nullptr);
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
