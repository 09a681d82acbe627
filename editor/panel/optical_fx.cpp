// optical_fx.cpp: the Optical FX tab: the project-wide look of the animation in
// seven pages (sizes of all objects, light and shadow, compass rose and
// navigation ball, elevation profile, effects, water, clouds).
//
// Every page is rows of one table: the caption, the control (a knob row, a
// toggle, a choice, a colour button or the switch in front of a box title),
// the header field it shows (offset and width), how a knob row's value field
// is formatted, and the switch whose field enables the row. The painter only
// reads the project; the value setters and the shell's handlers write it.
#include "editor/panel/optical_fx.h"

#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_pages.h"
#include "editor/panel/side_panel.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "project/header_fields.h"
#include "project/project.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace {

using W = FxWidth;
using K = FxKind;
using E = FxEnable;

template <class T>
constexpr FxWidth widthOf() {
    if constexpr (std::is_same_v<T, int8_t>) return W::I8;
    else if constexpr (std::is_same_v<T, uint8_t>) return W::U8;
    else if constexpr (std::is_same_v<T, int16_t>) return W::I16;
    else if constexpr (std::is_same_v<T, uint16_t>) return W::U16;
    else if constexpr (std::is_same_v<T, int32_t>) return W::I32;
    else return W::U32;
}

// A header member's offset and width (array elements too).
#define FX_FIELD(member)                     \
    uint16_t(offsetof(ProjectHeader, member)), \
        widthOf<std::remove_cv_t<std::remove_reference_t<decltype(std::declval<ProjectHeader&>().member)>>>()

constexpr uint16_t kNone = 0;

// A header field: offset and width.
struct FxField {
    uint16_t offset;
    FxWidth width;
};
// A registered toggle's stored field (editor/control_registry.h).
constexpr FxField switchField(SwitchId id) {
    const SwitchDef& s = switchDef(id);
    return {uint16_t(s.offset), s.width == 1 ? W::U8 : (s.width == 2 ? W::I16 : W::I32)};
}

// A registered choice's stored field (editor/control_registry_choices.h).
constexpr FxField choiceField(SceneChoiceId id) {
    const SceneChoiceDef& c = sceneChoice(id);
    return {uint16_t(c.offset), c.bytes == 1 ? W::U8 : W::I16};
}

// The tab's fields that the record keeps under other names.
// The check boxes' fields, which switch their boxes' rows on.
constexpr FxField kDepthOfField = switchField(kDepthOfFieldCheck);
constexpr FxField kWaveMode = choiceField(kWaveModeChoice);
constexpr FxField kCloudsShown = switchField(kCloudsCheck);
constexpr FxField kAtmosphereEffect = switchField(kAtmosphereEffectCheck);
constexpr FxField kDynamicShadows = switchField(kDynamicShadowToggle);
constexpr FxField kStaticShadows = switchField(kStaticShadowToggle);
constexpr FxField kCompassRoseMode = choiceField(kCompassRoseChoice);
constexpr FxField kNavigationBallTexture = choiceField(kGuideEarthChoice);
constexpr FxField kElevationProfileType = choiceField(kElevationProfileChoice);
constexpr FxField kElevationFontColour{FX_FIELD(profileColours[0])};
constexpr FxField kElevationFontOutlineColour{FX_FIELD(profileColours[1])};
constexpr FxField kElevationBackgroundColour{FX_FIELD(profileColours[2])};
constexpr FxField kElevationBoxColour{FX_FIELD(profileColours[3])};
constexpr FxField kElevationLinesColour{FX_FIELD(profileColours[4])};
constexpr FxField kElevationProfileColour1{FX_FIELD(profileColours[5])};
constexpr FxField kElevationProfileColour2{FX_FIELD(profileColours[6])};
constexpr FxField kDiffuseLightColour{FX_FIELD(lightColour)};
constexpr FxField kAmbientLightColour{FX_FIELD(ambientColour)};

