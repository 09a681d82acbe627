// The light, shadow, water, cloud and sky nodes of the globe scene: the
// shadowed scene and its children, the ocean group, the reflection group, the
// two sun lights, the sky camera with the sky model, Milky Way and sun disc,
// and the flare camera. The nodes of the sky, water and shadow library come
// in through sceneEffectServices; an empty hook leaves its place empty.
#include <osg/AutoTransform>
#include <osg/BlendFunc>
#include <osg/ColorMask>
#include <osg/CullFace>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgShadow/ShadowTechnique>
#include <osgShadow/ShadowedScene>
#include <osgViewer/View>

#include "globe/cloud_picture.h"
#include "globe/earth.h"
#include "globe/globe_disc_depth.h"
#include "globe/scene.h"
#include "globe/scene_internal.h"
#include "globe/terrain_functions.h"

namespace KST {

namespace {

constexpr double kSunDistanceM = 1.46e11;
constexpr double kSunRadiusM = 696342000.0;
constexpr int kOceanColorUnit = 11;
constexpr char kGlobeDiscDepthName[] = "Globe Disc Depth";
// The disc's sphere under the polar radius: the drawn ground never reaches
// 190 km down, however deep its sea floor and its vertical scale.
constexpr double kGlobeDiscRadiusShare = 0.97;

osg::LightSource* newSunLight(const Earth& earth, const char* name) {
    auto* source = new osg::LightSource;
    osg::Light* light = source->getLight();
    light->setLightNum(0);
    light->setAmbient(earth.ambientColor);
    light->setDiffuse(earth.diffuseColor);
    light->setSpecular(earth.specularColor);
    source->setName(name);
    source->setNodeMask(source->getNodeMask() & ~EarthMaskBits::kShadowBounds);
    return source;
}

osg::ref_ptr<osg::Image> readSceneImage(const std::string& path) {
    if (path.empty()) return nullptr;
    return osgDB::readRefImageFile(resolveDataFile(path), osgDB::Registry::instance()->getOptions());
}

// The ocean's colour target on the main camera for the terrain's lighting
// stage, whose program composites the sea from it where the camera defines
// kOceanCompositeDefine: only when the ocean has its target (the ocean's sea
// test switches it off in the frames whose water it leaves out). The sampler
// unit is set in any case so that the terrain's sampler never falls on
// another texture's unit. The reflection pass draws the terrain too, but must
// not read this frame's water, and leaves the sea's ground out of the mirror
// (kMirrorPassDefine); it lies below the main camera and takes the
// composite's define off again.
void bindOceanTextures(Ocean& ocean, osg::Camera* mainCamera) {
    osg::StateSet* ss = mainCamera->getOrCreateStateSet();
    ss->addUniform(new osg::Uniform("oceanTexture", kOceanColorUnit));
    if (ocean.oceanColorTexture.valid()) {
        ss->setTextureAttributeAndModes(kOceanColorUnit, ocean.oceanColorTexture.get(), osg::StateAttribute::ON);
        ss->setDefine(kOceanCompositeDefine);
    } else {
        ss->removeDefine(kOceanCompositeDefine);
    }
    if (ocean.reflectionCamera.valid()) {
        osg::StateSet* mirror = ocean.reflectionCamera->getOrCreateStateSet();
        mirror->setDefine(kOceanCompositeDefine, osg::StateAttribute::OFF);
        mirror->setDefine(kMirrorPassDefine);
    }
}

void addIfAny(osg::Group* parent, osg::Node* child) {
    if (parent && child) parent->addChild(child);
}

}  // namespace

// ---- Ocean group -------------------------------------------------------------------------

Ocean::Ocean() = default;

Ocean::~Ocean() {
    flatProgram = nullptr;
    waveProgram = nullptr;
    waveHeight2Uniform = nullptr;
    waveHeightUniform = nullptr;
    specularStrengthUniform = nullptr;
    reflectionCamera = nullptr;
    oceanCamera = nullptr;
    oceanGeode = nullptr;
    reflectionTexture = nullptr;
    oceanColorTexture = nullptr;
}

void Earth::resizeOcean(int width, int height) {
    auto* o = dynamic_cast<Ocean*>(ocean.get());
    if (o && sceneEffectServices.oceanResize) sceneEffectServices.oceanResize(*o, width, height);
}

// ---- Shadowed scene ------------------------------------------------------------------------

void buildShadowedScene(Earth& earth, osg::Group* worldGroup, unsigned sampleBuffers, int width, int height) {
    earth.routeGroup = new osg::Group;
    earth.objectsGroup = new osg::Group;
    earth.routeSecondaryGroup = new osg::Group;
    earth.shadowedScene = new osgShadow::ShadowedScene;
    earth.shadowedScene->setReceivesShadowTraversalMask(EarthMaskBits::kReceivesShadowMask);
    earth.shadowedScene->setCastsShadowTraversalMask(EarthMaskBits::kCastsShadowMask);
    osg::ref_ptr<osgShadow::ShadowTechnique> technique =
        sceneEffectServices.newShadowTechnique
            ? sceneEffectServices.newShadowTechnique(earth, shadowTextureSize(sampleBuffers))
            : nullptr;
    if (technique.valid()) earth.shadowedScene->setShadowTechnique(technique.get());
    for (osg::Node* n : {static_cast<osg::Node*>(earth.routeGroup.get()), static_cast<osg::Node*>(earth.objectsGroup.get()),
                         static_cast<osg::Node*>(earth.routeSecondaryGroup.get()), static_cast<osg::Node*>(earth.mapRoot.get())})
        earth.shadowedScene->addChild(n);

    osg::Camera* mainCamera = earth.mainView->getCamera();
    osg::ref_ptr<Ocean> ocean = new Ocean;
    earth.ocean = ocean;
    if (sceneEffectServices.oceanInit)
        sceneEffectServices.oceanInit(earth, *ocean, mainCamera, earth.manipulator.get(), width, height);
    earth.reflectionGroup = new osg::Group;
    addIfAny(earth.reflectionGroup.get(), earth.atmosphereNode.get());
    earth.reflectionGroup->addChild(earth.objectsGroup.get());
    earth.reflectionGroup->addChild(earth.mapNode.get());
    osg::StateSet* reflectionState = earth.reflectionGroup->getOrCreateStateSet();
    reflectionState->setAttribute(new osg::CullFace(osg::CullFace::FRONT),
                                  osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    earth.reflectionUniform = new osg::Uniform("reflection", true);
    reflectionState->addUniform(earth.reflectionUniform.get());
    if (sceneEffectServices.oceanCreateReflection)
        sceneEffectServices.oceanCreateReflection(earth, *ocean, worldGroup, earth.reflectionGroup.get(), mainCamera);
    if (earthServices.oceanSetManipulator) earthServices.oceanSetManipulator(earth, earth.manipulator.get());
    if (earthServices.oceanSetMapNode) earthServices.oceanSetMapNode(earth, earth.mapNode.get());
    bindOceanTextures(*ocean, mainCamera);
    // Neither shadow camera draws the water or runs its passes again.
    ocean->setNodeMask(ocean->getNodeMask() & ~(EarthMaskBits::kShadowBounds | EarthMaskBits::kCastsShadowMask));
    earth.shadowedScene->addChild(ocean.get());
    worldGroup->addChild(earth.shadowedScene.get());

    earth.dynamicSunLight = newSunLight(earth, "Dynamic Sun Light");
    if (technique.valid() && sceneEffectServices.setShadowLight)
        sceneEffectServices.setShadowLight(technique.get(), earth.dynamicSunLight->getLight());
    earth.shadowedScene->addChild(earth.dynamicSunLight.get());

    osg::ref_ptr<osg::Image> cloudImage = cloudShellPicture(readSceneImage(earth.cloudTexturePath).get());
    earth.cloudsBack = sceneEffectServices.createCloudBackFaces
                           ? sceneEffectServices.createCloudBackFaces(earth, cloudImage.get())
                           : nullptr;
    addIfAny(earth.shadowedScene.get(), earth.cloudsBack.get());
    addIfAny(earth.reflectionGroup.get(), earth.cloudsBack.get());
    earth.clouds =
        sceneEffectServices.createClouds ? sceneEffectServices.createClouds(earth, cloudImage.get()) : nullptr;
    addIfAny(earth.shadowedScene.get(), earth.clouds.get());
}

// ---- The globe's disc in depth ------------------------------------------------------------

namespace {

// Traversed while the ground is drawn, with the Milky Way or without it: the
// disc in depth keeps the ground's hidden fragments from being shaded, and
// the back cloud shell cuts its far side only where the frame drew the disc
// (the renderer shades every block it rasterizes in the four-sample target,
// hidden or not). At 1280 x 720 that is about 130 ms of processor time a
// frame of the whole globe, more than the Milky Way costs.
class GlobeDiscCallback : public osg::NodeCallback {
public:
    explicit GlobeDiscCallback(const Earth* earth) : earth_(earth) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        const unsigned mask = nv->getTraversalMask();
        if (earth_->mapNode.valid() && (earth_->mapNode->getNodeMask() & mask)) traverse(node, nv);
    }

private:
    const Earth* earth_;
};

// A sphere well inside the ground, drawn into depth alone before the sky
// camera's Milky Way (bin -3) through the main camera's matrices: every pixel
// it covers is the ground's (its facets lie inside the sphere, the sphere
// inside the drawn ground), and the Milky Way, drawn at the far depth, passes
// only where nothing nearer is, so the renderer reads the panorama off the
// globe alone. The picture is the same: the opaque ground drew over the
// Milky Way inside its disc.
osg::Camera* newGlobeDiscDepth(const Earth& earth, double polarRadius) {
    auto* camera = new osg::Camera;
    camera->setName(kGlobeDiscDepthName);
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setRenderOrder(osg::Camera::NESTED_RENDER, 0);
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    camera->setAllowEventFocus(false);
    camera->setCullCallback(new GlobeDiscCallback(&earth));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    osg::ref_ptr<osg::ShapeDrawable> sphere =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), float(kGlobeDiscRadiusShare * polarRadius)));
    sphere->setUseDisplayList(false);
    sphere->setUseVertexBufferObjects(true);
    geode->addDrawable(sphere.get());
    osg::StateSet* ss = geode->getOrCreateStateSet();
    const auto onProtected = osg::StateAttribute::ON | osg::StateAttribute::PROTECTED;
    ss->setAttributeAndModes(new osg::ColorMask(false, false, false, false), onProtected);
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 1.0, true), onProtected);
    ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), onProtected);
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    ss->setRenderBinDetails(-3, "RenderBin");
    camera->addChild(geode.get());
    return camera;
}

}  // namespace

