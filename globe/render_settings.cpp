// The render settings of the globe that the editor and the exporters change
// after the scene exists. Each setter changes one stored member, uniform or
// node mask and draws nothing; a node, uniform, light, view, ocean or sky
// model that does not exist (yet) makes it do nothing, and a getter then
// answers 0 (the layer indexes -1). Members set before the scene are taken
// up when it is built.
//
// Sections
//   1. Lights and shadows
//   2. Sun, moon, stars and the sky model
//   3. Clouds
//   4. Camera effects, output and clock
//   5. Map-layer uniforms and map files
//   6. Water and the ocean
#include <algorithm>
#include <cmath>

#include <osg/AutoTransform>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osg/ValueObject>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgShadow/ShadowTechnique>
#include <osgShadow/ShadowedScene>
#include <osgTerrain/Layer>
#include <osgTerrain/TerrainTile>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "globe/cloud_picture.h"
#include "globe/earth.h"
#include "globe/earth_internal.h"
#include "globe/scene.h"
#include "globe/scene_internal.h"
#include "globe/shadow/shadow_map_ex.h"
#include "platform/platform.h"
#include "scene/object.h"

namespace KST {

double lastOceanWaveDirection = -1.0;

namespace {

constexpr double kSunRadiusM = 696342000.0;
constexpr uint32_t kCloudsShownMask = EarthMaskBits::kCloudShadow | EarthMaskBits::kDrawn;  // 0x8001

uint32_t drawnMask(bool on) { return on ? EarthMaskBits::kDrawn : 0u; }

template <class T>
void setIfPresent(osg::Uniform* u, const T& value) {
    if (u) u->set(value);
}

float floatOf(const osg::Uniform* u) {
    float v = 0.0f;
    if (u) u->get(v);
    return v;
}

int intOf(const osg::Uniform* u, int fallback) {
    int v = fallback;
    if (u) u->get(v);
    return v;
}

// The geometry of the sun disc: the first drawable of the geode under it.
osg::Geometry* sunGeometry(osg::Node* sunNode) {
    osg::Group* g = sunNode ? sunNode->asGroup() : nullptr;
    osg::Geode* geode = g && g->getNumChildren() > 0 ? g->getChild(0)->asGeode() : nullptr;
    return geode && geode->getNumDrawables() > 0 ? geode->getDrawable(0)->asGeometry() : nullptr;
}

osg::Uniform* alphaUniformOf(osg::Node* node) {
    osg::StateSet* ss = node ? node->getStateSet() : nullptr;
    return ss ? ss->getUniform("alpha") : nullptr;
}

osg::ref_ptr<osg::Image> readImageFile(const std::string& path) {
    if (path.empty()) return nullptr;
    return osgDB::readRefImageFile(resolveDataFile(path), osgDB::Registry::instance()->getOptions());
}

// The cloud tiles of a shell take the image.
void setCloudTileImages(osg::Node* shell, osg::Image* image) {
    osg::Group* g = shell ? shell->asGroup() : nullptr;
    for (unsigned i = 0; g && i < g->getNumChildren(); ++i) {
        auto* tile = dynamic_cast<osgTerrain::TerrainTile*>(g->getChild(i));
        auto* layer = tile ? dynamic_cast<osgTerrain::ImageLayer*>(tile->getColorLayer(0)) : nullptr;
        if (!layer) continue;
        layer->setImage(image);
        layer->dirty();
        tile->setDirty(true);
        if (osg::StateSet* ss = tile->getStateSet())
            if (osg::Uniform* trans = ss->getUniform("trans")) trans->set(image->isImageTranslucent());
    }
}

// The least darkening, in grey levels of 255, for which the clouds' shadow
// pass is drawn: below half a level no receiver's pixel changes by more than
// its rounding.
constexpr float kCloudShadowLeastGreyLevels = 0.5f;

// The image on a cloud shell's first tile.
osg::Image* cloudTileImage(osg::Node* shell) {
    osg::Group* g = shell ? shell->asGroup() : nullptr;
    auto* tile = g && g->getNumChildren() > 0 ? dynamic_cast<osgTerrain::TerrainTile*>(g->getChild(0)) : nullptr;
    auto* layer = tile ? dynamic_cast<osgTerrain::ImageLayer*>(tile->getColorLayer(0)) : nullptr;
    return layer ? layer->getImage() : nullptr;
}

// The most cover a texel of the image gives the shells (the cloud shaders'
// rule: its alpha when translucent, else its brightest colour channel),
// kept on the image; 1 for an image whose bytes are not read here.
float mostCloudCover(osg::Image* image) {
    float most = 1.0f;
    if (!image || !image->data() || image->getUserValue("mostCloudCover", most)) return most;
    const GLenum format = image->getPixelFormat();
    const unsigned channels = osg::Image::computeNumComponents(format);
    const bool known = format == GL_RGB || format == GL_RGBA || format == GL_BGR || format == GL_BGRA ||
                       format == GL_LUMINANCE || format == GL_LUMINANCE_ALPHA;
    if (image->getDataType() == GL_UNSIGNED_BYTE && known) {
        const bool translucent = image->isImageTranslucent();
        const unsigned colours = channels == 2 || channels == 4 ? channels - 1 : channels;
        int best = 0;
        for (int t = 0; t < image->t() && best < 255; ++t) {
            const unsigned char* p = image->data(0, t);
            for (int s = 0; s < image->s(); ++s, p += channels)
                if (translucent)
                    best = std::max(best, int(p[channels - 1]));
                else
                    for (unsigned c = 0; c < colours; ++c) best = std::max(best, int(p[c]));
        }
        most = float(best) / 255.0f;
    }
    image->setUserValue("mostCloudCover", most);
    return most;
}

// Whether the front shell can darken a receiver by kCloudShadowLeastGreyLevels.
// The ground's shadow function ("earth/vpShadowFragmentShaderSource.glsl")
// gives a point under clouds of cover c x opacity the share
// (bias x + bias y (1 - c)) / (bias x + bias y) of its light, so the most it
// darkens is bias y / (bias x + bias y) of it (none with a zero sum).
bool cloudsDarkenReceivers(const Earth& e) {
    osgShadow::ShadowTechnique* t = e.shadowedScene ? e.shadowedScene->getShadowTechnique() : nullptr;
    float bias[2] = {0.0f, 1.0f};
    if (t && sceneEffectServices.getShadowAmbientBias) sceneEffectServices.getShadowAmbientBias(t, bias);
    const float lit = bias[0] + bias[1];
    if (!(lit > 0.0f)) return false;
    const float cover = std::min(1.0f, e.getCloudsAlpha() * mostCloudCover(cloudTileImage(e.clouds.get())));
    return 255.0f * std::min(1.0f, std::fabs(bias[1]) / lit) * cover >= kCloudShadowLeastGreyLevels;
}

// The weather's picture goes onto the cloud shells in the first update of a
// frame that draws them (the update traversal reaches a shell only while it
// is shown), not when the weather chooses it: the editor's view never shows
// the clouds, and the decoded picture (8 MB for the default weather) would
// stay in the process for nothing. Both shells carry the one callback.
class CloudPictureOnDraw : public osg::NodeCallback {
public:
    explicit CloudPictureOnDraw(Earth& earth) : earth_(&earth) {}
    // The file whose picture the next drawn frame puts on the shells.
    void want(const std::string& path) { wanted_ = path; }
    // Puts the file's picture on both shells now; a picture that cannot be read leaves them.
    void put(const std::string& path);
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        if (!wanted_.empty()) put(std::string(wanted_));
        traverse(node, nv);
    }

private:
    Earth* earth_;
    std::string wanted_;
};

// The callback the shells carry, made and hung on both the first time.
CloudPictureOnDraw* cloudPictureOnDraw(Earth& e) {
    auto* callback = e.clouds ? dynamic_cast<CloudPictureOnDraw*>(e.clouds->getUpdateCallback()) : nullptr;
    if (callback || !e.clouds) return callback;
    callback = new CloudPictureOnDraw(e);
    for (osg::Node* shell : {e.clouds.get(), e.cloudsBack.get()})
        if (shell) shell->setUpdateCallback(callback);
    return callback;
}

// Shown clouds cast their shadow (bit kCloudShadow) only while it can show.
void showClouds(Earth& e, bool visible) {
    if (!e.clouds) return;
    e.clouds->setNodeMask(!visible ? 0u : cloudsDarkenReceivers(e) ? kCloudsShownMask : drawnMask(true));
}
void showCloudsAgain(Earth& e) {
    if (e.clouds && (e.clouds->getNodeMask() & EarthMaskBits::kDrawn)) showClouds(e, true);
}

}  // namespace

