// overlay_layout.cpp: placement, orientation, profile scale and safe-area mask
// of the screen overlays.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/animation.h"
#include "export/export_run.h"
#include "export/overlay_layout.h"

namespace {

// The profile scale's rows: first matching span test (d + margin < limit)
// gives the chart's lower offset s, rounding q, range and label step.
struct ScaleRow {
    // In each row of the table below the margin is offset plus rounding and the limit equals the
    // range, so lowering the base still leaves the maximum under the chart's top. A span of 50
    // fails 54 < 20 and 60 < 40, then passes 70 < 100.
    double margin, limit;
    int32_t offset, rounding, range, step;
};
// Keep the rows ascending, since the first match wins: they serve spans below 16, 30, 80, 160,
// 300, 800, 1600, 3600 and 5000.
const ScaleRow kProfileScaleRows[] = {
    {4, 20, 2, 2, 20, 5},          {10, 40, 5, 5, 40, 10},       {20, 100, 10, 10, 100, 25},
    {40, 200, 20, 20, 200, 50},    {100, 400, 50, 50, 400, 100}, {200, 1000, 100, 100, 1000, 250},
    {400, 2000, 200, 200, 2000, 500}, {400, 4000, 200, 200, 4000, 1000}, {1000, 6000, 500, 500, 6000, 1500},
};
// Serves spans from 5000 up; its margin and limit are not read. The maximum may lie above this
// range, which profileFillHeight absorbs by clamping.
const ScaleRow kProfileScaleLast = {0, 0, 500, 500, 10000, 2500};

constexpr double kModelReferenceWidth = 720.0;
constexpr double kProfileReferenceHeight = 1080.0;
constexpr double kRoseTiltFactor = 0.6666;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

OverlayPlacement overlayPosition(int posX, int posY, int viewportWidth, int viewportHeight, bool exporting,
                                 int pixelAspect) {
    OverlayPlacement p;
    p.y = double(100 - posY) * viewportHeight / 100.0;
    if (exporting) p.y /= double(displayPixelAspectOf(pixelAspect));
    p.x = double(posX) * viewportWidth / 100.0;
    return p;
}

OverlayPlacement modelPlacement(int posX, int posY, int size, double modelRadius, int viewportWidth,
                                int viewportHeight, bool exporting, int pixelAspect) {
    OverlayPlacement p = overlayPosition(posX, posY, viewportWidth, viewportHeight, exporting, pixelAspect);
    const double s2 = 2.0 * size;
    // The size enters squared, so doubling it quadruples the scale. Width 1440, size 50 and radius
    // 100 give 2 x 10000 / 20000 = 1.
    p.scale = modelRadius > 0 ? (viewportWidth / kModelReferenceWidth) * s2 * s2 / (200.0 * modelRadius) : 1.0;
    return p;
}

OverlayPlacement profilePlacement(int posX, int posY, int size, int viewportWidth, int viewportHeight,
                                  bool exporting, int pixelAspect) {
    OverlayPlacement p = overlayPosition(posX, posY, viewportWidth, viewportHeight, exporting, pixelAspect);
    p.scale = viewportHeight / kProfileReferenceHeight * size / 100.0;
    return p;
}

RoseOrientation compassRoseOrientation(double headingDeg, double pitchDeg) {
    // The tilt is held as a vector along X and turned by the heading, which splits it between X
    // and Y. At heading 0 a pitch of 45 stays whole on X, as about -30 degrees.
    const double tilt = pitchDeg * kRoseTiltFactor * (-kPi / 180.0);
    Vec3 v{tilt, 0.0, 0.0};
    rotateAboutZ(&v, -headingDeg);
    return {v.x * 180.0 / kPi, v.y * 180.0 / kPi, headingDeg};
}

ProfileScale profileScaleFor(double minimum, double maximum) {
    const double span = maximum - minimum;
    const ScaleRow* row = &kProfileScaleLast;
    for (const ScaleRow& r : kProfileScaleRows)
        if (span + r.margin < r.limit) {
            row = &r;
            break;
        }
    // A minimum of 123.7 with offset and rounding 10 gives 113, then 110. The clamp keeps low
    // ground from giving a base below 0.
    int32_t base = int32_t(std::trunc(minimum)) - row->offset;
    base = std::max(base, 0);
    base -= base % row->rounding;
    return {base, row->range, row->step};
}

int profileSampleOfColumn(int column, int count) {
    if (count <= 0) return 0;
    // Column 819 reads sample 19975. In a shorter path the columns past its end repeat the last
    // sample.
    const int sample = int(kProfileSamplesPerColumn * column);
    return std::clamp(sample, 0, count - 1);
}

int profileColumnAt(double drawPosition) {
    // The negated test also sends NaN to column 0, before it can reach the cast to int.
    if (!(drawPosition > 0)) return 0;
    return std::min(int(drawPosition / kProfileSamplesPerColumn), kProfileColumns - 1);
}

double profileFillHeight(double height, const ProfileScale& scale) {
    // 199 is the last of the 200 rows counted from 0. With base 110 and range 100, a height of 160
    // fills 99.5.
    if (scale.range <= 0) return 0;
    return std::clamp((height - scale.base) * 199.0 / scale.range, 0.0, 199.0);
}

double trueTerrainHeight(double exaggeratedM, int heightExaggerationPercent) {
    if (heightExaggerationPercent <= 0) return exaggeratedM;
    return exaggeratedM * 100.0 / heightExaggerationPercent;
}

int safeAreaPercentClamped(int percent) { return std::clamp(percent, 0, 50); }

void drawSafeAreaMask(uint8_t* rgba, int width, int height, int percent) {
    if (!rgba || width <= 0 || height <= 0) return;
    std::memset(rgba, 0, size_t(width) * size_t(height) * 4);
    const int p = safeAreaPercentClamped(percent);
    // Multiplying before the integer division keeps the precision: 10 % of 1920 x 1080 gives 192
    // columns and 108 rows.
    const int bandRows = p * height / 100, bandColumns = p * width / 100;
    const auto shade = [rgba, width](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) rgba[(size_t(y) * width + x) * 4 + 3] = 128;
    };
    for (int y = 0; y < height; ++y) {
        if (y < bandRows || y >= height - bandRows) {
            shade(y, 0, width);
        } else {
            shade(y, 0, bandColumns);
            shade(y, width - bandColumns, width);
        }
    }
}
