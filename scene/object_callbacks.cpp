// object_callbacks.cpp: update, culling and reflection callbacks of the scene
// objects, the camera-facing transform.
//
// Sections
//   1. Update callback, adapter
//   2. Culling callbacks
//   3. Camera-facing rotation
//   4. Reflection pass

#include "scene/object_callbacks.h"

#include <algorithm>
#include <cmath>

#include <osg/Camera>
#include <osg/CoordinateSystemNode>
#include <osg/CullFace>
#include <osg/FrameStamp>
#include <osg/Polytope>
#include <osg/Uniform>
#include <osg/View>
#include <osgUtil/CullVisitor>

#include "scene/object.h"

namespace KST {

namespace {

// Steers scene objects through the update and cull traversals. The update callback refreshes an
// object, and the cull callbacks then decide from camera name, node mask and horizon whether its
// subgraph is drawn. A pass that accepts a globe object leaves a mark in the node mask, which a
// later pass consumes, so the result depends on the order of the passes. For the reflection
// camera, the matrices stored by the object's placement are combined with the view matrix and a
// horizon shift. Camera-facing content shares one rotation routine between normal and reflected
// drawing.
bool cameraNamed(const osg::Camera* camera, const char* name) {
    return camera && camera->getName() == name;
}

// The current camera of a cull traversal, or null for other visitors.
osg::Camera* cullCamera(osg::NodeVisitor* visitor) {
    auto* cv = dynamic_cast<osgUtil::CullVisitor*>(visitor);
    return cv ? cv->getCurrentCamera() : nullptr;
}

}  // namespace

// ---- 1. Update callback, adapter ---------------------------------------------------

void ObjectCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
    if (!object) return;
    if (visitor->getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR && visitor->getFrameStamp()) {
        const unsigned frame = visitor->getFrameStamp()->getFrameNumber();
        // A node reached through several parents is visited more than once per frame; the stored
        // number limits the update to the first visit, while the traversal below still runs each
        // time.
        if (frame != lastFrameNumber) {
            lastFrameNumber = frame;
            object->update();
        }
    }
    traverse(node, visitor);
}

KST::Object* objectOfNode(const osg::Node* node) {
    auto* adapter = node ? dynamic_cast<const ObjectAdapter*>(node->getUserData()) : nullptr;
    return adapter ? adapter->object : nullptr;
}

// ---- 2. Culling callbacks -------------------------------------------------------

void StaticObjectVisibleCullingCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
    // A traversal can reach the node through another bit of its mask, so the visible bit is tested
    // on its own.
    if (node->getNodeMask() & NodeMaskBits::kVisible) traverse(node, visitor);
}

void ReflectionCullCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
    if (cameraNamed(cullCamera(visitor), kReflectionCameraName)) traverse(node, visitor);
}

void ObjectClusterCullingCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
    using namespace NodeMaskBits;
    if (!visitor || !node || !(node->getNodeMask() & kVisible)) return;
    auto* cv = dynamic_cast<osgUtil::CullVisitor*>(visitor);
    const uint32_t mask = node->getNodeMask();
    // Nodes with the default mask, or with none of the enabled shadow bits in the range 0xFF00,
    // bypass the marking and the horizon test altogether.
    if (!cv || mask == kDefaultNodeMask || !(mask & (getShadowNodeMask() & 0xFF00u))) {
        traverse(node, visitor);
        return;
    }
    if (mask & kDrawnMark) {  // passed earlier this frame: this pass draws it and consumes the mark
        traverse(node, visitor);
        node->setNodeMask(node->getNodeMask() & ~kDrawnMark);
        return;
    }
    // An unmarked node casts no shadow: the shadow pass draws only what an earlier pass accepted.
    if (cv->getTraversalMask() == kShadowCastPass) return;
    // Reflections skip the horizon and frustum tests and set no mark, so being reflected does not
    // admit an object to the shadow pass.
    if (cameraNamed(cv->getCurrentCamera(), kReflectionCameraName)) {
        traverse(node, visitor);
        return;
    }
    // Horizon: culled with the stored deviation; drawn unmarked when only the plane test culls.
    if (cull(visitor, nullptr, static_cast<osg::State*>(nullptr))) return;
    // cull() rejects when the cosine between the normal and the direction to the eye is below the
    // deviation. With a stored -0.1 and a cosine of -0.05, the first test passes but the second,
    // against 0, rejects: the object is drawn without a mark. The stored value must be restored
    // before any return, or later frames would test against 0.
    const float deviation = getDeviation();
    _deviation = 0.0f;
    const bool belowPlane = cull(visitor, nullptr, static_cast<osg::State*>(nullptr));
    _deviation = deviation;
    if (belowPlane) {
        traverse(node, visitor);
        return;
    }
    // With culling inactive on the node, OSG does no frustum test of its own for it, so the main
    // view does a coarse one here.
    if (!node->getCullingActive()) {
        osg::View* view = cv->getRenderInfo().getView();
        if (view && view->getName() == kMainViewName && view->getCamera()) {
            const osg::BoundingSphere& bound = node->getBound();
            // tan(1.5) is about 14.1, so a bound of radius 10 is tested as one of radius 141,
            // which keeps objects well outside the screen edge.
            const osg::BoundingSphere enlarged(bound.center(), bound.radius() * std::tan(1.5));
            osg::Polytope frustum;
            frustum.setToUnitFrustum(true, true);
            // Passing the world-to-clip matrix as the inverse brings the clip-space planes into
            // world space. The node's bound is in its parent's coordinates, so the test relies on
            // the parents adding no transform.
            frustum.transformProvidingInverse(view->getCamera()->getViewMatrix() *
                                              view->getCamera()->getProjectionMatrix());
            if (!frustum.contains(enlarged)) return;
        }
    }
    if (KST::Object* object = objectOfNode(node)) object->markDrawn(node);
    traverse(node, visitor);
    // Set only after every rejection above, so a culled object stays unmarked. The mask is read
    // again to keep changes made during the traversal.
    node->setNodeMask(node->getNodeMask() | kDrawnMark);
}

