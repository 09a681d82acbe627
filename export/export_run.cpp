// export_run.cpp: the run protocol shared by every export driver, the editor
// state around off-screen renders, the service table and the run flags.
//
// Sections
//   1. Services, render target, flags
//   2. Editor state around a render
//   3. The run: buffers, progress, frames, writer hand-over, restoring the editor
#include <chrono>
#include <cmath>
#include <memory>

#include "export/export_internal.h"
#include "export/frame_composition.h"
#include "animation/animation.h"
#include "editor/layout.h"
#include "editor/route_objects.h"
#include "editor/timeline.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "project/frame_view.h"
#include "project/globe_view.h"

// ---- 1. Services, render target, flags ------------------------------------------------------

int32_t exportRenderActive = 0;
int32_t animationRenderBusy = 0;
int32_t realtimePreviewPlaying = 0;

namespace {
ExportServices services;
ExportRenderTarget* renderTarget = nullptr;
ExportRunReport report;
bool writerThreadOn = true;
}  // namespace

void setExportServices(const ExportServices& s) { services = s; }
const ExportServices& exportServices() { return services; }

namespace {
ExportOverlayRows overlays;

void removeOverlaysWith(uint8_t bits) {
    for (int i = 0; i < overlays.count; ++i) {
        const ExportOverlay& o = overlays.rows[i];
        if ((o.shown & bits) == bits && o.remove) o.remove();
    }
}
}  // namespace

void setExportOverlays(ExportOverlayRows rows) { overlays = rows.rows ? rows : ExportOverlayRows{}; }
ExportOverlayRows exportOverlays() { return overlays; }
void updateExportOverlays(ExportOverlayShown where) {
    for (int i = 0; i < overlays.count; ++i) {
        const ExportOverlay& o = overlays.rows[i];
        if ((o.shown & where) != 0 && o.update) o.update();
    }
}
void removeExportOverlays(ExportOverlayShown where) { removeOverlaysWith(where); }
void removeAllExportOverlays() { removeOverlaysWith(0); }
void setExportRenderTarget(ExportRenderTarget* target) { renderTarget = target; }
ExportRenderTarget* exportRenderTarget() { return renderTarget; }
int32_t& sequenceRenderActive() { return trackPositionState.pose.sequenceRenderActive; }
const ExportRunReport& lastExportRunReport() { return report; }
void setExportWriterThread(bool on) { writerThreadOn = on; }
bool exportWriterThread() { return writerThreadOn; }

void showExportMessage(int textId) {
    if (textId > 0 && messageBoxServices().messageRequester)
        messageBoxServices().messageRequester(uiText(textId), kExportMessageFlags);
}

// ---- 2. Editor state around a render ---------------------------------------------------------

void beginOffscreenRender(int width, int height) {
    // Hidden first: moved and sized to the frame while shown, the view would
    // lie over the main window's controls until they are painted again.
    if (services.showPreviewWindow) services.showPreviewWindow(0);
    setPreviewViewport(0, 0, width, height);
    setRouteMarkersShown(0);
    clearViewSelection();
}

void beginExportRender() {
    if (services.applyGraphicsQuality) services.applyGraphicsQuality(programSettings.outputQuality);
    beginOffscreenRender(projectHeader.videoWidth, projectHeader.videoHeight);
}

void endOffscreenRender() {
    // The realtime preview places the 3D view itself: the editor's placement applies in full again.
    if (services.realtimePreviewOpen && services.realtimePreviewOpen()) resetAppliedViewport();
    if (services.applyGraphicsQuality) services.applyGraphicsQuality(programSettings.previewQuality);
    const LayoutRect& editorView = screenLayout.previewViewport;
    setPreviewViewport(editorView.x, editorView.y, editorView.width, editorView.height);
    if (renderTarget) renderTarget->setPixelAspectRatio(1.0f);
    highlightRoute(projectHeader.currentSlot);
    resetParticleSystems();
    if (services.showPreviewWindow) services.showPreviewWindow(1);
}

RenderFlagsRaised::RenderFlagsRaised() {
    sequenceRenderActive() = 1;
    animationRenderBusy = 1;
    exportRenderActive = 1;
}