osg::Camera* globeDiscDepth(const Earth& earth) {
    osg::Camera* sky = earth.skyCamera.get();
    for (unsigned i = 0; sky && i < sky->getNumChildren(); ++i)
        if (osg::Camera* c = sky->getChild(i)->asCamera(); c && c->getName() == kGlobeDiscDepthName) return c;
    return nullptr;
}

osg::Drawable* globeDiscDrawable(const Earth& earth) {
    osg::Camera* camera = globeDiscDepth(earth);
    osg::Geode* geode = camera && camera->getNumChildren() ? camera->getChild(0)->asGeode() : nullptr;
    return geode && geode->getNumDrawables() ? geode->getDrawable(0) : nullptr;
}

// ---- Sky and flares ------------------------------------------------------------------------

void buildSkyAndFlares(Earth& earth, osg::Group* worldGroup) {
    earth.staticSunLight = newSunLight(earth, "Static Sun Light");
    earth.hudCamera->addChild(earth.staticSunLight.get());

    double observer[3] = {0.0, 0.0, 0.0};
    osg::ref_ptr<osg::Group> ephemeris =
        sceneEffectServices.createEphemeris ? sceneEffectServices.createEphemeris(earth, observer) : nullptr;
    earth.ephemeris = ephemeris;
    if (ephemeris.valid()) {
        earth.starPointSizeUniform = new osg::Uniform("pointSize", 1.0f);
        earth.starAlphaUniform = new osg::Uniform("starAlpha", 1.0f);
        earth.moonScaleUniform = new osg::Uniform("moonScale", 1.0f);
        osg::StateSet* ss = ephemeris->getOrCreateStateSet();
        for (osg::Uniform* u : {earth.starPointSizeUniform.get(), earth.starAlphaUniform.get(),
                                earth.moonScaleUniform.get()})
            ss->addUniform(u, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    }
    osg::ref_ptr<osg::Image> sunImage = readSceneImage(earth.sunTexturePath);
    earth.sunNode = earth.createSunNode(earth.ellipsoid.get(), sunImage.get());
    earth.sunNode->setNodeMask(sunImage.valid() ? 1u : 0u);

    earth.skyCamera = new osg::Camera;
    osg::Camera* sky = earth.skyCamera.get();
    sky->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    sky->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    sky->setViewMatrix(osg::Matrixd::identity());
    sky->setClearMask(GL_DEPTH_BUFFER_BIT);
    sky->getOrCreateStateSet()->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 1.0, false),
                                                     osg::StateAttribute::ON);
    sky->setRenderOrder(osg::Camera::NESTED_RENDER, -10);
    sky->setAllowEventFocus(false);
    osg::ref_ptr<osg::MatrixTransform> skyTransform = new osg::MatrixTransform;
    sky->addChild(skyTransform.get());
    earth.milkyWay = sceneEffectServices.createMilkyWay ? sceneEffectServices.createMilkyWay(earth) : nullptr;
    addIfAny(sky, earth.milkyWay.get());
    if (ephemeris.valid()) {
        osg::Matrixd frame;
        if (earth.ellipsoid.valid())
            earth.ellipsoid->computeLocalToWorldTransformFromLatLongHeight(
                osg::DegreesToRadians(observer[0]), osg::DegreesToRadians(observer[1]), observer[2], frame);
        frame.setTrans(0.0, 0.0, 0.0);
        skyTransform->addChild(ephemeris.get());
        skyTransform->setMatrix(frame);
    }
    sky->addChild(earth.sunNode.get());
    osg::Camera* disc = newGlobeDiscDepth(earth, earth.ellipsoid.valid() ? earth.ellipsoid->getRadiusPolar()
                                                                        : osg::WGS_84_RADIUS_POLAR);
    sky->addChild(disc);
    drawAroundGlobeDisc(earth, globeDiscDrawable(earth));
    worldGroup->insertChild(0, sky);

    earth.flareCamera = new osg::Camera;
    osg::Camera* flare = earth.flareCamera.get();
    flare->setCullingActive(false);
    flare->setRenderOrder(osg::Camera::NESTED_RENDER, 2);
    flare->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    flare->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    flare->setViewMatrix(osg::Matrixd::identity());
    flare->setAllowEventFocus(false);
    flare->setClearMask(GL_DEPTH_BUFFER_BIT);
    flare->setCullCallback(new FlareCallback(&earth));
    osg::StateSet* fs = flare->getOrCreateStateSet();
    fs->setRenderBinDetails(900, "DepthSortedBin");
    const auto onProtected = osg::StateAttribute::ON | osg::StateAttribute::PROTECTED;
    fs->setAttributeAndModes(new osg::Depth(osg::Depth::ALWAYS, 0.0, 1.0, false), onProtected);
    fs->setAttributeAndModes(new osg::BlendFunc(GL_ONE, GL_ONE), onProtected);
    osg::ref_ptr<osg::Program> program = new osg::Program;
    addShaderFile(program.get(), osg::Shader::VERTEX, "flares/flare_vert.glsl");
    addShaderFile(program.get(), osg::Shader::FRAGMENT, "flares/flare_frag.glsl");
    fs->setAttribute(program.get());
    earth.createSunFlares();
    earth.shadowedScene->addChild(flare);
    earth.showLensFlares(earth.lensFlaresEnabled);
}

