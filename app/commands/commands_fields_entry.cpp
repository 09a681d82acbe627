// commands_fields_entry.cpp: the text fields that do more than hand a number
// to a knob: the camera-key editor's position and zoom, the editor view's
// zoom, the free object's and free text's position (globe, flat map or fixed
// on the screen), the stage and object names and the text lines.
//
// Sections
//   1. Helpers (zoom percentage to range, current elements)
//   2. Camera position and zoom fields
//   3. Element position fields
//   4. Names and text lines
//   5. The table
#include "app/commands/commands_fields.h"
#include "app/commands/commands_fields_internal.h"

#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/preview.h"
#include "files/ui_text_ids.h"
#include "project/altitude.h"
#include "project/globe_objects.h"
#include "project/project.h"
#include "undo/undo.h"

#include <cmath>
#include <cstring>

namespace {

// The key editor's position and zoom rows, the editor view's zoom row under the preview.
constexpr const CameraRowDef& kCameraLongitude = cameraRow(CameraRow::Longitude);
constexpr const CameraRowDef& kCameraLatitude = cameraRow(CameraRow::Latitude);
constexpr const CameraRowDef& kCameraZoom = cameraRow(CameraRow::Zoom);
constexpr const PanelKnobDef& kViewZoom = panelKnob(PanelKnob::EasyViewZoom);
// The five text line fields of the free text's and the stopover text's blocks.
constexpr uint32_t kFreeTextLines = textBlock(TextBlockPage::FreeText).id(kTextLineFields);
constexpr uint32_t kStopoverTextLines = textBlock(TextBlockPage::StopoverText).id(kTextLineFields);
constexpr int kTextLineCount = 5;

// ---- 1. Helpers ----------------------------------------------------------------------------

// The camera range of a typed zoom percentage (0 the farthest, 100 about 500.25 m).
double rangeOfTypedZoom(const char16_t* text) {
    const double p = parseScaledIntClamped(text, 1000, 0, 100000) / 1000.0;
    const double t = KST::LogScaleToValue(p);
    const double root = (100.0 - t) * 46.45 - 0.5;
    return root * root / altitudeScale + KST::kMinCameraRangeM;
}

// ---- 2. Camera position and zoom -----------------------------------------------------------

void cameraPositionField(uint32_t id) {
    const bool longitude = id == kCameraLongitude.field;
    const uint32_t knob = longitude ? kCameraLongitude.knob : kCameraLatitude.knob;
    double v[6] = {};
    askService(false, globeViewServices().getCameraViewpointClamped, v);
    const char16_t* typed = mainFieldText(id);
    double x = longitude ? parseLongitudeText(typed) : parseLatitudeText(typed);
    char16_t text[kEntryTextUnits];
    if (flatMapOn()) {
        double hi;
        if (clampToFlatMap(&x, longitude, &hi)) setMainKnob(knob, int32_t(x * 3600.0));
        formatUiText(text, kTextTwoPlacesFormat, flatMapPercent(x, hi));
    } else {
        setMainKnob(knob, int32_t(x * 60.0));
        if (longitude)
            formatLongitudeText(text, x);
        else
            formatLatitudeText(text, x);
    }
    v[longitude ? 1 : 0] = x;
    callService(globeViewServices().setCameraViewpoint, v, 1);
    (longitude ? cameraEditValues.longitude : cameraEditValues.latitude) = x;
    showFieldText(id, text);
    redrawPreviewNow();
}

// The key editor's zoom: the view zoom knob of the navigation panel moves, the key
// editor's range follows through the value setter of its zoom knob (which itself stays).
void cameraZoomField(uint32_t id) {
    const int32_t k = KST::zoomKnobPosition(rangeOfTypedZoom(mainFieldText(id)));
    setMainKnob(kViewZoom.knob, k);
    runKnobCallback(kCameraZoom.knob, k);
}

void editorZoomField(uint32_t id) {
    KST::cameraRangeStale = true;
    const double range = rangeOfTypedZoom(mainFieldText(id));
    projectHeader.editorView[2] = range;
    setMainKnob(kViewZoom.knob, KST::zoomKnobPosition(range));
    char16_t text[kEntryTextUnits];
    formatUiText(text, kTextZoomPercent, KST::zoomFieldPercent(range));
    showFieldText(id, text);
    double v[6];
    editorViewpoint(v);
    callService(globeViewServices().setCameraViewpoint, v, 0);
    callService(projectServices().invalidatePreview);
    redrawPreviewNow();
}

// ---- 3. Element position fields --------------------------------------------------------------

// A free kind's longitude row (its Rotation row) or latitude row (its Distance row).
struct PositionFieldRow {
    const PageRowDef& row;
    bool freeText, longitude;
};
constexpr const PageRowDef& freePageRow(ElementKind kind, PageRow row) { return kPageRows[pageRowIndex(kind, row)]; }
constexpr PositionFieldRow kPositionFields[] = {
    {freePageRow(ElementKind::FreeObject, PageRow::Rotation), false, true},
    {freePageRow(ElementKind::FreeObject, PageRow::Distance), false, false},
    {freePageRow(ElementKind::FreeText, PageRow::Rotation), true, true},
    {freePageRow(ElementKind::FreeText, PageRow::Distance), true, false},
};

// The coordinate field of the current element and its screen-fixed flag; null without an element.
double* elementCoordinate(const PositionFieldRow& p, int16_t* screenFixed) {
    uint8_t* record;
    int32_t fixedOffset, coordinateOffset;
    if (p.freeText) {
        record = reinterpret_cast<uint8_t*>(selectedFreeText());
        fixedOffset = 12, coordinateOffset = p.longitude ? 16 : 24;
    } else {
        record = reinterpret_cast<uint8_t*>(selectedFreeObject());
        fixedOffset = 546, coordinateOffset = p.longitude ? 800 : 808;
    }
    if (!record) return nullptr;
    std::memcpy(screenFixed, record + fixedOffset, 2);
    return reinterpret_cast<double*>(record + coordinateOffset);
}

void storeCoordinate(double* field, double value) { std::memcpy(field, &value, 8); }

void elementPositionField(const PositionFieldRow& p) {
    int16_t screenFixed = 0;
    double* field = elementCoordinate(p, &screenFixed);
    if (!field) return;   // no current element: nothing recorded, nothing stored
    recordUndo(p.row.undo);
    const int16_t page = projectHeader.sidePanelPages[p.freeText ? 7 : 6];
    if (page == 0) {
        const char16_t* typed = mainFieldText(p.row.field);
        char16_t text[kEntryTextUnits];
        if (screenFixed != 0) {
            const int32_t v = parseScaledIntClamped(typed, 100, 0, 10000);
            storeCoordinate(field, v / 100.0);
            formatUiText(text, kTextTwoPlacesFormat, v / 100.0);
            setMainKnob(p.row.knob, v);
        } else if (flatMapOn()) {
            const int32_t v = parseScaledIntClamped(typed, 100, 0, 10000);
            int32_t q = int32_t(int64_t(v) * 3600 / 10000);
            double c = q / 3600.0;
            double hi;
            if (clampToFlatMap(&c, p.longitude, &hi)) q = int32_t(c * 3600.0);
            storeCoordinate(field, c);
            formatUiText(text, kTextTwoPlacesFormat, flatMapPercent(c, hi));
            setMainKnob(p.row.knob, q);
        } else {
            const double c = p.longitude ? parseLongitudeText(typed) : parseLatitudeText(typed);
            storeCoordinate(field, c);
            if (p.longitude)
                formatLongitudeText(text, c);
            else
                formatLatitudeText(text, c);
            setMainKnob(p.row.knob, int32_t(c * 60.0));
        }
        showFieldText(p.row.field, text);
    }
    redrawPreviewNow();
}

// ---- 4. Names and text lines ---------------------------------------------------------------------

void stageNameField(uint32_t id) {
    const int r = projectHeader.currentSlot;
    if (r < 0 || r >= kRouteCount) return;
    const int s = projectHeader.currentStage[r];
    if (s < 0 || s >= kMaxStages) return;
    char16_t* name = projectHeader.stageName[r][s];
    const char16_t* typed = mainFieldText(id);
    int n = 0;
    for (; typed[n] && n < 31; ++n) name[n] = typed[n];
    for (; n < 32; ++n) name[n] = 0;
    callService(drawSidePanelHook);
}

constexpr int kTextLineUnits = 41;

// The five lines of the current waypoint's text (kind 0) or of the current free text (kind 1).
char16_t* textLinesOf(int kind, KST::Object** node) {
    *node = nullptr;
    if (kind == 0) {
        WaypointRecord* w = currentWaypointOrNull();
        if (!w) return nullptr;
        const int r = projectHeader.currentSlot;
        *node = textNodes[r * kMaxTrackPoints + projectHeader.currentPoint[r]];
        return &w->textLines[0][0];
    }
    FreeTextRecord* t = selectedFreeText();
    if (!t) return nullptr;
    *node = FreeTextSceneNodes[projectHeader.currentFreeText];
    return reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(t) + 64);
}

