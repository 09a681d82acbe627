// Geodesy and vector helpers on the WGS84 ellipsoid, in radians: geodetic to
// earth-centred at height 0, Bowring's one-step inverse, the surface normal,
// and rotations about the coordinate axes.
#include "animation/animation_internal.h"

#include <cmath>

namespace {

// Both eccentricity constants below follow from the two axes, as 1 - b*b/(a*a) and a*a/(b*b) - 1,
// so a change to either axis must be carried into both.
constexpr double kSemiMajor = 6378137.0;
constexpr double kSemiMinor = 6356752.3142;
constexpr double kEcc2 = 0.006694380004260835;        // first eccentricity squared
constexpr double kSecondEcc2 = 0.006739496756586903;  // second eccentricity squared
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegToRad = 0.017453292519943295;

}  // namespace

void geodeticToEcef(double latRad, double lonRad, double* x, double* y, double* z) {
    const double s = std::sin(latRad);
    // Radius of curvature across the meridian: 6378137 at the equator, larger towards the poles.
    // The factor 1 - kEcc2 in z brings the pole back to the semi-minor axis.
    const double n = kSemiMajor / std::sqrt(1 - kEcc2 * s * s);
    *x = n * std::cos(latRad) * std::cos(lonRad);
    *y = n * std::cos(latRad) * std::sin(lonRad);
    *z = n * (1 - kEcc2) * s;
}

// On the polar axis longitude is undefined, so it is set to 0 and the sign of z picks the pole;
// the origin counts as north.
void ecefToGeodetic(double x, double y, double z, double* latRad, double* lonRad) {
    if (x == 0.0 && y == 0.0) {
        *lonRad = 0.0;
        *latRad = z < 0 ? -kHalfPi : kHalfPi;
        return;
    }
    *lonRad = x != 0.0 ? std::atan2(y, x) : (y > 0 ? kHalfPi : -kHalfPi);
    const double p = std::sqrt(x * x + y * y);
    // Reduced latitude as the starting angle. One correction from it, without iteration, is exact
    // for points on the ellipsoid and an approximation off it.
    const double theta = std::atan2(z * kSemiMajor, p * kSemiMinor);
    const double st = std::sin(theta), ct = std::cos(theta);
    *latRad = std::atan((z + kSecondEcc2 * kSemiMinor * st * st * st) / (p - kEcc2 * kSemiMajor * ct * ct * ct));
}

// Of unit length. The height of the input point is dropped.
void ellipsoidNormalAt(Vec3* normal, double x, double y, double z) {
    double lat, lon;
    ecefToGeodetic(x, y, z, &lat, &lon);
    *normal = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

void rotateAboutX(Vec3* v, double angleDeg) {
    const double a = angleDeg * kDegToRad, c = std::cos(a), s = std::sin(a);
    // Both components need the old y and z, so they are computed before either is written. A
    // positive angle turns y towards z.
    const double y = v->y * c - v->z * s, z = v->y * s + v->z * c;
    v->y = y;
    v->z = z;
}

void rotateAboutY(Vec3* v, double angleDeg) {
    const double a = angleDeg * kDegToRad, c = std::cos(a), s = std::sin(a);
    // The signs make a positive angle turn z towards x: (0, 0, 1) at 90 degrees becomes (1, 0, 0).
    const double x = v->x * c + v->z * s, z = v->z * c - v->x * s;
    v->x = x;
    v->z = z;
}

void rotateAboutZ(Vec3* v, double angleDeg) {
    const double a = angleDeg * kDegToRad, c = std::cos(a), s = std::sin(a);
    const double x = v->x * c - v->y * s, y = v->x * s + v->y * c;
    v->x = x;
    v->y = y;
}
