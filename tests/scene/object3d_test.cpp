// Tests of KST::Object3D: loading, pivot, cache sharing and release, shadow
// bits, animation speed, selection uniforms and the placement on the globe
// and on the screen, including the terrain alignment on steep ground.

#include <gtest/gtest.h>

#include <cmath>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/PositionAttitudeTransform>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Channel>
#include <osgDB/WriteFile>

#include "platform/platform.h"
#include "scene/object3d.h"
#include "scene/object_callbacks.h"
#include "scene/scene.h"
#include "tests/scene/clw_fixtures.h"
#include "tests/scene/fake_earth.h"

namespace {

using namespace KST::NodeMaskBits;

// Gives each test its own temporary folder and fake globe, so model files with the same name in
// two tests do not meet. The model cache is reached through free functions and outlives a fixture,
// which is why it is emptied by hand after each test. Objects created in a test body are local to
// it, so they are destroyed before the cache is cleared and before the globe goes away.
struct Model3DTest : ::testing::Test {
    TempFolder folder{"kst-object3d"};
    FakeEarth globe;

    // Returns the path even when writing failed, since EXPECT_TRUE does not stop the test; a
    // failed write then shows up a second time, as a model that does not load. Writing the same
    // name twice in one test targets the same path and therefore the same file.
    std::u16string write(const char* name, const ClwWriter& w) {
        const std::filesystem::path p = folder.path / name;
        EXPECT_TRUE(w.writeFile(p));
        return utf8ToUtf16(p.string());
    }
    // The three ones are half extents: a centre of (2, 3, 4) gives a box from 1 to 3, 2 to 4 and 3
    // to 5, which the pivot test relies on. The last three numbers are the colour, plain red.
    std::u16string cube(float cx = 0, float cy = 0, float cz = 0) {
        return write("cube.clw", boxWriter(cx, cy, cz, 1, 1, 1, 255, 0, 0));
    }
    void TearDown() override { KST::clearModelCache(); }
};

// Yields null for an object of another class; the tests dereference the result directly, so pass
// it just what the 3D model factories made.
KST::Object3D* asModel(KST::Object* o) { return dynamic_cast<KST::Object3D*>(o); }

// Counts geometries of a subgraph whose state set binds a texture on unit 0.
struct TextureCounter : osg::NodeVisitor {
    // Visiting all children, not just the active ones, keeps the count independent of switches or
    // levels of detail inside a model.
    TextureCounter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Geode& geode) override {
        for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
            // Looks at the state set of the drawable itself and ignores those of the nodes above.
            // The object's own node also binds a texture on unit 0, the white one, and counting it
            // would hide the loss of a model's texture.
            osg::StateSet* ss = geode.getDrawable(i)->getStateSet();
            if (ss && ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE)) ++textured;
        }
        traverse(geode);
    }
    int textured = 0;
};

TEST_F(Model3DTest, FactoriesRefuseMissingOrInvalidFiles) {
    const std::u16string notClw = write("plain.clw", ClwWriter());  // no FORM content
    const std::u16string missing = utf8ToUtf16((folder.path / "none.clw").string());
    // Every path is tried with and without a globe, because the two choices build different kinds
    // of node and both have to refuse a bad file with null.
    for (const char16_t* path : {u"", missing.c_str(), notClw.c_str()}) {
        EXPECT_EQ(KST::createObject3D(globe.earth(), path), nullptr);
        EXPECT_EQ(KST::createObject3D(nullptr, path), nullptr);
    }
    // Stands outside the loop because a braced list of char16_t pointers cannot deduce its type
    // with a bare nullptr among them.
    EXPECT_EQ(KST::createObject3D(globe.earth(), nullptr), nullptr);
}

