// Tessellated sphere: four quadrant patches of latitude rings per hemisphere.
#include "sky/ephemeris/sky_parts.h"

#include <cmath>

namespace osgEphemeris {
namespace {

// Builds a sphere around the origin as triangle strips, hemisphere by hemisphere. buildSphereMesh
// turns the step into an angle, makes one northern point template for the four quadrants and
// passes it to buildHemisphere for each half asked for. There the points are woven into strips,
// mirrored for the south and given normals and texture coordinates. The ring count and the
// template loop must agree, since the strips walk the template by running index without a bounds
// check.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

SkyVec3f normalised(SkyVec3f v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0) v = {v.x / len, v.y / len, v.z / len};
    return v;
}

// The template points of one quadrant: the pole, then rings 1..N of j + 1 points.
void appendQuadrantTemplate(std::vector<SkyVec3d>& points, double radius, double stepDeg, int q) {
    points.push_back({0, 0, radius});
    // The limit lies a little above 90 so that the equator ring is kept: 7.5 degrees gives 12
    // rings, and a 13th at 97.5 is refused. This must equal `rings` in buildSphereMesh.
    for (int j = 1; j * stepDeg <= 91.0; ++j) {
        double f = j * stepDeg * kDeg;
        for (int k = 0; k <= j; ++k) {
            double a = (k * (90.0 / j) + 90.0 * q) * kDeg;
            points.push_back({double(float(std::cos(a) * radius * std::sin(f))),
                              double(float(std::sin(a) * radius * std::sin(f))),
                              double(float(std::cos(f) * radius))});
        }
    }
}

void buildHemisphere(SphereHemisphere& h, const std::vector<SkyVec3d>& points, int rings, int quadrantSize,
                     bool southern, bool facingOut, bool texCoordsPerHalf) {
    // Northern inner and southern outer keep the collected order; the others reverse it.
    const bool reverse = southern != facingOut;
    std::vector<SkyVec3d> strip;
    for (int q = 0; q < 4; ++q) {
        const SkyVec3d* quad = points.data() + size_t(q) * quadrantSize;
        int outer = 1, inner = 0;
        for (int i = 0; i < rings; ++i) {
            strip.clear();
            // Strip i alternates the i + 2 points of its outer ring with the i + 1 of its inner
            // one. Strip 0 takes points 1, 0, 2; strip 1 takes 3, 1, 4, 2, 5. Both indices run on
            // between strips, so neither is reset.
            for (int n = 0; n < 2 * i + 3; ++n) strip.push_back(n % 2 == 0 ? quad[outer++] : quad[inner++]);
            if (reverse) std::vector<SkyVec3d>(strip.rbegin(), strip.rend()).swap(strip);
            h.quadrantStrips[q].push_back({uint32_t(h.vertices.size()), uint32_t(strip.size())});
            for (const SkyVec3d& p : strip) {
                SkyVec3f pos{float(p.x), float(p.y), float(southern ? -p.z : p.z)};
                SkyVec3f n = facingOut ? pos : SkyVec3f{-pos.x, -pos.y, -pos.z};
                n = normalised(n);
                h.vertices.push_back(pos);
                h.normals.push_back(n);
                h.texCoords.push_back(computeTexCoord(n, q, texCoordsPerHalf));
            }
        }
    }
}

}  // namespace

double sphereStepDegrees(int step) {
    return step == SmallSteps ? 1.875 : step == LargeSteps ? 15.0 : 7.5;
}

// Expects a unit normal, not a position; facing in, the normal is negated, which turns u by half a
// circle. A level normal has v = 0.5 over the whole sphere, or 1.0 with texCoordsPerHalf, where v
// runs from 0 to 2.
SkyVec2f computeTexCoord(const SkyVec3f& n, int quadrant, bool texCoordsPerHalf) {
    double u = double(std::atan2(n.y, n.x));
    if (u < 0) u += 2 * kPi;
    u /= 2 * kPi;
    if (quadrant == 2 && u > 0.999) u = 0;  // the seam at azimuth 0 opens the third quadrant facing in
    double s = double(std::asin(n.z));
    double v = texCoordsPerHalf ? s / (kPi / 2) + 1.0 : s / kPi + 0.5;
    return {float(u), float(v)};
}

SphereMesh buildSphereMesh(double radius, int step, int facing, unsigned halves, bool texCoordsPerHalf) {
    SphereMesh mesh;
    const double stepDeg = sphereStepDegrees(step);
    const int rings = int(90.0 / stepDeg + 0.5);
    std::vector<SkyVec3d> points;
    for (int q = 0; q < 4; ++q) appendQuadrantTemplate(points, radius, stepDeg, q);
    const int quadrantSize = int(points.size() / 4);
    const bool facingOut = facing != FacingIn;
    if (halves & UpperHalf) {
        mesh.hasNorthern = true;
        buildHemisphere(mesh.northern, points, rings, quadrantSize, false, facingOut, texCoordsPerHalf);
    }
    if (halves & LowerHalf) {
        mesh.hasSouthern = true;
        buildHemisphere(mesh.southern, points, rings, quadrantSize, true, facingOut, texCoordsPerHalf);
    }
    return mesh;
}

}  // namespace osgEphemeris
