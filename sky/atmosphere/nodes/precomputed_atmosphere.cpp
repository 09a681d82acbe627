// The precomputed atmosphere on the Earth's map node: the three tables as
// textures (read once per run from the graphics folder), the model and
// per-frame uniforms that every shader under the map node sees, and the sky
// pass, a full-screen triangle drawn on the far plane after the scene.
#include "sky/atmosphere/nodes/atmosphere_nodes.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <string>

#include <osg/BlendFunc>
#include <osg/Camera>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Image>
#include <osg/Program>
#include <osg/Scissor>
#include <osg/Texture2D>
#include <osg/Texture2DMultisample>
#include <osg/Texture3D>
#include <osg/Uniform>
#include <osg/Viewport>

#include <osgUtil/CullVisitor>
#include <osgViewer/View>

#include "globe/earth.h"
#include "globe/globe_disc_depth.h"
#include "globe/scene.h"
#include "geo/tile_cull_state.h"
#include "sky/atmosphere/atmosphere.h"
#include "sky/atmosphere/atmosphere_shaders.h"
#include "sky/atmosphere/horizon_band.h"
#include "sky/atmosphere/nodes/upload_once_texture.h"

namespace KST {

namespace {

constexpr int kOceanUnit = 9;
constexpr int kTargetWidth = 654, kTargetHeight = 367;

// A float image owning its data.
osg::Image* newFloatImage(int s, int t, int r, GLenum format, const float* data) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    const int channels = format == GL_RGBA ? 4 : 3;
    image->allocateImage(s, t, r, format, GL_FLOAT);
    std::copy(data, data + size_t(s) * t * r * channels, reinterpret_cast<float*>(image->data()));
    image->setInternalTextureFormat(format == GL_RGBA ? GL_RGBA32F_ARB : GL_RGB32F_ARB);
    return image.release();
}

// Neutral 1 x 1 tables: light passes unattenuated, nothing is scattered, the sky lights nothing.
void setNeutralTables(Earth& earth) {
    const float one[3] = {1, 1, 1}, zero[4] = {0, 0, 0, 0};
    earth.transmittanceTexture->setImage(newFloatImage(1, 1, 1, GL_RGB, one));
    earth.irradianceTexture->setImage(newFloatImage(1, 1, 1, GL_RGB, zero));
    earth.inscatterTexture->setImage(newFloatImage(1, 1, 1, GL_RGBA, zero));
}

// Reads the three tables; false (with one line naming every bad file) when any does not fit.
bool readTables(Earth& earth, const AtmosphereParameters& p) {
    struct Slot {
        AtmosphereTableId id;
        osg::Texture* texture;
        GLenum format;
    };
    const Slot slots[] = {{AtmosphereTableId::Transmittance, earth.transmittanceTexture.get(), GL_RGB},
                          {AtmosphereTableId::Irradiance, earth.irradianceTexture.get(), GL_RGB},
                          {AtmosphereTableId::Inscatter, earth.inscatterTexture.get(), GL_RGBA}};
    std::vector<float> data[3];
    std::string bad;  // "<path>: expected N bytes, found M" for each file that does not fit
    for (int i = 0; i < 3; ++i) {
        const AtmosphereTableShape shape = atmosphereTableShape(slots[i].id, p);
        const std::string path = getGfxFolder() + shape.fileName;
        AtmosphereTableRead read = readAtmosphereTable(path, atmosphereTableBytes(shape));
        if (read.status != AtmosphereTableStatus::Ok)
            bad += (bad.empty() ? "" : "; ") + path + ": expected " + std::to_string(atmosphereTableBytes(shape)) +
                   " bytes, found " + std::to_string(read.foundBytes);
        data[i] = std::move(read.data);
    }
    if (!bad.empty()) {
        std::cerr << (bad.find(';') == std::string::npos ? "Atmosphere table " : "Atmosphere tables ") << bad
                  << "; the sky pass is off" << std::endl;
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const AtmosphereTableShape shape = atmosphereTableShape(slots[i].id, p);
        slots[i].texture->setImage(0, newFloatImage(shape.width, shape.height, shape.depth, slots[i].format,
                                                    data[i].data()));
    }
    return true;
}

void createTextures(Earth& earth, const AtmosphereParameters& p) {
    earth.transmittanceTexture = new osg::Texture2D;
    earth.irradianceTexture = new osg::Texture2D;
    // The inscatter table (16 MB of floats) is read only by the shaders: its
    // image goes once the driver holds it. The transmittance stays for the
    // CPU's readers; the irradiance table is small.
    earth.inscatterTexture = new UploadOnceTexture<osg::Texture3D>;
    osg::ref_ptr<osg::Texture2D> target = new osg::Texture2D;
    earth.atmosphereColorTarget = target;
    earth.atmosphereTargetTexture = target.get();
    earth.transmittanceTexture->setTextureSize(p.TRANSMITTANCE_W, p.TRANSMITTANCE_H);
    earth.irradianceTexture->setTextureSize(p.SKY_W, p.SKY_H);
    earth.inscatterTexture->setTextureSize(p.RES_MU_S * p.RES_NU, p.RES_MU, p.RES_R);
    for (osg::Texture* t : {static_cast<osg::Texture*>(earth.transmittanceTexture.get()),
                            static_cast<osg::Texture*>(earth.irradianceTexture.get())}) {
        t->setInternalFormat(GL_RGB32F_ARB);
        t->setSourceFormat(GL_RGB);
        t->setSourceType(GL_FLOAT);
    }
    earth.inscatterTexture->setInternalFormat(GL_RGBA32F_ARB);
    earth.inscatterTexture->setSourceFormat(GL_RGBA);
    earth.inscatterTexture->setSourceType(GL_FLOAT);
    target->setInternalFormat(GL_RGBA8);
    target->setSourceFormat(GL_RGBA);
    target->setSourceType(GL_UNSIGNED_BYTE);
    for (osg::Texture* t : {static_cast<osg::Texture*>(earth.transmittanceTexture.get()),
                            static_cast<osg::Texture*>(earth.irradianceTexture.get()),
                            static_cast<osg::Texture*>(earth.inscatterTexture.get())}) {
        t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
        t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
        t->setResizeNonPowerOfTwoHint(false);
    }
    earth.transmittanceTexture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    earth.transmittanceTexture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
}

// The units nothing else binds for the sky pass: a black glare image, and a
// 1 x 1 multisample image on the ocean's unit that the pass reads with
// "oceanSampleCount" samples, 0 until the water binds its own image, so both
// terms contribute nothing on every driver.
struct PassFallbacks {
    osg::ref_ptr<osg::Texture2D> glare;
    osg::ref_ptr<osg::Texture2DMultisample> ocean;
};
PassFallbacks& passFallbacks() {
    static PassFallbacks f = [] {
        PassFallbacks p;
        const float black[3] = {0, 0, 0};
        p.glare = new osg::Texture2D(newFloatImage(1, 1, 1, GL_RGB, black));
        p.glare->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
        p.glare->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
        p.ocean = new osg::Texture2DMultisample(1, true);
        p.ocean->setTextureSize(1, 1);
        p.ocean->setInternalFormat(GL_RGBA8);
        return p;
    }();
    return f;
}

template <class T>
osg::Uniform* keptUniform(osg::ref_ptr<osg::Uniform>& slot, const char* name, const T& value) {
    if (!slot) slot = new osg::Uniform(name, value);
    return slot.get();
}

// The tables keep the units they were first given when the map node is built
// again (a new project's layers, a quality change): the sky pass, the clouds
// and the objects took those units when they were made, and the new terrain
// must not hand them to an image layer. The new engine binds its layers again
// on its first frame and then leaves them clear.
void keepTableUnit(geo::TerrainEngineNode& engine, int32_t& unit, const char* requestor) {
    if (unit >= 0)
        engine.setTextureImageUnitOffLimits(unit);
    else
        engine.reserveTextureImageUnit(unit, requestor);
}

void addUniformsAndUnits(Earth& earth, osg::StateSet* ss, const AtmosphereParameters& p) {
    osg::Matrixf lookAt;
    lookAt.makeLookAt(osg::Vec3f(0, 0, 0.1f), osg::Vec3f(0, 1, 0), osg::Vec3f(1, 0, 0));
    for (osg::Uniform* u : {keptUniform(earth.cameraToWorldUniform, "cameraToWorld", lookAt),
                            keptUniform(earth.screenToCameraUniform, "screenToCamera", osg::Matrixf()),
                            keptUniform(earth.worldCameraPosUniform, "worldCameraPos", osg::Vec3f(0, 0, 9570000)),
                            keptUniform(earth.worldSunDirUniform, "worldSunDir", osg::Vec3f(0, 1, 0))})
        ss->addUniform(u);
    earth.originUniform = new osg::Uniform("origin", osg::Vec3f(0, 0, 0));
    earth.rgUniform = new osg::Uniform("Rg", p.Rg);
    earth.rtUniform = new osg::Uniform("Rt", p.Rt);
    earth.rlUniform = new osg::Uniform("RL", p.RL);
    for (osg::Uniform* u : {earth.originUniform.get(), earth.rgUniform.get(), earth.rtUniform.get(),
                            earth.rlUniform.get()})
        ss->addUniform(u);
    addAtmosphereModelUniforms(ss);

    geo::TerrainEngineNode* engine = earth.mapNode->getTerrainEngine();
    int glareUnit = -1;
    keepTableUnit(*engine, earth.transmittanceUnit, "atmosphere transmittance");
    keepTableUnit(*engine, earth.inscatterUnit, "atmosphere inscatter");
    engine->reserveTextureImageUnit(glareUnit, "atmosphere glare");
    ss->setTextureAttributeAndModes(earth.transmittanceUnit, earth.transmittanceTexture.get(), osg::StateAttribute::ON);
    ss->setTextureAttributeAndModes(earth.inscatterUnit, earth.inscatterTexture.get(), osg::StateAttribute::ON);
    engine->setTextureImageUnitOffLimits(kOceanUnit);
    ss->addUniform(new osg::Uniform("transmittanceSampler", earth.transmittanceUnit));
    ss->addUniform(new osg::Uniform("inscatterSampler", earth.inscatterUnit));
    ss->addUniform(new osg::Uniform("oceanSampler", kOceanUnit));
    ss->addUniform(keptUniform(earth.groundAtmoStrengthUniform, "u_groundAtmoStrength", earth.groundAtmosphereStrength));
    PassFallbacks& f = passFallbacks();
    if (glareUnit >= 0) {
        ss->setTextureAttributeAndModes(glareUnit, f.glare.get(), osg::StateAttribute::ON);
        ss->addUniform(new osg::Uniform("glareSampler", glareUnit));
    }
    ss->setTextureAttribute(kOceanUnit, f.ocean.get(), osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("oceanSampleCount", 0));
}

// The part of the main camera's viewport where the sky pass's rays meet the
// sphere of the top of the air, as a scissor; false when it may be all of
// it. Elsewhere the pass's colour is black with alpha 0 (its glare image is
// black: the sun's disc is a node of its own), which leaves the picture and
// the depth as they were, so the pass need not run there: from far out most
// of the screen around the globe is space. The sphere is widened by half a
// per cent and the box by two pixels for the shader's single precision.
bool skyPassScissor(const Earth& earth, const osg::Camera& camera, osg::Scissor& scissor) {
    const osg::Viewport* viewport = camera.getViewport();
    if (!viewport || !earth.rtUniform || !earth.originUniform || !earth.worldCameraPosUniform) return false;
    float rt = 0.0f;
    osg::Vec3f origin, eye;
    earth.rtUniform->get(rt);
    earth.originUniform->get(origin);
    earth.worldCameraPosUniform->get(eye);
    // A perspective frustum without shear: a pixel's x and y follow x and y over the depth alone.
    const osg::Matrixd& p = camera.getProjectionMatrix();
    if (p(2, 3) != -1.0 || p(3, 3) != 0.0 || p(1, 0) != 0.0 || p(3, 0) != 0.0 || p(0, 1) != 0.0 || p(3, 1) != 0.0)
        return false;
    // The model puts the eye at eye + origin from the sphere's centre.
    const osg::Vec3d centre =
        osg::Matrixd::transform3x3(-(osg::Vec3d(eye) + osg::Vec3d(origin)), camera.getViewMatrix());
    const double c[3] = {centre.x(), centre.y(), centre.z()};
    const double frustum[4] = {p(0, 0), -p(2, 0), p(1, 1), -p(2, 1)};
    double box[4] = {-1.0, 1.0, -1.0, 1.0};
    if (!skySphereScreenBox(c, double(rt) * 1.005, frustum, box)) return false;
    const double x = viewport->x(), y = viewport->y(), w = viewport->width(), h = viewport->height();
    const double x0 = std::max(x, std::floor(x + (box[0] + 1.0) * 0.5 * w) - 2.0);
    const double x1 = std::min(x + w, std::ceil(x + (box[1] + 1.0) * 0.5 * w) + 2.0);
    const double y0 = std::max(y, std::floor(y + (box[2] + 1.0) * 0.5 * h) - 2.0);
    const double y1 = std::min(y + h, std::ceil(y + (box[3] + 1.0) * 0.5 * h) + 2.0);
    scissor.setScissor(int(x0), int(y0), std::max(0, int(x1 - x0)), std::max(0, int(y1 - y0)));
    return true;
}

// Cull callback of the sky pass's group: each camera draws the pass once a
// frame. The group hangs below the map node and is the reflected group's
// first child too, and that group holds the map node, so the reflection
// reached the pass twice and drew the whole-screen sky a second time,
// blended over the first. The main camera draws it within the scissor of
// skyPassScissor (the frame's uniforms are that camera's).
class SkyPassOncePerCamera : public osg::NodeCallback {
public:
    explicit SkyPassOncePerCamera(const Earth& earth) : earth_(earth), scissored_(new osg::StateSet) {
        scissor_->setDataVariance(osg::Object::DYNAMIC);
        scissored_->setAttributeAndModes(scissor_.get(), osg::StateAttribute::ON);
    }
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        osgUtil::CullVisitor* cv = nv->asCullVisitor();
        if (cv && nv->getFrameStamp()) {
            const unsigned frame = nv->getFrameStamp()->getFrameNumber();
            if (frame != frame_) {
                frame_ = frame;
                cameras_.clear();
            }
            if (!cameras_.insert(cv->getCurrentCamera()).second) return;
        }
        const osg::Camera* main = earth_.mainView.valid() ? earth_.mainView->getCamera() : nullptr;
        const bool scissored = cv && main && cv->getCurrentCamera() == main && skyPassScissor(earth_, *main, *scissor_);
        if (scissored) cv->pushStateSet(scissored_.get());
        traverse(node, nv);
        if (scissored) cv->popStateSet();
    }

private:
    const Earth& earth_;
    unsigned frame_ = ~0u;
    std::set<const osg::Camera*> cameras_;  // compared only, within one frame
    osg::ref_ptr<osg::Scissor> scissor_ = new osg::Scissor;
    osg::ref_ptr<osg::StateSet> scissored_;
};

