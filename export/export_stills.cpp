// export_stills.cpp: the current view saved as one picture, and the camera-key
// thumbnails rendered off-screen at one frame of the animation.
#include <vector>

#include "export/export_internal.h"
#include "export/frame_composition.h"
#include "files/files.h"
#include "platform/platform.h"
#include "project/frame_view.h"

namespace {
// The map image renders a few times so that map data and effects settle.
constexpr int kMapImagePasses = 10;
constexpr int kThumbnailPasses = 2;
constexpr float kThumbnailStarPointSize = 0.5f;
}  // namespace

// Each pass renders into the same buffer, so the file holds the last one. The result is 0 even
// when allocation or saving fails; a message is the only sign of failure.
int saveMapImage(const char16_t* path, int imageType) {
    const ProjectHeader& h = projectHeader;
    const FrameViewRequest cameraTrack(FrameView::CameraTrack);   // the picture shows the camera track
    const RenderFlagsRaised raised;
    beginExportRender();
    ExportFrameBuffer frame;
    if (!frame.allocate(h.videoWidth, h.videoHeight)) {
        // Without its frame nothing is rendered, so nothing is saved.
        showExportMessage(kTextNoMemory);
    } else {
        updateExportOverlays(kOverlayInStills);
        if (ExportRenderTarget* target = exportRenderTarget())
            for (int pass = 0; pass < kMapImagePasses; ++pass)
                target->renderFrameWithCamera(frame.pixels.data(), frame.width, frame.height, 0, 0, 1);
        if (!saveBgrImageFile(nativePath(path ? path : u""), frame.pixels.data(), frame.width, frame.height,
                              frame.rowBytes(), imageType, programSettings.jpegQuality, ExportImageType::Bmp))
            showExportMessage(kTextCannotCreate);
    }
    // Also runs after a failed allocation, because beginExportRender has already changed the
    // viewport, route markers and graphics quality.
    endOffscreenRender();
    return 0;
}

// Invalid sizes or a failed allocation return before any flag is raised and leave rgba untouched.
void renderKeyThumbnail(int frame, uint8_t* rgba, int width, int height, int passMode) {
    if (!rgba || width <= 0 || height <= 0) return;
    std::vector<uint8_t> work;
    try {
        // Three bytes a pixel: 160 x 90 takes 43200. The zero fill makes the thumbnail opaque
        // black when there is no render target.
        work.assign(size_t(width) * size_t(height) * 3, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    const ProjectHeader& h = projectHeader;
    const FrameViewRequest cameraTrack(FrameView::CameraTrack);   // the picture shows the camera track
    const RenderFlagsRaised raised;
    ExportRenderTarget* target = exportRenderTarget();
    if (target) target->setPixelAspectRatio(1.0f);
    // Poses count in fields, two a frame, so frame 12 is posed as field 24. One pose serves both
    // passes.
    renderFrameAt(2 * frame, 1);
    // The star size belongs to the shared target, so it is kept here and put back after the
    // passes.
    const float starSize = target ? target->getStarPointSize() : 0.0f;
    if (target) target->setStarPointSize(kThumbnailStarPointSize);
    for (int pass = 0; pass < kThumbnailPasses && target; ++pass) {
        if (h.cameraMode >= 3 && h.cameraMode <= 5 && exportServices().setStillCameraViewpoint) {
            const CameraEditValues& c = cameraEditValues;
            exportServices().setStillCameraViewpoint(c.latitude, c.longitude, c.range, c.azimuth, c.pitch, c.horizon,
                                                     1);
        }
        // Frame 50 at 25 frames a second gives 2.0 seconds; a rate of zero or less gives 0 instead
        // of a division.
        target->setSimulationTime(h.frameRate > 0 ? double(frame) / h.frameRate : 0.0);
        target->renderFrameWithCamera(work.data(), width, height, 0, 0, passMode == 4 ? 0 : 1);
    }
    if (target) target->setStarPointSize(starSize);
    // Widens three bytes to four without reordering: pixel 2 goes from work[6..8] to rgba[8..10],
    // with 255 in rgba[11].
    for (size_t p = 0, n = size_t(width) * size_t(height); p < n; ++p) {
        rgba[4 * p] = work[3 * p];
        rgba[4 * p + 1] = work[3 * p + 1];
        rgba[4 * p + 2] = work[3 * p + 2];
        rgba[4 * p + 3] = 255;
    }
}
