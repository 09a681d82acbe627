// object.cpp: KST::Object, the globe hooks and the process-wide appearance
// state shared by the object classes.
//
// Sections
//   1. Globe hooks
//   2. Appearance state
//   3. KST::Object: accessors and flags
//   4. KST::Object: node building, view test, bounds, lifecycle

#include "scene/object.h"

#include <algorithm>
#include <cmath>

#include <osg/AlphaFunc>
#include <osg/BlendFunc>
#include <osg/Camera>
#include <osg/ComputeBoundsVisitor>
#include <osg/CullFace>
#include <osg/CoordinateSystemNode>
#include <osg/Material>
#include <osg/Polytope>
#include <osg/Uniform>

#include "scene/object_callbacks.h"
#include "scene/scene.h"

namespace KST {

// ---- 1. Globe hooks -----------------------------------------------------------

namespace {
// The function-local static is built on the first call, so the table can be used from any start-up
// code. It is value-initialised: until setEarthHooks runs, each entry is null and the accessors
// below give their fallback answers.
EarthHooks& hookSlot() {
    static EarthHooks hooks{};
    return hooks;
}
}  // namespace

// The whole table is replaced, not merged: an entry left null in the new table switches that hook
// off even if the old table had it.
void setEarthHooks(const EarthHooks& hooks) { hookSlot() = hooks; }
const EarthHooks& earthHooks() { return hookSlot(); }

osg::Node* getTerrain(Earth* earth) { return earth && earthHooks().terrain ? earthHooks().terrain(earth) : nullptr; }

float getVerticalScale(Earth* earth) {
    return earth && earthHooks().verticalScale ? earthHooks().verticalScale(earth) : 1.0f;
}

// With a hook, the offset is added by the hook itself, which edits p in place; adding it here as
// well would count it twice.
osg::Vec3d clampToTerrain(Earth* earth, const osg::Vec3d& world, const osg::Vec3d& offset) {
    osg::Vec3d p = world;
    if (earthHooks().clampToTerrain)
        earthHooks().clampToTerrain(earth, p, offset);
    else
        p += offset;
    return p;
}

// The result is the limit that isInView compares with the cosine of the position: the taller the
// object and the higher it stands, the more negative the limit, so the further it may sink before
// it is dropped. With flat bounds and altitudeM 100, e is 100 and the result is about -35656 /
// 6378237 = -0.0056; with e = 0 it is 0.
double horizonDeviation(const osg::BoundingBox& bounds, double scale, const osg::Vec3d& up, double altitudeM) {
    constexpr double kPolarRadiusM = 6356752.3142;
    constexpr double kEquatorialRadiusM = 6378137.0;
    const osg::Vec3d extent((bounds.xMax() - bounds.xMin()) * scale, (bounds.yMax() - bounds.yMin()) * scale,
                            (bounds.zMax() - bounds.zMin()) * scale);
    // The product of two vectors is their dot product, here the size of the scaled box along up.
    // The absolute value is needed because up points to negative axes on much of the globe.
    const double e = std::fabs(extent * up) + altitudeM;
    return -std::sqrt(e * e + 2.0 * e * kPolarRadiusM) / (e + kEquatorialRadiusM);
}

// ---- 2. Appearance state --------------------------------------------------------

osg::Vec3f currentObjectColor(1, 0, 0);
osg::Vec3f highlightedObjectColor(1, 1, 0);
osg::Vec3f selectedControlPointColor(0, 1, 0);
osg::Vec3f controlPointColor(1, 0, 0);
osg::Vec3f objectSpecularColor(1, 1, 0.8f);
osg::Vec3f objectEmissionColor(0, 0, 0);
float objectShininess = 100.0f;
// Change these three through their setters. A direct write is seen only by a uniform made later,
// not by one that already exists.
float objectAtmoStrength = 1.0f;
float imageAtmoStrength = 1.0f;
float textAtmoStrength = 1.0f;

namespace {

// Starts with all bits set and keeps that value until setShadowNodeMask is called.
uint32_t shadowNodeMaskValue = NodeMaskBits::kDefaultNodeMask;

// One shared strength uniform per kind, made on first use.
struct StrengthUniform {
    const char* name;
    // Points at the public variable, so a strength stored before the uniform exists becomes its
    // first value.
    float* strength;
    // Holds a reference of its own, so the raw pointers handed out stay valid even when no state
    // set uses the uniform any more.
    osg::ref_ptr<osg::Uniform> uniform;
};
// The order is fixed: the setters and uniform getters below pick their slot by index, 0 for
// objects, 1 for images, 2 for texts.
StrengthUniform strengthUniforms[] = {
    {"u_objectAtmoStrength", &objectAtmoStrength, nullptr},
    {"u_imageAtmoStrength", &imageAtmoStrength, nullptr},
    {"u_textAtmoStrength", &textAtmoStrength, nullptr},
};

// The same uniform is handed out each time, so state sets that add it share it and one set call
// reaches them together.
osg::Uniform* strengthUniform(StrengthUniform& slot) {
    if (!slot.uniform) slot.uniform = new osg::Uniform(slot.name, *slot.strength);
    return slot.uniform.get();
}

// Does not create the uniform. Before first use only the variable changes, and strengthUniform
// picks the value up later.
void setStrength(StrengthUniform& slot, float strength) {
    *slot.strength = strength;
    if (slot.uniform) slot.uniform->set(strength);
}

}  // namespace

void setCurrentObjectColor(float r, float g, float b) { currentObjectColor.set(r, g, b); }
void setHighlightedObjectColor(float r, float g, float b) { highlightedObjectColor.set(r, g, b); }
void setSelectedControlPointColor(float r, float g, float b) { selectedControlPointColor.set(r, g, b); }
void setControlPointColor(float r, float g, float b) { controlPointColor.set(r, g, b); }
uint32_t getShadowNodeMask() { return shadowNodeMaskValue; }
void setShadowNodeMask(uint32_t mask) { shadowNodeMaskValue = mask; }

void setObjectAtmoStrength(float s) { setStrength(strengthUniforms[0], s); }
void setImageAtmoStrength(float s) { setStrength(strengthUniforms[1], s); }
void setTextAtmoStrength(float s) { setStrength(strengthUniforms[2], s); }
void setParticleAtmoStrength(float s) {
    particleAtmoStrength = s;
    particleAtmoStrengthUniform()->set(s);  // one shared uniform; creating it early changes nothing
}
osg::Uniform* objectAtmoStrengthUniform() { return strengthUniform(strengthUniforms[0]); }
osg::Uniform* imageAtmoStrengthUniform() { return strengthUniform(strengthUniforms[1]); }
osg::Uniform* textAtmoStrengthUniform() { return strengthUniform(strengthUniforms[2]); }

// ---- 3. KST::Object: accessors and flags ------------------------------------------

Object::Object(Earth* earth) : earth(earth) {}

void Object::setSelectionState(int32_t state) { selectionState = state; }

// Undoes the conversion of setLongitude: a stored 1.5708 reads as about 90 on a globe object,
// while a static object returns its screen value untouched.
double Object::getLongitude() const { return isStatic() ? longitude : RadToDeg(longitude); }
double Object::getLatitude() const { return isStatic() ? latitude : RadToDeg(latitude); }
double Object::getAltitude() const { return altitude; }
double Object::getRotationX() const { return RadToDeg(rotationX); }
double Object::getRotationY() const { return RadToDeg(rotationY); }
double Object::getRotationZ() const { return RadToDeg(rotationZ); }
double Object::getScale() const { return scale; }
double Object::getRed() const { return red; }
double Object::getGreen() const { return green; }
double Object::getBlue() const { return blue; }
double Object::getAlpha() const { return alpha; }

// The choice made here must match the getter's. On the globe 180 is stored as 3.14159; on a static
// object it stays 180.
void Object::setLongitude(double degrees) {
    longitude = isStatic() ? degrees : DegToRad(degrees);
    invalidate();
}
void Object::setLatitude(double degrees) {
    latitude = isStatic() ? degrees : DegToRad(degrees);
    invalidate();
}
void Object::setAltitude(double metres) {
    altitude = metres;
    invalidate();
}
void Object::setRotationX(double degrees) {
    rotationX = DegToRad(degrees);
    invalidate();
}
void Object::setRotationY(double degrees) {
    rotationY = DegToRad(degrees);
    invalidate();
}
void Object::setRotationZ(double degrees) {
    rotationZ = DegToRad(degrees);
    invalidate();
}
void Object::setScale(double s) {
    scale = s;
    invalidate();
}
// Goes through the virtual setColor, so a derived class that overrides it also learns of alpha
// changes. The colour read back is already in range and passes the clamp unchanged.
void Object::setAlpha(double a) { setColor(getRed(), getGreen(), getBlue(), a); }

// Out-of-range input is pulled to the nearest limit: red 1.7 becomes 1, alpha -0.2 becomes 0. Only
// the members change here; no node state is touched.
void Object::setColor(double r, double g, double b, double a) {
    red = std::clamp(r, -1.0, 1.0);
    green = std::clamp(g, -1.0, 1.0);
    blue = std::clamp(b, -1.0, 1.0);
    alpha = std::clamp(a, 0.0, 1.0);
}

// This flag and the ones below live only in the node's mask. Without a node the setters do nothing
// and the getters answer false, and buildNode sets them afresh.
void Object::setPickable(bool on) { setNodeMaskBits(NodeMaskBits::kPickable, on); }
bool Object::isPickable() { return hasNodeMaskBits(NodeMaskBits::kPickable); }
void Object::setVisible(bool on) { setNodeMaskBits(NodeMaskBits::kVisible, on); }
bool Object::isVisible() { return hasNodeMaskBits(NodeMaskBits::kVisible); }
void Object::setCastsShadow(bool on) { setNodeMaskBits(NodeMaskBits::kCastsShadowObject, on); }
bool Object::castsShadow() { return hasNodeMaskBits(NodeMaskBits::kCastsShadowObject); }
// Keeps the two bits opposite. From mask 0x6, switching 0x10000 on gives 0x10006, and switching it
// off again gives 0x46.
void Object::setReceivesShadowBit(uint32_t bit, bool on) {
    setNodeMaskBits(bit, on);
    setNodeMaskBits(NodeMaskBits::kNoShadowReceive, !on);
}
void Object::setReceivesShadow(bool on) { setReceivesShadowBit(NodeMaskBits::kReceivesShadowObject, on); }
bool Object::receivesShadow() { return hasNodeMaskBits(NodeMaskBits::kReceivesShadowObject); }

namespace {
template <class T>
T* stateAttribute(osg::Node* node, osg::StateAttribute::Type type) {
    // Looks only and never creates a state set, so callers can tell from null that there is
    // nothing to change.
    osg::StateSet* ss = node ? node->getStateSet() : nullptr;
    return ss ? dynamic_cast<T*>(ss->getAttribute(type)) : nullptr;
}
}  // namespace

// buildNode installs the alpha function; while the node has none, the call has no effect and the
// reference is not remembered.
void Object::setAlphaReference(float reference) {
    if (auto* f = stateAttribute<osg::AlphaFunc>(node.get(), osg::StateAttribute::ALPHAFUNC))
        f->setReferenceValue(reference);
}

float Object::getAlphaReference() {
    auto* f = stateAttribute<osg::AlphaFunc>(node.get(), osg::StateAttribute::ALPHAFUNC);
    return f ? f->getReferenceValue() : 0.0f;
}

void Object::setAutoRotateMode(int32_t mode) {
    // Other transforms, such as the plain one a static model gets, ignore the mode, and
    // getAutoRotateMode reports 0 for them.
    if (auto* t = dynamic_cast<AutoRotateMatrixTransform*>(node.get())) {
        t->autoRotateMode = mode;
        invalidate();
    }
}

int32_t Object::getAutoRotateMode() {
    auto* t = dynamic_cast<AutoRotateMatrixTransform*>(node.get());
    return t ? t->autoRotateMode : 0;
}

void Object::setDepthTest(bool on) {
    if (!node || isStatic()) return;
    const osg::StateAttribute::GLModeValue mode = on ? osg::StateAttribute::ON : osg::StateAttribute::OFF;
    node->getOrCreateStateSet()->setMode(GL_DEPTH_TEST, mode);
    // The secondary node has a state set of its own, so it needs the same mode to be depth tested
    // like the main node.
    if (secondaryNode) secondaryNode->getOrCreateStateSet()->setMode(GL_DEPTH_TEST, mode);
    invalidate();
}

bool Object::getDepthTest() {
    if (!node || isStatic() || !node->getStateSet()) return false;
    // An exact comparison: a mode that is absent, or combined with override or protected flags,
    // reads as false.
    return node->getStateSet()->getMode(GL_DEPTH_TEST) == osg::StateAttribute::ON;
}

// The box doubles as cache and flag: invalidate empties it, and an empty box means the placement
// is out of date.
bool Object::isBoundsDirty() { return !boundingBox.valid(); }
double Object::getGroundHeight() { return groundHeight; }

void Object::setNodeMaskBits(uint32_t bits, bool on) {
    if (!node) return;
    const uint32_t mask = node->getNodeMask();
    node->setNodeMask(on ? (mask | bits) : (mask & ~bits));
}

bool Object::hasNodeMaskBits(uint32_t bits) { return node && (node->getNodeMask() & bits) != 0; }

osg::EllipsoidModel* Object::getEllipsoidModel() const {
    return earth && earthHooks().ellipsoidModel ? earthHooks().ellipsoidModel(earth) : nullptr;
}

// The keys are longitude, latitude and vertical scale, not ellipsoidPoint: while they stay the
// same, a different point still returns the stored foot. Raising the globe's vertical scale from 1
// to 2 changes a key and asks the terrain again.
osg::Vec3d Object::terrainGroundPoint(const osg::Vec3d& ellipsoidPoint) {
    const double verticalScale = getVerticalScale(earth);
    if (longitude != clampLongitude || latitude != clampLatitude || verticalScale != clampVerticalScale) {
        clampLongitude = longitude, clampLatitude = latitude, clampVerticalScale = verticalScale;
        groundPointValid = false;
    }
    if (!groundPointValid) {
        groundPoint = clampToTerrain(earth, ellipsoidPoint, osg::Vec3d());
        groundPointValid = true;
    }
    return groundPoint;
}

// Drops only the cached foot. The bounding box stays as it is, so this call alone does not mark
// the placement out of date.
void Object::invalidatePosition() {
    if (node) groundPointValid = false;
}

bool Object::setSpecular(float r, float g, float b) {
    auto* m = stateAttribute<osg::Material>(node.get(), osg::StateAttribute::MATERIAL);
    if (!m) return false;
    m->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(r, g, b, 1.0f));
    return true;
}