// ---- 1. Lights and shadows --------------------------------------------------------------

void Earth::setAmbientLight(float r, float g, float b, float a) {
    ambientColor.set(r, g, b, a);
    if (dynamicSunLight) dynamicSunLight->getLight()->setAmbient(ambientColor);
}

void Earth::setDiffuseLight(float r, float g, float b, float a) {
    diffuseColor.set(r, g, b, a);
    if (dynamicSunLight) dynamicSunLight->getLight()->setDiffuse(diffuseColor);
}

void Earth::setLighting(bool on) {
    lighting = on;
    if (!shadowedScene) return;
    osg::StateSet* ss = shadowedScene->getOrCreateStateSet();
    // Off overrides the objects that switch lighting on themselves.
    ss->setMode(GL_LIGHTING, on ? osg::StateAttribute::ON : osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    osg::Uniform* u = ss->getUniform("lighting");
    if (!u) {
        u = new osg::Uniform("lighting", on);
        ss->addUniform(u);
    }
    u->set(on);
}

void Earth::setShadowAmbient(float ambient) {
    osgShadow::ShadowTechnique* t = shadowedScene ? shadowedScene->getShadowTechnique() : nullptr;
    if (t && sceneEffectServices.setShadowAmbientBias) sceneEffectServices.setShadowAmbientBias(t, ambient, 0.5f);
    showCloudsAgain(*this);
}

void Earth::keepShadowMaps(bool keep) {
    osgShadow::ShadowTechnique* t = shadowedScene ? shadowedScene->getShadowTechnique() : nullptr;
    if (auto* maps = dynamic_cast<osgShadow::ShadowMapEx*>(t)) maps->keepMaps = keep;
}

float Earth::getShadowAmbient() const {
    osgShadow::ShadowTechnique* t = shadowedScene ? shadowedScene->getShadowTechnique() : nullptr;
    float bias[2] = {0.0f, 0.0f};
    if (t && sceneEffectServices.getShadowAmbientBias && sceneEffectServices.getShadowAmbientBias(t, bias))
        return bias[0];
    return 0.0f;
}

uint32_t Earth::getShadowNodeMask() const { return KST::getShadowNodeMask(); }

// ---- 2. Sun, moon, stars and the sky model --------------------------------------------------

void Earth::setSunPosition(double latitudeDeg, double longitudeDeg) {
    sunLatitude = DegToRad(latitudeDeg);
    sunLongitude = DegToRad(longitudeDeg);
}

void Earth::getSunPosition(double& latitudeDeg, double& longitudeDeg) const {
    latitudeDeg = RadToDeg(sunLatitude);
    longitudeDeg = RadToDeg(sunLongitude);
}

void Earth::setSunScale(double factor) {
    // Kept only once the disc exists: the disc is built with the value held then.
    auto* t = dynamic_cast<osg::AutoTransform*>(sunNode.get());
    if (!t || t->getNumChildren() == 0) return;
    sunScale = float(factor);
    t->setScale(double(sunScale) * kSunRadiusM);
}

void Earth::setSunTexture(const char16_t* path) {
    sunTexturePath = utf16ToUtf8(path);
    osg::Geometry* quad = sunGeometry(sunNode.get());
    if (!quad) return;
    osg::ref_ptr<osg::Image> image = readImageFile(sunTexturePath);
    osg::StateSet* ss = quad->getOrCreateStateSet();
    if (image.valid())
        ss->setTextureAttributeAndModes(0, new osg::Texture2D(image.get()), osg::StateAttribute::ON);
    else
        ss->removeTextureAttribute(0, osg::StateAttribute::TEXTURE);
}

void Earth::setSunAlpha(float alpha) {
    osg::Geometry* quad = sunGeometry(sunNode.get());
    auto* colours = quad ? dynamic_cast<osg::Vec4Array*>(quad->getColorArray()) : nullptr;
    if (!colours || colours->empty()) return;
    (*colours)[0].set(1.0f, 1.0f, 1.0f, alpha);
    colours->dirty();
}

float Earth::getSunAlpha() const {
    osg::Geometry* quad = sunGeometry(sunNode.get());
    auto* colours = quad ? dynamic_cast<osg::Vec4Array*>(quad->getColorArray()) : nullptr;
    return colours && !colours->empty() ? (*colours)[0].a() : 0.0f;
}

void Earth::setMoonScale(float scale) { setIfPresent(moonScaleUniform.get(), scale); }
float Earth::getMoonScale() const { return floatOf(moonScaleUniform.get()); }
void Earth::setStarPointSize(float size) { setIfPresent(starPointSizeUniform.get(), size); }
float Earth::getStarPointSize() const { return floatOf(starPointSizeUniform.get()); }
void Earth::setStarAlpha(float alpha) { setIfPresent(starAlphaUniform.get(), alpha); }
float Earth::getStarAlpha() const { return floatOf(starAlphaUniform.get()); }

bool Earth::setEphemerisDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (!ephemeris || !sceneEffectServices.setEphemerisTime) return false;
    const int fields[6] = {year, month, day, hour, minute, second};
    sceneEffectServices.setEphemerisTime(ephemeris.get(), fields);
    return true;
}