// The sky pass's triangle over the screen on the far plane (its corners in
// normalized device coordinates). In the main view, in a frame that drew the
// globe's disc in depth, it is drawn as triangles around the disc's outline:
// inside it every sample of the pass fails the depth test, yet a renderer
// drawing into a multisample target (llvmpipe) shades every block of
// fragments it rasterizes there all the same. Its rays are an affine function
// of the screen point, so the triangles around the disc give every sample
// they cover the colour the one triangle gives it, and the samples left out
// are those the disc's depth kept the pass off.
class SkyPassTriangle : public osg::Geometry {
public:
    explicit SkyPassTriangle(const Earth& earth) : earth_(earth) {
        setUseDisplayList(false);
        setUseVertexBufferObjects(true);
        osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
        for (const osg::Vec3f& c : {osg::Vec3f(1, 1, 1), osg::Vec3f(-3, 1, 1), osg::Vec3f(1, -3, 1)})
            corners->push_back(c);
        setVertexArray(corners.get());
        addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
        setCullingActive(false);
    }
    void drawImplementation(osg::RenderInfo& info) const override {
        if (!aroundDisc || !drawAroundDisc(info)) osg::Geometry::drawImplementation(info);
    }
    bool aroundDisc = true;
    // How often the triangles around the outline were worked out.
    mutable unsigned long long trianglesMade = 0;

private:
    bool drawAroundDisc(osg::RenderInfo& info) const {
        const osg::State* state = info.getState();
        const osg::Camera* main = earth_.mainView.valid() ? earth_.mainView->getCamera() : nullptr;
        const osg::Viewport* v = state ? state->getCurrentViewport() : nullptr;
        if (!main || info.getCurrentCamera() != main || !v || v->width() <= 0.0 || v->height() <= 0.0) return false;
        const SphereOutline& outline = globeDiscOutlineIn(earth_, *state);
        if (outline.corners.empty()) return false;
        const osg::Vec4d box(v->x(), v->y(), v->width(), v->height());
        if (box != trianglesBox_ || outline.centre != trianglesOutline_.centre ||
            outline.corners != trianglesOutline_.corners) {
            triangles_ = trianglesAroundOutline(outline, box.x(), box.y(), box.z(), box.w());
            trianglesOutline_ = outline;
            trianglesBox_ = box;
            ++trianglesMade;
        }
        glBegin(GL_TRIANGLES);
        for (const osg::Vec2d& p : triangles_)
            glVertex3d(2.0 * (p.x() - v->x()) / v->width() - 1.0, 2.0 * (p.y() - v->y()) / v->height() - 1.0, 1.0);
        glEnd();
        return true;
    }
    const Earth& earth_;
    // The triangles of the last outline and viewport drawn around: a still
    // view draws the same ones every frame.
    mutable std::vector<osg::Vec2d> triangles_;
    mutable SphereOutline trianglesOutline_;
    mutable osg::Vec4d trianglesBox_;
};