bool Object::setShininess(float shininess) {
    auto* m = stateAttribute<osg::Material>(node.get(), osg::StateAttribute::MATERIAL);
    if (!m) return false;
    m->setShininess(osg::Material::FRONT_AND_BACK, shininess);
    return true;
}

void Object::setBackfaceCulling(bool on) {
    osg::StateSet* ss = node ? node->getStateSet() : nullptr;
    // Works only where a cull-face attribute was installed beforehand; the same attribute is then
    // set again with its mode switched.
    if (!ss || !ss->getAttribute(osg::StateAttribute::CULLFACE)) return;
    ss->setAttributeAndModes(ss->getAttribute(osg::StateAttribute::CULLFACE),
                             on ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
}

// ---- 4. KST::Object: node building, view test, bounds, lifecycle --------------------

bool Object::buildNode() {
    if (!node) return false;
    // A fresh node has all bits set, so the mask is cleared before the flags are switched on one
    // by one. The base class ends with 0x2 + 0x4 + 0x100 + 0x10000 = 0x10106.
    node->setNodeMask(0);
    // Only an untouched default mask is cleared; a mask that was already chosen for the secondary
    // node is kept.
    if (secondaryNode && secondaryNode->getNodeMask() == NodeMaskBits::kDefaultNodeMask)
        secondaryNode->setNodeMask(0);
    setPickable(true);
    setVisible(true);
    // These are virtual calls, so a derived class sets the shadow bits of its own kind here.
    setCastsShadow(true);
    setReceivesShadow(true);
    node->setUpdateCallback(new ObjectCallback(this));
    // The node's user data owns the adapter, and the adapter points back at this object. The
    // destructor clears that pointer, so code still holding the node finds null.
    osg::ref_ptr<ObjectAdapter> adapter = new ObjectAdapter;
    adapter->object = this;
    node->setUserData(adapter.get());
    osg::StateSet* ss = node->getOrCreateStateSet();
    ss->setMode(GL_BLEND, osg::StateAttribute::ON);
    // Drops fully transparent fragments, so they write no depth, and gives setAlphaReference an
    // attribute to change.
    ss->setAttributeAndModes(new osg::AlphaFunc(osg::AlphaFunc::GREATER, 0.0f), osg::StateAttribute::ON);
    ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::ON);
    if (isStatic()) {
        node->setCullCallback(new StaticObjectVisibleCullingCallback);
    } else if (!clusterCulling) {
        // The node owns the callback and the member only borrows it. The check above keeps the
        // first callback when buildNode runs again.
        clusterCulling = new ObjectClusterCullingCallback;
        node->setCullCallback(clusterCulling);
        // Switches off the scene graph's own bounds culling for this node and leaves the decision
        // to the callback.
        node->setCullingActive(false);
    }
    return true;
}

