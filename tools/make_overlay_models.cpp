// make_overlay_models: the screen models of exports and previews, written
// into the data folder's "3dpool/objects/system/":
//   kompassrose/          the compass rose lettered N, O, S, W (German east: "Ost")
//   kompassrose_eng/      the same lettered N, E, S, W
//   naviearthball/        a globe (UV sphere) with three earth pictures and three pointers
// Each textured model has a "style<n>/" folder holding its texture and a copy
// of the model: textures are read beside the model that is loaded, so the
// style folder is the model's texture folder. Letters are drawn with FreeType
// in DejaVu Sans Bold; the earth pictures come from the world picture of
// Debian's xplanet-images (day and night, and a muted relief of the day one).
//
// Usage: make_overlay_models <data folder> <day picture> <night picture>
#include <FreeImage.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/clw_writer.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;

// ---- Pictures -------------------------------------------------------------------------

// An RGB picture, rows top first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint8_t* at(int x, int y) { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool savePng(const Picture& p, const fs::path& file) {
    FIBITMAP* bmp = FreeImage_Allocate(p.width, p.height, 24);
    if (!bmp) return false;
    for (int y = 0; y < p.height; ++y) {
        uint8_t* line = FreeImage_GetScanLine(bmp, p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* s = &p.rgb[(size_t(y) * p.width + x) * 3];
            line[3 * x + FI_RGBA_RED] = s[0], line[3 * x + FI_RGBA_GREEN] = s[1], line[3 * x + FI_RGBA_BLUE] = s[2];
        }
    }
    const bool ok = FreeImage_Save(FIF_PNG, bmp, file.c_str(), PNG_DEFAULT) != 0;
    FreeImage_Unload(bmp);
    return ok;
}

// A picture file scaled to w x h; empty when it cannot be read.
Picture loadScaled(const fs::path& file, int w, int h) {
    Picture p;
    FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(file.c_str()), file.c_str());
    FIBITMAP* rgb = loaded ? FreeImage_ConvertTo24Bits(loaded) : nullptr;
    FIBITMAP* sized = rgb ? FreeImage_Rescale(rgb, w, h, FILTER_CATMULLROM) : nullptr;
    if (sized) {
        p.width = w, p.height = h;
        p.rgb.resize(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y) {
            const uint8_t* line = FreeImage_GetScanLine(sized, h - 1 - y);
            for (int x = 0; x < w; ++x) {
                uint8_t* d = p.at(x, y);
                d[0] = line[3 * x + FI_RGBA_RED], d[1] = line[3 * x + FI_RGBA_GREEN], d[2] = line[3 * x + FI_RGBA_BLUE];
            }
        }
    }
    for (FIBITMAP* b : {sized, rgb, loaded})
        if (b) FreeImage_Unload(b);
    return p;
}

// The relief style: the day picture muted towards a warm grey.
Picture muted(Picture p) {
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        const int grey = (p.rgb[i] * 30 + p.rgb[i + 1] * 59 + p.rgb[i + 2] * 11) / 100;
        p.rgb[i] = uint8_t(std::min(255, grey + 40));
        p.rgb[i + 1] = uint8_t(std::min(255, grey + 25));
        p.rgb[i + 2] = uint8_t(std::min(255, grey + 5));
    }
    return p;
}

// ---- Letters ------------------------------------------------------------------------------

std::string dejaVuBoldFile() {
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// Draws one letter centred at (cx, cy), blending `colour` by the glyph's coverage.
void drawLetter(Picture& p, FT_Face face, char letter, int cx, int cy, const uint8_t colour[3]) {
    if (FT_Load_Char(face, FT_ULong(letter), FT_LOAD_RENDER) != 0) return;
    const FT_Bitmap& g = face->glyph->bitmap;
    const int x0 = cx - int(g.width) / 2, y0 = cy - int(g.rows) / 2;
    for (int y = 0; y < int(g.rows); ++y)
        for (int x = 0; x < int(g.width); ++x) {
            const int px = x0 + x, py = y0 + y;
            if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
            const int a = g.buffer[y * g.pitch + x];
            uint8_t* d = p.at(px, py);
            for (int c = 0; c < 3; ++c) d[c] = uint8_t((d[c] * (255 - a) + colour[c] * a) / 255);
        }
}

// The rose picture: a dark disc, an eight-pointed star, the four letters at
// the cardinal points (north at the top of the picture).
Picture rosePicture(FT_Face face, const char letters[4]) {
    constexpr int kSize = 256;
    Picture p;
    p.width = p.height = kSize;
    p.rgb.assign(size_t(kSize) * kSize * 3, 0);
    const double c = (kSize - 1) / 2.0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double dx = x - c, dy = y - c, r = std::hypot(dx, dy) / c;
            const double angle = std::atan2(dx, -dy);                  // 0 at north, clockwise
            // Eight rays: long ones at the cardinal points, shorter ones between.
            const double ray = std::cos(4.0 * angle);
            const double length = ray > 0 ? 0.72 : 0.5;
            const double starRadius = 0.15 + (length - 0.15) * std::pow(std::fabs(ray), 8.0);
            uint8_t* d = p.at(x, y);
            if (r <= starRadius) {
                const bool lit = std::sin(4.0 * angle) > 0;             // two-tone rays
                d[0] = lit ? 240 : 170, d[1] = lit ? 230 : 150, d[2] = lit ? 200 : 110;
            } else if (r <= 1.0) {
                d[0] = 24, d[1] = 40, d[2] = 72;
                if (r > 0.94) d[0] = 220, d[1] = 220, d[2] = 230;       // the rim
            }
        }
    FT_Set_Pixel_Sizes(face, 0, 40);
    const uint8_t white[3] = {255, 255, 255};
    const uint8_t red[3] = {230, 40, 30};
    const int inset = 30;
    drawLetter(p, face, letters[0], kSize / 2, inset, red);
    drawLetter(p, face, letters[1], kSize - inset, kSize / 2, white);
    drawLetter(p, face, letters[2], kSize / 2, kSize - inset, white);
    drawLetter(p, face, letters[3], inset, kSize / 2, white);
    return p;
}

