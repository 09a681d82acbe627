// The sky parts as scene-graph nodes: sphere geodes, the model's parts and
// per-frame update, the star field, the sky dome's texture and sectors, the
// ground plane's grid and fallback, and the planets.
#include <gtest/gtest.h>

#include <osg/Geometry>
#include <osg/Image>
#include <osg/Texture2D>
#include <osgDB/Registry>
#include <osgDB/WriteFile>
#include <osgUtil/CullVisitor>
#include <osgUtil/Optimizer>
#include <osgUtil/UpdateVisitor>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "sky/ephemeris/nodes/sky_nodes.h"

using namespace osgEphemeris;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each test process keeps its shared block to itself, and finds the build's data folder.
class SkyNodesEnvironment : public ::testing::Environment {
public:
    // The process id in the folder name keeps test processes that run side by side apart. The
    // variables and the data folder have to be in place before a test body constructs a model,
    // which is why this happens in the global environment and not in a single test.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("kst_sky_nodes_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        // The last argument replaces a value already set. With 0 the user's own runtime folder
        // would stay in use.
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        // Without KST_BINARY_DIR nothing is added, and the image files must then be found through
        // the search path as it already stands.
        if (const char* bin = std::getenv("KST_BINARY_DIR")) addSkyDataFolder(std::string(bin) + "/data");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
private:
    std::filesystem::path folder_;
};
// Registration happens during static initialisation, so it precedes RUN_ALL_TESTS. GoogleTest
// takes ownership of the raw pointer and deletes it, so it must not be deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SkyNodesEnvironment);

// Sends a fresh update visitor through the node for each frame. Frame numbers start again at 1 on
// each call: frames = 2 gives 1 and 2, and a later call repeats them.
void runUpdate(osg::Node* node, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
        osgUtil::UpdateVisitor update;
        osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
        stamp->setFrameNumber(i + 1);
        update.setFrameStamp(stamp.get());
        node->accept(update);
    }
}

// Distance of the northern pole vertex from the centre.
double sphereRadius(Sphere* s) {
    // Needs a sphere built with its northern half, since the geode is not checked for null. The
    // cast is unchecked too and relies on the vertices being a Vec3Array. The length equals the
    // radius because the sphere is centred on its own origin.
    const auto* v = static_cast<const osg::Vec3Array*>(s->getNorthernGeode()->getDrawable(0)->asGeometry()->getVertexArray());
    return (*v)[1].length();
}

// Sums over the drawables because a hemisphere is split into several geometries. A drawable that
// is not a geometry would make asGeometry() return null here.
size_t primitiveCount(osg::Geode* geode) {
    size_t n = 0;
    for (unsigned i = 0; i < geode->getNumDrawables(); ++i) n += geode->getDrawable(i)->asGeometry()->getNumPrimitiveSets();
    return n;
}

}  // namespace

TEST(SkyNodes, SphereGeodes) {
    struct Case { int step; unsigned halves; bool north, south; size_t vertices, strips; };
    // The expected totals are for one hemisphere: 192 vertices over 24 strips is 8 per strip, 672
    // over 48 is 14, and 9600 over 192 is 50. In the last row no half is asked for, so its zero
    // counts are not compared; that row checks for null geodes and an empty child list.
    const Case cases[] = {{LargeSteps, BothHalves, true, true, 192, 24}, {MidSteps, LowerHalf, false, true, 672, 48},
                          {SmallSteps, UpperHalf, true, false, 9600, 192}, {5, 0, false, false, 0, 0}};
    for (const Case& c : cases) {
        osg::ref_ptr<Sphere> s = new Sphere(2.0, c.step, FacingOut, c.halves, false);
        EXPECT_EQ(s->getNorthernGeode() != nullptr, c.north);
        EXPECT_EQ(s->getSouthernGeode() != nullptr, c.south);
        // A half that was not asked for leaves no empty placeholder among the children.
        EXPECT_EQ(s->getNumChildren(), unsigned(c.north) + unsigned(c.south));
        for (osg::Geode* g : {s->getNorthernGeode(), s->getSouthernGeode()}) {
            if (!g) continue;
            // This has to stop the test on failure, because drawable 3 is fetched below.
            ASSERT_EQ(g->getNumDrawables(), 4u);
            osg::Geometry* first = g->getDrawable(0)->asGeometry();
            EXPECT_EQ(first->getVertexArray()->getNumElements(), c.vertices);
            // Comparing pointers shows that the four drawables index one array, so the vertex
            // count above covers the whole hemisphere and not a quarter of it.
            EXPECT_EQ(g->getDrawable(3)->asGeometry()->getVertexArray(), first->getVertexArray());  // shared
            EXPECT_EQ(primitiveCount(g), c.strips);
            EXPECT_EQ(first->getColorArray()->getBinding(), osg::Array::BIND_OVERALL);
        }
        if (c.north && c.south) {
            EXPECT_EQ(s->getChild(0), s->getNorthernGeode());
        }
    }
}

