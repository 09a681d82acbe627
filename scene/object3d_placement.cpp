// object3d_placement.cpp: the per-frame update of KST::Object3D: selection
// tint and opacity uniforms, the particle node mask, and while the cached
// bounds are invalid the placement on the globe (upright on the ellipsoid,
// lifted by the altitude, optionally tilted with the terrain) or on the screen.

#include <cmath>

#include <osg/CoordinateSystemNode>
#include <osg/MatrixTransform>

#include "scene/object3d.h"
#include "scene/object_callbacks.h"

namespace KST {

namespace {

// Refreshes an object once per update: tint and opacity uniforms first, then the particle mask,
// then a new matrix, but only while the cached bounding box is invalid. On the globe, a ground
// point is found first, and the geodetic coordinates and up vector derived from it are reused
// until that point changes. The result is a normal matrix for the node plus the unlifted and
// reflected matrices kept on the object. Objects without an ellipsoid or terrain, and static ones,
// take their position as plain x, y, z instead.
constexpr float kAddFactor = 0.5f;            // "add" of a selected object = tint x 0.5
constexpr float kFootprintFactor = 0.8f;      // footprint extent along the model's y axis

// Sets a uniform only when its value changes, so unchanged objects upload nothing.
template <class T>
void setUniformIfChanged(osg::Uniform* u, const T& value) {
    // When get() fails, current stays uninitialised; the short-circuit keeps it from being
    // compared and goes straight to set().
    T current;
    if (u && (!u->get(current) || current != value)) u->set(value);
}

}  // namespace

// Heights are in world units and extent in unscaled model units, hence the division by scale: high
// 105, low 100, extent 10 and scale 1 give 0.5, so asin stores about 0.524 rad (30 degrees).
bool terrainTiltAngle(float high, float low, float extent, double scale, double& angle) {
    if (extent == 0.0f || scale == 0.0 || !std::isfinite(scale)) return false;
    const double quotient = double((high - low) / extent) / scale;
    // Must come before the clamp: fmin and fmax ignore a NaN operand, so a NaN would otherwise
    // turn into a full 90 degree tilt.
    if (!std::isfinite(quotient)) return false;
    const float tilt = std::asin(float(std::fmax(-1.0, std::fmin(1.0, quotient))));
    if (!std::isfinite(tilt)) return false;
    angle = tilt;
    return true;
}

void Object3D::update() {
    if (!node) return;
    const osg::Vec3f tint = float(selectionState) > 1.0f ? highlightedObjectColor : currentObjectColor;
    const bool selected = selectionState != 0;
    // Selection overrides the object's own opacity: with alpha 0.3 it is still drawn at 1.0 while
    // selected.
    setUniformIfChanged(alphaUniform.get(), selected ? 1.0f : float(alpha));
    setUniformIfChanged(multUniform.get(), selected ? tint : osg::Vec3f(red, green, blue));
    setUniformIfChanged(addUniform.get(), selected ? tint * kAddFactor : osg::Vec3f(0, 0, 0));

    if (secondaryNode) {
        uint32_t mask = 0;
        if (particlesShown && isVisible()) {
            mask = NodeMaskBits::kReceivesShadowParticles;
            if (castsShadow() && particleDoublePass && (getShadowNodeMask() & NodeMaskBits::kCastsShadowParticles))
                mask |= NodeMaskBits::kDrawnMark;
        }
        secondaryNode->setNodeMask(mask);
    }

    // The cast test here is what permits the unchecked static_cast to MatrixTransform in both
    // placement methods.
    if (boundingBox.valid() || !dynamic_cast<osg::MatrixTransform*>(node.get())) return;
    const osg::BoundingBox bounds = getBoundingBox();
    if (!isStatic() && getEllipsoidModel() && getTerrain(earth))
        placeOnGlobe(bounds);
    else
        placeStatic();
}

// Ground point between the two footprint corners that lie lowest across the
// slope; stores the tilt angles for the next placement.
osg::Vec3d Object3D::alignedGroundPoint(const osg::Vec3d& ground, const osg::Quat& q) {
    const float f = kFootprintFactor;
    // Corners 0 and 3 form one diagonal, 1 and 2 the other; the index pairs used below depend on
    // this order.
    const osg::Vec3d corners[4] = {
        {f * modelBox.yMin(), modelBox.xMin(), modelBox.zMin()},
        {f * modelBox.yMin(), modelBox.xMax(), modelBox.zMin()},
        {f * modelBox.yMax(), modelBox.xMin(), modelBox.zMin()},
        {f * modelBox.yMax(), modelBox.xMax(), modelBox.zMin()},
    };
    osg::Vec3d p[4];
    float l[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = clampToTerrain(earth, ground, q * (corners[i] * scale));
        l[i] = float(p[i].length());
    }
    const float yExtent = f * modelBox.yMax() - f * modelBox.yMin();
    osg::Vec3d g;
    // The diagonal with the larger summed distance from the globe's centre supplies both the
    // ground point and the X tilt; a tie takes corners 1 and 2.
    if (l[0] + l[3] > l[1] + l[2]) {
        g = (p[0] + p[3]) / 2.0;
        terrainTiltAngle(l[0], l[3], yExtent, scale, rotationX);
    } else {
        g = (p[1] + p[2]) / 2.0;
        terrainTiltAngle(l[1], l[2], yExtent, scale, rotationX);
    }
    terrainTiltAngle(l[2], l[3], modelBox.xMax() - modelBox.xMin(), scale, rotationY);
    return g;
}

void Object3D::placeOnGlobe(const osg::BoundingBox& bounds) {
    osg::EllipsoidModel* ellipsoid = getEllipsoidModel();
    osg::Vec3d g;
    ellipsoid->convertLatLongHeightToXYZ(latitude, longitude, 0.0, g.x(), g.y(), g.z());
    if (!modelBox.valid()) modelBox = bounds;
    // Both rotations are built before the terrain alignment overwrites rotationX and rotationY, so
    // new tilt angles do not affect the matrices of this call.
    const osg::Quat q(rotationX, osg::X_AXIS, rotationY, osg::Y_AXIS, rotationZ, osg::Z_AXIS);
    const osg::Quat m(-rotationX, osg::X_AXIS, -rotationY, osg::Y_AXIS, rotationZ, osg::Z_AXIS);
    if (alignToTerrain) {
        g = alignedGroundPoint(g, q);
    } else {
        g = terrainGroundPoint(g);
    }
    if (g != geoSource) {
        geoSource = g;
        ellipsoid->convertXYZToLatLongHeight(g.x(), g.y(), g.z(), geoLatitude, geoLongitude, geoHeight);
    }
    osg::Matrixd frame;
    // The frame sits at ellipsoid height 0; geoHeight does not enter it, and the lift comes from
    // altitude alone.
    ellipsoid->computeLocalToWorldTransformFromLatLongHeight(geoLatitude, geoLongitude, 0.0, frame);
    groundHeight = 0;
    if (g != upVectorSource) {
        upVectorSource = g;
        upVector = ellipsoid->computeLocalUpVector(g.x(), g.y(), g.z());
        upVector.normalize();
    }
    const osg::Vec3d t = frame.getTrans();
    const osg::Matrixd scaling = osg::Matrixd::scale(scale, scale, scale);
    // OSG multiplies row vectors, so factors apply left to right: scale, rotate, globe frame,
    // shift. With altitude 50 the reflected copy lies 50 below the frame origin and the node
    // itself 50 above it.
    reflectionMatrix = scaling * osg::Matrixd::rotate(m) * frame * osg::Matrixd::translate(-upVector * altitude);
    hasPlacementMatrices = true;
    placementMatrix = scaling * osg::Matrixd::rotate(q) * frame;
    auto* transform = static_cast<osg::MatrixTransform*>(node.get());
    transform->setMatrix(placementMatrix * osg::Matrixd::translate(upVector * altitude));
    if (secondaryNode && secondaryNode->getStateSet())
        if (osg::Uniform* surface = secondaryNode->getStateSet()->getUniform("surfaceHeight"))
            surface->set(float(t.length()));

    if (clusterCulling) {
        clusterCulling->set(g, upVector, float(horizonDeviation(bounds, scale, upVector, altitude)),
                            modelBound.radius());
        // The control point and normal were set in world coordinates, but the cull test uses the
        // eye in the node's local space. This needs the matrix set above, so it cannot move before
        // setMatrix().
        clusterCulling->transform(osg::Matrixd::inverse(transform->getMatrix()));
    }
}

void Object3D::placeStatic() {
    const osg::Quat q(rotationX, osg::X_AXIS, rotationY, osg::Y_AXIS, rotationZ, osg::Z_AXIS);
    const osg::Matrixd m = osg::Matrixd::scale(scale, scale, scale) * osg::Matrixd::rotate(q) *
                           osg::Matrixd::translate(longitude, latitude, altitude);
    static_cast<osg::MatrixTransform*>(node.get())->setMatrix(m);
    // Only static objects pass their matrix on to the particle node.
    if (isStatic())
        if (auto* particles = dynamic_cast<osg::MatrixTransform*>(secondaryNode.get())) particles->setMatrix(m);
}

}  // namespace KST
