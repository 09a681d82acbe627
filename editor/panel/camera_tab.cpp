// camera_tab.cpp: the Camera tab: the camera mode and its rows (page 0) and
// the time base of the sun position (page 1).
//
// Page 0 by camera mode: the generated modes (automatic, simple, drones,
// extended) show either the camera style or the fly-in and fly-out; the manual
// mode the timing, easing and alignment of the next camera key; the static
// mode the fly rows. Modes 1-5 add the key editor's Position or View rows, and
// every mode the sun position. On the flat map the edit position is held
// inside the map and the 3D view moved to it; nothing else is written.
//
// Sections
//   1. Tables and small helpers
//   2. Fly rows and settings rows
//   3. The blocks of each mode
//   4. The key editor and the sun
//   5. The painter
#include "editor/panel/side_panel.h"
#include "editor/panel/panel_titles.h"

#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/control_registry_pages.h"
#include "editor/preview.h"
#include "editor/value_setters.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "project/globe_view.h"
#include "project/header_fields.h"
#include "platform/platform.h"
#include "project/project.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// ---- 1. Tables and small helpers ------------------------------------------------------------------


enum CameraMode : int32_t { kAutomatic = 0, kManual, kStatic, kSimple, kDrones, kExtended };

struct CaptionText {
    uint32_t label;
    int32_t text;
};

void drawCaptions(std::initializer_list<CaptionText> rows) {
    for (const CaptionText& c : rows) drawCaption(c.label, c.text);
}

// The key editor rows of one group, in their order.
template <typename Fn>
void forEachCameraRow(CameraRowGroup group, Fn fn) {
    for (const CameraRowDef& d : kCameraRows)
        if (d.group == group) fn(d);
}

void paintCameraButtonRun(CameraRowGroup group) {
    const CameraButtonRun run = cameraButtonRun(group);
    paintGroundRun(run.first, run.last);
}

void showAndGround(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) {
        showControl(id, 1);
        paintGround(id);
    }
}

void groundOf(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) paintGround(id);
}

// Marks radio `ids[index]`; an index outside the group marks none.
void markRadio(uint32_t first, uint32_t second, int32_t index) {
    if (index == 0 || index == 1) {
        selectRadio(index == 0 ? first : second);
        return;
    }
    ControlList* list = editorControlList;
    if (!list) return;
    for (uint32_t id : {first, second}) {
        const int32_t i = findControl(list, id);
        if (i >= 0) list->items[i].checked = 0;
    }
}

// A value field that shows `shown` while its buffer keeps `kept` (what typing starts from).
void setFieldShowing(uint32_t id, const char16_t* shown, const char16_t* kept) {
    setFieldText(id, shown);
    ControlList* list = editorControlList;
    const int32_t i = list ? findControl(list, id) : -1;
    if (i < 0) return;
    Control& c = list->items[i];
    if (c.type == kControlLabel || !c.text || c.textCapacity <= 0) return;
    int32_t n = 0;
    for (; kept[n] && n < c.textCapacity - 1; ++n) c.text[n] = kept[n];
    c.text[n] = 0;
}

void setPercentOrOff(uint32_t id, int32_t percent) {
    if (percent == 0)
        setFieldShowing(id, uiText(kTextOffValue), u"0%");
    else
        setFieldInt(id, kTextPercentFormat, percent);
}

// A printf format (UTF-16) with its numbers into a value field.
template <typename... A>
void setFieldPrintf(uint32_t id, const char16_t* format, A... args) {
    char buffer[4 * kSetterTextUnits];
    std::snprintf(buffer, sizeof buffer, utf16ToUtf8(format).c_str(), args...);
    char16_t text[kSetterTextUnits] = {};
    utf8ToUtf16(buffer, text, kSetterTextUnits);
    setFieldText(id, text);
}

void setNoValue(uint32_t id) { setFieldText(id, uiText(kTextNoValue)); }

void setFrameTimeField(uint32_t id, int32_t frames) {
    char16_t text[kSetterTextUnits] = {};
    formatFrameTime(frames, text);
    setFieldText(id, text);
}

// ---- 2. Fly rows and settings rows -------------------------------------------------------------------

