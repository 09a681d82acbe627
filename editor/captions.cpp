// captions.cpp: setControlCaptions and freeCaptionBitmaps over the caption table.
#include "editor/captions.h"

#include <algorithm>
#include <string>
#include <utility>

#include "editor/control_registry.h"
#include "editor/preview.h"
#include "files/files.h"
#include "gui/control.h"
#include "gui/skins/skins.h"
#include "gui/skins/skins_on_first_use.h"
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

// The builder call of a caption row, its texts copied (they change with the language).
SkinBuild captionBuild(const CaptionRow& r) {
    std::u16string text = uiText(r.text);
    switch (r.skin) {
    case CaptionSkin::TopBarButton:
        return [text](ControlList* l, uint32_t id) { return renderTopBarButtonSkin(l, id, text.c_str()); };
    case CaptionSkin::TabButton:
        return [text](ControlList* l, uint32_t id) { return renderTabButtonSkin(l, id, text.c_str()); };
    case CaptionSkin::Button:
        return [text](ControlList* l, uint32_t id) { return renderButtonSkin(l, id, text.c_str()); };
    case CaptionSkin::ColourButton:
        return [text](ControlList* l, uint32_t id) { return renderColorButtonSkin(l, id, text.c_str()); };
    case CaptionSkin::IconCaption:
        return [text, i = iconsOf(r.icons[0])](ControlList* l, uint32_t id) {
            return renderIconCaptionButtonSkin(l, id, text.c_str(), i.normal, i.hover, i.pressed);
        };
    case CaptionSkin::Toggle:
        return [text, onText = std::u16string(uiText(r.onText)), off = iconsOf(r.icons[0]),
                on = iconsOf(r.icons[1])](ControlList* l, uint32_t id) {
            return renderToggleButtonSkin(l, id, text.c_str(), onText.c_str(), off.normal, off.hover, off.pressed,
                                          on.normal, on.hover, on.pressed);
        };
    case CaptionSkin::RadioButton:
        return [text](ControlList* l, uint32_t id) { return renderRadioButtonSkin(l, id, text.c_str()); };
    case CaptionSkin::SmallRadio:
        return [text](ControlList* l, uint32_t id) { return renderSmallRadioSkin(l, id, text.c_str()); };
    case CaptionSkin::Choice:
    case CaptionSkin::Count: break;
    }
    return {};
}

// Each state of a caption's control is made when first drawn; a choice's cells all at its first draw.
void buildCaption(ControlList* list, const CaptionRow& r) {
    if (r.skin == CaptionSkin::Choice) {
        renderChoiceButtonSkinOnFirstDraw(list, r.id, uiText(r.text), r.entries);
        return;
    }
    if (findControl(list, r.id) < 0) return;
    if (SkinBuild build = captionBuild(r)) renderSkinOnFirstUse(list, r.id, std::move(build));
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
