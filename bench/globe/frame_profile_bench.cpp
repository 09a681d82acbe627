// The globe frame by its passes: the program's whole globe (precomputed
// atmosphere and sky, Milky Way, moon, both cloud shells, the sun's and the
// clouds' shadow maps, the FFT ocean with its reflection, post-processing,
// lens flares and the drop shadow) at 640 x 360 and
// 1280 x 720 on a preview window under Xvfb/llvmpipe, looking at the whole
// globe as the terrain benchmark does. Each pass row times frames with the
// pass and frames without it in turns and reports the difference ("pass_ms");
// the peer rows are the terrain benchmark's scene alone (the map node in a
// plain viewer, the same view and size), and the same with the program's land
// mask bound, which is the program's map. All in one run. The head-up
// overlays of a project (compass rose, ball, profile) are timed by the export
// benchmark, which has them. One more row times the water's passes over land,
// where the sea test leaves them out, one the waves of a still sea,
// which keeps its waves, one the clouds' shadow map of still clouds, one the
// frames of drifting clouds and one the cloud shells' own draws. The
// terrain's rows take its cost apart
// (the terrain engine alone, its copy in the reflection, the ground's
// atmosphere and the program's other shader functions), and a load row
// counts what the main view and the reflection draw beside the plain viewer;
// one more times the reflection's drawables one by one, one counts how
// much of the water's passes the picture uses, one times the water's own
// draw, one counts, program by program, the fragments shaded against the
// pixels shown in four views, one the fragments each pass has the
// renderer shade, hidden or not, and one the drop shadow of a screen-fixed
// object.
// The peer rows report "cpu_ms" too, the processor time of all the process's
// threads in a frame (the software renderer's included), which a loaded
// machine shifts far less than wall time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <osg/Depth>
#include <osg/GLExtensions>
#include <osg/CoordinateSystemNode>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/ShapeDrawable>
#include <osgShadow/ShadowedScene>
#include <osgUtil/RenderStage>
#include <osgUtil/SceneView>
#include <osgUtil/Statistics>
#include <osgViewer/Renderer>
#include <osgViewer/View>
#include <osgViewer/Viewer>

#include "geo/tile_cull_state.h"
#include "globe/earth.h"
#include "globe/earth_internal.h"
#include "globe/globe_disc_depth.h"
#include "globe/scene.h"
#include "globe/shadow/shadow_map_ex.h"
#include "globe/terrain_functions.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/clouds/cloud_shells.h"
#include "sky/ephemeris/nodes/sky_nodes.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"
#include "bench/globe/plain_terrain_viewer.h"
#include "tests/globe/per_pixel_haze.h"
#include "tests/sky/ocean_gl_support.h"
#include "tests/sky/tessellated_milky_way.h"

