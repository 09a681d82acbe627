// Shader composition without a display: the merged entries, the generated
// mains, inheritance, removal and the program cache; the terrain engine's
// effects and texture image units; the vertical scale effect.

#include <gtest/gtest.h>

#include <osg/Geometry>
#include <osg/Program>

#include <cmath>
#include <limits>

#include "geo/geo.h"

namespace {

using geo::ShaderComp::FunctionLocation;
using geo::VirtualProgram;

// Builds the smallest source that can be injected: a version line and an empty function with one
// inout vec4, so the tests depend on names and places, not on what the shader does.
std::string fn(const std::string& name, const char* param) {
    return "#version 330 compatibility\nvoid " + name + "(inout vec4 " + param + ") { }\n";
}

// Vertex functions take the position as "vertex" and fragment functions the colour as "color", the
// same variable names the generated mains pass.
std::string vertexFn(const std::string& name) { return fn(name, "vertex"); }
std::string fragmentFn(const std::string& name) { return fn(name, "color"); }

// The source of the program's shader with this name ("" when absent).
std::string shaderSource(const osg::Program* program, const std::string& name) {
    // The loop condition also tests the pointer, so a null program gives the same empty result as
    // a missing shader.
    for (unsigned i = 0; program && i < program->getNumShaders(); ++i)
        if (program->getShader(i)->getName() == name) return program->getShader(i)->getShaderSource();
    return std::string();
}

// Positions of the calls `name(` in a main, in the given order; -1 when absent.
std::vector<size_t> callPositions(const std::string& main, const std::vector<std::string>& names) {
    std::vector<size_t> pos;
    // The four leading spaces match an indented call statement. A declaration such as "void name("
    // has a single space before the name and is passed over.
    for (const std::string& n : names) pos.push_back(main.find("    " + n + "("));
    return pos;
}

// True only if every name is called and no call comes before the one listed ahead of it. Comparing
// neighbours is enough, because the order carries along the list.
bool inCallOrder(const std::string& main, const std::vector<std::string>& names) {
    std::vector<size_t> pos = callPositions(main, names);
    for (size_t i = 0; i < pos.size(); ++i) {
        if (pos[i] == std::string::npos) return false;
        if (i > 0 && pos[i] < pos[i - 1]) return false;
    }
    return true;
}

TEST(VirtualProgram, MainsCallByLocationThenOrderThenName) {
    osg::ref_ptr<VirtualProgram> vp = new VirtualProgram;
    // Added in scrambled order; expected order in the comments.
    vp->setFunction("clip_a", vertexFn("clip_a"), geo::ShaderComp::LOCATION_VERTEX_CLIP, 0.5f);     // 5
    vp->setFunction("view_b", vertexFn("view_b"), geo::ShaderComp::LOCATION_VERTEX_VIEW, 1.0f);     // 4
    vp->setFunction("model_late", vertexFn("model_late"), geo::ShaderComp::LOCATION_VERTEX_MODEL, 2.0f);  // 3
    // This function and the next share both location and order 1.0, so only the name can decide
    // between them.
    vp->setFunction("model_b", vertexFn("model_b"), geo::ShaderComp::LOCATION_VERTEX_MODEL, 1.0f);  // 2
    vp->setFunction("model_a", vertexFn("model_a"), geo::ShaderComp::LOCATION_VERTEX_MODEL, 1.0f);  // 1
    // The order ranks functions within one location only: -5 does not bring this ahead of the
    // lighting or colouring functions, nor does 9 push the lighting one behind it.
    vp->setFunction("out_z", fragmentFn("out_z"), geo::ShaderComp::LOCATION_FRAGMENT_OUTPUT, -5.0f);
    vp->setFunction("light_y", fragmentFn("light_y"), geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 9.0f);
    vp->setFunction("color_x", fragmentFn("color_x"), geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 3.0f);
    vp->setFunction("color_w", fragmentFn("color_w"), geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 1.0f);

    // The list runs from the outermost program to the innermost; with one member there is nothing
    // to inherit.
    osg::ref_ptr<osg::Program> program = VirtualProgram::programFor({vp.get()});
    ASSERT_TRUE(program.valid());
    EXPECT_EQ(program->getNumShaders(), 9u + 2u);  // one object per function, plus two mains
    const std::string vmain = shaderSource(program.get(), "geo_vertex_main");
    const std::string fmain = shaderSource(program.get(), "geo_fragment_main");
    EXPECT_TRUE(inCallOrder(vmain, {"model_a", "model_b", "model_late", "view_b", "clip_a"})) << vmain;
    EXPECT_TRUE(inCallOrder(fmain, {"color_w", "color_x", "light_y", "out_z"})) << fmain;
    // Model-space functions run before the model-view transform, view-space
    // ones between it and the projection, clip-space ones after.
    EXPECT_LT(vmain.find("model_late("), vmain.find("gl_ModelViewMatrix * vertex"));
    // The indented search text finds the call. Each function sits in its own shader object, so the
    // main must also declare it before use, and that declaration would come before the transform.
    EXPECT_LT(vmain.find("gl_ModelViewMatrix * vertex"), vmain.find("    view_b("));
    EXPECT_LT(vmain.find("    view_b("), vmain.find("gl_ProjectionMatrix * vertex"));
    EXPECT_LT(vmain.find("gl_ProjectionMatrix * vertex"), vmain.find("    clip_a("));
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test. GLSL wants the version line ahead of any other statement.
    EXPECT_EQ(vmain.rfind("#version 330 compatibility", 0), 0u);
    // A global declared under the same name in several vertex shader objects is one variable once
    // linked, which is how injected functions can read the normal.
    EXPECT_NE(vmain.find("vec3 vp_Normal;"), std::string::npos);
    EXPECT_EQ(vp->getFunctionNames(geo::ShaderComp::LOCATION_VERTEX_MODEL),
              (std::vector<std::string>{"model_a", "model_b", "model_late"}));
}

TEST(VirtualProgram, ReplaceRemoveAndLibraryShaders) {
    osg::ref_ptr<VirtualProgram> vp = new VirtualProgram;
    // A library shader names its stage directly. It is linked into the program, but the mains
    // never call it; it is there for the functions to use.
    vp->setShader("lib", "#version 330 compatibility\nfloat helper() { return 1.0; }\n", osg::Shader::VERTEX);
    vp->setFunction("f", vertexFn("f"), geo::ShaderComp::LOCATION_VERTEX_MODEL, 1.0f);
    EXPECT_TRUE(vp->hasFunction("f"));
    EXPECT_FALSE(vp->hasFunction("lib"));  // a library shader is not a function
    EXPECT_TRUE(vp->hasShader("lib"));

    // Setting a name again replaces it (new location and source).
    vp->setFunction("f", fragmentFn("f"), geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 1.0f);
    osg::ref_ptr<osg::Program> p = VirtualProgram::programFor({vp.get()});
    // After the replacement the name must have left the vertex main and appear in the fragment
    // main instead, as one entry holds one location.
    EXPECT_EQ(shaderSource(p.get(), "geo_vertex_main").find("    f("), std::string::npos);
    EXPECT_NE(shaderSource(p.get(), "geo_fragment_main").find("    f(color);"), std::string::npos);
    EXPECT_NE(shaderSource(p.get(), "lib").find("helper"), std::string::npos);

    // Removal reports whether there was anything to remove, so the second call returns false. The
    // same method takes out functions and library shaders.
    EXPECT_TRUE(vp->removeShader("f"));
    EXPECT_FALSE(vp->removeShader("f"));
    EXPECT_FALSE(vp->hasFunction("f"));
    EXPECT_TRUE(vp->removeShader("lib"));
    // Nothing left to link: the fixed-function pipeline.
    EXPECT_FALSE(VirtualProgram::programFor({vp.get()}).valid());
}

TEST(VirtualProgram, EmptySourcesAndUnlinkedLocationsAreKeptButNotLinked) {
    // A shader file that cannot be read gives an empty source; calling the
    // missing function would break the whole program.
    osg::ref_ptr<VirtualProgram> vp = new VirtualProgram;
    vp->setFunction("unread", "", geo::ShaderComp::LOCATION_VERTEX_VIEW, 1.0f);
    // The generated mains cover the vertex and fragment stages only, so a function at the geometry
    // location has no main to call it.
    vp->setFunction("geom", vertexFn("geom"), geo::ShaderComp::LOCATION_GEOMETRY, 1.0f);
    vp->setFunction("kept", fragmentFn("kept"), geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f);
    // Both entries can still be found by name; they are left out when the program is put together,
    // not when they are set.
    EXPECT_TRUE(vp->hasFunction("unread"));
    EXPECT_TRUE(vp->hasFunction("geom"));
    osg::ref_ptr<osg::Program> p = VirtualProgram::programFor({vp.get()});
    ASSERT_TRUE(p.valid());
    // The one fragment function plus the two mains.
    EXPECT_EQ(p->getNumShaders(), 3u);
    const std::string vmain = shaderSource(p.get(), "geo_vertex_main");
    EXPECT_EQ(vmain.find("unread"), std::string::npos);
    EXPECT_NE(vmain.find("gl_ModelViewProjectionMatrix * vertex"), std::string::npos);  // no view stage left
    EXPECT_EQ(vmain.find("geom"), std::string::npos);
}

TEST(VirtualProgram, ChildrenInheritAndOverrideByName) {
    osg::ref_ptr<osg::Group> root = new osg::Group, child = new osg::Group;
    osg::ref_ptr<osg::Geometry> leaf = new osg::Geometry;
    root->addChild(child.get());
    child->addChild(leaf.get());
    VirtualProgram* top = VirtualProgram::getOrCreate(root->getOrCreateStateSet());
    ASSERT_EQ(VirtualProgram::getOrCreate(root->getOrCreateStateSet()), top);  // one per state set
    top->setFunction("shared", fragmentFn("shared"), geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 1.0f);
    top->setFunction("parent_only", vertexFn("parent_only"), geo::ShaderComp::LOCATION_VERTEX_MODEL, 1.0f);
    // The body differs from the parent's, so the source text shows which version won the merge.
    const std::string childVersion = "#version 330 compatibility\nvoid shared(inout vec4 color) { color.r = 1.0; }\n";
    VirtualProgram* mid = VirtualProgram::getOrCreate(child->getOrCreateStateSet());
    mid->setFunction("shared", childVersion, geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 1.0f);
    VirtualProgram::getOrCreate(leaf->getOrCreateStateSet())
        ->setFunction("leaf_only", fragmentFn("leaf_only"), geo::ShaderComp::LOCATION_FRAGMENT_LIGHTING, 1.0f);

    // The path is given from root to leaf, and for equal names the entry nearest the leaf wins.
    // The result takes "parent_only" from the root, "shared" from the child and "leaf_only" from
    // the leaf.
    osg::ref_ptr<osg::Program> atLeaf = VirtualProgram::programForPath({root.get(), child.get(), leaf.get()});
    EXPECT_EQ(shaderSource(atLeaf.get(), "shared"), childVersion);
    EXPECT_NE(shaderSource(atLeaf.get(), "parent_only"), "");
    EXPECT_NE(shaderSource(atLeaf.get(), "leaf_only"), "");
    EXPECT_FALSE(mid->hasFunction("parent_only"));  // inherited, not copied

    // A path that ends at the root sees nothing from below it, neither the child's override nor
    // the leaf's own function.
    osg::ref_ptr<osg::Program> atRoot = VirtualProgram::programForPath({root.get()});
    EXPECT_NE(shaderSource(atRoot.get(), "shared"), childVersion);
    EXPECT_EQ(shaderSource(atRoot.get(), "leaf_only"), "");

    // Removing the child's override brings back the parent's function.
    EXPECT_TRUE(mid->removeShader("shared"));
    osg::ref_ptr<osg::Program> after = VirtualProgram::programForPath({root.get(), child.get()});
    EXPECT_EQ(shaderSource(after.get(), "shared"), fragmentFn("shared"));

    // A program that does not inherit starts the merge.
    mid->setInheritShaders(false);
    // The child now cuts off what is above it but not what is below: the root's function is gone,
    // while the leaf still adds its own. The child itself has no entries left at this point.
    osg::ref_ptr<osg::Program> alone = VirtualProgram::programForPath({root.get(), child.get(), leaf.get()});
    EXPECT_EQ(shaderSource(alone.get(), "parent_only"), "");
    EXPECT_NE(shaderSource(alone.get(), "leaf_only"), "");
}

TEST(VirtualProgram, SameEntriesGiveTheSameProgram) {
    // Each call makes a new object, so equal results below come from equal entries and not from a
    // shared VirtualProgram.
    auto make = [](float order) {
        osg::ref_ptr<VirtualProgram> vp = new VirtualProgram;
        vp->setFunction("a", vertexFn("a"), geo::ShaderComp::LOCATION_VERTEX_MODEL, order);
        vp->setFunction("b", fragmentFn("b"), geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 1.0f);
        return vp;
    };
    osg::ref_ptr<VirtualProgram> one = make(1.0f), two = make(1.0f), other = make(2.0f);
    // Programs are compared by address. Holding this one in a ref_ptr for the whole test keeps it
    // alive, so an equal address means it was reused and not that its memory was given out again.
    osg::ref_ptr<osg::Program> p1 = VirtualProgram::programFor({one.get()});
    EXPECT_EQ(p1, VirtualProgram::programFor({one.get()}));
    EXPECT_EQ(p1, VirtualProgram::programFor({two.get()}));  // another object, same set
    // Only the order number of "a" differs here. The sources are identical, yet the order counts
    // as part of the entry and gives another program.
    EXPECT_NE(p1, VirtualProgram::programFor({other.get()}));
    // The same set reached through inheritance is the same program too.
    osg::ref_ptr<VirtualProgram> parent = new VirtualProgram, child = new VirtualProgram;
    parent->setFunction("a", vertexFn("a"), geo::ShaderComp::LOCATION_VERTEX_MODEL, 1.0f);
    child->setFunction("b", fragmentFn("b"), geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 1.0f);
    // One function comes from the parent and one from the child; what counts is the merged set,
    // not which object supplied each entry.
    EXPECT_EQ(p1, VirtualProgram::programFor({parent.get(), child.get()}));
    // Function shader objects are shared between programs.
    EXPECT_EQ(shaderSource(p1.get(), "a"), shaderSource(VirtualProgram::programFor({other.get()}).get(), "a"));
    // A change makes a different program; undoing it finds the first again.
    two->removeShader("b");
    EXPECT_NE(p1, VirtualProgram::programFor({two.get()}));
    two->setFunction("b", fragmentFn("b"), geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 1.0f);
    EXPECT_EQ(p1, VirtualProgram::programFor({two.get()}));
}

TEST(VirtualProgram, CloneCopiesEntries) {
    osg::ref_ptr<VirtualProgram> vp = new VirtualProgram;
    vp->setFunction("a", vertexFn("a"), geo::ShaderComp::LOCATION_VERTEX_MODEL, 1.0f);
    // OSG's clone returns a plain osg::Object, hence the cast. Even with a shallow copy the
    // entries belong to the clone alone: removing one from it below leaves the original as it was.
    osg::ref_ptr<VirtualProgram> copy = static_cast<VirtualProgram*>(vp->clone(osg::CopyOp::SHALLOW_COPY));
    EXPECT_TRUE(copy->hasFunction("a"));
    copy->removeShader("a");
    EXPECT_TRUE(vp->hasFunction("a"));
    // A null state set gives a null program from both calls, and getOrCreate has nothing to attach
    // a new one to.
    EXPECT_EQ(VirtualProgram::get(static_cast<osg::StateSet*>(nullptr)), nullptr);
    EXPECT_EQ(VirtualProgram::getOrCreate(nullptr), nullptr);
}

// ---- Terrain engine base -----------------------------------------------------

class RecordingEffect : public geo::TerrainEffect {
public:
    // Notes each callback in the order it arrives, with a separate word for a null engine, so a
    // test can compare the whole history at once.
    void onInstall(geo::TerrainEngineNode* e) override { log.push_back(e ? "install" : "install-null"); }
    void onUninstall(geo::TerrainEngineNode* e) override { log.push_back(e ? "uninstall" : "uninstall-null"); }
    std::vector<std::string> log;
};

TEST(TerrainEngineNode, EffectsInstallOnceAndUninstall) {
    osg::ref_ptr<geo::TerrainEngineNode> engine = new geo::TerrainEngineNode;
    osg::ref_ptr<RecordingEffect> effect = new RecordingEffect;
    engine->addEffect(effect.get());
    engine->addEffect(effect.get());  // already added
    engine->addEffect(nullptr);
    EXPECT_EQ(engine->getEffects().size(), 1u);
    engine->removeEffect(effect.get());
    engine->removeEffect(effect.get());  // no longer there
    // The log shows exactly one call of each kind: the repeated add, the null effect and the
    // second removal reached no callback.
    EXPECT_EQ(effect->log, (std::vector<std::string>{"install", "uninstall"}));
    EXPECT_TRUE(engine->getEffects().empty());
}

TEST(TerrainEngineNode, TextureImageUnitsSkipReservedAndOffLimits) {
    osg::ref_ptr<geo::TerrainEngineNode> engine = new geo::TerrainEngineNode;
    // A limit of 5 allows units 0 to 4. With 0 and 2 off limits, 1, 3 and 4 remain and are handed
    // out lowest first.
    engine->setMaxTextureImageUnits(5);
    engine->setTextureImageUnitOffLimits(0);
    engine->setTextureImageUnitOffLimits(2);
    // The odd start value shows that each call writes its output, including the -1 that a refused
    // request leaves behind.
    int a = -7, b = -7, c = -7, d = -7;
    ASSERT_TRUE(engine->reserveTextureImageUnit(a, "atmosphere transmittance"));
    ASSERT_TRUE(engine->reserveTextureImageUnit(b, "atmosphere inscatter"));
    ASSERT_TRUE(engine->reserveTextureImageUnit(c));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 4);
    EXPECT_FALSE(engine->reserveTextureImageUnit(d, "one too many"));
    EXPECT_EQ(d, -1);
    EXPECT_EQ(engine->getTextureImageUnitRequestor(3), "atmosphere inscatter");
    engine->releaseTextureImageUnit(3);
    // Releasing a unit also forgets who asked for it.
    EXPECT_EQ(engine->getTextureImageUnitRequestor(3), "");
    ASSERT_TRUE(engine->reserveTextureImageUnit(d, "again"));
    EXPECT_EQ(d, 3);  // a released unit is handed out again
    // A unit declared off limits after its reservation is not handed out again.
    engine->setTextureImageUnitOffLimits(1);
    engine->releaseTextureImageUnit(1);
    // Nothing is left to give: 0, 1 and 2 are off limits, while 3 and 4 are still reserved.
    EXPECT_FALSE(engine->reserveTextureImageUnit(d));
}

