// How an imported GPS track becomes a route: the number of points it is thinned
// to, round or angular lines, one or several stages, the stage names and the
// stopping times at the start, the stop-overs and the end. The options are
// written into the settings as they change, so they carry over to the next
// import; Ok and Cancel differ only in the answer.
#include "dialogs/dialog_caption.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/settings_dialogs.h"

#include "files/settings.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/project.h"

#include <algorithm>
#include <string>

// Builds the controls, draws them and handles events until Ok or Cancel. Toggles go straight from
// the control into the settings. Each stopping time is held in four places that must agree: the
// handler's stopFrames, the knob, settings.gpsStopFrames and the field's text; the three public
// callbacks update the last two through setStopTime. They reach the dialog through the file-wide
// shown, which is filled once the frame is built and emptied before it closes. The chosen point
// count is kept only as text in this buffer, which outlives the dialog.
char16_t gpsTargetCountText[kGpsTargetCountCapacity] = {};

namespace {

// The event handler tests these ids first and looks for a stopping-time row only afterwards, so
// they must stay distinct from the ids in kTimeRows; a shared number would never reach its row.
constexpr uint32_t kOkId = 100, kCancelId = 101, kCountField = 102;
constexpr uint32_t kLineToggle = 103, kStagesToggle = 104, kStagePointsToggle = 105, kNamesToggle = 116;
constexpr uint32_t kStopTimesBox = 115;
constexpr uint32_t kTitleLabel = 1100, kPointsHeading = 1101, kStagesHeading = 1113, kStopTimesHeading = 1114;
// Stopping times are counted in frames, so the limit in seconds depends on the project: at 25
// frames per second 15000 frames are 600 seconds.
constexpr int32_t kMaxTargetCount = 2500, kMaxStopFrames = 15000;
constexpr int32_t kWidth = 400, kHeight = 393;

// A stopping-time row: minus, knob, plus, text field; caption label and its text.
struct TimeRow {
    uint32_t minus, knob, plus, field, caption;
    int32_t y;
    UiTextId text;
};
}  // namespace

// The stop times' heading beside its check box, then the row captions
// right-aligned before their controls.
const DialogCaption kGpsImportCaptions[9] = {
    {kStopTimesHeading, 44, 241, 240, 20, kControlAlignLeft, 908, 0},
    {1103, 0, 67, 160, 23, kControlAlignRight, 909, 1},   {1104, 0, 95, 160, 23, kControlAlignRight, 910, 1},
    {1115, 0, 123, 160, 23, kControlAlignRight, 919, 1},  {1105, 0, 179, 160, 23, kControlAlignRight, 911, 1},
    {1106, 0, 207, 160, 23, kControlAlignRight, 914, 1},  {1107, 0, 263, 160, 23, kControlAlignRight, 915, 1},
    {1109, 0, 291, 160, 23, kControlAlignRight, 916, 1},  {1111, 0, 319, 160, 23, kControlAlignRight, 917, 1},
};

