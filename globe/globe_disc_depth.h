// The globe's disc in depth before the sky behind it is drawn.
#pragma once

namespace osg {
class Camera;
class Drawable;
class Matrixd;
}

namespace KST {

class Earth;

// The sky camera's child that writes the globe's disc into the depth buffer
// alone before the Milky Way (null when the scene has none). Its matrices are
// the main camera's, copied each frame by updateAuxiliaryCameras.
osg::Camera* globeDiscDepth(const Earth& earth);

// A box of window pixels, x and y its lower left corner; empty when width or
// height is 0.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest box found (over a few shapes) of the viewport whose every point
// looks along a ray that meets the sphere of `radius` about the world's origin
// in front of the eye, nearer than the far plane: the box where a sphere's
// drawing covers every sample. Empty when none, or when the sphere's nearest
// point lies before the near plane.
PixelBox sphereCoveredBox(const osg::Matrixd& view, const osg::Matrixd& projection, double viewportX,
                          double viewportY, double viewportWidth, double viewportHeight, double radius);

// The Milky Way's drawables (those it has now) draw only around the box that the globe's disc
// covered in depth in the same frame of the main view: inside it every
// sample of theirs failed the depth test, and a renderer drawing into a
// multisample target shades such fragments all the same. `disc` is the
// disc's drawable.
void drawAroundGlobeDisc(Earth& earth, osg::Drawable* disc);

}  // namespace KST
