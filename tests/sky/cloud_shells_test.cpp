// The cloud shells as a tree (no display needed): structure, locator, flat
// heights, the state of the front and back shell, the uniforms in their
// order with the Earth's own objects where they are shared, the node masks
// the globe gives them, and the choice of the image by the weather.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <osg/BlendFunc>
#include <osg/CullFace>
#include <osg/Depth>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/Texture3D>
#include <osgDB/WriteFile>
#include <osgTerrain/GeometryTechnique>
#include <osgTerrain/Layer>
#include <osgTerrain/Locator>
#include <osgTerrain/TerrainTile>

#include "globe/earth.h"
#include "platform/platform.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "sky/clouds/cloud_shells.h"
#include "sky/clouds/cloud_shells_internal.h"

using namespace KST;

namespace {

// Gives the graphics folder of the build tree, where the shaders lie. Without KST_BINARY_DIR the
// path is "./data/gfx/", so the tests then have to run from the build directory.
std::string buildGfx() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/data/gfx/";
}

// Luminance has no alpha channel, so a shell showing this image is expected to keep "trans" false.
// The image is returned in a ref_ptr, and callers passing .get() must keep that pointer alive for
// the call.
osg::ref_ptr<osg::Image> greyImage(int width, int height, unsigned char value) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(width, height, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE);
    std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), value);
    return image;
}

osg::ref_ptr<osg::Image> translucentImage(int width, int height) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(width, height, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    // The bytes run R, G, B, A, so indices 3, 7, 11 and so on are the alpha bytes. They get 100,
    // below the opaque 255, and the colour bytes get 200.
    for (unsigned i = 0; i < image->getTotalSizeInBytes(); ++i) image->data()[i] = (i % 4 == 3) ? 100 : 200;
    return image;
}

// Null when the shell is null, is no group, does not have exactly one child, or has a child that
// is no terrain tile. The two-child node of createCloudShellPair therefore gives null too, and its
// test reads the children directly.
osgTerrain::TerrainTile* tileOf(osg::Node* shell) {
    osg::Group* g = shell ? shell->asGroup() : nullptr;
    return g && g->getNumChildren() == 1 ? dynamic_cast<osgTerrain::TerrainTile*>(g->getChild(0)) : nullptr;
}

// Reads the image given to colour layer 0, not the one bound in the texture; cloudShellTexture
// covers that side. A null at any step, such as a shell built without an image, comes out as null.
osg::Image* imageOf(osg::Node* shell) {
    osgTerrain::TerrainTile* tile = tileOf(shell);
    auto* layer = tile ? dynamic_cast<osgTerrain::ImageLayer*>(tile->getColorLayer(0)) : nullptr;
    return layer ? layer->getImage() : nullptr;
}

// The fallback comes back when the tile, its state set or the uniform is absent, and also when the
// uniform has another type, since get() then leaves v alone. Callers pass a fallback that differs
// from the value they expect, so an absent uniform fails the check instead of passing by chance.
template <class T>
T uniformValue(osg::Node* shell, const char* name, T fallback) {
    osgTerrain::TerrainTile* tile = tileOf(shell);
    const osg::Uniform* u = tile && tile->getStateSet() ? tile->getStateSet()->getUniform(name) : nullptr;
    T v = fallback;
    if (u) u->get(v);
    return v;
}

// The graphics folder of the build (shaders), for the shells' programs.
struct GfxFolder {
    // The graphics folder is process-wide state. Tests declare this object before the Earth and
    // the shells, so it is destroyed after them and the folder stays set for as long as they live.
    explicit GfxFolder(const std::string& folder) { setGfxFolder(utf8ToUtf16(folder).c_str()); }
    ~GfxFolder() { setGfxFolder(u""); }
};

}  // namespace

// ---- Structure and state ------------------------------------------------------------------------