bool Earth::getEphemerisDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
    int fields[6] = {0, 0, 0, 0, 0, 0};
    if (!ephemeris || !sceneEffectServices.getEphemerisTime ||
        !sceneEffectServices.getEphemerisTime(ephemeris.get(), fields))
        return false;
    year = fields[0], month = fields[1], day = fields[2], hour = fields[3], minute = fields[4], second = fields[5];
    return true;
}

void Earth::setEphemerisVisible(bool on) {
    if (ephemeris) ephemeris->setNodeMask(drawnMask(on));
}

void Earth::setMilkyWayVisible(bool on) {
    if (milkyWay) milkyWay->setNodeMask(drawnMask(on));
}

void Earth::setLensFlaresEnabled(bool on) { showLensFlares(on); }

void Earth::setGroundAtmosphereStrength(float strength) {
    const bool hazeChanged = (groundAtmosphereStrength > 0.0f) != (strength > 0.0f);
    groundAtmosphereStrength = strength;
    setIfPresent(groundAtmoStrengthUniform.get(), strength);
    if (hazeChanged) setTerrainHaze(*this);
}

// ---- 3. Clouds ------------------------------------------------------------------------------

void Earth::setCloudsVisible(bool visible, int) { showClouds(*this, visible); }

void Earth::setCloudsBackVisible(bool visible) {
    if (cloudsBack) cloudsBack->setNodeMask(drawnMask(visible));
}

