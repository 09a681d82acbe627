// The drop shadow of screen-fixed objects: their shifted copies are drawn by
// the overlay camera into a float texture before the frame, and a quad over
// the part of the viewport they can reach lays that texture on the image as
// a soft shadow.
#include <algorithm>
#include <cmath>

#include <osg/BlendFunc>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Projection>
#include <osg/Texture2D>
#include <osgUtil/CullVisitor>

#include "globe/earth.h"
#include "globe/scene.h"
#include "globe/scene_internal.h"
#include "globe/shadow/static_callback.h"

namespace KST {

namespace {

constexpr double kTwoPi = 6.283185307179586;

osg::Texture2D* newShadowTexture(unsigned width, unsigned height) {
    auto* t = new osg::Texture2D;
    t->setTextureSize(int(width), int(height));
    t->setInternalFormat(GL_RGBA);
    t->setSourceFormat(GL_RGBA);
    t->setSourceType(GL_FLOAT);
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    t->setMaxAnisotropy(8.0f);
    return t;
}

osg::Uniform* overlayUniform(const osg::Node* overlay, const char* name) {
    const auto* group = dynamic_cast<const osg::Group*>(overlay);
    if (!group || group->getNumChildren() == 0) return nullptr;
    const osg::StateSet* ss = group->getChild(0)->getStateSet();
    return ss ? const_cast<osg::Uniform*>(ss->getUniform(name)) : nullptr;
}

// The shadow's quad over the part of the view the overlay camera's copies
// can reach (their boxes, each shifted as its copy is drawn, and the
// softening's texel about them), where it lay over the whole viewport: every
// texel of the shadow's texture outside the copies holds no cover, so the
// quad's fragments there blend nothing into the image, yet the renderer
// shaded them all, nine reads of the texture each. The quad's corners and
// texture coordinates are the same points of the unit square, so every
// fragment it still draws reads what it read before. Without a box to go by
// (a copy without bounds) it covers the whole viewport.
class ShadowQuadOverCopies : public osg::NodeCallback {
public:
    ShadowQuadOverCopies(osg::Geometry* quad, osg::Camera* overlay, unsigned textureWidth, unsigned textureHeight)
        : quad_(quad), overlay_(overlay), texel_(1.0 / std::max(1u, textureWidth), 1.0 / std::max(1u, textureHeight)) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        osg::ref_ptr<osg::Geometry> quad;
        osg::ref_ptr<osg::Camera> overlay;
        osgUtil::CullVisitor* cv = nv ? nv->asCullVisitor() : nullptr;
        const osg::Viewport* view = cv ? cv->getViewport() : nullptr;
        if (quad_.lock(quad) && overlay_.lock(overlay))
            cover(*quad, view && view->width() >= 1.0 && view->height() >= 1.0
                             ? copiesArea(*overlay, std::max(1.0 / view->width(), 1.0 / view->height()))
                             : osg::Vec4d(0, 0, 1, 1));
        traverse(node, nv);
    }

private:
    // The unit square's part the copies reach: x0, y0, x1, y1. `pixel` is
    // the larger side of a pixel of the view in the unit square.
    osg::Vec4d copiesArea(osg::Camera& overlay, double pixel) const {
        const osg::Vec4d whole(0, 0, 1, 1);
        osg::BoundingBox box;
        for (unsigned i = 0; i < overlay.getNumChildren(); ++i) {
            osg::Node* copy = overlay.getChild(i);
            osg::ComputeBoundsVisitor bounds;
            copy->accept(bounds);
            osg::BoundingBox b = bounds.getBoundingBox();
            if (!b.valid()) {
                if (copy->getNodeMask() != 0 && hasDrawables(*copy)) return whole;
                continue;
            }
            // Shifted as StaticObjectOffsetCallback draws the copy.
            const auto* offset = dynamic_cast<const StaticObjectOffsetCallback*>(copy->getCullCallback());
            const osg::Group* group = copy->asGroup();
            if (offset && group && group->getNumChildren() > 0 && group->getChild(0) &&
                (group->getChild(0)->getNodeMask() & EarthMaskBits::kCastsShadowMask) != 0) {
                const Earth* earth = offset->earth;
                const osg::Vec3d shift =
                    staticShadowShift(earth ? earth->staticShadowOffset : 5.0, earth ? earth->staticLightDirection : 135.0);
                b.set(b._min + osg::Vec3(shift), b._max + osg::Vec3(shift));
            } else if (copy->getCullCallback() && !offset) {
                return whole;  // a copy drawn some other way
            }
            box.expandBy(b);
        }
        if (!box.valid()) return whole;
        const osg::Matrixd& projection = overlay.getProjectionMatrix();
        const osg::Vec3d lo = osg::Vec3d(box.xMin(), box.yMin(), 0.0) * projection;
        const osg::Vec3d hi = osg::Vec3d(box.xMax(), box.yMax(), 0.0) * projection;
        if (!std::isfinite(lo.x()) || !std::isfinite(lo.y()) || !std::isfinite(hi.x()) || !std::isfinite(hi.y()))
            return whole;
        // The softening reads a texel about each point, and each read takes
        // in the texels about it (its filter) and, where the view is smaller
        // than the texture, those under the pixel's footprint, which the
        // texture's anisotropic filter spreads along the footprint's longer
        // side, a pixel of the view at most: three texels and a pixel spare.
        constexpr double kSpareTexels = 3.0;
        const auto clampUnit = [](double v) { return std::clamp(v, 0.0, 1.0); };
        const double x0 = (std::min(lo.x(), hi.x()) + 1.0) * 0.5 - kSpareTexels * texel_.x() - pixel;
        const double x1 = (std::max(lo.x(), hi.x()) + 1.0) * 0.5 + kSpareTexels * texel_.x() + pixel;
        const double y0 = (std::min(lo.y(), hi.y()) + 1.0) * 0.5 - kSpareTexels * texel_.y() - pixel;
        const double y1 = (std::max(lo.y(), hi.y()) + 1.0) * 0.5 + kSpareTexels * texel_.y() + pixel;
        return osg::Vec4d(clampUnit(x0), clampUnit(y0), clampUnit(x1), clampUnit(y1));
    }
    static bool hasDrawables(osg::Node& node) {
        struct Finder : osg::NodeVisitor {
            Finder() : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) {}
            void apply(osg::Drawable&) override { found = true; }
            bool found = false;
        } finder;
        node.accept(finder);
        return finder.found;
    }
    static void cover(osg::Geometry& quad, const osg::Vec4d& area) {
        auto* corners = dynamic_cast<osg::Vec3Array*>(quad.getVertexArray());
        auto* coords = dynamic_cast<osg::Vec2Array*>(quad.getTexCoordArray(0));
        if (!corners || !coords || corners->size() != 4 || coords->size() != 4) return;
        const float x0 = float(area.x()), y0 = float(area.y()), x1 = float(area.z()), y1 = float(area.w());
        const osg::Vec2 at[4] = {{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}};  // the order createScreenQuadGeometry made
        if ((*coords)[0] == at[0] && (*coords)[2] == at[2]) return;
        for (int i = 0; i < 4; ++i) {
            (*corners)[i].set(at[i].x(), at[i].y(), 0.0f);
            (*coords)[i] = at[i];
        }
        corners->dirty();
        coords->dirty();
        quad.dirtyBound();
    }

