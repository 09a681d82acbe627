// Shader composition at draw time, rendered under Xvfb (Mesa llvmpipe) into a
// 64 x 64 offscreen buffer: injected functions change the colour in their
// order, removal restores it, children override inherited functions, a source
// that does not compile is left out, and the vertical scale effect moves
// vertices along their normals; the texts made ahead with a draw's defines
// are those the driver is given.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <osg/GLExtensions>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/Program>
#include <osgViewer/Viewer>

#include "geo/geo.h"
#include "geo/terrain_program.h"
#include "support/gl_context.h"
#include "support/viewer_close.h"

namespace {

using geo::VirtualProgram;

constexpr int kSize = 64;
constexpr double kHalfExtentM = 2000.0;  // the view spans -2000..2000 m in x and y
constexpr double kPixelM = 2 * kHalfExtentM / kSize;

// A red quad in the z = 0 plane from (x0, y0) to (x1, y1) metres, every
// normal (1, 0, 0) so that moving along the normal shows as a shift in x.
osg::ref_ptr<osg::Geometry> quad(float x0, float y0, float x1, float y1) {
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setUseDisplayList(false);
    g->setUseVertexBufferObjects(true);
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back({x0, y0, 0}), v->push_back({x1, y0, 0}), v->push_back({x1, y1, 0}), v->push_back({x0, y1, 0});
    g->setVertexArray(v.get());
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array(osg::Array::BIND_OVERALL);
    n->push_back({1, 0, 0});
    g->setNormalArray(n.get());
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array(osg::Array::BIND_OVERALL);
    c->push_back({1, 0, 0, 1});
    g->setColorArray(c.get());
    g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    return g;
}

// An orthographic view of x, y in -2000..2000 m, read back after each frame.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        if (!start()) GTEST_SKIP() << "no OpenGL context on this display";
    }

    // A fresh viewer, context and scene (the previous ones are closed first).
    bool start() {
        geo::closeViewer(viewer_, "the shader render test");
        root_ = nullptr;  // the scene goes before its context closes
        gc_ = nullptr;
        gc_ = kst_test::makeOffscreenContext(kSize, kSize);
        if (!gc_.valid()) return false;
        viewer_ = new osgViewer::Viewer;
        viewer_->setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* camera = viewer_->getCamera();
        camera->setGraphicsContext(gc_.get());
        camera->setViewport(0, 0, kSize, kSize);
        camera->setClearColor(osg::Vec4(0, 0, 0, 1));
        camera->setProjectionMatrixAsOrtho(-kHalfExtentM, kHalfExtentM, -kHalfExtentM, kHalfExtentM, -10, 10);
        camera->setViewMatrix(osg::Matrix::identity());
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        shot_ = new osg::Image;
        shot_->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        camera->attach(osg::Camera::COLOR_BUFFER, shot_.get());
        root_ = new osg::Group;
        root_->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        viewer_->setCameraManipulator(nullptr);
        viewer_->setSceneData(root_.get());
        viewer_->realize();
        return true;
    }

    void frame() { viewer_->frame(); }

    // The colour at a point in metres, as "r,g,b" for readable failures.
    std::string colourAt(double xM, double yM) {
        const int px = int((xM + kHalfExtentM) / kPixelM), py = int((yM + kHalfExtentM) / kPixelM);
        const unsigned char* p = shot_->data(px, py);
        auto level = [](unsigned char c) { return c < 40 ? "0" : c > 215 ? "1" : "h"; };  // h: about half
        return std::string(level(p[0])) + "," + level(p[1]) + "," + level(p[2]);
    }

    // Middle of the red pixels on the row through y = 0, in metres; NaN for none.
    double redCentreM() {
        int first = -1, last = -1;
        for (int x = 0; x < kSize; ++x) {
            const unsigned char* p = shot_->data(x, kSize / 2);
            if (p[0] > 200 && p[1] < 50 && p[2] < 50) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) return std::nan("");
        return (first + last + 1) * 0.5 * kPixelM - kHalfExtentM;
    }

    osg::ref_ptr<osg::GraphicsContext> gc_;
    osg::ref_ptr<osgViewer::Viewer> viewer_;
    osg::ref_ptr<osg::Image> shot_;
    osg::ref_ptr<osg::Group> root_;
};

