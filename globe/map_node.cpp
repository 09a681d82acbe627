// The map node of the globe: built from the map and the map-node options,
// rebuilt when the quality level changes, dressed with the program's shader
// functions, uniforms, material and the vertical-scale effect; the map-layer
// operations, land-mask slots and the render setters the map layers use.
#include "globe/earth.h"
#include "globe/scene.h"

#include <osg/Camera>
#include <osg/Material>
#include <osg/Uniform>
#include <osgGA/CameraManipulator>
#include <osgViewer/View>

#include "globe/camera/manipulator.h"
#include "globe/earth_internal.h"
#include "globe/terrain_functions.h"

namespace KST {

namespace {

// What a terrain function is made without, as a variant of the program
// rather than a branch on a uniform (a software rasterizer runs the body of a
// branch whatever its uniform condition says): the ground's haze (strength 0)
// leaves out the atmosphere's built-in texts; the map's boundaries, city
// names and city lights, all off, leave the function's body out.
enum class Variant { Always, Haze, LayerLights };

// The shader functions of the terrain, installed in this order.
struct ShaderFunction {
    const char* name;
    geo::ShaderComp::FunctionLocation location;
    float order;
    // The parts joined into the source: a file under "earth/" (a name ending
    // in ".glsl") or one of the atmosphere's built-in texts.
    const char* parts[6];
    Variant variant = Variant::Always;
};

enum BuiltInText { kHeader, kFunctions, kTransmittance, kVertex, kFragment };
constexpr const char* kBuiltIn[] = {"@header", "@functions", "@transmittance", "@vertex", "@fragment"};

// The sampler the lights layer's tiles are bound to (the map layers name it so).
constexpr const char* kLightsLayerSampler = "textureCitiesBoundariesLightsLayer";

const ShaderFunction kShaderFunctions[] = {
    {"reflection_setup", geo::ShaderComp::LOCATION_VERTEX_MODEL, 1.0f,
     {"earth/vpReflectionVertexShaderSource.glsl"}},
    {"CitiesBoundariesLights_setup", geo::ShaderComp::LOCATION_VERTEX_VIEW, 1.0f,
     {"earth/vpCitiesBoundariesLightsVertexShaderSource.glsl"}},
    {"CitiesBoundariesLights_apply", geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f,
     {"earth/vpCitiesBoundariesLightsFragmentShaderSource.glsl"}, Variant::LayerLights},
    {"shadow_setup", geo::ShaderComp::LOCATION_VERTEX_VIEW, 1.0f, {"earth/vpShadowVertexShaderSource.glsl"}},
    {"atmo_setup", geo::ShaderComp::LOCATION_VERTEX_VIEW, 1.0f,
     {kBuiltIn[kHeader], kBuiltIn[kFunctions], kBuiltIn[kTransmittance], kBuiltIn[kVertex],
      "earth/vpAtmoVertexShaderSource.glsl"},
     Variant::Haze},
    {"atmo_apply", geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f,
     {kBuiltIn[kHeader], "earth/vpShadowFragmentShaderSource.glsl", kBuiltIn[kFunctions], kBuiltIn[kTransmittance],
      kBuiltIn[kFragment], "earth/vpAtmoFragmentShaderSource.glsl"},
     Variant::Haze},
    {"ocean_setup", geo::ShaderComp::LOCATION_VERTEX_MODEL, 1.0f, {"earth/vpOceanVertexShaderSource.glsl"}},
};

std::string builtInText(int which) {
    const char* texts[] = {earthServices.atmosphereHeaderShader, earthServices.atmosphereFunctionsShader,
                           earthServices.atmosphereTransmittanceShader, earthServices.atmosphereVertexShader,
                           earthServices.atmosphereFragmentShader};
    static_assert(sizeof(texts) / sizeof(texts[0]) == sizeof(kBuiltIn) / sizeof(kBuiltIn[0]), "one per text");
    return texts[which] ? texts[which] : "";
}

// Which variants a program is made with.
struct Variants {
    bool haze, layerLights;
    bool with(Variant v) const { return v == Variant::Haze ? haze : v != Variant::LayerLights || layerLights; }
};

int intUniform(const osg::Uniform* u) {
    int value = -1;
    return u && u->get(value) ? value : -1;
}

bool layerOn(const osg::Uniform* index) { return intUniform(index) >= 0 && intUniform(index) < 16; }

// The lights layer's tiles are bound to the terrain only while a shared layer
// of their sampler is in the map; a project may switch the boundaries, names
// or lights on in a build that has no such layer installed.
bool lightsLayerInMap(const Earth& earth) {
    if (!earth.mapNode || !earth.mapNode->getMap()) return false;
    for (const auto& layer : earth.mapNode->getMap()->getImageLayers())
        if (layer->isShared() && layer->shareTexUniformName() == kLightsLayerSampler) return true;
    return false;
}

Variants variantsOf(const Earth& earth) {
    if (!lightsLayerInMap(earth)) return {earth.groundAtmosphereStrength > 0.0f, false};
    const bool boundaries =
        layerOn(earth.boundariesLayerUniform.get()) &&
        (intUniform(earth.boundariesLandUniform.get()) > 0 || intUniform(earth.boundariesSeaUniform.get()) > 0);
    return {earth.groundAtmosphereStrength > 0.0f,
            boundaries || layerOn(earth.citynamesLayerUniform.get()) || layerOn(earth.citylightsLayerUniform.get())};
}

// A function's source; without haze the atmosphere's built-in texts are left
// out, and with them the ground's aerial perspective (the atmosphere's
// functions call it only when the texts are joined in front); a function left
// out whole is an empty one of its name.
std::string functionSource(const ShaderFunction& f, Variants variants) {
    const bool with = variants.with(f.variant);
    if (!with && f.variant == Variant::LayerLights)
        return std::string("#version 330 compatibility\nvoid ") + f.name + "(inout vec4 value) {}\n";
    std::vector<std::string> parts;
    for (const char* part : f.parts) {
        if (!part) break;
        if (part[0] == '@' && !with) continue;
        if (part[0] != '@') {
            parts.push_back(readShaderSource(getGfxFolder() + part));
            continue;
        }
        for (int i = 0; i < int(sizeof(kBuiltIn) / sizeof(kBuiltIn[0])); ++i)
            if (std::string(part) == kBuiltIn[i]) parts.push_back(builtInText(i));
    }
    return joinShaderTexts(parts);
}

bool isVersionLine(const std::string& text, size_t lineStart) {
    size_t i = text.find_first_not_of(" \t", lineStart);
    return i != std::string::npos && text.compare(i, 8, "#version") == 0;
}

// Puts into vp the functions of one variant as `variants` make them.
void setVariantFunctions(geo::VirtualProgram& vp, Variant variant, Variants variants) {
    for (const ShaderFunction& f : kShaderFunctions)
        if (f.variant == variant) vp.setFunction(f.name, functionSource(f, variants), f.location, f.order);
}

// Makes the functions of one variant again, with the Earth's settings.
void remakeVariant(Earth& earth, Variant variant) {
    if (!earth.mapNode) return;
    setVariantFunctions(*geo::VirtualProgram::getOrCreate(earth.mapNode->getOrCreateStateSet()), variant,
                        variantsOf(earth));
}

}  // namespace

// The ground's haze is a variant of the terrain's program, not a branch in
// it: at strength 0 the functions that join the atmosphere's texts are made
// without them, so no pixel works out the aerial perspective to mix it in at
// weight 0. The picture is the same.
void setTerrainHaze(Earth& earth) { remakeVariant(earth, Variant::Haze); }

bool terrainLayerLightsOn(const Earth& earth) { return variantsOf(earth).layerLights; }

void setTerrainVariantFunctions(geo::VirtualProgram& vp, bool haze, bool layerLights) {
    for (Variant variant : {Variant::Haze, Variant::LayerLights}) setVariantFunctions(vp, variant, {haze, layerLights});
}

void setMirrorTerrainFunctions(geo::VirtualProgram& vp) { setVariantFunctions(vp, Variant::LayerLights, {true, false}); }

void setMirrorDepthPassFunctions(geo::VirtualProgram& vp) {
    for (const ShaderFunction& f : kShaderFunctions)
        if (f.variant == Variant::Haze && f.location >= geo::ShaderComp::LOCATION_FRAGMENT_COLORING)
            vp.setFunction(f.name, functionSource(f, {false, false}), f.location, f.order);
}

bool groundSamplesCloudShadow() {
    for (const ShaderFunction& f : kShaderFunctions)
        for (const char* part : f.parts) {
            if (!part) break;
            if (part[0] == '@') continue;  // the atmosphere's texts know no shadow map
            const std::string text = readShaderSource(getGfxFolder() + part);
            if (text.find("cloudsShadowTextureC") != std::string::npos ||
                text.find("clouds_shadow_transform") != std::string::npos)
                return true;
        }
    return false;
}

// With the boundaries, city names and city lights all off, no pixel reads the
// lights layer's texture only to leave its colour as it was.
void setTerrainLayerLights(Earth& earth) { remakeVariant(earth, Variant::LayerLights); }

std::string joinShaderTexts(const std::vector<std::string>& parts) {
    std::string version, body;
    for (const std::string& part : parts) {
        size_t start = 0;
        while (start < part.size()) {
            size_t end = part.find('\n', start);
            end = end == std::string::npos ? part.size() : end + 1;
            std::string line = part.substr(start, end - start);
            if (isVersionLine(part, start)) {
                if (version.empty()) version = line.back() == '\n' ? line : line + "\n";
            } else {
                body += line;
            }
            start = end;
        }
    }
    return version + body;
}

// ---- Map node ------------------------------------------------------------------------

void Earth::createMap(const geo::MapNodeOptions& options, bool copyOptions) {
    if (!map) return;
    if (copyOptions) mapNodeOptions = options;
    mapRoot->removeChildren(0, mapRoot->getNumChildren());
    // The reflection draws the new terrain too, not the old map node (whose
    // atmosphere callback would still point at the replaced manipulator).
    osg::ref_ptr<geo::MapNode> oldMapNode = mapNode;
    mapNode = nullptr;
    clearPostDrawCallbacks();
    mapNode = new geo::MapNode(map.get(), mapNodeOptions);
    setupVirtualPrograms();

    // The map node is itself the top-most coordinate system node.
    coordinateSystemNode = mapNode.get();
    if (coordinateSystemNode->getEllipsoidModel()) ellipsoid = coordinateSystemNode->getEllipsoidModel();
    terrain = mapNode->getTerrain();
    mapNode->setNodeMask(mapNode->getNodeMask() & ~(EarthMaskBits::kShadowBounds | EarthMaskBits::kCloudShadow));
    mapRoot->addChild(mapNode.get());
    if (atmosphereNode.valid()) mapNode->addChild(atmosphereNode.get());

    // The old map node leaves the scene before the new manipulator is given
    // to the view: the view hands it its whole scene, and a manipulator that
    // found the old map node there would lose its coordinate system when that
    // node is released, and drop every viewpoint set afterwards.
    if (reflectionGroup.valid() && oldMapNode.valid()) reflectionGroup->replaceChild(oldMapNode.get(), mapNode.get());
    if (reflectionGroup.valid() && atmosphereNode.valid()) {
        if (reflectionGroup->getNumChildren() > 0)
            reflectionGroup->setChild(0, atmosphereNode.get());
        else
            reflectionGroup->addChild(atmosphereNode.get());
    }
    manipulator = new KSTEarthManipulator;
    manipulator->getSettings()->setThrowingEnabled(false);
    // The view gives a new manipulator its whole scene: the map node is named after that.
    if (mainView.valid()) mainView->setCameraManipulator(manipulator.get(), true);
    manipulator->setNode(mapNode.get());
    if (mainView.valid()) {
        mainView->home();
        if (earthServices.installAtmosphereCallback) earthServices.installAtmosphereCallback(*this);
    }
    if (ocean.valid()) {
        if (earthServices.oceanSetManipulator) earthServices.oceanSetManipulator(*this, manipulator.get());
        if (earthServices.oceanSetMapNode) earthServices.oceanSetMapNode(*this, mapNode.get());
    }
}

void Earth::setupVirtualPrograms() {
    if (!mapNode) return;
    if (earthServices.precomputedAtmosphere) earthServices.precomputedAtmosphere(*this);
    osg::StateSet* ss = mapNode->getOrCreateStateSet();

    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4f(1, 1, 1, 1));
    material->setAmbient(osg::Material::FRONT_AND_BACK, osg::Vec4f(1, 1, 1, 1));
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4f(0, 0, 0, 0));
    material->setEmission(osg::Material::FRONT_AND_BACK, osg::Vec4f(0, 0, 0, 0));
    ss->setAttributeAndModes(material.get(), osg::StateAttribute::ON);

    // One effect per map node, installed on its terrain engine so the scale
    // reaches the terrain program.
    verticalScale = new geo::VerticalScaleRex;
    mapNode->getTerrainEngine()->addEffect(verticalScale.get());
    setVerticalScale(1.0f);

    geo::VirtualProgram* vp = geo::VirtualProgram::getOrCreate(ss);
    ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    for (osg::Uniform* u : {waterSpecularUniform.get(), waterShininessUniform.get(), boundariesLayerUniform.get(),
                            boundariesLandUniform.get(), boundariesSeaUniform.get(), citynamesLayerUniform.get(),
                            citylightsLayerUniform.get(), boundariesColorUniform.get(), citynamesColorUniform.get(),
                            citylightsColorUniform.get(), landMaskUsedUniform.get()})
        ss->addUniform(u, osg::StateAttribute::ON);
    for (const ShaderFunction& f : kShaderFunctions)
        vp->setFunction(f.name, functionSource(f, variantsOf(*this)), f.location, f.order);
}

