// gps_reader.h: what the track readers share (private to kst_files).
//
// A reader takes the whole file in memory (a GpsSource) and the pass (0 count,
// 1 fill) and returns 0 or -1. Both passes of one import get the same source, so
// a reader may keep what its counting pass made (the XML parse) for the filling
// pass. It starts every point with
// gpsBeginPoint, writes its fields into the record returned and counts it with
// gpsCountPoint. In the counting pass, and whenever the filling pass would run
// past the table, the record is a scratch record, so no reader can write outside
// the table; a filling pass that counts more than the counting pass marks the
// import as failed.
#pragma once

#include "files/gps_import.h"

#include <memory>
#include <string>
#include <string_view>

// The bytes of the file being imported. Writable where the reader's row asks
// for it (the XML readers parse in place); `parsed` is the reader's own, kept
// from the counting pass to the filling pass and dropped after the import.
struct GpsSource {
    char* data = nullptr;
    size_t size = 0;
    std::shared_ptr<void> parsed;
    std::string_view bytes() const { return {data, size}; }
};

// Starts the record of index gpsPointCount (zero-filled) and returns it.
GpsPoint* gpsBeginPoint();
// The record of index gpsPointCount as it stands (for readers that write a
// point over several steps).
GpsPoint* gpsCurrentPoint();
// Counts the current point.
void gpsCountPoint();
// Marks the next point as a segment start, with a name (UTF-8, may be null).
void gpsStartSegment(const char* name);
// The pass of the running reader.
int gpsReaderPass();
// The file being read is of the reader's format but damaged: reading stopped
// at offset `at` of `text`, told as a line (counted in `text`) or as a byte.
void gpsReportDamage(std::string_view text, size_t at, bool asLine);
// Name rule: UTF-8 text to UTF-16, at most kGpsNameMax units, terminated.
void gpsSetName(GpsPoint* p, const char* utf8);

// The integer of the digit group s[from, from + count), cut at the end of the
// text: positions beyond the text give no digits (an empty group reads 0).
int gpsDigitGroup(std::string_view s, size_t from, size_t count);
// std::atof(s), the same to the last bit; plain decimals ([+-]digits[.digits],
// at most 15 digits) are read without it.
double gpsNumber(const char* s);
// The decimal number from position `from` on (0 beyond the end of the text).
double gpsNumberFrom(const char* s, size_t from);
// Month from a three-letter name compared with the twelve names in `names`
// ("JAN".."NOV" give 1..11, anything else 12).
int gpsMonthFromName(std::string_view s, size_t from, const char* const names[11]);
extern const char* const kGpsMonthsUpper[11];
extern const char* const kGpsMonthsTitle[11];

// The readers: whole file in memory, pass 0 or 1; 0 read, -1 refused.
int readGpx(GpsSource& src, int pass);
int readKml(GpsSource& src, int pass);
int readTcx(GpsSource& src, int pass);
int readCrs(GpsSource& src, int pass);
int readTxtTrack(GpsSource& src, int pass);
int readNmeaLog(GpsSource& src, int pass);
int readTrkTrack(GpsSource& src, int pass);
int readTkTrack(GpsSource& src, int pass);
int readOvlTrack(GpsSource& src, int pass);
int readG7tTrack(GpsSource& src, int pass);
// Reads every XML document through pugixml's tree, as documents in encodings
// other than UTF-8 always are (for tests comparing the two ways of reading).
void gpsXmlReadAsTree(bool on);
// The last ".kml" entry of a KMZ archive, read into memory; 0 or -1.
int unpackKmz(std::string_view archive, std::string& kml);
