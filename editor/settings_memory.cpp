// settings_memory.cpp: the element settings memory. One table of blocks (place
// in the memory, layout, reset bit), one field table per layout and source
// (block field, record field or key channel, conversion), one seeding table;
// remember, recall and reset are loops over them.
//
// Sections
//   1. Blocks and the seeding table
//   2. Field tables, one per layout and source
//   3. Copying a field in either direction
//   4. The current element and its block
//   5. Remember, recall, reset and the callers' numbers
#include "editor/settings_memory.h"

#include "editor/scene_edit_services.h"
#include "editor/value_setters.h"
#include "project/project.h"

#include <cmath>
#include <cstring>
#include <iterator>

// The blocks are reached by byte offset from the start of this array and not by member access, so
// a header field added or resized ahead of it would shift them all. The build stops here instead.
static_assert(offsetof(ProjectHeader, elementSettingsMemory) == 158936, "the memory starts at +158936");
static_assert(sizeof(ProjectHeader) - offsetof(ProjectHeader, elementSettingsMemory) == sizeof(ElementSettingsMemory),
              "the memory is the end of the header");
// From 224 on the blocks follow each other 104 bytes apart, as in 224 + 104 = 328; the head block
// between 112 and 224 takes 112 bytes because its layout is longer.
static_assert(offsetof(ElementSettingsMemory, headObjectOtherMemory) == 112 &&
                  offsetof(ElementSettingsMemory, stopoverObject3dMemory) == 224 &&
                  offsetof(ElementSettingsMemory, stopoverObjectOtherMemory) == 328 &&
                  offsetof(ElementSettingsMemory, stopoverTextMemory) == 432 &&
                  offsetof(ElementSettingsMemory, freeObject3dStaticMemory) == 536 &&
                  offsetof(ElementSettingsMemory, freeImageStaticMemory) == 640 &&
                  offsetof(ElementSettingsMemory, freeTextStaticMemory) == 744 &&
                  offsetof(ElementSettingsMemory, freeObject3dDynamicMemory) == 848 &&
                  offsetof(ElementSettingsMemory, freeImageDynamicMemory) == 952 &&
                  offsetof(ElementSettingsMemory, freeTextDynamicMemory) == 1056,
              "block offsets in the memory");
// The reset ranges further down are written as plain numbers, and rows of the field tables copy
// several neighbouring fields at once. Both rely on these positions, so a changed layout has to be
// followed there too.
static_assert(offsetof(HeadObjectMemoryBlock, flightAltitude) == 6 && offsetof(HeadObjectMemoryBlock, size) == 12 &&
                  offsetof(HeadObjectMemoryBlock, faceCamera) == 14 && offsetof(HeadObjectMemoryBlock, rotation) == 16 &&
                  offsetof(HeadObjectMemoryBlock, rotationZ) == 56 && offsetof(HeadObjectMemoryBlock, fadeInTime) == 64 &&
                  offsetof(HeadObjectMemoryBlock, stayFrames) == 68 &&
                  offsetof(HeadObjectMemoryBlock, fadeOutEffect) == 72 && offsetof(HeadObjectMemoryBlock, effects) == 74,
              "HeadObjectMemoryBlock offsets");
// The wide rows depend on this order: 48 bytes from rotationAround cover 8 to 55, 10 bytes from
// fadeInTime cover 56 to 65, and effects begins at 66.
static_assert(offsetof(ObjectMemoryBlock, sizeStatic) == 2 && offsetof(ObjectMemoryBlock, faceCamera) == 6 &&
                  offsetof(ObjectMemoryBlock, rotationAround) == 8 && offsetof(ObjectMemoryBlock, altitude) == 24 &&
                  offsetof(ObjectMemoryBlock, rotationZ) == 48 && offsetof(ObjectMemoryBlock, fadeInTime) == 56 &&
                  offsetof(ObjectMemoryBlock, fadeOutEffect) == 64 && offsetof(ObjectMemoryBlock, effects) == 66,
              "ObjectMemoryBlock offsets");
