// Post-processing of the main image: the resolve pass of the post camera
// reads the (possibly multisampled) main target into a mipmapped texture, a
// vertical and a horizontal blur pass apply the depth of field, the last one
// into the window. One blur program serves both blur passes. Without depth of
// field the blur passes and the resolve into a texture of its own would only
// copy: the vertical pass and the resolve pass draw nothing, and the last pass
// resolves the main target straight into the window.
// The resolve pass's texture is attached to the post camera in the first
// frame that blurs: until then the camera draws nothing of its own and holds
// no framebuffer, and a view that never blurs never allocates that texture
// (four bytes a pixel of the view).
// Every pass's quad covers its whole target and writes each pixel without
// blending or a depth test, so no pass clears what it draws over: a clear of
// the window (its colour and depth) cost about as much again as the pass that
// then covered it.
// Over a multisampled main target the window holds one sample a pixel and
// the screen-fixed objects' camera draws into the main targets, so their
// edges keep the main image's samples: the horizontal blur pass then writes
// the main colour target (while depth of field is on) and a last pass of its
// own resolves that target into the window, after the screen-fixed objects.
// A multisampled window resolved itself again at every swap and took four
// writes a pixel from the pass into it, for samples that all but the
// overlays' edges held one colour.
#include <algorithm>
#include <string>

#include <osg/Geode>
#include <osg/Texture2D>
#include <osg/Texture2DMultisample>
#include <osg/Viewport>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgViewer/View>

#include "globe/earth.h"
#include "globe/shader_text.h"
#include "globe/scene.h"
#include "globe/scene_internal.h"

