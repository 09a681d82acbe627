// The screen box of the rays that meet the sky's sphere, against every ray of
// a fine grid of pixels tested as the sky's shader tests it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sky/atmosphere/atmosphere.h"

namespace {

constexpr double kRadius = 6.736e6;  // the sky's top from far out
constexpr double kTan15 = 0.2679491924311227;
constexpr double kAspect = 16.0 / 9.0;

struct BoxCase {
    const char* what;
    double centre[3];     // eye coordinates: x right, y up, looking along -z
    double frustum[4];    // x = f[0] x/depth + f[1], y = f[2] y/depth + f[3]
    bool bounded;
};

const double kPlain[4] = {1.0 / (kTan15 * kAspect), 0.0, 1.0 / kTan15, 0.0};

const BoxCase kCases[] = {
    {"whole globe ahead", {0.0, 0.0, -3.2 * 6.378e6}, {kPlain[0], 0, kPlain[2], 0}, true},
    {"whole globe right and up", {4.0e6, 2.5e6, -2.6e7}, {kPlain[0], 0, kPlain[2], 0}, true},
    {"globe far away", {-1.0e7, 3.0e6, -2.0e8}, {kPlain[0], 0, kPlain[2], 0}, true},
    {"shifted frustum", {1.0e6, -2.0e6, -2.2e7}, {kPlain[0], 0.2, kPlain[2], -0.15}, true},
    {"wide frustum", {3.0e6, 0.0, -1.2e7}, {0.5, 0.0, 0.9, 0.0}, true},
    {"globe off the left edge", {-2.0e7, 0.0, -2.0e7}, {kPlain[0], 0, kPlain[2], 0}, true},
    {"globe across the bottom edge", {0.0, -8.0e6, -2.0e7}, {kPlain[0], 0, kPlain[2], 0}, true},
    {"eye inside the sky", {0.0, -6.5e6, -1.0e6}, {kPlain[0], 0, kPlain[2], 0}, false},
    {"globe beside the eye", {1.2e7, 0.0, -1.0e6}, {kPlain[0], 0, kPlain[2], 0}, false},
    {"globe behind the eye", {0.0, 0.0, 2.0e7}, {kPlain[0], 0, kPlain[2], 0}, false},
};

// The ray through (x, y) meets the sphere as the shader decides it: it does
// not point away from the centre and passes within the radius.
bool rayMeetsSphere(const BoxCase& c, double x, double y) {
    double d[3] = {(x - c.frustum[1]) / c.frustum[0], (y - c.frustum[3]) / c.frustum[2], -1.0};
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& v : d) v /= n;
    const double along = c.centre[0] * d[0] + c.centre[1] * d[1] + c.centre[2] * d[2];
    const double distance2 = c.centre[0] * c.centre[0] + c.centre[1] * c.centre[1] + c.centre[2] * c.centre[2];
    return along >= 0.0 && along * along - distance2 + kRadius * kRadius >= 0.0;
}

// Every pixel on the screen whose ray meets the sphere lies in the box, and
// the box, clipped to the screen, lies within a grid step of the extent of
// those rays over a grid twice the screen's size (where the sphere's
// outline, cut by the screen's edges, is seen whole).
TEST(AtmosphereScreenBox, HoldsEveryRayThatMeetsTheSphereAndLittleElse) {
    constexpr int kSteps = 1280;  // grid steps across twice the screen each way
    constexpr double kStep = 4.0 / kSteps;
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.what);
        double box[4] = {9, 9, 9, 9};
        const bool bounded = KST::skySphereScreenBox(c.centre, kRadius, c.frustum, box);
        ASSERT_EQ(bounded, c.bounded);
        if (!bounded) continue;
        int onScreen = 0, outside = 0;
        double seen[4] = {9, -9, 9, -9};  // the extent of the rays that meet it
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; j <= kSteps; ++j) {
                const double x = -2.0 + i * kStep, y = -2.0 + j * kStep;
                if (!rayMeetsSphere(c, x, y)) continue;
                seen[0] = std::min(seen[0], x), seen[1] = std::max(seen[1], x);
                seen[2] = std::min(seen[2], y), seen[3] = std::max(seen[3], y);
                if (std::abs(x) > 1.0 || std::abs(y) > 1.0) continue;
                ++onScreen;
                outside += x < box[0] || x > box[1] || y < box[2] || y > box[3];
            }
        }
        EXPECT_EQ(outside, 0) << "of " << onScreen << " rays on the screen that meet the sphere";
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(box[k], -1.0) << k;
            EXPECT_LE(box[k], 1.0) << k;
            EXPECT_NEAR(box[k], std::clamp(seen[k], -1.0, 1.0), 1.01 * kStep) << k;
        }
        if (!onScreen) {
            EXPECT_TRUE(box[0] == box[1] || box[2] == box[3]) << "a box around no ray";
        }
    }
}

}  // namespace
