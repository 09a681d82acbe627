// The globe's shadow technique without a display: the textures, cameras,
// receivers' state and uniforms that init builds, the rebuild after a new
// texture size, the fit of both maps that cull computes, the maps' memory
// taken on the first cast, and a pass drawn again only when what it draws
// changed (run through a scene view's cull, which needs no graphics context).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/ShapeDrawable>
#include <osgShadow/ShadowedScene>
#include <osgUtil/RenderStage>
#include <osgUtil/SceneView>
#include <osgUtil/UpdateVisitor>

#include "globe/shadow/shadow_map_ex.h"

using osgShadow::ShadowMapEx;

namespace {

// Off the origin on all three axes, so a fit that aimed at the origin instead of the casters'
// centre would give visibly different matrices.
const osg::Vec3d kBoxCentre(10.0, -4.0, 3.0);
// The caster cube is 4 units a side, from (8, -6, 1) to (12, -2, 5); half its diagonal, 2 *
// sqrt(3) or about 3.46, is the radius the fit tests work with.
constexpr double kBoxHalf = 2.0;

// Takes half the side, while osg::Box takes the whole, hence the doubling. The mask decides which
// pass meets the box: 0x80 is the casters' bit, and 0x8001, used for clouds, shares no bit with
// it, so a cloud box stays out of the casters' pass. The geode comes back with no reference held,
// so the caller has to add it to a parent or keep it in a ref_ptr.
osg::Geode* boxNode(const osg::Vec3& centre, float half, unsigned mask) {
    auto* geode = new osg::Geode;
    geode->addDrawable(new osg::ShapeDrawable(new osg::Box(centre, 2.0f * half)));
    geode->setNodeMask(mask);
    return geode;
}

// The position's w picks the kind of light: 0 makes x, y, z a direction towards the light, 1 makes
// them a place. The downward direction matters only to a spot; a cutoff of 180 means the light
// shines all round.
osg::LightSource* lightNode(const osg::Vec4& position, float cutoff = 180.0f) {
    auto* source = new osg::LightSource;
    source->getLight()->setPosition(position);
    source->getLight()->setDirection(osg::Vec3(0, 0, -1));
    source->getLight()->setSpotCutoff(cutoff);
    return source;
}

// A shadowed scene with the technique, culled by a scene view from a fixed eye.
struct ShadowHarness {
    // Wires technique, scene and view together but runs no traversal, so the technique is still
    // dirty when a test gets the harness. Tests add their boxes and lights to the scene
    // afterwards.
    explicit ShadowHarness(short size = 64) {
        technique = new ShadowMapEx;
        technique->setTextureSize(osg::Vec2s(size, size));
        scene = new osgShadow::ShadowedScene;
        scene->setShadowTechnique(technique.get());
        view = new osgUtil::SceneView;
        view->setDefaults(0);  // no light of the view's own
        view->setSceneData(scene.get());
        view->setViewport(0, 0, 64, 64);
        // The aspect of 1 matches the square 64 by 64 viewport.
        view->setProjectionMatrixAsPerspective(40.0, 1.0, 1.0, 1000.0);
        view->setViewMatrixAsLookAt(osg::Vec3d(0, -60, 20), kBoxCentre, osg::Vec3d(0, 0, 1));
        // The update visitor is given this same stamp. The harness does not advance its frame
        // number, so consecutive frames differ only in what a test changes between them.
        view->setFrameStamp(new osg::FrameStamp);
    }
    // The update traversal is where a dirty technique builds its textures, cameras and uniforms. A
    // test that wants to look at them, or overwrite them before the cull, calls this alone.
    void update() {
        osgUtil::UpdateVisitor uv;
        uv.setFrameStamp(view->getFrameStamp());
        scene->accept(uv);
    }
    // The update has to come first: a rebuild after a new size replaces the cameras' targets, and
    // the cull then fits and submits the new ones.
    void frame() {
        update();
        view->cull();
    }
    // Whether the camera was culled into a pre-render stage of the frame.
    bool rendered(const osg::Camera* camera) {
        // The list belongs to the latest cull, so the answer holds only until the next one.
        // Cameras are compared by address, which tells the casters' pass from the clouds' pass.
        for (const auto& entry : view->getRenderStage()->getPreRenderList())
            if (entry.second->getCamera() == camera) return true;
        return false;
    }
    // The matrix that should lead from the eye's space into the map. OSG multiplies row vectors,
    // so it reads left to right: eye to world, world to the shadow camera, then its projection,
    // then from -1..1 to 0..1. The last step adds 1 and halves: -1 gives 0, 0 gives 0.5 and 1
    // gives 1.
    osg::Matrixd expectedTransform(const osg::Camera* camera) const {
        return osg::Matrixd::inverse(view->getViewMatrix()) * camera->getViewMatrix() *
               camera->getProjectionMatrix() * osg::Matrixd::translate(1, 1, 1) * osg::Matrixd::scale(0.5, 0.5, 0.5);
    }
    // References of the harness's own, so a test can go on reading the technique's state whatever
    // the scene does with it.
    osg::ref_ptr<ShadowMapEx> technique;
    osg::ref_ptr<osgShadow::ShadowedScene> scene;
    osg::ref_ptr<osgUtil::SceneView> view;
};

// A null uniform, or one of a type that is not a matrix, leaves the identity that the default
// constructor sets.
osg::Matrixf matrixOf(const osg::Uniform* u) {
    osg::Matrixf m;
    if (u) u->get(m);
    return m;
}

// Compares element by element with an absolute tolerance, and names the row and column of each
// mismatch rather than stopping at the first.
void expectNear(const osg::Matrixd& got, const osg::Matrixd& want, double tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got(r, c), want(r, c), tolerance) << "element " << r << "," << c;
}

// Takes a float matrix, so a camera's double matrix is narrowed on the way in; a value too large
// for a float then counts as not finite.
bool finite(const osg::Matrixf& m) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.ptr()[i])) return false;
    return true;
}

