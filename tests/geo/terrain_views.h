// The two views of the globe that the triangle-budget test and the terrain
// benchmark share: the whole globe, and a low view over the demo mountains,
// both at 1280 x 720 on a frame-buffer object, over the demo stores of the
// build (base map "BlueMarble", heights "LandHeight10", land mask "LandMask").
#pragma once

#include <cmath>
#include <string>

#include <osg/Image>
#include <osgDB/DatabasePager>
#include <osgUtil/RenderStage>
#include <osgUtil/SceneView>
#include <osgUtil/Statistics>
#include <osgViewer/Renderer>
#include <osgViewer/Viewer>

#include "geo/geo.h"
#include "tests/support/gl_context.h"
#include "tests/support/pager_settle.h"
#include "tests/support/viewer_close.h"

namespace kst_test {

constexpr int kViewWidth = 1280, kViewHeight = 720;
constexpr double kViewFovDeg = 30.0;
constexpr GLenum kRasterizerDiscard = 0x8C89;  // GL_RASTERIZER_DISCARD

enum class GlobeView { WholeGlobe, LowOverMountains };

inline osg::Vec3d worldAt(const osg::EllipsoidModel& e, double lonDeg, double latDeg, double h) {
    osg::Vec3d p;
    e.convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), h, p.x(), p.y(), p.z());
    return p;
}

// The demo land mask ("LandMask") as the program's map layers bind it:
// shared under its own sampler and matrix names on image unit 13, hidden.
inline osg::ref_ptr<geo::ImageLayer> demoLandMaskLayer(const std::string& mapsDir) {
    geo::MBTilesTileSourceOptions mask;
    mask.url() = mapsDir + "/LandMask/LandMask.mbtiles";
    geo::ImageLayerOptions options("LandMask", mask);
    options.shared() = true;
    options.visible() = false;
    options.shareTexUniformName() = std::string("landMaskTexture0");
    options.shareTexMatUniformName() = std::string("landMaskMatrix0");
    osg::ref_ptr<geo::ImageLayer> layer = new geo::ImageLayer(options);
    layer->setShareImageUnit(13);
    return layer;
}

// The map node over the demo stores in `mapsDir`, with the default level's
// tiles (31 x 31 vertices); with the land mask bound after the base map when asked.
inline osg::ref_ptr<geo::MapNode> demoMapNode(const std::string& mapsDir, bool landMask = false) {
    osg::ref_ptr<geo::Map> map = new geo::Map;
    geo::MBTilesTileSourceOptions base;
    base.url() = mapsDir + "/BlueMarble/BlueMarble.mbtiles";
    map->addImageLayer(new geo::ImageLayer("BlueMarble", base));
    if (landMask) map->addImageLayer(demoLandMaskLayer(mapsDir).get());
    geo::MBTilesTileSourceOptions height;
    height.url() = mapsDir + "/LandHeight10/LandHeight10.mbtiles";
    map->addElevationLayer(new geo::ElevationLayer("LandHeight10", height));
    geo::MPTerrainEngineOptions terrain;
    terrain.tileSize() = 31;
    geo::MapNodeOptions options;
    options.setTerrainOptions(terrain);
    return new geo::MapNode(map.get(), options);
}

// One single-threaded viewer on a 1280 x 720 frame-buffer object.
struct ViewScene {
    osg::ref_ptr<osg::GraphicsContext> gc = makeOffscreenContext(kViewWidth, kViewHeight);
    osgViewer::Viewer viewer;
    ViewerCloseGuard closeViewer{viewer, "the terrain view"};
    osg::ref_ptr<osg::Image> shot = new osg::Image;
    // rasterize false: triangles are culled, counted and sent, but no pixel
    // is drawn (fast, for counting).
    explicit ViewScene(bool rasterize = true) {
        if (!gc) return;
        viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* c = viewer.getCamera();
        c->setGraphicsContext(gc.get());
        c->setViewport(0, 0, kViewWidth, kViewHeight);
        c->setProjectionMatrixAsPerspective(kViewFovDeg, double(kViewWidth) / kViewHeight, 1.0, 1e8);
        c->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        if (!rasterize) c->getOrCreateStateSet()->setMode(kRasterizerDiscard, osg::StateAttribute::ON);
        shot->allocateImage(kViewWidth, kViewHeight, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        c->attach(osg::Camera::COLOR_BUFFER, shot.get());
        viewer.realize();
        // Tiles are drawn the frame after they arrive, compiled as they are drawn.
        if (osgDB::DatabasePager* p = viewer.getDatabasePager()) p->setDoPreCompile(false);
    }
    void lookAt(const osg::EllipsoidModel& e, GlobeView view) {
        if (view == GlobeView::WholeGlobe) {
            viewer.getCamera()->setViewMatrixAsLookAt(osg::Vec3d(3.2 * osg::WGS_84_RADIUS_EQUATOR, 0, 0) *
                                                          osg::Matrixd::rotate(osg::DegreesToRadians(45.0), 0, 0, 1),
                                                      osg::Vec3d(), osg::Vec3d(0, 0, 1));
        } else {
            const osg::Vec3d peak = worldAt(e, 10.546875, 45.703125, 2000.0);
            const osg::Vec3d eye = worldAt(e, 10.55, 45.55, 9000.0);
            viewer.getCamera()->setViewMatrixAsLookAt(eye, peak, e.computeLocalUpVector(eye.x(), eye.y(), eye.z()));
        }
    }
    // Frames until the pager is quiet (at most `maxFrames`).
    void settle(int maxFrames = 2000) { kst_test::settlePager(viewer, maxFrames); }
    // Triangles drawn by the last frame.
    unsigned drawnTriangles() {
        auto* r = dynamic_cast<osgViewer::Renderer*>(viewer.getCamera()->getRenderer());
        osgUtil::Statistics stats;
        if (r && r->getSceneView(0)) r->getSceneView(0)->getRenderStage()->getStats(stats);
        unsigned n = 0;
        for (const auto& m : stats.getPrimitiveCountMap())
            if (m.first == GL_TRIANGLES) n += m.second / 3;
        return n;
    }
};

}  // namespace kst_test
