// The view adapter: selection marks, picking and projection through the main
// camera's pixel ray, mouse input into the main view's event queue, resizing.
#include "globe/view_adapter.h"

#include <osg/Camera>
#include <osg/MatrixTransform>
#include <osg/Viewport>
#include <osgGA/EventQueue>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "globe/earth.h"
#include "scene/object.h"
#include "scene/object_callbacks.h"
#include "scene/routes/itinerary.h"

namespace KST {

namespace {

// Connects window pixels with objects and positions in the 3D view. Projection multiplies a world
// point by one matrix built from the main camera; finding a globe position runs the inverse way,
// turning a pixel into a world segment that is tested against the map. 3D objects and route
// markers are found through the view's own intersection test and then filtered by whether they
// face the camera. The two selection pointers are the adapter's own state, and changing them
// writes the selection states of the objects involved. Mouse and size calls go on to the event
// queues of the views.
constexpr osg::Node::NodeMask kPickMask = NodeMaskBits::kPickable;

// M = view x projection x window of the main camera.
osg::Matrixd pixelMatrix(const osg::Camera* camera) {
    // OSG multiplies row vectors from the left, so world * M gives the pixel and pixel *
    // inverse(M) the world point. Without a viewport the result stays in normalized device
    // coordinates.
    osg::Matrixd m = camera->getViewMatrix() * camera->getProjectionMatrix();
    if (camera->getViewport()) m = m * camera->getViewport()->computeWindowMatrix();
    return m;
}

// The nearest hit of a segment with the node; false when none.
bool firstHit(osg::Node* node, const osg::Vec3d& start, const osg::Vec3d& end, osg::Vec3d& hit) {
    // Hits are sorted from the segment's start, so start must be the end nearer the viewer for the
    // visible surface to come first.
    osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector = new osgUtil::LineSegmentIntersector(start, end);
    osgUtil::IntersectionVisitor visitor(intersector.get());
    node->accept(visitor);
    if (!intersector->containsIntersections()) return false;
    hit = intersector->getFirstIntersection().getWorldIntersectPoint();
    return true;
}

// Intersections of the main view at a window pixel below a group, pickable nodes only.
osgUtil::LineSegmentIntersector::Intersections viewHits(osgViewer::View* view, osg::Group* group, double x,
                                                        double y) {
    osgUtil::LineSegmentIntersector::Intersections hits;
    // front() below needs a path; a group that hangs in the scene more than once is tested along
    // its first path.
    if (!group || group->getParentalNodePaths().empty()) return hits;
    view->computeIntersections(view->getCamera(), osgUtil::Intersector::WINDOW, float(x), float(y),
                               group->getParentalNodePaths().front(), hits, kPickMask);
    return hits;
}

bool facesCamera(const Earth& earth, double lat, double lon, double alt) {
    double distance = 0.0, cosine = 1.0;
    earth.distanceFromCamera(lat, lon, alt, distance, cosine);
    return cosine >= 0.0;
}

}  // namespace

// ---- 1. Selection ----------------------------------------------------------------------

void EarthViewAdapter::setHighlighted(Object* object) {
    // With A both current and highlighted, highlighting B puts A back to state 1 and B to 2;
    // highlighting null then drops B to 0.
    if (highlighted && highlighted != object)
        highlighted->setSelectionState(highlighted == current ? kSelectionCurrent : kSelectionNone);
    highlighted = object;
    if (object) object->setSelectionState(kSelectionHighlighted);
}

void EarthViewAdapter::setCurrent(Object* object) {
    if (current && current != object) {
        current->setSelectionState(kSelectionNone);
        // The old current object has just been set to state 0, so it must not remain recorded as
        // highlighted.
        if (current == highlighted) highlighted = nullptr;
    }
    current = object;
    if (object) object->setSelectionState(kSelectionCurrent);
}

// ---- 2. Picking and projection -----------------------------------------------------------

bool EarthViewAdapter::ready() const { return earth && earth->viewer.valid() && earth->mainView.valid(); }

bool EarthViewAdapter::hitsGlobe(double x, double y) const {
    if (!ready() || !earth->ellipsoid || !earth->mapNode) return true;
    const osg::Matrixd inverse = osg::Matrixd::inverse(pixelMatrix(earth->mainView->getCamera()));
    osg::Vec3d hit;
    // Window depth 0 is the near plane and 1 the far plane. Depth -1 lies on the same ray between
    // the eye and the near plane, at a distance of about 5 for near 10 and far 1000, so the
    // segment starts before anything drawn.
    return firstHit(earth->mapNode.get(), osg::Vec3d(x, y, -1.0) * inverse, osg::Vec3d(x, y, 1.0) * inverse, hit);
}

void EarthViewAdapter::screenToGeoAltitude(double x, double y, double& latitude, double& longitude,
                                           double& altitude) const {
    if (!ready() || !earth->ellipsoid || !earth->mapNode) return;
    const osg::Matrixd m = pixelMatrix(earth->mainView->getCamera());
    const osg::Matrixd inverse = osg::Matrixd::inverse(m);
    osg::Vec3d hit;
    bool found = firstHit(earth->mapNode.get(), osg::Vec3d(x, y, -1.0) * inverse, osg::Vec3d(x, y, 1.0) * inverse, hit);
    if (!found) {
        // Beside the globe: from the pixel at the depth of the Earth's centre
        // towards the centre, which meets the limb.
        const double z0 = (osg::Vec3d(0, 0, 0) * m).z();
        // Both ends have the same window depth, so the segment lies in the plane through the
        // centre parallel to the screen, and its first hit from outside is the globe's edge on the
        // pixel's side.
        found = firstHit(earth->mapNode.get(), osg::Vec3d(x, y, z0) * inverse, osg::Vec3d(0, 0, 0), hit);
    }
    if (found) earth->worldToGeo(hit.x(), hit.y(), hit.z(), latitude, longitude, altitude);
}

void EarthViewAdapter::screenToGeo(double x, double y, double& latitude, double& longitude) const {
    double altitude = 0.0;
    screenToGeoAltitude(x, y, latitude, longitude, altitude);
}

void EarthViewAdapter::geoToScreen(double latitude, double longitude, double altitude, int& x, int& y) const {
    if (!ready() || !earth->ellipsoid) return;
    osg::Vec3d world;
    earth->geoToWorld(latitude, longitude, altitude, world.x(), world.y(), world.z());
    worldToScreen(world, x, y);
}

void EarthViewAdapter::worldToScreen(const osg::Vec3d& world, int& x, int& y) const {
    if (!ready()) return;
    // Multiplying a Vec3d by a matrix divides by w, so p is already in pixels, y upwards from the
    // lower edge. Its depth is dropped: a position hidden behind the globe gets a pixel too.
    const osg::Vec3d p = world * pixelMatrix(earth->mainView->getCamera());
    x = int(p.x());
    y = int(p.y());
}

Object* EarthViewAdapter::pickObject(double x, double y) const {
    if (!earth || !earth->hudCamera || !ready()) return nullptr;
    // Screen objects come before 3D ones; with a node mask of 0 the HUD is hidden and its objects
    // cannot be picked.
    if (earth->hudCamera->getNodeMask() != 0) {
        osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector =
            new osgUtil::LineSegmentIntersector(osgUtil::Intersector::WINDOW, x, y);
        osgUtil::IntersectionVisitor visitor(intersector.get());
        earth->hudCamera->accept(visitor);
        for (const auto& hit : intersector->getIntersections())
            for (osg::Node* node : hit.nodePath)
                if (Object* o = objectOfNode(node); o && o->isPickable()) return o;
    }
    if (earth->mainView->getCamera()->getNodeMask() == 0) return nullptr;
    for (const auto& hit : viewHits(earth->mainView.get(), earth->objectsGroup.get(), x, y))
        for (osg::Node* node : hit.nodePath)
            if (Object* o = objectOfNode(node)) {
                // The test uses the object's own position, not the hit point. An object turned
                // away is passed over and the search goes on with the next node or a farther hit.
                if (facesCamera(*earth, o->getLatitude(), o->getLongitude(), o->getAltitude())) return o;
            }
    return nullptr;
}

Itinerary* EarthViewAdapter::pickRoutePoint(double x, double y, int& hit) const {
    if (!earth || !earth->mainView || earth->mainView->getCamera()->getNodeMask() == 0) return nullptr;
    for (const auto& h : viewHits(earth->mainView.get(), earth->routeGroup.get(), x, y))
        for (osg::Node* node : h.nodePath) {
            auto* route = dynamic_cast<Itinerary*>(objectOfNode(node));
            auto* marker = dynamic_cast<osg::MatrixTransform*>(node);
            if (!route || !marker || marker->getNumParents() == 0) continue;
            // The index is the marker's place among its parent's children, so markers must hang
            // there in the order of the route's control points.
            hit = int(marker->getParent(0)->getChildIndex(marker));
            double lat = 0.0, lon = 0.0;
            if (route->getControlPoint(uint32_t(hit), &lat, &lon) && facesCamera(*earth, lat, lon, route->getAltitude()))
                return route;
        }
    // A marker that failed the facing test has already written its index into hit.
    hit = -1;
    return nullptr;
}

// ---- 3. Input and size --------------------------------------------------------------------

namespace {

// The main view's event queue, y upwards, and the context height for the flip.
osgGA::EventQueue* upwardQueue(Earth& earth, int& height) {
    osg::Camera* camera = earth.mainView->getCamera();
    const osg::GraphicsContext* gc = camera->getGraphicsContext();
    // Zero without a graphics context; the callers use it for h - y, where 1080 and 100 give 980.
    height = gc && gc->getTraits() ? gc->getTraits()->height : 0;
    osgGA::EventQueue* q = earth.mainView->getEventQueue();
    // Handlers read the orientation from the event state, so it has to match the flipped y posted
    // next.
    q->getCurrentEventState()->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS);
    return q;
}

// Resizes a view's window-side state; true when its event queue had another size.
bool resizeViewWindow(osgViewer::View* view, int width, int height) {
    osg::Camera* camera = view->getCamera();
    osg::GraphicsContext* gc = camera->getGraphicsContext();
    if (gc && gc->getTraits() && (gc->getTraits()->width != width || gc->getTraits()->height != height))
        gc->resized(0, 0, width, height);
    osgGA::EventQueue* q = view->getEventQueue();
    const osgGA::GUIEventAdapter* state = q ? q->getCurrentEventState() : nullptr;
    if (!state || (state->getWindowWidth() == width && state->getWindowHeight() == height)) return false;
    // Also updates the size held in the queue's state, so a second call with the same size returns
    // false.
    q->windowResize(0, 0, width, height);
    camera->setViewport(0, 0, width, height);
    return true;
}

}  // namespace

