// Scene objects drawn on the real globe of geo/ under Xvfb (Mesa llvmpipe),
// through the installed object shaders: the camera looks straight down on
// (10 E, 45 N); models, a picture and a text show their colours where the
// camera matrices put them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <osg/Image>
#include <osg/io_utils>
#include <osg/Program>
#include <osgDB/WriteFile>
#include <osgText/Text>
#include <osgViewer/Viewer>

#include "geo/geo.h"
#include "platform/platform.h"
#include "scene/image.h"
#include "scene/object3d.h"
#include "scene/object_callbacks.h"
#include "scene/scene.h"
#include "scene/text.h"
#include "support/gl_context.h"
#include "tests/scene/clw_fixtures.h"

namespace {

constexpr int kSize = 128;
constexpr double kFovDeg = 30.0;
constexpr double kCentreLonDeg = 10.0, kCentreLatDeg = 45.0;
constexpr double kEyeAltitudeM = 200000.0;

// Stand-ins for the built-in atmosphere texts with what the object shaders
// take from them: the camera position and the sun direction (common text),
// the radii and the two tables (model text).
const char kCommonText[] =
    "uniform vec3 worldCameraPos;\nuniform vec3 worldSunDir;\nuniform float hdrExposure;\n"
    "vec3 hdr(vec3 L) { return vec3(1.0) - exp(-L * hdrExposure); }\n";
const char kModelText[] =
    "uniform float Rg;\nuniform float Rt;\nuniform sampler2D transmittanceSampler;\n"
    "uniform sampler3D inscatterSampler;\n";

geo::MapNode*& currentMapNode() {
    static geo::MapNode* node = nullptr;
    return node;
}
KST::ObjectAtmosphere& testAtmosphere() {
    static KST::ObjectAtmosphere atmosphere;
    return atmosphere;
}

class ObjectRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        gc_ = kst_test::makeOffscreenContext(kSize, kSize);
        if (!gc_.valid()) GTEST_SKIP() << "no OpenGL context on this display";
        map_ = new geo::Map;
        geo::MPTerrainEngineOptions terrain;
        terrain.enableLighting() = false;
        terrain.color() = std::string("#ffffffff");
        geo::MapNodeOptions options;
        options.setTerrainOptions(terrain);
        mapNode_ = new geo::MapNode(map_.get(), options);
        currentMapNode() = mapNode_.get();
        installGlobeHooks();
        root_ = new osg::Group;
        root_->addChild(mapNode_.get());
        objects_ = new osg::Group;
        root_->addChild(objects_.get());

        viewer_.setName(KST::kMainViewName);
        viewer_.setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* camera = viewer_.getCamera();
        camera->setGraphicsContext(gc_.get());
        camera->setViewport(0, 0, kSize, kSize);
        camera->setClearColor(osg::Vec4(0, 0, 0, 1));
        camera->setProjectionMatrixAsPerspective(kFovDeg, 1.0, 1000.0, 1e8);
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        shot_ = new osg::Image;
        shot_->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        camera->attach(osg::Camera::COLOR_BUFFER, shot_.get());
        // Straight down on the centre, north up.
        osg::Vec3d eye = world(kCentreLonDeg, kCentreLatDeg, kEyeAltitudeM);
        osg::Vec3d centre = world(kCentreLonDeg, kCentreLatDeg, 0);
        osg::Vec3d north = world(kCentreLonDeg, kCentreLatDeg + 0.01, 0) - centre;
        north.normalize();
        camera->setViewMatrixAsLookAt(eye, centre, north);
        viewer_.setSceneData(root_.get());
        viewer_.realize();