std::string paint(const char* name, const char* body) {
    return std::string("#version 330 compatibility\nvoid ") + name + "(inout vec4 color)\n{\n    " + body + "\n}\n";
}

TEST_F(RenderTest, InjectedFragmentFunctionChangesColourAndRemovalRestoresIt) {
    root_->addChild(quad(-2000, -2000, 2000, 2000).get());
    VirtualProgram* vp = VirtualProgram::getOrCreate(root_->getOrCreateStateSet());
    frame();
    EXPECT_EQ(colourAt(0, 0), "1,0,0");  // empty: fixed function

    vp->setFunction("tint_blue", paint("tint_blue", "color = vec4(0.0, 0.0, 1.0, 1.0);"),
                    geo::ShaderComp::LOCATION_FRAGMENT_COLORING);
    frame();
    EXPECT_EQ(colourAt(0, 0), "0,0,1");

    ASSERT_TRUE(vp->removeShader("tint_blue"));
    frame();
    EXPECT_EQ(colourAt(0, 0), "1,0,0");

    // A program with only a library shader: the generated mains pass the
    // vertex colour through unchanged.
    vp->setShader("unused", "#version 330 compatibility\nfloat unusedHelper() { return 0.0; }\n",
                  osg::Shader::FRAGMENT);
    frame();
    EXPECT_EQ(colourAt(0, 0), "1,0,0");
}

TEST_F(RenderTest, AFunctionThatDoesNotCompileIsLeftOut) {
    root_->addChild(quad(-2000, -2000, 2000, 2000).get());
    VirtualProgram* vp = VirtualProgram::getOrCreate(root_->getOrCreateStateSet());
    vp->setFunction("tint_blue", paint("tint_blue", "color = vec4(0.0, 0.0, 1.0, 1.0);"),
                    geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 1.0f);
    vp->setFunction("broken", paint("broken", "color = undeclaredThing;"),
                    geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f);
    frame();
    frame();
    EXPECT_EQ(colourAt(0, 0), "0,0,1");
    // Mended, it runs again.
    vp->setFunction("broken", paint("broken", "color.g = 1.0;"), geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f);
    frame();
    EXPECT_EQ(colourAt(0, 0), "0,1,1");
}

TEST_F(RenderTest, ALaterContextLinksTheSameFunctionsAgain) {
    // A drawable with its own program is drawn, then dropped before its
    // context closes; a later context (which may get the same context ID)
    // draws the same functions again and must link them anew.
    for (int round = 0; round < 2; ++round) {
        if (round > 0) {
            ASSERT_TRUE(start());
        }
        osg::ref_ptr<osg::Geometry> q = quad(-2000, -2000, 2000, 2000);
        VirtualProgram::getOrCreate(q->getOrCreateStateSet())
            ->setFunction("tint_green", paint("tint_green", "color = vec4(0.0, 1.0, 0.0, 1.0);"),
                          geo::ShaderComp::LOCATION_FRAGMENT_COLORING);
        root_->addChild(q.get());
        frame();
        EXPECT_EQ(colourAt(0, 0), "0,1,0") << "round " << round;
        root_->removeChild(q.get());
        frame();
    }
}

