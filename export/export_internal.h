// export_internal.h: what the export run's files share: the writer adapter
// that every driver implements and the run that drives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "animation/animation.h"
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
    // Seconds that frame() spent so far turning frames into the encoder's pixels.
    virtual double conversionSeconds() const { return 0; }
};
constexpr int kSilentFailure = -1;

// The hand-over of finished frames to a writer. With a writer thread the
// frames are written in order on that thread while the run renders the next
// ones; at most `kFramesWaiting` frames wait, each a copy of the output
// buffer, so the run's buffers are free again at once. Without the thread
// (or when it cannot start) every frame is written before handOver returns.
// The first failing frame ends the writing: the frames queued behind it are
// dropped and its result is returned by every later call.
class FrameWriterQueue {
public:
    static constexpr int kFramesWaiting = 2;
    FrameWriterQueue(ExportSink& sink, bool writerThread);
    ~FrameWriterQueue();   // drains
    FrameWriterQueue(const FrameWriterQueue&) = delete;
    FrameWriterQueue& operator=(const FrameWriterQueue&) = delete;

    // Readies the copies of frames of the output size and starts the thread
    // (without room for the copies or without a thread, frames are written at once).
    void start(int width, int height);
    // Writes (or queues) frame `frameNumber`; the writer's failure so far, 0 none.
    int handOver(const ExportFrameBuffer& output, int frameNumber);
    // The writer's failure so far without handing anything over.
    int failure() const;
    // Writes every queued frame and stops the thread; the writer's failure, 0 none.
    int drain();
    int framesWritten() const;
    bool writesOnItsThread() const;
    // Seconds in the writer's frame() (conversion, encoding, file), and the
    // part of them spent in conversion.
    double writingSeconds() const;
    double conversionSeconds() const;
    // Seconds handOver waited for a place in the queue.
    double waitingSeconds() const { return waitingSeconds_; }

private:
    struct Shared;
    void writeLoop();
    int write(const ExportFrameBuffer& frame, int frameNumber);
    ExportSink& sink_;
    std::unique_ptr<Shared> shared_;
    double waitingSeconds_ = 0;
};

// The run protocol around one writer: buffers, progress, frames, editor restore, messages.
int runExport(ExportSink& sink, const char16_t* path);
// The message box of a UI text (nothing for 0).
void showExportMessage(int textId);
// sequenceRenderActive, animationRenderBusy and exportRenderActive raised for
// the holder's lifetime, and the animation's cameraViewRendering with them:
// frames for output are rendered as the camera track sees them.
class RenderFlagsRaised {
public:
    RenderFlagsRaised();
    ~RenderFlagsRaised();
    RenderFlagsRaised(const RenderFlagsRaised&) = delete;
    RenderFlagsRaised& operator=(const RenderFlagsRaised&) = delete;

private:
    CameraViewRenderingHeld cameraView_;
};