// ---- Layers ----------------------------------------------------------------------------

void Earth::addImageLayer(geo::ImageLayer* layer) {
    if (mapNode && layer) changeLayerLights(*this, [&] { mapNode->getMap()->addImageLayer(layer); });
}

void Earth::addElevationLayer(geo::ElevationLayer* layer) {
    if (mapNode && layer) mapNode->getMap()->addElevationLayer(layer);
}

void Earth::removeImageLayer(geo::ImageLayer* layer) {
    if (mapNode && layer) changeLayerLights(*this, [&] { mapNode->getMap()->removeImageLayer(layer); });
}

void Earth::removeElevationLayer(geo::ElevationLayer* layer) {
    if (mapNode && layer) mapNode->getMap()->removeElevationLayer(layer);
}

void Earth::moveImageLayer(geo::ImageLayer* layer, unsigned index) {
    if (mapNode && layer) mapNode->getMap()->moveImageLayer(layer, index);
}

void Earth::moveElevationLayer(geo::ElevationLayer* layer, unsigned index) {
    if (mapNode && layer) mapNode->getMap()->moveElevationLayer(layer, index);
}

void Earth::setLandMaskLayer(geo::ImageLayer* layer, int slot) {
    if (slot < 0 || slot > 2) return;
    osg::Vec3f used;
    landMaskUsedUniform->get(used);
    if (layer) {
        landMaskLayers[slot] = layer;
        used[slot] = 1.0f;
    } else {
        if (landMaskLayers[slot].valid()) {
            removeImageLayer(landMaskLayers[slot].get());
            landMaskLayers[slot] = nullptr;
        }
        used[slot] = 0.0f;
    }
    landMaskUsedUniform->set(used);
}

