// The Earth's map node: construction, rebuilds, shader functions, uniforms,
// material, the vertical-scale effect, land-mask slots, layer operations and
// the order of destruction.
#include "globe/earth.h"

#include <osg/Camera>
#include <osg/Material>
#include <osgViewer/View>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "globe/earth_internal.h"
#include "globe_fixtures.h"

namespace {

using KST::Earth;

// The folder scope is declared before the Earth in each of these tests, so it is destroyed after
// it and is still in place while the Earth is built, rebuilt and torn down.
TEST(EarthMapNode, ConstructionGivesMapNodeUniformsAndRegistration) {
    kst_test::GfxFolderScope gfx;
    Earth earth{geo::MapNodeOptions{}};
    ASSERT_TRUE(earth.mapNode.valid());
    EXPECT_EQ(earth.mapRoot->getNumChildren(), 1u);
    // Both pointers must name one object: the map node itself serves as the coordinate system
    // node, so a rebuild has to renew the two together.
    EXPECT_EQ(earth.coordinateSystemNode.get(), earth.mapNode.get());
    ASSERT_TRUE(earth.ellipsoid.valid());
    EXPECT_DOUBLE_EQ(earth.ellipsoid->getRadiusEquator(), osg::WGS_84_RADIUS_EQUATOR);
    EXPECT_EQ(earth.terrain.get(), earth.mapNode->getTerrain());
    EXPECT_FALSE(earth.viewer.valid());
    // The Earth adds itself to the end of this shared list. What is stored is its bare address,
    // which keeps nothing alive.
    EXPECT_EQ(KST::GraphicsSettings::listeners.back(), &earth);

    // The constructor's uniforms, in the order the map node's state set gets them.
    const struct {
        // The type is compared as well as the name, because an OSG uniform refuses a get or set of
        // another type: an int setter on a float uniform would leave the shader's value unchanged.
        const char* name;
        osg::Uniform::Type type;
    } uniforms[] = {{"WaterSpecular", osg::Uniform::FLOAT_VEC3}, {"WaterShininess", osg::Uniform::FLOAT},
                    {"Boundaries_layer", osg::Uniform::INT},    {"Boundaries_land", osg::Uniform::INT},
                    {"Boundaries_meer", osg::Uniform::INT},     {"Citynames_layer", osg::Uniform::INT},
                    {"Citylights_layer", osg::Uniform::INT},    {"Boundaries_color", osg::Uniform::FLOAT_VEC4},
                    {"Citynames_color", osg::Uniform::FLOAT_VEC4}, {"Citylights_color", osg::Uniform::FLOAT_VEC4},
                    {"landMaskUsed", osg::Uniform::FLOAT_VEC3}};
    // getStateSet, unlike getOrCreateStateSet, makes nothing, so a null here means the constructor
    // attached no state.
    osg::StateSet* ss = earth.mapNode->getStateSet();
    ASSERT_NE(ss, nullptr);
    for (const auto& u : uniforms) {
        osg::Uniform* found = ss->getUniform(u.name);
        ASSERT_NE(found, nullptr) << u.name;
        EXPECT_EQ(found->getType(), u.type) << u.name;
    }
    // The start value -2 is none of the expected ones, and get returns false on a type mismatch,
    // so a read that writes nothing cannot pass. The expected start is layer -1 (nothing
    // selected), with boundaries on for land (1) and off for sea (0).
    int i = -2;
    EXPECT_TRUE(ss->getUniform("Boundaries_layer")->get(i) && i == -1);
    EXPECT_TRUE(ss->getUniform("Boundaries_land")->get(i) && i == 1);
    EXPECT_TRUE(ss->getUniform("Boundaries_meer")->get(i) && i == 0);
    osg::Vec4f c;
    EXPECT_TRUE(ss->getUniform("Citylights_color")->get(c) && c == osg::Vec4f(1, 1, 1, 1));
    float f = 0;
    EXPECT_TRUE(ss->getUniform("WaterShininess")->get(f) && f == 100.0f);
    // A mode nobody has set reads as INHERIT, so OFF shows that culling was switched off
    // explicitly on the map node.
    EXPECT_EQ(ss->getMode(GL_CULL_FACE), osg::StateAttribute::OFF);
    auto* material = dynamic_cast<osg::Material*>(ss->getAttribute(osg::StateAttribute::MATERIAL));
    ASSERT_NE(material, nullptr);
    // Front and back are stored separately in an OSG material, and these checks sample one face
    // for each colour. None of the values is the OSG default: specular and emission, for instance,
    // start with alpha 1 there, while 0 is expected here.
    EXPECT_EQ(material->getDiffuse(osg::Material::BACK), osg::Vec4(1, 1, 1, 1));
    EXPECT_EQ(material->getAmbient(osg::Material::FRONT), osg::Vec4(1, 1, 1, 1));
    EXPECT_EQ(material->getSpecular(osg::Material::FRONT), osg::Vec4(0, 0, 0, 0));
    EXPECT_EQ(material->getEmission(osg::Material::BACK), osg::Vec4(0, 0, 0, 0));
}

TEST(EarthMapNode, SevenShaderFunctionsFromTheGfxFolder) {
    kst_test::GfxFolderScope gfx;
    ASSERT_TRUE(kst_test::GfxFolderScope::haveShaders());
    Earth earth{geo::MapNodeOptions{}};
    geo::VirtualProgram* vp = geo::VirtualProgram::get(earth.mapNode->getStateSet());
    ASSERT_NE(vp, nullptr);
    using L = geo::ShaderComp::FunctionLocation;
    // Two, three and two names make up the seven functions. Each list is compared whole, so an
    // extra function at one of these locations fails as surely as a lost one.
    const struct {
        L location;
        std::vector<std::string> names;
    } rows[] = {
        {geo::ShaderComp::LOCATION_VERTEX_MODEL, {"ocean_setup", "reflection_setup"}},
        {geo::ShaderComp::LOCATION_VERTEX_VIEW, {"CitiesBoundariesLights_setup", "atmo_setup", "shadow_setup"}},
        {geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, {"CitiesBoundariesLights_apply", "atmo_apply"}},
    };
    for (const auto& r : rows) {
        std::vector<std::string> names = vp->getFunctionNames(r.location);
        // Sorting removes any dependence on the order the program returns. The expected lists must
        // be kept in byte order, where capitals come first: CitiesBoundariesLights_setup stands
        // before atmo_setup.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, r.names) << "location " << int(r.location);
    }
    std::map<std::string, geo::VirtualProgram::Entry> entries;
    vp->copyEntriesInto(entries);
    for (const auto& [name, e] : entries) {
        EXPECT_EQ(e.order, 1.0f) << name;
        // rfind with position 0 can match only at the very start, so this is a starts-with test.
        // The next search begins at 1 to skip that directive and find a second one, which GLSL
        // does not accept after other code.
        EXPECT_EQ(e.source.rfind("#version 330 compatibility\n", 0), 0u) << name;
        EXPECT_EQ(e.source.find("#version", 1), std::string::npos) << name;
        // The map key is the name the program calls, so the source has to contain a function of
        // exactly that name.
        EXPECT_NE(e.source.find("void " + name + "("), std::string::npos) << name;
    }
    // atmo_apply joins the shadow helpers in front of its own file.
    const std::string& apply = entries.at("atmo_apply").source;
    // GLSL needs a function declared before its use, hence the order. If the helper were absent,
    // find would give npos, the largest value, and the comparison would fail; the loop above has
    // already checked that atmo_apply itself is there.
    EXPECT_LT(apply.find("kst_terrainShadowFactor(bool unshadowed)\n{"), apply.find("void atmo_apply("));
}

// The lights layer as the map layers add it: shared, its tiles bound to the
// terrain's sampler of the lights (no tiles in its store here).
osg::ref_ptr<geo::ImageLayer> sharedLightsLayer() {
    geo::MBTilesTileSourceOptions store;
    store.url() = std::string("no_such_folder/VADI.mbtiles");
    store.format() = std::string("JXL");
    geo::ImageLayerOptions options("VADI", store);
    options.shared() = true;
    // The test below recognises the drawing function by this sampler name in its source, so the
    // two strings must stay the same.
    options.shareTexUniformName() = std::string("textureCitiesBoundariesLightsLayer");
    options.shareTexMatUniformName() = std::string("vadiMat");
    return new geo::ImageLayer(options);
}

// The map's boundaries, city names and city lights are drawn by a function of
// the terrain's program that reads their layer's texture; with all of them off,
// or without that layer in the map (a build with no lights store installed:
// its sampler would be bound to nothing), the program is made with an empty
// function of that name instead, and made again as a setter switches one on or
// the last one off, and as the layer comes or goes.
TEST(EarthMapNode, LayerLightsFunctionOnlyWhileOneOfThemShows) {
    kst_test::GfxFolderScope gfx;
    ASSERT_TRUE(kst_test::GfxFolderScope::haveShaders());
    Earth earth{geo::MapNodeOptions{}};
    osg::ref_ptr<geo::ImageLayer> lights = sharedLightsLayer();
    // The program is looked up again on each call, so the check also holds after createMap has
    // replaced the map node. The function must exist in both forms, and only the sampler's name in
    // its text tells the drawing form from the empty one.
    const auto readsLayer = [&] {
        std::map<std::string, geo::VirtualProgram::Entry> entries;
        geo::VirtualProgram::get(earth.mapNode->getStateSet())->copyEntriesInto(entries);
        const std::string& source = entries.at("CitiesBoundariesLights_apply").source;
        EXPECT_NE(source.find("void CitiesBoundariesLights_apply("), std::string::npos);
        return source.find("textureCitiesBoundariesLightsLayer") != std::string::npos;
    };
    EXPECT_FALSE(readsLayer()) << "nothing shown at construction";
    // The steps form one sequence and each starts from the state the last one left, so they cannot
    // be reordered. City lights 0 stays set while the layer is added and removed, giving true,
    // then false. From the fourth step on the layer stays in the map, and only the setters decide.
    // Layers 0, 3 and 15 count as shown, -1 and 16 as off. The two style calls differ only in
    // their last argument, 0 or 1.
    const struct {
        const char* step;
        std::function<void()> set;
        bool reads;
    } kSteps[] = {
        {"city lights layer 0 without the layer", [&] { earth.setCitylightsLayer(0); }, false},
        {"the lights layer added", [&] { earth.addImageLayer(lights.get()); }, true},
        {"the lights layer removed", [&] { earth.removeImageLayer(lights.get()); }, false},
        {"city lights off, the layer added", [&] { earth.setCitylightsLayer(-1), earth.addImageLayer(lights.get()); },
         false},
        {"boundaries layer 3", [&] { earth.setBoundariesLayer(3); }, true},
        {"boundaries neither on land nor at sea", [&] { earth.setBoundariesStyle(1, 0, 0, 1, 0); }, false},
        {"boundaries on land", [&] { earth.setBoundariesStyle(1, 0, 0, 1, 1); }, true},
        {"boundaries layer unset", [&] { earth.setBoundariesLayer(16); }, false},
        {"city names layer 0", [&] { earth.setCitynamesLayer(0); }, true},
        {"city lights layer 15 too", [&] { earth.setCitylightsLayer(15); }, true},
        {"city names off", [&] { earth.setCitynamesLayer(-1); }, true},
        {"city lights off", [&] { earth.setCitylightsLayer(-1); }, false},
    };
    for (const auto& s : kSteps) {
        s.set();
        EXPECT_EQ(readsLayer(), s.reads) << s.step;
    }
    // The loop ends with the layer in the map and everything switched off. Layer 2 is set before
    // the rebuild, so the new node's program has to take up the held setting without another
    // setter call.
    earth.setCitylightsLayer(2);
    earth.createMap(earth.mapNodeOptions, false);
    EXPECT_TRUE(readsLayer()) << "a rebuilt map node with the lights layer shown";
    // City lights stay at 2 here, so the missing layer alone must account for the empty function
    // after the next rebuild.
    earth.removeImageLayer(lights.get());
    earth.createMap(earth.mapNodeOptions, false);
    EXPECT_FALSE(readsLayer()) << "a rebuilt map node without the lights layer";
}

TEST(EarthMapNode, ShaderTextsJoinUnderOneVersionLine) {
    // An empty part adds nothing. Each part's version line is taken out, even behind leading
    // spaces, and one is put in front. With no such line in any part, none is invented: "x" and
    // "y\n" give "xy\n". In the last row the line comes from the second part and lacks a newline,
    // yet ends up first, with one.
    const struct {
        std::vector<std::string> parts;
        std::string joined;
    } rows[] = {
        {{"", "#version 330 compatibility\nvoid f();\n"}, "#version 330 compatibility\nvoid f();\n"},
        {{"#version 330 compatibility\n#define A 1\n", "  #version 330 compatibility\nA;\n"},
         "#version 330 compatibility\n#define A 1\nA;\n"},
        {{"x", "y\n"}, "xy\n"},
        {{"#define B\n", "#version 330 compatibility"}, "#version 330 compatibility\n#define B\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(KST::joinShaderTexts(r.parts), r.joined);
}

TEST(EarthMapNode, RebuildsKeepOneChildWithShadowBitsClear) {
    kst_test::GfxFolderScope gfx;
    Earth earth{geo::MapNodeOptions{}};
    // The layer goes in before the rebuilds, so finding it at index 0 afterwards shows that the
    // map's layers carry over.
    osg::ref_ptr<geo::ImageLayer> layer = new geo::ImageLayer("a", geo::MBTilesTileSourceOptions());
    earth.addImageLayer(layer.get());
    // The first pass replaces the node made by the constructor, the second one made by a rebuild,
    // so leftovers of an earlier rebuild would show as a second child or effect.
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        // This is only an address to compare with; the old node may be deleted by createMap, so it
        // must not be dereferenced afterwards.
        geo::MapNode* before = earth.mapNode.get();
        earth.createMap(geo::MapNodeOptions{}, false);
        ASSERT_NE(earth.mapNode.get(), before);
        ASSERT_EQ(earth.mapRoot->getNumChildren(), 1u);
        EXPECT_EQ(earth.mapRoot->getChild(0), earth.mapNode.get());
        // The two mask checks together fix the value: bits 7 and 15 are clear and the other bits
        // are set, which makes 0xFFFF7F7F.
        EXPECT_EQ(earth.mapNode->getNodeMask() & 0x8080u, 0u);
        EXPECT_EQ(earth.mapNode->getNodeMask() | 0x8080u, 0xFFFFFFFFu);
        EXPECT_EQ(earth.mapNode->getMap()->getImageLayerIndex(layer.get()), 0);
        // One vertical-scale effect per map node, on its terrain engine.
        const auto& effects = earth.mapNode->getTerrainEngine()->getEffects();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].get(), earth.verticalScale.get());
    }
    // The scale is set after the rebuilds and read from the current engine's state set, so an
    // effect still tied to an earlier engine would leave this uniform unchanged.
    earth.setVerticalScale(2.0f);
    float scale = 0;
    earth.mapNode->getTerrainEngine()->getStateSet()->getUniform(geo::VerticalScaleRex::kUniformName)->get(scale);
    EXPECT_EQ(scale, 2.0f);
    EXPECT_EQ(earth.getVerticalScale(), 2.0f);
    // copyOptions true takes the given options; false keeps the held ones.
    geo::RexTerrainEngineOptions rex;
    geo::MapNodeOptions withRex;
    withRex.setTerrainOptions(rex);
    earth.createMap(withRex, false);
    // Both calls are given the rex options, and the driver name shows which set was used: mp comes
    // from the held options, rex from the argument.
    EXPECT_EQ(earth.mapNode->getMapNodeOptions().getTerrainOptions().driver().get(), "mp");
    earth.createMap(withRex, true);
    EXPECT_EQ(earth.mapNode->getMapNodeOptions().getTerrainOptions().driver().get(), "rex");
}

