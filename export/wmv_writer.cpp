// wmv_writer.cpp: Windows Media movies: the profile template, and WmvWriter
// writing an ASF file with FFmpeg's Windows Media Video encoder (WMV 8, the
// newest one FFmpeg has; the profile's size, bit rate and key-frame spacing
// are honoured).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "export/movie_internal.h"
#include "platform/platform.h"

// Fills a profile template with numbers, then writes frames to an ASF movie using settings read
// back out of such a profile text. The WmvWriter constructor parses and checks the profile but
// opens no file. The first appended frame, or finish when none came, opens the stream through
// beginWriting. Calls are steered by state_, which moves from Opened to Writing to Closed, and a
// failure jumps straight to Closed through fail. The template holds nine %d marks, whose order
// must match the values array in fillWmvProfile.
const char16_t WmvProfileXml[] =
    u"  <profile version=\"589824\" storageformat=\"1\" name=\"Quillmarch profile\" "
    u"description=\"Quillmarch profile\">\n"
    u"    <streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" streamnumber=\"1\" "
    u"streamname=\"Video Stream\" inputname=\"Video409\" bitrate=\"%d\" bufferwindow=\"3000\" "
    u"reliabletransport=\"0\" decodercomplexity=\"AU\" rfc1766langid=\"en-us\">\n"
    u"      <videomediaprops maxkeyframespacing=\"60000000\" quality=\"90\"/>\n"
    u"      <wmmediatype subtype=\"{33564D57-0000-0010-8000-00AA00389B71}\" bfixedsizesamples=\"0\" "
    u"btemporalcompression=\"1\" lsamplesize=\"0\">\n"
    u"        <videoinfoheader dwbitrate=\"%d\" dwbiterrorrate=\"0\" avgtimeperframe=\"%d\">\n"
    u"          <rcsource left=\"0\" top=\"0\" right=\"%d\" bottom=\"%d\"/>\n"
    u"          <rctarget left=\"0\" top=\"0\" right=\"%d\" bottom=\"%d\"/>\n"
    u"          <bitmapinfoheader biwidth=\"%d\" biheight=\"%d\" biplanes=\"1\" bibitcount=\"24\" "
    u"bicompression=\"WMV3\" bisizeimage=\"0\" bixpelspermeter=\"0\" biypelspermeter=\"0\" "
    u"biclrused=\"0\" biclrimportant=\"0\"/>\n"
    u"        </videoinfoheader>\n"
    u"      </wmmediatype>\n"
    u"    </streamconfig>\n"
    u"  </profile>\n";