// Returns -99 when the state set is null or lacks the uniform. That value is apart from -1, which
// "shadow_pass" really carries inside the shadow cameras, so a missing uniform cannot pass for a
// set one.
int intUniform(const osg::StateSet* ss, const char* name) {
    int v = -99;
    const osg::Uniform* u = ss ? ss->getUniform(name) : nullptr;
    if (u) u->get(v);
    return v;
}

}  // namespace

// ---- Members, init and the rebuild ----------------------------------------------------------

TEST(ShadowMapEx, DefaultsAndCopy) {
    // No scene and no update here: these values have to hold straight after construction.
    osg::ref_ptr<ShadowMapEx> t = new ShadowMapEx;
    EXPECT_EQ(t->colorTextureUnit, 10u);
    EXPECT_EQ(t->depthTextureUnit, 7u);
    EXPECT_EQ(t->getPolygonOffset(), osg::Vec2(4, 2));
    EXPECT_EQ(t->getAmbientBias(), osg::Vec2(0.5f, 0.5f));
    EXPECT_EQ(t->getTextureSize(), osg::Vec2s(4096, 4096));
    EXPECT_STREQ(t->className(), "ShadowMapEx");
    EXPECT_STREQ(t->libraryName(), "osgShadow");
    // A light is set only to show, further down, that the clone does not take it along.
    t->setLight(new osg::Light);
    t->setAmbientBias(osg::Vec2(0.2f, 0.5f));
    t->setTextureSize(osg::Vec2s(512, 256));
    t->setPolygonOffset(osg::Vec2(1, 3));
    // clone() returns a plain osg::Object pointer with no reference held; the ref_ptr takes
    // ownership of it.
    osg::ref_ptr<ShadowMapEx> copy = static_cast<ShadowMapEx*>(t->clone(osg::CopyOp::SHALLOW_COPY));
    EXPECT_TRUE(copy->isSameKindAs(t.get()));
    EXPECT_EQ(copy->getAmbientBias(), osg::Vec2(0.2f, 0.5f));
    EXPECT_EQ(copy->getTextureSize(), osg::Vec2s(512, 256));
    EXPECT_EQ(copy->getPolygonOffset(), osg::Vec2(1, 3));
    // A clone carries the settings (bias, size, polygon offset) but not the light or a camera, so
    // it shares no scene state with its source.
    EXPECT_FALSE(copy->light.valid());
    EXPECT_FALSE(copy->shadowCamera.valid());
}

// A target that holds one texel of a cleared map (no memory of the map's size).
bool placeholder(const osg::Texture2D* t) {
    // A null texture gives a null image and so false: a missing target counts neither as a
    // placeholder nor as made.
    const osg::Image* image = t ? t->getImage() : nullptr;
    return image && image->s() == 1 && image->t() == 1;
}

// A target at the map's size.
bool madeAt(const osg::Texture2D* t, int w, int h) {
    // The absence of an image matters as much as the size: a placeholder still has its one-texel
    // image attached, while a made target has only its dimensions and is filled by the pass.
    return t && !t->getImage() && t->getTextureWidth() == w && t->getTextureHeight() == h;
}

