// The screen box of the rays that meet the sky's sphere: the extremes of
// x / depth and y / depth over the cone of rays from the eye that meet a
// sphere lie on the two planes through the eye's vertical (horizontal) axis
// that touch the cone, whose slopes solve a quadratic.
#include <algorithm>
#include <cmath>

#include "sky/atmosphere/atmosphere.h"

namespace KST {

namespace {

// The slopes t of the planes a + t b = 0 (a: the right or up coordinate, b:
// the backward one, both of the unit direction w to the centre) that touch
// the cone of half-angle asin(s) around w, smaller first.
void touchingSlopes(double a, double b, double s, double& t0, double& t1) {
    const double k = b * b - s * s;  // > 0: the cone lies in front of the eye
    const double root = s * std::sqrt(std::max(a * a + b * b - s * s, 0.0));
    t0 = (-a * b - root) / k;
    t1 = (-a * b + root) / k;
}

}  // namespace

bool skySphereScreenBox(const double centre[3], double radius, const double frustum[4], double box[4]) {
    const double distance = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
    if (!(radius > 0.0) || !(distance > radius)) return false;
    const double w[3] = {centre[0] / distance, centre[1] / distance, centre[2] / distance};
    const double s = radius / distance;
    // The cone's rays all point ahead of the eye's plane, with some room:
    // near that plane the slopes grow without bound.
    if (-w[2] < s + 0.01 * (1.0 - s)) return false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    touchingSlopes(w[0], w[2], s, x0, x1);
    touchingSlopes(w[1], w[2], s, y0, y1);
    // A point x = t depth on the screen is at frustum[0] t + frustum[1].
    const double lo[2] = {frustum[0] * x0 + frustum[1], frustum[2] * y0 + frustum[3]};
    const double hi[2] = {frustum[0] * x1 + frustum[1], frustum[2] * y1 + frustum[3]};
    for (int i = 0; i < 2; ++i) {
        box[2 * i] = std::clamp(std::min(lo[i], hi[i]), -1.0, 1.0);
        box[2 * i + 1] = std::clamp(std::max(lo[i], hi[i]), -1.0, 1.0);
    }
    return true;
}

}  // namespace KST