// This reads the Earth's own uniform, not the one found in the state set; the end of the next test
// checks that they are the same object.
osg::Vec3f landMaskUsed(Earth& e) {
    osg::Vec3f v;
    e.landMaskUsedUniform->get(v);
    return v;
}

TEST(EarthMapNode, LandMaskSlots) {
    kst_test::GfxFolderScope gfx;
    Earth earth{geo::MapNodeOptions{}};
    osg::ref_ptr<geo::ImageLayer> mask = new geo::ImageLayer("mask", geo::MBTilesTileSourceOptions());
    osg::ref_ptr<geo::ImageLayer> other = new geo::ImageLayer("other", geo::MBTilesTileSourceOptions());
    earth.addImageLayer(mask.get());
    earth.addImageLayer(other.get());
    geo::Map* map = earth.mapNode->getMap();

    // Slot n drives component n of the vector, so slot 1 gives (0, 1, 0), and adding slot 2 gives
    // (0, 1, 1). The valid slots are 0 to 2.
    earth.setLandMaskLayer(mask.get(), 1);
    EXPECT_EQ(landMaskUsed(earth), osg::Vec3f(0, 1, 0));
    EXPECT_EQ(earth.landMaskLayers[1].get(), mask.get());
    earth.setLandMaskLayer(other.get(), 3);   // out of range: nothing
    earth.setLandMaskLayer(other.get(), -1);
    EXPECT_EQ(landMaskUsed(earth), osg::Vec3f(0, 1, 0));
    earth.setLandMaskLayer(other.get(), 2);
    EXPECT_EQ(landMaskUsed(earth), osg::Vec3f(0, 1, 1));
    earth.setLandMaskLayer(nullptr, 0);       // empty slot: only its component
    EXPECT_EQ(landMaskUsed(earth), osg::Vec3f(0, 1, 1));
    // Both layers are still in the map, so clearing the empty slot removed nothing.
    EXPECT_EQ(map->getImageLayers().size(), 2u);
    earth.setLandMaskLayer(nullptr, 1);       // removes the layer from the map
    EXPECT_EQ(landMaskUsed(earth), osg::Vec3f(0, 0, 1));
    // An index of -1 is the map's answer for a layer it does not hold.
    EXPECT_EQ(map->getImageLayerIndex(mask.get()), -1);
    EXPECT_FALSE(earth.landMaskLayers[1].valid());
    // The slots survive a rebuild, so does the uniform on the new map node.
    earth.createMap(geo::MapNodeOptions{}, false);
    EXPECT_EQ(earth.landMaskLayers[2].get(), other.get());
    // The addresses are compared, not the values: the rebuild attaches the same uniform object to
    // the new state set, so later slot changes reach the shader without further wiring.
    EXPECT_EQ(earth.mapNode->getStateSet()->getUniform("landMaskUsed"), earth.landMaskUsedUniform.get());
}

