// Small operations other parts lean on every frame: fitting the companion
// cameras and the main camera's depth range to the eye, putting points on
// the terrain (elevation cache), the terrain intersection of mouse actions,
// and textured quads.
#include "globe/earth.h"
#include "globe/globe_disc_depth.h"

#include <cmath>

#include <osg/Camera>
#include <osg/Geometry>
#include <osg/Viewport>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/View>

#include "maps/maps.h"
#include "scene/scene.h"

namespace KST {

// Derives the near and far distances of the main, sky and flare cameras from the eye's distance to
// the Earth's centre, and puts points onto the ground. The fit is first computed as plain numbers
// without touching a camera; the Earth's update then reads the main camera, applies the numbers
// and hands the main matrices to the cameras that must match it. Terrain placement is separate and
// goes through latitude and longitude on the ellipsoid, or shoots a segment at the map.
AuxiliaryCameraFit fitAuxiliaryCameras(double viewportWidth, double viewportHeight, double pixelAspectRatio,
                                       double eyeDistance, double polarRadius) {
    AuxiliaryCameraFit f{};
    f.hudRight = viewportWidth;
    f.hudTop = viewportHeight * pixelAspectRatio;
    const double d = eyeDistance, r = polarRadius;
    // Below the polar radius the square root has no real value: the main
    // camera keeps its projection there, the sky and flares are still fitted.
    f.horizon = d * d > r * r ? std::sqrt(d * d - r * r) : 0.0;
    // The fraction is the part of the eye distance beyond the polar radius: 0 at d = r, 0.5 at d =
    // 2r, towards 1 far out. The test on d keeps an eye at the centre from dividing by zero.
    const double k = kNearFactorBase + (d > 0.0 ? (d - r) / d : 0.0) * kNearFactorSlope;
    // At or below the polar radius the horizon is 0, so the floor alone sets the near distance,
    // which the next line divides by.
    f.mainNear = std::max(f.horizon * k, kMinimumNearM);
    // Works out as (horizon + offset) * near / divisor: doubling the near distance at the same
    // horizon doubles the far one.
    f.mainFar = (f.horizon + kFarOffsetM) / (kFarDivisor / f.mainNear);
    f.mainChanged = d > r;
    f.skyNear = d;
    f.skyFar = d + kSkyFarExtentM;
    f.flareNear = kFlareNearM;
    f.flareFar = kSkyFarExtentM;
    return f;
}

void Earth::updateAuxiliaryCameras() {
    osg::Camera* main = mainView.valid() ? mainView->getCamera() : nullptr;
    if (!main) return;
    const osg::Viewport* v = main->getViewport();
    double fovy = 30.0, aspect = 1.0, zNear = 1.0, zFar = 1.0;
    main->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
    osg::Vec3d eye, center, up;
    main->getViewMatrixAsLookAt(eye, center, up, 1.0);
    const double polar = ellipsoid.valid() ? ellipsoid->getRadiusPolar() : osg::WGS_84_RADIUS_POLAR;
    const AuxiliaryCameraFit f =
        fitAuxiliaryCameras(v ? v->width() : 0.0, v ? v->height() : 0.0, pixelAspectRatio, eye.length(), polar);

    if (v) {
        for (osg::Camera* c : {staticOverlayCamera.get(), hudCamera.get()})
            if (c) c->setProjectionMatrixAsOrtho(0.0, f.hudRight, 0.0, f.hudTop, 0.0, kHudDepthFar);
        for (osg::Camera* c : {hudCamera.get(), skyCamera.get(), flareCamera.get()})
            if (c) c->setViewport(int(v->x()), int(v->y()), int(v->width()), int(v->height()));
    }
    // Otherwise OSG would compute its own near and far during the cull and replace the ones set
    // here.
    main->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    if (f.mainChanged) main->setProjectionMatrixAsPerspective(fovy, aspect, f.mainNear, f.mainFar);
    if (skyCamera.valid()) skyCamera->setProjectionMatrixAsPerspective(fovy, aspect, f.skyNear, f.skyFar);
    if (flareCamera.valid()) flareCamera->setProjectionMatrixAsPerspective(fovy, aspect, f.flareNear, f.flareFar);
    for (osg::Camera* c : {skyCamera.get(), flareCamera.get()})
        if (c) c->setViewMatrix(main->getViewMatrix());
    // Comes after the main projection is set, since the disc camera copies that matrix; earlier it
    // would get the previous near and far.
    if (osg::Camera* disc = globeDiscDepth(*this)) {
        disc->setProjectionMatrix(main->getProjectionMatrix());
        disc->setViewMatrix(main->getViewMatrix());
    }
    if (atmosphereCamera.valid() && atmosphereTargetTexture && v) {
        atmosphereCamera->setViewport(0, 0, int(v->width()), int(v->height()));
        if (earthServices.resizeAtmosphereTarget)
            earthServices.resizeAtmosphereTarget(*this, int(v->width()), int(v->height()));
    }
}

// ---- Terrain placement -----------------------------------------------------------------

void Earth::clampPointsToTerrain(std::vector<osg::Vec3d>& points) {
    osg::ref_ptr<osg::EllipsoidModel> e = ellipsoid.valid() ? ellipsoid.get() : new osg::EllipsoidModel;
    for (osg::Vec3d& p : points) {
        double lat = 0, lon = 0, h = 0;
        e->convertXYZToLatLongHeight(p.x(), p.y(), p.z(), lat, lon, h);
        // The point's own height is dropped. The height query takes longitude first and degrees,
        // the ellipsoid latitude first and radians.
        h = terrainHeightAt(osg::RadiansToDegrees(lon), osg::RadiansToDegrees(lat));
        e->convertLatLongHeightToXYZ(lat, lon, h, p.x(), p.y(), p.z());
    }
}

// The offset is added before clamping and not taken off again, so the result is the ground point
// below position + offset.
void Earth::clampToTerrain(osg::Vec3d& position, const osg::Vec3d& offset) {
    std::vector<osg::Vec3d> one{position + offset};
    clampPointsToTerrain(one);
    position = one[0];
}

void Earth::intersectMapAt(double latitude, double longitude, osg::Vec3d& hit, const osg::Vec3d& offset) {
    if (!mapNode) return;
    osg::ref_ptr<osg::EllipsoidModel> e = ellipsoid.valid() ? ellipsoid.get() : new osg::EllipsoidModel;
    const double lat = osg::DegreesToRadians(latitude), lon = osg::DegreesToRadians(longitude);
    osg::Vec3d start, end;
    // The segment runs from 1000 km above the ellipsoid to 1000 km below it, so the first hit is
    // the uppermost surface there; hit stays as it was on a miss.
    e->convertLatLongHeightToXYZ(lat, lon, 1000000.0, start.x(), start.y(), start.z());
    e->convertLatLongHeightToXYZ(lat, lon, -1000000.0, end.x(), end.y(), end.z());
    osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
        new osgUtil::LineSegmentIntersector(start + offset, end + offset);
    osgUtil::IntersectionVisitor visitor(ray.get());
    visitor.setTraversalMask(0xFFFFFFFFu);
    mapNode->accept(visitor);
    if (ray->containsIntersections()) hit = ray->getFirstIntersection().getWorldIntersectPoint();
}

// ---- Quads ----------------------------------------------------------------------------

void setTexturedQuadGeometry(osg::Geometry* geometry, const osg::Vec3f& corner, const osg::Vec3f& widthVector,
                             const osg::Vec3f& heightVector, float left, float bottom, float right, float top) {
    // The same quad as every scene object's: one builder serves both.
    setQuadGeometry(geometry, corner, widthVector, heightVector, left, bottom, right, top);
}

osg::Geometry* newTexturedQuadGeometry(const osg::Vec3f& corner, const osg::Vec3f& widthVector,
                                       const osg::Vec3f& heightVector, float left, float bottom, float right,
                                       float top) {
    osg::Geometry* geometry = new osg::Geometry;
    setTexturedQuadGeometry(geometry, corner, widthVector, heightVector, left, bottom, right, top);
    // The geometry comes back with no reference held; the caller must put it into a ref_ptr or the
    // scene graph.
    return geometry;
}

}  // namespace KST