TEST(CloudShells, StructureLocatorAndFlatHeights) {
    GfxFolder gfx(buildGfx());
    Earth earth{geo::MapNodeOptions{}};
    // The image is 64 by 32 while the height grid below is expected to be 64 by 64, so the grid
    // does not simply copy the size of the image.
    osg::ref_ptr<osg::Image> image = greyImage(64, 32, 200);
    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "back" : "front");
        osg::ref_ptr<osg::MatrixTransform> shell = back ? createCloudBackFaces(earth, image.get())
                                                        : createClouds(earth, image.get());
        // Matrices compare exactly, and 1.01f widened to double is not the double 1.01. The float
        // literals are needed for equality.
        EXPECT_EQ(shell->getMatrix(), osg::Matrixd::scale(1.01f, 1.01f, 1.01f));
        // The scale in the matrix also changes the length of the normals, which lighting needs at
        // unit length.
        EXPECT_EQ(shell->getStateSet()->getMode(GL_NORMALIZE), osg::StateAttribute::ON);
        EXPECT_EQ(shell->getStateSet()->getMode(GL_RESCALE_NORMAL), osg::StateAttribute::ON);
        osgTerrain::TerrainTile* tile = tileOf(shell.get());
        ASSERT_NE(tile, nullptr);
        osgTerrain::Locator* locator = tile->getLocator();
        ASSERT_NE(locator, nullptr);
        EXPECT_EQ(locator->getCoordinateSystemType(), osgTerrain::Locator::GEOCENTRIC);
        // OSG multiplies row vectors from the left. The unit square's corner (0,0) must land on
        // longitude -pi, latitude -pi/2, and (1,1) on pi, pi/2, so the tile covers the whole globe
        // in radians.
        const osg::Vec3d low = osg::Vec3d(0, 0, 0) * locator->getTransform();
        const osg::Vec3d high = osg::Vec3d(1, 1, 0) * locator->getTransform();
        EXPECT_DOUBLE_EQ(low.x(), -osg::PI);
        EXPECT_DOUBLE_EQ(high.x(), osg::PI);
        EXPECT_DOUBLE_EQ(low.y(), -osg::PI_2);
        EXPECT_DOUBLE_EQ(high.y(), osg::PI_2);
        auto* heights = dynamic_cast<osgTerrain::HeightFieldLayer*>(tile->getElevationLayer());
        ASSERT_NE(heights, nullptr);
        auto* colour = dynamic_cast<osgTerrain::ImageLayer*>(tile->getColorLayer(0));
        ASSERT_NE(colour, nullptr);
        // Both layers must hold the tile's own locator object, not an equal copy, so that heights
        // and image are laid over the same extent.
        EXPECT_EQ(heights->getLocator(), locator);
        EXPECT_EQ(colour->getLocator(), locator);
        EXPECT_EQ(colour->getImage(), image.get());
        const osg::HeightField* field = heights->getHeightField();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getNumColumns(), 64u);
        EXPECT_EQ(field->getNumRows(), 64u);
        // The height field counts in degrees, unlike the locator, which counts in radians.
        EXPECT_EQ(field->getOrigin(), osg::Vec3(-180, -90, 0));
        // 64 columns have 63 gaps. A step of 360/63, about 5.714 degrees, puts the last column at
        // -180 + 63 * 5.714 = 180, where the shell closes on the first. Dividing by 64 would leave
        // a gap of one step. Rows work the same way, from -90 to 90.
        EXPECT_FLOAT_EQ(field->getXInterval(), 360.0f / 63.0f);
        EXPECT_FLOAT_EQ(field->getYInterval(), 180.0f / 63.0f);
        EXPECT_EQ(field->getBorderWidth(), 0u);
        // ASSERT leaves the test at the first wrong height, where EXPECT could report up to 4096
        // of them.
        for (float h : *field->getFloatArray()) ASSERT_EQ(h, 0.0f);
        EXPECT_NE(dynamic_cast<osgTerrain::GeometryTechnique*>(tile->getTerrainTechnique()), nullptr);
        EXPECT_TRUE(tile->getRequiresNormals());
    }
    // No image: the shell is still built, "trans" false.
    osg::ref_ptr<osg::MatrixTransform> bare = createClouds(earth, nullptr);
    EXPECT_EQ(imageOf(bare.get()), nullptr);
    EXPECT_FALSE(uniformValue(bare.get(), "trans", true));
}

