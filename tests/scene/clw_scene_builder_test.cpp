// Building scene graphs from ".clw" models: polygon groups, textures and the
// model texture cache, vertex rules, the two render passes, the root matrix.

#include <gtest/gtest.h>

#include <cstring>

#include <osg/AlphaFunc>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osgDB/WriteFile>

#include "scene/clw/clw_builder.h"
#include "tests/scene/clw_fixtures.h"

namespace {

// Uses EXPECT and not ASSERT because ASSERT needs a function that returns void. A refused file is
// reported as a failure, and the model is returned anyway.
CLWModel readModel(const ClwWriter& w) {
    CLWModel m;
    EXPECT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    return m;
}

// Gives the geode that holds the model's polygons, reached through the opaque pass. The pointer is
// borrowed and is valid only while root, or another owner, keeps the geode alive.
osg::Geode* modelGeode(osg::MatrixTransform* root) {
    // Children: particle group, opaque pass, translucent pass.
    return root->getChild(1)->asGroup()->getChild(0)->asGeode();
}

// Writes a 4 x 4 image of one opaque colour. The size matters: it tells a texture read from a file
// apart from the 1 x 1 one the builder makes itself.
void writeImage(const std::filesystem::path& path, unsigned char r, unsigned char g, unsigned char b) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(4, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    for (int i = 0; i < 16; ++i) {
        unsigned char* p = image->data() + 4 * i;
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
    ASSERT_TRUE(osgDB::writeImageFile(*image, path.string()));
}

// Gives null when the drawable has no state set, and also when the unit has no texture, since a
// dynamic_cast of null is null.
osg::Texture2D* unitTexture(osg::Drawable* d, int unit) {
    osg::StateSet* ss = d->getStateSet();
    if (!ss) return nullptr;
    return dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
}

TEST(ClwSceneBuilder, MapNamesDropTheExtension) {
    // Only the part after the last dot is dropped, and ".png" takes its place whatever the old
    // extension was. A name without a dot gets the suffix alone, with no extension added.
    const struct {
        const char *name, *normal, *specular;
    } cases[] = {
        {"bark.jpg", "bark_n.png", "bark_s.png"},
        {"bark", "bark_n", "bark_s"},
        {"a.b.tga", "a.b_n.png", "a.b_s.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalMapName(c.name), c.normal);
        EXPECT_EQ(specularMapName(c.name), c.specular);
    }
}

TEST(ClwSceneBuilder, NullModelGivesNull) { EXPECT_FALSE(CLWSceneBuilder("", "", nullptr, nullptr).valid()); }

TEST(ClwSceneBuilder, RootMatrixPassesAndRelease) {
    CLWModel m = readModel(squareWriter());
    osg::ref_ptr<osg::MatrixTransform> root = CLWSceneBuilder("", "", &m, nullptr);
    ASSERT_TRUE(root.valid());
    // The angle is worked out in float and only then widened. Computing it in double would give
    // slightly different digits, and the element-by-element comparison below would fail.
    const double a = double(270.0f * 3.1415927f / 180.0f);
    const osg::Matrixd expected = osg::Matrixd::rotate(a, osg::X_AXIS, 0.0, osg::Y_AXIS, 0.0, osg::Z_AXIS);
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(root->getMatrix().ptr()[i], expected.ptr()[i]);
    EXPECT_TRUE(m.points.empty());  // released
    ASSERT_EQ(root->getNumChildren(), 3u);
    EXPECT_EQ(root->getChild(0)->asGroup()->getNumChildren(), 0u);  // no emitters
    // The two alpha tests split at 0.85 with no gap or overlap: a fragment of alpha 0.85 is drawn
    // by the first pass and one of 0.84 by the second. The second pass comes in a later bin that
    // sorts by depth.
    const struct {
        osg::AlphaFunc::ComparisonFunction func;
        int bin;
        const char* binName;
    } passes[] = {{osg::AlphaFunc::GEQUAL, 0, "RenderBin"}, {osg::AlphaFunc::LESS, 1, "DepthSortedBin"}};
    for (int k = 0; k < 2; ++k) {
        osg::Group* pass = root->getChild(1 + k)->asGroup();
        ASSERT_TRUE(pass);
        EXPECT_EQ(pass->getChild(0), root->getChild(1)->asGroup()->getChild(0));  // one shared geode
        const osg::StateSet* ss = pass->getStateSet();
        auto* alpha = dynamic_cast<const osg::AlphaFunc*>(ss->getAttribute(osg::StateAttribute::ALPHAFUNC));
        ASSERT_TRUE(alpha);
        EXPECT_EQ(alpha->getFunction(), passes[k].func);
        EXPECT_FLOAT_EQ(alpha->getReferenceValue(), 0.85f);
        EXPECT_EQ(ss->getBinNumber(), passes[k].bin);
        EXPECT_EQ(ss->getBinName(), passes[k].binName);
        EXPECT_EQ(ss->getMode(GL_DEPTH_TEST), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    }
    // A caller's particle parent receives the particle nodes instead.
    CLWModel m2 = readModel(squareWriter());
    // The build above released the data of its model, so a fresh one was read for this second
    // build. With a parent given, the root has only the two passes, and their child indices shift
    // down by one.
    osg::ref_ptr<osg::Group> parent = new osg::Group;
    EXPECT_EQ(CLWSceneBuilder("", "", &m2, parent.get())->getNumChildren(), 2u);
}

TEST(ClwSceneBuilder, ColourAndTextureGroups) {
    TempFolder dir("kst-clw-groups");
    writeImage(dir.path / "bark.png", 255, 0, 0);
    ClwWriter w;
    w.addPoints(squarePoints());
    w.addTexture("bark.png");
    w.addTexture("");            // empty name: untextured
    w.addTexture("missing.png"); // diffuse that does not read: coloured
    // Stored normals are written only to keep the reader from sorting, so the groups found below
    // are the work of the builder.
    w.addCompactPolygons({triangle(0, 1, 2, -1, 10, 20, 30), triangle(0, 2, 3, -1, 10, 20, 30),
                          triangle(0, 1, 2, 1, 10, 20, 30), triangle(0, 1, 2, -1, 0, 0, 0),
                          triangle(0, 1, 2, 0), triangle(0, 2, 3, 0), triangle(0, 2, 3, 2, 255, 255, 255)},
                         true);
    CLWModel m = readModel(w);
    osg::ref_ptr<osg::MatrixTransform> root = CLWSceneBuilder("", dir.path.string(), &m, nullptr);
    osg::Geode* geode = modelGeode(root.get());
    // Colour groups in colour order (the stored (10, 20, 30), then stored 0:
    // white), then texture groups in key order ("bark.png", "missing.png").
    ASSERT_EQ(geode->getNumDrawables(), 4u);
    // Three triangles have the stored colour (10, 20, 30), counting the one whose texture entry
    // has no name, which makes 9 vertices. One has colour 0, two use "bark.png" and one uses
    // "missing.png", which gives 3, 6 and 3.
    const unsigned vertices[4] = {9, 3, 6, 3};
    for (unsigned d = 0; d < 4; ++d) {
        osg::Geometry* g = geode->getDrawable(d)->asGeometry();
        EXPECT_EQ(g->getVertexArray()->getNumElements(), vertices[d]) << d;
    }
    // Looks at the first vertex only, as all vertices of a group are expected to have the same
    // colour.
    auto colour = [&](unsigned d) {
        return (*static_cast<osg::Vec4Array*>(geode->getDrawable(d)->asGeometry()->getColorArray()))[0];
    };
    // Stored colours are inverted: 10 becomes 245 / 255, about 0.961.
    EXPECT_NEAR(colour(0).r(), 1.0 - 10 / 255.0, 1e-6);
    EXPECT_NEAR(colour(0).b(), 1.0 - 30 / 255.0, 1e-6);
    EXPECT_EQ(colour(1), osg::Vec4(1, 1, 1, 1));
    EXPECT_EQ(colour(2), osg::Vec4(1, 1, 1, 1));  // textured: white
    EXPECT_TRUE(unitTexture(geode->getDrawable(2), 0));
    EXPECT_FALSE(geode->getDrawable(3)->asGeometry()->getTexCoordArray(0));
    EXPECT_EQ(colour(3), osg::Vec4(0, 0, 0, 1));  // stored 255: channel 0
    // Tangent space on units 1-3 of the textured geometry only.
    EXPECT_TRUE(geode->getDrawable(2)->asGeometry()->getTexCoordArray(1));
    EXPECT_TRUE(geode->getDrawable(2)->asGeometry()->getTexCoordArray(3));
    EXPECT_FALSE(geode->getDrawable(0)->asGeometry()->getTexCoordArray(1));
}

TEST(ClwSceneBuilder, NormalAndSpecularMapsAndSharedCache) {
    TempFolder dir("kst-clw-maps");
    writeImage(dir.path / "bark.png", 255, 0, 0);
    writeImage(dir.path / "bark_s.png", 0, 0, 255);
    // The model is local to the lambda, so the returned graph must not depend on it any more.
    auto build = [&](const std::string& key) {
        ClwWriter w;
        w.addPoints(squarePoints());
        w.addTexture("bark.png");
        w.addPolygons({triangle(0, 1, 2, 0)});
        CLWModel m = readModel(w);
        osg::ref_ptr<osg::MatrixTransform> root = CLWSceneBuilder(key, dir.path.string(), &m, nullptr);
        return root;
    };
    // The cache outlives a single test, so it is emptied first to make the sizes below count from
    // zero.
    clearModelTextureCache();
    osg::ref_ptr<osg::MatrixTransform> a = build("a.clw"), b = build("b.clw");
    osg::Drawable* da = modelGeode(a.get())->getDrawable(0);
    osg::Drawable* db = modelGeode(b.get())->getDrawable(0);
    EXPECT_EQ(unitTexture(da, 0), unitTexture(db, 0));  // shared through the cache
    // Diffuse, normal and specular texture make three entries, and the second build adds none. The
    // normal map counts too, although no file exists for it.
    EXPECT_EQ(modelTextureCacheSize(), 3u);
    // A cache key is the folder, then "*", then the file name.
    const std::string prefix = dir.path.string() + "*";
    EXPECT_EQ(findModelTexture(prefix + "bark.png"), unitTexture(da, 0));
    // No "_n" file: a 1 x 1 white texture on unit 1; "_s" read from the folder.
    osg::Image* normal = unitTexture(da, 1)->getImage();
    EXPECT_EQ(normal->s(), 1);
    EXPECT_EQ(normal->data()[0], 255);
    EXPECT_EQ(unitTexture(da, 2)->getImage()->s(), 4);
    // The blue byte of the first pixel tells the specular map from the red diffuse image, which
    // has the same size.
    EXPECT_EQ(unitTexture(da, 2)->getImage()->data()[2], 255);
    // Without a model key each build loads its own textures.
    osg::ref_ptr<osg::MatrixTransform> c = build("");
    EXPECT_NE(unitTexture(modelGeode(c.get())->getDrawable(0), 0), unitTexture(da, 0));
    // The textures of this build did not enter the cache either, so the count is unchanged.
    EXPECT_EQ(modelTextureCacheSize(), 3u);
    clearModelTextureCache();
}

TEST(ClwSceneBuilder, ReleaseModelTexturesByPrefix) {
    TempFolder dir("kst-clw-release");
    writeImage(dir.path / "bark.png", 255, 0, 0);
    const std::string base = dir.path.string();
    clearModelTextureCache();
    ClwWriter w;
    w.addPoints(squarePoints());
    w.addTexture("bark.png");
    w.addPolygons({triangle(0, 1, 2, 0)});
    CLWModel m = readModel(w);
    osg::ref_ptr<osg::MatrixTransform> root = CLWSceneBuilder("m.clw", base, &m, nullptr);
    ASSERT_EQ(modelTextureCacheSize(), 3u);
    releaseModelTextures(base);  // still used by the geometry
    EXPECT_EQ(modelTextureCacheSize(), 3u);
    // With the last letter of the folder cut off, the keys still begin with this text, but the
    // next character is that letter and not "*". A folder whose name merely begins like another
    // one must not lose its textures.
    releaseModelTextures(base.substr(0, base.size() - 1));  // prefix not followed by "*"
    EXPECT_EQ(modelTextureCacheSize(), 3u);
    // Dropping the root frees the geometry and its references, so the cache is left as the only
    // owner of the textures.
    root = nullptr;
    releaseModelTextures("");
    EXPECT_EQ(modelTextureCacheSize(), 3u);
    // The same call as before the root was dropped now removes all three entries, so it was their
    // use that held them back.
    releaseModelTextures(base);
    EXPECT_EQ(modelTextureCacheSize(), 0u);
}

TEST(ClwSceneBuilder, PolygonVertexRules) {
    // Texture coordinates below 0 wrap by one; vertex index -1 for a reads 0
    // and for b or c repeats the previous vertex.
    ClwWriter w;
    std::vector<float> pts;
    // Point i is (i, 10 * i, 0), so a vertex shows which index it was read from: (5, 50, 0) can
    // only be point 5.
    for (int i = 0; i < 6; ++i) pts.insert(pts.end(), {float(i), float(10 * i), 0.0f});
    w.addPoints(pts);
    w.addTexture("t.png");
    ClwWritePolygon p = triangle(-1, 5, -1, 0);
    // Only negative values change: -0.25 becomes 0.75 and -1.0 becomes 0.0, while 1.5 stays
    // although it is above 1.
    const float uv[6] = {-0.25f, 1.5f, 0.5f, -1.0f, 0.0f, 0.25f};
    std::memcpy(p.uv, uv, sizeof uv);
    w.addCompactPolygons({p}, true);
    CLWModel m = readModel(w);
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    // The arrays are set up by the caller, and addPolygonVertices appends to them.
    g->setVertexArray(new osg::Vec3Array);
    g->setTexCoordArray(0, new osg::Vec2Array);
    g->setColorArray(new osg::Vec4Array);
    g->setNormalArray(new osg::Vec3Array);
    ASSERT_TRUE(addPolygonVertices(g.get(), m, 0, -1));
    // This refers to the array inside g and is not a copy, so the size check at the end sees
    // anything added later.
    const auto& v = *static_cast<osg::Vec3Array*>(g->getVertexArray());
    EXPECT_EQ(v[0], osg::Vec3(0, 0, 0));
    EXPECT_EQ(v[1], osg::Vec3(5, 50, 0));
    EXPECT_EQ(v[2], osg::Vec3(5, 50, 0));
    const auto& t = *static_cast<osg::Vec2Array*>(g->getTexCoordArray(0));
    EXPECT_EQ(t[0], osg::Vec2(0.75f, 1.5f));
    EXPECT_EQ(t[1], osg::Vec2(0.5f, 0.0f));
    EXPECT_EQ(t[2], osg::Vec2(0.0f, 0.25f));
    // Without a vertex array, or with an index past the points, nothing is added.
    osg::ref_ptr<osg::Geometry> empty = new osg::Geometry;
    EXPECT_FALSE(addPolygonVertices(empty.get(), m, 0, -1));
    // With six points, 6 is the first index past the end. It is set in the model directly, because
    // the reader refuses a file with such an index.
    m.polygons[0].b = 6;
    EXPECT_FALSE(addPolygonVertices(g.get(), m, 0, -1));
    // Still the three vertices of the first call: index b is the bad one, so the valid vertex for
    // a must not have been added before the refusal.
    EXPECT_EQ(v.size(), 3u);
}

}  // namespace
