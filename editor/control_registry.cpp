// control_registry.cpp: the registered setting rows and the rows made from them.
#include "editor/control_registry.h"

#include "project/project.h"

#include <cstddef>
#include <string>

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
