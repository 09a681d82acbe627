// ocean_reflection.cpp: the reflection camera drawing the mirrored map for
// the water while sea can be in view and the mirror can show in it, and a
// small overlay to look at its texture.
#include <algorithm>

#include <osg/BlendFunc>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Viewport>

#include <osgUtil/CullVisitor>

#include "geo/geo.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "globe/terrain_functions.h"
#include "sky/ocean/nodes/ocean_nodes.h"

namespace KST {

namespace {

// The reflection's own functions of the terrain (files under "earth/").
struct MirrorFunction {
    const char* name;
    const char* file;
    geo::ShaderComp::FunctionLocation location;
    float order;  // after the terrain's own functions of the stage
};
const MirrorFunction kMirrorFunctions[] = {
    {"mirror_setup", "earth/vpMirrorVertexShaderSource.glsl", geo::ShaderComp::LOCATION_VERTEX_MODEL, 3.0f},
    {"mirror_apply", "earth/vpMirrorFragmentShaderSource.glsl", geo::ShaderComp::LOCATION_FRAGMENT_OUTPUT, 2.0f},
};
// The first pass's colouring stage in place of the terrain's own.
const MirrorFunction kMirrorDepthColoring = {"oe_terrain_imagery", "earth/vpMirrorDepthColorShaderSource.glsl",
                                             geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 0.0f};
// The second pass's output stage in place of the first's.
const MirrorFunction kMirrorLandOutput = {"mirror_apply", "earth/vpMirrorLandFragmentShaderSource.glsl",
                                          geo::ShaderComp::LOCATION_FRAGMENT_OUTPUT, 2.0f};

void setFunction(geo::VirtualProgram& vp, const MirrorFunction& f) {
    vp.setFunction(f.name, readShaderSource(getGfxFolder() + f.file), f.location, f.order);
}

// Cull callback of the terrain engine: in the reflection camera, while the
// reflected group's "reflection" is on, the terrain is drawn under a state
// set of its own that adds the mirror's functions to its program and puts
// the cheaper forms of the terrain's own that the mirror needs in place of
// them (setMirrorTerrainFunctions); every other camera draws it as it is.
// The mirror draws the terrain twice. The first pass writes every fragment
// as the mirror has it (the sea's ground clear and pushed back, the land at
// its own depth) without the ground's haze and without reading the layers'
// textures; the second, after everything
// else of the view's opaque bin, draws the land with its haze where the
// first left land in front: its depth test passes on equal depth only and
// writes nothing. The sea's ground, pushed back, fails that test before its
// fragment program runs, so the haze is worked out for the land alone (a
// software rasterizer runs the body of a branch for every pixel of a block,
// and drew the sea's pixels clear only after their haze).
class MirroredTerrainCallback : public osg::NodeCallback {
public:
    MirroredTerrainCallback(osg::Camera* reflection, osg::Uniform* on, int tileVertices)
        : reflection_(reflection), on_(on) {
        mirror_ = new osg::StateSet;
        // Both faces, where the main view culls the ground's back ones: each
        // vertex goes down along its own normal, which can turn a triangle
        // round, and the reflected group's cull face (its front) would cull
        // the mirrored ground the water shows.
        mirror_->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
        // A tile's vertices: its grid, then its skirts.
        mirror_->addUniform(new osg::Uniform("kst_tileSkirtStart", tileVertices * tileVertices));
        geo::VirtualProgram* vp = geo::VirtualProgram::getOrCreate(mirror_.get());
        for (const MirrorFunction& f : kMirrorFunctions) setFunction(*vp, f);
        setMirrorTerrainFunctions(*vp);
        depthPass_ = new osg::StateSet;
        geo::VirtualProgram* depthProgram = geo::VirtualProgram::getOrCreate(depthPass_.get());
        setMirrorDepthPassFunctions(*depthProgram);
        setFunction(*depthProgram, kMirrorDepthColoring);
        landPass_ = new osg::StateSet;
        setFunction(*geo::VirtualProgram::getOrCreate(landPass_.get()), kMirrorLandOutput);
        landPass_->setAttributeAndModes(new osg::Depth(osg::Depth::EQUAL, 0.0, 1.0, false),
                                        osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
        landPass_->setRenderBinDetails(1, "RenderBin");
    }
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        auto* cv = dynamic_cast<osgUtil::CullVisitor*>(nv);
        bool mirrored = false;
        if (cv && cv->getCurrentCamera() == reflection_.get()) {
            osg::ref_ptr<osg::Uniform> on;
            mirrored = !on_.lock(on) || (on->get(mirrored) && mirrored);
        }
        if (!mirrored) {
            traverse(node, nv);
            return;
        }
        cv->pushStateSet(mirror_.get());
        for (osg::StateSet* pass : {depthPass_.get(), landPass_.get()}) {
            cv->pushStateSet(pass);
            traverse(node, nv);
            cv->popStateSet();
        }
        cv->popStateSet();
    }
    osg::StateSet* mirrorState() const { return mirror_.get(); }
    osg::StateSet* passState(int pass) const {
        return pass == 0 ? depthPass_.get() : pass == 1 ? landPass_.get() : nullptr;
    }

private:
    osg::observer_ptr<osg::Camera> reflection_;
    osg::observer_ptr<osg::Uniform> on_;
    osg::ref_ptr<osg::StateSet> mirror_, depthPass_, landPass_;
};

MirroredTerrainCallback* mirroredTerrainCallback(osg::Node* engine) {
    for (osg::Callback* c = engine ? engine->getCullCallback() : nullptr; c; c = c->getNestedCallback())
        if (auto* m = dynamic_cast<MirroredTerrainCallback*>(c)) return m;
    return nullptr;
}

}  // namespace

void mirrorTerrainInReflection(Ocean& ocean, geo::MapNode* mapNode) {
    geo::QuadtreeTerrainEngine* engine = mapNode ? mapNode->getTerrainEngine() : nullptr;
    if (!engine || !ocean.reflectionCamera || mirroredTerrainCallback(engine)) return;
    osg::Node* reflected = ocean.reflectionCamera->getNumChildren() ? ocean.reflectionCamera->getChild(0) : nullptr;
    osg::StateSet* reflectedState = reflected ? reflected->getStateSet() : nullptr;
    osg::Uniform* on = reflectedState ? reflectedState->getUniform("reflection") : nullptr;
    const int tileVertices = geo::terrainTileVertices(engine->getOptions().tileSize().get());
    engine->addCullCallback(new MirroredTerrainCallback(ocean.reflectionCamera.get(), on, tileVertices));
}

osg::StateSet* terrainMirrorState(osg::Node* terrainEngine) {
    MirroredTerrainCallback* m = mirroredTerrainCallback(terrainEngine);
    return m ? m->mirrorState() : nullptr;
}

osg::StateSet* terrainMirrorPassState(osg::Node* terrainEngine, int pass) {
    MirroredTerrainCallback* m = mirroredTerrainCallback(terrainEngine);
    return m ? m->passState(pass) : nullptr;
}

void ReflectionCameraCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    osg::ref_ptr<osg::Camera> reflection, main;
    if (reflectionCamera.lock(reflection) && mainCamera.lock(main)) {
        reflection->setProjectionMatrix(main->getProjectionMatrix());
        osg::ref_ptr<osgGA::CameraManipulator> m;
        if (manipulator.lock(m)) reflection->setViewMatrix(m->getInverseMatrix());
    }
    traverse(node, nv);
}

void MirrorReachCullCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    osg::Camera* camera = node->asCamera();
    const osg::Viewport* viewport = camera ? camera->getViewport() : nullptr;
    drewScene = true;
    if (!alwaysDraw && viewport) {
        SeaView view;
        view.view = toOceanMatrix(camera->getViewMatrix());
        view.projection = toOceanMatrix(camera->getProjectionMatrix());
        view.reliefM = kCoastReliefM * std::max(1.0, earth ? double(earth->getVerticalScale()) : 1.0);
        drewScene = mirrorShiftPixels(view, int(viewport->height())) >= kShiftPixels;
    }
    // The water is culled and drawn after this camera, in this frame.
    const Ocean* ocean = earth ? dynamic_cast<const Ocean*>(earth->ocean.get()) : nullptr;
    if (OceanNodeCallback* water = ocean ? oceanNodeCallback(*ocean) : nullptr) {
        water->mirrorEmpty = !drewScene;
        water->chooseWaveProgram();
    }
    if (drewScene) traverse(node, nv);
}

MirrorReachCullCallback* mirrorReach(const Ocean& ocean) {
    return ocean.reflectionCamera ? dynamic_cast<MirrorReachCullCallback*>(ocean.reflectionCamera->getCullCallback())
                                  : nullptr;
}

