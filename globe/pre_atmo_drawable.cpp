// The drawable of the atmosphere's full-screen pass: no geometry of its own,
// one triangle of three vertices whose positions the pass's vertex shader
// makes from the vertex index.
#include <osg/GLExtensions>
#include <osg/State>

#include "globe/scene.h"

#ifndef GL_CONTEXT_PROFILE_MASK
#define GL_CONTEXT_PROFILE_MASK 0x9126
#endif
#ifndef GL_CONTEXT_CORE_PROFILE_BIT
#define GL_CONTEXT_CORE_PROFILE_BIT 0x00000001
#endif

namespace KST {

preAtmoDrawable::preAtmoDrawable() {
    setUseDisplayList(false);
    setCullingActive(false);
    setInitialBound(osg::BoundingBox(-1e9, -1e9, -1e9, 1e9, 1e9, 1e9));
}

preAtmoDrawable::preAtmoDrawable(const preAtmoDrawable& other, const osg::CopyOp& op) : osg::Drawable(other, op) {}

osg::BoundingBox preAtmoDrawable::computeBoundingBox() const { return osg::BoundingBox(-1, -1, -1, 1, 1, 1); }

void preAtmoDrawable::drawImplementation(osg::RenderInfo& renderInfo) const {
    osg::State& state = *renderInfo.getState();
    // Arrays left enabled by an earlier drawable would be read by the draw call.
    state.lazyDisablingOfVertexAttributes();
    state.applyDisablingOfVertexAttributes();
    const osg::GLExtensions* ext = state.get<osg::GLExtensions>();
    GLint profile = 0;
    if (ext && ext->glVersion >= 3.2f) glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    if (!(profile & GL_CONTEXT_CORE_PROFILE_BIT) || !ext->isVAOSupported) {
        glDrawArrays(GL_TRIANGLES, 0, 3);
        return;
    }
    // A core profile draws nothing without a bound vertex array object.
    GLuint& vao = vertexArrays_[state.getContextID()];
    if (vao == 0) ext->glGenVertexArrays(1, &vao);
    ext->glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ext->glBindVertexArray(0);
}

}  // namespace KST
