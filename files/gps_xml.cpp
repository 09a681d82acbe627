// gps_xml.cpp: the XML track readers: GPX, TCX, CRS and KML (KMZ archives are
// unpacked into memory by gps_kmz.cpp and then read here as KML).
//
// Sections
//   1. Document loading and element helpers
//   2. GPX (tracks, routes with route-point extensions, waypoints)
//   3. TCX and CRS
//   4. KML (placemark lines, gx:Track, folders, tours)
//
// The text is parsed once, in place, by pugixml; the counting pass makes the
// parse and the filling pass walks the same one. The parse's memory comes from
// large blocks that live as long as it does. Element names are compared
// exactly, namespace prefixes included as written ("gx:Track", "gpxx:rpt"); a
// missing element or attribute leaves its field 0.
#include "files/gps_reader.h"

#include "files/bulk_memory.h"

#include <pugixml.hpp>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// ---- 0. Memory of the parse --------------------------------------------------------

// pugixml takes its memory through one pair of functions for the whole
// program (this file is its only user). While a parse is being made on this
// thread its pages come from the parse's own blocks of huge pages, given back
// all at once with the parse; everything else comes from malloc. A tag before
// every piece tells the two apart.
class XmlArena {
public:
    XmlArena() = default;
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;
    ~XmlArena()
    {
        while (Block* b = blocks_) {
            blocks_ = b->previous;
            freeBulk(b, b->bytes);
        }
    }
    // `bytes` rounded up to 16, or null when memory is short.
    char* take(size_t bytes)
    {
        if (bytes > left_) {
            // A piece larger than a quarter block gets a block of its own.
            const bool own = bytes > kBlockBytes / 4;
            Block* b = newBlock(own ? bytes + sizeof(Block) : kBlockBytes);
            if (!b) return nullptr;
            char* start = reinterpret_cast<char*>(b + 1);
            if (own) return start;
            next_ = start;
            left_ = kBlockBytes - sizeof(Block);
        }
        char* p = next_;
        next_ += bytes;
        left_ -= bytes;
        return p;
    }

private:
    struct alignas(16) Block {
        Block* previous;
        size_t bytes;
    };
    static constexpr size_t kBlockBytes = size_t(2) << 20;
    Block* newBlock(size_t bytes)
    {
        auto* b = static_cast<Block*>(allocateBulk(bytes));
        if (!b) return nullptr;
        b->previous = blocks_;
        b->bytes = bytes;
        blocks_ = b;
        return b;
    }
    Block* blocks_ = nullptr;
    char* next_ = nullptr;
    size_t left_ = 0;
};

thread_local XmlArena* tParseArena = nullptr;

constexpr size_t kPieceTag = 16;  // keeps malloc's alignment

void* xmlAllocate(size_t size)
{
    if (size > SIZE_MAX / 2) return nullptr;
    const size_t bytes = (size + kPieceTag + 15) & ~size_t(15);
    char* piece = tParseArena ? tParseArena->take(bytes) : static_cast<char*>(std::malloc(bytes));
    if (!piece) return nullptr;
    piece[0] = tParseArena ? 1 : 0;
    return piece + kPieceTag;
}

void xmlDeallocate(void* p)
{
    if (!p) return;
    char* piece = static_cast<char*>(p) - kPieceTag;
    if (piece[0] == 0) std::free(piece);
}

const bool kXmlMemoryInstalled = (pugi::set_memory_management_functions(xmlAllocate, xmlDeallocate), true);

// A parse with the blocks it lives in (the document goes first).
struct XmlParse {
    XmlArena arena;
    pugi::xml_document doc;
};

// ---- 1. Loading and helpers ------------------------------------------------------

using XmlNode = pugi::xml_node;

// Documents deeper than this are refused, as they always were; real track files
// nest < 20 deep.
constexpr int kXmlMaxDepth = 256;

bool xmlDepthWithin(std::string_view s)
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

// Comments and processing instructions are kept as nodes: an element whose
// first content is one of them has no text. Text that is an element's first
// content is kept in the element itself (no node of its own). Attribute values
// and CDATA stay as written; entities are decoded.
constexpr unsigned kXmlParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_comments |
                                      pugi::parse_pi | pugi::parse_embed_pcdata;

