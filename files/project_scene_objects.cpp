// The scene objects that mirror the project's records: head objects, stopover
// objects and texts of waypoints, free objects and texts, the extra object;
// building them after a load, removing and forgetting them, emptying the slots.
#include "files/message_boxes.h"
#include "files/project_file_internal.h"

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/zero_fill.h"
#include "project/globe_objects.h"
#include "project/globe_view.h"

// Turns the project's waypoint, free-object and free-text records into objects on the globe and
// keeps their pointers in slot tables. Waypoint tables are indexed by route * kMaxTrackPoints +
// point; the free lists use the index of the record. A full build in mode 0 only counts
// candidates, and a build in mode 1 creates them and can take that count as the total for its
// progress. Removing destroys the objects and clears their slots, while forgetting clears slots
// without destroying. Builds overwrite slots, so objects still on the globe must be removed first.
KST::Object* projectExtraObject = nullptr;

namespace {

// Byte offsets into the raw FreeObjectRecord. The picture path takes 260 UTF-16 units, so it runs
// from 24 to 544, just before the screen flag at 546.
constexpr size_t kFreeObjectPictureAt = 24, kFreeObjectScreenAt = 546, kFreeObjectPoolAt = 556;
constexpr size_t kFreeTextScreenAt = 12, kFreeTextLinesAt = 64;
constexpr float kTextCharacterSize = 24.0f;

void setMuted(uint8_t muted) {
    if (projectFileServices().setObjectLoadErrorsMuted) projectFileServices().setObjectLoadErrorsMuted(muted);
}

// Adds a created object to the globe; waypoint objects also show one frame.
KST::Object* placed(KST::Object* o, bool renderAfter) {
    // A failed creation passes through as null, so callers test the result of placed() for both
    // steps.
    if (!o) return nullptr;
    if (globeObjectServices().addObject) globeObjectServices().addObject(o);
    if (renderAfter && projectFileServices().renderFrame) projectFileServices().renderFrame();
    return o;
}

KST::Object* poolObject(const PoolObjectRecord& r, int screenFixed) {
    return globeObjectServices().loadPoolObject ? globeObjectServices().loadPoolObject(&r, screenFixed) : nullptr;
}

KST::Object* picture(bool onGlobe, const char16_t* path) {
    return globeObjectServices().createImage ? globeObjectServices().createImage(path, onGlobe ? 1 : 0) : nullptr;
}

// A text object with the five lines, the font of `style`, depth test and size 24.
KST::Object* text(bool onGlobe, int style, const char16_t (*lines)[41]) {
    KST::Object* t = globeObjectServices().createText ? globeObjectServices().createText(onGlobe ? 1 : 0) : nullptr;
    if (!t) return nullptr;
    // The style indexes projectHeader.fontStyles, so a value outside the table falls back to style
    // 0.
    if (style < 0 || style >= kFontStyleCount) style = 0;
    char16_t name[80];
    copyText16(name, 80, projectHeader.fontStyles[style].fontFile);
    // The font name comes from a file: it must name a file inside the font folder.
    char16_t path[400];
    // A rejected name or a path that does not fit skips only the font; the text object is still
    // filled and returned.
    if (isPlainName16(name) && joinPath16(path, 400, systemFontFolder, name) && globeObjectServices().setTextFont)
        globeObjectServices().setTextFont(t, utf16ToUtf8(path).c_str());
    std::u16string content;
    // Empty lines keep their place: with only the first line set to "A", the content is "A"
    // followed by four line breaks.
    for (int k = 0; k < 5; ++k) {
        if (k) content += u'\n';
        content.append(lines[k], textLength16(lines[k], 41));
    }
    if (globeObjectServices().setText) globeObjectServices().setText(t, content.c_str());
    if (globeObjectServices().setDepthTest) globeObjectServices().setDepthTest(t, true);
    if (globeObjectServices().setCharacterSize) globeObjectServices().setCharacterSize(t, kTextCharacterSize);
    return t;
}

KST::Object* headObjectOf(const WaypointRecord& r) {
    // Any kind but 1 is taken as a picture; isHeadCandidate lets only 1 and 2 get this far.
    return r.headObjectKind == 1 ? poolObject(r.headObject, 0) : picture(true, r.headPicture);
}
KST::Object* stopoverObjectOf(const WaypointRecord& r) {
    return r.stopoverObjectKind == 1 ? poolObject(r.stopoverObject, 0) : picture(true, r.stopoverPicture);
}
KST::Object* stopoverTextOf(const WaypointRecord& r) { return text(true, r.textFontStyle, r.textLines); }

bool isHeadCandidate(const WaypointRecord& r) { return r.headObjectKind == 1 || r.headObjectKind == 2; }
bool isStopoverCandidate(const WaypointRecord& r) { return r.stopoverObjectKind == 1 || r.stopoverObjectKind == 2; }
bool isTextCandidate(const WaypointRecord& r) { return r.hasText == 1; }

// The clamp keeps route * kMaxTrackPoints + i inside the route's own part of the tables, whatever
// count the track reports.
int pointsOf(int route) { return std::min(std::max(trackCount(route), 0), kMaxTrackPoints); }

void destroy(KST::Object*& o) {
    // The slot is taken by reference and cleared even when no destroy service is set, so a second
    // call on it does nothing.
    if (o && globeObjectServices().destroySceneObject) globeObjectServices().destroySceneObject(o);
    o = nullptr;
}

// Counts and (in mode 1) builds one candidate; `onFail` changes the record.
struct Build {
    // One Build serves a whole run: counter goes on across heads, extra object, stopovers, texts
    // and free lists, in mode 0 as in mode 1.
    int progressState, mode, total, counter = 0;
    void step() {
        ++counter;
        if (mode == 1 && progressState == 0 && total > 0 && messageBoxServices().updateProgressBox)
            messageBoxServices().updateProgressBox(20 + 80 * counter / total);
    }
};

// One waypoint table of the routes: heads, stopover objects or texts.
template <typename IsCandidate, typename Create, typename OnFail>
void buildWaypointObjects(Build* b, int firstRoute, int lastRoute, KST::Object** table, IsCandidate isCandidate,
                          Create create, OnFail onFail) {
    for (int route = firstRoute; route <= lastRoute; ++route)
        for (int i = 0; i < pointsOf(route); ++i) {
            WaypointRecord* r = trackRecord(route, i);
            KST::Object*& entry = table[route * kMaxTrackPoints + i];
            if (!r || !isCandidate(*r)) {
                // Slots of records that are no candidates are cleared in mode 0 too; a candidate's
                // slot is left alone while counting.
                entry = nullptr;
                continue;
            }
            if (b) b->step();
            // Without a Build, as in the rebuild of a single route, nothing is counted and objects
            // are created at once.
            if (b && b->mode == 0) continue;
            entry = placed(create(*r), true);
            // The callback decides whether a failed record stays a candidate for later builds.
            if (!entry) onFail(*r);
        }
}

PoolObjectRecord freeObjectPool(const FreeObjectRecord& r) {
    PoolObjectRecord p;
    std::memcpy(&p, reinterpret_cast<const uint8_t*>(&r) + kFreeObjectPoolAt, sizeof p);
    return p;
}

template <typename T>
T fieldAt(const void* record, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
    return v;
}

KST::Object* freeObjectOf(const FreeObjectRecord& r) {
    // The flag reaches the two creators with opposite sense: poolObject takes "fixed to the
    // screen", picture takes "on the globe".
    const bool screenFixed = fieldAt<int16_t>(&r, kFreeObjectScreenAt) != 0;
    if (r.objectKind == 0) return poolObject(freeObjectPool(r), screenFixed ? 1 : 0);
    char16_t path[260];
    std::memcpy(path, reinterpret_cast<const uint8_t*>(&r) + kFreeObjectPictureAt, sizeof path);
    // The path is copied from raw record bytes, so the terminator is forced in case the record has
    // none.
    path[259] = 0;
    return picture(!screenFixed, path);
}

KST::Object* freeTextOf(const FreeTextRecord& r) {
    char16_t lines[5][41];
    std::memcpy(lines, reinterpret_cast<const uint8_t*>(&r) + kFreeTextLinesAt, sizeof lines);
    for (auto& line : lines) line[40] = 0;
    return text(fieldAt<int16_t>(&r, kFreeTextScreenAt) == 0, r.fontStyle, lines);
}

// Free objects: candidates are built and the list compacted over the others.
void buildFreeObjects(Build& b) {
    ProjectHeader& h = projectHeader;
    const int count = std::min(std::max<int>(h.freeObjectCount, 0), kMaxFreeObjects);
    int w = 0;
    for (int i = 0; i < count; ++i) {
        const bool candidate = freeObjectRecords[i].objectKind <= 1;
        if (candidate) b.step();
        if (b.mode == 0) {
            if (!candidate) FreeObjectSceneNodes[i] = nullptr;
            continue;
        }
        // Cleared before slot w is written: when i equals w, clearing afterwards would lose the
        // new object.
        FreeObjectSceneNodes[i] = nullptr;
        if (!candidate) continue;
        // Closes the gaps left by dropped records. If record 1 of 0, 1, 2 fails, record 2 is
        // copied over it and w ends at 2.
        if (i != w) freeObjectRecords[w] = freeObjectRecords[i];
        KST::Object* o = placed(freeObjectOf(freeObjectRecords[w]), false);
        FreeObjectSceneNodes[w] = o;
        // w moves on only after a success, so the next candidate overwrites a record whose object
        // could not be made.
        if (o) ++w;
    }
    if (b.mode == 1 && w != count) {
        h.freeObjectCount = int16_t(w);
        // Compacting may have moved the records, so the old current index could mean another
        // object or lie past the new count.
        h.currentFreeObject = 0;
    }
}

void buildFreeTexts(Build& b) {
    const int count = std::min(std::max<int>(projectHeader.freeTextCount, 0), kMaxFreeTexts);
    for (int i = 0; i < count; ++i) {
        b.step();
        // Unlike free objects, texts are not compacted: a failed one leaves a null slot and its
        // record stays in the list.
        if (b.mode == 1) FreeTextSceneNodes[i] = placed(freeTextOf(freeTextRecords[i]), false);
    }
}

}  // namespace

