// The four UI text tables as compiled from data/ui_text/*.txt (private to files/).
#pragma once

#include "files/ui_text.h"

// German, English, French, Italian (UiLanguage order). A text may hold the
// marker kEditionMarker, which uiText replaces by the edition's name.
extern const char16_t* const kUiTextTables[4][kUiTextCount];
inline constexpr const char16_t* kEditionMarker = u"@EDITION@";