TEST(CloudShells, StateOfFrontAndBack) {
    GfxFolder gfx(buildGfx());
    Earth earth{geo::MapNodeOptions{}};
    // getMode returns the value together with its flags, so the flags must be part of the
    // comparison. PROTECTED keeps a parent's override out; OVERRIDE pushes the value onto state
    // further down.
    const auto onProtected = osg::StateAttribute::ON | osg::StateAttribute::PROTECTED;
    const auto onOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;
    // Seen from outside, the front shell culls its back faces and shows the near half, and the
    // back shell does the reverse and shows the far half. Lower bins are drawn first, so the far
    // half (300) is already in the frame when the near half (950) is blended over it.
    const struct {
        bool back;
        osg::CullFace::Mode cull;
        int bin;
        bool fog;
        const char* fragment;
    } kCases[] = {{false, osg::CullFace::BACK, 950, false, "main_fs.glsl"},
                  {true, osg::CullFace::FRONT, 300, true, "main_back_fs.glsl"}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.back ? "back" : "front");
        osg::ref_ptr<osg::MatrixTransform> shell =
            k.back ? createCloudBackFaces(earth, nullptr) : createClouds(earth, nullptr);
        const osg::StateSet* ss = tileOf(shell.get())->getStateSet();
        const auto* cull = dynamic_cast<const osg::CullFace*>(ss->getAttribute(osg::StateAttribute::CULLFACE));
        ASSERT_NE(cull, nullptr);
        EXPECT_EQ(cull->getMode(), k.cull);
        EXPECT_EQ(ss->getMode(GL_CULL_FACE), onProtected);
        const auto* blend = dynamic_cast<const osg::BlendFunc*>(ss->getAttribute(osg::StateAttribute::BLENDFUNC));
        ASSERT_NE(blend, nullptr);
        EXPECT_EQ(blend->getSource(), GLenum(GL_SRC_ALPHA));
        EXPECT_EQ(blend->getDestination(), GLenum(GL_ONE_MINUS_SRC_ALPHA));
        EXPECT_EQ(ss->getMode(GL_BLEND), onOverride);
        EXPECT_EQ(ss->getBinNumber(), k.bin);
        EXPECT_EQ(ss->getBinName(), "DepthSortedBin");
        EXPECT_EQ(ss->getRenderBinMode(), osg::StateSet::USE_RENDERBIN_DETAILS);
        const auto* depth = dynamic_cast<const osg::Depth*>(ss->getAttribute(osg::StateAttribute::DEPTH));
        // The back shell is still tested against the depth already drawn, but leaves none of its
        // own, so it cannot hide what is drawn later in front of it or behind it. The front shell
        // carries no Depth attribute and keeps the default, which writes.
        if (k.back) {
            ASSERT_NE(depth, nullptr);
            EXPECT_FALSE(depth->getWriteMask()) << "the back shell writes no depth";
            EXPECT_EQ(depth->getFunction(), osg::Depth::LESS);
            EXPECT_EQ(ss->getMode(GL_DEPTH_TEST), onProtected);
            // INHERIT is what getMode returns for a mode the state set does not mention: the back
            // shell leaves fog to its parents, while the front shell switches it off and protects
            // that.
            EXPECT_EQ(ss->getMode(GL_FOG), osg::StateAttribute::INHERIT);
        } else {
            EXPECT_EQ(depth, nullptr) << "the front shell writes depth";
            EXPECT_EQ(ss->getMode(GL_DEPTH_TEST), osg::StateAttribute::ON);
            EXPECT_EQ(ss->getMode(GL_FOG), osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
        }
        const auto* program = dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
        ASSERT_NE(program, nullptr);
        // The override flag is stored beside the attribute, not in it, so it has to be read from
        // the pair.
        EXPECT_TRUE(ss->getAttributePair(osg::StateAttribute::PROGRAM)->second & osg::StateAttribute::OVERRIDE);
        // The checks below index the shaders by the order in which they were added to the program,
        // so a change of that order breaks them. ASSERT keeps the indexing within range.
        ASSERT_EQ(program->getNumShaders(), 3u) << "vertex file, fragment file, the atmosphere's texts";
        EXPECT_EQ(program->getShader(0)->getType(), osg::Shader::VERTEX);
        EXPECT_NE(program->getShader(0)->getFileName().find("clouds/main_vs.glsl"), std::string::npos);
        EXPECT_NE(program->getShader(1)->getFileName().find(std::string("clouds/") + k.fragment), std::string::npos);
        EXPECT_NE(program->getShader(2)->getShaderSource().find("inScattering"), std::string::npos);
        EXPECT_EQ(uniformValue(shell.get(), "fog", !k.fog), k.fog);
        // A shell never hazed is made without the haze, not with a branch around it.
        const std::string fragment = program->getShader(1)->getShaderSource();
        // Searching backwards from position 0 can match only at the very start, so this means
        // "begins with". GLSL wants #version ahead of any other directive, so the define has to be
        // inserted after that line, not in front of the text.
        EXPECT_EQ(fragment.rfind("#version 120\n", 0), 0u);
        // The define must be there exactly when fog is false: present for the front shell, absent
        // for the back one.
        EXPECT_EQ(fragment.find("#define CLOUDS_WITHOUT_HAZE\n") != std::string::npos, !k.fog);
        // Both fragment files need this guard, or the define would have no effect.
        EXPECT_NE(fragment.find("#ifndef CLOUDS_WITHOUT_HAZE"), std::string::npos);
    }
}

