// The render pipeline of the globe, built once on the preview context: the
// composite viewer with the post view and the main view, the main camera's
// offscreen targets, the scene tree, the root's render state with the shadow
// fall-back, the HUD camera of screen-fixed objects and the renderer probe.
#include <osg/AlphaFunc>
#include <osg/BlendFunc>
#include <osg/Depth>
#include <osg/Material>
#include <osg/Notify>
#include <osg/Texture2D>
#include <osg/Texture2DMultisample>
#include <osgDB/DatabasePager>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgViewer/CompositeViewer>
#include <osgViewer/Renderer>
#include <osgViewer/View>

#include "globe/camera/manipulator.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "globe/scene_internal.h"
#include "scene/object.h"

namespace KST {

FrameCaptureTarget frameCaptureTarget;
uint64_t frameCapturesTaken = 0;
uint64_t frameCaptureBuffersSized = 0;
osg::Vec3d lastElevationEye(0.0, 0.0, 0.0);
bool instancedDrawingAvailable = true;
SceneEffectServices sceneEffectServices{};

namespace {

constexpr float kHudTopDivisor = 1.422222f;
constexpr int kShadowFallbackUnit = 7;
constexpr int kCloudShadowUnit = 9;

// The colour and depth targets of the main camera at the window size.
osg::Texture* newMainTarget(int samples, int width, int height, bool depth) {
    osg::Texture* texture = nullptr;
    if (samples > 1) {
        auto* t = new osg::Texture2DMultisample(samples, GL_FALSE);
        t->setTextureSize(width, height);
        texture = t;
    } else {
        auto* t = new osg::Texture2D;
        t->setTextureSize(width, height);
        texture = t;
    }
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    if (depth) {
        texture->setInternalFormat(GL_DEPTH_COMPONENT);
        texture->setShadowComparison(false);
        texture->setShadowTextureMode(osg::Texture::LUMINANCE);
    } else {
        texture->setInternalFormat(GL_RGBA);
        texture->setSourceFormat(GL_RGBA);
        texture->setSourceType(GL_UNSIGNED_BYTE);
    }
    return texture;
}

void setUpMainCamera(Earth& earth, osg::Camera* camera, osg::GraphicsContext* context, int w, int h) {
    camera->setGraphicsContext(context);
    camera->setViewport(0, 0, w, h);
    double fovy = 30.0, aspect = 1.0, zNear = 1.0, zFar = 10000.0;
    camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
    camera->setProjectionMatrixAsPerspective(30.0, float(w) / float(h), zNear, zFar);
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setClearColor(osg::Vec4(0, 0, 0, 0));
    camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    camera->setCullCallback(new ResizeAttachmentsCameraCallback(&earth));
}

// Whether the culled bin and its child bins hold nothing to draw.
bool binDrawsNothing(const osgUtil::RenderBin& bin) {
    if (!bin.getStateGraphList().empty() || !bin.getRenderLeafList().empty()) return false;
    for (const auto& child : bin.getRenderBinList())
        if (child.second.valid() && !binDrawsNothing(*child.second)) return false;
    return true;
}

// The screen-fixed objects' camera clears its depth only in the frames it
// draws in: it always holds the static light, and in most views nothing
// else, where a clear of a depth buffer of the view's size (four samples a
// pixel over multisampled main targets) was all it did. Nothing after it
// reads that depth.
class ClearOnlyForDraws : public osg::NodeCallback {
public:
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        traverse(node, nv);
        osgUtil::CullVisitor* cv = nv ? nv->asCullVisitor() : nullptr;
        osgUtil::RenderStage* stage = cv ? cv->getCurrentRenderStage() : nullptr;
        if (stage && stage->getCamera() == node && stage->getPreRenderList().empty() && binDrawsNothing(*stage))
            stage->setClearMask(0);
    }
};

osg::Camera* newHudCamera(int w, int h) {
    osg::Camera* hud = new osg::Camera;
    hud->setViewport(0, 0, w, h);
    hud->setProjectionMatrixAsOrtho(0.0, w, 0.0, h / kHudTopDivisor, 0.0, kHudDepthFar);
    hud->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    hud->setViewMatrix(osg::Matrixd::identity());
    hud->setClearMask(GL_DEPTH_BUFFER_BIT);
    hud->setInitialDrawCallback(new HUDCameraDrawCallback);
    hud->setRenderOrder(osg::Camera::POST_RENDER, 3);
    hud->getOrCreateStateSet()->setRenderBinDetails(1000, "DepthSortedBin");
    hud->setAllowEventFocus(false);
    hud->setCullCallback(new ClearOnlyForDraws);
    return hud;
}

// The drop shadow hangs under the main scene's root and under the HUD camera,
// but is drawn under the HUD camera alone: there its quad lies over the
// finished frame, so the shadow darkens the globe and the sky alike by its
// alpha. Under the root its quad, drawn before the globe, showed only over the
// sky, which the HUD's quad then darkened a second time, and its overlay
// camera drew the shifted copies twice a frame.
class UnderHudCameraOnly : public osg::NodeCallback {
public:
    explicit UnderHudCameraOnly(osg::Camera* hud) : hud_(hud) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        auto* cv = nv ? nv->asCullVisitor() : nullptr;
        if (!cv || cv->getCurrentCamera() == hud_.get()) traverse(node, nv);
    }

private:
    osg::observer_ptr<osg::Camera> hud_;
};