TEST(EarthMapNode, LayerOperationsAndRenderSetters) {
    kst_test::GfxFolderScope gfx;
    Earth earth{geo::MapNodeOptions{}};
    geo::Map* map = earth.mapNode->getMap();
    osg::ref_ptr<geo::ImageLayer> a = new geo::ImageLayer("a", geo::MBTilesTileSourceOptions());
    osg::ref_ptr<geo::ImageLayer> b = new geo::ImageLayer("b", geo::MBTilesTileSourceOptions());
    osg::ref_ptr<geo::ElevationLayer> h = new geo::ElevationLayer("h", geo::MBTilesTileSourceOptions());
    earth.addImageLayer(a.get());
    earth.addImageLayer(b.get());
    // A null layer is ignored. The count below depends on it: two layers added and one removed
    // leave 1.
    earth.addImageLayer(nullptr);
    earth.addElevationLayer(h.get());
    earth.moveImageLayer(b.get(), 0);
    EXPECT_EQ(map->getImageLayerIndex(b.get()), 0);
    earth.removeImageLayer(a.get());
    earth.removeElevationLayer(h.get());
    EXPECT_EQ(map->getImageLayers().size(), 1u);
    EXPECT_TRUE(map->getElevationLayers().empty());

    earth.setBoundariesLayer(3);
    earth.setCitynamesLayer(4);
    // The value 16 reaches the uniform as given; the setter does not clamp it.
    earth.setCitylightsLayer(16);
    earth.setWaterShininess(50.0f);
    earth.setWaterSpecular(osg::Vec3f(0, 0, 0));
    earth.setOceanSpecularStrength(1.0f);  // no ocean: nothing, no failure
    int i = 0;
    osg::StateSet* ss = earth.mapNode->getStateSet();
    EXPECT_TRUE(ss->getUniform("Boundaries_layer")->get(i) && i == 3);
    EXPECT_TRUE(ss->getUniform("Citynames_layer")->get(i) && i == 4);
    EXPECT_TRUE(ss->getUniform("Citylights_layer")->get(i) && i == 16);
    // It starts at ones because the expected value is zero, which a default vector would already
    // hold.
    osg::Vec3f spec(1, 1, 1);
    EXPECT_TRUE(ss->getUniform("WaterSpecular")->get(spec) && spec == osg::Vec3f(0, 0, 0));
}

