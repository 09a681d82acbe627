// The FFmpeg libraries opened on first use and their functions looked up by name.
#include "export/ffmpeg_calls.h"

#include "platform/shared_library.h"

namespace {

// KST_AV*_LIBRARY: the libraries' sonames, from the build's FFmpeg.
bool takeFfmpegCalls(FfmpegCalls& c, std::string& problem) {
    // Being static, the four library objects outlive this call. The pointers stored in c are used
    // long after it returns and point into these libraries, so plain locals would be destroyed too
    // early.
    static SharedLibrary avutil(KST_AVUTIL_LIBRARY), avcodec(KST_AVCODEC_LIBRARY),
        avformat(KST_AVFORMAT_LIBRARY), swscale(KST_SWSCALE_LIBRARY);
    // The name prefix does not tell which library to ask: av_packet_alloc and av_codec_iterate
    // come from libavcodec, av_guess_format from libavformat. A new function needs a field in
    // FfmpegCalls and a line here, and the compiler does not check the string against the field.
    avutil.take(c.av_log_set_level, "av_log_set_level");
    avutil.take(c.av_frame_alloc, "av_frame_alloc");
    avutil.take(c.av_frame_free, "av_frame_free");
    avutil.take(c.av_frame_get_buffer, "av_frame_get_buffer");
    avutil.take(c.av_frame_make_writable, "av_frame_make_writable");
    avutil.take(c.av_image_get_linesize, "av_image_get_linesize");
    avutil.take(c.av_opt_set, "av_opt_set");
    avcodec.take(c.avcodec_find_encoder, "avcodec_find_encoder");
    avcodec.take(c.avcodec_find_encoder_by_name, "avcodec_find_encoder_by_name");
    avcodec.take(c.avcodec_alloc_context3, "avcodec_alloc_context3");
    avcodec.take(c.avcodec_free_context, "avcodec_free_context");
    avcodec.take(c.avcodec_open2, "avcodec_open2");
    avcodec.take(c.avcodec_parameters_from_context, "avcodec_parameters_from_context");
    avcodec.take(c.avcodec_send_frame, "avcodec_send_frame");
    avcodec.take(c.avcodec_receive_packet, "avcodec_receive_packet");
    avcodec.take(c.av_packet_alloc, "av_packet_alloc");
    avcodec.take(c.av_packet_free, "av_packet_free");
    avcodec.take(c.av_packet_rescale_ts, "av_packet_rescale_ts");
    avcodec.take(c.av_codec_iterate, "av_codec_iterate");
    avcodec.take(c.av_codec_is_encoder, "av_codec_is_encoder");
    avformat.take(c.av_guess_format, "av_guess_format");
    avformat.take(c.avformat_alloc_output_context2, "avformat_alloc_output_context2");
    avformat.take(c.avformat_free_context, "avformat_free_context");
    avformat.take(c.avformat_new_stream, "avformat_new_stream");
    avformat.take(c.avformat_write_header, "avformat_write_header");
    avformat.take(c.avformat_query_codec, "avformat_query_codec");
    avformat.take(c.av_interleaved_write_frame, "av_interleaved_write_frame");
    avformat.take(c.av_write_trailer, "av_write_trailer");
    avformat.take(c.avio_open, "avio_open");
    avformat.take(c.avio_closep, "avio_closep");
    swscale.take(c.sws_getContext, "sws_getContext");
    swscale.take(c.sws_scale, "sws_scale");
    swscale.take(c.sws_freeContext, "sws_freeContext");
    // Single lookups are not checked above; each library is asked once, after all its functions
    // were requested. The first incomplete one in this order supplies the reason, and later ones
    // are not looked at.
    for (const SharedLibrary* l : {&avutil, &avcodec, &avformat, &swscale})
        if (!l->complete()) {
            problem = l->problem();
            return false;
        }
    return true;
}

}  // namespace

const FfmpegCalls* ffmpegCalls(std::string* problem) {
    // ffmpeg() dereferences this result without a check, so a caller must have seen a non-null
    // table here before using it.
    return callsOnFirstUse<FfmpegCalls, takeFfmpegCalls>(problem);
}