TEST_F(Model3DTest, BuildsTheDocumentedNodeAndState) {
    const std::u16string path = cube();
    struct Case {
        KST::Earth* earth;
        bool autoRotating;
    };
    // The globe decides the node class: with one, the object gets the camera-facing transform,
    // without one it must not. All other expectations in the loop hold for both.
    for (const Case& c : {Case{globe.earth(), true}, Case{nullptr, false}}) {
        std::unique_ptr<KST::Object> o(KST::createObject3D(c.earth, path.c_str()));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(dynamic_cast<KST::AutoRotateMatrixTransform*>(o->node.get()) != nullptr, c.autoRotating);
        EXPECT_EQ(o->getRed(), 1.0);
        osg::StateSet* ss = o->node->getStateSet();
        ASSERT_NE(ss, nullptr);
        // OSG draws bins in ascending order, so 300 comes after the default opaque bin 0 and the
        // usual transparent bin 10; DepthSortedBin then draws its content from back to front, as
        // blending needs.
        EXPECT_EQ(ss->getBinNumber(), 300);
        EXPECT_EQ(ss->getBinName(), "DepthSortedBin");
        // Compares pointers, so the node has to bind the one shared white texture and not an equal
        // copy.
        EXPECT_EQ(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE), getWhiteTexture());
        // The selection test dereferences mult, add and alpha without a null check and depends on
        // these uniforms being present from creation.
        for (const char* name : {"diffuseTexture", "normalTexture", "specTexture", "alpha", "mult", "add"})
            EXPECT_NE(ss->getUniform(name), nullptr) << name;
        EXPECT_NE(ss->getAttribute(osg::StateAttribute::MATERIAL), nullptr);
        EXPECT_TRUE(o->setSpecular(1, 0, 0));
        EXPECT_TRUE(o->setShininess(5));
        // Shadow bits of the class; the reflection callback nests in the culling callback.
        EXPECT_TRUE(o->node->getNodeMask() & kCastsShadowObject3D);
        EXPECT_TRUE(o->node->getNodeMask() & kReceivesShadowObject3D);
        // Turning reception off does not merely clear a bit, it sets the opposite one. Masking
        // with both bits before comparing proves that exactly one of the two is set after each
        // call.
        o->setReceivesShadow(false);
        EXPECT_EQ(o->node->getNodeMask() & (kReceivesShadowObject3D | kNoShadowReceive), kNoShadowReceive);
        o->setReceivesShadow(true);
        EXPECT_EQ(o->node->getNodeMask() & (kReceivesShadowObject3D | kNoShadowReceive), kReceivesShadowObject3D);
        // OSG chains callbacks by nesting, so the outer callback found here is the culling one,
        // and the reflection callback is reached through it.
        EXPECT_NE(dynamic_cast<KST::ObjectReflectionCallback*>(o->node->getCullCallback()->getNestedCallback()),
                  nullptr);
    }
}

// The first flag asks for the centred pivot, the second for sharing through the cache, which is
// off here.
TEST_F(Model3DTest, CentrePivotCentresHorizontallyAndKeepsTheBase) {
    const std::u16string path = cube(2, 3, 4);
    std::unique_ptr<KST::Object> o(KST::createObject3DWithOptions(globe.earth(), path.c_str(), true, false));
    ASSERT_NE(o, nullptr);
    auto* model = asModel(o.get());
    EXPECT_NEAR(model->modelBound.center().x(), 2.0, 1e-5);
    EXPECT_NEAR(model->modelBound.center().y(), 3.0, 1e-5);
    EXPECT_NEAR(model->modelBound.center().z(), 4.0, 1e-5);
    // With centring, an extra transform sits between the object's node and the model. Its pivot is
    // (2, 3, 0): x and y come from the centre of the bounds, while z stays 0 rather than 4. The
    // middle of the base at (2, 3, 3) thus moves to (0, 0, 3) and keeps its height.
    auto* pivot = dynamic_cast<osg::PositionAttitudeTransform*>(o->node->asGroup()->getChild(0));
    ASSERT_NE(pivot, nullptr);
    EXPECT_NEAR((pivot->getPivotPoint() - osg::Vec3d(2, 3, 0)).length(), 0.0, 1e-5);
    double b[6];
    model->getModelBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    // The order is minimum then maximum for x, y and z in turn: 2 ± 1, 3 ± 1, 4 ± 1. The bounds
    // are those of the model as loaded; the pivot shift is not taken off them.
    const double expected[6] = {1, 3, 2, 4, 3, 5};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], expected[i], 1e-5) << i;
}

