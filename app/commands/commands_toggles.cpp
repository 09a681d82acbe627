// commands_toggles.cpp: the toggles of the main window. The toolkit has
// flipped the toggle before its click arrives; a flag toggle stores the new
// state (or its inverse, or one bit) into one setting and refreshes what shows
// it. Toggles with more to do are in commands_toggles_special.cpp.
//
// Sections
//   1. The flag-toggle table
//   2. Applying a row
//   3. runToggleCommand and its registration
#include "app/commands/commands_fields.h"
#include "app/commands/commands_fields_internal.h"
#include "app/commands/commands_toggles_internal.h"

#include "app/commands/commands.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/value_setters.h"
#include "globe/camera_panel.h"
#include "gui/control.h"
#include "project/project.h"
#include "undo/undo.h"

#include <cstring>
#include <vector>

namespace {

// ---- 1. The flag-toggle table ----------------------------------------------------------------

enum class FlagTarget : uint8_t {
    Header,         // ProjectHeader offset
    Waypoint,       // current waypoint of the current route
    FreeObject,     // current free object
    PointStyle,     // FontStyle of the current waypoint's text
    FreeTextStyle,  // FontStyle of the current free text
    SunSwitch,      // the camera panel's sun-time switch
    Catalogue,      // flags of the catalogue's selected record
};
enum class FlagValue : uint8_t { State, Inverse, Bit };
enum ToggleRefresh : uint8_t { kRefreshP = 1, kRefreshI = 2, kRefreshR = 4, kRefreshE = 8 };

struct FlagToggleRow {
    uint32_t id;
    int16_t undoCode;     // 0: none
    FlagTarget target;
    int32_t offset;
    uint8_t width;        // bytes: 1, 2 or 4
    FlagValue value;
    uint32_t bit;         // FlagValue::Bit
    RememberOp memory;
    uint8_t refresh;      // ToggleRefresh bits, run E, P, I, R
};

using FT = FlagTarget;
using FV = FlagValue;
using RO = RememberOp;
constexpr uint8_t P = kRefreshP, I = kRefreshI, R = kRefreshR, E = kRefreshE;

// A toggle of the control registry: its stored field, bit and undo code.
constexpr FlagToggleRow registered(SwitchId id, uint8_t refresh) {
    const SwitchDef& s = switchDef(id);
    return {s.id, s.undo, FT::Header, s.offset, s.width, s.bit ? FV::Bit : FV::State, s.bit, RO::None, refresh};
}

// A view-area toggle of the control registry: its header word, stored as it
// shows or inverted.
constexpr FlagToggleRow viewToggleFlag(ViewToggleId id, uint8_t refresh) {
    const ViewToggleDef& d = viewToggle(id);
    return {d.id, 0, FT::Header, d.offset, 2, d.inverse ? FV::Inverse : FV::State, 0, RO::None, refresh};
}

// A catalogue toggle of the control registry: a bit of the selected free
// object's flags (with its undo step) or of the catalogue's selected record.
constexpr FlagToggleRow catalogueFlag(CatalogueControlId id) {
    const CatalogueControlDef& d = catalogueControl(id);
    const FT target = d.store == CatalogueStore::FreeObject ? FT::FreeObject : FT::Catalogue;
    return {d.id, d.undo, target, d.offset, 4, FV::Bit, d.bit, RO::None, 0};
}

// An element toggle of the control registry: the current waypoint's or the selected free object's field.
constexpr FlagToggleRow element(ElementToggleId id) {
    const ElementToggleDef& t = elementToggle(id);
    const FT target = t.target == SetterTarget::FreeObject ? FT::FreeObject : FT::Waypoint;
    return {t.id, t.undo, target, t.offset, t.width, t.inverse ? FV::Inverse : FV::State, 0, t.remember, I};
}

// A text block's toggle of the style in use (its font style's field, the undo code).
constexpr FlagToggleRow styleToggle(TextBlockPage page, TextStyleSetting TextBlockDef::*setting) {
    const TextBlockDef& d = textBlock(page);
    const TextStyleSetting& t = d.*setting;
    const FT target = d.style == SetterTarget::FreeTextStyle ? FT::FreeTextStyle : FT::PointStyle;
    return {d.id(t.offset), t.undo, target, t.field, t.width, FV::State, 0, RO::None, P | I};
}

const FlagToggleRow kFlagToggles[] = {
    // Display and view settings
    viewToggleFlag(kShowRouteCourseToggle, I | R),
    viewToggleFlag(kShowObjectsToggle, I),
    viewToggleFlag(kShowHeadObjectsToggle, I),
    viewToggleFlag(kShowTextsToggle, I),
    viewToggleFlag(kObjectsByTimelineToggle, 0),
    {kSunPositionCheck, 0, FT::SunSwitch, 0, 2, FV::State, 0, RO::None, P | I},
    registered(kLineCourseToggle, P | I | R),
    registered(kLineStaticWidthToggle, P | I | R),
    // Optical effects
    registered(kAtmosphereEffectCheck, P | I),
    registered(kAtmosphereObjectsToggle, P | I),
    registered(kAtmosphereImagesToggle, P | I),
    registered(kAtmosphereTextsToggle, P | I),
    registered(kAtmosphereRouteLinesToggle, P | I),
    registered(kDynamicShadowToggle, P | I),
    registered(kStaticShadowToggle, P | I),
    registered(kParticlesToggle, P | I),
    registered(kLensFlareToggle, P | I),
    registered(kMoonAndStarsToggle, I),
    registered(kDepthOfFieldCheck, P | I),
    registered(kWaterMirroringToggle, I),
    registered(kCloudsCheck, P | I),
    registered(kProfileShadowToggle, E | P | I),
    registered(kElevationScaleToggle, E | P | I),
    registered(kCurrentElevationToggle, E | P | I),
    registered(kProfileCoordinatesToggle, E | P | I),
    // The current waypoint, the current free object, the text styles
    element(kHeadObjectStaticSizeToggle),
    element(kHeadObjectContinueToggle),
    element(kHeadObjectAutoDirectionToggle),
    element(kStopoverObjectStaticSizeToggle),
    element(kStopoverObjectAnimationToggle),
    element(kFreeObjectStaticSizeToggle),
    element(kFreeObjectAnimationToggle),
    catalogueFlag(kCatalogueParticlesToggle),
    styleToggle(TextBlockPage::StopoverText, &TextBlockDef::staticToggle),
    styleToggle(TextBlockPage::StopoverText, &TextBlockDef::borderToggle),
    styleToggle(TextBlockPage::FreeText, &TextBlockDef::staticToggle),
    styleToggle(TextBlockPage::FreeText, &TextBlockDef::borderToggle),
    // Route editing defaults and the object catalogue
    viewToggleFlag(kAngularLayoutToggle, 0),
    viewToggleFlag(kNextAsBasePointToggle, 0),
    catalogueFlag(kCatalogueRealSizeToggle),
    catalogueFlag(kCataloguePlaceToggle),
};

// ---- 2. Applying a row ----------------------------------------------------------------------

uint8_t* flagField(const FlagToggleRow& row) {
    ProjectHeader& h = projectHeader;
    switch (row.target) {
    case FT::Header: return reinterpret_cast<uint8_t*>(&h) + row.offset;
    case FT::Waypoint: {
        WaypointRecord* w = currentWaypointOrNull();
        return w ? reinterpret_cast<uint8_t*>(w) + row.offset : nullptr;
    }
    case FT::FreeObject: {
        FreeObjectRecord* o = selectedFreeObject();
        return o ? reinterpret_cast<uint8_t*>(o) + row.offset : nullptr;
    }
    case FT::PointStyle: {
        const WaypointRecord* w = currentWaypointOrNull();
        if (!w || w->textFontStyle >= kFontStyleCount) return nullptr;
        return reinterpret_cast<uint8_t*>(&h.fontStyles[w->textFontStyle]) + row.offset;
    }
    case FT::FreeTextStyle: {
        const FreeTextRecord* t = selectedFreeText();
        if (!t) return nullptr;
        const int s = t->fontStyle;
        if (s < 0 || s >= kFontStyleCount) return nullptr;
        return reinterpret_cast<uint8_t*>(&h.fontStyles[s]) + row.offset;
    }
    case FT::SunSwitch: return reinterpret_cast<uint8_t*>(&KST::cameraPanelState.sunTimeSwitch);
    case FT::Catalogue: {
        PoolObjectRecord* selection = askService<PoolObjectRecord*>(nullptr, sceneEditServices().catalogueSelection);
        return selection ? reinterpret_cast<uint8_t*>(&selection->value8) : nullptr;
    }
    }
    return nullptr;
}

uint32_t readFlag(const uint8_t* p, uint8_t width) {
    uint32_t v = 0;
    std::memcpy(&v, p, width);   // little-endian host
    return v;
}

void writeFlag(uint8_t* p, uint8_t width, uint32_t v) { std::memcpy(p, &v, width); }

void runFlagToggle(const FlagToggleRow& row) {
    uint8_t* field = flagField(row);
    int32_t* realSize = valueEntryServices().catalogueRealSize;
    if (row.target == FT::Catalogue && row.bit == 0x400000 && realSize) *realSize = toggleState(row.id);
    if (!field) return;   // no current element: nothing recorded, nothing stored
    if (row.undoCode > 0) recordUndo(row.undoCode);
    const uint32_t s = uint32_t(toggleState(row.id));
    switch (row.value) {
    case FV::State: writeFlag(field, row.width, s); break;
    case FV::Inverse: writeFlag(field, row.width, 1 - s); break;
    case FV::Bit: {
        const uint32_t old = readFlag(field, row.width);
        writeFlag(field, row.width, s ? (old | row.bit) : (old & ~row.bit));
        break;
    }
    }
    if (row.id == kDepthOfFieldCheck) {
        if (auto f = undoServices().setDof) f(0, int(s));
    }
    if (row.memory != RO::None) {
        if (auto f = valueSetterServices().remember[int(row.memory)]) f();
    }
    if (row.refresh & E) {
        if (auto f = undoServices().updateElevationProfileOverlay) f();
    }
    if (row.refresh & P) callService(drawSidePanelHook);
    if (row.refresh & I) callService(projectServices().invalidatePreview);
    if (row.refresh & R) callService(shellServices.drawAskedFrame);
}

void toggleCommand(uint32_t id, int32_t) { runToggleCommand(id); }

}  // namespace

// ---- 3. runToggleCommand ------------------------------------------------------------------------

int32_t toggleState(uint32_t id) {
    if (!mainControls || findControl(mainControls, id) < 0) return 0;
    return getToggleState(mainControls, id) ? 1 : 0;
}

void runToggleCommand(uint32_t id) {
    for (const FlagToggleRow& row : kFlagToggles)
        if (row.id == id) return runFlagToggle(row);
    runSpecialToggle(id);
}

void registerToggleCommands() {
    static const std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> out;
        for (const FlagToggleRow& row : kFlagToggles) out.push_back({row.id, row.id, toggleCommand});
        for (uint32_t id : specialToggleIds()) out.push_back({id, id, toggleCommand});
        return out;
    }();
    registerCommands(kControlToggle, rows.data(), rows.size());
}
