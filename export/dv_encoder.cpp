// dv_encoder.cpp: the frame driver of the DV encoder and the macroblock
// gathering. A frame is 10 (525/60) or 12 (625/50) DIF sequences of 27 video
// segments; each segment is five shuffled macroblocks coded at one
// quantisation number into five 80-byte DIF blocks (dv_segment.cpp).
//   1. Macroblock gathering (625/50 and 525/60)
//   2. Workers: segments are coded on several threads
//   3. The encoder and its frame driver
#include "export/dv_encoder.h"
#include "export/dv_internal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <emmintrin.h>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

using namespace kst_dv;

namespace {

constexpr int kSegmentsPerSequence = 27;
constexpr int kSegmentsPerUnit = 9;   // work handed to one thread at a time
static_assert(kSegmentsPerSequence % kSegmentsPerUnit == 0, "units do not cross sequences");
constexpr int kMaxThreads = 8;

// Carried from segment to segment and from one export to the next.
int32_t gSegmentQno = 0;

// ---- 1. Macroblock gathering --------------------------------------------------------

// Eight rows of eight samples, centred on 0.
void copyBlock(int16_t* dst, const uint8_t* plane, int32_t stride, int32_t x, int32_t y) {
    const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
    for (int r = 0; r < 8; ++r) {
        const uint8_t* row = plane + size_t(y + r) * size_t(stride) + size_t(x);
        const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * r), _mm_sub_epi16(v, centre));
    }
}

// Superblock row and column of macroblock i of segment (s, k).
void superblockOf(int i, int s, int n, int* row, int* col) {
    static const int kRowOffset[5] = {2, 6, 8, 0, 4};
    static const int kCol[5] = {2, 1, 3, 0, 4};
    *row = (s + kRowOffset[i]) % n;
    *col = kCol[i];
}

using Samples = int16_t[kSegmentBlocks][64];

void gatherPal(const DvPlanes& p, int s, int k, Samples& blocks) {
    for (int i = 0; i < 5; ++i) {
        int row, col;
        superblockOf(i, s, 12, &row, &col);
        const int q = k / 3;
        const int t = (q % 2 == 0) ? k % 3 : 2 - k % 3;
        const int x = 144 * col + 16 * q;
        const int y = 48 * row + 16 * t;
        int16_t (*b)[64] = blocks + 6 * i;
        copyBlock(b[0], p.y(), p.width, x, y);
        copyBlock(b[1], p.y(), p.width, x + 8, y);
        copyBlock(b[2], p.y(), p.width, x, y + 8);
        copyBlock(b[3], p.y(), p.width, x + 8, y + 8);
        copyBlock(b[4], p.cr(), p.chromaWidth(), x / 2, y / 2);
        copyBlock(b[5], p.cb(), p.chromaWidth(), x / 2, y / 2);
    }
}

void gatherNtsc(const DvPlanes& p, int s, int k, Samples& blocks) {
    static const int kColumnX[5] = {0, 128, 288, 416, 576};
    const int cw = p.chromaWidth();
    for (int i = 0; i < 5; ++i) {
        int row, col;
        superblockOf(i, s, 10, &row, &col);
        int16_t (*b)[64] = blocks + 6 * i;
        if (col == 4 && k >= 24) {
            // Right edge: 16 x 16 luma, chroma 4 wide and 16 high folded into 8 x 8.
            const int x = 704, y = 48 * row + 16 * (k - 24);
            copyBlock(b[0], p.y(), p.width, x, y);
            copyBlock(b[1], p.y(), p.width, x + 8, y);
            copyBlock(b[2], p.y(), p.width, x, y + 8);
            copyBlock(b[3], p.y(), p.width, x + 8, y + 8);
            const uint8_t* planes[2] = {p.cr(), p.cb()};
            for (int c = 0; c < 2; ++c)
                for (int r = 0; r < 8; ++r)
                    for (int j = 0; j < 8; ++j) {
                        const int line = y + r + (j < 4 ? 0 : 8);
                        b[4 + c][8 * r + j] = int16_t(int(planes[c][size_t(line) * size_t(cw) + 176 + (j & 3)]) - 128);
                    }
            continue;
        }
        const int m = (col == 1 || col == 3) ? k + 3 : k;
        const int q = m / 6;
        const int t = (q % 2 == 0) ? m % 6 : 5 - m % 6;
        const int x = kColumnX[col] + 32 * q;
        const int y = 48 * row + 8 * t;
        for (int j = 0; j < 4; ++j) copyBlock(b[j], p.y(), p.width, x + 8 * j, y);
        copyBlock(b[4], p.cr(), cw, x / 4, y);
        copyBlock(b[5], p.cb(), cw, x / 4, y);
    }
}

