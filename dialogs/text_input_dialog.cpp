// The text input dialog: four lines and one further text, each in a field of
// its own, edited in working buffers and handed back on Ok.
#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"

#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"

#include <algorithm>

namespace {

constexpr uint32_t kTitleId = 102, kOkId = 100, kCancelId = 101, kFirstFieldId = 105;
constexpr int32_t kFieldCapacity = 40;   // a field holds at most 39 characters
constexpr UiTextId kUiTextTextInput = 922;

// Copies a zero-terminated text into capacity units, cut to fit, terminated.
void copyCut(char16_t* to, int32_t capacity, const char16_t* from) {
    if (!to || capacity <= 0) return;
    int32_t n = 0;
    if (from)
        for (; n < capacity - 1 && from[n]; ++n) to[n] = from[n];
    to[n] = 0;
}

}  // namespace

int32_t TextInputDialog(char16_t* const texts[kTextInputFields], const int32_t capacities[kTextInputFields],
                        int32_t areaWidth, int32_t areaHeight) {
    static char16_t work[kTextInputFields][kTextInputWorkUnits];
    DialogFrame frame("text input");
    frame.open();
    for (int32_t k = 0; k < kTextInputFields; ++k) copyCut(work[k], kTextInputWorkUnits, texts[k]);
    frame.place(360, 233, areaWidth, areaHeight);
    if (!frame.build(20)) return frame.close(0);

    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleId);
    frame.addButton(154, 194, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(248, 194, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    const uint8_t* fill = dialogSkin.insetFill;
    const uint32_t fillColour = uint32_t(fill[0]) << 16 | uint32_t(fill[1]) << 8 | fill[2];
    for (int32_t k = 0; k < kTextInputFields; ++k)
        addTextField(frame.controls(), frame.x() + 23, frame.y() + 50 + 28 * k, 319, 16, kControlAlignLeft,
                     kFirstFieldId + k, work[k], kFieldCapacity, dialogSkin.fonts[0], 0x202020, fillColour,
                     dialogSkin.insetFramePieces, 8);
    frame.showControls({kOkId, kCancelId, 105, 106, 107, 108, 109});
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));

    frame.drawDialogBox();
    frame.drawPanel(10, 41, 338, 144);
    frame.drawPanel(149, 190, 199, 32);
    frame.drawTitle(kTitleId, uiText(kUiTextTextInput));
    frame.show({kOkId, kCancelId});

    // As if the further text had just been left with Tab: the toolkit's Tab
    // rule wraps round and starts editing the first line.
    frame.window()->focusRow = findControl(frame.controls(), kFirstFieldId + kTextInputFields - 1);

    frame.run([&](const GuiEvent& e) {
        if (e.control < 0) return;
        const Control& c = frame.controls()->items[e.control];
        if (c.type != kControlPushButton) return;
        if (c.id == kOkId) {
            for (int32_t k = 0; k < kTextInputFields; ++k) copyCut(texts[k], capacities[k], work[k]);
            frame.finish(0);
        } else if (c.id == kCancelId) {
            frame.finish(1);
        }
    });
    frame.window()->focusRow = -1;
    return frame.close(0);
}
