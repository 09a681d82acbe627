// Tests of KST::Object: angle conventions, colour clamping, node-mask bits,
// node building, lifecycle and the once-per-frame update.

#include <gtest/gtest.h>

#include <memory>

#include <osg/AlphaFunc>
#include <osg/FrameStamp>
#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osgUtil/UpdateVisitor>

#include "scene/object.h"
#include "scene/object_callbacks.h"

namespace {

using namespace KST::NodeMaskBits;

// A concrete object with a plain transform node that counts its updates.
class CountingObject : public KST::Object {
public:
    // Without a node the base class has nothing to build on, which lets tests reach the failure
    // paths of buildNode() and of the getters.
    explicit CountingObject(KST::Earth* earth, bool withNode = true) : KST::Object(earth) {
        if (!withNode) return;
        osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 1.0f)));
        t->addChild(geode.get());
        // The node member holds a reference, so the transform outlives the local pointer.
        node = t;
    }
    void update() override { ++updates; }
    int updates = 0;
};

// Yields the same non-null address each time, just to mark an object as standing on a globe.
// Nothing may read an Earth through it.
KST::Earth* fakeEarth() {
    static int token;
    return reinterpret_cast<KST::Earth*>(&token);
}

// The null earth stands for a static object, whose longitude is a screen unit and is stored
// unchanged as 100. With an earth, 100 degrees are stored as about 1.745 radians. Rotations are
// radians inside in both cases.
TEST(ObjectTest, AnglesAreDegreesOutsideRadiansInsideAndScreenUnitsOnStatic) {
    struct Case {
        KST::Earth* earth;
        double storedLongitude;  // after setLongitude(100)
    };
    const Case cases[] = {{nullptr, 100.0}, {fakeEarth(), 100.0 * 3.14159265358979323846 / 180.0}};
    for (const Case& c : cases) {
        CountingObject o(c.earth);
        // Computing the box clears the dirty flag, so the check after setLongitude() proves that
        // the setter raised it.
        o.getBoundingBox();
        ASSERT_FALSE(o.isBoundsDirty());
        o.setLongitude(100);
        EXPECT_TRUE(o.isBoundsDirty());
        EXPECT_DOUBLE_EQ(o.longitude, c.storedLongitude);
        // The way back from radians may round, hence a tolerance here and an exact comparison for
        // the stored value.
        EXPECT_NEAR(o.getLongitude(), 100.0, 1e-12);
        o.setRotationX(90);
        EXPECT_DOUBLE_EQ(o.rotationX, 3.14159265358979323846 / 2);
        EXPECT_NEAR(o.getRotationX(), 90.0, 1e-12);
    }
}

TEST(ObjectTest, ColourIsClampedAndDoesNotInvalidate) {
    CountingObject o(fakeEarth());
    // Red starts at -1, which is also the lower limit that the clamp below arrives at.
    EXPECT_EQ(o.getRed(), -1.0);
    EXPECT_EQ(o.getAlpha(), 1.0);
    o.getBoundingBox();
    // One call covers both limits: 2 becomes 1, -3 becomes -1, 0.5 passes unchanged and alpha 1.5
    // becomes 1.
    o.setColor(2, -3, 0.5, 1.5);
    EXPECT_EQ(o.getRed(), 1.0);
    EXPECT_EQ(o.getGreen(), -1.0);
    EXPECT_EQ(o.getBlue(), 0.5);
    EXPECT_EQ(o.getAlpha(), 1.0);
    // Changing alpha alone must leave the clamped red and green as they were.
    o.setAlpha(0.25);
    EXPECT_EQ(o.getRed(), 1.0);
    EXPECT_EQ(o.getGreen(), -1.0);
    EXPECT_EQ(o.getAlpha(), 0.25);
    // The box was computed before the colour calls, so a clean flag here means that no colour
    // setter touched it.
    EXPECT_FALSE(o.isBoundsDirty());
}

