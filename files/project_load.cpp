// Loading project files of versions 512 to 3840. A file is taken into memory
// in one step, decoded from there into a staging copy and checked (lengths, counts, indexes, strings) before the open
// project is emptied and the staged tables are committed; a refused file leaves
// the open project as it was.
//
// Sections
//   1. Version layouts, the reader, the staging copy
//   2. Staging: header, free elements, track slots, key pictures
//   3. Strings and indexes of a staged file
//   4. Commit and the finishing steps
//   5. loadProject, loadProjectHeader, openProjectDialog
#include "files/file_bytes.h"
#include "files/message_boxes.h"
#include "files/project_file_internal.h"
#include "files/ui_text.h"
#include "project/frame_view.h"
#include "project/globe_view.h"
#include "project/route_line_slots.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/platform.h"
#include "platform/zero_fill.h"

double editorViewCopy[6];
int32_t previousRouteIndex = 0;

// ---- 1. Layouts, reader, staging copy ---------------------------------------------------
namespace {

constexpr int kTextLoadingProject = 504;   // the load's progress box

// What follows magic and version, by version (header bytes 0: the legacy header).
constexpr ProjectFileLayout kProjectFileLayouts[] = {
    {512, 0, 872, 496, 2200, 10},        {768, 0, 904, 528, 2296, 10},
    {1024, 0, 904, 528, 2304, 11},       {1280, 0, 904, 528, 2304, 11},
    {1536, 0, 904, 528, 2304, 11},       {1792, 0, 904, 528, 2304, 11},
    {2048, 0, 904, 528, 2304, 11},       {2304, 15872, 904, 528, 2304, 11},
    {2560, 15872, 904, 528, 2304, 11},   {2816, 151928, 904, 528, 2304, 11},
    {3072, 155408, 904, 528, 2304, 11},  {3328, 158928, 904, 528, 2304, 11},
    {3584, 160088, 904, 528, 2304, 11},  {3840, 160088, 904, 528, 2304, 11},
};

constexpr uint32_t kForeignProductCode = 0x50574D;  // "PWM" in the three high characters
constexpr double kFlatMapAltitudeScale = 60.7405775641;
constexpr size_t kKeyBytes = kKeyChannelCount * sizeof(Key);

bool isLegacyVersion(int32_t v) { return v >= 512 && v <= 2048; }

}  // namespace

const ProjectFileLayout* projectFileLayout(int32_t version) {
    for (const ProjectFileLayout& l : kProjectFileLayouts)
        if (l.version == version) return &l;
    return nullptr;
}

int32_t projectFileVersion(uint32_t magic, int32_t version) {
    if (magic != kProjectMagic && magic != kProjectMagicOld) return 0;
    return projectFileLayout(version) ? version : 0;
}

bool ProjectFileReader::read(void* dst, size_t n) {
    if (n > left) return false;
    if (n) std::memcpy(dst, at, n);
    at += n;
    left -= n;
    return true;
}

bool ProjectFileReader::skip(size_t n) {
    if (n > left) return false;
    at += n;
    left -= n;
    return true;
}

ProjectStage::ProjectStage() {
    clear();
    std::memset(recordPool, 0, sizeof recordPool);
    std::memset(picturePool, 0, sizeof picturePool);
    magic = 0;
    version = 0;
    fullFlavour = true;
    selectFirstCameraKey = false;
}

void ProjectStage::clear() {
    std::memset(recordAt, 0, sizeof recordAt);
    std::memset(pictureAt, 0, sizeof pictureAt);
}

void newProjectHeader(ProjectHeader& out, double frameRate) {
    // The reset writes the live tables: keep what it touches and put it back.
    static ProjectHeader kept;
    kept = projectHeader;
    const int32_t frame = currentFrame;
    const double scale = altitudeScale;
    KST::Itinerary* routes[kRouteCount];
    std::memcpy(routes, routeObjects, sizeof routes);
    const PoolObjectRecord head = defaultHeadObject, stopover = defaultStopoverObject;
    const ProjectServices all = projectServices();
    ProjectServices quiet = all;  // the caches of other subsystems stay as they are
    quiet.clearElevationCacheState = nullptr;
    quiet.clearShellTextBuffer = nullptr;
    setProjectServices(quiet);
    projectHeader.frameRate = frameRate;
    resetProjectDefaults();
    out = projectHeader;
    setProjectServices(all);
    projectHeader = kept;
    currentFrame = frame;
    altitudeScale = scale;
    std::memcpy(routeObjects, routes, sizeof routes);
    defaultHeadObject = head;
    defaultStopoverObject = stopover;
}