// How far the ground's model-view and "cameraToWorld" may map the tiles' frame off the world: the main camera's
// view matrix and its inverse in floats differ by about 1e-7 (the band's
// slack on heights and angles covers a few metres).
constexpr double kTurnedOff = 1e-6, kMovedOffM = 5.0;

// Each terrain tile none of whose ground the horizon band can reach is drawn
// with the ground's program made without the band, which works the haze out
// at the tile's vertices (kGroundHazeAtVerticesDefine). The ground's vertex stage
// takes its points to world coordinates by the model-view matrix and then
// "cameraToWorld", the main camera's: only in a pass whose two together map
// the tiles' frame onto the world (the main camera's; not the mirror's or
// the shadow maps', whose ground is placed elsewhere in the air) does the
// ground lie in the air where the tile does, and only there is a tile's
// choice made. The camera, the radii and the origin are this frame's
// uniforms, which the map node's cull callback has set before its tiles are
// culled.
struct GroundBandChooser {
    osg::ref_ptr<osg::Uniform> cameraToWorld, camera, origin, rg, rt;
    osg::ref_ptr<osg::StateSet> withoutBand;
    osg::StateSet* operator()(osgUtil::CullVisitor& cv, const geo::TileCullInfo& tile) const {
        osg::Matrixf toWorld;
        osg::Vec3f eye, shift;
        float innerRadius = 0.0f, outerRadius = 0.0f;
        if (!cameraToWorld->get(toWorld) || !camera->get(eye) || !origin->get(shift) || !rg->get(innerRadius) ||
            !rt->get(outerRadius) || !cv.getModelViewMatrix())
            return nullptr;
        const osg::Matrixd local = *cv.getModelViewMatrix() * osg::Matrixd(toWorld);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                const double expected = i == 3 ? tile.frameOriginM[j] : i == j ? 1.0 : 0.0;
                if (std::abs(local(i, j) - expected) > (i < 3 ? kTurnedOff : kMovedOffM)) return nullptr;
            }
        HorizonBandAir air;
        air.camera = osg::Vec3d(eye + shift);
        air.rg = innerRadius;
        air.rt = outerRadius;
        return groundClearOfHorizonBand(air, tile) ? withoutBand.get() : nullptr;
    }
};

