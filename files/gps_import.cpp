// gps_import.cpp: the track-point table, the extension dispatch and the helpers
// every track reader shares.
#include "files/bulk_memory.h"
#include "files/file_bytes.h"
#include "files/gps_reader.h"

#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

GpsPoint* gpsPoints = nullptr;
int gpsPointCount = 0;
int gpsSegmentCount = 0;

namespace {

// State of the running reader: the pass, the number of records the table holds
// and the number of points the counting pass found.
struct ReaderState {
    int pass = 0;
    int64_t capacity = 0;       // records in gpsPoints usable by this pass
    int64_t countedLimit = 0;   // points counted by pass 0
    bool overflow = false;      // the filling pass counted beyond the limit
    bool segmentPending = false;
    std::string segmentName;
    GpsPoint scratch{};
};
ReaderState gReader;
GpsImportFault gFault;

// The decimal point of the running import's locale is '.' (gpsNumber's own
// reading matches atof's only then).
bool gDotDecimalPoint = true;

// The table made by the last import (freed by freeGpsPoints unless gpsPoints
// was set elsewhere since) and its size in bytes.
void* gTableBlock = nullptr;
size_t gTableBytes = 0;

using ReadFn = int (*)(GpsSource& src, int pass);
using PrepareFn = int (*)(std::string_view file, std::string& readable);

// One row per format, tested in this order; `prepare` turns the file into what
// `read` reads (a KMZ archive into its KML document); `inPlace` readers write
// into the bytes they read (the XML parse), so they get a private copy.
struct GpsReaderRow {
    const char* extension;
    ReadFn read;
    PrepareFn prepare;
    bool inPlace;
};
const GpsReaderRow kGpsReaders[] = {
    {".gpx", readGpx, nullptr, true},       {".txt", readTxtTrack, nullptr, false},
    {".trk", readTrkTrack, nullptr, false}, {".tk", readTkTrack, nullptr, false},
    {".ovl", readOvlTrack, nullptr, false}, {".g7t", readG7tTrack, nullptr, false},
    {".kml", readKml, nullptr, true},       {".kmz", readKml, unpackKmz, true},
    {".tcx", readTcx, nullptr, true},       {".crs", readCrs, nullptr, true},
    {".log", readNmeaLog, nullptr, false},
};

const GpsReaderRow* findReader(const char* name8)
{
    for (const GpsReaderRow& row : kGpsReaders)
        if (hasExtensionA(name8, row.extension)) return &row;
    return nullptr;
}

int runReader(ReadFn read, GpsSource& src, int pass)
{
    gReader.pass = pass;
    gReader.overflow = false;
    gReader.segmentPending = false;
    gReader.segmentName.clear();
    int result = read(src, pass);
    if (gReader.overflow) return -1;
    return result;
}

// The two passes over one in-memory file (`data` may be written by in-place readers).
int importWithReader(const GpsReaderRow& row, char* data, size_t size)
{
    std::string prepared;
    GpsSource src{data, size, nullptr};
    if (row.prepare) {
        if (row.prepare(std::string_view(data, size), prepared) != 0) return -1;
        src.data = prepared.data();
        src.size = prepared.size();
    }

    const lconv* numeric = std::localeconv();
    gDotDecimalPoint = numeric && std::strcmp(numeric->decimal_point, ".") == 0;
    gReader.capacity = 0;
    gReader.countedLimit = INT_MAX - 2;
    gpsPoints = nullptr;
    if (runReader(row.read, src, 0) != 0) return -1;

    const int64_t records = int64_t(gpsPointCount) + 2;
    if (gpsPointCount < 0 || uint64_t(records) > SIZE_MAX / sizeof(GpsPoint)) return -1;
    gpsPoints = static_cast<GpsPoint*>(allocateBulk(size_t(records) * sizeof(GpsPoint)));
    if (!gpsPoints) return -1;
    gTableBlock = gpsPoints;
    gTableBytes = size_t(records) * sizeof(GpsPoint);
    gReader.capacity = records;
    gReader.countedLimit = gpsPointCount;
    int result = runReader(row.read, src, 1);
    gReader.capacity = 0;
    return result;
}

}  // namespace

// ---- Reader helpers ------------------------------------------------------------

int gpsReaderPass() { return gReader.pass; }

void gpsReportDamage(std::string_view text, size_t at, bool asLine)
{
    at = std::min(at, text.size());
    gFault.kind = GpsFileFault::damaged;
    gFault.byte = int64_t(at);
    gFault.line = asLine ? 1 + int64_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n')) : 0;
}

const GpsImportFault& gpsImportFault() { return gFault; }

GpsPoint* gpsCurrentPoint()
{
    if (gReader.pass == 1 && gpsPoints && int64_t(gpsPointCount) < gReader.capacity)
        return &gpsPoints[gpsPointCount];
    return &gReader.scratch;
}

GpsPoint* gpsBeginPoint()
{
    GpsPoint* p = gpsCurrentPoint();
    std::memset(p, 0, sizeof *p);
    if (gReader.segmentPending) {
        gReader.segmentPending = false;
        p->segmentStart = 1;
        if (!gReader.segmentName.empty()) gpsSetName(p, gReader.segmentName.c_str());
    }
    return p;
}