// ---- 2. Staging ------------------------------------------------------------------------------
namespace {

void progress(int percent) {
    if (messageBoxServices().updateProgressBox) messageBoxServices().updateProgressBox(percent);
}

ProjectFileStatus stageHeader(ProjectFileReader& in, const ProjectFileLayout& l, ProjectStage& st,
                              StageMode mode) {
    ProjectHeader& h = st.header;
    if (l.headerBytes) {
        if (!in.read(reinterpret_cast<uint8_t*>(&h) + 8, l.headerBytes)) return ProjectFileStatus::truncated;
        if (l.version == 2560 && mode == StageMode::wholeProject) defaultFlyMoves(h);
        if (l.version == 2304) defaultWaterAndFlyValues(h);
    } else {
        if (!readLegacyHeader(in, legacyHeader, l.version, st.fullFlavour)) return ProjectFileStatus::truncated;
        legacyReadingCorrections(legacyHeader, l.version, st.fullFlavour, &st.selectFirstCameraKey);
        convertLegacyHeaderInto(legacyHeader, h, st.fullFlavour);
        defaultWaterAndFlyValues(h);
    }
    h.magic = st.magic;
    h.version = st.version;
    const bool countsFit = h.freeObjectCount >= 0 && h.freeObjectCount <= kMaxFreeObjects &&
                           h.freeTextCount >= 0 && h.freeTextCount <= kMaxFreeTexts &&
                           h.keyThumbnailCount >= 0 && h.keyThumbnailCount <= kMaxTrackPoints;
    if (!countsFit || !std::isfinite(h.frameRate) || !(h.frameRate > 0)) return ProjectFileStatus::badContent;
    // The smallest file these counts allow, before anything large is read.
    const uint64_t least = uint64_t(h.freeObjectCount) * l.freeObjectBytes +
                           uint64_t(h.freeTextCount) * l.freeTextBytes + 4u * uint64_t(l.trackSlots) +
                           uint64_t(h.keyThumbnailCount) * kKeyPictureEntrySize;
    return in.left < least ? ProjectFileStatus::truncated : ProjectFileStatus::ok;
}

ProjectFileStatus stageFreeElements(ProjectFileReader& in, const ProjectFileLayout& l, ProjectStage& st,
                                    StageMode mode) {
    ProjectHeader& h = st.header;
    const int objects = h.freeObjectCount, texts = h.freeTextCount;
    if (l.freeObjectBytes == sizeof(FreeObjectRecord)) {
        if (!in.read(st.freeObjects, sizeof(FreeObjectRecord) * size_t(objects))) return ProjectFileStatus::truncated;
    } else {
        for (int i = 0; i < objects; ++i) {
            FreeObjectRecord& r = st.freeObjects[i];
            std::memset(&r, 0, sizeof r);
            if (!in.read(&r, l.freeObjectBytes)) return ProjectFileStatus::truncated;
            uint8_t* b = reinterpret_cast<uint8_t*>(&r);
            int16_t v;
            std::memcpy(&v, b + 850, 2);
            if (v < 0) std::memset(b + 850, 0, 2);
        }
    }
    if (l.version >= 1536 && l.version <= 3072) defaultLayerOptionSettingsIn(h);
    if (l.version >= 1536 && l.version <= 3584) defaultElevationProfileSettingsIn(h);
    if (mode == StageMode::wholeProject) {
        if (!h.compassRoseX && !h.compassRoseY && !h.compassRoseSize && !h.compassRoseOpacity) {
            h.compassRoseX = 15, h.compassRoseY = 77, h.compassRoseSize = 75, h.compassRoseOpacity = 100;
        }
        if (!h.navigationBallX && !h.navigationBallY && !h.navigationBallSize && !h.navigationBallOpacity) {
            h.navigationBallX = 85, h.navigationBallY = 77, h.navigationBallSize = 75, h.navigationBallOpacity = 100;
        }
    }
    for (int i = 0; i < texts; ++i) {
        FreeTextRecord& r = st.freeTexts[i];
        if (l.freeTextBytes != sizeof r) std::memset(&r, 0, sizeof r);
        if (!in.read(&r, l.freeTextBytes)) return ProjectFileStatus::truncated;
    }
    return ProjectFileStatus::ok;
}

// A waypoint record as the file's version gives it, with the corrections of
// the load: the record the commit keeps, or the copy the staging checks.
void decodeWaypointRecord(WaypointRecord& r, const uint8_t* bytes, const ProjectFileLayout& l,
                          const ProjectHeader& h, int slot, int i) {
    if (l.waypointBytes < sizeof r) std::memset(&r, 0, sizeof r);
    std::memcpy(&r, bytes, l.waypointBytes);
    if (l.version == 512 || l.version == 768 || l.version == 1792 || l.version == 2048)
        legacyRecordCorrections(r, l.version);
    if (slot == kCameraSlot && h.cameraMode == 1 && h.sunFollowsCameraKeys == 0 && l.version >= 512 &&
        l.version <= 2304)
        r.keyCurve = 1;
    if (r.legDuration == 0 && i > 0) r.legDuration = 1;
}

// Indexes of a record that the editor follows into tables.
bool recordIndexesFit(const WaypointRecord& r, int32_t version) {
    if (r.hasText == 1 && r.textFontStyle >= kFontStyleCount) return false;
    // Legacy files name old line styles here; their conversion gives them slots.
    return isLegacyVersion(version) || r.routeLineSlot < kRouteLineSlotCount;
}

// The records are checked on a decoded copy and left in the file's bytes.
ProjectFileStatus stageSlot(ProjectFileReader& in, const ProjectFileLayout& l, ProjectStage& st, int slot,
                            bool& recordsFit) {
    ProjectHeader& h = st.header;
    int32_t n;
    if (!in.read(&n, 4)) return ProjectFileStatus::truncated;
    if (n < 0 || n > kMaxTrackPoints) return ProjectFileStatus::badContent;
    if (in.left < uint64_t(n) * (l.waypointBytes + kKeyBytes)) return ProjectFileStatus::truncated;
    for (KeyChannel& ch : st.tracks[slot].channels) ch.count = n;
    static WaypointRecord decoded;
    for (int i = 0; i < n; ++i) {
        const uint8_t* at = in.at;
        if (!in.skip(l.waypointBytes)) return ProjectFileStatus::truncated;
        st.recordAt[slot * kMaxTrackPoints + i] = at;
        decodeWaypointRecord(decoded, at, l, h, slot, i);
        recordsFit = recordsFit && recordIndexesFit(decoded, l.version);
    }
    for (KeyChannel& ch : st.tracks[slot].channels)
        if (!in.read(ch.keys, sizeof(Key) * size_t(n))) return ProjectFileStatus::truncated;
    if (h.currentPoint[slot] == -1) h.currentPoint[slot] = 0;
    return ProjectFileStatus::ok;
}

ProjectFileStatus stageKeyPictures(ProjectFileReader& in, ProjectStage& st) {
    for (int e = 0; e < st.header.keyThumbnailCount; ++e) {
        int32_t k;
        if (!in.read(&k, 4)) return ProjectFileStatus::truncated;
        if (k < 0 || k >= kMaxTrackPoints) return ProjectFileStatus::badContent;
        const uint8_t* at = in.at;
        if (!in.skip(sizeof(KeyThumbnail))) return ProjectFileStatus::truncated;
        st.pictureAt[k] = at;  // a repeated index keeps the later picture
    }
    return ProjectFileStatus::ok;
}

}  // namespace