// Runs the same checks on a static object and a globe object, which differ in culling, depth test
// and visibility, and then on an object without a node.
TEST(ObjectTest, BuildNodeSetsFlagsCallbacksAndState) {
    struct Case {
        KST::Earth* earth;
        bool cullingActive;
    };
    for (const Case& c : {Case{nullptr, true}, Case{fakeEarth(), false}}) {
        CountingObject o(c.earth);
        ASSERT_TRUE(o.buildNode());
        // Compares the whole mask, so a bit added to the default also fails here.
        EXPECT_EQ(o.node->getNodeMask(), kVisible | kPickable | kCastsShadowObject | kReceivesShadowObject);
        EXPECT_NE(dynamic_cast<KST::ObjectCallback*>(o.node->getUpdateCallback()), nullptr);
        // The node leads back to its object; the destruction test below checks that this link is
        // cut again.
        EXPECT_EQ(KST::objectOfNode(o.node.get()), &o);
        EXPECT_EQ(o.node->getCullingActive(), c.cullingActive);
        if (c.earth) {
            EXPECT_NE(o.clusterCulling, nullptr);
            // On the globe the cluster culling callback is kept in the object and installed on the
            // node, and both must be the same instance.
            EXPECT_EQ(o.node->getCullCallback(), o.clusterCulling);
        } else {
            EXPECT_NE(dynamic_cast<KST::StaticObjectVisibleCullingCallback*>(o.node->getCullCallback()), nullptr);
        }
        EXPECT_EQ(o.getAlphaReference(), 0.0f);
        o.setAlphaReference(0.3f);
        EXPECT_EQ(o.getAlphaReference(), 0.3f);
        EXPECT_EQ(o.getDepthTest(), c.earth != nullptr);
        o.setDepthTest(false);
        EXPECT_FALSE(o.getDepthTest());
        o.setDepthTest(true);
        EXPECT_EQ(o.getDepthTest(), c.earth != nullptr);  // static objects never report a depth test
        EXPECT_TRUE(o.isInView() || c.earth);              // static objects are always in view
    }
    // With no node buildNode() reports failure, and the calls after it must fall back to plain
    // values instead of reaching through a null node.
    CountingObject bare(fakeEarth(), false);
    EXPECT_FALSE(bare.buildNode());
    EXPECT_FALSE(bare.isInView());
    EXPECT_EQ(bare.getAlphaReference(), 0.0f);
    EXPECT_FALSE(bare.setSpecular(1, 1, 1));
}

// A secondary node that still has the default mask is hidden by buildNode(), while a mask chosen
// beforehand, here 0x1234, survives. The mask must therefore be set before the node is built.
TEST(ObjectTest, SecondaryMaskIsClearedOnlyWhenStillDefault) {
    struct Case {
        uint32_t before, after;
    };
    for (const Case& c : {Case{kDefaultNodeMask, 0u}, Case{0x1234u, 0x1234u}}) {
        CountingObject o(fakeEarth());
        o.secondaryNode = new osg::Group;
        o.secondaryNode->setNodeMask(c.before);
        ASSERT_TRUE(o.buildNode());
        EXPECT_EQ(o.secondaryNode->getNodeMask(), c.after);
    }
}

// Two bits carry this setting in opposite senses, and every call has to change both; otherwise a
// node could claim to receive shadows and to refuse them at once.
TEST(ObjectTest, ReceivesShadowTogglesTheNoShadowBit) {
    CountingObject o(fakeEarth());
    ASSERT_TRUE(o.buildNode());
    o.setReceivesShadow(false);
    EXPECT_FALSE(o.node->getNodeMask() & kReceivesShadowObject);
    EXPECT_TRUE(o.node->getNodeMask() & kNoShadowReceive);
    o.setReceivesShadow(true);
    EXPECT_TRUE(o.node->getNodeMask() & kReceivesShadowObject);
    EXPECT_FALSE(o.node->getNodeMask() & kNoShadowReceive);
}

// The callback remembers the last frame it handled, and its starting value must differ from 0 or
// the first frame would be skipped.
TEST(ObjectTest, UpdateRunsOncePerFrameAndTheFirstFrameCounts) {
    CountingObject o(fakeEarth());
    ASSERT_TRUE(o.buildNode());
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    osgUtil::UpdateVisitor visitor;
    visitor.setFrameStamp(stamp.get());
    struct Step {
        unsigned frame;
        int updatesAfter;
    };
    // Frame 0 is a real frame; two traversals of one frame give one update.
    const Step steps[] = {{0, 1}, {0, 1}, {1, 2}, {1, 2}, {5, 3}};
    for (const Step& s : steps) {
        stamp->setFrameNumber(s.frame);
        // Traversing the node runs its update callback, which calls the object's update().
        o.node->accept(visitor);
        EXPECT_EQ(o.updates, s.updatesAfter) << "frame " << s.frame;
    }
}

