// The pictures of the mode selection, drawn once on first use: a wand with a
// star for easy assist, three sliders for expert mode, a lit sphere with
// meridians and parallels for the globe, a gridded map sheet for the flat map.
#include "dialogs/settings_dialogs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t S = kModePictureSize;
using Picture = std::vector<uint8_t>;

struct Rgb { uint8_t r, g, b; };

void put(Picture& p, int32_t x, int32_t y, Rgb c) {
    if (x < 0 || y < 0 || x >= S || y >= S) return;
    uint8_t* q = &p[(size_t(y) * S + x) * 3];
    q[0] = c.r, q[1] = c.g, q[2] = c.b;
}
void fill(Picture& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb c) {
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) put(p, x, y, c);
}
// A background gradient from dark to lighter slate.
Picture background() {
    Picture p(size_t(S) * S * 3);
    for (int32_t y = 0; y < S; ++y)
        for (int32_t x = 0; x < S; ++x)
            put(p, x, y, {uint8_t(30 + y / 4), uint8_t(38 + y / 4), uint8_t(52 + y / 3)});
    return p;
}
Picture easyAssist() {
    Picture p = background();
    for (int32_t k = -3; k <= 3; ++k)   // the wand, a thick diagonal
        for (int32_t t = 0; t < 60; ++t) put(p, 28 + t + k, 92 - t, {200, 170, 90});
    // A five-pointed star at the tip.
    const double cx = 84, cy = 34;
    for (int32_t y = 0; y < S; ++y)
        for (int32_t x = 0; x < S; ++x) {
            const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
            const double a = std::atan2(dy, dx) + M_PI / 2;
            const double arm = std::fabs(std::fmod(a * 5 / (2 * M_PI) + 10.5, 1.0) - 0.5);
            if (r < 10 + 14 * (1 - 2 * arm)) put(p, x, y, {255, 220, 60});
        }
    return p;
}

Picture expert() {
    Picture p = background();
    const int32_t knobs[3] = {40, 78, 58};
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t x = 30 + 28 * k;
        fill(p, x - 2, 18, x + 2, 98, {150, 160, 175});
        fill(p, x - 10, knobs[k] - 6, x + 10, knobs[k] + 6, {230, 120, 40});
    }
    return p;
}

Picture globe() {
    Picture p = background();
    const double cx = 58, cy = 58, r = 46;
    for (int32_t y = 0; y < S; ++y)
        for (int32_t x = 0; x < S; ++x) {
            const double nx = (x - cx) / r, ny = (y - cy) / r, rr = nx * nx + ny * ny;
            if (rr > 1) continue;
            const double nz = std::sqrt(1 - rr);
            const double light = std::clamp(0.25 + 0.75 * (-0.5 * nx - 0.5 * ny + 0.7 * nz), 0.15, 1.0);
            const double lon = std::atan2(nx, nz) * 180 / M_PI, lat = std::asin(-ny) * 180 / M_PI;
            const bool grid = std::fabs(std::fmod(lon + 360, 30.0)) < 2.2 || std::fabs(std::fmod(lat + 360, 30.0)) < 2.2;
            const bool land = std::sin(lon * 0.05 + 1) * std::cos(lat * 0.07) > 0.35;
            Rgb c = land ? Rgb{70, 150, 70} : Rgb{40, 90, 190};
            if (grid) c = {200, 210, 230};
            put(p, x, y, {uint8_t(c.r * light), uint8_t(c.g * light), uint8_t(c.b * light)});
        }
    return p;
}

Picture flatMap() {
    Picture p = background();
    for (int32_t y = 28; y < 88; ++y)
        for (int32_t x = 10; x < 106; ++x) {
            const double lon = (x - 58) * 3.75, lat = (58 - y) * 3.0;
            const bool land = std::sin(lon * 0.05 * M_PI / 180 * 57.3 + 1) * std::cos(lat * 0.07 * M_PI / 180 * 57.3) > 0.35;
            Rgb c = land ? Rgb{70, 150, 70} : Rgb{40, 90, 190};
            if ((x - 10) % 12 == 0 || (y - 28) % 12 == 0) c = {200, 210, 230};
            put(p, x, y, c);
        }
    return p;
}

// The lit form: the plain picture inside a 3-pixel blue frame, full blue at
// the outer edge and blended into the picture towards the inside.
Picture lit(const Picture& plain) {
    Picture p = plain;
    const Rgb blue{25, 134, 252};
    const int32_t alpha[3] = {255, 200, 130};
    for (int32_t y = 0; y < S; ++y)
        for (int32_t x = 0; x < S; ++x) {
            const int32_t d = std::min(std::min(x, y), std::min(S - 1 - x, S - 1 - y));
            if (d >= 3) continue;
            uint8_t* q = &p[(size_t(y) * S + x) * 3];
            const int32_t a = alpha[d];
            q[0] = uint8_t((q[0] * (255 - a) + blue.r * a) / 255);
            q[1] = uint8_t((q[1] * (255 - a) + blue.g * a) / 255);
            q[2] = uint8_t((q[2] * (255 - a) + blue.b * a) / 255);
        }
    return p;
}

}  // namespace

const uint8_t* modePicture(ModePicture subject, bool isLit) {
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> all;
        for (Picture plain : {easyAssist(), expert(), globe(), flatMap()}) {
            all.push_back(lit(plain));
            all.push_back(std::move(plain));
        }
        return all;
    }();
    if (subject < 0 || subject >= kModePictureCount) return nullptr;
    return pictures[size_t(subject) * 2 + (isLit ? 0 : 1)].data();
}
