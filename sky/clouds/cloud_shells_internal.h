// Pieces of the cloud shells shared with their tests.
#pragma once

#include <vector>

#include <osg/ref_ptr>

namespace osg {
class Image;
class Node;
class StateSet;
class Texture2D;
class Uniform;
}  // namespace osg

namespace KST {

class Earth;

// Units of the shadowed scene the shells keep clear of: the shadow maps (7-10) and the ocean (11, 12).
constexpr int kFirstSceneUnit = 7;
constexpr int kLastSceneUnit = 12;

enum class CloudUniformKind { Own, Shared };
struct CloudUniformRow {
    const char* name;
    CloudUniformKind kind;  // Shared: the Earth's own object when it has one
};
constexpr int kCloudUniformCount = 18;
extern const CloudUniformRow kCloudUniformRows[kCloudUniformCount];

// Adds the shell uniforms to the state set in the order of kCloudUniformRows
// (binding the atmosphere tables and the glare texture they name) and
// returns them in that order.
std::vector<osg::ref_ptr<osg::Uniform>> cloudShellUniforms(Earth& earth, osg::StateSet* ss, osg::Image* image,
                                                           bool fog);

// How often the back shell's draw in the main view has sorted its faces into
// those hidden behind the globe's disc and those in sight, since start-up:
// once for each new view, projection, viewport or shell matrix.
extern unsigned long long backShellFaceSorts;

// Whether the main view draws the back shell, seen from outside it in a
// frame with the globe's disc, as the ring about the disc whose pixels find
// their point of the shell (clouds/ring_vs.glsl), where it drew the shell's
// faces; on by default.
extern bool backShellDrawnAsRing;

// The most anisotropy the shells' texture is read with: none.
constexpr float kCloudTextureAnisotropy = 1.0f;

// The texture a shell's tile draws its image with (the tile is built first
// when it is new or its image changed); null without an image.
osg::Texture2D* cloudShellTexture(osg::Node* shell);

}  // namespace KST
