// Scripted input for the settings dialogs: picking a choice button's entry
// through its pop-up with the keyboard, and retyping a text field.
#pragma once

#include "dialog_window.h"
#include "platform/keys.h"

#include <string>

// Opens the pop-up of choice button `id` and takes entry `entry`.
inline void pickChoiceEntry(uint32_t id, int32_t entry) {
    DialogWindowFixture::clickControl(id);
    ScriptedInput::key(kVkHome);
    for (int32_t k = 0; k < entry; ++k) ScriptedInput::key(kVkDown);
    ScriptedInput::key(kVkReturn);
}
// Replaces the text of field `id` and ends its edit with Return.
inline void retypeField(uint32_t id, const char16_t* text) {
    DialogWindowFixture::clickControl(id);
    ScriptedInput::key(kVkHome);
    for (int k = 0; k < 20; ++k) ScriptedInput::key(kVkDelete);
    ScriptedInput::type(text);
    ScriptedInput::key(kVkReturn);
}
// The text of field `id` in the open dialog.
inline std::u16string fieldText(uint32_t id) { return DialogWindowFixture::control(id)->text; }
