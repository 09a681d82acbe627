// The project tables, the services of other subsystems, the new-project reset,
// record allocation and the free-element lists.
//
// Sections: tables, services, track helpers, text formatting, reset, records,
// free-object lists.
#include "project/project_internal.h"
#include "project/text_ids.h"

#include "platform/platform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// ---- Tables -------------------------------------------------------------------
ProjectHeader projectHeader;
TrackSlot trackSlots[kTrackSlotCount];
// Flat table: a slot's block starts at slotBase(slot), with one entry per point. The three node
// tables below use the same index, so an insert or delete must shift all four together, as
// openPointGap and closePointGap do.
WaypointRecord* waypointRecords[kTrackSlotCount * kMaxTrackPoints];
KST::Object* stopoverObjectNodes[kTrackSlotCount * kMaxTrackPoints];
KST::Object* headObjectNodes[kTrackSlotCount * kMaxTrackPoints];
KST::Object* textNodes[kTrackSlotCount * kMaxTrackPoints];
// Distance-based place of each point on the scale 0 to kTrackLength. openPointGap and
// closePointGap do not shift it; recalculateTrackTimes writes it again from the coordinates.
double pointPositions[kTrackSlotCount][kMaxTrackPoints];
uint8_t cameraKeySelected[kMaxTrackPoints];
KeyThumbnail* keyThumbnails[kMaxTrackPoints];
FreeObjectRecord freeObjectRecords[kMaxFreeObjects];
FreeTextRecord freeTextRecords[kMaxFreeTexts];
KST::Object* FreeObjectSceneNodes[kMaxFreeObjects];
KST::Object* FreeTextSceneNodes[kMaxFreeTexts];
KST::Itinerary* routeObjects[kRouteCount];
osg::Node* travelStyles[kStyleTableSize];
osg::Node* travelStyles2[kStyleTableSize];
osg::Node* wholeRouteStyles[kStyleTableSize];
osg::Node* wholeRouteStyles2[kStyleTableSize];
osg::Node* defaultRouteStyles[kRouteCount];

int32_t currentFrame = 0;
int32_t projectModified = 0;
double altitudeScale = 1.0;
int32_t fullRenderActive = 0;
uint8_t gpsImportRunning = 0;
PoolObjectRecord defaultHeadObject;
PoolObjectRecord defaultStopoverObject;
char16_t systemFontFolder[260];
ProjectModelSettings projectModelSettings;
CameraEditValues cameraEditValues;

// ---- Services -----------------------------------------------------------------
namespace {
// Callers test each callback before using it, so the project model also works with services left
// uninstalled.
ProjectServices gServices{};
}

void setProjectServices(const ProjectServices& services) { gServices = services; }
const ProjectServices& projectServices() { return gServices; }

// ---- Track helpers ---------------------------------------------------------------
int32_t trackCount(int slot) {
    if (slot < 0 || slot >= kTrackSlotCount) return 0;
    // Channel 0 speaks for the whole track because setTrackCount gives every channel the same
    // count. The clamp keeps loops over the result inside the key and record tables even if the
    // stored count is out of range.
    const int n = trackSlots[slot].channels[0].count;
    return n < 0 ? 0 : (n > kMaxTrackPoints ? kMaxTrackPoints : n);
}

WaypointRecord* trackRecord(int slot, int point) {
    // The point is checked against the table capacity, not the track's count, so entries beyond
    // the last used point can be asked for too.
    if (slot < 0 || slot >= kTrackSlotCount || point < 0 || point >= kMaxTrackPoints) return nullptr;
    return recordAt(slot, point);
}

void setTrackCount(int slot, int count) {
    // Neither slot nor count is checked here; the caller must pass a valid slot. trackCount clamps
    // the count when it is read.
    for (KeyChannel& ch : trackSlots[slot].channels) ch.count = count;
}

void openKeyGap(int slot, int index) {
    // The ranges overlap, hence memmove. The key in the last place drops out, and the key at index
    // stays as a copy of the one moved to index + 1 until the caller overwrites it. The count is
    // not changed here.
    for (KeyChannel& ch : trackSlots[slot].channels)
        std::memmove(&ch.keys[index + 1], &ch.keys[index], sizeof(Key) * size_t(kMaxTrackPoints - 1 - index));
}

