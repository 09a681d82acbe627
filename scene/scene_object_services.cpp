// The posing's operations on scene objects, filled from KST::Object and its
// model and text kinds.
#include "scene/scene_object_services.h"

#include "animation/frame_pose.h"
#include "scene/object.h"
#include "scene/object3d.h"
#include "scene/text.h"

#include <osgText/Text>

// Binds the posing's service table to live scene objects through lambdas without captures that
// forward each call to the object passed in. Entries for the base class call it directly, while
// those for models and texts narrow the pointer first and skip the call when it does not fit. The
// globe that particle set-up needs travels beside the table in one file-level pointer, so tables
// filled at different times share the globe given last.
static_assert(int(kTextLeftBottom) == int(osgText::Text::LEFT_BOTTOM) &&
                  int(kTextCenterBottom) == int(osgText::Text::CENTER_BOTTOM) &&
                  int(kTextRightBottom) == int(osgText::Text::RIGHT_BOTTOM),
              "the posing's text alignments are the text drawable's");

namespace KST {
namespace {

// Read when setupParticles is called, not when the table is filled, so the globe has to stay alive
// as long as that entry may run. Nothing here owns it.
Earth* gParticleGlobe = nullptr;

// The cast gives null for a null object as well as for another kind, so the entries built on it
// accept both.
Object3D* asModel(Object* o) { return dynamic_cast<Object3D*>(o); }
Text* asText(Object* o) { return dynamic_cast<Text*>(o); }

void fillObjectEntries(SceneObjectServices& s) {
    s.getLongitude = [](Object* o) { return o->getLongitude(); };
    s.getLatitude = [](Object* o) { return o->getLatitude(); };
    s.setLongitude = [](Object* o, double v) { o->setLongitude(v); };
    s.setLatitude = [](Object* o, double v) { o->setLatitude(v); };
    s.setAltitude = [](Object* o, double v) { o->setAltitude(v); };
    s.setRotationX = [](Object* o, double v) { o->setRotationX(v); };
    s.setRotationY = [](Object* o, double v) { o->setRotationY(v); };
    s.setRotationZ = [](Object* o, double v) { o->setRotationZ(v); };
    s.setAutoRotateMode = [](Object* o, int32_t mode) { o->setAutoRotateMode(mode); };
    s.setScale = [](Object* o, double v) { o->setScale(v); };
    s.setAlpha = [](Object* o, double v) { o->setAlpha(v); };
    s.setColor = [](Object* o, double r, double g, double b, double a) { o->setColor(r, g, b, a); };
    s.setPickable = [](Object* o, bool on) { o->setPickable(on); };
    s.setVisible = [](Object* o, bool on) { o->setVisible(on); };
    s.isVisible = [](Object* o) { return o->isVisible(); };
    // Virtual dispatch matters here: Text overrides this and setReceivesShadow, so a text changes
    // its own mask bits through the same entry.
    s.setCastsShadow = [](Object* o, bool on) { o->setCastsShadow(on); };
    s.setReceivesShadow = [](Object* o, bool on) { o->setReceivesShadow(on); };
    s.setSpecular = [](Object* o, float r, float g, float b) { o->setSpecular(r, g, b); };
    s.setShininess = [](Object* o, float v) { o->setShininess(v); };
    s.invalidatePosition = [](Object* o) { o->invalidatePosition(); };
}

void fillModelEntries(SceneObjectServices& s) {
    s.showParticles = [](Object* o, bool run) {
        if (Object3D* m = asModel(o)) m->showParticles(run);
    };
    s.setupParticles = [](Object* o, bool doublePass) {
        if (Object3D* m = asModel(o)) m->setupParticles(doublePass, gParticleGlobe);
    };
    s.resetParticles = [](Object* o) {
        if (Object3D* m = asModel(o)) m->resetParticles();
    };
    s.setAnimationSpeed = [](Object* o, float speed) {
        if (Object3D* m = asModel(o)) m->setAnimationSpeed(speed);
    };
    s.playAnimation = [](Object* o) {
        if (Object3D* m = asModel(o)) m->playAnimation();
    };
    s.stopAnimation = [](Object* o) {
        if (Object3D* m = asModel(o)) m->stopAnimation();
    };
    s.isAnimationPlaying = [](Object* o) {
        Object3D* m = asModel(o);
        return m ? m->isAnimationPlaying() : false;
    };
    s.setAlignToTerrain = [](Object* o, bool on) {
        if (Object3D* m = asModel(o)) m->setAlignToTerrain(on);
    };
}

void fillTextEntries(SceneObjectServices& s) {
    s.setBackdropColor = [](Object* o, float r, float g, float b, float a) {
        // This only stores the colour; the drawable shows it after the next Text::update, and not
        // while the object is selected.
        if (Text* t = asText(o)) t->setBackdropColor(r, g, b, a);
    };
    s.setOutline = [](Object* o, bool on) {
        if (Text* t = asText(o)) t->setOutline(on);
    };
    s.setTextAlignment = [](Object* o, int32_t alignment) {
        // The integer goes through unchanged and TextBase casts it to osgText's enum, which is why
        // the static_assert ties the two sets of values together.
        if (Text* t = asText(o)) t->setAlignment(alignment);
    };
}

}  // namespace

void fillSceneObjectServices(SceneObjectServices& services, Earth* globe) {
    gParticleGlobe = globe;
    fillObjectEntries(services);
    fillModelEntries(services);
    fillTextEntries(services);
}

}  // namespace KST
