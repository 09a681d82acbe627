// commands_camera_keys.h: what the camera-key push buttons share with tests.
#pragma once

#include <cstdint>

// The track time (0 .. 20,000) of a camera key set at `frame` of `totalFrames`;
// computed in 64 bits, 0 when the animation has no frames.
double cameraKeyTrackTime(int32_t frame, int32_t totalFrames);
