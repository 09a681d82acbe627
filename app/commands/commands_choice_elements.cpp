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
#include "editor/value_setters.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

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

// One element's effect choices: the page selector at `base`, the switches at base + kEffectStep[k].
struct EffectFamily {
    uint32_t base;
    Element element;
    int32_t pageOffset;          // ProjectHeader word of the effect shown
    int32_t field[7];            // rotate x, y, z, bounce, scale, scale mode, move around
    int16_t undo[7];
};
constexpr uint32_t kEffectStep[7] = {1, 5, 9, 20, 30, 37, 40};

const EffectFamily kEffectFamilies[] = {
    {3000, Element::FreeObject, 3730, {872, 876, 880, 884, 890, 896, 898}, {154, 155, 156, 157, 160, 161, 164}},
    {3100, Element::FreeText, 3718, {490, 494, 498, 502, 508, 514, 516}, {233, 234, 235, 236, 239, 240, 243}},
    {3200, Element::StopoverObject, 3716, {2198, 2202, 2206, 2254, 2260, 2266, 2268}, {88, 89, 90, 91, 96, 97, 98}},
    {3300, Element::StopoverText, 3714, {2210, 2214, 2218, 2274, 2280, 2286, 2288}, {182, 183, 184, 185, 188, 189, 192}},
    {3400, Element::HeadObject, 3712, {2222, 2226, 2230, 2234, 2240, 2246, 2248}, {104, 105, 106, 107, 112, 113, 114}},
};

void effectChoice(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    for (const EffectFamily& f : kEffectFamilies) {
        if (id == f.base) {
            recordField<int16_t>(projectHeader, f.pageOffset) = int16_t(v);
            callService(shellServices.drawSidePanel);
            return;
        }
        for (int k = 0; k < 7; ++k) {
            if (id != f.base + kEffectStep[k]) continue;
            uint8_t* record = elementRecord(f.element);
            if (!record) return;
            recordUndo(f.undo[k]);
            store16(record, f.field[k], v);
            remember(f.element);
            callService(shellServices.drawSidePanel);
            callService(shellServices.invalidatePreview);
            return;
        }
    }
}

// ---- Fades ---------------------------------------------------------------------------------------

struct FadeChoice {
    uint32_t id;
    Element element;
    int32_t kindOffset;       // int16 FadeEffect
    int32_t durationOffset;   // frames: int16, or int32 for the head object
    int16_t undo;
};

const FadeChoice kFadeChoices[] = {
    {800, Element::StopoverObject, 362, 360, 80},  {804, Element::StopoverObject, 368, 366, 81},
    {554, Element::StopoverText, 2150, 2154, 214}, {558, Element::StopoverText, 2152, 2158, 217},
    {850, Element::HeadObject, 2168, 2160, 133},   {854, Element::HeadObject, 2170, 2164, 135},
    {932, Element::FreeObject, 854, 852, 174},     {936, Element::FreeObject, 860, 858, 175},
    {948, Element::FreeText, 482, 480, 252},       {949, Element::FreeText, 488, 486, 252},
};

// One second of frames: the frame rate rounded to the nearest whole number.
int32_t oneSecondOfFrames() { return int32_t(projectHeader.frameRate + 0.5); }

void fadeChoice(uint32_t id, int32_t) {
    const FadeChoice* f = nullptr;
    for (const FadeChoice& c : kFadeChoices)
        if (c.id == id) f = &c;
    uint8_t* record = f ? elementRecord(f->element) : nullptr;
    if (!record) return;
    const int32_t v = pickedValue(id);
    recordUndo(f->undo);
    const int32_t old = load16(record, f->kindOffset);
    store16(record, f->kindOffset, v);
    if (f->element == Element::HeadObject) {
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
    remember(f->element);
    callService(shellServices.drawSidePanel);
}

// ---- Automatic rotation ------------------------------------------------------------------------------

struct RotationChoice {
    uint32_t id;
    Element element;
    int32_t choiceOffset;     // int16 "Off", "With 3 axes", "With 2 axes", "With 1 axis"
    int32_t angleOffset;      // three doubles; -1: the head object's key channels 12, 13, 14
    int16_t undo;
};

const RotationChoice kRotationChoices[] = {
    {548, Element::StopoverObject, 52, 328, 79},   {586, Element::StopoverText, 2148, 2120, 202},
    {643, Element::HeadObject, 892, -1, 132},      {945, Element::FreeObject, 548, 824, 167},
    {947, Element::FreeText, 14, 40, 246},
};

void rotationChoice(uint32_t id, int32_t) {
    const RotationChoice* r = nullptr;
    for (const RotationChoice& c : kRotationChoices)
        if (c.id == id) r = &c;
    uint8_t* record = r ? elementRecord(r->element) : nullptr;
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
        callService(shellServices.drawSidePanel);
    }
    remember(r->element);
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
    if (text && fontPathOf(style, &path)) callService(panelCommandServices.setTextFont, text, path.c_str());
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
    callService(shellServices.drawSidePanel);
    callService(shellServices.invalidatePreview);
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
    callService(shellServices.drawSidePanel);
    callService(shellServices.invalidatePreview);
}