bool Earth::getCloudsBackVisible() const { return cloudsBack.valid() && cloudsBack->getNodeMask() != 0; }

void Earth::applyCloudMatrices() {
    if (!dynamic_cast<osg::MatrixTransform*>(clouds.get())) return;
    const osg::Matrixd m =
        osg::Matrixd::scale(cloudsScale, cloudsScale, cloudsScale) *
        osg::Matrixd::rotate(cloudsRotation.x(), osg::Vec3d(1, 0, 0), cloudsRotation.y(), osg::Vec3d(0, 1, 0),
                             cloudsRotation.z(), osg::Vec3d(0, 0, 1));
    for (osg::Node* shell : {clouds.get(), cloudsBack.get()})
        if (auto* t = dynamic_cast<osg::MatrixTransform*>(shell)) t->setMatrix(m);
}

void Earth::setCloudsRotation(float x, float y, float z) {
    cloudsRotation.set(x, y, z);
    applyCloudMatrices();
}

void Earth::getCloudsRotation(float& x, float& y, float& z) const {
    x = cloudsRotation.x(), y = cloudsRotation.y(), z = cloudsRotation.z();
}

void Earth::setCloudsScale(double scale) {
    cloudsScale = scale;
    applyCloudMatrices();
}

void Earth::setCloudsAlpha(float alpha) {
    for (osg::Node* shell : {clouds.get(), cloudsBack.get()}) {
        osg::Group* g = shell ? shell->asGroup() : nullptr;
        for (unsigned i = 0; g && i < g->getNumChildren(); ++i) setIfPresent(alphaUniformOf(g->getChild(i)), alpha);
    }
    showCloudsAgain(*this);
}