TEST(SkyNodes, ModelBuildsThePartsItsMaskAsks) {
    osg::ref_ptr<EphemerisModel> model = new EphemerisModel;
    // The default mask 85 is 64 + 16 + 4 + 1, so alternate parts are on. Seven bits are valid: 255
    // loses its top bit and reads back as 127.
    EXPECT_EQ(model->getParts(), 85u);
    model->setParts(255);
    EXPECT_EQ(model->getParts(), 127u);
    EXPECT_STREQ(model->className(), "EphemerisModel");
    EXPECT_STREQ(model->libraryName(), "osgEphemerisModel");

    // Bit 16 alone yields the moon without its light source. The mask must be set before the first
    // update, since that traversal builds the parts.
    model->setParts(16);
    runUpdate(model.get());
    ASSERT_TRUE(model->arePartsBuilt());
    ASSERT_NE(model->getMoonTransform(), nullptr);
    EXPECT_NE(model->getMoonModel(), nullptr);
    EXPECT_EQ(model->getMoonTransform()->getChild(0), model->getMoonModel());
    EXPECT_EQ(model->getSkyGroup()->getNumChildren(), 1u);
    EXPECT_EQ(model->getSkyGroup()->getChild(0), model->getMoonTransform());
    EXPECT_EQ(model->getSkyTransform()->getNumChildren(), 1u);
    EXPECT_EQ(model->getSkyTransform()->getChild(0), model->getSkyGroup());
    EXPECT_EQ(model->getNumChildren(), 1u);  // the eye-point transform alone
    EXPECT_EQ(model->getChild(0), model->getEyePointTransform());
    // The casts to void* let pointers of unrelated types share one list; they are compared with
    // null and not used otherwise.
    for (void* absent : {(void*)model->getSunLightSource(), (void*)model->getMoonLightSource(),
                         (void*)model->getSkyDome(), (void*)model->getGroundPlane(), (void*)model->getPlanets(),
                         (void*)model->getStarField(), (void*)model->getStarTransform()})
        EXPECT_EQ(absent, nullptr);

    // Later choices change nothing.
    model->setParts(127);
    // The parts already exist, so the wider mask is not acted on and the sky group still holds the
    // moon alone.
    runUpdate(model.get(), 2);
    EXPECT_EQ(model->getSkyGroup()->getNumChildren(), 1u);
    EXPECT_EQ(model->getStarField(), nullptr);
}

