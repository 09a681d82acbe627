// Free objects and texts update: objects and texts on the globe or fixed on
// the screen, optionally linked to a waypoint whose time window fades them;
// also the shadow switches of the compass rose and the navigation ball.
#include "animation/animation_internal.h"
#include "animation/posing_internal.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace pose;

// Poses the project's free objects and texts for one frame. updateFreeObjectsAndTexts gathers
// camera, view and clock values into one FreeFrame, builds the serial index, and then resolves
// each record's link through anchorOf. poseFreeObject and poseFreeText follow the same path: time
// window, visibility, fade, placement on screen or globe, scale, rotation and material, with the
// horizon test last. The fade codes sit in the shared FramePose, so records are posed one after
// another and each starts by clearing them.
constexpr double kScreenFixedAltitude = -2000.0;

// Filled once per update and only read afterwards, so all objects and texts of a frame see the
// same camera, clock and view size.
struct FreeFrame {
    PosingSwitches sw;
    double range, heading, clock;
    HorizonLimit horizon;
    int track;
    double viewWidth, viewHeight;   // pixels of the 3D view
    double widthScale;              // viewWidth / 720
    double pixelAspect;             // of screen-fixed objects
};

// The waypoint a record is linked to, when it lies on the current track.
struct Anchor {
    bool current;     // posed during sequence rendering of this track
    bool windowed;    // has a waypoint on the current track
    double anchorTime;
};
Anchor anchorOf(const FreeFrame& f, int32_t serial) {
    // Without a link there is no time window, and the record is posed whichever track is current.
    if (serial == -1) return {true, false, 0};
    int route, index;
    // A serial that is not found, or a waypoint on another route, keeps the record out of this
    // track's sequence pass. Outside a sequence it is still posed, without a window.
    if (!lookUpSerial(serial, &route, &index) || route != f.track) return {false, false, 0};
    return {true, true, trackSlots[route].channels[kChLongitude].keys[index].time};
}

// The switch alone does not hide a record: a sequence rendered through the camera and the camera
// tab both show it regardless. A closed time window hides it in every case.
bool showRule(const FreeFrame& f, bool visible, int16_t showSwitch) {
    return visible && (showSwitch == 1 || (f.sw.sequence && f.sw.cameraRender) || f.sw.cameraTab);
}

// A screen-fixed element at percent positions of the view: the vertical pixel
// with its bounce (b) and dive (by `diveExtra` beyond the distance to the bottom).
void placeOnScreen(const FreeFrame& f, KST::Object* o, const EffectFields& fx, double b, double horizontal,
                   double vertical, double diveExtra, const FadeValues& fade) {
    // Vertical percentages count down from the top while y counts up from the bottom: at 25
    // percent in a view 1080 high with square pixels, y is 810. A dive of 1 then takes off 810
    // plus diveExtra, which leaves the element diveExtra below the edge.
    double y = (100.0 - vertical) * f.viewHeight / (f.pixelAspect * 100.0);
    // Bounce heights are relative to a view 720 wide, so a view 1440 wide doubles the offset in
    // pixels. The flat map gets a hundredth of it.
    y += f.widthScale * fx.bounceHeight * b / (f.sw.flatMap ? 3000.0 : 30.0);
    y -= fade.dive * ((100.0 - vertical) * f.viewHeight / 100.0 + diveExtra);
    setPosition(o, horizontal * f.viewWidth / 100.0, y);
    setAltitude(o, kScreenFixedAltitude);
}