        KST::ObjectAtmosphere& a = testAtmosphere();
        a.gfxFolder = std::string(std::getenv("KST_BINARY_DIR") ? std::getenv("KST_BINARY_DIR") : ".") + "/data/gfx";
        a.commonSource = kCommonText;
        a.modelSource = kModelText;
        a.cameraToWorld = new osg::Uniform("cameraToWorld", osg::Matrixf(camera->getInverseViewMatrix()));
        a.worldCameraPos = new osg::Uniform("worldCameraPos", osg::Vec3f(eye));
        a.worldSunDir = new osg::Uniform("worldSunDir", osg::Vec3f(eye / eye.length()));
        a.origin = new osg::Uniform("origin", osg::Vec3f());
        a.rg = new osg::Uniform("Rg", 6360.0f);
        a.rt = new osg::Uniform("Rt", 6420.0f);
        a.groundAtmoStrength = new osg::Uniform("u_groundAtmoStrength", 1.0f);
        // Plain colours: the pixel checks compare the objects' own colours.
        KST::setObjectAtmoStrength(0);
        KST::setImageAtmoStrength(0.0001f);
        KST::setTextAtmoStrength(0);
    }

    void TearDown() override {
        objects_list_.clear();
        KST::setEarthHooks(KST::EarthHooks{});
        KST::setObjectAtmoStrength(1);
        KST::setImageAtmoStrength(1);
        KST::setTextAtmoStrength(1);
        KST::clearModelCache();
        KST::clearImageTextureCache();
        currentMapNode() = nullptr;
    }

    static void installGlobeHooks() {
        KST::EarthHooks h{};
        h.ellipsoidModel = [](KST::Earth*) { return currentMapNode()->getEllipsoidModel(); };
        h.terrain = [](KST::Earth*) -> osg::Node* { return currentMapNode()->getTerrainEngine(); };
        h.clampToTerrain = [](KST::Earth*, osg::Vec3d& p, const osg::Vec3d& offset) {
            const osg::Vec3d q = p + offset;
            double lat, lon, h, ground = 0;
            osg::EllipsoidModel* e = currentMapNode()->getEllipsoidModel();
            e->convertXYZToLatLongHeight(q.x(), q.y(), q.z(), lat, lon, h);
            currentMapNode()->getTerrain()->getHeight(osg::RadiansToDegrees(lon), osg::RadiansToDegrees(lat), ground);
            e->convertLatLongHeightToXYZ(lat, lon, ground, p.x(), p.y(), p.z());
        };
        h.atmosphere = [](KST::Earth*) -> const KST::ObjectAtmosphere* { return &testAtmosphere(); };
        KST::setEarthHooks(h);
    }

    KST::Earth* earth() { return reinterpret_cast<KST::Earth*>(mapNode_.get()); }

    osg::Vec3d world(double lonDeg, double latDeg, double heightM) const {
        osg::Vec3d w;
        mapNode_->getEllipsoidModel()->convertLatLongHeightToXYZ(
            osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), heightM, w.x(), w.y(), w.z());
        return w;
    }
    osg::Vec2d screen(const osg::Vec3d& w) const {
        const osg::Camera* c = viewer_.getCamera();
        const osg::Vec3d s = w * c->getViewMatrix() * c->getProjectionMatrix() * c->getViewport()->computeWindowMatrix();
        return {s.x(), s.y()};
    }
    osg::Vec3i pixel(int x, int y) const {
        const unsigned char* p = shot_->data(x, y);
        return {p[0], p[1], p[2]};
    }
    // Centre of the pixels that pass a colour test inside a window around (x, y).
    template <class Test>
    bool blobCentre(int cx, int cy, int radius, Test test, osg::Vec2d& centre, int& count) const {
        double sx = 0, sy = 0;
        count = 0;
        for (int y = std::max(0, cy - radius); y <= std::min(kSize - 1, cy + radius); ++y)
            for (int x = std::max(0, cx - radius); x <= std::min(kSize - 1, cx + radius); ++x)
                if (test(pixel(x, y))) sx += x + 0.5, sy += y + 0.5, ++count;
        if (count) centre.set(sx / count, sy / count);
        return count > 0;
    }

    KST::Object* add(KST::Object* o) {
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        objects_list_.emplace_back(o);
        objects_->addChild(o->node.get());
        return o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) viewer_.frame();
    }

    TempFolder folder_{"kst-object-render"};
    osg::ref_ptr<osg::GraphicsContext> gc_;
    osg::ref_ptr<geo::Map> map_;
    osg::ref_ptr<geo::MapNode> mapNode_;
    osg::ref_ptr<osg::Group> root_, objects_;
    osgViewer::Viewer viewer_;
    osg::ref_ptr<osg::Image> shot_;
    std::vector<std::unique_ptr<KST::Object>> objects_list_;
};