TEST(SkyNodes, EveryPartInItsPlaceAndTheOptimizerKeptOut) {
    osg::ref_ptr<EphemerisModel> model = new EphemerisModel;
    model->setParts(127);
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(model.get());
    // Keeps whatever the building prints out of the test log. The captured text is dropped, not
    // checked.
    testing::internal::CaptureStdout();
    osgUtil::Optimizer optimizer;
    optimizer.optimize(root.get());  // its visit builds the parts, then is turned away
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(model->arePartsBuilt());
    ASSERT_EQ(model->getNumChildren(), 3u);
    EXPECT_EQ(model->getChild(1), model->getSunLightSource());
    EXPECT_EQ(model->getChild(2), model->getMoonLightSource());
    // The two lights need different numbers, because OpenGL lights with the same number would
    // overwrite each other's settings.
    EXPECT_EQ(model->getSunLightSource()->getLight()->getLightNum(), 0);
    EXPECT_EQ(model->getMoonLightSource()->getLight()->getLightNum(), 1);
    osg::MatrixTransform* sky = model->getSkyTransform();
    // The dome hangs beside the sky group, not inside it, so a transform applied to the group
    // alone would leave the dome where it is.
    ASSERT_EQ(sky->getNumChildren(), 2u);
    EXPECT_EQ(sky->getChild(0), model->getSkyDome());
    EXPECT_EQ(sky->getChild(1), model->getSkyGroup());
    osg::Group* group = model->getSkyGroup();
    ASSERT_EQ(group->getNumChildren(), 4u);
    EXPECT_EQ(group->getChild(0), model->getGroundPlane());
    EXPECT_EQ(group->getChild(1), model->getMoonTransform());
    EXPECT_EQ(group->getChild(2), model->getPlanets());
    EXPECT_EQ(group->getChild(3), model->getStarTransform());
    EXPECT_EQ(model->getStarTransform()->getChild(0), model->getStarField());
    EXPECT_EQ(model->getMoonModel()->getNumChildren(), 2u);  // not flattened
}

TEST(SkyNodes, FrameUpdatePosesAndLightsTheParts) {
    // Fixes the zone so that local time conversions do not depend on the machine; tzset() makes
    // the C library read the variable again. The setting lasts for the rest of the process.
    setenv("TZ", "UTC", 1);
    tzset();
    osg::ref_ptr<EphemerisModel> model = new EphemerisModel;
    model->setParts(127);
    EphemerisData* block = model->getEphemerisData();
    ASSERT_NE(block, nullptr);
    // Turbidity 0 is deliberately below the dome's range, and the check further down expects it to
    // arrive as 1.
    block->latitude = 48.2, block->longitude = 16.4, block->turbidity = 0;
    EphemerisTime t{};
    t.setFields(2024, 1, 25, 23, 0, 0);  // full moon, night in Vienna
    model->setTime(t);
    EXPECT_EQ(model->getTime().dayOfMonth(), 25);
    // The altitude starts at -1 so that the expected 0 can come only from the call.
    double lat = 0, lon = 0, alt = -1;
    model->getObserverPosition(lat, lon, alt);
    EXPECT_EQ(lat, 48.2); EXPECT_EQ(lon, 16.4); EXPECT_EQ(alt, 0.0);
    testing::internal::CaptureStdout();
    runUpdate(model.get(), 2);  // the first frame builds, the second poses
    testing::internal::GetCapturedStdout();

    // The expected pose is computed from the angles the update left in the block. The test
    // therefore checks that the model passes them on correctly, not that the astronomy is right.
    const SkyMatrix moon = moonMatrix(block->moon.azimuth, block->moon.elevation);
    const osg::Matrixd& m = model->getMoonTransform()->getMatrix();
    // Row 3 holds the translation, whose size is around 4e8, so its tolerance is 1e-6 * 4e8 = 400
    // units. The rotation rows keep the plain 1e-6.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m(r, c), moon.m[r][c], 1e-6 * (r == 3 ? 4e8 : 1));
    // The block stores radians, while sunLight() and starAlphaForSun() take degrees.
    const double azDeg = block->sun.azimuth * 180 / kPi, elDeg = block->sun.elevation * 180 / kPi;
    const SkyLight sun = sunLight(azDeg, elDeg);
    EXPECT_FLOAT_EQ(model->getSunLightSource()->getLight()->getAmbient().x(), sun.ambient.x);
    EXPECT_FLOAT_EQ(model->getSunLightSource()->getLight()->getPosition().z(), sun.position.z);
    EXPECT_NEAR(model->getSunVector().length(), 7.48e10, 1);
    // Full moon at night: the moon light is near its full strength.
    const osg::Vec4 moonDiffuse = model->getMoonLightSource()->getLight()->getDiffuse();
    EXPECT_GT(moonDiffuse.z(), 0.4f);
    // Stars turned by the sidereal time and latitude; dome fed with the clamped turbidity.
    const SkyMatrix stars = starMatrix(block->localSiderealTime, block->latitude);
    EXPECT_NEAR(model->getStarTransform()->getMatrix()(0, 1), stars.m[0][1], 1e-12);
    EXPECT_EQ(model->getSkyDome()->getColours().turbidity, 1.0f);
    EXPECT_EQ(model->getStarField()->getStarAlphaUniform() != nullptr, true);
    float alpha = -1;
    model->getStarField()->getStarAlphaUniform()->get(alpha);
    // Exact equality works because the expected value comes from starAlphaForSun() with the same
    // elevation.
    EXPECT_EQ(alpha, starAlphaForSun(elDeg));
    // The planets stand where the block says.
    const osg::Vec3d jupiter = model->getPlanets()->getTransform(PlanetIndex::Jupiter)->getMatrix().getTrans();
    // Azimuth runs from +y towards +x and elevation rises towards +z, hence x = D cos(e) sin(a)
    // and z = D sin(e). D is the common distance at which the planets are placed, whatever their
    // real distances.
    const double D = 403623150.0, a = block->jupiter.azimuth, e = block->jupiter.elevation;
    EXPECT_NEAR(jupiter.x(), D * std::cos(e) * std::sin(a), 1);
    EXPECT_NEAR(jupiter.z(), D * std::sin(e), 1);
    // The moon is lit from the sun's side: light direction in the moon's axes.
    osg::Vec3f light;
    model->getMoonModel()->getLightUniform()->get(light);
    EXPECT_NEAR(light.length(), 1.0f, 1e-5);
    EXPECT_LT(light.y(), -0.9f);  // full moon: the sun lies behind the observer, towards -y of the moon's axes
}

