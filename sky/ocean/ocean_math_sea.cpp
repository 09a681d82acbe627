// ocean_math_sea.cpp: the pyramid of cells where the sea may be drawn, and
// the test of a view against it.
#include "sky/ocean/ocean_math_sea.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KST {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEquatorialRadiusM = 6378137.0;
constexpr double kPolarRadiusM = 6356752.314245;
constexpr double kEccentricity2 = 6.69437999014e-3;
// Cells wider than this are not bounded by a sphere; their children are.
constexpr int kFirstTestedLevel = 3;  // 22.5 degrees
constexpr int kSamples = 5;           // per cell edge

struct Vec3 {
    double x, y, z;
};

Vec3 onEllipsoid(double latDeg, double lonDeg, double heightM) {
    const double lat = latDeg * kPi / 180.0, lon = lonDeg * kPi / 180.0;
    const double s = std::sin(lat), c = std::cos(lat);
    const double n = kEquatorialRadiusM / std::sqrt(1.0 - kEccentricity2 * s * s);
    return {(n + heightM) * c * std::cos(lon), (n + heightM) * c * std::sin(lon),
            (n * (1.0 - kEccentricity2) + heightM) * s};
}

double length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

struct Sphere {
    Vec3 centre;
    double radius;
};

// A cell's ground from reliefM below to reliefM above the ellipsoid: a grid
// of points on it, the most the surface bulges between two neighbouring
// points, and a sphere around it all.
struct CellBounds {
    static constexpr int kPoints = 2 * kSamples * kSamples;
    Vec3 points[kPoints];
    double bulge;
    Sphere sphere;
};

CellBounds cellBounds(int level, int column, int row, double reliefM) {
    CellBounds b;
    const double size = 180.0 / double(1 << level);
    const double west = -180.0 + column * size, north = 90.0 - row * size;
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    int n = 0;
    for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i)
            for (double h : {-reliefM, reliefM}) {
                const Vec3 p = onEllipsoid(north - size * j / (kSamples - 1), west + size * i / (kSamples - 1), h);
                b.points[n++] = p;
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
    const double step = size / (kSamples - 1) * kPi / 180.0;
    b.bulge = (kEquatorialRadiusM + reliefM) * (1.0 - std::cos(step / 2.0)) + 1.0;
    const Vec3 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    double r = 0.0;
    for (const Vec3& p : b.points) r = std::max(r, length({p.x - c.x, p.y - c.y, p.z - c.z}));
    b.sphere = {c, r + b.bulge};
    return b;
}

struct Planes {
    double p[4][4];  // a x + b y + c z + d >= 0 inside, (a, b, c) of unit length
};

// The four side planes of view * projection: in front of the eye and inside
// the picture's edges, whatever the near and far distances.
Planes sidePlanes(const OceanMatrix& viewProjection) {
    Planes out{};
    const auto& m = viewProjection.m;
    const int axis[4] = {0, 0, 1, 1};
    const double sign[4] = {1.0, -1.0, 1.0, -1.0};
    for (int k = 0; k < 4; ++k) {
        double* p = out.p[k];
        for (int i = 0; i < 4; ++i) p[i] = m[i][3] + sign[k] * m[i][axis[k]];
        const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > 0.0)
            for (int i = 0; i < 4; ++i) p[i] /= len;
    }
    return out;
}

struct Test {
    const SeaCells& cells;
    Planes planes;
    Vec3 eye;
    double eyeDistance;
    double occluderM;  // a ball inside the ground everywhere
    double reliefM;