bool Object::isInView() {
    if (!node) return false;
    if (isStatic()) return true;
    osg::Camera* camera = earthHooks().mainViewCamera ? earthHooks().mainViewCamera(earth) : nullptr;
    if (!camera) return false;
    double deviation = 0;
    // With another kind of cull callback the deviation stays 0.
    if (auto* cc = dynamic_cast<ObjectClusterCullingCallback*>(node->getCullCallback()))
        deviation = cc->getDeviation();
    double distance = 0, cosine = 1;
    // The horizon test applies only when the hook exists and knows the answer. With deviation
    // -0.0056, a cosine of -0.02 hides the object, while -0.001 lets it go on to the frustum test.
    if (earthHooks().distanceFromEarthCamera &&
        earthHooks().distanceFromEarthCamera(earth, getLatitude(), getLongitude(), getAltitude(), &distance, &cosine) &&
        deviation > cosine)
        return false;
    osg::Polytope frustum;
    frustum.setToUnitFrustum(true, true);
    // The call expects the inverse of the wanted transform. World-to-clip is the inverse of
    // clip-to-world, so the unit frustum ends up in world space without inverting a matrix.
    frustum.transformProvidingInverse(camera->getViewMatrix() * camera->getProjectionMatrix());
    // Tests the bounding sphere, so an object that is only partly inside counts as in view.
    return frustum.contains(node->getBound());
}

