// Morph animation and particle emitters built from ".clw" models.

#include <gtest/gtest.h>

#include <osg/FrameStamp>
#include <osgAnimation/Animation>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/MorphGeometry>
#include <osgParticle/ModularEmitter>
#include <osgParticle/Particle>
#include <osgParticle/ParticleSystemUpdater>
#include <osgParticle/RandomRateCounter>
#include <osgUtil/UpdateVisitor>

#include "scene/clw/clw_builder.h"
#include "scene/clw/clw_particles.h"
#include "tests/scene/clw_fixtures.h"

namespace {

// A square whose morph frame k lifts every point to z = k.
osg::ref_ptr<osg::MatrixTransform> buildMorphModel(int frames, int durationMs) {
    ClwWriter w = squareWriter();
    for (int k = 0; k < frames; ++k) {
        std::vector<float> pts = squarePoints();
        // Points are x, y, z triples, so every third value from index 2 is a z; frame 2 lies flat
        // at z = 2.
        for (size_t i = 2; i < pts.size(); i += 3) pts[i] = float(k);
        w.addFrame(0, k, frames, durationMs, pts);
    }
    // The model is a local, while the returned nodes live on. What the builder makes must not
    // point back into it.
    CLWModel m;
    EXPECT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    return CLWSceneBuilder("", "", &m, nullptr);
}

// Runs one update traversal as a viewer would, with both clocks at the given time. Callers pass a
// new frame number each time, so that a step does not look like a repeat of the last one.
void updateAt(osg::Node* root, double seconds, unsigned frameNumber) {
    osgUtil::UpdateVisitor visitor;
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    stamp->setFrameNumber(frameNumber);
    stamp->setReferenceTime(seconds);
    stamp->setSimulationTime(seconds);
    visitor.setFrameStamp(stamp.get());
    visitor.setTraversalNumber(frameNumber);
    root->accept(visitor);
}

// Children 1 and 2 are the two passes and share one geode, so either leads to the same drawable.
// The result is null if that drawable is not a morph geometry.
osgAnimation::MorphGeometry* morphOf(osg::MatrixTransform* root) {
    osg::Geode* geode = root->getChild(1)->asGroup()->getChild(0)->asGeode();
    EXPECT_EQ(geode, root->getChild(2)->asGroup()->getChild(0)->asGeode());  // both passes
    return dynamic_cast<osgAnimation::MorphGeometry*>(geode->getDrawable(0));
}

TEST(ClwMorph, ThreeFramesBlendAndLoop) {
    osg::ref_ptr<osg::MatrixTransform> root = buildMorphModel(3, 3000);
    auto* manager = dynamic_cast<osgAnimation::BasicAnimationManager*>(root->getUpdateCallback());
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->getAnimationList().size(), 1u);
    osgAnimation::Animation* animation = manager->getAnimationList()[0].get();
    EXPECT_EQ(animation->getName(), "Morph");
    EXPECT_EQ(animation->getPlayMode(), osgAnimation::Animation::LOOP);
    EXPECT_NEAR(animation->getDuration(), 3.0, 1e-6);  // n x dt in single precision
    // One channel per frame, but one target fewer: frame 0 is the base shape and has no weight of
    // its own to set.
    ASSERT_EQ(animation->getChannels().size(), 3u);
    osgAnimation::MorphGeometry* morph = morphOf(root.get());
    ASSERT_TRUE(morph);
    ASSERT_EQ(morph->getMorphTargetList().size(), 2u);  // frames 1 and 2
    EXPECT_FALSE(morph->getMorphNormals());

    // The manager's clock starts at simulation time 0.
    const struct {
        double t;
        float w1, w2, z;
    } steps[] = {{0.0, 0, 0, 0}, {1.0, 1, 0, 1}, {1.5, 0.5f, 0.5f, 1.5f}, {3.0, 0, 0, 0}, {4.5, 0.5f, 0.5f, 1.5f}};
    unsigned frame = 1;
    // Each frame lasts one second. At 1.5 the weights are 0.5 and 0.5, so z = 0.5 x 1 + 0.5 x 2 =
    // 1.5. At 3.0 the loop is back at the base shape, and 4.5 repeats 1.5.
    for (const auto& s : steps) {
        updateAt(root.get(), s.t, frame++);
        EXPECT_NEAR(morph->getMorphTarget(0).getWeight(), s.w1, 1e-5) << s.t;
        EXPECT_NEAR(morph->getMorphTarget(1).getWeight(), s.w2, 1e-5) << s.t;
        const auto* v = static_cast<const osg::Vec3Array*>(morph->getVertexArray());
        EXPECT_NEAR((*v)[0].z(), s.z, 1e-4) << s.t;
    }
}

