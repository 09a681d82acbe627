// ffmpeg_video_file.cpp: QuickTime and MP4 movies through FfmpegMovieStream.
#include <cmath>
#include <cstdio>
#include <iterator>

#include "export/ffmpeg_calls.h"
#include "export/movie_internal.h"

// Codec choices of the export settings, by FFmpeg codec id (never by number:
// the numbers change between FFmpeg versions).
static const AVCodecID kQuickTimeCodecs[] = {AV_CODEC_ID_PRORES, AV_CODEC_ID_MJPEG, AV_CODEC_ID_MPEG4,
                                             AV_CODEC_ID_H264};
// The position in the table is the choice number, so 0 is H.264 and 1 is MPEG-4. Reordering
// entries would change what existing choices mean.
static const AVCodecID kMp4Codecs[] = {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4};

// A choice outside the table, negative ones included, falls back to ProRes instead of failing.
int quickTimeCodecId(int choice) {
    if (choice < 0 || choice >= int(std::size(kQuickTimeCodecs))) return AV_CODEC_ID_PRORES;
    return kQuickTimeCodecs[choice];
}

int mp4CodecId(int choice) {
    if (choice < 0 || choice >= int(std::size(kMp4Codecs))) return AV_CODEC_ID_H264;
    return kMp4Codecs[choice];
}

// The H.264 rate-control settings of the export: short key-frame interval, no
// B-frames, one reference, the quantiser range 10-51.
static void tuneH264(AVCodecContext* c) {
    // Other codecs keep what open() set, such as its key-frame distance of 10; H.264 gets 5
    // instead.
    if (c->codec_id != AV_CODEC_ID_H264) return;
    c->gop_size = 5;
    c->keyint_min = 5;
    c->max_b_frames = 0;
    c->refs = 1;
    c->qblur = 0.5f;
    c->b_quant_offset = 1.25f;
    c->b_quant_factor = 1.25f;
    c->i_quant_offset = 0.0f;
    c->i_quant_factor = -0.71f;
    c->qmax = 51;
    c->qmin = 10;
    c->max_qdiff = 4;
    c->qcompress = 0.6f;
    c->thread_count = 2;
    // These options belong to the encoder itself, not to the general context. Their results are
    // ignored, so an encoder that lacks one of them still opens.
    if (c->priv_data) {
        ffmpeg().av_opt_set(c->priv_data, "coder", "cabac", 0);     // arithmetic coding
        ffmpeg().av_opt_set(c->priv_data, "b_strategy", "1", 0);
    }
}

FfmpegVideoFile::FfmpegVideoFile() = default;
FfmpegVideoFile::~FfmpegVideoFile() = default;

int32_t FfmpegVideoFile::open(const char* path, int32_t codecId, int32_t pixelFormat, float framesPerSecond,
                              int64_t bitRate, int32_t width, int32_t height) {
    // Cleared before any check, so after a failed open() the write methods answer -1.
    opened_ = false;
    failed_ = false;
    if (!path || !path[0]) return AVERROR(EINVAL);
    MovieStreamSettings s;
    s.codecId = codecId;
    s.pixelFormat = pixelFormat;
    s.rate = movieRateFromFps(framesPerSecond);
    s.bitRate = bitRate;
    s.width = width;
    s.height = height;
    s.gopSize = 10;
    s.tune = tuneH264;
    s.sampleAspectNum = sampleAspectNum_, s.sampleAspectDen = sampleAspectDen_;
    // Replacing the pointer destroys a stream left from an earlier open(), which abandons that
    // movie if it was not closed.
    stream_ = std::make_unique<FfmpegMovieStream>();
    const int r = stream_->open(path, s);
    if (r < 0) {
        stream_.reset();
        return r;
    }
    width_ = width;
    height_ = height;
    opened_ = true;
    return 0;
}

int32_t FfmpegVideoFile::writePacked(const uint8_t* image, int32_t width, int32_t height, int sourceFormat) {
    // Rows are tightly packed at 3 bytes per pixel: a width of 1920 means a stride of 5760 bytes,
    // with no padding allowed for.
    const int r = stream_->writePicture(image, width, height, ptrdiff_t(width) * 3, sourceFormat);
    if (r < 0) {
        std::fputs(stream_->failedStep() == MovieStep::Encode ? "Failed to encode frame\n"
                                                              : "Failed to write packet\n", stderr);
        // The failure sticks: later writes return -1 at once and close() cannot report success.
        failed_ = true;
    }
    return r;
}

// Returns 1 on success, also for a count of 0, and a negative value otherwise. The first picture
// that fails ends the batch, with the earlier ones already handed to the encoder.
int32_t FfmpegVideoFile::writeFrames(const uint8_t* images, int32_t count, int32_t width, int32_t height) {
    if (!opened_ || failed_) return -1;
    if (!images || count < 0 || width <= 0 || height <= 0) return AVERROR(EINVAL);
    // Widened before multiplying, since a 30000 x 30000 picture takes 2,700,000,000 bytes, more
    // than an int32_t holds.
    const size_t imageBytes = size_t(width) * size_t(height) * 3;
    for (int32_t i = 0; i < count; ++i)
        if (const int r = writePacked(images + size_t(i) * imageBytes, width, height, AV_PIX_FMT_RGB24); r < 0)
            return r;
    return 1;
}

int32_t FfmpegVideoFile::writeBgrFrame(const uint8_t* bgr, int32_t width, int32_t height) {
    if (!opened_ || failed_) return -1;
    if (!bgr || width <= 0 || height <= 0) return AVERROR(EINVAL);
    const int r = writePacked(bgr, width, height, AV_PIX_FMT_BGR24);
    return r < 0 ? r : 1;
}

// finish() is called even after a failed write, because it also discards the temporary file then.
// Success is 1, unlike the stream's own 0. A second call finds no stream and returns -1.
int32_t FfmpegVideoFile::close() {
    if (!stream_) return -1;
    const int r = stream_->finish();
    stream_.reset();
    const bool ok = opened_ && !failed_ && r == 0;
    opened_ = false;
    if (ok) return 1;
    return r < 0 ? r : -1;
}

int64_t FfmpegVideoFile::framesWritten() const {
    // The count lives in the stream, so it has to be read before close(), after which it is 0.
    return stream_ ? stream_->framesWritten() : 0;
}

double FfmpegVideoFile::conversionSeconds() const {
    return stream_ ? stream_->conversionSeconds() : 0;
}