void fontSettingsStyle(uint32_t id, int32_t) {
    projectHeader.currentFontStyle = int16_t(pickedValue(id));
    callService(shellServices.drawSidePanel);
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
        callService(panelCommandServices.destroySceneObject, node);
        node = nullptr;
    }
    if (stopover)
        w->stopoverObjectKind = uint8_t(v);
    else
        w->headObjectKind = int16_t(v);
    callService(shellServices.drawSidePanel);
    callService(shellServices.invalidatePreview);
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
        callService(shellServices.drawSidePanel);
    }
    callService(shellServices.invalidatePreview);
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
    if (id == 5402) {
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
    callService(shellServices.invalidatePreview);
}

void textPreset(uint32_t id, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    const int32_t v = pickedValue(id);
    UndoEditorChoices& memory = undoEditorChoices;
    memory.lastTextOrientation = recordField<uint8_t>(*w, 2146);   // the text alignment
    if (id == 5305) {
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
    callService(shellServices.invalidatePreview);
}

constexpr CommandRow kElementChoiceCommands[] = {
    // effect pages and switches of the five elements (3000, 3100, 3200, 3300, 3400 and their steps)
    {3000, 3000, effectChoice}, {3001, 3001, effectChoice}, {3005, 3005, effectChoice},
    {3009, 3009, effectChoice}, {3020, 3020, effectChoice}, {3030, 3030, effectChoice},
    {3037, 3037, effectChoice}, {3040, 3040, effectChoice},
    {3100, 3100, effectChoice}, {3101, 3101, effectChoice}, {3105, 3105, effectChoice},
    {3109, 3109, effectChoice}, {3120, 3120, effectChoice}, {3130, 3130, effectChoice},
    {3137, 3137, effectChoice}, {3140, 3140, effectChoice},
    {3200, 3200, effectChoice}, {3201, 3201, effectChoice}, {3205, 3205, effectChoice},
    {3209, 3209, effectChoice}, {3220, 3220, effectChoice}, {3230, 3230, effectChoice},
    {3237, 3237, effectChoice}, {3240, 3240, effectChoice},
    {3300, 3300, effectChoice}, {3301, 3301, effectChoice}, {3305, 3305, effectChoice},
    {3309, 3309, effectChoice}, {3320, 3320, effectChoice}, {3330, 3330, effectChoice},
    {3337, 3337, effectChoice}, {3340, 3340, effectChoice},
    {3400, 3400, effectChoice}, {3401, 3401, effectChoice}, {3405, 3405, effectChoice},
    {3409, 3409, effectChoice}, {3420, 3420, effectChoice}, {3430, 3430, effectChoice},
    {3437, 3437, effectChoice}, {3440, 3440, effectChoice},
    // fades
    {800, 800, fadeChoice}, {804, 804, fadeChoice}, {554, 554, fadeChoice}, {558, 558, fadeChoice},
    {850, 850, fadeChoice}, {854, 854, fadeChoice}, {932, 932, fadeChoice}, {936, 936, fadeChoice},
    {948, 949, fadeChoice},
    // automatic rotation
    {548, 548, rotationChoice}, {586, 586, rotationChoice}, {643, 643, rotationChoice},
    {945, 945, rotationChoice}, {947, 947, rotationChoice},
    // fonts and presets
    {551, 551, stopoverTextFont}, {958, 958, freeTextFont}, {715, 715, fontSettingsStyle},
    {5402, 5403, picturePreset}, {5305, 5306, textPreset},
};

}  // namespace

void registerElementChoiceCommands() {
    registerCommands(kControlChoiceButton, kElementChoiceCommands, std::size(kElementChoiceCommands));
    static const std::vector<CommandRow> registered = [] {
        std::vector<CommandRow> out;
        for (const ElementChoiceDef& c : kElementChoices)
            if (c.command != ChoiceCommand::ObjectList) out.push_back({c.id, c.id, registeredChoice});
        return out;
    }();
    registerCommands(kControlChoiceButton, registered.data(), registered.size());
}