// The smallest animation: the single frame is the base shape, so its channel "0" runs from 0 to 1
// without a target to drive.
TEST(ClwMorph, OneFrameHasOneChannelAndNoTarget) {
    osg::ref_ptr<osg::MatrixTransform> root = buildMorphModel(1, 500);
    auto* manager = dynamic_cast<osgAnimation::BasicAnimationManager*>(root->getUpdateCallback());
    ASSERT_TRUE(manager);
    osgAnimation::Animation* animation = manager->getAnimationList()[0].get();
    ASSERT_EQ(animation->getChannels().size(), 1u);
    auto* channel = dynamic_cast<osgAnimation::FloatLinearChannel*>(animation->getChannels()[0].get());
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->getName(), "0");
    const osgAnimation::FloatKeyframeContainer& keys = *channel->getSamplerTyped()->getKeyframeContainerTyped();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].getTime(), 0.0);
    EXPECT_EQ(keys[0].getValue(), 0.0f);
    // Written as the same single-precision product and then widened, so that rounding cannot make
    // the two sides differ.
    EXPECT_DOUBLE_EQ(keys[1].getTime(), double(500 * 0.001f));
    EXPECT_EQ(keys[1].getValue(), 1.0f);
    EXPECT_TRUE(morphOf(root.get())->getMorphTargetList().empty());
    // Without frames there is no animation at all.
    CLWModel m;
    ASSERT_EQ(readBytes(squareWriter().bytes(), m), CLWStatus::Ok);
    EXPECT_FALSE(CLWSceneBuilder("", "", &m, nullptr)->getUpdateCallback());
}

osg::ref_ptr<osg::MatrixTransform> buildWithEmitters(const std::vector<ClwWriteEmitter>& emitters) {
    ClwWriter w = squareWriter();
    w.addEmitters(emitters);
    CLWModel m;
    EXPECT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    return CLWSceneBuilder("", "", &m, nullptr);
}

// Looks at direct children only and keeps their order, which lets a test match emitters to slots.
// Updaters and groups fail the cast and are passed over.
std::vector<osgParticle::ModularEmitter*> emittersOf(osg::Group* root) {
    std::vector<osgParticle::ModularEmitter*> out;
    for (unsigned i = 0; i < root->getNumChildren(); ++i)
        if (auto* e = dynamic_cast<osgParticle::ModularEmitter*>(root->getChild(i))) out.push_back(e);
    return out;
}