// The update alone, with no cull, has to be enough to build everything checked here.
TEST(ShadowMapEx, InitBuildsFourTexturesAndTheUniformsInOrder) {
    // A side of 1024 makes the expected texel step 1/1024 = 0.0009765625, a power of two that a
    // float holds exactly, so the steps can be compared with EXPECT_EQ.
    ShadowHarness h(1024);
    EXPECT_TRUE(h.technique->isDirty());
    h.update();
    ShadowMapEx& t = *h.technique;
    EXPECT_FALSE(t.isDirty());
    // Beyond a map's edge nothing casts: no cover, the far depth.
    const std::pair<osg::Texture2D*, osg::Vec4d> targets[] = {
        {t.shadowColorTexture.get(), osg::Vec4d(0, 0, 0, 0)}, {t.shadowDepthTexture.get(), osg::Vec4d(1, 1, 1, 0)},
        {t.cloudsShadowColorTexture.get(), osg::Vec4d(0, 0, 0, 0)}, {t.cloudsShadowDepthTexture.get(), osg::Vec4d(1, 1, 1, 0)}};
    for (const auto& [tex, border] : targets) {
        ASSERT_NE(tex, nullptr);
        EXPECT_TRUE(placeholder(tex)) << "a map takes its memory when something casts into it";
        // The border colour takes effect only with this wrap mode; clamping to the edge would
        // smear the outermost texels over everything beyond the map.
        EXPECT_EQ(tex->getWrap(osg::Texture::WRAP_S), osg::Texture::CLAMP_TO_BORDER);
        EXPECT_EQ(tex->getBorderColor(), border);
    }
    // With comparison on, a lookup yields the result of a depth test instead of the stored depth.
    // That is what receivers use, and what the debug display has to work around.
    EXPECT_TRUE(t.shadowDepthTexture->getShadowComparison());
    EXPECT_EQ(t.shadowDepthTexture->getInternalFormat(), GLint(GL_DEPTH_COMPONENT));
    EXPECT_EQ(t.shadowColorTexture->getInternalFormat(), GLint(GL_RGBA));

    // The rows stand in the order uniformList must have, since the loop pairs them by index. The
    // 10 and 7 of the two shadow samplers are the default colour and depth texture units. A matrix
    // row's 0 is only a filler.
    const struct {
        const char* name;
        osg::Uniform::Type type;
        double value;  // ints and floats; matrices are checked below
    } kUniforms[] = {
        {"osgShadow_baseTexture0", osg::Uniform::INT, 0}, {"osgShadow_baseTexture1", osg::Uniform::INT, 1},
        {"osgShadow_baseTexture2", osg::Uniform::INT, 2}, {"osgShadow_baseTexture3", osg::Uniform::INT, 3},
        {"osgShadow_baseTexture4", osg::Uniform::INT, 4}, {"osgShadow_baseTexture5", osg::Uniform::INT, 5},
        {"osgShadow_shadowTextureC", osg::Uniform::INT, 10}, {"osgShadow_shadowTextureD", osg::Uniform::INT, 7},
        {"osgShadow_ambientBias", osg::Uniform::FLOAT_VEC2, 0.5}, {"step_w", osg::Uniform::FLOAT, 0.0009765625},
        {"step_h", osg::Uniform::FLOAT, 0.0009765625}, {"shadow_pass", osg::Uniform::INT, 1},
        {"shadow_transform", osg::Uniform::FLOAT_MAT4, 0}, {"clouds_shadow_transform", osg::Uniform::FLOAT_MAT4, 0},
    };
    // An assertion that stops the test, because the loop below indexes the list up to the table's
    // length.
    ASSERT_EQ(t.uniformList.size(), std::size(kUniforms));
    for (size_t i = 0; i < std::size(kUniforms); ++i) {
        const osg::Uniform* u = t.uniformList[i].get();
        SCOPED_TRACE(kUniforms[i].name);
        EXPECT_EQ(u->getName(), kUniforms[i].name);
        EXPECT_EQ(u->getType(), kUniforms[i].type);
        // Compares addresses, not values: setting a uniform through the technique then reaches the
        // receivers without touching their state set again.
        EXPECT_EQ(t.receiverStateSet->getUniform(kUniforms[i].name), u) << "the receivers carry the same object";
        if (u->getType() == osg::Uniform::INT) {
            int v = -1;
            u->get(v);
            EXPECT_EQ(v, int(kUniforms[i].value));
        } else if (u->getType() == osg::Uniform::FLOAT) {
            float v = -1;
            u->get(v);
            EXPECT_EQ(v, float(kUniforms[i].value));
        } else if (u->getType() == osg::Uniform::FLOAT_MAT4) {
            EXPECT_EQ(matrixOf(u), osg::Matrixf::identity());
        }
    }
    // The clouds' two samplers live only in the receivers' state set; they have no row in the
    // ordered list above.
    EXPECT_EQ(intUniform(t.receiverStateSet.get(), "cloudsShadowTextureC"), 8);
    EXPECT_EQ(intUniform(t.receiverStateSet.get(), "cloudsShadowTextureD"), 9);
    // Each texture has to sit on the unit its sampler uniform names: 10 and 7 for the casters'
    // colour and depth, 8 and 9 for the clouds'. A mismatch would make a receiver read another
    // map.
    EXPECT_EQ(t.receiverStateSet->getTextureAttribute(10, osg::StateAttribute::TEXTURE), t.shadowColorTexture.get());
    EXPECT_EQ(t.receiverStateSet->getTextureAttribute(7, osg::StateAttribute::TEXTURE), t.shadowDepthTexture.get());
    EXPECT_EQ(t.receiverStateSet->getTextureAttribute(8, osg::StateAttribute::TEXTURE),
              t.cloudsShadowColorTexture.get());
    EXPECT_EQ(t.receiverStateSet->getTextureAttribute(9, osg::StateAttribute::TEXTURE),
              t.cloudsShadowDepthTexture.get());
    // "shadow_pass": -1 inside both cameras, 1 on the receivers.
    EXPECT_EQ(intUniform(t.shadowCamera->getStateSet(), "shadow_pass"), -1);
    EXPECT_EQ(intUniform(t.cloudsShadowCamera->getStateSet(), "shadow_pass"), -1);
    EXPECT_EQ(intUniform(t.receiverStateSet.get(), "shadow_pass"), 1);
    EXPECT_EQ(t.shadowCamera->getRenderOrder(), osg::Camera::PRE_RENDER);
    EXPECT_EQ(t.shadowCamera->getViewport()->width(), 1024);
    EXPECT_EQ(t.cloudsShadowCamera->getViewport()->height(), 1024);
    // Polygon offset shifts depth values only. The casters' map is a depth map and needs it; the
    // clouds' pass keeps colour, so its camera has none.
    EXPECT_NE(t.shadowCamera->getStateSet()->getAttribute(osg::StateAttribute::POLYGONOFFSET), nullptr);
    EXPECT_EQ(t.cloudsShadowCamera->getStateSet()->getAttribute(osg::StateAttribute::POLYGONOFFSET), nullptr);
}

TEST(ShadowMapEx, NewSizeRebuildsAmbientBiasDoesNot) {
    ShadowHarness h(1024);
    h.update();
    ShadowMapEx& t = *h.technique;
    // Holding references keeps the old textures alive through the rebuild. Otherwise a new texture
    // could land at a freed address and the inequality checks below would mean nothing.
    osg::ref_ptr<osg::Texture2D> color = t.shadowColorTexture, clouds = t.cloudsShadowDepthTexture;
    osg::ref_ptr<osg::Uniform> bias = t.ambientBiasUniform;

    // The bias is written straight into the existing uniform, so the receivers see it without a
    // rebuild, and the texture is still the same object after the next update.
    t.setAmbientBias(osg::Vec2(0.3f, 0.5f));
    EXPECT_FALSE(t.isDirty());
    osg::Vec2 value;
    bias->get(value);
    EXPECT_EQ(value, osg::Vec2(0.3f, 0.5f));
    h.update();
    EXPECT_EQ(t.shadowColorTexture, color);

    // Sides below 1 change nothing: no step, no size, no rebuild.
    for (osg::Vec2s bad : {osg::Vec2s(0, 0), osg::Vec2s(0, 512), osg::Vec2s(512, -1)}) {
        // Each pair has at least one side below 1, and the whole pair has to be refused: (0, 512)
        // must not take over the 512 either.
        t.setTextureSize(bad);
        EXPECT_EQ(t.getTextureSize(), osg::Vec2s(1024, 1024));
        EXPECT_FALSE(t.isDirty());
        float step = 0;
        t.stepWUniform->get(step);
        EXPECT_EQ(step, 0.0009765625f);
    }

    // Unequal sides, so that swapping width and height anywhere, in a texture, a viewport or a
    // step, would show.
    t.setTextureSize(osg::Vec2s(2048, 512));
    EXPECT_TRUE(t.isDirty());
    float stepH = 0;
    t.stepHUniform->get(stepH);
    EXPECT_EQ(stepH, 1.0f / 512.0f) << "the old uniform takes the step at once";
    // A caster, a cloud and a light are needed from here on: without them both maps would stay
    // placeholders after the rebuild and their new size could not be seen.
    h.scene->addChild(boxNode(kBoxCentre, kBoxHalf, 0x80));
    h.scene->addChild(boxNode(kBoxCentre + osg::Vec3(0, 0, 6), 3.0f, 0x8001));
    h.scene->addChild(lightNode(osg::Vec4(0, 0, 1, 0)));
    h.frame();
    EXPECT_FALSE(t.isDirty());
    EXPECT_NE(t.shadowColorTexture, color);
    EXPECT_NE(t.cloudsShadowDepthTexture, clouds);
    EXPECT_TRUE(placeholder(t.shadowColorTexture.get())) << "nothing draws the casters' colour";
    EXPECT_TRUE(madeAt(t.shadowDepthTexture.get(), 2048, 512));
    EXPECT_TRUE(madeAt(t.cloudsShadowColorTexture.get(), 2048, 512));
    EXPECT_TRUE(placeholder(t.cloudsShadowDepthTexture.get())) << "nothing draws the clouds' depth";
    EXPECT_EQ(t.cloudsShadowCamera->getViewport()->width(), 2048);
    // Cleared first, so the check cannot pass on the value read earlier. The uniform is read from
    // the technique again because the rebuild may have replaced the object that bias points to.
    value.set(0, 0);
    t.ambientBiasUniform->get(value);
    EXPECT_EQ(value, osg::Vec2(0.3f, 0.5f)) << "the rebuilt uniforms keep the bias";
}