// Placement, fades and effects begin at the same offsets as in ObjectMemoryBlock. The literal
// ranges of the text seeds, such as 24 with a width of 74, are counted from these positions.
static_assert(offsetof(TextMemoryBlock, fontStyle) == 2 && offsetof(TextMemoryBlock, alignment) == 4 &&
                  offsetof(TextMemoryBlock, faceCamera) == 6 && offsetof(TextMemoryBlock, rotationAround) == 8 &&
                  offsetof(TextMemoryBlock, distance) == 16 && offsetof(TextMemoryBlock, altitude) == 24 &&
                  offsetof(TextMemoryBlock, fadeInTime) == 56 && offsetof(TextMemoryBlock, stopTime) == 60 &&
                  offsetof(TextMemoryBlock, fadeOutEffect) == 64 && offsetof(TextMemoryBlock, effects) == 66,
              "TextMemoryBlock offsets");

namespace {

// ---- 1. Blocks and seeding -------------------------------------------------------------------

enum class Layout : uint8_t { Head, Object, Text };

// Each value is the row number of the block in kBlocks, so both lists must keep the same order;
// the assertion behind the table compares only their lengths. kBlockCount doubles as the mark for
// "no current element".
enum Block : int {
    kHead3d, kHeadOther, kStopover3d, kStopoverOther, kStopoverText, kFreeObject3dStatic, kFreeImageStatic,
    kFreeTextStatic, kFreeObject3dDynamic, kFreeImageDynamic, kFreeTextDynamic, kBlockCount
};

// The reset bits do not follow the row order: kFreeObject3dStatic is row 5 but has bit 0x8. A mask
// therefore has to be put together from the bits in the table, not by shifting 1 by the block
// number.
struct BlockRow {
    uint16_t offset;        // in the memory
    Layout layout;
    uint32_t resetBit;
};
#define KST_BLOCK(field) uint16_t(offsetof(ElementSettingsMemory, field))
const BlockRow kBlocks[] = {
    {KST_BLOCK(headObject3dMemory), Layout::Head, 0x1},
    {KST_BLOCK(headObjectOtherMemory), Layout::Head, 0x2},
    {KST_BLOCK(stopoverObject3dMemory), Layout::Object, 0x4},
    {KST_BLOCK(stopoverObjectOtherMemory), Layout::Object, 0x20},
    {KST_BLOCK(stopoverTextMemory), Layout::Text, 0x100},
    {KST_BLOCK(freeObject3dStaticMemory), Layout::Object, 0x8},
    {KST_BLOCK(freeImageStaticMemory), Layout::Object, 0x40},
    {KST_BLOCK(freeTextStaticMemory), Layout::Text, 0x200},
    {KST_BLOCK(freeObject3dDynamicMemory), Layout::Object, 0x10},
    {KST_BLOCK(freeImageDynamicMemory), Layout::Object, 0x80},
    {KST_BLOCK(freeTextDynamicMemory), Layout::Text, 0x400},
};
#undef KST_BLOCK
static_assert(std::size(kBlocks) == size_t(kBlockCount), "one row per block");

// A byte range copied from one block into another while seeding.
struct SeedCopy {
    // One byte is enough for each number, as offsets and widths stay inside a single block of
    // little more than a hundred bytes.
    uint8_t from, to, width;
};
// Size static and size (two adjacent int16) between head and object layouts.
const SeedCopy kHeadToObject[] = {{offsetof(HeadObjectMemoryBlock, sizeStatic), offsetof(ObjectMemoryBlock, sizeStatic), 4}};
const SeedCopy kObjectToHead[] = {{offsetof(ObjectMemoryBlock, sizeStatic), offsetof(HeadObjectMemoryBlock, sizeStatic), 4}};
const SeedCopy kObjectToObject[] = {{offsetof(ObjectMemoryBlock, sizeStatic), offsetof(ObjectMemoryBlock, sizeStatic), 4}};
// Every text field but memoryValid (+2 .. +97), the placement around the point included.
const SeedCopy kTextAll[] = {{2, 2, 96}};
// The same without the rotation around the point and the distance (+8, +16).
const SeedCopy kTextButPlacement[] = {{2, 2, 6}, {24, 24, 74}};

// A row acts when its from block is remembered. The static 3D object and static image blocks occur
// in no row, so they neither pass on their sizes nor receive any, while the three text blocks all
// seed each other.
struct SeedRow {
    Block from, to;
    const SeedCopy* copies;
    int count;
};
// Takes the number of copies from the array itself, so a range added to a SeedCopy table needs no
// count changed in kSeeds.
template <size_t N>
constexpr SeedRow seed(Block from, Block to, const SeedCopy (&c)[N]) {
    return {from, to, c, int(N)};
}
// In the order the seeded blocks are written after the own block.
const SeedRow kSeeds[] = {
    seed(kHead3d, kStopover3d, kHeadToObject),
    seed(kHead3d, kFreeObject3dDynamic, kHeadToObject),
    seed(kHeadOther, kStopoverOther, kHeadToObject),
    seed(kHeadOther, kFreeImageDynamic, kHeadToObject),
    seed(kStopover3d, kHead3d, kObjectToHead),
    seed(kStopover3d, kFreeObject3dDynamic, kObjectToObject),
    seed(kStopoverOther, kHeadOther, kObjectToHead),
    seed(kStopoverOther, kFreeImageDynamic, kObjectToObject),
    seed(kFreeObject3dDynamic, kHead3d, kObjectToHead),
    seed(kFreeObject3dDynamic, kStopover3d, kObjectToObject),
    seed(kFreeImageDynamic, kHeadOther, kObjectToHead),
    seed(kFreeImageDynamic, kStopoverOther, kObjectToObject),
    seed(kStopoverText, kFreeTextDynamic, kTextAll),
    seed(kStopoverText, kFreeTextStatic, kTextAll),
    seed(kFreeTextDynamic, kStopoverText, kTextButPlacement),
    seed(kFreeTextDynamic, kFreeTextStatic, kTextButPlacement),
    seed(kFreeTextStatic, kStopoverText, kTextButPlacement),
    seed(kFreeTextStatic, kFreeTextDynamic, kTextButPlacement),
};

// ---- 2. Field tables -----------------------------------------------------------------------

// How a block field and its source relate; the block side's width is the row's.
enum class Conv : uint8_t {
    Copy,            // the same bytes on both sides
    SignedByte,      // source byte read as int8, sign-extended; recalled as the low byte
    FontStyleByte,   // as SignedByte; a recalled style outside the ten styles becomes 0
    FontStyle,       // int16 both sides; a recalled style outside the ten styles becomes 0
    Low16,           // int32 source, its low 16 bits; recalled zero-extended
    KeyTruncated,    // key value of a channel, truncated toward zero into int16
    Key,             // key value of a channel (double)
};

// Only the memcpy conversions use width. The others read and write the fixed type named in toBlock
// and fromBlock, so a row's width must agree with that type.
struct FieldRow {
    uint16_t blockOffset;
    uint16_t width;          // bytes in the block
    uint16_t source;         // record offset, or the key channel of Key / KeyTruncated
    Conv conv;
};

#define HB(f) uint16_t(offsetof(HeadObjectMemoryBlock, f))
#define OB(f) uint16_t(offsetof(ObjectMemoryBlock, f))
#define TB(f) uint16_t(offsetof(TextMemoryBlock, f))
#define WP(f) uint16_t(offsetof(WaypointRecord, f))
#define FO(f) uint16_t(offsetof(FreeObjectRecord, f))
#define FT(f) uint16_t(offsetof(FreeTextRecord, f))
// Byte offset of an entry of the record's effects, which are two bytes each: entry 3 lies 6 bytes
// behind the first.
constexpr uint16_t fx(int index) { return uint16_t(offsetof(WaypointRecord, effects) + 2 * index); }

// Head object of a waypoint: record fields and key channels 8-14 of its route.
const FieldRow kHeadFields[] = {
    {HB(motionMode), 1, WP(headOption13), Conv::Copy},           // headObjectMotionMode +13
    {HB(calmMovement), 1, WP(headOption21) + 1, Conv::Copy},     // +22
    {HB(terrainTilt), 1, WP(headOption21) + 2, Conv::Copy},      // +23
    {HB(stopsAtStopover), 1, WP(headOption21), Conv::Copy},      // +21
    {HB(flightAltitude), 2, WP(flightAltitude), Conv::Copy},     // +10
    {HB(autoDirection), 2, WP(headOption912), Conv::Copy},       // +912
    {HB(sizeStatic), 2, WP(headOption0), Conv::Copy},            // +0
    {HB(size), 2, kChHeadSize, Conv::KeyTruncated},
    {HB(faceCamera), 2, WP(headOption892), Conv::Copy},          // +892
    {HB(rotation), 8, kChHeadRotation, Conv::Key},
    {HB(distance), 8, kChHeadDistance, Conv::Key},
    {HB(altitude), 8, kChHeadAltitude, Conv::Key},
    {HB(rotationX), 8, kChHeadRotX, Conv::Key},
    {HB(rotationY), 8, kChHeadRotY, Conv::Key},
    {HB(rotationZ), 8, kChHeadRotZ, Conv::Key},
    {HB(fadeInTime), 2, WP(departurePause), Conv::Low16},        // headObjectFade fade-in time +2160
    {HB(fadeInEffect), 2, WP(departureSwitch), Conv::Copy},      // +2168
    {HB(stayFrames), 2, WP(stay), Conv::Copy},                   // +8
    {HB(fadeOutTime), 2, WP(arrivalPause), Conv::Low16},         // +2164
    {HB(fadeOutEffect), 2, WP(arrivalSwitch), Conv::Copy},       // +2170
    {HB(effects), 32, fx(kFxHeadFirst), Conv::Copy},             // +2222 .. +2253
};

// The 32 effect bytes of the block come from two places in the record, 12 from +2198 and 20 from
// +2254, because the rotations of the text and the effects of the head object lie between them.
const FieldRow kStopoverObjectFields[] = {
    {OB(animationOn), 1, WP(stopoverOption29), Conv::Copy},      // stopoverObjectAnimation +29
    {OB(sizeStatic), 2, WP(stopoverOption2), Conv::Copy},        // +2
    {OB(size), 2, WP(stopoverObjectSize), Conv::Copy},           // +48
    {OB(faceCamera), 2, WP(stopoverOption52), Conv::Copy},       // +52
    {OB(rotationAround), 48, WP(stopoverPlacement), Conv::Copy}, // placement and rotation +304 .. +351
    {OB(fadeInTime), 10, WP(objectFadeIn), Conv::Copy},          // stopoverObjectFade +360 .. +369
    {OB(effects), 12, fx(kFxObjRotXOn), Conv::Copy},             // rotations +2198 .. +2209
    {OB(effects) + 12, 20, fx(kFxObjBounceOn), Conv::Copy},      // bounce, scale, move +2254 .. +2273
};

// No row covers the rotation around the point and the distance, so block bytes 8 to 23 keep their
// former contents when a free object is remembered.
const FieldRow kFreeObjectFields[] = {
    {OB(animationOn), 1, FO(animationOn), Conv::Copy},
    {OB(sizeStatic), 2, FO(sizeStatic), Conv::Copy},
    {OB(size), 2, FO(size), Conv::Copy},
    {OB(faceCamera), 2, FO(faceCamera), Conv::Copy},
    {OB(altitude), 8, FO(freeObjectPosition) + 16, Conv::Copy},  // altitude; longitude and latitude stay
    {OB(rotationX), 24, FO(freeObjectRotation), Conv::Copy},
    {OB(fadeInTime), 10, FO(fadeIn), Conv::Copy},                // freeObjectFade +852 .. +861
    {OB(effects), 32, FO(effects), Conv::Copy},
};

// The record holds the fades as in-effect, out-effect, in, stop, out; the block in free-text order.
const FieldRow kStopoverTextFields[] = {
    {TB(fontStyle), 2, WP(textFontStyle), Conv::FontStyleByte},  // +2144
    {TB(alignment), 2, WP(textOption2146), Conv::SignedByte},    // textAlignment +2146
    {TB(faceCamera), 2, WP(textOrientation), Conv::Copy},        // textFaceCamera +2148
    {TB(rotationAround), 48, WP(textPlacement), Conv::Copy},     // +2096 .. +2143
    {TB(fadeInTime), 2, WP(textFadeIn), Conv::Copy},             // +2154
    {TB(fadeInEffect), 2, WP(textFadeInKind), Conv::Copy},       // +2150
    {TB(stopTime), 2, WP(textStop), Conv::Copy},                 // +2156
    {TB(fadeOutTime), 2, WP(textFadeOut), Conv::Copy},           // +2158
    {TB(fadeOutEffect), 2, WP(textFadeOutKind), Conv::Copy},     // +2152
    {TB(effects), 12, fx(kFxTextRotXOn), Conv::Copy},            // rotations +2210 .. +2221
    {TB(effects) + 12, 20, fx(kFxTextBounceOn), Conv::Copy},     // bounce, scale, move +2274 .. +2293
};

// A free text has no rotation around a point and no distance, so its block does not receive them
// here. That is why seeds from a free text use kTextButPlacement: the full range would hand on
// bytes 8 to 23, which this table never fills.
const FieldRow kFreeTextFields[] = {
    {TB(fontStyle), 2, FT(fontStyle), Conv::FontStyle},
    {TB(alignment), 2, FT(freeTextAlignment), Conv::Copy},
    {TB(faceCamera), 2, FT(freeTextFaceCamera), Conv::Copy},
    {TB(altitude), 32, FT(freeTextAltitude), Conv::Copy},        // altitude and the three rotations
    {TB(fadeInTime), 10, FT(fadeIn), Conv::Copy},                // +480 .. +489, the block's order
    {TB(effects), 32, FT(effects), Conv::Copy},
};
#undef HB
#undef OB
#undef TB
#undef WP
#undef FO
#undef FT

// The bytes of a layout that a reset writes (all fields; the unused bytes are not written).
struct ByteRange {
    uint8_t from, to;        // [from, to)
};
// Byte 5 lies in neither range and keeps its value. The end, 106, is effects at 74 plus its 32
// bytes.
const ByteRange kHeadResetRanges[] = {{1, 5}, {6, 106}};
const ByteRange kObjectResetRanges[] = {{1, 98}};
// Starts at 2, the first field behind memoryValid; byte 1 is left as it is.
const ByteRange kTextResetRanges[] = {{2, 98}};

// ---- 3. Copying ----------------------------------------------------------------------------

// The element a field table reads and writes: its record and, for key
// channels, the route and point whose keys hold the values.
struct Source {
    // The null and the -1 values mean that nothing has been found yet. currentWaypoint fills all
    // three members, a free object or free text only the record.
    uint8_t* record = nullptr;
    int route = -1, point = -1;
    // Nothing is checked here, so route and point must come from currentWaypoint. Key conversions
    // may therefore stand only in tables used for waypoints; with a free object the index would be
    // -1.
    double& key(int channel) const { return trackSlots[route].channels[channel].keys[point].value; }
};

// Copying the bytes avoids reading a value through a pointer of the wrong type or alignment, as
// these pointers are plain byte positions in records and blocks.
template <typename T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// A size percentage in int16: truncated toward zero; values no int16 holds are clamped.
int16_t truncatedSize(double v) {
    // NaN has to leave here, since both comparisons of the clamp would be false for it and the
    // cast would be undefined. Finite values go on: 99.9 becomes 99, -0.5 becomes 0 and 40000
    // becomes 32767.
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(v);
    return int16_t(t < -32768.0 ? -32768.0 : (t > 32767.0 ? 32767.0 : t));
}

// Applied on recall only. Remembering stores the style as found, so a block can hold a value
// outside the range, but recall does not pass it on to a record.
int16_t checkedFontStyle(int16_t style) { return style >= 0 && style < kFontStyleCount ? style : 0; }

// Moves one field from the element into the block. Together with fromBlock it must handle every
// conversion in step, or a recalled value would differ from the remembered one by more than the
// narrowing described at Conv.
void toBlock(const FieldRow& f, const Source& s, uint8_t* block) {
    uint8_t* b = block + f.blockOffset;
    // For Key and KeyTruncated the source is a channel number, so this pointer means nothing there
    // and must not be read; those cases go through s.key.
    const uint8_t* r = s.record + f.source;
    switch (f.conv) {
    case Conv::Copy:
    case Conv::FontStyle: std::memcpy(b, r, f.width); break;
    case Conv::SignedByte:
    // Sign extension keeps a negative byte negative: 0xFF is stored as -1. On recall SignedByte
    // gives 0xFF back, while FontStyleByte turns it into 0.
    case Conv::FontStyleByte: store<int16_t>(b, int16_t(load<int8_t>(r))); break;
    // Larger values lose their high bits: 70000 is 0x11170, is stored as 0x1170 and comes back as
    // 4464. A source of -1 comes back as 65535.
    case Conv::Low16: store<uint16_t>(b, uint16_t(load<int32_t>(r) & 0xFFFF)); break;
    // The fraction is lost for good: a key of 149.7 is stored as 149 and recalled as 149.0.
    case Conv::KeyTruncated: store<int16_t>(b, truncatedSize(s.key(f.source))); break;
    case Conv::Key: store<double>(b, s.key(f.source)); break;
    }
}

// The way back, from the block into the record or the keys. Apart from the font style, values are
// written without a range check, so whatever the block holds reaches the element.
void fromBlock(const FieldRow& f, const uint8_t* block, const Source& s) {
    const uint8_t* b = block + f.blockOffset;
    uint8_t* r = s.record + f.source;
    switch (f.conv) {
    case Conv::Copy: std::memcpy(r, b, f.width); break;
    case Conv::FontStyle: store<int16_t>(r, checkedFontStyle(load<int16_t>(b))); break;
    case Conv::SignedByte: *r = uint8_t(load<int16_t>(b) & 0xFF); break;
    case Conv::FontStyleByte: *r = uint8_t(checkedFontStyle(load<int16_t>(b))); break;
    case Conv::Low16: store<int32_t>(r, int32_t(load<uint16_t>(b))); break;
    // Changes only the value of the key at the current point; the keys of the route's other points
    // stay as they are.
    case Conv::KeyTruncated: s.key(f.source) = double(load<int16_t>(b)); break;
    case Conv::Key: s.key(f.source) = load<double>(b); break;
    }
}

// ---- 4. The current element ------------------------------------------------------------------

struct Element {
    // This default is what remember and recall test before they touch a block, so an Element
    // without a source never gets as far as the field loops.
    Block block = kBlockCount;      // kBlockCount: no current element
    const FieldRow* fields = nullptr;
    int fieldCount = 0;
    Source source;
};

// Ties a block to its field table and takes the row count from the array, so the loops in remember
// and recall follow a table that grows.
template <size_t N>
Element element(Block b, const FieldRow (&fields)[N], Source s) {
    return {b, fields, int(N), s};
}

// The current waypoint of the current route, null when there is none.
WaypointRecord* currentWaypoint(Source* s) {
    // The route index must be checked before it is used for currentPoint, as the stored header can
    // hold any number.
    const int route = projectHeader.currentSlot;
    if (route < 0 || route >= kRouteCount) return nullptr;
    const int point = projectHeader.currentPoint[route];
    WaypointRecord* w = trackRecord(route, point);
    // The source is filled only after this last check, so on a null result the caller's Source
    // still has its defaults.
    if (!w) return nullptr;
    s->record = reinterpret_cast<uint8_t*>(w);
    s->route = route;
    s->point = point;
    return w;
}

// What the callers ask for. The five kinds spread over eleven blocks; currentElement picks the
// block from the state of the element itself.
enum class Kind : uint8_t { Head, StopoverObject, FreeObject, StopoverText, FreeText };

// Looks up the selected element in the project header at each call and pairs its record with a
// block and a field table. The block follows the kind stored in the record at that moment, so a
// caller that changes the kind first will remember into, or recall from, the block of the new
// kind.
Element currentElement(Kind kind) {
    Source s;
    switch (kind) {
    case Kind::Head:
        // Only kind 1 uses the 3D block; every other value, 0 included, goes to the other one.
        // Both share one field table because the layout is the same.
        if (const WaypointRecord* w = currentWaypoint(&s))
            return element(w->headObjectKind == 1 ? kHead3d : kHeadOther, kHeadFields, s);
        break;
    case Kind::StopoverObject:
        if (const WaypointRecord* w = currentWaypoint(&s))
            return element(w->stopoverObjectKind == 1 ? kStopover3d : kStopoverOther, kStopoverObjectFields, s);
        break;
    case Kind::StopoverText:
        if (currentWaypoint(&s)) return element(kStopoverText, kStopoverTextFields, s);
        break;
    case Kind::FreeObject: {
        const int i = projectHeader.currentFreeObject;
        if (i < 0 || i >= kMaxFreeObjects) break;
        FreeObjectRecord& r = freeObjectRecords[i];
        s.record = reinterpret_cast<uint8_t*>(&r);
        // The test differs from the waypoint objects: here kind 0 is the 3D object and anything
        // else counts as an image. An image with a variant other than 0 thus lands in
        // kFreeImageStatic.
        const bool image = r.objectKind != 0, fixed = r.objectVariant != 0;
        const Block b = image ? (fixed ? kFreeImageStatic : kFreeImageDynamic)
                              : (fixed ? kFreeObject3dStatic : kFreeObject3dDynamic);
        return element(b, kFreeObjectFields, s);
    }
    case Kind::FreeText: {
        const int i = projectHeader.currentFreeText;
        if (i < 0 || i >= kMaxFreeTexts) break;
        FreeTextRecord& r = freeTextRecords[i];
        s.record = reinterpret_cast<uint8_t*>(&r);
        return element(r.freeTextPlacement != 0 ? kFreeTextStatic : kFreeTextDynamic, kFreeTextFields, s);
    }
    }
    // Reached when the selection is out of range or has no record; the empty Element carries
    // kBlockCount.
    return {};
}

// Points straight into the project header, so writes change the project's data at once. The block
// must be a real one, as kBlockCount would read past the table.
uint8_t* blockBytes(Block b) { return projectHeader.elementSettingsMemory + kBlocks[b].offset; }

// ---- 5. Remember, recall, reset -------------------------------------------------------------

void remember(Kind kind) {
    // Copies the fields into the element's own block, marks it valid and then offers its values to
    // related blocks. The seeds read from the block and not from the record, so they pass on
    // values already converted, such as a truncated size.
    const Element e = currentElement(kind);
    if (e.block == kBlockCount) return;
    uint8_t* own = blockBytes(e.block);
    for (int i = 0; i < e.fieldCount; ++i) toBlock(e.fields[i], e.source, own);
    own[0] = 1;   // memoryValid
    // Only rows that start at this block count, so seeding goes one step and does not run on from
    // a block just seeded.
    for (const SeedRow& row : kSeeds) {
        if (row.from != e.block) continue;
        uint8_t* target = blockBytes(row.to);
        // A block remembered for its own sake is never overwritten by a seed. The target's flag
        // stays 0 after seeding, so later seeds still replace it: a 3D head object remembered at
        // size 150 and then at 200 leaves 200 in kStopover3d, until a 3D stopover object is
        // remembered itself.
        if (target[0] != 0) continue;
        for (int c = 0; c < row.count; ++c) std::memcpy(target + row.copies[c].to, own + row.copies[c].from, row.copies[c].width);
    }
}

// The valid flag is deliberately not a condition: a block that was only seeded or reset is
// recalled as well, and this is how seeded sizes and the defaults of resetBlock reach an element.
// Only stored data changes; nothing is redrawn from here.
void recall(Kind kind) {
    const Element e = currentElement(kind);
    if (e.block == kBlockCount) return;
    const uint8_t* own = blockBytes(e.block);
    for (int i = 0; i < e.fieldCount; ++i) fromBlock(e.fields[i], own, e.source);
}

// Zeroes the half-open ranges, so bytes outside them keep their contents.
template <size_t N>
void clearRanges(uint8_t* block, const ByteRange (&ranges)[N]) {
    for (const ByteRange& r : ranges) std::memset(block + r.from, 0, size_t(r.to - r.from));
}

void resetBlock(Block b) {
    uint8_t* p = blockBytes(b);
    // With the flag at 0 the block accepts seeds again, so the next related element remembered can
    // replace some of the defaults set below.
    p[0] = 0;   // memoryValid
    switch (kBlocks[b].layout) {
    case Layout::Head:
        // The ranges are cleared first because the defaults that follow lie inside them. Fields
        // not named below therefore end at 0.
        clearRanges(p, kHeadResetRanges);
        p[offsetof(HeadObjectMemoryBlock, stopsAtStopover)] = 1;
        store<int16_t>(p + offsetof(HeadObjectMemoryBlock, flightAltitude), 100);
        store<int16_t>(p + offsetof(HeadObjectMemoryBlock, autoDirection), 1);
        store<int16_t>(p + offsetof(HeadObjectMemoryBlock, size), 100);
        break;
    case Layout::Object:
        clearRanges(p, kObjectResetRanges);
        // Object blocks start with the animation on and size 100; sizeStatic, the fades and the
        // effects stay at 0.
        p[offsetof(ObjectMemoryBlock, animationOn)] = 1;
        store<int16_t>(p + offsetof(ObjectMemoryBlock, size), 100);
        break;
    case Layout::Text:
        clearRanges(p, kTextResetRanges);
        store<int16_t>(p + offsetof(TextMemoryBlock, alignment), 1);
        store<int16_t>(p + offsetof(TextMemoryBlock, faceCamera), 3);
        // A text fixed on the view sits on the screen plane.
        store<double>(p + offsetof(TextMemoryBlock, altitude), b == kFreeTextStatic ? 0.0 : 100.0);
        break;
    }
}

}  // namespace