bool isRed(const osg::Vec3i& p) { return p.x() > 150 && p.y() < 60 && p.z() < 60; }
bool isGreen(const osg::Vec3i& p) { return p.y() > 150 && p.x() < 60 && p.z() < 60; }
bool isBlue(const osg::Vec3i& p) { return p.z() > 150 && p.x() < 60 && p.y() < 60; }

TEST_F(ObjectRender, ModelsPictureAndTextShowWhereTheCameraPutsThem) {
    const std::filesystem::path cubePath = folder_.path / "cube.clw";
    ASSERT_TRUE(boxWriter(0, 0, 1, 1, 1, 1, 255, 0, 0).writeFile(cubePath));  // stands on its base
    const std::u16string cube = utf8ToUtf16(cubePath.string());
    struct Model {
        double lon, lat;
    };
    const Model models[] = {{kCentreLonDeg, kCentreLatDeg}, {10.5, 45.0}};
    for (const Model& m : models) {
        KST::Object* o = add(KST::createObject3DWithOptions(earth(), cube.c_str(), false, true));
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->node->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM), nullptr);
        o->setLongitude(m.lon);
        o->setLatitude(m.lat);
        o->setScale(2500);
    }
    osg::ref_ptr<osg::Image> green = new osg::Image;
    green->allocateImage(4, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    for (int i = 0; i < 16; ++i) {
        unsigned char* p = green->data() + 4 * i;
        p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 255;
    }
    const std::filesystem::path picturePath = folder_.path / "green.png";
    ASSERT_TRUE(osgDB::writeImageFile(*green, picturePath.string()));
    KST::Object* picture = add(KST::createImage(earth(), utf8ToUtf16(picturePath.string()).c_str()));
    ASSERT_NE(picture, nullptr);
    picture->setLongitude(9.6);
    picture->setLatitude(45.15);
    picture->setAltitude(100);
    picture->setScale(2000);
    KST::Object* textObject = add(KST::createText(earth()));
    ASSERT_NE(textObject, nullptr);
    auto* text = dynamic_cast<KST::Text*>(textObject);
    text->setText(u"\u2588\u2588");  // full blocks: solid glyphs
    text->setCharacterSize(100);
    text->setAlignment(osgText::Text::CENTER_CENTER);
    text->setOutline(false);
    textObject->setColor(0, 0, 1, 1);
    textObject->setLongitude(10.0);
    textObject->setLatitude(44.8);
    textObject->setScale(100);
    frames(3);

    // The first cube covers the centre pixel.
    EXPECT_TRUE(isRed(pixel(kSize / 2, kSize / 2))) << pixel(kSize / 2, kSize / 2);
    // The second cube's top face is centred where the matrices put it.
    const osg::Vec2d expected = screen(world(10.5, 45.0, 5000));
    osg::Vec2d seen;
    int count = 0;
    ASSERT_TRUE(blobCentre(int(expected.x()), int(expected.y()), 8, isRed, seen, count));
    EXPECT_LT((seen - expected).length(), 2.0) << "seen " << seen.x() << "," << seen.y();
    // The picture and the text show their colours at their places.
    const osg::Vec2d picturePx = screen(world(9.6, 45.15, 100));
    EXPECT_TRUE(blobCentre(int(picturePx.x()), int(picturePx.y()), 2, isGreen, seen, count));
    EXPECT_LT((seen - picturePx).length(), 2.0);
    const osg::Vec2d textPx = screen(world(10.0, 44.8, 0));
    EXPECT_TRUE(blobCentre(int(textPx.x()), int(textPx.y()), 3, isBlue, seen, count));
    if (std::getenv("KST_SAVE_SHOTS")) osgDB::writeImageFile(*shot_, "object_render.png");
}