    // False when all of the cell's points lie farther outside one plane than the surface bulges.
    bool insidePlanes(const CellBounds& b) const {
        for (const auto& p : planes.p) {
            double most = -1e300;
            for (const Vec3& q : b.points) most = std::max(most, p[0] * q.x + p[1] * q.y + p[2] * q.z + p[3]);
            if (most < -b.bulge) return false;
        }
        return true;
    }
    // False when every point of the sphere lies behind the occluding ball as
    // seen from the eye: a point at radius rho and angle phi from the eye's
    // direction is seen past the ball only while phi <= acos(R / d) + acos(R / rho).
    bool aboveHorizon(const Sphere& s) const {
        if (eyeDistance <= occluderM) return true;
        const double c = length(s.centre);
        const double outer = c + s.radius;
        if (outer <= occluderM) return false;
        if (s.radius >= c) return true;
        const double cosTheta = (eye.x * s.centre.x + eye.y * s.centre.y + eye.z * s.centre.z) / (eyeDistance * c);
        const double theta = std::acos(std::clamp(cosTheta, -1.0, 1.0));
        const double spread = std::asin(s.radius / c);
        return theta - spread <= std::acos(occluderM / eyeDistance) + std::acos(occluderM / outer);
    }
    bool any(int level, int column, int row) const {
        if (!cells.marked(level, column, row)) return false;
        if (level >= kFirstTestedLevel) {
            const CellBounds b = cellBounds(level, column, row, reliefM);
            if (!insidePlanes(b) || !aboveHorizon(b.sphere)) return false;
        }
        if (level == SeaCells::kLevels - 1) return true;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                if (any(level + 1, 2 * column + i, 2 * row + j)) return true;
        return false;
    }
};

int clampedColumn(double lonDeg) {
    return std::clamp(int(std::floor((lonDeg + 180.0) / 360.0 * SeaCells::kColumns)), 0, SeaCells::kColumns - 1);
}
int clampedRow(double latDeg) {
    return std::clamp(int(std::floor((90.0 - latDeg) / 180.0 * SeaCells::kRows)), 0, SeaCells::kRows - 1);
}

}  // namespace

SeaCells::SeaCells() : cells_(kLevels), inland_(size_t(kInlandColumns) * kInlandRows, 0) {
    for (int level = 0; level < kLevels; ++level) cells_[size_t(level)].assign(size_t(2 << level) << level, 0);
}

// Marks the inland grid's texels that the area meets (a mask texel of a
// coarser level covers several).
void SeaCells::markInland(double west, double south, double east, double north) {
    constexpr double kEdge = 1e-9;  // a texel's far edge on a grid line belongs to the next texel
    const auto span = [](double from, double to, double first, double range, int count, int& a, int& b) {
        a = std::clamp(int(std::floor((from - first) / range * count)), 0, count - 1);
        b = std::clamp(int(std::ceil((to - first) / range * count - kEdge)) - 1, a, count - 1);
    };
    int c0, c1, r0, r1;
    span(west, east, -180.0, 360.0, kInlandColumns, c0, c1);
    span(south, north, -90.0, 180.0, kInlandRows, r0, r1);
    for (int r = r0; r <= r1; ++r)
        std::fill_n(inland_.begin() + std::ptrdiff_t(size_t(r) * kInlandColumns + size_t(c0)), c1 - c0 + 1,
                    uint8_t(1));
}

void SeaCells::markMaskTexels(const uint8_t* rgba, int width, int height, double west, double south, double east,
                              double north) {
    if (!rgba || width <= 0 || height <= 0) return;
    const double du = (east - west) / width, dv = (north - south) / height;
    for (int v = 0; v < height; ++v) {
        const int row = clampedRow(north - (v + 0.5) * dv);
        const uint8_t* texel = rgba + size_t(v) * size_t(width) * 4;
        for (int u = 0; u < width; ++u, texel += 4)
            if (texel[0] < kLandLevel || texel[3] < kLandLevel) {
                mark(clampedColumn(west + (u + 0.5) * du), row);
                markInland(west + u * du, north - (v + 1) * dv, west + (u + 1) * du, north - v * dv);
            }
    }
}

void SeaCells::markArea(double west, double south, double east, double north) {
    const int r0 = clampedRow(north), r1 = clampedRow(south), c0 = clampedColumn(west), c1 = clampedColumn(east);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) mark(c, r);
    markInland(west, south, east, north);
}

