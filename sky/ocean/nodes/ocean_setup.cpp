// ocean_setup.cpp: the ocean's set-up on the globe's group: the geode with its
// textures, tables, programs and screen grid, the ocean camera, the resize,
// the setters and the hooks the globe calls.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Viewport>

#include "globe/camera/manipulator.h"
#include "globe/earth.h"
#include "globe/shader_text.h"
#include "globe/scene.h"
#include "globe/terrain_functions.h"
#include "sky/atmosphere/atmosphere.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"

namespace KST {
namespace {

constexpr float kNeverCulledM = 12756274.0f;  // the grid's bound: the globe's diameter each way
constexpr unsigned kRgb16f = 0x881B;          // GL_RGB16F_ARB
constexpr unsigned kRgba16f = 0x881A;         // GL_RGBA16F_ARB
constexpr int kFallbackGridSize = 16;         // a grid for a window too small for one at start-up

// The ocean camera's screen-sized target: four half floats, filtered.
osg::ref_ptr<osg::Texture2D> oceanTarget(int width, int height) {
    osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D;
    t->setTextureSize(width, height);
    t->setResizeNonPowerOfTwoHint(false);
    t->setInternalFormat(kRgba16f);
    t->setSourceFormat(GL_RGBA);
    t->setSourceType(GL_FLOAT);
    t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    t->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_BORDER);
    t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_BORDER);
    t->setBorderColor(osg::Vec4d(0, 0, 0, 0));
    return t;
}

void viewportSize(const osg::Camera* camera, int& width, int& height) {
    const osg::Viewport* vp = camera ? camera->getViewport() : nullptr;
    width = vp ? int(vp->width()) : 0;
    height = vp ? int(vp->height()) : 0;
}

void fillScreenGrid(osg::Geometry* grid, const ScreenGridMesh& mesh) {
    auto* vertices = dynamic_cast<osg::Vec3Array*>(grid->getVertexArray());
    if (!vertices) {
        vertices = new osg::Vec3Array;
        grid->setVertexArray(vertices);
    }
    vertices->clear();
    for (size_t i = 0; i + 2 < mesh.vertices.size(); i += 3)
        vertices->push_back(osg::Vec3(mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]));
    vertices->dirty();
    osg::ref_ptr<osg::DrawElementsUInt> triangles =
        new osg::DrawElementsUInt(GL_TRIANGLES, mesh.indices.begin(), mesh.indices.end());
    if (grid->getNumPrimitiveSets() > 0)
        grid->setPrimitiveSet(0, triangles.get());
    else
        grid->addPrimitiveSet(triangles.get());
    grid->dirtyBound();
}

// The inscatter table at the water's radius, a table of two dimensions:
// every read of the water's lies at that radius, the tables' ground and a
// metre (Rg + 0.001 km in ocean_light.glsl), between the first two layers of
// the table along the radius. The layers are mixed here as the table's
// filter mixes them there, so that each read takes four texels instead of
// eight, in 16-bit floats as the water's other tables (the software renderer
// reads those faster, and they keep the picture within a level). Null for a
// table that is not one of floats with four channels and two layers at
// least.
osg::ref_ptr<osg::Texture2D> seaLevelInscatter(const osg::Image* table) {
    if (!table || !table->data() || table->getDataType() != GL_FLOAT || table->getPixelFormat() != GL_RGBA ||
        table->r() < 2)
        return nullptr;
    // The radii the tables were made with, km (the shader's are the same).
    AtmosphereParameters model;
    const ScatteringRadii radii = scatteringRadiiOf(initAtmosphereParameters(model));
    const double waterR = radii.Rg + 0.001;
    // The radius's table coordinate, in texels from the first layer's centre.
    const double rho = std::sqrt(waterR * waterR - radii.Rg * radii.Rg),
                 h = std::sqrt(radii.Rt * radii.Rt - radii.Rg * radii.Rg);
    const float next = float(std::min(rho / h * double(table->r() - 1), 1.0));
    const size_t texels = size_t(table->s()) * size_t(table->t());
    const auto* first = reinterpret_cast<const float*>(table->data(0, 0, 0));
    const auto* second = reinterpret_cast<const float*>(table->data(0, 0, 1));
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(table->s(), table->t(), 1, GL_RGB, GL_FLOAT);
    image->setInternalTextureFormat(kRgb16f);
    auto* mixed = reinterpret_cast<float*>(image->data());
    for (size_t i = 0; i < texels; ++i)
        for (size_t c = 0; c < 3; ++c)
            mixed[3 * i + c] = first[4 * i + c] * (1.0f - next) + second[4 * i + c] * next;
    return waterTable2D(image.get());
}