float Earth::getCloudsAlpha() const {
    osg::Group* g = clouds ? clouds->asGroup() : nullptr;
    return g && g->getNumChildren() > 0 ? floatOf(alphaUniformOf(g->getChild(0))) : 0.0f;
}

// The path is kept even when the image cannot be read: the next scene build
// reads it again. Hidden shells take the picture when they are next drawn.
void Earth::setCloudsTexture(const char16_t* path) {
    cloudTexturePath = utf16ToUtf8(path);
    CloudPictureOnDraw* callback = cloudPictureOnDraw(*this);
    if (!callback) return;
    const bool shown = (clouds->getNodeMask() & EarthMaskBits::kDrawn) || getCloudsBackVisible();
    if (shown)
        callback->put(cloudTexturePath);
    else
        callback->want(cloudTexturePath);
}

void CloudPictureOnDraw::put(const std::string& path) {
    wanted_.clear();
    osg::ref_ptr<osg::Image> image = cloudShellPicture(readImageFile(path).get());
    if (!image.valid()) return;
    setCloudTileImages(earth_->clouds.get(), image.get());
    setCloudTileImages(earth_->cloudsBack.get(), image.get());
    showCloudsAgain(*earth_);
}

// ---- 4. Camera effects, output and clock ----------------------------------------------------

void Earth::setStereo(bool on) {
    if (displaySettings) displaySettings->setStereo(on);
}

void Earth::setStereoMode(int mode) {
    if (displaySettings) displaySettings->setStereoMode(static_cast<osg::DisplaySettings::StereoMode>(mode));
}

void Earth::setEyeSeparation(float separation) {
    if (displaySettings) displaySettings->setEyeSeparation(separation);
}

void Earth::setFusionDistance(float distance) {
    if (mainView) mainView->setFusionDistance(osgUtil::SceneView::USE_FUSION_DISTANCE_VALUE, distance);
}

void Earth::setMainViewVisible(bool on) {
    if (viewer && mainView && mainView->getCamera()) mainView->getCamera()->setNodeMask(drawnMask(on));
}

// ---- 5. Map-layer uniforms and map files ------------------------------------------------------

void Earth::setLayerOpacity(int index, float opacity) {
    if (index < 0 || !map) return;
    const std::vector<osg::ref_ptr<geo::ImageLayer>> layers = map->getImageLayers();
    if (size_t(index) < layers.size() && layers[size_t(index)].valid()) layers[size_t(index)]->setOpacity(opacity);
}

int Earth::getBoundariesLayer() const { return intOf(boundariesLayerUniform.get(), -1); }
int Earth::getCitynamesLayer() const { return intOf(citynamesLayerUniform.get(), -1); }
int Earth::getCitylightsLayer() const { return intOf(citylightsLayerUniform.get(), -1); }

void Earth::setBoundariesStyle(float r, float g, float b, float a, int mode) {
    setIfPresent(boundariesColorUniform.get(), osg::Vec4f(r, g, b, a));
    // Land and sea boundaries by mode; any other mode leaves both.
    static const int kLandSea[][2] = {{0, 0}, {1, 0}, {1, 1}};
    if (mode < 0 || mode >= int(std::size(kLandSea))) return;
    changeLayerLights(*this, [&] {
        setIfPresent(boundariesLandUniform.get(), kLandSea[mode][0]);
        setIfPresent(boundariesSeaUniform.get(), kLandSea[mode][1]);
    });
}

void Earth::getBoundariesColor(float& r, float& g, float& b, float& a) const {
    osg::Vec4f c(0, 0, 0, 0);
    if (boundariesColorUniform) boundariesColorUniform->get(c);
    r = c.r(), g = c.g(), b = c.b(), a = c.a();
}

void Earth::setCitynamesColor(float r, float g, float b, float a) {
    setIfPresent(citynamesColorUniform.get(), osg::Vec4f(r, g, b, a));
}

void Earth::getCitynamesColor(float& r, float& g, float& b, float& a) const {
    osg::Vec4f c(0, 0, 0, 0);
    if (citynamesColorUniform) citynamesColorUniform->get(c);
    r = c.r(), g = c.g(), b = c.b(), a = c.a();
}

const std::vector<osg::ref_ptr<geo::ImageLayer>>& Earth::getImageLayers() {
    imageLayerList = mapNode && map ? map->getImageLayers() : std::vector<osg::ref_ptr<geo::ImageLayer>>();
    return imageLayerList;
}

