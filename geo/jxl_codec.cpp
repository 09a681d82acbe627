// JPEG XL helpers over the libjxl C interface. Each call creates its coder and
// destroys it on every path; the worker pools are made once per calling thread
// and kept (a pool of threads started for every tile cost more than decoding
// it). Tile-sized images decode on the calling thread alone: the pager already
// builds tiles on several threads.
#include "geo/geo.h"

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/resizable_parallel_runner.h>
#include <jxl/thread_parallel_runner.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace geo {
namespace {

constexpr size_t kEncodeGrowBytes = 4u << 20;  // output grows in 4 MiB steps
constexpr float kMaxJxlDistance = 15.0f;       // libjxl's accepted distance range is 0..15
constexpr int kEncodeEffort = 3;

// Images of up to this many pixels decode on the calling thread alone.
constexpr uint64_t kOneThreadDecodePixels = 1024 * 1024;

// libjxl works in buffers of a few MB per image that it frees at the end.
// With glibc's sliding thresholds those go back to the system after every
// tile and are faulted in again for the next one, which cost several times
// the decoding itself; blocks under 32 MiB are served from the heaps instead,
// and each heap keeps up to 8 MiB of freed memory at its top. That bound is
// what a tile-loading thread holds once the tiles have come: the top of a
// thread's heap goes back only through that thread's own frees, when it
// passes the bound (the quiet program's malloc_trim hands back the main
// heap's top and the free pages inside every heap, not a thread heap's top).
void keepDecoderMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 8 << 20);
    });
}

// The calling thread's pools, made on first use and ended with the thread.
void* threadDecodeRunner() {
    struct Runner {
        void* runner = JxlResizableParallelRunnerCreate(nullptr);
        ~Runner() {
            if (runner) JxlResizableParallelRunnerDestroy(runner);
        }
    };
    thread_local Runner held;
    return held.runner;
}

void* threadEncodeRunner() {
    struct Runner {
        void* runner = JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
        ~Runner() {
            if (runner) JxlThreadParallelRunnerDestroy(runner);
        }
    };
    thread_local Runner held;
    return held.runner;
}

struct Decoder {
    JxlDecoder* dec = JxlDecoderCreate(nullptr);
    ~Decoder() {
        if (dec) JxlDecoderDestroy(dec);
    }
};

struct EncoderPair {
    JxlEncoder* enc = JxlEncoderCreate(nullptr);
    void* runner = threadEncodeRunner();
    ~EncoderPair() {
        if (enc) JxlEncoderDestroy(enc);
    }
};

// Float samples, malloc'd for the caller.
class FloatSink : public JxlSink {
public:
    float* pixels = nullptr;
    bool choose(const JxlBasicInfo& info, JxlPixelFormat& format) override {
        const uint32_t channels = info.num_color_channels + info.num_extra_channels;
        if (channels < 1 || channels > 4) return false;  // libjxl interleaves at most 4
        format = {channels, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
        return true;
    }
    void* buffer(size_t bytes) override {
        std::free(pixels);
        pixels = static_cast<float*>(std::malloc(bytes));
        return pixels;
    }
};

// Runs the encoder into a malloc'd buffer growing in 4 MiB steps. Returns the
// codestream size, 0 on failure (*out keeps what it holds, for the caller).
int32_t drainEncoder(JxlEncoder* enc, uint8_t** out) {
    size_t capacity = kEncodeGrowBytes;
    *out = static_cast<uint8_t*>(std::malloc(capacity));
    if (!*out) return 0;
    uint8_t* next = *out;
    size_t avail = capacity;
    JxlEncoderStatus st = JxlEncoderProcessOutput(enc, &next, &avail);
    while (st == JXL_ENC_NEED_MORE_OUTPUT) {
        size_t offset = static_cast<size_t>(next - *out);
        auto* grown = static_cast<uint8_t*>(std::realloc(*out, capacity + kEncodeGrowBytes));
        if (!grown) {
            std::free(*out);
            *out = nullptr;
            return 0;
        }
        *out = grown;
        capacity += kEncodeGrowBytes;
        next = *out + offset;
        avail = capacity - offset;
        st = JxlEncoderProcessOutput(enc, &next, &avail);
    }
    if (st != JXL_ENC_SUCCESS) return 0;
    size_t n = static_cast<size_t>(next - *out);
    return n > 0 && n < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(n) : 0;
}

// Attaches the runner, sets the image information and an sRGB colour
// encoding (linear for grey lossless images) and creates the frame settings.
// Null on any failure.
JxlEncoderFrameSettings* startEncoder(EncoderPair& p, const JxlBasicInfo& info, bool linearGrey) {
    if (!p.enc || !p.runner) return nullptr;
    if (JxlEncoderSetParallelRunner(p.enc, JxlThreadParallelRunner, p.runner) != JXL_ENC_SUCCESS) return nullptr;
    if (JxlEncoderSetBasicInfo(p.enc, &info) != JXL_ENC_SUCCESS) return nullptr;
    JxlColorEncoding color;
    if (linearGrey) JxlColorEncodingSetToLinearSRGB(&color, JXL_TRUE);
    else JxlColorEncodingSetToSRGB(&color, JXL_FALSE);
    if (JxlEncoderSetColorEncoding(p.enc, &color) != JXL_ENC_SUCCESS) return nullptr;
    return JxlEncoderFrameSettingsCreate(p.enc, nullptr);
}

// Float sample to an integer of `scale` full range, truncated toward zero.
// The half-step bias added first keeps exact lossless values exact: a stored
// value v arrives as the nearest float to v / scale, whose product with
// scale can land a hair below v.
inline uint32_t quantiseSample(float s, float scale, uint32_t mask) {
    float v = s * scale + (1.0f / 256.0f);
    if (!(v > 0.0f)) return 0;
    uint32_t q = v >= scale ? static_cast<uint32_t>(scale) : static_cast<uint32_t>(v);
    return q & mask;
}

}  // namespace