// Depth test, blending, alpha test, material and the uniforms of the root,
// with a 1 x 1 depth texture on unit 7 for passes outside the shadowed scene.
void setRootState(Earth& earth, osg::Group* root) {
    osg::StateSet* ss = root->getOrCreateStateSet();
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 1.0, true), osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::AlphaFunc(osg::AlphaFunc::GREATER, 0.0f), osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::Material, osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("u_minDepthOffset", 300.0f));
    ss->addUniform(new osg::Uniform("shadow_pass", 0));
    ss->addUniform(new osg::Uniform("lighting", true));

    // A depth texture takes its texel as depth: a luminance byte is refused
    // by the driver (invalid operation) and leaves the texture incomplete.
    osg::ref_ptr<osg::Image> texel = new osg::Image;
    texel->allocateImage(1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT);
    *reinterpret_cast<float*>(texel->data()) = 0.0f;
    osg::ref_ptr<osg::Texture2D> fallback = new osg::Texture2D(texel.get());
    fallback->setInternalFormat(GL_DEPTH_COMPONENT);
    fallback->setShadowComparison(true);
    fallback->setShadowTextureMode(osg::Texture::LUMINANCE);
    fallback->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
    fallback->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);
    fallback->setBorderColor(osg::Vec4d(0, 0, 0, 0));
    fallback->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    fallback->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    ss->setTextureAttribute(kShadowFallbackUnit, fallback.get());
    if (earth.mapNode.valid() && earth.mapNode->getTerrainEngine())
        earth.mapNode->getTerrainEngine()->setTextureImageUnitOffLimits(kShadowFallbackUnit);
    ss->addUniform(new osg::Uniform("osgShadow_shadowTextureD", kShadowFallbackUnit));
    ss->addUniform(new osg::Uniform("osgShadow_ambientBias", osg::Vec2f(0.0f, 0.0f)));
    ss->addUniform(new osg::Uniform("cloudsShadowTextureD", kCloudShadowUnit));
}

// The views' renderers upload what a frame draws as it draws it, not the
// whole scene before the first frame: the moon's pictures, the passes of
// effects that are off and the objects out of view wait until they show.
void uploadOnlyWhatIsDrawn(osgViewer::ViewerBase& viewer) {
    osgViewer::ViewerBase::Cameras cameras;
    viewer.getCameras(cameras, false);
    for (osg::Camera* camera : cameras)
        if (auto* renderer = dynamic_cast<osgViewer::Renderer*>(camera->getRenderer()))
            renderer->setCompileOnNextDraw(false);
}

void reportRenderer() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const float versionNumber = version ? float(std::atof(version)) : 0.0f;
    osg::notify(osg::ALWAYS) << "Renderer name: " << getRendererName() << std::endl;
    osg::notify(osg::ALWAYS) << "OpenGL version: " << versionNumber << std::endl;
}

}  // namespace

int sceneRendererClass(const std::string& name) {
    if (name.find("radeon") != std::string::npos) return 2;
    if (name.find("intel") != std::string::npos) return 3;
    return 1;
}

int shadowTextureSize(unsigned sampleBuffers) { return sampleBuffers == 1 ? 4096 : 1024; }

int createSceneService(Earth& earth, osg::GraphicsContext* context) { return earth.createScene(context); }