void closeKeyGap(int slot, int index) {
    for (KeyChannel& ch : trackSlots[slot].channels) {
        std::memmove(&ch.keys[index], &ch.keys[index + 1], sizeof(Key) * size_t(kMaxTrackPoints - 1 - index));
        // After the shift the last two places hold the same key, so the last one is cleared.
        ch.keys[kMaxTrackPoints - 1] = Key{};
    }
}

// Index must lie within 0 to kMaxTrackPoints - 1. Keys and tables move in one call so that point i
// keeps the same record and nodes; a new table indexed by point has to be added both here and in
// closePointGap.
void openPointGap(int slot, int index) {
    const int base = slotBase(slot);
    openKeyGap(slot, index);
    openTableGap(waypointRecords + base, index);
    openTableGap(stopoverObjectNodes + base, index);
    openTableGap(headObjectNodes + base, index);
    openTableGap(textNodes + base, index);
}

void closePointGap(int slot, int index) {
    const int base = slotBase(slot);
    closeKeyGap(slot, index);
    closeTableGap(waypointRecords + base, index);
    closeTableGap(stopoverObjectNodes + base, index);
    closeTableGap(headObjectNodes + base, index);
    closeTableGap(textNodes + base, index);
}

// Returns the counter's value before the increment. The counter lives in the project header, so
// clearing or replacing the header also changes where the numbering goes on.
int32_t takeSerial() { return projectHeader.nextSerial++; }

// Sets just these fields and expects the rest to be zero already, as newWaypointRecord delivers
// them. Each call uses up a serial, so a second call on the same record gives it a new identity.
void setNewRecordDefaults(WaypointRecord* r, int pointKind) {
    r->pointKind = int16_t(pointKind);
    r->transportCategory = 0;
    r->lineOn = 1;
    r->lineSize = 1000;
    r->stopoverObjectSize = 100;
    r->headOption912 = 1;
    r->textOption2146 = 1;
    r->serial = takeSerial();
    r->zero2296 = 0;
}

int32_t cameraKeyCount() { return trackCount(kCameraSlot); }

int roundedFrameRate() {
    double rate = projectHeader.frameRate;
    // The negated test also catches NaN, and the upper bound keeps the cast to int in range. Both
    // cases give 0, which callers must not divide by.
    if (!(rate > 0) || rate > 1e6) return 0;
    int whole = int(rate);
    // Exactly one half rounds down: 29.97 gives 30, but 24.5 gives 24.
    return rate - whole > 0.5 ? whole + 1 : whole;
}

// ---- Text formatting ---------------------------------------------------------------
const char16_t* projectUiText(int textId) {
    // A null answer from the service falls through to the English table, and an id missing there
    // gives an empty string, so callers need no null check.
    if (gServices.uiText) {
        if (const char16_t* t = gServices.uiText(textId)) return t;
    }
    for (size_t i = 0; i < kEnglishUiTextCount; ++i)
        if (kEnglishUiTexts[i].id == textId) return kEnglishUiTexts[i].text;
    return u"";
}

// Fills a small subset of printf: every argument is a double, and just %d and %f consume one, in
// order. "Stage %d" with the argument 1 becomes "Stage 1". A conversion left without an argument
// stays in the text as written.
void formatText16(char16_t* out, size_t capacity, const char16_t* tmpl, const double* args,
                  int argCount) {
    if (!out || capacity == 0) return;
    std::u16string result;
    int next = 0;
    for (const char16_t* p = tmpl ? tmpl : u""; *p; ++p) {
        if (*p != u'%') { result += *p; continue; }
        // Start stays on the percent sign so that an unsupported sequence can be copied back
        // whole.
        const char16_t* start = p++;
        if (*p == u'%') { result += u'%'; continue; }
        // flags, width and precision: digits and at most one '.', bounded
        std::string spec = "%";
        // The limit of eight counts the percent sign, so at most seven characters are collected.
        // For "%3.6f" spec becomes "%3.6" and p stops on the f.
        while (spec.size() < 8 && ((*p >= u'0' && *p <= u'9') || *p == u'.' || *p == u'-'))
            spec += char(*p++);
        const char16_t conv = *p;
        if ((conv == u'd' || conv == u'f') && next < argCount) {
            char buf[64];
            if (conv == u'd') {
                spec += 'd';
                // The cast drops the fraction, so the value must fit an int. With "%02d" the
                // argument 5 gives "05"; output longer than the buffer is cut by snprintf.
                std::snprintf(buf, sizeof buf, spec.c_str(), int(args[next++]));
            } else {
                spec += 'f';
                std::snprintf(buf, sizeof buf, spec.c_str(), args[next++]);
            }
            for (const char* c = buf; *c; ++c) result += char16_t(*c);
        } else {
            // Not a conversion we fill: keep the text as it stands.
            for (const char16_t* c = start; c <= p && *c; ++c) result += *c;
            // The template ended inside a conversion and p already stands on the terminator; the
            // loop's own increment would step past the end of the string.
            if (!*p) break;
        }
    }
    copyText16(out, capacity, result);
}

