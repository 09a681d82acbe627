// globe_view.h: the globe's view as the folders below the globe reach it:
// its camera's viewpoint and range, its current and highlighted object, and
// where a position lies in its world. The program fills the table from the globe in
// its one wiring function; an entry left null (no globe yet, a test without
// one) answers false or 0 and sets nothing.
//
// A viewpoint is six doubles: latitude and longitude (degrees), range
// (metres), heading, pitch and roll (degrees).
#pragma once

namespace KST {
class Object;
}  // namespace KST

struct GlobeViewServices {
    // The camera's viewpoint as it stands; false without a globe.
    bool (*getCameraViewpoint)(double viewpoint[6]);
    // The same with the range brought within 500 .. 21,576,525 m (the camera moved there if it was outside).
    bool (*getCameraViewpointClamped)(double viewpoint[6]);
    // Moves the camera, the range clamped first; reset re-anchors the camera's navigation.
    void (*setCameraViewpoint)(const double viewpoint[6], int reset);
    // Moves the camera to a viewpoint whose range is already within its limits.
    void (*setViewpointClamped)(const double viewpoint[6], int reset);
    // The scene's range from the camera (metres); force reads the camera again.
    double (*getCameraRange)(int force);
    // The object drawn in the current colour and the one drawn highlighted; null: none.
    KST::Object* (*currentObject)();
    KST::Object* (*highlightedObject)();
    // Makes an object the current or the highlighted one; null clears.
    void (*setCurrentObject)(KST::Object* object);
    void (*setHighlightedObject)(KST::Object* object);
    // Where a geographic position (degrees, metres above the ellipsoid) lies in the globe's world (metres).
    void (*geoToWorld)(double latitude, double longitude, double altitudeM, double world[3]);
};

// Installs the entries (copied); a default-constructed table removes them all.
void setGlobeViewServices(const GlobeViewServices& services);
const GlobeViewServices& globeViewServices();

// Neither a current nor a highlighted object in the view any more (the current cleared first).
void clearViewSelection();
