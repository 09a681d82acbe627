// The eye pose: keeping the eye and the orbit in step, heading/pitch/roll of
// a rotation, the camera update callback and the geographic operations.
#include "globe/camera/manipulator.h"

#include <algorithm>
#include <cmath>

#include <osg/Vec3f>

namespace KST {

namespace {

// Rounding can push the dot of two unit vectors just past 1, where acos gives NaN; clamped, it
// gives an angle of 0.
double clampedAcos(double dot) { return std::acos(std::clamp(dot, -1.0, 1.0)); }

}  // namespace

// ---- Heading, pitch and roll of a rotation -------------------------------------------

void rotationToHeadingPitchRoll(const osg::Quat& q, double& heading, double& pitch, double& roll) {
    // v is the camera's backward axis and u its up axis after the rotation. Pitch comes from the
    // height of v, heading from its horizontal direction, roll from how far u leans sideways.
    osg::Vec3f v = q * osg::Vec3f(0, 0, 1);
    osg::Vec3f u = q * osg::Vec3f(0, 1, 0);
    v.normalize();
    u.normalize();
    // Single-precision unit vectors can have dots a hair beyond 1: clamp
    // before asin/acos so that no angle becomes NaN.
    pitch = -std::asin(std::clamp(double(v.z()), -1.0, 1.0));
    // Above 0.9982, within about 3.4 degrees of straight down, v has too little horizontal part to
    // give a steady heading. Pitch is then fixed at -90 degrees and roll at 0, and heading is read
    // from u: the identity rotation keeps u = (0, 1, 0) and gives heading 0.
    if (v.z() > 0.9982f) {
        pitch = -osg::PI_2;
        heading = osg::PI_2 - std::atan2(u.y(), u.x());
        roll = 0.0;
        return;
    }
    // For example, v = (0, -1, 0) has an atan2 of -90 degrees and gives heading 0. Results lie
    // between -270 and 90 degrees.
    heading = -osg::PI_2 - std::atan2(v.y(), v.x());
    osg::Vec3f w = v ^ osg::Vec3f(0, 0, -1);
    w.normalize();
    roll = osg::PI_2 - clampedAcos(u * w);
}

void KSTEarthManipulator::updateHeadingFromRotation(bool holdRoll) {
    double h, p, r;
    rotationToHeadingPitchRoll(rotation_, h, p, r);
    heading_ = h;
    // The turn comes before rotation_, about the camera's own view axis, so the view direction
    // stays. With a measured roll of 5 degrees and a stored one of 2, it takes out 3. roll_ must
    // still hold the old value here, so updateRollFromRotation has to run after this method, not
    // before it.
    if (holdRoll) rotation_ = osg::Quat(-(r - roll_), osg::Vec3d(0, 0, -1)) * rotation_;
}

void KSTEarthManipulator::updateRollFromRotation() {
    double h, p, r;
    rotationToHeadingPitchRoll(rotation_, h, p, r);
    roll_ = r;
}

void KSTEarthManipulator::updateAnglesFromRotation() { rotationToHeadingPitchRoll(rotation_, heading_, pitch_, roll_); }

// ---- Eye and orbit ------------------------------------------------------------------

void KSTEarthManipulator::updateEyeFromOrbit() {
    // OSG matrices apply from left to right: back off by distance_ along z, turn by rotation_,
    // turn into the frame at the centre, move to the centre. The eye rotation is thus rotation_
    // followed by centerRotation_, and all four orbit fields must be current before the call.
    const osg::Matrixd m = osg::Matrixd::translate(0.0, 0.0, distance_) * osg::Matrixd::rotate(rotation_) *
                           osg::Matrixd::rotate(centerRotation_) * osg::Matrixd::translate(center_);
    osg::Vec3d t, s;
    osg::Quat r, so;
    m.decompose(t, r, s, so);
    eyePosition_ = t;
    eyeRotation_ = r;
    updateEyeAngles();
}

void KSTEarthManipulator::updateRotationFromEye() {
    setCenterRotationAt(center_);
    // Solves the product used in updateEyeFromOrbit for rotation_: the eye rotation followed by
    // the inverse of centerRotation_. The frame depends on center_, so the centre has to be final
    // before this runs.
    rotation_ = (centerRotation_ * eyeRotation_.inverse()).inverse();
}

void KSTEarthManipulator::updateOrbitFromEye(bool holdRoll) {
    const osg::Vec3d dir = eyeRotation_ * osg::Vec3d(0, 0, -1);
    osg::Vec3d hit;
    // When the axis misses the terrain, as when looking at the sky, the centre is placed at the
    // old distance in front of the eye, so the orbit stays defined.
    center_ = intersect(eyePosition_, eyePosition_ + dir * 1e11, hit) ? hit : eyePosition_ + dir * distance_;
    distance_ = (center_ - eyePosition_).length();
    updateRotationFromEye();
    // Heading goes before roll because holdRoll compares against the roll_ from before the change.
    updateHeadingFromRotation(holdRoll);
    updateRollFromRotation();
}

void KSTEarthManipulator::updateEyeAngles() {
    if (!ellipsoid()) return;
    // The direction to the pole is the earth's axis. It needs no flattening here: only its cross
    // product with up and the sign of its dot with a horizontal vector are used.
    osg::Vec3d north = worldFromLatLonHeight(90.0, 0.0, 0.0);
    north.normalize();
    const osg::Vec3d up = localUp(eyePosition_);
    osg::Vec3d look = eyeRotation_ * osg::Vec3d(0, 0, -1);
    osg::Vec3d camUp = eyeRotation_ * osg::Vec3d(0, 1, 0);
    look.normalize();
    camUp.normalize();
    osg::Vec3d west = up ^ north;
    west.normalize();
    // The look direction flattened onto the horizon (the camera's up when it
    // looks straight down or up).
    osg::Vec3d f = look - up * (look * up);
    if (f.length() < 0.001) f = camUp - up * (camUp * up);
    f.normalize();
    // 0 looks straight down, 90 at the horizon and 180 straight up.
    eyePitch_ = osg::RadiansToDegrees(clampedAcos(-(look * up)));
    // The angle is measured from west, and the sign of the north part tells the two half circles
    // apart. Facing east gives 180 - 90 = 90 degrees; facing south gives 360 - 90 - 90 = 180.
    // Headings run from -90 to 270.
    double a = clampedAcos(f * west);
    if (f * north < 0.0) a = 2.0 * osg::PI - a;
    eyeHeading_ = osg::RadiansToDegrees(a - osg::PI_2);
    // h points to the left of the view and l is the up axis of a camera without roll. A camera up
    // that leans left makes the roll negative.
    const osg::Vec3d h = up ^ f;
    osg::Vec3d l = look ^ h;
    l.normalize();
    double r = clampedAcos(camUp * l);
    if (camUp * h > 0.0) r = -r;
    eyeRoll_ = osg::RadiansToDegrees(r);
}

void KSTEarthManipulator::CameraPostUpdateCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    // The globe replaces its manipulator with every map rebuild; the old
    // callback may stay on the camera until the new one installs its own.
    osg::ref_ptr<KSTEarthManipulator> m;
    // The lock holds a reference while the eye is updated; if the manipulator is gone, only the
    // traversal runs.
    if (manipulator_.lock(m)) m->updateEyeFromOrbit();
    traverse(node, nv);
}

