// Older project files: the LegacyHeader of versions 512 to 2048 and its
// conversion, corrections of old waypoint records, and the upgrades that give
// newer header fields their values after an older file is read.
//
// Sections
//   1. Byte helpers and the staged legacy header
//   2. Reading the legacy header pieces and their corrections
//   3. convertLegacyHeader (copy table)
//   4. Line styles of legacy files
//   5. Record corrections and header defaults
//   6. Upgrades after all records are read
#include "files/project_file_internal.h"
#include "files/ui_text_ids.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/platform.h"

// Old header bytes are staged in this buffer, patched while still in their old layout, then copied
// range by range over a ProjectHeader that already holds new-project values. The line-style tables
// are not part of that copy: convertLegacyLineStyles takes them from the buffer once the track
// records are loaded, so the buffer must stay unchanged until then. Record corrections work on one
// record at a time, and the default setters fill header fields. The final upgrade needs tracks and
// records in place and rescales values where they stand, so it must run just once per loaded file.
uint8_t legacyHeader[kLegacyHeaderSize];

// ---- 1. Byte helpers ----------------------------------------------------------------
namespace {

// Goes through memcpy because a field may sit at any offset, aligned or not; the bytes are taken
// in the machine's own order.
int16_t get16(const uint8_t* base, size_t off) {
    int16_t v;
    std::memcpy(&v, base + off, 2);
    return v;
}
void put16(uint8_t* base, size_t off, int v) {
    const int16_t w = int16_t(v);
    std::memcpy(base + off, &w, 2);
}
void put32(uint8_t* base, size_t off, int32_t v) { std::memcpy(base + off, &v, 4); }
uint8_t* bytesOf(ProjectHeader& h) { return reinterpret_cast<uint8_t*>(&h); }
uint8_t* bytesOf(WaypointRecord& r) { return reinterpret_cast<uint8_t*>(&r); }

// Offsets of the legacy line-style table (legacy +12828 .. +13229).
constexpr size_t kLegacyLineKind = 12850;
// Ten 2-byte line kinds fill 12850..12869. Each group table then holds ten StyleGroup entries of
// 12 bytes, so the tables follow one another without gaps and end right before the view mode at
// 13230. Changing the size of StyleGroup would break this stride.
constexpr size_t kLegacyBodyGroups = 12870;
constexpr size_t kLegacyObjectGroups1 = 12990;
constexpr size_t kLegacyObjectGroups2 = 13110;
constexpr size_t kLegacyViewMode = 13230;
constexpr int kLegacyStyleCount = 10;
constexpr uint16_t kNoLegacyStyle = 0xFFFF;

// The style must be 0..9, which the caller checks; 10 would already read the next table. Style 3
// of the body groups starts at 12870 + 3 * 12 = 12906.
StyleGroup legacyGroup(const uint8_t* legacy, size_t table, int style) {
    StyleGroup g;
    std::memcpy(&g, legacy + table + sizeof(StyleGroup) * size_t(style), sizeof g);
    return g;
}

}  // namespace

// ---- 2. Reading the pieces and their corrections -------------------------------------
namespace {

struct LegacyPiece {
    // The place in the staged buffer, not in the file; a length of 0 marks an unused piece.
    uint32_t from, length;
};
struct LegacyFlavour {
    int32_t firstVersion, lastVersion;
    bool full;
    // Pieces follow each other directly in the file but can leave gaps in the buffer. The short
    // flavours skip 5856..8175, where map layers 2 and 3 lie.
    LegacyPiece pieces[3];
};
// Which legacy bytes each version and magic carries, in file order.
constexpr LegacyFlavour kLegacyFlavours[] = {
    {1024, 2048, true, {{0, 13232}, {0, 0}, {0, 0}}},
    {1280, 2048, false, {{0, 5856}, {8176, 5056}, {0, 0}}},
    {1024, 1024, false, {{0, 5857}, {8176, 5056}, {0, 0}}},
    {512, 768, true, {{0, 48}, {52, 40}, {96, 12736}}},
    {512, 768, false, {{0, 5848}, {8176, 4656}, {0, 0}}},
};

}  // namespace