bool decodeJxl(const uint8_t* bytes, size_t size, JxlSink& sink, JxlBasicInfo* info) {
    keepDecoderMemory();
    Decoder d;
    void* runner = threadDecodeRunner();
    if (!d.dec || !runner || !bytes || !info) return false;
    if (JxlDecoderSubscribeEvents(d.dec, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS) return false;
    if (JxlDecoderSetParallelRunner(d.dec, JxlResizableParallelRunner, runner) != JXL_DEC_SUCCESS) return false;
    if (JxlDecoderSetInput(d.dec, bytes, size) != JXL_DEC_SUCCESS) return false;
    JxlDecoderCloseInput(d.dec);
    JxlPixelFormat format{};
    bool haveInfo = false;
    for (;;) {
        switch (JxlDecoderProcessInput(d.dec)) {
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(d.dec, info) != JXL_DEC_SUCCESS) return false;
            if (!sink.choose(*info, format)) return false;
            const uint64_t pixels = uint64_t(info->xsize) * info->ysize;
            JxlResizableParallelRunnerSetThreads(
                runner, pixels <= kOneThreadDecodePixels
                            ? 1
                            : JxlResizableParallelRunnerSuggestThreads(info->xsize, info->ysize));
            haveInfo = true;
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            if (!haveInfo) return false;
            size_t need = 0;
            if (JxlDecoderImageOutBufferSize(d.dec, &format, &need) != JXL_DEC_SUCCESS) return false;
            const uint64_t w = info->xsize, h = info->ysize;
            const uint64_t sampleBytes = format.data_type == JXL_TYPE_FLOAT    ? 4
                                         : format.data_type == JXL_TYPE_UINT16 ? 2
                                                                               : 1;
            // Rows are packed (no alignment asked), so the size is exact.
            if (w == 0 || h == 0 || w * h > (SIZE_MAX / 16) || need != w * h * format.num_channels * sampleBytes)
                return false;
            void* out = sink.buffer(need);
            if (!out || JxlDecoderSetImageOutBuffer(d.dec, &format, out, need) != JXL_DEC_SUCCESS) return false;
            break;
        }
        case JXL_DEC_SUCCESS:
            return haveInfo;
        default:  // error, need more input (the input is closed), anything else
            return false;
        }
    }
}

bool decodeJxlImage(const uint8_t* bytes, size_t size, float** pixels, uint64_t* width,
                    uint64_t* height, JxlBasicInfo* info) {
    if (!pixels || !width || !height || !info) return false;
    FloatSink sink;
    const bool ok = decodeJxl(bytes, size, sink, info);
    *pixels = sink.pixels;  // the caller frees it on every return
    if (!ok) return false;
    *width = info->xsize;
    *height = info->ysize;
    return true;
}

int32_t convertJxlPixels(const float* pixels, const JxlBasicInfo* info, void* destination,
                         bool borderOnly) {
    if (!pixels || !info || !destination) return 1;
    uint32_t channels = std::min<uint32_t>(info->num_color_channels + info->num_extra_channels, 4);
    uint32_t w = info->xsize, h = info->ysize;
    if (channels * w * h == 0) return 1;
    uint32_t bits = info->bits_per_sample;
    if (bits > 16 || bits == 0) return 1;
    uint32_t mask = (1u << bits) - 1u;
    size_t rowSamples = size_t(w) * channels;
    if (bits <= 8) {
        auto* out = static_cast<uint8_t*>(destination);
        for (size_t i = 0, n = rowSamples * h; i < n; ++i) out[i] = uint8_t(quantiseSample(pixels[i], 255.0f, mask));
        return 0;
    }
    auto* out = static_cast<uint16_t*>(destination);
    for (uint32_t y = 0; y < h; ++y) {
        const float* src = pixels + y * rowSamples;
        uint16_t* dst = out + y * rowSamples;
        bool wholeRow = !borderOnly || y == 0 || y == h - 1;
        if (wholeRow) {
            for (size_t i = 0; i < rowSamples; ++i) dst[i] = uint16_t(quantiseSample(src[i], 65535.0f, mask));
        } else {
            for (uint32_t c = 0; c < channels; ++c) {
                dst[c] = uint16_t(quantiseSample(src[c], 65535.0f, mask));
                size_t last = rowSamples - channels + c;
                dst[last] = uint16_t(quantiseSample(src[last], 65535.0f, mask));
            }
        }
    }
    return 0;
}

