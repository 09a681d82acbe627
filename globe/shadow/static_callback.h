// static_callback.h: one texel of a shadow texture as the "step_w" and
// "step_h" of the shaders that blur or filter it, and the update callback of
// the drop-shadow quad that keeps them at one texel of its texture.
#pragma once

#include <osg/NodeCallback>
#include <osg/Vec2f>

namespace osg {
class StateSet;
class Texture;
}  // namespace osg

namespace KST {

// (1 / width, 1 / height) in single precision into step; false, and step
// untouched, when a side is below 1 (a texture with no size yet).
bool texelStep(int width, int height, osg::Vec2f& step);
// The same for the texture's own size; false for a null texture.
bool texelStep(const osg::Texture* texture, osg::Vec2f& step);
// Sets "step_w" and "step_h" of the state set where they exist.
void setTexelStepUniforms(osg::StateSet* stateSet, const osg::Vec2f& step);

// Update callback of the drop-shadow quad: "step_w" and "step_h" of the quad's
// state set follow the texture on its unit 0; with no texture there, or one
// with no size yet, they stay. The traversal always goes on.
class StaticCallback : public osg::NodeCallback {
public:
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
};

}  // namespace KST
