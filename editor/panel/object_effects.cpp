// object_effects.cpp: the Effects family of the side panel: the owners'
// instances, the six effects' rows and their painter.
#include "editor/panel/object_effects.h"

#include "editor/preview.h"
#include "project/project.h"

#include <iterator>

namespace {

constexpr int32_t kSelectEffectText = 963, kSpeedText = 968;
constexpr int32_t kPercentText = 510, kHundredthsText = 512;   // "%d%%", "%.2f%%"

constexpr EffectsFamilyRow kFamilies[] = {
    {"stopover object", 3200, 4200, {3213, 3214, 3215, 3227, 3228, 3238, 3239, 3247, 3248},
     PanelGroup::StopoverObjectEffect},
    {"head object", 3400, 4400, {3413, 3414, 3415, 3427, 3428, 3438, 3439, 3447, 3448}, PanelGroup::HeadObjectEffect},
    {"free object", 3000, 4000, {3060, 3061, 3062, 3063, 3064, 3065, 3066, 3067, 3068}, PanelGroup::FreeObjectEffect},
    {"stopover text", 3300, 4300, {3313, 3314, 3315, 3327, 3328, 3338, 3339, 3356, 3357},
     PanelGroup::StopoverTextEffect},
    {"free text", 3100, 4100, {3113, 3114, 3115, 3127, 3128, 3138, 3139, 3147, 3148}, PanelGroup::FreeTextEffect},
};
static_assert(std::size(kFamilies) == size_t(EffectsOwner::Count), "one row per owner");

// Caption, caption text, knob, minus, plus, field, value, hundredths.
constexpr EffectRow kEffects[kEffectCount] = {
    {1, 965, 1, 0, {{2, kSpeedText, 2, 3, 4, 0, 1, false}}, 1, 0, 0, 0},
    {4, 966, 5, 2, {{5, kSpeedText, 8, 6, 7, 1, 3, false}}, 1, 0, 0, 0},
    {7, 967, 9, 4, {{8, kSpeedText, 10, 11, 12, 2, 5, false}}, 1, 0, 0, 0},
    {20, 969, 20, 6, {{21, kSpeedText, 21, 22, 23, 3, 7, false}, {23, 970, 24, 25, 26, 4, 8, true}}, 2, 0, 0, 0},
    {30, 974, 30, 9, {{31, kSpeedText, 31, 32, 33, 5, 10, false}, {33, 971, 34, 35, 36, 6, 11, false}}, 2, 37, 35, 12},
    {40, 975, 40, 13, {{41, kSpeedText, 41, 42, 43, 7, 14, false}, {43, 976, 44, 45, 46, 8, 15, true}}, 2, 0, 0, 0},
};

int16_t valueAt(const EffectValues& values, int k) { return values.at[k] ? *values.at[k] : 0; }

void setGroupDisabled(PanelGroup group, bool disabled) {
    const PanelGroupRow& row = panelGroupRow(group);
    for (int32_t r = 0; r < row.runCount; ++r) setRunDisabled(row.runs[r].first, row.runs[r].last, disabled ? 1 : 0);
}

}  // namespace

EffectValues effectValuesOf(int16_t* block) {
    EffectValues v{};
    for (int k = 0; block && k < kEffectValueCount; ++k) v.at[k] = block + k;
    return v;
}

EffectValues effectValuesSplit(int16_t* rotations, int16_t* others) {
    EffectValues v{};
    if (!rotations || !others) return v;
    for (int k = 0; k < 6; ++k) v.at[k] = rotations + k;
    for (int k = 6; k < kEffectValueCount; ++k) v.at[k] = others + (k - 6);
    return v;
}

EffectValues headObjectEffectValues(WaypointRecord* point) {
    return effectValuesOf(point ? point->effects + kFxHeadFirst : nullptr);
}

EffectValues stopoverObjectEffectValues(WaypointRecord* point) {
    return point ? effectValuesSplit(point->effects + kFxObjRotXOn, point->effects + kFxObjBounceOn) : EffectValues{};
}

EffectValues stopoverTextEffectValues(WaypointRecord* point) {
    return point ? effectValuesSplit(point->effects + kFxTextRotXOn, point->effects + kFxTextBounceOn) : EffectValues{};
}

const EffectsFamilyRow& effectsFamilyRow(EffectsOwner owner) {
    return kFamilies[size_t(owner) < std::size(kFamilies) ? size_t(owner) : 0];
}

const EffectRow& effectRow(int effect) { return kEffects[effect >= 0 && effect < kEffectCount ? effect : 0]; }

void paintEffectsGroup(EffectsOwner owner, int32_t shown, const EffectValues& values, bool disabled) {
    if (size_t(owner) >= std::size(kFamilies)) return;
    const EffectsFamilyRow& f = kFamilies[size_t(owner)];
    const uint32_t B = f.base, C = f.captionBase;
    drawCaption(C, kSelectEffectText);
    setPanelGroupVisible(editorControlList, f.choiceGroup, 1);
    paintGround(B);
    setPanelChoice(B, shown);
    setDisabled(B, disabled ? 1 : 0);
    if (shown < 0 || shown >= kEffectCount) return;

    const EffectRow& e = kEffects[shown];
    const PanelGroup group = PanelGroup(int(f.choiceGroup) + 1 + shown);
    setPanelGroupVisible(editorControlList, group, 1);
    drawCaption(C + e.title, e.titleText);
    for (int32_t k = 0; k < e.knobCount; ++k) drawCaption(C + e.knobs[k].caption, e.knobs[k].captionText);
    if (e.mode) drawCaption(C + e.modeCaption, 972);
    paintGround(B + e.onOff);
    for (int32_t k = 0; k < e.knobCount; ++k)
        for (uint8_t id : {e.knobs[k].knob, e.knobs[k].minus, e.knobs[k].plus}) paintGround(B + id);
    if (e.mode) paintGround(B + e.mode);
    setGroupDisabled(group, disabled);

    setPanelChoice(B + e.onOff, valueAt(values, e.onOffValue));
    if (e.mode) setPanelChoice(B + e.mode, valueAt(values, e.modeValue));
    for (int32_t k = 0; k < e.knobCount; ++k) {
        const EffectKnobRow& row = e.knobs[k];
        const int16_t v = valueAt(values, row.value);
        setKnob(B + row.knob, v);
        if (row.hundredths)
            setFieldDouble(f.valueFields[row.field], kHundredthsText, v / 100.0);
        else
            setFieldInt(f.valueFields[row.field], kPercentText, v);
    }
}
