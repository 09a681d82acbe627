// Waypoint media update: the stopover object (3D model or picture) and the
// stopover text of every waypoint of the current route, with their time
// windows, fades, effects, placement, size, style, shadows and horizon.
#include "animation/animation_internal.h"
#include "animation/posing_internal.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace pose;


// What every object of one call shares: switches, camera, clock, horizon.
struct MediaFrame {
    PosingSwitches sw;
    double range, heading, clock;
    HorizonLimit horizon;
    int track;
    // Indexed by waypoint; the longitude keys also supply the waypoint times for the time windows.
    const Key* lon;
    const Key* lat;
};

bool showRule(const MediaFrame& f, bool visible, int16_t showSwitch) {
    // The time window has to be open in every case. After that the user's show switch, a sequence
    // with camera render, or the camera tab is enough.
    return visible && (showSwitch == 1 || (f.sw.sequence && f.sw.cameraRender) || f.sw.cameraTab);
}

// The font style a record names; style 0 for an index outside the ten.
const FontStyle& fontStyleAt(int index) {
    return projectHeader.fontStyles[index >= 0 && index < kFontStyleCount ? index : 0];
}

// Works in a fixed order: time window, fade, rotation, place, scale, then visibility. A closed
// window skips the placing and only hides the object.
void poseStopoverObject(const MediaFrame& f, int i, const WaypointRecord* rec, KST::Object* obj) {
    const ProjectHeader& hdr = projectHeader;
    const uint8_t kind = rec->stopoverObjectKind;
    // Null for kind 2, so the particle freeze at the end applies to models alone.
    KST::Object* model = kind == 1 ? obj : nullptr;
    const EffectFields fx = readEffectFields(EffectFamily::StopoverObject, rec);
    const WindowResult w = windowStep(f.sw, f.lon[i].time, trackTime[f.track], fx, false);
    if (showRule(f, w.visible, hdr.viewSwitches2412[1])) {
        const double size = rec->stopoverObjectSize;
        const double G = kind == 1 ? hdr.globalSizes[0] : hdr.globalSizes[1];
        const double G3 = hdr.globalSizes[0];
        // When set, the size follows the camera range R, so the fade distance, the height term and
        // the scale below all take a range factor.
        const bool sizeStatic = rec->stopoverOption2 != 0;
        const double A = altitudeValue(rec->stopoverPlacement[2]);
        const double R = f.range;
        FadeValues fv;
        // Outside a sequence fv keeps its initial values, so no fade or turn is applied.
        if (f.sw.sequence)
            fv = effectStep(w.turns, sizeStatic ? size * G / 15 * (R - A) / 25000 * 4 : size * G * 4);
        double rotation[3] = {rec->stopoverPlacement[3], rec->stopoverPlacement[4],
                              rec->stopoverPlacement[5] + fv.rotationZ};
        rotateEffects(fx, f.clock, rotation);
        faceToCameraStep(obj, rec->stopoverOption52, rotation, f.heading, false);
        double lon = f.lon[i].value, lat = f.lat[i].value;
        // A distance of 0 leaves the object on the waypoint itself; a value of 5 moves it by 500
        // along the bearing in stopoverPlacement[0].
        if (rec->stopoverPlacement[1] != 0)
            greatCircleDestination(lon, lat, rec->stopoverPlacement[0], rec->stopoverPlacement[1] * 100.0, &lon, &lat);
        stepModelParticles(model, rec->stopoverObject.value8, rec->stopoverOption29 != 0);
        placeOnGlobe(obj, fx, f.clock, lon, lat, A,
                     size * size * G3 * G3 / 500 * (sizeStatic ? (R - A) / kSizeStaticRange : 1.0), fx.bounceHeight,
                     fv);
        setAlpha(obj, fv.alpha);
        // Size and global size enter squared, so doubling the size makes the scale four times as
        // large.
        double scale = scaleEffectFactor(fx, f.clock) * fv.sizeFactor * size * size * G * G /
                       (safeRadius(rec->stopoverValue352) * 1000.0);
        if (sizeStatic) scale *= R / kSizeStaticRange;
        setScale(obj, scale);
        setShadows(obj, hdr.option2400 != 0);
        // The horizon test reads the object's own latitude and longitude, so it has to come after
        // placeOnGlobe().
        setShown(obj, withinHorizon(obj, f.horizon));
    } else {
        setShown(obj, false);
    }
    materialStep(obj, hdr.displayOptions3682[1]);
    // Asked after both branches, so it also catches a model that the horizon test has just hidden.
    if (model && !isVisible(model)) freezeParticles(model);
}