// ---- Vertical scale effect ----------------------------------------------------

float uniformValue(const osg::Uniform* u) {
    // osg::Uniform::get leaves the variable alone when the type does not match, so a wrong type
    // shows up as -1, a value no test here expects.
    float v = -1;
    u->get(v);
    return v;
}

TEST(VerticalScaleRex, ScaleUniformAndConfig) {
    osg::ref_ptr<geo::VerticalScaleRex> effect = new geo::VerticalScaleRex;
    osg::Uniform* u = effect->getScaleUniform();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getName(), "oe_vertscale_rex_scale");
    EXPECT_EQ(u->getType(), osg::Uniform::FLOAT);
    EXPECT_EQ(u->getNumElements(), 1u);
    // The uniform starts at 1 although the option itself is unset, and an unset option is left out
    // of the configuration.
    EXPECT_EQ(uniformValue(u), 1.0f);
    EXPECT_EQ(effect->getConfig().key(), "vertical_scale");
    EXPECT_FALSE(effect->getConfig().hasChild("scale"));

    effect->setScale(1.0f);  // equal: nothing changes
    EXPECT_FALSE(effect->getScale().isSet());
    effect->setScale(1.5f);
    EXPECT_TRUE(effect->getScale().isSet());
    EXPECT_EQ(uniformValue(u), 1.5f);
    // The configuration keeps the number as text, so this also checks how it is written.
    EXPECT_EQ(effect->getConfig().childValue("scale"), "1.5");

    // NaN differs from every value, itself included.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A change test written with "not equal" lets NaN through, and also lets the next value
    // replace it. An equality check on the result would fail, hence std::isnan.
    effect->setScale(nan);
    EXPECT_TRUE(std::isnan(effect->getScale().get()));
    EXPECT_TRUE(std::isnan(uniformValue(u)));
    effect->setScale(0.0f);
    EXPECT_EQ(uniformValue(u), 0.0f);

    geo::Config conf("vertical_scale");
    conf.set("scale", "2.5");
    osg::ref_ptr<geo::VerticalScaleRex> fromConf = new geo::VerticalScaleRex(conf);
    // Reading the option from a configuration must reach the uniform as well, not just the stored
    // option. 2.5 has an exact float value, so the comparison can be exact.
    EXPECT_EQ(uniformValue(fromConf->getScaleUniform()), 2.5f);
    EXPECT_EQ(fromConf->getConfig().childValue("scale"), "2.5");
    osg::ref_ptr<geo::VerticalScaleRex> fromEmpty = new geo::VerticalScaleRex(geo::Config("vertical_scale"));
    EXPECT_FALSE(fromEmpty->getScale().isSet());
}

