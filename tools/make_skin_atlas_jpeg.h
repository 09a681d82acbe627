// make_skin_atlas_jpeg.h: reading a JPEG picture as 8-bit R, G, B rows with
// libjpeg-turbo, for the skin maker's mini-map and the tests that check it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <csetjmp>
#include <vector>

#include <jpeglib.h>

namespace skin_jpeg_detail {
// libjpeg's error exit returns to the reader through longjmp (no C++
// exception crosses the C library).
struct ErrorJump {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
inline void errorExit(j_common_ptr c) {
    char message[JMSG_LENGTH_MAX];
    c->err->format_message(c, message);
    std::fprintf(stderr, "jpeg: %s\n", message);
    std::longjmp(reinterpret_cast<ErrorJump*>(c->err)->jump, 1);
}
}  // namespace skin_jpeg_detail

// The picture at path as w x h pixels of R, G, B; false (with a line on
// standard error) when it cannot be read.
inline bool readJpegRgb(const char* path, std::vector<uint8_t>& rgbOut, int& w, int& h) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    jpeg_decompress_struct cinfo;
    skin_jpeg_detail::ErrorJump err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = skin_jpeg_detail::errorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    w = int(cinfo.output_width);
    h = int(cinfo.output_height);
    rgbOut.assign(size_t(w) * size_t(h) * 3, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &rgbOut[size_t(cinfo.output_scanline) * size_t(w) * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}