// ---- The fit of the casters' map --------------------------------------------------------------

TEST(ShadowMapEx, FitsDirectionalPointAndSpotLights) {
    // Radius of the sphere around the caster cube: half its diagonal, about 3.464. Fitting to the
    // sphere keeps the map's extent the same whichever way the light shines.
    const double r = std::sqrt(3.0) * kBoxHalf;
    const osg::Vec3d c = kBoxCentre;
    const struct {
        const char* what;
        osg::Vec4 position;
        float cutoff;
    } kCases[] = {
        {"directional", osg::Vec4(1, 0, 1, 0), 180.0f},
        {"point", osg::Vec4(40, 10, 30, 1), 180.0f},
        {"spot with a 90 degree cut-off is a point", osg::Vec4(40, 10, 30, 1), 90.0f},
        {"point inside the near ratio", osg::Vec4(10.0f, -4, 6.465f, 1), 180.0f},
        {"narrow spot", osg::Vec4(5, 5, 50, 1), 30.0f},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        // A new harness for each light, so no fit or recorded state carries over from the case
        // before.
        ShadowHarness h;
        h.scene->addChild(boxNode(kBoxCentre, kBoxHalf, 0x80));
        h.scene->addChild(lightNode(k.position, k.cutoff));
        h.frame();
        osg::Matrixd view, projection;
        const osg::Vec3d up(0, 1, 0);
        // A spot narrower than 90 degrees is fitted to its own cone, not to the casters: a cutoff
        // of 30 gives a field of 60 degrees, looking along the light's direction from fixed planes
        // at 0.1 and 1000. At 90 or more twice the cutoff would reach 180 degrees, which no
        // perspective can hold, so such a light goes to the point branch.
        if (k.cutoff < 90.0f) {
            const osg::Vec3d p(k.position.x(), k.position.y(), k.position.z());
            projection.makePerspective(2.0 * k.cutoff, 1.0, 0.1, 1000.0);
            view.makeLookAt(p, p + osg::Vec3d(0, 0, -1), up);
        } else if (k.position.w() == 0) {
            osg::Vec3d l(k.position.x(), k.position.y(), k.position.z());
            l.normalize();
            // The camera stands two radii from the centre, so the sphere fills depths from r to
            // 3r, which are the near and far planes. With r = 3.464 the eye is 6.93 away and the
            // planes lie at 3.46 and 10.39.
            const osg::Vec3d p = c + l * r * 2.0;
            projection.makeOrtho(-r, r, -r, r, r, 3.0 * r);
            view.makeLookAt(p, c, up);
        } else {
            const osg::Vec3d p(k.position.x(), k.position.y(), k.position.z());
            const double d = (p - c).length();
            const double zFar = d + r;
            // Keeps the near plane in front of a light close to the sphere. For the light at z =
            // 6.465, d is 3.465 and d - r only about 0.0009, while zFar is about 6.929, so the
            // ratio wins and the near plane is about 0.0069. Inside the sphere d - r would be
            // negative, which a frustum cannot take.
            const double zNear = std::max(d - r, zFar * 0.001);
            // Scales the radius from the centre's distance down to the near plane, so the frustum
            // is r wide to each side at the casters' centre. For the light at (40, 10, 30), d is
            // about 42.72 and zNear 39.26, which gives t of about 3.18.
            const double t = r / d * zNear;
            projection.makeFrustum(-t, t, -t, t, zNear, zFar);
            view.makeLookAt(p, c, up);
        }
        const osg::Camera* camera = h.technique->shadowCamera.get();
        expectNear(camera->getViewMatrix(), view, 1e-5);
        expectNear(camera->getProjectionMatrix(), projection, 1e-5);
        EXPECT_TRUE(h.rendered(camera));
        // The uniform stores floats and chains several matrices, hence a looser tolerance than for
        // the camera's own double matrices.
        expectNear(osg::Matrixd(matrixOf(h.technique->shadowTransformUniform.get())), h.expectedTransform(camera),
                   1e-4);
    }
}

