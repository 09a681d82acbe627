/*
 * Replaces the services that undo calls with fakes that write their calls to one global log,
 * builds a project with known contents, and finds the bytes an undo code saves. A test installs
 * the fakes, builds the fixture, records and edits, then compares snapshots and log entries. Fake
 * scene objects are only numbered addresses, so identity is all they carry. The flip and the field
 * snapshot share one resolver, and therefore touch the same bytes as long as the current indexes
 * stay the same.
 */
#include "undo_fakes.h"

#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "project/globe_view.h"

#include <cstring>

// One log for the whole process: installing the fakes empties it, and a reference returned earlier
// then shows the new contents.
static UndoLog gUndoLog;
static int gNextObject = 16;

// Matches by prefix, so "createText" counts calls with whatever argument and "createText(1)" only
// that one. A short text also matches longer names that begin with it.
int UndoLog::count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// The pointer is really the address of an int in fakeSceneObjects, so the difference is its
// number. It must not be dereferenced as an object; null gives -1.
int fakeIndex(KST::Object* o) {
    return o ? int(reinterpret_cast<int*>(o) - fakeSceneObjects) : -1;
}

static void note(const std::string& s) { gUndoLog.calls.push_back(s); }
static KST::Object* nextObject() {
    // Hands out 16 to 63 and then starts over, so 48 objects can be created before a number
    // repeats.
    if (gNextObject >= 64) gNextObject = 16;
    return fakeObject(gNextObject++);
}

// Installs the project fakes first, because two of their object services are taken over below,
// then puts the undo fakes in place and resets log and numbering.
UndoLog& installUndoFakes() {
    installFakeServices();
    gUndoLog = UndoLog{};
    gNextObject = 16;
    UndoServices s{};
    s.setUndoButtonDisabled = [](int d) { note("undoButton(" + std::to_string(d) + ")"); };
    s.setKnobValue = [](int id, int v) { note("knob(" + std::to_string(id) + "," + std::to_string(v) + ")"); };
    s.appendEasyStage = [] { note("appendEasyStage"); };
    s.removeLastEasyStage = [] { note("removeLastEasyStage"); };
    s.insertStageBoundary = [] { note("insertStageBoundary"); };
    s.removeStageBoundary = [] { note("removeStageBoundary"); };
    s.removeNavigationBall = [] { note("removeNavigationBall"); };
    s.updateElevationProfileOverlay = [] { note("updateElevationProfileOverlay"); };
    s.reportUndoFailure = [](int code) { note("reportUndoFailure(" + std::to_string(code) + ")"); };
    setUndoServices(s);
    // The scene objects the steps build again; destroying and restyling stay the project fakes'.
    const GlobeObjectServices project = globeObjectServices();
    // Starts empty, so a service not assigned below stays null. The project's table was copied
    // beforehand, because installing this one replaces it.
    GlobeObjectServices objects{};
    objects.destroySceneObject = project.destroySceneObject;
    objects.setTextFont = project.setTextFont;
    objects.clearLoadErrorSuppression = [] { note("clearLoadErrorSuppression"); };
    objects.loadPoolObject = [](const PoolObjectRecord*, int) -> KST::Object* {
        note("loadPoolObject");
        // The call is logged before the failure is decided, so a failed load still counts as an
        // attempt.
        return gUndoLog.loadFails ? nullptr : nextObject();
    };
    // A fixed radius that tests can expect wherever the undo measures a loaded model.
    objects.boundingRadius = [](KST::Object*) { return 7.5; };
    objects.createImage = [](const char16_t*, int) -> KST::Object* {
        note("createImage");
        return gUndoLog.loadFails ? nullptr : nextObject();
    };
    objects.createText = [](int withEarth) -> KST::Object* {
        note("createText(" + std::to_string(withEarth) + ")");
        return gUndoLog.loadFails ? nullptr : nextObject();
    };
    objects.addObject = [](KST::Object* o) { note("addObject(" + std::to_string(fakeIndex(o)) + ")"); };
    objects.setText = [](KST::Object* o, const char16_t*) { note("setText(" + std::to_string(fakeIndex(o)) + ")"); };
    setGlobeObjectServices(objects);
    CameraKeyViewServices keys{};
    keys.updatePointNavigationButtons = [] { note("updatePointNavigationButtons"); };
    keys.refreshCameraKeyStrip = [](int f) { note("refreshCameraKeyStrip(" + std::to_string(f) + ")"); };
    setCameraKeyViewServices(keys);
    GlobeViewServices view{};
    view.setCurrentObject = [](KST::Object* o) { note("setCurrentObject(" + std::to_string(fakeIndex(o)) + ")"); };
    view.setHighlightedObject = [](KST::Object* o) {
        note("setHighlightedObject(" + std::to_string(fakeIndex(o)) + ")");
    };
    setGlobeViewServices(view);
    UndoRouteEdits e{};
    // The editor's deletion writes the project's records and keys first: the fake does that part.
    e.deleteRouteWaypoint = [](int index) {
        note("deleteRouteWaypoint(" + std::to_string(index) + ")");
        // Really deletes the waypoint from the project data; the insert and move fakes below only
        // log.
        deleteWaypoint(index);
        return true;
    };
    e.insertStoredControlPoint = [](int route, int index) {
        note("insertStoredControlPoint(" + std::to_string(route) + "," + std::to_string(index) + ")");
    };
    e.moveStoredControlPoint = [](int route, int index) {
        note("moveStoredControlPoint(" + std::to_string(route) + "," + std::to_string(index) + ")");
    };
    setUndoRouteEdits(e);
    return gUndoLog;
}

