// Viewpoints, timed flights, the home viewpoint, the orbit distance, the
// camera matrix, setting the camera from a matrix, the two frame builders and
// snapping the centre onto the terrain.
#include "globe/camera/manipulator.h"

#include <algorithm>
#include <cmath>

#include <osg/Notify>

#include "maps/maps.h"

namespace KST {

// ---- Pure helpers -----------------------------------------------------------------

double shortWayDeg(double deltaDeg) {
    // fmod leaves a value between -360 and 360, so each loop runs at most once. 350 becomes -10;
    // 180 and -180 both stay as they are.
    double d = std::fmod(deltaDeg, 360.0);
    while (d > 180.0) d -= 360.0;
    while (d < -180.0) d += 360.0;
    return d;
}

double flightAccelerationFor(const Viewpoint& from, const Viewpoint& to) {
    // Heights of the eye above the focal points; every 100 km of change in
    // height adds to the exponent, so a long climb starts slowly.
    const double h0 = from.range * std::sin(-osg::DegreesToRadians(from.pitch));
    const double h1 = to.range * std::sin(-osg::DegreesToRadians(to.pitch));
    const double dh = (h1 - h0) / 100000.0;
    // Small changes return before the logarithm, which has no value at 0.
    if (std::fabs(dh) <= 1.0) return 0.0;
    const double a = dh > 0.0 ? std::log10(dh) : -std::log10(-dh);
    // The exponent counts powers of ten of 100 km: a climb of 10,000 km gives 2, a descent of the
    // same size -2. Below 1000 km the logarithm is under 1 and the flight stays symmetric.
    return std::fabs(a) < 1.0 ? 0.0 : a;
}

double flightProgress(double t, double a) {
    if (t >= 1.0) return 1.0;
    if (t <= 0.0) return t;
    double e = t;
    // A positive exponent delays the start and a negative one mirrors the curve, so a descent
    // slows towards its end. At t = 0.5, an exponent of 2 gives e = 0.25 and a progress of about
    // 0.16; -2 gives 0.75 and about 0.84.
    if (a > 0.0) e = std::pow(t, a);
    else if (a < 0.0) e = 1.0 - std::pow(1.0 - t, -a);
    return e * e * (3.0 - 2.0 * e);
}

// ---- Reading and setting viewpoints -------------------------------------------------

Viewpoint KSTEarthManipulator::getViewpoint() const {
    Viewpoint vp;
    if (ellipsoid()) {
        double lat, lon, h;
        latLonHeightFromWorld(center_, lat, lon, h);
        // Focal points hold longitude in x and latitude in y, in degrees.
        vp.focalPoint.set(lon, lat, h);
    } else {
        vp.focalPoint = center_;
    }
    // The stored angles are used, not rotation_, so code that turns the orbit has to refresh them
    // before a viewpoint is read.
    vp.heading = osg::RadiansToDegrees(heading_);
    vp.pitch = osg::RadiansToDegrees(pitch_);
    vp.range = distance_;
    vp.valid = true;
    return vp;
}

double KSTEarthManipulator::getRoll() const { return osg::RadiansToDegrees(roll_); }

// Only the stored angle changes; the rotations keep their old roll until a caller rebuilds them.
void KSTEarthManipulator::setRoll(double rollDeg) { roll_ = osg::DegreesToRadians(rollDeg); }

void KSTEarthManipulator::setDistance(double distanceM) {
    // Needs the old distance_, so the field is assigned last: going from 1000 to 1500 moves the
    // eye back by 500. The centre does not move.
    const double d = std::clamp(distanceM, settings_->minDistance, settings_->maxDistance);
    // The eye backs away along its viewing axis when the distance grows.
    eyePosition_ += eyeRotation_ * osg::Vec3d(0.0, 0.0, d - distance_);
    distance_ = d;
}

void KSTEarthManipulator::setViewpoint(const Viewpoint& vp, double rollDeg, double durationS, bool resetOrientation) {
    if (!establishCoordinateSystem()) {
        // Until there is a coordinate system the request is only remembered, as viewpoint and
        // duration. rollDeg and resetOrientation take effect only in the immediate branch.
        pendingViewpoint_ = vp;
        pendingDuration_ = durationS;
        hasPendingViewpoint_ = true;
    } else if (durationS > 0.0) {
        startViewpoint_ = getViewpoint();
        // From heading 350 to 10 the difference of -340 becomes 20, so the camera turns through
        // north.
        deltaHeading_ = shortWayDeg(vp.heading - startViewpoint_.heading);
        deltaPitch_ = vp.pitch - startViewpoint_.pitch;
        deltaRange_ = vp.range - startViewpoint_.range;
        deltaFocalPoint_ = vp.focalPoint - startViewpoint_.focalPoint;
        // Across the 180th meridian the short way.
        if (ellipsoid()) deltaFocalPoint_.x() = shortWayDeg(deltaFocalPoint_.x());
        flightAcceleration_ = flightAccelerationFor(startViewpoint_, vp);
        flightStartTime_ = now();
        flightDuration_ = durationS;
        settingViewpoint_ = true;
        // A drag that was still moving after its release no longer counts as thrown once a flight
        // begins.
        thrown_ = false;
        task_->type = 0;
        snapCenterToTerrain(localFrameMatrix(center_));
    } else {
        applyViewpointNow(vp, rollDeg, resetOrientation);
    }
    updateEyeFromOrbit();
}

void KSTEarthManipulator::applyViewpointNow(const Viewpoint& vp, double rollDeg, bool resetOrientation) {
    osg::Vec3d focal = vp.focalPoint;
    focal.z() = manipulatorGroundHeight(focal.x(), focal.y());  // the focal point lies on the ground
    const osg::Vec3d world = ellipsoid() ? worldFromLatLonHeight(focal.y(), focal.x(), focal.z()) : focal;
    const double pitch = osg::DegreesToRadians(std::clamp(vp.pitch, settings_->minPitch, settings_->maxPitch));
    const double heading = osg::DegreesToRadians(vp.heading);
    const double roll = osg::DegreesToRadians(rollDeg);

    center_ = world;
    setDistance(vp.range);
    // rotation_ is relative to the frame at the centre, so that frame is taken again at the new
    // centre; without the reset the angles apply to the previous frame.
    if (resetOrientation) setCenterRotationAt(center_);
    // The inverse applies roll first, then the tilt, then heading. A pitch of -90 makes the tilt
    // zero, so the camera looks straight down. This is the layout rotationToHeadingPitchRoll takes
    // apart.
    const osg::Quat q = osg::Quat(heading, osg::Vec3d(0, 0, 1)) *
                        osg::Quat(-pitch - osg::PI_2, osg::Vec3d(1, 0, 0)) * osg::Quat(roll, osg::Vec3d(0, 0, 1));
    rotation_ = q.inverse();
    center_ = world;
    setDistance(vp.range);
    // The angles are stored as requested. Read back from rotation_, a pitch of -88 would come out
    // as -90, because the reader snaps near the vertical.
    pitch_ = pitch;
    heading_ = heading;
    roll_ = roll;
}

void KSTEarthManipulator::flightStep() {
    // The divisor is positive, since setViewpoint starts a flight only for a duration above 0.
    double t = (frameTime_ - flightStartTime_) / flightDuration_;
    if (t >= 1.0) settingViewpoint_ = false;
    t = flightProgress(t, flightAcceleration_);
    const Viewpoint& s = startViewpoint_;
    // Each step is computed from the start viewpoint, so rounding does not add up, and progress 1
    // lands on start plus the full difference. The zero duration takes the immediate branch and
    // does not start another flight.
    setViewpoint(Viewpoint(s.focalPoint + deltaFocalPoint_ * t, s.heading + deltaHeading_ * t,
                           s.pitch + deltaPitch_ * t, s.range + deltaRange_ * t),
                 0.0, 0.0, true);
}

void KSTEarthManipulator::setHomeViewpoint(const Viewpoint& vp, double durationS) {
    homeViewpoint_ = vp;
    homeDuration_ = durationS;
    hasHomeViewpoint_ = true;
}

bool KSTEarthManipulator::getHomeViewpoint(Viewpoint& vp) const {
    // Without a home viewpoint vp is left untouched and the result is false.
    if (hasHomeViewpoint_) vp = homeViewpoint_;
    return hasHomeViewpoint_;
}

void KSTEarthManipulator::computeHomePosition() {
    osg::Node* node = getNode();
    if (!node) return;
    const osg::BoundingSphere& bs = node->getBound();
    const osg::Vec3d c = bs.center();
    const double r = bs.radius();
    // The eye stands 3.5 bounding radii from the centre along negative y, with z as up.
    setHomePosition(c + osg::Vec3d(0.0, -3.5 * r, 0.0001 * r), c, osg::Vec3d(0, 0, 1), _autoComputeHomePosition);
}

// ---- Frames -------------------------------------------------------------------------

osg::Matrixd KSTEarthManipulator::localFrameMatrix(const osg::Vec3d& p) const {
    const osg::Matrixd toWorld = osg::computeLocalToWorld(csnPath_);
    if (!csn_.valid()) return toWorld;
    const osg::Vec3d local = p * osg::computeWorldToLocal(csnPath_);
    osg::Matrixd m = csn_->computeLocalCoordinateFrame(osg::Vec3d(osg::Vec3f(local))) * toWorld;
    // Rows 0 to 2 are the frame's axes. A scale in the node path would stretch them, and callers
    // use them as unit directions; a zero row is skipped to avoid dividing by zero.
    for (int row = 0; row < 3; ++row) {
        const double len = osg::Vec3d(m(row, 0), m(row, 1), m(row, 2)).length();
        if (len > 0.0)
            for (int col = 0; col < 3; ++col) m(row, col) /= len;
    }
    return m;
}

osg::Matrixd KSTEarthManipulator::centerFrameMatrix(const osg::Vec3d& p) const {
    const osg::Vec3d look = -getUpVector(localFrameMatrix(p));
    osg::Vec3d ref(0, 0, 1);
    // At the poles the downward direction is parallel to z and the cross product below would
    // vanish, so y takes over as the reference.
    if (std::fabs(std::fabs(look * ref) - 1.0) <= 1e-6) ref.set(0, 1, 0);
    const osg::Vec3d side = look ^ ref;
    osg::Vec3d up = side ^ look;
    up.normalize();
    // The look-at from an eye 1e-6 m before p, built at the origin and then
    // moved: differences of earth-sized coordinates would lose the direction.
    const osg::Vec3d eye = p - look * 1e-6;
    return osg::Matrixd::translate(-eye) * osg::Matrixd::lookAt(osg::Vec3d(), look, up);
}

void KSTEarthManipulator::setCenterRotationAt(const osg::Vec3d& p) {
    // The inverse turns the frame's z axis to the local vertical at p. With an identity rotation_
    // the camera therefore looks straight down on p.
    centerRotation_ = centerFrameMatrix(p).getRotate().inverse();
}

// ---- The camera matrix --------------------------------------------------------------

osg::Matrixd KSTEarthManipulator::getMatrix() const {
    // Built from the eye pose alone: a change to the orbit shows in the camera only after
    // updateEyeFromOrbit.
    return osg::Matrixd::rotate(eyeRotation_) * osg::Matrixd::translate(eyePosition_);
}

osg::Matrixd KSTEarthManipulator::getInverseMatrix() const {
    return osg::Matrixd::translate(-eyePosition_) * osg::Matrixd::rotate(eyeRotation_.inverse());
}

void KSTEarthManipulator::setByMatrix(const osg::Matrixd& m) {
    // The camera looks along its negative z axis, and row 2 of the camera-to-world matrix is that
    // z axis in world space.
    const osg::Vec3d look = -osg::Vec3d(m(2, 0), m(2, 1), m(2, 2));
    const osg::Vec3d eye = m.getTrans();
    setCenterRotationAt(center_);
    // The orbit rotation is the camera's orientation relative to the frame at
    // the centre it ends on, so that updateEyeFromOrbit gives back the same
    // camera and the heading is the one seen at that centre.
    osg::ref_ptr<osg::Node> node;
    if (!node_.lock(node)) {
        center_ = eye + look;
        setDistance(look.length());
        rotation_ = m.getRotate() * centerRotation_.inverse();
        updateEyeFromOrbit();
        return;
    }
    const osg::BoundingSphere& bs = node->getBound();
    // Long enough to pass right through the scene: an eye 10,000 km from the centre of a 6,400 km
    // sphere probes 16,400 km.
    const double r = (eye - osg::Vec3d(bs.center())).length() + bs.radius();
    osg::Vec3d hit;
    if (intersect(eye, eye + look * r, hit)) {
        center_ = hit;
        setDistance((eye - hit).length());
        // The centre has moved to the hit, so its frame must be taken again before rotation_ is
        // derived from it.
        setCenterRotationAt(center_);
        rotation_ = m.getRotate() * centerRotation_.inverse();
    } else {
        const osg::Vec3d up = getUpVector(localFrameMatrix(eye));
        // When the view misses the terrain, the vertical through the eye is tried, and a hit gives
        // an orbit with no rotation relative to its frame. If that misses too, center_, distance_
        // and rotation_ keep their values.
        if (intersect(eye + up * r, eye - up * r, hit)) {
            center_ = hit;
            setDistance((eye - hit).length());
            rotation_ = osg::Quat();
        }
    }
    updateAnglesFromRotation();
    updateEyeFromOrbit();
}

void KSTEarthManipulator::setByInverseMatrix(const osg::Matrixd& m) { setByMatrix(osg::Matrixd::inverse(m)); }

// ---- Snapping the centre to the terrain ---------------------------------------------

void KSTEarthManipulator::snapCenterToTerrain(const osg::Matrixd& localFrame) {
    osg::ref_ptr<osg::Node> node;
    if (!node_.lock(node)) return;
    const double c = 0.25 * node->getBound().radius();
    const osg::Vec3d up = getUpVector(localFrame);
    osg::Vec3d hitA, hitB;
    // Each probe starts a little on the far side of the centre, so terrain almost level with it is
    // found by both. With a radius of 6,400 km, c is 1,600 km and the probes start 160 km off.
    const bool a = intersect(center_ - up * (0.1 * c), center_ + up * c, hitA);
    const bool b = intersect(center_ + up * (0.1 * c), center_ - up * c, hitB);
    if (a && b) {
        // Of two hits the one nearer to the old centre wins, which keeps the jump small.
        center_ = (hitB - center_).length() > (hitA - center_).length() ? hitA : hitB;
    } else if (a || b) {
        center_ = a ? hitA : hitB;
    } else {
        OSG_DEBUG << "KSTEarthManipulator unable to intersect with terrain." << std::endl;
        if (!ellipsoid()) return;
        double lat, lon, h, pitch, heading, roll;
        getEye(lat, lon, h, pitch, heading, roll);
        center_ = worldFromLatLonHeight(lat, lon, h) + up * c;
    }
}

}  // namespace KST
