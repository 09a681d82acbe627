// clw_particles.cpp: the emitters of a ".clw" model and their particle system.

#include "scene/clw/clw_particles.h"

#include <algorithm>
#include <random>

#include <osg/TexEnv>
#include <osg/Uniform>
#include <osgParticle/ModularEmitter>
#include <osgParticle/Particle>
#include <osgParticle/ParticleSystem>
#include <osgParticle/ParticleSystemUpdater>
#include <osgParticle/RandomRateCounter>

#include "scene/clw/clw_builder.h"
#include "scene/scene.h"

namespace {

// With kClwMaxRate this bounds the load of one emitter: 100 particles per second living 2 seconds
// each is about 200 alive at a time.
constexpr float kClwParticleLifeS = 2.0f;
constexpr float kClwMinRate = 50.0f;   // particles per second
constexpr float kClwMaxRate = 100.0f;
constexpr int kClwAtlasTiles = 4;      // the particle texture is 4 x 4 tiles
constexpr int kClwParticleBin = 350;

// The constant seed makes the sequence the same in each run. The placers and shooters share this
// one generator, so an extra draw anywhere shifts the values that follow for all of them. It takes
// no lock, so draws must stay on one thread.
std::mt19937& particleRandom() {
    static std::mt19937 generator(0x6b737400u);
    return generator;
}

// Column c of a kind's row.
struct KindRow {
    const float* p;
    float operator[](int c) const { return p[c]; }
    // Reads columns c to c + 2 without a range check, so vec(5) is columns 5, 6 and 7.
    osg::Vec3 vec(int c) const { return osg::Vec3(p[c], p[c + 1], p[c + 2]); }
};

osgParticle::Particle particleTemplate(const KindRow& P, const CLWEmitter& e) {
    const float s = e.scale;
    osgParticle::Particle t;
    // Start and end tile are equal, so a particle keeps one still tile for its whole life.
    t.setTextureTileRange(kClwAtlasTiles, kClwAtlasTiles, e.tile, e.tile);
    t.setLifeTime(kClwParticleLifeS);
    // With P[19] = 2, P[20] = 6 and a scale of 0.5 the sizes run from 1 to 3, which gives radius 1
    // and mass 2 below.
    const float sizeMin = P[19] * s, sizeMax = P[20] * s;
    t.setSizeRange(osgParticle::rangef(sizeMin, sizeMax));
    t.setAlphaRange(osgParticle::rangef(1.0f - P[0], -P[0] - P[1]));
    // The colour's own alpha climbs from 0 to 1 while the alpha range set above moves from 1 -
    // P[0] to death - 1. osgParticle multiplies the two when drawing.
    const float birth = 100.0f * P[0], death = 1.0f - P[0] - P[1];
    t.setColorRange(osgParticle::rangev4(osg::Vec4(birth, birth, birth, 0.0f), osg::Vec4(death, death, death, 1.0f)));
    // The visitors rebuild the size range from these two: mass is the
    // midpoint of the file's range, radius half its width.
    t.setRadius(0.5f * (sizeMax - sizeMin));
    t.setMass(0.5f * (sizeMax + sizeMin));
    return t;
}

osg::ref_ptr<osgParticle::ModularEmitter> makeEmitter(const KindRow& P, const CLWEmitter& e,
                                                      osgParticle::ParticleSystem* system) {
    const float s = e.scale;
    const osg::Vec3 position = osg::Vec3(e.position[0], e.position[1], e.position[2]) * s;
    osg::ref_ptr<osgParticle::ModularEmitter> emitter = new osgParticle::ModularEmitter;
    emitter->setUpdateCallback(new EmitterCallback);
    emitter->setParticleSystem(system);
    emitter->setParticleTemplate(particleTemplate(P, e));
    // Endless emission ignores the lifetime, so the emitter does not expire.
    emitter->setLifeTime(0.0);
    emitter->setEndless(true);
    emitter->setReferenceFrame(osgParticle::ParticleProcessor::RELATIVE_RF);

    osg::ref_ptr<osgParticle::RandomRateCounter> counter = new osgParticle::RandomRateCounter;
    // Column 18 can only lower the upper limit: 80 gives 50 to 80 per second, 200 gives 50 to 100.
    counter->setRateRange(kClwMinRate, std::min(kClwMaxRate, P[18]));
    emitter->setCounter(counter.get());

    osg::ref_ptr<CLWSegmentPlacer> placer = new CLWSegmentPlacer;
    // For x with a file position of 3, a scale of 2 and P[5] = 1, the corners are 8 and 4. The
    // larger one comes first, which the placer's draw accepts.
    placer->setSegment(position + P.vec(5) * s, position - P.vec(5) * s);
    emitter->setPlacer(placer.get());

    osg::ref_ptr<CLWSegmentShooter> shooter = new CLWSegmentShooter;
    // Column 0 must not be zero. With P[0] = 0.02 and scale 1, k is 50, so a mean of 0.1 with half
    // range 0.04 becomes a velocity of 3 to 7.
    const float k = s / P[0];
    shooter->setVelocityRange((P.vec(8) - P.vec(11)) * k, (P.vec(8) + P.vec(11)) * k);
    emitter->setShooter(shooter.get());
    return emitter;
}

void attachParticleGeode(osgParticle::ParticleSystem* system, osg::Group* particleParent) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(system);
    osg::StateSet* ss = geode->getOrCreateStateSet();
    ss->setRenderBinDetails(kClwParticleBin, "DepthSortedBin");
    ss->addUniform(new osg::Uniform("lighting", false));

