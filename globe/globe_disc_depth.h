// The globe's disc in depth before the sky behind it is drawn.
#pragma once

namespace osg {
class Camera;
}

namespace KST {

class Earth;

// The sky camera's child that writes the globe's disc into the depth buffer
// alone before the Milky Way (null when the scene has none). Its matrices are
// the main camera's, copied each frame by updateAuxiliaryCameras.
osg::Camera* globeDiscDepth(const Earth& earth);

}  // namespace KST
