// Tests of the picture and text objects and the small shared helpers: quad
// geometry, white texture, path conversion, texture cache, pixel feeding,
// tints, placement without terrain, character size and fonts.

#include <gtest/gtest.h>

#include <osg/Image>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/TexEnv>
#include <osgDB/WriteFile>
#include <osgText/Text>

#include "platform/platform.h"
#include "project/globe_objects.h"
#include "project/project.h"
#include "scene/image.h"
#include "scene/scene.h"
#include "scene/text.h"
#include "tests/scene/clw_fixtures.h"
#include "tests/scene/fake_earth.h"

namespace {

using namespace KST::NodeMaskBits;

// Checks the picture and text objects by creating them, changing their properties and reading the
// result back from the scene graph underneath. Setters for placement and selection are followed by
// update() before the node's matrix or material is read. PictureTest supplies a temporary folder
// for image files and a FakeEarth whose hooks answer for the globe, while a null globe covers
// objects in plain coordinates. The texture cache outlives a single object, so the fixture clears
// it after each test.
osg::Matrixd matrixOf(KST::Object& o) { return static_cast<osg::MatrixTransform*>(o.node.get())->getMatrix(); }

TEST(SceneHelpersTest, QuadGeometryCornersNormalAndOnePrimitiveSet) {
    osg::ref_ptr<osg::Geometry> g = createQuadGeometry(osg::Vec3f(1, 1, 0), osg::Vec3f(2, 0, 0),
                                                       osg::Vec3f(0, 3, 0), 0.1f, 0.2f, 0.9f, 0.8f);
    // The second call works on a geometry that is already filled. It has to replace the arrays and
    // must not append another primitive set, or the quad would be drawn twice.
    setQuadGeometry(g.get(), osg::Vec3f(1, 1, 0), osg::Vec3f(2, 0, 0), osg::Vec3f(0, 3, 0), 0.1f, 0.2f, 0.9f, 0.8f);
    EXPECT_EQ(g->getNumPrimitiveSets(), 1u);
    auto* v = static_cast<osg::Vec3Array*>(g->getVertexArray());
    auto* uv = static_cast<osg::Vec2Array*>(g->getTexCoordArray(0));
    auto* n = static_cast<osg::Vec3Array*>(g->getNormalArray());
    ASSERT_TRUE(v && uv && n);
    // The order is top left, bottom left, bottom right, top right. From corner (1,1) with width 2
    // and height 3 the first vertex is (1, 1+3) and the third is (1+2, 1). quadMinX and quadMaxX
    // below depend on this order.
    const osg::Vec3f corners[4] = {{1, 4, 0}, {1, 1, 0}, {3, 1, 0}, {3, 4, 0}};
    const osg::Vec2 texcoords[4] = {{0.1f, 0.8f}, {0.1f, 0.2f}, {0.9f, 0.2f}, {0.9f, 0.8f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((*v)[i], corners[i]) << i;
        EXPECT_EQ((*uv)[i], texcoords[i]) << i;
    }
    // The normal is the unit vector of width cross height: (2,0,0) x (0,3,0) = (0,0,6), which
    // becomes (0,0,1).
    EXPECT_EQ((*n)[0], osg::Vec3f(0, 0, 1));
    EXPECT_EQ(g->getNormalBinding(), osg::Geometry::BIND_OVERALL);
    setQuadGeometry(nullptr, osg::Vec3f(), osg::Vec3f(), osg::Vec3f(), 0, 0, 0, 0);  // ignored
    EXPECT_EQ(getWhiteTexture(), getWhiteTexture());
    EXPECT_EQ(getWhiteTexture()->getImage()->data()[3], 255);
}

TEST(SceneHelpersTest, PathConversionKeepsEveryByte) {
    std::u16string longPath = u"/tmp/";
    for (int i = 0; i < 120; ++i) longPath += u"\u00e9";  // two UTF-8 bytes each: past 259 bytes
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"", ""},
        {u"/data/Caf\u00e9.clw", "/data/Caf\xc3\xa9.clw"},
        {longPath, utf16ToUtf8(longPath)},
    };
    for (const Case& c : cases) EXPECT_EQ(KST::wideToAnsi(c.in), c.out);
    // "/tmp/" takes 5 bytes and the 120 letters take 2 bytes each, 245 together. The expected text
    // of the long case comes from another converter, so this count checks the length
    // independently.
    EXPECT_EQ(KST::wideToAnsi(longPath).size(), 5u + 240u);
}