// The parse of `src`, made on the first call of an import and kept in `src` for
// the second; null when the text is not a whole XML document. The text ends at
// its first zero byte.
const pugi::xml_document* loadXml(GpsSource& src)
{
    if (src.parsed) return &static_cast<const XmlParse*>(src.parsed.get())->doc;
    const size_t length = src.data ? strnlen(src.data, src.size) : 0;
    if (length == 0 || !xmlDepthWithin(std::string_view(src.data, length))) return nullptr;
    std::shared_ptr<XmlParse> parse;
    try {
        parse = std::make_shared<XmlParse>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    (void)kXmlMemoryInstalled;
    tParseArena = &parse->arena;
    const bool loaded = bool(parse->doc.load_buffer_inplace(src.data, length, kXmlParseOptions, pugi::encoding_auto));
    tParseArena = nullptr;
    if (!loaded) return nullptr;
    src.parsed = parse;
    return &parse->doc;
}

bool isElement(XmlNode n, const char* name)
{
    return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

XmlNode child(XmlNode e, const char* name)
{
    for (XmlNode c = e.first_child(); c; c = c.next_sibling())
        if (isElement(c, name)) return c;
    return {};
}

XmlNode nextSibling(XmlNode e, const char* name)
{
    for (XmlNode c = e.next_sibling(); c; c = c.next_sibling())
        if (isElement(c, name)) return c;
    return {};
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Text with its leading and trailing white space removed and every inner run
// of white space made one blank, in place (doing it again changes nothing).
const char* condensed(const char* text)
{
    char* w = const_cast<char*>(text);  // the parse lives in the import's own copy of the file
    const char* r = text;
    while (isXmlSpace(*r)) ++r;
    bool gap = false;
    for (; *r; ++r) {
        if (isXmlSpace(*r)) {
            gap = true;
            continue;
        }
        if (gap) *w++ = ' ';
        gap = false;
        *w++ = *r;
    }
    *w = '\0';
    return text;
}

// The element's text: its first content when that is text (white space
// condensed) or CDATA (as written); null otherwise.
const char* elementText(XmlNode e)
{
    if (!e) return nullptr;
    if (*e.value()) return condensed(e.value());
    XmlNode first = e.first_child();
    if (first.type() == pugi::node_pcdata) return condensed(first.value());
    if (first.type() == pugi::node_cdata) return first.value();
    return nullptr;
}

const char* childText(XmlNode e, const char* name) { return elementText(child(e, name)); }

double childNumber(XmlNode e, const char* name)
{
    const char* t = childText(e, name);
    return t ? gpsNumber(t) : 0.0;
}

const char* attrText(XmlNode e, const char* name)
{
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(a.name(), name) == 0) return a.value();
    return nullptr;
}

double attrNumber(XmlNode e, const char* name)
{
    const char* t = attrText(e, name);
    return t ? gpsNumber(t) : 0.0;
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
GpsPoint* readGpxPoint(XmlNode e, bool withName)
{
    GpsPoint* p = gpsBeginPoint();
    p->latitude = attrNumber(e, "lat");
    p->longitude = attrNumber(e, "lon");
    if (withName && childText(e, "name")) gpsSetName(p, childText(e, "name"));
    p->elevation = childNumber(e, "ele");
    return p;
}

void readGpxTracks(XmlNode root)
{
    for (XmlNode trk = child(root, "trk"); trk; trk = nextSibling(trk, "trk"))
        for (XmlNode seg = child(trk, "trkseg"); seg; seg = nextSibling(seg, "trkseg")) {
            ++gpsSegmentCount;
            gpsStartSegment(nullptr);
            for (XmlNode pt = child(seg, "trkpt"); pt; pt = nextSibling(pt, "trkpt")) {
                GpsPoint* p = readGpxPoint(pt, false);
                readIsoTime(p, childText(pt, "time"));
                gpsCountPoint();
            }
        }
}

int readGpxRoute(XmlNode rte)
{
    XmlNode pt = child(rte, "rtept");
    if (!pt) return -1;
    bool extensionsSeen = false;
    for (bool first = true; pt; pt = nextSibling(pt, "rtept"), first = false) {
        if (first || extensionsSeen) {
            ++gpsSegmentCount;
            gpsStartSegment(nullptr);
        }
        GpsPoint* p = readGpxPoint(pt, true);
        readIsoTime(p, childText(pt, "time"));
        gpsCountPoint();
        XmlNode ext = child(child(pt, "extensions"), "gpxx:RoutePointExtension");
        for (XmlNode rpt = child(ext, "gpxx:rpt"); rpt; rpt = nextSibling(rpt, "gpxx:rpt")) {
            GpsPoint* q = readGpxPoint(rpt, false);
            readIsoTime(q, childText(rpt, "time"));
            gpsCountPoint();
            extensionsSeen = true;
        }
    }
    return 0;
}

int readGpxWaypoints(XmlNode root)
{
    XmlNode wpt = child(root, "wpt");
    if (!wpt) return -1;
    gpsSegmentCount = 1;
    for (; wpt; wpt = nextSibling(wpt, "wpt")) {
        GpsPoint* p = readGpxPoint(wpt, true);
        readCommentTime(p, childText(wpt, "cmt"));
        gpsCountPoint();
    }
    return 0;
}

// ---- 3. TCX and CRS --------------------------------------------------------------

void readTrainingPoint(XmlNode tp, bool countWithoutPosition)
{
    GpsPoint* p = gpsBeginPoint();
    readIsoTime(p, childText(tp, "Time"));
    p->elevation = childNumber(tp, "AltitudeMeters");
    p->distance = childNumber(tp, "DistanceMeters");
    XmlNode pos = child(tp, "Position");
    p->latitude = childNumber(pos, "LatitudeDegrees");
    p->longitude = childNumber(pos, "LongitudeDegrees");
    // The counting pass counts every trackpoint; the filling pass leaves out
    // those without a position, so the table may hold fewer than counted.
    if (countWithoutPosition || gpsReaderPass() == 0 || p->latitude != 0.0 || p->longitude != 0.0)
        gpsCountPoint();
}

void readTrainingTracks(XmlNode track)
{
    for (; track; track = nextSibling(track, "Track"))
        for (XmlNode tp = child(track, "Trackpoint"); tp; tp = nextSibling(tp, "Trackpoint"))
            readTrainingPoint(tp, false);
}

// ---- 4. KML --------------------------------------------------------------------

XmlNode nextPlacemark(XmlNode p) { return nextSibling(p, "Placemark"); }

const char* placemarkName(XmlNode p) { return childText(p, "name"); }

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
        p->longitude = gpsNumber(c);
        c = nextCoordinateNumber(c);
        p->latitude = gpsNumber(c);
        c = nextCoordinateNumber(c);
        p->elevation = gpsNumber(c);
        c = nextCoordinateNumber(c);
        gpsCountPoint();
    } while (*c);
}

// One geometry ("LineString" or "Point") of placemark `pm` as one segment.
void readKmlGeometry(XmlNode pm, XmlNode geometry)
{
    ++gpsSegmentCount;
    gpsStartSegment(placemarkName(pm));
    readCoordinateTuples(childText(geometry, "coordinates"));
}

bool hasLineString(XmlNode p) { return bool(child(p, "LineString")); }
bool hasTrack(XmlNode p) { return bool(child(p, "gx:Track")); }

// A gx:Track is skipped when its placemark's ExtendedData holds a Data named
// "distance" (any letter case) whose value is an integer of 0 or less.
bool kmlTrackSkipped(XmlNode pm)
{
    XmlNode ext = child(pm, "ExtendedData");
    for (XmlNode d = child(ext, "Data"); d; d = nextSibling(d, "Data")) {
        const char* name = attrText(d, "name");
        if (!name || strcasecmp(name, "distance") != 0) continue;
        const char* value = childText(d, "value");
        return value && std::atoi(value) <= 0;
    }
    return false;
}

void readKmlTrack(XmlNode pm)
{
    ++gpsSegmentCount;
    gpsStartSegment(placemarkName(pm));
    if (kmlTrackSkipped(pm)) return;
    XmlNode track = child(pm, "gx:Track");
    for (XmlNode c = child(track, "gx:coord"); c; c = nextSibling(c, "gx:coord"))
        readCoordinateTuples(elementText(c));
}

int readKmlTour(XmlNode folder)
{
    XmlNode playlist = child(child(folder, "gx:Tour"), "gx:Playlist");
    if (!playlist) return -1;
    ++gpsSegmentCount;
    gpsStartSegment(nullptr);
    XmlNode fly = child(playlist, "gx:FlyTo");
    if (!fly) return -1;
    for (; fly; fly = nextSibling(fly, "gx:FlyTo")) {
        XmlNode look = child(fly, "LookAt");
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
int readKmlLines(XmlNode c, XmlNode p, XmlNode f)
{
    for (;;) {
        if (!hasLineString(p)) {
            XmlNode found;
            for (XmlNode q = nextPlacemark(p); q && !found; q = nextPlacemark(q))
                if (hasLineString(q)) found = q;
            XmlNode g = f ? nextSibling(f, "Folder") : child(c, "Folder");
            for (; g && !found; g = nextSibling(g, "Folder"))
                for (XmlNode q = child(g, "Placemark"); q && !found; q = nextPlacemark(q))
                    if (hasLineString(q)) {
                        found = q;
                        f = g;
                    }
            if (found) p = found;
        }
        if (hasLineString(p)) {
            for (XmlNode q = p; q && hasLineString(q); q = nextPlacemark(q))
                readKmlGeometry(q, child(q, "LineString"));
        } else {
            for (XmlNode q = p; q; q = nextPlacemark(q)) {
                XmlNode geometry;
                if (XmlNode multi = child(q, "MultiGeometry")) geometry = child(multi, "LineString");
                else if (!(geometry = child(q, "LineString"))) geometry = child(q, "Point");
                if (geometry) readKmlGeometry(q, geometry);
            }
        }
        XmlNode next = f ? nextSibling(f, "Folder") : child(c, "Folder");
        if (!next || !child(next, "Placemark")) return 0;
        f = next;
        p = child(f, "Placemark");
    }
}

// Track mode: every placemark from P on that holds a gx:Track; placemarks after
// the last such one are read in line mode.
int readKmlTracks(XmlNode c, XmlNode p, XmlNode f)
{
    while (p) {
        XmlNode withTrack = p;
        while (withTrack && !hasTrack(withTrack)) withTrack = nextPlacemark(withTrack);
        if (!withTrack) return readKmlLines(c, p, f);
        readKmlTrack(withTrack);
        p = nextPlacemark(withTrack);
    }
    return 0;
}

int readKmlWithoutContainer(XmlNode root)
{
    XmlNode p = child(root, "Placemark");
    if (!p) return -1;
    if (XmlNode line = child(p, "LineString")) {
        readKmlGeometry(p, line);
        return 0;
    }
    for (; p; p = nextPlacemark(p))
        if (XmlNode line = child(child(p, "MultiGeometry"), "LineString")) {
            readKmlGeometry(p, line);
            return 0;
        }
    return -1;
}

}  // namespace

int readGpx(GpsSource& src, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 0;
    const pugi::xml_document* doc = loadXml(src);
    if (!doc) return -1;
    XmlNode root = child(*doc, "gpx");
    if (!root) return -1;
    if (child(root, "trk")) {
        readGpxTracks(root);
        return 0;
    }
    if (XmlNode rte = child(root, "rte")) return readGpxRoute(rte);
    return readGpxWaypoints(root);
}

int readTcx(GpsSource& src, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 1;
    const pugi::xml_document* doc = loadXml(src);
    if (!doc) return -1;
    XmlNode root = child(*doc, "TrainingCenterDatabase");
    if (!root) return -1;
    XmlNode track;
    if (XmlNode courses = child(root, "Courses"))
        track = child(child(courses, "Course"), "Track");
    else
        track = child(child(child(child(root, "Activities"), "Activity"), "Lap"), "Track");
    if (!track) return -1;
    readTrainingTracks(track);
    return 0;
}

int readCrs(GpsSource& src, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 1;
    const pugi::xml_document* doc = loadXml(src);
    if (!doc) return -1;
    XmlNode e = child(*doc, "TrainingCenterDatabase");
    for (const char* name : {"Courses", "CourseFolder", "Course", "Track", "Trackpoint"})
        e = child(e, name);
    if (!e) return -1;
    for (; e; e = nextSibling(e, "Trackpoint")) readTrainingPoint(e, true);
    return 0;
}

int readKml(GpsSource& src, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 0;
    const pugi::xml_document* doc = loadXml(src);
    if (!doc) return -1;
    XmlNode root = child(*doc, "kml");
    if (!root) return -1;
    XmlNode c = child(root, "Document");
    if (!c) c = child(root, "Folder");
    if (!c) return readKmlWithoutContainer(root);

    XmlNode p = child(c, "Placemark");
    XmlNode f;
    if (!p) {
        XmlNode inner;
        for (XmlNode g = child(c, "Folder"); g && !inner; g = nextSibling(g, "Folder"))
            inner = child(g, "Folder");
        if (inner && child(inner, "gx:Tour")) return readKmlTour(inner);
        for (XmlNode g = inner ? inner : child(c, "Folder"); g && !f; g = nextSibling(g, "Folder"))
            if (child(g, "Placemark")) f = g;
        if (!f) return -1;
        p = child(f, "Placemark");
    }
    return readKmlTracks(c, p, f);
}