// ---- Reset -------------------------------------------------------------------------
namespace {

void writeDefault(const HeaderDefault& d) {
    // Offsets are bytes from the start of the header, so a change to the layout of ProjectHeader
    // must be matched in kHeaderDefaults. memcpy writes the value without demanding alignment. For
    // example {2412, I16, 4, 1} sets the shorts at 2412, 2414, 2416 and 2418 to 1.
    uint8_t* base = reinterpret_cast<uint8_t*>(&projectHeader) + d.offset;
    for (int i = 0; i < d.count; ++i) {
        switch (d.type) {
        case FieldType::U8: { uint8_t v = uint8_t(d.value); std::memcpy(base + i, &v, 1); break; }
        case FieldType::I16: { int16_t v = int16_t(d.value); std::memcpy(base + 2 * i, &v, 2); break; }
        case FieldType::I32: { int32_t v = int32_t(d.value); std::memcpy(base + 4 * i, &v, 4); break; }
        case FieldType::U32: { uint32_t v = uint32_t(d.value); std::memcpy(base + 4 * i, &v, 4); break; }
        case FieldType::F32: { float v = float(d.value); std::memcpy(base + 4 * i, &v, 4); break; }
        case FieldType::F64: { double v = d.value; std::memcpy(base + 8 * i, &v, 8); break; }
        }
    }
}

void fillPoolObject(PoolObjectRecord& r, const int16_t (&shorts)[4], int32_t value8,
                    const float (&floats)[8], uint32_t colour, const char16_t* package,
                    const char16_t* object, const char16_t* display) {
    r = PoolObjectRecord{};
    // The parameters are references to arrays of fixed length, so sizeof covers the whole array;
    // with plain pointers it would be the size of a pointer.
    std::memcpy(r.shorts, shorts, sizeof shorts);
    r.value8 = value8;
    std::memcpy(r.floats, floats, sizeof floats);
    r.colour = colour;
    copyText16(r.packageName, 32, package);
    copyText16(r.objectFolder, 32, object);
    copyText16(r.displayName, 32, display);
}

void fillMapLayer(MapLayerSettings& m, int kind, const char16_t* name, double width, double height,
                  int maxLevel, int tileSize) {
    // Start from an empty layer so that no file name or path of the layer held before survives.
    m = MapLayerSettings{};
    m.kind = kind;
    copyText16(m.name, 32, name);
    copyText16(m.format, 8, u"JXL");
    m.width = width;
    m.height = height;
    m.minLevel = 0;
    m.maxLevel = maxLevel;
    m.tileSize = tileSize;
    m.option1156 = 1;
    m.option1158 = 1;
}

void resetStages(int16_t tenSeconds) {
    ProjectHeader& h = projectHeader;
    const char16_t* stageText = projectUiText(kTextStageFormat);
    const double one = 1;
    for (int r = 0; r < kRouteCount; ++r) {
        for (int j = 0; j < kMaxStages; ++j) {
            h.stageDuration[r][j] = tenSeconds;
            h.stageName[r][j][0] = 0;
        }
        // Just the first stage gets a name, "Stage 1" with the English text; the others stay
        // empty. The argument is a double because formatText16 takes no other type.
        formatText16(h.stageName[r][0], 32, stageText, &one, 1);
        h.stageCount[r] = 1;
        h.currentStage[r] = 0;
        // clearStageBoundaries takes no route argument, so the current slot is switched to each
        // route before the call. The reset ends with slot 0 selected, whatever was selected
        // before.
        h.currentSlot = r;
        clearStageBoundaries();
    }
    h.currentSlot = 0;
}

void resetEasyStages(int16_t tenSeconds) {
    ProjectHeader& h = projectHeader;
    h.easyStageCount = 1;
    h.currentEasyStage = 0;
    h.easyLineSize = 1000;
    h.easyTextHeight = 0;
    h.easyTextOrientation = 3;
    h.easyStopSeconds = 0;
    // Entries beyond the single active stage are filled as well, so they hold usable values if the
    // count grows.
    for (int i = 0; i < kMaxEasyStages; ++i) {
        h.easyStageDuration[i] = tenSeconds;
        h.easyLineShown[i] = 1;
        h.easyMotionMode[i] = h.easyHeadFade[i] = h.easyOption3264[i] = 0;
        h.easySmooth[i] = h.easyEase[i] = h.easyTransport[i] = 0;
    }
    clearEasyStageBoundaries();
}

void resetFontStyles() {
    static const char16_t* const kFontFiles[5] = {u"arial.ttf", u"tahoma.ttf", u"times.ttf",
                                                  u"verdana.ttf", u"pala.ttf"};
    for (int i = 0; i < kFontStyleCount; ++i) {
        FontStyle& f = projectHeader.fontStyles[i];
        // File names exist for the first five styles; a style with a higher index would keep the
        // empty name left by the cleared header.
        if (i < 5) copyText16(f.fontFile, 80, kFontFiles[i]);
        f.textColour = 0xFFE0E0E0;
        f.outlineColour = 0xFF202020;
        f.reserved168 = 0x80000000;
        f.reserved172[0] = 1;
        f.reserved172[1] = 135;
        f.reserved172[2] = 10;
        f.reserved172[3] = 4;
        f.outlineOn = 1;
        // Reads the editing mode, so this step must come after resetProjectDefaults has put
        // easyAssist back. The sizes below rise by 20 per style: 100, 120, 140 and so on.
        f.sizeMode = projectHeader.easyAssist == 1 ? 1 : 0;
        f.fontSize = int16_t(100 + 20 * i);
    }
}

void resetBaseMap() {
    MapLayerSettings& base = projectHeader.mapLayers[0];
    bool found = false;
    if (!projectModelSettings.internetAccessOff && gServices.findMapDescription) {
        // The service fills a local copy, so a failed search leaves the header's layer untouched.
        MapLayerSettings scanned{};
        found = gServices.findMapDescription(u"Grelnor2_Cloud", &scanned);
        if (found) {
            base = scanned;
            // The texts come from a callback; a forced terminator keeps later reads inside the
            // arrays.
            terminateText16(base.name, 32);
            terminateText16(base.format, 8);
            terminateText16(base.fileName, 260);
            terminateText16(base.path, 262);
        }
    }
    // Reached when internet access is off, when no search service is installed and when the search
    // finds nothing.
    if (!found) fillMapLayer(base, 0, u"BlueMarble", 131072, 65536, 8, 512);
    fillMapLayer(projectHeader.mapLayers[4], 3, u"VADI", 131072, 65536, 10, 512);
    fillMapLayer(projectHeader.mapLayers[7], 2, u"LandHeight", 16384, 8192, 8, 257);
}

}  // namespace