TEST_F(Model3DTest, CachedModelsShareOneSubgraphAndARecolouredOneReplacesIt) {
    const std::u16string path = cube();
    std::unique_ptr<KST::Object> a(KST::createObject3DWithOptions(globe.earth(), path.c_str(), false, true));
    std::unique_ptr<KST::Object> b(KST::createObject3DWithOptions(globe.earth(), path.c_str(), false, true));
    ASSERT_TRUE(a && b);
    // The cache is looked up by the object's own modelPath, not by the UTF-16 path handed to the
    // factory.
    const std::string key = asModel(a.get())->modelPath;
    osg::Node* shared = KST::findCachedModel(key);
    ASSERT_NE(shared, nullptr);
    // Without a centred pivot, the cached subgraph hangs directly below the object's node, so
    // comparing child pointers shows whether two objects share it.
    EXPECT_EQ(a->node->asGroup()->getChild(0), shared);
    EXPECT_EQ(b->node->asGroup()->getChild(0), shared);
    std::unique_ptr<KST::Object> c(
        KST::createRecoloredObject3D(globe.earth(), path.c_str(), false, true, true, 0, 255, 255, 0, 0, 255));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(KST::findCachedModel(key), c->node->asGroup()->getChild(0));
    // The comparison is meaningful because a and b still own the first subgraph: its address
    // cannot have been given to the new one.
    EXPECT_NE(KST::findCachedModel(key), shared);
    c.reset();  // the last user of the recoloured entry releases it
    // The key is empty although a and b are still alive. Once replaced, their subgraph does not
    // return to the cache, and their later destruction finds no entry of theirs.
    EXPECT_EQ(KST::findCachedModel(key), nullptr);
}

TEST_F(Model3DTest, DestroyingOneOfTwoSharersLeavesTheOtherTextured) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    // The pixels are left unset, as the test asks whether a texture is bound and not what it
    // shows.
    image->allocateImage(2, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    ASSERT_TRUE(osgDB::writeImageFile(*image, (folder.path / "skin.png").string()));
    // The texture is named without a folder and lies beside the model file, so the image has to be
    // written before the model is loaded.
    const std::u16string path = write("skinned.clw", boxWriter(0, 0, 0, 1, 1, 1, 255, 255, 255, "skin.png"));
    std::unique_ptr<KST::Object> a(KST::createObject3DWithOptions(globe.earth(), path.c_str(), false, true));
    std::unique_ptr<KST::Object> b(KST::createObject3DWithOptions(globe.earth(), path.c_str(), false, true));
    ASSERT_TRUE(a && b);
    TextureCounter before;
    b->node->accept(before);
    // Without this check, a model that loaded with no texture would pass the later comparison as 0
    // equals 0.
    ASSERT_GT(before.textured, 0);
    // Copied into a string of its own, because the member belongs to a, which is destroyed on the
    // next line, and the key is needed twice after that.
    const std::string key = asModel(a.get())->modelPath;
    a.reset();
    TextureCounter after;
    b->node->accept(after);
    EXPECT_EQ(after.textured, before.textured);
    EXPECT_NE(KST::findCachedModel(key), nullptr);
    b.reset();
    EXPECT_EQ(KST::findCachedModel(key), nullptr);
}