void poseFreeObject(const FreeFrame& f, const FreeObjectRecord& rec, const Anchor& a, KST::Object* obj) {
    const ProjectHeader& hdr = projectHeader;
    const bool model3d = rec.objectKind == 0;
    KST::Object* model = model3d ? obj : nullptr;
    const EffectFields fx = readEffectFields(EffectFamily::FreeObject, &rec);
    FramePose& fp = framePose();
    // Clears what the previously posed object left in the shared frame state, before the window
    // and effect steps run for this one.
    fp.fadeInState = fp.fadeOutState = 0;
    // This default stands for unlinked objects and outside sequence rendering: visible, with no
    // fade turns.
    WindowResult w{true, 0};
    if (a.windowed && f.sw.sequence) w = windowStep(f.sw, a.anchorTime, trackTime[f.track], fx, true);
    if (!showRule(f, w.visible, hdr.viewSwitches2412[1])) {
        setShown(obj, false);
        if (model && !isVisible(model)) freezeParticles(model);
        return;
    }
    const double size = fieldAt<int16_t>(&rec, kFoSize);
    const double G = model3d ? hdr.globalSizes[0] : hdr.globalSizes[1];
    const double G3 = hdr.globalSizes[0];
    const bool sizeStatic = fieldAt<int16_t>(&rec, kFoSizeStatic) != 0;
    const bool screenFixed = fieldAt<int16_t>(&rec, kFoScreenFixed) == 1;
    const double A = altitudeValue(fieldAt<double>(&rec, kFoAltitude));
    const double R = f.range;
    const double radius = safeRadius(fieldAt<double>(&rec, kFoRadius));
    FadeValues fv;
    // Outside a sequence the default FadeValues stay in force. For a static size the length passed
    // grows with the camera's distance: size 30 and G 15 give 120 at a distance of 25000, against
    // a fixed 1800 otherwise.
    if (f.sw.sequence) fv = effectStep(w.turns, sizeStatic ? size * G / 15 * (R - A) / 25000 * 4 : size * G * 4);
    const double f0 = scaleEffectFactor(fx, f.clock);
    if (screenFixed) {
        placeOnScreen(f, obj, fx, bounceFactor(fx, f.clock), fieldAt<double>(&rec, kFoLongitude), fieldAt<double>(&rec, kFoLatitude),
                      size * G3 / 15.0, fv);
        // The size counts squared, so doubling it makes the object four times as large, while
        // doubling the stored radius halves the scale.
        setScale(obj, f0 * f.widthScale * fv.sizeFactor * size * size / (radius * 200.0));
        setShadows(obj, hdr.option2432 != 0);
    } else {
        placeOnGlobe(obj, fx, f.clock, fieldAt<double>(&rec, kFoLongitude), fieldAt<double>(&rec, kFoLatitude), A,
                     size * size * G3 * G3 / 500 * (sizeStatic ? (R - A) / kSizeStaticRange : 1.0), fx.bounceHeight,
                     fv);
        double scale = f0 * fv.sizeFactor * size * size * G * G / (radius * 1000.0);
        // Growing the scale with the camera range offsets perspective, so the object keeps roughly
        // the same size on screen. At twice kSizeStaticRange the scale doubles.
        if (sizeStatic) scale *= R / kSizeStaticRange;
        setScale(obj, scale);
        setShadows(obj, hdr.option2400 != 0);
    }
    double rotation[3] = {fieldAt<double>(&rec, kFoRotation), fieldAt<double>(&rec, kFoRotation + 8),
                          fieldAt<double>(&rec, kFoRotation + 16) + fv.rotationZ};
    // The fade's turn is already in the Z angle here, and the facing step comes last on the same
    // array, so these steps must keep their order.
    rotateEffects(fx, f.clock, rotation);
    faceToCameraStep(obj, fieldAt<int16_t>(&rec, kFoFacing), rotation, f.heading, screenFixed);
    stepModelParticles(model, fieldAt<int32_t>(&rec, kFoFlags), fieldAt<uint8_t>(&rec, kFoAnimation) != 0);
    setAlpha(obj, fv.alpha);
    materialStep(obj, hdr.displayOptions3682[1]);
    // Screen-fixed objects hold pixels instead of degrees as their position, so the horizon test
    // would mean nothing for them. On the globe the test follows the placement.
    setShown(obj, screenFixed || withinHorizon(obj, f.horizon));
    // The horizon test may just have hidden the model, so its particles are frozen here as in the
    // early return above.
    if (model && !isVisible(model)) freezeParticles(model);
}