namespace {

// The sky model as the program makes it: the moon alone, in bin -1, fixed to the globe.
osg::Group* createMoon(KST::Earth&, double observer[3]) {
    osg::ref_ptr<osgEphemeris::EphemerisModel> model = new osgEphemeris::EphemerisModel;
    model->setParts(osgEphemeris::EphemerisModel::MoonPart);
    model->getOrCreateStateSet()->setRenderBinDetails(-1, "DepthSortedBin");
    model->setFollowEyePoint(false);
    model->getObserverPosition(observer[0], observer[1], observer[2]);
    return model.release();
}

// The program's globe on its own preview window at one size.
struct ProfileRun {
    ProfileRun(int w, int h) : width(w), height(h) {
        if (!openWindowSystem()) return;
        preview.parent = createNativeWindow("kst frame profile", NativeWindowKind::BorderlessPopup, 0, 0, w, h);
        preview.window = preview.parent ? createNativeChildWindow(preview.parent, 0, 0, w, h, 0) : nullptr;
        if (!preview.window) return;
        showNativeWindow(preview.parent, NativeShow::Normal);
        showNativeWindow(preview.window, NativeShow::Normal);
        KST::earthServices = KST::EarthServices{};
        KST::sceneEffectServices = KST::SceneEffectServices{};
        KST::installAtmosphereServices();
        KST::installCloudShadowServices();
        KST::installOceanServices();
        KST::sceneEffectServices.createEphemeris = createMoon;
        KST::earthServices.createScene = KST::createSceneService;
        geo::MPTerrainEngineOptions terrain;
        terrain.tileSize() = 31;
        geo::MapNodeOptions options;
        options.setTerrainOptions(terrain);
        earth = std::make_unique<KST::Earth>(options);
        KST::theEarth = earth.get();
        earth->setCloudsTexture(utf8ToUtf16(KST::cloudImagePath(1)).c_str());
        // KST_PROFILE_ANTIALIAS=1 draws with the program's own choice, four
        // samples where the display offers them, as the preview and the export do.
        const char* antialias = std::getenv("KST_PROFILE_ANTIALIAS");
        if (earth->initGraphics(&preview, antialias ? std::atoi(antialias) : 0) < 1) return;
        earth->setCloudsVisible(true, 0);
        earth->setCloudsBackVisible(true);
        geo::MBTilesTileSourceOptions base;
        base.url() = std::string(KST_DEMO_MAPS) + "/BlueMarble/BlueMarble.mbtiles";
        earth->addImageLayer(new geo::ImageLayer("BlueMarble", base));
        geo::MBTilesTileSourceOptions heights;
        heights.url() = std::string(KST_DEMO_MAPS) + "/LandHeight10/LandHeight10.mbtiles";
        earth->addElevationLayer(new geo::ElevationLayer("LandHeight10", heights));
        // The program's land mask, bound as its map layers bind it.
        osg::ref_ptr<geo::ImageLayer> maskLayer = kst_test::demoLandMaskLayer(KST_DEMO_MAPS);
        earth->addImageLayer(maskLayer.get());
        earth->setLandMaskLayer(maskLayer.get(), 0);
        earth->setSunPosition(10.0, 30.0);
        // The mask's sea cells and inland distances in, as in a program that has run a moment.
        if (auto* ocean = dynamic_cast<KST::Ocean*>(earth->ocean.get()))
            if (KST::SeaInView* sea = KST::seaInView(*ocean)) sea->waitForCells();
        lookAtWholeGlobe();
        ready = true;
    }
    // 3.2 equatorial radii from the centre, as the terrain benchmark's view;
    // KST_PROFILE_VIEW="lat,lon,range,pitch" (degrees, metres) puts the rows'
    // camera elsewhere, e.g. near a coast.
    void lookAtWholeGlobe() {
        double lat = 0.0, lon = 45.0, range = 2.2 * osg::WGS_84_RADIUS_EQUATOR, pitch = 0.0;
        if (const char* view = std::getenv("KST_PROFILE_VIEW"))
            if (std::sscanf(view, "%lf,%lf,%lf,%lf", &lat, &lon, &range, &pitch) != 4)
                lat = 0.0, lon = 45.0, range = 2.2 * osg::WGS_84_RADIUS_EQUATOR, pitch = 0.0;
        lookAt(lat, lon, range, pitch);
    }
    void lookAt(double lat, double lon, double range, double pitch) {
        earth->setViewpointAt(lat, lon, 0.0, range, 0.0, pitch, 0.0, true);
        for (int i = 0; i < 3; ++i) earth->renderFrame(nullptr, 0, 0, 0, 0, false);
        earth->renderFrame(nullptr, 0, 0, 0, 0, true);  // tiles settled
    }
    ~ProfileRun() {
        KST::theEarth = nullptr;
        earth.reset();
        if (preview.window) destroyNativeWindow(preview.window);
        if (preview.parent) destroyNativeWindow(preview.parent);
    }
    // The frame's wall time; lastCpuMs is the process's processor time in it
    // (all the driver's threads), which a loaded machine shifts far less.
    double frameMs() {
        const double cpu0 = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        earth->renderFrame(nullptr, 0, 0, 0, 0, false);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        lastCpuMs = processCpuMs() - cpu0;
        return ms;
    }
    static double processCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
    double lastCpuMs = 0;
    int width, height;
    KST::PreviewWindow preview;
    std::unique_ptr<KST::Earth> earth;
    bool ready = false;
};

std::map<int, std::unique_ptr<ProfileRun>> runs;

void hidePassesOfEnvironment(KST::Earth& e);

ProfileRun& profileRun(int w, int h) {
    static bool folder = (KST::setGfxFolder(utf8ToUtf16(KST_GFX_FOLDER).c_str()), true);
    (void)folder;
    std::unique_ptr<ProfileRun>& r = runs[w];
    if (!r) {
        r = std::make_unique<ProfileRun>(w, h);
        if (r->ready) hidePassesOfEnvironment(*r->earth);
    }
    KST::theEarth = r->earth.get();
    return *r;
}

osgShadow::ShadowMapEx* shadowTechnique(KST::Earth& e) {
    return e.shadowedScene ? dynamic_cast<osgShadow::ShadowMapEx*>(e.shadowedScene->getShadowTechnique()) : nullptr;
}

// The ocean group's children by kind: the wave group (the waves made on the
// processor and their upload) and the ocean camera.
std::vector<osg::Node*> oceanChildren(KST::Earth& e, bool fft) {
    std::vector<osg::Node*> out;
    auto* ocean = dynamic_cast<KST::Ocean*>(e.ocean.get());
    if (!ocean) return out;
    for (unsigned i = 0; i < ocean->getNumChildren(); ++i) {
        osg::Node* n = ocean->getChild(i);
        const bool isOceanCamera = n == ocean->oceanCamera.get();
        const bool isWaves = dynamic_cast<const KST::OceanWaveMaker*>(n->getCullCallback()) != nullptr;
        if (fft ? isWaves : isOceanCamera) out.push_back(n);
    }
    return out;
}

std::vector<osg::Node*> postPasses(KST::Earth& e) {
    std::vector<osg::Node*> out;
    osg::Group* post = e.postView.valid() && e.postView->getSceneData() ? e.postView->getSceneData()->asGroup() : nullptr;
    if (!post) return out;
    for (unsigned i = 0; i < post->getNumChildren(); ++i)
        if (post->getChild(i)->asCamera() && post->getChild(i) != e.hudCamera.get()) out.push_back(post->getChild(i));
    return out;
}

// A pass: the nodes whose masks are cleared for the frames without it.
struct Pass {
    const char* name;
    std::function<std::vector<osg::Node*>(KST::Earth&)> nodes;
};

const Pass kProfiledPasses[] = {
    {"terrain", [](KST::Earth& e) { return std::vector<osg::Node*>{e.mapNode.get()}; }},
    {"atmosphere", [](KST::Earth& e) { return std::vector<osg::Node*>{e.atmosphereNode.get()}; }},
    {"sky_camera", [](KST::Earth& e) { return std::vector<osg::Node*>{e.skyCamera.get()}; }},
    {"milky_way", [](KST::Earth& e) { return std::vector<osg::Node*>{e.milkyWay.get()}; }},
    // The globe's disc in depth before the Milky Way ("pass_ms" below 0: what it saves).
    {"globe_disc_depth", [](KST::Earth& e) { return std::vector<osg::Node*>{KST::globeDiscDepth(e)}; }},
    {"moon_and_stars", [](KST::Earth& e) { return std::vector<osg::Node*>{e.ephemeris.get()}; }},
    {"clouds_front", [](KST::Earth& e) { return std::vector<osg::Node*>{e.clouds.get()}; }},
    {"clouds_back", [](KST::Earth& e) { return std::vector<osg::Node*>{e.cloudsBack.get()}; }},
    {"sun_shadow_map",
     [](KST::Earth& e) {
         auto* t = shadowTechnique(e);
         return std::vector<osg::Node*>{t ? t->shadowCamera.get() : nullptr};
     }},
    {"cloud_shadow_map",
     [](KST::Earth& e) {
         auto* t = shadowTechnique(e);
         return std::vector<osg::Node*>{t ? t->cloudsShadowCamera.get() : nullptr};
     }},
    {"drop_shadow", [](KST::Earth& e) { return std::vector<osg::Node*>{e.staticOverlayCamera.get()}; }},
    {"ocean_fft", [](KST::Earth& e) { return oceanChildren(e, true); }},
    {"ocean_surface", [](KST::Earth& e) { return oceanChildren(e, false); }},
    {"ocean_reflection",
     [](KST::Earth& e) {
         auto* o = dynamic_cast<KST::Ocean*>(e.ocean.get());
         return std::vector<osg::Node*>{o ? o->reflectionCamera.get() : nullptr};
     }},
    {"post_processing", postPasses},
    {"lens_flares", [](KST::Earth& e) { return std::vector<osg::Node*>{e.flareCamera.get()}; }},
};

// KST_PROFILE_HIDE="name,name": passes hidden in every row, to see which
// pass another one's row moves.
void hidePassesOfEnvironment(KST::Earth& e) {
    const char* hide = std::getenv("KST_PROFILE_HIDE");
    if (!hide) return;
    const std::string list = std::string(",") + hide + ",";
    for (const Pass& pass : kProfiledPasses)
        if (list.find(std::string(",") + pass.name + ",") != std::string::npos)
            for (osg::Node* n : pass.nodes(e))
                if (n) n->setNodeMask(0);
}

// Frames with and without a part in turns: wall and processor times summed,
// reported as the whole frame and the part's share ("<name>_ms", and
// "<name>_cpu_ms" of the processor time of all threads).
struct ABFrames {
    double with_ = 0, without_ = 0, withCpu = 0, withoutCpu = 0;
    void with(ProfileRun& r) {
        with_ += r.frameMs();
        withCpu += r.lastCpuMs;
    }
    double without(ProfileRun& r) {
        const double ms = r.frameMs();
        without_ += ms;
        withoutCpu += r.lastCpuMs;
        return ms;
    }
    void report(benchmark::State& state, const std::string& name) const {
        const double frames = double(state.iterations());
        state.counters["whole_ms"] = with_ / frames;
        state.counters["whole_cpu_ms"] = withCpu / frames;
        state.counters[name + "_ms"] = (with_ - without_) / frames;
        state.counters[name + "_cpu_ms"] = (withCpu - withoutCpu) / frames;
    }
};

// A change to the terrain for the frames without a part of its cost: apply
// and undo run between frames (cheap changes: masks, children, uniforms);
// applyPrograms and undoPrograms change the terrain's shader functions, which
// would link a program inside the timed frame, so they run once before the
// timing and the two sets of programs they make are swapped between frames.
struct TerrainPart {
    const char* name;
    std::function<void(KST::Earth&)> apply, undo;
    std::function<void(KST::Earth&)> applyPrograms, undoPrograms;
};

// The program's shader functions of the terrain by stage; an empty one of the
// same name on the terrain engine's program stands in for each while applied.
struct TerrainFunction {
    const char* name;
    geo::ShaderComp::FunctionLocation location;
};
const TerrainFunction kGroundAtmosphere[] = {{"atmo_setup", geo::ShaderComp::LOCATION_VERTEX_VIEW},
                                             {"atmo_apply", geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING}};
const TerrainFunction kProgramFunctions[] = {
    {"reflection_setup", geo::ShaderComp::LOCATION_VERTEX_MODEL},
    {"CitiesBoundariesLights_setup", geo::ShaderComp::LOCATION_VERTEX_VIEW},
    {"CitiesBoundariesLights_apply", geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING},
    {"shadow_setup", geo::ShaderComp::LOCATION_VERTEX_VIEW},
    {"atmo_setup", geo::ShaderComp::LOCATION_VERTEX_VIEW},
    {"atmo_apply", geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING},
    {"ocean_setup", geo::ShaderComp::LOCATION_VERTEX_MODEL},
};

geo::VirtualProgram* engineProgram(KST::Earth& e) {
    geo::QuadtreeTerrainEngine* engine = e.mapNode.valid() ? e.mapNode->getTerrainEngine() : nullptr;
    return engine ? geo::VirtualProgram::get(engine->getStateSet()) : nullptr;
}

template <size_t N>
void emptyFunctions(KST::Earth& e, const TerrainFunction (&functions)[N]) {
    geo::VirtualProgram* vp = engineProgram(e);
    if (!vp) return;
    for (const TerrainFunction& f : functions)
        vp->setFunction(f.name, std::string("#version 330 compatibility\nvoid ") + f.name + "(inout vec4 v) {}\n",
                        f.location, 1.0f);
}

template <size_t N>
void restoreFunctions(KST::Earth& e, const TerrainFunction (&functions)[N]) {
    geo::VirtualProgram* vp = engineProgram(e);
    if (!vp) return;
    for (const TerrainFunction& f : functions) vp->removeShader(f.name);
}

// The ground without the air's haze: nothing worked out at its vertices, and
// its lighting stage with the sea's composite and the shadow factor as the
// program joins them, without the atmosphere's texts in front.
void withoutHaze(geo::VirtualProgram* vp) {
    if (!vp) return;
    const std::string gfx = KST::getGfxFolder();
    std::string text = KST::readShaderSource(gfx + "earth/vpShadowFragmentShaderSource.glsl") + "\n" +
                       KST::readShaderSource(gfx + "earth/vpAtmoFragmentShaderSource.glsl");
    // One version line.
    const size_t second = text.find("#version", 1);
    if (second != std::string::npos) text.erase(second, text.find('\n', second) - second);
    vp->setFunction("atmo_apply", text, geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f);
    vp->setFunction("atmo_setup", "#version 330 compatibility\nvoid atmo_setup(inout vec4 v) {}\n",
                    geo::ShaderComp::LOCATION_VERTEX_VIEW, 1.0f);
}

void groundWithoutHaze(KST::Earth& e) { withoutHaze(engineProgram(e)); }

// The water's mirror alone without the ground's haze: its program set apart
// from the terrain engine's, which keeps the haze in the main view.
geo::VirtualProgram* mirrorProgram(KST::Earth& e) {
    osg::StateSet* mirror = KST::terrainMirrorState(e.mapNode->getTerrainEngine());
    return mirror ? geo::VirtualProgram::getOrCreate(mirror) : nullptr;
}

void useBranchingLights(KST::Earth& e) {
    engineProgram(e)->setFunction(
        "CitiesBoundariesLights_apply",
        KST::readShaderSource(KST::getGfxFolder() + "earth/vpCitiesBoundariesLightsFragmentShaderSource.glsl"),
        geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f);
}

// The front cloud shell's program and a copy with its haze branch, each
// linked once, swapped on the shell's tile.
struct FrontCloudPrograms {
    osg::ref_ptr<osg::StateSet> tile;
    osg::ref_ptr<osg::Program> own, branching;
    void useBranching(bool on) {
        if (tile && own && branching)
            tile->setAttributeAndModes(on ? branching.get() : own.get(),
                                       osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    }
};

std::map<KST::Earth*, FrontCloudPrograms> cloudPrograms;

FrontCloudPrograms& frontCloudPrograms(KST::Earth& e) {
    FrontCloudPrograms& programs = cloudPrograms[&e];
    if (programs.tile) return programs;
    osg::Group* shell = e.clouds.valid() ? e.clouds->asGroup() : nullptr;
    osg::Node* tile = shell && shell->getNumChildren() ? shell->getChild(0) : nullptr;
    auto* own = tile && tile->getStateSet()
                    ? dynamic_cast<osg::Program*>(tile->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM))
                    : nullptr;
    if (!own || own->getNumShaders() < 2) return programs;
    programs.tile = tile->getStateSet();
    programs.own = own;
    programs.branching = new osg::Program;
    for (unsigned i = 0; i < own->getNumShaders(); ++i) {
        osg::Shader* shader = own->getShader(i);
        std::string text = shader->getShaderSource();
        const std::string define = "#define CLOUDS_WITHOUT_HAZE\n";
        if (text.find(define) != std::string::npos) text.erase(text.find(define), define.size());
        programs.branching->addShader(new osg::Shader(shader->getType(), text));
    }
    return programs;
}

// Defines of the ground's shadow function on the terrain engine, under the
// shadow technique's own: set to `mode` (ON or OFF), or taken away (kNoDefine).
constexpr int kNoDefine = -1;
void setEngineDefines(KST::Earth& e, std::initializer_list<const char*> names, int mode) {
    osg::StateSet* ss = e.mapNode->getTerrainEngine()->getOrCreateStateSet();
    for (const char* name : names)
        if (mode == kNoDefine)
            ss->removeDefine(name);
        else
            ss->setDefine(name, osg::StateAttribute::OverrideValue(mode));
}

unsigned savedEngineMask = ~0u;
geo::TileCullState savedTileState;
unsigned reflectedMapIndex = 0, reflectedAtmosphereIndex = 0, reflectedCloudsIndex = 0;

const TerrainPart kTerrainParts[] = {
    // The terrain engine alone (the map node also holds the sky pass node).
    {"engine",
     [](KST::Earth& e) {
         savedEngineMask = e.mapNode->getTerrainEngine()->getNodeMask();
         e.mapNode->getTerrainEngine()->setNodeMask(0);
     },
     [](KST::Earth& e) { e.mapNode->getTerrainEngine()->setNodeMask(savedEngineMask); }, {}, {}},
    // The map drawn again, mirrored, into the water's reflection.
    {"in_reflection",
     [](KST::Earth& e) {
         reflectedMapIndex = e.reflectionGroup->getChildIndex(e.mapNode.get());
         e.reflectionGroup->removeChild(e.mapNode.get());
     },
     [](KST::Earth& e) { e.reflectionGroup->insertChild(reflectedMapIndex, e.mapNode.get()); }, {}, {}},
    // The sky pass and the back cloud shell drawn again into the water's reflection.
    {"atmosphere_in_reflection",
     [](KST::Earth& e) {
         reflectedAtmosphereIndex = e.reflectionGroup->getChildIndex(e.atmosphereNode.get());
         e.reflectionGroup->removeChild(e.atmosphereNode.get());
     },
     [](KST::Earth& e) { e.reflectionGroup->insertChild(reflectedAtmosphereIndex, e.atmosphereNode.get()); }, {}, {}},
    {"clouds_back_in_reflection",
     [](KST::Earth& e) {
         reflectedCloudsIndex = e.reflectionGroup->getChildIndex(e.cloudsBack.get());
         e.reflectionGroup->removeChild(e.cloudsBack.get());
     },
     [](KST::Earth& e) { e.reflectionGroup->insertChild(reflectedCloudsIndex, e.cloudsBack.get()); }, {}, {}},
    // The ground seen through the air (with the sea's composite and the shadow factor).
    {"ground_atmosphere", {}, {}, [](KST::Earth& e) { emptyFunctions(e, kGroundAtmosphere); },
     [](KST::Earth& e) { restoreFunctions(e, kGroundAtmosphere); }},
    // The haze of the ground alone (the sea's composite and the shadow factor kept).
    {"ground_haze", {}, {}, groundWithoutHaze, [](KST::Earth& e) { restoreFunctions(e, kGroundAtmosphere); }},
    // The haze of the ground in the water's mirror alone.
    {"mirror_haze", {}, {}, [](KST::Earth& e) { withoutHaze(mirrorProgram(e)); },
     [](KST::Earth& e) {
         if (geo::VirtualProgram* vp = mirrorProgram(e)) {
             vp->removeShader("atmo_apply");
             vp->removeShader("atmo_setup");
         }
     }},
    // The haze read as first written, each side of its branches reading the
    // air's tables itself ("part_ms" below 0: what reading them once saves).
    {"haze_branching", {}, {}, [](KST::Earth& e) { kst_test::usePerPixelHaze(e, true, true); },
     [](KST::Earth& e) { kst_test::usePerPixelHaze(e, false); }},
    // The haze at strength 0, as Easy Assist sets it: the programs made by the
    // program's setter, the strength's uniform (the clouds read it too) set
    // between frames.
    {"haze_strength_zero", [](KST::Earth& e) { e.groundAtmoStrengthUniform->set(0.0f); },
     [](KST::Earth& e) { e.groundAtmoStrengthUniform->set(1.0f); },
     [](KST::Earth& e) { e.setGroundAtmosphereStrength(0.0f); },
     [](KST::Earth& e) { e.setGroundAtmosphereStrength(1.0f); }},
    // Every shader function the program adds to the terrain's own.
    {"program_functions", {}, {}, [](KST::Earth& e) { emptyFunctions(e, kProgramFunctions); },
     [](KST::Earth& e) { restoreFunctions(e, kProgramFunctions); }},
    // The ground reading both shadow maps in every frame, whether they hold
    // something or not ("part_ms" below 0: what leaving out the reads of the
    // casters' map, empty in this scene, saves).
    {"shadow_reads_always",
     [](KST::Earth& e) { setEngineDefines(e, {KST::kCastersMapDefine, KST::kCloudsMapDefine}, osg::StateAttribute::ON); },
     [](KST::Earth& e) { setEngineDefines(e, {KST::kCastersMapDefine, KST::kCloudsMapDefine}, kNoDefine); }, {}, {}},
    // Every tile of the ground with the air's horizon band and its haze
    // worked out per pixel ("part_ms" below 0: what leaving the band out for
    // the tiles none of whose rays comes into it, and working their haze out
    // at their vertices, saves).
    {"horizon_band_everywhere",
     [](KST::Earth& e) {
         savedTileState = geo::tileCullState(*e.mapNode->getTerrainEngine());
         geo::setTileCullState(*e.mapNode->getTerrainEngine(), {});
     },
     [](KST::Earth& e) { geo::setTileCullState(*e.mapNode->getTerrainEngine(), savedTileState); }, {}, {}},
    // The ground's read of the clouds' cover, whose shadows this scene shows.
    {"cloud_shadow_read",
     [](KST::Earth& e) { setEngineDefines(e, {KST::kCloudsMapDefine}, osg::StateAttribute::OFF); },
     [](KST::Earth& e) { setEngineDefines(e, {KST::kCloudsMapDefine}, kNoDefine); }, {}, {}},
    // The map's lights function as first written, with nothing shown (this
    // scene has no lights layer): a branch on the layer uniforms around the
    // layer's texture read ("part_ms" below 0: what the empty function saves).
    {"lights_branching", {}, {}, useBranchingLights,
     [](KST::Earth& e) { engineProgram(e)->removeShader("CitiesBoundariesLights_apply"); }},
    // The water's mirror drawn with the map's own function of its lights
    // layer in place of the empty one it has ("part_ms" below 0: what the
    // empty one saves).
    {"mirror_full_functions", {}, {},
     [](KST::Earth& e) {
         if (osg::StateSet* mirror = KST::terrainMirrorState(e.mapNode->getTerrainEngine()))
             geo::VirtualProgram::getOrCreate(mirror)->removeShader("CitiesBoundariesLights_apply");
     },
     [](KST::Earth& e) {
         if (osg::StateSet* mirror = KST::terrainMirrorState(e.mapNode->getTerrainEngine()))
             KST::setMirrorTerrainFunctions(*geo::VirtualProgram::getOrCreate(mirror));
     }},
    // The mirror's output stage (the sea's ground written farther back with
    // gl_FragDepth, the skirts discarded) left empty: what writing the depth
    // and discarding cost, early depth rejection included (the picture is
    // not the program's without it).
    {"mirror_fragment_depth", {}, {},
     [](KST::Earth& e) {
         if (osg::StateSet* mirror = KST::terrainMirrorState(e.mapNode->getTerrainEngine()))
             geo::VirtualProgram::getOrCreate(mirror)->setFunction(
                 "mirror_apply", "#version 330 compatibility\nvoid mirror_apply(inout vec4 c) {}\n",
                 geo::ShaderComp::LOCATION_FRAGMENT_OUTPUT, 2.0f);
     },
     [](KST::Earth& e) {
         if (osg::StateSet* mirror = KST::terrainMirrorState(e.mapNode->getTerrainEngine()))
             geo::VirtualProgram::getOrCreate(mirror)->setFunction(
                 "mirror_apply",
                 KST::readShaderSource(KST::getGfxFolder() + "earth/vpMirrorFragmentShaderSource.glsl"),
                 geo::ShaderComp::LOCATION_FRAGMENT_OUTPUT, 2.0f);
     }},
    // The ground's haze and lighting functions made from the texts of another
    // graphics folder, named by KST_PROFILE_ALT_GFX (a copy of the program's
    // with a changed text: "part_ms" what the program's texts cost more than
    // the copy's); without it the same texts again (0).
    {"ground_texts_of_alt_gfx", {}, {},
     [](KST::Earth& e) {
         const std::string own = KST::getGfxFolder();
         if (const char* alt = std::getenv("KST_PROFILE_ALT_GFX")) KST::setGfxFolder(utf8ToUtf16(alt).c_str());
         KST::setTerrainHaze(e);
         KST::setGfxFolder(utf8ToUtf16(own).c_str());
     },
     [](KST::Earth& e) { KST::setTerrainHaze(e); }},
    // The front cloud shell's haze as first written, a branch on "fog" (false
    // there) around it ("part_ms" below 0: what the shell's own text saves).
    {"clouds_front_branching", [](KST::Earth& e) { frontCloudPrograms(e).useBranching(true); },
     [](KST::Earth& e) { frontCloudPrograms(e).useBranching(false); }, {}, {}},
    // The tiles the horizon band reaches drawn whole with the band, where
    // their patches clear of it are drawn apart without it ("part_ms" below
    // 0: what drawing those patches apart saves).
    {"band_tiles_whole",
     [](KST::Earth& e) { geo::setTilePatchesChosenApart(*e.mapNode->getTerrainEngine(), false); },
     [](KST::Earth& e) { geo::setTilePatchesChosenApart(*e.mapNode->getTerrainEngine(), true); }, {}, {}},
};

// The terrain's sets of programs (the map node's, the terrain engine's and
// the engine's mirror in the reflection): copies made with the part and
// without it, swapped in between frames, each linked once before the timing;
// the programs the scene had go back at the end.
class ProgramSwap {
public:
    ProgramSwap(KST::Earth& e, const TerrainPart& part) {
        if (!part.applyPrograms) return;
        osg::Node* engine = e.mapNode->getTerrainEngine();
        for (osg::StateSet* set : {e.mapNode->getOrCreateStateSet(), engine->getOrCreateStateSet(),
                                   KST::terrainMirrorState(engine)})
            if (set) sets_.push_back({set, geo::VirtualProgram::getOrCreate(set)});
        for (Set& s : sets_) s.with = new geo::VirtualProgram(*s.original);
        part.applyPrograms(e);
        for (Set& s : sets_) s.without = new geo::VirtualProgram(*s.original);
        part.undoPrograms(e);
    }
    ~ProgramSwap() { install(&Set::original); }
    void with() { install(&Set::with); }
    void without() { install(&Set::without); }

private:
    struct Set {
        osg::ref_ptr<osg::StateSet> stateSet;
        osg::ref_ptr<geo::VirtualProgram> original, with, without;
    };
    void install(osg::ref_ptr<geo::VirtualProgram> Set::*programs) {
        for (Set& s : sets_) s.stateSet->setAttribute((s.*programs).get(), osg::StateAttribute::ON);
    }
    std::vector<Set> sets_;
};

void applyPart(KST::Earth& e, const TerrainPart& part, ProgramSwap& programs) {
    if (part.apply) part.apply(e);
    programs.without();
}

void undoPart(KST::Earth& e, const TerrainPart& part, ProgramSwap& programs) {
    if (part.undo) part.undo(e);
    programs.with();
}

// Frames with the terrain's part and without it in turns; the time is the
// frame without it, "part_ms" what it costs.
void BM_TerrainPart(benchmark::State& state, const TerrainPart& part) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready || !r.earth->mapNode.valid() || !r.earth->reflectionGroup.valid())
        return state.SkipWithError("no globe on this display");
    ProgramSwap programs(*r.earth, part);
    applyPart(*r.earth, part, programs);
    r.frameMs();  // the programs without the part linked
    undoPart(*r.earth, part, programs);
    r.frameMs();
    ABFrames ab;
    for (auto _ : state) {
        ab.with(r);
        applyPart(*r.earth, part, programs);
        state.SetIterationTime(ab.without(r) / 1000.0);
        undoPart(*r.earth, part, programs);
    }
    ab.report(state, "part");
}

