// icon_skins.cpp: icon buttons, toolbar buttons and icon toggles: a group
// frame, a state frame blended over it and the caller's icon over both; the
// dialogs' check boxes over the shared check-box storage.
#include "gui/skins/skin_common.h"
#include "gui/skins/skins_on_first_use.h"

#include <algorithm>

using namespace skin_detail;

namespace {

// The frame sets of a control: 28-pixel-wide controls take the small ones.
struct FrameSets {
    uint8_t* const* group;
    uint8_t* const* state;
    int32_t w, h;   // the frames' size
};

FrameSets framesFor(int32_t width, bool toolbar) {
    if (toolbar) return {toolbarGroupFrames, iconStateFrames, 36, 33};
    if (width == 28) return {smallIconGroupFrames, smallIconStateFrames, 28, 32};
    return {iconGroupFrames, iconStateFrames, 36, 33};
}

const uint8_t* groupFrame(const FrameSets& f, int32_t position) {
    switch (position) {
    case 1: return f.group[0];
    case 2: return f.group[1];
    case 4: return f.group[2];
    default: return f.group[3];
    }
}

// t = (G (255 - Sa) + S Sa) / 255, then (t (255 - Ia) + I Ia) / 255 per byte.
// Frames are read at (min(r, frame rows - 1), min(c, frame columns - 1)), so a
// control larger than its frames reads nothing outside them; icons are the
// control's size, rows w pixels long.
void compose(uint8_t* dst, int32_t w, int32_t h, const FrameSets& f, const uint8_t* group, const uint8_t* state,
             const uint8_t* icon) {
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            size_t fi = (size_t(std::min(r, f.h - 1)) * f.w + std::min(c, f.w - 1)) * 4;
            const uint8_t* G = group + fi;
            const uint8_t* S = state + fi;
            const uint8_t* I = icon ? icon + (size_t(r) * w + c) * 4 : nullptr;
            uint8_t* d = dst + (size_t(r) * w + c) * 3;
            for (int k = 0; k < 3; ++k) {
                uint32_t t = (G[k] * (255u - S[3]) + S[k] * uint32_t(S[3])) / 255;
                d[k] = uint8_t(I ? (t * (255u - I[3]) + I[k] * uint32_t(I[3])) / 255 : t);
            }
        }
}

int32_t renderIcons3(ControlList* list, uint32_t id, const uint8_t* const icons[3], int32_t position, bool toolbar) {
    Control* c = controlById(list, id);
    if (!c) return -1;
    if (!ensureStateBitmaps(*c, 3, size_t(c->width) * c->height * 3, 0)) return -1;
    FrameSets f = framesFor(c->width, toolbar);
    const uint8_t* g = groupFrame(f, position);
    for (int i = 0; i < 3; ++i)
        if (uint8_t* b = wantedBitmap(*c, i)) compose(b, c->width, c->height, f, g, f.state[i], icons[i]);
    return 0;
}

// Each wanted bitmap of the six over the state frame i % 3; all of them must be present.
int32_t renderIconToggle(Control* c, const uint8_t* const icons[6], int32_t position) {
    for (int i = 0; i < 6; ++i)
        if (wanted(i) && !stateBitmap(*c, i)) return -1;
    FrameSets f = framesFor(c->width, false);
    const uint8_t* g = groupFrame(f, position);
    for (int i = 0; i < 6; ++i)
        if (uint8_t* b = wantedBitmap(*c, i)) compose(b, c->width, c->height, f, g, f.state[i % 3], icons[i]);
    return 0;
}

// Three icons for six bitmaps: the on states look as off hover, off hover and off
// pressed (or, with onPressedHovers, off hover), each composed as that state is.
int32_t renderIconToggleSimple(ControlList* list, uint32_t id, const uint8_t* const icons[3], int32_t position,
                               bool onPressedHovers) {
    Control* c = controlById(list, id);
    if (!c) return -1;
    if (!ensureStateBitmaps(*c, 6, size_t(c->width) * c->height * 3, 0)) return -1;
    FrameSets f = framesFor(c->width, false);
    const uint8_t* g = groupFrame(f, position);
    const int32_t looks[6] = {0, 1, 2, 1, 1, onPressedHovers ? 1 : 2};
    for (int i = 0; i < 6; ++i)
        if (uint8_t* b = wantedBitmap(*c, i))
            compose(b, c->width, c->height, f, g, f.state[looks[i]], icons[looks[i]]);
    return 0;
}

}  // namespace

int32_t renderIconButtonSkin(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                             const uint8_t* icon3, int32_t position) {
    SkinLock lock(skinMutex());
    const uint8_t* icons[3] = {icon1, icon2, icon3};
    return renderIcons3(list, id, icons, position, false);
}

int32_t renderToolbarButtonSkin(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                                const uint8_t* icon3, int32_t position) {
    SkinLock lock(skinMutex());
    const uint8_t* icons[3] = {icon1, icon2, icon3};
    return renderIcons3(list, id, icons, position, true);
}

int32_t renderIconToggleSkin(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                             const uint8_t* icon3, const uint8_t* icon4, const uint8_t* icon5,
                             const uint8_t* icon6, int32_t position) {
    SkinLock lock(skinMutex());
    Control* c = controlById(list, id);
    if (!c) return -1;
    const uint8_t* icons[6] = {icon1, icon2, icon3, icon4, icon5, icon6};
    return renderIconToggle(c, icons, position);
}

int32_t renderIconToggleSkinSimple(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                                   const uint8_t* icon3, int32_t position) {
    SkinLock lock(skinMutex());
    const uint8_t* icons[3] = {icon1, icon2, icon3};
    return renderIconToggleSimple(list, id, icons, position, false);
}

int32_t renderIconRadioSkin(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                            const uint8_t* icon3, int32_t position) {
    SkinLock lock(skinMutex());
    const uint8_t* icons[3] = {icon1, icon2, icon3};
    return renderIconToggleSimple(list, id, icons, position, true);
}

void addSkinCheckBox(ControlList* list, int32_t x, int32_t y, uint32_t flags, uint32_t id, int32_t checked) {
    SkinLock lock(skinMutex());
    addToggle(list, x, y, 28, 24, flags, id, checked, checkBoxPieces[0], checkBoxPieces[1], checkBoxPieces[2],
              checkBoxPieces[3], checkBoxPieces[4], checkBoxPieces[5], nullptr);
    const uint8_t* icons[6] = {checkMarkIcons[0], checkMarkIcons[1], checkMarkIcons[2],
                               checkMarkIcons[3], checkMarkIcons[4], checkMarkIcons[5]};
    if (Control* c = controlById(list, id)) renderIconToggle(c, icons, 8);
}
