// libFuzzer target of the track readers, one executable per reader family
// (GPS_FUZZ_FAMILY: 0 XML, 1 text, 2 KMZ). The first input byte picks the
// format within the family; the rest is the file.
#include "files/gps_import.h"

#include <cstddef>
#include <cstdint>

#ifndef GPS_FUZZ_FAMILY
#define GPS_FUZZ_FAMILY 0
#endif

namespace {
const char* const kXmlFormats[] = {".gpx", ".kml", ".tcx", ".crs"};
const char* const kTextFormats[] = {".txt", ".log", ".trk", ".tk", ".ovl", ".g7t"};
const char* const kKmzFormats[] = {".kmz"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
#if GPS_FUZZ_FAMILY == 0
    const auto& formats = kXmlFormats;
#elif GPS_FUZZ_FAMILY == 1
    const auto& formats = kTextFormats;
#else
    const auto& formats = kKmzFormats;
#endif
    const size_t n = sizeof formats / sizeof formats[0];
    int r = importGpsData(formats[data[0] % n], data + 1, size - 1);
    if (r == 0 && gpsPointCount > 1) {
        if (gpsPointCount < 5000) thinTrack(gpsPointCount / 2);
    }
    freeGpsPoints();
    return 0;
}