osg::ref_ptr<osg::Camera> createReflectionCamera(Ocean& ocean, osg::Camera* mainCamera, int samples) {
    const osg::Viewport* vp = mainCamera ? mainCamera->getViewport() : nullptr;
    const int width = vp ? std::max(int(vp->width()), 1) : 1, height = vp ? std::max(int(vp->height()), 1) : 1;
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setName("Reflection");
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera->setClearColor(osg::Vec4(0, 0, 0, 0));
    camera->setViewport(0, 0, width, height);
    camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);

    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
    texture->setTextureSize(width, height);
    texture->setResizeNonPowerOfTwoHint(false);
    texture->setInternalFormat(GL_RGBA8);
    texture->setSourceFormat(GL_RGBA);
    texture->setSourceType(GL_UNSIGNED_BYTE);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    texture->setBorderColor(osg::Vec4d(0, 0, 0, 0));
    camera->attach(osg::Camera::COLOR_BUFFER, texture.get(), 0, 0, false, samples, samples);
    camera->setUpdateCallback(new ReflectionCameraCallback(camera.get(), mainCamera));
    ocean.reflectionTexture = texture;
    return camera;
}

void createReflection(Earth& earth, Ocean& ocean, osg::Group* parent, osg::Group* reflected, osg::Camera* mainCamera,
                      int samples) {
    if (!ocean.oceanGeode || !parent) return;  // no water: nothing to mirror into
    ocean.reflectionCamera = createReflectionCamera(ocean, mainCamera, samples);
    ocean.reflectionCamera->setCullCallback(new MirrorReachCullCallback(&earth));
    if (reflected) ocean.reflectionCamera->addChild(reflected);
    // A gate above the camera: a camera that is culled at all draws its
    // pass, even when its own callback stops there.
    osg::ref_ptr<osg::Group> gate = new osg::Group;
    gate->setName("Reflection gate");
    gate->setCullCallback(new SeaInViewCullCallback(seaInView(ocean)));
    gate->addChild(ocean.reflectionCamera.get());
    parent->addChild(gate.get());
    osg::StateSet* ss = ocean.oceanGeode->getOrCreateStateSet();
    ss->setTextureAttributeAndModes(9, ocean.reflectionTexture.get(),
                                    osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    ss->addUniform(new osg::Uniform("reflectionSampler", 9));
}

osg::ref_ptr<osg::Camera> createReflectionPreview(Ocean& ocean) {
    constexpr float kWidth = 1280.0f, kHeight = 1024.0f, kSide = 300.0f, kMargin = 10.0f;
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setProjectionMatrixAsOrtho2D(0, kWidth, 0, kHeight);
    camera->setViewMatrix(osg::Matrixd::identity());
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    camera->setRenderOrder(osg::Camera::POST_RENDER, 4);
    camera->setAllowEventFocus(false);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(osg::createTexturedQuadGeometry(osg::Vec3(kMargin, kHeight - kMargin - kSide, 0),
                                                       osg::Vec3(kSide, 0, 0), osg::Vec3(0, kSide, 0)));
    osg::StateSet* ss = geode->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
    if (ocean.reflectionTexture) ss->setTextureAttributeAndModes(0, ocean.reflectionTexture.get(), osg::StateAttribute::ON);
    camera->addChild(geode.get());
    return camera;
}

}  // namespace KST
