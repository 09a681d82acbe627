// make_boundary_mask: rasterises the country outlines of the Digital Chart of
// the World as GMT ships it (Debian's gmt-dcw, "dcw-gmt.nc") into the preview's
// boundary mask: 384 x 192 coverage bytes in plate carree, column 0 at 180 W,
// row 0 at 90 N, written as the rows of a C array initialiser.
//
// Usage: make_boundary_mask [/usr/share/gmt-dcw/dcw-gmt.nc] [dialogs/ownmaps/preview_boundary_mask.inc]
//
// The file holds, per country code CC, the arrays CC_lon and CC_lat of 16-bit
// values with the attributes "min" and "scale": degrees = min + value / scale.
// A longitude value of 65535 starts a new outline. The lines are drawn
// anti-aliased (Wu's method), a pixel keeping the strongest coverage.
#include <cpl_string.h>
#include <gdal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 384, kHeight = 192;
constexpr double kBreak = 65535.0;

std::vector<uint8_t> mask(size_t(kWidth) * kHeight, 0);

void plot(int x, int y, double coverage) {
    if (y < 0 || y >= kHeight) return;
    x = ((x % kWidth) + kWidth) % kWidth;   // outlines across 180 degrees wrap
    const auto v = uint8_t(std::lround(std::clamp(coverage, 0.0, 1.0) * 255.0));
    uint8_t& m = mask[size_t(y) * kWidth + size_t(x)];
    m = std::max(m, v);
}

double fpart(double v) { return v - std::floor(v); }

// Wu's anti-aliased line between pixel centres (x0, y0) and (x1, y1).
void drawLine(double x0, double y0, double x1, double y1) {
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep) std::swap(x0, y0), std::swap(x1, y1);
    if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
    const double dx = x1 - x0, gradient = dx == 0 ? 1.0 : (y1 - y0) / dx;
    const auto put = [steep](int a, int b, double c) { steep ? plot(b, a, c) : plot(a, b, c); };
    const int xs = int(std::lround(x0)), xe = int(std::lround(x1));
    double y = y0 + gradient * (xs - x0);
    for (int x = xs; x <= xe; ++x, y += gradient) {
        const int yi = int(std::floor(y));
        put(x, yi, 1.0 - fpart(y));
        put(x, yi + 1, fpart(y));
    }
}

bool readArray(GDALGroupH root, const std::string& name, std::vector<double>& values) {
    GDALMDArrayH array = GDALGroupOpenMDArray(root, name.c_str(), nullptr);
    if (!array) return false;
    double min = 0, scale = 0;
    for (const char* key : {"min", "scale"}) {
        GDALAttributeH a = GDALMDArrayGetAttribute(array, key);
        if (!a) {
            GDALMDArrayRelease(array);
            return false;
        }
        (std::strcmp(key, "min") == 0 ? min : scale) = GDALAttributeReadAsDouble(a);
        GDALAttributeRelease(a);
    }
    size_t dimCount = 0;
    GDALDimensionH* dims = GDALMDArrayGetDimensions(array, &dimCount);
    bool ok = dimCount == 1 && scale > 0;
    if (ok) {
        values.resize(size_t(GDALDimensionGetSize(dims[0])));
        GUInt64 start = 0;
        size_t count = values.size();
        GDALExtendedDataTypeH type = GDALExtendedDataTypeCreate(GDT_Float64);
        ok = GDALMDArrayRead(array, &start, &count, nullptr, nullptr, type, values.data(), nullptr, 0);
        GDALExtendedDataTypeRelease(type);
        for (double& v : values)
            if (v != kBreak) v = min + v / scale;
    }
    GDALReleaseDimensions(dims, dimCount);
    GDALMDArrayRelease(array);
    return ok;
}

// Draws one country's outlines; false when its arrays cannot be read.
bool drawCountry(GDALGroupH root, const std::string& code) {
    std::vector<double> lon, lat;
    if (!readArray(root, code + "_lon", lon) || !readArray(root, code + "_lat", lat) || lon.size() != lat.size())
        return false;
    bool have = false;
    double px = 0, py = 0, plonDeg = 0;
    for (size_t i = 0; i < lon.size(); ++i) {
        if (lon[i] == kBreak) {
            have = false;
            continue;
        }
        const double x = (lon[i] + 180.0) * kWidth / 360.0 - 0.5, y = (90.0 - lat[i]) * kHeight / 180.0 - 0.5;
        // A step of more than half the world is the outline crossing 180 degrees.
        if (have && std::fabs(lon[i] - plonDeg) < 180.0) drawLine(px, py, x, y);
        px = x, py = y, plonDeg = lon[i], have = true;
    }
    return true;
}

bool isCountryArray(const char* name) {
    return std::strlen(name) == 6 && std::isupper(uint8_t(name[0])) && std::isupper(uint8_t(name[1])) &&
           std::strcmp(name + 2, "_lon") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* in = argc > 1 ? argv[1] : "/usr/share/gmt-dcw/dcw-gmt.nc";
    const char* out = argc > 2 ? argv[2] : "dialogs/ownmaps/preview_boundary_mask.inc";
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(in, GDAL_OF_MULTIDIM_RASTER | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr);
    if (!ds) {
        std::fprintf(stderr, "make_boundary_mask: cannot open %s (Debian package gmt-dcw)\n", in);
        return 1;
    }
    GDALGroupH root = GDALDatasetGetRootGroup(ds);
    char** names = root ? GDALGroupGetMDArrayNames(root, nullptr) : nullptr;
    int countries = 0;
    for (char** p = names; p && *p; ++p) {
        if (!isCountryArray(*p)) continue;
        if (!drawCountry(root, std::string(*p, 2))) {
            std::fprintf(stderr, "make_boundary_mask: %.2s could not be read\n", *p);
            return 1;
        }
        ++countries;
    }
    CSLDestroy(names);
    if (root) GDALGroupRelease(root);
    GDALClose(ds);
    if (countries == 0) {
        std::fprintf(stderr, "make_boundary_mask: no country outlines in %s\n", in);
        return 1;
    }
    const std::string temp = std::string(out) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "// Made by tools/make_boundary_mask.cpp from DCW-GMT (Debian gmt-dcw, LGPL-3+): %d countries.\n", countries);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) std::fprintf(f, "%d,", mask[size_t(y) * kWidth + size_t(x)]);
        std::fputc('\n', f);
    }
    const bool written = std::fflush(f) == 0 && std::fclose(f) == 0;
    if (!written || std::rename(temp.c_str(), out) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "make_boundary_mask: cannot write %s\n", out);
        return 1;
    }
    size_t zeros = 0, full = 0;
    for (uint8_t v : mask) zeros += v == 0, full += v == 255;
    std::printf("%d countries, %zu of %zu bytes 0, %zu at 255\n", countries, zeros, mask.size(), full);
    return 0;
}
