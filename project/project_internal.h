// project_internal.h: helpers shared by the files of the project model only.
#pragma once

#include "project/project.h"

#include <cstring>
#include <limits>

// ---- Tables (project_tables.cpp) ----------------------------------------------
enum class FieldType : uint8_t { U8, I16, I32, U32, F32, F64 };

// `count` consecutive fields of one type from `offset`, all set to `value`.
struct HeaderDefault {
    uint32_t offset;
    FieldType type;
    uint8_t count;
    double value;
};
extern const HeaderDefault kHeaderDefaults[];
extern const size_t kHeaderDefaultCount;

enum class DistanceRule : uint8_t { Fixed250, Width, Objects };
struct TransportPresetRow {
    int16_t lineKind, bodyForm, bodyTexture, group1Form, group2Form;
    uint32_t colour1, colour2;
    int16_t stripePattern;
    DistanceRule distance;
};
extern const TransportPresetRow kTransportPresets[kTransportPresetCount];

struct BodyProfile {
    int sides;
    float rotation;       // degrees about the line
    bool flatShading;
};
extern const BodyProfile kBodyProfiles[5];

struct SurfaceLighting {
    float diffuse, ambient, specular, shininess;
};
extern const SurfaceLighting kSurfaceLighting[3];

struct EnglishUiText {
    int id;
    const char16_t* text;
};
extern const EnglishUiText kEnglishUiTexts[];
extern const size_t kEnglishUiTextCount;

// ---- Track access ---------------------------------------------------------------
inline int slotBase(int slot) { return slot * kMaxTrackPoints; }
inline int currentSlotIndex() {
    int s = projectHeader.currentSlot;
    return (s >= 0 && s < kTrackSlotCount) ? s : 0;
}
inline WaypointRecord* recordAt(int slot, int point) {
    return waypointRecords[slotBase(slot) + point];
}
// Sets all 15 counts of a slot.
void setTrackCount(int slot, int count);
// Opens a gap at `index` in the 15 channels of a slot (keys index..2498 up by one).
void openKeyGap(int slot, int index);
// Closes the gap at `index` (keys after it down by one; the last key cleared).
void closeKeyGap(int slot, int index);
// Opens / closes the gap at `index` in the keys, records and scene-object
// tables of a slot (the counts are the caller's).
void openPointGap(int slot, int index);
void closePointGap(int slot, int index);
// Moves entries of a per-point table of `slot` up (open) or down (close) at index.
template <typename T>
void openTableGap(T* table, int index) {
    std::memmove(table + index + 1, table + index, sizeof(T) * size_t(kMaxTrackPoints - 1 - index));
}
template <typename T>
void closeTableGap(T* table, int index) {
    std::memmove(table + index, table + index + 1, sizeof(T) * size_t(kMaxTrackPoints - 1 - index));
    table[kMaxTrackPoints - 1] = T();
}
// Takes the next serial number from the header.
int32_t takeSerial();
// Common defaults of a new point or key record (both editing Parts).
void setNewRecordDefaults(WaypointRecord* r, int pointKind);

// Truncates toward zero and clamps to an integer field's range; NaN gives 0.
template <typename T>
T clampToField(double v) {
    if (!(v == v)) return T(0);
    const double lo = double(std::numeric_limits<T>::min());
    const double hi = double(std::numeric_limits<T>::max());
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hi) return std::numeric_limits<T>::max();
    return T(v);
}

// Formats a template holding %d, %0Nd, %N.Mf, %% with `args` in order into `out`
// (cut to `capacity`). Other conversions are copied as text: the template comes
// from a data table and never steers memory access.
void formatText16(char16_t* out, size_t capacity, const char16_t* tmpl, const double* args,
                  int argCount);