// ---- 3. Strings and indexes --------------------------------------------------------------------
namespace {

template <size_t N>
void terminate(char16_t (&text)[N]) { terminateText16(text, N); }

// Names that the object loader joins to its catalogue folders must stay inside them.
void sanitizePoolObject(PoolObjectRecord& p) {
    terminate(p.packageName);
    terminate(p.objectFolder);
    terminate(p.displayName);
    if (p.packageName[0] && !isPlainName16(p.packageName)) p.packageName[0] = 0;
    if (p.objectFolder[0] && !isPlainName16(p.objectFolder)) p.objectFolder[0] = 0;
}

constexpr size_t kFreeObjectPicture = 24, kFreeObjectPool = 556, kFreeTextLines = 64;
constexpr size_t kTextLineUnits = 41, kPathUnits = 260;

void terminateUnitsAt(void* record, size_t offset, size_t units) {
    const char16_t zero = 0;
    std::memcpy(static_cast<uint8_t*>(record) + offset + 2 * (units - 1), &zero, 2);
}

void sanitizeStagedStrings(ProjectStage& st) {
    ProjectHeader& h = st.header;
    for (FontStyle& f : h.fontStyles) terminate(f.fontFile);
    sanitizePoolObject(h.extraObject);
    for (MapLayerSettings& m : h.mapLayers) {
        terminate(m.name);
        terminate(m.format);
        terminate(m.fileName);
        terminate(m.path);
    }
    for (auto& route : h.stageName)
        for (auto& name : route) terminate(name);
    for (int i = 0; i < h.freeObjectCount; ++i) {
        FreeObjectRecord& r = st.freeObjects[i];
        terminateUnitsAt(&r, kFreeObjectPicture, kPathUnits);
        PoolObjectRecord pool;
        uint8_t* b = reinterpret_cast<uint8_t*>(&r);
        std::memcpy(&pool, b + kFreeObjectPool, sizeof pool);
        sanitizePoolObject(pool);
        std::memcpy(b + kFreeObjectPool, &pool, sizeof pool);
    }
    for (int i = 0; i < h.freeTextCount; ++i)
        for (size_t k = 0; k < 5; ++k)
            terminateUnitsAt(&st.freeTexts[i], kFreeTextLines + 82 * k, kTextLineUnits);
}

// The strings of a committed record, as for the staged tables above.
void sanitizeRecordStrings(WaypointRecord& r) {
    sanitizePoolObject(r.stopoverObject);
    sanitizePoolObject(r.headObject);
    terminate(r.stopoverPicture);
    terminate(r.headPicture);
    for (auto& line : r.textLines) terminate(line);
}

bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Indexes the editor follows into the tables: current route, points, stages,
// font styles, route-line slots. Pictures and counts are checked while reading.
bool stagedIndexesFit(const ProjectStage& st) {
    const ProjectHeader& h = st.header;
    if (!within(h.currentSlot, 0, kRouteCount - 1)) return false;   // the camera track is never the current route
    for (int32_t p : h.currentPoint)
        if (!within(p, -1, kMaxTrackPoints - 1)) return false;
    for (int r = 0; r < kRouteCount; ++r) {
        if (!within(h.stageCount[r], 0, kMaxStages) || !within(h.currentStage[r], 0, kMaxStages - 1)) return false;
        for (int16_t s : h.stageStart[r])
            if (!within(s, -1, kMaxTrackPoints - 1)) return false;
    }
    if (!within(h.easyStageCount, 0, kMaxEasyStages) || !within(h.currentEasyStage, 0, kMaxEasyStages - 1))
        return false;
    for (int16_t s : h.easyStageStart)
        if (!within(s, -1, kMaxTrackPoints - 1)) return false;
    if (!within(h.currentFontStyle, 0, kFontStyleCount - 1)) return false;
    if (!within(h.currentFreeObject, -1, kMaxFreeObjects - 1) || !within(h.currentFreeText, -1, kMaxFreeTexts - 1))
        return false;
    for (int i = 0; i < h.freeTextCount; ++i)
        if (!within(st.freeTexts[i].fontStyle, 0, kFontStyleCount - 1)) return false;
    return true;
}

}  // namespace

