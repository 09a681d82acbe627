// ffmpeg_calls.h: the FFmpeg functions the movie writers call, taken from the
// libraries when a movie first needs them. libavformat, libavcodec, libavutil
// and libswscale with the codec libraries they bring (x264, x265, libvpx,
// dav1d, SRT and some forty more) cost every process that links them some
// 15 MB of resident memory from its start, and only a movie uses them.
// Private to export/.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <string>

struct FfmpegCalls {
    // libavutil
    decltype(&::av_log_set_level) av_log_set_level;
    decltype(&::av_frame_alloc) av_frame_alloc;
    decltype(&::av_frame_free) av_frame_free;
    decltype(&::av_frame_get_buffer) av_frame_get_buffer;
    decltype(&::av_frame_make_writable) av_frame_make_writable;
    decltype(&::av_image_get_linesize) av_image_get_linesize;
    decltype(&::av_opt_set) av_opt_set;
    // libavcodec
    decltype(&::avcodec_find_encoder) avcodec_find_encoder;
    decltype(&::avcodec_find_encoder_by_name) avcodec_find_encoder_by_name;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
    decltype(&::avcodec_free_context) avcodec_free_context;
    decltype(&::avcodec_open2) avcodec_open2;
    decltype(&::avcodec_parameters_from_context) avcodec_parameters_from_context;
    decltype(&::avcodec_send_frame) avcodec_send_frame;
    decltype(&::avcodec_receive_packet) avcodec_receive_packet;
    decltype(&::av_packet_alloc) av_packet_alloc;
    decltype(&::av_packet_free) av_packet_free;
    decltype(&::av_packet_rescale_ts) av_packet_rescale_ts;
    decltype(&::av_codec_iterate) av_codec_iterate;
    decltype(&::av_codec_is_encoder) av_codec_is_encoder;
    // libavformat
    decltype(&::av_guess_format) av_guess_format;
    decltype(&::avformat_alloc_output_context2) avformat_alloc_output_context2;
    decltype(&::avformat_free_context) avformat_free_context;
    decltype(&::avformat_new_stream) avformat_new_stream;
    decltype(&::avformat_write_header) avformat_write_header;
    decltype(&::avformat_query_codec) avformat_query_codec;
    decltype(&::av_interleaved_write_frame) av_interleaved_write_frame;
    decltype(&::av_write_trailer) av_write_trailer;
    decltype(&::avio_open) avio_open;
    decltype(&::avio_closep) avio_closep;
    // libswscale
    decltype(&::sws_getContext) sws_getContext;
    decltype(&::sws_scale) sws_scale;
    decltype(&::sws_freeContext) sws_freeContext;
};

// The functions, the libraries loaded by the first call and kept for the
// process; null when a library or one of them cannot be had, with the reason
// in `problem` (the library's file name and the loader's words).
const FfmpegCalls* ffmpegCalls(std::string* problem = nullptr);
// The table, for code that has had it from ffmpegCalls() before.
inline const FfmpegCalls& ffmpeg() { return *ffmpegCalls(); }