void bindTable(osg::StateSet* ss, int unit, osg::Texture* table, const char* sampler) {
    ss->setTextureAttributeAndModes(unit, table, osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    ss->addUniform(new osg::Uniform(sampler, unit));
}

}  // namespace

osg::Geometry* screenGridOf(const Ocean& ocean) {
    return ocean.oceanGeode && ocean.oceanGeode->getNumDrawables() > 0
               ? ocean.oceanGeode->getDrawable(0)->asGeometry()
               : nullptr;
}

osg::Geometry* skyAtVerticesGridOf(const Ocean& ocean) {
    return ocean.oceanGeode && ocean.oceanGeode->getNumDrawables() > 1
               ? ocean.oceanGeode->getDrawable(1)->asGeometry()
               : nullptr;
}

std::string withSkyAtVertices(std::string text) { return withLinesAfterVersion(text, kOceanSkyAtVertices); }

osg::ref_ptr<osg::Program> skyAtVerticesProgramOf(const osg::Program& program) {
    osg::ref_ptr<osg::Program> made = new osg::Program;
    bool calm = false;
    for (unsigned i = 0; i < program.getNumShaders(); ++i) {
        const osg::Shader* shader = program.getShader(i);
        const std::string& text = shader->getShaderSource();
        if (shader->getType() == osg::Shader::VERTEX) calm = text.find("#define FLAT\n") != std::string::npos;
        made->addShader(new osg::Shader(shader->getType(), withSkyAtVertices(text)));
    }
    return calm ? made : nullptr;
}

// ---- Grid ------------------------------------------------------------------------------

osg::ref_ptr<osg::Geometry> createScreenGrid(int width, int height) {
    ScreenGridMesh mesh;
    if (!buildScreenGrid(width, height, mesh)) return nullptr;
    osg::ref_ptr<osg::Geometry> grid = new osg::Geometry;
    grid->setUseDisplayList(false);
    grid->setUseVertexBufferObjects(true);
    fillScreenGrid(grid.get(), mesh);
    return grid;
}

bool rebuildScreenGrid(osg::Geometry* grid, int width, int height) {
    ScreenGridMesh mesh;
    if (!grid || !grid->getVertexArray() || !buildScreenGrid(width, height, mesh)) return false;
    fillScreenGrid(grid, mesh);
    return true;
}

// ---- Ocean camera ----------------------------------------------------------------------

void OceanCameraCullCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    osg::ref_ptr<osg::Camera> ocean, main;
    if (oceanCamera.lock(ocean) && mainCamera.lock(main)) {
        ocean->setProjectionMatrix(main->getProjectionMatrix());
        ocean->setViewMatrix(main->getViewMatrix());
    }
    traverse(node, nv);
}

