// value_setters.h: the value setters behind the editor's numeric settings.
// Every knob, its minus and plus buttons and its value field reach one row of
// one table; applySetter runs the common order of an edit on it:
//   1. undo step (the row's UndoCode, before anything changes)
//   2. write the converted value into the selected element or the header
//   3. remember the element's settings for the next new element
//   4. show the stored value (not the knob value) in the value field
//   5. the row's follow-ups
//   6. one new preview frame (unless the row is time-like)
// Rows with several writes have a special function that reuses these steps.
//
// Sections
//   1. The row
//   2. Services (remember operations, globe, observers)
//   3. The table and applying a row
//   4. Formats, parsers and the zoom and flat-map percentages
//
// A setter whose element does not exist (no current waypoint, no selected free
// object, an index outside its table) records and writes nothing.
//
//   const SetterRow* row = findSetterRow(669);
//   applySetter(*row, 40);   // dynamic shadow intensity 40, undo 327, "40%"
#pragma once

#include "gui/control.h"

#include <cstdint>

// ---- 1. The row -----------------------------------------------------------------

// Where a row's value is stored.
enum class SetterTarget : uint8_t {
    Header,          // ProjectHeader byte offset
    Waypoint,        // current waypoint of the current route, record offset
    EasyStageStart,  // first waypoint of the current easy stage, record offset
    KeyChannel,      // key of the current waypoint in channel `offset` (double)
    FreeObject,      // selected free object, record offset
    FreeText,        // selected free text, record offset
    FontStyle,       // current font style, offset in the style
    LineSlotGroup,   // a style group or the object spacing of the waypoint's line slot
    RouteStage,      // section time of the current route's current stage
    EasyStage,       // section time of the current easy stage
    PointTextStyle,  // the font style of the current waypoint's text, offset in the style
    FreeTextStyle,   // the font style of the selected free text, offset in the style
    CameraEdit,      // the pending values of the next camera key, offset in CameraEditValues
};

// How the stored field is laid out (keys are doubles holding the knob value).
enum class StoredType : uint8_t { I8, U8, I16, U16, I32, F64 };

// The shown text of a stored value.
enum class SetterFormat : uint8_t {
    Percent,           // "%d%%" (UI text 510)
    Degrees,           // "%d°" (511)
    Hundredths,        // "%.2f%%" of value / 100 (512)
    TenthsTwoPlaces,   // "%.2f%%" of value / 10 (512)
    Tenths,            // "%.1f%%" of value / 10 (516)
    Clock,             // minutes of the day (517)
    Plain,             // "%d"
    FrameTime,         // formatFrameTime
    DayMonth,          // formatDayMonth
    Coordinate,        // free positions: longitude or latitude text, or a percentage (flat map, static)
    Zoom,              // camera range knob: zoom percentage "%.2f%%"
    ZoomTenths,        // the same with "%.1f%%" (navigation panel)
    OffOrPercent,      // "%d%%", UI text 244 ("Off") drawn for 0
};

// How a typed value is read back (always clamped to the knob's range).
enum class SetterParser : uint8_t { Int, Scaled, FrameTime, Clock, DayMonth, Coordinate, Zoom };

// The element settings memory call of step 3.
enum class RememberOp : uint8_t { None, Waypoint, StopoverObject, FreeObject, StopoverText, FreeText, Count };

// Step 6: a new preview frame, none (time-like values), or as the special function decides.
enum class SetterRefresh : uint8_t { No, Yes, ByBranch };

struct SetterRow;
// A member with several writes; runs the whole order itself. False: nothing was changed.
using SetterSpecial = bool (*)(const SetterRow& row, int32_t value);

struct SetterRow {
    const char* name;
    int32_t knobId, minimum, maximum;     // inclusive knob range
    int32_t minusId, plusId, fieldId;     // fieldId: value field, or the label the value is drawn into
    bool inlineButtons;                   // the shell performs the steps for minus and plus itself
    bool inlineField;                     // ... and for the typed value
    bool labelOnly;                       // shown in a label (no typing)
    SetterTarget target;
    int32_t offset;                       // byte offset (or key channel) in the target
    StoredType type;
    SetterFormat format;
    SetterParser parser;
    int32_t factor;                       // Scaled: 10 or 100
    int16_t undoCode;                     // 0: no undo step
    RememberOp remember;
    SetterRefresh refresh;
    SetterSpecial special;                // null: the generic order
    int8_t follow;                        // SetterFollowUp of the generic order
    int8_t axis;                          // SetterAxis of a position
};