// What a camera's render stage drew in the frame just rendered: drawables and
// triangles of its own bins (pre-render stages apart).
struct StageLoad {
    double drawables = 0, triangles = 0;
};
StageLoad stageLoad(const osgUtil::RenderStage* stage) {
    StageLoad load;
    if (!stage) return load;
    osgUtil::Statistics stats;
    stats.setType(osgUtil::Statistics::STAT_PRIMS);
    stage->osgUtil::RenderBin::getStats(stats);
    load.drawables = stats.numDrawables;
    for (const auto& [mode, counts] : stats.getPrimitiveCountMap()) {
        if (mode == GL_TRIANGLES) load.triangles += counts / 3.0;
        if (mode == GL_TRIANGLE_STRIP || mode == GL_QUAD_STRIP) load.triangles += counts;
        if (mode == GL_QUADS) load.triangles += counts / 2.0;
    }
    return load;
}

const osgUtil::RenderStage* cameraStage(osg::Camera* camera) {
    auto* renderer = camera ? dynamic_cast<osgViewer::Renderer*>(camera->getRenderer()) : nullptr;
    osgUtil::SceneView* sv = renderer ? renderer->getSceneView(0) : nullptr;
    return sv ? sv->getRenderStage() : nullptr;
}

// The pre-render stage of a camera inside another stage's frame.
const osgUtil::RenderStage* preRenderStage(const osgUtil::RenderStage* parent, const osg::Camera* camera) {
    if (!parent) return nullptr;
    for (const auto& entry : parent->getPreRenderList()) {
        if (entry.second->getCamera() == camera) return entry.second.get();
        if (const osgUtil::RenderStage* inner = preRenderStage(entry.second.get(), camera)) return inner;
    }
    return nullptr;
}


// What the reflection draws, drawable by drawable: every drawable of the
// reflection camera's stage, found in its stage after the camera's cull and
// timed in its draw with the renderer finished before and after it (the
// software renderer rasterises behind the calls), named by the scene node
// above it (the sky pass, the back cloud shell, the terrain, whose second
// pass, drawn on equal depth, counts apart); the camera's whole stage is
// timed the same way, so what no drawable explains (the target's set-up,
// its clear) is left over.
struct LeafTimes {
    std::map<const osg::Drawable*, std::string> names;
    std::map<std::string, double> ms, cpuMs;
    std::map<std::string, int> draws;
};

class TimedDraw : public osg::Drawable::DrawCallback {
public:
    TimedDraw(LeafTimes& times, const osg::Camera* camera, osg::ref_ptr<osg::Drawable::DrawCallback> inner)
        : times_(times), camera_(camera), inner_(std::move(inner)) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* d) const override {
        const bool timed = info.getCurrentCamera() == camera_;
        double cpu0 = 0;
        std::chrono::steady_clock::time_point start;
        if (timed) {
            glFinish();
            cpu0 = ProfileRun::processCpuMs();
            start = std::chrono::steady_clock::now();
        }
        if (inner_) inner_->drawImplementation(info, d); else d->drawImplementation(info);
        if (!timed) return;
        glFinish();
        std::string name = times_.names[d];
        const auto* depth =
            dynamic_cast<const osg::Depth*>(info.getState()->getLastAppliedAttribute(osg::StateAttribute::DEPTH));
        if (depth && depth->getFunction() == osg::Depth::EQUAL) name += "_equal_depth";
        times_.ms[name] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        times_.cpuMs[name] += ProfileRun::processCpuMs() - cpu0;
        ++times_.draws[name];
    }

private:
    LeafTimes& times_;
    const osg::Camera* camera_;
    osg::ref_ptr<osg::Drawable::DrawCallback> inner_;
};

