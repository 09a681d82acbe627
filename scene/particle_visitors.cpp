// particle_visitors.cpp: the visitors that prepare, reset, rescale, freeze
// and strip the particle systems and textures of a model's subgraph.

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Program>
#include <osg/Shader>
#include <osgParticle/Emitter>
#include <osgParticle/ParticleProcessor>
#include <osgParticle/ParticleSystem>

#include "scene/scene.h"

namespace {

// Seconds set as reset time; the emitter callback clears it again once the
// processor's time is back at 0, which restarts the effect.
constexpr double kResetTimeS = 0.1;
// Texture units of the atmosphere tables in the particle shaders.
constexpr int kTransmittanceUnit = 1;
constexpr int kInscatterUnit = 2;

// Particle systems are drawables, so they are found inside geodes rather than as nodes. Handles
// this one geode; descending is left to the visitors.
template <typename F>
void forEachParticleSystem(osg::Geode& geode, F&& f) {
    for (unsigned i = 0; i < geode.getNumDrawables(); ++i)
        if (auto* ps = dynamic_cast<osgParticle::ParticleSystem*>(geode.getDrawable(i))) f(*ps);
}

// Mass and radius serve as the unscaled size and its spread. Scaling changes neither, so repeated
// calls don't add up. Mass 2, radius 0.5 and scale 3 give sizes from 4.5 to 7.5.
void setParticleSizes(osgParticle::Particle& p, double scale, float mass, float radius) {
    p.setSizeRange(osgParticle::rangef(float(scale * (mass - radius)), float(scale * (mass + radius))));
}

}  // namespace

// globe is kept as a plain pointer and read during the traversal, so it must outlive it. Null
// selects drawing without atmosphere.
ParticleSystemVisitor::ParticleSystemVisitor(bool doublePass, const KST::ObjectAtmosphere* globe)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), doublePass(doublePass), globe(globe) {}

void ParticleSystemVisitor::apply(osg::Node& node) {
    if (osg::Geode* geode = node.asGeode()) {
        forEachParticleSystem(*geode, [this](osgParticle::ParticleSystem& ps) {
            ps.setParticleScaleReferenceFrame(osgParticle::ParticleSystem::LOCAL_COORDINATES);
            ps.setDoublePassRendering(doublePass);
            osg::StateSet* ss = ps.getOrCreateStateSet();
            // PROTECTED keeps an OVERRIDE on a parent node from switching these modes back on.
            ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
            ss->setMode(GL_ALPHA_TEST, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
            // A program without shaders means fixed-function drawing. Without a globe it stays
            // empty and so replaces a program inherited from the parents.
            osg::ref_ptr<osg::Program> program = new osg::Program;
            ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
            // Leaves the lambda for this system; the walk goes on.
            if (!globe) return;
            KST::addObjectAtmosphereShaders(program.get(), *globe, "#define ATMO\n", "/object/particles_vert.glsl",
                                            "/object/particles_frag.glsl");
            KST::addObjectAtmosphereState(ss, *globe, kTransmittanceUnit, kInscatterUnit,
                                          KST::particleAtmoStrengthUniform());
        });
    }
    traverse(node);
}

ResetParticleSystemVisitor::ResetParticleSystemVisitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

// Restarts an effect on both sides: processors get the reset time, and the particles already in
// flight are killed. kill() just marks a particle, which goes at the system's next update.
void ResetParticleSystemVisitor::apply(osg::Node& node) {
    if (auto* processor = dynamic_cast<osgParticle::ParticleProcessor*>(&node)) {
        processor->setResetTime(kResetTimeS);
    } else if (osg::Geode* geode = node.asGeode()) {
        forEachParticleSystem(*geode, [](osgParticle::ParticleSystem& ps) {
            for (int i = 0; i < ps.numParticles(); ++i) ps.getParticle(i)->kill();
        });
    }
    traverse(node);
}

// An old scale of 0 gives ratio 1, which avoids the division and leaves positions and velocities
// as they are. Otherwise 2 to 3 gives 1.5.
ScaleParticleSystemVisitor::ScaleParticleSystemVisitor(const osg::Vec3d& centre, double newScale, double oldScale)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN),
      centre(centre),
      newScale(newScale),
      oldScale(oldScale),
      ratio(oldScale == 0.0 ? 1.0 : newScale / oldScale) {}

void ScaleParticleSystemVisitor::apply(osg::Node& node) {
    if (auto* emitter = dynamic_cast<osgParticle::Emitter*>(&node)) {
        // The template is changed as a copy and set again, so particles emitted from now on have
        // the new size; those already alive are handled in the geode branch.
        osgParticle::Particle t = emitter->getParticleTemplate();
        setParticleSizes(t, newScale, t.getMass(), t.getRadius());
        emitter->setParticleTemplate(t);
    }
    if (osg::Geode* geode = node.asGeode()) {
        forEachParticleSystem(*geode, [this](osgParticle::ParticleSystem& ps) {
            // A system can be reached through several parents. Positions and velocities are scaled
            // relative to their present value, so a second pass would apply ratio twice. The set
            // lives as long as the visitor, so use a new visitor for each rescaling.
            if (!scaled.insert(&ps).second) return;
            const osg::Vec3 c(centre);
            for (int i = 0; i < ps.numParticles(); ++i) {
                osgParticle::Particle* p = ps.getParticle(i);
                setParticleSizes(*p, newScale, p->getMass(), p->getRadius());
                // Scales the distance from the centre: centre 10, particle at 14 and ratio 1.5
                // give 16.
                p->setPosition(c + (p->getPosition() - c) * float(ratio));
                p->setVelocity(p->getVelocity() * float(ratio));
            }
        });
    }
    traverse(node);
}

ShowParticleSystemVisitor::ShowParticleSystemVisitor(bool show)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), show(show) {}

// Freezing stops the particles' update; node masks are left alone. Does not traverse further,
// since the systems are the geode's own drawables.
void ShowParticleSystemVisitor::apply(osg::Geode& geode) {
    forEachParticleSystem(geode, [this](osgParticle::ParticleSystem& ps) { ps.setFrozen(!show); });
}

void ShowParticleSystemVisitor::apply(osg::Node& node) { traverse(node); }

StripTexturesVisitor::StripTexturesVisitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

// Looks at state sets on the geometries themselves; textures set on the geode or a parent stay.
// Drawables that aren't geometries are skipped.
void StripTexturesVisitor::apply(osg::Geode& geode) {
    for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
        osg::Geometry* g = geode.getDrawable(i)->asGeometry();
        osg::StateSet* ss = g ? g->getStateSet() : nullptr;
        if (!ss) continue;
        ss->removeTextureAttribute(0, osg::StateAttribute::TEXTURE);
        // A null state releases the GL objects for all contexts; what remains in the state set is
        // created again at the next draw.
        ss->releaseGLObjects(nullptr);
    }
    traverse(geode);
}