void EarthViewAdapter::mouseButtonPress(int x, int y, int button) {
    if (!ready()) return;
    int h = 0;
    upwardQueue(*earth, h)->mouseButtonPress(float(x), float(h - y), unsigned(button));
}

void EarthViewAdapter::mouseMotion(int x, int y) {
    if (!ready()) return;
    int h = 0;
    upwardQueue(*earth, h)->mouseMotion(float(x), float(h - y));
}

void EarthViewAdapter::mouseButtonRelease(int x, int y, int button) {
    if (!ready()) return;
    int h = 0;
    upwardQueue(*earth, h)->mouseButtonRelease(float(x), float(h - y), unsigned(button));
}

void EarthViewAdapter::resize(int width, int height) {
    if (!ready() || width <= 0 || height <= 0) return;
    osg::Camera* main = earth->mainView->getCamera();
    if (resizeViewWindow(earth->mainView.get(), width, height)) {
        double fovy = 30, aspect = 1, zNear = 1, zFar = 10000;
        main->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
        // Pixel aspect is divided out: 1920 x 1080 at ratio 1.2 gives about 1.48 instead of 1.78.
        // Field of view, near and far are kept.
        main->setProjectionMatrixAsPerspective(fovy, float(width) / float(height) / earth->getPixelAspectRatio(),
                                               zNear, zFar);
    }
    if (earth->postView) resizeViewWindow(earth->postView.get(), width, height);
    if (earthServices.resizeAtmosphereTarget) earthServices.resizeAtmosphereTarget(*earth, width, height);
    earth->resizeViewTargets(width, height);
}

}  // namespace KST
