// commands_steppers.cpp: the minus and plus buttons beside the knobs of the
// scene settings, the stages, the current waypoint with its route line and
// head object, the stopover objects and texts, the free objects and texts.
// One engine runs every row: the knob's setter row (editor/value_setters.h)
// gives the range, the field, the stored type, the undo code and the shown
// format; the stepper row says when the undo step is recorded, whether the
// button stores the value itself, which settings memory runs, and whether the
// setter or the value field finishes the step.
//
// Sections
//   1. Rows
//   2. The engine (plain rows and the position pairs)
//   3. The tables
//   4. runStepperCommand and its registration
#include "app/commands/commands_fields.h"
#include "app/commands/commands_fields_internal.h"
#include "app/commands/commands_steppers.h"

#include "app/commands/commands.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/preview.h"
#include "editor/value_setters.h"
#include "files/ui_text_ids.h"
#include "gui/control.h"
#include "project/project.h"
#include "undo/undo.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// ---- 1. Rows ---------------------------------------------------------------------------------

enum class StepUndo : uint8_t { First, OnChange, None };
enum class StepFinish : uint8_t { Setter, Field };
enum StepExtra : uint8_t {
    kStepNoExtra = 0,
    kStepTracks = 1,        // redrawTimelineBar, recalculateAllTracks, the route sampled again
    kStepTimeline = 2,      // redrawTimelineBar
    kStepSidePanel = 4,     // drawSidePanel
    kStepInvalidate = 8,    // projectServices().invalidatePreview
    kStepFrameNow = 16,     // drawAskedFrame
    kStepAtLimitToo = 32,   // knob and setter also at the limit (with the unchanged value)
    kStepPosition = 64,     // a position pair of a free object or free text
};

struct StepperRow {
    uint32_t minusId, plusId;
    int32_t knobId;          // its setter row: range, field, type, undo code, format
    StepUndo undo;
    bool stores;             // the button writes the value itself
    RememberOp remember;
    StepFinish finish;
    uint8_t extra;           // StepExtra bits
};

// ---- 2. The engine ---------------------------------------------------------------------------

double readValue(const uint8_t* p, StoredType type) {
    switch (type) {
    case StoredType::I8: return int8_t(*p);
    case StoredType::U8: return *p;
    case StoredType::I16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case StoredType::U16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case StoredType::I32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case StoredType::F64: { double v; std::memcpy(&v, p, 8); return v; }
    }
    return 0;
}

void storeValue(uint8_t* p, StoredType type, double v) {
    if (type == StoredType::F64)
        std::memcpy(p, &v, 8);
    else
        storeNarrowed(p, type, int32_t(v));
}

void remember(RememberOp op) {
    if (op == RememberOp::None) return;
    if (auto f = valueSetterServices().remember[int(op)]) f();
}

void showStepped(const SetterRow& sr, int32_t value) {
    char16_t text[kSetterTextUnits];
    formatSetterValue(sr, value, text);
    showFieldText(uint32_t(sr.fieldId), text);
}

// A free element's longitude or latitude: screen percent, arc minutes or 1/3600 of the map.
void stepPosition(const SetterRow& sr, uint8_t* field, int dir) {
    double position;
    std::memcpy(&position, field, 8);
    const bool longitude = sr.axis == kAxisLongitude;
    int16_t screenFixed = 0;
    if (sr.target == SetterTarget::FreeObject)
        std::memcpy(&screenFixed, reinterpret_cast<uint8_t*>(&freeObjectRecords[projectHeader.currentFreeObject]) + 546, 2);
    else
        std::memcpy(&screenFixed, reinterpret_cast<uint8_t*>(&freeTextRecords[projectHeader.currentFreeText]) + 12, 2);
    char16_t text[kEntryTextUnits];
    int32_t units;
    if (screenFixed != 0) {
        units = int32_t(position * 100.0);
        if ((dir < 0 && units < 1) || (dir > 0 && units >= 10000)) return;
        units += dir;
        position = units / 100.0;
        formatUiText(text, kTextTwoPlacesFormat, position);
    } else {
        const bool flat = flatMapOn();
        const double scale = flat ? 3600.0 : 60.0;
        const int32_t limit = longitude ? 10800 : 5400;
        units = int32_t(position * scale);
        if ((dir < 0 && units < -limit + 1) || (dir > 0 && units >= limit)) return;
        units += dir;
        position = units / scale;
        if (flat) {
            double hi;
            if (clampToFlatMap(&position, longitude, &hi)) units = int32_t(position * scale);
            formatUiText(text, kTextTwoPlacesFormat, flatMapPercent(position, hi));
        } else if (longitude) {
            formatLongitudeText(text, position);
        } else {
            formatLatitudeText(text, position);
        }
    }
    std::memcpy(field, &position, 8);
    setMainKnob(uint32_t(sr.knobId), units);
    showFieldText(uint32_t(sr.fieldId), text);
}