const std::vector<osg::ref_ptr<geo::ElevationLayer>>& Earth::getElevationLayers() {
    elevationLayerList =
        mapNode && map ? map->getElevationLayers() : std::vector<osg::ref_ptr<geo::ElevationLayer>>();
    return elevationLayerList;
}

void Earth::addMapLayer(geo::TerrainLayer* layer) {
    if (!mapNode || !layer) return;
    if (auto* image = dynamic_cast<geo::ImageLayer*>(layer)) addImageLayer(image);
    if (auto* elevation = dynamic_cast<geo::ElevationLayer*>(layer)) addElevationLayer(elevation);
}

int Earth::loadMapFile(const char16_t* path) {
    if (mainView) return 0;
    osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(utf16ToUtf8(path));
    osg::ref_ptr<geo::MapNode> loaded = dynamic_cast<geo::MapNode*>(node.get());
    if (!loaded) return 0;
    // The new node is checked before the installed one is dropped, so a
    // failed load leaves the globe as it was.
    osg::ref_ptr<osg::CoordinateSystemNode> csn = loaded.get();  // the map node is the top-most one
    osg::ref_ptr<osg::EllipsoidModel> model = csn->getEllipsoidModel();
    if (!model) return 0;
    if (mapNode) {
        clearPostDrawCallbacks();
        mapRoot->removeChild(mapNode.get());
    }
    mapNode = loaded;
    map = loaded->getMap();
    coordinateSystemNode = csn;
    ellipsoid = model;
    mapRoot->addChild(mapNode.get());
    terrain = mapNode->getTerrain();
    return terrain.valid() ? 1 : 0;
}

// ---- 6. Water and the ocean ------------------------------------------------------------------

void Earth::setWaterSpecular(float r, float g, float b) { setWaterSpecular(osg::Vec3f(r, g, b)); }

void Earth::setOceanEnabled(bool on) {
    if (!ocean) return;
    ocean->setNodeMask(drawnMask(on));
    // The mirrored map is read by the water alone: no water, no reflection pass.
    if (auto* o = dynamic_cast<Ocean*>(ocean.get()); o && o->reflectionCamera.valid())
        o->reflectionCamera->setNodeMask(on ? ~0u : 0u);
    setIfPresent(oceanEnabledUniform.get(), on);
}

void Earth::setMapReflection(bool on) {
    if (!ocean || !reflectionUniform || !reflectionGroup) return;
    reflectionUniform->set(on);
    // The attribute only: the cull-face mode itself is left as it is.
    reflectionGroup->getOrCreateStateSet()->setAttribute(
        new osg::CullFace(osg::CullFace::FRONT),
        on ? osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE : osg::StateAttribute::Values(0));
}

void Earth::setOceanWavesEnabled(bool on) {
    if (auto* o = dynamic_cast<Ocean*>(ocean.get())) o->setFlatWater(!on);
}

void Earth::setOceanWaveHeight(float height, bool automatic) {
    auto* o = dynamic_cast<Ocean*>(ocean.get());
    if (!o) return;
    o->setWaveHeight(height);
    o->setWaveHeight2(automatic ? 10.0f : height);
}

void Earth::setOceanWaveDirection(double degrees) {
    auto* o = dynamic_cast<Ocean*>(ocean.get());
    if (!o || degrees == lastOceanWaveDirection) return;
    lastOceanWaveDirection = degrees;
    if (sceneEffectServices.oceanSetWaveDirection) sceneEffectServices.oceanSetWaveDirection(*o, degrees);
}

void Ocean::setSpecularStrength(float strength) { setIfPresent(specularStrengthUniform.get(), strength); }
void Ocean::setWaveHeight(float height) { setIfPresent(waveHeightUniform.get(), height); }
void Ocean::setWaveHeight2(float height) { setIfPresent(waveHeight2Uniform.get(), height); }

void Ocean::setFlatWater(bool flat) {
    osg::Program* program = flat ? flatProgram.get() : waveProgram.get();
    if (oceanGeode && program) oceanGeode->getOrCreateStateSet()->setAttributeAndModes(program, osg::StateAttribute::ON);
}

}  // namespace KST
