// commands_fields.h: value entry in the side panel: the commands of the main
// window's text fields, toggles, colour buttons and the camera panel's
// minus/plus buttons, and what they share (writing a field's or a label's
// text, setting a knob, running a knob's value setter).
//
// Sections
//   1. Services (null entries fall back to the program's own calls or do nothing)
//   2. Shared writing of fields, labels and knobs
//   3. The commands and their registration
//
// Typed values and stepped values go through the editor's value setters
// (editor/value_setters.h): the rows hold the ranges, formats and undo codes.
// A command whose element (current waypoint, free object, free text) does not
// exist does nothing: no undo step, no store. UI thread only.
#pragma once

#include <cstdint>

struct PoolObjectRecord;

// ---- 1. Services ------------------------------------------------------------------
// Scene objects, the water and the camera track are reached through the undo
// history's services (undo/undo.h), which the same owners fill.
struct ValueEntryServices {
    // A knob's value callback with a typed or stepped value; null: the knob's value setter.
    // False: the setter found no element and changed nothing.
    bool (*runValueCallback)(int32_t knobId, int32_t value);
    // Observer of every text these commands write into a field or a label.
    void (*textShown)(uint32_t controlId, const char16_t* text);
    // The text a text-line field held when its editing began (null: not known).
    const char16_t* (*editStartText)(uint32_t fieldId);
    // The catalogue object picker on `record` at a waypoint's position; its result bits.
    int (*objectPicker)(PoolObjectRecord* record, int mode, int areaWidth, int areaHeight, double longitude,
                        double latitude);
    // The editor's view is handed to a dialog and taken back.
    void (*suspendEditorView)();
    void (*resumeEditorView)();
    // The object catalogue's original-size state (null: no catalogue); its selected record is
    // SceneEditServices::catalogueSelection.
    int32_t* catalogueRealSize;
    // The stopover text's remembered settings given to the current waypoint.
};
void setValueEntryServices(const ValueEntryServices& services);   // copied
const ValueEntryServices& valueEntryServices();

// ---- 2. Shared writing -------------------------------------------------------------------
constexpr int kEntryTextUnits = 64;
// Copies `text` into the buffer of text field `id` of the main window and draws it.
void showFieldText(uint32_t id, const char16_t* text);
// Draws `text` into label `id` of the main window.
void showLabelText(uint32_t id, const char16_t* text);
// setKnobValue on the main window's knob `id`.
void setMainKnob(uint32_t id, int32_t value);
// The knob's value callback with `value` (through the services).
bool runKnobCallback(int32_t knobId, int32_t value);
// printf of a UI text's format into `out` (kEntryTextUnits).
void formatUiText(char16_t out[kEntryTextUnits], int uiTextId, double value);
void formatUiTextInt(char16_t out[kEntryTextUnits], int uiTextId, int32_t value);

// ---- 3. Commands -------------------------------------------------------------------------
// The command of a main-window text field after its editing ended; other ids do nothing.
void runTextFieldCommand(uint32_t id);
// The command of a main-window toggle after the toolkit flipped it; other ids do nothing.
void runToggleCommand(uint32_t id);
// The colour buttons of the side panel (push buttons).
void runColourCommand(uint32_t id);
// The camera panel's minus and plus buttons (push buttons).
void runCameraStepperCommand(uint32_t id);
// The step of one of those buttons (-1 minus, +1 plus), 0 for any other id.
int cameraStepperDirection(uint32_t id);
// The four tables of this family, registered with the shell's command registry.
void registerFieldCommands();
void registerToggleCommands();
void registerColourCommands();
void registerCameraStepperCommands();
