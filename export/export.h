// export.h: movie and image export: the frame every writer takes, and the
// movie writers (all written over FFmpeg or a small RIFF writer of our own).
//
// Sections
//   1. ExportFrameBuffer: one rendered frame, 24-bit, top row first, B,G,R
//   2. Frame rates as exact fractions
//   3. FfmpegVideoFile: QuickTime and MP4 movies
//   4. AVI facade (theAviWriter): aviOpen, aviAddFrame, aviClose, aviLastError
//   5. WmvWriter: Windows Media files (ASF with FFmpeg's WMV encoder)
//   6. DV library: DV in AVI, types 1 ("iavs") and 2 ("vids" + PCM silence)
//   7. AVI library: uncompressed BGR AVI (OpenDML beyond 1 GB)
//
// Every writer writes to a temporary file beside the target and renames it
// over the target only when the movie was finished without a failure, so a
// failed export never leaves a half-written file under the chosen name and
// never destroys an older file of that name. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/dv_encoder.h"   // 8. the DV encoder and raw ".dv" files

struct AVCodecContext;

// ---- 1. ExportFrameBuffer ----------------------------------------------------
// width x height pixels of 3 bytes (blue, green, red), rows from top to bottom,
// packed without gaps (row stride = width x 3).
struct ExportFrameBuffer {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    // Sizes the buffer (contents zero); false when the size is not positive or too large.
    bool allocate(int32_t w, int32_t h);
    size_t rowBytes() const { return size_t(width) * 3; }
    uint8_t* row(int32_t y) { return pixels.data() + size_t(y) * rowBytes(); }
    const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * rowBytes(); }
};

// ---- 2. Frame rates -----------------------------------------------------------
// A frame rate as frames per `den` seconds: 25/1, 30000/1001 (29.97), 60/1.
struct MovieRate {
    int32_t num = 0;
    int32_t den = 0;
    bool valid() const { return num > 0 && den > 0; }
};
// The exact rate a project's rate stands for: whole rates as n/1, the NTSC
// family (23.976, 29.97, 59.94...) as n*1000/1001, others in 1/1000 steps.
// Not finite, zero or negative gives an invalid rate.
MovieRate movieRateFromFps(double fps);

// Bit rate of a quality choice 0-5 (2, 5, 10, 20, 50, 100 Mbit/s); any other
// choice gives `outOfRange` (10 Mbit/s for WMV, 100 Mbit/s for QuickTime and MP4).
int64_t videoQualityBitRate(int quality, int64_t outOfRange);

// ---- 3. FfmpegVideoFile ---------------------------------------------------------
// FFmpeg codec id (AV_CODEC_ID_...) of the QuickTime codec choice
// (0 ProRes, 1 MJPEG, 2 MPEG-4 part 2, 3 H.264, other ProRes).
int quickTimeCodecId(int choice);
// FFmpeg codec id of the MP4 codec choice (0 H.264, 1 MPEG-4 part 2, other H.264).
int mp4CodecId(int choice);

class FfmpegMovieStream;

// One QuickTime or MP4 movie (the container follows the file name): open,
// writeFrames for every frame in display order, close, destroy.
class FfmpegVideoFile {
public:
    FfmpegVideoFile();
    ~FfmpegVideoFile();
    FfmpegVideoFile(const FfmpegVideoFile&) = delete;
    FfmpegVideoFile& operator=(const FfmpegVideoFile&) = delete;

    // Creates the movie. codecId: an FFmpeg codec id, -1 the container's default;
    // pixelFormat: an FFmpeg pixel format, -1 the encoder's first; bitRate in bit/s,
    // 0 or less the encoder's default. 0, or a negative FFmpeg error code / -1.
    int32_t open(const char* path, int32_t codecId, int32_t pixelFormat, float framesPerSecond,
                 int64_t bitRate, int32_t width, int32_t height);
    // The shape of the pixels the movie states, width : height (1 : 1 unless
    // set), for the movies opened after.
    void setSampleAspect(int32_t num, int32_t den) { sampleAspectNum_ = num, sampleAspectDen_ = den; }
    // Writes `count` packed R,G,B images lying back to back, each width x height x 3
    // bytes, top row first (another size is scaled bicubically to the movie size).
    // 1 when all were written, else the negative code of the first failure (-1 not open).
    int32_t writeFrames(const uint8_t* images, int32_t count, int32_t width, int32_t height);
    // Writes one packed B,G,R image, top row first, as the export renders it
    // (converted to the movie's pixels without an R,G,B copy); results as writeFrames.
    int32_t writeBgrFrame(const uint8_t* bgr, int32_t width, int32_t height);
    // Drains the encoder, writes the trailer and puts the file in place: 1 on success,
    // else a negative code (the movie then is not put in place). Also after a failed frame.
    int32_t close();
    // Frames that reached the container so far.
    int64_t framesWritten() const;
    // Seconds spent converting frames to the encoder's pixel format so far.
    double conversionSeconds() const;

private:
    // One packed picture of AVPixelFormat `sourceFormat`; a failure is kept.
    int writePacked(const uint8_t* image, int32_t width, int32_t height, int sourceFormat);
    std::unique_ptr<FfmpegMovieStream> stream_;
    bool opened_ = false;
    bool failed_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t sampleAspectNum_ = 1, sampleAspectDen_ = 1;
};

