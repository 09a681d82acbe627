// clw_morph.cpp: the morph frames of animation slot 0 as a looping blend.
//
// Channel j weighs morph target j (frame j + 1): weight 1 at time (j + 1) x dt
// and 0 at its neighbouring keys, so the model blends from frame to frame and
// back into frame 0 at n x dt. Channel n - 1 has no target; it only closes
// the loop.

#include <string>

#include <osgAnimation/Animation>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Channel>
#include <osgAnimation/MorphGeometry>

#include "scene/clw/clw_builder.h"

namespace {

osg::ref_ptr<osgAnimation::FloatLinearChannel> morphChannel(int j, int n, float dt) {
    osg::ref_ptr<osgAnimation::FloatLinearChannel> channel = new osgAnimation::FloatLinearChannel;
    osgAnimation::FloatKeyframeContainer* keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    keys->push_back(osgAnimation::FloatKeyframe(0.0, 0.0f));
    for (int k = 1; k <= n; ++k) {
        const float time = dt * float(k);  // single precision, stored as double
        keys->push_back(osgAnimation::FloatKeyframe(double(time), k == j + 1 ? 1.0f : 0.0f));
    }
    const std::string name = std::to_string(j);
    channel->setName(name);
    channel->setTargetName(name);
    return channel;
}

}  // namespace

osg::ref_ptr<osg::Geode> buildMorphGeode(const CLWModel& model, const CLWPolygonGroups& groups,
                                         const CLWTextureCache& snapshot, osg::MatrixTransform* root) {
    const CLWAnimation& slot = model.animations[0];
    const int n = slot.frameCount;
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    animation->setName("Morph");
    osg::ref_ptr<osgAnimation::UpdateMorph> morph = new osgAnimation::UpdateMorph("MorphNodeCallback");
    const float dt = float(slot.durationMs) * 0.001f / float(n);

    std::vector<osg::ref_ptr<osg::Geode>> frames;
    for (int j = 0; j < n; ++j) {
        frames.push_back(buildModelGeode(model, j, groups, snapshot));
        osg::ref_ptr<osgAnimation::FloatLinearChannel> channel = morphChannel(j, n, dt);
        morph->addTarget(channel->getName());
        animation->addChannel(channel.get());
    }

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    for (unsigned d = 0; d < frames[0]->getNumDrawables(); ++d) {
        auto* base = frames[0]->getDrawable(d)->asGeometry();
        if (!base) continue;
        osg::ref_ptr<osgAnimation::MorphGeometry> geometry = new osgAnimation::MorphGeometry(*base);
        geometry->setMorphNormals(false);
        geometry->setUseVertexBufferObjects(false);
        for (int j = 1; j < n; ++j) {
            // Every frame is built from the same groups, so drawable d of each
            // frame holds the same polygons; a frame that lost a drawable to
            // bad indices adds no target.
            if (d < frames[j]->getNumDrawables())
                if (osg::Geometry* target = frames[j]->getDrawable(d)->asGeometry())
                    geometry->addMorphTarget(target, 1.0f);
        }
        geode->addDrawable(geometry.get());
    }
    for (osg::ref_ptr<osg::Geode>& frame : frames) frame->removeDrawables(0, frame->getNumDrawables());
    geode->setUpdateCallback(morph.get());

    animation->computeDuration();
    animation->setPlayMode(osgAnimation::Animation::LOOP);
    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager = new osgAnimation::BasicAnimationManager;
    manager->registerAnimation(animation.get());
    manager->playAnimation(animation.get(), 0, 1.0);
    root->setUpdateCallback(manager.get());
    return geode;
}
