// The precomputed atmosphere on the Earth's map node (no display needed): the
// program builder, the set-up's textures, uniforms and pass, a second set-up,
// damaged table files, the colour target's resize, the Milky Way sphere and
// the alternative set-ups.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <osg/Camera>
#include <osg/CullFace>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>
#include <osg/Texture3D>
#include <osgDB/WriteFile>

#include "globe/earth.h"
#include "platform/platform.h"
#include "sky/atmosphere/atmosphere.h"
#include "sky/atmosphere/atmosphere_shaders.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"

using namespace KST;

namespace {

// Builds an Earth and reads back the state sets, textures, uniforms and nodes that the atmosphere
// set-up left on it; nothing is drawn. Each test that needs an Earth first makes an
// AtmosphereFolder, because the Earth's constructor already runs the set-up and reads the tables
// from the process-wide graphics folder. The folder holds links, so a test can take a table away
// or replace it without touching the build's data. Declared before the Earth, it also outlives it.
// The remaining tests call the panorama reader and the alternative set-ups directly, without an
// Earth.
std::filesystem::path buildGfx() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    // Without KST_BINARY_DIR the tables are looked for in data/gfx under the working directory.
    return std::filesystem::path(bin ? bin : ".") / "data" / "gfx";
}

// A graphics folder of its own holding links to the build's tables (and the
// build's other files), removed afterwards.
class AtmosphereFolder {
public:
    // The process id keeps test programs running side by side apart. Within one process the name
    // is the same every time, so only one AtmosphereFolder may exist at once: a second would throw
    // on creating links that are already there.
    AtmosphereFolder() : path_(std::filesystem::temp_directory_path() / ("kst_atmo_nodes_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
        // Removing one of these links leaves the build's table alone, but writing to it or
        // resizing it would go through to that table. A test that needs a damaged table has to
        // remove the link first and create a file of its own.
        for (const char* name : {"transmittance.raw", "irradiance.raw", "inscatter.raw"})
            std::filesystem::create_symlink(buildGfx() / name, path_ / name);
        setGfxFolder(programPath(path_).c_str());
        installAtmosphereServices();
    }
    // The destructor first moves the global setting off this path, then deletes the folder.
    // remove_all deletes the links themselves and does not follow them.
    ~AtmosphereFolder() {
        setGfxFolder(u"");
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Gives -1 when the uniform is absent or its type does not fit, since get() then leaves v as it
// was. An expectation of any other value therefore also proves that the uniform exists. The state
// set itself must not be null.
float uniformFloat(const osg::StateSet* ss, const char* name) {
    float v = -1;
    const osg::Uniform* u = ss->getUniform(name);
    if (u) u->get(v);
    return v;
}
// Works like uniformFloat. As no texture unit is negative, a check for >= 0 on a sampler means
// that the sampler was set.
int uniformInt(const osg::StateSet* ss, const char* name) {
    int v = -1;
    const osg::Uniform* u = ss->getUniform(name);
    if (u) u->get(v);
    return v;
}

}  // namespace

// The cases cover a header supplied by the builder, a caller's prefix in its place, and neither.
// The vertex and fragment texts must differ in their define, through which one shared source can
// serve both stages.
TEST(AtmosphereProgram, BuilderPrefixesAndHeader) {
    const struct {
        bool noHeader;
        const char* prefix;
        const char* vertexStart;
        const char* fragmentStart;
    } cases[] = {{false, "", "#version 330\n//", "#version 330\n//"},
                 {true, "#version 150\n", "#version 150\n#define _VERTEX_\nbody", "#version 150\n#define _FRAGMENT_\nbody"},
                 {true, "", "#define _VERTEX_\nbody", "#define _FRAGMENT_\nbody"}};
    for (const auto& c : cases) {
        const ShaderTexts t = buildShaderTexts("body", c.noHeader, c.prefix);
        // rfind with position 0 can match only at the start, so this is a "starts with" test that
        // does not search the whole text.
        EXPECT_EQ(t.vertex.rfind(c.vertexStart, 0), 0u) << t.vertex;
        EXPECT_EQ(t.fragment.rfind(c.fragmentStart, 0), 0u) << t.fragment;
        EXPECT_EQ(t.vertex.substr(t.vertex.size() - 4), "body");
    }
    const ShaderTexts withHeader = buildShaderTexts("x", false, "P\n");
    // The searched text is 19 characters long: a newline, the 16 of "#define _VERTEX_", another
    // newline and "x". Finding it at size - 19 puts the define on its own line directly before the
    // body, with nothing after it.
    EXPECT_EQ(withHeader.vertex.find("\n#define _VERTEX_\nx"), withHeader.vertex.size() - 19);
    AtmosphereFolder folder;
    Earth earth{geo::MapNodeOptions{}};
    osg::ref_ptr<osg::Program> program;
    buildShaderProgram(earth, program, "body", true, true, "");
    ASSERT_TRUE(program.valid());
    ASSERT_EQ(program->getNumShaders(), 2u);
    EXPECT_EQ(program->getShader(0)->getType(), osg::Shader::VERTEX);
    EXPECT_EQ(program->getShader(1)->getShaderSource(), "#define _FRAGMENT_\nbody");
    // The shared texts carry no version line and start with a newline.
    for (const char* text : {atmosphereHeadSource, atmosphereModelSource, atmosphereScatteringSource, skyPassSource}) {
        EXPECT_EQ(text[0], '\n');
        // GLSL accepts #version only ahead of all other code, so a version line inside a shared
        // text would break any shader that joins the text on after something else.
        EXPECT_EQ(std::string(text).find("#version"), std::string::npos);
    }
}

TEST(AtmosphereSetUp, TablesUniformsAndPassOnTheMapNode) {
    AtmosphereFolder folder;
    Earth earth{geo::MapNodeOptions{}};
    ASSERT_TRUE(earth.atmosphereNode.valid());
    EXPECT_TRUE(atmosphereTablesLoaded(earth));
    EXPECT_EQ(earth.atmosphereNode->getNodeMask(), ~0u);
    EXPECT_TRUE(earth.mapNode->containsNode(earth.atmosphereNode.get()));
    // These sizes agree with the byte counts in the damaged-table test: 256 x 64 texels of three
    // floats are 196608 bytes, 64 x 16 of three floats are 12288, and 256 x 128 x 32 of four
    // floats are 16777216.
    const struct {
        const osg::Image* image;
        int s, t, r;
    } images[] = {{earth.transmittanceTexture->getImage(), 256, 64, 1},
                  {earth.irradianceTexture->getImage(), 64, 16, 1},
                  {earth.inscatterTexture->getImage(), 256, 128, 32}};
    for (const auto& i : images) {
        ASSERT_NE(i.image, nullptr);
        EXPECT_EQ(i.image->s(), i.s);
        EXPECT_EQ(i.image->t(), i.t);
        EXPECT_EQ(i.image->r(), i.r);
    }
    // With a repeating wrap, filtering at the table's border would mix in values from the opposite
    // edge.
    EXPECT_EQ(earth.transmittanceTexture->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP_TO_EDGE);
    EXPECT_EQ(earth.inscatterTexture->getInternalFormat(), GLint(GL_RGBA32F_ARB));
    ASSERT_TRUE(earth.atmosphereColorTarget.valid());
    auto* target = dynamic_cast<osg::Texture2D*>(earth.atmosphereColorTarget.get());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getTextureWidth(), 654);
    EXPECT_EQ(target->getTextureHeight(), 367);

    // Every shader under the map node sees the uniforms and the two tables.
    const osg::StateSet* map = earth.mapNode->getStateSet();
    // The exact comparison holds because this number is itself a float: it is a multiple of
    // 4194304, the step between floats of that size.
    EXPECT_EQ(uniformFloat(map, "fOuterRadius2"), 42740087783424.0f);
    EXPECT_EQ(uniformFloat(map, "hdrExposure"), 0.4f);
    EXPECT_EQ(uniformFloat(map, "Rg"), 6360.0f);
    EXPECT_EQ(uniformInt(map, "RES_MU_S"), 32);
    EXPECT_EQ(uniformInt(map, "oceanSampler"), 9);
    EXPECT_EQ(uniformInt(map, "oceanSampleCount"), 0) << "the fallback ocean image is bound but not read";
    EXPECT_NE(map->getTextureAttribute(9, osg::StateAttribute::TEXTURE), nullptr);
    EXPECT_GE(uniformInt(map, "glareSampler"), 0);
    // Three things have to agree for each table: the sampler uniform, the unit recorded in the
    // Earth and the texture bound on that unit. If one of them moved alone, the shaders would
    // sample some other texture.
    EXPECT_EQ(uniformInt(map, "transmittanceSampler"), earth.transmittanceUnit);
    EXPECT_EQ(uniformInt(map, "inscatterSampler"), earth.inscatterUnit);
    EXPECT_GE(earth.transmittanceUnit, 0);
    EXPECT_NE(earth.transmittanceUnit, earth.inscatterUnit);
    EXPECT_EQ(map->getTextureAttribute(earth.transmittanceUnit, osg::StateAttribute::TEXTURE),
              earth.transmittanceTexture.get());
    EXPECT_EQ(map->getTextureAttribute(earth.inscatterUnit, osg::StateAttribute::TEXTURE), earth.inscatterTexture.get());
    // The pointers are compared, not the values: the map node must hold the Earth's own uniform
    // object, so that a later change through the Earth reaches the shaders.
    EXPECT_EQ(map->getUniform("worldSunDir"), earth.worldSunDirUniform.get());
    EXPECT_EQ(map->getUniform("u_groundAtmoStrength"), earth.groundAtmoStrengthUniform.get());
    EXPECT_EQ(map->getAttribute(osg::StateAttribute::DEPTH), nullptr) << "depth and program stay on the pass";

    // The pass: a nested camera drawing one triangle after the scene, on the far plane.
    const osg::StateSet* pass = earth.atmosphereNode->getStateSet();
    ASSERT_NE(pass, nullptr);
    EXPECT_NE(pass->getAttribute(osg::StateAttribute::PROGRAM), nullptr);
    auto* depth = dynamic_cast<const osg::Depth*>(pass->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    // The cleared depth is normally 1.0 and the pass lies at that same depth, so LESS would reject
    // it even where the sky is empty. LEQUAL lets it through there and still keeps it behind
    // nearer objects.
    EXPECT_EQ(depth->getFunction(), osg::Depth::LEQUAL);
    EXPECT_TRUE(depth->getWriteMask());
    osg::Camera* camera = earth.atmosphereNode->asGroup()->getChild(0)->asCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getRenderOrder(), osg::Camera::NESTED_RENDER);
    EXPECT_EQ(camera->getRenderOrderNum(), 1);
    // A nested camera that cleared colour or depth would wipe out the scene drawn before it.
    EXPECT_EQ(camera->getClearMask(), 0u);
    EXPECT_TRUE(earth.preAtmosphereGeode.valid());
    EXPECT_EQ(earth.preAtmosphereGeode->getNumParents(), 0u) << "kept outside the scene";
}

TEST(AtmosphereSetUp, SecondSetUpOpensNoFileAndMakesANewPass) {
    AtmosphereFolder folder;
    Earth earth{geo::MapNodeOptions{}};
    const osg::Image* first = earth.inscatterTexture->getImage();
    // The reference keeps the old pass alive through the rebuild. Otherwise a new node could be
    // allocated at the same address and the pointer comparison below would mean nothing.
    osg::ref_ptr<osg::Node> firstPass = earth.atmosphereNode;
    const int firstUnit = earth.transmittanceUnit;
    for (const char* name : {"transmittance.raw", "irradiance.raw", "inscatter.raw"})
        std::filesystem::remove(folder.path() / name);
    // With the links gone, any attempt to read a table again would print a message, as the
    // damaged-table test shows. An empty capture thus proves that the loaded images were used
    // again.
    testing::internal::CaptureStderr();
    // Set before the rebuild, so the value can reach the new map node only if createMap carries it
    // over.
    earth.setGroundAtmosphereStrength(0.25f);
    earth.createMap(earth.mapNodeOptions, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(earth.inscatterTexture->getImage(), first);
    EXPECT_TRUE(atmosphereTablesLoaded(earth));
    EXPECT_NE(earth.atmosphereNode.get(), firstPass.get());
    EXPECT_NE(earth.atmosphereNode->getStateSet(), firstPass->getStateSet());
    EXPECT_EQ(uniformFloat(earth.mapNode->getStateSet(), "u_groundAtmoStrength"), 0.25f) << "kept across rebuilds";
    EXPECT_GE(firstUnit, 0);
}

// A map node built again over a map that already holds an image layer (a
// project's layers, a quality change) keeps the tables on their units; the
// layer gets a unit of its own once the new terrain has run its first frame.
TEST(AtmosphereSetUp, MapNodeBuiltAgainKeepsTheTablesUnits) {
    AtmosphereFolder folder;
    Earth earth{geo::MapNodeOptions{}};
    const int transmittance = earth.transmittanceUnit, inscatter = earth.inscatterUnit;
    ASSERT_GE(transmittance, 0);
    geo::MBTilesTileSourceOptions store;
    // The file does not exist and need not: the layer is there to claim a texture unit, not to
    // deliver pictures.
    store.url() = (folder.path() / "no_such_map.mbtiles").string();
    earth.addImageLayer(new geo::ImageLayer("base", store));
    earth.createMap(earth.mapNodeOptions, false);
    auto* engine = dynamic_cast<geo::QuadtreeTerrainEngine*>(earth.mapNode->getTerrainEngine());
    ASSERT_NE(engine, nullptr);
    // There is no viewer to run a frame, so the terrain's update is called by hand; the layer's
    // unit is read only after it.
    engine->update();
    EXPECT_EQ(earth.transmittanceUnit, transmittance);
    EXPECT_EQ(earth.inscatterUnit, inscatter);
    const osg::StateSet* map = earth.mapNode->getStateSet();
    EXPECT_EQ(uniformInt(map, "transmittanceSampler"), transmittance);
    EXPECT_EQ(uniformInt(map, "inscatterSampler"), inscatter);
    const osg::StateSet* terrain = engine->getStateSet();
    ASSERT_NE(terrain, nullptr);
    // The layer's sampler sits on the terrain engine's state set, below the map node. State lower
    // in the graph replaces inherited state on the same unit, so a shared unit would hide a table
    // from the terrain's shaders.
    const int layerUnit = uniformInt(terrain, "oe_layer_tex0");
    EXPECT_GE(layerUnit, 0);
    for (int unit : {transmittance, inscatter, uniformInt(map, "glareSampler")})
        EXPECT_NE(layerUnit, unit) << "the layer took a table's unit";
}

// A damaged table is named with its sizes; the pass stays off and neutral tables stand in.
TEST(AtmosphereSetUp, DamagedTablesGiveAMessageAndNeutralTables) {
    // Two of the files are off by a single byte in either direction, so the size check has to be
    // exact and not just a minimum.
    const struct {
        const char* name;
        const char* file;
        long bytes;  // -1: missing
        const char* found;
    } cases[] = {{"missing", "irradiance.raw", -1, "expected 12288 bytes, found 0"},
                 {"one byte short", "inscatter.raw", 16777215, "expected 16777216 bytes, found 16777215"},
                 {"one byte long", "transmittance.raw", 196609, "expected 196608 bytes, found 196609"}};
    for (const auto& c : cases) {
        // A fresh folder for each case, so that damage from one case does not carry over into the
        // next.
        AtmosphereFolder folder;
        // The link has to go before a file is written under its name, or the resize below would
        // change the build's own table.
        std::filesystem::remove(folder.path() / c.file);
        if (c.bytes >= 0) {
            { std::ofstream touch(folder.path() / c.file); }
            // The stream above is closed by the end of its block, leaving an empty file that is
            // then extended to the wanted size. Its content plays no part in the case; only its
            // length is off.
            std::filesystem::resize_file(folder.path() / c.file, uintmax_t(c.bytes));
        }
        testing::internal::CaptureStderr();
        Earth earth{geo::MapNodeOptions{}};
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.file), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find(c.found), std::string::npos) << c.name << ": " << err;
        // One newline means one message for the whole set-up, not one for each table.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name;
        EXPECT_FALSE(atmosphereTablesLoaded(earth)) << c.name;
        ASSERT_TRUE(earth.atmosphereNode.valid());
        EXPECT_EQ(earth.atmosphereNode->getNodeMask(), 0u) << c.name;
        // These checks run for every case, so a fault in one table replaces the others too: with
        // only irradiance.raw gone, transmittance still reads 1 (nothing absorbed) and inscatter 0
        // (nothing added).
        const float* t = reinterpret_cast<const float*>(earth.transmittanceTexture->getImage()->data());
        const float* s = reinterpret_cast<const float*>(earth.inscatterTexture->getImage()->data());
        EXPECT_EQ(t[0], 1.0f);
        EXPECT_EQ(s[3], 0.0f);
        // The real table is 256 texels wide, so a width of 1 shows that the neutral image is in
        // use.
        EXPECT_EQ(earth.inscatterTexture->getImage()->s(), 1);
    }
    // A graphics folder without any table: still one line, naming all three.
    AtmosphereFolder folder;
    for (const char* file : {"transmittance.raw", "irradiance.raw", "inscatter.raw"})
        std::filesystem::remove(folder.path() / file);
    testing::internal::CaptureStderr();
    Earth earth{geo::MapNodeOptions{}};
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    for (const char* file : {"transmittance.raw", "irradiance.raw", "inscatter.raw"})
        EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_FALSE(atmosphereTablesLoaded(earth));
}