void chooseGroundBandPerTile(Earth& earth) {
    GroundBandChooser chooser{earth.cameraToWorldUniform, earth.worldCameraPosUniform, earth.originUniform,
                              earth.rgUniform, earth.rtUniform, new osg::StateSet};
    chooser.withoutBand->setDefine(kNoHorizonBandDefine);
    chooser.withoutBand->setDefine(kGroundHazeAtVerticesDefine);
    geo::setTileCullState(*earth.mapNode->getTerrainEngine(), chooser);
}

}  // namespace

void buildShaderProgram(Earth& earth, osg::ref_ptr<osg::Program>& program, std::string source, bool ignored,
                        bool noHeader, std::string prefix) {
    const ShaderTexts texts = buildShaderTexts(source, noHeader, prefix);
    program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, texts.vertex));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, texts.fragment));
}

void addAtmosphereModelUniforms(osg::StateSet* ss) {
    AtmosphereParameters p;
    initAtmosphereParameters(p);
    for (const AtmosphereUniformValue& v : atmosphereModelUniforms(p)) {
        switch (v.type) {
        case AtmosphereUniformType::Int: ss->addUniform(new osg::Uniform(v.name, int(v.value[0]))); break;
        case AtmosphereUniformType::Float: ss->addUniform(new osg::Uniform(v.name, v.value[0])); break;
        case AtmosphereUniformType::Vec3:
            ss->addUniform(new osg::Uniform(v.name, osg::Vec3f(v.value[0], v.value[1], v.value[2])));
            break;
        }
    }
}

