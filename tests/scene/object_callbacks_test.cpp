// Tests of the culling callbacks, the camera-facing transform and the
// reflection horizon shift, driven by a real cull visitor without a context.

#include <gtest/gtest.h>

#include <cmath>

#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osg/View>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

#include "scene/object.h"
#include "scene/object_callbacks.h"
#include "tests/scene/fake_earth.h"

namespace {

using namespace KST::NodeMaskBits;

// Counts the cull traversals that reach a node.
struct CullCounter : osg::NodeCallback {
    // Has to pass the traversal on, or the drawables below would never be reached by the cull
    // visitor.
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        ++count;
        traverse(node, nv);
    }
    int count = 0;
};

// A globe object around the origin whose content counts the traversals reaching it.
class CulledObject : public KST::Object {
public:
    // The counter hangs on the geode below the transform, so it counts what gets past the
    // callbacks on the object's own node. The node is in place after construction, but each test
    // still calls buildNode before culling.
    explicit CulledObject(KST::Earth* earth) : KST::Object(earth) {
        osg::ref_ptr<osg::MatrixTransform> t = new KST::AutoRotateMatrixTransform;
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 1.0f)));
        counter = new CullCounter;
        geode->setCullCallback(counter.get());
        t->addChild(geode.get());
        node = t;
    }
    // Does nothing, so a matrix set by a test is not overwritten by a placement.
    void update() override {}
    osg::ref_ptr<CullCounter> counter;
};

// One cull traversal of a node by a camera of a given name and traversal mask.
void cullOnce(osg::Node* node, const char* cameraName, unsigned traversalMask, const osg::Vec3d& eye,
              const osg::Vec3d& centre) {
    // Everything here is created anew for each call, so whatever one pass hands to the next, such
    // as the drawn mark, must live in the object. The view is given the main view's name and the
    // camera the name of the pass, and both can be reached from the visitor through its render
    // info and stage.
    osg::ref_ptr<osg::View> view = new osg::View;
    view->setName(KST::kMainViewName);
    osg::ref_ptr<osg::Camera> camera = view->getCamera();
    camera->setName(cameraName);
    camera->setViewMatrixAsLookAt(eye, centre, osg::Vec3d(0, 0, 1));
    camera->setProjectionMatrixAsPerspective(30.0, 1.0, 0.1, 1000.0);
    osg::ref_ptr<osgUtil::CullVisitor> cv = new osgUtil::CullVisitor;
    osg::ref_ptr<osgUtil::StateGraph> graph = new osgUtil::StateGraph;
    osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage;
    stage->setCamera(camera.get());
    cv->setStateGraph(graph.get());
    cv->setRenderStage(stage.get());
    cv->getRenderInfo().setView(view.get());
    // OSG admits a node when its mask shares a bit with this one, which is how a shadow pass can
    // be limited to nodes carrying certain bits.
    cv->setTraversalMask(traversalMask);
    // The order matters: pushing the model view matrix makes the visitor compute its culling
    // volume from the viewport and projection already on the stacks. The pops below undo the
    // pushes in reverse.
    cv->pushViewport(new osg::Viewport(0, 0, 100, 100));
    cv->pushProjectionMatrix(new osg::RefMatrix(camera->getProjectionMatrix()));
    cv->pushModelViewMatrix(new osg::RefMatrix(camera->getViewMatrix()), osg::Transform::ABSOLUTE_RF);
    node->accept(*cv);
    cv->popModelViewMatrix();
    cv->popProjectionMatrix();
    cv->popViewport();
}