void gpsCountPoint()
{
    if (int64_t(gpsPointCount) >= gReader.countedLimit) {
        gReader.overflow = true;
        return;
    }
    ++gpsPointCount;
}

void gpsStartSegment(const char* name)
{
    gReader.segmentPending = true;
    gReader.segmentName = name ? name : "";
}

void gpsSetName(GpsPoint* p, const char* utf8)
{
    std::memset(p->name, 0, sizeof p->name);
    if (!utf8) return;
    std::u16string text = utf8ToUtf16(std::string_view(utf8));
    size_t n = text.size() < size_t(kGpsNameMax) ? text.size() : size_t(kGpsNameMax);
    std::memcpy(p->name, text.data(), n * sizeof(char16_t));
}

int gpsDigitGroup(std::string_view s, size_t from, size_t count)
{
    // Up to nine characters cannot overflow: read them here as atoi would.
    if (count <= 9) {
        const size_t end = from < s.size() ? std::min(s.size(), from + count) : from;
        size_t i = from;
        while (i < end && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
        const bool negative = i < end && s[i] == '-';
        if (i < end && (s[i] == '-' || s[i] == '+')) ++i;
        int value = 0;
        for (; i < end && s[i] >= '0' && s[i] <= '9'; ++i) value = value * 10 + (s[i] - '0');
        return negative ? -value : value;
    }
    char group[256] = {};
    size_t n = 0;
    for (size_t i = from; i < s.size() && i < from + count && n + 1 < sizeof group; ++i)
        group[n++] = s[i];
    return std::atoi(group);
}

double gpsNumber(const char* s)
{
    // Digits m with k of them after the point read m / 10^k: both are exact
    // doubles (m < 10^15 < 2^53, k <= 15), so the one division rounds as
    // strtod does. Anything more (exponents, hexadecimal, inf, nan, long
    // mantissas) is left to atof.
    static const double kPowers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (!gDotDecimalPoint) return std::atof(s);
    const char* c = s;
    while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    uint64_t m = 0;
    int digits = 0, fraction = 0;
    for (; *c >= '0' && *c <= '9'; ++c, ++digits) m = m * 10 + unsigned(*c - '0');
    if (*c == '.')
        for (++c; *c >= '0' && *c <= '9'; ++c, ++digits, ++fraction) m = m * 10 + unsigned(*c - '0');
    const char next = char(*c | 0x20);  // lower case for letters
    if (digits == 0 || digits > 15 || next == 'e' || next == 'x' || next == 'p' || next == 'i' || next == 'n')
        return std::atof(s);
    const double v = double(m) / kPowers[fraction];
    return negative ? -v : v;
}

double gpsNumberFrom(const char* s, size_t from)
{
    size_t len = std::strlen(s);
    return from < len ? gpsNumber(s + from) : 0.0;
}

const char* const kGpsMonthsUpper[11] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV"};
const char* const kGpsMonthsTitle[11] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov"};

int gpsMonthFromName(std::string_view s, size_t from, const char* const names[11])
{
    std::string_view part = from < s.size() ? s.substr(from, 3) : std::string_view();
    for (int m = 0; m < 11; ++m)
        if (part == names[m]) return m + 1;
    return 12;
}

// ---- Dispatch -----------------------------------------------------------------

namespace {

// The result of an import with its fault: a refusal that no reader called
// damage is a file that is not of the format.
int withFault(int result)
{
    if (result == 0) gFault = GpsImportFault{};
    else if (gFault.kind != GpsFileFault::damaged) gFault = GpsImportFault{GpsFileFault::notTrackFormat, 0, 0};
    return result;
}

int importGpsFileRead(const char16_t* path)
{
    if (!path) return -1;
    try {
        std::string name8 = utf16ToUtf8(path);
        const GpsReaderRow* row = findReader(name8.c_str());
        if (!row) return -1;
        FileBytes file;
        if (!file.open(nativePath(path), row->inPlace)) return -1;
        return importWithReader(*row, reinterpret_cast<char*>(file.data()), file.size());
    } catch (const std::exception&) {
        return -1;
    }
}

int importGpsDataRead(const char* extension, const void* data, size_t size)
{
    const GpsReaderRow* row = findReader(extension);
    if (!row || (!data && size)) return -1;
    try {
        std::string bytes(static_cast<const char*>(data), size);
        return importWithReader(*row, bytes.data(), bytes.size());
    } catch (const std::exception&) {
        return -1;
    }
}

void startImport()
{
    gpsPoints = nullptr;
    gpsPointCount = 0;
    gpsSegmentCount = 0;
    gFault = GpsImportFault{};
}

}  // namespace

int importGpsFile(const char16_t* path)
{
    startImport();
    return withFault(importGpsFileRead(path));
}

int importGpsData(const char* extension, const void* data, size_t size)
{
    startImport();
    return withFault(importGpsDataRead(extension, data, size));
}

void freeGpsPoints()
{
    if (gpsPoints && gpsPoints == gTableBlock) freeBulk(gTableBlock, gTableBytes);
    else std::free(gpsPoints);
    gTableBlock = nullptr;
    gTableBytes = 0;
    gpsPoints = nullptr;
    gpsPointCount = 0;
    gpsSegmentCount = 0;
}
