// The tessellated sphere as hemisphere geodes of quadrant drawables.
#include <osg/Geometry>

#include "sky/ephemeris/nodes/sky_nodes.h"

namespace osgEphemeris {
namespace {

// Builds one geode per hemisphere with one drawable per quadrant, so that each quadrant can be
// culled on its own. The drawables share the same vertex, normal and texture arrays and differ
// only in the strips that index into them. The normals and texture coordinates are read by vertex
// index, so both must be at least as long as the vertex list.
osg::ref_ptr<osg::Geode> makeHemisphereGeode(const SphereHemisphere& h) {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Vec2Array> texCoords = new osg::Vec2Array(osg::Array::BIND_PER_VERTEX);
    vertices->reserve(h.vertices.size());
    for (size_t i = 0; i < h.vertices.size(); ++i) {
        vertices->push_back({h.vertices[i].x, h.vertices[i].y, h.vertices[i].z});
        normals->push_back({h.normals[i].x, h.normals[i].y, h.normals[i].z});
        texCoords->push_back({h.texCoords[i].x, h.texCoords[i].y});
    }
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    // A drawable is added even for a quadrant without strips, which keeps a drawable's index in
    // the geode equal to its quadrant number.
    for (const auto& strips : h.quadrantStrips) {
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        g->setVertexArray(vertices.get());
        g->setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
        g->setTexCoordArray(0, texCoords.get(), osg::Array::BIND_PER_VERTEX);
        // One white value for the whole drawable keeps a colour left over from earlier drawing
        // from tinting the sphere.
        osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array(osg::Array::BIND_OVERALL);
        colour->push_back({1, 1, 1, 1});
        g->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
        for (const SphereStrip& s : strips) g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, s.first, s.count));
        geode->addDrawable(g.get());
    }
    return geode;
}

}  // namespace

Sphere::Sphere(double radius, int step, int facing, unsigned halves, bool perHalf) : texCoordsPerHalf(perHalf) {
    const SphereMesh mesh = buildSphereMesh(radius, step, facing, halves, perHalf);
    // A half that was not asked for gets no geode and no child.
    if (mesh.hasNorthern) {
        northernGeode = makeHemisphereGeode(mesh.northern);
        addChild(northernGeode.get());
    }
    if (mesh.hasSouthern) {
        southernGeode = makeHemisphereGeode(mesh.southern);
        addChild(southernGeode.get());
    }
}

Sphere::~Sphere() = default;

// The osgEphemeris:: prefix is needed because this member hides the free function of the same
// name. Passing the stored flag keeps the result in step with the mesh, which was built with the
// same setting.
osg::Vec2 Sphere::computeTexCoord(const osg::Vec3& n, int quadrant) const {
    SkyVec2f t = osgEphemeris::computeTexCoord({n.x(), n.y(), n.z()}, quadrant, texCoordsPerHalf);
    return {t.x, t.y};
}

}  // namespace osgEphemeris