// ---- Uniforms -------------------------------------------------------------------------------------

TEST(CloudShells, UniformsInOrderWithTheEarthsOwnObjects) {
    GfxFolder gfx(buildGfx());
    Earth earth{geo::MapNodeOptions{}};
    // The order is held in two places, here and in kCloudUniformRows, and the returned list must
    // follow both. A new uniform has to go into both at the same position.
    const char* const kOrder[] = {"trans", "rgb_texture", "alpha", "fog", "hdrExposure", "cameraToWorld",
                                  "worldCameraPos", "worldSunDir", "fOuterRadius", "fOuterRadius2", "fInnerRadius",
                                  "u_groundAtmoStrength", "transmittanceSampler", "skyinscatterSampler", "Rg", "Rt",
                                  "origin", "glareSampler"};
    osg::ref_ptr<osg::StateSet> ss = new osg::StateSet;
    const auto list = cloudShellUniforms(earth, ss.get(), nullptr, false);
    // ASSERT, because the loop below indexes the list by the length of kOrder.
    ASSERT_EQ(list.size(), std::size(kOrder));
    for (size_t i = 0; i < std::size(kOrder); ++i) {
        EXPECT_EQ(list[i]->getName(), kOrder[i]);
        // With a std::string on one side the names are compared by their characters, not by
        // address.
        EXPECT_EQ(kCloudUniformRows[i].name, std::string(kOrder[i]));
        // The state set must hold the very object in the list, so a value set through the list
        // reaches the shell.
        EXPECT_EQ(ss->getUniform(kOrder[i]), list[i].get());
    }

    // The Earth's objects, where it has them, are added as they are.
    earth.cameraToWorldUniform = new osg::Uniform("cameraToWorld", osg::Matrixf::translate(1, 2, 3));
    earth.worldCameraPosUniform = new osg::Uniform("worldCameraPos", osg::Vec3f(0, 0, 9e6f));
    earth.worldSunDirUniform = new osg::Uniform("worldSunDir", osg::Vec3f(0, 1, 0));
    earth.groundAtmoStrengthUniform = new osg::Uniform("u_groundAtmoStrength", 1.0f);
    earth.rgUniform = new osg::Uniform("Rg", 6360000.0f);
    earth.rtUniform = new osg::Uniform("Rt", 6420000.0f);
    earth.originUniform = new osg::Uniform("origin", osg::Vec3f(0, 0, 0));
    earth.transmittanceTexture = new osg::Texture2D;
    earth.inscatterTexture = new osg::Texture3D;
    earth.transmittanceUnit = 2;
    earth.inscatterUnit = 3;
    osg::ref_ptr<osg::MatrixTransform> front = createClouds(earth, nullptr);
    osg::ref_ptr<osg::MatrixTransform> back = createCloudBackFaces(earth, nullptr);
    for (osg::MatrixTransform* shell : {front.get(), back.get()}) {
        const osg::StateSet* s = tileOf(shell)->getStateSet();
        // Pointers are compared, not values: with one object in both shells, a single update by
        // the Earth reaches both. The first pair names its type so that the compiler can deduce
        // the others.
        for (const auto& [name, mine] :
             {std::pair<const char*, osg::Uniform*>{"cameraToWorld", earth.cameraToWorldUniform.get()},
              {"worldCameraPos", earth.worldCameraPosUniform.get()}, {"worldSunDir", earth.worldSunDirUniform.get()},
              {"u_groundAtmoStrength", earth.groundAtmoStrengthUniform.get()}, {"Rg", earth.rgUniform.get()},
              {"Rt", earth.rtUniform.get()}, {"origin", earth.originUniform.get()}})
            EXPECT_EQ(s->getUniform(name), mine) << name;
        // The tables must sit on the units the Earth states, 2 and 3, because the sampler uniforms
        // checked below carry those numbers.
        EXPECT_EQ(s->getTextureAttribute(2, osg::StateAttribute::TEXTURE), earth.transmittanceTexture.get());
        EXPECT_EQ(s->getTextureAttribute(3, osg::StateAttribute::TEXTURE), earth.inscatterTexture.get());
        EXPECT_NE(s->getTextureAttribute(13, osg::StateAttribute::TEXTURE), nullptr) << "the black glare texture";
    }
    // The shells' own uniforms are separate objects per shell.
    EXPECT_NE(tileOf(front.get())->getStateSet()->getUniform("alpha"),
              tileOf(back.get())->getStateSet()->getUniform("alpha"));

    // One double column serves integer and float uniforms. The radii are exact floats: 6378137 *
    // 1.025 is 6537590.425, and floats of that size lie 0.5 apart, giving 6537590.5. Its square is
    // 42740089545690.25; floats there lie 4194304 apart and the nearest is 42740087783424.
    const struct {
        const char* name;
        double value;
    } kValues[] = {{"rgb_texture", 0},
                   {"alpha", 1.0},
                   {"hdrExposure", 0.4f},
                   {"fOuterRadius", 6537590.5},
                   {"fOuterRadius2", 42740087783424.0},
                   {"fInnerRadius", 6378137.0},
                   {"transmittanceSampler", 2},
                   {"skyinscatterSampler", 3},
                   {"glareSampler", 13}};
    for (const auto& v : kValues) {
        const osg::Uniform* u = tileOf(front.get())->getStateSet()->getUniform(v.name);
        ASSERT_NE(u, nullptr) << v.name;
        // A uniform must be read in its own type: get() with another type fails and would leave
        // the -1. No row expects -1, so a failed read shows up.
        if (u->getType() == osg::Uniform::INT) {
            int i = -1;
            u->get(i);
            EXPECT_EQ(i, int(v.value)) << v.name;
        } else {
            float f = -1;
            u->get(f);
            EXPECT_EQ(f, float(v.value)) << v.name;
        }
    }
}