// The camera's stage from its first GL call to its last, the renderer finished at both ends.
struct StageClock : osg::Camera::DrawCallback {
    StageClock(bool begin, double& ms, double& cpuMs, std::chrono::steady_clock::time_point& start, double& cpu0)
        : begin_(begin), ms_(ms), cpuMs_(cpuMs), start_(start), cpu0_(cpu0) {}
    void operator()(osg::RenderInfo&) const override {
        glFinish();
        if (begin_) {
            start_ = std::chrono::steady_clock::now();
            cpu0_ = ProfileRun::processCpuMs();
            return;
        }
        ms_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
        cpuMs_ += ProfileRun::processCpuMs() - cpu0_;
    }
    bool begin_;
    double &ms_, &cpuMs_;
    std::chrono::steady_clock::time_point& start_;
    double& cpu0_;
};

// The state's frames, the camera's stage timed by StageClock in each.
void framesWithStageClock(benchmark::State& state, ProfileRun& r, osg::Camera& camera, double& stageMs,
                          double& stageCpuMs) {
    double cpu0 = 0;
    std::chrono::steady_clock::time_point start;
    osg::ref_ptr<osg::Camera::DrawCallback> oldInitial = camera.getInitialDrawCallback(),
                                           oldFinal = camera.getFinalDrawCallback();
    camera.setInitialDrawCallback(new StageClock(true, stageMs, stageCpuMs, start, cpu0));
    camera.setFinalDrawCallback(new StageClock(false, stageMs, stageCpuMs, start, cpu0));
    for (auto _ : state) state.SetIterationTime(r.frameMs() / 1000.0);
    camera.setInitialDrawCallback(oldInitial.get());
    camera.setFinalDrawCallback(oldFinal.get());
}

// The drawables of a stage's bins, sub-bins included.
void collectLeaves(const osgUtil::RenderBin* bin, std::vector<const osg::Drawable*>& out) {
    for (const osgUtil::RenderLeaf* leaf : bin->getRenderLeafList()) out.push_back(leaf->getDrawable());
    for (const osgUtil::StateGraph* graph : bin->getStateGraphList())
        for (const auto& leaf : graph->_leaves) out.push_back(leaf->getDrawable());
    for (const auto& [num, sub] : bin->getRenderBinList()) collectLeaves(sub.get(), out);
}

// A drawable of the globe named by the first of the scene's nodes above it.
std::string sceneName(KST::Earth& e, const osg::Drawable* d) {
    const std::pair<const osg::Node*, const char*> known[] = {
        {KST::globeDiscDepth(e), "globe_disc"},  {e.milkyWay.get(), "milky_way"},
        {e.ephemeris.get(), "moon_and_stars"},  {e.sunNode.get(), "sun"},
        {e.atmosphereNode.get(), "sky_pass"},    {e.cloudsBack.get(), "clouds_back"},
        {e.clouds.get(), "clouds_front"},        {e.objectsGroup.get(), "objects"},
        {e.mapNode.get(), "terrain"}};
    for (const osg::NodePath& path : d->getParentalNodePaths())
        for (auto node = path.rbegin(); node != path.rend(); ++node)
            for (const auto& [n, name] : known)
                if (n && *node == n) return name;
    return d->className();
}

// Cull callback of a camera: after its children are culled, every drawable
// of its stage (and of the pre-render stages of `inner` below it) not yet
// seen gets the draw callback `wrap` makes around its own (the stage's
// leaves are there between the camera's cull and its draw); unwrap puts the
// drawables' own callbacks back.
class LeafWrapper : public osg::NodeCallback {
public:
    using Wrap = std::function<osg::Drawable::DrawCallback*(const osg::Drawable*, osg::Drawable::DrawCallback*)>;
    LeafWrapper(Wrap wrap, std::vector<const osg::Camera*> inner = {})
        : wrap_(std::move(wrap)), inner_(std::move(inner)) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        traverse(node, nv);
        auto* cv = nv->asCullVisitor();
        if (!cv || !cv->getCurrentRenderStage()) return;
        std::vector<const osg::Drawable*> found;
        collectLeaves(cv->getCurrentRenderStage(), found);
        for (const osg::Camera* camera : inner_)
            if (const osgUtil::RenderStage* stage = preRenderStage(cv->getCurrentRenderStage(), camera))
                collectLeaves(stage, found);
        for (const osg::Drawable* d : found) {
            if (!d || !seen_.insert(d).second) continue;
            auto* drawable = const_cast<osg::Drawable*>(d);
            wrapped_.emplace_back(drawable, drawable->getDrawCallback());
            drawable->setDrawCallback(wrap_(d, drawable->getDrawCallback()));
        }
    }
    void unwrap() {
        for (auto& [d, own] : wrapped_) d->setDrawCallback(own.get());
        wrapped_.clear();
        seen_.clear();
    }

private:
    Wrap wrap_;
    std::vector<const osg::Camera*> inner_;
    std::set<const osg::Drawable*> seen_;
    std::vector<std::pair<osg::ref_ptr<osg::Drawable>, osg::ref_ptr<osg::Drawable::DrawCallback>>> wrapped_;
};

// The load of the main view and of the reflection, beside the plain viewer's.
void BM_TerrainLoad(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    ProfileRun& r = profileRun(w, h);
    if (!r.ready) return state.SkipWithError("no globe on this display");
    auto* ocean = dynamic_cast<KST::Ocean*>(r.earth->ocean.get());
    StageLoad main, reflection, plain;
    for (auto _ : state) {
        const double ms = r.frameMs();
        const osgUtil::RenderStage* stage = cameraStage(r.earth->mainView->getCamera());
        main = stageLoad(stage);
        reflection = stageLoad(preRenderStage(stage, ocean ? ocean->reflectionCamera.get() : nullptr));
        state.SetIterationTime(ms / 1000.0);
    }
    StageLoad plainMasked;
    for (bool landMask : {false, true}) {
        kst_bench::PlainTerrainViewer viewer(w, h, landMask);
        if (!viewer.ready()) continue;
        viewer.frame();
        (landMask ? plainMasked : plain) = stageLoad(cameraStage(viewer.camera()));
    }
    state.counters["main_drawables"] = main.drawables;
    state.counters["main_triangles"] = main.triangles;
    state.counters["reflection_drawables"] = reflection.drawables;
    state.counters["reflection_triangles"] = reflection.triangles;
    state.counters["plain_drawables"] = plain.drawables;
    state.counters["plain_triangles"] = plain.triangles;
    state.counters["plain_mask_drawables"] = plainMasked.drawables;
    state.counters["plain_mask_triangles"] = plainMasked.triangles;
}

// The reflection's drawables timed one by one ("<node>_ms" and "_cpu_ms" a
// frame, "_draws" how many draws a frame), the stage as a whole ("stage_ms")
// and what the drawables leave of it ("rest_ms").
void BM_ReflectionDrawables(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    auto* ocean = r.ready ? dynamic_cast<KST::Ocean*>(r.earth->ocean.get()) : nullptr;
    osg::Camera* camera = ocean ? ocean->reflectionCamera.get() : nullptr;
    if (!camera) return state.SkipWithError("no reflection on this display");
    r.frameMs();
    LeafTimes times;
    KST::MirrorReachCullCallback* reach = KST::mirrorReach(*ocean);
    if (reach) reach->alwaysDraw = true;  // the mirror's scene even where it would not show
    KST::Earth& earth = *r.earth;
    osg::ref_ptr<LeafWrapper> wrapper = new LeafWrapper([&](const osg::Drawable* d, osg::Drawable::DrawCallback* own) {
        times.names[d] = sceneName(earth, d);
        return new TimedDraw(times, camera, own);
    });
    camera->addCullCallback(wrapper.get());
    double stageMs = 0, stageCpuMs = 0;
    framesWithStageClock(state, r, *camera, stageMs, stageCpuMs);
    camera->removeCullCallback(wrapper.get());
    wrapper->unwrap();
    if (reach) reach->alwaysDraw = false;
    const double frames = double(state.iterations());
    double drawn = 0, drawnCpu = 0;
    for (const auto& [name, ms] : times.ms) {
        state.counters[name + "_ms"] = ms / frames;
        state.counters[name + "_cpu_ms"] = times.cpuMs[name] / frames;
        state.counters[name + "_draws"] = times.draws[name] / frames;
        drawn += ms, drawnCpu += times.cpuMs[name];
    }
    state.counters["stage_ms"] = stageMs / frames;
    state.counters["stage_cpu_ms"] = stageCpuMs / frames;
    state.counters["rest_ms"] = (stageMs - drawn) / frames;
    state.counters["rest_cpu_ms"] = (stageCpuMs - drawnCpu) / frames;
    state.counters["drawables"] = double(times.names.size());
}

// The main view's drawables timed one by one, as the reflection's are, each
// named by the scene node above it ("terrain", "sky_pass", "milky_way", ...;
// the cloud shells' tiles draw through their technique, found by a visit):
// "<node>_cpu_ms" a frame, far less noisy than the difference of two whole
// frames, and what the stage spends apart from them ("rest_cpu_ms"). The
// globe's disc keeps its own draw, which the passes behind it ask for the
// frame's coverage.
struct ShellDrawableNames : osg::NodeVisitor {
    ShellDrawableNames(std::map<const osg::Drawable*, std::string>& names, const char* name)
        : NodeVisitor(TRAVERSE_ALL_CHILDREN), names_(names), name_(name) {}
    void apply(osg::Drawable& d) override { names_[&d] = name_; }
    std::map<const osg::Drawable*, std::string>& names_;
    const char* name_;
};
void BM_MainDrawables(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    osg::Camera* camera = r.earth->mainView->getCamera();
    r.frameMs();
    LeafTimes times;
    KST::Earth& earth = *r.earth;
    std::map<const osg::Drawable*, std::string> shells;
    ShellDrawableNames front(shells, "clouds_front"), back(shells, "clouds_back");
    if (earth.clouds.valid()) earth.clouds->accept(front);
    if (earth.cloudsBack.valid()) earth.cloudsBack->accept(back);
    const osg::Drawable* disc = KST::globeDiscDrawable(earth);
    osg::ref_ptr<LeafWrapper> wrapper = new LeafWrapper([&](const osg::Drawable* d, osg::Drawable::DrawCallback* own) {
        if (d == disc) return own;
        const auto shell = shells.find(d);
        times.names[d] = shell != shells.end() ? shell->second : sceneName(earth, d);
        return static_cast<osg::Drawable::DrawCallback*>(new TimedDraw(times, camera, own));
    });
    camera->addCullCallback(wrapper.get());
    r.frameMs();  // the drawables wrapped in this frame's cull
    times.ms.clear(), times.cpuMs.clear(), times.draws.clear();
    double stageMs = 0, stageCpuMs = 0;
    framesWithStageClock(state, r, *camera, stageMs, stageCpuMs);
    camera->removeCullCallback(wrapper.get());
    wrapper->unwrap();
    const double frames = double(state.iterations());
    double drawnCpu = 0;
    for (const auto& [name, ms] : times.cpuMs) {
        state.counters[name + "_cpu_ms"] = ms / frames;
        state.counters[name + "_draws"] = times.draws[name] / frames;
        drawnCpu += ms;
    }
    state.counters["stage_cpu_ms"] = stageCpuMs / frames;
    state.counters["rest_cpu_ms"] = (stageCpuMs - drawnCpu) / frames;
}