// ---- Sun disc --------------------------------------------------------------------------------

osg::Node* Earth::createSunNode(osg::EllipsoidModel* ellipsoidModel, osg::Image* image) {
    auto* transform = new osg::AutoTransform;
    transform->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
    transform->setScale(double(sunScale) * kSunRadiusM);
    osg::Vec3d position;
    if (ellipsoidModel)
        ellipsoidModel->convertLatLongHeightToXYZ(0.0, 0.0, kSunDistanceM, position.x(), position.y(), position.z());
    transform->setPosition(position);
    transform->setCullCallback(new SunCallback(this));

    osg::ref_ptr<osg::Geometry> quad =
        newTexturedQuadGeometry(osg::Vec3f(-1, -1, 0), osg::Vec3f(2, 0, 0), osg::Vec3f(0, 2, 0), 0, 0, 1, 1);
    osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array;
    white->push_back(osg::Vec4(1, 1, 1, 1));
    quad->setColorArray(white.get(), osg::Array::BIND_OVERALL);
    quad->setUseDisplayList(false);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(quad.get());
    transform->addChild(geode.get());
    osg::StateSet* qs = quad->getOrCreateStateSet();
    if (image)
        qs->setTextureAttributeAndModes(0, new osg::Texture2D(image), osg::StateAttribute::ON);
    qs->setMode(GL_LIGHTING, osg::StateAttribute::OFF);

    osg::StateSet* ts = transform->getOrCreateStateSet();
    ts->setAttributeAndModes(new osg::BlendFunc(GL_ONE, GL_ONE), osg::StateAttribute::ON);
    ts->setRenderBinDetails(10, "DepthSortedBin");
    ts->setMode(GL_RESCALE_NORMAL, osg::StateAttribute::ON);
    ts->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    ts->setAttributeAndModes(new osg::Program, osg::StateAttribute::ON);
    return transform;
}

}  // namespace KST
