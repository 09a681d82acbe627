// The terrain intersection and the four navigation operations every camera
// motion ends in: re-centring on the view axis, rotate, zoom and pan.
#include "globe/camera/manipulator.h"

#include <algorithm>
#include <cmath>

#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/View>

namespace KST {

namespace {

constexpr double kProbeLength = 1e11;       // metres along the view axis
constexpr double kPanStep = 0.1;            // share of the distance per unit delta
constexpr double kThrownPanStep = 0.05;     // the same while a released drag keeps moving
constexpr double kLowestOrbitPitchDeg = -89.9;
constexpr float kEyeZoomStep = 0.3f;        // share of the eye altitude per unit delta
constexpr double kEyeZoomClearanceM = 500.0;

}  // namespace

bool KSTEarthManipulator::intersect(const osg::Vec3d& start, const osg::Vec3d& end, osg::Vec3d& hit) const {
    osg::ref_ptr<osg::Node> node;
    if (!node_.lock(node)) return false;
    osg::ref_ptr<osgUtil::LineSegmentIntersector> lsi = new osgUtil::LineSegmentIntersector(start, end);
    osgUtil::IntersectionVisitor iv(lsi.get());
    iv.setTraversalMask(getIntersectTraversalMask());
    node->accept(iv);
    if (!lsi->containsIntersections()) return false;
    hit = lsi->getFirstIntersection().getWorldIntersectPoint();
    if (ellipsoid()) {
        // Terrain facets lie below the ellipsoid between their corners: a hit
        // below sea level moves back along the segment to height 0.
        double lat, lon, h;
        latLonHeightFromWorld(hit, lat, lon, h);
        if (h < 0.0) {
            const osg::Vec3d up = localUp(hit);
            osg::Vec3d dir = start - hit;
            dir.normalize();
            const double rise = up * dir;
            if (rise > 1e-12) hit += dir * (-h / rise);
        }
    }
    return true;
}

bool KSTEarthManipulator::probeViewAxis(osg::Vec3d& dir, osg::Vec3d& hit) const {
    dir = eyeRotation_ * osg::Vec3d(0, 0, -1);
    return intersect(eyePosition_, eyePosition_ + dir * kProbeLength, hit);
}

void KSTEarthManipulator::recenterOrbitOnAxis() {
    osg::Vec3d dir, hit;
    if (probeViewAxis(dir, hit)) eyePosition_ = center_ - dir * distance_;
    else center_ = eyePosition_ + dir * distance_;
    updateRotationFromEye();
    updateHeadingFromRotation(false);
}

void KSTEarthManipulator::recenterOnView() {
    recenterOrbitOnAxis();
    // Written back through the geographic angles: the eye rotation is derived
    // again and the orbit follows the eye onto the terrain under the axis.
    double lat, lon, alt, pitch, heading, roll;
    if (!ellipsoid()) return;
    getEye(lat, lon, alt, pitch, heading, roll);
    setEye(lat, lon, alt, pitch, heading, roll);
}

void KSTEarthManipulator::rotate(double dx, double dy) {
    recenterOrbitOnAxis();
    if (eyeRotationMode_) {
        // Turns the eye in place: dy about the camera's side axis, dx about
        // the local vertical through the eye.
        osg::Matrixd r;
        r.makeRotate(dy, osg::Vec3d(1, 0, 0), -dx, eyeRotation_.inverse() * eyePosition_, 0.0, osg::Vec3d(0, 0, 1));
        eyeRotation_ = r.getRotate() * eyeRotation_;
        updateOrbitFromEye(false);
        return;
    }
    const double lo = osg::DegreesToRadians(std::max(settings_->minPitch, kLowestOrbitPitchDeg));
    const double hi = osg::DegreesToRadians(settings_->maxPitch);
    if (pitch_ + dy > hi || pitch_ + dy < lo) dy = 0.0;
    heading_ += dx;
    pitch_ += dy;
    Viewpoint vp = getViewpoint();
    vp.heading = osg::RadiansToDegrees(heading_);
    vp.pitch = osg::RadiansToDegrees(pitch_);
    setViewpoint(vp, getRoll(), 0.0, true);
    updateEyeFromOrbit();
}

void KSTEarthManipulator::zoom(double dx, double dy) {
    if (eyeRotationMode_) {
        double lat, lon, alt = NAN, pitch, heading, roll;
        getEye(lat, lon, alt, pitch, heading, roll);
        if (!(alt > 0.0)) alt = 1.0;
        osg::Vec3d n = eyePosition_;
        n.normalize();
        eyePosition_ += n * (dy * double(kEyeZoomStep) * alt);
        n = eyePosition_;
        n.normalize();
        osg::Vec3d hit;
        if (intersect(eyePosition_ * 100.0, eyePosition_ - n * kEyeZoomClearanceM, hit)) {
            osg::Vec3d nh = hit;
            nh.normalize();
            eyePosition_ = hit + nh * kEyeZoomClearanceM;
        }
        distance_ = (center_ - eyePosition_).length();
        eyeRotation_ = osg::Matrixd::lookAt(eyePosition_, center_, localUp(eyePosition_)).getRotate().inverse();
        rotation_ = (centerRotation_ * eyeRotation_.inverse()).inverse();
        updateAnglesFromRotation();
        return;
    }
    const double scale = 1.0 + dy;
    osg::Vec3d dir, hit;
    if (probeViewAxis(dir, hit)) {
        distance_ = std::clamp(distance_ * scale, settings_->minDistance, settings_->maxDistance);
        center_ = hit;
        eyePosition_ = center_ - dir * distance_;
    } else {
        center_ = eyePosition_ + dir * distance_;  // looking at the sky: the distance stays
    }
    updateRotationFromEye();
    updateHeadingFromRotation(false);
    updateRollFromRotation();
}

namespace {

// The window position of an event in a camera's viewport (from the event's
// normalised position, so any input range and y orientation works).
osg::Vec2d viewportPosition(const osgGA::GUIEventAdapter& ea, const osg::Viewport& vp) {
    return {vp.x() + (ea.getXnormalized() + 1.0) * 0.5 * vp.width(),
            vp.y() + (ea.getYnormalized() + 1.0) * 0.5 * vp.height()};
}

}  // namespace

void KSTEarthManipulator::pan(double dx, double dy) {
    if (!view_) return;
    const osg::Camera* cam = view_->getCamera();
    if (!cam || !cam->getViewport()) return;
    const osg::Viewport& viewport = *cam->getViewport();
    const osg::Matrixd w = cam->getViewMatrix() * cam->getProjectionMatrix() * viewport.computeWindowMatrix();
    const osg::Matrixd winv = osg::Matrixd::inverse(w);

    const osg::Vec3d centerOnScreen = center_ * getMatrix();
    const osg::Vec2d fallback(centerOnScreen.x(), centerOnScreen.y());
    const osg::Vec2d p1 = previousEvent_ ? viewportPosition(*previousEvent_, viewport) : fallback;
    const osg::Vec2d p0 = latestEvent_ ? viewportPosition(*latestEvent_, viewport) : fallback;
    const osg::Vec3d a1 = osg::Vec3d(p1.x(), p1.y(), -1.0) * winv, b1 = osg::Vec3d(p1.x(), p1.y(), 1.0) * winv;
    const osg::Vec3d a0 = osg::Vec3d(p0.x(), p0.y(), -1.0) * winv, b0 = osg::Vec3d(p0.x(), p0.y(), 1.0) * winv;

    if (grabPoint_ == osg::Vec3d() && !intersect(a1, b1, grabPoint_)) grabPoint_.set(0, 0, 0);
    const double radius = grabPoint_.length();

    if (!thrown_ && latestEvent_) {
        if (grabPoint_ == osg::Vec3d()) return;
        // Where the current pointer ray meets the sphere through the grabbed
        // point (law of sines in the triangle centre, ray start, meeting point).
        osg::Vec3d d = b0 - a0;
        d.normalize();
        const double alpha = std::acos(std::clamp((-a0 * d) / a0.length(), -1.0, 1.0));
        double beta = std::asin(a0.length() / radius * std::sin(alpha));
        if ((beta < osg::PI_2 && alpha < osg::PI_2) || (beta > osg::PI_2 && alpha > osg::PI_2)) beta = osg::PI - beta;
        const double gamma = osg::PI - alpha - beta;
        const double t = radius * std::sin(gamma) / std::sin(alpha);
        if (std::isnan(t) || t <= 0.0) return;
        const osg::Vec3d p = a0 + d * t;
        osg::Quat q;
        q.makeRotate(p, grabPoint_);
        if (!q.zeroRotation()) {
            const double oldDistance = (center_ - eyePosition_).length();
            centerRotation_ = centerRotation_ * q;
            center_ = q * center_;
            eyeRotation_ = eyeRotation_ * q;
            eyePosition_ = q * eyePosition_;
            osg::Vec3d back = eyePosition_ - center_;
            back.normalize();
            eyePosition_ = center_ + back * oldDistance;
            distance_ = (center_ - eyePosition_).length();
            rotation_ = (centerRotation_ * eyeRotation_.inverse()).inverse();
            updateHeadingFromRotation(true);
            updateRollFromRotation();
        }
    } else {
        const osg::Vec3d up = getUpVector(getCoordinateFrame(center_));
        const osg::Vec3d side = getSideVector(getMatrix());
        osg::Vec3d forward = up ^ side;
        osg::Vec3d sideFlat = forward ^ up;
        forward.normalize();
        sideFlat.normalize();
        const double s = double(float(thrown_ ? kThrownPanStep : kPanStep));
        const osg::Vec3d target = center_ + (sideFlat * dx + forward * dy) * s * distance_;
        osg::Quat q;
        q.makeRotate(target, center_);
        if (!q.zeroRotation()) {
            centerRotation_ = centerRotation_ * q;
            center_ = q * center_;
        }
    }
    updateEyeFromOrbit();
    updateRotationFromEye();
    updateHeadingFromRotation(true);
    updateRollFromRotation();
}

}  // namespace KST