// Bytes of the five DIF blocks of segment k of sequence s: video blocks
// 5k .. 5k+4, behind the header, subcode and VAUX blocks and one audio block
// in every 16.
void segmentBlocks(uint8_t* frame, int s, int k, uint8_t* dif[5]) {
    uint8_t* sequence = frame + size_t(s) * kDvSequenceBytes;
    for (int i = 0; i < 5; ++i) {
        const int v = 5 * k + i;
        dif[i] = sequence + size_t(6 + 16 * (v / 15) + 1 + v % 15) * kDvBlockBytes;
    }
}

// ---- 2. Workers ---------------------------------------------------------------------------

// Helper threads that join the calling thread in one job. The job hands out
// its work itself; a helper that wakes after the work is gone stays out, and
// the caller waits only for the helpers that joined.
class SegmentWorkers {
public:
    // Starts up to `helpers` threads; fewer when the system refuses more.
    explicit SegmentWorkers(int helpers) {
        try {
            for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { serve(); });
        } catch (...) {   // no more threads: the ones started do the work
        }
    }
    ~SegmentWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    int threads() const { return int(threads_.size()) + 1; }
    void run(const std::function<void()>& job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &job;
            open_ = true;
            ++generation_;
        }
        wake_.notify_all();
        job();
        std::unique_lock<std::mutex> lock(mutex_);
        open_ = false;
        done_.wait(lock, [this] { return active_ == 0; });
        job_ = nullptr;
    }

private:
    void serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (open_ && generation_ != seen); });
            if (stop_) return;
            seen = generation_;
            const std::function<void()>* job = job_;
            ++active_;
            lock.unlock();
            (*job)();
            lock.lock();
            if (--active_ == 0) done_.notify_one();
        }
    }
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void()>* job_ = nullptr;
    uint64_t generation_ = 0;
    int active_ = 0;      // helpers inside the job
    bool open_ = false;   // the job still takes helpers
    bool stop_ = false;
};

} // namespace

// ---- 3. The encoder ----------------------------------------------------------------------------

struct DvEncoder {
    int32_t width = 0;
    int32_t lines = 0;
    int32_t sequences = 0;
    int64_t clock = 0;
    DvSegment single;                         // the segment in work on one thread
    // Several threads: every segment of the frame, the QNO each started its
    // search from and chose there, and the QNO each was coded at last frame.
    std::vector<DvSegment> segments;
    std::vector<int8_t> guessStart, guessQno, qno;
    std::unique_ptr<SegmentWorkers> workers;
    std::atomic<int32_t> nextUnit{0};
};