ProjectFileStatus stageProjectFile(ProjectFileReader& in, const ProjectHeader& defaults, ProjectStage& st,
                                   StageMode mode) {
    st.clear();
    for (TrackSlot& t : st.tracks)
        for (KeyChannel& ch : t.channels) ch.count = 0;
    uint32_t head[2];
    if (!in.read(head, 8)) return ProjectFileStatus::unknownMagic;
    st.magic = head[0];
    st.version = int32_t(head[1]);
    if (st.magic != kProjectMagic && st.magic != kProjectMagicOld)
        return (st.magic >> 8) == kForeignProductCode ? ProjectFileStatus::foreignProduct
                                                      : ProjectFileStatus::unknownMagic;
    const ProjectFileLayout* l = projectFileLayout(st.version);
    if (!l) return ProjectFileStatus::unknownVersion;
    st.fullFlavour = st.magic == kProjectMagic;
    st.selectFirstCameraKey = false;
    st.header = defaults;
    ProjectFileStatus s = stageHeader(in, *l, st, mode);
    if (s == ProjectFileStatus::ok) s = stageFreeElements(in, *l, st, mode);
    bool recordsFit = true;
    for (int slot = 0; slot < l->trackSlots && s == ProjectFileStatus::ok; ++slot) {
        s = stageSlot(in, *l, st, slot, recordsFit);
        if (mode == StageMode::wholeProject) progress(slot);
    }
    if (s != ProjectFileStatus::ok) return s;
    // Route keys of the old kind 1 are curve keys (3); camera keys keep theirs.
    for (int slot = 0; slot < kRouteCount; ++slot)
        for (KeyChannel& ch : st.tracks[slot].channels)
            for (int i = 0; i < ch.count; ++i)
                if (ch.keys[i].kind == 1) ch.keys[i].kind = 3;
    s = stageKeyPictures(in, st);
    if (s != ProjectFileStatus::ok) return s;
    sanitizeStagedStrings(st);
    return recordsFit && stagedIndexesFit(st) ? ProjectFileStatus::ok : ProjectFileStatus::badContent;
}

