// photo_gps.cpp: the EXIF GPS position of a photo, read through FreeImage.
#include "editor/photo_gps.h"

#include "platform/platform.h"

#include <FreeImage.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// EXIF GPS tag ids.
constexpr WORD kGpsLatitudeRef = 1, kGpsLatitude = 2, kGpsLongitudeRef = 3, kGpsLongitude = 4;
constexpr DWORD kCoordinateBytes = 24;   // three unsigned rationals: degrees, minutes, seconds

// Degrees + minutes / 60 + seconds / 3600 of a coordinate tag; a part with a
// zero denominator counts as 0. False when the tag is not three unsigned rationals.
bool readCoordinate(FITAG* tag, double* degrees) {
    const void* value = FreeImage_GetTagValue(tag);
    if (!value || FreeImage_GetTagType(tag) != FIDT_RATIONAL || FreeImage_GetTagCount(tag) != 3 ||
        FreeImage_GetTagLength(tag) != kCoordinateBytes)
        return false;
    uint32_t parts[6];
    std::memcpy(parts, value, sizeof parts);
    const double scale[3] = {1.0, 60.0, 3600.0};
    double sum = 0.0;
    for (int k = 0; k < 3; ++k)
        if (parts[2 * k + 1] != 0) sum += double(parts[2 * k]) / double(parts[2 * k + 1]) / scale[k];
    *degrees = sum;
    return true;
}

// The first character of a reference tag equals `letter`; an empty tag does not.
bool referenceIs(FITAG* tag, char letter) {
    const auto* value = static_cast<const char*>(FreeImage_GetTagValue(tag));
    return value && FreeImage_GetTagLength(tag) >= 1 && value[0] == letter;
}

struct GpsReading {
    double longitude = 0.0, latitude = 0.0;
    bool south = false, west = false, found = false;
};

void readGpsTag(FITAG* tag, GpsReading& g) {
    const WORD id = FreeImage_GetTagID(tag);
    if (id == kGpsLatitude || id == kGpsLongitude) {
        double s = 0.0;
        if (readCoordinate(tag, &s)) g.found = true;
        (id == kGpsLatitude ? g.latitude : g.longitude) = s;
    } else if (id == kGpsLatitudeRef) {
        g.south = referenceIs(tag, 'S');
    } else if (id == kGpsLongitudeRef) {
        g.west = referenceIs(tag, 'W');
    }
}

}  // namespace

int readPhotoGpsPosition(const char16_t* path, double* longitude, double* latitude) {
    if (!path || !longitude || !latitude) return 0;
    const std::string file = utf16ToUtf8(path);
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file.c_str(), 0);
    if (format == FIF_UNKNOWN) return 0;
    FIBITMAP* picture = FreeImage_Load(format, file.c_str(), FIF_LOAD_NOPIXELS);
    if (!picture) return 0;
    GpsReading g;
    FITAG* tag = nullptr;
    FIMETADATA* search = FreeImage_FindFirstMetadata(FIMD_EXIF_GPS, picture, &tag);
    if (search && FreeImage_GetMetadataCount(FIMD_EXIF_GPS, picture) > 0) {
        do {
            if (tag) readGpsTag(tag, g);
        } while (FreeImage_FindNextMetadata(search, &tag));
    }
    if (search) FreeImage_FindCloseMetadata(search);
    FreeImage_Unload(picture);
    if (!g.found) return 0;
    const double lat = g.south ? -g.latitude : g.latitude;
    const double lon = g.west ? -g.longitude : g.longitude;
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) return 0;
    *longitude = lon;
    *latitude = lat;
    return 1;
}
