// The Earth on a real preview window under Xvfb, drawn by a plain viewer on
// the Earth's own context.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <osg/Image>
#include <osgDB/DatabasePager>
#include <osgViewer/Viewer>

#include <gtest/gtest.h>

#include "globe/earth.h"
#include "globe_fixtures.h"
#include "platform/x11/window_system.h"
#include "support/test_stores.h"
#include "support/viewer_close.h"

namespace kst_test {

using KST::Earth;

constexpr int kWidth = 160, kHeight = 120;

// A shown top-level window with a child for the preview.
struct PreviewWindowScope {
    PreviewWindowScope() {
        if (!openWindowSystem()) return;
        preview.parent = createNativeWindow("kst globe test", NativeWindowKind::BorderlessPopup, 0, 0, kWidth, kHeight);
        if (!preview.parent) return;
        preview.window = createNativeChildWindow(preview.parent, 0, 0, kWidth, kHeight, 0);
        showNativeWindow(preview.parent, NativeShow::Normal);
        if (preview.window) showNativeWindow(preview.window, NativeShow::Normal);
    }
    ~PreviewWindowScope() {
        if (preview.window) destroyNativeWindow(preview.window);
        if (preview.parent) destroyNativeWindow(preview.parent);
    }
    bool ok() const { return preview.parent && preview.window; }
    KST::PreviewWindow preview;
};

// Waits until the pager has built what the frames asked for (two minutes at most: the
// pager's threads of a sanitizer build on busy cores can take many frames).
void renderSettled(osgViewer::Viewer& viewer) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        viewer.frame();
        osgDB::DatabasePager* pager = viewer.getDatabasePager();
        bool busy = pager && (pager->getFileRequestListSize() > 0 || pager->getDataToMergeListSize() > 0 ||
                              pager->requiresUpdateSceneGraph());
        for (unsigned t = 0; pager && t < pager->getNumDatabaseThreads(); ++t)
            busy = busy || pager->getDatabaseThread(t)->getActive();
        if (!busy && i > 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    viewer.frame();
}

// The Earth on a window, with the map layers of a registry pointing at the
// generated stores, drawn by a plain viewer on the Earth's context.
class EarthSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        stores_ = kst_test::testStores();
        ASSERT_FALSE(stores_.empty());
        ASSERT_TRUE(window_.ok());
        root_ = kst_test::makeTempFolder("kst_earthgl");
        std::filesystem::create_directories(root_ / "World");
        std::filesystem::create_symlink(stores_ / "image_geodetic.mbtiles", root_ / "World" / "World.mbtiles");
        std::ofstream(root_ / "registry.ini") << "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\World]\nMapDir="
                                              << (root_ / "World").string() << "/\n";
        setenv("KST_REGISTRY", (root_ / "registry.ini").c_str(), 1);
        KST::GraphicsSettings::level = 0;
        geo::MapNodeOptions options;
        options.setTerrainOptions(KST::GraphicsSettings::terrainOptions(true, false));  // flat map: no lighting
        earth_ = new Earth(options);
        KST::theEarth = earth_;
        KST::installMapLayerHooks();
        ASSERT_GE(earth_->initGraphics(&window_.preview, 0), 1);
        viewer_ = new osgViewer::Viewer;
        viewer_->setThreadingModel(osgViewer::Viewer::SingleThreaded);
        viewer_->setCameraManipulator(nullptr);
        osg::Camera* camera = viewer_->getCamera();
        camera->setGraphicsContext(earth_->graphicsContext.get());
        camera->setViewport(0, 0, kWidth, kHeight);
        camera->setClearColor(osg::Vec4(0, 0, 0, 1));
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        image_ = new osg::Image;
        camera->attach(osg::Camera::COLOR_BUFFER, image_.get());
        viewer_->setSceneData(earth_->mapRoot.get());
    }
    void TearDown() override {
        geo::closeViewer(viewer_, "the globe scene test");
        KST::theEarth = nullptr;
        delete earth_;
        unsetenv("KST_REGISTRY");
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    // The camera straight above a point, looking down, north up.
    void lookDown(double lonDeg, double latDeg, double altitudeM) {
        osg::Vec3d eye, centre, north;
        const osg::EllipsoidModel& e = *earth_->ellipsoid;
        e.convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), altitudeM, eye.x(),
                                    eye.y(), eye.z());
        e.convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), 0.0, centre.x(),
                                    centre.y(), centre.z());
        viewer_->getCamera()->setViewMatrixAsLookAt(eye, centre, osg::Vec3d(0, 0, 1));
        viewer_->getCamera()->setProjectionMatrixAsPerspective(30.0, double(kWidth) / kHeight, altitudeM * 0.01,
                                                               altitudeM * 4.0 + 2.0e7);
    }
    const uint8_t* pixel(int x, int y) const { return image_->data(x, y); }

    GfxFolderScope gfx_;
    PreviewWindowScope window_;
    std::filesystem::path stores_, root_;
    Earth* earth_ = nullptr;
    osg::ref_ptr<osgViewer::Viewer> viewer_;
    osg::ref_ptr<osg::Image> image_;
};

}  // namespace kst_test
