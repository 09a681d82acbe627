// Makes "particles.tga" of the graphics folder: the 4 x 4 atlas the ".clw"
// models' emitters take their particle from (256 x 256 RGBA, 64-pixel tiles,
// row 0 of the atlas at the top). Every tile is white with its shape in the
// alpha, so the particle colour tints it: row 0 soft round puffs from hard to
// very soft, row 1 cloudy smoke puffs, row 2 sparks with four to ten rays,
// row 3 rings and halos.
//
//   make_particle_image <output file>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <osg/Image>
#include <osgDB/WriteFile>

namespace {

constexpr int kTiles = 4;
constexpr int kTile = 64;
constexpr int kSize = kTiles * kTile;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smooth(double edge0, double edge1, double x) {
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Value noise on a lattice of `cells` per tile edge, the same for every run.
double lattice(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double noise(double x, double y, int seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = smooth(0, 1, x - x0), fy = smooth(0, 1, y - y0);
    const double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const double c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// The shape of tile (column, row) at x, y in -1..1; 0 at and beyond the edge circle.
double shape(int column, int row, double x, double y) {
    const double r = std::hypot(x, y), a = std::atan2(y, x);
    switch (row) {
    case 0: {  // soft round puffs
        const double inner = 0.7 - 0.2 * column;
        return smooth(1.0, inner, r);
    }
    case 1: {  // smoke: a soft puff broken up by two octaves of noise
        const int seed = 11 + column;
        const double n = 0.65 * noise(x * 3 + 4, y * 3 + 4, seed) + 0.35 * noise(x * 7 + 9, y * 7 + 9, seed + 50);
        return clamp01(smooth(1.0, 0.2, r) * (0.35 + 0.9 * n));
    }
    case 2: {  // sparks
        const double rays = 4 + 2 * column;
        const double ray = std::pow(std::fabs(std::cos(rays / 2 * a)), 16.0) * smooth(1.0, 0.0, r);
        return clamp01(ray + smooth(0.35, 0.0, r));
    }
    default: {  // rings and halos
        const double radius = 0.45 + 0.12 * column, width = 0.06 + 0.04 * column;
        return clamp01(std::exp(-std::pow((r - radius) / width, 2.0)) * smooth(1.0, 0.9, r) + 0.3 * smooth(0.5, 0.0, r) * (column / 3.0));
    }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_particle_image <output file>\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            // Image rows run from the bottom; atlas row 0 is the top one.
            const int column = px / kTile, row = kTiles - 1 - py / kTile;
            const double x = ((px % kTile) + 0.5) / kTile * 2 - 1, y = ((py % kTile) + 0.5) / kTile * 2 - 1;
            const double v = std::hypot(x, y) >= 1.0 ? 0.0 : shape(column, row, x, y);
            unsigned char* p = image->data(px, py);
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(std::lround(v * 255.0));
        }
    const std::filesystem::path temporary = out.string() + ".tmp.tga";
    if (!osgDB::writeImageFile(*image, temporary.string())) {
        std::fprintf(stderr, "make_particle_image: cannot write %s\n", temporary.string().c_str());
        return 1;
    }
    std::filesystem::rename(temporary, out, ec);
    if (ec) {
        std::fprintf(stderr, "make_particle_image: cannot write %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
