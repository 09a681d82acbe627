// route_shapes.cpp: prisms and the flat double quad of route lines and
// markers, the geometry collector and the model key of a style.
#include "scene/routes/route_shapes.h"

#include "platform/platform.h"
#include "scene/routes/itinerary_style.h"

#include <osg/Geometry>
#include <osg/NodeVisitor>

#include <cmath>
#include <cstdio>

namespace KST {

namespace {

// Builds the prisms and flat quads of route lines, gathers the geometries of loaded models, and
// forms the key under which a style's model is shared. createCylinderGeode fills one ShapeArrays
// per surface; add pushes vertex, normal and texture coordinate together, so the arrays keep the
// equal lengths that per-vertex binding needs. geometry then wraps them, and the caller adds the
// primitive sets. Loaded models go through GeometryCollector instead, which shares their
// geometries without copying.
struct ShapeArrays {
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;

    void add(const osg::Vec3& vertex, const osg::Vec3& normal, const osg::Vec2& uv) {
        v->push_back(vertex);
        n->push_back(normal);
        t->push_back(uv);
    }

    osg::ref_ptr<osg::Geometry> geometry(const std::string& name) const {
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        g->setName(name);
        g->setVertexArray(v.get());
        g->setNormalArray(n.get(), osg::Array::BIND_PER_VERTEX);
        g->setTexCoordArray(0, t.get(), osg::Array::BIND_PER_VERTEX);
        // The white colours are sized from the vertices present now, so all vertices must be added
        // before this call.
        osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array(v->size());
        for (auto& colour : *c) colour.set(1, 1, 1, 1);
        g->setColorArray(c.get(), osg::Array::BIND_PER_VERTEX);
        return g;
    }
};

class GeometryCollector : public osg::NodeVisitor {
public:
    // This mode also visits children that a switch or level-of-detail node would not currently
    // draw.
    GeometryCollector() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), geode(new osg::Geode) {}
    void apply(osg::Geode& g) override {
        for (unsigned i = 0; i < g.getNumDrawables(); ++i)
            if (osg::Geometry* geometry = g.getDrawable(i)->asGeometry()) geode->addDrawable(geometry);
        traverse(g);
    }
    osg::ref_ptr<osg::Geode> geode;
};

}  // namespace

osg::ref_ptr<osg::Geode> createCylinderGeode(uint32_t sides, float radius, float height, bool ringMapping,
                                             bool halfStepNormals) {
    char name[96];
    std::snprintf(name, sizeof name, "Cylinder [%d x %.2f x %.2f]", int(sides), double(radius), double(height));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName(name);
    const float r = radius, z0 = height / 2;
    // Two strips cover the same rectangle with opposite winding, so one of them faces the viewer
    // from either side when back faces are culled.
    if (sides <= 2) {
        ShapeArrays a;
        const osg::Vec3 nrm(0, -1, 0);
        const osg::Vec3 vs[8] = {{-r, 0, z0}, {-r, 0, -z0}, {r, 0, z0}, {r, 0, -z0},
                                 {-r, 0, -z0}, {-r, 0, z0}, {r, 0, -z0}, {r, 0, z0}};
        const osg::Vec2 ts[8] = {{1, 1}, {-1, 1}, {1, 0}, {-1, 0}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};
        for (int i = 0; i < 8; ++i) a.add(vs[i], nrm, ts[i]);
        osg::ref_ptr<osg::Geometry> g = a.geometry(name);
        g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, 4));
        g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 4, 4));
        geode->addDrawable(g.get());
        return geode;
    }
    const uint32_t n = sides;
    ShapeArrays side, top, bottom;
    top.add({0, 0, z0}, {0, 0, 1}, {0.5f, 0.5f});
    bottom.add({0, 0, -z0}, {0, 0, -1}, {0.5f, 0.5f});
    std::vector<osg::Vec3> bottomRim(n + 1);
    std::vector<osg::Vec2> bottomUv(n + 1);
    for (uint32_t l = 0; l <= n; ++l) {
        // The rim has n + 1 points: the last repeats the first position exactly, which closes the
        // prism, while its ring coordinate is 1 instead of 0. For 4 sides o runs 0, 1, 2, 3, 0.
        const uint32_t o = l % n;
        const float theta = float(M_PI + 2 * M_PI * o / n);
        const float c = std::cos(theta), s = std::sin(theta);
        // The half step points midway between the previous rim point and this one, square to the
        // face they bound. With 4 sides, point 1 lies at 270 degrees and its normal at 225.
        const float phi = halfStepNormals ? float(M_PI + 2 * M_PI * (o - 0.5) / n) : theta;
        const osg::Vec3 sideNormal(std::cos(phi), std::sin(phi), 0);
        const osg::Vec2 capUv = ringMapping ? osg::Vec2(0.5f + 0.5f * c, 0.5f + 0.5f * s)
                                            : osg::Vec2(0.5f + 0.47619048f * c, 0.5f + 0.47619048f * s);
        if (ringMapping) {
            side.add({r * c, r * s, z0}, sideNormal, {1, float(l) / n});
            side.add({r * c, r * s, -z0}, sideNormal, {0, float(l) / n});
        } else {
            const osg::Vec2 uv(0.5f + 0.34920636f * c, 0.5f + 0.34920636f * s);
            side.add({r * c, r * s, z0}, sideNormal, uv);
            side.add({r * c, r * s, -z0}, sideNormal, uv);
        }
        top.add({r * c, r * s, z0}, {0, 0, 1}, capUv);
        // Stored in reverse order, so that the bottom fan winds counter-clockwise when seen from
        // below, as the top fan does from above.
        bottomRim[n - l] = {r * c, r * s, -z0};
        bottomUv[n - l] = capUv;
    }
    for (uint32_t i = 0; i <= n; ++i) bottom.add(bottomRim[i], {0, 0, -1}, bottomUv[i]);
    osg::ref_ptr<osg::Geometry> g = side.geometry(name);
    // Each rim point gives a top and a bottom vertex: 4 sides make 10 vertices and 8 triangles.
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(side.v->size())));
    geode->addDrawable(g.get());
    g = top.geometry(name);
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(top.v->size())));
    geode->addDrawable(g.get());
    g = bottom.geometry(name);
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(bottom.v->size())));
    geode->addDrawable(g.get());
    return geode;
}

osg::ref_ptr<osg::Geode> collectDrawablesIntoGeode(osg::Node* node) {
    if (!node) return nullptr;
    GeometryCollector collector;
    node->accept(collector);
    if (collector.geode->getNumDrawables() == 0) return nullptr;
    return collector.geode;
}

std::string styleModelKey(const ItineraryStyle& style) {
    if (style.sides <= 0) return style.modelFile;
    std::string key = style.flatNormals ? "[#]" : "{#}";
    // This replaces the closing bracket and leaves the '#': a faceted style with 4 sides gets
    // "[#E".
    key[2] = char('A' + style.sides);
    return key;
}

bool toWidePath(const std::string& name, std::u16string* out) {
    std::u16string wide = utf8ToUtf16(name);
    out->clear();
    // The limit counts UTF-16 units, so a character outside the basic plane counts as two. The
    // output is already cleared here and holds no old path on failure.
    if (wide.size() > 259) return false;
    *out = std::move(wide);
    return true;
}

}  // namespace KST