TEST(Model3DAnimationTest, SpeedRescalesKeyTimesOfLinearFloatChannels) {
    // A model object whose node and manager are made by hand: key times 0, 1, 2, 3.
    KST::Object3D o(nullptr, u"", false, false, false, 0, 0, 0, 0, 0, 0);
    o.node = new osg::MatrixTransform;
    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager = new osgAnimation::BasicAnimationManager;
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    osg::ref_ptr<osgAnimation::FloatLinearChannel> channel = new osgAnimation::FloatLinearChannel;
    auto* keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    // The first key really sits at 0.125 and the others at 1, 2 and 3. The odd start makes it
    // visible that a speed change leaves the first key alone.
    for (int k = 0; k < 4; ++k) keys->push_back(osgAnimation::FloatKeyframe(k == 0 ? 0.125 : k, float(k)));
    animation->addChannel(channel.get());
    animation->computeDuration();
    manager->registerAnimation(animation.get());
    o.animationManager = manager.get();
    o.keyInterval = 0.5f;
    struct Step {
        float speed;
        double times[4];
        bool playing;
    };
    // From the second key on, the expected time is index x keyInterval / speed. At speed 2, key 1
    // moves to 1 x 0.5 / 2 = 0.25; at speed 0.5 it moves to 1 x 0.5 / 0.5 = 1. Speed 0 has no such
    // quotient, so it stops playback without touching the keys. The steps run in order on one
    // object, so the last also shows that playback resumes after a stop.
    const Step steps[] = {
        {2.0f, {0.125, 0.25, 0.5, 0.75}, true},
        {0.0f, {0.125, 0.25, 0.5, 0.75}, false},  // stopping keeps the times
        {0.5f, {0.125, 1.0, 2.0, 3.0}, true},
    };
    for (const Step& s : steps) {
        o.setAnimationSpeed(s.speed);
        // Exact comparison works because all these times are sums of powers of two and have no
        // rounding error.
        for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ((*keys)[k].getTime(), s.times[k]) << s.speed << " key " << k;
        EXPECT_EQ(o.isAnimationPlaying(), s.playing) << s.speed;
    }
}

