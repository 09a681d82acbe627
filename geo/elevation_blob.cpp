// Elevation tile blobs: one JPEG XL codestream of 257 x 257 16-bit grey
// samples, or two codestreams followed by a 12-byte trailer
//   "JXLE", uint32 LE size of image 1, uint32 LE size of image 2
// where image 2 supplies the outermost rows and columns.
#include "geo/geo.h"

#include <jxl/decode.h>

#include <cstdlib>
#include <cstring>

namespace geo {
namespace {

uint32_t readU32Le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeU32Le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// One decoded image; owns the float samples.
struct DecodedImage {
    float* pixels = nullptr;
    uint64_t width = 0, height = 0;
    JxlBasicInfo info{};
    ~DecodedImage() { std::free(pixels); }
};

bool decodeHeightImage(const uint8_t* bytes, size_t size, DecodedImage& img) {
    if (!decodeJxlImage(bytes, size, &img.pixels, &img.width, &img.height, &img.info)) return false;
    // Only 257 x 257 single-channel images of 9..16 bits fit a tile's samples.
    return img.width == kElevationTileSize && img.height == kElevationTileSize &&
           img.info.num_color_channels + img.info.num_extra_channels == 1 &&
           img.info.bits_per_sample > 8 && img.info.bits_per_sample <= 16;
}

}  // namespace

ElevationBlobStatus decodeElevationBlob(const uint8_t* blob, size_t size, uint16_t* samples) {
    if (!blob || size == 0 || !samples) return ElevationBlobStatus::Undecodable;
    bool twoImages = size >= kElevationTrailerSize &&
                     std::memcmp(blob + size - kElevationTrailerSize, kElevationTrailerTag, 4) == 0;
    DecodedImage first, second;
    if (!twoImages) {
        if (!decodeHeightImage(blob, size, first)) return ElevationBlobStatus::Undecodable;
    } else {
        const uint8_t* trailer = blob + size - kElevationTrailerSize;
        uint64_t size1 = readU32Le(trailer + 4), size2 = readU32Le(trailer + 8);
        if (size1 == 0 || size2 == 0 || size1 + size2 > size - kElevationTrailerSize)
            return ElevationBlobStatus::Undecodable;
        if (!decodeHeightImage(blob, size1, first)) return ElevationBlobStatus::Undecodable;
        if (!decodeHeightImage(blob + size1, size2, second)) return ElevationBlobStatus::Undecodable;
    }
    if (convertJxlPixels(first.pixels, &first.info, samples, false) != 0)
        return ElevationBlobStatus::ConversionFailed;
    if (twoImages && convertJxlPixels(second.pixels, &second.info, samples, true) != 0)
        return ElevationBlobStatus::ConversionFailed;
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
