// Elevation tile blobs: one JPEG XL codestream of 257 x 257 16-bit grey
// samples, or two codestreams followed by a 12-byte trailer
//   "JXLE", uint32 LE size of image 1, uint32 LE size of image 2
// where image 2 supplies the outermost rows and columns.
#include "geo/geo.h"

#include <jxl/decode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace geo {
namespace {

uint32_t readU32Le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeU32Le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool isHeightImage(const JxlBasicInfo& info) {
    // Only 257 x 257 single-channel images of 9..16 bits fit a tile's samples.
    return info.xsize == uint32_t(kElevationTileSize) && info.ysize == uint32_t(kElevationTileSize) &&
           info.num_color_channels + info.num_extra_channels == 1 && info.bits_per_sample > 8 &&
           info.bits_per_sample <= 16;
}

// One height image. 16-bit images decode straight into 16-bit samples (for
// the stored integers the same values as through floats); images of fewer
// bits through floats, whose conversion scales them to the full range.
// `direct` holds kSamples samples.
class HeightImage : public JxlSink {
public:
    explicit HeightImage(uint16_t* direct) : direct_(direct) {}
    ~HeightImage() override { std::free(floats_); }

    bool choose(const JxlBasicInfo& info, JxlPixelFormat& format) override {
        if (!isHeightImage(info)) return false;
        wide_ = info.bits_per_sample == 16;
        format = {1, wide_ ? JXL_TYPE_UINT16 : JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
        return true;
    }
    void* buffer(size_t bytes) override {
        if (wide_) return bytes == kSamples * sizeof(uint16_t) ? direct_ : nullptr;
        std::free(floats_);
        floats_ = static_cast<float*>(std::malloc(bytes));
        return floats_;
    }
    bool decode(const uint8_t* bytes, size_t size) { return decodeJxl(bytes, size, *this, &info_); }
    // The samples into `samples` (only the outermost ring with borderOnly).
    bool convert(uint16_t* samples, bool borderOnly) const {
        if (!wide_) return convertJxlPixels(floats_, &info_, samples, borderOnly) == 0;
        const size_t n = size_t(kElevationTileSize);
        for (size_t y = 0; y < n; ++y) {
            const uint16_t* src = direct_ + y * n;
            uint16_t* dst = samples + y * n;
            if (!borderOnly || y == 0 || y == n - 1) {
                std::memcpy(dst, src, n * sizeof(uint16_t));
            } else {
                dst[0] = src[0];
                dst[n - 1] = src[n - 1];
            }
        }
        return true;
    }

    static constexpr size_t kSamples = size_t(kElevationTileSize) * kElevationTileSize;

private:
    uint16_t* direct_;
    bool wide_ = false;
    float* floats_ = nullptr;
    JxlBasicInfo info_{};
};

}  // namespace

ElevationBlobStatus decodeElevationBlob(const uint8_t* blob, size_t size, uint16_t* samples) {
    if (!blob || size == 0 || !samples) return ElevationBlobStatus::Undecodable;
    bool twoImages = size >= kElevationTrailerSize &&
                     std::memcmp(blob + size - kElevationTrailerSize, kElevationTrailerTag, 4) == 0;
    // Decoded into the thread's own buffers first: `samples` is written only
    // once every image has decoded.
    thread_local std::vector<uint16_t> firstSamples(HeightImage::kSamples), borderSamples(HeightImage::kSamples);
    HeightImage first(firstSamples.data()), second(borderSamples.data());
    if (!twoImages) {
        if (!first.decode(blob, size)) return ElevationBlobStatus::Undecodable;
    } else {
        const uint8_t* trailer = blob + size - kElevationTrailerSize;
        uint64_t size1 = readU32Le(trailer + 4), size2 = readU32Le(trailer + 8);
        if (size1 == 0 || size2 == 0 || size1 + size2 > size - kElevationTrailerSize)
            return ElevationBlobStatus::Undecodable;
        if (!first.decode(blob, size1) || !second.decode(blob + size1, size2)) return ElevationBlobStatus::Undecodable;
    }
    if (!first.convert(samples, false)) return ElevationBlobStatus::ConversionFailed;
    if (twoImages && !second.convert(samples, true)) return ElevationBlobStatus::ConversionFailed;
    return ElevationBlobStatus::Ok;
}

std::vector<uint8_t> makeElevationBlob(const std::vector<uint8_t>& image1, const std::vector<uint8_t>& image2) {
    std::vector<uint8_t> blob(image1);
    blob.insert(blob.end(), image2.begin(), image2.end());
    uint8_t trailer[kElevationTrailerSize];
    std::memcpy(trailer, kElevationTrailerTag, 4);
    writeU32Le(trailer + 4, uint32_t(image1.size()));
    writeU32Le(trailer + 8, uint32_t(image2.size()));
    blob.insert(blob.end(), trailer, trailer + kElevationTrailerSize);
    return blob;
}

}  // namespace geo
