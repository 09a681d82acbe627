// The globe's disc in depth before the sky behind it is drawn.
#pragma once

#include <vector>

#include <osg/Vec2d>
#include <osg/Vec3d>

namespace osg {
class Camera;
class Drawable;
class Matrixd;
class State;
class Vec4d;
}

namespace KST {

class Earth;

// The sky camera's child that writes the globe's disc into the depth buffer
// alone before the Milky Way (null when the scene has none). Its matrices are
// the main camera's, copied each frame by updateAuxiliaryCameras.
osg::Camera* globeDiscDepth(const Earth& earth);
// The sphere that camera draws into depth (null when the scene has none).
osg::Drawable* globeDiscDrawable(const Earth& earth);

// A box of window pixels, x and y its lower left corner; empty when width or
// height is 0.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// Rows of the viewport, from the bottom up, each as high as a few blocks of
// pixels, and in each the span of whole blocks whose every point looks along
// a ray that meets the sphere of `radius` about the world's origin in front of
// the eye, nearer than the far plane: where a sphere's drawing covers every
// sample. Rows without such a span are left out. None when the sphere's
// nearest point lies before the near plane.
std::vector<PixelBox> sphereCoveredRows(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportX,
                                        double viewportY, double viewportWidth, double viewportHeight,
                                        double radius);

// The pieces of the viewport (x, y, width, height) that `rows` leave, rows
// from the bottom up and within it, none overlapping another: the boxes a
// drawing kept off the rows is scissored to.
std::vector<PixelBox> piecesAroundRows(const std::vector<PixelBox>& rows, int x, int y, int width, int height);

// A polygon of window points about the image of a sphere's centre: one
// corner on each of as many rays from that image, at equal angle steps
// counter-clockwise from the +x axis, where the ray leaves the sphere's
// covered points (or the viewport). Convex up to a third of a pixel.
struct SphereOutline {
    osg::Vec2d centre;
    std::vector<osg::Vec2d> corners;
};

// The polygon within the viewport every point of which looks along a ray that
// meets the sphere of `radius` about the world's origin in front of the eye,
// nearer than the far plane, with `corners` corners; none when the sphere's
// nearest point lies before the near plane, or its centre's image lies
// outside the viewport or a pixel from the outline.
SphereOutline sphereCoveredOutline(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportX,
                                   double viewportY, double viewportWidth, double viewportHeight, double radius,
                                   int corners);

// Triangles (three window points each, counter-clockwise) that cover the box
// (x, y, width, height) but the convex hull of the outline's corners, which
// lies within it: every point of the box outside the hull lies in one of
// them, none inside it.
std::vector<osg::Vec2d> trianglesAroundOutline(const SphereOutline& outline, double x, double y, double width,
                                               double height);

// How far the faces of a shell about the world's origin reach: the least and
// the greatest distance of a point of theirs from the origin, and their
// longest edge.
struct ShellReach {
    double innermost = 0, outermost = 0, longestEdge = 0;
};

// The plane in eye coordinates (a point kept where plane . (x, y, z, 1) >= 0)
// past which, and a face's length before it, every point of the shell's far
// side looks along a ray that meets the sphere of `radius` about the world's
// origin, two pixels inside its outline, before it: a face the plane cuts
// covers only samples behind the sphere. False when there is no such plane,
// or the near plane could cut the sphere.
bool cutBehindSphere(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportWidth,
                     double viewportHeight, double radius, const ShellReach& shell, osg::Vec4d& plane);

// The points (in eye coordinates) that the sphere of `radius` about the
// world's origin hides from the eye: those past the plane of the circle where
// the rays touching it meet it, along rays that meet it two pixels inside its
// outline. The region is convex, so a face all of whose corners it holds
// covers only samples behind the sphere. `of` is false when there is no such
// region in view or the near plane could cut the sphere.
struct PointsBehindSphere {
    osg::Vec3d axis;
    double distance = 0.0, cosCone = 1.0;
    bool of(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportWidth, double viewportHeight,
            double radius);
    bool hides(const osg::Vec3d& eyePoint) const;
};

// The radius of the ball inside the globe's disc when the disc was drawn in
// the frame the state draws; 0 when it was not.
double globeDiscBallIn(const Earth& earth, const osg::State& state);

// How often the globe's disc has worked out, since the scene was made, the
// rows it covers (once for each new view, projection or viewport it is drawn
// with) and the pieces of the viewport around them that the Milky Way is
// drawn in (once for each new set of rows or viewport).
struct GlobeDiscWork {
    unsigned long long rows = 0, pieces = 0;
};
GlobeDiscWork globeDiscWork(const Earth& earth);

// The outline of the ball inside the globe's disc, as drawn in the frame the
// state draws; without corners when the disc was not drawn in it.
const SphereOutline& globeDiscOutlineIn(const Earth& earth, const osg::State& state);

// The Milky Way's drawables (those it has now) draw only around the rows that the globe's disc
// covered in depth in the same frame of the main view: inside it every
// sample of theirs failed the depth test, and a renderer drawing into a
// multisample target shades such fragments all the same. `disc` is the
// disc's drawable.
void drawAroundGlobeDisc(Earth& earth, osg::Drawable* disc);

}  // namespace KST