TEST(CloudShells, WithoutAtmosphereTheTablesAreNeutral) {
    GfxFolder gfx(buildGfx());
    Earth earth{geo::MapNodeOptions{}};
    osg::ref_ptr<osg::MatrixTransform> shell = createCloudBackFaces(earth, nullptr);
    // With no tables from the Earth, the samplers point at the shells' own units. The strength of
    // 0 below then takes the haze out.
    EXPECT_EQ(uniformValue(shell.get(), "transmittanceSampler", -1), kCloudTransmittanceUnit);
    EXPECT_EQ(uniformValue(shell.get(), "skyinscatterSampler", -1), kCloudInscatterUnit);
    EXPECT_EQ(uniformValue(shell.get(), "u_groundAtmoStrength", -1.0f), 0.0f) << "no haze";
    const osg::StateSet* ss = tileOf(shell.get())->getStateSet();
    EXPECT_NE(dynamic_cast<const osg::Texture3D*>(
                  ss->getTextureAttribute(kCloudInscatterUnit, osg::StateAttribute::TEXTURE)),
              nullptr);
}

TEST(CloudShells, OnlyTheFrontShellCastsTheCloudShadow) {
    GfxFolder gfx(buildGfx());
    Earth earth{geo::MapNodeOptions{}};
    earth.clouds = createClouds(earth, nullptr);
    earth.cloudsBack = createCloudBackFaces(earth, nullptr);
    earth.setCloudsVisible(true, 0);
    earth.setCloudsBackVisible(true);
    // 0x8001 is bit 0x0001, which both visible shells carry, plus 0x8000, the shadow bit. The back
    // shell must lack 0x8000, or the far side of the clouds would cast a shadow as well.
    EXPECT_EQ(earth.clouds->getNodeMask(), 0x8001u);
    EXPECT_EQ(earth.cloudsBack->getNodeMask(), 1u);
    EXPECT_EQ(earth.cloudsBack->getNodeMask() & 0x8000u, 0u);
}