TEST(SkyNodes, StarFieldGeometry) {
    osg::ref_ptr<StarField> field = new StarField("", starFieldRadius);
    ASSERT_EQ(field->getNumChildren(), 1u);
    osg::Geode* geode = field->getChild(0)->asGeode();
    osg::Geometry* g = geode->getDrawable(0)->asGeometry();
    // Stops the test before the colour array is indexed, should the catalogue be missing or short.
    ASSERT_EQ(g->getVertexArray()->getNumElements(), 3140u);
    const osg::Vec4Array* colours = static_cast<const osg::Vec4Array*>(g->getColorArray());
    EXPECT_FLOAT_EQ((*colours)[0].r(), 1.1825f);  // Sirius
    EXPECT_EQ(g->getPrimitiveSet(0)->getMode(), GLenum(GL_POINTS));
    osg::StateSet* ss = g->getStateSet();
    // Bins are drawn in ascending order, so the stars at -10 come before the dome at -9, and both
    // come before ordinary scenery in bin 0.
    EXPECT_EQ(ss->getBinNumber(), -10);
    // PROTECTED keeps a state set higher in the graph from switching lighting back on through
    // OVERRIDE.
    EXPECT_EQ(ss->getMode(GL_LIGHTING), osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    EXPECT_EQ(ss->getTextureMode(7, GL_TEXTURE_2D), osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    struct Fade { double el; float alpha; };
    // The stars are hidden with the sun at 5 degrees and fully shown at -10. At -5, half way from
    // the horizon to -10, alpha is 0.5.
    for (const Fade& f : {Fade{5, 0}, {-5, 0.5f}, {-10, 1}}) {
        field->setSunElevation(f.el);
        float a = -1;
        field->getStarAlphaUniform()->get(a);
        EXPECT_EQ(a, f.alpha);
    }
}

TEST(SkyNodes, SkyDomeTextureAndSectors) {
    osg::ref_ptr<SkyDome> dome = new SkyDome;
    ASSERT_NE(dome->getSouthernGeode(), nullptr);
    EXPECT_EQ(dome->getNorthernGeode()->getDrawable(0)->asGeometry()->getVertexArray()->getNumElements(), 9600u);
    osg::Image* sky = dome->getSkyImage();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->s(), 128); EXPECT_EQ(sky->t(), 128);
    // The image starts with 255 in this byte. The last check of the test relies on that to tell
    // that row 0 has been computed since.
    EXPECT_EQ(sky->data(0, 0)[2], 255);
    EXPECT_EQ(dome->getStateSet()->getBinNumber(), -9);
    // Above the range the value is cut to the upper limit: 75 becomes 60.
    dome->setTurbidity(75);
    EXPECT_EQ(dome->getColours().turbidity, 60.0f);

    struct Case { double azimuth; bool on[4]; };
    // Flags are per drawable of a hemisphere. Azimuths wrap round the circle: -10 is the same
    // direction as 350, and 370 the same as 10. These lie either side of zero and turn on the same
    // two sectors, 0 and 1, while 100 turns on 0 and 3.
    const Case cases[] = {{350, {true, true, false, false}}, {100, {true, false, false, true}},
                          {-10, {true, true, false, false}}, {370, {true, true, false, false}}};
    for (const Case& c : cases) {
        // Read afresh for each case, so the test does not depend on where the counter starts. One
        // sun position advances it by four rows modulo the 128 rows of the image, which makes a
        // full pass 32 calls.
        const unsigned counter = unsigned(dome->getColours().skyRowCounter);
        dome->setSunPosition(c.azimuth, 20);
        EXPECT_EQ(unsigned(dome->getColours().skyRowCounter), (counter + 4) % 128);
        runUpdate(dome.get());
        for (osg::Geode* g : {dome->getNorthernGeode(), dome->getSouthernGeode()})
            for (int i = 0; i < 4; ++i) {
                // The mode is looked up on the drawable's own state set, so sectors can differ
                // within one geode. Both hemispheres must show the same pattern.
                const auto mode = g->getDrawable(i)->getStateSet()->getTextureMode(1, GL_TEXTURE_2D);
                EXPECT_EQ(mode, c.on[i] ? osg::StateAttribute::ON : osg::StateAttribute::OFF) << c.azimuth << " " << i;
            }
    }
    EXPECT_NE(sky->data(0, 0)[2], 255);  // row 0 was computed
}

TEST(SkyNodes, GroundPlaneGridAndFallback) {
    // The build's height image: 256 x 256 texels.
    osg::ref_ptr<GroundPlane> ground;
    testing::internal::CaptureStdout();
    ground = new GroundPlane(384403000.0);
    // Loading the height image has to be silent; a message here would mean the fallback was taken.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(ground->getNumDrawables(), 1u);
    osg::Geometry* g = ground->getGeometry();
    // 256 rows of texels leave 255 gaps, with one quad strip for each. A strip takes two vertices
    // per column, so inner rows are stored twice: 2 * 256 * 255 = 130560 vertices.
    EXPECT_EQ(g->getNumPrimitiveSets(), 255u);
    EXPECT_EQ(g->getVertexArray()->getNumElements(), 2u * 256 * 255);
    EXPECT_EQ(g->getPrimitiveSet(1)->getMode(), GLenum(GL_QUAD_STRIP));
    osg::Vec2 size;
    ground->getTerrainStateSet()->getUniform("textureSize")->get(size);
    EXPECT_EQ(size, osg::Vec2(256, 256));
    osg::Vec2 range;
    ground->getTerrainStateSet()->getUniform("altitudeRange")->get(range);
    // The upper altitude is a tenth of the radius passed in: 384403000 / 10.
    EXPECT_EQ(range.y(), 38440300.0f);
    EXPECT_EQ(g->getStateSet(), ground->getTerrainStateSet());

    // A one-texel image and a missing one: both messages and the black square.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kst_ground_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "one" / "Images");
    osg::ref_ptr<osg::Image> tiny = new osg::Image;
    tiny->allocateImage(1, 1, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE);
    tiny->data()[0] = 255;
    // If this write failed, the "one" case would silently become a second missing-file case.
    ASSERT_TRUE(osgDB::writeImageFile(*tiny, (dir / "one" / "Images" / "lz.rgb").string()));
    // The registry is shared by the whole process, so a copy of the list is kept and put back
    // after the loop. Later tests load their textures through it.
    osgDB::FilePathList saved = osgDB::Registry::instance()->getDataFilePathList();
    // The folder "none" is not created, so the image cannot be found there.
    for (const char* folder : {"one", "none"}) {
        osgDB::Registry::instance()->setDataFilePathList((dir / folder).string());
        testing::internal::CaptureStdout();
        ground = new GroundPlane(1000.0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Failed to load terrain file: Images/lz.rgb\nUnable to create default terrain!\n") << folder;
        g = ground->getGeometry();
        ASSERT_EQ(g->getVertexArray()->getNumElements(), 4u);
        const osg::Vec3Array* v = static_cast<const osg::Vec3Array*>(g->getVertexArray());
        // The fallback square reaches one radius each way from the centre and lies one radius
        // below it. Vertices 0 and 2 are opposite corners.
        EXPECT_EQ((*v)[0], osg::Vec3(-1000, -1000, -1000));
        EXPECT_EQ((*v)[2], osg::Vec3(1000, 1000, -1000));
        // The fallback carries no terrain state, unlike the grid above.
        EXPECT_EQ(g->getStateSet(), nullptr);
    }
    osgDB::Registry::instance()->setDataFilePathList(saved);
    std::filesystem::remove_all(dir);
}

TEST(SkyNodes, PlanetsAreLabelledTexturedSpheres) {
    osg::ref_ptr<Planets> planets = new Planets;
    ASSERT_EQ(planets->getNumChildren(), 7u);
    // With culling off for this group, the cull traversal does not drop it by its bounding sphere.
    EXPECT_FALSE(planets->getCullingActive());
    for (int p = 0; p < 7; ++p) {
        osg::MatrixTransform* t = planets->getTransform(PlanetIndex(p));
        // Child order must match PlanetIndex, because the index is used for both the transform and
        // the table row.
        EXPECT_EQ(planets->getChild(p), t);
        osg::Group* planet = t->getChild(0)->asGroup();
        ASSERT_EQ(planet->getNumChildren(), 2u);
        Sphere* sphere = dynamic_cast<Sphere*>(planet->getChild(0));
        ASSERT_NE(sphere, nullptr);
        EXPECT_NEAR(sphereRadius(sphere), planetSphereRadius(kPlanetTable[p]), 0.01);
        osg::StateSet* ss = sphere->getStateSet();
        ASSERT_NE(ss, nullptr) << kPlanetTable[p].label;
        auto* tex = dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->getImage()->s(), 256);
        // A substring search is used because the loader may store a longer path. The table's name
        // is compared from its 13th character on; index 5 is matched against a name written out
        // here instead.
        EXPECT_NE(tex->getImage()->getFileName().find(p == 5 ? "pluto256128" : kPlanetTable[p].textureFile + 12),
                  std::string::npos);
    }
    // Zeroed angles mean north on the horizon, which is where untouched Mercury is expected: the
    // full distance along +y. Mars at azimuth 90 degrees goes to +x, and Venus at elevation 90
    // degrees to +z.
    EphemerisData data{};
    data.mars.azimuth = kPi / 2, data.mars.elevation = 0;
    data.venus.elevation = kPi / 2;
    planets->update(&data);
    EXPECT_NEAR(planets->getTransform(PlanetIndex::Mars)->getMatrix().getTrans().x(), 403623150.0, 1e-3);
    EXPECT_NEAR(planets->getTransform(PlanetIndex::Venus)->getMatrix().getTrans().z(), 403623150.0, 1e-3);
    EXPECT_NEAR(planets->getTransform(PlanetIndex::Mercury)->getMatrix().getTrans().y(), 403623150.0, 1e-3);
    // With 0 as the third argument the sphere falls back to a radius of 1738000 and to the 672
    // vertices per half that MidSteps gives.
    osg::ref_ptr<osg::Group> fallback = Planets::makePlanet("X", "", 0);
    Sphere* moonSized = dynamic_cast<Sphere*>(fallback->getChild(0));
    ASSERT_NE(moonSized, nullptr);
    EXPECT_NEAR(sphereRadius(moonSized), 1738000.0, 0.5);
    EXPECT_EQ(moonSized->getNorthernGeode()->getDrawable(0)->asGeometry()->getVertexArray()->getNumElements(), 672u);
}

TEST(SkyNodes, SkyFollowsTheEyeHorizontallyWhenAsked) {
    osg::ref_ptr<EphemerisModel> model = new EphemerisModel;
    EXPECT_TRUE(model->getFollowEyePoint());
    osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor;
    // The eye stands at (100, 200, 300) and looks along +y with z up. The cull visitor derives its
    // eye point from this matrix, so it must be pushed before the transform is asked.
    osg::ref_ptr<osg::RefMatrix> view =
        new osg::RefMatrix(osg::Matrix::lookAt(osg::Vec3(100, 200, 300), osg::Vec3(100, 1200, 300), osg::Vec3(0, 0, 1)));
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, 100, 100);
    cull->pushViewport(viewport.get());
    cull->pushProjectionMatrix(new osg::RefMatrix(osg::Matrix::perspective(30, 1, 1, 1e4)));
    cull->pushModelViewMatrix(view.get(), osg::Transform::RELATIVE_RF);
    osgUtil::UpdateVisitor update;
    struct Case { bool follow; osg::NodeVisitor* visitor; osg::Vec3d shift; };
    // Following copies x and y of the eye and leaves the height out, so 300 becomes 0. There is no
    // shift when following is off, when the visitor is not a cull visitor, or when there is none.
    const Case cases[] = {{true, cull.get(), {100, 200, 0}}, {false, cull.get(), {0, 0, 0}},
                          {true, &update, {0, 0, 0}}, {true, nullptr, {0, 0, 0}}};
    for (const Case& c : cases) {
        model->setFollowEyePoint(c.follow);
        osg::Matrix m;
        // The transform is called directly, without a traversal. The matrix starts as identity, so
        // its translation afterwards is exactly the shift that was added.
        EXPECT_TRUE(model->getEyePointTransform()->computeLocalToWorldMatrix(m, c.visitor));
        EXPECT_NEAR((m.getTrans() - c.shift).length(), 0.0, 1e-3) << c.follow;
    }
}

TEST(SkyNodes, ModelAddsTheInstalledDataFolderToTheSearchPath) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kst_sky_reg_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "data");
    // The trailing slash matters, because the count below compares whole strings with the entry as
    // it was written to the file.
    const std::string data = (dir / "data").string() + "/";
    {
        // The enclosing block closes the stream, so the text is on disk before a model reads it.
        std::ofstream ini(dir / "registry.ini");
        ini << "[SOFTWARE\\Quillmarch\\Kestrane\\DataBase]\nDATABASEDIR=" << data << "\n";
    }
    setenv("KST_REGISTRY", (dir / "registry.ini").c_str(), 1);
    osg::ref_ptr<EphemerisModel> model = new EphemerisModel;
    // The second construction reads the same folder again, and the count of 1 below shows that the
    // entry is not repeated.
    model = new EphemerisModel;  // added once only
    // Cleared so that models made later in this process do not look for a file that is about to be
    // deleted.
    unsetenv("KST_REGISTRY");
    const osgDB::FilePathList& paths = osgDB::Registry::instance()->getDataFilePathList();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), data), 1);
    std::filesystem::remove_all(dir);
}