    osg::observer_ptr<osg::Geometry> quad_;
    osg::observer_ptr<osg::Camera> overlay_;
    osg::Vec2d texel_;
};

}  // namespace

osg::Geometry* firstGeometry(osg::Node* node) {
    struct Finder : osg::NodeVisitor {
        Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Geometry& g) override {
            if (!found) found = &g;
        }
        osg::Geometry* found = nullptr;
    } finder;
    if (node) node->accept(finder);
    return finder.found;
}

osg::Geometry* staticOverlayQuad(osg::Node* overlay) {
    osg::Group* group = overlay ? overlay->asGroup() : nullptr;
    return group && group->getNumChildren() > 0 ? firstGeometry(group->getChild(0)) : nullptr;
}

osg::Vec3d staticShadowShift(double offset, double directionDeg) {
    const double a = directionDeg * kTwoPi / 360.0;
    return osg::Vec3d(offset * std::sin(a), offset * std::cos(a), 0.0);
}

osg::Projection* createScreenQuadGeometry(const osg::Vec4f& colour) {
    auto* projection = new osg::Projection(osg::Matrixd::ortho(0.0, 1.0, 0.0, 1.0, 0.0, 10000.0));
    projection->getOrCreateStateSet()->setMode(GL_BLEND, osg::StateAttribute::ON);
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
    transform->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    transform->setMatrix(osg::Matrixd::identity());
    projection->addChild(transform.get());

    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> texCoords = new osg::Vec2Array;
    const float corners[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (const auto& c : corners) {
        vertices->push_back(osg::Vec3(c[0], c[1], 0));
        texCoords->push_back(osg::Vec2(c[0], c[1]));
    }
    quad->setVertexArray(vertices.get());
    quad->setTexCoordArray(0, texCoords.get());
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(colour);
    quad->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    quad->addPrimitiveSet(new osg::DrawArrays(osg::PrimitiveSet::QUADS, 0, 4));
    osg::StateSet* qs = quad->getOrCreateStateSet();
    const auto offProtected = osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED;
    qs->setMode(GL_CULL_FACE, offProtected);
    qs->setMode(GL_DEPTH_TEST, offProtected);
    qs->setMode(GL_LIGHTING, offProtected);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(quad.get());
    transform->addChild(geode.get());
    return projection;
}

osg::Node* Earth::createStaticOverlay(unsigned width, unsigned height, bool shadow) {
    auto* group = new osg::Group;
    osg::ref_ptr<osg::Texture2D> texture = newShadowTexture(width, height);

    osg::ref_ptr<osg::Projection> quad = createScreenQuadGeometry(osg::Vec4f(1, 1, 1, 1));
    osg::StateSet* ss = quad->getOrCreateStateSet();
    const auto onOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setTextureAttributeAndModes(0, texture.get(), onOverride);
    ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), onOverride);
    ss->setRenderBinDetails(-2, "DepthSortedBin");
    osg::ref_ptr<osg::Program> program = new osg::Program;
    addShaderFile(program.get(), osg::Shader::FRAGMENT, "static/main_fs.glsl");
    ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("baseTexture", 0));
    ss->addUniform(new osg::Uniform("alpha", shadow ? 0.5f : 1.0f));
    ss->addUniform(new osg::Uniform("mult", shadow ? 0.0f : 1.0f));
    ss->addUniform(new osg::Uniform("step_w", 1.0f / float(width)));
    ss->addUniform(new osg::Uniform("step_h", 1.0f / float(height)));
    quad->setUpdateCallback(new StaticCallback);
    group->addChild(quad.get());

    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setClearColor(osg::Vec4(0, 0, 0, 0));
    camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera->setProjectionMatrixAsOrtho(0.0, width, 0.0, height, 0.0, 10000.0);
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setViewMatrix(osg::Matrixd::identity());
    camera->setViewport(0, 0, int(width), int(height));
    camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    camera->attach(osg::Camera::COLOR_BUFFER, texture.get(), 0, 0, false);
    camera->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    group->addChild(camera.get());
    if (osg::Geometry* geometry = firstGeometry(quad.get())) {
        geometry->setDataVariance(osg::Object::DYNAMIC);  // its corners follow the copies
        geometry->setUseDisplayList(false);
        quad->setCullCallback(new ShadowQuadOverCopies(geometry, camera.get(), width, height));
    }
    return group;
}