// Hands out a copy, so changes to it have no effect until writeElementSettingsMemory puts it back.
ElementSettingsMemory readElementSettingsMemory() {
    ElementSettingsMemory m;
    std::memcpy(&m, projectHeader.elementSettingsMemory, sizeof m);
    return m;
}

// Replaces all blocks at once, their valid flags included. Anything remembered since the copy was
// read is lost, so reading, changing and writing should follow each other directly.
void writeElementSettingsMemory(const ElementSettingsMemory& memory) {
    std::memcpy(projectHeader.elementSettingsMemory, &memory, sizeof memory);
}

// These wrappers take no argument so that rememberOperation can return them as plain functions.
void rememberWaypointSettings() { remember(Kind::Head); }
void rememberStopoverObjectSettings() { remember(Kind::StopoverObject); }
void rememberFreeObjectSettings() { remember(Kind::FreeObject); }
void rememberStopoverTextSettings() { remember(Kind::StopoverText); }
void rememberFreeTextSettings() { remember(Kind::FreeText); }

void recallWaypointSettings() { recall(Kind::Head); }
void recallStopoverObjectSettings() { recall(Kind::StopoverObject); }
void recallFreeObjectSettings() { recall(Kind::FreeObject); }
void recallStopoverTextSettings() { recall(Kind::StopoverText); }
void recallFreeTextSettings() { recall(Kind::FreeText); }

