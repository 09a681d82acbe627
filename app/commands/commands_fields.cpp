// commands_fields.cpp: the text fields of the main window. A field beside a
// knob is read with its setter row's parser and limits; a value field then
// runs the knob's value setter as a turn of the knob would, a stored-value
// field performs the steps itself (undo, store, memory, text, knob). The
// position, zoom, name and text-line fields are in commands_fields_entry.cpp.
//
// Sections
//   1. Services and the shared writing of fields, labels and knobs
//   2. Stored-value fields
//   3. Value fields
//   4. runTextFieldCommand and its registration
#include "app/commands/commands_fields.h"
#include "app/commands/commands_fields_internal.h"

#include "app/commands/commands.h"
#include "app/shell/shell_internal.h"
#include "dialogs/requesters.h"
#include "editor/control_registry.h"
#include "editor/preview.h"
#include "editor/value_setters.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/project.h"
#include "undo/undo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// ---- 1. Services and shared writing ---------------------------------------------------
namespace {
// Starts with every pointer null; the functions below test a member before calling it, so fields
// work before any services are set.
ValueEntryServices gEntryServices{};
}  // namespace

// Replaces the whole set at once: a member left null in `services` clears the one set earlier.
void setValueEntryServices(const ValueEntryServices& services) { gEntryServices = services; }
const ValueEntryServices& valueEntryServices() { return gEntryServices; }

// The observer at the end is told even when there is no window or no such field, and it gets the
// full text, while the control may hold a shortened copy.
void showFieldText(uint32_t id, const char16_t* text) {
    if (mainControls) {
        const int32_t i = findControl(mainControls, id);
        if (i >= 0) {
            Control& c = mainControls->items[i];
            if (c.text && c.textCapacity > 0) {
                // Stops one unit short of the capacity to leave room for the terminating zero: a
                // capacity of 8 keeps at most 7 units.
                int32_t n = 0;
                for (; text[n] && n < c.textCapacity - 1; ++n) c.text[n] = text[n];
                c.text[n] = 0;
            }
            if (mainWindow) drawControl(mainWindow, mainControls->items, i);
        }
    }
    if (gEntryServices.textShown) gEntryServices.textShown(id, text);
}

// Unlike a field, a label's text is only drawn here, not copied into the control. The observer is
// told even if the window or the font is not there yet.
void showLabelText(uint32_t id, const char16_t* text) {
    if (mainWindow && mainControls && uiFonts[1]) drawLabelText(mainWindow, mainControls, id, text, uiFonts[1]);
    if (gEntryServices.textShown) gEntryServices.textShown(id, text);
}

// The lookup comes first so that an id without a control in the window, as a row without a knob
// may give, is skipped.
void setMainKnob(uint32_t id, int32_t value) {
    if (mainControls && findControl(mainControls, id) >= 0) setKnobValue(mainWindow, mainControls, id, value);
}

// A set callback replaces the value setter entirely; the setter row is looked up only without one.
// False also comes back when no row belongs to the knob.
bool runKnobCallback(int32_t knobId, int32_t value) {
    if (gEntryServices.runValueCallback) return gEntryServices.runValueCallback(knobId, value);
    const SetterRow* row = findSetterRow(knobId);
    return row && applySetter(*row, value);
}

namespace {
// The value goes through printf's variable arguments, so V must match the conversion in the UI
// text: double for a floating-point format, int32_t for an integer one. That is why there are two
// public wrappers. A longer result is cut by snprintf to the buffer's 256 bytes.
template <typename V>
void formatWith(char16_t out[kEntryTextUnits], int uiTextId, V value) {
    const std::string f = utf16ToUtf8(uiText(uiTextId));
    char buffer[4 * kEntryTextUnits];
    std::snprintf(buffer, sizeof buffer, f.c_str(), value);
    utf8ToUtf16(buffer, out, kEntryTextUnits);
}
}  // namespace

void formatUiText(char16_t out[kEntryTextUnits], int uiTextId, double value) { formatWith(out, uiTextId, value); }
void formatUiTextInt(char16_t out[kEntryTextUnits], int uiTextId, int32_t value) {
    formatWith(out, uiTextId, value);
}

// Never returns null, so callers can parse the result directly. The pointer leads into the
// control's own buffer: read it before showFieldText writes to the same field.
const char16_t* mainFieldText(uint32_t id) {
    if (!mainControls) return u"";
    const int32_t i = findControl(mainControls, id);
    if (i < 0 || !mainControls->items[i].text) return u"";
    return mainControls->items[i].text;
}

// The flag is cleared before the hook runs, so the hook finds the preview frame marked as not
// drawn.
void redrawPreviewNow() {
    previewFrameDrawn = 0;
    callService(shellServices.drawAskedFrame);
}