// ---- 4. Commit and the finishing steps -------------------------------------------------------------
namespace {

// Empties the open project: scene objects, records, route objects, pictures, slots, header.
void emptyProject(bool forgetShownRoute) {
    removeAllSceneObjects();
    freeAllTrackRecords();
    if (projectFileServices().deleteAllRouteObjects) projectFileServices().deleteAllRouteObjects();
    freeAllKeyThumbnails();
    if (forgetShownRoute) previousRouteIndex = 0;
    resetTracks();
    projectHeader.frameRate = 25.0;
    resetProjectDefaults();
}

// Records and pictures for a commit: the open project's own are taken over
// (its tables forget them), new ones cover the rest. Fresh memory is the
// costly part of a load, so a project replacing another reuses its records.
// False when records are short: nothing is taken and the project is as it was.
bool gatherCommitMemory(ProjectStage& st, int records, int pictures, int& pooledRecords, int& pooledPictures) {
    int own = 0;
    for (const WaypointRecord* r : waypointRecords) own += r != nullptr;
    pooledRecords = 0;
    for (int i = own; i < records; ++i) {
        WaypointRecord* r = newWaypointRecord();
        if (!r) {
            while (pooledRecords > 0) freeWaypointRecord(st.recordPool[--pooledRecords]);
            return false;
        }
        st.recordPool[pooledRecords++] = r;
    }
    int ownPictures = 0;
    for (const KeyThumbnail* t : keyThumbnails) ownPictures += t != nullptr;
    pooledPictures = 0;
    // A picture that cannot be allocated is left out.
    for (int i = ownPictures; i < pictures; ++i)
        if (auto* t = static_cast<KeyThumbnail*>(std::malloc(sizeof(KeyThumbnail)))) st.picturePool[pooledPictures++] = t;
    return true;
}

// Empties the open project as emptyProject does, taking its records and
// pictures into the pools instead of freeing them.
void emptyProjectKeepingMemory(ProjectStage& st, int& pooledRecords, int& pooledPictures) {
    removeAllSceneObjects();
    for (WaypointRecord*& r : waypointRecords)
        if (r) {
            st.recordPool[pooledRecords++] = r;
            r = nullptr;
        }
    if (projectFileServices().deleteAllRouteObjects) projectFileServices().deleteAllRouteObjects();
    for (KeyThumbnail*& t : keyThumbnails)
        if (t) {
            if (pooledPictures < kMaxTrackPoints) st.picturePool[pooledPictures++] = t;
            else std::free(t);
            t = nullptr;
        }
    previousRouteIndex = 0;
    resetTracks();
    projectHeader.frameRate = 25.0;
    resetProjectDefaults();
}

// Replaces the open project by the staged one; false (nothing changed) when
// memory for its records is short.
bool commitStage(ProjectStage& st) {
    const ProjectFileLayout& l = *projectFileLayout(st.version);
    int records = 0, pictures = 0;
    for (int s = 0; s < kTrackSlotCount; ++s) records += st.tracks[s].channels[0].count;
    for (const uint8_t* at : st.pictureAt) pictures += at != nullptr;
    int pooledRecords = 0, pooledPictures = 0;
    if (!gatherCommitMemory(st, records, pictures, pooledRecords, pooledPictures)) return false;
    emptyProjectKeepingMemory(st, pooledRecords, pooledPictures);
    ProjectHeader& h = projectHeader;
    h = st.header;
    const size_t objects = size_t(h.freeObjectCount), texts = size_t(h.freeTextCount);
    std::memcpy(freeObjectRecords, st.freeObjects, sizeof(FreeObjectRecord) * objects);
    zeroFill(freeObjectRecords + objects, sizeof(FreeObjectRecord) * (kMaxFreeObjects - objects));
    std::memcpy(freeTextRecords, st.freeTexts, sizeof(FreeTextRecord) * texts);
    zeroFill(freeTextRecords + texts, sizeof(FreeTextRecord) * (kMaxFreeTexts - texts));
    for (int s = 0; s < kTrackSlotCount; ++s) {
        const int n = st.tracks[s].channels[0].count;
        for (int c = 0; c < kKeyChannelCount; ++c) {
            trackSlots[s].channels[c].count = n;
            std::memcpy(trackSlots[s].channels[c].keys, st.tracks[s].channels[c].keys, sizeof(Key) * size_t(n));
        }
        for (int i = 0; i < n; ++i) {
            WaypointRecord* r = st.recordPool[--pooledRecords];
            decodeWaypointRecord(*r, st.recordAt[s * kMaxTrackPoints + i], l, h, s, i);
            sanitizeRecordStrings(*r);
            waypointRecords[s * kMaxTrackPoints + i] = r;
        }
    }
    for (int k = 0; k < kMaxTrackPoints; ++k)
        if (st.pictureAt[k] && pooledPictures > 0) {
            keyThumbnails[k] = st.picturePool[--pooledPictures];
            std::memcpy(keyThumbnails[k], st.pictureAt[k], sizeof(KeyThumbnail));
        }
    while (pooledRecords > 0) freeWaypointRecord(st.recordPool[--pooledRecords]);
    while (pooledPictures > 0) std::free(st.picturePool[--pooledPictures]);
    st.clear();
    if (st.selectFirstCameraKey) selectCameraKey(0);
    return true;
}

// Finishing steps 1 to 3: altitude scale, zoom correction, the editor view copy.
void finishHeaderValues() {
    ProjectHeader& h = projectHeader;
    altitudeScale = h.flatMapMode != 0 ? kFlatMapAltitudeScale : 1.0;
    if (h.cameraZoomCorrection == 0) h.cameraZoomCorrection = 1000;
    std::memcpy(editorViewCopy, h.editorView, sizeof h.editorView);
    editorViewCopy[5] = h.editorViewSixth;
}

void applyCloudTexture() {
    if (projectServices().applyCloudTexture) projectServices().applyCloudTexture();
}

// The camera panel takes camera key 0; the editor starts at its frame.
void takeFirstCameraKey() {
    if (cameraKeyCount() <= 0) return;
    const KeyChannel* ch = trackSlots[kCameraSlot].channels;
    CameraEditValues& v = cameraEditValues;
    v.longitude = ch[kChViewLongitude].keys[0].value;
    v.latitude = ch[kChViewLatitude].keys[0].value;
    v.range = ch[kChRange].keys[0].value;
    v.pitch = ch[kChPitch].keys[0].value;
    v.azimuth = ch[kChAzimuth].keys[0].value;
    v.horizon = ch[kChHorizon].keys[0].value;
    const WaypointRecord* r = trackRecord(kCameraSlot, 0);
    if (!r) return;
    v.dayMinute = r->dayMinute;
    v.dayOfYear = r->dayOfYear;
    v.year = r->year;
    int32_t& current = projectHeader.currentPoint[kCameraSlot];
    const int32_t kept = current;
    current = 0;
    currentFrame = currentCameraKeyFrame();
    current = kept;
    v.stay = r->stay;
    v.easeIn = r->easeIn;
    v.easeOut = r->easeOut;
}

void relinkPoolObjects() {
    auto relink = projectFileServices().relinkPoolObject;
    if (!relink) return;
    for (int i = 0; i < projectHeader.freeObjectCount && i < kMaxFreeObjects; ++i) {
        uint8_t* b = reinterpret_cast<uint8_t*>(&freeObjectRecords[i]) + kFreeObjectPool;
        PoolObjectRecord pool;
        std::memcpy(&pool, b, sizeof pool);
        relink(&pool);
        std::memcpy(b, &pool, sizeof pool);
    }
    for (int route = 0; route < kRouteCount; ++route)
        for (int i = 0; i < trackCount(route) && i < kMaxTrackPoints; ++i) {
            WaypointRecord* r = trackRecord(route, i);
            if (!r) continue;
            if (r->stopoverObjectKind == 1) relink(&r->stopoverObject);
            if (r->headObjectKind == 1) relink(&r->headObject);
        }
}

// Projects saved before a free text's link route had its field (+476) kept
// it in the record's first word: a link whose waypoint lies on the route named
// there takes that route into its field.
bool routeHoldsSerial(int32_t route, int32_t serial) {
    if (route < 0 || route >= kRouteCount) return false;
    for (int i = 0; i < trackCount(route) && i < kMaxTrackPoints; ++i) {
        const WaypointRecord* r = trackRecord(route, i);
        if (r && r->serial == serial) return true;
    }
    return false;
}
void moveEarlyFreeTextLinkRoutes() {
    for (int i = 0; i < projectHeader.freeTextCount && i < kMaxFreeTexts; ++i) {
        FreeTextRecord& t = freeTextRecords[i];
        if (t.freeTextLinkSerial == -1) continue;
        int32_t early;
        std::memcpy(&early, t.bytes0, sizeof early);
        if (early == t.freeTextLinkRoute || !routeHoldsSerial(early, t.freeTextLinkSerial) ||
            routeHoldsSerial(t.freeTextLinkRoute, t.freeTextLinkSerial))
            continue;
        t.freeTextLinkRoute = early;
        std::memset(t.bytes0, 0, sizeof t.bytes0);
    }
}

// Legacy waypoints that kept an old style number (no line of their own) name slot 0.
void clampLegacyLineSlots() {
    for (WaypointRecord* r : waypointRecords)
        if (r && r->routeLineSlot >= kRouteLineSlotCount) r->routeLineSlot = 0;
}

// The slots the routes' lines are drawn in, taken when the file left them
// free (an older or damaged file): a stopover that starts a line names its
// slot. Their styles are built, so the route keeps its line in the movie as
// in the editor. A route that starts no line of its own names no slot and
// takes none: it keeps no line, as the file says.
void takeLineSlotsOfRoutes() {
    for (int r = 0; r < kRouteCount; ++r)
        for (int i = 0; i < trackCount(r) && i < kMaxTrackPoints; ++i) {
            const WaypointRecord* w = trackRecord(r, i);
            if (w && w->pointKind == 1 && w->lineSwitch == 1 && takeRouteLineSlot(w->routeLineSlot))
                rebuildRouteLineVisuals(w->routeLineSlot);
        }
}

// Steps 16 to 27 of a load, on the committed tables.
void finishLoad(int32_t version, bool fullFlavour, int progressState, int fromBackup) {
    takeFirstCameraKey();
    progress(10);
    if (fromBackup) {
        projectModified = 1;
    } else {
        projectModified = 0;
        deleteProjectBackup();
    }
    if (version <= 2560) upgradeLegacyProjectData();
    if (version <= 2816) defaultCameraGeneratorSettings();
    if (projectFileServices().rebuildAllRouteObjects) projectFileServices().rebuildAllRouteObjects();
    progress(20);
    const int total = buildProjectSceneObjects(progressState, 0, 0);
    buildProjectSceneObjects(progressState, 1, total);
    if (progressState == 0) {
        progress(100);
        if (messageBoxServices().closeProgressBox) messageBoxServices().closeProgressBox(1);
    }
    finishHeaderValues();
    relinkPoolObjects();
    moveEarlyFreeTextLinkRoutes();
    applyCloudTexture();
    if (isLegacyVersion(version)) {
        convertLegacyLineStyles(fullFlavour ? 1 : 0);
        clampLegacyLineSlots();
    }
    takeLineSlotsOfRoutes();
    const int32_t savedSlot = projectHeader.currentSlot;
    for (int r = 0; r < kRouteCount; ++r) {
        projectHeader.currentSlot = r;
        applyRouteStages();
    }
    projectHeader.currentSlot = savedSlot;
}

// Messages of a refused file: the system's texts for unknown or damaged files.
// A version this program does not know is told as an unknown project file:
// refused without a word, an Open the user chose would seem to do nothing.
void refuse(ProjectFileStatus s) {
    setProjectFileStatus(s);
    if (s != ProjectFileStatus::cannotOpen) reportProjectFileStatus(s);
}

bool openForReading(const char16_t* path, FileBytes& f) {
    return path && path[0] && f.open(nativePath(path));
}

}  // namespace