// A small generator with 32-bit wraparound: the same seed gives the same bytes on every run. The
// top byte is used, since the low bits of such a generator repeat after short periods.
static void fillBytes(void* p, size_t n, uint32_t seed) {
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = uint8_t(seed >> 24);
    }
}

void buildUndoFixture(int points) {
    // Drops records left by an earlier test, so a depth of 1 after one recording can be relied on.
    undoDepth = 0;
    resetProjectForTest();
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < points; ++i) pts.push_back({10.0 + i, 40.0 + i});
    makeRoute(0, pts);
    projectHeader.currentSlot = 0;
    for (int i = 0; i < points; ++i) {
        WaypointRecord* w = trackRecord(0, i);
        // The serial is kept across the fill, which overwrites the whole record with pseudo-random
        // bytes.
        const int serial = w->serial;
        fillBytes(w, sizeof *w, 100u + uint32_t(i));
        w->serial = serial;
        // This and the line slot are used as array indexes by the field resolver, so they must be
        // put back into range after the fill.
        w->textFontStyle = uint8_t(i % 5);
        w->routeLineSlot = 0;
        // Channels 0 and 1 keep what makeRoute set. Elsewhere the value tells channel and point
        // apart: channel 3 at point 2 holds 302.
        for (int c = 2; c < kKeyChannelCount; ++c) trackSlots[0].channels[c].keys[i].value = c * 100.0 + i;
        stopoverObjectNodes[i] = fakeObject(i);
        // Head objects stay within 8 to 15; they are distinct from the stopover objects as long as
        // there are at most eight points.
        headObjectNodes[i] = fakeObject(8 + i % 8);
        textNodes[i] = nullptr;
    }
    projectHeader.currentPoint[0] = 2;
    insertCameraKey(0, 1, 0.0);
    appendCameraKey(1, 10000.0);
    appendCameraKey(1, 20000.0);
    for (int k = 0; k < 3; ++k) {
        WaypointRecord* w = trackRecord(kCameraSlot, k);
        w->dayMinute = int16_t(600 + k);
        w->dayOfYear = int16_t(100 + k);
        w->year = int16_t(2020 + k);
        w->easeIn = 10 + k;
        for (int c = 2; c <= 7; ++c) trackSlots[kCameraSlot].channels[c].keys[k].value = c * 10.0 + k;
    }
    // The middle key is selected, so mixing up the current key with key 0 shows in the values.
    selectCameraKey(1);
    projectHeader.freeObjectCount = 5;
    projectHeader.freeTextCount = 4;
    for (int i = 0; i < 5; ++i) {
        fillBytes(&freeObjectRecords[i], sizeof(FreeObjectRecord), 500u + uint32_t(i));
        FreeObjectSceneNodes[i] = fakeObject(40 + i);
    }
    for (int i = 0; i < 4; ++i) {
        fillBytes(&freeTextRecords[i], sizeof(FreeTextRecord), 700u + uint32_t(i));
        // Used as an index into the font styles, so the random value is replaced by 0 to 3.
        freeTextRecords[i].fontStyle = int16_t(i);
        FreeTextSceneNodes[i] = fakeObject(50 + i);
    }
    projectHeader.currentFreeObject = 2;
    projectHeader.currentFreeText = 1;
    projectHeader.easyStageCount = 1;
    projectHeader.currentEasyStage = 0;
}