struct PictureTest : ::testing::Test {
    TempFolder folder{"kst-image"};
    FakeEarth globe;
    // Writes a w by h image and returns its path in UTF-16, the form createImage takes. The pixels
    // are never filled in, so a test may rely on the size but not on the colours.
    std::u16string picture(const char* name, int w, int h) {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        const std::filesystem::path p = folder.path / name;
        EXPECT_TRUE(osgDB::writeImageFile(*image, p.string()));
        return utf8ToUtf16(p.string());
    }
    // Entries left behind would be counted by the cache size checks of the next test.
    void TearDown() override { KST::clearImageTextureCache(); }
};

// Gives null when the object is not a picture.
KST::Image* asImage(KST::Object* o) { return dynamic_cast<KST::Image*>(o); }

// Vertex 1 is the bottom left corner and vertex 2 the bottom right one, so their x values are the
// quad's horizontal limits.
float quadMinX(KST::Image& image) { return (*static_cast<osg::Vec3Array*>(image.quad->getVertexArray()))[1].x(); }
float quadMaxX(KST::Image& image) { return (*static_cast<osg::Vec3Array*>(image.quad->getVertexArray()))[2].x(); }

TEST_F(PictureTest, PicturesOfOneFileShareTextureImageAndCacheEntry) {
    const std::u16string path = picture("flag.png", 4, 4);
    std::unique_ptr<KST::Object> a(KST::createImage(globe.earth(), path.c_str()));
    std::unique_ptr<KST::Object> b(KST::createImageWithFlag(globe.earth(), path.c_str(), 1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(asImage(a.get())->image, asImage(b.get())->image);
    EXPECT_EQ(KST::imageTextureCacheSize(), 1u);
    // Feeding pixels through one changes what both show; only the fed one is resized.
    static unsigned char pixels[5 * 3 * 4];
    ASSERT_TRUE(asImage(a.get())->setPixels(pixels, 5, 3, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE));
    EXPECT_EQ(asImage(b.get())->getWidth(), 5);
    // The same pointer comes back, so the image refers to the caller's buffer and holds no copy.
    // The buffer must therefore outlive the pictures, which is why it is static; it has 5 x 3 x 4
    // = 60 bytes.
    EXPECT_EQ(asImage(b.get())->getPixels(), pixels);
    EXPECT_EQ(quadMinX(*asImage(a.get())), -2.0f);  // odd width 5: -2 .. 3
    EXPECT_EQ(quadMaxX(*asImage(a.get())), 3.0f);
    EXPECT_EQ(quadMinX(*asImage(b.get())), -2.0f);  // still the 4-pixel quad: -2 .. 2
    EXPECT_EQ(quadMaxX(*asImage(b.get())), 2.0f);
    // The entry stays while one picture still uses the file and goes with the last one.
    a.reset();
    EXPECT_EQ(KST::imageTextureCacheSize(), 1u);
    b.reset();
    EXPECT_EQ(KST::imageTextureCacheSize(), 0u);
}

TEST_F(PictureTest, UnreadableFileShowsTheStandInAndIsNotCached) {
    const std::u16string missing = utf8ToUtf16((folder.path / "none.png").string());
    // An empty path and a path to a missing file must end the same way: a valid object with a 1 by
    // 1 image and no cache entry.
    for (const char16_t* path : {u"", missing.c_str()}) {
        std::unique_ptr<KST::Object> o(KST::createImage(nullptr, path));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(asImage(o.get())->getWidth(), 1);
        EXPECT_EQ(asImage(o.get())->getHeight(), 1);
        EXPECT_EQ(KST::imageTextureCacheSize(), 0u);
    }
    // Constructed directly and not through createImage, the picture has no image yet. Pixel
    // feeding is then refused, and the getters answer null and 0.
    KST::Image bare(nullptr, u"");
    EXPECT_FALSE(bare.setPixels(nullptr, 1, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE));
    EXPECT_EQ(bare.getPixels(), nullptr);
    EXPECT_EQ(bare.getPixelFormat(), 0u);
}

TEST_F(PictureTest, SelectionTintsTheMaterialAndSwitchesTheTextureBlend) {
    std::unique_ptr<KST::Object> o(KST::createImage(globe.earth(), picture("p.png", 2, 2).c_str()));
    ASSERT_NE(o, nullptr);
    o->setColor(0.5, 0.25, 1, 0.5);
    osg::StateSet* ss = o->node->getStateSet();
    EXPECT_EQ(ss->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
    EXPECT_EQ(ss->getAttribute(osg::StateAttribute::PROGRAM), nullptr);  // no atmosphere on this globe
    struct Case {
        int state;
        osg::Vec4 diffuse;
        osg::TexEnv::Mode env;
    };
    // A selected picture takes the selection colour with alpha 1, so the object's own alpha of 0.5
    // is dropped until state 0 brings it back. The blend mode changes along with it.
    const Case cases[] = {
        {0, osg::Vec4(0.5f, 0.25f, 1, 0.5f), osg::TexEnv::MODULATE},
        {1, osg::Vec4(KST::currentObjectColor, 1), osg::TexEnv::BLEND},
        {3, osg::Vec4(KST::highlightedObjectColor, 1), osg::TexEnv::BLEND},
    };
    for (const Case& c : cases) {
        o->setSelectionState(c.state);
        o->update();
        auto* m = static_cast<osg::Material*>(ss->getAttribute(osg::StateAttribute::MATERIAL));
        EXPECT_EQ(m->getDiffuse(osg::Material::FRONT), c.diffuse) << c.state;
        auto* env = static_cast<osg::TexEnv*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXENV));
        EXPECT_EQ(env->getMode(), c.env) << c.state;
    }
    EXPECT_TRUE(o->node->getNodeMask() & kCastsShadowImage);
    EXPECT_TRUE(o->node->getNodeMask() & kReceivesShadowImage);
}

TEST_F(PictureTest, GlobePlacementNeedsTerrainForPicturesButNotForTexts) {
    // The hook reads this member at call time, so from here on the globe has an ellipsoid but no
    // terrain node.
    globe.terrain = nullptr;
    std::unique_ptr<KST::Object> picture(KST::createImage(globe.earth(), u""));
    std::unique_ptr<KST::Object> text(KST::createText(globe.earth()));
    ASSERT_TRUE(picture && text);
    for (KST::Object* o : {picture.get(), text.get()}) {
        o->setLongitude(0);
        o->setLatitude(0);
        o->setAltitude(10);
        o->update();
    }
    // Without terrain the picture treats longitude, latitude and altitude as plain x, y and z,
    // giving (0, 0, 10).
    EXPECT_LT((matrixOf(*picture).getTrans() - osg::Vec3d(0, 0, 10)).length(), 1e-9);
    // Latitude 0, longitude 0 lies on the x axis at the WGS84 equatorial radius of 6378137 m. The
    // text's node adds the altitude of 10, while its placement matrix stays at ground level.
    EXPECT_LT((matrixOf(*text).getTrans() - osg::Vec3d(6378137.0 + 10, 0, 0)).length(), 1e-6);
    EXPECT_LT((text->getPlacementMatrix().getTrans() - osg::Vec3d(6378137.0, 0, 0)).length(), 1e-6);
    EXPECT_FALSE(text->hasPlacementMatrices);
}

TEST_F(PictureTest, CharacterSizeScaleAndDepthTestOfTexts) {
    struct Case {
        KST::Earth* earth;
        bool depthTest;
    };
    for (const Case& c : {Case{globe.earth(), false}, Case{nullptr, true}}) {
        std::unique_ptr<KST::Object> o(KST::createScaledText(c.earth));
        ASSERT_NE(o, nullptr);
        auto* t = dynamic_cast<KST::Text*>(o.get());
        EXPECT_EQ(t->text->getBackdropType(), osgText::Text::OUTLINE);
        o->setScale(5);
        o->update();
        // Only the product of character height and matrix scale is checked, so the object is free
        // to divide the size between the two.
        EXPECT_NEAR(t->text->getCharacterHeight() * matrixOf(*o).getScale().x(), 50.0, 1e-6);  // 10 x scale
        t->setCharacterSize(24);
        // 24 x 5 = 120, and the new size must show without another update().
        EXPECT_NEAR(t->text->getCharacterHeight() * matrixOf(*o).getScale().x(), 120.0, 1e-6);
        EXPECT_EQ(o->node->getStateSet()->getMode(GL_DEPTH_TEST),
                  c.depthTest ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
        EXPECT_TRUE(o->node->getNodeMask() & kCastsShadowText);
    }
}

TEST_F(PictureTest, BackdropColourWaitsForTheEndOfTheSelection) {
    std::unique_ptr<KST::Object> o(KST::createText(globe.earth()));
    auto* t = dynamic_cast<KST::Text*>(o.get());
    o->setSelectionState(2);
    // The new backdrop colour is stored but stays hidden while the object is selected. It appears
    // at the first update() after the state returns to 0.
    t->setBackdropColor(0, 0, 1, 1);
    o->update();
    EXPECT_EQ(t->text->getBackdropColor(), osg::Vec4(KST::highlightedObjectColor, 1));
    EXPECT_EQ(t->text->getColor(), osg::Vec4(KST::highlightedObjectColor, 1));
    o->setSelectionState(0);
    o->update();
    EXPECT_EQ(t->text->getBackdropColor(), osg::Vec4(0, 0, 1, 1));
    EXPECT_EQ(t->text->getColor(), osg::Vec4(1, 1, 1, 1));
    t->setOutline(false);
    EXPECT_EQ(t->text->getBackdropType(), osgText::Text::NONE);
}

TEST(TextFontTest, StyleFontsResolveToTheirMetricTwins) {
    struct Case {
        const char* name;
        const char* fileContains;
    };
    const Case cases[] = {
        {"fonts/arial.ttf", "LiberationSans-Regular"},
        {"arialbd.ttf", "LiberationSans-Bold"},
        {"TIMES.TTF", "LiberationSerif-Regular"},
        {"cour.ttf", "LiberationMono-Regular"},
    };
    // The cases include a folder prefix and an upper-case name, so neither may affect which font
    // is found.
    for (const Case& c : cases)
        EXPECT_NE(KST::resolveFontFile(c.name).find(c.fileContains), std::string::npos) << c.name;
    EXPECT_EQ(KST::resolveFontFile(""), "");
    const std::string direct = KST::resolveFontFile("arial.ttf");
    EXPECT_EQ(KST::resolveFontFile(direct), direct);  // an existing file is used as it stands

    GlobeObjectServices services{};
    KST::fillTextServices(services);
    ASSERT_NE(services.setTextFont, nullptr);
    KST::Text text(nullptr);
    services.setTextFont(&text, "times.ttf");
    ASSERT_NE(text.text->getFont(), nullptr);
    EXPECT_NE(text.text->getFont()->getFileName().find("LiberationSerif"), std::string::npos);
    services.setTextFont(nullptr, "times.ttf");  // not a text: nothing
}

}  // namespace
