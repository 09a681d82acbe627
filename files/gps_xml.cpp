// gps_xml.cpp: the XML track readers: GPX, TCX, CRS and KML (KMZ archives are
// unpacked into memory by gps_kmz.cpp and then read here as KML).
//
// Sections
//   1. Document loading and element helpers
//   2. GPX (tracks, routes with route-point extensions, waypoints)
//   3. TCX and CRS
//   4. KML (placemark lines, gx:Track, folders, tours)
//
// Element names are compared exactly, namespace prefixes included as written
// ("gx:Track", "gpxx:rpt"); a missing element or attribute leaves its field 0.
#include "files/gps_reader.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// ---- 1. Loading and helpers ------------------------------------------------------

// TinyXML parses and frees elements recursively; deeper documents than this are
// refused so that no file can exhaust the stack. Real track files nest < 20 deep.
constexpr int kXmlMaxDepth = 256;

bool xmlDepthWithin(const std::string& s)
{
    int depth = 0;
    const size_t n = s.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (s[i] == '<') {
            char c = s[i + 1];
            if (c == '/') --depth;
            else if (c != '!' && c != '?' && ++depth > kXmlMaxDepth) return false;
        } else if (s[i] == '/' && s[i + 1] == '>') {
            --depth;
        }
    }
    return true;
}

// TinyXML steps over a UTF-8 sequence by the length its lead byte claims,
// without looking at the bytes it skips: a lead byte just before the end of the
// text would carry it past the terminator. Four more zero bytes make every such
// step land on a terminator inside the buffer.
constexpr size_t kXmlPadding = 8;

bool loadXml(const std::string& bytes, TiXmlDocument& doc)
{
    if (!xmlDepthWithin(bytes)) return false;
    std::string padded;
    padded.reserve(bytes.size() + kXmlPadding);
    padded.append(bytes).append(kXmlPadding, '\0');
    doc.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !doc.Error();
}

const TiXmlElement* child(const TiXmlNode* e, const char* name)
{
    return e ? e->FirstChildElement(name) : nullptr;
}

const char* childText(const TiXmlElement* e, const char* name)
{
    const TiXmlElement* c = child(e, name);
    return c ? c->GetText() : nullptr;
}

double childNumber(const TiXmlElement* e, const char* name)
{
    const char* t = childText(e, name);
    return t ? std::atof(t) : 0.0;
}

double attrNumber(const TiXmlElement* e, const char* name)
{
    const char* t = e->Attribute(name);
    return t ? std::atof(t) : 0.0;
}

// ISO time as in 2019-06-21T14:05:09Z, read by character position.
void readIsoTime(GpsPoint* p, const char* text)
{
    if (!text) return;
    std::string_view s(text);
    p->year = int16_t(gpsDigitGroup(s, 0, 4));
    p->month = int16_t(gpsDigitGroup(s, 5, 2));
    p->day = int16_t(gpsDigitGroup(s, 8, 2));
    p->secondsOfDay =
        gpsDigitGroup(s, 11, 2) * 3600.0 + gpsDigitGroup(s, 14, 2) * 60.0 + gpsDigitGroup(s, 17, 2);
}

// GPX waypoint comment as in 21-JUN-19 14:05: date and time by position.
void readCommentTime(GpsPoint* p, const char* text)
{
    if (!text) return;
    std::string_view s(text);
    p->day = int16_t(gpsDigitGroup(s, 0, 2));
    p->month = int16_t(gpsMonthFromName(s, 3, kGpsMonthsUpper));
    p->year = int16_t(gpsDigitGroup(s, 7, 2) + 2000);
    p->secondsOfDay = gpsDigitGroup(s, 10, 2) * 3600.0 + gpsDigitGroup(s, 13, 2) * 60.0;
}

// ---- 2. GPX --------------------------------------------------------------------

// A "trkpt", "rtept", "gpxx:rpt" or "wpt": position, elevation, time (and name).
GpsPoint* readGpxPoint(const TiXmlElement* e, bool withName)
{
    GpsPoint* p = gpsBeginPoint();
    p->latitude = attrNumber(e, "lat");
    p->longitude = attrNumber(e, "lon");
    if (withName && childText(e, "name")) gpsSetName(p, childText(e, "name"));
    p->elevation = childNumber(e, "ele");
    return p;
}

