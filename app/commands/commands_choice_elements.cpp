// Choice commands of the five element kinds the side panel edits (head
// object, stopover object, stopover text, free object, free text): effect
// switches and pages, fades, automatic rotation, fonts, kinds, motion, and
// the easy-assist picture and text presets. Most are one family: the undo
// step, the stored value, the element's remember operation, the panel and
// the preview.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/preview.h"
#include "editor/value_setters.h"
#include "project/globe_objects.h"
#include "undo/undo.h"
#include "undo/undo_names.h"
#include "project/project.h"

int16_t& newFreeObjectKind = projectHeader.newFreeObjectKind;

namespace {

int32_t pickedValue(uint32_t id) { return getChoiceValue(mainControls, id); }

// ---- Elements ---------------------------------------------------------------------------------

enum class Element : uint8_t { HeadObject, StopoverObject, StopoverText, FreeObject, FreeText };

// The record of an element kind, null when there is none to edit.
uint8_t* elementRecord(Element e) {
    switch (e) {
    case Element::HeadObject:
    case Element::StopoverObject:
    case Element::StopoverText: return reinterpret_cast<uint8_t*>(currentWaypointRecord());
    case Element::FreeObject: return reinterpret_cast<uint8_t*>(selectedFreeObject());
    case Element::FreeText: return reinterpret_cast<uint8_t*>(selectedFreeText());
    }
    return nullptr;
}

// The element of a kind of editor/control_registry.h.
constexpr Element elementOf(ElementKind kind) {
    constexpr Element kElements[] = {Element::StopoverObject, Element::HeadObject, Element::StopoverText,
                                     Element::FreeObject, Element::FreeText};
    return kElements[int(kind)];
}

void remember(Element e) {
    static constexpr RememberOp kOps[] = {RememberOp::Waypoint, RememberOp::StopoverObject, RememberOp::StopoverText,
                                          RememberOp::FreeObject, RememberOp::FreeText};
    static_assert(std::size(kOps) == size_t(Element::FreeText) + 1, "one remember operation per element");
    if (auto f = valueSetterServices().remember[int(kOps[int(e)])]) f();
}

void store16(uint8_t* record, int32_t offset, int32_t v) {
    const int16_t w = int16_t(v);
    std::memcpy(record + offset, &w, 2);
}
int32_t load16(const uint8_t* record, int32_t offset) {
    int16_t w;
    std::memcpy(&w, record + offset, 2);
    return w;
}

// ---- Effect switches and effect pages -------------------------------------------------------

// One element's effect choices: the page selector at its Effects block's first id,
// the switches at the block's offsets of kEffectChoices (editor/control_registry.h).
struct EffectFamily {
    ElementKind kind;
    int32_t pageOffset;                               // ProjectHeader word of the effect shown
    int32_t field[std::size(kEffectChoices)];         // rotate x, y, z, bounce, scale, scale mode, move around
    int16_t undo[std::size(kEffectChoices)];
};

const EffectFamily kEffectFamilies[] = {
    {ElementKind::FreeObject, 3730, {872, 876, 880, 884, 890, 896, 898},
     {kUndoFreeObjectRotateXSwitch, kUndoFreeObjectRotateYSwitch, kUndoFreeObjectRotateZSwitch, kUndoFreeObjectBounceSwitch,
      kUndoFreeObjectScaleSwitch, kUndoFreeObjectScaleMode, kUndoFreeObjectMoveAroundSwitch}},
    {ElementKind::FreeText, 3718, {490, 494, 498, 502, 508, 514, 516},
     {kUndoFreeTextRotateXSwitch, kUndoFreeTextRotateYSwitch, kUndoFreeTextRotateZSwitch, kUndoFreeTextBounceSwitch,
      kUndoFreeTextScaleSwitch, kUndoFreeTextScaleMode, kUndoFreeTextMoveAroundSwitch}},
    {ElementKind::StopoverObject, 3716, {2198, 2202, 2206, 2254, 2260, 2266, 2268},
     {kUndoStopoverObjectRotateXSwitch, kUndoStopoverObjectRotateYSwitch, kUndoStopoverObjectRotateZSwitch, kUndoStopoverObjectBounceSwitch,
      kUndoStopoverObjectScaleSwitch, kUndoStopoverObjectScaleMode, kUndoStopoverObjectMoveAroundSwitch}},
    {ElementKind::StopoverText, 3714, {2210, 2214, 2218, 2274, 2280, 2286, 2288},
     {kUndoStopoverTextRotateXSwitch, kUndoStopoverTextRotateYSwitch, kUndoStopoverTextRotateZSwitch, kUndoStopoverTextBounceSwitch,
      kUndoStopoverTextScaleSwitch, kUndoStopoverTextScaleMode, kUndoStopoverTextMoveAroundSwitch}},
    {ElementKind::HeadObject, 3712, {2222, 2226, 2230, 2234, 2240, 2246, 2248},
     {kUndoHeadObjectRotateXSwitch, kUndoHeadObjectRotateYSwitch, kUndoHeadObjectRotateZSwitch, kUndoHeadObjectBounceSwitch,
      kUndoHeadObjectScaleSwitch, kUndoHeadObjectScaleMode, kUndoHeadObjectMoveAroundSwitch}},
};

void effectChoice(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    for (const EffectFamily& f : kEffectFamilies) {
        const uint32_t base = motionKind(f.kind).block;
        if (id == base) {
            recordField<int16_t>(projectHeader, f.pageOffset) = int16_t(v);
            callService(drawSidePanelHook);
            return;
        }
        for (size_t k = 0; k < std::size(kEffectChoices); ++k) {
            if (id != base + uint32_t(kEffectChoices[k].offset)) continue;
            uint8_t* record = elementRecord(elementOf(f.kind));
            if (!record) return;
            recordUndo(f.undo[k]);
            store16(record, f.field[k], v);
            remember(elementOf(f.kind));
            callService(drawSidePanelHook);
            callService(projectServices().invalidatePreview);
            return;
        }
    }
}

// ---- Fades ---------------------------------------------------------------------------------------

// A kind's fade-in or fade-out choice (its id in the kind's row of editor/control_registry.h).
struct FadeChoice {
    ElementKind kind;
    bool fadeOut;
    int32_t kindOffset;       // int16 FadeEffect
    int32_t durationOffset;   // frames: int16, or int32 for the head object
    int16_t undo;
};

const FadeChoice kFadeChoices[] = {
    {ElementKind::StopoverObject, false, 362, 360, kUndoStopoverObjectFadeIn},
    {ElementKind::StopoverObject, true, 368, 366, kUndoStopoverObjectFadeOut},
    {ElementKind::StopoverText, false, 2150, 2154, kUndoStopoverTextFadeIn},
    {ElementKind::StopoverText, true, 2152, 2158, kUndoStopoverTextFadeOut},
    {ElementKind::HeadObject, false, 2168, 2160, kUndoHeadObjectFadeIn},
    {ElementKind::HeadObject, true, 2170, 2164, kUndoHeadObjectFadeOut},
    {ElementKind::FreeObject, false, 854, 852, kUndoFreeObjectFadeIn},
    {ElementKind::FreeObject, true, 860, 858, kUndoFreeObjectFadeOut},
    {ElementKind::FreeText, false, 482, 480, kUndoFreeTextFades},
    {ElementKind::FreeText, true, 488, 486, kUndoFreeTextFades},
};
constexpr uint32_t choiceId(const FadeChoice& c) {
    return c.fadeOut ? pageKind(c.kind).fadeOutChoice : pageKind(c.kind).fadeInChoice;
}

// One second of frames: the frame rate rounded to the nearest whole number.
int32_t oneSecondOfFrames() { return int32_t(projectHeader.frameRate + 0.5); }

void fadeChoice(uint32_t id, int32_t) {
    const FadeChoice* f = nullptr;
    for (const FadeChoice& c : kFadeChoices)
        if (choiceId(c) == id) f = &c;
    uint8_t* record = f ? elementRecord(elementOf(f->kind)) : nullptr;
    if (!record) return;
    const int32_t v = pickedValue(id);
    recordUndo(f->undo);
    const int32_t old = load16(record, f->kindOffset);
    store16(record, f->kindOffset, v);
    if (f->kind == ElementKind::HeadObject) {
        // The head object keeps its duration from one fade kind to another.
        int32_t duration;
        std::memcpy(&duration, record + f->durationOffset, 4);
        if (v == 0)
            duration = 0;
        else if (old == 0)
            duration = oneSecondOfFrames();
        std::memcpy(record + f->durationOffset, &duration, 4);
    } else {
        store16(record, f->durationOffset, v != 0 ? oneSecondOfFrames() : 0);
    }
    remember(elementOf(f->kind));
    callService(drawSidePanelHook);
}

// ---- Automatic rotation ------------------------------------------------------------------------------

// A kind's automatic rotation (its id the kind's View choice in editor/control_registry.h).
struct RotationChoice {
    ElementKind kind;
    int32_t choiceOffset;     // int16 "Off", "With 3 axes", "With 2 axes", "With 1 axis"
    int32_t angleOffset;      // three doubles; -1: the head object's key channels 12, 13, 14
    int16_t undo;
};

const RotationChoice kRotationChoices[] = {
    {ElementKind::StopoverObject, 52, 328, kUndoStopoverObjectAutoRotation},
    {ElementKind::StopoverText, 2148, 2120, kUndoStopoverTextAutoRotation},
    {ElementKind::HeadObject, 892, -1, kUndoHeadObjectAutoRotation},
    {ElementKind::FreeObject, 548, 824, kUndoFreeObjectAutoRotation},
    {ElementKind::FreeText, 14, 40, kUndoFreeTextAutoRotation},
};

void rotationChoice(uint32_t id, int32_t) {
    const RotationChoice* r = nullptr;
    for (const RotationChoice& c : kRotationChoices)
        if (pageKind(c.kind).viewChoice == id) r = &c;
    uint8_t* record = r ? elementRecord(elementOf(r->kind)) : nullptr;
    if (!record) return;
    const int32_t v = pickedValue(id);
    recordUndo(r->undo);
    store16(record, r->choiceOffset, v);
    if (v != 0) {
        if (r->angleOffset >= 0) {
            const double zero[3] = {0, 0, 0};
            std::memcpy(record + r->angleOffset, zero, sizeof zero);
        } else {
            const int32_t w = currentWaypoint();
            KeyChannel* ch = trackSlots[currentRoute()].channels;
            for (int c = kChHeadRotX; c <= kChHeadRotZ; ++c)
                if (w >= 0 && w < ch[c].count) ch[c].keys[w].value = 0;
        }
        callService(drawSidePanelHook);
    }
    remember(elementOf(r->kind));
}

// ---- Fonts ---------------------------------------------------------------------------------------------

// The font file of a style, unless its name could leave the fonts folder.
bool fontPathOf(int style, std::string* path) {
    const char16_t* file = projectHeader.fontStyles[style].fontFile;
    std::u16string name(file, std::char_traits<char16_t>::length(file) < 80
                                  ? std::char_traits<char16_t>::length(file) : 80);
    if (name.empty() || name.find(u'/') != std::u16string::npos || name.find(u'\\') != std::u16string::npos ||
        name.find(u"..") != std::u16string::npos)
        return false;
    *path = utf16ToUtf8(systemFontFolder) + utf16ToUtf8(name);
    return true;
}

void applyFont(KST::Object* text, int style) {
    std::string path;
    if (text && fontPathOf(style, &path)) callService(globeObjectServices().setTextFont, text, path.c_str());
}

void stopoverTextFont(uint32_t id, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    const int32_t v = pickedValue(id);
    if (!w || v < 0 || v >= kFontStyleCount) return;
    recordUndo(kUndoStopoverTextStyle);
    if (v == w->textFontStyle) return;   // the same font: the undo step only
    w->textFontStyle = uint8_t(v);
    remember(Element::StopoverText);
    applyFont(textNodes[currentRoute() * kMaxTrackPoints + currentWaypoint()], v);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

void freeTextFont(uint32_t id, int32_t) {
    FreeTextRecord* t = selectedFreeText();
    const int32_t v = pickedValue(id);
    if (!t || v < 0 || v >= kFontStyleCount) return;
    recordUndo(kUndoFreeTextStyle);
    if (v == t->fontStyle) return;
    t->fontStyle = int16_t(v);
    remember(Element::FreeText);
    applyFont(FreeTextSceneNodes[projectHeader.currentFreeText], v);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

void fontSettingsStyle(uint32_t id, int32_t) {
    projectHeader.currentFontStyle = int16_t(pickedValue(id));
    callService(drawSidePanelHook);
}

// ---- Element kinds and motion ------------------------------------------------------------------------
// The registered element choices (editor/control_registry.h) whose commands do their own work.

// The kind of the stopover object (byte +28) or head object (int16 +890): a new kind
// destroys the scene object, which the next scene update builds again from the record.
void elementKind(const ElementChoiceDef& c, int32_t v) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    const bool stopover = c.id == kStopoverObjectKindChoice;
    recordUndo(c.undo);
    const int32_t index = currentRoute() * kMaxTrackPoints + currentWaypoint();
    KST::Object*& node = stopover ? stopoverObjectNodes[index] : headObjectNodes[index];
    const int32_t old = stopover ? w->stopoverObjectKind : w->headObjectKind;
    if (v != old && node) {
        callService(globeObjectServices().destroySceneObject, node);
        node = nullptr;
    }
    if (stopover)
        w->stopoverObjectKind = uint8_t(v);
    else
        w->headObjectKind = int16_t(v);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

// A motion byte of the current waypoint (or of the easy stage's first one),
// remembered for the next; a motion mode also makes the key pictures stale
// and draws the side panel again.
void motionChoice(const ElementChoiceDef& c, int32_t v) {
    WaypointRecord* w = c.target == SetterTarget::EasyStageStart ? easyStageStartRecord() : currentWaypointRecord();
    if (!w) return;
    recordUndo(c.undo);
    recordField<uint8_t>(*w, c.offset) = uint8_t(v);
    remember(Element::HeadObject);
    if (c.command == ChoiceCommand::MotionMode) {
        keyThumbnailsStale = 1;
        callService(drawSidePanelHook);
    }
    callService(projectServices().invalidatePreview);
}

void registeredChoice(uint32_t id, int32_t) {
    const int i = elementChoiceIndex(id);
    if (i < 0) return;
    const ElementChoiceDef& c = kElementChoices[i];
    switch (c.command) {
    case ChoiceCommand::ObjectKind:
        elementKind(c, pickedValue(id));
        break;
    case ChoiceCommand::NextObjectKind: newFreeObjectKind = int16_t(pickedValue(id)); break;
    case ChoiceCommand::Motion:
    case ChoiceCommand::MotionMode: motionChoice(c, pickedValue(id)); break;
    case ChoiceCommand::ObjectList: break;   // commands_choice_free.cpp
    }
}

// ---- Easy-assist presets ------------------------------------------------------------------------------

// The waypoint's preset bytes: picture movement +54, picture fade +55, text movement +2145,
// text alignment +2146, text fade +2147.
void picturePreset(uint32_t id, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    const int32_t v = pickedValue(id);
    UndoEditorChoices& memory = undoEditorChoices;
    if (id == kEasyPictureEffectChoice) {
        recordUndo(kUndoEasyObjectEffect);
        memory.lastPictureMovementPreset = int16_t(v);
        recordField<uint8_t>(*w, 54) = uint8_t(v);
        memory.lastPictureFadePreset = recordField<uint8_t>(*w, 55);
        applyPictureMovementPreset(v);
    } else {
        recordUndo(kUndoEasyObjectFade);
        memory.lastPictureFadePreset = int16_t(v);
        recordField<uint8_t>(*w, 55) = uint8_t(v);
        memory.lastPictureMovementPreset = recordField<uint8_t>(*w, 54);
        applyPictureFadePreset(v);
    }
    callService(projectServices().invalidatePreview);
}

void textPreset(uint32_t id, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    const int32_t v = pickedValue(id);
    UndoEditorChoices& memory = undoEditorChoices;
    memory.lastTextOrientation = recordField<uint8_t>(*w, 2146);   // the text alignment
    if (id == kEasyTextEffectChoice) {
        recordUndo(kUndoEasyTextEffect);
        memory.lastTextMovementPreset = int16_t(v);
        recordField<uint8_t>(*w, 2145) = uint8_t(v);
        memory.lastTextFadePreset = recordField<uint8_t>(*w, 2147);
        applyTextMovementPreset(v);
    } else {
        recordUndo(kUndoEasyTextFade);
        memory.lastTextFadePreset = int16_t(v);
        recordField<uint8_t>(*w, 2147) = uint8_t(v);
        memory.lastTextMovementPreset = recordField<uint8_t>(*w, 2145);
        applyTextFadePreset(v);
    }
    callService(projectServices().invalidatePreview);
}

constexpr CommandRow kElementChoiceCommands[] = {
    // fonts and presets
    {textBlock(TextBlockPage::StopoverText).styleChoice, textBlock(TextBlockPage::StopoverText).styleChoice, stopoverTextFont},
    {textBlock(TextBlockPage::FreeText).styleChoice, textBlock(TextBlockPage::FreeText).styleChoice, freeTextFont},
    {kFontStyleChoice, kFontStyleChoice, fontSettingsStyle},
    {kEasyPictureEffectChoice, kEasyPictureFadeChoice, picturePreset},
    {kEasyTextEffectChoice, kEasyTextFadeChoice, textPreset},
};

// The choices of the element kinds' sub-pages (editor/control_registry.h): each
// kind's effect page selector and effect switches, its fade-in and fade-out
// choices and its automatic rotation.
std::vector<CommandRow> subPageChoiceCommands() {
    std::vector<CommandRow> out;
    auto add = [&out](uint32_t id, void (*run)(uint32_t, int32_t)) { out.push_back({id, id, run}); };
    for (const EffectFamily& f : kEffectFamilies) {
        const uint32_t base = motionKind(f.kind).block;
        add(base, effectChoice);
        for (const EffectChoice& c : kEffectChoices) add(base + uint32_t(c.offset), effectChoice);
    }
    for (const FadeChoice& c : kFadeChoices) add(choiceId(c), fadeChoice);
    for (const RotationChoice& c : kRotationChoices) add(pageKind(c.kind).viewChoice, rotationChoice);
    return out;
}


}  // namespace

void registerElementChoiceCommands() {
    registerCommands(kControlChoiceButton, kElementChoiceCommands, std::size(kElementChoiceCommands));
    static const std::vector<CommandRow> subPages = subPageChoiceCommands();
    registerCommands(kControlChoiceButton, subPages.data(), subPages.size());
    static const std::vector<CommandRow> registered = [] {
        std::vector<CommandRow> out;
        for (const ElementChoiceDef& c : kElementChoices)
            if (c.command != ChoiceCommand::ObjectList) out.push_back({c.id, c.id, registeredChoice});
        return out;
    }();
    registerCommands(kControlChoiceButton, registered.data(), registered.size());
}
