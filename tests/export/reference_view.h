// reference_view.h: what a picture of the globe must be, computed apart from
// the renderer, for the reference-view and export tests (R, G, B pictures,
// top row first):
//   1. the globe's disc where the camera's rays meet the WGS84 ellipsoid
//   2. the disc found in a picture (lit pixels), its centre and radius
//   3. the darkness of space beyond the atmosphere's rim (mean, 99th percentile)
//   4. the strongest periodic component of a patch (a grid shows as a peak)
//   5. the disc as an ellipse (a frame of non-square pixels), computed and found
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <osg/Matrixd>
#include <osg/Vec3d>

namespace reference_view {

constexpr double kEquatorM = 6378137.0, kPoleM = 6356752.314245;
constexpr double kAtmosphereM = 60000.0;   // top of the precomputed atmosphere above the ground

struct Rgb {
    double r = 0, g = 0, b = 0;
};

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
    int brightest(int x, int y) const {
        const uint8_t* p = at(x, y);
        return std::max({p[0], p[1], p[2]});
    }
    // Mean colour of the (2 r + 1)^2 pixels around (x, y).
    Rgb mean(int x, int y, int r) const {
        Rgb m;
        int n = 0;
        for (int v = std::max(0, y - r); v <= std::min(h - 1, y + r); ++v)
            for (int u = std::max(0, x - r); u <= std::min(w - 1, x + r); ++u, ++n) {
                m.r += at(u, v)[0], m.g += at(u, v)[1], m.b += at(u, v)[2];
            }
        if (n) m.r /= n, m.g /= n, m.b /= n;
        return m;
    }
};

// The camera of a frame: view and projection matrices, picture size.
struct Camera {
    osg::Matrixd view, projection;
    int w = 0, h = 0;
    osg::Vec3d eye() const { return osg::Matrixd::inverse(view).getTrans(); }
    // World direction of the ray through the centre of pixel (x, y), y down.
    osg::Vec3d ray(double x, double y) const {
        const osg::Matrixd inv = osg::Matrixd::inverse(view * projection);
        const double nx = (x + 0.5) / w * 2.0 - 1.0, ny = 1.0 - (y + 0.5) / h * 2.0;
        osg::Vec3d d = osg::Vec3d(nx, ny, 1.0) * inv - osg::Vec3d(nx, ny, -1.0) * inv;
        d.normalize();
        return d;
    }
    // Picture place of a world point (x right, y down); false behind the camera.
    bool project(const osg::Vec3d& world, double& x, double& y) const {
        const osg::Vec3d eyeSpace = world * view;
        if (eyeSpace.z() >= 0.0) return false;
        const osg::Vec3d ndc = eyeSpace * projection;
        x = (ndc.x() + 1.0) * 0.5 * w - 0.5;
        y = (1.0 - ndc.y()) * 0.5 * h - 0.5;
        return true;
    }
};

// Distance along the ray to the ellipsoid lifted by `liftM`, or -1 when it misses.
inline double rayMeetsEllipsoid(const osg::Vec3d& eye, const osg::Vec3d& dir, double liftM = 0.0) {
    const double a = kEquatorM + liftM, b = kPoleM + liftM;
    const osg::Vec3d e(eye.x() / a, eye.y() / a, eye.z() / b), d(dir.x() / a, dir.y() / a, dir.z() / b);
    const double A = d * d, B = 2.0 * (e * d), C = e * e - 1.0;
    const double disc = B * B - 4.0 * A * C;
    if (disc < 0.0) return -1.0;
    const double t = (-B - std::sqrt(disc)) / (2.0 * A);
    return t > 0.0 ? t : -1.0;
}

// Earth-centred place of a point on the ellipsoid.
inline osg::Vec3d onEllipsoid(double latDeg, double lonDeg, double heightM = 0.0) {
    const double lat = latDeg * M_PI / 180.0, lon = lonDeg * M_PI / 180.0;
    const double e2 = 1.0 - (kPoleM * kPoleM) / (kEquatorM * kEquatorM);
    const double n = kEquatorM / std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
    return {(n + heightM) * std::cos(lat) * std::cos(lon), (n + heightM) * std::cos(lat) * std::sin(lon),
            (n * (1.0 - e2) + heightM) * std::sin(lat)};
}

// A disc on the picture: centre and the radius of a circle of the same area.
struct Disc {
    double x = 0, y = 0, radius = 0;
    int pixels = 0;
};
template <class Inside>
Disc discOf(int w, int h, Inside inside) {
    Disc d;
    double sx = 0, sy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y)) sx += x, sy += y, ++d.pixels;
    if (d.pixels) d.x = sx / d.pixels, d.y = sy / d.pixels;
    d.radius = std::sqrt(d.pixels / M_PI);
    return d;
}

// The globe's disc as the camera's rays meet the ellipsoid (lifted by liftM).
inline Disc computedDisc(const Camera& c, double liftM = 0.0) {
    const osg::Vec3d eye = c.eye();
    return discOf(c.w, c.h, [&](int x, int y) { return rayMeetsEllipsoid(eye, c.ray(x, y), liftM) > 0.0; });
}

