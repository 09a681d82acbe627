// object3d.cpp: KST::Object3D: model loading and cache, render state,
// particles, keyframe animation, destruction. The per-frame placement is in
// object3d_placement.cpp.

#include "scene/object3d.h"

#include <filesystem>
#include <map>

#include <osg/BlendFunc>
#include <osg/ComputeBoundsVisitor>
#include <osg/CoordinateSystemNode>
#include <osg/CullFace>
#include <osg/LightModel>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/Program>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Channel>

#include "scene/clw/clw.h"
#include "scene/object_callbacks.h"
#include "scene/scene.h"

namespace KST {

namespace {

constexpr int kTransmittanceUnit = 3;   // atmosphere tables of the model shaders
constexpr int kInscatterUnit = 4;
// Bins are drawn in rising order, so models come after the default opaque bin 0 and transparent
// bin 10.
constexpr int kModelRenderBin = 300;

// Keyed by the converted model path. An entry holds a reference, so a cached model outlives the
// objects that showed it until its entry is erased.
std::map<std::string, osg::ref_ptr<osg::Node>>& modelCache() {
    static std::map<std::string, osg::ref_ptr<osg::Node>> cache;
    return cache;
}

// Program and uniforms of the main transform.
void buildModelState(osg::StateSet* ss, Earth* earth, double alpha) {
    // Placement scales the model and its normals with it; these two modes bring the normals back
    // to unit length for lighting.
    ss->setMode(GL_RESCALE_NORMAL, osg::StateAttribute::ON);
    ss->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::BlendFunc(osg::BlendFunc::SRC_ALPHA, osg::BlendFunc::ONE_MINUS_SRC_ALPHA),
                             osg::StateAttribute::ON);
    ss->setRenderBinDetails(kModelRenderBin, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    // Without an atmosphere no shader is added below, and an empty program makes OSG draw with the
    // fixed pipeline.
    osg::ref_ptr<osg::Program> program = new osg::Program;
    ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    const ObjectAtmosphere* atmosphere =
        earth && earthHooks().atmosphere ? earthHooks().atmosphere(earth) : nullptr;
    if (atmosphere) {
        addObjectAtmosphereShaders(program.get(), *atmosphere, "#define ATMO\n", "/object/object_vert.glsl",
                                   "/object/object_frag.glsl");
        addObjectAtmosphereState(ss, *atmosphere, kTransmittanceUnit, kInscatterUnit, objectAtmoStrengthUniform());
    }
    // Bound at the top transform, so parts of the model that bring no texture of their own inherit
    // plain white on unit 0.
    ss->setTextureAttributeAndModes(0, getWhiteTexture(), osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("diffuseTexture", 0));
    ss->addUniform(new osg::Uniform("normalTexture", 1));
    ss->addUniform(new osg::Uniform("specTexture", 2));
    // The cast makes this a float uniform rather than a double one. The constructor later fetches
    // "alpha", "mult" and "add" by these names.
    ss->addUniform(new osg::Uniform("alpha", float(alpha)));
    ss->addUniform(new osg::Uniform("mult", osg::Vec3f(1, 1, 1)));
    ss->addUniform(new osg::Uniform("add", osg::Vec3f(0, 0, 0)));
}

void buildMaterialState(osg::StateSet* ss, const osg::Vec4& colour) {
    // Culling starts switched off, but the attribute must be present because setBackfaceCulling
    // only toggles an existing one.
    ss->setAttribute(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::OFF);
    ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
    material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
    material->setAmbient(osg::Material::FRONT_AND_BACK, colour);
    // Sets the alpha of all the material's colours, so it has to come before the specular and
    // emission lines, which put theirs back to 1.
    material->setAlpha(osg::Material::FRONT_AND_BACK, colour.a());
    // The shared specular, emission and shininess values are read once, here. Changing those
    // variables later does not reach a material already built.
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(objectSpecularColor, 1.0f));
    material->setEmission(osg::Material::FRONT_AND_BACK, osg::Vec4(objectEmissionColor, 1.0f));
    material->setShininess(osg::Material::FRONT_AND_BACK, objectShininess);
    ss->setAttribute(material.get());
    osg::ref_ptr<osg::LightModel> lightModel = new osg::LightModel;
    // Adds the highlight after texturing, so a dark texture does not dim it.
    lightModel->setColorControl(osg::LightModel::SEPARATE_SPECULAR_COLOR);
    ss->setAttributeAndModes(lightModel.get(), osg::StateAttribute::ON);
}

// Only the first animation in the list is used by the methods below; null covers both a missing
// manager and an empty list.
osgAnimation::Animation* firstAnimation(osgAnimation::BasicAnimationManager* manager) {
    if (!manager || manager->getAnimationList().empty()) return nullptr;
    return manager->getAnimationList().front().get();
}

}  // namespace

