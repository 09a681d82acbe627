// The drop-shadow quad's texel step: one texel of the texture on unit 0, and
// nothing changed for a texture with no size or no texture at all.
#include <gtest/gtest.h>

#include <osg/Group>
#include <osg/NodeVisitor>
#include <osg/Texture2D>
#include <osg/Uniform>
#include <osgUtil/UpdateVisitor>

#include "globe/shadow/static_callback.h"

using namespace KST;

namespace {

// Counts the update traversals that reach the node below the quad.
struct CountingCallback : osg::NodeCallback {
    // Runs once per update traversal that reaches its node; traverse() then carries on to whatever
    // lies below it.
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
        ++visited;
        traverse(node, nv);
    }
    int visited = 0;
};

}  // namespace

TEST(StaticCallback, StepsFollowTheTextureOnUnitZero) {
    const struct {
        const char* what;
        int width, height;  // < 0: no texture on unit 0
        // For the last three cases these repeat the starting values of the uniforms, so a match
        // means the callback wrote neither of them.
        float stepW, stepH;
    } kCases[] = {
        {"1280 x 720", 1280, 720, 1.0f / 1280.0f, 1.0f / 720.0f},
        {"1 x 1", 1, 1, 1.0f, 1.0f},
        {"no size yet", 0, 0, 0.25f, 0.5f},
        {"no height", 1280, 0, 0.25f, 0.5f},
        {"no texture", -1, -1, 0.25f, 0.5f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        osg::ref_ptr<osg::Group> quad = new osg::Group;
        osg::ref_ptr<CountingCallback> below = new CountingCallback;
        // The counter sits on a child, so it only moves if the quad's own callback passes the
        // traversal on.
        quad->addChild(new osg::Group);
        quad->getChild(0)->setUpdateCallback(below.get());
        osg::StateSet* ss = quad->getOrCreateStateSet();
        ss->addUniform(new osg::Uniform("step_w", 0.25f));
        ss->addUniform(new osg::Uniform("step_h", 0.5f));
        // A size of 0 still attaches a texture; only a negative width leaves unit 0 empty.
        if (c.width >= 0) {
            osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
            texture->setTextureSize(c.width, c.height);
            ss->setTextureAttributeAndModes(0, texture.get());
        }
        quad->setUpdateCallback(new StaticCallback);
        osgUtil::UpdateVisitor visitor;
        quad->accept(visitor);
        // Neither -1 is an expected step, so a get() that fails to fill its variable shows up as a
        // mismatch.
        float w = -1, h = -1;
        ss->getUniform("step_w")->get(w);
        ss->getUniform("step_h")->get(h);
        // Compared exactly: the step has to be the same float as 1.0f / side, not just close to
        // it.
        EXPECT_EQ(w, c.stepW);
        EXPECT_EQ(h, c.stepH);
        EXPECT_EQ(below->visited, 1) << "the traversal goes on below the quad";
    }
}

TEST(StaticCallback, TexelStepRefusesSidesBelowOne) {
    const struct {
        int width, height;
        // The middle cases each have one bad side, which is enough to refuse the pair.
        bool ok;
    } kCases[] = {{1024, 1024, true}, {0, 720, false}, {1280, -3, false}, {-1, -1, false}};
    for (const auto& c : kCases) {
        // 7 is a marker: a refused call must leave both components at it.
        osg::Vec2f step(7.0f, 7.0f);
        EXPECT_EQ(texelStep(c.width, c.height, step), c.ok);
        if (c.ok) {
            // 1 / 1024 is a power of two, so a float holds it exactly.
            EXPECT_EQ(step.x(), 0.0009765625f);
        } else {
            EXPECT_EQ(step, osg::Vec2f(7.0f, 7.0f));
        }
    }
    osg::Vec2f step;
    EXPECT_FALSE(texelStep(static_cast<const osg::Texture*>(nullptr), step));
}
