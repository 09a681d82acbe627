// ffmpeg_movie_stream.cpp: one video stream encoded with libavcodec and muxed
// with libavformat into a temporary file that is renamed into place at the end.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "export/ffmpeg_calls.h"
#include "export/movie_internal.h"

// Encodes a run of pictures into one video stream and puts the movie in place only when everything
// has succeeded. open() builds muxer, encoder, frame and file header in that order; each
// writePicture() fills the one shared frame, stamps it and hands it to sendFrame(), and finish()
// drains the encoder through the same path before the trailer. The first failing step is kept in
// failedStep_ and blocks further pictures until the next open(). A stream destroyed before
// finish() loses its temporary file.
FfmpegMovieStream::~FfmpegMovieStream() {
    abandon();
}

// Only the first failure is recorded, so a follow-up error cannot hide its cause. The result is
// negative even for a code of 0 or more, such as the 0 rows sws_scale may report, so callers can
// rely on r < 0.
int FfmpegMovieStream::fail(MovieStep step, int code) {
    if (failedStep_ == MovieStep::None) failedStep_ = step;
    return code < 0 ? code : AVERROR_UNKNOWN;
}

void FfmpegMovieStream::freeAll() {
    if (format_) {
        // Freeing the format context does not close its file, so the file is closed first, while
        // format_ still leads to it.
        if (format_->pb) ffmpeg().avio_closep(&format_->pb);
        ffmpeg().avformat_free_context(format_);
        format_ = nullptr;
    }
    // Nothing was made (nor FFmpeg loaded) for a stream never opened.
    if (codec_) ffmpeg().avcodec_free_context(&codec_);
    if (frame_) ffmpeg().av_frame_free(&frame_);
    if (packet_) ffmpeg().av_packet_free(&packet_);
    if (scaler_) ffmpeg().sws_freeContext(scaler_);
    // sws_freeContext takes the pointer by value, unlike the calls above that null it themselves.
    // Without this line a second freeAll() would free the scaler twice.
    scaler_ = nullptr;
    // The stream belongs to the format context and went with it, so only the pointer is cleared.
    stream_ = nullptr;
    headerWritten_ = false;
}

void FfmpegMovieStream::abandon() {
    // Must be read before freeAll(), which clears format_. The temporary file is discarded only if
    // this stream had it open, and only after it is closed.
    const bool hadFile = format_ && format_->pb;
    freeAll();
    if (hadFile) file_.discard();
}

// A non-empty name wins over the codec id, and a negative id means the muxer's default video
// codec. The result can be null or, by name, an encoder for something other than video; open()
// checks for both.
static const AVCodec* findMovieEncoder(const MovieStreamSettings& s, const AVOutputFormat* muxer) {
    if (s.encoderName && s.encoderName[0]) return ffmpeg().avcodec_find_encoder_by_name(s.encoderName);
    const AVCodecID id = s.codecId < 0 ? muxer->video_codec : AVCodecID(s.codecId);
    if (id == AV_CODEC_ID_NONE) return nullptr;
    return ffmpeg().avcodec_find_encoder(id);
}

static void applyRateControl(AVCodecContext* c, const MovieStreamSettings& s) {
    if (s.bitRate > 0) {
        c->bit_rate = s.bitRate;
        c->rc_max_rate = s.bitRate;
        // The field is an int, hence the cap. A rate of 8,000,000 gives a tolerance of 800,000.
        c->bit_rate_tolerance = int(std::min<int64_t>(s.bitRate / 10, INT32_MAX));
        c->rc_buffer_size = 10000000;
    }
    if (s.quality > 0) {
        // 100 is the finest quantiser (1), 1 the coarsest (31).
        const int q = 31 - (std::min(s.quality, 100) - 1) * 30 / 99;
        // In whole numbers, quality 50 gives 31 - 49 * 30 / 99 = 31 - 14 = 17. The flag makes the
        // encoder work from global_quality, which is in lambda units, hence the factor.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * q;
    }
    if (s.gopSize > 0) c->gop_size = s.gopSize;
}