TEST(EarthMapNode, PostDrawCallbacksOfBothViewsAreCleared) {
    kst_test::GfxFolderScope gfx;
    Earth earth{geo::MapNodeOptions{}};
    earth.clearPostDrawCallbacks();  // no views yet: nothing
    earth.mainView = new osgViewer::View;
    earth.postView = new osgViewer::View;
    // Each camera gets a callback first, so the null pointers below can only come from a later
    // clearing. The test makes no clearing call of its own after this: createMap has to do it.
    for (osgViewer::View* v : {earth.mainView.get(), earth.postView.get()})
        v->getCamera()->setPostDrawCallback(new osg::Camera::DrawCallback);
    earth.createMap(geo::MapNodeOptions{}, false);
    EXPECT_EQ(earth.mainView->getCamera()->getPostDrawCallback(), nullptr);
    EXPECT_EQ(earth.postView->getCamera()->getPostDrawCallback(), nullptr);
}

// A group that writes its name into a shared log when it is deleted.
struct LoggedGroup : osg::Group {
    // The log is held by reference, so the vector must outlive the group.
    LoggedGroup(const char* n, std::vector<std::string>& l) : name(n), log(l) {}
    // OSG deletes an object when its last reference goes, so the entry marks the moment the Earth
    // lets go of the group.
    ~LoggedGroup() override { log.push_back(name); }
    std::string name;
    std::vector<std::string>& log;
};

