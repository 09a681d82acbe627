// avi_writer.cpp: the AVI facade theAviWriter over FFmpeg's AVI muxer, with the
// codec the compression chooser names (uncompressed BGR frames by default).
#include <cstring>
#include <iterator>

#include "export/ffmpeg_calls.h"
#include "export/movie_internal.h"
#include "files/ui_text_ids.h"
#include "platform/platform.h"

// Writes one movie at a time through a single global writer: the free functions at the end pass
// each call to theAviWriter, which holds the open FfmpegMovieStream in file_. The order is
// openMovie, addFrame for each picture, then close. A call that fails returns false and leaves an
// AVI result code in lastError_, which aviErrorTextId turns into a text id. The compression
// options live outside the writer, so they outlast a movie.
QuillmarchAVI theAviWriter;

// The options the last chooser left; cleared for every movie that shows it.
static AviCompressOptions aviCompressOptions;
static AviCodecChooser aviCodecChooser = nullptr;

void setAviCodecChooser(AviCodecChooser chooser) {
    aviCodecChooser = chooser;
}

// Asks FFmpeg for the video encoders whose output the AVI muxer accepts. The list is empty when
// the FFmpeg calls or the muxer are unavailable.
std::vector<std::string> listAviEncoders() {
    std::vector<std::string> names;
    if (!ffmpegCalls()) return names;
    const AVOutputFormat* avi = ffmpeg().av_guess_format("avi", nullptr, nullptr);
    if (!avi) return names;
    // The iteration state must start as null; av_codec_iterate advances it and returns null after
    // the last codec.
    void* it = nullptr;
    while (const AVCodec* c = ffmpeg().av_codec_iterate(&it)) {
        if (!ffmpeg().av_codec_is_encoder(c) || c->type != AVMEDIA_TYPE_VIDEO) continue;
        if (c->capabilities & AV_CODEC_CAP_EXPERIMENTAL) continue;
        // Only 1 means the codec can be stored; 0 is a no and a negative result means unknown, so
        // both are left out.
        if (ffmpeg().avformat_query_codec(avi, c->id, FF_COMPLIANCE_NORMAL) == 1) names.emplace_back(c->name);
    }
    return names;
}

struct AviTextRow { int32_t code; int textId; };
static const AviTextRow kAviTexts[] = {
    {AVIERR_OK, kTextAviSuccess}, {REGDB_E_CLASSNOTREG, kTextAviClassNotRegistered},
    {AVIERR_UNSUPPORTED, kTextAviUnsupported}, {AVIERR_BADFORMAT, kTextAviBadFormat}, {AVIERR_MEMORY, kTextAviMemory},
    {AVIERR_INTERNAL, kTextAviInternal}, {AVIERR_BADFLAGS, kTextAviBadFlags}, {AVIERR_BADPARAM, kTextAviBadParam},
    {AVIERR_BADSIZE, kTextAviBadSize}, {AVIERR_BADHANDLE, kTextAviBadHandle}, {AVIERR_FILEREAD, kTextAviFileRead},
    {AVIERR_FILEWRITE, kTextAviFileWrite}, {AVIERR_FILEOPEN, kTextAviFileOpen},
    {AVIERR_COMPRESSOR, kTextAviCompressor}, {AVIERR_NOCOMPRESSOR, kTextAviNoCompressor},
    {AVIERR_READONLY, kTextAviReadOnly}, {AVIERR_NODATA, kTextAviNoData},
    {AVIERR_BUFFERTOOSMALL, kTextAviBufferTooSmall}, {AVIERR_CANTCOMPRESS, kTextAviCantCompress},
    {AVIERR_USERABORT, kTextAviUserAbort}, {AVIERR_ERROR, kTextAviError},
};

// Linear search by exact code; a code without a row gets the unknown-result text.
int aviErrorTextId(int32_t code) {
    for (const AviTextRow& row : kAviTexts)
        if (row.code == code) return row.textId;
    return kTextAviUnknownResult;
}

// The AVI result of a failed FFmpeg step.
static int32_t aviResultOf(MovieStep step) {
    struct Row { MovieStep step; int32_t code; };
    // Several steps share a code, so the step can't be recovered from it: a failed Encode and a
    // failed Convert both give AVIERR_CANTCOMPRESS, later shown as kTextAviCantCompress.
    static const Row kRows[] = {
        {MovieStep::Muxer, AVIERR_INTERNAL},    {MovieStep::Encoder, AVIERR_NOCOMPRESSOR},
        {MovieStep::EncoderOpen, AVIERR_UNSUPPORTED}, {MovieStep::FileOpen, AVIERR_FILEOPEN},
        {MovieStep::Header, AVIERR_FILEWRITE},  {MovieStep::Memory, AVIERR_MEMORY},
        {MovieStep::Convert, AVIERR_CANTCOMPRESS}, {MovieStep::Encode, AVIERR_CANTCOMPRESS},
        {MovieStep::Write, AVIERR_FILEWRITE},   {MovieStep::Trailer, AVIERR_FILEWRITE},
        {MovieStep::Close, AVIERR_FILEWRITE},   {MovieStep::Commit, AVIERR_FILEWRITE},
    };
    for (const Row& r : kRows)
        if (r.step == step) return r.code;
    return AVIERR_ERROR;
}