// ---- 4. AVI facade ---------------------------------------------------------------
// AVI result codes (HRESULT style, 0 success).
enum : int32_t {
    AVIERR_OK = 0,
    REGDB_E_CLASSNOTREG = int32_t(0x80040154),
    AVIERR_UNSUPPORTED = int32_t(0x80044065),
    AVIERR_BADFORMAT = int32_t(0x80044066),
    AVIERR_MEMORY = int32_t(0x80044067),
    AVIERR_INTERNAL = int32_t(0x80044068),
    AVIERR_BADFLAGS = int32_t(0x80044069),
    AVIERR_BADPARAM = int32_t(0x8004406A),
    AVIERR_BADSIZE = int32_t(0x8004406B),
    AVIERR_BADHANDLE = int32_t(0x8004406C),
    AVIERR_FILEREAD = int32_t(0x8004406D),
    AVIERR_FILEWRITE = int32_t(0x8004406E),
    AVIERR_FILEOPEN = int32_t(0x8004406F),
    AVIERR_COMPRESSOR = int32_t(0x80044070),
    AVIERR_NOCOMPRESSOR = int32_t(0x80044071),
    AVIERR_READONLY = int32_t(0x80044072),
    AVIERR_NODATA = int32_t(0x80044073),
    AVIERR_BUFFERTOOSMALL = int32_t(0x80044074),
    AVIERR_CANTCOMPRESS = int32_t(0x80044075),
    AVIERR_USERABORT = int32_t(0x800440C6),
    AVIERR_ERROR = int32_t(0x800440C7),
};
// UI text id of an AVI result code (769 "Success" ... 790 "unknown avi result code").
int aviErrorTextId(int32_t code);

// The codec choice of an AVI movie, filled by the compression chooser.
struct AviCompressOptions {
    char encoderName[32] = {};   // FFmpeg encoder name; empty: uncompressed BGR frames
    int32_t quality = 0;         // 0-100, 0 the encoder's default
    int32_t keyFrameEvery = 0;   // frames between key frames, 0 the encoder's default
    int64_t bitRate = 0;         // bit/s, 0 the encoder's default
};
// Shows the compression chooser over `parentWindow`; false when the user cancels.
using AviCodecChooser = bool (*)(void* parentWindow, AviCompressOptions* options);
// Installs the chooser that aviOpen shows (none: the cleared options, uncompressed).
void setAviCodecChooser(AviCodecChooser chooser);
// Names of the FFmpeg video encoders the AVI container can carry (for the chooser).
std::vector<std::string> listAviEncoders();

class QuillmarchAVI {
public:
    virtual ~QuillmarchAVI();
    // See aviOpen.
    bool openMovie(const char16_t* fileName, int32_t width, int32_t height, int32_t bitCount,
                   int32_t framesPerSecond, void* parentWindow, uint8_t showDialog);
    // See aviAddFrame.
    bool addFrame(const uint8_t* pixels);
    // See aviClose.
    bool close();
    int32_t lastError() const { return lastError_; }
    void setLastError(int32_t code) { lastError_ = code; }

private:
    std::unique_ptr<FfmpegMovieStream> file_;
    bool firstFrame_ = false;
    void* parentWindow_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t lastError_ = AVIERR_OK;
    void dropFile();
};
// The one process-wide AVI writer; one AVI movie is written at a time.
extern QuillmarchAVI theAviWriter;

// Creates the AVI (24 bits, whole frames per second > 0); with showDialog 1 the
// options are cleared and the chooser asked. false: nothing open, see aviLastError.
bool aviOpen(const char16_t* fileName, int32_t width, int32_t height, int32_t bitCount,
             int32_t framesPerSecond, void* parentWindow, uint8_t showDialog);
// Adds one ExportFrameBuffer of the opened size. false: the movie was abandoned
// (do not call aviClose), see aviLastError.
bool aviAddFrame(const uint8_t* pixels);
// Finishes the movie and puts it in place; false (see aviLastError) when that failed.
bool aviClose();
// The last result code recorded by the facade.
int32_t aviLastError();