TEST_F(RenderTest, FunctionsRunByLocationThenOrder) {
    root_->addChild(quad(-2000, -2000, 2000, 2000).get());
    VirtualProgram* vp = VirtualProgram::getOrCreate(root_->getOrCreateStateSet());
    const std::string green = paint("to_green", "color = vec4(0.0, 1.0, 0.0, 1.0);");
    const std::string halfRed = paint("half_red", "color.r = color.g * 0.5;");
    const struct {
        geo::ShaderComp::FunctionLocation greenLoc, halfLoc;
        float greenOrder, halfOrder;
        const char* expected;
    } cases[] = {
        {geo::ShaderComp::LOCATION_FRAGMENT_COLORING, geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 1, 2, "h,1,0"},
        {geo::ShaderComp::LOCATION_FRAGMENT_COLORING, geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 2, 1, "0,1,0"},
        // The location decides before the order.
        {geo::ShaderComp::LOCATION_FRAGMENT_COLORING, geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 100, -100, "h,1,0"},
        {geo::ShaderComp::LOCATION_FRAGMENT_OUTPUT, geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, -100, 100, "0,1,0"},
    };
    for (const auto& c : cases) {
        vp->setFunction("to_green", green, c.greenLoc, c.greenOrder);
        vp->setFunction("half_red", halfRed, c.halfLoc, c.halfOrder);
        frame();
        EXPECT_EQ(colourAt(0, 0), c.expected) << c.greenLoc << "/" << c.greenOrder << " " << c.halfLoc << "/"
                                             << c.halfOrder;
    }
}

TEST_F(RenderTest, ChildrenOverrideInheritedFunctions) {
    // Left: under a group whose program overrides "paint"; middle: a drawable
    // whose own state set overrides it; right: the parent's function only.
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->addChild(quad(-2000, -2000, -700, 2000).get());
    osg::ref_ptr<osg::Geometry> middle = quad(-600, -2000, 600, 2000);
    root_->addChild(group.get());
    root_->addChild(middle.get());
    root_->addChild(quad(700, -2000, 2000, 2000).get());
    VirtualProgram::getOrCreate(root_->getOrCreateStateSet())
        ->setFunction("paint", paint("paint", "color = vec4(0.0, 1.0, 0.0, 1.0);"),
                      geo::ShaderComp::LOCATION_FRAGMENT_COLORING);
    VirtualProgram::getOrCreate(group->getOrCreateStateSet())
        ->setFunction("paint", paint("paint", "color = vec4(0.0, 0.0, 1.0, 1.0);"),
                      geo::ShaderComp::LOCATION_FRAGMENT_COLORING);
    VirtualProgram* own = VirtualProgram::getOrCreate(middle->getOrCreateStateSet());
    own->setFunction("paint", paint("paint", "color = vec4(1.0, 1.0, 0.0, 1.0);"),
                     geo::ShaderComp::LOCATION_FRAGMENT_COLORING);
    frame();
    EXPECT_EQ(colourAt(-1500, 0), "0,0,1");
    EXPECT_EQ(colourAt(0, 0), "1,1,0");
    EXPECT_EQ(colourAt(1500, 0), "0,1,0");

    // Without its override the drawable inherits again.
    own->removeShader("paint");
    frame();
    EXPECT_EQ(colourAt(0, 0), "0,1,0");
    EXPECT_EQ(colourAt(-1500, 0), "0,0,1");
}

TEST_F(RenderTest, VerticalScaleMovesVerticesAlongTheirNormals) {
    // Every vertex stands 1000 m above the ellipsoid; the terrain's library
    // shader says so.
    osg::ref_ptr<geo::TerrainEngineNode> engine = new geo::TerrainEngineNode;
    engine->addChild(quad(-250, -250, 250, 250).get());
    root_->addChild(engine.get());
    VirtualProgram::getOrCreate(engine->getOrCreateStateSet())
        ->setShader("terrain_elevation",
                    "#version 330 compatibility\nfloat oe_terrain_getElevation() { return 1000.0; }\n",
                    osg::Shader::VERTEX);
    osg::ref_ptr<geo::VerticalScaleRex> effect = new geo::VerticalScaleRex;
    engine->addEffect(effect.get());

    const struct {
        float scale;
        double shiftM;
    } cases[] = {{1.0f, 0.0}, {1.5f, 500.0}, {0.0f, -1000.0}, {2.0f, 1000.0}, {1.25f, 250.0}};
    for (const auto& c : cases) {
        effect->setScale(c.scale);
        frame();
        EXPECT_NEAR(redCentreM(), c.shiftM, kPixelM) << "scale " << c.scale;
    }
    effect->setScale(0.0f);
    engine->removeEffect(effect.get());
    frame();
    EXPECT_NEAR(redCentreM(), 0.0, kPixelM) << "after uninstalling";
}