TEST(ShadowMapEx, ChoosesTheLight) {
    // Both lights are directional with unit vectors, and neither lies along the y axis used as up,
    // so the expected look-at is defined for each without normalising.
    const osg::Vec4 first(1, 0, 0, 0), last(0, 0, 1, 0);
    const double r = std::sqrt(3.0) * kBoxHalf;
    struct Case {
        const char* what;
        int chosen;  // 0 first, 1 last, -1 a light not in the scene
    } kCases[] = {{"empty: the last light wins", -2}, {"the first one set", 0}, {"a light missing from the list", -1}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        ShadowHarness h;
        h.scene->addChild(boxNode(kBoxCentre, kBoxHalf, 0x80));
        osg::LightSource* a = lightNode(first);
        osg::LightSource* b = lightNode(last);
        h.scene->addChild(a);
        h.scene->addChild(b);
        // For the value -2 neither line runs and the technique is left with no light set; the
        // scene's last light is then expected.
        if (k.chosen == 0) h.technique->setLight(a->getLight());
        if (k.chosen == -1) h.technique->setLight(new osg::Light);
        // The seeds below have to be written between the update, which creates the camera and the
        // uniform, and the cull, which overwrites them if it fits.
        h.update();
        const osg::Matrixd before = osg::Matrixd::translate(1, 2, 3);
        // Recognisable values that no fit would produce: if they survive the cull, the technique
        // wrote nothing.
        h.technique->shadowCamera->setViewMatrix(before);
        h.technique->shadowTransformUniform->set(osg::Matrixf::scale(2, 2, 2));
        h.view->cull();
        const osg::Camera* camera = h.technique->shadowCamera.get();
        if (k.chosen == -1) {
            EXPECT_EQ(camera->getViewMatrix(), before) << "neither fitted";
            EXPECT_FALSE(h.rendered(camera)) << "nor rendered";
            EXPECT_EQ(matrixOf(h.technique->shadowTransformUniform.get()), osg::Matrixf::scale(2, 2, 2));
            // With no fit there is no expected view to compare, and the camera must not have been
            // rendered.
            continue;
        }
        const osg::Vec4 l = k.chosen == 0 ? first : last;
        osg::Matrixd view;
        // The same placing as for a directional light in the fit test: two radii from the centre
        // towards the light.
        view.makeLookAt(kBoxCentre + osg::Vec3d(l.x(), l.y(), l.z()) * r * 2.0, kBoxCentre, osg::Vec3d(0, 1, 0));
        expectNear(camera->getViewMatrix(), view, 1e-5);
        EXPECT_TRUE(h.rendered(camera));
    }
}

// The light belongs to the scene and also lights the receivers, so a change the shadow pass left
// on it would alter the main picture. The colour must come back exactly, hence no tolerance.
TEST(ShadowMapEx, TheLightKeepsItsAmbientColour) {
    ShadowHarness h;
    h.scene->addChild(boxNode(kBoxCentre, kBoxHalf, 0x80));
    osg::LightSource* sun = lightNode(osg::Vec4(0, 0, 1, 0));
    sun->getLight()->setAmbient(osg::Vec4(0.2f, 0.3f, 0.4f, 1.0f));
    h.scene->addChild(sun);
    h.frame();
    EXPECT_EQ(sun->getLight()->getAmbient(), osg::Vec4(0.2f, 0.3f, 0.4f, 1.0f));
}

// ---- The cloud map and the empty maps ----------------------------------------------------------

TEST(ShadowMapEx, CloudMapFollowsTheCloudBitInsideTheView) {
    ShadowHarness h;
    h.scene->addChild(boxNode(kBoxCentre, kBoxHalf, 0x80));
    h.scene->addChild(boxNode(kBoxCentre + osg::Vec3(0, 0, 6), 3.0f, 0x8001));
    h.scene->addChild(lightNode(osg::Vec4(0, 0, 1, 0)));
    // Keeps the view's own planes at 1 and 1000 instead of drawing them in around the scene. The
    // eye is about 58 units from the cloud box's centre, so the planes cut nothing off the box.
    h.view->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    h.frame();
    const osg::Camera* clouds = h.technique->cloudsShadowCamera.get();
    EXPECT_TRUE(h.rendered(clouds));
    // The whole cloud box lies inside the view: its own box is the fit.
    const osg::BoundingBox box(kBoxCentre - osg::Vec3d(3, 3, -3), kBoxCentre + osg::Vec3d(3, 3, 9));
    osg::Matrixd view, projection;
    // The cloud cube has its centre at (10, -4, 9) and a half side of 3, so the box runs from (7,
    // -7, 6) to (13, -1, 12). Stops the test on refusal, since the two matrices would then hold no
    // fit to compare with.
    ASSERT_TRUE(KST::fitShadowToBox(osg::Vec4d(0, 0, 1, 0), box, view, projection));
    expectNear(clouds->getViewMatrix(), view, 1e-6);
    expectNear(clouds->getProjectionMatrix(), projection, 1e-6);
    expectNear(osg::Matrixd(matrixOf(h.technique->cloudsShadowTransformUniform.get())),
               h.expectedTransform(clouds), 1e-4);
}

TEST(ShadowMapEx, EmptyMapsAreClearedWithFiniteTransforms) {
    const struct {
        const char* what;
        bool caster, cloud, light;
        // True unless a row says otherwise; only the last case turns it off, with a caster, a
        // cloud and a light all present.
        bool cloudMapRead = true;
    } kCases[] = {
        {"no caster and no cloud", false, false, true},
        {"no cloud", true, false, true},
        {"no light", true, true, false},
        {"an empty caster group", false, true, true},
        {"no receiver samples the clouds' map", true, true, true, false},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        ShadowHarness h;
        h.technique->cloudMapRead = k.cloudMapRead;
        if (k.caster) h.scene->addChild(boxNode(kBoxCentre, kBoxHalf, 0x80));
        if (!k.caster) {
            // A group that carries the casters' bit but holds no geometry: the mask lets the pass
            // in, yet the bounds stay empty, which a fit must not turn into infinities.
            auto* empty = new osg::Group;
            empty->setNodeMask(0x80);
            h.scene->addChild(empty);
        }
        if (k.cloud) h.scene->addChild(boxNode(kBoxCentre + osg::Vec3(0, 0, 6), 3.0f, 0x8001));
        if (k.light) h.scene->addChild(lightNode(osg::Vec4(0, 0, 1, 0)));
        h.frame();
        ShadowMapEx& t = *h.technique;
        const osg::Matrixf cloudsTransform = matrixOf(t.cloudsShadowTransformUniform.get());
        // A division by a zero or inverted extent would show up here as infinity or NaN, which
        // would then spread to every receiver's lookup.
        EXPECT_TRUE(finite(cloudsTransform));
        EXPECT_TRUE(finite(matrixOf(t.shadowTransformUniform.get())));
        EXPECT_TRUE(finite(t.shadowCamera->getProjectionMatrix()));
        EXPECT_TRUE(finite(t.cloudsShadowCamera->getProjectionMatrix()));
        // Any one of the three being absent is enough to leave the clouds' map unused: no memory
        // taken, no pass, and a transform that points outside it.
        if (!k.cloud || !k.light || !k.cloudMapRead) {
            EXPECT_EQ(cloudsTransform, KST::outsideShadowTransform());
            EXPECT_FALSE(h.rendered(t.cloudsShadowCamera.get())) << "nothing has cast: no pass";
            EXPECT_TRUE(placeholder(t.cloudsShadowColorTexture.get()));
            EXPECT_TRUE(placeholder(t.cloudsShadowDepthTexture.get()));
        }
        // Without a light the casters' transform is held only to being finite; the exact outside
        // transform is expected when there is a light but nothing to cast.
        if (!k.caster && k.light) {
            EXPECT_EQ(matrixOf(t.shadowTransformUniform.get()), KST::outsideShadowTransform());
        }
        // Every point of the receivers lands outside the map (x, y, z below 0).
        const osg::Vec4 p = osg::Vec4(12.0f, -3.0f, 40.0f, 1.0f) * KST::outsideShadowTransform();
        // A coordinate below 0 falls on the texture's border, which stands for no cover and the
        // far depth, so the receiver gets no shadow from an undrawn map.
        EXPECT_LT(p.x() / p.w(), 0.0f);
        EXPECT_LT(p.z() / p.w(), 0.0f);
    }
}