// The route line knobs' setters (their rows are in editor/control_registry.h):
// the current waypoint's line size (every style group follows it), the edited
// style group's body width and height, the line art's distance in the
// waypoint's line slot.
bool setWaypointLineSize(const SetterRow& row, int32_t value);
bool setLineBodyWidth(const SetterRow& row, int32_t value);
bool setLineBodyHeight(const SetterRow& row, int32_t value);
bool setLineArtDistance(const SetterRow& row, int32_t value);
// Easy Assist's line size (every easy stage's start and style group follows it)
// and text height (their rows are in editor/control_registry.h).
bool writeEasyLineSize(const SetterRow& row, int32_t value);
bool writeEasyTextHeight(const SetterRow& row, int32_t value);

// Which coordinate a position row edits.
enum SetterAxis : int8_t { kAxisNone = 0, kAxisLongitude, kAxisLatitude };

// Follow-ups of the generic order (step 5).
enum SetterFollowUp : int8_t { kFollowNone = 0, kFollowDofStrength, kFollowDofFocus };

// ---- 2. Services ------------------------------------------------------------------

// Filled by their owners; null entries do nothing unless said otherwise.
struct ValueSetterServices {
    // The element settings memory (indexed by RememberOp); null: the editor's own.
    void (*remember[int(RememberOp::Count)])();
    // Observer of step 4 (after the text went into the value field or label).
    void (*valueShown)(int32_t fieldId, const char16_t* text);
    // Step 6; null: invalidatePreview and refreshPreviewFrame of the editor.
    void (*refresh)();
    // Observer of a knob a setter sets back (after setKnobValue on the main window).
    void (*knobSetBack)(int32_t knobId, int32_t value);
    // The four one-shot camera refresh requests of camera modes 3, 4 and 5.
    void (*requestCameraRefresh)();
    // The arrival frame moved: the timeline's progress bar and time label.
    void (*arrivalFrameMoved)(int32_t frame);
};
void setValueSetterServices(const ValueSetterServices& services);
const ValueSetterServices& valueSetterServices();

// ---- 3. The table and applying a row ----------------------------------------------------

// Every row, in the order of the settings' panels.
const SetterRow* setterRows(int* count);
// The row of a knob, null when the knob has none.
const SetterRow* findSetterRow(int32_t knobId);
// The knob's value callback (one for all rows), null when the knob has no row.
ControlValueCallback setterFor(int32_t knobId);
// Applies `value` through the row. False: no valid element, nothing recorded or written.
bool applySetter(const SetterRow& row, int32_t value);
// The row applied without an undo step: for the undo history restoring a
// value and for minus/plus buttons that record their step themselves.
bool applySetterWithoutUndo(const SetterRow& row, int32_t value);
// The easy-assist line size (knob 5600) and text height (knob 5610) without an
// undo step (the knob and field go through their rows, which record 40 and 41).
bool setEasyLineSize(int32_t value);
bool setEasyTextHeight(int32_t value);
// The address of the row's field for the current selection, null when it does not exist.
uint8_t* setterTargetField(const SetterRow& row);
// The stored value of the row's field in knob units (0 when there is no element).
int32_t storedSetterValue(const SetterRow& row);

// Set when a zoom correction was refused because the camera track got no key;
// the shell tells the user once the control has been used and clears it.
extern int32_t noCameraTrackFlag;
// Camera range (metres) of a range knob position and back (altitudeScale).
double rangeOfZoomKnob(int32_t position);
int32_t zoomKnobOfRange(double range);

// ---- 4. Formats, parsers and percentages ------------------------------------------------------

constexpr int kSetterTextUnits = 64;
// The shown text of `knobUnits` in the row's format.
void formatSetterValue(const SetterRow& row, int32_t knobUnits, char16_t out[kSetterTextUnits]);
// A typed text read back through the row's parser, clamped to its knob range.
int32_t parseSetterText(const SetterRow& row, const char16_t* text);

// Zoom percentage 0..100 shown for a camera range in metres (100 at 500 m,
// 0 at the globe's largest range); every field that shows a camera zoom uses it.
double zoomPercentOfRange(double range);
// The range (metres) of a zoom percentage; the inverse of zoomPercentOfRange.
double rangeOfZoomPercent(double percent);
// A flat-map coordinate as a percentage of the extent's maximum; 0 when the maximum is 0.
double flatMapPercent(double coordinate, double extentMaximum);
