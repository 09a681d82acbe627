// The terrain's tile textures under a node (every 2D texture of a state set
// that covers more than one texel): how many of them a context has uploaded
// (a tile loaded but not drawn yet has not been) and how many of those still
// hold their picture on the CPU; with a state given, the uploaded ones that
// hold none are released in its context, as a context that lost them.
#pragma once

#include <osg/NodeVisitor>
#include <osg/StateSet>
#include <osg/Texture2D>

namespace kst_test {

struct TileTextures : osg::NodeVisitor {
    explicit TileTextures(unsigned contextId, osg::State* releaseIn = nullptr)
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), context(contextId), release(releaseIn) {}
    void apply(osg::Node& node) override {
        if (const osg::StateSet* ss = node.getStateSet())
            for (unsigned unit = 0; unit < ss->getTextureAttributeList().size(); ++unit) {
                auto* t = dynamic_cast<const osg::Texture2D*>(ss->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
                if (!t || t->getTextureWidth() <= 1) continue;
                ++count;
                if (!t->getTextureObject(context)) continue;
                ++uploaded;
                uploadedWithPicture += t->getImage() != nullptr;
                if (release && !t->getImage()) t->releaseGLObjects(release);
            }
        traverse(node);
    }
    unsigned context;
    osg::State* release;
    int count = 0, uploaded = 0, uploadedWithPicture = 0;
};

}  // namespace kst_test