void KSTEarthManipulator::setLookAt(const osg::Vec3d& eye, const osg::Vec3d& c, const osg::Vec3d& up) {
    osg::ref_ptr<osg::Node> node;
    if (!node_.lock(node)) return;
    const osg::Vec3d v = c - eye;
    setDistance(v.length());
    center_ = c;
    const osg::Vec3d b = node->getBound().center();
    // Stretches the ray past the target by twice the eye's distance from the scene centre. A
    // target one metre ahead, as setCameraPose passes, thus still finds the terrain far behind it.
    // The eye and target must differ, since the length of v is the divisor.
    const osg::Vec3d w = v * ((v.length() + 2.0 * (eye - b).length()) / v.length());
    osg::Vec3d hit;
    if (intersect(eye, c, hit) || intersect(eye, eye + w, hit)) {
        center_ = hit;
        setDistance((hit - eye).length());
    }
    const osg::Matrixd l = osg::Matrixd::lookAt(eye, c, up);
    setCenterRotationAt(center_);
    rotation_ = l.getRotate().inverse() * centerRotation_.inverse();
    updateRollFromRotation();
    updateHeadingFromRotation(false);
    // The eye is rebuilt from the orbit, so a distance clamped by setDistance can leave it
    // elsewhere on the view axis than requested.
    updateEyeFromOrbit();
}

// ---- Geographic operations ------------------------------------------------------------

double KSTEarthManipulator::getEyeAltitude() const {
    const osg::Vec3d t = getMatrix().getTrans();
    // On a flat map z is the altitude; otherwise the result is the height above the ellipsoid, not
    // above the terrain.
    if (!ellipsoid()) return t.z();
    double lat, lon, h;
    latLonHeightFromWorld(t, lat, lon, h);
    return h;
}