TEST(EarthMapNode, MembersAreReleasedInReverseDeclarationOrder) {
    kst_test::GfxFolderScope gfx;
    // Being static, the vector can be used by the lambdas below without a capture and outlives the
    // groups. It also keeps its content if the test is run again in one process, hence the clear.
    static std::vector<std::string> log;
    log.clear();
    // The services are global. They are copied here and put back at the end, or later tests would
    // write into this log.
    KST::EarthServices saved = KST::earthServices;
    KST::earthServices.clearModelCache = [] { log.push_back("models"); };
    KST::earthServices.clearImageTextureCache = [] { log.push_back("images"); };
    KST::earthServices.clearModelTextureCache = [] { log.push_back("model textures"); };
    {
        auto* earth = new Earth(geo::MapNodeOptions{});
        // The groups are assigned in another order than the one expected at the end, so the result
        // reflects the member declarations and not the assignments. The Earth holds the only
        // reference to each.
        earth->objectsGroup = new LoggedGroup("objectsGroup", log);
        earth->ocean = new LoggedGroup("ocean", log);
        earth->ephemeris = new LoggedGroup("ephemeris", log);
        earth->reflectionGroup = new LoggedGroup("reflectionGroup", log);
        delete earth;
    }
    // The three caches are cleared before any of these groups is released. C++ destroys members
    // from the last declared to the first, so moving one of these members in the class changes
    // this list.
    EXPECT_EQ(log, (std::vector<std::string>{"models", "images", "model textures", "ocean", "reflectionGroup",
                                             "ephemeris", "objectsGroup"}));
    KST::earthServices = saved;
}

