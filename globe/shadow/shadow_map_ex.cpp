// The shadow technique of the globe: construction, set-up of both maps,
// the per-frame fit of the casters' map and of the cloud map, the shader
// files and the debug display.
//
// Sections
//   1. Fitting (pure matrices)
//   2. Construction and setters
//   3. init: textures, cameras, receivers' state and uniforms
//   4. cull: receivers, light, casters' map, cloud map, a pass drawn only when changed,
//      the clouds' map kept while they drift less than a tolerance
//   5. Shader files and the debug display
#include "globe/shadow/shadow_map_ex.h"

#include <algorithm>
#include <cmath>

#include <osg/BlendFunc>
#include <osg/ColorMask>
#include <osg/ComputeBoundsVisitor>
#include <osg/GLExtensions>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PolygonOffset>
#include <osg/Program>
#include <osg/Scissor>
#include <osgDB/ReadFile>
#include <osgShadow/ConvexPolyhedron>
#include <osgShadow/ShadowedScene>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>

#include "globe/shadow/pass_signature.h"
#include "globe/shadow/static_callback.h"

namespace KST {

std::string (*shadowGfxFolder)() = nullptr;

namespace {
const osg::Vec3d kShadowUp(0.0, 1.0, 0.0);
}  // namespace

osg::Matrixf outsideShadowTransform() {
    // No rotation or scale: every point lands on (-1, -1, -1), left of and
    // before the map, where receivers read "lit" (a depth comparison clamps
    // the reference to 0, which the cleared depth never undercuts).
    osg::Matrixf m(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, 1);
    return m;
}

bool fitShadowToBox(const osg::Vec4d& lightPosition, const osg::BoundingBox& box, osg::Matrixd& view,
                    osg::Matrixd& projection) {
    if (!box.valid()) return false;
    const osg::Vec3d c = box.center();
    const double r = box.radius();
    if (!(r > 0.0) || !std::isfinite(r)) return false;
    osg::Vec3d p(lightPosition.x(), lightPosition.y(), lightPosition.z());
    const bool directional = lightPosition.w() == 0.0;
    if (directional) {
        osg::Vec3d towardsLight = p;
        if (!(towardsLight.normalize() > 0.0)) return false;
        p = c + towardsLight * r * 2.0;
    }
    const double d = (p - c).length();
    if (!(d > 0.0)) return false;
    double zNear = d - r;
    const double zFar = d + r;
    if (zNear < zFar * kShadowNearRatio) zNear = zFar * kShadowNearRatio;
    if (directional) {
        projection.makeOrtho(-r, r, -r, r, zNear, zFar);
    } else {
        const double t = r / d * zNear;
        projection.makeFrustum(-t, t, -t, t, zNear, zFar);
    }
    view.makeLookAt(p, c, kShadowUp);
    return true;
}

}  // namespace KST

