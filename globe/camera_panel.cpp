// The camera panel's knobs, toggles and value labels brought in line with the
// panel's working values (cameraEditValues) after they changed outside the
// controls: a loaded camera key, a scrubbed timeline, a camera moved in the
// 3D view. In flat-map mode the position is also held inside the map and
// applied to the camera.
#include "globe/camera_panel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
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

// The camera panel's rows (editor/control_registry.h): each row's knob, and its value
// field, which the panel writes as a label.
constexpr const CameraRowDef& kLongitude = cameraRow(CameraRow::Longitude);
constexpr const CameraRowDef& kLatitude = cameraRow(CameraRow::Latitude);
constexpr const CameraRowDef& kZoom = cameraRow(CameraRow::Zoom);
constexpr const CameraRowDef& kAzimuth = cameraRow(CameraRow::Azimuth);
constexpr const CameraRowDef& kPitch = cameraRow(CameraRow::Pitch);
constexpr const CameraRowDef& kHorizon = cameraRow(CameraRow::Horizon);
constexpr const CameraRowDef& kDayMinute = cameraRow(CameraRow::SunTime);
constexpr const CameraRowDef& kDayOfYear = cameraRow(CameraRow::SunDay);
constexpr const CameraRowDef& kYear = cameraRow(CameraRow::SunYear);
constexpr const TimingRowDef& kArrival = timingRow(TimingRow::CameraArrival);
constexpr const TimingRowDef& kStay = timingRow(TimingRow::CameraStay);
constexpr const TimingRowDef& kEaseIn = timingRow(TimingRow::CameraEaseIn);
constexpr const TimingRowDef& kEaseOut = timingRow(TimingRow::CameraEaseOut);

// The sun-time controls switched together: each sun row's knob, minus, plus and field.
constexpr RegistryIds kSunTimeControls = cameraGroupIds(CameraRowGroup::Sun);

// The label texts live here, one buffer per label, for as long as the labels show them.
struct LabelBuffer {
    uint32_t id;
    char16_t text[kCameraLabelCapacity];   // the label's text
    char16_t shown[kCameraLabelCapacity];  // the text it was last drawn with
};
LabelBuffer labelBuffers[] = {{kLongitude.field, {}, {}}, {kLatitude.field, {}, {}}, {kZoom.field, {}, {}},
                              {kArrival.field, {}, {}},   {kStay.field, {}, {}},     {kEaseOut.field, {}, {}},
                              {kEaseIn.field, {}, {}},    {kAzimuth.field, {}, {}},  {kPitch.field, {}, {}},
                              {kHorizon.field, {}, {}},   {kDayMinute.field, {}, {}}, {kDayOfYear.field, {}, {}},
                              {kYear.field, {}, {}}};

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
    const std::string format = utf16ToUtf8(uiText(kTextClockFormat));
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
        w.knob(kLongitude.knob, int(v.longitude * 3600.0));
        w.knob(kLatitude.knob, int(v.latitude * 3600.0));
    } else {
        w.knob(kLongitude.knob, int(v.longitude * 60.0 + 0.5));
        w.knob(kLatitude.knob, int(v.latitude * 60.0 + 0.5));
    }
    w.knob(kZoom.knob, zoomKnobPosition(v.range));
    w.knob(kAzimuth.knob, int(v.azimuth * 10.0));
    w.knob(kPitch.knob, int(v.pitch * 10.0));
    w.knob(kHorizon.knob, int(v.horizon * 10.0));
}

void refreshSunControls(GuiWindow* window, ControlList* list, const PanelWriter& w) {
    const CameraEditValues& v = cameraEditValues;
    const int mode = projectHeader.cameraMode;
    const int16_t sunSwitch = cameraPanelState.sunTimeSwitch;
    if ((mode == 1 || mode == 5) && cameraPanelState.globalSunTime == 0) {
        setToggleState(window, list, kSunPositionCheck, sunSwitch);
        for (int i = 0; i < kSunTimeControls.count; ++i)
            setControlDisabled(window, list, kSunTimeControls.ids[i], sunSwitch == 1 ? 0 : 1);
    }
    if (mode == 1 || mode == 2 || mode == 5) {
        w.knob(kDayMinute.knob, v.dayMinute);
        w.knob(kDayOfYear.knob, v.dayOfYear);
        w.knob(kYear.knob, v.year);
    }
    w.knob(kArrival.knob, currentFrame);
    w.knob(kStay.knob, v.stay);
    w.knob(kEaseIn.knob, v.easeIn);
    w.knob(kEaseOut.knob, v.easeOut);
}

void refreshEaseLabel(const PanelWriter& w, uint32_t id, int percent) {
    if (percent == 0) {
        // Drawn as "Off"; a later redraw of the label shows "0%".
        w.label(id, uiText(kTextOffValue));
        w.label(id, u"0%", false);
    } else {
        w.label(id, formatUi(kTextPercentFormat, percent));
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
        w.label(kArrival.field, frameText);
        formatFrameTime(v.stay, frameText);
        w.label(kStay.field, frameText);
        refreshEaseLabel(w, kEaseIn.field, v.easeIn);
        refreshEaseLabel(w, kEaseOut.field, v.easeOut);
    }
    if (cameraPanelState.cameraLabelPage == 0) {
        char16_t coordinate[64] = {};
        if (h.flatMapMode == 1) {
            w.label(kLongitude.field, formatUi(kTextTwoPlacesFormat, v.longitude * 100.0 / h.flatMapExtent[2]));
            w.label(kLatitude.field, formatUi(kTextTwoPlacesFormat, v.latitude * 100.0 / h.flatMapExtent[3]));
        } else {
            formatLongitudeText(coordinate, v.longitude);
            w.label(kLongitude.field, coordinate);
            formatLatitudeText(coordinate, v.latitude);
            w.label(kLatitude.field, coordinate);
        }
        w.label(kZoom.field, formatUi(kTextTwoPlacesFormat, zoomPercent(v.range)));
    } else if (cameraPanelState.cameraLabelPage == 1) {
        w.label(kAzimuth.field, formatUi(kTextOnePlaceFormat, v.azimuth));
        w.label(kPitch.field, formatUi(kTextOnePlaceFormat, v.pitch));
        w.label(kHorizon.field, formatUi(kTextOnePlaceFormat, v.horizon));
    }
    if (mode == 1 || mode == 2 || mode == 5) {
        w.label(kDayMinute.field, formatClock(v.dayMinute));
        w.label(kDayOfYear.field, formatDayMonth(v.dayOfYear));
        w.label(kYear.field, utf8ToUtf16(std::to_string(v.year)));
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