void resetProjectDefaults() {
    // 1. caches of other subsystems
    if (gServices.clearElevationCacheState) gServices.clearElevationCacheState();
    if (gServices.clearShellTextBuffer) gServices.clearShellTextBuffer();
    // 2. keep the editing mode and frame rate, zero the rest
    const uint8_t easyAssist = projectHeader.easyAssist;
    const double frameRate = projectHeader.frameRate;
    // From here on the order matters: the zeroing must precede every step that fills the header,
    // and the two saved values must be back before the font styles are set.
    std::memset(&projectHeader, 0, sizeof projectHeader);
    projectHeader.easyAssist = easyAssist;
    projectHeader.frameRate = frameRate;
    // 3. default catalogue objects of new points
    fillPoolObject(defaultStopoverObject, {0, 8, 4, 0}, 2,
                   {0.0f, -1.5f, 10.0f, 60.0f, 0.0f, 0.0f, 1.0f, 0.0f}, 0xFFFFFF00, u"system",
                   u"pin2", u"Pin 2");
    fillPoolObject(defaultHeadObject, {0, 3, 1, 0}, 50178,
                   {0.0f, 0.0f, 10.0f, 60.0f, 0.0f, 0.0f, 1.0f, 0.0f}, 0xFF0000FF, u"system",
                   u"747", u"Flugzeug");
    // 4 and 11. general fields
    for (size_t i = 0; i < kHeaderDefaultCount; ++i) writeDefault(kHeaderDefaults[i]);
    // 5 and 6. stages: 10 seconds each
    const int16_t tenSeconds = clampToField<int16_t>(10.0 * frameRate);
    // At 30 frames per second tenSeconds is 300. The clamp is needed because the duration fields
    // are 16 bits wide.
    resetStages(tenSeconds);
    resetEasyStages(tenSeconds);
    // 7 and 8
    currentFrame = 0;
    altitudeScale = 1.0;
    for (int i = 0; i < kRouteCount; ++i) routeObjects[i] = nullptr;
    // 9 and 12. font styles; 10. map layers
    resetFontStyles();
    resetBaseMap();
    // 13. route-line slots and remembered element settings
    releaseAllRouteLineSlots();
    if (gServices.resetSettingsMemory) gServices.resetSettingsMemory(0xFFFF);
}