namespace osgShadow {

namespace {

const auto kOnOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
constexpr int kCloudsColorUnit = 8;
constexpr int kCloudsDepthUnit = 9;

// Eye space -> map coordinates: x, y and depth from -1..1 into 0..1.
osg::Matrixd mapBias() { return osg::Matrixd::translate(1.0, 1.0, 1.0) * osg::Matrixd::scale(0.5, 0.5, 0.5); }

osg::Texture2D* newTarget(const osg::Vec2s& size, bool depth) {
    auto* t = new osg::Texture2D;
    t->setTextureSize(size.x(), size.y());
    if (depth) {
        t->setInternalFormat(GL_DEPTH_COMPONENT);
        t->setShadowComparison(true);
        t->setShadowTextureMode(osg::Texture::LUMINANCE);
    } else {
        t->setInternalFormat(GL_RGBA);
        t->setSourceFormat(GL_RGBA);
        t->setSourceType(GL_FLOAT);
    }
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);
    // Beyond the map's edge nothing casts, as for points outside its square:
    // no cover in the colour, the far plane in the depth. A border depth of 0
    // failed every comparison, and the receivers' filtered reads within a
    // texel and a half of the edge took it in, drawing the map's four edges
    // on the ground as dotted lines of shadow.
    const double outside = depth ? 1.0 : 0.0;
    t->setBorderColor(osg::Vec4d(outside, outside, outside, 0));
    return t;
}

// A target standing in for a map nothing has cast into yet: one texel of a
// cleared map (colour 0, depth 1). Receivers reach only its border.
osg::Texture2D* placeholderTarget(bool depth) {
    osg::Texture2D* t = newTarget(osg::Vec2s(1, 1), depth);
    osg::ref_ptr<osg::Image> texel = new osg::Image;
    if (depth) {
        texel->allocateImage(1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT);
        *reinterpret_cast<float*>(texel->data()) = 1.0f;
    } else {
        texel->allocateImage(1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        std::fill_n(texel->data(), 4, 0);
    }
    t->setImage(texel.get());
    return t;
}

// Clears the clouds' pass's targets within `area`, the scissor of its state
// set: the colour texture through the driver's texture clear where it has one
// (a software renderer clears a framebuffer's scissored part slower than the
// whole, and a texture's part in far less time than either), and any depth
// buffer of the pass (a framebuffer without one clears nothing).
class ClearArea : public osg::Geometry {
public:
    ClearArea(osg::Texture2D* colour, osg::Scissor* area) : colour_(colour), area_(area) {
        setUseDisplayList(false);
        setCullingActive(false);
    }
    void drawImplementation(osg::RenderInfo& info) const override {
        using ClearTexture = void(GL_APIENTRY*)(GLuint, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum,
                                                GLenum, const void*);
        static const auto clearTexture = ClearTexture(osg::getGLExtensionFuncPtr("glClearTexSubImage"));
        osg::ref_ptr<osg::Texture2D> colour = colour_.get();
        osg::Texture::TextureObject* object = colour.valid() ? colour->getTextureObject(info.getContextID()) : nullptr;
        GLbitfield buffers = GL_DEPTH_BUFFER_BIT;
        if (clearTexture && object) {  // null data: zeros
            const int x = std::min(area_->x(), colour->getTextureWidth()), y = std::min(area_->y(), colour->getTextureHeight());
            const int w = std::min(area_->width(), colour->getTextureWidth() - x);
            const int h = std::min(area_->height(), colour->getTextureHeight() - y);
            if (w > 0 && h > 0) clearTexture(object->id(), 0, x, y, 0, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        } else {
            buffers |= GL_COLOR_BUFFER_BIT;
        }
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        glClear(buffers);
    }

private:
    osg::observer_ptr<osg::Texture2D> colour_;
    osg::ref_ptr<osg::Scissor> area_;
};

// Drawn before everything else the pass draws.
osg::Node* newClearArea(osg::Texture2D* colour, osg::Scissor* area) {
    auto* geode = new osg::Geode;
    geode->addDrawable(new ClearArea(colour, area));
    osg::StateSet* ss = geode->getOrCreateStateSet();
    ss->setAttributeAndModes(area, osg::StateAttribute::ON);
    ss->setRenderBinDetails(-1000000, "RenderBin");
    return geode;
}

// A pre-render camera into the targets; its state set holds what both passes
// share. A target left out (null) is not in its framebuffer at all: neither
// the texture nor a buffer the camera would make of its own in its place (a
// framebuffer without colour draws and reads no colour buffer).
osg::Camera* newPassCamera(ShadowTechnique* technique, osg::Texture2D* color, osg::Texture2D* depth,
                           const osg::Vec2s& size) {
    auto* camera = new osg::Camera;
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setCullCallback(new ShadowMapEx::PassCullCallback(technique));
    camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera->setClearColor(osg::Vec4(0, 0, 0, 0));
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    camera->setViewport(0, 0, size.x(), size.y());
    camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    if (color) camera->attach(osg::Camera::COLOR_BUFFER, color);
    if (depth) camera->attach(osg::Camera::DEPTH_BUFFER, depth);
    camera->setImplicitBufferAttachmentMask(0, 0);
    osg::StateSet* ss = camera->getOrCreateStateSet();
    ss->setMode(GL_DEPTH_TEST, kOnOverride);
    ss->setMode(GL_BLEND, kOnOverride);
    ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    ss->addUniform(new osg::Uniform("shadow_pass", -1));
    return camera;
}

// The light comes into world space through this frame's eye and back, which
// leaves rounding noise of the eye's position in it (components that should
// be 0 come out as 1e-17 of either sign). Snapped to a fine grid (2^-30 of a
// unit direction, 2^-20 m of a position), the same light gives the same fit
// from every eye, so a camera move alone draws no map again.
void snapLight(osg::Vec4d& position, osg::Vec3d& direction) {
    const auto snap = [](double v, double step) { return std::round(v / step) * step + 0.0; };  // no -0
    constexpr double kDirectionStep = 1.0 / double(1 << 30), kPositionStep = 1.0 / double(1 << 20);
    if (position.w() == 0.0) {
        osg::Vec3d towards(position.x(), position.y(), position.z());
        if (towards.normalize() > 0.0) position.set(towards.x(), towards.y(), towards.z(), 0.0);
    }
    const double positionStep = position.w() == 0.0 ? kDirectionStep : kPositionStep * std::abs(position.w());
    for (int i = 0; i < 3; ++i) {
        position[i] = snap(position[i], positionStep);
        direction[i] = snap(direction[i], kDirectionStep);
    }
}

ShadowMapEx::PassCullCallback* passCallback(osg::Camera* camera) {
    return dynamic_cast<ShadowMapEx::PassCullCallback*>(camera->getCullCallback());
}

// The pass draws nothing this frame: cleared targets, finite matrices, and
// receivers sent outside the map.
// A map with nothing to cast is cleared once; while it stays so, its pass (a
// clear of every texel) is not run again, and the receivers read no map at
// all through the outside transform. `cleared` is the map's state, false after a draw.
void clearPass(osgUtil::CullVisitor& cv, osg::Camera* camera, osg::Uniform* transform, bool& cleared) {
    if (transform) transform->set(KST::outsideShadowTransform());
    if (cleared) return;
    cleared = true;
    camera->setViewMatrix(osg::Matrixd::identity());
    camera->setProjectionMatrix(osg::Matrixd::ortho(-1, 1, -1, 1, -1, 1));
    ShadowMapEx::PassCullCallback* callback = passCallback(camera);
    if (callback) callback->drawScene = false;
    camera->accept(cv);
    if (callback) callback->drawScene = true;
}

osg::Matrixf eyeToMap(const osgUtil::CullVisitor& cv, const osg::Camera* camera) {
    const osg::Matrixd eyeToWorld = osg::Matrixd::inverse(*cv.getModelViewMatrix());
    return osg::Matrixf(eyeToWorld * camera->getViewMatrix() * camera->getProjectionMatrix() * mapBias());
}

// What the cull visitor does with a matrix transform, with `matrix` in place
// of the node's own: the same products in the same order, so a pass culled so
// is the pass that was culled while the node held that matrix.
void cullSeenAs(osgUtil::CullVisitor& cv, osg::MatrixTransform& node, const osg::Matrixd& matrix) {
    if (!cv.validNodeMask(node) || cv.isCulled(node)) return;
    cv.pushOntoNodePath(&node);
    cv.pushCurrentMask();
    osg::StateSet* state = node.getStateSet();
    if (state) cv.pushStateSet(state);
    osg::ref_ptr<osg::RefMatrix> modelView = new osg::RefMatrix(*cv.getModelViewMatrix());
    if (node.getReferenceFrame() == osg::Transform::RELATIVE_RF)
        modelView->preMult(matrix);
    else
        modelView->set(matrix);
    cv.pushModelViewMatrix(modelView.get(), node.getReferenceFrame());
    if (osg::Callback* callback = node.getCullCallback())
        callback->run(&node, &cv);
    else
        cv.traverse(node);
    cv.popModelViewMatrix();
    if (state) cv.popStateSet();
    cv.popCurrentMask();
    cv.popFromNodePath();
}

}  // namespace

void ShadowMapEx::PassCullCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    if (first.valid()) first->accept(*nv);
    if (!drawScene) return;
    auto* cv = dynamic_cast<osgUtil::CullVisitor*>(nv);
    osg::Group* scene = _shadowTechnique->getShadowedScene();
    if (seenAs.empty() || !cv || !scene) return CameraCullCallback::operator()(node, nv);
    for (unsigned i = 0; i < scene->getNumChildren(); ++i) {
        osg::Node* child = scene->getChild(i);
        const auto seen = std::find_if(seenAs.begin(), seenAs.end(), [&](const auto& s) { return s.first == child; });
        if (seen == seenAs.end())
            child->accept(*nv);
        else
            cullSeenAs(*cv, *seen->first, seen->second);
    }
}

// ---- 2. Construction and setters -----------------------------------------------------------

ShadowMapEx::ShadowMapEx() = default;

ShadowMapEx::ShadowMapEx(const ShadowMapEx& other, const osg::CopyOp& copyop)
    : ShadowTechnique(other, copyop),
      colorTextureUnit(other.colorTextureUnit),
      depthTextureUnit(other.depthTextureUnit),
      polygonOffset(other.polygonOffset),
      ambientBias(other.ambientBias),
      textureSize(other.textureSize) {}

ShadowMapEx::~ShadowMapEx() = default;

void ShadowMapEx::setLight(osg::Light* newLight) { light = newLight; }

void ShadowMapEx::setLight(osg::LightSource* source) {
    lightSource = source;
    light = source ? source->getLight() : nullptr;
}

void ShadowMapEx::setAmbientBias(const osg::Vec2& bias) {
    ambientBias = bias;
    if (ambientBiasUniform.valid()) ambientBiasUniform->set(ambientBias);
}

void ShadowMapEx::setTextureSize(const osg::Vec2s& size) {
    osg::Vec2f step;
    if (!KST::texelStep(size.x(), size.y(), step)) return;
    textureSize = size;
    if (stepWUniform.valid()) stepWUniform->set(step.x());
    if (stepHUniform.valid()) stepHUniform->set(step.y());
    dirty();
}

// ---- 3. init ----------------------------------------------------------------------------------

void ShadowMapEx::init() {
    if (!_shadowedScene) return;
    casterMapCleared = cloudMapCleared = true;  // the placeholders hold a cleared map
    casterPass_ = cloudPass_ = MapPass{};
    mapsDrawn_ = false;
    shadowColorTexture = placeholderTarget(false);
    shadowDepthTexture = placeholderTarget(true);
    // No receiver reads the casters' colour (the ground compares their depth
    // alone): their framebuffer holds their depth only, and the colour target
    // on its unit stays the one texel of a cleared map. At 4096 x 4096 the
    // colour took 64 MB that the pass neither cleared nor wrote. The pass
    // writes no colour channel either, so the program draws none for nothing.
    shadowCamera = newPassCamera(this, nullptr, shadowDepthTexture.get(), textureSize);
    osg::StateSet* cs = shadowCamera->getStateSet();
    cs->setMode(GL_CULL_FACE, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    cs->setAttributeAndModes(new osg::PolygonOffset(polygonOffset.x(), polygonOffset.y()), kOnOverride);
    cs->setMode(GL_POLYGON_OFFSET_FILL, kOnOverride);
    cs->setAttribute(new osg::ColorMask(false, false, false, false), kOnOverride);
    shadowCamera->setClearMask(GL_DEPTH_BUFFER_BIT);

    receiverStateSet = new osg::StateSet;
    osg::StateSet* rs = receiverStateSet.get();
    rs->setTextureAttribute(colorTextureUnit, shadowColorTexture.get(), kOnOverride);
    rs->setTextureAttribute(depthTextureUnit, shadowDepthTexture.get(), kOnOverride);
    for (GLenum mode : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        rs->setTextureMode(depthTextureUnit, mode, osg::StateAttribute::ON);
    rs->setMode(GL_DEPTH_TEST, kOnOverride);
    rs->setMode(GL_BLEND, kOnOverride);
    rs->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), kOnOverride);
    texGen = new osg::TexGen;
    createUniforms();
    for (const osg::ref_ptr<osg::Uniform>& u : uniformList) rs->addUniform(u.get(), osg::StateAttribute::ON);

    cloudsShadowColorTexture = placeholderTarget(false);
    cloudsShadowDepthTexture = placeholderTarget(true);
    // The clouds' pass draws the front shell alone, a convex surface seen from
    // outside with its back faces culled: no two of its fragments meet in a
    // texel, so a depth buffer would decide nothing, yet clearing and testing
    // one of 4096 x 4096 costs the software renderer in every redrawn map.
    cloudsShadowCamera = newPassCamera(this, cloudsShadowColorTexture.get(), nullptr, textureSize);
    cloudsShadowCamera->setClearMask(0);
    cloudsClearArea_ = new osg::Scissor(0, 0, textureSize.x(), textureSize.y());
    cloudsClearArea_->setDataVariance(osg::Object::DYNAMIC);  // set in the cull
    if (ShadowMapEx::PassCullCallback* callback = passCallback(cloudsShadowCamera.get()))
        callback->first = newClearArea(cloudsShadowColorTexture.get(), cloudsClearArea_.get());
    if (cloudPassProgram.valid())
        cloudsShadowCamera->getStateSet()->setAttributeAndModes(cloudPassProgram.get(), kOnOverride);
    rs->setTextureAttribute(kCloudsColorUnit, cloudsShadowColorTexture.get(), kOnOverride);
    rs->setTextureAttribute(kCloudsDepthUnit, cloudsShadowDepthTexture.get(), kOnOverride);
    rs->addUniform(new osg::Uniform("cloudsShadowTextureC", kCloudsColorUnit));
    rs->addUniform(new osg::Uniform("cloudsShadowTextureD", kCloudsDepthUnit));
    mapReads_ = new osg::StateSet;
    mapReads_->setDataVariance(osg::Object::DYNAMIC);  // its defines change after the cull
    chooseMapReads(false, false);
    _dirty = false;
}

void ShadowMapEx::createUniforms() {
    uniformList.clear();
    for (int i = 0; i < 6; ++i)
        uniformList.push_back(new osg::Uniform(("osgShadow_baseTexture" + std::to_string(i)).c_str(), i));
    uniformList.push_back(new osg::Uniform("osgShadow_shadowTextureC", int(colorTextureUnit)));
    uniformList.push_back(new osg::Uniform("osgShadow_shadowTextureD", int(depthTextureUnit)));
    ambientBiasUniform = new osg::Uniform("osgShadow_ambientBias", ambientBias);
    uniformList.push_back(ambientBiasUniform);
    osg::Vec2f step(0.0f, 0.0f);
    KST::texelStep(textureSize.x(), textureSize.y(), step);
    stepWUniform = new osg::Uniform("step_w", step.x());
    stepHUniform = new osg::Uniform("step_h", step.y());
    uniformList.push_back(stepWUniform);
    uniformList.push_back(stepHUniform);
    uniformList.push_back(new osg::Uniform("shadow_pass", 1));
    shadowTransformUniform = new osg::Uniform("shadow_transform", osg::Matrixf());
    cloudsShadowTransformUniform = new osg::Uniform("clouds_shadow_transform", osg::Matrixf());
    uniformList.push_back(shadowTransformUniform);
    uniformList.push_back(cloudsShadowTransformUniform);
}

void ShadowMapEx::update(osg::NodeVisitor& nv) { _shadowedScene->osg::Group::traverse(nv); }

// ---- 4. cull ------------------------------------------------------------------------------------

struct ShadowMapEx::SelectedLight {
    osg::Light* light = nullptr;
    osg::Vec4d position;   // world
    osg::Vec3d direction;  // world, unit
};

bool ShadowMapEx::chooseLight(osgUtil::CullVisitor& cv, SelectedLight& out) const {
    osgUtil::RenderStage* stage = cv.getRenderStage();
    if (!stage) return false;
    for (const auto& entry : stage->getPositionalStateContainer()->getAttrMatrixList()) {
        const auto* candidate = dynamic_cast<const osg::Light*>(entry.first.get());
        if (!candidate || (light.valid() && light.get() != candidate)) continue;
        out.light = const_cast<osg::Light*>(candidate);
        out.position = candidate->getPosition();
        out.direction = candidate->getDirection();
        if (const osg::RefMatrix* m = entry.second.get()) {
            out.position = out.position * (*m);
            out.direction = osg::Matrixd::transform3x3(out.direction, *m);
        }
    }
    if (!out.light) return false;
    const osg::Matrixd eyeToWorld = osg::Matrixd::inverse(*cv.getModelViewMatrix());
    out.position = out.position * eyeToWorld;
    out.direction = osg::Matrixd::transform3x3(out.direction, eyeToWorld);
    out.direction.normalize();
    snapLight(out.position, out.direction);
    return true;
}

osg::BoundingBox ShadowMapEx::castersBox(unsigned mask, const osg::Matrixd* frame) {
    osg::ComputeBoundsVisitor bounds(osg::NodeVisitor::TRAVERSE_ACTIVE_CHILDREN);
    bounds.setTraversalMask(mask);
    osg::Matrix inFrame = frame ? *frame : osg::Matrix::identity();
    if (frame) bounds.pushMatrix(inFrame);
    _shadowedScene->osg::Group::traverse(bounds);
    return bounds.getBoundingBox();
}

// The receivers are culled under mapReads_, whose defines are set once the
// maps of this frame are culled, before anything is drawn (the viewer draws
// each camera right after its cull): a map is read while it is not cleared.
// A cleared map sends every point outside it, so its reads would light every
// pixel. The casters' marks, which the frame's own cull sets on the objects
// it draws, make the casters' box, so the frame in which something starts to
// cast reads its map already.
void ShadowMapEx::chooseMapReads(bool casters, bool clouds) {
    readCasters_ = casters;
    readClouds_ = clouds;
    if (!mapReads_.valid()) return;
    const std::pair<const char*, bool> defines[] = {{KST::kCastersMapDefine, casters}, {KST::kCloudsMapDefine, clouds}};
    for (const auto& [name, on] : defines)
        if (on)
            mapReads_->setDefine(name);
        else
            mapReads_->removeDefine(name);
}

void ShadowMapEx::cull(osgUtil::CullVisitor& cv) {
    const osg::Node::NodeMask entryMask = cv.getTraversalMask();
    if (receiverStateSet.valid()) cv.pushStateSet(receiverStateSet.get());
    if (mapReads_.valid()) cv.pushStateSet(mapReads_.get());
    _shadowedScene->osg::Group::traverse(cv);
    if (mapReads_.valid()) cv.popStateSet();
    if (receiverStateSet.valid()) cv.popStateSet();
    if (!shadowCamera.valid() || !cloudsShadowCamera.valid()) return chooseMapReads(false, false);
    if (keepMaps && mapsDrawn_) {
        followEye(cv);
        return chooseMapReads(!casterMapCleared, !cloudMapCleared);
    }
    mapsDrawn_ = true;
    SelectedLight sun;
    const bool lit = chooseLight(cv, sun);
    if (lit) cullCasters(cv, sun);
    cullClouds(cv, lit ? &sun : nullptr);
    cv.setTraversalMask(entryMask);
    chooseMapReads(!casterMapCleared, !cloudMapCleared);
}

void ShadowMapEx::cullCasters(osgUtil::CullVisitor& cv, const SelectedLight& sun) {
    const osg::Vec4 ambient = sun.light->getAmbient();
    sun.light->setAmbient(osg::Vec4(0, 0, 0, 1));
    osg::Matrixd view, projection;
    bool fitted = true;
    if (sun.light->getSpotCutoff() * 2.0f < 180.0f) {
        const osg::Vec3d p(sun.position.x(), sun.position.y(), sun.position.z());
        projection.makePerspective(sun.light->getSpotCutoff() * 2.0, 1.0, 0.1, 1000.0);
        view.makeLookAt(p, p + sun.direction, osg::Vec3d(0, 1, 0));
    } else {
        fitted = KST::fitShadowToBox(sun.position, castersBox(KST::kShadowCasterBit), view, projection);
    }
    if (!fitted) {
        clearMap(cv, shadowCamera.get(), shadowTransformUniform.get(), casterMapCleared, casterPass_);
        sun.light->setAmbient(ambient);
        return;
    }
    casterMapCleared = false;
    makeMap(shadowDepthTexture.get(), casterPass_);
    cullPass(cv, shadowCamera.get(), KST::kShadowCasterBit, sun, view, projection, casterPass_);
    texGen->setMode(osg::TexGen::EYE_LINEAR);
    texGen->setPlanesFromMatrix(shadowCamera->getProjectionMatrix() * mapBias());
    cv.getRenderStage()->getPositionalStateContainer()->addPositionedTextureAttribute(
        depthTextureUnit, new osg::RefMatrix(shadowCamera->getInverseViewMatrix() * *cv.getModelViewMatrix()),
        texGen.get());
    shadowTransformUniform->set(eyeToMap(cv, shadowCamera.get()));
    sun.light->setAmbient(ambient);
}

// The maps drawn last seen from this frame's eye: the casters' eye-linear
// texture coordinates and both transforms into the maps; a cleared map keeps
// sending every point outside it.
void ShadowMapEx::followEye(osgUtil::CullVisitor& cv) {
    if (!casterMapCleared) {
        cv.getRenderStage()->getPositionalStateContainer()->addPositionedTextureAttribute(
            depthTextureUnit, new osg::RefMatrix(shadowCamera->getInverseViewMatrix() * *cv.getModelViewMatrix()),
            texGen.get());
        shadowTransformUniform->set(eyeToMap(cv, shadowCamera.get()));
    }
    if (!cloudMapCleared) cloudsShadowTransformUniform->set(eyeToMap(cv, cloudsShadowCamera.get()));
}

// The cloud box cut down to the part inside the view frustum (the far plane
// drawn in to five times the near plane when the visitor computes them).
osg::BoundingBox ShadowMapEx::visibleCloudBox(osgUtil::CullVisitor& cv, const osg::BoundingBox& clouds) const {
    osg::Matrixd projection = *cv.getProjectionMatrix();
    if (cv.getComputeNearFarMode() != osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR) {
        cv.computeNearPlane();
        double zNear = cv.getCalculatedNearPlane();
        double zFar = std::min(double(cv.getCalculatedFarPlane()), 5.0 * zNear);
        if (zFar > zNear) cv.clampProjectionMatrix(projection, zNear, zFar);
    }
    const osg::Camera* camera = cv.getRenderStage() ? cv.getRenderStage()->getCamera() : nullptr;
    const osg::Matrixd m = (camera ? camera->getViewMatrix() : osg::Matrixd::identity()) * projection;
    ConvexPolyhedron frustum;
    frustum.setToUnitFrustum(true, true);
    frustum.transform(osg::Matrixd::inverse(m), m);
    return clouds.intersect(frustum.computeBoundingBox(osg::Matrixd::identity()));
}

void ShadowMapEx::cullClouds(osgUtil::CullVisitor& cv, const SelectedLight* sun) {
    const osg::BoundingBox clouds = cloudMapRead ? castersBox(KST::kCloudShadowBit) : osg::BoundingBox();
    if (sun && clouds.valid() && keepDriftedClouds(cv, *sun)) return;
    osg::Matrixd view, projection;
    bool fitted = sun && clouds.valid();
    if (fitted) {
        const osg::BoundingBox box = sun->position.w() != 0.0 ? clouds : visibleCloudBox(cv, clouds);
        fitted = KST::fitShadowToBox(sun->position, box, view, projection);
    }
    if (!fitted) {
        if (!cloudMapCleared) {
            cloudsClearArea_->setScissor(0, 0, textureSize.x(), textureSize.y());
            std::fill_n(cloudsDrawnArea_, 4, 0);  // nothing written: a cleared map is 0 everywhere
        }
        clearMap(cv, cloudsShadowCamera.get(), cloudsShadowTransformUniform.get(), cloudMapCleared, cloudPass_);
        return;
    }
    cloudMapCleared = false;
    if (!cloudPass_.made) cloudsMapFresh_ = true;  // its texels hold nothing defined yet
    // The clouds' pass has no depth buffer and no receiver reads the depth
    // texture on its unit: it stays the one texel of a cleared map (at 4096 x
    // 4096 it took 64 MB that nothing wrote).
    makeMap(cloudsShadowColorTexture.get(), cloudPass_);
    if (cullPass(cv, cloudsShadowCamera.get(), KST::kCloudShadowBit, *sun, view, projection, cloudPass_) ==
        PassCull::Drawn) {
        clearCloudsArea(sun->position.w() == 0.0 ? &view : nullptr, projection);
        noteCloudTurns(clouds);
    }
    cloudsShadowTransformUniform->set(eyeToMap(cv, cloudsShadowCamera.get()));
}

namespace {

// The transforms that carry the clouds: the shadowed scene's children with the cloud-shadow bit.
template <class Visit>
void forCloudTransforms(osg::Group& scene, Visit visit) {
    for (unsigned i = 0; i < scene.getNumChildren(); ++i)
        if (auto* t = dynamic_cast<osg::MatrixTransform*>(scene.getChild(i)))
            if (t->getNodeMask() & KST::kCloudShadowBit) visit(t);
}

// The farthest from the origin of the points drawn under the mask (the
// vertices, or the corners of a drawable's box where its vertices are not
// three floats or doubles).
class FarthestPoint : public osg::NodeVisitor {
public:
    explicit FarthestPoint(unsigned mask) : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) {
        setTraversalMask(mask);
        matrices_.push_back(osg::Matrixd::identity());
    }
    void apply(osg::Transform& transform) override {
        osg::Matrixd m = matrices_.back();
        transform.computeLocalToWorldMatrix(m, this);
        matrices_.push_back(m);
        traverse(transform);
        matrices_.pop_back();
    }
    void apply(osg::Drawable& drawable) override {
        const osg::Matrixd& m = matrices_.back();
        const auto reach = [&](const osg::Vec3d& p) { farthest = std::max(farthest, (p * m).length()); };
        const osg::Geometry* g = drawable.asGeometry();
        const osg::Array* vertices = g ? g->getVertexArray() : nullptr;
        if (const auto* v = dynamic_cast<const osg::Vec3Array*>(vertices)) {
            for (const osg::Vec3& p : *v) reach(p);
        } else if (const auto* vd = dynamic_cast<const osg::Vec3dArray*>(vertices)) {
            for (const osg::Vec3d& p : *vd) reach(p);
        } else {
            const osg::BoundingBox& box = drawable.getBoundingBox();
            if (box.valid())
                for (unsigned i = 0; i < 8; ++i) reach(box.corner(i));
        }
    }
    double farthest = 0.0;

private:
    std::vector<osg::Matrixd> matrices_;
};

// How far at most a point within `reach` of the origin moves from where
// `drawn` put it to where `now` puts it (a transform's matrices, row
// vectors); infinite unless `now` is `drawn` followed by a turn about the
// origin (a changed scale or shear is no drift).
double driftOf(const osg::Matrixd& drawn, const osg::Matrixd& now, double reach) {
    const osg::Matrixd d = osg::Matrixd::inverse(drawn) * now;
    constexpr double kNotATurn = 1e-9;
    double offAxes = 0.0, squares = 0.0;
    for (int i = 0; i < 3; ++i) {
        offAxes = std::max(offAxes, std::abs(d(i, 3)));
        for (int j = 0; j < 3; ++j) {
            const double identity = i == j ? 1.0 : 0.0;
            const double rows = d(i, 0) * d(j, 0) + d(i, 1) * d(j, 1) + d(i, 2) * d(j, 2);
            offAxes = std::max(offAxes, std::abs(rows - identity));
            squares += (d(i, j) - identity) * (d(i, j) - identity);
        }
    }
    if (!(offAxes < kNotATurn) || !(std::abs(d(3, 3) - 1.0) < kNotATurn)) return HUGE_VAL;
    // A turn by an angle a moves a point at distance r from its axis by
    // 2 r sin(a / 2); the turn's matrix less the identity has the squared
    // norm 2 (2 sin(a / 2))^2 (two eigenvalues of that size, one 0).
    return std::sqrt(squares / 2.0) * reach + osg::Vec3d(d(3, 0), d(3, 1), d(3, 2)).length();
}

}  // namespace