// The fly-in and fly-out lists rebuilt for the map kind. A stored effect the
// list does not have shows its first entry ("Off") and stays stored.
void rebuildFlyLists() {
    const ProjectHeader& h = projectHeader;
    const bool flat = h.flatMapMode == 1;
    const int32_t count = flat ? kFlatMapFlyEntries : kGlobeFlyEntries;
    rebuildChoice(kFlyInChoice, uiText(flat ? kTextFlatMapFlyIn : kTextGlobeFlyIn), count);
    rebuildChoice(kFlyOutChoice, uiText(flat ? kTextFlatMapFlyOut : kTextGlobeFlyOut), count);
    setPanelChoice(kFlyInChoice, flyInEffect(h));
    setPanelChoice(kFlyOutChoice, flyOutEffect(h));
}

// The fly rows in place of the mode's camera-settings controls `settings`.
void paintFlyRows(std::initializer_list<uint32_t> settings) {
    const ProjectHeader& h = projectHeader;
    for (uint32_t id : settings) showControl(id, 0);
    showAndGround({kFlyInChoice, kFlyInTimeChoice, kFlyOutChoice, kFlyOutTimeChoice});
    setPanelChoice(kFlyInTimeChoice, flyInTime(h));
    setPanelChoice(kFlyOutTimeChoice, flyOutTime(h));
    setDisabled(kFlyInTimeChoice, flyInEffect(h) == 0 ? 1 : 0);
    setDisabled(kFlyOutTimeChoice, flyOutEffect(h) == 0 ? 1 : 0);
    drawSwitchCaptions({kFlyInChoice, kFlyInTimeChoice, kFlyOutChoice, kFlyOutTimeChoice});
}

// The camera style: calm movement and what the camera follows, plus the mode's `settings`.
void paintSettingsRows(std::initializer_list<uint32_t> settings) {
    const ProjectHeader& h = projectHeader;
    showRun(kFlyInChoice, kFlyOutTimeChoice, 0);
    for (uint32_t id : settings) showControl(id, 1);
    groundOf({kCameraMovementChoice, kCameraFollowsChoice});
    setPanelChoice(kCameraMovementChoice, calmMovement(h));
    setPanelChoice(kCameraFollowsChoice, h.cameraFollows);
    drawSwitchCaptions({kCameraMovementChoice, kCameraFollowsChoice});
}

// The first box of the generated modes: camera settings (0) or fly-in and fly-out (1).
void paintSettingsOrFly(std::initializer_list<uint32_t> settings) {
    const int32_t shown = flyInOutShown(projectHeader);
    markRadio(kCameraSettingsPageRadio, kFlyInOutPageRadio, shown);
    if (shown != 0)
        paintFlyRows(settings);
    else
        paintSettingsRows(settings);
}

// ---- 3. The blocks of each mode ------------------------------------------------------------------------

void paintAutomatic() {
    const ProjectHeader& h = projectHeader;
    const TimingRowDef& zoom = timingRow(TimingRow::ZoomCorrection);
    drawSectionBox(61, 136, -1);
    drawSectionBox(201, 136, -1);
    showAndGround({kSunStartTimeRadio, kSunArrivalTimeRadio, kSetSunTimeButton, kCameraSettingsPageRadio, kFlyInOutPageRadio});
    paintSettingsOrFly({kCameraMovementChoice, kCameraFollowsChoice, kCameraProfileChoice, zoom.knob, zoom.minus, zoom.plus,
                        zoom.field});
    if (flyInOutShown(h) != 0) return;
    paintGround(kCameraProfileChoice);
    setPanelChoice(kCameraProfileChoice, cameraProfile(h));
    setKnob(zoom.knob, h.cameraZoomCorrection);
    setFieldDouble(zoom.field, kTextOnePlaceFormat, h.cameraZoomCorrection / 10.0);
    drawSwitchCaptions({kCameraProfileChoice});
    drawRegisteredCaptions({zoom.knob});
}

constexpr const TimingRowDef& kArrival = timingRow(TimingRow::CameraArrival);
constexpr const TimingRowDef& kStay = timingRow(TimingRow::CameraStay);
constexpr const TimingRowDef& kEaseIn = timingRow(TimingRow::CameraEaseIn);
constexpr const TimingRowDef& kEaseOut = timingRow(TimingRow::CameraEaseOut);