int buildProjectSceneObjects(int progressState, int mode, int total) {
    Build b{progressState, mode, total};
    setMuted(0);
    ProjectHeader& h = projectHeader;
    buildWaypointObjects(&b, 0, kRouteCount - 1, headObjectNodes, isHeadCandidate, headObjectOf,
                         [](WaypointRecord& r) { r.headObjectKind = 4; });
    if (h.extraObjectOn != 0) {
        b.step();
        if (mode == 1) {
            projectExtraObject = placed(poolObject(h.extraObject, 0), true);
            // Switching the flag off after a failure keeps later builds from counting or trying
            // the extra object.
            if (!projectExtraObject) h.extraObjectOn = 0;
        }
    }
    buildWaypointObjects(&b, 0, kRouteCount - 1, stopoverObjectNodes, isStopoverCandidate, stopoverObjectOf,
                         [](WaypointRecord& r) { r.stopoverObjectKind = 0; });
    buildWaypointObjects(&b, 0, kRouteCount - 1, textNodes, isTextCandidate, stopoverTextOf,
                         [](WaypointRecord& r) { r.hasText = 0; });
    buildFreeObjects(b);
    buildFreeTexts(b);
    setMuted(0);
    return mode == 0 ? b.counter : 0;
}

void buildRouteSceneObjects(int route) {
    if (route < 0 || route >= kRouteCount) return;
    setMuted(0);
    // Head and stopover records keep their kind when creation fails here, so a later build tries
    // them again; the full build changes the kind instead. Texts are switched off in both.
    auto keep = [](WaypointRecord&) {};
    buildWaypointObjects(nullptr, route, route, headObjectNodes, isHeadCandidate, headObjectOf, keep);
    buildWaypointObjects(nullptr, route, route, stopoverObjectNodes, isStopoverCandidate, stopoverObjectOf, keep);
    buildWaypointObjects(nullptr, route, route, textNodes, isTextCandidate, stopoverTextOf,
                         [](WaypointRecord& r) { r.hasText = 0; });
    setMuted(0);
}

