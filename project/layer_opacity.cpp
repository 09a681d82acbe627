/*
 * Turns a layer's fade settings and a zoom position into an opacity.
 */
#include "project/layer_opacity.h"

#include <algorithm>

double layerOpacityAt(int32_t mode, int32_t start, int32_t end, int32_t maximum, double zoom) {
    start = std::clamp(start, 0, kLayerZoomPositions);
    end = std::clamp(end, 0, kLayerZoomPositions);
    const double full = std::clamp(maximum, 1, 100) / 100.0;
    if (mode != kLayerFadeIn && mode != kLayerFadeOut) return full;
    double share;   // of the fade in
    if (zoom < start) share = 0;
    else if (zoom >= end) share = 1;
    else share = (zoom - start) / double(end - start);   // start <= zoom < end: end > start
    // With start 1000, end 2000, maximum 80 and zoom 1250, fade in gives 0.2 and fade out 0.6.
    return full * (mode == kLayerFadeIn ? share : 1 - share);
}
