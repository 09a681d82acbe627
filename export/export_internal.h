// export_internal.h: what the export run's files share: the writer adapter
// that every driver implements and the run that drives it.
#pragma once

#include <cstdint>
#include <string>

#include "export/export_run.h"

// The message box of the run: "Warning" with one "Ok" button.
constexpr int kExportMessageFlags = 0x0a;

// What a driver's writer learns of the run.
struct ExportRunSetup {
    std::u16string path;        // the user's file name (program text)
    double frameRate = 0;
    int width = 0, height = 0;  // the rendered frame
    int outputWidth = 0;        // twice the width for side-by-side full-width stereo
    int stereoMode = 0;
    int pixelAspect = 0;
};

// A writer behind the run. Results: 0 success, a UI text id (> 0) to show, or
// kSilentFailure (the run ends without a message).
class ExportSink {
public:
    virtual ~ExportSink() = default;
    // Before the buffers exist: adjusts the program settings the writer cannot honour.
    virtual void prepare() {}
    // Creates the movie (or readies the sequence).
    virtual int start(const ExportRunSetup& setup) = 0;
    // Writes frame `frameNumber` (B,G,R rows, top first, output width x height).
    virtual int frame(const ExportFrameBuffer& output, int frameNumber) = 0;
    // Ends the movie; afterFailure: a frame failed (the movie is abandoned, the result ignored).
    virtual int finish(bool afterFailure) = 0;
};
constexpr int kSilentFailure = -1;

// The run protocol around one writer: buffers, progress, frames, editor restore, messages.
int runExport(ExportSink& sink, const char16_t* path);
// The message box of a UI text (nothing for 0).
void showExportMessage(int textId);
// sequenceRenderActive, animationRenderBusy and exportRenderActive together, with
// the animation's cameraViewRendering raised for the same time.
void raiseRenderFlags();
void lowerRenderFlags();