void readGpxTracks(const TiXmlElement* root)
{
    for (const TiXmlElement* trk = child(root, "trk"); trk; trk = trk->NextSiblingElement("trk"))
        for (const TiXmlElement* seg = child(trk, "trkseg"); seg; seg = seg->NextSiblingElement("trkseg")) {
            ++gpsSegmentCount;
            gpsStartSegment(nullptr);
            for (const TiXmlElement* pt = child(seg, "trkpt"); pt; pt = pt->NextSiblingElement("trkpt")) {
                GpsPoint* p = readGpxPoint(pt, false);
                readIsoTime(p, childText(pt, "time"));
                gpsCountPoint();
            }
        }
}

int readGpxRoute(const TiXmlElement* rte)
{
    const TiXmlElement* pt = child(rte, "rtept");
    if (!pt) return -1;
    bool extensionsSeen = false;
    for (bool first = true; pt; pt = pt->NextSiblingElement("rtept"), first = false) {
        if (first || extensionsSeen) {
            ++gpsSegmentCount;
            gpsStartSegment(nullptr);
        }
        GpsPoint* p = readGpxPoint(pt, true);
        readIsoTime(p, childText(pt, "time"));
        gpsCountPoint();
        const TiXmlElement* ext = child(child(pt, "extensions"), "gpxx:RoutePointExtension");
        for (const TiXmlElement* rpt = child(ext, "gpxx:rpt"); rpt; rpt = rpt->NextSiblingElement("gpxx:rpt")) {
            GpsPoint* q = readGpxPoint(rpt, false);
            readIsoTime(q, childText(rpt, "time"));
            gpsCountPoint();
            extensionsSeen = true;
        }
    }
    return 0;
}

int readGpxWaypoints(const TiXmlElement* root)
{
    const TiXmlElement* wpt = child(root, "wpt");
    if (!wpt) return -1;
    gpsSegmentCount = 1;
    for (; wpt; wpt = wpt->NextSiblingElement("wpt")) {
        GpsPoint* p = readGpxPoint(wpt, true);
        readCommentTime(p, childText(wpt, "cmt"));
        gpsCountPoint();
    }
    return 0;
}

// ---- 3. TCX and CRS --------------------------------------------------------------

void readTrainingPoint(const TiXmlElement* tp, bool countWithoutPosition)
{
    GpsPoint* p = gpsBeginPoint();
    readIsoTime(p, childText(tp, "Time"));
    p->elevation = childNumber(tp, "AltitudeMeters");
    p->distance = childNumber(tp, "DistanceMeters");
    const TiXmlElement* pos = child(tp, "Position");
    p->latitude = childNumber(pos, "LatitudeDegrees");
    p->longitude = childNumber(pos, "LongitudeDegrees");
    // The counting pass counts every trackpoint; the filling pass leaves out
    // those without a position, so the table may hold fewer than counted.
    if (countWithoutPosition || gpsReaderPass() == 0 || p->latitude != 0.0 || p->longitude != 0.0)
        gpsCountPoint();
}

void readTrainingTracks(const TiXmlElement* track)
{
    for (; track; track = track->NextSiblingElement("Track"))
        for (const TiXmlElement* tp = child(track, "Trackpoint"); tp; tp = tp->NextSiblingElement("Trackpoint"))
            readTrainingPoint(tp, false);
}

// ---- 4. KML --------------------------------------------------------------------

const TiXmlElement* nextPlacemark(const TiXmlElement* p) { return p->NextSiblingElement("Placemark"); }

const char* placemarkName(const TiXmlElement* p) { return childText(p, "name"); }

// Coordinate tuples: runs of three numbers, longitude, latitude, altitude.
const char* nextCoordinateNumber(const char* c)
{
    auto inNumber = [](char ch) { return std::isdigit((unsigned char)ch) || std::strchr(".+-eE", ch); };
    auto beginsNumber = [](char ch) { return std::isdigit((unsigned char)ch) || std::strchr(".+-", ch); };
    while (*c && inNumber(*c)) ++c;
    while (*c && !beginsNumber(*c)) ++c;
    return c;
}

