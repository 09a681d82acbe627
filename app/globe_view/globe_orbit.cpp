// The orbit of the globe view: a camera above a point of the WGS84
// ellipsoid looking straight down at it, north up.
#include "app/globe_view/app.h"

#include <algorithm>
#include <cmath>

#include <osg/CoordinateSystemNode>

namespace {

const osg::EllipsoidModel& wgs84() {
    static const osg::ref_ptr<osg::EllipsoidModel> model = new osg::EllipsoidModel;  // WGS84 by default
    return *model;
}

osg::Vec3d ellipsoidPoint(double lonDeg, double latDeg, double heightM) {
    osg::Vec3d p;
    wgs84().convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), heightM, p.x(),
                                      p.y(), p.z());
    return p;
}

constexpr double kWheelNotch = 120.0;
constexpr double kZoomPerNotch = 0.8;  // altitude factor of one notch towards the globe

}  // namespace

osg::Matrixd globeViewMatrix(const GlobeOrbit& orbit) {
    osg::Vec3d eye = ellipsoidPoint(orbit.lonDeg, orbit.latDeg, orbit.altitudeM);
    osg::Vec3d ground = ellipsoidPoint(orbit.lonDeg, orbit.latDeg, 0.0);
    return osg::Matrixd::lookAt(eye, ground, osg::Vec3d(0, 0, 1));
}

osg::Matrixd globeProjectionMatrix(const GlobeOrbit& orbit, int32_t width, int32_t height) {
    // Nothing of the globe is nearer than the ground below less the highest
    // mountains, and the far plane at the Earth's centre lies beyond the
    // horizon.
    const double radiusM = wgs84().getRadiusEquator();
    const double nearM = std::max(1.0, orbit.altitudeM * 0.5 - 9000.0);
    const double farM = orbit.altitudeM + radiusM;
    return osg::Matrixd::perspective(kGlobeViewFovyDeg, double(std::max(width, 1)) / std::max(height, 1), nearM,
                                     farM);
}

void dragGlobeOrbit(GlobeOrbit& orbit, int32_t dxPx, int32_t dyPx, int32_t viewHeightPx) {
    // One pixel covers this much ground under the camera: the globe follows
    // the pointer there.
    const double groundPerPxM =
        2.0 * orbit.altitudeM * std::tan(osg::DegreesToRadians(kGlobeViewFovyDeg / 2)) / std::max(viewHeightPx, 1);
    const double degPerPx = osg::RadiansToDegrees(groundPerPxM / wgs84().getRadiusEquator());
    // A degree of longitude is cos(latitude) of a degree on the ground.
    const double lonScale = 1.0 / std::cos(osg::DegreesToRadians(orbit.latDeg));
    orbit.lonDeg = std::remainder(orbit.lonDeg - dxPx * degPerPx * lonScale, 360.0);
    orbit.latDeg = std::clamp(orbit.latDeg + dyPx * degPerPx, -kGlobeMaxLatDeg, kGlobeMaxLatDeg);
}

void zoomGlobeOrbit(GlobeOrbit& orbit, int32_t wheelDelta) {
    orbit.altitudeM = std::clamp(orbit.altitudeM * std::pow(kZoomPerNotch, wheelDelta / kWheelNotch),
                                 kGlobeMinAltitudeM, kGlobeMaxAltitudeM);
}

bool globeScreenPoint(const GlobeOrbit& orbit, int32_t width, int32_t height, double lonDeg, double latDeg,
                      double* x, double* y) {
    osg::Vec3d p = ellipsoidPoint(lonDeg, latDeg, 0.0);
    osg::Vec3d eye = ellipsoidPoint(orbit.lonDeg, orbit.latDeg, orbit.altitudeM);
    osg::Vec3d up = wgs84().computeLocalUpVector(p.x(), p.y(), p.z());
    if ((eye - p) * up <= 0.0) return false;  // behind the horizon
    osg::Vec3d ndc = p * globeViewMatrix(orbit) * globeProjectionMatrix(orbit, width, height);
    *x = (ndc.x() + 1.0) * 0.5 * width;
    *y = (1.0 - ndc.y()) * 0.5 * height;
    return true;
}