void poseFreeText(const FreeFrame& f, const FreeTextRecord& rec, const Anchor& a, KST::Object* text) {
    const ProjectHeader& hdr = projectHeader;
    const EffectFields fx = readEffectFields(EffectFamily::FreeText, &rec);
    FramePose& fp = framePose();
    fp.fadeInState = fp.fadeOutState = 0;
    WindowResult w{true, 0};
    if (a.windowed && f.sw.sequence) w = windowStep(f.sw, a.anchorTime, trackTime[f.track], fx, false);
    if (!showRule(f, w.visible, hdr.viewSwitches2412[3])) {
        setShown(text, false);
        return;
    }
    const int16_t styleIndex = rec.fontStyle;
    // A style index outside the table falls back to style 0, so a bad record still gets a font.
    const FontStyle& style = hdr.fontStyles[styleIndex >= 0 && styleIndex < kFontStyleCount ? styleIndex : 0];
    const double n = textLineCount(reinterpret_cast<const uint8_t*>(&rec) + kFtLines);
    const double S = style.fontSize, GT = hdr.globalSizes[2];
    const bool sizeStatic = style.sizeMode != 0;
    const bool screenFixed = fieldAt<int16_t>(&rec, kFtScreenFixed) == 1;
    const double stored = fieldAt<double>(&rec, kFtAltitude);
    const double A = altitudeValue(stored);
    const double A100 = altitudeCurve(stored, f.sw.altitudeCurve) * 100.0;
    const double R = f.range;
    FadeValues fv;
    if (f.sw.sequence)
        fv = effectStep(w.turns, sizeStatic ? n * S * GT / 15 * (R - A100) / 25000 * 4 : n * S * GT * 15 * 4);
    const double f0 = scaleEffectFactor(fx, f.clock);
    if (screenFixed) {
        placeOnScreen(f, text, fx, bounceFactor(fx, f.clock), fieldAt<double>(&rec, kFtLongitude),
                      fieldAt<double>(&rec, kFtLatitude), n * S * GT / 10.0, fv);
        // Size follows the view's width: S 40 and GT 100 give 0.5 at 720 pixels and 1 at 1440,
        // before effects.
        setScale(text, f0 * S * GT * f.widthScale * fv.sizeFactor / 8000.0);
        setShadows(text, hdr.option2432 != 0);
    } else {
        placeOnGlobe(text, fx, f.clock, fieldAt<double>(&rec, kFtLongitude), fieldAt<double>(&rec, kFtLatitude), A,
                     sizeStatic ? n * S * GT / 15 * (R - A) / 25000 : n * S * GT * 15, fx.bounceHeight, fv);
        // Comes to half of S * GT before effects: S 40 and GT 100 give 2000.
        double scale = f0 * S * GT * fv.sizeFactor * 1000.0 / 2000.0;
        if (sizeStatic) scale *= R / kSizeStaticRange;
        setScale(text, scale);
        setShadows(text, hdr.option2400 != 0);
    }
    double rotation[3] = {fieldAt<double>(&rec, kFtRotation), fieldAt<double>(&rec, kFtRotation + 8),
                          fieldAt<double>(&rec, kFtRotation + 16) + fv.rotationZ};
    rotateEffects(fx, f.clock, rotation);
    faceToCameraStep(text, fieldAt<int16_t>(&rec, kFtFacing), rotation, f.heading, screenFixed);
    // The fade's alpha goes in together with the style here, where objects receive it through
    // setAlpha.
    styleText(text, style, fv.alpha, fieldAt<int16_t>(&rec, kFtAlignment));
    materialStep(text, hdr.displayOptions3682[0]);
    setShown(text, screenFixed || withinHorizon(text, f.horizon));
}

}  // namespace

void updateFreeObjectsAndTexts() {
    const ProjectHeader& hdr = projectHeader;
    FreeFrame f{};
    f.sw = readPosingSwitches();
    f.range = anim::cameraRangeM();
    // The three overlay models follow the same shadow switch as screen-fixed objects, not the one
    // for objects on the globe.
    if (animationServices().overlayModel)
        for (int which = 0; which < 3; ++which)
            setShadows(animationServices().overlayModel(which), hdr.option2432 != 0);
    f.heading = anim::cameraViewpoint().heading;
    f.track = hdr.currentSlot;
    f.clock = effectClock(f.track);
    f.horizon = horizonLimit();
    // Without a viewport service the size stays 0, and with it the pixel positions and scales of
    // screen-fixed elements.
    int32_t w = 0, h = 0;
    if (animationServices().viewportSize) animationServices().viewportSize(&w, &h);
    f.viewWidth = w;
    f.viewHeight = h;
    f.widthScale = w / 720.0;
    // Only a sequence rendered through the camera corrects for non-square pixels; elsewhere 1
    // leaves the vertical positions as they are.
    f.pixelAspect = f.sw.sequence && f.sw.cameraRender ? pixelAspectOfKind(hdr.pixelAspect) : 1.0;
    // Must precede the loops, whose anchorOf calls look serials up.
    buildSerialIndex();
    // A negative count poses nothing, and one above the maximum stops at the maximum.
    const int objects = std::clamp<int>(hdr.freeObjectCount, 0, kMaxFreeObjects);
    for (int i = 0; i < objects; ++i) {
        KST::Object* obj = FreeObjectSceneNodes[i];
        if (!obj) continue;
        const Anchor a = anchorOf(f, fieldAt<int32_t>(&freeObjectRecords[i], kFoSerial));
        if (f.sw.sequence && !a.current) continue;  // posed when its own track is
        poseFreeObject(f, freeObjectRecords[i], a, obj);
    }
    const int texts = std::clamp<int>(hdr.freeTextCount, 0, kMaxFreeTexts);
    for (int i = 0; i < texts; ++i) {
        KST::Object* text = FreeTextSceneNodes[i];
        if (!text) continue;
        const Anchor a = anchorOf(f, fieldAt<int32_t>(&freeTextRecords[i], kFtSerial));
        if (f.sw.sequence && !a.current) continue;
        poseFreeText(f, freeTextRecords[i], a, text);
    }
}