void readCoordinateTuples(const char* text)
{
    if (!text || !*text) return;
    const char* c = text;
    do {
        GpsPoint* p = gpsBeginPoint();
        p->longitude = std::atof(c);
        c = nextCoordinateNumber(c);
        p->latitude = std::atof(c);
        c = nextCoordinateNumber(c);
        p->elevation = std::atof(c);
        c = nextCoordinateNumber(c);
        gpsCountPoint();
    } while (*c);
}

// One geometry ("LineString" or "Point") of placemark `pm` as one segment.
void readKmlGeometry(const TiXmlElement* pm, const TiXmlElement* geometry)
{
    ++gpsSegmentCount;
    gpsStartSegment(placemarkName(pm));
    readCoordinateTuples(childText(geometry, "coordinates"));
}

bool hasLineString(const TiXmlElement* p) { return child(p, "LineString") != nullptr; }
bool hasTrack(const TiXmlElement* p) { return child(p, "gx:Track") != nullptr; }

// A gx:Track is skipped when its placemark's ExtendedData holds a Data named
// "distance" (any letter case) whose value is an integer of 0 or less.
bool kmlTrackSkipped(const TiXmlElement* pm)
{
    const TiXmlElement* ext = child(pm, "ExtendedData");
    for (const TiXmlElement* d = child(ext, "Data"); d; d = d->NextSiblingElement("Data")) {
        const char* name = d->Attribute("name");
        if (!name || strcasecmp(name, "distance") != 0) continue;
        const char* value = childText(d, "value");
        return value && std::atoi(value) <= 0;
    }
    return false;
}

void readKmlTrack(const TiXmlElement* pm)
{
    ++gpsSegmentCount;
    gpsStartSegment(placemarkName(pm));
    if (kmlTrackSkipped(pm)) return;
    const TiXmlElement* track = child(pm, "gx:Track");
    for (const TiXmlElement* c = child(track, "gx:coord"); c; c = c->NextSiblingElement("gx:coord"))
        readCoordinateTuples(c->GetText());
}

int readKmlTour(const TiXmlElement* folder)
{
    const TiXmlElement* playlist = child(child(folder, "gx:Tour"), "gx:Playlist");
    if (!playlist) return -1;
    ++gpsSegmentCount;
    gpsStartSegment(nullptr);
    const TiXmlElement* fly = child(playlist, "gx:FlyTo");
    if (!fly) return -1;
    for (; fly; fly = fly->NextSiblingElement("gx:FlyTo")) {
        const TiXmlElement* look = child(fly, "LookAt");
        if (!look) continue;
        GpsPoint* p = gpsBeginPoint();
        p->longitude = childNumber(look, "longitude");
        p->latitude = childNumber(look, "latitude");
        p->elevation = childNumber(look, "altitude");
        gpsCountPoint();
    }
    return 0;
}

// Line mode over the container C from placemark P in folder F (null: C itself).
int readKmlLines(const TiXmlElement* c, const TiXmlElement* p, const TiXmlElement* f)
{
    for (;;) {
        if (!hasLineString(p)) {
            const TiXmlElement* found = nullptr;
            for (const TiXmlElement* q = nextPlacemark(p); q && !found; q = nextPlacemark(q))
                if (hasLineString(q)) found = q;
            const TiXmlElement* g = f ? f->NextSiblingElement("Folder") : child(c, "Folder");
            for (; g && !found; g = g->NextSiblingElement("Folder"))
                for (const TiXmlElement* q = child(g, "Placemark"); q && !found; q = nextPlacemark(q))
                    if (hasLineString(q)) {
                        found = q;
                        f = g;
                    }
            if (found) p = found;
        }
        if (hasLineString(p)) {
            for (const TiXmlElement* q = p; q && hasLineString(q); q = nextPlacemark(q))
                readKmlGeometry(q, child(q, "LineString"));
        } else {
            for (const TiXmlElement* q = p; q; q = nextPlacemark(q)) {
                const TiXmlElement* geometry = nullptr;
                if (const TiXmlElement* multi = child(q, "MultiGeometry")) geometry = child(multi, "LineString");
                else if (!(geometry = child(q, "LineString"))) geometry = child(q, "Point");
                if (geometry) readKmlGeometry(q, geometry);
            }
        }
        const TiXmlElement* next = f ? f->NextSiblingElement("Folder") : child(c, "Folder");
        if (!next || !child(next, "Placemark")) return 0;
        f = next;
        p = child(f, "Placemark");
    }
}

