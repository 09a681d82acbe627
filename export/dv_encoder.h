// dv_encoder.h: the program's own DV encoder (IEC 61834, 25 Mbit/s) and raw
// ".dv" files. Pure logic: no FFmpeg here.
//   1. DvPlanes: the encoder's input picture (Y, Cr, Cb planes)
//   2. Pixel conversions from an ExportFrameBuffer
//   3. DvEncoder: one compressed frame per picture
//   4. Frame metadata (header, subcode, VAUX, IDs) and its pack writers
//   5. DvRawFileWriter: frames one after the other in a ".dv" file
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

struct ExportFrameBuffer;

constexpr int32_t kDvWidth = 720;
constexpr int32_t kDvLinesNtsc = 480;              // 525/60, 4:1:1
constexpr int32_t kDvLinesPal = 576;               // 625/50, 4:2:0
constexpr size_t kDvBlockBytes = 80;               // one DIF block
constexpr size_t kDvSequenceBytes = 150 * kDvBlockBytes;
constexpr size_t kDvFrameBytesNtsc = 10 * kDvSequenceBytes;   // 120,000
constexpr size_t kDvFrameBytesPal = 12 * kDvSequenceBytes;    // 144,000
static_assert(kDvFrameBytesNtsc == 120000 && kDvFrameBytesPal == 144000, "DV frame sizes");

// ---- 1. DvPlanes -----------------------------------------------------------------
// Luma (720 per line, all lines), then Cr, then Cb in one buffer. Chroma is
// 180 x 480 (NTSC 4:1:1) or 360 x 288 (PAL 4:2:0), centred on 128.
struct DvPlanes {
    int32_t width = 0;
    int32_t lines = 0;
    std::vector<uint8_t> bytes;

    // Sizes the planes for 720 x 480 or 720 x 576; false for any other size.
    bool allocate(int32_t w, int32_t h);
    bool pal() const { return lines == kDvLinesPal; }
    int32_t chromaWidth() const { return pal() ? width / 2 : width / 4; }
    int32_t chromaLines() const { return pal() ? lines / 2 : lines; }
    size_t lumaBytes() const { return size_t(width) * size_t(lines); }
    size_t chromaBytes() const { return size_t(chromaWidth()) * size_t(chromaLines()); }
    uint8_t* y() { return bytes.data(); }
    uint8_t* cr() { return bytes.data() + lumaBytes(); }
    uint8_t* cb() { return bytes.data() + lumaBytes() + chromaBytes(); }
    const uint8_t* y() const { return bytes.data(); }
    const uint8_t* cr() const { return bytes.data() + lumaBytes(); }
    const uint8_t* cb() const { return bytes.data() + lumaBytes() + chromaBytes(); }
};

// ---- 2. Pixel conversions ----------------------------------------------------------
// Gamma table (256 entries, built once): x < 0.018 linear x 4.5, else x^1.15.
const int32_t* dvGammaTable();
// B,G,R rows to planes with gamma and the BT.601 studio matrix; 4:2:0 chroma
// (width/2 x height/2). dst must hold width x height x 3/2 bytes.
void bgrToYuv420(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height);
// The same with 4:1:1 chroma (width/4 x height).
void bgrToYuv411(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height);
// Converts a rendered frame into planes of the given size (4:2:0 for 576
// lines, 4:1:1 for 480). false, planes untouched, when the frame buffer is not
// exactly the planes' size or its pixel store is short.
bool convertFrameToDvPlanes(const ExportFrameBuffer& frame, DvPlanes& planes);

// ---- 3. DvEncoder ----------------------------------------------------------------------
struct DvEncoder;
// An encoder for 720 x 480 or 720 x 576; null for any other size.
DvEncoder* createDvEncoder(int32_t width, int32_t lines);
void destroyDvEncoder(DvEncoder* encoder);
// Threads that code the segments of a frame (0: one per processor core, at
// most 8); the output is the same for every count. Returns the count in use.
int32_t setDvEncoderThreads(DvEncoder* encoder, int32_t threads);
// Codes one picture into `frame` (120,000 or 144,000 bytes, every byte
// written). frameNumber counts from 0; wide marks 16:9. -1, nothing written,
// when an argument is null or the planes are not the encoder's size; else 0.
int32_t encodeDvFrame(DvEncoder* encoder, const DvPlanes* planes, uint8_t* frame, int32_t frameNumber,
                      int32_t wide);
// Bytes of one compressed frame of the encoder.
size_t dvFrameBytes(const DvEncoder* encoder);
// The recording clock (seconds since 1970 UTC; advances at every whole second of frames).
int64_t dvEncoderClock(const DvEncoder* encoder);

// ---- 4. Frame metadata -------------------------------------------------------------------
// Two-digit binary-coded decimal of 0-99.
uint8_t toBcd(int32_t value);
void writeDvTimecodePack(uint8_t* at, int32_t frameNumber, int32_t fps, int32_t second, int32_t minute,
                         int32_t hour);
void writeDvVauxSourcePack(uint8_t* at, bool pal);
void writeDvVauxSourceControlPack(uint8_t* at, bool wide);
void writeDvRecDatePack(uint8_t* at, int32_t day, int32_t month, int32_t year);
void writeDvRecTimePack(uint8_t* at, int32_t second, int32_t minute, int32_t hour);
// Advances the clock when frameNumber is a multiple of the frame rate, then
// writes header, subcode, VAUX, IDs and audio blocks of every DIF sequence.
void writeDvFrameMetadata(uint8_t* frame, int32_t frameNumber, bool pal, bool wide, int64_t* clock);
// The process-wide subcode sync counter (12 bits, +32 per DIF sequence).
int32_t dvSubcodeSyncCounter();
// The process-wide quantisation number carried from segment to segment.
int32_t dvSegmentQno();

// ---- 5. DvRawFileWriter --------------------------------------------------------------------
// Writes "<path>.part" and renames it over path on close(); destroying an
// unclosed writer removes the temporary file and leaves the target alone.
class DvRawFileWriter {
public:
    DvRawFileWriter();
    ~DvRawFileWriter();
    DvRawFileWriter(const DvRawFileWriter&) = delete;
    DvRawFileWriter& operator=(const DvRawFileWriter&) = delete;
    // Creates the temporary file; false when it cannot be created.
    bool open(const std::filesystem::path& path);
    // Appends one frame of 120,000 or 144,000 bytes; false on a write failure or a wrong size.
    bool writeFrame(const uint8_t* frame, size_t bytes);
    // Flushes and renames over the target; false (temporary removed) on failure.
    bool close();
    int32_t framesWritten() const { return frames_; }

private:
    struct File;
    std::unique_ptr<File> file_;
    int32_t frames_ = 0;
};
