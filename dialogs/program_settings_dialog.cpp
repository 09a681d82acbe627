// The program settings: safe area, coordinate format, graphics quality,
// camera preview calculation, language and quick help, internet access,
// rotary control mode, editor view size and colour scheme. The controls
// change working copies; Ok writes them back.
#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"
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
#include <cstdio>

// Lays out a modal settings dialog from constant tables of rows, runs it, and copies the controls'
// states into the settings block when Ok is answered. The arrays of start values in
// ProgramSettingsDialog are paired with kChoices and kToggles by index, so their orders must stay
// in step. The safe-area size lives in the file-wide safeArea, because the knob reports through a
// plain function that can't see the dialog's locals. A changed language sets
// layoutRebuildRequested and finishes with 2 instead of 0; Cancel finishes with 1.
int32_t layoutRebuildRequested = 0;

namespace {

constexpr uint32_t kOkId = 100, kCancelId = 101, kTitleId = 102;
constexpr uint32_t kSafeAreaToggle = 118, kSizeKnob = 119, kMinusId = 120, kPlusId = 121, kSizeField = 130;
constexpr uint32_t kQuickHelpToggle = 108, kInternetToggle = 128, kMaxViewToggle = 129;
constexpr uint32_t kCoordinateChoice = 122, kPreviewQualityChoice = 123, kOutputQualityChoice = 124;
constexpr uint32_t kPreviewCalcChoice = 125, kCalcModeChoice = 126, kKnobModeChoice = 127, kLanguageChoice = 115;
constexpr uint32_t kSchemeChoice = 131;
constexpr int32_t kMinSafeArea = 5, kMaxSafeArea = 25;
constexpr UiTextId kUiTextRestart = 48, kUiTextOn = 83, kUiTextOff = 84, kUiTextPercent = 510;

// The text named by entries covers the whole list of a button: it goes to renderChoiceButtonSkin
// as one text together with count. Two rows may share it, as both quality rows do with 705. count
// also limits the start value to 0 .. count - 1.
struct Choice { int32_t y; uint32_t labelId, id; UiTextId label, entries; int32_t count; };
const Choice kChoices[] = {
    {149, 1123, kCoordinateChoice, 698, 699, 3}, {205, 1126, kPreviewQualityChoice, 703, 705, 3},
    {233, 1127, kOutputQualityChoice, 704, 705, 3}, {289, 1129, kPreviewCalcChoice, 709, 710, 3},
    {317, 1130, kCalcModeChoice, 711, 712, 2},   {373, 1114, kLanguageChoice, 680, 681, 5},
    {513, 1132, kKnobModeChoice, 714, 715, 2},   {625, 1137, kSchemeChoice, 87, 88, 2},
};
struct Toggle { int32_t y; uint32_t labelId, id; UiTextId label; };
const Toggle kToggles[] = {
    {65, 1120, kSafeAreaToggle, 694}, {401, 1108, kQuickHelpToggle, 682},
    {457, 1134, kInternetToggle, 717}, {569, 1136, kMaxViewToggle, 719},
};
struct Section { int32_t y; uint32_t id; UiTextId text; };
const Section kSections[] = {{45, 1119, 693}, {129, 1124, 697}, {185, 1125, 700}, {269, 1128, 708}, {353, 109, 679},
                             {437, 1133, 716}, {493, 1131, 713}, {549, 1135, 718}, {605, 1138, 86}};

// The open dialog's size, list and field, for the knob's callback.
struct SafeAreaState {
    // Overwritten from the settings at each opening, before the number row is built, so the 10
    // doesn't reach the screen.
    int32_t size = 10;
    // Both pointers are set while the painted dialog is running and null otherwise;
    // setSafeAreaSize uses that to decide whether it may draw.
    GuiWindow* window = nullptr;
    ControlList* list = nullptr;
    // The size field is built on this buffer: formatSafeArea writes it for display, and the
    // field's event reads the typed text back from it.
    char16_t text[16] = {};
};
SafeAreaState safeArea;

// Turns the size into the field's text, 10 into "10%". The output is plain ASCII, so widening it
// byte by byte to char16_t is enough.
void formatSafeArea() {
    char utf8[32];
    std::snprintf(utf8, sizeof utf8, "%d%%", safeArea.size);
    const char16_t* pattern = uiText(kUiTextPercent);
    (void)pattern;   // "%d%%" in every language
    int32_t k = 0;
    // Stopping at 15 units keeps the last of the 16 for the terminator.
    for (; utf8[k] && k < 15; ++k) safeArea.text[k] = char16_t(utf8[k]);
    safeArea.text[k] = 0;
}

}  // namespace

