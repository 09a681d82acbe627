// The codec chooser of an AVI movie: the encoders the caller lists in one
// choice button (the toolkit's scrolling list when it is long) and the
// quality in six steps, Ok and Cancel, in the movie-options dialog's style.
#include "dialogs/dialog_frame.h"
#include "dialogs/settings_dialogs.h"

#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"

namespace {

constexpr uint32_t kOkId = 100, kCancelId = 101, kTitleLabel = 102;
constexpr uint32_t kCodecCaption = 103, kQualityCaption = 104, kCodecChoice = 105, kQualityChoice = 106;
// kCodecText serves both as the dialog's title and as the caption of the codec row.
constexpr UiTextId kCodecText = 734, kQualityText = 732, kQualityEntries = 733;
constexpr int32_t kWidth = 436, kHeight = 160;

// An index that does not fit the list falls back to the first entry: with 6 entries, 6 and -1 both
// give 0.
int32_t inList(int32_t value, int32_t count) { return value >= 0 && value < count ? value : 0; }

}  // namespace

// Returns -1 for unusable arguments. The choices are kept in local copies and written back only on
// Ok, so cancelling leaves the caller's values as they were.
int32_t CodecChooserDialog(const char16_t* codecEntries, int32_t codecCount, int32_t* codecIndex,
                           int32_t* qualityStep, int32_t areaWidth, int32_t areaHeight) {
    if (!codecEntries || codecCount <= 0 || !codecIndex || !qualityStep) return -1;
    int32_t codec = inList(*codecIndex, codecCount);
    int32_t quality = inList(*qualityStep, kCodecQualitySteps);

    DialogFrame frame("codec chooser");
    frame.open();
    frame.place(kWidth, kHeight, areaWidth, areaHeight);
    if (!frame.build(12)) return frame.close(0);
    ControlList* list = frame.controls();
    GuiWindow* window = frame.window();
    // The choice buttons go into the list directly and need the frame's origin added; labels and
    // buttons added through the frame are given dialog coordinates.
    const int32_t x0 = frame.x(), y0 = frame.y();

    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleLabel);
    frame.addLabel(20, 53, 170, 23, kControlAlignRight, kCodecCaption);
    frame.addLabel(20, 81, 170, 23, kControlAlignRight, kQualityCaption);
    // The value here is only the choice shown at the start; later changes go to codec and quality.
    struct ChoiceRow { uint32_t id; int32_t y, value, count; const char16_t* entries; };
    const ChoiceRow choices[] = {{kCodecChoice, 51, codec, codecCount, codecEntries},
                                 {kQualityChoice, 79, quality, kCodecQualitySteps, uiText(kQualityEntries)}};
    for (const ChoiceRow& c : choices) {
        addChoiceButton(list, x0 + 200, y0 + c.y, 215, 24, kControlSmoothFade, c.id, c.value, c.count, 1, nullptr,
                        nullptr, nullptr, nullptr, popupFramePieces, 9, nullptr);
        renderChoiceButtonSkin(list, c.id, c.entries, c.count);
    }
    frame.addButton(230, 121, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(324, 121, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));
    frame.showControls({kOkId, kCancelId, kCodecChoice, kQualityChoice});

    frame.drawDialogBox();
    frame.drawPanel(10, 41, 414, 72);
    frame.drawPanel(225, 117, 199, 32);
    frame.drawTitle(kTitleLabel, uiText(kCodecText));
    // Without this font the two captions are left out and the dialog still runs.
    if (GuiFont* font = dialogSkin.fonts[1]) {
        drawLabelText(window, list, kCodecCaption, uiText(kCodecText), font);
        drawLabelText(window, list, kQualityCaption, uiText(kQualityText), font);
    }
    frame.show({kOkId, kCancelId, kCodecChoice, kQualityChoice});

    frame.run([&](const GuiEvent& e) {
        // The event's control is an index into list->items, not a control id, so a negative one
        // has to be dropped before the lookup below.
        if (e.control < 0) return;
        const uint32_t id = list->items[e.control].id;
        switch (id) {
        case kCodecChoice: codec = getChoiceValue(list, id); return;
        case kQualityChoice: quality = getChoiceValue(list, id); return;
        case kOkId:
            *codecIndex = codec;
            *qualityStep = quality;
            frame.finish(0);
            return;
        case kCancelId: frame.finish(1); return;
        default: return;
        }
    });
    // The choice buttons' bitmaps are freed while the frame is still open, since the list holding
    // them comes from it. The early return above has none to free, as nothing was rendered yet.
    for (const ChoiceRow& c : choices) freeControlBitmaps(list, c.id);
    return frame.close(0);
}