int Earth::createScene(osg::GraphicsContext* context) {
    if (!mapNode || !context || mainView.valid()) return 0;
    const osg::GraphicsContext::Traits* traits = context->getTraits();
    if (!traits || traits->width <= 0 || traits->height <= 0) return 0;
    const int w = traits->width, h = traits->height;
    const bool radeon = getRendererName().find("radeon") != std::string::npos;

    manipulator = new KSTEarthManipulator;
    manipulator->getSettings()->setThrowingEnabled(false);
    viewer = new osgViewer::CompositeViewer;
    numSamples = int32_t(traits->samples);
    viewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    postView = new osgViewer::View;
    viewer->addView(postView.get());
    mainView = new osgViewer::View;
    viewer->addView(mainView.get());

    osg::Camera* mainCamera = mainView->getCamera();
    setUpMainCamera(*this, mainCamera, context, w, h);
    osg::ref_ptr<osg::Texture> mainColor = newMainTarget(numSamples, w, h, false);
    osg::ref_ptr<osg::Texture> mainDepth = newMainTarget(numSamples, w, h, true);
    if (numSamples > 1) {
        mainCamera->attach(osg::Camera::COLOR_BUFFER, mainColor.get(), 0, 0, false);
        mainCamera->attach(osg::Camera::DEPTH_BUFFER, mainDepth.get(), 0, 0, false);
    } else {
        mainCamera->attach(osg::Camera::COLOR_BUFFER, mainColor.get(), 0, 0, false, numSamples, numSamples);
        mainCamera->attach(osg::Camera::DEPTH_BUFFER, mainDepth.get(), 0, 0, false, numSamples, numSamples);
    }
    buildPostProcessing(*this, context, w, h, mainColor.get(), mainDepth.get(), radeon);

    databasePager = mainView->getDatabasePager();
    mainView->setDisplaySettings(osg::DisplaySettings::instance().get());
    displaySettings = mainView->getDisplaySettings();
    displaySettings->setStereo(false);
    displaySettings->setStereoMode(osg::DisplaySettings::LEFT_EYE);
    mainView->setCameraManipulator(manipulator.get(), true);
    mainView->setName("MainView");

    osg::ref_ptr<osg::Group> worldGroup = new osg::Group;
    oceanEnabledUniform = new osg::Uniform("oceanEnabled", true);
    worldGroup->getOrCreateStateSet()->addUniform(oceanEnabledUniform.get());
    buildShadowedScene(*this, worldGroup.get(), traits->sampleBuffers, w, h);

    hudCamera = newHudCamera(w, h);
    // Over multisampled main targets the screen-fixed objects take their samples too.
    if (numSamples > 1) drawIntoMainTargets(hudCamera.get(), mainColor.get(), mainDepth.get());
    staticOverlay = createStaticOverlay(1024, 1024, true);
    if (auto* group = dynamic_cast<osg::Group*>(staticOverlay.get()); group && group->getNumChildren() > 1)
        staticOverlayCamera = dynamic_cast<osg::Camera*>(group->getChild(1));
    hudCamera->addChild(staticOverlay.get());
    staticOverlay->setCullCallback(new UnderHudCameraOnly(hudCamera.get()));
    buildSkyAndFlares(*this, worldGroup.get());

    osg::ref_ptr<osg::Group> mainSceneRoot = new osg::Group;
    mainSceneRoot->addChild(worldGroup.get());
    mainSceneRoot->addChild(staticOverlay.get());
    if (postView != mainView)
        postView->getSceneData()->asGroup()->addChild(hudCamera.get());
    else
        mainSceneRoot->addChild(hudCamera.get());
    if (databasePager.valid()) databasePager->registerPagedLODs(worldGroup.get(), 0);
    mainView->setSceneData(mainSceneRoot.get());
    setRootState(*this, mainSceneRoot.get());

    manipulator->setNode(mapNode.get());
    mainView->home();
    // The map node was built before the main view: its atmosphere follows the view from now on.
    if (earthServices.installAtmosphereCallback) earthServices.installAtmosphereCallback(*this);
    setShadowNodeMask(EarthMaskBits::kSceneShadowNodeMask);
    if (!isGlExtensionSupported("GL_ARB_draw_instanced") && !isGlExtensionSupported("GL_EXT_draw_instanced"))
        instancedDrawingAvailable = false;
    uploadOnlyWhatIsDrawn(*viewer);
    reportRenderer();
    return sceneRendererClass(getRendererName());
}

void Earth::setShadowNodeMask(uint32_t mask) { KST::setShadowNodeMask(mask); }

}  // namespace KST