TEST(ClwParticles, KindTwoAtScaleTwo) {
    ClwWriteEmitter e;
    // The scale of 2 and the uneven position make a missing or doubled scaling show up in the
    // checks below.
    e.kind = 2, e.scale = 2.0f, e.tile = 5, e.position[0] = 1, e.position[1] = 2, e.position[2] = 3;
    osg::ref_ptr<osg::MatrixTransform> root = buildWithEmitters({e});
    const std::vector<osgParticle::ModularEmitter*> emitters = emittersOf(root.get());
    ASSERT_EQ(emitters.size(), 1u);
    osgParticle::ModularEmitter* em = emitters[0];
    EXPECT_TRUE(em->isEndless());
    EXPECT_EQ(em->getReferenceFrame(), osgParticle::ParticleProcessor::RELATIVE_RF);
    EXPECT_TRUE(dynamic_cast<EmitterCallback*>(em->getUpdateCallback()));

    const osgParticle::Particle& t = em->getParticleTemplate();
    EXPECT_FLOAT_EQ(t.getSizeRange().minimum, 0.4f);
    EXPECT_FLOAT_EQ(t.getSizeRange().maximum, 0.5f);
    EXPECT_FLOAT_EQ(t.getRadius(), 0.05f);  // half the width of the size range
    EXPECT_FLOAT_EQ(t.getMass(), 0.45f);    // its midpoint
    EXPECT_FLOAT_EQ(t.getLifeTime(), 2.0f);
    EXPECT_FLOAT_EQ(t.getAlphaRange().minimum, 1.0f - 0.008f);
    EXPECT_FLOAT_EQ(t.getAlphaRange().maximum, -0.008f - 0.012f);
    EXPECT_FLOAT_EQ(t.getColorRange().minimum.x(), 0.8f);
    EXPECT_FLOAT_EQ(t.getColorRange().maximum.x(), 1.0f - 0.008f - 0.012f);
    EXPECT_EQ(t.getTileS(), 4);
    // First and last tile are the same, so a particle keeps tile 5 for its whole life instead of
    // running through the sheet.
    EXPECT_EQ(t.getStartTile(), 5);
    EXPECT_EQ(t.getEndTile(), 5);

    auto* counter = dynamic_cast<osgParticle::RandomRateCounter*>(em->getCounter());
    ASSERT_TRUE(counter);
    EXPECT_FLOAT_EQ(counter->getRateRange().minimum, 50.0f);
    EXPECT_FLOAT_EQ(counter->getRateRange().maximum, 100.0f);  // 400 capped

    auto* placer = dynamic_cast<CLWSegmentPlacer*>(em->getPlacer());
    ASSERT_TRUE(placer);
    const osg::Vec3 p(2, 4, 6);  // position x scale
    // The segment is centred on the scaled position and its half length is scaled too: 0.2 x 2 =
    // 0.4, so z runs from 6.4 down to 5.6.
    EXPECT_EQ(placer->getVertexA(), p + osg::Vec3(0, 0, 0.2f) * 2.0f);
    EXPECT_EQ(placer->getVertexB(), p - osg::Vec3(0, 0, 0.2f) * 2.0f);

    auto* shooter = dynamic_cast<CLWSegmentShooter*>(em->getShooter());
    ASSERT_TRUE(shooter);
    // Scale over 0.008, that is 250. The z velocity then lies between 0.0149 x 250 = 3.725 and
    // 0.0171 x 250 = 4.275, and the lowest x velocity is -0.005.
    const float k = 2.0f / 0.008f;
    EXPECT_FLOAT_EQ(shooter->getMinimum().z(), (0.016f - 0.0011f) * k);
    EXPECT_FLOAT_EQ(shooter->getMaximum().z(), (0.016f + 0.0011f) * k);
    EXPECT_FLOAT_EQ(shooter->getMinimum().x(), -0.00002f * k);
}

TEST(ClwParticles, SlotsInOrderAndTheParticleGeode) {
    // Only the first and last of the six slots get a kind. The four left at their defaults must
    // give no emitter, while kind 0 is a real kind and does.
    std::vector<ClwWriteEmitter> slots(6);
    slots[0].kind = 1;
    slots[5].kind = 0;
    osg::ref_ptr<osg::MatrixTransform> root = buildWithEmitters(slots);
    const std::vector<osgParticle::ModularEmitter*> emitters = emittersOf(root.get());
    ASSERT_EQ(emitters.size(), 2u);
    // The constant rate identifies kind 1, so the emitter of slot 0 comes first.
    auto* counter = dynamic_cast<osgParticle::RandomRateCounter*>(emitters[0]->getCounter());
    EXPECT_FLOAT_EQ(counter->getRateRange().minimum, 50.0f);  // kind 1: a constant 50
    EXPECT_FLOAT_EQ(counter->getRateRange().maximum, 50.0f);
    // Counts the updaters among the root's children; there is one for each of the two emitters.
    int updaters = 0;
    for (unsigned i = 0; i < root->getNumChildren(); ++i)
        updaters += dynamic_cast<osgParticle::ParticleSystemUpdater*>(root->getChild(i)) ? 1 : 0;
    EXPECT_EQ(updaters, 2);

    // Child 0 of the root holds the particles twice, once per pass. The two groups share one geode
    // and differ in the "reflection" uniform.
    osg::Group* parent = root->getChild(0)->asGroup();
    ASSERT_EQ(parent->getNumChildren(), 2u);
    osg::Group* normal = parent->getChild(0)->asGroup();
    osg::Group* reflection = parent->getChild(1)->asGroup();
    EXPECT_EQ(reflection->getName(), "ParticleReflection");
    // Starts as the opposite of the first expected value, and is false again before the second
    // read. A get() that wrote nothing would fail either check.
    bool flag = true;
    normal->getStateSet()->getUniform("reflection")->get(flag);
    EXPECT_FALSE(flag);
    reflection->getStateSet()->getUniform("reflection")->get(flag);
    EXPECT_TRUE(flag);
    osg::Geode* geode = normal->getChild(0)->asGeode();
    EXPECT_EQ(geode, reflection->getChild(0));
    // The bin is set on the shared geode, so it holds for the normal and the reflected pass alike.
    EXPECT_EQ(geode->getStateSet()->getBinNumber(), 350);
    EXPECT_EQ(geode->getStateSet()->getBinName(), "DepthSortedBin");
    // A particle system is itself a drawable; the emitter must feed the very one that the geode
    // draws.
    EXPECT_EQ(emitters[0]->getParticleSystem(), geode->getDrawable(0));
}