TEST(CloudShells, PairOfShellsUnderOneTransform) {
    GfxFolder gfx(buildGfx());
    osg::ref_ptr<osg::MatrixTransform> pair = createCloudShellPair(nullptr);
    ASSERT_EQ(pair->getNumChildren(), 2u);
    // The first child is the front tile, with OSG's default mask of all bits. The second is the
    // back tile, whose mask 0 keeps it out of every masked traversal until someone sets it. Its
    // bin 200 again comes before the front's 500.
    const struct {
        int bin;
        unsigned mask;
        bool fog;
    } kTiles[] = {{500, 0xffffffffu, false}, {200, 0u, true}};
    for (unsigned i = 0; i < 2; ++i) {
        const osg::Node* tile = pair->getChild(i);
        const osg::StateSet* ss = tile->getStateSet();
        EXPECT_EQ(ss->getBinNumber(), kTiles[i].bin);
        EXPECT_EQ(tile->getNodeMask(), kTiles[i].mask);
        // Starts as the opposite of the expected value, so a read that fails cannot pass.
        bool fog = !kTiles[i].fog;
        ss->getUniform("fog")->get(fog);
        EXPECT_EQ(fog, kTiles[i].fog);
        EXPECT_EQ(ss->getUniform("hdrExposure"), nullptr) << "only four uniforms";
        const auto* program = dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->getNumShaders(), 1u);
    }
}

// ---- One texture for both shells -----------------------------------------------------------------

// The shells showing one image draw it through one texture object, made as
// the library's technique makes it (same image, filters, wrapping) but read
// isotropically; shells of different images keep their own.
TEST(CloudShells, ShellsOfOneImageShareOneTexture) {
    GfxFolder gfx(buildGfx());
    Earth earth{geo::MapNodeOptions{}};
    osg::ref_ptr<osg::Image> image = greyImage(64, 32, 200), other = greyImage(64, 32, 90);
    // Nothing here tells the two shells about each other. They have only the Earth and the image
    // pointer in common, and the sharing must come from those.
    osg::ref_ptr<osg::MatrixTransform> back = createCloudBackFaces(earth, image.get());
    osg::ref_ptr<osg::MatrixTransform> front = createClouds(earth, image.get());
    osg::Texture2D* shared = cloudShellTexture(back.get());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(cloudShellTexture(front.get()), shared);
    EXPECT_EQ(shared->getImage(), image.get());

    // The library's own technique on a tile of the same image and locator.
    osg::ref_ptr<osgTerrain::TerrainTile> plain = new osgTerrain::TerrainTile;
    osg::ref_ptr<osgTerrain::ImageLayer> layer = new osgTerrain::ImageLayer(image.get());
    layer->setLocator(tileOf(front.get())->getLocator());
    plain->setColorLayer(0, layer.get());
    plain->setLocator(tileOf(front.get())->getLocator());
    plain->setElevationLayer(tileOf(front.get())->getElevationLayer());
    plain->setTerrainTechnique(new osgTerrain::GeometryTechnique);
    osg::Texture2D* own = cloudShellTexture(plain.get());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_GT(own->getMaxAnisotropy(), kCloudTextureAnisotropy) << "the library's technique filters anisotropically";
    EXPECT_EQ(shared->getMaxAnisotropy(), kCloudTextureAnisotropy) << "the shells read their image isotropically";
    // The checks above need the library's own value, so it is levelled only after them. compare()
    // returns 0 only when the compared settings all agree, and the anisotropy alone would
    // otherwise make it differ.
    own->setMaxAnisotropy(kCloudTextureAnisotropy);
    EXPECT_EQ(own->compare(*shared), 0) << "otherwise the shared texture is made as the library makes it";

    // Built while the other two are alive: a second image must neither pick up the shared texture
    // nor replace it in them.
    osg::ref_ptr<osg::MatrixTransform> apart = createClouds(earth, other.get());
    ASSERT_NE(cloudShellTexture(apart.get()), nullptr);
    EXPECT_NE(cloudShellTexture(apart.get()), shared);
    EXPECT_EQ(cloudShellTexture(apart.get())->getImage(), other.get());
    EXPECT_EQ(cloudShellTexture(front.get()), shared) << "a shell keeps its texture";
    osg::ref_ptr<osg::MatrixTransform> bare = createClouds(earth, nullptr);
    EXPECT_EQ(cloudShellTexture(bare.get()), nullptr);
}

