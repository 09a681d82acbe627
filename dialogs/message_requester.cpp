// The message requester: the program's own message box, drawn into the main
// window, with one to three buttons and an optional "Do not show again" tick.
#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"

#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/shown_box.h"

#include <algorithm>

namespace {

// Measures the text first, because its height decides how far the box grows, and the box must be
// placed before anything is added or drawn. The flags then choose the buttons, their panel, the
// icon, the title and the tick. Everything below the text is shifted by the same extra height. The
// event handler answers 1, 2 or 4 for the first, second or third button, and 9 for the first
// button with the tick set.
constexpr int32_t kBoxWidth = 460, kBoxHeight = 223;
constexpr int32_t kTextWidth = 295, kTextX = 137, kTextY = 51;
// Up to this height the text fits the box as it is; beyond it the box grows.
constexpr int32_t kTextRoom = 100;
constexpr uint32_t kTitleId = 103, kFirstId = 100, kSecondId = 101, kThirdId = 102, kTickId = 104;
constexpr UiTextId kUiTextRetry = 67, kUiTextInformation = 557, kUiTextWarning = 558, kUiTextErrorMessage = 559,
                   kUiTextDontShowAgain = 560;

struct Layout {
    int32_t buttons;            // 1, 2 or 3
    UiTextId captions[3];
    int32_t panelX, panelWidth; // the button-row panel
};

// The three-button flag wins over the two-button flag, and without either there is one button,
// Retry unless kMessageOk is set. Each panel ends at the same right edge: 155 + 293, 249 + 199 and
// 343 + 105 are all 448.
Layout layoutFor(int32_t flags) {
    Layout l{};
    if (flags & kMessageThreeButtons) l = {3, {kUiTextYes, kUiTextNo, kUiTextCancel}, 155, 293};
    else if (flags & kMessageTwoButtons)
        l = {2, {flags & kMessageYesNo ? kUiTextYes : kUiTextOk, flags & kMessageYesNo ? kUiTextNo : kUiTextCancel, 0},
             249, 199};
    else l = {1, {flags & kMessageOk ? kUiTextOk : kUiTextRetry, 0, 0}, 343, 105};
    // The tick sits at the left of the button row, so the panel is widened to start at 10; its
    // right edge stays at 448.
    if (flags & kMessageDontAskAgain) l.panelX = 10, l.panelWidth = 438;
    return l;
}

}  // namespace

int32_t MessageRequester(const char16_t* text, int32_t flags, int32_t areaWidth, int32_t areaHeight) {
    if (!text) text = u"";
    const ShownBox shown(text);
    DialogFrame frame("message");
    frame.open();
    GuiFont* textFont = dialogSkin.fonts[1];
    // Without a font the box still opens with its buttons, but no message text is drawn; 13 merely
    // stands in for the height.
    const int32_t lineHeight = textFont ? wrapLineHeight(textFont) : 13;
    const int32_t textHeight = textFont ? measureWrappedTextHeight(text, textFont, kTextWidth) : lineHeight;
    int32_t extra = std::max(textHeight - kTextRoom, 0);
    // A long text grows the box only as far as the area allows, so that the
    // buttons stay reachable; the text then stops at the last line that fits.
    extra = std::max(std::min(extra, areaHeight - kBoxHeight), 0);
    const int32_t textLimit = std::min(textHeight, kTextRoom + extra);
    frame.place(kBoxWidth, kBoxHeight + extra, areaWidth, areaHeight);
    if (!frame.build(10)) return frame.close(0);

    const Layout layout = layoutFor(flags);
    const uint32_t ids[3] = {kFirstId, kSecondId, kThirdId};
    const int32_t buttonY = 184 + extra;
    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleId);
    for (int32_t k = 0; k < layout.buttons; ++k) {
        // Buttons are placed from the right, 94 apart, with the last one at 348: three stand at
        // 160, 254 and 348, two at 254 and 348.
        frame.addButton(348 - 94 * (layout.buttons - 1 - k), buttonY, kDialogButtonWidth, kDialogButtonHeight, ids[k]);
        frame.showControls({ids[k]});
        frame.renderButton(ids[k], uiText(layout.captions[k]));
    }
    if (flags & kMessageDontAskAgain) {
        frame.addCheckBox(17, buttonY, kTickId, 0);
        frame.showControls({kTickId});
    }

    GuiWindow* w = frame.window();
    const int32_t x = frame.x(), y = frame.y();
    frame.drawDialogBox();
    frame.drawPanel(10, 41, 438, 136 + extra);
    frame.drawPanel(layout.panelX, 181 + extra, layout.panelWidth, 32);
    frame.drawInsetBox(17, 47, 101, 101);
    // Information takes precedence over warning, and a message with neither flag is an error. The
    // title below follows the same order, so icon and title agree.
    const int32_t icon = flags & kMessageInformation ? kInformationIcon
                         : flags & kMessageWarning   ? kWarningIcon
                                                     : kErrorIcon;
    if (dialogSkin.messageIcons[icon]) blitImage(w, dialogSkin.messageIcons[icon], x + 34, y + 61, 68, 73, kImageRgb, nullptr);
    const UiTextId title = flags & kMessageInformation ? kUiTextInformation
                           : flags & kMessageWarning   ? kUiTextWarning
                                                       : kUiTextErrorMessage;
    frame.drawTitle(kTitleId, uiText(title));
    if (textFont) {
        if (flags & kMessageDontAskAgain) drawWindowText(w, uiText(kUiTextDontShowAgain), textFont, x + 47, y + 192 + extra, 0);
        drawWrappedWindowText(w, text, textFont, x + kTextX, y + kTextY, kTextWidth, textLimit, 0);
    }
    frame.show({kFirstId, kSecondId, kThirdId});

    frame.run([&](const GuiEvent& e) {
        if (e.control < 0) return;
        const Control& c = frame.controls()->items[e.control];
        // A click on the tick ends here; its state is read only when the first button is pressed.
        if (c.type != kControlPushButton) return;
        if (c.id == kFirstId) {
            // The flag is tested first because the tick control exists only when it is set. With
            // the second or third button the tick is ignored.
            const bool ticked = (flags & kMessageDontAskAgain) && getToggleState(frame.controls(), kTickId) == 1;
            frame.finish(ticked ? 9 : 1);
        } else if (c.id == kSecondId) {
            frame.finish(2);
        } else if (c.id == kThirdId) {
            frame.finish(4);
        }
    });
    return frame.close(flags & kMessageKeepScreen ? 1 : 0);
}