TEST_F(ObjectRender, SelectionTintAndHiddenModelsShowInThePicture) {
    const std::filesystem::path path = folder_.path / "white.clw";
    ASSERT_TRUE(boxWriter(0, 0, 1, 1, 1, 1, 255, 255, 255).writeFile(path));
    KST::Object* o = add(KST::createObject3D(earth(), utf8ToUtf16(path.string()).c_str()));
    ASSERT_NE(o, nullptr);
    o->setLongitude(kCentreLonDeg);
    o->setLatitude(kCentreLatDeg);
    o->setScale(2500);
    struct Step {
        int selection;
        bool visible;
        bool (*expect)(const osg::Vec3i&);
    };
    const Step steps[] = {
        // White times the tint plus half of it: the tint, saturated.
        {2, true, [](const osg::Vec3i& p) { return p.x() > 200 && p.y() > 200 && p.z() < 60; }},
        {1, true, [](const osg::Vec3i& p) { return p.x() > 200 && p.y() < 60 && p.z() < 60; }},
        {0, false, [](const osg::Vec3i& p) { return p == osg::Vec3i(255, 255, 255); }},  // the white ground
    };
    for (const Step& s : steps) {
        o->setSelectionState(s.selection);
        o->setVisible(s.visible);
        frames(2);
        EXPECT_TRUE(s.expect(pixel(kSize / 2, kSize / 2))) << "state " << s.selection << " " << pixel(kSize / 2, kSize / 2);
    }
}

// Every program below a node, with the state sets that hold them.
struct ProgramCollector : osg::NodeVisitor {
    ProgramCollector() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void collect(osg::StateSet* ss) {
        if (auto* p = ss ? dynamic_cast<osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM)) : nullptr)
            if (p->getNumShaders() > 0) programs.push_back(p);
    }
    void apply(osg::Node& node) override {
        collect(node.getStateSet());
        traverse(node);
    }
    void apply(osg::Geode& geode) override {
        collect(geode.getStateSet());
        for (unsigned i = 0; i < geode.getNumDrawables(); ++i) collect(geode.getDrawable(i)->getStateSet());
        traverse(geode);
    }
    std::vector<osg::Program*> programs;
};

TEST_F(ObjectRender, EveryObjectProgramLinksFromItsConcatenatedTexts) {
    ClwWriter w = boxWriter(0, 0, 1, 1, 1, 1, 255, 0, 0);
    ClwWriteEmitter smoke;
    smoke.kind = 0;
    w.addEmitters({smoke});
    const std::filesystem::path modelPath = folder_.path / "smoke.clw";
    ASSERT_TRUE(w.writeFile(modelPath));
    KST::Object* model = add(KST::createObject3D(earth(), utf8ToUtf16(modelPath.string()).c_str()));
    ASSERT_TRUE(model && model->secondaryNode);
    objects_->addChild(model->secondaryNode.get());
    KST::setImageAtmoStrength(1);
    KST::Object* picture = add(KST::createImage(earth(), u""));
    KST::Object* text = add(KST::createScaledText(earth()));
    ASSERT_TRUE(picture && text);
    dynamic_cast<KST::Text*>(text)->setText(u"A");
    for (KST::Object* o : {model, picture, text}) {
        o->setLongitude(kCentreLonDeg);
        o->setLatitude(kCentreLatDeg);
        o->setScale(1000);
    }
    frames(2);
    ProgramCollector programs;
    objects_->accept(programs);
    ASSERT_GE(programs.programs.size(), 4u);  // model, particles, picture, text
    osg::State* state = gc_->getState();
    for (osg::Program* p : programs.programs) {
        osg::Program::PerContextProgram* pcp = p->getPCP(*state);
        ASSERT_NE(pcp, nullptr);
        std::string log;
        pcp->getInfoLog(log);
        EXPECT_TRUE(pcp->isLinked()) << log;
    }
}

}  // namespace