osg::ref_ptr<osg::Camera> createOceanCamera(Ocean& ocean, osg::Camera* mainCamera, int samples) {
    int width = 0, height = 0;
    viewportSize(mainCamera, width, height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    camera->setCullCallback(new OceanCameraCullCallback(camera.get(), mainCamera));
    camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The colour target's alpha is the share of the pixel's samples that
    // drew water (the water writes 1, the clear leaves 0): the ground tells
    // the water's pixels by the colour it composites, and the camera draws
    // into that one target.
    camera->setClearColor(osg::Vec4(1, 1, 1, 0));
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    camera->setViewport(0, 0, width, height);
    camera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    ocean.oceanColorTexture = oceanTarget(width, height);
    camera->attach(osg::Camera::COLOR_BUFFER0, ocean.oceanColorTexture.get(), 0, 0, false, samples, samples);
    return camera;
}

namespace {

// The ocean group's sea test, which also tells the ground of the main camera
// whether to composite the water in this frame. The camera's
// kOceanCompositeDefine, set while the ocean has its targets, is switched off
// in a frame whose water is not drawn: its targets then hold an older
// frame's water, and no ground of the view lies at sea (the test counts every
// cell of the land mask that is not plain land and may show), so the ground's
// program there is made without the composite, its two reads of the targets
// and its read of the land mask. The ocean group is culled after the ground,
// within the same camera and before anything of it is drawn, so the frame's
// ground is drawn with the frame's choice.
class SeaInViewAndGroundCallback : public SeaInViewCullCallback {
public:
    SeaInViewAndGroundCallback(SeaInView* sea, osg::StateSet* ground) : SeaInViewCullCallback(sea), ground_(ground) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        const bool drawn = !sea || sea->inView();
        osg::ref_ptr<osg::StateSet> ground;
        const osg::StateSet::DefinePair* composite =
            ground_.lock(ground) ? ground->getDefinePair(kOceanCompositeDefine) : nullptr;
        const osg::StateAttribute::OverrideValue value = drawn ? osg::StateAttribute::ON : osg::StateAttribute::OFF;
        if (composite && composite->second != value) ground->setDefine(kOceanCompositeDefine, value);
        if (drawn) traverse(node, nv);
    }

private:
    osg::observer_ptr<osg::StateSet> ground_;
};

}  // namespace

// ---- Set-up ------------------------------------------------------------------------------

