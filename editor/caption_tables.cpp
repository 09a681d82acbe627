// caption_tables.cpp: which skin builder and which UI texts make each
// captioned control of the main window.
#include "editor/captions.h"
#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_toolbar.h"

#include <iterator>

namespace {
using S = CaptionSkin;

// A registered choice (its entries' text) or toggle (its off and on captions, the standard look).
constexpr CaptionRow switchCaption(SwitchId id) {
    const SwitchDef& s = switchDef(id);
    if (s.kind == SwitchKind::Choice) return {s.id, S::Choice, s.text, 0, s.entries, {{0, 0}, {0, 0}}};
    return {s.id, S::Toggle, s.text, s.onText, 0, {kToggleOffLook, kToggleOnLook}};
}
// A registered element choice: its entries' text.
constexpr CaptionRow elementChoiceCaption(ElementChoiceId id) {
    const ElementChoiceDef& c = elementChoice(id);
    return {c.id, S::Choice, c.text, 0, c.entries, {{0, 0}, {0, 0}}};
}
// A registered element toggle: its off and on captions, the standard look.
constexpr CaptionRow elementToggleCaption(ElementToggleId id) {
    const ElementToggleDef& t = elementToggle(id);
    return {t.id, S::Toggle, t.offText, t.onText, 0, {kToggleOffLook, kToggleOnLook}};
}
// A registered Easy Assist choice (its entries' text), toggle (its off and on
// captions, the standard look unless given), caption radio or icon caption button (its icon set).
constexpr CaptionRow easyControlCaption(EasyControlId id, SkinIconSet off = kToggleOffLook,
                                        SkinIconSet on = kToggleOnLook) {
    const EasyControlDef& d = easyControl(id);
    if (d.kind == EasyControlKind::Choice) return {d.id, S::Choice, d.text, 0, d.entries, {{0, 0}, {0, 0}}};
    if (d.kind == EasyControlKind::Toggle) return {d.id, S::Toggle, d.text, d.onText, 0, {off, on}};
    if (d.kind == EasyControlKind::Radio) return {d.id, S::RadioButton, d.text, 0, 0, {{0, 0}, {0, 0}}};
    return {d.id, S::IconCaption, d.text, 0, 0, {off, {0, 0}}};
}

constexpr CaptionRow kWrittenRows[] = {
    // (the top bar's push buttons: from the registry, below)
    // (the tab buttons: from the registry, below)
    // (the caption push buttons: from the registry, below)
    // The text blocks' colour buttons (caption 267 "Choose color"; the others: from the registry, below)
    {4161, S::ColourButton, 267, 0, 0, {{0, 0}, {0, 0}}},
    {4163, S::ColourButton, 267, 0, 0, {{0, 0}, {0, 0}}},
    {4361, S::ColourButton, 267, 0, 0, {{0, 0}, {0, 0}}},
    {4363, S::ColourButton, 267, 0, 0, {{0, 0}, {0, 0}}},
    // Icon-caption buttons: icon set in the skin image (the object pages': from the registry, below)
    easyControlCaption(kEasyStopoverObjectButton, {463, 801}),
    // Toggles: off caption, on caption, off and on icon sets (standard look (550, 339) / (463, 339))
    switchCaption(kLineProgressionToggle),
    switchCaption(kLineCourseToggle),
    switchCaption(kLineStaticWidthToggle),
    elementToggleCaption(kStopoverObjectAnimationToggle),
    elementToggleCaption(kStopoverObjectStaticSizeToggle),
    elementToggleCaption(kHeadObjectStaticSizeToggle),
    switchCaption(kAtmosphereRouteLinesToggle),
    switchCaption(kAtmosphereObjectsToggle),
    switchCaption(kAtmosphereImagesToggle),
    switchCaption(kAtmosphereTextsToggle),
    switchCaption(kDynamicShadowToggle),
    switchCaption(kParticlesToggle),
    switchCaption(kStaticShadowToggle),
    switchCaption(kLensFlareToggle),
    elementToggleCaption(kFreeObjectStaticSizeToggle),
    switchCaption(kMoonAndStarsToggle),
    {4162, S::Toggle, 84, 83, 0, {{550, 339}, {463, 339}}},
    {4167, S::Toggle, 84, 83, 0, {{550, 339}, {463, 339}}},
    {4362, S::Toggle, 84, 83, 0, {{550, 339}, {463, 339}}},
    {4367, S::Toggle, 84, 83, 0, {{550, 339}, {463, 339}}},
    switchCaption(kWaterMirroringToggle),
    easyControlCaption(kEasyWaterReflectionToggle),
    switchCaption(kProfileShadowToggle),
    switchCaption(kElevationScaleToggle),
    switchCaption(kCurrentElevationToggle),
    switchCaption(kProfileCoordinatesToggle),
    elementToggleCaption(kFreeObjectAnimationToggle),
    switchCaption(kRollMovementToggle),
    elementToggleCaption(kHeadObjectAutoDirectionToggle),
    elementToggleCaption(kHeadObjectContinueToggle),
    {232, S::Toggle, 894, 893, 0, {{463, 834}, {463, 834}}},
    {227, S::Toggle, 79, 80, 0, {{463, 966}, {463, 991}}},
    {216, S::Toggle, 79, 80, 0, {{550, 966}, {550, 991}}},
    {225, S::Toggle, 81, 82, 0, {{463, 933}, {463, 900}}},
    {214, S::Toggle, 81, 82, 0, {{550, 768}, {550, 735}}},
    easyControlCaption(kEasyLineShapeToggle, {550, 735}, {550, 768}),
    // Radio buttons
    // (the element kinds' sub-page radios: from the registry, below)
    // (the Camera tab's page, sun time and key editor radios and the route line's mode and object radios:
    // from the registry, below)
    {4159, S::RadioButton, 245, 0, 0, {{0, 0}, {0, 0}}},
    {4359, S::RadioButton, 245, 0, 0, {{0, 0}, {0, 0}}},
    {4160, S::RadioButton, 246, 0, 0, {{0, 0}, {0, 0}}},
    {4360, S::RadioButton, 246, 0, 0, {{0, 0}, {0, 0}}},
    easyControlCaption(kEasyCameraPageRadio),
    easyControlCaption(kEasyFlyPageRadio),
    easyControlCaption(kEasyGlobalPageRadio),
    // Choice buttons: UI text of "|"-separated entries and the number used (the element
    // sub-pages' view, fade and effect choices: from the registry, below)
    {kRouteChoiceRow.id, S::Choice, kRouteChoiceRow.text, 0, kRouteChoiceRow.entries, {{0, 0}, {0, 0}}},
    elementChoiceCaption(kStopoverObjectKindChoice),
    elementChoiceCaption(kNewFreeObjectKindChoice),
    elementChoiceCaption(kFreeObjectListChoice),
    {551, S::Choice, 275, 0, 5, {{0, 0}, {0, 0}}},
    {958, S::Choice, 275, 0, 5, {{0, 0}, {0, 0}}},
    switchCaption(kCourseCalculationChoice),
    switchCaption(kLineFadeOffChoice),
    elementChoiceCaption(kHeadObjectKindChoice),
    elementChoiceCaption(kHeadObjectCalmMovementChoice),
    elementChoiceCaption(kEasyCalmMovementChoice),
    elementChoiceCaption(kHeadObjectMotionChoice),
    elementChoiceCaption(kEasyMotionChoice),
    switchCaption(kCameraMovementChoice),
    switchCaption(kCameraFollowsChoice),
    switchCaption(kCameraProfileChoice),
    switchCaption(kTimeBaseChoice),
    switchCaption(kFlyInChoice),
    switchCaption(kFlyOutChoice),
    switchCaption(kFlyInTimeChoice),
    switchCaption(kFlyOutTimeChoice),
    easyControlCaption(kEasyStageChoice),
    easyControlCaption(kEasyHeadFadeChoice),
    easyControlCaption(kEasyPictureEffectChoice),
    easyControlCaption(kEasyPictureFadeChoice),
    easyControlCaption(kEasyTextFadeChoice),
    easyControlCaption(kEasyTextEffectChoice),
    easyControlCaption(kEasyCompassRoseChoice),
    easyControlCaption(kEasyViewpointChoice),
    easyControlCaption(kEasyCameraModeChoice),
    easyControlCaption(kEasyStopTimeChoice),
};
// The element kinds' sub-page choices (editor/control_registry.h): the View
// sub-page's choice, the fade-in and fade-out choices, the effect choice and
// the effect switches at their block's offsets.
constexpr size_t kSubPageChoices = size_t(kElementKindCount) * (4 + std::size(kEffectChoices));
// The registered colour buttons whose captions the language builds again.
constexpr size_t kColourCaptions = size_t(colourCaptionRowCount());

constexpr CaptionRow choiceCaption(uint32_t id, int16_t text, int16_t entries) {
    return {id, S::Choice, text, 0, entries, {{0, 0}, {0, 0}}};
}

// The registered page controls with caption rows: their choices, buttons and
// radios, and the caption icon buttons captioned again with the language.
constexpr bool hasPageCaptionRow(const PageControlDef& d) {
    return d.kind == PageControlKind::Choice || d.kind == PageControlKind::Button ||
           d.kind == PageControlKind::HalfRadio || d.kind == PageControlKind::SmallRadio || d.skinX != 0;
}

struct CaptionTable {
    CaptionRow rows[std::size(kWrittenRows) + kSubPageChoices + kColourCaptions + size_t(kTopBarButtonCount) +
                    size_t(kTopBarTabCount) +
                    size_t(kSceneChoiceCount) + size_t(countPageControls(hasPageCaptionRow)) +
                    4 * size_t(kSubPageRadioKinds)];
};
constexpr CaptionTable captionTable() {
    CaptionTable t{};
    size_t n = 0;
    for (const TopBarButtonDef& d : kTopBarButtons) t.rows[n++] = {d.id, S::TopBarButton, d.caption, 0, 0, {{0, 0}, {0, 0}}};
    for (const TopBarTabDef& d : kTopBarTabs) t.rows[n++] = {d.id, S::TabButton, d.caption, 0, 0, {{0, 0}, {0, 0}}};
    for (const CaptionRow& r : kWrittenRows) t.rows[n++] = r;
    for (const SceneChoiceDef& c : kSceneChoices) t.rows[n++] = choiceCaption(c.id, c.text, c.captionEntries);
    for (const PageControlDef& d : kPageControls) {
        if (d.kind == PageControlKind::Choice) t.rows[n++] = choiceCaption(d.id, d.text, d.entries);
        if (d.kind == PageControlKind::Button) t.rows[n++] = {d.id, S::Button, d.text, 0, 0, {{0, 0}, {0, 0}}};
        if (d.kind == PageControlKind::HalfRadio) t.rows[n++] = {d.id, S::RadioButton, d.text, 0, 0, {{0, 0}, {0, 0}}};
        if (d.kind == PageControlKind::SmallRadio) t.rows[n++] = {d.id, S::SmallRadio, d.text, 0, 0, {{0, 0}, {0, 0}}};
        if (d.skinX != 0) t.rows[n++] = {d.id, S::IconCaption, d.text, 0, 0, {{d.skinX, d.skinY}, {0, 0}}};
    }
    for (const SubPageRadiosDef& d : kSubPageRadioRows)
        for (int i = 0; i < 4; ++i) t.rows[n++] = {d.ids[i], S::RadioButton, kSubPageRadioCaptions[i], 0, 0, {{0, 0}, {0, 0}}};
    for (const ColourButtonDef& d : kColourButtons)
        if (d.captionRow) t.rows[n++] = {d.id, S::ColourButton, d.caption, 0, 0, {{0, 0}, {0, 0}}};
    for (int k = 0; k < kElementKindCount; ++k) {
        const PageKind& kind = kPageKinds[k];
        const uint16_t block = motionKind(ElementKind(k)).block;
        t.rows[n++] = choiceCaption(kind.viewChoice, kViewChoiceText, kViewChoiceEntries);
        t.rows[n++] = choiceCaption(kind.fadeInChoice, kFadeChoiceText, kind.fadeEntries);
        t.rows[n++] = choiceCaption(kind.fadeOutChoice, kFadeChoiceText, kind.fadeEntries);
        t.rows[n++] = choiceCaption(block, kEffectChoiceText, kEffectChoiceEntries);
        for (const EffectChoice& c : kEffectChoices)
            t.rows[n++] = choiceCaption(uint32_t(block + c.offset), c.text, kEffectSwitchEntries);
    }
    return t;
}
constexpr CaptionTable kCaptionTable = captionTable();

}  // namespace

const CaptionRow* const kCaptionRows = kCaptionTable.rows;
const size_t kCaptionRowCount = std::size(kCaptionTable.rows);
static_assert(std::size(kCaptionTable.rows) == 234, "the captioned controls of the main window");
