// The camera of the globe in the program's conventions.
//
// Sections
//   1. Camera members of KST::Earth: pitch + 90 at this interface (90 is a
//      horizontal view), the heading passed through, the roll last; the
//      manipulator holds the real state.
//   2. Geographic conversions and distance tests.
//   3. The camera wrappers on theEarth: clamps, scene and editor ranges, the
//      focal point on the terrain, and the cached camera range.
#include <cmath>

#include <osg/Camera>
#include <osg/GraphicsContext>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "globe/camera/manipulator.h"
#include "globe/earth.h"
#include "globe/view_adapter.h"
#include "maps/maps.h"
#include "project/altitude.h"
#include "project/frame_view.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "scene/object.h"

namespace KST {

// Carries camera state between callers and the globe's manipulator. A set call runs from
// setCameraViewpoint through setViewpointClamped, which looks up the terrain height, and
// setViewpointWithAltitude, which converts the range, to Earth::setViewpointAt, which shifts the
// pitch. Reads come back the other way, and getCameraViewpoint may itself move the camera when the
// range it finds is outside the limits. getCameraRange answers from the cache declared here unless
// the project's state calls for a new reading. The last two functions expose these calls as
// callbacks, one by filling earthServices and the other by returning a table.
double cameraRangeCache = 0.0;
// Cleared by getCameraRange only when it has really read the manipulator, so a request made while
// there is none stays pending.
bool cameraRangeStale = false;
// Gives the force argument of getCameraRange its effect; while this is 0, a forced call is decided
// like an unforced one.
uint8_t cameraRefreshPending = 0;
uint8_t droneCameraPending = 0;

namespace {

constexpr double kPitchOffsetDeg = 90.0;  // program pitch = manipulator pitch + 90

// Lets callers pass null for the values they don't want.
void put(double* out, double value) {
    if (out) *out = value;
}

double valueOr(const double* p, double fallback) { return p ? *p : fallback; }

}  // namespace

// ---- 1. Camera members ---------------------------------------------------------------

void Earth::setFieldOfView(float degrees) {
    // Stored before the checks, so the value is kept even when there is no view or graphics
    // context to apply it to yet.
    fieldOfView = degrees;
    if (!viewer || !mainView) return;
    osg::Camera* camera = mainView->getCamera();
    if (!camera || !camera->getGraphicsContext()) return;
    double fovy = 30, aspect = 1, zNear = 1, zFar = 10000;
    // Read only to keep the aspect ratio and the near and far planes; the fovy it returns is
    // dropped in favour of the new angle.
    camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
    camera->setProjectionMatrixAsPerspective(degrees, aspect, zNear, zFar);
}

void Earth::getViewpoint(double& lat, double& lon, double& range, double& heading, double& pitch,
                         double& roll) const {
    // The focal point's altitude is read and dropped; callers who need it use getViewpointAt.
    double altitude = 0.0;
    getViewpointAt(lat, lon, altitude, range, heading, pitch, roll);
}

void Earth::getViewpointAt(double& lat, double& lon, double& altitude, double& range, double& heading,
                           double& pitch, double& roll) const {
    // Without a manipulator the caller's variables keep what they held, so they should be
    // initialised before the call.
    if (!manipulator) return;
    const Viewpoint vp = manipulator->getViewpoint();
    // The focal point is stored as x = longitude, y = latitude, z = altitude, the reverse of the
    // lat, lon order of the arguments.
    lat = vp.focalPoint.y();
    lon = vp.focalPoint.x();
    altitude = vp.focalPoint.z();
    range = vp.range;
    heading = vp.heading;
    // A manipulator pitch of -90, straight down, is reported as 0, and a level 0 as 90.
    // setViewpointAt subtracts the same offset, so a value read here can be written back
    // unchanged.
    pitch = vp.pitch + kPitchOffsetDeg;
    roll = manipulator->getRoll();
}

double Earth::getViewpointRange() const { return manipulator ? manipulator->getRange() : 0.0; }

// Puts the focal point at altitude 0, not on the terrain; setViewpointClamped is the route that
// looks up the ground height.
void Earth::setViewpoint(double lat, double lon, double range, double heading, double pitch, double roll) {
    setViewpointAt(lat, lon, 0.0, range, heading, pitch, roll, true);
}

void Earth::setViewpointAt(double lat, double lon, double altitude, double range, double heading, double pitch,
                           double roll, bool reAnchor) {
    if (!manipulator) return;
    // Longitude goes first into the vector. The roll travels beside the Viewpoint because
    // getViewpointAt also reads it separately, through getRoll.
    manipulator->setViewpoint(Viewpoint(osg::Vec3d(lon, lat, altitude), heading, pitch - kPitchOffsetDeg, range),
                              roll, 0.0, reAnchor);
}

void Earth::setViewpointOrientation(double heading, double pitch, double roll) {
    if (!manipulator) return;
    // The current viewpoint supplies the focal point and range, so only the angles change.
    const Viewpoint now = manipulator->getViewpoint();
    manipulator->setViewpoint(Viewpoint(now.focalPoint, heading, pitch - kPitchOffsetDeg, now.range), roll, 0.0,
                              true);
}

// All or nothing: one null pointer and the camera stays as it is. The pitch is handed on without
// the 90 degree offset that setViewpointAt applies.
void Earth::setViewpointFromValues(const double* lat, const double* lon, const double* altitude, const double* range,
                                   const double* heading, const double* pitch, const double* roll) {
    if (!manipulator || !lat || !lon || !altitude || !range || !heading || !pitch || !roll) return;
    manipulator->setViewpointValues(lat, lon, altitude, range, heading, pitch, roll);
}

void Earth::getViewpointValues(double* lat, double* lon, double* altitude, double* range, double* heading,
                               double* pitch, double* roll) const {
    if (!manipulator) return;
    double v[7] = {};
    manipulator->getViewpointValues(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    // The order must match the argument order of the manipulator call above, since values and
    // pointers are paired by index alone.
    double* outs[7] = {lat, lon, altitude, range, heading, pitch, roll};
    for (int i = 0; i < 7; ++i) put(outs[i], v[i]);
}

void Earth::setEye(double lat, double lon, double altitude, double pitch, double heading, double roll) {
    if (manipulator) manipulator->setEye(lat, lon, altitude, pitch, heading, roll);
}

void Earth::setEyePosition(double lat, double lon, double altitude) {
    if (manipulator) manipulator->setEyePosition(lat, lon, altitude);
}

void Earth::setEyeOrientation(double pitch, double heading, double roll) {
    if (manipulator) manipulator->setEyeOrientation(pitch, heading, roll);
}

void Earth::lookAtPosition(double lat, double lon, double altitude) {
    if (manipulator) manipulator->lookAtPoint(lat, lon, altitude);
}

void Earth::getEye(double& lat, double& lon, double& altitude, double& pitch, double& heading, double& roll) const {
    if (manipulator) manipulator->getEye(lat, lon, altitude, pitch, heading, roll);
}

void Earth::getCameraPose(double* lat, double* lon, double* altitude, double* heading, double* pitch,
                          double* roll) const {
    if (!manipulator) return;
    double v[6] = {};
    manipulator->getCameraPose(v[0], v[1], v[2], v[3], v[4], v[5]);
    double* outs[6] = {lat, lon, altitude, heading, pitch, roll};
    for (int i = 0; i < 6; ++i) put(outs[i], v[i]);
}

// Like setViewpointFromValues, it needs every pointer; getCameraPose, by contrast, accepts null
// for values not wanted.
void Earth::setCameraPose(const double* lat, const double* lon, const double* altitude, const double* heading,
                          const double* pitch, const double* roll) {
    if (!manipulator || !lat || !lon || !altitude || !heading || !pitch || !roll) return;
    manipulator->setCameraPose(lat, lon, altitude, heading, pitch, roll);
}

// The translation part of the manipulator's matrix is the eye in world coordinates. Returns the
// caller's own vector, unchanged when there is no manipulator.
osg::Vec3d& Earth::getEyeWorldPosition(osg::Vec3d& out) const {
    if (manipulator) out = manipulator->getMatrix().getTrans();
    return out;
}

void Earth::setEyeRotationMode(bool on) {
    if (manipulator) manipulator->setEyeRotationMode(on);
}

// ---- 2. Conversions and distances ---------------------------------------------------------

void Earth::geoToWorld(double lat, double lon, double altitude, double& x, double& y, double& z) const {
    // The ellipsoid model works in radians, the rest of the program in degrees. Without an
    // ellipsoid x, y and z are left untouched.
    if (ellipsoid) ellipsoid->convertLatLongHeightToXYZ(DegToRad(lat), DegToRad(lon), altitude, x, y, z);
}

void Earth::worldToGeo(const double& x, const double& y, const double& z, double& lat, double& lon,
                       double& altitude) const {
    if (!ellipsoid) return;
    // Results go to locals first, so the output variables may be the same ones as x, y and z.
    double latRad = 0, lonRad = 0, h = 0;
    ellipsoid->convertXYZToLatLongHeight(x, y, z, latRad, lonRad, h);
    lat = RadToDeg(latRad);
    lon = RadToDeg(lonRad);
    altitude = h;
}

// Distance from the Earth's centre to the ellipsoid surface under the eye. Height 0 is used, so
// terrain doesn't count; the result varies with latitude because the ellipsoid is flattened.
double Earth::getGroundRadiusBelowCamera() const {
    if (!manipulator || !ellipsoid) return 0.0;
    double lat = 0, lon = 0, altitude = 0, pitch = 0, heading = 0, roll = 0;
    getEye(lat, lon, altitude, pitch, heading, roll);
    osg::Vec3d ground;
    geoToWorld(lat, lon, 0.0, ground.x(), ground.y(), ground.z());
    return ground.length();
}

namespace {

// Distance from `from` to p and the cosine of that direction against p's local up.
void distanceAndCosine(const osg::EllipsoidModel& e, const osg::Vec3d& from, const osg::Vec3d& p, double& distance,
                       double& cosine) {
    const osg::Vec3d d = from - p;
    distance = d.length();
    // The product of two osg vectors is their dot product. With d 2000 m long and 1000 m of it
    // along the up vector, the cosine is 0.5, or 60 degrees off vertical; a negative value means
    // `from` lies below p's horizontal plane. Coinciding points count as straight overhead, which
    // also avoids dividing by zero.
    cosine = distance != 0.0 ? (d * e.computeLocalUpVector(p.x(), p.y(), p.z())) / distance : 1.0;
}

}  // namespace

void Earth::distanceFromCamera(double lat, double lon, double altitude, double& distance, double& cosine) const {
    if (!ellipsoid) return;
    osg::Vec3d p;
    geoToWorld(lat, lon, altitude, p.x(), p.y(), p.z());
    distanceFromViewpoint(p, distance, cosine);
}

void Earth::distanceFromViewpoint(const osg::Vec3d& world, double& distance, double& cosine) const {
    if (!manipulator || !ellipsoid) return;
    const Viewpoint vp = manipulator->getViewpoint();
    osg::Vec3d c;
    // The range takes the place of the altitude here; the focal point's own altitude is not added.
    geoToWorld(vp.focalPoint.y(), vp.focalPoint.x(), vp.range, c.x(), c.y(), c.z());
    distanceAndCosine(*ellipsoid, c, world, distance, cosine);
}

void Earth::distanceFromEye(double lat, double lon, double altitude, double& distance, double& cosine) const {
    if (!manipulator || !ellipsoid) return;
    osg::Vec3d p;
    geoToWorld(lat, lon, altitude, p.x(), p.y(), p.z());
    distanceAndCosine(*ellipsoid, manipulator->getMatrix().getTrans(), p, distance, cosine);
}

// Heading and pitch from the first point towards the second, either of which may be null if not
// wanted. Without a coordinate system node or an ellipsoid, longitude, latitude and altitude are
// used directly as flat x, y and z.
void Earth::getDirectionAngles(double lat1, double lon1, double alt1, double lat2, double lon2, double alt2,
                               double* heading, double* pitch) const {
    osg::Vec3d a(lon1, lat1, alt1), b(lon2, lat2, alt2);
    if (coordinateSystemNode && ellipsoid) {
        geoToWorld(lat1, lon1, alt1, a.x(), a.y(), a.z());
        geoToWorld(lat2, lon2, alt2, b.x(), b.y(), b.z());
        osg::Matrixd localToWorld;
        // The local frame at the first point has x east, y north and z up. Its origin at height 0
        // doesn't matter, as only the difference of the two points is used.
        ellipsoid->computeLocalToWorldTransformFromLatLongHeight(DegToRad(lat1), DegToRad(lon1), 0.0, localToWorld);
        const osg::Matrixd worldToLocal = osg::Matrixd::inverse(localToWorld);
        a = a * worldToLocal;
        b = b * worldToLocal;
    }
    osg::Vec3d d = b - a;
    d.normalize();
    // East over north gives degrees clockwise from north, from -180 to 180. A target due east has
    // d = (1, 0, 0), so the heading is 90 and the pitch 0 + 90 = 90; one straight up gives a pitch
    // of 180.
    put(heading, RadToDeg(std::atan2(d.x(), d.y())));
    put(pitch, RadToDeg(std::asin(d.z())) + kPitchOffsetDeg);
}

// ---- 3. Camera wrappers --------------------------------------------------------------------

void getCameraViewpoint(double* lat, double* lon, double* range, double* heading, double* pitch, double* roll) {
    if (!theEarth) return;
    double v[6] = {valueOr(lat, 0), valueOr(lon, 0), valueOr(range, 0), valueOr(heading, 0), valueOr(pitch, 0),
                   valueOr(roll, 0)};
    if (!theEarth->manipulator) return;
    theEarth->getViewpoint(v[0], v[1], v[2], v[3], v[4], v[5]);
    double r = v[2];
    // The limits are their own images under the range conversion, so the
    // camera lands exactly at the limit.
    if (r < kMinCameraRangeM || r > kMaxCameraRangeM) {
        // Reading has a side effect here: the camera is moved back to the nearest limit, and its
        // focal point is put on the terrain. Clamping r first makes the reported range agree with
        // the new position.
        r = clampCameraRange(r);
        setViewpointClamped(v[0], v[1], r, v[3], v[4], v[5], false);
    }
    // Callers get editor units; setViewpointWithAltitude makes the opposite conversion, so the
    // value can be passed back to the setters.
    v[2] = sceneToEditorRange(r);
    double* outs[6] = {lat, lon, range, heading, pitch, roll};
    for (int i = 0; i < 6; ++i) put(outs[i], v[i]);
}

void getCameraViewpointClamped(double* lat, double* lon, double* range, double* heading, double* pitch,
                               double* roll) {
    getCameraViewpoint(lat, lon, range, heading, pitch, roll);
    // A second clamp, this time on the converted editor range.
    if (range) *range = clampCameraRange(*range);
}

// Unlike getCameraViewpoint, this clamps only the reported range and never moves the camera. It
// also returns the focal altitude.
void getCameraViewpointAt(double* lat, double* lon, double* altitude, double* range, double* heading,
                          double* pitch, double* roll) {
    if (!theEarth || !theEarth->manipulator) return;
    double v[7] = {};
    theEarth->getViewpointAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    v[3] = sceneToEditorRange(clampCameraRange(v[3]));
    double* outs[7] = {lat, lon, altitude, range, heading, pitch, roll};
    for (int i = 0; i < 7; ++i) put(outs[i], v[i]);
}

void setCameraViewpoint(double lat, double lon, double range, double heading, double pitch, double roll,
                        bool reAnchor) {
    setViewpointClamped(lat, lon, clampCameraRange(range), heading, pitch, roll, reAnchor);
}

void setViewpointClamped(double lat, double lon, double range, double heading, double pitch, double roll,
                         bool reAnchor) {
    // terrainHeightAt takes longitude first, the opposite of the functions around it.
    const double focalAltitude = terrainHeightAt(lon, lat);
    setViewpointWithAltitude(lat, lon, focalAltitude, clampCameraRange(range), heading, pitch, roll, reAnchor);
}

void setViewpointWithAltitude(double lat, double lon, double altitude, double range, double heading, double pitch,
                              double roll, bool reAnchor) {
    if (!theEarth) return;
    // The limit is applied in editor units, before the conversion to the scene range.
    const double sceneRange = editorToSceneRange(clampCameraRange(range));
    theEarth->setViewpointAt(lat, lon, altitude, sceneRange, heading, pitch, roll, reAnchor);
}

void getCameraEye(double* lat, double* lon, double* altitude, double* heading, double* pitch, double* roll) {
    if (!theEarth || !theEarth->manipulator) return;
    double la = valueOr(lat, 0), lo = valueOr(lon, 0), al = valueOr(altitude, 0), he = valueOr(heading, 0),
           pi = valueOr(pitch, 0), ro = valueOr(roll, 0);
    // Earth::getEye takes pitch before heading, while this wrapper takes heading before pitch.
    theEarth->getEye(la, lo, al, pi, he, ro);
    put(lat, la);
    put(lon, lo);
    // The eye altitude uses the same scale conversion as ranges, and setCameraEye reverses it.
    put(altitude, sceneToEditorRange(al));
    put(heading, he);
    put(pitch, pi);
    put(roll, ro);
}

void setCameraEye(double lat, double lon, double altitude, double heading, double pitch, double roll) {
    if (!theEarth) return;
    // Clamped on both sides of the conversion, so both the editor value and the scene altitude
    // stay within the camera range limits.
    const double sceneAltitude = clampCameraRange(editorToSceneRange(clampCameraRange(altitude)));
    theEarth->setEye(lat, lon, sceneAltitude, pitch, heading, roll);
}

namespace {

// Whether getCameraRange must read the manipulator again (in this order).
bool cameraRangeNeedsReading(bool force) {
    if (force && cameraRefreshPending) return true;
    // Zero marks a cache that has not been filled.
    if (cameraRangeCache == 0.0) return true;
    const bool cameraView = projectHeader.viewMode == 1 || frameShowsCameraTrack();
    // The cache is used only in a camera view. There, with viewMode 1, a cached 5000, no stale
    // mark, cameraFollows 0 and cameraMode 0, an unforced call returns 5000 without a reading;
    // cameraMode 1 would read again.
    if (!cameraView) return true;
    if (cameraRangeStale) return true;
    if (projectHeader.cameraFollows != 0) return true;
    return projectHeader.cameraMode == 1 || projectHeader.cameraMode == 2;
}

}  // namespace

// Returns the clamped scene range, without the editor conversion that getCameraViewpoint applies.
// When a reading is needed but there is no manipulator, the last cached value is returned, which
// is 0 before the first reading.
double getCameraRange(bool force) {
    if (!cameraRangeNeedsReading(force) || !theEarth || !theEarth->manipulator) return cameraRangeCache;
    cameraRangeStale = false;
    cameraRangeCache = clampCameraRange(theEarth->getViewpointRange());
    return cameraRangeCache;
}

// The pose array runs latitude, longitude, altitude, heading, pitch, roll in both callbacks. The
// reader returns false without a manipulator, in which case the array has not been written.
void installCameraHooks() {
    earthServices.getCameraPose = [](Earth& earth, double pose[6]) {
        if (!earth.manipulator) return false;
        earth.getCameraPose(&pose[0], &pose[1], &pose[2], &pose[3], &pose[4], &pose[5]);
        return true;
    };
    earthServices.setCameraPose = [](Earth& earth, const double pose[6]) {
        earth.setCameraPose(&pose[0], &pose[1], &pose[2], &pose[3], &pose[4], &pose[5]);
    };
}

GlobeViewServices globeViewOfEarth() {
    // Value-initialised, so a callback not assigned below is empty, not indeterminate.
    GlobeViewServices view{};
    // The array is latitude, longitude, range, heading, pitch, roll; the third entry is a range,
    // not the altitude of the pose arrays above. False means it was left untouched.
    view.getCameraViewpoint = [](double v[6]) {
        if (!theEarth || !theEarth->manipulator) return false;
        getCameraViewpoint(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        return true;
    };
    view.getCameraViewpointClamped = [](double v[6]) {
        if (!theEarth || !theEarth->manipulator) return false;
        getCameraViewpointClamped(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        return true;
    };
    view.setCameraViewpoint = [](const double v[6], int reset) {
        setCameraViewpoint(v[0], v[1], v[2], v[3], v[4], v[5], reset != 0);
    };
    view.setViewpointClamped = [](const double v[6], int reset) {
        setViewpointClamped(v[0], v[1], v[2], v[3], v[4], v[5], reset != 0);
    };
    // With no globe the answer is 0, even if the cache still holds an earlier range.
    view.getCameraRange = [](int force) { return theEarth ? getCameraRange(force != 0) : 0.0; };
    view.currentObject = []() -> Object* {
        EarthViewAdapter* a = theEarth ? theEarth->getViewAdapter() : nullptr;
        return a ? a->getCurrent() : nullptr;
    };
    view.highlightedObject = []() -> Object* {
        EarthViewAdapter* a = theEarth ? theEarth->getViewAdapter() : nullptr;
        return a ? a->getHighlighted() : nullptr;
    };
    view.setCurrentObject = [](Object* object) {
        if (EarthViewAdapter* a = theEarth ? theEarth->getViewAdapter() : nullptr) a->setCurrent(object);
    };
    view.setHighlightedObject = [](Object* object) {
        if (EarthViewAdapter* a = theEarth ? theEarth->getViewAdapter() : nullptr) a->setHighlighted(object);
    };
    view.geoToWorld = [](double lat, double lon, double altitude, double w[3]) {
        // Zeroed first because Earth::geoToWorld writes nothing without an ellipsoid; the caller
        // then gets the origin.
        w[0] = w[1] = w[2] = 0;
        if (theEarth) theEarth->geoToWorld(lat, lon, altitude, w[0], w[1], w[2]);
    };
    return view;
}

}  // namespace KST