TEST(EarthMapNode, ClockAndGfxFolder) {
    // Backslashes become forward slashes and a closing slash is added; the second path already
    // ends in one and gets no other.
    KST::setGfxFolder(u"C:\\Program Files\\Kestrane\\gfx");
    EXPECT_EQ(KST::getGfxFolder(), "C:/Program Files/Kestrane/gfx/");
    KST::setGfxFolder(u"/opt/kst/gfx/");
    EXPECT_EQ(KST::getGfxFolder(), "/opt/kst/gfx/");
    // A file that cannot be found gives an empty text, not an exception.
    EXPECT_EQ(KST::readShaderSource("/opt/kst/gfx/none.glsl"), "");
    KST::setGfxFolder(u"");

    kst_test::GfxFolderScope gfx;
    Earth earth{geo::MapNodeOptions{}};
    EXPECT_TRUE(earth.clockRunning);
    // The time is made non-zero so that the reset to 0 below can be seen.
    earth.simulationTime = 12.5;
    earth.stopClock();
    EXPECT_FALSE(earth.clockRunning);
    // The clock is started again so that the stopped state below can only come from resetClock,
    // which both halts the clock and zeroes the time.
    earth.startClock();
    earth.resetClock();
    EXPECT_FALSE(earth.clockRunning);
    EXPECT_EQ(earth.simulationTime, 0.0);
    EXPECT_EQ(earth.fieldOfView, 30.0f);
    EXPECT_EQ(earth.sunTexturePath, "gfx/flares/sun.png");
    // The class is worked out from the renderer's name alone, given here in lower case.
    EXPECT_EQ(KST::rendererClassOf("mesa intel(r) uhd graphics"), 3);
    EXPECT_EQ(KST::rendererClassOf("amd radeon rx 6600"), 2);
    EXPECT_EQ(KST::rendererClassOf("llvmpipe (llvm 15.0.6, 256 bits)"), 1);
}

}  // namespace