// ---- Models --------------------------------------------------------------------------------
// Model coordinates: the reader turns models 270 degrees about x, so model
// (x, y, z) shows on screen as (x, z, -y): the screen plane is model x-z and
// the viewer looks along model +y.

struct Mesh {
    std::vector<float> xyz;
    std::vector<ClwWritePolygon> polygons;
    int add(double x, double y, double z) {
        xyz.push_back(float(x)), xyz.push_back(float(y)), xyz.push_back(float(z));
        return int(xyz.size() / 3 - 1);
    }
    void triangle(int a, int b, int c, int texture, const float uv[6], int r, int g, int bl) {
        ClwWritePolygon p;
        p.a = a, p.b = b, p.c = c, p.texture = texture;
        p.red = clwInverted(r), p.green = clwInverted(g), p.blue = clwInverted(bl);
        if (uv) std::copy(uv, uv + 6, p.uv);
        polygons.push_back(p);
    }
    // Both windings, for flat shapes seen from either side.
    void twoSided(int a, int b, int c, int texture, const float uv[6], int r, int g, int bl) {
        triangle(a, b, c, texture, uv, r, g, bl);
        float back[6] = {0, 0, 0, 0, 0, 0};
        if (uv) back[0] = uv[0], back[1] = uv[1], back[2] = uv[4], back[3] = uv[5], back[4] = uv[2], back[5] = uv[3];
        triangle(a, c, b, texture, uv ? back : nullptr, r, g, bl);
    }
    // Without a texture every polygon is drawn in its colour.
    bool write(const fs::path& file, const std::string& texture) const {
        ClwWriter w;
        w.addPoints(xyz);
        std::vector<ClwWritePolygon> out = polygons;
        if (texture.empty())
            for (ClwWritePolygon& p : out) p.texture = -1;
        else
            w.addTexture(texture);
        w.addPolygons(out);
        return w.writeFile(file);
    }
};

// A textured disc of radius 1 in the screen plane.
Mesh roseMesh() {
    constexpr int kSegments = 48;
    Mesh m;
    const int centre = m.add(0, 0, 0);
    for (int i = 0; i < kSegments; ++i) {
        const double a0 = 2 * kPi * i / kSegments, a1 = 2 * kPi * (i + 1) / kSegments;
        const int p0 = m.add(std::cos(a0), 0, std::sin(a0)), p1 = m.add(std::cos(a1), 0, std::sin(a1));
        const float uv[6] = {0.5f, 0.5f, float(0.5 + 0.5 * std::cos(a0)), float(0.5 + 0.5 * std::sin(a0)),
                             float(0.5 + 0.5 * std::cos(a1)), float(0.5 + 0.5 * std::sin(a1))};
        m.twoSided(centre, p1, p0, 0, uv, 200, 200, 200);
    }
    return m;
}

// A point on a sphere of radius r around (cx, cy, cz): latitude and longitude in
// degrees; longitude 0 faces the viewer, the pole is screen up (model +z).
int spherePoint(Mesh& m, double latDeg, double lonDeg, double r, double cx = 0, double cy = 0, double cz = 0) {
    const double lat = latDeg * kPi / 180, lon = lonDeg * kPi / 180;
    return m.add(cx + r * std::cos(lat) * std::sin(lon), cy - r * std::cos(lat) * std::cos(lon),
                 cz + r * std::sin(lat));
}

