// The scene-object setters of the posing: through SceneObjectServices, doing
// nothing for a null object or entry and passing no non-finite number; the
// material, face-to-camera and text-style steps.
#include "animation/posing_internal.h"

#include <algorithm>
#include <cmath>

namespace pose {
namespace {

constexpr double kDegToRad = 3.141592653589793 / 180.0;

void setDouble(void (*fn)(KST::Object*, double), KST::Object* o, double v) {
    if (fn && o && std::isfinite(v)) fn(o, v);
}
void setBool(void (*fn)(KST::Object*, bool), KST::Object* o, bool v) {
    if (fn && o) fn(o, v);
}
void call(void (*fn)(KST::Object*), KST::Object* o) {
    if (fn && o) fn(o);
}

}  // namespace

// The coordinates are checked separately: a NaN longitude keeps the old longitude while a finite
// latitude is still set.
void setPosition(KST::Object* o, double lonDeg, double latDeg) {
    setDouble(sceneObjectServices().setLongitude, o, lonDeg);
    setDouble(sceneObjectServices().setLatitude, o, latDeg);
}

void setAltitude(KST::Object* o, double metres) { setDouble(sceneObjectServices().setAltitude, o, metres); }
void setScale(KST::Object* o, double scale) { setDouble(sceneObjectServices().setScale, o, scale); }
void setAlpha(KST::Object* o, double alpha) { setDouble(sceneObjectServices().setAlpha, o, alpha); }

void setShown(KST::Object* o, bool on) {
    setBool(sceneObjectServices().setVisible, o, on);
    setBool(sceneObjectServices().setPickable, o, on);
}

void setShadows(KST::Object* o, bool on) {
    setBool(sceneObjectServices().setCastsShadow, o, on);
    setBool(sceneObjectServices().setReceivesShadow, o, on);
}

bool isVisible(KST::Object* o) {
    return o && sceneObjectServices().isVisible ? sceneObjectServices().isVisible(o) : false;
}

void showParticles(KST::Object* model, bool run) { setBool(sceneObjectServices().showParticles, model, run); }

void freezeParticles(KST::Object* model) {
    setBool(sceneObjectServices().showParticles, model, false);
    call(sceneObjectServices().resetParticles, model);
}

void resetParticles(KST::Object* model) { call(sceneObjectServices().resetParticles, model); }
void setupParticles(KST::Object* model) { setBool(sceneObjectServices().setupParticles, model, false); }

void setAnimationSpeed(KST::Object* model, float speed) {
    if (sceneObjectServices().setAnimationSpeed && model) sceneObjectServices().setAnimationSpeed(model, speed);
}

// All four components must be finite or none is passed, so a colour is not updated in part.
void setColor(KST::Object* o, double r, double g, double b, double a) {
    if (sceneObjectServices().setColor && o && std::isfinite(r) && std::isfinite(g) && std::isfinite(b) &&
        std::isfinite(a))
        sceneObjectServices().setColor(o, r, g, b, a);
}

void materialStep(KST::Object* o, int mode) {
    if (!o || mode < 0 || mode > 2) return;
    // Mode 0 gives shininess 100 without specular, mode 1 adds full specular, and mode 2 keeps
    // that but halves the shininess. The two entries are tested apart, so either works alone.
    const float shine = mode == 2 ? 50.0f : 100.0f;
    const float spec = mode == 0 ? 0.0f : 1.0f;
    if (sceneObjectServices().setShininess) sceneObjectServices().setShininess(o, shine);
    if (sceneObjectServices().setSpecular) sceneObjectServices().setSpecular(o, spec, spec, spec);
}

// The unit of the angles depends on the mode: 0 and 3 pass degrees with auto-rotation 0, other
// modes pass radians along with their own number. Mode 3 with z = 90 and a camera heading of 30
// sends 60; mode 1 with z = 90 sends about 1.571. The caller's rotation array stays unchanged.
void faceToCameraStep(KST::Object* o, int mode, const double rotation[3], double cameraHeading, bool screenFixed) {
    if (!o) return;
    if (screenFixed) mode = 0;
    double x = rotation[0], y = rotation[1], z = rotation[2];
    int autoMode = 0;
    if (mode == 3) {
        z -= cameraHeading;
    } else if (mode != 0) {
        autoMode = mode;
        x *= kDegToRad;
        y *= kDegToRad;
        z *= kDegToRad;
    }
    if (sceneObjectServices().setAutoRotateMode) sceneObjectServices().setAutoRotateMode(o, autoMode);
    setDouble(sceneObjectServices().setRotationX, o, x);
    setDouble(sceneObjectServices().setRotationY, o, y);
    setDouble(sceneObjectServices().setRotationZ, o, z);
}

// Both colours hold red, green and blue from bit 16 down. The text ignores its own top byte and
// takes the caller's alpha; the backdrop multiplies the two and so fades with the text: top byte
// 0x80 and alpha 0.5 give about 0.25.
void styleText(KST::Object* text, const FontStyle& style, double alpha, int alignment) {
    if (!text) return;
    const uint32_t c = style.textColour, b = style.outlineColour;
    setColor(text, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
    if (sceneObjectServices().setBackdropColor && std::isfinite(alpha))
        sceneObjectServices().setBackdropColor(text, float(((b >> 16) & 0xFF) / 255.0),
                                               float(((b >> 8) & 0xFF) / 255.0), float((b & 0xFF) / 255.0),
                                               float(((b >> 24) & 0xFF) / 255.0 * alpha));
    static const int32_t kAlignments[] = {kTextLeftBottom, kTextCenterBottom, kTextRightBottom};
    // Values other than 0, 1 and 2 would index outside the table; they leave the alignment as it
    // was.
    if (alignment >= 0 && alignment < 3 && sceneObjectServices().setTextAlignment)
        sceneObjectServices().setTextAlignment(text, kAlignments[alignment]);
    setBool(sceneObjectServices().setOutline, text, style.outlineOn == 1);
}

double terrainHeight(double lonDeg, double latDeg) {
    return animationServices().terrainHeightAt ? animationServices().terrainHeightAt(lonDeg, latDeg) : 0.0;
}

// Terrain is sampled after the move-around, so the height belongs to the place where the object
// ends up. At dive 1 the whole altitude plus depth is taken off: A = 200 and depth = 50 over
// terrain 0 end at -50. Bounce and lift are added afterwards and are not reduced by the dive.
void placeOnGlobe(KST::Object* o, const EffectFields& fx, double clock, double lonDeg, double latDeg, double A,
                  double depth, double bounceHeight, const FadeValues& fade) {
    moveAround(fx, clock, &lonDeg, &latDeg);
    setPosition(o, lonDeg, latDeg);
    double altitude = std::max(A, terrainHeight(lonDeg, latDeg)) - fade.dive * (A + depth);
    altitude += bounceHeight * (projectHeader.flatMapMode == 1 ? 1.0 : 100.0) * bounceFactor(fx, clock);
    setAltitude(o, altitude + fade.lift);
}

// Particles run only with both the catalogue flag and the project option; otherwise they are
// stopped and reset on each call. With animationOn false the model is held by speed 0, not by a
// stop call.
void stepModelParticles(KST::Object* model, int32_t catalogueFlags, bool animationOn) {
    if (!model) return;
    if ((catalogueFlags & kParticleFlag) && projectHeader.option2408 == 1) showParticles(model, true);
    else freezeParticles(model);
    setupParticles(model);
    setAnimationSpeed(model, animationOn ? 0.75f : 0.0f);
}

}  // namespace pose
