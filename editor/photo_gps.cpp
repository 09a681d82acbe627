// photo_gps.cpp: the EXIF GPS position of a photo. Only the JPEG's markers
// are walked, up to the start of its picture data; the EXIF block of the
// APP1 segment is read by libexif and nothing of the picture is decoded.
#include "editor/photo_gps.h"

#include "platform/platform.h"

#include <libexif/exif-data.h>
#include <libexif/exif-log.h>
#include <libexif/exif-utils.h>

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// EXIF GPS tag ids.
constexpr ExifTag kGpsLatitudeRef = ExifTag(1), kGpsLatitude = ExifTag(2), kGpsLongitudeRef = ExifTag(3),
                  kGpsLongitude = ExifTag(4);
constexpr unsigned kCoordinateBytes = 24;   // three unsigned rationals: degrees, minutes, seconds
constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// Reads `n` bytes at `offset` of the photo into `out`; false past its end.
using ByteSource = std::function<bool(uint64_t offset, size_t n, uint8_t* out)>;

// The payload of the first APP1 segment that holds an EXIF block ("Exif\0\0"
// and the TIFF data), found by walking the markers from SOI to SOS; empty when
// there is none or the marker chain is broken before it.
std::vector<uint8_t> exifSegment(const ByteSource& read) {
    uint8_t head[4];
    if (!read(0, 2, head) || head[0] != 0xFF || head[1] != 0xD8) return {};
    uint64_t at = 2;
    for (int segments = 0; segments < 4096; ++segments) {
        if (!read(at, 4, head) || head[0] != 0xFF) return {};
        const uint8_t marker = head[1];
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return {};   // SOI, EOI, SOS: no EXIF before the pixels
        if (marker == 0xFF) {   // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {   // markers without a length
            at += 2;
            continue;
        }
        const size_t length = size_t(head[2]) << 8 | head[3];
        if (length < 2) return {};
        if (marker == 0xE1 && length - 2 >= sizeof kExifHeader) {
            std::vector<uint8_t> payload(length - 2);
            if (!read(at + 4, payload.size(), payload.data())) return {};
            if (std::memcmp(payload.data(), kExifHeader, sizeof kExifHeader) == 0) return payload;
        }
        at += 2 + length;
    }
    return {};
}

// libexif's log: notes whether the block was found damaged.
void noteCorruption(ExifLog*, ExifLogCode code, const char*, const char*, va_list, void* data) {
    if (code == EXIF_LOG_CODE_CORRUPT_DATA || code == EXIF_LOG_CODE_NO_MEMORY) *static_cast<bool*>(data) = true;
}

// Degrees + minutes / 60 + seconds / 3600 of a coordinate entry; a part with a
// zero denominator counts as 0. False when the entry is not three unsigned rationals.
bool readCoordinate(const ExifEntry& e, ExifByteOrder order, double* degrees) {
    if (e.format != EXIF_FORMAT_RATIONAL || e.components != 3 || e.size != kCoordinateBytes || !e.data) return false;
    const double scale[3] = {1.0, 60.0, 3600.0};
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const ExifRational r = exif_get_rational(e.data + 8 * k, order);
        if (r.denominator != 0) sum += double(r.numerator) / double(r.denominator) / scale[k];
    }
    *degrees = sum;
    return true;
}

// The first character of a reference entry equals `letter`; an empty entry does not.
bool referenceIs(const ExifEntry& e, char letter) { return e.data && e.size >= 1 && e.data[0] == letter; }

struct GpsReading {
    double longitude = 0.0, latitude = 0.0;
    bool south = false, west = false, found = false;
};

void readGpsEntry(const ExifEntry& e, ExifByteOrder order, GpsReading& g) {
    if (e.tag == kGpsLatitude || e.tag == kGpsLongitude) {
        double s = 0.0;
        if (readCoordinate(e, order, &s)) g.found = true;
        (e.tag == kGpsLatitude ? g.latitude : g.longitude) = s;
    } else if (e.tag == kGpsLatitudeRef) {
        g.south = referenceIs(e, 'S');
    } else if (e.tag == kGpsLongitudeRef) {
        g.west = referenceIs(e, 'W');
    }
}

// The GPS entries of an EXIF block, in their order; false when libexif finds
// the block damaged.
bool readGpsBlock(const std::vector<uint8_t>& block, GpsReading& g) {
    ExifData* data = exif_data_new();
    if (!data) return false;
    bool damaged = false;
    ExifLog* log = exif_log_new();
    if (log) {
        exif_log_set_func(log, noteCorruption, &damaged);
        exif_data_log(data, log);
    }
    // Taken as written: nothing is added, converted or dropped for conformance.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, block.data(), unsigned(block.size()));
    const ExifByteOrder order = exif_data_get_byte_order(data);
    const ExifContent* gps = data->ifd[EXIF_IFD_GPS];
    if (!damaged && gps)
        for (unsigned i = 0; i < gps->count; ++i)
            if (gps->entries[i]) readGpsEntry(*gps->entries[i], order, g);
    exif_data_unref(data);
    if (log) exif_log_unref(log);
    return !damaged;
}

int positionOf(const ByteSource& read, double* longitude, double* latitude) {
    const std::vector<uint8_t> block = exifSegment(read);
    GpsReading g;
    if (block.empty() || !readGpsBlock(block, g) || !g.found) return 0;
    const double lat = g.south ? -g.latitude : g.latitude;
    const double lon = g.west ? -g.longitude : g.longitude;
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) return 0;
    *longitude = lon;
    *latitude = lat;
    return 1;
}

}  // namespace

int readPhotoGpsPosition(const char16_t* path, double* longitude, double* latitude) {
    if (!path || !longitude || !latitude) return 0;
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in) return 0;
    return positionOf(
        [&in](uint64_t offset, size_t n, uint8_t* out) {
            in.clear();
            in.seekg(std::streamoff(offset));
            return in.read(reinterpret_cast<char*>(out), std::streamsize(n)) && size_t(in.gcount()) == n;
        },
        longitude, latitude);
}

int readPhotoGpsPositionBytes(const uint8_t* bytes, size_t size, double* longitude, double* latitude) {
    if ((!bytes && size) || !longitude || !latitude) return 0;
    return positionOf(
        [bytes, size](uint64_t offset, size_t n, uint8_t* out) {
            if (offset > size || n > size - offset) return false;
            std::memcpy(out, bytes + offset, n);
            return true;
        },
        longitude, latitude);
}
