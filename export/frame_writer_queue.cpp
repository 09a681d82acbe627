// frame_writer_queue.cpp: the hand-over of the export run's finished frames
// to its writer, on a thread of the writer's own. The run (and the GL context
// it renders with) stays on the UI thread; the writer's conversion, encoding
// and file writing overlap the rendering of the next frames.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "export/export_internal.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// A ring of frame copies: `count` of them from `head` on wait or are being
// written (the one at `head`); the run fills the place after them.
struct FrameWriterQueue::Shared {
    static constexpr int kSlots = kFramesWaiting + 1;
    struct Slot {
        ExportFrameBuffer frame;
        int frameNumber = 0;
    };
    bool writerThread = false;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable changed;
    Slot slots[kSlots];
    int head = 0, count = 0;
    bool stopping = false;
    int failure = 0;
    int written = 0;
    double writingSeconds = 0;
};

FrameWriterQueue::FrameWriterQueue(ExportSink& sink, bool writerThread)
    : sink_(sink), shared_(std::make_unique<Shared>()) {
    shared_->writerThread = writerThread;
}

FrameWriterQueue::~FrameWriterQueue() { drain(); }

void FrameWriterQueue::start(int width, int height) {
    Shared& s = *shared_;
    if (!s.writerThread || s.thread.joinable()) return;
    s.writerThread = false;
    // Without room for the copies, or without a thread, each frame is written at once.
    for (Shared::Slot& slot : s.slots)
        if (!slot.frame.allocate(width, height)) return;
    try {
        s.thread = std::thread([this] { writeLoop(); });
    } catch (const std::system_error&) {
        return;
    }
    s.writerThread = true;
}

int FrameWriterQueue::write(const ExportFrameBuffer& frame, int frameNumber) {
    const auto start = std::chrono::steady_clock::now();
    const int result = sink_.frame(frame, frameNumber);
    const double seconds = secondsSince(start);
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->writingSeconds += seconds;
    if (result != 0) {
        if (shared_->failure == 0) shared_->failure = result;
    } else {
        ++shared_->written;
    }
    return result;
}

void FrameWriterQueue::writeLoop() {
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&s] { return s.stopping || s.count > 0; });
        if (s.count == 0) return;
        Shared::Slot& slot = s.slots[s.head];
        // Behind a failed frame nothing more is written.
        if (s.failure == 0) {
            lock.unlock();
            write(slot.frame, slot.frameNumber);
            lock.lock();
        }
        s.head = (s.head + 1) % Shared::kSlots;
        --s.count;
        s.changed.notify_all();
    }
}

int FrameWriterQueue::handOver(const ExportFrameBuffer& output, int frameNumber) {
    Shared& s = *shared_;
    if (!s.writerThread) {
        if (const int failed = failure()) return failed;
        return write(output, frameNumber);
    }
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto start = std::chrono::steady_clock::now();
    s.changed.wait(lock, [&s] { return s.failure != 0 || s.count < Shared::kSlots; });
    waitingSeconds_ += secondsSince(start);
    if (s.failure != 0) return s.failure;
    // The place after the queued frames is the run's until it is counted in.
    Shared::Slot& slot = s.slots[(s.head + s.count) % Shared::kSlots];
    lock.unlock();
    slot.frame.width = output.width;
    slot.frame.height = output.height;
    slot.frame.pixels.assign(output.pixels.begin(), output.pixels.end());
    slot.frameNumber = frameNumber;
    lock.lock();
    ++s.count;
    s.changed.notify_all();
    return 0;
}

int FrameWriterQueue::failure() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->failure;
}

int FrameWriterQueue::drain() {
    Shared& s = *shared_;
    if (s.thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.stopping = true;
        }
        s.changed.notify_all();
        s.thread.join();
    }
    return failure();
}

int FrameWriterQueue::framesWritten() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->written;
}

bool FrameWriterQueue::writesOnItsThread() const { return shared_->writerThread; }

double FrameWriterQueue::writingSeconds() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->writingSeconds;
}

double FrameWriterQueue::conversionSeconds() const { return sink_.conversionSeconds(); }