// The frame split where its stages meet, the renderer finished at each
// point ("<stage>_cpu_ms" a frame, processor time of all threads): "main"
// from the frame's start to the end of the main camera's stage (the update,
// the main view's cull and draw), "post_cull" from there to the first call of
// the last pass or of the screen-fixed objects' camera, whichever draws first
// (the post view's cull and the blur passes before them), "last_pass" the
// pass that draws into the window, "hud" the screen-fixed objects' camera
// (after the last pass over one sample a pixel, before it over multisampled
// main targets, which it then draws into) and "swap" from the end of the
// later of the two to the frame's end (the window's copy to the display).
struct FrameMark : osg::Camera::DrawCallback {
    FrameMark(std::vector<double>& marks, size_t slot, osg::ref_ptr<osg::Camera::DrawCallback> inner = nullptr)
        : marks_(marks), slot_(slot), inner_(std::move(inner)) {}
    void operator()(osg::RenderInfo& info) const override {
        if (inner_) (*inner_)(info);
        glFinish();
        marks_[slot_] = ProfileRun::processCpuMs();
    }
    std::vector<double>& marks_;
    size_t slot_;
    osg::ref_ptr<osg::Camera::DrawCallback> inner_;
};

// The pass that draws into the window: the one after the vertical blur pass.
osg::Camera* windowPass(KST::Earth& e) {
    osg::Group* post = e.postView.valid() && e.postView->getSceneData() ? e.postView->getSceneData()->asGroup() : nullptr;
    if (!post || !e.blurCamera) return nullptr;
    const unsigned i = post->getChildIndex(e.blurCamera.get()) + 1;
    return i < post->getNumChildren() ? post->getChild(i)->asCamera() : nullptr;
}

void BM_FrameStages(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    KST::Earth& e = *r.earth;
    osg::Camera* main = e.mainView->getCamera();
    osg::Camera* last = windowPass(e);
    osg::Camera* hud = e.hudCamera.get();
    if (!last || !hud) return state.SkipWithError("no post passes in this scene");
    enum Mark { kStart, kMainEnd, kLastBegin, kLastEnd, kHudBegin, kHudEnd, kMarkCount };
    const char* const kStages[] = {"main", "post_cull", "last_pass", "hud", "swap"};
    std::vector<double> marks(kMarkCount, 0.0), sums(5, 0.0);
    osg::ref_ptr<osg::Camera::DrawCallback> mainFinal = main->getFinalDrawCallback(),
                                           lastInitial = last->getInitialDrawCallback(),
                                           lastFinal = last->getFinalDrawCallback(),
                                           hudInitial = hud->getInitialDrawCallback(),
                                           hudFinal = hud->getFinalDrawCallback();
    main->setFinalDrawCallback(new FrameMark(marks, kMainEnd, mainFinal));
    last->setInitialDrawCallback(new FrameMark(marks, kLastBegin, lastInitial));
    last->setFinalDrawCallback(new FrameMark(marks, kLastEnd, lastFinal));
    hud->setInitialDrawCallback(new FrameMark(marks, kHudBegin, hudInitial));
    hud->setFinalDrawCallback(new FrameMark(marks, kHudEnd, hudFinal));
    r.frameMs();
    for (auto _ : state) {
        marks[kStart] = ProfileRun::processCpuMs();
        state.SetIterationTime(r.frameMs() / 1000.0);
        const double end = ProfileRun::processCpuMs();
        const double stages[] = {marks[kMainEnd] - marks[kStart],
                                 std::min(marks[kLastBegin], marks[kHudBegin]) - marks[kMainEnd],
                                 marks[kLastEnd] - marks[kLastBegin], marks[kHudEnd] - marks[kHudBegin],
                                 end - std::max(marks[kLastEnd], marks[kHudEnd])};
        for (size_t i = 0; i < 5; ++i) sums[i] += stages[i];
    }
    main->setFinalDrawCallback(mainFinal.get());
    last->setInitialDrawCallback(lastInitial.get());
    last->setFinalDrawCallback(lastFinal.get());
    hud->setInitialDrawCallback(hudInitial.get());
    hud->setFinalDrawCallback(hudFinal.get());
    for (size_t i = 0; i < 5; ++i) state.counters[std::string(kStages[i]) + "_cpu_ms"] = sums[i] / double(state.iterations());
}

// The cloud shells' draws in the main view, each timed with the renderer
// finished before and after it ("clouds_front_ms" and "_cpu_ms" a frame,
// "_draws" how many draws a frame; the same for the back shell): what the
// shells' pixels cost, apart from what hiding them changes elsewhere.
struct DrawableTimer : osg::NodeVisitor {
    DrawableTimer(LeafTimes& times, const osg::Camera* camera, const char* name)
        : NodeVisitor(TRAVERSE_ALL_CHILDREN), times_(times), camera_(camera), name_(name) {}
    void apply(osg::Drawable& d) override {
        times_.names[&d] = name_;
        wrapped.emplace_back(&d, d.getDrawCallback());
        d.setDrawCallback(new TimedDraw(times_, camera_, d.getDrawCallback()));
    }
    void unwrap() {
        for (auto& [d, inner] : wrapped) d->setDrawCallback(inner.get());
        wrapped.clear();
    }
    std::vector<std::pair<osg::ref_ptr<osg::Drawable>, osg::ref_ptr<osg::Drawable::DrawCallback>>> wrapped;

private:
    LeafTimes& times_;
    const osg::Camera* camera_;
    const char* name_;
};

void BM_CloudShellDraws(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready || !r.earth->clouds.valid() || !r.earth->cloudsBack.valid())
        return state.SkipWithError("no clouds on this display");
    r.frameMs();  // the shells' tiles built
    LeafTimes times;
    const osg::Camera* main = r.earth->mainView->getCamera();
    DrawableTimer front(times, main, "clouds_front"), back(times, main, "clouds_back");
    r.earth->clouds->accept(front);
    r.earth->cloudsBack->accept(back);
    for (auto _ : state) state.SetIterationTime(r.frameMs() / 1000.0);
    front.unwrap();
    back.unwrap();
    const double frames = double(state.iterations());
    for (const auto& [name, ms] : times.ms) {
        state.counters[name + "_ms"] = ms / frames;
        state.counters[name + "_cpu_ms"] = times.cpuMs[name] / frames;
        state.counters[name + "_draws"] = times.draws[name] / frames;
    }
}

// How much of the water's passes the picture uses, looking at the whole
// globe with the clock stopped: the share of the view the ocean camera
// shades as water ("ocean_shaded_pct", its target's alpha), the share where
// the frame shows it (the pixels a frame without the ocean draws otherwise,
// "sea_shown_pct"), the share the reflection draws into ("reflection_drawn_pct",
// its alpha above 0: the mirrored land and the sky) and the share of that
// the water reads (drawn and shown, "reflection_read_pct"). The ocean camera
// runs before the globe's ground and the reflection before the ocean, so
// neither knows which of its pixels the ground will keep.
void BM_WaterPixelUse(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    ProfileRun& r = profileRun(w, h);
    auto* ocean = r.ready ? dynamic_cast<KST::Ocean*>(r.earth->ocean.get()) : nullptr;
    if (!ocean || !ocean->oceanColorTexture || !ocean->reflectionTexture)
        return state.SkipWithError("no water on this display");
    osg::Camera* main = r.earth->mainView->getCamera();
    osg::ref_ptr<osg::Camera::DrawCallback> old = main->getFinalDrawCallback();
    osg::ref_ptr<ocean_test::TextureReadBack> readBack = new ocean_test::TextureReadBack;
    readBack->textures = {ocean->oceanColorTexture.get(), ocean->reflectionTexture.get()};
    std::vector<uint8_t> with(size_t(w) * h * 3), without(with.size());
    KST::MirrorReachCullCallback* forced = KST::mirrorReach(*ocean);
    if (forced) forced->alwaysDraw = true;
    r.earth->stopClock();
    main->setFinalDrawCallback(readBack.get());
    for (int i = 0; i < 2; ++i) r.earth->renderFrame(with.data(), w, h, 0, 0, false);
    main->setFinalDrawCallback(old.get());
    const std::vector<std::vector<float>> targets = readBack->data;
    r.earth->setOceanEnabled(false);
    for (int i = 0; i < 2; ++i) r.earth->renderFrame(without.data(), w, h, 0, 0, false);
    r.earth->setOceanEnabled(true);
    r.earth->startClock();
    if (forced) forced->alwaysDraw = false;
    if (targets.size() != 2 || targets[0].size() != size_t(4) * w * h || targets[1].size() != targets[0].size())
        return state.SkipWithError("the water's targets are not of the view's size");
    double shaded = 0, shown = 0, drawn = 0, read = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t texel = size_t(y) * w + x;
            const size_t pixel = 3 * (size_t(h - 1 - y) * w + x);  // the frame's rows top first
            const bool water = targets[0][4 * texel + 3] >= 0.5f;
            const bool sea = std::memcmp(&with[pixel], &without[pixel], 3) != 0;
            const bool mirrored = targets[1][4 * texel + 3] > 0.0f;
            shaded += water, shown += sea, drawn += mirrored, read += sea && mirrored;
        }
    // The frame with the reflection cleared alone (its camera without its
    // scene), against the frame with it, at the whole globe and nearer views
    // (over the Andes' coast, straight down and oblique).
    struct Look { const char* name; double lat, lon, range, pitch; };
    const Look looks[] = {{"globe", 0.0, 45.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, 0.0},
                          {"globe_half_range", 0.0, 45.0, 1.1 * osg::WGS_84_RADIUS_EQUATOR, 0.0},
                          {"5000km", -23.0, -70.5, 5.0e6, -90.0}, {"1500km", -23.0, -70.5, 1.5e6, -90.0},
                          {"1500km_oblique", -23.0, -70.5, 1.5e6, -25.0}, {"300km_oblique", -23.0, -70.5, 3.0e5, -20.0}};
    osg::ref_ptr<osg::Node> reflected = ocean->reflectionCamera->getChild(0);
    KST::MirrorReachCullCallback* reach = KST::mirrorReach(*ocean);
    if (reach) reach->alwaysDraw = true;
    r.earth->stopClock();
    for (const Look& look : looks) {
        r.lookAt(look.lat, look.lon, look.range, look.pitch);
        for (int i = 0; i < 2; ++i) r.earth->renderFrame(with.data(), w, h, 0, 0, false);
        ocean->reflectionCamera->removeChild(reflected.get());
        for (int i = 0; i < 2; ++i) r.earth->renderFrame(without.data(), w, h, 0, 0, false);
        ocean->reflectionCamera->addChild(reflected.get());
        double differ = 0, most = 0;
        for (size_t k = 0; k < with.size(); k += 3) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(with[k + c]) - int(without[k + c])));
            differ += d > 0, most = std::max(most, double(d));
        }
        state.counters[std::string("unmirrored_") + look.name + "_differ_pct"] = differ / (double(w) * h / 100.0);
        state.counters[std::string("unmirrored_") + look.name + "_max"] = most;
        KST::SeaView view;
        view.view = KST::toOceanMatrix(r.earth->mainView->getCamera()->getViewMatrix());
        view.projection = KST::toOceanMatrix(r.earth->mainView->getCamera()->getProjectionMatrix());
        view.reliefM = KST::MirrorReachCullCallback::kCoastReliefM;
        state.counters[std::string("mirror_shift_") + look.name + "_px"] = KST::mirrorShiftPixels(view, h);
    }
    if (reach) reach->alwaysDraw = false;
    r.earth->startClock();
    r.lookAtWholeGlobe();
    for (auto _ : state) state.SetIterationTime(r.frameMs() / 1000.0);
    const double all = double(w) * h / 100.0;
    state.counters["ocean_shaded_pct"] = shaded / all;
    state.counters["sea_shown_pct"] = shown / all;
    state.counters["reflection_drawn_pct"] = drawn / all;
    state.counters["reflection_read_pct"] = read / all;
}

// Fragments shaded against pixels shown, program by program, in the main
// camera's pass and the ocean camera's: each drawable's draw counted with an
// occlusion query (the samples that passed the depth test, which are the
// ones the software renderer shades: it tests depth before shading unless
// the program writes depth), named by the scene node above it; what a pass
// shows is the pixels a frame without it draws otherwise (the clock
// stopped). "<pass>_shaded_pct" and "<pass>_shown_pct" are shares of the
// view, "<pass>_hidden_pct" what is shaded beyond what shows. The views:
// the whole globe, the globe from 8,000 km, a low oblique view over a coast
// and straight down over the sea.
struct SampleCounts {
    std::map<std::string, double> samples;
    std::map<const osg::Drawable*, std::string> names;
    // The cloud shells' drawables, which their tiles' technique holds apart from the scene's paths.
    std::map<const osg::Drawable*, std::string> shells;
};