// The knob and its minus and plus buttons of each row.
void paintKnobButtons(std::initializer_list<const TimingRowDef*> rows) {
    for (const TimingRowDef* d : rows)
        for (uint32_t id : {d->knob, d->minus, d->plus}) paintGround(id);
}

void paintManual() {
    const CameraEditValues& v = cameraEditValues;
    showCameraTimingGroup(1);
    showCameraEasingGroup(1);
    showAlignCameraGroup(1);
    drawSectionBox(61, 80, kTextStopoverTimeTitle);
    drawSectionBox(145, 80, kTextStopoverEasingTitle);
    drawSectionBox(229, 108, -1);
    drawSectionBox(341, 52, kTextCameraAlignmentTitle);
    drawSectionBox(397, 108, -1);
    drawRegisteredCaptions({kArrival.knob, kStay.knob, kEaseIn.knob, kEaseOut.knob});
    paintKnobButtons({&kArrival, &kStay, &kEaseIn, &kEaseOut});
    groundOf({kCameraEditFirstPageRadio, kCameraEditSecondPageRadio, kAlignCameraButton});
    setKnob(kArrival.knob, currentFrame);
    setKnob(kStay.knob, v.stay);
    setKnob(kEaseIn.knob, v.easeIn);
    setKnob(kEaseOut.knob, v.easeOut);
    setPercentOrOff(kEaseIn.field, v.easeIn);
    setPercentOrOff(kEaseOut.field, v.easeOut);
    for (const TimingRowDef* d : {&kEaseIn, &kEaseOut})
        for (uint32_t id : {d->knob, d->minus, d->plus}) setDisabled(id, 0);
    setDisabled(kEaseOut.field, 0);
    setDisabled(kEaseIn.field, 0);
    setFrameTimeField(kArrival.field, currentFrame);
    setFrameTimeField(kStay.field, v.stay);
}

void paintStatic() {
    drawSectionBox(61, 136, kTextFlyInOutTitle);
    drawSectionBox(201, 108, -1);
    drawSectionBox(313, 108, kTextSunPositionTitle);
    paintFlyRows({});
    groundOf({kCameraEditFirstPageRadio, kCameraEditSecondPageRadio});
}

// Simple (3) and drones (4): the start and arrival radios and the settings or fly rows.
void paintSimpleOrDrones(bool drones) {
    const ProjectHeader& h = projectHeader;
    drawSectionBox(61, 136, -1);
    drawSectionBox(201, 108, -1);
    drawSectionBox(313, 136, -1);
    showAndGround({kSunStartTimeRadio, kSunArrivalTimeRadio, kSetSunTimeButton, kCameraSettingsPageRadio, kFlyInOutPageRadio});
    groundOf({kCameraEditFirstPageRadio, kCameraEditSecondPageRadio});
    if (!drones) {
        paintSettingsOrFly({kCameraMovementChoice, kCameraFollowsChoice});
        return;
    }
    paintSettingsOrFly({kCameraMovementChoice, kCameraFollowsChoice, kRollMovementToggle});
    if (flyInOutShown(h) == 0) {
        paintGround(kRollMovementToggle);
        setToggle(kRollMovementToggle, rollMovement(h) != 0);
        drawSwitchCaptions({kRollMovementToggle});
    }
}

void paintExtended() {
    drawSectionBox(61, 136, -1);
    drawSectionBox(201, 108, -1);
    drawSectionBox(313, 108, -1);
    showAndGround({kCameraSettingsPageRadio, kFlyInOutPageRadio});
    groundOf({kCameraEditFirstPageRadio, kCameraEditSecondPageRadio, kCameraMovementChoice, kCameraFollowsChoice});
    paintSettingsOrFly({kCameraMovementChoice, kCameraFollowsChoice});
}

// ---- 4. The key editor and the sun ----------------------------------------------------------------------

// The flat map's extent is usable when it spans an area and its maxima are not 0
// (the fields divide by them).
bool usableExtent(const ProjectHeader& h) {
    const double* e = h.flatMapExtent;
    return e[0] < e[2] && e[1] < e[3] && e[2] != 0.0 && e[3] != 0.0;
}