float Earth::getStaticShadowAlpha() const {
    float alpha = 0.0f;
    if (const osg::Uniform* u = overlayUniform(staticOverlay.get(), "alpha")) u->get(alpha);
    return alpha;
}

void Earth::setStaticShadowAlpha(float alpha) {
    if (osg::Uniform* u = overlayUniform(staticOverlay.get(), "alpha")) u->set(alpha);
}

void StaticObjectOffsetCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    osg::Group* group = node ? node->asGroup() : nullptr;
    if (group && group->getNumChildren() > 0 && group->getChild(0)) {
        if ((group->getChild(0)->getNodeMask() & EarthMaskBits::kCastsShadowMask) == 0) return;
        if (auto* cv = dynamic_cast<osgUtil::CullVisitor*>(nv)) {
            const double d = earth ? earth->staticShadowOffset : 5.0;
            const double a = earth ? earth->staticLightDirection : 135.0;
            osg::ref_ptr<osg::RefMatrix> shifted =
                new osg::RefMatrix(osg::Matrixd::translate(staticShadowShift(d, a)));
            cv->pushModelViewMatrix(shifted.get(), osg::Transform::ABSOLUTE_RF);
            traverse(node, nv);
            cv->popModelViewMatrix();
            return;
        }
    }
    traverse(node, nv);
}

}  // namespace KST