namespace {

// The row index is also the index into gpsStopFrames, stopFrames, timeTexts and the callbacks
// array, so the order start, stop-overs, end must be the same in all of them.
const TimeRow kTimeRows[3] = {
    {108, 106, 107, 120, 1107, 262, 915},   // start: gpsStopFrames[0]
    {111, 109, 110, 121, 1109, 290, 916},   // stop-overs
    {114, 112, 113, 122, 1111, 318, 917},   // end
};

// The open dialog, for the knobs' value callbacks.
struct OpenDialog {
    // Borrowed from the caller and null while no dialog is open, which makes setStopTime skip the
    // store.
    SettingsBlock* settings = nullptr;
    GuiWindow* window = nullptr;
    ControlList* list = nullptr;
    // The text fields work on these buffers directly, so they must stay in place while the
    // controls exist. Each holds 19 characters and the terminator.
    char16_t timeTexts[3][20] = {};
};
// A single instance serves the callbacks, so only one of these dialogs can be open at a time.
OpenDialog shown;

// Maps any of a row's four control ids to its index: 110, the plus of the second row, gives 1. Any
// other id gives -1.
int32_t rowOfId(uint32_t id) {
    for (int32_t r = 0; r < 3; ++r)
        if (id == kTimeRows[r].knob || id == kTimeRows[r].minus || id == kTimeRows[r].plus || id == kTimeRows[r].field)
            return r;
    return -1;
}

void redrawControl(uint32_t id) {
    // Before the window and list are set, and after the dialog has ended, a call does nothing;
    // this lets values be stored and formatted without drawing.
    if (!shown.window || !shown.list) return;
    const int32_t k = findControl(shown.list, id);
    if (k >= 0) drawControl(shown.window, shown.list->items, k);
}

// The text has to be formatted before the redraw, because the field is drawn from that buffer. The
// frames are stored as given, so the caller keeps them within 0 to kMaxStopFrames.
void setStopTime(int32_t row, int32_t frames) {
    if (shown.settings) shown.settings->gpsStopFrames[row] = frames;
    formatFrameTime(frames, shown.timeTexts[row]);
    redrawControl(kTimeRows[row].field);
}

// Cuts the text to capacity - 1 characters and always terminates it, so capacity must be at least
// 1.
void copyText(char16_t* out, int32_t capacity, const std::u16string& text) {
    int32_t n = 0;
    for (; n < capacity - 1 && n < int32_t(text.size()); ++n) out[n] = text[size_t(n)];
    out[n] = 0;
}

std::u16string decimal(int32_t value) {
    // to_string yields only ASCII digits and a minus sign here, so widening each char to a
    // char16_t is enough.
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

// The UI text with its first "%d" replaced by the number.
std::u16string withNumber(const char16_t* pattern, int32_t value) {
    // A null pattern counts as empty, and a text without "%d" comes back unchanged, so a
    // translation that lacks the mark just shows no number.
    std::u16string text = pattern ? pattern : u"";
    const size_t at = text.find(u"%d");
    if (at != std::u16string::npos) text.replace(at, 2, decimal(value));
    return text;
}

// One second of frames at the project's frame rate.
int32_t oneSecond(double frameRate) { return std::clamp(int32_t(frameRate + 0.5), 0, kMaxStopFrames); }

}  // namespace

// The row is fixed by the choice of function, which is why items and id can be ignored. The knob
// row gets this as its callback, and the event handler also calls it directly.
void setGpsStartStopTime(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    setStopTime(0, value);
}
void setGpsStopoverStopTime(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    setStopTime(1, value);
}
void setGpsEndStopTime(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    setStopTime(2, value);
}

// Shows the dialog for a track of pointCount points and stageCount stages. The settings are
// changed while it runs and nothing is put back on Cancel.
int32_t GpsImportOptionsDialog(SettingsBlock& settings, int32_t pointCount, int32_t stageCount, int32_t areaWidth,
                               int32_t areaHeight) {
    const double frameRate = projectHeader.frameRate;
    const ControlValueCallback callbacks[3] = {setGpsStartStopTime, setGpsStopoverStopTime, setGpsEndStopTime};
    // -1 marks a time that was never set. It is replaced in the settings at once, even if the
    // dialog is then cancelled. At 29.97 frames per second, 30.47 is cut to 30 frames.
    for (int32_t& frames : settings.gpsStopFrames)
        if (frames == -1) frames = oneSecond(frameRate);
    // A stored time outside the knob's range is read clamped.
    int32_t stopFrames[3];
    // A stored 20000 is read as 15000. The settings keep the old number until the rows are shown
    // switched on, when setStopTime writes the clamped one.
    for (int32_t r = 0; r < 3; ++r) stopFrames[r] = std::clamp(settings.gpsStopFrames[r], 0, kMaxStopFrames);
    // The proposal is 100 points or the whole track if it is shorter: 2400 points give 100, 37
    // give 37, and a negative count gives 0.
    copyText(gpsTargetCountText, kGpsTargetCountCapacity, decimal(pointCount >= 100 ? 100 : std::max(pointCount, 0)));
    const std::u16string pointsHeading = withNumber(uiText(kTextRouteWaypointCount), pointCount);
    const std::u16string stagesHeading =
        stageCount >= 2 ? withNumber(uiText(kTextRouteStageCount), stageCount) : uiText(kTextRouteOneStage);

    DialogFrame frame("gps import options");
    frame.open();
    frame.place(kWidth, kHeight, areaWidth, areaHeight);
    if (!frame.build(50)) return frame.close(0);
    ControlList* list = frame.controls();
    GuiWindow* window = frame.window();
    const int32_t x0 = frame.x(), y0 = frame.y();
    // The settings are connected now, but window and list stay null until the dialog is drawn, so
    // a callback that comes early cannot draw a half-built control.
    shown.settings = &settings, shown.window = nullptr, shown.list = nullptr;

    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleLabel);
    frame.addLabel(20, 45, 240, 20, kControlAlignLeft, kPointsHeading);
    frame.addLabel(20, 157, 240, 20, kControlAlignLeft, kStagesHeading);
    frame.addCaptions(kGpsImportCaptions, 9);

