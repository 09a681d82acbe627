// scene_edit_globe.h: the globe's entries of SceneEditServices and of the
// scene objects' table (GlobeObjectServices) from the program's own globe
// (theEarth, its view adapter, the route objects, texts, the catalogue's
// models, the route line and the animation engine). Header only: the program
// (and the window tests), which link all of those, call fillSceneEditGlobe
// and fillGlobeObjects once at start-up; the editor library itself links none.
#pragma once

#include "animation/animation.h"
#include "animation/frame_pose.h"
#include "editor/scene_edit_services.h"
#include "globe/earth.h"
#include "globe/view_adapter.h"
#include "maps/routeline/routeline.h"
#include "project/globe_objects.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/object.h"
#include "scene/object3d.h"
#include "scene/routes/itinerary.h"
#include "scene/text.h"

#include <osg/Vec3d>

#include <cmath>
#include <limits>
#include <string>

namespace scene_edit_globe {

// Looks the adapter up afresh on each call, so entries installed before the globe exists work once
// it does. It gives null without a globe, and the entries below test for that before using it.
inline KST::EarthViewAdapter* adapter() { return KST::theEarth ? KST::theEarth->getViewAdapter() : nullptr; }

// Routes one value to the setter that `which` names; a null object is ignored.
inline void setObjectValue(KST::Object* o, ObjectValue which, double v) {
    if (!o) return;
    switch (which) {
    case ObjectValue::Longitude: o->setLongitude(v); break;
    case ObjectValue::Latitude: o->setLatitude(v); break;
    case ObjectValue::Scale: o->setScale(v); break;
    case ObjectValue::RotationX: o->setRotationX(v); break;
    case ObjectValue::RotationY: o->setRotationY(v); break;
    case ObjectValue::RotationZ: o->setRotationZ(v); break;
    // Listed so that the switch names this enumerator without a default, which lets a compiler
    // warn when a new value has no case here. It changes nothing.
    case ObjectValue::Count: break;
    }
}

}  // namespace scene_edit_globe

// The scene objects of the program's globe: catalogue models, pictures and
// texts made, put on theEarth, changed and destroyed (every entry of `g`).
inline void fillGlobeObjects(GlobeObjectServices& g) {
    using namespace KST;
    // The maker receives a null globe in two cases: when `onGlobe` is 0, and when no globe exists
    // yet.
    g.createImage = [](const char16_t* path, int onGlobe) { return createImage(onGlobe ? theEarth : nullptr, path); };
    g.createText = [](int onGlobe) { return createText(onGlobe ? theEarth : nullptr); };
    g.loadPoolObject = &loadProjectPoolObject;
    g.loadPoolObjectInPlace = [](PoolObjectRecord* record) -> Object* { return loadPoolObject(record, 0); };
    g.clearLoadErrorSuppression = [] { suppressObjectLoadErrors = 0; };
    g.addObject = [](Object* o) {
        if (theEarth && o) theEarth->addObject(o);
    };
    g.destroySceneObject = &destroySceneObject;
    // Objects of another class, and null, fail the cast and are left as they are. Null content
    // becomes an empty string, because building a u16string from a null pointer is undefined.
    g.setText = [](Object* o, const char16_t* content) {
        if (auto* t = dynamic_cast<Text*>(o)) t->setText(content ? std::u16string(content) : std::u16string());
    };
    fillTextServices(g);
    g.setCharacterSize = [](Object* o, double size) {
        if (auto* t = dynamic_cast<Text*>(o)) t->setCharacterSize(float(size));
    };
    g.setDepthTest = [](Object* o, int on) {
        if (o) o->setDepthTest(on != 0);
    };
    // Half the box's diagonal: a cube with sides of 2 gives the square root of 3, about 1.73. A
    // null object or a box that encloses nothing gives 0.
    g.boundingRadius = [](Object* o) {
        if (!o) return 0.0;
        const osg::BoundingBox box = o->getBoundingBox();
        return box.valid() ? double(box.radius()) : 0.0;
    };
    // Falls back to 1.0, not to 0 as boundingRadius does, for null and for objects that are not an
    // Object3D.
    g.modelRadius = [](Object* o) {
        auto* model = dynamic_cast<Object3D*>(o);
        return model ? model->getRadius() : 1.0;
    };
}