// The empty project: nothing casts, so neither map draws a pass or takes its
// memory; the first caster makes the casters' depth target at its size
// (their colour target and the clouds' map stay a texel), a caster gone
// clears the map once, and the first cloud makes the clouds' map.
TEST(ShadowMapEx, MapsTakeTheirMemoryWhenSomethingFirstCasts) {
    ShadowHarness h(1024);
    // The casters hang under one group with the casters' bit, so the test can add and remove them
    // while the group itself stays in the scene.
    auto* casters = new osg::Group;
    casters->setNodeMask(0x80);
    h.scene->addChild(casters);
    h.scene->addChild(lightNode(osg::Vec4(0, 0, 1, 0)));
    ShadowMapEx& t = *h.technique;
    // Several frames, because a pass or an allocation that came only after the first one would be
    // just as wasteful.
    for (int frame = 0; frame < 3; ++frame) {
        h.frame();
        EXPECT_FALSE(h.rendered(t.shadowCamera.get())) << frame;
        EXPECT_FALSE(h.rendered(t.cloudsShadowCamera.get())) << frame;
    }
    for (const osg::Texture2D* tex : {t.shadowColorTexture.get(), t.shadowDepthTexture.get(),
                                      t.cloudsShadowColorTexture.get(), t.cloudsShadowDepthTexture.get()})
        EXPECT_TRUE(placeholder(tex));
    EXPECT_FALSE(t.casterMapMade());
    EXPECT_EQ(matrixOf(t.shadowTransformUniform.get()), KST::outsideShadowTransform());

    // The change comes between frames; the next frame both allocates the depth target and draws
    // into it.
    casters->addChild(boxNode(kBoxCentre, kBoxHalf, 0x80));
    h.frame();
    EXPECT_TRUE(h.rendered(t.shadowCamera.get()));
    EXPECT_TRUE(t.casterMapMade());
    EXPECT_TRUE(placeholder(t.shadowColorTexture.get())) << "the casters' pass draws no colour";
    EXPECT_TRUE(madeAt(t.shadowDepthTexture.get(), 1024, 1024));
    EXPECT_TRUE(placeholder(t.cloudsShadowColorTexture.get()));
    // Each map is made on its own account: a caster alone does not bring the clouds' map into
    // being.
    EXPECT_FALSE(t.cloudMapMade());

    // Removes one child from index 0, the only caster. The map still holds its shadow, so one more
    // pass is needed to wipe it although nothing casts any longer.
    casters->removeChildren(0, 1);
    h.frame();
    EXPECT_TRUE(h.rendered(t.shadowCamera.get())) << "the map is cleared once";
    h.frame();
    EXPECT_FALSE(h.rendered(t.shadowCamera.get())) << "and then left";
    EXPECT_EQ(matrixOf(t.shadowTransformUniform.get()), KST::outsideShadowTransform());

    h.scene->addChild(boxNode(kBoxCentre + osg::Vec3(0, 0, 6), 3.0f, 0x8001));
    h.frame();
    EXPECT_TRUE(h.rendered(t.cloudsShadowCamera.get()));
    EXPECT_TRUE(madeAt(t.cloudsShadowColorTexture.get(), 1024, 1024));
    EXPECT_TRUE(placeholder(t.cloudsShadowDepthTexture.get())) << "the clouds' pass draws no depth";
}

// Counts the cull traversals of a node by the casters' pass.
struct CasterCulls : osg::NodeCallback {
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        // The traversal mask tells the passes apart: the casters' pass runs with exactly 0x80, so
        // the view's own cull of the same node is not counted.
        if (nv->getTraversalMask() == 0x80) ++culls;
        // A cull callback takes the place of the node's own traversal; without this call the
        // children would not be culled and the cube would drop out of both the picture and the
        // map.
        traverse(node, nv);
    }
    int culls = 0;
};