TEST(AtmosphereSetUp, ResizeOfTheColourTarget) {
    AtmosphereFolder folder;
    Earth earth{geo::MapNodeOptions{}};
    auto* target = dynamic_cast<osg::Texture2D*>(earth.atmosphereColorTarget.get());
    ASSERT_NE(target, nullptr);
    // Asks for the size the target already has, while the Earth has no target camera; the call
    // must cope with both.
    resizeAtmosphereTarget(earth, 654, 367);
    EXPECT_EQ(target->getTextureWidth(), 654);
    EXPECT_FALSE(earth.atmosphereCamera.valid()) << "no viewport without a target camera";
    resizeAtmosphereTarget(earth, 800, 600);
    EXPECT_EQ(target->getTextureWidth(), 800);
    EXPECT_EQ(target->getTextureHeight(), 600);
    // The set-up leaves this camera null, so the test supplies one to reach the part of the resize
    // that sets a viewport.
    earth.atmosphereCamera = new osg::Camera;
    resizeAtmosphereTarget(earth, 320, 200);
    ASSERT_NE(earth.atmosphereCamera->getViewport(), nullptr);
    EXPECT_EQ(earth.atmosphereCamera->getViewport()->width(), 320);
    EXPECT_EQ(earth.atmosphereCamera->getViewport()->height(), 200);
    // Every frame asks for the view's size: the same size keeps the camera's
    // render stage, another size drops it.
    osg::ref_ptr<osg::Group> stage = new osg::Group;
    // Any object will do as the cache here, since only its pointer is compared afterwards.
    earth.atmosphereCamera->setRenderingCache(stage.get());
    resizeAtmosphereTarget(earth, 320, 200);
    EXPECT_EQ(earth.atmosphereCamera->getRenderingCache(), stage.get());
    // Only the width changes, from 320 to 330, so a difference in one dimension must be enough to
    // drop the cache.
    resizeAtmosphereTarget(earth, 330, 200);
    EXPECT_EQ(earth.atmosphereCamera->getRenderingCache(), nullptr);
    EXPECT_EQ(target->getTextureWidth(), 330);
}

