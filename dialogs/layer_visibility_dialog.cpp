// How one map layer shows on the globe: always, or fading in or out between
// two camera zoom positions, up to a maximum opacity. Zoom positions run
// 0-4645 on the camera zoom slider's scale, are shown as percentages
// (position / 46.45) and stored as 4645 minus the position.
#include "dialogs/dialog_frame.h"
#include "dialogs/settings_dialogs.h"

#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/project.h"

#include <algorithm>
#include <cstdio>

namespace {

// Edits one layer's mode, two zoom positions and maximum opacity as working copies in shown, and
// writes them to the project header only on Ok. The positions are turned round on reading and
// again on writing; in between, knobs, callbacks and texts use the slider's direction. Each
// callback stores its value and formats the field's text, drawing it only once shown has its
// window and list. The mode decides whether the position rows are enabled and whether they show a
// percentage or a placeholder, so a change of mode has to refresh both.
constexpr uint32_t kOkId = 100, kCancelId = 101, kTitleLabel = 102, kModeChoice = 116;
// The ids stand in the order minus, knob, plus, field, so the knob's number comes second although
// it is the lowest.
constexpr DialogFrame::NumberRow kMaximumRow{124, 123, 125, 126}, kStartRow{118, 117, 119, 127},
    kEndRow{121, 120, 122, 128};
constexpr int32_t kZoomScale = 4645;
constexpr double kPositionsPerPercent = 46.45;

struct OpenDialog {
    // Start and end are slider positions, not the stored form. They are changed freely while the
    // dialog runs, and Cancel simply drops them.
    int32_t mode = 0, start = 0, end = 0, maximum = 100;
    GuiWindow* window = nullptr;
    ControlList* list = nullptr;
    char16_t texts[3][20] = {};   // maximum, start, end
};
OpenDialog shown;

// Copies byte by byte, which is right only for ASCII; the callers pass digits, dots, dashes and
// percent signs. At most 19 characters fit before the terminator. The text is kept even when there
// is no window to draw in yet.
void showText(int32_t slot, uint32_t field, const char* utf8) {
    int32_t k = 0;
    for (; utf8[k] && k < 19; ++k) shown.texts[slot][k] = char16_t(utf8[k]);
    shown.texts[slot][k] = 0;
    if (!shown.window || !shown.list) return;
    const int32_t index = findControl(shown.list, field);
    if (index >= 0) drawControl(shown.window, shown.list->items, index);
}
// A zoom position as "24.99%", or the placeholder while the layer always shows.
void showPosition(int32_t slot, uint32_t field, int32_t position) {
    // Position 1161 gives 1161 / 46.45 = 24.99%. The placeholder replaces only the text; the
    // position itself is kept and reappears when the mode changes.
    char utf8[32];
    if (shown.mode == 0) std::snprintf(utf8, sizeof utf8, "--.--%%");
    else std::snprintf(utf8, sizeof utf8, "%.2f%%", position / kPositionsPerPercent);
    showText(slot, field, utf8);
}

// The four per-slot values of a group, in the header.
struct SlotFields {
    // These point into the header itself, so writing through them on Ok changes the project, and
    // the header must outlive the dialog.
    int16_t *mode, *start, *end, *maximum;
};
// Group 0 and the other group keep their values in different arrays. The slot is used as an index
// unchecked here; the dialog has already limited it to 0 to 2.
SlotFields slotFields(ProjectHeader& h, int32_t slot, int32_t group) {
    if (group == 0)
        return {&h.layerSelection3752[1][slot], &h.layerSelection3752[2][slot], &h.layerSelection3752[3][slot],
                &h.layerOptions158924[slot]};
    return {&h.layerSelection158896[1][slot], &h.layerSelection158896[2][slot], &h.layerSelection158896[3][slot],
            &h.layerOptions2444[slot]};
}

}  // namespace

// Takes a whole percentage and needs no look at the mode, as the maximum applies in every mode.
void setLayerMaxVisibility(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    shown.maximum = value;
    char utf8[32];
    std::snprintf(utf8, sizeof utf8, "%d%%", value);
    showText(0, kMaximumRow.field, utf8);
}
// The value is a slider position from 0 to 4645. Calling it again with the same value is how the
// dialog refreshes the text after a change of mode.
void setLayerFadeStart(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    shown.start = value;
    showPosition(1, kStartRow.field, value);
}
void setLayerFadeEnd(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    shown.end = value;
    showPosition(2, kEndRow.field, value);
}