void clearModelCache() {
    // The keys are gathered first because erasing an entry would invalidate the iterator of a loop
    // over the map. Models still in the scene live on through the references their parents hold.
    std::vector<std::string> keys;
    for (const auto& entry : modelCache()) keys.push_back(entry.first);
    for (const std::string& key : keys) modelCache().erase(key);
}

// The pointer is borrowed from the cache; a caller that keeps it must take its own reference
// before the entry can be erased.
osg::Node* findCachedModel(const std::string& path) {
    auto it = modelCache().find(path);
    return it == modelCache().end() ? nullptr : it->second.get();
}

// Loading happens here, and each early return leaves node null. buildNode then returns false,
// which is how a failed load shows to the caller.
Object3D::Object3D(Earth* earth, const char16_t* path, bool centrePivot, bool useModelCache, bool recolor,
                   int sourceRed, int sourceGreen, int sourceBlue, int targetRed, int targetGreen, int targetBlue,
                   const char16_t* textureFolder)
    : Object(earth), useModelCache(useModelCache) {
    // The base class starts the colour at -1; models start white.
    red = green = blue = 1.0;
    modelPath = wideToAnsi(path ? std::u16string(path) : std::u16string());
    if (modelPath.empty()) return;
    // Textures are found beside the model, never through the working directory.
    baseDirectory = std::filesystem::path(modelPath).parent_path().string();
    if (textureFolder && textureFolder[0]) baseDirectory = wideToAnsi(std::u16string(textureFolder));

    osg::ref_ptr<osg::Node> subgraph;
    // A recoloured model is always read from its file, because the cached one may carry other
    // colours.
    if (useModelCache && !recolor) subgraph = findCachedModel(modelPath);
    // Stays null when the model comes from the cache, which fits the rule below that models with
    // particles are not stored there.
    osg::ref_ptr<osg::MatrixTransform> particleParent;
    if (!subgraph) {
        CLWModel clw;
        if (!CLWReader(path, clw)) return;
        // Must come before the scene is built, since the builder works from the colours held in
        // clw.
        if (recolor)
            clw.replaceColor(int16_t(sourceRed), int16_t(sourceGreen), int16_t(sourceBlue), int16_t(targetRed),
                             int16_t(targetGreen), int16_t(targetBlue));
        particleParent = new osg::MatrixTransform;
        subgraph = CLWSceneBuilder(modelPath, baseDirectory, &clw, particleParent.get());
        if (!subgraph) return;
        const ObjectAtmosphere* atmosphere =
            earth && earthHooks().atmosphere ? earthHooks().atmosphere(earth) : nullptr;
        ParticleSystemVisitor particles(true, atmosphere);
        subgraph->accept(particles);
        ParticleSystemVisitor parentParticles(true, atmosphere);
        particleParent->accept(parentParticles);
    }
    // Both bounds are measured before the pivot is added, so they stay in the model's own
    // coordinates whether or not it is centred.
    modelBound = subgraph->getBound();
    osg::ComputeBoundsVisitor bounds;
    subgraph->accept(bounds);
    modelBox = bounds.getBoundingBox();
    osg::ref_ptr<osg::Node> child = subgraph;
    if (centrePivot) {  // centred horizontally, keeping its base
        osg::ref_ptr<osg::PositionAttitudeTransform> pivot = new osg::PositionAttitudeTransform;
        // A centre of (10, 4, 3) gives the pivot (10, 4, 0): the model shifts by -10 and -4
        // sideways and its heights do not change.
        pivot->setPivotPoint(osg::Vec3d(modelBound.center().x(), modelBound.center().y(), 0.0));
        pivot->addChild(subgraph.get());
        child = pivot;
    }
    model = subgraph;

    animationManager = dynamic_cast<osgAnimation::BasicAnimationManager*>(subgraph->getUpdateCallback());
    // The interval is the duration divided by the number of channels: 6 seconds over 3 channels
    // give 2. setAnimationSpeed spaces the keys with it, and without channels it keeps its initial
    // value.
    if (osgAnimation::Animation* animation = firstAnimation(animationManager))
        if (!animation->getChannels().empty())
            keyInterval = float(animation->getDuration() / double(animation->getChannels().size()));

    const bool hasParticles = particleParent && particleParent->getNumChildren() > 0;
    // Animated and particle models stay out of the cache, because sharing one node would share its
    // running state too: setAnimationSpeed, for one, rewrites key times in place.
    if (useModelCache && !animationManager && !hasParticles) {
        if (recolor)
            modelCache()[modelPath] = subgraph;
        else
            modelCache().emplace(modelPath, subgraph);
    }

    osg::ref_ptr<osg::MatrixTransform> transform =
        isStatic() ? new osg::MatrixTransform : new AutoRotateMatrixTransform;
    // Tells OSG that this node changes between frames, so a threaded viewer finishes drawing it
    // before the next update touches it.
    transform->setDataVariance(osg::Object::DYNAMIC);
    buildModelState(transform->getOrCreateStateSet(), earth, alpha);
    transform->addChild(child.get());
    if (hasParticles) secondaryNode = particleParent;
    buildMaterialState(transform->getOrCreateStateSet(), osg::Vec4(red, green, blue, alpha));
    // From here on the object counts as loaded.
    node = transform;
    osg::StateSet* ss = transform->getStateSet();
    // Kept for direct access. The lookup works only after buildModelState has added the uniforms
    // to this state set.
    alphaUniform = ss->getUniform("alpha");
    multUniform = ss->getUniform("mult");
    addUniform = ss->getUniform("add");
    if (hasParticles && particleParent->getNumChildren() == 2) {
        particleParent->getOrCreateStateSet()->addUniform(new osg::Uniform("surfaceHeight", 0.0f));
        osg::Node* reflection = particleParent->getChild(1);
        // The second child gets the callback only if its name marks it as the reflection; added as
        // a nested callback, it keeps one already there.
        if (reflection->getName() == "ParticleReflection") reflection->addCullCallback(new ReflectionCullCallback);
    }
}

