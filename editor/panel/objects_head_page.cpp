// objects_head_page.cpp: page 0 of the Objects tab: the head object of the
// current route from the current stopover point on, its motion, size,
// placement (key channels 8-14 at the point), view, fades and effects.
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

constexpr SectionBox kBoxes[] = {{61, 52, kTextHeadObjectSettingsTitle},
                                 {117, 248, kTextHeadObjectSelectionTitle},
                                 {369, 192, kTextHeadObjectOptionsTitle}};
// The flight altitude's and the size's knob rows.
constexpr const PercentRowDef& kFlightAltitude = percentRow(PercentRow::HeadObjectFlightAltitude);
constexpr const PercentRowDef& kSize = percentRow(PercentRow::HeadObjectSize);
constexpr uint32_t kGrounded[] = {kHeadObjectKindChoice,         kHeadObjectButton,  kHeadObjectAutoDirectionToggle,
                                  kHeadObjectCalmMovementChoice, kHeadObjectMotionChoice, kFlightAltitude.knob,
                                  kHeadObjectContinueToggle,     kSize.minus,        kSize.plus,
                                  kHeadObjectStaticSizeToggle};

// Reads one key's value and gives 0 for an index that is negative, beyond the channel's keys or
// beyond the array. The index is tested here, the route is not, so the caller must pass a valid
// one.
double channelValue(int32_t route, int32_t channel, int32_t index) {
    const KeyChannel& c = trackSlots[route].channels[channel];
    return index >= 0 && index < c.count && index < kMaxTrackPoints ? c.keys[index].value : 0.0;
}

// The head object in force at the current point, looked up as the animation
// does while a sequence renders (the search stops at the first later point).
ObjectPreview headObjectInForce(int32_t route, int32_t index) {
    if (!objectsTabServices().activeModelWaypointAt) return {};
    const KeyChannel& times = trackSlots[route].channels[kChLongitude];
    // The time comes from the longitude channel, whose keys stand for the route's points; an index
    // beyond them falls back to time 0.
    const double time = index < times.count ? times.keys[index].time : 0.0;
    int32_t held = 0;
    // The lookup reads its mode from a shared flag, so the flag is set to 1 just for the call and
    // then put back. If the services supply no flag, a local variable takes its place and the same
    // steps work without a special case.
    int32_t* flag = objectsTabServices().sequenceRenderActive ? objectsTabServices().sequenceRenderActive : &held;
    const int32_t saved = *flag;
    *flag = 1;
    const int32_t m = objectsTabServices().activeModelWaypointAt(time);
    *flag = saved;
    // A point outside the route means no head object.
    if (m < 0 || m >= trackCount(route)) return {};
    // Nodes are stored flat, with kMaxTrackPoints places for each route. m is the point whose
    // object is in force, which need not be the current point, so the kind and record below are
    // taken from m's own record.
    KST::Object* node = headObjectNodes[route * kMaxTrackPoints + m];
    WaypointRecord* owner = trackRecord(route, m);
    if (!node || !owner) return {};
    if (owner->headObjectKind == 2) return {ObjectPreview::Picture, node, nullptr};
    return {ObjectPreview::Catalogue, nullptr, &headObjectPoolRecord(*owner)};
}

// Takes the record by non-const reference because it can clear effects in it. The values are read
// after that clearing, so the choices show what is now stored.
void paintFade(WaypointRecord& w, int32_t route, int32_t index) {
    // On a route of 4 points index 3 is the last. A route with one point is first and last at
    // once, so it loses both effects.
    const bool last = trackSlots[route].channels[kChLongitude].count == index + 1;
    const bool first = index == 0;
    // The first point has nothing to fade out of, the last nothing to fade into.
    if (last) headObjectFadeInEffect(w) = 0;
    if (first) headObjectFadeOutEffect(w) = 0;
    FadeValues v{};
    v.inEffect = headObjectFadeInEffect(w);
    v.outEffect = headObjectFadeOutEffect(w);
    // The shown times equal the stored ones even in a disabled row. No stop time is filled in, so
    // it stays 0 with its row off.
    v.inTime = v.inShown = headObjectFadeInTime(w);
    v.outTime = v.outShown = headObjectFadeOutTime(w);
    v.inChoiceOn = !last;
    v.inRowOn = !last && v.inEffect != 0;
    v.outChoiceOn = !first;
    v.outRowOn = !first && v.outEffect != 0;
    paintFadeGroup(ObjectOwner::HeadObject, v);
}

}  // namespace