// ---- The weather's image ------------------------------------------------------------------------------

namespace {

// A graphics folder of the test's own with three small cloud images of
// different widths (fair 8, normal 16, storm 32), and an Earth with shells.
class WeatherFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders. Within one process the tests run in turn, and TearDown removes the folder.
        folder_ = std::filesystem::temp_directory_path() / ("kst_clouds_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_ / "clouds");
        const int widths[3] = {8, 16, 32};
        // The index is the weather number, used both for the width and for the file name. The
        // width serves as the mark of each image, since it survives JPEG compression while exact
        // grey values may not.
        for (int w = 0; w < 3; ++w)
            ASSERT_TRUE(osgDB::writeImageFile(*greyImage(widths[w], 4, 100), (folder_ / cloudImageName(w)).string()));
        // Only the images are written to this folder, no shader files: these tests look at images,
        // uniforms, masks and matrices.
        setGfxFolder(programPath(folder_).c_str());
        earth_ = std::make_unique<Earth>(geo::MapNodeOptions{});
        earth_->clouds = createClouds(*earth_, nullptr);
        earth_->cloudsBack = createCloudBackFaces(*earth_, nullptr);
        // applyCloudTexture takes no arguments and works through the globals theEarth and
        // projectHeader, so the first must point at this Earth and the second is saved for
        // TearDown.
        theEarth = earth_.get();
        saved_ = projectHeader;
    }
    // The global pointer is cleared before the Earth is destroyed, so it never points at a dead
    // object. The folder goes last, once nothing uses it.
    void TearDown() override {
        projectHeader = saved_;
        theEarth = nullptr;
        earth_.reset();
        setGfxFolder(u"");
        std::filesystem::remove_all(folder_);
    }
    // Looks the image up afresh on each call, because a switch rebuilds the tiles and an image
    // pointer kept from before could be stale. 0 means the shell shows no image.
    int frontWidth() { return imageOf(earth_->clouds.get()) ? imageOf(earth_->clouds.get())->s() : 0; }
    int backWidth() { return imageOf(earth_->cloudsBack.get()) ? imageOf(earth_->cloudsBack.get())->s() : 0; }
    std::filesystem::path folder_;
    std::unique_ptr<Earth> earth_;
    ProjectHeader saved_;
};

}  // namespace

TEST_F(WeatherFixture, WeatherChoosesTheImage) {
    // The shells start without an image, so the first row must load one. The unknown weathers 7
    // and -1 come right after normal and expect its path and its width of 16. The last row shows
    // that a known weather still works after them.
    const struct {
        int weather;
        const char* name;  // null: unknown weather
        int width;
    } kCases[] = {{2, "clouds/clouds_storm.jpg", 32},
                  {0, "clouds/clouds_fair.jpg", 8},
                  {1, "clouds/clouds_normal.jpg", 16},
                  {7, nullptr, 16},
                  {-1, nullptr, 16},
                  {0, "clouds/clouds_fair.jpg", 8}};
    std::string keptPath;
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.weather);
        // cloudWeather gives a reference into the header, so the assignment changes the global
        // itself.
        cloudWeather(projectHeader) = int16_t(k.weather);
        // The capture encloses just this one call, and every capture must be ended by
        // GetCapturedStderr before the next begins.
        testing::internal::CaptureStderr();
        applyCloudTexture();
        const std::string err = testing::internal::GetCapturedStderr();
        if (k.name) {
            // Changes only for known weathers, so in an unknown row it still holds the last good
            // path.
            keptPath = getGfxFolder() + k.name;
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find("weather " + std::to_string(k.weather)), std::string::npos) << err;
            // One newline means exactly one line of message for each unknown weather.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        }
        EXPECT_EQ(earth_->cloudTexturePath, keptPath);
        EXPECT_EQ(frontWidth(), k.width);
        EXPECT_EQ(backWidth(), k.width);
    }
}