    const uint8_t* fill = dialogSkin.insetFill;
    // Packs the three bytes into one number, the first in the highest place: 0x20, 0x30, 0x40
    // become 0x203040.
    const uint32_t fillColour = uint32_t(fill[0]) << 16 | uint32_t(fill[1]) << 8 | fill[2];
    addTextField(list, x0 + 173, y0 + 73, 207, 16, kControlAlignLeft | kControlFilterInteger, kCountField,
                 gpsTargetCountText, kGpsTargetCountCapacity, dialogSkin.fonts[0], 0x202020, fillColour,
                 dialogSkin.insetFramePieces, 8);

    // The four toggles: their field, position and faces.
    struct ToggleRow { uint32_t id; int32_t y; int32_t* field; UiTextId off, on; int32_t offIcons, onIcons; };
    // The icon numbers are the first of three consecutive pictures in toggleIcons28, so 6 means 6,
    // 7 and 8; -1 selects the check marks instead. The stages toggle has 0 for both states, so
    // only its text tells them apart.
    const ToggleRow toggles[] = {
        {kLineToggle, 94, &settings.gpsImportLine, 81, 82, 6, 3},
        {kNamesToggle, 122, &settings.gpsAdoptTexts, 921, 920, -1, -1},
        {kStagesToggle, 178, &settings.gpsImportSeveralStages, 912, 913, 0, 0},
        {kStagePointsToggle, 206, &settings.gpsImportStagePoints, 81, 82, 6, 3},
    };
    for (const ToggleRow& t : toggles) {
        // Any value other than 0 shows as on, whereas the stop times' box below needs exactly 1.
        addToggle(list, x0 + 165, y0 + t.y, 215, 24, kControlSmoothFade, t.id, *t.field != 0, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr);
        const uint8_t* offIcons[3];
        const uint8_t* onIcons[3];
        for (int32_t k = 0; k < 3; ++k) {
            offIcons[k] = t.offIcons < 0 ? checkMarkIcons[k] : toggleIcons28[t.offIcons + k];
            onIcons[k] = t.onIcons < 0 ? checkMarkIcons[3 + k] : toggleIcons28[t.onIcons + k];
        }
        frame.renderToggle(t.id, uiText(t.off), uiText(t.on), offIcons, onIcons);
    }
    // The check box takes the small toggle pictures as they are: off normal,
    // hover, pressed; on normal, hover, pressed.
    addToggle(list, x0 + 14, y0 + 238, 23, 20, kControlSmoothFade, kStopTimesBox, settings.gpsStopTimesOn == 1,
              smallToggleImages[0], smallToggleImages[1], smallToggleImages[5], smallToggleImages[3],
              smallToggleImages[4], smallToggleImages[2], nullptr);

    for (int32_t r = 0; r < 3; ++r) {
        const TimeRow& row = kTimeRows[r];
        // The buffer is emptied before the field is given it; showRows fills in the time or the
        // placeholder later.
        shown.timeTexts[r][0] = 0;
        frame.addNumberRow(165, row.y, {row.minus, row.knob, row.plus, row.field}, 0, kMaxStopFrames, stopFrames[r],
                           callbacks[r], shown.timeTexts[r], 91, kControlAlignRight | kControlFilterTime);
    }
    frame.addButton(193, 353, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(287, 353, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    // Runs after the last control has been added, since it covers only what is in the list by
    // then. Labels are left out; their texts are drawn separately below.
    for (int32_t k = 0; k < list->count; ++k)
        if (list->items[k].type != kControlLabel) list->items[k].visible = 1;
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));

    frame.drawDialogBox();
    frame.drawPanel(10, 41, 378, 108, true);
    frame.drawPanel(10, 153, 378, 80, true);
    frame.drawPanel(10, 237, 378, 108, true);
    frame.drawPanel(186, 349, 202, 32);
    frame.drawTitle(kTitleLabel, uiText(kTextOptimiseWaypointsTitle));
    if (GuiFont* font = dialogSkin.fonts[0]) {
        drawLabelText(window, list, kPointsHeading, pointsHeading.c_str(), font);
        drawLabelText(window, list, kStagesHeading, stagesHeading.c_str(), font);
    }
    frame.drawCaptions(kGpsImportCaptions, 9);