bool atmosphereTablesLoaded(const Earth& earth) {
    const osg::Image* image = earth.transmittanceTexture.valid() ? earth.transmittanceTexture->getImage() : nullptr;
    return image && image->s() > 1;
}

// Called at every frame with the view's size: the camera's render stage and
// its frame-buffer object are made again only when the size changed.
void resizeAtmosphereTarget(Earth& earth, int width, int height) {
    osg::Texture* target = earth.atmosphereColorTarget.get();
    bool resized = false;
    if (auto* ms = dynamic_cast<osg::Texture2DMultisample*>(target)) {
        if (ms->getTextureWidth() != width || ms->getTextureHeight() != height) {
            ms->setTextureSize(width, height);
            ms->dirtyTextureObject();
            resized = true;
        }
    } else if (auto* t = dynamic_cast<osg::Texture2D*>(target)) {
        if (t->getTextureWidth() != width || t->getTextureHeight() != height) {
            t->setTextureSize(width, height);
            t->dirtyTextureObject();
            resized = true;
        }
    }
    if (earth.atmosphereCamera.valid()) {
        const osg::Viewport* v = earth.atmosphereCamera->getViewport();
        if (!v || int(v->width()) != width || int(v->height()) != height) resized = true;
        earth.atmosphereCamera->setViewport(0, 0, width, height);
        if (resized) earth.atmosphereCamera->setRenderingCache(nullptr);
    }
}