// A pass is drawn again only when what it would draw changed: the light, or
// any of its casters (turned inside the same bounds, a line grown inside its
// bounds, a uniform or material colour, one of them hidden); a camera move
// draws neither map again, and the transforms into them follow the eye. A
// pass left out is still culled (the casters see the pass each frame).
TEST(ShadowMapEx, APassIsDrawnAgainOnlyWhenWhatItDrawsChanged) {
    // One scene serves the whole table of changes below, so a single technique has to notice each
    // kind of change against what it recorded before.
    ShadowHarness h;
    osg::LightSource* sun = lightNode(osg::Vec4(0, 0, 1, 0));
    h.scene->addChild(sun);
    // The casters: a cube that turns about its centre, a line, a second cube.
    auto* cube = new osg::MatrixTransform;
    cube->setNodeMask(0x80);
    cube->addChild(boxNode(kBoxCentre, kBoxHalf, 0x80));
    // Held here as well as by the node, because the count is read after each frame.
    osg::ref_ptr<CasterCulls> culls = new CasterCulls;
    cube->setCullCallback(culls.get());
    osg::Uniform* tint = cube->getOrCreateStateSet()->getOrCreateUniform("kst_tint", osg::Uniform::FLOAT_VEC4);
    tint->set(osg::Vec4(1, 1, 1, 1));
    // A uniform on a caster that follows the eye. Were its value counted as a change, each camera
    // move would draw the map again, so a new value here must not.
    osg::Uniform* eye = cube->getStateSet()->getOrCreateUniform("worldCameraPos", osg::Uniform::FLOAT_VEC3);
    auto* material = new osg::Material;
    cube->getStateSet()->setAttribute(material);
    osg::ref_ptr<osg::Image> records = new osg::Image;  // as the route line's instance records
    records->allocateImage(4, 1, 1, GL_RGBA, GL_FLOAT);
    // The image is reached only through a texture on the caster's state set, so noticing its
    // rewrite means looking past the state set into the texture's image.
    cube->getStateSet()->setTextureAttribute(4, new osg::Texture2D(records.get()));
    h.scene->addChild(cube);
    auto* points = new osg::Vec3Array;
    for (const osg::Vec3& p : {osg::Vec3(8, -6, 2), osg::Vec3(12, -2, 4), osg::Vec3(8, -2, 2)})
        points->push_back(p);
    auto* line = new osg::Geometry;
    line->setVertexArray(points);
    auto* strip = new osg::DrawArrays(GL_LINE_STRIP, 0, 3);
    line->addPrimitiveSet(strip);
    auto* lineNode = new osg::Geode;
    lineNode->addDrawable(line);
    lineNode->setNodeMask(0x80);
    h.scene->addChild(lineNode);
    // Spans y from -2 to 0, beyond the first cube's -2, so hiding it also shrinks the casters'
    // bounds.
    osg::Geode* second = boxNode(kBoxCentre + osg::Vec3(0, 3, 0), 1.0f, 0x80);
    h.scene->addChild(second);
    // The clouds: a square shell that turns about its centre.
    const osg::Vec3 cloudCentre = kBoxCentre + osg::Vec3(0, 0, 8);
    auto* clouds = new osg::MatrixTransform;
    clouds->setNodeMask(0x8001);
    clouds->addChild(boxNode(cloudCentre, 3.0f, 0x8001));
    h.scene->addChild(clouds);
    // A quarter turn about the z axis through the centre: move the centre to the origin, turn,
    // move back, read left to right. A cube's corners land on one another, so its bounds do not
    // change: offset (2, 2) from the centre goes to (-2, 2), which takes the corner (12, -2) to
    // (8, -2).
    const auto turned = [](const osg::Vec3& centre) {
        return osg::Matrixd::translate(-centre) * osg::Matrixd::rotate(osg::PI_2, 0, 0, 1) *
               osg::Matrixd::translate(centre);
    };
    const auto castersBox = [&] {
        osg::ComputeBoundsVisitor bounds;
        bounds.setTraversalMask(0x80);
        // The qualified call runs the plain group traversal instead of the shadowed scene's own,
        // so the visitor measures the children without setting the technique to work. The mask
        // limits the box to casters.
        h.scene->osg::Group::traverse(bounds);
        return bounds.getBoundingBox();
    };
    ShadowMapEx& t = *h.technique;
    // The first frame draws both maps and is the state the table starts from; without it the case
    // where nothing changed would see a first draw.
    h.frame();
    ASSERT_TRUE(h.rendered(t.shadowCamera.get()));
    ASSERT_TRUE(h.rendered(t.cloudsShadowCamera.get()));

    struct Case {
        const char* what;
        std::function<void()> change;
        bool casters, clouds;  // the maps drawn again
    };
    // The order counts: changes are not undone, so each case starts from the scene the earlier
    // ones left. "The same uniform value again" is a repeat only because the case for a caster's
    // uniform has already set that red.
    const Case kCases[] = {
        {"nothing changed", [] {}, false, false},
        {"the camera moved",
         [&] { h.view->setViewMatrixAsLookAt(osg::Vec3d(30, -50, 25), kBoxCentre, osg::Vec3d(0, 0, 1)); }, false,
         false},
        {"a caster turned inside the same bounds",
         [&] {
             const osg::BoundingBox before = castersBox();
             cube->setMatrix(turned(kBoxCentre));
             // Guards the premise: if the turn altered the bounds, a redraw would prove only that
             // the box is watched and not the matrix inside it.
             EXPECT_EQ(castersBox()._min, before._min);
             EXPECT_EQ(castersBox()._max, before._max);
         },
         true, false},
        {"the line grew inside its bounds",
         [&] {
             // The line spans x 8 to 12, y -6 to -2 and z 2 to 4; the new point is a corner of
             // that box, so the bounds stay as they are and only the vertices and the count give
             // the change away.
             points->push_back(osg::Vec3(12, -6, 4));
             points->dirty();
             strip->setCount(4);
             strip->dirty();
             line->dirtyBound();
         },
         true, false},
        {"the line drawn as more instances (no new revision)", [&] { strip->setNumInstances(2); }, true, false},
        {"a caster's uniform", [&] { tint->set(osg::Vec4(1, 0, 0, 1)); }, true, false},
        {"a uniform of the eye's (colour only)", [&] { eye->set(osg::Vec3(5, 6, 7)); }, false, false},
        {"the same uniform value again", [&] { tint->set(osg::Vec4(1, 0, 0, 1)); }, false, false},
        {"a caster's texture image rewritten", [&] { records->dirty(); }, true, false},
        {"a caster's material", [&] { material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(0, 1, 0, 1)); },
         true, false},
        {"a caster hidden", [&] { second->setNodeMask(0); }, true, false},
        {"the clouds turned inside the same bounds", [&] { clouds->setMatrix(turned(cloudCentre)); }, false, true},
        {"the light moved", [&] { sun->getLight()->setPosition(osg::Vec4(0.1f, 0, 1, 0)); }, true, true},
        {"a redraw forced", [&] { t.redrawAlways = true; }, true, true},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.what);
        k.change();
        // Taken after the change and before the frame, so the difference is that one frame's
        // culls.
        const int cullsBefore = culls->culls;
        h.frame();
        EXPECT_EQ(h.rendered(t.shadowCamera.get()), k.casters);
        EXPECT_EQ(h.rendered(t.cloudsShadowCamera.get()), k.clouds);
        // Exactly one cull whether the pass is drawn or left out: a kept map must not starve
        // callbacks on the casters.
        EXPECT_EQ(culls->culls, cullsBefore + 1) << "the casters' pass culled";
        // Drawn or kept, the transforms lead from this eye into the maps as drawn.
        expectNear(osg::Matrixd(matrixOf(t.shadowTransformUniform.get())), h.expectedTransform(t.shadowCamera.get()),
                   1e-4);
        expectNear(osg::Matrixd(matrixOf(t.cloudsShadowTransformUniform.get())),
                   h.expectedTransform(t.cloudsShadowCamera.get()), 1e-4);
        // Has to be switched off before the settling frame, or the forced case would draw again
        // there.
        t.redrawAlways = false;
        // A second frame with nothing changed must draw neither map, which shows that the change
        // was recorded and not merely noticed. It also leaves a settled start for the next case.
        h.frame();
        EXPECT_FALSE(h.rendered(t.shadowCamera.get())) << "settled";
        EXPECT_FALSE(h.rendered(t.cloudsShadowCamera.get())) << "settled";
    }
}

