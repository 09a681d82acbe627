// movie_internal.h: what the movie writers of this folder share and nobody
// else sees: the temporary target file, the FFmpeg encode-and-mux stream and
// the RIFF/OpenDML AVI writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "export/export.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// ---- Temporary target ----------------------------------------------------------
// A movie is written to "<target>.part<process id>" in the target's folder and renamed over
// the target once complete.
struct TempMovieFile {
    std::filesystem::path target;
    std::filesystem::path temp;

    void setTarget(const std::filesystem::path& path);
    bool commit();     // rename over the target; false leaves the target untouched
    void discard();    // remove the temporary file
};

// ---- FFmpeg stream -------------------------------------------------------------
struct MovieStreamSettings {
    const char* muxerName = nullptr;     // FFmpeg muxer name; null: chosen by the file name
    int codecId = -1;                    // AV_CODEC_ID_...; -1 the muxer's default video codec
    const char* encoderName = nullptr;   // FFmpeg encoder name; takes precedence over codecId
    int pixelFormat = -1;                // AVPixelFormat; -1 the encoder's first
    MovieRate rate;
    int64_t bitRate = 0;                 // bit/s, 0 the encoder's default
    int width = 0;
    int height = 0;
    int gopSize = 10;                    // frames between key frames, 0 the encoder's default
    int quality = 0;                     // 1-100 fixed quality (qscale), 0 rate control
    int sampleAspectNum = 1, sampleAspectDen = 1;   // a pixel's width : height, as players show it
    void (*tune)(AVCodecContext*) = nullptr;   // codec-specific settings before the encoder opens
};

// Where a stream failed; the AVI facade turns it into its result codes.
enum class MovieStep { None, Muxer, Encoder, EncoderOpen, FileOpen, Header, Memory, Convert,
                       Encode, Write, Trailer, Close, Commit };

// One video stream encoded and muxed into one file. Frames are converted from
// any packed source (real row stride, negative for bottom-up rows) to the
// encoder's pixel format; every frame is submitted once with the time stamp of
// its number in 1/rate units, rescaled to the stream's time base, and the
// encoder is drained at the end.
class FfmpegMovieStream {
public:
    FfmpegMovieStream() = default;
    ~FfmpegMovieStream();   // abandons an unfinished movie
    FfmpegMovieStream(const FfmpegMovieStream&) = delete;
    FfmpegMovieStream& operator=(const FfmpegMovieStream&) = delete;

    // 0, or a negative FFmpeg code (nothing left on disk).
    int open(const std::filesystem::path& target, const MovieStreamSettings& settings);
    // One picture in AVPixelFormat `sourceFormat`; `firstRow` is the top row.
    int writePicture(const uint8_t* firstRow, int width, int height, ptrdiff_t strideBytes,
                     int sourceFormat);
    // Drains, writes the trailer, closes and renames: 0, or a negative code (file removed).
    int finish();
    // Closes and removes the temporary file.
    void abandon();
    int64_t framesWritten() const { return packetsWritten_; }
    MovieStep failedStep() const { return failedStep_; }
    // Seconds writePicture spent converting pictures to the encoder's format.
    double conversionSeconds() const { return conversionSeconds_; }

private:
    int fail(MovieStep step, int code);
    int sendFrame(AVFrame* frame);
    void freeAll();

    TempMovieFile file_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int scalerWidth_ = 0, scalerHeight_ = 0, scalerFormat_ = -1;
    int64_t nextPts_ = 0;
    int64_t packetsWritten_ = 0;
    bool headerWritten_ = false;
    MovieStep failedStep_ = MovieStep::None;
    double conversionSeconds_ = 0;
};

// ---- RIFF AVI with OpenDML indexes ---------------------------------------------------
constexpr uint32_t fourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