QuillmarchAVI::~QuillmarchAVI() = default;

// Abandons an unfinished movie before releasing it; does nothing when none is open.
void QuillmarchAVI::dropFile() {
    if (file_) file_->abandon();
    file_.reset();
}

bool QuillmarchAVI::openMovie(const char16_t* fileName, int32_t width, int32_t height, int32_t bitCount,
                              int32_t framesPerSecond, void* parentWindow, uint8_t showDialog) {
    // Runs before the argument checks, so even a rejected open ends the movie in progress.
    dropFile();
    if (!fileName || !fileName[0] || width <= 0 || height <= 0 || framesPerSecond <= 0) {
        lastError_ = AVIERR_BADPARAM;
        return false;
    }
    if (bitCount != 24) {
        lastError_ = AVIERR_BADFORMAT;
        return false;
    }
    parentWindow_ = parentWindow;
    // Without the dialog, the options of the last chooser stay in force for this movie. With the
    // dialog but no chooser set, the cleared options select uncompressed frames.
    if (showDialog == 1) {
        aviCompressOptions = AviCompressOptions{};
        if (aviCodecChooser && !aviCodecChooser(parentWindow, &aviCompressOptions)) {
            lastError_ = AVIERR_USERABORT;
            return false;
        }
    }
    const AviCompressOptions& o = aviCompressOptions;
    // FFmpeg's raw encoder chosen by name writes the same uncompressed BGR frames.
    const bool uncompressed = o.encoderName[0] == 0 || std::strcmp(o.encoderName, "rawvideo") == 0;
    MovieStreamSettings s;
    s.muxerName = "avi";
    s.encoderName = uncompressed ? "rawvideo" : o.encoderName;
    // Raw frames are pinned to BGR24, the layout addFrame passes in; -1 is FFmpeg's
    // AV_PIX_FMT_NONE, so a chosen codec gets no fixed format here.
    s.pixelFormat = uncompressed ? AV_PIX_FMT_BGR24 : -1;
    s.rate = {framesPerSecond, 1};   // exact: scale 1, rate fps
    s.bitRate = o.bitRate;
    s.quality = o.quality;
    s.gopSize = o.keyFrameEvery;
    s.width = width;
    s.height = height;
    file_ = std::make_unique<FfmpegMovieStream>();
    if (file_->open(nativePath(fileName), s) < 0) {
        // The failed step has to be read before the reset destroys the stream that holds it.
        lastError_ = aviResultOf(file_->failedStep());
        file_.reset();
        return false;
    }
    width_ = width;
    height_ = height;
    firstFrame_ = true;
    return true;
}

// Takes one picture of the size given to openMovie. A null picture is refused but leaves the movie
// open, while a failed write abandons it, so later calls report AVIERR_BADHANDLE.
bool QuillmarchAVI::addFrame(const uint8_t* pixels) {
    if (!file_) {
        lastError_ = AVIERR_BADHANDLE;
        return false;
    }
    if (!pixels) {
        lastError_ = AVIERR_BADPARAM;
        return false;
    }
    firstFrame_ = false;
    // Rows are tightly packed at three bytes a pixel, with no padding to four bytes: a width of
    // 722 gives a stride of 2166, not 2168.
    if (file_->writePicture(pixels, width_, height_, ptrdiff_t(width_) * 3, AV_PIX_FMT_BGR24) < 0) {
        lastError_ = aviResultOf(file_->failedStep());
        dropFile();
        return false;
    }
    return true;
}

// Finishes the file and releases the stream whether or not that succeeds, so a second close fails
// with AVIERR_BADHANDLE.
bool QuillmarchAVI::close() {
    if (!file_) {
        lastError_ = AVIERR_BADHANDLE;
        return false;
    }
    const int r = file_->finish();
    const MovieStep step = file_->failedStep();
    file_.reset();
    if (r < 0) {
        lastError_ = aviResultOf(step);
        return false;
    }
    return true;
}

bool aviOpen(const char16_t* fileName, int32_t width, int32_t height, int32_t bitCount, int32_t framesPerSecond,
             void* parentWindow, uint8_t showDialog) {
    return theAviWriter.openMovie(fileName, width, height, bitCount, framesPerSecond, parentWindow, showDialog);
}

bool aviAddFrame(const uint8_t* pixels) {
    return theAviWriter.addFrame(pixels);
}

bool aviClose() {
    return theAviWriter.close();
}

// Meaningful only right after a call returned false, because success doesn't reset the code.
int32_t aviLastError() {
    return theAviWriter.lastError();
}
