// The camera panel's knobs, toggles and value labels brought in line with the
// panel's working values (cameraEditValues) after they changed outside the
// controls: a loaded camera key, a scrubbed timeline, a camera moved in the
// 3D view. In flat-map mode the position is also held inside the map and
// applied to the camera.
#include "globe/camera_panel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "files/ui_text.h"
#include "project/altitude.h"
#include "globe/earth.h"
#include "gui/control.h"
#include "platform/platform.h"
#include "project/project.h"

namespace KST {

CameraPanelState cameraPanelState;

namespace {

GuiWindow* panelWindow = nullptr;
ControlList* panelControls = nullptr;

// Control ids of the camera panel.
enum : uint32_t {
    kKnobLongitude = 321, kKnobLatitude = 324, kKnobZoom = 327,
    kKnobAzimuth = 330, kKnobPitch = 333, kKnobHorizon = 336,
    kKnobDayMinute = 339, kKnobDayOfYear = 342, kKnobYear = 345,
    kKnobEaseIn = 348, kKnobEaseOut = 351, kKnobFrame = 354, kKnobStay = 357,
    kToggleSunTime = 360,
    kLabelLongitude = 385, kLabelLatitude = 386, kLabelZoom = 387, kLabelArrival = 388, kLabelStay = 389,
    kLabelEaseOut = 858, kLabelEaseIn = 859,
    kLabelAzimuth = 874, kLabelPitch = 875, kLabelHorizon = 876,
    kLabelDayTime = 877, kLabelDate = 878, kLabelYear = 879,
};

// The sun-time controls switched together, in this order.
const uint32_t kSunTimeControls[] = {339, 340, 341, 877, 342, 343, 344, 878, 345, 346, 347, 879};

// UI texts of the labels.
constexpr UiTextId kTextOff = 244, kTextPercentInt = 510, kTextPercent2 = 512, kTextPercent1 = 516,
                   kTextClock = 517;

// The label texts live here, one buffer per label, for as long as the labels show them.
struct LabelBuffer {
    uint32_t id;
    char16_t text[kCameraLabelCapacity];   // the label's text
    char16_t shown[kCameraLabelCapacity];  // the text it was last drawn with
};
LabelBuffer labelBuffers[] = {{385, {}, {}}, {386, {}, {}}, {387, {}, {}}, {388, {}, {}}, {389, {}, {}},
                              {858, {}, {}}, {859, {}, {}}, {874, {}, {}}, {875, {}, {}}, {876, {}, {}},
                              {877, {}, {}}, {878, {}, {}}, {879, {}, {}}};

LabelBuffer* labelBufferOf(uint32_t id) {
    for (LabelBuffer& b : labelBuffers)
        if (b.id == id) return &b;
    return nullptr;
}

// A UI text used as a format for one number, as UTF-16.
template <class T>
std::u16string formatUi(UiTextId id, T value) {
    const std::string format = utf16ToUtf8(uiText(id));
    char out[128];
    std::snprintf(out, sizeof out, format.c_str(), value);
    return utf8ToUtf16(out);
}

std::u16string formatClock(int minuteOfDay) {
    const std::string format = utf16ToUtf8(uiText(kTextClock));
    char out[128];
    std::snprintf(out, sizeof out, format.c_str(), minuteOfDay / 60, minuteOfDay % 60);
    return utf8ToUtf16(out);
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

size_t copyLabelText(char16_t* dst, size_t capacity, const char16_t* src) {
    if (!dst || capacity == 0) return 0;
    size_t n = 0;
    while (src && src[n] && n + 1 < capacity) ++n;
    // Never end on the first half of a surrogate pair.
    if (n > 0 && isHighSurrogate(src[n - 1]) && src[n]) --n;
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
    return n;
}

void setCameraPanelControls(GuiWindow* window, ControlList* list) {
    panelWindow = window;
    panelControls = list;
}

const char16_t* cameraLabelText(uint32_t id) {
    const LabelBuffer* b = labelBufferOf(id);
    return b ? b->text : u"";
}

const char16_t* cameraLabelShownText(uint32_t id) {
    const LabelBuffer* b = labelBufferOf(id);
    return b ? b->shown : u"";
}

namespace {

class PanelWriter {
public:
    PanelWriter(GuiWindow* w, ControlList* l) : window_(w), list_(l) {}
    void knob(uint32_t id, int value) const { setKnobValue(window_, list_, id, value); }
    // Copies the text into the label's buffer; redrawn unless told otherwise.
    void label(uint32_t id, const std::u16string& text, bool redraw = true) const {
        LabelBuffer* buffer = labelBufferOf(id);
        const int index = findControl(list_, id);
        if (!buffer || index < 0) return;
        copyLabelText(buffer->text, kCameraLabelCapacity, text.c_str());
        Control& c = list_->items[index];
        c.text = buffer->text;
        c.textCapacity = int32_t(kCameraLabelCapacity);
        if (!redraw) return;
        copyLabelText(buffer->shown, kCameraLabelCapacity, buffer->text);
        if (window_) drawControl(window_, list_->items, index);
    }

private:
    GuiWindow* window_;
    ControlList* list_;
};

void refreshKnobs(const PanelWriter& w) {
    CameraEditValues& v = cameraEditValues;
    const ProjectHeader& h = projectHeader;
    if (h.flatMapMode == 1) {
        // Each bound on its own: below the minimum becomes it, else above the maximum.
        v.longitude = v.longitude < h.flatMapExtent[0] ? h.flatMapExtent[0]
                      : v.longitude > h.flatMapExtent[2] ? h.flatMapExtent[2] : v.longitude;
        v.latitude = v.latitude < h.flatMapExtent[1] ? h.flatMapExtent[1]
                     : v.latitude > h.flatMapExtent[3] ? h.flatMapExtent[3] : v.latitude;
        setCameraViewpoint(v.latitude, v.longitude, v.range, v.azimuth, v.pitch, v.horizon, true);
        w.knob(kKnobLongitude, int(v.longitude * 3600.0));
        w.knob(kKnobLatitude, int(v.latitude * 3600.0));
    } else {
        w.knob(kKnobLongitude, int(v.longitude * 60.0 + 0.5));
        w.knob(kKnobLatitude, int(v.latitude * 60.0 + 0.5));
    }
    w.knob(kKnobZoom, zoomKnobPosition(v.range));
    w.knob(kKnobAzimuth, int(v.azimuth * 10.0));
    w.knob(kKnobPitch, int(v.pitch * 10.0));
    w.knob(kKnobHorizon, int(v.horizon * 10.0));
}

void refreshSunControls(GuiWindow* window, ControlList* list, const PanelWriter& w) {
    const CameraEditValues& v = cameraEditValues;
    const int mode = projectHeader.cameraMode;
    const int16_t sunSwitch = cameraPanelState.sunTimeSwitch;
    if ((mode == 1 || mode == 5) && cameraPanelState.globalSunTime == 0) {
        setToggleState(window, list, kToggleSunTime, sunSwitch);
        for (uint32_t id : kSunTimeControls) setControlDisabled(window, list, id, sunSwitch == 1 ? 0 : 1);
    }
    if (mode == 1 || mode == 2 || mode == 5) {
        w.knob(kKnobDayMinute, v.dayMinute);
        w.knob(kKnobDayOfYear, v.dayOfYear);
        w.knob(kKnobYear, v.year);
    }
    w.knob(kKnobFrame, currentFrame);
    w.knob(kKnobStay, v.stay);
    w.knob(kKnobEaseIn, v.easeIn);
    w.knob(kKnobEaseOut, v.easeOut);
}

void refreshEaseLabel(const PanelWriter& w, uint32_t id, int percent) {
    if (percent == 0) {
        // Drawn as "Off"; a later redraw of the label shows "0%".
        w.label(id, uiText(kTextOff));
        w.label(id, u"0%", false);
    } else {
        w.label(id, formatUi(kTextPercentInt, percent));
    }
}

void refreshLabels(const PanelWriter& w) {
    const CameraEditValues& v = cameraEditValues;
    const ProjectHeader& h = projectHeader;
    const int mode = h.cameraMode;
    if (cameraPanelState.cameraPage != 0 || mode == 0) return;
    if (mode == 1) {
        char16_t frameText[64] = {};
        formatFrameTime(currentFrame, frameText);
        w.label(kLabelArrival, frameText);
        formatFrameTime(v.stay, frameText);
        w.label(kLabelStay, frameText);
        refreshEaseLabel(w, kLabelEaseIn, v.easeIn);
        refreshEaseLabel(w, kLabelEaseOut, v.easeOut);
    }
    if (cameraPanelState.cameraLabelPage == 0) {
        char16_t coordinate[64] = {};
        if (h.flatMapMode == 1) {
            w.label(kLabelLongitude, formatUi(kTextPercent2, v.longitude * 100.0 / h.flatMapExtent[2]));
            w.label(kLabelLatitude, formatUi(kTextPercent2, v.latitude * 100.0 / h.flatMapExtent[3]));
        } else {
            formatLongitudeText(coordinate, v.longitude);
            w.label(kLabelLongitude, coordinate);
            formatLatitudeText(coordinate, v.latitude);
            w.label(kLabelLatitude, coordinate);
        }
        w.label(kLabelZoom, formatUi(kTextPercent2, zoomPercent(v.range)));
    } else if (cameraPanelState.cameraLabelPage == 1) {
        w.label(kLabelAzimuth, formatUi(kTextPercent1, v.azimuth));
        w.label(kLabelPitch, formatUi(kTextPercent1, v.pitch));
        w.label(kLabelHorizon, formatUi(kTextPercent1, v.horizon));
    }
    if (mode == 1 || mode == 2 || mode == 5) {
        w.label(kLabelDayTime, formatClock(v.dayMinute));
        w.label(kLabelDate, formatDayMonth(v.dayOfYear));
        w.label(kLabelYear, utf8ToUtf16(std::to_string(v.year)));
    }
}

}  // namespace

void refreshCameraPanelOn(GuiWindow* window, ControlList* list) {
    if (!list) return;
    const PanelWriter w(window, list);
    refreshKnobs(w);
    refreshSunControls(window, list, w);
    refreshLabels(w);
}

void refreshCameraPanel() { refreshCameraPanelOn(panelWindow, panelControls); }

}  // namespace KST