// Several bits may be set at once: 0x3 resets both head object blocks and 0x7FF all eleven. Bits
// that belong to no row are ignored. The elements themselves keep their values until a recall.
void resetSettingsMemory(uint32_t mask) {
    for (int b = 0; b < kBlockCount; ++b)
        if (mask & kBlocks[b].resetBit) resetBlock(Block(b));
}

namespace {
// Indexed by SettingsMemory, so the order must follow that enum. Head and stopover objects have no
// number there and are reached only through their own functions.
const Kind kKindOfSettingsMemory[] = {Kind::FreeObject, Kind::FreeText, Kind::StopoverText};
static_assert(kMemoryFreeObject == 0 && kMemoryFreeText == 1 && kMemoryStopoverText == 2,
              "SceneEditServices' numbering of the memories");
}  // namespace

// A number outside the table does nothing.
void rememberSettingsOf(int which) {
    if (which >= 0 && which < int(std::size(kKindOfSettingsMemory))) remember(kKindOfSettingsMemory[which]);
}

void recallSettingsOf(int which) {
    if (which >= 0 && which < int(std::size(kKindOfSettingsMemory))) recall(kKindOfSettingsMemory[which]);
}

SettingsMemoryOperation rememberOperation(int rememberOp) {
    // This numbering is not that of SettingsMemory: a free object is 3 here and 0 there, a free
    // text 5 here and 1 there, so the two must not be mixed.
    static const SettingsMemoryOperation kOps[] = {nullptr, rememberWaypointSettings, rememberStopoverObjectSettings,
                                                   rememberFreeObjectSettings, rememberStopoverTextSettings,
                                                   rememberFreeTextSettings};
    static_assert(std::size(kOps) == size_t(RememberOp::Count), "one operation per RememberOp");
    // Number 0 and numbers outside the table give null, so the caller has to test the result
    // before calling it.
    return rememberOp >= 0 && rememberOp < int(std::size(kOps)) ? kOps[rememberOp] : nullptr;
}