double clampTo(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// The longitude and latitude captions on the flat map (in percent of the map).
constexpr int32_t kFlatMapLongitudeCaption = 312, kFlatMapLatitudeCaption = 313;

void paintPositionRows(int32_t mode) {
    const ProjectHeader& h = projectHeader;
    CameraEditValues& v = cameraEditValues;
    const CameraRowDef& lon = cameraRow(CameraRow::Longitude);
    const CameraRowDef& lat = cameraRow(CameraRow::Latitude);
    const CameraRowDef& zoom = cameraRow(CameraRow::Zoom);
    selectRadio(kCameraEditFirstPageRadio);
    showCameraPositionGroup(1);
    paintCameraButtonRun(CameraRowGroup::Position);
    const int32_t fixedPosition = mode == kSimple || mode == kDrones || mode == kExtended;
    for (uint32_t id : {lon.knob, lon.plus, lon.minus, lat.knob, lat.plus, lat.minus, lon.field, lat.field})
        setDisabled(id, fixedPosition);
    drawCaption(zoom.label, zoom.caption);
    if (h.flatMapMode == 1) {
        drawCaptions({{lon.label, kFlatMapLongitudeCaption}, {lat.label, kFlatMapLatitudeCaption}});
        if (usableExtent(h)) {
            v.longitude = clampTo(v.longitude, h.flatMapExtent[0], h.flatMapExtent[2]);
            v.latitude = clampTo(v.latitude, h.flatMapExtent[1], h.flatMapExtent[3]);
            const double pose[6] = {v.latitude, v.longitude, v.range, v.azimuth, v.pitch, v.horizon};
            if (globeViewServices().setCameraViewpoint) globeViewServices().setCameraViewpoint(pose, 1);
            setFieldDouble(lon.field, kTextTwoPlacesFormat, v.longitude * 100.0 / h.flatMapExtent[2]);
            setFieldDouble(lat.field, kTextTwoPlacesFormat, v.latitude * 100.0 / h.flatMapExtent[3]);
        } else {
            setNoValue(lon.field);
            setNoValue(lat.field);
        }
        setKnob(lon.knob, int32_t(v.longitude * 3600.0));
        setKnob(lat.knob, int32_t(v.latitude * 3600.0));
    } else {
        drawCaptions({{lon.label, lon.caption}, {lat.label, lat.caption}});
        setKnob(lon.knob, int32_t(v.longitude * 60.0 + 0.5));
        setKnob(lat.knob, int32_t(v.latitude * 60.0 + 0.5));
        char16_t text[kSetterTextUnits] = {};
        formatLongitudeText(text, v.longitude);
        setFieldText(lon.field, text);
        formatLatitudeText(text, v.latitude);
        setFieldText(lat.field, text);
    }
    // Below 500 m the range counts as 500 m (knob 4645, 100 %).
    setKnob(zoom.knob, zoomKnobOfRange(v.range));
    setFieldDouble(zoom.field, kTextTwoPlacesFormat, zoomPercentOfRange(v.range));
}

// The View rows: azimuth, pitch and horizon in tenths of a degree on the knobs,
// each read from the working values' field its row names.
void paintViewRows() {
    selectRadio(kCameraEditSecondPageRadio);
    showCameraOrientationGroup(1);
    paintCameraButtonRun(CameraRowGroup::View);
    forEachCameraRow(CameraRowGroup::View, [](const CameraRowDef& d) { drawCaption(d.label, d.caption); });
    forEachCameraRow(CameraRowGroup::View,
                     [](const CameraRowDef& d) { setKnob(d.knob, int32_t(cameraEditDouble(d) * 10.0)); });
    forEachCameraRow(CameraRowGroup::View,
                     [](const CameraRowDef& d) { setFieldDouble(d.field, kTextOnePlaceFormat, cameraEditDouble(d)); });
}

// Step 3: the Position (0) or View (1) rows of the next camera key.
void paintKeyEditor(int32_t mode) {
    const int32_t page = cameraEditPage(projectHeader);
    if (page == 0)
        paintPositionRows(mode);
    else if (page == 1)
        paintViewRows();
    else
        markRadio(kCameraEditFirstPageRadio, kCameraEditSecondPageRadio, -1);
}

void paintSun(int32_t mode) {
    const ProjectHeader& h = projectHeader;
    const CameraEditValues& v = cameraEditValues;
    const CameraRowDef& time = cameraRow(CameraRow::SunTime);
    const CameraRowDef& date = cameraRow(CameraRow::SunDay);
    const CameraRowDef& yearRow = cameraRow(CameraRow::SunYear);
    showSunTimeGroup(1);
    groundOf({time.minus, time.plus, date.minus, date.plus, yearRow.minus, yearRow.plus});
    forEachCameraRow(CameraRowGroup::Sun, [](const CameraRowDef& d) { drawCaption(d.label, d.caption); });
    const bool generated = mode == kAutomatic || mode == kSimple || mode == kDrones;
    int32_t minute = v.dayMinute, day = v.dayOfYear, year = v.year;
    if (generated) {
        const bool arrival = sunArrivalShown(h) != 0;
        minute = arrival ? h.cameraDayMinute : h.routeDayMinute;
        day = arrival ? h.cameraDayOfYear : h.routeDayOfYear;
        year = arrival ? h.cameraDateYear : h.routeDateYear;
    }
    setKnob(time.knob, minute);
    setKnob(date.knob, day);
    setKnob(yearRow.knob, year);
    int32_t disabled = 0;
    if (mode == kManual || mode == kExtended) {
        const int32_t x = panelX(), y = panelY();
        if (globalSunPosition(h) == 0) {
            const int16_t sunSwitch = panelServices().cameraSunSwitch ? panelServices().cameraSunSwitch() : 0;
            showAndGround({kSunPositionCheck});
            setToggle(kSunPositionCheck, sunSwitch);
            drawPanelUiText(pageControl(kSunPositionCheck).caption, 0, x + 41, y + (mode == kManual ? 404 : 320));
            disabled = sunSwitch == 1 ? 0 : 1;
        } else {
            drawPanelUiText(pageControl(kSunPositionCheck).caption, 0, x + 20, y + (mode == kManual ? 348 : 292));
        }
    } else if (generated) {
        markRadio(kSunStartTimeRadio, kSunArrivalTimeRadio, sunArrivalShown(h) != 0 ? 1 : 0);
    }
    forEachCameraRow(CameraRowGroup::Sun, [&](const CameraRowDef& d) {
        for (uint32_t id : {d.knob, d.minus, d.plus, d.field}) setDisabled(id, disabled);
    });
    setFieldPrintf(time.field, uiText(kTextClockFormat), minute / 60, minute % 60);
    setFieldText(date.field, formatDayMonth(day));
    setFieldPrintf(yearRow.field, u"%d", year);
}

}  // namespace

