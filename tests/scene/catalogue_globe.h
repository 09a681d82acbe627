// catalogue_globe.h: a stand-in globe for the catalogue's display tests: a
// WGS84 ellipsoid (fake_earth.h), an off-screen view whose camera follows the
// catalogue's setViewpointClamped, and the catalogue's globe hooks pointed at
// it (objects hung into the view, frames rendered and read back).
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <osg/Image>
#include <osgViewer/Viewer>

#include "fake_earth.h"
#include "files/message_boxes.h"
#include "project/globe_view.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/object.h"
#include "support/gl_context.h"
#include "support/viewer_close.h"

// Draws catalogue objects over an ellipsoid in an off-screen view and answers the catalogue's
// globe, message box and viewpoint calls while it lives. The constructor installs hooks that find
// the instance through a static pointer, so only one instance may be alive at a time. Objects come
// in through add, look places the camera, and render updates the objects, draws one frame and
// hands back its pixels. Without an OpenGL context the hooks still record their calls, but render
// returns 0.
class CatalogueGlobeView {
public:
    // width x height off-screen frames; valid() is false without an OpenGL context.
    CatalogueGlobeView(int width, int height) : width_(width), height_(height) {
        // Set before the hooks are installed: they capture nothing and dereference current()
        // without a check.
        current() = this;
        root_ = new osg::Group;
        CatalogueGlobe g{};
        g.earth = earth();
        g.addObjectToGlobe = [](KST::Earth*, KST::Object* o) { current()->add(o); };
        g.removeObjectFromGlobe = [](KST::Earth*, KST::Object* o) { return current()->remove(o); };
        g.setGlobeSunPosition = [](KST::Earth*, double lat, double lon) { current()->sun = {lat, lon}; };
        g.renderViewFrame = [] { ++current()->viewFrames; };
        g.renderGlobeFrame = [](KST::Earth*, uint8_t* bgr, int w, int h) { return current()->render(bgr, w, h); };
        setCatalogueGlobe(g);
        MessageBoxServices boxes{};
        // The comma operator counts the message first and then gives 2 as the answer, so no box
        // waits for a user.
        boxes.messageRequester = [](const char16_t*, int) { return ++current()->messages, 2; };
        setMessageBoxServices(boxes);
        GlobeViewServices view{};
        // Only the first five values are used; the sixth and the integer are dropped.
        view.setViewpointClamped = [](const double v[6], int) { current()->look(v[0], v[1], v[2], v[3], v[4]); };
        setGlobeViewServices(view);
        // Leaving here keeps the hooks installed but gc_ empty, so valid() is false.
        if (!std::getenv("DISPLAY")) return;
        gc_ = kst_test::makeOffscreenContext(width, height);
        if (!gc_.valid()) return;
        // Single-threaded, so frame() culls and draws on the calling thread and shot_ is filled
        // when render reads it.
        viewer_.setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* camera = viewer_.getCamera();
        camera->setGraphicsContext(gc_.get());
        camera->setViewport(0, 0, width, height);
        camera->setClearColor(osg::Vec4(0.1f, 0.2f, 0.4f, 1));
        camera->setProjectionMatrixAsPerspective(30.0, double(width) / height, 1000.0, 1e8);
        // Keeps the planes at 1000 and 1e8; by default OSG refits them to the scene's bounds while
        // culling.
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        shot_ = new osg::Image;
        shot_->allocateImage(width, height, 1, GL_RGB, GL_UNSIGNED_BYTE);
        // OSG copies the colour buffer into an attached image after drawing, which is where render
        // gets its pixels.
        camera->attach(osg::Camera::COLOR_BUFFER, shot_.get());
        viewer_.setSceneData(root_.get());
        viewer_.realize();
    }
    ~CatalogueGlobeView() {
        // The hooks go before the pointer is cleared, since a hook called afterwards would
        // dereference null.
        setCatalogueGlobe(CatalogueGlobe{});
        setMessageBoxServices(MessageBoxServices{});
        setGlobeViewServices(GlobeViewServices{});
        current() = nullptr;
    }
    bool valid() const { return gc_.valid(); }
    KST::Earth* earth() { return fake_.earth(); }

