// The scene-object registry: placement of each kind of object in wrappers
// under its scene group, removal, a second registration, and the deletion of
// the registered objects, once each, when the Earth goes.
#include "globe/earth.h"

#include <osg/Camera>

#include <gtest/gtest.h>

#include "globe_fixtures.h"
#include "scene/object.h"

namespace {

using KST::Earth;

std::vector<std::string> deleted;

struct TestObject : KST::Object {
    TestObject(Earth* earth, const char* n, bool withSecondary, bool route = false)
        : KST::Object(earth), name(n), isRoute(route) {
        node = new osg::Group;
        if (withSecondary) secondaryNode = new osg::Group;
    }
    ~TestObject() override { deleted.push_back(name); }
    void update() override {}
    std::string name;
    bool isRoute;
};

// The scene groups createScene makes, as plain groups and cameras.
struct SceneGroups {
    explicit SceneGroups(Earth& e) {
        e.objectsGroup = new osg::Group;
        e.routeGroup = new osg::Group;
        e.routeSecondaryGroup = new osg::Group;
        e.hudCamera = new osg::Camera;
        e.staticOverlayCamera = new osg::Camera;
    }
};

struct RegistryTest : ::testing::Test {
    void SetUp() override {
        saved = KST::earthServices;
        KST::earthServices.isRoute = [](KST::Object* o) { return static_cast<TestObject*>(o)->isRoute; };
        KST::earthServices.newStaticObjectOffsetCallback = [](Earth&) -> osg::Callback* { return new osg::NodeCallback; };
        deleted.clear();
        earth = new Earth(geo::MapNodeOptions{});
        groups = std::make_unique<SceneGroups>(*earth);
    }
    void TearDown() override {
        delete earth;
        KST::earthServices = saved;
    }
    kst_test::GfxFolderScope gfx;
    KST::EarthServices saved;
    Earth* earth = nullptr;
    std::unique_ptr<SceneGroups> groups;
};

// The wrapper holding a node under a parent, or null.
osg::Group* wrapperUnder(osg::Node* node, osg::Group* parent) {
    for (osg::Group* w : node->getParents())
        if (w->getNumParents() == 1 && w->getParent(0) == parent) return w;
    return nullptr;
}

TEST_F(RegistryTest, EachKindHangsInWrappersUnderItsGroup) {
    auto* model = new TestObject(earth, "model", false);
    auto* route = new TestObject(earth, "route", true, true);
    auto* overlay = new TestObject(nullptr, "overlay", true);
    auto* both = new TestObject(earth, "both", true);
    for (KST::Object* o : std::initializer_list<KST::Object*>{model, route, overlay, both}) earth->addObject(o);
    EXPECT_EQ(earth->objects, (std::vector<KST::Object*>{model, route, overlay, both}));

    // A 3D object without a secondary node: one wrapper with its main node only.
    osg::Group* w = wrapperUnder(model->node.get(), earth->objectsGroup.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getNumChildren(), 1u);
    EXPECT_EQ(w->getStateSet(), model->node->getStateSet());
    // Main node child 0, secondary child 1, one shared state set, no mode set.
    osg::Group* wb = wrapperUnder(both->node.get(), earth->objectsGroup.get());
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(wb->getChild(0), both->node.get());
    EXPECT_EQ(wb->getChild(1), both->secondaryNode.get());
    EXPECT_EQ(wb->getStateSet(), both->node->getStateSet());
    EXPECT_EQ(wb->getStateSet()->getMode(GL_DEPTH_TEST), osg::StateAttribute::INHERIT);

    // A route: main and secondary node each in a wrapper of their own.
    osg::Group* wr = wrapperUnder(route->node.get(), earth->routeGroup.get());
    osg::Group* ws = wrapperUnder(route->secondaryNode.get(), earth->routeSecondaryGroup.get());
    ASSERT_TRUE(wr && ws);
    EXPECT_NE(wr, ws);
    EXPECT_EQ(wr->getNumChildren(), 1u);
    EXPECT_EQ(ws->getNumChildren(), 1u);
    EXPECT_EQ(wr->getStateSet(), nullptr);

    // A screen-fixed object: under both HUD cameras, depth test on, the
    // second copy with the offset callback.
    EXPECT_EQ(overlay->node->getNumParents(), 2u);
    EXPECT_EQ(overlay->secondaryNode->getNumParents(), 2u);
    osg::Group* hud = wrapperUnder(overlay->node.get(), earth->hudCamera.get());
    osg::Group* shadow = wrapperUnder(overlay->node.get(), earth->staticOverlayCamera.get());
    ASSERT_TRUE(hud && shadow);
    EXPECT_EQ(hud->getStateSet(), overlay->node->getStateSet());
    EXPECT_EQ(shadow->getStateSet(), overlay->node->getStateSet());
    EXPECT_EQ(overlay->node->getStateSet()->getMode(GL_DEPTH_TEST), osg::StateAttribute::ON);
    EXPECT_EQ(hud->getCullCallback(), nullptr);
    EXPECT_NE(shadow->getCullCallback(), nullptr);

    // Removal detaches every wrapper and leaves the nodes without parents.
    EXPECT_TRUE(earth->removeObject(overlay));
    EXPECT_EQ(overlay->node->getNumParents(), 0u);
    EXPECT_EQ(overlay->secondaryNode->getNumParents(), 0u);
    EXPECT_EQ(earth->hudCamera->getNumChildren(), 0u);
    EXPECT_EQ(earth->staticOverlayCamera->getNumChildren(), 0u);
    EXPECT_FALSE(earth->removeObject(overlay));
    EXPECT_FALSE(earth->hasObject(overlay));
    EXPECT_TRUE(earth->removeObject(route));
    EXPECT_EQ(earth->routeGroup->getNumChildren() + earth->routeSecondaryGroup->getNumChildren(), 0u);
    delete overlay;  // removed objects belong to their owner again
    delete route;
    deleted.clear();
}

TEST_F(RegistryTest, NullsTwiceRegisteredAndTheEarthsDestruction) {
    earth->addObject(nullptr);
    auto* empty = new TestObject(earth, "no node", false);
    empty->node = nullptr;
    earth->addObject(empty);
    EXPECT_TRUE(earth->objects.empty());
    delete empty;

    auto* a = new TestObject(earth, "a", true);
    auto* b = new TestObject(nullptr, "b", false);
    auto* c = new TestObject(earth, "c", false);
    earth->addObject(a);
    earth->addObject(b);
    earth->addObject(a);  // a second registration changes nothing
    earth->addObject(c);
    EXPECT_EQ(earth->objects, (std::vector<KST::Object*>{a, b, c}));
    EXPECT_EQ(a->node->getNumParents(), 1u);
    EXPECT_TRUE(earth->removeObject(c));
    delete c;
    deleted.clear();

    // The registered objects go first, in order, once each, before the scene.
    struct LoggedCamera : osg::Camera {
        ~LoggedCamera() override { deleted.push_back("hudCamera"); }
    };
    earth->hudCamera = new LoggedCamera;
    delete earth;
    earth = nullptr;
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "b", "hudCamera"}));
    earth = new Earth(geo::MapNodeOptions{});
}

}  // namespace