void textLineField(uint32_t id) {
    const int kind = (id >= kFreeTextLines && id < kFreeTextLines + kTextLineCount) ? 1 : 0;
    const int line = id == kEasyTextField ? 0 : int(id - (kind == 1 ? kFreeTextLines : kStopoverTextLines));
    KST::Object* node = nullptr;
    char16_t* lines = textLinesOf(kind, &node);
    if (!lines) return;   // no current waypoint or free text
    recordTextUndo(kind, line, valueEntryServices().editStartText ? valueEntryServices().editStartText(id) : nullptr);
    // A field that does not edit the record in place hands its text over.
    char16_t* target = lines + line * kTextLineUnits;
    const char16_t* typed = mainFieldText(id);
    if (typed != target) {
        int n = 0;
        for (; typed[n] && n < kTextLineUnits - 1; ++n) target[n] = typed[n];
        for (; n < kTextLineUnits; ++n) target[n] = 0;
    }
    if (node) {
        char16_t joined[5 * kTextLineUnits + 5];
        int n = 0;
        for (int l = 0; l < 5; ++l) {
            if (l > 0) joined[n++] = u'\n';
            const char16_t* s = lines + l * kTextLineUnits;
            for (int i = 0; i < kTextLineUnits - 1 && s[i]; ++i) joined[n++] = s[i];
        }
        joined[n] = 0;
        if (auto f = globeObjectServices().setText) f(node, joined);
    }
    if (id == kEasyTextField) return;
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

}  // namespace