// ---- 3. Camera-facing rotation ------------------------------------------------------

namespace {

// Rotation of the content toward the camera of `view`, with translation and
// scale of m kept. `up` is the radial direction used by mode 2; mirror flips
// the content along its own Y axis first.
osg::Matrixd faceCamera(const osg::Matrixd& m, int32_t mode, const osg::Matrixd& view, const KST::Object* object,
                        bool mirror, const osg::Vec3d& up) {
    osg::Quat own;
    if (object)  // the getters' values are taken as radians: callers that auto-rotate store radians
        own.makeRotate(object->getRotationX(), osg::X_AXIS, object->getRotationY(), osg::Y_AXIS,
                       object->getRotationZ(), osg::Z_AXIS);
    osg::Matrixd r = osg::Matrixd::rotate(own);
    if (mirror) r.postMultScale(osg::Vec3d(1, -1, 1));
    // Undoing the view rotation lines the content up with the camera's axes. The rotation in m is
    // dropped; only its scale and translation are applied afterwards, translation last so that the
    // content turns about its own origin.
    r.postMultRotate(view.getRotate().inverse());
    r.postMultScale(m.getScale());
    if (mode == 2) {
        osg::Vec3d eye, centre, a;
        view.getLookAt(eye, centre, a, 1.0);
        osg::Vec3d dir = centre - eye;
        dir.normalize();
        osg::Vec3d b = up;
        // Removing the part along the view direction (* is the dot product) leaves both vectors in
        // the screen plane. Looking along (0,0,-1) with camera up (0,1,0), a radial (0.6,0,0.8)
        // becomes (1,0,0), a quarter turn. If either vector vanishes, as when looking straight
        // down, the turn is skipped.
        a = a - dir * (a * dir);
        b = b - dir * (b * dir);
        if (a.normalize() > 0 && b.normalize() > 0) {
            osg::Quat upright;
            upright.makeRotate(a, b);
            r.postMultRotate(upright);
        }
    }
    r.postMultTranslate(m.getTrans());
    return r;
}

osg::Vec3d radialDirection(const osg::Vec3d& position) {
    // The globe's centre is the origin. A zero position stays zero, which makes faceCamera skip
    // the upright turn.
    osg::Vec3d b = position;
    b.normalize();
    return b;
}

}  // namespace

void AutoRotateMatrixTransform::accept(osg::NodeVisitor& visitor) {
    if (autoRotateMode != 0 && visitor.validNodeMask(*this) &&
        visitor.getVisitorType() == osg::NodeVisitor::CULL_VISITOR) {
        if (!(getNodeMask() & NodeMaskBits::kVisible)) return;
        auto* cv = dynamic_cast<osgUtil::CullVisitor*>(&visitor);
        if (!cv) return;
        osg::View* view = cv->getRenderInfo().getView();
        // The view's own camera is preferred over the one being culled, so passes within a view
        // turn the content the same way.
        osg::Camera* camera = view && view->getCamera() ? view->getCamera() : cv->getCurrentCamera();
        if (camera) {
            const osg::Matrixd m = getMatrix();
            // Done before the base accept() so that this traversal already uses the new matrix.
            // The rotation is rebuilt from the object's angles each time, so repeated passes do
            // not add up.
            setMatrix(faceCamera(m, autoRotateMode, camera->getViewMatrix(), objectOfNode(this), false,
                                 radialDirection(m.getTrans())));
        }
    }
    osg::MatrixTransform::accept(visitor);
}

