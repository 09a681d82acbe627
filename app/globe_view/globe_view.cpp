// The globe view: a top-level window of the platform layer, an OpenGL child
// window over its client area that OpenSceneGraph renders into, and the
// window's events turned into orbit moves.
//
// Frames are drawn on the window's 25 ms timer while something changed or
// the database pager still builds or hands over tiles, so an idle view
// costs nothing. With a frame count the loop draws without waiting.
#include "app/globe_view/app.h"

#include <chrono>
#include <thread>

#include <osg/Image>
#include <osgDB/DatabasePager>
#include <osgViewer/Viewer>

#include "app/globe_view/gl_view_x11.h"
#include "geo/viewer_close.h"
#include "platform/x11/window_system.h"

namespace {

const osg::Vec4 kSpaceColour(0.02f, 0.02f, 0.06f, 1.0f);
constexpr int32_t kViewableTimeoutMs = 5000;
constexpr int32_t kTileSettleTimeoutMs = 20000;

// Reads the back buffer after each frame's drawing, before the swap.
class FrameGrab : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo& info) const override {
        const osg::Viewport* vp = info.getCurrentCamera()->getViewport();
        if (!vp) return;
        image_->readPixels(int(vp->x()), int(vp->y()), int(vp->width()), int(vp->height()), GL_RGB,
                           GL_UNSIGNED_BYTE);
    }
    const osg::Image& image() const { return *image_; }

private:
    osg::ref_ptr<osg::Image> image_ = new osg::Image;
};

// True while the pager has tiles to read or is reading one.
bool pagerReading(osgDB::DatabasePager* pager) {
    if (!pager) return false;
    if (pager->getFileRequestListSize() > 0) return true;
    for (unsigned i = 0; i < pager->getNumDatabaseThreads(); ++i)
        if (pager->getDatabaseThread(i)->getActive()) return true;
    return false;
}

bool pagerBusy(osgDB::DatabasePager* pager) {
    return pager && (pagerReading(pager) || pager->getDataToMergeListSize() > 0 || pager->requiresUpdateSceneGraph());
}

// Waits until the tiles asked for so far are built (bounded).
void waitForTiles(osgDB::DatabasePager* pager) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTileSettleTimeoutMs);
    while (pagerReading(pager) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

struct ViewState {
    GlobeOrbit orbit;
    int32_t width = 0, height = 0;
    bool dragging = false;
    int32_t lastX = 0, lastY = 0;
    bool changed = true;
    bool closed = false;
};

void handleEvent(const NativeEvent& e, ViewState& s, GlView& gl) {
    switch (e.kind) {
    case NativeEventKind::ButtonDown:
        if (e.button == int32_t(NativeButton::Left)) s.dragging = true, s.lastX = e.x, s.lastY = e.y;
        break;
    case NativeEventKind::ButtonUp:
        if (e.button == int32_t(NativeButton::Left)) s.dragging = false;
        break;
    case NativeEventKind::MouseMove:
        if (s.dragging && (e.modifierState & kNativeLeftHeld)) {
            dragGlobeOrbit(s.orbit, e.x - s.lastX, e.y - s.lastY, s.height);
            s.lastX = e.x, s.lastY = e.y;
            s.changed = true;
        }
        break;
    case NativeEventKind::Wheel:
        zoomGlobeOrbit(s.orbit, e.key);
        s.changed = true;
        break;
    case NativeEventKind::Resized:
        if (e.width > 0 && e.height > 0) {
            s.width = e.width, s.height = e.height;
            resizeNativeWindow(gl.window, e.width, e.height);
            gl.context->resized(0, 0, e.width, e.height);
            s.changed = true;
        }
        break;
    case NativeEventKind::Close:
        s.closed = true;
        break;
    default:
        break;
    }
}

void drawFrame(osgViewer::Viewer& viewer, const ViewState& s) {
    osg::Camera* camera = viewer.getCamera();
    camera->setViewport(0, 0, s.width, s.height);
    camera->setViewMatrix(globeViewMatrix(s.orbit));
    camera->setProjectionMatrix(globeProjectionMatrix(s.orbit, s.width, s.height));
    viewer.frame();
}

void setUpViewer(osgViewer::Viewer& viewer, osg::Node* scene, GlView& gl, FrameGrab* grab, const ViewState& s) {
    viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);  // the context stays on this thread
    viewer.setKeyEventSetsDone(0);
    viewer.setQuitEventSetsDone(false);
    viewer.setCameraManipulator(nullptr);
    osg::Camera* camera = viewer.getCamera();
    camera->setGraphicsContext(gl.context.get());
    camera->setViewport(0, 0, s.width, s.height);
    camera->setClearColor(kSpaceColour);
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    camera->setDrawBuffer(GL_BACK);
    camera->setReadBuffer(GL_BACK);
    if (grab) camera->setFinalDrawCallback(grab);
    viewer.setSceneData(scene);
    viewer.realize();
}

}  // namespace

GlobeViewStatus runGlobeView(osg::Node* scene, const GlobeViewOptions& options) {
    if (!openWindowSystem()) return GlobeViewStatus::NoDisplay;
    ViewState s;
    s.width = options.width, s.height = options.height;
    NativeWindow* top = createNativeWindow("Kestrane 19", NativeWindowKind::Framed, 0, 0, s.width, s.height);
    if (!top) return GlobeViewStatus::NoDisplay;
    GlView gl;
    if (!createGlView(top, s.width, s.height, gl)) {
        destroyNativeWindow(top);
        return GlobeViewStatus::NoOpenGL;
    }
    showNativeWindow(top, NativeShow::Normal);
    showNativeWindow(gl.window, NativeShow::Normal);
    waitUntilViewable(gl.window, kViewableTimeoutMs);

    osg::ref_ptr<FrameGrab> grab = options.snapshotPath.empty() ? nullptr : new FrameGrab;
    GlobeViewStatus status = GlobeViewStatus::Ok;
    {
        osgViewer::Viewer viewer;
        setUpViewer(viewer, scene, gl, grab.get(), s);
        osgDB::DatabasePager* pager = viewer.getDatabasePager();
        int32_t drawn = 0;
        NativeEvent e{};
        while (!s.closed) {
            // Everything that is waiting first, then a frame when one is due.
            bool connected = true;
            while ((connected = nextNativeEvent(top, &e, false)) && e.kind != NativeEventKind::NoEvent)
                handleEvent(e, s, gl);
            if (!connected || s.closed) break;
            if (options.frames > 0) {
                if (drawn > 0) waitForTiles(pager);
                drawFrame(viewer, s);
                if (++drawn >= options.frames) break;
                continue;
            }
            if (!nextNativeEvent(top, &e, true)) break;
            handleEvent(e, s, gl);
            if (e.kind == NativeEventKind::Timer && (s.changed || pagerBusy(pager))) {
                s.changed = false;
                drawFrame(viewer, s);
                ++drawn;
            }
        }
        // A still shows the view as it was left, even when the close request
        // came before the timer drew the last change.
        if (grab && s.closed && s.changed) {
            drawFrame(viewer, s);
            ++drawn;
        }
        if (grab && (drawn == 0 || !writeSnapshot(grab->image(), options.snapshotPath)))
            status = GlobeViewStatus::SnapshotFailed;
        geo::closeViewer(viewer, "the globe view");
    }
    gl.context = nullptr;
    destroyNativeWindow(gl.window);
    destroyNativeWindow(top);
    return status;
}
