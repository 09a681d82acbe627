// Camera fitting, terrain clamping through the elevation cache, and quads.
#include "globe/earth.h"

#include <osg/Camera>
#include <osg/Geometry>
#include <osgViewer/View>

#include <gtest/gtest.h>

#include "geo/terrain_fixtures.h"
#include "globe_fixtures.h"

namespace {

using KST::Earth;

// Reference radius for the eye distances below: an eye counts as above the globe only when it is
// farther from the centre than this.
const double kPolar = osg::WGS_84_RADIUS_POLAR;

TEST(CameraFitting, NearAndFarFromTheEyeHeight) {
    const struct {
        double eyeDistance;
        double horizon, nearM, farM;  // tolerances below
        bool mainChanged;
    } rows[] = {
        {7356752.3142, 3703174.94, 24702.2, 2432398919.0, true},  // 1,000 km above the polar radius
        {kPolar + 100.0, 35656.1, 1.0, 63204.3, true},            // 100 m: the minimum near
    };
    // The horizon is the tangent length sqrt(d*d - R*R): for d = 7356752.3142 and R = 6356752.3142
    // that is sqrt(1.37135e13), about 3703175 m.
    for (const auto& r : rows) {
        KST::AuxiliaryCameraFit f = KST::fitAuxiliaryCameras(1920, 1080, 1.0, r.eyeDistance, kPolar);
        EXPECT_NEAR(f.horizon, r.horizon, 0.05);  // the figures are rounded
        EXPECT_NEAR(f.mainNear, r.nearM, 0.1);
        // This tolerance is relative because the two far planes differ so much in size: about 243
        // m in the first row, about 6 mm in the second.
        EXPECT_NEAR(f.mainFar, r.farM, r.farM * 1e-7);
        EXPECT_EQ(f.mainChanged, r.mainChanged);
        EXPECT_EQ(f.skyNear, r.eyeDistance);
        EXPECT_EQ(f.skyFar, r.eyeDistance + 2.92e11);
        EXPECT_EQ(f.flareNear, 100000.0);
        EXPECT_EQ(f.flareFar, 2.92e11);
    }
    KST::AuxiliaryCameraFit f = KST::fitAuxiliaryCameras(1920, 1080, 1.0, 7356752.3142, kPolar);
    // The near plane is this fraction of the horizon at 1,000 km. It does not hold near the
    // ground: at 100 m it would give about 238 m, where the table expects 1.
    EXPECT_NEAR(f.mainNear / f.horizon, 0.0066705, 1e-7);
    EXPECT_FALSE(KST::fitAuxiliaryCameras(1920, 1080, 1.0, kPolar - 10.0, kPolar).mainChanged);
    // An eye exactly on the radius is treated like one below it, so the comparison is strict.
    EXPECT_FALSE(KST::fitAuxiliaryCameras(1920, 1080, 1.0, kPolar, kPolar).mainChanged);
    // HUD extent: the height times the pixel aspect ratio.
    EXPECT_EQ(KST::fitAuxiliaryCameras(1920, 1080, 1.0, 7e6, kPolar).hudTop, 1080.0);
    // 1080 * 1.4222222 is 1535.999976, so these bounds also show that the extent is not rounded to
    // whole pixels.
    const double top = KST::fitAuxiliaryCameras(1920, 1080, 1.4222222, 7e6, kPolar).hudTop;
    EXPECT_LT(top, 1536.0);
    EXPECT_GT(top, 1535.99);
}

// Keeps its own references to the companion cameras, so the test can inspect them directly after
// the fit.
struct CameraScene {
    osg::ref_ptr<osg::Camera> hud = new osg::Camera, overlay = new osg::Camera, sky = new osg::Camera,
                              flare = new osg::Camera;
    void attach(Earth& e) {
        e.mainView = new osgViewer::View;
        e.hudCamera = hud, e.staticOverlayCamera = overlay, e.skyCamera = sky, e.flareCamera = flare;
        // The origin is off zero so that a viewport copied by size alone would be noticed.
        e.mainView->getCamera()->setViewport(10, 20, 1920, 1080);
        // The near plane of 1.0 is the value the row without a main camera change expects to find
        // again.
        e.mainView->getCamera()->setProjectionMatrixAsPerspective(30.0, 16.0 / 9.0, 1.0, 2.0);
    }
};

// Reads the near plane back out of the projection matrix, so the camera must hold a perspective
// projection.
double perspectiveNear(osg::Camera* c) {
    double fovy, aspect, zn, zf;
    c->getProjectionMatrixAsPerspective(fovy, aspect, zn, zf);
    return zn;
}

TEST(CameraFitting, MemberFitsTheCompanionCameras) {
    kst_test::GfxFolderScope gfx;
    const struct {
        double eyeDistance;
        bool mainChanged;
    } rows[] = {{7356752.3142, true}, {kPolar - 1000.0, false}};
    // Each row gets a new Earth and new cameras, so a fit from the row before cannot satisfy the
    // checks.
    for (const auto& r : rows) {
        Earth earth{geo::MapNodeOptions{}};
        earth.updateAuxiliaryCameras();  // no main view: nothing
        CameraScene cams;
        cams.attach(earth);
        earth.pixelAspectRatio = 1.4222222f;
        osg::Camera* main = earth.mainView->getCamera();
        // The eye distance reaches the fit only through this matrix: the eye is on the x axis,
        // looking at the origin, so its distance from the centre is r.eyeDistance.
        main->setViewMatrixAsLookAt(osg::Vec3d(r.eyeDistance, 0, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
        earth.updateAuxiliaryCameras();
        const double mainNear = perspectiveNear(main);
        // Below the polar radius the main camera keeps its near plane, yet the checks after this
        // one hold for both rows: the companions are fitted either way.
        if (r.mainChanged)
            EXPECT_NEAR(mainNear, 24702.2, 0.5);
        else
            EXPECT_NEAR(mainNear, 1.0, 1e-6);
        // With automatic near and far left on, OSG's cull would replace the fitted planes.
        EXPECT_EQ(main->getComputeNearFarMode(), osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        EXPECT_NEAR(perspectiveNear(cams.sky.get()), r.eyeDistance, 1.0);
        EXPECT_NEAR(perspectiveNear(cams.flare.get()), 100000.0, 1.0);
        EXPECT_EQ(cams.sky->getViewMatrix(), main->getViewMatrix());
        EXPECT_EQ(cams.flare->getViewMatrix(), main->getViewMatrix());
        for (osg::Camera* c : {cams.hud.get(), cams.sky.get(), cams.flare.get()}) {
            ASSERT_NE(c->getViewport(), nullptr);
            EXPECT_EQ(c->getViewport()->x(), 10);
            EXPECT_EQ(c->getViewport()->height(), 1080);
        }
        // The aspect ratio stretches only the vertical extent, to about 1536, while the width
        // stays at 1920 pixels.
        for (osg::Camera* c : {cams.hud.get(), cams.overlay.get()}) {
            double left, right, bottom, top, zn, zf;
            ASSERT_TRUE(c->getProjectionMatrixAsOrtho(left, right, bottom, top, zn, zf));
            EXPECT_NEAR(right, 1920.0, 1e-6);
            EXPECT_NEAR(top, 1080.0 * 1.4222222, 1e-3);
            EXPECT_NEAR(zf, 10000.0, 1e-6);
        }
    }
}

TEST(TexturedQuad, VertexOrderCoordinatesAndOnePrimitiveSet) {
    KST::setTexturedQuadGeometry(nullptr, osg::Vec3f(), osg::Vec3f(), osg::Vec3f(), 0, 0, 1, 1);  // nothing
    osg::ref_ptr<osg::Geometry> g =
        KST::newTexturedQuadGeometry(osg::Vec3f(1, 2, 3), osg::Vec3f(4, 0, 0), osg::Vec3f(0, 5, 0), 0.1f, 0.2f, 0.9f,
                                     0.8f);
    // Filling the same geometry a second time must replace its contents; an appended primitive set
    // would make the count below 2.
    KST::setTexturedQuadGeometry(g.get(), osg::Vec3f(1, 2, 3), osg::Vec3f(4, 0, 0), osg::Vec3f(0, 5, 0), 0.1f, 0.2f,
                                 0.9f, 0.8f);
    auto* v = dynamic_cast<osg::Vec3Array*>(g->getVertexArray());
    ASSERT_TRUE(v && v->size() == 4u);
    // Counter-clockwise from the upper left: corner + height, corner, corner + width, corner +
    // both. The texture coordinates follow, with u going 0.1 to 0.9 along the width and v 0.2 to
    // 0.8 along the height.
    const osg::Vec3f corners[] = {{1, 7, 3}, {1, 2, 3}, {5, 2, 3}, {5, 7, 3}};
    const osg::Vec2f uv[] = {{0.1f, 0.8f}, {0.1f, 0.2f}, {0.9f, 0.2f}, {0.9f, 0.8f}};
    auto* t = dynamic_cast<osg::Vec2Array*>(g->getTexCoordArray(0));
    ASSERT_TRUE(t && t->size() == 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((*v)[i], corners[i]) << i;
        EXPECT_EQ((*t)[i], uv[i]) << i;
    }
    auto* n = dynamic_cast<osg::Vec3Array*>(g->getNormalArray());
    ASSERT_TRUE(n && n->size() == 1u);
    // One normal serves all four vertices: width x height is (0, 0, 20), of unit length (0, 0, 1).
    EXPECT_EQ((*n)[0], osg::Vec3f(0, 0, 1));
    EXPECT_EQ(n->getBinding(), osg::Array::BIND_OVERALL);
    auto* c = dynamic_cast<osg::Vec4Array*>(g->getColorArray());
    ASSERT_TRUE(c && c->size() == 1u);
    EXPECT_EQ(c->getBinding(), osg::Array::BIND_OFF);
    ASSERT_EQ(g->getNumPrimitiveSets(), 1u);
    auto* quad = dynamic_cast<osg::DrawArrays*>(g->getPrimitiveSet(0));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->getMode(), GLenum(GL_QUADS));
    EXPECT_EQ(quad->getFirst(), 0);
    EXPECT_EQ(quad->getCount(), 4);
}

TEST(TerrainClamp, PointsTakeTheElevationCacheHeight) {
    kst_test::GfxFolderScope gfx;
    kst_test::ElevationStoreScope store;
    ASSERT_TRUE(store.ok());
    Earth earth{geo::MapNodeOptions{}};
    const osg::EllipsoidModel& e = *earth.ellipsoid;
    // Takes longitude first, in degrees, whereas the ellipsoid model wants latitude first, in
    // radians.
    auto world = [&](double lon, double lat, double h) {
        osg::Vec3d p;
        e.convertLatLongHeightToXYZ(osg::DegreesToRadians(lat), osg::DegreesToRadians(lon), h, p.x(), p.y(), p.z());
        return p;
    };
    auto height = [&](const osg::Vec3d& p) {
        double lat, lon, h;
        e.convertXYZToLatLongHeight(p.x(), p.y(), p.z(), lat, lon, h);
        return h;
    };
    // The starts lie above, below and on the ellipsoid, since the clamped height must not depend
    // on the height a point came with.
    const struct {
        double lon, lat, startHeight;
    } rows[] = {{0.1, 0.05, 5000.0}, {0.3, -0.1, -200.0}, {0.45, 0.15, 0.0}, {40.0, 10.0, 900.0}};
    std::vector<osg::Vec3d> points;
    for (const auto& r : rows) points.push_back(world(r.lon, r.lat, r.startHeight));
    // Points are changed in place and keep their order, which lets the loop match them to rows by
    // index.
    earth.clampPointsToTerrain(points);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(height(points[i]), terrainHeightAt(rows[i].lon, rows[i].lat), 1e-3) << i;
    // Without relief in the store, merely dropping points onto the ellipsoid would pass the loop
    // above.
    EXPECT_GT(terrainHeightAt(0.1, 0.05), 0.0);  // the store has relief there
    EXPECT_EQ(terrainHeightAt(40.0, 10.0), 0.0);

    // clampToTerrain clamps position + offset.
    osg::Vec3d p = world(0.0, 0.0, 0.0);
    // The straight vector between the two surface points, so that p + offset is the point at (0.1,
    // 0.05) and not the one p starts from.
    const osg::Vec3d offset = world(0.1, 0.05, 0.0) - p;
    earth.clampToTerrain(p, offset);
    EXPECT_NEAR(height(p), terrainHeightAt(0.1, 0.05), 1e-3);
    // Height alone would not show a sideways shift; this compares the whole position and shows
    // that p ends at the offset point.
    EXPECT_NEAR((p - world(0.1, 0.05, terrainHeightAt(0.1, 0.05))).length(), 0.0, 1e-3);
}

}  // namespace