void ShadowMapEx::noteCloudTurns(const osg::BoundingBox& clouds) {
    cloudTurns_.clear();
    forCloudTransforms(*_shadowedScene, [&](osg::MatrixTransform* t) { cloudTurns_.push_back({t, t->getMatrix()}); });
    cloudsDrawnBox_ = clouds;
    FarthestPoint farthest(KST::kCloudShadowBit);
    _shadowedScene->osg::Group::traverse(farthest);
    cloudsReach_ = farthest.farthest;
}

// The clouds turned, and nothing else of their pass changed, since the map
// was drawn: while no point of theirs moved by cloudDriftTexels of the map,
// the pass is culled with the clouds as the map drew them (their matrices
// then, the fit to their box then), which gives the map's own signature, and
// the map is kept with its own fit. A directional light's map only (a point
// light's texels differ in size across the map).
bool ShadowMapEx::keepDriftedClouds(osgUtil::CullVisitor& cv, const SelectedLight& sun) {
    const osg::Matrixd& fit = cloudPass_.projection;
    const bool orthographic = fit(3, 3) == 1.0 && fit(2, 3) == 0.0;
    if (!(cloudDriftTexels > 0.0) || redrawAlways || cloudMapCleared || !cloudPass_.drawn || !orthographic ||
        sun.position.w() != 0.0 || cloudTurns_.empty() || !(cloudsReach_ > 0.0))
        return false;
    PassCullCallback* callback = passCallback(cloudsShadowCamera.get());
    if (!callback) return false;
    size_t n = 0;
    bool turned = false, same = true;
    double moved = 0.0;
    forCloudTransforms(*_shadowedScene, [&](osg::MatrixTransform* t) {
        if (n >= cloudTurns_.size() || cloudTurns_[n].node.get() != t) {
            same = false;
        } else if (t->getMatrix() != cloudTurns_[n].matrix) {
            turned = true;
            moved = std::max(moved, driftOf(cloudTurns_[n].matrix, t->getMatrix(), cloudsReach_));
        }
        ++n;
    });
    if (!same || n != cloudTurns_.size() || !turned) return false;
    const double texel = std::min(2.0 / (std::abs(fit(0, 0)) * textureSize.x()),
                                  2.0 / (std::abs(fit(1, 1)) * textureSize.y()));
    if (!(moved < cloudDriftTexels * texel)) return false;
    osg::Matrixd view, projection;
    if (!KST::fitShadowToBox(sun.position, visibleCloudBox(cv, cloudsDrawnBox_), view, projection)) return false;
    // A fit that changed (the sun, the view's frustum) gives another signature.
    if (view != cloudPass_.view || projection != cloudPass_.projection) return false;
    for (const CloudTurn& turn : cloudTurns_) callback->seenAs.emplace_back(turn.node.get(), turn.matrix);
    const PassCull culled =
        cullPass(cv, cloudsShadowCamera.get(), KST::kCloudShadowBit, sun, view, projection, cloudPass_, true);
    callback->seenAs.clear();
    if (culled != PassCull::Kept) return false;
    cloudsShadowTransformUniform->set(eyeToMap(cv, cloudsShadowCamera.get()));
    return true;
}