int32_t LayerVisibilityDialog(ProjectHeader& header, int32_t slot, int32_t group, int32_t areaWidth,
                              int32_t areaHeight) {
    // A slot outside 0 to 2 is refused before the frame is opened and before shown is touched.
    if (slot < 0 || slot > 2) return -1;
    const SlotFields fields = slotFields(header, slot, group == 0 ? 0 : 1);
    // Values a damaged file may hold outside their ranges are read clamped.
    shown = OpenDialog{};
    shown.mode = *fields.mode >= 0 && *fields.mode <= 2 ? *fields.mode : 0;   // unknown: always visible
    // Clamping comes before the subtraction, so the result stays within the knob's range: a stored
    // 3484 gives 1161, a stored 5000 gives 0 and a stored -3 gives 4645.
    shown.start = kZoomScale - std::clamp<int32_t>(*fields.start, 0, kZoomScale);
    shown.end = kZoomScale - std::clamp<int32_t>(*fields.end, 0, kZoomScale);
    // The lowest maximum is 1, so a stored 0 is shown as 1% and is saved as 1 on Ok.
    shown.maximum = std::clamp<int32_t>(*fields.maximum, 1, 100);

    DialogFrame frame("layer visibility");
    frame.open();
    frame.place(460, 204, areaWidth, areaHeight);
    if (!frame.build(50)) return frame.close(0);
    ControlList* list = frame.controls();
    GuiWindow* window = frame.window();
    const int32_t x0 = frame.x(), y0 = frame.y();

    frame.addLabel(20, 5, 262, 26, kControlAlignLeft, kTitleLabel);
    struct Caption { uint32_t id; int32_t y; UiTextId text; };
    const Caption captions[] = {{1116, 46, 943}, {1125, 74, 948}, {1121, 102, 946}, {1123, 130, 947}};
    for (const Caption& c : captions) frame.addLabel(20, c.y, 170, 20, kControlAlignRight, c.id);
    addChoiceButton(list, x0 + 200, y0 + 46, 239, 24, kControlSmoothFade, kModeChoice, shown.mode, 3, 1, nullptr,
                    nullptr, nullptr, nullptr, popupFramePieces, 9, nullptr);
    renderChoiceButtonSkin(list, kModeChoice, uiText(kTextVisibilityModes), 3);
    frame.addNumberRow(200, 74, kMaximumRow, 1, 100, shown.maximum, setLayerMaxVisibility, shown.texts[0], 114,
                       kControlAlignRight | kControlFilterInteger);
    // The knob runs over positions while the field takes percentages, hence the decimal filter
    // here and the integer filter for the maximum.
    frame.addNumberRow(200, 102, kStartRow, 0, kZoomScale, shown.start, setLayerFadeStart, shown.texts[1], 114,
                       kControlAlignRight | kControlFilterDecimal);
    frame.addNumberRow(200, 130, kEndRow, 0, kZoomScale, shown.end, setLayerFadeEnd, shown.texts[2], 114,
                       kControlAlignRight | kControlFilterDecimal);
    frame.addButton(254, 166, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(348, 166, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    for (int32_t k = 0; k < list->count; ++k)
        if (list->items[k].type != kControlLabel) list->items[k].visible = 1;
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));

    frame.drawDialogBox();
    frame.drawPanel(10, 41, 438, 116);
    frame.drawPanel(249, 162, 199, 32);
    frame.drawTitle(kTitleLabel, uiText(kTextVisibilityTitle));
    if (GuiFont* font = dialogSkin.fonts[0])
        for (const Caption& c : captions) drawLabelText(window, list, c.id, uiText(c.text), font);
    // The callbacks are used here only to fill the three texts. shown.window is still null, so
    // nothing is drawn, and the null items do no harm because the callbacks ignore them.
    setLayerMaxVisibility(nullptr, kMaximumRow.knob, shown.maximum);
    setLayerFadeStart(nullptr, kStartRow.knob, shown.start);
    setLayerFadeEnd(nullptr, kEndRow.knob, shown.end);
    const auto enablePositions = [&] {
        // In mode 0 the layer always shows and the positions have no effect, so all eight controls
        // of the two rows are switched off; the maximum row stays usable.
        for (const DialogFrame::NumberRow& r : {kStartRow, kEndRow})
            for (uint32_t id : {r.minus, r.knob, r.plus, r.field})
                setControlDisabled(window, list, id, shown.mode == 0 ? 1 : 0);
    };
    enablePositions();
    // From here on the callbacks also redraw their fields.
    shown.window = window, shown.list = list;
    frame.show({kOkId, kCancelId, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125});

    struct Row { DialogFrame::NumberRow ids; int32_t minimum, maximum; ControlValueCallback callback; int32_t* value; };
    // The order must match the slots of shown.texts, because the handler reads the typed text of
    // row r from shown.texts[r].
    const Row rows[] = {{kMaximumRow, 1, 100, setLayerMaxVisibility, &shown.maximum},
                        {kStartRow, 0, kZoomScale, setLayerFadeStart, &shown.start},
                        {kEndRow, 0, kZoomScale, setLayerFadeEnd, &shown.end}};
    frame.run([&](const GuiEvent& e) {
        if (e.control < 0) return;
        const uint32_t id = list->items[e.control].id;
        if (id == kModeChoice) {
            // The mode has to be stored first, as the two calls after it choose between percentage
            // and placeholder by it.
            shown.mode = getChoiceValue(list, id);
            setLayerFadeStart(nullptr, kStartRow.knob, shown.start);
            setLayerFadeEnd(nullptr, kEndRow.knob, shown.end);
            enablePositions();
            return;
        }
        // The positions are turned back into the stored form, 1161 into 3484, and are saved in
        // mode 0 as well, so they are there again for a later change. Nothing exceeds 4645, so the
        // casts to int16_t lose nothing.
        if (id == kOkId) {
            *fields.mode = int16_t(shown.mode);
            *fields.start = int16_t(kZoomScale - shown.start);
            *fields.end = int16_t(kZoomScale - shown.end);
            *fields.maximum = int16_t(shown.maximum);
            return frame.finish(0);
        }
        if (id == kCancelId) return frame.finish(1);
        for (int32_t r = 0; r < 3; ++r) {
            const Row& row = rows[r];
            const auto typed = [&] {
                // The maximum is read as a plain number, the other two as percentages scaled to
                // positions: 20 stands for 20 * 46.45 = 929.
                return r == 0 ? parseIntClamped(shown.texts[0], 1, 100)
                              : parseScaledIntClamped(shown.texts[r], kPositionsPerPercent, 0, kZoomScale);
            };
            if (frame.answerNumberRow(id, row.ids, *row.value, row.minimum, row.maximum, typed, row.callback)) return;
        }
    });
    // The choice button's pictures are released while the list still exists, before the frame is
    // closed.
    freeControlBitmaps(list, kModeChoice);
    shown = OpenDialog{};
    return frame.close(0);
}