osg::Matrixd reflectionAutoRotate(const osg::Matrixd& w, int32_t mode, const osg::Matrixd& viewMatrix,
                                  const KST::Object* object) {
    const osg::Vec3d t = w.getTrans();
    osg::Vec3d up = radialDirection(t);
    if (osg::EllipsoidModel* ellipsoid = object ? object->getEllipsoidModel() : nullptr)
        up = ellipsoid->computeLocalUpVector(t.x(), t.y(), t.z());
    return faceCamera(w, mode, viewMatrix, object, true, up);
}

// ---- 4. Reflection pass -------------------------------------------------------------

osg::Matrixd reflectionHorizonShift(const osg::Matrixd& v, const osg::Vec3d& eye, const osg::Vec3d& g) {
    const double r = g.length();
    const double r0 = eye.length();
    if (!(r0 > 0.0)) return osg::Matrixd::identity();
    // An object above the eye's radius has no horizon between them: clamp to the zenith.
    const double beta = osg::PI_2 - std::asin(std::clamp(r / r0, -1.0, 1.0));
    osg::Vec3d d = g - eye;
    d.normalize();
    osg::Vec3d e = eye;
    e.normalize();
    osg::Vec3d axis = d ^ (-e);
    osg::Quat h;
    // The axis turns the eye's direction toward the object, making k the horizon point on that
    // side. With the object straight below the eye there is no axis, and h stays the identity.
    if (axis.normalize() > 0.0) h.makeRotate(beta, axis);
    const osg::Vec3d k = h * (e * r);
    const osg::Vec3d t = k * v;
    const osg::Vec3d u = g * v;
    // View space looks along -z, so a shift is made only for an object in front of the camera and
    // deeper than the horizon point. Written with negations, the test also rejects NaN.
    if (!(t.z() > u.z()) || !(u.z() < 0.0) || t.z() == 0.0) return osg::Matrixd::identity();
    // Moves the object by twice its offset from the horizon point, mirroring its projected
    // position about it. With t = (0,-1,-10) and u = (0,-4,-20) the slopes are -0.1 and -0.2, so
    // the y shift is 0.1 * 40 = 4 and the slope becomes 0.
    const osg::Vec3d shift = osg::Vec3d(t.x() / -t.z() - u.x() / -u.z(), t.y() / -t.z() - u.y() / -u.z(), 0.0) *
                             (2.0 * -u.z());
    if (!std::isfinite(shift.x()) || !std::isfinite(shift.y())) return osg::Matrixd::identity();
    return osg::Matrixd::translate(shift);
}

ObjectReflectionCallback::ObjectReflectionCallback(KST::Object* object)
    : object(object), reflectionStateSet(new osg::StateSet), plainStateSet(new osg::StateSet) {
    reflectionStateSet->addUniform(new osg::Uniform("reflection", true));
    reflectionStateSet->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::OFF);
    // The Y flip in faceCamera reverses triangle winding, so back-face culling would remove the
    // wrong sides of mirrored content.
    reflectionStateSet->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    plainStateSet->addUniform(new osg::Uniform("reflection", false));
}

void ObjectReflectionCallback::operator()(osg::Node* node, osg::NodeVisitor* visitor) {
    auto* cv = dynamic_cast<osgUtil::CullVisitor*>(visitor);
    if (!cv) {
        traverse(node, visitor);
        return;
    }
    osg::StateSet* stateSet = plainStateSet.get();
    osg::Camera* camera = cv->getCurrentCamera();
    if (object && cameraNamed(camera, kReflectionCameraName) && dynamic_cast<osg::MatrixTransform*>(node)) {
        const osg::Matrixd v = camera->getViewMatrix();
        osg::Vec3d eye, centre, up;
        v.getLookAt(eye, centre, up, 1.0);
        // The placement matrix leaves out the altitude, so the horizon is judged at the object's
        // surface point rather than at its lifted position.
        const osg::Matrixd s = reflectionHorizonShift(v, eye, object->getPlacementMatrix().getTrans());
        osg::Matrixd w = object->getReflectionMatrix();
        auto* rotating = dynamic_cast<AutoRotateMatrixTransform*>(node);
        if (rotating && rotating->autoRotateMode != 0)
            w = reflectionAutoRotate(w, rotating->autoRotateMode, v, object);
        // The transform has already pushed its own matrix when this callback runs. Replacing it,
        // instead of pushing another, keeps the stack balanced for the visitor's own pop; as row
        // vectors, points pass through w, then v, then s.
        cv->popModelViewMatrix();
        cv->pushModelViewMatrix(new osg::RefMatrix(w * v * s), osg::Transform::ABSOLUTE_RF);
        if (object->hasPlacementMatrices) stateSet = reflectionStateSet.get();
    }
    // The plain set is pushed as well, so a "reflection" value left by another object cannot carry
    // over. Each push needs the matching pop after the traversal.
    cv->pushStateSet(stateSet);
    traverse(node, visitor);
    cv->popStateSet();
}

}  // namespace KST