TEST_F(WeatherFixture, SwitchingChangesOnlyImageAndTrans) {
    // These values differ from those of a new shell, such as scale 1.02 against 1.01 and alpha 0.6
    // against 1. A rebuild that fell back to the defaults would be noticed.
    earth_->setCloudsVisible(true, 0);
    earth_->setCloudsBackVisible(false);
    earth_->setCloudsRotation(0.1f, 0.2f, 0.3f);
    earth_->setCloudsScale(1.02);
    earth_->setCloudsAlpha(0.6f);
    // Taken after rotation and scale are set. The back shell is compared with it as well, so the
    // setters must have moved both shells.
    const osg::Matrixd matrix = dynamic_cast<osg::MatrixTransform*>(earth_->clouds.get())->getMatrix();
    // Storm comes twice, so returning to an image shown before is covered too.
    for (int weather : {2, 0, 2, 1}) {
        cloudWeather(projectHeader) = int16_t(weather);
        applyCloudTexture();
        EXPECT_EQ(earth_->clouds->getNodeMask(), 0x8001u);
        // A rebuild must not bring the hidden back shell into view.
        EXPECT_EQ(earth_->cloudsBack->getNodeMask(), 0u);
        EXPECT_EQ(dynamic_cast<osg::MatrixTransform*>(earth_->clouds.get())->getMatrix(), matrix);
        EXPECT_EQ(dynamic_cast<osg::MatrixTransform*>(earth_->cloudsBack.get())->getMatrix(), matrix);
        EXPECT_FLOAT_EQ(earth_->getCloudsAlpha(), 0.6f);
        EXPECT_FLOAT_EQ(uniformValue(earth_->cloudsBack.get(), "alpha", 0.0f), 0.6f);
        EXPECT_FALSE(uniformValue(earth_->clouds.get(), "trans", true));
        // Both rebuilt tiles draw the new image through one texture.
        ASSERT_NE(cloudShellTexture(earth_->clouds.get()), nullptr);
        EXPECT_EQ(cloudShellTexture(earth_->clouds.get())->getImage(), imageOf(earth_->clouds.get()));
        EXPECT_EQ(cloudShellTexture(earth_->cloudsBack.get()), cloudShellTexture(earth_->clouds.get()));
    }
    // An image with its own transparency sets "trans" on both shells.
    const std::string png = (folder_ / "clouds" / "see_through.png").string();
    ASSERT_TRUE(osgDB::writeImageFile(*translucentImage(4, 4), png));
    earth_->setCloudsTexture(utf8ToUtf16(png).c_str());
    EXPECT_TRUE(uniformValue(earth_->clouds.get(), "trans", false));
    EXPECT_TRUE(uniformValue(earth_->cloudsBack.get(), "trans", false));
    EXPECT_EQ(frontWidth(), 4);
    // A shell built from such an image must set "trans" at creation too, not only on a switch. The
    // temporary image pointer ends with this statement, so the shell has to hold its own
    // reference.
    osg::ref_ptr<osg::MatrixTransform> fresh = createClouds(*earth_, translucentImage(4, 4).get());
    EXPECT_TRUE(uniformValue(fresh.get(), "trans", false));
}

TEST_F(WeatherFixture, UnreadableImageLeavesTheShells) {
    // Loads a good image first, so that there is something to keep when the next one fails.
    cloudWeather(projectHeader) = 2;
    applyCloudTexture();
    ASSERT_EQ(frontWidth(), 32);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the image is read again.
    std::ofstream(folder_ / "clouds" / "clouds_normal.jpg", std::ios::trunc) << "not a picture";
    cloudWeather(projectHeader) = 1;
    applyCloudTexture();
    EXPECT_EQ(frontWidth(), 32);
    EXPECT_EQ(backWidth(), 32);
    // After a failed load the path and the picture disagree: the path names the normal image while
    // the shells still show storm, 32 wide. The path tells what was last asked for, not what is
    // shown.
    EXPECT_EQ(earth_->cloudTexturePath, getGfxFolder() + "clouds/clouds_normal.jpg") << "the globe keeps the path";
}
