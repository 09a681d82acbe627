// The map node alone in a plain viewer on an offscreen context: the peer the
// globe benchmarks measure the program's frame against. The view is the
// terrain benchmark's (3.2 equatorial radii out, 45 degrees east), and the
// viewer has drawn 300 frames, so its tiles are in.
#pragma once

#include <osg/GraphicsContext>
#include <osgViewer/Viewer>

#include "geo/geo.h"
#include "tests/geo/terrain_views.h"
#include "tests/support/viewer_close.h"

namespace kst_bench {

class PlainTerrainViewer {
public:
    // landMask: the program's land mask bound too, as the program's map binds it.
    PlainTerrainViewer(int w, int h, bool landMask = false) : gc_(kst_test::makeOffscreenContext(w, h)) {
        if (!gc_) return;
        mapNode_ = kst_test::demoMapNode(KST_DEMO_MAPS, landMask);
        viewer_.setThreadingModel(osgViewer::Viewer::SingleThreaded);
        // Left to itself a single-threaded viewer binds the calling thread to
        // the first processor, and every GL context made on it afterwards (the
        // program's globe measured beside this peer) then rasterises on that
        // one processor: the globe's rows ran 4 times slower after this row.
        viewer_.setUseConfigureAffinity(false);
        osg::Camera* c = viewer_.getCamera();
        c->setGraphicsContext(gc_.get());
        c->setViewport(0, 0, w, h);
        c->setProjectionMatrixAsPerspective(kst_test::kViewFovDeg, double(w) / h, 1.0, 1e8);
        c->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        viewer_.setSceneData(mapNode_.get());
        viewer_.realize();
        c->setViewMatrixAsLookAt(osg::Vec3d(3.2 * osg::WGS_84_RADIUS_EQUATOR, 0, 0) *
                                     osg::Matrixd::rotate(osg::DegreesToRadians(45.0), 0, 0, 1),
                                 osg::Vec3d(), osg::Vec3d(0, 0, 1));
        for (int i = 0; i < 300; ++i) viewer_.frame();
    }
    // False when no OpenGL context could be made.
    bool ready() const { return gc_.valid(); }
    void frame() { viewer_.frame(); }
    osg::Camera* camera() { return viewer_.getCamera(); }

private:
    osg::ref_ptr<osg::GraphicsContext> gc_;
    osg::ref_ptr<geo::MapNode> mapNode_;
    osgViewer::Viewer viewer_;
    kst_test::ViewerCloseGuard closeViewer_{viewer_, "the terrain benchmark"};
};

}  // namespace kst_bench