// ---- 5. WmvWriter ------------------------------------------------------------------
// The profile template: nine "%d" for bit rate, bit rate, frame time (100 ns),
// then width, height three times.
extern const char16_t WmvProfileXml[];
// The template filled with the values above.
std::u16string fillWmvProfile(int32_t bitRate1, int32_t bitRate2, int32_t frameTime100ns,
                              int32_t width, int32_t height);

enum class WmvWriterState : int32_t { Closed = 0, Opened = 1, Writing = 2, Count };

constexpr int32_t kWmvFail = int32_t(0x80004005);   // E_FAIL

// One Windows Media movie: construct, appendFrame per frame, finish (or destroy).
class WmvWriter {
public:
    WmvWriter(const char16_t* fileName, double framesPerSecond, const char16_t* profileText);
    // Finishes the movie when finish() was not called (its result is then lost).
    ~WmvWriter();
    WmvWriter(const WmvWriter&) = delete;
    WmvWriter& operator=(const WmvWriter&) = delete;

    // One frame, bottom row first, packed rows, 24 bits B,G,R. 0 or kWmvFail.
    int32_t appendFrame(int32_t width, int32_t height, const uint8_t* pixels, int32_t bitCount);
    // Ends the writing and puts the file in place: 0, or kWmvFail (nothing put in place).
    int32_t finish();
    WmvWriterState state() const { return state_; }
    const char16_t* errorText() const { return errorText_; }
    void setErrorText(const char16_t* text);

private:
    using FrameFunction = int32_t (WmvWriter::*)(int32_t, int32_t, const uint8_t*, int32_t);
    int32_t rejectRawFrame(int32_t width, int32_t height, const uint8_t* pixels, int32_t bitCount);
    int32_t startRawFrame(int32_t width, int32_t height, const uint8_t* pixels, int32_t bitCount);
    int32_t writeRawFrame(int32_t width, int32_t height, const uint8_t* pixels, int32_t bitCount);
    bool beginWriting();
    int32_t fail(const char16_t* text);
    void release();

    static const FrameFunction kRawFrameFunctions[int(WmvWriterState::Count)];
    std::unique_ptr<FfmpegMovieStream> stream_;
    std::string path_;
    double framesPerSecond_ = 0;
    int64_t bitRate_ = 0;
    int32_t keyFrameSpacing100ns_ = 0;
    int32_t profileWidth_ = 0;
    int32_t profileHeight_ = 0;
    int32_t framesWritten_ = 0;
    uint64_t nextSampleTime_ = 0;   // milliseconds
    WmvWriterState state_ = WmvWriterState::Closed;
    bool failed_ = false;
    char16_t errorText_[260] = {};
};

// ---- 6. DV library --------------------------------------------------------------------
// DV frames are 144,000 bytes (625/50, PAL) or 120,000 bytes (525/60, NTSC).
struct DvAviWriter;
struct DvAudioEncoder;

// Readies the library: 0.
int DVLibInit();
void DVLibExit();
// Creates a DV AVI: typeFlag 0 type 1 (one interleaved "iavs" stream), 1 type 2
// ("vids" dvsd plus 48 kHz stereo PCM silence). 0, or -1 (nothing created).
int AVIWriterCreate(DvAviWriter** writer, const char16_t* path, int typeFlag, int reserved,
                    int frameSize);
// Appends one DV frame of the created size: 0, or -1 (the file is then abandoned).
int AVIWriterWrite(DvAviWriter* writer, const uint8_t* dvFrame);
// Finishes the file and frees the writer: 0 when the file was put in place, else -1.
int AVIWriterDelete(DvAviWriter* writer);
// Creates an encoder of silent DV audio for frames of `frameSize` (48,000 Hz only): 0 or -1.
int DVAudioEncoderCreate(DvAudioEncoder** encoder, int frameSize, int sampleRate);
// Copies `in` to `out` (may be the same) with silent 16-bit stereo audio blocks: 0 or -1.
int DVAudioEncodeSilence(DvAudioEncoder* encoder, const uint8_t* in, uint8_t* out);
void DVAudioEncoderDelete(DvAudioEncoder* encoder);

// ---- 7. AVI library ------------------------------------------------------------------
struct LibAviFile;
// Creates an uncompressed 24-bit AVI; null on failure.
LibAviFile* LibAVIOpen(const char16_t* path, int32_t width, int32_t height, float framesPerSecond);
// Adds one ExportFrameBuffer of the opened size: 0, or -1 (the file is then abandoned).
int LibAVIAddFrame(LibAviFile* file, const uint8_t* pixels, int32_t width, int32_t height);
// Finishes the file, puts it in place and frees the handle: 0, or -1.
int LibAVIClose(LibAviFile* file);
