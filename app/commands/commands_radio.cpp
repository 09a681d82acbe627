// Radio-button commands: most choose the page or sub-page the side panel
// shows; the others set a value of the current element (text alignment, the
// easy-assist text facing, the route line's smart or expert mode and the
// object it edits). The toolkit has checked the clicked button already.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/preview.h"
#include "editor/value_setters.h"
#include "files/message_boxes.h"
#include "files/settings.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

namespace {

// ---- Pages ------------------------------------------------------------------------------------

enum class PageExtra : uint8_t { None, FreeObjects, DragAndDrop, FreeTexts, DronesCamera };

// A radio button that shows a page: the header word it sets and the value.
struct PageRadio {
    uint32_t id;
    int32_t offset;     // ProjectHeader
    uint8_t width;      // bytes
    int8_t value;
    PageExtra extra;
};

// The text blocks' controls (editor/control_registry.h).
constexpr const TextBlockDef& kFreeTextBlock = textBlock(TextBlockPage::FreeText);
constexpr const TextBlockDef& kStopoverTextBlock = textBlock(TextBlockPage::StopoverText);

constexpr PageRadio kPageRadios[] = {
    // (the page strips: below, from the registry)
    // The camera panel's boxes: fly-in (+2992), sun time (+110), key editor rows (+3694)
    {kCameraSettingsPageRadio, 2992, 1, 0, PageExtra::DronesCamera}, {kFlyInOutPageRadio, 2992, 1, 1, PageExtra::DronesCamera},
    {kSunStartTimeRadio, 110, 1, 0, PageExtra::DronesCamera}, {kSunArrivalTimeRadio, 110, 1, 1, PageExtra::DronesCamera},
    {kCameraEditFirstPageRadio, 3694, 2, 0, PageExtra::DronesCamera},
    {kCameraEditSecondPageRadio, 3694, 2, 1, PageExtra::DronesCamera},
    // (the element kinds' sub-page radios: below, from the registry)
    // "Text input" / "Font settings": both pairs set the one word (+3620)
    {kFreeTextBlock.id(kTextInputRadio), 3620, 2, 0, PageExtra::None},
    {kFreeTextBlock.id(kTextSettingsRadio), 3620, 2, 1, PageExtra::None},
    {kStopoverTextBlock.id(kTextInputRadio), 3620, 2, 0, PageExtra::None},
    {kStopoverTextBlock.id(kTextSettingsRadio), 3620, 2, 1, PageExtra::None},
    // (the easy-assist navigation box's page radios: below, from the registry)
};

void storeHeader(int32_t offset, uint8_t width, int32_t value) {
    uint8_t* p = reinterpret_cast<uint8_t*>(&projectHeader) + offset;
    if (width == 1) {
        *p = uint8_t(value);
    } else if (width == 2) {
        const int16_t v = int16_t(value);
        std::memcpy(p, &v, 2);
    } else {
        std::memcpy(p, &value, 4);
    }
}

void pageRadio(uint32_t id, int32_t);

// The page strips (editor/control_registry_pages.h): each radio stores its page
// in its tab's page word; the Camera tab's also redraw the drones camera, and
// the free objects', the drop page's and the free texts' pages have more to do.
constexpr PageExtra stripExtra(const PageStripRadioDef& d) {
    if (d.strip == PageStrip::Camera) return PageExtra::DronesCamera;
    return d.id == kFreeObjectsPageRadio   ? PageExtra::FreeObjects
           : d.id == kDropObjectsPageRadio ? PageExtra::DragAndDrop
           : d.id == kFreeTextsPageRadio   ? PageExtra::FreeTexts
                                           : PageExtra::None;
}
struct PageStripRadios {
    PageRadio rows[kPageStripRadioCount];
    CommandRow commands[kPageStripRadioCount];
};
constexpr PageStripRadios pageStripRadios() {
    PageStripRadios out{};
    for (int i = 0; i < kPageStripRadioCount; ++i) {
        const PageStripRadioDef& d = kPageStripRadios[i];
        const PageStripDef& strip = pageStrip(d.strip);
        out.rows[i] = {d.id, strip.pageOffset, strip.pageBytes, d.page, stripExtra(d)};
        out.commands[i] = {d.id, d.id, pageRadio};
    }
    return out;
}
constexpr PageStripRadios kPageStripCommands = pageStripRadios();

// The element kinds' sub-page radios (editor/control_registry_pages.h): Position,
// View, Fade and Effects store 0-3 in the kind's sub-page word; a command row each.
struct SubPageRadios {
    PageRadio rows[4 * kSubPageRadioKinds];
    CommandRow commands[4 * kSubPageRadioKinds];
};
constexpr SubPageRadios subPageRadios() {
    SubPageRadios out{};
    int n = 0;
    for (const SubPageRadiosDef& d : kSubPageRadioRows)
        for (int i = 0; i < 4; ++i, ++n) {
            out.rows[n] = {d.ids[i], d.pageOffset, 2, int8_t(i), PageExtra::None};
            out.commands[n] = {d.ids[i], d.ids[i], pageRadio};
        }
    return out;
}
constexpr SubPageRadios kSubPageRadios = subPageRadios();

// The easy-assist navigation box's page radios (editor/control_registry.h):
// each stores its index as the box's page.
static_assert(offsetof(ProjectHeader, option3048) == kEasyViewPageOffset, "the navigation box's page word");
constexpr PageRadio easyPageRadio(EasyControlId id) {
    return {id, kEasyViewPageOffset, 1, easyControl(id).index, PageExtra::None};
}
constexpr PageRadio kEasyPageRadios[] = {
    easyPageRadio(kEasyCameraPageRadio), easyPageRadio(kEasyFlyPageRadio), easyPageRadio(kEasyGlobalPageRadio),
};

const PageRadio* findPageRadio(uint32_t id) {
    for (const PageRadio& r : kPageRadios)
        if (r.id == id) return &r;
    for (const PageRadio& r : kEasyPageRadios)
        if (r.id == id) return &r;
    for (const PageRadio& r : kSubPageRadios.rows)
        if (r.id == id) return &r;
    for (const PageRadio& r : kPageStripCommands.rows)
        if (r.id == id) return &r;
    return nullptr;
}

void pageRadio(uint32_t id, int32_t) {
    if (const PageRadio* found = findPageRadio(id)) {
        const PageRadio& r = *found;
        storeHeader(r.offset, r.width, r.value);
        switch (r.extra) {
        case PageExtra::None: callService(drawSidePanelHook); break;
        case PageExtra::DronesCamera:
            callService(drawSidePanelHook);
            if (projectHeader.cameraMode == 4) refreshDronesCamera();
            break;
        case PageExtra::DragAndDrop: {
            callService(panelCommandServices.loadObjectLists);
            // 65535 answers both "none listed" and "the selection is listed already": a listed
            // selection stays, otherwise there is none.
            const int32_t first = firstListedFreeObject();
            const FreeObjectRecord* current = selectedFreeObject();
            const bool keep = current && current->objectKind == 0 && current->objectVariant == 0;
            if (first != kNoListedFreeObject)
                projectHeader.currentFreeObject = int16_t(first);
            else if (!keep)
                projectHeader.currentFreeObject = -1;
            clearStaleFreeObjectLink();
            callService(drawSidePanelHook);
            callService(projectServices().invalidatePreview);
            break;
        }
        case PageExtra::FreeObjects:
        case PageExtra::FreeTexts:
            if (r.extra == PageExtra::FreeObjects)
                clearStaleFreeObjectLink();
            else
                clearStaleFreeTextLink();
            callService(drawSidePanelHook);
            callService(projectServices().invalidatePreview);
            break;
        }
        return;
    }
}

// ---- Values of elements ----------------------------------------------------------------------------

void remember(RememberOp op) {
    if (auto f = valueSetterServices().remember[int(op)]) f();
}

void freeTextAlignment(uint32_t id, int32_t) {
    FreeTextRecord* t = selectedFreeText();
    if (!t) return;
    recordUndo(kUndoFreeTextAlignment);
    recordField<int16_t>(*t, 10) = int16_t(id - 4155);
    remember(RememberOp::FreeText);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

void stopoverTextAlignment(uint32_t id, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    recordUndo(kUndoStopoverTextAlignment);
    w->textOption2146 = uint8_t(id - 4355);
    remember(RememberOp::StopoverText);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

void easyTextAlignment(uint32_t id, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    const int v = int(id - kEasyTextLeftRadio);
    recordUndo(kUndoStopoverTextAlignment);
    UndoEditorChoices& memory = undoEditorChoices;
    memory.lastTextOrientation = int16_t(v);   // the easy panel's text alignment
    w->textOption2146 = uint8_t(v);
    memory.lastTextFadePreset = w->textOption2147;
    memory.lastTextMovementPreset = w->textOption2145;
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

void easyTextFacing(uint32_t id, int32_t) {
    recordUndo(kUndoEasyTextFacing);
    projectHeader.easyTextOrientation = easyTextFacingOrientation(EasyControlId(id));
    applyEasyStagesToRoute();
}

void expertMode(uint32_t, int32_t) {
    if (WaypointRecord* w = currentWaypointRecord()) w->lineOn = 0;
    callService(drawSidePanelHook);
}

void smartMode(uint32_t, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w || w->lineOn == 1) return;
    int32_t& flags = programSettings.suppressedQuestions;
    int answer = 1;
    if (!(flags & kAskedResetValues))
        answer = askService(-1, messageBoxServices().messageRequester, uiText(kTextResetValues), kAskWithDontAsk);
    if (answer < 0 || !(answer & 1)) {
        // Refused: the group shows "Expert mode" again at once.
        selectRadioButton(mainWindow, mainControls, kExpertModeRadio);
        return;
    }
    if (answer & 8) flags |= kAskedResetValues;
    w->lineOn = 1;
    applyWaypointTransport();
    callService(drawSidePanelHook);
}

void editedObject(uint32_t id, int32_t) {
    const WaypointRecord* w = currentWaypointRecord();
    const int object = pageControl(id == kLineObject2Radio ? kLineObject2Radio : kLineObject1Radio).entries;
    if (w && w->routeLineSlot < kRouteLineSlotCount) projectHeader.editedObjectGroup[w->routeLineSlot] = int16_t(object);
    callService(drawSidePanelHook);
}

constexpr CommandRow kRadioRows[] = {
    {kCameraSettingsPageRadio, kFlyInOutPageRadio, pageRadio}, {kSunStartTimeRadio, kSunArrivalTimeRadio, pageRadio}, {kCameraEditFirstPageRadio, kCameraEditSecondPageRadio, pageRadio},
    {kFreeTextBlock.id(kTextInputRadio), kFreeTextBlock.id(kTextSettingsRadio), pageRadio},
    {kStopoverTextBlock.id(kTextInputRadio), kStopoverTextBlock.id(kTextSettingsRadio), pageRadio},
    {kEasyCameraPageRadio, kEasyGlobalPageRadio, pageRadio},
    {kFreeTextBlock.id(kTextAlignRadios), kFreeTextBlock.id(kTextAlignRadios + 2), freeTextAlignment},
    {kStopoverTextBlock.id(kTextAlignRadios), kStopoverTextBlock.id(kTextAlignRadios + 2), stopoverTextAlignment},
    {kEasyTextLeftRadio, kEasyTextRightRadio, easyTextAlignment},
    {kEasyTextFlatRadio, kEasyTextThreeAxesRadio, easyTextFacing}, {kExpertModeRadio, kExpertModeRadio, expertMode},
    {kSmartModeRadio, kSmartModeRadio, smartMode}, {kLineObject1Radio, kLineObject2Radio, editedObject},
};

}  // namespace

void registerRadioCommands() {
    registerCommands(kControlRadioButton, kRadioRows, std::size(kRadioRows));
    registerCommands(kControlRadioButton, kSubPageRadios.commands, std::size(kSubPageRadios.commands));
    registerCommands(kControlRadioButton, kPageStripCommands.commands, std::size(kPageStripCommands.commands));
}

void runRadioCommand(uint32_t id) { runCommand(kControlRadioButton, id, -1); }
