// Binds the dialogs' look to the loaded control skin: its pieces, colours,
// UI fonts and builders, adapted to the shapes the dialogs call them in;
// the toolkit's progress box takes its part of the same look.
#include "dialogs/dialog_frame.h"

#include "gui/gui.h"
#include "gui/skins/skins.h"

namespace {

int32_t iconToggle(ControlList* list, uint32_t id, const uint8_t* const icons[6], int32_t position) {
    return renderIconToggleSkin(list, id, icons[0], icons[1], icons[2], icons[3], icons[4], icons[5], position);
}

int32_t captionToggle(ControlList* list, uint32_t id, const char16_t* offCaption, const char16_t* onCaption,
                      const uint8_t* const off[3], const uint8_t* const on[3]) {
    return renderToggleButtonSkin(list, id, offCaption, onCaption, off[0], off[1], off[2], on[0], on[1], on[2]);
}

void swatch(ControlList* list, uint32_t id, uint32_t argb, int32_t flags) {
    setColorButtonSwatch(list, id, argb, uint32_t(flags));
}

template <size_t N>
void copyPieces(const uint8_t* (&to)[N], uint8_t* const* from) {
    for (size_t k = 0; k < N; ++k) to[k] = from[k];
}

}  // namespace

void bindDialogSkin() {
    for (int k = 0; k < 3; ++k) dialogSkin.fonts[k] = uiFonts[k];
    for (int k = 0; k < 3; ++k) {
        dialogSkin.dialogFill[k] = dialogFillColor[k];
        dialogSkin.panelColour[k] = panelColourPiece ? panelColourPiece[k] : 0;
        dialogSkin.insetFill[k] = insetFillColor ? insetFillColor[k] : 0;
    }
    dialogSkin.captionColour1 = skinCaptionColor1();
    copyPieces(dialogSkin.dialogFramePieces, dialogFramePieces);
    copyPieces(dialogSkin.panelFramePieces, panelFramePieces);
    copyPieces(dialogSkin.insetFramePieces, insetFramePieces);
    copyPieces(dialogSkin.scrollTroughPieces, scrollTroughPieces);
    copyPieces(dialogSkin.messageIcons, messageIcons);
    for (int k = 0; k < 6; ++k) dialogSkin.checkBoxPieces[k] = checkBoxPieces[k];
    copyPieces(dialogSkin.checkMarkIcons, checkMarkIcons);
    for (int state = 0; state < 3; ++state)
        for (int part = 0; part < 3; ++part)
            dialogSkin.captionButtonPieces[state][part] = captionButtonPieces[state * 3 + part];
    dialogSkin.knobStrip = knobImages[0];
    dialogSkin.knobPressedStrip = knobImages[1];
    dialogSkin.knobMaskStrip = knobImages[2];
    copyPieces(dialogSkin.stepImages, stepButtonImages);
    dialogSkin.colourWheelImage = colorWheelImage;
    copyPieces(dialogSkin.sliderTrackPieces, sliderTrackPieces);
    copyPieces(dialogSkin.listScrollBarPieces, listScrollBarPieces);
    copyPieces(dialogSkin.listScrollButtonImages, listScrollButtonImages);
    dialogSkin.renderButtonSkin = renderButtonSkin;
    dialogSkin.freeButtonBitmaps = freeButtonBitmaps;
    dialogSkin.renderColorButtonSkin = renderColorButtonSkin;
    dialogSkin.setColorButtonSwatch = swatch;
    dialogSkin.renderToggleButtonSkin = captionToggle;
    dialogSkin.freeToggleBitmaps = freeToggleBitmaps;
    dialogSkin.renderIconToggleSkin = iconToggle;

    // The progress box: its title in the title font, the percentage and Cancel
    // in the caption font, framed as the dialogs; the bar framed as the inset boxes.
    ProgressRequesterLook& p = progressLook;
    p.largeFont = uiFonts[2];
    p.smallFont = uiFonts[0];
    for (int k = 0; k < 3; ++k)
        p.dialogColour[k] = dialogSkin.dialogFill[k], p.panelColour[k] = dialogSkin.panelColour[k];
    copyPieces(p.dialogPieces, dialogFramePieces);
    copyPieces(p.panelPieces, panelFramePieces);
    p.progressGradient = progressGradientColumn;
    copyPieces(p.progressFramePieces, insetFramePieces);
    p.layoutOriginX = dialogHost.layoutLeftOrigin ? *dialogHost.layoutLeftOrigin : 0;
}