// Substitutes by hand instead of using printf, since the template is char16_t text. The bit rate
// is passed twice because the stream and its video header each carry one.
std::u16string fillWmvProfile(int32_t bitRate1, int32_t bitRate2, int32_t frameTime100ns, int32_t width,
                              int32_t height) {
    // Template order: two bit rates, the frame time, then width and height for the source
    // rectangle, the target rectangle and the bitmap header.
    const int32_t values[9] = {bitRate1, bitRate2, frameTime100ns, width, height, width, height, width, height};
    std::u16string out;
    int next = 0;
    for (const char16_t* p = WmvProfileXml; *p; ++p) {
        // The bound on next keeps a tenth %d from reading past the array; it would be copied
        // through as plain text.
        if (p[0] == u'%' && p[1] == u'd' && next < 9) {
            out += utf8ToUtf16(std::to_string(values[next++]));
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

namespace {
constexpr char16_t kVideoMajorType[] = u"{73646976-0000-0010-8000-00AA00389B71}";

// Value of attribute `name` inside the first element `element` of the text.
bool profileAttribute(const std::u16string& text, const char16_t* element, const char16_t* name,
                      std::u16string* value) {
    const size_t open = text.find(std::u16string(u"<") + element);
    if (open == std::u16string::npos) return false;
    const size_t close = text.find(u'>', open);
    // The leading space makes the key match a whole attribute name, so a search for bitrate does
    // not stop inside dwbitrate.
    const std::u16string key = std::u16string(u" ") + name + u"=\"";
    size_t at = text.find(key, open);
    // A match beyond the closing bracket belongs to a later element and counts as missing.
    if (at == std::u16string::npos || at > close) return false;
    at += key.size();
    const size_t end = text.find(u'"', at);
    if (end == std::u16string::npos || end > close) return false;
    *value = text.substr(at, end - at);
    return true;
}

// Accepts plain decimal digits only, so a sign, a space or an unfilled %d makes it return false
// and leaves *out untouched.
bool profileNumber(const std::u16string& text, const char16_t* element, const char16_t* name, int64_t* out) {
    std::u16string v;
    // Twelve digits at most keeps the sum below far inside int64_t.
    if (!profileAttribute(text, element, name, &v) || v.empty() || v.size() > 12) return false;
    int64_t n = 0;
    for (char16_t c : v) {
        if (c < u'0' || c > u'9') return false;
        n = n * 10 + (c - u'0');
    }
    *out = n;
    return true;
}

// Input pixel formats by bit count (the SDK's RGB32, RGB24, RGB555 subtypes).
AVPixelFormat wmvInputFormat(int32_t bitCount) {
    // Doubles as the validity check for bit counts: AV_PIX_FMT_NONE makes the callers fail.
    switch (bitCount) {
    case 32: return AV_PIX_FMT_BGR0;
    case 24: return AV_PIX_FMT_BGR24;
    case 16: return AV_PIX_FMT_RGB555LE;
    default: return AV_PIX_FMT_NONE;
    }
}
}  // namespace

// Indexed by the numeric value of state_, so the entries must stay in the order of WmvWriterState.
const WmvWriter::FrameFunction WmvWriter::kRawFrameFunctions[int(WmvWriterState::Count)] = {
    &WmvWriter::rejectRawFrame, &WmvWriter::startRawFrame, &WmvWriter::writeRawFrame};

// Reports errors through the error text and failed_, not by throwing. The frame rate comes from
// the argument; the profile's avgtimeperframe is not read.
WmvWriter::WmvWriter(const char16_t* fileName, double framesPerSecond, const char16_t* profileText)
    : framesPerSecond_(framesPerSecond) {
    setErrorText(u"Method Succeeded");
    const std::u16string profile = profileText ? profileText : u"";
    int64_t bitRate = 0, keySpacing = 0, width = 0, height = 0;
    if (!profileNumber(profile, u"streamconfig", u"bitrate", &bitRate) ||
        !profileNumber(profile, u"videomediaprops", u"maxkeyframespacing", &keySpacing) ||
        !profileNumber(profile, u"bitmapinfoheader", u"biwidth", &width) ||
        !profileNumber(profile, u"bitmapinfoheader", u"biheight", &height) || width <= 0 || height <= 0 ||
        width > 16384 || height > 16384) {
        fail(u"Unable to Load System Profile");
        return;
    }
    std::u16string major;
    if (!profileAttribute(profile, u"streamconfig", u"majortype", &major) || major != kVideoMajorType) {
        fail(u"Profile Does not Accept Video input");
        return;
    }
    if (!movieRateFromFps(framesPerSecond).valid()) {
        fail(u"Unable to Set System Profile");
        return;
    }
    if (!fileName || !fileName[0]) {
        fail(u"Unable to Set Output Filename");
        return;
    }
    path_ = nativePath(fileName).string();
    bitRate_ = bitRate;
    // Clamped to fit 32 bits, which caps the spacing at about 214 seconds.
    keyFrameSpacing100ns_ = int32_t(std::min<int64_t>(keySpacing, INT32_MAX));
    profileWidth_ = int32_t(width);
    profileHeight_ = int32_t(height);
    state_ = WmvWriterState::Opened;
}

WmvWriter::~WmvWriter() {
    finish();
}

void WmvWriter::setErrorText(const char16_t* text) {
    copyText16(errorText_, 260, text ? text : u"");
}

// Returns kWmvFail so that callers can report and leave in one statement. The writer stays closed
// afterwards, and finish keeps returning the failure.
int32_t WmvWriter::fail(const char16_t* text) {
    setErrorText(text);
    failed_ = true;
    release();
    return kWmvFail;
}

void WmvWriter::release() {
    // After a normal finish stream_ is already null, so only an unfinished stream is abandoned.
    if (stream_) stream_->abandon();
    stream_.reset();
    state_ = WmvWriterState::Closed;
}

int32_t WmvWriter::appendFrame(int32_t width, int32_t height, const uint8_t* pixels, int32_t bitCount) {
    return (this->*kRawFrameFunctions[int(state_)])(width, height, pixels, bitCount);
}

// Leaves the error text and failed_ alone, so a frame sent after a successful finish is refused
// without turning that result into a failure.
int32_t WmvWriter::rejectRawFrame(int32_t, int32_t, const uint8_t*, int32_t) {
    return kWmvFail;
}

// Opens the ASF file with the profile's size, bit rate and key-frame spacing.
bool WmvWriter::beginWriting() {
    MovieStreamSettings s;
    s.muxerName = "asf";
    s.codecId = AV_CODEC_ID_WMV2;
    s.pixelFormat = AV_PIX_FMT_YUV420P;
    s.rate = movieRateFromFps(framesPerSecond_);
    s.bitRate = bitRate_;
    s.width = profileWidth_;
    s.height = profileHeight_;
    // Converts 100 ns units to frames: 60000000 is 6 seconds, which at 25 frames per second gives
    // 150. The minimum of 1 covers spacings shorter than a frame.
    s.gopSize = int(std::max<int64_t>(1, int64_t(keyFrameSpacing100ns_ / 1e7 * framesPerSecond_)));
    stream_ = std::make_unique<FfmpegMovieStream>();
    // On failure state_ is still Opened and stream_ is set; the caller must call fail to clean up.
    if (stream_->open(path_, s) < 0) return false;
    state_ = WmvWriterState::Writing;
    return true;
}

// The first frame fixes the input type and begins the writing.
int32_t WmvWriter::startRawFrame(int32_t width, int32_t height, const uint8_t* pixels, int32_t bitCount) {
    // Checked before beginWriting, so an unusable format never opens the output.
    if (width <= 0 || height <= 0 || wmvInputFormat(bitCount) == AV_PIX_FMT_NONE)
        return fail(u"Unable to Set Media Type");
    if (!beginWriting()) return fail(u"Unable to Initialize Writing");
    return writeRawFrame(width, height, pixels, bitCount);
}

int32_t WmvWriter::writeRawFrame(int32_t width, int32_t height, const uint8_t* pixels, int32_t bitCount) {
    const AVPixelFormat format = wmvInputFormat(bitCount);
    if (!pixels || width <= 0 || height <= 0 || format == AV_PIX_FMT_NONE)
        return fail(u"Unable to Allocate Memory");
    // Rows arrive bottom row first: start at the top row and step backwards.
    const ptrdiff_t rowBytes = ptrdiff_t(width) * (bitCount / 8);
    // With width 4, height 3 and 24 bits, rowBytes is 12, so top is pixels + 24 and the stride is
    // -12. Rows are taken as packed, without padding.
    const uint8_t* top = pixels + ptrdiff_t(height - 1) * rowBytes;
    if (stream_->writePicture(top, width, height, -rowBytes, format) < 0) return fail(u"Unable to Write Frame");
    ++framesWritten_;
    // Time in milliseconds at which the next frame starts: after 30 frames at 30 per second it is
    // 1000. Computing it from the count avoids adding up rounding errors.
    nextSampleTime_ = uint64_t(double(uint32_t(framesWritten_) * 1000u) / framesPerSecond_);
    return 0;
}

// Also run by the destructor, so it must bear repeated calls: once closed, it only reports the
// earlier outcome.
int32_t WmvWriter::finish() {
    if (state_ == WmvWriterState::Closed) return failed_ ? kWmvFail : 0;
    // Without a frame the movie is an empty one of the profile's size.
    if (state_ == WmvWriterState::Opened && !beginWriting()) return fail(u"Unable to Initialize Writing");
    const int r = stream_->finish();
    stream_.reset();
    state_ = WmvWriterState::Closed;
    // The stream is already gone here, so fail only records the error and the failed flag.
    if (r < 0) return fail(u"Unable to Write Frame");
    return 0;
}
