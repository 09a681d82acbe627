// Closing paging views many times over, each time with loading work left:
// every close ends (all of the pager's loading threads wake and are joined)
// and leaves the pager with nothing queued. A watchdog fails the run with the
// hanging step and the owner being closed named, instead of waiting for ever.
//
// - A view over the globe, opened and closed 200 times with terrain tiles
//   queued or loading, alternately a viewer and a composite viewer's view.
// - A bare pager whose loading threads are started by a burst of requests and
//   stopped at once, as a view closed within the frame that started them. The
//   pager's own cancel hangs here within a few thousand stops (a loading
//   thread taking the last request blocks the queue again after the cancel
//   woke it, and a thread that waits after that never wakes).
#include "geo/viewer_close.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <osg/FrameStamp>
#include <osgDB/DatabasePager>
#include <osgDB/ReadFile>
#include <osgViewer/CompositeViewer>
#include <osgViewer/Viewer>

#include "geo/geo.h"
#include "support/gl_context.h"
#include "support/hang_watchdog.h"
#include "support/test_stores.h"

namespace {

constexpr auto kStepLimit = std::chrono::seconds(30);

unsigned runningThreads(osgDB::DatabasePager* pager) {
    unsigned n = 0;
    for (unsigned i = 0; pager && i < pager->getNumDatabaseThreads(); ++i)
        n += pager->getDatabaseThread(i)->isRunning() ? 1 : 0;
    return n;
}

// What a closed pager must be: no thread left, nothing queued, not owned by a close.
void expectStopped(osgDB::DatabasePager* pager, const std::string& name) {
    EXPECT_EQ(runningThreads(pager), 0u) << name;
    EXPECT_EQ(pager->getFileRequestListSize(), 0u) << name;
    EXPECT_EQ(pager->getDataToCompileListSize(), 0u) << name;
    EXPECT_EQ(pager->getDataToMergeListSize(), 0u) << name;
    EXPECT_EQ(geo::viewerClosing(), nullptr) << name;
}

// ---- Views over the globe ----------------------------------------------------------

constexpr int kViewCycles = 200;
// A small view with a narrow field: the terrain refines deep (many tiles
// asked for) while a frame costs little. The context is made once: the test
// is about views and their pagers, and a new context per view would cost
// most of the time.
constexpr int kSize = 32;
constexpr double kFovDeg = 4.0;
constexpr double kEyeDistanceM = 9.0e6;
constexpr int kMaxFrames = 100;

const char* const kViewOwners[] = {"the stress test's viewer", "the stress test's composite viewer"};

// Tiles queued, loading or loaded and waiting to be handed to the scene.
bool tilesInFlight(osgDB::DatabasePager* pager) { return pager->getRequestsInProgress(); }

void lookAt(osg::Camera* camera, double lonDeg, double latDeg) {
    const double lon = osg::DegreesToRadians(lonDeg), lat = osg::DegreesToRadians(latDeg);
    const osg::Vec3d dir(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    camera->setViewMatrixAsLookAt(dir * kEyeDistanceM, osg::Vec3d(), osg::Vec3d(0, 0, 1));
}

// A single-threaded viewer with one view over `scene` on `gc`; `view` is the
// view that pages.
osg::ref_ptr<osgViewer::ViewerBase> openView(bool composite, osg::Node* scene, osg::GraphicsContext* gc,
                                             osgViewer::View*& view) {
    osg::ref_ptr<osgViewer::ViewerBase> viewer;
    if (composite) {
        osg::ref_ptr<osgViewer::CompositeViewer> cv = new osgViewer::CompositeViewer;
        view = new osgViewer::View;
        cv->addView(view);
        viewer = cv;
    } else {
        osg::ref_ptr<osgViewer::Viewer> v = new osgViewer::Viewer;
        view = v.get();
        viewer = v;
    }
    viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    osg::Camera* camera = view->getCamera();
    camera->setGraphicsContext(gc);
    camera->setViewport(0, 0, kSize, kSize);
    camera->setProjectionMatrixAsPerspective(kFovDeg, 1.0, 1000.0, 1e8);
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    view->setCameraManipulator(nullptr);
    view->setSceneData(scene);
    viewer->realize();
    return viewer;
}

TEST(ViewerClose, PagingViewsCloseWithTilesInFlight) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_FALSE(kst_test::testStores().empty());
    osg::ref_ptr<osg::GraphicsContext> gc = kst_test::makeOffscreenContext(kSize, kSize);
    if (!gc) GTEST_SKIP() << "no OpenGL context on this display";
    geo::MBTilesTileSourceOptions store;
    store.url() = (kst_test::testStores() / "image_geodetic.mbtiles").string();
    osg::ref_ptr<geo::Map> map = new geo::Map;
    map->addImageLayer(new geo::ImageLayer("base", store));

    kst_test::HangWatchdog watchdog(kStepLimit);
    int inFlightAtClose = 0;
    for (int cycle = 0; cycle < kViewCycles && !HasFailure(); ++cycle) {
        const bool composite = cycle % 2 == 1;
        const std::string name = std::string(kViewOwners[composite]) + ", cycle " + std::to_string(cycle);
        watchdog.step("opening " + name);
        // A fresh globe each time: nothing is loaded yet, so every view pages.
        osg::ref_ptr<geo::MapNode> mapNode = new geo::MapNode(map.get());
        osgViewer::View* view = nullptr;
        osg::ref_ptr<osgViewer::ViewerBase> viewer = openView(composite, mapNode.get(), gc.get(), view);
        osg::ref_ptr<osgDB::DatabasePager> pager = view->getDatabasePager();
        ASSERT_TRUE(pager.valid()) << name;

        // Closes at different moments: threads just started, loading, handing
        // over. Where the tiles in sight are all in, the eye moves on.
        watchdog.step("drawing " + name);
        const int minFrames = 1 + cycle % 4;
        double lonDeg = (cycle * 37) % 360 - 180.0, latDeg = (cycle * 23) % 120 - 60.0;
        for (int f = 0; f < kMaxFrames && (f < minFrames || !tilesInFlight(pager.get())); ++f) {
            if (f >= minFrames) lonDeg += 7.0;
            lookAt(view->getCamera(), lonDeg, latDeg);
            viewer->frame();
        }
        inFlightAtClose += tilesInFlight(pager.get()) ? 1 : 0;

        watchdog.step("closing " + name);
        view->getCamera()->setGraphicsContext(nullptr);  // the context stays for the next view
        geo::closeViewer(viewer, name.c_str());
        EXPECT_FALSE(viewer.valid()) << name;
        expectStopped(pager.get(), name);

        watchdog.step("releasing the globe of " + name);
        pager = nullptr;
        mapNode = nullptr;
    }
    EXPECT_EQ(inFlightAtClose, kViewCycles) << "closes with tiles queued, loading or waiting";
}

// ---- Pagers stopped within the frame that started them ------------------------------

constexpr int kPagerCycles = 800;
constexpr unsigned kLoadingThreads = 8;  // as the terrain runs on a machine with 8 cores

// Every file is an empty group at once: the loading threads race for the queue.
class InstantFiles : public osgDB::ReadFileCallback {
public:
    osgDB::ReaderWriter::ReadResult readNode(const std::string&, const osgDB::Options*) override {
        return new osg::Group;
    }
};

TEST(ViewerClose, PagersStoppedInTheFrameThatStartedThem) {
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
    options->setReadFileCallback(new InstantFiles);
    osg::ref_ptr<osg::Group> parent = new osg::Group;
    osg::NodePath path{parent.get()};
    osg::ref_ptr<osg::FrameStamp> frame = new osg::FrameStamp;
    frame->setFrameNumber(1);

    kst_test::HangWatchdog watchdog(kStepLimit);
    for (int cycle = 0; cycle < kPagerCycles && !HasFailure(); ++cycle) {
        const std::string name = "the stress test's pager, cycle " + std::to_string(cycle);
        watchdog.step("starting " + name);
        osg::ref_ptr<osgDB::DatabasePager> pager = osgDB::DatabasePager::create();
        while (pager->getNumDatabaseThreads() < kLoadingThreads)
            pager->addDatabaseThread(osgDB::DatabasePager::DatabaseThread::HANDLE_NON_HTTP, "loading");
        // The first request starts the threads; the rest follow while they start.
        std::vector<osg::ref_ptr<osg::Referenced>> requests(1 + cycle % 12);
        for (size_t i = 0; i < requests.size(); ++i)
            pager->requestNodeFile("file" + std::to_string(i), path, 1.0f, frame.get(), requests[i], options.get());

        watchdog.step("stopping " + name);
        geo::stopDatabasePager(pager.get(), name.c_str());
        expectStopped(pager.get(), name);
    }
}

}  // namespace