float jxlDistanceForQuality(int quality) {
    int q = std::clamp(quality, 0, 100);
    float d = q >= 30 ? 0.1f + float(100 - q) * 0.09f
                      : 6.4f + std::pow(2.5f, float(30 - q) / 5.0f) / 6.25f;
    return std::min(d, kMaxJxlDistance);
}

int32_t encodeJxlImage(const uint8_t* pixels, int32_t size, int32_t width, int32_t height,
                       uint8_t** out, bool alpha, int quality) {
    if (!out) return 0;
    *out = nullptr;
    uint32_t channels = alpha ? 4 : 3;
    if (!pixels || width <= 0 || height <= 0 || int64_t(width) * height * channels != size) return 0;
    JxlPixelFormat format = {channels, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(width);
    info.ysize = uint32_t(height);
    info.bits_per_sample = 8;
    info.exponent_bits_per_sample = 0;
    info.uses_original_profile = JXL_FALSE;
    if (alpha) {
        info.num_extra_channels = 1;
        info.alpha_bits = 8;
        info.alpha_exponent_bits = 0;
    }
    EncoderPair p;
    JxlEncoderFrameSettings* fs = startEncoder(p, info, false);
    if (!fs) return 0;
    // Every setting is inside libjxl's range (distance clamped above), so a
    // refused setter is a real failure rather than a silently kept default.
    if (JxlEncoderSetFrameDistance(fs, jxlDistanceForQuality(quality)) != JXL_ENC_SUCCESS ||
        JxlEncoderSetFrameLossless(fs, JXL_FALSE) != JXL_ENC_SUCCESS ||
        JxlEncoderFrameSettingsSetOption(fs, JXL_ENC_FRAME_SETTING_EFFORT, kEncodeEffort) != JXL_ENC_SUCCESS ||
        JxlEncoderFrameSettingsSetFloatOption(fs, JXL_ENC_FRAME_SETTING_PHOTON_NOISE, 0.0f) != JXL_ENC_SUCCESS ||
        JxlEncoderFrameSettingsSetOption(fs, JXL_ENC_FRAME_SETTING_DOTS, 0) != JXL_ENC_SUCCESS)
        return 0;
    if (JxlEncoderAddImageFrame(fs, &format, pixels, size_t(size)) != JXL_ENC_SUCCESS) return 0;
    JxlEncoderCloseInput(p.enc);
    return drainEncoder(p.enc, out);
}

std::vector<uint8_t> encodeJxlGray16(const uint16_t* samples, int width, int height) {
    std::vector<uint8_t> result;
    if (!samples || width <= 0 || height <= 0) return result;
    JxlPixelFormat format = {1, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(width);
    info.ysize = uint32_t(height);
    info.num_color_channels = 1;
    info.bits_per_sample = 16;
    info.uses_original_profile = JXL_TRUE;  // required for lossless
    EncoderPair p;
    JxlEncoderFrameSettings* fs = startEncoder(p, info, true);
    if (!fs || JxlEncoderSetFrameLossless(fs, JXL_TRUE) != JXL_ENC_SUCCESS ||
        JxlEncoderFrameSettingsSetOption(fs, JXL_ENC_FRAME_SETTING_EFFORT, 1) != JXL_ENC_SUCCESS)
        return result;
    size_t bytes = size_t(width) * size_t(height) * 2;
    if (JxlEncoderAddImageFrame(fs, &format, samples, bytes) != JXL_ENC_SUCCESS) return result;
    JxlEncoderCloseInput(p.enc);
    uint8_t* out = nullptr;
    int32_t n = drainEncoder(p.enc, &out);
    if (n > 0) result.assign(out, out + n);
    std::free(out);
    return result;
}

int32_t readWholeFile(const char* path, uint8_t** buffer) {
    if (!path || !buffer) return 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    if (end < 0 || end >= INT32_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    *buffer = static_cast<uint8_t*>(std::malloc(end > 0 ? size_t(end) : 1));
    if (!*buffer) {
        std::fclose(f);
        return 0;
    }
    size_t got = std::fread(*buffer, 1, size_t(end), f);
    if (std::fclose(f) != 0 || got < size_t(end) || end == 0) {
        if (end != 0) {
            std::free(*buffer);
            *buffer = nullptr;
        }
        return 0;
    }
    return int32_t(end);
}

}  // namespace geo