TEST(ObjectCullingTest, MainPassMarksAndTheShadowPassConsumesTheMark) {
    FakeEarth globe;
    // A frame other than 0 lets the test tell an object drawn now from one never drawn, whose
    // drawnFrame stays 0.
    globe.frameCounter = 1;
    // From the second eye point the camera looks on to (0, -200, 0), which leaves the object at
    // the origin 100 units behind it.
    const osg::Vec3d lookingAt(0, -10, 0), lookingAway(0, -100, 0);
    struct Pass {
        const char* camera;
        unsigned mask;
        bool inView;
        int drawsAfter;
        bool markAfter;
    };
    struct Case {
        const char* name;
        bool visible;
        Pass passes[4];
    };
    // The draw counts are running totals over the four passes. In the second case the shadow
    // camera looks straight at the object and still draws nothing, because the main view left no
    // mark. In the third, invisibility stops the reflection pass too, which otherwise draws
    // without a mark.
    const Case cases[] = {
        {"passed the main view",
         true,
         {{"MainView", ~0u, true, 1, true},
          {"Shadow", kShadowCastPass, true, 2, false},  // drawn once more, mark consumed
          {"Shadow", kShadowCastPass, true, 2, false},  // no mark: skipped
          {"Reflection", ~0u, true, 3, false}}},        // the reflection pass is not culled here
        {"outside the main view",
         true,
         {{"MainView", ~0u, false, 0, false},
          {"Shadow", kShadowCastPass, true, 0, false},
          {"MainView", ~0u, false, 0, false},
          {"Reflection", ~0u, true, 1, false}}},
        {"invisible",
         false,
         {{"MainView", ~0u, true, 0, false},
          {"Shadow", kShadowCastPass, true, 0, false},
          {"Reflection", ~0u, true, 0, false},
          {"MainView", ~0u, true, 0, false}}},
    };
    for (const Case& c : cases) {
        // A new object per case, so the count, mark and drawn frame start from nothing.
        CulledObject o(globe.earth());
        ASSERT_TRUE(o.buildNode());
        o.setVisible(c.visible);
        o.getBoundingBox();
        for (const Pass& p : c.passes) {
            cullOnce(o.node.get(), p.camera, p.mask, p.inView ? lookingAt : lookingAway,
                     p.inView ? osg::Vec3d() : lookingAway * 2.0);
            EXPECT_EQ(o.counter->count, p.drawsAfter) << c.name << " after " << p.camera;
            EXPECT_EQ((o.node->getNodeMask() & kDrawnMark) != 0, p.markAfter) << c.name << " after " << p.camera;
        }
        // Passing the main view counted as drawn in globe frame 1.
        EXPECT_EQ(o.drawnFrame, c.passes[0].markAfter ? 1 : 0) << c.name;
    }
}

TEST(ObjectCullingTest, ObjectsOutsideTheActiveShadowMaskAreNeverTestedOrMarked) {
    FakeEarth globe;
    globe.frameCounter = 1;
    CulledObject o(globe.earth());
    ASSERT_TRUE(o.buildNode());
    KST::setShadowNodeMask(kActiveShadowNodeMask);  // the base cast bit 0x100 falls outside it
    cullOnce(o.node.get(), "MainView", ~0u, osg::Vec3d(0, -10, 0), osg::Vec3d());
    cullOnce(o.node.get(), "Shadow", kShadowCastPass, osg::Vec3d(0, -10, 0), osg::Vec3d());
    // The mask is global state, so it is put back before the checks, and nothing between the two
    // calls can leave the test early.
    KST::setShadowNodeMask(kDefaultNodeMask);
    // The single draw comes from the main view; being drawn there leaves neither mark nor frame on
    // an object outside the shadow mask.
    EXPECT_EQ(o.counter->count, 1);  // drawn by the main pass, never admitted to the shadow pass
    EXPECT_FALSE(o.node->getNodeMask() & kDrawnMark);
    EXPECT_EQ(o.drawnFrame, 0);
}

TEST(ObjectCullingTest, StaticObjectsAreDrawnOnlyWhileVisible) {
    CulledObject o(nullptr);
    ASSERT_TRUE(o.buildNode());
    for (bool visible : {true, false}) {
        o.setVisible(visible);
        // The counter runs on through both rounds, so each is judged by its difference.
        const int before = o.counter->count;
        cullOnce(o.node.get(), "MainView", ~0u, osg::Vec3d(0, -10, 0), osg::Vec3d());
        EXPECT_EQ(o.counter->count - before, visible ? 1 : 0);
    }
}

TEST(ObjectCullingTest, InViewFollowsTheMainCameraAndTheHorizonDeviation) {
    FakeEarth globe;
    // Static, because the hook lambdas capture nothing and can still reach objects of static
    // storage.
    static osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    static double cosine = 1.0;
    // Starts from a copy of the current hooks, so the ones not replaced here keep working.
    KST::EarthHooks hooks = KST::earthHooks();
    hooks.mainViewCamera = [](KST::Earth*) { return camera.get(); };
    hooks.distanceFromEarthCamera = [](KST::Earth*, double, double, double, double* d, double* c) {
        *d = 10, *c = cosine;
        return true;
    };
    KST::setEarthHooks(hooks);
    camera->setProjectionMatrixAsPerspective(30.0, 1.0, 0.1, 1000.0);
    CulledObject o(globe.earth());
    ASSERT_TRUE(o.buildNode());
    // The object counts as hidden once the cosine falls below this deviation: 1.0 is above -0.5
    // and passes, -0.9 is below and fails. The third case uses the camera of the first, so the
    // cosine alone makes the difference.
    o.clusterCulling->setDeviation(-0.5f);
    struct Case {
        osg::Vec3d eye, centre;
        double cosine;
        bool inView;
    };
    const Case cases[] = {
        {{0, -10, 0}, {0, 0, 0}, 1.0, true},
        {{0, -10, 0}, {0, -20, 0}, 1.0, false},   // looking away
        {{0, -10, 0}, {0, 0, 0}, -0.9, false},    // beyond the horizon: deviation above the cosine
    };
    for (const Case& c : cases) {
        camera->setViewMatrixAsLookAt(c.eye, c.centre, osg::Vec3d(0, 0, 1));
        cosine = c.cosine;
        EXPECT_EQ(o.isInView(), c.inView) << c.cosine;
    }
    // Releases the camera here instead of leaving it to the destruction of statics at program
    // exit.
    camera = nullptr;
}