TEST_F(Model3DTest, SelectionStateDrivesTheTintUniforms) {
    // The path string is a temporary that dies with this statement, so the object must not keep
    // the pointer it was given.
    std::unique_ptr<KST::Object> o(KST::createObject3D(globe.earth(), cube().c_str()));
    ASSERT_NE(o, nullptr);
    o->setColor(0.2, 0.4, 0.6, 0.5);
    struct Case {
        int state;
        osg::Vec3f mult, add;
        float alpha;
    };
    const osg::Vec3f hi = KST::highlightedObjectColor, cur = KST::currentObjectColor;
    // Unselected, the object shows its own colour and opacity and adds nothing. In states 1 and 2
    // the global colour replaces its own, half of it is added on top, and alpha rises from 0.5 to
    // 1, so a translucent object becomes opaque while selected.
    const Case cases[] = {
        {0, osg::Vec3f(0.2f, 0.4f, 0.6f), osg::Vec3f(0, 0, 0), 0.5f},
        {1, cur, cur * 0.5f, 1.0f},
        {2, hi, hi * 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        o->setSelectionState(c.state);
        // The uniforms are read after an update, the step that has to have run before the new
        // state can be relied on in the state set.
        o->update();
        osg::StateSet* ss = o->node->getStateSet();
        osg::Vec3f mult, add;
        float alpha = 0;
        ss->getUniform("mult")->get(mult);
        ss->getUniform("add")->get(add);
        ss->getUniform("alpha")->get(alpha);
        EXPECT_LT((mult - c.mult).length(), 1e-6f) << c.state;
        EXPECT_LT((add - c.add).length(), 1e-6f) << c.state;
        EXPECT_FLOAT_EQ(alpha, c.alpha) << c.state;
    }
}

TEST_F(Model3DTest, PlacementOnTheGlobeAndOnTheScreen) {
    globe.height = [](double, double) { return 2500.0; };  // the frame ignores the terrain height
    const std::u16string path = cube();
    struct Case {
        bool onGlobe;
        double lon, lat, alt;
        osg::Vec3d translation;
    };
    // On the globe, longitude 0 lies on the x axis and longitude 90 on the y axis, at the
    // equatorial radius plus the altitude. The cosine of 90 degrees leaves an x of roughly 4e-10,
    // well inside the tolerance. Without a globe, longitude and latitude are taken as plain x and
    // y.
    const Case cases[] = {
        {true, 0, 0, 100, osg::Vec3d(6378137.0 + 100.0, 0, 0)},
        {true, 90, 0, 0, osg::Vec3d(0, 6378137.0, 0)},
        {false, 100, 50, 0, osg::Vec3d(100, 50, 0)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<KST::Object> o(KST::createObject3D(c.onGlobe ? globe.earth() : nullptr, path.c_str()));
        ASSERT_NE(o, nullptr);
        o->setLongitude(c.lon);
        o->setLatitude(c.lat);
        o->setAltitude(c.alt);
        o->update();
        const osg::Matrixd m = static_cast<osg::MatrixTransform*>(o->node.get())->getMatrix();
        EXPECT_LT((m.getTrans() - c.translation).length(), 1e-6) << c.lon;
        // An update has to leave the bounds clean, and the placement matrices exist just for
        // objects on a globe.
        EXPECT_FALSE(o->isBoundsDirty());
        EXPECT_EQ(o->hasPlacementMatrices, c.onGlobe);
    }
}

TEST_F(Model3DTest, TerrainClampIsCachedPerPositionAndVerticalScale) {
    std::unique_ptr<KST::Object> o(KST::createObject3D(globe.earth(), cube().c_str()));
    ASSERT_NE(o, nullptr);
    struct Step {
        void (*change)(KST::Object&, FakeEarth&);
        int clampsAfter;
    };
    // The steps build on each other and the numbers are running totals. Altitude is not part of
    // the key, so step 1 stays at one clamp. Returning to longitude 0 costs another clamp, which
    // shows that one position is remembered, not a history. The last step keeps the key and still
    // clamps, since invalidatePosition drops the remembered point.
    const Step steps[] = {
        {[](KST::Object&, FakeEarth&) {}, 1},
        {[](KST::Object& x, FakeEarth&) { x.setAltitude(5); }, 1},          // same key: cached ground point
        {[](KST::Object& x, FakeEarth& g) { g.verticalScale = 2; x.invalidate(); }, 2},
        {[](KST::Object& x, FakeEarth&) { x.setLongitude(1); }, 3},
        {[](KST::Object& x, FakeEarth&) { x.setLongitude(0); }, 4},         // back again: the key changed
        {[](KST::Object& x, FakeEarth&) { x.invalidatePosition(); x.invalidate(); }, 5},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change(*o, globe);
        o->update();
        EXPECT_EQ(globe.clampCalls, steps[i].clampsAfter) << "step " << i;
    }
}

TEST_F(Model3DTest, TerrainAlignmentKeepsFiniteAnglesOnSteepOrFlatFootprints) {
    // A 60 degree slope rising to the east: height = tan(60) x eastward distance.
    globe.height = [](double, double lon) { return std::tan(osg::DegreesToRadians(60.0)) * lon * 6378137.0; };
    struct Case {
        const char* name;
        float hx, hy, hz;
        double scale;
    };
    // The numbers are half extents. The narrow box is 0.1 wide, over which the ground rises 0.1 x
    // tan(60), about 0.17; that quotient of 1.7 is outside the domain of asin. The other boxes
    // would lead to a division by zero.
    const Case cases[] = {
        {"narrow.clw", 0.05f, 2, 1, 1},
        {"flatx.clw", 0, 2, 1, 1},    // no extent across
        {"flaty.clw", 2, 1, 0, 1},    // no extent along the model's y axis
        {"scale0.clw", 1, 1, 1, 0},   // scale 0
    };
    for (const Case& c : cases) {
        const std::u16string path = write(c.name, boxWriter(0, 0, 0, c.hx, c.hy, c.hz, 255, 0, 0));
        std::unique_ptr<KST::Object> o(KST::createObject3D(globe.earth(), path.c_str()));
        ASSERT_NE(o, nullptr) << c.name;
        asModel(o.get())->setAlignToTerrain(true);
        o->setScale(c.scale);
        o->setLongitude(0.01);
        // Repeated so that each update starts from the angles the previous one left; an error that
        // grows or a NaN that persists would show within the 50 rounds.
        for (int i = 0; i < 50; ++i) {
            o->invalidate();
            o->update();
            ASSERT_TRUE(std::isfinite(o->rotationX) && std::isfinite(o->rotationY)) << c.name << " " << i;
            const osg::Matrixd m = static_cast<osg::MatrixTransform*>(o->node.get())->getMatrix();
            for (int k = 0; k < 16; ++k) ASSERT_TRUE(std::isfinite(m.ptr()[k])) << c.name;
        }
        // The angle is in radians, and a quarter turn is the most an arcsine can give.
        EXPECT_LE(std::fabs(o->rotationX), osg::PI_2 + 1e-6) << c.name;
    }
}

TEST_F(Model3DTest, ParticleNodeCarriesSurfaceHeightAndFollowsVisibilityAndShadowPass) {
    ClwWriter w = boxWriter(0, 0, 1, 1, 1, 1, 255, 0, 0);
    ClwWriteEmitter fire;
    fire.kind = 0;
    w.addEmitters({fire});
    const std::u16string path = write("smoke.clw", w);
    std::unique_ptr<KST::Object> o(KST::createObject3DWithOptions(globe.earth(), path.c_str(), false, true));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->secondaryNode, nullptr);
    // Sharing was requested by the last argument, yet the emitter overrules it.
    EXPECT_EQ(KST::findCachedModel(asModel(o.get())->modelPath), nullptr);  // models with particles are not shared
    osg::Group* particles = o->secondaryNode->asGroup();
    ASSERT_EQ(particles->getNumChildren(), 2u);
    EXPECT_EQ(particles->getChild(1)->getName(), "ParticleReflection");
    EXPECT_NE(dynamic_cast<KST::ReflectionCullCallback*>(particles->getChild(1)->getCullCallback()), nullptr);
    o->setLatitude(0);
    o->setLongitude(0);
    o->update();
    float surface = 0;
    ASSERT_NE(particles->getStateSet()->getUniform("surfaceHeight"), nullptr);
    particles->getStateSet()->getUniform("surfaceHeight")->get(surface);
    // The uniform holds the distance from the globe's centre, not a height above sea level. The
    // value is a whole number below 2^24, so a float stores it exactly.
    EXPECT_FLOAT_EQ(surface, 6378137.0f);
    struct Step {
        void (*change)(KST::Object3D&);
        uint32_t mask;
    };
    // The steps accumulate on one object. kDrawnMark goes when the object casts no shadow, and
    // also when setupParticles gets false although casting is on again. Hidden particles and an
    // invisible object each bring the whole mask to 0, which takes the node out of OSG's
    // traversals; the last step shows that visible particles do not outweigh a hidden object.
    const Step steps[] = {
        {[](KST::Object3D&) {}, kReceivesShadowParticles | kDrawnMark},
        {[](KST::Object3D& m) { m.setCastsShadow(false); }, kReceivesShadowParticles},
        {[](KST::Object3D& m) { m.setCastsShadow(true); m.setupParticles(false, nullptr); }, kReceivesShadowParticles},
        {[](KST::Object3D& m) { m.showParticles(false); }, 0u},
        {[](KST::Object3D& m) { m.showParticles(true); m.setVisible(false); }, 0u},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change(*asModel(o.get()));
        o->update();
        EXPECT_EQ(o->secondaryNode->getNodeMask(), steps[i].mask) << "step " << i;
    }
}

TEST(TerrainTiltTest, QuotientIsClampedAndZeroExtentsSkipTheTilt) {
    struct Case {
        float high, low, extent;
        double scale;
        bool tilted;
        double angle;
    };
    // At scale 1 the angle is asin((high - low) / extent): 1 / 2 gives asin(0.5), about 0.52. A
    // rise of 5 over 2 gives 2.5, which is clamped to 1 and so to a quarter turn, with the sign
    // kept for a fall.
    const Case cases[] = {
        {1, 0, 2, 1, true, std::asin(0.5f)},
        {5, 0, 2, 1, true, osg::PI_2},    // steeper than vertical: clamped
        {0, 5, 2, 1, true, -osg::PI_2},
        {1, 0, 0, 1, false, 7},           // no extent
        {1, 0, 2, 0, false, 7},           // scale 0
        {1, 1, 2, 1, true, 0},
    };
    for (const Case& c : cases) {
        // A marker no arcsine can return: finding 7 afterwards proves that a refused tilt leaves
        // the caller's angle untouched.
        double angle = 7;
        EXPECT_EQ(KST::terrainTiltAngle(c.high, c.low, c.extent, c.scale, angle), c.tilted);
        EXPECT_NEAR(angle, c.angle, 1e-6);
    }
}

}  // namespace