static void append(std::vector<uint8_t>& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

std::vector<uint8_t> snapshotProject() {
    std::vector<uint8_t> out;
    append(out, &projectHeader, sizeof projectHeader);
    for (int s = 0; s < kTrackSlotCount; ++s) {
        // Only keys in use are copied, so leftovers behind the last one do not count as a
        // difference.
        const int n = trackCount(s);
        for (const KeyChannel& ch : trackSlots[s].channels) {
            append(out, &ch.count, sizeof ch.count);
            append(out, ch.keys, sizeof(Key) * size_t(n));
        }
        for (int i = 0; i < n; ++i) {
            const int at = s * kMaxTrackPoints + i;
            if (waypointRecords[at]) append(out, waypointRecords[at], sizeof(WaypointRecord));
            // The node pointers go in as raw bytes, so an object that was rebuilt counts as a
            // change even if its record is equal.
            KST::Object* objs[3] = {stopoverObjectNodes[at], headObjectNodes[at], textNodes[at]};
            append(out, objs, sizeof objs);
        }
    }
    // Takes one record more than the count, so 6 for 5 objects, which also shows writes just
    // behind the last one.
    append(out, freeObjectRecords, sizeof(FreeObjectRecord) * size_t(projectHeader.freeObjectCount + 1));
    append(out, FreeObjectSceneNodes, sizeof(void*) * size_t(projectHeader.freeObjectCount + 1));
    append(out, freeTextRecords, sizeof(FreeTextRecord) * size_t(projectHeader.freeTextCount + 1));
    append(out, FreeTextSceneNodes, sizeof(void*) * size_t(projectHeader.freeTextCount + 1));
    return out;
}

// An oracle written independently of the history's own resolver.
uint8_t* undoFieldBytes(const UndoCodeDesc& d, const UndoField& f) {
    ProjectHeader& h = projectHeader;
    auto* hb = reinterpret_cast<uint8_t*>(&h);
    // Camera key codes read the camera slot whatever slot is current; the point is then that
    // slot's own current one.
    const int slot = d.element == UndoElement::CameraKey ? kCameraSlot : h.currentSlot;
    const int point = h.currentPoint[slot];
    auto* rec = reinterpret_cast<uint8_t*>(trackRecord(slot, point));
    const int start = h.easyStageStart[h.currentEasyStage];
    WaypointRecord* ss = trackRecord(h.currentSlot, start);
    int style = 0;
    if (d.style == UndoStyleOf::Current) style = h.currentFontStyle;
    if (d.style == UndoStyleOf::PointText) style = trackRecord(slot, point)->textFontStyle;
    if (d.style == UndoStyleOf::FreeText) style = freeTextRecords[h.currentFreeText].fontStyle;
    // For key fields the offset is a channel number, for others a byte offset. The remainder keeps
    // the index inside the array even when the key is not used.
    Key& key = trackSlots[slot].channels[f.offset % kKeyChannelCount].keys[point];
    switch (f.source) {
    case UndoSource::Header: return hb + f.offset;
    case UndoSource::Point: return rec + f.offset;
    case UndoSource::CameraKey0: return reinterpret_cast<uint8_t*>(trackRecord(kCameraSlot, 0)) + f.offset;
    case UndoSource::StageStart: return reinterpret_cast<uint8_t*>(ss) + f.offset;
    case UndoSource::SlotColour:
        // Offset 0 selects the first colour, anything else the second, both in the line slot of
        // the stage start and not of the current waypoint.
        return reinterpret_cast<uint8_t*>(f.offset == 0 ? &h.colour1[ss->routeLineSlot] : &h.colour2[ss->routeLineSlot]);
    case UndoSource::KeyValue: return reinterpret_cast<uint8_t*>(&key.value);
    case UndoSource::KeyKind: return reinterpret_cast<uint8_t*>(&key.kind);
    case UndoSource::Keys: return reinterpret_cast<uint8_t*>(&key);
    case UndoSource::FreeObject: return reinterpret_cast<uint8_t*>(&freeObjectRecords[h.currentFreeObject]) + f.offset;
    case UndoSource::FreeText: return reinterpret_cast<uint8_t*>(&freeTextRecords[h.currentFreeText]) + f.offset;
    case UndoSource::Style: return reinterpret_cast<uint8_t*>(&h.fontStyles[style]) + f.offset;
    // One byte per stage here and two for the durations below: stage 3 lies at offset + 3 and at
    // offset + 6.
    case UndoSource::EasyStage: return hb + f.offset + h.currentEasyStage;
    case UndoSource::EasyDuration: return hb + f.offset + 2 * h.currentEasyStage;
    case UndoSource::RouteStageDuration:
        return reinterpret_cast<uint8_t*>(&h.stageDuration[h.currentSlot][h.currentStage[h.currentSlot]]);
    case UndoSource::LineSlotWord: return hb + f.offset + 2 * trackRecord(slot, point)->routeLineSlot;
    case UndoSource::LineSlotGroup:
        return hb + f.offset + int(sizeof(StyleGroup)) * trackRecord(slot, point)->routeLineSlot;
    }
    return nullptr;
}

void flipUndoFields(int code) {
    // The code must exist, as the result is used without a check. A field of width 0 ends the
    // list.
    const UndoCodeDesc& d = *findUndoCode(code);
    for (int f = 0; f < kUndoMaxFields && d.fields[f].width; ++f) {
        const UndoField& field = d.fields[f];
        uint8_t* p = undoFieldBytes(d, field);
        // For this source the width is a number of channels, not of bytes. One whole key is
        // handled per channel, and stepping by a KeyChannel reaches the same point in the next.
        const bool keys = field.source == UndoSource::Keys;
        for (int c = 0; c < (keys ? field.width : 1); ++c, p += sizeof(KeyChannel))
            for (size_t b = 0; b < (keys ? sizeof(Key) : field.width); ++b) p[b] ^= 0xA5;
    }
}

std::vector<uint8_t> undoFieldSnapshot(int code) {
    const UndoCodeDesc& d = *findUndoCode(code);
    std::vector<uint8_t> out;
    // The bytes are joined in field order, so the position in a failure message counts through
    // this sequence and is no offset into a record.
    for (int f = 0; f < kUndoMaxFields && d.fields[f].width; ++f) {
        const UndoField& field = d.fields[f];
        const uint8_t* p = undoFieldBytes(d, field);
        const bool keys = field.source == UndoSource::Keys;
        for (int c = 0; c < (keys ? field.width : 1); ++c, p += sizeof(KeyChannel))
            append(out, p, keys ? sizeof(Key) : field.width);
    }
    return out;
}