// Fills every globe, scene-object, route-line and animation entry of `s`;
// the editor-screen and catalogue entries are left to the shell.
inline void fillSceneEditGlobe(SceneEditServices& s) {
    using namespace KST;
    using scene_edit_globe::adapter;
    // Null when there is no globe or when the object made is not an Itinerary, so the caller must
    // test the result.
    s.createItinerary = []() -> Itinerary* {
        return theEarth ? dynamic_cast<Itinerary*>(createItinerary(theEarth)) : nullptr;
    };
    // The order matters: the view's current and highlighted pointers are cleared and the globe
    // lets go of the object before the delete, so that none of them is left pointing at freed
    // memory. The caller's own pointer is dead afterwards.
    s.removeAndDeleteObject = [](Object* o) {
        if (!o) return;
        if (adapter()) {
            if (adapter()->getCurrent() == o) adapter()->setCurrent(nullptr);
            if (adapter()->getHighlighted() == o) adapter()->setHighlighted(nullptr);
        }
        if (theEarth) theEarth->removeObject(o);
        delete o;
    };
    // Both pictures are registered under the same icon number, so one stored number serves a point
    // in its normal and its selected state.
    s.registerPointIcon = [](int icon, const char* normal, const char* selected) {
        Itinerary::registerControlPointIcon(icon, normal);
        Itinerary::registerSelectedControlPointIcon(icon, selected);
    };
    // This and the other entries that take a route use it unchecked, so the caller must pass a
    // live one; `c` holds four components.
    s.setRouteLook = [](Itinerary* r, double altitude, const float c[4]) {
        r->setAltitude(altitude);
        r->setColor(c[0], c[1], c[2], c[3]);
    };
    s.appendControlPoint = [](Itinerary* r, double lat, double lon, int icon) {
        r->appendControlPoint(lat, lon, icon);
    };
    s.insertControlPoint = [](Itinerary* r, int i, double lat, double lon, int icon) {
        r->insertControlPoint(uint32_t(i), lat, lon, icon);
    };
    s.moveControlPoint = [](Itinerary* r, int i, double lat, double lon) { r->moveControlPoint(uint32_t(i), lat, lon); };
    s.controlPointCount = [](Itinerary* r) { return r->getControlPointCount(); };
    s.readControlPoint = [](Itinerary* r, int i, double* lat, double* lon, int* icon) {
        // The sign is tested before the cast, since -1 would turn into 4294967295. On failure the
        // icon is not written.
        if (i < 0 || !r->getControlPoint(uint32_t(i), lat, lon)) return false;
        *icon = r->getControlPointIcon(uint32_t(i));
        return true;
    };
    // Showing the points and letting the route be picked are switched together, so an unmarked
    // route cannot be picked.
    s.setRouteMarked = [](Itinerary* r, bool on) {
        r->setControlPointsVisible(on);
        r->setPickable(on);
    };
    s.curvePointCount = [](Itinerary* r) { return r->getCurvePointCount(); };
    s.drawRouteLine = &drawProjectRouteLine;
    // A slot outside the table reads as 0.0, and the setter below ignores it.
    s.routeLineTime = [](int r) { return r >= 0 && r < kTrackSlotCount ? trackTime[r] : 0.0; };
    s.setRouteLineTime = [](int r, double t) {
        if (r >= 0 && r < kTrackSlotCount) trackTime[r] = t;
    };
    // Answers for the project's current slot, which is range-checked before it indexes the table.
    s.routePathValid = [] {
        const int r = projectHeader.currentSlot;
        return r >= 0 && r < kRouteCount && routePathSampled[r] == 1;
    };
    s.sampleRoutePath = &sampleRoutePath;
    s.routePathSample = [](int i, double* lat, double* lon) {
        const int r = projectHeader.currentSlot;
        if (r < 0 || r >= kRouteCount) return false;
        // Taken by reference, so reading one sample does not copy the whole path. With 10 samples,
        // indices 0 to 9 succeed; other indices return false and leave the outputs untouched.
        const auto& path = routeSampledPaths[r].headPath;
        if (i < 0 || size_t(i) >= path.size()) return false;
        *lat = path[size_t(i)].latitude;
        *lon = path[size_t(i)].longitude;
        return true;
    };
    s.screenToGeo = [](double x, double y, double* lat, double* lon) {
        if (!adapter()) return false;
        // The NaN seeds serve as the miss signal: a coordinate the adapter leaves unset stays NaN,
        // and the caller's values are then not written.
        double la = std::numeric_limits<double>::quiet_NaN(), lo = la;
        adapter()->screenToGeo(x, y, la, lo);
        if (std::isnan(la) || std::isnan(lo)) return false;
        *lat = la, *lon = lo;
        return true;
    };
    s.intersectMapAt = [](double lat, double lon, double w[3]) {
        if (!theEarth) return false;
        // Only x is seeded with NaN, because the test below looks at x alone to tell a hit from a
        // miss.
        osg::Vec3d hit(std::numeric_limits<double>::quiet_NaN(), 0, 0);
        theEarth->intersectMapAt(lat, lon, hit, osg::Vec3d());
        if (std::isnan(hit.x())) return false;
        w[0] = hit.x(), w[1] = hit.y(), w[2] = hit.z();
        return true;
    };
    s.worldToScreen = [](const double w[3], double* x, double* y) {
        // Without an adapter the result is 0, 0, which cannot be told from a real point there.
        // Results are whole numbers.
        int sx = 0, sy = 0;
        if (adapter()) adapter()->worldToScreen(osg::Vec3d(w[0], w[1], w[2]), sx, sy);
        *x = sx, *y = sy;
    };
    // Fills `v` in the order setViewpoint takes it, so a saved view can be handed straight back;
    // without a globe `v` stays unwritten.
    s.getViewpoint = [](double v[6]) {
        if (!theEarth) return false;
        theEarth->getViewpoint(v[0], v[1], v[2], v[3], v[4], v[5]);
        return true;
    };
    s.setViewpoint = [](const double v[6]) {
        if (theEarth) theEarth->setViewpoint(v[0], v[1], v[2], v[3], v[4], v[5]);
    };
    s.setCloudsVisible = [](bool front, int shadows) {
        if (theEarth) theEarth->setCloudsVisible(front, shadows);
    };
    s.setCloudsBackVisible = [](bool on) {
        if (theEarth) theEarth->setCloudsBackVisible(on);
    };
    s.setObjectValue = &scene_edit_globe::setObjectValue;
    // The depth test applies to any object, the size only to a Text.
    s.setTextLook = [](Object* o, bool depthTest, double size) {
        if (!o) return;
        o->setDepthTest(depthTest);
        if (auto* t = dynamic_cast<Text*>(o)) t->setCharacterSize(float(size));
    };
    s.startCameraFlight = [](int given, double lon, double lat) { startCameraFlight(given, lon, lat); };
    s.resetParticleSystems = &resetParticleSystems;
}