TEST(ObjectTest, DestructionDetachesFromEveryParentAndCallbacks) {
    osg::ref_ptr<osg::Group> a = new osg::Group, b = new osg::Group;
    // This reference keeps the node alive after the object is gone, so the checks below can look
    // at what the destructor left on it.
    osg::ref_ptr<osg::Node> kept;
    {
        // The inner scope ends the object's life while both parent groups still exist.
        CountingObject o(fakeEarth());
        ASSERT_TRUE(o.buildNode());
        a->addChild(o.node.get());
        b->addChild(o.node.get());
        kept = o.node;
    }
    EXPECT_EQ(a->getNumChildren(), 0u);
    EXPECT_EQ(b->getNumChildren(), 0u);
    EXPECT_EQ(kept->getUpdateCallback(), nullptr);
    EXPECT_EQ(kept->getCullCallback(), nullptr);
    // A kept node must not lead back to a destroyed object.
    EXPECT_EQ(KST::objectOfNode(kept.get()), nullptr);
}

// The constructor is one global setting. The first check needs it unset, and the last line resets
// it for whatever runs later in the process.
TEST(ObjectTest, ItineraryFactoryBuildsThroughTheRegisteredConstructor) {
    EXPECT_EQ(KST::createItinerary(fakeEarth()), nullptr);  // nothing registered
    struct Case {
        KST::Object* (*construct)(KST::Earth*);
        bool made;
    };
    // Three outcomes: a usable object, an object whose node cannot be built, and a constructor
    // that returns null. Only the first reaches the caller.
    const Case cases[] = {
        {[](KST::Earth* e) -> KST::Object* { return new CountingObject(e); }, true},
        {[](KST::Earth* e) -> KST::Object* { return new CountingObject(e, false); }, false},  // no node: deleted
        {[](KST::Earth*) -> KST::Object* { return nullptr; }, false},
    };
    for (const Case& c : cases) {
        KST::setItineraryConstructor(c.construct);
        // The caller owns the object that the factory returns.
        std::unique_ptr<KST::Object> o(KST::createItinerary(fakeEarth()));
        EXPECT_EQ(o != nullptr, c.made);
        if (o) {
            EXPECT_TRUE(o->isVisible());
        }
    }
    KST::setItineraryConstructor(nullptr);
}

// The setters write into uniforms shared by everything that uses them, so a new value must arrive
// in the existing uniform and not in a fresh one.
TEST(ObjectTest, StrengthSettersReachTheSharedUniforms) {
    struct Case {
        void (*set)(float);
        osg::Uniform* (*uniform)();
        const char* name;
    };
    const Case cases[] = {
        {KST::setObjectAtmoStrength, KST::objectAtmoStrengthUniform, "u_objectAtmoStrength"},
        {KST::setImageAtmoStrength, KST::imageAtmoStrengthUniform, "u_imageAtmoStrength"},
        {KST::setTextAtmoStrength, KST::textAtmoStrengthUniform, "u_textAtmoStrength"},
    };
    for (const Case& c : cases) {
        c.set(0.5f);
        osg::Uniform* u = c.uniform();
        EXPECT_EQ(u, c.uniform());
        EXPECT_EQ(u->getName(), c.name);
        float value = 0;
        u->get(value);
        EXPECT_EQ(value, 0.5f);
        // The pointer fetched before this call must show the new value. Both 0.5 and 0.75 are
        // exact in binary, so plain equality works.
        c.set(0.75f);
        u->get(value);
        EXPECT_EQ(value, 0.75f);
        // Puts the strength back to 1, since the uniform outlives this test.
        c.set(1.0f);
    }
    // The remaining lines pin the initial values of globals, so they hold only while no earlier
    // code in the process has changed them.
    EXPECT_EQ(KST::getShadowNodeMask(), kDefaultNodeMask);
    EXPECT_EQ(KST::currentObjectColor, osg::Vec3f(1, 0, 0));
    EXPECT_EQ(KST::highlightedObjectColor, osg::Vec3f(1, 1, 0));
    EXPECT_EQ(KST::objectSpecularColor, osg::Vec3f(1, 1, 0.8f));
    EXPECT_EQ(KST::objectShininess, 100.0f);
}

}  // namespace
