// Scene objects drawn on the real globe of geo/ under Xvfb (Mesa llvmpipe),
// through the installed object shaders: the camera looks straight down on
// (10 E, 45 N); models, a picture and a text show their colours where the
// camera matrices put them.

#include "tests/scene/object_render_fixture.h"

#include <osgDB/WriteFile>
#include <osgText/Text>

#include "tests/support/program_collector.h"

namespace {

using namespace kst_test;

// Places four objects far enough apart that their search windows do not overlap, draws them, and
// compares each colour's position with the one computed from the camera matrices.
TEST_F(ObjectRender, ModelsPictureAndTextShowWhereTheCameraPutsThem) {
    const std::filesystem::path cubePath = folder_.path / "cube.clw";
    ASSERT_TRUE(boxWriter(0, 0, 1, 1, 1, 1, 255, 0, 0).writeFile(cubePath));  // stands on its base
    const std::u16string cube = utf8ToUtf16(cubePath.string());
    struct Model {
        double lon, lat;
    };
    // The second cube stands half a degree east, about 39 km at this latitude. That is some 47 of
    // the 64 pixels between centre and edge, so the search window still fits in the picture.
    const Model models[] = {{kCentreLonDeg, kCentreLatDeg}, {10.5, 45.0}};
    for (const Model& m : models) {
        KST::Object* o = add(KST::createObject3DWithOptions(earth(), cube.c_str(), false, true));
        ASSERT_NE(o, nullptr);
        // The colour checks alone would not tell drawing with a program from drawing without one,
        // so its presence is checked here.
        ASSERT_NE(o->node->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM), nullptr);
        o->setLongitude(m.lon);
        o->setLatitude(m.lat);
        o->setScale(2500);
    }
    const std::filesystem::path picturePath = folder_.path / "green.png";
    ASSERT_TRUE(writeGreenPicture(picturePath));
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
    // Without an outline the blue of the glyphs is the only text colour to look for.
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
    // For the text it is enough that some blue shows within 3 pixels of its place; its centre is
    // not measured.
    EXPECT_TRUE(blobCentre(int(textPx.x()), int(textPx.y()), 3, isBlue, seen, count));
    // Set this variable to keep the last frame for viewing; it is written to the working
    // directory.
    if (std::getenv("KST_SAVE_SHOTS")) osgDB::writeImageFile(*shot_, "object_render.png");
}

// A white model leaves the selection tint unmixed with a colour of its own, so the centre pixel
// shows the tint itself.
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
        // A plain function pointer, so the colour tests in the table cannot capture anything.
        bool (*expect)(const osg::Vec3i&);
    };
    // The steps run in order on one object, so each also shows that the state before it was
    // replaced. State 2 must look yellow and state 1 red; the last step hides the model and wants
    // the unlit ground's exact 255 in each channel.
    const Step steps[] = {
        // White times the tint plus half of it: the tint, saturated.
        {2, true, [](const osg::Vec3i& p) { return p.x() > 200 && p.y() > 200 && p.z() < 60; }},
        {1, true, [](const osg::Vec3i& p) { return p.x() > 200 && p.y() < 60 && p.z() < 60; }},
        {0, false, [](const osg::Vec3i& p) { return p == osg::Vec3i(255, 255, 255); }},  // the white ground
    };
    for (const Step& s : steps) {
        o->setSelectionState(s.selection);
        o->setVisible(s.visible);
        // The setters change no pixel by themselves; new frames have to be drawn before the
        // picture is read.
        frames(2);
        EXPECT_TRUE(s.expect(pixel(kSize / 2, kSize / 2))) << "state " << s.selection << " " << pixel(kSize / 2, kSize / 2);
    }
}

// Draws one object of each kind, then asks the driver whether every program found below the
// objects group was linked.
TEST_F(ObjectRender, EveryObjectProgramLinksFromItsConcatenatedTexts) {
    ClwWriter w = boxWriter(0, 0, 1, 1, 1, 1, 255, 0, 0);
    ClwWriteEmitter smoke;
    smoke.kind = 0;
    // The emitter gives the model its secondary node, which brings the particle program into the
    // test.
    w.addEmitters({smoke});
    const std::filesystem::path modelPath = folder_.path / "smoke.clw";
    ASSERT_TRUE(w.writeFile(modelPath));
    KST::Object* model = add(KST::createObject3D(earth(), utf8ToUtf16(modelPath.string()).c_str()));
    ASSERT_TRUE(model && model->secondaryNode);
    // add() attaches only the main node, so the particles would be neither drawn nor collected
    // without this line.
    objects_->addChild(model->secondaryNode.get());
    // Replaces the near-zero strength from SetUp before the picture is created.
    KST::setImageAtmoStrength(1);
    KST::Object* picture = add(KST::createImage(earth(), u""));
    KST::Object* text = add(KST::createScaledText(earth()));
    ASSERT_TRUE(picture && text);
    dynamic_cast<KST::Text*>(text)->setText(u"A");
    // All three stand at the picture's centre so that they are in view and get drawn.
    for (KST::Object* o : {model, picture, text}) {
        o->setLongitude(kCentreLonDeg);
        o->setLatitude(kCentreLatDeg);
        o->setScale(1000);
    }
    // OSG compiles and links a program when it is first applied while drawing, so these frames
    // must come before the link check.
    frames(2);
    ProgramCollector programs;
    objects_->accept(programs);
    ASSERT_GE(programs.programs.size(), 4u);  // model, particles, picture, text
    // Link results are kept per graphics context, so the query needs the state of the context that
    // drew the frames.
    osg::State* state = gc_->getState();
    for (osg::Program* p : programs.programs) {
        osg::Program::PerContextProgram* pcp = p->getPCP(*state);
        ASSERT_NE(pcp, nullptr);
        std::string log;
        // The log is fetched first so that a failed link reports the driver's message.
        pcp->getInfoLog(log);
        EXPECT_TRUE(pcp->isLinked()) << log;
    }
}

}  // namespace