void runStepper(const StepperRow& row, int dir) {
    const SetterRow* sr = findSetterRow(row.knobId);
    if (!sr) return;
    uint8_t* field = setterTargetField(*sr);
    if (!field) return;   // no current element: no undo step, no change
    if (row.undo == StepUndo::First && sr->undoCode > 0) recordUndo(sr->undoCode);
    if (row.extra & kStepPosition) {
        stepPosition(*sr, field, dir);
        callService(projectServices().invalidatePreview);
        return;
    }
    const double v = readValue(field, sr->type);
    const bool inside = dir < 0 ? v > sr->minimum : v < sr->maximum;
    if (!inside) {
        if (row.extra & kStepAtLimitToo) {
            setMainKnob(uint32_t(row.knobId), int32_t(v));
            runKnobCallback(row.knobId, int32_t(v));
        }
        return;
    }
    if (row.undo == StepUndo::OnChange && sr->undoCode > 0) recordUndo(sr->undoCode);
    // A double just inside a bound would step past it: the stepped value stays in the range,
    // so the record, the knob and the setter agree.
    double w = v + dir;
    w = w < sr->minimum ? sr->minimum : (w > sr->maximum ? sr->maximum : w);
    if (row.stores) storeValue(field, sr->type, w);
    remember(row.remember);
    const int32_t knob = int32_t(w);
    setMainKnob(uint32_t(row.knobId), knob);
    if (row.finish == StepFinish::Setter)
        runKnobCallback(row.knobId, knob);
    else
        showStepped(*sr, knob);
    if (row.extra & kStepTracks) {
        if (auto f = projectServices().redrawTimelineBar) f();
        recalculateAllTracks();
        if (auto f = projectServices().invalidateRouteGeometry) f();
    }
    if (row.extra & kStepTimeline) {
        if (auto f = projectServices().redrawTimelineBar) f();
    }
    if (row.extra & kStepSidePanel) callService(drawSidePanelHook);
    if (row.extra & kStepInvalidate) callService(projectServices().invalidatePreview);
    if (row.extra & kStepFrameNow) callService(shellServices.drawAskedFrame);
}

// ---- 3. The tables -----------------------------------------------------------------------------

using U = StepUndo;
using F = StepFinish;
using RO = RememberOp;

// A project-wide setting: undo first, stored by the button, finished by its setter.
constexpr StepperRow scene(uint32_t minus, uint32_t plus, int32_t knob) {
    return {minus, plus, knob, U::First, true, RO::None, F::Setter, kStepNoExtra};
}
// A value of an element shown in its value field (no setter).
constexpr StepperRow field(uint32_t minus, uint32_t plus, int32_t knob, RO memory, uint8_t extra = kStepInvalidate) {
    return {minus, plus, knob, U::First, true, memory, F::Field, extra};
}
// A value of the current waypoint stored and remembered, then its setter.
constexpr StepperRow waypoint(uint32_t minus, uint32_t plus, int32_t knob, RO memory = RO::Waypoint) {
    return {minus, plus, knob, U::First, true, memory, F::Setter, kStepNoExtra};
}
constexpr StepperRow position(uint32_t minus, uint32_t plus, int32_t knob) {
    return {minus, plus, knob, U::First, false, RO::None, F::Field, kStepPosition};
}

// A knob row of the element pages' Position, View and Fade sub-pages.
StepperRow pageStepperRow(const PageRowDef& d) {
    if (pageRowIsCoordinate(d)) return position(d.minus, d.plus, d.knob);
    const RO memory = pageRowRemember(d);
    if (pageKind(d.kind).stepBySetter) return waypoint(d.minus, d.plus, d.knob, memory);
    return field(d.minus, d.plus, d.knob, memory, pageRowStepRedraws(d) ? kStepInvalidate : kStepNoExtra);
}

// A timing row of a stage or waypoint (the camera's are stepped by commands_steppers_camera.cpp):
// a stage's time records its undo step only when it changes and samples the
// route again; the stay is remembered and finished by its setter; the easing
// shows its field.
bool timingStepperRow(const TimingRowDef& d, StepperRow* out) {
    switch (d.value) {
    case TimingValue::StageTime:
        *out = {d.minus, d.plus, d.knob, U::OnChange, true, RO::None, F::Setter, kStepTracks};
        return true;
    case TimingValue::WaypointStay: *out = waypoint(d.minus, d.plus, d.knob); return true;
    case TimingValue::WaypointEase: *out = field(d.minus, d.plus, d.knob, RO::None, kStepNoExtra); return true;
    default: return false;
    }
}