void KSTEarthManipulator::setEyeAltitude(double altitudeM, bool lift) {
    if (!csn_.valid()) return;
    osg::Vec3d e, c, u;
    getInverseMatrix().getLookAt(e, c, u, distance_);
    const osg::Vec3d e0 = e;
    bool lower;
    if (ellipsoid()) {
        double lat, lon, h, cLat, cLon, cH;
        latLonHeightFromWorld(e, lat, lon, h);
        lower = altitudeM < h;
        // Eye and target move by the same height: raising the eye from 2000 to 5000 m moves a
        // target at 150 m to 3150 m.
        const double dh = altitudeM - h;
        e = worldFromLatLonHeight(lat, lon, altitudeM);
        latLonHeightFromWorld(c, cLat, cLon, cH);
        c = worldFromLatLonHeight(cLat, cLon, cH + dh);
    } else {
        lower = altitudeM < e.z();
        const double dh = altitudeM - e.z();
        e.z() += dh;
        c.z() += dh;
    }
    if (lower && lift && (e - e0).length2() > 1.0) e = liftAboveTerrain(e, 100.0, 100000.0);
    // Tested after the lift, which may have put the eye back near where it started.
    if ((e - e0).length2() <= 1.0) return;  // a metre or less: nothing to do
    setLookAt(e, c, u);
    // The first setLookAt supplies the centre to snap; the second aims the same eye at the snapped
    // centre.
    snapCenterToTerrain(localFrameMatrix(center_));
    setLookAt(e, center_, u);
}

osg::Vec3d KSTEarthManipulator::liftAboveTerrain(const osg::Vec3d& p, double clearance, double searchHeight) {
    if (!csn_.valid() || !ellipsoid()) return p;
    double lat, lon, h;
    latLonHeightFromWorld(p, lat, lon, h);
    const osg::Vec3d s = worldFromLatLonHeight(lat, lon, 0.0);
    const osg::Vec3d t = worldFromLatLonHeight(lat, lon, searchHeight);
    osg::Vec3d hit;
    // The segment starts at height 0 and goes up, so the first hit is the lowest surface above it.
    // Without a hit the point is returned unchanged.
    if (!intersect(s, t, hit)) return p;
    double hLat, hLon, hH;
    latLonHeightFromWorld(hit, hLat, hLon, hH);
    const osg::Vec3d raised = worldFromLatLonHeight(hLat, hLon, hH + clearance);
    // Both lengths are measured from height 0. With ground at 1200 m and a clearance of 100, a
    // point at 1250 m is raised to 1300, while one at 2000 m stays.
    return (raised - s).length() > (p - s).length() ? raised : p;
}

void KSTEarthManipulator::getCameraPose(double& lat, double& lon, double& alt, double& heading, double& pitch,
                                        double& roll) const {
    const osg::Matrixd m = getMatrix();
    const osg::Vec3d t = m.getTrans();
    osg::Matrixd local = m;
    if (const osg::EllipsoidModel* e = ellipsoid()) {
        latLonHeightFromWorld(t, lat, lon, alt);
        osg::Matrixd frame;
        e->computeLocalToWorldTransformFromXYZ(t.x(), t.y(), t.z(), frame);
        local = m * osg::Matrixd::inverse(frame);
    } else {
        lat = t.y(), lon = t.x(), alt = t.z();
    }
    osg::Vec3d look = -getUpVector(local), front = getFrontVector(local);
    look.normalize();
    front.normalize();
    // Takes the stored roll out of the camera's up axis, so that it can serve as a heading below.
    front = osg::Quat(-roll_, look) * front;
    double h;
    // Within about 26 degrees of straight down the up axis gives the heading: pointing east, (1,
    // 0, 0), it yields 90 degrees. Looking steeply up, that axis points backwards and is negated.
    if (look.z() < -0.9) h = std::atan2(front.x(), front.y());
    else if (look.z() > 0.9) h = std::atan2(-front.x(), -front.y());
    else h = std::atan2(look.x(), look.y());
    heading = osg::RadiansToDegrees(h);
    pitch = osg::RadiansToDegrees(std::asin(std::clamp(look.z(), -1.0, 1.0))) + 90.0;
    roll = getRoll();
}

