// The pictures of the mode selection: a wand with a star for easy assist,
// three sliders for expert mode, the world picture on a lit sphere for the
// globe and reduced to a map sheet for the flat map. Shapes are sampled 4 x 4
// times per pixel, so their edges are smooth.
#include "tools/make_skin_atlas_modes.h"

#include "imaging/imaging.h"
#include "tools/make_skin_atlas_jpeg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int S = 116;
constexpr int kSubSamples = 4;
using Picture = std::vector<uint8_t>;

struct Rgb {
    double r, g, b;
};

constexpr Rgb kOcean{28, 66, 150}, kGraticule{150, 175, 215}, kSheetEdge{200, 210, 230};
constexpr Rgb kFrameBlue{25, 134, 252};
constexpr double kPi = 3.14159265358979323846;

void blend(Picture& p, int x, int y, Rgb c, double a) {
    if (x < 0 || y < 0 || x >= S || y >= S || a <= 0) return;
    uint8_t* q = &p[(size_t(y) * S + x) * 3];
    a = std::min(a, 1.0);
    q[0] = uint8_t(std::lround(q[0] * (1 - a) + c.r * a));
    q[1] = uint8_t(std::lround(q[1] * (1 - a) + c.g * a));
    q[2] = uint8_t(std::lround(q[2] * (1 - a) + c.b * a));
}

// Paints the part of every pixel that `inside` covers, sampled 4 x 4 times.
void shape(Picture& p, const std::function<bool(double, double)>& inside, Rgb c) {
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            int hits = 0;
            for (int j = 0; j < kSubSamples; ++j)
                for (int i = 0; i < kSubSamples; ++i)
                    hits += inside(x + (i + 0.5) / kSubSamples, y + (j + 0.5) / kSubSamples) ? 1 : 0;
            blend(p, x, y, c, hits / double(kSubSamples * kSubSamples));
        }
}

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

bool inRoundRect(double px, double py, double x0, double y0, double x1, double y1, double r) {
    const double qx = std::max({x0 + r - px, px - (x1 - r), 0.0}), qy = std::max({y0 + r - py, py - (y1 - r), 0.0});
    return px >= x0 && px <= x1 && py >= y0 && py <= y1 && qx * qx + qy * qy <= r * r;
}

// A five-pointed star around (cx, cy) with outer radius r and inner radius ri.
bool inStar(double px, double py, double cx, double cy, double r, double ri) {
    const double dx = px - cx, dy = py - cy, d = std::hypot(dx, dy);
    if (d > r) return false;
    const double sector = 2 * kPi / 5;
    double a = std::fmod(std::atan2(dx, -dy) + 2 * kPi, sector);   // 0 at a tip
    a = std::min(a, sector - a);                                    // 0 .. sector / 2
    // The edge from the tip (r, 0) to the notch (ri, sector / 2) in polar form.
    const double tx = r, ty = 0, nx = ri * std::cos(sector / 2), ny = ri * std::sin(sector / 2);
    const double x = d * std::cos(a), y = d * std::sin(a);
    return (nx - tx) * (y - ty) - (ny - ty) * (x - tx) >= 0;   // on the centre's side of the edge
}

// A slate gradient behind every subject.
Picture background() {
    Picture p(size_t(S) * S * 3);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            uint8_t* q = &p[(size_t(y) * S + x) * 3];
            q[0] = uint8_t(30 + y / 4), q[1] = uint8_t(38 + y / 4), q[2] = uint8_t(52 + y / 3);
        }
    return p;
}

Picture easyAssist() {
    Picture p = background();
    shape(p, [](double x, double y) { return segmentDistance(x, y, 26, 94, 74, 46) <= 4.5; }, {120, 84, 40});
    shape(p, [](double x, double y) { return segmentDistance(x, y, 26, 94, 74, 46) <= 3.0; }, {205, 165, 95});
    shape(p, [](double x, double y) { return inStar(x, y, 82, 36, 22, 9.5); }, {255, 214, 60});
    shape(p, [](double x, double y) { return inStar(x, y, 82, 37, 13, 5.5); }, {255, 240, 160});
    const double sparks[3][3] = {{40, 30, 4}, {100, 70, 3.5}, {56, 14, 2.5}};
    for (const auto& s : sparks)
        shape(p, [&s](double x, double y) { return std::hypot(x - s[0], y - s[1]) <= s[2]; }, {255, 240, 170});
    return p;
}