Object3D::~Object3D() {
    // A subgraph that another object still shows keeps its textures and its cache entry.
    const bool shared = model && model->getNumParents() > 1;
    // Each object showing the subgraph adds one parent. With two objects, the first to go sees 2
    // parents and leaves everything alone; the last sees 1 and cleans up. The base destructor
    // detaches the node only afterwards.
    if (node && !shared) {
        StripTexturesVisitor strip;
        node->accept(strip);
    }
    if (!modelPath.empty() && !shared) {
        auto it = modelCache().find(modelPath);
        // The path may by now lead to a different model, so the entry is erased only if it is this
        // object's own.
        if (it != modelCache().end() && it->second == model) modelCache().erase(it);
        model = nullptr;
        releaseModelTextures(baseDirectory);
    }
}

bool Object3D::buildNode() {
    if (!node) return false;
    // Has to run first: it installs its cull callback with setCullCallback, which would replace a
    // reflection callback added earlier.
    const bool built = Object::buildNode();
    if (osg::Callback* cull = node->getCullCallback())
        cull->addNestedCallback(new ObjectReflectionCallback(this));
    else
        node->setCullCallback(new ObjectReflectionCallback(this));
    return built;
}

void Object3D::setScale(double newScale) {
    // Saved before the base class overwrites it, since the particle visitors need both the new and
    // the old scale.
    const double oldScale = scale;
    Object::setScale(newScale);
    // Without particles, or off the globe, the new scale takes effect through the placement alone.
    if (isStatic() || !secondaryNode) return;
    osg::EllipsoidModel* ellipsoid = getEllipsoidModel();
    if (!ellipsoid) return;
    osg::Vec3d world;
    // Latitude and longitude are passed as stored, in radians, which is what the conversion
    // expects.
    ellipsoid->convertLatLongHeightToXYZ(latitude, longitude, altitude, world.x(), world.y(), world.z());
    ScaleParticleSystemVisitor onNode(world, newScale, oldScale);
    node->accept(onNode);
    ScaleParticleSystemVisitor onParticles(world, newScale, oldScale);
    secondaryNode->accept(onParticles);
}

