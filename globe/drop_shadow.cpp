// The drop shadow of screen-fixed objects: their shifted copies are drawn by
// the overlay camera into a float texture before the frame, and a quad over
// the whole viewport lays that texture on the image as a soft shadow.
#include <cmath>

#include <osg/BlendFunc>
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

}  // namespace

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
