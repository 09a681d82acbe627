// ocean_math_frame.cpp: the ocean frame, its matrices and the horizon
// coefficients of the projected grid, computed once a frame.
#include "sky/ocean/ocean_math_frame.h"

#include <algorithm>
#include <cmath>

#include "sky/ocean/ocean_math.h"

namespace KST {
namespace {

struct Vec3 {
    double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 normalise(Vec3 a) { return (1.0 / length(a)) * a; }

Vec3 transformPoint(const OceanMatrix& a, Vec3 p) {
    const double in[4] = {p.x, p.y, p.z, 1.0};
    double out[4];
    oceanTransform(a, in, out);
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}
Vec3 transformDirection(const OceanMatrix& a, Vec3 d) {
    const double in[4] = {d.x, d.y, d.z, 0.0};
    double out[4];
    oceanTransform(a, in, out);
    return {out[0], out[1], out[2]};
}

// Maps p to (ux . (p - oo), uy . (p - oo), uz . (p - oo)).
OceanMatrix worldToOceanMatrix(Vec3 ux, Vec3 uy, Vec3 uz, Vec3 oo) {
    const Vec3 axes[3] = {ux, uy, uz};
    OceanMatrix m = OceanMatrix::identity();
    for (int c = 0; c < 3; ++c) {
        m.m[0][c] = axes[c].x;
        m.m[1][c] = axes[c].y;
        m.m[2][c] = axes[c].z;
        m.m[3][c] = -dot(axes[c], oo);
    }
    return m;
}

void toFloats(const OceanMatrix& a, float out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = float(a.m[i / 4][i % 4]);
}

// A screen direction (x, y, z, w) through the camera into the ocean frame.
Vec3 screenToOcean(const OceanMatrix& screenToCamera, const OceanMatrix& cameraToOcean, const double s[4]) {
    double c[4];
    oceanTransform(screenToCamera, s, c);
    return transformDirection(cameraToOcean, {c[0], c[1], c[2]});
}

// The grid's horizon: the screen rows where rays from a camera h above the
// sphere of radius r graze it. False (nothing written) where undefined.
bool horizonCoefficients(double h, double r, Vec3 a0, Vec3 dA, Vec3 b, OceanFrameState& s) {
    const double h1 = h * (h + 2.0 * r), h2 = (h + r) * (h + r);
    double alpha = dot(b, b) * h1 - b.z * b.z * h2;
    if (alpha == 0.0 || !std::isfinite(alpha)) return false;
    float flip = 1.0f;
    if (alpha > 0.0) {
        b = -1.0 * b;
        flip = -1.0f;
    }
    const double beta0 = (dot(a0, b) * h1 - b.z * a0.z * h2) / alpha;
    const double beta1 = (dot(dA, b) * h1 - b.z * dA.z * h2) / alpha;
    const double gamma0 = (dot(a0, a0) * h1 - a0.z * a0.z * h2) / alpha;
    const double gamma1 = (dot(a0, dA) * h1 - a0.z * dA.z * h2) / alpha;
    const double gamma2 = (dot(dA, dA) * h1 - dA.z * dA.z * h2) / alpha;
    s.flipHorizon = flip;
    s.horizon1[0] = float(-beta0);
    s.horizon1[1] = float(-beta1);
    s.horizon1[2] = 0.0f;
    s.horizon2[0] = float(beta0 * beta0 - gamma0);
    s.horizon2[1] = float(2.0 * (beta0 * beta1 - gamma1));
    s.horizon2[2] = float(beta1 * beta1 - gamma2);
    return true;
}

}  // namespace

OceanMatrix OceanMatrix::identity() {
    OceanMatrix a{};
    for (int i = 0; i < 4; ++i) a.m[i][i] = 1.0;
    return a;
}

bool OceanMatrix::isIdentity() const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != (r == c ? 1.0 : 0.0)) return false;
    return true;
}

OceanMatrix oceanMatrixProduct(const OceanMatrix& first, const OceanMatrix& then) {
    OceanMatrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) out.m[r][c] += first.m[r][k] * then.m[k][c];
    return out;
}

