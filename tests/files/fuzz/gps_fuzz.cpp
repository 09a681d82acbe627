// libFuzzer target of the track readers, one executable per reader family
// (GPS_FUZZ_FAMILY: 0 XML, 1 text, 2 KMZ, 3 the two readings of XML). The first
// input byte picks the format within the family; the rest is the file. Family 3
// reads each document as text and through the tree and stops on any difference
// in result, counts or table.
#include "files/gps_import.h"
#include "files/gps_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef GPS_FUZZ_FAMILY
#define GPS_FUZZ_FAMILY 0
#endif

namespace {
const char* const kXmlFormats[] = {".gpx", ".kml", ".tcx", ".crs"};
const char* const kTextFormats[] = {".txt", ".log", ".trk", ".tk", ".ovl", ".g7t"};
const char* const kKmzFormats[] = {".kmz"};

#if GPS_FUZZ_FAMILY == 3
struct Outcome {
    int result, points, segments;
    std::string table;
};

Outcome readOnce(const char* format, const uint8_t* data, size_t size, bool tree)
{
    gpsXmlReadAsTree(tree);
    Outcome o{importGpsData(format, data, size), gpsPointCount, gpsSegmentCount, {}};
    if (o.result == 0 && gpsPoints)
        o.table.assign(reinterpret_cast<const char*>(gpsPoints), (size_t(gpsPointCount) + 2) * sizeof(GpsPoint));
    freeGpsPoints();
    gpsXmlReadAsTree(false);
    return o;
}
#endif
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
#if GPS_FUZZ_FAMILY == 0 || GPS_FUZZ_FAMILY == 3
    const auto& formats = kXmlFormats;
#elif GPS_FUZZ_FAMILY == 1
    const auto& formats = kTextFormats;
#else
    const auto& formats = kKmzFormats;
#endif
    const size_t n = sizeof formats / sizeof formats[0];
    const char* format = formats[data[0] % n];
#if GPS_FUZZ_FAMILY == 3
    const Outcome text = readOnce(format, data + 1, size - 1, false);
    const Outcome tree = readOnce(format, data + 1, size - 1, true);
    if (text.result != tree.result || text.points != tree.points || text.segments != tree.segments ||
        text.table != tree.table)
        std::abort();
#else
    int r = importGpsData(format, data + 1, size - 1);
    if (r == 0 && gpsPointCount > 1) {
        if (gpsPointCount < 5000) thinTrack(gpsPointCount / 2);
    }
    freeGpsPoints();
#endif
    return 0;
}