TEST(MilkyWay, SphereStateAndMissingImage) {
    AtmosphereFolder folder;
    Earth earth{geo::MapNodeOptions{}};
    // The order matters: the first round needs a folder without the picture, and the second writes
    // it there.
    for (bool withImage : {false, true}) {
        if (withImage) {
            osg::ref_ptr<osg::Image> image = new osg::Image;
            image->allocateImage(8, 4, 1, GL_RGB, GL_UNSIGNED_BYTE);
            // The image is 8 x 4 pixels of 3 bytes, 96 bytes in all, with no padding between rows.
            std::fill(image->data(), image->data() + 8 * 4 * 3, 90);
            ASSERT_TRUE(osgDB::writeImageFile(*image, (folder.path() / kMilkyWayImageName).string()));
        }
        // This message goes to standard output, unlike those about the tables, which go to
        // standard error. The node is still built without the picture, as the checks after it
        // require.
        testing::internal::CaptureStdout();
        osg::ref_ptr<osg::MatrixTransform> node;
        createMilkyWay(earth, node);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, withImage ? "" : "Error: Couldn't find texture!\n");
        ASSERT_TRUE(node.valid());
        // OpenSceneGraph multiplies row vectors from the left, so the turn about Z acts first and
        // the turn about Y second; swapping the factors gives another orientation.
        const osg::Matrixd expected = osg::Matrixd::rotate(1.0, osg::Z_AXIS) * osg::Matrixd::rotate(30.0, osg::Y_AXIS);
        EXPECT_TRUE(node->getMatrix() == expected);
        // The panorama's quad, the quad reading a still view's kept picture
        // and the camera keeping it, drawn ahead of the view.
        ASSERT_EQ(node->getNumChildren(), 3u);
        ASSERT_NE(node->getChild(1)->asGeode(), nullptr);
        const osg::Camera* keeper = node->getChild(2)->asCamera();
        ASSERT_NE(keeper, nullptr);
        EXPECT_EQ(keeper->getRenderOrder(), osg::Camera::PRE_RENDER);
        osg::Geode* geode = node->getChild(0)->asGeode();
        ASSERT_NE(geode, nullptr);
        // One quad over the view, which works the sphere out per pixel, bounded as the sphere.
        auto* quad = dynamic_cast<osg::Geometry*>(geode->getDrawable(0));
        ASSERT_NE(quad, nullptr);
        auto* vertices = dynamic_cast<osg::Vec3Array*>(quad->getVertexArray());
        ASSERT_NE(vertices, nullptr);
        EXPECT_EQ(vertices->size(), 4u);
        // Culling goes by the bound, so one taken from the quad's four corners alone could get the
        // sky dropped from view.
        EXPECT_GE(quad->getBound().radius(), 32687952.0f);
        const osg::StateSet* ss = quad->getStateSet();
        ASSERT_NE(ss, nullptr);
        float radius = 0;
        ASSERT_NE(ss->getUniform("milkyWayRadius"), nullptr);
        ss->getUniform("milkyWayRadius")->get(radius);
        EXPECT_EQ(radius, 32687952.0f);
        // The sum is 27954662, which leaves the sphere 4733290 larger than the farthest eye
        // distance from the centre.
        EXPECT_GT(radius, 21576525.0 + 6378137.0) << "the eye at the largest range stays inside";
        EXPECT_NE(ss->getAttribute(osg::StateAttribute::PROGRAM), nullptr);
        auto* texture = dynamic_cast<const osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getImage() != nullptr, withImage);
        // No face culling a parent turns on reaches the quad.
        EXPECT_EQ(ss->getMode(GL_CULL_FACE), osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
        EXPECT_EQ(ss->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
        // Bins are drawn in ascending order and ordinary geometry goes into bin 0, so the panorama
        // is painted before it as a background.
        EXPECT_EQ(ss->getBinNumber(), -2);
        EXPECT_EQ(ss->getBinName(), "DepthSortedBin");
    }
}

