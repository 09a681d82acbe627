// itinerary_line.cpp: the instanced route line. One node per style draws the
// style's piece once per curve point; each instance reads its matrix, colour
// and segment flags from a row of a float texture.
#include "scene/routes/itinerary.h"
#include "scene/routes/route_instances.h"

#include "scene/scene.h"

#include <osg/Material>
#include <osg/TextureRectangle>

#include <algorithm>
#include <cstring>

#include <cmath>

namespace KST {

namespace {

// Bounds of instanced geometry: the instance offsets grown by the piece's
// extent scaled by the current line radius.
class ComputeInstancedGeometryBoundingBoxCallback : public osg::Drawable::ComputeBoundingBoxCallback {
public:
    ComputeInstancedGeometryBoundingBoxCallback(const osg::BoundingBox& extent, osg::Uniform* radius)
        : extent(extent), radius(radius) {}
    // Grows the initial bound, which updateStyleInstances sets to the box around the instance
    // offsets, by the piece's extent times the radius. Offsets from 0 to 100 on one axis, an
    // extent of ±2 and a radius of 10 give -20 to 120. An invalid box is returned as it is, so a
    // style with nothing to draw stays without bounds.
    osg::BoundingBox computeBound(const osg::Drawable& drawable) const override {
        osg::BoundingBox box = drawable.getInitialBound();
        if (!box.valid() || !extent.valid()) return box;
        float scale = 1;
        osg::ref_ptr<osg::Uniform> r;
        // The uniform is only observed, not owned: once it is gone the lock fails and the scale
        // stays 1.
        if (radius.lock(r)) r->get(scale);
        box._min += extent._min * scale;
        box._max += extent._max * scale;
        return box;
    }
    osg::BoundingBox extent;
    osg::observer_ptr<osg::Uniform> radius;
};

bool isShape(const Itinerary::StyleImplementation* s) { return s && s->sides != 0; }

}  // namespace

float Itinerary::getVerticalScaleForLine() const { return getVerticalScale(earth); }

// The render bin and the radius are refreshed on every call, while the instances are rebuilt only
// when the curve is dirty and really differs from the last one built.
void Itinerary::rebuildLine() {
    osg::Group* line = routeLineNode();
    if (!line) return;
    if (line->getNumParents() > 0) {
        osg::Group* wrapper = line->getParent(0);
        if (wrapper->getNumParents() > 0) {
            osg::Group* routes = wrapper->getParent(0);
            // The bin number is the wrapper's place among its siblings, so later siblings draw
            // over earlier ones. It is set again each time because adding or removing a sibling
            // shifts the index.
            wrapper->getOrCreateStateSet()->setRenderBinDetails(int(routes->getChildIndex(wrapper)), "DepthSortedBin");
        }
    }
    osg::StateSet* ss = line->getOrCreateStateSet();
    osg::Uniform* radius = ss->getUniform("u_radius");
    if (!radius) {
        radius = new osg::Uniform("u_radius", float(getLineRadius()));
        ss->addUniform(radius);
    }
    float current = 0;
    radius->get(current);
    // A new width or camera range reaches the line through this uniform alone, without rewriting
    // any instance record, so it has to come before the early return for a clean curve.
    if (current != float(getLineRadius())) radius->set(float(getLineRadius()));
    if (!lineDirty) return;
    lineDirty = false;
    // A curve that was cleared and refilled with the same points ends here, at the cost of the
    // comparison only.
    if (colours == snapshot.colours && textureDistances == snapshot.textureDistances &&
        geoPoints == snapshot.geoPoints && worldPoints == snapshot.worldPoints && upVectors == snapshot.upVectors &&
        styleIds == snapshot.styleIds)
        return;
    const size_t n = geoPoints.size();
    lifted.resize(n);
    upFloats.resize(n);
    // Dropping the groups makes updateStyleInstances create fresh nodes for each style below.
    instanceGroups.clear();
    const double verticalScale = getVerticalScaleForLine();
    StyleImplementation* lastShapeStyle = nullptr;
    int32_t order = 0;
    for (size_t i = 0; i < n; ++i) {
        lifted[i] = liftedCurvePoint(worldPoints[i], geoPoints[i].z(), verticalScale);
        upFloats[i] = osg::Vec3f(upVectors[i]);
        StyleImplementation* s = styles[i];
        // A point without a style gets no instance, but keeps its slot in the arrays, so index i
        // means the same curve point in all of them.
        if (!s) continue;
        StyleInstanceGroup& g = instanceGroups[s];
        // Only shape styles are remembered as the last one. For shapes A A B A, A starts runs at 0
        // and 2 of its own indices and ends with order 2, B with order 1. A model style takes a
        // new order at each of its points and does not break the run of the shape around it.
        if (s != lastShapeStyle) {
            g.renderOrder = order++;
            if (isShape(s)) {
                lastShapeStyle = s;
                g.runStarts.push_back(uint32_t(g.indices.size()));
            }
        }
        const size_t k = g.runStarts.empty() ? 0 : g.runStarts.back();
        // Within a run, a point less than 1e-4 from the one before replaces it, so no segment of
        // almost no length arises and the later point's colour counts. When a run has just
        // started, k equals the size, so its first point is added even if it coincides with the
        // end of the previous run.
        if (k < g.indices.size() && (lifted[i] - lifted[g.indices.back()]).length() < 1e-4)
            g.indices.back() = uint32_t(i);
        else
            g.indices.push_back(uint32_t(i));
    }
    computeCurveTangents(worldPoints, upFloats, tangents);
    line->removeChildren(0, line->getNumChildren());
    // The map is ordered by style pointer, which says nothing about the curve, so the drawing
    // order comes from renderOrder through the bin number.
    for (auto& [style, group] : instanceGroups) {
        updateStyleInstances(style, group);
        line->addChild(group.instanceTransform.get());
        group.instanceTransform->getOrCreateStateSet()->setRenderBinDetails(group.renderOrder, "DepthSortedBin");
    }
    snapshot = {geoPoints, worldPoints, upVectors, colours, styleIds, textureDistances};
}

// Fills one style's node: creates it if needed, writes a texture row per instance, then tells the
// geometry how many instances to draw. The line's state set must already hold "u_radius", which
// rebuildLine sees to.
void Itinerary::updateStyleInstances(StyleImplementation* style, StyleInstanceGroup& group) {
    osg::Uniform* radius = routeLineNode()->getStateSet()->getUniform("u_radius");
    if (!group.instanceGeode) {
        group.instanceGeode = new osg::Geode;
        group.instanceTransform = new osg::MatrixTransform;
        group.instanceTransform->addChild(group.instanceGeode.get());
        // The style node is shared, so its state set is copied before route-specific state goes
        // in. The shallow copy still shares the style's textures and program.
        osg::ref_ptr<osg::StateSet> ss =
            style->getStateSet() ? new osg::StateSet(*style->getStateSet(), osg::CopyOp::SHALLOW_COPY)
                                 : new osg::StateSet;
        ss->setDataVariance(osg::Object::STATIC);
        osg::ref_ptr<osg::TextureRectangle> records = new osg::TextureRectangle;
        // Texels are matrix and colour numbers, not a picture; filtering would blend the records
        // of neighbouring instances.
        records->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
        records->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
        records->setResizeNonPowerOfTwoHint(false);
        records->setUseHardwareMipMapGeneration(false);
        records->setInternalFormat(GL_RGBA32F_ARB);
        records->setImage(new osg::Image);
        ss->setTextureAttribute(4, records.get());
        if (const ObjectAtmosphere* a = earthHooks().atmosphere ? earthHooks().atmosphere(earth) : nullptr) {
            addObjectAtmosphereState(ss.get(), *a, 3, 5, itineraryAtmoStrengthUniform());
        } else {
            ss->addUniform(itineraryAtmoStrengthUniform());
        }
        ss->addUniform(nightVisibility.get());
        osg::ref_ptr<osg::Material> material = new osg::Material;
        const osg::Vec4 c{float(red), float(green), float(blue), float(alpha)};
        material->setDiffuse(osg::Material::FRONT_AND_BACK, c);
        material->setAmbient(osg::Material::FRONT_AND_BACK, c);
        material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
        ss->setAttribute(material.get());
        group.instanceGeode->setStateSet(ss.get());
        // Half the diagonal of a cube whose half side is the larger size, so the box holds however
        // an instance is turned. Sizes 1 and 2 give about 3.46.
        const float m = std::sqrt(3.0f) * std::max(style->size1, style->size2);
        const osg::BoundingBox extent(-m, -m, -m, m, m, m);
        for (unsigned i = 0; i < style->getNumDrawables(); ++i) {
            osg::Geometry* g = style->getDrawable(i)->asGeometry();
            if (!g) continue;
            // The primitive sets are copied because instance counts are written into them below;
            // the vertex arrays stay shared with the style.
            osg::ref_ptr<osg::Geometry> copy = new osg::Geometry(*g, osg::CopyOp::DEEP_COPY_PRIMITIVES);
            copy->setDataVariance(osg::Object::STATIC);
            copy->setComputeBoundingBoxCallback(new ComputeInstancedGeometryBoundingBoxCallback(extent, radius));
            copy->setInitialBound(osg::BoundingBox());
            group.instanceGeode->addDrawable(copy.get());
        }
    }
    osg::Geode* geode = group.instanceGeode.get();
    if (geode->getNumDrawables() == 0) return;
    const size_t n = group.indices.size();
    const bool shape = isShape(style);
    // A shape needs two points to span a segment, while a model can stand on a single one.
    if (n == 0 || (n == 1 && shape)) {
        for (unsigned i = 0; i < geode->getNumDrawables(); ++i) geode->getDrawable(i)->setInitialBound(osg::BoundingBox());
        return;
    }
    // Earth-centred coordinates of some 6.4 million metres leave a float steps of half a metre.
    // Offsets are therefore taken from the first curve point in double, and the transform puts
    // that point back.
    const osg::Vec3d origin = lifted[0];
    group.instanceTransform->setMatrix(osg::Matrixd::translate(origin));
    osg::StateSet* ss = geode->getStateSet();
    auto* records = dynamic_cast<osg::TextureRectangle*>(ss->getTextureAttribute(4, osg::StateAttribute::TEXTURE));
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(5, int(n), 1, GL_RGBA, GL_FLOAT);
    image->setInternalTextureFormat(GL_RGBA32F_ARB);
    int c = 0;
    osg::BoundingBox bound;
    for (size_t p = 0; p < n; ++p) {
        const uint32_t k = group.indices[p];
        const osg::Vec4f& col = colours[k];
        // Fully transparent models are left out, so c may end below n and the rows after c are not
        // drawn. Transparent shape points keep their row, since the flags also depend on the
        // neighbours' alpha.
        if (!shape && col.a() == 0) continue;
        const float texCoord = float(textureDistances[k] * 4 / style->size2);
        const osg::Vec3f offset = osg::Vec3f(lifted[k] + upVectors[k] * (style->lift + 1.0) - origin);
        bound.expandBy(offset);
        SegmentFlags flags{0, 0, 0};
        if (shape) {
            // Finds the run [runBegin, runEnd) that holds p. With runStarts {0, 3} and n = 5, p =
            // 2 gives 0 to 3 and p = 3 gives 3 to 5.
            auto run = std::upper_bound(group.runStarts.begin(), group.runStarts.end(), uint32_t(p));
            const size_t runEnd = run == group.runStarts.end() ? n : *run;
            const size_t runBegin = run == group.runStarts.begin() ? 0 : *(run - 1);
            const uint32_t prev = p == 0 ? k : group.indices[p - 1];
            const uint32_t next = p + 1 < n ? group.indices[p + 1] : k;
            flags = shapeSegmentFlags(p, runBegin, runEnd, col.a(), colours[prev].a(), colours[next].a());
        }
        const InstanceRecord r = makeInstanceRecord(tangents[k], upFloats[k], offset, col, texCoord, flags);
        // Row c is five RGBA float texels, 80 bytes; a larger record would spill into the next
        // instance's row.
        std::memcpy(image->data(0, c), r.texels, sizeof r.texels);
        ++c;
    }
    image->dirty();
    if (records) {
        records->setImage(image.get());
        records->dirtyTextureObject();
    }
    for (unsigned d = 0; d < geode->getNumDrawables(); ++d) {
        osg::Geometry* g = geode->getDrawable(d)->asGeometry();
        // The offsets' box is the input of the bounding box callback, and dirtyBound makes it run
        // again.
        g->setInitialBound(bound);
        g->dirtyBound();
        auto* fog = dynamic_cast<osg::FloatArray*>(g->getFogCoordArray());
        if (!fog) {
            fog = new osg::FloatArray(1);
            (*fog)[0] = 0;
            g->setFogCoordArray(fog, osg::Array::BIND_OVERALL);
        }
        if (hardwareInstancing) {
            for (unsigned p = 0; p < g->getNumPrimitiveSets(); ++p) g->getPrimitiveSet(p)->setNumInstances(c);
        } else {
            // The sets the copy started with: up to the first repetition of set 0.
            unsigned m = 1;
            // Repetitions are told by pointer: sets A B drawn for three instances are stored as A
            // B A B A B, which gives m = 2 on a later pass.
            osg::PrimitiveSet* first = g->getPrimitiveSet(0);
            while (m < g->getNumPrimitiveSets() && g->getPrimitiveSet(m) != first) ++m;
            std::vector<osg::ref_ptr<osg::PrimitiveSet>> base;
            for (unsigned r = 0; r < m; ++r) base.push_back(g->getPrimitiveSet(r));
            g->removePrimitiveSet(0, g->getNumPrimitiveSets());
            // One fog coordinate per primitive set carries the instance number: two sets and three
            // instances give 0 0 1 1 2 2.
            fog->resize(size_t(c) * m);
            for (int q = 0; q < c; ++q)
                for (unsigned r = 0; r < m; ++r) {
                    g->addPrimitiveSet(base[r].get());
                    (*fog)[size_t(q) * m + r] = float(q);
                }
            g->setFogCoordArray(fog, osg::Array::BIND_PER_PRIMITIVE_SET);
            fog->dirty();
        }
    }
}

}  // namespace KST