// The clouds' pass clears only the texels it may write and those its last
// drawn pass may have written: the rectangle, two texels wider for rounding,
// around its casters' boxes seen from the light (the union of their
// drawables' boxes in the light's space). Every other texel keeps the cover 0
// of the map's first, whole clear, so the map is the one a whole clear gives.
// The map's square bounds the sphere about the visible clouds' box, which at
// the whole globe is sqrt(3) times the shells' radius: a fifth to a half of
// the map lies outside their rectangle, and the software renderer's clear of
// the 4096 x 4096 map was near half the pass. A point light's frustum (null
// `view`), and a map newly made or cleared, are cleared whole.
void ShadowMapEx::clearCloudsArea(const osg::Matrixd* view, const osg::Matrixd& projection) {
    const int w = textureSize.x(), h = textureSize.y();
    int area[4] = {0, 0, w, h};
    const osg::BoundingBox box = view ? castersBox(KST::kCloudShadowBit, view) : osg::BoundingBox();
    if (box.valid()) {
        constexpr double kMarginTexels = 2.0;
        const osg::Vec3d lo = osg::Vec3d(box.xMin(), box.yMin(), box.zMin()) * projection;
        const osg::Vec3d hi = osg::Vec3d(box.xMax(), box.yMax(), box.zMax()) * projection;
        const auto side = [](double a, double b, int n, int& from, int& to) {
            if (!std::isfinite(a) || !std::isfinite(b)) return;
            const double first = std::floor((std::min(a, b) + 1.0) * 0.5 * n - kMarginTexels);
            const double last = std::ceil((std::max(a, b) + 1.0) * 0.5 * n + kMarginTexels);
            from = int(std::clamp(first, 0.0, double(n)));
            to = int(std::clamp(last, double(from), double(n)));
        };
        side(lo.x(), hi.x(), w, area[0], area[2]);
        side(lo.y(), hi.y(), h, area[1], area[3]);
    }
    int clear[4] = {area[0], area[1], area[2], area[3]};
    if (cloudsMapFresh_) {
        clear[0] = clear[1] = 0, clear[2] = w, clear[3] = h;
    } else if (cloudsDrawnArea_[2] > cloudsDrawnArea_[0] && cloudsDrawnArea_[3] > cloudsDrawnArea_[1]) {
        for (int i = 0; i < 2; ++i) clear[i] = std::min(clear[i], cloudsDrawnArea_[i]);
        for (int i = 2; i < 4; ++i) clear[i] = std::max(clear[i], cloudsDrawnArea_[i]);
    }
    cloudsClearArea_->setScissor(clear[0], clear[1], clear[2] - clear[0], clear[3] - clear[1]);
    cloudsMapFresh_ = false;
    std::copy_n(area, 4, cloudsDrawnArea_);
}

