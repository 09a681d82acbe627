// object_callbacks.h: the scene-graph classes that drive the scene objects:
// the per-frame update callback, the culling callbacks (cluster/horizon and
// frustum, static objects, reflection-only subgraphs), the reflection pass
// callback, the camera-facing transform and the adapter from node to object.
//
// Render passes are recognised by camera name ("MainView", "Reflection") and
// by the traversal mask 0x80 of the shadow-casting pass.
#pragma once

#include <cstdint>

#include <osg/ClusterCullingCallback>
#include <osg/MatrixTransform>
#include <osg/NodeCallback>
#include <osg/StateSet>

namespace KST {

class Object;

// Names of the passes the callbacks recognise.
constexpr const char* kMainViewName = "MainView";
constexpr const char* kReflectionCameraName = "Reflection";

// Update callback of every object's main node: runs the object's update at
// most once per frame number, then traverses.
class ObjectCallback : public osg::NodeCallback {
public:
    explicit ObjectCallback(KST::Object* object) : object(object) {}
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

    KST::Object* object;  // not owned
    // No frame has this number before the first update, so the first is never suppressed.
    unsigned lastFrameNumber = ~0u;
};

// Culling callback of globe objects: horizon test, main-view frustum test with
// an enlarged sphere, shadow-pass admission through bit 0x80.
class ObjectClusterCullingCallback : public osg::ClusterCullingCallback {
public:
    ObjectClusterCullingCallback() = default;
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;
};

// Redraws an object in the "Reflection" pass with its mirrored placement and
// selects the "reflection" uniform of the object shaders.
class ObjectReflectionCallback : public osg::NodeCallback {
public:
    explicit ObjectReflectionCallback(KST::Object* object);
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;

    KST::Object* object;  // not owned
    osg::ref_ptr<osg::StateSet> reflectionStateSet;  // "reflection" true, no face culling
    osg::ref_ptr<osg::StateSet> plainStateSet;       // "reflection" false
};

// Traverses only in the cull traversal of the "Reflection" camera.
class ReflectionCullCallback : public osg::NodeCallback {
public:
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;
};

// Traverses only while the node carries the visible bit.
class StaticObjectVisibleCullingCallback : public osg::NodeCallback {
public:
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override;
};

// A matrix transform that turns its content toward the camera during culling:
// mode 0 off, 1 face the camera, 2 face the camera with the local vertical
// along the globe's radial direction on screen.
class AutoRotateMatrixTransform : public osg::MatrixTransform {
public:
    AutoRotateMatrixTransform() = default;
    void accept(osg::NodeVisitor& visitor) override;

    int32_t autoRotateMode = 0;

protected:
    ~AutoRotateMatrixTransform() override = default;
};

// User data of an object's main node: the way back from node to object.
class ObjectAdapter : public osg::Referenced {
public:
    ObjectAdapter() = default;
    KST::Object* object = nullptr;  // not owned

protected:
    ~ObjectAdapter() override = default;
};

// The object behind a node's user data, or null.
KST::Object* objectOfNode(const osg::Node* node);

// Camera-facing rotation of W for the reflection pass (mode 1 or 2): the
// content is mirrored along its own Y axis and turned toward the camera of
// viewMatrix/upVector; up is the ellipsoid's local vertical when known.
osg::Matrixd reflectionAutoRotate(const osg::Matrixd& w, int32_t mode, const osg::Matrixd& viewMatrix,
                                  const KST::Object* object);

// The horizon shift of the reflection pass for an object at world point g seen
// through view matrix v from eye e: identity when the object is not above the
// horizon line, when |e| is 0, or when the quotient would leave asin's domain.
osg::Matrixd reflectionHorizonShift(const osg::Matrixd& v, const osg::Vec3d& eye, const osg::Vec3d& g);

}  // namespace KST