    // The stopping-time rows: their texts, or switched off with "---".
    const auto showRows = [&](bool on) {
        for (int32_t r = 0; r < 3; ++r) {
            const TimeRow& row = kTimeRows[r];
            for (uint32_t id : {row.minus, row.knob, row.plus, row.field}) setControlDisabled(window, list, id, !on);
            if (on) {
                setStopTime(r, stopFrames[r]);
            } else {
                // Only the text is replaced. The frames in stopFrames and in the settings stay as
                // they were while the times are switched off.
                copyText(shown.timeTexts[r], 20, uiText(kTextNoValue));
                redrawControl(row.field);
            }
        }
    };
    // Must come before showRows, whose redraws would otherwise be dropped by redrawControl.
    shown.window = window, shown.list = list;
    showRows(settings.gpsStopTimesOn == 1);
    frame.show({kOkId, kCancelId});

    frame.run([&](const GuiEvent& e) {
        // An event that concerns no control has a negative index and must not reach the items
        // array.
        if (e.control < 0) return;
        const uint32_t id = list->items[e.control].id;
        switch (id) {
        case kLineToggle: settings.gpsImportLine = getToggleState(list, id); return;
        case kStagesToggle: settings.gpsImportSeveralStages = getToggleState(list, id); return;
        case kStagePointsToggle: settings.gpsImportStagePoints = getToggleState(list, id); return;
        case kNamesToggle: settings.gpsAdoptTexts = getToggleState(list, id); return;
        case kStopTimesBox: {
            const bool on = getToggleState(list, id) != 0;
            settings.gpsStopTimesOn = on ? 1 : 0;
            if (on)
                for (int32_t r = 0; r < 3; ++r) {
                    // Ticking the box starts all three times afresh at one second: at 25 frames
                    // per second an earlier 300 becomes 25. stopFrames has to be set before
                    // showRows, which stores and displays what it finds there.
                    stopFrames[r] = oneSecond(frameRate);
                    setKnobValue(window, list, kTimeRows[r].knob, stopFrames[r]);
                }
            showRows(on);
            return;
        }
        case kCountField: {
            // No more than 2500 points, and no more than the track has; a
            // minus sign or an empty field reads 0.
            const int32_t typed = parseIntClamped(gpsTargetCountText, 0, 1 << 30);
            // With 5000 typed, a track of 3000 points gives 2500 and one of 800 gives 800. The
            // result is written back so that the field and the buffer hold the number that really
            // applies.
            const int32_t count = std::min({typed, kMaxTargetCount, std::max(pointCount, 0)});
            copyText(gpsTargetCountText, kGpsTargetCountCapacity, decimal(count));
            redrawControl(kCountField);
            return;
        }
        case kOkId: frame.finish(0); return;
        case kCancelId: frame.finish(1); return;
        default: break;
        }
        const int32_t r = rowOfId(id);
        if (r < 0) return;
        const TimeRow& row = kTimeRows[r];
        int32_t frames = stopFrames[r];
        // The typed text is read from the row's own buffer and limited to the knob's range.
        if (id == row.field) frames = parseFrameTimeText(shown.timeTexts[r], 0, kMaxStopFrames);
        else if (id == row.minus) frames = std::max(frames - 1, 0);
        else if (id == row.plus) frames = std::min(frames + 1, kMaxStopFrames);
        else frames = getKnobValue(list, row.knob);   // a knob turn: its callback stored it already
        // A minus at 0 or a plus at 15000 changes nothing and ends here. A field goes on even with
        // an equal value, so that what was typed is replaced by the properly formatted time.
        if (id != row.field && frames == stopFrames[r] && id != row.knob) return;
        stopFrames[r] = frames;
        // Brings the other copies in line with stopFrames: a minus at 25 moves the knob to 24,
        // then the callback stores 24 in the settings and redraws the field.
        setKnobValue(window, list, row.knob, frames);
        callbacks[r](list->items, int32_t(row.knob), frames);
    });
    // Drops the pointers to the caller's settings and to the window before the frame closes, so a
    // later callback finds nothing to write to or draw on.
    shown = OpenDialog{};
    return frame.close(0);
}