// Picks the first flavour whose version range and magic fit, and reads its pieces to their old
// offsets. Returns false if no flavour fits or a read fails; after a failed read the buffer may be
// partly filled.
bool readLegacyHeader(ProjectFileReader& in, uint8_t* legacy, int32_t version, bool fullFlavour) {
    // Clearing first makes the gaps between pieces read as zero, for example 48..51 and 92..95 in
    // a full file of version 512.
    std::memset(legacy, 0, kLegacyHeaderSize);
    for (const LegacyFlavour& f : kLegacyFlavours) {
        if (version < f.firstVersion || version > f.lastVersion || f.full != fullFlavour) continue;
        for (const LegacyPiece& p : f.pieces)
            if (p.length && !in.read(legacy + p.from, p.length)) return false;
        return true;
    }
    return false;
}

// Runs after readLegacyHeader and before the conversion, and just once, since a second pass would
// multiply the style sizes again. selectFirstCameraKey may be null; it is set to true or left
// alone, so the caller has to initialise it.
void legacyReadingCorrections(uint8_t* legacy, int32_t version, bool fullFlavour,
                              bool* selectFirstCameraKey) {
    // 1. an old navigation-ball preset number
    if (version == 1792 && legacy[3043] == 1) legacy[3043] = 4;
    // 2. line-style sizes were stored in percent, now per mille
    if (version == 1024 || version == 1280) {
        for (size_t table : {kLegacyBodyGroups, kLegacyObjectGroups1, kLegacyObjectGroups2})
            for (int s = 0; s < kLegacyStyleCount; ++s) {
                const size_t g = table + sizeof(StyleGroup) * size_t(s);
                // A stored 100 percent becomes 1000, the same unit the default styles of versions
                // 512 and 768 use.
                put16(legacy, g + offsetof(StyleGroup, height), get16(legacy, g + offsetof(StyleGroup, height)) * 10);
                put16(legacy, g + offsetof(StyleGroup, width), get16(legacy, g + offsetof(StyleGroup, width)) * 10);
            }
    }
    if (version == 512 || version == 768) {
        // 3. these versions have no camera track
        if (fullFlavour) {
            put16(legacy, 48, 0);
            put32(legacy, 92, 0);
            if (selectFirstCameraKey) *selectFirstCameraKey = true;
        }
        // 4. nor a line-style table
        resetLegacyLineStylesIn(legacy);
    }
    // 5. overlay, depth-of-field and scene values these versions lack
    if (version >= 512 && version <= 1536) {
        // These offsets are still in the old layout; the conversion moves them up, for example
        // 3036 to header byte 3044.
        for (size_t off : {3036, 3037, 3040, 3042, 3041, 3043, 3281}) legacy[off] = 0;
        put16(legacy, 3044, 50);
        put16(legacy, 3046, 50);
        legacy[3285] = 1;
    }
}

// ---- 3. convertLegacyHeader ------------------------------------------------------------
namespace {

// Offsets are absolute on both sides. A source range may be used twice: 3510..3513 goes to 3788
// and, within the 84-byte range from 3448, also to 3854.
struct LegacyCopy {
    uint32_t from, to, length;
};
// Legacy bytes to header bytes, in order; the map layers follow separately.
constexpr LegacyCopy kLegacyCopies[] = {
    {0, 8, 2436},     {2436, 2492, 512}, {2996, 3004, 96},  {3092, 3160, 4},
    {3096, 3164, 20}, {3116, 3214, 20},  {3136, 3264, 20},  {3156, 3314, 20},
    {3176, 3364, 20}, {3196, 3414, 20},  {3216, 3464, 20},  {3236, 3514, 42},
    {3278, 3616, 10}, {3288, 3632, 151}, {3440, 3784, 4},   {3448, 3792, 84},
    {3510, 3788, 4},  {3344, 13172, 2},
};
// The last entry carries the view mode, which resetLegacyLineStylesIn sets to 0 for versions 512
// and 768.
constexpr LegacyCopy kLegacyCopiesAfterLayers[] = {
    {12820, 13164, 2}, {12824, 13168, 4}, {13230, 15174, 2},
};
// Header bytes inside the first copy that keep their new-project values.
constexpr uint16_t kKeptHeaderBytes[] = {58, 59, 110, 111, 150, 151, 204, 205, 206, 207,
                                         460, 461, 462, 463, 518, 519, 2407, 2411};
// Relative to the start of each 188-byte font style, so each style keeps three bytes.
constexpr uint16_t kKeptFontStyleBytes[] = {181, 186, 187};
constexpr size_t kLegacyMapLayers = 3536;
// Layers 2 and 3 are absent from short files; copying them would overwrite the new-project values
// with the zeros of the cleared buffer.
constexpr bool kShortFlavourHasLayer[kMapLayerCount - 1] = {true, true, false, false, true, true, true};

void copyLegacy(const uint8_t* legacy, uint8_t* h, const LegacyCopy& c) {
    std::memcpy(h + c.to, legacy + c.from, c.length);
}

}  // namespace

