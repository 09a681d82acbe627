// layer_opacity.h: how visible an additional map or flag layer is at a camera
// zoom position, from the layer's visibility settings.
#pragma once

#include <cstdint>

// Zoom positions run 0 .. kLayerZoomPositions on the camera zoom slider's scale.
constexpr int32_t kLayerZoomPositions = 4645;
enum LayerVisibilityMode : int32_t { kLayerAlwaysVisible = 0, kLayerFadeIn = 1, kLayerFadeOut = 2 };

// The layer's opacity 0 .. 1 at zoom position `zoom`. Mode 0: the maximum
// visibility (percent). Fade in: nothing below `start`, the full maximum from
// `end` on, the share (zoom - start) / (end - start) of it in between; fade
// out the reverse. With `start` at or beyond `end` the fade is a step at
// `start`. Positions are read clamped to 0 .. 4645, the maximum to 1 .. 100;
// any other mode counts as always visible.
double layerOpacityAt(int32_t mode, int32_t start, int32_t end, int32_t maximum, double zoom);
