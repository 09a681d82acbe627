// Which attributes a paste of a copied camera point carries over: its timing,
// camera position, camera view and (unless easy assist makes the camera
// track) sun position. Each tick is written into the paste mask at once, so
// Cancel keeps the choice and only skips the paste.
#include "dialogs/dialog_frame.h"
#include "dialogs/settings_dialogs.h"

#include "files/settings.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "project/header_fields.h"
#include "project/project.h"

namespace {

constexpr uint32_t kOkId = 100, kCancelId = 101, kTitleLabel = 1100, kFirstBox = 121;
constexpr int32_t kWidth = 220;

// A group: its name and the captions of its three boxes (globe, flat map).
struct Group {
    UiTextId name;
    UiTextId captions[3][2];
};
const Group kGroups[4] = {
    {986, {{127, 127}, {307, 307}, {309, 309}}},   // camera point
    {987, {{315, 312}, {316, 313}, {317, 317}}},   // camera position
    {988, {{318, 318}, {319, 319}, {320, 320}}},   // camera view
    {989, {{363, 363}, {364, 364}, {366, 366}}},   // sun position
};

}  // namespace

int32_t CopyPasteDialog(SettingsBlock& settings, const ProjectHeader& header, int32_t areaWidth,
                        int32_t areaHeight) {
    const bool sunGroup = globalSunPosition(header) == 0;
    const bool flatMap = header.flatMapMode == 1;
    const int32_t groups = sunGroup ? 4 : 3;
    const int32_t height = sunGroup ? 533 : 421, buttonsY = sunGroup ? 493 : 381;

    DialogFrame frame("copy paste");
    frame.open();
    frame.place(kWidth, height, areaWidth, areaHeight);
    if (!frame.build(150)) return frame.close(0);
    ControlList* list = frame.controls();
    GuiWindow* window = frame.window();
    frame.addButton(12, buttonsY, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(106, buttonsY, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    // The boxes share the check-box pictures: addCheckBox paints the look once per box.
    for (int32_t k = 0; k < 3 * groups; ++k)
        frame.addCheckBox(20, 65 + 112 * (k / 3) + 28 * (k % 3), kFirstBox + uint32_t(k),
                          (settings.pasteAttributeMask >> k) & 1);
    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleLabel);
    for (int32_t g = 0; g < groups; ++g) frame.addLabel(20, 45 + 112 * g, 161, 19, kControlAlignLeft, 1113 + uint32_t(g));
    for (int32_t k = 0; k < 3 * groups; ++k)
        frame.addLabel(60, 67 + 112 * (k / 3) + 28 * (k % 3), 161, 23, kControlAlignLeft, 1101 + uint32_t(k));
    frame.showControls({kOkId, kCancelId});
    for (int32_t k = 0; k < 3 * groups; ++k) frame.showControls({kFirstBox + uint32_t(k)});
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));

    frame.drawDialogBox();
    for (int32_t g = 0; g < groups; ++g) frame.drawPanel(10, 41 + 112 * g, 198, 108, true);
    frame.drawPanel(5, buttonsY - 4, 203, 32);
    frame.drawTitle(kTitleLabel, uiText(kTextCopyPasteTitle));
    for (int32_t g = 0; g < groups; ++g) {
        if (dialogSkin.fonts[0])
            drawLabelText(window, list, 1113 + uint32_t(g), uiText(kGroups[g].name), dialogSkin.fonts[0]);
        for (int32_t b = 0; b < 3 && dialogSkin.fonts[1]; ++b)
            drawLabelText(window, list, 1101 + uint32_t(3 * g + b), uiText(kGroups[g].captions[b][flatMap ? 1 : 0]),
                          dialogSkin.fonts[1]);
    }
    frame.show({kOkId, kCancelId});

    frame.run([&](const GuiEvent& e) {
        if (e.code != kGuiEventLeftUp || e.control < 0) return;
        const uint32_t id = list->items[e.control].id;
        if (id == kOkId) return frame.finish(0);
        if (id == kCancelId) return frame.finish(1);
        if (id < kFirstBox || id >= kFirstBox + uint32_t(3 * groups)) return;
        const uint32_t bit = 1u << (id - kFirstBox);
        uint32_t mask = uint32_t(settings.pasteAttributeMask);
        mask = getToggleState(list, id) ? mask | bit : mask & ~bit;
        settings.pasteAttributeMask = int32_t(mask);
    });
    return frame.close(0);
}