// The disc of the pixels brighter than `level` in their brightest channel.
inline Disc litDisc(const Picture& p, int level) {
    return discOf(p.w, p.h, [&](int x, int y) { return p.brightest(x, y) > level; });
}

// An ellipse on the picture with its axes along x and y: the centre and the
// half-axes from the second moments of its pixels (along an axis, a filled
// ellipse's pixels vary by a quarter of the half-axis squared).
struct Ellipse {
    double x = 0, y = 0, rx = 0, ry = 0;
    int pixels = 0;
    // Whether (px, py) lies inside the ellipse grown by `marginPx` on every side.
    bool contains(double px, double py, double marginPx = 0.0) const {
        const double u = (px - x) / (rx + marginPx), v = (py - y) / (ry + marginPx);
        return u * u + v * v <= 1.0;
    }
};
template <class Inside>
Ellipse ellipseOf(int w, int h, Inside inside) {
    Ellipse e;
    double sx = 0, sy = 0, sxx = 0, syy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y)) sx += x, sy += y, sxx += double(x) * x, syy += double(y) * y, ++e.pixels;
    if (!e.pixels) return e;
    e.x = sx / e.pixels, e.y = sy / e.pixels;
    // The pixels' own width adds 1/12 to the variance of their centres' places.
    e.rx = 2.0 * std::sqrt(std::max(0.0, sxx / e.pixels - e.x * e.x + 1.0 / 12.0));
    e.ry = 2.0 * std::sqrt(std::max(0.0, syy / e.pixels - e.y * e.y + 1.0 / 12.0));
    return e;
}

// The globe as the camera's rays meet the ellipsoid (lifted by liftM), as an ellipse.
inline Ellipse computedEllipse(const Camera& c, double liftM = 0.0) {
    const osg::Vec3d eye = c.eye();
    return ellipseOf(c.w, c.h, [&](int x, int y) { return rayMeetsEllipsoid(eye, c.ray(x, y), liftM) > 0.0; });
}

// The pixels brighter than `level` in their brightest channel inside `around`
// grown by marginPx (the stars farther out left aside), as an ellipse.
inline Ellipse litEllipse(const Picture& p, int level, const Ellipse& around, double marginPx) {
    return ellipseOf(p.w, p.h,
                     [&](int x, int y) { return p.brightest(x, y) > level && around.contains(x, y, marginPx); });
}

// Brightness of the pixels that the rays reach without meeting the air's top:
// mean and 99th percentile of their brightest channel, and their count.
struct Darkness {
    double mean = 0;
    int percentile99 = 0;
    int pixels = 0;
};
inline Darkness spaceDarkness(const Picture& p, const Camera& c, double marginM) {
    const osg::Vec3d eye = c.eye();
    std::vector<int> v;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (rayMeetsEllipsoid(eye, c.ray(x, y), kAtmosphereM + marginM) < 0.0) v.push_back(p.brightest(x, y));
    Darkness d;
    d.pixels = int(v.size());
    if (v.empty()) return d;
    double sum = 0;
    for (int b : v) sum += b;
    d.mean = sum / double(v.size());
    std::sort(v.begin(), v.end());
    d.percentile99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
    return d;
}

// The strongest periodic component of an n x n patch at (x0, y0) (n a small
// power of two): of the windowed luminance spectrum at periods of 2 .. n/4
// pixels, the strongest frequency's amplitude in grey levels (a regular grid
// of dots or lines stands out by several levels; smooth ground, water and the
// steps of 8-bit quantisation stay near one) and its period.
struct Periodic {
    double amplitude = 0;
    int periodPx = 0;
};
inline Periodic periodicPeak(const Picture& p, int x0, int y0, int n) {
    std::vector<double> lum(size_t(n) * n);
    double mean = 0, windowSum = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint8_t* q = p.at(x0 + x, y0 + y);
            lum[size_t(y) * n + x] = 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
            mean += lum[size_t(y) * n + x];
        }
    mean /= double(n) * n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double w = (0.5 - 0.5 * std::cos(2 * M_PI * y / (n - 1))) * (0.5 - 0.5 * std::cos(2 * M_PI * x / (n - 1)));
            lum[size_t(y) * n + x] = (lum[size_t(y) * n + x] - mean) * w;
            windowSum += w;
        }
    Periodic best;
    for (int ky = -n / 2; ky < n / 2; ++ky)
        for (int kx = 0; kx < n / 2; ++kx) {
            const double k = std::hypot(double(kx), double(ky));
            if (k < 4.0) continue;   // periods longer than n/4: the scene's own shapes
            double re = 0, im = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const double a = -2 * M_PI * (double(kx) * x + double(ky) * y) / n;
                    re += lum[size_t(y) * n + x] * std::cos(a);
                    im += lum[size_t(y) * n + x] * std::sin(a);
                }
            const double amplitude = 2.0 * std::hypot(re, im) / windowSum;
            if (amplitude > best.amplitude) best = {amplitude, int(std::lround(n / k))};
        }
    return best;
}

}  // namespace reference_view