// A sphere, outward faces counter-clockwise; textured by longitude and latitude.
void addSphere(Mesh& m, double r, int texture, int colour[3], double cx = 0, double cy = 0, double cz = 0,
               int rings = 24, int segments = 48) {
    for (int i = 0; i < rings; ++i) {
        const double la0 = -90 + 180.0 * i / rings, la1 = -90 + 180.0 * (i + 1) / rings;
        for (int j = 0; j < segments; ++j) {
            const double lo0 = -180 + 360.0 * j / segments, lo1 = -180 + 360.0 * (j + 1) / segments;
            const int a = spherePoint(m, la0, lo0, r, cx, cy, cz), b = spherePoint(m, la0, lo1, r, cx, cy, cz);
            const int c = spherePoint(m, la1, lo1, r, cx, cy, cz), d = spherePoint(m, la1, lo0, r, cx, cy, cz);
            const float u0 = float((lo0 + 180) / 360), u1 = float((lo1 + 180) / 360);
            const float v0 = float((la0 + 90) / 180), v1 = float((la1 + 90) / 180);
            const float uvA[6] = {u0, v0, u1, v1, u1, v0};
            const float uvB[6] = {u0, v0, u0, v1, u1, v1};
            m.triangle(a, c, b, texture, texture >= 0 ? uvA : nullptr, colour[0], colour[1], colour[2]);
            m.triangle(a, d, c, texture, texture >= 0 ? uvB : nullptr, colour[0], colour[1], colour[2]);
        }
    }
}

// The three pointers on the ball's front meridian at latitude 0, just outside it.
Mesh pointerMesh(int kind) {
    Mesh m;
    int red[3] = {230, 30, 30}, yellow[3] = {250, 210, 40}, steel[3] = {190, 190, 200};
    if (kind == 1) {  // point: a red dot on the surface
        addSphere(m, 0.09, -1, red, 0, -1.0, 0, 8, 16);
    } else if (kind == 2) {  // arrow: a flat yellow arrow left of the ball pointing at its front
        const int tip = m.add(-0.05, -1.02, 0), up = m.add(-0.3, -1.02, 0.15), down = m.add(-0.3, -1.02, -0.15);
        m.twoSided(tip, up, down, -1, nullptr, yellow[0], yellow[1], yellow[2]);
        const int s0 = m.add(-0.3, -1.02, 0.05), s1 = m.add(-0.6, -1.02, 0.05), s2 = m.add(-0.6, -1.02, -0.05),
                  s3 = m.add(-0.3, -1.02, -0.05);
        m.twoSided(s0, s1, s2, -1, nullptr, yellow[0], yellow[1], yellow[2]);
        m.twoSided(s0, s2, s3, -1, nullptr, yellow[0], yellow[1], yellow[2]);
    } else {  // pin: a steel needle into the surface with a red head
        const int foot = m.add(0, -1.0, 0), a = m.add(-0.015, -1.35, 0.2), b = m.add(0.015, -1.35, 0.2);
        m.twoSided(foot, a, b, -1, nullptr, steel[0], steel[1], steel[2]);
        addSphere(m, 0.08, -1, red, 0, -1.35, 0.2, 8, 16);
    }
    return m;
}

bool writeStyled(const fs::path& folder, const std::string& name, const Mesh& mesh,
                 const std::vector<Picture>& styles) {
    fs::create_directories(folder);
    bool ok = mesh.write(folder / (name + ".clw"), "");
    for (size_t s = 0; s < styles.size(); ++s) {
        const fs::path style = folder / ("style" + std::to_string(s + 1));
        fs::create_directories(style);
        ok = ok && savePng(styles[s], style / (name + ".png")) && mesh.write(style / (name + ".clw"), name + ".png");
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_overlay_models <data folder> <day picture> <night picture>\n");
        return 2;
    }
    const fs::path system = fs::path(argv[1]) / "3dpool" / "objects" / "system";
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const std::string font = dejaVuBoldFile();
    if (font.empty() || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, font.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "make_overlay_models: no DejaVu Sans Bold font\n");
        return 1;
    }
    bool ok = writeStyled(system / "kompassrose", "kompassrose", roseMesh(), {rosePicture(face, "NOSW")});
    ok = ok && writeStyled(system / "kompassrose_eng", "kompassrose_eng", roseMesh(), {rosePicture(face, "NESW")});
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const Picture day = loadScaled(argv[2], 512, 256), night = loadScaled(argv[3], 512, 256);
    if (day.rgb.empty() || night.rgb.empty()) {
        std::fprintf(stderr, "make_overlay_models: cannot read the earth pictures\n");
        return 1;
    }
    Mesh ball;
    int grey[3] = {200, 200, 200};
    addSphere(ball, 1.0, 0, grey);
    const fs::path ballFolder = system / "naviearthball";
    ok = ok && writeStyled(ballFolder, "naviearthball", ball, {day, night, muted(day)});
    for (int kind = 1; kind <= 3; ++kind)
        ok = ok && pointerMesh(kind).write(ballFolder / ("naviearthball_pointer" + std::to_string(kind) + ".clw"), "");
    if (!ok) std::fprintf(stderr, "make_overlay_models: a model could not be written\n");
    return ok ? 0 : 1;
}