osg::BoundingBox Object::getBoundingBox() {
    // Filling the box also ends the state that isBoundsDirty reports.
    if (!node || boundingBox.valid()) return boundingBox;
    osg::ComputeBoundsVisitor visitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    node->accept(visitor);
    boundingBox = visitor.getBoundingBox();
    return boundingBox;
}

// The globe's frame counter is left unadvanced (it stays 0), so this never
// invalidates: advancing it every frame would place again, each frame, every
// object that passes culling, for no change of its position.
void Object::markDrawn(osg::Node*) {
    if (isStatic()) return;
    const int32_t frame = earthHooks().frameCounter ? earthHooks().frameCounter(earth) : 0;
    // Strictly greater, so further calls within one frame do nothing: with 5 stored, frame 6
    // invalidates once and a second call with 6 does not.
    if (frame > drawnFrame) {
        drawnFrame = frame;
        invalidate();
    }
}

void Object::clearDrawnMark() { drawnFrame = 0; }

namespace {
// Takes a node out of the scene so no callback can reach its object again.
void detachObjectNode(osg::ref_ptr<osg::Node>& n) {
    if (!n) return;
    n->setCullCallback(nullptr);
    n->setUpdateCallback(nullptr);
    if (auto* adapter = dynamic_cast<ObjectAdapter*>(n->getUserData())) adapter->object = nullptr;
    // A copy is needed because removeChild edits the node's own parent list while the loop runs.
    const osg::Node::ParentList parents = n->getParents();
    for (osg::Group* parent : parents) parent->removeChild(n.get());
    n = nullptr;
}
}  // namespace

// Runs after the derived destructor, which can therefore still use both nodes.
Object::~Object() {
    detachObjectNode(node);
    detachObjectNode(secondaryNode);
}

}  // namespace KST