// The texts the driver was given for the program in use at a draw, by their
// stage, in the order they are attached.
struct GivenTexts : osg::Drawable::DrawCallback {
    mutable std::vector<std::string> texts;
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        drawable->drawImplementation(info);
        if (!texts.empty()) return;
        const osg::Program::PerContextProgram* program = info.getState()->getLastAppliedProgramObject();
        const GLuint current = program ? program->getHandle() : 0;
        osg::GLExtensions* gl = info.getState()->get<osg::GLExtensions>();
        GLuint shaders[32] = {};
        GLsizei count = 0;
        if (current) gl->glGetAttachedShaders(current, 32, &count, shaders);
        for (GLsizei i = 0; i < count; ++i) {
            GLint length = 0;
            gl->glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
            std::string text(size_t(std::max(length, 1)), '\0');
            gl->glGetShaderSource(shaders[i], length, nullptr, &text[0]);
            text.resize(std::strlen(text.c_str()));
            texts.push_back(text);
        }
    }
};

// The terrain's texts made ahead for a draw's defines are those the scene
// graph gives the driver at that draw: the defines a text imports and the
// state holds, after its version line, which moves to the front; a text that
// imports none, or none the state holds, unchanged.
TEST_F(RenderTest, TextsWithImportedDefinesAreThoseTheDriverIsGiven) {
    const std::set<std::string> held = {"KST_TEST_A", "KST_TEST_B", "KST_TEST_C"};
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"imports two held, out of order", "#version 330 compatibility\n#pragma import_defines(KST_TEST_C, KST_TEST_A)\n"
                                           "#ifdef KST_TEST_A\nvoid f_a(inout vec4 color) { color.b = 1.0; }\n#endif\n"},
        {"imports one held, one not", "// the version after a comment\n   #version 330 compatibility\n"
                                      "#pragma import_defines( KST_TEST_B , KST_TEST_UNSET )\n"
                                      "void f_b(inout vec4 color) { color.g = 1.0; }\n"},
        {"imports none held", "#version 330 compatibility\n#pragma import_defines(KST_TEST_UNSET)\n"
                              "void f_c(inout vec4 color) { color.r = 1.0; }\n"},
        {"imports nothing", "#version 330 compatibility\nvoid f_d(inout vec4 color) { color.a = 1.0; }\n"},
    };
    osg::ref_ptr<osg::Geometry> geometry = quad(-2000, -2000, 2000, 2000);
    osg::ref_ptr<GivenTexts> given = new GivenTexts;
    geometry->setDrawCallback(given.get());
    root_->addChild(geometry.get());
    for (const std::string& name : held) root_->getOrCreateStateSet()->setDefine(name);
    VirtualProgram* vp = VirtualProgram::getOrCreate(root_->getOrCreateStateSet());
    const char* names[] = {"f_a", "f_b", "f_c", "f_d"};
    for (size_t i = 0; i < std::size(cases); ++i)
        vp->setFunction(names[i], cases[i].text, geo::ShaderComp::LOCATION_FRAGMENT_COLORING, float(i));
    frame();
    ASSERT_EQ(given->texts.size(), std::size(cases) + 2) << "the functions and the two mains";
    // The functions come in name order, as their program attaches them.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(given->texts[i], geo::withImportedDefines(cases[i].text, held)) << cases[i].what;
}

}  // namespace