// The width of a registered knob's stored field.
constexpr FxWidth widthOf(StoredType t) {
    switch (t) {
    case StoredType::I8: return W::I8;
    case StoredType::U8: return W::U8;
    case StoredType::I16: return W::I16;
    case StoredType::U16: return W::U16;
    default: return W::I32;
    }
}
// The value field's format text: "%d%%", "%d°" or "%.1f%%" of value / 10.
constexpr int16_t kPercent = kTextPercentFormat, kDegrees = kTextDegreesFormat, kTenths = kTextOnePlaceFormat;
constexpr int16_t formatText(SetterFormat f) {
    return f == SetterFormat::Degrees ? kDegrees : (f == SetterFormat::Tenths ? kTenths : kPercent);
}
// A registered knob row (editor/control_registry.h): caption, knob, buttons, value
// field, stored field and format from the registry, enabled by the switch field `by`.
constexpr FxRow fxKnobRow(FxKnob k, FxEnable enable, FxField by) {
    const FxKnobDef& d = fxKnob(k);
    return {uint8_t(d.page), d.label, d.caption, K::Knob, d.knob, d.minus, d.plus, d.field, uint16_t(d.offset),
            widthOf(d.type), formatText(d.format), uint8_t(fxKnobInTenths(d) ? 10 : 1), enable, by.offset, by.width};
}
constexpr FxRow single(uint8_t page, uint16_t label, int16_t caption, FxKind kind, uint16_t id,
                       FxField at, FxEnable enable, FxField by) {
    return {page, label, caption, kind, id, 0, 0, 0, at.offset, at.width, 0, 1, enable, by.offset, by.width};
}
constexpr FxField noSwitch{0, W::U8};
// A registered colour button: its caption label and text from the registry; one that edits the
// transparency too is a ColourAlpha row.
constexpr FxRow fxColour(uint8_t page, ColourButtonId id, FxField at, FxEnable enable, FxField by) {
    const ColourButtonDef& b = colourButton(id);
    return single(page, b.label, b.labelText, (b.flags & 1) ? K::ColourAlpha : K::Colour, b.id, at, enable, by);
}
// A registered toggle: its caption label, caption text and stored field from the registry.
constexpr FxRow fxToggle(uint8_t page, SwitchId id, FxEnable enable, FxField by) {
    const SwitchDef& s = switchDef(id);
    return single(page, s.label, s.caption, K::Toggle, s.id, switchField(id), enable, by);
}
// A registered check box in front of its box's title: its stored field from the registry.
constexpr FxRow fxCheckBox(uint8_t page, SwitchId id) {
    return single(page, kNone, -1, K::Switch, switchDef(id).id, switchField(id), E::Untouched, noSwitch);
}
// A registered choice: its page, caption label, caption text and stored field from the registry.
// The tab's page of each choice page (the Route and Camera pages have none here).
constexpr uint8_t kFxPageOf[] = {0, 0, 0, uint8_t(FxPage::Guides), uint8_t(FxPage::Profile), uint8_t(FxPage::Water),
                                 uint8_t(FxPage::Clouds)};
constexpr FxRow fxChoice(SceneChoiceId id, FxEnable enable, FxField by) {
    const SceneChoiceDef& c = sceneChoice(id);
    return single(kFxPageOf[int(c.page)], c.label, c.caption, K::Choice, c.id, choiceField(id), enable, by);
}

