// view_adapter.h: EarthViewAdapter, the editor's handle on the 3D view in
// screen terms, owned by the Earth (`theEarth->getViewAdapter()`).
//
// Sections
//   1. Selection: the current (edited) and the highlighted (hovered) object
//   2. Picking and projection (window coordinates, origin lower left)
//   3. Mouse input into the main view (origin upper left) and resizing
//
// Every operation checks itself whether the view is ready (the Earth, its
// viewer and main view exist), so calls before the scene exists are harmless.
// UI thread only.
#pragma once

#include <osg/Vec3d>

namespace KST {

class Earth;
class Itinerary;
class Object;

// The selection state handed to KST::Object::setSelectionState.
enum SelectionState : int { kSelectionNone = 0, kSelectionCurrent = 1, kSelectionHighlighted = 2 };

class EarthViewAdapter {
public:
    explicit EarthViewAdapter(Earth* earth) : earth(earth) {}

    // ---- 1. Selection. Afterwards the highlighted object has state 2, the
    //         current one (when not highlighted) 1, a dropped one 0 (1 while
    //         still current).
    Object* getCurrent() const { return current; }
    Object* getHighlighted() const { return highlighted; }
    // Null clears; the object gets state 1 also when it is the highlighted one.
    void setCurrent(Object* object);
    // Null clears; the object gets state 2 also when it already was highlighted.
    void setHighlighted(Object* object);

    // ---- 2. Picking and projection
    // Whether the pixel shows the globe; true while no map or view exists.
    bool hitsGlobe(double x, double y) const;
    // The globe position under the pixel (a pixel just beside the limb gives
    // the limb point towards the centre); outputs unchanged when none.
    void screenToGeoAltitude(double x, double y, double& latitude, double& longitude, double& altitude) const;
    void screenToGeo(double x, double y, double& latitude, double& longitude) const;
    // Window pixel of a position, truncated toward zero; outputs unchanged when not ready.
    void geoToScreen(double latitude, double longitude, double altitude, int& x, int& y) const;
    void worldToScreen(const osg::Vec3d& world, int& x, int& y) const;
    // The pickable screen-fixed object, else the 3D object facing the camera
    // under the pixel; null when none.
    Object* pickObject(double x, double y) const;
    // The route whose control-point marker faces the camera under the pixel;
    // hit gets the point's index, -1 when none.
    Itinerary* pickRoutePoint(double x, double y, int& hit) const;

    // ---- 3. Input and size
    // Posted to the main view's event queue with y flipped by the context
    // height; buttons in osgGA numbering (1 left, 2 middle, 3 right).
    void mouseButtonPress(int x, int y, int button);
    void mouseMotion(int x, int y);
    void mouseButtonRelease(int x, int y, int button);
    // Both views, the atmosphere target and the post-processing targets.
    void resize(int width, int height);

    Earth* earth;                   // the owning Earth; never changes
    Object* current = nullptr;      // not owned
    Object* highlighted = nullptr;  // not owned

private:
    bool ready() const;
};

}  // namespace KST
