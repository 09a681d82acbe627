// The texel step of a texture and the drop-shadow quad's update callback.
#include "globe/shadow/static_callback.h"

#include <osg/Node>
#include <osg/NodeVisitor>
#include <osg/StateSet>
#include <osg/Texture>
#include <osg/Uniform>

namespace KST {

// Tells shaders how far apart neighbouring texels lie in texture coordinates: a 256 x 128 texture
// gives (0.00390625, 0.0078125). On an update traversal the callback finds the texture on unit 0
// of its node's state set, derives the step and writes it to the two uniforms.
bool texelStep(int width, int height, osg::Vec2f& step) {
    if (width < 1 || height < 1) return false;
    step.set(1.0f / float(width), 1.0f / float(height));
    return true;
}

bool texelStep(const osg::Texture* texture, osg::Vec2f& step) {
    return texture && texelStep(texture->getTextureWidth(), texture->getTextureHeight(), step);
}

void setTexelStepUniforms(osg::StateSet* stateSet, const osg::Vec2f& step) {
    if (!stateSet) return;
    if (osg::Uniform* u = stateSet->getUniform("step_w")) u->set(step.x());
    if (osg::Uniform* u = stateSet->getUniform("step_h")) u->set(step.y());
}

void StaticCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    osg::StateSet* ss = node ? node->getStateSet() : nullptr;
    const auto* texture =
        ss ? dynamic_cast<const osg::Texture*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE)) : nullptr;
    osg::Vec2f step;
    if (texelStep(texture, step)) setTexelStepUniforms(ss, step);
    // A node callback takes over the traversal, so without this call the children would get no
    // update.
    traverse(node, nv);
}

}  // namespace KST