const FxRow kRows[] = {
    // Page 0: sizes of all objects.
    fxKnobRow(FxKnob::Global3DObjectSize, E::Untouched, noSwitch),
    fxKnobRow(FxKnob::GlobalImageObjectSize, E::Untouched, noSwitch),
    fxKnobRow(FxKnob::GlobalTextObjectSize, E::Untouched, noSwitch),
    // Page 1: light, atmosphere, shadows.
    fxColour(1, kDiffuseLightColourButton, kDiffuseLightColour, E::Always, noSwitch),
    fxColour(1, kAmbientLightColourButton, kAmbientLightColour, E::Always, noSwitch),
    fxCheckBox(1, kAtmosphereEffectCheck),
    fxToggle(1, kAtmosphereObjectsToggle, E::NonZero, kAtmosphereEffect),
    fxToggle(1, kAtmosphereImagesToggle, E::NonZero, kAtmosphereEffect),
    fxToggle(1, kAtmosphereTextsToggle, E::NonZero, kAtmosphereEffect),
    fxToggle(1, kAtmosphereRouteLinesToggle, E::NonZero, kAtmosphereEffect),
    fxToggle(1, kDynamicShadowToggle, E::Untouched, noSwitch),
    fxKnobRow(FxKnob::DynamicShadowIntensity, E::One, kDynamicShadows),
    fxToggle(1, kStaticShadowToggle, E::Untouched, noSwitch),
    fxKnobRow(FxKnob::StaticShadowDistance, E::One, kStaticShadows),
    fxKnobRow(FxKnob::StaticShadowAngle, E::One, kStaticShadows),
    fxKnobRow(FxKnob::StaticShadowIntensity, E::One, kStaticShadows),
    // Page 2: compass rose and navigation ball.
    fxChoice(kCompassRoseChoice, E::Untouched, noSwitch),
    fxKnobRow(FxKnob::CompassRoseX, E::NonZero, kCompassRoseMode),
    fxKnobRow(FxKnob::CompassRoseY, E::NonZero, kCompassRoseMode),
    fxKnobRow(FxKnob::CompassRoseSize, E::NonZero, kCompassRoseMode),
    fxKnobRow(FxKnob::CompassRoseOpacity, E::NonZero, kCompassRoseMode),
    fxChoice(kGuideEarthChoice, E::Untouched, noSwitch),
    fxChoice(kGuideMarkChoice, E::NonZero, kNavigationBallTexture),
    fxKnobRow(FxKnob::NavigationBallX, E::NonZero, kNavigationBallTexture),
    fxKnobRow(FxKnob::NavigationBallY, E::NonZero, kNavigationBallTexture),
    fxKnobRow(FxKnob::NavigationBallSize, E::NonZero, kNavigationBallTexture),
    // Page 3: elevation profile (everything but the type follows the type).
    fxChoice(kElevationProfileChoice, E::Untouched, noSwitch),
    fxColour(3, kProfileColour1Button, kElevationProfileColour1, E::NonZero, kElevationProfileType),
    fxColour(3, kProfileColour2Button, kElevationProfileColour2, E::NonZero, kElevationProfileType),
    fxToggle(3, kProfileShadowToggle, E::NonZero, kElevationProfileType),
    fxKnobRow(FxKnob::ProfileX, E::NonZero, kElevationProfileType),
    fxKnobRow(FxKnob::ProfileY, E::NonZero, kElevationProfileType),
    fxKnobRow(FxKnob::ProfileSize, E::NonZero, kElevationProfileType),
    fxColour(3, kProfileBackgroundColourButton, kElevationBackgroundColour, E::NonZero, kElevationProfileType),
    fxColour(3, kProfileBoxColourButton, kElevationBoxColour, E::NonZero, kElevationProfileType),
    fxColour(3, kProfileLinesColourButton, kElevationLinesColour, E::NonZero, kElevationProfileType),
    fxToggle(3, kElevationScaleToggle, E::NonZero, kElevationProfileType),
    fxToggle(3, kCurrentElevationToggle, E::NonZero, kElevationProfileType),
    fxToggle(3, kProfileCoordinatesToggle, E::NonZero, kElevationProfileType),
    fxChoice(kProfileCoordinateFormatChoice, E::NonZero, kElevationProfileType),
    fxColour(3, kProfileFontColourButton, kElevationFontColour, E::NonZero, kElevationProfileType),
    fxColour(3, kProfileFontOutlineColourButton, kElevationFontOutlineColour, E::NonZero, kElevationProfileType),
    // Page 4: particles, lens flares, moon and stars, depth of field.
    fxToggle(4, kParticlesToggle, E::Untouched, noSwitch),
    fxToggle(4, kLensFlareToggle, E::Untouched, noSwitch),
    fxToggle(4, kMoonAndStarsToggle, E::Untouched, noSwitch),
    fxCheckBox(4, kDepthOfFieldCheck),
    fxKnobRow(FxKnob::DepthOfFieldStrength, E::One, kDepthOfField),
    fxKnobRow(FxKnob::DepthOfFieldFocalLength, E::One, kDepthOfField),
    // Page 5: water.
    fxChoice(kWaveModeChoice, E::Untouched, noSwitch),
    fxKnobRow(FxKnob::WaveHeight, E::ManualWaves, kWaveMode),
    fxKnobRow(FxKnob::WaveDirection, E::AnyWaves, kWaveMode),
    fxToggle(5, kWaterMirroringToggle, E::Untouched, noSwitch),
    fxChoice(kWaterGlossChoice, E::Untouched, noSwitch),
    // Page 6: clouds.
    fxCheckBox(6, kCloudsCheck),
    fxChoice(kCloudTypeChoice, E::One, kCloudsShown),
    fxKnobRow(FxKnob::CloudHeight, E::One, kCloudsShown),
    fxKnobRow(FxKnob::CloudShiftX, E::One, kCloudsShown),
    fxKnobRow(FxKnob::CloudShiftY, E::One, kCloudsShown),
    fxKnobRow(FxKnob::WindDirection, E::One, kCloudsShown),
    fxKnobRow(FxKnob::WindSpeed, E::One, kCloudsShown),
};