int FfmpegMovieStream::open(const std::filesystem::path& target, const MovieStreamSettings& s) {
    // Reopening drops an unfinished movie, along with its temporary file, before any new state is
    // set.
    abandon();
    failedStep_ = MovieStep::None;
    // The libraries come with the first movie; without them there is no encoder.
    if (!ffmpegCalls()) return fail(MovieStep::Encoder, AVERROR_ENCODER_NOT_FOUND);
    // FFmpeg's own chatter stays out of the program's output; failures come back as codes.
    static const bool quiet = (ffmpeg().av_log_set_level(AV_LOG_FATAL), true);
    (void)quiet;
    nextPts_ = 0;
    packetsWritten_ = 0;
    if (!s.rate.valid() || s.width <= 0 || s.height <= 0) return fail(MovieStep::Encoder, AVERROR(EINVAL));
    file_.setTarget(target);
    const std::string tempName = file_.temp.string();
    // Without a muxer name the container is guessed from the target's name, not from the temporary
    // one that is actually written.
    const AVOutputFormat* muxer = s.muxerName ? ffmpeg().av_guess_format(s.muxerName, nullptr, nullptr)
                                              : ffmpeg().av_guess_format(nullptr, target.string().c_str(), nullptr);
    if (!muxer) return fail(MovieStep::Muxer, AVERROR_MUXER_NOT_FOUND);
    int r = ffmpeg().avformat_alloc_output_context2(&format_, muxer, nullptr, tempName.c_str());
    if (r < 0 || !format_) return fail(MovieStep::Memory, r);
    const AVCodec* encoder = findMovieEncoder(s, muxer);
    if (!encoder || encoder->type != AVMEDIA_TYPE_VIDEO) {
        freeAll();
        return fail(MovieStep::Encoder, AVERROR_ENCODER_NOT_FOUND);
    }
    AVPixelFormat pixelFormat = AVPixelFormat(s.pixelFormat);
    // A negative format takes the encoder's first listed one, or YUV420P if it lists none.
    if (s.pixelFormat < 0) pixelFormat = encoder->pix_fmts ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    stream_ = ffmpeg().avformat_new_stream(format_, nullptr);
    codec_ = ffmpeg().avcodec_alloc_context3(encoder);
    frame_ = ffmpeg().av_frame_alloc();
    packet_ = ffmpeg().av_packet_alloc();
    if (!stream_ || !codec_ || !frame_ || !packet_) {
        freeAll();
        return fail(MovieStep::Memory, AVERROR(ENOMEM));
    }
    codec_->width = s.width;
    codec_->height = s.height;
    codec_->pix_fmt = pixelFormat;
    // The time base is the inverse of the rate, so one tick is one frame: 30000/1001 frames per
    // second gives ticks of 1001/30000 s. writePicture() can therefore count timestamps up by one.
    codec_->time_base = AVRational{s.rate.den, s.rate.num};
    codec_->framerate = AVRational{s.rate.num, s.rate.den};
    codec_->sample_aspect_ratio = s.sampleAspectNum > 0 && s.sampleAspectDen > 0
                                      ? AVRational{s.sampleAspectNum, s.sampleAspectDen}
                                      : AVRational{1, 1};
    applyRateControl(codec_, s);
    // Such containers keep the codec headers in the file header rather than in the stream. The
    // encoder has to know this before it is opened.
    if (muxer->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Runs after the general settings, so it can override them, and before avcodec_open2, which
    // reads them.
    if (s.tune) s.tune(codec_);
    r = ffmpeg().avcodec_open2(codec_, encoder, nullptr);
    if (r < 0) {
        freeAll();
        return fail(MovieStep::EncoderOpen, r);
    }
    // Copied after opening, because the encoder produces its header data only then.
    r = ffmpeg().avcodec_parameters_from_context(stream_->codecpar, codec_);
    if (r < 0) {
        freeAll();
        return fail(MovieStep::Memory, r);
    }
    // This is a request; avformat_write_header may choose another time base, which is why
    // sendFrame() rescales each packet.
    stream_->time_base = codec_->time_base;
    stream_->sample_aspect_ratio = codec_->sample_aspect_ratio;
    stream_->avg_frame_rate = codec_->framerate;
    stream_->r_frame_rate = codec_->framerate;
    frame_->format = pixelFormat;
    frame_->width = s.width;
    frame_->height = s.height;
    r = ffmpeg().av_frame_get_buffer(frame_, 0);
    if (r < 0) {
        freeAll();
        return fail(MovieStep::Memory, r);
    }
    // Muxers with this flag do their own output, so pb stays null and abandon() has no file to
    // discard.
    if (!(muxer->flags & AVFMT_NOFILE)) {
        r = ffmpeg().avio_open(&format_->pb, tempName.c_str(), AVIO_FLAG_WRITE);
        if (r < 0) {
            freeAll();
            return fail(MovieStep::FileOpen, r);
        }
    }
    r = ffmpeg().avformat_write_header(format_, nullptr);
    if (r < 0) {
        // The temporary file may exist by now, so abandon() is used here where the earlier
        // failures needed only freeAll().
        abandon();
        return fail(MovieStep::Header, r);
    }
    headerWritten_ = true;
    return 0;
}

// Sends one frame (null drains) and writes every packet that comes out.
int FfmpegMovieStream::sendFrame(AVFrame* frame) {
    int r = ffmpeg().avcodec_send_frame(codec_, frame);
    if (r < 0) return fail(MovieStep::Encode, r);
    for (;;) {
        r = ffmpeg().avcodec_receive_packet(codec_, packet_);
        // EAGAIN means the encoder wants more input before giving another packet, EOF that
        // draining is complete. Both are normal ends, so a frame may well yield no packet at all.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
        if (r < 0) return fail(MovieStep::Encode, r);
        // One tick of the codec's time base is one frame, so this must come before the rescaling.
        // From 1/25 to 1/12800, for example, a duration of 1 becomes 512.
        if (packet_->duration == 0) packet_->duration = 1;
        ffmpeg().av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        r = ffmpeg().av_interleaved_write_frame(format_, packet_);   // takes the packet's reference
        if (r < 0) return fail(MovieStep::Write, r);
        ++packetsWritten_;
    }
}

int FfmpegMovieStream::writePicture(const uint8_t* firstRow, int width, int height,
                                    ptrdiff_t strideBytes, int sourceFormat) {
    // Bad arguments and calls in the wrong state are refused without recording a failed step, so a
    // bad picture alone does not end the movie.
    if (!headerWritten_ || failedStep_ != MovieStep::None) return AVERROR(EINVAL);
    if (!firstRow || width <= 0 || height <= 0) return AVERROR(EINVAL);
    // The encoder may still hold a reference to the previous picture's buffer. This gives the
    // frame a buffer of its own in that case, so the copy below cannot alter a picture still being
    // encoded.
    int r = ffmpeg().av_frame_make_writable(frame_);
    if (r < 0) return fail(MovieStep::Memory, r);
    const auto converting = std::chrono::steady_clock::now();
    const AVPixelFormat source = AVPixelFormat(sourceFormat);
    const uint8_t* srcPlanes[4] = {firstRow, nullptr, nullptr, nullptr};
    const int srcStrides[4] = {int(strideBytes), 0, 0, 0};
    if (source == codec_->pix_fmt && width == codec_->width && height == codec_->height) {
        // Only plane 0 is copied, which is the whole picture for packed formats such as RGB24.
        // Rows go one by one because the frame's line size may include padding.
        const size_t rowBytes = size_t(ffmpeg().av_image_get_linesize(source, width, 0));
        for (int y = 0; y < height; ++y)
            std::memcpy(frame_->data[0] + ptrdiff_t(y) * frame_->linesize[0], firstRow + y * strideBytes, rowBytes);
    } else {
        // One scaler per source size and format (not per frame).
        if (!scaler_ || scalerWidth_ != width || scalerHeight_ != height || scalerFormat_ != sourceFormat) {
            ffmpeg().sws_freeContext(scaler_);
            scaler_ = ffmpeg().sws_getContext(width, height, source, codec_->width, codec_->height, codec_->pix_fmt,
                                     SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            scalerWidth_ = width;
            scalerHeight_ = height;
            scalerFormat_ = sourceFormat;
        }
        if (!scaler_) return fail(MovieStep::Convert, AVERROR(EINVAL));
        r = ffmpeg().sws_scale(scaler_, srcPlanes, srcStrides, 0, height, frame_->data, frame_->linesize);
        if (r <= 0) return fail(MovieStep::Convert, r);
    }
    conversionSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - converting).count();
    // The number is used up even if encoding then fails, but no picture is accepted after such a
    // failure.
    frame_->pts = nextPts_++;
    return sendFrame(frame_);
}

int FfmpegMovieStream::finish() {
    if (!headerWritten_) {
        abandon();
        return failedStep_ == MovieStep::None ? AVERROR(EINVAL) : AVERROR_UNKNOWN;
    }
    int r = 0;
    // After an earlier failure neither draining nor the trailer is attempted; the file is going to
    // be discarded anyway.
    if (failedStep_ == MovieStep::None) r = sendFrame(nullptr);
    if (r == 0 && failedStep_ == MovieStep::None) {
        r = ffmpeg().av_write_trailer(format_);
        if (r < 0) r = fail(MovieStep::Trailer, r);
    }
    if (r < 0 || failedStep_ != MovieStep::None) {
        abandon();
        return r < 0 ? r : AVERROR_UNKNOWN;
    }
    // Closed here rather than in freeAll(), which ignores the result: buffered data is flushed
    // now, and a full disk may show only at this point. The rename in commit() has to wait until
    // the file is closed.
    r = ffmpeg().avio_closep(&format_->pb);
    freeAll();
    if (r < 0) {
        file_.discard();
        return fail(MovieStep::Close, r);
    }
    if (!file_.commit()) return fail(MovieStep::Commit, AVERROR(EIO));
    return 0;
}
