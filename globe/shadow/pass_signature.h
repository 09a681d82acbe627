// pass_signature.h: what a culled render pass would draw, as one number. Two
// culls of a pass with the same signature draw the same pixels into its
// targets, so a map drawn with one of them can serve for the other.
//
// The signature covers each drawable culled into the stage's bins (its
// identity, the revisions of its arrays and primitive sets, their instance
// counts and ranges, its bounds, its
// model-view and projection matrices) and the state it is drawn with (every
// state set from the root down: its uniforms' values, its materials' colours,
// its textures' images' revisions, its modes). The viewer's built-in uniforms
// ("osg_FrameTime", "osg_ViewMatrix", ... which it sets anew every frame) are
// left out: no shader of a pass that is kept reads them; so are the uniforms
// the caller names. Nor is what a shader reads from outside the state (a clock
// of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace osg {
class Matrixd;
}
namespace osgUtil {
class RenderStage;
}

namespace KST {

// The signature of everything culled into the stage (nested stages too),
// leaving out the uniforms of those names.
uint64_t renderPassSignature(const osgUtil::RenderStage& stage, const std::vector<std::string>& leftOutUniforms);
// A signature with more bytes folded in.
uint64_t foldSignature(uint64_t signature, const void* data, size_t size);
// A matrix folded in at single precision (what the pass hands OpenGL).
uint64_t foldMatrix(uint64_t signature, const osg::Matrixd& m);

}  // namespace KST