// ---- 5. The table ---------------------------------------------------------------------------------

const uint32_t kEntryFieldRanges[] = {kCameraLongitude.field, kCameraZoom.field,
                                      kViewZoom.field, kViewZoom.field,
                                      kFreeObjectNameField, kFreeObjectNameField,
                                      kPositionFields[0].row.field, kPositionFields[1].row.field,
                                      kPositionFields[2].row.field, kPositionFields[3].row.field,
                                      kFreeTextLines, kFreeTextLines + kTextLineCount - 1,
                                      kStopoverTextLines, kStopoverTextLines + kTextLineCount - 1,
                                      kEasyTextField, kEasyTextField,
                                      kStageNameField, kStageNameField,
                                      0};

bool runEntryFieldCommand(uint32_t id) {
    switch (id) {
    case kCameraLongitude.field: case kCameraLatitude.field: cameraPositionField(id); return true;
    case kCameraZoom.field: cameraZoomField(id); return true;
    case kViewZoom.field: editorZoomField(id); return true;
    case kStageNameField: stageNameField(id); return true;
    case kFreeObjectNameField: callService(drawSidePanelHook); return true;
    case kEasyTextField: textLineField(id); return true;
    default: break;
    }
    if ((id >= kStopoverTextLines && id < kStopoverTextLines + kTextLineCount) ||
        (id >= kFreeTextLines && id < kFreeTextLines + kTextLineCount)) {
        textLineField(id);
        return true;
    }
    for (const PositionFieldRow& p : kPositionFields)
        if (p.row.field == id) {
            elementPositionField(p);
            return true;
        }
    return false;
}