// Keeps the low bits and does not limit the value: 300 stored as U8 becomes 44, and -1 stored as
// U16 reads back as 65535. Signed and unsigned types share a case because their bit patterns are
// the same. Wider types are copied with memcpy since `field` is a plain byte pointer with no
// promised alignment.
void storeNarrowed(uint8_t* field, StoredType type, int32_t value) {
    switch (type) {
    case StoredType::I8: case StoredType::U8: *field = uint8_t(value); break;
    case StoredType::I16: case StoredType::U16: {
        const uint16_t v = uint16_t(value);
        std::memcpy(field, &v, 2);
        break;
    }
    case StoredType::I32: std::memcpy(field, &value, 4); break;
    case StoredType::F64: {
        const double v = value;
        std::memcpy(field, &v, 8);
        break;
    }
    }
}

// The route index is checked before it indexes currentPoint; the point index itself is passed on
// to trackRecord unchecked.
WaypointRecord* currentWaypointOrNull() {
    const int r = projectHeader.currentSlot;
    if (r < 0 || r >= kRouteCount) return nullptr;
    return trackRecord(r, projectHeader.currentPoint[r]);
}


// Returns true only if the coordinate was changed. The extent holds both lower bounds first
// (longitude 0, latitude 1), then both upper ones (2, 3). With bounds 5 and 15, 3 becomes 5 and 20
// becomes 15, while 15 itself stays. `maximum` is written in either case.
bool clampToFlatMap(double* coordinate, bool longitude, double* maximum) {
    const double lo = projectHeader.flatMapExtent[longitude ? 0 : 1];
    const double hi = projectHeader.flatMapExtent[longitude ? 2 : 3];
    *maximum = hi;
    if (*coordinate >= lo && *coordinate <= hi) return false;
    *coordinate = *coordinate < lo ? lo : hi;
    return true;
}