// The header must already hold new-project values, because whatever no copy range touches keeps
// them. The first range also runs over bytes that have to survive, so these are saved before the
// copies and put back afterwards.
void convertLegacyHeaderInto(const uint8_t* legacy, ProjectHeader& header, bool fullFlavour) {
    uint8_t* h = bytesOf(header);
    // Both sizeof terms count bytes of 16-bit offsets, so there are two bytes of room for each one
    // saved.
    uint8_t kept[sizeof kKeptHeaderBytes + kFontStyleCount * sizeof kKeptFontStyleBytes];
    size_t n = 0;
    for (uint16_t off : kKeptHeaderBytes) kept[n++] = h[off];
    for (int s = 0; s < kFontStyleCount; ++s)
        for (uint16_t b : kKeptFontStyleBytes) kept[n++] = h[offsetof(ProjectHeader, fontStyles) + 188 * s + b];
    for (const LegacyCopy& c : kLegacyCopies) copyLegacy(legacy, h, c);
    n = 0;
    // Restoring must walk the offsets in the same order as saving, since kept holds values without
    // their positions.
    for (uint16_t off : kKeptHeaderBytes) h[off] = kept[n++];
    for (int s = 0; s < kFontStyleCount; ++s)
        for (uint16_t b : kKeptFontStyleBytes) h[offsetof(ProjectHeader, fontStyles) + 188 * s + b] = kept[n++];
    // Map layers 0..6: bytes 0..1123 and 1128..1155 in place, the word at 1156 to 1158.
    for (int r = 0; r < kMapLayerCount - 1; ++r) {
        // A skipped layer keeps its new-project settings, as the last layer does in both flavours.
        if (!fullFlavour && !kShortFlavourHasLayer[r]) continue;
        const uint8_t* from = legacy + kLegacyMapLayers + sizeof(MapLayerSettings) * size_t(r);
        uint8_t* to = h + offsetof(ProjectHeader, mapLayers) + sizeof(MapLayerSettings) * size_t(r);
        std::memcpy(to, from, 1124);
        std::memcpy(to + 1128, from + 1128, 28);
        // Target bytes 1124..1127 and 1156..1157 are not written and keep their earlier values.
        std::memcpy(to + 1158, from + 1156, 2);
    }
    for (const LegacyCopy& c : kLegacyCopiesAfterLayers) copyLegacy(legacy, h, c);
    if (header.cloudOption3044 == 2) header.cloudOption3044 = 1;
}

void convertLegacyHeader(int fullFlavour) { convertLegacyHeaderInto(legacyHeader, projectHeader, fullFlavour != 0); }

// ---- 4. Line styles ---------------------------------------------------------------------
namespace {

struct DefaultLegacyStyle {
    int16_t lineKind, bodyForm, bodySurface, group1Form, group2Form;
};
// The line styles of versions 512 and 768, which stored none.
constexpr DefaultLegacyStyle kDefaultLegacyStyles[kLegacyStyleCount] = {
    {0, 0, 0, 0, 1}, {0, 1, 2, 1, 2}, {0, 2, 2, 2, 3}, {0, 3, 2, 3, 4},  {0, 4, 2, 4, 5},
    {1, 0, 0, 2, 6}, {1, 1, 2, 6, 7}, {1, 2, 2, 7, 8}, {1, 3, 2, 17, 9}, {2, 4, 2, 12, 6},
};

void putGroup(uint8_t* legacy, size_t table, int style, const StyleGroup& g) {
    std::memcpy(legacy + table + sizeof(StyleGroup) * size_t(style), &g, sizeof g);
}

}  // namespace

// Must follow the read, because files of versions 512 and 768 reach up to byte 12831 and so fill
// the first four bytes cleared here. The sizes are written as 1000 directly; the percent
// conversion does not run for these versions.
void resetLegacyLineStylesIn(uint8_t* legacy) {
    std::memset(legacy + 12828, 0, 22);  // the two unused entries
    for (int s = 0; s < kLegacyStyleCount; ++s) {
        const DefaultLegacyStyle& d = kDefaultLegacyStyles[s];
        put16(legacy, kLegacyLineKind + 2 * size_t(s), d.lineKind);
        putGroup(legacy, kLegacyBodyGroups, s, StyleGroup{d.bodyForm, 0, d.bodySurface, 0, 1000, 1000});
        putGroup(legacy, kLegacyObjectGroups1, s, StyleGroup{d.group1Form, 0, 2, 0, 1000, 1000});
        putGroup(legacy, kLegacyObjectGroups2, s, StyleGroup{d.group2Form, 0, 2, 0, 1000, 1000});
    }
    put16(legacy, kLegacyViewMode, 0);
}