namespace KST {

namespace {

constexpr int kColorUnit = 0;
constexpr int kDepthUnit = 1;
constexpr int kWindowPassOrder = 4;   // after the screen-fixed objects' camera

osg::Texture2D* newPassTarget(int width, int height) {
    auto* t = new osg::Texture2D;
    t->setTextureSize(width, height);
    t->setInternalFormat(GL_RGBA);
    t->setSourceFormat(GL_RGBA);
    t->setSourceType(GL_UNSIGNED_BYTE);
    t->setUseHardwareMipMapGeneration(true);
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    // Magnification reads one level: a mipmap filter there is refused (invalid enumerant).
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    return t;
}

// The pass draws one quad over its whole target and reads the main view's
// depth as a texture: its framebuffer holds no depth buffer of its own (the
// driver's would be as large as the view's colour).
void attachPassTarget(osg::Camera* camera, osg::Texture2D* target) {
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    camera->attach(osg::Camera::COLOR_BUFFER, target, 0, 0, true);
    camera->setImplicitBufferAttachmentMask(0, 0);
}

// A geode with one full-viewport quad and the pass state shared by all passes.
osg::Geode* newPassQuad(Earth& earth) {
    auto* geode = new osg::Geode;
    geode->addDrawable(newTexturedQuadGeometry(osg::Vec3f(-1, -1, 0), osg::Vec3f(2, 0, 0), osg::Vec3f(0, 2, 0), 0,
                                               0, 1, 1));
    osg::StateSet* ss = geode->getOrCreateStateSet();
    ss->addUniform(new osg::Uniform("colorTex", kColorUnit));
    ss->addUniform(new osg::Uniform("depthTex", kDepthUnit));
    // The window's depth buffer holds the last frame's overlays: a depth test
    // against it would keep their pixels of the frame before.
    ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    for (osg::Uniform* u : {earth.nearFarUniform.get(), earth.focalLengthUniform.get(),
                            earth.depthOfFieldUniform.get(), earth.dofOnUniform.get(), earth.screenSizeUniform.get()})
        ss->addUniform(u);
    return geode;
}

void setPassInputs(osg::Geode* quad, osg::Texture* color, osg::Texture* depth, osg::Program* program) {
    osg::StateSet* ss = quad->getOrCreateStateSet();
    ss->setTextureAttribute(kColorUnit, color);
    ss->setTextureAttribute(kDepthUnit, depth);
    ss->setAttribute(program);
}

osg::Camera::Attachment* colourAttachment(osg::Camera* camera) {
    auto& attachments = camera->getBufferAttachmentMap();
    auto it = attachments.find(osg::Camera::COLOR_BUFFER);
    return it == attachments.end() ? nullptr : &it->second;
}

osg::Texture* colourTarget(osg::Camera* camera) {
    osg::Camera::Attachment* attachment = colourAttachment(camera);
    return attachment ? attachment->_texture.get() : nullptr;
}

// The post camera draws the resolve pass into `resolved`, of its viewport's
// size, from the next frame on.
void attachResolveTarget(osg::Camera* post, osg::Texture2D* resolved) {
    if (colourTarget(post) == resolved) return;
    if (const osg::Viewport* vp = post->getViewport()) {
        resolved->setTextureSize(int(vp->width()), int(vp->height()));
        resolved->dirtyTextureObject();
    }
    attachPassTarget(post, resolved);
    post->dirtyAttachmentMap();
}

// The resolve pass and the vertical blur pass drawn or left out, the resolved
// picture's mipmaps made or not.
void showBlurPasses(Earth& earth, osg::Node* resolveQuad, osg::Texture2D* resolved, bool blurring) {
    earth.blurCamera->setNodeMask(blurring ? ~0u : 0u);
    resolveQuad->setNodeMask(blurring ? ~0u : 0u);
    // The resolved picture's mipmaps serve the blur alone.
    if (osg::Camera::Attachment* attachment = colourAttachment(earth.postCamera.get()))
        attachment->_mipMapGeneration = blurring;
    resolved->setFilter(osg::Texture::MIN_FILTER,
                        blurring ? osg::Texture::LINEAR_MIPMAP_LINEAR : osg::Texture::LINEAR);
}

// The blur passes with depth of field on; off, the resolve and the vertical
// pass are left out and the last one resolves the main target into the window
// (over a multisampled main target the window's own pass always resolves it,
// and the horizontal pass that writes it is left out too).
void useBlurPasses(Earth& earth, bool blurring) {
    if (!earth.postCamera || !earth.blurCamera || !earth.postView || !earth.postView->getSceneData()) return;
    osg::Group* passes = earth.postView->getSceneData()->asGroup();
    const unsigned last = passes ? passes->getChildIndex(earth.blurCamera.get()) + 1 : 0;
    osg::Camera* finalBlur = last && last < passes->getNumChildren() ? passes->getChild(last)->asCamera() : nullptr;
    osg::Node* finalQuad = finalBlur && finalBlur->getNumChildren() ? finalBlur->getChild(0) : nullptr;
    osg::Node* resolveQuad = passes && passes->getNumChildren() ? passes->getChild(0)->asGeode() : nullptr;
    osg::Node* blurQuad = earth.blurCamera->getNumChildren() ? earth.blurCamera->getChild(0) : nullptr;
    if (!finalQuad || !resolveQuad || !blurQuad || !resolveQuad->getStateSet() || !blurQuad->getStateSet()) return;
    if (osg::Camera* intoMain = earth.mainTargetBlurCamera.get()) {
        auto* resolved = dynamic_cast<osg::Texture2D*>(
            blurQuad->getStateSet()->getTextureAttribute(kColorUnit, osg::StateAttribute::TEXTURE));
        const unsigned mask = blurring ? ~0u : 0u;
        if (!resolved || (intoMain->getNodeMask() == mask && earth.blurCamera->getNodeMask() == mask)) return;
        if (blurring) attachResolveTarget(earth.postCamera.get(), resolved);
        intoMain->setNodeMask(mask);
        showBlurPasses(earth, resolveQuad, resolved, blurring);
        return;
    }
    // Blurring, the last pass blurs the vertical pass's picture; else it
    // reads the main target as the resolve pass would.
    osg::StateSet* input = blurring ? blurQuad->getStateSet() : resolveQuad->getStateSet();
    osg::Texture* wanted = blurring ? colourTarget(earth.blurCamera.get())
                                    : dynamic_cast<osg::Texture*>(input->getTextureAttribute(
                                          kColorUnit, osg::StateAttribute::TEXTURE));
    osg::StateAttribute* program = input->getAttribute(osg::StateAttribute::PROGRAM);
    auto* resolved = dynamic_cast<osg::Texture2D*>(
        blurQuad->getStateSet()->getTextureAttribute(kColorUnit, osg::StateAttribute::TEXTURE));
    if (!wanted || !program || !resolved) return;
    if (blurring) attachResolveTarget(earth.postCamera.get(), resolved);
    osg::StateSet* ss = finalQuad->getOrCreateStateSet();
    if (ss->getTextureAttribute(kColorUnit, osg::StateAttribute::TEXTURE) == wanted) return;
    ss->setTextureAttribute(kColorUnit, wanted);
    ss->setAttribute(program);
    showBlurPasses(earth, resolveQuad, resolved, blurring);
}

}  // namespace

void useDepthOfFieldSetting(Earth& earth) {
    if (earth.dofOnUniform) earth.dofOnUniform->set(float(earth.getDofEnabled()));
    useBlurPasses(earth, earth.getDofEnabled() != 0);
}

const char* resolveShaderFile(bool multisample) {
    return multisample ? "postprocessing/multisample_fs.glsl" : "postprocessing/regular_fs.glsl";
}

std::string withResolveSamples(const std::string& source, int samples) {
    return withLinesAfterVersion(source, "#define RESOLVE_SAMPLES " + std::to_string(std::max(1, samples)) + "\n");
}

const char* blurFragmentShaderFile(bool radeon, bool multisample) {
    static const char* const kFiles[2][2] = {
        {"postprocessing/blur_fs.glsl", "postprocessing/blur_fs_ms.glsl"},
        {"postprocessing/blur_fs_radeon.glsl", "postprocessing/blur_fs_ms_radeon.glsl"}};
    return kFiles[radeon ? 1 : 0][multisample ? 1 : 0];
}

const char* blurVertexShaderFile(bool radeon) { return radeon ? "postprocessing/blur_vs_radeon.glsl" : ""; }

void addShaderFile(osg::Program* program, osg::Shader::Type type, const std::string& relativeName) {
    if (!program || relativeName.empty()) return;
    osg::ref_ptr<osg::Shader> shader =
        osgDB::readRefShaderFile(type, getGfxFolder() + relativeName, osgDB::Registry::instance()->getOptions());
    if (shader.valid()) program->addShader(shader.get());
}

namespace {

// The resolve pass's fragment shader; a multisampled one with the main
// target's sample count compiled in.
void addResolveShader(osg::Program* program, bool multisample, int samples) {
    if (!multisample) return addShaderFile(program, osg::Shader::FRAGMENT, resolveShaderFile(false));
    const std::string source = readShaderSource(getGfxFolder() + resolveShaderFile(true));
    if (!source.empty()) program->addShader(new osg::Shader(osg::Shader::FRAGMENT, withResolveSamples(source, samples)));
}

// A pass camera: one quad over the whole viewport, drawn after the main view
// in `order`, clearing nothing (the quad covers every pixel).
void setUpPassCamera(osg::Camera* camera, osg::GraphicsContext* context, int width, int height, int order) {
    camera->setAllowEventFocus(false);
    camera->setGraphicsContext(context);
    camera->setViewport(0, 0, width, height);
    camera->setRenderOrder(osg::Camera::POST_RENDER, order);
    camera->setProjectionMatrixAsOrtho(-1.0, 1.0, -1.0, 1.0, 1.0, -1.0);
    // The quad covers the viewport at every size: a resized context must not
    // narrow the projection to keep an aspect (the default policy).
    camera->setProjectionResizePolicy(osg::Camera::FIXED);
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setClearMask(0);
}

}  // namespace

osg::Camera* newPassCamera(osg::GraphicsContext* context, int width, int height, int order) {
    auto* camera = new osg::Camera;
    setUpPassCamera(camera, context, width, height, order);
    return camera;
}

void buildPostProcessing(Earth& earth, osg::GraphicsContext* context, int width, int height, osg::Texture* mainColor,
                         osg::Texture* mainDepth, bool radeon) {
    const bool multisample = dynamic_cast<osg::Texture2DMultisample*>(mainColor) != nullptr;
    earth.nearFarUniform = new osg::Uniform("nearfar", osg::Vec2f(0.1f, 1000.0f));
    earth.focalLengthUniform = new osg::Uniform("focalLength", 1000000.0f);
    earth.depthOfFieldUniform = new osg::Uniform("depthOfField", 0.2f);
    earth.dofOnUniform = new osg::Uniform("dofOn", 1.0f);
    earth.screenSizeUniform = new osg::Uniform("screenSize", osg::Vec2f(float(width), float(height)));

    // Resolve: the post view's master camera into resolveTexture, once it blurs.
    osg::Camera* post = earth.postView->getCamera();
    setUpPassCamera(post, context, width, height, 0);
    osg::ref_ptr<osg::Group> postProcessingGroup = new osg::Group;
    osg::ref_ptr<osg::Geode> resolveQuad = newPassQuad(earth);
    postProcessingGroup->addChild(resolveQuad.get());
    earth.postView->setSceneData(postProcessingGroup.get());
    // The last pass resolves the main target too while depth of field is off.
    osg::ref_ptr<osg::Program> resolveProgram = new osg::Program;
    osg::ref_ptr<osg::Texture2D> resolveTexture = newPassTarget(width, height);
    post->setImplicitBufferAttachmentMask(0, 0);
    earth.postCamera = post;

    // One blur program for both directions.
    osg::ref_ptr<osg::Program> blurProgram = new osg::Program;
    addShaderFile(blurProgram.get(), osg::Shader::FRAGMENT, blurFragmentShaderFile(radeon, multisample));
    addShaderFile(blurProgram.get(), osg::Shader::VERTEX, blurVertexShaderFile(radeon));

    osg::ref_ptr<osg::Texture2D> blurTexture = newPassTarget(width, height);
    osg::Camera* blur = newPassCamera(context, width, height, 1);
    osg::ref_ptr<osg::Geode> blurQuad = newPassQuad(earth);
    setPassInputs(blurQuad.get(), resolveTexture.get(), mainDepth, blurProgram.get());
    blurQuad->getOrCreateStateSet()->addUniform(new osg::Uniform("blurDir", osg::Vec2f(0.0f, 1.0f)));
    blur->addChild(blurQuad.get());
    attachPassTarget(blur, blurTexture.get());
    postProcessingGroup->addChild(blur);
    earth.blurCamera = blur;

    osg::Camera* finalBlur = newPassCamera(context, width, height, 2);
    osg::ref_ptr<osg::Geode> finalQuad = newPassQuad(earth);
    setPassInputs(finalQuad.get(), blurTexture.get(), mainDepth, blurProgram.get());
    finalQuad->getOrCreateStateSet()->addUniform(new osg::Uniform("blurDir", osg::Vec2f(1.0f, 0.0f)));
    finalBlur->addChild(finalQuad.get());

    addResolveShader(resolveProgram.get(), multisample, earth.numSamples);
    setPassInputs(resolveQuad.get(), mainColor, mainDepth, resolveProgram.get());
    if (!multisample) {
        postProcessingGroup->addChild(finalBlur);
        return;
    }
    // The window's pass follows the vertical blur pass among the children as
    // the last blur pass does without samples; the screen-fixed objects'
    // camera (order 3) draws between the horizontal blur pass and it.
    osg::Camera* intoWindow = newPassCamera(context, width, height, kWindowPassOrder);
    osg::ref_ptr<osg::Geode> windowQuad = newPassQuad(earth);
    setPassInputs(windowQuad.get(), mainColor, mainDepth, resolveProgram.get());
    intoWindow->addChild(windowQuad.get());
    postProcessingGroup->addChild(intoWindow);
    drawIntoMainTargets(finalBlur, mainColor, nullptr);
    finalBlur->setNodeMask(0u);   // until depth of field blurs
    postProcessingGroup->addChild(finalBlur);
    earth.mainTargetBlurCamera = finalBlur;
}

void drawIntoMainTargets(osg::Camera* camera, osg::Texture* mainColor, osg::Texture* mainDepth) {
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    camera->attach(osg::Camera::COLOR_BUFFER, mainColor, 0, 0, false);
    if (mainDepth) camera->attach(osg::Camera::DEPTH_BUFFER, mainDepth, 0, 0, false);
    camera->setImplicitBufferAttachmentMask(0, 0);
}

void followMainTargets(Earth& earth, int width, int height) {
    for (osg::Camera* camera : {earth.hudCamera.get(), earth.mainTargetBlurCamera.get()})
        if (camera && !camera->getBufferAttachmentMap().empty()) camera->dirtyAttachmentMap();
    // A resized context leaves the viewports of cameras with targets of their
    // own alone (the screen-fixed objects' camera takes the view's at each draw).
    if (earth.mainTargetBlurCamera) earth.mainTargetBlurCamera->setViewport(0, 0, width, height);
}

}  // namespace KST