RenderFlagsRaised::~RenderFlagsRaised() {
    exportRenderActive = 0;
    animationRenderBusy = 0;
    sequenceRenderActive() = 0;
}

// ---- 3. The run ----------------------------------------------------------------------------

namespace {

// The frame and, for stereo modes 1 and 2, a separate output buffer.
struct RunBuffers {
    ExportFrameBuffer frame;
    ExportFrameBuffer stereoOutput;
    ExportFrameBuffer* output = &frame;
};

bool allocateRunBuffers(RunBuffers& b, const ExportRunSetup& setup) {
    if (!b.frame.allocate(setup.width, setup.height)) return false;
    if (setup.stereoMode != 1 && setup.stereoMode != 2) return true;
    if (!b.stereoOutput.allocate(setup.outputWidth, setup.height)) return false;
    b.output = &b.stereoOutput;
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// renderFrameAt, its time counted as the run's posing.
void poseTimed(int fieldIndex, int keyPoseFlag) {
    const auto start = std::chrono::steady_clock::now();
    const double overlaysBefore = overlayRefreshSeconds();
    renderFrameAt(fieldIndex, keyPoseFlag);
    report.posingSeconds += secondsSince(start);
    report.overlaySeconds += overlayRefreshSeconds() - overlaysBefore;
}

// Renders, packs and filters frame `fieldIndex / 2` into the output buffer.
void produceFrame(RunBuffers& b, const ExportRunSetup& setup, int fieldIndex) {
    const bool stereo = setup.stereoMode == 1 || setup.stereoMode == 2;
    for (int pass = 0; pass < (stereo ? 2 : 1); ++pass) {
        if (renderTarget) {
            if (stereo) renderTarget->setStereoMode(4 + pass);
            const double posedBefore = report.posingSeconds;
            const auto start = std::chrono::steady_clock::now();
            renderExportFields(*renderTarget, b.frame, fieldIndex, setup.frameRate, projectHeader.fieldOrder,
                               poseTimed);
            report.renderingSeconds += secondsSince(start) - (report.posingSeconds - posedBefore);
        }
        const auto start = std::chrono::steady_clock::now();
        if (stereo) packStereoEye(b.frame, *b.output, setup.stereoMode, pass);
        report.packingSeconds += secondsSince(start);
    }
    const auto start = std::chrono::steady_clock::now();
    if (programSettings.deinterlaceAllowed == 1 && programSettings.deinterlaceOn == 1)
        deinterlaceFrame(b.output->pixels.data(), b.output->width, b.output->height,
                         programSettings.deinterlaceThreshold, programSettings.deinterlacePower);
    report.packingSeconds += secondsSince(start);
}

// The progress the box shows, also while a frame waits for its map tiles, and
// whether the user has stopped that wait in this frame.
double runPercent = 0.0;
bool tileWaitStopped = false;

// Asked while a frame waits long for its map tiles: the progress box's Cancel
// ends the wait (every field's of the frame), and with it the run.
bool userWaitsForTiles() {
    const MessageBoxServices& boxes = messageBoxServices();
    if (!tileWaitStopped && boxes.updateProgressBox && boxes.updateProgressBox(runPercent) == 1)
        tileWaitStopped = true;
    return !tileWaitStopped;
}

// Frames until the end, a writer failure (its text id returned), Cancel, or a
// frame whose map tiles did not arrive (not rendered into the movie: the run
// stops before it). The frames handed over before Cancel are all written.
int runFrames(RunBuffers& b, const ExportRunSetup& setup, FrameWriterQueue& writer, bool progressOpen) {
    const int64_t fields = 2 * int64_t(totalAnimationFrames());
    if (renderTarget) renderTarget->setPagingWaitGoOn(progressOpen ? userWaitsForTiles : nullptr);
    for (int64_t i = 0; i < fields; i += 2) {
        // A frame the writer failed on ends the run before the next one renders.
        if (const int failure = writer.failure()) return failure;
        runPercent = double(i) * 100.0 / double(fields);
        tileWaitStopped = false;
        if (renderTarget) renderTarget->takePagingIncomplete();
        produceFrame(b, setup, int(i));
        if (renderTarget && renderTarget->takePagingIncomplete()) {
            report.tilesMissing = true;
            break;
        }
        const double waitedBefore = writer.waitingSeconds();
        const auto start = std::chrono::steady_clock::now();
        const int failure = writer.handOver(*b.output, int(i / 2));
        report.handOverSeconds += secondsSince(start);
        report.handOverWaitSeconds += writer.waitingSeconds() - waitedBefore;
        if (failure != 0) return failure;
        if (progressOpen && messageBoxServices().updateProgressBox &&
            messageBoxServices().updateProgressBox(double(i) * 100.0 / double(fields)) == 1) {
            report.cancelled = true;
            break;
        }
    }
    return 0;
}

// The run's frames through the writer, then the writer finished: the run's failure, 0 none.
int writeAllFrames(RunBuffers& b, const ExportRunSetup& setup, ExportSink& sink, bool progressOpen) {
    FrameWriterQueue writer(sink, writerThreadOn);
    writer.start(b.output->width, b.output->height);
    report.writerThread = writer.writesOnItsThread();
    int failure = runFrames(b, setup, writer, progressOpen);
    const auto start = std::chrono::steady_clock::now();
    // The frames queued before the end are written; the first failure among them counts.
    const int writeFailure = writer.drain();
    if (failure == 0) failure = writeFailure;
    report.framesWritten = writer.framesWritten();
    report.writingSeconds = writer.writingSeconds();
    report.conversionSeconds = writer.conversionSeconds();
    // Frames written before missing tiles or Cancel stopped the run stay in a finished file.
    const int finished = sink.finish(failure != 0);
    report.finishingSeconds = secondsSince(start);
    return failure != 0 ? failure : finished;
}

}  // namespace

int runExport(ExportSink& sink, const char16_t* path) {
    report = ExportRunReport{};
    const ProjectHeader& h = projectHeader;
    ExportRunSetup setup;
    setup.path = path ? path : u"";
    setup.frameRate = h.frameRate;
    setup.width = h.videoWidth;
    setup.height = h.videoHeight;
    setup.pixelAspect = int(h.pixelAspect);
    // A rate that is not positive has no frame times: refused before anything exists.
    if (!(std::isfinite(setup.frameRate) && setup.frameRate > 0)) {
        report.errorTextId = kTextEncoderInit;
        showExportMessage(report.errorTextId);
        return 0;
    }
    sink.prepare();
    setup.stereoMode = programSettings.stereoMode;
    setup.outputWidth = setup.stereoMode == 2 ? 2 * setup.width : setup.width;
    RunBuffers buffers;
    if (!allocateRunBuffers(buffers, setup)) {
        report.errorTextId = kTextNoMemory;
        showExportMessage(report.errorTextId);
        return 0;
    }
    const int started = sink.start(setup);
    if (started != 0) {
        report.errorTextId = started > 0 ? started : 0;
        showExportMessage(report.errorTextId);
        return 0;
    }
    const MessageBoxServices& boxes = messageBoxServices();
    const bool progressOpen = boxes.openProgressBox && boxes.openProgressBox(uiText(kTextWritingVideo), 1) == 0;
    int failure = 0;
    // Raised until the run's message has been answered.
    const RenderFlagsRaised raised;
    {
        // The movie's frames show the camera track, whatever the editor shows.
        const FrameViewRequest cameraTrack(FrameView::CameraTrack);
        if (auto stale = timelineServices().markCameraRangeStale) stale();
        beginExportRender();
        float ratio = 1.0f;
        if (renderTarget && pixelAspectRatioOf(setup.pixelAspect, &ratio)) renderTarget->setPixelAspectRatio(ratio);

        failure = writeAllFrames(buffers, setup, sink, progressOpen);
        if (renderTarget) renderTarget->setPagingWaitGoOn(nullptr);
        if (renderTarget && (setup.stereoMode == 1 || setup.stereoMode == 2)) renderTarget->setStereoMode(0);
        if (failure == 0 && report.tilesMissing) failure = kTextMapNotLoaded;

        endOffscreenRender();
    }
    if (progressOpen && boxes.closeProgressBox) boxes.closeProgressBox(0);
    report.errorTextId = failure > 0 ? failure : 0;
    showExportMessage(report.errorTextId);
    return 0;
}