struct RiffStreamInfo {
    uint32_t type = 0;          // "vids", "auds", "iavs"
    uint32_t handler = 0;       // "dvsd", or 0
    uint32_t chunkId = 0;       // "00dc", "01wb"...
    uint32_t scale = 1;         // time unit scale / rate seconds
    uint32_t rate = 1;
    uint32_t sampleSize = 0;    // 0 for video, block size for PCM audio
    int16_t frameWidth = 0;
    int16_t frameHeight = 0;
    std::vector<uint8_t> format;  // the "strf" contents
};

// An AVI file: a first "RIFF AVI " part with the legacy "idx1" index, then
// "RIFF AVIX" parts, each part's chunks indexed by "ix##" chunks that one
// "indx" super index per stream points at (OpenDML), so files pass 2 GB.
class RiffAviFile {
public:
    static constexpr uint64_t kDefaultPartLimit = uint64_t(1) << 30;
    static constexpr uint32_t kSuperIndexCapacity = 1024;   // parts: 1 TB at 1 GB per part

    RiffAviFile() = default;
    ~RiffAviFile();   // abandons an unfinished file
    RiffAviFile(const RiffAviFile&) = delete;
    RiffAviFile& operator=(const RiffAviFile&) = delete;

    // Creates the temporary file and writes the headers.
    bool create(const std::filesystem::path& target, const std::vector<RiffStreamInfo>& streams,
                uint32_t microSecPerFrame, int32_t width, int32_t height);
    // Replaces the "strf" contents of a stream by as many bytes.
    bool rewriteFormat(size_t stream, const uint8_t* data, size_t size);
    // One chunk, `duration` in the stream's time units; every chunk is a key frame.
    bool writeChunk(size_t stream, const uint8_t* data, uint32_t size, uint32_t duration);
    // Indexes, headers, rename over the target. false: removed.
    bool finish();
    void abandon();
    bool isOpen() const { return file_ != nullptr; }
    // Size after which a new RIFF part begins (lowered by tests to show the layout).
    void setPartLimit(uint64_t bytes) { partLimit_ = bytes; }

private:
    struct ChunkRef { uint64_t dataPos; uint32_t size; };
    struct SuperEntry { uint64_t offset; uint32_t size; uint32_t duration; };
    struct StreamState {
        RiffStreamInfo info;
        uint64_t strhPos = 0, strfPos = 0, indxPos = 0;
        std::vector<ChunkRef> partChunks;
        std::vector<SuperEntry> superIndex;
        uint64_t partDuration = 0, totalDuration = 0, chunks = 0;
        uint32_t maxChunk = 0;
    };
    struct LegacyEntry { uint32_t chunkId; uint32_t offset; uint32_t size; };

    bool put(const void* data, size_t size);
    bool patch32(uint64_t pos, uint32_t value);
    bool startPart(bool first);
    bool endPart();
    bool fail();

    TempMovieFile target_;
    FILE* file_ = nullptr;
    std::vector<char> ioBuffer_;
    std::vector<StreamState> streams_;
    std::vector<LegacyEntry> legacyIndex_;
    uint64_t pos_ = 0;
    uint64_t partStart_ = 0, moviStart_ = 0;
    uint64_t avihPos_ = 0, dmlhPos_ = 0;
    uint64_t partLimit_ = kDefaultPartLimit;
    uint32_t firstPartFrames_ = 0;
    uint32_t microSecPerFrame_ = 0;
    bool firstPart_ = true;
};

// Little-endian bytes of the RIFF structures.
struct RiffBytes {
    std::vector<uint8_t> bytes;
    RiffBytes& u8(uint8_t v);
    RiffBytes& u16(uint16_t v);
    RiffBytes& u32(uint32_t v);
    RiffBytes& u64(uint64_t v);
    RiffBytes& zeros(size_t n);
};

// The "strf" of an uncompressed or DV video stream: BITMAPINFOHEADER.
std::vector<uint8_t> bitmapInfoHeader(int32_t width, int32_t height, uint16_t bitCount,
                                      uint32_t compression, uint32_t imageSize);