void drawHeadObjectPage() {
    // When the current point is no stopover, objectsStopoverPoint has already drawn a hint in
    // place of the page, so there is nothing more to paint.
    WaypointRecord* point = objectsStopoverPoint();
    if (!point) return;
    WaypointRecord& w = *point;
    const int32_t route = panelCurrentRoute(), index = panelCurrentWaypointIndex();
    const int16_t K = w.headObjectKind;
    // Kinds 1 and 2 count as a chosen object and open the settings in full. Kind 3 opens just
    // size, placement and view, and other kinds leave these disabled.
    const bool chosen = K == 1 || K == 2, sized = chosen || K == 3;

    drawSectionBoxes(kBoxes, 414);
    drawRegisteredCaptions({kHeadObjectKindChoice, kHeadObjectMotionChoice, kHeadObjectContinueToggle, kHeadObjectStaticSizeToggle,
                            kSize.knob, kFlightAltitude.knob});
    showHeadObjectGroup(1);
    for (uint32_t id : kGrounded) paintGround(id);
    selectSubPageRadio(ElementKind::HeadObject, headObjectPage(projectHeader));

    // The flight altitude can be set for a chosen object in motion mode 1; in other modes its row
    // is disabled.
    const bool flight = chosen && headObjectMotionMode(w) == 1;
    setDisabled(kHeadObjectKindChoice, 0);
    for (uint32_t id : {uint32_t(kHeadObjectButton), uint32_t(kHeadObjectAutoDirectionToggle),
                        uint32_t(kHeadObjectCalmMovementChoice), uint32_t(kHeadObjectMotionChoice),
                        uint32_t(kHeadObjectContinueToggle), uint32_t(kHeadObjectStaticSizeToggle)})
        setDisabled(id, chosen ? 0 : 1);
    for (uint32_t id : {kFlightAltitude.knob, kFlightAltitude.minus, kFlightAltitude.plus, kFlightAltitude.field})
        setDisabled(id, flight ? 0 : 1);
    for (uint32_t id : {kSize.knob, kSize.minus, kSize.plus, kSize.field}) setDisabled(id, sized ? 0 : 1);

    // Size, placement and rotation come from key channels at this point, whereas motion, fades and
    // switches come from the point's record. A missing key reads as 0.
    const int32_t size = truncatedValue(channelValue(route, kChHeadSize, index));
    setPanelChoice(kHeadObjectKindChoice, K);
    setToggle(kHeadObjectAutoDirectionToggle, headObjectAutoDirection(w));
    setPanelChoice(kHeadObjectCalmMovementChoice, headObjectCalmMovement(w));
    setPanelChoice(kHeadObjectMotionChoice, headObjectMotionMode(w));
    // The record stores the opposite of the caption: 1 for stopping at the stopover turns the
    // "continue" switch off.
    setToggle(kHeadObjectContinueToggle, 1 - headObjectStopsAtStopover(w));
    setToggle(kHeadObjectStaticSizeToggle, headObjectSizeStatic(w));
    setKnob(kFlightAltitude.knob, headObjectFlightAltitude(w));
    setKnob(kSize.knob, size);
    // Outside motion mode 1 the field reads 0, while the knob above keeps the stored altitude.
    setFieldInt(kFlightAltitude.field, kTextPercentFormat, headObjectMotionMode(w) == 1 ? headObjectFlightAltitude(w) : 0);
    setFieldInt(kSize.field, kTextPercentFormat, size);

    // Shows the object in force here, which may have been set at another point, so a picture can
    // appear although this point's own kind is 0.
    drawObjectPreviewBox(143, headObjectInForce(route, index));

    switch (headObjectPage(projectHeader)) {
    case 0: {
        const double placement[3] = {channelValue(route, kChHeadRotation, index),
                                     channelValue(route, kChHeadDistance, index),
                                     channelValue(route, kChHeadAltitude, index)};
        // Placement and view follow sized, but the effects below follow chosen: kind 3 can be
        // placed and turned, yet its effects stay disabled.
        paintPlacementGroup(ObjectOwner::HeadObject, placement, !sized);
        break;
    }
    case 1: {
        const double rotation[3] = {channelValue(route, kChHeadRotX, index), channelValue(route, kChHeadRotY, index),
                                    channelValue(route, kChHeadRotZ, index)};
        paintViewGroup(ObjectOwner::HeadObject, headObjectFaceCamera(w), rotation, !sized);
        break;
    }
    case 2: paintFade(w, route, index); break;
    case 3:
        paintEffectsGroup(EffectsOwner::HeadObject, headObjectEffectShown(projectHeader), headObjectEffectValues(point),
                          !chosen);
        break;
    default: break;
    }
}
