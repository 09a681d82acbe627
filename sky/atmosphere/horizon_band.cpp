// The horizon band's reach, worked out as inScattering places its rays: the
// ground point goes onto the model's sphere by its height above the
// ellipsoid, a camera above the air starts its ray where the ray enters the
// air, and a camera within 600 m of the sphere's ground is lifted to it for
// the horizon's cosine.
//
// Along a straight ray the distance p of the line from the planet's centre
// stays the same, and a descending ray starting at radius r has the view
// cosine -sqrt(1 - (p / r)^2): the band is a range of p. A point at radius R
// seen at the angle g from the camera's direction has
// p = r0 R sin g / |C - Q|, which grows with g up to the tangent and with R
// below the camera, so the box's farthest angle and highest point bound it.
#include "sky/atmosphere/horizon_band.h"

#include <algorithm>
#include <cmath>

namespace KST {

namespace {

// Slack on the view cosine beyond the band: the shader works in floats.
constexpr double kCosineSlack = 0.001;
// Slack on the heights the shader computes at the vertices in floats (metres).
constexpr double kHeightSlackM = 20.0;
// A point at the height h on the ellipsoid's normal lies off the direction
// of its foot by less than h times the normal's tilt from the radius (0.0034
// at most) over the radius: for the heights of mountains less than this
// angle (radians), and for a skirt's foot, as deep as its tile is wide at
// the most, less than kSkirtTilt times the tile's width.
constexpr double kHeightTilt = 1e-5, kSkirtTilt = 0.004;
// Samples along each edge of the box: one every kEdgeSampleDeg, at least
// kFewestEdgeSamples and at most kEdgeSamples (the spacing widens the
// margin below, so fewer samples only keep more ground with the band).
constexpr int kEdgeSamples = 64, kFewestEdgeSamples = 8;
constexpr double kEdgeSampleDeg = 0.5;
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// The ellipsoid's point at a geodetic longitude and latitude.
osg::Vec3d onEllipsoid(const HorizonBandAir& air, double lonDeg, double latDeg) {
    const double lon = lonDeg * kDeg, lat = latDeg * kDeg;
    const double e2 = 1.0 - (air.polarM * air.polarM) / (air.equatorM * air.equatorM);
    const double n = air.equatorM / std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
    return {n * std::cos(lat) * std::cos(lon), n * std::cos(lat) * std::sin(lon), n * (1.0 - e2) * std::sin(lat)};
}

// The largest angle between `towards` (unit) and a direction of the box's
// ground. Between two samples an edge's point is at most half their spacing
// from one of them; a chord between vertices along a parallel bows towards
// the pole by at most step^2 / 8 tan(latitude) (step: the vertices' spacing).
double farthestAngle(const HorizonBandAir& air, const osg::Vec3d& towards, const GroundBox& box) {
    // acos falls as the cosine rises: the largest angle is that of the least cosine.
    double least = 1.0;
    const double span = std::max(box.east - box.west, box.north - box.south);
    const int samples = std::clamp(int(std::ceil(span / kEdgeSampleDeg)), kFewestEdgeSamples, kEdgeSamples);
    for (int i = 0; i <= samples; ++i) {
        const double t = double(i) / samples;
        const double lon = box.west + (box.east - box.west) * t, lat = box.south + (box.north - box.south) * t;
        for (osg::Vec3d d : {onEllipsoid(air, lon, box.south), onEllipsoid(air, lon, box.north),
                             onEllipsoid(air, box.west, lat), onEllipsoid(air, box.east, lat)}) {
            d.normalize();
            least = std::min(least, std::clamp(d * towards, -1.0, 1.0));
        }
    }
    const double largest = std::acos(least);
    const double spacing = span / samples;
    const double poleward = std::min(89.9, std::max(std::abs(box.south), std::abs(box.north))) * kDeg;
    const double step = std::max(box.vertexStepDeg, 0.0) * kDeg;
    const double width = std::max(box.east - box.west, box.north - box.south) * kDeg;
    return largest + 0.5 * spacing * kDeg + step * step / 8.0 * std::tan(poleward) + kHeightTilt + kSkirtTilt * width;
}

// The ellipsoid's distance from the centre at a geodetic latitude.
double ellipsoidRadius(const HorizonBandAir& air, double latDeg) { return onEllipsoid(air, 0.0, latDeg).length(); }

bool holds(const GroundBox& box, const osg::Vec3d& d) {
    const double lat = std::asin(std::clamp(d.z(), -1.0, 1.0)) / kDeg, lon = std::atan2(d.y(), d.x()) / kDeg;
    const double margin = 0.5;
    if (lat < box.south - margin || lat > box.north + margin) return false;
    for (double shifted : {lon - 360.0, lon, lon + 360.0})
        if (shifted >= box.west - margin && shifted <= box.east + margin) return true;
    return false;
}

}  // namespace

bool groundClearOfHorizonBand(const HorizonBandAir& air, const GroundBox& ground) {
    if (!(air.rg > 0.0) || !(air.rt > air.rg) || !(ground.east > ground.west) || !(ground.north > ground.south))
        return false;
    const double r0 = air.camera.length();
    if (!(r0 >= 0.9 * air.rg)) return false;  // the shader's flat set-up moves the camera and the point
    // The highest height: the farthest point less the nearest ellipsoid of
    // the box (at the latitude farthest from the equator).
    const double lowestEllipsoid = std::min(ellipsoidRadius(air, ground.south), ellipsoidRadius(air, ground.north));
    const double top = kAtmosphereGroundRadiusM + (ground.maxRadiusM - lowestEllipsoid) + kHeightSlackM;
    if (!(top < r0)) return false;
    const osg::Vec3d towards = air.camera / r0;
    if (holds(ground, -towards)) return false;
    const double angle = std::min(farthestAngle(air, towards, ground), std::acos(top / r0));
    const double farthest =
        r0 * top * std::sin(angle) / std::sqrt(r0 * r0 + top * top - 2.0 * r0 * top * std::cos(angle));
    const double start = r0 > air.rt ? air.rt : r0;
    const double lifted = r0 > air.rt ? air.rt : std::max(r0, air.rg + 600.0);
    const double q = air.rg / lifted;
    const double below = std::sqrt(std::max(0.0, 1.0 - q * q)) + kHorizonBandEps + kCosineSlack;
    if (!(below < 1.0)) return false;
    return farthest < start * std::sqrt(1.0 - below * below);
}

}  // namespace KST