// The map's target (the casters' depth, the clouds' colour) at its size, the
// first time something casts into it.
void ShadowMapEx::makeMap(osg::Texture2D* target, MapPass& pass) {
    if (pass.made) return;
    target->setImage(nullptr);
    target->setTextureSize(textureSize.x(), textureSize.y());
    target->dirtyTextureObject();
    pass.made = true;
    pass.drawn = false;
}

void ShadowMapEx::clearMap(osgUtil::CullVisitor& cv, osg::Camera* camera, osg::Uniform* transform, bool& cleared,
                           MapPass& pass) {
    clearPass(cv, camera, transform, cleared);
    pass.drawn = false;
}

// Culls the map's pass from the fitted camera. A pass that would draw what
// the map holds (the same signature over its casters, their state, the fit
// and the light) is taken out of the frame again, and the camera keeps the
// matrices the map was drawn with, so the transforms into it stay exact.
// Culling it all the same keeps what a cull does to the casters (the marks
// of the objects drawn this frame are consumed by it).
ShadowMapEx::PassCull ShadowMapEx::cullPass(osgUtil::CullVisitor& cv, osg::Camera* camera, unsigned mask,
                                            const SelectedLight& sun, const osg::Matrixd& view,
                                            const osg::Matrixd& projection, MapPass& pass, bool keepOnly) {
    camera->setViewMatrix(view);
    camera->setProjectionMatrix(projection);
    cv.setTraversalMask(mask);
    camera->accept(cv);
    osgUtil::RenderStage::RenderStageList& stages = cv.getCurrentRenderBin()->getStage()->getPreRenderList();
    auto stage = std::find_if(stages.begin(), stages.end(), [&](const osgUtil::RenderStage::RenderStageOrderPair& p) {
        return p.second.valid() && p.second->getCamera() == camera;
    });
    if (stage == stages.end()) {
        if (!keepOnly) pass.drawn = false;
        return PassCull::Absent;
    }
    uint64_t signature = KST::foldMatrix(KST::foldMatrix(KST::renderPassSignature(*stage->second, colourOnlyUniforms), view), projection);
    const osg::Light& light = *sun.light;
    const float lightValues[] = {float(sun.position.x()),  float(sun.position.y()),  float(sun.position.z()),
                                 float(sun.position.w()),  float(sun.direction.x()), float(sun.direction.y()),
                                 float(sun.direction.z()), light.getSpotCutoff(),   light.getSpotExponent()};
    signature = KST::foldSignature(signature, lightValues, sizeof(lightValues));
    for (const osg::Vec4& c : {light.getAmbient(), light.getDiffuse(), light.getSpecular()})
        signature = KST::foldSignature(signature, c.ptr(), sizeof(float) * 4);
    const bool keep = pass.drawn && signature == pass.signature && !redrawAlways;
    if (keep || keepOnly) {
        stages.erase(stage);
        camera->setViewMatrix(pass.view);
        camera->setProjectionMatrix(pass.projection);
        return keep ? PassCull::Kept : PassCull::Absent;
    }
    pass.drawn = true;
    pass.signature = signature;
    pass.view = view;
    pass.projection = projection;
    return PassCull::Drawn;
}

