// object_effects.h: the Effects sub-page of every object and text of the side
// panel: an effect choice and the rows of the chosen effect, one family of
// controls laid out the same way for each owner from its control base B and
// its caption base C.
//
// The sixteen values of one owner's effects (ObjectEffectSettings, in this
// order): rotate x on, speed; rotate y on, speed; rotate z on, speed; bounce
// on, speed, height; scale on, speed, range, mode; move around on, speed,
// distance. Heights and distances are hundredths of a percent, speeds and the
// range percentages, "on" 0 or 1, mode 0 or 1.
//
//   paintEffectsGroup(EffectsOwner::FreeObject, freeObjectEffectShown(projectHeader),
//                     effectValuesOf(record.effects), record == nullptr);
#pragma once

#include "editor/panel/side_panel.h"

#include <cstdint>

struct WaypointRecord;

// Whose effects a family of controls edits.
enum class EffectsOwner : uint8_t { StopoverObject, HeadObject, FreeObject, StopoverText, FreeText, Count };

constexpr int kEffectValueCount = 16;
constexpr int kEffectCount = 6;   // rotate x, y, z, bounce, scale, move around

// Where an owner's sixteen values lie; a null entry reads 0 (no element selected).
struct EffectValues {
    int16_t* at[kEffectValueCount];
};
EffectValues effectValuesOf(int16_t* block);                          // sixteen in a row (null: zeros)
EffectValues effectValuesSplit(int16_t* rotations, int16_t* others);  // six rotation values, ten others
EffectValues headObjectEffectValues(WaypointRecord* point);           // +2222 .. +2253
EffectValues stopoverObjectEffectValues(WaypointRecord* point);       // +2198 .. +2209, +2254 .. +2273
EffectValues stopoverTextEffectValues(WaypointRecord* point);         // +2210 .. +2221, +2274 .. +2293

// One owner's instance of the family.
struct EffectsFamilyRow {
    const char* name;
    uint32_t base;              // B: the effect choice; the effects' controls at B + 1 .. B + 46
    uint32_t captionBase;       // C: "Select effect"; the effects' captions at C + 1 .. C + 43
    uint32_t valueFields[9];    // V1 .. V9: the value fields of the nine knob rows
    PanelGroup choiceGroup;     // the effect choice's group; the six effects' groups follow it
};
const EffectsFamilyRow& effectsFamilyRow(EffectsOwner owner);

// One knob row of an effect, relative to B and C.
struct EffectKnobRow {
    uint8_t caption;     // C + caption
    int16_t captionText; // UI text
    uint8_t knob, minus, plus;   // B + ...
    uint8_t field;       // index into valueFields
    uint8_t value;       // index into the sixteen values
    bool hundredths;     // shown / 100 with "%.2f%%", else "%d%%"
};
// One effect's controls, relative to B and C; the same for every owner.
struct EffectRow {
    uint8_t title;       // C + title
    int16_t titleText;
    uint8_t onOff;       // B + onOff: the "Off|On" choice
    uint8_t onOffValue;
    EffectKnobRow knobs[2];
    int32_t knobCount;
    uint8_t mode;        // B + mode: "Mode 1|Mode 2" (0: none)
    uint8_t modeCaption; // C + modeCaption
    uint8_t modeValue;
};
const EffectRow& effectRow(int effect);   // 0 .. 5

// Shows the effect choice (caption, ground, value `shown`, disabled when
// `disabled`) and, for shown 0 .. 5, that effect's rows filled from `values`:
// captions written, choices, knobs and buttons grounded, every control of the
// effect disabled when `disabled`. Any other `shown` shows the choice alone.
void paintEffectsGroup(EffectsOwner owner, int32_t shown, const EffectValues& values, bool disabled);
