// Cull callbacks that make the sky follow the camera and the sun: the
// atmosphere's camera, sun and radii on the map node, and the sun disc.
#include <cmath>

#include <osg/AutoTransform>
#include <osg/LightSource>
#include <osgViewer/View>

#include "globe/camera/manipulator.h"
#include "globe/earth.h"
#include "globe/scene.h"

namespace KST {

namespace {

// At or below this altitude the blend factor is 1 before pitch is considered; it falls linearly to
// 0 at the space altitude.
constexpr double kGroundViewAltitudeM = 20000.0;
constexpr double kSpaceViewAltitudeM = 4500000.0;
constexpr double kAtmosphereBaseRadiusM = 6370000.0;
constexpr float kSunDiscDistanceM = 1.46e11f;

template <class T>
void setIfPresent(osg::Uniform* u, const T& value) {
    if (u) u->set(value);
}

}  // namespace

// Blends between the space look (0) and the ground look (1) by multiplying an altitude ramp by a
// pitch ramp. At 2,260,000 m the altitude part is 0.5; a pitch of 70 degrees halves that to 0.25.
double atmosphereBlendFactor(double altitudeM, double pitchDeg) {
    double f = 1.0;
    if (altitudeM >= kSpaceViewAltitudeM)
        f = 0.0;
    else if (altitudeM >= kGroundViewAltitudeM)
        f = 1.0 - (altitudeM - kGroundViewAltitudeM) / (kSpaceViewAltitudeM - kGroundViewAltitudeM);
    // Below 60 degrees of pitch the result is 0 at any altitude, and the 60 to 80 ramp avoids a
    // jump between the two cases.
    if (pitchDeg >= 80.0) return f;
    if (pitchDeg >= 60.0) return f * (pitchDeg - 60.0) / 20.0;
    return 0.0;
}

// At f = 0, rt, rl and rg lie 360 km above, 366 km above and 10 km below the base radius; at f = 1
// they lie 60 km above, 61 km above and 2 km below. For f from 0 to 1, rg < rt < rl holds.
AtmosphereRadii atmosphereRadii(double f) {
    const double r0 = kAtmosphereBaseRadiusM;
    return {float(r0 + 360000.0 - 300000.0 * f), float(r0 + 366000.0 - 305000.0 * f),
            float(r0 - 10000.0 + 8000.0 * f)};
}

UpdateAtmoCallback::UpdateAtmoCallback(Earth* earth, osg::Camera* camera, KSTEarthManipulator* manipulator)
    : earth(earth), camera(camera), manipulator(manipulator) {}

void UpdateAtmoCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    // The uniforms exist only while the atmosphere does; each missing one is skipped.
    osg::ref_ptr<KSTEarthManipulator> manipulator;
    // The lock holds a reference, so the manipulator cannot be deleted while the block uses it.
    if (earth && camera && this->manipulator.lock(manipulator)) {
        Earth& e = *earth;
        setIfPresent(e.screenToCameraUniform.get(), osg::Matrixf(osg::Matrixd::inverse(camera->getProjectionMatrix())));
        setIfPresent(e.cameraToWorldUniform.get(), osg::Matrixf(camera->getInverseViewMatrix()));
        const osg::Vec3d eye = manipulator->getMatrix().getTrans();
        setIfPresent(e.worldCameraPosUniform.get(), osg::Vec3f(eye));
        osg::ref_ptr<osg::EllipsoidModel> ellipsoid = e.ellipsoid.valid() ? e.ellipsoid.get() : new osg::EllipsoidModel;
        setIfPresent(e.worldSunDirUniform.get(), osg::Vec3f(worldSunDirection(e)));

        double lat = 0, lon = 0, alt = 0, pitch = 0, heading = 0, roll = 0;
        manipulator->getEye(lat, lon, alt, pitch, heading, roll);
        const AtmosphereRadii r = atmosphereRadii(atmosphereBlendFactor(alt, pitch));
        setIfPresent(e.rtUniform.get(), r.rt);
        setIfPresent(e.rlUniform.get(), r.rl);
        setIfPresent(e.rgUniform.get(), r.rg);

        double gLat = 0, gLon = 0, gH = 0;
        ellipsoid->convertXYZToLatLongHeight(eye.x(), eye.y(), eye.z(), gLat, gLon, gH);
        osg::Vec3d ground;
        ellipsoid->convertLatLongHeightToXYZ(gLat, gLon, 0.0, ground.x(), ground.y(), ground.z());
        osg::Vec3f n(eye);
        n.normalize();
        // Added to the ground point under the eye, this offset brings its distance from the centre
        // to about the base radius. With WGS 84 it is 8,137 m towards the centre at the equator,
        // and points outwards at the poles, where the ground radius is smaller than the base.
        setIfPresent(e.originUniform.get(), -n * float(ground.length() - kAtmosphereBaseRadiusM));
    }
    // Outside the condition, so the map node is still culled and drawn when the uniforms cannot be
    // updated.
    traverse(node, nv);
}

osg::Vec3d worldSunDirection(const Earth& earth) {
    osg::ref_ptr<const osg::EllipsoidModel> ellipsoid =
        earth.ellipsoid.valid() ? earth.ellipsoid.get() : new osg::EllipsoidModel;
    osg::Vec3d sun;
    // The model takes latitude and longitude in radians.
    ellipsoid->convertLatLongHeightToXYZ(earth.sunLatitude, earth.sunLongitude, 0.0, sun.x(), sun.y(), sun.z());
    sun.normalize();
    return sun;
}

void installUpdateAtmoCallback(Earth& earth) {
    if (!earth.mapNode || !earth.mainView) return;
    earth.mapNode->setCullCallback(
        new UpdateAtmoCallback(&earth, earth.mainView->getCamera(), earth.manipulator.get()));
}

void SunCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    auto* transform = dynamic_cast<osg::AutoTransform*>(node);
    if (!earth || !transform) return;
    // Without a light the disc keeps its last position.
    if (earth->dynamicSunLight.valid()) {
        const osg::Vec4 p = earth->dynamicSunLight->getLight()->getPosition();
        osg::Vec3f v(p.x(), p.y(), p.z());
        v.normalize();
        transform->setPosition(osg::Vec3d(v * kSunDiscDistanceM));
    }
    traverse(node, nv);
}

}  // namespace KST