void removeRouteSceneObjects(int route) {
    if (route < 0 || route >= kRouteCount) return;
    // Runs over the whole capacity, not trackCount, so objects of points beyond a shortened track
    // are released too.
    for (int i = 0; i < kMaxTrackPoints; ++i) {
        if (!trackRecord(route, i)) continue;
        const int at = route * kMaxTrackPoints + i;
        destroy(headObjectNodes[at]);
        destroy(stopoverObjectNodes[at]);
        destroy(textNodes[at]);
    }
}

void removeAllSceneObjects() {
    clearViewSelection();
    destroy(projectExtraObject);
    for (int route = 0; route < kRouteCount; ++route) removeRouteSceneObjects(route);
    for (KST::Object*& o : FreeObjectSceneNodes) destroy(o);
    for (KST::Object*& o : FreeTextSceneNodes) destroy(o);
}

void forgetSceneObjects() {
    projectExtraObject = nullptr;
    for (int route = 0; route < kRouteCount; ++route)
        for (int i = 0; i < kMaxTrackPoints; ++i) {
            if (!trackRecord(route, i)) continue;
            headObjectNodes[route * kMaxTrackPoints + i] = nullptr;
            stopoverObjectNodes[route * kMaxTrackPoints + i] = nullptr;
        }
    // The free records themselves are wiped here, not just their objects; the counts in
    // projectHeader stay as they are.
    zeroFill(freeObjectRecords, sizeof freeObjectRecords);
    zeroFill(freeTextRecords, sizeof freeTextRecords);
}

void clearCurrentTrackChannels() {
    const int slot = projectHeader.currentSlot;
    if (slot < 0 || slot >= kTrackSlotCount) return;
    // Only the counts are reset; the stored keys stay in memory but no longer count.
    for (KeyChannel& ch : trackSlots[slot].channels) ch.count = 0;
}

void resetTracks() {
    const ProjectHeader& h = projectHeader;
    // Serves only as the template for the attribute copy service; no track record is written here.
    WaypointRecord r{};
    r.lineSize = 1000;
    r.lineOn = 1;
    r.stopoverObjectSize = 50;
    r.objectFadeIn = 25;
    r.objectStop = 50;
    r.objectFadeOut = 25;
    r.headOption912 = 1;
    r.textFadeIn = 25;
    r.textStop = 50;
    r.textFadeOut = 25;
    r.legDuration = 25;
    r.dayMinute = h.routeDayMinute;
    r.dayOfYear = h.routeDayOfYear;
    r.year = h.routeDateYear;
    if (projectFileServices().resetAttributeCopyWaypoint) projectFileServices().resetAttributeCopyWaypoint(r);
    const int32_t saved = projectHeader.currentSlot;
    for (int slot = 0; slot < kTrackSlotCount; ++slot) {
        // clearCurrentTrackChannels works on the current slot, so the slot is moved through the
        // whole range and put back afterwards.
        projectHeader.currentSlot = slot;
        clearCurrentTrackChannels();
    }
    projectHeader.currentSlot = saved;
}