Picture expert() {
    Picture p = background();
    const double knobs[3] = {42, 80, 58};
    for (int k = 0; k < 3; ++k) {
        const double cx = 30 + 28 * k, ky = knobs[k];
        shape(p, [cx](double x, double y) { return inRoundRect(x, y, cx - 2.5, 16, cx + 2.5, 100, 2.5); },
              {140, 150, 168});
        shape(p, [cx, ky](double x, double y) { return inRoundRect(x, y, cx - 11, ky - 7, cx + 11, ky + 7, 4); },
              {175, 85, 25});
        shape(p, [cx, ky](double x, double y) { return inRoundRect(x, y, cx - 9.5, ky - 5.5, cx + 9.5, ky + 5.5, 3); },
              {238, 130, 45});
        shape(p, [cx, ky](double x, double y) { return std::fabs(y - ky) <= 0.75 && std::fabs(x - cx) <= 6; },
              {255, 205, 150});
    }
    return p;
}

// The world picture, sampled bilinearly at a longitude and latitude (degrees).
struct World {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    Rgb at(double lonDeg, double latDeg) const {
        const double fx = std::fmod((lonDeg + 180) / 360 * w - 0.5 + 2.0 * w, double(w));
        const double fy = std::clamp((90 - latDeg) / 180 * h - 0.5, 0.0, h - 1.0);
        const int x0 = int(fx), y0 = int(fy), x1 = (x0 + 1) % w, y1 = std::min(y0 + 1, h - 1);
        const double tx = fx - x0, ty = fy - y0;
        auto px = [&](int x, int y, int k) { return double(rgb[(size_t(y) * w + x) * 3 + k]); };
        double c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = (px(x0, y0, k) * (1 - tx) + px(x1, y0, k) * tx) * (1 - ty) +
                   (px(x0, y1, k) * (1 - tx) + px(x1, y1, k) * tx) * ty;
        return {c[0], c[1], c[2]};
    }
};

bool onGraticule(double lonDeg, double latDeg, double width) {
    auto near = [width](double v) {
        const double m = std::fmod(v + 360.0, 30.0);
        return m < width || m > 30.0 - width;
    };
    return near(lonDeg) || near(latDeg);
}

Rgb groundAt(const World* world, double lonDeg, double latDeg) {
    if (world) return world->at(lonDeg, latDeg);
    return onGraticule(lonDeg, latDeg, 1.2) ? kGraticule : kOcean;
}

// The sphere seen from above 15 E, 20 N, radius 48 around the middle, lit from
// the upper left, with a thin haze outside its rim.
Picture globe(const World* world) {
    Picture p = background();
    const double cx = S / 2.0, cy = S / 2.0, radius = 48;
    const double lon0 = 15, lat0 = 20 * kPi / 180;
    const double lx = -0.45, ly = 0.5, lz = 0.74;   // towards the light, unit length
    shape(p, [&](double x, double y) { return std::hypot(x - cx, y - cy) <= radius + 2.5; }, {70, 110, 170});
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            double sum[3] = {0, 0, 0};
            int hits = 0;
            for (int j = 0; j < kSubSamples; ++j)
                for (int i = 0; i < kSubSamples; ++i) {
                    const double nx = (x + (i + 0.5) / kSubSamples - cx) / radius;
                    const double ny = (cy - y - (j + 0.5) / kSubSamples) / radius;
                    const double rr = nx * nx + ny * ny;
                    if (rr > 1) continue;
                    const double nz = std::sqrt(1 - rr);
                    const double lat = std::asin(std::clamp(ny * std::cos(lat0) + nz * std::sin(lat0), -1.0, 1.0));
                    const double lon = lon0 + std::atan2(nx, nz * std::cos(lat0) - ny * std::sin(lat0)) * 180 / kPi;
                    const Rgb g = groundAt(world, lon, lat * 180 / kPi);
                    const double light = std::clamp(0.3 + 0.8 * (nx * lx + ny * ly + nz * lz), 0.3, 1.0);
                    sum[0] += g.r * light, sum[1] += g.g * light, sum[2] += g.b * light;
                    ++hits;
                }
            if (hits == 0) continue;
            blend(p, x, y, {sum[0] / hits, sum[1] / hits, sum[2] / hits}, hits / double(kSubSamples * kSubSamples));
        }
    return p;
}