TEST(ClwParticles, PlacerAndShooterDrawInsideTheirBoxes) {
    osg::ref_ptr<CLWSegmentPlacer> placer = new CLWSegmentPlacer;
    // The ends are in falling order in y, so the placer has to cope with either order. Both have z
    // = -1, which is why z is compared exactly below.
    placer->setSegment(osg::Vec3(1, 5, -1), osg::Vec3(2, -3, -1));  // A.y > B.y
    osg::ref_ptr<CLWSegmentShooter> shooter = new CLWSegmentShooter;
    shooter->setVelocityRange(osg::Vec3(-1, 0, 10), osg::Vec3(1, 0, 20));
    // The midpoint of the segment: x (1 + 2) / 2 = 1.5, y (5 - 3) / 2 = 1.
    EXPECT_EQ(placer->getControlPosition(), osg::Vec3(1.5f, 1, -1));
    osgParticle::Particle p;
    // Both start outside the range on the far side, so the first draw replaces them.
    float lowY = 10, highY = -10;
    // Enough draws to reach both ends. The last 0.1 of a y range of 8 is hit once in 80 draws on
    // average if they are even, so about 25 times in 2000.
    for (int i = 0; i < 2000; ++i) {
        placer->place(&p);
        shooter->shoot(&p);
        ASSERT_GE(p.getPosition().x(), 1.0f);
        ASSERT_LE(p.getPosition().x(), 2.0f);
        ASSERT_GE(p.getPosition().y(), -3.0f);
        ASSERT_LE(p.getPosition().y(), 5.0f);
        ASSERT_EQ(p.getPosition().z(), -1.0f);
        ASSERT_GE(p.getVelocity().z(), 10.0f);
        ASSERT_LE(p.getVelocity().z(), 20.0f);
        lowY = std::min(lowY, p.getPosition().y());
        highY = std::max(highY, p.getPosition().y());
    }
    // The whole range is used (the generator's own range, not a fixed 32767).
    EXPECT_LT(lowY, -2.9f);
    EXPECT_GT(highY, 4.9f);
    // clone() returns a plain object pointer with no owner; the ref_ptr takes it over and frees
    // it.
    osg::ref_ptr<CLWSegmentPlacer> copy = static_cast<CLWSegmentPlacer*>(placer->clone(osg::CopyOp()));
    EXPECT_EQ(copy->getVertexA(), placer->getVertexA());
    EXPECT_STREQ(copy->className(), "CLWSegmentPlacer");
    EXPECT_STREQ(copy->libraryName(), "osgParticle");
}

TEST(ClwParticles, EmitterCallbackClearsTimesOnceBackAtZero) {
    osg::ref_ptr<osgParticle::ModularEmitter> emitter = new osgParticle::ModularEmitter;
    osg::ref_ptr<EmitterCallback> callback = new EmitterCallback;
    osgUtil::UpdateVisitor visitor;
    // The callback is called directly, without a traversal. At time 0.5 it must leave the reset
    // time of 0.1 alone; only once the current time is 0 does it clear it.
    emitter->setResetTime(0.1);
    emitter->setCurrentTime(0.5);
    (*callback)(emitter.get(), &visitor);
    EXPECT_DOUBLE_EQ(emitter->getResetTime(), 0.1);
    emitter->setCurrentTime(0.0);
    (*callback)(emitter.get(), &visitor);
    EXPECT_DOUBLE_EQ(emitter->getResetTime(), 0.0);
    EXPECT_DOUBLE_EQ(emitter->getCurrentTime(), 0.0);
}

TEST(ClwParticles, KindTableRows) {
    // Spot checks of the table's used columns and its constant column 17.
    EXPECT_FLOAT_EQ(clwParticleKinds[10][18], 800.0f);
    EXPECT_FLOAT_EQ(clwParticleKinds[13][11], -0.007f);
    EXPECT_FLOAT_EQ(clwParticleKinds[6][8], -0.029f);
    EXPECT_FLOAT_EQ(clwParticleKinds[5][20], 2.3f);
    // Goes through the whole table, so a row added later is held to the same two rules.
    for (const auto& row : clwParticleKinds) {
        EXPECT_FLOAT_EQ(row[17], 0.035f);
        EXPECT_GT(row[0], 0.0f);  // velocities are divided by it
    }
}

}  // namespace