namespace {

// The distance of every texel to the nearest marked one (chamfer distance
// over the eight neighbours, 1 and sqrt 2, across the date line; at most
// 8.3 % over the true distance, so it is scaled down by that), capped at 255.
void inlandDistances(std::vector<uint8_t>& marks, int columns, int rows) {
    constexpr float kFar = 1e9f, kDiagonal = 1.41421356f, kChamferOver = 1.0824f;
    std::vector<float> d(marks.size());
    for (size_t k = 0; k < marks.size(); ++k) d[k] = marks[k] ? 0.0f : kFar;
    // One row against itself (the neighbour before, dc = -1, or after, +1)
    // and against the row it comes from.
    const auto sweep = [&](float* row, const float* from, int dc) {
        const int first = dc < 0 ? 0 : columns - 1;
        for (int i = 0; i < columns; ++i) {
            const int c = first - dc * i;
            const int before = (c + dc + columns) % columns, after = (c - dc + columns) % columns;
            float best = std::min(row[c], row[before] + 1.0f);
            if (from)
                best = std::min({best, from[c] + 1.0f, from[before] + kDiagonal, from[after] + kDiagonal});
            row[c] = best;
        }
    };
    // Twice round, so that what the first pass carried across the date line travels on.
    for (int round = 0; round < 2; ++round) {
        for (int r = 0; r < rows; ++r)
            sweep(&d[size_t(r) * columns], r > 0 ? &d[size_t(r - 1) * columns] : nullptr, -1);
        for (int r = rows - 1; r >= 0; --r)
            sweep(&d[size_t(r) * columns], r + 1 < rows ? &d[size_t(r + 1) * columns] : nullptr, 1);
    }
    for (size_t k = 0; k < marks.size(); ++k) marks[k] = uint8_t(std::min(std::floor(d[k] / kChamferOver), 255.0f));
}

}  // namespace

void SeaCells::finish() {
    inlandDistances(inland_, kInlandColumns, kInlandRows);
    std::vector<uint8_t>& bottom = cells_[kLevels - 1];
    const std::vector<uint8_t> marks = bottom;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            if (!marks[size_t(r) * kColumns + size_t(c)]) continue;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int rr = r + dr;
                    if (rr < 0 || rr >= kRows) continue;
                    const int cc = (c + dc + kColumns) % kColumns;  // across the date line
                    bottom[size_t(rr) * kColumns + size_t(cc)] = 1;
                }
        }
    for (int level = kLevels - 2; level >= 0; --level) {
        const int columns = 2 << level, rows = 1 << level;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                uint8_t any = 0;
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) any |= marked(level + 1, 2 * c + i, 2 * r + j) ? 1 : 0;
                cells_[size_t(level)][size_t(r) * size_t(columns) + size_t(c)] = any;
            }
    }
}

int SeaCells::markedBottomCells() const {
    return int(std::count(cells_[kLevels - 1].begin(), cells_[kLevels - 1].end(), uint8_t(1)));
}

bool seaInView(const SeaCells& cells, const SeaView& view) {
    OceanMatrix eyeToWorld;
    if (!oceanMatrixInverse(view.view, eyeToWorld)) return true;
    const Vec3 eye{eyeToWorld.m[3][0], eyeToWorld.m[3][1], eyeToWorld.m[3][2]};
    const double relief = std::max(view.reliefM, 0.0);
    const Test test{cells, sidePlanes(oceanMatrixProduct(view.view, view.projection)), eye, length(eye),
                    kPolarRadiusM - relief, relief};
    for (int column = 0; column < 2; ++column)
        if (test.any(0, column, 0)) return true;
    return false;
}

double mirrorShiftPixels(const SeaView& view, int pictureHeight) {
    constexpr double kInfinite = std::numeric_limits<double>::infinity();
    OceanMatrix eyeToWorld;
    const bool perspective = view.projection.m[3][3] == 0.0 && view.projection.m[2][3] != 0.0;
    if (!perspective || !oceanMatrixInverse(view.view, eyeToWorld)) return kInfinite;
    const Vec3 eye{eyeToWorld.m[3][0], eyeToWorld.m[3][1], eyeToWorld.m[3][2]};
    const double relief = std::max(view.reliefM, 0.0);
    const double nearest = length(eye) - kEquatorialRadiusM - relief;
    if (nearest <= 0.0) return kInfinite;
    const double focalPixels = std::fabs(view.projection.m[1][1]) * 0.5 * double(pictureHeight);
    return 2.0 * relief * focalPixels / nearest;
}

}  // namespace KST