// The build's panorama comes with its blocks: the read maps them without
// compressing the picture, and they are the blocks the picture compresses to
// when the chain file is missing or was made from another picture.
TEST(MilkyWay, TheBuildsBlocksAreMappedAndAreThoseThePictureCompressesTo) {
    const std::string built = (buildGfx() / kMilkyWayImageName).string();
    ASSERT_EQ(milkyWayBlocksPath(built), (buildGfx() / "MilkyWayPanorama8KFlip.bc1").string());
    // The dot belongs to a folder, not to an extension, so the suffix is appended to the whole
    // path and nothing is cut off.
    EXPECT_EQ(milkyWayBlocksPath("/a.b/sky"), "/a.b/sky.bc1");
    // The counter runs on across reads, so the test compares it with an earlier reading and not
    // with a fixed number.
    const unsigned encodesBefore = milkyWayPanoramaEncodes();
    osg::ref_ptr<osg::Image> mapped = readMilkyWayPanorama(built);
    ASSERT_TRUE(mapped.valid());
    EXPECT_EQ(milkyWayPanoramaEncodes(), encodesBefore) << "the build's chain file was not used";
    EXPECT_EQ(mapped->getPixelFormat(), GLenum(GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
    EXPECT_EQ(mapped->s(), 8192);
    EXPECT_EQ(mapped->t(), 4096);
    // 8192 is 2 to the power 13, so 13 halvings lead down to 1, and the full-size level makes 14.
    EXPECT_EQ(mapped->getNumMipmapLevels(), 14u);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kst_milky_way_blocks_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string copy = (folder / kMilkyWayImageName).string();
    std::filesystem::copy_file(built, copy);
    for (const char* chainFile : {"none", "outdated"}) {
        SCOPED_TRACE(chainFile);
        // copy_file throws if its target exists, so this step also relies on the first round's
        // read having written no chain file beside the copy.
        if (std::string(chainFile) == "outdated")   // made from the picture before its last byte changed
            std::filesystem::copy_file(milkyWayBlocksPath(built), milkyWayBlocksPath(copy));
        // Opened at its end, the file grows by one zero byte in each round. That makes it differ
        // from the picture the copied chain file was made from.
        std::fstream(copy, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate).put('\0');
        const unsigned encodes = milkyWayPanoramaEncodes();
        osg::ref_ptr<osg::Image> encoded = readMilkyWayPanorama(copy);
        ASSERT_TRUE(encoded.valid());
        EXPECT_EQ(milkyWayPanoramaEncodes(), encodes + 1);
        // Stops the test on a size mismatch, so that the memcmp below cannot run past the end of
        // the encoded data.
        ASSERT_EQ(encoded->getTotalSizeInBytesIncludingMipmaps(), mapped->getTotalSizeInBytesIncludingMipmaps());
        EXPECT_EQ(encoded->getMipmapLevels(), mapped->getMipmapLevels());
        // A byte past the JPEG's end marker leaves the decoded picture as it was.
        EXPECT_EQ(std::memcmp(encoded->data(), mapped->data(), mapped->getTotalSizeInBytesIncludingMipmaps()), 0);
    }
    std::filesystem::remove_all(folder);
}

TEST(AlternativeSetUps, OceanGridLayersAndSkyUniforms) {
    osg::ref_ptr<OceanDrawable> ocean = new OceanDrawable;
    EXPECT_EQ(ocean->vertexCount(), 8900);
    EXPECT_FALSE(ocean->getUseDisplayList());
    EXPECT_EQ(ocean->computeBoundingBox().xMax(), 1.0f);

    osg::ref_ptr<osg::Group> holder = new osg::Group;
    // Layer 0 of 32 lies 0.01 above the lower radius 6360 and layer 31 lies 0.001 below the upper
    // radius 6420. Layer 0 comes again at the end to show that going back overwrites the values.
    const struct {
        int layer;
        float r;
    } layers[] = {{0, 6360.01f}, {31, 6419.999f}, {0, 6360.01f}};
    for (const auto& l : layers) {
        setPrecomputeLayer(holder.get(), l.layer, 6420.0f, 6360.0f, 32);
        const osg::StateSet* ss = holder->getStateSet();
        EXPECT_NEAR(uniformFloat(ss, "r"), l.r, 1e-3f) << l.layer;
        EXPECT_EQ(uniformInt(ss, "layer"), l.layer);
        osg::Vec4f dhdH;
        ss->getUniform("dhdH")->get(dhdH);
        // For layer 0 the two distances are 59.99 up to the top and 0.01 down to the ground.
        // Floats near 6400 are about 0.0005 apart, hence the tolerance of 0.001.
        EXPECT_NEAR(dhdH.x(), 6420.0f - l.r, 1e-3f);
        EXPECT_NEAR(dhdH.z(), l.r - 6360.0f, 1e-3f);
        EXPECT_EQ(ss->getUniformList().size(), 3u) << "set again, not added twice";
    }

    // A null state set is handed back as null; a real one is filled and returned itself, not as a
    // copy.
    EXPECT_EQ(setSkyScatteringUniforms(nullptr), nullptr);
    osg::ref_ptr<osg::StateSet> sky = new osg::StateSet;
    ASSERT_EQ(setSkyScatteringUniforms(sky.get()), sky.get());
    EXPECT_EQ(uniformFloat(sky.get(), "fOuterRadius2"), 42740087783424.0f);
    // This agrees with fOuterRadius2: 6378137 + 159453.5 is 6537590.5, and its square rounds to
    // 42740087783424 as a float.
    EXPECT_FLOAT_EQ(uniformFloat(sky.get(), "fScale"), 1.0f / 159453.5f);
    EXPECT_EQ(uniformFloat(sky.get(), "g"), -0.95f);
    EXPECT_EQ(uniformInt(sky.get(), "nSamples"), 2);
    EXPECT_EQ(sky->getUniform("fMieScaleDepth"), nullptr);

    // Just the ends of the first two columns are checked: the first column ends higher than it
    // starts, the second lower.
    const WaveTable& waves = waveTable();
    EXPECT_FLOAT_EQ(waves.columns[0][0], 0.00022982879f);
    EXPECT_FLOAT_EQ(waves.columns[0][kWaveCount - 1], 0.31786442f);
    EXPECT_FLOAT_EQ(waves.columns[1][0], 55.514885f);
    EXPECT_LT(waves.columns[1][kWaveCount - 1], waves.columns[1][0]);
}