void resetLegacyLineStyles() { resetLegacyLineStylesIn(legacyHeader); }

// Before this call routeLineSlot holds a legacy style index, afterwards a header slot, so a second
// run would misread slots as styles. Each point with its own line gets its own slot, even when two
// points share a style. Records must be loaded and legacyHeader still staged.
void convertLegacyLineStyles(int fullFlavour) {
    ProjectHeader& h = projectHeader;
    const int routes = fullFlavour ? kRouteCount : 1;
    for (int route = 0; route < routes; ++route) {
        const int n = std::min(std::max(trackCount(route), 0), kMaxTrackPoints);
        for (int i = 0; i < n; ++i) {
            WaypointRecord* r = trackRecord(route, i);
            if (!r || r->lineSwitch != 1) continue;
            // Taken before the field is overwritten, as it still selects the table entry for the
            // lines below.
            const uint16_t a = r->routeLineSlot;
            // A style index outside the table, or no free slot: the point keeps no line of its own.
            const int s = (a < kLegacyStyleCount) ? allocRouteLineSlot() : -1;
            if (s < 0) {
                r->lineSwitch = 0;
                r->routeLineSlot = 0;
                continue;
            }
            r->routeLineSlot = uint16_t(s);
            h.lineKind[s] = get16(legacyHeader, kLegacyLineKind + 2 * size_t(a));
            // Colours and stripe pattern come from the record itself, since the legacy table holds
            // just line kinds and groups.
            h.colour1[s] = uint32_t(r->transportCategory);
            h.colour2[s] = uint32_t(r->zero2296);
            h.stripePattern[s] = r->lineOn;
            h.lineArtDistance[s] = h.lineKind[s] == 0 ? 930 : 100;
            h.bodyGroup[s] = legacyGroup(legacyHeader, kLegacyBodyGroups, a);
            h.objectGroup1[s] = legacyGroup(legacyHeader, kLegacyObjectGroups1, a);
            h.objectGroup2[s] = legacyGroup(legacyHeader, kLegacyObjectGroups2, a);
        }
    }
    // Rebuilding waits until all routes have their slots and styles filled in.
    rebuildAllRouteLineVisuals();
    rebuildAllRouteLineObjects();
}

// ---- 5. Record corrections and header defaults -----------------------------------------------
namespace {
// Effect words +2238 .. +2292 of a version 512 record (after the 20 alternating words).
constexpr int16_t kVersion512Effects[] = {1000, 0, 100, 20, 0,   0, 100, 1000, 0, 100, 1000, 0, 100, 20,
                                          0,    0, 100, 1000, 0, 100, 1000, 0,  100, 20,  0,    0, 100, 1000};
// The loop in legacyRecordCorrections writes as many words as the table has: 28 words from 2238
// end at 2292. One more would spill past the effect words.
static_assert(sizeof kVersion512Effects / 2 == (2292 - 2238) / 2 + 1, "words +2238..+2292");
}  // namespace

void legacyRecordCorrections(WaypointRecord& r, int32_t version) {
    uint8_t* b = bytesOf(r);
    if (version == 512) {
        // Twenty words from 2198 to 2236, even positions 0 and odd ones 100; the table continues
        // at 2238.
        for (int i = 0; i < 20; ++i) put16(b, 2198 + 2 * size_t(i), (i % 2) ? 100 : 0);
        for (size_t i = 0; i < sizeof kVersion512Effects / 2; ++i) put16(b, 2238 + 2 * i, kVersion512Effects[i]);
    }
    if (version == 512 || version == 768) {
        r.zero2296 = 0;
        r.year = 2020;
    }
    if (version == 1792 && r.headOption21[1] == 1) r.headOption21[1] = 3;  // record +22
    if (version == 1792 || version == 2048) r.flightAltitude = 100;
}

