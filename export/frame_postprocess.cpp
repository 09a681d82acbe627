// frame_postprocess.cpp: what happens to a rendered frame before its writer
// sees it: the field pair of an interlaced frame, stereo packing, the
// deinterlace blend, and the pixel aspects handed to the globe and overlays.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "export/export_run.h"

namespace {

// Storage aspect / display aspect by pixelAspect 0..5. HDV's is the
// single-precision value one step below 0.75 that the globe has always had.
const float kPixelAspectRatios[] = {1.0f, 0.9375f, 0.703125f, 1.125f, 0.84375f, 0.74999994f};
// Display aspect of a pixel by pixelAspect 0..5 (the overlays' divisor).
const float kDisplayPixelAspects[] = {1.0f, 1.0666667f, 1.4222222f, 0.8888889f, 1.1851852f, 1.3333334f};
// The same pixel shapes as the fractions a movie file states (width : height
// of a pixel), the display aspects above to seven places.
const SampleAspect kSampleAspects[] = {{1, 1}, {16, 15}, {64, 45}, {8, 9}, {32, 27}, {4, 3}};
static_assert(sizeof kPixelAspectRatios == sizeof kDisplayPixelAspects, "one entry per choice");
static_assert(std::size(kSampleAspects) == std::size(kPixelAspectRatios), "one entry per choice");
constexpr int kPixelAspectCount = int(sizeof kPixelAspectRatios / sizeof kPixelAspectRatios[0]);

// One field's render: capture mode and field flag.
struct FieldRender {
    int captureMode, fieldFlag;
};
const FieldRender kProgressive = {0, 0};
// First and second field of each interlaced order: upper first (2) and lower first (1).
const FieldRender kUpperFirst[2] = {{2, 1}, {1, 0}};
const FieldRender kLowerFirst[2] = {{1, 1}, {2, 0}};

int maxChannelDifference(const uint8_t* a, const uint8_t* b) {
    const int d0 = std::abs(int(a[0]) - int(b[0]));
    const int d1 = std::abs(int(a[1]) - int(b[1]));
    const int d2 = std::abs(int(a[2]) - int(b[2]));
    return std::max(d0, std::max(d1, d2));
}

// The blend of the deinterlace filter on pixels of `bytes` bytes (3 channels blended).
void deinterlaceRows(uint8_t* pixels, int width, int height, int bytes, int threshold, int power) {
    if (!pixels || width <= 0 || height < 3) return;
    const size_t stride = size_t(width) * bytes;
    const int own = 200 - power;
    for (int y = 0; y + 2 < height; ++y) {
        uint8_t* upper = pixels + size_t(y) * stride;
        const uint8_t* middle = upper + stride;
        uint8_t* lower = upper + 2 * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t* u = upper + size_t(x) * bytes;
            const uint8_t* m = middle + size_t(x) * bytes;
            uint8_t* l = lower + size_t(x) * bytes;
            if (maxChannelDifference(u, m) >= threshold)
                for (int c = 0; c < 3; ++c) u[c] = uint8_t((u[c] * own + m[c] * power) / 200);
            if (maxChannelDifference(l, m) >= threshold)
                for (int c = 0; c < 3; ++c) l[c] = uint8_t((m[c] * power + l[c] * own) / 200);
        }
    }
}

}  // namespace

bool pixelAspectRatioOf(int pixelAspect, float* ratio) {
    if (pixelAspect < 0 || pixelAspect >= kPixelAspectCount || !ratio) return false;
    *ratio = kPixelAspectRatios[pixelAspect];
    return true;
}

float displayPixelAspectOf(int pixelAspect) {
    if (pixelAspect < 1 || pixelAspect >= kPixelAspectCount) return 1.0f;
    return kDisplayPixelAspects[pixelAspect];
}

SampleAspect sampleAspectOf(int pixelAspect) {
    return pixelAspect < 0 || pixelAspect >= kPixelAspectCount ? SampleAspect{1, 1} : kSampleAspects[pixelAspect];
}

void renderExportFields(ExportRenderTarget& target, ExportFrameBuffer& frame, int fieldIndex, double frameRate,
                        int fieldOrder, FieldPoser pose) {
    const int w = frame.width, h = frame.height;
    uint8_t* bgr = frame.pixels.data();
    // One render per field, waiting for its map tiles: the frame that ends the
    // wait is drawn after the last tile merged, and the capture is taken from it.
    const auto renderField = [&](int i, const FieldRender& f) {
        if (pose) pose(i, 0);
        target.setSimulationTime(double(i) / (2.0 * frameRate));
        target.renderFrameWithCamera(bgr, w, h, f.captureMode, f.fieldFlag, 1);
    };
    if (fieldOrder == 0) {
        renderField(fieldIndex, kProgressive);
        return;
    }
    const FieldRender* order = fieldOrder == 2 ? kUpperFirst : kLowerFirst;
    renderField(fieldIndex, order[0]);
    // Both fields of a frame share its shadow maps.
    target.keepShadowMaps(true);
    renderField(fieldIndex + 1, order[1]);
    target.keepShadowMaps(false);
}

void packStereoEye(const ExportFrameBuffer& frame, ExportFrameBuffer& output, int stereoMode, int pass) {
    const int w = frame.width, h = std::min(frame.height, output.height);
    if (stereoMode == 2) {
        if (output.width < 2 * w) return;
        for (int y = 0; y < h; ++y)
            std::memcpy(output.row(y) + size_t(pass) * w * 3, frame.row(y), size_t(w) * 3);
        return;
    }
    if (stereoMode != 1) return;
    const int half = std::min(w, output.width) / 2;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = frame.row(y);
        uint8_t* dst = output.row(y) + size_t(pass) * half * 3;
        for (int x = 0; x < half; ++x)
            for (int c = 0; c < 3; ++c) dst[3 * x + c] = uint8_t((src[6 * x + c] + src[6 * x + 3 + c]) >> 1);
    }
}

void deinterlaceFrame(uint8_t* bgr, int width, int height, int threshold, int power) {
    deinterlaceRows(bgr, width, height, 3, threshold, power);
}

int deinterlaceFrame32(uint8_t* bgra, int width, int height, int threshold, int power) {
    deinterlaceRows(bgra, width, height, 4, threshold, power);
    return height - 2;
}