TEST(VerticalScaleRex, InstallAndUninstallLeaveNothingBehind) {
    osg::ref_ptr<geo::TerrainEngineNode> engine = new geo::TerrainEngineNode;
    osg::ref_ptr<geo::VerticalScaleRex> effect = new geo::VerticalScaleRex;
    effect->setScale(1.5f);  // set before installation, in effect from the start
    // The engine starts without a state set, so whatever is found on it later was put there by the
    // effect.
    ASSERT_EQ(engine->getStateSet(), nullptr);
    engine->addEffect(effect.get());
    osg::StateSet* ss = engine->getStateSet();
    ASSERT_NE(ss, nullptr);
    // The effect's own uniform object is installed, not a copy, so later calls to setScale take
    // effect without installing again.
    EXPECT_EQ(ss->getUniform("oe_vertscale_rex_scale"), effect->getScaleUniform());
    VirtualProgram* vp = VirtualProgram::get(ss);
    ASSERT_NE(vp, nullptr);
    EXPECT_TRUE(vp->hasFunction("oe_vertscale_rex_vertex"));
    EXPECT_EQ(vp->getFunctionNames(geo::ShaderComp::LOCATION_VERTEX_MODEL),
              std::vector<std::string>{"oe_vertscale_rex_vertex"});
    const std::string src = geo::VerticalScaleRex::vertexShaderSource();
    // The version line must open the source, checked with the same "starts with" search as for the
    // generated main.
    EXPECT_EQ(src.rfind("#version 330 compatibility\n", 0), 0u);
    // The elevation function is only declared in this source. Its body has to come from another
    // vertex shader in the same program, such as a library shader set on the terrain.
    for (const char* decl : {"float oe_terrain_getElevation();", "vec3 vp_Normal;", "uniform float oe_vertscale_rex_scale;"})
        EXPECT_NE(src.find(decl), std::string::npos) << decl;

    // Removal takes back the uniform and the function but not what held them: the two checks below
    // go on using the state set and program found earlier.
    engine->removeEffect(effect.get());
    EXPECT_EQ(ss->getUniform("oe_vertscale_rex_scale"), nullptr);
    EXPECT_FALSE(vp->hasFunction("oe_vertscale_rex_vertex"));
    // Uninstalling from an engine without a state set, or from no engine, is harmless.
    osg::ref_ptr<geo::TerrainEngineNode> bare = new geo::TerrainEngineNode;
    effect->onUninstall(bare.get());
    effect->onUninstall(nullptr);
    effect->onInstall(nullptr);
    // Uninstalling must not create a state set just to look for something to remove.
    EXPECT_EQ(bare->getStateSet(), nullptr);
}

}  // namespace
