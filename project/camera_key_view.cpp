/*
 * Keeps one file-local table, with every entry null until the setter replaces it whole.
 */
#include "project/camera_key_view.h"

namespace {

CameraKeyViewServices gCameraKeyView{};

}  // namespace

void setCameraKeyViewServices(const CameraKeyViewServices& services) { gCameraKeyView = services; }
const CameraKeyViewServices& cameraKeyViewServices() { return gCameraKeyView; }
