// flat_placement.cpp: the placement shared by pictures and texts: upright on
// the ellipsoid at the terrain's ground point, or a screen transform.

#include <osg/CoordinateSystemNode>
#include <osg/MatrixTransform>

#include "scene/object.h"
#include "scene/object_callbacks.h"

namespace KST {

// Builds the node's matrix from scale, rotation and position, then derives the reflection matrix
// and the culling cone from the same values. A node that is not a MatrixTransform is left alone;
// bounds matter only for the cone.
void Object::placeFlatObject(const osg::BoundingBox& bounds, double s, bool needsTerrain, bool storesPlacement) {
    auto* transform = dynamic_cast<osg::MatrixTransform*>(node.get());
    if (!transform) return;
    const osg::Quat q(rotationX, osg::X_AXIS, rotationY, osg::Y_AXIS, rotationZ, osg::Z_AXIS);
    const osg::Matrixd scaling = osg::Matrixd::scale(s, s, s);
    osg::EllipsoidModel* ellipsoid = getEllipsoidModel();
    // In this branch longitude, latitude and altitude serve directly as x, y and z, and the
    // reflection and culling data stay as they were.
    if (isStatic() || !ellipsoid || (needsTerrain && !getTerrain(earth))) {
        transform->setMatrix(scaling * osg::Matrixd::rotate(q) * osg::Matrixd::translate(longitude, latitude, altitude));
        return;
    }
    osg::Vec3d p;
    ellipsoid->convertLatLongHeightToXYZ(latitude, longitude, 0.0, p.x(), p.y(), p.z());
    p = terrainGroundPoint(p);
    double lat = 0, lon = 0, h = 0;
    ellipsoid->convertXYZToLatLongHeight(p.x(), p.y(), p.z(), lat, lon, h);
    osg::Matrixd frame;
    ellipsoid->computeLocalToWorldTransformFromLatLongHeight(lat, lon, 0.0, frame);
    groundHeight = 0;
    osg::Vec3d up = ellipsoid->computeLocalUpVector(p.x(), p.y(), p.z());
    up.normalize();
    // The reflection negates the X and Y angles and moves against the up vector: an altitude of 50
    // puts it 50 below.
    const osg::Quat mirrored(-rotationX, osg::X_AXIS, -rotationY, osg::Y_AXIS, rotationZ, osg::Z_AXIS);
    reflectionMatrix = scaling * osg::Matrixd::rotate(mirrored) * frame * osg::Matrixd::translate(-up * altitude);
    hasPlacementMatrices = false;
    // OSG multiplies row vectors, so the leftmost matrix acts first: scale, rotate, then the local
    // frame.
    const osg::Matrixd ground = scaling * osg::Matrixd::rotate(q) * frame;
    if (storesPlacement) placementMatrix = ground;
    transform->setMatrix(ground * osg::Matrixd::translate(up * altitude));
    if (clusterCulling) {
        const float deviation = bounds.valid() ? float(horizonDeviation(bounds, 1.0, up, altitude))
                                               : clusterCulling->getDeviation();
        clusterCulling->set(p, up, deviation, clusterCulling->getRadius());
        // The cone was set in world space; the inverse of the matrix just stored brings it into
        // the node's space, so setMatrix must come first.
        clusterCulling->transform(osg::Matrixd::inverse(transform->getMatrix()));
    }
}

}  // namespace KST