// Track mode: every placemark from P on that holds a gx:Track; placemarks after
// the last such one are read in line mode.
int readKmlTracks(const TiXmlElement* c, const TiXmlElement* p, const TiXmlElement* f)
{
    while (p) {
        const TiXmlElement* withTrack = p;
        while (withTrack && !hasTrack(withTrack)) withTrack = nextPlacemark(withTrack);
        if (!withTrack) return readKmlLines(c, p, f);
        readKmlTrack(withTrack);
        p = nextPlacemark(withTrack);
    }
    return 0;
}

int readKmlWithoutContainer(const TiXmlElement* root)
{
    const TiXmlElement* p = child(root, "Placemark");
    if (!p) return -1;
    if (const TiXmlElement* line = child(p, "LineString")) {
        readKmlGeometry(p, line);
        return 0;
    }
    for (; p; p = nextPlacemark(p))
        if (const TiXmlElement* line = child(child(p, "MultiGeometry"), "LineString")) {
            readKmlGeometry(p, line);
            return 0;
        }
    return -1;
}

}  // namespace

int readGpx(const std::string& bytes, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 0;
    TiXmlDocument doc;
    if (!loadXml(bytes, doc)) return -1;
    const TiXmlElement* root = doc.FirstChildElement("gpx");
    if (!root) return -1;
    if (child(root, "trk")) {
        readGpxTracks(root);
        return 0;
    }
    if (const TiXmlElement* rte = child(root, "rte")) return readGpxRoute(rte);
    return readGpxWaypoints(root);
}

int readTcx(const std::string& bytes, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 1;
    TiXmlDocument doc;
    if (!loadXml(bytes, doc)) return -1;
    const TiXmlElement* root = doc.FirstChildElement("TrainingCenterDatabase");
    if (!root) return -1;
    const TiXmlElement* track = nullptr;
    if (const TiXmlElement* courses = child(root, "Courses"))
        track = child(child(courses, "Course"), "Track");
    else
        track = child(child(child(child(root, "Activities"), "Activity"), "Lap"), "Track");
    if (!track) return -1;
    readTrainingTracks(track);
    return 0;
}

int readCrs(const std::string& bytes, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 1;
    TiXmlDocument doc;
    if (!loadXml(bytes, doc)) return -1;
    const TiXmlElement* e = doc.FirstChildElement("TrainingCenterDatabase");
    for (const char* name : {"Courses", "CourseFolder", "Course", "Track", "Trackpoint"})
        e = child(e, name);
    if (!e) return -1;
    for (; e; e = e->NextSiblingElement("Trackpoint")) readTrainingPoint(e, true);
    return 0;
}

int readKml(const std::string& bytes, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 0;
    TiXmlDocument doc;
    if (!loadXml(bytes, doc)) return -1;
    const TiXmlElement* root = doc.FirstChildElement("kml");
    if (!root) return -1;
    const TiXmlElement* c = child(root, "Document");
    if (!c) c = child(root, "Folder");
    if (!c) return readKmlWithoutContainer(root);

    const TiXmlElement* p = child(c, "Placemark");
    const TiXmlElement* f = nullptr;
    if (!p) {
        const TiXmlElement* inner = nullptr;
        for (const TiXmlElement* g = child(c, "Folder"); g && !inner; g = g->NextSiblingElement("Folder"))
            inner = child(g, "Folder");
        if (inner && child(inner, "gx:Tour")) return readKmlTour(inner);
        for (const TiXmlElement* g = inner ? inner : child(c, "Folder"); g && !f; g = g->NextSiblingElement("Folder"))
            if (child(g, "Placemark")) f = g;
        if (!f) return -1;
        p = child(f, "Placemark");
    }
    return readKmlTracks(c, p, f);
}
