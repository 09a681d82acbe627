// editor_fixture.h: a stand-in for the main window's controls until the shell
// creates them: one control of the right kind for every captioned id.
#pragma once

#include "editor/captions.h"
#include "gui/control.h"

// Adds one control per caption row, in table order, so the row count is exactly the capacity
// needed. All sit at (0, 0) with null pointers for the remaining arguments, since only the kind,
// size and id matter to the captions. The caller owns the list and releases it with
// freeControlList.
inline ControlList* newCaptionedControls() {
    ControlList* list = createControlList(int32_t(kCaptionRowCount));
    for (size_t i = 0; i < kCaptionRowCount; ++i) {
        const CaptionRow& r = kCaptionRows[i];
        switch (r.skin) {
        case CaptionSkin::TabButton:
            addTabButton(list, 0, 0, 110, 27, 0, r.id, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
            break;
        case CaptionSkin::Toggle:
            addToggle(list, 0, 0, 200, 32, 0, r.id, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            break;
        case CaptionSkin::RadioButton:
            addRadioButton(list, 0, 0, 79, 24, 0, r.id, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr);
            break;
        // Same kind of control as RadioButton, but 73 x 26 instead of 79 x 24.
        case CaptionSkin::SmallRadio:
            addRadioButton(list, 0, 0, 73, 26, 0, r.id, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr);
            break;
        case CaptionSkin::Choice:
            addChoiceButton(list, 0, 0, 200, 32, 0, r.id, 0, r.entries, 1, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, nullptr);
            break;
        // Skins without a case of their own, IconCaption among them, become plain buttons, so a
        // new skin that needs another kind of control must get its own case above.
        default: addButton(list, 0, 0, 200, 32, 0, r.id, nullptr, nullptr, nullptr, nullptr); break;
        }
    }
    return list;
}
