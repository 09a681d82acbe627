// The view of the camera's display tests: a single-threaded viewer drawing
// into a frame-buffer object of an offscreen context, with a fixed projection
// (picks read it) and an event queue in window pixels, y upwards.
#pragma once

#include <osgViewer/Viewer>

namespace kst_test {

constexpr double kTestViewFovyDeg = 30.0;

inline void prepareTestView(osgViewer::Viewer& viewer, osg::GraphicsContext* gc, int width, int height) {
    viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
    osg::Camera* camera = viewer.getCamera();
    camera->setGraphicsContext(gc);
    camera->setViewport(0, 0, width, height);
    camera->setClearColor(osg::Vec4(0, 0, 0, 1));
    camera->setProjectionMatrixAsPerspective(kTestViewFovyDeg, double(width) / height, 100.0, 1e8);
    camera->setComputeNearFarMode(osg::Camera::DO_NOT_COMPUTE_NEAR_FAR);
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    osgGA::GUIEventAdapter* state = viewer.getEventQueue()->getCurrentEventState();
    state->setWindowRectangle(0, 0, width, height);
    state->setInputRange(0, 0, width, height);
    state->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS);
}

}  // namespace kst_test
