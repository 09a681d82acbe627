// make_start_screens: draws the four start images (640 x 480 JPEG), one per
// UI language: a lit globe made from a plate-carree world picture over a dark
// sky, and the language's "is starting" text (UI text 984) in Tahoma.
//
//   make_start_screens <output folder> <world picture .jpg> <tahoma.ttf>
//
// Without the world picture the globe is plain ocean; without the font the
// text is left out. The images are written next to each other as
// startscreen_ger.jpg, _eng, _fra and _ita.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "files/files.h"
#include "platform/platform.h"
#include "tools/make_skin_atlas_jpeg.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr double kPi = 3.14159265358979323846;

struct Picture {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
};

void drawSky(std::vector<uint8_t>& img) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &img[(size_t(y) * kW + x) * 3];
            const double t = double(y) / kH;
            p[0] = uint8_t(6 + 10 * t);
            p[1] = uint8_t(12 + 22 * t);
            p[2] = uint8_t(30 + 50 * t);
            // A sparse, fixed field of stars.
            const uint32_t hash = uint32_t(x * 73856093u) ^ uint32_t(y * 19349663u);
            if (hash % 997 == 0) p[0] = p[1] = p[2] = uint8_t(150 + hash % 100);
        }
}

// An orthographic globe centred on (cx, cy), seen from latitude 25 N, longitude 10 E,
// lit from the upper left; the rim is antialiased by coverage.
void drawGlobe(std::vector<uint8_t>& img, const Picture& world, int cx, int cy, double r) {
    const double lat0 = 25 * kPi / 180, lon0 = 10 * kPi / 180;
    const double lx = -0.55, ly = -0.45, lz = 0.70;
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
        for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
            if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
            const double px = (x + 0.5 - cx) / r, py = (y + 0.5 - cy) / r;
            const double d2 = px * px + py * py;
            const double cover = std::min(1.0, std::max(0.0, (1.0 - std::sqrt(d2)) * r + 0.5));
            if (cover <= 0) continue;
            const double pz = std::sqrt(std::max(0.0, 1 - d2));
            // Screen to the globe's frame: rotate about x by the latitude, then to longitude.
            const double yy = -py * std::cos(lat0) + pz * std::sin(lat0);
            const double zz = py * std::sin(lat0) + pz * std::cos(lat0);
            const double lat = std::asin(std::max(-1.0, std::min(1.0, yy)));
            const double lon = lon0 + std::atan2(px, zz);
            double colour[3] = {20, 60, 130};
            if (world.w > 0) {
                double u = (lon / (2 * kPi) + 0.5);
                u -= std::floor(u);
                const double v = 0.5 - lat / kPi;
                const int sx = std::min(world.w - 1, int(u * world.w));
                const int sy = std::min(world.h - 1, std::max(0, int(v * world.h)));
                const uint8_t* s = &world.rgb[(size_t(sy) * world.w + sx) * 3];
                for (int c = 0; c < 3; ++c) colour[c] = s[c];
            }
            const double light = std::max(0.0, px * lx + py * ly + pz * lz);
            const double shade = 0.25 + 0.9 * light;
            uint8_t* p = &img[(size_t(y) * kW + x) * 3];
            for (int c = 0; c < 3; ++c) {
                const double v = std::min(255.0, colour[c] * shade);
                p[c] = uint8_t(p[c] * (1 - cover) + v * cover);
            }
        }
}

// Draws text centred on x with its baseline at y, white by coverage.
void drawText(std::vector<uint8_t>& img, FT_Face face, const std::u16string& text, int cx, int baseline) {
    int width = 0;
    for (char16_t ch : text)
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0) width += int(face->glyph->advance.x >> 6);
    int pen = cx - width / 2;
    for (char16_t ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& b = face->glyph->bitmap;
        for (unsigned row = 0; row < b.rows; ++row)
            for (unsigned col = 0; col < b.width; ++col) {
                const int x = pen + face->glyph->bitmap_left + int(col);
                const int y = baseline - face->glyph->bitmap_top + int(row);
                if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
                const unsigned a = b.buffer[row * b.pitch + col];
                uint8_t* p = &img[(size_t(y) * kW + x) * 3];
                for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * (255 - a) + 255 * a) / 255);
            }
        pen += int(face->glyph->advance.x >> 6);
    }
}

bool writeJpeg(const std::string& path, const std::vector<uint8_t>& rgb) {
    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = kW;
    cinfo.image_height = kH;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(cinfo.next_scanline) * kW * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const bool ok = std::fclose(f) == 0;
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <output folder> <world picture> <tahoma.ttf>\n", argv[0]);
        return 2;
    }
    Picture world;
    if (!readJpegRgb(argv[2], world.rgb, world.w, world.h)) {
        std::fprintf(stderr, "make_start_screens: no world picture at %s, plain ocean\n", argv[2]);
        world = Picture{};
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, argv[3], 0, &face) != 0) {
        std::fprintf(stderr, "make_start_screens: no font at %s, no text\n", argv[3]);
        face = nullptr;
    } else {
        FT_Set_Pixel_Sizes(face, 0, 30);
    }
    const struct { UiLanguage language; const char* file; } kImages[] = {
        {UiLanguage::german, "startscreen_ger.jpg"}, {UiLanguage::english, "startscreen_eng.jpg"},
        {UiLanguage::french, "startscreen_fra.jpg"}, {UiLanguage::italian, "startscreen_ita.jpg"},
    };
    int failed = 0;
    for (const auto& image : kImages) {
        std::vector<uint8_t> img(size_t(kW) * kH * 3);
        drawSky(img);
        drawGlobe(img, world, kW / 2, 205, 175);
        if (face) drawText(img, face, uiTextIn(image.language, 984), kW / 2, 440);
        const std::string path = std::string(argv[1]) + "/" + image.file;
        if (!writeJpeg(path, img)) {
            std::fprintf(stderr, "make_start_screens: cannot write %s\n", path.c_str());
            ++failed;
        }
    }
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
    return failed ? 1 : 0;
}