namespace {

void gatherSegment(const DvEncoder& e, const DvPlanes& planes, int s, int k, Samples& samples) {
    if (e.lines == kDvLinesPal) gatherPal(planes, s, k, samples);
    else gatherNtsc(planes, s, k, samples);
}

void encodeVideoOneThread(DvEncoder& e, const DvPlanes& planes, uint8_t* frame) {
    alignas(16) Samples samples;
    int32_t q = gSegmentQno;
    for (int s = 0; s < e.sequences; ++s) {
        for (int k = 0; k < kSegmentsPerSequence; ++k) {
            uint8_t* dif[5];
            segmentBlocks(frame, s, k, dif);
            gatherSegment(e, planes, s, k, samples);
            analyseDvSegment(samples, e.single);
            q = chooseDvSegmentQno(e.single, q);
            codeDvSegment(e.single, q, dif);
        }
    }
    gSegmentQno = q;
}

// The QNO of each segment starts from the one before it, a serial chain. The
// threads take units of segments and code each at the QNO searched from a
// guess: the chain within the unit, its first segment starting from last
// frame's QNO of the segment before. The chain is then followed on one
// thread: a segment whose start matches its guess has the QNO found (same
// start, same counts, same result), any other searches again and, when its
// QNO differs, is coded again. The output is that of one thread, byte for byte.
void encodeVideoThreads(DvEncoder& e, const DvPlanes& planes, uint8_t* frame) {
    const int32_t units = e.sequences * kSegmentsPerSequence / kSegmentsPerUnit;
    const int32_t firstQno = gSegmentQno;
    e.nextUnit = 0;
    e.workers->run([&] {
        alignas(16) Samples samples;
        for (int32_t u; (u = e.nextUnit++) < units;) {
            int32_t q = u == 0 ? firstQno : e.qno[size_t(u * kSegmentsPerUnit - 1)];
            for (int32_t g = u * kSegmentsPerUnit; g < (u + 1) * kSegmentsPerUnit; ++g) {
                const int s = g / kSegmentsPerSequence, k = g % kSegmentsPerSequence;
                DvSegment& segment = e.segments[size_t(g)];
                uint8_t* dif[5];
                segmentBlocks(frame, s, k, dif);
                gatherSegment(e, planes, s, k, samples);
                analyseDvSegment(samples, segment);
                e.guessStart[size_t(g)] = int8_t(q);
                q = chooseDvSegmentQno(segment, q);
                e.guessQno[size_t(g)] = int8_t(q);
                codeDvSegment(segment, q, dif);
            }
        }
    });
    int32_t q = firstQno;
    for (size_t g = 0; g < e.segments.size(); ++g) {
        q = q == e.guessStart[g] ? e.guessQno[g] : chooseDvSegmentQno(e.segments[g], q);
        e.qno[g] = int8_t(q);
        if (q != e.guessQno[g]) {
            uint8_t* dif[5];
            segmentBlocks(frame, int(g) / kSegmentsPerSequence, int(g) % kSegmentsPerSequence, dif);
            codeDvSegment(e.segments[g], q, dif);
        }
    }
    gSegmentQno = q;
}

} // namespace

DvEncoder* createDvEncoder(int32_t width, int32_t lines) {
    if (width != kDvWidth || (lines != kDvLinesNtsc && lines != kDvLinesPal)) return nullptr;
    DvEncoder* e = new (std::nothrow) DvEncoder;
    if (!e) return nullptr;
    e->width = width;
    e->lines = lines;
    e->sequences = lines == kDvLinesNtsc ? 10 : 12;
    setDvEncoderThreads(e, 0);
    return e;
}

void destroyDvEncoder(DvEncoder* encoder) { delete encoder; }

int32_t setDvEncoderThreads(DvEncoder* encoder, int32_t threads) {
    if (!encoder) return 0;
    if (threads <= 0) threads = int32_t(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, kMaxThreads);
    encoder->workers.reset();
    encoder->segments.clear();
    if (threads > 1) {
        try {
            const size_t count = size_t(encoder->sequences) * kSegmentsPerSequence;
            encoder->segments.resize(count);
            encoder->guessStart.assign(count, 0);
            encoder->guessQno.assign(count, 0);
            encoder->qno.assign(count, 0);
            encoder->workers = std::make_unique<SegmentWorkers>(threads - 1);
        } catch (...) {
            encoder->workers.reset();
        }
        if (!encoder->workers || encoder->workers->threads() == 1) {
            encoder->workers.reset();
            encoder->segments.clear();
        }
    }
    return encoder->workers ? encoder->workers->threads() : 1;
}


size_t dvFrameBytes(const DvEncoder* encoder) {
    return encoder ? size_t(encoder->sequences) * kDvSequenceBytes : 0;
}

int64_t dvEncoderClock(const DvEncoder* encoder) { return encoder ? encoder->clock : 0; }

int32_t dvSegmentQno() { return gSegmentQno; }

int32_t encodeDvFrame(DvEncoder* encoder, const DvPlanes* planes, uint8_t* frame, int32_t frameNumber,
                      int32_t wide) {
    if (!encoder || !planes || !frame) return -1;
    if (planes->width != encoder->width || planes->lines != encoder->lines ||
        planes->bytes.size() != planes->lumaBytes() + 2 * planes->chromaBytes())
        return -1;
    const bool pal = encoder->lines == kDvLinesPal;
    if (encoder->workers) encodeVideoThreads(*encoder, *planes, frame);
    else encodeVideoOneThread(*encoder, *planes, frame);
    writeDvFrameMetadata(frame, frameNumber, pal, wide != 0, &encoder->clock);
    return 0;
}
