// The frame state of the posing, the published head-object pose and the
// operations on scene objects installed by the scene.
#include "animation/frame_pose.h"

uint32_t startTimeStamp = 0;
HeadObjectPose headObjectPose;

namespace {
FramePose gOwnFramePose;
FramePose* gFramePose = &gOwnFramePose;
SceneObjectServices gSceneObjects{};
}  // namespace

FramePose& framePose() { return *gFramePose; }
void useFramePose(FramePose* storage) { gFramePose = storage ? storage : &gOwnFramePose; }

void setSceneObjectServices(const SceneObjectServices& services) { gSceneObjects = services; }
const SceneObjectServices& sceneObjectServices() { return gSceneObjects; }