// ---- 2. Stored-value fields ---------------------------------------------------------------
namespace {

// Extra work after the store: StageTime redraws the timeline bar and recalculates the tracks,
// Altitude redraws the preview at once.
enum class StoredExtra : uint8_t { None, StageTime, Altitude };

// The fields whose value the shell stores itself, with the settings memory each runs.
struct StoredFieldRow {
    uint32_t fieldId;
    RememberOp memory;
    StoredExtra extra;
};
// An element page row's entry field.
constexpr uint32_t pageRowField(ElementKind kind, PageRow row) { return findPageRow(kind, row)->field; }
// Being listed here is what sends a field to runStoredField instead of runValueField. The id also
// needs a setter row that is not label-only, because runTextFieldCommand looks for that first.
const StoredFieldRow kStoredFields[] = {
    {timingRow(TimingRow::WaypointStay).field, RememberOp::Waypoint, StoredExtra::None},
    {timingRow(TimingRow::WaypointEaseIn).field, RememberOp::None, StoredExtra::None},
    {timingRow(TimingRow::WaypointEaseOut).field, RememberOp::None, StoredExtra::None},
    {pageRowField(ElementKind::HeadObject, PageRow::FadeInTime), RememberOp::Waypoint, StoredExtra::None},
    {pageRowField(ElementKind::HeadObject, PageRow::FadeOutTime), RememberOp::Waypoint, StoredExtra::None},
    {pageRowField(ElementKind::StopoverObject, PageRow::FadeInTime), RememberOp::StopoverObject, StoredExtra::None},
    {pageRowField(ElementKind::StopoverObject, PageRow::FadeOutTime), RememberOp::StopoverObject, StoredExtra::None},
    {pageRowField(ElementKind::StopoverObject, PageRow::StopTime), RememberOp::StopoverObject, StoredExtra::None},
    {pageRowField(ElementKind::StopoverText, PageRow::FadeInTime), RememberOp::StopoverText, StoredExtra::None},
    {pageRowField(ElementKind::StopoverText, PageRow::FadeOutTime), RememberOp::StopoverText, StoredExtra::None},
    {pageRowField(ElementKind::StopoverText, PageRow::StopTime), RememberOp::StopoverText, StoredExtra::None},
    {pageRowField(ElementKind::FreeObject, PageRow::FadeInTime), RememberOp::FreeObject, StoredExtra::None},
    {pageRowField(ElementKind::FreeObject, PageRow::FadeOutTime), RememberOp::FreeObject, StoredExtra::None},
    {pageRowField(ElementKind::FreeObject, PageRow::StopTime), RememberOp::FreeObject, StoredExtra::None},
    // The free text's times update no settings memory.
    {pageRowField(ElementKind::FreeText, PageRow::FadeInTime), RememberOp::None, StoredExtra::None},
    {pageRowField(ElementKind::FreeText, PageRow::FadeOutTime), RememberOp::None, StoredExtra::None},
    {pageRowField(ElementKind::FreeText, PageRow::StopTime), RememberOp::None, StoredExtra::None},
    {percentRow(PercentRow::LineFadeOffLength).field, RememberOp::None, StoredExtra::None},
    {timingRow(TimingRow::StageDuration).field, RememberOp::None, StoredExtra::StageTime},
    {pageRowField(ElementKind::FreeObject, PageRow::Altitude), RememberOp::None, StoredExtra::Altitude},
    {pageRowField(ElementKind::FreeText, PageRow::Altitude), RememberOp::None, StoredExtra::Altitude},
};

// Label-only rows are passed over, as their control takes no typed value; the first remaining
// match wins.
const SetterRow* setterRowOfField(uint32_t fieldId) {
    int count = 0;
    const SetterRow* rows = setterRows(&count);
    for (int i = 0; i < count; ++i)
        if (rows[i].fieldId == int32_t(fieldId) && !rows[i].labelOnly) return &rows[i];
    return nullptr;
}

// The undo step is recorded before the store, while the project still holds the old value. The
// typed text is parsed before showFieldText overwrites the same buffer.
void runStoredField(const StoredFieldRow& s, const SetterRow& row) {
    uint8_t* field = setterTargetField(row);
    if (!field) return;   // no current element: nothing recorded, nothing stored
    if (row.undoCode > 0) recordUndo(row.undoCode);
    const int32_t v = parseSetterText(row, mainFieldText(s.fieldId));
    storeNarrowed(field, row.type, v);
    // Read back after narrowing, so the field and the knob show what the project really holds, not
    // what was typed.
    const int32_t stored = storedSetterValue(row);
    if (s.extra == StoredExtra::Altitude) setMainKnob(uint32_t(row.knobId), v);
    // None has no callback to run, so it must not be used as an index into `remember`.
    if (s.memory != RememberOp::None) {
        if (auto f = valueSetterServices().remember[int(s.memory)]) f();
    }
    char16_t text[kSetterTextUnits];
    formatSetterValue(row, stored, text);
    showFieldText(s.fieldId, text);
    setMainKnob(uint32_t(row.knobId), stored);
    if (s.extra == StoredExtra::StageTime) {
        if (auto f = projectServices().redrawTimelineBar) f();
        recalculateAllTracks();
        if (auto f = projectServices().invalidateRouteGeometry) f();
    } else if (s.extra == StoredExtra::Altitude) {
        redrawPreviewNow();
    }
}

// ---- 3. Value fields ---------------------------------------------------------------------

// The knob value that shows a row's stored value (angles of the key editor: degrees x 10, truncated).
int32_t knobValueOfStored(const SetterRow& row) {
    // Only these angles are stored as doubles but shown in tenths: 12.37 degrees gives 123, and
    // -12.37 gives -123, as the cast cuts towards zero. The target is read without a null test, so
    // the caller must have made sure an element exists.
    if (row.target == SetterTarget::CameraEdit && row.type == StoredType::F64 && row.format == SetterFormat::Tenths) {
        double d = 0;
        std::memcpy(&d, setterTargetField(row), 8);
        return int32_t(d * 10.0);
    }
    return storedSetterValue(row);
}

// Stores nothing itself; the knob's callback does that. Its result is not needed, because the knob
// is then set from the stored value, whether or not the callback accepted the typed one.
void runValueField(const SetterRow& row) {
    if (!setterTargetField(row)) return;   // no current element
    const int32_t v = parseSetterText(row, mainFieldText(uint32_t(row.fieldId)));
    runKnobCallback(row.knobId, v);
    setMainKnob(uint32_t(row.knobId), knobValueOfStored(row));
}

void textFieldCommand(uint32_t id, int32_t) { runTextFieldCommand(id); }

}  // namespace

// ---- 4. runTextFieldCommand ------------------------------------------------------------------

void runTextFieldCommand(uint32_t id) {
    // Entry fields get the first chance; an id handled there never reaches the setter rows.
    if (runEntryFieldCommand(id)) return;
    const SetterRow* row = setterRowOfField(id);
    if (!row) return;
    for (const StoredFieldRow& s : kStoredFields)
        if (s.fieldId == id) return runStoredField(s, *row);
    runValueField(*row);
}

// The rows are built once, on the first call, and the static vector keeps their storage valid for
// the rest of the run.
void registerFieldCommands() {
    static const std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> out;
        int count = 0;
        const SetterRow* setters = setterRows(&count);
        // Uses the same label-only test as setterRowOfField, so a field registered here also finds
        // its row when the command runs.
        for (int i = 0; i < count; ++i)
            if (setters[i].fieldId > 0 && !setters[i].labelOnly)
                out.push_back({uint32_t(setters[i].fieldId), uint32_t(setters[i].fieldId), textFieldCommand});
        // The list holds pairs of first and last id and ends at a pair whose first id is 0.
        for (const uint32_t* r = kEntryFieldRanges; r[0]; r += 2) out.push_back({r[0], r[1], textFieldCommand});
        return out;
    }();
    registerCommands(kControlTextField, rows.data(), rows.size());
}
