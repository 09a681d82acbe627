// make_milky_way: computes the Milky Way panorama "MilkyWayPanorama8KFlip.jpg",
// 8192 x 4096 equirectangular in equatorial coordinates, mirrored in right
// ascension (it is seen from inside its sphere): column x holds right
// ascension 360 x (1 - (x + 0.5) / 8192) degrees, row y declination
// 90 - 180 x (y + 0.5) / 4096 degrees.
//
//   make_milky_way <output.jpg> [width]
//
// The sky is a model, not a catalogue: a band Gaussian in galactic latitude
// that widens and brightens toward the galactic centre, a dust lane along its
// middle, the bulge around the centre, and faint stars from a fixed seed,
// denser near the band, the band and bulge a faint glow. Galactic to equatorial by the standard rotation
// (north galactic pole at RA 192.85948, Dec 27.12825 degrees; the celestial
// pole at galactic longitude 122.93192 degrees).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kPoleRaDeg = 192.85948, kPoleDecDeg = 27.12825, kCelestialPoleLonDeg = 122.93192;
// The band and the bulge as a faint glow behind the stars: their model light
// (up to about 1.6 at the galactic centre) times this stays below a tenth of
// full brightness after the gamma, as the Milky Way looks against space
// beside a sunlit globe. Ten times brighter, the band and the bulge beside
// the December sun spread as a grey haze of about 20 levels over a quarter of
// the frame around the globe.
constexpr double kGlowScale = 0.002;

double wrap180(double a) {
    a = std::fmod(a + 180.0, 360.0);
    return (a < 0 ? a + 360.0 : a) - 180.0;
}

uint32_t hashPixel(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// Linear light of the model at galactic longitude/latitude (degrees), before stars.
void galaxyLight(double l, double b, double rgb[3]) {
    const double dl = wrap180(l);
    const double width = 4.0 + 6.0 * std::exp(-(dl / 60.0) * (dl / 60.0));
    const double band = (0.18 + 0.5 * std::exp(-(dl / 55.0) * (dl / 55.0))) * std::exp(-0.5 * (b / width) * (b / width));
    const double bulge = 0.9 * std::exp(-0.5 * ((dl / 11.0) * (dl / 11.0) + (b / 8.0) * (b / 8.0)));
    const double lane = 1.0 - 0.55 * std::exp(-0.5 * (b / 1.2) * (b / 1.2)) * std::exp(-(dl / 80.0) * (dl / 80.0));
    const double v = kGlowScale * (band + bulge) * lane;
    const double warm = bulge / (band + bulge + 1e-9);
    rgb[0] = v * (0.85 + 0.25 * warm);
    rgb[1] = v * (0.85 + 0.1 * warm);
    rgb[2] = v * (0.95 - 0.2 * warm);
}

bool writeJpeg(const char* path, const std::vector<uint8_t>& rgb, int w, int h) {
    const std::string temp = std::string(path) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 88, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(c.next_scanline) * w * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    if (!ok || std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.jpg> [width]\n", argv[0]);
        return 2;
    }
    const int w = argc > 2 ? std::atoi(argv[2]) : 8192;
    if (w < 16 || w > 16384 || w % 2) {
        std::fprintf(stderr, "make_milky_way: width must be even, 16 .. 16384\n");
        return 2;
    }
    const int h = w / 2;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    const double sinPole = std::sin(kPoleDecDeg * kDeg), cosPole = std::cos(kPoleDecDeg * kDeg);
    std::vector<double> sinDa(w), cosDa(w);
    for (int x = 0; x < w; ++x) {
        const double ra = 360.0 * (1.0 - (x + 0.5) / w);
        sinDa[x] = std::sin((ra - kPoleRaDeg) * kDeg);
        cosDa[x] = std::cos((ra - kPoleRaDeg) * kDeg);
    }
    // Star density scaled to the pixel's solid angle share at this width.
    const double starChance = 0.0022 * (8192.0 / w) * (8192.0 / w);
    for (int y = 0; y < h; ++y) {
        const double dec = 90.0 - 180.0 * (y + 0.5) / h;
        const double sd = std::sin(dec * kDeg), cd = std::cos(dec * kDeg);
        for (int x = 0; x < w; ++x) {
            const double sinB = sd * sinPole + cd * cosPole * cosDa[x];
            const double b = std::asin(std::max(-1.0, std::min(1.0, sinB))) / kDeg;
            const double l = kCelestialPoleLonDeg - std::atan2(cd * sinDa[x], sd * cosPole - cd * sinPole * cosDa[x]) / kDeg;
            double light[3];
            galaxyLight(l, b, light);
            const uint32_t hash = hashPixel(uint32_t(x), uint32_t(y));
            const double u = (hash & 0xFFFFFF) / double(0x1000000);
            const double density = starChance * (1.0 + 4.0 * std::exp(-0.5 * (b / 15.0) * (b / 15.0)));
            if (u < density) {
                const double star = 0.15 + 0.85 * std::pow((hash >> 24) / 255.0, 3.0);
                const double tint = ((hash >> 5) & 0xFF) / 255.0 - 0.5;
                light[0] += star * (1.0 + 0.3 * tint);
                light[1] += star;
                light[2] += star * (1.0 - 0.3 * tint);
            }
            uint8_t* out = &rgb[(size_t(y) * w + x) * 3];
            for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::lround(255.0 * std::pow(std::min(light[c], 1.0), 1.0 / 2.2)));
        }
    }
    if (!writeJpeg(argv[1], rgb, w, h)) {
        std::fprintf(stderr, "make_milky_way: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
