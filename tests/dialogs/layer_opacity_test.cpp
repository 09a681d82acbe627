// The opacity of a map layer over the camera zoom: always, fading in, fading
// out, a fade whose start equals or passes its end, and stored values out of range.
#include "project/layer_opacity.h"

#include <gtest/gtest.h>

TEST(LayerOpacity, FollowsTheModeAndTheZoomPosition) {
    struct Case {
        int32_t mode, start, end, maximum;
        double zoom, expected;
    };
    const Case cases[] = {
        {0, 1161, 3484, 100, 0, 1.0},        {0, 1161, 3484, 40, 4000, 0.4},
        {7, 1161, 3484, 40, 0, 0.4},         // unknown mode: always visible
        {1, 1000, 2000, 100, 999, 0.0},      {1, 1000, 2000, 100, 1000, 0.0},
        {1, 1000, 2000, 100, 1500, 0.5},     {1, 1000, 2000, 50, 1750, 0.375},
        {1, 1000, 2000, 100, 2000, 1.0},     {1, 1000, 2000, 100, 4645, 1.0},
        {2, 1000, 2000, 100, 999, 1.0},      {2, 1000, 2000, 100, 1250, 0.75},
        {2, 1000, 2000, 80, 2000, 0.0},
        // Start equal to end: a step there, no division.
        {1, 1500, 1500, 100, 1499.5, 0.0},   {1, 1500, 1500, 100, 1500, 1.0},
        {2, 1500, 1500, 100, 1499.5, 1.0},   {2, 1500, 1500, 100, 1500, 0.0},
        // Start beyond end: a step at the start.
        {1, 3000, 1000, 100, 2000, 0.0},     {1, 3000, 1000, 100, 3000, 1.0},
        // Stored values out of range are read clamped.
        {0, 0, 0, 0, 100, 0.01},             {0, 0, 0, 250, 100, 1.0},
        {1, -500, 9000, 100, 0, 0.0},        {1, -500, 9000, 100, 4645, 1.0},
        {1, -500, 9000, 100, 4645 / 2.0, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(layerOpacityAt(c.mode, c.start, c.end, c.maximum, c.zoom), c.expected)
            << c.mode << " " << c.start << ".." << c.end << " max " << c.maximum << " at " << c.zoom;
}
