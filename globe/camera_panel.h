// camera_panel.h: the camera panel's controls brought in line with the
// panel's working values (cameraEditValues, project/project.h).
//
// The panel lives in the main window's control list, which the shell hands
// over once (setCameraPanelControls); refreshCameraPanel sets the knobs,
// switches the sun-time controls and rewrites the value labels beside the
// knobs. In flat-map mode it also holds the position inside the map and
// applies it to the camera. UI thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct GuiWindow;
struct ControlList;

namespace KST {

// Panel values kept by the editor beside the working values.
struct CameraPanelState {
    int16_t sunTimeSwitch = 0;    // the panel's sun-time toggle (control 360)
    int16_t globalSunTime = 0;    // 1: the camera keys share the project's sun date and time
    int16_t cameraLabelPage = 0;  // 0 position and zoom labels, 1 angle labels
    int16_t cameraPage = 0;       // the camera tab's page; labels are written on page 0 only
};
extern CameraPanelState cameraPanelState;

// Code units of a label's text, terminator included.
constexpr size_t kCameraLabelCapacity = 20;

// The window and control list holding the camera panel (null: refresh does nothing).
void setCameraPanelControls(GuiWindow* window, ControlList* list);
void refreshCameraPanel();
// The same on a given window and control list.
void refreshCameraPanelOn(GuiWindow* window, ControlList* list);
// A label's current text and the text it was last drawn with ("" before either).
const char16_t* cameraLabelText(uint32_t id);
const char16_t* cameraLabelShownText(uint32_t id);
// Copies src into dst of `capacity` units: cut before a split surrogate pair,
// always terminated. Returns the units copied.
size_t copyLabelText(char16_t* dst, size_t capacity, const char16_t* src);

}  // namespace KST
