// captions.cpp: setControlCaptions and freeCaptionBitmaps over the caption table.
#include "editor/captions.h"

#include <algorithm>

#include "editor/control_registry.h"
#include "editor/preview.h"
#include "files/files.h"
#include "gui/control.h"
#include "gui/skins/skins.h"
#include "project/project.h"

namespace {

constexpr int32_t kIconWidth = 28, kIconHeight = 32, kIconStep = 29;

struct IconTriple {
    const uint8_t* normal;
    const uint8_t* hover;
    const uint8_t* pressed;
};

IconTriple iconsOf(SkinIconSet set) {
    return {skinIconAt(set.x, set.y), skinIconAt(set.x + kIconStep, set.y), skinIconAt(set.x + 2 * kIconStep, set.y)};
}

// Sets only the entry count of a choice button: its callbacks, selection and
// value table stay (a full re-configuration would clear the callbacks).
void setChoiceEntryCount(ControlList* list, uint32_t id, int32_t count) {
    const int32_t i = findControl(list, id);
    if (i >= 0 && list->items[i].type == kControlChoiceButton) list->items[i].groupSize = count;
}

void buildCaption(ControlList* list, const CaptionRow& r) {
    const char16_t* text = uiText(r.text);
    switch (r.skin) {
    case CaptionSkin::TopBarButton: renderTopBarButtonSkin(list, r.id, text); break;
    case CaptionSkin::TabButton: renderTabButtonSkin(list, r.id, text); break;
    case CaptionSkin::Button: renderButtonSkin(list, r.id, text); break;
    case CaptionSkin::ColourButton: renderColorButtonSkin(list, r.id, text); break;
    case CaptionSkin::IconCaption: {
        const IconTriple i = iconsOf(r.icons[0]);
        renderIconCaptionButtonSkin(list, r.id, text, i.normal, i.hover, i.pressed);
        break;
    }
    case CaptionSkin::Toggle: {
        const IconTriple off = iconsOf(r.icons[0]), on = iconsOf(r.icons[1]);
        renderToggleButtonSkin(list, r.id, text, uiText(r.onText), off.normal, off.hover, off.pressed, on.normal,
                               on.hover, on.pressed);
        break;
    }
    case CaptionSkin::RadioButton: renderRadioButtonSkin(list, r.id, text); break;
    case CaptionSkin::SmallRadio: renderSmallRadioSkin(list, r.id, text); break;
    case CaptionSkin::Choice: renderChoiceButtonSkinOnFirstDraw(list, r.id, text, r.entries); break;
    case CaptionSkin::Count: break;
    }
}

}  // namespace

const uint8_t* skinIconAt(int32_t x, int32_t y) {
    for (const SkinCutEntry* e = SkinCutTable; e->destination; ++e)
        if (e->x == x && e->y == y && e->w == kIconWidth && e->h == kIconHeight && e->kind == kSkinPieceRgba)
            return static_cast<const uint8_t*>(e->destination);
    return nullptr;
}

void setControlCaptionsIn(ControlList* list) {
    if (!list) return;
    for (size_t i = 0; i < kCaptionRowCount; ++i) {
        const CaptionRow& r = kCaptionRows[i];
        // The stage choices are built with all their entries; the side panel
        // changes the counts when it shows them.
        if (r.id == kRouteStageChoice || r.id == kEasyStageChoice) setChoiceEntryCount(list, r.id, r.entries);
        buildCaption(list, r);
        if (r.id == kRouteStageChoice) setChoiceEntryCount(list, r.id, 1);
        if (r.id == kEasyStageChoice)
            setChoiceEntryCount(list, r.id, std::clamp<int32_t>(projectHeader.easyStageCount, 0, kMaxEasyStages));
    }
}

void freeCaptionBitmapsIn(ControlList* list) {
    if (!list) return;
    for (size_t i = 0; i < kCaptionRowCount; ++i) {
        const CaptionRow& r = kCaptionRows[i];
        switch (r.skin) {
        case CaptionSkin::TabButton:
        case CaptionSkin::Toggle:
        case CaptionSkin::RadioButton:
        case CaptionSkin::SmallRadio: freeToggleBitmaps(list, r.id); break;
        case CaptionSkin::Choice: freeControlBitmaps(list, r.id); break;   // six bitmaps, the mask, the table
        default: freeButtonBitmaps(list, r.id); break;
        }
    }
}

void setControlCaptions() { setControlCaptionsIn(editorControlList); }

void freeCaptionBitmaps() { freeCaptionBitmapsIn(editorControlList); }