// ---- 5. loadProject, loadProjectHeader, openProjectDialog --------------------------------------------
namespace {
// The staging copy, made on first use and kept: loads are frequent and it is large.
ProjectStage* stagingArea() {
    static std::unique_ptr<ProjectStage> stage(new (std::nothrow) ProjectStage);
    return stage.get();
}

// Stages a file; null when it is refused (the user told, the staging copy empty).
ProjectStage* stageFile(const uint8_t* data, size_t size, StageMode mode, int progressState) {
    ProjectStage* st = stagingArea();
    if (!st) {
        refuse(ProjectFileStatus::noMemory);
        return nullptr;
    }
    newProjectHeader(st->defaults, 25.0);
    ProjectFileReader in{data, size};
    const ProjectFileStatus s = stageProjectFile(in, st->defaults, *st, mode);
    if (s == ProjectFileStatus::ok) return st;
    st->clear();
    if (progressState == 0 && messageBoxServices().closeProgressBox) messageBoxServices().closeProgressBox(0);
    refuse(s);
    return nullptr;
}

}  // namespace

int loadProjectBytes(const uint8_t* data, size_t size, int fromBackup) {
    // Magic and version first: the progress requester opens only for a known file.
    uint32_t head[2] = {0, 0};
    if (size >= 8) std::memcpy(head, data, 8);
    const bool known = size >= 8 && projectFileVersion(head[0], int32_t(head[1])) != 0;
    int progressState = -1;
    if (known && messageBoxServices().openProgressBox)
        progressState = messageBoxServices().openProgressBox(uiText(kTextLoadingProject), 0);
    ProjectStage* st = stageFile(data, size, StageMode::wholeProject, progressState);
    if (!st) return -1;
    if (!commitStage(*st)) {
        st->clear();
        if (progressState == 0 && messageBoxServices().closeProgressBox) messageBoxServices().closeProgressBox(0);
        refuse(ProjectFileStatus::noMemory);
        return -1;
    }
    finishLoad(st->version, st->fullFlavour, progressState, fromBackup);
    setProjectFileStatus(ProjectFileStatus::ok);
    return 0;
}