// A knob row of Easy Assist's stage panel or a text page: the stage's time
// records its undo step only when it changes and draws the timeline again; the
// flight altitude and the font sizes record first, store and remember; all
// finish by their setters. The view area's rows step by commands of their own.
bool panelStepperRow(const PanelKnobDef& d, StepperRow* out) {
    switch (d.step) {
    case KnobStep::StageTime:
        *out = {d.minus, d.plus, d.knob, U::OnChange, true, RO::None, F::Setter, kStepTimeline};
        return true;
    case KnobStep::Stored: *out = waypoint(d.minus, d.plus, d.knob, d.remember); return true;
    case KnobStep::Own: break;
    }
    return false;
}

// The steppers of the registered rows (editor/control_registry.h): the Optical
// FX and Easy Assist knobs (project-wide settings, as above; Easy Assist's line
// size and text height leave the storing to their setters and draw the side
// panel again), the route line knobs and the
// motion rows of the five element kinds. For the last two the setter does
// everything (undo, store, memory, label, refresh); the body sizes' undo step
// then holds the old size. Then the element pages' Position, View and Fade rows:
// a free element's longitude or latitude steps as a position pair, the head
// object's rows store and run their setter, the others store and show the value
// field. Last the stages' and the waypoint's timing rows, Easy Assist's stage
// rows and the text pages' font sizes.
const std::vector<StepperRow>& registeredRows() {
    static const std::vector<StepperRow> rows = [] {
        std::vector<StepperRow> out;
        for (const FxKnobDef& d : kFxKnobs) out.push_back(scene(d.minus, d.plus, d.knob));
        for (const EasyKnobDef& d : kEasyKnobs)
            out.push_back(d.stepStores ? scene(d.minus, d.plus, d.knob)
                                       : StepperRow{d.minus, d.plus, d.knob, U::First, false, RO::None, F::Setter,
                                                    kStepSidePanel});
        for (const LineKnobDef& d : kLineKnobs)
            out.push_back({d.minus, d.plus, d.knob, d.stepStores ? U::First : U::None, d.stepStores, RO::None,
                           F::Setter, d.stepAtLimit ? kStepAtLimitToo : kStepNoExtra});
        for (int k = 0; k < kElementKindCount; ++k)
            for (int m = 0; m < kMotionCount; ++m) {
                const MotionIds ids = motionIds(ElementKind(k), Motion(m));
                out.push_back({ids.minus, ids.plus, ids.knob, U::None, false, RO::None, F::Setter, kStepNoExtra});
            }
        for (const PageRowDef& d : kPageRows) out.push_back(pageStepperRow(d));
        // A percent row stores the step and shows it in its field, or leaves it to its setter.
        for (const PercentRowDef& d : kPercentRows)
            out.push_back(d.inlineButtons ? field(d.minus, d.plus, d.knob, d.remember,
                                                  uint8_t(kStepInvalidate | (d.stepFrameNow ? kStepFrameNow : 0)))
                                          : waypoint(d.minus, d.plus, d.knob, d.remember));
        StepperRow made{};
        for (const TimingRowDef& d : kTimingRows)
            if (timingStepperRow(d, &made)) out.push_back(made);
        for (const PanelKnobDef& d : kPanelKnobs)
            if (panelStepperRow(d, &made)) out.push_back(made);
        return out;
    }();
    return rows;
}

const StepperRow* findStepper(uint32_t id) {
    for (const StepperRow& r : registeredRows())
        if (r.minusId == id || r.plusId == id) return &r;
    return nullptr;
}

void stepperCommand(uint32_t id, int32_t) { runStepperCommand(id); }

}  // namespace

// ---- 4. runStepperCommand ------------------------------------------------------------------------

bool isStepperCommand(uint32_t id) { return findStepper(id) != nullptr; }

int stepperDirection(uint32_t id) {
    if (const StepperRow* row = findStepper(id)) return id == row->minusId ? -1 : +1;
    return cameraStepperDirection(id);
}

void runStepperCommand(uint32_t id) {
    if (const StepperRow* row = findStepper(id)) runStepper(*row, id == row->minusId ? -1 : +1);
}

void registerStepperCommands() {
    static std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> out;
        auto add = [&out](const StepperRow& r) {
            out.push_back({r.minusId, r.minusId, stepperCommand});
            out.push_back({r.plusId, r.plusId, stepperCommand});
        };
        for (const StepperRow& r : registeredRows()) add(r);
        return out;
    }();
    registerCommands(kControlPushButton, rows.data(), rows.size());
}