// The whole world in plate carree on a sheet of kSheetW x kSheetH at
// (kSheetX, kSheetY), reduced by area averaging, framed by a light line.
constexpr int kSheetX = 6, kSheetY = 32, kSheetW = 104, kSheetH = 52;

Picture flatMap(const World* world) {
    Picture p = background();
    for (int y = kSheetY - 1; y <= kSheetY + kSheetH; ++y)
        for (int x = kSheetX - 1; x <= kSheetX + kSheetW; ++x) blend(p, x, y, kSheetEdge, 1);
    std::vector<uint8_t> sheet(size_t(kSheetW) * kSheetH * 3);
    bool reduced = false;
    if (world) {
        const ImageRect roi{0, 0, world->w, world->h};
        reduced = resize8uC3(world->rgb.data(), {world->w, world->h}, world->w * 3, &roi, sheet.data(), kSheetW * 3,
                             {kSheetW, kSheetH}, double(kSheetW) / world->w, double(kSheetH) / world->h,
                             kInterpolationSupersample) == ImageStatus::Ok;
    }
    for (int y = 0; y < kSheetH; ++y)
        for (int x = 0; x < kSheetW; ++x) {
            Rgb c;
            if (reduced) {
                const uint8_t* s = &sheet[(size_t(y) * kSheetW + x) * 3];
                c = {double(s[0]), double(s[1]), double(s[2])};
            } else {
                c = groundAt(nullptr, (x + 0.5) / kSheetW * 360 - 180, 90 - (y + 0.5) / kSheetH * 180);
            }
            blend(p, kSheetX + x, kSheetY + y, c, 1);
        }
    return p;
}

// The lit form: the plain picture inside a 3-pixel blue frame, full blue at
// the outer edge and blended into the picture towards the inside.
Picture lit(const Picture& plain) {
    Picture p = plain;
    const double alpha[3] = {1.0, 200 / 255.0, 130 / 255.0};
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const int d = std::min(std::min(x, y), std::min(S - 1 - x, S - 1 - y));
            if (d < 3) blend(p, x, y, kFrameBlue, alpha[d]);
        }
    return p;
}

// One C string literal per picture row, every byte as a three-digit octal
// escape (never read together with a following digit).
void writeLiteral(std::ofstream& out, const Picture& p) {
    out << "    {\n";
    for (int y = 0; y < S; ++y) {
        out << "        \"";
        char esc[5];
        for (int i = 0; i < S * 3; ++i) {
            std::snprintf(esc, sizeof esc, "\\%03o", p[size_t(y) * S * 3 + i]);
            out << esc;
        }
        out << "\"\n";
    }
    out << "    },\n";
}

}  // namespace

bool writeModePictures(const char* outCpp, const char* worldPath) {
    World world;
    const bool haveWorld = worldPath && readJpegRgb(worldPath, world.rgb, world.w, world.h) && world.w > 1 &&
                           world.h > 1;
    if (!haveWorld)
        std::fprintf(stderr,
                     "make_skin_atlas: warning: no world picture%s%s, the globe and the flat map of the mode "
                     "selection show a plain ocean\n",
                     worldPath ? " at " : "", worldPath ? worldPath : "");
    const World* w = haveWorld ? &world : nullptr;
    const Picture plain[4] = {easyAssist(), expert(), globe(w), flatMap(w)};

    const std::string path(outCpp), tmp = path + ".tmp";
    std::ofstream out(tmp, std::ios::binary);
    out << "// The pictures of the mode selection, made by make_skin_atlas at build time.\n"
           "// Easy assist, expert mode, globe, flat map; each plain, then lit.\n"
           "extern const char modePictureData[8][116 * 116 * 3 + 1];\n"
           "const char modePictureData[8][116 * 116 * 3 + 1] = {\n";
    for (const Picture& p : plain) {
        writeLiteral(out, p);
        writeLiteral(out, lit(p));
    }
    out << "};\n";
    out.close();
    if (!out || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "make_skin_atlas: cannot write %s\n", outCpp);
        return false;
    }
    return true;
}
