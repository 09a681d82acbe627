// control_registry.cpp: the registered setting rows and the rows made from them.
#include "editor/control_registry.h"

#include <string>

namespace {

using M = Motion;
using T = SetterTarget;
using R = RememberOp;

// ---- The motion rows ------------------------------------------------------------------------

constexpr MotionParameter kMotion[kMotionCount] = {
    {"RotateXSpeed", 2, 3, 4, 2, 2, false, -200, 200},
    {"RotateYSpeed", 8, 6, 7, 5, 2, false, -200, 200},
    {"RotateZSpeed", 10, 11, 12, 8, 2, false, -200, 200},
    {"BounceSpeed", 21, 22, 23, 21, 2, false, -200, 200},
    {"BounceHeight", 24, 25, 26, 23, 3, true, 0, 10000},
    {"ScaleSpeed", 31, 32, 33, 31, 2, false, -200, 200},
    {"ScaleRange", 34, 35, 36, 33, 3, false, 0, 200},
    {"MoveAroundSpeed", 41, 42, 43, 41, 2, false, -200, 200},
    {"MoveAroundDistance", 44, 45, 46, 43, 3, true, 0, 10000},
};

constexpr MotionKind kKinds[kElementKindCount] = {
    {"StopoverObject", kStopoverObjectEffects, T::Waypoint, R::StopoverObject,
     {3213, 3214, 3215, 3227, 3228, 3238, 3239, 3247, 3248},
     {85, 86, 87, 92, 93, 94, 95, 99, 100},
     {2200, 2204, 2208, 2256, 2258, 2262, 2264, 2270, 2272}},
    {"HeadObject", kHeadObjectEffects, T::Waypoint, R::Waypoint,
     {3413, 3414, 3415, 3427, 3428, 3438, 3439, 3447, 3448},
     {101, 102, 103, 108, 109, 110, 111, 115, 116},
     {2224, 2228, 2232, 2236, 2238, 2242, 2244, 2250, 2252}},
    {"StopoverText", kStopoverTextEffects, T::Waypoint, R::StopoverText,
     {3313, 3314, 3315, 3327, 3328, 3338, 3339, 3356, 3357},
     {179, 180, 181, 186, 187, 190, 191, 193, 194},
     {2212, 2216, 2220, 2276, 2278, 2282, 2284, 2290, 2292}},
    {"FreeObject", kFreeObjectEffects, T::FreeObject, R::FreeObject,
     {3060, 3061, 3062, 3063, 3064, 3065, 3066, 3067, 3068},
     {151, 152, 153, 158, 159, 162, 163, 165, 166},
     {874, 878, 882, 886, 888, 892, 894, 900, 902}},
    {"FreeText", kFreeTextEffects, T::FreeText, R::FreeText,
     {3113, 3114, 3115, 3127, 3128, 3138, 3139, 3147, 3148},
     {230, 231, 232, 237, 238, 241, 242, 244, 245},
     {492, 496, 500, 504, 506, 510, 512, 518, 520}},
};

// The setter names set{Kind}{Property}, made once and kept for the program's run.
const char* motionSetterName(ElementKind kind, Motion m) {
    static const struct Names {
        std::string text[kElementKindCount][kMotionCount];
        Names() {
            for (int k = 0; k < kElementKindCount; ++k)
                for (int p = 0; p < kMotionCount; ++p)
                    text[k][p] = std::string("set") + kKinds[k].name + kMotion[p].property;
        }
    } names;
    return names.text[int(kind)][int(m)].c_str();
}

}  // namespace

const MotionParameter& motionParameter(Motion m) { return kMotion[int(m)]; }
const MotionKind& motionKind(ElementKind kind) { return kKinds[int(kind)]; }

MotionIds motionIds(ElementKind kind, Motion m) {
    const MotionKind& k = motionKind(kind);
    const MotionParameter& p = motionParameter(m);
    return {uint16_t(k.block + p.knob), uint16_t(k.block + p.minus), uint16_t(k.block + p.plus),
            k.fields[int(m)], uint16_t(k.block + kEffectLabelDistance + p.label)};
}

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