TEST(ShadowMapEx, FitRefusesWhatHasNoShape) {
    // Both matrices start from a recognisable translation, so a refused fit that had already
    // written to the view would be caught.
    osg::Matrixd view = osg::Matrixd::translate(5, 5, 5), projection = view;
    // Each row takes away something the fit divides by or aims with: a box with no extent, a
    // radius of 0, a direction of length 0, and a light at (0.5, 0.5, 0.5), the very centre of the
    // unit box, from which no viewing direction follows.
    const struct {
        const char* what;
        osg::Vec4d light;
        osg::BoundingBox box;
    } kCases[] = {
        {"empty box", osg::Vec4d(0, 0, 1, 0), osg::BoundingBox()},
        {"a point", osg::Vec4d(0, 0, 1, 0), osg::BoundingBox(1, 1, 1, 1, 1, 1)},
        {"no light direction", osg::Vec4d(0, 0, 0, 0), osg::BoundingBox(0, 0, 0, 1, 1, 1)},
        {"point light at the centre", osg::Vec4d(0.5, 0.5, 0.5, 1), osg::BoundingBox(0, 0, 0, 1, 1, 1)},
    };
    for (const auto& k : kCases) {
        EXPECT_FALSE(KST::fitShadowToBox(k.light, k.box, view, projection)) << k.what;
        EXPECT_EQ(view, osg::Matrixd::translate(5, 5, 5)) << k.what;
    }
}

// Falls back to the working directory when the environment variable is unset. The path ends in a
// slash, so a file name can be appended directly.
std::string buildGfxFolder() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/data/gfx/";
}

TEST(ShadowMapEx, ShaderFilesOfTheShadowFolder) {
    // The folder comes from a global function pointer, so it has to be set before the shaders are
    // created, and it is cleared at the end so that later tests do not inherit it.
    KST::shadowGfxFolder = buildGfxFolder;
    osg::ref_ptr<ShadowMapEx> t = new ShadowMapEx;
    t->createShaders();
    // The order of the shader array: two pairs of vertex and fragment shader, then a lone fragment
    // shader.
    const osg::Shader::Type kTypes[5] = {osg::Shader::VERTEX, osg::Shader::FRAGMENT, osg::Shader::VERTEX,
                                         osg::Shader::FRAGMENT, osg::Shader::FRAGMENT};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(t->shaders[i].valid()) << i;
        EXPECT_EQ(t->shaders[i]->getType(), kTypes[i]) << i;
    }
    // An empty or wrongly loaded file would still give a valid shader object of the right type, so
    // the source text is looked at too.
    EXPECT_NE(t->shaders[4]->getShaderSource().find("depth"), std::string::npos);
    KST::shadowGfxFolder = nullptr;
}

TEST(ShadowMapEx, DebugDisplayShowsTwoMaps) {
    KST::shadowGfxFolder = buildGfxFolder;
    ShadowHarness h(128);
    // Called with no update beforehand. The expected textures are read from the technique only
    // after this call.
    osg::ref_ptr<osg::Camera> hud = h.technique->makeDebugHUD();
    // Stops the test if a child is absent, as both are fetched by index below.
    ASSERT_EQ(hud->getNumChildren(), 2u);
    EXPECT_EQ(hud->getRenderOrder(), osg::Camera::POST_RENDER);
    // Only depth is cleared, so the display is laid over the finished picture instead of wiping
    // its colours.
    EXPECT_EQ(hud->getClearMask(), GLbitfield(GL_DEPTH_BUFFER_BIT));
    const osg::Geode* depth = hud->getChild(1)->asGeode();
    ASSERT_NE(depth, nullptr);
    // The shadow depth texture has comparison on, and a lookup would give a pass or fail instead
    // of the depth to be shown. The panel therefore draws through a callback that must hold that
    // same texture and the unit it is bound to.
    auto* callback = dynamic_cast<const ShadowMapEx::DrawableDrawWithDepthShadowComparisonOffCallback*>(
        depth->getDrawable(0)->getDrawCallback());
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->texture.get(), h.technique->shadowDepthTexture.get());
    EXPECT_EQ(callback->unit, 0u);
    // The first panel shows the clouds' colour map, which needs no comparison handling; the
    // casters' depth is the second.
    EXPECT_EQ(hud->getChild(0)->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE),
              h.technique->cloudsShadowColorTexture.get());
    const auto* program =
        dynamic_cast<const osg::Program*>(depth->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM));
    ASSERT_NE(program, nullptr);
    // A single shader; the stage it does not cover is left to the fixed pipeline.
    EXPECT_EQ(program->getNumShaders(), 1u);
    KST::shadowGfxFolder = nullptr;
}