struct ShellDrawables : osg::NodeVisitor {
    ShellDrawables(SampleCounts& counts, const char* name)
        : NodeVisitor(TRAVERSE_ALL_CHILDREN), counts_(counts), name_(name) {}
    void apply(osg::Drawable& d) override { counts_.shells[&d] = name_; }

private:
    SampleCounts& counts_;
    const char* name_;
};

class CountedDraw : public osg::Drawable::DrawCallback {
public:
    CountedDraw(SampleCounts& counts, std::vector<const osg::Camera*> cameras,
                osg::ref_ptr<osg::Drawable::DrawCallback> inner)
        : counts_(counts), cameras_(std::move(cameras)), inner_(std::move(inner)) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* d) const override {
        osg::GLExtensions* gl = info.getState()->get<osg::GLExtensions>();
        const bool counted = gl && gl->glBeginQuery &&
                             std::find(cameras_.begin(), cameras_.end(), info.getCurrentCamera()) != cameras_.end();
        GLuint query = 0;
        if (counted) {
            gl->glGenQueries(1, &query);
            gl->glBeginQuery(GL_SAMPLES_PASSED_ARB, query);
        }
        if (inner_) inner_->drawImplementation(info, d); else d->drawImplementation(info);
        if (!counted) return;
        gl->glEndQuery(GL_SAMPLES_PASSED_ARB);
        GLuint passed = 0;
        gl->glGetQueryObjectuiv(query, GL_QUERY_RESULT_ARB, &passed);
        gl->glDeleteQueries(1, &query);
        counts_.samples[counts_.names[d]] += passed;
    }

private:
    SampleCounts& counts_;
    std::vector<const osg::Camera*> cameras_;
    osg::ref_ptr<osg::Drawable::DrawCallback> inner_;
};

struct FragmentView {
    const char* name;
    double lat, lon, range, pitch;
};
const FragmentView kFragmentViews[] = {{"whole_globe", 0.0, 45.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, 0.0},
                                       {"globe_8000km", 23.0, 10.0, 8.0e6, -90.0},
                                       {"low_oblique_coast", 39.3, -9.3, 1.0e5, -10.0},
                                       {"down_over_sea", -20.0, -5.0, 2.0e5, -90.0}};

// The passes whose shown pixels are measured: each hidden, then shown again.
struct ShownPass {
    const char* name;
    std::function<void(KST::Earth&, bool)> show;
};
void showNode(osg::Node* n, bool on) {
    static std::map<osg::Node*, osg::Node::NodeMask> masks;
    if (!n) return;
    if (!on) masks[n] = n->getNodeMask();
    n->setNodeMask(on ? masks[n] : 0u);
}
const ShownPass kShownPasses[] = {
    {"terrain", [](KST::Earth& e, bool on) { showNode(e.mapNode->getTerrainEngine(), on); }},
    {"water", [](KST::Earth& e, bool on) { e.setOceanEnabled(on); }},
    {"sky_pass", [](KST::Earth& e, bool on) { showNode(e.atmosphereNode.get(), on); }},
    {"milky_way", [](KST::Earth& e, bool on) { showNode(e.milkyWay.get(), on); }},
    {"moon_and_stars", [](KST::Earth& e, bool on) { showNode(e.ephemeris.get(), on); }},
    {"clouds_back", [](KST::Earth& e, bool on) { showNode(e.cloudsBack.get(), on); }},
    {"clouds_front", [](KST::Earth& e, bool on) { showNode(e.clouds.get(), on); }},
};

void BM_FragmentUse(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const FragmentView& view = kFragmentViews[state.range(2)];
    ProfileRun& r = profileRun(w, h);
    auto* ocean = r.ready ? dynamic_cast<KST::Ocean*>(r.earth->ocean.get()) : nullptr;
    if (!ocean || !ocean->oceanCamera) return state.SkipWithError("no globe with water on this display");
    osg::Camera* main = r.earth->mainView->getCamera();
    r.earth->stopClock();
    r.lookAt(view.lat, view.lon, view.range, view.pitch);
    std::vector<uint8_t> with(size_t(w) * h * 3), without(with.size());
    for (int i = 0; i < 2; ++i) r.earth->renderFrame(with.data(), w, h, 0, 0, false);
    std::map<std::string, double> shown;
    for (const ShownPass& pass : kShownPasses) {
        pass.show(*r.earth, false);
        for (int i = 0; i < 2; ++i) r.earth->renderFrame(without.data(), w, h, 0, 0, false);
        pass.show(*r.earth, true);
        double n = 0;
        for (size_t k = 0; k < with.size(); k += 3) n += std::memcmp(&with[k], &without[k], 3) != 0;
        shown[pass.name] = n;
    }
    SampleCounts counts;
    ShellDrawables front(counts, "clouds_front"), back(counts, "clouds_back");
    if (r.earth->clouds.valid()) r.earth->clouds->accept(front);
    if (r.earth->cloudsBack.valid()) r.earth->cloudsBack->accept(back);
    const std::vector<const osg::Camera*> counted = {main, ocean->oceanCamera.get()};
    osg::ref_ptr<LeafWrapper> wrapper = new LeafWrapper(
        [&](const osg::Drawable* d, osg::Drawable::DrawCallback* own) {
            const auto shell = counts.shells.find(d);
            counts.names[d] = d->getNumParents() && d->getParent(0) == ocean->oceanGeode.get() ? "water"
                              : shell != counts.shells.end()                                  ? shell->second
                                                                                              : sceneName(*r.earth, d);
            return new CountedDraw(counts, counted, own);
        },
        {ocean->oceanCamera.get()});
    main->addCullCallback(wrapper.get());
    r.earth->renderFrame(with.data(), w, h, 0, 0, false);  // the drawables wrapped in this frame's cull
    counts.samples.clear();
    int frames = 0;
    for (auto _ : state) {
        state.SetIterationTime(r.frameMs() / 1000.0);
        ++frames;
    }
    main->removeCullCallback(wrapper.get());
    wrapper->unwrap();
    r.earth->startClock();
    r.lookAtWholeGlobe();
    const double all = double(w) * h / 100.0;
    for (const auto& [name, n] : counts.samples) {
        state.counters[name + "_shaded_pct"] = n / frames / all;
        if (shown.count(name)) state.counters[name + "_hidden_pct"] = (n / frames - shown[name]) / all;
    }
    for (const auto& [name, n] : shown) state.counters[name + "_shown_pct"] = n / all;
    state.SetLabel(view.name);
}

// The cameras that cull the terrain in a frame, by name ("main" for the
// unnamed main camera): each counter the number of times a frame.
struct CamerasOfTerrain : osg::NodeCallback {
    std::map<std::string, int> culls;
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        if (auto* cv = nv->asCullVisitor()) {
            const osg::Camera* c = cv->getCurrentCamera();
            const std::string name = c && !c->getName().empty() ? c->getName() : "main";
            ++culls[name];
        }
        traverse(node, nv);
    }
};

void BM_TerrainCameras(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    osg::Node* engine = r.earth->mapNode->getTerrainEngine();
    osg::ref_ptr<CamerasOfTerrain> counter = new CamerasOfTerrain;
    engine->addCullCallback(counter.get());
    int frames = 0;
    for (auto _ : state) {
        state.SetIterationTime(r.frameMs() / 1000.0);
        ++frames;
    }
    engine->removeCullCallback(counter.get());
    for (const auto& [name, n] : counter->culls) state.counters["culls_" + name] = double(n) / frames;
}