TEST(AutoRotateTest, ModesOneAndTwoFaceTheCamera) {
    const osg::Vec3d eye(5, -10, 3), centre(5, 0, 0);
    for (int mode : {1, 2}) {
        FakeEarth globe;
        CulledObject o(globe.earth());
        ASSERT_TRUE(o.buildNode());
        auto* t = static_cast<KST::AutoRotateMatrixTransform*>(o.node.get());
        // OSG multiplies row vectors, so the scale applies first and the translation of 5 is not
        // doubled.
        t->setMatrix(osg::Matrixd::scale(2, 2, 2) * osg::Matrixd::translate(5, 0, 0));
        o.setAutoRotateMode(mode);
        EXPECT_EQ(o.getAutoRotateMode(), mode);
        // The turn towards the camera happens during culling, so the matrix is read after this
        // call; position and scale must come through unchanged.
        cullOnce(o.node.get(), "MainView", ~0u, eye, centre);
        const osg::Matrixd m = t->getMatrix();
        EXPECT_LT((m.getTrans() - osg::Vec3d(5, 0, 0)).length(), 1e-9);
        EXPECT_NEAR(m.getScale().x(), 2.0, 1e-9);
        // The content's z axis points back at the camera.
        osg::Vec3d z = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, 1), m);
        // The scale of 2 lengthens the axis, so it is normalised before being compared with the
        // unit vector to the eye, roughly (0, -0.96, 0.29).
        z.normalize();
        osg::Vec3d back = eye - centre;
        back.normalize();
        EXPECT_LT((z - back).length(), 1e-9) << "mode " << mode;
        // The object stands at (5, 0, 0), so its radial direction is the x axis. Taking off the
        // part along the line of sight, with * as OSG's dot product, leaves what is seen on
        // screen; the two directions need to agree there and not in space.
        if (mode == 2) {  // its y axis shows along the radial direction (1, 0, 0) on screen
            osg::Vec3d y = osg::Matrixd::transform3x3(osg::Vec3d(0, 1, 0), m);
            osg::Vec3d radial(1, 0, 0);
            y = y - back * (y * back);
            radial = radial - back * (radial * back);
            y.normalize();
            radial.normalize();
            EXPECT_LT((y - radial).length(), 1e-9);
        }
    }
}

TEST(ReflectionShiftTest, ShiftIsFiniteAndVanishesWhereNoHorizonLies) {
    const osg::Vec3d eye(0, 0, 7000000.0);
    osg::Matrixd view;
    view.makeLookAt(eye, osg::Vec3d(0, 6378137.0, 0), osg::Vec3d(0, 0, 1));
    struct Case {
        osg::Vec3d eye, object;
        int identity;  // 1 identity, 0 a shift, -1 either (only finite)
    };
    // The first object is nearer the centre than the eye, 6.38 against 7 million, while the next
    // two lie farther out, at about 11.4 and 9 million. A zero eye or object vector has no
    // direction from the centre, so no shift can be derived.
    const Case cases[] = {
        {eye, osg::Vec3d(0, 6378137.0, 100.0), 0},           // below the eye, in front: shifted
        {eye, osg::Vec3d(0, 7000000.0, 9000000.0), -1},      // above the eye's radius: asin clamped
        {eye, osg::Vec3d(0, 9000000.0, 100.0), -1},
        {osg::Vec3d(), osg::Vec3d(0, 6378137.0, 0), 1},      // eye at the centre
        {eye, osg::Vec3d(), 1},                              // object at the centre
    };
    for (const Case& c : cases) {
        const osg::Matrixd s = KST::reflectionHorizonShift(view, c.eye, c.object);
        // Checks all 16 elements first, since finiteness is the one demand made of every case,
        // including those marked -1.
        for (int k = 0; k < 16; ++k) ASSERT_TRUE(std::isfinite(s.ptr()[k]));
        // isIdentity compares elements exactly, so the two cases at the centre must return a true
        // identity and not a tiny shift.
        if (c.identity >= 0) { EXPECT_EQ(s.isIdentity(), c.identity == 1) << c.object.y() << " " << c.object.z(); }
    }
}

}  // namespace
