// clw_particles.h: the particle emitters of ".clw" models: the table of
// particle kinds, the box placer, the velocity-box shooter and the emitter
// update callback.
#pragma once

#include <osg/NodeCallback>
#include <osg/Vec3>
#include <osgParticle/Placer>
#include <osgParticle/Shooter>

#include "scene/clw/clw.h"

// One row of 24 floats per particle kind (0..14). Columns used: P0 fade,
// P1 fade offset, P5..P7 placement half extent, P8..P10 mean velocity,
// P11..P13 velocity half range, P18 emission rate, P19/P20 size at birth
// and death.
constexpr int kClwParticleColumns = 24;
extern const float clwParticleKinds[kClwParticleKinds][kClwParticleColumns];

// A uniform random value between lo and hi (either order), from the
// process's generator.
float clwRandomBetween(float lo, float hi);

// Places a particle anywhere in the box with corners A and B, each axis drawn
// independently.
class CLWSegmentPlacer : public osgParticle::Placer {
public:
    CLWSegmentPlacer() = default;
    CLWSegmentPlacer(const CLWSegmentPlacer& copy, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);
    META_Object(osgParticle, CLWSegmentPlacer);

    // Corners A, then B.
    void setSegment(const osg::Vec3& a, const osg::Vec3& b);
    const osg::Vec3& getVertexA() const { return a_; }
    const osg::Vec3& getVertexB() const { return b_; }
    void place(osgParticle::Particle* p) const override;
    float volume() const override { return osgParticle::Placer::volume(); }
    osg::Vec3 getControlPosition() const override { return (a_ + b_) * 0.5f; }

protected:
    ~CLWSegmentPlacer() override = default;

private:
    osg::Vec3 a_{-1, 0, 0}, b_{1, 0, 0};
};

// Gives a particle a velocity anywhere in the box between minimum and
// maximum, each axis drawn independently.
class CLWSegmentShooter : public osgParticle::Shooter {
public:
    CLWSegmentShooter() = default;
    CLWSegmentShooter(const CLWSegmentShooter& copy, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);
    META_Object(osgParticle, CLWSegmentShooter);

    // Minimum, then maximum.
    void setVelocityRange(const osg::Vec3& minimum, const osg::Vec3& maximum);
    const osg::Vec3& getMinimum() const { return min_; }
    const osg::Vec3& getMaximum() const { return max_; }
    void shoot(osgParticle::Particle* p) const override;

protected:
    ~CLWSegmentShooter() override = default;

private:
    osg::Vec3 min_{0, 0, 0}, max_{0, 0, 0};
};

// Update callback of each emitter: a processor whose time is back at 0 or
// below has its current and reset times cleared, so a reset restarts it once.
class EmitterCallback : public osg::NodeCallback {
public:
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
};