void BM_WholeFrame(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    double cpu = 0;
    for (auto _ : state) {
        state.SetIterationTime(r.frameMs() / 1000.0);
        cpu += r.lastCpuMs;
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

// Frames with and without the pass in turns; the time is the frame without it.
void BM_Pass(benchmark::State& state, const Pass& pass) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    std::vector<std::pair<osg::ref_ptr<osg::Node>, osg::Node::NodeMask>> nodes;
    for (osg::Node* n : pass.nodes(*r.earth))
        if (n) nodes.emplace_back(n, n->getNodeMask());
    if (nodes.empty()) return state.SkipWithError("no such pass in this scene");
    r.frameMs();
    ABFrames ab;
    for (auto _ : state) {
        ab.with(r);
        for (auto& n : nodes) n.first->setNodeMask(0);
        state.SetIterationTime(ab.without(r) / 1000.0);
        for (auto& n : nodes) n.first->setNodeMask(n.second);
    }
    ab.report(state, "pass");
    state.counters["nodes"] = double(nodes.size());
}

// The water over land: the Hoggar mountains from 40 km straight above (no
// lake of the land mask within a cell of the sea test; the Alps have lakes in
// the mask's intermediate shorelines, so the test rightly draws the water
// there), frames with the sea test, which leaves out the water's passes and
// the reflection, in turns with frames forcing them; the time is the frame
// with the test, "forced_ms" the frame with the passes, "saved_cpu_ms" the
// processor time the test saves.
void BM_OceanOverLand(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    auto* ocean = dynamic_cast<KST::Ocean*>(r.earth->ocean.get());
    KST::SeaInView* sea = ocean ? KST::seaInView(*ocean) : nullptr;
    if (!sea || !sea->waitForCells()) return state.SkipWithError("no land mask");
    r.lookAt(23.3, 5.6, 4.0e4, -90.0);
    if (sea->inView()) return state.SkipWithError("the sea test sees water over the Hoggar");
    double forced = 0, tested = 0, forcedCpu = 0, testedCpu = 0;
    for (auto _ : state) {
        sea->alwaysDraw = true;
        forced += r.frameMs();
        forcedCpu += r.lastCpuMs;
        sea->alwaysDraw = false;
        const double ms = r.frameMs();
        tested += ms, testedCpu += r.lastCpuMs;
        state.SetIterationTime(ms / 1000.0);
    }
    r.lookAtWholeGlobe();
    const double frames = double(state.iterations());
    state.counters["forced_ms"] = forced / frames;
    state.counters["saved_ms"] = (forced - tested) / frames;
    state.counters["cpu_ms"] = testedCpu / frames;
    state.counters["saved_cpu_ms"] = (forcedCpu - testedCpu) / frames;
}

// A still sea: the clock stopped, frames in which the wave textures keep the
// waves of the sea's time in turns with frames making them again; the time
// is the still frame, "forced_ms" the frame making them, "saved_cpu_ms"
// the processor time they cost.
void BM_StillSea(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    auto* ocean = dynamic_cast<KST::Ocean*>(r.earth->ocean.get());
    KST::OceanWaveMaker* maker = ocean ? KST::oceanWaveMaker(*ocean) : nullptr;
    if (!maker) return state.SkipWithError("no FFT ocean");
    r.earth->stopClock();
    r.frameMs();
    double forced = 0, forcedCpu = 0, still = 0, stillCpu = 0;
    for (auto _ : state) {
        maker->alwaysMake = true;
        forced += r.frameMs();
        forcedCpu += r.lastCpuMs;
        maker->alwaysMake = false;
        const double ms = r.frameMs();
        still += ms, stillCpu += r.lastCpuMs;
        state.SetIterationTime(ms / 1000.0);
    }
    r.earth->startClock();
    const double frames = double(state.iterations());
    state.counters["forced_ms"] = forced / frames;
    state.counters["cpu_ms"] = stillCpu / frames;
    state.counters["forced_cpu_ms"] = forcedCpu / frames;
    state.counters["saved_cpu_ms"] = (forcedCpu - stillCpu) / frames;
}

// Still clouds: the clock stopped, frames in which the clouds' shadow map is
// kept in turns with frames drawing it again and frames without its pass at
// all; the time is the kept frame, "forced_cpu_ms" the processor time of the
// frame drawing the map, "saved_cpu_ms" what keeping it saves and
// "left_cpu_ms" what the kept pass still costs against none (its cull and the
// comparison of what it would draw).
void BM_StillClouds(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    osgShadow::ShadowMapEx* technique = shadowTechnique(*r.earth);
    osg::Camera* camera = technique ? technique->cloudsShadowCamera.get() : nullptr;
    if (!camera) return state.SkipWithError("no clouds' shadow map");
    r.earth->stopClock();
    for (int i = 0; i < 2; ++i) r.frameMs();
    const osg::Node::NodeMask mask = camera->getNodeMask();
    double forcedCpu = 0, keptCpu = 0, noneCpu = 0;
    for (auto _ : state) {
        technique->redrawAlways = true;
        r.frameMs();
        forcedCpu += r.lastCpuMs;
        technique->redrawAlways = false;
        state.SetIterationTime(r.frameMs() / 1000.0);
        keptCpu += r.lastCpuMs;
        camera->setNodeMask(0);
        r.frameMs();
        noneCpu += r.lastCpuMs;
        camera->setNodeMask(mask);
    }
    r.earth->startClock();
    const double frames = double(state.iterations());
    state.counters["cpu_ms"] = keptCpu / frames;
    state.counters["forced_cpu_ms"] = forcedCpu / frames;
    state.counters["saved_cpu_ms"] = (forcedCpu - keptCpu) / frames;
    state.counters["left_cpu_ms"] = (keptCpu - noneCpu) / frames;
}

// A box 40 km wide floating 60 km over the Arabian desert casts into the
// casters' shadow map, drawn again every frame as a moving model has it. The
// time is the program's frame; "forced_cpu_ms" is the processor time of
// frames whose casters' pass also has a colour target of the map's size,
// which it writes and clears (no receiver reads it; five frames before the
// timed ones), "saved_cpu_ms" the difference. The pass's framebuffer is made
// again whenever its attachments change, so each kind is settled by a frame
// of its own before it is measured and the timed frames draw into the
// program's framebuffer as every frame of the program does.
void BM_CastersMap(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    osgShadow::ShadowMapEx* technique = shadowTechnique(*r.earth);
    osg::Camera* camera = technique ? technique->shadowCamera.get() : nullptr;
    if (!camera || !r.earth->objectsGroup.valid()) return state.SkipWithError("no casters' shadow map");
    osg::Vec3d at;
    osg::EllipsoidModel().convertLatLongHeightToXYZ(osg::DegreesToRadians(23.0), osg::DegreesToRadians(40.0), 6.0e4,
                                                    at.x(), at.y(), at.z());
    osg::ref_ptr<osg::Geode> box = new osg::Geode;
    box->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 4.0e4f)));
    osg::ref_ptr<osg::MatrixTransform> caster = new osg::MatrixTransform(osg::Matrixd::translate(at));
    caster->addChild(box.get());
    // Drawn, in the technique's bounds (the casters' bit) and casting as an object does (0x100).
    caster->setNodeMask(KST::EarthMaskBits::kDrawn | KST::EarthMaskBits::kShadowBounds | 0x100);
    r.earth->objectsGroup->addChild(caster.get());
    technique->redrawAlways = true;
    for (int i = 0; i < 2; ++i) r.frameMs();  // the map made at its size
    osg::StateSet* pass = camera->getStateSet();
    const osg::ref_ptr<osg::StateAttribute> mask = pass->getAttribute(osg::StateAttribute::COLORMASK);
    const GLbitfield clear = camera->getClearMask();
    osg::ref_ptr<osg::Texture2D> colour = new osg::Texture2D;
    colour->setTextureSize(technique->getTextureSize().x(), technique->getTextureSize().y());
    colour->setInternalFormat(GL_RGBA);
    constexpr int kForcedFrames = 5;
    camera->attach(osg::Camera::COLOR_BUFFER, colour.get());
    camera->dirtyAttachmentMap();
    pass->removeAttribute(osg::StateAttribute::COLORMASK);
    camera->setClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r.frameMs();  // the framebuffer with the colour target made
    double cpu = 0, forcedCpu = 0;
    for (int i = 0; i < kForcedFrames; ++i) {
        r.frameMs();
        forcedCpu += r.lastCpuMs;
    }
    if (mask.valid()) pass->setAttribute(mask.get(), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    camera->setClearMask(clear);
    camera->detach(osg::Camera::COLOR_BUFFER);
    camera->dirtyAttachmentMap();
    r.frameMs();  // the program's framebuffer made again
    for (auto _ : state) {
        state.SetIterationTime(r.frameMs() / 1000.0);
        cpu += r.lastCpuMs;
    }
    technique->redrawAlways = false;
    r.earth->objectsGroup->removeChild(caster.get());
    r.frameMs();
    const double frames = double(state.iterations());
    state.counters["cpu_ms"] = cpu / frames;
    state.counters["forced_cpu_ms"] = forcedCpu / kForcedFrames;
    state.counters["saved_cpu_ms"] = forcedCpu / kForcedFrames - cpu / frames;
}

// Drifting clouds: the shells turned every frame as a preview or an export
// turns them in the wind (one frame's drift at 25 frames a second in full
// wind), the clouds' map at the size the program's multisampled context
// gives it (4096 x 4096). The time is the program's frame, which draws the
// map only while a receiver samples it, and then only once the clouds have
// drifted by the technique's tolerance since it was drawn; "forced_cpu_ms" is the processor time
// of frames drawing it as such a receiver would have it (five frames before
// the timed ones), "saved_cpu_ms" the difference. In those five frames the
// front shell's own draw into the map is timed ("map_shell_cpu_ms", the
// renderer finished before and after it), and five frames of still clouds
// drawing the map again all the same ("still_forced_cpu_ms") show what the
// drift adds beyond the map drawn again: nothing is uploaded or made anew.
void BM_DriftingClouds(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    osgShadow::ShadowMapEx* technique = shadowTechnique(*r.earth);
    if (!technique) return state.SkipWithError("no shadow technique");
    constexpr double kDriftPerFrame = 0.0025 / 25.0;  // radians, the preview's rate at full wind
    const osg::Vec2s size = technique->getTextureSize();
    const bool read = technique->cloudMapRead;
    float x = 0, y = 0, z = 0;
    r.earth->getCloudsRotation(x, y, z);
    double turn = z;
    // Turning the shells writes their whole matrix: the scale they were made
    // with, not the Earth's 1 until a project sets it (that sinks them into the ground).
    r.earth->setCloudsScale(KST::kCloudShellScale);
    const auto drift = [&] {
        turn += kDriftPerFrame;
        r.earth->setCloudsRotation(x, y, float(turn));
    };
    technique->setTextureSize(osg::Vec2s(4096, 4096));
    technique->cloudMapRead = true;
    constexpr int kForcedFrames = 5;
    double forcedCpu = 0, cpu = 0;
    r.frameMs();  // the targets made at their size
    LeafTimes times;
    DrawableTimer mapShell(times, technique->cloudsShadowCamera.get(), "map_shell");
    r.earth->clouds->accept(mapShell);
    for (int i = 0; i < kForcedFrames; ++i) {
        drift();
        r.frameMs();
        forcedCpu += r.lastCpuMs;
    }
    mapShell.unwrap();
    double stillForcedCpu = 0;
    technique->redrawAlways = true;
    for (int i = 0; i < kForcedFrames; ++i) {
        r.frameMs();
        stillForcedCpu += r.lastCpuMs;
    }
    technique->redrawAlways = false;
    technique->cloudMapRead = read;
    drift();
    r.frameMs();  // a map no longer drawn is cleared once
    for (auto _ : state) {
        drift();
        state.SetIterationTime(r.frameMs() / 1000.0);
        cpu += r.lastCpuMs;
    }
    r.earth->setCloudsRotation(x, y, z);
    technique->setTextureSize(size);
    r.frameMs();
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    state.counters["forced_cpu_ms"] = forcedCpu / kForcedFrames;
    state.counters["saved_cpu_ms"] = forcedCpu / kForcedFrames - cpu / double(state.iterations());
    state.counters["still_forced_cpu_ms"] = stillForcedCpu / kForcedFrames;
    state.counters["map_shell_cpu_ms"] = times.cpuMs["map_shell"] / kForcedFrames;
    state.counters["map_shell_draws"] = times.draws["map_shell"] / kForcedFrames;
}

// The Milky Way worked out per pixel over one quad against the tessellated
// sphere it replaced (detail ratio 10, 160,400 vertices) and coarser ones:
// frames with the program's quad in turns with frames with the sphere,
// looking at the whole globe and low over the sea towards the horizon (more
// sky); "saved_cpu_ms" the processor time the quad saves against the sphere,
// and the share of picture bytes that differ by more than 1 and by more than 8 levels.
void BM_MilkyWayMesh(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    ProfileRun& r = profileRun(w, h);
    if (!r.ready || !r.earth->milkyWay.valid()) return state.SkipWithError("no globe on this display");
    auto* geode = dynamic_cast<osg::Geode*>(r.earth->milkyWay->asGroup()->getChild(0));
    osg::Drawable* own = geode && geode->getNumDrawables() ? geode->getDrawable(0) : nullptr;
    auto* panorama = own && own->getStateSet() ? dynamic_cast<osg::Texture*>(own->getStateSet()->getTextureAttribute(
                                                     0, osg::StateAttribute::TEXTURE))
                                               : nullptr;
    if (!panorama) return state.SkipWithError("no panorama");
    osg::ref_ptr<osg::Drawable> keep = own;
    osg::ref_ptr<osg::ShapeDrawable> coarse = kst_test::tessellatedMilkyWay(panorama, float(state.range(2)));
    auto use = [&](osg::Drawable* d) { geode->setDrawable(0, d); };
    std::vector<uint8_t> a(size_t(w) * h * 3), b(a.size());
    double over1 = 0, over8 = 0, maxDiff = 0;
    r.earth->stopClock();  // the same waves in both pictures
    for (int view = 0; view < 2; ++view) {
        if (view == 0) r.lookAtWholeGlobe(); else r.lookAt(38.0, -12.0, 3.0e5, -8.0);
        use(keep.get());
        for (int i = 0; i < 2; ++i) r.earth->renderFrame(a.data(), w, h, 0, 0, false);
        use(coarse.get());
        for (int i = 0; i < 2; ++i) r.earth->renderFrame(b.data(), w, h, 0, 0, false);
        for (size_t k = 0; k < a.size(); ++k) {
            const int d = std::abs(int(a[k]) - int(b[k]));
            over1 += d > 1, over8 += d > 8, maxDiff = std::max(maxDiff, double(d));
        }
    }
    r.earth->startClock();
    r.lookAtWholeGlobe();
    double own_ = 0, coarse_ = 0;
    for (auto _ : state) {
        use(keep.get());
        r.frameMs();
        own_ += r.lastCpuMs;
        use(coarse.get());
        state.SetIterationTime(r.frameMs() / 1000.0);
        coarse_ += r.lastCpuMs;
    }
    use(keep.get());
    state.counters["saved_cpu_ms"] = (coarse_ - own_) / double(state.iterations());
    state.counters["bytes_over_1_pct"] = 100.0 * over1 / double(2 * a.size());
    state.counters["bytes_over_8_pct"] = 100.0 * over8 / double(2 * a.size());
    state.counters["max_diff"] = maxDiff;
}

// Drawables' own draws in the frames of a run, timed through their draw
// callbacks in `camera` and summed ("<name>_cpu_ms" and "<name>_ms" a frame).
void timeOneDraw(benchmark::State& state, ProfileRun& r, std::initializer_list<osg::Drawable*> drawables,
                 const osg::Camera* camera, const std::string& name) {
    LeafTimes times;
    std::vector<std::pair<osg::Drawable*, osg::ref_ptr<osg::Drawable::DrawCallback>>> own;
    for (osg::Drawable* d : drawables) {
        if (!d) continue;
        times.names[d] = name;
        own.emplace_back(d, d->getDrawCallback());
        d->setDrawCallback(new TimedDraw(times, camera, own.back().second));
    }
    for (auto _ : state) state.SetIterationTime(r.frameMs() / 1000.0);
    for (auto& d : own) d.first->setDrawCallback(d.second.get());
    state.counters[name + "_cpu_ms"] = times.cpuMs[name] / double(state.iterations());
    state.counters[name + "_ms"] = times.ms[name] / double(state.iterations());
}