int loadProject(const char16_t* path, int fromBackup) {
    FileBytes f;
    if (!openForReading(path, f)) {
        setProjectFileStatus(ProjectFileStatus::cannotOpen);
        return -1;
    }
    return loadProjectBytes(f.data(), f.size(), fromBackup);
}

int loadProjectHeader(const char16_t* path) {
    FileBytes f;
    if (!openForReading(path, f)) {
        setProjectFileStatus(ProjectFileStatus::cannotOpen);
        return -1;
    }
    ProjectStage* st = stageFile(f.data(), f.size(), StageMode::headerPass, -1);
    if (!st) return -1;
    emptyProject(false);
    projectHeader = st->header;
    st->clear();
    projectModified = 0;
    finishHeaderValues();
    applyCloudTexture();
    setProjectFileStatus(ProjectFileStatus::ok);
    return 0;
}

namespace {

// The side panel opens on its first pages: page field and radio button.
void resetSidePanelPages() {
    ProjectHeader& h = projectHeader;
    struct Page {
        int16_t* field;
        int16_t value;
        int radio;
    };
    const Page pages[] = {{&h.sidePanelPages[0], 0, 420}, {&h.sidePanelPages[1], 2, 424},
                          {&h.panelOptions3704[3], 0, 426}, {&h.sidePanelPages[2], 0, 432}};
    auto select = projectFileServices().selectRadioButton;
    for (const Page& p : pages) {
        *p.field = p.value;
        if (select) select(p.radio);
    }
    h.option3748 = 0;
    if (select) select(440);
    h.sidePanelTab = 0;
    if (select) select(410);
}

// Finishing steps 1 and 3 of the Open command.
void refreshViewValues() {
    altitudeScale = projectHeader.flatMapMode != 0 ? kFlatMapAltitudeScale : 1.0;
    std::memcpy(editorViewCopy, projectHeader.editorView, sizeof projectHeader.editorView);
    editorViewCopy[5] = projectHeader.editorViewSixth;
}

}  // namespace