    // Both groups hold the same geode, so one particle system is drawn under two values of the
    // "reflection" uniform. A state change on the geode affects both.
    osg::ref_ptr<osg::Group> normal = new osg::Group;
    normal->getOrCreateStateSet()->addUniform(new osg::Uniform("reflection", false));
    normal->addChild(geode.get());
    osg::ref_ptr<osg::Group> reflection = new osg::Group;
    reflection->setName("ParticleReflection");
    reflection->getOrCreateStateSet()->addUniform(new osg::Uniform("reflection", true));
    reflection->addChild(geode.get());
    particleParent->addChild(normal.get());
    particleParent->addChild(reflection.get());
}

}  // namespace

float clwRandomBetween(float lo, float hi) {
    // Uniform in [0, 1], both ends included, as the C library's rand() scaled
    // by its own maximum would give.
    std::uniform_int_distribution<uint32_t> bits(0, 0xffffffu);
    // A float holds each 24-bit integer exactly, so r reaches 1 without rounding. With lo = 8, hi
    // = 4 and r = 0.25 the result is 7.
    const float r = float(bits(particleRandom())) / float(0xffffffu);
    return lo + (hi - lo) * r;
}

// clone() from META_Object comes through here, so a new field must be copied too or clones fall
// back to its default.
CLWSegmentPlacer::CLWSegmentPlacer(const CLWSegmentPlacer& copy, const osg::CopyOp& op)
    : osgParticle::Placer(copy, op), a_(copy.a_), b_(copy.b_) {}

void CLWSegmentPlacer::setSegment(const osg::Vec3& a, const osg::Vec3& b) {
    a_ = a;
    b_ = b;
}

void CLWSegmentPlacer::place(osgParticle::Particle* p) const {
    // C++ leaves the order of these three draws open, so which random value lands on which axis
    // can differ between compilers.
    p->setPosition(osg::Vec3(clwRandomBetween(a_.x(), b_.x()), clwRandomBetween(a_.y(), b_.y()),
                             clwRandomBetween(a_.z(), b_.z())));
}

CLWSegmentShooter::CLWSegmentShooter(const CLWSegmentShooter& copy, const osg::CopyOp& op)
    : osgParticle::Shooter(copy, op), min_(copy.min_), max_(copy.max_) {}

void CLWSegmentShooter::setVelocityRange(const osg::Vec3& minimum, const osg::Vec3& maximum) {
    min_ = minimum;
    max_ = maximum;
}

void CLWSegmentShooter::shoot(osgParticle::Particle* p) const {
    p->setVelocity(osg::Vec3(clwRandomBetween(min_.x(), max_.x()), clwRandomBetween(min_.y(), max_.y()),
                             clwRandomBetween(min_.z(), max_.z())));
}

void EmitterCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    if (auto* processor = dynamic_cast<osgParticle::ParticleProcessor*>(node)) {
        if (processor->getCurrentTime() <= 0.0) {
            processor->setCurrentTime(0.0);
            processor->setResetTime(0.0);
        }
    }
    // Nested callbacks and the node's own traversal run only through this call, so it must stay
    // outside the test.
    traverse(node, nv);
}

int buildParticleEmitters(const CLWModel& model, osg::MatrixTransform* root, osg::Group* particleParent) {
    // All emitters feed this one system and updater. If no emitter is made, neither is attached
    // and both are freed on return, leaving root and particleParent unchanged.
    osg::ref_ptr<osgParticle::ParticleSystemUpdater> updater = new osgParticle::ParticleSystemUpdater;
    osg::ref_ptr<osgParticle::ParticleSystem> system = new osgParticle::ParticleSystem;
    system->setParticleScaleReferenceFrame(osgParticle::ParticleSystem::LOCAL_COORDINATES);
    updater->addParticleSystem(system.get());
    // This call installs a new state set on the system, so it must come before ss is fetched.
    // Otherwise the texture and uniforms below would go to a discarded set.
    system->setDefaultAttributes("", false, true, 0);
    osg::StateSet* ss = system->getOrCreateStateSet();
    if (osg::Texture2D* texture = getParticleTexture())
        ss->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
    // The sampler value must match the texture unit used above.
    ss->addUniform(new osg::Uniform("diffuseTex", 0));
    ss->setTextureAttribute(0, new osg::TexEnv(osg::TexEnv::MODULATE));

    int made = 0;
    // Slots cleared by CLWModel::release() have kind -1 and are passed over.
    for (const CLWEmitter& e : model.emitters) {
        // The reader refuses kinds above the table; a model built in memory
        // may still carry one, and it is skipped.
        if (e.kind < 0 || e.kind >= kClwParticleKinds) continue;
        // The temporary reference keeps the emitter alive until root has taken its own.
        root->addChild(makeEmitter(KindRow{clwParticleKinds[e.kind]}, e, system.get()).get());
        root->addChild(updater.get());
        ++made;
    }
    if (made > 0) attachParticleGeode(system.get(), particleParent);
    return made;
}
