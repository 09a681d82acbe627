// dialog_caption.h: the texts of a dialog's row labels as a table (label id,
// box, alignment, UI text, font), so that a dialog lays its labels out and
// draws them from one place and a test can measure every text in every
// language against its box.
#pragma once

#include <cstdint>

struct DialogCaption {
    uint32_t id;               // the label's control id
    int32_t x, y, w, h;        // its box, from the dialog's corner
    uint32_t align;            // kControlAlignLeft, ...Centre or ...Right
    int32_t text;              // UiTextId
    int32_t font;              // index of dialogSkin.fonts: 0 white, 1 grey
};

// The dialogs' caption tables.
extern const DialogCaption kProjectSettingsCaptions[9];
extern const DialogCaption kVideoOutputCaptions[10];
extern const DialogCaption kGpsImportCaptions[9];
