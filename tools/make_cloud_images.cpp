// make_cloud_images: the three cloud images of the graphics folder's
// clouds/ ("clouds_fair.jpg", "clouds_normal.jpg", "clouds_storm.jpg"):
// equirectangular grey JPEGs (no alpha: the cloud shader takes the cover
// from the brightness), 4096 x 2048 unless --size says otherwise.
//
// The cloud field is 3D fractal value noise sampled on the unit sphere, so
// the images join seamlessly at +-180 degrees and close at the poles, plus a
// latitude profile: thick along the tropical convergence and in the storm
// tracks near 50 degrees, thin in the subtropics. Each weather cuts the same
// kind of field at the share of cloudy texels it stands for (fair 20 %,
// normal 45 %, storm 75 %) after adding its own latitude profile to one noise
// field of a fixed seed; a texel counts as cloudy from brightness
// kCloudyLevel up. The noise is computed once, on all cores (about 4 s of
// processor time at the full size).
//
// Usage: make_cloud_images <folder> [--size <width> <height>]
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCloudyLevel = 51;  // 0.2 of full brightness: the cut itself
constexpr int kOctaves = 7;

constexpr uint32_t kSeed = 0x5eed0c1du;

struct Weather {
    const char* file;
    double cover;        // share of cloudy texels
    double stormTracks;  // weight of the storm-track band
};
const Weather kWeathers[] = {
    {"clouds_fair.jpg", 0.20, 0.04},
    {"clouds_normal.jpg", 0.45, 0.06},
    {"clouds_storm.jpg", 0.75, 0.09},
};

// A lattice hash: 0..1 from three integer coordinates and the seed.
inline double latticeValue(int x, int y, int z, uint32_t seed) {
    uint32_t h = seed ^ (uint32_t(x) * 0x8da6b343u) ^ (uint32_t(y) * 0xd8163841u) ^ (uint32_t(z) * 0xcb1ab31fu);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return double(h & 0xffffffu) / double(0xffffff);
}

inline double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double valueNoise(double x, double y, double z, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int ix = int(fx), iy = int(fy), iz = int(fz);
    const double u = fade(x - fx), v = fade(y - fy), w = fade(z - fz);
    double corner[8];
    for (int i = 0; i < 8; ++i) corner[i] = latticeValue(ix + (i & 1), iy + ((i >> 1) & 1), iz + (i >> 2), seed);
    const double x00 = corner[0] + (corner[1] - corner[0]) * u, x10 = corner[2] + (corner[3] - corner[2]) * u;
    const double x01 = corner[4] + (corner[5] - corner[4]) * u, x11 = corner[6] + (corner[7] - corner[6]) * u;
    const double y0 = x00 + (x10 - x00) * v, y1 = x01 + (x11 - x01) * v;
    return y0 + (y1 - y0) * w;
}

// Fractal sum, about 0..1, of a point on the unit sphere.
double cloudNoise(double x, double y, double z, uint32_t seed) {
    double sum = 0.0, amplitude = 0.5, frequency = 2.5, total = 0.0;
    for (int o = 0; o < kOctaves; ++o) {
        sum += amplitude * valueNoise(x * frequency + 17.0 * o, y * frequency, z * frequency, seed + uint32_t(o));
        total += amplitude;
        amplitude *= 0.55;
        frequency *= 2.03;
    }
    return sum / total;
}

double latitudeProfile(double latDeg, double stormTracks) {
    const double a = std::fabs(latDeg);
    auto band = [](double x, double centre, double width) { return std::exp(-std::pow((x - centre) / width, 2.0)); };
    return 0.05 * band(latDeg, 5.0, 10.0) + stormTracks * band(a, 52.0, 13.0) - 0.05 * band(a, 24.0, 9.0) -
           0.03 * band(a, 88.0, 10.0);
}

double latitudeOfRow(int row, int height) { return 90.0 - (row + 0.5) * 180.0 / height; }

// The noise of every texel, rows from the north down.
std::vector<float> noiseField(int width, int height) {
    std::vector<float> field(size_t(width) * height);
    auto rows = [&](int first, int step) {
        for (int row = first; row < height; row += step) {
            const double phi = latitudeOfRow(row, height) * kPi / 180.0;
            for (int col = 0; col < width; ++col) {
                const double lambda = ((col + 0.5) / width * 360.0 - 180.0) * kPi / 180.0;
                const double x = std::cos(phi) * std::cos(lambda), y = std::cos(phi) * std::sin(lambda),
                             z = std::sin(phi);
                field[size_t(row) * width + col] = float(cloudNoise(x, y, z, kSeed));
            }
        }
    };
    const int threads = int(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(rows, t, threads);
    for (std::thread& t : pool) t.join();
    return field;
}

// The weather's cloud density: the noise plus its latitude profile.
std::vector<float> densityField(const std::vector<float>& noise, const Weather& w, int width, int height) {
    std::vector<float> field(noise.size());
    for (int row = 0; row < height; ++row) {
        const float profile = float(latitudeProfile(latitudeOfRow(row, height), w.stormTracks));
        for (size_t i = size_t(row) * width, end = i + width; i < end; ++i) field[i] = noise[i] + profile;
    }
    return field;
}

// The density above which the given share of texels lies.
float coverCut(std::vector<float> field, double cover) {
    const size_t k = size_t(double(field.size()) * (1.0 - cover));
    std::nth_element(field.begin(), field.begin() + std::ptrdiff_t(k), field.end());
    return field[k];
}

std::vector<uint8_t> cloudBrightness(const std::vector<float>& field, float cut) {
    // From the cut up the brightness rises from kCloudyLevel to white over a
    // soft band; below it it falls to clear sky just as softly.
    const float soft = 0.15f;
    std::vector<uint8_t> grey(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const float d = field[i] - cut;
        float b = d >= 0.0f ? 0.2f + 0.8f * std::min(1.0f, std::pow(d / soft, 0.8f))
                            : 0.2f * std::max(0.0f, 1.0f + d / (0.5f * soft));
        if (d >= 0.0f) b = std::max(b, (kCloudyLevel + 1.5f) / 255.0f);
        else b = std::min(b, (kCloudyLevel - 4.0f) / 255.0f);
        grey[i] = uint8_t(std::lround(b * 255.0f));
    }
    return grey;
}

bool writeGreyJpeg(const std::string& path, const std::vector<uint8_t>& grey, int width, int height) {
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(grey.data() + size_t(info.next_scanline) * width);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const bool ok = std::fflush(file) == 0 && std::fclose(file) == 0;
    return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 5 && std::strcmp(argv[2], "--size") == 0)) {
        std::fprintf(stderr, "usage: make_cloud_images <folder> [--size <width> <height>]\n");
        return 2;
    }
    const int width = argc == 5 ? std::atoi(argv[3]) : 4096;
    const int height = argc == 5 ? std::atoi(argv[4]) : 2048;
    if (width < 2 || height < 2 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "make_cloud_images: a size of %d x %d is not possible\n", width, height);
        return 2;
    }
    const std::vector<float> noise = noiseField(width, height);
    for (const Weather& w : kWeathers) {
        const std::vector<float> field = densityField(noise, w, width, height);
        const std::string path = std::string(argv[1]) + "/" + w.file;
        if (!writeGreyJpeg(path, cloudBrightness(field, coverCut(field, w.cover)), width, height)) {
            std::fprintf(stderr, "make_cloud_images: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
