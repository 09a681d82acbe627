// control_registry.cpp: the registered setting rows and the rows made from them.
#include "editor/control_registry.h"

#include "project/project.h"

#include <cstddef>
#include <string>

// The motion rows' stored fields are the records' effect words: sixteen in a
// row for free objects and texts (and the head object's block of the waypoint),
// six rotation words and ten others apart for a stopover's object and text.
constexpr int effectWordOffset(ElementKind kind, int value) {
    const int waypoint = int(offsetof(WaypointRecord, effects));
    switch (kind) {
    case ElementKind::FreeObject: return int(offsetof(FreeObjectRecord, effects)) + 2 * value;
    case ElementKind::FreeText: return int(offsetof(FreeTextRecord, effects)) + 2 * value;
    case ElementKind::HeadObject: return waypoint + 2 * (kFxHeadFirst + value);
    case ElementKind::StopoverObject:
        return waypoint + 2 * (value < 6 ? kFxObjRotXOn + value : kFxObjBounceOn + value - 6);
    case ElementKind::StopoverText:
        return waypoint + 2 * (value < 6 ? kFxTextRotXOn + value : kFxTextBounceOn + value - 6);
    case ElementKind::Count: break;
    }
    return -1;
}
constexpr bool motionFieldsAreTheRecordsEffectWords() {
    for (int k = 0; k < kElementKindCount; ++k)
        for (int m = 0; m < kMotionCount; ++m)
            if (kMotionKinds[k].offsets[m] != effectWordOffset(ElementKind(k), kMotionParameters[m].value)) return false;
    return true;
}
static_assert(motionFieldsAreTheRecordsEffectWords(), "a motion row's offset is its effect word in the saved record");

// The key editor rows' offsets are those of CameraEditValues' fields.
static_assert(cameraRow(CameraRow::Longitude).offset == offsetof(CameraEditValues, longitude), "longitude");
static_assert(cameraRow(CameraRow::Latitude).offset == offsetof(CameraEditValues, latitude), "latitude");
static_assert(cameraRow(CameraRow::Zoom).offset == offsetof(CameraEditValues, range), "range");
static_assert(cameraRow(CameraRow::Azimuth).offset == offsetof(CameraEditValues, azimuth), "azimuth");
static_assert(cameraRow(CameraRow::Pitch).offset == offsetof(CameraEditValues, pitch), "pitch");
static_assert(cameraRow(CameraRow::Horizon).offset == offsetof(CameraEditValues, horizon), "horizon");
static_assert(cameraRow(CameraRow::SunTime).offset == offsetof(CameraEditValues, dayMinute), "minute of the day");
static_assert(cameraRow(CameraRow::SunDay).offset == offsetof(CameraEditValues, dayOfYear), "day of the year");
static_assert(cameraRow(CameraRow::SunYear).offset == offsetof(CameraEditValues, year), "year");

namespace {

// The setter names set{Kind}{Property}, made once and kept for the program's run.
const char* motionSetterName(ElementKind kind, Motion m) {
    static const struct Names {
        std::string text[kElementKindCount][kMotionCount];
        Names() {
            for (int k = 0; k < kElementKindCount; ++k)
                for (int p = 0; p < kMotionCount; ++p)
                    text[k][p] = std::string("set") + kMotionKinds[k].name + kMotionParameters[p].property;
        }
    } names;
    return names.text[int(kind)][int(m)].c_str();
}

}  // namespace

SetterRow motionSetterRow(ElementKind kind, Motion m) {
    const MotionKind& k = motionKind(kind);
    const MotionParameter& p = motionParameter(m);
    const MotionIds ids = motionIds(kind, m);
    SetterRow row{};
    row.name = motionSetterName(kind, m);
    row.knobId = ids.knob;
    row.minimum = p.minimum;
    row.maximum = p.maximum;
    row.minusId = ids.minus;
    row.plusId = ids.plus;
    row.fieldId = ids.field;
    row.target = k.target;
    row.offset = k.offsets[int(m)];
    row.type = StoredType::I16;
    row.format = p.hundredths ? SetterFormat::Hundredths : SetterFormat::Percent;
    row.parser = p.hundredths ? SetterParser::Scaled : SetterParser::Int;
    row.factor = p.hundredths ? 100 : 0;
    row.undoCode = k.undo[int(m)];
    row.remember = k.remember;
    row.refresh = SetterRefresh::Yes;
    row.special = nullptr;
    row.follow = kFollowNone;
    row.axis = kAxisNone;
    return row;
}

const CameraRowDef* findCameraRow(int32_t knob) {
    for (const CameraRowDef& d : kCameraRows)
        if (d.knob == knob) return &d;
    return nullptr;
}

double& cameraEditDouble(const CameraRowDef& row) {
    return *reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(&cameraEditValues) + row.offset);
}
int16_t& cameraEditShort(const CameraRowDef& row) {
    return *reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(&cameraEditValues) + row.offset);
}