bool oceanMatrixInverse(const OceanMatrix& a, OceanMatrix& out) {
    // Gauss-Jordan elimination with partial pivoting.
    double w[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            w[r][c] = a.m[r][c];
            w[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(w[r][col]) > std::fabs(w[pivot][col])) pivot = r;
        if (w[pivot][col] == 0.0 || !std::isfinite(w[pivot][col])) return false;
        std::swap(w[pivot], w[col]);
        const double scale = 1.0 / w[col][col];
        for (double& v : w[col]) v *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = w[r][col];
            for (int c = 0; c < 8; ++c) w[r][c] -= f * w[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = w[r][c + 4];
    return true;
}

void oceanTransform(const OceanMatrix& a, const double in[4], double out[4]) {
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * a.m[0][c] + in[1] * a.m[1][c] + in[2] * a.m[2][c] + in[3] * a.m[3][c];
}

void resetOceanFrame(OceanFrameState& state, double waveDirectionDeg) {
    state.waveDirectionDeg = waveDirectionDeg;
    state.localToOcean = OceanMatrix::identity();
}

float oceanSurfaceRadius(double groundRadius, double eyeDistance) {
    return float(std::min(groundRadius, eyeDistance - 100.0));
}

float acceptOceanGroundElevation(double answer, double cameraAltitude) {
    double e = std::min(answer, cameraAltitude - 1000.0);
    if (e < 0.0) e = 0.0;
    return float(e);
}

bool computeOceanFrame(const OceanFrameInput& in, OceanFrameState& state, OceanFrameUniforms& out) {
    if (in.cameraToWorld.isIdentity()) return false;
    OceanMatrix screenToCamera, previousInverse;
    if (!oceanMatrixInverse(in.projection, screenToCamera)) return false;
    const Vec3 eye = transformPoint(in.cameraToWorld, {0.0, 0.0, 0.0});
    const double r = in.radius;

    Vec3 ux{1, 0, 0}, uy{0, 1, 0}, uz{0, 0, 1}, oo{eye.x, eye.y, 0.0};
    if (r > 0.0) {
        uz = normalise(eye);
        Vec3 reference;
        if (state.localToOcean.isIdentity()) {
            const double theta = state.waveDirectionDeg * M_PI / 180.0;
            reference = cross({-std::sin(theta), 0.0, std::cos(theta)}, uz);
        } else {
            const OceanMatrix& l = state.localToOcean;  // its y axis is column 1
            reference = cross({l.m[0][1], l.m[1][1], l.m[2][1]}, uz);
        }
        ux = length(reference) <= 1e-5 ? Vec3{0.0, 1.0, 0.0} : normalise(reference);
        uy = cross(uz, ux);
        oo = r * uz;
    } else if (r < 0.0) {
        uz = normalise({0.0, -eye.y, -eye.z});
        ux = {1.0, 0.0, 0.0};
        uy = cross(uz, ux);
        oo = Vec3{eye.x, 0.0, 0.0} + r * uz;
    }
    const OceanMatrix worldToOcean = worldToOceanMatrix(ux, uy, uz, oo);
    const OceanMatrix cameraToOcean = oceanMatrixProduct(in.cameraToWorld, worldToOcean);
    OceanMatrix oceanToCamera;
    if (!oceanMatrixInverse(cameraToOcean, oceanToCamera)) return false;

    if (!state.localToOcean.isIdentity() && oceanMatrixInverse(state.localToOcean, previousInverse)) {
        const Vec3 shift = transformPoint(worldToOcean, transformPoint(previousInverse, {0.0, 0.0, 0.0}));
        for (int c = 0; c < 3; ++c) state.oceanOffset[c] += (&shift.x)[c];
    }
    state.localToOcean = worldToOcean;

    const Vec3 sun = transformDirection(worldToOcean, {in.worldSunDir[0], in.worldSunDir[1], in.worldSunDir[2]});
    const float h = float(transformPoint(cameraToOcean, {0.0, 0.0, 0.0}).z);
    const double s0[4] = {0, 0, 0, 1}, sx[4] = {1, 0, 0, 0}, sy[4] = {0, 1, 0, 0};
    const Vec3 a0 = screenToOcean(screenToCamera, cameraToOcean, s0);
    const Vec3 dA = screenToOcean(screenToCamera, cameraToOcean, sx);
    const Vec3 b = screenToOcean(screenToCamera, cameraToOcean, sy);

    if (r != 0.0) {
        horizonCoefficients(h, r, a0, dA, b, state);
    } else if (b.z != 0.0) {  // a flat sea: one straight horizon line
        state.horizon1[0] = float(-(h * 1e-6 + a0.z) / b.z);
        state.horizon1[1] = float(-dA.z / b.z);
        state.horizon1[2] = 0.0f;
        for (float& v : state.horizon2) v = 0.0f;
    }

    toFloats(cameraToOcean, out.cameraToOcean);
    toFloats(screenToCamera, out.screenToCamera);
    toFloats(in.projection, out.cameraToScreen);
    toFloats(oceanToCamera, out.oceanToCamera);
    out.oceanSunDir[0] = float(sun.x);
    out.oceanSunDir[1] = float(sun.y);
    out.oceanSunDir[2] = float(sun.z);
    out.oceanCameraPos[0] = float(-state.oceanOffset[0]);
    out.oceanCameraPos[1] = float(-state.oceanOffset[1]);
    out.oceanCameraPos[2] = h;
    std::copy(state.horizon1, state.horizon1 + 3, out.horizon1);
    std::copy(state.horizon2, state.horizon2 + 3, out.horizon2);
    out.flipHorizon = state.flipHorizon;
    out.radius = std::fabs(in.radius);
    out.heightOffset = 0.0f;
    const bool ellipsoid = r > 0.0 && in.polarStretch != 1.0;
    const Vec3 pole = ellipsoid ? transformDirection(worldToOcean, {0.0, 0.0, 1.0}) : Vec3{0.0, 0.0, 0.0};
    out.polarAxis[0] = float(pole.x);
    out.polarAxis[1] = float(pole.y);
    out.polarAxis[2] = float(pole.z);
    out.polarStretch = ellipsoid ? float(in.polarStretch) : 1.0f;
    return true;
}

namespace {
// Below the camera's height, what the drawn water's points may rise to
// besides the limb's lift: the waves (a few metres), with room to spare.
constexpr double kWaveReachM = 1000.0;
// For what a pixel's step on a triangle differs from its derivative (the
// shader takes differences between neighbouring pixels, and the triangles'
// corners are moved by the waves).
constexpr double kFootprintSlack = 1.25;
// How far beyond the limb the water's vertex shader lifts its last points,
// in pixels (LIMB_MARGIN_PX there).
constexpr double kLimbMarginPx = 1.0;
}  // namespace

double leastWaterFootprintM(const OceanFrameUniforms& frame, const OceanMatrix& projection, int width, int height) {
    const double h = frame.oceanCameraPos[2], r = frame.radius;
    if (!(r > 0.0) || !(h > 0.0) || width <= 0 || height <= 0) return 0.0;
    const auto& p = projection.m;
    // A perspective projection without skew: w = -z, x and y scaled and shifted by z alone.
    if (p[2][3] != -1.0 || p[0][3] != 0.0 || p[1][3] != 0.0 || p[3][3] != 0.0 || p[1][0] != 0.0 ||
        p[0][1] != 0.0 || p[3][0] != 0.0 || p[3][1] != 0.0)
        return 0.0;
    const double sx = p[0][0], sy = p[1][1];
    if (!(sx > 0.0) || !(sy > 0.0)) return 0.0;
    // A pixel's least angle: one pixel's step of the view plane's tangent
    // (the longer of the two), times the square of the cosine at the corner
    // farthest from the axis, where the same step turns the ray least.
    const double focal = std::max(0.5 * width * sx, 0.5 * height * sy);
    const double tx = (1.0 + std::fabs(p[2][0])) / sx, ty = (1.0 + std::fabs(p[2][1])) / sy;
    const double angle = 1.0 / ((1.0 + tx * tx + ty * ty) * focal);
    // The limb's points, lifted as the vertex shader lifts them.
    const double pixel = 2.0 / (height * sy);
    const double lift = std::min(kLimbMarginPx * pixel * std::sqrt(h * (h + 2.0 * r)), 0.5 * h);
    const double drop = h - lift - kWaveReachM;
    if (drop <= 0.0) return 0.0;
    // The ellipsoid is the sphere stretched along the polar axis: no length changes by more than that.
    const double s = frame.polarStretch > 0.0f ? std::max(double(frame.polarStretch), 1.0 / frame.polarStretch) : 1.0;
    return angle * drop / (std::sqrt(2.0) * s * kFootprintSlack);
}

namespace {
// The ray through the screen point (x, y) cut with the water, as the water's
// vertex shader's waterDistance cuts it (a sphere stretched along the polar
// axis; the camera above it), in double precision.
struct WaterRays {
    // The ray's direction in the ocean frame is linear in the screen point:
    // sign(w) (x a + y b + c), w = x aw + y bw + cw (screenToCamera, then
    // the division by w and cameraToOcean's rotation).
    Vec3 a, b, c;
    double aw, bw, cw;
    Vec3 axis, n;
    double stretch, h, r;
    WaterRays(const OceanMatrix& screenToCamera, const OceanMatrix& cameraToOcean) {
        const double sx[4] = {1, 0, 0, 0}, sy[4] = {0, 1, 0, 0}, s0[4] = {0, 0, 0, 1};
        a = screenToOcean(screenToCamera, cameraToOcean, sx);
        b = screenToOcean(screenToCamera, cameraToOcean, sy);
        c = screenToOcean(screenToCamera, cameraToOcean, s0);
        aw = screenToCamera.m[0][3], bw = screenToCamera.m[1][3], cw = screenToCamera.m[3][3];
    }
    Vec3 stretched(Vec3 v) const { return v + (stretch - 1.0) * dot(v, axis) * axis; }
    // False where the ray misses; else the point met, from the point below the camera.
    bool meets(double x, double y, Vec3* point = nullptr) const {
        const double w = x * aw + y * bw + cw;
        if (w == 0.0) return point == nullptr;
        const Vec3 d = normalise((w > 0.0 ? 1.0 : -1.0) * (x * a + y * b + c));
        const Vec3 u = stretched(d);
        const double uu = dot(u, u), bu = dot(n, u) * (h + r);
        const double disc = bu * bu - uu * h * (h + 2.0 * r) * dot(n, n);
        if (disc < 0.0 || bu > 0.0) return false;
        if (point) *point = Vec3{0.0, 0.0, h} + ((-bu - std::sqrt(disc)) / uu) * d;
        return true;
    }
};

OceanMatrix fromFloats(const float m[16]) {
    OceanMatrix a;
    for (int i = 0; i < 16; ++i) a.m[i / 4][i % 4] = m[i];
    return a;
}

// How far beyond being well inland the vertex shader finds a grid vertex
// (its inlandBeyond), less what its single precision and the texture's
// filter may take off it; -1 where that cannot be told (a neighbour's ray
// that misses the water: the shader takes it onto the limb).
constexpr double kInlandMargin = 2.0;   // INLAND_MARGIN
constexpr double kInlandCells = 1.75;   // INLAND_CELLS
constexpr double kInlandRounding = 2.0; // the filter's 8-bit weights, the shader's floats, and some
struct InlandReach {
    const WaterRays& rays;
    const WaterInland& inland;
    OceanMatrix axes;
    double s2;
    void texel(Vec3 p, double& tx, double& ty) const {
        const Vec3 g = transformDirection(axes, p + Vec3{0.0, 0.0, rays.r});
        tx = (std::atan2(g.y, g.x) / (2.0 * M_PI) + 0.5) * inland.columns;
        ty = (std::atan2(g.z * s2, std::hypot(g.x, g.y)) / M_PI + 0.5) * inland.rows;
    }
    // The distance to water there, filtered linearly between the texels'
    // centres, repeated along the rows and clamped at the poles.
    double toWater(double tx, double ty) const {
        const double fx = tx - 0.5, fy = std::clamp(ty - 0.5, 0.0, double(inland.rows - 1));
        const double x0 = std::floor(fx), y0 = std::floor(fy), ax = fx - x0, ay = fy - y0;
        const auto at = [&](double x, double y) {
            const int c = ((int(x) % inland.columns) + inland.columns) % inland.columns;
            const int r = std::min(int(y), inland.rows - 1);
            return double(inland.distances[size_t(r) * size_t(inland.columns) + size_t(c)]);
        };
        return (1.0 - ay) * ((1.0 - ax) * at(x0, y0) + ax * at(x0 + 1.0, y0)) +
               ay * ((1.0 - ax) * at(x0, y0 + 1.0) + ax * at(x0 + 1.0, y0 + 1.0));
    }
    double beyond(double x, double y, Vec3 p) const {
        double tx, ty;
        texel(p, tx, ty);
        const double margin = toWater(tx, ty) - kInlandMargin - kInlandRounding;
        Vec3 px, py;
        if (margin <= 0.0 || !rays.meets(x + inland.gridSize[0], y, &px) ||
            !rays.meets(x, y + inland.gridSize[1], &py))
            return -1.0;
        double ax, ay, bx, by;
        texel(px, ax, ay);
        texel(py, bx, by);
        return margin - kInlandCells * std::max(std::hypot(ax - tx, ay - ty), std::hypot(bx - tx, by - ty));
    }
};
}  // namespace

void waterGridCells(const OceanFrameUniforms& frame, const float* vertices, int nx, int ny,
                    std::vector<uint32_t>& indices, const WaterInland* inland) {
    indices.clear();
    if (nx < 2 || ny < 2 || !vertices) return;
    const double h = frame.oceanCameraPos[2], r = frame.radius;
    if (!(r > 0.0) || !(h > 0.0)) return appendScreenGridCells(nx, ny, indices);
    WaterRays rays(fromFloats(frame.screenToCamera), fromFloats(frame.cameraToOcean));
    rays.axis = {frame.polarAxis[0], frame.polarAxis[1], frame.polarAxis[2]};
    rays.stretch = frame.polarStretch;
    rays.h = h, rays.r = r;
    rays.n = rays.stretched({0.0, 0.0, 1.0});
    const bool withInland = inland && inland->distances && inland->columns > 0 && inland->rows > 0;
    const InlandReach reach{rays, withInland ? *inland : WaterInland{}, withInland ? fromFloats(inland->oceanToWorld)
                                                                                  : OceanMatrix::identity(),
                            double(frame.polarStretch) * double(frame.polarStretch)};
    // The cells (nx - 1 by ny - 1) with a corner on the water, and those of
    // the vertices well inland.
    const int cx = nx - 1, cy = ny - 1;
    static thread_local std::vector<uint8_t> wet, dry;   // scratch kept between frames
    wet.assign(size_t(cx) * cy, 0);
    dry.assign(size_t(nx) * ny, 0);
    bool any = false;
    for (int row = 0; row < ny; ++row)
        for (int col = 0; col < nx; ++col) {
            const float* p = vertices + 3 * (size_t(row) * nx + col);
            Vec3 point;
            if (!rays.meets(p[0], p[1], &point)) continue;
            any = true;
            if (withInland) dry[size_t(row) * nx + col] = reach.beyond(p[0], p[1], point) > 0.0;
            for (int j = std::max(row - 1, 0); j <= std::min(row, cy - 1); ++j)
                for (int i = std::max(col - 1, 0); i <= std::min(col, cx - 1); ++i) wet[size_t(j) * cx + i] = 1;
        }
    if (!any) return appendScreenGridCells(nx, ny, indices);
    // Kept: within one cell of those, for the shader's rounding of the rays
    // that graze the limb and the outline's bulge into a cell between its
    // corners; but not a cell all of whose corners are well inland.
    for (int row = 0; row < cy; ++row)
        for (int col = 0; col < cx; ++col) {
            const size_t v = size_t(row) * nx + col;
            if (dry[v] && dry[v + 1] && dry[v + nx] && dry[v + nx + 1]) continue;
            bool keep = false;
            for (int j = std::max(row - 1, 0); !keep && j <= std::min(row + 1, cy - 1); ++j)
                for (int i = std::max(col - 1, 0); !keep && i <= std::min(col + 1, cx - 1); ++i)
                    keep = wet[size_t(j) * cx + i] != 0;
            if (keep) appendScreenGridCell(nx, col, row, indices);
        }
}

// The rays of a frame over the globe's water.
WaterRays waterRaysOf(const OceanFrameUniforms& frame) {
    WaterRays rays(fromFloats(frame.screenToCamera), fromFloats(frame.cameraToOcean));
    rays.axis = {frame.polarAxis[0], frame.polarAxis[1], frame.polarAxis[2]};
    rays.stretch = frame.polarStretch;
    rays.h = frame.oceanCameraPos[2], rays.r = frame.radius;
    rays.n = rays.stretched({0.0, 0.0, 1.0});
    return rays;
}

void waterGridOnPixelBlocks(const OceanFrameUniforms& frame, const float* vertices, size_t count, const float cell[2],
                            std::vector<float>& out) {
    screenGridOnPixelBlocks(vertices, count, cell, out);
    const double h = frame.oceanCameraPos[2], r = frame.radius;
    if (!(r > 0.0) || !(h > 0.0)) return;
    const WaterRays rays = waterRaysOf(frame);
    // A point whose diagonal neighbours three steps away do not all meet the
    // water stays where the grid has it (ocean_vs.glsl's onPixelBlocks).
    const double ax = 3.0 * double(cell[0]), ay = 3.0 * double(cell[1]);
    for (size_t v = 0; v < count; ++v) {
        const double x = vertices[3 * v], y = vertices[3 * v + 1];
        if (rays.meets(x - ax, y - ay) && rays.meets(x - ax, y + ay) && rays.meets(x + ax, y - ay) &&
            rays.meets(x + ax, y + ay))
            continue;
        out[3 * v] = vertices[3 * v];
        out[3 * v + 1] = vertices[3 * v + 1];
    }
}

void waterGridAwayFromTheLimb(const OceanFrameUniforms& frame, const float* vertices, size_t count,
                              const float cell[2], std::vector<uint8_t>& away) {
    away.assign(count, 0);
    const double h = frame.oceanCameraPos[2], r = frame.radius;
    if (!(r > 0.0) || !(h > 0.0)) return;
    const WaterRays rays = waterRaysOf(frame);
    // A cell is two of `cell` wide.
    const double ax = 2.0 * kSkyAwayFromTheLimbCells * double(cell[0]),
                 ay = 2.0 * kSkyAwayFromTheLimbCells * double(cell[1]);
    for (size_t v = 0; v < count; ++v) {
        const double x = vertices[3 * v], y = vertices[3 * v + 1];
        away[v] = rays.meets(x - ax, y - ay) && rays.meets(x - ax, y + ay) && rays.meets(x + ax, y - ay) &&
                  rays.meets(x + ax, y + ay);
    }
}

int wavePatchesShown(double footprintM, const float gridSizesM[4], int fftTexels) {
    int shown = 0;
    // Faded out where the pixel spans three of its texels (1.5 - 0.5 x 3 = 0), with room for the shader's rounding.
    for (int i = 0; i < 4; ++i)
        if (footprintM * fftTexels < 3.0 * (1.0 + 1e-3) * gridSizesM[i]) shown = i + 1;
    return shown;
}

}  // namespace KST