// ---- 5. The painter ------------------------------------------------------------------------------------------

void drawCameraTab() {
    const ProjectHeader& h = projectHeader;
    const int32_t page = cameraPage(h);
    drawPageStrip(PageStrip::Camera, page);
    drawPanelBox(panelX() + 98, panelY() + 15, 244, 42);
    showControl(kCameraModeChoice, 1);
    paintGround(kCameraModeChoice);
    setPanelChoice(kCameraModeChoice, h.cameraMode);
    if (page == 1) {
        drawSectionBox(61, 52, kTextSunPositionTitle);
        drawSwitchCaptions({kTimeBaseChoice});
        showTimeZoneGroup(1);
        setPanelChoice(kTimeBaseChoice, sunTimeBase(h));
        paintGround(kTimeBaseChoice);
        return;
    }
    const int32_t mode = h.cameraMode;
    if (page != 0 || mode > kExtended) return;
    rebuildFlyLists();
    if (mode != kAutomatic) showCameraEditPageGroup(1);
    switch (mode) {
        case kAutomatic: paintAutomatic(); break;
        case kManual: paintManual(); break;
        case kStatic: paintStatic(); break;
        case kSimple: paintSimpleOrDrones(false); break;
        case kDrones: paintSimpleOrDrones(true); break;
        default: paintExtended(); break;
    }
    if (mode != kAutomatic) paintKeyEditor(mode);
    paintSun(mode);
}