int openProjectDialog() {
    if (projectServices().invalidateAllRouteGeometry) projectServices().invalidateAllRouteGeometry();
    char16_t work[kSettingsPathCapacity];
    copyText16(work, kSettingsPathCapacity, programSettings.projectPath);
    if (!projectFileServices().pickFile ||
        !projectFileServices().pickFile(0, kProjectFilterText, work, kSettingsPathCapacity)) {
        setProjectFileStatus(ProjectFileStatus::cancelled);
        refreshViewValues();
        return -1;
    }
    terminateText16(work, kSettingsPathCapacity);
    if (projectFileServices().storeMapSettingsCopy) projectFileServices().storeMapSettingsCopy();
    if (loadProjectHeader(work) != 0) {
        refreshViewValues();
        return -1;
    }
    if (projectFileServices().mapSettingsChanged && projectFileServices().mapSettingsChanged() != 0) {
        if (projectFileServices().removeMapLayers) projectFileServices().removeMapLayers();
        if (projectFileServices().setupMapLayers) projectFileServices().setupMapLayers();
    }
    if (projectFileServices().setFrameCopySuppressed) projectFileServices().setFrameCopySuppressed(true);
    if (loadProject(work, 0) != 0) {
        if (projectFileServices().setFrameCopySuppressed) projectFileServices().setFrameCopySuppressed(false);
        refreshViewValues();
        return -1;
    }
    if (projectFileServices().requestFullRedraw) projectFileServices().requestFullRedraw();
    resetSidePanelPages();
    copyText16(programSettings.projectPath, kSettingsPathCapacity, work);
    if (projectFileServices().setRealtimePanelFrame) projectFileServices().setRealtimePanelFrame(0);
    const int total = totalAnimationFrames();
    if (currentFrame > total) currentFrame = total;
    if (projectFileServices().layoutEditor)
        projectFileServices().layoutEditor(programSettings.windowRect[2], programSettings.windowRect[3]);
    recalculateAllTracks();
    if (projectFileServices().repaintEditor) projectFileServices().repaintEditor();
    if (projectServices().drawTimeLabel) projectServices().drawTimeLabel();
    if (projectFileServices().setFrameCopySuppressed) projectFileServices().setFrameCopySuppressed(false);
    if (projectFileServices().restorePreviewViewport) projectFileServices().restorePreviewViewport();
    const ProjectHeader& h = projectHeader;
    for (int r = 0; r < kRouteCount; ++r)
        if (r != h.currentSlot && routeObjects[r] && projectFileServices().drawWholeRouteLine)
            projectFileServices().drawWholeRouteLine(r, h.option109 ? 0.0 : kTrackLength);
    if (drawSidePanelHook) drawSidePanelHook();
    const double editorView[6] = {h.editorView[0], h.editorView[1], h.editorView[2],
                                  h.editorView[3], h.editorView[4], h.editorViewSixth};
    if (auto f = globeViewServices().setCameraViewpoint) f(editorView, 1);
    if (projectServices().invalidatePreview) projectServices().invalidatePreview();
    if (projectServices().refreshPreviewFrame) projectServices().refreshPreviewFrame();
    refreshViewValues();
    if (projectFileServices().setRefreshCountdown) projectFileServices().setRefreshCountdown(20);
    return 0;
}