void Earth::setCitiesBoundariesLightsLayer(geo::ImageLayer* layer) { citiesBoundariesLightsLayer = layer; }

void Earth::clearPostDrawCallbacks() {
    for (osgViewer::View* view : {mainView.get(), postView.get()})
        if (view && view->getCamera()) view->getCamera()->setPostDrawCallback(nullptr);
}

// ---- Render setters of the map layers ----------------------------------------------------

void Earth::setBoundariesLayer(int index) {
    changeLayerLights(*this, [&] { boundariesLayerUniform->set(index); });
}
void Earth::setCitynamesLayer(int index) {
    changeLayerLights(*this, [&] { citynamesLayerUniform->set(index); });
}
void Earth::setCitylightsLayer(int index) {
    changeLayerLights(*this, [&] { citylightsLayerUniform->set(index); });
}
void Earth::setWaterShininess(float shininess) { waterShininessUniform->set(shininess); }
void Earth::setWaterSpecular(const osg::Vec3f& specular) { waterSpecularUniform->set(specular); }

void Earth::setOceanSpecularStrength(float strength) {
    if (!ocean.valid()) return;
    if (earthServices.oceanSetSpecularStrength)
        earthServices.oceanSetSpecularStrength(*this, strength);
    else if (auto* o = dynamic_cast<Ocean*>(ocean.get()))
        o->setSpecularStrength(strength);
}

void Earth::setVerticalScale(float scale) {
    if (verticalScale.valid()) verticalScale->setScale(scale);
}

float Earth::getVerticalScale() const { return verticalScale.valid() ? verticalScale->getScale().get() : 1.0f; }

}  // namespace KST