// ---- 5. Shader files and the debug display -------------------------------------------------------

void ShadowMapEx::createShaders() {
    static const struct {
        const char* name;
        osg::Shader::Type type;
    } kFiles[5] = {{"main_vs.glsl", osg::Shader::VERTEX},   {"main_fs.glsl", osg::Shader::FRAGMENT},
                   {"shadow_vs.glsl", osg::Shader::VERTEX}, {"shadow_fs.glsl", osg::Shader::FRAGMENT},
                   {"debug_fs.glsl", osg::Shader::FRAGMENT}};
    const std::string folder = (KST::shadowGfxFolder ? KST::shadowGfxFolder() : std::string()) + "shadow/";
    for (int i = 0; i < 5; ++i) shaders[i] = osgDB::readRefShaderFile(kFiles[i].type, folder + kFiles[i].name);
}

void ShadowMapEx::DrawableDrawWithDepthShadowComparisonOffCallback::drawImplementation(
    osg::RenderInfo& renderInfo, const osg::Drawable* drawable) const {
    if (!texture.valid()) {
        drawable->drawImplementation(renderInfo);
        return;
    }
    renderInfo.getState()->applyTextureAttribute(unit, texture.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_NONE);
    drawable->drawImplementation(renderInfo);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
}

namespace {

osg::Geode* debugQuad(float x, osg::Texture2D* texture) {
    const float side = 300.0f;
    osg::ref_ptr<osg::Geometry> quad = osg::createTexturedQuadGeometry(
        osg::Vec3(x, 10.0f, 0.0f), osg::Vec3(side, 0, 0), osg::Vec3(0, side, 0));
    auto* geode = new osg::Geode;
    geode->addDrawable(quad.get());
    osg::StateSet* ss = geode->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setMode(GL_BLEND, osg::StateAttribute::ON);
    if (texture) ss->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
    return geode;
}

}  // namespace

osg::ref_ptr<osg::Camera> ShadowMapEx::makeDebugHUD() {
    if (!shadowColorTexture.valid() || !shadowDepthTexture.valid()) init();
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setProjectionMatrixAsOrtho2D(0, 1280, 0, 1024);
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setViewMatrix(osg::Matrixd::identity());
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    camera->setClearColor(osg::Vec4(0.2f, 0.3f, 0.5f, 0.2f));
    camera->setRenderOrder(osg::Camera::POST_RENDER, 4);
    camera->setAllowEventFocus(false);
    camera->addChild(debugQuad(10.0f, cloudsShadowColorTexture.get()));
    osg::Geode* depth = debugQuad(320.0f, shadowDepthTexture.get());
    if (!shaders[4].valid()) createShaders();
    osg::ref_ptr<osg::Program> program = new osg::Program;
    if (shaders[4].valid()) program->addShader(shaders[4].get());
    depth->getOrCreateStateSet()->setAttribute(program.get());
    depth->getDrawable(0)->setDrawCallback(
        new DrawableDrawWithDepthShadowComparisonOffCallback(shadowDepthTexture.get(), 0));
    camera->addChild(depth);
    return camera;
}

}  // namespace osgShadow