namespace {
// The main view's sky pass: the first child of the atmosphere node's camera.
SkyPassTriangle* skyPassTriangle(const Earth& earth) {
    osg::Group* pass = earth.atmosphereNode.valid() ? earth.atmosphereNode->asGroup() : nullptr;
    osg::Group* camera = pass && pass->getNumChildren() ? pass->getChild(0)->asGroup() : nullptr;
    return camera && camera->getNumChildren() ? dynamic_cast<SkyPassTriangle*>(camera->getChild(0)) : nullptr;
}
}  // namespace

void setSkyPassAroundGlobeDisc(Earth& earth, bool on) {
    if (SkyPassTriangle* triangle = skyPassTriangle(earth)) triangle->aroundDisc = on;
}

unsigned long long skyPassTrianglesMade(const Earth& earth) {
    const SkyPassTriangle* triangle = skyPassTriangle(earth);
    return triangle ? triangle->trianglesMade : 0;
}

void PrecomputedAtmosphere(Earth& earth) {
    if (!earth.mapNode) return;
    AtmosphereParameters p;
    initAtmosphereParameters(p);
    if (!earth.transmittanceTexture) createTextures(earth, p);
    resizeAtmosphereTarget(earth, kTargetWidth, kTargetHeight);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    osg::ref_ptr<preAtmoDrawable> drawable = new preAtmoDrawable;
    drawable->setCullingActive(false);
    geode->addDrawable(drawable.get());
    earth.preAtmosphereGeode = geode;

    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setRenderOrder(osg::Camera::NESTED_RENDER, 1);
    camera->setClearMask(0);
    osg::ref_ptr<osg::Geometry> triangle = new SkyPassTriangle(earth);
    for (osg::Node* n : {static_cast<osg::Node*>(group.get()), static_cast<osg::Node*>(camera.get())})
        n->setCullingActive(false);
    camera->addChild(triangle.get());
    group->addChild(camera.get());
    osg::ref_ptr<osg::StateSet> ss = new osg::StateSet;
    group->setStateSet(ss.get());

    // The tables are read together: with the two kept images present the
    // inscatter table was read too (its image may be gone to the driver).
    const osg::Image* current = earth.transmittanceTexture->getImage();
    if (!current || !earth.irradianceTexture->getImage()) {
        if (!readTables(earth, p)) setNeutralTables(earth);
    }
    addUniformsAndUnits(earth, ss.get(), p);
    earth.mapNode->getOrCreateStateSet()->merge(*ss);
    chooseGroundBandPerTile(earth);

    osg::ref_ptr<osg::Program> program;
    buildShaderProgram(earth, program, skyPassProgramSource(), false, false, "");
    ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::LEQUAL, 0.0, 1.0, true),
                             osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    // The sky's alpha grows with its brightness: the Milky Way behind shows through the dark sky and space.
    ss->setAttributeAndModes(new osg::BlendFunc(osg::BlendFunc::SRC_ALPHA, osg::BlendFunc::ONE_MINUS_SRC_ALPHA),
                             osg::StateAttribute::ON);
    group->setCullCallback(new SkyPassOncePerCamera(earth));
    group->setNodeMask(atmosphereTablesLoaded(earth) ? ~0u : 0u);
    earth.atmosphereNode = group;
}

}  // namespace KST
