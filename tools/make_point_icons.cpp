// make_point_icons: the point icons of the route objects, drawn as small
// RGBA PNGs into the data folder's gfx/ (argument: that folder). Each icon is
// a shape (dot, ringed dot, flag, chequered square) in one of three looks:
// blue (points outside the current stage), normal and selected; "none.png"
// is fully transparent.
#include <osg/Image>
#include <osgDB/WriteFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kIconSize = 32;

enum class Shape { None, Dot, RingedDot, Flag, Chequer };
struct Look {
    uint8_t fill[3];
    uint8_t outline[3];
};
constexpr Look kBlue{{60, 110, 230}, {10, 30, 90}};
constexpr Look kNormal{{255, 220, 40}, {70, 50, 0}};
constexpr Look kSelected{{235, 40, 30}, {90, 0, 0}};

struct Icon {
    const char* file;
    Shape shape;
    Look look;
};
// The thirteen files the route objects register (by icon id: normal, selected).
constexpr Icon kIcons[] = {
    {"none.png", Shape::None, kNormal},
    {"waypoint_blue.png", Shape::Dot, kBlue},
    {"stopoverpoint_blue.png", Shape::RingedDot, kBlue},
    {"startpoint_blue.png", Shape::Flag, kBlue},
    {"endpoint_blue.png", Shape::Chequer, kBlue},
    {"startpoint_normal.png", Shape::Flag, kNormal},
    {"startpoint_selected.png", Shape::Flag, kSelected},
    {"waypoint_normal.png", Shape::Dot, kNormal},
    {"waypoint_selected.png", Shape::Dot, kSelected},
    {"stopoverpoint_normal.png", Shape::RingedDot, kNormal},
    {"stopoverpoint_selected.png", Shape::RingedDot, kSelected},
    {"endpoint_normal.png", Shape::Chequer, kNormal},
    {"endpoint_selected.png", Shape::Chequer, kSelected},
};
static_assert(sizeof kIcons / sizeof kIcons[0] == 13, "thirteen icon files");

// Signed distance (pixels, negative inside) of a pixel centre to the shape's outline,
// and whether the point is in the shape's darker part (ring, flag pole, chequer).
float shapeDistance(Shape shape, float x, float y, bool* dark) {
    const float c = kIconSize / 2.0f;
    const float dx = x - c, dy = y - c;
    const float r = std::sqrt(dx * dx + dy * dy);
    *dark = false;
    switch (shape) {
    case Shape::None: return 1e9f;
    case Shape::Dot: return r - 9.0f;
    case Shape::RingedDot:
        *dark = r > 6.0f && r < 9.5f;
        return r - 12.0f;
    case Shape::Flag: {
        // A pole on the left and a triangular pennant to the right.
        const float pole = std::max(std::fabs(x - 9.0f) - 1.5f, std::fabs(y - 16.0f) - 13.0f);
        const float u = (x - 10.0f) / 16.0f, v = (y - 4.0f) / 14.0f;   // pennant in the unit triangle
        const float pennant = (u >= 0 && v >= 0 && v <= 1 && u <= 1.0f - std::fabs(v * 2 - 1)) ? -1.0f : 1.0f;
        *dark = pole <= 0;
        return std::min(pole, pennant);
    }
    case Shape::Chequer: {
        const float box = std::max(std::fabs(dx), std::fabs(dy)) - 11.0f;
        *dark = ((int(std::floor((x - 5) / 5.5f)) + int(std::floor((y - 5) / 5.5f))) & 1) != 0;
        return box;
    }
    }
    return 1e9f;
}

osg::ref_ptr<osg::Image> drawIcon(const Icon& icon) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(kIconSize, kIconSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    for (int row = 0; row < kIconSize; ++row)
        for (int col = 0; col < kIconSize; ++col) {
            uint8_t* p = image->data(col, row);
            bool dark = false;
            const float d = shapeDistance(icon.shape, col + 0.5f, kIconSize - row - 0.5f, &dark);
            // One pixel of anti-aliased edge, a one-pixel outline inside it.
            const float alpha = std::clamp(0.5f - d, 0.0f, 1.0f);
            const bool edge = d > -1.5f;
            const uint8_t* rgb = (edge || dark) ? icon.look.outline : icon.look.fill;
            for (int k = 0; k < 3; ++k) p[k] = rgb[k];
            p[3] = uint8_t(std::lround(alpha * 255.0f));
        }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_point_icons <gfx folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const Icon& icon : kIcons) {
        const std::filesystem::path file = folder / icon.file;
        const std::filesystem::path temporary = folder / (std::string(icon.file) + ".tmp.png");
        if (!osgDB::writeImageFile(*drawIcon(icon), temporary.string())) {
            std::fprintf(stderr, "make_point_icons: cannot write %s\n", temporary.string().c_str());
            return 1;
        }
        std::filesystem::rename(temporary, file, ec);
        if (ec) {
            std::fprintf(stderr, "make_point_icons: cannot write %s\n", file.string().c_str());
            return 1;
        }
    }
    return 0;
}