// Follows the same steps as poseStopoverObject(), but returns early when hidden, so material and
// style are left untouched then.
void poseStopoverText(const MediaFrame& f, int i, const WaypointRecord* rec, KST::Object* text) {
    const ProjectHeader& hdr = projectHeader;
    const EffectFields fx = readEffectFields(EffectFamily::StopoverText, rec);
    const WindowResult w = windowStep(f.sw, f.lon[i].time, trackTime[f.track], fx, false);
    if (!showRule(f, w.visible, hdr.viewSwitches2412[3])) {
        setShown(text, false);
        return;
    }
    // The style index is read as a signed byte; a negative one falls back to style 0.
    const FontStyle& style = fontStyleAt(fieldAt<int8_t>(rec, kWpTextStyle));
    const double n = textLineCount(rec->textLines);
    const double S = style.fontSize, GT = hdr.globalSizes[2];
    const bool sizeStatic = style.sizeMode != 0;
    const double A = altitudeValue(rec->textPlacement[2]);
    // The altitude with the curve setting applied enters the fade distance only; the placing below
    // uses the plain A.
    const double A100 = altitudeCurve(rec->textPlacement[2], f.sw.altitudeCurve) * 100.0;
    const double R = f.range;
    FadeValues fv;
    if (f.sw.sequence)
        fv = effectStep(w.turns, sizeStatic ? n * S * GT / 15 * (R - A100) / 25000 * 4 : n * S * GT * 15 * 4);
    materialStep(text, hdr.displayOptions3682[0]);
    double rotation[3] = {rec->textPlacement[3], rec->textPlacement[4], rec->textPlacement[5] + fv.rotationZ};
    rotateEffects(fx, f.clock, rotation);
    faceToCameraStep(text, rec->textOrientation, rotation, f.heading, false);
    double lon = f.lon[i].value, lat = f.lat[i].value;
    if (rec->textPlacement[1] != 0)
        greatCircleDestination(lon, lat, rec->textPlacement[0], rec->textPlacement[1] * 100.0, &lon, &lat);
    // Easy assist: the bounce height follows the camera range for this frame only.
    const double height = hdr.easyAssist == 1 && fx.bounceOn == 1 ? double(int(std::sqrt(std::max(R, 0.0))))
                                                                   : double(fx.bounceHeight);
    // The term after A grows with the number of text lines n, so three lines give three times the
    // value of one.
    placeOnGlobe(text, fx, f.clock, lon, lat, A, sizeStatic ? n * S * GT / 15 * (R - A) / 25000 : n * S * GT * 15,
                 height, fv);
    double scale = scaleEffectFactor(fx, f.clock) * S * GT * fv.sizeFactor * 1000.0 / 2000.0;
    // Same range factor as for objects: the text grows in step with the camera range.
    if (sizeStatic) scale *= R / kSizeStaticRange;
    setScale(text, scale);
    setShadows(text, hdr.option2400 != 0);
    // The fade's alpha goes in with the style here, where objects use setAlpha().
    styleText(text, style, fv.alpha, rec->textOption2146);
    setShown(text, withinHorizon(text, f.horizon));
}

}  // namespace

void updateWaypointMedia() {
    const int r = projectHeader.currentSlot;
    if (r < 0 || r >= kRouteCount) return;  // the camera track has no stopover media
    MediaFrame f{};
    f.sw = readPosingSwitches();
    f.range = anim::cameraRangeM();
    f.heading = anim::cameraViewpoint().heading;
    f.clock = effectClock(r);
    // Taken once for the whole pass; it depends on the camera, not on the single object.
    f.horizon = horizonLimit();
    f.track = r;
    f.lon = trackSlots[r].channels[kChLongitude].keys;
    f.lat = trackSlots[r].channels[kChLatitude].keys;
    const int n = trackCount(r);
    for (int i = 0; i < n; ++i) {
        const int k = r * kMaxTrackPoints + i;
        const WaypointRecord* rec = waypointRecords[k];
        if (!rec) continue;
        // Object and text are independent, so one waypoint can have both posed. A node whose
        // record names another kind is left as it is.
        if ((rec->stopoverObjectKind == 1 || rec->stopoverObjectKind == 2) && stopoverObjectNodes[k])
            poseStopoverObject(f, i, rec, stopoverObjectNodes[k]);
        if (rec->hasText == 1 && textNodes[k]) poseStopoverText(f, i, rec, textNodes[k]);
    }
}
