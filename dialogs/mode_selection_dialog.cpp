// The mode selection of a new project: easy assist or expert mode, globe or
// flat map, each a pair of picture buttons with a description beside it.
#include "dialogs/dialog_frame.h"
#include "dialogs/settings_dialogs.h"

#include "files/settings.h"
#include "files/ui_text.h"
#include "gui/draw.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "project/project.h"

namespace {

// Lets the user choose two independent options, assist mode and map shape, through two pairs of
// picture buttons. The dialog places its controls, paints the static panels and texts once, then
// runs an event loop in which picture clicks change just two local variables. Ok copies both into
// the settings and the project header; Cancel leaves the two objects as they were.
constexpr uint32_t kOkId = 100, kCancelId = 101, kTitleId = 103;
constexpr uint32_t kEasyId = 104, kExpertId = 105, kGlobeId = 106, kFlatId = 107;
constexpr UiTextId kTitleText = 1055, kModeHeading = 1056, kMapHeading = 1057, kFirstDescription = 1058;

// The plain picture goes into the first picture slot and the lit one into the five after it.
// groupIndex is the place within a pair, 0 for the upper button and 1 for the lower.
void addPictureButton(DialogFrame& frame, int32_t y, uint32_t id, bool checked, int32_t groupIndex,
                      ModePicture subject) {
    const uint8_t* plain = modePicture(subject, false);
    const uint8_t* lit = modePicture(subject, true);
    addRadioButton(frame.controls(), frame.x() + 23, frame.y() + y, kModePictureSize, kModePictureSize,
                   kControlSmoothFade, id, checked ? 1 : 0, groupIndex, 2, plain, lit, lit, lit, lit, lit, nullptr);
}

}  // namespace

int32_t ModeSelectionDialog(SettingsBlock& settings, ProjectHeader& header, int32_t areaWidth, int32_t areaHeight) {
    // The stored values are reduced to 0 or 1 in different ways: easy assist needs exactly 1,
    // while a nonzero map value counts as flat. A stored 5 in both therefore opens as expert mode
    // with the flat map.
    int32_t modeChoice = settings.newProjectEasyAssist == 1 ? 1 : 0;
    int32_t mapChoice = settings.newProjectFlatMap == 0 ? 0 : 1;

    DialogFrame frame("mode selection");
    frame.open();
    frame.place(527, 680, areaWidth, areaHeight);
    if (!frame.build(20)) return frame.close(0);

    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleId);
    frame.addButton(321, 640, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(415, 640, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    addPictureButton(frame, 73, kEasyId, modeChoice == 1, 0, kModeEasyAssist);
    addPictureButton(frame, 205, kExpertId, modeChoice != 1, 1, kModeExpert);
    addPictureButton(frame, 369, kGlobeId, mapChoice == 0, 0, kModeGlobe);
    addPictureButton(frame, 501, kFlatId, mapChoice != 0, 1, kModeFlatMap);
    frame.showControls({kOkId, kCancelId, kEasyId, kExpertId, kGlobeId, kFlatId});
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));

    frame.drawDialogBox();
    frame.drawTitle(kTitleId, uiText(kTitleText));
    GuiWindow* w = frame.window();
    const int32_t x0 = frame.x(), y0 = frame.y();
    for (int32_t panel = 0; panel < 2; ++panel) {
        const int32_t top = panel == 0 ? 41 : 337;
        frame.drawPanel(10, top, 505, 291, true);
        // The boxes start 6 pixels above and left of the pictures: 41 + 26 = 67 against the
        // picture at 73, and 337 + 26 = 363 against 369.
        frame.drawInsetBox(17, top + 26, 128, 128);
        frame.drawInsetBox(17, top + 158, 128, 128);
    }
    if (dialogSkin.fonts[0]) {
        drawWindowText(w, uiText(kModeHeading), dialogSkin.fonts[0], x0 + 20, y0 + 48, 0);
        drawWindowText(w, uiText(kMapHeading), dialogSkin.fonts[0], x0 + 20, y0 + 344, 0);
    }
    if (dialogSkin.fonts[1]) {
        // These repeat the picture rows, and the text ids run on from kFirstDescription in the
        // same order, so moving or reordering a button means changing both places.
        const int32_t rows[4] = {73, 205, 369, 501};
        for (int32_t k = 0; k < 4; ++k)
            drawWrappedWindowText(w, uiText(kFirstDescription + k), dialogSkin.fonts[1], x0 + 158, y0 + rows[k], 346,
                                  126, 0);
    }
    frame.drawPanel(316, 637, 199, 32);
    frame.show({kOkId, kCancelId});

    frame.run([&](const GuiEvent& e) {
        // A click counts when the left button is released, and the index is checked before it is
        // used to reach the control.
        if (e.control < 0 || e.code != kGuiEventLeftUp) return;
        switch (frame.controls()->items[e.control].id) {
        case kEasyId: modeChoice = 1; break;
        case kExpertId: modeChoice = 0; break;
        case kGlobeId: mapChoice = 0; break;
        case kFlatId: mapChoice = 1; break;
        case kOkId:
            settings.newProjectEasyAssist = modeChoice;
            header.easyAssist = uint8_t(modeChoice);
            settings.newProjectFlatMap = mapChoice;
            header.flatMapMode = int16_t(mapChoice);
            frame.finish(1);
            break;
        case kCancelId: frame.finish(2); break;
        default: break;
        }
    });
    return frame.close(0);
}