// The knob's callback, also called by setSize for the buttons and the field. The text is formatted
// before the redraw because the field shows the buffer, not the number. It leaves the knob's own
// position alone.
void setSafeAreaSize(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    safeArea.size = value;
    formatSafeArea();
    // Without an open, painted dialog the value and text are still updated, and just the drawing
    // is left out.
    if (!safeArea.window || !safeArea.list) return;
    const int32_t k = findControl(safeArea.list, kSizeField);
    if (k >= 0) drawControl(safeArea.window, safeArea.list->items, k);
}

int32_t ProgramSettingsDialog(SettingsBlock& settings, int32_t areaWidth, int32_t areaHeight) {
    DialogFrame frame("program settings");
    frame.open();
    // A stored 40 opens as 25, and Ok then writes 25 back even if the user touched nothing.
    safeArea.size = std::clamp<int32_t>(settings.safeAreaPercent, kMinSafeArea, kMaxSafeArea);
    // Same order as kChoices; a new row there needs its value at the same index here.
    const int32_t choiceValues[] = {settings.coordinateFormat,   settings.previewQuality, settings.outputQuality,
                                    settings.previewCalculation, settings.calculationMode, settings.language,
                                    settings.knobMode,           settings.colourScheme};
    // Same order as kToggles. The internet entry is inverted, since the setting says "off" while
    // the toggle says "on": a stored 1 shows as off, other values as on.
    const int32_t toggleValues[] = {settings.showSafeArea != 0, settings.quickHelp != 0, settings.internetOff != 1,
                                    settings.maximumEditorView != 0};
    frame.place(458, 700, areaWidth, areaHeight);
    if (!frame.build(80)) return frame.close(0);
    ControlList* list = frame.controls();
    GuiWindow* window = frame.window();
    const int32_t x0 = frame.x(), y0 = frame.y();

    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleId);
    for (const Section& s : kSections) frame.addLabel(20, s.y, 262, 19, kControlAlignLeft, s.id);
    for (const Toggle& t : kToggles) frame.addLabel(20, t.y + 2, 170, 23, kControlAlignRight, t.labelId);
    for (const Choice& c : kChoices) frame.addLabel(20, c.y + 2, 170, 23, kControlAlignRight, c.labelId);
    frame.addLabel(20, 95, 170, 23, kControlAlignRight, 1121);
    // The number row below is handed this buffer as its field's text, so it has to be filled
    // first.
    formatSafeArea();
    frame.addNumberRow(200, 95, {kMinusId, kSizeKnob, kPlusId, kSizeField}, kMinSafeArea, kMaxSafeArea, safeArea.size,
                       setSafeAreaSize, safeArea.text, 114, kControlFilterInteger | kControlAlignRight);
    for (size_t k = 0; k < std::size(kChoices); ++k) {
        const Choice& c = kChoices[k];
        // A stored value outside the list would select an entry that doesn't exist: with three
        // entries, 7 opens as 2 and -1 as 0.
        const int32_t value = std::clamp(choiceValues[k], 0, c.count - 1);
        addChoiceButton(list, x0 + 200, y0 + c.y, 239, 24, kControlSmoothFade, c.id, value, c.count, 1, nullptr,
                        nullptr, nullptr, nullptr, popupFramePieces, 9, nullptr);
        renderChoiceButtonSkin(list, c.id, uiText(c.entries), c.count);
    }
    const uint8_t* const* icons = dialogSkin.checkMarkIcons;
    for (size_t k = 0; k < std::size(kToggles); ++k) {
        const Toggle& t = kToggles[k];
        addToggle(list, x0 + 200, y0 + t.y, 239, 24, kControlSmoothFade, t.id, toggleValues[k], nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr);
        frame.renderToggle(t.id, uiText(kUiTextOff), uiText(kUiTextOn), icons, icons + 3);
    }
    frame.addButton(252, 661, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(346, 661, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    // Labels are passed over because their texts are written separately by the drawLabelText calls
    // below.
    for (int32_t k = 0; k < list->count; ++k)
        if (list->items[k].type != kControlLabel) list->items[k].visible = 1;
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));

    drawTranslucentBox(window, x0, y0, 458, 700, 36, 37, 37, 37, 255, 3, dialogSkin.dialogFramePieces);
    // One panel for each entry of kSections, starting 4 pixels above its heading (45 gives 41). A
    // panel with one row is 52 high and one with two rows 80, so moving or adding a row means
    // changing both tables.
    const int32_t sectionTops[9][2] = {{41, 80}, {125, 52}, {181, 80}, {265, 80}, {349, 80},
                                       {433, 52}, {489, 52}, {545, 52}, {601, 52}};
    for (const auto& s : sectionTops) frame.drawPanel(10, s[0], 436, s[1], true);
    frame.drawPanel(247, 657, 199, 32);
    frame.drawTitle(kTitleId, uiText(kTextProgramSettingsTitle));
    if (dialogSkin.fonts[0])
        for (const Section& s : kSections) drawLabelText(window, list, s.id, uiText(s.text), dialogSkin.fonts[0]);
    if (dialogSkin.fonts[1]) {
        for (const Toggle& t : kToggles) drawLabelText(window, list, t.labelId, uiText(t.label), dialogSkin.fonts[1]);
        for (const Choice& c : kChoices) drawLabelText(window, list, c.labelId, uiText(c.label), dialogSkin.fonts[1]);
        drawLabelText(window, list, 1121, uiText(kTextSizeCaption), dialogSkin.fonts[1]);
    }
    // Set after the box, panels and texts are drawn, so an earlier call of setSafeAreaSize can't
    // paint into a half-built dialog.
    safeArea.window = window, safeArea.list = list;
    frame.show({kOkId, kCancelId});

    // Moves value, text, field and knob together. A turn of the knob needs just the callback, but
    // the buttons and the field must also bring the knob along.
    const auto setSize = [&](int32_t size) {
        setSafeAreaSize(nullptr, kSizeKnob, size);
        setKnobValue(window, list, kSizeKnob, size);
    };
    frame.run([&](const GuiEvent& e) {
        if (e.control < 0) return;
        switch (list->items[e.control].id) {
        // The typed text is read with the limits 5 and 25, and setSize then rewrites the field,
        // which restores the percent sign.
        case kSizeField: setSize(parseIntClamped(safeArea.text, kMinSafeArea, kMaxSafeArea)); break;
        case kMinusId: if (safeArea.size > kMinSafeArea) setSize(safeArea.size - 1); break;
        case kPlusId: if (safeArea.size < kMaxSafeArea) setSize(safeArea.size + 1); break;
        // Nothing has been written to the settings up to here, so leaving is all that Cancel has
        // to do.
        case kCancelId: frame.finish(1); break;
        case kOkId: {
            settings.quickHelp = getToggleState(list, kQuickHelpToggle);
            settings.knobMode = getChoiceValue(list, kKnobModeChoice);
            settings.showSafeArea = int16_t(getToggleState(list, kSafeAreaToggle));
            settings.safeAreaPercent = int16_t(safeArea.size);
            settings.coordinateFormat = int16_t(getChoiceValue(list, kCoordinateChoice));
            settings.previewQuality = getChoiceValue(list, kPreviewQualityChoice);
            settings.outputQuality = getChoiceValue(list, kOutputQualityChoice);
            settings.previewCalculation = int16_t(getChoiceValue(list, kPreviewCalcChoice));
            settings.calculationMode = int16_t(getChoiceValue(list, kCalcModeChoice));
            // Undoes the inversion made at opening: toggle on (1) stores 0, toggle off stores 1.
            settings.internetOff = 1 - getToggleState(list, kInternetToggle);
            settings.maximumEditorView = getToggleState(list, kMaxViewToggle);
            int32_t result = 0;
            const int32_t scheme = getChoiceValue(list, kSchemeChoice);
            // Compared with the stored value, not the clamped one shown at opening: a stored 5
            // opens as 1, and a plain Ok then counts as a change and shows the message.
            if (scheme != settings.colourScheme) {
                MessageRequester(uiText(kUiTextRestart), kMessageInformation | kMessageOk, mainWindowRecord.mainWindow
                                 ? mainWindowRecord.mainWindow->width : areaWidth,
                                 mainWindowRecord.mainWindow ? mainWindowRecord.mainWindow->height : areaHeight);
                settings.colourScheme = scheme;
            }
            const int32_t language = getChoiceValue(list, kLanguageChoice);
            // The comparison needs the old language, so the new one is stored last. The result 2
            // and the flag go together.
            if (language != settings.language) {
                layoutRebuildRequested = 1;
                result = 2;
                settings.language = language;
            }
            frame.finish(result);
            break;
        }
        default: break;
        }
    });
    // The choice buttons' bitmaps are released while the frame's control list still exists, so
    // this must stay ahead of close.
    for (const Choice& c : kChoices) freeControlBitmaps(list, c.id);
    // Cleared before the frame closes, so that a later setSafeAreaSize doesn't draw through
    // pointers to a closed dialog.
    safeArea.window = nullptr, safeArea.list = nullptr;
    return frame.close(0);
}