// Overwrites all three columns of every selection row without looking at what is there, so it
// suits headers whose file did not supply these values.
void defaultLayerOptionSettingsIn(ProjectHeader& h) {
    std::memset(h.layerOptionBlocks, 0, sizeof h.layerOptionBlocks);
    h.sceneValue158920 = 7.0f;
    for (int i = 0; i < 3; ++i) {
        h.layerOptions158924[i] = 100;
        h.layerSelection158896[0][i] = -1;
        h.layerSelection158896[1][i] = 0;
        h.layerSelection158896[2][i] = 3484;
        h.layerSelection158896[3][i] = 1161;
        h.layerOptions2444[i] = 100;
    }
}

void defaultElevationProfileSettingsIn(ProjectHeader& h) {
    static const uint32_t kColours[7] = {0xFFFFFF00, 0xFF000000, 0x80393939, 0xFF393939,
                                         0xFFFFFF00, 0xFF0186FC, 0xFFFFFF00};
    h.profileOption2450 = 0;
    std::memcpy(h.profileColours, kColours, sizeof kColours);
    h.profileOption2480 = 1;
    h.profileOption2482 = 1;
    h.profileOption2484 = 1;
    h.elevationProfileX = 50;
    h.elevationProfileY = 75;
    h.elevationProfileSize = 100;
    h.profileOption2491 = 1;
}

// Shared by the water defaults and the camera generator defaults, so both leave the same six
// moves.
void defaultFlyMoves(ProjectHeader& h) {
    static const uint8_t kMoves[6] = {0, 1, 0, 1, 0, 0};
    std::memcpy(h.flyMoves2988, kMoves, sizeof kMoves);
}

void defaultWaterAndFlyValues(ProjectHeader& h) {
    h.cloudHeight = 100;
    h.terrainOption3000 = 100;
    h.waveHeight = 1000;
    h.waveDirection = 90;
    h.waterOption2994 = 1;
    defaultFlyMoves(h);
}

void defaultLayerOptionSettings() { defaultLayerOptionSettingsIn(projectHeader); }
void defaultElevationProfileSettings() { defaultElevationProfileSettingsIn(projectHeader); }

// Needs the camera track loaded, as it takes the generator pose from the first camera keys. In
// camera modes other than 2 to 4 it stops after the clearing and the fly moves.
void defaultCameraGeneratorSettings() {
    ProjectHeader& h = projectHeader;
    std::memset(h.generatorPose, 0, sizeof h.generatorPose);
    std::memset(h.shellPoses, 0, sizeof h.shellPoses);
    std::memset(h.sceneSwitches2984, 0, sizeof h.sceneSwitches2984);
    defaultFlyMoves(h);
    if (h.cameraMode < 2 || h.cameraMode > 4) return;
    const KeyChannel* cam = trackSlots[kCameraSlot].channels;
    h.generatorPose[1] = cam[kChViewLongitude].keys[0].value;
    h.generatorPose[0] = cam[kChViewLatitude].keys[0].value;
    h.generatorPose[2] = cam[kChRange].keys[0].value;
    h.generatorPose[4] = cam[kChPitch].keys[0].value;
    h.generatorPose[3] = cam[kChAzimuth].keys[0].value;
    h.generatorPose[5] = cam[kChHorizon].keys[0].value;
    const int n = trackCount(kCameraSlot);
    // Keys are copied point by point to route 0, which makes sense just when both tracks have the
    // same number of points.
    if (n != trackCount(0) || n < 0 || n > kMaxTrackPoints) return;
    // Relies on the channel numbers from kChRange to kChHorizon being consecutive.
    for (int c = kChRange; c <= kChHorizon; ++c)
        std::memcpy(trackSlots[0].channels[c].keys, cam[c].keys, sizeof(Key) * size_t(n));
}