// The sky pass's own draw in the main view of the whole globe's frame,
// timed as the reflection's drawables are: a row far less noisy than the
// difference of two whole frames.
void BM_SkyPassDraw(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    osg::Group* pass = r.ready && r.earth->atmosphereNode.valid() ? r.earth->atmosphereNode->asGroup() : nullptr;
    osg::Camera* camera = pass && pass->getNumChildren() ? pass->getChild(0)->asCamera() : nullptr;
    osg::Drawable* sky = camera && camera->getNumChildren() ? camera->getChild(0)->asDrawable() : nullptr;
    if (!sky) return state.SkipWithError("no sky pass");
    timeOneDraw(state, r, {sky}, r.earth->mainView->getCamera(), "sky_pass");
}

// The water's own draws in the ocean camera of the whole globe's frame (the
// grid and its cells away from the limb drawn apart), timed as the sky
// pass's draw is ("water_cpu_ms" a frame).
void BM_WaterDraw(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    auto* ocean = r.ready ? dynamic_cast<KST::Ocean*>(r.earth->ocean.get()) : nullptr;
    osg::Drawable* grid = ocean && ocean->oceanGeode.valid() && ocean->oceanGeode->getNumDrawables()
                              ? ocean->oceanGeode->getDrawable(0)
                              : nullptr;
    if (!grid) return state.SkipWithError("no water on this display");
    timeOneDraw(state, r, {grid, KST::skyAtVerticesGridOf(*ocean)}, ocean->oceanCamera.get(), "water");
}

// The terrain benchmark's scene alone: the map node in a plain viewer on an
// offscreen context of the same size, the same view; with the land mask bound
// too, the program's map.
// The drop shadow of a screen-fixed object: a 240 x 120 square at the lower
// left of the view (a title or a logo) hung under the HUD camera and, shifted,
// under the shadow's overlay camera, as the object registry hangs one.
// Frames with the program's shadow quad, over the part of the view the copy
// reaches, in turns with frames whose quad lies over the whole view; the time
// is the program's frame, "whole_cpu_ms" the processor time of the other and
// "saved_cpu_ms" the difference.
void BM_DropShadow(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    KST::Earth& e = *r.earth;
    auto* overlay = dynamic_cast<osg::Group*>(e.staticOverlay.get());
    if (!overlay || overlay->getNumChildren() == 0 || !e.hudCamera.valid() || !e.staticOverlayCamera.valid())
        return state.SkipWithError("no drop shadow in this scene");
    osg::Node* quadNode = overlay->getChild(0);
    osg::Geometry* shadowQuad = KST::staticOverlayQuad(overlay);
    auto* corners = shadowQuad ? dynamic_cast<osg::Vec3Array*>(shadowQuad->getVertexArray()) : nullptr;
    auto* coords = shadowQuad ? dynamic_cast<osg::Vec2Array*>(shadowQuad->getTexCoordArray(0)) : nullptr;
    if (!corners || !coords || corners->size() != 4 || coords->size() != 4)
        return state.SkipWithError("no shadow quad");
    osg::ref_ptr<osg::Geometry> square = KST::newTexturedQuadGeometry(osg::Vec3f(40, 40, 0), osg::Vec3f(240, 0, 0),
                                                                      osg::Vec3f(0, 120, 0), 0, 0, 1, 1);
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
    colour->push_back(osg::Vec4(1, 0.8f, 0.2f, 1));
    square->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
    square->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Geode> object = new osg::Geode;
    object->addDrawable(square.get());
    osg::ref_ptr<osg::Group> copy = new osg::Group;
    copy->addChild(object.get());
    copy->setCullCallback(new KST::StaticObjectOffsetCallback(&e));
    e.hudCamera->addChild(object.get());
    e.staticOverlayCamera->addChild(copy.get());
    const osg::ref_ptr<osg::Callback> own = quadNode->getCullCallback();
    const auto wholeView = [&] {
        quadNode->setCullCallback(nullptr);
        const float unit[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            (*corners)[i].set(unit[i][0], unit[i][1], 0);
            (*coords)[i].set(unit[i][0], unit[i][1]);
        }
        corners->dirty();
        coords->dirty();
        shadowQuad->dirtyBound();
    };
    for (int i = 0; i < 2; ++i) r.frameMs();
    double cpu = 0, wholeCpu = 0;
    for (auto _ : state) {
        quadNode->setCullCallback(own.get());
        state.SetIterationTime(r.frameMs() / 1000.0);
        cpu += r.lastCpuMs;
        wholeView();
        r.frameMs();
        wholeCpu += r.lastCpuMs;
    }
    quadNode->setCullCallback(own.get());
    e.hudCamera->removeChild(object.get());
    e.staticOverlayCamera->removeChild(copy.get());
    r.frameMs();
    const double frames = double(state.iterations());
    state.counters["cpu_ms"] = cpu / frames;
    state.counters["whole_cpu_ms"] = wholeCpu / frames;
    state.counters["saved_cpu_ms"] = (wholeCpu - cpu) / frames;
}

void BM_PlainViewerTerrain(benchmark::State& state, bool landMask) {
    const int w = int(state.range(0)), h = int(state.range(1));
    kst_bench::PlainTerrainViewer viewer(w, h, landMask);
    if (!viewer.ready()) return state.SkipWithError("no OpenGL context");
    double cpu = 0;
    for (auto _ : state) {
        const double cpu0 = ProfileRun::processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        viewer.frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += ProfileRun::processCpuMs() - cpu0;
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

// Fragment-shader invocations of the main camera's frame (the driver's
// pipeline statistics, in thousands), counted with and without each pass: how
// many fragments each pass has the renderer shade, hidden or not. Drawn into
// the program's multisample target (KST_PROFILE_ANTIALIAS=1) the software
// renderer shades every block of fragments it rasterizes, so a pass's count
// there is its cost, whatever the depth test keeps.
struct InvocationCount : osg::Camera::DrawCallback {
    bool begin;
    std::shared_ptr<unsigned long long> count;
    InvocationCount(bool b, std::shared_ptr<unsigned long long> c) : begin(b), count(std::move(c)) {}
    void operator()(osg::RenderInfo&) const override {
        using Gen = void (*)(int, unsigned*);
        using Begin = void (*)(unsigned, unsigned);
        using End = void (*)(unsigned);
        using Get = void (*)(unsigned, unsigned, unsigned long long*);
        static Gen gen = Gen(osg::getGLExtensionFuncPtr("glGenQueries"));
        static Begin beginQuery = Begin(osg::getGLExtensionFuncPtr("glBeginQuery"));
        static End endQuery = End(osg::getGLExtensionFuncPtr("glEndQuery"));
        static Get get = Get(osg::getGLExtensionFuncPtr("glGetQueryObjectui64v"));
        static unsigned query = 0;
        constexpr unsigned kFragmentShaderInvocations = 0x82F4, kQueryResult = 0x8866;
        if (!gen || !beginQuery || !endQuery || !get) return;
        if (!query) gen(1, &query);
        if (begin) {
            beginQuery(kFragmentShaderInvocations, query);
        } else {
            endQuery(kFragmentShaderInvocations);
            get(query, kQueryResult, count.get());
        }
    }
};

void BM_PassInvocations(benchmark::State& state) {
    ProfileRun& r = profileRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    osg::Camera* cam = r.earth->mainView->getCamera();
    auto count = std::make_shared<unsigned long long>(0);
    cam->setInitialDrawCallback(new InvocationCount(true, count));
    cam->setFinalDrawCallback(new InvocationCount(false, count));
    r.frameMs();
    const unsigned long long whole = *count;
    for (auto _ : state) state.SetIterationTime(r.frameMs() / 1000.0);
    state.counters["whole_kinv"] = double(whole) / 1000.0;
    for (const Pass& pass : kProfiledPasses) {
        std::vector<std::pair<osg::ref_ptr<osg::Node>, osg::Node::NodeMask>> nodes;
        for (osg::Node* n : pass.nodes(*r.earth))
            if (n) nodes.emplace_back(n, n->getNodeMask());
        for (auto& n : nodes) n.first->setNodeMask(0);
        r.frameMs();
        const unsigned long long without = *count;
        for (auto& n : nodes) n.first->setNodeMask(n.second);
        r.frameMs();
        state.counters[std::string(pass.name) + "_kinv"] = (double(*count) - double(without)) / 1000.0;
    }
    cam->setInitialDrawCallback(nullptr);
    cam->setFinalDrawCallback(nullptr);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 360})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("PlainViewerTerrain", BM_PlainViewerTerrain, false)->Apply(sizes);
    benchmark::RegisterBenchmark("PlainViewerTerrainWithLandMask", BM_PlainViewerTerrain, true)->Apply(sizes);
    benchmark::RegisterBenchmark("WholeGlobeFrame", BM_WholeFrame)->Apply(sizes);
    benchmark::RegisterBenchmark("OceanOverLand", BM_OceanOverLand)->Apply(sizes);
    benchmark::RegisterBenchmark("StillSea", BM_StillSea)->Apply(sizes);
    benchmark::RegisterBenchmark("StillClouds", BM_StillClouds)->Apply(sizes);
    benchmark::RegisterBenchmark("CastersMap", BM_CastersMap)->Apply(sizes);
    benchmark::RegisterBenchmark("DriftingClouds", BM_DriftingClouds)->Apply(sizes);
    benchmark::RegisterBenchmark("CloudShellDraws", BM_CloudShellDraws)->Apply(sizes);
    benchmark::RegisterBenchmark("MainDrawables", BM_MainDrawables)->Apply(sizes);
    benchmark::RegisterBenchmark("FrameStages", BM_FrameStages)->Apply(sizes);
    benchmark::RegisterBenchmark("TerrainLoad", BM_TerrainLoad)->Apply(sizes);
    benchmark::RegisterBenchmark("TerrainCameras", BM_TerrainCameras)->Apply(sizes);
    benchmark::RegisterBenchmark("ReflectionDrawables", BM_ReflectionDrawables)->Apply(sizes);
    benchmark::RegisterBenchmark("WaterPixelUse", BM_WaterPixelUse)->Apply(sizes);
    benchmark::RegisterBenchmark("SkyPassDraw", BM_SkyPassDraw)->Apply(sizes);
    benchmark::RegisterBenchmark("WaterDraw", BM_WaterDraw)->Apply(sizes);
    benchmark::RegisterBenchmark("DropShadow", BM_DropShadow)->Apply(sizes);
    benchmark::RegisterBenchmark("FragmentUse", BM_FragmentUse)
        ->Args({640, 360, 0})->Args({640, 360, 1})->Args({640, 360, 2})->Args({640, 360, 3})
        ->Args({1280, 720, 0})->Args({1280, 720, 1})->Args({1280, 720, 2})->Args({1280, 720, 3})
        ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
    benchmark::RegisterBenchmark("PassInvocations", BM_PassInvocations)->Apply(sizes);
    benchmark::RegisterBenchmark("MilkyWayMesh", BM_MilkyWayMesh)
        ->Args({640, 360, 10})->Args({1280, 720, 10})->Args({1280, 720, 4})
        ->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(6.0);
    for (const TerrainPart& part : kTerrainParts)
        benchmark::RegisterBenchmark((std::string("Terrain/") + part.name).c_str(), BM_TerrainPart, part)->Apply(sizes);
    for (const Pass& pass : kProfiledPasses)
        benchmark::RegisterBenchmark((std::string("Pass/") + pass.name).c_str(), BM_Pass, pass)->Apply(sizes);
    benchmark::RunSpecifiedBenchmarks();
    cloudPrograms.clear();
    runs.clear();
    benchmark::Shutdown();
    return 0;
}
