// objects_stopover_page.cpp: page 1 of the Objects tab: the object shown at
// the current stopover point, its size, placement around the point, view,
// fades with the time it stays, and effects.
#include "editor/panel/objects_tab.h"
#include "files/ui_text_ids.h"

#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/preview.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/header_fields.h"
#include "project/project.h"

namespace {

constexpr SectionBox kBoxes[] = {{61, 52, kTextStopoverObjectSettingsTitle},
                                 {117, 192, kTextStopoverObjectSelectionTitle},
                                 {313, 192, kTextKeyObjectOptionsTitle}};
// The object's size row.
constexpr const PercentRowDef& kSize = percentRow(PercentRow::StopoverObjectSize);
constexpr uint32_t kGrounded[] = {kStopoverObjectKindChoice, kStopoverObjectAnimationToggle, kStopoverObjectStaticSizeToggle,
                                  kStopoverObjectButton,     kSize.minus,                    kSize.plus};

// Knobs get the stored times and fields get the shown ones, and the two can differ: effect 0 with
// a time of 50 sets the knob to 50 while the field reads 0. The record is const, since nothing is
// cleared here as it is for the head object.
void paintFade(const WaypointRecord& w, bool shown) {
    FadeValues v{};
    v.inEffect = w.objectFadeInKind;
    v.outEffect = w.objectFadeOutKind;
    // Reads the stored time as an unsigned 16-bit number, so -1 would count as 65535 frames.
    v.inTime = uint16_t(w.objectFadeIn);
    v.outTime = uint16_t(w.objectFadeOut);
    v.stopTime = uint16_t(w.objectStop);
    v.inChoiceOn = v.outChoiceOn = v.stopRowOn = shown;
    v.inRowOn = shown && v.inEffect != 0;
    v.outRowOn = shown && v.outEffect != 0;
    // Without an object the times read 0; a time whose effect is off reads 0.
    v.stopShown = shown ? v.stopTime : 0;
    // Depends on inRowOn, which must be worked out first and already covers both a missing object
    // and an effect that is off.
    v.inShown = v.inRowOn ? v.inTime : 0;
    v.outShown = v.outRowOn ? v.outTime : 0;
    paintFadeGroup(ObjectOwner::StopoverObject, v);
}

}  // namespace

void drawStopoverObjectPage() {
    WaypointRecord* point = objectsStopoverPoint();
    if (!point) return;
    WaypointRecord& w = *point;
    const int32_t route = panelCurrentRoute(), index = panelCurrentWaypointIndex();
    const int32_t K = w.stopoverObjectKind;
    // True when the point has no object. It disables the button, the size row and the sub-pages,
    // but the kind choice stays enabled so that an object can be chosen.
    const bool D = K == 0;

    drawSectionBoxes(kBoxes, 358);
    drawRegisteredCaptions({kStopoverObjectKindChoice, kStopoverObjectAnimationToggle, kStopoverObjectStaticSizeToggle,
                            kSize.knob});
    showStopoverObjectGroup(1);
    for (uint32_t id : kGrounded) paintGround(id);
    selectSubPageRadio(ElementKind::StopoverObject, stopoverObjectPage(projectHeader));

    setDisabled(kStopoverObjectKindChoice, 0);
    for (uint32_t id : {uint32_t(kStopoverObjectButton), uint32_t(kSize.knob), uint32_t(kSize.minus), uint32_t(kSize.plus),
                        uint32_t(kSize.field), uint32_t(kStopoverObjectStaticSizeToggle)})
        setDisabled(id, D ? 1 : 0);
    // Stricter than the controls above: kind 1 alone can be animated, so kind 2 leaves this switch
    // disabled.
    setDisabled(kStopoverObjectAnimationToggle, K == 1 ? 0 : 1);

    // One flat array holds kMaxTrackPoints nodes for each route, so route and index must both be
    // valid.
    KST::Object* node = stopoverObjectNodes[route * kMaxTrackPoints + index];
    ObjectPreview preview{};
    // Without a node the preview stays at its default, whatever the kind says. With one, kind 2 is
    // pictured from the scene and other kinds from their catalogue record.
    if (node && K == 2)
        preview = {ObjectPreview::Picture, node, nullptr};
    else if (node)
        preview = {ObjectPreview::Catalogue, nullptr, &stopoverObjectPoolRecord(w)};
    drawObjectPreviewBox(143, preview);

    setPanelChoice(kStopoverObjectKindChoice, K);
    setToggle(kStopoverObjectAnimationToggle, stopoverObjectAnimation(w));
    setToggle(kStopoverObjectStaticSizeToggle, stopoverObjectSizeStatic(w));
    // Knob and field show the stored size even when there is no object; the row is then disabled
    // but not zeroed.
    setKnob(kSize.knob, w.stopoverObjectSize);
    setFieldInt(kSize.field, kTextPercentFormat, w.stopoverObjectSize);

    switch (stopoverObjectPage(projectHeader)) {
    case 0: paintPlacementGroup(ObjectOwner::StopoverObject, stopoverObjectPlacement(w), D); break;
    case 1: paintViewGroup(ObjectOwner::StopoverObject, stopoverObjectFaceCamera(w), stopoverObjectRotation(w), D); break;
    // paintFade takes "shown" where the neighbouring calls take "disabled", hence the negation.
    case 2: paintFade(w, !D); break;
    case 3:
        paintEffectsGroup(EffectsOwner::StopoverObject, stopoverObjectEffectShown(projectHeader),
                          stopoverObjectEffectValues(point), D);
        break;
    default: break;
    }
}