// The section boxes of each page; a title behind a switch starts at x + 41 (its
// text the check box's).
constexpr int16_t checkBoxTitle(SwitchId id) { return switchDef(id).caption; }
const FxBox kBoxes[] = {
    {0, 61, 108, kTextGlobalObjectSizeTitle, false},
    {1, 61, 80, kTextLightTitle, false},
    {1, 145, 136, checkBoxTitle(kAtmosphereEffectCheck), true},
    {1, 285, 80, kTextDynamicShadowTitle, false},
    {1, 369, 136, kTextStaticShadowTitle, false},
    {2, 61, 164, kTextCompassRoseTitle, false},
    {2, 229, 164, kTextOrientationGuideTitle, false},
    {3, 61, 220, kTextElevationProfileTitle, false},
    {3, 285, 108, kTextProfileBackgroundTitle, false},
    {3, 397, 192, kTextProfileTextTitle, false},
    {4, 61, 108, kTextEffectsTitle, false},
    {4, 173, 80, checkBoxTitle(kDepthOfFieldCheck), true},
    {5, 61, 164, kTextWaterTitle, false},
    {6, 61, 192, checkBoxTitle(kCloudsCheck), true},
};

static_assert(pageStripSize(PageStrip::OpticalFx) == kOpticalFxPageCount, "a group per page of the strip");
void (*const kPageGroups[kOpticalFxPageCount])(int) = {
    showGlobalObjectSizeGroup, showLightShadowGroup, showOrientationGuideGroup, showElevationProfileGroup,
    showDepthOfFieldGroup,     showOceanGroup,       showCloudGroup};

constexpr int32_t kNoValueText = 194;   // "---"

bool rowEnabled(const FxRow& row) {
    const int32_t on = readHeaderField(row.switchOffset, row.switchWidth);
    switch (row.enable) {
        case E::NonZero: return on != 0;
        case E::One: return on == 1;
        case E::ManualWaves: return on == 1;
        case E::AnyWaves: return on == 1 || on == 2;
        default: return true;
    }
}

void paintRow(const FxRow& row) {
    if (row.label != kNone) drawCaption(row.label, row.caption);
    const int32_t value = readHeaderField(row.offset, row.width);
    const bool enabled = rowEnabled(row);
    const bool setsState = row.enable != E::Untouched;
    switch (row.kind) {
        case K::Knob: {
            for (uint32_t id : {row.id, row.minus, row.plus}) paintGround(id);
            setKnob(row.id, value);
            if (!enabled) {
                setFieldText(row.field, uiText(kNoValueText));
            } else if (row.divisor > 1) {
                setFieldDouble(row.field, row.format, double(value) / row.divisor);
            } else {
                setFieldInt(row.field, row.format, value);
            }
            if (setsState)
                for (uint32_t id : {row.id, row.minus, row.plus, row.field}) setDisabled(id, enabled ? 0 : 1);
            return;
        }
        case K::Toggle:
        case K::Switch: setToggle(row.id, value != 0); break;
        case K::Choice: setPanelChoice(row.id, value); break;
        case K::Colour: setSwatch(row.id, uint32_t(value), 0); break;
        case K::ColourAlpha: setSwatch(row.id, uint32_t(value), 1); break;
    }
    paintGround(row.id);
    if (setsState) setDisabled(row.id, enabled ? 0 : 1);
}

}  // namespace

int32_t readHeaderField(uint16_t offset, FxWidth width) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&projectHeader) + offset;
    switch (width) {
        case W::I8: return int8_t(*p);
        case W::U8: return *p;
        case W::I16: { int16_t v; std::memcpy(&v, p, 2); return v; }
        case W::U16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
        case W::I32: { int32_t v; std::memcpy(&v, p, 4); return v; }
        case W::U32: { uint32_t v; std::memcpy(&v, p, 4); return int32_t(v); }
    }
    return 0;
}

const FxRow* opticalFxRows(int32_t* count) {
    *count = int32_t(std::size(kRows));
    return kRows;
}

const FxBox* opticalFxBoxes(int32_t* count) {
    *count = int32_t(std::size(kBoxes));
    return kBoxes;
}

void drawOpticalFxTab() {
    const int32_t page = opticalFxPage(projectHeader);
    drawPageStrip(PageStrip::OpticalFx, page);
    if (page < 0 || page >= kOpticalFxPageCount) return;
    for (const FxBox& box : kBoxes) {
        if (box.page != page) continue;
        if (!box.behindSwitch) {
            drawSectionBox(box.top, box.height, box.title);
            continue;
        }
        drawSectionBox(box.top, box.height, -1);
        drawPanelUiText(box.title, 0, panelX() + 41, panelY() + box.top + 7);
    }
    kPageGroups[page](1);
    for (const FxRow& row : kRows)
        if (row.page == page) paintRow(row);
}
