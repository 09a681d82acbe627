// object_effects.cpp: the Effects family of the side panel: the owners'
// instances, the six effects' rows and their painter.
#include "editor/panel/object_effects.h"
#include "editor/panel/panel_titles.h"
#include "files/ui_text_ids.h"

#include "editor/control_registry.h"
#include "editor/preview.h"
#include "project/project.h"

#include <iterator>

namespace {

// Two sets of constexpr tables drive everything here. kFamilies holds each owner's absolute
// control bases and value fields, and kEffects holds each effect's controls as offsets shared by
// the owners. paintEffectsGroup adds the two to reach a real control, so neither table repeats the
// other. The values arrive as an EffectValues, sixteen pointers into a record that the
// effectValues functions fill in, and the painter only reads through them.
constexpr int32_t kSelectEffectText = 963;

// An owner's family: its element kind's Effects block, label block and value
// fields from the control registry.
constexpr EffectsFamilyRow familyOf(const char* name, ElementKind kind, PanelGroup choiceGroup) {
    const MotionKind& k = motionKind(kind);
    EffectsFamilyRow f{name, k.block, uint32_t(k.block + kEffectLabelDistance), {}, choiceGroup};
    // valueFields has nine slots; these tables are evaluated at compile time, so a larger
    // kMotionCount would stop the build rather than write past the end.
    for (int m = 0; m < kMotionCount; ++m) f.valueFields[m] = k.fields[m];
    return f;
}
constexpr EffectsFamilyRow kFamilies[] = {
    familyOf("stopover object", ElementKind::StopoverObject, PanelGroup::StopoverObjectEffect),
    familyOf("head object", ElementKind::HeadObject, PanelGroup::HeadObjectEffect),
    familyOf("free object", ElementKind::FreeObject, PanelGroup::FreeObjectEffect),
    familyOf("stopover text", ElementKind::StopoverText, PanelGroup::StopoverTextEffect),
    familyOf("free text", ElementKind::FreeText, PanelGroup::FreeTextEffect),
};
// Only the number of rows is checked. The rows are indexed by EffectsOwner, so their order must
// follow the enumerators.
static_assert(std::size(kFamilies) == size_t(EffectsOwner::Count), "one row per owner");

// The effect's title, its on/off choice and its mode choice; the knob rows
// are the registry's motion rows of the effect's group.
struct EffectHead {
    uint8_t title;
    int16_t titleText;
    uint8_t onOff, onOffValue;
    uint8_t mode, modeCaption, modeValue;
};
// Indexed by effect number. A mode of 0 means the effect has none; scale alone has one, at B + 37
// with its caption at C + 35 and its state in value 12.
constexpr EffectHead kEffectHeads[kEffectCount] = {
    {1, kTextRotateXTitle, 1, 0, 0, 0, 0},   {4, kTextRotateYTitle, 5, 2, 0, 0, 0},
    {7, kTextRotateZTitle, 9, 4, 0, 0, 0},   {20, kTextBounceTitle, 20, 6, 0, 0, 0},
    {30, kTextScaleTitle, 30, 9, 37, 35, 12}, {40, kTextMoveAroundTitle, 40, 13, 0, 0, 0},
};

// The on/off and mode choices are the registry's choices of the effect's group.
constexpr bool headsAreTheRegisteredChoices() {
    for (int e = 0; e < kEffectCount; ++e) {
        const EffectHead& h = kEffectHeads[e];
        int found = 0;
        for (const EffectChoice& c : kEffectChoices)
            if (int(c.group) == int(EffectGroup::RotateX) + e && (c.offset == h.onOff || c.offset == h.mode)) ++found;
        // One registered choice must match for a plain effect and two for one with a mode, so an
        // offset changed on one side only stops the build.
        if (found != (h.mode ? 2 : 1)) return false;
    }
    return true;
}
static_assert(headsAreTheRegisteredChoices(), "the effects' choices are those of the control registry");

constexpr EffectRow effectOf(int effect) {
    const EffectHead& h = kEffectHeads[effect];
    EffectRow e{h.title, h.titleText, h.onOff, h.onOffValue, {}, 0, h.mode, h.modeCaption, h.modeValue};
    for (int m = 0; m < kMotionCount; ++m) {
        const MotionParameter& p = motionParameter(Motion(m));
        if (int(p.group) != int(EffectGroup::RotateX) + effect) continue;
        // An effect has two knob slots, so a third motion row registered in its group would fail
        // to compile. The motion index m is kept as the field index because familyOf fills
        // valueFields in that same order.
        e.knobs[e.knobCount++] = {uint8_t(p.label), p.caption, uint8_t(p.knob), uint8_t(p.minus), uint8_t(p.plus),
                                  uint8_t(m), uint8_t(p.value), p.hundredths};
    }
    return e;
}
constexpr EffectRow kEffects[kEffectCount] = {effectOf(0), effectOf(1), effectOf(2), effectOf(3), effectOf(4), effectOf(5)};
static_assert(kEffectCount + 1 == kEffectGroupCount, "the effect choice's group, then one per effect");

int16_t valueAt(const EffectValues& values, int k) { return values.at[k] ? *values.at[k] : 0; }

void setGroupDisabled(PanelGroup group, bool disabled) {
    const PanelGroupRow& row = panelGroupRow(group);
    for (int32_t r = 0; r < row.runCount; ++r) setRunDisabled(row.runs[r].first, row.runs[r].last, disabled ? 1 : 0);
}

}  // namespace

EffectValues effectValuesOf(int16_t* block) {
    EffectValues v{};
    // A null block leaves all sixteen pointers null, which valueAt turns into zeros.
    for (int k = 0; block && k < kEffectValueCount; ++k) v.at[k] = block + k;
    return v;
}

EffectValues effectValuesSplit(int16_t* rotations, int16_t* others) {
    EffectValues v{};
    if (!rotations || !others) return v;
    for (int k = 0; k < 6; ++k) v.at[k] = rotations + k;
    // The second block starts counting again from zero: value 6 is others[0] and value 15 is
    // others[9].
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
    // An owner out of range gets the first row, so the returned reference is always valid;
    // paintEffectsGroup paints nothing instead.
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
    // The effect choice is already painted by now, so an out-of-range value leaves it standing
    // alone.
    if (shown < 0 || shown >= kEffectCount) return;

    const EffectRow& e = kEffects[shown];
    // Relies on the six effect groups directly following the choice's group in PanelGroup: scale,
    // effect 4, is choiceGroup + 5. Groups are only shown here, never hidden.
    const PanelGroup group = PanelGroup(int(f.choiceGroup) + 1 + shown);
    setPanelGroupVisible(editorControlList, group, 1);
    drawCaption(C + e.title, e.titleText);
    for (int32_t k = 0; k < e.knobCount; ++k) drawCaption(C + e.knobs[k].caption, e.knobs[k].captionText);
    if (e.mode) drawCaption(C + e.modeCaption, kTextEffectModeCaption);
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
        // The knob takes the raw value while the field may be scaled: 1250 shows as 12.50 in a
        // hundredths row, and 125 as 125 in a plain one.
        if (row.hundredths)
            setFieldDouble(f.valueFields[row.field], kTextTwoPlacesFormat, v / 100.0);
        else
            setFieldInt(f.valueFields[row.field], kTextPercentFormat, v);
    }
}