void KSTEarthManipulator::setCameraPose(const double* lat, const double* lon, const double* alt,
                                        const double* heading, const double* pitch, const double* roll) {
    setRoll(*roll);
    // In this matrix y is the view direction and z is up. Pitch 0 turns y straight down, pitch 90
    // leaves it level, and heading 90 turns it east.
    const osg::Matrixd o = osg::Matrixd::rotate(osg::DegreesToRadians(*pitch - 90.0), osg::Vec3d(1, 0, 0)) *
                           osg::Matrixd::rotate(osg::DegreesToRadians(-*heading), osg::Vec3d(0, 0, 1));
    osg::Vec3d eye;
    osg::Matrixd m = o;
    if (const osg::EllipsoidModel* e = ellipsoid()) {
        eye = worldFromLatLonHeight(*lat, *lon, *alt);
        osg::Matrixd frame;
        e->computeLocalToWorldTransformFromXYZ(eye.x(), eye.y(), eye.z(), frame);
        m = o * frame;
    } else {
        eye.set(*lon, *lat, *alt);
    }
    const osg::Vec3d front = getFrontVector(m);
    const osg::Vec3d up = osg::Quat(osg::DegreesToRadians(*roll), front) * getUpVector(m);
    setLookAt(eye, eye + front, up);
    updateEyeFromOrbit();
}

void KSTEarthManipulator::setViewpointValues(const double* lat, const double* lon, const double* focalAlt,
                                             const double* range, const double* heading, const double* pitch,
                                             const double* roll) {
    // This pitch counts from straight down while a Viewpoint counts from the horizon: 45 here
    // becomes -45 there, and 0 becomes -90.
    setViewpoint(Viewpoint(osg::Vec3d(*lon, *lat, *focalAlt), *heading, *pitch - 90.0, *range), *roll, 0.0, true);
    updateEyeFromOrbit();
}

void KSTEarthManipulator::getViewpointValues(double& lat, double& lon, double& focalAlt, double& range,
                                             double& heading, double& pitch, double& roll) const {
    const Viewpoint vp = getViewpoint();
    lat = vp.focalPoint.y();
    lon = vp.focalPoint.x();
    focalAlt = vp.focalPoint.z();
    range = vp.range;
    heading = vp.heading;
    pitch = vp.pitch + 90.0;
    roll = getRoll();
}

void KSTEarthManipulator::setEye(double lat, double lon, double alt, double pitch, double heading, double roll) {
    // Position first: the orientation is built on the local vertical at the eye, and that second
    // call also brings the orbit into step.
    setEyePosition(lat, lon, alt);
    setEyeOrientation(pitch, heading, roll);
}

void KSTEarthManipulator::setEyePosition(double lat, double lon, double alt) {
    if (ellipsoid()) eyePosition_ = worldFromLatLonHeight(lat, lon, alt);
}

void KSTEarthManipulator::setEyeOrientation(double pitch, double heading, double roll) {
    if (!ellipsoid()) return;
    eyeHeading_ = heading;
    eyePitch_ = pitch;
    eyeRoll_ = roll;
    osg::Vec3d axis = worldFromLatLonHeight(90.0, 0.0, 0.0);
    axis.normalize();
    const osg::Vec3d up = localUp(eyePosition_);
    // The earth's axis flattened onto the horizon at the eye gives local north.
    osg::Vec3d north = axis - up * (axis * up);
    north.normalize();
    osg::Vec3d west = up ^ north;
    west.normalize();
    const osg::Quat turn(osg::DegreesToRadians(heading), -up);
    north = turn * north;
    west = turn * west;
    // Pitch 0 turns north by 90 degrees about west, which is straight down; pitch 90 leaves it
    // level.
    const osg::Vec3d look = osg::Quat(-osg::DegreesToRadians(pitch - 90.0), west) * north;
    west = osg::Quat(osg::DegreesToRadians(roll), look) * west;
    const osg::Vec3d camUp = look ^ west;
    eyeRotation_ = osg::Matrixd::lookAt(eyePosition_, eyePosition_ + look, camUp).getRotate().inverse();
    updateOrbitFromEye(false);
    // updateOrbitFromEye leaves pitch_ alone, so all three orbit angles are read again here.
    updateAnglesFromRotation();
}

void KSTEarthManipulator::lookAtPoint(double lat, double lon, double alt) {
    if (!ellipsoid()) return;
    const osg::Vec3d target = worldFromLatLonHeight(lat, lon, alt);
    eyeRotation_ = osg::Matrixd::lookAt(eyePosition_, target, localUp(eyePosition_)).getRotate().inverse();
    // The centre becomes the first terrain on the axis, which may lie in front of the requested
    // point.
    updateOrbitFromEye(false);
    updateEyeAngles();
}

void KSTEarthManipulator::getEye(double& lat, double& lon, double& alt, double& pitch, double& heading,
                                 double& roll) {
    // On a flat map the outputs stay untouched, so callers must set them first or test for an
    // ellipsoid.
    if (!ellipsoid()) return;
    latLonHeightFromWorld(eyePosition_, lat, lon, alt);
    updateEyeAngles();
    pitch = eyePitch_;
    heading = eyeHeading_;
    roll = eyeRoll_;
}

}  // namespace KST