// ---- Records ---------------------------------------------------------------------------
WaypointRecord* newWaypointRecord() {
    // All fields start as zero and no constructor runs. The result is null when memory runs out.
    // The record has to go back through freeWaypointRecord, since calloc memory must not be given
    // to delete.
    return static_cast<WaypointRecord*>(std::calloc(1, sizeof(WaypointRecord)));
}

void freeWaypointRecord(WaypointRecord* record) { std::free(record); }

void freeTrackRecords(int slot) {
    if (slot < 0 || slot >= kTrackSlotCount) return;
    // Runs over the full capacity rather than the track's count, so records left beyond the last
    // point are released too.
    for (int i = 0; i < kMaxTrackPoints; ++i) {
        // A reference to the table entry, so that setting it to null changes the table and a
        // second call frees nothing twice.
        WaypointRecord*& r = waypointRecords[slotBase(slot) + i];
        freeWaypointRecord(r);
        r = nullptr;
    }
}

void freeAllTrackRecords() {
    for (int s = 0; s < kTrackSlotCount; ++s) freeTrackRecords(s);
}

void clearTrackRecordPointers() {
    // Forgets the records without freeing them. Use it when they are already freed or held
    // elsewhere; otherwise the last pointers to them are lost.
    for (WaypointRecord*& r : waypointRecords) r = nullptr;
}

// ---- Free-object lists -------------------------------------------------------------------
namespace {
bool isListedFreeObject(int i) {
    return freeObjectRecords[i].objectKind == 0 && freeObjectRecords[i].objectVariant == 0;
}
int usedFreeObjects() {
    int n = projectHeader.freeObjectCount;
    return n < 0 ? 0 : (n > kMaxFreeObjects ? kMaxFreeObjects : n);
}
}  // namespace

// kNoListedFreeObject has three meanings here: the list is empty, no entry is listed, or the
// current selection is itself listed and needs no replacement. With entries 0 and 1 listed, a
// current index of 1 gives kNoListedFreeObject, while -1 gives 0.
int32_t firstListedFreeObject() {
    const int n = usedFreeObjects();
    if (n == 0) return kNoListedFreeObject;
    const int current = projectHeader.currentFreeObject;
    if (current != -1 && current >= 0 && current < n && isListedFreeObject(current))
        return kNoListedFreeObject;
    for (int i = 0; i < n; ++i)
        if (isListedFreeObject(i)) return i;
    return kNoListedFreeObject;
}

// Here n counts listed entries alone. If entries 0 and 2 of three are listed, n = 1 returns 2. An
// n that is negative or too large returns the last listed entry, also 2 here.
int32_t listedFreeObjectAt(int n) {
    const int count = usedFreeObjects();
    int last = kNoListedFreeObject;
    int seen = 0;
    for (int i = 0; i < count; ++i) {
        if (!isListedFreeObject(i)) continue;
        last = i;
        if (seen++ == n) return i;
    }
    return last;
}
