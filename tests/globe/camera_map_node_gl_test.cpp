// The manipulator over the globe terrain of geo/ (the generated test stores)
// as the globe object uses it: attached to the map node, sent home by the
// view, zooming towards the terrain and going to a double-clicked point.
#include "globe/camera/manipulator.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <osgViewer/Viewer>

#include "geo/geo.h"
#include "support/gl_context.h"
#include "support/pager_settle.h"
#include "support/test_stores.h"
#include "tests/globe/camera_test_view.h"
#include "support/viewer_close.h"

namespace {

using KST::KSTEarthManipulator;
using KST::Viewpoint;
using GEA = osgGA::GUIEventAdapter;

constexpr int kWidth = 320, kHeight = 240;

double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

class CameraOverMapNode : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_FALSE(kst_test::testStores().empty());
        gc_ = kst_test::makeOffscreenContext(kWidth, kHeight);
        if (!gc_.valid()) GTEST_SKIP() << "no OpenGL context on this display";
        KSTEarthManipulator::setClock(fakeClock);
        fakeNow = 10.0;
        geo::MBTilesTileSourceOptions store;
        store.url() = (kst_test::testStores() / "image_geodetic.mbtiles").string();
        map_ = new geo::Map;
        map_->addImageLayer(new geo::ImageLayer("base", store));
        mapNode_ = new geo::MapNode(map_.get());

        kst_test::prepareTestView(viewer_, gc_.get(), kWidth, kHeight);
        viewer_.setSceneData(mapNode_.get());
        m_ = new KSTEarthManipulator;
        m_->getSettings()->setThrowingEnabled(false);
        m_->setNode(mapNode_.get());
        viewer_.setCameraManipulator(m_.get());  // sends the view home
        viewer_.realize();
    }
    void TearDown() override { KSTEarthManipulator::setClock(nullptr); }

    // Frames until the database pager has nothing left to load.
    void settle() {
        kst_test::settlePager(viewer_, 300, 3, [] { fakeNow += 1.0 / 64.0; });
    }

    osg::ref_ptr<osg::GraphicsContext> gc_;
    osg::ref_ptr<geo::Map> map_;
    osg::ref_ptr<geo::MapNode> mapNode_;
    osgViewer::Viewer viewer_;
    kst_test::ViewerCloseGuard closeViewer_{viewer_, "the camera over the map node test"};
    osg::ref_ptr<KSTEarthManipulator> m_;
};

TEST_F(CameraOverMapNode, AttachesToTheMapNodeAndNavigatesOverItsTerrain) {
    EXPECT_EQ(m_->getNode(), mapNode_.get());
    Viewpoint vp = m_->getViewpoint();
    EXPECT_NEAR(vp.focalPoint.x(), -90.0, 1e-6);  // home
    EXPECT_NEAR(vp.pitch, -89.0, 1e-6);
    m_->setViewpoint(Viewpoint(osg::Vec3d(30, 20, 0), 0, -90, 2e6), 0.0, 0.0, true);
    settle();
    viewer_.getCamera()->setCullMask(0);  // the tiles are loaded: no more drawing needed

    // The view axis meets the terrain at the focal point.
    osg::Vec3d hit;
    const osg::Vec3d dir = m_->getEyeRotation() * osg::Vec3d(0, 0, -1);
    ASSERT_TRUE(m_->intersect(m_->getEyePosition(), m_->getEyePosition() + dir * 1e8, hit));
    EXPECT_LT((hit - m_->getCenter()).length(), 100.0);

    // A wheel notch towards the globe: 0.2 s of zooming in.
    const double before = m_->getDistance();
    viewer_.getEventQueue()->mouseScroll(GEA::SCROLL_DOWN, viewer_.getEventQueue()->getTime() - 0.001);
    for (int i = 0; i < 20; ++i) {
        fakeNow += 1.0 / 64.0;
        viewer_.frame();
    }
    EXPECT_NEAR(m_->getDistance(), before * std::pow(1.0 - 1.5 / 64.0, 13), before * 1e-9);

    // A double click goes to the terrain point under the pointer.
    osgGA::EventQueue* q = viewer_.getEventQueue();
    const double t = q->getTime();
    q->mouseButtonPress(240, 180, 1, t - 0.4);
    q->mouseButtonRelease(240, 180, 1, t - 0.3);
    q->mouseDoubleButtonPress(240, 180, 1, t - 0.2);
    q->mouseButtonRelease(240, 180, 1, t - 0.1);
    const osg::Vec3d wasFocal = m_->getViewpoint().focalPoint;
    const double wasRange = m_->getDistance();
    fakeNow += 1.0 / 64.0;
    viewer_.frame();
    vp = m_->getViewpoint();
    EXPECT_GT(vp.focalPoint.x(), wasFocal.x() + 0.5);  // right of the centre: east
    EXPECT_GT(vp.focalPoint.y(), wasFocal.y() + 0.5);  // above the centre: north
    EXPECT_NEAR(vp.range, wasRange * 0.4, wasRange * 1e-6);
}

}  // namespace