    void add(KST::Object* o) {
        // Only the pointer is kept, so an object must be removed before it is deleted; render
        // calls update() on each entry.
        objects_.push_back(o);
        if (o->node) root_->addChild(o->node.get());
        if (o->secondaryNode) root_->addChild(o->secondaryNode.get());
    }
    bool remove(KST::Object* o) {
        for (auto it = objects_.begin(); it != objects_.end(); ++it)
            if (*it == o) {
                root_->removeChild(o->node.get());
                if (o->secondaryNode) root_->removeChild(o->secondaryNode.get());
                // The erase invalidates the iterator, so the method returns at once; an object
                // added twice loses one entry per call.
                objects_.erase(it);
                return true;
            }
        return false;
    }
    bool holds(const KST::Object* o) const {
        for (const KST::Object* x : objects_)
            if (x == o) return true;
        return false;
    }
    // Camera of a viewpoint: focal point on the ellipsoid, heading from north, pitch from straight down.
    void look(double latDeg, double lonDeg, double range, double headingDeg, double pitchDeg) {
        lastView = {latDeg, lonDeg, range, headingDeg, pitchDeg};
        osg::EllipsoidModel* e = fake_.ellipsoid.get();
        osg::Vec3d f;
        e->convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), 0, f.x(), f.y(),
                                     f.z());
        osg::Matrixd local;
        // The matrix's axes at the focal point are east, north and up; transform3x3 below leaves
        // out its translation, as directions need.
        e->computeLocalToWorldTransformFromXYZ(f.x(), f.y(), f.z(), local);
        const osg::Vec3d east = osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), local);
        const osg::Vec3d north = osg::Matrixd::transform3x3(osg::Vec3d(0, 1, 0), local);
        const osg::Vec3d up = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, 1), local);
        const double h = osg::DegreesToRadians(headingDeg), p = osg::DegreesToRadians(pitchDeg);
        // Heading 0 looks north, 90 looks east.
        const osg::Vec3d ahead = north * std::cos(h) + east * std::sin(h);
        // Pitch 0 gives -up, straight down; pitch 90 gives ahead, along the horizon.
        const osg::Vec3d dir = ahead * std::sin(p) - up * std::cos(p);
        // Stays at right angles to dir. At pitch 0 it equals ahead, where plain up would be
        // parallel to the view and leave the camera's roll undefined.
        const osg::Vec3d camUp = ahead * std::cos(p) + up * std::sin(p);
        viewer_.getCamera()->setViewMatrixAsLookAt(f - dir * range, f, camUp);
    }
    // One frame read back as B, G, R rows top first (the globe's renderFrame).
    int render(uint8_t* bgr, int w, int h) {
        // shot_ has one fixed size, so a request for another size is refused.
        if (!valid() || w != width_ || h != height_) return 0;
        for (KST::Object* o : objects_) o->update();
        viewer_.frame();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Row 0 of an OSG image is the bottom one, so output row 0 reads row h - 1.
                const uint8_t* s = shot_->data(x, h - 1 - y);
                uint8_t* d = bgr + (size_t(y) * w + x) * 3;
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
        return 1;
    }
    // Screen position (top-left origin) of a world point in the last camera.
    osg::Vec2d screenOf(double latDeg, double lonDeg, double altM) const {
        osg::Vec3d w;
        fake_.ellipsoid->convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), altM,
                                                   w.x(), w.y(), w.z());
        const osg::Camera* c = viewer_.getCamera();
        // OSG multiplies row vectors from the left, so view, projection and window apply in that
        // order, with the perspective division included. The window's origin is at the bottom,
        // hence the flip below.
        const osg::Vec3d s =
            w * c->getViewMatrix() * c->getProjectionMatrix() * c->getViewport()->computeWindowMatrix();
        return {s.x(), height_ - s.y()};
    }

    struct View {
        double lat = 0, lon = 0, range = 0, heading = 0, pitch = 0;
    } lastView;
    struct Sun {
        double lat = 0, lon = 0;
    } sun;
    // Counts calls of the renderViewFrame hook, which draws nothing; render does not raise it.
    int viewFrames = 0;
    int messages = 0;

private:
    static CatalogueGlobeView*& current() {
        static CatalogueGlobeView* v = nullptr;
        return v;
    }
    FakeEarth fake_;
    int width_, height_;
    osg::ref_ptr<osg::GraphicsContext> gc_;
    osgViewer::Viewer viewer_;
    // Declared after viewer_, which it refers to, so it is destroyed first.
    kst_test::ViewerCloseGuard closeViewer_{viewer_, "the catalogue globe view"};
    osg::ref_ptr<osg::Group> root_;
    osg::ref_ptr<osg::Image> shot_;
    std::vector<KST::Object*> objects_;
};
