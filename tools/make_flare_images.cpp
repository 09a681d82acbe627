// Makes the seven lens-flare images of the globe (256 x 256 RGBA PNG): a sun
// glow, an aura, a ring of rays, a star, a pearl, a streak and a thin ring.
// Each is white with the shape in both the colour and the alpha, so the
// flare shader's element colour tints it.
//
//   make_flare_images <output folder>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <osg/Image>
#include <osgDB/WriteFile>

namespace {

constexpr int kSize = 256;

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
double smooth(double edge0, double edge1, double x) {
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Shapes over the square -1..1 (x right, y up); r and angle from the centre.
double sunShape(double x, double y) {
    const double r = std::hypot(x, y);
    return clamp01(smooth(1.0, 0.35, r) * 0.6 + smooth(0.35, 0.2, r) * 0.4);
}
double auraShape(double x, double y) {
    const double r = std::hypot(x, y);
    return clamp01(std::exp(-4.0 * r * r) * (1.0 - r));
}
double starringShape(double x, double y) {
    const double r = std::hypot(x, y), a = std::atan2(y, x);
    const double rays = std::pow(std::fabs(std::cos(6.0 * a)), 24.0) * clamp01(1.0 - r);
    const double ring = std::exp(-std::pow((r - 0.7) / 0.03, 2.0)) * 0.5;
    return clamp01(rays + ring);
}
double starShape(double x, double y) {
    const double r = std::hypot(x, y), a = std::atan2(y, x);
    const double rays = std::pow(std::fabs(std::cos(2.0 * a)), 200.0) * std::pow(clamp01(1.0 - r), 2.0);
    const double diagonal = std::pow(std::fabs(std::sin(2.0 * a)), 400.0) * std::pow(clamp01(1.0 - r), 3.0) * 0.5;
    const double core = std::exp(-std::pow(r / 0.08, 2.0));
    return clamp01(rays + diagonal + core);
}
double pearlShape(double x, double y) {
    const double r = std::hypot(x, y);
    return clamp01((0.25 + 0.75 * smooth(0.5, 0.9, r)) * smooth(1.0, 0.9, r));
}
double extendShape(double x, double y) {
    return clamp01(std::exp(-std::pow(y / 0.06, 2.0)) * (1.0 - std::fabs(x)));
}
double ringShape(double x, double y) {
    const double r = std::hypot(x, y);
    return clamp01(std::exp(-std::pow((r - 0.85) / 0.04, 2.0)));
}

struct FlareImage {
    const char* name;
    double (*shape)(double x, double y);
};
const FlareImage kFlareImages[] = {
    {"sun.png", sunShape},   {"aura.png", auraShape},     {"starring.png", starringShape}, {"star.png", starShape},
    {"pearl.png", pearlShape}, {"extend.png", extendShape}, {"ring.png", ringShape},
};

bool writeFlare(const FlareImage& f, const std::filesystem::path& folder) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    for (int row = 0; row < kSize; ++row)
        for (int col = 0; col < kSize; ++col) {
            const double x = (col + 0.5) / kSize * 2.0 - 1.0, y = (row + 0.5) / kSize * 2.0 - 1.0;
            const auto v = static_cast<unsigned char>(std::lround(f.shape(x, y) * 255.0));
            unsigned char* p = image->data(col, row);
            p[0] = p[1] = p[2] = p[3] = v;
        }
    return osgDB::writeImageFile(*image, (folder / f.name).string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_flare_images <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const FlareImage& f : kFlareImages)
        if (!writeFlare(f, folder)) {
            std::fprintf(stderr, "make_flare_images: cannot write %s\n", (folder / f.name).string().c_str());
            return 1;
        }
    return 0;
}