// The 3D bits replace the base ones. The active shadow mask 0x7E7E00 contains 0x200 and 0x20000
// but neither 0x100 nor 0x10000.
void Object3D::setCastsShadow(bool on) { setNodeMaskBits(NodeMaskBits::kCastsShadowObject3D, on); }
bool Object3D::castsShadow() { return hasNodeMaskBits(NodeMaskBits::kCastsShadowObject3D); }
void Object3D::setReceivesShadow(bool on) { setReceivesShadowBit(NodeMaskBits::kReceivesShadowObject3D, on); }
bool Object3D::receivesShadow() { return hasNodeMaskBits(NodeMaskBits::kReceivesShadowObject3D); }

void Object3D::getModelBounds(double& xMin, double& xMax, double& yMin, double& yMax, double& zMin,
                              double& zMax) const {
    xMin = modelBox.xMin(), xMax = modelBox.xMax();
    yMin = modelBox.yMin(), yMax = modelBox.yMax();
    zMin = modelBox.zMin(), zMax = modelBox.zMax();
}

void Object3D::showParticles(bool shown) {
    if (node) {
        ShowParticleSystemVisitor visitor(shown);
        node->accept(visitor);
    }
    // Stored even when there is no node to visit.
    particlesShown = shown;
}

void Object3D::setupParticles(bool doublePass, Earth* globe) {
    const ObjectAtmosphere* atmosphere =
        globe && earthHooks().atmosphere ? earthHooks().atmosphere(globe) : nullptr;
    // Particles can hang under either root, so both are visited, each with a fresh visitor; a
    // missing one is skipped.
    for (osg::Node* n : {node.get(), secondaryNode.get()}) {
        if (!n) continue;
        ParticleSystemVisitor visitor(doublePass, atmosphere);
        n->accept(visitor);
    }
    particleDoublePass = doublePass;
}

void Object3D::resetParticles() {
    for (osg::Node* n : {node.get(), secondaryNode.get()}) {
        if (!n) continue;
        ResetParticleSystemVisitor visitor;
        n->accept(visitor);
    }
}

void Object3D::playAnimation() {
    osgAnimation::Animation* animation = firstAnimation(animationManager);
    // A speed of zero or less means stopped, so play does nothing until setAnimationSpeed gives a
    // positive value.
    if (animationSpeed <= 0 || !node || !animation) return;
    // Puts the manager's clock at 0 first, because playAnimation takes the last update time as the
    // start time.
    animationManager->update(0.0);
    animationManager->playAnimation(animation, 0, 1.0f);
}

void Object3D::stopAnimation() {
    if (node && animationManager) animationManager->stopAll();
}

bool Object3D::isAnimationPlaying() {
    osgAnimation::Animation* animation = node ? firstAnimation(animationManager) : nullptr;
    return animation && animationManager->isPlaying(animation);
}

void Object3D::setAnimationSpeed(float speed) {
    // Must be stored before playAnimation is called, which reads it.
    animationSpeed = speed;
    if (speed <= 0) {
        stopAnimation();
        return;
    }
    playAnimation();
    osgAnimation::Animation* animation = node ? firstAnimation(animationManager) : nullptr;
    if (!animation) return;
    for (osg::ref_ptr<osgAnimation::Channel>& channel : animation->getChannels()) {
        // Only linear float channels are retimed; channels of other types keep their key times.
        auto* linear = dynamic_cast<osgAnimation::FloatLinearChannel*>(channel.get());
        osgAnimation::FloatKeyframeContainer* keys = linear ? linear->getOrCreateSampler()->getKeyframeContainerTyped() : nullptr;
        if (!keys) continue;
        // Times are worked out from the index, not from the old times, so repeated calls do not
        // add up. With interval 2 and speed 4, keys 1 and 2 land at 0.5 and 1.0; key 0 keeps its
        // time.
        for (unsigned j = 1; j < keys->size(); ++j) (*keys)[j].setTime(float(j) * keyInterval / speed);
    }
    // The stored duration still belongs to the old key times and has to be worked out again.
    animation->computeDuration();
}

}  // namespace KST