// ---- 6. Upgrades after all records are read -------------------------------------------------
namespace {

// The camera range on the quadratic slider law from the logarithmic one.
double remapCameraRange(double r) {
    const double c = std::min(std::max(r, 500.0), 21576525.0);
    const double s = 633.3539784506338 * std::log10(c - 499.0);
    return 500.0 + s * s;
}

// "Stage %d" with `number`.
void formatStageName(char16_t* out, int number) {
    std::u16string t = projectUiText(kTextStageFormat);
    const std::string digits = std::to_string(number);
    const size_t at = t.find(u"%d");
    // Replaces the first placeholder; a text without one is used unchanged, so all stages would
    // then share a name.
    if (at != std::u16string::npos) t.replace(at, 2, std::u16string(digits.begin(), digits.end()));
    copyText16(out, 32, t);
}

// Starts with one stage at point 0 and opens another at each valid end mark, so neighbouring
// stages share a point. With 10 points and marks at 4 and 9, stage 0 starts at 0, stage 1 at 4,
// and the mark at 9 just supplies the duration of stage 1.
void rebuildStagesOfRoute(int r) {
    ProjectHeader& h = projectHeader;
    const int n = std::min(std::max(trackCount(r), 0), kMaxTrackPoints);
    h.stageCount[r] = 1;
    h.currentStage[r] = 0;
    h.stageStart[r][0] = 0;
    formatStageName(h.stageName[r][0], 1);
    // Without stage marks in use, the whole route is one stage and the records' marks stay
    // untouched.
    if (h.zero3792 == 0) {
        h.stageDuration[r][0] = int16_t(h.zero2420);
    } else {
        int j = 0;
        for (int k = 0; k < n; ++k) {
            WaypointRecord* rec = trackRecord(r, k);
            if (!rec) continue;
            if (rec->stageEnd == 1 && rec->pointKind == 1 && k > 0) {
                h.stageDuration[r][j] = int16_t(rec->legDuration);
                // Stops when the tables are full; j then equals kMaxStages, which is why the index
                // is limited again further down.
                if (++j > kMaxStages - 1) break;
                if (k < n - 1) {
                    ++h.stageCount[r];
                    h.stageStart[r][j] = int16_t(k);
                    formatStageName(h.stageName[r][j], j + 1);
                }
            } else {
                // A mark on the first point or on a point of another kind does not count and is
                // cleared.
                rec->stageEnd = 0;
            }
        }
        WaypointRecord* last = n > 0 ? trackRecord(r, n - 1) : nullptr;
        // The last point must end a stage. If it has no mark, it gets one and the open stage lasts
        // 25 seconds' worth of frames: 750 at a frame rate of 30.
        if (last && last->stageEnd == 0) {
            last->stageEnd = 1;
            const double frames = std::trunc(25.0 * h.frameRate);
            h.stageDuration[r][std::min(j, kMaxStages - 1)] =
                int16_t(std::min(std::max(frames, -32768.0), 32767.0));
        }
    }
    // Runs up to and including kMaxStages, so each route needs kMaxStages + 1 entries. The entry
    // after the last stage then gives the route's last point; an empty route gets -1.
    for (int i = std::max<int>(h.stageCount[r], 0); i <= kMaxStages; ++i) h.stageStart[r][i] = int16_t(n - 1);
}

}  // namespace

// Call after all records and tracks are read, and once only: remapping the camera ranges again
// would change them again.
void upgradeLegacyProjectData() {
    ProjectHeader& h = projectHeader;
    // 1 and 2
    h.option110 = 0;
    h.zero150 = 0;
    h.cameraFollows = 1;
    h.cameraDayMinute = h.routeDayMinute;
    h.cameraDayOfYear = h.routeDayOfYear;
    h.cameraDateYear = h.routeDateYear;
    h.sunFollowsCameraKeys = 0;
    // 3. layer selection words in ascending order
    for (int i = 0; i < 3; ++i) {
        // Compared as unsigned, so -1 counts as 65535, the largest value. A pair of 3484 and 1161
        // becomes 1161 and 3484, and the matching option goes back to 100.
        if (uint16_t(h.layerSelection3752[3][i]) < uint16_t(h.layerSelection3752[2][i])) {
            std::swap(h.layerSelection3752[3][i], h.layerSelection3752[2][i]);
            h.layerOptions158924[i] = 100;
        }
    }
    // 4. camera ranges
    h.editorView[2] = remapCameraRange(h.editorView[2]);
    KeyChannel& ranges = trackSlots[kCameraSlot].channels[kChRange];
    // Limits a damaged or oversized count to the key array.
    const int keys = std::min(std::max(ranges.count, 0), kMaxTrackPoints);
    for (int i = 0; i < keys; ++i) ranges.keys[i].value = remapCameraRange(ranges.keys[i].value);
    // 5. stage tables from the stage-end marks
    const int32_t savedSlot = h.currentSlot;
    for (int r = 0; r < kRouteCount; ++r) rebuildStagesOfRoute(r);
    for (int r = 0; r < kRouteCount; ++r) {
        h.currentSlot = r;
        const int stage = stageEndingAt(h.currentPoint[r]);
        // Must follow the rebuild, which sets currentStage to 0; a negative result, meaning no
        // stage was found, also selects stage 0.
        h.currentStage[r] = int16_t(stage < 0 ? 0 : stage);
    }
    h.currentSlot = savedSlot;
}
