// cloud_shells.h: the clouds of the globe: one cloud image draped over two
// blended whole-globe terrain tiles just above the ground (the front shell
// draws the outer side, the back shell the inner side behind the globe), the
// choice of the image by the project's weather, and the one call that hands
// the shells and the shadow technique to the globe's hooks. UI thread.
//
// Sections
//   1. Shells
//   2. The weather's image
//   3. Hooks
#pragma once

#include <string>

namespace osg {
class Image;
class MatrixTransform;
class Node;
class Program;
}  // namespace osg

namespace KST {

class Earth;

// ---- 1. Shells ---------------------------------------------------------------------------

constexpr float kCloudShellScale = 1.01f;      // 1 % outside the ellipsoid
constexpr int kCloudHeightFieldSide = 64;      // samples per side, all heights 0
constexpr float kCloudHdrExposure = 0.4f;
// The unit of the shells' black 1 x 1 glare texture when the Earth names none
// that is free (units 7-12 are the shadow maps' and the ocean's).
constexpr int kCloudGlareUnit = 13;
// The units of the neutral tables when the Earth has no atmosphere.
constexpr int kCloudTransmittanceUnit = 14;
constexpr int kCloudInscatterUnit = 15;

// The front shell (outer faces, render bin 950, depth written, fog off): a
// 1.01 scale transform over one terrain tile with the image (may be null) on
// colour layer 0. The caller takes the reference.
osg::MatrixTransform* createClouds(Earth& earth, osg::Image* image);
// The back shell (inner faces, render bin 300, no depth writes, "fog" true);
// in the main view its far side is cut behind the globe's disc.
osg::MatrixTransform* createCloudBackFaces(Earth& earth, osg::Image* image);
// Both shells under one transform (outer bin 500, inner bin 200 hidden), only
// the fragment shader and four uniforms. Nothing calls it.
osg::MatrixTransform* createCloudShellPair(osg::Image* image);

// The program the clouds' shadow pass draws the front shell with: its cover
// (alpha, as the shell's own program gives it) and black, which is all the
// map's receivers read; the light and the glare are left out. The caller
// takes the reference.
osg::Program* createCloudCoverProgram();

// ---- 2. The weather's image ----------------------------------------------------------------

// "clouds/clouds_fair.jpg", "clouds/clouds_normal.jpg" or "clouds/clouds_storm.jpg"
// for the weather 0, 1, 2; null for any other value.
const char* cloudImageName(int weather);
// The graphics folder followed by the weather's image name; "" for an unknown weather.
std::string cloudImagePath(int weather);
// Hands the image of the project's weather to theEarth (setCloudsTexture). An
// unknown weather changes nothing and writes one line naming it.
void applyCloudTexture();

// ---- 3. Hooks --------------------------------------------------------------------------------

// Fills sceneEffectServices with the shells and the shadow technique, and
// points the technique's shader folder at the graphics folder.
void installCloudShadowServices();

}  // namespace KST