bool initOcean(Earth& earth, Ocean& ocean, osg::Camera* mainCamera, int width, int height, int samples) {
    std::string problem;
    const OceanShaderSources shaders = takeOceanShaderSources();
    if (!oceanFilesUsable(shaders, &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return false;
    }
    if (!mainCamera) return false;
    // The tables first: a file that went away since the check still leaves nothing built.
    const WaterTableImages tables = takeWaterTables();
    osg::ref_ptr<osg::Texture2D> irradiance = waterTable2D(tables.irradiance.get());
    osg::ref_ptr<osg::Texture2D> transmittance = waterTable2D(tables.transmittance.get());
    osg::ref_ptr<osg::Texture3D> inscatter = waterInscatterTable(earth, tables.inscatter.get());
    osg::ref_ptr<osg::Texture2D> seaLevel = seaLevelInscatter(tables.inscatter.get());
    if (!irradiance || !transmittance || !inscatter || !seaLevel) return false;

    osg::ref_ptr<osg::Texture2D> results[5];
    osg::ref_ptr<osg::Texture3D> slopeVariance;
    createFftPipeline(earth, ocean, results, slopeVariance);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    osg::StateSet* ss = geode->getOrCreateStateSet();
    for (int i = 0; i < 5; ++i) {
        ss->setTextureAttributeAndModes(i, results[i].get(), osg::StateAttribute::ON);
        ss->addUniform(new osg::Uniform(("fftWavesSampler" + std::to_string(i)).c_str(), i));
    }
    ss->setTextureAttributeAndModes(5, slopeVariance.get(), osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("slopeVarianceSampler", 5));
    bindTable(ss, 6, irradiance.get(), "skyIrradianceSampler");
    bindTable(ss, 7, transmittance.get(), "transmittanceSampler");
    bindTable(ss, 8, inscatter.get(), "inscatterSampler");
    bindTable(ss, 10, seaLevel.get(), "seaLevelInscatterSampler");

    ocean.specularStrengthUniform = new osg::Uniform("specularStrength", 1.0f);
    ocean.waveHeightUniform = new osg::Uniform("waveHeight", 100.0f);
    ocean.waveHeight2Uniform = new osg::Uniform("waveHeight2", 100.0f);
    for (osg::Uniform* u : {ocean.specularStrengthUniform.get(), ocean.waveHeightUniform.get(),
                            ocean.waveHeight2Uniform.get()})
        ss->addUniform(u);

    OceanPrograms programs(shaders);
    ocean.waveProgram = programs.make("", "#version 130\n");
    ss->setAttributeAndModes(ocean.waveProgram.get(), osg::StateAttribute::ON);
    ocean.flatProgram = programs.make("#define FLAT\n", "#version 130\n#define FLAT\n");

    osg::ref_ptr<osg::Geometry> grid = createScreenGrid(width, height);
    if (!grid) grid = createScreenGrid(kFallbackGridSize, kFallbackGridSize);
    grid->setInitialBound(osg::BoundingBox(-kNeverCulledM, -kNeverCulledM, -kNeverCulledM, kNeverCulledM,
                                           kNeverCulledM, kNeverCulledM));
    geode->addDrawable(grid.get());
    // The cells away from the limb, drawn apart while no slope is read (see
    // OceanNodeCallback::cutGridToTheWater): on the grid's own points.
    osg::ref_ptr<osg::Geometry> awayFromTheLimb = new osg::Geometry;
    awayFromTheLimb->setUseDisplayList(false);
    awayFromTheLimb->setUseVertexBufferObjects(true);
    awayFromTheLimb->setVertexArray(grid->getVertexArray());
    awayFromTheLimb->addPrimitiveSet(new osg::DrawElementsUInt(GL_TRIANGLES));
    awayFromTheLimb->setInitialBound(grid->getInitialBound());
    geode->addDrawable(awayFromTheLimb.get());
    osg::ref_ptr<OceanNodeCallback> frame = new OceanNodeCallback(&earth, mainCamera, &ocean, ss, width, height);
    for (int n = 0; n <= 4; ++n) {
        const OceanProgramTexts mirrored = wavePatchPrefixes(n, true), unmirrored = wavePatchPrefixes(n, false);
        if (n < 4) frame->fewerPatchPrograms[n] = programs.make(mirrored.fragment, mirrored.vertex);
        frame->unmirroredPrograms[n] = programs.make(unmirrored.fragment, unmirrored.vertex);
    }
    geode->setUpdateCallback(frame.get());
    geode->setCullCallback(frame.get());
    if (OceanWaveMaker* maker = oceanWaveMaker(ocean)) maker->water = frame.get();

    // The water's vertices cut away its cells well inland (see ocean_vs.glsl).
    ss->setMode(GL_CLIP_PLANE0, osg::StateAttribute::ON);
    ocean.oceanCamera = createOceanCamera(ocean, mainCamera, samples);
    ocean.oceanCamera->addChild(geode.get());
    ocean.addChild(ocean.oceanCamera.get());
    ocean.oceanGeode = geode;
    // The waves and the water's camera only while sea can be in view, and the
    // ground's composite of the water only in the frames that draw it.
    ocean.setCullCallback(
        new SeaInViewAndGroundCallback(new SeaInView(&earth, mainCamera, ss), mainCamera->getOrCreateStateSet()));
    return true;
}

// ---- Resize and setters --------------------------------------------------------------------

void resizeOcean(Ocean& ocean, int width, int height) {
    float cell[2];
    if (!screenGridSize(width, height, cell)) return;  // a minimised window: keep everything
    int w = 0, h = 0;
    if (ocean.reflectionCamera) {
        viewportSize(ocean.reflectionCamera.get(), w, h);
        if (w != width || h != height) {
            ocean.reflectionCamera->setViewport(0, 0, width, height);
            ocean.reflectionCamera->resizeAttachments(width, height);
        }
    }
    if (!ocean.oceanCamera) return;
    viewportSize(ocean.oceanCamera.get(), w, h);
    if (w == width && h == height) return;
    ocean.oceanCamera->setViewport(0, 0, width, height);
    ocean.oceanCamera->resizeAttachments(width, height);
    rebuildScreenGrid(screenGridOf(ocean), width, height);
    OceanNodeCallback* callback = oceanNodeCallback(ocean);
    if (!callback) return;
    callback->setScreenSize(width, height);
    // The resize comes in the main camera's cull, after this frame's update
    // wrote the grid's cell size for the old size: the water drawn now takes
    // the new grid, and both its vertices and its pixels' screen positions
    // are worked out from that size ("gridSize"). With the old one, the first
    // frame at a new size (the editor's after a still or a movie, which then
    // stays on screen) placed the waves by the other size's screen.
    callback->lastGridSize[0] = cell[0];
    callback->lastGridSize[1] = cell[1];
    if (callback->gridSize) callback->gridSize->set(osg::Vec2f(cell[0], cell[1]));
    // The update chose the water's program for the old size: a larger view
    // has finer pixels, which may show a patch the choice left out.
    callback->chooseWaveProgram();
}

OceanNodeCallback* oceanNodeCallback(const Ocean& ocean) {
    return ocean.oceanGeode ? dynamic_cast<OceanNodeCallback*>(ocean.oceanGeode->getUpdateCallback()) : nullptr;
}

void setOceanManipulator(Ocean& ocean, osgGA::CameraManipulator* manipulator) {
    if (ocean.reflectionCamera)
        if (auto* c = dynamic_cast<ReflectionCameraCallback*>(ocean.reflectionCamera->getUpdateCallback()))
            c->setManipulator(manipulator);
    if (OceanNodeCallback* c = oceanNodeCallback(ocean)) c->setManipulator(manipulator);
}

void setOceanMapNode(Ocean& ocean, geo::MapNode* mapNode) {
    if (OceanNodeCallback* c = oceanNodeCallback(ocean)) c->setMapNode(mapNode);
    mirrorTerrainInReflection(ocean, mapNode);
}

void setOceanWaveDirection(Ocean& ocean, double degrees) {
    if (OceanNodeCallback* c = oceanNodeCallback(ocean)) c->setWaveDirection(degrees);
}

// ---- Hooks ----------------------------------------------------------------------------------

namespace {
Ocean* oceanOf(Earth& earth) { return dynamic_cast<Ocean*>(earth.ocean.get()); }
}  // namespace

void installOceanServices() {
    sceneEffectServices.oceanInit = [](Earth& earth, Ocean& ocean, osg::Camera* mainCamera, KSTEarthManipulator*,
                                       int width, int height) { initOcean(earth, ocean, mainCamera, width, height, 0); };
    sceneEffectServices.oceanCreateReflection = [](Earth& earth, Ocean& ocean, osg::Group* parent, osg::Group* scene,
                                                   osg::Camera* mainCamera) {
        createReflection(earth, ocean, parent, scene, mainCamera, 0);
    };
    sceneEffectServices.oceanResize = resizeOcean;
    sceneEffectServices.oceanSetWaveDirection = setOceanWaveDirection;
    earthServices.oceanSetManipulator = [](Earth& earth, KSTEarthManipulator* manipulator) {
        if (Ocean* o = oceanOf(earth)) setOceanManipulator(*o, manipulator);
    };
    earthServices.oceanSetMapNode = [](Earth& earth, geo::MapNode* mapNode) {
        if (Ocean* o = oceanOf(earth)) setOceanMapNode(*o, mapNode);
    };
    earthServices.oceanSetSpecularStrength = [](Earth& earth, float strength) {
        if (Ocean* o = oceanOf(earth)) o->setSpecularStrength(strength);
    };
}

}  // namespace KST
